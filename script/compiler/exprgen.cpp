// The ExprCode generator: resolves the names of a postfix node list (locals, called
// symbols, aliases, field names) in source order and writes the header, the name table,
// the has-symbols flag and the op stream, refusing sizes that overflow their 16-bit fields.
#include "script/compiler/exprgen.h"

#include <algorithm>

#include "script/exprcode.h"
#include "script/optable.h"

namespace script {
namespace {

constexpr size_t kMaxU16 = 0xFFFF;

class Generator {
 public:
  Generator(const ExprContext& context, const std::vector<std::string>& initialNames)
      : context_(context), names_(initialNames) {}

  // Pass 1: turn every name node into a local, symbol, field or integer node.
  ScriptError resolve(NodeList& nodes);
  // Pass 2: the code of one list (its has-symbols byte and its ops).
  ScriptError emitCode(const NodeList& nodes, std::vector<std::byte>& code);
  ScriptError block(const std::vector<std::byte>& code, std::vector<std::byte>& out) const;

 private:
  ScriptError localIndex(const std::string& name, int32_t& index);
  ScriptError emitOps(const NodeList& nodes, std::vector<std::byte>& code, bool& hasSymbols);
  ScriptError emitSubBlock(const NodeList& nodes, std::vector<std::byte>& code, bool& hasSymbols);

