// The core wff printer (concrete SMV syntax).
//
// Each node is printed at the binding strength of its context: an operator
// whose own precedence is lower than the context's gets parentheses. The
// boolean connectives and the binary temporal operators are always
// parenthesised, so their output re-parses unambiguously whatever the context.
#include "checker/core/node/printers/PrinterWffCore.h"

#include <cstdio>
#include <string>

#include "checker/core/node/nodeInt.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Turns a wff node tree into SMV text, written piece by piece from left to right. print switches
// on the node type and either writes a fixed form itself or hands the node to a helper for its
// shape, such as print_infix or print_call. Text goes out through str, and operands go through sub
// together with the binding strength their context asks for. Results are success flags: the first
// call that returns zero skips the rest, and print reports the failure to its own caller.
const char* const kSource = "core/node/printers/PrinterWffCore";
const char* const kFunction = "printer_wff_core_print_node";

inline bool is_case_chain(const Node* n) {
  return n != nullptr && (n->type == CASE || n->type == IFTHENELSE);
}

} // namespace

PrinterWffCore::PrinterWffCore(PellumEnv* env, const char* name)
    : PrinterBase(env, name, NODE_CORE_FIRST, NODE_CORE_COUNT, true) {}

int PrinterWffCore::print_number(int value, const char* format) {
  char buf[30];
  // The limit passed to the check must not exceed buf: it is 30 for ".%d" and 20 for "%d" and
  // "_%d". A 32-bit int needs at most 11 characters, as in "-2147483648", so one prefix character
  // and the terminator still fit.
  const int limit = (format[0] == '.') ? 29 : 19;
  const int written = std::snprintf(buf, sizeof(buf), format, value);
  Utils_check_snprintf(written, static_cast<std::size_t>(limit) + 1, kSource, __LINE__, kFunction);
  return str(buf);
}

// Callers with optional parentheses ask for them when q > p - 1, and both operands are printed at
// p. Equal strength therefore gets parentheses on either side: a PLUS under a PLUS is printed at
// 13, 13 > 12 holds, and the text is "(a + b) + c" or "a + (b + c)", so the tree shape never rests
// on associativity. A TIMES under a PLUS tests 13 > 14 and stays bare: "a + b * c".
int PrinterWffCore::print_infix(Node* node, const char* op, int p, bool parens) {
  if (parens && !str("(")) return 0;
  // Without a left operand the operator is dropped too, and only the right operand is printed.
  if (node->left != nullptr) {
    if (!sub(node->left, p) || !str(" ") || !str(op) || !str(" ")) return 0;
  }
  if (!sub(node->right, p)) return 0;
  return parens ? str(")") : 1;
}

int PrinterWffCore::print_prefix(Node* node, const char* op, int p, bool parens) {
  if (parens && !str("(")) return 0;
  if (!str(op) || !sub(node->left, p)) return 0;
  return parens ? str(")") : 1;
}

// The argument starts again at strength 0 because the call's own parentheses enclose it: "next(a +
// b)". Connectives that always add parentheses still do: "next((a & b))".
int PrinterWffCore::print_call(const char* open, Node* arg) {
  return str(open) && sub(arg, 0) && str(")");
}

int PrinterWffCore::print_call2(const char* open, Node* a, const char* sep, Node* b) {
  return str(open) && sub(a, 0) && str(sep) && sub(b, 0) && str(")");
}

// The bounds hang under the right link and the formula under the left, so they are printed in the
// opposite order to the links: "EBF 1..3 p". The right link must be a node holding both bounds.
int PrinterWffCore::print_bounded_ctl(Node* node, const char* op, int q) {
  const bool parens = q > 7;
  Node* range = node->right;
  if (parens && !str("(")) return 0;
  if (!str(op) || !sub(range->left, 8) || !str("..") || !sub(range->right, 8) || !str(" ") ||
      !sub(node->left, 8)) {
    return 0;
  }
  return parens ? str(")") : 1;
}

// UNSIGNED_WORD over a list of bit expressions: word1(b1) :: word1(b2) ...
int PrinterWffCore::print_word_bits(Node* node, int q) {
  // The bits are joined by "::", which binds at 16, so the test matches the one for a
  // CONCATENATION node.
  const bool parens = q > 15;
  if (parens && !str("(")) return 0;
  bool first = true;
  for (Node* bits = node->left; bits != nullptr; bits = bits->right) {
    if (!str(first ? "word1(" : " :: word1(") || !sub(bits->left, 16) || !str(")")) return 0;
    first = false;
  }
  return parens ? str(")") : 1;
}

