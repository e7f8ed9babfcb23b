// The resource table: creation with its default objects, the rebuilt index, whole-record
// reads and writes by ID, writes that fail part-way, the key functions and the rights rule.
#include "shell/resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "funcky/disk.h"
#include "shell/caches.h"
#include "shell/config.h"
#include "shell/pictures.h"
#include "shell/rights.h"
#include "shell/sysblock.h"
#include "shell_fixture.h"
#include "storage/blob.h"
#include "testsupport/faults.h"

namespace shell {
namespace {

// A bottom-up 24-bit bitmap file of one colour.
std::string bmpFile(int width, int height) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const int size = 54 + rowBytes * height;
  std::vector<std::byte> b(static_cast<size_t>(size));
  const auto bytes = std::span(b);
  base::putU8(bytes, 0, 'B');
  base::putU8(bytes, 1, 'M');
  base::putU32(bytes, 2, uint32_t(size));
  base::putU32(bytes, 10, 54);
  base::putU32(bytes, 14, 40);
  base::putU32(bytes, 18, uint32_t(width));
  base::putU32(bytes, 22, uint32_t(height));
  base::putU16(bytes, 26, 1);
  base::putU16(bytes, 28, 24);
  for (size_t i = 54; i < b.size(); ++i) b[i] = std::byte{0x80};
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Stores a public object the way the object records do: the header from byte 104 on and
// the source behind it become the DATA of its resource-table record.
class TableObjects : public ObjectServices {
 public:
  int SetObjectComponents(uint8_t* header, const char* source, const uint8_t*) override {
    ResourceFileRecord record;
    const auto bytes = std::as_bytes(std::span(header, 254));
    record.id = reinterpret_cast<const char*>(header);
    record.desc = reinterpret_cast<const char*>(header + 16);
    record.category = base::getI16(bytes, 82);
    record.accessLevel = base::getI16(bytes, 84);
    record.rights = base::getI16(bytes, 86);
    record.data.assign(header + kResourceDataOffset, header + 254);
    if (source) record.data.insert(record.data.end(), source, source + std::strlen(source) + 1);
    sources.emplace_back(source ? source : "");
    return WriteResourceRecord(record);
  }
  std::vector<std::string> sources;
};

struct ResourceTable : testing::ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(GetStartupParams(), 1);
    // The first run put the stock pictures in the base directory: each test puts its own.
    for (const StockPicture& picture : StockPictures())
      ASSERT_EQ(funcky::fileErase(("F:\\CORVA\\" + std::string(picture.name)).c_str()), 1) << picture.name;
    services().objects = &objects;
    ASSERT_EQ(InitImageCache(1), 1);  // the default objects' pictures load through it
  }
  void TearDown() override {
    (void)AccessResourceFiles(0);
    (void)InitImageCache(0);
    ShellFixture::TearDown();
  }
  // The host file behind a data-directory file, whatever case the drive gave its names.
  std::filesystem::path hostData(const std::string& name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(h.host_path('F'))) {
      std::string found = entry.path().filename().string();
      for (char& c : found) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (found == name) return entry.path();
    }
    return {};
  }
  std::vector<std::string> auditTexts() {
    std::vector<std::string> out;
    for (const auto& line : admin.audit) out.push_back(line.text);
    return out;
  }
  void putPictures(const std::vector<std::string>& stems) {
    for (const std::string& stem : stems)
      ASSERT_TRUE(h.write_file("F:\\CORVA\\" + stem + ".bmp", bmpFile(40, 30)));
  }
  static ResourceFileRecord sample(const std::string& id, size_t dataSize) {
    ResourceFileRecord r;
    r.id = id;
    r.desc = "Sample " + id;
    r.category = 2;
    r.accessLevel = -1;
    r.rights = 0x1234;
    r.password = "SECRET";
    for (size_t i = 0; i < dataSize; ++i) r.data.push_back(uint8_t(i * 7));
    return r;
  }
  TableObjects objects;
};

