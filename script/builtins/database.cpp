// Database built-ins over the script database layer (script/db). Like every built-in they
// report failure through their result only: an area not in use sets error 44 and gives 0
// (DBEOF and DBBOF give 1). Every move of the current area propagates its relations.
#include "script/builtins/database.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "funcky/text.h"
#include "script/builtins/support.h"
#include "script/db/workareas.h"
#include "script/objmem.h"
#include "script/variables.h"
#include "script/vm/array.h"
#include "storage/table.h"
#include "storage/workarea.h"

namespace script {
namespace {

using namespace builtins;
using db::CurrentWorkArea;
using storage::WorkArea;

// The current area's work area, or null with error 44.
WorkArea* areaOrError(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (!area) SetScriptError(engine, ScriptError::InvalidAlias);
  return area;
}

// A number argument as a long: a long, or a double truncated. False for other types.
bool wholeNumber(const ValueCell& value, int32_t& out) {
  if (BaseType(value) == kTypeLong) {
    out = value.payload.integer;
    return true;
  }
  if (BaseType(value) == kTypeDouble && std::isfinite(value.payload.real) &&
      std::fabs(value.payload.real) < 2e9) {
    out = static_cast<int32_t>(std::trunc(value.payload.real));
    return true;
  }
  return false;
}

// A `V` field argument: a number from 1 or a name (upper-cased); 0 when it names no field.
// `numberOutOfRange` tells a number outside 1..count from a name that is absent.
int fieldArgument(WorkArea& area, const ValueCell& value) {
  int32_t number = 0;
  if (wholeNumber(value, number))
    return number >= 1 && number <= storage::getFieldCount(*area.table) ? number : 0;
  if (BaseType(value) == kTypeString)
    return storage::dbFieldPos(area,
                               funcky::textUpper(std::string_view(value.payload.text, value.length)).c_str());
  return 0;
}

// After a move of the current area its relation children follow.
int32_t moved(Engine& engine, int32_t result) {
  db::PropagateRelations(engine, db::CurrentAreaNumber(engine));
  return result;
}

// The base name of a file name, upper case: the default alias.
std::string aliasOfFile(std::string_view file) {
  const size_t slash = file.find_last_of("\\/:");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return funcky::textUpper(file.substr(0, file.find('.')));
}

// Text results ('O') must outlive the routine until the registry copies them.
const char* keep(Engine&, std::string text) {
  static std::string held;
  held = std::move(text);
  return held.c_str();
}
RoutineResult textResult(Engine& engine, std::string text) {
  RoutineResult r;
  r.text = const_cast<char*>(keep(engine, std::move(text)));
  return r;
}

// ---- Opening, closing, creating -------------------------------------------------------------

int useTable(Engine& engine, const char* file, const ValueCell* aliasArgument, bool newArea) {
  db::WorkAreaSet& set = db::CurrentWorkAreaSet(engine);
  std::string alias =
      aliasArgument && BaseType(*aliasArgument) == kTypeString
          ? funcky::textUpper(std::string_view(aliasArgument->payload.text, aliasArgument->length))
          : aliasOfFile(file);
  uint16_t number = 0;
  if (newArea) {
    for (uint16_t n = 1; n <= db::kLastArea && number == 0; ++n)
      if (!set.areas[n].used) number = n;
    if (number == 0) return 0;
  } else {
    number = db::CurrentAreaNumber(engine);
    if (number == 0) return 0;
    if (set.areas[number].used) db::CloseArea(set, number);
  }
  storage::WorkAreaPtr area = storage::dbOpen(file);
  if (!area) return 0;
  db::WorkAreaSlot& slot = set.areas[number];
  slot.used = true;
  slot.alias = std::move(alias);
  slot.area = std::move(area);
  db::SelectArea(engine, number);
  return 1;
}

// "IC*" (file [, alias [, new-area flag]]); also DBOPEN's "ICC" (file, alias), so the
// arguments are read from the stack.
RoutineResult DbUse(BuiltinFrame& f) {
  const uint16_t count = f.argumentCount;
  if (count > 3) return IntegerResult(0);
  const ValueCell* alias = count >= 2 ? GetArgument(f.engine, 2) : nullptr;
  bool newArea = false;
  if (count >= 3) {
    const ValueCell& flag = *GetArgument(f.engine, 3);
    newArea = (BaseType(flag) == kTypeLong && flag.payload.integer != 0) ||
              (BaseType(flag) == kTypeDouble && flag.payload.real != 0);
  }
  return IntegerResult(useTable(f.engine, f.args[0].text, alias, newArea));
}

RoutineResult DbOpenIndex(BuiltinFrame& f) {  // "IC" (file)
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(storage::dbOpenIndex(*area, f.args[0].text, db::MakeIndexKeyFunction(f.engine)) ? 1
                                                                                                       : 0);
}

RoutineResult DbCloseIndex(BuiltinFrame& f) {  // "I"
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  storage::dbCloseIndexes(*area);  // the orders' key functions, and their compiled keys, go with them
  return IntegerResult(1);
}

RoutineResult DbClose(BuiltinFrame& f) {  // "I"
  if (!areaOrError(f.engine)) return IntegerResult(0);
  db::CloseArea(db::CurrentWorkAreaSet(f.engine), db::CurrentAreaNumber(f.engine));
  return IntegerResult(1);
}

// "ICCI" (file, key text, descending flag): the key length comes from the key's value on
// the current record.
RoutineResult DbCreateIndex(BuiltinFrame& f) {
  Engine& engine = f.engine;
  WorkArea* area = areaOrError(engine);
  if (!area) return IntegerResult(0);
  db::CompiledKey probe;
  probe.text = f.args[1].text;
  if (!db::EvalKeyExpression(engine, *area->table, probe)) return IntegerResult(0);
  int length = 0;
  switch (BaseType(engine.result)) {
    case kTypeLong:
      length = 4;
      break;
    case kTypeDouble:
      length = 8;
      break;
    case kTypeString:
      length = engine.result.length;
      break;
    default:
      return IntegerResult(0);
  }
  if (length <= 0) return IntegerResult(0);
  return IntegerResult(storage::dbCreateIndex(*area, f.args[0].text, f.args[1].text, length,
                                              f.args[2].integer, db::MakeIndexKeyFunction(engine)));
}

int assign(Engine& engine, WorkArea& area, int field, const ValueCell& value) {
  if (field == 0) {
    SetScriptError(engine, ScriptError::FieldNotInTable);
    return 0;
  }
  return db::StoreFieldValue(area, field, value);
}

RoutineResult DbAssign(BuiltinFrame& f) {  // "ICV" (field name, value)
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  const int field = storage::dbFieldPos(*area, funcky::textUpper(ArgText(f.args[0])).c_str());
  return IntegerResult(assign(f.engine, *area, field, *GetArgument(f.engine, 2)));
}

RoutineResult DbFieldPut(BuiltinFrame& f) {  // "IVV" (field, value)
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  const int field = fieldArgument(*area, *GetArgument(f.engine, 1));
  return IntegerResult(assign(f.engine, *area, field, *GetArgument(f.engine, 2)));
}

// ---- Moving and seeking ---------------------------------------------------------------------

// "LV" (key): numbers are sought in the keyed files' sortable form at the controlling
// order's key length, as the index stores them; strings by their text (a prefix).
RoutineResult DbSeek(BuiltinFrame& f) {
  Engine& engine = f.engine;
  WorkArea* area = areaOrError(engine);
  if (!area) return IntegerResult(0);
  const ValueCell& key = *GetArgument(engine, 1);
  const uint8_t type = BaseType(key);
  if (type != kTypeLong && type != kTypeDouble && type != kTypeString) {
    SetScriptError(engine, static_cast<ScriptError>(48));
    return IntegerResult(0);
  }
  size_t keyLength = type == kTypeLong ? 4 : 8;
  if (area->controllingOrder > 0) keyLength = area->orders[area->controllingOrder - 1u]->header.keyLength;
  std::vector<uint8_t> bytes;
  if (!db::KeyBytesOfValue(key, keyLength, bytes)) {
    area->found = 0;
    return IntegerResult(0);
  }
  return IntegerResult(moved(engine, storage::dbSeekLen(*area, bytes.data(), bytes.size())));
}

RoutineResult DbGoto(BuiltinFrame& f) {  // "LL"
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(moved(f.engine, storage::dbGoto(*area, f.args[0].integer)));
}

RoutineResult DbSkip(BuiltinFrame& f) {  // "L*" ([n])
  Engine& engine = f.engine;
  WorkArea* area = areaOrError(engine);
  if (!area) return IntegerResult(0);
  const int32_t count = f.args[0].integer;
  if (count > 1) return IntegerResult(0);
  int32_t n = 1;
  if (count == 1) {
    const ValueCell& value = *GetArgument(engine, 1);
    if (BaseType(value) == kTypeString)
      n = funcky::atoi32(std::string(CellText(value)).c_str());
    else if (!wholeNumber(value, n))
      return IntegerResult(0);
  }
  return IntegerResult(moved(engine, storage::dbSkip(*area, n)));
}

RoutineResult DbEof(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? storage::dbEof(*area) : 1);
}
RoutineResult DbBof(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? storage::dbBof(*area) : 1);
}
RoutineResult DbGoTop(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(moved(f.engine, storage::dbGoTop(*area)));
}
RoutineResult DbGoBottom(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(moved(f.engine, storage::dbGoBottom(*area)));
}
RoutineResult DbAppend(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(moved(f.engine, storage::dbAppend(*area)));
}

