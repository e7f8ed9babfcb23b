// The drag tracker on the headless screen: scripted drags from a source window that calls
// DragTrack on its button press, onto windows that accept, refuse or answer no type, onto a
// drive manager's list, and drags that lose the capture while timers and painting go on.
#include "shell/dragdrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace w16;

// What the windows of a test do: the source runs the tracker, the others answer their type;
// the ticker's timer invalidates the painter and, at a given tick, ends the capture.
struct Scene {
  HWND source, ticker, painter;
  uint32_t mask = kAcceptObjects;
  HCURSOR cursor;
  uint32_t result = 0xFFFFFFFF;
  bool dragging = false;
  int ticks = 0;
  int paintsInDrag = 0;
  int cancelAtTick = 0;
  HWND captureTaker;  // takes the capture at that tick; none: WM_CANCELMODE to the capture
};
Scene* scene = nullptr;

LRESULT sceneWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Scene& s = *scene;
  if (message == WM_COMMAND && wParam == globals().windowTypeMessage)
    return static_cast<LRESULT>(GetWindowLong(hwnd, 0));
  if (message == WM_COMMAND && wParam == IDM_ACCEPTSDROP && GetWindowLong(hwnd, 0) == LONG(kTypeObject)) {
    globals().windowTypeAnswer = 0x4000;  // an object that takes dropped items itself
    return 0;
  }
  if (message == WM_LBUTTONDOWN && hwnd == s.source) {
    ClearDragRecord(hwnd);
    s.dragging = true;
    s.result = DragTrack(s.mask, s.cursor, hwnd, MAKEPOINT(lParam));
    s.dragging = false;
    return 0;
  }
  if (message == WM_TIMER && hwnd == s.ticker) {
    ++s.ticks;
    InvalidateRect(s.painter, nullptr, TRUE);
    if (s.ticks == s.cancelAtTick) {
      if (s.captureTaker)
        SetCapture(s.captureTaker);
      else
        SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    }
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    if (hwnd == s.painter && s.dragging) ++s.paintsInDrag;
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

WNDPROC listProc = nullptr;
// The managers' lists pass the type query on to their window.
LRESULT managerList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == globals().windowTypeMessage)
    return SendMessage(GetParent(hwnd), message, wParam, lParam);
  return CallWindowProc(listProc, hwnd, message, wParam, lParam);
}

HCURSOR currentCursor() {
  HCURSOR shown = SetCursor(HCURSOR());
  SetCursor(shown);
  return shown;
}

class DragTrackTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    GlobalState& g = globals();
    g.windowTypeMessage = static_cast<uint16_t>(RegisterWindowMessage("WM_GETWINDOWTYPE"));
    g.noDropCursor = LoadCursor(g.instance, "NoDropCsr");
    g.dragRecord = new uint8_t[dragrec::kSize]();
    scene = &s;
    s.cursor = LoadCursor(g.instance, "ObjectCsr");
    WNDCLASS wc;
    wc.lpfnWndProc = sceneWindow;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "DRAGSCENE";
    ASSERT_TRUE(RegisterClass(&wc));
    s.source = make(0x40, 50, 50);
    accepting = make(kTypeObject, 400, 50);
    refusing = make(kTypeObjects, 400, 300);  // the Objects list does not take its own drags
    untyped = make(0, 50, 300);
  }
  void TearDown() override {
    for (HWND w : top) DestroyWindow(w);
    UnregisterClass("DRAGSCENE", HINSTANCE());
    delete[] globals().dragRecord;
    globals().dragRecord = nullptr;
    scene = nullptr;
    ShellFixture::TearDown();
  }
  HWND make(uint32_t type, int x, int y) {
    HWND w = CreateWindow("DRAGSCENE", "", WS_POPUP | WS_VISIBLE, x, y, 200, 200, HWND(), HMENU(),
                          HINSTANCE(), nullptr);
    SetWindowLong(w, 0, static_cast<LONG>(type));
    top.push_back(w);
    return w;
  }
  static POINT screenOf(HWND w, POINT client) {
    ClientToScreen(w, &client);
    return client;
  }

  Scene s;
  HWND accepting, refusing, untyped;
  std::vector<HWND> top;
};

TEST_F(DragTrackTest, ReleaseDecidesTheResultAndWhatTheRecordKeeps) {
  const int box = 2 * GetSystemMetrics(SM_CXFRAME);
  struct Case {
    const char* what;
    HWND to;
    POINT at;
    unsigned mods;
    uint32_t result;
    bool filled;
    HCURSOR cursor;
  };
  const HCURSOR noDrop = globals().noDropCursor, before = currentCursor();
  for (const Case& c : {
           Case{"released in the start box",
                s.source,
                {int16_t(100 + box - 1), int16_t(100 - box)},
                plat::testing::None,
                0,
                false,
                before},
           Case{"over a window that accepts",
                accepting,
                {20, 30},
                plat::testing::Ctrl,
                kTypeObject,
                true,
                s.cursor},
           Case{"over a window that refuses",
                refusing,
                {20, 30},
                plat::testing::None,
                kTypeObjects,
                false,
                noDrop},
           Case{"over a window with no type", untyped, {20, 30}, plat::testing::None, 0, false, noDrop},
       }) {
    SCOPED_TRACE(c.what);
    SetCursor(before);
    std::fill_n(globals().dragRecord, dragrec::kSize, uint8_t{0xEE});
    h.drag(s.source, {100, 100}, c.to, c.at, c.mods);
    EXPECT_EQ(s.result, c.result);
    const POINT drop = screenOf(c.to, c.at);
    EXPECT_EQ(globals().lastDropPoint, uint32_t(MAKELONG(WORD(drop.x), WORD(drop.y))));
    const DragRecord r = ReadDragRecord();
    EXPECT_EQ(r.source, s.source);
    EXPECT_EQ(r.target, c.filled ? c.to : HWND());
    EXPECT_EQ(r.dropPoint, c.filled ? globals().lastDropPoint : 0u);
    EXPECT_EQ(r.keyState, c.filled ? MK_CONTROL : 0);
    EXPECT_EQ(r.targetType, 0u);  // the source stores the type it acts on
    EXPECT_EQ(currentCursor(), c.cursor);
    EXPECT_EQ(GetCapture(), HWND());
  }
}

