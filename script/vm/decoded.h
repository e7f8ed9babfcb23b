// The decoded form of a unit's ProcCode, which the statement executor runs from: built once
// per unit after the block has passed CheckProcCode, with every statement's operands read,
// its jump target turned into a statement index and its expression's quick shape read.
// The stored bytes stay as they are; the executor runs a block that fails the check (or
// every block, with Engine::referencePath) from its bytes instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/procode.h"
#include "script/units.h"
#include "script/vm/decoded_expr.h"
#include "script/vm/quick.h"

namespace script {

// How a statement's expression runs.
enum class ExprShape : uint8_t {
  None,           // no expression (JUMP, LINE; RETURN without a value)
  General,        // the VM on the decoded stream, or on the bytes when it has none
  Quick,          // quick items, else as General
  Fast,           // fast items (fast_expr.h), else as General
  LocalConstant,  // `local <integer fast operator> constant`: a quick shape done inline
  LocalLocal,     // `local <integer fast operator> local`: the same, the second in `constant`
  LocalStep       // `local++`, `++local`, `local--`, `--local`: a quick shape done inline
};

// What the executor does for a statement: its op, with the commonest expression shapes
// folded in.
enum class StatementHandler : uint8_t {
  Jump,
  Line,
  LineLine,  // a LINE right before another: both at once while no switch hook is installed
  // A LINE before EXPR [fast items ending in an assignment], and any more such pairs
  // after it: their items joined into one run while no switch hook is installed.
  LineFast,
  // A LINE before a backward JUMP to a FOR loop's step (EXPR [local++] and the other step
  // forms) and test (IFFALSE [local <op> local] or [local <op> constant]): the marker, the
  // step and the test at once while no switch hook is installed (the jump's switch point
  // then does nothing).
  LineLoop,
  // A LINE before a backward JUMP to IFFALSE [local <op> local] or [local <op> constant] (a
  // WHILE loop's end and test): both at once, as LineLoop.
  LineTest,
  IfFalse,
  IfFalseLocalConstant,  // IFFALSE [local <op> constant]
  IfFalseLocalLocal,     // IFFALSE [local <op> local]
  IfFalseFast,           // IFFALSE [fast items]
  // IFFALSE [fast items] jumping forward, right before a LineFast:
  // the test and that run as one while no switch hook is installed.
  IfFalseFastRun,
  IfFalseQuickOperator,  // IFFALSE [quick items ending in an operator]
  Expr,
  ExprLocalStep,  // EXPR [local++] and the other step forms
  ExprFast,       // EXPR [fast items]
  ExprCall,       // EXPR [a call form of the VM's]
  Return,
  ReturnNil,   // RETURN without a value
  ReturnCall,  // RETURN [a call form of the VM's]
  Switch,
  Case,
  End
};

struct DecodedStatement {
  StatementHandler handler = StatementHandler::End;
  uint8_t op = 0;  // ProcOpValue
  ExprShape shape = ExprShape::None;
  uint8_t operatorCode = 0;  // LocalConstant, LocalLocal, LocalStep
  uint8_t itemCount = 0;     // Quick, Fast; LineFast: of the joined items
  uint8_t runLength = 0;     // LineFast: the EXPR statements joined
  uint8_t runItemCount = 0;  // IfFalseFastRun: of the test's items joined with the run's
  uint16_t offset = 0;       // of the op byte in the ProcCode (positionOffset)
  uint16_t line = 0;         // LINE
  uint32_t target = 0;       // JUMP, IFFALSE, CASE: index of the statement jumped to
  bool backward = false;     // the jump is a switch point (target offset <= own offset)
  uint16_t expr = 0;         // offset of the expression code
  uint16_t exprLength = 0;
  uint16_t local = 0;                     // LocalConstant, LocalLocal, LocalStep
  int32_t constant = 0;                   // LocalConstant; LocalLocal: the second local
  uint32_t items = 0;                     // Quick: first of DecodedCode::items; Fast, LineFast: of fastItems
  uint32_t runItems = 0;                  // IfFalseFastRun: first of the joined items in fastItems
  uint32_t decodedExpr = kNoDecodedExpr;  // the expression's stream in DecodedUnit::code
};

inline constexpr uint32_t kNoStatement = 0xFFFFFFFF;

// How a way of a short body ends.
enum class ShortReturn : uint8_t {
  Nil,       // RETURN without a value, or the end
  Local,     // RETURN local (one quick item)
  Constant,  // RETURN constant (one quick item)
  Fast,      // RETURN of fast items
  General,   // RETURN of a decoded stream without a quick shape
  Call,      // RETURN of a call form (the VM's runner of it)
  Shaped     // any other RETURN: its own shape, else the VM
};

// One way through a short body: the RETURN it ends in and the last line marker passed
// before it (the one before the IFFALSE when the way has none of its own).
struct ShortWay {
  ShortReturn kind = ShortReturn::Shaped;
  bool hasLine = false;
  bool localTested = false;  // Local: the IFFALSE's local, so its cell has passed the same checks
  bool leaf = false;         // Local of the tested local: after the test the way calls nothing
  uint16_t lineOffset = 0;   // the marker's offset and line: the position registers it writes
  uint16_t line = 0;
  uint16_t local = 0;     // Local
  uint8_t itemCount = 0;  // Fast: the items, as in the statement
  int32_t constant = 0;   // Constant
  uint32_t items = 0;
  uint32_t decodedExpr = kNoDecodedExpr;  // General, Call: the statement's stream
  uint32_t from = 0;                      // the way's first statement: its markers, then the RETURN
  uint32_t statement = 0;                 // the RETURN
};

// A body the executor may run without its statement loop while no switch hook is installed:
// from the first statement, line markers, then a RETURN (or the end), or an IFFALSE of
// `local <op> constant` that jumps forward and on each of its two ways line markers and a
// RETURN.
struct ShortBody {
  bool present = false;
  // A test, the frame is the marker alone and a way is a leaf one: a call may need no frame.
  bool leafEntry = false;
  bool test = false;  // an IFFALSE first: onTrue when its value is not 0, else onFalse
  uint8_t testOperator = 0;
  uint16_t testLocal = 0;
  int32_t testConstant = 0;
  uint32_t testStatement = 0;
  uint32_t testLineStatement = kNoStatement;  // the last marker before the IFFALSE
  ShortWay onTrue;                            // without a test, the body's one way
  ShortWay onFalse;
};

struct DecodedUnit final : DecodedForm {
  // The statements in code order, then one end statement (op 0xFF) that jumps land on when
  // they target the end of the block.
  std::vector<DecodedStatement> statements;
  // The statements' expressions, decoded, and their quick items.
  DecodedCode code;
  // Kind of each local (LocalKind), for building the frame.
  std::vector<uint8_t> localKinds;
  // The fresh cells of the locals after the parameters, copied into each frame as they are
  // (empty when a local is persistent: those frames are built local by local).
  std::vector<ValueCell> frameCells;
  // The number of those cells.
  uint16_t frameCellCount = 0;
  // Locals after the record's parameters (0 when there are fewer locals than parameters).
  uint16_t furtherLocals = 0;
  bool fewerLocalsThanParameters = false;
  // Whether any local is GLOBAL, STATIC or module STATIC (a cell outside the frame).
  bool persistentLocals = false;
  // Whether a SWITCH op is present: only then can a run change the switch value.
  bool hasSwitch = false;

