// GLOBAL and STATIC variables, locals of the running frame and their field binding,
// assignment, and the argument cells of built-ins.
#include "script/variables.h"

#include <cstring>
#include <new>

#include "base/bytes.h"
#include "script/engine.h"
#include "script/symbols.h"

namespace script {
namespace {

// Local-name block header: u16 count, u16 entries size, u16 0, u16 total size; then one
// u16 entry offset per local; each entry: u8 kind, the name, NUL.
constexpr size_t kBlockCount = 0;
constexpr size_t kBlockTotalSize = 6;
constexpr size_t kBlockOffsets = 8;

bool nameMatches(const GlobalVar& var, std::string_view name) {
  return var.nameSize == name.size() + 1 && std::memcmp(var.name.get(), name.data(), name.size()) == 0;
}

ValueCell* frameCell(Engine& engine, uint16_t number, uint16_t frameBase) {
  uint32_t index = static_cast<uint32_t>(frameBase) + number;
  if (!engine.stack || index >= kValueStackCells) return nullptr;
  return &engine.stack[index];
}

bool onRunningStack(const Engine& engine, const ValueCell* cell) {
  return engine.stack && cell >= engine.stack && cell < engine.stack + kValueStackCells;
}

// Decides once per cell whether a local is a plain variable or bound to a field.
void decideBinding(Engine& engine, ValueCell* cell, const char* name) {
  if (cell->binding != kBindingUnknown) return;
  bool bound = engine.fields && name && *name && engine.fields->FieldOfCurrentArea(engine, name);
  cell->binding = bound ? kBindingField : kBindingPlain;
}

ValueCell* scratchNil(Engine& engine) {
  engine.scratch = NilValue();
  return &engine.scratch;
}

// Whether storing `value` into `destination` would make it refer to itself: the value is a
// reference whose chain reaches `destination` (`y = @x` again while y already refers to x).
bool refersTo(const ValueCell* value, const ValueCell* destination) {
  for (int hops = 0; value && BaseType(*value) == kTypeReference && hops < 100000; ++hops) {
    if (value->payload.cell == destination) return true;
    value = value->payload.cell;
  }
  return false;
}

}  // namespace

int InitGlobalVars(Engine& engine) {
  engine.globals.entries.reset(new (std::nothrow) GlobalVar[kGlobalVarEntries]);
  return engine.globals.entries ? 1 : 0;
}

void FreeGlobalVars(Engine& engine) {
  engine.globals.entries.reset();
}

ValueCell* LookupGlobalVar(Engine& engine, std::string_view name, uint8_t kind) {
  GlobalVar* entries = engine.globals.entries.get();
  if (!entries) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return nullptr;
  }
  if (name.empty() || name.size() >= 0xFFFF) {  // the name size must fit its 16-bit field
    SetScriptError(engine, ScriptError::IllegalIdentifier);
    return nullptr;
  }
  uint32_t owner = kind == kLocalModuleStatic ? engine.runningTaskId : 0;
  int start = (NameHash16(name) + static_cast<uint16_t>(owner)) & (kGlobalVarEntries - 1);
  for (int step = 0; step < kGlobalVarEntries; ++step) {
    GlobalVar& var = entries[(start + step) & (kGlobalVarEntries - 1)];
    if (var.used && (var.owner == owner || var.owner == 0) && nameMatches(var, name)) return var.cell;
  }
  GlobalVar* free = nullptr;
  for (int step = 0; step < kGlobalVarEntries && !free; ++step) {
    GlobalVar& var = entries[(start + step) & (kGlobalVarEntries - 1)];
    if (!var.used) free = &var;
  }
  if (!free) {
    SetScriptError(engine, ScriptError::TooManyGlobals);
    return nullptr;
  }
  std::unique_ptr<char[]> copy(new (std::nothrow) char[name.size() + 1]);
  ValueCell* cell = copy ? AllocObjectCell(engine) : nullptr;
  if (!cell) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return nullptr;
  }
  std::memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = '\0';
  free->name = std::move(copy);
  free->cell = cell;
  free->owner = owner;
  free->nameSize = static_cast<uint16_t>(name.size() + 1);
  free->used = 1;
  return cell;
}

int ReleaseOwnerVariables(Engine& engine, uint32_t owner) {
  if (owner == 0 || !engine.globals.entries) return 0;
  int released = 0;
  for (int i = 0; i < kGlobalVarEntries; ++i) {
    GlobalVar& var = engine.globals.entries[i];
    if (var.used && var.owner == owner) {
      var = GlobalVar{};
      ++released;
    }
  }
  return released;
}

uint16_t LocalNameCount(const std::byte* block) {
  return block ? base::getU16(base::ConstBytes(block, kBlockOffsets), kBlockCount) : 0;
}

