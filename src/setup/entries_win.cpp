// Installing, reconciling and removing package entries: files through the
// file layer, services, and shortcuts.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/windows_api.h"
#include "files/disk_file.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/extraction.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "package/run_progress.h"
#include "setup/entries.h"
#include "system/services.h"
#include "system/shortcuts.h"
#include "system/target_folders.h"

namespace {

// What InstallEntry has placed so far, so that an abort in the middle still
// leaves the installed state describing the files and services on disk.
struct InstallProgress {
  bool filePlaced = false;
  bool serviceRegistered = false;
};

// Deletes folder\name; a failure has been logged by the file layer and aborts.
// Without a folder nothing of ours can be meant: a bare name would be a file
// in whatever the current folder is.
void DeleteInFolder(const Text& folder, const char* name) {
  if (folder.empty()) return;
  if (!DeleteFileIn(folder.c_str(), name, DeleteReport::ReportFailures)) throw AbortException{};
}

// Entry names may reach into subfolders of their folder (tools\Viewer.exe).
// A run makes each such folder once, before the first file that goes into it,
// and removes the folders that deletions left empty once, deepest first,
// after the files are gone: thousands of files in a few hundred folders cost
// a few hundred folder calls, not several per file.
class SubfolderMaker {
 public:
  // Makes the folder of folder\name below folder, unless this run made it.
  void Make(const Text& folder, const char* name) {
    const char* last = std::strrchr(name, '\\');
    if (!last) return;
    Text parent;
    if (!JoinPath(folder.c_str(), name, parent)) return;  // the file's own open reports it
    parent.data()[parent.size() - std::strlen(last)] = 0;
    std::string key = FoldedPath(parent.c_str());
    if (made.count(key)) return;
    if (!CreateFolder(parent.c_str(), OnSuccess::Silent)) throw AbortException{};
    made.insert(std::move(key));
  }

  // Whether no folder on the way from folder to folder\name is a link (see
  // NoLinkOnTheWay, which logs the one it finds); each way is checked once
  // per run.
  bool NoLinkOnTheWay(const Text& folder, const char* name) {
    Text parent;
    const char* last = std::strrchr(name, '\\');
    if (!JoinPath(folder.c_str(), name, parent)) return true;  // the file's own open reports it
    if (last) parent.data()[parent.size() - std::strlen(last)] = 0;
    else parent = folder;
    std::string key = FoldedPath(parent.c_str());
    if (checked.count(key)) return true;
    if (!::NoLinkOnTheWay(folder.c_str(), name, true)) return false;
    checked.insert(std::move(key));
    return true;
  }

  static std::string FoldedPath(const char* path) {
    std::string key(path);
    for (char& c : key) c = FoldCase(c);
    return key;
  }

 private:
  std::unordered_set<std::string> made;
  std::unordered_set<std::string> checked;
};

class SubfolderSweep {
 public:
  // Notes the folders on the way from folder to folder\name, the folder
  // itself left out: the walk never leaves the entry's folder.
  void Note(const Text& folder, const char* name) {
    if (!std::strchr(name, '\\')) return;
    Text path;
    if (!JoinPath(folder.c_str(), name, path)) return;
    std::string whole = path.c_str();
    std::size_t floor = folder.size();
    for (std::size_t cut = whole.rfind('\\'); cut != std::string::npos && cut > floor;
         cut = whole.rfind('\\', cut - 1)) {
      std::string parent = whole.substr(0, cut);
      // A folder seen before had its parents noted with it.
      if (!seen.insert(SubfolderMaker::FoldedPath(parent.c_str())).second) break;
      folders.push_back(std::move(parent));
    }
  }

