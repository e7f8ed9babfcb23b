// Changes a table made by another program, for the code-page peer test:
// table_peer_editor DIR NAME NAMEHEX NOTEHEX MEMOHEX opens DIR/NAME shared through the
// table engine, appends a record with the given name and memo, and gives record 1 a new
// memo (values hex-encoded bytes).
#include <iostream>
#include <string>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "storage/table.h"
#include "storage/tests/peer/peer_hex.h"

namespace {

void put(storage::TableFile& table, int field, const std::string& value) {
  (void)storage::putField(table, field, value.data(), static_cast<int32_t>(value.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: table_peer_editor DIR NAME NAMEHEX NOTEHEX MEMOHEX\n";
    return 2;
  }
  dos::mapDrive('P', argv[1]);
  const std::string path = std::string("P:\\") + argv[2];
  std::string error;
  storage::TablePtr table = storage::openTable(path.c_str(), funcky::kOpenReadWriteDenyNone, &error);
  if (!table) {
    std::cerr << "cannot open " << path << ": " << error << "\n";
    return 1;
  }
  if (storage::appendRecords(*table, 1) != 1) {
    std::cerr << "append failed\n";
    return 1;
  }
  put(*table, 1, fromHex(argv[3]));
  put(*table, 2, fromHex(argv[4]));
  storage::gotoRecord(*table, 1);
  put(*table, 2, fromHex(argv[5]));
  return storage::closeTable(std::move(table)) == 0 ? 0 : 1;
}
