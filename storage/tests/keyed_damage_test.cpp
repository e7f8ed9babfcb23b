// Keyed files with damaged or truncated pages: refused at open or by the operation that
// meets the damage, with a reason, and never read out of bounds (the sanitizers watch).
#include <gtest/gtest.h>

#include <functional>

#include "base/bytes.h"
#include "keyed_fixture.h"
#include "storage/keyed.h"
#include "storage/keyed_format.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using keyedtest::Bytes;
using keyedtest::key;
namespace fmt = keyedformat;

constexpr int kKeyLength = 250;  // four entries a page: three levels from a few dozen entries

class KeyedDamageTest : public keyedtest::CacheTest {
 protected:
  void SetUp() override {
    keyedtest::CacheTest::SetUp();
    KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', kKeyLength, 4, 0);
    ASSERT_TRUE(file);
    for (uint32_t i = 0; i < 60; ++i)
      ASSERT_EQ(
          idxInsert(*file, key(std::to_string(1000 + i), kKeyLength).data(), keyedtest::data4(i).data()), 1);
    idxClose(std::move(file));
    pristine = keyedtest::hostBytes(host);
  }

 public:
  uint32_t u32(const Bytes& b, size_t at) { return base::getU32(base::asBytes(b.data(), b.size()), at); }
  void put32(Bytes& b, size_t at, uint32_t v) { base::putU32(base::asBytes(b.data(), b.size()), at, v); }
  // The page numbers on the way from the root to the first leaf.
  std::vector<uint32_t> firstPath(const Bytes& b) {
    std::vector<uint32_t> pages{1};
    uint32_t page = u32(b, kPageSize + fmt::kRootEntries);
    while (page * kPageSize < b.size()) {
      pages.push_back(page);
      if (b[page * kPageSize] == fmt::kLeafPage) break;
      page = u32(b, page * kPageSize + fmt::kBranchEntries);
    }
    return pages;
  }

 protected:
  // Runs every kind of operation; true when one of them reported damage.
  bool exercise(KeyedFile& file) {
    bool refused = false;
    auto note = [&](bool failed) { refused = refused || (failed && !file.lastError.empty()); };
    int steps = 0;
    for (const uint8_t* at = idxFirst(file); at && steps < 1000; at = idxSkip(file, 1)) ++steps;
    note(steps < 60);
    steps = 0;
    for (const uint8_t* at = idxLast(file); at && steps < 1000; at = idxSkip(file, -1)) ++steps;
    note(steps < 60);
    for (uint32_t i = 0; i < 60; i += 7)
      note(idxSeek(file, key(std::to_string(1000 + i), kKeyLength).data(), kKeyLength) == nullptr);
    note(idxInsert(file, key("1005x", kKeyLength).data(), keyedtest::data4(99).data()) == 0);
    note(idxDelete(file, key("1031", kKeyLength).data(), keyedtest::data4(31).data()) == 0);
    std::string error;
    EXPECT_FALSE(idxCheck(file, &error));
    EXPECT_FALSE(error.empty());
    return refused;
  }

  testsupport::TempDrive drive;
  std::string path = drive.path("D.DX");
  std::string host = drive.hostPath("D.DX");
  Bytes pristine;
};

