// Script functions as symbols: defining a compiled unit with its FunctionRecord, merging
// compiled expressions into a unit's code, redirecting calls to units that shadow a
// built-in for their own task, and releasing a task's units.
#include "script/units.h"

#include <cstring>
#include <new>

#include "script/procode.h"

namespace script {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isUnitKind(uint8_t kind) {
  return kind == kSymbolPublicFunction || kind == kSymbolPrivateFunction;
}

// Inline slot access: walks over every slot of the name table call this for each one.
FunctionRecord* recordOf(Engine& engine, uint16_t slot) {
  const SymbolSlot* symbol = InUseSlot(engine.names, slot);
  if (symbol == nullptr || !isUnitKind(symbol->kind)) return nullptr;
  return static_cast<FunctionRecord*>(symbol->data);
}

// The local-name block of a list: the ExprCode header shape, then offsets and entries.
std::unique_ptr<std::byte[]> buildLocalNames(const LocalList& locals, size_t& total) {
  size_t nameBytes = 0;
  for (const LocalEntry& entry : locals) nameBytes += entry.name.size() + 2;
  total = 8 + 2 * locals.size() + nameBytes;
  if (total > 0xFFFF) return nullptr;
  std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[total]);
  if (!block) return nullptr;
  base::Bytes out(block.get(), total);
  base::putU16(out, 0, static_cast<uint16_t>(locals.size()));
  base::putU16(out, 2, static_cast<uint16_t>(nameBytes));
  base::putU16(out, 4, 0);
  base::putU16(out, 6, static_cast<uint16_t>(total));
  size_t entry = 8 + 2 * locals.size();
  for (size_t i = 0; i < locals.size(); ++i) {
    base::putU16(out, 8 + 2 * i, static_cast<uint16_t>(entry));
    base::putU8(out, entry, locals[i].kind);
    std::memcpy(block.get() + entry + 1, locals[i].name.data(), locals[i].name.size());
    base::putU8(out, entry + 1 + locals[i].name.size(), 0);
    entry += locals[i].name.size() + 2;
  }
  return block;
}

}  // namespace

std::vector<uint16_t> VisibleSymbols(const Engine& engine, std::string_view name, uint32_t owner) {
  std::vector<uint16_t> found;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const SymbolSlot& s = engine.names.slots[slot - 1];
    if (s.state == SlotState::InUse && (s.owner == 0 || s.owner == owner) &&
        SymbolNamesEqual(name, s.name.get()))
      found.push_back(static_cast<uint16_t>(slot));
  }
  return found;
}

void FreeScriptUnits(Engine& engine) {
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const auto s = static_cast<uint16_t>(slot);
    if (FunctionRecord* record = recordOf(engine, s)) {
      delete record;
      (void)ReleaseSymbol(engine.names, s);
    }
  }
}

int DefineScriptFunction(Engine& engine, const char* moduleName, std::string_view name, base::ConstBytes code,
                         uint8_t parameterCount, bool isPrivate, uint16_t line, uint32_t owner,
                         const LocalList& locals) {
  (void)line;  // the ProcCode header carries it
  const std::string unitName = upper(name);
  uint16_t forward = 0;
  for (uint16_t s : VisibleSymbols(engine, unitName, owner)) {
    const uint8_t kind = GetSymbolKind(engine.names, s);
    if (isUnitKind(kind)) {
      SetScriptError(engine, ScriptError::DuplicateFunction);
      return 0;
    }
    if (kind == kSymbolForward && GetSymbolOwner(engine.names, s) == owner && forward == 0) forward = s;
  }
  // The block must hold its own header: its start field is written below.
  if (code.size() < proccode::kHeaderSize || base::getU16(code, proccode::kSize) < proccode::kHeaderSize) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  const size_t codeSize = base::getU16(code, proccode::kSize);
  size_t namesSize = 0;
  std::unique_ptr<FunctionRecord> record(new (std::nothrow) FunctionRecord);
  std::unique_ptr<std::byte[]> localNames = buildLocalNames(locals, namesSize);
  std::unique_ptr<std::byte[]> procCode(new (std::nothrow) std::byte[codeSize]);
  std::unique_ptr<ValueCell*[]> cells(new (std::nothrow) ValueCell*[locals.empty() ? 1 : locals.size()]());
  if (!record || !localNames || !procCode || !cells || codeSize > code.size()) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  std::memcpy(procCode.get(), code.data(), codeSize);
  base::putU16(base::Bytes(procCode.get(), codeSize), proccode::kStart, proccode::kHeaderSize);
  record->localNames = std::move(localNames);
  record->procCode = std::move(procCode);
  record->persistentCells = std::move(cells);
  record->moduleName = moduleName;
  record->parameterCount = parameterCount;
  record->flags = isPrivate ? 0 : 1;

  const uint8_t kind = isPrivate ? kSymbolPrivateFunction : kSymbolPublicFunction;
  uint16_t slot = forward;
  if (slot != 0) {
    SymbolSlot* symbol = GetSymbolSlot(engine.names, slot);
    symbol->kind = kind;
    symbol->value = parameterCount;
    symbol->data = record.get();
  } else {
    slot = AddSymbol(engine.names, unitName, kind, parameterCount, record.get(), owner);
    if (slot == 0) {
      SetScriptError(engine, ScriptError::OutOfMemory);
      return 0;
    }
  }
  record->slot = slot;
  (void)record.release();
  return 1;
}