  // Removes every noted folder that is empty, children before their parents;
  // a folder that still holds something (another program's file) stays, and
  // so do the folders above it.
  void Sweep() {
    auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '\\'); };
    std::stable_sort(folders.begin(), folders.end(),
                     [&](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
    for (const std::string& folder : folders) RemoveEmptyFolder(folder.c_str());
    folders.clear();
    seen.clear();
  }

 private:
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;
};

// Sweeps on every way out of a scope, an abort included: the folders of the
// files removed so far are not left behind for a later run that no longer
// knows them.
struct SweepAtEnd {
  SubfolderSweep& sweep;
  ~SweepAtEnd() { sweep.Sweep(); }
};

// Deletes an entry's file; a large one (progress given) first on a thread of
// its own while the window is served. What that attempt leaves, the usual
// deletion below takes or reports.
void DeleteEntryFile(const Text& folder, const char* name, SubfolderSweep& sweep,
                     RunProgress* progress = nullptr) {
  if (folder.empty()) return;
  Text path;
  bool existed = JoinPath(folder.c_str(), name, path) && PathExists(path.c_str());
  if (progress && existed && NoLinkOnTheWay(folder.c_str(), name, false))
    progress->During(
        [](void* file) { DeleteFile(static_cast<const char*>(file), DeleteReport::ReportNothing); },
        path.data());
  DeleteInFolder(folder, name);
  if (existed) LogMessageF("Datei gelöscht: %s", path.c_str());
  sweep.Note(folder, name);
}

bool SameFolder(const Text& a, const Text& b) { return SameFolderPath(a.c_str(), b.c_str()); }

void MakeStartMenuLink(SetupContext& context, const char* target, const char* fileName,
                       const char* iconFile, const char* arguments, int iconIndex) {
  const PackageDirectory& package = context.package;
  EnsureStartMenuFolder(package, context.startMenuFolderCreated);
  Text link;
  bool joined = JoinPath(package.StartMenuFolder.c_str(), fileName, link);
  if (!joined || !CreateShellLink(target, link.c_str(), iconFile, arguments, iconIndex))
    LogErrorF("Start Menü Verknüpfung %s nicht erzeugt", joined ? link.c_str() : fileName);
  LogMessageF("Start Menü Verknüpfung erzeugt: %s", link.c_str());
}

void Extract(SetupContext& context, const PackageEntry& entry, const char* path,
             InstallProgress& progress, SubfolderMaker& folders) {
  // A link on the way (the entry's folder, or a subfolder a user made a
  // junction) would lead the write somewhere else.
  const Text& folder = EntryFolder(context.package, entry);
  if (!folders.NoLinkOnTheWay(folder, entry.name.c_str()))
    LogErrorF("Fehler beim Öffnen der Datei: %s", path);
  folders.Make(folder, entry.name.c_str());
  DiskFile file;
  file.SetName(path);
  file.Open(OpenMode::CreateForWrite);  // clears a read-only attribute first
  progress.filePlaced = true;
  try {
    ExtractEntry(context.source, context.inflater, entry, file, context.progress);
  } catch (const AbortException&) {
    // A cut or damaged file must not stay behind looking installed; the
    // reason has been logged, and the next run extracts the file again.
    file.Close();
    DeleteFile(path, DeleteReport::ReportNothing);
    throw;
  }
  file.SetTime(entry.fileTime);
  // Closing a large file just written can take its time while the system
  // takes over its pages: the window is served meanwhile.
  if (context.progress && entry.unpackedSize >= ServedCallSize)
    context.progress->During([](void* open) { static_cast<DiskFile*>(open)->Close(); }, &file);
  else
    file.Close();
  LogMessageF("Datei geschrieben: %s", path);
}

// k is the installed record of the entry's name (0: none).
void InstallTracked(SetupContext& context, const PackageEntry& entry, int k,
                    InstallProgress& progress, SubfolderMaker& folders) {
  const PackageDirectory& package = context.package;
  if (entry.folderKind == FolderKind::DataOnly) return;
  Text path;
  if (!EntryPath(package, entry, path))
    LogErrorF("Fehler beim Öffnen der Datei: %s", entry.name.c_str());

  // Data the user keeps stays as it is; a missing data file is extracted.
  bool keep = entry.folderKind == FolderKind::Data && context.keepData &&
              PathExists(path.c_str());
  if (keep) {
    progress.filePlaced = true;
    LogMessageF("Datei behalten: %s", path.c_str());
  } else
    Extract(context, entry, path.c_str(), progress, folders);

  Text base;
  EntryBaseName(entry.name.c_str(), base);
  if (entry.service) {
    // An update that moved the program folder finds its service at the old file.
    Text previous;
    if (k <= 0 || !context.installed.entries[k]->service ||
        !EntryPath(context.installed, *context.installed.entries[k], previous))
      previous.clear();
    switch (RegisterService(path.c_str(), base.c_str(), previous.empty() ? nullptr : previous.c_str())) {
      case RegisterResult::Registered:
        LogMessageF("Der Dienst %s wurde registriert", base.c_str());
        break;
      case RegisterResult::Moved:
        LogMessageF("Der Dienst %s startet jetzt %s", {base.c_str(), path.c_str()});
        break;
      case RegisterResult::Kept:
        break;
      case RegisterResult::Foreign:
        LogErrorF("Ein anderes Programm hat schon einen Dienst %s", base.c_str());
      case RegisterResult::Failed:
        LogErrorF("Der Dienst %s konnte nicht registriert werden", base.c_str());
    }
    progress.serviceRegistered = true;
    if (package.startMenuLinks) {
      for (ServiceCommand command : {ServiceCommand::Start, ServiceCommand::Stop}) {
        Text name;
        ServiceShortcutName(base.c_str(), command, name);
        MakeStartMenuLink(context, path.c_str(), name.c_str(), path.c_str(),
                          ServiceShortcutArguments(command), ServiceShortcutIconIndex(command));
      }
    }
  }

  if (HasStartMenuLink(entry.shortcutKind)) {
    // A program shows its own icon; any other file the icon of the package's
    // main program, its first file.
    Text icon;
    if (FileTypeOfName(entry.name.c_str()) != FileType::Program && package.entryCount > 1 &&
        !JoinPath(package.ProgramFolder.c_str(), package.entries[1]->name.c_str(), icon))
      icon.clear();
    Text name;
    EntryShortcutName(entry.name.c_str(), name);
    if (package.startMenuLinks)
      MakeStartMenuLink(context, path.c_str(), name.c_str(), icon.c_str(), nullptr,
                        entry.iconIndex);
    if (HasDesktopLink(entry.shortcutKind) && package.desktopLinks) {
      Text link;
      bool joined = JoinPath(package.DesktopFolder.c_str(), name.c_str(), link);
      if (!joined || !CreateShellLink(path.c_str(), link.c_str(), icon.c_str(), nullptr,
                                      entry.iconIndex))
        LogErrorF("Desktop Verknüpfung %s nicht erzeugt", joined ? link.c_str() : name.c_str());
      LogMessageF("Desktop Verknüpfung erzeugt: %s", link.c_str());
    }
  }
}

// Frees record i of directory and moves the last record into its place.
void DropRecord(PackageDirectory& directory, int i) {
  int last = directory.entryCount - 1;
  directory.entries[i].reset();
  if (i != last) directory.entries[i] = std::move(directory.entries[last]);
  directory.entries.resize(std::size_t(last < 1 ? 1 : last));
  directory.entryCount = std::uint16_t(last);
}

void AppendRecord(PackageDirectory& directory, const PackageEntry& entry) {
  if (directory.entryCount == 0) {
    directory.entries.clear();
    directory.entries.resize(1);
    directory.entryCount = 1;
  }
  // Only an installed copy with one name twice can have more records than
  // the package; the model has no room for them.
  if (directory.entryCount >= MaxEntries) LogError("Ungültiges Trelvik Software Paket.");
  directory.AddRecord(std::make_unique<PackageEntry>(entry));
}

bool SamePath(const PackageDirectory& a, const PackageEntry& x, const PackageDirectory& b,
              const PackageEntry& y) {
  Text first, second;
  return EntryPath(a, x, first) && EntryPath(b, y, second) &&
         SameFolderPath(first.c_str(), second.c_str());
}

// After an abort in InstallEntry: record what it placed before it stopped.
void RecordPartial(SetupContext& context, int k, const PackageEntry& entry,
                   const InstallProgress& progress) {
  PackageDirectory& installed = context.installed;
  if (!progress.filePlaced) return;
  if (k == 0) {
    PackageEntry placed = entry;
    placed.service = progress.serviceRegistered ? 1 : 0;
    if (installed.entryCount < MaxEntries) AppendRecord(installed, placed);
    return;
  }
  PackageEntry& old = *installed.entries[k];
  // An old file in another folder is still there; its record stays.
  if (!SamePath(installed, old, context.package, entry)) return;
  bool service = old.service || progress.serviceRegistered;
  ShortcutKind shortcuts = std::max(old.shortcutKind, entry.shortcutKind);
  old = entry;
  old.service = service ? 1 : 0;
  old.shortcutKind = shortcuts;
}

// Step b of the reconciliation for an entry the installed copy had: what the
// old record placed and the new entry did not just replace is taken down.
// Whether the installation leaves the folder of the installed record: a
// program-folder file of a move. Its file stays until the uninstall entry
// names the new copy, so that the entry never names a copy whose files are
// half gone (RemoveReplacedFiles takes them then).
bool LeftForTheMove(const PackageDirectory& installed, const PackageDirectory& package,
                    const PackageEntry& old) {
  return old.folderKind == FolderKind::Program && !installed.ProgramFolder.empty() &&
         !SameFolder(installed.ProgramFolder, package.ProgramFolder);
}

// The same for a data file that stays a data file while the data folder
// changes: the old file stays until the uninstall entry names the new data
// folder (RemoveReplacedDataFiles takes it then), so that every data file is
// whole in a folder that the entry names.
bool DataLeftForTheMove(const PackageDirectory& installed, const PackageDirectory& package,
                        const PackageEntry& old, const PackageEntry& entry) {
  return InDataFolder(old.folderKind) && InDataFolder(entry.folderKind) &&
         DataFolderMoves(installed, package);
}

void TakeDownOld(SetupContext& context, const PackageEntry& entry, PackageEntry& old,
                 SubfolderSweep& sweep) {
  const PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  if (!SameFolder(EntryFolder(installed, old), EntryFolder(package, entry)) &&
      !SamePath(installed, old, package, entry) && !LeftForTheMove(installed, package, old) &&
      !DataLeftForTheMove(installed, package, old, entry))
    DeleteEntryFile(EntryFolder(installed, old), old.name.c_str(), sweep);

  // A shortcut written a moment ago to the same file name in the same folder
  // must not be deleted as the old one.
  Text link;
  EntryShortcutName(old.name.c_str(), link);
  bool sameStartMenu = SameFolder(package.StartMenuFolder, installed.StartMenuFolder);
  if (HasStartMenuLink(old.shortcutKind) && installed.startMenuLinks &&
      !(HasStartMenuLink(entry.shortcutKind) && package.startMenuLinks && sameStartMenu))
    DeleteInFolder(installed.StartMenuFolder, link.c_str());
  if (HasDesktopLink(old.shortcutKind) && installed.desktopLinks &&
      !(HasDesktopLink(entry.shortcutKind) && package.desktopLinks &&
        SameFolder(package.DesktopFolder, installed.DesktopFolder)))
    DeleteInFolder(installed.DesktopFolder, link.c_str());

  if (old.service) {
    Text base, oldPath;
    EntryBaseName(old.name.c_str(), base);
    if (!EntryPath(installed, old, oldPath)) oldPath.clear();
    if (!entry.service)
      RemoveService(installed, base.c_str(), oldPath.c_str(), context.progress);
    else if (!package.startMenuLinks || !sameStartMenu)
      RemoveServiceShortcuts(installed, base.c_str());
  }
  old = entry;
}

// A changed data folder: the installed data files that stay data files go
// to the new folder as copies, unless the package's extraction writes them
// there anew (a data file without keepData). The old files stay where they
// are until the uninstall entry names the new folder. A file already at the
// new place with the same bytes is a copy that an earlier run made; any
// other file there is someone else's and stops the run, as does a file that
// cannot be copied.
void CopyDataFiles(SetupContext& context, SubfolderMaker& folders) {
  const PackageDirectory& package = context.package;
  const PackageDirectory& installed = context.installed;
  if (!DataFolderMoves(installed, package)) return;
  EntryIndex inPackage(package);
  for (int i = 1; i < installed.entryCount; ++i) {
    const PackageEntry& entry = *installed.entries[i];
    int k = inPackage.Find(entry.name.c_str());
    if (!InDataFolder(entry.folderKind) || k <= 0) continue;
    const PackageEntry& next = *package.entries[k];
    if (!InDataFolder(next.folderKind) || (next.folderKind == FolderKind::Data && !context.keepData))
      continue;
    Text from, to;
    if (!JoinPath(installed.DataFolder.c_str(), entry.name.c_str(), from) ||
        !JoinPath(package.DataFolder.c_str(), entry.name.c_str(), to))
      LogErrorF("Datei %s NICHT nach %s verschoben", {entry.name.c_str(), package.DataFolder.c_str()});
    // The same folder written differently ("C:\Daten\" and "C:\Daten").
    if (SameFolderPath(from.c_str(), to.c_str()) || !PathExists(from.c_str())) continue;
    if (!folders.NoLinkOnTheWay(installed.DataFolder, entry.name.c_str()) ||
        !folders.NoLinkOnTheWay(package.DataFolder, entry.name.c_str()))
      LogErrorF("Datei %s NICHT nach %s verschoben", {from.c_str(), to.c_str()});
    folders.Make(package.DataFolder, entry.name.c_str());
    if (context.progress) context.progress->FileStarted(entry.name.c_str());
    auto served = [](void* progress) {
      if (progress) static_cast<RunProgress*>(progress)->Waiting();
    };
    switch (CopyPlainFile(from.c_str(), to.c_str(), served, context.progress)) {
      case CopyResult::Copied:
        break;
      case CopyResult::TargetExists:
        if (SameFileBytes(from.c_str(), to.c_str())) break;
        [[fallthrough]];
      case CopyResult::Failed:
        LogErrorF("Datei %s NICHT nach %s verschoben", {from.c_str(), to.c_str()});
    }
  }
}

// What becomes of an entry's file when its record is taken down.
enum class EntryFile { Delete, Leave };

void RemoveEntry(const PackageDirectory& directory, const PackageEntry& entry, bool keepData,
                 SubfolderSweep& sweep, RunProgress* progress = nullptr,
                 EntryFile file = EntryFile::Delete) {
  Text base, link;
  EntryBaseName(entry.name.c_str(), base);
  EntryShortcutName(entry.name.c_str(), link);
  if (HasStartMenuLink(entry.shortcutKind)) {
    if (directory.startMenuLinks) DeleteInFolder(directory.StartMenuFolder, link.c_str());
    if (HasDesktopLink(entry.shortcutKind) && directory.desktopLinks)
      DeleteInFolder(directory.DesktopFolder, link.c_str());
  }
  // Only a program-folder entry can have been registered as a service.
  if (entry.service && entry.folderKind == FolderKind::Program) {
    Text path;
    if (!EntryPath(directory, entry, path)) path.clear();
    RemoveService(directory, base.c_str(), path.c_str(), progress);
  }
  // Data-only files were never extracted but belong to the data folder and
  // go with it.
  if ((InDataFolder(entry.folderKind) && keepData) || file == EntryFile::Leave) return;
  DeleteEntryFile(EntryFolder(directory, entry), entry.name.c_str(), sweep,
                  entry.unpackedSize >= ServedCallSize ? progress : nullptr);
}

}  // namespace

