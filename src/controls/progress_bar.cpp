// The progress bar's arithmetic, portable so that it is tested natively.
#include "controls/progress_bar.h"

#include <algorithm>

int ProgressFill(std::uint64_t done, std::uint64_t total, int inner) {
  if (total == 0 || inner <= 0) return 0;
  if (done >= total) return inner;
  // Both scaled down together until done * inner cannot overflow (inner is
  // below 2^16); the loss is far below one pixel.
  while (total >= (std::uint64_t(1) << 47)) {
    total >>= 1;
    done >>= 1;
  }
  // Not full before the end, whatever the scaling lost.
  return std::min(int(done * std::uint64_t(inner) / total), inner - 1);
}
