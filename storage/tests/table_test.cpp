// Table files: golden bytes of a new table, definition rules, field codecs by type,
// positioning and the record cache, appends, delete marks, open refusals, shared appends
// from two processes and record locks.
#include <unistd.h>

#include <functional>
#include <random>
#include <set>

#include "funcky/funcky.h"
#include "storage/table_format.h"
#include "table_fixture.h"

namespace {

using namespace storage;
using tabletest::createTable;
using tabletest::hostBytes;
using tabletest::putHostBytes;
using tabletest::text;

constexpr int kShared = funcky::kOpenReadWriteDenyNone;
constexpr int kExclusive = funcky::kOpenReadWriteExclusive;

std::vector<unsigned char> todayBytes() {
  const funcky::DosDate today = funcky::todayDate();
  return {static_cast<unsigned char>(today.year - 1900), static_cast<unsigned char>(today.month),
          static_cast<unsigned char>(today.day)};
}

void appendAsLE(std::vector<unsigned char>& out, uint32_t value, int size) {
  for (int index = 0; index < size; ++index) out.push_back(static_cast<unsigned char>(value >> (8 * index)));
}

std::vector<unsigned char> descriptor(const char* name, char type, uint32_t displacement, uint16_t width) {
  std::vector<unsigned char> out(11, 0);
  std::memcpy(out.data(), name, std::strlen(name));
  out.push_back(static_cast<unsigned char>(type));
  appendAsLE(out, displacement, 4);
  appendAsLE(out, width, 2);
  appendAsLE(out, static_cast<uint32_t>(std::strlen(name) + 1), 2);
  out.resize(out.size() + 12, 0);
  return out;
}

TEST(TableFile, NewTableWithWideTextFieldHasExactBytes) {
  testsupport::TempDrive drive;
  ASSERT_EQ(createTable(drive.path("WIDE.DB"), {{"Name", 'C', 300}}), 0);

  std::vector<unsigned char> expected = {0x03};
  for (unsigned char b : todayBytes()) expected.push_back(b);
  appendAsLE(expected, 0, 4);    // record count
  appendAsLE(expected, 65, 2);   // header length 32 + 32 + 1
  appendAsLE(expected, 301, 2);  // record length
  expected.resize(32, 0);
  for (unsigned char b : descriptor("NAME", 'C', 0, 300)) expected.push_back(b);
  expected.push_back(0x0D);
  expected.push_back(0x1A);
  EXPECT_EQ(hostBytes(drive.hostPath("WIDE.DB")), expected);

  TablePtr table = openTable(drive.path("WIDE.DB").c_str(), kExclusive);
  ASSERT_TRUE(table);
  EXPECT_EQ(getFieldWidth(*table, 1), 300);
  EXPECT_EQ(getFieldDecimals(*table, 1), 0);
  EXPECT_EQ(table->header.recordLength, 301);
  EXPECT_EQ(closeTable(std::move(table)), 0);
}

TEST(TableFile, MemoAndBlobFlagsAndCompanionFilesAreCreated) {
  testsupport::TempDrive drive;
  ASSERT_EQ(
      createTable(drive.path("MIX.DB"), {{"NAME", 'C', 12}, {"NOTE", 'M'}, {"DATA", 'B'}, {"RAW", 'S', 6}}),
      0);
  std::vector<unsigned char> bytes = hostBytes(drive.hostPath("MIX.DB"));
  ASSERT_EQ(bytes.size(), 32u * 5 + 2);
  EXPECT_EQ(bytes[0], 0x80 | 0x40 | 0x20 | 0x03);
  EXPECT_EQ(bytes[10] | (bytes[11] << 8), 1 + 12 + 10 + 20 + 6);
  std::vector<unsigned char> expected;
  for (auto part : {descriptor("NAME", 'C', 0, 12), descriptor("NOTE", 'M', 12, 10),
                    descriptor("DATA", 'B', 22, 20), descriptor("RAW", 'S', 42, 6)})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 32, bytes.end() - 2), expected);

  std::vector<unsigned char> memo(513, 0);
  memo[0] = 1;
  memo[512] = 0x1A;
  EXPECT_EQ(hostBytes(drive.hostPath("MIX.DBT")), memo);

  std::vector<unsigned char> blob(82, 0);
  blob[0] = 0x07, blob[1] = 0xFE;  // magic
  blob[2] = 64;                    // first free block: the sentinel
  blob[10] = 60, blob[14] = 60;
  blob[64] = 0x07, blob[65] = 0xFE;  // the sentinel
  EXPECT_EQ(hostBytes(drive.hostPath("MIX.BLB")), blob);
}

