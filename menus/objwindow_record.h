// The per-window record of an object window: which object it shows and where its entry
// stands in the current desktop record. Made at the window's creation, held by its one
// extra long, freed at its destruction.
#pragma once

#include <cstdint>

namespace corvane::menus {

struct ObjectWindowRecord {
  char id[16];          // the object's ID, NUL-terminated
  uint16_t entryIndex;  // its entry in globals().currentDesktop->entries
};

}  // namespace corvane::menus