TEST_F(ResourceTable, AFreshStartCreatesTheTableTheIndexAndTheDefaultObjects) {
  putPictures({"letter", "pencil", "pcguide"});
  const uint32_t before = GetSysDataCounter();
  admin.audit.clear();
  ASSERT_EQ(AccessResourceFiles(1), 1);
  ASSERT_NE(globals().resourceTable, nullptr);
  EXPECT_TRUE(std::filesystem::exists(hostData("RESOURCE.DB")) ||
              std::filesystem::exists(hostData("resource.db")));
  const std::vector<std::string> audit = auditTexts();
  ASSERT_GE(audit.size(), 2u);
  EXPECT_EQ(audit[0], "Datafile file F:\\CORVA\\data\\resource.db (RESOURCE) not found. Creating new file.");
  EXPECT_EQ(audit[1], "Index file F:\\CORVA\\data\\resource.dx (RESOURCE) not found. Creating new file.");

  const std::vector<std::string> texts = {"Letter", "Pencil", "PanoGuide - Inside Your PC"};
  const auto units = w16::GetDialogBaseUnits();
  const int w = w16::LOWORD(units), hh = w16::HIWORD(units);
  for (size_t i = 0; i < texts.size(); ++i) {
    ResourceFileRecord r;
    const std::string id = "O2" + std::to_string(before + 1 + i);
    ASSERT_EQ(ReadResourceRecord(id, r), 1) << id;
    EXPECT_EQ(r.desc, texts[i]);
    EXPECT_EQ(r.category, 3);
    EXPECT_EQ(r.accessLevel, 1);
    ASSERT_GE(r.data.size(), 150u);
    const auto data = std::as_bytes(std::span(r.data));
    EXPECT_EQ(base::getU16(data, 110 - 104), 0x420);
    EXPECT_EQ(base::getU16(data, 112 - 104), 0x100D);
    EXPECT_EQ(base::getU32(data, 190 - 104), 0x00C0C0C0u);
    const int left = w * 30 / 4, top = hh * 20 / 8;
    EXPECT_EQ(base::getI16(data, 182 - 104), left);
    EXPECT_EQ(base::getI16(data, 184 - 104), top);
    EXPECT_EQ(base::getI16(data, 186 - 104), left + 40 + w * 6 / 4);
    EXPECT_EQ(base::getI16(data, 188 - 104), top + 30 + hh * 6 / 8);
  }
  EXPECT_EQ(objects.sources, (std::vector<std::string>{"", "", "corvrun('pc.qsx')"}));
  EXPECT_EQ(ListResourceIds('O').size(), 3u);

  // A second start finds both files: nothing is created or added again.
  (void)AccessResourceFiles(0);
  admin.audit.clear();
  ASSERT_EQ(AccessResourceFiles(1), 1);
  EXPECT_TRUE(admin.audit.empty());
  EXPECT_EQ(ListResourceIds('O').size(), 3u);
}

TEST_F(ResourceTable, TheStockPicturesGiveTheThreeDefaultObjectsTheirSizes) {
  ASSERT_EQ(InstallStockPictures(globals().baseDir), 1);
  ASSERT_EQ(AccessResourceFiles(1), 1);
  const std::vector<std::string> ids = ListResourceIds('O');
  ASSERT_EQ(ids.size(), 3u);
  const auto units = w16::GetDialogBaseUnits();
  const int w = w16::LOWORD(units), hh = w16::HIWORD(units);
  std::map<std::string, std::pair<int, int>> sizes;
  for (const std::string& id : ids) {
    ResourceFileRecord r;
    ASSERT_EQ(ReadResourceRecord(id, r), 1);
    const auto data = std::as_bytes(std::span(r.data));
    sizes[r.desc] = {base::getI16(data, 186 - 104) - base::getI16(data, 182 - 104) - w * 6 / 4,
                     base::getI16(data, 188 - 104) - base::getI16(data, 184 - 104) - hh * 6 / 8};
  }
  EXPECT_EQ(sizes,
            (std::map<std::string, std::pair<int, int>>{
                {"Letter", {48, 32}}, {"Pencil", {48, 48}}, {"PanoGuide - Inside Your PC", {64, 48}}}));
  // The pictures stay in the image cache for the objects that show them.
  size_t cached = 0;
  for (size_t slot = 0; slot < CacheCapacity(CacheKind::Images); ++slot)
    cached += CacheEntryAt(CacheKind::Images, slot).handle != 0;
  EXPECT_EQ(cached, 3u);
}

