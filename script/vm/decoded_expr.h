// Expression code decoded for the VM: each op of a stream read once into an instruction
// with its operand, the sub-blocks of indexing and calls decoded the same way, and each
// stream's quick shape read in advance. The VM runs a decoded stream exactly as it runs the
// bytes (vm.h, RunDecodedExpr): an instruction that it has no own step for, or whose step
// does not fit the run, is run from the bytes at its offset by the byte loop itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/vm/fast_expr.h"
#include "script/vm/quick.h"

namespace script {

struct FunctionRecord;  // units.h

enum class ExprStep : uint8_t {
  Local,       // push a reference to local `local`
  LocalIndex,  // Local, with the Index step after it done at once where it can be
  Constant,    // push a value of type `op` with payload `bits` (an integer, a double, NIL)
  Symbol,      // push the symbol whose slot the bytes hold (read at run time: redirects rewrite it)
  SymbolCall,  // Symbol, with the Call step after it done at once
  Binary,      // operator `op` of two cells (not a step, an assignment or a special form)
  Index,       // `op` with `count` sub-blocks from `subs`
  Call,
  Assign,  // an assignment-class operator
  Step,    // ++ / -- in either form
  Raw      // any other op: run from the bytes
};

inline constexpr uint16_t kNoCallSite = UINT16_MAX;

struct ExprInstruction {
  ExprStep step = ExprStep::Raw;
  uint8_t op = 0;     // operator code; Constant, Symbol: the type pushed
  uint8_t pops = 0;   // cells the operator takes (the operator table's pops)
  uint8_t count = 0;  // Index, Call: sub-blocks
  uint16_t local = 0;
  uint16_t at = 0;              // offset of the op byte in the stream
  uint16_t next = 0;            // offset of the op after it
  uint16_t site = kNoCallSite;  // Call: its entry in DecodedCode::sites
  uint32_t subs = 0;            // Index, Call: first of DecodedCode::subs
  uint64_t bits = 0;            // Constant: the payload (an integer zero-extended, a double's bits)
};

inline constexpr uint32_t kNoDecodedExpr = UINT32_MAX;

// What a call step last found in the name table for the slot its callee cell named: the
// unit's record, or null for any other callee (a built-in, a forward reference, a unit the
// running code may not call). Good while the table's generation, the slot and the owner
// of the running code are those it was filled under (calls.h, CallSiteUnit).
struct CallSite {
  uint64_t generation = 0;  // 0: never filled (an initialised table's generation is higher)
  FunctionRecord* record = nullptr;
  uint32_t codeOwner = 0;  // Engine::codeOwner when filled
  uint32_t unitOwner = 0;  // the slot's owner: the code owner while the unit runs
  uint16_t slot = 0;
  uint16_t expected = 0;  // the slot's value: how many arguments the call is padded to
};

// The shapes of sub-block that the VM computes without running it: an integer constant,
// a local, a local and a constant under an integer fast operator (`a[j + 1]`, `f(n - 1)`).
enum class SubShape : uint8_t { None, Constant, Local, LocalConstant };

// A sub-block (an index, an argument) with its decoded stream, if it has one.
struct DecodedSub {
  const std::byte* bytes = nullptr;
  uint16_t length = 0;
  SubShape shape = SubShape::None;
  uint8_t op = 0;  // LocalConstant
  uint16_t local = 0;
  int32_t constant = 0;
  uint32_t expr = kNoDecodedExpr;
};

// The common shapes of a stream around calls whose arguments are all of a sub-block quick
// shape (`f` a symbol, the call one step with it): the VM runs them without its general
// loop while the callee is a unit it can enter directly (vm.cpp, runCallForm).
enum class CallForm : uint8_t {
  None,
  Alone,    // f(args)
  Assign,   // local = f(args)
  TwoCalls  // f(args) <binary operator> g(args)
};

struct DecodedExpr {
  const std::byte* code = nullptr;  // has-symbols byte, then the ops
  uint16_t length = 0;
  uint8_t itemCount = 0;  // quick items; 0 when the stream has no quick shape
  CallForm callForm = CallForm::None;
  uint32_t items = 0;  // first of DecodedCode::items
  uint32_t first = 0;  // first of DecodedCode::instructions
  uint32_t count = 0;
};

// The decoded streams of one block of code. Pointers go into the block's bytes, which must
// neither move nor change while the decoded form is used.
struct DecodedCode {
  std::vector<DecodedExpr> exprs;
  std::vector<ExprInstruction> instructions;
  std::vector<DecodedSub> subs;
  std::vector<QuickItem> items;
  std::vector<FastItem> fastItems;
  // One per call step; filled while the code runs (a cache, not part of the decoding).
  mutable std::vector<CallSite> sites;
};

// Decodes the stream of `length` bytes at `code` (from its has-symbols byte) into `out`:
// the index of its DecodedExpr, or kNoDecodedExpr when an op does not decode (the stream is
// then run from its bytes, errors included).
[[nodiscard]] uint32_t DecodeExprStream(DecodedCode& out, const std::byte* code, size_t length);

// ReadQuickItems on a stream under the conditions runPcode reads them in: the number of
// items written to `items`, or 0.
[[nodiscard]] int ReadRunQuickItems(const std::byte* code, size_t length, QuickItem (&items)[kMaxQuickItems]);

}  // namespace script
