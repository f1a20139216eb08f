// makesetup build: manifest -> installer.
//
// Order of work: read and check the manifest, check the layout against every
// rule of the setup's reader (with stand-in sizes, so that a bad name is
// reported before minutes of compression), open the sources, then compress
// them on every core straight into a temporary file beside the output (each
// piece is written as soon as it and those before it are done), check again
// with the real sizes, write the directory, and rename the file onto the
// output. A failed build leaves no output. The same inputs give the same
// bytes with any number of threads: nothing but the manifest, the files and
// their times goes into the package. Before the rename, every stream is read
// back from the written file and decoded with the setup's own decoder (on
// every core again): what the setup could not unpack is never shipped. The
// check values that the setup verifies each file against are taken in that
// pass, from the bytes just compared, so no pass of its own reads the
// sources.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "build_progress.h"
#include "commands.h"
#include "default_skin.h"
#include "files/disk_file.h"
#include "identity.h"
#include "manifest.h"
#include "package/crc32.h"
#include "package/integrity.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "package/stream_check.h"
#include "piece_deflate.h"
#include "skin_commands.h"
#include "source_file.h"
#include "stub_image.h"
#include "signing.h"
#include "tool_files.h"
#include "tool_log.h"

namespace {

namespace fs = std::filesystem;

struct BuildOptions {
  std::string manifest;
  std::string output;
  std::string stub;
  int level = DefaultLevel;
  unsigned threads = DefaultThreadCount();
  bool sign = false;
  // Signing settings given on the command line, before the manifest's.
  std::vector<std::pair<std::string SigningSettings::*, std::string>> signing;
};

// The field that a --sign-... option sets, or none.
std::string SigningSettings::*SigningOption(const std::string& argument) {
  static const std::pair<const char*, std::string SigningSettings::*> options[] = {
      {"--sign-program", &SigningSettings::program},
      {"--sign-pkcs12", &SigningSettings::pkcs12},
      {"--sign-certificate", &SigningSettings::certificate},
      {"--sign-key", &SigningSettings::key},
      {"--sign-password-env", &SigningSettings::passwordEnv},
      {"--sign-timestamp-url", &SigningSettings::timestampUrl}};
  for (const auto& [name, field] : options)
    if (argument == name) return field;
  return nullptr;
}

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
    } else if (argument == "-j" || argument == "--jobs") {
      const std::string& text = value();
      if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(text) < 1)
        FailUsage("--jobs must be a number of threads from 1 to 9999");
      options.threads = unsigned(std::stoi(text));
    } else if (argument == "--sign") {
      options.sign = true;
    } else if (auto field = SigningOption(argument)) {
      options.sign = true;
      options.signing.push_back({field, value()});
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

// The installed stub: MAKESETUP_STUB_FROM_TOOL relative to the folder of
// the running makesetup (bin/ -> share/makesetup/setup.exe); empty when the
// running program cannot be found.
fs::path InstalledStub() {
  std::error_code error;
  fs::path tool = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (tool.parent_path() / MAKESETUP_STUB_FROM_TOOL).lexically_normal();
}

// --stub, then the manifest's "stub", then the stub installed beside
// makesetup, then (for a makesetup of a build tree) the Windows tree's.
std::string ChooseStub(const BuildOptions& options, const Manifest& manifest) {
  std::error_code error;
  if (!options.stub.empty() || !manifest.stubPath.empty()) {
    std::string stub = !options.stub.empty() ? options.stub : manifest.stubPath;
    if (!fs::is_regular_file(stub, error)) {
      if (options.stub.empty()) Fail(manifest.PlaceOfKey("stub") + "the setup stub " + stub + " does not exist");
      Fail("the setup stub " + stub + " (--stub) does not exist");
    }
    return stub;
  }
  fs::path installed = InstalledStub();
  if (!installed.empty() && fs::is_regular_file(installed, error)) return installed.string();
  if (fs::is_regular_file(MAKESETUP_DEFAULT_STUB, error)) return MAKESETUP_DEFAULT_STUB;
  Fail("no setup stub: neither " + installed.string() + " (installed with makesetup) nor " +
       MAKESETUP_DEFAULT_STUB + " (the Windows build tree) exists; name one with --stub or "
       "\"stub\" in the manifest");
}

void CheckLayout(const Manifest& manifest, const PackageLayout& layout, std::uint64_t stubSize) {
  LayoutProblem problem = CheckPackageLayout(layout, stubSize);
  if (problem.Found()) Fail(manifest.PlaceOf(problem) + problem.text);
}

// SOURCE_DATE_EPOCH (seconds since 1970, UTC) as a FILETIME: the latest time
// a file of a reproducible build may carry. Nothing when it is not set.
std::optional<std::uint64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text) return std::nullopt;
  std::string value = text;
  if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos)
    Fail("SOURCE_DATE_EPOCH must be a number of seconds since 1970-01-01 UTC, not \"" + value + "\"");
  constexpr std::uint64_t UnixEpochAsFileTime = 116444736000000000ull;
  return std::stoull(value) * 10000000ull + UnixEpochAsFileTime;
}

