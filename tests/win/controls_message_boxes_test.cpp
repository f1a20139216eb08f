// The notice, confirmation and input boxes under Wine, over a real owner
// window, driven by real clicks and keys: each box built anew at every
// opening, centred on its owner and disabling it while shown, grown to its
// text (window sizes read back, buttons found on the screen), and closed by
// its buttons, Enter, Esc, its letters and the caption's close button with
// the right answer sent to the owner. The input box's text limit shows
// "Text ist zu lang" through the setup log's notice operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/caption_bar.h"
#include "controls/dialog.h"
#include "controls/edit_field.h"
#include "controls/message_boxes.h"
#include "support/controls_helpers.h"
#include "files/setup_log.h"
#include "toolkit/draw_surface.h"

namespace {

using Answer = std::pair<int, int>;

// A setup log whose notice operation opens the given box, current while it
// lives.
class NoticeLog {
 public:
  explicit NoticeLog(NoticeBox& box) : previous(CurrentLog) {
    log.SetNoticeBox(&box);
    CurrentLog = &log;
  }
  ~NoticeLog() { CurrentLog = previous; }

 private:
  SetupLog log;
  Log* previous;
};

// The window the boxes answer: records the commands it receives.
class OwnerWindow : public Dialog {
 public:
  std::vector<Answer> answers;
  // What the owner does with an answer besides recording it.
  std::function<void(int code, int source)> react;
  void Command(int code, int source) override {
    answers.emplace_back(code, source);
    if (react) react(code, source);
  }
};

const DialogRecord OwnerTemplate[] = {
    {5400, 0, 0, 150, 120, 500, 300, ""},
    {0, CaptionBarKind, 4, 0, 0, 500, 20, "Besitzer"},
};

RECT Outer(HWND handle) {
  RECT rect = {};
  GetWindowRect(handle, &rect);
  return rect;
}

// Width of one line in the normal font, measured by GDI.
int LineWidth(const std::string& line) {
  HGDIOBJ previous = SelectObject(DisplayContext, NormalFont.handle);
  SIZE size = {};
  GetTextExtentPoint32A(DisplayContext, line.c_str(), int(line.size()), &size);
  SelectObject(DisplayContext, previous);
  return size.cx;
}

// Lines (split at CR LF) and the widest of them.
std::pair<int, int> LinesAndWidest(const std::string& text) {
  int lines = 1, widest = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    widest = std::max(widest, LineWidth(text.substr(start, end - start)));
    if (end == std::string::npos) break;
    ++lines;
    start = end + 2;
  }
  return {lines, widest};
}

enum class Action { ClickFirst, ClickSecond, Enter, Escape, CaptionClose, AltF4, KeyJ, KeyY, KeyN, TabEnter };

