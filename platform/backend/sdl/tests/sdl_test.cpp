// The SDL back end: the key-mapping table as a pure function, and a smoke test that runs
// the demonstration windows through a real SDL window (skipped without a video driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "platform/backend/freetype/freetype_provider.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/backend/select/select.h"
#include "platform/gdi/fonts.h"
#include "platform/testing/demo/demo.h"
#include "platform/user/wm_testing.h"

using namespace w16;

// The video drivers SDL loads (and unloads) keep allocations of their own to process exit;
// their frames have no module left for a suppression, so leak checking is off here.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer runtime looks for.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

TEST(SdlKeys, MapsKeycodesToVirtualKeysAndScancodesToSetOne) {
  struct Case {
    int32_t sym;
    int sc;
    uint8_t vk, scan;
    bool ext;
  };
  const Case cases[] = {
      {'a', SDL_SCANCODE_A, 'A', 0x1E, false},
      {'q', SDL_SCANCODE_A, 'Q', 0x1E, false},  // AZERTY: the virtual key follows the layout
      {'1', SDL_SCANCODE_1, '1', 0x02, false},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1, 0x3B, false},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F12, 0x58, false},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, false},
  };
  for (const Case& c : cases) {
    backend::sdl::KeyCode k = backend::sdl::mapKey(c.sym, c.sc);
    EXPECT_EQ(k.vk, c.vk) << c.sym;
    EXPECT_EQ(k.scan, c.scan) << c.sym;
    EXPECT_EQ(k.extended, c.ext) << c.sym;
  }
  EXPECT_EQ(backend::sdl::mapKey(SDLK_APPLICATION, SDL_SCANCODE_APPLICATION).vk, 0);
}

TEST(SdlKeys, TextBecomesCp1252) {
  EXPECT_EQ(backend::sdl::firstCp1252("k"), 'k');
  EXPECT_EQ(backend::sdl::firstCp1252("\xC3\xA4"), 0xE4);      // a-umlaut
  EXPECT_EQ(backend::sdl::firstCp1252("\xE2\x82\xAC"), 0x80);  // euro sign
  EXPECT_EQ(backend::sdl::firstCp1252("\xE4\xB8\xAD"), 0);     // not in CP1252
  EXPECT_EQ(backend::sdl::firstCp1252(""), 0);
}