void InstallEntry(SetupContext& context, const PackageEntry& entry) {
  InstallProgress progress;
  SubfolderMaker folders;
  InstallTracked(context, entry, FindEntry(context.installed, entry.name.c_str()), progress,
                 folders);
}

void ReconcileEntries(SetupContext& context) {
  PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  SubfolderMaker folders;
  SubfolderSweep sweep;

  // Files the new package no longer carries. Their emptied folders go before
  // anything is written: the new package may have a file of such a name.
  {
    SweepAtEnd vanished{sweep};
    EntryIndex inPackage(package);
    int i = 1;
    while (installed.entryCount > 1 && i < installed.entryCount) {
      if (inPackage.Find(installed.entries[i]->name.c_str()) == 0) {
        const PackageEntry& gone = *installed.entries[i];
        RemoveEntry(installed, gone, context.keepData, sweep, context.progress,
                    LeftForTheMove(installed, package, gone) ? EntryFile::Leave : EntryFile::Delete);
        DropRecord(installed, i);
      } else {
        ++i;
      }
    }
  }

  SweepAtEnd moved{sweep};
  CopyDataFiles(context, folders);

  // Records appended below are not indexed; no later package entry has
  // their names, since the package's names are unique.
  EntryIndex inInstalled(installed);
  for (int n = 1; n < package.entryCount; ++n) {
    const PackageEntry& entry = *package.entries[n];
    int k = inInstalled.Find(entry.name.c_str());
    InstallProgress progress;
    try {
      InstallTracked(context, entry, k, progress, folders);
    } catch (const AbortException&) {
      RecordPartial(context, k, entry, progress);
      throw;
    }
    if (k > 0)
      TakeDownOld(context, entry, *installed.entries[k], sweep);
    else
      AppendRecord(installed, entry);
  }
}

