// The script database layer and the database built-ins, driven by QSC scripts on tables in
// a temporary drive: creating, opening, indexing (key expressions over the record being
// indexed), seeking, relations, field conversions by type, delete marks, locks, separate
// work-area sets, and damaged files.
#include "script/builtins/database.h"

#include <fstream>
#include <iterator>

#include "builtins_fixture.h"
#include "dosapi/dos.h"
#include "funcky/dates.h"
#include "script/db/fieldtext.h"
#include "script/db/workareas.h"
#include "storage/table.h"
#include "testsupport/testsupport.h"

namespace script::testing {
namespace {

class Database : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    saved_ = dos::currentContext().Save();
    dos::currentContext().currentDrive = 'T' - 'A';
    dos::currentContext().currentDirs['T' - 'A'].clear();
  }
  void TearDown() override {
    db::CloseWorkAreaSet(db::CurrentWorkAreaSet(engine));
    dos::resetHandles();
    dos::currentContext().Restore(saved_);
    BuiltinsTest::TearDown();
  }

  // A table made outside the scripts, through the table engine; rows are field texts.
  void makeTable(const std::string& name, std::vector<storage::FieldSpec> specs,
                 const std::vector<std::vector<std::string>>& rows) {
    storage::TablePtr table = storage::newTable(drive.path(name).c_str(), specs);
    ASSERT_TRUE(table);
    ASSERT_EQ(storage::createTableFiles(*table), 0);
    ASSERT_EQ(storage::closeTable(std::move(table)), 0);
    table = storage::openTable(drive.path(name).c_str(), 0x12);
    ASSERT_TRUE(table);
    for (const auto& row : rows) {
      ASSERT_EQ(storage::appendRecords(*table, 1), 1);
      for (size_t f = 0; f < row.size(); ++f)
        ASSERT_EQ(storage::putField(*table, static_cast<int>(f + 1), row[f].c_str(), storage::kNulTerminated),
                  1);
    }
    ASSERT_EQ(storage::closeTable(std::move(table)), 0);
  }
  // The stored text of field `field` of record `record`, read by the table engine.
  std::string stored(const std::string& name, int record, int field) {
    storage::TablePtr table = storage::openTable(drive.path(name).c_str(), 0x40);
    if (!table) return "<no table>";
    (void)storage::gotoRecord(*table, record);
    std::string text = storage::fieldValue(*table, field);
    (void)storage::closeTable(std::move(table));
    return text;
  }
  std::string stored(const std::string& name, int record, const char* fieldName) {
    storage::TablePtr table = storage::openTable(drive.path(name).c_str(), 0x40);
    const int field = table ? storage::findField(*table, fieldName) : 0;
    table.reset();
    return stored(name, record, field);
  }
  // Runs a script as MAIN with the symbols of the scripts before it released; the work
  // areas stay as they were left.
  std::string script(const std::string& text) { return runAlone(text); }

  testsupport::TempDrive drive{'T'};
  dos::DosContextState saved_;
};

std::vector<storage::FieldSpec> peopleFields() {
  return {storage::makeFieldSpec("NAME", 'C', 10), storage::makeFieldSpec("BIRTH", 'D'),
          storage::makeFieldSpec("QTY", 'N', 8, 2)};
}
const std::vector<std::vector<std::string>> kPeople = {{"bob", "03/12/85", "2.5"},
                                                       {"Alice", "07/01/90", "7"},
                                                       {"alice", "01/01/80", "-3"},
                                                       {"Carl", "", "12.25"}};

// Every record number in the controlling order, then EOF's record number.
constexpr const char* kWalk =
    "DBGOTOP()\nWHILE (!DBEOF())\nPRINT(DBRECNO())\nDBSKIP()\nEND\nPRINTLN('/', DBRECNO())\n";