const char* ActionName(Action action) {
  switch (action) {
    case Action::ClickFirst: return "click on the first button";
    case Action::ClickSecond: return "click on the second button";
    case Action::Enter: return "Enter";
    case Action::Escape: return "Esc";
    case Action::CaptionClose: return "caption close button";
    case Action::AltF4: return "Alt+F4";
    case Action::KeyJ: return "J";
    case Action::KeyY: return "y";
    case Action::KeyN: return "n";
    case Action::TabEnter: return "Tab, then Enter";
  }
  return "?";
}

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
    BuildDialog(owner, OwnerTemplate, 2, WindowKind::Main);
    owner.host->ShowMain("Besitzer");
    SetForegroundWindow(owner.host->handle);
    PumpFor(100);
  }
  void TearDown() override {
    ReleaseLeft();
    for (ModalBox* box : {static_cast<ModalBox*>(&notice), static_cast<ModalBox*>(&ConfirmDialog),
                          static_cast<ModalBox*>(&InputDialog)}) {
      box->Close();
      box->Done();
    }
    if (owner.host) {
      owner.Close();
      owner.Done();
    }
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  // The box is on the screen, active, and its owner window disabled.
  void ExpectOpen(ModalBox& box) {
    PumpFor(100);
    ASSERT_NE(box.host, nullptr);
    ASSERT_TRUE(IsWindowVisible(box.host->handle));
    EXPECT_EQ(GetActiveWindow(), box.host->handle);
    EXPECT_FALSE(IsWindowEnabled(owner.host->handle));
  }
  // Hidden again, its controls gone and the owner back in use.
  void ExpectClosed(ModalBox& box) {
    PumpFor(100);
    EXPECT_FALSE(box.Shown());
    EXPECT_EQ(box.Count(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner.host->handle));
    EXPECT_EQ(TopWindow, owner.host);
  }
  // The box sits centred on the owner, as Window::CenterOnOwner places it.
  void ExpectCentred(ModalBox& box) {
    RECT o = Outer(owner.host->handle), b = Outer(box.host->handle);
    int w = b.right - b.left, h = b.bottom - b.top;
    EXPECT_EQ(b.left, o.left + (o.right - o.left - w) / 2);
    EXPECT_EQ(b.top, o.top + (o.bottom - o.top - h) / 2);
  }
  POINT Screen(ModalBox& box, int innerX, int innerY) {
    RECT outer = Outer(box.host->handle);
    return POINT{outer.left + box.host->border + innerX, outer.top + box.host->border + innerY};
  }
  void Click(ModalBox& box, std::uint16_t id) {
    View* view = box.Child(id);
    ASSERT_NE(view, nullptr);
    POINT at = Screen(box, view->x + view->width / 2, view->y + view->height / 2);
    ClickAt(at.x, at.y);
  }
  void ClickCaptionClose(ModalBox& box) {
    POINT at = Screen(box, box.width - 10, 10);
    ClickAt(at.x, at.y);
  }
  // A push button found on the screen where the box says it is: its white
  // outer edge lines start at (x, y), the dialog grey lies just outside.
  void ExpectButtonAt(ModalBox& box, int x, int y, int width) {
    POINT at = Screen(box, x, y);
    ScreenArea area(at.x - 1, at.y - 1, width + 2, 14);
    EXPECT_EQ(area.At(width / 2 + 1, 1), Rgb(255, 255, 255)) << "top edge";
    EXPECT_EQ(area.At(1, 12), Rgb(255, 255, 255)) << "left edge";
    EXPECT_EQ(area.At(width / 2 + 1, 0), BackgroundColour) << "above";
    EXPECT_EQ(area.At(0, 12), BackgroundColour) << "left of it";
  }
  void Act(ModalBox& box, Action action, std::uint16_t first, std::uint16_t second) {
    switch (action) {
      case Action::ClickFirst: Click(box, first); break;
      case Action::ClickSecond: Click(box, second); break;
      case Action::Enter: TypeKey(VK_RETURN); break;
      case Action::Escape: TypeKey(VK_ESCAPE); break;
      case Action::CaptionClose: ClickCaptionClose(box); break;
      case Action::AltF4: TypeKey(VK_F4, VK_MENU); break;
      case Action::KeyJ: TypeKey('J', VK_SHIFT); break;
      case Action::KeyY: TypeKey('Y'); break;
      case Action::KeyN: TypeKey('N'); break;
      case Action::TabEnter:
        TypeKey(VK_TAB);
        TypeKey(VK_RETURN);
        break;
    }
    PumpFor(100);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      SHORT scan = VkKeyScanA(c);
      TypeKey(std::uint8_t(scan & 0xFF), (scan & 0x100) ? VK_SHIFT : 0);
    }
  }
  void PutOnClipboard(HWND window, const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }

  OwnerWindow owner;
  NoticeBox notice;
};

// --- Notice box -----------------------------------------------------------------------

TEST_F(MessageBoxes, TheNoticeGrowsToItsTextIsBuiltAnewAndAnyAnswerClosesIt) {
  const std::string longLine =
      "Die Datei C:\\Programme\\Beispiel\\Daten\\sehr_langer_Name.dat konnte nicht "
      "geschrieben werden";
  struct Case {
    std::string message;
    Action close;
  } cases[] = {
      {longLine, Action::ClickFirst},
      {"Kurz", Action::Enter},  // after the long one: the template size again
      {"Erste Zeile\r\nZweite Zeile\r\nDritte Zeile", Action::Escape},
      {"Die Installation wurde erfolgreich beendet.", Action::CaptionClose},
      {"Noch eine", Action::AltF4},
  };
  HWND previous = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + ", closed by " + ActionName(c.close));
    notice.ShowNotice(c.message.c_str());
    ExpectOpen(notice);
    HWND window = notice.host->handle;
    EXPECT_NE(window, previous);
    if (previous) {
      EXPECT_FALSE(IsWindow(previous));
    }
    previous = window;
    EXPECT_STREQ(notice.ChildText(NoticeLabelId), c.message.c_str());

    auto [lines, widest] = LinesAndWidest(c.message);
    int dx = std::max(0, widest + 5 - 156);
    int dy = std::max(0, lines * NormalFont.lineHeight + 7 - 20);
    RECT outer = Outer(window), client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(outer.right - outer.left, 208 + dx);
    EXPECT_EQ(outer.bottom - outer.top, 88 + dy);
    EXPECT_EQ(client.right, 208 + dx);
    ExpectCentred(notice);
    // "OK" centred across the box and moved down by the extra height.
    ExpectButtonAt(notice, (204 + dx - 76) / 2, 52 + dy, 76);

    Act(notice, c.close, OkButtonId, OkButtonId);
    ExpectClosed(notice);
    EXPECT_TRUE(owner.answers.empty());
  }
}

