/*
 * Blocks lie one after another in a single byte array, while an entry list records the key, offset
 * and length of each; lookups scan that list from the front. Entries hold offsets because growth
 * moves the array. The two dialog functions at the end keep a width and height per dialog in the
 * shared DialogSizes.
 */
#include "files/keyed_blocks.h"

#include <cstring>
#include <limits>
#include <new>

KeyedBlocks DialogSizes;

std::uint8_t* KeyedBlocks::AddBlock(std::uint16_t key, std::uint32_t size) {
  if (count == capacity) {
    // Capacity is 16 bits wide: steps of 50 reach 65500, and one more would wrap, so the list
    // takes no further blocks then.
    if (capacity > std::numeric_limits<std::uint16_t>::max() - EntryStep) return nullptr;
    auto grown = std::unique_ptr<Entry[]>(new (std::nothrow) Entry[capacity + EntryStep]);
    if (!grown) return nullptr;
    if (count > 0) std::memcpy(grown.get(), entries.get(), count * sizeof(Entry));
    entries = std::move(grown);
    capacity = std::uint16_t(capacity + EntryStep);
  }
  if (size > dataCapacity - used) {
    // Grow by ten times the request, so that a run of small blocks of the same
    // size moves the data area only every tenth block.
    constexpr std::uint32_t Limit = std::numeric_limits<std::uint32_t>::max();
    // Keeps the new capacity within 32 bits. A first 4-byte block allocates 40 bytes; the eleventh
    // finds them used up and grows the area to 80.
    if (size > (Limit - dataCapacity) / 10) return nullptr;
    std::uint32_t grownSize = dataCapacity + 10 * size;
    auto grown = std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[grownSize]());
    if (!grown) return nullptr;
    if (used > 0) std::memcpy(grown.get(), data.get(), used);
    data = std::move(grown);
    dataCapacity = grownSize;
  }
  entries[count++] = Entry{key, used, size};
  std::uint8_t* block = data.get() + used;
  used += size;
  return block;
}

std::uint32_t KeyedBlocks::FindBlock(std::uint16_t key, std::uint8_t** address) {
  for (std::uint16_t i = 0; i < count; ++i) {
    if (entries[i].key == key) {
      *address = data.get() + entries[i].offset;
      return entries[i].length;
    }
  }
  return 0;
}

void KeyedBlocks::Done() {
  entries.reset();
  data.reset();
  count = capacity = 0;
  used = dataCapacity = 0;
}

void RememberDialogSize(std::uint16_t dialog, std::uint16_t width, std::uint16_t height) {
  std::uint8_t* block = nullptr;
  // A dialog already stored has its block overwritten in place, so closing it repeatedly does not
  // grow the area.
  if (DialogSizes.FindBlock(dialog, &block) < 4) block = DialogSizes.AddBlock(dialog, 4);
  if (!block) return;
  block[0] = std::uint8_t(width);
  block[1] = std::uint8_t(width >> 8);
  block[2] = std::uint8_t(height);
  block[3] = std::uint8_t(height >> 8);
}

bool FindDialogSize(std::uint16_t dialog, std::uint16_t* width, std::uint16_t* height) {
  std::uint8_t* block = nullptr;
  if (DialogSizes.FindBlock(dialog, &block) < 4) return false;
  *width = std::uint16_t(block[0] | (block[1] << 8));
  *height = std::uint16_t(block[2] | (block[3] << 8));
  return true;
}
