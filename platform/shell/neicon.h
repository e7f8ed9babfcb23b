// Icons inside new-format (16-bit) executables and libraries. The layout read here, all
// little-endian, every offset and count checked against the file before use:
//
//   MZ header     0x00 "MZ"; 0x3C DWORD offset of the new header
//   new header    +0x00 "NE"; +0x24 WORD resource table offset (from the new header)
//   resources     WORD alignment shift; then type records until a type id of 0:
//                   WORD type id (0x8000 | type for numbered types), WORD count, DWORD reserved,
//                   count x { WORD offset, WORD length (both << shift, from the file start),
//                             WORD flags, WORD id (0x8000 | number), DWORD reserved }
//   icon group    type 14: WORD 0, WORD 1, WORD count; count x 14 bytes { BYTE width, height,
//                   colours, reserved; WORD planes, bits; DWORD bytes; WORD icon id }
//   icon          type 3: a device-independent bitmap: BITMAPINFOHEADER (height twice the
//                   icon's), palette, XOR rows then AND rows, bottom-up, rows padded to 4 bytes
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace shell {

struct NeIcon {
  enum class Kind { NotProgram, NoIcon, Count, Icon };
  Kind kind = Kind::NotProgram;
  int count = 0;  // Kind::Count: the number of icon groups
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // Kind::Icon: 0x00RRGGBB, top row first
  std::vector<uint8_t> mask;     // 1 where the screen shows through, top row first
};

// The icon group at `index` (in resource order), its entry nearest 32 x 32 with the most
// colours up to 16; index -1 asks for the number of groups.
NeIcon readNeIcon(base::ConstBytes file, int index);

}  // namespace shell