// Arguments are evaluated last first, so each call whose order matters is a statement.
TEST_F(Database, CreateFillReadAndDescribe) {
  EXPECT_EQ(
      script("s = {{'NAME', 'C', 12}, {'QTY', 'N', 8, 2}, {'OK', 'L'}, {'NOTE', 'M'}}\n"
             "c = DBCREATE('T:\\PEOPLE.DBF', s)\nu = DBUSE('people')\nPRINTLN(c, u, DBALIAS(), DBSELECT())\n"
             "DBAPPEND()\nDBASSIGN('name', 'Ann')\nDBASSIGN('QTY', 12.5)\nDBFIELDPUT(3, 'y')\n"
             "DBFIELDPUT('NOTE', 'a memo text')\n"
             "DBAPPEND()\nDBASSIGN('NAME', 'Bob')\nDBASSIGN('QTY', '  -3')\nDBASSIGN('OK', 0)\n"
             "DBGOTOP()\n"
             "PRINTLN('[', NAME, '] ', QTY, ' ', OK, ' ', NOTE, ' ', DBFIELDSIZE('NOTE'))\n"
             "DBSKIP()\n"
             "PRINTLN('[', people->NAME, '] ', DBFIELDGET(2), ' ', DBFIELDGET('OK'), ' ', DBRECNO())\n"
             "DBSKIP()\nPRINTLN(DBEOF(), DBRECNO(), LASTREC())\n"
             "t = DBSTRUCT()\nPRINTLN(t[2][1], t[2][2], t[2][3], t[2][4], ' ', TYPE(t[1][4]), t[1][3])\n"
             "PRINTLN(DBFIELDCOUNT(), DBFIELDNAME(4), '|', DBFIELDNAME(5), '|', DBFIELDPOS('qty'),"
             " DBFIELDLEN(1), DBFIELDDEC('QTY'), DBFIELDTYPE(3), DBFIELDLEN(9), TYPE(DBFIELDTYPE(0)),"
             " TYPE(DBFIELDGET('NONE')))\n"
             "PRINTLN(DBASSIGN('NONE', 1), ' ', DBFIELDPUT('NONE', 1), ' ', DBASSIGN('NAME', 5))\n"),
      "11PEOPLE1\r\n"
      "[Ann         ] 12.5 1 a memo text 11\r\n"
      "[Bob         ] -3 0 2\r\n"
      "132\r\n"
      "QTYN82 U12\r\n"
      "4NOTE||2122L0UU\r\n"
      "0 0 0\r\n");
  EXPECT_EQ(stored("PEOPLE", 1, 2), "   12.50");
  EXPECT_EQ(stored("PEOPLE", 2, 2), "   -3.00");
}

// Keys come from the record being indexed (a D field of a table made outside the scripts),
// stay valid in later scripts after the symbols of the one that made them are released,
// and follow changes; numbers are keyed in one width whatever kind a record gives.
TEST_F(Database, IndexesSeeksAndOrders) {
  makeTable("PEOPLE.DBF", peopleFields(), kPeople);
  EXPECT_EQ(
      script(std::string(
                 "DBUSE('PEOPLE')\nPRINTLN(DBCREATEINDEX('BYNAME.DX', 'UPPER(NAME)+DTOS(BIRTH)', 0))\n") +
             kWalk),
      "1\r\n3214/5\r\n");
  EXPECT_EQ(script("a = DBSEEK('AL')\nb = DBFOUND()\nc = DBSEEK('ALICE     1990')\nd = DBSEEK('ZED')\n"
                   "e = DBFOUND()\nPRINTLN(a, b, ' ', c, ' ', d, e, ' ', DBRECNO())\n"),
            "30 2 01 2\r\n");
  EXPECT_EQ(
      script(std::string("DBGOTO(4)\nDBASSIGN('NAME', 'Aaron')\nDBAPPEND()\nDBASSIGN('NAME', 'ALICE')\n") +
             kWalk + "a = DBSEEK('CARL')\nPRINTLN(a, DBSEEK('AARON'))\n"),
      "45321/6\r\n04\r\n");
  // A numeric key: the first record gives a double, later ones longs; all are keyed alike.
  EXPECT_EQ(
      script(std::string("DBGOTO(1)\ni = DBCREATEINDEX('BYQTY.DX', 'QTY', 0)\nPRINTLN(i, DBORDER())\n") +
             kWalk +
             "a = DBSEEK(7)\nb = DBSEEK(2.5)\nc = DBSEEK(-3)\nd = DBSEEK(8)\nPRINTLN(a, b, c, d, DBFOUND())\n"
             "o = DBORDER(1)\nPRINTLN(o, DBORDER(), DBREINDEX())\n" +
             kWalk),
      "12\r\n35124/6\r\n21301\r\n211\r\n45321/6\r\n");
  EXPECT_EQ(script(std::string("DBCLOSEINDEX()\nPRINTLN(DBORDER())\n") + kWalk +
                   "o = DBOPENINDEX('BYQTY.DX')\nPRINTLN(o, DBORDER(), DBSEEK(12.25))\n"),
            "0\r\n12345/6\r\n114\r\n");
}

