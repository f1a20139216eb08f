/*
 * The caller's thread only records the file's state under the lock. A second thread, started only
 * when stderr is a terminal, wakes at intervals and draws from that state. FinishFile draws the
 * last line itself, and the destructor stops and joins the thread.
 */
#include "build_progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto ShowAfter = std::chrono::seconds(1);
constexpr auto Interval = std::chrono::milliseconds(250);

std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

BuildProgress::BuildProgress() : enabled(isatty(STDERR_FILENO) == 1) {
  if (enabled) ticker = std::thread([this] { Tick(); });
}

BuildProgress::~BuildProgress() {
  if (!enabled) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  // Ends the wait at once; without it join could take up to another 250 ms.
  wake.notify_one();
  ticker.join();
}

void BuildProgress::StartFile(const std::string& file, std::uint64_t bytes) {
  std::lock_guard<std::mutex> guard(lock);
  name = file;
  size = bytes;
  done = 0;
  shown = false;
  active = true;
  start = Clock::now();
}

void BuildProgress::Advance(std::uint64_t bytesDone) {
  std::lock_guard<std::mutex> guard(lock);
  done = bytesDone < size ? bytesDone : size;
}

void BuildProgress::FinishFile() {
  std::lock_guard<std::mutex> guard(lock);
  if (!active) return;
  done = size;
  // A file that finished before its line was ever drawn leaves no output.
  if (shown) Show(true);
  active = false;
}

void BuildProgress::Tick() {
  std::unique_lock<std::mutex> guard(lock);
  while (!stopping) {
    // The wait gives up the lock so that the other calls can get in; an early wake only redraws
    // sooner.
    wake.wait_for(guard, Interval);
    if (!stopping && active && Clock::now() - start >= ShowAfter) Show(false);
  }
}

// Called with the lock held.
void BuildProgress::Show(bool finished) {
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double rate = seconds > 0 ? double(done) / seconds : 0;
  std::fprintf(stderr, "\r\033[K%s: %s of %s, %s/s%s", name.c_str(), Mebibytes(done).c_str(),
               Mebibytes(size).c_str(), Mebibytes(std::uint64_t(rate)).c_str(),
               finished ? ", done" : "");
  if (finished) std::fputc('\n', stderr);
  std::fflush(stderr);
  shown = true;
}
