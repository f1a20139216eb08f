// Dialogs built from templates under Wine: the window and its children, the
// sizing chosen by the first record, labels and image views painted and read
// back from the screen, and the "openfile" DDE conversation driven from a
// second window.
#include <gtest/gtest.h>

#include <dde.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/dialog.h"
#include "controls/image_view.h"
#include "controls/label.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"

namespace {

// A custom control: a plain coloured rectangle.
class PlainView : public View {
 public:
  // The view's position is used directly as surface coordinates, so the fill lands at the record's
  // x and y within the dialog's drawing area.
  void Paint() override {
    DrawSurface& surface = Host()->surface;
    SetBackColour(surface, Rgb(0, 128, 0));
    FillRect(surface, x, y, x + width, y + height);
  }
};

// Stands in for a program's own dialog and logs what the base class asks of it. The custom view is
// a plain member, so the test can check by address that this very object became a child.
class RecordingDialog : public Dialog {
 public:
  std::vector<std::uint16_t> customAsked;
  std::vector<std::string> opened;
  PlainView custom;

  // The id is logged before the decision, so refused records show up in customAsked as well.
  // Returning nullptr leaves the record without a child; for id 77, InitView gives the view its
  // record and parent first.
  View* CustomControl(const DialogRecord& record) override {
    customAsked.push_back(record.id);
    if (record.id != 77) return nullptr;
    InitView(custom, record, this);
    return &custom;
  }
  void OpenFile(const char* command) override { opened.push_back(command); }
};

// Screen coordinates including the frame. Right and bottom are exclusive, so the last frame pixel
// is at right - 1, bottom - 1.
RECT Outer(const ViewHost& host) {
  RECT rect = {};
  GetWindowRect(host.handle, &rect);
  return rect;
}

class ControlsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, while TearDown still runs.
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
  }
  void TearDown() override { CloseTestDialog(dialog); }
  void Build(const DialogRecord* records, int count) {
    BuildDialog(dialog, records, count, WindowKind::Dialog);
    dialog.Show();
    // Pixels are read from the screen and drags are sent to it, so the dialog has to be in front,
    // and its first paint has to be handled before a test looks at it.
    SetForegroundWindow(dialog.host->handle);
    PumpFor(100);
  }
  // The screen position of an inner point of the dialog.
  POINT Screen(int innerX, int innerY) {
    // Inner points start inside the frame. With the window at 50, 60 and a border of 2, inner
    // point 160, 65 is screen point 212, 127.
    RECT outer = Outer(*dialog.host);
    return POINT{outer.left + dialog.host->border + innerX,
                 outer.top + dialog.host->border + innerY};
  }
  // Uses the view's current size, not the record's, so an image view that has resized itself is
  // captured in full.
  ScreenArea Capture(const View& view) {
    POINT at = Screen(view.x, view.y);
    return ScreenArea(at.x, at.y, view.width, view.height);
  }

  RecordingDialog dialog;
};

