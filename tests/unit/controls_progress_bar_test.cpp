// The progress bar's fill: pixels for bytes done of a total, up to totals
// past 4 GiB.
#include <gtest/gtest.h>

#include <cstdint>

#include "controls/progress_bar.h"

namespace {

TEST(ProgressFill, PixelsForBytesDoneOfATotal) {
  struct Case {
    std::uint64_t done, total;
    int inner, fill;
  } cases[] = {
      {0, 0, 160, 0},           // no total: nothing to show
      {5, 0, 160, 0},
      {0, 1000, 160, 0},
      {999, 1000, 160, 159},    // rounded down: full only when done
      {1000, 1000, 160, 160},
      {5000, 1000, 160, 160},   // never past the end
      {500, 1000, 160, 80},
      {1, 3, 162, 54},
      {std::uint64_t(3) << 40, std::uint64_t(4) << 40, 160, 120},  // no overflow
      {~std::uint64_t(0) - 1, ~std::uint64_t(0), 160, 159},
      {10, 20, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressFill(c.done, c.total, c.inner), c.fill) << c.done << " of " << c.total;
}

}  // namespace