void RemoveReplacedFiles(const PackageDirectory& replaced, const PackageDirectory& keep,
                         const PackageDirectory* keepToo, RunProgress* progress) {
  std::unordered_set<std::string> kept;
  for (const PackageDirectory* directory : {&keep, keepToo}) {
    if (!directory) continue;
    for (int i = 1; i < directory->entryCount; ++i) {
      Text path;
      if (EntryPath(*directory, *directory->entries[i], path))
        kept.insert(SubfolderMaker::FoldedPath(path.c_str()));
    }
  }
  SubfolderSweep sweep;
  SweepAtEnd atEnd{sweep};
  for (int i = 1; i < replaced.entryCount; ++i) {
    const PackageEntry& entry = *replaced.entries[i];
    Text path;
    if (entry.folderKind != FolderKind::Program || !EntryPath(replaced, entry, path) ||
        kept.count(SubfolderMaker::FoldedPath(path.c_str())))
      continue;
    DeleteEntryFile(replaced.ProgramFolder, entry.name.c_str(), sweep,
                    entry.unpackedSize >= ServedCallSize ? progress : nullptr);
  }
}

bool DataFolderMoves(const PackageDirectory& installed, const PackageDirectory& package) {
  return !installed.DataFolder.empty() && !package.DataFolder.empty() &&
         !SameFolder(installed.DataFolder, package.DataFolder);
}

