// Fuzz target of the table reader: the input is split into a data file image (its first
// two bytes give the image's length) and a second image used as both memo and blob file.
// Any input is opened and every field of the first records read and written; a blob file
// whose chain is sound at the start must stay sound. Built with clang's libFuzzer only.
#include <algorithm>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "storage/blob.h"
#include "storage/table.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  if (size < 2) return 0;
  const size_t tableSize = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  const uint8_t* rest = data + 2 + tableSize;
  const size_t restSize = size - 2 - tableSize;
  testsupport::putHostBytes(drive.hostPath("FUZZ.DB"), {data + 2, tableSize});
  testsupport::putHostBytes(drive.hostPath("FUZZ.DBT"), {rest, restSize});
  testsupport::putHostBytes(drive.hostPath("FUZZ.BLB"), {rest, restSize});

  storage::TablePtr table = storage::openTable(drive.path("FUZZ.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  if (!table) return 0;
  const bool blobSound =
      table->blob.kind == storage::kBlobFileKind && storage::checkBlobFile(table->blob).empty();
  std::vector<char> buffer(70'000);
  const int32_t records = static_cast<int32_t>(std::min<uint32_t>(storage::tableRecordCount(*table), 16));
  for (int32_t record = 0; record <= records + 1; ++record) {
    storage::gotoRecord(*table, record);
    for (int field = 0; field <= storage::getFieldCount(*table) + 1; ++field) {
      (void)storage::getFieldText(*table, field, buffer);
      (void)storage::getFieldPart(*table, field, buffer, 3, 40);
      (void)storage::getFieldDataSize(*table, field);
      (void)storage::putField(*table, field, "fuzz value", storage::kNulTerminated);
    }
    std::vector<char> image(table->header.recordLength);
    if (storage::getRecordImage(*table, image)) (void)storage::putRecordImage(*table, image);
  }
  if (blobSound && !storage::checkBlobFile(table->blob).empty()) __builtin_trap();
  (void)storage::appendRecords(*table, 2);
  (void)storage::closeTable(std::move(table));
  return 0;
}
