// Menus in tests: a snapshot of a menu's items (text, id, state, breaks, bitmaps, popups),
// and the answerers that popup-menu tracking calls at its first idle moment. An answerer
// returns the command to choose (found through the open popups and clicked with real
// input), kMenuCancel to close the menu with Esc, or kMenuLeaveOpen when it drove the menu
// itself (injected input).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win16/menus.h"

namespace plat::testing {

class Harness;

struct MenuItemSnapshot {
  std::string text;
  w16::UINT id = 0;     // command id (0 for popups and separators)
  w16::UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
  bool popup = false, separator = false, menuBreak = false, barBreak = false;
  w16::HBITMAP bitmap;
  std::vector<MenuItemSnapshot> items;  // a popup's items
};

struct MenuSnapshot {
  w16::HMENU menu;
  std::vector<MenuItemSnapshot> items;
  // The command of the item with that text (exactly, or without its "&", ignoring case),
  // searched through the popups; fails the test and gives 0 when none has it.
  int id_of(const std::string& text) const;
  // One line per item, popups indented: "&Open" 1220 grayed checked menubreak ...
  std::string dump() const;
};

MenuSnapshot snapshotOf(w16::HMENU menu);
// An item's text matches exactly, or without its "&" or its accelerator, ignoring case.
bool menuTextMatches(const std::string& item, const std::string& wanted);

constexpr int kMenuCancel = 0;
constexpr int kMenuLeaveOpen = -1;

class MenuAnswerers {
 public:
  using Fn = std::function<int(const MenuSnapshot&)>;
  explicit MenuAnswerers(Harness& harness) : harness_(harness) {}
  void add(Fn fn, bool once) { entries_.push_back(Entry{std::move(fn), once}); }
  // Runs the first answerer for the popup shown in `window`; false when none is registered.
  bool idle(w16::HWND window);
  // Chooses `command` in the menus being tracked by clicking the items on its path.
  void choose(int command);

 private:
  struct Entry {
    Fn fn;
    bool once;
  };
  Harness& harness_;
  std::vector<Entry> entries_;
};

}  // namespace plat::testing
