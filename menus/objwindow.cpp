// The object window class and its events (see objwindow.h).
//
// Contents: the entry and record helpers; the pressed look; the event run
// (RunObjectScript, RunObjectAction, FireObjectEvent); the drag-move loop; drops and
// script lines; look changes; Remove, Properties and Duplicate; the window procedure.
#include "menus/objwindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "funcky/text.h"
#include "menus/object_events.h"
#include "menus/object_properties.h"
#include "menus/object_records.h"
#include "menus/objwindow_links.h"
#include "menus/painting.h"
#include "script/errors.h"
#include "script/image/image.h"
#include "script/quote.h"
#include "script/tasks/tasks.h"
#include "shell/dragdrop.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/popups.h"
#include "shell/report.h"
#include "shell/rights.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "shell/uihelpers.h"
#include "win16/gdi.h"
#include "win16/shell.h"

namespace corvane::menus {

namespace {

using namespace w16;
using shell::DesktopEntry;

constexpr size_t kDropNameLimit = 65;  // longer dropped names are left out, never cut
constexpr int kBorderBand = 6;
constexpr const char* kOverwriteTitle = "Overwrite Existing Action?";
constexpr const char* kOverwriteText =
    "Select OK to replace the current object action with new information, CANCEL to exit.";
constexpr const char* kTooLongText = "The object action would pass 65,535 bytes and was not changed.";
constexpr const char* kRefusedText = "Not allowed to update this resource.";
// The look bit of each look command 1101..1106.
constexpr uint16_t kLookOfCommand[] = {kLookText,           kLookTextIcon,    kLookStandardButton,
                                       kLookEnhancedButton, kLookWindowsIcon, kLookGraphics};

// The ID and entry index handed from CreateObjectWindow to WM_CREATE.
ObjectWindowRecord creating{};

// A window DC released when it goes out of scope.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  [[nodiscard]] HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

ObjectWindowRecord* recordOf(HWND window) {
  return reinterpret_cast<ObjectWindowRecord*>(GetWindowLongPtr(window, 0));
}

// The record's entry of the current desktop; null when no desktop is current or the
// entry no longer holds this object. Not kept across calls that may change the desktop.
DesktopEntry* entryOf(const ObjectWindowRecord& record) {
  std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  if (!desktop || record.entryIndex >= desktop->entries.size()) return nullptr;
  DesktopEntry& entry = desktop->entries[record.entryIndex];
  if (!sameText(entry.id, record.id)) return nullptr;
  return &entry;
}

DesktopEntry* entryOf(HWND window) {
  const ObjectWindowRecord* record = recordOf(window);
  return record ? entryOf(*record) : nullptr;
}

std::string objectIdOf(HWND window) {
  const ObjectWindowRecord* record = recordOf(window);
  return record ? std::string(record->id, strnlen(record->id, sizeof record->id)) : std::string();
}

bool isSharedDesktop(const shell::DesktopRecord& desktop) {
  return desktop.id.size() > 1 && desktop.id[1] == '1';
}

uint32_t packPoint(POINT point) {
  return static_cast<uint32_t>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

void storeWindowRect(HWND window, DesktopEntry& entry) {
  GetWindowRect(window, &entry.rect);
}

// ".BMP" or ".PCX" as the file's extension (any letter case): the files shown as images.
bool isImageFile(std::string_view file) {
  const size_t dot = file.find_last_of('.');
  const size_t separator = file.find_last_of("\\/:");
  if (dot == std::string_view::npos || (separator != std::string_view::npos && separator > dot)) return false;
  const std::string_view extension = file.substr(dot);
  return sameText(extension, ".BMP") || sameText(extension, ".PCX");
}

// A public or shared object the user may not change: reported as the records report it.
bool refusedWrite(std::string_view id) {
  if (shell::MayChangeResource(id)) return false;
  shell::ReportError(shell::kErrorNetwork, kRefusedText);
  return true;
}

// ---- The pressed look ----

void drawPressed(HWND window, uint16_t style) {
  const shell::GlobalState& g = shell::globals();
  WindowDC dc(window);
  if (!dc.get()) return;
  RECT client;
  GetClientRect(window, &client);
  const int r = client.right - 1, b = client.bottom - 1;
  const HPEN shadow = g.shadowPen, highlight = g.highlightPen;
  if (style & kBorder3D) {
    shell::Draw3DFrame(dc.get(), shell::kFrameEdge, 0, 0, r, b, 1, shadow, highlight, HBRUSH());
    shell::Draw3DFrame(dc.get(), shell::kFrameEdge, 3, 3, r - 3, b - 3, 1, highlight, highlight, HBRUSH());
  } else if (style & kBorderWide) {
    shell::Draw3DFrame(dc.get(), shell::kFrameEdge | shell::kFrameDouble, 0, 0, r, b, 4, shadow, highlight,
                       HBRUSH());
  } else if (style & kBorderDouble) {
    shell::Draw3DFrame(dc.get(), shell::kFrameBevel, 0, 0, client.right, client.bottom, 4, shadow, highlight,
                       HBRUSH());
  } else {
    shell::Draw3DFrame(dc.get(), shell::kFrameEdge, 0, 0, r, b, 1, shadow, highlight, HBRUSH());
  }
}

// ---- The event run ----

bool isEventObject(std::string_view id) {
  return sameText(id, kUserEventName) || sameText(id, kWsEventName) || sameText(id, kFmEventName);
}

// Every byte before the text's end that is not printable ASCII, CR or LF becomes a blank.
void blankUnprintable(std::string& text) {
  text.resize(strnlen(text.c_str(), text.size()));
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte > 0x7E) && byte != '\r' && byte != '\n') c = ' ';
  }
}