// How many files a thread takes at once where files are spread over threads:
// enough that tens of thousands of small ones do not meet at one counter for
// each file.
constexpr std::size_t RunFiles = 256;

// Runs work on threads threads, this one among them, but on no more than
// there are jobs; returns when every one has returned.
template <typename Work>
void RunOnThreads(unsigned threads, std::size_t jobs, Work& work) {
  if (threads > jobs) threads = unsigned(jobs);
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(std::ref(work));
  work();
  for (std::thread& worker : workers) worker.join();
}

// Decodes every carried file's stream from the written installer with the
// setup's decoder and compares it with the source, read again piece by piece;
// files are spread over threads, in runs of neighbours so that each thread
// reads on through the installer. The streams of a run of small files are
// read in one go and decoded from memory: decoded straight from the file,
// every stream of a few bytes would have the reader fetch and hand over a
// whole buffer of 64 KiB. Takes each file's check value on the way,
// from the bytes just compared (crcs, by index in layout.files). Returns the
// index in layout.files of the first file that does not come back, or -1.
int FirstStreamNotDecoding(const std::string& installer, const PackageLayout& layout,
                           std::uint64_t dataStart, const std::vector<SourceFile>& sources,
                           unsigned threads, std::vector<std::uint32_t>& crcs) {
  std::vector<std::size_t> files;
  std::vector<std::uint64_t> offsets;
  std::uint64_t offset = dataStart;
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    if (layout.files[i].folderKind == FolderKind::DataOnly) continue;
    files.push_back(i);
    offsets.push_back(offset);
    offset += layout.files[i].streamSize;
  }
  crcs.assign(layout.files.size(), 0);
  std::vector<char> good(files.size(), 0);
  // Runs of files taken at once: about PieceSize bytes, at most RunFiles files.
  std::vector<std::size_t> runStarts;
  for (std::size_t k = 0, bytes = 0; k < files.size(); ++k) {
    if (runStarts.empty() || k - runStarts.back() == RunFiles || bytes >= PieceSize) {
      runStarts.push_back(k);
      bytes = 0;
    }
    bytes += std::size_t(std::min<std::uint64_t>(sources[files[k]].Size(), PieceSize));
  }
  runStarts.push_back(files.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;  // a source that cannot be read again
  std::mutex failureMutex;
  auto work = [&]() {
    BufferedReader reader;
    BufferedReader slice;               // one stream of streams
    std::vector<std::uint8_t> streams;  // a run's streams, when read in one go
    std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[PieceSize]);
    for (std::size_t run; (run = next++) + 1 < runStarts.size();) {
      const std::size_t first = runStarts[run], last = runStarts[run + 1] - 1;
      const std::uint64_t runSize = offsets[last] + layout.files[files[last]].streamSize - offsets[first];
      bool inMemory = false;
      // At most a piece, as much as each thread held of its input while it
      // compressed.
      if (last > first && runSize <= PieceSize) {
        try {
          if (!reader.IsOpen()) reader.OpenBufferedFile(installer.c_str());
          reader.Seek(offsets[first]);
          streams.resize(std::size_t(runSize));
          inMemory = reader.Read(streams.data(), std::uint32_t(runSize)) == runSize;
        } catch (const AbortException&) {
          // Logged by the file layer; each stream is then read from the
          // file, and fails there as before.
        }
      }
      for (std::size_t k = first; k <= last; ++k) {
        const SourceFile& source = sources[files[k]];
        Crc32 crc;
        std::uint64_t pieceStart = 0, pieceEnd = 0;  // the source's bytes in piece
        std::exception_ptr unread;
        try {
          BufferedReader* from = &reader;
          if (inMemory) {
            slice.OpenMemory(installer.c_str(), streams.data() + (offsets[k] - offsets[first]),
                             std::uint32_t(layout.files[files[k]].streamSize));
            from = &slice;
          } else {
            if (!reader.IsOpen()) reader.OpenBufferedFile(installer.c_str());
            reader.Seek(offsets[k]);
          }
          good[k] = StreamDecodesTo(*from, source.Size(),
                                    [&](std::uint64_t at, const std::uint8_t* decoded, std::uint32_t count) {
                                      // The decoder asks for less than a piece at a time, within the file.
                                      if (at + count > pieceEnd) {
                                        try {
                                          pieceStart = at;
                                          pieceEnd = std::min(source.Size(), at + PieceSize);
                                          source.Read(pieceStart, std::uint32_t(pieceEnd - pieceStart), piece.get());
                                        } catch (...) {
                                          unread = std::current_exception();
                                          return false;
                                        }
                                      }
                                      if (std::memcmp(decoded, piece.get() + (at - pieceStart), count) != 0)
                                        return false;
                                      crc.Add(decoded, count);
                                      return true;
                                    });
        } catch (const AbortException&) {
          // The installer could not be read back: logged by the file layer.
          good[k] = 0;
        } catch (...) {
          unread = std::current_exception();
        }
        if (unread) {
          // The source or the installer fails to be read: the build fails with that reason.
          std::lock_guard<std::mutex> lock(failureMutex);
          if (!failure) failure = unread;
          next = runStarts.size();
          return;
        }
        crcs[files[k]] = crc.Value();
      }
    }
  };
  RunOnThreads(threads, runStarts.size() - 1, work);
  if (failure) std::rethrow_exception(failure);
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!good[k]) return int(files[k]);
  return -1;
}

