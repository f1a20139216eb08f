// The directory chooser's template and tables, and its rules that need no
// platform: how a typed path is walked through the tree, the path of an item,
// the folder a typed name adds, and what each command does.
#include "controls/directory_chooser.h"

#include <vector>

#include "controls/controls.h"
#include "controls/scroll_view.h"
#include "controls/tool_bar.h"
#include "files/paths.h"

// --- Template and tables ---------------------------------------------------------------

namespace {

// The toolbar writes its run-time fields into the table, so it is not const.
ToolButtonRecord ChooserTools[] = {
    {RefreshCommand, "Daten aktualisieren", "refresh"},
    {NewFolderCommand, "Verzeichnis erzeugen", "makedirbmp"},
    {DeleteFolderCommand, "Datei oder Verzeichnis löschen", "deletebmp"},
    {RenameFolderCommand, "Datei oder Verzeichnis umbenennen", "rename"},
    {0, nullptr, nullptr, EndOfTools},
};

}  // namespace

const MenuItem ChooserMenu[] = {
    {MenuEntry, "Verzeichnis erzeugen\tIns", NewFolderCommand, 0, 0, "makedirbmp"},
    {MenuEntry, "Verzeichnis löschen\tDel", DeleteFolderCommand, 0, 0, "deletebmp"},
    {MenuEntry, "Datei oder Verzeichnis umbenennen", RenameFolderCommand, 0, 0, "rename"},
    {MenuSeparator, nullptr, 0, 0, 0, nullptr},
    {MenuEntry, "Daten aktualisieren\tF5", RefreshCommand, 0, 0, "refresh"},
    {MenuEnd, nullptr, 0, 0, 0, nullptr},
};

const DialogRecord ChooserTemplate[ChooserTemplateSize] = {
    {DirectoryChooserId, 0, 12, 10, 10, 296, 272, ""},
    {0, CaptionBarKind, 4, 0, 0, 296, 20, "Wählen Sie ein Verzeichnis"},
    {ChooserToolBarId, ToolBarKind, 0, 4, 24, 24, 208, ToolTableText(ChooserTools)},
    {ChooserTreeId, CustomKind, 12, 32, 24, 260, 208, ""},
    {ChooserOkId, PushButtonKind, 2, 44, 240, 72, 24, "Ok"},
    {ChooserCancelId, PushButtonKind, 3, 196, 240, 72, 24, "Abbrechen"},
    {0, SizeGripKind, 3, 282, 258, 14, 14, ""},
};

// --- Paths in the tree -----------------------------------------------------------------

bool ItemPath(const TreeRows& rows, std::int32_t index, Text& path) {
  path.clear();
  if (!rows.Item(index)) return false;
  std::vector<std::int32_t> chain;
  for (std::int32_t i = index; i != 0; i = rows.ParentOf(i)) chain.push_back(i);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // JoinPath may append to its own folder buffer.
    if (!JoinPath(path.c_str(), rows.Item(*it)->Name(), path)) {
      path.clear();
      return false;
    }
  }
  return true;
}

std::int32_t ChildNamed(const TreeRows& rows, std::int32_t parent, const char* name) {
  const TreeItem* item = rows.Item(parent);
  if (!item) return 0;
  const std::int32_t end = rows.SubtreeEnd(parent);
  for (std::int32_t i = parent + 1; i < end; i = rows.SubtreeEnd(i))
    if (SameText(rows.Item(i)->Name(), name)) return i;
  return 0;
}

namespace {

// Makes the children of an item the walk goes down into present and shown.
void OpenItem(TreeRows& rows, std::int32_t index, const ChildLoader& load) {
  switch (rows.Item(index)->state) {
    case TreeUnknown:
      if (load) load(index);
      break;
    case TreeCollapsed: rows.Expand(index); break;
    default: break;
  }
}

// A later sibling of current whose whole name is the component (the
// characters of path from start, length long), or current itself.
std::int32_t PreferWholeName(const TreeRows& rows, std::int32_t current, const char* component,
                             std::size_t length) {
  const TreeItem* item = rows.Item(current);
  if (item->name.size() == length) return current;
  const int depth = item->Depth();
  for (std::int32_t i = rows.SubtreeEnd(current); rows.Item(i) && rows.Item(i)->Depth() >= depth;
       i = rows.SubtreeEnd(i)) {
    const std::string& name = rows.Item(i)->name;
    if (rows.Item(i)->Depth() != depth || name.size() != length) continue;
    bool same = true;
    for (std::size_t k = 0; k < length && same; ++k) same = FoldCase(name[k]) == FoldCase(component[k]);
    if (same) return i;
  }
  return current;
}

}  // namespace

