// Keyed files: page layouts and capacities, splits, duplicates, prefix seeks, descending
// order, skips across gaps left by deletes, page freeing and reuse, numeric key order, and
// a random oracle run (std::multimap) with the integrity checker after every operation.
#include "storage/keyed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "base/bytes.h"
#include "keyed_fixture.h"
#include "storage/keyed_format.h"
#include "storage/pagecache.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using keyedtest::Bytes;
using keyedtest::check;
using keyedtest::data4;
using keyedtest::fromData4;
using keyedtest::key;
using testsupport::TempDrive;
namespace fmt = keyedformat;

class KeyedTest : public keyedtest::CacheTest {
 protected:
  TempDrive drive;
  std::string path = drive.path("T.DX");
  std::string host = drive.hostPath("T.DX");
};

uint32_t pageU32(const Bytes& file, uint32_t page, size_t at) {
  return base::getU32(base::asBytes(file.data(), file.size()), page * kPageSize + at);
}
uint8_t pageU8(const Bytes& file, uint32_t page, size_t at) {
  return file.at(page * kPageSize + at);
}

TEST_F(KeyedTest, HeaderAndEmptyRootBytes) {
  KeyedPtr file = idxCreate(path.c_str(), "UPPER(NAME)", 'A', 10, 4, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->header.leafCapacity, 72);
  EXPECT_EQ(file->header.rootLeafCapacity, 72);
  EXPECT_EQ(file->header.branchCapacity, 72);
  EXPECT_EQ(file->header.rootBranchCapacity, 71);
  idxClose(std::move(file));
  const Bytes bytes = keyedtest::hostBytes(host);
  ASSERT_EQ(bytes.size(), 2 * kPageSize);
  const Bytes header(bytes.begin(), bytes.begin() + 13);
  EXPECT_EQ(header, (Bytes{10, 0, 4, 0, 71, 0, 72, 0, 72, 0, 72, 0, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[13])), "UPPER(NAME)");
  EXPECT_EQ(pageU8(bytes, 1, 0), fmt::kRootLeafPage);
  EXPECT_EQ(pageU32(bytes, 1, fmt::kCounter), 0u);
  EXPECT_EQ(pageU32(bytes, 1, fmt::kRootFreeHead), 0u);
  EXPECT_EQ(pageU32(bytes, 1, fmt::kRootNextNew), 2u);
  EXPECT_EQ(pageU8(bytes, 1, fmt::kRootCount), 0);
}

TEST_F(KeyedTest, LengthsThatOverflowAPageCountAreRefused) {
  struct Case {
    int k, d;
    bool ok;
  } cases[] = {{10, 4, true},  {1, 3, true},   {1, 2, false},   {3, 0, false},   {0, 4, false},
               {250, 4, true}, {331, 4, true}, {500, 4, false}, {1, 508, false}, {-1, 4, false}};
  for (const Case& c : cases) {
    std::string error;
    KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', c.k, c.d, 0, &error);
    EXPECT_EQ(bool(file), c.ok) << c.k << "/" << c.d << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
    idxClose(std::move(file));
  }
  const std::string tooLong(221, 'x');
  EXPECT_FALSE(idxCreate(path.c_str(), tooLong.c_str(), 'A', 10, 4, 0));
  EXPECT_TRUE(idxCreate(path.c_str(), tooLong.substr(1).c_str(), 'A', 10, 4, 0));
}

