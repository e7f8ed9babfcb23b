// Numbers of the surface that stored files and scripts depend on, the pointer-message gate
// of the script built-ins, metrics and colours, and the message trace.
#include <string>

#include "base/trace.h"
#include "fixture.h"

namespace wmtest {
namespace {

TEST(SurfaceNumbers, FixedValuesThatStoredFilesAndScriptsRelyOn) {
  struct Row {
    const char* name;
    long value, expected;
  };
  const Row rows[] = {
      {"WM_KEYFIRST", WM_KEYFIRST, 0x100},
      {"WM_KEYLAST", WM_KEYLAST, 0x108},
      {"WM_MOUSEFIRST", WM_MOUSEFIRST, 0x200},
      {"WM_MOUSELAST", WM_MOUSELAST, 0x209},
      {"WM_USER + 109", WM_USER + 109, 1133},
      {"WM_COMMAND", WM_COMMAND, 0x111},
      {"WM_TIMER", WM_TIMER, 0x113},
      {"WM_GETWINDOWTYPE range", 0xC000, 0xC000},
      {"VK_PRINT", VK_PRINT, 0x2A},
      {"VK_MULTIPLY", VK_MULTIPLY, 0x6A},
      {"MK_CONTROL", MK_CONTROL, 8},
      {"WPF_SETMINPOSITION", WPF_SETMINPOSITION, 1},
      {"SC_SIZE", SC_SIZE, 0xF000},
      {"SC_TASKLIST", SC_TASKLIST, 0xF130},
      {"CS 0x300B", CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0x300B},
      {"CS 0x100B", CS_BYTEALIGNCLIENT | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0x100B},
      {"WS 0x90C00000", long(WS_POPUP | WS_VISIBLE | WS_CAPTION), 0x90C00000L},
      {"WS 0x80C80000", long(WS_POPUP | WS_CAPTION | WS_SYSMENU), 0x80C80000L},
      {"WS 0x10010000", long(WS_VISIBLE | WS_TABSTOP), 0x10010000L},
      {"GHND", GHND, 0x42},
      {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE, 7},
      {"COLOR_BTNHIGHLIGHT", COLOR_BTNHIGHLIGHT, 20},
      {"SM_CYICONSPACING", SM_CYICONSPACING, 39},
      {"HSHELL_WINDOWDESTROYED", HSHELL_WINDOWDESTROYED, 2},
      {"WH_SHELL", WH_SHELL, 10},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value, r.expected) << r.name;
  EXPECT_STREQ(w16x::MessageName(WM_NCDESTROY), "WM_NCDESTROY");
  EXPECT_EQ(w16x::MessageName(0x408), nullptr);
}

class GateTest : public WmTest {};

TEST_F(GateTest, ScriptsCannotPassIntegersWherePointersAreRead) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  int received = 0;
  on(w, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == 1133 || msg == WM_COMMAND || msg == WM_USER + 1 || msg == WM_TIMER) return ++received;
    return std::nullopt;
  });
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool passes;
  };
  const Case cases[] = {
      {1133, 0, 0x12345678, false},  // WM_INSERTTEXT with a number for its text
      {1133, 1, 0, true},            // no pointer: harmless
      {WM_SETTEXT, 0, 99, false},
      {WM_COMMAND, 2524, 0x1000, false},           // a dropped text
      {WM_COMMAND, 1357, MAKELPARAM(5, 6), true},  // a point, not a pointer
      {WM_USER + 1, 7, 7, true},
      {WM_TIMER, 1, 0x1000, false},  // dispatching it would call the number as a timer procedure
      {WM_TIMER, 1, 0, true},
  };
  for (const Case& c : cases) {
    received = 0;
    LRESULT r = w16x::SendMessageFromScript(w, c.msg, c.wParam, c.lParam);
    EXPECT_EQ(r != 0, c.passes) << c.msg << "/" << c.wParam;
    EXPECT_EQ(w16x::PostMessageFromScript(w, c.msg, c.wParam, c.lParam) != 0, c.passes) << c.msg;
  }
  h.pump();
  w16x::DeclarePointerMessage(WM_USER + 1, true, false);
  EXPECT_EQ(w16x::SendMessageFromScript(w, WM_USER + 1, 7, 0), 0);
  EXPECT_TRUE(w16x::IsPointerMessage(0x667, 0));
  EXPECT_FALSE(w16x::IsPointerMessage(WM_COMMAND, 1131));
}

TEST_F(GateTest, MetricsColoursAndBaseUnits) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXMINTRACK), 100);
  EXPECT_EQ(GetSystemMetrics(SM_CYMINTRACK), 27);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), 0x800000u);
  EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), 0x808000u);
  EXPECT_EQ(GetSysColor(99), 0u);
  UINT free = GetFreeSystemResources(GFSR_USERRESOURCES);
  EXPECT_GT(free, 90u);
  EXPECT_LE(free, 100u);
  RECT rc{0, 0, 100, 50};
  AdjustWindowRect(&rc, WS_OVERLAPPED | WS_CAPTION, FALSE);
  EXPECT_EQ(rc.top, -20);
  EXPECT_EQ(rc.left, -1);
  EXPECT_EQ(rc.bottom, 51);
}

TEST_F(GateTest, MessageTraceNamesMessages) {
  std::vector<std::string> lines;
  base::setTraceSink([&](std::string_view, std::string_view text) { lines.emplace_back(text); });
  base::setTraceTopics("msg");
  HWND w = top("w", {0, 0, 10, 10}, WS_POPUP);
  SendMessage(w, WM_USER + 8, 1, 2);
  base::setTraceTopics("");
  base::setTraceSink(nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("WM_NCCREATE"), std::string::npos);
  EXPECT_NE(lines.back().find("send"), std::string::npos);
  EXPECT_NE(lines.back().find("0x0408"), std::string::npos);
}

}  // namespace
}  // namespace wmtest
