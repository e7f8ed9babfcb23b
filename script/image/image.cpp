// Building, checking and loading compiled script images. The layout is written down once
// here; the builder and the checker walk it with the same offsets, and the loader runs only
// over an image the checker accepted.
//
// Image (little-endian):            Entry:
//   0 u8  2                           u16 old slot (slot number - 1 when built)
//   1 u16 total length                u8  kind: 'A', 'B', 0 alias, 3 other called name
//   3 u16 entries with code           u16 n, n bytes of name (no NUL)
//   5 u16 name-table capacity         'A'/'B' only: u8 public, u8 parameter count,
//   7 u16 entries                       local-name block (length: its word at 6),
//   9     entries                       ProcCode (length: its word at 0)
#include "script/image/image.h"

#include <cstring>
#include <new>

#include "base/bytes.h"
#include "script/compiler/compile.h"
#include "script/procode.h"
#include "script/units.h"
#include "script/vm/calls.h"
#include "script/vm/exec.h"

namespace script {
namespace {

namespace layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kTotal = 1;
inline constexpr size_t kCodeEntries = 3;
inline constexpr size_t kCapacity = 5;
inline constexpr size_t kEntries = 7;
inline constexpr size_t kHeaderSize = 9;
inline constexpr uint8_t kMagicValue = 2;
inline constexpr size_t kEntryHead = 5;   // old slot, kind, name length
inline constexpr size_t kLocalTotal = 6;  // word of a local-name block holding its length
inline constexpr uint8_t kKindAlias = 0;
inline constexpr uint8_t kKindCalled = 3;
}  // namespace layout

bool isUnit(uint8_t kind) {
  return kind == kSymbolPublicFunction || kind == kSymbolPrivateFunction;
}

bool refuse(std::string* problem, const std::string& why) {
  if (problem) *problem = why;
  return false;
}

uint16_t localBlockSize(const std::byte* block) {
  return base::getU16(base::ConstBytes(block, layout::kLocalTotal + 2), layout::kLocalTotal);
}

// A local-name block from outside: count, offsets and NUL-terminated entries in bounds.
bool checkLocalNames(base::ConstBytes block, std::string* problem) {
  if (block.size() < exprcode::kHeaderSize) return refuse(problem, "local-name block too short");
  const size_t count = base::getU16(block, exprcode::kNameCount);
  const size_t first = exprcode::kNameOffsets + 2 * count;
  if (first > block.size()) return refuse(problem, "local-name count beyond its block");
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = base::getU16(block, exprcode::kNameOffsets + 2 * i);
    if (entry < first || entry + 1 >= block.size()) return refuse(problem, "local name outside its block");
    const void* end = std::memchr(block.data() + entry + 1, 0, block.size() - entry - 1);
    if (end == nullptr) return refuse(problem, "local name without its end");
  }
  return true;
}

struct EntryView {
  uint16_t oldSlot = 0;
  uint8_t kind = 0;
  std::string_view name;
  uint8_t isPublic = 0;
  uint8_t parameters = 0;
  base::ConstBytes localNames;
  base::ConstBytes procCode;
};

