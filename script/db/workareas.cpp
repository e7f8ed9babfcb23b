// The script database layer: work-area sets and selection, field values, index keys from
// key expressions, relations. The layer object lives in Engine::database and answers the
// VM's field and alias questions (Engine::fields, Engine::areas).
#include "script/db/workareas.h"

#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "script/compiler/expr.h"
#include "script/db/fieldtext.h"
#include "script/objmem.h"
#include "script/vm/run.h"
#include "script/vm/vm.h"
#include "storage/keyed.h"

namespace script::db {
namespace {

class Layer final : public FieldAccess, public WorkAreaSelector {
 public:
  std::unique_ptr<WorkAreaSet> own = InitWorkAreaSet();
  WorkAreaSet* running = own.get();
  // The table whose key is being computed: what area 0 reads.
  storage::TableFile* keyTable = nullptr;

  ~Layer() override { CloseWorkAreaSet(*own); }

  bool FieldOfCurrentArea(Engine& engine, const char* name) override {
    // Asked for every local whose binding is not decided yet: no error word when no table
    // is open, since nothing failed.
    storage::TableFile* table = currentTable(engine);
    return table && storage::findField(*table, funcky::textUpper(name).c_str()) > 0;
  }
  bool ReadFieldValue(Engine& engine, const char* name, ValueCell& out) override {
    return db::ReadFieldValue(engine, out, name) != 0;
  }
  bool AssignField(Engine& engine, const char* name, const ValueCell& value) override;

  int PushAreaByNumber(Engine& engine, int32_t number) override {
    if (number < 0 || number > kLastArea) {
      SetScriptError(engine, ScriptError::AliasNotFound);
      return 0;
    }
    return push(engine, number == 0 ? CurrentAreaNumber(engine) : static_cast<uint16_t>(number));
  }
  int PushAreaByAlias(Engine& engine, const char* alias) override {
    if (!alias || !*alias) return push(engine, CurrentAreaNumber(engine));
    const uint16_t area = FindAliasArea(engine, alias);
    if (area == 0) {
      SetScriptError(engine, ScriptError::AliasNotFound);
      return 0;
    }
    return push(engine, area);
  }
  void PopArea(Engine&) override {
    if (running->level > 0) --running->level;
  }
  const char* CurrentAlias(Engine& engine) override {
    const WorkAreaSlot& slot = running->areas[CurrentAreaNumber(engine)];
    return slot.used ? slot.alias.c_str() : "";
  }

  int push(Engine& engine, uint16_t area) {
    if (running->level + 1 >= kAreaCount) {
      SetScriptError(engine, ScriptError::OutOfMemory);
      return 0;
    }
    running->levels[++running->level] = area;
    return 1;
  }

