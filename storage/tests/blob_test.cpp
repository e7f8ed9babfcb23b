// Blob files: placement of the first block, in-place rewrites, moves and first-fit reuse,
// frees, range reads, damaged blocks, private copies for copied record images, and a
// random sequence of writes checked against an oracle and the chain checker.
#include <functional>
#include <map>
#include <random>
#include <set>

#include "funcky/funcky.h"
#include "storage/blob_format.h"
#include "storage/notice.h"
#include "table_fixture.h"

namespace {

using namespace storage;
using tabletest::createTable;
using tabletest::hostBytes;
using tabletest::putHostBytes;
using tabletest::text;

uint32_t u32At(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
}

class BlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(createBlobFile(blob, drive.path("HEAP").c_str()), 0); }
  void TearDown() override {
    EXPECT_EQ(checkBlobFile(blob), "");
    EXPECT_EQ(closeBlobFile(blob), 0);
  }
  std::string read(int32_t offset) {
    const int32_t size = blobDataLength(blob, offset);
    if (size < 0) return "<damaged>";
    std::string data(static_cast<size_t>(size), '\0');
    EXPECT_EQ(readBlob(blob, offset, std::as_writable_bytes(std::span(data))), size);
    return data;
  }
  int32_t write(int32_t old, const std::string& data) {
    return writeBlob(blob, old, data.data(), static_cast<int32_t>(data.size()));
  }
  std::vector<unsigned char> file() { return hostBytes(drive.hostPath("HEAP.BLB")); }

  testsupport::TempDrive drive;
  BlobFile blob;
};

TEST_F(BlobFileTest, FirstBlockRewriteMoveAndFirstFitReuse) {
  const int32_t first = write(0, "short");
  EXPECT_EQ(first, 64);
  std::vector<unsigned char> bytes = file();
  EXPECT_EQ(u32At(bytes, 64 + 14), 42u);        // capacity max(length, 42)
  EXPECT_EQ(bytes.size(), 64u + 42 + 22 + 18);  // the sentinel moved behind it
  EXPECT_EQ(u32At(bytes, 64 + 18 + 42), 64u);   // trailer
  EXPECT_EQ(u32At(bytes, 2), 64u + 42 + 22);    // the sentinel heads the chain

  EXPECT_EQ(write(first, "shorter text but fits"), first);  // in place
  EXPECT_EQ(read(first), "shorter text but fits");
  EXPECT_EQ(checkBlobFile(blob), "");

  const std::string large(100, 'L');
  const int32_t moved = write(first, large);
  EXPECT_EQ(moved, 64 + 42 + 22);
  EXPECT_EQ(read(moved), large);
  EXPECT_EQ(u32At(file(), 2), 64u);  // the old block heads the free chain
  EXPECT_EQ(checkBlobFile(blob), "");

  const int32_t second = write(0, "fits in 42");
  EXPECT_EQ(second, 64);  // first fit reuses it
  const int32_t third = write(0, std::string(43, 'x'));
  EXPECT_GT(third, moved);  // 42 bytes are too few: a new block at the end
  EXPECT_EQ(read(second), "fits in 42");
  EXPECT_EQ(read(moved), large);
}

TEST_F(BlobFileTest, FreeingRangesAndDamage) {
  const int32_t offset = write(0, "0123456789");
  EXPECT_EQ(write(offset, ""), 0);  // length 0 frees
  EXPECT_EQ(u32At(file(), 2), static_cast<uint32_t>(offset));
  EXPECT_EQ(blobDataLength(blob, offset), 0);  // a free block holds no data
  EXPECT_EQ(write(0, ""), 0);

  const int32_t data = write(0, "0123456789");
  std::string part(4, '\0');
  EXPECT_EQ(readBlobRange(blob, data, std::as_writable_bytes(std::span(part)), 3, 4), 4);
  EXPECT_EQ(part, "3456");
  EXPECT_EQ(readBlobRange(blob, data, std::as_writable_bytes(std::span(part)), 8, 4), 2);
  EXPECT_EQ(readBlobRange(blob, data, std::as_writable_bytes(std::span(part)), 10, 4), 0);
  EXPECT_EQ(readBlobRange(blob, data, std::as_writable_bytes(std::span(part)), 11, 4), 0);

  // Offsets that do not name a block are damage, never a read out of bounds.
  for (int32_t bad : {1, 63, 65, data + 1, 1 << 30}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(readBlob(blob, bad, std::as_writable_bytes(std::span(part))), -1);
    EXPECT_EQ(write(bad, "new"), -1);
  }
  EXPECT_EQ(read(data), "0123456789");
}

