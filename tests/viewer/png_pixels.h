#pragma once
// A PNG file read back as RGB pixels with libpng, for tests that check what a renderer
// drew. An image that cannot be read is empty (ok() is false).
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#RRGGBB" as a colour.
inline Rgb rgb_from_hex(const std::string& hex) {
  return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
          std::stoi(hex.substr(5, 2), nullptr, 16)};
}

class PngPixels {
 public:
  PngPixels() = default;
  explicit PngPixels(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return;
    image.format = PNG_FORMAT_RGB;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) pixels_.clear();
  }
  bool ok() const { return !pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x));
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};
