// Small data blocks looked up by a 16-bit key, all kept in one growing data
// area. The program keeps one instance, DialogSizes: the size a dialog had
// when it was last closed, so that it opens at least that large again.
#pragma once

#include <cstdint>
#include <memory>

class KeyedBlocks {
 public:
  KeyedBlocks() = default;
  KeyedBlocks(const KeyedBlocks&) = delete;
  KeyedBlocks& operator=(const KeyedBlocks&) = delete;

  // Appends a block of size bytes under key and returns its address, or null
  // when the list or the data area cannot hold another one. The address stays
  // valid until the next AddBlock.
  std::uint8_t* AddBlock(std::uint16_t key, std::uint32_t size);
  // The length of the first block with that key and its address; 0 and no
  // address when there is none.
  std::uint32_t FindBlock(std::uint16_t key, std::uint8_t** address);

  void Done();

 private:
  struct Entry {
    std::uint16_t key;
    std::uint32_t offset;
    std::uint32_t length;
  };
  static constexpr std::uint16_t EntryStep = 50;

  std::unique_ptr<Entry[]> entries;
  std::uint16_t count = 0;
  std::uint16_t capacity = 0;
  std::unique_ptr<std::uint8_t[]> data;
  std::uint32_t used = 0;
  std::uint32_t dataCapacity = 0;
};

extern KeyedBlocks DialogSizes;

// The 4-byte block {width, height} of DialogSizes, low byte first.
void RememberDialogSize(std::uint16_t dialog, std::uint16_t width, std::uint16_t height);
bool FindDialogSize(std::uint16_t dialog, std::uint16_t* width, std::uint16_t* height);