TEST(TableFile, DefineFieldRules) {
  TablePtr table = allocTable("T:\\DEF", 3, 10);
  ASSERT_TRUE(table);
  EXPECT_STREQ(table->path, "T:\\DEF.DBF");
  EXPECT_STREQ(table->fields[1].name, "FIELD2");
  EXPECT_EQ(table->fields[2].displacement, 2u);

  EXPECT_EQ(defineField(*table, 1, " code ", 'c', 4, 0, kComputeDisplacement), 0);
  EXPECT_STREQ(table->fields[0].name, "CODE");
  EXPECT_EQ(getFieldType(*table, 1), 'C');
  EXPECT_EQ(defineField(*table, 2, "small", '2', 9, 3, kComputeDisplacement), 0);
  EXPECT_EQ(getFieldType(*table, 2), '2');
  EXPECT_EQ(getFieldWidth(*table, 2), 2);
  EXPECT_EQ(table->fields[1].displacement, 4u);
  EXPECT_TRUE(table->header.version & 0x20);

  EXPECT_EQ(defineField(*table, 3, "ELEVENCHARS", 'C', 1, 0, kComputeDisplacement), 1);
  EXPECT_EQ(defineField(*table, 3, "code", 'C', 1, 0, kComputeDisplacement), 2);
  // The record has 10 data bytes: a field may end on the last of them, not beyond.
  EXPECT_EQ(defineField(*table, 3, "LAST", 'C', 4, 0, 6), 0);
  EXPECT_EQ(defineField(*table, 3, "OVER", 'C', 5, 0, 6), 3);
  EXPECT_STREQ(table->fields[2].name, "LAST");
  // By name: an unknown name changes nothing.
  EXPECT_EQ(defineField(*table, kFindByName, "NOSUCH", 'N', 3, 0, 0), 0);
  EXPECT_EQ(defineField(*table, kFindByName, "last", 'N', 259, 2, 6), 0);
  EXPECT_EQ(getFieldType(*table, 3), 'N');
  EXPECT_EQ(getFieldWidth(*table, 3), 259 & 0xFF);
  EXPECT_EQ(getFieldDecimals(*table, 3), 2);
  EXPECT_EQ(findField(*table, "CODE"), 1);
  EXPECT_EQ(findField(*table, "code"), 0);  // exact comparison
  EXPECT_EQ(findField(*table, "LAST"), 3);

  // Lower-case type letters are sized by the type they are stored as.
  auto specs = tabletest::specsOf({{"when", 'd'}, {"note", 'm'}, {"ok", 'l'}, {"name", 'c', 3}});
  TablePtr lower = newTable("T:\\LOWER", specs);
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->header.recordLength, 1 + 8 + 10 + 1 + 3);
  EXPECT_EQ(std::string(1, getFieldType(*lower, 2)) + std::to_string(getFieldWidth(*lower, 2)), "M10");
  EXPECT_STREQ(lower->fields[3].name, "NAME");
  EXPECT_EQ(lower->fields[3].displacement, 19u);
  EXPECT_TRUE(lower->header.version & 0x80);

  EXPECT_FALSE(allocTable("T:\\BAD", 0, 5));
  EXPECT_FALSE(allocTable("T:\\BAD", 6, 5));
  EXPECT_FALSE(allocTable("T:\\TOOLONGNAME", 1, 5));
}

// One case of the field codecs: the value stored with putField and the field's bytes as
// read back after the table was closed and opened again.
struct CodecCase {
  char type;
  int width;
  const char* value;
  int32_t length;  // kNulTerminated or a byte count
  std::string stored;
};

