// Object records in a base directory with the real stores and resource table: round trips
// in every home byte for byte, the default header, tokens and sources, damaged and short
// records, the size limit, creation and copies, the event-object blocks and the rights rule
// on every write path.
#include "menus/object_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "menus/painting.h"
#include "picture_files.h"
#include "records_fixture.h"
#include "script/engine.h"
#include "script/image/image.h"
#include "script/units.h"
#include "shell/config.h"
#include "shell/rights.h"
#include "shell/sysblock_format.h"
#include "win16/user.h"

namespace corvane::menus {
namespace {

using testing::RecordsFixture;

// A sound compiled image of `text`.
std::vector<uint8_t> compiledToken(const std::string& text) {
  script::Engine engine;
  EXPECT_EQ(script::InitEngine(engine), 1);
  std::string source = text;
  const std::vector<std::byte> image = script::BuildCompiledImage(engine, "TEST", source.data(), 100);
  script::FreeScriptUnits(engine);
  script::FreeEngine(engine);
  EXPECT_FALSE(image.empty());
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  return {bytes, bytes + image.size()};
}

ObjectHeader sampleHeader(const std::string& id) {
  ObjectHeader header;
  header.setId(id);
  header.setText("Sample " + id);
  header.setCategory(2);
  header.setAccessLevel(3);
  header.setRights(0x0102);
  header.setStyle(kLookTextIcon | kBorder3D);
  header.setOptions(kOptionMoveable | kEventSingleClick);
  header.setIconFile("SAMPLE.ICO");
  header.setIconIndex(4);
  header.setRect({-5, 10, 120, 90});
  header.setBackColour(0x00112233);
  header.setTextColour(0x00445566);
  header.font()[0] = 0xF4;  // a height of -12
  header.font()[1] = 0xFF;
  header.setDialect(2);
  return header;
}

// 254 + token + source, the lengths set.
std::vector<uint8_t> recordOf(ObjectHeader header, const std::vector<uint8_t>& token,
                              const std::string& source) {
  header.setTokenLength(static_cast<uint16_t>(token.size()));
  header.setSourceLength(static_cast<uint16_t>(source.empty() ? 0 : source.size() + 1));
  std::vector<uint8_t> record(header.bytes.begin(), header.bytes.end());
  record.insert(record.end(), token.begin(), token.end());
  if (!source.empty()) record.insert(record.end(), source.c_str(), source.c_str() + source.size() + 1);
  return record;
}

struct ObjectRecords : RecordsFixture {
  void SetUp() override {
    RecordsFixture::SetUp();
    grant(0, true);  // most cases write public and shared objects
  }
};

TEST_F(ObjectRecords, RoundTripsInEveryHomeByteForByte) {
  const std::vector<uint8_t> token = compiledToken("x = 1\r\n");
  // Lower-case IDs are stored and found upper-cased; event names go to their blocks.
  for (const std::string id : {"o3101", "o2102", "o1103", "_USER_EVENT", "_FM_EVENT", "_WS_EVENT"}) {
    SCOPED_TRACE(id);
    for (const bool full : {false, true}) {
      const ObjectHeader given = sampleHeader(id);
      const std::string source = full ? "msgbox(0, 'hi', 'x', 0)" : "";
      ASSERT_EQ(SetObjectComponents(given, full ? source.c_str() : nullptr,
                                    full ? std::span<const uint8_t>(token) : std::span<const uint8_t>()),
                1);
      ObjectHeader expectedHeader = given;
      expectedHeader.setId(funcky::textUpper(id));
      const std::vector<uint8_t> expected =
          recordOf(expectedHeader, full ? token : std::vector<uint8_t>{}, source);
      EXPECT_EQ(expected.size(), full ? 254 + token.size() + source.size() + 1 : 254u);

      ObjectHeader header;
      std::optional<std::string> gotSource;
      std::vector<uint8_t> gotToken;
      ASSERT_EQ(GetObjectComponents(id, header, gotSource, gotToken), 1);
      EXPECT_EQ(header.bytes, ObjectHeader::FromBytes(expected).bytes);
      EXPECT_EQ(gotSource, full ? std::optional<std::string>(source) : std::nullopt);
      EXPECT_EQ(gotToken, full ? token : std::vector<uint8_t>{});
      if (id[0] == 'o') {
        std::vector<uint8_t> record;
        ASSERT_EQ(GetObjectRecord(id, record), 1);
        EXPECT_EQ(record, expected);
      }
    }
  }
  // The homes: a private block named by the ID, a padded table key, the event blocks.
  shell::GlobalState& g = shell::globals();
  EXPECT_EQ(readBlock(g.userFile, "O3101").size(), 254 + token.size() + 24);
  shell::ResourceFileRecord table;
  ASSERT_EQ(shell::ReadResourceRecord("O2102", table), 1);
  EXPECT_EQ(table.id, "O2102");
  EXPECT_EQ(table.desc, "Sample o2102");
  EXPECT_EQ(table.data.size(), 254u - 104 + token.size() + 24);
  EXPECT_FALSE(readBlock(g.userFile, "_USER_EVENT").empty());
  EXPECT_FALSE(readBlock(g.systemFile, "_FM_EVENT").empty());
}

TEST_F(ObjectRecords, ABareHeaderIsStoredWithoutLengthsItDoesNotHold) {
  ObjectHeader header = sampleHeader("O3200");
  header.setTokenLength(500);
  header.setSourceLength(20);
  ASSERT_EQ(SetObjectRecord(header.bytes), 1);
  std::vector<uint8_t> record;
  ASSERT_EQ(GetObjectRecord("O3200", record), 1);
  EXPECT_EQ(record.size(), 254u);
  EXPECT_EQ(ObjectHeader::FromBytes(record).tokenLength(), 0);
  EXPECT_EQ(ObjectHeader::FromBytes(record).sourceLength(), 0);
  ObjectHeader got;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  ASSERT_EQ(GetObjectComponents("O3200", got, source, token), 1);
  EXPECT_FALSE(source.has_value());
  EXPECT_TRUE(token.empty());
}

TEST_F(ObjectRecords, TheDefaultHeaderIsMadeOnceAndNeverCarriesAnIdOrLengths) {
  const auto units = w16::GetDialogBaseUnits();
  const int w = w16::LOWORD(units), hh = w16::HIWORD(units);
  std::vector<std::byte> golden(254);
  const auto b = std::span(golden);
  base::putU16(b, 82, 1);
  base::putU16(b, 84, 1);
  base::putU16(b, 110, 0x0084);
  base::putU16(b, 112, 0x100D);
  for (size_t i = 0; i < 10; ++i) golden[114 + i] = std::byte("defobj.ico"[i]);
  base::putI16(b, 182, int16_t(20 * w / 4));
  base::putI16(b, 184, int16_t(30 * hh / 8));
  base::putI16(b, 186, int16_t(20 * w / 4 + 36 * w / 4));
  base::putI16(b, 188, int16_t(30 * hh / 8 + 37 * hh / 8));
  base::putU32(b, 190, 0x00808080);
  const auto* goldenBytes = reinterpret_cast<const uint8_t*>(golden.data());

  ObjectHeader header;
  ASSERT_EQ(GetDefObjectRecord(header), 1);
  EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), goldenBytes));
  EXPECT_EQ(readBlock(shell::globals().userFile, "Uobjdef"),
            std::vector<uint8_t>(goldenBytes, goldenBytes + 254));
  EXPECT_EQ(auditTexts(), std::vector<std::string>{"Adding DEFAULT OBJECT data block to USER DATA FILE"});

  // A stored default with an ID and lengths still gives a clean header, without a new line.
  ObjectHeader stored = sampleHeader("O3999");
  stored.setTokenLength(40);
  stored.setSourceLength(7);
  ASSERT_EQ(SetDefObjectRecord(stored), 1);
  ASSERT_EQ(GetDefObjectRecord(header), 1);
  EXPECT_EQ(header.id(), "");
  EXPECT_EQ(header.tokenLength(), 0);
  EXPECT_EQ(header.sourceLength(), 0);
  EXPECT_EQ(header.text(), "Sample O3999");
  EXPECT_EQ(admin.audit.size(), 1u);
}

