// The core registration table: every provided row registered under its name and signature,
// aliases sharing their routine, pending rows left for their modules; and the registry's
// handling of wrong types, NIL and out-of-range counts as the built-ins see them.
#include <map>

#include "builtins_fixture.h"
#include "script/builtins/args.h"
#include "script/builtins/array.h"
#include "script/builtins/database.h"
#include "script/builtins/dates.h"
#include "script/builtins/drives.h"
#include "script/builtins/files.h"
#include "script/builtins/memory.h"
#include "script/builtins/numbers.h"
#include "script/builtins/output.h"
#include "script/builtins/strings.h"
#include "script/builtins/tasks.h"
#include "script/builtins/types.h"

namespace script::testing {
namespace {

class Registration : public BuiltinsTest {};

RoutineResult TypeOfStandIn(BuiltinFrame&) {
  return {};
}

TEST_F(Registration, ProvidedRowsAreRegisteredAndAliasesShareRoutines) {
  std::map<std::string, const BuiltinRow*> rows;
  for (const BuiltinRow& row : CoreBuiltinTable()) {
    const std::string name(row.name);
    EXPECT_TRUE(rows.emplace(name, &row).second) << name << " twice";
    const uint16_t slot = LookupSymbol(engine.names, row.name, kOwner);
    if (!row.routine) {
      EXPECT_EQ(slot, 0) << name << " has no routine but is registered";
      continue;
    }
    SCOPED_TRACE(name);
    ASSERT_NE(slot, 0);
    const auto* record = static_cast<BuiltinRecord*>(GetSymbolData(engine.names, slot));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->routine, row.routine);
  }
  const std::pair<const char*, const char*> aliases[] = {
      {"SPAWN", "TASKADD"},       {"DBOPEN", "DBUSE"}, {"RECNO", "DBRECNO"}, {"LASTREC", "DBLASTREC"},
      {"DELETED", "DBISDELETED"}, {"PAD", "PADR"},     {"SUBS", "SUBSTR"},   {"QQOUT", "PRINT"},
      {"QOUT", "PRINTLN"},        {"DATE", "JDATE"},
  };
  for (const auto& [alias, name] : aliases) {
    ASSERT_TRUE(rows.count(alias) && rows.count(name)) << alias;
    EXPECT_EQ(rows[alias]->routine, rows[name]->routine) << alias;
  }
  // Pending rows carry signatures their routines can be registered with as they stand.
  Engine other;
  ASSERT_EQ(InitEngine(other, 512), 1);
  for (const BuiltinRow& row : CoreBuiltinTable()) {
    EXPECT_FALSE(row.signature.empty()) << row.name;
    const BuiltinRow stand = {row.name, row.signature, row.routine ? row.routine : TypeOfStandIn, nullptr};
    EXPECT_EQ(RegisterBuiltinTable(other, std::span<const BuiltinRow>(&stand, 1)), 1) << row.name;
  }
  FreeEngine(other);
  // A second registration changes nothing and still succeeds.
  const uint16_t slot = LookupSymbol(engine.names, "LEFT", kOwner);
  EXPECT_EQ(RegisterCoreBuiltins(engine), 1);
  EXPECT_EQ(LookupSymbol(engine.names, "LEFT", kOwner), slot);
}

TEST_F(Registration, EveryFamilyRowIsInTheCoreOrder) {
  std::map<std::string_view, BuiltinRoutine> core;
  for (const BuiltinRow& row : CoreBuiltinTable()) core[row.name] = row.routine;
  const std::span<const BuiltinRow> families[] = {
      kOutputBuiltins, kTypeBuiltins,         kArgumentBuiltins, kArrayBuiltins,
      kFileBuiltins,   kDriveBuiltins,        kNumberBuiltins,   kDateBuiltins,
      kStringBuiltins, kObjectMemoryBuiltins, kTaskBuiltins,     kDatabaseBuiltins,
  };
  size_t provided = 0;
  for (std::span<const BuiltinRow> family : families)
    for (const BuiltinRow& row : family) {
      ++provided;
      ASSERT_TRUE(core.count(row.name)) << row.name << " is in no place of the order";
      EXPECT_EQ(core[row.name], row.routine) << row.name;
    }
  // Every row comes from a family: none is left pending.
  size_t pending = 0;
  for (const BuiltinRow& row : CoreBuiltinTable()) pending += row.routine == nullptr;
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(provided, CoreBuiltinTable().size());
}

TEST_F(Registration, WrongTypesNilAndHugeCounts) {
  expectCalls({
      {"UPPER", {L(1)}, Fail(42)},
      {"UPPER", {D(1.5)}, Fail(42)},
      {"UPPER", {}, Fail(42)},
      {"LEN", {}, Fail(42)},
      {"FILEOPEN", {L(3)}, Fail(42)},
      {"SQRT", {N()}, Fail(42)},
      {"CTOD", {L(5)}, Fail(42)},
      {"DTOC", {N()}, S("00/00/00")},           // NIL passes 0
      {"DTOC", {S("2449992")}, S("10/01/95")},  // a text passes its decimal value
      {"SPACE", {N()}, S("")},
      {"SPACE", {L(40000)}, S("")},             // 16 bits: -25536
      {"LEFT", {S("abc"), L(65538)}, S("ab")},  // 16 bits: 2
      {"REPLICATE", {S("ab"), D(3.9)}, S("ababab")},
      {"PADL", {S("ab"), D(4.5), S("*")}, S("**ab")},
      {"AT", {N(), N()}, L(0)},
      {"RAT", {N(), N()}, L(1)},
      {"STUFF", {N(), N(), N(), N()}, S("")},
  });
  EXPECT_EQ(runAlone("a = {1}\nPRINT(LEFT(a, 1))"), "(2) error E42: Invalid parameter.");
  EXPECT_EQ(runAlone("a = {1}\nPRINT(UPPER(a))"), "(2) error E42: Invalid parameter.");
  EXPECT_EQ(runAlone("a = {1}\nPRINT(FILEWRITE(1, a), EMPTY(a), DESCEND(a), LEN({}))"), "01(NULL)0");
}

}  // namespace
}  // namespace script::testing
