// The message list in a real dialog under Wine, driven by real input: lines
// kept before the window exists, the setup log feeding it with its trim rule,
// following the newest line, selecting by mouse drag, double click and
// Shift+keys, copying to the clipboard read back through the platform, the
// context menu on a right-button release and on Shift+F10 with its four
// entries, the edit corners and the selection colours read back from the
// screen, and the caret blinking only while the list has the focus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls/dialog.h"
#include "controls/message_list.h"
#include "controls/text_caret.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"
#include "toolkit/draw_surface.h"

namespace {

constexpr std::uint16_t ListId = 5405;
constexpr std::uint16_t FieldId = 5410;

const MenuItem ListMenu[] = {
    {MenuEntry, "Alles markieren\tCtrl+A", 1745, 0, 0, "selectallbmp"},
    {MenuEntry, "Markierung aufheben", 1750, 0, 0, "unselectall"},
    {MenuEntry, "Kopiere ausgewählten Text", 1735, 0, 0, "copybmp"},
    {MenuEntry, "Mitteilungen löschen", 1010, 0, 0, "deletebmp"},
    {MenuEnd, nullptr, 0, 0, 0, nullptr},
};

const DialogRecord Template[] = {
    {900, 0, 0, 100, 100, 340, 200, ""},
    {ListId, CustomKind, 12, 10, 10, 300, 120, ""},
    {FieldId, EditFieldKind, 0, 10, 160, 200, 17, ""},
};

// The window that owns the list, as the setup window does: the list lives in
// it from the start and is attached when its record is built.
class ListDialog : public Dialog {
 public:
  MessageList list;
  std::vector<std::pair<int, int>> commands;

  View* CustomControl(const DialogRecord& record) override {
    if (record.id != ListId) return nullptr;
    return list.Attach(record, this, ListMenu);
  }
  void Command(int code, int source) override { commands.emplace_back(code, source); }
};

// The last column with ink of a text drawn by the platform in the normal
// font with its width table's advances, black on white, from x 0; -1 for no
// ink.
int InkLastColumn(const char* text) {
  constexpr int Width = 800, Height = 24;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  HGDIOBJ previousFont = SelectObject(memory, NormalFont.handle);
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkColor(memory, RGB(255, 255, 255));
  RECT all = {0, 0, Width, Height};
  std::vector<INT> advances;
  for (const char* c = text; *c; ++c) advances.push_back(NormalFont.widths[std::uint8_t(*c)]);
  ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &all, text, UINT(strlen(text)), advances.data());
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  int last = -1;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      if ((pixels[y * Width + x] & 0xFFFFFF) != 0xFFFFFF) last = std::max(last, x);
  SelectObject(memory, previousFont);
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return last;
}

// The text of a log line behind its date and time.
std::string MessageOf(const char* line) {
  std::string text = line;
  return text.size() > 22 ? text.substr(22) : "";
}

class MessageLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
    dialog.list.Create();
  }
  void TearDown() override {
    ReleaseLeft();
    if (dialog.list.menu.IsOpen()) dialog.list.menu.Close();
    if (dialog.host) {
      dialog.Close();
      dialog.Done();
    }
    dialog.list.Done();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  void Build() {
    BuildDialog(dialog, Template, 3, WindowKind::Dialog);
    dialog.Show();
    SetForegroundWindow(dialog.host->handle);
    PumpFor(150);
  }
  void Add(std::initializer_list<const char*> lines) {
    for (const char* line : lines) list().AddLine(line);
    PumpFor(50);
  }
  MessageList& list() { return dialog.list; }
  // Something else on the clipboard, so that a copy that does nothing shows.
  void PutOnClipboard(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(dialog.host->handle));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  int LineHeight() { return NormalFont.lineHeight; }

  POINT Screen(int innerX, int innerY) {
    RECT outer = {};
    GetWindowRect(dialog.host->handle, &outer);
    return POINT{outer.left + dialog.host->border + innerX, outer.top + dialog.host->border + innerY};
  }
  Colour At(int innerX, int innerY) {
    POINT at = Screen(innerX, innerY);
    return ScreenPixel(at.x, at.y);
  }
  ScreenArea Capture(const View& view) {
    POINT at = Screen(view.x, view.y);
    return ScreenArea(at.x, at.y, view.width, view.height);
  }
  // Inner x of the boundary before column of a line, as painted now.
  int BoundaryX(int line, int column) {
    return list().x + 3 - list().scrollX + TextWidth(NormalFont, list().store.Text(line), column);
  }
  int RowTop(int line) { return list().y + 3 + (line - 1) * LineHeight() - list().scrollY; }
  // Points that hit the boundary before column of line exactly. A press is
  // taken 2 pixels left of and above the pointer, within the margin...
  POINT PressPoint(int line, int column) {
    return Screen(BoundaryX(line, column) - 1, RowTop(line) + LineHeight() / 2);
  }
  // ... a drag or a double click as it is, from the view's edge.
  POINT MovePoint(int line, int column) {
    return Screen(BoundaryX(line, column) - 3, RowTop(line) - 3 + LineHeight() / 2);
  }
  void Focus() {
    POINT at = Screen(list().x + list().width - 20, list().y + list().height - 8);
    ClickAt(at.x, at.y);
    ASSERT_EQ(FocusView, &list());
  }
  void FocusField() {
    POINT at = Screen(100, 168);
    ClickAt(at.x, at.y);
    ASSERT_NE(FocusView, &list());
  }
  // The last text column of a row that is not the background, counted from
  // the text's left edge; -1 for an empty row.
  int RowExtent(const ScreenArea& area, int line) {
    const int top = RowTop(line) - list().y, bottom = top + LineHeight();
    int extent = -1;
    for (int ry = std::max(top, 3); ry < std::min(bottom, area.height - 3); ++ry)
      for (int rx = 3; rx < area.width - 3; ++rx)
        if (area.At(rx, ry) != WhiteColour) extent = std::max(extent, rx - 3 + list().scrollX);
    return extent;
  }
  int Count(const ScreenArea& area, Colour colour) {
    int n = 0;
    for (Colour c : area.pixels) n += c == colour;
    return n;
  }
  // The row of a line shows that line: its ink ends where the text's does
  // (cut at the end of the text area).
  void ExpectRowShows(int line) {
    ScreenArea area = Capture(list());
    const int expected =
        std::min(InkLastColumn(list().store.Text(line)), list().scrollX + area.width - 7);
    EXPECT_NEAR(RowExtent(area, line), expected, 1) << "line " << line;
  }
  void ExpectImageAt(const char* name, int innerX, int innerY) {
    const Image& image = SkinImages.GetSkinImage(name);
    ASSERT_GT(image.Width(), 0) << name;
    int wrong = 0;
    for (int iy = 0; iy < image.Height(); ++iy)
      for (int ix = 0; ix < image.Width(); ++ix)
        if (At(innerX + ix, innerY + iy) != PixelToColour(image.Pixel(ix, iy))) ++wrong;
    EXPECT_EQ(wrong, 0) << name;
  }
  void RightClickAt(POINT at) {
    MoveMouseTo(at.x, at.y);
    RightButton(true);
    RightButton(false);
  }
  // Clicks entry (0-based) of the open menu.
  void ChooseEntry(int entry) {
    ASSERT_TRUE(list().menu.IsOpen());
    RECT menu = {};
    GetWindowRect(list().menu.handle, &menu);
    const int border = list().menu.border;
    ClickAt(menu.left + border + 60, menu.top + border + entry * MenuEntryHeight + 10);
    PumpFor(50);
  }

  ListDialog dialog;
};

