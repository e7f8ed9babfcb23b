// Desktop records where they are stored: private desktops as blocks of the user's file,
// public and shared ones as records of the resource table; the user's default desktop
// "Udtdefrec", the category table "Scats" of the system file, creation, deletion with
// the fallback that replaces a deleted current desktop, and the category combo box.
// Public and shared desktops are stored and deleted only under MayChangeResource.
#pragma once

#include <string>
#include <string_view>

#include "shell/desktop_format.h"
#include "win16/types.h"

namespace shell {

inline constexpr const char* kDefaultDesktopBlock = "Udtdefrec";
inline constexpr const char* kCategoryBlock = "Scats";
inline constexpr w16::UINT kDesktopsRefresh = 1131;  // WM_COMMAND to the Desktops window, lParam 1

// The user's default desktop header, "Udtdefrec" created with its defaults when missing
// (audit line); comes back with no ID and no entries. 1, or 0 when the user's file cannot
// be read.
int GetDefDesktopRecord(DesktopRecord& record);
// Stores the record's header as "Udtdefrec" with no entries and run-time handles 0.
// Result of the write.
int SetDefDesktopRecord(const DesktopRecord& record);

// The whole record of a desktop ID, checked against its stored length, with trailing
// blanks stripped from ID and description and the run-time handles 0. 0 when the ID is
// not a desktop ID, the desktop is missing or its record is damaged (reported).
int GetDesktopRecord(std::string_view id, DesktopRecord& record);
// Stores the whole record where its ID's scope says. 1 when written; 0 for a non-desktop
// ID, a refused right or a failed write (reported).
int SaveDesktopRecord(const DesktopRecord& record);

// A new desktop from the default record, ID 'D' + scope + the next system counter value;
// the Desktops window is told to refresh. The new ID, or "" on failure (a scope outside
// 1-3, a missing default record, no counter value, a refused right, a failed write).
std::string CreateDesktop(std::string_view description, int scope, int style, std::string_view wallpaper,
                          int tile, w16::COLORREF background, w16::COLORREF text);
// Deletes a desktop (an ID of another kind is refused). The current desktop is first
// replaced by its fallback (none: the box "Can't Delete Last Desktop" and 0). 1 when
// deleted.
int DeleteDesktop(std::string_view id);
// The desktop that replaces a deleted current one, never `exclude`: the first 'D' block
// of the user's file, else the first public or shared desktop of the resource table. 1
// when one was found (its ID in `id`).
int FindFallbackDesktop(std::string_view exclude, std::string& id);

// Makes a desktop current for DeleteDesktop's fallback (the desktop display installs its
// own). Without one the record is only read into globals().currentDesktop. Null restores
// that default.
using DesktopActivator = int (*)(const char* id);
void SetDesktopActivator(DesktopActivator activator);

// The category table, "Scats" created with its 18 defaults when missing. 1, or 0 when
// the system file cannot be read.
int GetCategoryData(CategoryTable& table);
// Whether the logged-on user may see category `index` of the table: always under the
// administrative override, else when the user's access-level character for it is a digit
// at least its minimum level (a missing character offers only level-0 categories).
[[nodiscard]] bool CategoryOffered(const CategoryTable& table, size_t index);
// Fills the combo box with the offered categories ("name" + 44 blanks + ";index"), with
// `all` the line "All" + 40 blanks + ";0" last, and selects the line of `category` (else
// line 0). 1, or 0 when the table cannot be had.
int FillCategoryCombo(w16::HWND combo, int category, int all);

}  // namespace shell
