// Fuzz target of DOS path resolution and the find pattern: any bytes as a path (scripts
// pass paths through) must give a path or a DOS error, never a crash or a read out of
// bounds; a resolved path always stays within the 127-byte limit and inside the drive.
#include <cstdlib>
#include <string>

#include "dosapi/dos.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('T', testsupport::DriveBacking::Memory);
  static bool tree = [] {
    (void)dos::makeDirectory("T:\\SUB");
    if (auto h = dos::createFile("T:\\SUB\\FILE.TXT", 0)) (void)dos::closeFile(*h);
    dos::currentContext().currentDrive = 'T' - 'A';
    return true;
  }();
  (void)tree;
  std::string path(reinterpret_cast<const char*>(data), size);
  for (auto use : {dos::PathUse::File, dos::PathUse::Wildcard}) {
    auto resolved = dos::resolvePath(path, use);
    if (!resolved) continue;
    if (resolved->dosPath.size() > dos::kMaxPath) std::abort();
    if (resolved->device.empty() && resolved->hostPath.compare(0, drive.root().size(), drive.root()) != 0)
      std::abort();
  }
  if (auto found = dos::findFirst(path, 0x16)) {
    while (dos::findNext()) {
    }
  }
  return 0;
}
