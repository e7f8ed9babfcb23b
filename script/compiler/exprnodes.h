// Internal structures of the expression compiler: the postfix node list that the parser
// builds (ParseExpression, here) and the generator (exprgen.h) turns into ExprCode bytes.
// Only the compiler and its tests include this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/compiler/expr.h"

namespace script {

// Node kinds: the ExprCode op a node becomes, plus kNodeName (resolved by the generator
// into a local, symbol, field or integer) and kNodeGroup (a closed parenthesis group,
// which generates nothing but keeps `(f)(x)` from calling the symbol f).
enum NodeKind : uint8_t {
  kNodeName = 0,
  kNodeInteger = 1,
  kNodeOperator = 2,
  kNodeString = 4,
  kNodeSymbol = 5,
  kNodeDouble = 6,
  kNodeCodeBlock = 7,
  kNodeArray = 8,
  kNodeNil = 9,
  kNodeGroup = 10,
  kNodeField = 11,
  kNodeLocal = 12,  // a name resolved to a local index (op 0)
};

struct ExprNode;
using NodeList = std::vector<ExprNode>;

struct ExprNode {
  uint8_t kind = kNodeNil;
  int32_t value = 0;             // operator code, integer, symbol slot or local index
  uint16_t aux = 0;              // code block: parameter count; `&&`/`||`: output index of the test node
  double number = 0;             // kNodeDouble
  std::string text;              // name, string or field name
  std::vector<NodeList> lists;   // call arguments / indexes in source order; then and else branch
  std::vector<std::byte> bytes;  // code block: its ExprCode; array: the serialized constant
  bool hasSymbols = false;       // array constant: an element expression uses a symbol
};

// Parses one expression at `cursor` into postfix `out` (ParseExpression).
[[nodiscard]] ScriptError ParseExpression(const ExprContext& context, const char*& cursor, CommaMode comma,
                                          AssignMode assign, NodeList& out, int nesting);

}  // namespace script