TEST_F(ResourceTable, AMissingPictureLeavesItsObjectOut) {
  putPictures({"letter", "pcguide"});
  ASSERT_EQ(AccessResourceFiles(1), 1);
  std::vector<std::string> texts;
  for (const std::string& id : ListResourceIds('O')) {
    ResourceFileRecord r;
    ASSERT_EQ(ReadResourceRecord(id, r), 1);
    texts.push_back(r.desc);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Letter", "PanoGuide - Inside Your PC"}));
}

TEST_F(ResourceTable, ACounterThatCannotBeReadAddsNoObject) {
  putPictures({"letter", "pencil", "pcguide"});
  ASSERT_EQ(storage::deleteResource(globals().systemFile, sysblock::kCounterBlockName), 1);
  recordBoxes();
  ASSERT_EQ(AccessResourceFiles(1), 1);
  EXPECT_TRUE(ListResourceIds(0).empty());
  EXPECT_EQ(boxes.size(), 3u);  // each attempt reports the counter
}

TEST_F(ResourceTable, ADeletedIndexIsRebuiltFromTheRecords) {
  ASSERT_EQ(AccessResourceFiles(1), 1);
  for (const char* id : {"D2100", "M1200", "O2300"}) ASSERT_EQ(WriteResourceRecord(sample(id, 20)), 1);
  (void)AccessResourceFiles(0);
  const std::filesystem::path index = hostData("resource.dx");
  ASSERT_FALSE(index.empty());
  ASSERT_TRUE(std::filesystem::remove(index));
  admin.audit.clear();
  ASSERT_EQ(AccessResourceFiles(1), 1);
  EXPECT_EQ(auditTexts(),
            (std::vector<std::string>{
                "Index file F:\\CORVA\\data\\resource.dx (RESOURCE) not found. Creating new file."}));
  ResourceFileRecord r;
  EXPECT_EQ(ReadResourceRecord("m1200", r), 1);
  EXPECT_EQ(r, sample("M1200", 20));
}

TEST_F(ResourceTable, RecordsRoundTripAreReplacedAndDeletedByTheirId) {
  ASSERT_EQ(AccessResourceFiles(1), 1);
  const ResourceFileRecord a = sample("D2100", 766), b = sample("D21000", 0), c = sample("O1100", 3000);
  for (const auto& r : {a, b, c}) ASSERT_EQ(WriteResourceRecord(r), 1);
  ResourceFileRecord got;
  ASSERT_EQ(ReadResourceRecord("D2100", got), 1);
  EXPECT_EQ(got, a);  // not its neighbour "D21000", whose key shares the prefix
  ASSERT_EQ(ReadResourceRecord("d21000", got), 1);
  EXPECT_EQ(got, b);

  ResourceFileRecord changed = sample("D2100", 10);
  changed.desc = "Changed";
  ASSERT_EQ(WriteResourceRecord(changed), 1);
  ASSERT_EQ(ReadResourceRecord("D2100", got), 1);
  EXPECT_EQ(got, changed);
  EXPECT_EQ(ListResourceIds('D').size(), 2u);  // replaced, not added

  ASSERT_EQ(DeleteResourceRecord("D2100"), 1);
  EXPECT_EQ(ReadResourceRecord("D2100", got), 0);
  EXPECT_EQ(DeleteResourceRecord("D2100"), 0);
  ASSERT_EQ(WriteResourceRecord(a), 1);  // a deleted ID can be stored again
  ASSERT_EQ(ReadResourceRecord("D2100", got), 1);
  EXPECT_EQ(got, a);
  EXPECT_EQ(ListResourceIds('O'), std::vector<std::string>{"O1100"});
}

TEST_F(ResourceTable, BadRecordsAndAClosedTableAreRefused) {
  ResourceFileRecord got;
  EXPECT_EQ(WriteResourceRecord(sample("D2100", 1)), 0);  // not open
  EXPECT_EQ(ReadResourceRecord("D2100", got), 0);
  ASSERT_EQ(AccessResourceFiles(1), 1);
  ResourceFileRecord longDesc = sample("D2100", 1);
  longDesc.desc.assign(66, 'x');
  ResourceFileRecord longPassword = sample("D2101", 1);
  longPassword.password.assign(16, 'p');
  for (const ResourceFileRecord& bad :
       {sample("", 1), sample("D2123456789012345", 1), longDesc, longPassword})
    EXPECT_EQ(WriteResourceRecord(bad), 0) << bad.id;
  EXPECT_TRUE(ListResourceIds(0).empty());
}

// A write stopped at any of its file writes leaves the old record or the whole new one,
// with the blob file intact.
TEST_F(ResourceTable, AWriteThatFailsPartWayLeavesTheOldRecordOrTheNewOne) {
  ASSERT_EQ(AccessResourceFiles(1), 1);
  const ResourceFileRecord old = sample("O2500", 400);
  ResourceFileRecord fresh = sample("O2500", 900);
  fresh.desc = "New";
  ASSERT_EQ(WriteResourceRecord(old), 1);
  const int writes = testsupport::countFaultCalls(testsupport::FaultCall::Write,
                                                  [&] { ASSERT_EQ(WriteResourceRecord(old), 1); });
  ASSERT_GT(writes, 0);
  for (int n = 1; n <= writes; ++n) {
    const int result = testsupport::runWithFault(testsupport::FaultCall::Write, n,
                                                 [&] { return WriteResourceRecord(fresh); });
    (void)AccessResourceFiles(0);
    ASSERT_EQ(AccessResourceFiles(1), 1);
    ResourceFileRecord got;
    ASSERT_EQ(ReadResourceRecord("O2500", got), 1) << n;
    if (result == 1)
      EXPECT_EQ(got, fresh) << n;
    else
      EXPECT_TRUE(got == old || got == fresh) << n;
    EXPECT_EQ(ListResourceIds('O').size(), 1u) << n;
    EXPECT_EQ(storage::checkBlobFile(globals().resourceTable->table->blob), "") << n;
    ASSERT_EQ(WriteResourceRecord(old), 1);
  }
}

TEST_F(ResourceTable, KeyFunctionsPadCutAndUpperCase) {
  EXPECT_EQ(ResourceLookupKey("d2100"), "D2100          ");
  EXPECT_EQ(ResourceLookupKey("O21234567890123456"), "O21234567890123");
  ASSERT_EQ(AccessResourceFiles(1), 1);
  ResourceFileRecord r = sample("D2100", 1);
  r.id = "D2100";
  ASSERT_EQ(WriteResourceRecord(r), 1);
  storage::WorkArea& area = *globals().resourceTable;
  ASSERT_GT(storage::dbseek(area, "D2100"), 0);
  storage::KeyBytes key = ResourceKeyFunc(*area.table, *area.orders[0]);
  ASSERT_EQ(key.length, 16u);
  EXPECT_EQ(std::string(static_cast<const char*>(key.data), 16), std::string("D2100          ") + '\0');
  // The first field of resource.db (16 wide) as the other ID tables key it: 15 upper case.
  key = UpperKeyFunc(*area.table, *area.orders[0]);
  EXPECT_EQ(std::string(static_cast<const char*>(key.data), key.length), "D2100          ");
}

TEST(Rights, MayChangeResourceFollowsScopeRightsAndTheOverride) {
  struct Case {
    const char* id;
    uint16_t access;
    uint16_t adminMode;
    uint16_t alsoNeeded;
    bool allowed;
  };
  const Case cases[] = {
      {"D3100", 0, 0, 0, true},
      {"D2100", 0, 0, 0, false},
      {"D2100", 512, 0, 0, true},
      {"D1100", 512, 0, 0, false},
      {"D1100", 1024, 0, 0, true},
      {"D2100", 512, 0, 2048, false},
      {"D2100", 512 | 2048, 0, 2048, true},
      {"M1100", 1024 | 2048, 0, 2 | 2048, false},
      {"M1100", 1024 | 2048 | 2, 0, 2 | 2048, true},
      {"D2100", 0, 1, 2048, true},
      {"D1100", 0, 1, 0, true},
      {"D4100", 0xFFFF, 1, 0, false},
      {"D", 0xFFFF, 1, 0, false},
      {"", 0xFFFF, 0, 0, false},
  };
  for (const Case& c : cases) {
    globals().user.access = c.access;
    globals().adminMode = c.adminMode;
    EXPECT_EQ(MayChangeResource(c.id, c.alsoNeeded), c.allowed)
        << c.id << " access " << c.access << " admin " << c.adminMode << " also " << c.alsoNeeded;
  }
  resetGlobals();
}

}  // namespace
}  // namespace shell
