// Fuzz target of the keyed-file reader: the input is the file image. Any input is opened
// and walked both ways, sought, checked, and changed by an insert and a delete; nothing
// may read out of bounds or loop for ever. Built with clang's libFuzzer only.
#include <string>

#include "storage/keyed.h"
#include "storage/pagecache.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  static const int buffers = storage::initIndexPaging(storage::kDefaultPageBuffers);
  (void)buffers;
  testsupport::putHostBytes(drive.hostPath("FUZZ.DX"), {data, size});
  storage::KeyedPtr file = storage::idxOpen(drive.path("FUZZ.DX").c_str(), 'A');
  if (!file) return 0;
  int steps = 0;
  for (const uint8_t* at = storage::idxFirst(*file); at && steps < 5000; at = storage::idxSkip(*file, 1))
    ++steps;
  steps = 0;
  for (const uint8_t* at = storage::idxLast(*file); at && steps < 5000; at = storage::idxSkip(*file, -1))
    ++steps;
  const std::string key(file->header.keyLength, 'M');
  const std::string value(file->header.dataLength, 'd');
  (void)storage::idxSeek(*file, key.data(), key.size());
  std::string error;
  (void)storage::idxCheck(*file, &error);
  (void)storage::idxInsert(*file, key.data(), value.data());
  (void)storage::idxDelete(*file, key.data(), value.data());
  storage::idxClose(std::move(file));
  return 0;
}
