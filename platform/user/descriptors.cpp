// The message descriptor table: which messages carry a pointer in wParam or lParam (the
// standard ones and the system's private ones), the gate that keeps scripts from passing
// an integer where a pointer is read, and the message trace (CORVANE_TRACE=msg).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

struct PointerMessage {
  UINT message;
  bool wParamPointer;
  bool lParamPointer;
};

// Standard messages whose lParam is read as a pointer by the receiver.
constexpr PointerMessage kStandard[] = {
    {WM_CREATE, false, true},
    {WM_NCCREATE, false, true},
    {WM_SETTEXT, false, true},
    {WM_GETTEXT, false, true},
    {WM_GETMINMAXINFO, false, true},
    {WM_NCCALCSIZE, false, true},
    {WM_WINDOWPOSCHANGING, false, true},
    {WM_WINDOWPOSCHANGED, false, true},
    {WM_DRAWITEM, false, true},
    {WM_MEASUREITEM, false, true},
    {WM_TIMER, false, true},  // DispatchMessage calls a non-zero lParam as the TIMERPROC
    // The system's private pointer messages.
    {0x540, false, true},
    {0x541, false, true},
    {0x667, false, true},
    {1044, false, true},
    {1133, false, true},
    {1484, false, true},
};
// WM_COMMAND ids whose lParam is a pointer (dropped colour, image and text).
constexpr WPARAM kPointerCommands[] = {1331, 1335, 2524};

std::mutex g_lock;
std::vector<PointerMessage> g_declared;

// Pointer messages of one window class (control messages share numbers across classes).
struct ClassPointerMessage {
  std::string className;
  PointerMessage message;
};
std::vector<ClassPointerMessage> g_classDeclared;

bool refusedForClass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 && lParam == 0) return false;
  char name[64];
  if (GetClassName(hwnd, name, sizeof name) <= 0) return false;
  std::lock_guard<std::mutex> g(g_lock);
  for (const auto& c : g_classDeclared) {
    if (c.message.message != msg || c.className.size() != std::strlen(name)) continue;
    if (!std::equal(c.className.begin(), c.className.end(), name,
                    [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
      continue;
    if ((c.message.wParamPointer && wParam != 0) || (c.message.lParamPointer && lParam != 0)) return true;
  }
  return false;
}

const PointerMessage* lookup(UINT msg) {
  for (const auto& p : kStandard)
    if (p.message == msg) return &p;
  std::lock_guard<std::mutex> g(g_lock);
  for (const auto& p : g_declared)
    if (p.message == msg) return &p;
  return nullptr;
}

}  // namespace

bool refusedFromScript(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND)
    return lParam != 0 && std::find(std::begin(kPointerCommands), std::end(kPointerCommands), wParam) !=
                              std::end(kPointerCommands);
  const PointerMessage* p = lookup(msg);
  if (!p) return false;
  return (p->wParamPointer && wParam != 0) || (p->lParamPointer && lParam != 0);
}

void traceMessage(const char* how, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int depth) {
  if (!base::traceEnabled("msg")) return;
  const char* name = w16x::MessageName(msg);
  char line[160];
  char number[12];
  if (!name) {
    std::snprintf(number, sizeof number, "0x%04X", unsigned(msg));
    name = number;
  }
  std::snprintf(line, sizeof line, "%*s%s %04X %s w=%04X l=%08lX", depth * 2, "", how, unsigned(hwnd.value),
                name, unsigned(wParam), static_cast<unsigned long>(uint32_t(lParam)));
  base::trace("msg", line);
}

}  // namespace user

namespace w16x {

bool IsPointerMessage(w16::UINT msg, w16::WPARAM wParam) {
  if (msg == w16::WM_COMMAND)
    return std::find(std::begin(user::kPointerCommands), std::end(user::kPointerCommands), wParam) !=
           std::end(user::kPointerCommands);
  return user::lookup(msg) != nullptr;
}

void DeclarePointerMessage(w16::UINT msg, bool wParamPointer, bool lParamPointer) {
  std::lock_guard<std::mutex> g(user::g_lock);
  user::g_declared.push_back({msg, wParamPointer, lParamPointer});
}

void DeclareClassPointerMessage(const char* className, w16::UINT msg, bool wParamPointer,
                                bool lParamPointer) {
  std::lock_guard<std::mutex> g(user::g_lock);
  for (const auto& c : user::g_classDeclared)
    if (c.message.message == msg && c.className == className) return;
  user::g_classDeclared.push_back({className, {msg, wParamPointer, lParamPointer}});
}

w16::LRESULT SendMessageFromScript(w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam) {
  if (user::refusedFromScript(msg, wParam, lParam)) return 0;
  if (user::refusedForClass(hwnd, msg, wParam, lParam)) return 0;
  return w16::SendMessage(hwnd, msg, wParam, lParam);
}

w16::BOOL PostMessageFromScript(w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam) {
  if (user::refusedFromScript(msg, wParam, lParam)) return w16::FALSE;
  if (user::refusedForClass(hwnd, msg, wParam, lParam)) return w16::FALSE;
  return w16::PostMessage(hwnd, msg, wParam, lParam);
}

}  // namespace w16x
