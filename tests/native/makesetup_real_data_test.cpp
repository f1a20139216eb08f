// makesetup on real data at every compression level: several MB of the
// machine's Python sources and real binaries (Wine's Windows DLLs and
// programs of /usr/bin), built into installers at levels 1 to 12, unpacked by
// makesetup extract and compared with the sources byte for byte. libdeflate
// writes streams here that small generated inputs never give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SortedFiles(const fs::path& folder, bool recursive, const std::string& extension) {
  std::vector<fs::path> paths;
  std::error_code error;
  auto take = [&](const fs::directory_entry& entry) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
        (extension.empty() || entry.path().extension() == extension))
      paths.push_back(entry.path());
  };
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) take(*it);
  } else {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) take(*it);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The Python sources of the machine in name order, joined, cut at size.
std::string PythonText(std::size_t size) {
  std::string text;
  std::error_code error;
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib", error))
    if (entry.path().filename().string().rfind("python3", 0) == 0) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders)
    for (const fs::path& path : SortedFiles(folder, true, ".py")) {
      text += ReadBytes(path);
      if (text.size() >= size) return text.substr(0, size);
    }
  return text;
}

// Whole files of one folder, every step-th in name order of those between
// 64 KiB and 1 MiB, until about total bytes or count files.
std::vector<std::pair<std::string, std::string>> Binaries(const fs::path& folder, const std::string& extension,
                                                          std::size_t step, std::size_t total, std::size_t count) {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<fs::path> paths = SortedFiles(folder, false, extension);
  std::size_t taken = 0;
  for (std::size_t i = 0, seen = 0; i < paths.size() && taken < total && files.size() < count; ++i) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(paths[i], error);
    if (error || size < (64u << 10) || size > (1u << 20) || seen++ % step != 0) continue;
    files.emplace_back(paths[i].filename().string(), ReadBytes(paths[i]));
    taken += size;
  }
  return files;
}

struct RemovedAtEnd {
  fs::path folder;
  ~RemovedAtEnd() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
};

TEST(MakesetupRealData, EveryLevelGivesBackEveryFile) {
  fs::path folder = ScratchFolder("package_makesetup_real");
  RemovedAtEnd scratch{folder};
  WriteBytes(folder / "stub.exe", TestStub("stub code"));
  std::vector<std::pair<std::string, std::string>> files;
  std::string text = PythonText(5000000);
  ASSERT_EQ(text.size(), 5000000u) << "fewer than 5 MB of Python sources under /usr/lib/python3*";
  files.emplace_back("python-a.txt", text.substr(0, 4000000));
  files.emplace_back("python-b.txt", text.substr(4000000));
  std::size_t textFiles = files.size();
  // A few real binaries of each kind.
  for (auto& file : Binaries("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", ".dll", 7, 1500000, 9))
    files.push_back(file);
  for (auto& file : Binaries("/usr/bin", "", 5, 1000000, 8)) files.push_back(file);
  ASSERT_GE(files.size(), textFiles + 4) << "too few real binaries on this machine";

  std::ostringstream manifest;
  manifest << "name = \"Echt\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n";
  fs::create_directories(folder / "src");
  for (std::size_t i = 0; i < files.size(); ++i) {
    WriteBytes(folder / "src" / files[i].first, files[i].second);
    manifest << "\n[[file]]\nsource = \"src/" << files[i].first << "\"\nname = \"" << files[i].first << "\"\n";
  }
  WriteBytes(folder / "m.toml", manifest.str());

  // The levels are built and unpacked side by side: level 12 takes seconds.
  std::vector<std::future<std::string>> runs;
  for (int level = 1; level <= 12; ++level) {
    runs.push_back(std::async(std::launch::async, [&folder, level] {
      std::string name = "L" + std::to_string(level);
      fs::path installer = folder / (name + ".exe");
      RunResult build = RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(installer) +
                                     " --level " + std::to_string(level));
      if (build.status != 0) return "build: " + build.error;
      RunResult extract = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / name));
      if (extract.status != 0) return "extract: " + extract.error;
      return std::string();
    }));
  }
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::string problem = runs[level - 1].get();
    ASSERT_EQ(problem, "");
    for (const auto& [name, bytes] : files) {
      std::string out = ReadBytes(folder / ("L" + std::to_string(level)) / "program" / name);
      ASSERT_EQ(out.size(), bytes.size()) << name;
      EXPECT_TRUE(out == bytes) << name;
    }
  }
}

}  // namespace
