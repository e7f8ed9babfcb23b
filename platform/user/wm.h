// The window manager's internal state: classes, windows and the tree, the queue, timers,
// hooks and input state. Window rectangles are kept in screen coordinates.
// Invariants (checkInvariants): W1 every child's parent lists it exactly once; W2 top-level
// windows with WS_EX_TOPMOST come before the others; W3 owned windows have a top-level owner;
// W4 the active, focus and capture windows are live (the active one top-level); W5 a client
// rectangle lies inside its window rectangle.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/backend/api/backend.h"
#include "platform/gdi/surface.h"
#include "win16/user.h"

namespace user {

struct Class {
  std::string name;  // as registered
  w16::WNDCLASS wc;
  std::vector<uint8_t> extra;
  bool global = false;
  int windows = 0;
  w16::ATOM atom = 0;
};

struct Window {
  w16::HWND hwnd;
  Class* cls = nullptr;
  w16::WNDPROC proc = nullptr;
  w16::DWORD style = 0;
  w16::DWORD exStyle = 0;
  w16::HINSTANCE inst;
  w16::WORD id = 0;
  w16::HMENU menu;
  w16::HTASK task = w16x::kShellTask;  // top-level windows only
  Window* parent = nullptr;            // the desktop for top-level windows
  Window* owner = nullptr;
  std::vector<Window*> children;  // front = top of the Z-order
  gdi::Rect rect;                 // window rectangle, screen coordinates
  gdi::Rect client;               // client rectangle, screen coordinates
  gdi::Rect normal;               // restored rectangle, parent-client coordinates
  w16::POINT minPos{-1, -1};      // the icon's place, parent-client coordinates; -1 = none yet
  w16::HWND iconTitle;            // the "#32772" window below the icon while minimised
  bool restoreMaximized = false;  // minimised from the maximised state: SW_RESTORE maximises
  bool ncActive = false;          // the frame was last drawn active (WM_NCACTIVATE)
  std::string text;
  std::vector<uint8_t> extra;
  std::map<int, intptr_t> ptrSlots;  // SetWindowLongPtr values by offset
  std::vector<std::pair<std::string, uintptr_t>> props;
  gdi::Region update;  // screen coordinates, within the client rectangle
  bool erasePending = false;
  bool ncDirty = false;
  bool redraw = true;
  bool destroying = false;
  bool inPaint = false;
  unsigned paints = 0;  // BeginPaint calls, so DispatchMessage knows whether WM_PAINT was answered
  w16::HDC ownDC;       // CS_OWNDC: kept from the first GetDC or BeginPaint until destruction
};

struct Timer {
  w16::HWND hwnd;
  w16::UINT id = 0;
  w16::UINT elapse = 0;
  uint32_t due = 0;
  w16::TIMERPROC proc = nullptr;
  // Cosmetic timers (the caret's blink) never keep a headless run alive: a wait with nothing
  // else to come is still a stall, and test time never jumps to them.
  bool cosmetic = false;
};

struct Hook {
  w16::HHOOK handle;
  int type = 0;
  w16::HOOKPROC proc = nullptr;
};

struct State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {  // the classes a program leaves registered at exit
    for (Class* c : classes) delete c;
  }
  bool ready = false;
  gdi::Surface screen;
  Window* desktop = nullptr;
  std::vector<Class*> classes;
  w16::ATOM nextAtom = 0xC000;
  std::vector<std::string> registeredMessages;  // index = number - 0xC000

  std::mutex postLock;  // guards posted, quit and postWake (PostMessage from any thread)
  std::deque<w16::MSG> posted;
  bool quit = false;
  int quitCode = 0;
  std::deque<w16::MSG> input;
  w16::UINT reportedStatus = 0;
  // Arrivals (posts, input, invalidations) counted for WaitMessage, which returns only for
  // what came since the last look (GetMessage, PeekMessage): a loop that leaves some messages
  // queued (a filter) then waits instead of spinning on them.
  std::atomic<uint32_t> arrivals = 0;
  uint32_t seenArrivals = 0;
  uint32_t seenAt = 0;  // tick of the last look: timers due after it are new
  int sendDepth = 0;
  w16::MSG lastMsg;  // the message last retrieved (GetMessagePos, GetMessageTime)

  std::vector<Timer> timers;
  w16::UINT nextTimerId = 1;
  std::vector<Hook> hooks;

  Window* active = nullptr;
  Window* focus = nullptr;
  Window* capture = nullptr;
  w16::POINT cursor;
  w16::HCURSOR cursorShape;
  int cursorShow = 0;
  uint8_t keys[256] = {};       // as of the message last retrieved
  uint8_t asyncKeys[256] = {};  // as of the last routed event
  // Double-click tracking.
  w16::HWND lastDownWnd;
  w16::UINT lastDownMsg = 0;
  uint32_t lastDownTime = 0;
  w16::POINT lastDownPt;
  // The character the back end attached to the key message last retrieved.
  w16::MSG lastKeyMsg;
  uint8_t lastKeyChar = 0;
  bool lastKeyHasChar = false;

  std::optional<gdi::Surface> wallpaper;
  bool tileWallpaper = false;

