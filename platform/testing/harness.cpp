// The headless test facade: set-up and teardown with leak checks, the loop drivers,
// input injection, finders, spies and framebuffer reads.
#include "platform/testing/harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "dosapi/dos.h"
#include "platform/backend/freetype/freetype_provider.h"
#include "platform/gdi/fonts.h"
#include "platform/res/res.h"
#include "platform/user/scrollbar.h"
#include "win16/kernel.h"
#include "win16/shell.h"

using namespace w16;

namespace plat::testing {

// ---- spies ------------------------------------------------------------------------

void MessageSpy::observe(const user::MessageEvent& ev) {
  if (target_ && ev.hwnd != target_) return;
  if (filter_ && !filter_(ev.message)) return;
  events_.push_back(ev);
}

std::vector<UINT> MessageSpy::messages() const {
  std::vector<UINT> out;
  for (const auto& e : events_) out.push_back(e.message);
  return out;
}

std::vector<std::string> MessageSpy::names() const {
  std::vector<std::string> out;
  for (const auto& e : events_) {
    const char* n = w16x::MessageName(e.message);
    char buf[16];
    if (!n) {
      std::snprintf(buf, sizeof buf, "0x%04X", unsigned(e.message));
      n = buf;
    }
    out.emplace_back(n);
  }
  return out;
}

std::vector<int> MessageSpy::commands() const {
  std::vector<int> out;
  for (const auto& e : events_)
    if (e.message == WM_COMMAND) out.push_back(int(e.wParam));
  return out;
}

// ---- set-up and teardown ------------------------------------------------------------

namespace {

dos::DriveType driveType(const std::string& kind) {
  if (kind == "network") return dos::DriveType::Network;
  if (kind == "floppy") return dos::DriveType::Floppy;
  if (kind == "cdrom") return dos::DriveType::CdRom;
  if (kind == "ram") return dos::DriveType::Ram;
  if (kind != "hard") ADD_FAILURE() << "unknown drive kind \"" << kind << "\"";
  return dos::DriveType::Hard;
}

}  // namespace

Harness::Harness(HarnessOptions options) {
  for (const DriveSpec& d : options.drives) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-harness-XXXXXX";
    if (!::mkdtemp(dir.data())) {
      ADD_FAILURE() << "cannot make a temporary drive";
      continue;
    }
    dos::mapDrive(d.letter, dir, driveType(d.kind));
    drives_.emplace_back(d.letter, dir);
    if (d.letter == 'C' || d.letter == 'c') std::filesystem::create_directories(dir + "/WINDOWS");
  }
  user::resetForTests();
  backend_ = std::make_unique<backend::headless::Headless>(options.screen.width, options.screen.height,
                                                           &clock_.clock());
  backend::install(backend_->backend());
  installDialogs();
  shell::installDropHandling();
  menus_ = std::make_unique<MenuAnswerers>(*this);
  w16x::DestroyAllMenusForTests();
  w16x::SetMenuStallHandler([](HWND owner, HMENU shown) {
    char title[128] = "";
    GetWindowText(owner, title, sizeof title);
    ADD_FAILURE() << "the menu of \"" << title
                  << "\" waits with no answerer, no input and no timer; it closes:\n"
                  << (IsMenu(shown) ? snapshotOf(shown).dump() : std::string("(no menu)"));
  });
  user::setMessageObserver([this](const user::MessageEvent& ev) {
    stallsInARow_ = 0;
    for (auto& s : spies_) s->observe(ev);
  });
  user::setStallHandler([this] {
    ++stalls_;
    if (!stallAllowed_)
      ADD_FAILURE() << "the message loop waits with no input and no timer: nothing can arrive";
    // A loop that keeps waiting on nothing (PeekMessage, WaitMessage, again) would never end.
    if (++stallsInARow_ > kMaxStallsInARow) {
      std::fprintf(stderr, "a message loop waits for ever with no input and no timer: the test is stopped\n");
      std::abort();
    }
  });
  gdi::setScreenSurface(&user::screen(), options.colors);
  if (options.fonts == host::FontMode::Host) fonts_ = backend::createFreeTypeProvider();
  gdi::setFontProvider(fonts_.get());  // null: the pinned metric font
  previousMissing_ = res::setMissingResourceHandler(
      [](const std::string& what) { ADD_FAILURE() << "unknown resource: " << what; });
  gdiAtStart_ = gdi::liveObjects().total();
  globalsAtStart_ = kernel::liveGlobalBlocks();
}

