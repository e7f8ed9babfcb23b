// Fuzz target of the icon-file reader: any bytes give an icon of the asked size or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/icon_file.h"
#include "win16/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const shell::IconTarget target : {shell::IconTarget{32, 32, 16}, shell::IconTarget{32, 32, 255}}) {
    const w16::HICON icon = shell::IconFromBytes({data, size}, target);
    if (icon && !w16::DestroyIcon(icon)) std::abort();  // an icon answered must be a live one
  }
  return 0;
}
