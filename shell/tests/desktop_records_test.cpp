// Desktop records in a base directory with the real system file, user file and resource
// table: the stored bytes in each scope, damaged and short records refused, the default
// record, creation and deletion with the fallback, the rights rule on every write path,
// a write failing part-way, and the category table and combo box.
#include "shell/desktop_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "shell/config.h"
#include "shell/resource.h"
#include "shell/rights.h"
#include "shell/sysblock.h"
#include "shell_fixture.h"
#include "testsupport/faults.h"
#include "win16/controls.h"

namespace shell {
namespace {

using namespace desktop;

// Every field of header and entries set to a value of its own; run-time handles 0.
DesktopRecord sampleDesktop(const std::string& id, size_t entryCount) {
  DesktopRecord r;
  r.id = id;
  r.description = "Sample desktop " + id;
  r.category = 5;
  r.accessLevel = 0xFFFE;
  r.rights = 0x1234;
  r.style = 2;
  r.wallpaper = "ARCHES.BMP";
  r.tile = 1;
  r.background = 0x00112233;
  r.textColour = 0x00445566;
  r.reserved[0] = 0xA5;
  r.reserved[67] = 0x5A;
  r.font.lfHeight = -12;
  r.font.lfWeight = 700;
  std::strcpy(r.font.lfFaceName, "Arial");
  for (size_t i = 0; i < entryCount; ++i) {
    DesktopEntry e;
    e.id = (i % 2 ? "M2" : "O3") + std::to_string(100 + i);
    e.caption = "Item " + std::to_string(i);
    e.picture = i % 2 ? "menu.ico" : "letter.bmp";
    e.iconIndex = uint16_t(i + 1);
    e.window = w16::HWND(uint16_t(0x200 + i));
    e.style = 0x420;
    e.options = uint16_t(0x100D + i);
    e.type = i % 2 ? 3 : 0;
    e.captionSize = i % 2 ? 18 : 0;
    e.rect = {int16_t(10 * i), -5, int16_t(100 + i), 300};
    e.menuExtra = {1, 2, 3, uint8_t(i)};
    e.showState = 1;
    e.background = 0x00C0C0C0;
    e.textColour = uint32_t(i);
    r.entries.push_back(e);
  }
  return r;
}

std::vector<uint8_t> encoded(const DesktopRecord& record) {
  return EncodeDesktopRecord(record).value();
}

struct DesktopRecords : testing::SessionFixture {
  void SetUp() override {
    SessionFixture::SetUp();
    globals().adminMode = 1;  // tests that check the rights turn it off
    recordBoxes();
  }
  void TearDown() override {
    SetDesktopActivator(nullptr);
    SessionFixture::TearDown();
  }
  static std::vector<uint8_t> userBlock(const char* name) {
    void* data = nullptr;
    const uint32_t length = storage::dmget(globals().userFile, name, &data);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    if (data) funcky::farFree(data);
    return bytes;
  }
  static void putUserBlock(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(
        storage::writeResource(globals().userFile, name.c_str(), bytes.data(), uint32_t(bytes.size()), 0), 1);
  }
  static uint32_t counterValue() {
    void* data = nullptr;
    (void)storage::dmget(globals().systemFile, sysblock::kCounterBlockName, &data);
    const uint32_t value = data ? base::getU32(base::asBytes(data, 4), 0) : 0;
    if (data) funcky::farFree(data);
    return value;
  }
};

TEST_F(DesktopRecords, EncodedLayoutPutsEachFieldAtItsOffset) {
  const DesktopRecord r = sampleDesktop("D31234", 3);
  const std::vector<uint8_t> b = encoded(r);
  ASSERT_EQ(b.size(), 870u);
  const auto bytes = base::asBytes(b.data(), b.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[kId]), "D31234");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[kDescription]), "Sample desktop D31234");
  EXPECT_EQ(base::getU16(bytes, 82), 5);
  EXPECT_EQ(base::getU16(bytes, 84), 0xFFFE);
  EXPECT_EQ(base::getU16(bytes, 86), 0x1234);
  EXPECT_EQ(base::getU16(bytes, 104), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[106]), "ARCHES.BMP");
  EXPECT_EQ(base::getU16(bytes, 172), 1);
  EXPECT_EQ(base::getU32(bytes, 174), 0x00112233u);
  EXPECT_EQ(base::getU32(bytes, 178), 0x00445566u);
  EXPECT_EQ(b[182], 0xA5);
  EXPECT_EQ(b[249], 0x5A);
  EXPECT_EQ(base::getI16(bytes, 250), -12);
  EXPECT_EQ(base::getU16(bytes, 258), 700);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[268]), "Arial");
  EXPECT_EQ(base::getU16(bytes, 304), 3);
  const size_t e = 306 + 188;  // the second entry, a menu
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[e]), "M2101");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[e + 16]), "Item 1");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[e + 82]), "menu.ico");
  EXPECT_EQ(base::getU16(bytes, e + 148), 2);
  EXPECT_EQ(base::getU16(bytes, e + 150), 0x201);
  EXPECT_EQ(base::getU16(bytes, e + 152), 0x420);
  EXPECT_EQ(base::getU16(bytes, e + 154), 0x100E);
  EXPECT_EQ(base::getU16(bytes, e + 156), 3);
  EXPECT_EQ(base::getU16(bytes, e + 158), 18);
  EXPECT_EQ(base::getI16(bytes, e + 160), 10);
  EXPECT_EQ(base::getI16(bytes, e + 162), -5);
  EXPECT_EQ(base::getI16(bytes, e + 164), 101);
  EXPECT_EQ(base::getI16(bytes, e + 166), 300);
  EXPECT_EQ(std::vector<uint8_t>(&b[e + 168], &b[e + 172]), (std::vector<uint8_t>{1, 2, 3, 1}));
  EXPECT_EQ(base::getU16(bytes, e + 172), 1);
  EXPECT_EQ(base::getU32(bytes, e + 174), 0x00C0C0C0u);
  EXPECT_EQ(base::getU32(bytes, e + 178), 1u);

  // Texts too long for their fields are cut and stay NUL-terminated.
  DesktopRecord longText = r;
  longText.description = std::string(80, 'x');
  const std::vector<uint8_t> cut = encoded(longText);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cut[kDescription])), std::string(65, 'x'));
}

