// Told how a run goes, so that a window can show it and stay alive while the
// run works inside its button's handler.
#pragma once

#include <cstdint>

class RunProgress {
 public:
  // The file that the run works on next (a package entry's name, the setup
  // copy's file name).
  virtual void FileStarted(const char* name) = 0;
  // A piece of that file done: bytes written, or a removed file's size.
  virtual void Advanced(std::uint64_t bytes) = 0;
  // The run waits for the platform (a service stopping); called every few
  // tens of milliseconds of that wait.
  virtual void Waiting() = 0;
  // Makes the call, one platform call that may take long (closing a large
  // file just written), while the window is served; the call must neither
  // log nor throw, since it may run on a thread of its own.
  virtual void During(void (*call)(void* context), void* context) = 0;
  // Any of them may abort the run (LogError), which then ends as any failing
  // step does.

 protected:
  ~RunProgress() = default;
};