// Reads the entry at `at`; false (with the reason) when it does not fit the image.
bool readEntry(base::ConstBytes image, size_t& at, EntryView& out, std::string* problem) {
  if (!base::spanFits(image.size(), at, layout::kEntryHead)) return refuse(problem, "entry beyond the image");
  out.oldSlot = base::getU16(image, at);
  out.kind = base::getU8(image, at + 2);
  const size_t nameLength = base::getU16(image, at + 3);
  at += layout::kEntryHead;
  if (!isUnit(out.kind) && out.kind != layout::kKindAlias && out.kind != layout::kKindCalled)
    return refuse(problem, "entry of unknown kind");
  if (nameLength == 0 || !base::spanFits(image.size(), at, nameLength))
    return refuse(problem, "entry name beyond the image");
  out.name = std::string_view(reinterpret_cast<const char*>(image.data() + at), nameLength);
  if (out.name.find('\0') != std::string_view::npos) return refuse(problem, "entry name with a NUL");
  at += nameLength;
  if (!isUnit(out.kind)) return true;
  if (!base::spanFits(image.size(), at, 2 + exprcode::kHeaderSize))
    return refuse(problem, "unit beyond the image");
  out.isPublic = base::getU8(image, at);
  out.parameters = base::getU8(image, at + 1);
  at += 2;
  const size_t namesSize = base::getU16(image, at + layout::kLocalTotal);
  if (namesSize < exprcode::kHeaderSize || !base::spanFits(image.size(), at, namesSize))
    return refuse(problem, "local-name block beyond the image");
  out.localNames = image.subspan(at, namesSize);
  at += namesSize;
  if (!base::spanFits(image.size(), at, proccode::kHeaderSize))
    return refuse(problem, "code beyond the image");
  const size_t codeSize = base::getU16(image, at + proccode::kSize);
  if (codeSize < proccode::kHeaderSize || !base::spanFits(image.size(), at, codeSize))
    return refuse(problem, "code beyond the image");
  out.procCode = image.subspan(at, codeSize);
  at += codeSize;
  if (!checkLocalNames(out.localNames, problem)) return false;
  std::string why;
  if (!CheckProcCode(out.procCode, &why)) return refuse(problem, "damaged code: " + why);
  if (out.parameters > LocalNameCount(out.localNames.data()))
    return refuse(problem, "more parameters than locals");
  return true;
}

}  // namespace

std::vector<std::byte> BuildCompiledImage(Engine& engine, const char* moduleName, char* text, uint32_t owner,
                                          std::string* problem) {
  if (CompileScript(engine, moduleName, text, "MAIN", kCompileLineMarkers, true, owner) < 0) {
    (void)ReleaseOwnerSymbols(engine, owner);
    return {};
  }
  NameTable& names = engine.names;
  std::vector<uint8_t> marked(names.capacity, 0);
  auto markRefs = [&](FunctionRecord& record) {
    (void)ForEachStatementExpression(ProcCodeBlock(record.procCode.get()), [&](base::Bytes expression) {
      (void)ForEachSymbolRef(expression, [&](base::Bytes ops, size_t at) {
        const uint16_t slot = base::getU16(ops, at + 1);
        if (slot >= 1 && slot <= names.capacity && GetSymbolSlot(names, slot) != nullptr)
          marked[slot - 1] = 1;
      });
    });
  };
  for (uint32_t slot = 1; slot <= names.capacity; ++slot)
    if (GetSymbolSlot(names, static_cast<uint16_t>(slot)) &&
        GetSymbolOwner(names, static_cast<uint16_t>(slot)) == owner)
      marked[slot - 1] = 1;
  // The units the code calls are carried with their code, and what they call in turn.
  std::vector<uint8_t> walked(names.capacity, 0);
  for (bool more = true; more;) {
    more = false;
    for (uint32_t slot = 1; slot <= names.capacity; ++slot) {
      SymbolSlot* symbol = GetSymbolSlot(names, static_cast<uint16_t>(slot));
      if (!marked[slot - 1] || walked[slot - 1] || symbol == nullptr || !isUnit(symbol->kind) ||
          !symbol->data)
        continue;
      walked[slot - 1] = 1;
      markRefs(*static_cast<FunctionRecord*>(symbol->data));
      more = true;
    }
  }

  size_t total = layout::kHeaderSize;
  size_t entries = 0;
  size_t units = 0;
  for (uint32_t slot = 1; slot <= names.capacity; ++slot) {
    if (!marked[slot - 1]) continue;
    SymbolSlot* symbol = GetSymbolSlot(names, static_cast<uint16_t>(slot));
    total += std::strlen(symbol->name.get()) + layout::kEntryHead;
    ++entries;
    if (isUnit(symbol->kind) && symbol->data) {
      auto* record = static_cast<FunctionRecord*>(symbol->data);
      total += 2 + localBlockSize(record->localNames.get()) + ProcCodeBlock(record->procCode.get()).size();
      ++units;
    }
  }
  if (total > 0xFFFF) {
    (void)ReleaseOwnerSymbols(engine, owner);
    SetScriptError(engine, ScriptError::OutOfMemory);
    if (problem) *problem = "compiled image larger than 65535 bytes";
    return {};
  }

  std::vector<std::byte> image(total);
  const base::Bytes out(image);
  base::putU8(out, layout::kMagic, layout::kMagicValue);
  base::putU16(out, layout::kTotal, static_cast<uint16_t>(total));
  base::putU16(out, layout::kCodeEntries, static_cast<uint16_t>(units));
  base::putU16(out, layout::kCapacity, names.capacity);
  base::putU16(out, layout::kEntries, static_cast<uint16_t>(entries));
  size_t at = layout::kHeaderSize;
  for (uint32_t slot = 1; slot <= names.capacity; ++slot) {
    if (!marked[slot - 1]) continue;
    SymbolSlot* symbol = GetSymbolSlot(names, static_cast<uint16_t>(slot));
    const bool unit = isUnit(symbol->kind) && symbol->data;
    const uint8_t kind = unit                           ? symbol->kind
                         : symbol->kind == kSymbolAlias ? layout::kKindAlias
                                                        : layout::kKindCalled;
    const size_t nameLength = std::strlen(symbol->name.get());
    base::putU16(out, at, static_cast<uint16_t>(slot - 1));
    base::putU8(out, at + 2, kind);
    base::putU16(out, at + 3, static_cast<uint16_t>(nameLength));
    std::memcpy(image.data() + at + layout::kEntryHead, symbol->name.get(), nameLength);
    at += layout::kEntryHead + nameLength;
    if (!unit) continue;
    auto* record = static_cast<FunctionRecord*>(symbol->data);
    base::putU8(out, at, record->flags & 1);
    base::putU8(out, at + 1, record->parameterCount);
    at += 2;
    const size_t namesSize = localBlockSize(record->localNames.get());
    std::memcpy(image.data() + at, record->localNames.get(), namesSize);
    at += namesSize;
    const size_t codeSize = ProcCodeBlock(record->procCode.get()).size();
    std::memcpy(image.data() + at, record->procCode.get(), codeSize);
    base::putU16(out, at + proccode::kStart, proccode::kHeaderSize);
    at += codeSize;
  }
  (void)ReleaseOwnerSymbols(engine, owner);
  return image;
}