void reportCompileError(const script::Engine& engine) {
  char text[300];
  std::snprintf(text, sizeof text, "(%d) error E%d: %s.", engine.errorLine, engine.errorCode,
                script::ScriptErrorText(engine.errorCode));
  shell::ReportError(shell::kErrorMisc, text);
  shell::MSGDLG(shell::globals().mainWindow, 0x0118, "Error While Compiling", text);
}

// Stores the header and source as read with the new token as the system's own store: a
// compiled token changes nothing a user edits, so a user without the right to change a
// public object still keeps its token instead of compiling it at every run.
void storeToken(const ObjectHeader& header, const std::optional<std::string>& source,
                const std::vector<std::byte>& image) {
  (void)SetSystemObjectComponents(
      header, source ? source->c_str() : nullptr,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

// ---- Drag-moving ----

// The next mouse or key message, waiting when there is none; false when the capture was
// lost (another window took it, or WM_CANCELMODE) or WM_QUIT came, which ends the move.
bool nextTrackingMessage(HWND window, MSG& msg) {
  for (;;) {
    if (GetCapture() != window) return false;
    if (PeekMessage(&msg, HWND(), WM_MOUSEFIRST, 0x0209, PM_REMOVE) ||
        PeekMessage(&msg, HWND(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
      return true;
    if (PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the main loop
      return false;
    }
    WaitMessage();
  }
}

// ---- Drops and script lines ----

std::vector<std::string> droppedFiles(HDROP drop) {
  std::vector<std::string> names;
  const UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFile(drop, i, nullptr, 0);
    if (length > kDropNameLimit) continue;
    std::string name(length + 1, '\0');
    name.resize(DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size())));
    names.push_back(std::move(name));
  }
  return names;
}

// Message 1133: Ctrl appends the text to the source (CR LF first when the source does not
// end with one), anything else asks and then replaces it; either way the token goes.
LRESULT takeScriptText(HWND window, WPARAM keyState, const char* text) {
  const std::string id = objectIdOf(window);
  if (!text || id.empty() || refusedWrite(id)) return 0;
  const size_t limit = objfmt::kMaxRecordSize - objfmt::kHeaderSize - 1;  // the source's NUL
  if (keyState & MK_CONTROL) {
    ObjectHeader header;
    std::optional<std::string> source;
    std::vector<uint8_t> token;
    if (!GetObjectComponents(id, header, source, token)) return 0;
    std::string joined = source.value_or("");
    if (!joined.empty() && !joined.ends_with("\r\n")) joined += "\r\n";
    joined += text;
    if (joined.size() > limit) {
      shell::ReportError(shell::kErrorMisc, kTooLongText);
      return 0;
    }
    return SetObjectComponents(header, joined.c_str(), {});
  }
  if (std::strlen(text) > limit) {
    shell::ReportError(shell::kErrorMisc, kTooLongText);
    return 0;
  }
  if (!shell::MSGDLG(shell::globals().mainWindow, 0x0091, kOverwriteTitle, kOverwriteText)) return 0;
  return SetObjectSource(id, text);
}

LRESULT dropFiles(HWND window, HDROP drop) {
  const ObjectWindowRecord* record = recordOf(window);
  DesktopEntry* entry = record ? entryOf(*record) : nullptr;
  const std::vector<std::string> names = droppedFiles(drop);
  DragFinish(drop);
  if (!entry || names.empty()) return 0;
  if (entry->options & kEventObjectDrop) {
    std::string text;
    for (const std::string& name : names) {
      text += name;
      if (names.size() > 1) text += ';';
    }
    SetDropText(text);
    (void)FireObjectEvent(window, *record, kEventObjectDrop);
    return 0;
  }
  std::string lines;
  for (std::string name : names) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    lines += "corvrun(" + script::QuoteQscString(name) + ")\r\n";
  }
  return SendMessage(window, shell::WM_DROPSCRIPT, 0, lparam_from(lines.c_str()));
}

LRESULT dropItem(HWND window, const char* text) {
  const ObjectWindowRecord* record = recordOf(window);
  const DesktopEntry* entry = record ? entryOf(*record) : nullptr;
  if (!entry || !text) return 0;
  if (!(entry->options & kEventObjectDrop))
    return SendMessage(window, shell::WM_DROPSCRIPT, 0, lparam_from(text));
  SetDropText(text);
  // The run's event window is the drag's target, as the drag source saw it.
  const HWND target = shell::ReadDragRecord().target;
  PendingObjectEvent().code = kEventObjectDrop;
  return RunObjectAction(target && IsWindow(target) ? target : window, record->id, entry->style, 1);
}

void dropColour(HWND window, const char* text) {
  DesktopEntry* entry = entryOf(window);
  if (!entry || !text) return;
  if (entry->brush) DeleteObject(entry->brush);
  entry->options = static_cast<uint16_t>(entry->options & ~kOptionParentColours);
  entry->background = static_cast<COLORREF>(std::strtoul(text, nullptr, 10));
  entry->brush = CreateSolidBrush(entry->background);
  InvalidateRect(window, nullptr, TRUE);
}

void dropImage(HWND window, const char* file) {
  DesktopEntry* entry = entryOf(window);
  if (!entry || !file || std::strlen(file) > kDropNameLimit) return;  // a longer name is not cut
  entry->picture = file;
  if (entry->picture.empty()) return;
  WPARAM command = 0;
  if (isImageFile(entry->picture))
    command = IDM_LOOKLAST;  // Graphics
  else if (entry->style & kLookText)
    command = IDM_LOOKFIRST + 1;  // Text with Icon
  else if (entry->style & kLookGraphics)
    command = IDM_LOOKFIRST + 3;  // Enhanced Button
  if (command)
    SendMessage(window, WM_COMMAND, command, 0);
  else
    InvalidateRect(window, nullptr, TRUE);
}

// ---- Look changes ----

void changeLook(HWND window, WPARAM command) {
  DesktopEntry* entry = entryOf(window);
  if (!entry) return;
  const uint16_t look = kLookOfCommand[command - IDM_LOOKFIRST];
  if ((entry->style & kLookWindowsIcon) && look != kLookWindowsIcon) HIDEICONTITLE(window);
  entry->style = static_cast<uint16_t>(entry->style & ~kLookBits);
  entry->style = static_cast<uint16_t>(entry->style | look);
  ObjectSize size = GetObjectDefSize(look);
  if (look == kLookGraphics) {
    if (isImageFile(entry->picture)) {
      int width = 0, height = 0;
      if (LoadEntryImage(*entry, width, height)) size = {width, height};
    }
    if (shell::HasBorderStyle(entry->style)) {
      size.width += kBorderBand;
      size.height += kBorderBand;
    }
  }
  const int left = entry->rect.left, top = entry->rect.top;
  SendMessage(window, WM_COMMAND, IDM_SHOWMINIMIZED, look == kLookWindowsIcon ? 1 : 0);
  MoveWindow(window, left, top, size.width, size.height, TRUE);
  if (look == kLookWindowsIcon) {
    SHOWICONTITLE(window);
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOW);
  } else {
    InvalidateRect(window, nullptr, TRUE);
  }
}

