// Clipping by style: children clip their siblings only with WS_CLIPSIBLINGS and parents
// their children only with WS_CLIPCHILDREN (top-level windows always clip each other), so a
// group box above the controls it frames never hides them and its inside shows the parent.
#include "fixture.h"

namespace wmtest {
namespace {

class ClippingTest : public WmTest {};

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

TEST_F(ClippingTest, AGroupBoxAboveItsControlsNeitherHidesThemNorItsInside) {
  HWND dlg = top("dialog", {100, 100, 400, 300}, WS_POPUP | WS_VISIBLE);  // white background
  // Template order: the group box first, so it is above the control it frames.
  HWND control = child(dlg, 2, {40, 40, 100, 70});
  on(control, fillClient(kRed));
  HWND group = CreateWindow("BUTTON", "Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 20, 200, 120, dlg,
                            HMENU(1), HINSTANCE(), nullptr);
  ASSERT_TRUE(group);
  SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  h.pump();
  EXPECT_EQ(h.pixel(100 + 60, 100 + 50), kRed);                             // the control shows
  EXPECT_EQ(h.pixel(100 + 150, 100 + 100), GetSysColor(COLOR_WINDOW));      // inside: the parent's
  EXPECT_EQ(h.pixel(100 + 20, 100 + 100), GetSysColor(COLOR_WINDOWFRAME));  // the box's frame
  // Repainting the group box alone does not paint over the control either.
  InvalidateRect(group, nullptr, TRUE);
  UpdateWindow(group);
  EXPECT_EQ(h.pixel(100 + 60, 100 + 50), kRed);
}

TEST_F(ClippingTest, SiblingsClipEachOtherOnlyWithClipSiblings) {
  for (bool clip : {true, false}) {
    HWND parent = top("parent", {0, 0, 300, 300}, WS_POPUP | WS_VISIBLE);
    HWND below = child(parent, 2, {50, 50, 150, 150}, WS_CHILD | WS_VISIBLE | (clip ? WS_CLIPSIBLINGS : 0));
    on(below, fillClient(kBlue));
    HWND above = child(parent, 1, {100, 100, 200, 200});
    on(above, fillClient(kRed));  // created last: on top
    h.pump();
    InvalidateRect(below, nullptr, TRUE);
    UpdateWindow(below);  // the lower sibling paints last
    EXPECT_EQ(h.pixel(120, 120), clip ? kRed : kBlue) << clip;
    EXPECT_EQ(h.pixel(60, 60), kBlue) << clip;
    DestroyWindow(parent);
  }
}

TEST_F(ClippingTest, AParentPaintsOverItsChildrenOnlyWithoutClipChildren) {
  for (bool clip : {true, false}) {
    HWND parent = top("parent", {0, 0, 300, 300}, WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
    on(parent, fillClient(kBlue));
    HWND kid = child(parent, 1, {100, 100, 200, 200});
    on(kid, fillClient(kRed));
    h.pump();
    auto& spy = h.spy(kid, [](UINT m) { return m == WM_PAINT; });
    InvalidateRect(parent, nullptr, TRUE);
    UpdateWindow(parent);
    EXPECT_EQ(h.pixel(150, 150), clip ? kRed : kBlue) << clip;
    h.pump();  // without the style the child was invalidated with its parent and paints again
    EXPECT_EQ(h.pixel(150, 150), kRed) << clip;
    EXPECT_EQ(spy.events().size(), clip ? 0u : 1u) << clip;
    DestroyWindow(parent);
  }
}

}  // namespace
}  // namespace wmtest