TEST_F(DesktopRecords, EachScopeRoundTripsByteForByte) {
  struct Case {
    const char* id;
    bool table;
  };
  for (const Case& c : {Case{"D31234", false}, Case{"D21235", true}, Case{"D11236", true}}) {
    SCOPED_TRACE(c.id);
    const DesktopRecord r = sampleDesktop(c.id, 3);
    ASSERT_EQ(SaveDesktopRecord(r), 1);
    if (c.table) {
      ResourceFileRecord row;
      ASSERT_EQ(ReadResourceRecord(c.id, row), 1);
      ASSERT_EQ(row.data.size(), 766u);
      const std::vector<uint8_t> whole = encoded(r);
      EXPECT_EQ(row.data, std::vector<uint8_t>(whole.begin() + 104, whole.end()));
      EXPECT_EQ(row.desc, r.description);
      EXPECT_EQ(row.category, 5);
      EXPECT_EQ(row.accessLevel, int16_t(0xFFFE));
      EXPECT_EQ(row.rights, 0x1234);
      EXPECT_FALSE(storage::resourceExists(globals().userFile, c.id));
    } else {
      EXPECT_EQ(userBlock(c.id), encoded(r));
    }
    DesktopRecord back;
    ASSERT_EQ(GetDesktopRecord(c.id, back), 1);
    EXPECT_EQ(back.id, c.id);  // no trailing blanks from the table's fields
    EXPECT_EQ(back.description, r.description);
    EXPECT_EQ(encoded(back), encoded(r));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DesktopRecords, ReadingClearsTheRunTimeHandlesAndKeepsTheWindows) {
  DesktopRecord r = sampleDesktop("D3900", 2);
  r.fontHandle = w16::HFONT(7);
  r.brushHandle = w16::HBRUSH(8);
  r.entries[1].font = w16::HFONT(9);
  r.entries[1].brush = w16::HBRUSH(10);
  r.entries[1].pictureHandle = 11;
  ASSERT_EQ(SaveDesktopRecord(r), 1);
  DesktopRecord back;
  ASSERT_EQ(GetDesktopRecord("D3900", back), 1);
  EXPECT_FALSE(back.fontHandle);
  EXPECT_FALSE(back.brushHandle);
  EXPECT_FALSE(back.entries[1].font);
  EXPECT_FALSE(back.entries[1].brush);
  EXPECT_EQ(back.entries[1].pictureHandle, 0);
  EXPECT_EQ(back.entries[1].window, w16::HWND(0x201));
}

TEST_F(DesktopRecords, DamagedAndShortRecordsAreRefused) {
  const std::vector<uint8_t> good = encoded(sampleDesktop("D3500", 3));
  auto withCount = [&](int16_t count) {
    std::vector<uint8_t> b = good;
    base::putI16(base::asBytes(b.data(), b.size()), kEntryCount, count);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 305)},
      {"one entry missing", std::vector<uint8_t>(good.begin(), good.end() - 188)},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"one byte over",
       [&] {
         std::vector<uint8_t> b = good;
         b.push_back(0);
         return b;
       }()},
      {"count too small", withCount(2)},
      {"negative count", withCount(-1)},
      {"count past the limit", withCount(int16_t(kMaxEntries + 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    EXPECT_FALSE(DecodeDesktopRecord(c.block).ok());
    // Private: the block as it stands; public: the same bytes from 104 on as DATA.
    putUserBlock("D3500", c.block);
    DesktopRecord out;
    EXPECT_EQ(GetDesktopRecord("D3500", out), 0);
    if (c.block.size() >= kDataOffset) {
      ResourceFileRecord row;
      row.id = "D2500";
      row.data.assign(c.block.begin() + kDataOffset, c.block.end());
      ASSERT_EQ(WriteResourceRecord(row), 1);
      EXPECT_EQ(GetDesktopRecord("D2500", out), 0);
    }
    EXPECT_FALSE(boxes.empty());
  }
  // The same bytes undamaged are read.
  putUserBlock("D3500", good);
  DesktopRecord out;
  EXPECT_EQ(GetDesktopRecord("D3500", out), 1);
}

TEST_F(DesktopRecords, NonDesktopAndMissingIdsAreNotRead) {
  DesktopRecord out;
  for (const char* id : {"", "O31234", "M2100", "D3404", "D2404"})
    EXPECT_EQ(GetDesktopRecord(id, out), 0) << id;
  for (const char* id : {"O3100", "D3123456789012345"}) {
    EXPECT_EQ(SaveDesktopRecord(sampleDesktop(id, 0)), 0) << id;
    EXPECT_FALSE(storage::resourceExists(globals().userFile, id)) << id;
  }
  // The desktop delete leaves other kinds alone.
  putUserBlock("O3100", {1, 2, 3});
  EXPECT_EQ(DeleteDesktop("O3100"), 0);
  EXPECT_TRUE(storage::resourceExists(globals().userFile, "O3100"));
}

TEST_F(DesktopRecords, ADesktopNeverPassesItsEntryLimit) {
  DesktopRecord full = sampleDesktop("D3600", kMaxEntries);
  ASSERT_EQ(SaveDesktopRecord(full), 1);
  EXPECT_EQ(userBlock("D3600").size(), 306u + 188u * 346u);
  DesktopRecord back;
  ASSERT_EQ(GetDesktopRecord("D3600", back), 1);
  EXPECT_EQ(back.entries.size(), kMaxEntries);

  full.entries.push_back(full.entries.back());
  for (const char* id : {"D3600", "D2600"}) {
    full.id = id;
    EXPECT_EQ(SaveDesktopRecord(full), 0) << id;
  }
  EXPECT_EQ(userBlock("D3600").size(), 306u + 188u * 346u);
  EXPECT_EQ(GetDesktopRecord("D2600", back), 0);
}

TEST_F(DesktopRecords, TheDefaultRecordIsCreatedOnceAndNeverCarriesAnIdOrEntries) {
  admin.audit.clear();
  DesktopRecord def;
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  std::vector<uint8_t> golden(306, 0);
  golden[82] = 1;                                  // category
  golden[84] = 1;                                  // access level
  golden[104] = 1;                                 // style: the administration bar
  golden[172] = 1;                                 // tile
  golden[174] = golden[175] = golden[176] = 0xC0;  // background 0x00C0C0C0
  golden[250] = 0xF7, golden[251] = 0xFF;          // font height -9
  EXPECT_EQ(userBlock(kDefaultDesktopBlock), golden);
  EXPECT_EQ(encoded(def), golden);
  ASSERT_EQ(admin.audit.size(), 1u);
  EXPECT_EQ(admin.audit[0].category, kAuditUser);
  EXPECT_EQ(admin.audit[0].text, "Adding DEFAULT DESKTOP data block to USER DATA FILE");

  // Set Default with a whole desktop stores its header only.
  DesktopRecord current = sampleDesktop("D3700", 2);
  current.fontHandle = w16::HFONT(5);
  ASSERT_EQ(SetDefDesktopRecord(current), 1);
  const std::vector<uint8_t> stored = userBlock(kDefaultDesktopBlock);
  ASSERT_EQ(stored.size(), 306u);
  EXPECT_EQ(base::getU16(base::asBytes(stored.data(), stored.size()), kEntryCount), 0);
  EXPECT_EQ(base::getU16(base::asBytes(stored.data(), stored.size()), kFontHandle), 0);
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  EXPECT_EQ(def.id, "");
  EXPECT_TRUE(def.entries.empty());
  EXPECT_EQ(def.description, current.description);
  EXPECT_EQ(admin.audit.size(), 1u);

  // A default block stored with entries by someone else still comes back bare.
  putUserBlock(kDefaultDesktopBlock, encoded(sampleDesktop("D3701", 2)));
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  EXPECT_EQ(def.id, "");
  EXPECT_TRUE(def.entries.empty());
  // A short one reads as its bytes and zeros, an empty one as all zeros; neither is
  // replaced by the defaults.
  putUserBlock(kDefaultDesktopBlock, std::vector<uint8_t>(golden.begin(), golden.begin() + 100));
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  EXPECT_EQ(def.category, 1);
  EXPECT_EQ(def.style, 0);
  putUserBlock(kDefaultDesktopBlock, {});
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  EXPECT_EQ(def.category, 0);
  EXPECT_EQ(userBlock(kDefaultDesktopBlock).size(), 0u);
}

TEST_F(DesktopRecords, CreateDesktopDrawsTheCounterAndStartsFromTheDefault) {
  const uint32_t before = counterValue();
  EXPECT_EQ(CreateDesktop("Nowhere", 4, 1, "", 0, 0, 0), "");
  EXPECT_EQ(CreateDesktop("Nowhere", 0, 1, "", 0, 0, 0), "");
  EXPECT_EQ(counterValue(), before);

  const std::string id = CreateDesktop(std::string(70, 'd'), 3, 2, "FOREST.BMP", 1, 0x00FF0000, 0x0000FF00);
  EXPECT_EQ(id, "D3" + std::to_string(before + 1));
  DesktopRecord r;
  ASSERT_EQ(GetDesktopRecord(id, r), 1);
  EXPECT_EQ(r.description, std::string(65, 'd'));
  EXPECT_EQ(r.wallpaper, "FOREST.BMP");
  EXPECT_EQ(r.style, 2);
  EXPECT_EQ(r.tile, 1);
  EXPECT_EQ(r.background, 0x00FF0000u);
  EXPECT_EQ(r.textColour, 0x0000FF00u);
  EXPECT_EQ(r.category, 1);  // from the default record
  EXPECT_EQ(r.font.lfHeight, -9);
  EXPECT_TRUE(r.entries.empty());

  // The Desktops window, when open, is told to refresh after a create and a delete.
  globals().desktopsWindow = w16::CreateWindow("STATIC", "", w16::WS_POPUP, 0, 0, 10, 10, w16::HWND(),
                                               w16::HMENU(), w16::HINSTANCE(), nullptr);
  auto refreshes = [] {
    int n = 0;
    for (w16::MSG msg; w16::PeekMessage(&msg, globals().desktopsWindow, 0, 0, w16::PM_REMOVE);)
      n += msg.message == w16::WM_COMMAND && msg.wParam == kDesktopsRefresh && msg.lParam == 1;
    return n;
  };
  const std::string shared = CreateDesktop(std::string(70, 't'), 1, 1, "", 0, 0, 0);
  EXPECT_EQ(shared, "D1" + std::to_string(before + 2));
  ASSERT_EQ(GetDesktopRecord(shared, r), 1);
  EXPECT_EQ(r.description, std::string(65, 't'));
  EXPECT_EQ(refreshes(), 1);
  EXPECT_EQ(DeleteDesktop(shared), 1);
  EXPECT_EQ(refreshes(), 1);
  w16::DestroyWindow(globals().desktopsWindow);
}

TEST_F(DesktopRecords, AnUnreadableCounterCreatesNothing) {
  ASSERT_EQ(storage::deleteResource(globals().systemFile, sysblock::kCounterBlockName), 1);
  DesktopRecord def;
  ASSERT_EQ(GetDefDesktopRecord(def), 1);
  const uint32_t blocks = [] {
    storage::ResourceEntry* entries = nullptr;
    const uint32_t n = storage::listResources(globals().userFile, &entries);
    if (entries) funcky::farFree(entries);
    return n;
  }();
  EXPECT_EQ(CreateDesktop("Lost", 3, 1, "", 0, 0, 0), "");
  EXPECT_EQ(CreateDesktop("Lost", 2, 1, "", 0, 0, 0), "");
  EXPECT_FALSE(storage::resourceExists(globals().userFile, "D30"));
  EXPECT_TRUE(ListResourceIds('D').empty());
  storage::ResourceEntry* entries = nullptr;
  const uint32_t after = storage::listResources(globals().userFile, &entries);
  if (entries) funcky::farFree(entries);
  EXPECT_EQ(after, blocks);
  EXPECT_FALSE(boxes.empty());
}

// Without the rights every write path of a public or shared desktop is refused and the
// stored record stays; with the right or the override it goes through.
TEST_F(DesktopRecords, TheRightsRuleGuardsEveryWriteOfPublicAndSharedDesktops) {
  struct Case {
    const char* name;
    uint16_t access;
    uint16_t adminMode;
    bool publicAllowed;
    bool sharedAllowed;
  };
  const Case cases[] = {
      {"no rights", 0x07FF & ~(kRightUpdatePublic | kRightUpdateShared), 0, false, false},
      {"public right", kRightUpdatePublic, 0, true, false},
      {"shared right", kRightUpdateShared, 0, false, true},
      {"override", 0, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool shared : {false, true}) {
      const std::string id = shared ? "D1800" : "D2800";
      const bool allowed = shared ? c.sharedAllowed : c.publicAllowed;
      // Stored beforehand under the override.
      globals().adminMode = 1;
      DesktopRecord old = sampleDesktop(id, 1);
      ASSERT_EQ(SaveDesktopRecord(old), 1);
      const uint32_t counter = counterValue();

      globals().adminMode = c.adminMode;
      globals().user.access = c.access;
      boxes.clear();
      DesktopRecord changed = old;
      changed.description = "Changed";
      EXPECT_EQ(SaveDesktopRecord(changed), allowed ? 1 : 0);
      DesktopRecord back;
      ASSERT_EQ(GetDesktopRecord(id, back), 1);
      EXPECT_EQ(back.description, allowed ? "Changed" : old.description);
      EXPECT_EQ(boxes.size(), allowed ? 0u : 1u);

      const std::string created = CreateDesktop("New", shared ? 1 : 2, 1, "", 0, 0, 0);
      EXPECT_EQ(created.empty(), !allowed);
      EXPECT_EQ(counterValue(), counter + (allowed ? 1 : 0));  // a refusal spends no number

      EXPECT_EQ(DeleteDesktop(id), allowed ? 1 : 0);
      EXPECT_EQ(GetDesktopRecord(id, back), allowed ? 0 : 1);
      globals().adminMode = 1;
      if (!created.empty()) {
        ASSERT_EQ(DeleteDesktop(created), 1);
      }
    }
    // Private desktops need no right.
    globals().adminMode = c.adminMode;
    globals().user.access = c.access;
    EXPECT_EQ(SaveDesktopRecord(sampleDesktop("D3800", 1)), 1);
    EXPECT_EQ(DeleteDesktop("D3800"), 1);
  }
  // A scope digit outside 1-3 is never written to the table.
  globals().adminMode = 1;
  EXPECT_EQ(SaveDesktopRecord(sampleDesktop("D9800", 1)), 0);
}

TEST_F(DesktopRecords, DeletingTheCurrentDesktopMakesTheFallbackCurrentFirst) {
  static std::vector<std::string> shown;
  shown.clear();
  SetDesktopActivator([](const char* id) {
    shown.emplace_back(id);
    DesktopRecord r;
    if (GetDesktopRecord(id, r)) globals().currentDesktop = r;
    return 1;
  });
  // The only desktop, current: refused with the box.
  ASSERT_EQ(SaveDesktopRecord(sampleDesktop("D3001", 0)), 1);
  globals().currentDesktop = sampleDesktop("D3001", 0);
  EXPECT_EQ(DeleteDesktop("d3001"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            std::make_pair(std::string("Can't Delete Last Desktop"), std::string("Press OK to continue.")));
  EXPECT_TRUE(storage::resourceExists(globals().userFile, "D3001"));
  EXPECT_TRUE(shown.empty());

  // A public one exists: it is the fallback of the last private desktop.
  ASSERT_EQ(SaveDesktopRecord(sampleDesktop("D2002", 0)), 1);
  std::string fallback;
  ASSERT_EQ(FindFallbackDesktop("D3001", fallback), 1);
  EXPECT_EQ(fallback, "D2002");

  // Another private one exists after it: the first private block (the deleted one) is
  // skipped and the other becomes current before the delete.
  ASSERT_EQ(SaveDesktopRecord(sampleDesktop("D3003", 0)), 1);
  EXPECT_EQ(DeleteDesktop("D3001"), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"D3003"});
  ASSERT_TRUE(globals().currentDesktop);
  EXPECT_EQ(globals().currentDesktop->id, "D3003");
  EXPECT_FALSE(storage::resourceExists(globals().userFile, "D3001"));

  // A desktop that is not current is deleted without a fallback.
  EXPECT_EQ(DeleteDesktop("D2002"), 1);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(DeleteDesktop(""), 0);
  EXPECT_EQ(DeleteDesktop("D2002"), 0);  // gone already
}

TEST_F(DesktopRecords, WithoutAnActivatorTheFallbackRecordBecomesCurrent) {
  ASSERT_EQ(SaveDesktopRecord(sampleDesktop("D2010", 1)), 1);
  ASSERT_EQ(SaveDesktopRecord(sampleDesktop("D3011", 0)), 1);
  globals().currentDesktop = sampleDesktop("D3011", 0);
  EXPECT_EQ(DeleteDesktop("D3011"), 1);
  ASSERT_TRUE(globals().currentDesktop);
  EXPECT_EQ(globals().currentDesktop->id, "D2010");
  EXPECT_EQ(globals().currentDesktop->entries.size(), 1u);
}

// A write failing at any DOS call leaves the old record or the new one, never a damaged one.
TEST_F(DesktopRecords, AFailedWriteLeavesTheOldRecordOrTheNew) {
  for (const char* id : {"D3020", "D2020"}) {
    SCOPED_TRACE(id);
    const DesktopRecord old = sampleDesktop(id, 2);
    DesktopRecord fresh = sampleDesktop(id, 5);
    fresh.description = "Fresh";
    ASSERT_EQ(SaveDesktopRecord(old), 1);
    const int writes = testsupport::countFaultCalls(testsupport::FaultCall::Write,
                                                    [&] { ASSERT_EQ(SaveDesktopRecord(fresh), 1); });
    ASSERT_GT(writes, 0);
    for (int n = 1; n <= writes; ++n) {
      ASSERT_EQ(SaveDesktopRecord(old), 1);
      const int result = testsupport::runWithFault(testsupport::FaultCall::Write, n,
                                                   [&] { return SaveDesktopRecord(fresh); });
      (void)AccessResourceFiles(0);
      ASSERT_EQ(AccessResourceFiles(1), 1);
      DesktopRecord back;
      ASSERT_EQ(GetDesktopRecord(id, back), 1) << n;
      if (result == 1)
        EXPECT_EQ(encoded(back), encoded(fresh)) << n;
      else
        EXPECT_TRUE(encoded(back) == encoded(old) || encoded(back) == encoded(fresh)) << n;
    }
  }
}

TEST_F(DesktopRecords, TheCategoryTableIsCreatedWithItsDefaults) {
  CategoryTable table;
  ASSERT_EQ(GetCategoryData(table), 1);
  void* data = nullptr;
  const uint32_t length = storage::dmget(globals().systemFile, kCategoryBlock, &data);
  ASSERT_EQ(length, 2304u);
  const std::vector<uint8_t> stored(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  funcky::farFree(data);
  const auto b = base::asBytes(stored.data(), stored.size());
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 18), std::vector<uint8_t>(18, 0));
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[4 * 18]), "Administration");
  EXPECT_EQ(base::getU16(b, 4 * 18 + 16), 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[13 * 18]), "Message Board");
  EXPECT_EQ(base::getU16(b, 13 * 18 + 16), 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[17 * 18]), "Personal");
  EXPECT_EQ(base::getU16(b, 17 * 18 + 16), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[18 * 18]), "Utility");
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 19 * 18, stored.end()),
            std::vector<uint8_t>(2304 - 19 * 18, 0));
  EXPECT_EQ(table[1].name, "Main");
  EXPECT_EQ(table[18].minLevel, 5);
  EXPECT_EQ(table[19].name, "");
  EXPECT_EQ(EncodeCategoryTable(table), stored);

  // A stored table is read as it stands, also when short.
  std::vector<uint8_t> mine(2 * 18, 0);
  std::memcpy(&mine[18], "Only", 4);
  ASSERT_EQ(
      storage::writeResource(globals().systemFile, kCategoryBlock, mine.data(), uint32_t(mine.size()), 0), 1);
  ASSERT_EQ(GetCategoryData(table), 1);
  EXPECT_EQ(table[1].name, "Only");
  EXPECT_EQ(table[2].name, "");
}