TEST(TableFile, FieldCodecsStoreByType) {
  const std::vector<CodecCase> cases = {
      {'C', 5, "abc", kNulTerminated, "abc  "},
      {'C', 3, "abcdef", kNulTerminated, "abc"},
      {'C', 5, "ab\0cd", 5, std::string("ab\0cd", 5)},
      {'C', 5, "abcdef", 2, "ab   "},
      {'N', 5, "123456", kNulTerminated, "*****"},
      {'N', 5, " 42", kNulTerminated, "   42"},
      {'N', 5, "   12345", kNulTerminated, "12345"},
      {'N', 5, "-1.5", kNulTerminated, " -1.5"},
      {'D', 8, "12/21/26", kNulTerminated, "12/21/26"},
      {'D', 8, "  1/2/26", kNulTerminated, "1/2/26  "},
      {'D', 8, "12/21/2026", kNulTerminated, "12/21/20"},
      {'L', 1, "yes", kNulTerminated, "F"},
      {'L', 1, "True", kNulTerminated, "T"},
      {'L', 1, "t", kNulTerminated, "T"},
      {'L', 1, "", kNulTerminated, "F"},
      {'S', 6, "ab", kNulTerminated, std::string("ab\0   ", 6)},  // the NUL is copied
      {'S', 3, "abcdef", kNulTerminated, "abc"},
      {'S', 6, "xy", 2, "xy    "},  // the rest is left as it was
      {'2', 0, "\x34\x12", 2, "\x34\x12"},
      {'4', 0, "\x01\x02\x03\x04\x05", 5, "\x01\x02\x03\x04"},
      {'F', 8, "\x00\x00\x00\x00\x00\x00\xF0\x3F", 8, std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
  };
  testsupport::TempDrive drive;
  for (size_t index = 0; index < cases.size(); ++index) {
    const CodecCase& c = cases[index];
    SCOPED_TRACE("case " + std::to_string(index) + " type " + c.type + " value " + c.value);
    const std::string path = drive.path("CODEC" + std::to_string(index) + ".DB");
    ASSERT_EQ(createTable(path, {{"BEFORE", 'C', 2}, {"F", c.type, c.width}, {"AFTER", 'C', 2}}), 0);
    {
      TablePtr table = openTable(path.c_str(), kShared);
      ASSERT_TRUE(table);
      ASSERT_EQ(appendRecords(*table, 1), 1);
      ASSERT_EQ(putField(*table, 1, "<<", 2), 1);
      ASSERT_EQ(putField(*table, 3, ">>", 2), 1);
      ASSERT_EQ(putField(*table, 2, c.value, c.length), 1);
      ASSERT_EQ(closeTable(std::move(table)), 0);
    }
    TablePtr table = openTable(path.c_str(), kShared);
    ASSERT_TRUE(table);
    const int width = getFieldWidth(*table, 2);
    std::vector<char> buffer(static_cast<size_t>(width) + 1, '#');
    ASSERT_EQ(getFieldText(*table, 2, buffer), width);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(width)), c.stored);
    EXPECT_EQ(buffer[static_cast<size_t>(width)], '\0');  // every field text ends with a NUL
    EXPECT_EQ(text(*table, 1), "<<");                     // neighbours untouched
    EXPECT_EQ(text(*table, 3), ">>");
  }
}

TEST(TableFile, VirtualFieldsHoldNothing) {
  testsupport::TempDrive drive;
  ASSERT_EQ(createTable(drive.path("V.DB"), {{"A", 'C', 3}, {"V", 'V', 9}, {"B", 'C', 2}}), 0);
  TablePtr table = openTable(drive.path("V.DB").c_str(), kShared);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->header.recordLength, 6);
  ASSERT_EQ(appendRecords(*table, 1), 1);
  EXPECT_EQ(putField(*table, 2, "ignored", kNulTerminated), 0);
  EXPECT_EQ(getFieldDataSize(*table, 2), 0);
  EXPECT_EQ(text(*table, 2), "");
  EXPECT_EQ(table->fields[2].displacement, 3u);
}

TEST(TableFile, FieldsAfterAVirtualFieldFollowTheFieldsBeforeIt) {
  testsupport::TempDrive drive;
  // A raw type keeps the stored layout at open, so the layout made at definition counts.
  const std::string path = drive.path("VRAW.DB");
  ASSERT_EQ(createTable(path, {{"A", 'C', 3}, {"V", 'V'}, {"R", 'S', 2}, {"W", 'V'}, {"B", 'C', 1}}), 0);
  TablePtr table = openTable(path.c_str(), kShared);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->fields[1].displacement, 0u);
  EXPECT_EQ(table->fields[2].displacement, 3u);
  EXPECT_EQ(table->fields[4].displacement, 5u);
  ASSERT_EQ(appendRecords(*table, 1), 1);
  ASSERT_EQ(putField(*table, 1, "abc", 3), 1);
  ASSERT_EQ(putField(*table, 3, "xy", 2), 1);
  ASSERT_EQ(putField(*table, 5, "z", 1), 1);
  EXPECT_EQ(text(*table, 1), "abc");
  EXPECT_EQ(text(*table, 3), "xy");
  EXPECT_EQ(text(*table, 5), "z");
}

