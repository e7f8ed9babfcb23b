// Menu records in a base directory with the real stores and resource table: round trips in
// every scope byte for byte, the default header, the one-copy rule, slot reuse, packing, the
// 398-item limit, damaged blocks and the rights rule on every write path.
#include "menus/menu_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "menus/object_records.h"
#include "records_fixture.h"
#include "shell/rights.h"
#include "win16/user.h"

namespace corvane::menus {
namespace {

using testing::RecordsFixture;

MenuHeader sampleMenu(const std::string& id) {
  MenuHeader header;
  header.setId(id);
  header.setTitle("Menu " + id);
  header.setCategory(2);
  header.setAccessLevel(1);
  header.setMenuStyle(3);
  header.setStyleWord(0x2080);
  header.setOptions(5);
  header.setIconFile("MINE.ICO");
  header.setRect({10, 20, 300, 400});
  header.setShowState(2);
  header.setBackColour(0x00C0C0C0);
  header.setTextColour(0x00010203);
  header.setCaptionSize(12);
  return header;
}

struct MenuRecords : RecordsFixture {
  void SetUp() override {
    RecordsFixture::SetUp();
    grant(0, true);
    for (int i = 1; i <= 4; ++i) {
      ObjectHeader object;
      object.setId("O300" + std::to_string(i));
      object.setText("Object " + std::to_string(i));
      object.setIconFile("OBJ" + std::to_string(i) + ".ICO");
      object.setIconIndex(static_cast<uint16_t>(i));
      object.setStyle(kLookEnhancedButton | kBorderPlain);
      object.setOptions(kEventDoubleClick);
      object.setBackColour(0x00FF0000);
      object.setTextColour(0x000000FF);
      ASSERT_EQ(SetObjectComponents(object, nullptr, {}), 1);
    }
    recordBoxes();
  }
  // The object IDs of the menu's items in order, "" for an empty slot.
  static std::vector<std::string> itemIds(const std::string& menu) {
    std::vector<MenuItem> items;
    std::vector<std::string> ids;
    (void)GetMenuItems(menu, items);
    for (const MenuItem& item : items) ids.push_back(item.objectId());
    return ids;
  }
};

TEST_F(MenuRecords, RoundTripsInEveryScopeByteForByte) {
  for (const std::string id : {"m3100", "m2100", "m1100"}) {
    SCOPED_TRACE(id);
    MenuHeader header = sampleMenu(id);
    ASSERT_EQ(SetMenuComponents(id, header, {}), 1);
    std::vector<uint8_t> record;
    ASSERT_EQ(GetMenuRecord(id, record), 1);
    ASSERT_EQ(record.size(), 258u);
    MenuHeader expected = header;
    expected.setId(funcky::textUpper(id));
    EXPECT_EQ(MenuHeader::FromBytes(record).bytes, expected.bytes);

    // With items: each a copy of its object's header fields.
    ASSERT_EQ(AddObjectToMenu(id, "o3001"), 1);
    ASSERT_EQ(AddObjectToMenu(id, "O3002"), 1);
    ASSERT_EQ(GetMenuRecord(id, record), 1);
    ASSERT_EQ(record.size(), 258u + 2 * 164);
    const MenuItem first = MenuItem::FromBytes(std::span(record).subspan(258, 164));
    std::vector<std::byte> golden(164);
    const auto g = std::span(golden);
    for (size_t i = 0; i < 5; ++i) golden[i] = std::byte("O3001"[i]);
    for (size_t i = 0; i < 8; ++i) golden[16 + i] = std::byte("Object 1"[i]);
    for (size_t i = 0; i < 8; ++i) golden[82 + i] = std::byte("OBJ1.ICO"[i]);
    base::putU16(g, 148, 1);
    base::putU16(g, 152, 0x0084);
    base::putU16(g, 154, 0x1000);
    base::putU32(g, 156, 0x00FF0000);
    base::putU32(g, 160, 0x000000FF);
    EXPECT_TRUE(
        std::equal(first.bytes.begin(), first.bytes.end(), reinterpret_cast<const uint8_t*>(golden.data())));
    EXPECT_EQ(MenuItemLine(first), "Object 1\tO3001\t132\t255\t16711680\tOBJ1.ICO\t4096\t1\t");
  }
  // A public menu's DATA holds the record from byte 104: 154 bytes and its items.
  ASSERT_EQ(SetMenuComponents("M2200", sampleMenu("M2200"), {}), 1);
  shell::ResourceFileRecord table;
  ASSERT_EQ(shell::ReadResourceRecord("m2200", table), 1);
  EXPECT_EQ(table.data.size(), 154u);
  EXPECT_EQ(table.desc, "Menu M2200");
  EXPECT_EQ(readBlock(shell::globals().userFile, "M3100").size(), 258u + 2 * 164);
}

// The table's PASSWORD field is never written by a menu store.
TEST_F(MenuRecords, AStoreLeavesTheTablePasswordAsItWas) {
  const MenuHeader header = sampleMenu("M2150");
  shell::ResourceFileRecord row = ResourceRecordOf(header.bytes);
  row.password = "KEPT";
  ASSERT_EQ(shell::WriteResourceRecord(row), 1);
  ASSERT_EQ(AddObjectToMenu("M2150", "O3001"), 1);
  ASSERT_EQ(shell::ReadResourceRecord("M2150", row), 1);
  EXPECT_EQ(row.data.size(), 154u + 164);
  EXPECT_EQ(row.password, "KEPT");
}

TEST_F(MenuRecords, TheDefaultHeaderIsMadeOnce) {
  const auto units = w16::GetDialogBaseUnits();
  const int w = w16::LOWORD(units), hh = w16::HIWORD(units);
  std::vector<std::byte> golden(258);
  const auto b = std::span(golden);
  base::putU16(b, 82, 1);
  base::putU16(b, 84, 1);
  base::putU16(b, 104, 6);
  base::putU16(b, 106, 0x2400);
  base::putU16(b, 108, 7);
  for (size_t i = 0; i < 8; ++i) golden[114 + i] = std::byte("menu.ico"[i]);
  base::putI16(b, 180, int16_t(20 * w / 4));
  base::putI16(b, 182, int16_t(30 * hh / 8));
  base::putI16(b, 184, int16_t(150 * w / 4));
  base::putI16(b, 186, int16_t(100 * hh / 8));
  base::putU16(b, 192, 1);
  base::putU32(b, 194, 0x00C0C0C0);
  base::putU16(b, 252, uint16_t(w16::GetSystemMetrics(w16::SM_CYCAPTION) * 2 / 3));
  const auto* goldenBytes = reinterpret_cast<const uint8_t*>(golden.data());

  MenuHeader header;
  ASSERT_EQ(GetDefMenuRecord(header), 1);
  EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), goldenBytes));
  EXPECT_EQ(readBlock(shell::globals().userFile, "Umnudef"),
            std::vector<uint8_t>(goldenBytes, goldenBytes + 258));
  ASSERT_EQ(SetDefMenuRecord(sampleMenu("M3555")), 1);
  ASSERT_EQ(GetDefMenuRecord(header), 1);
  EXPECT_EQ(header.bytes[0], 0);  // never an ID
  EXPECT_EQ(header.title(), "Menu M3555");
  EXPECT_EQ(auditTexts(), std::vector<std::string>{"Adding DEFAULT MENU data block to USER DATA FILE"});
}

