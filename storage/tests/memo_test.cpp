// Memo files behind M fields: block placement, the 32,768-byte write limit, lengths,
// texts without their 0x1A, and blank fields.
#include "storage/memo.h"

#include "funcky/funcky.h"
#include "table_fixture.h"

namespace {

using namespace storage;
using tabletest::createTable;
using tabletest::hostBytes;
using tabletest::putHostBytes;
using tabletest::text;

class MemoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(createTable(drive.path("NOTES.DB"), {{"ID", 'C', 2}, {"NOTE", 'M'}}), 0);
    table = openTable(drive.path("NOTES.DB").c_str(), funcky::kOpenReadWriteDenyNone);
    ASSERT_TRUE(table);
  }
  testsupport::TempDrive drive;
  TablePtr table;
};

TEST_F(MemoFile, TextsStartOnFreshBlocksAndReadBack) {
  ASSERT_EQ(appendRecords(*table, 3), 1);
  gotoRecord(*table, 1);
  ASSERT_EQ(putField(*table, 2, "hello", kNulTerminated), 1);
  EXPECT_EQ(text(*table, 2), "hello");
  EXPECT_EQ(getFieldDataSize(*table, 2), 5);
  EXPECT_EQ(std::string(table->cache.data() + 3, 10), "         2");  // the new file is 513 bytes long

  gotoRecord(*table, 2);
  const std::string long600(600, 'x');
  ASSERT_EQ(putField(*table, 2, long600.c_str(), 600), 1);
  EXPECT_EQ(std::string(table->cache.data() + 3, 10), "         3");  // 1024 + 6 bytes: next is 1536
  gotoRecord(*table, 3);
  ASSERT_EQ(putField(*table, 2, "z", 1), 1);
  EXPECT_EQ(std::string(table->cache.data() + 3, 10), "         5");
  ASSERT_EQ(closeTable(std::move(table)), 0);

  std::vector<unsigned char> memo = hostBytes(drive.hostPath("NOTES.DBT"));
  ASSERT_EQ(memo.size(), 5u * 512 + 3);
  EXPECT_EQ(std::string(memo.begin() + 1024, memo.begin() + 1031), "hello\x1A\x1A");
  EXPECT_EQ(memo[1536 + 600], 0x1A);

  table = openTable(drive.path("NOTES.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table);
  gotoRecord(*table, 2);
  EXPECT_EQ(text(*table, 2), long600);
  EXPECT_EQ(getFieldDataSize(*table, 2), 600);
  // Rewriting appends a new text; the old one stays where it was.
  ASSERT_EQ(putField(*table, 2, "again", kNulTerminated), 1);
  EXPECT_EQ(std::string(table->cache.data() + 3, 10), "         6");
}

TEST_F(MemoFile, LongTextsAreCutAt32768Bytes) {
  ASSERT_EQ(appendRecords(*table, 1), 1);
  std::string big(40'000, 'a');
  for (size_t index = 0; index < big.size(); ++index) big[index] = static_cast<char>('a' + index % 26);
  ASSERT_EQ(putField(*table, 2, big.c_str(), static_cast<int32_t>(big.size())), 1);
  EXPECT_EQ(getFieldDataSize(*table, 2), 32'768);
  EXPECT_EQ(text(*table, 2), big.substr(0, 32'768));
  // A buffer too small for the text gets what fits, NUL-terminated.
  char small[8];
  EXPECT_EQ(getFieldText(*table, 2, small), 7);
  EXPECT_STREQ(small, "abcdefg");
}

TEST_F(MemoFile, BlankAndEmptyFieldsAndMissingEndMarker) {
  ASSERT_EQ(appendRecords(*table, 1), 1);
  EXPECT_EQ(text(*table, 2), "");
  EXPECT_EQ(getFieldDataSize(*table, 2), 0);
  ASSERT_EQ(putField(*table, 2, "text", kNulTerminated), 1);
  ASSERT_EQ(putField(*table, 2, "", 0), 1);  // length 0 only blanks the field
  EXPECT_EQ(std::string(table->cache.data() + 3, 10), std::string(10, ' '));
  EXPECT_EQ(text(*table, 2), "");
  ASSERT_EQ(putField(*table, 2, "tail", kNulTerminated), 1);
  ASSERT_EQ(closeTable(std::move(table)), 0);

  std::vector<unsigned char> memo = hostBytes(drive.hostPath("NOTES.DBT"));
  ASSERT_EQ(memo.back(), 0x1A);
  memo.resize(memo.size() - 2);  // the last text loses its end markers: it reads to the end of the file
  putHostBytes(drive.hostPath("NOTES.DBT"), memo);
  table = openTable(drive.path("NOTES.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table);
  EXPECT_EQ(text(*table, 2), "tail");

  // A block number far beyond the file reads as an empty text.
  std::memcpy(table->cache.data() + 3, "  99999999", 10);
  EXPECT_EQ(text(*table, 2), "");
  gotoRecord(*table, 0);
  EXPECT_EQ(writeMemo(*table, 1, "x", 1), 0u);  // no current record
}

TEST_F(MemoFile, ABlockNumberWiderThanTheFieldIsNotStored) {
  // A foreign table whose M field is one character wide holds blocks 1 to 9 only.
  ASSERT_EQ(closeTable(std::move(table)), 0);
  std::vector<unsigned char> bytes = hostBytes(drive.hostPath("NOTES.DB"));
  bytes[32 + 32 + 16] = 1;
  putHostBytes(drive.hostPath("NOTES.DB"), bytes);
  table = openTable(drive.path("NOTES.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  ASSERT_TRUE(table);
  ASSERT_EQ(getFieldWidth(*table, 2), 1);
  ASSERT_EQ(appendRecords(*table, 1), 1);
  for (int block = 2; block <= 9; ++block) {
    const std::string note = "note " + std::to_string(block);
    ASSERT_EQ(putField(*table, 2, note.c_str(), kNulTerminated), 1);
    ASSERT_EQ(table->cache[3], '0' + block);
  }
  EXPECT_EQ(putField(*table, 2, "note 10", kNulTerminated), 0);
  EXPECT_EQ(text(*table, 2), "note 9");
}

}  // namespace
