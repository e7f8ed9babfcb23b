// Writes a table for the peer-compatibility test: table_peer_writer ROWS DIR reads rows
// of hex-encoded field values (one row per line, fields separated by blanks) and writes
// them to DIR/PEER.DBF (+ PEER.DBT) through the table engine, drive P mapped to DIR.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "storage/table.h"
#include "storage/tests/peer/peer_hex.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: table_peer_writer ROWS DIR\n";
    return 2;
  }
  dos::mapDrive('P', argv[2]);
  // The field list the checker expects: NAME C(40), TITLE C(255), QTY N(8,2), COUNT N(5),
  // OK L, NOTE M.
  std::vector<storage::FieldSpec> fields = {
      storage::makeFieldSpec("NAME", 'C', 40),  storage::makeFieldSpec("TITLE", 'C', 255),
      storage::makeFieldSpec("QTY", 'N', 8, 2), storage::makeFieldSpec("COUNT", 'N', 5),
      storage::makeFieldSpec("OK", 'L', 1),     storage::makeFieldSpec("NOTE", 'M', 10)};
  storage::TablePtr created = storage::newTable("P:\\PEER.DBF", fields);
  if (!created || storage::createTableFiles(*created) != 0 || storage::closeTable(std::move(created)) != 0) {
    std::cerr << "cannot create P:\\PEER.DBF\n";
    return 1;
  }
  std::string error;
  storage::TablePtr table = storage::openTable("P:\\PEER.DBF", funcky::kOpenReadWriteDenyNone, &error);
  if (!table) {
    std::cerr << error << "\n";
    return 1;
  }
  std::ifstream rows(argv[1]);
  std::string line;
  while (std::getline(rows, line)) {
    std::istringstream values(line);
    if (storage::appendRecords(*table, 1) != 1) return 1;
    std::string hex;
    for (int field = 1; field <= static_cast<int>(fields.size()) && values >> hex; ++field) {
      if (hex == "-") continue;  // leave the field blank
      const std::string value = fromHex(hex);
      if (!storage::putField(*table, field, value.data(), static_cast<int32_t>(value.size()))) return 1;
    }
  }
  return storage::closeTable(std::move(table)) == 0 ? 0 : 1;
}