int PrinterWffCore::print_case(Node* node, int /*precedence*/) {
  // Only the head node picks the layout. An IFTHENELSE at the head prints as "?:", while one met
  // further down a CASE chain becomes a row like the others. Both layouts bring their own
  // delimiters, so the precedence is not needed.
  if (node->type == IFTHENELSE) {
    Node* branch = node->left;
    return str(" (") && sub(branch->left, 0) && str(" ? ") && sub(branch->right, 0) &&
           str(" : ") && sub(node->right, 0) && str(") ");
  }
  if (!str("case\n")) return 0;
  Node* rest = node;
  // Each chain node keeps one row in its left link, condition left and value right, and the next
  // node in its right link. For c1 : a, then c2 : b, then d, the loop prints two rows and leaves
  // rest at d.
  for (; is_case_chain(rest); rest = rest->right) {
    Node* branch = rest->left;
    if (!sub(branch->left, 0) || !str(" : ") || !sub(branch->right, 0) || !str(";\n")) return 0;
  }
  // What remains after the chain is the default, printed as "TRUE : d;". A failure node there
  // means that no default row is written.
  if (!node_is_failure(rest)) {
    if (!str("TRUE : ") || !sub(rest, 0) || !str(";\n")) return 0;
  }
  return str("esac");
}

