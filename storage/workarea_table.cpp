// What work areas need of the table layer beyond its interface: reading the current
// record again after a record or file lock, so a change another workstation wrote while
// the record sat in the cache is seen before it is changed here.
#include "storage/workarea.h"

namespace storage {

int tableReread(TableFile& table) {
  const int written = flushTable(table);
  table.cacheRecords = 0;
  table.firstCached = 0;
  table.lastCached = -1;
  (void)gotoRecord(table, table.currentRecord);
  return written;
}

}  // namespace storage