TEST_F(ObjectRecords, SourceTokenAndHeaderAreReplacedSeparately) {
  const std::vector<uint8_t> token = compiledToken("y = 2\r\n");
  ASSERT_EQ(SetObjectComponents(sampleHeader("O2300"), "y = 2", token), 1);

  ObjectHeader header = sampleHeader("O2300");
  header.setText("Renamed");
  ASSERT_EQ(SetObjectHeader(header), 1);
  std::vector<uint8_t> gotToken;
  ASSERT_EQ(GetObjectToken("o2300", gotToken), 1);
  EXPECT_EQ(gotToken, token);

  ASSERT_EQ(SetObjectSource("O2300", "y = 3"), 1);  // drops the token: compiled again
  ObjectHeader got;
  std::optional<std::string> source;
  ASSERT_EQ(GetObjectComponents("O2300", got, source, gotToken), 1);
  EXPECT_EQ(got.text(), "Renamed");
  EXPECT_EQ(source, "y = 3");
  EXPECT_TRUE(gotToken.empty());
  EXPECT_EQ(got.tokenLength(), 0);

  ASSERT_EQ(SetObjectToken("O2300", token), 1);
  ASSERT_EQ(GetObjectComponents("O2300", got, source, gotToken), 1);
  EXPECT_EQ(source, "y = 3");
  EXPECT_EQ(gotToken, token);

  EXPECT_EQ(SetObjectSource("O2399", "z"), 0);  // no such object
}