TEST_F(Database, DeleteRecallLocksAndErrors) {
  makeTable("PEOPLE.DBF", peopleFields(), kPeople);
  EXPECT_EQ(script("PRINTLN(DBEOF(), DBBOF(), DBRECNO(), DBUSED(), TYPE(DBALIAS()), DBFIELDCOUNT())\n"),
            "1100U0\r\n");
  EXPECT_EQ(engine.errorCode, 44);
  EXPECT_EQ(script("x = NOPE->NAME\n"), "(1) error E47: Alias does not exist.");
  EXPECT_EQ(script("DBUSE('PEOPLE')\nDBGOTO(2)\nd = DBDELETE()\nPRINTLN(d, DBISDELETED(), DELETED())\n"
                   "r = DBRECALL()\nPRINTLN(r, DBISDELETED())\n"
                   "PRINTLN(DBRLOCK(), DBUNLOCK(), DBFLOCK(), DBUNLOCK())\n"),
            "111\r\n10\r\n1111\r\n");
  // Another table in the same area closes the first; the flag opens a new area.
  makeTable("OTHER.DBF", {storage::makeFieldSpec("CODE", 'C', 4)}, {{"x1"}});
  EXPECT_EQ(script("DBUSE('other')\nPRINTLN(DBSELECT(), DBALIAS(), DBLASTREC())\n"
                   "DBUSE('T:\\people.dbf', 'p', 1)\nPRINTLN(DBSELECT(), DBALIAS(), DBLASTREC(), DBALIAS(1), "
                   "p->NAME)\n"
                   "PRINTLN(DBSELECT('Other'), DBSELECT(), DBSELECT(127), DBSELECT('none'), DBSELECT(2.7), "
                   "DBALIAS(9), '|', DBALIAS(0.5))\n"),
            "1OTHER1\r\n2P4OTHERbob       \r\n12002|\r\n");
  EXPECT_EQ(call("DBSEEK", {N()}).integer, 0);
  EXPECT_EQ(engine.errorCode, 48);
  // Damaged or missing files give 0, never a crash.
  std::ofstream(drive.hostPath("BAD.DBF"), std::ios::binary)
      << std::string("\x03\x7e\x0c\x1b\xff\xff\xff\x7f", 8);
  std::ofstream(drive.hostPath("BAD.DX"), std::ios::binary) << std::string(1500, '\xee');
  EXPECT_EQ(script("DBUSE('OTHER')\na = DBOPENINDEX('BAD.DX')\nb = DBOPENINDEX('NONE.DX')\nc = DBUSE('BAD')\n"
                   "PRINTLN(a, b, c, DBUSED())\n"),
            "0000\r\n");
}

