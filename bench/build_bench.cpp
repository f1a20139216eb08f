// makesetup build on big inputs: wall time and peak memory of a one-thread and
// an all-core build at levels 12 and 6, against single-threaded
// libdeflate-gzip compressing the same files one after the other.
//
//   build_bench [MEGABYTES...]     default: 50 1024
//
// The input is real machine code: the shared libraries of this system, read
// in path order and cut into 12 files of equal size. Both builds must give
// the same bytes; the package's streams are compared in size with gzip's, the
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

constexpr int FileCount = 12;

struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
};

// Runs a command (argv) with stdout to outPath; wall time and the child's peak
// resident memory.
Run Measure(const std::vector<std::string>& command, const std::string& outPath) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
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

// Cuts the system's libraries into FileCount files of megabytes / FileCount each.
bool WriteInputs(const fs::path& folder, std::uint64_t megabytes) {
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
  std::uint64_t each = megabytes * 1000000 / FileCount;
  std::size_t next = 0;
  std::string pending;
  for (int i = 0; i < FileCount; ++i) {
    std::ofstream out(folder / ("part" + std::to_string(i) + ".dll"), std::ios::binary);
    std::uint64_t written = 0;
    while (written < each) {
      if (pending.empty()) {
        if (next == libraries.size()) return false;
        pending = ReadAll(libraries[next++]);
        continue;
      }
      std::size_t take = std::size_t(std::min<std::uint64_t>(pending.size(), each - written));
      out.write(pending.data(), std::streamsize(take));
      pending.erase(0, take);
      written += take;
    }
  }
  return true;
}

void Bench(std::uint64_t megabytes) {
  fs::path folder = fs::temp_directory_path() / ("build_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The inputs are written by a child of their own: a process's peak memory
  // counts what its parent held when it forked, so this process stays small
  // for the measured ones.
  pid_t writer = fork();
  if (writer == 0) _exit(WriteInputs(folder, megabytes) ? 0 : 1);
  int written = 0;
  waitpid(writer, &written, 0);
  if (!WIFEXITED(written) || WEXITSTATUS(written) != 0) {
    std::printf("%llu MB: not enough library data on this system\n", (unsigned long long)megabytes);
    fs::remove_all(folder);
    return;
  }
  std::ofstream manifest(folder / "m.toml");
  manifest << "name = \"Bench\"\nversion = \"1.0\"\n";
  for (int i = 0; i < FileCount; ++i) manifest << "[[file]]\nsource = \"part" << i << ".dll\"\n";
  manifest.close();
  // The streams alone: the same build with every file empty.
  std::ofstream empty(folder / "empty.toml");
  empty << "name = \"Bench\"\nversion = \"1.0\"\n[[file]]\nsource = \"nothing\"\n";
  empty.close();
  std::ofstream(folder / "nothing").close();
  std::string m = (folder / "m.toml").string();
  std::string log = (folder / "log").string();
  fs::create_directories(folder / "empty");
  Measure({MAKESETUP_PATH, "build", (folder / "empty.toml").string(), "-o",
           (folder / "empty" / "Bench.exe").string(), "--stub", MAKESETUP_DEFAULT_STUB}, log);
  std::uint64_t overhead = fs::file_size(folder / "empty" / "Bench.exe") - 2;

  std::printf("%llu MB in %d files, %u cores\n", (unsigned long long)megabytes, FileCount,
              std::max(1u, unsigned(sysconf(_SC_NPROCESSORS_ONLN))));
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
    // Single-threaded libdeflate-gzip over the same files, one after the other.
    std::vector<std::string> gzip = {"libdeflate-gzip", "-" + l, "-c"};
    for (int i = 0; i < FileCount; ++i) gzip.push_back((folder / ("part" + std::to_string(i) + ".dll")).string());
    Run peer = Measure(gzip, (folder / "peer.gz").string());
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
    double peerStreams = double(fs::file_size(folder / "peer.gz") - FileCount * 18);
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
  for (std::uint64_t size : sizes) Bench(size);
  return 0;
}