void showMinimised(HWND window, bool minimised) {
  const auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  if (minimised) {
    ShowWindow(window, SW_SHOWMINIMIZED);
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style | WS_MINIMIZE));
  } else {
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>(GetWindowLong(window, GWL_STYLE) & ~WS_MINIMIZE));
  }
}

// ---- Remove, Properties, Duplicate ----

void removeObject(HWND window) {
  const std::string id = objectIdOf(window);
  const std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  if (id.empty() || !desktop || refusedWrite(desktop->id)) return;
  if (isSharedDesktop(*desktop)) {
    const std::string line =
        "deskRemoveObject(" + script::QuoteQscString(desktop->id) + ", " + script::QuoteQscString(id) + ")";
    BroadcastLine(line);
  }
  (void)RemoveObjectFromCurDesktop(id);
}

void openProperties(HWND window) {
  const std::string id = objectIdOf(window);
  DesktopEntry* entry = entryOf(window);
  if (!entry) return;
  storeWindowRect(window, *entry);
  std::vector<uint8_t> record;
  if (GetObjectRecord(id, record)) {
    ObjectHeader header = ObjectHeader::FromBytes(record);
    header.setRect({entry->rect.left, entry->rect.top, entry->rect.right, entry->rect.bottom});
    header.setOptions(entry->options);
    header.setStyle(entry->style);
    header.setBackColour(entry->background);
    header.setTextColour(entry->textColour);
    header.setIconFile(entry->picture);
    header.setText(entry->caption);
    std::copy(header.bytes.begin(), header.bytes.end(), record.begin());
    if (!refusedWrite(id)) (void)SetObjectRecord(record);
  }
  const bool wasIcon = (entry->style & kLookWindowsIcon) != 0;
  const RECT before = entry->rect;
  if (OpenObjectProperties(window, id) != 1) return;
  entry = entryOf(window);  // the dialog may have changed the desktop
  if (!entry) return;
  SetWindowText(window, entry->caption.c_str());
  const bool isIcon = (entry->style & kLookWindowsIcon) != 0;
  if (isIcon != wasIcon) SendMessage(window, WM_COMMAND, IDM_SHOWMINIMIZED, isIcon ? 1 : 0);
  auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  style = (entry->options & kOptionSizeable) ? (style | WS_BORDER | WS_THICKFRAME)
                                             : (style & ~(WS_BORDER | WS_THICKFRAME));
  SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style));
  const RECT& after = entry->rect;
  if (!EqualRect(&before, &after))
    SetWindowPos(window, HWND(), 0, 0, after.right - after.left, after.bottom - after.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_DRAWFRAME);
  else
    SetWindowPos(window, HWND(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_DRAWFRAME);
  InvalidateRect(window, nullptr, TRUE);
}

