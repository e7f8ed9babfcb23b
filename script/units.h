// Script units as symbols: defining a compiled unit with its FunctionRecord, merging
// compiled expressions into a unit's code, redirecting calls to units that shadow a
// built-in for their own task, finding a task's units and releasing them. The compiler
// defines units through this module and the VM runs them; neither needs the other for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {

// A form of a unit's code that the VM builds for itself from the ProcCode (vm/decoded.h).
struct DecodedForm {
  virtual ~DecodedForm() = default;
};

// A defined script unit (kinds 'A' and 'B' of the name table point at one).
struct FunctionRecord {
  uint16_t slot = 0;
  std::unique_ptr<std::byte[]> localNames;        // local-name block (ExprCode header shape)
  std::unique_ptr<ValueCell*[]> persistentCells;  // one per local; STATIC/GLOBAL cells or null
  std::unique_ptr<std::byte[]> procCode;
  const char* moduleName = nullptr;  // not owned
  uint8_t parameterCount = 0;
  uint16_t flags = 0;  // bit 0: public
  // The VM's decoded form of procCode and whether a build was tried; whoever rewrites
  // procCode in place (other than its start field) drops both (DropDecodedForm).
  std::unique_ptr<DecodedForm> decoded;
  bool decodeTried = false;
  // Forms dropped while the unit may be running: freed with the record.
  std::vector<std::unique_ptr<DecodedForm>> droppedForms;
};

// Drops the decoded form of a unit whose ProcCode has changed; the next call builds it anew.
inline void DropDecodedForm(FunctionRecord& record) {
  if (record.decoded) record.droppedForms.push_back(std::move(record.decoded));
  record.decodeTried = false;
}

// One entry of a unit's local-name list (kinds: LocalKind of variables.h).
struct LocalEntry {
  uint8_t kind = kLocalUndeclared;
  std::string name;        // upper case
  bool inherited = false;  // copied from the module-level list
  bool used = false;
};
using LocalList = std::vector<LocalEntry>;
inline constexpr size_t kMaxUnitLocals = 256;

// Frees the record of every script unit and releases its slot (at exit, before FreeEngine).
void FreeScriptUnits(Engine& engine);

// Defines a compiled unit: `code` is the finished ProcCode, `locals` its local-name list.
// 1, or 0 with error 21 (a visible unit of that name exists) or 1 (no memory or no slot).
// A forward reference of the same owner becomes the unit in place; any other visible symbol
// of the name (a built-in, an alias) stays as it is and the unit gets a slot of its own,
// which calls compiled by the same owner are redirected to (RedirectOwnerCalls).
[[nodiscard]] int DefineScriptFunction(Engine& engine, const char* moduleName, std::string_view name,
                                       base::ConstBytes code, uint8_t parameterCount, bool isPrivate,
                                       uint16_t line, uint32_t owner, const LocalList& locals);

// Points every symbol reference in the units of `owner` that names a built-in or alias which
// a unit of that owner shadows at the unit instead. Returns how many references changed.
int RedirectOwnerCalls(Engine& engine, uint32_t owner);

// Merges one compiled expression (a whole ExprCode block) into the unit's code: its locals
// are mapped to the unit's list (appended as undeclared when new) and renumbered, then
// {u16 length, code} is appended. 1, or 0 with error 1 (too many locals, code too long).
[[nodiscard]] int AppendCodeBlock(Engine& engine, std::vector<std::byte>& code, LocalList& locals,
                                  base::ConstBytes exprBlock);
// Renumbers the op-0 locals of an op stream (has-symbols byte first) through `remap`.
// False when the stream does not decode or an index lies beyond the table.
[[nodiscard]] bool RemapLocalRefs(base::Bytes code, std::span<const uint16_t> remap);

// Every in-use slot named `name` (ignoring case) that `owner` sees, in slot order.
[[nodiscard]] std::vector<uint16_t> VisibleSymbols(const Engine& engine, std::string_view name,
                                                   uint32_t owner);

// The slot of the unit `name` defined by exactly `owner` (not a shared one), or 0.
[[nodiscard]] uint16_t FindOwnUnit(Engine& engine, std::string_view name, uint32_t owner);

// The ProcCode of the n-th (from 1, in slot order) unit of `owner` whose module name equals
// `moduleName` ignoring case, or null.
[[nodiscard]] const std::byte* FindModuleFunction(Engine& engine, uint32_t owner, const char* moduleName,
                                                  int n);

// Releases every non-built-in symbol of exactly `owner` (units, forward references) and the
// records of its units. Returns how many slots were released.
int ReleaseOwnerSymbols(Engine& engine, uint32_t owner);

}  // namespace script
