// The stock pictures the shell names by file (def.ico, defobj.ico, menu.ico, desktop.ico,
// letter.bmp, pencil.bmp, pcguide.bmp), carried in the program and put into the base
// directory by the first run.
#pragma once

#include <cstdint>
#include <span>

namespace shell {

struct StockPicture {
  const char* name;
  std::span<const uint8_t> bytes;
};

// Every stock picture, in a fixed order.
[[nodiscard]] std::span<const StockPicture> StockPictures();

// Writes each stock picture that is not there yet into the directory (a DOS path); files
// already there are kept. 1 when every picture is there afterwards.
int InstallStockPictures(const char* directory);

}  // namespace shell