Harness::~Harness() {
  commdlg::setAnswerers({});
  exec::resetForTests();
  mm::resetForTests();
  launcher_.reset();
  sound_.reset();
  for (HWND h : top_level()) DestroyWindow(h);
  w16x::ResetClipboard();  // its blocks are no leak of the test's
  recorders_.clear();
  EXPECT_EQ(user::liveWindowCount(), 0u) << "windows survived DestroyWindow";
  EXPECT_EQ(user::liveTimerCount(), 0u) << "timers without a window were not killed";
  EXPECT_EQ(user::liveHookCount(), 0u) << "hooks were not removed";
  EXPECT_EQ(gdi::liveObjects().total(), gdiAtStart_) << "GDI objects leaked";
  EXPECT_EQ(kernel::liveGlobalBlocks(), globalsAtStart_) << "global memory blocks leaked";
  EXPECT_EQ(w16x::LiveUnownedMenuCount(), 0u) << "menus that no window owns were not destroyed";
  w16x::DestroyAllMenusForTests();
  user::setMessageObserver(nullptr);
  user::setStallHandler(nullptr);
  w16x::SetModalStallHandler(nullptr);
  w16x::SetMenuStallHandler(nullptr);
  res::setMissingResourceHandler(std::move(previousMissing_));
  gdi::setFontProvider(nullptr);
  user::resetForTests();
  backend::uninstall();
  for (const auto& [letter, dir] : drives_) {
    dos::unmapDrive(letter);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

// ---- files ----------------------------------------------------------------------------

bool Harness::write_file(const std::string& dosPath, const std::string& bytes) {
  for (size_t at = dosPath.find('\\', 3); at != std::string::npos; at = dosPath.find('\\', at + 1))
    (void)dos::makeDirectory(dosPath.substr(0, at));  // exists already: fine
  auto h = dos::createFile(dosPath, 0);
  if (!h) return false;
  auto n = dos::writeFile(*h, bytes.data(), uint32_t(bytes.size()));
  bool ok = n && *n == bytes.size();
  return dos::closeFile(*h).ok() && ok;
}

std::optional<std::string> Harness::read_file(const std::string& dosPath) {
  auto h = dos::openFile(dosPath, 0);
  if (!h) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    auto n = dos::readFile(*h, buf, sizeof buf);
    if (!n || *n == 0) break;
    out.append(buf, *n);
  }
  (void)dos::closeFile(*h);
  return out;
}

std::string Harness::host_path(char letter) const {
  for (const auto& [l, dir] : drives_)
    if (std::toupper(static_cast<unsigned char>(l)) == std::toupper(static_cast<unsigned char>(letter)))
      return dir;
  return {};
}

// ---- driving the loop -------------------------------------------------------------

uint32_t Harness::now() {
  return clock_.clock().ticks();
}

bool Harness::pump() {
  MSG m;
  for (int guard = 0; PeekMessage(&m, HWND(), 0, 0, PM_REMOVE); ++guard) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(int16_t(m.wParam));  // leave it for the program's own loop
      return true;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (guard > 200000) {
      ADD_FAILURE() << "pump: the queue never empties (last message 0x" << std::hex << m.message << ")";
      return false;
    }
  }
  return false;
}