TEST(TableFile, StoredLayoutIsKeptOnlyWithOtherTypes) {
  testsupport::TempDrive drive;
  // Two tables whose second field overlaps the first: with a raw type the stored
  // displacement stands; with standard types only, open lays the fields out again.
  for (char type : {'S', 'C'}) {
    SCOPED_TRACE(type);
    const std::string path = drive.path(std::string("LAYOUT") + type + ".DB");
    TablePtr table = allocTable(path.c_str(), 2, 6);
    ASSERT_TRUE(table);
    ASSERT_EQ(defineField(*table, 1, "A", 'C', 4, 0, 0), 0);
    ASSERT_EQ(defineField(*table, 2, "B", type, 2, 0, 1), 0);
    ASSERT_EQ(createTableFiles(*table), 0);
    ASSERT_EQ(closeTable(std::move(table)), 0);
    table = openTable(path.c_str(), kShared);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->fields[1].displacement, type == 'S' ? 1u : 4u);
    ASSERT_EQ(appendRecords(*table, 1), 1);
    ASSERT_EQ(putField(*table, 1, "wxyz", 4), 1);
    EXPECT_EQ(text(*table, 2), type == 'S' ? "xy" : "  ");
  }
}

TEST(TableFile, AppendOverwritesEndMarkerAndPositionsFollowTheRules) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("POS.DB");
  ASSERT_EQ(createTable(path, {{"ID", 'N', 4}, {"NAME", 'C', 6}}), 0);
  TablePtr table = openTable(path.c_str(), kExclusive);
  ASSERT_TRUE(table);
  EXPECT_TRUE(tableEof(*table));  // empty: record 1 lies past the end
  EXPECT_EQ(tableRecNo(*table), 1);
  for (int id = 1; id <= 40; ++id) {
    ASSERT_EQ(appendRecords(*table, 1), 1);
    EXPECT_EQ(tableRecNo(*table), id);
    ASSERT_EQ(putField(*table, 1, std::to_string(id).c_str(), kNulTerminated), 1);
    ASSERT_EQ(putField(*table, 2, ("n" + std::to_string(id)).c_str(), kNulTerminated), 1);
  }
  EXPECT_EQ(tableRecordCount(*table), 40u);

  gotoRecord(*table, 0);
  EXPECT_TRUE(tableBof(*table));
  EXPECT_TRUE(tableIsBlank(*table));
  EXPECT_EQ(text(*table, 2), "      ");
  EXPECT_EQ(putField(*table, 2, "x", 1), 0);
  EXPECT_EQ(deleteRecord(*table), 0);
  gotoRecord(*table, 41);
  EXPECT_TRUE(tableEof(*table));
  EXPECT_EQ(tableRecNo(*table), 41);
  gotoRecord(*table, 1000);
  EXPECT_EQ(tableRecNo(*table), 41);

  // Walk backwards and forwards across the cache window.
  gotoRecord(*table, 40);
  for (int id = 40; id >= 1; --id) {
    ASSERT_EQ(text(*table, 1), (id < 10 ? "   " : "  ") + std::to_string(id));
    ASSERT_EQ(checkTableState(*table), "");
    skipRecords(*table, -1);
  }
  EXPECT_TRUE(tableBof(*table));
  EXPECT_EQ(checkTableState(*table), "");
  for (int32_t target : {3, 41, 0, 40, 1, 200, -5, 38}) {
    gotoRecord(*table, target);
    ASSERT_EQ(checkTableState(*table), "") << target;
  }
  gotoRecord(*table, 7);
  EXPECT_EQ(deleteRecord(*table), 1);
  EXPECT_EQ(isDeleted(*table), 1);
  gotoRecord(*table, 8);
  EXPECT_EQ(deleteRecord(*table), 1);
  EXPECT_EQ(recallRecord(*table), 1);
  ASSERT_EQ(closeTable(std::move(table)), 0);

  std::vector<unsigned char> bytes = hostBytes(drive.hostPath("POS.DB"));
  const size_t headerLength = 32 * 3 + 1;
  EXPECT_EQ(bytes.size(), headerLength + 40 * 11);  // the 0x1A was overwritten, nothing after
  EXPECT_EQ(bytes[4], 40);
  EXPECT_EQ(bytes[headerLength + 6 * 11], '*');
  EXPECT_EQ(bytes[headerLength + 7 * 11], ' ');
  EXPECT_EQ(std::string(bytes.begin() + headerLength + 11, bytes.begin() + headerLength + 22), "    2n2    ");

  table = openTable(path.c_str(), kShared);
  ASSERT_TRUE(table);
  gotoRecord(*table, 7);
  EXPECT_EQ(isDeleted(*table), 1);
  EXPECT_EQ(text(*table, 2), "n7    ");
}