const char* LocalName(const std::byte* block, uint16_t index) {
  if (!block) return "";
  base::ConstBytes head(block, kBlockOffsets);
  uint16_t count = base::getU16(head, kBlockCount);
  size_t total = base::getU16(head, kBlockTotalSize);
  if (index >= count || !base::spanFits(total, kBlockOffsets + 2u * index, 2)) return "";
  base::ConstBytes all(block, total);
  size_t entry = base::getU16(all, kBlockOffsets + 2u * index);
  // The entry is a kind byte, then a NUL-terminated name that must end inside the block.
  if (entry + 1 >= total) return "";
  const char* name = reinterpret_cast<const char*>(block + entry + 1);
  if (std::memchr(name, '\0', total - entry - 1) == nullptr) return "";
  return name;
}

ValueCell* ReadLocalSlot(Engine& engine, const std::byte* localNames, uint16_t number, uint16_t frameBase,
                         bool followAll) {
  ValueCell* cell = frameCell(engine, number, frameBase);
  if (!cell) {
    SetScriptError(engine, ScriptError::InvalidArrayIndex);
    return nullptr;
  }
  if (followAll) {
    cell = FollowReferences(cell);
  } else {
    while (cell->type == kTypeReference && cell->payload.cell && BaseType(*cell->payload.cell) != kTypeArray)
      cell = cell->payload.cell;
  }
  if (!cell) return scratchNil(engine);
  const char* name = LocalName(localNames, number);
  decideBinding(engine, cell, name);
  switch (cell->binding) {
    case kBindingField: {
      ValueCell value;
      // Without a database layer there is no field to read.
      if (!engine.fields || !engine.fields->ReadFieldValue(engine, name, value)) {
        SetScriptError(engine, ScriptError::FieldNotInTable);
        return nullptr;
      }
      // The field's value is held in a grip while its fresh cell is allocated.
      GripGuard hold(engine, value);
      if (!hold.ok()) return nullptr;  // error 61: unheld, a collection could move the value
      ValueCell* fresh = AllocObjectCell(engine);
      if (!fresh) return nullptr;
      *fresh = *hold.cell();
      return fresh;
    }
    case kBindingInert:
      return scratchNil(engine);
    default:
      return cell;
  }
}

int StoreValue(Engine& engine, ValueCell* destination, const ValueCell* value) {
  uint8_t type = BaseType(*value);
  // The variable already is what the reference names: storing it would make a cycle.
  if (type == kTypeReference && refersTo(value, destination)) return 1;
  if (type == kTypeArray || (!OwnsPayload(*value) && onRunningStack(engine, destination))) {
    uint8_t binding = destination->binding;
    *destination = *value;
    destination->binding = binding == kBindingUnknown ? uint8_t{kBindingPlain} : binding;
    return 1;
  }
  const ValueCell* source = value;
  while (source->type == kTypeReference && source->payload.cell &&
         BaseType(*source->payload.cell) != kTypeArray)
    source = source->payload.cell;
  const uint8_t sourceType = BaseType(*source);
  if (sourceType == kTypeNil || sourceType == kTypeLong || sourceType == kTypeDouble) {
    // Nothing to copy or allocate: the copy CopyValueInto would make, without its grips.
    ValueCell copy = *source;
    copy.type &= static_cast<uint8_t>(~kNotOwned);
    copy.binding = kBindingPlain;
    *destination = copy;
    return 1;
  }
  bool failed = false;
  destination = CopyValueInto(engine, destination, source, &failed);
  destination->binding = kBindingPlain;
  return failed ? 0 : 1;
}

int WriteLocalSlot(Engine& engine, const std::byte* localNames, uint16_t number, uint16_t frameBase,
                   const ValueCell* value) {
  ValueCell* cell = frameCell(engine, number, frameBase);
  if (!cell) {
    SetScriptError(engine, ScriptError::InvalidArrayIndex);
    return 0;
  }
  if (BaseType(*value) != kTypeReference) cell = FollowReferences(cell);
  if (!cell) return 1;
  const char* name = LocalName(localNames, number);
  decideBinding(engine, cell, name);
  switch (cell->binding) {
    case kBindingField:
      // Without a database layer there is no field to write.
      if (!engine.fields || !engine.fields->AssignField(engine, name, *value)) {
        SetScriptError(engine, ScriptError::FieldNotInTable);
        return 0;
      }
      return 1;
    case kBindingInert:
      return 1;
    default:
      return StoreValue(engine, cell, value);
  }
}

ValueCell* GetArgument(Engine& engine, uint16_t k) {
  if (k == 0 || k > engine.depth || !engine.stack) return scratchNil(engine);
  ValueCell* cell = FollowReferences(&engine.stack[engine.depth - k]);
  return cell ? cell : scratchNil(engine);
}

}  // namespace script