TEST_F(MessageLists, LinesLoggedBeforeTheWindowAreShownAndTheNextOneScrollsToTheEnd) {
  // A store that was never given the font, as in an owner that skipped
  // Create: the list measures its lines when it is attached.
  list().store.Init(Font{});
  SetupLog log;
  log.SetMessageList(&list());
  for (int i = 1; i <= 20; ++i) log.LogMessage(("Zeile " + std::string(i, '#')).c_str());
  // Without a window the list only stores.
  EXPECT_EQ(list().store.count, 20);
  EXPECT_FALSE(list().Attached());
  EXPECT_EQ(MessageOf(list().store.Text(3)), "Zeile ###");

  Build();
  ASSERT_TRUE(list().Attached());
  EXPECT_EQ(list().caret, (TextPosition{0, 1}));
  EXPECT_EQ(list().scrollY, 0);
  EXPECT_EQ(list().contentHeight, 20 * LineHeight() + 6);
  EXPECT_EQ(list().contentWidth, TextWidth(NormalFont, list().store.Text(20)) + 6);
  EXPECT_TRUE(list().frame.vertical.visible);
  for (int line = 1; line <= 4; ++line) ExpectRowShows(line);

  // The next line brings the end into view: its row is the last one of the
  // text area.
  log.LogMessage("Ende der Liste");
  PumpFor(100);
  EXPECT_EQ(list().store.count, 21);
  EXPECT_EQ(list().scrollY, list().contentHeight - list().height);
  EXPECT_EQ(RowTop(21) + LineHeight(), list().y + list().height - 3);
  ExpectRowShows(21);
  ExpectRowShows(20);

  // The log trims to the newest 500 whenever 1000 are held.
  for (int i = 22; i <= 1000; ++i) log.LogMessage(("Nachricht " + std::to_string(i)).c_str());
  EXPECT_EQ(list().store.count, 1000);
  log.LogMessage("Nachricht 1001");
  PumpFor(100);
  EXPECT_EQ(list().store.count, 501);
  EXPECT_EQ(MessageOf(list().store.Text(1)), "Nachricht 501");
  EXPECT_EQ(MessageOf(list().store.Text(501)), "Nachricht 1001");
  EXPECT_EQ(list().contentHeight, 501 * LineHeight() + 6);
  EXPECT_EQ(list().scrollY, list().contentHeight - list().height);
  ExpectRowShows(501);
  log.SetMessageList(nullptr);
}

TEST_F(MessageLists, AnUpwardDragSelectsAndCopiesLinesJoinedByCrLf) {
  Build();
  Add({"erste Zeile", "zweite Zeile", "dritte Zeile"});
  POINT from = PressPoint(3, 4);
  POINT to = MovePoint(1, 2);
  DragFromTo(from.x, from.y, to.x, to.y);
  EXPECT_EQ(FocusView, &list());
  EXPECT_EQ(list().selState, SelectionState::CaretAtStart);
  EXPECT_EQ(list().caret, (TextPosition{2, 1}));
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "ste Zeile\r\nzweite Zeile\r\ndrit");

  // Focused: white on blue. The whole middle row is selected.
  ScreenArea focused = Capture(list());
  EXPECT_GT(Count(focused, BlueColour), 100);
  EXPECT_EQ(Count(focused, LightBlueColour), 0);
  EXPECT_EQ(focused.At(5, RowTop(2) - list().y + 1), BlueColour);
  // Behind the end of a line the row is white again.
  EXPECT_EQ(focused.At(list().width - 10, RowTop(2) - list().y + 1), WhiteColour);

  // Another view has the focus: black on light blue, the same selection.
  FocusField();
  PumpFor(50);
  ScreenArea unfocused = Capture(list());
  EXPECT_EQ(Count(unfocused, BlueColour), 0);
  EXPECT_GT(Count(unfocused, LightBlueColour), 100);
  EXPECT_EQ(unfocused.At(5, RowTop(2) - list().y + 1), LightBlueColour);
  EXPECT_EQ(list().selState, SelectionState::CaretAtStart);

  // A press without Shift clears the selection; with Shift it extends it
  // from the caret.
  POINT start = PressPoint(2, 0);
  ClickAt(start.x, start.y);
  EXPECT_EQ(list().selState, SelectionState::None);
  EXPECT_EQ(Count(Capture(list()), BlueColour), 0);
  POINT end = PressPoint(2, 6);
  KeyDownUp(VK_SHIFT, true);
  ClickAt(end.x, end.y);
  KeyDownUp(VK_SHIFT, false);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "zweite");
}