TEST_F(KeyedTest, SeventyThreeAscendingKeysSplitTheRootLeaf) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 10, 4, 0);
  ASSERT_TRUE(file);
  char text[16];
  for (int i = 0; i < 73; ++i) {
    std::snprintf(text, sizeof text, "K%03d", i);
    ASSERT_EQ(idxInsert(*file, key(text, 10).data(), data4(uint32_t(i)).data()), 1);
    ASSERT_EQ(check(*file), "");
  }
  idxClose(std::move(file));
  const Bytes bytes = keyedtest::hostBytes(host);
  ASSERT_EQ(pageU8(bytes, 1, 0), fmt::kRootBranchPage);
  ASSERT_EQ(pageU8(bytes, 1, fmt::kRootCount), 1);
  const uint32_t first = pageU32(bytes, 1, fmt::kRootEntries);
  const uint32_t second = pageU32(bytes, 1, fmt::kRootEntries + 4 + 10);
  EXPECT_EQ(pageU8(bytes, first, 0), fmt::kLeafPage);
  EXPECT_EQ(pageU8(bytes, second, 0), fmt::kLeafPage);
  EXPECT_EQ(pageU8(bytes, first, fmt::kLeafCount), 36);
  EXPECT_EQ(pageU8(bytes, second, fmt::kLeafCount), 37);
  // The root's key is the first page's highest key; leaf entries are data then key.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kPageSize + fmt::kRootEntries + 4])), "K035");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[first * kPageSize + 2 + 35 * 14 + 4])), "K035");
  EXPECT_EQ(pageU32(bytes, first, 2 + 35 * 14), 35u);
  EXPECT_EQ(pageU32(bytes, 1, fmt::kRootNextNew), 4u);
}

TEST_F(KeyedTest, DuplicatesSeekNewestFindByDataDeleteMiddle) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 6, 4, 0);
  ASSERT_TRUE(file);
  for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(idxInsert(*file, key("SAME", 6).data(), data4(i).data()), 1);
  ASSERT_EQ(idxInsert(*file, key("OTHER", 6).data(), data4(9).data()), 1);
  const uint8_t* found = idxSeek(*file, key("SAME", 6).data(), 6);
  ASSERT_TRUE(found);
  EXPECT_EQ(fromData4(found), 3u);  // newest first
  ASSERT_EQ(idxFind(*file, key("SAME", 6).data(), data4(1).data()), 1);
  EXPECT_EQ(fromData4(idxCurrentData(*file)), 1u);
  EXPECT_EQ(idxFind(*file, key("SAME", 6).data(), data4(7).data()), 0);
  ASSERT_EQ(idxDelete(*file, key("SAME", 6).data(), data4(2).data()), 1);
  EXPECT_EQ(idxDelete(*file, key("SAME", 6).data(), data4(2).data()), 0);
  std::vector<uint32_t> order;
  for (auto& [k, d] : keyedtest::scan(*file)) order.push_back(fromData4(d.data()));
  EXPECT_EQ(order, (std::vector<uint32_t>{9, 3, 1}));
  EXPECT_EQ(check(*file), "");
}

TEST_F(KeyedTest, PrefixSeekDescendingOrderAndSkipEnds) {
  for (int descending : {0, 1}) {
    KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 8, 4, descending);
    ASSERT_TRUE(file);
    const char* names[] = {"ABLE", "ABBOT", "BAKER", "ACORN", "ZED", "AARON"};
    for (uint32_t i = 0; i < 6; ++i) ASSERT_EQ(idxInsert(*file, key(names[i], 8).data(), data4(i).data()), 1);
    const uint8_t* at = idxSeek(*file, "AB", 2);
    ASSERT_TRUE(at);
    // Ascending: the first AB.. is ABBOT; descending: ABLE comes first.
    EXPECT_EQ(fromData4(at), descending ? 0u : 1u);
    EXPECT_EQ(idxSkip(*file, 0), at);
    // A seek that finds nothing leaves the file where the key would be: a skip forward
    // gives the entry after it, a skip back the entry before it.
    EXPECT_FALSE(idxSeek(*file, "AX", 2));
    EXPECT_EQ(fromData4(idxSkip(*file, 1)), descending ? 3u : 2u);  // ACORN / BAKER
    EXPECT_FALSE(idxSeek(*file, "AX", 2));
    EXPECT_EQ(fromData4(idxSkip(*file, -1)), descending ? 2u : 3u);
    EXPECT_FALSE(idxSeek(*file, descending ? "A" : "ZZ", 2));  // beyond the last entry
    EXPECT_FALSE(idxSkip(*file, 1));
    EXPECT_EQ(fromData4(idxSkip(*file, -1)), descending ? 5u : 4u);
    EXPECT_EQ(fromData4(idxFirst(*file)), descending ? 4u : 5u);  // ZED first when descending
    ASSERT_TRUE(idxLast(*file));
    EXPECT_FALSE(idxSkip(*file, 1));
    EXPECT_EQ(fromData4(idxSkip(*file, -1)), descending ? 5u : 4u);  // back to the last entry
    ASSERT_TRUE(idxFirst(*file));
    EXPECT_FALSE(idxSkip(*file, -1));
    EXPECT_EQ(fromData4(idxSkip(*file, 1)), descending ? 4u : 5u);  // forward to the first again
    EXPECT_FALSE(idxSkip(*file, 6));
    EXPECT_EQ(check(*file), "");
    idxClose(std::move(file));
  }
}