TEST_F(DragTrackTest, DropOnADriveManagerPicksTheLineUnderThePoint) {
  HWND manager = make(kTypeDriveManager, 650, 50);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 150, manager,
                           HMENU(kManagerListId), HINSTANCE(), nullptr);
  listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(list, GWL_WNDPROC));
  SetWindowLongPtr(list, GWL_WNDPROC, reinterpret_cast<intptr_t>(&managerList));
  const std::string longLine = "F:\\" + std::string(96, 'D') + "\\END";
  for (const std::string& line : {std::string("C:\\"), longLine, std::string("A:\\")})
    SendMessage(list, LB_ADDSTRING, 0, lparam_from(line.c_str()));
  RECT second;
  SendMessage(list, LB_GETITEMRECT, 1, lparam_from(&second));
  auto& notes = h.spy(manager, [](UINT m) { return m == WM_COMMAND; });
  s.mask = kAcceptDriveManager;

  h.drag(s.source, {100, 100}, list, {20, int16_t((second.top + second.bottom) / 2)});
  EXPECT_EQ(s.result, kTypeDriveManager);
  const DragRecord r = ReadDragRecord();
  EXPECT_EQ(r.target, list);
  EXPECT_EQ(r.itemText, longLine.substr(0, 80));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  bool told = false;
  for (const auto& ev : notes.events())
    told |= ev.wParam == WPARAM(kManagerListId) && HIWORD(ev.lParam) == LBN_SELCHANGE;
  EXPECT_TRUE(told);

  h.drag(s.source, {100, 100}, list, {20, 140});  // below the last line
  EXPECT_EQ(s.result, kTypeDriveManager);
  EXPECT_EQ(ReadDragRecord().itemText, "");
  EXPECT_EQ(ReadDragRecord().target, list);
}

TEST_F(DragTrackTest, LosingTheCaptureCancelsWhileTimersAndPaintingGoOn) {
  struct Case {
    const char* what;
    bool takeCapture;
  };
  for (const Case& c : {Case{"WM_CANCELMODE", false}, Case{"another window captures", true}}) {
    SCOPED_TRACE(c.what);
    s.ticker = make(0, 700, 400);
    s.painter = make(0, 700, 500);
    s.ticks = s.paintsInDrag = 0;
    s.cancelAtTick = 4;
    s.captureTaker = c.takeCapture ? s.ticker : HWND();
    ClearDragRecord(HWND());
    ASSERT_TRUE(SetTimer(s.ticker, 1, 50, nullptr));
    h.mouse_move(screenOf(s.source, {100, 100}));
    h.mouse_button(plat::testing::Button::Left, true);  // runs the drag until the capture goes
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(s.result, 0u);
    EXPECT_EQ(s.ticks, 4);
    EXPECT_GE(s.paintsInDrag, 3);
    EXPECT_EQ(ReadDragRecord().target, HWND());
    KillTimer(s.ticker, 1);
    ReleaseCapture();
    h.mouse_button(plat::testing::Button::Left, false);
  }
}

TEST_F(DragTrackTest, AcceptsDropsIsTheTargetsOwnAnswer) {
  EXPECT_TRUE(TargetAcceptsDrops(accepting));
  EXPECT_FALSE(TargetAcceptsDrops(refusing));  // the answer left by the last one is cleared
  DestroyWindow(accepting);
  EXPECT_FALSE(TargetAcceptsDrops(accepting));
}

TEST_F(DragTrackTest, RecordBytesAreLittleEndianWithTheTextCut) {
  DragRecord r;
  r.source = HWND(0x1234);
  r.target = HWND(0x0056);
  r.targetType = 0x00038807;
  r.dropPoint = MAKELONG(300, 200);
  r.keyState = MK_CONTROL | MK_SHIFT;
  r.itemText = std::string(90, 'x');
  WriteDragRecord(r);
  const uint8_t* b = globals().dragRecord;
  EXPECT_EQ(std::vector<uint8_t>(b, b + 14),
            (std::vector<uint8_t>{0x34, 0x12, 0x56, 0, 0x07, 0x88, 0x03, 0, 0x2C, 1, 200, 0, 0x0C, 0}));
  EXPECT_EQ(b[14 + 79], 'x');
  EXPECT_EQ(b[14 + 80], 0);
  EXPECT_EQ(ReadDragRecord().itemText, std::string(80, 'x'));
  ClearDragRecord(HWND(7));
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(ReadDragRecord().itemText, "");
}

}  // namespace
}  // namespace shell::testing
