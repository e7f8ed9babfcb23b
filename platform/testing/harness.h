// The headless test facade: one Harness per test installs the headless back end with
// virtual time, drives the message loop (pump, run_until, advance), injects input through
// the real routing, finds windows, spies on messages and reads the framebuffer. At the
// end it destroys the windows left open and fails the test on leaked timers, hooks, GDI
// objects and global memory. Text uses the metric font unless the options ask for host
// fonts; an unknown resource fails the test.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/backend/api/font_provider.h"
#include "platform/backend/headless/headless.h"
#include "platform/gdi/recorder.h"
#include "platform/gdi/surface.h"
#include "platform/host/host.h"
#include "platform/res/res.h"
#include "platform/testing/dialog_driver.h"
#include "platform/testing/menu_driver.h"
#include "platform/testing/recorders.h"
#include "platform/user/wm_testing.h"
#include "win16/commdlg.h"
#include "win16/user.h"

// Tests name only the options they change (`Harness h({.screen = {800, 600}})`); GCC's
// -Wextra would flag every omitted member of such designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace plat::testing {

enum class Button { Left, Right, Middle };
enum Mods : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

struct DriveSpec {
  char letter = 'C';
  std::string kind = "hard";  // hard, network, floppy, cdrom, ram
};

struct HarnessOptions {
  struct {
    int width = 1024;
    int height = 768;
  } screen;
  int colors = 16;
  // Metric: the pinned test font. Host: FreeType with Debian's fonts, for the few screenshot
  // tests of real text (they skip when host_fonts() is false: no fonts on the machine).
  host::FontMode fonts = host::FontMode::Metric;
  std::vector<DriveSpec> drives;  // each a fresh temporary directory; C also gets C:\WINDOWS
};

struct WindowSnapshot {
  std::string className;
  std::string text;
  w16::DWORD style = 0;
  w16::DWORD exStyle = 0;
  w16::RECT rect;  // screen coordinates
  bool visible = false;
  bool enabled = false;
  w16::HWND owner;
  w16::HWND parent;
  std::vector<w16::HWND> children;  // Z-order, top first
  int zIndex = 0;                   // position among its siblings, 0 = top
};

// Messages seen by one window (or every window), optionally filtered by number.
class MessageSpy {
 public:
  MessageSpy(w16::HWND target, std::function<bool(w16::UINT)> filter)
      : target_(target), filter_(std::move(filter)) {}
  void observe(const user::MessageEvent& ev);
  const std::vector<user::MessageEvent>& events() const { return events_; }
  std::vector<w16::UINT> messages() const;
  std::vector<std::string> names() const;  // "WM_PAINT", or "0x0408" for private numbers
  std::vector<int> commands() const;       // wParam of each WM_COMMAND
  void clear() { events_.clear(); }

 private:
  w16::HWND target_;
  std::function<bool(w16::UINT)> filter_;
  std::vector<user::MessageEvent> events_;
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Files on the temporary drives, by DOS path (missing directories are made).
  bool write_file(const std::string& dosPath, const std::string& bytes);
  std::optional<std::string> read_file(const std::string& dosPath);
  std::string host_path(char letter) const;  // the host directory behind a drive, "" if none

  // Driving the loop.
  bool pump();  // dispatches until nothing is left; true when a WM_QUIT was seen (it stays queued)
  bool run_until(const std::function<bool()>& pred, uint32_t maxMs);
  void advance(uint32_t ms);  // timers due within ms fire in order
  uint32_t now();
  base::VirtualClock& clock() { return clock_.clock(); }
  void allow_stall() { stallAllowed_ = true; }
  int stalls() const { return stalls_; }

  // Input, routed like real input.
  void key(int vk, unsigned mods = None);
  void key_down(int vk, char ch = 0);
  void key_up(int vk);
  void type(const std::string& text);
  void mouse_move(w16::POINT screen);
  void mouse_button(Button b, bool down);
  void click(w16::HWND hwnd, w16::POINT client, Button b = Button::Left);
  void double_click(w16::HWND hwnd, w16::POINT client, Button b = Button::Left);
  void drag(w16::HWND from, w16::POINT fromClient, w16::HWND to, w16::POINT toClient, unsigned mods = None);
  // Drags a window's frame by the part its WM_NCHITTEST calls `hitCode` (HTCAPTION moves,
  // HTBOTTOMRIGHT sizes, ...) by (dx, dy) screen pixels; false when no point has that code.
  bool drag_frame(w16::HWND hwnd, int hitCode, int dx, int dy);
  void drag_screen(w16::POINT from, w16::POINT to);  // the same gesture between screen points
  void request_quit();
  // Files dropped at a client point of hwnd: DOS paths, or host paths as the real screen gives.
  void drop_files(w16::HWND hwnd, const std::vector<std::string>& files, w16::POINT client);
  // Drags the thumb of scroll bar `bar` (SB_HORZ, SB_VERT or SB_CTL) of `hwnd` to where it stands
  // for `position`; false when the bar has no thumb.
  bool drag_scroll_thumb(w16::HWND hwnd, int bar, int position);