RoutineResult DbOrder(BuiltinFrame& f) {  // "I*" ([n])
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  if (f.args[0].integer == 0) return IntegerResult(area->controllingOrder);
  int32_t order = 0;
  if (f.args[0].integer > 1 || !wholeNumber(*GetArgument(f.engine, 1), order)) return IntegerResult(0);
  return IntegerResult(storage::dbSetOrder(*area, order));
}

RoutineResult DbSelect(BuiltinFrame& f) {  // "I*" ([area number or alias])
  Engine& engine = f.engine;
  const int32_t count = f.args[0].integer;
  if (count == 0) return IntegerResult(db::CurrentAreaNumber(engine));
  if (count > 1) return IntegerResult(0);
  const ValueCell& value = *GetArgument(engine, 1);
  if (BaseType(value) == kTypeString) {
    const uint16_t area = db::FindAliasArea(engine, std::string(CellText(value)).c_str());
    if (area == 0) return IntegerResult(0);
    db::SelectArea(engine, area);
    return IntegerResult(1);
  }
  int32_t number = 0;
  if (BaseType(value) == kTypeDouble && !(value.payload.real >= 1)) return IntegerResult(0);
  if (!wholeNumber(value, number) || number < 1 || number > db::kLastArea) return IntegerResult(0);
  db::SelectArea(engine, static_cast<uint16_t>(number));
  return IntegerResult(number);
}

