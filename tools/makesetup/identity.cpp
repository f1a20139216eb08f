// An .ico file: u16 0, u16 type 1, u16 count, then count 16-byte entries (u8
// width, u8 height, u8 colour count, u8 0, u16 planes, u16 bits per pixel,
// u32 size of the image, u32 its offset in the file), then the images. In a
// program the images become RT_ICON resources of their own and the entries a
// RT_GROUP_ICON resource whose 14-byte entries carry the image's resource
// number in place of its offset.
#include "identity.h"

#include <algorithm>

#include "package/pe_resources.h"
#include "package/version_info.h"
#include "tool_log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t IconGroupId = 1;
constexpr std::uint32_t VersionId = 1;
constexpr std::size_t IconEntrySize = 16;
constexpr std::size_t GroupEntrySize = 14;
constexpr std::size_t MaxIconImages = 64;

std::uint16_t U16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (std::uint32_t(U16(b, at + 2)) << 16); }

void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

}  // namespace

std::string IconFileProblem(const Bytes& icon) {
  if (icon.size() < 6) return "it is shorter than an icon file's header";
  if (U16(icon, 0) != 0 || U16(icon, 2) != 1) return "it is no icon file (its header does not start with 0, 1)";
  std::size_t count = U16(icon, 4);
  if (count == 0) return "it holds no image";
  if (count > MaxIconImages) return "it holds more than 64 images";
  if (6 + count * IconEntrySize > icon.size()) return "its list of images is cut short";
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t entry = 6 + i * IconEntrySize;
    std::uint64_t size = U32(icon, entry + 8), offset = U32(icon, entry + 12);
    std::string which = "image " + std::to_string(i + 1);
    if (size < 40) return which + " is smaller than a bitmap header";
    if (offset < 6 + count * IconEntrySize) return which + " overlaps the list of images";
    if (offset + size > icon.size()) return which + " reaches past the end of the file";
  }
  return "";
}

void ApplyIdentity(Bytes& stub, const Identity& identity, const std::string& stubName) {
  std::vector<ResourceItem> items;
  std::string problem = ReadResources(stub, items);
  bool asked = !identity.publisher.empty() || !identity.copyright.empty() || !identity.icon.empty();
  if (!problem.empty() && !asked) return;
  if (!problem.empty()) Fail("the setup stub " + stubName + ": " + problem);

  // The version information: the stub's texts where the manifest gives none.
  VersionInfo info;
  bool stubHasVersion = false;
  std::uint32_t versionLanguage = identity.german ? 0x0407 : 0x0409;
  for (const ResourceItem& item : items)
    if (item.type.name.empty() && item.type.id == ResourceVersion && DecodeVersionInfo(item.data, info)) {
      stubHasVersion = true;
      break;
    }
  // A stub without version information of its own (an older setup) stays as
  // it is unless the manifest asks for more than its name and version.
  if (!stubHasVersion && identity.publisher.empty() && identity.copyright.empty() && identity.icon.empty())
    return;
  VersionInfo written;
  written.major = identity.major;
  written.minor = identity.minor;
  written.language = std::uint16_t(versionLanguage);
  std::u16string product = Utf16Of(identity.product);
  std::u16string publisher = identity.publisher.empty() ? info.Find(u"CompanyName") : Utf16Of(identity.publisher);
  std::u16string copyright = identity.copyright.empty() ? info.Find(u"LegalCopyright") : Utf16Of(identity.copyright);
  if (!publisher.empty()) written.strings.push_back({u"CompanyName", publisher});
  written.strings.push_back({u"FileDescription", product + u" Setup"});
  written.strings.push_back({u"FileVersion", Utf16Of(identity.version)});
  written.strings.push_back({u"InternalName", product + u" Setup"});
  if (!copyright.empty()) written.strings.push_back({u"LegalCopyright", copyright});
  written.strings.push_back({u"OriginalFilename", Utf16Of(identity.originalFilename)});
  written.strings.push_back({u"ProductName", product});
  written.strings.push_back({u"ProductVersion", Utf16Of(identity.version)});
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](const ResourceItem& item) {
                               return item.type.name.empty() && item.type.id == ResourceVersion;
                             }),
              items.end());
  ResourceItem version;
  version.type.id = ResourceVersion;
  version.name.id = VersionId;
  version.language = versionLanguage;
  version.data = EncodeVersionInfo(written);
  items.push_back(version);

  if (!identity.icon.empty()) {
    // The images get numbers after the stub's own.
    std::uint32_t next = 1;
    for (const ResourceItem& item : items) {
      if (item.type.name.empty() && item.type.id == ResourceIcon && item.name.name.empty())
        next = std::max(next, item.name.id + 1);
      if (item.type.name.empty() && item.type.id == ResourceGroupIcon && item.name.name.empty() &&
          item.name.id == IconGroupId)
        Fail("the setup stub " + stubName + " already has an icon group 1");
    }
    const Bytes& icon = identity.icon;
    std::size_t count = U16(icon, 4);
    ResourceItem group;
    group.type.id = ResourceGroupIcon;
    group.name.id = IconGroupId;
    group.language = versionLanguage;
    Put16(group.data, 0);
    Put16(group.data, 1);
    Put16(group.data, std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t entry = 6 + i * IconEntrySize;
      ResourceItem image;
      image.type.id = ResourceIcon;
      image.name.id = next + std::uint32_t(i);
      image.language = versionLanguage;
      std::size_t offset = U32(icon, entry + 12), size = U32(icon, entry + 8);
      image.data.assign(icon.begin() + offset, icon.begin() + offset + size);
      items.push_back(std::move(image));
      group.data.insert(group.data.end(), icon.begin() + entry, icon.begin() + entry + 12);
      Put16(group.data, next + std::uint32_t(i));
    }
    static_assert(GroupEntrySize == 12 + 2);
    items.push_back(std::move(group));
  }

  problem = WriteResources(stub, items);
  if (!problem.empty()) Fail("the setup stub " + stubName + " cannot take the version information and icon: " + problem);
}
