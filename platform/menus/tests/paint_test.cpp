// The menu painter, checked once by eye and kept as golden images: a menu bar, and an open
// popup with every kind of item (check mark, grayed, separator, accelerator, popup arrow,
// a bitmap, a second column after a bar break) and a selected item. Only the menu's own
// pixels are compared, so the frame around them may change. CORVANE_UPDATE_GOLDEN=1 writes
// the images again.
#include <cstdlib>
#include <fstream>

#include "fixture.h"
#include "platform/backend/headless/headless.h"

namespace menutest {
namespace {

using plat::testing::kMenuCancel;
using plat::testing::MenuSnapshot;

std::string golden(const char* name) {
  return std::string(CORVANE_TEST_DATA) + "/" + name;
}

// Pixels that differ from the golden image; -1 when it is missing or of another size
// (CORVANE_UPDATE_GOLDEN=1 writes it, for a person to check).
long compareGolden(const gdi::Surface& image, const char* name) {
  return plat::testing::Harness::compare_golden(image, golden(name));
}

class PaintTest : public MenuTest {
 protected:
  PaintTest() : MenuTest(plat::testing::HarnessOptions{.screen = {320, 200}}) {}
};

TEST_F(PaintTest, MenuBar) {
  HMENU bar = LoadMenu(kInstance, "EDITOR");
  EnableMenuItem(bar, 2, MF_BYPOSITION | MF_GRAYED);  // "&Help" grayed
  HWND owner = makeOwner(bar, WS_OVERLAPPEDWINDOW, RECT{10, 10, 310, 190});
  RECT item;
  ASSERT_TRUE(w16x::GetMenuBarItemRect(owner, 0, &item));
  RECT client;
  GetClientRect(owner, &client);
  POINT origin{0, 0};
  ClientToScreen(owner, &origin);
  RECT barRect{origin.x, item.top, int16_t(origin.x + client.right), origin.y};
  EXPECT_EQ(compareGolden(h.crop(barRect), "menubar.png"), 0);
}

TEST_F(PaintTest, OpenPopup) {
  HWND owner = makeOwner();
  HMENU m = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 9, "Inner");
  HBITMAP picture = CreateBitmap(24, 10, 1, 32, nullptr);
  {
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP old = SelectObject(dc, picture);
    RECT all{0, 0, 24, 10}, mark{4, 2, 20, 8};
    HBRUSH teal = CreateSolidBrush(0x808000), red = CreateSolidBrush(0x0000FF);
    FillRect(dc, &all, teal);
    FillRect(dc, &mark, red);
    DeleteObject(teal);
    DeleteObject(red);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  AppendMenu(m, MF_STRING | MF_CHECKED, 1, "&Checked");
  AppendMenu(m, MF_STRING, 2, "&Selected\tCtrl+S");
  AppendMenu(m, MF_STRING | MF_GRAYED, 3, "&Grayed");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_POPUP, sub.value, "&Popup");
  AppendMenu(m, MF_BITMAP | MF_MENUBARBREAK, 4, picture);
  AppendMenu(m, MF_STRING, 5, "&Column");
  long differ = -2;
  h.on_popup_menu([&](const MenuSnapshot&) {
    RECT selected;
    w16x::GetTrackedItemRect(m, 1, &selected);
    h.mouse_move(POINT{int16_t(selected.left + 20), int16_t(selected.top + 3)});
    POINT corner = popupOrigin(m);
    RECT last;
    w16x::GetTrackedItemRect(m, 4, &last);  // the first column is the taller one
    RECT second;
    w16x::GetTrackedItemRect(m, 6, &second);
    RECT popup{corner.x, corner.y, int16_t(second.right + 1), int16_t(last.bottom + 1)};
    differ = compareGolden(h.crop(popup), "popup.png");
    return kMenuCancel;
  });
  TrackPopupMenu(m, TPM_LEFTALIGN, 30, 30, 0, owner, nullptr);
  EXPECT_EQ(differ, 0);
  DestroyMenu(m);
  DeleteObject(picture);
}

}  // namespace
}  // namespace menutest