RoutineResult DbAlias(BuiltinFrame& f) {  // "O*" ([n])
  Engine& engine = f.engine;
  const int32_t count = f.args[0].integer;
  if (count == 0) {
    if (!areaOrError(engine)) return {};  // NIL
    return textResult(engine, db::AliasOfArea(engine, 0));
  }
  int32_t number = 0;
  if (count > 1 || !wholeNumber(*GetArgument(engine, 1), number) || number < 1) return textResult(engine, "");
  return textResult(engine, db::AliasOfArea(engine, number));
}

// ---- Structure ------------------------------------------------------------------------------

// "ICV" (file, structure array): rows 1, 2, ... of {name, type[, width[, decimals]]}.
RoutineResult DbCreate(BuiltinFrame& f) {
  Engine& engine = f.engine;
  ValueCell* structure = GetArgument(engine, 2);
  if (BaseType(*structure) != kTypeArray) return IntegerResult(0);
  std::vector<storage::FieldSpec> specs;
  int16_t expected = 1;
  for (const ValueCell* node = structure->payload.cell; node; node = node->aux.cell, ++expected) {
    if (node->length != static_cast<uint16_t>(expected)) return IntegerResult(0);
    const ValueCell* row = FollowReferences(node->payload.cell);
    if (!row || BaseType(*row) != kTypeArray) return IntegerResult(0);
    std::array<const ValueCell*, 4> items{};
    for (const ValueCell* item = row->payload.cell; item; item = item->aux.cell)
      if (item->length >= 1 && item->length <= 4)
        items[item->length - 1u] = FollowReferences(item->payload.cell);
    auto text = [](const ValueCell* cell) {
      return cell && BaseType(*cell) == kTypeString ? std::string_view(cell->payload.text, cell->length)
                                                    : std::string_view();
    };
    auto number = [](const ValueCell* cell, int32_t& out) {
      if (!cell || BaseType(*cell) != kTypeLong) return false;
      out = cell->payload.integer;
      return true;
    };
    const std::string_view name = text(items[0]);
    const std::string_view type = text(items[1]);
    if (name.empty() || name.size() > 10 || type.empty() ||
        std::string_view("CNS124BML").find(funcky::textUpper(type.substr(0, 1))[0]) == std::string_view::npos)
      return IntegerResult(0);
    const char letter = funcky::textUpper(type.substr(0, 1))[0];
    int32_t width = 0, decimals = 0;
    if (letter == 'C' || letter == 'S' || letter == 'N') {
      if (!number(items[2], width) || width < 1 || width > 0xFFFF) return IntegerResult(0);
      if (letter == 'N' && (!number(items[3], decimals) || decimals < 0 || width > 255 || decimals >= width))
        return IntegerResult(0);
    }
    specs.push_back(storage::makeFieldSpec(funcky::textUpper(name).c_str(), letter,
                                           static_cast<uint16_t>(width), static_cast<uint16_t>(decimals)));
  }
  if (specs.empty()) return IntegerResult(0);
  storage::TablePtr table = storage::newTable(f.args[0].text, specs);
  if (!table || storage::createTableFiles(*table) != 0) return IntegerResult(0);
  return IntegerResult(storage::closeTable(std::move(table)) == 0 ? 1 : 0);
}