void duplicateObject(HWND window) {
  const std::string id = objectIdOf(window);
  const DesktopEntry* entry = entryOf(window);
  std::vector<uint8_t> record;
  if (!entry || !GetObjectRecord(id, record)) return;
  ObjectHeader header = ObjectHeader::FromBytes(record);
  const int height = entry->rect.bottom - entry->rect.top;
  header.setRect({entry->rect.left, static_cast<int16_t>(entry->rect.top + height), entry->rect.right,
                  static_cast<int16_t>(entry->rect.bottom + height)});
  header.setStyle(entry->style);
  header.setOptions(entry->options);
  header.setBackColour(entry->background);
  header.setTextColour(entry->textColour);
  std::copy(header.bytes.begin(), header.bytes.end(), record.begin());
  std::string newId;
  if (!StoreObjectCopy(newId, record)) return;
  const ObjectRect at = header.rect();
  const POINT point{at.left, at.top};
  const bool broadcastByAdd = AddObjectBroadcasts(newId);
  (void)AddObjectToCurDesktopEx(newId, point);
  const std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  if (desktop && isSharedDesktop(*desktop) && !broadcastByAdd) {
    const std::string line = "_deskAddObject(" + script::QuoteQscString(desktop->id) + ", " +
                             script::QuoteQscString(newId) + ", " + std::to_string(point.x) + ", " +
                             std::to_string(point.y) + ")";
    BroadcastLine(line);
  }
}

