#pragma once
// A page drawn by headless chromium, for the tests of the report: a screenshot in a given
// colour scheme, the layout read back by a script of the test's own (the page itself has
// none), and the page printed to PDF and read back as text per page with pdftotext.
// Each run gets a fresh profile and is stopped by `timeout` should it hang.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/viewer/png_pixels.h"

inline bool has_program(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string whole_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour scheme chromium is told the reader prefers: 0 dark, 1 light.
struct Scheme {
  const char* name;
  const char* preference;
  const char* page;  // the page's background
  const char* plot;  // the plot area's
  const char* grid;  // the grid lines'
};

inline constexpr Scheme schemes[] = {
    {"light", "1", "#fbfbf8", "#d9d9d3", "#c5c5be"},
    {"dark", "0", "#16181b", "#2b2e33", "#3d4148"},
};

// The contrast ratio of two colours as the accessibility guidelines define it, from 1
// (the same) to 21 (black and white).
inline double contrast(const Rgb& a, const Rgb& b) {
  const auto luminance = [](const Rgb& c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Chromium {
 public:
  explicit Chromium(std::filesystem::path work) : work_(std::move(work)) {}

  // A PNG of `page` in a window of width x height; empty, with the reason in failure,
  // when chromium could not make one.
  PngPixels screenshot(const std::filesystem::path& page, const Scheme& s, int width, int height) {
    const std::filesystem::path png = work_ / (std::string(s.name) + ".png");
    run("--hide-scrollbars --screenshot='" + png.string() +
            "' --window-size=" + std::to_string(width) + "," + std::to_string(height) +
            " --blink-settings=preferredColorScheme=" + s.preference + " 'file://" + page.string() +
            "'",
        "");
    return PngPixels(png.string());
  }

  // The page's DOM once loaded, its scripts run.
  std::string dom(const std::filesystem::path& page, int width, int height) {
    const std::filesystem::path out = work_ / "dom.html";
    run("--allow-file-access-from-files --dump-dom --window-size=" + std::to_string(width) + "," +
            std::to_string(height) + " 'file://" + page.string() + "'",
        out.string());
    return whole_text(out);
  }

  // The page printed (A4, chromium's margins, no header or footer), as the text of each
  // page in turn; empty when it could not be printed.
  std::vector<std::string> printed_pages(const std::filesystem::path& page) {
    const std::filesystem::path pdf = work_ / "page.pdf";
    const std::filesystem::path text = work_ / "page.txt";
    run("--no-pdf-header-footer --print-to-pdf='" + pdf.string() + "' 'file://" + page.string() +
            "'",
        "");
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0) {
      failure = "pdftotext failed on " + pdf.string();
      return {};
    }
    std::vector<std::string> pages;
    const std::string all = whole_text(text);
    std::size_t start = 0;
    for (std::size_t at; (at = all.find('\f', start)) != std::string::npos; start = at + 1)
      pages.push_back(all.substr(start, at - start));
    if (start < all.size()) pages.push_back(all.substr(start));
    return pages;
  }

  std::string failure;

 private:
  void run(const std::string& arguments, const std::string& output) {
    const ScratchDirectory profile("report-chromium");
    const std::filesystem::path log = work_ / "chromium.log";
    std::string command =
        "timeout 180 chromium --headless --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--force-device-scale-factor=1 ";
    if (geteuid() == 0) command += "--no-sandbox ";
    command += "--user-data-dir='" + profile.path().string() + "' " + arguments;
    command += output.empty() ? " >'" + log.string() + "'" : " >'" + output + "'";
    command += " 2>>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    if (status != 0)
      failure = "chromium ended with " + std::to_string(status) + ": " + whole_text(log);
  }

  std::filesystem::path work_;
};
