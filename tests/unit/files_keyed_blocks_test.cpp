// KeyedBlocks keeps every block's bytes across the growth of its lists.
#include <gtest/gtest.h>

#include "files/keyed_blocks.h"

namespace {

TEST(KeyedBlocks, BlocksSurviveGrowthAndTheFirstKeyWins) {
  KeyedBlocks blocks;
  std::uint8_t* address = nullptr;
  EXPECT_EQ(blocks.FindBlock(7, &address), 0u);
  EXPECT_EQ(address, nullptr);

  // 130 blocks of varying sizes: the entries grow three times, the data area
  // many times.
  for (std::uint16_t key = 0; key < 130; ++key) {
    std::uint32_t size = 1 + key % 9 * 13;
    std::uint8_t* block = blocks.AddBlock(key, size);
    ASSERT_NE(block, nullptr);
    for (std::uint32_t i = 0; i < size; ++i) block[i] = std::uint8_t(key + i);
  }
  std::uint8_t* twin = blocks.AddBlock(5, 3);
  twin[0] = 0xEE;
  for (std::uint16_t key = 0; key < 130; ++key) {
    std::uint32_t size = 1 + key % 9 * 13;
    ASSERT_EQ(blocks.FindBlock(key, &address), size) << key;
    for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(address[i], std::uint8_t(key + i));
  }
  EXPECT_EQ(blocks.FindBlock(130, &address), 0u);
  blocks.Done();
  EXPECT_EQ(blocks.FindBlock(1, &address), 0u);
}

TEST(KeyedBlocks, DialogSizesAreRememberedPerDialog) {
  std::uint16_t width = 0, height = 0;
  EXPECT_FALSE(FindDialogSize(4711, &width, &height));
  RememberDialogSize(4711, 640, 480);
  RememberDialogSize(4712, 300, 70000 & 0xFFFF);
  RememberDialogSize(4711, 800, 600);  // updates, no second block
  ASSERT_TRUE(FindDialogSize(4711, &width, &height));
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  ASSERT_TRUE(FindDialogSize(4712, &width, &height));
  EXPECT_EQ(height, 70000 & 0xFFFF);
  DialogSizes.Done();
}

}  // namespace