// ---- Messages ----

LRESULT onCreate(HWND window) {
  auto* record = new (std::nothrow) ObjectWindowRecord(creating);
  if (!record) return -1;
  DesktopEntry* entry = entryOf(*record);
  if (!entry) {
    delete record;
    return -1;
  }
  entry->window = window;
  SetWindowLongPtr(window, 0, reinterpret_cast<intptr_t>(record));
  if (entry->options & kEventCreate) (void)FireObjectEvent(window, *record, kEventCreate);
  entry = entryOf(*record);
  if (!entry) return 0;
  SetWindowText(window, entry->caption.c_str());
  if (entry->style & kLookWindowsIcon) {
    WINDOWPLACEMENT placement;
    GetWindowPlacement(window, &placement);
    placement.flags = WPF_SETMINPOSITION;
    placement.ptMinPosition = POINT{entry->rect.left, entry->rect.top};
    placement.showCmd = SW_SHOW;
    SetWindowPlacement(window, &placement);
  } else {
    ShowWindow(window, SW_SHOW);
  }
  return 0;
}

void onDestroy(HWND window) {
  ObjectWindowRecord* record = recordOf(window);
  if (!record) return;
  if (const DesktopEntry* entry = entryOf(*record); entry && (entry->options & kEventDelete))
    (void)FireObjectEvent(window, *record, kEventDelete);
  if (DesktopEntry* entry = entryOf(*record)) {
    storeWindowRect(window, *entry);
    entry->window = HWND();
  }
  SetWindowLongPtr(window, 0, 0);
  delete record;
}

void onPaint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  const ObjectWindowRecord* record = recordOf(window);
  if (record && entryOf(*record)) {
    PaintObjectWindow(window, dc, record);
    const DesktopEntry* entry = entryOf(*record);
    if (entry && (entry->options & kEventDisplay)) {
      ObjectEvent& event = PendingObjectEvent();
      event.paintDC = dc;
      event.window = window;
      event.code = kEventDisplay;
      // Not drawn pressed: restoring the look repaints the borders, which would raise
      // Display again, without end.
      (void)RunObjectAction(window, record->id, entry->style, 0);
      event.paintDC = HDC();
    }
  }
  EndPaint(window, &paint);
}

void fireClick(HWND window, const ObjectWindowRecord& record, POINT client) {
  const DesktopEntry* entry = entryOf(record);
  if (!entry || !(entry->options & kEventSingleClick)) return;
  POINT screen = client;
  ClientToScreen(window, &screen);
  shell::globals().lastDropPoint = packPoint(screen);
  (void)FireObjectEvent(window, record, kEventSingleClick);
}