TEST_F(ObjectRecords, TableRecordsComeBackWithoutTheirPadding) {
  ObjectHeader header = sampleHeader("O2400");
  header.setIconFile("PADDED.ICO      ");
  shell::ResourceFileRecord padded = ResourceRecordOf(recordOf(header, {}, ""));
  padded.desc = "Padded text        ";
  ASSERT_EQ(shell::WriteResourceRecord(padded), 1);
  ASSERT_EQ(GetObjectHeader("O2400", header), 1);
  EXPECT_EQ(header.id(), "O2400");
  EXPECT_EQ(header.text(), "Padded text");
  EXPECT_EQ(header.iconFile(), "PADDED.ICO");
}

TEST_F(ObjectRecords, StoringAnExistingPublicKeyReplacesItsRecord) {
  ASSERT_EQ(SetObjectComponents(sampleHeader("O2500"), "a", {}), 1);
  ASSERT_EQ(SetObjectComponents(sampleHeader("o2500"), "bb", {}), 1);
  EXPECT_EQ(shell::ListResourceIds('O'), std::vector<std::string>{"O2500"});
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  ASSERT_EQ(GetObjectComponents("O2500", header, source, token), 1);
  EXPECT_EQ(source, "bb");
}

// The table's PASSWORD field is never written by an object store: a record that carries
// one keeps it through a change of its source and of its header.
TEST_F(ObjectRecords, AStoreLeavesTheTablePasswordAsItWas) {
  shell::ResourceFileRecord row = ResourceRecordOf(recordOf(sampleHeader("O2550"), {}, "a"));
  row.password = "KEPT";
  ASSERT_EQ(shell::WriteResourceRecord(row), 1);
  ASSERT_EQ(SetObjectSource("O2550", "bb"), 1);
  ObjectHeader header;
  ASSERT_EQ(GetObjectHeader("O2550", header), 1);
  header.setText("Changed");
  ASSERT_EQ(SetObjectHeader(header), 1);
  ASSERT_EQ(shell::ReadResourceRecord("O2550", row), 1);
  EXPECT_EQ(row.desc, "Changed");
  EXPECT_EQ(row.password, "KEPT");
}

