// Putting the stock pictures into a directory.
#include "shell/pictures.h"

#include <string>

#include "funcky/disk.h"
#include "funcky/funcky.h"

namespace shell {

int InstallStockPictures(const char* directory) {
  if (!directory || !*directory) return 0;
  std::string folder = directory;
  if (folder.back() != '\\') folder += '\\';
  int ok = 1;
  for (const StockPicture& picture : StockPictures()) {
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
      (void)funcky::fileErase(path.c_str());  // a partial picture would be read as damaged
      ok = 0;
    }
  }
  return ok;
}

}  // namespace shell
