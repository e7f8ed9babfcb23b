// Variables: the 128-entry table of GLOBAL and STATIC variables, the record of a compiled
// unit whose persistent cells the collector updates, reading and writing locals of the
// running frame (including locals bound to a field of the current work area), and the
// argument cells built-ins read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "script/value.h"

namespace script {

struct Engine;

inline constexpr int kGlobalVarEntries = 128;

// Declaration kinds of the local-name list (as stored in local-name blocks).
enum LocalKind : uint8_t {
  kLocalUndeclared = 0,
  kLocalDeclared = 1,
  kLocalGlobal = 2,
  kLocalField = 3,
  kLocalModuleStatic = 4,
  kLocalStatic = 5,
};

struct GlobalVar {
  std::unique_ptr<char[]> name;
  ValueCell* cell = nullptr;  // in object memory; the collector updates it
  uint32_t owner = 0;         // 0: GLOBAL; else the task id of a STATIC
  uint16_t nameSize = 0;      // length + 1
  uint8_t used = 0;
};

struct GlobalVarTable {
  std::unique_ptr<GlobalVar[]> entries;  // kGlobalVarEntries when initialised
};

// What variables need of the work areas: supplied by the database layer; absent means no
// table is open, so every local is a plain variable.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  // Whether the current work area has a field of this name.
  virtual bool FieldOfCurrentArea(Engine& engine, const char* name) = 0;
  // Fills `out` with the field's current value; false when it cannot be read.
  virtual bool ReadFieldValue(Engine& engine, const char* name, ValueCell& out) = 0;
  // Stores `value` into the field; false when it cannot be written.
  virtual bool AssignField(Engine& engine, const char* name, const ValueCell& value) = 0;
};

// Allocates the variable table (zero-filled). 1, or 0 when memory is short.
[[nodiscard]] int InitGlobalVars(Engine& engine);
// Frees every entry's name and the table.
void FreeGlobalVars(Engine& engine);
// The cell of the GLOBAL (any kind but 4) or STATIC (kind 4, the running task's) variable,
// created NIL when new; null with error 23 when the table is full, 53 for an empty or
// over-long name, or 1.
[[nodiscard]] ValueCell* LookupGlobalVar(Engine& engine, std::string_view name, uint8_t kind);
// Frees the STATIC entries of `owner` (not GLOBALs, owner 0), when its task ends. Returns
// how many were freed.
int ReleaseOwnerVariables(Engine& engine, uint32_t owner);

// Local-name block readers (untrusted layout: a bad index or offset gives an empty name).
[[nodiscard]] uint16_t LocalNameCount(const std::byte* block);
[[nodiscard]] const char* LocalName(const std::byte* block, uint16_t index);

// The cell that holds local `number` of the frame at `frameBase`: references followed
// (all with `followAll`, else owned ones not leading to an array); a field-bound local reads
// the field into a fresh cell. Null with an error set (46, 1, or 34 for a bad slot).
[[nodiscard]] ValueCell* ReadLocalSlot(Engine& engine, const std::byte* localNames, uint16_t number,
                                       uint16_t frameBase, bool followAll);
// Stores `value` into local `number` (through references, into a bound field). 1, or 0 with
// an error set.
int WriteLocalSlot(Engine& engine, const std::byte* localNames, uint16_t number, uint16_t frameBase,
                   const ValueCell* value);
// Assignment into a plain cell: arrays are shared; a value that does not own its payload is
// copied as is into a value-stack cell but given its own copy in any other cell (a GLOBAL,
// STATIC or array element outlives the compiled code its payload points into).
int StoreValue(Engine& engine, ValueCell* destination, const ValueCell* value);

// Argument k (1 = top of the value stack) of the built-in being called, references followed;
// a NIL cell when k is 0 or beyond the stack depth.
[[nodiscard]] ValueCell* GetArgument(Engine& engine, uint16_t k);

}  // namespace script
