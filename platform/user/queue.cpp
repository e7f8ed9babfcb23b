// The message queue: sent messages (direct, re-entrant calls), posted messages (one FIFO,
// safe from any thread), input, paint and timer messages in that retrieval order, filters,
// WM_QUIT, queue status and waiting on the back end; timers and hooks.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/clock.h"
#include "base/handles.h"
#include "platform/user/scrollbar.h"
#include "platform/user/wm.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace user {
namespace {

std::function<void(const MessageEvent&)> g_observer;
std::function<void()> g_stall;

bool inRange(UINT msg, UINT first, UINT last) {
  return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

bool matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (filter && m.hwnd != filter) return false;
  return inRange(m.message, first, last);
}

UINT inputBits(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  return QS_MOUSEBUTTON;
}

Window* windowNeedingPaint(Window* w, HWND filter) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if ((!filter || w->hwnd == filter) && redrawChain(w) && (!w->update.empty() || w->ncDirty) && !w->inPaint)
    return w;
  for (Window* c : w->children)
    if (Window* p = windowNeedingPaint(c, filter)) return p;
  return nullptr;
}

Timer* dueTimer(HWND filter) {
  State& s = state();
  uint32_t t = now();
  Timer* best = nullptr;
  for (Timer& tm : s.timers) {
    if (filter && tm.hwnd != filter) continue;
    if (int32_t(t - tm.due) < 0) continue;
    if (!best || int32_t(tm.due - best->due) < 0) best = &tm;
  }
  return best;
}

bool fetchPosted(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.postLock);
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!matches(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  if (s.quit && inRange(WM_QUIT, first, last)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = WPARAM(s.quitCode);
    out->time = now();
    out->pt = s.cursor;
    if (remove) s.quit = false;
    return true;
  }
  return false;
}

bool fetchInput(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  State& s = state();
  for (auto it = s.input.begin(); it != s.input.end(); ++it) {
    if (!matches(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) {
      s.input.erase(it);
      applyKeyState(*out);
      callJournalHooks(*out);
    }
    return true;
  }
  return false;
}

// One retrieval step: the first message by the order posted, quit, input, paint, timer.
// Back-end events are routed one at a time, only while nothing queued matches.
bool fetch(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  State& s = state();
  do {
    if (fetchPosted(out, filter, first, last, remove)) return true;
    if (fetchInput(out, filter, first, last, remove)) return true;
  } while (routeOne());
  if (inRange(WM_PAINT, first, last) && s.desktop) {
    if (Window* w = windowNeedingPaint(s.desktop, filter)) {
      *out = MSG{};
      out->hwnd = w->hwnd;
      out->message = WM_PAINT;
      out->time = now();
      out->pt = s.cursor;
      return true;
    }
  }
  if (inRange(WM_TIMER, first, last)) {
    if (Timer* tm = dueTimer(filter)) {
      *out = MSG{};
      out->hwnd = tm->hwnd;
      out->message = WM_TIMER;
      out->wParam = WPARAM(tm->id);
      out->lParam = reinterpret_cast<LPARAM>(tm->proc);
      out->time = now();
      out->pt = s.cursor;
      if (remove) tm->due = now() + tm->elapse;  // late ticks merge into this one
      return true;
    }
  }
  return false;
}

void retrieved(const MSG& m) {
  state().lastMsg = m;
}

// What is queued now has been looked at: WaitMessage waits for what comes after. `before`
// is the tick taken before the look, so a timer falling due during the look still counts as
// new (and gives the next wait its deadline) rather than as seen.
void looked(uint32_t before) {
  State& s = state();
  s.seenArrivals = s.arrivals.load();
  s.seenAt = before;
}

bool arrivedSinceLook() {
  State& s = state();
  if (s.arrivals.load() != s.seenArrivals) return true;
  uint32_t t = now();
  for (const Timer& tm : s.timers)
    if (int32_t(tm.due - s.seenAt) > 0 && int32_t(t - tm.due) >= 0) return true;  // fell due since
  return false;
}

// The next timer deadline after the last look; timers due at the look were seen. One that
// fell due since (while presenting, say) gives a deadline already passed, so the wait
// returns at once: measuring from the current tick would skip it and wait with none.
std::optional<uint32_t> nextDeadline() {
  State& s = state();
  std::optional<uint32_t> best;
  auto* in = backend::current().input;
  bool headless = in && !in->canBlock();
  for (const Timer& tm : s.timers)
    if (!(tm.cosmetic && headless) && int32_t(tm.due - s.seenAt) > 0 &&
        (!best || int32_t(tm.due - *best) < 0))
      best = tm.due;
  return best;
}

}  // namespace

