// The facade itself: the demonstration program's headless screen (written as PNG and read
// back), window snapshots, run_until on virtual time, and drags through input routing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gdi/fonts.h"
#include "platform/testing/demo/demo.h"
#include "platform/testing/harness.h"
#include "win16/profile.h"

using namespace w16;
using plat::testing::Harness;

namespace {

std::string tempPng(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string(name) + "-" + std::to_string(getpid()) + ".png"))
      .string();
}

TEST(Facade, DemoDrawsItsWindowsTextAndShapesHeadless) {
  Harness h;
  demo::Windows w = demo::open();
  h.pump();
  EXPECT_EQ(h.pixel(demo::mainRectanglePoint(w).x, demo::mainRectanglePoint(w).y), demo::kRectColour);
  EXPECT_EQ(h.pixel(demo::mainEllipsePoint(w).x, demo::mainEllipsePoint(w).y), demo::kEllipseColour);
  EXPECT_EQ(h.pixel(demo::childPoint(w).x, demo::childPoint(w).y), demo::kChildColour);
  // The caption bar is drawn in the active colour, the desktop around the window in its own.
  RECT wr;
  GetWindowRect(w.main, &wr);
  EXPECT_EQ(h.pixel(wr.left + 30, wr.top + 8), GetSysColor(COLOR_ACTIVECAPTION));  // past the system box
  EXPECT_EQ(h.pixel(wr.right + 5, wr.bottom + 5), GetSysColor(COLOR_BACKGROUND));
  // Text leaves dark pixels in its line.
  gdi::Surface text = h.crop(
      RECT{int16_t(wr.left + 24), int16_t(wr.top + 150), int16_t(wr.left + 170), int16_t(wr.top + 170)});
  size_t dark = 0;
  for (uint32_t p : text.pixels) dark += (p & 0xFFFFFF) == 0;
  EXPECT_GT(dark, 50u);

  const char* keep = std::getenv("CORVANE_DEMO_PNG");  // set it to keep the picture
  std::string path = keep ? keep : tempPng("demo");
  ASSERT_TRUE(h.save_png(path));
  EXPECT_EQ(h.compare_png(path), 0);  // what was written reads back the same
  gdi::Surface client = h.capture(w.child, true);
  EXPECT_EQ(client.width, 178);  // the child's border takes one pixel on each side
  if (!keep) std::filesystem::remove(path);
  EXPECT_EQ(h.compare_png("/nonexistent.png"), -1);
  demo::close(w);
}

TEST(Facade, UnknownResourceFailsTheTestNamingIt) {
  EXPECT_NONFATAL_FAILURE(
      {
        Harness h;
        char buffer[8];
        (void)LoadString(HINSTANCE(), 65000, buffer, sizeof buffer);
      },
      "unknown resource: ");
  EXPECT_NONFATAL_FAILURE(
      {
        Harness h;
        (void)LoadIcon(HINSTANCE(), "NOSUCHICON");
      },
      "NOSUCHICON");
  {
    Harness h;  // resources that exist are quiet
    EXPECT_TRUE(LoadCursor(HINSTANCE(), IDC_ARROW));
  }
  char buffer[8];
  EXPECT_EQ(LoadString(HINSTANCE(), 65000, buffer, sizeof buffer),
            0);  // outside a harness: no handler left behind
}

// Dark pixels of the demo's text line, drawn with the harness's fonts.
size_t demoTextInk(Harness& h) {
  demo::Windows w = demo::open();
  h.pump();
  RECT wr;
  GetWindowRect(w.main, &wr);
  gdi::Surface text = h.crop(
      RECT{int16_t(wr.left + 24), int16_t(wr.top + 150), int16_t(wr.left + 224), int16_t(wr.top + 170)});
  size_t dark = 0;
  for (uint32_t p : text.pixels) dark += (p & 0xFFFFFF) == 0;
  demo::close(w);
  return dark;
}

TEST(Facade, HostFontsDrawRealGlyphsAndGoWithTheHarness) {
  size_t metric;
  {
    Harness h;
    EXPECT_FALSE(h.host_fonts());
    metric = demoTextInk(h);
  }
  Harness h({.fonts = host::FontMode::Host});
  if (!h.host_fonts()) GTEST_SKIP() << "no fonts for FreeType in /usr/share/fonts";
  EXPECT_STREQ(gdi::fontProvider().name(), "freetype");
  size_t real = demoTextInk(h);
  EXPECT_GT(real, 50u);
  EXPECT_LT(real, metric);  // glyphs, not the metric font's solid cells
}