TEST_F(MenuRecords, OneCopyOfAnObjectAndEmptySlotsReused) {
  ASSERT_EQ(SetMenuComponents("M3300", sampleMenu("M3300"), {}), 1);
  for (const char* object : {"O3001", "O3002", "O3003"}) ASSERT_EQ(AddObjectToMenu("M3300", object), 1);

  // Removing the second leaves its slot empty in place.
  ASSERT_EQ(DeleteObjectFromMenu("m3300", "o3002"), 1);
  EXPECT_EQ(itemIds("M3300"), (std::vector<std::string>{"O3001", "", "O3003"}));
  EXPECT_EQ(DeleteObjectFromMenu("M3300", "O3002"), 0);  // not there any more

  // A duplicate is refused with the box, also behind an empty slot.
  EXPECT_EQ(AddObjectToMenu("M3300", "o3003"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Item Already On Menu");
  EXPECT_EQ(boxes[0].second, "Only one copy of the specified item can exist on the current menu at a time.");
  EXPECT_EQ(itemIds("M3300"), (std::vector<std::string>{"O3001", "", "O3003"}));

  // A new object fills the empty slot instead of growing the record.
  ASSERT_EQ(AddObjectToMenu("M3300", "O3004"), 1);
  EXPECT_EQ(itemIds("M3300"), (std::vector<std::string>{"O3001", "O3004", "O3003"}));
  EXPECT_EQ(AddObjectToMenu("M3300", "O3999"), 0);  // no such object
  EXPECT_EQ(itemIds("M3300"), (std::vector<std::string>{"O3001", "O3004", "O3003"}));
}

TEST_F(MenuRecords, PackingDropsEmptySlotsInOrder) {
  ASSERT_EQ(SetMenuComponents("M2400", sampleMenu("M2400"), {}), 1);
  for (const char* object : {"O3001", "O3002", "O3003", "O3004"})
    ASSERT_EQ(AddObjectToMenu("M2400", object), 1);
  ASSERT_EQ(DeleteObjectFromMenu("M2400", "O3001"), 1);
  ASSERT_EQ(DeleteObjectFromMenu("M2400", "O3003"), 1);
  ASSERT_EQ(PackMenuData("m2400"), 1);
  EXPECT_EQ(itemIds("M2400"), (std::vector<std::string>{"O3002", "O3004"}));
  std::vector<uint8_t> record;
  ASSERT_EQ(GetMenuRecord("M2400", record), 1);
  EXPECT_EQ(record.size(), 258u + 2 * 164);
  MenuHeader header;
  std::vector<MenuItem> items;
  ASSERT_EQ(GetMenuComponents("M2400", header, items), 1);
  EXPECT_EQ(header.itemCount(), 2);
  EXPECT_EQ(SetMenuComponents("M2400", header, std::span(items).first(1)), 0);  // count and items disagree
  ASSERT_EQ(SetMenuItems("M2400", 1, items), 1);
  EXPECT_EQ(itemIds("M2400"), std::vector<std::string>{"O3002"});
}

TEST_F(MenuRecords, AMenuHoldsAtMost398Items) {
  MenuHeader header = sampleMenu("M3500");
  std::vector<MenuItem> items(398);
  for (size_t i = 0; i < items.size(); ++i) items[i].setObjectId("O9" + std::to_string(i));
  header.setItemCount(398);
  ASSERT_EQ(SetMenuComponents("M3500", header, items), 1);
  std::vector<uint8_t> record;
  ASSERT_EQ(GetMenuRecord("M3500", record), 1);
  EXPECT_EQ(record.size(), 65'530u);
  EXPECT_EQ(AddObjectToMenu("M3500", "O3001"), 0);
  EXPECT_EQ(GetMenuItems("M3500", items), 398);

  // With a free slot the object goes in.
  ASSERT_EQ(DeleteObjectFromMenu("M3500", "O9200"), 1);
  EXPECT_EQ(AddObjectToMenu("M3500", "O3001"), 1);
  EXPECT_EQ(itemIds("M3500")[200], "O3001");

  items.emplace_back();
  header.setItemCount(399);
  EXPECT_EQ(SetMenuComponents("M3500", header, items), 0);
}

TEST_F(MenuRecords, DamagedAndShortBlocksAreRefused) {
  MenuHeader header = sampleMenu("M3600");
  header.setItemCount(2);
  std::vector<uint8_t> good(header.bytes.begin(), header.bytes.end());
  good.resize(258 + 2 * 164);
  struct Case {
    const char* name;
    int16_t count;
    size_t size;
  };
  const std::vector<Case> cases = {
      {"short header", 0, 200},    {"an item missing", 2, 258 + 164}, {"an item too many", 2, 258 + 3 * 164},
      {"negative count", -1, 258}, {"count past 398", 399, 258},      {"cut mid-item", 2, 258 + 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    PutWord(bytes, menufmt::kItemCount, static_cast<uint16_t>(c.count));
    bytes.resize(c.size);
    plantBlock(shell::globals().userFile, "M3600", bytes);
    std::vector<uint8_t> record;
    EXPECT_EQ(GetMenuRecord("M3600", record), 0);
    EXPECT_EQ(SetMenuRecord(bytes), 0);
    if (bytes.size() >= 104) {
      SetFieldText(bytes, head::kId, head::kIdSize, "M1600");
      ASSERT_EQ(shell::WriteResourceRecord(ResourceRecordOf(bytes)), 1);
      EXPECT_EQ(GetMenuRecord("M1600", record), 0);
    }
  }
  boxes.clear();
  EXPECT_EQ(AddObjectToMenu("M3600", "O3001"), 0);  // an unreadable menu is not changed
  plantBlock(shell::globals().userFile, "M3600", good);
  std::vector<uint8_t> record;
  EXPECT_EQ(GetMenuRecord("M3600", record), 1);
}

TEST_F(MenuRecords, IdsOfOtherKindsAreRefusedWithoutAMessage) {
  ASSERT_EQ(SetMenuComponents("M3700", sampleMenu("M3700"), {}), 1);
  boxes.clear();
  std::vector<uint8_t> record;
  std::vector<MenuItem> items;
  for (const char* id : {"", "O3700", "D3700", "M4700"}) {
    EXPECT_EQ(GetMenuRecord(id, record), 0) << id;
    EXPECT_EQ(AddObjectToMenu(id, "O3001"), 0) << id;
    EXPECT_EQ(PackMenuData(id), 0) << id;
    EXPECT_EQ(GetMenuItems(id, items), 0) << id;
  }
  EXPECT_EQ(AddObjectToMenu("M3700", "M3001"), 0);
  EXPECT_EQ(DeleteObjectFromMenu("M3700", "D3001"), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MenuRecords, RightsDecideEveryPublicAndSharedWrite) {
  ASSERT_EQ(SetMenuComponents("M2800", sampleMenu("M2800"), {}), 1);
  ASSERT_EQ(SetMenuComponents("M1800", sampleMenu("M1800"), {}), 1);
  ASSERT_EQ(AddObjectToMenu("M2800", "O3001"), 1);
  ASSERT_EQ(AddObjectToMenu("M1800", "O3001"), 1);
  std::vector<uint8_t> publicRecord, sharedRecord;
  ASSERT_EQ(GetMenuRecord("M2800", publicRecord), 1);
  ASSERT_EQ(GetMenuRecord("M1800", sharedRecord), 1);

  using Write = int (*)(const std::string&);
  const std::vector<std::pair<const char*, Write>> paths = {
      {"SetMenuComponents", [](const std::string& id) { return SetMenuComponents(id, sampleMenu(id), {}); }},
      {"AddObjectToMenu", [](const std::string& id) { return AddObjectToMenu(id, "O3002"); }},
      {"DeleteObjectFromMenu", [](const std::string& id) { return DeleteObjectFromMenu(id, "O3001"); }},
      {"PackMenuData", [](const std::string& id) { return PackMenuData(id); }},
      {"SetMenuItems", [](const std::string& id) { return SetMenuItems(id, 0, {}); }},
      {"DeleteMenuRecord", [](const std::string& id) { return DeleteMenuRecord(id); }},
  };
  constexpr uint16_t kMenuRights = shell::kRightMenus | shell::kRightMaintenance;
  struct Rights {
    uint16_t access;
    bool adminMode, publicAllowed, sharedAllowed;
  };
  const std::vector<Rights> table = {
      {0, false, false, false},
      {shell::kRightUpdatePublic | shell::kRightUpdateShared, false, false, false},  // not without 2 and 2048
      {shell::kRightUpdatePublic | shell::kRightMenus, false, false, false},
      {shell::kRightUpdatePublic | kMenuRights, false, true, false},
      {shell::kRightUpdateShared | kMenuRights, false, false, true},
      {0, true, true, true},
  };
  for (const Rights& r : table) {
    for (const auto& [name, write] : paths) {
      for (const auto& [id, allowed, original] : {std::tuple{"M2800", r.publicAllowed, &publicRecord},
                                                  std::tuple{"M1800", r.sharedAllowed, &sharedRecord}}) {
        SCOPED_TRACE(std::string(name) + " " + id + " access " + std::to_string(r.access));
        grant(0, true);
        ASSERT_EQ(SetMenuRecord(*original), 1);
        grant(r.access, r.adminMode);
        boxes.clear();
        EXPECT_EQ(write(id), allowed ? 1 : 0);
        grant(0, true);
        std::vector<uint8_t> now;
        if (!allowed) {
          ASSERT_EQ(GetMenuRecord(id, now), 1);
          EXPECT_EQ(now, *original);
          if (std::string(name) != "DeleteMenuRecord") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, "SetMenuRecord(): Not allowed to update this resource.");
          }
        }
      }
    }
  }
  grant(0, false);
  ASSERT_EQ(SetMenuComponents("M3800", sampleMenu("M3800"), {}), 1);  // private menus need no rights
  EXPECT_EQ(AddObjectToMenu("M3800", "O3001"), 1);
  EXPECT_EQ(DeleteMenuRecord("M3800"), 1);
}

}  // namespace
}  // namespace corvane::menus
