// The right-click popups on the headless screen: which items each set of rights shows, the
// bitmap submenus with their columns and commands, the command reaching the owner, the
// window audit off while a menu is tracked, and no menu or bitmap left afterwards.
#include "shell/popups.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "shell/rights.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace w16;
using plat::testing::MenuItemSnapshot;
using plat::testing::MenuSnapshot;

// Top-level item texts, "-" for separators, "Text>" for submenus and "[bitmap]" for bitmaps.
std::string outline(const MenuSnapshot& menu) {
  std::string out;
  for (const MenuItemSnapshot& item : menu.items) {
    if (!out.empty()) out += ", ";
    out += item.separator ? "-" : item.bitmap ? "[bitmap]" : item.text + (item.popup ? ">" : "");
  }
  return out;
}

std::string dumpOf(const MenuItemSnapshot& popup) {
  MenuSnapshot sub;
  sub.items = popup.items;
  return sub.dump();
}

class PopupTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    owner = CreateWindow("STATIC", "Owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, HWND(), HMENU(),
                         HINSTANCE(), nullptr);
    SetWindowTracking(1);
    h.on_popup_menu([this](const MenuSnapshot& menu) { return answer(menu); }, plat::testing::Answer::Always);
  }
  void TearDown() override {
    DestroyWindow(owner);
    SetWindowTracking(0);
    ShellFixture::TearDown();
  }
  void rights(uint16_t access, bool override = false) {
    globals().user.access = access;
    globals().adminMode = override ? 1 : 0;
  }
  // Shows a popup, cancels it and returns what was shown ("" when nothing was).
  template <class Show>
  std::string shown(Show show, MenuSnapshot* full = nullptr) {
    std::string seen;
    answer = [&](const MenuSnapshot& menu) {
      seen = outline(menu);
      if (full) *full = menu;
      trackingDuringMenu = flags().trackWindows;
      return plat::testing::kMenuCancel;
    };
    const size_t menus = w16x::LiveUnownedMenuCount(), gdi = gdi::liveObjects().total();
    show();
    h.pump();
    EXPECT_EQ(w16x::LiveUnownedMenuCount(), menus);
    EXPECT_EQ(gdi::liveObjects().total(), gdi);
    EXPECT_EQ(flags().trackWindows, 1);
    answer = nullptr;
    return seen;
  }

  HWND owner;
  std::function<int(const MenuSnapshot&)> answer;  // answers every popup shown
  int trackingDuringMenu = -1;
};

TEST_F(PopupTest, DesktopPopupItemsFollowTheRights) {
  const std::string tools = "Dri&ve Manager, &Color Library, &Image Library, -, ";
  const std::string tail = "&System Menu..., -, Arra&nge>, E&xit";
  struct Case {
    uint16_t access;
    bool override;
    std::string items;
  };
  for (const Case& c : {
           Case{0, false, tools + tail},
           Case{kRightDesktops, false, "&Desktops, -, " + tools + tail},
           Case{kRightDesktops | kRightMaintenance, false,
                "&Desktops, -, " + tools + "Desktop &Properties, &Administration..., " + tail},
           Case{kRightMaintenance | kRightAdministration, false, tools + "&User Properties, " + tail},
           Case{kRightOperatingSystem | kRightMenus | kRightApplications, false,
                "&Run..., -, &Menus, App&lications, -, " + tools + tail},
           Case{0, true,
                "&Run..., -, &Desktops, &Menus, &Objects, App&lications, -, " + tools +
                    "Desktop &Properties, &User Properties, &Administration..., " + tail},
       }) {
    rights(c.access, c.override);
    EXPECT_EQ(shown([&] { ShowDesktopPopup(owner, MAKELONG(200, 200)); }), c.items) << c.access;
    EXPECT_EQ(trackingDuringMenu, 0);
  }
}

TEST_F(PopupTest, ObjectAndMenuPopupsNeedTheirRightsWithMaintenance) {
  const std::string object = "&Properties, &Action, &Style>, -, &Duplicate, &Remove";
  const std::string menuWindow = "&Properties, &Title>, &Style>, -, &Remove";
  const std::string menuItem =
      "&Menu Properties, Menu &Title>, Menu &Style>, -, &Remove Menu, -, Object &Properties, Object &Action, "
      "Remove &Object";
  struct Case {
    uint16_t access;
    bool override;
    bool objects, menus;
  };
  for (const Case& c :
       {Case{0, false, false, false}, Case{kRightObjects, false, false, false},
        Case{kRightMaintenance, false, false, false},
        Case{kRightObjects | kRightMaintenance, false, true, false},
        Case{kRightMenus | kRightMaintenance, false, false, true}, Case{0, true, true, true}}) {
    SCOPED_TRACE(c.access);
    rights(c.access, c.override);
    EXPECT_EQ(shown([&] { ShowObjectPopup(owner, MAKELONG(10, 10)); }), c.objects ? object : "");
    EXPECT_EQ(shown([&] { ShowMenuWindowPopup(owner, MAKELONG(10, 10)); }), c.menus ? menuWindow : "");
    EXPECT_EQ(shown([&] { ShowMenuItemPopup(owner, MAKELONG(10, 10)); }), c.menus ? menuItem : "");
  }
}

