// The progress of makesetup build on a terminal. A file whose compression
// has taken longer than a second gets one line on stderr, rewritten in place
// four times a second: its name, the bytes done and the rate so far; when the
// file is done the line is completed. When stderr is not a terminal nothing
// is shown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class BuildProgress {
 public:
  BuildProgress();
  ~BuildProgress();
  BuildProgress(const BuildProgress&) = delete;
  BuildProgress& operator=(const BuildProgress&) = delete;

  // A file of size bytes begins; its bytes done so far; it is done (nothing
  // when no file is under way).
  void StartFile(const std::string& name, std::uint64_t size);
  void Advance(std::uint64_t bytesDone);
  void FinishFile();

 private:
  using Clock = std::chrono::steady_clock;
  void Tick();
  void Show(bool finished);

  bool enabled = false;
  std::mutex lock;
  std::condition_variable wake;
  std::thread ticker;
  bool stopping = false;
  bool active = false;
  bool shown = false;
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t done = 0;
  Clock::time_point start;
};