bool Harness::run_until(const std::function<bool()>& pred, uint32_t maxMs) {
  uint32_t end = now() + maxMs;
  pump();
  while (!pred()) {
    auto due = user::nextTimerDue();
    if (!due || int32_t(*due - end) > 0) {
      if (int32_t(end - now()) > 0) clock_.advance(end - now());
      pump();
      return pred();
    }
    if (int32_t(*due - now()) > 0) clock_.advance(*due - now());
    pump();
  }
  return true;
}

void Harness::advance(uint32_t ms) {
  uint32_t end = now() + ms;
  pump();
  for (;;) {
    auto due = user::nextTimerDue();
    if (!due || int32_t(*due - end) > 0) break;
    if (int32_t(*due - now()) > 0) clock_.advance(*due - now());
    pump();
    auto again = user::nextTimerDue();
    if (again && *again == *due && int32_t(*due - now()) <= 0) break;  // a timer nobody dispatches
  }
  if (int32_t(end - now()) > 0) clock_.advance(end - now());
  pump();
}

// ---- input ------------------------------------------------------------------------

void Harness::drop_files(w16::HWND hwnd, const std::vector<std::string>& files, w16::POINT client) {
  w16::POINT screen = toScreen(hwnd, client);
  backend::InputEvent ev;
  ev.kind = backend::EventKind::DropFiles;
  ev.x = screen.x;
  ev.y = screen.y;
  ev.files = files;
  inject(ev);
}

void Harness::inject(const backend::InputEvent& ev) {
  backend_->inject(ev);
}

void Harness::key_down(int vk, char ch) {
  backend::InputEvent ev;
  ev.kind = backend::EventKind::Key;
  ev.vk = uint8_t(vk);
  ev.scan = backend::headless::scanCodeForVk(uint8_t(vk));
  ev.ch = uint8_t(ch);
  ev.down = true;
  inject(ev);
}

void Harness::key_up(int vk) {
  backend::InputEvent ev;
  ev.kind = backend::EventKind::Key;
  ev.vk = uint8_t(vk);
  ev.scan = backend::headless::scanCodeForVk(uint8_t(vk));
  ev.down = false;
  inject(ev);
}

void Harness::key(int vk, unsigned mods) {
  if (mods & Ctrl) key_down(VK_CONTROL);
  if (mods & Alt) key_down(VK_MENU);
  if (mods & Shift) key_down(VK_SHIFT);
  key_down(vk);
  key_up(vk);
  if (mods & Shift) key_up(VK_SHIFT);
  if (mods & Alt) key_up(VK_MENU);
  if (mods & Ctrl) key_up(VK_CONTROL);
  pump();
}

void Harness::type(const std::string& text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    int vk = 0;
    bool shift = false;
    if (u >= 'a' && u <= 'z')
      vk = u - 32;
    else if (u >= 'A' && u <= 'Z')
      vk = u, shift = true;
    else if (u >= '0' && u <= '9')
      vk = u;
    else if (u == ' ')
      vk = VK_SPACE;
    else if (u == '\r' || u == '\n')
      vk = VK_RETURN;
    else if (u == '\t')
      vk = VK_TAB;
    else {
      static const char plain[] = ";=,-./`[\\]'", shifted[] = ":+<_>?~{|}\"";
      static const int vks[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
      static const char digitsShifted[] = ")!@#$%^&*(";
      for (int i = 0; plain[i]; ++i) {
        if (u == static_cast<unsigned char>(plain[i])) vk = vks[i];
        if (u == static_cast<unsigned char>(shifted[i])) vk = vks[i], shift = true;
      }
      for (int i = 0; digitsShifted[i]; ++i)
        if (u == static_cast<unsigned char>(digitsShifted[i])) vk = '0' + i, shift = true;
    }
    if (!vk) {
      ADD_FAILURE() << "type: no US-layout key for character " << int(u);
      continue;
    }
    if (shift) key_down(VK_SHIFT);
    key_down(vk);  // TranslateMessage makes the character, as for a US keyboard
    key_up(vk);
    if (shift) key_up(VK_SHIFT);
  }
  pump();
}

