// WinHelp over text help files (help_topics.h), shown in a plain viewer window of our own.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "dosapi/dos.h"
#include "platform/kernel/help_topics.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;
using kernel::Topic;

namespace {

struct HelpState {
  std::vector<kernel::HelpRequest> requests;
  HWND viewer;
  std::string shown;  // the topic text in the viewer
  int firstLine = 0;  // the viewer's scroll position, in lines
};

HelpState& help() {
  static HelpState s;
  return s;
}

constexpr char kViewerClass[] = "CorvaneHelpViewer";
constexpr uint32_t kMaxHelpFile = 1u << 20;
constexpr char kHelpOnHelp[] =
    "Using Help\r\n\r\nThe help window shows one topic. Use the arrow keys, Page Up and Page Down to move "
    "through it, and close the window when you are done.";

std::optional<std::string> readDosFile(const std::string& path) {
  auto h = dos::openFile(path, 0);
  if (!h) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    auto n = dos::readFile(*h, buffer, sizeof buffer);
    if (!n || *n == 0 || bytes.size() + *n > kMaxHelpFile) break;
    bytes.append(buffer, *n);
  }
  (void)dos::closeFile(*h);
  return bytes;
}

const Topic* findTopic(const std::vector<Topic>& topics, UINT command, const std::string& key, DWORD data) {
  for (const Topic& t : topics) {
    switch (command) {
      case HELP_CONTEXT:
        if (t.context == long(data)) return &t;
        break;
      case HELP_KEY:
        for (const std::string& k : t.keys)
          if (strcasecmp(k.c_str(), key.c_str()) == 0) return &t;
        break;
      case HELP_PARTIALKEY:
        for (const std::string& k : t.keys)
          if (strncasecmp(k.c_str(), key.c_str(), key.size()) == 0) return &t;
        break;
      default:
        return &t;  // the contents: the first topic
    }
  }
  return nullptr;
}

LRESULT viewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HelpState& s = help();
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      TEXTMETRIC tm;
      GetTextMetrics(dc, &tm);
      rc.left = int16_t(rc.left + 4);
      rc.top = int16_t(rc.top + 4 - s.firstLine * tm.tmHeight);
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, s.shown.c_str(), int(s.shown.size()), &rc, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_KEYDOWN: {
      int step = wParam == VK_DOWN    ? 1
                 : wParam == VK_UP    ? -1
                 : wParam == VK_NEXT  ? 10
                 : wParam == VK_PRIOR ? -10
                                      : 0;
      if (wParam == VK_HOME) step = -s.firstLine;
      if (step == 0) break;
      s.firstLine = std::max(0, s.firstLine + step);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_DESTROY:
      s.viewer = HWND();
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void show(const std::string& title, const std::string& text) {
  HelpState& s = help();
  WNDCLASS wc;
  if (!GetClassInfo(HINSTANCE(), kViewerClass, &wc)) {
    wc = WNDCLASS();
    wc.lpfnWndProc = viewerProc;
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH).value);
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    RegisterClass(&wc);
  }
  s.shown = text;
  s.firstLine = 0;
  std::string caption = "Help - " + title;
  if (!IsWindow(s.viewer)) {
    s.viewer = CreateWindow(kViewerClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 480, 360,
                            HWND(), HMENU(), HINSTANCE(), nullptr);
  } else {
    SetWindowText(s.viewer, caption.c_str());
    InvalidateRect(s.viewer, nullptr, TRUE);
  }
  if (IsWindow(s.viewer)) BringWindowToTop(s.viewer);
}

}  // namespace

namespace kernel {

const std::vector<HelpRequest>& helpRequests() {
  return help().requests;
}

HWND helpViewer() {
  return IsWindow(help().viewer) ? help().viewer : HWND();
}

}  // namespace kernel

namespace w16 {

BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, uintptr_t data) {
  HelpState& s = help();
  bool keyed = command == HELP_KEY || command == HELP_PARTIALKEY;
  std::string key = keyed && data ? reinterpret_cast<const char*>(data) : "";
  s.requests.push_back({helpFile ? helpFile : "", command, key, keyed ? 0 : DWORD(data)});
  if (command == HELP_QUIT) {
    if (IsWindow(s.viewer)) DestroyWindow(s.viewer);
    return TRUE;
  }
  if (command == HELP_HELPONHELP) {
    show("Using Help", kHelpOnHelp);
    return TRUE;
  }
  if (!helpFile) return FALSE;
  auto file = readDosFile(helpFile);
  if (!file) return FALSE;
  std::vector<Topic> topics = kernel::parseHelpTopics(*file);
  const Topic* topic = findTopic(topics, command, key, DWORD(data));
  if (!topic && command == HELP_PARTIALKEY) topic = findTopic(topics, HELP_INDEX, "", 0);
  if (!topic) return FALSE;
  show(topic->keys.empty() ? std::string(helpFile) : topic->keys.front(), topic->text);
  return TRUE;
}

}  // namespace w16