TEST_F(KeyedTest, DeletingTheCurrentEntryThenSkippingMovesToItsNeighbours) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 200, 4, 0);  // 5 per leaf: many leaves
  ASSERT_TRUE(file);
  for (uint32_t i = 0; i < 40; ++i)
    ASSERT_EQ(idxInsert(*file, key(std::to_string(100 + i), 200).data(), data4(i).data()), 1);
  struct Case {
    uint32_t deleted;
    int32_t skip;
    int expected;  // -1: null
  } cases[] = {{10, 1, 11}, {10, -1, 9},  {0, 1, 1},   {0, -1, -1},
               {39, 1, -1}, {39, -1, 38}, {20, 2, 22}, {4, 1, 5}};
  for (const Case& c : cases) {
    const Bytes k = key(std::to_string(100 + c.deleted), 200);
    ASSERT_TRUE(idxSeek(*file, k.data(), 200));
    ASSERT_EQ(idxDelete(*file, k.data(), data4(c.deleted).data()), 1);
    const uint8_t* at = idxSkip(*file, c.skip);
    if (c.expected < 0)
      EXPECT_FALSE(at) << c.deleted << " " << c.skip;
    else
      EXPECT_TRUE(keyedtest::isData(at, uint32_t(c.expected))) << c.deleted << " " << c.skip;
    ASSERT_EQ(idxInsert(*file, k.data(), data4(c.deleted).data()), 1);
    ASSERT_EQ(check(*file), "");
  }
}

TEST_F(KeyedTest, DeletingEverythingLeavesAnEmptyRootAndReusesFreedPages) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 100, 4, 0);
  ASSERT_TRUE(file);
  std::vector<uint32_t> order(300);
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (uint32_t i : order)
    ASSERT_EQ(idxInsert(*file, key(std::to_string(i * 7919 % 1000), 100).data(), data4(i).data()), 1);
  ASSERT_TRUE(idxSeek(*file, "5", 1));
  EXPECT_GE(file->depth, 3);  // three levels at least
  std::shuffle(order.begin(), order.end(), std::mt19937(8));
  for (uint32_t i : order) {
    ASSERT_EQ(idxDelete(*file, key(std::to_string(i * 7919 % 1000), 100).data(), data4(i).data()), 1);
    ASSERT_EQ(check(*file), "") << i;
  }
  EXPECT_FALSE(idxFirst(*file));
  idxClose(std::move(file));
  Bytes bytes = keyedtest::hostBytes(host);
  const size_t size = bytes.size();
  EXPECT_EQ(pageU8(bytes, 1, 0), fmt::kRootLeafPage);
  EXPECT_EQ(pageU8(bytes, 1, fmt::kRootCount), 0);
  const uint32_t nextNew = pageU32(bytes, 1, fmt::kRootNextNew);
  uint32_t freeCount = 0;
  for (uint32_t page = pageU32(bytes, 1, fmt::kRootFreeHead); page != 0; page = pageU32(bytes, page, 0))
    ++freeCount;
  EXPECT_EQ(freeCount, nextNew - 2);  // every page but the header and the root

  file = idxOpen(path.c_str(), 'A');
  ASSERT_TRUE(file);
  for (uint32_t i = 0; i < 100; ++i)
    ASSERT_EQ(idxInsert(*file, key(std::to_string(i), 100).data(), data4(i).data()), 1);
  EXPECT_EQ(check(*file), "");
  idxClose(std::move(file));
  bytes = keyedtest::hostBytes(host);
  EXPECT_EQ(bytes.size(), size);  // freed pages were used before the file grew
  EXPECT_EQ(pageU32(bytes, 1, fmt::kRootNextNew), nextNew);
}

