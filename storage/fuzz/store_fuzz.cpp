// Fuzz target of the named-block store reader: any file image is opened and read
// through every reader operation; a store that starts sound must stay sound after a
// write and a delete. Built with clang's libFuzzer only.
#include <cstdlib>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "storage/store.h"
#include "storage/store_format.h"
#include "testsupport/testsupport.h"

namespace {

std::string checkFile(const std::string& path) {
  const std::vector<uint8_t> bytes = testsupport::hostBytes(path);
  return storage::store_format::checkStoreImage(base::asBytes(bytes.data(), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  const std::string host = drive.hostPath("FUZZ.DAT");
  testsupport::putHostBytes(host, {data, size});
  const bool soundAtStart = storage::store_format::checkStoreImage(base::asBytes(data, size)).empty();

  storage::ResourceStore* store = storage::dmOpen(drive.path("FUZZ.DAT").c_str(), 1);
  if (!store) return 0;
  storage::ResourceEntry* entries = nullptr;
  const uint32_t count = storage::listResources(store, &entries);
  for (uint32_t i = 0; i < count; ++i) {
    char name[storage::kResourceNameSize + 1] = {};
    for (size_t j = 0; j < storage::kResourceNameSize; ++j) name[j] = entries[i].name[j];
    void* block = nullptr;
    (void)storage::dmget(store, name, &block);
    funcky::farFree(block);
    block = nullptr;
    (void)storage::readResourceEntry(store, entries[i], 16, &block);
    funcky::farFree(block);
  }
  funcky::farFree(entries);
  (void)storage::resourceExists(store, "FUZZ");
  (void)storage::writeResource(store, "FUZZ", data, static_cast<uint32_t>(size < 300 ? size : 300), 2);
  if (soundAtStart && !checkFile(host).empty()) std::abort();
  (void)storage::deleteResource(store, "FUZZ");
  if (soundAtStart && !checkFile(host).empty()) std::abort();
  storage::closeResourceStore(store);
  funcky::farFree(store);
  return 0;
}
