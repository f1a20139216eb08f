// The resources of a PE image as a flat list, read from its resource
// directory and written back as a new one. makesetup uses it to give an
// installer the publisher's version information and icon while keeping every
// resource of the stub (its manifest, its own icon, the integrity record).
//
// The directory is a tree of three levels: type, name, language. Each level
// is a 16-byte table (u16 counts of named and of numbered entries at +12 and
// +14) followed by 8-byte entries: u32 number, or with the high bit set the
// offset of a name (u16 length, then UTF-16 code units); u32 offset from the
// start of the directory, with the high bit set for a table of the next level,
// otherwise of a 16-byte data entry (u32 image address of the data, u32 size,
// u32 code page, u32 reserved). Named entries come first, sorted by name, then
// numbered ones in ascending order: the loader searches them by halves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ResourceName {
  std::uint32_t id = 0;  // used when name is empty
  std::u16string name;

  bool operator==(const ResourceName&) const = default;
};

struct ResourceItem {
  ResourceName type;
  ResourceName name;
  std::uint32_t language = 0;
  std::uint32_t codePage = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const ResourceItem&) const = default;
};

inline constexpr std::uint32_t ResourceIcon = 3;        // RT_ICON
inline constexpr std::uint32_t ResourceGroupIcon = 14;  // RT_GROUP_ICON
inline constexpr std::uint32_t ResourceVersion = 16;    // RT_VERSION

// Reads every resource of the image; an empty text, or why it cannot be read.
std::string ReadResources(const std::vector<std::uint8_t>& image, std::vector<ResourceItem>& items);

// The resource directory and data for the given items, to lie at image
// address `address`, sorted as the loader expects.
std::vector<std::uint8_t> EncodeResources(std::vector<ResourceItem> items, std::uint32_t address);

// Replaces the image's resources by items: in place when they fit the space
// of the present ones, otherwise in a section of their own after the image's
// last byte. An empty text, or why the image cannot take them.
std::string WriteResources(std::vector<std::uint8_t>& image, const std::vector<ResourceItem>& items);