int RedirectOwnerCalls(Engine& engine, uint32_t owner) {
  std::vector<std::pair<uint16_t, uint16_t>> redirects;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const auto s = static_cast<uint16_t>(slot);
    if (recordOf(engine, s) == nullptr || GetSymbolOwner(engine.names, s) != owner) continue;
    const char* name = GetSymbolName(engine.names, s);
    for (uint16_t other : VisibleSymbols(engine, name, owner)) {
      if (other != s && !isUnitKind(GetSymbolKind(engine.names, other))) redirects.emplace_back(other, s);
    }
  }
  if (redirects.empty()) return 0;
  // The references change in place: what a call site found through them is stale.
  ++engine.names.generation;
  int changed = 0;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const auto s = static_cast<uint16_t>(slot);
    FunctionRecord* record = recordOf(engine, s);
    if (record == nullptr || GetSymbolOwner(engine.names, s) != owner) continue;
    DropDecodedForm(*record);
    (void)ForEachStatementExpression(ProcCodeBlock(record->procCode.get()), [&](base::Bytes expression) {
      (void)ForEachSymbolRef(expression, [&](base::Bytes code, size_t at) {
        const uint16_t ref = base::getU16(code, at + 1);
        for (auto [from, to] : redirects) {
          if (ref == from) {
            base::putU16(code, at + 1, to);
            ++changed;
            break;
          }
        }
      });
    });
  }
  return changed;
}

bool RemapLocalRefs(base::Bytes code, std::span<const uint16_t> remap) {
  bool inRange = true;
  const bool decoded = ForEachLocalRef(code, [&](base::Bytes ops, size_t at) {
    const uint16_t index = base::getU16(ops, at + 1);
    if (index >= remap.size()) {
      inRange = false;
      return;
    }
    base::putU16(ops, at + 1, remap[index]);
  });
  return decoded && inRange;
}

int AppendCodeBlock(Engine& engine, std::vector<std::byte>& code, LocalList& locals,
                    base::ConstBytes exprBlock) {
  if (exprBlock.size() < exprcode::kHeaderSize) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  const uint16_t count = base::getU16(exprBlock, exprcode::kNameCount);
  const size_t codeLength = base::getU16(exprBlock, exprcode::kCodeLength);
  const size_t codeOffset = base::getU16(exprBlock, exprcode::kCodeOffset);
  if (codeLength == 0 || codeOffset + codeLength != exprBlock.size()) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  std::vector<uint16_t> remap(count);
  for (uint16_t i = 0; i < count; ++i) {
    const std::string_view name = LocalName(exprBlock.data(), i);
    size_t found = locals.size();
    for (size_t j = 0; j < locals.size(); ++j) {
      if (locals[j].name != name) continue;
      if (found == locals.size()) found = j;
      if (!locals[j].inherited) {
        found = j;
        break;
      }
    }
    if (found == locals.size()) {
      if (locals.size() >= kMaxUnitLocals) {
        SetScriptError(engine, ScriptError::OutOfMemory);
        return 0;
      }
      locals.push_back({kLocalUndeclared, std::string(name), false, false});
    }
    locals[found].used = true;
    remap[i] = static_cast<uint16_t>(found);
  }
  std::vector<std::byte> ops(exprBlock.begin() + static_cast<std::ptrdiff_t>(codeOffset), exprBlock.end());
  if (!RemapLocalRefs(ops, remap)) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  if (code.size() + 2 + ops.size() > proccode::kMaxSize) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  code.push_back(static_cast<std::byte>(ops.size() & 0xFF));
  code.push_back(static_cast<std::byte>(ops.size() >> 8));
  code.insert(code.end(), ops.begin(), ops.end());
  return 1;
}

uint16_t FindOwnUnit(Engine& engine, std::string_view name, uint32_t owner) {
  for (uint16_t s : VisibleSymbols(engine, name, owner)) {
    const uint8_t kind = GetSymbolKind(engine.names, s);
    if ((kind == kSymbolPublicFunction || kind == kSymbolPrivateFunction) &&
        GetSymbolOwner(engine.names, s) == owner)
      return s;
  }
  return 0;
}

const std::byte* FindModuleFunction(Engine& engine, uint32_t owner, const char* moduleName, int n) {
  int seen = 0;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const auto s = static_cast<uint16_t>(slot);
    FunctionRecord* record = recordOf(engine, s);
    if (record == nullptr || GetSymbolOwner(engine.names, s) != owner || record->moduleName == nullptr ||
        moduleName == nullptr || !SymbolNamesEqual(moduleName, record->moduleName))
      continue;
    if (++seen == n) return record->procCode.get();
  }
  return nullptr;
}

int ReleaseOwnerSymbols(Engine& engine, uint32_t owner) {
  int released = 0;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const auto s = static_cast<uint16_t>(slot);
    SymbolSlot* symbol = GetSymbolSlot(engine.names, s);
    if (symbol == nullptr || symbol->owner != owner || symbol->kind == kSymbolBuiltin ||
        symbol->kind == kSymbolBuiltinAlt)
      continue;
    if (isUnitKind(symbol->kind)) delete static_cast<FunctionRecord*>(symbol->data);
    symbol->data = nullptr;
    if (ReleaseSymbol(engine.names, s)) ++released;
  }
  return released;
}

}  // namespace script