void RemoveReplacedDataFiles(const PackageDirectory& directory, const Text& replacedFolder,
                             const char* dataFolder, bool keepData, RunProgress* progress) {
  if (replacedFolder.empty() || (dataFolder && SameFolderPath(replacedFolder.c_str(), dataFolder))) return;
  if (!dataFolder && keepData) return;
  SubfolderSweep sweep;
  SweepAtEnd atEnd{sweep};
  for (int i = 1; i < directory.entryCount; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    Text old, kept;
    if (!InDataFolder(entry.folderKind) ||
        !JoinPath(replacedFolder.c_str(), entry.name.c_str(), old) || !PathExists(old.c_str()))
      continue;
    // Only a file that is whole in the data folder goes from the old one,
    // and a kept file only when the two are the same.
    if (dataFolder && (!JoinPath(dataFolder, entry.name.c_str(), kept) || !PathExists(kept.c_str()) ||
                       (keepData && !SameFileBytes(old.c_str(), kept.c_str()))))
      continue;
    if (progress) progress->FileStarted(entry.name.c_str());
    DeleteEntryFile(replacedFolder, entry.name.c_str(), sweep,
                    entry.unpackedSize >= ServedCallSize ? progress : nullptr);
  }
}

void RemoveInstalledEntry(const PackageDirectory& directory, const PackageEntry& entry,
                          bool keepData) {
  SubfolderSweep sweep;
  SweepAtEnd atEnd{sweep};
  RemoveEntry(directory, entry, keepData, sweep);
}