TEST_F(PopupTest, SubmenusAreBitmapColumnsAndEveryChoiceHasItsOwnCommand) {
  rights(kRightObjects | kRightMenus | kRightMaintenance);
  MenuSnapshot object, item;
  (void)shown([&] { ShowObjectPopup(owner, MAKELONG(10, 10)); }, &object);
  (void)shown([&] { ShowMenuItemPopup(owner, MAKELONG(10, 10)); }, &item);
  ASSERT_EQ(object.items.size(), 6u);
  EXPECT_EQ(dumpOf(object.items[2]),
            "[bitmap] 1101\nseparator\n[bitmap] 1102\nseparator\n[bitmap] 1106\n[bitmap] 1103 menubarbreak\n"
            "separator\n[bitmap] 1105\nseparator\n[bitmap] 1104\n");
  ASSERT_EQ(item.items.size(), 9u);
  EXPECT_EQ(
      dumpOf(item.items[1]),
      "\"&None\" 8950\n\"D&efault\" 8951\nseparator\n\"&Horizontal\" 8952\n\"&Vertical\" 8953\nseparator\n"
      "\"Set &Width\" 8954\n\"&Increase Width\t    +\" 8955\n\"&Decrease Width\t     -\" 8956\n");
  EXPECT_EQ(dumpOf(item.items[2]),
            "[bitmap] 1014\nseparator\n[bitmap] 1015\nseparator\n[bitmap] 1016\n[bitmap] 1017 menubarbreak\n"
            "separator\n[bitmap] 1018\nseparator\n[bitmap] 1019\n");
  EXPECT_EQ(item.id_of("&Remove Menu"), int(IDM_REMOVEMENU));
  EXPECT_EQ(item.id_of("Remove &Object"), int(IDM_REMOVEOBJECT));
  EXPECT_NE(IDM_REMOVEMENU, IDM_REMOVEOBJECT);

  struct Case {
    int type;
    std::string dump;
  };
  for (const Case& c : {
           Case{kSubmenuBorder,
                "\"&Default\" 1000\nseparator\n[bitmap] 1001\nseparator\n[bitmap] 1002\n\"&None\" 1005 "
                "menubarbreak\n"
                "separator\n[bitmap] 1003\nseparator\n[bitmap] 1004\n"},
           Case{kSubmenuDesktopMenuStyle, "[bitmap] 1011\n[bitmap] 1012 menubarbreak\n"},
           Case{kSubmenuArrange, "[bitmap] 1082\nseparator\n[bitmap] 1083\n"},
           Case{4, ""},
       }) {
    MenuSnapshot sub;
    std::string seen = shown([&] { TrackSubMenu(owner, MAKELONG(300, 300), c.type); }, &sub);
    EXPECT_EQ(seen.empty() ? "" : sub.dump(), c.dump) << c.type;
    for (const MenuItemSnapshot& i : sub.items)
      if (!i.separator && i.text.empty()) {
        EXPECT_TRUE(i.bitmap) << c.type << " " << i.id;  // the artwork was loaded
      }
  }
  EXPECT_EQ(BuildPopupSubmenu(0, 4), HMENU());
  EXPECT_EQ(BuildPopupSubmenu(0, 12), HMENU());
  EXPECT_EQ(BuildPopupSubmenu(1, kSubmenuBorder), HMENU());  // nothing built: nothing to destroy
}

TEST_F(PopupTest, TheChosenCommandReachesTheOwnerAndNothingIsLeft) {
  rights(kRightObjects | kRightMaintenance);
  auto& commands = h.spy(owner, [](UINT m) { return m == WM_COMMAND; });
  const size_t menus = w16x::LiveUnownedMenuCount(), gdi = gdi::liveObjects().total();
  for (UINT command :
       std::initializer_list<UINT>{IDM_DUPLICATE, 1105}) {  // a text item, a bitmap of the style submenu
    answer = [command](const MenuSnapshot&) { return int(command); };
    ShowObjectPopup(owner, MAKELONG(20, 20));
    h.pump();
  }
  EXPECT_EQ(commands.commands(), (std::vector<int>{int(IDM_DUPLICATE), 1105}));
  EXPECT_EQ(w16x::LiveUnownedMenuCount(), menus);
  EXPECT_EQ(gdi::liveObjects().total(), gdi);
}

// The look of an open object popup with its style submenu, drawn with real fonts (checked
// by eye once, kept as a golden image).
TEST(PopupLook, OpenObjectPopupMatchesItsGoldenImage) {
  plat::testing::Harness h({.screen = {480, 320}, .fonts = host::FontMode::Host});
  if (!h.host_fonts()) GTEST_SKIP() << "no fonts on this machine";
  resetGlobals();
  globals().instance = ShellInstance();
  globals().adminMode = 1;
  static plat::testing::Harness* harness;
  static long differing;
  harness = &h;
  differing = -2;
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Once the style submenu is open and everything painted: the picture, then Esc twice.
    if (message == WM_ENTERIDLE && differing == -2 && w16x::MenuEscapesToClose() == 2) {
      differing = plat::testing::Harness::compare_golden(harness->framebuffer(),
                                                         CORVANE_TEST_DATA "/object_popup_open.png");
      for (int n = 0; n < 2; ++n) {
        harness->key_down(VK_ESCAPE);
        harness->key_up(VK_ESCAPE);
      }
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH).value);
  wc.lpszClassName = "POPUPLOOK";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND object = CreateWindow("POPUPLOOK", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 40, 30, 100, 60, HWND(),
                             HMENU(), HINSTANCE(), nullptr);
  h.on_popup_menu([&](const MenuSnapshot&) {
    h.key_down('S', 's');  // opens "&Style"
    h.key_up('S');
    return plat::testing::kMenuLeaveOpen;
  });
  ShowObjectPopup(object, MAKELONG(30, 20));
  h.pump();
  EXPECT_EQ(differing, 0);
  DestroyWindow(object);
  UnregisterClass("POPUPLOOK", HINSTANCE());
  resetGlobals();
}

}  // namespace
}  // namespace shell::testing