bool CheckCompiledImage(std::span<const std::byte> image, std::string* problem) {
  if (image.size() < layout::kHeaderSize) return refuse(problem, "shorter than an image header");
  if (base::getU8(image, layout::kMagic) != layout::kMagicValue)
    return refuse(problem, "not a compiled script");
  if (base::getU16(image, layout::kTotal) != image.size())
    return refuse(problem, "length field does not match");
  const size_t capacity = base::getU16(image, layout::kCapacity);
  const size_t entries = base::getU16(image, layout::kEntries);
  const size_t units = base::getU16(image, layout::kCodeEntries);
  if (entries > capacity || units > entries) return refuse(problem, "entry counts do not fit");
  std::vector<uint8_t> present(capacity, 0);
  std::vector<EntryView> views;
  size_t at = layout::kHeaderSize;
  size_t unitsSeen = 0;
  for (size_t i = 0; i < entries; ++i) {
    EntryView view;
    if (!readEntry(image, at, view, problem)) return false;
    if (view.oldSlot >= capacity || present[view.oldSlot])
      return refuse(problem, "entry slot out of range or twice");
    present[view.oldSlot] = 1;
    if (isUnit(view.kind)) {
      ++unitsSeen;
      views.push_back(view);
    }
  }
  if (at != image.size()) return refuse(problem, "bytes after the last entry");
  if (unitsSeen != units) return refuse(problem, "unit count does not match");
  // Every symbol the code names must be an entry, so that loading can bind it.
  for (const EntryView& view : views) {
    std::vector<std::byte> copy(view.procCode.begin(), view.procCode.end());
    bool bound = true;
    bool refsDecoded = true;
    const bool opsDecoded = ForEachStatementExpression(copy, [&](base::Bytes expression) {
      refsDecoded &= ForEachSymbolRef(expression, [&](base::Bytes ops, size_t refAt) {
        const uint16_t slot = base::getU16(ops, refAt + 1);
        if (slot == 0 || slot > capacity || !present[slot - 1]) bound = false;
      });
    });
    const bool decoded = opsDecoded && refsDecoded;
    if (!decoded) return refuse(problem, "damaged expression code");
    if (!bound) return refuse(problem, "code names a symbol the image does not carry");
  }
  return true;
}

