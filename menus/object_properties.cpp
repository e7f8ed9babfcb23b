// Object Properties: the dialog's entry point. The dialog itself is not built yet: the
// entry answers as a cancelled dialog, so callers keep everything as it was.
#include "menus/object_properties.h"

namespace corvane::menus {

int OpenObjectProperties(w16::HWND /*parent*/, std::string_view /*id*/) {
  return 0;
}

}  // namespace corvane::menus
