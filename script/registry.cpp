// Built-in registration (signature parsing) and calling (argument and result conversion).
// Argument texts and buffers are handed to the routine in a per-call arena outside object
// memory, so they stay valid and in place even when the routine allocates and collects.
#include "script/registry.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "script/engine.h"

namespace script {
namespace {

bool isPlainLetter(char c) {
  return c == 'I' || c == 'U' || c == 'L' || c == 'D' || c == 'C' || c == 'O' || c == 'V' || c == '*';
}
bool countsAsParameter(char c) {
  return isPlainLetter(c) && c != '*';
}

// A signature read into fixed arrays (at most kMaxSignatureItems items and the NUL), so the
// record's vectors are each made once at their size.
struct ParsedSignature {
  std::array<char, kMaxSignatureItems + 1> letters{};
  std::array<uint8_t, kMaxSignatureItems> flags{};
  std::array<uint16_t, kMaxSignatureItems> numbers{};
  size_t items = 0;
  uint16_t parameters = 0;
};

bool parseSignature(std::string_view text, ParsedSignature& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (out.items == kMaxSignatureItems) return false;
    char c = text[i++];
    if (isPlainLetter(c)) {
      out.letters[out.items] = c;
      out.flags[out.items] = 0;
      out.numbers[out.items] = 0;
      ++out.items;
      if (out.items > 1 && countsAsParameter(c)) ++out.parameters;
    } else if (c == '%' && i < text.size()) {
      char form = text[i++];
      uint8_t flags;
      if (form == 'b' || form == 'B') {
        flags = kItemBuffer;
        if (i < text.size() && (text[i] == '*' || text[i] == 'C' || text[i] == 'S')) {
          char kind = text[i++];
          flags |= kind == '*' ? kItemKindStar : kind == 'C' ? kItemKindC : kItemKindS;
        } else {
          flags |= kItemNoKind;
        }
      } else if (form == 'L' || form == 'l') {
        flags = kItemLength;
      } else {
        return false;
      }
      if (form == 'b' || form == 'l') flags |= kItemLowerCase;
      uint32_t number = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + static_cast<uint32_t>(text[i++] - '0');
        if (number > 0xFFFF) return false;
      }
      out.letters[out.items] = '%';
      out.flags[out.items] = flags;
      out.numbers[out.items] = static_cast<uint16_t>(number);
      ++out.items;
    } else {
      return false;
    }
  }
  if (out.items == 0) return false;
  out.letters[out.items] = '\0';
  return true;
}

// Storage for one call's argument texts and buffers: an inline block, then heap blocks.
// Nothing in it moves until the call returns.
class CallArena {
 public:
  char* allocate(size_t n) {
    n = (n + 7) & ~size_t{7};
    if (used_ + n <= sizeof inline_) {
      char* p = inline_ + used_;
      used_ += n;
      return p;
    }
    blocks_.emplace_back(new (std::nothrow) char[n]);
    return blocks_.back().get();
  }

 private:
  alignas(8) char inline_[512];
  size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
};

// Decimal value of a text: blanks skipped, optional sign, digits; wraps modulo 2^32.
uint32_t decimalValue(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text++ - '0');
  return negative ? 0u - value : value;
}