  storage::TableFile* currentTable(Engine& engine) {
    const uint16_t area = CurrentAreaNumber(engine);
    if (area == 0) return keyTable;
    const WorkAreaSlot& slot = running->areas[area];
    return slot.used && slot.area ? slot.area->table.get() : nullptr;
  }
};

Layer& layerOf(Engine& engine) {
  if (!engine.database) (void)InitDbCallbacks(engine);
  return *static_cast<Layer*>(engine.database.get());
}

// Raises the level to area 0 over `table` for one key computation; undone on destruction.
class KeyAreaScope {
 public:
  KeyAreaScope(Engine& engine, storage::TableFile& table)
      : layer_(layerOf(engine)),
        set_(*layer_.running),
        savedTable_(layer_.keyTable),
        savedLevel_(set_.level) {
    layer_.keyTable = &table;
    ok_ = layer_.push(engine, 0);
  }
  ~KeyAreaScope() {
    set_.level = savedLevel_;
    layer_.keyTable = savedTable_;
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  Layer& layer_;
  WorkAreaSet& set_;
  storage::TableFile* savedTable_;
  uint16_t savedLevel_;
  bool ok_ = false;
};

// A value as a long for field stores: longs, doubles (truncated) and numeric strings.
bool longOfValue(const ValueCell& value, int32_t& out) {
  switch (BaseType(value)) {
    case kTypeLong:
      out = value.payload.integer;
      return true;
    case kTypeDouble: {
      const double t = std::trunc(value.payload.real);
      out = t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t);
      if (std::isnan(t)) out = 0;
      return true;
    }
    case kTypeString:
      out = funcky::atoi32(std::string(value.payload.text, value.length).c_str());
      return true;
    default:
      return false;
  }
}

bool doubleOfValue(const ValueCell& value, double& out) {
  switch (BaseType(value)) {
    case kTypeLong:
      out = value.payload.integer;
      return true;
    case kTypeDouble:
      out = value.payload.real;
      return true;
    case kTypeString:
      out = ParseNumberText(std::string_view(value.payload.text, value.length));
      return true;
    default:
      return false;
  }
}

int newString(Engine& engine, ValueCell& out, const char* bytes, size_t size) {
  std::byte* copy = AllocObject(engine, size + 1);
  if (!copy) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  std::memcpy(copy, bytes, size);
  copy[size] = std::byte{0};
  out = NilValue();
  out.type = kTypeString;
  out.payload.text = reinterpret_cast<char*>(copy);
  out.length = static_cast<uint16_t>(std::min(std::strlen(out.payload.text), size_t{0xFFFF}));
  return 1;
}

}  // namespace

bool Layer::AssignField(Engine& engine, const char* name, const ValueCell& value) {
  storage::WorkArea* area = CurrentWorkArea(engine);
  if (!area) {
    SetScriptError(engine, ScriptError::InvalidAlias);
    return false;
  }
  const int field = storage::findField(*area->table, funcky::textUpper(name).c_str());
  if (field == 0) {
    SetScriptError(engine, ScriptError::FieldNotInTable);
    return false;
  }
  return StoreFieldValue(*area, field, value) != 0;
}

// ---- Sets ------------------------------------------------------------------------------------

std::unique_ptr<WorkAreaSet> InitWorkAreaSet() {
  return std::make_unique<WorkAreaSet>();
}

void CloseWorkAreaSet(WorkAreaSet& set) {
  for (uint16_t area = 1; area <= kLastArea; ++area)
    if (set.areas[area].used) CloseArea(set, area);
  for (RelationSlot& relation : set.relations) relation = RelationSlot{};
  set.level = 0;
}

void EndWorkAreaSet(Engine& engine, WorkAreaSet& set) {
  CloseWorkAreaSet(set);
  Layer& layer = layerOf(engine);
  if (layer.running == &set) layer.running = layer.own.get();
}

int SelectWorkAreaSet(Engine& engine, WorkAreaSet* set) {
  Layer& layer = layerOf(engine);
  layer.running = set ? set : layer.own.get();
  return 1;
}

WorkAreaSet& CurrentWorkAreaSet(Engine& engine) {
  return *layerOf(engine).running;
}

uint16_t GetAreaLevel(Engine& engine) {
  return CurrentWorkAreaSet(engine).level;
}

int InitDbCallbacks(Engine& engine) {
  if (engine.database) return 1;
  auto layer = std::make_shared<Layer>();
  engine.fields = layer.get();
  engine.areas = layer.get();
  engine.database = layer;
  engine.closeDatabase = [](Engine& closing) {
    Layer& open = layerOf(closing);
    CloseWorkAreaSet(*open.own);
    if (open.running != open.own.get()) CloseWorkAreaSet(*open.running);
    open.running = open.own.get();
  };
  return 1;
}

// ---- Selection ---------------------------------------------------------------------------------

uint16_t CurrentAreaNumber(Engine& engine) {
  const WorkAreaSet& set = CurrentWorkAreaSet(engine);
  return set.levels[set.level];
}

storage::WorkArea* CurrentWorkArea(Engine& engine) {
  WorkAreaSet& set = CurrentWorkAreaSet(engine);
  const uint16_t area = set.levels[set.level];
  return area != 0 && set.areas[area].used ? set.areas[area].area.get() : nullptr;
}

void SelectArea(Engine& engine, uint16_t area) {
  WorkAreaSet& set = CurrentWorkAreaSet(engine);
  set.levels[set.level] = area;
  set.levels[0] = area;
}

uint16_t FindAliasArea(Engine& engine, const char* alias) {
  const std::string wanted = funcky::textUpper(alias ? alias : "");
  const WorkAreaSet& set = CurrentWorkAreaSet(engine);
  for (uint16_t area = 1; area <= kLastArea; ++area)
    if (set.areas[area].used && set.areas[area].alias == wanted) return area;
  return 0;
}

int PushAliasArea(Engine& engine, const char* alias) {
  return layerOf(engine).PushAreaByAlias(engine, alias);
}

void PopAliasArea(Engine& engine) {
  layerOf(engine).PopArea(engine);
}

// ---- Fields ------------------------------------------------------------------------------------

int FieldOfCurrentArea(Engine& engine, const char* name) {
  storage::TableFile* table = layerOf(engine).currentTable(engine);
  if (!table) {
    SetScriptError(engine, ScriptError::InvalidAlias);
    return 0;
  }
  return storage::findField(*table, funcky::textUpper(name ? name : "").c_str());
}

int ReadTableField(Engine& engine, storage::TableFile& table, int field, ValueCell& out) {
  const char type = storage::getFieldType(table, field);
  const int width = storage::getFieldWidth(table, field);
  out = NilValue();
  switch (type) {
    case '1':
    case '2':
    case '4': {
      std::array<char, 8> raw{};
      (void)storage::getFieldText(table, field, raw);
      uint32_t number = 0;
      for (int k = std::min(width, 4) - 1; k >= 0; --k) number = number << 8 | static_cast<uint8_t>(raw[k]);
      out = LongValue(static_cast<int32_t>(number));
      return 1;
    }
    case 'F': {
      std::array<char, 9> raw{};
      (void)storage::getFieldText(table, field, raw);
      out = DoubleValue(base::getF64(std::as_bytes(std::span(raw)), 0));
      return 1;
    }
    default:
      break;
  }
  const int32_t size = type == 'C' || type == 'D' || type == 'L' || type == 'N' || type == 'S'
                           ? width
                           : std::max(storage::getFieldDataSize(table, field), 0);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  const int32_t got = storage::getFieldText(table, field, text);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  switch (type) {
    case 'D':
      out = LongValue(ParseDateField(text));
      return 1;
    case 'L':
      out = LongValue(!text.empty() && text[0] == 'T' ? 1 : 0);
      return 1;
    case 'N': {
      const double value = ParseNumberText(std::string_view(text).substr(0, 30));
      if (std::trunc(value) == value && value > -2147483648.0 && value < 2147483647.0)
        out = LongValue(static_cast<int32_t>(value));
      else
        out = DoubleValue(value);
      return 1;
    }
    case 'S':
      text.resize(std::strlen(text.c_str()));
      text.resize(static_cast<size_t>(width), ' ');
      return newString(engine, out, text.data(), text.size());
    default:
      text.resize(static_cast<size_t>(size), '\0');
      return newString(engine, out, text.data(), text.size());
  }
}

int ReadFieldValue(Engine& engine, ValueCell& out, const char* name) {
  storage::TableFile* table = layerOf(engine).currentTable(engine);
  if (!table) {
    SetScriptError(engine, ScriptError::InvalidAlias);
    return 0;
  }
  const int field = storage::findField(*table, funcky::textUpper(name ? name : "").c_str());
  if (field == 0) {
    SetScriptError(engine, ScriptError::FieldNotInTable);
    return 0;
  }
  return ReadTableField(engine, *table, field, out);
}

int StoreFieldValue(storage::WorkArea& area, int field, const ValueCell& value) {
  storage::TableFile& table = *area.table;
  const char type = storage::getFieldType(table, field);
  const int32_t size = storage::getFieldDataSize(table, field);
  auto put = [&](const std::string& text) {
    return storage::dbPutField(area, field, text.data(), static_cast<int32_t>(text.size()));
  };
  int32_t integer = 0;
  double real = 0;
  switch (type) {
    case '1':
    case '2':
    case '4': {
      if (!longOfValue(value, integer)) return 0;
      std::array<std::byte, 4> bytes{};
      base::putI32(bytes, 0, integer);
      return storage::dbPutField(area, field, reinterpret_cast<const char*>(bytes.data()), 4);
    }
    case 'C': {
      if (BaseType(value) != kTypeString) return 0;
      std::string text(value.payload.text, value.length);
      text.resize(static_cast<size_t>(std::max(size, 0)), ' ');
      return put(text);
    }
    case 'D':
      if (!longOfValue(value, integer)) return 0;
      return put(FormatDateField(integer));
    case 'F': {
      if (!doubleOfValue(value, real)) return 0;
      std::array<std::byte, 8> bytes{};
      base::putF64(bytes, 0, real);
      return storage::dbPutField(area, field, reinterpret_cast<const char*>(bytes.data()), 8);
    }
    case 'L': {
      bool yes = false;
      if (BaseType(value) == kTypeLong)
        yes = value.payload.integer != 0;
      else if (BaseType(value) == kTypeDouble)
        yes = value.payload.real != 0;
      else if (BaseType(value) == kTypeString)
        yes = value.length > 0 && std::strchr("1TYty", value.payload.text[0]) != nullptr;
      else
        return 0;
      return put(yes ? "T" : "F");
    }
    case 'N':
      if (!doubleOfValue(value, real)) return 0;
      return put(FormatNumberField(real, storage::getFieldWidth(table, field),
                                   storage::getFieldDecimals(table, field)));
    case 'S': {
      std::string text;
      switch (BaseType(value)) {
        case kTypeString:
          text.assign(value.payload.text, value.length);
          break;
        case kTypeLong:
          text = std::to_string(value.payload.integer);
          break;
        case kTypeDouble:
          text = FormatDoubleText(value.payload.real);
          break;
        default:
          return 0;
      }
      // With its NUL when shorter than the field, else cut to it.
      if (text.size() < static_cast<size_t>(size)) text.push_back('\0');
      text.resize(std::min(text.size(), static_cast<size_t>(std::max(size, 0))));
      return put(text);
    }
    default:
      if (BaseType(value) != kTypeString) return 0;
      return storage::dbPutField(area, field, value.payload.text, value.length);
  }
}

std::string AliasOfArea(Engine& engine, int n) {
  if (n < 0 || n > kLastArea) return {};
  const WorkAreaSet& set = CurrentWorkAreaSet(engine);
  const uint16_t area = n == 0 ? set.levels[set.level] : static_cast<uint16_t>(n);
  if (area == 0 || !set.areas[area].used) return {};
  return set.areas[area].alias;
}

// ---- Keys and relations ----------------------------------------------------------------------

int EvalKeyExpression(Engine& engine, storage::TableFile& table, CompiledKey& key) {
  KeyAreaScope scope(engine, table);
  if (!scope.ok()) return 0;
  if (key.block.empty()) {
    const char* cursor = key.text.c_str();
    CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::NotAllowed, 0);
    if (!compiled.ok()) return 0;
    key.block = std::move(compiled.block);
  }
  // Each name is decided on first use, so a field name reads the record being indexed. The
  // key is nobody's code (owner 0): it calls global units only, whichever task runs it.
  return RunWithFreshLocals(engine, key.block.data(), key.block.size(), 0);
}

