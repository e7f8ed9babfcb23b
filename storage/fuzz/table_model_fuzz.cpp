// Fuzz target of table operations checked against a model: a table with a character, a
// memo and a blob field gets a sequence of appends, stores, delete marks and reopenings
// picked by the input. Every record read back must match the model, the table's state and
// the blob file's chain must stay sound, and it is reopened and compared at the end.
#include <cstdlib>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "storage/blob.h"
#include "storage/table.h"
#include "testsupport/fuzzinput.h"
#include "testsupport/testsupport.h"

namespace {

using Input = testsupport::FuzzInput;

[[noreturn]] void fail() {
  std::abort();
}

constexpr int kNameField = 1, kNoteField = 2, kDataField = 3;
constexpr size_t kNameWidth = 6;

struct Record {
  std::string name = std::string(kNameWidth, ' ');
  std::string note;  // memo text
  std::string data;  // blob bytes
  bool deleted = false;
};

// A value of up to 16 KB from a few input bytes: a length, then a pattern of up to four
// bytes repeated. Memo texts end at their first 0x1A and are read as C strings, so they
// hold neither.
std::string nextValue(Input& in, bool text) {
  const size_t length = in.next() * ((in.next() & 3) == 0 ? 64u : 1u);
  std::string pattern;
  for (size_t n = 1 + in.next() % 4; n > 0; --n) pattern += static_cast<char>(in.next());
  std::string value(length, ' ');
  for (size_t i = 0; i < length; ++i) {
    char c = pattern[i % pattern.size()];
    if (text && (c == 0 || c == 0x1A)) c = 'x';
    value[i] = c;
  }
  return value;
}

void compareRecord(storage::TableFile& table, const std::vector<Record>& model, size_t index) {
  storage::gotoRecord(table, static_cast<int32_t>(index + 1));
  const Record& record = model[index];
  if (storage::tableRecNo(table) != static_cast<int32_t>(index + 1)) fail();
  if (storage::fieldValue(table, kNameField) != record.name) fail();
  if (storage::getFieldDataSize(table, kNoteField) != static_cast<int32_t>(record.note.size())) fail();
  if (storage::fieldValue(table, kNoteField) != record.note) fail();
  if (storage::getFieldDataSize(table, kDataField) != static_cast<int32_t>(record.data.size())) fail();
  if (storage::fieldValue(table, kDataField) != record.data) fail();
  if (storage::isDeleted(table) != (record.deleted ? 1 : 0)) fail();
}

void compareTable(storage::TableFile& table, const std::vector<Record>& model) {
  if (storage::tableRecordCount(table) != model.size()) fail();
  for (size_t i = 0; i < model.size(); ++i) compareRecord(table, model, i);
  if (!storage::checkTableState(table).empty() || !storage::checkBlobFile(table.blob).empty()) fail();
}

storage::TablePtr reopen(storage::TablePtr table, const std::string& path) {
  if (storage::closeTable(std::move(table)) != 0) fail();
  storage::TablePtr opened = storage::openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
  if (!opened) fail();
  return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  const std::string path = drive.path("MODEL.DB");
  std::vector<storage::FieldSpec> specs{storage::makeFieldSpec("NAME", 'C', kNameWidth),
                                        storage::makeFieldSpec("NOTE", 'M'),
                                        storage::makeFieldSpec("DATA", 'B')};
  storage::TablePtr table = storage::newTable(path.c_str(), specs);
  if (!table || storage::createTableFiles(*table) != 0) fail();
  table = reopen(std::move(table), path);

  std::vector<Record> model;
  Input in{data, size};
  while (!in.empty()) {
    const uint8_t op = in.next() % 8;
    if (op == 0 || model.empty()) {
      const uint32_t count = 1 + in.next() % 3;
      if (storage::appendRecords(*table, count) != 1) fail();
      model.resize(model.size() + count);
      continue;
    }
    const size_t index = in.next() % model.size();
    Record& record = model[index];
    storage::gotoRecord(*table, static_cast<int32_t>(index + 1));
    switch (op) {
      case 1:
      case 2:
      case 3: {  // store a value into the name, the memo or the blob field
        const int field = op == 1 ? kNameField : op == 2 ? kNoteField : kDataField;
        std::string value = nextValue(in, field == kNoteField);
        if (storage::putField(*table, field, value.data(), static_cast<int32_t>(value.size())) != 1) fail();
        if (field == kNameField) value.resize(kNameWidth, ' ');
        (field == kNameField ? record.name : field == kNoteField ? record.note : record.data) = value;
        break;
      }
      case 4:
        if (record.deleted ? storage::recallRecord(*table) != 1 : storage::deleteRecord(*table) != 1) fail();
        record.deleted = !record.deleted;
        break;
      case 5:
        compareRecord(*table, model, index);
        break;
      case 6:
        table = reopen(std::move(table), path);
        break;
      case 7:
        compareTable(*table, model);
        break;
    }
  }
  compareTable(*table, model);
  table = reopen(std::move(table), path);
  compareTable(*table, model);
  if (storage::closeTable(std::move(table)) != 0) fail();
  return 0;
}