TEST_F(BlobFileTest, WritesNeverGoThroughADamagedBlock) {
  const int32_t a = write(0, "aaaaaaaaaa");
  const int32_t b = write(0, "bbbb");
  // c's data begins with what looks like a block header holding 5 bytes of 10.
  std::string fake = {'\x07', '\xFE', 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0};
  const int32_t c = write(0, fake + "cccccccccc");
  // d's data holds a whole look-alike block, trailer and all, as a block that a repair
  // took into a larger free block leaves: header at d + 18, 10 bytes of data, trailer.
  const int32_t d = write(0, std::string(40, 'd'));
  std::string inner = fake + std::string(10, 'i') + "????";
  for (int i = 0; i < 4; ++i) inner[28 + i] = static_cast<char>((d + 18) >> (8 * i));
  ASSERT_EQ(write(d, inner), d);
  ASSERT_EQ(write(a, ""), 0);  // a heads the free chain
  ASSERT_EQ(checkBlobFile(blob), "");
  const std::vector<unsigned char> good = file();

  struct Damage {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> apply;
    int32_t old;
    size_t length;
  };
  const auto at = [](int32_t offset, uint32_t field) { return static_cast<size_t>(offset) + field; };
  const std::vector<Damage> damages = {
      {"free block's capacity past the file", [&](auto& f) { f[at(a, 14)] = 0xE8, f[at(a, 15)] = 3; }, 0,
       100},
      {"free block's trailer wrong", [&](auto& f) { f[at(a, 18 + 42)] = 7; }, 0, 10},
      {"bytes after the sentinel", [](auto& f) { f.resize(f.size() + 30, 'x'); }, 0, 100},
      {"capacity of a block in use past the file", [&](auto& f) { f[at(b, 14)] = 0xE8, f[at(b, 15)] = 3; }, b,
       50},
      {"a header look-alike inside a block's data", [](auto&) {}, c + 18, 5},
      {"a look-alike with its own trailer, written", [](auto&) {}, d + 18, 5},
      {"a look-alike with its own trailer, freed", [](auto&) {}, d + 18, 0},
      {"free chain broken behind its head", [&](auto& f) { f[at(a, 2)] = 70, f[at(a, 3)] = 0; }, b, 100},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<unsigned char> bytes = good;
    damage.apply(bytes);
    putHostBytes(drive.hostPath("HEAP.BLB"), bytes);
    EXPECT_EQ(write(damage.old, std::string(damage.length, 'n')), -1);
    EXPECT_EQ(file(), bytes);  // nothing was written
  }
  putHostBytes(drive.hostPath("HEAP.BLB"), good);
  EXPECT_EQ(read(c), fake + "cccccccccc");
  EXPECT_EQ(read(d), inner);
}

TEST_F(BlobFileTest, RandomWritesMatchAnOracleAndKeepTheChainSound) {
  std::mt19937 random(20261221);
  constexpr int kSlots = 12;
  std::vector<int32_t> offsets(kSlots, 0);
  std::map<int, std::string> oracle;
  for (int step = 0; step < 600; ++step) {
    const int slot = static_cast<int>(random() % kSlots);
    const int kind = static_cast<int>(random() % 10);
    const size_t length = kind == 0 ? 0 : kind < 7 ? random() % 80 : random() % 2000;
    std::string data(length, '\0');
    for (char& c : data) c = static_cast<char>(random());
    const int32_t result = write(offsets[static_cast<size_t>(slot)], data);
    ASSERT_GE(result, 0) << "step " << step;
    offsets[static_cast<size_t>(slot)] = result;
    if (length == 0) {
      ASSERT_EQ(result, 0);
      oracle.erase(slot);
    } else {
      oracle[slot] = data;
    }
    const std::string fault = checkBlobFile(blob);
    ASSERT_EQ(fault, "") << "step " << step;
    for (const auto& [held, expected] : oracle)
      ASSERT_EQ(read(offsets[static_cast<size_t>(held)]), expected) << step;
    // No two live values share a block.
    std::set<int32_t> live;
    for (const auto& entry : oracle)
      ASSERT_TRUE(live.insert(offsets[static_cast<size_t>(entry.first)]).second);
  }
}