bool KeyBytesOfValue(const ValueCell& value, size_t keyLength, std::vector<uint8_t>& out) {
  const uint8_t type = BaseType(value);
  if (type == kTypeString) {
    out.assign(value.payload.text, value.payload.text + value.length);
    return true;
  }
  if (type != kTypeLong && type != kTypeDouble) return false;
  const double number = type == kTypeLong ? value.payload.integer : value.payload.real;
  if (keyLength == 4) {
    int32_t integer = value.payload.integer;
    if (type == kTypeDouble) {
      const double t = std::trunc(number);
      integer = std::isnan(t)        ? 0
                : t >= 2147483647.0  ? 2147483647
                : t <= -2147483648.0 ? INT32_MIN
                                     : static_cast<int32_t>(t);
    }
    const auto bytes = storage::keyFromLong(integer);
    out.assign(bytes.begin(), bytes.end());
    return true;
  }
  if (keyLength == 8) {
    const auto bytes = storage::keyFromDouble(number);
    out.assign(bytes.begin(), bytes.end());
    return true;
  }
  return false;
}

storage::KeyFunc MakeIndexKeyFunction(Engine& engine) {
  auto key = std::make_shared<CompiledKey>();
  Engine* owner = &engine;
  return [owner, key](storage::TableFile& table, storage::KeyedFile& order) -> storage::KeyBytes {
    if (key->text.empty()) key->text = order.header.keyText;
    const ValueCell saved = owner->result;
    const int ok = EvalKeyExpression(*owner, table, *key);
    const bool made = ok && KeyBytesOfValue(owner->result, order.header.keyLength, key->bytes);
    owner->result = saved;
    if (!made) return {};
    return {key->bytes.data(), key->bytes.size()};
  };
}

