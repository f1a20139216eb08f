// makesetup skin and skin-dump: building a skin block from a folder of PNG
// files, and showing a designer what the setup will draw from a block.
//
//   makesetup skin DIR -o skin.bin
//     one record per DIR/<name>.png, named after the file (at most 15
//     characters, at most 500 files). The standard names come first in their
//     standard order, other names after them alphabetically; the images take
//     the last records. Every file is read with libpng, whatever its form, and
//     stored as 8-bit RGBA (skin_png.h); the setup's own decoder must give
//     back exactly libpng's picture.
//     Standard names without a file are reported as warnings.
//
//   makesetup skin-dump skin.bin DIR
//     every name of the block through the setup's own table and decoder:
//     DIR/<name>.png flattened on the dialog grey as GetSkinImage gives it, and
//     DIR/raw/<name>.png with its alpha kept. An image that cannot be decoded
//     is reported and written as the fallback the setup would show.
#include "skin_commands.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "files/disk_file.h"
#include "files/log.h"
#include "images/png_decoder.h"
#include "images/png_writer.h"
#include "images/skin_block.h"
#include "images/skin_image_table.h"
#include "skin_png.h"
#include "tool_files.h"
#include "tool_log.h"

namespace {

namespace fs = std::filesystem;


std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

int StandardPosition(const std::string& name) {
  for (std::uint32_t i = 0; i < StandardSkinImageCount; ++i)
    if (SameText(StandardSkinImageNames[i], name.c_str())) return int(i);
  return -1;
}

// The setup's decoder on one file's bytes; false (with the decoder's own
// message, if it has one, printed) when the setup could not show it.
bool Decodes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  try {
    BufferedReader reader;
    reader.OpenMemory(name.c_str(), bytes.data(), std::uint32_t(bytes.size()));
    Image image;
    DecodePng(image, reader);
    return true;
  } catch (const DecodeError&) {
    return false;
  } catch (const AbortException&) {
    return false;
  }
}

int BuildSkin(const std::string& folder, const std::string& output) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) Fail("cannot read the folder " + folder + ": " + error.message());
  std::vector<SkinImageFile> images;
  for (const fs::directory_entry& entry : it) {
    if (!entry.is_regular_file()) continue;
    fs::path path = entry.path();
    if (Lower(path.extension().string()) != ".png") continue;
    std::string name = path.stem().string();
    if (name.empty() || name.size() > 15)
      Fail(path.string() + ": the name \"" + name + "\" does not fit a skin record (1 to 15 characters)");
    for (unsigned char c : name)
      if (c < 0x20 || c > 0x7E) Fail(path.string() + ": skin names are plain ASCII characters");
    for (const SkinImageFile& other : images)
      if (SameText(other.name.c_str(), name.c_str()))
        Fail(path.string() + ": \"" + name + "\" and \"" + other.name + "\" differ only in case");
    // Whatever the file's form, the block stores it as the setup draws best,
    // and only when the setup's own decoder gives back libpng's picture.
    RgbaPicture picture;
    std::string reason;
    if (!ReadPngWithLibpng(LoadFile(path.string()).bytes, picture, reason))
      Fail(path.string() + ": not a readable PNG image (libpng: " + reason + ")");
    std::vector<std::uint8_t> stored = EncodeSkinPng(picture);
    if (!SetupDecodesTo(stored, picture, reason)) Fail(path.string() + ": " + reason);
    images.push_back({name, std::move(stored)});
  }
  if (images.empty()) Fail(folder + ": no .png file, but a skin block needs at least one image");
  if (images.size() > SkinRecordCount)
    Fail(folder + ": " + std::to_string(images.size()) + " images, a skin block holds at most 500");
  std::sort(images.begin(), images.end(), [](const SkinImageFile& a, const SkinImageFile& b) {
    int pa = StandardPosition(a.name), pb = StandardPosition(b.name);
    if ((pa < 0) != (pb < 0)) return pa >= 0;
    if (pa >= 0) return pa < pb;
    return a.name < b.name;
  });
  for (std::uint32_t i = 0; i < StandardSkinImageCount; ++i)
    if (std::none_of(images.begin(), images.end(),
                     [i](const SkinImageFile& f) { return SameText(f.name.c_str(), StandardSkinImageNames[i]); }))
      PrintWarning(std::string("no ") + StandardSkinImageNames[i] + ".png: the setup shows a white pixel in its place");
  std::vector<std::uint8_t> block;
  if (!BuildSkinBlock(images, block)) Fail("the images do not fit a skin block");
  SaveFile(output, block.data(), block.size());
  std::printf("%s: %zu images, %zu bytes\n", output.c_str(), images.size(), block.size());
  return ExitDone;
}