uint32_t now() {
  return base::tickCount();
}

void noteArrival() {
  state().arrivals.fetch_add(1, std::memory_order_relaxed);
}

void setMessageObserver(std::function<void(const MessageEvent&)> observer) {
  g_observer = std::move(observer);
}
void setStallHandler(std::function<void()> handler) {
  g_stall = std::move(handler);
}

std::optional<uint32_t> nextTimerDue() {
  State& s = state();
  std::optional<uint32_t> best;
  for (const Timer& t : s.timers)
    if (!t.cosmetic && (!best || int32_t(t.due - *best) < 0)) best = t.due;
  return best;
}

void setCosmeticTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  SetTimer(hwnd, id, elapse, proc);
  for (Timer& t : state().timers)
    if (t.hwnd == hwnd && t.id == id) t.cosmetic = true;
}

size_t liveTimerCount() {
  return state().timers.size();
}

bool waitForEvent() {
  present();
  auto* in = backend::current().input;
  std::optional<uint32_t> deadline = nextDeadline();
  if (!in || (!in->canBlock() && !deadline && !in->pending())) {
    if (g_stall) g_stall();
    return false;
  }
  backend::InputEvent ev = in->wait(deadline);
  if (ev.kind != backend::EventKind::Idle) routeEvent(ev);
  return true;
}

void windowGone(Window* w) {
  State& s = state();
  HWND h = w->hwnd;
  s.timers.erase(
      std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
      s.timers.end());
  s.input.erase(std::remove_if(s.input.begin(), s.input.end(), [&](const MSG& m) { return m.hwnd == h; }),
                s.input.end());
  {
    // Posts to the window go too: its handle may name another window after the quarantine.
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.erase(
        std::remove_if(s.posted.begin(), s.posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
        s.posted.end());
  }
  if (s.active == w) s.active = nullptr;
  if (s.focus == w) s.focus = nullptr;
  if (s.capture == w) s.capture = nullptr;
  w->props.clear();
  scrollBarWindowGone(h);
  caretWindowGone(h);
}

void resetQueue() {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.clear();
    s.quit = false;
  }
  s.input.clear();
  s.timers.clear();
  s.reportedStatus = 0;
  s.sendDepth = 0;
}

}  // namespace user

using namespace user;

namespace w16 {

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    for (Window* t : state().desktop->children) tops.push_back(t->hwnd);
    for (HWND h : tops) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  Window* w = findOrDesktop(hwnd);
  if (!w || !hwnd) return 0;
  State& s = state();
  if (g_observer) g_observer(MessageEvent{hwnd, msg, wParam, lParam, false, s.sendDepth});
  traceMessage("send", hwnd, msg, wParam, lParam, s.sendDepth);
  WNDPROC proc = w->proc;
  ++s.sendDepth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --s.sendDepth;
  return r;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    for (Window* t : s.desktop->children) tops.push_back(t->hwnd);
    for (HWND h : tops) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  if (hwnd && base::handleKind(hwnd.value) != base::HandleKind::Window) return FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = now();
  m.pt = s.cursor;
  {
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.push_back(m);
  }
  noteArrival();
  if (auto* wake = backend::current().wake) wake->wake();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.postLock);
    s.quit = true;
    s.quitCode = exitCode;
  }
  noteArrival();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  ensureInit();
  MSG m;
  for (;;) {
    uint32_t before = now();
    bool got = fetch(&m, hwnd, first, last, true);
    looked(before);
    if (got) break;
    if (!waitForEvent()) {
      m = MSG{};
      m.message = WM_QUIT;
      break;
    }
  }
  retrieved(m);
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  ensureInit();
  MSG m;
  bool remove = (flags & PM_REMOVE) != 0;
  uint32_t before = now();
  bool got = fetch(&m, hwnd, first, last, remove);
  looked(before);
  if (!got) {
    // Nothing queued: show what was drawn. On a real screen a loop that does nothing but
    // peek (empty peeks less than 100 us apart) is given a 1 ms wait, as the old PeekMessage
    // let other programs run; loops that work between peeks are never slowed down.
    present();
    auto* in = backend::current().input;
    if ((flags & PM_NOYIELD) || !in || !in->canBlock()) return FALSE;
    static auto lastEmpty = std::chrono::steady_clock::time_point();
    auto t = std::chrono::steady_clock::now();
    bool spinning = t - lastEmpty < std::chrono::microseconds(100);
    lastEmpty = t;
    if (!spinning) return FALSE;
    backend::InputEvent ev = in->wait(now() + 1);
    lastEmpty = std::chrono::steady_clock::now();
    if (ev.kind != backend::EventKind::Idle) routeEvent(ev);
    before = now();
    got = fetch(&m, hwnd, first, last, remove);
    looked(before);
    if (!got) return FALSE;
  }
  if (remove) retrieved(m);
  if (msg) *msg = m;
  return TRUE;
}