TEST(TableFile, RecordImagesAndFieldParts) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("IMG.DB");
  ASSERT_EQ(createTable(path, {{"A", 'C', 4}, {"N", 'N', 3}}), 0);
  TablePtr table = openTable(path.c_str(), kExclusive);
  ASSERT_TRUE(table);
  ASSERT_EQ(appendRecords(*table, 2), 1);
  EXPECT_EQ(tableRecNo(*table), 1);
  ASSERT_EQ(putRecordImage(*table, std::string_view("abcd 12")), 1);
  std::vector<char> image(7);
  ASSERT_EQ(getRecordImage(*table, image), 1);
  EXPECT_EQ(std::string(image.begin(), image.end()), "abcd 12");
  EXPECT_EQ(getRecordImage(*table, std::span<char>(image).first(6)), 0);
  gotoRecord(*table, 2);
  ASSERT_EQ(putRecordImage(*table, image), 1);
  EXPECT_EQ(text(*table, 2), " 12");

  char part[8];
  EXPECT_EQ(getFieldPart(*table, 1, part, 1, 99), 3);
  EXPECT_STREQ(part, "bcd");
  EXPECT_EQ(getFieldPart(*table, 1, part, 9, 1), 0);
  EXPECT_STREQ(part, "");
  EXPECT_EQ(getFieldText(*table, 9, part), 0);  // no such field
  gotoRecord(*table, 3);
  ASSERT_EQ(getRecordImage(*table, image), 1);
  EXPECT_EQ(std::string(image.begin(), image.end()), "       ");
  EXPECT_EQ(putRecordImage(*table, image), 0);
}

// Writes a valid two-field table with three records and returns its bytes.
std::vector<unsigned char> sampleTable(testsupport::TempDrive& drive, const std::string& name) {
  EXPECT_EQ(createTable(drive.path(name), {{"A", 'C', 4}, {"B", 'N', 3}}), 0);
  TablePtr table = openTable(drive.path(name).c_str(), kExclusive);
  EXPECT_TRUE(table);
  EXPECT_EQ(appendRecords(*table, 3), 1);
  EXPECT_EQ(closeTable(std::move(table)), 0);
  return hostBytes(drive.hostPath(name));
}