// q is the strength the context demands: 0 adds no optional parentheses, and higher values put
// them around more operators. A null node prints nothing and counts as success.
int PrinterWffCore::print(Node* n, int q) {
  if (n == nullptr) return 1;
  if (n == node_no_value()) return str("*no value*");

  switch (n->type) {
  case FALSEEXP: return str("FALSE");
  case TRUEEXP: return str("TRUE");
  case SELF: return str("self");
  case BOOLEAN: return str("boolean");
  case INTEGER: return str("integer");
  case REAL: return str("real");
  case CONTINUOUS: return str("continuous");
  case NUMBER: return print_number(node_to_int(n->left), "%d");
  case ATOM:
    if (!str(node_ustring_text(n->left))) return 0;
    return n->right == nullptr ? 1 : print_number(node_to_int(n->right), "_%d");
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return str(node_word_to_string(environment(), n->left, n->type == NUMBER_SIGNED_WORD).c_str());
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP: return str(node_ustring_text(n->left));
  case FAILURE: {
    const Node* info = n->left;
    // Only a COLON node supplies a message. Null or another shape prints "Unknown", so the line
    // number still comes out.
    const char* message =
        (info != nullptr && info->type == COLON) ? node_ustring_text(info->left) : "Unknown";
    return str("FAILURE(\"") && str(message) && str("\", line ") &&
           print_number(node_to_int(n->right), "%d") && str(")");
  }
  case CONTEXT:
    if (!sub(n->right, 0)) return 0;
    return n->left == nullptr ? 1 : (str(" IN ") && sub(n->left, 0));
  case CONS:
    if (!sub(n->left, 0)) return 0;
    return n->right == nullptr ? 1 : (str(", ") && sub(n->right, 0));
  case ARRAY: return sub(n->left, 0) && str("[") && sub(n->right, 0) && str("]");
  case SCALAR: return str("{") && sub(n->left, 0) && str("}");
  case ARRAY_DEF: return str("[") && sub(n->left, 0) && str("]");
  case CONSTANTS: return str("CONSTANTS ") && sub(n->left, 0) && str(";");
  case ATTIME: return str("@") && sub(n->right, 0) && str("{") && sub(n->left, 0) && str("}");
  case DOT:
    if (n->left == nullptr) return sub(n->right, 0);
    return sub(n->left, 0) && str(".") && sub(n->right, 0);
  case BIT: return sub(n->left, 0) && print_number(node_to_int(n->right), ".%d");
  case BIT_SELECTION: {
    Node* bits = n->right;
    // 18 is above every threshold in this switch, the highest being q > 16, so a sum is printed as
    // "(a + b)[3 : 0]".
    return sub(n->left, 18) && str("[") && sub(bits->left, 0) && str(" : ") &&
           sub(bits->right, 0) && str("]");
  }
  case CASE:
  case IFTHENELSE: return print_case(n, q);

  case EU:
  case AU:
    // The operands are printed at 8 even inside the brackets: EX p gets parentheses, as 8 > 7, but
    // x = 1 does not, as 8 > 8 is false.
    return str(n->type == EU ? "E" : "A") && str(" [ ") && sub(n->left, 8) && str(" U ") &&
           sub(n->right, 8) && str(" ] ");
  case EBU:
  case ABU: {
    Node* ops = n->left;
    Node* range = n->right;
    return str(n->type == EBU ? "E" : "A") && str(" [ ") && sub(ops->left, 8) && str(" BU ") &&
           sub(range->left, 8) && str("..") && sub(range->right, 8) && str(" ") &&
           sub(ops->right, 8) && str(" ] ");
  }
  case MINU:
  case MAXU:
    return str(n->type == MINU ? "MIN" : "MAX") && str(" [ ") && sub(n->left, 8) && str(" , ") &&
           sub(n->right, 8) && str(" ] ");

  case NEXT: return print_call("next(", n->left);
  case SMALLINIT: return print_call("init(", n->left);
  case CAST_BOOL: return print_call("bool(", n->left);
  case CAST_WORD1: return print_call("word1(", n->left);
  case CAST_SIGNED: return print_call("signed(", n->left);
  case CAST_UNSIGNED: return print_call("unsigned(", n->left);
  case FLOOR: return print_call("floor(", n->left);
  case COUNT: return print_call("count(", n->left);
  case TYPEOF: return print_call("typeof(", n->left);
  case WSIZEOF: return print_call("sizeof(", n->left);
  case CAST_TOINT: return print_call("toint(", n->left);
  case EXTEND: return print_call2("extend(", n->left, " , ", n->right);
  case WAREAD: return print_call2("READ(", n->left, ", ", n->right);
  case UWCONST: return print_call2("uwconst(", n->left, ", ", n->right);
  case SWCONST: return print_call2("swconst(", n->left, ", ", n->right);
  case WRESIZE: return print_call2("resize(", n->left, ", ", n->right);
  case CONST_ARRAY: return print_call2("CONSTARRAY(", n->left, ", ", n->right);
  case WAWRITE: {
    Node* update = n->right;
    return str("WRITE(") && sub(n->left, 0) && str(", ") && sub(update->left, 0) && str(", ") &&
           sub(update->right, 0) && str(")");
  }
  case NFUNCTION:
  case NFUNCTION_TYPE: return sub(n->left, 0) && str("(") && sub(n->right, 0) && str(")");
  case WORDARRAY_TYPE:
    return str("array word[") && sub(n->left, 0) && str("] of ") && sub(n->right, 0);
  case INTARRAY_TYPE: return str("array integer of ") && sub(n->left, 0);
  case UNSIGNED_WORD:
    // The node type has two uses: a NUMBER on the left makes it a type such as "word[8]",
    // otherwise the left link is a list of bits.
    if (n->left != nullptr && n->left->type == NUMBER) {
      return str("word[") && sub(n->left, 0) && str("]");
    }
    return print_word_bits(n, q);
  case CAST_TO_UNSIGNED_WORD:
    return str("word[") && sub(n->right, 0) && str("](") && sub(n->left, 0) && str(")");

  case AND:
    // A missing operand counts as true. When one is missing, the other is printed in place of this
    // node, so it takes the outer q and not 6.
    if (n->left == nullptr && n->right == nullptr) return str("TRUE");
    if (n->left == nullptr) return sub(n->right, q);
    if (n->right == nullptr) return sub(n->left, q);
    return print_infix(n, "&", 6, true);
  case EQDEF: return print_infix(n, ":=", 1, q > 0);
  case TWODOTS: return print_infix(n, "..", 3, q > 2);
  // The 4 matters even though the parentheses are unconditional, because the operands are printed
  // at it. A comparison tests 4 > 8 and stays bare: "(x = 1 -> y = 2)".
  case IMPLIES: return print_infix(n, "->", 4, true);
  case IFF: return print_infix(n, "<->", 4, true);
  case XOR: return print_infix(n, "xor", 4, true);
  case XNOR: return print_infix(n, "xnor", 4, true);
  case OR: return print_infix(n, "|", 5, true);
  case SINCE: return print_infix(n, "S", 8, true);
  case UNTIL: return print_infix(n, "U", 8, true);
  case TRIGGERED: return print_infix(n, "T", 8, true);
  case RELEASES: return print_infix(n, "V", 8, true);

  case EX: return print_prefix(n, "EX ", 8, q > 7);
  case AX: return print_prefix(n, "AX ", 8, q > 7);
  case EF: return print_prefix(n, "EF ", 8, q > 7);
  case AF: return print_prefix(n, "AF ", 8, q > 7);
  case EG: return print_prefix(n, "EG ", 8, q > 7);
  case AG: return print_prefix(n, "AG ", 8, q > 7);
  case OP_NEXT: return print_prefix(n, " X ", 8, q > 7);
  case OP_PREC: return print_prefix(n, " Y ", 8, q > 7);
  case OP_NOTPRECNOT: return print_prefix(n, " Z ", 8, q > 7);
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE: {
    const char* name = n->type == OP_GLOBAL ? "G" : n->type == OP_FUTURE ? "F"
                       : n->type == OP_HISTORICAL ? "H" : "O";
    if (n->right == nullptr) return print_prefix(n, (std::string(" ") + name + " ").c_str(), 8, q > 7);
    Node* bound = n->right;
    return str(" ") && str(name) && str(" [") && sub(bound->left, 8) && str(",") &&
           sub(bound->right, 8) && str("] ") && sub(n->left, 8);
  }
  case VAR: return print_prefix(n, "VAR ", 8, q > 7);
  case IVAR: return print_prefix(n, "IVAR ", 8, q > 7);
  case FUN: return print_prefix(n, "FUN ", 8, q > 7);
  case EBF: return print_bounded_ctl(n, "EBF ", q);
  case EBG: return print_bounded_ctl(n, "EBG ", q);
  case ABF: return print_bounded_ctl(n, "ABF ", q);
  case ABG: return print_bounded_ctl(n, "ABG ", q);

  case EQUAL: return print_infix(n, "=", 9, q > 8);
  case NOTEQUAL: return print_infix(n, "!=", 9, q > 8);
  case LT: return print_infix(n, "<", 9, q > 8);
  case GT: return print_infix(n, ">", 9, q > 8);
  case LE: return print_infix(n, "<=", 9, q > 8);
  case GE: return print_infix(n, ">=", 9, q > 8);
  case SETIN: return print_infix(n, "in", 10, q > 9);
  case UNION: return print_infix(n, "union", 11, q > 10);
  case LSHIFT: return print_infix(n, "<<", 12, q > 11);
  case RSHIFT: return print_infix(n, ">>", 12, q > 11);
  case LROTATE: return print_infix(n, "<<<", 12, q > 11);
  case RROTATE: return print_infix(n, ">>>", 12, q > 11);
  case PLUS:
  case MINUS: {
    const char* op = n->type == PLUS ? "+" : "-";
    // A null right link makes this a sign, which binds at 17 instead of 13. Over a sum it prints
    // "-(a + b)", as 17 > 12.
    if (n->right == nullptr) return print_prefix(n, op, 17, q > 16);
    return print_infix(n, op, 13, q > 12);
  }
  case MOD: return print_infix(n, "mod", 14, q > 13);
  case TIMES: return print_infix(n, "*", 15, q > 14);
  case DIVIDE: return print_infix(n, "/", 15, q > 14);
  case CONCATENATION: return print_infix(n, "::", 16, q > 15);
  case NOT: return print_prefix(n, "!", 17, q > 16);
  case UMINUS: {
    const Node* arg = n->left;
    // If a literal with its sign bit set starts with a minus of its own, a second minus directly
    // before it would give "--", which opens a comment in SMV. The space keeps them apart.
    const bool spaced = arg != nullptr && arg->type == NUMBER_SIGNED_WORD &&
                        node_word_sign_bit(arg->left);
    return print_prefix(n, spaced ? "- " : "-", 17, q > 16);
  }
  default:
    // A node type added to the core range needs a case above, or printing it ends in this error.
    node_internal_error(environment(), "printer_wff_core_print_node: not supported type = %d",
                        n->type);
  }
}

PrinterBase* PrinterWffCore_create(PellumEnv* env, const char* name) {
  return new PrinterWffCore(env, name);
}