TEST_F(MessageBoxes, ANoticeRequestedWhileOneIsShownFollowsIt) {
  notice.ShowNotice("Erste Mitteilung");
  ExpectOpen(notice);
  HWND first = notice.host->handle;
  notice.ShowNotice("Zweite Mitteilung\r\nmit zwei Zeilen");
  PumpFor(50);
  EXPECT_EQ(notice.host->handle, first);
  EXPECT_STREQ(notice.ChildText(NoticeLabelId), "Erste Mitteilung");

  TypeKey(VK_RETURN);
  ExpectOpen(notice);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_STREQ(notice.ChildText(NoticeLabelId), "Zweite Mitteilung\r\nmit zwei Zeilen");
  RECT outer = Outer(notice.host->handle);
  EXPECT_EQ(outer.bottom - outer.top, 88 + 2 * NormalFont.lineHeight + 7 - 20);
  ExpectCentred(notice);

  Click(notice, OkButtonId);
  ExpectClosed(notice);
}

TEST_F(MessageBoxes, TheLogsNoticeOperationShowsTheNoticeBox) {
  {
    NoticeLog log(notice);
    CurrentLog->ShowMessage("Text ist zu lang");
  }
  ExpectOpen(notice);
  EXPECT_STREQ(notice.ChildText(NoticeLabelId), "Text ist zu lang");
  // The text is on the screen: dark pixels inside the label.
  View* label = notice.Child(NoticeLabelId);
  POINT at = Screen(notice, label->x, label->y);
  ScreenArea area(at.x, at.y, label->width, label->height);
  EXPECT_TRUE(std::any_of(area.pixels.begin(), area.pixels.end(),
                          [](Colour c) { return Grey(c) < 100; }));
  TypeKey(VK_ESCAPE);
  ExpectClosed(notice);
}

// --- Confirmation box -----------------------------------------------------------------

TEST_F(MessageBoxes, TheConfirmationAnswersYesWithItsCodeAndNoWithTheNegatedCode) {
  struct Case {
    Action action;
    int answer;
  } cases[] = {
      {Action::ClickFirst, 1825},   {Action::ClickSecond, -1825}, {Action::Enter, 1825},
      {Action::Escape, -1825},      {Action::KeyJ, 1825},         {Action::KeyY, 1825},
      {Action::KeyN, -1825},        {Action::CaptionClose, -1825}, {Action::AltF4, -1825},
      {Action::TabEnter, -1825},  // Enter on the focused "Nein"
  };
  HWND previous = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(ActionName(c.action));
    owner.answers.clear();
    AskConfirm(&owner, 1825, "Wollen Sie das folgende Verzeichnis löschen\r\nC:\\Temp\\Alt");
    ExpectOpen(ConfirmDialog);
    EXPECT_NE(ConfirmDialog.host->handle, previous);
    previous = ConfirmDialog.host->handle;
    EXPECT_STREQ(ConfirmDialog.ChildText(YesButtonId), "Ja");
    EXPECT_STREQ(ConfirmDialog.ChildText(NoButtonId), "Nein");
    ExpectCentred(ConfirmDialog);
    Act(ConfirmDialog, c.action, YesButtonId, NoButtonId);
    ExpectClosed(ConfirmDialog);
    EXPECT_EQ(owner.answers, (std::vector<Answer>{{915, c.answer}}));
  }
}