TEST(BlobChecker, FindsBrokenChains) {
  testsupport::TempDrive drive;
  BlobFile blob;
  ASSERT_EQ(createBlobFile(blob, drive.path("CHK").c_str()), 0);
  const int32_t a = writeBlob(blob, 0, "aaaa", 4);
  const int32_t b = writeBlob(blob, 0, "bbbb", 4);
  ASSERT_EQ(writeBlob(blob, a, nullptr, 0), 0);
  ASSERT_EQ(checkBlobFile(blob), "");
  ASSERT_EQ(closeBlobFile(blob), 0);
  const std::vector<unsigned char> good = hostBytes(drive.hostPath("CHK.BLB"));

  struct Damage {
    const char* what;
    size_t at;
    unsigned char value;
  };
  const std::vector<Damage> damages = {
      {"anchor magic", 0, 0},
      {"block magic", static_cast<size_t>(b), 0},
      {"trailer", static_cast<size_t>(b) + 18 + 42, 1},
      {"previous link", static_cast<size_t>(a) + 6, 9},
      {"in-use block marked free", static_cast<size_t>(b) + 10, 0},
      {"chain skips the free block", 2, static_cast<unsigned char>(good.size() - 18)},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<unsigned char> bytes = good;
    bytes[damage.at] = damage.value;
    putHostBytes(drive.hostPath("CHK.BLB"), bytes);
    BlobFile damaged;
    if (openBlobFile(damaged, drive.path("CHK").c_str(), funcky::kOpenReadWrite) != 0) {
      EXPECT_EQ(damage.at, 0u);  // only the anchor's magic is refused at open
      continue;
    }
    EXPECT_NE(checkBlobFile(damaged), "");
    EXPECT_EQ(closeBlobFile(damaged), 0);
  }
}

class BlobFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(createTable(drive.path("PICS.DB"), {{"NAME", 'C', 4}, {"DATA", 'B'}}), 0);
    table = openTable(drive.path("PICS.DB").c_str(), funcky::kOpenReadWriteDenyNone);
    ASSERT_TRUE(table);
    ASSERT_EQ(appendRecords(*table, 3), 1);
  }
  void TearDown() override {
    if (table) {
      EXPECT_EQ(checkBlobFile(table->blob), "");
    }
  }
  std::string fieldBytes() { return std::string(table->cache.data() + 5, 20); }

  testsupport::TempDrive drive;
  TablePtr table;
};

TEST_F(BlobFieldTest, FieldHoldsOffsetAndLength) {
  gotoRecord(*table, 1);
  EXPECT_EQ(text(*table, 2), "");
  ASSERT_EQ(putField(*table, 2, "bin\0ary", 7), 1);
  EXPECT_EQ(fieldBytes(), "64        7         ");
  EXPECT_EQ(getFieldDataSize(*table, 2), 7);
  EXPECT_EQ(text(*table, 2), std::string("bin\0ary", 7));
  char part[4];
  EXPECT_EQ(getFieldPart(*table, 2, part, 4, 3), 3);
  EXPECT_STREQ(part, "ary");
  // A rewrite never goes over a block: the data takes a new one (the NUL is stored too),
  // and the old one, which no record on disk names yet, is freed at once.
  ASSERT_EQ(putField(*table, 2, "text", kNulTerminated), 1);
  EXPECT_EQ(fieldBytes(), "128       5         ");
  EXPECT_EQ(u32At(hostBytes(drive.hostPath("PICS.BLB")), 2), 64u);
  ASSERT_EQ(putField(*table, 2, "", 0), 1);
  EXPECT_EQ(fieldBytes(), "0         0         ");
  EXPECT_EQ(text(*table, 2), "");
}