TEST(TableFile, DamagedFilesAreRefusedAtOpen) {
  testsupport::TempDrive drive;
  const std::vector<unsigned char> good = sampleTable(drive, "GOOD.DB");
  ASSERT_EQ(good.size(), 97u + 3 * 8);
  ASSERT_TRUE(openTable(drive.path("GOOD.DB").c_str(), kShared));

  struct Damage {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> apply;
  };
  const std::vector<Damage> damages = {
      {"version 4", [](auto& b) { b[0] = 0x04; }},
      {"header cut short", [](auto& b) { b.resize(20); }},
      {"descriptors cut short", [](auto& b) { b.resize(50); }},
      {"header length off by one", [](auto& b) { b[8] = 98; }},
      {"header length of an extra descriptor", [](auto& b) { b[8] = 97 + 32; }},
      {"header length too small", [](auto& b) { b[8] = 33, b[9] = 0; }},
      {"no 0x0D after the descriptors", [](auto& b) { b[96] = 0; }},
      {"field wider than the record", [](auto& b) { b[32 + 32 + 16] = 9; }},
      {"wide C field past the record", [](auto& b) { b[32 + 17] = 1; }},
      {"stored displacement past the record", [](auto& b) { b[0] |= 0x20, b[32 + 32 + 12] = 200; }},
      {"record length 1", [](auto& b) { b[10] = 1, b[11] = 0; }},
      {"count larger than the file", [](auto& b) { b[4] = 4; }},
      {"huge count", [](auto& b) { b[7] = 0x80; }},
      {"memo file missing", [](auto& b) { b[0] |= 0x80; }},
      {"blob file missing", [](auto& b) { b[0] |= 0x40; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<unsigned char> bytes = good;
    damage.apply(bytes);
    putHostBytes(drive.hostPath("BAD.DB"), bytes);
    std::string error;
    EXPECT_FALSE(openTable(drive.path("BAD.DB").c_str(), kShared, &error));
    EXPECT_NE(error.find("BAD.DB"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(openTable(drive.path("NONE.DB").c_str(), kShared, &error));
  EXPECT_FALSE(error.empty());

  // A blob file with a wrong magic.
  ASSERT_EQ(createTable(drive.path("BL.DB"), {{"D", 'B'}}), 0);
  std::vector<unsigned char> blob = hostBytes(drive.hostPath("BL.BLB"));
  blob[0] = 0;
  putHostBytes(drive.hostPath("BL.BLB"), blob);
  EXPECT_FALSE(openTable(drive.path("BL.DB").c_str(), kShared));
}

TEST(TableFile, ExclusiveCacheWritesBackEveryChangedRecord) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("CACHE.DB");
  ASSERT_EQ(createTable(path, {{"V", 'C', 9}}), 0);
  TablePtr table = openTable(path.c_str(), funcky::kOpenReadWrite);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->cacheCapacity, 2048 / 10 + 1);
  ASSERT_EQ(appendRecords(*table, 500), 1);
  for (int record = 1; record <= 500; record += 3) {
    gotoRecord(*table, record);
    ASSERT_EQ(putField(*table, 1, ("r" + std::to_string(record)).c_str(), kNulTerminated), 1);
  }
  ASSERT_EQ(closeTable(std::move(table)), 0);
  table = openTable(path.c_str(), kShared);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->cacheCapacity, 2048 / 10 + 1);  // shared tables read windows too (for scans)
  for (int record = 1; record <= 500; ++record) {
    gotoRecord(*table, record);
    const std::string expected = record % 3 == 1 ? "r" + std::to_string(record) : "";
    ASSERT_EQ(text(*table, 1), expected + std::string(9 - expected.size(), ' ')) << record;
  }
}

// A shared table reads windows of records but trusts them only for a scan's next record:
// another workstation's change is seen after any other move and on a locked record, a
// change writes back only its own record, and records appended meanwhile are seen.
TEST(TableFile, SharedWindowsKeepOtherWorkstationsChanges) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("WIN.DB");
  ASSERT_EQ(createTable(path, {{"V", 'C', 9}}), 0);
  TablePtr mine = openTable(path.c_str(), kShared);
  TablePtr theirs = openTable(path.c_str(), kShared);
  ASSERT_TRUE(mine && theirs && mine->lock.shared);
  ASSERT_EQ(appendRecords(*theirs, 5), 1);
  for (int record = 1; record <= 5; ++record) {
    gotoRecord(*theirs, record);
    ASSERT_EQ(putField(*theirs, 1, ("old" + std::to_string(record)).c_str(), kNulTerminated), 1);
  }
  ASSERT_EQ(flushTable(*theirs), 1);
  auto change = [&](int record, const char* value) {
    gotoRecord(*theirs, record);
    ASSERT_EQ(putField(*theirs, 1, value, kNulTerminated), 1);
    ASSERT_EQ(flushTable(*theirs), 1);
  };

  gotoRecord(*mine, 1);  // reads a window of records 1..5
  EXPECT_EQ(text(*mine, 1), "old1     ");
  change(3, "theirs3");
  gotoRecord(*mine, 3);  // not the next record: read again
  EXPECT_EQ(text(*mine, 1), "theirs3  ");
  change(2, "theirs2");
  gotoRecord(*mine, 2);
  EXPECT_EQ(text(*mine, 1), "theirs2  ");

  // My change of record 2 writes record 2 alone: their later change of 3 survives.
  ASSERT_EQ(putField(*mine, 1, "mine2", kNulTerminated), 1);
  change(3, "again3");
  gotoRecord(*mine, 3);
  ASSERT_EQ(flushTable(*mine), 1);
  TablePtr reader = openTable(path.c_str(), kShared);
  ASSERT_TRUE(reader);
  gotoRecord(*reader, 2);
  EXPECT_EQ(text(*reader, 1), "mine2    ");
  gotoRecord(*reader, 3);
  EXPECT_EQ(text(*reader, 1), "again3   ");

  // A record under my lock is read fresh even on the way through a scan.
  gotoRecord(*mine, 3);
  gotoRecord(*mine, 4);
  ASSERT_EQ(tableUnlock(*theirs), 1);              // their appended records stayed locked
  ASSERT_EQ(tableLockCurrentRecord(*mine, 2), 1);  // records 4 and 5
  gotoRecord(*mine, 3);
  change(4, "theirs4");
  gotoRecord(*mine, 4);
  EXPECT_EQ(text(*mine, 1), "theirs4  ");
  ASSERT_EQ(tableUnlock(*mine), 1);

  // Records appended by the other workstation are seen by a scan.
  ASSERT_EQ(appendRecords(*theirs, 1), 1);
  ASSERT_EQ(putField(*theirs, 1, "new6", kNulTerminated), 1);
  ASSERT_EQ(flushTable(*theirs), 1);
  gotoRecord(*mine, 5);
  skipRecords(*mine, 1);
  EXPECT_EQ(tableRecNo(*mine), 6);
  EXPECT_EQ(text(*mine, 1), "new6     ");
}

TEST(TableFile, RandomMovesAndStoresMatchAnOracle) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("MODEL.DB");
  ASSERT_EQ(createTable(path, {{"K", 'C', 7}, {"N", 'N', 4}}), 0);
  std::mt19937 random(1221);
  std::vector<std::string> oracle;  // the record image (delete byte first) of every record
  TablePtr table = openTable(path.c_str(), funcky::kOpenReadWrite);  // many records cached
  ASSERT_TRUE(table);
  for (int step = 0; step < 1500; ++step) {
    const int count = static_cast<int>(oracle.size());
    switch (random() % 6) {
      case 0:
        ASSERT_EQ(appendRecords(*table, 1 + random() % 3), 1);
        while (static_cast<int>(oracle.size()) < static_cast<int>(tableRecordCount(*table)))
          oracle.push_back(std::string(12, ' '));
        break;
      case 1:
        gotoRecord(*table, static_cast<int32_t>(random() % (count + 3)) - 1);
        break;
      case 2:
        skipRecords(*table, static_cast<int32_t>(random() % 9) - 4);
        break;
      default: {
        const int32_t record = tableRecNo(*table);
        const bool onRecord = !tableIsBlank(*table);
        const std::string value = std::to_string(random() % 100000);
        const int what = static_cast<int>(random() % 3);
        const int stored = what == 0   ? putField(*table, 1, value.c_str(), kNulTerminated)
                           : what == 1 ? putField(*table, 2, value.substr(0, 4).c_str(), kNulTerminated)
                                       : deleteRecord(*table);
        ASSERT_EQ(stored, onRecord ? 1 : 0);
        if (!onRecord) break;
        std::string& image = oracle[static_cast<size_t>(record - 1)];
        if (what == 0) image.replace(1, 7, (value + "       ").substr(0, 7));
        if (what == 1)
          image.replace(8, 4, std::string(4 - value.substr(0, 4).size(), ' ') + value.substr(0, 4));
        if (what == 2) image[0] = '*';
      }
    }
    ASSERT_EQ(checkTableState(*table), "") << "step " << step;
    if (!tableIsBlank(*table)) {
      const std::string& image = oracle[static_cast<size_t>(tableRecNo(*table) - 1)];
      ASSERT_EQ(text(*table, 1) + text(*table, 2), image.substr(1)) << "step " << step;
      ASSERT_EQ(isDeleted(*table), image[0] == '*' ? 1 : 0);
    }
  }
  ASSERT_EQ(closeTable(std::move(table)), 0);
  const std::vector<unsigned char> bytes = hostBytes(drive.hostPath("MODEL.DB"));
  std::string records(bytes.begin() + 32 * 3 + 1, bytes.end());
  std::string expected;
  for (const std::string& image : oracle) expected += image;
  EXPECT_EQ(records, expected);
}