int LoadCompiledImage(Engine& engine, std::span<const std::byte> image, const char* moduleName,
                      uint32_t owner, std::string* problem) {
  if (!CheckCompiledImage(image, problem)) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  const size_t capacity = base::getU16(image, layout::kCapacity);
  const size_t entries = base::getU16(image, layout::kEntries);
  std::vector<uint16_t> remap(capacity, 0);
  std::vector<FunctionRecord*> loaded;
  const uint32_t runningOwner = engine.runningTaskId;
  auto release = [&] {
    if (owner != runningOwner) {
      (void)ReleaseOwnerSymbols(engine, owner);
      (void)ReleaseOwnerVariables(engine, owner);
    }
  };
  size_t at = layout::kHeaderSize;
  for (size_t i = 0; i < entries; ++i) {
    EntryView view;
    (void)readEntry(image, at, view, nullptr);
    uint16_t slot = 0;
    if (!isUnit(view.kind)) {
      slot = LookupSymbol(engine.names, view.name, owner);
      if (slot == 0) slot = AddSymbol(engine.names, view.name, view.kind, 0, nullptr, owner);
    } else {
      std::unique_ptr<FunctionRecord> record(new (std::nothrow) FunctionRecord);
      const size_t locals = LocalNameCount(view.localNames.data());
      if (record) {
        record->localNames.reset(new (std::nothrow) std::byte[view.localNames.size()]);
        record->procCode.reset(new (std::nothrow) std::byte[view.procCode.size()]);
        record->persistentCells.reset(new (std::nothrow) ValueCell*[locals == 0 ? 1 : locals]());
      }
      if (!record || !record->localNames || !record->procCode || !record->persistentCells) {
        SetScriptError(engine, ScriptError::OutOfMemory);
        release();
        return 1;
      }
      std::memcpy(record->localNames.get(), view.localNames.data(), view.localNames.size());
      std::memcpy(record->procCode.get(), view.procCode.data(), view.procCode.size());
      base::putU16(base::Bytes(record->procCode.get(), view.procCode.size()), proccode::kStart,
                   proccode::kHeaderSize);
      record->moduleName = moduleName;
      record->parameterCount = view.parameters;
      record->flags = view.isPublic ? 1 : 0;
      slot = AddSymbol(engine.names, view.name, view.kind, view.parameters, record.get(), owner);
      if (slot != 0) {
        record->slot = slot;
        loaded.push_back(record.release());
      }
    }
    if (slot == 0) {
      SetScriptError(engine, ScriptError::OutOfMemory);
      release();
      return 1;
    }
    remap[view.oldSlot] = slot;
  }
  for (FunctionRecord* record : loaded) {
    (void)ForEachStatementExpression(ProcCodeBlock(record->procCode.get()), [&](base::Bytes expression) {
      (void)ForEachSymbolRef(expression, [&](base::Bytes ops, size_t refAt) {
        base::putU16(ops, refAt + 1, remap[base::getU16(ops, refAt + 1) - 1u]);
      });
    });
  }
  int result = 1;
  if (const uint16_t main = FindOwnUnit(engine, "MAIN", owner)) {
    engine.runningTaskId = owner;
    result = CallScriptFunction(engine, main, 0);
    engine.runningTaskId = runningOwner;
  }
  release();
  return result;
}

}  // namespace script
