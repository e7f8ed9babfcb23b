// Fuzz target of the blob-file repair: the input is a blob file image. The repair must
// not crash; when it reports the file mended, the checker must pass (blocks whose used
// length exceeds their capacity are left to it) and a second repair must find nothing
// to do. Built with clang's libFuzzer only.
#include <string>

#include "funcky/funcky.h"
#include "storage/blob.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  testsupport::putHostBytes(drive.hostPath("FUZZ.BLB"), {data, size});
  storage::BlobFile blob;
  if (storage::openBlobFile(blob, drive.path("FUZZ.DB").c_str(), funcky::kOpenReadWrite) != 0) return 0;
  const storage::BlobRepair first = storage::repairBlobFile(blob);
  if (first.repaired) {
    const std::string left = storage::checkBlobFile(blob);
    if (!left.empty() && left.find("used > capacity") == std::string::npos) __builtin_trap();
    if (left.empty() && !storage::repairBlobFile(blob).audit.empty()) __builtin_trap();
  }
  (void)storage::closeBlobFile(blob);
  return 0;
}
