// Putting the stock pictures and scripts into a directory.
#include "shell/pictures.h"

#include <string>

#include "funcky/disk.h"
#include "funcky/funcky.h"

namespace shell {

namespace {

// Writes each file not there yet; a failed write erases what it began. 1 when all are there.
int installFiles(const char* directory, std::span<const StockPicture> files) {
  if (!directory || !*directory) return 0;
  std::string folder = directory;
  if (folder.back() != '\\') folder += '\\';
  int ok = 1;
  for (const StockPicture& picture : files) {
    const std::string path = folder + picture.name;
    if (funcky::fileExists(path.c_str(), 0) == 1) continue;
    const int file = funcky::fileCreate(path.c_str(), 0);
    if (file < 0) {
      ok = 0;
      continue;
    }
    const bool written = funcky::fileWrite(file, picture.bytes.data(), uint32_t(picture.bytes.size())) ==
                         int32_t(picture.bytes.size());
    if (!funcky::fileClose(file) || !written) {
      (void)funcky::fileErase(path.c_str());  // a partial file would be read as damaged
      ok = 0;
    }
  }
  return ok;
}

}  // namespace

int InstallStockPictures(const char* directory) {
  return installFiles(directory, StockPictures());
}

int InstallStockScripts(const char* directory) {
  return installFiles(directory, StockScripts());
}

}  // namespace shell
