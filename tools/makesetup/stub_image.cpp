// The PE file as far as needed here (Microsoft PE/COFF): "MZ", the offset of
// the PE signature at 0x3C, "PE\0\0", the COFF header (section count at +6,
// symbol table offset and count at +12 and +16, optional header size at +20),
// the optional header (magic 0x10B or 0x20B; the data directories, of which
// entry 4, the certificate table, gives a file offset and size), then the
// section table of 40-byte records (name, sizes and the raw data's offset
// and size at +16 and +20). The image ends at the last byte that a section's
// raw data, the COFF symbol and string tables or the certificate table
// occupy; a file that goes on after that carries something appended.
#include "stub_image.h"

#include <cstring>

#include "files/log.h"
#include "package/package_directory.h"
#include "package/stub_marker.h"

namespace {

const char* const AlreadyAnInstaller = "is an installer already: a package is appended to it; use the plain setup.exe";

class Bytes {
 public:
  Bytes(const std::uint8_t* bytes, std::uint64_t size) : bytes(bytes), size(size) {}
  bool Has(std::uint64_t at, std::uint64_t count) const { return at <= size && count <= size - at; }
  std::uint32_t U16(std::uint64_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) | (U16(at + 2) << 16); }
  const std::uint8_t* At(std::uint64_t at) const { return bytes + at; }
  std::uint64_t Size() const { return size; }

 private:
  const std::uint8_t* bytes;
  std::uint64_t size;
};

}  // namespace

std::string StubProblem(const std::uint8_t* data, std::uint64_t size) {
  Bytes bytes(data, size);
  const std::string notPe = "is not a Windows program (no PE image)";
  if (!bytes.Has(0, 0x40) || data[0] != 'M' || data[1] != 'Z') return notPe;
  std::uint64_t pe = bytes.U32(0x3C);
  if (!bytes.Has(pe, 24) || std::memcmp(bytes.At(pe), "PE\0\0", 4) != 0) return notPe;
  std::uint64_t coff = pe + 4;
  std::uint32_t sections = bytes.U16(coff + 2);
  std::uint64_t symbols = bytes.U32(coff + 8);
  std::uint64_t symbolCount = bytes.U32(coff + 12);
  std::uint64_t optional = coff + 20;
  std::uint32_t optionalSize = bytes.U16(coff + 16);
  if (!bytes.Has(optional, optionalSize) || optionalSize < 2) return notPe;
  std::uint32_t magic = bytes.U16(optional);
  std::uint64_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (directories == 0 || optionalSize < directories) return notPe;
  std::uint64_t directoryCount = bytes.U32(optional + directories - 4);

  std::uint64_t table = optional + optionalSize;
  if (!bytes.Has(table, std::uint64_t(sections) * 40)) return notPe;
  std::uint64_t end = table + std::uint64_t(sections) * 40;
  bool marked = false;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::uint64_t record = table + i * 40ull;
    std::uint64_t size = bytes.U32(record + 16);
    std::uint64_t offset = bytes.U32(record + 20);
    if (size == 0) continue;
    if (!bytes.Has(offset, size)) return "is cut short: a section of its program image is missing";
    if (offset + size > end) end = offset + size;
    char name[9] = {};
    std::memcpy(name, bytes.At(record), 8);
    if (std::strcmp(name, StubMarkerSection) == 0 && size >= sizeof StubMarkerText &&
        std::memcmp(bytes.At(offset), StubMarkerText, sizeof StubMarkerText) == 0)
      marked = true;
  }
  if (symbols != 0) {
    std::uint64_t strings = symbols + symbolCount * 18;
    if (!bytes.Has(strings, 4)) return "is cut short: its symbol table is missing";
    std::uint64_t stringsEnd = strings + bytes.U32(strings);
    if (stringsEnd > end) end = stringsEnd;
  }
  if (directoryCount > 4 && optionalSize >= directories + 5 * 8) {
    std::uint64_t certificates = bytes.U32(optional + directories + 32);
    std::uint64_t certificatesSize = bytes.U32(optional + directories + 36);
    if (certificatesSize != 0 && certificates + certificatesSize > end)
      end = certificates + certificatesSize;
  }
  if (!marked)
    return "is a Windows program, but not the Trelvik setup program (it lacks the " +
           std::string(StubMarkerSection) + " section)";
  if (end < bytes.Size()) {
    PackageDirectory directory;
    Log* previous = CurrentLog;
    CurrentLog = &SilentLog;  // a stub without package is the usual case, not an error
    bool installer = ReadPackageDirectoryFromMemory(directory, "stub", data, size);
    CurrentLog = previous;
    if (installer) return AlreadyAnInstaller;
    return "has " + std::to_string(bytes.Size() - end) +
           " bytes appended after its program image; use the plain setup.exe";
  }
  if (end > bytes.Size()) return "is cut short";
  return "";
}

std::string LargeStubProblem(const std::string& path, std::uint64_t size) {
  PackageDirectory directory;
  Log* previous = CurrentLog;
  CurrentLog = &SilentLog;
  bool installer = ReadPackageDirectory(directory, path.c_str());
  CurrentLog = previous;
  if (installer) return AlreadyAnInstaller;
  return "is " + std::to_string(size) + " bytes, far more than the setup program; use the plain setup.exe";
}