// Relations A -> B and B -> A: moving A seeks B once, and A is not sought again (it would
// land on its newest duplicate, record 2).
TEST_F(Database, RelationsInACycleSeekEachAreaOnce) {
  makeTable("A.DBF", {storage::makeFieldSpec("NAME", 'C', 5)}, {{"X"}, {"X"}, {"Y"}});
  makeTable("B.DBF", {storage::makeFieldSpec("NAME", 'C', 5)}, {{"Y"}, {"X"}});
  EXPECT_EQ(script("DBUSE('A')\nDBCREATEINDEX('AN.DX', 'NAME', 0)\nDBUSE('B', 'B', 1)\n"
                   "DBCREATEINDEX('BN.DX', 'NAME', 0)\nr1 = DBRELATE('NAME', 'a')\nDBSELECT(1)\n"
                   "r2 = DBRELATE('NAME', 2)\nr3 = DBRELATE('NAME', 9)\nPRINTLN(r1, r2, r3)\n"
                   "DBGOTO(1)\na = DBRECNO()\nb = B->NAME\nPRINTLN(a, b)\nDBSELECT(2)\nPRINTLN(DBRECNO())\n"
                   "DBSELECT(1)\nDBSKIP(1)\nPRINTLN(DBRECNO(), ' ', b->NAME)\n"
                   "DBCLOSE()\nDBSELECT(2)\nDBGOTO(2)\nPRINTLN(DBRECNO(), DBRELATE('NAME', 1))\n"),
            "010\r\n1X    \r\n2\r\n3 Y    \r\n20\r\n");
}

// Two work-area sets (as two tasks have) both use area 1 on the same table and move apart;
// closing one leaves the other open.
TEST_F(Database, TwoSetsUseAreaOneIndependently) {
  makeTable("PEOPLE.DBF", peopleFields(), kPeople);
  std::unique_ptr<db::WorkAreaSet> first = db::InitWorkAreaSet(), second = db::InitWorkAreaSet();
  ASSERT_TRUE(first && second);
  db::SelectWorkAreaSet(engine, first.get());
  EXPECT_EQ(script("DBUSE('PEOPLE')\nDBGOTO(2)\nPRINTLN(DBSELECT(), NAME)\n"), "1Alice     \r\n");
  db::SelectWorkAreaSet(engine, second.get());
  EXPECT_EQ(script("PRINTLN(DBUSED())\nDBUSE('PEOPLE')\nDBGOTO(3)\nPRINTLN(DBSELECT(), NAME)\n"),
            "0\r\n1alice     \r\n");
  db::SelectWorkAreaSet(engine, first.get());
  EXPECT_EQ(script("PRINTLN(DBRECNO())\nDBCLOSE()\nPRINTLN(DBUSED())\n"), "2\r\n0\r\n");
  db::SelectWorkAreaSet(engine, second.get());
  EXPECT_EQ(script("PRINTLN(DBUSED(), DBRECNO())\n"), "13\r\n");
  db::CloseWorkAreaSet(*first);
  db::CloseWorkAreaSet(*second);
  db::SelectWorkAreaSet(engine, nullptr);
}

// A script that ends with a changed record and its tables open loses nothing: the engine
// writes the record and its keys back as it closes.
TEST_F(Database, OpenTablesAreClosedWithTheEngine) {
  makeTable("PEOPLE.DBF", peopleFields(), kPeople);
  {
    Engine other;
    ASSERT_EQ(InitEngine(other), 1);
    ASSERT_EQ(RegisterCoreBuiltins(other), 1);
    std::string text =
        "DBUSE('PEOPLE')\nDBCREATEINDEX('BYNAME.DX', 'UPPER(NAME)', 0)\nDBGOTO(2)\n"
        "DBASSIGN('NAME', 'Zoe')\nDBAPPEND()\nDBASSIGN('NAME', 'Abe')\n";
    EXPECT_EQ(CompileAndRunMain(other, "EXIT", text.data()), 1);
    FreeScriptUnits(other);
    FreeEngine(other);
    EXPECT_FALSE(other.database) << "the layer came back while the engine closed";
    EXPECT_EQ(other.fields, nullptr);
  }
  EXPECT_EQ(script(std::string("DBUSE('PEOPLE')\nDBOPENINDEX('BYNAME.DX')\n") + kWalk), "53142/6\r\n");
}