TEST(FacadeDeathTest, ALoopWaitingForEverOnNothingIsStoppedNotHung) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Harness h;
        h.allow_stall();
        MSG m;
        while (!PeekMessage(&m, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) WaitMessage();
      },
      "waits for ever");
}

TEST(Facade, SnapshotsAndTreeDump) {
  Harness h({.screen = {800, 600}});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  demo::Windows w = demo::open(10, 10, 300, 200);
  plat::testing::WindowSnapshot s = h.window(w.main);
  EXPECT_EQ(s.className, "DemoMain");
  EXPECT_EQ(s.text, "Corvane demo");
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.children, (std::vector<HWND>{w.child}));
  EXPECT_EQ(h.window(w.child).parent, w.main);
  EXPECT_EQ(h.find_window("demomain"), w.main);
  EXPECT_EQ(h.tree_dump(), "DemoMain \"Corvane demo\" 10,10,310,210\n  DemoChild \"\" 274,191,454,291\n");
  demo::close(w);
}

TEST(Facade, TemporaryDrivesHoldFilesByDosPath) {
  std::string hostF;
  {
    Harness h({.drives = {{'C', "hard"}, {'F', "network"}}});
    ASSERT_TRUE(h.write_file("F:\\CORVA\\CORVA.INI", "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n"));
    EXPECT_EQ(h.read_file("f:\\corva\\corva.ini"), "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n");
    EXPECT_EQ(h.read_file("F:\\NONE.TXT"), std::nullopt);
    ASSERT_TRUE(h.write_file("C:\\WINDOWS\\WIN.INI", "[Desktop]\r\nTileWallpaper=1\r\n"));
    EXPECT_EQ(GetProfileInt("Desktop", "TileWallpaper", 0), 1u);
    hostF = h.host_path('F');
    EXPECT_TRUE(std::filesystem::exists(hostF + "/CORVA/CORVA.INI"));
    EXPECT_EQ(h.host_path('Q'), "");
  }
  EXPECT_FALSE(std::filesystem::exists(hostF));  // gone with the harness
}

TEST(Facade, RunUntilMovesVirtualTimeFromTimerToTimer) {
  Harness h;
  static int ticks;
  ticks = 0;
  UINT id = SetTimer(HWND(), 0, 100, [](HWND, UINT, UINT, DWORD) { ++ticks; });
  uint32_t t0 = h.now();
  EXPECT_TRUE(h.run_until([] { return ticks == 3; }, 1000));
  EXPECT_EQ(h.now() - t0, 300u);
  EXPECT_FALSE(h.run_until([] { return ticks == 100; }, 250));
  EXPECT_EQ(h.now() - t0, 550u);  // gave up at the limit
  EXPECT_EQ(ticks, 5);
  KillTimer(HWND(), id);
}

LRESULT dragProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
  if (msg == WM_LBUTTONUP) {
    POINT pt = MAKEPOINT(lParam);
    ClientToScreen(hwnd, &pt);
    SetWindowLongPtr(hwnd, 0, intptr_t(WindowFromPoint(pt).value));
    ReleaseCapture();
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Facade, DragGoesThroughCaptureToTheTargetPoint) {
  Harness h;
  WNDCLASS wc;
  wc.lpfnWndProc = dragProc;
  wc.cbWndExtra = 4;
  wc.lpszClassName = "Dragger";
  RegisterClass(&wc);
  HWND from = CreateWindow("Dragger", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(), HMENU(), HINSTANCE(),
                           nullptr);
  HWND to = CreateWindow("Dragger", "", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, HWND(), HMENU(),
                         HINSTANCE(), nullptr);
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_MOUSEMOVE; });
  h.drag(from, {10, 10}, to, {50, 50});
  EXPECT_EQ(GetWindowLongPtr(from, 0), to.value);              // the drop point lies in the target
  for (const auto& e : spy.events()) EXPECT_EQ(e.hwnd, from);  // captured all the way
  EXPECT_FALSE(GetCapture());
  DestroyWindow(from);
  DestroyWindow(to);
}

}  // namespace