void onLeftButtonDown(HWND window, POINT client) {
  const ObjectWindowRecord* record = recordOf(window);
  const DesktopEntry* entry = record ? entryOf(*record) : nullptr;
  if (!entry) return;
  if ((entry->options & kOptionMoveable) && !IsIconic(window) && !(entry->style & kLookWindowsIcon)) {
    if (DragMoveWindow(window, client)) return;
  }
  fireClick(window, *record, client);
}

LRESULT onDoubleClick(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point = MAKEPOINT(lParam);
  if (message == WM_NCLBUTTONDBLCLK) ScreenToClient(window, &point);
  const ObjectWindowRecord* record = recordOf(window);
  const DesktopEntry* entry = record ? entryOf(*record) : nullptr;
  if (entry && (entry->options & kEventDoubleClick)) {
    POINT screen = point;
    ClientToScreen(window, &screen);
    shell::globals().lastDropPoint = packPoint(screen);
    (void)FireObjectEvent(window, *record, kEventDoubleClick);
  }
  if (IsIconic(window)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT onCommand(HWND window, WPARAM command, LPARAM lParam) {
  shell::GlobalState& g = shell::globals();
  if (g.windowTypeMessage != 0 && command == g.windowTypeMessage) {
    g.windowTypeAnswer = shell::kTypeObject;
    return 1;
  }
  if (command >= IDM_LOOKFIRST && command <= IDM_LOOKLAST) {
    changeLook(window, command);
    return 0;
  }
  switch (command) {
    case 2:
      DestroyWindow(window);
      return 0;
    case IDM_SHOWMINIMIZED:
      showMinimised(window, lParam != 0);
      return 0;
    case IDM_CLEARLOOK:
      if (DesktopEntry* entry = entryOf(window))
        entry->style = static_cast<uint16_t>(entry->style & ~kLookBits);
      return 0;
    case shell::IDM_OBJECTACTION:
      if (shell::ToolServices* tools = shell::services().tools)
        (void)tools->EditObjectAction(window, objectIdOf(window).c_str());
      return 0;
    case shell::IDM_REMOVEOBJECT:
      removeObject(window);
      return 0;
    case shell::IDM_DROPCOLOR:
      dropColour(window, lparam_as<const char*>(lParam));
      return 0;
    case shell::IDM_DROPIMAGE:
      dropImage(window, lparam_as<const char*>(lParam));
      return 0;
    case shell::IDM_ACCEPTSDROP: {
      const DesktopEntry* entry = entryOf(window);
      g.windowTypeAnswer = entry ? (entry->options & kEventObjectDrop) : 0;
      return static_cast<LRESULT>(g.windowTypeAnswer);
    }
    case shell::IDM_LOGOFF:
      PostMessage(g.mainWindow, WM_COMMAND, shell::IDM_LOGOFF, lParam);
      return 0;
    case shell::IDM_POPUPPROPERTIES:
      openProperties(window);
      return 0;
    case shell::IDM_DUPLICATE:
      duplicateObject(window);
      return 0;
    case shell::IDM_DROPTEXT:
      return dropItem(window, lparam_as<const char*>(lParam));
    default:
      return 0;
  }
}

}  // namespace

// ---- Public entry points ----

const ObjectWindowRecord* ObjectWindowRecordOf(HWND window) {
  return recordOf(window);
}

int CreateObjectWindow(std::string_view id, uint16_t entryIndex) {
  if (id.empty() || id[0] != 'O' || id.size() >= sizeof creating.id) return 0;
  const std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  if (!desktop || entryIndex >= desktop->entries.size()) return 0;
  const DesktopEntry& entry = desktop->entries[entryIndex];
  DWORD style = WS_POPUP;
  if (entry.options & kOptionSizeable) style |= WS_THICKFRAME | WS_BORDER;
  if (entry.style & kLookWindowsIcon) style |= WS_MINIMIZE;
  creating = {};
  std::memcpy(creating.id, id.data(), id.size());
  creating.entryIndex = entryIndex;
  const RECT at = entry.rect;
  const HWND window =
      CreateWindowEx(WS_EX_ACCEPTFILES, kObjectWindowClass, "", style, at.left, at.top, at.right - at.left,
                     at.bottom - at.top, HWND(), HMENU(), shell::globals().instance, nullptr);
  return window ? 1 : 0;
}

int FireObjectEvent(HWND window, const ObjectWindowRecord& record, uint16_t eventCode) {
  const DesktopEntry* entry = entryOf(record);
  if (!entry) return 0;
  ObjectEvent& event = PendingObjectEvent();
  event.window = window;
  event.code = eventCode;
  return RunObjectAction(window, record.id, entry->style, 1);
}

int RunObjectAction(HWND window, std::string_view id, uint16_t style, int pressed) {
  const bool drawn = pressed && window && IsWindow(window);
  if (drawn) drawPressed(window, style);
  PendingObjectEvent().window = window;
  const int result = RunObjectScript(id);
  if (drawn && IsWindow(window)) shell::InvalidateBorder(window, kBorderBand);
  return result;
}

int RunObjectScript(std::string_view givenId) {
  const std::string id = funcky::textUpper(givenId);
  if ((id.empty() || id[0] != 'O') && !isEventObject(id)) return 0;
  const HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  struct RestoreCursor {
    HCURSOR cursor;
    ~RestoreCursor() { SetCursor(cursor); }
  } restore{cursor};

  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  if (!GetObjectComponents(id, header, source, token) || !source) return 0;
  const int userEvent = UserEventCode();
  const bool firstLogon = id == kUserEventName && userEvent == 1;
  std::string caption = header.text();
  std::string text = *source;
  if (firstLogon) {
    text = "corvrun('startup.qsc')";
    caption = "startup.qsc";
    token.clear();
  }

  script::Engine& engine = shell::ShellEngine();
  std::vector<std::byte> image(token.size());
  if (!token.empty()) std::memcpy(image.data(), token.data(), token.size());
  if (image.empty()) {
    if (text.empty()) return 0;
    blankUnprintable(text);
    if (header.dialect() != 0) {
      shell::ToolServices* tools = shell::services().tools;
      if (!tools || !tools->TranslateScript(header.dialect(), text)) return 0;
    }
    script::ClearScriptError(engine);
    std::string problem;
    image = script::BuildCompiledImage(engine, id.c_str(), text.data(), script::NewTaskId(), &problem);
    if (image.empty()) {
      reportCompileError(engine);
      script::ClearScriptError(engine);
      return 0;
    }
    if (!firstLogon) storeToken(header, source, image);
  }

  if (id == kUserEventName && userEvent == 3)
    return script::LoadCompiledImage(engine, image, id.c_str(), script::NewTaskId());
  if (id == kWsEventName && userEvent == 1) return 0;
  const uint32_t task = script::StartImageTask(engine, caption, std::move(image));
  if (task == 0) return 0;
  CaptureObjectEvent(task);
  return 1;
}

int DragMoveWindow(HWND window, POINT start) {
  if (IsZoomed(window)) return 0;
  const int dx = 2 * GetSystemMetrics(SM_CXFRAME), dy = 2 * GetSystemMetrics(SM_CYFRAME);
  const RECT deadZone{static_cast<int16_t>(start.x - dx), static_cast<int16_t>(start.y - dy),
                      static_cast<int16_t>(start.x + dx), static_cast<int16_t>(start.y + dy)};
  bool moved = false;
  HCURSOR previous;
  SetCapture(window);
  MSG msg;
  while (nextTrackingMessage(window, msg)) {
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    const POINT point = MAKEPOINT(msg.lParam);
    if (!moved && !PtInRect(&deadZone, point)) {
      previous = SetCursor(shell::globals().fingerCursor);
      moved = true;
    }
    if (!moved) continue;
    RECT rect;
    GetWindowRect(window, &rect);
    InvalidateRect(GetDesktopWindow(), &rect, TRUE);
    OffsetRect(&rect, point.x - start.x, point.y - start.y);
    POINT topLeft{rect.left, rect.top};
    if (HWND parent = GetParent(window); parent && (GetWindowLong(window, GWL_STYLE) & WS_CHILD))
      ScreenToClient(parent, &topLeft);
    SetWindowPos(window, HWND(), topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(window);
  }
  if (moved) SetCursor(previous);
  if (GetCapture() == window) ReleaseCapture();
  return moved ? 1 : 0;
}

namespace {

struct IconTitleSearch {
  HWND owner;
  int show;
};

BOOL showIconTitle(HWND candidate, LPARAM lParam) {
  const auto& search = *lparam_as<const IconTitleSearch*>(lParam);
  char name[16];
  if (GetParent(candidate) == search.owner && GetClassName(candidate, name, sizeof name) &&
      std::strcmp(name, "#32772") == 0)
    ShowWindow(candidate, search.show);
  return TRUE;
}

}  // namespace

void HIDEICONTITLE(HWND window) {
  IconTitleSearch search{window, SW_HIDE};
  EnumWindows(showIconTitle, lparam_from(&search));
}

void SHOWICONTITLE(HWND window) {
  IconTitleSearch search{window, SW_SHOWNORMAL};
  EnumWindows(showIconTitle, lparam_from(&search));
}

LRESULT OBJECTCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  shell::GlobalState& g = shell::globals();
  switch (message) {
    case WM_CREATE:
      return onCreate(window);
    case WM_DESTROY:
      onDestroy(window);
      return 0;
    case WM_MOVE:
      if (DesktopEntry* entry = entryOf(window)) storeWindowRect(window, *entry);
      return 0;
    case WM_ACTIVATE:
      if (wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE) {
        const std::string id = objectIdOf(window);
        std::snprintf(g.currentObjectId, sizeof g.currentObjectId, "%s", id.c_str());
      }
      return 0;
    case WM_PAINT:
      onPaint(window);
      return 0;
    case WM_ERASEBKGND:
      UpdateWindow(window);
      return 1;
    case WM_GETMINMAXINFO: {
      auto* info = lparam_as<MINMAXINFO*>(lParam);
      const DWORD units = GetDialogBaseUnits();
      info->ptMinTrackSize =
          POINT{static_cast<int16_t>(5 * LOWORD(units) / 4), static_cast<int16_t>(5 * HIWORD(units) / 8)};
      return 0;
    }
    case WM_QUERYDRAGICON:
      return static_cast<LRESULT>(g.moveIcon.value);
    case WM_WINDOWPOSCHANGING: {
      const DesktopEntry* entry = entryOf(window);
      if (entry && !(entry->options & kOptionMoveable)) lparam_as<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
      return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      SetCursor(g.fingerCursor);
      break;
    case WM_LBUTTONDOWN:
      onLeftButtonDown(window, MAKEPOINT(lParam));
      break;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      return onDoubleClick(window, message, wParam, lParam);
    case WM_MBUTTONDOWN:
      if (const DesktopEntry* entry = entryOf(window)) (void)shell::MSGDELAY(1000, entry->caption.c_str());
      break;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {
      POINT point = MAKEPOINT(lParam);
      if (message == WM_NCRBUTTONDOWN) ScreenToClient(window, &point);
      shell::ShowObjectPopup(window, packPoint(point));
      break;
    }
    case WM_DROPFILES:
      return dropFiles(window, HDROP(wParam));
    case shell::WM_DROPSCRIPT:
      return takeScriptText(window, wParam, lparam_as<const char*>(lParam));
    case WM_COMMAND:
      return onCommand(window, wParam, lParam);
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace corvane::menus
