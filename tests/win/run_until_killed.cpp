// An installation run in a process of its own that stops where a test kills
// it: when the file of a given name starts for the given time (a package
// entry, a data file copied or deleted, the setup copy), it sets the test's
// event and waits there for good. The run takes the choices the runs test's
// window would hand it: no shortcuts, no PATH, for the current user.
//   run_until_killed <installer> <program folder> <data folder> <keep data 0|1>
//                    <file name> <how many starts of it> <event name>
// Exit code 0 or 1 (the run's outcome) when it never reached that point.
#include <cstdlib>
#include <string>

#include "base/windows_api.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "package/run_progress.h"
#include "setup/run_choices.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "support/capture_log.h"

namespace {

class StopAtFile : public RunProgress {
 public:
  StopAtFile(const char* name, int count, HANDLE reached) : name(name), count(count), reached(reached) {}
  void FileStarted(const char* file) override {
    if (!SameText(file, name.c_str()) || --count != 0) return;
    SetEvent(reached);
    Sleep(INFINITE);
  }
  void Advanced(std::uint64_t) override {}
  void Waiting() override {}
  void During(void (*call)(void*), void* context) override { call(context); }

 private:
  std::string name;
  int count;
  HANDLE reached;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) return 2;
  HANDLE reached = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[7]);
  if (!reached) return 3;
  CaptureLog log;
  ExePath.Set(argv[1]);
  if (!ReadPackageDirectory(Context.package, argv[1], &PackageName)) return 4;
  ModeDecision decision;
  DecideSetupMode(Context, decision);
  RunChoices choices;
  choices.programFolderChosen = choices.programFolder.Set(argv[2]);
  choices.dataFolderChosen = choices.dataFolder.Set(argv[3]);
  choices.keepData = argv[4][0] == '1';
  for (int i = 0; i < decision.associationCount; ++i)
    choices.associationSelected[i] = decision.associationChecked[i];
  ApplyChoices(Context, choices);
  StopAtFile stop(argv[5], std::atoi(argv[6]), reached);
  Context.progress = &stop;
  return InstallRun(Context, argv[1]) ? 0 : 1;
}
