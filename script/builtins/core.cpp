// The core registration: the engine's 173 built-in names in their registration order, each
// taken from the table of the family that provides it.
#include "script/builtins/core.h"

#include <array>
#include <string_view>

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
#include "script/db/workareas.h"

namespace script {
namespace {

// clang-format off
constexpr std::string_view kCoreOrder[kCoreBuiltinCount] = {
    "PRINT", "PRINTLN", "TYPE", "PCOUNT", "PARAM", "AMAXI", "AMINI", "TASKADD", "SPAWN", "TASKKILL",
    "TASKLIST", "DBUSE", "DBOPEN", "DBOPENINDEX", "DBCLOSEINDEX", "DBCLOSE", "DBCREATEINDEX", "DBASSIGN",
    "DBSEEK", "DBGOTO", "DBSKIP", "DBEOF", "DBBOF", "DBGOTOP", "DBGOBOTTOM", "DBORDER", "DBSELECT", "DBALIAS",
    "DBAPPEND", "DBCREATE", "DBUSED", "DBFIELDCOUNT", "DBFIELDNAME", "DBFIELDPOS", "DBFIELDPUT", "DBFIELDGET",
    "DBFIELDLEN", "DBFIELDSIZE", "DBFIELDDEC", "DBFIELDTYPE", "DBREINDEX", "DBRECNO", "DBLASTREC", "DBSTRUCT",
    "DBFOUND", "DBRELATE", "DBUNLOCK", "DBRLOCK", "DBFLOCK", "DBDELETE", "DBRECALL", "DBISDELETED", "RECNO",
    "LASTREC", "DELETED", "FILEOPEN", "FILECLOSE", "FILEWRITE", "FILEREAD", "FILEREADLONG", "FILEREADDOUBLE",
    "FILECREATE", "FILEERASE", "FILESEEK", "FILEEOF", "FILETELL", "FILELEN", "FILESEEKLINE", "FILEREADLINE",
    "ISFILE", "DIRCHANGE", "DIRMAKE", "DIRREMOVE", "ISDIR", "DIRGETCURRENT", "DIRRENAME", "DRIVESETCUR",
    "DRIVEGETCUR", "SYSBOOTDRIVE", "DRIVECOUNT", "ISDRIVE", "ISFLOPPY", "DRIVESTATUS", "DRIVESTR",
    "SYSBUFFERS", "DRIVESIZE", "DRIVESPACE", "DIR", "ABS", "SIN", "COS", "TAN", "ATAN", "ACOS", "ASIN", "LOG",
    "LOG10", "EXP", "SQRT", "ROUND", "INT", "SGN", "CHR", "TIME", "DAYOFWEEK", "LTRIM", "RTRIM", "ALLTRIM",
    "UNTRIM", "RJUST", "LJUST", "LEFT", "RIGHT", "MID", "LEN", "SPACE", "STRING", "VAL", "STR", "INSTR",
    "ASC", "JDATE", "SECONDS", "TIMEH", "RAND", "RANDOM", "SEED", "SRAND", "AT", "ATDIFF", "ATI", "ATLAST",
    "ATLASTI", "ATNEXT", "ATNEXTI", "ATTOKEN", "TOKEN", "TRIMPUNCT", "UPPER", "OMCOLLECT", "MEMORY", "CDOW",
    "CMONTH", "CTOD", "DAY", "DESCEND", "DOW", "DTOC", "DTOS", "EMPTY", "HARDCR", "ISALPHA", "ISDIGIT",
    "ISLOWER", "ISUPPER", "LOWER", "MONTH", "PADC", "PADR", "PAD", "PADL", "RAT", "REPLICATE", "STRTRAN",
    "STUFF", "SUBSTR", "SUBS", "REPL", "FILE", "QQOUT", "QOUT", "DATE", "YEAR"};
// clang-format on

// Every family of core built-ins; a name is taken from the first table that has it.
const std::span<const BuiltinRow> kFamilies[] = {
    kOutputBuiltins, kTypeBuiltins,         kArgumentBuiltins, kArrayBuiltins,
    kFileBuiltins,   kDriveBuiltins,        kNumberBuiltins,   kDateBuiltins,
    kStringBuiltins, kObjectMemoryBuiltins, kTaskBuiltins,     kDatabaseBuiltins,
};

// Where each name of kCoreOrder stands, by a hash of the name, built at compile time: the
// table is filled in one pass over the families instead of a search of them per name.
constexpr size_t kPlaceSlots = 512;
static_assert(kPlaceSlots > 2 * kCoreBuiltinCount && kCoreBuiltinCount < 255);

constexpr size_t placeHash(std::string_view name) {
  size_t h = name.size();
  for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
  return h % kPlaceSlots;
}

// Position + 1 of each name, 0 for an empty slot (linear probing).
constexpr std::array<uint8_t, kPlaceSlots> kPlaces = [] {
  std::array<uint8_t, kPlaceSlots> places{};
  for (size_t i = 0; i < kCoreBuiltinCount; ++i) {
    size_t at = placeHash(kCoreOrder[i]);
    while (places[at] != 0) at = (at + 1) % kPlaceSlots;
    places[at] = static_cast<uint8_t>(i + 1);
  }
  return places;
}();

// The position of `name` in kCoreOrder, or kCoreBuiltinCount when it is not a core name.
size_t corePosition(std::string_view name) {
  for (size_t at = placeHash(name); kPlaces[at] != 0; at = (at + 1) % kPlaceSlots)
    if (kCoreOrder[kPlaces[at] - 1] == name) return kPlaces[at] - 1u;
  return kCoreBuiltinCount;
}

}  // namespace

std::span<const BuiltinRow> CoreBuiltinTable() {
  static const std::array<BuiltinRow, kCoreBuiltinCount> table = [] {
    std::array<BuiltinRow, kCoreBuiltinCount> rows{};
    std::array<bool, kCoreBuiltinCount> taken{};
    for (std::span<const BuiltinRow> family : kFamilies)
      for (const BuiltinRow& row : family) {
        const size_t at = corePosition(row.name);
        if (at == kCoreBuiltinCount || taken[at]) continue;  // the first row of a name wins
        rows[at] = row;
        taken[at] = true;
      }
    for (size_t i = 0; i < kCoreBuiltinCount; ++i)
      if (!taken[i]) rows[i] = BuiltinRow{kCoreOrder[i], {}, nullptr};
    return rows;
  }();
  return table;
}

int RegisterCoreBuiltins(Engine& engine) {
  int ok = db::InitDbCallbacks(engine);
  engine.builtins.reserve(engine.builtins.size() + kCoreBuiltinCount);
  for (const BuiltinRow& row : CoreBuiltinTable())
    if (row.routine) ok &= RegisterBuiltinTable(engine, std::span<const BuiltinRow>(&row, 1));
  return ok;
}

}  // namespace script