TEST_F(KeyedTest, EmptyKeepsTheLengthAndStartsOver) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', 50, 4, 0);
  ASSERT_TRUE(file);
  for (uint32_t i = 0; i < 200; ++i)
    ASSERT_EQ(idxInsert(*file, key(std::to_string(i), 50).data(), data4(i).data()), 1);
  const size_t size = keyedtest::hostBytes(host).size();
  ASSERT_EQ(idxEmpty(*file), 1);
  EXPECT_FALSE(idxFirst(*file));
  EXPECT_EQ(check(*file), "");
  ASSERT_EQ(idxInsert(*file, key("X", 50).data(), data4(1).data()), 1);
  EXPECT_EQ(fromData4(idxSeek(*file, "X", 1)), 1u);
  idxClose(std::move(file));
  const Bytes bytes = keyedtest::hostBytes(host);
  EXPECT_EQ(bytes.size(), size);
  EXPECT_EQ(pageU32(bytes, 1, fmt::kRootNextNew), 2u);
}

TEST(KeyedNumericKeys, LongsAndDoublesOrderByValue) {
  const int32_t longs[] = {INT32_MIN, -70000, -256, -1, 0, 1, 255, 256, 70000, INT32_MAX};
  for (size_t i = 0; i + 1 < std::size(longs); ++i) {
    EXPECT_LT(keyFromLong(longs[i]), keyFromLong(longs[i + 1])) << longs[i];
    EXPECT_EQ(longFromKey(keyFromLong(longs[i]).data()), longs[i]);
  }
  const double doubles[] = {-INFINITY, -1e300, -2.5, -1.0, -1e-300, 0.0,
                            1e-300,    0.5,    1.0,  2.5,  1e300,   INFINITY};
  for (size_t i = 0; i + 1 < std::size(doubles); ++i) {
    EXPECT_LT(keyFromDouble(doubles[i]), keyFromDouble(doubles[i + 1])) << doubles[i];
    EXPECT_EQ(doubleFromKey(keyFromDouble(doubles[i]).data()), doubles[i]);
  }
  EXPECT_EQ(keyFromDouble(-0.0), keyFromDouble(0.0));
}

// ---- Random operations against a multimap oracle ---------------------------------------

struct OracleConfig {
  int keyLength;
  int descending;
  int keySpace;  // distinct keys: small spaces make many duplicates
  int operations;
  int cacheBuffers = kDefaultPageBuffers;  // a tiny cache replaces changed pages mid-operation
};

// The configuration's name, used for the test names and in failure messages.
std::string configName(const OracleConfig& config) {
  return "k" + std::to_string(config.keyLength) + (config.descending ? "desc" : "asc") + "keys" +
         std::to_string(config.keySpace) + "buffers" + std::to_string(config.cacheBuffers);
}
void PrintTo(const OracleConfig& config, std::ostream* out) {
  *out << configName(config);
}

class KeyedOracleTest : public KeyedTest, public ::testing::WithParamInterface<OracleConfig> {};