RoutineResult DbUsed(BuiltinFrame& f) {  // "I"
  return IntegerResult(CurrentWorkArea(f.engine) ? 1 : 0);
}
RoutineResult DbFieldCount(BuiltinFrame& f) {  // "I"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? storage::getFieldCount(*area->table) : 0);
}

RoutineResult DbFieldName(BuiltinFrame& f) {  // "OI" (n)
  WorkArea* area = areaOrError(f.engine);
  if (!area) return {};
  const int n = f.args[0].integer;
  if (n < 1 || n > storage::getFieldCount(*area->table)) return textResult(f.engine, "");
  return textResult(f.engine, area->table->fields[static_cast<size_t>(n - 1)].name);
}

RoutineResult DbFieldPos(BuiltinFrame& f) {  // "IC" (name)
  WorkArea* area = areaOrError(f.engine);
  if (!area) return IntegerResult(0);
  return IntegerResult(storage::dbFieldPos(*area, funcky::textUpper(ArgText(f.args[0])).c_str()));
}

RoutineResult DbFieldGet(BuiltinFrame& f) {  // "*V" (field): NIL when the field does not exist
  Engine& engine = f.engine;
  engine.result = NilValue();
  WorkArea* area = areaOrError(engine);
  if (!area) return {};
  const int field = fieldArgument(*area, *GetArgument(engine, 1));
  if (field == 0) return {};
  ValueCell value;
  if (db::ReadTableField(engine, *area->table, field, value)) engine.result = value;
  return {};
}

// The field of a field-number built-in; 0 for a number out of range or another type.
int describedField(Engine& engine, WorkArea*& area) {
  area = areaOrError(engine);
  return area ? fieldArgument(*area, *GetArgument(engine, 1)) : 0;
}