TEST_F(MessageLists, ShiftKeysSelectAndCtrlASelectsEverythingAndScrollsToTheEnd) {
  Build();
  Add({"Datei eins", "Datei zwei", "Datei drei"});
  for (int i = 4; i <= 20; ++i) list().AddLine(("Zeile " + std::to_string(i)).c_str());
  Focus();
  TypeKey(VK_HOME, VK_CONTROL);
  EXPECT_EQ(list().scrollY, 0);
  // A page is as many whole rows as the view is high.
  const int page = list().height / LineHeight();
  TypeKey(VK_NEXT);
  EXPECT_EQ(list().caret.line, 1 + page);
  TypeKey(VK_NEXT);
  EXPECT_EQ(list().caret.line, 1 + 2 * page);
  EXPECT_EQ(list().scrollY, (2 * page + 1) * LineHeight() + 6 - list().height);
  TypeKey(VK_PRIOR);
  TypeKey(VK_PRIOR);
  EXPECT_EQ(list().caret, (TextPosition{0, 1}));
  EXPECT_EQ(list().scrollY, 0);
  for (int i = 0; i < 3; ++i) TypeKey(VK_RIGHT, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Dat");
  // Down keeps the pixel x, which is column 3 again on the next line.
  TypeKey(VK_DOWN, VK_SHIFT);
  TypeKey(VK_END, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Datei eins\r\nDatei zwei");
  // Word by word back across the anchor: the caret is now at the start.
  TypeKey(VK_DOWN);
  TypeKey(VK_END);
  TypeKey(VK_LEFT, VK_CONTROL, VK_SHIFT);
  TypeKey(VK_UP, VK_SHIFT);
  EXPECT_EQ(list().selState, SelectionState::CaretAtStart);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "zwei\r\nDatei drei");

  // Ctrl+A: from the first line to the end of the last, scrolled to the end.
  TypeKey('A', VK_CONTROL);
  PumpFor(50);
  EXPECT_EQ(list().caret, (TextPosition{8, 20}));
  EXPECT_EQ(list().scrollY, list().contentHeight - list().height);
  // The last row is selected: blue behind its text, up to the caret.
  const int lastWidth = TextWidth(NormalFont, list().store.Text(20));
  EXPECT_NEAR(RowExtent(Capture(list()), 20), lastWidth - 1, 2);
  TypeKey('C', VK_CONTROL);
  std::string all = "Datei eins\r\nDatei zwei\r\nDatei drei";
  for (int i = 4; i <= 20; ++i) all += "\r\nZeile " + std::to_string(i);
  EXPECT_EQ(ClipboardText(), all);
  EXPECT_GT(Count(Capture(list()), BlueColour), 500);

  // A move without Shift drops the selection.
  TypeKey(VK_UP);
  EXPECT_EQ(list().selState, SelectionState::None);
  EXPECT_EQ(Count(Capture(list()), BlueColour), 0);
  // Ctrl+F and Ctrl+N are taken and do nothing; other keys reach the parent.
  TypeKey('F', VK_CONTROL);
  TypeKey('N', VK_CONTROL);
  EXPECT_TRUE(dialog.commands.empty());
  TypeKey(VK_F5);
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0], std::make_pair(int(VK_F5), int(ListId)));
}