TEST_F(KeyedDamageTest, DamagedHeadersAreRefusedAtOpen) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"capacity that does not match the lengths", [](Bytes& b) { b[fmt::kLeafCapacity] = 9; }},
      {"key length 0", [](Bytes& b) { b[fmt::kKeyLength] = 0, b[fmt::kKeyLength + 1] = 0; }},
      {"header cut short", [](Bytes& b) { b.resize(100); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    Bytes bytes = pristine;
    c.damage(bytes);
    keyedtest::putHostBytes(host, bytes);
    std::string error;
    EXPECT_FALSE(idxOpen(path.c_str(), 'A', &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST_F(KeyedDamageTest, DamagedPagesFailTheOperationsThatMeetThem) {
  struct Case {
    const char* name;
    std::function<void(KeyedDamageTest&, Bytes&)> damage;
  } cases[] = {
      {"root cut short", [](KeyedDamageTest&, Bytes& b) { b.resize(kPageSize + 300); }},
      {"last pages cut off", [](KeyedDamageTest&, Bytes& b) { b.resize(b.size() - 3 * kPageSize); }},
      {"root count beyond capacity",
       [](KeyedDamageTest&, Bytes& b) { b[kPageSize + fmt::kRootCount] = 200; }},
      {"root of an unknown type", [](KeyedDamageTest&, Bytes& b) { b[kPageSize] = 9; }},
      {"root child out of range",
       [](KeyedDamageTest& t, Bytes& b) { t.put32(b, kPageSize + fmt::kRootEntries, 99999); }},
      {"next new page below the pages in use",
       [](KeyedDamageTest& t, Bytes& b) { t.put32(b, kPageSize + fmt::kRootNextNew, 3); }},
      {"leaf count beyond capacity",
       [](KeyedDamageTest& t, Bytes& b) { b[t.firstPath(b).back() * kPageSize + fmt::kLeafCount] = 250; }},
      {"leaf of count 0",
       [](KeyedDamageTest& t, Bytes& b) { b[t.firstPath(b).back() * kPageSize + fmt::kLeafCount] = 0; }},
      {"branch child pointing at the root",
       [](KeyedDamageTest& t, Bytes& b) {
         t.put32(b, t.firstPath(b)[1] * kPageSize + fmt::kBranchEntries, 1);
       }},
      {"branch child pointing at itself",
       [](KeyedDamageTest& t, Bytes& b) {
         const uint32_t branch = t.firstPath(b)[1];
         t.put32(b, branch * kPageSize + fmt::kBranchEntries, branch);
       }},
      {"leaf where a branch was",
       [](KeyedDamageTest& t, Bytes& b) { b[t.firstPath(b)[1] * kPageSize] = fmt::kLeafPage; }},
      {"branch page typed as a root",
       [](KeyedDamageTest& t, Bytes& b) { b[t.firstPath(b)[1] * kPageSize] = fmt::kRootLeafPage; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = pristine;
    c.damage(*this, bytes);
    keyedtest::putHostBytes(host, bytes);
    KeyedPtr file = idxOpen(path.c_str(), 'A');
    ASSERT_TRUE(file);
    EXPECT_TRUE(exercise(*file));
    idxClose(std::move(file));
  }
}

TEST_F(KeyedDamageTest, ABadFreeListStopsTheInsertAndKeepsTheFile) {
  // Free pages so the list is not empty, then point the list's first link outside the file.
  KeyedPtr file = idxOpen(path.c_str(), 'A');
  ASSERT_TRUE(file);
  for (uint32_t i = 0; i < 8; ++i)
    ASSERT_EQ(idxDelete(*file, key(std::to_string(1000 + i), kKeyLength).data(), keyedtest::data4(i).data()),
              1);
  idxClose(std::move(file));
  Bytes bytes = keyedtest::hostBytes(host);
  const uint32_t head = u32(bytes, kPageSize + fmt::kRootFreeHead);
  ASSERT_NE(head, 0u);
  put32(bytes, head * kPageSize + fmt::kFreeNext, 5000);
  keyedtest::putHostBytes(host, bytes);
  file = idxOpen(path.c_str(), 'A');
  ASSERT_TRUE(file);
  // Inserting until a page is needed meets the bad list; the file is left as it was.
  int failed = 0;
  uint32_t failedAt = 0;
  for (; failedAt < 20; ++failedAt) {
    failed = idxInsert(*file, key("2" + std::to_string(failedAt), kKeyLength).data(),
                       keyedtest::data4(failedAt).data()) == 0;
    if (failed) break;
  }
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(file->lastError.empty());
  EXPECT_TRUE(idxSeek(*file, key("1030", kKeyLength).data(), kKeyLength));
  EXPECT_EQ(keyedtest::scan(*file).size(), 52u + failedAt);
}

TEST_F(KeyedDamageTest, BranchesThatShareTheirChildrenEndAWalkOverEqualKeys) {
  // Every branch sends all its children to the next page, so each walk over the one key
  // of the file would meet the last leaf 4^27 times: the walk gives up as damage.
  Bytes bytes(pristine.begin(), pristine.begin() + kPageSize);
  constexpr uint32_t kLeaf = 28;
  bytes.resize((kLeaf + 1) * kPageSize, 0);
  const Bytes same = key("SAME", kKeyLength);
  auto branch = [&](uint32_t page, size_t entriesAt, uint32_t child) {
    for (size_t i = 0; i < 3; ++i) {
      put32(bytes, page * kPageSize + entriesAt + i * (kKeyLength + 4), child);
      std::copy(same.begin(), same.end(),
                bytes.begin() + std::ptrdiff_t(page * kPageSize + entriesAt + i * (kKeyLength + 4) + 4));
    }
    put32(bytes, page * kPageSize + entriesAt + 3 * (kKeyLength + 4), child);
  };
  bytes[kPageSize] = fmt::kRootBranchPage;
  bytes[kPageSize + fmt::kRootCount] = 3;
  put32(bytes, kPageSize + fmt::kRootNextNew, kLeaf + 1);
  branch(1, fmt::kRootEntries, 2);
  for (uint32_t page = 2; page < kLeaf; ++page) {
    bytes[page * kPageSize] = fmt::kBranchPage;
    bytes[page * kPageSize + fmt::kBranchCount] = 3;
    branch(page, fmt::kBranchEntries, page + 1);
  }
  bytes[kLeaf * kPageSize] = fmt::kLeafPage;
  bytes[kLeaf * kPageSize + fmt::kLeafCount] = 4;
  for (uint32_t i = 0; i < 4; ++i) {
    const size_t at = kLeaf * kPageSize + fmt::kLeafEntries + i * (kKeyLength + 4);
    put32(bytes, at, i);
    std::copy(same.begin(), same.end(), bytes.begin() + std::ptrdiff_t(at + 4));
  }
  keyedtest::putHostBytes(host, bytes);
  KeyedPtr file = idxOpen(path.c_str(), 'A');
  ASSERT_TRUE(file);
  EXPECT_TRUE(keyedtest::isData(idxSeek(*file, same.data(), kKeyLength), 0));
  EXPECT_EQ(idxFind(*file, same.data(), keyedtest::data4(99).data()), 0);
  EXPECT_FALSE(file->lastError.empty());
  EXPECT_EQ(idxDelete(*file, same.data(), keyedtest::data4(99).data()), 0);
  EXPECT_FALSE(file->lastError.empty());
  EXPECT_NE(keyedtest::check(*file), "");
}

}  // namespace
}  // namespace storage