TEST_F(ObjectRecords, DamagedAndShortRecordsAreRefused) {
  const std::vector<uint8_t> good = recordOf(sampleHeader("O3600"), {}, "abc");  // 258 bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 200);
  std::vector<uint8_t> missingSource(good.begin(), good.end() - 1);
  std::vector<uint8_t> extraByte = good;
  extraByte.push_back(0);
  std::vector<uint8_t> bigLengths = good;
  PutWord(bigLengths, objfmt::kTokenLength, 0xFFF0);
  const std::vector<Case> cases = {
      {"short header", shortHeader},
      {"source cut", missingSource},
      {"a byte too many", extraByte},
      {"lengths beyond the block", bigLengths},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Private block and shared table record alike.
    plantBlock(shell::globals().userFile, "O3600", c.bytes);
    std::vector<uint8_t> record;
    EXPECT_EQ(GetObjectRecord("O3600", record), 0);
    ObjectHeader header;
    std::optional<std::string> source;
    std::vector<uint8_t> token;
    EXPECT_EQ(GetObjectComponents("O3600", header, source, token), 0);
    EXPECT_FALSE(source.has_value());

    if (c.bytes.size() >= 104) {
      std::vector<uint8_t> shared = c.bytes;
      SetFieldText(shared, head::kId, head::kIdSize, "O1600");
      ASSERT_EQ(shell::WriteResourceRecord(ResourceRecordOf(shared)), 1);
      EXPECT_EQ(GetObjectRecord("O1600", record), 0);
    }
    // A record whose lengths disagree is not stored either.
    if (c.bytes.size() != 254) {
      EXPECT_EQ(SetObjectRecord(c.bytes), 0);
    }
  }
  plantBlock(shell::globals().userFile, "O3600", good);
  std::vector<uint8_t> record;
  EXPECT_EQ(GetObjectRecord("O3600", record), 1);
}

TEST_F(ObjectRecords, ADamagedTokenIsDroppedAndTheSourceKept) {
  std::vector<uint8_t> token = compiledToken("z = 9\r\n");
  token[token.size() / 2] ^= 0xFF;
  token[0] ^= 0xFF;  // the image's magic
  plantBlock(shell::globals().userFile, "O3650", recordOf(sampleHeader("O3650"), token, "z = 9"));
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> got;
  ASSERT_EQ(GetObjectComponents("O3650", header, source, got), 1);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(source, "z = 9");
}

