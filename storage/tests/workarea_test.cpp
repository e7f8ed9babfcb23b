// Work areas: the orders follow every change (checked against keys recomputed from the
// table on disk after each step of a random run), seeks, moves and their ends, deletes
// and recalls, failing key functions, and two processes changing one table and its orders
// under record locks (counting without losing an increment; appending and editing).
#include "storage/workarea.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

#include "funcky/funcky.h"
#include "keyed_fixture.h"
#include "storage/keyed.h"
#include "storage/notice.h"
#include "table_fixture.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using testsupport::TempDrive;

constexpr int kName = 1, kCity = 2, kAge = 3;

std::string field(TableFile& table, int number) {
  std::vector<char> out(size_t(getFieldWidth(table, number)) + 2);
  const int32_t length = getFieldText(table, number, out);
  return std::string(out.data(), size_t(std::max(length, 0)));
}

// Key functions as a shell would supply them: each keeps its bytes in a buffer of its own.
KeyFunc upperName() {
  auto buffer = std::make_shared<std::string>();
  return [buffer](TableFile& table, KeyedFile&) {
    *buffer = field(table, kName);
    for (char& c : *buffer) c = char(std::toupper(static_cast<unsigned char>(c)));
    return KeyBytes{buffer->data(), buffer->size()};
  };
}
KeyFunc cityName() {
  auto buffer = std::make_shared<std::string>();
  return [buffer](TableFile& table, KeyedFile&) {
    *buffer = field(table, kCity) + field(table, kName);
    return KeyBytes{buffer->data(), buffer->size()};
  };
}
KeyFunc age() {
  auto buffer = std::make_shared<std::array<uint8_t, 4>>();
  return [buffer](TableFile& table, KeyedFile&) {
    *buffer = keyFromLong(funcky::atoi32(field(table, kAge).c_str()));
    return KeyBytes{buffer->data(), 4};
  };
}

struct OrderSpec {
  const char* file;
  int keyLength;
  int descending;
  KeyFunc (*make)();
};
const OrderSpec kOrders[] = {
    {"NAME.DX", 10, 0, upperName}, {"CITY.DX", 18, 1, cityName}, {"AGE.DX", 4, 0, age}};

