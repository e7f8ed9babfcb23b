// The shell's dialogs: message-box styles as buttons, size and background brush; the
// password box's acceptance table; the prompt's length limit; the popup and MSGDELAY;
// the string loader's three buffers and the error reports.
#include "shell/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "funcky/funcky.h"
#include "script/builtins/output.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "shell/sysblock.h"
#include "shell_fixture.h"
#include "win16/user.h"

namespace shell::testing {
namespace {

using namespace w16;

struct BoxLook {
  bool cancelShown;
  int width, height;  // of the window
  HBRUSH background;
  RECT ok;  // OK button, dialog client coordinates
};

class Boxes : public ShellFixture {
 protected:
  BoxLook show(int style) {
    BoxLook look{};
    h.on_dialog("MSGDLG", [&](plat::testing::DialogDriver& d) {
      look.cancelShown = IsWindowVisible(d.item(IDCANCEL));
      RECT r;
      GetWindowRect(d.hwnd(), &r);
      look.width = r.right - r.left, look.height = r.bottom - r.top;
      HDC dc = GetDC(d.hwnd());
      look.background = HBRUSH(static_cast<uint16_t>(
          SendMessage(d.hwnd(), WM_CTLCOLOR, dc.value, MAKELPARAM(d.hwnd().value, CTLCOLOR_DLG))));
      ReleaseDC(d.hwnd(), dc);
      GetWindowRect(d.item(IDOK), &look.ok);
      POINT topLeft{look.ok.left, look.ok.top};
      ScreenToClient(d.hwnd(), &topLeft);
      look.ok = {topLeft.x, topLeft.y, 0, 0};
      d.click(IDOK);
    });
    EXPECT_EQ(MSGDLG(HWND(), style, "Title", "Text"), 1);
    return look;
  }
  int baseW() { return LOWORD(GetDialogBaseUnits()); }
  int baseH() { return HIWORD(GetDialogBaseUnits()); }
};

TEST_F(Boxes, StyleWordChoosesButtonsSizeAndBrush) {
  const DisplayInfo& d = globals().display;
  const BoxLook plain = show(0);
  EXPECT_TRUE(plain.cancelShown);
  EXPECT_EQ(plain.background, d.faceBrush);

  struct Case {
    int style;
    bool cancel;
    HBRUSH brush;
  };
  for (const Case c : {Case{0x100, false, d.faceBrush}, Case{1, true, d.blueBrush},
                       Case{3, true, d.blueBrush}, Case{2, true, d.greenBrush}, Case{4, true, d.warnBrush},
                       Case{8, true, d.redBrush}, Case{0x20, true, d.faceBrush}}) {
    const BoxLook look = show(c.style);
    EXPECT_EQ(look.cancelShown, c.cancel) << c.style;
    EXPECT_EQ(look.background, c.brush) << c.style;
    EXPECT_EQ(look.width, plain.width) << c.style;
    EXPECT_EQ(look.height, plain.height) << c.style;
  }
  const BoxLook small = show(0x10);
  EXPECT_EQ(small.height, baseH() * 75 / 8);
  EXPECT_EQ(small.width, plain.width);
  EXPECT_EQ(show(0x50).height, small.height);  // the small layout wins over the wide one

  const BoxLook wide = show(0x40);
  EXPECT_EQ(wide.width, plain.width + baseW() * 30 / 4);
  EXPECT_EQ(wide.height, baseH() * 175 / 8);
  EXPECT_EQ(wide.ok.left, baseW() * 184 / 4);
  EXPECT_EQ(wide.ok.top, baseH() * 15 / 8);
  EXPECT_EQ(show(0xC0).ok.top, baseH() * 40 / 8);
}

TEST_F(Boxes, CancelAnswersZeroAndAMissingOwnerIsFine) {
  recordBoxes(IDCANCEL);
  EXPECT_EQ(MSGDLG(HWND(), -5, "Exit Corvane?", "Select OK to exit Corvane, or CANCEL to continue."), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Exit Corvane?");
}

TEST_F(Boxes, CentredBoxSitsOnTheScreenCentre) {
  RECT r{};
  h.on_dialog("MSGDLG", [&](plat::testing::DialogDriver& d) {
    GetWindowRect(d.hwnd(), &r);
    d.click(IDOK);
  });
  MSGDLG(HWND(), 0x200, "t", "x");
  EXPECT_EQ((r.left + r.right) / 2, globals().display.centerX);
  EXPECT_EQ((r.top + r.bottom) / 2, globals().display.centerY);
}

// The look of a warning box (checked by eye once, kept as a golden image): the pattern
// background, the doubled raised edge, the filled bevel and the sunken frame of the text.
TEST_F(Boxes, WarningBoxMatchesItsGoldenImage) {
  long differing = -2;
  h.on_dialog("MSGDLG", [&](plat::testing::DialogDriver& d) {
    h.pump();
    differing = plat::testing::Harness::compare_golden(h.framebuffer(),
                                                       CORVANE_TEST_DATA "/msgdlg_warn_small_centred.png");
    d.click(IDOK);
  });
  MSGDLG(HWND(), 0x200 | 0x10 | 0x4, "FILE ERROR",
         "GetSysDataCounter(): Unable to locate SYSCONFIGDATA information.");
  EXPECT_EQ(differing, 0);
}

class Passwords : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(encodePasswordField("Kiwi", firstBytes));
    ASSERT_TRUE(encodePasswordField("x|y|1", secondBytes));
    ASSERT_TRUE(encodePasswordField("Overlord", globals().system.password(sysblock::kSuperPassword)));
    recordBoxes();
  }
  // Types `entry` into the box (or cancels with a null entry) and answers its result.
  int ask(const char* entry, const char* title = "Administrative Override") {
    shown = 0;
    h.on_dialog("PASSWORDDLG", [&](plat::testing::DialogDriver& d) {
      ++shown;
      caption = d.caption();
      if (!entry) return d.click(IDCANCEL);
      d.set_text(268, entry);
      typed = d.text(268);
      d.click(IDOK);
    });
    return PasswordDlg(HWND(), title, first, second, "superpass", 1);
  }
  std::span<const uint8_t, kPasswordFieldSize> first{firstBytes, kPasswordFieldSize};
  std::span<const uint8_t, kPasswordFieldSize> second{secondBytes, kPasswordFieldSize};
  uint8_t firstBytes[kPasswordFieldSize];
  uint8_t secondBytes[kPasswordFieldSize];
  int shown = 0;
  std::string caption, typed;
};

TEST_F(Passwords, AcceptanceTable) {
  struct Case {
    const char* entry;
    int result;
  };
  const Case cases[] = {
      {"kiwi", 1},  {"KIWI", 1}, {"x|y|1", 1}, {"overLORD", 1}, {"x", 0},
      {"kiwi|", 0}, {"", 0},     {"Kiwis", 0}, {"x|y", 0},
  };
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_EQ(ask(c.entry), c.result) << c.entry;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "Administrative Override");
    if (c.result) {
      EXPECT_TRUE(boxes.empty()) << c.entry;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.entry;
      EXPECT_EQ(boxes[0], (std::pair<std::string, std::string>{
                              "Access Denied", "You must specify a proper password in order to proceed."}));
    }
  }
  EXPECT_EQ(ask(nullptr), 0);
  EXPECT_TRUE(boxes.size() <= 1);
}

