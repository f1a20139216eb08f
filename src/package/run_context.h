// What one setup run works on: both package directories, the user's choices
// that the directory does not hold, the source stream and decoder of an
// installation, and the flags that the run's steps share. The setup program
// keeps one of these for its whole life (setup/setup_context.h); tests build
// their own.
#pragma once

#include <cstdint>

#include "files/disk_file.h"
#include "package/inflater.h"
#include "package/package_directory.h"

class RunProgress;

struct SetupContext {
  PackageDirectory package;      // the running program's package and the user's choices
  bool removalPending = false;   // the running setup copy must go after the program ends
  // The setup copy at a place that a move left, whose files are gone but
  // which another program held when the run wanted it gone: the removal
  // batch takes it after the program ends.
  Text heldReplacedCopy;
  bool keepData = false;         // "Daten nicht löschen/überschreiben"
  BufferedReader source;         // the running program's file during an installation run
  Inflater inflater{&source};
  PackageDirectory installed;    // the InstalledState
  bool startMenuFolderCreated = false;
  std::uint32_t programFileSize = 0;  // set when a setup copy is written; kept between runs
  RunProgress* progress = nullptr;  // told of every piece a run does; nil for none
};
