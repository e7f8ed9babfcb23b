// What tests (of the library and of its callers) may see of the imaging library: live
// images for leak checks, the palette settings the start-up made, and why the last read
// failed.
#pragma once

#include <cstddef>
#include <string>

namespace p3 {

size_t liveImages();

struct PaletteSettings {
  bool initialised = false;
  int shareMode = 1;
  int paletteMode = 0;
  int displayMethod = 0;
};
PaletteSettings paletteSettings();
void resetPaletteSettings();

// The reason the last READIMAGEFILE answered 0 ("" after a successful read); it starts
// with "cannot read" for a format the library does not read.
std::string lastReadError();

}  // namespace p3
