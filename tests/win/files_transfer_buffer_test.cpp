// Transfer buffers under Wine: their pages leave the process when they end,
// read back as the platform's working set of the process.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/windows_api.h"

#include <psapi.h>

#include "files/transfer_buffer.h"

namespace {

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// Buffers of the extraction's size, one after another, each filled while
// small blocks that outlive it are made, as a run logs lines while it
// writes: every buffer's pages are held while it lives and gone after it,
// so nothing of them adds up from file to file.
TEST(TransferBuffer, GivesItsPagesBackWhenItEnds) {
  constexpr std::size_t Size = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> kept;
  const std::size_t before = WorkingSet();
  for (int round = 0; round < 8; ++round) {
    {
      TransferBuffer buffer(Size);
      ASSERT_NE(buffer.get(), nullptr);
      EXPECT_EQ(buffer.size(), Size);
      for (std::size_t at = 0; at < Size; at += 16 * 1024) {
        std::memset(buffer.get() + at, round + 1, 16 * 1024);
        kept.push_back(std::make_unique<char[]>(200));
      }
      EXPECT_GE(WorkingSet(), before + Size / 2) << "round " << round;
    }
    EXPECT_LT(WorkingSet(), before + Size / 2) << "round " << round;
  }
}

}  // namespace