TEST(TableFileShared, TwoProcessesAppendWithoutLosingRecords) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("SHARED.DB");
  ASSERT_EQ(createTable(path, {{"WHO", 'C', 1}, {"SEQ", 'N', 6}, {"NOTE", 'M'}}), 0);
  constexpr int kPerProcess = 150;
  auto appender = [&](char who) {
    return [&, who]() {
      TablePtr table = openTable(path.c_str(), kShared);
      if (!table || !table->lock.shared) return false;
      for (int seq = 1; seq <= kPerProcess; ++seq) {
        if (appendRecords(*table, 1) != 1) return false;
        const std::string number = std::to_string(seq);
        if (!putField(*table, 1, &who, 1) || !putField(*table, 2, number.c_str(), kNulTerminated))
          return false;
        const std::string note = std::string(1, who) + number;
        if (!putField(*table, 3, note.c_str(), kNulTerminated)) return false;
        if (!flushTable(*table)) return false;
      }
      return closeTable(std::move(table)) == 0;
    };
  };
  const int first = testsupport::startChild(appender('A'));
  const int second = testsupport::startChild(appender('B'));
  ASSERT_EQ(testsupport::waitChild(first), 0);
  ASSERT_EQ(testsupport::waitChild(second), 0);

  TablePtr table = openTable(path.c_str(), kShared);
  ASSERT_TRUE(table);
  ASSERT_EQ(tableRecordCount(*table), 2u * kPerProcess);
  std::set<std::string> seen;
  for (int record = 1; record <= 2 * kPerProcess; ++record) {
    gotoRecord(*table, record);
    std::string who = text(*table, 1);
    std::string seq = text(*table, 2);
    const std::string key = who + std::to_string(std::stoi(seq));
    EXPECT_EQ(text(*table, 3), key) << "record " << record;
    EXPECT_TRUE(seen.insert(key).second) << key;
  }
  EXPECT_EQ(seen.size(), 2u * kPerProcess);
}

