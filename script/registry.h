// The built-in registry: routines registered by upper-case name with a type signature
// (result letter, then one item per parameter), and the calling machinery that converts
// script arguments into machine arguments and the routine's return value into a script value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/value.h"

namespace script {

struct Engine;

// Per-item flags of a signature.
enum SignatureFlag : uint8_t {
  kItemKindC = 0x01,      // buffer holding a copy of a string argument
  kItemKindStar = 0x02,   // fixed-size buffer
  kItemNoKind = 0x04,     // buffer sized by an argument
  kItemLowerCase = 0x08,  // "%b"/"%l": takes no script argument of its own
  kItemLength = 0x10,     // "%L"/"%l": passes nothing
  kItemBuffer = 0x20,
  kItemKindS = 0x40,  // result: the text in another item's buffer (0: the returned text)
};

inline constexpr size_t kMaxSignatureItems = 32;

// One machine argument as the routine receives it, in signature order.
struct MachineArg {
  int32_t integer = 0;   // I, U (low 16 bits), L, and `*` counts
  uint32_t size = 0;     // C and O: the text's length; buffers: their size (without the NUL)
  double real = 0;       // D
  char* text = nullptr;  // C, O and buffers
};

struct BuiltinFrame {
  Engine& engine;
  uint16_t argumentCount;  // script arguments of this call
  std::array<MachineArg, kMaxSignatureItems> args{};
  size_t size = 0;
};

// What a routine hands back: the field its result letter reads. A `C` result is a heap
// string (malloc) that the registry frees after copying it.
struct RoutineResult {
  int32_t integer = 0;
  double real = 0;
  char* text = nullptr;
};

using BuiltinRoutine = RoutineResult (*)(BuiltinFrame& frame);

enum class CallConvention : uint8_t {
  Program = 0,  // the program's own routines
  Pascal = 1,   // platform API routines registered directly
};

struct BuiltinRecord {
  BuiltinRoutine routine = nullptr;
  std::vector<char> letters;      // one per item ('%' for a buffer or %L item), then NUL
  std::vector<uint8_t> flags;     // one per item
  std::vector<uint16_t> numbers;  // one per item
  CallConvention convention = CallConvention::Program;
  uint16_t module = 0;  // library handle, 0 for the program's routines
};

// 1 when registered or already defined (the first registration wins); 0 when the
// signature is invalid or memory is short.
int RegisterBuiltinEx(Engine& engine, BuiltinRoutine routine, std::string_view name,
                      std::string_view signature, CallConvention convention, uint16_t module);
inline int RegisterBuiltin(Engine& engine, BuiltinRoutine routine, std::string_view name,
                           std::string_view signature) {
  return RegisterBuiltinEx(engine, routine, name, signature, CallConvention::Program, 0);
}
inline int RegisterPascalBuiltin(Engine& engine, BuiltinRoutine routine, std::string_view name,
                                 std::string_view signature) {
  return RegisterBuiltinEx(engine, routine, name, signature, CallConvention::Pascal, 0);
}

// One row of a built-in family's registration table. `fits`, when set (RoutineRow), checks
// the routine's C++ types against the signature before it is registered.
struct BuiltinRow {
  std::string_view name;
  std::string_view signature;
  BuiltinRoutine routine;
  bool (*fits)(std::string_view signature) = nullptr;
};

// Registers every row of `rows` (RegisterBuiltin each, after its `fits` check). 1 when all
// are registered; a row that fails does not stop the others.
int RegisterBuiltinTable(Engine& engine, std::span<const BuiltinRow> rows);

// Calls the built-in of `slot` with the top `argumentCount` stack cells as arguments
// (argument 1 on top); the result goes to the result register. Arguments are not popped.
int CallBuiltin(Engine& engine, uint16_t slot, uint16_t argumentCount);

// ---- Typed adapters: Routine<&f> turns a plain function into a BuiltinRoutine. ----
// Parameters may be int16_t, uint16_t, int32_t, double, char* or const char*, optionally
// preceded by Engine&; results int16_t, uint16_t, int32_t, double, char*, const char* or void.
namespace detail {

template <typename T>
T readArg(const MachineArg& a) {
  if constexpr (std::is_same_v<T, int16_t>)
    return static_cast<int16_t>(a.integer);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return static_cast<uint16_t>(a.integer);
  else if constexpr (std::is_same_v<T, int32_t>)
    return a.integer;
  else if constexpr (std::is_same_v<T, double>)
    return a.real;
  else if constexpr (std::is_same_v<T, char*> || std::is_same_v<T, const char*>)
    return a.text;
  else
    static_assert(sizeof(T) == 0, "unsupported built-in parameter type");
}

template <typename R>
RoutineResult makeResult(R value) {
  RoutineResult r;
  if constexpr (std::is_same_v<R, double>)
    r.real = value;
  else if constexpr (std::is_same_v<R, char*> || std::is_same_v<R, const char*>)
    r.text = const_cast<char*>(value);
  else if constexpr (std::is_integral_v<R>)
    r.integer = static_cast<int32_t>(value);
  else
    static_assert(sizeof(R) == 0, "unsupported built-in result type");
  return r;
}

template <typename R, typename... A, size_t... I>
RoutineResult callPlain(R (*f)(A...), BuiltinFrame& frame, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    f(readArg<A>(frame.args[I])...);
    return {};
  } else {
    return makeResult(f(readArg<A>(frame.args[I])...));
  }
}

template <typename R, typename... A, size_t... I>
RoutineResult callWithEngine(R (*f)(Engine&, A...), BuiltinFrame& frame, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    f(frame.engine, readArg<A>(frame.args[I])...);
    return {};
  } else {
    return makeResult(f(frame.engine, readArg<A>(frame.args[I])...));
  }
}