namespace {

backend::InputEvent moveEvent(POINT screen) {
  backend::InputEvent ev;
  ev.kind = backend::EventKind::MouseMove;
  ev.x = screen.x;
  ev.y = screen.y;
  return ev;
}

backend::InputEvent buttonEvent(POINT screen, Button b, bool down) {
  backend::InputEvent ev;
  ev.kind = backend::EventKind::MouseButton;
  ev.x = screen.x;
  ev.y = screen.y;
  ev.button = b == Button::Left    ? backend::MouseButton::Left
              : b == Button::Right ? backend::MouseButton::Right
                                   : backend::MouseButton::Middle;
  ev.down = down;
  return ev;
}

}  // namespace

void Harness::mouse_move(POINT screen) {
  inject(moveEvent(screen));
  pump();
}

void Harness::mouse_button(Button b, bool down) {
  POINT p;
  GetCursorPos(&p);
  inject(buttonEvent(p, b, down));
  pump();
}

POINT Harness::toScreen(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return client;
}

// Whole gestures are queued before anything is dispatched, as a user's hand would make
// them: a tracking loop that starts on the button-down finds the rest of the gesture.
void Harness::click(HWND hwnd, POINT client, Button b) {
  POINT p = toScreen(hwnd, client);
  inject(moveEvent(p));
  inject(buttonEvent(p, b, true));
  inject(buttonEvent(p, b, false));
  pump();
}

// Both clicks are queued at once: a loop that the first click starts (the system menu of a
// caption box, say) sees the second as a user's hand would make it.
void Harness::double_click(HWND hwnd, POINT client, Button b) {
  POINT p = toScreen(hwnd, client);
  inject(moveEvent(p));
  for (int i = 0; i < 2; ++i) {
    inject(buttonEvent(p, b, true));
    inject(buttonEvent(p, b, false));
  }
  pump();
}

void Harness::drag(HWND from, POINT fromClient, HWND to, POINT toClient, unsigned mods) {
  POINT a = toScreen(from, fromClient), z = toScreen(to, toClient);
  if (mods & Ctrl) key_down(VK_CONTROL);
  if (mods & Shift) key_down(VK_SHIFT);
  queueDrag(a, z);
  if (mods & Shift) key_up(VK_SHIFT);
  if (mods & Ctrl) key_up(VK_CONTROL);
  pump();
}

void Harness::drag_screen(POINT from, POINT to) {
  queueDrag(from, to);
  pump();
}

bool Harness::drag_frame(HWND hwnd, int hitCode, int dx, int dy) {
  RECT r;
  GetWindowRect(hwnd, &r);
  std::vector<POINT> hits;  // in rows from the top: the middle one lies inside the part
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (int16_t(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(x), WORD(y)))) == hitCode)
        hits.push_back(POINT{int16_t(x), int16_t(y)});
  if (hits.empty()) return false;
  POINT a = hits[hits.size() / 2];
  drag_screen(a, POINT{int16_t(a.x + dx), int16_t(a.y + dy)});
  return true;
}

void Harness::queueDrag(POINT a, POINT z) {
  inject(moveEvent(a));
  inject(buttonEvent(a, Button::Left, true));
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i)
    inject(
        moveEvent(POINT{int16_t(a.x + (z.x - a.x) * i / kSteps), int16_t(a.y + (z.y - a.y) * i / kSteps)}));
  inject(buttonEvent(z, Button::Left, false));
}

bool Harness::drag_scroll_thumb(HWND hwnd, int bar, int position) {
  RECT from, to;
  if (!user::scrollBarThumbRect(hwnd, bar, &from) || !user::scrollBarThumbRect(hwnd, bar, &to, position))
    return false;
  POINT a{int16_t((from.left + from.right) / 2), int16_t((from.top + from.bottom) / 2)};
  POINT z{int16_t((to.left + to.right) / 2), int16_t((to.top + to.bottom) / 2)};
  HWND desktop = GetDesktopWindow();
  drag(desktop, a, desktop, z);
  return true;
}

void Harness::request_quit() {
  backend_->requestQuit();
}