void RemoveAllEntries(PackageDirectory& directory, bool keepData, RunProgress* progress) {
  SubfolderSweep sweep;
  SweepAtEnd atEnd{sweep};
  while (directory.entryCount > 1) {
    int last = directory.entryCount - 1;
    const PackageEntry& entry = *directory.entries[last];
    if (progress) progress->FileStarted(entry.name.c_str());
    RemoveEntry(directory, entry, keepData, sweep, progress);
    if (progress) progress->Advanced(entry.unpackedSize);
    directory.entries.resize(std::size_t(last));
    directory.entryCount = std::uint16_t(last);
  }
}

void StopInstalledServices(const PackageDirectory& installed,
                           std::vector<StoppedService>& stopped, RunProgress* progress) {
  for (int i = 1; i < installed.entryCount; ++i) {
    const PackageEntry& entry = *installed.entries[i];
    if (!entry.service || entry.folderKind != FolderKind::Program) continue;
    StoppedService service;
    EntryBaseName(entry.name.c_str(), service.name);
    if (!EntryPath(installed, entry, service.program) ||
        ServiceRuns(service.name.c_str(), service.program.c_str()) != ServiceOwner::Yes)
      continue;
    switch (StopService(service.name.c_str(), AfterStop::KeepStartType, progress)) {
      case StopResult::Stopped:
        LogMessageF("Der Dienst %s wurde gestoppt", service.name.c_str());
        stopped.push_back(service);
        break;
      case StopResult::CannotStop:
        LogErrorF("Der Dienst %s konnte nicht gestoppt werden", service.name.c_str());
      case StopResult::AlreadyStopped:
      case StopResult::NotInstalled:
        break;
    }
  }
}

