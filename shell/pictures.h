// The stock pictures the shell names by file (def.ico, defobj.ico, menu.ico, desktop.ico,
// letter.bmp, pencil.bmp, pcguide.bmp) and the stock compiled scripts (pc.qsx, run by the
// default "PanoGuide - Inside Your PC" object), carried in the program and put into the base
// and script directories by the first run.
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

// Every stock compiled script, in a fixed order.
[[nodiscard]] std::span<const StockPicture> StockScripts();

// As InstallStockPictures, for the stock scripts.
int InstallStockScripts(const char* directory);

}  // namespace shell