TEST_F(ObjectRecords, RecordsStopAt65535Bytes) {
  for (const char* id : {"O3700", "O2700"}) {
    SCOPED_TRACE(id);
    const std::string fits(65'535 - 254 - 1, 'x');
    ASSERT_EQ(SetObjectComponents(sampleHeader(id), fits.c_str(), {}), 1);
    std::vector<uint8_t> record;
    ASSERT_EQ(GetObjectRecord(id, record), 1);
    EXPECT_EQ(record.size(), 65'535u);
    const std::string tooLong = fits + "x";
    EXPECT_EQ(SetObjectComponents(sampleHeader(id), tooLong.c_str(), {}), 0);
    EXPECT_EQ(SetObjectSource(id, tooLong.c_str()), 0);
    ASSERT_EQ(GetObjectRecord(id, record), 1);  // the stored record is as it was
    EXPECT_EQ(record.size(), 65'535u);
  }
}

TEST_F(ObjectRecords, IdsThatAreNotObjectsAreRefused) {
  std::vector<uint8_t> record;
  for (const char* id : {"", "M3100", "D2100", "_OTHER_EVENT"}) {
    EXPECT_EQ(GetObjectRecord(id, record), 0) << id;
    EXPECT_EQ(SetObjectComponents(sampleHeader(id), nullptr, {}), 0) << id;
    EXPECT_EQ(DeleteObjectRecord(id), 0) << id;
  }
  EXPECT_EQ(SetObjectComponents(sampleHeader("O4100"), nullptr, {}), 0);  // no such scope
  EXPECT_EQ(GetObjectRecord("_USER_EVENT", record), 0);                   // an event is not an 'O' ID
}

TEST_F(ObjectRecords, DeletingRemovesTheRecordFromItsHome) {
  for (const char* id : {"O3800", "O2800", "O1800"}) {
    ASSERT_EQ(SetObjectComponents(sampleHeader(id), "s", {}), 1);
    EXPECT_EQ(DeleteObjectRecord(funcky::textLower(id)), 1) << id;
    std::vector<uint8_t> record;
    EXPECT_EQ(GetObjectRecord(id, record), 0) << id;
    EXPECT_EQ(DeleteObjectRecord(id), 0) << id;  // missing now
  }
}

TEST_F(ObjectRecords, NewObjectsTakeTheDefaultsAndTheNextCounterValue) {
  const uint32_t before = shell::GetSysDataCounter();
  std::string id;
  ASSERT_EQ(CreateObjectFromAction(id, "Editor", '3', "corvrun('notepad.exe')", "NOTEPAD.EXE"), 1);
  EXPECT_EQ(id, "O3" + std::to_string(before + 1));
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  ASSERT_EQ(GetObjectComponents(id, header, source, token), 1);
  EXPECT_EQ(header.text(), "Editor");
  EXPECT_EQ(header.iconFile(), "NOTEPAD.EXE");
  EXPECT_EQ(header.style(), 0x0084);
  EXPECT_EQ(source, "corvrun('notepad.exe')");

  // An icon file takes the Enhanced Button with a double border at its default size.
  ASSERT_EQ(CreateImageObject(id, "Icon", '2', "x = 1", "F:\\CORVA\\IMAGES\\tool.ico"), 1);
  EXPECT_EQ(id, "O2" + std::to_string(before + 2));
  ASSERT_EQ(GetObjectHeader(id, header), 1);
  const ObjectSize button = GetObjectDefSize(kLookEnhancedButton);
  EXPECT_EQ(header.style(), 0x0404);
  EXPECT_EQ(header.rect().right - header.rect().left, button.width);
  EXPECT_EQ(header.rect().bottom - header.rect().top, button.height);

  // Another picture takes the Graphics look at the image's own size.
  ASSERT_TRUE(h.write_file("F:\\CORVA\\PIC.BMP", testing::BmpFile(4, 9)));
  ASSERT_EQ(CreateImageObject(id, "Picture", '1', nullptr, "F:\\CORVA\\PIC.BMP"), 1);
  ASSERT_EQ(GetObjectHeader(id, header), 1);
  EXPECT_EQ(header.style(), 0x0420);
  EXPECT_EQ(header.rect().right - header.rect().left, 4);
  EXPECT_EQ(header.rect().bottom - header.rect().top, 9);
  EXPECT_EQ(CreateImageObject(id, "Missing", '3', nullptr, "F:\\CORVA\\NONE.BMP"), 0);

  // A copy keeps every byte but the ID, which is new and of the same scope.
  std::vector<uint8_t> original;
  ASSERT_EQ(GetObjectRecord("O3" + std::to_string(before + 1), original), 1);
  std::string copyId;
  ASSERT_EQ(StoreObjectCopy(copyId, original), 1);
  EXPECT_EQ(copyId.substr(0, 2), "O3");
  std::vector<uint8_t> copy;
  ASSERT_EQ(GetObjectRecord(copyId, copy), 1);
  SetFieldText(original, head::kId, head::kIdSize, copyId);
  EXPECT_EQ(copy, original);

  EXPECT_EQ(CreateObjectFromAction(id, "Bad", '4', nullptr, ""), 0);  // no such scope
}

TEST_F(ObjectRecords, ACounterOfZeroCreatesNothingAndIsReported) {
  ASSERT_EQ(storage::deleteResource(shell::globals().systemFile, shell::sysblock::kCounterBlockName), 1);
  recordBoxes();
  std::string id = "unchanged";
  EXPECT_EQ(CreateObjectFromAction(id, "Editor", '3', "x", "A.ICO"), 0);
  EXPECT_EQ(id, "unchanged");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "FILE ERROR");
  std::vector<uint8_t> record(254);
  SetFieldText(record, head::kId, head::kIdSize, "O3900");
  EXPECT_EQ(StoreObjectCopy(id, record), 0);
}

TEST_F(ObjectRecords, EventBlocksBelongToTheirUserAndWorkstation) {
  const std::vector<uint8_t> record = recordOf(sampleHeader("_USER_EVENT"), {}, "i = GetEvent()");
  plantBlock(shell::globals().userFile, "_USER_EVENT", record);
  std::vector<uint8_t> got;
  EXPECT_EQ(GetUserEventBlock("tester", got), 1);
  EXPECT_EQ(got, record);
  got.clear();
  EXPECT_EQ(GetUserEventBlock("OTHER", got), 0);
  EXPECT_TRUE(got.empty());

  const std::vector<uint8_t> ws = recordOf(sampleHeader("_WS_EVENT"), {}, "//Workstation event script");
  EXPECT_EQ(PutWsEventBlock("OTHER", ws), 0);
  EXPECT_EQ(PutWsEventBlock("pc", ws), 1);
  storage::ResourceStore* file = storage::dmOpen(WsDataFilePath().c_str(), 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readBlock(file, "_WS_EVENT"), ws);
  storage::closeResourceStore(file);
  funcky::farFree(file);
}

TEST_F(ObjectRecords, TheFileManagerEventFollowsItsSourceFile) {
  // Neither the file nor the block: the default that runs the file.
  std::vector<uint8_t> record;
  ASSERT_EQ(GetFmEventObject(record), 1);
  ObjectHeader header = ObjectHeader::FromBytes(record);
  EXPECT_EQ(header.id(), "_FM_EVENT");
  EXPECT_EQ(header.text(), "fmsource.qsc");
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "corvrun('fmsource.qsc')");
  EXPECT_EQ(readBlock(shell::globals().systemFile, "_FM_EVENT"), record);

  // The file appears: imported once with one log line; unchanged, not again.
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\FMSOURCE.QSC", "a = 1\r\nb = 2"));
  admin.audit.clear();
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "a = 1\r\nb = 2");
  EXPECT_EQ(auditTexts(), std::vector<std::string>{"File Manager source updated by TESTER at WS PC"});
  EXPECT_EQ(readBlock(shell::globals().systemFile, "fmsave").size(), 22u);
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(admin.audit.size(), 1u);

  // Another stamp on the file: imported again.
  std::vector<uint8_t> stamp = readBlock(shell::globals().systemFile, "fmsave");
  stamp[13] ^= 1;
  plantBlock(shell::globals().systemFile, "fmsave", stamp);
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\FMSOURCE.QSC", "c = 3"));
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "c = 3");
  EXPECT_EQ(admin.audit.size(), 2u);

  // A changed file with no default header to import it under: nothing, not the old script.
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\FMSOURCE.QSC", "d = 4 // longer"));
  stamp = readBlock(shell::globals().systemFile, "fmsave");
  stamp[13] ^= 1;
  plantBlock(shell::globals().systemFile, "fmsave", stamp);
  storage::ResourceStore* userFile = std::exchange(shell::globals().userFile, nullptr);
  record.clear();
  EXPECT_EQ(GetFmEventObject(record), 0);
  EXPECT_TRUE(record.empty());
  shell::globals().userFile = userFile;
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "d = 4 // longer");
}

