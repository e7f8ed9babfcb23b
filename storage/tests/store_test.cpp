// The named-block store: golden bytes, the edge cases of naming, placement, scrambling
// and padding, status codes, damaged files, a map oracle and two writing processes.
#include "storage/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "storage/lock.h"
#include "storage/store_format.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using testsupport::TempDrive;
using Bytes = std::vector<uint8_t>;

using testsupport::hostBytes;
using testsupport::putHostBytes;

std::string integrity(const std::string& hostPath) {
  Bytes bytes = hostBytes(hostPath);
  return store_format::checkStoreImage(base::asBytes(bytes.data(), bytes.size()));
}

// A block read with dmget, as a string; "<missing>" when the read failed.
std::string readBlock(ResourceStore* store, const char* name) {
  void* data = nullptr;
  uint32_t length = dmget(store, name, &data);
  if (resourceStatus() != kResourceOk) return "<missing>";
  std::string text(static_cast<const char*>(data), length);
  funcky::farFree(data);
  return text;
}

int write(ResourceStore* store, const char* name, const std::string& text, int flags = 0) {
  return writeResource(store, name, text.data(), static_cast<uint32_t>(text.size()), flags);
}

struct Entries {
  std::vector<ResourceEntry> list;
};
Entries listAll(ResourceStore* store) {
  ResourceEntry* entries = nullptr;
  uint32_t count = listResources(store, &entries);
  Entries result;
  if (count) result.list.assign(entries, entries + count);
  funcky::farFree(entries);
  return result;
}

const ResourceEntry* entryNamed(const Entries& entries, const std::string& name) {
  for (const ResourceEntry& e : entries.list)
    if (std::string(e.name, strnlen(e.name, kResourceNameSize)) == name) return &e;
  return nullptr;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { savedLimit_ = lockWaitLimit(); }
  void TearDown() override {
    for (ResourceStore* store : open_) {
      closeResourceStore(store);
      funcky::farFree(store);
    }
    setLockWaitLimit(savedLimit_);
  }
  ResourceStore* create(uint32_t slots, const char* name = "STORE.DAT") {
    path_ = drive_.path(name);
    host_ = drive_.hostPath(name);
    EXPECT_EQ(createResourceStore(path_.c_str(), slots), 1);
    return open(1);
  }
  ResourceStore* open(int writable) {
    ResourceStore* store = dmOpen(path_.c_str(), writable);
    EXPECT_NE(store, nullptr);
    if (store) open_.push_back(store);
    return store;
  }

  TempDrive drive_;
  std::string path_, host_;
  std::vector<ResourceStore*> open_;
  std::chrono::milliseconds savedLimit_{};
};

Bytes entryBytes(const char* name, uint32_t offset, uint16_t length, uint8_t flags) {
  Bytes bytes(27, 0);
  for (size_t i = 0; name[i]; ++i) bytes[i] = static_cast<uint8_t>(name[i]);
  for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<uint8_t>(offset >> (8 * i));
  bytes[24] = static_cast<uint8_t>(length);
  bytes[25] = static_cast<uint8_t>(length >> 8);
  bytes[26] = flags;
  return bytes;
}

TEST_F(StoreTest, GoldenBytesAfterFixedSequence) {
  ResourceStore* store = create(3);
  ASSERT_EQ(store->sessionSlot, 1u);
  ASSERT_EQ(write(store, "ABC", "hello"), 1);    // 84..88, the end of an empty store
  ASSERT_EQ(write(store, "second", "xy"), 1);    // 89..90
  ASSERT_EQ(write(store, "S", "abc", 0x03), 1);  // 91..93, scrambled and marked
  ASSERT_EQ(deleteResource(store, "abc"), 1);    // 84..88 becomes a gap of 5
  ASSERT_EQ(write(store, "new", "1234"), 1);     // 5 > 4: into the gap, first free slot 0

  Bytes expected = {0xAA, 0x03, 0x00};
  for (const Bytes& entry :
       {entryBytes("new", 84, 4, 0x04), entryBytes("second", 89, 2, 0x04), entryBytes("S", 91, 3, 0x07)})
    expected.insert(expected.end(), entry.begin(), entry.end());
  for (char c : std::string("1234oxy")) expected.push_back(static_cast<uint8_t>(c));
  // "abc" under the default constant 0x5A3C: key bytes 3C, 78, F1.
  for (uint8_t b : {0x61 ^ 0x3C, 0x62 ^ 0x78, 0x63 ^ 0xF1}) expected.push_back(b);
  EXPECT_EQ(hostBytes(host_), expected);
  EXPECT_EQ(readBlock(store, "s"), "abc");
}