RoutineResult DbFieldLen(BuiltinFrame& f) {  // "IV"
  WorkArea* area = nullptr;
  const int field = describedField(f.engine, area);
  return IntegerResult(field ? storage::getFieldWidth(*area->table, field) : 0);
}
RoutineResult DbFieldSize(BuiltinFrame& f) {  // "UV"
  WorkArea* area = nullptr;
  const int field = describedField(f.engine, area);
  return IntegerResult(field ? storage::dbFieldSize(*area, field) : 0);
}
RoutineResult DbFieldDec(BuiltinFrame& f) {  // "IV"
  WorkArea* area = nullptr;
  const int field = describedField(f.engine, area);
  return IntegerResult(field ? storage::getFieldDecimals(*area->table, field) : 0);
}
RoutineResult DbFieldType(BuiltinFrame& f) {  // "OV": NIL for no field
  WorkArea* area = nullptr;
  const int field = describedField(f.engine, area);
  if (!field) return {};
  return textResult(f.engine, std::string(1, storage::getFieldType(*area->table, field)));
}

// "*": one row per field {name, type, width[, decimals for N]}; the array stays in a grip
// while it is built.
RoutineResult DbStruct(BuiltinFrame& f) {
  Engine& engine = f.engine;
  WorkArea* area = areaOrError(engine);
  if (!area) {
    engine.result = NilValue();
    return {};
  }
  GripGuard hold(engine);
  if (!hold.ok()) return {};
  ValueCell* array = NewArrayCell(engine);
  if (!array) return {};
  *hold.cell() = *array;
  storage::TableFile& table = *area->table;
  auto setElement = [&](ValueCell* row, int16_t index, const ValueCell& value) {
    ValueCell* element = ArrayElementAt(engine, row, index);
    if (!element) return false;
    *element = value;
    return true;
  };
  for (int n = 1; n <= storage::getFieldCount(table); ++n) {
    ValueCell* row = ArrayElementAt(engine, hold.cell(), static_cast<int16_t>(n));
    if (!row) return {};
    *row = NilValue();
    const storage::FieldDescriptor& descriptor = table.fields[static_cast<size_t>(n - 1)];
    ValueCell name, type;
    {
      std::byte* text = AllocObject(engine, std::strlen(descriptor.name) + 1);
      if (!text) return {};
      std::memcpy(text, descriptor.name, std::strlen(descriptor.name) + 1);
      name.type = kTypeString;
      name.payload.text = reinterpret_cast<char*>(text);
      name.length = static_cast<uint16_t>(std::strlen(descriptor.name));
    }
    GripGuard holdName(engine, name);
    if (!holdName.ok()) return {};
    std::byte* letter = AllocObject(engine, 2);
    if (!letter) return {};
    letter[0] = static_cast<std::byte>(descriptor.type);
    letter[1] = std::byte{0};
    type.type = kTypeString;
    type.payload.text = reinterpret_cast<char*>(letter);
    type.length = 1;
    GripGuard holdType(engine, type);
    if (!holdType.ok()) return {};
    // Rows are found again through the grip: building them may move the array.
    auto rowCell = [&] { return ArrayElementAt(engine, hold.cell(), static_cast<int16_t>(n)); };
    if (!setElement(rowCell(), 1, *holdName.cell())) return {};
    if (!setElement(rowCell(), 2, *holdType.cell())) return {};
    if (!setElement(rowCell(), 3, LongValue(descriptor.width))) return {};
    if (descriptor.type == 'N' && !setElement(rowCell(), 4, LongValue(descriptor.decimals))) return {};
  }
  engine.result = *hold.cell();
  return {};
}

// ---- Records, relations, locks --------------------------------------------------------------

RoutineResult DbRecNo(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? storage::dbRecNo(*area) : 0);
}
RoutineResult DbLastRec(BuiltinFrame& f) {  // "L"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? static_cast<int32_t>(storage::dbLastRec(*area)) : 0);
}
// "I": 1 when the last seek did NOT find its key (scripts rely on this inverted sense).
RoutineResult DbFound(BuiltinFrame& f) {
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? (storage::dbFound(*area) ? 0 : 1) : 0);
}