TEST_F(Passwords, FifteenCharactersAreTakenAndAdminModeSkipsTheBox) {
  ASSERT_TRUE(encodePasswordField("ABCDEFGHIJKLMNO", firstBytes));
  EXPECT_EQ(ask("abcdefghijklmnoP"), 1);
  EXPECT_EQ(typed, "abcdefghijklmno");
  EXPECT_EQ(ask("a|b|c|d|e", "t|i|t|l|e"), 0);
  EXPECT_EQ(caption, "t|i|t|l|e");
  globals().adminMode = 1;
  EXPECT_EQ(ask("wrong"), 1);
  EXPECT_EQ(shown, 0);
}

using Prompt = ShellFixture;

TEST_F(Prompt, ReturnsAtMostTheMaximumLengthAndNullWhenCancelled) {
  h.on_dialog("PROMPTDLG", [&](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.caption(), "Name|of|it");
    EXPECT_EQ(d.text(268), "start");
    d.set_text(268, "abcdefgh");
    d.click(IDOK);
  });
  char* text = PromptDlg(HWND(), "Name|of|it", "start|9", 5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abcde");
  funcky::farFree(text);
  h.on_dialog("PROMPTDLG", [&](plat::testing::DialogDriver& d) { d.click(IDCANCEL); });
  EXPECT_EQ(PromptDlg(HWND(), "t", "", 10), nullptr);
}

using Popup = ShellFixture;

TEST_F(Popup, SecondShowOnlyReplacesTheTextAndZeroCloses) {
  ASSERT_EQ(MSGPOPUP(1, "Loading"), 1);
  HWND popup = globals().popupWindow;
  ASSERT_TRUE(IsWindow(popup));
  EXPECT_EQ(MSGPOPUP(1, std::string(200, 'x').c_str()), 1);
  EXPECT_EQ(globals().popupWindow, popup);
  EXPECT_EQ(globals().popupText, std::string(127, 'x'));
  EXPECT_EQ(MSGPOPUP(0, nullptr), 1);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(globals().popupWindow);
}