class WorkAreaTest : public keyedtest::CacheTest {
 protected:
  void SetUp() override {
    keyedtest::CacheTest::SetUp();
    ASSERT_EQ(tabletest::createTable(table, {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AGE", 'N', 3}}), 0);
    area = dbOpen(table.c_str());
    ASSERT_TRUE(area);
  }
  void TearDown() override {
    dbClose(std::move(area));
    keyedtest::CacheTest::TearDown();
  }
  void createOrders() {
    for (const OrderSpec& spec : kOrders)
      ASSERT_EQ(dbCreateIndex(*area, drive.path(spec.file).c_str(), nullptr, spec.keyLength, spec.descending,
                              spec.make()),
                1);
  }
  int32_t add(const std::string& name, const std::string& city, int years) {
    const int32_t record = dbAppend(*area);
    EXPECT_GT(record, 0);
    EXPECT_EQ(dbPutField(*area, kName, name.c_str(), kNulTerminated), 1);
    EXPECT_EQ(dbPutField(*area, kCity, city.c_str(), kNulTerminated), 1);
    EXPECT_EQ(dbPutField(*area, kAge, std::to_string(years).c_str(), kNulTerminated), 1);
    return record;
  }
  std::string name() { return field(*area->table, kName); }

  // W1 and W2 on disk: every order against keys recomputed from a fresh read of the table.
  std::string consistency() {
    TablePtr reader = openTable(table.c_str(), funcky::kOpenRead);
    if (!reader) return "table unreadable";
    std::string fault;
    for (int o = 0; o < area->orderCount && fault.empty(); ++o) {
      KeyedPtr order = idxOpen(area->orders[size_t(o)]->path.c_str(), 'A');
      if (!order) return "order unreadable";
      if (std::string error = keyedtest::check(*order); !error.empty())
        fault = "order " + std::to_string(o) + ": " + error;
      const KeyFunc function = kOrders[o].make();
      std::set<int32_t> seen;
      for (auto& [key, data] : keyedtest::scan(*order)) {
        const int32_t record = int32_t(keyedtest::fromData4(data.data()));
        (void)gotoRecord(*reader, record);
        if (tableIsBlank(*reader) || !seen.insert(record).second) {
          fault = "order " + std::to_string(o) + " has a bad or repeated record " + std::to_string(record);
          break;
        }
        const KeyBytes expected = function(*reader, *order);
        keyedtest::Bytes want(key.size(), 0);
        std::memcpy(want.data(), expected.data, std::min(want.size(), expected.length));
        if (want != key)
          fault = "order " + std::to_string(o) + " holds a stale key of record " + std::to_string(record);
      }
      for (uint32_t record = 1; record <= tableRecordCount(*reader) && fault.empty(); ++record) {
        (void)gotoRecord(*reader, int32_t(record));
        if (!isDeleted(*reader) && !seen.count(int32_t(record)))
          fault = "order " + std::to_string(o) + " misses record " + std::to_string(record);
      }
      idxClose(std::move(order));
    }
    (void)closeTable(std::move(reader));
    return fault;
  }

  TempDrive drive;
  std::string table = drive.path("PEOPLE.DB");
  WorkAreaPtr area;
};

TEST_F(WorkAreaTest, SeeksFindPrefixesAndMissesKeepTheRecord) {
  add("zed", "OSLO", 40);
  add("abner", "ROME", 30);
  add("Abbot", "OSLO", 20);
  add("baker", "ROME", 50);
  createOrders();
  ASSERT_EQ(dbSetOrder(*area, 1), 3);
  EXPECT_EQ(dbseek(*area, "AB"), 3);  // ABBOT before ABNER
  EXPECT_EQ(dbFound(*area), 1);
  EXPECT_EQ(dbseek(*area, "ABX"), 0);
  EXPECT_EQ(dbFound(*area), 0);
  EXPECT_EQ(dbRecNo(*area), 3);
  EXPECT_EQ(dbSkip(*area, 1), 2);  // a skip after a miss moves from the record
  (void)dbSetOrder(*area, 3);
  const auto thirty = keyFromLong(30);
  EXPECT_EQ(dbSeekLen(*area, thirty.data(), 4), 2);
  EXPECT_EQ(dbSkip(*area, 1), 1);  // ages by value: 30, 40
  (void)dbSetOrder(*area, 0);
  EXPECT_EQ(dbseek(*area, "A"), 0);  // no controlling order
  EXPECT_EQ(consistency(), "");
}

TEST_F(WorkAreaTest, EdgesOfMovesAndOrders) {
  createOrders();
  (void)dbSetOrder(*area, 1);
  EXPECT_EQ(dbGoTop(*area), 0);  // empty order
  EXPECT_EQ(dbRecNo(*area), 0);
  EXPECT_TRUE(dbBof(*area) && dbEof(*area));
  add("carol", "PARIS", 33);
  add("alice", "LYON", 41);
  add("bob", "NICE", 25);
  ASSERT_EQ(dbGoTop(*area), 0);
  EXPECT_EQ(name(), "alice     ");
  EXPECT_EQ(dbSkip(*area, -1), 0);
  EXPECT_TRUE(dbBof(*area));
  EXPECT_EQ(dbSkip(*area, 1), 2);  // back to the first
  (void)dbGoBottom(*area);
  EXPECT_EQ(name(), "carol     ");
  EXPECT_EQ(dbSkip(*area, 1), 4);  // count + 1
  EXPECT_TRUE(dbEof(*area));
  EXPECT_EQ(dbSkip(*area, -1), 1);  // the last again
  // Record order keeps the record; switching back to an order keeps it too.
  EXPECT_EQ(dbSetOrder(*area, 0), 1);
  EXPECT_EQ(dbSkip(*area, 1), 0);
  EXPECT_EQ(dbRecNo(*area), 2);
  EXPECT_EQ(dbSetOrder(*area, 2), 0);
  EXPECT_EQ(dbRecNo(*area), 2);
  EXPECT_EQ(dbSkip(*area, -1), 3);  // cities descending: PARIS, NICE, LYON
  // A 17th order is refused and 16 stay open.
  for (int i = 3; i < kMaxOrders; ++i)
    ASSERT_EQ(dbCreateIndex(*area, drive.path("X" + std::to_string(i) + ".DX").c_str(), nullptr, 10, 0,
                            upperName()),
              1);
  EXPECT_EQ(dbCreateIndex(*area, drive.path("X17.DX").c_str(), nullptr, 10, 0, upperName()), 0);
  EXPECT_EQ(dbOpenIndex(*area, drive.path("NAME.DX").c_str(), upperName()), nullptr);
  EXPECT_EQ(area->orderCount, kMaxOrders);
  EXPECT_EQ(dbSetOrder(*area, 17), kMaxOrders);  // out of range: no change
}

TEST_F(WorkAreaTest, ChangesDeletesAndRecallsKeepEveryOrder) {
  createOrders();
  add("carol", "PARIS", 33);
  add("alice", "LYON", 41);
  add("bob", "NICE", 25);
  add("dave", "ROME", 60);
  EXPECT_EQ(consistency(), "");
  (void)dbSetOrder(*area, 1);
  // A blank appended record has its key in every order until its fields are filled.
  ASSERT_EQ(dbAppend(*area), 5);
  EXPECT_EQ(consistency(), "");
  ASSERT_EQ(dbPutField(*area, kName, "aaron", kNulTerminated), 1);
  EXPECT_EQ(dbSkip(*area, 1), 2);  // aaron, then alice
  EXPECT_EQ(consistency(), "");
  // Changing a key field moves the record in its order.
  ASSERT_EQ(dbGoto(*area, 3), 3);
  ASSERT_EQ(dbPutField(*area, kName, "zoe", kNulTerminated), 1);
  (void)dbGoBottom(*area);
  EXPECT_EQ(dbRecNo(*area), 3);
  EXPECT_EQ(consistency(), "");
  // Deleting and skipping goes on to the next record that exists.
  ASSERT_EQ(dbGoto(*area, 2), 2);  // alice: next in name order is carol
  ASSERT_EQ(dbDelete(*area), 1);
  EXPECT_EQ(dbSkip(*area, 1), 1);
  EXPECT_EQ(consistency(), "");
  EXPECT_EQ(dbseek(*area, "ALICE"), 0);
  // A recalled record is back in all its orders.
  ASSERT_EQ(dbGoto(*area, 2), 2);
  ASSERT_EQ(dbRecall(*area), 1);
  EXPECT_EQ(dbGoTop(*area), 0);
  EXPECT_EQ(dbseek(*area, "ALICE"), 2);
  EXPECT_EQ(consistency(), "");
  // Reindex keeps the record and rebuilds the same orders.
  ASSERT_EQ(dbGoto(*area, 4), 4);
  EXPECT_EQ(dbReindex(*area), 1);
  EXPECT_EQ(dbRecNo(*area), 4);
  EXPECT_EQ(consistency(), "");
}

TEST_F(WorkAreaTest, AFailingKeyFunctionIsReportedAndChangesNothing) {
  add("carol", "PARIS", 33);
  auto fail = std::make_shared<bool>(false);
  KeyFunc name = upperName();
  KeyFunc flaky = [fail, name](TableFile& t, KeyedFile& o) { return *fail ? KeyBytes{} : name(t, o); };
  ASSERT_EQ(dbCreateIndex(*area, drive.path("NAME.DX").c_str(), nullptr, 10, 0, flaky), 1);
  *fail = true;
  EXPECT_EQ(dbPutField(*area, kName, "dora", kNulTerminated), 0);
  EXPECT_EQ(area->lastError, WorkAreaError::KeyFunction);
  EXPECT_EQ(field(*area->table, kName), "carol     ");
  EXPECT_EQ(dbAppend(*area), 0);
  EXPECT_EQ(area->lastError, WorkAreaError::KeyFunction);
  EXPECT_EQ(dbCreateIndex(*area, drive.path("N2.DX").c_str(), nullptr, 10, 0, flaky), 0);
  EXPECT_EQ(area->orderCount, 1);
  *fail = false;
  ASSERT_EQ(dbGoto(*area, 2), 2);  // the appended record gets its entry with its first change
  ASSERT_EQ(dbPutField(*area, kName, "eve", kNulTerminated), 1);
  *fail = true;
  EXPECT_EQ(dbSkip(*area, -1), 0);  // the pending key cannot be computed: no move
  EXPECT_EQ(area->lastError, WorkAreaError::KeyFunction);
  EXPECT_EQ(dbRecNo(*area), 2);
  *fail = false;
  EXPECT_EQ(dbSkip(*area, -1), 1);  // retried: EVE is in the order now, CAROL before it
  EXPECT_EQ(dbseek(*area, "EVE"), 2);
  EXPECT_EQ(consistency(), "");
}

TEST_F(WorkAreaTest, RandomEditsAndMovesKeepEveryOrderConsistent) {
  createOrders();
  std::mt19937 random(11);
  const char* cities[] = {"OSLO", "ROME", "LIMA", "BERN"};
  auto randomName = [&] { return "n" + std::to_string(random() % 500); };
  for (int i = 0; i < 30; ++i) add(randomName(), cities[random() % 4], int(random() % 90));
  for (int step = 0; step < 400; ++step) {
    const uint32_t count = dbLastRec(*area);
    const uint32_t action = random() % 12;
    switch (action) {
      case 0:
        add(randomName(), cities[random() % 4], int(random() % 90));
        break;
      case 1:
      case 2:
        (void)dbPutField(*area, kName, randomName().c_str(), kNulTerminated);
        break;
      case 3:
        (void)dbPutField(*area, kAge, std::to_string(random() % 90).c_str(), kNulTerminated);
        break;
      case 4:
        (void)dbDelete(*area);
        break;
      case 5:
        (void)dbRecall(*area);
        break;
      case 6:
        (void)dbGoto(*area, int32_t(1 + random() % count));
        break;
      case 7:
        (void)dbSkip(*area, int32_t(random() % 7) - 3);
        break;
      case 8:
        (void)dbseek(*area, randomName().substr(0, 1 + random() % 3).c_str());
        break;
      case 9:
        (void)(random() % 2 ? dbGoTop(*area) : dbGoBottom(*area));
        break;
      case 10:
        (void)dbSetOrder(*area, int(random() % 4));
        break;
      case 11:
        if (random() % 10 == 0) {
          ASSERT_EQ(dbReindex(*area), 1);
        }
        break;
    }
    ASSERT_EQ(consistency(), "") << "step " << step;
    // W3: on a record with a controlling order, the order stands on the record's entry.
    const bool moved = action >= 6;
    if (moved && area->controllingOrder != 0 && !tableIsBlank(*area->table) && !dbDeleted(*area)) {
      KeyedFile& order = *area->orders[area->controllingOrder - 1u];
      ASSERT_EQ(order.position, KeyedPosition::OnEntry) << "step " << step;
      ASSERT_EQ(int32_t(keyedtest::fromData4(idxCurrentData(order))), dbRecNo(*area)) << "step " << step;
    }
  }
}

TEST_F(WorkAreaTest, TwoProcessesAppendingAndChangingUnderLocksKeepEveryOrder) {
  createOrders();
  add("first", "OSLO", 1);
  (void)dbUnlock(*area);
  auto worker = [&](uint32_t seed) {
    return [&, seed] {
      WorkAreaPtr mine = dbOpen(table.c_str());
      if (!mine) return false;
      for (const OrderSpec& spec : kOrders)
        if (!dbOpenIndex(*mine, drive.path(spec.file).c_str(), spec.make())) return false;
      std::mt19937 random(seed);
      for (int i = 0; i < 60; ++i) {
        if (random() % 2 == 0) {
          if (dbAppend(*mine) == 0) return false;
        } else {
          (void)dbGoto(*mine, int32_t(1 + random() % dbLastRec(*mine)));
          while (dbRLock(*mine) != 1) {
          }
        }
        const std::string name = "p" + std::to_string(seed) + "n" + std::to_string(random() % 100);
        if (dbPutField(*mine, kName, name.c_str(), kNulTerminated) != 1 ||
            dbPutField(*mine, kAge, std::to_string(random() % 90).c_str(), kNulTerminated) != 1)
          return false;
        if (random() % 5 == 0 && dbDelete(*mine) != 1) return false;
        if (dbUnlock(*mine) != 1) return false;
      }
      return dbClose(std::move(mine)) == 1;
    };
  };
  const int first = testsupport::startChild(worker(1));
  const int second = testsupport::startChild(worker(2));
  EXPECT_EQ(testsupport::waitChild(first), 0);
  EXPECT_EQ(testsupport::waitChild(second), 0);
  EXPECT_EQ(consistency(), "");
}

TEST(WorkAreaShared, TwoProcessesCountUnderRecordLocksWithoutLosingAnIncrement) {
  TempDrive drive;
  const std::string table = drive.path("COUNT.DB"), index = drive.path("COUNT.DX");
  ASSERT_EQ(tabletest::createTable(table, {{"NAME", 'C', 10}, {"COUNT", 'N', 8}}), 0);
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  auto countKey = [] {
    auto buffer = std::make_shared<std::array<uint8_t, 4>>();
    return KeyFunc([buffer](TableFile& t, KeyedFile&) {
      *buffer = keyFromLong(funcky::atoi32(field(t, 2).c_str()));
      return KeyBytes{buffer->data(), 4};
    });
  };
  {
    WorkAreaPtr area = dbOpen(table.c_str());
    ASSERT_TRUE(area);
    ASSERT_EQ(dbAppend(*area), 1);
    ASSERT_EQ(dbPutField(*area, 2, "0", kNulTerminated), 1);
    ASSERT_EQ(dbCreateIndex(*area, index.c_str(), nullptr, 4, 0, countKey()), 1);
    dbClose(std::move(area));
  }
  constexpr int kIncrements = 150;
  auto worker = [&] {
    WorkAreaPtr area = dbOpen(table.c_str());
    if (!area || !dbOpenIndex(*area, index.c_str(), countKey())) return false;
    for (int i = 0; i < kIncrements; ++i) {
      (void)dbGoto(*area, 1);
      while (dbRLock(*area) != 1) {
      }
      const int32_t value = funcky::atoi32(field(*area->table, 2).c_str());
      if (dbPutField(*area, 2, std::to_string(value + 1).c_str(), kNulTerminated) != 1) return false;
      if (dbUnlock(*area) != 1) return false;
    }
    return dbClose(std::move(area)) == 1;
  };
  const int first = testsupport::startChild(worker);
  const int second = testsupport::startChild(worker);
  EXPECT_EQ(testsupport::waitChild(first), 0);
  EXPECT_EQ(testsupport::waitChild(second), 0);
  WorkAreaPtr area = dbOpen(table.c_str());
  ASSERT_TRUE(area);
  EXPECT_EQ(funcky::atoi32(field(*area->table, 2).c_str()), 2 * kIncrements);
  ASSERT_TRUE(dbOpenIndex(*area, index.c_str(), countKey()));
  // The order holds just the final count.
  KeyedFile& order = *area->orders[0];
  const auto entries = keyedtest::scan(order);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(longFromKey(entries[0].first.data()), 2 * kIncrements);
  dbClose(std::move(area));
}

}  // namespace
}  // namespace storage

namespace storage {
namespace {

// An order a writer left mid-change (its mark set, an entry missing) is rebuilt when the
// work area opens it alone, with a notice; opened by another process as well, it is only
// reported, since the mark may be that process's.
TEST_F(WorkAreaTest, OrdersLeftMidChangeAreRebuiltWhenAlone) {
  createOrders();
  add("carol", "PARIS", 33);
  add("alice", "LYON", 41);
  ASSERT_EQ(consistency(), "");
  dbCloseIndexes(*area);
  const std::string order = drive.hostPath("NAME.DX");
  {
    KeyedPtr file = idxOpen(drive.path("NAME.DX").c_str(), 'A');
    ASSERT_TRUE(file);
    std::vector<uint8_t> key(10, uint8_t(' '));
    std::memcpy(key.data(), "ALICE", 5);
    ASSERT_EQ(idxDelete(*file, key.data(), keyedtest::data4(2).data()), 1);
    idxClose(std::move(file));
  }
  keyedtest::Bytes bytes = keyedtest::hostBytes(order);
  bytes[233] = 1;  // the writer stopped between the entry change and the record write
  keyedtest::putHostBytes(order, bytes);

  {  // another process has the order open: reported, not rebuilt
    KeyedPtr other = idxOpen(drive.path("NAME.DX").c_str(), kKeyedShared);
    ASSERT_TRUE(other && other->sessionSlot != 0);
    std::vector<std::string> notices;
    setStorageNoticeHook([&](const std::string&, const std::string& line) { notices.push_back(line); });
    ASSERT_TRUE(dbOpenIndex(*area, drive.path("NAME.DX").c_str(), kOrders[0].make()));
    setStorageNoticeHook(nullptr);
    EXPECT_EQ(area->lastError, WorkAreaError::NeedsReindex);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("needs a reindex"), std::string::npos);
    dbCloseIndexes(*area);
    idxClose(std::move(other));
  }
  EXPECT_EQ(keyedtest::hostBytes(order)[233], 1);

  std::vector<std::string> notices;
  setStorageNoticeHook([&](const std::string&, const std::string& line) { notices.push_back(line); });
  for (const OrderSpec& spec : kOrders)
    ASSERT_TRUE(dbOpenIndex(*area, drive.path(spec.file).c_str(), spec.make()));
  setStorageNoticeHook(nullptr);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("rebuilt"), std::string::npos);
  EXPECT_EQ(consistency(), "");
  EXPECT_EQ(keyedtest::hostBytes(order)[233], 0);
  (void)dbSetOrder(*area, 1);
  EXPECT_EQ(dbseek(*area, "ALICE"), 2);
}

}  // namespace
}  // namespace storage