std::int32_t WalkPath(TreeRows& rows, const char* path, const ChildLoader& load) {
  if (rows.Count() == 0) return 0;
  std::int32_t current = 1;
  std::int32_t selection = 1;
  int depth = 1;
  if (!path || path[0] == '\\') return selection;

  std::size_t componentStart = 0;
  std::size_t matched = 0;  // characters of the component matched in current's name
  std::size_t i = 0;
  while (path[i] != 0) {
    const char c = path[i];
    if (c == '\\') {
      const std::size_t start = componentStart;
      ++i;
      componentStart = i;
      // A doubled backslash separates nothing.
      if (matched == 0) continue;
      // The component named current: go down into it. Its first child (if
      // it has any) follows it directly.
      current = PreferWholeName(rows, current, path + start, matched);
      OpenItem(rows, current, load);
      selection = current;
      ++depth;
      ++current;
      matched = 0;
      continue;
    }
    const TreeItem* item = rows.Item(current);
    // No item left at this level: the component names nothing.
    if (!item || item->Depth() != depth) return selection;
    if (matched < item->name.size() && FoldCase(item->name[matched]) == FoldCase(c)) {
      ++matched;
      ++i;
      continue;
    }
    // Not this one: the next sibling, compared from the component's start.
    current = rows.SubtreeEnd(current);
    matched = 0;
    i = componentStart;
  }
  if (matched > 0) selection = PreferWholeName(rows, current, path + componentStart, matched);
  return selection;
}

std::int32_t CentredScrollY(std::int32_t rowY, std::int32_t viewHeight,
                            std::int32_t contentHeight) {
  return LimitedScroll(0, std::int64_t(rowY) - viewHeight / 2, contentHeight, viewHeight);
}

int DriveImage(unsigned driveType) {
  // 0 is an unknown type, 1 a path without a root directory.
  return driveType >= 2 && driveType <= 6 ? int(driveType) - 1 : 0;
}

NewFolderName FirstFolderOf(const char* typed) {
  NewFolderName folder;
  if (!typed) return folder;
  while (*typed == '\\') ++typed;
  const char* end = typed;
  while (*end != 0 && *end != '\\') ++end;
  folder.name.assign(typed, end);
  for (const char* rest = end; *rest != 0; ++rest)
    if (*rest != '\\') folder.nested = true;
  return folder;
}

// --- Commands --------------------------------------------------------------------------

namespace {

constexpr int EnterKey = 13;
constexpr int EscapeKey = 27;
constexpr int InsertKey = 45;
constexpr int DeleteKey = 46;
constexpr int F5Key = 116;
constexpr int InputAnswer = 910;
constexpr int ConfirmAnswer = 915;

}  // namespace

ChooserAction ChooserActionFor(int code, int source) {
  switch (code) {
    case ChooserOkId: return ChooserAction::Accept;
    case EnterKey:
      return source == ChooserCancelId ? ChooserAction::Cancel : ChooserAction::Accept;
    case ChooserCancelId:
    case EscapeKey: return ChooserAction::Cancel;
    case RefreshCommand:
    case F5Key: return ChooserAction::Refresh;
    case NewFolderCommand:
    case InsertKey: return ChooserAction::AskNewFolder;
    case DeleteFolderCommand:
    case DeleteKey: return ChooserAction::AskDelete;
    case RenameFolderCommand: return ChooserAction::AskRename;
    // The toolbar's and the tree's identifiers with a command or key as the
    // second value stand for that command.
    case ChooserToolBarId: return source == ChooserToolBarId ? ChooserAction::None
                                                             : ChooserActionFor(source, 0);
    case ChooserTreeId:
      return source == DeleteKey ? ChooserAction::AskDelete : ChooserAction::None;
    case InputAnswer:
      if (source == NewFolderCommand) return ChooserAction::MakeFolder;
      if (source == RenameFolderCommand) return ChooserAction::RenameFolder;
      return ChooserAction::None;
    case ConfirmAnswer:
      // A refusal comes as the negated code and changes nothing.
      return source == DeleteFolderCommand ? ChooserAction::DeleteFolder : ChooserAction::None;
    default: return ChooserAction::None;
  }
}