TEST_F(MessageBoxes, ALongQuestionWidensTheConfirmationAndRespacesItsButtons) {
  struct Case {
    const char* question;
    const char* yes;
    const char* no;
  } cases[] = {
      {"Kurz?", nullptr, nullptr},
      {"Wollen Sie das folgende Verzeichnis mit allen seinen Dateien wirklich löschen?", nullptr,
       nullptr},
      {"Zwei\r\nZeilen\r\nund eine dritte", "Löschen", "Behalten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    AskConfirm(&owner, 7, c.question, c.yes, c.no);
    ExpectOpen(ConfirmDialog);
    auto [lines, widest] = LinesAndWidest(c.question);
    int dx = std::max(0, widest + 5 - 132);
    int dy = std::max(0, lines * NormalFont.lineHeight + 7 - 40);
    RECT outer = Outer(ConfirmDialog.host->handle);
    EXPECT_EQ(outer.right - outer.left, 184 + dx);
    EXPECT_EQ(outer.bottom - outer.top, 104 + dy);
    ExpectCentred(ConfirmDialog);
    int d = (180 + dx - 72 - 72) / 3;
    ExpectButtonAt(ConfirmDialog, d, 68 + dy, 72);
    ExpectButtonAt(ConfirmDialog, 2 * d + 72, 68 + dy, 72);
    EXPECT_STREQ(ConfirmDialog.ChildText(YesButtonId), c.yes ? c.yes : "Ja");
    EXPECT_STREQ(ConfirmDialog.ChildText(NoButtonId), c.no ? c.no : "Nein");
    TypeKey(VK_ESCAPE);
    ExpectClosed(ConfirmDialog);
  }
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{915, -7}, {915, -7}, {915, -7}}));
}

// --- Input box ------------------------------------------------------------------------

TEST_F(MessageBoxes, TheInputBoxSendsTheEnteredTextAndCancelSendsNothing) {
  struct Case {
    const char* initial;
    std::string typed;
    Action action;
    bool sent;
    const char* result;  // the result text afterwards
  } cases[] = {
      {"", "Neu 1", Action::Enter, true, "Neu 1"},
      {"", "anders", Action::Escape, false, "Neu 1"},
      {"Alt", "x", Action::ClickSecond, false, "Neu 1"},  // "Abbrechen"
      {"Alt", "", Action::CaptionClose, false, "Neu 1"},
      {"Alt", "er", Action::TabEnter, true, "Alter"},  // Tab to "OK", Enter
      {"", "", Action::Enter, true, ""},  // an empty input is an answer too
      {"Alt", "", Action::ClickFirst, true, "Alt"},  // "OK"
  };
  HWND previous = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ActionName(c.action)) + " after typing \"" + c.typed + "\"");
    owner.answers.clear();
    AskText(&owner, 1830, "Verzeichnis erzeugen", c.initial);
    ExpectOpen(InputDialog);
    EXPECT_NE(InputDialog.host->handle, previous);
    previous = InputDialog.host->handle;
    ExpectCentred(InputDialog);
    EXPECT_STREQ(InputDialog.ChildText(InputTitleId), "Verzeichnis erzeugen");
    EXPECT_STREQ(InputDialog.ChildText(InputFieldId), c.initial);
    ASSERT_EQ(FocusView, InputDialog.Child(InputFieldId));
    // Typed at the end of the initial text.
    TypeKey(VK_END);
    Type(c.typed);
    Act(InputDialog, c.action, OkButtonId, CancelButtonId);
    ExpectClosed(InputDialog);
    const std::vector<Answer> expected =
        c.sent ? std::vector<Answer>{{910, 1830}} : std::vector<Answer>{};
    EXPECT_EQ(owner.answers, expected);
    EXPECT_STREQ(InputDialog.resultText, c.result);
    EXPECT_STREQ(InputDialog.initialText, c.initial);
  }
}

