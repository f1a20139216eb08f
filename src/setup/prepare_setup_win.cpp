#include "files/log.h"
#include "images/skin_image_table.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "setup/setup_application.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "setup/setup_window.h"

void PrepareSetup(SetupApplication& application) {
  // Both directories start empty: the installed state is filled later from the
  // registry and the installed setup copy.
  ReleasePackageDirectory(Context.package);
  ClearPackageDirectory(Context.package);
  ReleasePackageDirectory(Context.installed);
  ClearPackageDirectory(Context.installed);
  SkinImages.InitSkinImages();

  // The reader has logged why it failed; without a package there is nothing
  // to set up, so start-up ends here.
  if (!ReadPackageDirectory(Context.package, ExePath.c_str(), &PackageName)) throw AbortException{};

  BuildSetupWindow(application.window, ExePath.c_str());

  // The version lines, the installed state and what the window opens with.
  ModeDecision decision;
  DecideSetupMode(Context, decision);
  ApplyModeDecision(application.window, decision);
}
