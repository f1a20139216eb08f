// makesetup build on big inputs and on many small files: wall time and peak
// memory of a one-thread and an all-core build at levels 12 and 6, against
// single-threaded libdeflate-gzip compressing the same files one after the
// other.
//
//   build_bench [MEGABYTES...]     default: 50 1024
//
// The input is real machine code: the shared libraries of this system, read
// in path order and cut into 12 files of equal size for each size given, and
// after those into 30,000 files of 1 to 4 KiB and into 65,534 files of 1 to 50
// bytes, where the manifest and the tables of entries weigh more than the
// compression. Both builds must give the same
// bytes; the package's streams are compared in size with gzip's, the
// parallel build's peak memory with its bound (64 MiB plus the largest file's
// compressed size).
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int BigFileCount = 12;

struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
};

// Runs a command (argv) in folder with stdout to outPath; wall time and the
// child's peak resident memory.
Run Measure(const std::vector<std::string>& command, const std::string& outPath, const fs::path& folder = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One input: its files' names (relative to the bench's folder, where the
// commands run) and sizes.
struct Input {
  std::string what;
  std::vector<std::string> names;
  std::vector<std::uint64_t> sizes;
};

Input BigFiles(std::uint64_t megabytes) {
  Input input;
  input.what = std::to_string(megabytes) + " MB in " + std::to_string(BigFileCount) + " files";
  for (int i = 0; i < BigFileCount; ++i) {
    input.names.push_back("part" + std::to_string(i) + ".dll");
    input.sizes.push_back(megabytes * 1000000 / BigFileCount);
  }
  return input;
}

// count files of smallest to largest bytes, their sizes from a fixed LCG.
Input SmallFiles(int count, std::uint32_t smallest, std::uint32_t largest, const std::string& what) {
  Input input;
  input.what = what;
  std::uint32_t state = 1;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    input.names.push_back("s/" + std::to_string(i) + ".dll");
    input.sizes.push_back(smallest + (state >> 8) % (largest - smallest + 1));
  }
  return input;
}

// Cuts the system's libraries into the input's files.
bool WriteInputs(const fs::path& folder, const Input& input) {
  std::vector<fs::path> libraries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator("/usr/lib/x86_64-linux-gnu",
                                                  fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->is_regular_file(error) && !it->is_symlink(error) &&
        it->path().string().find(".so") != std::string::npos)
      libraries.push_back(it->path());
  }
  std::sort(libraries.begin(), libraries.end());
  std::size_t next = 0;
  std::string pending;
  std::size_t used = 0;  // of pending
  for (std::size_t i = 0; i < input.names.size(); ++i) {
    fs::create_directories((folder / input.names[i]).parent_path());
    std::ofstream out(folder / input.names[i], std::ios::binary);
    std::uint64_t written = 0;
    while (written < input.sizes[i]) {
      if (used == pending.size()) {
        if (next == libraries.size()) return false;
        pending = ReadAll(libraries[next++]);
        used = 0;
        continue;
      }
      std::size_t take = std::size_t(std::min<std::uint64_t>(pending.size() - used, input.sizes[i] - written));
      out.write(pending.data() + used, std::streamsize(take));
      used += take;
      written += take;
    }
  }
  return true;
}

// A manifest carrying the files, from folder prefix.
void WriteManifest(const fs::path& path, const Input& input, const std::string& prefix) {
  std::ofstream manifest(path);
  manifest << "name = \"Bench\"\nversion = \"1.0\"\n";
  for (const std::string& name : input.names)
    manifest << "[[file]]\nsource = \"" << prefix << name << "\"\nname = \"" << name.substr(name.find('/') + 1)
             << "\"\n";
}

