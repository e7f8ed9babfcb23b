// The interfaces a screen back end implements (display, input, wake-up, clipboard,
// session, modal idle) and the one installed back end the window manager talks to.
// Only Wake::wake and InputSource::requestQuit may be called from another OS thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace backend {

struct Rect {  // screen pixels, right and bottom exclusive
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The screen. The window manager draws into its own 32-bit framebuffer of width x height
// (0x00RRGGBB per pixel, rows without padding) and presents it by dirty rectangles.
class Display {
 public:
  virtual ~Display() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void present(const uint32_t* pixels, std::span<const Rect> dirty) = 0;
  // Cursor image as 0xAARRGGBB pixels (alpha 0 transparent); empty pixels = arrow.
  virtual void setCursor(int width, int height, std::span<const uint32_t> argb, int hotX, int hotY) = 0;
  virtual void showCursor(bool visible) = 0;
  virtual void warpPointer(int /*x*/, int /*y*/) {}
};

enum class EventKind : uint8_t { Idle, Key, MouseMove, MouseButton, DropFiles, FocusLost, Quit };
enum class MouseButton : uint8_t { None, Left, Right, Middle };

struct InputEvent {
  EventKind kind = EventKind::Idle;
  // Key: old virtual-key code, PC set-1 scan code, CP1252 character (0 if none).
  uint8_t vk = 0;
  uint8_t scan = 0;
  uint8_t ch = 0;
  bool down = false;
  bool repeat = false;
  bool extended = false;
  // Mouse: screen point; MouseButton carries the button and `down`.
  int x = 0, y = 0;
  MouseButton button = MouseButton::None;
  std::vector<std::string> files;  // DropFiles: DOS paths, dropped at (x, y)
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Next event; waits until `deadlineMs` (tick value, nullopt = no deadline) at most.
  // Reports Idle when the wait ended without an event.
  virtual InputEvent wait(std::optional<uint32_t> deadlineMs) = 0;
  virtual bool pending() = 0;  // an event is ready now (never blocks)
  // False when wait() never blocks (headless): an empty wait without deadline is a stall.
  virtual bool canBlock() const = 0;
  virtual void requestQuit() = 0;  // any thread
  // While on, the real screen takes every key combination the host desktop lets it have
  // (the driver host's hot keys are then seen and swallowed here).
  virtual void grabKeyboard(bool /*on*/) {}
};

class Wake {
 public:
  virtual ~Wake() = default;
  virtual void wake() = 0;  // any thread: ends a wait of the input source
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> text() = 0;  // CP1252
  virtual void setText(const std::string& cp1252) = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  virtual void end(bool restart) = 0;
};

// The bell MessageBeep rings; `type` is MessageBeep's argument (0, an MB_ICON value or
// 0xFFFF for the plain speaker beep). It must not block the caller.
class Bell {
 public:
  virtual ~Bell() = default;
  virtual void ring(unsigned type) = 0;
};

enum class ModalKind : uint8_t { Dialog, MessageBox, PopupMenu, CommonDialog };

class ModalIdle {
 public:
  virtual ~ModalIdle() = default;
  // Called by a modal loop the first time its queue is empty; returns true when it acted.
  virtual bool idle(uint16_t dialog, const std::string& templateName, ModalKind kind) = 0;
};

// The installed back end; every pointer may be null except display and input.
struct Backend {
  Display* display = nullptr;
  InputSource* input = nullptr;
  Wake* wake = nullptr;
  Clipboard* clipboard = nullptr;
  Session* session = nullptr;
  ModalIdle* modalIdle = nullptr;
  Bell* bell = nullptr;
};

// The Backend of an object that implements every interface but ModalIdle (and the bell
// when it has one).
template <class T>
Backend backendOf(T* b) {
  Backend r;
  r.display = b;
  r.input = b;
  r.wake = b;
  r.clipboard = b;
  r.session = b;
  if constexpr (std::is_base_of_v<Bell, T>) r.bell = b;
  return r;
}

void install(const Backend& b);  // replaces the current one
void uninstall();
const Backend& current();  // an empty Backend when none is installed
bool installed();

}  // namespace backend