namespace {

// A tracking loop in the style of the shell's drag tracker: it runs inside the
// button-down handler and takes mouse messages until the button is released.
std::vector<UINT> g_tracked;
LRESULT trackerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    SetCapture(hwnd);
    MSG m;
    for (;;) {
      if (PeekMessage(&m, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        g_tracked.push_back(m.message);
        if (m.message == WM_LBUTTONUP) break;
        continue;
      }
      WaitMessage();
      if (!GetCapture()) break;
    }
    ReleaseCapture();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Facade, NestedTrackingLoopSeesTheWholeDrag) {
  Harness h;
  g_tracked.clear();
  WNDCLASS wc;
  wc.lpfnWndProc = trackerProc;
  wc.lpszClassName = "Tracker";
  RegisterClass(&wc);
  HWND w = CreateWindow("Tracker", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(), HMENU(), HINSTANCE(),
                        nullptr);
  HWND other = CreateWindow("Tracker", "", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, HWND(), HMENU(),
                            HINSTANCE(), nullptr);
  h.pump();
  h.drag(w, {10, 10}, other, {20, 20});
  ASSERT_FALSE(g_tracked.empty());
  EXPECT_EQ(g_tracked.back(), UINT(WM_LBUTTONUP));
  EXPECT_GE(g_tracked.size(), 2u);
  EXPECT_EQ(h.stalls(), 0);
  DestroyWindow(w);
  DestroyWindow(other);
}

}  // namespace

namespace {

TEST(Facade, RecorderSeesTheDrawingCallsOfAWindowsPaint) {
  Harness h;
  demo::Windows w = demo::open();
  h.pump();
  gdi::GdiRecorder& rec = h.record(w.main);
  InvalidateRect(w.main, nullptr, TRUE);
  InvalidateRect(w.child, nullptr, TRUE);
  h.pump();
  std::vector<std::string> ops;
  for (const auto& c : rec.calls()) ops.push_back(c.op);
  auto has = [&](const char* op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); };
  EXPECT_TRUE(has("Ellipse"));
  EXPECT_TRUE(has("LineTo"));
  ASSERT_FALSE(rec.texts().empty());
  EXPECT_EQ(rec.texts().front().text, "Hello from Corvane");
  for (const auto& t : rec.texts()) EXPECT_NE(t.text, "child window");  // the child's DC is not watched
  demo::close(w);
}

}  // namespace

namespace {

// The demonstration's menu bar, its popup on a right click, and its dialog with a combo box
// and a scroll bar, driven as a person would.
TEST(Facade, DemoMenusAndDialog) {
  Harness h;
  demo::Windows w = demo::open();
  h.pump();
  HMENU bar = GetMenu(w.main);
  ASSERT_TRUE(bar);
  plat::testing::MenuSnapshot menu = h.menu_snapshot(bar);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].text, "&File");

  // A right click opens the popup; choosing Blue recolours the child.
  h.on_popup_menu([](const plat::testing::MenuSnapshot& s) { return s.id_of("&Blue"); });
  h.click(w.main, {20, 20}, plat::testing::Button::Right);
  h.pump();
  EXPECT_EQ(h.pixel(demo::childPoint(w).x, demo::childPoint(w).y), RGB(0, 0, 255));

  // File > Dialog...: pick Red in the combo, move the scroll bar, OK.
  std::string level;
  h.on_dialog("DEMODIALOG", [&](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.items(201), (std::vector<std::string>{"Yellow", "Red", "Blue"}));
    d.select(201, "Red");
    h.drag_scroll_thumb(d.item(202), SB_CTL, 7);
    d.pump();
    level = d.text(203);
    d.click(IDOK);
  });
  h.on_popup_menu([](const plat::testing::MenuSnapshot& s) { return s.id_of("&Dialog..."); });
  h.open_menu_bar_item(w.main, "&File");
  h.pump();
  EXPECT_EQ(level, "7");
  EXPECT_EQ(h.pixel(demo::childPoint(w).x, demo::childPoint(w).y), RGB(255, 0, 0));
  demo::close(w);
}

// The program's command line: --help, an unknown option, and a headless run with nothing to write.
TEST(Facade, DemoCommandLine) {
  std::string demo = std::string(CORVANE_BIN_DIR) + "/corvane-demo";
  auto run = [&](const std::string& args) {
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + demo + " " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(run("--bogus"), 2);
  EXPECT_EQ(run(""), 1);  // no display and no --png: says how to get a picture
  std::string png = tempPng("demo-cli");
  EXPECT_EQ(run("--png " + png), 0);
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove(png);
}

}  // namespace