TEST_F(StoreTest, CreateLimits) {
  path_ = drive_.path("BIG.DAT");
  setResourceStatus(7);
  EXPECT_EQ(createResourceStore(path_.c_str(), 1481), 0);
  EXPECT_EQ(createResourceStore(path_.c_str(), 0), 0);
  EXPECT_EQ(resourceStatus(), 7);  // a bad count leaves the status alone
  ASSERT_EQ(createResourceStore(path_.c_str(), 1480), 1);
  EXPECT_EQ(hostBytes(drive_.hostPath("BIG.DAT")).size(), 3u + 39'960u);
  EXPECT_EQ(createResourceStore(path_.c_str(), 10), 0);  // exists already
  EXPECT_EQ(resourceStatus(), kResourceNotFound);
  EXPECT_EQ(hostBytes(drive_.hostPath("BIG.DAT")).size(), 3u + 39'960u);
}

TEST_F(StoreTest, NamesFoldCaseAndCutAtTwenty) {
  ResourceStore* store = create(10);
  ASSERT_EQ(write(store, "ABC", "one"), 1);
  EXPECT_EQ(readBlock(store, "abc"), "one");
  EXPECT_EQ(resourceExists(store, "aBc"), 1);
  EXPECT_EQ(resourceExists(store, "ABCD"), 0);

  const char* twenty = "ABCDEFGHIJKLMNOPQRST";
  ASSERT_EQ(write(store, "ABCDEFGHIJKLMNOPQRSTU", "long"), 1);
  EXPECT_EQ(readBlock(store, twenty), "long");
  ASSERT_EQ(write(store, "abcdefghijklmnopqrstXYZ", "again"), 1);  // same block, rewritten
  EXPECT_EQ(listAll(store).list.size(), 2u);
  EXPECT_EQ(readBlock(store, twenty), "again");
}

TEST_F(StoreTest, RewritePlacement) {
  ResourceStore* store = create(10);
  const uint32_t dataStart = 3 + 27 * 10;
  ASSERT_EQ(write(store, "A", "0123456789"), 1);
  ASSERT_EQ(write(store, "B", "tail"), 1);
  const std::vector<unsigned char> before = hostBytes(host_);

  // A rewrite never writes over the bytes the entry names: it goes to the end here, and
  // the old ten bytes stay as they were (now a gap).
  ASSERT_EQ(write(store, "A", "short"), 1);
  Entries after = listAll(store);
  EXPECT_EQ(entryNamed(after, "A")->offset, dataStart + 14);
  EXPECT_EQ(entryNamed(after, "A")->length, 5);
  EXPECT_EQ(readBlock(store, "A"), "short");
  EXPECT_TRUE(std::equal(before.begin() + dataStart, before.begin() + dataStart + 10,
                         hostBytes(host_).begin() + dataStart));

  // A rewrite may take a gap of exactly its length: same-length rewrites move between
  // two places and the file stops growing.
  ASSERT_EQ(write(store, "A", "0123456789"), 1);
  EXPECT_EQ(entryNamed(listAll(store), "A")->offset, dataStart);
  ASSERT_EQ(write(store, "A", "abcdefghij"), 1);
  const size_t size = hostBytes(host_).size();
  ASSERT_EQ(write(store, "A", "ABCDEFGHIJ"), 1);
  ASSERT_EQ(write(store, "A", "0123456789"), 1);
  EXPECT_EQ(hostBytes(host_).size(), size);
  EXPECT_EQ(readBlock(store, "A"), "0123456789");

  ASSERT_EQ(write(store, "A", "much longer text"), 1);  // longer than any gap: the end
  EXPECT_EQ(entryNamed(listAll(store), "A")->offset, size);
  EXPECT_EQ(readBlock(store, "A"), "much longer text");

  ASSERT_EQ(write(store, "C", "123456789"), 1);  // a new block needs a longer gap: 10 > 9
  EXPECT_EQ(entryNamed(listAll(store), "C")->offset, dataStart);
  EXPECT_EQ(integrity(host_), "");
}

TEST_F(StoreTest, GapMustBeStrictlyLonger) {
  struct Case {
    size_t gap, length;
    bool intoGap;
  };
  const Case cases[] = {{5, 5, false}, {6, 5, true}, {1, 0, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap) + " length " + std::to_string(c.length));
    ResourceStore* store =
        create(10, ("G" + std::to_string(c.gap) + std::to_string(c.length) + ".DAT").c_str());
    const uint32_t dataStart = 3 + 27 * 10;
    ASSERT_EQ(write(store, "GAP", std::string(c.gap, 'g')), 1);
    ASSERT_EQ(write(store, "KEEP", "k"), 1);
    ASSERT_EQ(deleteResource(store, "GAP"), 1);
    ASSERT_EQ(write(store, "NEW", std::string(c.length, 'n')), 1);
    uint32_t expected = c.intoGap ? dataStart : dataStart + static_cast<uint32_t>(c.gap) + 1;
    EXPECT_EQ(entryNamed(listAll(store), "NEW")->offset, expected);
  }
}

TEST_F(StoreTest, ZeroLengthBlocksNeverCauseOverlap) {
  // B and the empty Z share an offset with B sorted first; a gap measured from Z's end
  // would be negative and wrap, putting later blocks on top of the one after B.
  ResourceStore* store = create(10);
  ASSERT_EQ(write(store, "X", "x"), 1);
  ASSERT_EQ(write(store, "A", "aaaaaaaaaa"), 1);
  ASSERT_EQ(write(store, "Z", ""), 1);
  ASSERT_EQ(deleteResource(store, "X"), 1);
  ASSERT_EQ(write(store, "B", std::string(20, 'b')), 1);  // slot 0, same offset as Z
  ASSERT_EQ(write(store, "C", "ccccc"), 1);
  ASSERT_EQ(write(store, "D", "ddddd"), 1);
  ASSERT_EQ(write(store, "E", "eee"), 1);
  EXPECT_EQ(integrity(host_), "");
  EXPECT_EQ(readBlock(store, "B"), std::string(20, 'b'));
  EXPECT_EQ(readBlock(store, "C"), "ccccc");
  EXPECT_EQ(readBlock(store, "D"), "ddddd");
  EXPECT_EQ(readBlock(store, "Z"), "");
  EXPECT_EQ(resourceStatus(), kResourceOk);
}

TEST_F(StoreTest, ScrambledAndPaddedReads) {
  ResourceStore* store = create(10);
  const std::string secret = "The quick brown fox jumps over the lazy dog";
  ASSERT_EQ(write(store, "SECRET", secret, kResourceScrambled), 1);
  EXPECT_EQ(readBlock(store, "SECRET"), secret);
  Bytes file = hostBytes(host_);
  EXPECT_EQ(std::search(file.begin(), file.end(), secret.begin(), secret.end()), file.end());

  struct Case {
    const char* name;
    uint32_t size;
    uint32_t count;
  };
  ASSERT_EQ(write(store, "PLAIN", "abcdef"), 1);
  for (const Case& c :
       {Case{"SECRET", 9, 9}, Case{"PLAIN", 4, 4}, Case{"PLAIN", 10, 6}, Case{"SECRET", 0, 0}}) {
    SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.size));
    void* data = nullptr;
    ASSERT_EQ(readResourcePadded(store, c.name, &data, c.size), c.count);
    EXPECT_EQ(resourceStatus(), kResourceOk);
    const std::string source = std::string(c.name) == "SECRET" ? secret : "abcdef";
    std::string expected = source.substr(0, c.count) + std::string(c.size - c.count, '\0');
    EXPECT_EQ(std::string(static_cast<char*>(data), c.size), expected);
    funcky::farFree(data);
  }

  // readResourceEntry reads by a listed entry.
  const Entries listed = listAll(store);
  const ResourceEntry* entry = entryNamed(listed, "SECRET");
  ASSERT_NE(entry, nullptr);
  void* data = nullptr;
  ASSERT_EQ(readResourceEntry(store, *entry, 50, &data), secret.size());
  EXPECT_EQ(std::string(static_cast<char*>(data), secret.size()), secret);
  EXPECT_EQ(static_cast<char*>(data)[49], '\0');
  funcky::farFree(data);
}

