// Object and menu stores with one write of the change failing, in each home: afterwards the
// record reads back whole, as it was or as it was to become, never damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/menu_records.h"
#include "menus/object_records.h"
#include "records_fixture.h"
#include "testsupport/faults.h"

namespace corvane::menus {
namespace {

using testsupport::FaultCall;
using testsupport::FaultInjector;

struct RecordFaults : testing::RecordsFixture {
  void SetUp() override {
    RecordsFixture::SetUp();
    grant(0, true);
    recordBoxes();
  }
  // Runs `store` once counting its writes, then once per write with that write failing,
  // starting each run from `reset`; `read` must then give the old or the new bytes.
  template <typename Reset, typename Store, typename Read>
  void everyWriteFails(Reset reset, Store store, Read read) {
    reset();
    const std::vector<uint8_t> before = read();
    int writes = 0;
    {
      FaultInjector counter;
      counter.arm(FaultCall::Write, 0);
      ASSERT_EQ(store(), 1);
      writes = counter.count(FaultCall::Write);
    }
    const std::vector<uint8_t> after = read();
    ASSERT_GT(writes, 0);
    ASSERT_NE(before, after);
    for (int n = 1; n <= writes; ++n) {
      // A table left mid-change is mended when it is opened again, as at the next start.
      (void)shell::AccessResourceFiles(0);
      ASSERT_EQ(shell::AccessResourceFiles(1), 1);
      reset();
      {
        FaultInjector faults;
        faults.arm(FaultCall::Write, n);
        (void)store();
      }
      (void)shell::AccessResourceFiles(0);
      ASSERT_EQ(shell::AccessResourceFiles(1), 1);
      const std::vector<uint8_t> now = read();
      EXPECT_TRUE(now == before || now == after) << "write " << n << " of " << writes;
    }
  }
};

TEST_F(RecordFaults, AnObjectStoreIsWholeOrNotAtAll) {
  for (const char* id : {"O3100", "O2100"}) {
    SCOPED_TRACE(id);
    ObjectHeader header;
    header.setId(id);
    header.setText("Old");
    everyWriteFails([&] { ASSERT_EQ(SetObjectComponents(header, "old source", {}), 1); },
                    [&] { return SetObjectSource(id, "a new and longer source text"); },
                    [&] {
                      std::vector<uint8_t> record;
                      EXPECT_EQ(GetObjectRecord(id, record), 1);
                      return record;
                    });
  }
}

TEST_F(RecordFaults, AMenuStoreIsWholeOrNotAtAll) {
  ObjectHeader object;
  object.setId("O3900");
  object.setText("Item");
  ASSERT_EQ(SetObjectComponents(object, nullptr, {}), 1);
  for (const char* id : {"M3100", "M1100"}) {
    SCOPED_TRACE(id);
    MenuHeader header;
    header.setId(id);
    header.setTitle("Menu");
    everyWriteFails([&] { ASSERT_EQ(SetMenuComponents(id, header, {}), 1); },
                    [&] { return AddObjectToMenu(id, "O3900"); },
                    [&] {
                      std::vector<uint8_t> record;
                      EXPECT_EQ(GetMenuRecord(id, record), 1);
                      return record;
                    });
  }
}

}  // namespace
}  // namespace corvane::menus