TEST_F(ControlsDialog, BuildsTheWindowAndTheControlsInTemplateOrder) {
  // The first record describes the window, the others its children. The fields run id, kind, flags
  // or anchor, x, y, width, height, text, as the checks on button 1720 show.
  const DialogRecord records[] = {
      {905, 0, 0, 50, 60, 204, 84, ""},
      {1205, LabelKind, 12, 44, 24, 156, 20, "Meldung"},
      {0, ImageKind, 0, 4, 24, 32, 32, "warnbmp"},
      {1720, PushButtonKind, 2, 64, 52, 76, 24, "OK"},
      {77, CustomKind, 0, 150, 60, 20, 10, ""},
      {50, 2, 0, 0, 0, 10, 10, ""},  // a kind without a control
      {78, CustomKind, 0, 0, 0, 10, 10, ""},  // the dialog does not know it
      {60, CheckBoxKind, 0, 4, 62, 50, 24, "Box"},
  };
  Build(records, 8);
  // Eight records less the window, the unknown kind 2 and the refused id 78 leave five children,
  // still in template order.
  ASSERT_EQ(dialog.Count(), 5);
  const std::uint16_t ids[] = {1205, 0, 1720, 77, 60};
  const std::uint8_t kinds[] = {LabelKind, ImageKind, PushButtonKind, CustomKind, CheckBoxKind};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dialog.children[i]->id, ids[i]) << i;
    EXPECT_EQ(dialog.children[i]->kind, kinds[i]) << i;
    EXPECT_EQ(dialog.children[i]->parent, &dialog) << i;
  }
  EXPECT_EQ(dialog.children[3], &dialog.custom);
  // Only CustomKind records reach CustomControl: 78 was asked for and refused, while record 50
  // with its unknown kind was not asked for at all.
  EXPECT_EQ(dialog.customAsked, (std::vector<std::uint16_t>{77, 78}));
  View* button = dialog.Child(1720);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->x, 64);
  EXPECT_EQ(button->y, 52);
  EXPECT_EQ(button->anchor, 2);
  EXPECT_STREQ(dialog.ChildText(1720), "OK");
  dialog.SetChildText(1205, "Neu");
  EXPECT_STREQ(dialog.ChildText(1205), "Neu");

  // The window: the record's position, its client size plus the frame.
  HWND handle = dialog.host->handle;
  char className[32] = {};
  GetClassNameA(handle, className, sizeof className);
  EXPECT_STREQ(className, "MyDialog");
  RECT client = {}, outer = Outer(*dialog.host);
  GetClientRect(handle, &client);
  // The record's 204 by 84 is the inner size. The client area is 4 larger each way because the
  // frame is part of it.
  EXPECT_EQ(client.right - client.left, 208);
  EXPECT_EQ(client.bottom - client.top, 88);
  EXPECT_EQ(outer.left, 50);
  EXPECT_EQ(outer.top, 60);
  // The custom control is painted where its record puts it.
  POINT inside = Screen(160, 65);
  // The custom view covers x 150 to 169 and y 60 to 69, so this point is well inside it.
  EXPECT_EQ(ScreenPixel(inside.x, inside.y), Rgb(0, 128, 0));

  // Building again replaces the window and the controls.
  dialog.Close();
  // Two records mean the window and one label. A count of 1 shows that the five earlier children
  // are gone, and the label has its template text again instead of "Neu".
  BuildDialog(dialog, records, 2, WindowKind::Dialog);
  EXPECT_FALSE(IsWindow(handle));
  ASSERT_EQ(dialog.Count(), 1);
  EXPECT_STREQ(dialog.ChildText(1205), "Meldung");
}

TEST_F(ControlsDialog, TheFirstRecordsFlagsChooseHowTheWindowResizes) {
  // The growth expected from one and the same drag of 30 by 20 pixels. Flags 12 let both sizes
  // follow, 4 only the width, and 0 neither.
  struct Case {
    std::uint8_t flags;
    int dWidth, dHeight;
  } cases[] = {{12, 30, 20}, {4, 30, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags));
    const DialogRecord records[] = {{900, 0, c.flags, 100, 100, 200, 120, ""}};
    Build(records, 1);
    RECT before = Outer(*dialog.host);
    // Drag the bottom-right frame pixel outwards.
    DragFromTo(before.right - 1, before.bottom - 1, before.right + 29, before.bottom + 19);
    RECT after = Outer(*dialog.host);
    EXPECT_EQ(after.right - after.left, 204 + c.dWidth);
    EXPECT_EQ(after.bottom - after.top, 124 + c.dHeight);
    EXPECT_EQ(after.left, before.left);
    dialog.Close();
    // The next round builds on the same dialog object, so this window is ended first.
    dialog.Done();
  }
}