  // Finders.
  w16::HWND find_window(const char* className, const char* title = nullptr);
  std::vector<w16::HWND> top_level();
  w16::HWND dlg_item(w16::HWND hwnd, int id) { return w16::GetDlgItem(hwnd, id); }
  WindowSnapshot window(w16::HWND hwnd);
  std::string tree_dump();

  // Spies.
  MessageSpy& spy(w16::HWND hwnd = w16::HWND(), std::function<bool(w16::UINT)> filter = nullptr);

  // The framebuffer.
  const gdi::Surface& framebuffer();
  w16::COLORREF pixel(int x, int y);
  gdi::Surface crop(const w16::RECT& screenRect);
  gdi::Surface capture(w16::HWND hwnd, bool clientOnly);
  bool save_png(const std::string& path);
  static bool save_png(const gdi::Surface& image, const std::string& path);
  // Differing pixels against a golden PNG (-1 when it cannot be read or sizes differ).
  long compare_png(const std::string& golden, int tolerance = 0);
  // The same for any image against `golden`, a picture checked once by eye. With
  // CORVANE_UPDATE_GOLDEN=1 in the environment the image is written there instead (and the
  // test fails, so that a person looks at it before keeping it).
  static long compare_golden(const gdi::Surface& image, const std::string& golden, int tolerance = 0);

  // Drawing calls of a window's DCs (or of all DCs with a null window).
  gdi::GdiRecorder& record(w16::HWND hwnd = w16::HWND());

  backend::headless::Headless& headless() { return *backend_; }

  // Foreign programs: a pseudo task with one visible top-level window titled `title`;
  // ending it destroys the task's windows and notifies NFY_EXITTASK with `exitCode`.
  w16::HTASK add_foreign_task(const std::string& module, const std::string& title, bool dosProgram = false);
  void end_foreign_task(w16::HTASK task, int exitCode = 0);

  // Recorders of WinExec and sndPlaySound (section "Fakes"): made on first use, they record
  // until the harness ends; sound() is also the audio device. Children still running at the
  // end are killed and reaped.
  LauncherRecorder& launcher();
  SoundRecorder& sound();

  // Modal dialogs: answerers run at a modal loop's first idle moment, by template name
  // (ignoring case) or for every message box (the answer is the id of the button clicked).
  void on_dialog(const std::string& name, std::function<void(DialogDriver&)> fn, Answer uses = Answer::Once);
  void on_message_box(DialogAnswerers::MessageBoxFn fn, Answer uses = Answer::Always);
  DialogDriver driver(w16::HWND dialog);  // drives a modeless dialog
  // The common dialogs answered at the API level (they are then not shown); each answer
  // passes through the dialog's own checks. Until the harness ends.
  void on_open_file(std::function<std::optional<std::string>(const commdlg::OpenFileRequest&)> fn);
  void on_choose_font(std::function<std::optional<w16::LOGFONT>(const w16::LOGFONT&)> fn);
  void on_choose_color(std::function<std::optional<w16::COLORREF>(w16::COLORREF)> fn);
  void on_print_dialog(std::function<bool(const w16::PRINTDLG&)> fn);
  bool host_fonts() const { return fonts_ != nullptr; }  // FreeType draws the text

  // Menus: answerers run at a popup tracking's first idle moment with the snapshot of the
  // popup shown (see menu_driver.h); a menu bar's item is opened by a click on it.
  void on_popup_menu(MenuAnswerers::Fn fn, Answer uses = Answer::Once);
  MenuSnapshot menu_snapshot(w16::HMENU menu) { return snapshotOf(menu); }
  void open_menu_bar_item(w16::HWND hwnd, const std::string& text);
  bool popup_menu_idle(w16::HWND popup) { return menus_->idle(popup); }  // for the modal idle

 private:
  void inject(const backend::InputEvent& ev);
  void queueDrag(w16::POINT from, w16::POINT to);  // down, moves, up: queued, not yet pumped
  w16::POINT toScreen(w16::HWND hwnd, w16::POINT client);

  base::ScopedVirtualClock clock_;
  std::vector<std::pair<char, std::string>> drives_;
  std::unique_ptr<backend::headless::Headless> backend_;
  std::unique_ptr<backend::FontProvider> fonts_;
  std::deque<std::unique_ptr<MessageSpy>> spies_;
  std::deque<std::unique_ptr<gdi::GdiRecorder>> recorders_;
  size_t gdiAtStart_ = 0;
  size_t globalsAtStart_ = 0;
  res::MissingHandler previousMissing_;
  bool stallAllowed_ = false;
  int stalls_ = 0;
  int stallsInARow_ = 0;  // with no message sent or dispatched in between
  static constexpr int kMaxStallsInARow = 10000;
  void installDialogs();
  std::unique_ptr<DialogAnswerers> answerers_;
  commdlg::Answerers commonDialogs_;
  std::unique_ptr<MenuAnswerers> menus_;
  std::unique_ptr<LauncherRecorder> launcher_;
  std::unique_ptr<SoundRecorder> sound_;
};

}  // namespace plat::testing