  // The frame fits when the stack's depth at the call is at most this (-1: never, the unit
  // has fewer locals than parameters).
  int32_t frameEntryLimit = -1;
  // Runs from the first op without STATIC initialisers by a short path, when it has this form.
  ShortBody shortBody;

  // Where runs start: the first op, and the first op after the STATIC initialisers.
  uint16_t staticsEnd = 0;
  uint32_t staticsEndIndex = 0;

  // The index of the statement at `offset`, or the end statement's index when none starts
  // there (an offset off the ops reads as the end: CheckProcCode has ruled that out).
  [[nodiscard]] uint32_t indexOf(size_t offset) const;
  // indexOf for the start field of the header, without a search in the usual two cases.
  [[nodiscard]] uint32_t startIndex(size_t offset) const {
    if (offset == proccode::kHeaderSize) return 0;
    return offset == staticsEnd ? staticsEndIndex : indexOf(offset);
  }
};

inline constexpr uint8_t kDecodedEnd = 0xFF;

// Builds the decoded form of `record` (see DecodedUnitOf).
[[nodiscard]] const DecodedUnit* BuildDecodedUnit(FunctionRecord& record);

// The decoded form of `record`, built on first use; null when the block fails CheckProcCode
// or memory is short (the record is then run from its bytes, and no build is tried again
// until its code is rewritten).
[[nodiscard]] inline const DecodedUnit* DecodedUnitOf(FunctionRecord& record) {
  if (record.decodeTried) return static_cast<const DecodedUnit*>(record.decoded.get());
  return BuildDecodedUnit(record);
}

}  // namespace script
