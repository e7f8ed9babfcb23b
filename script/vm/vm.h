// The p-code virtual machine: runs the op stream of one ExprCode on the running task's value
// stack and leaves the expression's value in the result register. Arithmetic, comparisons,
// concatenation, assignment, indexing, references, calls of built-ins, script units and
// code blocks, and the temporary work-area selection of `->` all happen here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/value.h"

namespace script {

struct Engine;
struct DecodedCode;  // decoded_expr.h

// What the machine needs of the work areas for `->` and field references; installed by the
// database layer in Engine::areas. Without one, `->` fails with error 47.
class WorkAreaSelector {
 public:
  virtual ~WorkAreaSelector() = default;
  // Makes area `number` (0: the current one) current, remembering the previous selection.
  // 1, or 0 with the script error set (47 when there is no such area).
  virtual int PushAreaByNumber(Engine& engine, int32_t number) = 0;
  // The same for the area with this alias (compared ignoring case).
  virtual int PushAreaByAlias(Engine& engine, const char* alias) = 0;
  // Restores the selection that the matching Push replaced.
  virtual void PopArea(Engine& engine) = 0;
  // Alias of the current work area ("" when none); must stay valid while the area is open.
  virtual const char* CurrentAlias(Engine& engine) = 0;
};

// Runs `codeLength` bytes of expression code at `code` (starting with its has-symbols byte)
// with the locals named by `localNames` (an ExprCode or a unit's local-name block) in the
// frame at `frameBase`. 1 with the value in engine.result, or 0 with the script error set.
// The value-stack depth is the entry depth on every return; `->` selections are undone.
[[nodiscard]] int runPcode(Engine& engine, const std::byte* localNames, const std::byte* code,
                           size_t codeLength, uint16_t frameBase);

// runPcode on stream `expr` of `decoded` (DecodeExprStream), from its decoded form: the same
// result, stack, registers and errors as runPcode on its bytes.
[[nodiscard]] int RunDecodedExpr(Engine& engine, const std::byte* localNames, const DecodedCode& decoded,
                                 uint32_t expr, uint16_t frameBase);

// RunDecodedExpr on a stream without quick items (its itemCount is 0): the general loop at once.
[[nodiscard]] int RunDecodedGeneral(Engine& engine, const std::byte* localNames, const DecodedCode& decoded,
                                    uint32_t expr, uint16_t frameBase);

// RunDecodedGeneral on a stream of a call form (its callForm is not None) of a statement run
// by a decoded unit (the stack is there).
[[nodiscard]] int RunCallForm(Engine& engine, const std::byte* localNames, const DecodedCode& decoded,
                              uint32_t expr, uint16_t frameBase);

// Runs a complete ExprCode block whose locals are the cells from `frameBase` on. 1 / 0 as
// runPcode; 0 with error 40 when the header does not describe a block of `size` bytes.
[[nodiscard]] int RunExprCode(Engine& engine, const std::byte* block, size_t size, uint16_t frameBase);

// Calls a code block with `argumentCount` arguments that the caller has pushed (argument 1 on
// top, NIL for each missing parameter): pushes the block's further locals (references to
// captured cells, else NIL), runs it and restores the depth. The block cell is read once at
// entry. 1 with the value in engine.result, or 0 with the error set.
[[nodiscard]] int CallCodeBlock(Engine& engine, const ValueCell& block, uint16_t argumentCount);

// Runs a code-block cell with no arguments (every local a captured cell or NIL).
[[nodiscard]] int RunCodeBlock(Engine& engine, const ValueCell& block);

// Captures variables for a code block: each local of the block after its parameters whose
// name is a local of `enclosingNames` is bound to that variable's cell (the enclosing local
// becoming a reference to a cell of object memory when it is not one yet). The block cell
// may lie in object memory; it is kept up to date across allocations. 1, or 0 with error 1.
[[nodiscard]] int BindCodeBlock(Engine& engine, ValueCell* block, const std::byte* enclosingNames,
                                uint16_t frameBase);

// Binds a block to the locals of the script unit of the nearest call-frame marker on the
// stack (blocks made by built-ins); with no marker nothing is bound. 1, or 0 with error 1.
[[nodiscard]] int BindCodeBlockToCaller(Engine& engine, ValueCell* block);

}  // namespace script