// The label drawn with plain GDI into a memory bitmap: each line opaque in
// its band, the first band from the top, the last to the bottom.
std::vector<Colour> ReferenceLabel(const Font& font, int width, int height, Colour text,
                                   Colour background, const char* first, const char* second,
                                   int firstTop) {
  HDC memory = CreateCompatibleDC(DisplayContext);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so pixel i is row i / width counted from the top,
  // the same order as the captured screen area. At 32 bits a pixel the rows have no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  HGDIOBJ previousFont = SelectObject(memory, font.handle);
  SetTextColor(memory, text);
  SetBkColor(memory, background);
  int lineHeight = font.lineHeight;
  // The bands meet without a gap and cover the whole label. With firstTop 7, line height 13 and
  // height 40 they are rows 0 to 19 and 20 to 39, and the second text line ends at row 32.
  RECT band1 = {0, 0, width, firstTop + lineHeight};
  RECT band2 = {0, firstTop + lineHeight, width, height};
  // Advanced by the font's width table, as the program draws.
  auto advances = [&font](const char* line) {
    std::vector<INT> each;
    for (const char* c = line; *c; ++c) each.push_back(font.widths[std::uint8_t(*c)]);
    each.push_back(0);
    return each;
  };
  // ETO_OPAQUE fills the entire band with the background colour, not just the cells behind the
  // letters, and ETO_CLIPPED keeps the letters inside it.
  ExtTextOutA(memory, 0, firstTop, ETO_OPAQUE | ETO_CLIPPED, &band1, first, UINT(strlen(first)),
              advances(first).data());
  ExtTextOutA(memory, 0, firstTop + lineHeight, ETO_OPAQUE | ETO_CLIPPED, &band2, second,
              UINT(strlen(second)), advances(second).data());
  // GDI may hold drawing calls back in a batch, so they must be flushed before the bitmap's memory
  // is read directly.
  GdiFlush();
  std::vector<Colour> pixels(std::size_t(width) * height);
  const auto* rows = static_cast<const std::uint32_t*>(bits);
  // A 32-bit DIB pixel holds red in bits 16 to 23 and blue in the lowest byte, so the parts are
  // taken out and put together again as a Colour.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = Rgb(int(rows[i] >> 16 & 0xFF), int(rows[i] >> 8 & 0xFF), int(rows[i] & 0xFF));
  // A bitmap cannot be deleted while it is selected into a device context, so the old objects go
  // back first. The font belongs to the caller and is only deselected.
  SelectObject(memory, previousFont);
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

TEST_F(ControlsDialog, ATwoLineLabelIsCentredAndPaintsItsWholeArea) {
  const DialogRecord records[] = {
      {900, 0, 0, 100, 100, 200, 110, ""},
      {10, LabelKind, 0, 10, 10, 150, 40, "Ja\r\nWeiter"},
      {11, LabelKind, 0, 10, 60, 150, 30, ""},
  };
  Build(records, 3);
  // The cast gives null for a missing child as well as for one of another type, so the assertion
  // below covers both.
  auto* label = dynamic_cast<Label*>(dialog.Child(10));
  auto* empty = dynamic_cast<Label*>(dialog.Child(11));
  ASSERT_TRUE(label && empty);
  ASSERT_EQ(NormalFont.lineHeight, 13);
  EXPECT_EQ(label->lineCount, 2);
  EXPECT_EQ(label->widestLine,
            std::max(TextWidth(NormalFont, "Ja"), TextWidth(NormalFont, "Weiter")));
  // A new text is copied and measured again.
  std::string three = "eins\r\nzwei\r\ndrei";
  empty->SetText(three.c_str());
  // Overwrites the caller's string after the call. A label that had kept the pointer would no
  // longer return the three lines.
  three.assign("xxxx");
  EXPECT_STREQ(empty->GetText(), "eins\r\nzwei\r\ndrei");
  EXPECT_EQ(empty->lineCount, 3);
  EXPECT_EQ(empty->widestLine, std::max({TextWidth(NormalFont, "eins"), TextWidth(NormalFont, "zwei"),
                                        TextWidth(NormalFont, "drei")}));
  empty->SetText("");

  // Without smoothing the screen and a memory bitmap draw the same pixels.
  Font plain;
  CreateFont(plain, nullptr, "Tahoma", 8, FontStyleNormal, NONANTIALIASED_QUALITY);
  // The offset 7 used below is worked out from a line height of 13, so another height stops the
  // test here and not in a puzzling pixel comparison.
  ASSERT_EQ(plain.lineHeight, 13);
  const Colour ink = Rgb(0, 0, 128), paper = Rgb(255, 255, 215);
  label->SetFont(plain);
  label->SetColours(ink, paper);
  empty->SetColours(ink, Rgb(10, 200, 30));
  PumpFor(100);
  ScreenArea shown = Capture(*label);
  // (40 - 2 * 13) / 2: the lines start 7 pixels below the top.
  std::vector<Colour> expected = ReferenceLabel(plain, 150, 40, ink, paper, "Ja", "Weiter", 7);
  int differing = 0;
  // Each comparison adds 0 or 1, which gives one total for the 6000 pixels instead of a message
  // for each.
  for (std::size_t i = 0; i < expected.size(); ++i) differing += shown.pixels[i] != expected[i];
  EXPECT_EQ(differing, 0);
  // Two blank pictures would also match, so this makes sure that text was really drawn. Without
  // smoothing, letter pixels have exactly the ink colour and can be counted.
  int inked = 0;
  for (Colour pixel : shown.pixels) inked += pixel == ink;
  EXPECT_GT(inked, 20);
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 150; ++column)
      ASSERT_EQ(shown.At(column, row), paper) << column << "," << row;

  ScreenArea blank = Capture(*empty);
  for (Colour pixel : blank.pixels) ASSERT_EQ(pixel, Rgb(10, 200, 30));
  // The label lives on until TearDown, but this font is local to the test, so the label gets
  // NormalFont back before the font is destroyed.
  label->SetFont(NormalFont);
  DestroyFont(plain);
}

