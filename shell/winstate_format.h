// Stored layouts of the tool windows' state blocks in the user's data file (unscrambled,
// little-endian).
//
//  ListWindowState (86 bytes)     WindowStateBlock (24 bytes)
//  0   u16  placement length (22)  0-21  as ListWindowState
//  2   u16  placement flags (1)    22    u16 the window's own word
//  4   u16  show command 1/2/3
//  6   2 x s16  minimised position
//  10  2 x s16  maximised position
//  14  4 x s16  normal rectangle (left, top, right, bottom)
//  22  u16  font handle while open
//  24  50   LOGFONT
//  74  u32  list colour
//  78  u16  brush handle while open
//  80  s16  selected index
//  82  u16  kind filter bits
//  84  u16  the window's own word
#pragma once

#include <cstddef>

namespace shell::winstate {

inline constexpr size_t kPlacementSize = 22;
inline constexpr size_t kListStateSize = 86;
inline constexpr size_t kStateBlockSize = 24;

inline constexpr size_t kLength = 0;
inline constexpr size_t kFlags = 2;
inline constexpr size_t kShowCommand = 4;
inline constexpr size_t kMinPosition = 6;
inline constexpr size_t kMaxPosition = 10;
inline constexpr size_t kNormalRect = 14;
inline constexpr size_t kFontHandle = 22;
inline constexpr size_t kLogFont = 24;
inline constexpr size_t kLogFontSize = 50;
inline constexpr size_t kListColour = 74;
inline constexpr size_t kBrushHandle = 78;
inline constexpr size_t kSelected = 80;
inline constexpr size_t kKindFilter = 82;
inline constexpr size_t kOwnWord = 84;
inline constexpr size_t kBlockOwnWord = 22;

}  // namespace shell::winstate
