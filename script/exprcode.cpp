// The ExprCode op table, the decoder of one op, and the validating reader and
// disassembler of whole blocks (one walker serves both, so they cannot disagree).
#include "script/exprcode.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "script/optable.h"

namespace script {
namespace {

using base::getF64;
using base::getI16;
using base::getI32;
using base::getU16;
using base::getU8;
using base::spanFits;

constexpr std::array kExprOps = {
    ExprOpInfo{kExprLocal, "LOCAL", ExprOperandLayout::U16, 1},
    ExprOpInfo{kExprInteger, "INT", ExprOperandLayout::I32, 1},
    ExprOpInfo{kExprOperator, "OP", ExprOperandLayout::Operator, 0},
    ExprOpInfo{kExprString, "STRING", ExprOperandLayout::CountedText, 1},
    ExprOpInfo{kExprSymbol, "SYMBOL", ExprOperandLayout::U16, 1},
    ExprOpInfo{kExprDouble, "DOUBLE", ExprOperandLayout::F64, 1},
    ExprOpInfo{kExprCodeBlock, "BLOCK", ExprOperandLayout::CodeBlock, 1},
    ExprOpInfo{kExprArray, "ARRAY", ExprOperandLayout::ArrayConstant, 1},
    ExprOpInfo{kExprNil, "NIL", ExprOperandLayout::None, 1},
    ExprOpInfo{kExprField, "FIELD", ExprOperandLayout::CountedText, 1},
};

// Nested blocks, sub-blocks and array constants deeper than this are refused by the
// reader, so a crafted block cannot exhaust the native stack.
constexpr int kMaxNesting = 64;

// Size of the {u16 length, bytes} item at `at`, or 0 when it does not fit.
size_t lengthPrefixed(base::ConstBytes code, size_t at) {
  if (!spanFits(code.size(), at, 2)) return 0;
  const size_t length = getU16(code, at);
  return spanFits(code.size(), at + 2, length) ? length + 2 : 0;
}

std::string formatDouble(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Text stored as {u16 n, n bytes ending in NUL}; quoted for the listing.
std::string_view countedText(base::ConstBytes code, size_t at) {
  const size_t n = getU16(code, at);
  return {reinterpret_cast<const char*>(code.data() + at + 2), n - 1};
}

class Walker {
 public:
  Walker(const NameTable* names, bool listing) : symbols_(names), listing_(listing) {}

  bool block(base::ConstBytes bytes, ExprCodeView* view, int depth, int indent);
  const std::string& why() const { return why_; }
  std::string& out() { return out_; }

 private:
  bool fail(const std::string& reason) {
    if (why_.empty()) why_ = reason;
    return false;
  }
  // Adds a listing line; `text` is only evaluated when a listing is being made.
  template <typename Text>
  void line(int indent, Text text) {
    if (listing_) out_ += std::string(2 * static_cast<size_t>(indent), ' ') + text() + "\n";
  }
  bool ops(base::ConstBytes code, const std::vector<std::string_view>& names, int depth, int indent);
  bool subBlock(base::ConstBytes code, size_t at, const std::vector<std::string_view>& names, int depth,
                int indent, const char* label, int number = 0);
  bool nestedBlock(base::ConstBytes code, size_t at, size_t size, int depth, int indent);
  bool arrayConstant(base::ConstBytes code, size_t at, int depth, int indent);

  const NameTable* symbols_;
  bool listing_;
  std::string out_;
  std::string why_;
};

bool Walker::block(base::ConstBytes bytes, ExprCodeView* view, int depth, int indent) {
  if (depth > kMaxNesting) return fail("nesting too deep");
  if (bytes.size() < exprcode::kHeaderSize + 1) return fail("block shorter than its header");
  ExprCodeView local;
  ExprCodeView& v = view ? *view : local;
  v.nameCount = getU16(bytes, exprcode::kNameCount);
  v.nameBytes = getU16(bytes, exprcode::kNameBytes);
  v.codeLength = getU16(bytes, exprcode::kCodeLength);
  v.codeOffset = getU16(bytes, exprcode::kCodeOffset);
  const size_t expectedOffset = exprcode::kHeaderSize + 2 * size_t{v.nameCount} + v.nameBytes;
  if (v.codeOffset != expectedOffset) return fail("code offset does not follow the names");
  if (v.codeLength < 1 || size_t{v.codeOffset} + v.codeLength != bytes.size()) {
    return fail("code length does not match the block size");
  }
  v.names.clear();
  size_t entry = exprcode::kNameOffsets + 2 * size_t{v.nameCount};
  for (size_t i = 0; i < v.nameCount; ++i) {
    const size_t offset = getU16(bytes, exprcode::kNameOffsets + 2 * i);
    if (offset != entry || entry + 2 > v.codeOffset) return fail("name offset out of place");
    size_t end = entry + 1;
    while (end < v.codeOffset && getU8(bytes, end) != 0) ++end;
    if (end >= v.codeOffset || end == entry + 1) return fail("name entry not terminated");
    v.names.emplace_back(reinterpret_cast<const char*>(bytes.data() + entry + 1), end - entry - 1);
    entry = end + 1;
  }
  if (entry != v.codeOffset) return fail("name bytes do not match the entries");
  v.code = bytes.subspan(v.codeOffset, v.codeLength);
  line(indent, [&] {
    std::string header = "names " + std::to_string(v.nameCount) + ":";
    for (std::string_view name : v.names) header += " " + std::string(name);
    return header;
  });
  return ops(v.code, v.names, depth, indent);
}

bool Walker::subBlock(base::ConstBytes code, size_t at, const std::vector<std::string_view>& names, int depth,
                      int indent, const char* label, int number) {
  const size_t length = getU16(code, at);
  if (length < 1) return fail("empty sub-block");
  line(indent, [&] { return number > 0 ? label + std::to_string(number) : std::string(label); });
  return ops(code.subspan(at + 2, length), names, depth + 1, indent + 1);
}

bool Walker::nestedBlock(base::ConstBytes code, size_t at, size_t size, int depth, int indent) {
  return block(code.subspan(at, size), nullptr, depth + 1, indent + 1);
}

bool Walker::ops(base::ConstBytes code, const std::vector<std::string_view>& names, int depth, int indent) {
  if (depth > kMaxNesting) return fail("nesting too deep");
  const uint8_t flag = getU8(code, 0);
  if (flag > 1) return fail("has-symbols flag is neither 0 nor 1");
  line(indent, [&] { return std::string("flag " + std::to_string(flag)); });
  size_t at = 1;
  std::vector<size_t> opStarts;
  std::vector<size_t> jumpTargets;
  while (at < code.size()) {
    DecodedExprOp op;
    if (!DecodeExprOp(code, at, op)) return fail("bad op at " + std::to_string(at));
    opStarts.push_back(at);
    auto pos = [&] { return "+" + std::to_string(at - 1) + " "; };
    switch (op.op) {
      case kExprLocal: {
        const uint16_t index = getU16(code, op.operand);
        if (index >= names.size()) return fail("local index beyond the name table");
        line(indent, [&] {
          return std::string(pos() + "LOCAL " + std::to_string(index) + " " + std::string(names[index]));
        });
        break;
      }
      case kExprInteger:
        line(indent, [&] { return std::string(pos() + "INT " + std::to_string(getI32(code, op.operand))); });
        break;
      case kExprString:
        line(indent, [&] {
          return std::string(pos() + "STRING \"" + std::string(countedText(code, op.operand)) + "\"");
        });
        break;
      case kExprField:
        line(indent,
             [&] { return std::string(pos() + "FIELD " + std::string(countedText(code, op.operand))); });
        break;
      case kExprSymbol: {
        const uint16_t slot = getU16(code, op.operand);
        line(indent, [&] {
          std::string text = pos() + "SYMBOL " + std::to_string(slot);
          const char* name = symbols_ != nullptr ? GetSymbolName(*symbols_, slot) : nullptr;
          return name != nullptr ? text + " " + name : text;
        });
        break;
      }
      case kExprDouble:
        line(indent, [&] { return std::string(pos() + "DOUBLE " + formatDouble(getF64(code, op.operand))); });
        break;
      case kExprNil:
        line(indent, [&] { return std::string(pos() + "NIL"); });
        break;
      case kExprCodeBlock: {
        const uint16_t params = getU16(code, op.operand);
        line(indent, [&] { return std::string(pos() + "BLOCK params " + std::to_string(params)); });
        if (!nestedBlock(code, op.operand + 4, getU16(code, op.operand + 2), depth, indent)) return false;
        break;
      }
      case kExprArray:
        line(indent, [&] { return std::string(pos() + "ARRAY"); });
        if (!arrayConstant(code, op.operand, depth, indent)) return false;
        break;
      case kExprOperator: {
        const OperatorInfo* info = FindOperatorInfo(op.operatorCode);
        auto text = [&] { return pos() + "OP " + info->mnemonic; };
        switch (info->operand) {
          case OperatorOperand::None:
            line(indent, [&] { return text(); });
            break;
          case OperatorOperand::JumpOffset: {
            const int16_t distance = getI16(code, op.operand);
            const long target = static_cast<long>(op.operand) + distance;
            if (distance <= 0 || target > static_cast<long>(code.size()))
              return fail("jump out of the block");
            jumpTargets.push_back(static_cast<size_t>(target));
            line(indent, [&] { return std::string(text() + " to +" + std::to_string(target - 1)); });
            break;
          }
          case OperatorOperand::SubBlocks: {
            const uint8_t count = getU8(code, op.operand);
            line(indent, [&] { return std::string(text() + " " + std::to_string(count)); });
            size_t item = op.operand + 1;
            for (uint8_t i = 0; i < count; ++i) {
              // Stored last first: item i is argument / index count - i.
              if (!subBlock(code, item, names, depth, indent + 1, "#", count - i)) {
                return false;
              }
              item += 2 + getU16(code, item);
            }
            break;
          }
          case OperatorOperand::Branches: {
            line(indent, [&] { return text(); });
            if (!subBlock(code, op.operand, names, depth, indent + 1, "then")) return false;
            const size_t elseAt = op.operand + 2 + getU16(code, op.operand);
            if (!subBlock(code, elseAt, names, depth, indent + 1, "else")) return false;
            break;
          }
        }
        break;
      }
      default:
        return fail("bad op");
    }
    at = op.end;
  }
  // A short-circuit jump must land on an op of this stream or just past its last op.
  for (size_t target : jumpTargets) {
    if (target != code.size() && !std::binary_search(opStarts.begin(), opStarts.end(), target)) {
      return fail("jump into the middle of an op");
    }
  }
  return true;
}

bool Walker::arrayConstant(base::ConstBytes code, size_t at, int depth, int indent) {
  if (depth > kMaxNesting) return fail("nesting too deep");
  const int inner = indent + 1;
  const char* why = nullptr;
  const bool ok = ForEachArrayElement(
      code, at,
      [&](const ArrayElementView& element) {
        const size_t payload = element.payload;
        auto label = [&] { return "[" + std::to_string(element.index) + "] "; };
        switch (element.type) {
          case kElementEmpty:
            line(inner, [&] { return std::string(label() + "empty"); });
            return true;
          case kElementInteger:
            line(inner,
                 [&] { return std::string(label() + "INT " + std::to_string(getI32(code, payload))); });
            return true;
          case kElementDouble:
            line(inner,
                 [&] { return std::string(label() + "DOUBLE " + formatDouble(getF64(code, payload))); });
            return true;
          case kElementString:
            line(inner, [&] {
              return std::string(label() + "STRING \"" + std::string(countedText(code, payload)) + "\"");
            });
            return true;
          case kElementArray:
            line(inner, [&] { return std::string(label() + "ARRAY"); });
            return arrayConstant(code.first(element.end), payload, depth + 1, inner);
          default: {  // a code block or an element expression
            const uint16_t params = getU16(code, payload);
            if (element.type == kElementExpression && params != 0)
              return fail("element expression with parameters");
            line(inner, [&] {
              return std::string(label() + (element.type == kElementCodeBlock
                                                ? "BLOCK params " + std::to_string(params)
                                                : "EXPR"));
            });
            return nestedBlock(code, payload + 4, getU16(code, payload + 2), depth, inner);
          }
        }
      },
      &why);
  if (ok) return true;
  return why != nullptr ? fail(why) : false;
}

}  // namespace

const ExprOpInfo* FindExprOpInfo(uint8_t op) {
  for (const ExprOpInfo& info : kExprOps) {
    if (info.op == op) return &info;
  }
  return nullptr;
}

const char* DecodeArrayElement(base::ConstBytes code, size_t at, size_t end, ArrayElementView& out) {
  if (end > code.size()) end = code.size();
  if (!spanFits(end, at, 3)) return "array element header truncated";
  out.index = getU16(code, at);
  out.type = getU8(code, at + 2);
  out.payload = at + 3;
  size_t size = 0;
  switch (out.type) {
    case kElementEmpty:
      break;
    case kElementInteger:
      if (!spanFits(end, out.payload, 4)) return "array integer truncated";
      size = 4;
      break;
    case kElementDouble:
      if (!spanFits(end, out.payload, 8)) return "array double truncated";
      size = 8;
      break;
    case kElementString:
      size = lengthPrefixed(code.first(end), out.payload);
      if (size < 3 || getU8(code, out.payload + size - 1) != 0) return "array string malformed";
      break;
    case kElementArray:
      if (!spanFits(end, out.payload, 2)) return "nested array truncated";
      size = getU16(code, out.payload);
      if (size < 2 || !spanFits(end, out.payload, size)) return "nested array size out of range";
      break;
    case kElementCodeBlock:
    case kElementExpression:
      if (!spanFits(end, out.payload, 4)) return "array block truncated";
      size = 4 + size_t{getU16(code, out.payload + 2)};
      if (!spanFits(end, out.payload, size)) return "array block size out of range";
      break;
    default:
      return "unknown array element type";
  }
  out.end = out.payload + size;
  return nullptr;
}

bool DecodeExprOp(base::ConstBytes code, size_t at, DecodedExprOp& out) {
  if (at >= code.size()) return false;
  const ExprOpInfo* info = FindExprOpInfo(getU8(code, at));
  if (info == nullptr) return false;
  out = DecodedExprOp{info->op, 0, at, at + 1, 0};
  size_t operand = at + 1;
  size_t size = 0;
  switch (info->layout) {
    case ExprOperandLayout::None:
      break;
    case ExprOperandLayout::U16:
      size = 2;
      break;
    case ExprOperandLayout::I32:
      size = 4;
      break;
    case ExprOperandLayout::F64:
      size = 8;
      break;
    case ExprOperandLayout::CountedText:
      size = lengthPrefixed(code, operand);
      if (size < 3 || getU8(code, operand + size - 1) != 0) return false;
      break;
    case ExprOperandLayout::CodeBlock:
      if (!spanFits(code.size(), operand, 4)) return false;
      size = 4 + size_t{getU16(code, operand + 2)};
      break;
    case ExprOperandLayout::ArrayConstant:
      if (!spanFits(code.size(), operand, 2)) return false;
      size = getU16(code, operand);
      if (size < 2) return false;
      break;
    case ExprOperandLayout::Operator: {
      if (!spanFits(code.size(), operand, 1)) return false;
      out.operatorCode = getU8(code, operand);
      const OperatorInfo* op = FindOperatorInfo(out.operatorCode);
      if (op == nullptr || op->pops < 0) return false;
      ++operand;
      switch (op->operand) {
        case OperatorOperand::None:
          break;
        case OperatorOperand::JumpOffset:
          size = OperandFixedBytes(op->operand);
          break;
        case OperatorOperand::SubBlocks: {
          size = OperandFixedBytes(op->operand);
          if (!spanFits(code.size(), operand, size)) return false;
          const uint8_t count = getU8(code, operand);
          for (uint8_t i = 0; i < count; ++i) {
            const size_t item = lengthPrefixed(code, operand + size);
            if (item == 0) return false;
            size += item;
          }
          break;
        }
        case OperatorOperand::Branches:
          for (int i = 0; i < 2; ++i) {
            const size_t item = lengthPrefixed(code, operand + size);
            if (item == 0) return false;
            size += item;
          }
          break;
      }
      break;
    }
  }
  if (!spanFits(code.size(), operand, size)) return false;
  out.operand = operand;
  out.end = operand + size;
  return true;
}

size_t ExprOpLength(base::ConstBytes code, size_t at) {
  DecodedExprOp op;
  return DecodeExprOp(code, at, op) ? op.end - op.start : 0;
}

int ExprOpStackEffect(const DecodedExprOp& op) {
  if (op.op != kExprOperator) return FindExprOpInfo(op.op)->pushes;
  const OperatorInfo* info = FindOperatorInfo(op.operatorCode);
  return info->pushes - info->pops;
}

bool ReadExprCode(base::ConstBytes block, ExprCodeView& view, std::string* why) {
  Walker walker(nullptr, false);
  const bool ok = walker.block(block, &view, 0, 0);
  if (!ok && why != nullptr) *why = walker.why();
  return ok;
}

std::string DisassembleExprCode(base::ConstBytes block, const NameTable* names) {
  Walker walker(names, true);
  if (!walker.block(block, nullptr, 0, 0)) return "invalid ExprCode: " + walker.why() + "\n";
  return walker.out();
}

}  // namespace script