// A double truncated toward zero and wrapped to 32 bits (no undefined conversion).
uint32_t truncatedValue(double v) {
  if (!std::isfinite(v)) return 0;
  double wrapped = std::fmod(std::trunc(v), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

bool numericValue(const ValueCell& v, uint32_t& out) {
  switch (BaseType(v)) {
    case kTypeNil:
      out = 0;
      return true;
    case kTypeLong:
      out = static_cast<uint32_t>(v.payload.integer);
      return true;
    case kTypeString:
      out = decimalValue(v.payload.text);
      return true;
    case kTypeDouble:
      out = truncatedValue(v.payload.real);
      return true;
    default:
      return false;
  }
}

// Size of a buffer taken from a script argument: a string's length or a number's value.
bool sizeFromArgument(const ValueCell* arg, size_t& size) {
  switch (BaseType(*arg)) {
    case kTypeString:
      size = arg->length;
      return true;
    case kTypeLong:
      size = arg->payload.integer < 0 ? 0 : static_cast<size_t>(arg->payload.integer);
      return true;
    case kTypeDouble:
      size = arg->payload.real < 0 ? 0 : static_cast<size_t>(std::fmin(arg->payload.real, 1e9));
      return true;
    default:
      size = 0;
      return true;
  }
}

int failInvalid(Engine& engine) {
  engine.result = NilValue();
  SetScriptError(engine, ScriptError::InvalidParameter);
  return 0;
}

int failOutOfMemory(Engine& engine) {
  engine.result = NilValue();
  SetScriptError(engine, ScriptError::OutOfMemory);
  return 0;
}

// A string result copied into object memory from `text` (size bytes, then a NUL).
bool setStringResult(Engine& engine, const char* text, size_t size) {
  if (size >= kHalfSpaceBytes) return false;  // refused rather than wrapped to 16 bits
  std::byte* p = AllocObject(engine, size + 1);
  if (!p) return false;
  std::memcpy(p, text, size);
  p[size] = std::byte{0};
  engine.result.type = kTypeString;
  engine.result.payload.text = reinterpret_cast<char*>(p);
  engine.result.length = static_cast<uint16_t>(size);
  return true;
}

}  // namespace

int RegisterBuiltinEx(Engine& engine, BuiltinRoutine routine, std::string_view name,
                      std::string_view signature, CallConvention convention, uint16_t module) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const uint16_t found = LookupSymbol(engine.names, upper, engine.runningTaskId);
  if (found && GetSymbolKind(engine.names, found) != kSymbolForward) return 1;
  ParsedSignature parsed;
  if (!routine || !parseSignature(signature, parsed)) return 0;
  auto record = std::unique_ptr<BuiltinRecord>(new (std::nothrow) BuiltinRecord);
  if (!record) return 0;
  record->routine = routine;
  record->letters.assign(parsed.letters.begin(), parsed.letters.begin() + parsed.items + 1);
  record->flags.assign(parsed.flags.begin(), parsed.flags.begin() + parsed.items);
  record->numbers.assign(parsed.numbers.begin(), parsed.numbers.begin() + parsed.items);
  record->convention = convention;
  record->module = module;
  // Nothing of the name is visible to the running task, so nothing is visible to every owner
  // either: the new slot is added without DefineSymbol's second look-up.
  if (!(found ? DefineSymbol(engine.names, upper, kSymbolBuiltin, parsed.parameters, record.get(), 0)
              : AddSymbol(engine.names, upper, kSymbolBuiltin, parsed.parameters, record.get(), 0)))
    return 0;
  engine.builtins.push_back(std::move(record));
  return 1;
}

int RegisterBuiltinTable(Engine& engine, std::span<const BuiltinRow> rows) {
  int ok = 1;
  for (const BuiltinRow& row : rows) {
    if (row.fits != nullptr && !row.fits(row.signature)) {
      ok = 0;
      continue;
    }
    ok &= RegisterBuiltin(engine, row.routine, row.name, row.signature);
  }
  return ok;
}

