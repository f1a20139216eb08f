// makesetup build: manifest -> installer.
//
// Order of work: read and check the manifest, check the layout against every
// rule of the setup's reader (with placeholder data, so that a bad name is
// reported before minutes of compression), load and compress the files, decode
// every stream again with the setup's decoder, check again with the real
// sizes, and only then write: into a temporary file beside
// the output, renamed onto it when complete. A failed build leaves no output.
// The same inputs give the same bytes: nothing but the manifest, the files and
// their times goes into the package.
#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <memory>

#include "commands.h"
#include "default_skin.h"
#include "files/disk_file.h"
#include "manifest.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "package/stream_check.h"
#include "skin_commands.h"
#include "stub_image.h"
#include "tool_files.h"
#include "tool_log.h"

namespace {

namespace fs = std::filesystem;

// An empty input gets a fixed-Huffman block holding only the end-of-block
// code: libdeflate would write an empty stored block, which setups built
// before their decoder accepted one refuse.
const std::vector<std::uint8_t> EmptyStream = {0x03, 0x00};

struct CompressorOwner {
  libdeflate_compressor* compressor;
  ~CompressorOwner() { libdeflate_free_compressor(compressor); }
};

std::vector<std::uint8_t> Deflate(libdeflate_compressor* compressor,
                                  const std::vector<std::uint8_t>& data) {
  if (data.empty()) return EmptyStream;
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  std::size_t size =
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (size == 0) Fail("compression failed");
  out.resize(size);
  return out;
}

struct BuildOptions {
  std::string manifest;
  std::string output;
  std::string stub;
  int level = DefaultLevel;
};

BuildOptions ParseOptions(const std::vector<std::string>& arguments) {
  BuildOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) FailUsage(argument + " needs a value");
      return arguments[++i];
    };
    if (argument == "-o" || argument == "--output") {
      options.output = value();
    } else if (argument == "--stub") {
      options.stub = value();
    } else if (argument == "--level") {
      const std::string& text = value();
      if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(text) < 1 || std::stoi(text) > 12)
        FailUsage("--level must be a number from 1 (fastest) to 12 (smallest, the default)");
      options.level = std::stoi(text);
    } else if (!argument.empty() && argument[0] == '-') {
      FailUsage("unknown option " + argument);
    } else if (options.manifest.empty()) {
      options.manifest = argument;
    } else {
      FailUsage("more than one manifest given: " + argument);
    }
  }
  if (options.manifest.empty()) FailUsage("no manifest given");
  if (options.output.empty()) FailUsage("no output given: add -o OUT.exe");
  return options;
}

std::string ChooseStub(const BuildOptions& options, const Manifest& manifest) {
  std::string stub = !options.stub.empty()             ? options.stub
                     : !manifest.stubPath.empty()       ? manifest.stubPath
                                                         : std::string(MAKESETUP_DEFAULT_STUB);
  std::error_code error;
  if (!fs::is_regular_file(stub, error)) {
    if (options.stub.empty() && manifest.stubPath.empty())
      Fail("the setup stub " + stub + " does not exist: build the Windows tree first, or name "
           "one with --stub or \"stub\" in the manifest");
    Fail("the setup stub " + stub + " does not exist");
  }
  return stub;
}

void CheckLayout(const Manifest& manifest, const PackageLayout& layout, std::uint64_t stubSize) {
  LayoutProblem problem = CheckPackageLayout(layout, stubSize);
  if (problem.Found()) Fail(manifest.PlaceOf(problem) + problem.text);
}

// Removes the temporary output unless the build got to rename it.
struct TemporaryOutput {
  std::string path;
  bool kept = false;
  ~TemporaryOutput() {
    if (!kept) {
      std::error_code error;
      fs::remove(path, error);
    }
  }
};

}  // namespace

int RunBuild(const std::vector<std::string>& arguments) {
  BuildOptions options = ParseOptions(arguments);
  Manifest manifest = ReadManifest(options.manifest);
  std::string stubPath = ChooseStub(options, manifest);
  PackageLayout& layout = manifest.layout;

  // Every rule first, with stand-in data of the right kind.
  for (PackageFile& file : layout.files)
    if (file.folderKind != std::uint8_t(FolderKind::DataOnly)) file.data = EmptyStream;
  CheckLayout(manifest, layout, 0);

  LoadedFile stub = LoadFile(stubPath);
  std::string stubProblem = StubProblem(stub.bytes);
  if (!stubProblem.empty()) Fail("the setup stub " + stubPath + " " + stubProblem);
  if (manifest.skinPath.empty()) {
    layout.skin = DefaultSkinBlock();
  } else {
    SetErrorPlace(manifest.PlaceOfKey("skin"));
    layout.skin = LoadFile(manifest.skinPath).bytes;
    std::string problem = SkinBlockProblem(layout.skin);
    if (!problem.empty())
      Fail(manifest.PlaceOfKey("skin") + manifest.skinPath + " is no skin block: " + problem);
  }

  CompressorOwner owner{libdeflate_alloc_compressor(options.level)};
  if (!owner.compressor) Fail("cannot start the compressor");
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    PackageFile& file = layout.files[i];
    if (file.folderKind == std::uint8_t(FolderKind::DataOnly)) continue;
    SetErrorPlace(manifest.PlaceOfFile(i, "source"));
    LoadedFile source = LoadFile(manifest.files[i].source);
    file.unpackedSize = std::uint32_t(source.bytes.size());
    if (!manifest.files[i].hasTime) file.fileTime = source.time;
    file.data = Deflate(owner.compressor, source.bytes);
    // What the setup cannot unpack must never be shipped: every stream is
    // decoded by the setup's own decoder before anything is written.
    if (!StreamDecodesTo(file.data, source.bytes))
      Fail(manifest.PlaceOfFile(i, "source") + manifest.files[i].source +
           ": the setup's decoder does not give back this file from its compressed data; no installer was written");
  }
  SetErrorPlace("");
  CheckLayout(manifest, layout, stub.bytes.size());

  TemporaryOutput temporary{options.output + ".part" + std::to_string(getpid())};
  {
    // Failures of the temporary file are reported under the output's name.
    SetErrorAlias(temporary.path, options.output);
    errno = 0;
    DiskFile out;
    out.SetName(temporary.path.c_str());
    out.Open(OpenMode::CreateForWrite);
    WritePackage(out, stub.bytes.data(), std::uint32_t(stub.bytes.size()), layout);
    out.Close();
    SetErrorAlias("", "");
  }
  std::error_code error;
  fs::rename(temporary.path, options.output, error);
  if (error) Fail("cannot write " + options.output + ": " + error.message());
  temporary.kept = true;

  std::uintmax_t size = fs::file_size(options.output, error);
  std::printf("%s: %zu files, %zu associations, %ju bytes\n", options.output.c_str(),
              layout.files.size(), layout.associations.size(), size);
  return ExitDone;
}