void Bench(const Input& input) {
  fs::path folder = fs::temp_directory_path() / ("build_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The inputs are written by a child of their own: a process's peak memory
  // counts what its parent held when it forked, so this process stays small
  // for the measured ones.
  pid_t writer = fork();
  if (writer == 0) _exit(WriteInputs(folder, input) ? 0 : 1);
  int written = 0;
  waitpid(writer, &written, 0);
  if (!WIFEXITED(written) || WEXITSTATUS(written) != 0) {
    std::printf("%s: not enough library data on this system\n", input.what.c_str());
    fs::remove_all(folder);
    return;
  }
  WriteManifest(folder / "m.toml", input, "");
  // The streams alone: the same build with every file empty, each of whose
  // streams is 2 bytes.
  WriteManifest(folder / "empty.toml", input, "empty/");
  for (const std::string& name : input.names) {
    fs::create_directories((folder / "empty" / name).parent_path());
    std::ofstream(folder / "empty" / name).close();
  }
  std::string m = (folder / "m.toml").string();
  std::string log = (folder / "log").string();
  fs::create_directories(folder / "none");
  Measure({MAKESETUP_PATH, "build", (folder / "empty.toml").string(), "-o",
           (folder / "none" / "Bench.exe").string(), "--stub", MAKESETUP_DEFAULT_STUB}, log);
  std::uint64_t overhead = fs::file_size(folder / "none" / "Bench.exe") - 2 * input.names.size();

  std::printf("%s, %u cores\n", input.what.c_str(), std::max(1u, unsigned(sysconf(_SC_NPROCESSORS_ONLN))));
  for (int level : {12, 6}) {
    std::string l = std::to_string(level);
    std::vector<std::string> base = {MAKESETUP_PATH, "build", m, "--stub", MAKESETUP_DEFAULT_STUB,
                                     "--level", l, "-o"};
    auto with = [&](std::vector<std::string> words, std::initializer_list<std::string> more) {
      words.insert(words.end(), more);
      return words;
    };
    // The output's file name goes into the installer's version information,
    // so both builds write a file of the same name.
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "all");
    Run one = Measure(with(base, {(folder / "one" / "Bench.exe").string(), "-j", "1"}), log);
    Run all = Measure(with(base, {(folder / "all" / "Bench.exe").string()}), log);
    std::string summary = ReadAll(log);
    std::size_t threads = summary.find("level");
    // Single-threaded libdeflate-gzip over the same files, one after the
    // other, named relative to the folder it runs in.
    std::vector<std::string> gzip = {"libdeflate-gzip", "-" + l, "-c"};
    gzip.insert(gzip.end(), input.names.begin(), input.names.end());
    Run peer = Measure(gzip, (folder / "peer.gz").string(), folder);
    if (!one.ok || !all.ok || !peer.ok) {
      std::printf("  level %d: a run failed\n", level);
      continue;
    }
    bool same = ReadAll(folder / "one" / "Bench.exe") == ReadAll(folder / "all" / "Bench.exe");
    // The memory bound: 64 MiB plus the largest file's compressed size, as
    // makesetup list shows it.
    Measure({MAKESETUP_PATH, "list", (folder / "all" / "Bench.exe").string()}, log);
    std::uint64_t largest = 0;
    {
      std::ifstream listing(log);
      for (std::string line; std::getline(listing, line);) {
        std::size_t packed = line.find(" packed ");
        if (packed == std::string::npos) continue;
        std::size_t start = line.find_last_not_of("0123456789", packed - 1) + 1;
        largest = std::max<std::uint64_t>(largest, std::stoull(line.substr(start, packed - start)));
      }
    }
    long boundKilobytes = long(65536 + largest / 1024);
    double streams = double(fs::file_size(folder / "all" / "Bench.exe") - overhead);
    // gzip's header and trailer: 18 bytes per file.
    double peerStreams = double(fs::file_size(folder / "peer.gz") - 18 * input.names.size());
    std::printf("  level %2d  libdeflate-gzip 1 thread %7.2f s %7ld KB | makesetup -j1 %7.2f s %7ld KB"
                " | makesetup %7.2f s %7ld KB (%s) | speed %.2fx one thread, %.2fx gzip"
                " | size %.3f%% of gzip's | -j1 and parallel %s | memory bound %ld KB, parallel peak %s\n",
                level, peer.seconds, peer.peakKilobytes, one.seconds, one.peakKilobytes, all.seconds,
                all.peakKilobytes,
                threads == std::string::npos ? "?" : summary.substr(threads, summary.find(')') - threads).c_str(),
                one.seconds / all.seconds, peer.seconds / all.seconds, 100.0 * streams / peerStreams,
                same ? "identical" : "DIFFER", boundKilobytes,
                all.peakKilobytes <= boundKilobytes ? "within" : "OVER");
  }
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {50, 1024};
  for (std::uint64_t size : sizes) Bench(BigFiles(size));
  Bench(SmallFiles(30000, 1024, 4096, "30,000 files of 1 to 4 KiB"));
  Bench(SmallFiles(65534, 1, 50, "65,534 files of 1 to 50 bytes"));
  return 0;
}
