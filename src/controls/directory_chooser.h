// The directory chooser: the dialog in which the user picks a folder for the
// setup window's folder fields.
//
// It shows the drives and their folders in a tree that reads the sub-folders
// of an item only when the item is expanded, opens at the folder typed in the
// field, and lets the user create, delete and rename folders and read the
// tree again (toolbar, context menu, Insert, Delete and F5). "Ok" (or Enter)
// answers the owner with Command(DirectoryChooserId, parameter), after which
// the owner reads SelectedPath; "Abbrechen", Esc and the caption's close
// button close it without an answer.
//
// One chooser lives for the whole run: Create builds it hidden, and every
// opening is OpenAt (the field's text) followed by Show. The input and
// confirmation boxes it asks through are the global ones (message_boxes.h).
//
// The rules that need no platform (walking a typed path through the tree,
// the path of an item, the name of a new folder, what a command does) are
// plain functions here and in directory_chooser.cpp, tested natively; the
// dialog itself is directory_chooser_win.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/text.h"
#include "controls/dialog.h"
#include "controls/tree_view.h"

// --- Identifiers and commands ---------------------------------------------------

inline constexpr std::uint16_t DirectoryChooserId = 1805;  // also the answer's code
inline constexpr std::uint16_t ChooserToolBarId = 2140;
inline constexpr std::uint16_t ChooserTreeId = 2035;
inline constexpr std::uint16_t ChooserOkId = 1720;
inline constexpr std::uint16_t ChooserCancelId = 1715;

inline constexpr std::uint16_t RefreshCommand = 1815;
inline constexpr std::uint16_t NewFolderCommand = 1830;
inline constexpr std::uint16_t DeleteFolderCommand = 1825;
inline constexpr std::uint16_t RenameFolderCommand = 1840;

// The folder image, and the drive images by drive type - 1 (removable,
// fixed, remote, CD-ROM, RAM disk).
inline constexpr int FolderImage = 6;

inline constexpr int ChooserTemplateSize = 7;
extern const DialogRecord ChooserTemplate[ChooserTemplateSize];
extern const MenuItem ChooserMenu[];

// --- Pure rules (directory_chooser.cpp) ---------------------------------------------

// The full path of item index: its name and those of its ancestors joined
// with backslashes (C:\ and Programme give C:\Programme). False, and an
// empty path, for no item or a path too long for the buffer.
bool ItemPath(const TreeRows& rows, std::int32_t index, Text& path);

// The direct child of parent whose name is name (without regard to case), or 0.
std::int32_t ChildNamed(const TreeRows& rows, std::int32_t parent, const char* name);

// Reads the children of an item whose children were never read.
using ChildLoader = std::function<void(std::int32_t index)>;

// Walks a typed path through the tree from its first item and returns the
// item to select: the deepest item that the path names, where a component
// names the first item at its level whose name begins with it (without
// regard to case; "c:" names C:\, "Prog" names Programme) unless a later
// one has exactly that name (then "Prog" names Prog). Every item the
// walk goes down into has its children read through load (or, when they
// were read and hidden, shown). A component that names nothing ends the
// walk at its parent; an empty last component (a path ending in a
// backslash) selects the item before it. A doubled backslash counts as
// one; a path that starts with a backslash names no drive. 0 for an empty
// tree; the first item when the first component names nothing.
std::int32_t WalkPath(TreeRows& rows, const char* path, const ChildLoader& load);

// The scroll position that puts the top of a row half a view height below
// the view's top edge, limited to the content.
std::int32_t CentredScrollY(std::int32_t rowY, std::int32_t viewHeight,
                            std::int32_t contentHeight);

// The image index of a drive by the platform's drive type; 0 for the types
// that are not listed (unknown, no root directory).
int DriveImage(unsigned driveType);

// The folder that a typed name adds directly below the selected one: the
// text up to the first backslash (leading backslashes skipped), and whether
// more folders follow inside it ("Neu\Daten" adds Neu, which holds Daten).
struct NewFolderName {
  std::string name;
  bool nested = false;
};
NewFolderName FirstFolderOf(const char* typed);

// What a command that reaches the chooser does. Keys arrive with the code
// of the key and the identifier of the control that passed them up; Enter
// passed up by the focused "Abbrechen" means that button.
enum class ChooserAction : std::uint8_t {
  None,
  Accept,       // answer the owner, close
  Cancel,       // close without an answer
  Refresh,      // read the tree again at the selected folder
  AskNewFolder,
  AskDelete,
  AskRename,
  MakeFolder,    // the input box's answer to AskNewFolder
  RenameFolder,  // the input box's answer to AskRename
  DeleteFolder,  // the confirmation's yes to AskDelete
};
ChooserAction ChooserActionFor(int code, int source);

// --- The dialog ---------------------------------------------------------------

class DirectoryChooser : public Dialog {
 public:
  // The folder tree: reads the sub-folders of an item when it is expanded.
  class FolderTree : public TreeView {
   public:
    void LoadChildren(std::int32_t index) override;
  };

  FolderTree tree;
  View* owner = nullptr;  // answered on "Ok"
  int parameter = 0;      // the second value of the answer

  // Builds the dialog (hidden) with its tree, toolbar and buttons.
  void Create();
  // Reads the drives again and opens the tree at path, selecting the deepest
  // folder of it that exists.
  void OpenAt(const char* path);
  // Shows the chooser modally; "Ok" sends owner Command(1805, parameter).
  void Show(View* answerTo, int answerParameter);
  // The full path of the selected item; empty when there is none. Valid
  // until the next call.
  const char* SelectedPath();
  // Releases the controls and the window.
  void Done() override;

  View* CustomControl(const DialogRecord& record) override;
  void Command(int code, int source) override;

 private:
  void ReadDrives();
  void Accept();
  void AskNewFolder();
  void AskDelete();
  void AskRename();
  void MakeFolder(const char* typed);
  void DeleteFolder();
  void RenameFolder(const char* oldName, const char* newName);
  void CentreSelection();

  Text selectedPath;
};
