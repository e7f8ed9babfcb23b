// The statement compiler: splits a source text into statements and lines, compiles each
// statement's expressions, lays out the jumps of the control statements and hands each
// finished unit to DefineScriptFunction as a ProcCode block with its local-name list.
#include "script/compiler/compile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "script/compiler/expr.h"
#include "script/compiler/keywords.h"
#include "script/compiler/token.h"
#include "script/procode.h"
#include "script/units.h"

namespace script {
namespace {

constexpr char kCtrlZ = 0x1A;

// Kinds of control-stack entry.
enum ControlKind : uint8_t {
  kControlIf = 1,
  kControlElseIf = 2,
  kControlElse = 6,
  kControlFor = 8,
  kControlWhile = 9,
  kControlRepeat = 10,
  kControlSwitch = 12,
  kControlCase = 13,
  kControlDefault = 16,
  kControlUnit = 18,
};

// Unit states.
enum class UnitState : uint8_t { Module = 0, Function = 1, Procedure = 2, Main = 3 };

struct Control {
  uint8_t kind = 0;
  uint16_t slot = 0;        // open IFFALSE / CASE target word (0: none)
  uint16_t second = 0;      // IF: target word of the last exit jump
  uint16_t trampoline = 0;  // target word of the trampoline jump
  uint16_t cont = 0;        // continue point of a loop
};

struct Label {
  std::string name;
  uint16_t offset;
};

enum class Status : uint8_t { Done, BodyFollows, Reread, Error };

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool endsStatementText(char c) {
  return c == '\0' || c == kCtrlZ || c == ';' || isLineEnd(c);
}
bool isLetter(char c) {
  return CharIs(c, kCharLetter);
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

class Compiler {
 public:
  Compiler(Engine& engine, const char* moduleName, char* text, const char* unitName, uint16_t flags,
           bool privateByDefault, uint32_t owner)
      : engine_(engine),
        module_(moduleName),
        cur_(text),
        flags_(flags),
        privateDefault_(privateByDefault),
        owner_(owner) {
    if (unitName != nullptr) mainName_ = upper(unitName);
  }

  int run();

 private:
  // Compilation state that a continuation retry restores.
  struct Snapshot {
    std::array<Control, kMaxControlEntries> controls;
    int controlCount;
    size_t labels, locals, code;
    UnitState state;
    bool executableSeen;
    uint16_t staticsEnd;
  };
  Snapshot snapshot() const {
    return {controls_,    controlCount_, labels_.size(),  locals_.size(),
            code_.size(), state_,        executableSeen_, staticsEnd_};
  }
  void restore(const Snapshot& s) {
    controls_ = s.controls;
    controlCount_ = s.controlCount;
    labels_.resize(s.labels);
    locals_.resize(s.locals);
    code_.resize(s.code);
    state_ = s.state;
    executableSeen_ = s.executableSeen;
    staticsEnd_ = s.staticsEnd;
  }

  Status fail(ScriptError code) {
    if (error_ == ScriptError::None) {
      error_ = code;
      errorAt_ = cur_;
    }
    return Status::Error;
  }

  void skipBlanks() {
    while (isBlank(*cur_)) ++cur_;
  }
  bool atStatementEnd() {
    skipBlanks();
    return endsStatementText(*cur_);
  }
  void skipSeparators();
  void blankComments(char* from);
  uint16_t blankLineEnds(char* from, const char* to);
  Status statementWithRetry();
  Status statement();
  Status moduleStatement(uint8_t code, size_t consumed);
  Status unitStatement(uint8_t code, size_t consumed);
  Status finishText();

  // Code writers.
  size_t here() const { return code_.size(); }
  void put8(uint8_t v) { code_.push_back(static_cast<std::byte>(v)); }
  void put16(uint16_t v) {
    put8(static_cast<uint8_t>(v & 0xFF));
    put8(static_cast<uint8_t>(v >> 8));
  }
  void patch(size_t wordAt, size_t value) {
    if (wordAt == 0) return;
    base::putU16(code_, wordAt, static_cast<uint16_t>(value));
  }
  // JUMP to `target`; returns the place of its target word.
  size_t emitJump(size_t target) {
    put8(kProcJump);
    const size_t word = here();
    put16(static_cast<uint16_t>(target));
    return word;
  }
  void emitLine(uint8_t flags) {
    put8(static_cast<uint8_t>(kProcLine | flags));
    put16(line_);
  }
  // The statement's own marker again, after a handler removed it.
  void restoreMarker() {
    if (markerWanted_) emitLine(0);
  }
  void removeMarker() { code_.resize(markStart_); }
  void markReturnPoint() {
    if (markerWanted_ && code_.size() > markStart_)
      code_[markStart_] = std::byte{kProcLine | kMarkerReturnPoint};
  }
  bool emitExpr(uint8_t op, const CompiledExpr& expr) {
    put8(op);
    if (!AppendCodeBlock(engine_, code_, locals_, expr.block)) {
      fail(static_cast<ScriptError>(engine_.errorCode));
      return false;
    }
    return true;
  }

  // Expression readers.
  bool expression(AssignMode assign, CommaMode comma, CompiledExpr& out);
  bool parenthesised(CompiledExpr& out);
  bool readName(std::string& out, bool lettersAndDigitsOnly);
  Status readNameList(std::vector<std::string>& names);

  Control& top() { return controls_[controlCount_ - 1]; }
  Status push(const Control& entry) {
    if (controlCount_ >= kMaxControlEntries) return fail(ScriptError::TooManyNestedControls);
    controls_[controlCount_++] = entry;
    return Status::Done;
  }
  int findControl(std::initializer_list<uint8_t> kinds) const {
    for (int i = controlCount_ - 1; i >= 0; --i)
      for (uint8_t k : kinds)
        if (controls_[i].kind == k) return i;
    return -1;
  }

  // Units.
  void startUnitLocals(const std::vector<std::string>& parameters);
  Status unitHeader(bool isFunction);
  Status startImplicitUnit();
  Status endUnit(bool isPrivate, bool returnPoint);

  // Statement handlers.
  Status ifStatement();
  Status nextBranch(uint8_t kind);
  Status elseIfStatement();
  Status elseStatement();
  Status endStatement();
  Status forStatement();
  Status whileStatement();
  Status repeatStatement();
  Status untilStatement();
  Status switchStatement();
  Status caseStatement();
  Status defaultStatement();
  Status breakContinue(bool isBreak);
  Status labelStatement();
  Status gotoStatement();
  Status returnStatement();
  Status lineNumberStatement();
  Status tableStatement();
  Status localStatement(uint8_t kind);
  Status fieldStatement();
  Status moduleNames(uint8_t kind);

  Engine& engine_;
  const char* module_;
  char* cur_;
  uint16_t flags_;
  bool privateDefault_;
  uint32_t owner_;
  std::optional<std::string> mainName_;

  std::vector<std::byte> code_ = std::vector<std::byte>(proccode::kHeaderSize);
  std::array<Control, kMaxControlEntries> controls_{};
  int controlCount_ = 0;
  std::vector<Label> labels_;
  UnitState state_ = UnitState::Module;
  LocalList locals_;
  LocalList moduleLocals_;
  std::string unitName_;
  uint8_t unitParameters_ = 0;
  bool unitPrivate_ = false;
  std::optional<bool> pendingPrivate_;
  bool executableSeen_ = false;
  uint16_t staticsEnd_ = proccode::kHeaderSize;

  uint16_t line_ = 1;
  int suppress_ = 0;
  bool suppressBySemicolon_ = false;

  // The statement being compiled.
  char* statementStart_ = nullptr;
  size_t markStart_ = 0;
  bool markerWanted_ = false;

  ScriptError error_ = ScriptError::None;
  const char* errorAt_ = nullptr;
};

// Blanks, line ends (counted) and `;` between statements. A `;` suppresses the next
// statement's marker; a line end ends that suppression, so a statement that begins a line
// always gets its marker (`#0` suppression survives the line end).
void Compiler::skipSeparators() {
  for (;;) {
    const char c = *cur_;
    if (isBlank(c)) {
      ++cur_;
    } else if (isLineEnd(c)) {
      ++line_;
      cur_ += (c == '\r' && cur_[1] == '\n') ? 2 : 1;
      if (suppressBySemicolon_) {
        suppress_ = 0;
        suppressBySemicolon_ = false;
      }
    } else if (c == ';') {
      ++cur_;
      suppress_ = 1;
      suppressBySemicolon_ = true;
    } else {
      return;
    }
  }
}

// Blanks a `//` comment outside quotes up to the end of the statement text.
void Compiler::blankComments(char* from) {
  char quote = 0;
  for (char* p = from; !endsStatementText(*p); ++p) {
    if (quote != 0) {
      // The tokenizer's escapes: a backslash takes the next backslash or quote with it.
      if (*p == '\\' && (p[1] == '\\' || p[1] == '"' || p[1] == '\'')) {
        ++p;
      } else if (*p == quote) {
        quote = 0;
      }
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '/' && p[1] == '/') {
      while (!endsStatementText(*p)) *p++ = ' ';
      return;
    }
  }
}

// Turns the line ends in [from, to) into blanks (the expression reader may have read across
// them) and counts them.
uint16_t Compiler::blankLineEnds(char* from, const char* to) {
  uint16_t lines = 0;
  for (char* p = from; p < to && *p != '\0'; ++p) {
    if (*p == '\r') {
      ++lines;
      *p = ' ';
      if (p + 1 < to && p[1] == '\n') *++p = ' ';
    } else if (*p == '\n') {
      ++lines;
      *p = ' ';
    }
  }
  return lines;
}

Status Compiler::statementWithRetry() {
  const Snapshot saved = snapshot();
  char* const start = cur_;
  for (;;) {
    Status status = statement();
    const char* reached = status == Status::Error ? std::max<const char*>(errorAt_, cur_) : cur_;
    const uint16_t crossed = blankLineEnds(start, reached);
    line_ = static_cast<uint16_t>(line_ + crossed);
    if (status != Status::Error) return status;
    bool retry = crossed > 0;  // recompile with the joined text seen whole (its comments too)
    if (!retry && IsContinuableError(static_cast<uint16_t>(error_))) {
      // Join the following line(s) when the error stands at a line end.
      char* p = const_cast<char*>(errorAt_);
      while (isBlank(*p)) ++p;
      if (isLineEnd(*p)) {
        while (isLineEnd(*p) || isBlank(*p)) {
          if (*p == '\r' && p[1] == '\n') *p++ = ' ';
          if (isLineEnd(*p)) ++line_;
          *p++ = ' ';
        }
        retry = *p != '\0' && *p != kCtrlZ && *p != ';';
      }
    }
    if (!retry) return status;
    restore(saved);
    cur_ = start;
    error_ = ScriptError::None;
  }
}

Status Compiler::statement() {
  blankComments(cur_);
  statementStart_ = cur_;
  markStart_ = here();
  markerWanted_ = (flags_ & kCompileLineMarkers) != 0 && suppress_ == 0;
  if (markerWanted_) emitLine(0);

  char* const start = cur_;
  size_t consumed = 0;
  uint8_t code = kStmtExpression;
  for (;;) {
    const KeywordMatch match = MatchKeyword(std::string_view(cur_, strnlen(cur_, 16)));
    code = match.code;
    consumed = match.consumed;
    if (state_ != UnitState::Module || (code != kStmtPrivate && code != kStmtPublic)) break;
    pendingPrivate_ = code == kStmtPrivate;
    cur_ += consumed;
  }
  Status status =
      state_ == UnitState::Module ? moduleStatement(code, consumed) : unitStatement(code, consumed);
  if (status == Status::Reread) {
    if (code_.size() > markStart_) code_.resize(markStart_);
    cur_ = start;
    return status;
  }
  if (status == Status::Done && cur_ != start && !atStatementEnd()) return fail(ScriptError::ExtraTextOnLine);
  if (status != Status::Error) {
    if (code_.size() > proccode::kMaxSize) return fail(ScriptError::OutOfMemory);
    if (suppress_ > 0) --suppress_;
  }
  return status;
}

Status Compiler::moduleStatement(uint8_t code, size_t consumed) {
  switch (code) {
    case kStmtProcedure:
    case kStmtFunction:
      cur_ += consumed;
      return unitHeader(code == kStmtFunction);
    case kStmtGlobal:
    case kStmtStatic:
      removeMarker();
      cur_ += consumed;
      return moduleNames(code == kStmtGlobal ? kLocalGlobal : kLocalModuleStatic);
    case kStmtLineNumber:
      cur_ += consumed;
      return lineNumberStatement();
    case kStmtTable:
      cur_ += consumed;
      return tableStatement();
    default:
      pendingPrivate_.reset();
      // A line that held only a comment opens no unit: the implicit MAIN opens once, at its
      // first real statement, whatever units stand before it.
      if (code == kStmtExpression && atStatementEnd()) {
        removeMarker();
        return Status::Done;
      }
      if (!mainName_) return fail(ScriptError::DirectStatementInLibrary);
      return startImplicitUnit();
  }
}

Status Compiler::unitStatement(uint8_t code, size_t consumed) {
  cur_ += consumed;
  const bool declaration = code == kStmtStatic || code == kStmtField || code == kStmtLineNumber ||
                           code == kStmtLabel || code == kStmtEnd;
  if (!declaration) executableSeen_ = true;
  switch (code) {
    case kStmtProcedure:
    case kStmtFunction:
      if (controlCount_ > 1) return fail(ScriptError::NestedFunction);
      removeMarker();
      if (endUnit(unitPrivate_, state_ != UnitState::Main) == Status::Error) return Status::Error;
      return Status::Reread;
    case kStmtPrivate:
    case kStmtPublic:
    case kStmtGlobal:
    case kStmtTable:
    case kStmtClass:
    case kStmtMethod:
    case kStmtInstance:
    case kStmtAssign:
      return fail(ScriptError::UnsupportedFeature);
    case kStmtIf:
      return ifStatement();
    case kStmtElseIf:
      return elseIfStatement();
    case kStmtElse:
      return elseStatement();
    case kStmtEnd:
      return endStatement();
    case kStmtFor:
      return forStatement();
    case kStmtWhile:
      return whileStatement();
    case kStmtRepeat:
      return repeatStatement();
    case kStmtUntil:
      return untilStatement();
    case kStmtSwitch:
      return switchStatement();
    case kStmtCase:
      return caseStatement();
    case kStmtDefault:
      return defaultStatement();
    case kStmtBreak:
      return breakContinue(true);
    case kStmtContinue:
      return breakContinue(false);
    case kStmtLabel:
      return labelStatement();
    case kStmtGoto:
      return gotoStatement();
    case kStmtReturn:
      return returnStatement();
    case kStmtLineNumber:
      return lineNumberStatement();
    case kStmtLocal:
      return localStatement(kLocalDeclared);
    case kStmtStatic:
      return localStatement(kLocalStatic);
    case kStmtField:
      return fieldStatement();
    default: {
      CompiledExpr expr;
      if (!expression(AssignMode::Allowed, CommaMode::Allowed, expr)) return Status::Error;
      return emitExpr(kProcExpr, expr) ? Status::Done : Status::Error;
    }
  }
}

bool Compiler::expression(AssignMode assign, CommaMode comma, CompiledExpr& out) {
  const ExprContext context{engine_.names, engine_.operatorTable, owner_};
  const char* cursor = cur_;
  out = CompileExpressionText(context, cursor, comma, assign);
  cur_ = const_cast<char*>(cursor);
  if (!out.ok()) {
    fail(out.error);
    return false;
  }
  return true;
}

// "(" expression ")"
bool Compiler::parenthesised(CompiledExpr& out) {
  skipBlanks();
  if (*cur_ != '(') {
    fail(ScriptError::MissingOpenParen);
    return false;
  }
  ++cur_;
  if (!expression(AssignMode::NotAllowed, CommaMode::Allowed, out)) return false;
  skipBlanks();
  if (*cur_ != ')') {
    fail(ScriptError::MissingCloseParen);
    return false;
  }
  ++cur_;
  return true;
}

// A name: identifier characters (or, for labels, a letter then letters and digits),
// upper-cased into `out`. False (nothing read) when none is there.
bool Compiler::readName(std::string& out, bool lettersAndDigitsOnly) {
  skipBlanks();
  const char* start = cur_;
  if (lettersAndDigitsOnly) {
    if (!isLetter(*cur_)) return false;
    while (isLetter(*cur_) || isDigit(*cur_)) ++cur_;
  } else {
    while (*cur_ != '\0' && CharIs(*cur_, kCharIdentChar)) ++cur_;
  }
  out = upper(std::string_view(start, static_cast<size_t>(cur_ - start)));
  return !out.empty();
}

// name { "," name } up to the statement end; each an identifier.
Status Compiler::readNameList(std::vector<std::string>& names) {
  if (atStatementEnd()) return fail(ScriptError::MissingIdentifier);
  for (;;) {
    skipBlanks();
    const char* start = cur_;
    while (!endsStatementText(*cur_) && *cur_ != ',') ++cur_;
    const char* end = cur_;
    while (end > start && isBlank(end[-1])) --end;
    const std::string_view name(start, static_cast<size_t>(end - start));
    if (name.empty()) return fail(ScriptError::MissingIdentifier);
    if (!IsIdentifier(name)) {
      cur_ = const_cast<char*>(start);
      return fail(ScriptError::IllegalIdentifier);
    }
    names.push_back(upper(name));
    if (*cur_ != ',') return Status::Done;
    ++cur_;
  }
}

void Compiler::startUnitLocals(const std::vector<std::string>& parameters) {
  locals_.clear();
  for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
    locals_.push_back({kLocalDeclared, *it, false, false});
  for (const LocalEntry& entry : moduleLocals_) locals_.push_back({entry.kind, entry.name, true, false});
  labels_.clear();
  executableSeen_ = false;
  staticsEnd_ = proccode::kHeaderSize;
}

// PROCEDURE | FUNCTION name [ "(" [ param { "," param } ] ")" ]
Status Compiler::unitHeader(bool isFunction) {
  unitPrivate_ = pendingPrivate_.value_or(privateDefault_);
  pendingPrivate_.reset();
  std::string name;
  if (!readName(name, false)) return fail(ScriptError::IllegalFunctionName);
  std::vector<std::string> parameters;
  skipBlanks();
  if (*cur_ == '(') {
    ++cur_;
    skipBlanks();
    if (*cur_ == ')') {
      ++cur_;
    } else {
      for (;;) {
        std::string parameter;
        skipBlanks();
        char* at = cur_;
        if (!readName(parameter, false) || !IsIdentifier(parameter)) {
          cur_ = at;
          return fail(ScriptError::IllegalIdentifier);
        }
        for (const std::string& earlier : parameters)
          if (earlier == parameter) return fail(ScriptError::RedefinedIdentifier);
        parameters.push_back(parameter);
        skipBlanks();
        if (*cur_ == ',') {
          ++cur_;
          continue;
        }
        if (*cur_ != ')') return fail(ScriptError::MissingCloseParen);
        ++cur_;
        break;
      }
    }
  }
  if (parameters.size() + moduleLocals_.size() > kMaxUnitLocals) return fail(ScriptError::OutOfMemory);
  startUnitLocals(parameters);
  unitName_ = name;
  unitParameters_ = static_cast<uint8_t>(parameters.size());
  state_ = isFunction ? UnitState::Function : UnitState::Procedure;
  return push({kControlUnit, 0, 0, 0, 0});
}

Status Compiler::startImplicitUnit() {
  startUnitLocals({});
  unitName_ = *mainName_;
  unitParameters_ = 0;
  unitPrivate_ = privateDefault_;
  state_ = UnitState::Main;
  if (push({kControlUnit, 0, 0, 0, 0}) == Status::Error) return Status::Error;
  return Status::Reread;
}

// Closes the open unit: RETURN, header, definition; the buffer restarts at offset 8.
Status Compiler::endUnit(bool isPrivate, bool returnPoint) {
  if (returnPoint && (flags_ & kCompileLineMarkers) != 0) emitLine(kMarkerReturnPoint);
  put8(kProcReturn);
  put16(0);
  if (code_.size() > proccode::kMaxSize) return fail(ScriptError::OutOfMemory);
  base::putU16(code_, proccode::kSize, static_cast<uint16_t>(code_.size()));
  base::putU16(code_, proccode::kEndLine, line_);
  base::putU16(code_, proccode::kStaticsEnd, staticsEnd_);
  base::putU16(code_, proccode::kStart, proccode::kHeaderSize);
  const int defined = DefineScriptFunction(engine_, module_, unitName_, code_, unitParameters_, isPrivate,
                                           line_, owner_, locals_);
  code_.resize(proccode::kHeaderSize);
  std::fill(code_.begin(), code_.end(), std::byte{0});
  state_ = UnitState::Module;
  controlCount_ = 0;
  labels_.clear();
  locals_.clear();
  if (!defined) return fail(static_cast<ScriptError>(engine_.errorCode));
  return Status::Done;
}

// IF "(" c ")"
Status Compiler::ifStatement() {
  CompiledExpr condition;
  if (!parenthesised(condition)) return Status::Error;
  if (!emitExpr(kProcIfFalse, condition)) return Status::Error;
  const size_t slot = here();
  put16(0);
  return push({kControlIf, static_cast<uint16_t>(slot), 0, 0, 0});
}

// The branch before ELSEIF / ELSE ends: its exit jump joins the chain to END, and the open
// IFFALSE lands after that jump, where the statement's marker goes again.
Status Compiler::nextBranch(uint8_t kind) {
  if (controlCount_ == 0 || (top().kind != kControlIf && top().kind != kControlElseIf))
    return fail(ScriptError::MissingMatchingIf);
  removeMarker();
  Control& entry = top();
  const size_t exitJump = here();
  const size_t exitWord = emitJump(0);
  patch(entry.second, exitJump);
  patch(entry.slot, here());
  restoreMarker();
  entry.slot = 0;
  entry.second = static_cast<uint16_t>(exitWord);
  entry.kind = kind;
  return Status::Done;
}

// ELSEIF "(" c ")"
Status Compiler::elseIfStatement() {
  if (controlCount_ == 0 || (top().kind != kControlIf && top().kind != kControlElseIf))
    return fail(ScriptError::MissingMatchingIf);
  CompiledExpr condition;
  if (!parenthesised(condition)) return Status::Error;
  if (nextBranch(kControlElseIf) == Status::Error || !emitExpr(kProcIfFalse, condition)) return Status::Error;
  top().slot = static_cast<uint16_t>(here());
  put16(0);
  return Status::Done;
}

Status Compiler::elseStatement() {
  return nextBranch(kControlElse);
}

Status Compiler::endStatement() {
  Control& entry = top();
  switch (entry.kind) {
    case kControlIf:
    case kControlElseIf:
    case kControlElse:
      removeMarker();
      patch(entry.slot, here());
      patch(entry.second, here());
      break;
    case kControlFor:
    case kControlWhile:
      emitJump(entry.cont);
      patch(entry.slot, here());
      patch(entry.trampoline, here());
      break;
    case kControlRepeat:
      return fail(ScriptError::NestingError);
    case kControlSwitch:
      return fail(ScriptError::SwitchWithoutCase);
    case kControlCase:
    case kControlDefault:
      removeMarker();
      patch(entry.slot, here());
      patch(entry.trampoline, here());
      break;
    case kControlUnit: {
      const bool explicitUnit = state_ != UnitState::Main;
      if (explicitUnit) removeMarker();
      return endUnit(unitPrivate_, explicitUnit);
    }
    default:
      return fail(ScriptError::NoControlStructure);
  }
  --controlCount_;
  return Status::Done;
}

// FOR "(" [init] ";" [cond] ";" [step] ")"
Status Compiler::forStatement() {
  CompiledExpr parts[3];
  bool given[3] = {false, false, false};
  skipBlanks();
  if (*cur_ != '(') return fail(ScriptError::MissingOpenParen);
  ++cur_;
  for (int i = 0; i < 3; ++i) {
    skipBlanks();
    const char closer = i < 2 ? ';' : ')';
    if (*cur_ != closer) {
      if (!expression(AssignMode::NotAllowed, CommaMode::Allowed, parts[i])) return Status::Error;
      given[i] = true;
      skipBlanks();
    }
    if (*cur_ != closer)
      return fail(i < 2 ? ScriptError::MissingSemicolonInFor : ScriptError::MissingCloseParen);
    ++cur_;
  }
  const size_t over = emitJump(0);
  const size_t trampoline = emitJump(0);
  patch(over, here());
  if (given[0] && !emitExpr(kProcExpr, parts[0])) return Status::Error;
  const size_t toCondition = emitJump(0);
  const size_t cont = here();
  if (given[2] && !emitExpr(kProcExpr, parts[2])) return Status::Error;
  patch(toCondition, here());
  size_t slot = 0;
  if (given[1]) {
    if (!emitExpr(kProcIfFalse, parts[1])) return Status::Error;
    slot = here();
    put16(0);
  }
  return push({kControlFor, static_cast<uint16_t>(slot), 0, static_cast<uint16_t>(trampoline),
               static_cast<uint16_t>(cont)});
}

// WHILE "(" c ")"
Status Compiler::whileStatement() {
  CompiledExpr condition;
  if (!parenthesised(condition)) return Status::Error;
  removeMarker();
  const size_t over = emitJump(0);
  const size_t trampoline = emitJump(0);
  patch(over, here());
  restoreMarker();
  const size_t cont = here();
  if (!emitExpr(kProcIfFalse, condition)) return Status::Error;
  const size_t slot = here();
  put16(0);
  return push({kControlWhile, static_cast<uint16_t>(slot), 0, static_cast<uint16_t>(trampoline),
               static_cast<uint16_t>(cont)});
}

Status Compiler::repeatStatement() {
  removeMarker();
  const size_t over = emitJump(0);
  const size_t trampoline = emitJump(0);
  patch(over, here());
  return push({kControlRepeat, 0, 0, static_cast<uint16_t>(trampoline), static_cast<uint16_t>(here())});
}

// UNTIL "(" c ")"
Status Compiler::untilStatement() {
  if (controlCount_ == 0 || top().kind != kControlRepeat) return fail(ScriptError::NoSwitch);
  CompiledExpr condition;
  if (!parenthesised(condition)) return Status::Error;
  const Control entry = top();
  if (!emitExpr(kProcIfFalse, condition)) return Status::Error;
  put16(entry.cont);
  patch(entry.trampoline, here());
  --controlCount_;
  return Status::Done;
}

// SWITCH "(" v ")"
Status Compiler::switchStatement() {
  CompiledExpr value;
  if (!parenthesised(value)) return Status::Error;
  if (!emitExpr(kProcSwitch, value)) return Status::Error;
  const size_t over = emitJump(0);
  const size_t trampoline = emitJump(0);
  patch(over, here());
  return push({kControlSwitch, 0, 0, static_cast<uint16_t>(trampoline), 0});
}

// CASE v [":"]
Status Compiler::caseStatement() {
  if (controlCount_ == 0 || (top().kind != kControlSwitch && top().kind != kControlCase))
    return fail(ScriptError::NoSwitch);
  CompiledExpr value;
  if (!expression(AssignMode::NotAllowed, CommaMode::Allowed, value)) return Status::Error;
  skipBlanks();
  const bool colon = *cur_ == ':';
  if (colon) ++cur_;
  removeMarker();
  Control& entry = top();
  size_t fallThrough = 0;
  if (entry.kind == kControlCase) fallThrough = emitJump(0);
  patch(entry.slot, here());
  if (!emitExpr(kProcCase, value)) return Status::Error;
  entry.slot = static_cast<uint16_t>(here());
  put16(0);
  restoreMarker();
  patch(fallThrough, here());
  entry.kind = kControlCase;
  return colon ? Status::BodyFollows : Status::Done;
}

Status Compiler::defaultStatement() {
  if (controlCount_ == 0 || (top().kind != kControlSwitch && top().kind != kControlCase))
    return fail(ScriptError::NoSwitch);
  removeMarker();
  Control& entry = top();
  patch(entry.slot, here());
  entry.slot = 0;
  restoreMarker();
  entry.kind = kControlDefault;
  skipBlanks();
  if (*cur_ == ':') {
    ++cur_;
    return Status::BodyFollows;
  }
  return Status::Done;
}

Status Compiler::breakContinue(bool isBreak) {
  const int at = isBreak ? findControl({kControlFor, kControlWhile, kControlRepeat, kControlSwitch,
                                        kControlCase, kControlDefault})
                         : findControl({kControlFor, kControlWhile, kControlRepeat});
  if (at < 0) return Status::Done;
  const Control& loop = controls_[at];
  emitJump(isBreak ? loop.trampoline - 1u : loop.cont);
  return Status::Done;
}

// LABEL name
Status Compiler::labelStatement() {
  removeMarker();
  std::string name;
  if (!readName(name, true)) return fail(ScriptError::IllegalLabel);
  if (!atStatementEnd()) return fail(ScriptError::ExtraTextOnLine);
  for (const Label& label : labels_)
    if (label.name == name) return fail(ScriptError::DuplicateLabel);
  if (labels_.size() >= kMaxLabels) return fail(ScriptError::TooManyLabels);
  labels_.push_back({name, static_cast<uint16_t>(here())});
  return Status::Done;
}

// GOTO name
Status Compiler::gotoStatement() {
  std::string name;
  if (!readName(name, true)) return fail(ScriptError::IllegalLabel);
  if (!atStatementEnd()) return fail(ScriptError::ExtraTextOnLine);
  for (const Label& label : labels_) {
    if (label.name == name) {
      emitJump(label.offset);
      return Status::Done;
    }
  }
  return fail(ScriptError::LabelNotFound);
}

// RETURN [e]
Status Compiler::returnStatement() {
  markReturnPoint();
  if (state_ == UnitState::Procedure || atStatementEnd()) {
    put8(kProcReturn);
    put16(0);
    return Status::Done;
  }
  CompiledExpr value;
  if (!expression(AssignMode::NotAllowed, CommaMode::Allowed, value)) return Status::Error;
  return emitExpr(kProcReturn, value) ? Status::Done : Status::Error;
}

// "#" n
Status Compiler::lineNumberStatement() {
  removeMarker();
  skipBlanks();
  uint32_t n = 0;
  while (isDigit(*cur_)) {
    n = n * 10 + static_cast<uint32_t>(*cur_ - '0');
    if (n > 0xFFFF) return fail(ScriptError::ExtraTextOnLine);
    ++cur_;
  }
  if (n == 0) {
    suppress_ = 2;
  } else {
    line_ = static_cast<uint16_t>(n - 1);
  }
  return Status::Done;
}

// "#TABLE" n
Status Compiler::tableStatement() {
  removeMarker();
  skipBlanks();
  int n = 0;
  while (isDigit(*cur_) && n < 1000) n = n * 10 + (*cur_++ - '0');
  SelectOperatorTable(engine_.operatorTable, n);
  return Status::Done;
}

// LOCAL | STATIC item { "," item }
Status Compiler::localStatement(uint8_t kind) {
  if (controlCount_ != 1) return fail(ScriptError::DeclarationAfterStatement);
  if (kind == kLocalStatic && executableSeen_) return fail(ScriptError::StaticAfterCode);
  if (atStatementEnd()) return fail(ScriptError::MissingIdentifier);
  for (;;) {
    CompiledExpr item;
    if (!expression(AssignMode::NotAllowed, CommaMode::EndsExpression, item)) return Status::Error;
    if (LocalNameCount(item.block.data()) == 0) return fail(ScriptError::MissingIdentifier);
    const std::string name = LocalName(item.block.data(), 0);
    for (const LocalEntry& entry : locals_)
      if (!entry.inherited && entry.name == name) return fail(ScriptError::RedefinedIdentifier);
    if (locals_.size() >= kMaxUnitLocals) return fail(ScriptError::OutOfMemory);
    locals_.push_back({kind, name, false, false});
    if (!emitExpr(kProcExpr, item)) return Status::Error;
    skipBlanks();
    if (*cur_ != ',') break;
    ++cur_;
  }
  if (kind == kLocalStatic) staticsEnd_ = static_cast<uint16_t>(here());
  return Status::Done;
}

// FIELD name { "," name }
Status Compiler::fieldStatement() {
  removeMarker();
  if (controlCount_ != 1) return fail(ScriptError::DeclarationAfterStatement);
  std::vector<std::string> names;
  if (readNameList(names) == Status::Error) return Status::Error;
  for (const std::string& name : names) {
    for (const LocalEntry& entry : locals_)
      if (entry.name == name) return fail(ScriptError::RedefinedIdentifier);
    if (locals_.size() >= kMaxUnitLocals) return fail(ScriptError::OutOfMemory);
    locals_.push_back({kLocalField, name, false, false});
  }
  return Status::Done;
}

// GLOBAL | STATIC name { "," name }, outside any unit
Status Compiler::moduleNames(uint8_t kind) {
  std::vector<std::string> names;
  if (readNameList(names) == Status::Error) return Status::Error;
  for (const std::string& name : names) {
    for (const LocalList* list : {&moduleLocals_, &locals_})
      for (const LocalEntry& entry : *list)
        if (entry.name == name) return fail(ScriptError::RedefinedIdentifier);
    if (moduleLocals_.size() >= kMaxUnitLocals) return fail(ScriptError::OutOfMemory);
    moduleLocals_.push_back({kind, name, true, false});
  }
  return Status::Done;
}

Status Compiler::finishText() {
  if (controlCount_ == 0) return Status::Done;
  if (controlCount_ > 1 || !mainName_) return fail(ScriptError::MissingEnd);
  return endUnit(false, false);
}

int Compiler::run() {
  for (;;) {
    skipSeparators();
    if (*cur_ == '\0' || *cur_ == kCtrlZ) break;
    Status status = statementWithRetry();
    if (status == Status::Error) break;
  }
  if (error_ == ScriptError::None) finishText();
  RedirectOwnerCalls(engine_, owner_);
  if (error_ != ScriptError::None) {
    SetScriptError(engine_, error_, line_);
    return -1;
  }
  return 1;
}

}  // namespace

int CompileScript(Engine& engine, const char* moduleName, char* text, size_t length, const char* unitName,
                  uint16_t flags, bool privateByDefault, uint32_t owner) {
  if (text == nullptr) return 1;
  // The text ends at its first Ctrl-Z (the end-of-file mark of old editors), wherever it
  // stands: cut there, so that no statement or expression reads the mark as a character.
  if (char* end = static_cast<char*>(std::memchr(text, kCtrlZ, length))) {
    *end = '\0';
    length = static_cast<size_t>(end - text);
  }
  // A NUL before the end would silently end the text there: it is refused on its line.
  if (const char* nul = static_cast<const char*>(std::memchr(text, '\0', length))) {
    uint16_t line = 1;
    for (const char* p = text; p < nul; ++p)
      if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++line;
    SetScriptError(engine, ScriptError::IllegalExpression, line);
    return -1;
  }
  engine.operatorTable = OperatorTableId::CLike;
  Compiler compiler(engine, moduleName, text, unitName, flags, privateByDefault, owner);
  return compiler.run();
}

int CompileScript(Engine& engine, const char* moduleName, char* text, const char* unitName, uint16_t flags,
                  bool privateByDefault, uint32_t owner) {
  if (text == nullptr) return 1;
  return CompileScript(engine, moduleName, text, std::strlen(text), unitName, flags, privateByDefault, owner);
}

std::string FormatScriptError(uint16_t line, uint16_t code) {
  char text[160];
  std::snprintf(text, sizeof text, "(%u) error E%u: %s.", static_cast<unsigned>(line),
                static_cast<unsigned>(code), ScriptErrorText(code));
  return text;
}

}  // namespace script