TEST_F(StoreTest, InPlaceRewriteSetsFlagsAfresh) {
  ResourceStore* store = create(10);
  ASSERT_EQ(write(store, "K", "scrambled text", kResourceScrambled | kResourceMark), 1);
  EXPECT_EQ(entryNamed(listAll(store), "K")->flags, 0x07);
  ASSERT_EQ(write(store, "K", "plain"), 1);  // shorter: in place, unscrambled
  EXPECT_EQ(entryNamed(listAll(store), "K")->flags, kResourceInUse);
  EXPECT_EQ(readBlock(store, "K"), "plain");
  ASSERT_EQ(write(store, "K", "tiny", kResourceScrambled), 1);
  EXPECT_EQ(entryNamed(listAll(store), "K")->flags, kResourceInUse | kResourceScrambled);
  EXPECT_EQ(readBlock(store, "K"), "tiny");
}

TEST_F(StoreTest, ScrambleConstantIsASetting) {
  ResourceStore* store = create(10);
  ASSERT_EQ(write(store, "K", "abc", kResourceScrambled), 1);
  setScrambleConstant(0x1234);
  EXPECT_NE(readBlock(store, "K"), "abc");
  setScrambleConstant(kDefaultScrambleConstant);
  EXPECT_EQ(readBlock(store, "K"), "abc");
  EXPECT_EQ(scrambleConstant(), kDefaultScrambleConstant);
}

