// Writing operations of every stored file kind, with the state a reader sees afterwards:
// the fault-injection and crash tests run a change, stop it part-way, reopen the files
// and require that the checkers pass and the content is the old or the new one (or, where
// the format cannot promise that, that the damage is reported at open).
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "storage/keyed.h"
#include "storage/notice.h"
#include "storage/store.h"
#include "storage/store_format.h"
#include "storage/table.h"
#include "storage/workarea.h"
#include "testsupport/testsupport.h"

namespace crashtest {

// What a reader finds after a change: `fault` empty when every checker passed; `state` a
// dump of the content to compare with the old and new ones; `detected` when the open
// reported the file as left mid-change (its content is then not compared).
struct Seen {
  std::string fault;
  std::string state;
  bool detected = false;
};

// Notices of the engine while alive (the mended blob chains, rebuilt orders).
class NoticeLog {
 public:
  NoticeLog() {
    storage::setStorageNoticeHook(
        [this](const std::string& path, const std::string& text) { lines.push_back(path + ": " + text); });
  }
  ~NoticeLog() { storage::setStorageNoticeHook(nullptr); }
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;
  std::vector<std::string> lines;
};

inline std::string fileBytes(const std::string& hostPath) {
  std::string out;
  if (FILE* f = std::fopen(hostPath.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

// ---- Readers of each kind ------------------------------------------------------------

// Every record: delete flag and each field's value; B fields must name distinct blocks in
// use that hold the length the field gives.
inline void readTable(storage::TableFile& table, Seen& seen) {
  if (table.header.version & 0x40) {
    if (std::string error = storage::checkBlobFile(table.blob); !error.empty()) {
      seen.fault = "blob file: " + error;
      return;
    }
  }
  std::set<long> blocks;
  const uint32_t count = storage::tableRecordCount(table);
  std::vector<char> image(table.header.recordLength);
  for (uint32_t record = 1; record <= count; ++record) {
    storage::gotoRecord(table, int32_t(record));
    seen.state += storage::isDeleted(table) ? "*" : " ";
    (void)storage::getRecordImage(table, image);
    for (int field = 1; field <= storage::getFieldCount(table); ++field) {
      const storage::FieldDescriptor& descriptor = table.fields[size_t(field - 1)];
      if (descriptor.type == 'B') {
        const long offset = std::atol(std::string(image.data() + descriptor.displacement, 10).c_str());
        const long length = std::atol(std::string(image.data() + descriptor.displacement + 10, 10).c_str());
        if (offset > 0) {
          if (!blocks.insert(offset).second) {
            seen.fault = "two records name blob block " + std::to_string(offset);
            return;
          }
          if (storage::blobDataLength(table.blob, int32_t(offset)) != length) {
            seen.fault = "record " + std::to_string(record) + " names blob block " + std::to_string(offset) +
                         " which does not hold its " + std::to_string(length) + " bytes";
            return;
          }
        }
      }
      seen.state += storage::fieldValue(table, field) + "|";
    }
    seen.state += "\n";
  }
}

inline Seen seeTable(const std::string& path) {
  Seen seen;
  std::string error;
  storage::TablePtr table = storage::openTable(path.c_str(), funcky::kOpenReadWriteDenyNone, &error);
  if (!table) {
    seen.fault = "table unreadable: " + error;
    return seen;
  }
  readTable(*table, seen);
  (void)storage::closeTable(std::move(table));
  return seen;
}

inline Seen seeKeyed(const std::string& path) {
  Seen seen;
  std::string error;
  storage::KeyedPtr file = storage::idxOpen(path.c_str(), storage::kKeyedShared, &error);
  if (!file) {
    seen.fault = "keyed file unreadable: " + error;
    return seen;
  }
  if (storage::idxLeftMidChange(*file)) {
    seen.detected = true;
  } else if (!storage::idxCheck(*file, &error)) {
    seen.fault = error;
  } else {
    const size_t k = file->header.keyLength, d = file->header.dataLength;
    for (const uint8_t* at = storage::idxFirst(*file); at; at = storage::idxSkip(*file, 1)) {
      seen.state.append(reinterpret_cast<const char*>(storage::idxCurrentKey(*file)), k);
      seen.state.append(reinterpret_cast<const char*>(at), d);
      seen.state += ";";
    }
  }
  (void)storage::idxClose(std::move(file));
  return seen;
}

inline Seen seeStore(const std::string& path, const std::string& hostPath) {
  Seen seen;
  const std::string bytes = fileBytes(hostPath);
  seen.fault = storage::store_format::checkStoreImage(base::asBytes(bytes.data(), bytes.size()));
  if (!seen.fault.empty()) return seen;
  // Opened shared: a handle of the change whose close failed may still be open.
  storage::ResourceStore* store = storage::dmOpen(path.c_str(), 1);
  if (!store) {
    seen.fault = "store unreadable";
    return seen;
  }
  storage::ResourceEntry* entries = nullptr;
  const uint32_t count = storage::listResources(store, &entries);
  for (uint32_t i = 0; i < count; ++i) {
    void* data = nullptr;
    const uint32_t got = storage::readResourceEntry(store, entries[i], entries[i].length, &data);
    seen.state += std::string(entries[i].name, strnlen(entries[i].name, storage::kResourceNameSize)) + "=" +
                  std::string(static_cast<char*>(data), got) + ";";
    funcky::farFree(data);
  }
  if (count) funcky::farFree(entries);
  (void)storage::closeResourceStore(store);
  funcky::farFree(store);
  return seen;
}

// ---- Work areas ---------------------------------------------------------------------

// Key function of an order over one C field, as the shell's fixed ones are.
inline storage::KeyFunc fieldKey(int field) {
  auto buffer = std::make_shared<std::string>();
  return [buffer, field](storage::TableFile& table, storage::KeyedFile&) {
    *buffer = storage::fieldValue(table, field);
    return storage::KeyBytes{buffer->data(), buffer->size()};
  };
}

struct OrderSpec {
  const char* file;
  int field;
};

// The work-area invariant: every record not marked deleted has exactly one entry in each
// order, holding its key, and no entry names a record with another key.
inline std::string orderFault(storage::WorkArea& area, const std::vector<OrderSpec>& orders) {
  storage::TableFile& table = *area.table;
  for (size_t o = 0; o < orders.size(); ++o) {
    storage::KeyedFile& order = *area.orders[o];
    std::string error;
    if (!storage::idxCheck(order, &error)) return std::string(orders[o].file) + ": " + error;
    std::set<int32_t> seen;
    const size_t k = order.header.keyLength;
    for (const uint8_t* at = storage::idxFirst(order); at; at = storage::idxSkip(order, 1)) {
      const int32_t record =
          int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
      const std::string key(reinterpret_cast<const char*>(storage::idxCurrentKey(order)), k);
      storage::gotoRecord(table, record);
      if (storage::tableIsBlank(table) || !seen.insert(record).second)
        return std::string(orders[o].file) + ": bad or repeated record " + std::to_string(record);
      std::string want = storage::fieldValue(table, orders[o].field);
      want.resize(k, '\0');
      if (want != key) return std::string(orders[o].file) + ": stale key of record " + std::to_string(record);
    }
    for (uint32_t record = 1; record <= storage::tableRecordCount(table); ++record) {
      storage::gotoRecord(table, int32_t(record));
      if (!storage::isDeleted(table) && !seen.count(int32_t(record)))
        return std::string(orders[o].file) + ": misses record " + std::to_string(record);
    }
  }
  return {};
}

inline Seen seeWorkArea(const testsupport::TempDrive& drive, const std::string& table,
                        const std::vector<OrderSpec>& orders) {
  Seen seen;
  NoticeLog notices;
  storage::WorkAreaPtr area = storage::dbOpen(drive.path(table).c_str());
  if (!area) {
    seen.fault = "table unreadable";
    return seen;
  }
  for (const OrderSpec& order : orders) {
    if (!storage::dbOpenIndex(*area, drive.path(order.file).c_str(), fieldKey(order.field))) {
      seen.fault = std::string("order unreadable: ") + order.file;
      return seen;
    }
  }
  seen.detected = std::any_of(notices.lines.begin(), notices.lines.end(), [](const std::string& line) {
    return line.find("rebuilt") != std::string::npos;
  });
  seen.fault = orderFault(*area, orders);
  if (seen.fault.empty()) readTable(*area->table, seen);
  (void)storage::dbClose(std::move(area));
  return seen;
}

// ---- Scenarios ---------------------------------------------------------------------

// The steps of a change, each one operation that reports its own success: a change run
// with a mask makes only the steps whose bit is set, so the states of every subset of
// the steps are the ones a reader may find after a change stopped or failed part-way.
class Steps {
 public:
  Steps() = default;  // every step
  explicit Steps(uint32_t mask) : mask_(mask), all_(false) {}
  bool next() {
    const unsigned index = index_++;
    return all_ || (index < 32 && ((mask_ >> index) & 1u));
  }

 private:
  uint32_t mask_ = 0;
  bool all_ = true;
  unsigned index_ = 0;
};

using Drive = testsupport::TempDrive;

struct Scenario {
  const char* name;
  std::function<void(const Drive&)> setup;           // the old content, files closed
  std::function<void(const Drive&, Steps&)> change;  // opens, changes step by step, closes
  int steps;
  std::function<Seen(const Drive&)> see;  // reopens and reads
  bool mayDetect = false;                 // the format reports a change it could not finish
};

inline std::string keyText(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "K%05d", n);
  return text;
}

// Inserts (or deletes) the keys from, from + step, ... below to, one step each.
inline void changeKeys(storage::KeyedFile& file, Steps& steps, bool insert, int from, int to, int step = 1) {
  for (int n = from; n < to; n += step) {
    if (!steps.next()) continue;
    std::string key = keyText(n);
    key.resize(file.header.keyLength, '\0');
    const uint8_t data[4] = {uint8_t(n), uint8_t(n >> 8), 0, 0};
    if (insert)
      (void)storage::idxInsert(file, key.data(), data);
    else
      (void)storage::idxDelete(file, key.data(), data);
  }
}

inline void withKeyed(const Drive& drive, const std::function<void(storage::KeyedFile&)>& body,
                      bool create = false) {
  const std::string path = drive.path("KEYS.DX");
  storage::KeyedPtr file = create ? storage::idxCreate(path.c_str(), "KEY", storage::kKeyedShared, 10, 4, 0)
                                  : storage::idxOpen(path.c_str(), storage::kKeyedShared);
  if (!file) return;
  body(*file);
  (void)storage::idxClose(std::move(file));
}

inline void createKeys(const Drive& drive, const std::function<void(storage::KeyedFile&, Steps&)>& fill) {
  Steps all;
  withKeyed(
      drive, [&](storage::KeyedFile& file) { fill(file, all); }, true);
}

// A table of a name, a city, a memo and a blob.
inline void createPeople(const Drive& drive, int records) {
  std::vector<storage::FieldSpec> specs = {
      storage::makeFieldSpec("NAME", 'C', 10), storage::makeFieldSpec("CITY", 'C', 8),
      storage::makeFieldSpec("NOTE", 'M'), storage::makeFieldSpec("DATA", 'B')};
  storage::TablePtr table = storage::newTable(drive.path("PEOPLE.DB").c_str(), specs);
  if (!table || storage::createTableFiles(*table) != 0) return;
  for (int r = 1; r <= records; ++r) {
    (void)storage::appendRecords(*table, 1);
    const std::string name = "name" + std::to_string(r);
    const std::string city = "city" + std::to_string(r % 3);
    const std::string note = "note of " + name;
    const std::string data(size_t(20 + r * 7), char('a' + r % 26));
    (void)storage::putField(*table, 1, name.c_str(), int32_t(name.size()));
    (void)storage::putField(*table, 2, city.c_str(), int32_t(city.size()));
    (void)storage::putField(*table, 3, note.c_str(), int32_t(note.size()));
    (void)storage::putField(*table, 4, data.data(), int32_t(data.size()));
  }
  (void)storage::closeTable(std::move(table));
}

inline void withTable(const Drive& drive, const std::function<void(storage::TableFile&)>& body) {
  storage::TablePtr table =
      storage::openTable(drive.path("PEOPLE.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  if (!table) return;
  body(*table);
  (void)storage::closeTable(std::move(table));
}

inline const std::vector<OrderSpec>& peopleOrders() {
  static const std::vector<OrderSpec> orders = {{"NAME.DX", 1}, {"CITY.DX", 2}};
  return orders;
}

inline void createPeopleWithOrders(const Drive& drive, int records) {
  createPeople(drive, records);
  storage::WorkAreaPtr area = storage::dbOpen(drive.path("PEOPLE.DB").c_str());
  if (!area) return;
  for (const OrderSpec& order : peopleOrders())
    (void)storage::dbCreateIndex(*area, drive.path(order.file).c_str(), nullptr, 10, 0,
                                 fieldKey(order.field));
  (void)storage::dbClose(std::move(area));
}

inline void withWorkArea(const Drive& drive, const std::function<void(storage::WorkArea&)>& body) {
  storage::WorkAreaPtr area = storage::dbOpen(drive.path("PEOPLE.DB").c_str());
  if (!area) return;
  for (const OrderSpec& order : peopleOrders())
    if (!storage::dbOpenIndex(*area, drive.path(order.file).c_str(), fieldKey(order.field))) return;
  body(*area);
  (void)storage::dbClose(std::move(area));
}

inline void createStore(const Drive& drive) {
  (void)storage::createResourceStore(drive.path("USER.USR").c_str(), 20);
  storage::ResourceStore* store = storage::dmOpen(drive.path("USER.USR").c_str(), 1);
  if (!store) return;
  (void)storage::writeResource(store, "Ufirst", "first block", 11, 0);
  (void)storage::writeResource(store, "Usecond", "second block, scrambled", 23, storage::kResourceScrambled);
  (void)storage::writeResource(store, "Uthird", "3", 1, 0);
  (void)storage::closeResourceStore(store);
  funcky::farFree(store);
}

inline void withStore(const Drive& drive, const std::function<void(storage::ResourceStore*)>& body) {
  storage::ResourceStore* store = storage::dmOpen(drive.path("USER.USR").c_str(), 1);
  if (!store) return;
  body(store);
  (void)storage::closeResourceStore(store);
  funcky::farFree(store);
}

inline void putText(storage::TableFile& table, int field, const std::string& value) {
  (void)storage::putField(table, field, value.data(), int32_t(value.size()));
}

inline void putText(storage::WorkArea& area, int field, const std::string& value) {
  (void)storage::dbPutField(area, field, value.data(), int32_t(value.size()));
}

inline const std::vector<Scenario>& scenarios() {
  auto keyedSee = [](const Drive& d) { return seeKeyed(d.path("KEYS.DX")); };
  auto tableSee = [](const Drive& d) { return seeTable(d.path("PEOPLE.DB")); };
  auto storeSee = [](const Drive& d) { return seeStore(d.path("USER.USR"), d.hostPath("USER.USR")); };
  auto areaSee = [](const Drive& d) { return seeWorkArea(d, "PEOPLE.DB", peopleOrders()); };
  auto people = [](const Drive& d) { createPeople(d, 4); };
  auto peopleOrdered = [](const Drive& d) { createPeopleWithOrders(d, 4); };
  static const std::vector<Scenario> all = {
      // Keyed files (10-byte keys, 72 to a page): the root leaf splitting, a leaf under a
      // root branch splitting, a leaf emptied and freed.
      {"keyed insert splitting the root leaf",
       [](const Drive& d) { createKeys(d, [](auto& f, Steps& s) { changeKeys(f, s, true, 0, 144, 2); }); },
       [](const Drive& d, Steps& s) { withKeyed(d, [&](auto& f) { changeKeys(f, s, true, 1, 5, 2); }); }, 2,
       keyedSee, true},
      {"keyed insert splitting a leaf",
       [](const Drive& d) { createKeys(d, [](auto& f, Steps& s) { changeKeys(f, s, true, 0, 400, 2); }); },
       [](const Drive& d, Steps& s) { withKeyed(d, [&](auto& f) { changeKeys(f, s, true, 101, 111, 2); }); },
       5, keyedSee, true},
      {"keyed delete freeing a leaf",
       [](const Drive& d) {
         createKeys(d, [](auto& f, Steps& s) {
           changeKeys(f, s, true, 0, 73);
           changeKeys(f, s, false, 1, 36);
         });
       },
       [](const Drive& d, Steps& s) {
         withKeyed(d, [&](auto& f) {
           changeKeys(f, s, false, 0, 1);
           changeKeys(f, s, false, 36, 39);
         });
       },
       4, keyedSee, true},
      // Tables: an append, field writes with a memo, blob moves, frees and copies.
      {"table append", people,
       [](const Drive& d, Steps& s) {
         withTable(d, [&](auto& t) {
           if (s.next()) (void)storage::appendRecords(t, 2);
           if (s.next()) (void)storage::appendRecords(t, 1);
         });
       },
       2, tableSee},
      {"table field and memo writes", people,
       [](const Drive& d, Steps& s) {
         withTable(d, [&](auto& t) {
           storage::gotoRecord(t, 2);
           if (s.next()) putText(t, 1, "renamed");
           if (s.next()) putText(t, 3, "a new note");
           storage::gotoRecord(t, 3);
         });
       },
       2, tableSee},
      {"blob moved, shrunk and grown", people,
       [](const Drive& d, Steps& s) {
         withTable(d, [&](auto& t) {
           storage::gotoRecord(t, 1);
           if (s.next()) putText(t, 4, std::string(300, 'Z'));
           storage::gotoRecord(t, 2);
           if (s.next()) putText(t, 4, "tiny");
           storage::gotoRecord(t, 3);
           if (s.next()) putText(t, 4, std::string(90, 'Q'));
           if (s.next()) putText(t, 4, std::string(400, 'R'));  // changed twice before the record is written
         });
       },
       4, tableSee},
      {"blob freed and a record image copied", people,
       [](const Drive& d, Steps& s) {
         withTable(d, [&](auto& t) {
           storage::gotoRecord(t, 4);
           if (s.next()) (void)storage::putField(t, 4, "", 0);
           storage::gotoRecord(t, 1);
           std::vector<char> image(t.header.recordLength);
           const bool read = storage::getRecordImage(t, image) == 1;
           storage::gotoRecord(t, 2);
           if (s.next() && read) (void)storage::putRecordImage(t, image);
         });
       },
       2, tableSee},
      // Named-block store: rewrites of the same, a shorter and a longer length, a new block
      // with the caller's mark, a delete.
      {"store writes and delete", createStore,
       [](const Drive& d, Steps& s) {
         withStore(d, [&](auto* store) {
           if (s.next()) (void)storage::writeResource(store, "Ufirst", "FIRST BLOCK", 11, 0);
           if (s.next()) (void)storage::writeResource(store, "Usecond", "shorter, plain", 14, 0);
           if (s.next())
             (void)storage::writeResource(store, "Uthird", "now a much longer block", 23,
                                          storage::kResourceScrambled);
           if (s.next()) (void)storage::writeResource(store, "Ufourth", "new", 3, storage::kResourceMark);
           if (s.next()) (void)storage::deleteResource(store, "Ufirst");
         });
       },
       5, storeSee},
      // Work areas with two orders: a record's key change, an append, a delete.
      {"work-area key change", peopleOrdered,
       [](const Drive& d, Steps& s) {
         withWorkArea(d, [&](storage::WorkArea& a) {
           (void)storage::dbGoto(a, 2);
           if (s.next()) putText(a, 1, "zed");
           if (s.next()) putText(a, 2, "oslo");
           if (s.next()) putText(a, 4, "blob of zed");
           (void)storage::dbUnlock(a);
         });
       },
       3, areaSee, true},
      {"work-area append and delete", peopleOrdered,
       [](const Drive& d, Steps& s) {
         withWorkArea(d, [&](storage::WorkArea& a) {
           const bool appended = s.next() && storage::dbAppend(a) != 0;
           if (s.next() && appended) putText(a, 1, "newcomer");
           (void)storage::dbGoto(a, 3);
           if (s.next()) (void)storage::dbDelete(a);
           (void)storage::dbGoto(a, 1);
         });
       },
       3, areaSee, true},
  };
  return all;
}

// Empties the drive's folder and puts the template's files back.
inline void restoreFiles(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(to)) std::filesystem::remove_all(entry.path());
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy(entry.path(), to + "/" + entry.path().filename().string());
}

}  // namespace crashtest
