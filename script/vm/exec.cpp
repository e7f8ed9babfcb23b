// The statement executor: calling a script unit (building its frame of locals on the value
// stack), running its ProcCode op by op with a switch point at every line marker and every
// backward jump.
#include "script/vm/exec.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

#include "script/procode.h"
#include "script/units.h"
#include "script/vm/decoded.h"
#include "script/vm/operators.h"
#include "script/vm/vm.h"

namespace script {
namespace {

// Gives other tasks a turn; false when the running task is ending.
bool switchPoint(Engine& engine) {
  return engine.switchTask == nullptr || engine.switchTask(engine) != 0;
}

uint8_t localKind(const std::byte* block, uint16_t index) {
  const size_t offset =
      base::getU16(base::ConstBytes(block, 8 + 2 * size_t{index} + 2), 8 + 2 * size_t{index});
  return static_cast<uint8_t>(block[offset]);
}

// The cell a STATIC or GLOBAL local of `record` refers to, created on first use.
ValueCell* persistentCell(Engine& engine, FunctionRecord& record, uint16_t index, uint8_t kind) {
  if (ValueCell* cell = record.persistentCells[index]) return cell;
  ValueCell* cell = kind == kLocalStatic
                        ? AllocObjectCell(engine)
                        : LookupGlobalVar(engine, LocalName(record.localNames.get(), index), kind);
  record.persistentCells[index] = cell;
  return cell;
}

// Ends a run whose statement failed: the error is the last status and names the line of the
// last marker passed unless an inner unit named one. Result 0.
int statementFailed(Engine& engine, uint16_t lastLine) {
  engine.lastStatus = engine.errorCode;
  if (engine.errorLine == 0) engine.errorLine = lastLine;
  engine.result = NilValue();
  return 0;
}

// Whether IFFALSE goes on to the next statement with this value.
bool isTrueResult(const ValueCell& result) {
  return BaseType(result) == kTypeLong ? result.payload.integer != 0 : IsTrueValue(result);
}

// `local <integer fast operator> constant` of a statement computed in place: false, with
// nothing changed, when the frame does not fit the shape (the quick items' conditions).
[[gnu::always_inline]] inline bool localConstantOf(const Engine& engine, uint16_t depth, uint16_t localIndex,
                                                   int32_t constant, uint8_t operatorCode, uint16_t frameBase,
                                                   int32_t& out) {
  const uint32_t local = uint32_t{frameBase} + localIndex;
  if (local >= depth || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  const ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  // `<` (a loop's or a recursion's test) before the operator's jump table.
  if (operatorCode == kOpLess) {
    out = cell.payload.integer < constant;
    return true;
  }
  return IntegerOperator(cell.payload.integer, constant, operatorCode, out);
}
[[gnu::always_inline]] inline bool localConstant(const Engine& engine, const DecodedStatement& s,
                                                 uint16_t frameBase, int32_t& out) {
  return localConstantOf(engine, engine.depth, s.local, s.constant, s.operatorCode, frameBase, out);
}

// `local <integer fast operator> local` of a statement computed in place, as localConstant.
[[gnu::always_inline]] inline bool localLocal(const Engine& engine, const DecodedStatement& s,
                                              uint16_t frameBase, int32_t& out) {
  const uint32_t left = uint32_t{frameBase} + s.local;
  const uint32_t right = uint32_t{frameBase} + static_cast<uint16_t>(s.constant);
  const uint16_t depth = engine.depth;
  if (left >= depth || right >= depth || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  const ValueCell& a = engine.stack[left];
  const ValueCell& b = engine.stack[right];
  return a.binding == kBindingPlain && BaseType(a) == kTypeLong && b.binding == kBindingPlain &&
         BaseType(b) == kTypeLong &&
         IntegerOperator(a.payload.integer, b.payload.integer, s.operatorCode, out);
}

// A step (`local++` and the other forms) of a statement done in place, with the result
// register set; false, with nothing changed, when the frame does not fit the shape.
[[gnu::always_inline]] inline bool localStep(Engine& engine, const DecodedStatement& s, uint16_t frameBase) {
  const uint32_t local = uint32_t{frameBase} + s.local;
  const uint16_t depth = engine.depth;
  if (local >= depth || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  const auto old = static_cast<uint32_t>(cell.payload.integer);
  const uint32_t now = IsStepUpOperator(s.operatorCode) ? old + 1 : old - 1;
  SetLongCell(cell, static_cast<int32_t>(now));
  SetLongCell(engine.result, static_cast<int32_t>(IsPostfixStepOperator(s.operatorCode) ? old : now));
  return true;
}

// The test of a loop's end (StatementHandler::LineLoop, LineTest) in place, its locals known
// to be in the frame (checked when the unit was decoded) and the stack's room checked: false,
// with nothing changed, when it does not fit the shape, else true with its value in `out`.
[[gnu::always_inline]] inline bool loopTest(const Engine& engine, const DecodedStatement& test,
                                            uint16_t frameBase, int32_t& out) {
  const ValueCell* const frame = engine.stack + frameBase;
  const ValueCell& left = frame[test.local];
  if (left.binding != kBindingPlain || BaseType(left) != kTypeLong) return false;
  int32_t right = test.constant;
  if (test.handler == StatementHandler::IfFalseLocalLocal) {
    const ValueCell& cell = frame[static_cast<uint16_t>(test.constant)];
    if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
    right = cell.payload.integer;
  }
  // A loop's comparisons before the operator's jump table.
  const int32_t value = left.payload.integer;
  switch (test.operatorCode) {
    case kOpLess:
      out = value < right;
      return true;
    case kOpGreater:
      out = value > right;
      return true;
    case kOpLessEqual:
      out = value <= right;
      return true;
    case kOpGreaterEqual:
      out = value >= right;
      return true;
    default:
      return IntegerOperator(value, right, test.operatorCode, out);
  }
}

// The step and the test of a FOR loop's end (StatementHandler::LineLoop) in place, as
// loopTest: 0 when the step does not fit the shape (nothing changed), 1 when only the step
// did (done, without its result register, which the test's overwrites), 2 when both did.
[[gnu::always_inline]] inline int loopStepAndTest(Engine& engine, const DecodedStatement& step,
                                                  const DecodedStatement& test, uint16_t frameBase,
                                                  int32_t& out) {
  if (size_t{engine.depth} + kMaxQuickOperands > kValueStackCells) return 0;
  ValueCell& counter = engine.stack[frameBase + step.local];
  if (counter.binding != kBindingPlain || BaseType(counter) != kTypeLong) return 0;
  const auto old = static_cast<uint32_t>(counter.payload.integer);
  SetLongCell(counter, static_cast<int32_t>(IsStepUpOperator(step.operatorCode) ? old + 1 : old - 1));
  return loopTest(engine, test, frameBase, out) ? 2 : 1;
}

// RunQuickItems on the one item of `RETURN local` or `RETURN constant`: the local's cell
// copied whole when it is a plain integer, the constant, under the same conditions.
[[gnu::always_inline]] inline bool returnsOneItem(Engine& engine, const QuickItem& item, uint16_t frameBase) {
  const uint16_t depth = engine.depth;
  if (size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  if (item.kind == QuickItemKind::Constant) {
    SetLongCell(engine.result, item.constant);
    return true;
  }
  if (item.kind != QuickItemKind::Local) return false;
  const uint32_t local = uint32_t{frameBase} + item.local;
  if (local >= depth) return false;
  const ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  CopyCell(engine.result, cell);
  return true;
}

// The frame checks of a call of a unit with `locals` locals: error 18 (internal) when the
// stack holds fewer cells than its parameters or it has fewer locals than parameters, error 1
// when its further locals and the marker do not fit. 1 when they pass.
int frameFits(Engine& engine, uint16_t parameters, size_t locals) {
  const uint16_t entryTop = engine.depth;
  if (entryTop < parameters || locals < parameters) {
    SetScriptError(engine, ScriptError::InternalError);
    return 0;
  }
  if (size_t{entryTop} + (locals - parameters) + 1 > kValueStackCells) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  return 1;
}

// Pushes the further locals of a frame local by local: a persistent one (GLOBAL, STATIC,
// module STATIC) as a reference to its cell, made on first use, any other as a fresh cell
// of its binding. 0 (the depth restored) when a cell cannot be made.
int pushFurtherLocals(Engine& engine, FunctionRecord& record, const DecodedUnit* decoded, uint16_t parameters,
                      uint16_t locals) {
  const uint16_t entryTop = engine.depth;
  for (uint16_t i = parameters; i < locals; ++i) {
    const uint8_t localKindByte =
        decoded != nullptr ? decoded->localKinds[i] : localKind(record.localNames.get(), i);
    ValueCell cell;
    if (localKindByte == kLocalGlobal || localKindByte == kLocalModuleStatic ||
        localKindByte == kLocalStatic) {
      ValueCell* target = persistentCell(engine, record, i, localKindByte);
      if (target == nullptr) {
        engine.depth = entryTop;
        return 0;
      }
      cell = ReferenceValue(target);
    } else {
      cell.binding = localKindByte <= kLocalField ? localKindByte : uint8_t{kBindingPlain};
    }
    engine.stack[engine.depth++] = cell;
  }
  return 1;
}

// The frame marker, written in place a word at a time: a whole-cell copy of one built on the
// native stack would stall on store forwarding.
[[gnu::always_inline]] inline void pushFrameMarker(Engine& engine, uint16_t slot, uint16_t argumentCount,
                                                   uint16_t frameBase, uint16_t entryTop) {
  // type, binding (the argument count, at most 0xFF), length (the frame's base), reserved 0;
  // aux: the entry depth; payload: the slot, each zero-extended over its word.
  static_assert(std::endian::native == std::endian::little && offsetof(ValueCell, binding) == 1 &&
                offsetof(ValueCell, length) == 2 && offsetof(ValueCell, aux) == 8 &&
                offsetof(ValueCell, payload) == 16);
  const uint64_t head = uint64_t{kTypeFrameMarker} |
                        uint64_t{argumentCount > 0xFF ? uint16_t{0xFF} : argumentCount} << 8 |
                        uint64_t{frameBase} << 16;
  const uint64_t depth = entryTop;
  const uint64_t unitSlot = slot;
  auto* marker = reinterpret_cast<std::byte*>(&engine.stack[engine.depth]);
  std::memcpy(marker, &head, 8);
  std::memcpy(marker + 8, &depth, 8);
  std::memcpy(marker + 16, &unitSlot, 8);
  ++engine.depth;
}

// The code owner, call depth and stack of the caller, given back when a unit's run ends
// however it ends. The innermost unit that fails names the error line; an outermost call
// starts afresh, so a line left from an earlier failure is not reported again.
class UnitRun {
 public:
  UnitRun(Engine& engine, uint32_t unitOwner, uint16_t entryTop)
      : engine_(engine), callerOwner_(engine.codeOwner), entryTop_(entryTop) {
    if (engine.callDepth == 0) engine.errorLine = 0;
    ++engine.callDepth;
    engine.codeOwner = unitOwner;
  }
  ~UnitRun() {
    engine_.codeOwner = callerOwner_;
    --engine_.callDepth;
    engine_.depth = entryTop_;
  }
  UnitRun(const UnitRun&) = delete;
  UnitRun& operator=(const UnitRun&) = delete;

 private:
  Engine& engine_;
  uint32_t callerOwner_;
  uint16_t entryTop_;
};

// The position registers of the last line marker passed, written when something may read
// them: before any expression runs that is not a quick shape done in place (it may call a
// built-in, a unit or fail), before a switch point hands over, and when the run ends. A quick
// shape reads and writes none of them, so every reader sees what writing them at each
// marker would have left.
class LineRegisters {
 public:
  LineRegisters(Engine& engine, const char* moduleName, const std::byte* procCode)
      : engine_(engine), moduleName_(moduleName), procCode_(procCode) {}
  ~LineRegisters() { flush(); }
  LineRegisters(const LineRegisters&) = delete;
  LineRegisters& operator=(const LineRegisters&) = delete;

  void pass(const DecodedStatement& line) { pending_ = &line; }
  void flush() {
    if (pending_ == nullptr) return;
    engine_.positionModule = moduleName_;
    engine_.positionCode = procCode_;
    engine_.positionOffset = pending_->offset;
    engine_.positionLine = pending_->line;
    engine_.lastStatus = 0;
    pending_ = nullptr;
  }

 private:
  Engine& engine_;
  const char* moduleName_;
  const std::byte* procCode_;
  const DecodedStatement* pending_ = nullptr;
};

// Runs a statement's expression into engine.result by the VM, the position registers
// written; false when it failed.
[[gnu::always_inline]] inline bool runByVm(Engine& engine, const DecodedUnit& unit,
                                           const std::byte* localNames, std::byte* procCode,
                                           uint16_t frameBase, const DecodedStatement& s) {
  if (s.decodedExpr != kNoDecodedExpr)
    return RunDecodedExpr(engine, localNames, unit.code, s.decodedExpr, frameBase) != 0;
  return runPcode(engine, localNames, procCode + s.expr, s.exprLength, frameBase) != 0;
}
[[gnu::noinline]] bool exprByVm(Engine& engine, const DecodedUnit& unit, const std::byte* localNames,
                                std::byte* procCode, uint16_t frameBase, const DecodedStatement& s) {
  return runByVm(engine, unit, localNames, procCode, frameBase, s);
}

// runByVm once the registers are written.
[[gnu::noinline]] bool generalOf(Engine& engine, LineRegisters& registers, const DecodedUnit& unit,
                                 const std::byte* localNames, std::byte* procCode, uint16_t frameBase,
                                 const DecodedStatement& s) {
  registers.flush();
  return runByVm(engine, unit, localNames, procCode, frameBase, s);
}

// A statement's expression run by its quick shape into engine.result: false, with nothing
// changed, when it has none or the frame does not fit it (the VM then runs it). A quick
// shape reads and writes no position register.
[[gnu::noinline]] bool evaluateShape(Engine& engine, const DecodedUnit& unit, uint16_t frameBase,
                                     const DecodedStatement& s) {
  switch (s.shape) {
    case ExprShape::LocalConstant: {
      int32_t out = 0;
      if (localConstant(engine, s, frameBase, out)) {
        SetLongCell(engine.result, out);
        return true;
      }
      break;
    }
    case ExprShape::LocalLocal: {
      int32_t out = 0;
      if (localLocal(engine, s, frameBase, out)) {
        SetLongCell(engine.result, out);
        return true;
      }
      break;
    }
    case ExprShape::LocalStep:
      if (localStep(engine, s, frameBase)) return true;
      break;
    case ExprShape::Quick:
      if (RunFittingQuickItems(engine, unit.code.items.data() + s.items, s.itemCount, frameBase)) return true;
      break;
    case ExprShape::Fast:
      if (RunFastItems(engine, unit.code.fastItems.data() + s.items, s.itemCount, frameBase)) return true;
      break;
    case ExprShape::General:
    case ExprShape::None:
      break;
  }
  return false;
}

// Builds the frame of a call of `unit` (the arguments are on the stack, argument 1 on top):
// the further locals (`further` cells of the template, when none is persistent) and the marker. False, with
// the error set, when it does not fit or a persistent cell cannot be made.
[[gnu::always_inline]] inline bool buildFrame(Engine& engine, uint16_t slot, FunctionRecord& record,
                                              const DecodedUnit& unit, uint16_t argumentCount,
                                              uint16_t entryTop, uint16_t frameBase, size_t further) {
  const uint16_t parameters = record.parameterCount;
  // frameFits, with the unit's part of it decided when it was decoded.
  if (entryTop < parameters || unit.fewerLocalsThanParameters ||
      size_t{entryTop} + unit.furtherLocals + 1 > kValueStackCells) {
    if (!frameFits(engine, parameters, unit.localKinds.size())) return false;
  }
  if (!unit.persistentLocals) {
    // Every further local is a fresh cell of its binding: one copy of the unit's template.
    if (further != 0) {
      std::memcpy(static_cast<void*>(&engine.stack[entryTop]), unit.frameCells.data(),
                  further * sizeof(ValueCell));
      engine.depth = static_cast<uint16_t>(entryTop + further);
    }
  } else if (!pushFurtherLocals(engine, record, &unit, parameters,
                                static_cast<uint16_t>(unit.localKinds.size()))) {
    return false;
  }
  pushFrameMarker(engine, slot, argumentCount, frameBase, entryTop);
  return true;
}

// The frame, then RunStatements over the decoded form: the same steps, registers and switch
// points, op for op, with operands read once and quick shapes run without re-reading their
// bytes.
[[gnu::noinline]] int runUnit(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                              const DecodedUnit& unit, uint16_t argumentCount) {
  const uint16_t entryTop = engine.depth;
  const auto frameBase = static_cast<uint16_t>(entryTop - record.parameterCount);
  if (!buildFrame(engine, slot, record, unit, argumentCount, entryTop, frameBase, unit.frameCells.size()))
    return 0;
  const UnitRun unitRun(engine, unitOwner, entryTop);

  std::byte* procCode = record.procCode.get();
  const std::byte* localNames = record.localNames.get();
  const base::Bytes header(procCode, proccode::kHeaderSize);
  const DecodedStatement* statements = unit.statements.data();
  // Runs after the first start past the STATIC initialisers; the field is written only
  // when it changes (the decoded form was built from this header's STATIC end).
  const uint16_t start = base::getU16(header, proccode::kStart);
  const DecodedStatement* statement = statements + unit.startIndex(start);
  if (start != unit.staticsEnd) base::putU16(header, proccode::kStart, unit.staticsEnd);
  uint16_t lastLine = 0;
  LineRegisters registers(engine, record.moduleName, procCode);

  auto failed = [&]() __attribute__((always_inline)) {
    registers.flush();
    return statementFailed(engine, lastLine);
  };
  // A switch point: the scheduler reads the position registers.
  auto switchHere = [&]() {
    if (engine.switchTask == nullptr) return true;
    registers.flush();
    return engine.switchTask(engine) != 0;
  };
  auto general = [&](const DecodedStatement& s) __attribute__((always_inline)) {
    return generalOf(engine, registers, unit, localNames, procCode, frameBase, s);
  };
  // The same for an expression without a quick shape that has a decoded stream: that
  // stream's general loop at once.
  auto generalStream = [&](const DecodedStatement& s) {
    registers.flush();
    return RunDecodedGeneral(engine, localNames, unit.code, s.decodedExpr, frameBase) != 0;
  };
  // The two runs of an expression by the VM (apart: the handlers stay small); called
  // with the run's state, so no closure is built for them.
  auto evaluate = [&](const DecodedStatement& s) __attribute__((always_inline)) {
    return evaluateShape(engine, unit, frameBase, s) ||
           generalOf(engine, registers, unit, localNames, procCode, frameBase, s);
  };
  // Continues after an IFFALSE or a CASE: on, or to its target (a switch point when backward).
  auto branch = [&](const DecodedStatement& s, bool on) {
    if (on) {
      ++statement;
      return true;
    }
    if (s.backward && !switchHere()) return false;
    statement = statements + s.target;
    return true;
  };
  // IFFALSE of a shape computed in place: on with `out` when it `fitted`, else through the
  // VM. 1 to go on, 0 when the task is ending, -1 when the expression failed.
  auto branchInPlace = [&](const DecodedStatement& s, bool fitted, int32_t out) {
    if (fitted) {
      SetLongCell(engine.result, out);
      return branch(s, out != 0) ? 1 : 0;
    }
    if (!general(s)) return -1;
    return branch(s, isTrueResult(engine.result)) ? 1 : 0;
  };

  // Continues after the joined items of the LINE and EXPR pairs of a LineFast marker (the
  // statement) ran with `done` of them done: past them, or the one not done run by the VM,
  // the markers between them recorded as passed. False when that statement failed.
  auto afterRun = [&](int done) __attribute__((always_inline)) {
    const DecodedStatement& run = *statement;
    const DecodedStatement& line = statement[2 * (done == run.runLength ? done - 1 : done)];
    lastLine = line.line;
    registers.pass(line);
    statement += 2 * done;
    if (done == run.runLength) return true;
    ++statement;
    if (!general(*statement)) return false;
    ++statement;
    return true;
  };
  // The marker of a loop's end (LineLoop, LineTest) passed and its jump back taken, whose
  // switch point does nothing without a hook: at the loop's step or test.
  auto enterLoop = [&]() __attribute__((always_inline)) {
    lastLine = statement->line;
    registers.pass(*statement);
    statement = statements + statement[1].target;
  };
  // Continues after a loop's test done in place (LineLoop, LineTest) with its value `out`:
  // into the body, its first marker recorded at once, or to the test's target.
  auto loopBranch = [&](int32_t out) __attribute__((always_inline))->void {
    SetLongCell(engine.result, out);
    if (out == 0) {
      statement = statements + statement->target;  // forward (see findLoopEnds)
      return;
    }
    ++statement;
    if (statement->handler == StatementHandler::Line) {
      lastLine = statement->line;
      registers.pass(*statement);
      ++statement;
    }
  };

    // Dispatch: threaded through a table of handler labels where the compiler has them
    // (GCC, Clang), else a switch in a loop; the handlers are the same either way.
#if defined(__GNUC__)
#define STATEMENT(name) handle##name:
// A goto statement, not an expression: parentheses would not compile.
#define NEXT_STATEMENT() \
  goto* handlers[static_cast<size_t>(statement->handler)]  // NOLINT(bugprone-macro-parentheses)
  static const void* const handlers[] = {&&handleJump,
                                         &&handleLine,
                                         &&handleLineLine,
                                         &&handleLineFast,
                                         &&handleLineLoop,
                                         &&handleLineTest,
                                         &&handleIfFalse,
                                         &&handleIfFalseLocalConstant,
                                         &&handleIfFalseLocalLocal,
                                         &&handleIfFalseFast,
                                         &&handleIfFalseFastRun,
                                         &&handleIfFalseQuickOperator,
                                         &&handleExpr,
                                         &&handleExprLocalStep,
                                         &&handleExprFast,
                                         &&handleExprCall,
                                         &&handleReturn,
                                         &&handleReturnNil,
                                         &&handleReturnCall,
                                         &&handleSwitch,
                                         &&handleCase,
                                         &&handleEnd};
  static_assert(sizeof handlers / sizeof handlers[0] == static_cast<size_t>(StatementHandler::End) + 1);
  NEXT_STATEMENT();
#else
#define STATEMENT(name) case StatementHandler::name:
#define NEXT_STATEMENT() continue
  for (;;) {
    switch (statement->handler) {
#endif
  STATEMENT(Jump) {
    const DecodedStatement& s = *statement;
    if (s.backward && !switchHere()) return 0;
    statement = statements + s.target;
    NEXT_STATEMENT();
  }
  STATEMENT(Line) {
  // The markers that do more while no hook is installed are plain markers with one.
  plainLine:
    const DecodedStatement& s = *statement;
    lastLine = s.line;
    registers.pass(s);
    if (!switchHere()) return 0;
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(LineLine) {
    // Without a hook the first marker's registers are overwritten before anything reads them.
    if (engine.switchTask != nullptr) {
      lastLine = statement->line;
      registers.pass(*statement);
      if (!switchHere()) return 0;
      ++statement;
      NEXT_STATEMENT();
    }
    ++statement;
    lastLine = statement->line;
    registers.pass(*statement);
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(LineFast) {
    if (engine.switchTask != nullptr) goto plainLine;
    const DecodedStatement& s = *statement;
    if (!afterRun(RunFastItems(engine, unit.code.fastItems.data() + s.items, s.itemCount, frameBase)))
      return failed();
    NEXT_STATEMENT();
  }
  STATEMENT(LineLoop) {
    if (engine.switchTask != nullptr) goto plainLine;
    // A step or test that does not fit runs by its own handler.
    enterLoop();
    int32_t out = 0;
    const int fitted = loopStepAndTest(engine, statement[0], statement[1], frameBase, out);
    statement += fitted > 0;
    if (fitted < 2) NEXT_STATEMENT();
    loopBranch(out);
    NEXT_STATEMENT();
  }
  STATEMENT(LineTest) {
    if (engine.switchTask != nullptr) goto plainLine;
    enterLoop();
    int32_t out = 0;
    if (size_t{engine.depth} + kMaxQuickOperands > kValueStackCells ||
        !loopTest(engine, *statement, frameBase, out))
      NEXT_STATEMENT();
    loopBranch(out);
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalseLocalConstant) {
    int32_t out = 0;
    const bool fitted = localConstant(engine, *statement, frameBase, out);
    if (const int on = branchInPlace(*statement, fitted, out); on <= 0) return on < 0 ? failed() : 0;
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalseLocalLocal) {
    int32_t out = 0;
    const bool fitted = localLocal(engine, *statement, frameBase, out);
    if (const int on = branchInPlace(*statement, fitted, out); on <= 0) return on < 0 ? failed() : 0;
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalseFastRun) {
    if (engine.switchTask != nullptr) goto plainIfFalseFast;
    const DecodedStatement& s = *statement;
    const int done = RunFastItems(engine, unit.code.fastItems.data() + s.runItems, s.runItemCount, frameBase);
    if (done < 0) {
      statement = statements + s.target;  // forward (see joinFastTests)
      NEXT_STATEMENT();
    }
    if (done == 0) {
      if (!general(s)) return failed();
      if (!branch(s, isTrueResult(engine.result))) return 0;
      NEXT_STATEMENT();
    }
    ++statement;  // the run's marker
    if (!afterRun(done - 1)) return failed();
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalseFast) {
  plainIfFalseFast:
    const DecodedStatement& s = *statement;
    const FastItem* items = unit.code.fastItems.data() + s.items;
    if (!RunFastItems(engine, items, s.itemCount, frameBase) && !general(s)) return failed();
    if (!branch(s, isTrueResult(engine.result))) return 0;
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalseQuickOperator) {
    const DecodedStatement& s = *statement;
    if (!RunOperatorQuickItems(engine, unit.code.items.data() + s.items, s.itemCount, frameBase) &&
        !general(s))
      return failed();
    if (!branch(s, isTrueResult(engine.result))) return 0;
    NEXT_STATEMENT();
  }
  STATEMENT(IfFalse) {
    const DecodedStatement& s = *statement;
    if (!evaluate(s)) return failed();
    if (!branch(s, isTrueResult(engine.result))) return 0;
    NEXT_STATEMENT();
  }
  STATEMENT(ExprLocalStep) {
    const DecodedStatement& s = *statement;
    if (!localStep(engine, s, frameBase) && !general(s)) return failed();
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(ExprFast) {
    const DecodedStatement& s = *statement;
    const FastItem* items = unit.code.fastItems.data() + s.items;
    if (!RunFastItems(engine, items, s.itemCount, frameBase) && !general(s)) return failed();
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(Expr) {
    const DecodedStatement& s = *statement;
    if (s.shape == ExprShape::General && s.decodedExpr != kNoDecodedExpr) {
      if (!generalStream(s)) return failed();
    } else if (!evaluate(s)) {
      return failed();
    }
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(ExprCall) {
    registers.flush();
    if (!RunCallForm(engine, localNames, unit.code, statement->decodedExpr, frameBase)) return failed();
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(ReturnCall) {
    registers.flush();
    return RunCallForm(engine, localNames, unit.code, statement->decodedExpr, frameBase) ? 1 : failed();
  }
  STATEMENT(ReturnNil) {
    engine.result = NilValue();
    return 1;
  }
  STATEMENT(Return) {
    // A general expression (no quick shape) runs its decoded stream at once.
    const DecodedStatement& s = *statement;
    if (s.shape == ExprShape::General && s.decodedExpr != kNoDecodedExpr) {
      if (!generalStream(s)) return failed();
      return 1;
    }
    if (s.shape == ExprShape::Quick) {
      const QuickItem* items = unit.code.items.data() + s.items;
      if (s.itemCount == 1 ? returnsOneItem(engine, *items, frameBase)
                           : RunFittingQuickItems(engine, items, s.itemCount, frameBase))
        return 1;
    }
    if (!evaluate(s)) return failed();
    return 1;
  }
  STATEMENT(Switch) {
    if (!evaluate(*statement)) return failed();
    engine.switchValue = engine.result;
    ++statement;
    NEXT_STATEMENT();
  }
  STATEMENT(Case) {
    const DecodedStatement& s = *statement;
    if (!evaluate(s)) return failed();
    if (!branch(s, CaseMatches(engine.result, engine.switchValue))) return 0;
    NEXT_STATEMENT();
  }
  STATEMENT(End) {
    engine.result = NilValue();
    return 1;
  }
#if !defined(__GNUC__)
}
}
#endif
#undef STATEMENT
#undef NEXT_STATEMENT
}

// Writes the position registers of line marker `line` at `offset` of the running unit, as
// the loop's flush would.
[[gnu::always_inline]] inline void writeLineRegisters(Engine& engine, const FunctionRecord& record,
                                                      uint16_t offset, uint16_t line) {
  engine.positionModule = record.moduleName;
  engine.positionCode = record.procCode.get();
  engine.positionOffset = offset;
  engine.positionLine = line;
  engine.lastStatus = 0;
}

// The RETURN of short way `way`, as the loop's RETURN step runs it. `pending`: the way's
// last marker has not been written to the registers yet (the loop's pending marker). After
// an IFFALSE done in place (`tested`), the result register holds its value `testValue` by
// then: written here unless the RETURN's own value overwrites every field of it before
// anything can read it.
[[gnu::noinline]] int shortReturn(Engine& engine, FunctionRecord& record, const DecodedUnit& unit,
                                  uint16_t frameBase, const ShortWay& way, bool tested, int32_t testValue,
                                  bool pending) {
  auto testResult = [&]() __attribute__((always_inline)) {
    if (tested) SetLongCell(engine.result, testValue);
  };
  // Called at most once on every path.
  auto flush = [&]() __attribute__((always_inline)) {
    if (pending) writeLineRegisters(engine, record, way.lineOffset, way.line);
  };
  // The VM on the RETURN's expression; nothing of the unit is read once it has run (it may
  // have released the unit).
  auto byVm = [&](const DecodedStatement& s) __attribute__((always_inline)) {
    flush();
    const uint16_t line = way.line;
    if (!exprByVm(engine, unit, record.localNames.get(), record.procCode.get(), frameBase, s))
      return statementFailed(engine, line);
    return 1;
  };
  // Any other shape: its quick shape, else the VM.
  auto shaped = [&]() __attribute__((always_inline)) {
    testResult();
    const DecodedStatement& s = unit.statements[way.statement];
    if (evaluateShape(engine, unit, frameBase, s)) {
      flush();
      return 1;
    }
    return byVm(s);
  };
  // The commonest first: tested in turn, not through a jump table.
  if (way.kind == ShortReturn::Local) {
    // returnsOneItem on the local; the IFFALSE's test of the same local has checked it
    // already, and nothing has changed it since.
    const uint32_t local = uint32_t{frameBase} + way.local;
    if (!way.localTested || !tested) {
      const uint16_t depth = engine.depth;
      if (size_t{depth} + kMaxQuickOperands > kValueStackCells || local >= depth) return shaped();
      const ValueCell& cell = engine.stack[local];
      if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return shaped();
    }
    CopyCell(engine.result, engine.stack[local]);
  } else if (way.kind == ShortReturn::General || way.kind == ShortReturn::Call) {
    testResult();
    flush();
    const uint16_t line = way.line;
    if (!(way.kind == ShortReturn::Call
              ? RunCallForm(engine, record.localNames.get(), unit.code, way.decodedExpr, frameBase)
              : RunDecodedGeneral(engine, record.localNames.get(), unit.code, way.decodedExpr, frameBase)))
      return statementFailed(engine, line);
    return 1;
  } else if (way.kind == ShortReturn::Fast) {
    testResult();
    // As the loop's RETURN after its own run of the items: the VM when they hand back.
    if (!RunFastItems(engine, unit.code.fastItems.data() + way.items, way.itemCount, frameBase))
      return byVm(unit.statements[way.statement]);
  } else if (way.kind == ShortReturn::Constant) {
    if (size_t{engine.depth} + kMaxQuickOperands > kValueStackCells) return shaped();
    SetLongCell(engine.result, way.constant);
  } else if (way.kind == ShortReturn::Nil) {
    engine.result = NilValue();
  } else {
    return shaped();
  }
  flush();
  return 1;
}

// The short body's IFFALSE when its shape does not fit the frame, as the loop's handler does
// it: the VM (the registers written first), the branch, the way's markers (each a switch
// point if the expression installed a hook), its RETURN.
[[gnu::noinline]] int shortBodyByVm(Engine& engine, FunctionRecord& record, const DecodedUnit& unit,
                                    uint16_t frameBase) {
  const ShortBody& body = unit.shortBody;
  const DecodedStatement* statements = unit.statements.data();
  uint16_t lastLine = 0;
  if (body.testLineStatement != kNoStatement) {
    const DecodedStatement& line = statements[body.testLineStatement];
    lastLine = line.line;
    writeLineRegisters(engine, record, line.offset, line.line);
  }
  if (!exprByVm(engine, unit, record.localNames.get(), record.procCode.get(), frameBase,
                statements[body.testStatement]))
    return statementFailed(engine, lastLine);
  const ShortWay& way = isTrueResult(engine.result) ? body.onTrue : body.onFalse;
  bool pending = false;
  for (uint32_t at = way.from; at < way.statement; ++at) {
    pending = true;
    if (engine.switchTask != nullptr) {
      writeLineRegisters(engine, record, statements[at].offset, statements[at].line);
      pending = false;
      if (engine.switchTask(engine) == 0) return 0;
    }
  }
  return shortReturn(engine, record, unit, frameBase, way, false, 0, pending);
}

// The way of a short body after its test done in place, the test's value in the result
// register.
[[gnu::always_inline]] inline int shortWayAfterTest(Engine& engine, FunctionRecord& record,
                                                    const DecodedUnit& unit, uint16_t frameBase) {
  const ShortBody& body = unit.shortBody;
  const int32_t out = engine.result.payload.integer;
  const ShortWay& way = out != 0 ? body.onTrue : body.onFalse;
  if (way.kind == ShortReturn::Local && way.localTested) {
    CopyCell(engine.result, engine.stack[uint32_t{frameBase} + way.local]);
  } else if (way.kind == ShortReturn::Call) {
    if (way.hasLine) writeLineRegisters(engine, record, way.lineOffset, way.line);
    const uint16_t line = way.line;
    if (!RunCallForm(engine, record.localNames.get(), unit.code, way.decodedExpr, frameBase))
      return statementFailed(engine, line);
    return 1;
  } else {
    return shortReturn(engine, record, unit, frameBase, way, false, 0, way.hasLine);
  }
  if (way.hasLine) writeLineRegisters(engine, record, way.lineOffset, way.line);
  return 1;
}

// Runs the short body of `unit` (ShortBody) on its frame, started while no switch hook was
// installed: the markers before the first expression that is not done in place only set
// what the registers will read, and the IFFALSE's test in place calls nothing. Each step
// does what the statement loop's handler for it would do.
[[gnu::always_inline]] inline int runShortBody(Engine& engine, FunctionRecord& record,
                                               const DecodedUnit& unit, uint16_t frameBase) {
  const ShortBody& body = unit.shortBody;
  if (!body.test) {
    // The commonest ways inline, as shortReturn runs them.
    const ShortWay& way = body.onTrue;
    if (way.kind == ShortReturn::Fast &&
        RunFastItems(engine, unit.code.fastItems.data() + way.items, way.itemCount, frameBase)) {
      if (way.hasLine) writeLineRegisters(engine, record, way.lineOffset, way.line);
      return 1;
    }
    return shortReturn(engine, record, unit, frameBase, way, false, 0, way.hasLine);
  }
  int32_t out = 0;
  if (!localConstantOf(engine, engine.depth, body.testLocal, body.testConstant, body.testOperator, frameBase,
                       out))
    return shortBodyByVm(engine, record, unit, frameBase);
  SetLongCell(engine.result, out);
  return shortWayAfterTest(engine, record, unit, frameBase);
}

// CallDecodedUnit for a unit of short body (ShortBody) while no switch hook is installed.
[[gnu::noinline]] int callShortBody(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                                    const DecodedUnit& unit, uint16_t argumentCount) {
  const ShortBody& body = unit.shortBody;
  const uint16_t entryTop = engine.depth;
  const uint16_t parameters = record.parameterCount;
  const auto frameBase = static_cast<uint16_t>(entryTop - parameters);
  if (body.leafEntry && entryTop >= parameters && int32_t{entryTop} <= unit.frameEntryLimit) {
    // The test in place on the frame, the marker alone (a damaged block's local may name
    // the marker's cell).
    pushFrameMarker(engine, slot, argumentCount, frameBase, entryTop);
    int32_t out = 0;
    if (localConstantOf(engine, engine.depth, body.testLocal, body.testConstant, body.testOperator, frameBase,
                        out)) {
      const ShortWay& way = out != 0 ? body.onTrue : body.onFalse;
      if (way.leaf) {
        // The test has checked the local's cell as returnsOneItem does.
        engine.depth = entryTop;
        if (engine.callDepth == 0) engine.errorLine = 0;
        CopyCell(engine.result, engine.stack[uint32_t{frameBase} + way.local]);
        if (way.hasLine) writeLineRegisters(engine, record, way.lineOffset, way.line);
        return 1;
      }
      SetLongCell(engine.result, out);
      const UnitRun unitRun(engine, unitOwner, entryTop);
      return shortWayAfterTest(engine, record, unit, frameBase);
    }
    engine.depth = entryTop;
  }
  if (!buildFrame(engine, slot, record, unit, argumentCount, entryTop, frameBase, unit.frameCellCount))
    return 0;
  const UnitRun unitRun(engine, unitOwner, entryTop);
  return runShortBody(engine, record, unit, frameBase);
}

}  // namespace

// The frame (the arguments are on the stack, argument 1 on top), then the unit's statements:
// by the short path when its body has that form and no switch hook is installed, else by the
// statement loop. The caller keeps the switch value when the unit has a SWITCH.
//
// A short body that ends without calling anything (its test done in place, a RETURN of a
// local, a constant or nothing, no further locals) runs without building its frame: the call
// depth, code owner and stack depth it would change are given back before anything could
// read them, so only what outlasts the run is written (the frame marker, in the cell above
// the caller's stack as a frame leaves it; the error line of an outermost call; the result;
// the position registers).
int CallDecodedUnit(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                    const DecodedUnit& unit, uint16_t argumentCount) {
  // Both ways are calls in tail position: this saves no register for either. A body of the
  // short form starts at its first op (it has no STATIC initialisers).
  if (!unit.shortBody.present || engine.switchTask != nullptr ||
      base::getU16(base::ConstBytes(record.procCode.get(), proccode::kHeaderSize), proccode::kStart) !=
          proccode::kHeaderSize)
    return runUnit(engine, slot, unitOwner, record, unit, argumentCount);
  return callShortBody(engine, slot, unitOwner, record, unit, argumentCount);
}

namespace {

// A call of a unit run from its bytes: the frame built local by local, then RunStatements.
int runFromBytes(Engine& engine, FunctionRecord& record, uint16_t slot, uint32_t unitOwner,
                 uint16_t argumentCount) {
  const uint16_t entryTop = engine.depth;
  const uint16_t parameters = record.parameterCount;
  const uint16_t locals = LocalNameCount(record.localNames.get());
  if (!frameFits(engine, parameters, locals)) return 0;
  const auto frameBase = static_cast<uint16_t>(entryTop - parameters);
  if (!pushFurtherLocals(engine, record, nullptr, parameters, locals)) return 0;
  pushFrameMarker(engine, slot, argumentCount, frameBase, entryTop);
  const UnitRun unitRun(engine, unitOwner, entryTop);
  return RunStatements(engine, record.moduleName, slot, record.procCode.get(), record.localNames.get(),
                       frameBase);
}

// A call of a unit that may change the switch value: the caller's survives a SWITCH inside
// the callee (a CASE value may call a unit); values in object memory are kept current
// through a grip, taken once the frame is known to fit.
[[gnu::noinline]] int callKeepingSwitch(Engine& engine, FunctionRecord& record, const DecodedUnit* decoded,
                                        uint16_t slot, uint32_t unitOwner, uint16_t argumentCount) {
  if (!frameFits(engine, record.parameterCount,
                 decoded != nullptr ? decoded->localKinds.size() : LocalNameCount(record.localNames.get())))
    return 0;
  const ValueCell savedSwitch = engine.switchValue;
  const uint8_t switchType = BaseType(savedSwitch);
  const bool plainSwitch = switchType == kTypeNil || switchType == kTypeLong || switchType == kTypeDouble ||
                           !OwnsPayload(savedSwitch);
  std::optional<GripGuard> switchGrip;
  if (!plainSwitch) {
    switchGrip.emplace(engine, savedSwitch);
    if (!switchGrip->ok()) return 0;
  }
  const int ok = decoded != nullptr
                     ? CallDecodedUnit(engine, slot, unitOwner, record, *decoded, argumentCount)
                     : runFromBytes(engine, record, slot, unitOwner, argumentCount);
  engine.switchValue = plainSwitch ? savedSwitch : *switchGrip->cell();
  return ok;
}

}  // namespace

bool CaseMatches(const ValueCell& caseValue, const ValueCell& switchValue) {
  const uint8_t type = BaseType(caseValue);
  if (type != BaseType(switchValue)) return false;
  switch (type) {
    case kTypeNil:
      return true;
    case kTypeLong:
      return caseValue.payload.integer == switchValue.payload.integer;
    case kTypeDouble:
      return caseValue.payload.real == switchValue.payload.real;
    case kTypeString:
      return caseValue.length == switchValue.length &&
             (caseValue.length == 0 ||
              std::memcmp(caseValue.payload.text, switchValue.payload.text, caseValue.length) == 0);
    default:
      return false;
  }
}

int CallScriptFunction(Engine& engine, uint16_t slot, uint16_t argumentCount) {
  const SymbolSlot* symbol = InUseSlot(engine.names, slot);
  const uint8_t kind = symbol != nullptr ? symbol->kind : 0;
  auto* record = symbol != nullptr ? static_cast<FunctionRecord*>(symbol->data) : nullptr;
  if ((kind != kSymbolPublicFunction && kind != kSymbolPrivateFunction) || record == nullptr) {
    SetScriptError(engine, ScriptError::UnknownFunction);
    return 0;
  }
  return CallScriptUnit(engine, slot, symbol->owner, *record, argumentCount);
}

int CallScriptUnit(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                   uint16_t argumentCount) {
  const DecodedUnit* decoded = engine.referencePath ? nullptr : DecodedUnitOf(record);
  // A unit without a SWITCH cannot change the switch value (units it calls restore their
  // own): nothing to save.
  if (decoded != nullptr && !decoded->hasSwitch)
    return CallDecodedUnit(engine, slot, unitOwner, record, *decoded, argumentCount);
  return callKeepingSwitch(engine, record, decoded, slot, unitOwner, argumentCount);
}

int RunStatements(Engine& engine, const char* moduleName, uint16_t slot, std::byte* procCode,
                  const std::byte* localNames, uint16_t frameBase) {
  (void)slot;
  const base::Bytes block(procCode, proccode::kHeaderSize);
  const size_t size = base::getU16(block, proccode::kSize);
  const base::Bytes code(procCode, size < proccode::kHeaderSize ? proccode::kHeaderSize : size);
  size_t offset = base::getU16(block, proccode::kStart);
  base::putU16(block, proccode::kStart, base::getU16(block, proccode::kStaticsEnd));
  uint16_t lastLine = 0;

  auto failed = [&]() { return statementFailed(engine, lastLine); };
  auto internal = [&]() {
    SetScriptError(engine, ScriptError::InternalError);
    return failed();
  };
  // Continues at a jump target: a backward jump is a switch point.
  auto jumpTo = [&](size_t target) {
    const bool backward = target <= offset;
    offset = target;
    return !backward || switchPoint(engine);
  };

  while (offset < size) {
    const uint8_t byte = base::getU8(code, offset);
    const uint8_t op = byte & 0x0F;
    switch (op) {
      case kProcJump:
        if (!base::spanFits(size, offset + 1, 2)) return internal();
        if (!jumpTo(base::getU16(code, offset + 1))) return 0;
        break;
      case kProcExpr:
      case kProcIfFalse:
      case kProcReturn:
      case kProcSwitch:
      case kProcCase: {
        if (!base::spanFits(size, offset + 1, 2)) return internal();
        const size_t length = base::getU16(code, offset + 1);
        const size_t expr = offset + 3;
        const bool hasTarget = op == kProcIfFalse || op == kProcCase;
        if (!base::spanFits(size, expr, length + (hasTarget ? 2 : 0))) return internal();
        if (op == kProcReturn && length == 0) {
          engine.result = NilValue();
          return 1;
        }
        if (!runPcode(engine, localNames, procCode + expr, length, frameBase)) return failed();
        const size_t next = expr + length + (hasTarget ? 2 : 0);
        switch (op) {
          case kProcReturn:
            return 1;
          case kProcSwitch:
            engine.switchValue = engine.result;
            offset = next;
            break;
          case kProcIfFalse:
            if (BaseType(engine.result) == kTypeLong ? engine.result.payload.integer != 0
                                                     : IsTrueValue(engine.result)) {
              offset = next;
            } else if (!jumpTo(base::getU16(code, expr + length))) {
              return 0;
            }
            break;
          case kProcCase:
            if (CaseMatches(engine.result, engine.switchValue)) {
              offset = next;
            } else if (!jumpTo(base::getU16(code, expr + length))) {
              return 0;
            }
            break;
          default:
            offset = next;
            break;
        }
        break;
      }
      case kProcLine:
        if (!base::spanFits(size, offset + 1, 2)) return internal();
        lastLine = base::getU16(code, offset + 1);
        engine.positionModule = moduleName;
        engine.positionCode = procCode;
        engine.positionOffset = static_cast<uint16_t>(offset);
        engine.positionLine = lastLine;
        engine.lastStatus = 0;
        if (!switchPoint(engine)) return 0;
        offset += 3;
        break;
      default:
        ++offset;
        break;
    }
  }
  engine.result = NilValue();
  return 1;
}

}  // namespace script
