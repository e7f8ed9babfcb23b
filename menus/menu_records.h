// Menu records: load and store a menu (header and items) in its home (a named block of the
// user's file for private menus, a record of the resource table for public and shared
// ones), the user's default menu header "Umnudef", adding an object under the one-copy
// rule, emptying its slot again, compacting, and the one-line text form of an item. Stores
// and deletes of public and shared menus are refused without the user's rights. Results
// are nonzero for success.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menus/menu_format.h"

namespace corvane::menus {

inline constexpr const char* kDefMenuBlock = "Umnudef";
inline constexpr size_t kMenuItemLineSize = 193;  // the longest line (192) and its NUL

// Whether the user may store or delete the menu: the resource rule with the Menus and
// Maintenance rights on top for public and shared menus.
[[nodiscard]] bool MayChangeMenu(std::string_view id);

// The whole record of an "M" ID, trailing blanks cut from ID, title and icon file. 0 for
// another ID, a missing record, a negative or too large count, or a block whose length is
// not 258 + 164 x count.
int GetMenuRecord(std::string_view id, std::vector<uint8_t>& record);
// Stores the record where its ID's scope says; 0 when its length disagrees with its count.
int SetMenuRecord(std::span<const uint8_t> record);
// Deletes the private block or the resource table record of an "M" ID.
int DeleteMenuRecord(std::string_view id);

// Splits stored bytes into header and items: 0 when the count is negative or above 398 or
// the length is not 258 + 164 x count.
int SplitMenuRecord(std::span<const uint8_t> record, MenuHeader& header, std::vector<MenuItem>& items);
int GetMenuComponents(std::string_view id, MenuHeader& header, std::vector<MenuItem>& items);
// Joins header and items and stores them under `id`; the header's count must be the number
// of items.
int SetMenuComponents(std::string_view id, const MenuHeader& header, std::span<const MenuItem> items);

// "Umnudef", made with its defaults and an audit line when missing; the copy has an empty
// ID and no items.
int GetDefMenuRecord(MenuHeader& header);
int SetDefMenuRecord(const MenuHeader& header);

// Adds the object into the first empty slot, or as a new last item (at most 398), unless it
// is on the menu already (then a message box says so and nothing changes).
int AddObjectToMenu(std::string_view menuId, std::string_view objectId);
// Empties the first slot holding the object; nonzero when it was found and stored.
int DeleteObjectFromMenu(std::string_view menuId, std::string_view objectId);
// Drops the empty slots, keeping the order of the others.
int PackMenuData(std::string_view menuId);
// The item count (0 also when the menu cannot be read) and a copy of the items.
int GetMenuItems(std::string_view menuId, std::vector<MenuItem>& items);
// Replaces the items and count of a stored menu.
int SetMenuItems(std::string_view menuId, int count, std::span<const MenuItem> items);

// "caption\tobject ID\tstyle\ttext colour\tbackground colour\ticon file\toptions\ticon index\t".
[[nodiscard]] std::string MenuItemLine(const MenuItem& item);

}  // namespace corvane::menus
