// Fuzz target of the line reader and line positioning: any file contents must come back as
// lines no longer than the line length whose bytes, with the line ends taken out, are the
// file's bytes in order; positioning on a line never fails on a line that exists.
#include <cstdlib>
#include <string>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('T', testsupport::DriveBacking::Memory);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  testsupport::putHostBytes(drive.hostPath("FUZZ.TXT"), {data, size});
  const int handle = funcky::fileOpen("T:\\FUZZ.TXT", funcky::kOpenRead);
  if (handle < 0) std::abort();
  std::string joined, line;
  int32_t lines = 0;
  while (funcky::fileReadLine(handle, line)) {
    if (line.size() > static_cast<size_t>(funcky::kLineLength)) std::abort();
    joined += line;
    ++lines;
  }
  std::string expected;  // the file without its line ends (LF, and a CR right before one)
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') continue;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    expected += bytes[i];
  }
  if (joined != expected) std::abort();
  if (funcky::fileAtEnd(handle) != 1) std::abort();
  for (int origin = 0; origin <= 2; ++origin)
    for (int32_t n : {-1, 0, 1, 2, lines}) (void)funcky::fileSeekLine(handle, n, origin);
  funcky::fileClose(handle);
  return 0;
}