// A record name becomes a file name: only names that stay one plain file
// inside the output folder are written.
bool SafeFileName(const char* name) {
  std::string text = name;
  if (text.empty() || text == "." || text == "..") return false;
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      return false;
  return true;
}

int DumpSkin(const std::string& blockPath, const std::string& folder) {
  LoadedFile loaded = LoadFile(blockPath);  // reports a missing file plainly
  if (loaded.bytes.size() < SkinDirectorySize)
    Fail(blockPath + ": " + std::to_string(loaded.bytes.size()) + " bytes, shorter than a skin directory");
  std::error_code error;
  fs::create_directories(fs::path(folder) / "raw", error);
  if (error) Fail("cannot create the folder " + folder + ": " + error.message());

  SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(blockPath.c_str(), 0);
  if (!table.IsOpen()) return ExitFailed;

  int written = 0, failed = 0;
  std::vector<std::string> done;
  for (std::uint16_t index = SkinRecordCount; index >= 1; --index) {
    const char* name = table.RecordName(index);
    if (!name[0]) continue;
    // A name that occurs twice is the later record's, as in the setup.
    if (std::any_of(done.begin(), done.end(), [name](const std::string& d) { return SameText(d.c_str(), name); }))
      continue;
    done.push_back(name);
    if (!SafeFileName(name)) {
      PrintError("record " + std::to_string(index) + ": the name cannot be a file name; not written");
      ++failed;
      continue;
    }
    // The same bytes the table reads, decoded once here to report a failure
    // (the table itself substitutes its fallback silently).
    SkinRecord record = ReadSkinRecord(loaded.bytes.data(), index - 1u);
    bool inFile = record.offset <= loaded.bytes.size() && record.size <= loaded.bytes.size() - record.offset;
    std::vector<std::uint8_t> bytes;
    if (inFile) bytes.assign(loaded.bytes.begin() + record.offset, loaded.bytes.begin() + record.offset + record.size);
    if (!inFile || !Decodes(bytes, name)) {
      PrintError(std::string(name) + ": cannot be decoded; written as the fallback the setup shows");
      ++failed;
    }
    Log* previous = CurrentLog;
    CurrentLog = &SilentLog;  // the decoder's message, if any, is printed above
    std::vector<std::uint8_t> shown = EncodeImagePng(table.GetSkinImage(name));
    std::vector<std::uint8_t> raw = EncodeImagePng(table.GetSkinImageRaw(name));
    CurrentLog = previous;
    SaveFile((fs::path(folder) / (std::string(name) + ".png")).string(), shown.data(), shown.size());
    SaveFile((fs::path(folder) / "raw" / (std::string(name) + ".png")).string(), raw.data(), raw.size());
    ++written;
  }
  table.CloseSkinImages();
  std::printf("%s: %d pictures written\n", folder.c_str(), written);
  return failed ? ExitFailed : ExitDone;
}

}  // namespace

std::string SkinBlockProblem(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (bytes.size() < SkinDirectorySize)
    return "it is shorter than its directory of 500 records";
  int images = 0;
  for (std::uint32_t i = 0; i < SkinRecordCount; ++i) {
    SkinRecord record = ReadSkinRecord(bytes.data(), i);
    if (record.offset == 0 && record.size == 0 && record.name[0] == 0) continue;
    std::string which = "record " + std::to_string(i + 1) + " (\"" + record.name + "\")";
    if (record.name[0] == 0) return which + " has no name";
    if (record.offset < SkinDirectorySize || record.offset > bytes.size() ||
        record.size > bytes.size() - record.offset)
      return which + " lies outside the block";
    if (record.size < sizeof signature || std::memcmp(bytes.data() + record.offset, signature, 8) != 0)
      return which + " is no PNG image";
    ++images;
  }
  if (images == 0) return "it holds no image";
  return "";
}

int RunSkin(const std::vector<std::string>& arguments) {
  if (arguments.size() != 3 || arguments[1] != "-o")
    FailUsage("skin takes a folder, -o and the block to write");
  return BuildSkin(arguments[0], arguments[2]);
}

int RunSkinDump(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) FailUsage("skin-dump takes a skin block and a folder");
  return DumpSkin(arguments[0], arguments[1]);
}
