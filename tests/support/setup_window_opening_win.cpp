/*
 * Reads a package into the global Context, then builds, decides, shows and pumps the setup window.
 * The mode decision is taken from Context, so the package is read first; the controls exist before
 * the decision is applied to them.
 */
#include "support/setup_window_opening.h"

#include "files/working_folders.h"
#include "images/skin_image_table.h"
#include "package/package_directory.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "setup/setup_window.h"
#include "support/ui_input.h"

bool OpenSetupWindow(SetupWindow& window, const std::string& path) {
  ExePath.Set(path.c_str());
  // Context outlives a call, so what it still holds is released before being cleared.
  ReleasePackageDirectory(Context.package);
  ClearPackageDirectory(Context.package);
  ReleasePackageDirectory(Context.installed);
  ClearPackageDirectory(Context.installed);
  SkinImages.InitSkinImages();
  if (!ReadPackageDirectory(Context.package, path.c_str(), &PackageName)) return false;
  window.Construct();
  BuildSetupWindow(window, ExePath.c_str());
  ModeDecision decision;
  DecideSetupMode(Context, decision);
  ApplyModeDecision(window, decision);
  window.host->ShowMain(window.title.c_str());
  PumpFor(200);
  return true;
}
