// Iconic windows: icon slots and the minimised position of the placement, the "#32772" title
// owned by the icon, ArrangeIconicWindows, dragging an icon, and restoring by a double click.
#include "fixture.h"

namespace wmtest {
namespace {

class IconicTest : public WmTest {};

RECT windowRect(HWND w) {
  RECT rc;
  GetWindowRect(w, &rc);
  return rc;
}

// The icon-title windows on the screen, found as the object window finds them.
std::vector<HWND> iconTitlesOf(HWND icon) {
  struct Find {
    HWND icon;
    std::vector<HWND> found;
  } f{icon, {}};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto* f = lparam_as<Find*>(l);
        char name[16];
        GetClassName(w, name, sizeof name);
        if (std::string(name) == "#32772" && GetParent(w) == f->icon) f->found.push_back(w);
        return TRUE;
      },
      lparam_from(&f));
  return f.found;
}

TEST_F(IconicTest, IconsTakeFreeSlotsFromTheBottomLeftAndCarryATitle) {
  HWND a = top("Alpha", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = top("Beta", {150, 150, 350, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  h.pump();
  RECT ra = windowRect(a), rb = windowRect(b);
  int spacing = GetSystemMetrics(SM_CXICONSPACING);
  EXPECT_EQ(ra.right - ra.left, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(ra.bottom - ra.top, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(rb.left - ra.left, spacing);  // the next slot to the right
  EXPECT_EQ(rb.top, ra.top);
  EXPECT_GT(ra.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICONSPACING));

  std::vector<HWND> titles = iconTitlesOf(a);
  ASSERT_EQ(titles.size(), 1u);
  HWND title = titles[0];
  EXPECT_TRUE(IsWindowVisible(title));
  EXPECT_EQ(GetWindow(title, GW_OWNER), a);
  RECT rt = windowRect(title);
  EXPECT_GE(rt.top, ra.bottom);  // below the icon, centred on it
  EXPECT_EQ((rt.left + rt.right) / 2, (ra.left + ra.right) / 2);
  EXPECT_LE(rt.bottom, GetSystemMetrics(SM_CYSCREEN));
  // The title shows the caption, and follows it.
  SetWindowText(a, "Alpha two");
  h.pump();
  EXPECT_GT(windowRect(title).right - windowRect(title).left, rt.right - rt.left);

  // Hiding and showing the title is the caller's (the object window does it).
  ShowWindow(title, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(title));
  // Restoring gives the normal rectangle back and takes the title away.
  ShowWindow(a, SW_RESTORE);
  EXPECT_FALSE(IsIconic(a));
  EXPECT_EQ(windowRect(a).left, 100);
  EXPECT_FALSE(IsWindow(title));
  // The freed slot is taken by the next icon.
  HWND c = top("Gamma", {0, 0, 100, 100}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(c, SW_MINIMIZE);
  EXPECT_EQ(windowRect(c).left, ra.left);
  // Destroying an icon destroys its title.
  std::vector<HWND> cTitles = iconTitlesOf(c);
  ASSERT_EQ(cTitles.size(), 1u);
  DestroyWindow(c);
  EXPECT_FALSE(IsWindow(cTitles[0]));
}

TEST_F(IconicTest, PlacementGivesTheIconItsPlaceAndArrangeReslotsThem) {
  HWND w = top("placed", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // As the object window does for its icon look: the minimised position is its own place.
  WINDOWPLACEMENT wp;
  GetWindowPlacement(w, &wp);
  wp.flags = WPF_SETMINPOSITION;
  wp.ptMinPosition = POINT{300, 200};
  wp.showCmd = SW_SHOWMINIMIZED;
  SetWindowPlacement(w, &wp);
  RECT r = windowRect(w);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  ASSERT_EQ(iconTitlesOf(w).size(), 1u);
  EXPECT_GE(windowRect(iconTitlesOf(w)[0]).top, 232);
  // Placement read back: minimised, at that place, normal rectangle kept.
  WINDOWPLACEMENT back;
  GetWindowPlacement(w, &back);
  EXPECT_EQ(back.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_EQ(back.flags, WPF_SETMINPOSITION);
  EXPECT_EQ(back.ptMinPosition.x, 300);
  EXPECT_EQ(back.rcNormalPosition.left, 100);
  // A new minimised position moves the standing icon, and its title with it.
  wp.ptMinPosition = POINT{500, 100};
  SetWindowPlacement(w, &wp);
  EXPECT_EQ(windowRect(w).left, 500);
  EXPECT_GE(windowRect(iconTitlesOf(w)[0]).top, 132);
  // Restore, then minimise again: the icon returns to where it stood.
  ShowWindow(w, SW_RESTORE);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_EQ(windowRect(w).left, 500);

  HWND v = top("second", {0, 0, 100, 100}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(v, SW_MINIMIZE);
  EXPECT_EQ(ArrangeIconicWindows(GetDesktopWindow()), UINT(GetSystemMetrics(SM_CYICONSPACING)));
  RECT rv = windowRect(v), rw = windowRect(w);
  EXPECT_EQ(rv.top, rw.top);  // one row at the bottom
  EXPECT_EQ(std::abs(rv.left - rw.left), GetSystemMetrics(SM_CXICONSPACING));
  EXPECT_LT(std::min(rv.left, rw.left), GetSystemMetrics(SM_CXICONSPACING));
  EXPECT_GE(windowRect(iconTitlesOf(w)[0]).top, rw.bottom);
}

TEST_F(IconicTest, AnIconIsDraggedByItsClientAreaAndRestoredByADoubleClick) {
  HWND w = top("icon", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);  // no CS_DBLCLKS
  HWND inside = child(w, 1, {0, 0, 150, 100});
  on(inside, fillClient(RGB(255, 0, 0)));
  ShowWindow(w, SW_MINIMIZE);
  h.pump();
  RECT r = windowRect(w);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ASSERT_NE(h.pixel(x, y), RGB(255, 0, 0)) << x << "," << y;
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(WORD(r.left + 5), WORD(r.top + 5))), HTCLIENT);
  // Nothing of the child shows on the icon, and the point finds the icon.
  EXPECT_EQ(WindowFromPoint(POINT{int16_t(r.left + 5), int16_t(r.top + 5)}), w);

  h.drag(w, POINT{10, 10}, w, POINT{90, -60});
  RECT moved = windowRect(w);
  EXPECT_EQ(moved.left, r.left + 80);
  EXPECT_EQ(moved.top, r.top - 70);
  HWND title = iconTitlesOf(w).at(0);
  EXPECT_GE(windowRect(title).top, moved.bottom);  // the title followed

  h.clock().advance(1000);
  auto& spy = h.spy(w, [](UINT m) { return m == WM_SYSCOMMAND; });
  h.double_click(w, POINT{10, 10});
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(windowRect(w).left, 100);
  EXPECT_FALSE(IsWindow(title));
  ASSERT_FALSE(spy.events().empty());
  EXPECT_EQ(spy.events().back().wParam & 0xFFF0, SC_RESTORE);

  // Minimised from maximised, it is restored maximised; restored again, to its normal place.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  SendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsZoomed(w));
  SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(windowRect(w).left, 100);
}

// The object window's icon look: created hidden with WS_MINIMIZE, it sets its own place as
// the minimised position in WM_CREATE and shows itself.
TEST_F(IconicTest, AWindowCreatedMinimisedStandsAtItsPlacementsPosition) {
  nextHandler() = [](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_CREATE) return std::nullopt;
    WINDOWPLACEMENT wp;
    GetWindowPlacement(hw, &wp);
    wp.flags = WPF_SETMINPOSITION;
    wp.ptMinPosition = POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
    wp.showCmd = SW_SHOW;
    SetWindowPlacement(hw, &wp);
    return 0;
  };
  HWND w = top("object", {200, 120, 300, 200}, WS_POPUP | WS_MINIMIZE);
  ASSERT_TRUE(w);
  h.pump();
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  RECT r = windowRect(w);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON));
  std::vector<HWND> titles = iconTitlesOf(w);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_TRUE(IsWindowVisible(titles[0]));
  EXPECT_GE(windowRect(titles[0]).top, r.bottom);
}

}  // namespace
}  // namespace wmtest