TEST_F(BlobFieldTest, CopiedRecordImagesGetBlocksOfTheirOwn) {
  gotoRecord(*table, 1);
  ASSERT_EQ(putField(*table, 1, "one", kNulTerminated), 1);
  ASSERT_EQ(putField(*table, 2, "first data", kNulTerminated), 1);
  std::vector<char> image(24);
  ASSERT_EQ(getRecordImage(*table, image), 1);
  ASSERT_EQ(putRecordImage(*table, image), 1);  // putting its own image back keeps its block
  EXPECT_EQ(fieldBytes(), "64        11        ");

  gotoRecord(*table, 2);
  ASSERT_EQ(putField(*table, 2, "old", kNulTerminated), 1);
  const std::string oldBlock = fieldBytes();
  ASSERT_EQ(putRecordImage(*table, image), 1);
  EXPECT_NE(fieldBytes().substr(0, 10), std::string("64        "));
  EXPECT_EQ(text(*table, 2), std::string("first data\0", 11));
  // Changing the copy leaves the original alone.
  ASSERT_EQ(putField(*table, 2, "changed", kNulTerminated), 1);
  // The block of "old" was freed at once (no record on disk named it) and is reused.
  EXPECT_EQ(fieldBytes().substr(0, 10), oldBlock.substr(0, 10));
  gotoRecord(*table, 1);
  EXPECT_EQ(text(*table, 2), std::string("first data\0", 11));
  EXPECT_EQ(checkBlobFile(table->blob), "");
}