int AddRelation(Engine& engine, uint16_t child, const char* keyText) {
  WorkAreaSet& set = CurrentWorkAreaSet(engine);
  const uint16_t parent = CurrentAreaNumber(engine);
  if (parent == 0 || !set.areas[parent].used || child == 0 || child > kLastArea || !set.areas[child].used)
    return -1;
  for (int n = 0; n < kAreaCount; ++n) {
    RelationSlot& relation = set.relations[static_cast<size_t>(n)];
    if (relation.used) continue;
    auto key = std::make_shared<CompiledKey>();
    key->text = keyText ? keyText : "";
    const char* cursor = key->text.c_str();
    CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::NotAllowed, 0);
    if (!compiled.ok()) return -1;
    key->block = std::move(compiled.block);
    relation = RelationSlot{true, parent, child, std::move(key)};
    return n;
  }
  return -1;
}

void ReleaseRelationsOf(WorkAreaSet& set, uint16_t area) {
  for (RelationSlot& relation : set.relations)
    if (relation.used && (relation.parent == area || relation.child == area)) relation = RelationSlot{};
}

void PropagateRelations(Engine& engine, uint16_t area) {
  WorkAreaSet& set = CurrentWorkAreaSet(engine);
  enum class Mark : uint8_t { Untouched, Pending, Done };
  std::array<Mark, kAreaCount> marks{};
  if (area == 0 || area > kLastArea) return;
  marks[area] = Mark::Pending;
  const ValueCell saved = engine.result;
  for (bool pending = true; pending;) {
    pending = false;
    for (uint16_t parent = 1; parent <= kLastArea; ++parent) {
      if (marks[parent] != Mark::Pending) continue;
      marks[parent] = Mark::Done;
      storage::WorkArea* from = set.areas[parent].area.get();
      if (!set.areas[parent].used || !from) continue;
      for (const RelationSlot& relation : set.relations) {
        if (!relation.used || relation.parent != parent) continue;
        // An area already done (the one that moved, among others) is not sought again, so
        // a cycle of relations cannot move the record the script went to.
        storage::WorkArea* to = set.areas[relation.child].area.get();
        if (!to || marks[relation.child] == Mark::Done) continue;
        // The key is held apart from the slot: a key expression may not close areas, but
        // the copy keeps the code alive whatever it does.
        std::shared_ptr<CompiledKey> key = relation.key;
        if (!EvalKeyExpression(engine, *from->table, *key)) continue;
        if (BaseType(engine.result) == kTypeString) {
          const std::string text(engine.result.payload.text, engine.result.length);
          (void)storage::dbSeekLen(*to, text.data(), text.size());
        }
        marks[relation.child] = Mark::Pending;
        pending = true;
      }
    }
  }
  engine.result = saved;
}

// ---- Opening and closing -----------------------------------------------------------------------

void CloseArea(WorkAreaSet& set, uint16_t area) {
  if (area == 0 || area > kLastArea) return;
  WorkAreaSlot& slot = set.areas[area];
  ReleaseRelationsOf(set, area);
  if (slot.area) (void)storage::dbClose(std::move(slot.area));
  slot = WorkAreaSlot{};
}

}  // namespace script::db