TEST(TableFileShared, CountFollowsTheFileAndRecordLocksMove) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("LOCKS.DB");
  ASSERT_EQ(createTable(path, {{"X", 'C', 2}}), 0);
  TablePtr mine = openTable(path.c_str(), kShared);
  TablePtr theirs = openTable(path.c_str(), kShared);
  ASSERT_TRUE(mine && theirs);
  ASSERT_EQ(appendRecords(*theirs, 12), 1);
  gotoRecord(*mine, 12);  // past the count it knew: recounted from the file size
  EXPECT_FALSE(tableEof(*mine));
  EXPECT_EQ(tableRecNo(*mine), 12);
  EXPECT_EQ(tableRecordCount(*mine), 12u);
  ASSERT_EQ(appendRecords(*mine, 1), 1);
  EXPECT_EQ(tableRecNo(*mine), 13);
  ASSERT_EQ(tableUnlock(*mine), 1);
  ASSERT_EQ(tableUnlock(*theirs), 1);

  gotoRecord(*mine, 5);
  ASSERT_EQ(tableLockCurrentRecord(*mine, 1), 1);
  gotoRecord(*theirs, 5);
  EXPECT_EQ(tableLockCurrentRecord(*theirs, 1), 0);
  gotoRecord(*mine, 9);
  ASSERT_EQ(tableLockCurrentRecord(*mine, 1), 1);  // replaces the lock of record 5
  EXPECT_EQ(tableLockCurrentRecord(*theirs, 1), 1);
  EXPECT_EQ(tableLockFile(*mine), 0);  // the other holds record 5
  ASSERT_EQ(tableUnlock(*theirs), 1);
  EXPECT_EQ(tableLockFile(*mine), 1);
  EXPECT_EQ(tableUnlock(*mine), 1);
  EXPECT_FALSE(mine->lock.lockHeld);

  // Before the first record there is nothing to lock; the header byte stays free for appends.
  gotoRecord(*mine, 0);
  EXPECT_EQ(tableLockCurrentRecord(*mine, 1), 0);
  EXPECT_FALSE(mine->lock.lockHeld);
  EXPECT_EQ(appendRecords(*theirs, 1), 1);
}

TEST(TableFileShared, AppendWaitsForTheHeaderLockAndGivesUpCleanly) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("WAIT.DB");
  ASSERT_EQ(createTable(path, {{"X", 'C', 2}}), 0);
  TablePtr holder = openTable(path.c_str(), kShared);
  TablePtr appender = openTable(path.c_str(), kShared);
  ASSERT_TRUE(holder && appender);
  ASSERT_EQ(lockHeader(holder->dataFile, holder->lock, 1), 1);
  {
    tabletest::ScopedWaitLimit shortWait(std::chrono::milliseconds(50));
    // The wait lets the script scheduler run other tasks between tries.
    static int yields;
    yields = 0;
    setLockYieldHook([] {
      ++yields;
      return 1;
    });
    EXPECT_EQ(appendRecords(*appender, 1), 0);
    setLockYieldHook(nullptr);
    EXPECT_GT(yields, 0);
  }
  EXPECT_EQ(tableRecordCount(*appender), 0u);
  EXPECT_EQ(hostBytes(drive.hostPath("WAIT.DB")).size(), 32u + 32 + 2);  // nothing written

  // Released while the appender waits: the append goes through, even with the largest
  // wait limit (meaning "no limit"), whose deadline would not fit the clock.
  // The child tells through a pipe, from the lock wait's yield, that it is waiting.
  static int waitingPipe[2];
  ASSERT_EQ(::pipe(waitingPipe), 0);
  int child = 0;
  {
    tabletest::ScopedWaitLimit noLimit(std::chrono::milliseconds::max());
    child = testsupport::startChild([&] {
      ::close(waitingPipe[0]);
      setLockYieldHook([] {
        if (waitingPipe[1] >= 0) {
          [[maybe_unused]] const ssize_t written = ::write(waitingPipe[1], "w", 1);
          ::close(waitingPipe[1]);  // a failed write shows as the end of the pipe
          waitingPipe[1] = -1;
        }
        return 1;
      });
      TablePtr table = openTable(path.c_str(), kShared);
      return table && appendRecords(*table, 1) == 1 && closeTable(std::move(table)) == 0;
    });
  }
  ::close(waitingPipe[1]);
  char waiting = 0;
  ASSERT_EQ(::read(waitingPipe[0], &waiting, 1), 1);
  ::close(waitingPipe[0]);
  ASSERT_EQ(lockHeader(holder->dataFile, holder->lock, 0), 1);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  EXPECT_EQ(tableRecordCount(*holder), 1u);
}

}  // namespace