// ---- finders ------------------------------------------------------------------------

HWND Harness::find_window(const char* className, const char* title) {
  return FindWindow(className, title);
}

std::vector<HWND> Harness::top_level() {
  std::vector<HWND> out;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

WindowSnapshot Harness::window(HWND hwnd) {
  WindowSnapshot s;
  if (!IsWindow(hwnd)) return s;
  char buf[256];
  GetClassName(hwnd, buf, sizeof buf);
  s.className = buf;
  GetWindowText(hwnd, buf, sizeof buf);
  s.text = buf;
  s.style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  s.exStyle = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
  GetWindowRect(hwnd, &s.rect);
  s.visible = IsWindowVisible(hwnd);
  s.enabled = IsWindowEnabled(hwnd);
  s.owner = GetWindow(hwnd, GW_OWNER);
  s.parent = (s.style & WS_CHILD) ? GetParent(hwnd) : HWND();
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) s.children.push_back(c);
  for (HWND p = GetWindow(hwnd, GW_HWNDPREV); p; p = GetWindow(p, GW_HWNDPREV)) ++s.zIndex;
  return s;
}

std::string Harness::tree_dump() {
  std::ostringstream out;
  std::function<void(HWND, int)> walk = [&](HWND h, int depth) {
    WindowSnapshot s = window(h);
    out << std::string(size_t(depth) * 2, ' ') << s.className << " \"" << s.text << "\" " << s.rect.left
        << ',' << s.rect.top << ',' << s.rect.right << ',' << s.rect.bottom << (s.visible ? "" : " hidden")
        << (s.enabled ? "" : " disabled") << '\n';
    for (HWND c : s.children) walk(c, depth + 1);
  };
  for (HWND t : top_level()) walk(t, 0);
  return out.str();
}

MessageSpy& Harness::spy(HWND hwnd, std::function<bool(UINT)> filter) {
  spies_.push_back(std::make_unique<MessageSpy>(hwnd, std::move(filter)));
  return *spies_.back();
}

// ---- framebuffer ----------------------------------------------------------------------

const gdi::Surface& Harness::framebuffer() {
  return user::screen();
}

COLORREF Harness::pixel(int x, int y) {
  const gdi::Surface& s = framebuffer();
  if (!s.contains(x, y)) return 0xFFFFFFFFu;
  return gdi::colorFromPixel(s.at(x, y));
}

gdi::Surface Harness::crop(const RECT& r) {
  const gdi::Surface& s = framebuffer();
  gdi::Rect c = gdi::Rect::from(r).intersect(gdi::Rect{0, 0, s.width, s.height});
  if (c.empty()) return gdi::Surface();
  gdi::Surface out(c.right - c.left, c.bottom - c.top);
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) out.at(x - c.left, y - c.top) = s.at(x, y);
  return out;
}

gdi::Surface Harness::capture(HWND hwnd, bool clientOnly) {
  RECT r;
  if (clientOnly) {
    GetClientRect(hwnd, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ClientToScreen(hwnd, &tl);
    ClientToScreen(hwnd, &br);
    r = RECT{tl.x, tl.y, br.x, br.y};
  } else {
    GetWindowRect(hwnd, &r);
  }
  return crop(r);
}

bool Harness::save_png(const gdi::Surface& image, const std::string& path) {
  return backend::headless::savePng(image.pixels.data(), image.width, image.height, path);
}

bool Harness::save_png(const std::string& path) {
  return save_png(framebuffer(), path);
}

long Harness::compare_png(const std::string& golden, int tolerance) {
  return compare_golden(framebuffer(), golden, tolerance);
}

long Harness::compare_golden(const gdi::Surface& image, const std::string& golden, int tolerance) {
  if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    EXPECT_TRUE(save_png(image, golden)) << "cannot write " << golden;
    ADD_FAILURE() << "wrote " << golden << ": check it by eye, then run again without CORVANE_UPDATE_GOLDEN";
    return 0;
  }
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!backend::headless::loadPng(golden, px, w, h)) return -1;
  if (w != image.width || h != image.height) return -1;
  long diff = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    uint32_t a = px[i], b = image.pixels[i];
    for (int shift = 0; shift < 24; shift += 8) {
      int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) {
        ++diff;
        break;
      }
    }
  }
  return diff;
}