int CallBuiltin(Engine& engine, uint16_t slot, uint16_t argumentCount) {
  uint8_t kind = GetSymbolKind(engine.names, slot);
  auto* record = static_cast<BuiltinRecord*>(GetSymbolData(engine.names, slot));
  if ((kind != kSymbolBuiltin && kind != kSymbolBuiltinAlt) || !record) {
    SetScriptError(engine, ScriptError::UnknownFunction);
    return 0;
  }
  size_t items = record->letters.size() - 1;  // without the NUL
  if (argumentCount > engine.depth) argumentCount = engine.depth;

  // 1. Check the arguments against the items.
  uint32_t unassigned = argumentCount;
  for (size_t k = 1; k < items; ++k) {
    char letter = record->letters[k];
    if (record->flags[k] & kItemLowerCase) ++unassigned;
    if (letter == '*') {
      if (k + 1 < items) {
        engine.result = NilValue();
        SetScriptError(engine, ScriptError::MissingParameter);
        return 0;
      }
      break;
    }
    if (unassigned == 0) return failInvalid(engine);
    --unassigned;
  }

  // 2-3. Convert each item into the frame (signature order; the convention only decides
  // machine-stack order, which typed frames do not have).
  BuiltinFrame frame{engine, argumentCount};
  // Argument `position` of this call; a position beyond its arguments is NIL, never a cell
  // of the caller's frame below them.
  ValueCell nil = NilValue();
  auto argument = [&](uint16_t position) -> const ValueCell* {
    return position >= 1 && position <= argumentCount ? GetArgument(engine, position) : &nil;
  };
  CallArena arena;
  std::array<char*, kMaxSignatureItems> buffers{};
  std::array<size_t, kMaxSignatureItems> bufferSizes{};
  auto pass = [&](MachineArg arg) { frame.args[frame.size++] = arg; };
  if (items > 1 && record->letters[1] == '*') {
    pass(MachineArg{.integer = argumentCount});
  } else {
    for (size_t k = 1; k < items; ++k) {
      char letter = record->letters[k];
      uint8_t flags = record->flags[k];
      uint16_t number = record->numbers[k];
      if (letter == '%') {
        if (flags & kItemLength) continue;
        size_t size = 0;
        const char* initial = nullptr;
        if (flags & kItemKindStar) {
          size = number;
        } else if (flags & kItemKindC) {
          const ValueCell* source = argument(number);
          if (BaseType(*source) == kTypeString) {
            size = source->length;
            initial = source->payload.text;
          }
        } else if (flags & kItemNoKind) {
          (void)sizeFromArgument(argument(number), size);
        }
        if (size >= kHalfSpaceBytes) return failOutOfMemory(engine);
        char* buffer = arena.allocate(size + 1);
        if (!buffer) return failOutOfMemory(engine);
        std::memset(buffer, 0, size + 1);
        if (initial) std::memcpy(buffer, initial, size);
        buffers[k] = buffer;
        bufferSizes[k] = size;
        pass(MachineArg{.size = static_cast<uint32_t>(size), .text = buffer});
        continue;
      }
      if (letter == 'V') continue;
      if (letter == '*') {
        pass(MachineArg{.integer = static_cast<int32_t>(argumentCount >= k ? argumentCount - (k - 1) : 0)});
        break;
      }
      const ValueCell* arg = argument(static_cast<uint16_t>(k));
      uint8_t type = BaseType(*arg);
      MachineArg machine;
      uint32_t number32 = 0;
      switch (letter) {
        case 'I':
        case 'U':
          if (!numericValue(*arg, number32)) return failInvalid(engine);
          machine.integer = letter == 'I' ? static_cast<int16_t>(number32) : static_cast<uint16_t>(number32);
          break;
        case 'L':
          if (!numericValue(*arg, number32)) return failInvalid(engine);
          machine.integer = static_cast<int32_t>(number32);
          break;
        case 'D':
          if (type == kTypeLong)
            machine.real = arg->payload.integer;
          else if (type == kTypeDouble)
            machine.real = arg->payload.real;
          else if (type == kTypeString) {
            const char* text = arg->payload.text;
            while (*text == ' ' || *text == '\t') ++text;
            machine.real = std::strtod(text, nullptr);
          } else
            return failInvalid(engine);
          break;
        case 'C':
        case 'O': {
          if (type != kTypeNil && type != kTypeString) return failInvalid(engine);
          size_t length = type == kTypeString ? arg->length : 0;
          char* copy = arena.allocate(length + 1);
          if (!copy) return failOutOfMemory(engine);
          if (length) std::memcpy(copy, arg->payload.text, length);
          copy[length] = '\0';
          machine.text = copy;
          machine.size = static_cast<uint32_t>(length);
          break;
        }
        default:
          break;
      }
      pass(machine);
    }
  }

  // 4. Call.
  RoutineResult returned = record->routine(frame);
  if (engine.taskEnding) {
    if (record->letters[0] == 'C') std::free(returned.text);  // a C result is the registry's to free
    return 0;
  }

  // 5. Convert the result by item 0.
  char letter = record->letters[0];
  uint8_t flags = record->flags[0];
  uint16_t number = record->numbers[0];
  if (letter == '*') return 1;
  engine.result = NilValue();
  switch (letter) {
    case 'I':
      engine.result = LongValue(static_cast<int16_t>(returned.integer));
      break;
    case 'U':
      engine.result = LongValue(static_cast<uint16_t>(returned.integer));
      break;
    case 'L':
      engine.result = LongValue(returned.integer);
      break;
    case 'D': {
      double v = returned.real;
      if (std::trunc(v) == v && v > -2147483648.0 && v < 2147483647.0)
        engine.result = LongValue(static_cast<int32_t>(v));
      else
        engine.result = DoubleValue(v);
      break;
    }
    case 'C': {
      if (!returned.text) return failOutOfMemory(engine);
      bool ok = setStringResult(engine, returned.text, std::strlen(returned.text));
      std::free(returned.text);
      if (!ok) return failOutOfMemory(engine);
      break;
    }
    case 'O':
      if (!returned.text) break;
      if (InObjectSpace(engine, returned.text)) {
        size_t length = std::strlen(returned.text);
        engine.result.type = kTypeString;
        engine.result.payload.text = returned.text;
        engine.result.length = static_cast<uint16_t>(length);
      } else if (!setStringResult(engine, returned.text, std::strlen(returned.text))) {
        // A text outside object memory (an argument's copy, a static) gets its own copy.
        return failOutOfMemory(engine);
      }
      break;
    case '%':
      if (flags & kItemKindS) {
        const char* text = number == 0 ? returned.text : number < items ? buffers[number] : nullptr;
        if (!text) {
          if (number == 0) return failOutOfMemory(engine);
          break;
        }
        if (!setStringResult(engine, text, std::strlen(text))) return failOutOfMemory(engine);
      } else if ((flags & kItemBuffer) && number < items && buffers[number]) {
        if (!setStringResult(engine, buffers[number], bufferSizes[number])) return failOutOfMemory(engine);
      }
      break;
    default:
      break;
  }
  return 1;
}