void WaitMessage() {
  ensureInit();
  // Returns at once for what arrived since the last GetMessage or PeekMessage (and for
  // back-end events not yet routed); what a filtered loop left queued does not count.
  if (arrivedSinceLook() || routeOne()) return;
  waitForEvent();
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  State& s = state();
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, now());
    return 0;
  }
  Window* w = find(msg->hwnd);
  if (!w) return 0;
  if (g_observer)
    g_observer(MessageEvent{msg->hwnd, msg->message, msg->wParam, msg->lParam, true, s.sendDepth});
  traceMessage("dispatch", msg->hwnd, msg->message, msg->wParam, msg->lParam, s.sendDepth);
  WNDPROC proc = w->proc;
  unsigned paints = w->paints;
  ++s.sendDepth;
  LRESULT r = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  --s.sendDepth;
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint would be asked again at once: its region is validated.
    // One that painted keeps what was invalidated since (it asked for another paint).
    if ((w = find(msg->hwnd)) != nullptr && !w->inPaint && w->paints == paints) {
      w->ncDirty = false;
      w->update = gdi::Region();
    }
  }
  return r;
}

DWORD GetQueueStatus(UINT flags) {
  ensureInit();
  State& s = state();
  if (s.input.empty()) routeOne();
  UINT status = 0;
  {
    std::lock_guard<std::mutex> lock(s.postLock);
    if (!s.posted.empty() || s.quit) status |= QS_POSTMESSAGE;
  }
  for (const MSG& m : s.input) status |= inputBits(m.message);
  if (s.desktop && windowNeedingPaint(s.desktop, HWND())) status |= QS_PAINT;
  if (dueTimer(HWND())) status |= QS_TIMER;
  UINT fresh = status & ~s.reportedStatus;
  s.reportedStatus = status;
  return DWORD(MAKELONG(WORD(fresh & flags), WORD(status & flags)));
}

BOOL InSendMessage() {
  return FALSE;
}

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  State& s = state();
  for (size_t i = 0; i < s.registeredMessages.size(); ++i)
    if (strcasecmp(s.registeredMessages[i].c_str(), name) == 0) return UINT(0xC000 + i);
  if (s.registeredMessages.size() >= 0x4000) return 0;
  s.registeredMessages.emplace_back(name);
  return UINT(0xC000 + s.registeredMessages.size() - 1);
}

DWORD GetMessagePos() {
  const MSG& m = state().lastMsg;
  return DWORD(MAKELONG(WORD(m.pt.x), WORD(m.pt.y)));
}

LONG GetMessageTime() {
  return LONG(state().lastMsg.time);
}

BOOL SetMessageQueue(int size) {
  return size > 0 && size <= 120 ? TRUE : FALSE;
}

DWORD GetTickCount() {
  return now();
}
DWORD GetCurrentTime() {
  return now();
}

// ---- timers -----------------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  State& s = state();
  if (hwnd && !find(hwnd)) return 0;
  if (elapse == 0) elapse = 1;
  if (hwnd) {
    for (Timer& t : s.timers)
      if (t.hwnd == hwnd && t.id == id) {
        t.elapse = elapse;
        t.due = now() + elapse;
        t.proc = proc;
        return id ? id : 1;
      }
  } else {
    id = s.nextTimerId++;
    if (s.nextTimerId == 0) s.nextTimerId = 1;
  }
  s.timers.push_back(Timer{hwnd, id, elapse, now() + elapse, proc});
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  State& s = state();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == s.timers.end()) return FALSE;
  s.timers.erase(it);
  return TRUE;
}

}  // namespace w16