namespace {

// Passes the waits of the starts on to the run's progress; an abort that
// comes from there (the user stops the run) is held back until every service
// has been given back.
class HeldAbort : public RunProgress {
 public:
  explicit HeldAbort(RunProgress* run) : run(run) {}
  void FileStarted(const char*) override {}
  void Advanced(std::uint64_t) override {}
  void Waiting() override {
    if (!run) return;
    try {
      run->Waiting();
    } catch (const AbortException&) {
      run = nullptr;
      aborted = true;
    }
  }
  void During(void (*call)(void*), void* context) override { call(context); }
  bool aborted = false;

 private:
  RunProgress* run;
};

}  // namespace

void StartStoppedServices(const PackageDirectory& package,
                          const std::vector<StoppedService>& stopped, RunProgress* progress) {
  HeldAbort told(progress);
  for (const StoppedService& service : stopped) {
    // An update moves the service to the package's file of that name.
    bool ours = ServiceRuns(service.name.c_str(), service.program.c_str()) == ServiceOwner::Yes;
    for (int i = 1; !ours && i < package.entryCount; ++i) {
      const PackageEntry& entry = *package.entries[i];
      Text base, path;
      EntryBaseName(entry.name.c_str(), base);
      ours = entry.service && SameText(base.c_str(), service.name.c_str()) &&
             EntryPath(package, entry, path) &&
             ServiceRuns(service.name.c_str(), path.c_str()) == ServiceOwner::Yes;
    }
    if (!ours) continue;  // the package no longer has it
    if (StartService(service.name.c_str(), &told))
      LogMessageF("Der Dienst %s wurde gestartet", service.name.c_str());
    else
      LogMessageF("Der Dienst %s konnte nicht wieder gestartet werden", service.name.c_str());
  }
  if (told.aborted) throw AbortException{};
}