void Harness::on_popup_menu(MenuAnswerers::Fn fn, Answer uses) {
  menus_->add(std::move(fn), uses == Answer::Once);
}

void Harness::open_menu_bar_item(HWND hwnd, const std::string& text) {
  MenuSnapshot bar = snapshotOf(GetMenu(hwnd));
  for (size_t i = 0; i < bar.items.size(); ++i) {
    RECT rc;
    if (!menuTextMatches(bar.items[i].text, text) || !w16x::GetMenuBarItemRect(hwnd, int(i), &rc)) continue;
    POINT p{int16_t((rc.left + rc.right) / 2), int16_t((rc.top + rc.bottom) / 2)};
    inject(moveEvent(p));
    inject(buttonEvent(p, Button::Left, true));
    inject(buttonEvent(p, Button::Left, false));
    pump();
    return;
  }
  ADD_FAILURE() << "the menu bar has no item \"" << text << "\":\n" << bar.dump();
}

gdi::GdiRecorder& Harness::record(HWND hwnd) {
  recorders_.push_back(std::make_unique<gdi::GdiRecorder>());
  if (hwnd)
    recorders_.back()->watch(hwnd);
  else
    recorders_.back()->watchAll();
  return *recorders_.back();
}

w16::HTASK Harness::add_foreign_task(const std::string& module, const std::string& title, bool dosProgram) {
  w16::HTASK task = kernel::createPseudoTask({module, dosProgram});
  if (!task) return task;
  w16::HWND window =
      w16::CreateWindow("STATIC", title.c_str(), w16::WS_POPUP | w16::WS_CAPTION | w16::WS_VISIBLE, 20, 20,
                        200, 120, w16::HWND(), w16::HMENU(), w16::HINSTANCE(), nullptr);
  w16x::SetWindowTask(window, task);
  return task;
}

void Harness::end_foreign_task(w16::HTASK task, int exitCode) {
  std::vector<w16::HWND> windows;
  w16::EnumTaskWindows(
      task,
      [](w16::HWND hwnd, w16::LPARAM list) {
        reinterpret_cast<std::vector<w16::HWND>*>(list)->push_back(hwnd);
        return w16::TRUE;
      },
      w16::LPARAM(&windows));
  for (w16::HWND hwnd : windows) w16::DestroyWindow(hwnd);
  kernel::endPseudoTask(task, exitCode);
}

LauncherRecorder& Harness::launcher() {
  if (!launcher_) launcher_ = std::make_unique<LauncherRecorder>();
  return *launcher_;
}

SoundRecorder& Harness::sound() {
  if (!sound_) sound_ = std::make_unique<SoundRecorder>();
  return *sound_;
}

void Harness::on_open_file(std::function<std::optional<std::string>(const commdlg::OpenFileRequest&)> fn) {
  commonDialogs_.openFile = std::move(fn);
  commdlg::setAnswerers(commonDialogs_);
}

void Harness::on_choose_font(std::function<std::optional<w16::LOGFONT>(const w16::LOGFONT&)> fn) {
  commonDialogs_.chooseFont = std::move(fn);
  commdlg::setAnswerers(commonDialogs_);
}

void Harness::on_choose_color(std::function<std::optional<w16::COLORREF>(w16::COLORREF)> fn) {
  commonDialogs_.chooseColour = std::move(fn);
  commdlg::setAnswerers(commonDialogs_);
}

void Harness::on_print_dialog(std::function<bool(const w16::PRINTDLG&)> fn) {
  commonDialogs_.printDialog = std::move(fn);
  commdlg::setAnswerers(commonDialogs_);
}

}  // namespace plat::testing
