// Building the decoded form of a unit: one pass over the checked ProcCode reads every op,
// a second turns jump targets into statement indexes; each expression's quick shape is read
// with the same reader the VM applies to the bytes.
#include "script/vm/decoded.h"

#include <algorithm>
#include <new>

#include "script/procode.h"
#include "script/variables.h"
#include "script/vm/fast_expr.h"

namespace script {
namespace {

// Reads the shape of a statement's expression into `statement` (and `unit.items`).
void readShape(DecodedUnit& unit, DecodedStatement& statement, base::ConstBytes expression, uint16_t locals) {
  statement.decodedExpr = DecodeExprStream(unit.code, expression.data(), expression.size());
  QuickItem items[kMaxQuickItems];
  const int count = ReadQuickItems(expression, items);
  // Fast items also take the longer quick shapes that end in an operator: their operands
  // folded into the operators, they run in fewer steps.
  if (count == 0 || (count > 3 && items[count - 1].kind == QuickItemKind::Operator)) {
    FastItem fast[kMaxFastItems];
    const int fastCount = ReadFastItems(expression, locals, fast);
    if (fastCount > 0) {
      statement.shape = ExprShape::Fast;
      statement.items = static_cast<uint32_t>(unit.code.fastItems.size());
      statement.itemCount = static_cast<uint8_t>(fastCount);
      unit.code.fastItems.insert(unit.code.fastItems.end(), fast, fast + fastCount);
      return;
    }
    if (count == 0) {
      statement.shape = ExprShape::General;
      return;
    }
  }
  if (count == 3 && items[0].kind == QuickItemKind::Local && items[1].kind == QuickItemKind::Constant &&
      items[2].kind == QuickItemKind::Operator) {
    statement.shape = ExprShape::LocalConstant;
    statement.local = items[0].local;
    statement.constant = items[1].constant;
    statement.operatorCode = items[2].op;
    return;
  }
  if (count == 3 && items[0].kind == QuickItemKind::Local && items[1].kind == QuickItemKind::Local &&
      items[2].kind == QuickItemKind::Operator) {
    statement.shape = ExprShape::LocalLocal;
    statement.local = items[0].local;
    statement.constant = items[1].local;
    statement.operatorCode = items[2].op;
    return;
  }
  if (count == 2 && items[0].kind == QuickItemKind::Local && items[1].kind == QuickItemKind::Final &&
      (items[1].op == kOpPreIncrement || items[1].op == kOpPostIncrement || items[1].op == kOpPreDecrement ||
       items[1].op == kOpPostDecrement)) {
    statement.shape = ExprShape::LocalStep;
    statement.local = items[0].local;
    statement.operatorCode = items[1].op;
    return;
  }
  statement.shape = ExprShape::Quick;
  statement.items = static_cast<uint32_t>(unit.code.items.size());
  statement.itemCount = static_cast<uint8_t>(count);
  unit.code.items.insert(unit.code.items.end(), items, items + count);
}

StatementHandler handlerOf(const DecodedStatement& statement, const std::vector<QuickItem>& items) {
  switch (statement.op) {
    case kProcJump:
      return StatementHandler::Jump;
    case kProcLine:
      return StatementHandler::Line;
    case kProcIfFalse:
      if (statement.shape == ExprShape::Fast) return StatementHandler::IfFalseFast;
      if (statement.shape == ExprShape::LocalLocal) return StatementHandler::IfFalseLocalLocal;
      if (statement.shape == ExprShape::Quick && statement.itemCount > 0 &&
          items[statement.items + statement.itemCount - 1].kind == QuickItemKind::Operator)
        return StatementHandler::IfFalseQuickOperator;
      return statement.shape == ExprShape::LocalConstant ? StatementHandler::IfFalseLocalConstant
                                                         : StatementHandler::IfFalse;
    case kProcExpr:
      if (statement.shape == ExprShape::Fast) return StatementHandler::ExprFast;
      return statement.shape == ExprShape::LocalStep ? StatementHandler::ExprLocalStep
                                                     : StatementHandler::Expr;
    case kProcReturn:
      return statement.shape == ExprShape::None ? StatementHandler::ReturnNil : StatementHandler::Return;
    case kProcSwitch:
      return StatementHandler::Switch;
    case kProcCase:
      return StatementHandler::Case;
    default:
      return StatementHandler::End;
  }
}

// Gives each LINE before EXPR [fast items ending in an assignment] the items of that
// statement and of every such LINE and EXPR pair right after it, joined into one run.
void joinFastStatements(DecodedUnit& unit) {
  std::vector<DecodedStatement>& statements = unit.statements;
  std::vector<FastItem>& items = unit.code.fastItems;
  auto joinable = [&](size_t i) {
    return i + 1 < statements.size() && statements[i].handler == StatementHandler::Line &&
           statements[i + 1].handler == StatementHandler::ExprFast &&
           EndsInAssignment(items.data() + statements[i + 1].items, statements[i + 1].itemCount);
  };
  for (size_t i = 0; i < statements.size(); ++i) {
    if (!joinable(i)) continue;
    const auto first = static_cast<uint32_t>(items.size());
    size_t count = 0;
    uint8_t length = 0;
    for (size_t at = i; joinable(at) && count + statements[at + 1].itemCount <= UINT8_MAX; at += 2) {
      const DecodedStatement& expr = statements[at + 1];
      if (length > 0) JoinFastStatements(items.back());
      // Copied by index: the insertion may move the vector.
      for (uint32_t k = 0; k < expr.itemCount; ++k) items.push_back(items[expr.items + k]);
      count += expr.itemCount;
      ++length;
    }
    statements[i].handler = StatementHandler::LineFast;
    statements[i].items = first;
    statements[i].itemCount = static_cast<uint8_t>(count);
    statements[i].runLength = length;
    i += 2 * size_t{length} - 1;
  }
}

// Gives each IFFALSE [fast items] that jumps forward and has a
// LineFast right after it the test's items joined with that run's.
void joinFastTests(DecodedUnit& unit) {
  std::vector<DecodedStatement>& statements = unit.statements;
  std::vector<FastItem>& items = unit.code.fastItems;
  for (size_t i = 0; i + 1 < statements.size(); ++i) {
    DecodedStatement& test = statements[i];
    const DecodedStatement& run = statements[i + 1];
    if (test.handler != StatementHandler::IfFalseFast || test.backward ||
        run.handler != StatementHandler::LineFast || size_t{test.itemCount} + run.itemCount > UINT8_MAX)
      continue;
    FastItem last = items[test.items + test.itemCount - 1];
    if (!JoinFastTest(last)) continue;
    const auto first = static_cast<uint32_t>(items.size());
    // Copied by index: the insertion may move the vector.
    for (uint32_t k = 0; k + 1 < test.itemCount; ++k) items.push_back(items[test.items + k]);
    items.push_back(last);
    for (uint32_t k = 0; k < run.itemCount; ++k) items.push_back(items[run.items + k]);
    test.handler = StatementHandler::IfFalseFastRun;
    test.runItems = first;
    test.runItemCount = static_cast<uint8_t>(test.itemCount + run.itemCount);
  }
}

// The items at `first` (`count` of them) with the checks of their element look-ups made
// once, where that can be done.
void guardItems(std::vector<FastItem>& items, uint32_t& first, uint8_t& count) {
  const auto at = static_cast<uint32_t>(items.size());
  // Copied first: the items are appended to the vector they are in.
  const std::vector<FastItem> plain(items.begin() + first, items.begin() + first + count);
  const int guarded = AppendGuardedFastItems(items, plain.data(), count, UINT8_MAX);
  if (guarded == 0) return;
  first = at;
  count = static_cast<uint8_t>(guarded);
}

// Gives every statement with fast items (and every joined run) its items with the checks
// of their element look-ups made once, where that can be done.
void guardFastItems(DecodedUnit& unit) {
  for (DecodedStatement& statement : unit.statements) {
    if (statement.shape == ExprShape::Fast || statement.handler == StatementHandler::LineFast)
      guardItems(unit.code.fastItems, statement.items, statement.itemCount);
    if (statement.handler == StatementHandler::IfFalseFastRun)
      guardItems(unit.code.fastItems, statement.runItems, statement.runItemCount);
  }
}

// Marks the LINEs that end a WHILE or FOR loop (see StatementHandler::LineTest, LineLoop)
// whose step and test name locals of the unit's `locals` only (they are then in the frame).
void findLoopEnds(DecodedUnit& unit, uint16_t locals) {
  std::vector<DecodedStatement>& statements = unit.statements;
  for (size_t i = 0; i + 1 < statements.size(); ++i) {
    const DecodedStatement& jump = statements[i + 1];
    if (statements[i].handler != StatementHandler::Line || jump.handler != StatementHandler::Jump ||
        !jump.backward || jump.target + 1 >= statements.size())
      continue;
    // The test's own jump forward: no switch point.
    auto inFrame = [&](const DecodedStatement& test) {
      return !test.backward && test.local < locals &&
             (test.handler == StatementHandler::IfFalseLocalConstant ||
              (test.handler == StatementHandler::IfFalseLocalLocal &&
               static_cast<uint16_t>(test.constant) < locals));
    };
    const DecodedStatement& step = statements[jump.target];
    if (inFrame(step)) {
      statements[i].handler = StatementHandler::LineTest;
    } else if (step.handler == StatementHandler::ExprLocalStep && step.local < locals &&
               inFrame(statements[jump.target + 1])) {
      statements[i].handler = StatementHandler::LineLoop;
    }
  }
}

// Whether a statement is a line marker alone (not one that runs the statements after it).
bool isMarker(const DecodedStatement& s) {
  return s.handler == StatementHandler::Line || s.handler == StatementHandler::LineLine;
}

// Reads the way of a short body from statement `at` on, `line` the last marker before it:
// false when it is not line markers and a RETURN.
bool readShortWay(const DecodedUnit& unit, uint32_t at, uint32_t line, ShortWay& way) {
  way = ShortWay{};
  way.from = at;
  while (isMarker(unit.statements[at])) line = at++;
  const DecodedStatement& s = unit.statements[at];
  way.statement = at;
  if (line != kNoStatement) {
    way.hasLine = true;
    way.lineOffset = unit.statements[line].offset;
    way.line = unit.statements[line].line;
  }
  switch (s.handler) {
    case StatementHandler::ReturnNil:
    case StatementHandler::End:
      way.kind = ShortReturn::Nil;
      return true;
    case StatementHandler::ReturnCall:
      way.kind = ShortReturn::Call;
      way.decodedExpr = s.decodedExpr;
      return true;
    case StatementHandler::Return:
      break;
    default:
      return false;
  }
  way.kind = ShortReturn::Shaped;
  if (s.shape == ExprShape::Fast) {
    way.kind = ShortReturn::Fast;
    way.items = s.items;
    way.itemCount = s.itemCount;
  } else if (s.shape == ExprShape::General && s.decodedExpr != kNoDecodedExpr) {
    way.kind = ShortReturn::General;
    way.decodedExpr = s.decodedExpr;
  } else if (s.shape == ExprShape::Quick && s.itemCount == 1) {
    const QuickItem& item = unit.code.items[s.items];
    if (item.kind == QuickItemKind::Local) {
      way.kind = ShortReturn::Local;
      way.local = item.local;
    } else if (item.kind == QuickItemKind::Constant) {
      way.kind = ShortReturn::Constant;
      way.constant = item.constant;
    }
  }
  return true;
}

// The short body of a unit whose runs all start at its first op (ShortBody).
void readShortBody(DecodedUnit& unit) {
  if (unit.staticsEnd != proccode::kHeaderSize) return;
  ShortBody body;
  if (readShortWay(unit, 0, kNoStatement, body.onTrue)) {
    body.present = true;
    unit.shortBody = body;
    return;
  }
  // Not a RETURN: the statement after the markers must be the IFFALSE.
  uint32_t at = 0;
  while (isMarker(unit.statements[at])) body.testLineStatement = at++;
  const DecodedStatement& test = unit.statements[at];
  if (test.handler != StatementHandler::IfFalseLocalConstant || test.backward) return;
  body.test = true;
  body.testStatement = at;
  body.testLocal = test.local;
  body.testConstant = test.constant;
  body.testOperator = test.operatorCode;
  body.present = readShortWay(unit, at + 1, body.testLineStatement, body.onTrue) &&
                 readShortWay(unit, test.target, body.testLineStatement, body.onFalse);
  for (ShortWay* way : {&body.onTrue, &body.onFalse})
    way->localTested = way->kind == ShortReturn::Local && way->local == body.testLocal;
  if (body.present) unit.shortBody = body;
}

bool build(DecodedUnit& unit, const FunctionRecord& record) {
  const std::byte* procCode = record.procCode.get();
  const size_t size = base::getU16(base::ConstBytes(procCode, proccode::kHeaderSize), proccode::kSize);
  const base::ConstBytes code(procCode, size);
  if (!CheckProcCode(code)) return false;
  for (size_t at = proccode::kHeaderSize; at < size;) {
    DecodedProcOp op;
    if (!DecodeProcOp(code, at, size, op)) return false;
    DecodedStatement statement;
    statement.op = op.op;
    statement.offset = static_cast<uint16_t>(op.start);
    statement.expr = static_cast<uint16_t>(op.expr);
    statement.exprLength = op.exprLength;
    switch (op.op) {
      case kProcLine:
        statement.line = op.value;
        break;
      case kProcJump:
        statement.target = op.value;  // an offset until the second pass
        break;
      case kProcIfFalse:
      case kProcCase:
        statement.target = op.value;
        [[fallthrough]];
      case kProcExpr:
      case kProcReturn:
      case kProcSwitch:
        if (op.op == kProcSwitch) unit.hasSwitch = true;
        if (op.exprLength == 0 && op.op == kProcReturn) break;
        readShape(unit, statement, code.subspan(op.expr, op.exprLength),
                  LocalNameCount(record.localNames.get()));
        break;
      default:
        return false;
    }
    unit.statements.push_back(statement);
    at = op.end;
  }
  for (DecodedStatement& statement : unit.statements) {
    statement.handler = handlerOf(statement, unit.code.items);
    // A general expression of a call form: the VM's runner of it at once.
    if (statement.shape == ExprShape::General && statement.decodedExpr != kNoDecodedExpr &&
        unit.code.exprs[statement.decodedExpr].callForm != CallForm::None) {
      if (statement.handler == StatementHandler::Expr) statement.handler = StatementHandler::ExprCall;
      if (statement.handler == StatementHandler::Return) statement.handler = StatementHandler::ReturnCall;
    }
  }
  for (size_t i = 0; i + 1 < unit.statements.size(); ++i)
    if (unit.statements[i].handler == StatementHandler::Line &&
        unit.statements[i + 1].handler == StatementHandler::Line)
      unit.statements[i].handler = StatementHandler::LineLine;
  joinFastStatements(unit);
  DecodedStatement end;
  end.op = kDecodedEnd;
  end.offset = static_cast<uint16_t>(size);
  unit.statements.push_back(end);
  for (DecodedStatement& statement : unit.statements) {
    if (statement.op != kProcJump && statement.op != kProcIfFalse && statement.op != kProcCase) continue;
    const uint32_t offset = statement.target;
    statement.backward = offset <= statement.offset;
    statement.target = unit.indexOf(offset);
    if (unit.statements[statement.target].offset != offset) return false;
  }
  findLoopEnds(unit, LocalNameCount(record.localNames.get()));
  joinFastTests(unit);
  guardFastItems(unit);
  unit.staticsEnd = base::getU16(code, proccode::kStaticsEnd);
  unit.staticsEndIndex = unit.indexOf(unit.staticsEnd);
  const uint16_t locals = LocalNameCount(record.localNames.get());
  for (uint16_t i = 0; i < locals; ++i) {
    const size_t entry =
        base::getU16(base::ConstBytes(record.localNames.get(), 8 + 2 * size_t{i} + 2), 8 + 2 * size_t{i});
    const auto kind = static_cast<uint8_t>(record.localNames[entry]);
    if (kind == kLocalGlobal || kind == kLocalModuleStatic || kind == kLocalStatic)
      unit.persistentLocals = true;
    unit.localKinds.push_back(kind);
  }
  unit.fewerLocalsThanParameters = locals < record.parameterCount;
  unit.furtherLocals =
      unit.fewerLocalsThanParameters ? 0 : static_cast<uint16_t>(locals - record.parameterCount);
  if (locals >= record.parameterCount)
    unit.frameEntryLimit = int32_t{kValueStackCells} - (locals - record.parameterCount) - 1;
  if (!unit.persistentLocals) {
    for (uint16_t i = record.parameterCount; i < locals; ++i) {
      ValueCell cell;
      cell.binding = unit.localKinds[i] <= kLocalField ? unit.localKinds[i] : uint8_t{kBindingPlain};
      unit.frameCells.push_back(cell);
    }
    unit.frameCellCount = static_cast<uint16_t>(unit.frameCells.size());
  }
  readShortBody(unit);
  ShortBody& body = unit.shortBody;
  for (ShortWay* way : {&body.onTrue, &body.onFalse})
    way->leaf = way->kind == ShortReturn::Local && way->localTested;
  body.leafEntry = body.present && body.test && !unit.persistentLocals && unit.frameCellCount == 0 &&
                   (body.onTrue.leaf || body.onFalse.leaf);
  return true;
}

}  // namespace

uint32_t DecodedUnit::indexOf(size_t offset) const {
  const auto found = std::lower_bound(statements.begin(), statements.end(), offset,
                                      [](const DecodedStatement& s, size_t at) { return s.offset < at; });
  if (found == statements.end() || found->offset != offset)
    return static_cast<uint32_t>(statements.size() - 1);
  return static_cast<uint32_t>(found - statements.begin());
}

const DecodedUnit* BuildDecodedUnit(FunctionRecord& record) {
  record.decodeTried = true;
  std::unique_ptr<DecodedUnit> unit(new (std::nothrow) DecodedUnit);
  if (!unit || !build(*unit, record)) return nullptr;
  record.decoded = std::move(unit);
  return static_cast<const DecodedUnit*>(record.decoded.get());
}

}  // namespace script