TEST_F(MessageBoxes, EnterWithTooLongATextShowsTheNoticeAndKeepsTheBoxOpen) {
  NoticeLog log(notice);
  std::strcpy(InputDialog.resultText, "vorher");

  AskText(&owner, 1840, "Datei oder Verzeichnis umbenennen", "Name");
  ExpectOpen(InputDialog);
  auto* field = static_cast<EditField*>(InputDialog.Child(InputFieldId));
  PutOnClipboard(InputDialog.host->handle, std::string(600, 'a'));
  TypeKey(VK_HOME);
  TypeKey('V', VK_CONTROL);
  PumpFor(50);
  ASSERT_EQ(std::strlen(field->GetText()), 604u);

  TypeKey(VK_RETURN);
  PumpFor(100);
  // The notice over the input box, which stays open and disabled under it.
  ASSERT_TRUE(notice.Shown());
  EXPECT_STREQ(notice.ChildText(NoticeLabelId), "Text ist zu lang");
  EXPECT_EQ(GetActiveWindow(), notice.host->handle);
  EXPECT_TRUE(IsWindowVisible(InputDialog.host->handle));
  EXPECT_FALSE(IsWindowEnabled(InputDialog.host->handle));
  EXPECT_FALSE(IsWindowEnabled(owner.host->handle));
  EXPECT_TRUE(owner.answers.empty());
  EXPECT_STREQ(InputDialog.resultText, "vorher");

  // Closing the notice gives the input box back, the whole text selected
  // in the focused field.
  TypeKey(VK_RETURN);
  PumpFor(100);
  EXPECT_FALSE(notice.Shown());
  EXPECT_TRUE(IsWindowEnabled(InputDialog.host->handle));
  EXPECT_EQ(GetActiveWindow(), InputDialog.host->handle);
  EXPECT_FALSE(IsWindowEnabled(owner.host->handle));
  EXPECT_EQ(FocusView, field);
  EXPECT_EQ(field->edit.SelectionStart(), 0u);
  EXPECT_EQ(field->edit.SelectionLength(), 604u);
  // Shown selected: the text area is mostly the selection colour (the rest
  // is its white text).
  POINT at = Screen(InputDialog, field->x + 3, field->y + 2);
  ScreenArea text(at.x, at.y, field->width - 6, field->height - 4);
  auto selected = std::count(text.pixels.begin(), text.pixels.end(), Rgb(100, 100, 192));
  EXPECT_GT(selected, std::ptrdiff_t(text.pixels.size() / 2));

  // 512 characters fit: typed over the selection, they are the answer.
  PutOnClipboard(InputDialog.host->handle, std::string(512, 'b'));
  TypeKey('V', VK_CONTROL);
  TypeKey(VK_RETURN);
  ExpectClosed(InputDialog);
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{910, 1840}}));
  EXPECT_EQ(InputDialog.resultText, std::string(512, 'b'));
  EXPECT_STREQ(InputDialog.initialText, "Name");
}

// An owner may ask again while it handles the answer, from inside the very
// click or key that closed the box: the new box must come up whole and
// answer in its turn.
TEST_F(MessageBoxes, AnOwnerCanAskAgainWhileHandlingTheAnswer) {
  owner.react = [](int code, int source) {
    if (code == 915 && source == 5) AskConfirm(nullptr, 0, "Noch einmal?");
    if (code == 910 && source == 1) AskText(nullptr, 0, "Zweiter", "zwei");
  };
  AskConfirm(&owner, 5, "Erste Frage?");
  ExpectOpen(ConfirmDialog);
  HWND first = ConfirmDialog.host->handle;
  Click(ConfirmDialog, YesButtonId);
  ExpectOpen(ConfirmDialog);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_STREQ(ConfirmDialog.ChildText(ConfirmLabelId), "Noch einmal?");
  EXPECT_EQ(ConfirmDialog.Count(), 5);
  ExpectCentred(ConfirmDialog);
  // Owner disabled once only: one refusal gives it back.
  TypeKey('N');
  ExpectClosed(ConfirmDialog);
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{915, 5}}));

  owner.answers.clear();
  AskText(&owner, 1, "Erster", "");
  ExpectOpen(InputDialog);
  first = InputDialog.host->handle;
  Type("eins");
  TypeKey(VK_RETURN);
  ExpectOpen(InputDialog);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_STREQ(InputDialog.resultText, "eins");
  EXPECT_STREQ(InputDialog.ChildText(InputTitleId), "Zweiter");
  EXPECT_STREQ(InputDialog.ChildText(InputFieldId), "zwei");
  EXPECT_EQ(InputDialog.Count(), 5);
  EXPECT_EQ(FocusView, InputDialog.Child(InputFieldId));
  Click(InputDialog, OkButtonId);
  ExpectClosed(InputDialog);
  EXPECT_STREQ(InputDialog.resultText, "zwei");
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{910, 1}}));
}

}  // namespace