TEST(FieldText, NumbersInNFields) {
  struct Case {
    int width, decimals;
    double value;
    const char* text;
  } cases[] = {
      {6, 2, 3.14159, "  3.14"},   {6, 2, -2, " -2.00"},     {6, 2, 0, "  0.00"},
      {6, 0, 0, "     0"},         {6, 2, 0.5, "  0.50"},    {6, 2, 2.999, "  2.99"},
      {8, 2, 12.5, "   12.50"},    {5, 0, 42, "   42"},      {5, 0, -42, "  -42"},
      {6, 2, 123456, "123456"},    {6, 2, 12345, "12345."},  {6, 2, 1234567, "******"},
      {8, 2, 0.00123, "0.001230"}, {6, 2, 1e-9, "  0.00"},   {6, 2, -1e-9, " -0.00"},
      {4, 1, 99.99, "99.9"},       {8, 2, -0.5, "   -0.50"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(db::FormatNumberField(c.value, c.width, c.decimals), c.text)
        << c.value << " in " << c.width << "," << c.decimals;
}

TEST(FieldText, DoublesDatesAndNumberTexts) {
  const std::pair<double, const char*> doubles[] = {{12.5, "12.5"},   {3, "3.0"},
                                                    {-0.25, "-0.25"}, {0.00123, "1.23e-3"},
                                                    {0, "0.0"},       {1e21, "1000000000000000000000.0"}};
  for (const auto& [value, text] : doubles) EXPECT_EQ(db::FormatDoubleText(value), text) << value;
  EXPECT_EQ(db::FormatDateField(2449354), "01/01/94");
  EXPECT_EQ(db::FormatDateField(0), "        ");
  const std::pair<const char*, int32_t> dates[] = {{"01/01/94", 2449354},
                                                   {" 1/ 1/94", 2449354},
                                                   {"01/01/05", funcky::julianDay(2005, 1, 1)},
                                                   {"        ", 0},
                                                   {"\t ", 0},
                                                   {"02/31/94", 0}};
  for (const auto& [text, julian] : dates) EXPECT_EQ(db::ParseDateField(text), julian) << text;
}

// DBASSIGN by field type: what it answers, what the field then reads, and its stored text.
TEST_F(Database, AssignConvertsByFieldType) {
  makeTable("CONV.DBF",
            {storage::makeFieldSpec("C", 'C', 5), storage::makeFieldSpec("N", 'N', 6, 2),
             storage::makeFieldSpec("D", 'D'), storage::makeFieldSpec("L", 'L'),
             storage::makeFieldSpec("S", 'S', 8), storage::makeFieldSpec("I", '4'),
             storage::makeFieldSpec("F", 'F', 8), storage::makeFieldSpec("M", 'M'),
             storage::makeFieldSpec("W", 'N', 4)},
            {{}});
  struct Case {
    const char* field;
    const char* value;
    const char* output;  // DBASSIGN's result, then the field read back
    const char* stored;  // the stored text, when it matters
  } cases[] = {
      {"C", "'abc'", "1[abc  ]", "abc  "},
      {"C", "'abcdefg'", "1[abcde]", "abcde"},
      {"C", "5", "0[     ]", nullptr},
      {"N", "3.14159", "1[3.14]", "  3.14"},
      {"N", "-2", "1[-2]", " -2.00"},
      {"N", "' 12'", "1[12]", " 12.00"},
      {"N", "'x'", "1[0]", "  0.00"},
      {"N", "{}", "0[0]", nullptr},
      {"W", "12", "1[12]", "  12"},
      {"D", "2449354", "1[2449354]", "01/01/94"},
      {"D", "'2449354'", "1[2449354]", "01/01/94"},
      {"D", "2449354.9", "1[2449354]", "01/01/94"},
      {"D", "0", "1[0]", "        "},
      {"L", "1", "1[1]", "T"},
      {"L", "0.0", "1[0]", "F"},
      {"L", "'yes'", "1[1]", "T"},
      {"L", "'no'", "1[0]", "F"},
      {"S", "'hi'", "1[hi      ]", nullptr},
      {"S", "12", "1[12      ]", nullptr},
      {"S", "0.00123", "1[1.23e-3 ]", nullptr},
      {"S", "'far too long'", "1[far too ]", nullptr},
      {"I", "258", "1[258]", nullptr},
      {"I", "'-7'", "1[-7]", nullptr},
      {"I", "2.9", "1[2]", nullptr},
      {"I", "'x' + 'y'", "1[0]", nullptr},
      {"F", "1.5", "1[1.5]", nullptr},
      {"F", "'2.25'", "1[2.25]", nullptr},
      {"M", "'a memo'", "1[a memo]", "a memo"},
      {"M", "3", "0[]", nullptr},
  };
  int record = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " := " + c.value);
    ++record;
    const std::string text = std::string("DBUSE('CONV')\nDBAPPEND()\nr = DBASSIGN('") + c.field + "', " +
                             c.value + ")\nPRINT(r, '[', " + c.field + ", ']')\nDBCLOSE()\n";
    EXPECT_EQ(script(text), c.output);
    if (c.stored) {
      EXPECT_EQ(stored("CONV", record + 1, c.field), c.stored);
    }
  }
}