TEST_P(KeyedOracleTest, RandomSequencesMatchAMultimap) {
  const OracleConfig config = GetParam();
  ASSERT_EQ(initIndexPaging(config.cacheBuffers), 1);
  const size_t k = size_t(config.keyLength);
  KeyedPtr file = idxCreate(path.c_str(), nullptr, 'A', config.keyLength, 4, config.descending);
  ASSERT_TRUE(file);
  auto less = [&](const Bytes& a, const Bytes& b) {
    return config.descending ? std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())
                             : std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  };
  std::multimap<Bytes, uint32_t, decltype(less)> oracle(less);
  std::mt19937 random(uint32_t(config.keyLength * 31 + config.descending));
  auto randomKey = [&] { return key("K" + std::to_string(random() % uint32_t(config.keySpace)), k); };
  uint32_t nextData = 1;
  int maxDepth = 0;
  auto oracleAt = [&](size_t index) {
    auto it = oracle.begin();
    std::advance(it, index);
    return it;
  };

  for (int op = 0; op < config.operations; ++op) {
    const uint32_t choice = random() % 10;
    if (choice < 5 || oracle.empty()) {
      const Bytes k1 = randomKey();
      ASSERT_EQ(idxInsert(*file, k1.data(), data4(nextData).data()), 1);
      oracle.insert(oracle.lower_bound(k1), {k1, nextData});  // newest before equal keys
      ++nextData;
    } else if (choice < 8) {
      auto it = oracleAt(random() % oracle.size());
      const Bytes k1 = it->first;
      const uint32_t value = it->second;
      auto after = std::next(it);
      ASSERT_EQ(idxDelete(*file, k1.data(), data4(value).data()), 1);
      // The file stands in the gap: a skip forward gives the entry that followed.
      const uint8_t* next = idxSkip(*file, 1);
      if (after == oracle.end())
        EXPECT_FALSE(next);
      else
        EXPECT_TRUE(keyedtest::isData(next, after->second));
      oracle.erase(it);
      EXPECT_EQ(idxDelete(*file, k1.data(), data4(value).data()), 0);
    } else {
      // Seek a prefix and skip a few entries either way.
      const Bytes k1 = randomKey();
      const size_t n = 1 + random() % std::min<size_t>(k, 3);
      size_t index = 0;
      auto it = oracle.begin();
      auto notBefore = [&](const Bytes& entry) {
        const int c = std::memcmp(entry.data(), k1.data(), n);
        return config.descending ? c <= 0 : c >= 0;
      };
      while (it != oracle.end() && !notBefore(it->first)) ++it, ++index;
      const bool expected = it != oracle.end() && std::memcmp(it->first.data(), k1.data(), n) == 0;
      const uint8_t* found = idxSeek(*file, k1.data(), n);
      ASSERT_EQ(bool(found), expected) << "prefix of " << n;
      if (!found) continue;
      EXPECT_EQ(fromData4(found), it->second);
      maxDepth = std::max<int>(maxDepth, file->depth);
      const int32_t skip = int32_t(random() % 7) - 3;
      const int64_t target = int64_t(index) + skip;
      const uint8_t* moved = idxSkip(*file, skip);
      if (target < 0 || target >= int64_t(oracle.size())) {
        EXPECT_FALSE(moved);
      } else {
        EXPECT_TRUE(keyedtest::isData(moved, oracleAt(size_t(target))->second));
      }
    }
    uint64_t entries = 0;
    ASSERT_EQ(check(*file, &entries), "") << "after operation " << op;
    ASSERT_EQ(entries, oracle.size());
  }
  EXPECT_GE(maxDepth, 3);
  std::vector<uint32_t> scanned, expected;
  for (auto& [k1, d] : keyedtest::scan(*file)) scanned.push_back(fromData4(d.data()));
  for (auto& [k1, d] : oracle) expected.push_back(d);
  EXPECT_EQ(scanned, expected);
  // Backwards from the last entry gives the reverse.
  std::vector<uint32_t> backwards;
  for (const uint8_t* at = idxLast(*file); at; at = idxSkip(*file, -1)) backwards.push_back(fromData4(at));
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, expected);
}

INSTANTIATE_TEST_SUITE_P(Configs, KeyedOracleTest,
                         ::testing::Values(OracleConfig{250, 0, 40, 1500},    // capacities 3-4: deep trees
                                           OracleConfig{250, 1, 400, 1500},   // descending
                                           OracleConfig{120, 0, 2000, 2500},  // few duplicates
                                           OracleConfig{60, 0, 8, 2000},  // runs of equal keys over leaves
                                           OracleConfig{250, 0, 300, 1500, 6}),
                         [](const ::testing::TestParamInfo<OracleConfig>& info) {
                           return configName(info.param);
                         });

}  // namespace
}  // namespace storage