void useOffscreenWithoutDisplay() {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

// Black pixels of the main window's text line on the window manager's screen.
int textInk(const demo::Windows& w) {
  POINT at{20, 120};
  ClientToScreen(w.main, &at);
  const gdi::Surface& s = user::screen();
  int ink = 0;
  for (int y = at.y; y < at.y + 16; ++y)
    for (int x = at.x; x < at.x + 200; ++x)
      ink += (s.pixels[size_t(y) * size_t(s.width) + size_t(x)] & 0xFFFFFF) == 0;
  return ink;
}

int demoTextInk(const char* keepPng = nullptr) {
  user::resetForTests();
  demo::Windows w = demo::open(20, 20, 480, 320);
  MSG m;
  while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
  int ink = textInk(w);
  if (keepPng) {  // CORVANE_SDL_PNG=FILE keeps the picture drawn with real fonts
    const gdi::Surface& s = user::screen();
    EXPECT_TRUE(backend::headless::savePng(s.pixels.data(), s.width, s.height, keepPng));
  }
  demo::close(w);
  return ink;
}

TEST(SdlSmoke, RealScreenWithHostFontsDrawsTextWithFreeType) {
  useOffscreenWithoutDisplay();
  std::string why;
  auto screen = backend::openBackend(640, 480, backend::Choice::Sdl, false, &why, true);
  if (!screen) GTEST_SKIP() << why;
  if (!backend::createFreeTypeProvider()) GTEST_SKIP() << "no fonts for FreeType in /usr/share/fonts";
  ASSERT_FALSE(screen->headless());
  ASSERT_TRUE(screen->fonts()) << why;
  EXPECT_STREQ(screen->fonts()->name(), "freetype");
  backend::install(screen->backend());
  int metricInk = demoTextInk();
  gdi::setFontProvider(screen->fonts());
  int realInk = demoTextInk(std::getenv("CORVANE_SDL_PNG"));
  gdi::setFontProvider(nullptr);
  user::resetForTests();
  backend::uninstall();
  // The metric font draws solid cells; real glyphs leave some ink, and less of it.
  EXPECT_GT(realInk, 50);
  EXPECT_LT(realInk, metricInk);

  // Metric mode keeps the metric font on either screen; host fonts reach the headless one too,
  // so its pictures show real text.
  auto metric = backend::openBackend(640, 480, backend::Choice::Sdl, false, &why, false);
  ASSERT_TRUE(metric);
  EXPECT_EQ(metric->fonts(), nullptr);
  metric.reset();
  auto headless = backend::openBackend(640, 480, backend::Choice::Headless, false, &why, true);
  EXPECT_TRUE(headless->headless());
  ASSERT_TRUE(headless->fonts());
  EXPECT_STREQ(headless->fonts()->name(), "freetype");
  backend::install(headless->backend());
  gdi::setFontProvider(headless->fonts());
  int headlessInk = demoTextInk();
  gdi::setFontProvider(nullptr);
  user::resetForTests();
  backend::uninstall();
  EXPECT_EQ(headlessInk, realInk);  // the same glyphs as on the real screen
  auto headlessMetric = backend::openBackend(640, 480, backend::Choice::Headless, false, &why, false);
  EXPECT_EQ(headlessMetric->fonts(), nullptr);
}

TEST(SdlDrivers, OffscreenAndDummyAreDisplaysOnlyWhenAskedFor) {
  struct Case {
    const char* current;
    const char* requested;
    bool display;
  };
  const Case cases[] = {
      {"x11", nullptr, true},
      {"wayland", "", true},
      {"offscreen", nullptr, false},
      {"dummy", nullptr, false},
      {"offscreen", "offscreen", true},
      {"dummy", "DUMMY", true},
      {"offscreen", "x11,offscreen", true},
      {"offscreen", "dummy", false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(backend::sdl::isDisplayDriver(c.current, c.requested), c.display)
        << (c.current ? c.current : "null") << " / " << (c.requested ? c.requested : "null");
}

// Restores SDL_VIDEODRIVER as it was when the guard goes.
class VideoDriverEnv {
 public:
  VideoDriverEnv() {
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) saved_ = v, had_ = true;
  }
  ~VideoDriverEnv() {
    if (had_)
      setenv("SDL_VIDEODRIVER", saved_.c_str(), 1);
    else
      unsetenv("SDL_VIDEODRIVER");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(SdlDrivers, WithoutADisplayTheAutomaticChoiceIsHeadless) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is there";
  VideoDriverEnv keep;
  unsetenv("SDL_VIDEODRIVER");
  std::string why;
  auto screen = backend::openBackend(320, 240, backend::Choice::Auto, false, &why, false);
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->headless()) << "SDL's own fallback driver was taken for a display";
  EXPECT_NE(why.find("no display"), std::string::npos) << why;
  EXPECT_EQ(backend::openBackend(320, 240, backend::Choice::Sdl, false, &why, false), nullptr);
  EXPECT_NE(std::string(backend::headlessHint()).find("--png"), std::string::npos);
  // Asked for by name, the offscreen driver is used (the smoke tests run on it).
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto asked = backend::openBackend(320, 240, backend::Choice::Auto, false, &why, false);
  ASSERT_TRUE(asked);
  EXPECT_FALSE(asked->headless());
}

TEST(SdlSmoke, AResizedWindowScalesTheScreenByWholeMultiples) {
  useOffscreenWithoutDisplay();
  std::string error;
  auto sdl = backend::sdl::SdlBackend::open(320, 240, false, &error);
  if (!sdl) GTEST_SKIP() << "no SDL video driver: " << error;
  struct Case {
    int width, height;
    float scale;
  };
  const Case cases[] = {{700, 500, 2}, {1000, 1000, 3}, {640, 480, 2}, {300, 200, 1}, {959, 719, 2}};
  for (const Case& c : cases) {
    SDL_SetWindowSize(sdl->window(), c.width, c.height);
    SDL_PumpEvents();
    EXPECT_EQ(sdl->scale(), c.scale) << c.width << "x" << c.height;
  }
}

TEST(SdlSmoke, KeysTakeOnlyTheTextThatFollowsThem) {
  useOffscreenWithoutDisplay();
  std::string error;
  auto sdl = backend::sdl::SdlBackend::open(320, 240, false, &error);
  if (!sdl) GTEST_SKIP() << "no SDL video driver: " << error;
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  auto key = [](SDL_Keycode sym, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
  };
  auto text = [](const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  };
  key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);  // Shift, then A with its text, both queued
  key('a', SDL_SCANCODE_A);
  text("A");
  key(SDLK_F1, SDL_SCANCODE_F1);
  auto next = [&] { return sdl->wait(base::tickCount() + 5000); };  // Idle, not a hang, if a key is lost
  backend::InputEvent shift = next();
  backend::InputEvent a = next();
  backend::InputEvent f1 = next();
  EXPECT_EQ(shift.vk, VK_SHIFT);
  EXPECT_EQ(shift.ch, 0);
  EXPECT_EQ(a.vk, 'A');
  EXPECT_EQ(a.ch, 'A');
  EXPECT_EQ(f1.vk, VK_F1);
  EXPECT_EQ(f1.ch, 0);
}

// Posts kGiveUp to a window after a few seconds unless cancelled first, so a loop of
// GetMessage that would wait for good sees it and fails instead of hanging.
constexpr UINT kGiveUp = WM_USER + 0x3FF;
class Watchdog {
 public:
  explicit Watchdog(HWND target)
      : thread_([this, target] {
          std::unique_lock<std::mutex> lock(m_);
          if (!cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; }))
            PostMessage(target, kGiveUp, 0, 0);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(SdlSmoke, DemoRunsThroughARealSdlWindow) {
  useOffscreenWithoutDisplay();
  std::string error;
  auto sdl = backend::sdl::SdlBackend::open(640, 480, false, &error);
  if (!sdl) GTEST_SKIP() << "no SDL video driver: " << error;
  user::resetForTests();
  backend::install(sdl->backend());
  struct Cleanup {  // also when an assertion ends the test early: the next one starts clean
    ~Cleanup() {
      user::resetForTests();
      backend::uninstall();
    }
  } cleanup;
  demo::Windows w = demo::open(20, 20, 480, 320);
  ASSERT_TRUE(w.main);
  MSG m;
  while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
  {
    Watchdog watchdog(w.main);
    SetTimer(w.main, 1, 20, nullptr);
    do {  // the wait presents what was drawn, then the timer ends it on real time
      ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
      ASSERT_NE(m.message, kGiveUp) << "the timer did not end the wait";
    } while (m.message != WM_TIMER);
    KillTimer(w.main, 1);
  }
  EXPECT_GT(user::presentCount(), 0u);
  for (int round = 0; round < 20; ++round) {  // posts from another thread wake a blocking wait
    Watchdog watchdog(w.main);
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 150));  // before and during the wait
      PostMessage(w.main, WM_USER, WPARAM(round), 0);
    });
    do {
      GetMessage(&m, HWND(), 0, 0);
    } while (m.message != WM_USER && m.message != kGiveUp);
    poster.join();
    ASSERT_EQ(m.message, WM_USER) << "the post did not wake the wait, round " << round;
    EXPECT_EQ(m.wParam, WPARAM(round));
  }

  std::vector<uint32_t> shown;
  ASSERT_TRUE(sdl->readBack(shown));
  auto at = [&](POINT p) { return shown[size_t(p.y) * 640 + size_t(p.x)] & 0xFFFFFF; };
  EXPECT_EQ(at(demo::mainRectanglePoint(w)), 0xFF0000u);  // red, as 0x00RRGGBB
  EXPECT_EQ(at(demo::mainEllipsePoint(w)), 0x0000FFu);
  EXPECT_EQ(at(demo::childPoint(w)), 0xFFFF00u);
  demo::close(w);
}

}  // namespace