TEST_F(MessageLists, ADoubleClickSelectsAWordAndNothingOnASpaceOrBehindTheEnd) {
  Build();
  Add({"Datei C:\\Programme\\neu.txt kopiert"});
  auto doubleClick = [&](POINT at) {
    MoveMouseTo(at.x, at.y);
    PressLeft();
    ReleaseLeft();
    PressLeft();
    ReleaseLeft();
  };
  // In the middle of "Programme" (columns 9 to 18).
  PutOnClipboard("vorher");
  doubleClick(MovePoint(1, 12));
  EXPECT_EQ(list().selState, SelectionState::CaretAtEnd);
  EXPECT_EQ(list().caret, (TextPosition{18, 1}));
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Programme");
  // On the space before "kopiert", and far behind the end of the line.
  for (POINT at : {MovePoint(1, 26), Screen(list().x + list().width - 20, RowTop(1) + 4)}) {
    doubleClick(at);
    EXPECT_EQ(list().selState, SelectionState::None);
    PutOnClipboard("vorher");
    TypeKey('C', VK_CONTROL);
    EXPECT_EQ(ClipboardText(), "vorher");
  }
}

TEST_F(MessageLists, TheContextMenuOpensOnReleaseAndOnShiftF10AndItsEntriesAct) {
  Build();
  Add({"eins", "zwei", "drei"});
  POINT at = Screen(list().x + 150, list().y + 60);
  MoveMouseTo(at.x, at.y);
  RightButton(true);
  // Not on the press: on the release, at the pointer.
  EXPECT_FALSE(list().menu.IsOpen());
  EXPECT_EQ(FocusView, &list());
  RightButton(false);
  ASSERT_TRUE(list().menu.IsOpen());
  RECT menu = {};
  GetWindowRect(list().menu.handle, &menu);
  EXPECT_EQ(menu.left, at.x);
  EXPECT_EQ(menu.top, at.y);
  // Four entries of 20 pixels.
  EXPECT_EQ(menu.bottom - menu.top, 4 * MenuEntryHeight + 2 * list().menu.border);

  ChooseEntry(0);  // "Alles markieren"
  EXPECT_FALSE(list().menu.IsOpen());
  EXPECT_EQ(list().selState, SelectionState::CaretAtEnd);
  EXPECT_GT(Count(Capture(list()), BlueColour), 100);

  // Shift+F10 opens it at the list's top-left corner; the keys go to it.
  PutOnClipboard("vorher");
  TypeKey(VK_F10, VK_SHIFT);
  ASSERT_TRUE(list().menu.IsOpen());
  GetWindowRect(list().menu.handle, &menu);
  POINT corner = Screen(list().x, list().y);
  EXPECT_EQ(menu.left, corner.x);
  EXPECT_EQ(menu.top, corner.y);
  TypeKey(VK_DOWN);
  TypeKey(VK_DOWN);
  TypeKey(VK_RETURN);  // "Kopiere ausgewählten Text"
  EXPECT_FALSE(list().menu.IsOpen());
  EXPECT_EQ(ClipboardText(), "eins\r\nzwei\r\ndrei");

  RightClickAt(at);
  ChooseEntry(1);  // "Markierung aufheben"
  EXPECT_EQ(list().selState, SelectionState::None);
  EXPECT_EQ(Count(Capture(list()), BlueColour), 0);

  // "Mitteilungen löschen" reaches the list, which keeps one empty line.
  RightClickAt(at);
  ChooseEntry(3);
  EXPECT_EQ(list().store.count, 1);
  EXPECT_EQ(list().store.Length(1), 0);
  EXPECT_EQ(list().caret, (TextPosition{0, 1}));
  EXPECT_TRUE(dialog.commands.empty());
  // No text is left; at most the caret stands at the start of row 1.
  ScreenArea cleared = Capture(list());
  EXPECT_LE(RowExtent(cleared, 1), 1);
  EXPECT_EQ(RowExtent(cleared, 2), -1);
  // The next message becomes line 2.
  Add({"danach"});
  EXPECT_EQ(list().store.count, 2);
  EXPECT_STREQ(list().store.Text(2), "danach");
  ExpectRowShows(2);
}