TEST_F(StoreTest, ImportSizeLimit) {
  ResourceStore* store = create(10);
  struct Case {
    uint32_t size;
    int result;
  };
  for (Case c : {Case{65'510, 1}, Case{65'511, 0}, Case{0, 1}}) {
    SCOPED_TRACE(c.size);
    const std::string name = "IN" + std::to_string(c.size) + ".BIN";
    putHostBytes(drive_.hostPath(name), Bytes(c.size, 0x5C));
    EXPECT_EQ(importResourceFile(store, name.c_str(), drive_.path(name).c_str(), 0), c.result);
    EXPECT_EQ(resourceExists(store, name.c_str()), c.result);
  }
  EXPECT_EQ(readBlock(store, "IN65510.BIN"), std::string(65'510, '\x5C'));
  EXPECT_EQ(importResourceFile(store, "NONE", drive_.path("MISSING.BIN").c_str(), 0), 0);
  EXPECT_EQ(resourceStatus(), kResourceNotFound);
}

TEST_F(StoreTest, DeleteAndListing) {
  ResourceStore* store = create(10);
  ASSERT_EQ(write(store, "ONE", "1"), 1);
  ASSERT_EQ(write(store, "TWO", "22", kResourceMark), 1);
  ASSERT_EQ(write(store, "THREE", "333"), 1);
  const size_t size = hostBytes(host_).size();
  Entries before = listAll(store);
  ASSERT_EQ(before.list.size(), 3u);
  EXPECT_EQ(std::string(before.list[1].name), "TWO");
  EXPECT_EQ(before.list[1].flags, kResourceInUse | kResourceMark);

  setResourceStatus(9);
  EXPECT_EQ(deleteResource(store, "two"), 1);
  EXPECT_EQ(deleteResource(store, "two"), 0);
  EXPECT_EQ(resourceStatus(), 9);  // delete leaves the status alone
  Entries after = listAll(store);
  ASSERT_EQ(after.list.size(), 2u);
  EXPECT_EQ(entryNamed(after, "TWO"), nullptr);
  EXPECT_EQ(hostBytes(host_).size(), size);

  ASSERT_EQ(deleteResource(store, "ONE") + deleteResource(store, "THREE"), 2);
  ResourceEntry* untouched = reinterpret_cast<ResourceEntry*>(0x1);
  EXPECT_EQ(listResources(store, &untouched), 0u);
  EXPECT_EQ(untouched, reinterpret_cast<ResourceEntry*>(0x1));
}

TEST_F(StoreTest, StatusCodes) {
  ResourceStore* store = create(2);
  EXPECT_EQ(readBlock(store, "NOPE"), "<missing>");
  EXPECT_EQ(resourceStatus(), kResourceNotFound);
  void* data = nullptr;
  EXPECT_EQ(readResourcePadded(store, "NOPE", &data, 8), 0u);
  EXPECT_EQ(resourceStatus(), kResourceNotFound);

  ASSERT_EQ(write(store, "A", "a"), 1);
  ASSERT_EQ(write(store, "B", "b"), 1);
  const Bytes full = hostBytes(host_);
  EXPECT_EQ(write(store, "C", "c"), 0);  // no free slot
  EXPECT_EQ(resourceStatus(), kResourceNoMemory);
  EXPECT_EQ(hostBytes(host_), full);          // the file is as it was
  EXPECT_EQ(write(store, "A", "longer"), 1);  // a grown block frees its own slot first
  EXPECT_EQ(readBlock(store, "A"), "longer");

  Bytes big(65'536, 1);
  EXPECT_EQ(writeResource(store, "BIG", big.data(), 65'536, 0), 0);  // length is 16-bit
  EXPECT_EQ(resourceStatus(), kResourceNoMemory);
  EXPECT_EQ(writeResource(store, "MAX", big.data(), 65'535, 0), 0);  // still no slot
  EXPECT_EQ(deleteResource(store, "B"), 1);
  EXPECT_EQ(writeResource(store, "MAX", big.data(), 65'535, 0), 1);
  EXPECT_EQ(integrity(host_), "");
}

TEST_F(StoreTest, OpenModesAndSessionSlots) {
  ResourceStore* writer = create(5);
  ASSERT_EQ(write(writer, "A", "alpha"), 1);
  ResourceStore* second = open(1);
  EXPECT_EQ(writer->sessionSlot, 1u);
  EXPECT_EQ(second->sessionSlot, 2u);
  EXPECT_EQ(dmOpen(path_.c_str(), 0), nullptr);  // read-only opens are exclusive
  closeResourceStore(writer);
  ResourceStore* third = open(1);
  EXPECT_EQ(third->sessionSlot, 1u);  // the closed store's slot is free again
  closeResourceStore(second);
  closeResourceStore(third);

  ResourceStore* reader = open(0);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->sessionSlot, 0u);
  EXPECT_EQ(readBlock(reader, "A"), "alpha");
  EXPECT_EQ(dmOpen(drive_.path("NOSUCH.DAT").c_str(), 1), nullptr);
}

TEST_F(StoreTest, WithoutShareStoresWorkUnlocked) {
  dos::setShareLoaded(false);
  struct Restore {
    ~Restore() { dos::setShareLoaded(true); }
  } restore;
  ResourceStore* store = create(5);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->sessionSlot, 0u);
  ASSERT_EQ(write(store, "A", "alpha", kResourceScrambled), 1);
  EXPECT_EQ(readBlock(store, "a"), "alpha");
  EXPECT_EQ(deleteResource(store, "A"), 1);
  EXPECT_EQ(resourceExists(store, "A"), 0);
}

TEST_F(StoreTest, GivenUpWaitFailsWithUnreadableStatus) {
  ResourceStore* store = create(5);
  ASSERT_EQ(write(store, "A", "alpha"), 1);
  ResourceStore* other = open(1);
  ASSERT_EQ(other->sessionSlot, 2u);
  setLockWaitLimit(std::chrono::milliseconds(40));
  ASSERT_EQ(enterWriter(other->fileHandle, other->sessionSlot), 1);  // a writer that hangs

  EXPECT_EQ(readBlock(store, "A"), "<missing>");
  EXPECT_EQ(resourceStatus(), kResourceNotFound);
  EXPECT_EQ(resourceExists(store, "A"), 0);
  EXPECT_EQ(resourceStatus(), kResourceNotFound);
  EXPECT_EQ(write(store, "B", "b"), 0);
  EXPECT_EQ(resourceStatus(), kResourceNoMemory);
  EXPECT_EQ(deleteResource(store, "A"), 0);

  leaveWriter(other->fileHandle, other->sessionSlot);
  EXPECT_EQ(readBlock(store, "A"), "alpha");
}

// Damaged or truncated files: every operation refuses them without reading out of bounds.
TEST_F(StoreTest, DamagedStoresAreRefused) {
  ResourceStore* store = create(4);
  ASSERT_EQ(write(store, "A", "alpha"), 1);
  ASSERT_EQ(write(store, "B", "beta"), 1);
  closeResourceStore(store);
  const Bytes sound = hostBytes(host_);
  const size_t entryB = 3 + 27;

  auto withU16 = [&](size_t at, uint16_t value) {
    Bytes b = sound;
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
    return b;
  };
  auto withU32 = [&](size_t at, uint32_t value) {
    Bytes b = sound;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty file", {}},
      {"head cut short", Bytes(sound.begin(), sound.begin() + 2)},
      {"directory cut short", Bytes(sound.begin(), sound.begin() + 50)},
      {"slot count 0", withU16(1, 0)},
      {"slot count 1481", withU16(1, 1481)},
      {"slot count 65535", withU16(1, 65535)},
      {"slot count beyond file", withU16(1, 200)},
      {"offset past the end", withU32(entryB + 20, 5000)},
      {"offset + length overflows", withU32(entryB + 20, 0xFFFFFFF0)},
      {"length past the end", withU16(entryB + 24, 0xFFFF)},
      {"block inside the directory", withU32(entryB + 20, 10)},
      {"data cut off", Bytes(sound.begin(), sound.end() - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putHostBytes(host_, c.bytes);
    EXPECT_NE(store_format::checkStoreImage(base::asBytes(c.bytes.data(), c.bytes.size())), "");
    ResourceStore* damaged = open(1);
    ASSERT_NE(damaged, nullptr);
    void* data = nullptr;
    EXPECT_EQ(dmget(damaged, "A", &data), 0u);
    EXPECT_EQ(resourceStatus(), kResourceNotFound);
    EXPECT_EQ(readResourcePadded(damaged, "B", &data, 10), 0u);
    EXPECT_EQ(resourceStatus(), kResourceNotFound);
    EXPECT_EQ(resourceExists(damaged, "A"), 0);
    EXPECT_EQ(resourceStatus(), kResourceNotFound);
    ResourceEntry* entries = nullptr;
    EXPECT_EQ(listResources(damaged, &entries), 0u);
    EXPECT_EQ(resourceStatus(), kResourceNotFound);
    EXPECT_EQ(write(damaged, "C", "gamma"), 0);
    EXPECT_EQ(resourceStatus(), kResourceNoMemory);
    EXPECT_EQ(deleteResource(damaged, "A"), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(hostBytes(host_), c.bytes);  // nothing written into a damaged store
  }
}

// A directory whose blocks overlap each other (damaged, yet inside the file) is still
// read; a new block must never be placed on top of any of them.
TEST_F(StoreTest, PlacementAvoidsOverlappingBlocksOfADamagedDirectory) {
  std::mt19937 random(7);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  const uint32_t slots = 6, dataStart = 3 + 27 * slots, dataSize = 120;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Bytes image(dataStart + dataSize, 0);
    image[0] = 0xAA;
    image[1] = slots;
    for (uint32_t i = 0; i + 1 < slots; ++i) {  // the last slot stays free
      if (pick(4) == 0) continue;
      const uint32_t offset = dataStart + pick(dataSize);
      const auto length = static_cast<uint16_t>(pick(dataStart + dataSize - offset + 1));
      const std::string name = "D" + std::to_string(i);
      const Bytes entry = entryBytes(name.c_str(), offset, length, 0x04);
      std::copy(entry.begin(), entry.end(), image.begin() + 3 + 27 * i);
    }
    path_ = drive_.path("DAMAGED.DAT");
    host_ = drive_.hostPath("DAMAGED.DAT");
    putHostBytes(host_, image);
    ResourceStore* store = dmOpen(path_.c_str(), 1);
    ASSERT_NE(store, nullptr);
    const uint32_t length = 1 + pick(30);
    ASSERT_EQ(write(store, "NEW", std::string(length, 'n')), 1);
    const Entries entries = listAll(store);
    const ResourceEntry* placed = entryNamed(entries, "NEW");
    ASSERT_NE(placed, nullptr);
    for (const ResourceEntry& e : entries.list) {
      if (&e == placed || e.length == 0) continue;
      EXPECT_TRUE(placed->offset + length <= e.offset || e.offset + e.length <= placed->offset)
          << "new block at " << placed->offset << " overlaps " << e.offset << "+" << e.length;
    }
    closeResourceStore(store);
    funcky::farFree(store);
  }
}

// Random writes, deletes and reads against a map, with the integrity check after each step.
TEST_F(StoreTest, RandomOperationsMatchMapOracle) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ResourceStore* store = create(12, ("R" + std::to_string(seed) + ".DAT").c_str());
    std::mt19937 random(seed);
    std::map<std::string, std::string> oracle;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 400; ++step) {
      const std::string name = "BLOCK" + std::to_string(pick(16));
      const int op = pick(10);
      if (op < 5) {
        std::string text(static_cast<size_t>(pick(4) == 0 ? 0 : pick(300)), '\0');
        for (char& ch : text) ch = static_cast<char>(random());
        const int result = write(store, name.c_str(), text, pick(2) ? kResourceScrambled : 0);
        const bool fits = oracle.count(name) || oracle.size() < 12;
        ASSERT_EQ(result, fits ? 1 : 0) << "step " << step;
        if (fits) oracle[name] = text;
      } else if (op < 7) {
        ASSERT_EQ(deleteResource(store, name.c_str()), oracle.erase(name) ? 1 : 0) << "step " << step;
      } else {
        auto it = oracle.find(name);
        ASSERT_EQ(readBlock(store, name.c_str()), it == oracle.end() ? "<missing>" : it->second)
            << "step " << step;
      }
      ASSERT_EQ(integrity(host_), "") << "step " << step;
    }
    Entries entries = listAll(store);
    ASSERT_EQ(entries.list.size(), oracle.size());
    for (const auto& [name, text] : oracle) EXPECT_EQ(readBlock(store, name.c_str()), text);
  }
}

// Two workstations write and read one store at the same time.
TEST_F(StoreTest, TwoProcessesShareOneStore) {
  ResourceStore* store = create(150);
  closeResourceStore(store);
  auto worker = [&](char tag) {
    return [this, tag] {
      ResourceStore* mine = dmOpen(path_.c_str(), 1);
      if (!mine || mine->sessionSlot == 0) return false;
      bool ok = true;
      for (int round = 0; round < 150 && ok; ++round) {
        const std::string name = std::string(1, tag) + std::to_string(round % 40);
        const std::string text(static_cast<size_t>(10 + (round * 7) % 90),
                               static_cast<char>(tag + round % 3));
        ok = write(mine, name.c_str(), text, round % 2 ? kResourceScrambled : 0) == 1 &&
             readBlock(mine, name.c_str()) == text;
        if (ok && round % 5 == 4) ok = deleteResource(mine, name.c_str()) == 1;
        // A block of the other process, read while it writes: whole or absent, never torn.
        const char other = tag == 'P' ? 'Q' : 'P';
        const std::string theirs =
            readBlock(mine, (std::string(1, other) + std::to_string(round % 40)).c_str());
        if (ok && theirs != "<missing>")
          ok = theirs.size() >= 10 && theirs[0] >= other && theirs[0] <= other + 2 &&
               theirs.find_first_not_of(theirs[0]) == std::string::npos;
      }
      closeResourceStore(mine);
      funcky::farFree(mine);
      return ok;
    };
  };
  int first = testsupport::startChild(worker('P'));
  int second = testsupport::startChild(worker('Q'));
  EXPECT_EQ(testsupport::waitChild(first), 0);
  EXPECT_EQ(testsupport::waitChild(second), 0);
  EXPECT_EQ(integrity(host_), "");
  store = open(1);
  Entries entries = listAll(store);
  size_t fromP = 0, fromQ = 0;
  for (const ResourceEntry& e : entries.list) (e.name[0] == 'P' ? fromP : fromQ)++;
  // A name survives when its last write (round k + 40j < 150) was not followed by a delete.
  size_t survivors = 0;
  for (int k = 0; k < 40; ++k) survivors += ((k + 40 * ((149 - k) / 40)) % 5 != 4) ? 1 : 0;
  EXPECT_EQ(fromP, survivors);
  EXPECT_EQ(fromQ, survivors);
  for (const ResourceEntry& e : entries.list) {
    const std::string name(e.name, strnlen(e.name, kResourceNameSize));
    const int round = std::stoi(name.substr(1)) + 40 * ((149 - std::stoi(name.substr(1))) / 40);
    EXPECT_EQ(readBlock(store, name.c_str()), std::string(static_cast<size_t>(10 + (round * 7) % 90),
                                                          static_cast<char>(name[0] + round % 3)));
  }
}

}  // namespace
}  // namespace storage