// The file-manager source runs for every user: a copy a user can plant in a private
// directory, the current directory or the Windows directory is never imported.
TEST_F(ObjectRecords, TheFileManagerSourceIsImportedOnlyFromTheScriptOrDataDirectory) {
  shell::globals().user.privateDir = "F:\\PRIVATE";
  for (const char* path :
       {"F:\\PRIVATE\\FMSOURCE.QSC", "F:\\CORVA\\FMSOURCE.QSC", "C:\\WINDOWS\\FMSOURCE.QSC"})
    ASSERT_TRUE(h.write_file(path, "planted()"));
  std::vector<uint8_t> record;
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "corvrun('fmsource.qsc')");
  EXPECT_TRUE(readBlock(shell::globals().systemFile, "fmsave").empty());
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\FMSOURCE.QSC", "scripted()"));
  ASSERT_EQ(GetFmEventObject(record), 1);
  EXPECT_EQ(FieldText(record, 254, record.size() - 254), "scripted()");
}

// Every write path of public and shared objects under the one rights rule.
TEST_F(ObjectRecords, RightsDecideEveryPublicAndSharedWrite) {
  const std::vector<uint8_t> token = compiledToken("q = 1\r\n");
  ASSERT_EQ(SetObjectComponents(sampleHeader("O2950"), "p", {}), 1);
  ASSERT_EQ(SetObjectComponents(sampleHeader("O1950"), "s", {}), 1);
  std::vector<uint8_t> publicRecord, sharedRecord;
  ASSERT_EQ(GetObjectRecord("O2950", publicRecord), 1);
  ASSERT_EQ(GetObjectRecord("O1950", sharedRecord), 1);

  struct Path {
    const char* name;
    int (*write)(const std::string& id, const std::vector<uint8_t>& token);
  };
  const std::vector<Path> paths = {
      {"SetObjectComponents",
       [](const std::string& id, const std::vector<uint8_t>&) {
         return SetObjectComponents(sampleHeader(id), "changed", {});
       }},
      {"SetObjectRecord",
       [](const std::string& id, const std::vector<uint8_t>&) {
         return SetObjectRecord(sampleHeader(id).bytes);
       }},
      {"SetObjectHeader",
       [](const std::string& id, const std::vector<uint8_t>&) { return SetObjectHeader(sampleHeader(id)); }},
      {"SetObjectSource",
       [](const std::string& id, const std::vector<uint8_t>&) { return SetObjectSource(id, "changed"); }},
      {"SetObjectToken",
       [](const std::string& id, const std::vector<uint8_t>& t) { return SetObjectToken(id, t); }},
      {"DeleteObjectRecord",
       [](const std::string& id, const std::vector<uint8_t>&) { return DeleteObjectRecord(id); }},
  };
  struct Rights {
    uint16_t access;
    bool adminMode;
    bool publicAllowed, sharedAllowed;
  };
  const std::vector<Rights> table = {
      {0, false, false, false},
      {shell::kRightUpdatePublic, false, true, false},
      {shell::kRightUpdateShared, false, false, true},
      {0, true, true, true},
  };
  recordBoxes();
  for (const Rights& r : table) {
    for (const Path& p : paths) {
      for (const auto& [id, allowed, original] : {std::tuple{"O2950", r.publicAllowed, &publicRecord},
                                                  std::tuple{"O1950", r.sharedAllowed, &sharedRecord}}) {
        SCOPED_TRACE(std::string(p.name) + " " + id + " access " + std::to_string(r.access));
        grant(0, true);
        ASSERT_EQ(SetObjectRecord(*original), 1);  // the record as it was
        grant(r.access, r.adminMode);
        boxes.clear();
        EXPECT_EQ(p.write(id, token), allowed ? 1 : 0);
        grant(0, true);
        std::vector<uint8_t> now;
        const int found = GetObjectRecord(id, now);
        if (!allowed) {
          EXPECT_EQ(found, 1);
          EXPECT_EQ(now, *original);
          if (std::string(p.name) != "DeleteObjectRecord") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, "SetObjectRecord(): Not allowed to update this resource.");
          }
        }
      }
    }
  }
  // Private objects need no rights.
  grant(0, false);
  EXPECT_EQ(SetObjectComponents(sampleHeader("O3950"), "mine", {}), 1);
  EXPECT_EQ(DeleteObjectRecord("O3950"), 1);
}

TEST_F(ObjectRecords, TheShellStoresItsOwnObjectsThroughTheServices) {
  grant(0, false);  // before anyone logs on
  ObjectHeader header = sampleHeader("O2990");
  const std::vector<uint8_t> token = compiledToken("w = 1\r\n");
  ASSERT_NE(shell::services().objects, nullptr);
  ASSERT_EQ(shell::services().objects->SetObjectComponents(header.bytes.data(), "w = 1", token.data()), 1);
  std::vector<uint8_t> record;
  ASSERT_EQ(GetObjectRecord("O2990", record), 1);
  EXPECT_EQ(record, recordOf(header, token, "w = 1"));
  // The user's own writes are still refused.
  recordBoxes();
  EXPECT_EQ(SetObjectComponents(header, "other", {}), 0);
}

}  // namespace
}  // namespace corvane::menus