struct CategoryCombo : DesktopRecords {
  void SetUp() override {
    DesktopRecords::SetUp();
    globals().adminMode = 0;
    combo = w16::CreateWindow("COMBOBOX", "", w16::WS_POPUP | w16::CBS_DROPDOWNLIST, 0, 0, 300, 200,
                              w16::HWND(), w16::HMENU(), w16::HINSTANCE(), nullptr);
    ASSERT_TRUE(combo);
  }
  void TearDown() override {
    w16::DestroyWindow(combo);
    DesktopRecords::TearDown();
  }
  // The category names offered, in order, and the selected line's name.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    const int count = int(w16::SendMessage(combo, w16::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) out.push_back(line(i).substr(0, line(i).find(' ')));
    return out;
  }
  std::string line(int i) {
    char text[128] = {};
    w16::SendMessage(combo, w16::CB_GETLBTEXT, w16::WPARAM(i), reinterpret_cast<w16::LPARAM>(text));
    return text;
  }
  int selected() { return int(w16::SendMessage(combo, w16::CB_GETCURSEL, 0, 0)); }
  w16::HWND combo;
};

TEST_F(CategoryCombo, OffersTheCategoriesTheAccessLevelsAllow) {
  const std::vector<std::string> all = {
      "Main",    "Private",     "Public",         "Administration", "Desktop",   "Menu",
      "Object",  "Application", "Communications", "Games",          "Documents", "Spreadsheets",
      "Message", "Development", "Database",       "E-Mail",         "Personal",  "Utility"};
  struct Case {
    const char* name;
    std::string levels;
    uint16_t adminMode;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {"empty string", "", 0, {"Personal"}},
      {"short string", "0333", 0, {"Main", "Private", "Public", "Personal"}},
      {"level 5 under Administration",
       "0" + std::string(3, '3') + "5" + std::string(123, '3'),
       0,
       {"Main", "Private", "Public", "Desktop", "Menu", "Object", "Games", "Documents", "Spreadsheets",
        "Database", "Personal"}},
      {"all nines", std::string(128, '9'), 0, all},
      {"blanks are no level", std::string(128, ' '), 0, {"Personal"}},
      {"override", "", 1, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    globals().user.accessLevels = c.levels;
    globals().adminMode = c.adminMode;
    ASSERT_EQ(FillCategoryCombo(combo, 0, 0), 1);
    EXPECT_EQ(names(), c.offered);
  }
}

TEST_F(CategoryCombo, LinesCarryTheIndexAndTheCategoryIsSelected) {
  globals().user.accessLevels = std::string(128, '9');
  ASSERT_EQ(FillCategoryCombo(combo, 17, 1), 1);
  EXPECT_EQ(line(0), "Main" + std::string(44, ' ') + ";1");
  EXPECT_EQ(line(18), "All" + std::string(40, ' ') + ";0");
  EXPECT_EQ(selected(), 16);
  char text[128] = {};
  w16::GetWindowText(combo, text, sizeof text);
  EXPECT_EQ(std::string(text), line(16));

  ASSERT_EQ(FillCategoryCombo(combo, 0, 1), 1);
  EXPECT_EQ(selected(), 18);
  ASSERT_EQ(FillCategoryCombo(combo, 0, 0), 1);  // no "All" line: the first
  EXPECT_EQ(selected(), 0);
  ASSERT_EQ(FillCategoryCombo(combo, 99, 0), 1);
  EXPECT_EQ(selected(), 0);
}

}  // namespace
}  // namespace shell
