// The directory chooser as a dialog: the drives from the platform, folders
// read lazily through the file layer, and the create, delete and rename
// commands asked through the global input and confirmation boxes.
#include <string>
#include <utility>
#include <vector>

#include "base/windows_api.h"
#include "controls/directory_chooser.h"
#include "controls/message_boxes.h"
#include "files/file_search.h"
#include "files/log.h"
#include "files/paths.h"
#include "images/skin_image_table.h"

namespace {

constexpr const char* NewFolderTitle = "Verzeichnis erzeugen";
constexpr const char* RenameTitle = "Datei oder Verzeichnis umbenennen";
constexpr const char* DeleteQuestion = "Wollen Sie das folgende Verzeichnis löschen\r\n%s";
constexpr const char* FolderNotRemoved = "Verzeichnis NICHT gelöscht: %s";

// The item images by index 1 to 6: the drive types 2 to 6, then folders.
constexpr const char* ItemImageNames[TreeImageCount] = {
    "save4", "harddiskbmp", "netdiskbmp", "laserdiskbmp", "ramdiskbmp", "folderbmp",
};

// Notes whether anything was logged while it is current, passing every line
// on. The file layer stays silent when a folder could not be emptied; the
// chooser reports that itself, but only when no line has told the user yet.
class LineWatch : public Log {
 public:
  LineWatch() : inner(CurrentLog) { CurrentLog = this; }
  ~LineWatch() override { CurrentLog = inner; }
  LineWatch(const LineWatch&) = delete;
  LineWatch& operator=(const LineWatch&) = delete;

  void LogError(const char* text) override {
    wrote = true;
    inner->LogError(text);
  }
  void LogMessage(const char* text) override {
    wrote = true;
    inner->LogMessage(text);
  }
  void LogToFile(const char* text) override { inner->LogToFile(text); }
  void WriteRaw(const char* text) override { inner->WriteRaw(text); }
  void ShowMessage(const char* text) override { inner->ShowMessage(text); }

  bool wrote = false;

 private:
  Log* inner;
};

bool IsDrive(const TreeItem* item) { return item && item->Depth() == 1; }

}  // namespace

// --- The folder tree ----------------------------------------------------------------------

void DirectoryChooser::FolderTree::LoadChildren(std::int32_t index) {
  const TreeItem* item = Item(index);
  if (!item) return;
  std::vector<TreeItemPtr> children;
  Text path;
  // A folder that cannot be searched (a drive without a medium, a folder the
  // user may not read) shows as empty.
  FileSearch search;
  if (ItemPath(*this, index, path) && FindFirst(search, path.c_str()) == FindResult::HasEntry) {
    do {
      if (search.isFolder)
        children.push_back(MakeTreeItem(item->Depth() + 1, FolderImage, TreeUnknown, search.Name()));
    } while (FindNext(search));
  }
  AddChildren(index, std::move(children));
}

// --- Building, opening, answering ----------------------------------------------------------

void DirectoryChooser::Create() {
  BuildDialog(*this, ChooserTemplate, ChooserTemplateSize, WindowKind::Dialog);
  for (int i = 0; i < TreeImageCount; ++i)
    tree.SetItemImage(i + 1, &SkinImages.GetSkinImageOnWhite(ItemImageNames[i]));
}

View* DirectoryChooser::CustomControl(const DialogRecord& record) {
  if (record.id != ChooserTreeId) return nullptr;
  return tree.Create(record, this, ChooserMenu);
}

void DirectoryChooser::ReadDrives() {
  tree.Clear();
  char root[] = "A:\\";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    root[0] = letter;
    // No further check: a drive without a medium is listed as well.
    if (int image = DriveImage(GetDriveTypeA(root)))
      tree.AppendItem(MakeTreeItem(1, image, TreeUnknown, root));
  }
}

void DirectoryChooser::OpenAt(const char* path) {
  if (!host) return;  // not built yet
  // The path may be this chooser's own SelectedPath, which the walk changes.
  Text typed;
  typed.Set(path ? path : "");
  ReadDrives();
  tree.selected = WalkPath(tree, typed.c_str(), [this](std::int32_t index) { tree.LoadChildren(index); });
  tree.ScrollBy(-tree.scrollX, -tree.scrollY);
  tree.RecomputeLines();
  tree.RecomputeSize();
  InvalidateView(tree);
  if (tree.selected != 0)
    tree.ScrollYBy(CentredScrollY(tree.RowY(tree.selected), tree.height, tree.contentHeight) -
                   tree.scrollY);
}

void DirectoryChooser::Show(View* answerTo, int answerParameter) {
  owner = answerTo;
  parameter = answerParameter;
  if (!host) return;
  // Shown already: showing it again would make it its own owner.
  if (host->handle && IsWindowVisible(host->handle)) return;
  Dialog::Show();
}

const char* DirectoryChooser::SelectedPath() {
  ItemPath(tree, tree.selected, selectedPath);
  return selectedPath.c_str();
}