TEST_F(ControlsDialog, AnImageViewTakesTheSizeOfItsImage) {
  // Both image records give a size other than 32 by 32. The named image overrides its record's 16
  // by 16, while the view without an image keeps 20 by 20 and paints white.
  const DialogRecord records[] = {
      {900, 0, 0, 100, 100, 200, 80, ""},
      {0, ImageKind, 0, 5, 25, 16, 16, "askbmp"},
      {20, ImageKind, 0, 60, 25, 20, 20, ""},
  };
  Build(records, 3);
  View* asked = dialog.children[0];
  auto* blank = dynamic_cast<ImageView*>(dialog.Child(20));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(asked->width, 32);
  EXPECT_EQ(asked->height, 32);
  EXPECT_EQ(blank->width, 20);
  EXPECT_EQ(blank->height, 20);

  const Image& image = SkinImages.GetSkinImage("askbmp");
  ScreenArea shown = Capture(*asked);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(shown.At(x, y), PixelToColour(image.Pixel(x, y))) << x << "," << y;
  ScreenArea white = Capture(*blank);
  for (Colour pixel : white.pixels) ASSERT_EQ(pixel, WhiteColour);

  // A later image replaces the size and the picture.
  blank->SetImage("warnbmp");
  // The new picture reaches the screen only when the paint message is handled, so messages are
  // pumped before the capture.
  PumpFor(100);
  EXPECT_EQ(blank->width, 32);
  const Image& warning = SkinImages.GetSkinImage("warnbmp");
  ScreenArea replaced = Capture(*blank);
  for (int y = 0; y < 32; y += 5)
    for (int x = 0; x < 32; x += 5)
      EXPECT_EQ(replaced.At(x, y), PixelToColour(warning.Pixel(x, y))) << x << "," << y;
}

// --- DDE -----------------------------------------------------------------------

struct DdeReply {
  UINT message;
  // DDE messages carry the sender's window in wParam.
  HWND from;
  std::string application, topic;  // acknowledged conversation request
  UINT_PTR status = 0, handle = 0;  // acknowledged execute
};
// Global because the window procedure has no access to the fixture. Both client windows add to it,
// so the test clears it before each step it wants to look at alone.
std::vector<DdeReply> replies;
// WM_DDE_ACK packs its lParam in two ways: two atoms when it answers a conversation request, a
// packed status and handle when it answers an execute. The message itself does not tell which, so
// Initiate sets this flag around its call.
bool awaitingInitiateAck = false;