bool SignatureFitsRoutine(std::string_view signature, const MachineKind* parameters, size_t count,
                          MachineKind result) {
  ParsedSignature parsed;
  if (!parseSignature(signature, parsed)) return false;
  size_t items = parsed.letters.size() - 1;
  auto kindOfItem = [&](size_t k) {
    char letter = parsed.letters[k];
    if (letter == '%') return (parsed.flags[k] & kItemLength) ? MachineKind::None : MachineKind::Text;
    switch (letter) {
      case 'I':
      case 'U':
      case 'L':
      case '*':
        return MachineKind::Integer;
      case 'D':
        return MachineKind::Real;
      case 'C':
      case 'O':
        return MachineKind::Text;
      default:
        return MachineKind::None;  // V
    }
  };
  // Machine arguments in order: one per item, none for V and %L; a leading `*` is all.
  std::vector<MachineKind> expected;
  for (size_t k = 1; k < items; ++k) {
    MachineKind kind = kindOfItem(k);
    if (kind != MachineKind::None) expected.push_back(kind);
    if (parsed.letters[k] == '*') break;
  }
  if (expected.size() != count) return false;
  for (size_t i = 0; i < count; ++i)
    if (expected[i] != parameters[i]) return false;
  // The result: `*` and buffer results ignore the returned value; %bS0 reads a text.
  char letter = parsed.letters[0];
  uint8_t flags = parsed.flags[0];
  if (letter == '*' || letter == 'V' || (letter == '%' && !((flags & kItemKindS) && parsed.numbers[0] == 0)))
    return true;
  MachineKind wanted = letter == '%' ? MachineKind::Text : kindOfItem(0);
  return result == wanted;
}

}  // namespace script