// Opens the carried files' sources, spread over threads: for tens of
// thousands of small files the opening takes longer than their compression.
// A source that cannot be opened quietly is opened again on this thread with
// its manifest line as the error place, so that the first of them in
// manifest order is reported as a lone opening would report it.
void OpenSources(const Manifest& manifest, std::vector<SourceFile>& sources, unsigned threads) {
  const PackageLayout& layout = manifest.layout;
  const std::size_t runs = (layout.files.size() + RunFiles - 1) / RunFiles;
  std::vector<char> opened(layout.files.size(), 1);
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (std::size_t run; (run = next++) < runs;)
      for (std::size_t i = run * RunFiles; i < std::min(layout.files.size(), (run + 1) * RunFiles); ++i)
        if (layout.files[i].folderKind != FolderKind::DataOnly)
          opened[i] = sources[i].TryOpen(manifest.files[i].source);
  };
  RunOnThreads(threads, runs, work);
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    if (opened[i]) continue;
    SetErrorPlace(manifest.PlaceOfFile(i, "source"));
    sources[i].Open(manifest.files[i].source);
    SetErrorPlace("");
  }
}

Identity IdentityOf(const Manifest& manifest, const std::string& output) {
  Identity identity;
  identity.product = manifest.productName;
  identity.version = manifest.versionText;
  identity.major = manifest.layout.versionMajor;
  identity.minor = manifest.layout.versionMinor;
  identity.german = manifest.layout.language != 0;
  identity.publisher = manifest.publisher;
  identity.copyright = manifest.copyright;
  identity.originalFilename = fs::path(output).filename().string();
  if (!manifest.iconPath.empty()) {
    SetErrorPlace(manifest.PlaceOfKey("icon"));
    identity.icon = LoadFile(manifest.iconPath).bytes;
    SetErrorPlace("");
    std::string problem = IconFileProblem(identity.icon);
    if (!problem.empty()) Fail(manifest.PlaceOfKey("icon") + manifest.iconPath + " cannot be the installer's icon: " + problem);
  }
  return identity;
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
#ifdef __GLIBC__
  // The parsed manifest is gone, but the allocator keeps its pages; the
  // compressing threads allocate from arenas of their own and could not
  // reuse them. With tens of thousands of files that is tens of megabytes.
  malloc_trim(0);
#endif
  std::string stubPath = ChooseStub(options, manifest);
  SigningSettings settings = manifest.signing;
  if (options.sign) {
    for (const auto& [field, value] : options.signing) settings.*field = value;
    settings.description = manifest.layout.name;
    CheckSigningSettings(settings, settings.line ? manifest.path + ":" + std::to_string(settings.line) + ": " : "");
  }
  PackageLayout& layout = manifest.layout;

  // Every rule first, with stand-in sizes of the right kind.
  for (PackageFile& file : layout.files)
    if (file.folderKind != FolderKind::DataOnly) file.streamSize = 2;
  CheckLayout(manifest, layout, 0);

  SourceFile stub;
  stub.Open(stubPath);
  if (stub.Size() > LargestStub) Fail("the setup stub " + stubPath + " " + LargeStubProblem(stubPath, stub.Size()));
  std::vector<std::uint8_t> stubBytes(std::size_t(stub.Size()));
  stub.Read(0, std::uint32_t(stubBytes.size()), stubBytes.data());
  std::string stubProblem = StubProblem(stubBytes.data(), stubBytes.size());
  if (!stubProblem.empty()) Fail("the setup stub " + stubPath + " " + stubProblem);
  // The stub as the installer carries it: with the publisher's version
  // information and icon among its resources.
  ApplyIdentity(stubBytes, IdentityOf(manifest, options.output), stubPath);
  if (manifest.skinPath.empty()) {
    layout.skin = DefaultSkinBlock();
  } else {
    SetErrorPlace(manifest.PlaceOfKey("skin"));
    layout.skin = LoadFile(manifest.skinPath).bytes;
    std::string problem = SkinBlockProblem(layout.skin);
    if (!problem.empty())
      Fail(manifest.PlaceOfKey("skin") + manifest.skinPath + " is no skin block: " + problem);
  }

  // The sources, opened (each is read piece by piece later); their sizes
  // and times go into the directory. With SOURCE_DATE_EPOCH set, no time is
  // later than it, so that a checkout's file times do not change the
  // installer.
  std::optional<std::uint64_t> latest = SourceDateEpoch();
  std::vector<SourceFile> sources(layout.files.size());
  std::vector<const SourceFile*> carried;
  std::vector<std::size_t> entryOf;  // carried file -> index in layout.files
  // What the setup checks every unpacked file against.
  IntegrityRecord integrity;
  integrity.entryCrc.assign(layout.files.size() + 1, 0);
  integrity.entryCrc[0] = Crc32Of(layout.skin.data(), layout.skin.size());
  OpenSources(manifest, sources, options.threads);
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    PackageFile& file = layout.files[i];
    if (file.folderKind == FolderKind::DataOnly) continue;
    file.unpackedSize = std::uint32_t(sources[i].Size());
    if (!manifest.files[i].hasTime) {
      file.fileTime = sources[i].Time();
      if (latest && file.fileTime > *latest) file.fileTime = *latest;
    }
    file.streamSize = 0;
    carried.push_back(&sources[i]);
    entryOf.push_back(i);
  }

  unsigned threadsUsed = 0;
  TemporaryOutput temporary{options.output + ".part" + std::to_string(getpid())};
  {
    // Failures of the temporary file are reported under the output's name.
    SetErrorAlias(temporary.path, options.output);
    errno = 0;
    DiskFile out;
    out.SetName(temporary.path.c_str());
    out.Open(OpenMode::CreateForWrite);
    PackageStreamWriter writer(out, stubBytes.data(), std::uint32_t(stubBytes.size()), layout.skin);
    const std::uint64_t room = 0xFFFFFFFFull - stubBytes.size() - layout.skin.size();
    // Peak memory stays within 64 MiB plus the largest file's stream: besides
    // the threads' work the process holds the stub, the skin block and about
    // 7 MiB of its own (measured: the pages of the program and its libraries,
    // the embedded default skin, the manifest).
    DeflateOptions deflate;
    deflate.level = options.level;
    deflate.threads = options.threads;
    std::uint64_t held = stubBytes.size() + layout.skin.size() + (7u << 20);
    deflate.memory = held < (64u << 20) ? (64u << 20) - held : 0;
    // Pieces arrive in file order, each for PieceSize bytes of its file.
    BuildProgress progress;
    std::size_t shownFile = carried.size();
    std::uint64_t piecesDone = 0;
    threadsUsed = DeflateFiles(carried, deflate,
                 [&](std::size_t index, const std::uint8_t* bytes, std::size_t count) {
                   if (writer.StreamBytes() + count > room) Fail("the installer would exceed 4 GiB");
                   writer.Add(bytes, count);
                   layout.files[entryOf[index]].streamSize += count;
                   if (index != shownFile) {
                     progress.FinishFile();
                     progress.StartFile(manifest.files[entryOf[index]].source, carried[index]->Size());
                     shownFile = index;
                     piecesDone = 0;
                   }
                   progress.Advance(++piecesDone * PieceSize);
                 });
    progress.FinishFile();
    // What the setup cannot unpack must never be shipped.
    std::vector<std::uint32_t> crcs;
    int failed = FirstStreamNotDecoding(temporary.path, layout, stubBytes.size() + layout.skin.size(),
                                        sources, threadsUsed ? threadsUsed : 1, crcs);
    if (failed >= 0)
      Fail(manifest.PlaceOfFile(std::size_t(failed), "source") + manifest.files[std::size_t(failed)].source +
           ": the setup's decoder does not give back this file from its compressed data; no installer was written");
    for (std::size_t i = 0; i < layout.files.size(); ++i)
      if (layout.files[i].folderKind != FolderKind::DataOnly) integrity.entryCrc[i + 1] = crcs[i];
    CheckLayout(manifest, layout, stubBytes.size());
    writer.Finish(layout, &integrity);
    out.Close();
    SetErrorAlias("", "");
  }
  TemporaryOutput signedOutput{temporary.path + ".signed"};
  const std::string* finished = &temporary.path;
  if (options.sign) {
    // Signed before it is renamed into place, then read back as the setup
    // will read it: a signer that damaged the package leaves no output.
    SignInstaller(settings, temporary.path, signedOutput.path);
    SetErrorAlias(signedOutput.path, options.output);
    PackageDirectory check;
    bool read = ReadPackageDirectory(check, signedOutput.path.c_str());
    SetErrorAlias("", "");
    if (!read) Fail("the signed installer cannot be read back");
    finished = &signedOutput.path;
  }
  std::error_code error;
  fs::rename(*finished, options.output, error);
  if (error) Fail("cannot write " + options.output + ": " + error.message());
  (options.sign ? signedOutput : temporary).kept = true;

  std::uintmax_t size = fs::file_size(options.output, error);
  std::printf("%s: %zu files, %zu associations, %ju bytes (level %d, %u threads)\n",
              options.output.c_str(), layout.files.size(), layout.associations.size(), size,
              options.level, threadsUsed);
  return ExitDone;
}
