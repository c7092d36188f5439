// The check of expression kinds: which operators an expression may contain
// where the grammar wraps it as a simple, next, LTL or CTL expression.
//
// A walk from the root, left child before right, carrying the kind; the
// operands of ordinary operators are checked with the kind lowered (CTL and
// LTL become simple and next), so temporal operators may only nest inside
// temporal and Boolean connectives. Sub-expressions that are wrappers of their
// own (function arguments, array indices, bit selections) were checked when
// they were reduced and are not entered.
#include "checker/core/parser/parserInt.h"

#include "checker/core/node/Node.h"

namespace {

int lowered(int kind) {
  if (kind == PARSER_EXPR_CTL) return PARSER_EXPR_SIMPLE;
  if (kind == PARSER_EXPR_LTL) return PARSER_EXPR_NEXT;
  return kind;
}

bool reject(const Node* n, const char* message) {
  pellum_yyerror_lined(message, node_get_lineno(n));
  return false;
}

bool check(const Node* n, int kind) {
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
    case FAILURE: case ARRAY: case TWODOTS: case FALSEEXP: case TRUEEXP: case SELF:
    case ATOM: case NUMBER: case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case BIT_SELECTION: case UWCONST:
    case SWCONST: case NFUNCTION: case COUNT:
      return true;

    case EU: case AU:
      if (kind != PARSER_EXPR_CTL) return reject(n, "unexpected CTL operator");
      return check(node_get_left(n), PARSER_EXPR_CTL) && check(node_get_right(n), PARSER_EXPR_CTL);

    case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG:
      if (kind != PARSER_EXPR_CTL) return reject(n, "unexpected CTL operator");
      return check(node_get_left(n), PARSER_EXPR_CTL);

    case UNTIL: case SINCE:
      if (kind != PARSER_EXPR_LTL) return reject(n, "unexpected LTL operator");
      return check(node_get_left(n), PARSER_EXPR_LTL) && check(node_get_right(n), PARSER_EXPR_LTL);

    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE:
      if (kind != PARSER_EXPR_LTL) return reject(n, "unexpected LTL operator");
      return check(node_get_left(n), PARSER_EXPR_LTL);

    case NEXT:
      if (kind != PARSER_EXPR_NEXT && kind != PARSER_EXPR_LTL) {
        return reject(n, "unexpected 'next' operator");
      }
      return check(node_get_left(n), PARSER_EXPR_SIMPLE);

    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      return check(node_get_left(n), kind) && check(node_get_right(n), kind);

    case NOT: case UMINUS: case FLOOR:
      return check(node_get_left(n), kind);

    case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT: case GT:
    case LE: case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES:
    case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION:
    case EXTEND: case WAREAD: case WAWRITE: case WRESIZE: case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      return check(node_get_left(n), lowered(kind)) && check(node_get_right(n), lowered(kind));

    case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF:
    case CAST_TOINT: case TYPEOF:
      return check(node_get_left(n), lowered(kind));

    default:
      return false;
  }
}

}  // namespace

bool parser_check_expr_kind(Node* expr, int kind) { return check(expr, kind); }