LRESULT CALLBACK ClientProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DDE_ACK) {
    DdeReply reply{message, reinterpret_cast<HWND>(wParam)};
    if (awaitingInitiateAck) {
      char name[MAX_PATH + 1] = {};
      GlobalGetAtomNameA(LOWORD(lParam), name, sizeof name);
      reply.application = name;
      GlobalGetAtomNameA(HIWORD(lParam), name, sizeof name);
      reply.topic = name;
      // The window that receives this acknowledgement has to release its atoms, after the names
      // have been read.
      GlobalDeleteAtom(LOWORD(lParam));
      GlobalDeleteAtom(HIWORD(lParam));
    } else {
      // The values must be unpacked before FreeDDElParam releases what lParam refers to.
      UnpackDDElParam(WM_DDE_ACK, lParam, &reply.status, &reply.handle);
      FreeDDElParam(WM_DDE_ACK, lParam);
    }
    replies.push_back(reply);
    return 0;
  }
  if (message == WM_DDE_TERMINATE) {
    replies.push_back(DdeReply{message, reinterpret_cast<HWND>(wParam)});
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateClient() {
  // A class name can be registered only once per module, and the test creates two windows of this
  // class.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ClientProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ControlsDdeClient";
    RegisterClassA(&windowClass);
    registered = true;
  }
  return CreateWindowExA(0, "ControlsDdeClient", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Sends the conversation request; the acknowledgements arrive during the call.
void Initiate(HWND server, HWND client, const char* application, const char* topic) {
  // Sent, not posted, so ClientProcedure runs nested inside SendMessageA and the flag needs to be
  // set only for that long. The atoms added here are released here; those in an acknowledgement
  // are released by ClientProcedure.
  ATOM applicationAtom = GlobalAddAtomA(application), topicAtom = GlobalAddAtomA(topic);
  awaitingInitiateAck = true;
  SendMessageA(server, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client),
               MAKELPARAM(applicationAtom, topicAtom));
  awaitingInitiateAck = false;
  GlobalDeleteAtom(applicationAtom);
  GlobalDeleteAtom(topicAtom);
}

// Returns the block still allocated, and the caller frees it after looking at the reply. The + 1
// copies the terminating zero too.
HGLOBAL Execute(HWND server, HWND client, const char* command) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, strlen(command) + 1);
  std::memcpy(GlobalLock(memory), command, strlen(command) + 1);
  GlobalUnlock(memory);
  // Execute is posted, unlike the conversation request, so both the server's handling and its
  // acknowledgement need the pumping that follows.
  PostMessageA(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client),
               reinterpret_cast<LPARAM>(memory));
  PumpFor(100);
  return memory;
}

TEST_F(ControlsDialog, AnswersTheOpenFileConversation) {
  const DialogRecord records[] = {{900, 0, 0, 100, 100, 100, 60, ""}};
  Build(records, 1);
  HWND server = dialog.host->handle;
  HWND client = CreateClient(), stranger = CreateClient();
  char program[MAX_PATH + 1] = {};
  // The server answers only to the path of its own program, which here is the test executable,
  // since the dialog lives in the same process.
  GetModuleFileNameA(nullptr, program, sizeof program);
  replies.clear();

  // Requests for another program or another topic get no answer.
  Initiate(server, client, "C:\\Programme\\anderes.exe", "openfile");
  Initiate(server, client, program, "system");
  EXPECT_TRUE(replies.empty());

  // The different capitals check that the topic is matched without regard to case. Atoms ignore
  // case too and keep the spelling first added, hence the _stricmp on the topic that comes back.
  Initiate(server, client, program, "OpenFile");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].message, UINT(WM_DDE_ACK));
  EXPECT_EQ(replies[0].from, server);
  EXPECT_STREQ(replies[0].application.c_str(), program);
  EXPECT_EQ(_stricmp(replies[0].topic.c_str(), "openfile"), 0);

  replies.clear();
  const char* command = "[open(\"C:\\Daten\\Brief.txt\")]";
  HGLOBAL memory = Execute(server, client, command);
  EXPECT_EQ(dialog.opened, std::vector<std::string>{command});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].message, UINT(WM_DDE_ACK));
  EXPECT_EQ(replies[0].from, server);
  // 0x8000 is the bit of the status word that says the command was accepted. A refusal is also a
  // WM_DDE_ACK, but with this bit clear.
  EXPECT_EQ(replies[0].status & 0x8000, 0x8000u);
  // The handle comes back with the reply, which tells the client which block is finished with.
  EXPECT_EQ(replies[0].handle, reinterpret_cast<UINT_PTR>(memory));
  GlobalFree(memory);

  // A window that opened no conversation is refused.
  replies.clear();
  memory = Execute(server, stranger, "[open(\"C:\\fremd.txt\")]");
  // Still 1 from the accepted command above, so the stranger's command did not reach OpenFile.
  EXPECT_EQ(dialog.opened.size(), 1u);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status & 0x8000, 0u);
  GlobalFree(memory);

  // Ending the conversation is answered in kind, and ends it.
  replies.clear();
  PostMessageA(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
  PumpFor(100);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].message, UINT(WM_DDE_TERMINATE));
  EXPECT_EQ(replies[0].from, server);
  replies.clear();
  // The same client and command as in the accepted case, so only the ended conversation can
  // account for the count staying at 1.
  memory = Execute(server, client, command);
  EXPECT_EQ(dialog.opened.size(), 1u);
  GlobalFree(memory);

  DestroyWindow(client);
  DestroyWindow(stranger);
}

}  // namespace
