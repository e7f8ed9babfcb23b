// The script database layer and the database built-ins, driven by QSC scripts on tables in
// a temporary drive: creating, opening, indexing (key expressions over the record being
// indexed), seeking, relations, field conversions by type, delete marks, locks, separate
// work-area sets, and damaged files.
#include <fstream>
#include <iterator>

#include "builtins_fixture.h"
#include "dosapi/dos.h"
#include "script/builtins/database.h"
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
        ASSERT_EQ(storage::putField(*table, static_cast<int>(f + 1), row[f].c_str(), storage::kNulTerminated), 1);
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
  std::string script(const std::string& text) {
    const std::string got = runAlone(text);
    return got;
  }

  testsupport::TempDrive drive{'T'};
  dos::DosContextState saved_;
};

std::vector<storage::FieldSpec> peopleFields() {
  return {storage::makeFieldSpec("NAME", 'C', 10), storage::makeFieldSpec("BIRTH", 'D'),
          storage::makeFieldSpec("QTY", 'N', 8, 2)};
}

// Arguments are evaluated last first, so each call whose order matters is a statement.
TEST_F(Database, CreateFillReadAndDescribe) {
  EXPECT_EQ(script("s = {{'NAME', 'C', 12}, {'QTY', 'N', 8, 2}, {'OK', 'L'}, {'NOTE', 'M'}}\n"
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

}  // namespace
}  // namespace script::testing