TEST_F(MessageLists, PaintingUsesTheEditCornersAndGreyWhenDisabled) {
  Build();
  Add({"eine Zeile"});
  const View& view = list();
  ExpectImageAt("ltedit", view.x, view.y);
  ExpectImageAt("lbedit", view.x, view.y + view.height - 3);
  ExpectImageAt("rtedit", view.x + view.width - 3, view.y);
  ExpectImageAt("rbedit", view.x + view.width - 3, view.y + view.height - 3);
  ScreenArea area = Capture(view);
  // White margins and text area; the text in black.
  EXPECT_EQ(area.At(1, 40), WhiteColour);
  EXPECT_EQ(area.At(150, 1), WhiteColour);
  EXPECT_EQ(area.At(150, 60), WhiteColour);
  EXPECT_GT(Count(area, BlackColour), 20);
  ExpectRowShows(1);

  list().SetEnabled(false);
  PumpFor(50);
  ScreenArea disabled = Capture(view);
  EXPECT_EQ(disabled.At(150, 60), BackgroundColour);
  EXPECT_EQ(disabled.At(150, 5), BackgroundColour);  // behind the text of row 1
  EXPECT_EQ(disabled.At(1, 40), WhiteColour);
  EXPECT_GT(Count(disabled, BlackColour), 20);
}

TEST_F(MessageLists, TheWheelAndTheBarsScrollOnlyWhenThereIsMoreToShow) {
  Build();
  Add({"eins", "zwei"});
  POINT inside = Screen(list().x + 100, list().y + 50);
  MoveMouseTo(inside.x, inside.y);
  WheelNotch(false);
  EXPECT_FALSE(list().frame.vertical.visible);
  EXPECT_EQ(list().scrollY, 0);

  for (int i = 3; i <= 30; ++i) list().AddLine(("Zeile " + std::to_string(i)).c_str());
  Focus();
  TypeKey(VK_HOME, VK_CONTROL);
  ASSERT_TRUE(list().frame.vertical.visible);
  EXPECT_EQ(list().scrollY, 0);
  MoveMouseTo(inside.x, inside.y);
  WheelNotch(false);
  EXPECT_EQ(list().scrollY, list().height / 10);
  WheelNotch(true);
  EXPECT_EQ(list().scrollY, 0);
  ExpectRowShows(1);

  // The down arrow scrolls by a row, the track below the thumb by a page.
  const ScrollBar& bar = list().frame.vertical;
  POINT arrow = Screen(bar.x + 7, bar.y + bar.height - 7);
  ClickAt(arrow.x, arrow.y);
  EXPECT_EQ(list().scrollY, LineHeight());
  ExpectRowShows(3);
  POINT track = Screen(bar.x + 7, bar.y + bar.height - 20);
  ClickAt(track.x, track.y);
  EXPECT_EQ(list().scrollY, LineHeight() + list().height);
}

// The caret's column on the screen, sampled while the message loop runs.
TEST_F(MessageLists, TheCaretBlinksAtItsPlaceOnlyWhileTheListHasTheFocus) {
  Build();
  Add({"eins", "zweite Zeile"});
  Focus();
  ASSERT_EQ(Caret.owner, &list());
  TypeKey(VK_HOME, VK_CONTROL);
  TypeKey(VK_END);
  // The caret stands in a column next to the end of "eins".
  const int boundary = list().x + 3 + TextWidth(NormalFont, "eins");
  ASSERT_GE(Caret.drawnAt, boundary - 2);
  ASSERT_LE(Caret.drawnAt, boundary + 1);
  const int column = Caret.drawnAt;
  auto watch = [&](int samples) {
    POINT at = Screen(column, RowTop(1) + LineHeight() / 2);
    return WatchPixel(at, samples);
  };
  Blinks blinking = watch(25);
  EXPECT_GE(blinking.changes, 3);
  EXPECT_GT(blinking.shown, 0);
  EXPECT_GT(blinking.hidden, 0);

  FocusField();
  EXPECT_NE(Caret.owner, &list());
  Blinks unfocused = watch(15);
  EXPECT_EQ(unfocused.changes, 0);
  EXPECT_EQ(unfocused.shown, 0);
}

}  // namespace