void DirectoryChooser::Done() {
  // A box still asking for this chooser must not answer it once it is gone.
  if (InputDialog.owner == this) {
    InputDialog.Close();
    InputDialog.owner = nullptr;
  }
  if (ConfirmDialog.owner == this) {
    ConfirmDialog.Close();
    ConfirmDialog.owner = nullptr;
  }
  if (host && host->handle && IsWindowVisible(host->handle)) Group::Close();
  if (host && TopWindow == host) TopWindow = host->owner;
  Dialog::Done();
  owner = nullptr;
}

void DirectoryChooser::Accept() {
  if (owner) owner->Command(DirectoryChooserId, parameter);
  Close();
}

void DirectoryChooser::Command(int code, int source) {
  switch (ChooserActionFor(code, source)) {
    case ChooserAction::Accept: return Accept();
    case ChooserAction::Cancel: return Close();
    case ChooserAction::Refresh: {
      Text path;
      path.Set(SelectedPath());
      return OpenAt(path.c_str());
    }
    case ChooserAction::AskNewFolder: return AskNewFolder();
    case ChooserAction::AskDelete: return AskDelete();
    case ChooserAction::AskRename: return AskRename();
    case ChooserAction::MakeFolder: return MakeFolder(InputDialog.resultText);
    case ChooserAction::RenameFolder:
      return RenameFolder(InputDialog.initialText, InputDialog.resultText);
    case ChooserAction::DeleteFolder: return DeleteFolder();
    case ChooserAction::None: return;
  }
}

// --- Create, delete, rename ------------------------------------------------------------------

void DirectoryChooser::AskNewFolder() {
  if (!tree.SelectedItem()) return;
  AskText(this, NewFolderCommand, NewFolderTitle, "");
}

void DirectoryChooser::AskDelete() {
  // A drive is never offered for deletion: removing a folder takes
  // everything inside it, and for a drive that is the whole drive.
  if (!tree.SelectedItem() || IsDrive(tree.SelectedItem())) return;
  Text path;
  if (!ItemPath(tree, tree.selected, path)) return;
  const char* texts[] = {path.c_str()};
  char question[MessageCapacity];
  FormatText(question, sizeof question, DeleteQuestion, texts, 1);
  AskConfirm(this, DeleteFolderCommand, question);
}

void DirectoryChooser::AskRename() {
  const TreeItem* item = tree.SelectedItem();
  // A drive's name is no folder name that could be changed.
  if (!item || IsDrive(item)) return;
  AskText(this, RenameFolderCommand, RenameTitle, item->Name());
}

void DirectoryChooser::MakeFolder(const char* typed) {
  const TreeItem* item = tree.SelectedItem();
  Text parentPath;
  if (!item || !ItemPath(tree, tree.selected, parentPath)) return;
  const NewFolderName folder = FirstFolderOf(typed);
  // Nothing typed but backslashes: there is no folder to make.
  if (folder.name.empty()) return;
  Text firstPath;
  if (!JoinPath(parentPath.c_str(), folder.name.c_str(), firstPath)) return;
  const bool existed = PathExists(firstPath.c_str());
  // Room for a joined path longer than a path buffer: CreateFolder refuses
  // it with its own line.
  char newPath[2 * TextCapacity];
  if (!JoinPath(parentPath.c_str(), typed, newPath, sizeof newPath)) return;
  if (!CreateFolder(newPath, OnSuccess::Report)) return;
  // A folder whose contents were never read is read now, the new folder
  // among them, so that the new row can be shown.
  const bool unread = item->state == TreeUnknown;
  if (unread) tree.LoadChildren(tree.selected);
  if (existed || unread) {
    // No second row for a folder the tree may show already.
    if (std::int32_t child = ChildNamed(tree, tree.selected, folder.name.c_str())) {
      tree.Select(child);
      tree.ScrollRowIntoView(child);
    }
    return;
  }
  // What was made inside the new folder is read when it is expanded.
  tree.InsertChild(tree.selected, MakeTreeItem(item->Depth() + 1, FolderImage,
                                               folder.nested ? TreeUnknown : TreeEmpty,
                                               folder.name.c_str()));
}

void DirectoryChooser::DeleteFolder() {
  if (!tree.SelectedItem() || IsDrive(tree.SelectedItem())) return;
  Text path;
  if (!ItemPath(tree, tree.selected, path)) return;
  bool removed;
  {
    LineWatch watch;
    removed = RemoveFolder(path.c_str(), OnSuccess::Report);
    if (!removed && PathExists(path.c_str())) {
      if (!watch.wrote) LogMessageF(FolderNotRemoved, path.c_str());
      return;
    }
  }
  // Removed, or gone already by other hands: the row goes either way.
  tree.RemoveSelected();
}

void DirectoryChooser::RenameFolder(const char* oldName, const char* newName) {
  TreeItem* item = tree.SelectedItem();
  if (!item || IsDrive(item)) return;
  Text parentPath;
  if (!ItemPath(tree, tree.ParentOf(tree.selected), parentPath)) return;
  if (!RenameFile(parentPath.c_str(), oldName, newName)) return;
  item->name = newName;
  tree.RecomputeSize();
  tree.InvalidateRow(tree.selected);
}
