// The script database layer: every task's set of 126 numbered work areas with aliases, the
// selection levels that `->` and key evaluation push, field values read as script values,
// index keys computed from QSC key expressions against the record being indexed, and the
// relations that make child areas follow their parent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/engine.h"
#include "storage/workarea.h"

namespace script::db {

inline constexpr int kAreaCount = 127;  // area 0 (key evaluation) and the task's 1..126
inline constexpr int kLastArea = 126;

// A key expression compiled at its first use. It belongs to whoever holds it (an index's
// key function, a relation), never to the task that made it, and is compiled with owner 0
// so its called names outlive that task.
struct CompiledKey {
  std::string text;
  std::vector<std::byte> block;  // ExprCode; empty until compiled
  std::vector<uint8_t> bytes;    // the last key computed
};

struct WorkAreaSlot {
  bool used = false;
  std::string alias;  // upper case
  storage::WorkAreaPtr area;
};

struct RelationSlot {
  bool used = false;
  uint16_t parent = 0;
  uint16_t child = 0;
  std::shared_ptr<CompiledKey> key;
};

// One task's work areas. levels[level] is the current area; levels[0] the task's own, 1 in
// a new set. Area 0 is the key-evaluation area, always in use.
struct WorkAreaSet {
  uint16_t level = 0;
  std::array<uint16_t, kAreaCount> levels{1};
  std::array<WorkAreaSlot, kAreaCount> areas{WorkAreaSlot{true, {}, nullptr}};
  std::array<RelationSlot, kAreaCount> relations;
};

// ---- Sets ---------------------------------------------------------------------------------
// A fresh set: no tables, area 1 current, area 0 the key-evaluation area. Null when memory
// is short.
[[nodiscard]] std::unique_ptr<WorkAreaSet> InitWorkAreaSet();
// Closes every table of the set (compiled keys and relations released with them).
void CloseWorkAreaSet(WorkAreaSet& set);
// CloseWorkAreaSet when the set's task ends; the engine's own set runs again when it was
// the running one.
void EndWorkAreaSet(Engine& engine, WorkAreaSet& set);
// Makes `set` the running one (the task scheduler calls it at each switch); null selects
// the engine's own set again.
int SelectWorkAreaSet(Engine& engine, WorkAreaSet* set);
// The running task's set: the one selected, else the engine's own.
[[nodiscard]] WorkAreaSet& CurrentWorkAreaSet(Engine& engine);
[[nodiscard]] uint16_t GetAreaLevel(Engine& engine);

// Installs the layer in the engine (Engine::fields, ::areas) with a set of its own, which
// FreeEngine closes. 1.
int InitDbCallbacks(Engine& engine);

// ---- Selection --------------------------------------------------------------------------------
// The current area's number, and its slot (null when not in use; area 0 counts as in use
// only during key evaluation).
[[nodiscard]] uint16_t CurrentAreaNumber(Engine& engine);
[[nodiscard]] storage::WorkArea* CurrentWorkArea(Engine& engine);
// Makes `area` the task's current area (level 0).
void SelectArea(Engine& engine, uint16_t area);
// The first used area 1..126 whose alias equals `alias` ignoring case; 0 when none.
[[nodiscard]] uint16_t FindAliasArea(Engine& engine, const char* alias);
// `->`: raise the level and select the area of that alias. 0 with error 47 when none.
int PushAliasArea(Engine& engine, const char* alias);
void PopAliasArea(Engine& engine);

// ---- Fields ----------------------------------------------------------------------------------
// The number (from 1) of the current area's field of that name; 0 when there is none, with
// error 44 when the current area is not in use.
[[nodiscard]] int FieldOfCurrentArea(Engine& engine, const char* name);
// `out` = field `field` (a number from 1) of the current record of `table` as a script value.
// 0 with error 1 when memory is short.
int ReadTableField(Engine& engine, storage::TableFile& table, int field, ValueCell& out);
// `out` = the current area's field of that name. 0 with error 44, 46 or 1.
int ReadFieldValue(Engine& engine, ValueCell& out, const char* name);
// Stores `value` into field `field` of the current area's record, converted by the field's
// type. 1, or 0 (a value of the wrong type for the field, a store that failed).
int StoreFieldValue(storage::WorkArea& area, int field, const ValueCell& value);
// The alias of area n (0: the current one); "" when not in use, area 0 or out of range.
[[nodiscard]] std::string AliasOfArea(Engine& engine, int n);

// ---- Keys and relations --------------------------------------------------------------------
// A key function for an order: evaluates the order's key text (compiled at its first use
// and owned by the function) on the table's current record.
[[nodiscard]] storage::KeyFunc MakeIndexKeyFunction(Engine& engine);
// Evaluates `key` (compiled when not yet) with area 0 on `table`'s current record; the value
// in engine.result. 1, or 0 with the script error set.
int EvalKeyExpression(Engine& engine, storage::TableFile& table, CompiledKey& key);
// The key bytes of a value for an order of `keyLength` bytes: numbers in the keyed files'
// sortable form (4 bytes a long, 8 a double, whatever kind the value is), strings their
// text. False for other types, or a number for a length other than 4 or 8.
bool KeyBytesOfValue(const ValueCell& value, size_t keyLength, std::vector<uint8_t>& out);
// Makes a relation from the current area to `child`; the relation's number, or -1.
int AddRelation(Engine& engine, uint16_t child, const char* keyText);
// Removes the relations whose parent or child is `area`.
void ReleaseRelationsOf(WorkAreaSet& set, uint16_t area);
// Re-seeks the children of `area` after it moved; each area is sought once at most.
void PropagateRelations(Engine& engine, uint16_t area);

// ---- Opening and closing ----------------------------------------------------------------------
// Closes the table of `area` (its relations and compiled keys released) and frees the slot.
void CloseArea(WorkAreaSet& set, uint16_t area);

}  // namespace script::db
