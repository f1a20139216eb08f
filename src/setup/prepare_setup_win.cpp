#include "files/log.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "setup/setup_application.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"

void PrepareSetup(SetupApplication& application) {
  // Both directories start empty: the installed state is filled later from the
  // registry and the installed setup copy.
  ReleasePackageDirectory(Context.package);
  ClearPackageDirectory(Context.package);
  ReleasePackageDirectory(Context.installed);
  ClearPackageDirectory(Context.installed);

  // The reader has logged why it failed; without a package there is nothing
  // to set up, so start-up ends here.
  if (!ReadPackageDirectory(Context.package, ExePath.c_str())) throw AbortException{};

  // The version lines, the installed state and what the window opens with.
  // The setup window applies the decision to its controls once it is built.
  ModeDecision decision;
  DecideSetupMode(Context, decision);
}