// With no other script task the wait sleeps to its end: slices that leave the clock alone
// are not run over and over. (A wait that spun would end only by the escape below.)
TEST_F(Popup, DelayShowsTheTextAndSleepsToItsEnd) {
  static plat::testing::Harness* harness;
  static int slices;
  static std::string seen;
  harness = &h;
  slices = 0;
  seen.clear();
  services().switchTask = [] {
    if (globals().popupWindow) seen = globals().popupText;
    if (++slices > 1000) harness->clock().advance(1000);
  };
  EXPECT_EQ(MSGDELAY(0, ""), 1);
  EXPECT_EQ(slices, 0);
  for (int negative : {-1, 0xFFFF}) {  // the count is signed 16 bits: both are -1
    const uint32_t start = h.now();
    EXPECT_EQ(MSGDELAY(negative, ""), 1);
    EXPECT_EQ(h.now(), start);
  }
  const uint32_t start = h.now();
  EXPECT_EQ(MSGDELAY(1000, "DEBUG: accessing CORVA.INI file..."), 1);
  EXPECT_EQ(h.now() - start, 1000u);
  EXPECT_GE(slices, 1);
  EXPECT_LE(slices, 3);
  EXPECT_EQ(seen, "DEBUG: accessing CORVA.INI file...");
  EXPECT_FALSE(globals().popupWindow);
}

// A script task that can run goes on through the whole wait (each of its lines here takes
// 10 ms of the clock), and the wait still ends on time.
TEST_F(Popup, DelayKeepsScriptTasksRunning) {
  static script::Engine* running;
  static plat::testing::Harness* harness;
  static std::string printed;
  static uint32_t waited;
  static size_t printedInWait;
  script::Engine engine;
  running = &engine;
  harness = &h;
  printed.clear();
  ASSERT_EQ(script::InitEngine(engine), 1);
  ASSERT_EQ(script::RegisterOutputBuiltins(
                engine,
                [](void*, std::string_view text) {
                  printed.append(text);
                  harness->clock().advance(10);
                },
                nullptr),
            1);
  services().switchTask = [] { (void)script::SwitchTask(*running); };
  ASSERT_EQ(script::RunSystemTask(
                engine,
                [](script::Engine& e, void*) {
                  const char* ticker = "FOR (i = 0; i < 100; i++)\nPRINT('t')\nEND\n";
                  ASSERT_NE(script::StartSourceTask(e, "TICKER", ticker), 0u);
                  const uint32_t start = harness->now();
                  EXPECT_EQ(MSGDELAY(200, "Working"), 1);
                  waited = harness->now() - start;
                  printedInWait = printed.size();
                },
                nullptr),
            1);
  EXPECT_EQ(waited, 200u);
  EXPECT_GE(printedInWait, 15u);
  EXPECT_EQ(printed, std::string(100, 't'));  // the task ran to its end after the wait
  script::FreeScriptUnits(engine);
  script::FreeEngine(engine);
}

using Reports = ShellFixture;

TEST_F(Reports, FourthLoadStrReusesTheFirstBuffer) {
  const char* first = LoadStr(420);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "MEMORY ERROR");
  const char* second = LoadStr(421);
  const char* third = LoadStr(422);
  EXPECT_STREQ(second, "DISK ERROR");
  EXPECT_STREQ(third, "DATA ERROR");
  EXPECT_STREQ(LoadStr(1170), "DEBUG: accessing CORVA.INI file...");
  EXPECT_STREQ(first, "DEBUG: accessing CORVA.INI file...");
  res::MissingHandler previous = res::setMissingResourceHandler([](const std::string&) {});
  EXPECT_EQ(LoadStr(9999), nullptr);
  res::setMissingResourceHandler(previous);
  ASSERT_TRUE(AllocShellTextBuffers(0));
  EXPECT_EQ(LoadStr(420), nullptr);
}

TEST_F(Reports, ErrorsAreShownAndLoggedDebugOnlyWhenOn) {
  recordBoxes();
  globals().userAddress = 7;
  EXPECT_EQ(ReportError(4, "disk gone"), 1);
  EXPECT_EQ(ReportError(9, "odd"), 1);
  EXPECT_EQ(ReportError(1, nullptr), 0);
  EXPECT_EQ(DebugReport(2, "quiet"), 0);
  flags().debugOn = 1;
  EXPECT_EQ(DebugReport(2, "loud"), 1);
  EXPECT_EQ(MSGPOST(3, "posted"), 1);
  EXPECT_EQ(TrackEvent(9, "not tracked"), 0);  // TrackingOn is 0 in this SYSTEM copy
  globals().system.setWord(sysblock::kTrackingOn, 1);
  EXPECT_EQ(TrackEvent(9, "tracked"), 1);
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                       {"FILE ERROR", "disk gone"}, {"", "odd"}, {"DEBUG MESSAGE", "loud"}}));
  EXPECT_EQ(admin.audit, (std::vector<AuditLine>{{2, 7, "FILE ERROR: disk gone"},
                                                 {2, 7, ": odd"},
                                                 {7, 7, "DEBUG MESSAGE: loud"},
                                                 {3, 7, "posted"},
                                                 {6, 9, "tracked"}}));
}

}  // namespace
}  // namespace shell::testing