  const ExprContext& context_;
  std::vector<std::string> names_;
};

void putU8(std::vector<std::byte>& out, uint8_t value) {
  out.push_back(static_cast<std::byte>(value));
}
void putU16(std::vector<std::byte>& out, uint16_t value) {
  putU8(out, static_cast<uint8_t>(value));
  putU8(out, static_cast<uint8_t>(value >> 8));
}
void putBytes(std::vector<std::byte>& out, const std::vector<std::byte>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// u16 n, then the text and its NUL.
ScriptError putCountedText(std::vector<std::byte>& out, const std::string& text) {
  if (text.size() + 1 > kMaxU16) return ScriptError::OutOfMemory;
  putU16(out, static_cast<uint16_t>(text.size() + 1));
  for (char c : text) putU8(out, static_cast<uint8_t>(c));
  putU8(out, 0);
  return ScriptError::None;
}

bool isOperator(const NodeList& nodes, size_t i, uint8_t code) {
  return i < nodes.size() && nodes[i].kind == kNodeOperator && nodes[i].value == code;
}

ScriptError Generator::localIndex(const std::string& name, int32_t& index) {
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) {
    index = static_cast<int32_t>(found - names_.begin());
    return ScriptError::None;
  }
  if (names_.size() >= kMaxExprNames) return ScriptError::OutOfMemory;
  names_.push_back(name);
  index = static_cast<int32_t>(names_.size() - 1);
  return ScriptError::None;
}

ScriptError Generator::resolve(NodeList& nodes) {
  int areaDepth = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    ExprNode& node = nodes[i];
    if (node.kind == kNodeOperator) {
      if (node.value == kOpSelectArea) ++areaDepth;
      if (node.value == kOpRestoreArea) --areaDepth;
      for (NodeList& list : node.lists) {
        if (ScriptError error = resolve(list); error != ScriptError::None) return error;
      }
      continue;
    }
    if (node.kind != kNodeName) continue;
    if (isOperator(nodes, i + 1, kOpCall)) {
      node.kind = kNodeSymbol;
      node.value = AddSymbolIfAbsent(context_.names, node.text, kSymbolForward, 0, nullptr, context_.owner);
    } else if (isOperator(nodes, i + 1, kOpSelectArea)) {
      if (node.text == "FIELD") {
        node.kind = kNodeInteger;
        node.value = 0;  // the current work area
      } else {
        node.kind = kNodeSymbol;
        node.value = AddSymbolIfAbsent(context_.names, node.text, kSymbolAlias, 0, nullptr, 0);
      }
    } else if (areaDepth > 0) {
      node.kind = kNodeField;
    } else {
      node.kind = kNodeLocal;
      if (ScriptError error = localIndex(node.text, node.value); error != ScriptError::None) return error;
    }
  }
  return ScriptError::None;
}

ScriptError Generator::emitSubBlock(const NodeList& nodes, std::vector<std::byte>& code, bool& hasSymbols) {
  std::vector<std::byte> sub;
  if (ScriptError error = emitCode(nodes, sub); error != ScriptError::None) return error;
  if (sub.size() > kMaxU16) return ScriptError::OutOfMemory;
  hasSymbols = hasSymbols || sub[0] != std::byte{0};
  putU16(code, static_cast<uint16_t>(sub.size()));
  putBytes(code, sub);
  return ScriptError::None;
}

ScriptError Generator::emitCode(const NodeList& nodes, std::vector<std::byte>& code) {
  code.clear();
  putU8(code, 0);
  bool hasSymbols = false;
  if (ScriptError error = emitOps(nodes, code, hasSymbols); error != ScriptError::None) return error;
  code[0] = static_cast<std::byte>(hasSymbols ? 1 : 0);
  return ScriptError::None;
}

ScriptError Generator::emitOps(const NodeList& nodes, std::vector<std::byte>& code, bool& hasSymbols) {
  // Where the distance operand of each `&&` / `||` test was written, by node index.
  std::vector<size_t> testOperand(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ExprNode& node = nodes[i];
    switch (node.kind) {
      case kNodeLocal:
        putU8(code, kExprLocal);
        putU16(code, static_cast<uint16_t>(node.value));
        break;
      case kNodeInteger:
        putU8(code, kExprInteger);
        putU16(code, static_cast<uint16_t>(node.value));
        putU16(code, static_cast<uint16_t>(static_cast<uint32_t>(node.value) >> 16));
        break;
      case kNodeString:
        putU8(code, kExprString);
        if (ScriptError error = putCountedText(code, node.text); error != ScriptError::None) return error;
        break;
      case kNodeField:
        putU8(code, kExprField);
        if (ScriptError error = putCountedText(code, node.text); error != ScriptError::None) return error;
        break;
      case kNodeSymbol:
        putU8(code, kExprSymbol);
        putU16(code, static_cast<uint16_t>(node.value));
        hasSymbols = true;
        break;
      case kNodeDouble: {
        putU8(code, kExprDouble);
        const size_t at = code.size();
        code.resize(at + 8);
        base::putF64(code, at, node.number);
        break;
      }
      case kNodeNil:
        putU8(code, kExprNil);
        break;
      case kNodeGroup:
        break;
      case kNodeCodeBlock:
        if (node.bytes.size() > kMaxU16) return ScriptError::OutOfMemory;
        putU8(code, kExprCodeBlock);
        putU16(code, node.aux);
        putU16(code, static_cast<uint16_t>(node.bytes.size()));
        putBytes(code, node.bytes);
        break;
      case kNodeArray:
        putU8(code, kExprArray);
        putBytes(code, node.bytes);
        hasSymbols = hasSymbols || node.hasSymbols;
        break;
      case kNodeOperator: {
        const auto op = static_cast<uint8_t>(node.value);
        putU8(code, kExprOperator);
        putU8(code, op);
        const OperatorInfo* info = FindOperatorInfo(op);
        if (info == nullptr) return ScriptError::InternalError;
        // The operand the table gives the code: sub-blocks (the last first), the two branches,
        // or a jump offset patched when its `&&` / `||` is written.
        if (info->operand == OperatorOperand::SubBlocks) {
          putU8(code, static_cast<uint8_t>(node.lists.size()));
          for (auto list = node.lists.rbegin(); list != node.lists.rend(); ++list) {
            if (ScriptError error = emitSubBlock(*list, code, hasSymbols); error != ScriptError::None) {
              return error;
            }
          }
        } else if (info->operand == OperatorOperand::Branches) {
          for (const NodeList& branch : node.lists) {
            if (ScriptError error = emitSubBlock(branch, code, hasSymbols); error != ScriptError::None) {
              return error;
            }
          }
        } else if (info->operand == OperatorOperand::JumpOffset) {
          testOperand[i] = code.size();
          putU16(code, 0);
        } else if (op == kOpLogicalAnd || op == kOpLogicalOr) {
          // The test jumps to the first byte after this operator, measured from its operand.
          const uint8_t test = op == kOpLogicalAnd ? kOpAndTest : kOpOrTest;
          if (node.aux >= i || !isOperator(nodes, node.aux, test)) return ScriptError::InternalError;
          const size_t operand = testOperand[node.aux];
          const size_t distance = code.size() - operand;
          if (distance > 0x7FFF) return ScriptError::OutOfMemory;
          base::putI16(code, operand, static_cast<int16_t>(distance));
        }
        break;
      }
      default:
        return ScriptError::InternalError;
    }
  }
  return ScriptError::None;
}

// Header, name offsets, name entries, then `code`.
ScriptError Generator::block(const std::vector<std::byte>& code, std::vector<std::byte>& out) const {
  size_t nameBytes = 0;
  for (const std::string& name : names_) nameBytes += name.size() + 2;
  const size_t codeOffset = exprcode::kHeaderSize + 2 * names_.size() + nameBytes;
  if (nameBytes > kMaxU16 || codeOffset > kMaxU16 || code.size() > kMaxU16 ||
      codeOffset + code.size() > kMaxU16) {
    return ScriptError::OutOfMemory;
  }
  out.clear();
  putU16(out, static_cast<uint16_t>(names_.size()));
  putU16(out, static_cast<uint16_t>(nameBytes));
  putU16(out, static_cast<uint16_t>(code.size()));
  putU16(out, static_cast<uint16_t>(codeOffset));
  size_t entry = exprcode::kHeaderSize + 2 * names_.size();
  for (const std::string& name : names_) {
    putU16(out, static_cast<uint16_t>(entry));
    entry += name.size() + 2;
  }
  for (const std::string& name : names_) {
    putU8(out, exprcode::kLocalNameKind);
    for (char c : name) putU8(out, static_cast<uint8_t>(c));
    putU8(out, 0);
  }
  putBytes(out, code);
  return ScriptError::None;
}

}  // namespace

ScriptError GenerateExprCode(const ExprContext& context, NodeList& nodes,
                             const std::vector<std::string>& initialNames, std::vector<std::byte>& block) {
  Generator generator(context, initialNames);
  if (ScriptError error = generator.resolve(nodes); error != ScriptError::None) return error;
  std::vector<std::byte> code;
  if (ScriptError error = generator.emitCode(nodes, code); error != ScriptError::None) return error;
  return generator.block(code, block);
}

}  // namespace script
