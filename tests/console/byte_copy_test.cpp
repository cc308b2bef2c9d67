#include "console/byte_copy.h"

#include <array>
#include <cstddef>
#include <memory>

#include <gtest/gtest.h>

// Every length through each of the size classes and their edges: exactly the bytes asked
// for arrive, and nothing after them is touched. The source is a heap block of exactly
// that length, so that a read past its end shows under the address sanitizer.
TEST(CopyBytes, EveryLengthCopiesExactlyItsBytes) {
  for (std::size_t length = 0; length <= 48; ++length) {
    SCOPED_TRACE(length);
    const auto from = std::make_unique<unsigned char[]>(length);
    for (std::size_t i = 0; i < length; ++i) from[i] = static_cast<unsigned char>(i + 1);
    std::array<unsigned char, 64> to{};
    to.fill(0xEE);
    copy_bytes(to.data(), from.get(), length);
    for (std::size_t i = 0; i < to.size(); ++i) {
      ASSERT_EQ(to[i], i < length ? from[i] : 0xEE) << "at " << i;
    }
  }
}