TEST_F(BlobFieldTest, ACopyThatCannotBeMadeLeavesTheRecordAsItWas) {
  gotoRecord(*table, 1);
  ASSERT_EQ(putField(*table, 2, "first data", kNulTerminated), 1);
  std::vector<char> image(24);
  ASSERT_EQ(getRecordImage(*table, image), 1);
  gotoRecord(*table, 2);
  ASSERT_EQ(putField(*table, 1, "two", kNulTerminated), 1);
  ASSERT_EQ(putField(*table, 2, "second", kNulTerminated), 1);
  const std::string before(table->cache.data(), 25);
  const std::vector<unsigned char> heap = hostBytes(drive.hostPath("PICS.BLB"));

  TablePtr holder = openTable(drive.path("PICS.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(holder);
  ASSERT_EQ(lockBlobFile(holder->blob.handle, holder->blob.lock, 1), 1);
  {
    tabletest::ScopedWaitLimit shortWait(std::chrono::milliseconds(30));
    EXPECT_EQ(putRecordImage(*table, image), 0);
  }
  ASSERT_EQ(lockBlobFile(holder->blob.handle, holder->blob.lock, 0), 1);
  EXPECT_EQ(std::string(table->cache.data(), 25), before);
  EXPECT_EQ(text(*table, 2), std::string("second\0", 7));
  EXPECT_EQ(hostBytes(drive.hostPath("PICS.BLB")), heap);

  ASSERT_EQ(putRecordImage(*table, image), 1);  // with the lock free the copy is made
  EXPECT_EQ(text(*table, 2), std::string("first data\0", 11));
}

// A writer killed after a blob moved but before the record naming the new block was
// written: the record on disk still names its old block, which still holds the old data
// and is not free, so the next blob never gets it.
TEST_F(BlobFieldTest, ARecordKeepsItsBlobAfterAKilledMove) {
  gotoRecord(*table, 1);
  ASSERT_EQ(putField(*table, 2, "old data", 8), 1);
  gotoRecord(*table, 2);  // record 1 is on disk, naming its block
  gotoRecord(*table, 1);
  const std::string big(500, 'N');
  ASSERT_EQ(putField(*table, 2, big.data(), int32_t(big.size())), 1);  // moves to a new block
  testsupport::TempDrive killed('U');  // the files as a kill at this moment leaves them
  for (const char* name : {"PICS.DB", "PICS.BLB"})
    putHostBytes(killed.hostPath(name), hostBytes(drive.hostPath(name)));

  TablePtr after = openTable(killed.path("PICS.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(after);
  EXPECT_EQ(checkBlobFile(after->blob), "");
  gotoRecord(*after, 1);
  EXPECT_EQ(text(*after, 2), "old data");
  gotoRecord(*after, 2);
  ASSERT_EQ(putField(*after, 2, "other", 5), 1);
  const std::string other(after->cache.data() + 5, 10);
  gotoRecord(*after, 1);
  EXPECT_NE(std::string(after->cache.data() + 5, 10), other);
  EXPECT_EQ(text(*after, 2), "old data");
  EXPECT_EQ(closeTable(std::move(after)), 0);
}

// What a writer killed inside a blob change leaves is mended when the table is opened,
// with notices of what was done, and later blob writes work again.
TEST(BlobRepair, KilledChangesAreMendedAtOpen) {
  auto put32 = [](std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&, uint32_t freed, uint32_t sentinel)> damage;
  };
  const Case cases[] = {
      // freeBlock stopped after pointing the old head back at the block.
      {"free stopped after its first write",
       [&](auto& b, uint32_t freed, uint32_t) { put32(b, 64 + 6, freed); }},
      // freeBlock stopped before the anchor named the block: free but off the chain.
      {"free stopped before the anchor",
       [&](auto& b, uint32_t freed, uint32_t sentinel) {
         put32(b, 2, sentinel);
         put32(b, sentinel + 6, 0);
         (void)freed;
       }},
      // An extension stopped after the new sentinel: the old one is still there, mid-file.
      {"extension stopped after the new sentinel",
       [&](auto& b, uint32_t, uint32_t sentinel) {
         b.resize(sentinel + 22 + 60 + 18, 0);
         b[sentinel + 22 + 60] = 0x07;
         b[sentinel + 22 + 60 + 1] = 0xFE;
         put32(b, sentinel + 22 + 60 + 6, sentinel);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDrive drive;
    ASSERT_EQ(createTable(drive.path("R.DB"), {{"DATA", 'B'}}), 0);
    uint32_t freed = 0;
    {
      TablePtr table = openTable(drive.path("R.DB").c_str(), funcky::kOpenReadWriteDenyNone);
      ASSERT_TRUE(table);
      ASSERT_EQ(appendRecords(*table, 3), 1);
      for (int32_t r = 1; r <= 3; ++r) {
        gotoRecord(*table, r);
        ASSERT_EQ(putField(*table, 1, "some data", 9), 1);
      }
      freed = static_cast<uint32_t>(std::stoi(std::string(table->cache.data() + 1, 10)));
      ASSERT_EQ(putField(*table, 1, "", 0), 1);  // record 3's block is freed after the write
      ASSERT_EQ(closeTable(std::move(table)), 0);
    }
    std::vector<unsigned char> bytes = hostBytes(drive.hostPath("R.BLB"));
    const uint32_t sentinel = static_cast<uint32_t>(bytes.size() - 18);
    ASSERT_EQ(u32At(bytes, 2), freed);  // the freed block heads the chain
    c.damage(bytes, freed, sentinel);
    putHostBytes(drive.hostPath("R.BLB"), bytes);

    std::vector<std::string> notices;
    setStorageNoticeHook([&](const std::string&, const std::string& line) { notices.push_back(line); });
    TablePtr table = openTable(drive.path("R.DB").c_str(), funcky::kOpenReadWriteDenyNone);
    setStorageNoticeHook(nullptr);
    ASSERT_TRUE(table);
    EXPECT_EQ(checkBlobFile(table->blob), "");
    EXPECT_FALSE(notices.empty());
    for (int32_t r = 1; r <= 3; ++r) {
      gotoRecord(*table, r);
      EXPECT_EQ(text(*table, 1), r < 3 ? "some data" : "");
      ASSERT_EQ(putField(*table, 1, std::string(size_t(30 * r), 'x').c_str(), 30 * r), 1);
    }
    gotoRecord(*table, 1);
    EXPECT_EQ(text(*table, 1), std::string(30, 'x'));
    EXPECT_EQ(checkBlobFile(table->blob), "");
    EXPECT_EQ(closeTable(std::move(table)), 0);
  }
}

TEST_F(BlobFieldTest, DamagedBlockLeavesTheFieldAlone) {
  gotoRecord(*table, 1);
  ASSERT_EQ(putField(*table, 2, "data", 4), 1);
  std::memcpy(table->cache.data() + 5, "70        4         ", 20);  // no block at 70
  EXPECT_EQ(putField(*table, 2, "new data", 8), 0);
  EXPECT_EQ(fieldBytes(), "70        4         ");
  EXPECT_EQ(text(*table, 2), "");
}

// Records of a damaged table naming blocks that are not theirs to free: a block that a
// repair took into a larger free block (its header and trailer still look right), and a
// block that is free already. Rewriting the fields keeps the chain sound and the data.
TEST_F(BlobFieldTest, RecordsNamingBlocksNotTheirsLeaveTheChainSound) {
  for (int32_t record : {1, 2}) {
    gotoRecord(*table, record);
    ASSERT_EQ(putField(*table, 2, "stored", 6), 1);  // blocks 64 and 128, 42 bytes each
  }
  EXPECT_EQ(closeTable(std::move(table)), 0);
  std::vector<unsigned char> heap = hostBytes(drive.hostPath("PICS.BLB"));
  std::fill_n(heap.begin() + 64 + 14, 4, 0);  // block 64 loses its capacity
  putHostBytes(drive.hostPath("PICS.BLB"), heap);
  table = openTable(drive.path("PICS.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table);
  ASSERT_EQ(checkBlobFile(table->blob), "");  // mended: one free block from 64 to the end

  // Record 1 names free block 64. Data too large for it goes elsewhere; data that fits is
  // then given block 64 again, which the write must leave to record 1.
  gotoRecord(*table, 1);
  const std::string large(300, 'L');
  ASSERT_EQ(putField(*table, 2, large.data(), static_cast<int32_t>(large.size())), 1);
  ASSERT_EQ(putField(*table, 2, "small", 5), 1);
  EXPECT_EQ(fieldBytes(), "64        5         ");
  ASSERT_EQ(flushTable(*table), 1);
  EXPECT_EQ(text(*table, 2), "small");
  EXPECT_EQ(checkBlobFile(table->blob), "");

  // Record 2 names block 128, now inside block 64's data: the write that frees what it
  // named before must leave the chain alone.
  gotoRecord(*table, 2);
  ASSERT_EQ(putField(*table, 2, "new data", 8), 1);
  ASSERT_EQ(flushTable(*table), 1);
  EXPECT_EQ(checkBlobFile(table->blob), "");
  EXPECT_EQ(text(*table, 2), "new data");
  gotoRecord(*table, 1);
  EXPECT_EQ(text(*table, 2), "small");
}

TEST(BlobAndMemoShared, TwoProcessesChangeTheirRecordsWithoutBreakingTheFiles) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("BOTH.DB");
  ASSERT_EQ(createTable(path, {{"NOTE", 'M'}, {"DATA", 'B'}}), 0);
  {
    TablePtr table = openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
    ASSERT_TRUE(table);
    ASSERT_EQ(appendRecords(*table, 2), 1);
  }
  constexpr int kRounds = 120;
  // Each process rewrites its own record's memo and blob, with lengths that make blocks
  // grow, move and be reused; the last round's values are known.
  auto valueOf = [](int record, int round) {
    return std::string(static_cast<size_t>(1 + (round * 37 + record * 11) % 300),
                       static_cast<char>('a' + record)) +
           std::to_string(round);
  };
  auto worker = [&](int record) {
    return [&, record]() {
      TablePtr table = openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
      if (!table || !table->lock.shared) return false;
      for (int round = 1; round <= kRounds; ++round) {
        gotoRecord(*table, record);
        const std::string value = valueOf(record, round);
        if (!putField(*table, 1, value.c_str(), kNulTerminated)) return false;
        if (!putField(*table, 2, value.data(), static_cast<int32_t>(value.size()))) return false;
        if (!flushTable(*table)) return false;
      }
      return closeTable(std::move(table)) == 0;
    };
  };
  const int first = testsupport::startChild(worker(1));
  const int second = testsupport::startChild(worker(2));
  ASSERT_EQ(testsupport::waitChild(first), 0);
  ASSERT_EQ(testsupport::waitChild(second), 0);

  TablePtr table = openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table);
  EXPECT_EQ(checkBlobFile(table->blob), "");
  for (int record = 1; record <= 2; ++record) {
    gotoRecord(*table, record);
    EXPECT_EQ(text(*table, 1), valueOf(record, kRounds));
    EXPECT_EQ(text(*table, 2), valueOf(record, kRounds));
  }
  // Every memo text got a block of its own: 2 x kRounds texts, each ending with 0x1A 0x1A.
  const std::vector<unsigned char> memo = hostBytes(drive.hostPath("BOTH.DBT"));
  int texts = 0;
  for (size_t block = 512; block + 1 < memo.size(); block += 512)
    if (memo[block] >= 'b' && memo[block] <= 'c') ++texts;
  EXPECT_EQ(texts, 2 * kRounds);
}

TEST(BlobAndMemoShared, LocksThatCannotBeHadLeaveTheFieldsAsTheyWere) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("HELD.DB");
  ASSERT_EQ(createTable(path, {{"NOTE", 'M'}, {"DATA", 'B'}}), 0);
  TablePtr table = openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
  TablePtr holder = openTable(path.c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table && holder && table->lock.shared);
  ASSERT_EQ(appendRecords(*table, 1), 1);
  ASSERT_EQ(putField(*table, 1, "old note", kNulTerminated), 1);
  ASSERT_EQ(putField(*table, 2, "old data", 8), 1);
  const std::string before(table->cache.data() + 1, 30);
  const std::vector<unsigned char> memoBefore = hostBytes(drive.hostPath("HELD.DBT"));
  const std::vector<unsigned char> blobBefore = hostBytes(drive.hostPath("HELD.BLB"));

  ASSERT_EQ(lockMemoFile(holder->memoFile, holder->lock, 1), 1);
  ASSERT_EQ(lockBlobFile(holder->blob.handle, holder->blob.lock, 1), 1);
  {
    tabletest::ScopedWaitLimit shortWait(std::chrono::milliseconds(30));
    EXPECT_EQ(putField(*table, 1, "new note", kNulTerminated), 0);
    EXPECT_EQ(putField(*table, 2, "new data that moves the block", kNulTerminated), 0);
  }
  EXPECT_EQ(std::string(table->cache.data() + 1, 30), before);
  EXPECT_EQ(text(*table, 1), "old note");
  EXPECT_EQ(text(*table, 2), "old data");
  EXPECT_EQ(hostBytes(drive.hostPath("HELD.DBT")), memoBefore);
  EXPECT_EQ(hostBytes(drive.hostPath("HELD.BLB")), blobBefore);
  {
    // Clearing a field writes nothing to the blob file: the block is freed only after the
    // record is written, and left (leaked, never shared) when the lock cannot be had then.
    tabletest::ScopedWaitLimit shortWait(std::chrono::milliseconds(30));
    EXPECT_EQ(putField(*table, 2, "", 0), 1);
    EXPECT_EQ(flushTable(*table), 1);
  }
  EXPECT_EQ(hostBytes(drive.hostPath("HELD.BLB")), blobBefore);
  EXPECT_EQ(text(*table, 2), "");

  ASSERT_EQ(lockMemoFile(holder->memoFile, holder->lock, 0), 1);
  ASSERT_EQ(lockBlobFile(holder->blob.handle, holder->blob.lock, 0), 1);
  EXPECT_EQ(putField(*table, 1, "new note", kNulTerminated), 1);
  EXPECT_EQ(text(*table, 1), "new note");
  EXPECT_EQ(checkBlobFile(table->blob), "");
}

}  // namespace