template <typename R, typename... A>
RoutineResult call(R (*f)(A...), BuiltinFrame& frame) {
  static_assert(sizeof...(A) <= kMaxSignatureItems);
  return callPlain(f, frame, std::index_sequence_for<A...>{});
}
template <typename R, typename... A>
RoutineResult call(R (*f)(Engine&, A...), BuiltinFrame& frame) {
  static_assert(sizeof...(A) <= kMaxSignatureItems);
  return callWithEngine(f, frame, std::index_sequence_for<A...>{});
}

}  // namespace detail

template <auto Function>
RoutineResult Routine(BuiltinFrame& frame) {
  return detail::call(Function, frame);
}

// Kinds of machine value, for checking a routine's C++ types against its signature.
enum class MachineKind : uint8_t { None, Integer, Real, Text, Any };

// Whether a routine whose parameters have `parameters` kinds (in order) and whose result has
// kind `result` (None for void) fits the signature's machine arguments and result item.
[[nodiscard]] bool SignatureFitsRoutine(std::string_view signature, const MachineKind* parameters,
                                        size_t count, MachineKind result);

namespace detail {

template <typename T>
constexpr MachineKind kindOf() {
  if constexpr (std::is_void_v<T>)
    return MachineKind::None;
  else if constexpr (std::is_same_v<T, double>)
    return MachineKind::Real;
  else if constexpr (std::is_pointer_v<T>)
    return MachineKind::Text;
  else
    return MachineKind::Integer;
}

template <typename R, typename... A>
bool fits(R (*)(A...), std::string_view signature) {
  constexpr MachineKind kinds[] = {kindOf<A>()..., MachineKind::None};
  return SignatureFitsRoutine(signature, kinds, sizeof...(A), kindOf<R>());
}
template <typename R, typename... A>
bool fits(R (*)(Engine&, A...), std::string_view signature) {
  constexpr MachineKind kinds[] = {kindOf<A>()..., MachineKind::None};
  return SignatureFitsRoutine(signature, kinds, sizeof...(A), kindOf<R>());
}

}  // namespace detail

// Registers a plain function through Routine<Function> after checking that its parameter
// and result types fit the signature; 0 (nothing registered) when they do not.
template <auto Function>
int RegisterRoutine(Engine& engine, std::string_view name, std::string_view signature,
                    CallConvention convention = CallConvention::Program) {
  if (!detail::fits(Function, signature)) return 0;
  return RegisterBuiltinEx(engine, Routine<Function>, name, signature, convention, 0);
}

// A table row for a plain function, registered through Routine<Function> once its types
// fit the signature (as RegisterRoutine).
template <auto Function>
constexpr BuiltinRow RoutineRow(std::string_view name, std::string_view signature) {
  return {name, signature, Routine<Function>, [](std::string_view s) { return detail::fits(Function, s); }};
}

}  // namespace script