  bool altTap = false;  // Alt went down with no other key since: its release enters the menu bar

  std::vector<gdi::Rect> dirty;  // screen areas drawn since the last present
  std::vector<w16::HDC> openDCs;
};

State& state();
void ensureInit();
Window* find(w16::HWND h);  // null unless a live window
Window* findOrDesktop(w16::HWND h);
bool isTopLevel(const Window* w);
Window* topOf(Window* w);  // the top-level ancestor (itself for a top-level window)
bool visibleChain(const Window* w);
bool enabledChain(const Window* w);
bool redrawChain(const Window* w);
Class* findClass(const char* name, w16::HINSTANCE inst);

// Regions in screen coordinates.
gdi::Region visibleRegion(const Window* w, bool clientOnly, bool clipChildren);
void invalidateScreen(const gdi::Region& area, bool erase, const Window* except = nullptr);
void invalidateWindow(Window* w, const gdi::Region& screenArea, bool erase);
void markDirty(const gdi::Rect& r);
void present();

// Geometry and tree.
void placeInZOrder(Window* w, w16::HWND after);
void offsetTree(Window* w, int dx, int dy);
gdi::Rect parentClient(const Window* w);
void computeClient(Window* w);  // WM_NCCALCSIZE for the current rectangle

// Queue, activation, focus.
// Takes the next back-end event and routes it into the input queue; false when none was
// pending (true for one that routes nothing, such as a wake-up). Events
// are routed one at a time as they are needed, so a capture or focus set while handling
// one message applies to the events behind it, as with a system queue.
bool routeOne();
void routeEvent(const backend::InputEvent& ev);
void applyKeyState(const w16::MSG& m);  // GetKeyState follows the messages retrieved
bool waitForEvent();                    // false when nothing can ever arrive (a stall)
void noteArrival();                     // something was queued or invalidated (any thread for posts)
uint32_t now();
void setCosmeticTimer(w16::HWND hwnd, w16::UINT id, w16::UINT elapse, w16::TIMERPROC proc);
void activate(Window* w, w16::WPARAM how);
void activateNext(Window* leaving);
void windowGone(Window* w);  // clears activation, focus, capture, timers, queue entries
void callShellHooks(int code, w16::HWND hwnd);
void callJournalHooks(const w16::MSG& msg);
void resetQueue();
void resetHooks();

// The non-client model (nonclient.cpp): the parts of a window's frame in screen
// coordinates, as DefWindowProc lays them out for the window rectangle `rect`. Scroll bars
// sit beside the client rectangle the window actually has (a window procedure may take more
// of the frame for itself, as the small-caption windows do).
struct NcLayout {
  int frame = 0;      // width of the frame on each side
  gdi::Rect caption;  // empty without WS_CAPTION
  gdi::Rect sysBox;   // empty without WS_SYSMENU
  gdi::Rect minBox;   // empty without WS_MINIMIZEBOX
  gdi::Rect maxBox;   // empty without WS_MAXIMIZEBOX
  gdi::Rect menuBar;  // empty without a menu bar
  gdi::Rect client;   // DefWindowProc's client rectangle
  gdi::Rect vScroll;  // beside the actual client rectangle
  gdi::Rect hScroll;
  gdi::Rect sizeCorner;  // between two scroll bars
};
enum class FrameKind { None, Border, Dialog, Thick };
FrameKind frameKind(w16::DWORD style);
int frameWidth(w16::DWORD style);
NcLayout ncLayout(const Window* w, const gdi::Rect& rect);

// The caret (caret.cpp): painting hides it for the time of a paint; it goes with its owner.
void caretHideForPaint(w16::HWND hwnd);
void caretShowAfterPaint(w16::HWND hwnd);
void caretWindowGone(w16::HWND hwnd);
void caretReset();

void ncCalcSize(const Window* w, gdi::Rect& rect);
w16::LRESULT ncHitTest(Window* w, w16::POINT screen);
void ncPaint(Window* w, bool active);  // nc_painter.cpp
void ncPaintButton(w16::HDC dc, const gdi::Rect& box, int hit, bool pressed, bool zoomed);
// DefWindowProc's share of the non-client and system-command messages; false when the
// message is not one of them.
bool ncDefault(Window* w, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam, w16::LRESULT* result);
w16::MINMAXINFO minMaxInfo(Window* w);  // the defaults, then WM_GETMINMAXINFO

// Iconic windows (iconic.cpp): the icon's place and its "#32772" title window.
w16::POINT iconSlot(Window* w);  // parent-client position for the icon of w
void iconTitleShow(Window* w, bool show);
void iconTitleFollow(Window* w);  // moves the title below its icon and takes the caption
void iconTitleDestroy(Window* w);
void registerIconTitleClass();

// The desktop wallpaper (wallpaper.cpp).
base::ErrorOr<gdi::Surface> decodeBmp(std::span<const uint8_t> file);  // uncompressed BMP, validated
void paintWallpaper(w16::HDC dc);

// Message descriptors (descriptors.cpp).
bool refusedFromScript(w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam);
void traceMessage(const char* how, w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam,
                  int depth);

w16::LRESULT send(Window* w, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam);

}  // namespace user