// An N field's text reads as a long when it has no fraction, else as a double.
TEST_F(Database, NumericFieldsReadAsLongOrDouble) {
  makeTable("NUM.DBF", {storage::makeFieldSpec("A", 'N', 7, 2), storage::makeFieldSpec("B", 'N', 4)},
            {{"12.50", "12"}, {"12.00", "-3"}});
  ASSERT_EQ(script("DBUSE('NUM')\n"), "");
  expectCalls(
      {{"DBFIELDGET", {S("a")}, D(12.5)}, {"DBFIELDGET", {L(2)}, L(12)}, {"DBFIELDGET", {L(3)}, N()}});
  ASSERT_EQ(script("DBSKIP()\n"), "");
  expectCalls({{"DBFIELDGET", {S("A")}, L(12)}, {"DBFIELDGET", {D(2.9)}, L(-3)}});
}

// The database names in their registration order, with their signatures.
TEST_F(Database, RegisteredNamesAndSignatures) {
  const std::pair<const char*, const char*> expected[] = {
      {"DBUSE", "IC*"},      {"DBOPEN", "ICC"},     {"DBOPENINDEX", "IC"},
      {"DBCLOSEINDEX", "I"}, {"DBCLOSE", "I"},      {"DBCREATEINDEX", "ICCI"},
      {"DBASSIGN", "ICV"},   {"DBSEEK", "LV"},      {"DBGOTO", "LL"},
      {"DBSKIP", "L*"},      {"DBEOF", "L"},        {"DBBOF", "L"},
      {"DBGOTOP", "L"},      {"DBGOBOTTOM", "L"},   {"DBORDER", "I*"},
      {"DBSELECT", "I*"},    {"DBALIAS", "O*"},     {"DBAPPEND", "L"},
      {"DBCREATE", "ICV"},   {"DBUSED", "I"},       {"DBFIELDCOUNT", "I"},
      {"DBFIELDNAME", "OI"}, {"DBFIELDPOS", "IC"},  {"DBFIELDPUT", "IVV"},
      {"DBFIELDGET", "*V"},  {"DBFIELDLEN", "IV"},  {"DBFIELDSIZE", "UV"},
      {"DBFIELDDEC", "IV"},  {"DBFIELDTYPE", "OV"}, {"DBREINDEX", "I"},
      {"DBRECNO", "L"},      {"DBLASTREC", "L"},    {"DBSTRUCT", "*"},
      {"DBFOUND", "I"},      {"DBRELATE", "ICV"},   {"DBUNLOCK", "I"},
      {"DBRLOCK", "I"},      {"DBFLOCK", "I"},      {"DBDELETE", "I"},
      {"DBRECALL", "I"},     {"DBISDELETED", "I"},  {"RECNO", "L"},
      {"LASTREC", "L"},      {"DELETED", "I"},
  };
  std::span<const BuiltinRow> core = CoreBuiltinTable();
  size_t at = 0;
  while (at < core.size() && core[at].name != "DBUSE") ++at;
  ASSERT_LE(at + std::size(expected), core.size());
  for (const auto& [name, signature] : expected) {
    EXPECT_EQ(core[at].name, name);
    EXPECT_EQ(core[at].signature, signature) << name;
    EXPECT_NE(core[at].routine, nullptr) << name;
    EXPECT_NE(LookupSymbol(engine.names, name, kOwner), 0) << name;
    ++at;
  }
  for (const BuiltinRow& row : core) EXPECT_NE(row.routine, nullptr) << row.name;
}

}  // namespace
}  // namespace script::testing
