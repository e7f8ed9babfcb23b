// Helpers shared by the table, memo and blob tests: a temporary drive, building a
// table from a compact field list, and reading host files as bytes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/table.h"
#include "testsupport/testsupport.h"

namespace tabletest {

struct Field {
  const char* name;
  char type;
  int width = 0;
  int decimals = 0;
};

inline std::vector<storage::FieldSpec> specsOf(std::initializer_list<Field> fields) {
  std::vector<storage::FieldSpec> specs;
  for (const Field& field : fields)
    specs.push_back(storage::makeFieldSpec(field.name, field.type, static_cast<uint16_t>(field.width),
                                           static_cast<uint16_t>(field.decimals)));
  return specs;
}

// Defines and creates a table, closes it and returns 0 (or -1 when creating failed).
inline int createTable(const std::string& path, std::initializer_list<Field> fields) {
  auto specs = specsOf(fields);
  storage::TablePtr table = storage::newTable(path.c_str(), specs);
  if (!table || storage::createTableFiles(*table) != 0) return -1;
  return storage::closeTable(std::move(table));
}

using testsupport::hostBytes;
using testsupport::putHostBytes;

// Sets the lock wait limit for a scope and puts the old one back, also when an assertion
// leaves the test early.
class ScopedWaitLimit {
 public:
  explicit ScopedWaitLimit(std::chrono::milliseconds limit) : old_(storage::lockWaitLimit()) {
    storage::setLockWaitLimit(limit);
  }
  ~ScopedWaitLimit() { storage::setLockWaitLimit(old_); }
  ScopedWaitLimit(const ScopedWaitLimit&) = delete;
  ScopedWaitLimit& operator=(const ScopedWaitLimit&) = delete;

 private:
  std::chrono::milliseconds old_;
};

inline std::string text(storage::TableFile& table, int field) {
  return storage::fieldValue(table, field);
}

}  // namespace tabletest