RoutineResult DbRelate(BuiltinFrame& f) {  // "ICV" (key text, target area or alias)
  Engine& engine = f.engine;
  if (!areaOrError(engine)) return IntegerResult(0);
  const ValueCell& target = *GetArgument(engine, 2);
  int32_t child = 0;
  if (BaseType(target) == kTypeString) {
    child = db::FindAliasArea(engine, std::string(CellText(target)).c_str());
  } else if (BaseType(target) == kTypeDouble && !(target.payload.real >= 1)) {
    child = 0;
  } else if (!wholeNumber(target, child) || child < 1 || child > db::kLastArea) {
    child = 0;
  }
  if (child == 0) return IntegerResult(0);
  const int relation = db::AddRelation(engine, static_cast<uint16_t>(child), f.args[0].text);
  return IntegerResult(relation < 0 ? 0 : relation);
}

// A built-in of no arguments that applies one work-area operation to the current area:
// its result, or 0 with the alias error when no area is selected.
template <auto Operation>
RoutineResult OnCurrentArea(BuiltinFrame& f) {  // "I"
  WorkArea* area = areaOrError(f.engine);
  return IntegerResult(area ? Operation(*area) : 0);
}

}  // namespace

const BuiltinRow kDatabaseBuiltins[44] = {
    {"DBUSE", "IC*", DbUse},
    {"DBOPEN", "ICC", DbUse},
    {"DBOPENINDEX", "IC", DbOpenIndex},
    {"DBCLOSEINDEX", "I", DbCloseIndex},
    {"DBCLOSE", "I", DbClose},
    {"DBCREATEINDEX", "ICCI", DbCreateIndex},
    {"DBASSIGN", "ICV", DbAssign},
    {"DBSEEK", "LV", DbSeek},
    {"DBGOTO", "LL", DbGoto},
    {"DBSKIP", "L*", DbSkip},
    {"DBEOF", "L", DbEof},
    {"DBBOF", "L", DbBof},
    {"DBGOTOP", "L", DbGoTop},
    {"DBGOBOTTOM", "L", DbGoBottom},
    {"DBORDER", "I*", DbOrder},
    {"DBSELECT", "I*", DbSelect},
    {"DBALIAS", "O*", DbAlias},
    {"DBAPPEND", "L", DbAppend},
    {"DBCREATE", "ICV", DbCreate},
    {"DBUSED", "I", DbUsed},
    {"DBFIELDCOUNT", "I", DbFieldCount},
    {"DBFIELDNAME", "OI", DbFieldName},
    {"DBFIELDPOS", "IC", DbFieldPos},
    {"DBFIELDPUT", "IVV", DbFieldPut},
    {"DBFIELDGET", "*V", DbFieldGet},
    {"DBFIELDLEN", "IV", DbFieldLen},
    {"DBFIELDSIZE", "UV", DbFieldSize},
    {"DBFIELDDEC", "IV", DbFieldDec},
    {"DBFIELDTYPE", "OV", DbFieldType},
    {"DBREINDEX", "I", OnCurrentArea<storage::dbReindex>},
    {"DBRECNO", "L", DbRecNo},
    {"DBLASTREC", "L", DbLastRec},
    {"DBSTRUCT", "*", DbStruct},
    {"DBFOUND", "I", DbFound},
    {"DBRELATE", "ICV", DbRelate},
    {"DBUNLOCK", "I", OnCurrentArea<storage::dbUnlock>},
    {"DBRLOCK", "I", OnCurrentArea<storage::dbRLock>},
    {"DBFLOCK", "I", OnCurrentArea<storage::dbFLock>},
    {"DBDELETE", "I", OnCurrentArea<storage::dbDelete>},
    {"DBRECALL", "I", OnCurrentArea<storage::dbRecall>},
    {"DBISDELETED", "I", OnCurrentArea<storage::dbDeleted>},
    {"RECNO", "L", DbRecNo},
    {"LASTREC", "L", DbLastRec},
    {"DELETED", "I", OnCurrentArea<storage::dbDeleted>},
};

}  // namespace script
