// The core SMV type rules. Every rule follows one frame: the memo key is
// the expression (or CONTEXT(context, expression)); a memoised type is
// answered at once; operands are typed first and an operand of the error
// type makes the result the error type without a message; a violation goes
// to the handler, whose answer selects the error type or the rule's warning
// result; the result is memoised under the key.
#include "checker/core/compile/type_checking/checkers/CheckerCore.h"

#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/type_checking/checkers/checkerInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// Computes the type of an SMV expression by trying families of rules on its node, and writes the
// message when a rule is broken. check_expression goes through the memo to check_node, and
// operands come back in through check_operand, so typing is a recursion over the tree. Names lead
// to check_identifier, which may go on into define bodies and actual parameters;
// defines_in_progress_ stops a define that reaches itself. A broken rule calls viol_handler, which
// asks for the operand types again to print them and whose answer can let the rule go on with a
// warning result.
constexpr const char* kSource = "core/compile/type_checking/checkers/CheckerCore";

// Null counts as an error too, so a rule that has passed this test can use the type without a null
// check.
bool is_error(const SymbType* t) { return t == nullptr || SymbType_is_error(t); }

// Does not test for null, so callers rule it out first.
bool is_number_type(const SymbType* t) {
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t);
}

// Null is allowed because SymbType_get_greater gives null when two types have no greater one, and
// the rules pass its result straight in.
bool is_arith_type(const SymbType* t) { return t != nullptr && (is_number_type(t) || SymbType_is_word(t)); }

// Valid only for word constants, whose left child carries a WordNumber pointer instead of a node.
int word_constant_width(const Node* n) {
  return WordNumber_get_width(node_to_ptr<WordNumber>(node_get_left(n)));
}

// The width held by a word type node: UNSIGNED_WORD(NUMBER) or a booleanized
// word whose right child is the NUMBER width.
int word_type_node_width(const Node* n) {
  // For UNSIGNED_WORD(NUMBER 8) the left child answers 8. Any other left child means that the
  // width sits on the right, and without a right child the answer is 0.
  Node* l = node_get_left(n);
  if (l != nullptr && node_get_type(l) == NUMBER) return node_get_int(l);
  Node* r = node_get_right(n);
  return r != nullptr ? node_get_int(r) : 0;
}

// Gives null for a node without a fixed symbol; print_operator then tries its own cases and in the
// end prints the whole expression.
const char* operator_text(int type) {
  switch (type) {
    case EU: return "E-U";
    case AU: return "A-U";
    case EBU: return "EBU";
    case ABU: return "ABU";
    case MINU: return "MIN";
    case MAXU: return "MAX";
    case CONS: return ",";
    case EQDEF: return ":=";
    case TWODOTS: return "..";
    case COLON: return ":";
    case IMPLIES: return "->";
    case IFF: return "<->";
    case OR: return "|";
    case XOR: return "xor";
    case XNOR: return "xnor";
    case AND: return "&";
    case NOT: return "!";
    case EX: return "EX";
    case AX: return "AX";
    case EF: return "EF";
    case AF: return "AF";
    case EG: return "EG";
    case AG: return "AG";
    case SINCE: return "S";
    case UNTIL: return "U";
    case TRIGGERED: return "T";
    case RELEASES: return "V";
    case EBF: return "EBF";
    case EBG: return "EBG";
    case ABF: return "ABF";
    case ABG: return "ABG";
    case OP_NEXT: return "X";
    case OP_GLOBAL: return "G";
    case OP_FUTURE: return "F";
    case OP_PREC: return "Y";
    case OP_NOTPRECNOT: return "Z";
    case OP_HISTORICAL: return "H";
    case OP_ONCE: return "O";
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case UNION: return "union";
    case SETIN: return "in";
    case MOD: return "mod";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case UMINUS: return "unary -";
    case NEXT: return "NEXT";
    case LSHIFT: return "<<";
    case RSHIFT: return ">>";
    case LROTATE: return "<<<";
    case RROTATE: return ">>>";
    case BIT_SELECTION: return "[ : ]";
    case CONCATENATION: return "::";
    case CAST_BOOL: return "bool";
    case CAST_WORD1: return "word1";
    case CAST_SIGNED: return "signed";
    case CAST_UNSIGNED: return "unsigned";
    case EXTEND: return "extend";
    case WAREAD: return "READ";
    case WAWRITE: return "WRITE";
    case WRESIZE: return "resize";
    case WSIZEOF: return "sizeof";
    case CAST_TOINT: return "toint";
    case FLOOR: return "floor";
    case CONST_ARRAY: return "CONSTARRAY";
    case TYPEOF: return "typeof";
    case CAST_TO_UNSIGNED_WORD: return "to_unsigned_word";
    default: return nullptr;
  }
}

// Picks nodes whose message shows one operand type, that of the left child. The ranges depend on
// the numeric order of the node types, so a type inserted between EX and AG, EBF and OP_ONCE, or
// CAST_BOOL and EXTEND would be reported as unary too.
bool is_unary_message_node(int t) {
  return t == NOT || (t >= EX && t <= AG) || (t >= EBF && t <= OP_ONCE) ||
         (t >= CAST_BOOL && t <= EXTEND) || t == WSIZEOF || t == CAST_TOINT || t == FLOOR ||
         t == TYPEOF;
}

}  // namespace

CheckerCore::CheckerCore(PellumEnv* env, const char* name, int low, int count)
    : CheckerBase(env, name, low, count) {}

// Start 129 and count 126 cover the node types 129 to 254 (129 + 126 - 1). viol_handler tests
// against the same upper end, so the two have to change together.
CheckerCore* CheckerCore_create(PellumEnv* env) {
  return new CheckerCore(env, "Core SMV Type Checker", 129, 126);
}

SymbType* checker_core_check_expr(CheckerBase* self, Node* expr, Node* context) {
  return self->check_expression(expr, context);
}

bool checker_core_viol_handler(CheckerBase* self, int kind, Node* expr) {
  return self->viol_handler(kind, expr);
}

// Keeps the rules behind the memo; calling check_node directly would type a shared subexpression
// again at each use.
SymbType* CheckerCore::check_expression(Node* expr, Node* context) {
  return memoized_check(expr, context);
}

// The locals every family of rules reads (see check_node).
// A node to check, with what every rule reads of the environment, looked
// up once per node rather than once per family of rules tried (the shared
// types are found by name in the environment).
struct CheckerCore::NodeCheck {
  Node* expr;
  // Handed on to the operands unchanged, except where a CONTEXT node, a parameter or a define body
  // replaces it.
  Node* context;
  // Read only by the rule for NEXT and SMALLINIT, to see whether its shared key is a different
  // one.
  Node* key;
  PellumEnv* env;
  TypeChecker* tc;
  SymbTable* st;
  // Returned both for an operand that failed and for a violation that counts as an error.
  SymbType* error;
  SymbType* boolean;
  SymbType* integer;
};

// The rules of check_node, one function per operator family; each gives
// std::nullopt for a node of another family.
#define CHECKER_CORE_RULE_LOCALS                                                      \
  [[maybe_unused]] Node* const expr = c.expr;                                         \
  [[maybe_unused]] Node* const context = c.context;                                   \
  [[maybe_unused]] Node* const key = c.key;                                           \
  [[maybe_unused]] PellumEnv* env = c.env;                                            \
  [[maybe_unused]] TypeChecker* tc = c.tc;                                            \
  [[maybe_unused]] SymbTable* st = c.st;                                              \
  [[maybe_unused]] SymbType* const error = c.error;                                   \
  [[maybe_unused]] SymbType* const boolean = c.boolean;                               \
  [[maybe_unused]] SymbType* const integer = c.integer;                               \
  [[maybe_unused]] const int type = node_get_type(expr);                              \
  [[maybe_unused]] Node* left = node_get_left(expr);                                  \
  [[maybe_unused]] Node* right = node_get_right(expr);                                \
  [[maybe_unused]] const int max_width = WordNumber_max_width();                      \
  [[maybe_unused]] auto operand = [&](Node* e) { return check_operand(e, context); }; \
  /* Reports the violation and gives the error type or the warning result. */         \
  [[maybe_unused]] auto viol = [&](int kind, SymbType* warning_result) {              \
    return violation(kind, expr, context) ? error : warning_result;                   \
  }

// Constants, leaves and type nodes.
std::optional<SymbType*> CheckerCore::check_leaf(const NodeCheck& c) {
  // The macro copies the members of c into locals, so a rule may reuse the name c, as check_set
  // does. It also reads both children of every node, although a leaf may hold a value there
  // instead of a node; left and right may be followed only inside a case that knows their meaning.
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case FAILURE: case FALSEEXP: case TRUEEXP: case BIT:
      return boolean;
    case NUMBER: case INTEGER:
      return integer;
    case REAL: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return SymbTable_get_real_type(env);
    case NUMBER_UNSIGNED_WORD:
      return SymbTable_get_unsigned_word_type(env, word_constant_width(expr));
    case NUMBER_SIGNED_WORD:
      return SymbTable_get_signed_word_type(env, word_constant_width(expr));
    case UNSIGNED_WORD:
      // The width comes from a type node here, not from the value of a constant, hence the other
      // helper.
      return SymbTable_get_unsigned_word_type(env, word_type_node_width(expr));
    case SIGNED_WORD:
      return SymbTable_get_signed_word_type(env, word_type_node_width(expr));
    case TWODOTS:
      // A range such as 1..5 stands for the set of its integers, so its type is a set type and not
      // integer.
      return SymbTable_get_integer_set_type(env);
    case SELF:
      return error;
    case WORDARRAY_TYPE: {
      SymbType* sub = operand(right);
      if (is_error(sub)) return error;
      // The left child is read as a plain integer and not typed as an operand; only the element
      // type on the right can fail.
      return SymbTable_get_wordarray_type(env, node_get_int(left), sub);
    }
    case INTARRAY_TYPE: {
      SymbType* sub = operand(left);
      if (is_error(sub) || SymbType_is_enum(sub)) return error;
      return SymbTable_get_intarray_type(env, sub);
    }
    case CONST_ARRAY: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // The left child gives the array type, which is also the type of the whole expression. The
      // right child only has to be typable at this point.
      return SymbType_is_wordarray(x) || SymbType_is_intarray(x) ? x : error;
    }
    case TYPEOF:
      return operand(left);
    default: break;
  }
  return std::nullopt;
}

// Identifiers.
std::optional<SymbType*> CheckerCore::check_identifier_node(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case ATOM: case DOT: case ARRAY:
      return check_identifier(expr, context);
    case CONTEXT: {
      // The node's own context replaces the one passed in, so its body is resolved where the
      // CONTEXT node says and not where it is used.
      SymbType* body = check_operand(right, left);
      return body;
    }
    case NEXT: case SMALLINIT: {
      // The node passed in need not be the shared one. Looking up the shared node's key as well
      // lets separate copies of the same NEXT expression use one computed type.
      Node* shared_key = TypeChecker_make_key(tc, NodeMgr_share_node(
          PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), expr), context);
      SymbType* memo = TypeChecker_lookup_memoized_type(tc, shared_key);
      if (memo != nullptr) return memo;
      SymbType* x = operand(left);
      // memoized_check stores the result under key, so an extra entry is needed only when the
      // shared key differs.
      if (shared_key != key) TypeChecker_memoize_type(tc, shared_key, x);
      return x;
    }
    default: break;
  }
  return std::nullopt;
}

// Boolean and bitwise operators.
std::optional<SymbType*> CheckerCore::check_logical(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // Word types are compared by pointer, which works only because equal types share one object.
      // Both width and sign have to agree: two unsigned 8-bit words give that same type, while 8
      // bits against 4 is a violation.
      if ((SymbType_is_boolean(x) && SymbType_is_boolean(y)) || (SymbType_is_word(x) && x == y)) return x;
      return viol(checker_back_comp_kind(x, y), x);
    }
    case AND: {
      // A missing side is no error: the other side's type is the result, and with both missing the
      // conjunction is boolean, like an empty list of constraints.
      SymbType* x = left != nullptr ? operand(left) : nullptr;
      SymbType* y = right != nullptr ? operand(right) : nullptr;
      if ((x != nullptr && is_error(x)) || (y != nullptr && is_error(y))) return error;
      if (x == nullptr) return y != nullptr ? y : boolean;
      if (y == nullptr) return x;
      if ((SymbType_is_boolean(x) && SymbType_is_boolean(y)) || (SymbType_is_word(x) && x == y)) return x;
      if (SymbType_is_statement(x) && SymbType_is_statement(y)) return x;
      auto bool_or_stmt = [](const SymbType* t) { return SymbType_is_boolean(t) || SymbType_is_statement(t); };
      // Pairs of the same kind have returned by now, so this is one boolean with one statement,
      // and the mix counts as boolean.
      if (bool_or_stmt(x) && bool_or_stmt(y)) return boolean;
      return viol(checker_back_comp_kind(x, y), x);
    }
    case NOT: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // On a word the operator works bit by bit, so width and sign are kept.
      if (SymbType_is_boolean(x) || SymbType_is_word(x)) return x;
      return viol(checker_back_comp_kind(x), x);
    }
    default: break;
  }
  return std::nullopt;
}

// Temporal operators.
std::optional<SymbType*> CheckerCore::check_temporal(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG:
    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // Relies on the bounded operators having adjacent node types from EBF to ABG; the other
      // operators of this case have no range to check.
      const bool bounded = type >= EBF && type <= ABG;
      if (bounded && right != nullptr) {
        Node* low = checker_eval_to_constant(st, node_get_left(right), context);
        Node* high = checker_eval_to_constant(st, node_get_right(right), context);
        // Both bounds must reduce to constants with 0 <= low <= high: 2..5 passes, while 5..2 and
        // -1..3 are reported. If that is only a warning, the operand is still checked below.
        if (low == nullptr || high == nullptr || node_get_int(low) < 0 ||
            node_get_int(low) > node_get_int(high)) {
          if (violation(TC_VIOLATION_INVALID_RANGE, expr, context)) return error;
        }
      }
      if (SymbType_is_boolean(x)) return boolean;
      return viol(checker_back_comp_kind(x), x);
    }
    case EU: case AU: case SINCE: case UNTIL: case MINU: case MAXU: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      if (SymbType_is_boolean(x) && SymbType_is_boolean(y)) return boolean;
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    case EBU: case ABU: {
      // The right child holds the range, so the two operands sit as a pair in the left child.
      SymbType* x = operand(node_get_left(left));
      SymbType* y = operand(node_get_right(left));
      if (is_error(x) || is_error(y)) return error;
      if (right != nullptr) {
        Node* low = checker_eval_to_constant(st, node_get_left(right), context);
        Node* high = checker_eval_to_constant(st, node_get_right(right), context);
        if (low == nullptr || high == nullptr || node_get_int(low) < 0 ||
            node_get_int(low) > node_get_int(high)) {
          if (violation(TC_VIOLATION_INVALID_RANGE, expr, context)) return error;
        }
      }
      if (SymbType_is_boolean(x) && SymbType_is_boolean(y)) return boolean;
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    default: break;
  }
  return std::nullopt;
}

// Relational operators.
std::optional<SymbType*> CheckerCore::check_relational(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case EQUAL: case NOTEQUAL: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // Two arrays of the same kind are settled by SymbType_equals alone and never reach the test
      // for a greater type.
      if ((SymbType_is_array(x) && SymbType_is_array(y)) ||
          (SymbType_is_intarray(x) && SymbType_is_intarray(y)) ||
          (SymbType_is_wordarray(x) && SymbType_is_wordarray(y))) {
        return SymbType_equals(x, y) ? boolean : error;
      }
      SymbType* g = SymbType_get_greater(x, y);
      // The operands may differ in type as long as one greater type covers both and it is one of
      // the value types listed here. A null result means that they cannot be compared.
      if (g != nullptr && (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) ||
                           is_number_type(g) || SymbType_is_boolean(g))) {
        return boolean;
      }
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    case LT: case GT: case LE: case GE: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // Ordering exists for numbers and words only, so a boolean greater type, which EQUAL
      // accepts, is a violation here.
      if (is_arith_type(SymbType_get_greater(x, y))) return boolean;
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    default: break;
  }
  return std::nullopt;
}

// Arithmetic.
std::optional<SymbType*> CheckerCore::check_arithmetic(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      SymbType* x = operand(left);
      // With no right operand the left type stands in for both, so the rest of the rule needs no
      // unary case.
      SymbType* y = right != nullptr ? operand(right) : x;
      if (is_error(x) || is_error(y)) return error;
      SymbType* g = SymbType_get_greater(x, y);
      // The result is the greater type and not simply the left one, so the order of the operands
      // does not decide it.
      if (is_arith_type(g)) return g;
      return viol(checker_back_comp_kind(x, y), x);
    }
    case UMINUS: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      if (is_arith_type(x)) return x;
      return viol(checker_back_comp_kind(x), x);
    }
    case MOD: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // Stricter than the other arithmetic: both types must be the same object, so words need
      // equal width and sign, and reals are refused.
      if (x == y && (SymbType_is_word(x) || SymbType_is_integer(x))) return x;
      return viol(checker_back_comp_kind(x, y), x);
    }
    case FLOOR: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // Integers are accepted along with reals and continuous values, and the result is integer
      // for all of them.
      if (is_number_type(x)) return integer;
      return viol(checker_back_comp_kind(x), x);
    }
    case CAST_TOINT: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      if (SymbType_is_word(x) || SymbType_is_boolean(x) || SymbType_is_integer(x)) return integer;
      // The handler's answer is ignored: this cast has no warning result, so the type is the error
      // type even if only a warning was printed. WSIZEOF and COUNT do the same.
      violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
      return error;
    }
    case WSIZEOF: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      if (SymbType_is_word(x)) return integer;
      violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
      return error;
    }
    case COUNT: {
      // The list may end in null or in a bare last element, so both CONS(a, CONS(b, null)) and
      // CONS(a, b) are walked. The break below is needed for the bare form, since the right child
      // of b belongs to b and not to the list.
      for (Node* it = left; it != nullptr; it = node_get_right(it)) {
        Node* elem = node_get_type(it) == CONS ? node_get_left(it) : it;
        SymbType* t = operand(elem);
        if (is_error(t)) return error;
        if (!SymbType_is_boolean(t)) {
          violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
          return error;
        }
        if (node_get_type(it) != CONS) break;
      }
      return integer;
    }
    default: break;
  }
  return std::nullopt;
}

// Sets and lists.
std::optional<SymbType*> CheckerCore::check_set(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case UNION: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // Single values are lifted to set types first, so a value can be joined with a set: an
      // integer and an integer set meet as two integer sets. A lift that gives null ends as a
      // violation.
      SymbType* sx = SymbType_make_set_type(x);
      SymbType* sy = SymbType_make_set_type(y);
      SymbType* c = sx != nullptr && sy != nullptr ? SymbType_get_common_type(sx, sy) : nullptr;
      if (c != nullptr) return c;
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    case SETIN: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      SymbType* sx = SymbType_make_set_type(x);
      SymbType* sy = SymbType_make_set_type(y);
      // It is enough that a greater set type exists for the two; they need not be equal.
      if (sx != nullptr && sy != nullptr && SymbType_get_greater(sx, sy) != nullptr) return boolean;
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    case CONS: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // The last cell has no right child and takes its element's type. Longer lists fold from the
      // right: for three elements, the common type of the last two is joined with the first.
      if (right == nullptr) return x;
      SymbType* y = operand(right);
      if (is_error(y)) return error;
      SymbType* c = SymbType_get_common_type(x, y);
      if (c != nullptr) return c;
      violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
      return error;
    }
    case EQDEF: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // A set on the right offers a choice of values, so its element type is what has to fit: an
      // integer variable can be assigned from an integer set. The conversion goes towards the left
      // side only, as the assigned variable's type is fixed.
      SymbType* c = SymbType_convert_right_to_left(x, SymbType_is_set(y) ? SymbType_make_from_set_type(y) : y);
      if (c != nullptr && (SymbType_is_enum(c) || SymbType_is_word(c) || SymbType_is_wordarray(c) ||
                           is_number_type(c) || SymbType_is_intarray(c) || SymbType_is_boolean(c))) {
        return boolean;
      }
      return viol(checker_back_comp_kind(x, y), boolean);
    }
    case CASE: case IFTHENELSE:
      return check_case(expr, context);
    default: break;
  }
  return std::nullopt;
}

// Words.
std::optional<SymbType*> CheckerCore::check_word(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      // The amount may be an integer or an unsigned word of any width, independent of the width of
      // the shifted word.
      if (!SymbType_is_word(x) || !(SymbType_is_integer(y) || SymbType_is_unsigned_word(y))) {
        violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
        return error;
      }
      // Stays -1 when the amount is not a literal, and then the width test below cannot fire.
      long amount = -1;
      if (node_get_type(right) == NUMBER) {
        amount = node_get_int(right);
      } else if (node_get_type(right) == NUMBER_UNSIGNED_WORD) {
        amount = static_cast<long>(WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(node_get_left(right))));
      } else if (node_get_type(right) == NUMBER_SIGNED_WORD) {
        amount = static_cast<long>(WordNumber_get_signed_value(node_to_ptr<WordNumber>(node_get_left(right))));
      }
      // The full width is still allowed: for an 8-bit word an amount of 8 passes and 9 is
      // reported.
      if (amount > SymbType_get_word_width(x)) {
        if (violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, expr, context)) return error;
      }
      return x;
    }
    case BIT_SELECTION: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // The bounds are evaluated and not just typed, because the width of the result depends on
      // their values. The right child is the pair of high and low.
      Node* high = checker_eval_to_constant(st, node_get_left(right), context);
      Node* low = checker_eval_to_constant(st, node_get_right(right), context);
      SymbType* uw1 = SymbTable_get_unsigned_word_type(env, 1);
      if (high == nullptr || low == nullptr) return viol(TC_VIOLATION_CONSTANT_EXPECTED, uw1);
      if (!SymbType_is_word(x)) return viol(TC_VIOLATION_TYPE_MANDATORY, uw1);
      const int h = node_get_int(high);
      const int l = node_get_int(low);
      // For an 8-bit word [7:4] passes, while [8:0] exceeds the top bit 7 and [2:5] has its ends
      // reversed.
      if (l < 0 || h < l || h >= SymbType_get_word_width(x)) {
        return viol(TC_VIOLATION_OUT_OF_WORD_WIDTH, uw1);
      }
      // Both ends are included, so [7:4] gives 7 - 4 + 1 = 4 bits. The result is unsigned even
      // when the operand is signed.
      return SymbTable_get_unsigned_word_type(env, h - l + 1);
    }
    case CONCATENATION: {
      SymbType* x = operand(left);
      SymbType* y = operand(right);
      if (is_error(x) || is_error(y)) return error;
      if (SymbType_is_word(x) && SymbType_is_word(y)) {
        // The widths add up, 8 and 4 giving 12, and the result is unsigned whatever the signs of
        // the operands.
        return SymbTable_get_unsigned_word_type(env, SymbType_get_word_width(x) + SymbType_get_word_width(y));
      }
      violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
      return error;
    }
    case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // Each cast takes only the sources listed for it. CAST_SIGNED and CAST_UNSIGNED keep the
      // width and change the sign, so a word that already has the target sign is a violation.
      if (type == CAST_BOOL && (SymbType_is_unsigned_word_1(x) || SymbType_is_integer(x))) return boolean;
      if (type == CAST_WORD1 && SymbType_is_boolean(x)) return SymbTable_get_unsigned_word_type(env, 1);
      if (type == CAST_SIGNED && SymbType_is_unsigned_word(x)) {
        return SymbTable_get_signed_word_type(env, SymbType_get_word_width(x));
      }
      if (type == CAST_UNSIGNED && SymbType_is_signed_word(x)) {
        return SymbTable_get_unsigned_word_type(env, SymbType_get_word_width(x));
      }
      violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
      return error;
    }
    case EXTEND: case WRESIZE: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // Used as the warning result where no width can be derived, so that the expression around it
      // still gets a word type.
      SymbType* uw1 = SymbTable_get_unsigned_word_type(env, 1);
      if (!SymbType_is_word(x)) return viol(TC_VIOLATION_TYPE_MANDATORY, uw1);
      Node* amount = checker_eval_to_constant(st, right, context);
      if (amount == nullptr) {
        violation(TC_VIOLATION_CONSTANT_EXPECTED, expr, context);
        return error;
      }
      const long k = node_get_int(amount);
      // EXTEND adds to the operand's width and WRESIZE replaces it: for an 8-bit word an amount of
      // 4 gives 12 and 4 bits.
      const long width = type == EXTEND ? SymbType_get_word_width(x) + k : k;
      // Extending by 0 is allowed and leaves the width alone, whereas resizing to 0 is refused, as
      // a word has at least one bit.
      const bool in_range = type == EXTEND ? (k >= 0 && width <= max_width) : (k >= 1 && k <= max_width);
      if (!in_range) return viol(TC_VIOLATION_OUT_OF_WORD_WIDTH, uw1);
      // The sign of the operand is kept. The casts to int come after the range test, which has
      // bounded the width by max_width.
      return SymbType_is_signed_word(x) ? SymbTable_get_signed_word_type(env, static_cast<int>(width))
                                        : SymbTable_get_unsigned_word_type(env, static_cast<int>(width));
    }
    case UWCONST: case SWCONST: {
      // Both children must reduce to constants, but the resulting type follows from the width
      // alone.
      Node* value = checker_eval_to_constant(st, left, context);
      Node* width = checker_eval_to_constant(st, right, context);
      if (value == nullptr || width == nullptr) {
        violation(TC_VIOLATION_CONSTANT_EXPECTED, expr, context);
        return error;
      }
      const int w = node_get_int(width);
      if (w < 1 || w > max_width) {
        violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, expr, context);
        return error;
      }
      return type == UWCONST ? SymbTable_get_unsigned_word_type(env, w)
                             : SymbTable_get_signed_word_type(env, w);
    }
    case CAST_TO_UNSIGNED_WORD: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      SymbType* uw1 = SymbTable_get_unsigned_word_type(env, 1);
      if (!SymbType_is_integer(x)) return viol(TC_VIOLATION_TYPE_MANDATORY, uw1);
      // The width is part of the result type, so it has to be known during the check and cannot be
      // an ordinary expression.
      Node* width = checker_eval_to_constant(st, right, context);
      if (width == nullptr) {
        violation(TC_VIOLATION_CONSTANT_EXPECTED, expr, context);
        return error;
      }
      return SymbTable_get_unsigned_word_type(env, node_get_int(width));
    }
    default: break;
  }
  return std::nullopt;
}

// Arrays.
std::optional<SymbType*> CheckerCore::check_array(const NodeCheck& c) {
  CHECKER_CORE_RULE_LOCALS;
  switch (type) {
    case WAREAD: case WAWRITE: {
      SymbType* x = operand(left);
      if (is_error(x)) return error;
      // READ has the address itself as its right child, WRITE a pair of address and value.
      Node* address = type == WAREAD ? right : node_get_left(right);
      SymbType* a = operand(address);
      if (is_error(a)) return error;
      SymbType* element = nullptr;
      if (SymbType_is_wordarray(x)) {
        if (!SymbType_is_unsigned_word(a)) return error;
        // The address must have exactly the array's address width: with 4 address bits a 5-bit
        // address is reported, even if its value would fit.
        if (SymbType_get_word_width(a) != SymbType_get_wordarray_awidth(x)) {
          violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, expr, context);
          return error;
        }
        element = SymbType_get_wordarray_subtype(x);
      } else if (SymbType_is_intarray(x)) {
        if (!SymbType_is_integer(a)) return error;
        element = SymbType_get_intarray_subtype(x);
      } else {
        violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
        return error;
      }
      // A read has the element's type. A write goes on to compare the value with the element type
      // and gives the array's type, so its result can be read or written again.
      if (type == WAREAD) return element;
      SymbType* v = operand(node_get_right(right));
      if (is_error(v) || !SymbType_equals(v, element)) return error;
      return x;
    }
    case ARRAY_DEF: {
      // Starts at null and is folded over the elements from the first one on. If it is still null
      // after the loop the list was empty, and no element type can be given.
      SymbType* common = nullptr;
      int n = 0;
      for (Node* it = left; it != nullptr; it = node_get_right(it), ++n) {
        SymbType* t = operand(node_get_left(it));
        if (is_error(t)) return error;
        common = common == nullptr ? t : SymbType_get_common_type(common, t);
        if (common == nullptr) return error;
      }
      if (common == nullptr) return error;
      // Bounds count from 0, so three elements give n = 3 and an array 0..2.
      return SymbTable_get_array_type(common, 0, n - 1);
    }
    case NFUNCTION: return check_function_call(expr, context);
    default:
      break;
  }
  return std::nullopt;
}

#undef CHECKER_CORE_RULE_LOCALS

// Looks up the shared types once and asks the families in turn until one knows the node type. The
// result is not stored here; memoized_check does that with whatever comes back.
SymbType* CheckerCore::check_node(Node* expr, Node* context, Node* key) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  const NodeCheck c{expr,
                    context,
                    key,
                    env,
                    tc,
                    TypeChecker_get_symb_table(tc),
                    SymbTable_get_error_type(env),
                    SymbTable_get_boolean_type(env),
                    SymbTable_get_integer_type(env)};
  // No node type appears in two families, so their order does not affect the result. A type added
  // to two of them would be answered by the first. An optional that holds a value ends the search,
  // even if that value is a null pointer.
  for (auto family : {&CheckerCore::check_leaf, &CheckerCore::check_identifier_node, &CheckerCore::check_logical,
                      &CheckerCore::check_temporal, &CheckerCore::check_relational, &CheckerCore::check_arithmetic,
                      &CheckerCore::check_set, &CheckerCore::check_word, &CheckerCore::check_array}) {
    if (std::optional<SymbType*> t = (this->*family)(c)) return *t;
  }
  // No rule: VAR, BOOLEAN, SCALAR, the WFF wrappers, T, V, COLON, type
  // declarations and the other nodes that never reach a type check.
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "*** type_checker_check_expression:\n");
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                         "*** UNABLE TO HANDLE EXPRESSION: %N\n", expr);
  // No return follows, so this relies on the macro not giving control back.
  PELLUM_INVALID_CODE(kSource);
}

// The order of the tests matters: indexing of an array value, then the two failures, then the
// kinds of symbol. The last return takes the name for a variable, so a new kind of symbol needs
// its test above it.
SymbType* CheckerCore::check_identifier(Node* expr, Node* context) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  SymbTable* st = TypeChecker_get_symb_table(tc);
  SymbType* const error = SymbTable_get_error_type(env);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, expr, context);
  const bool defined = SymbLookup_is_defined(lookup);
  // An element that is itself a declared symbol, such as a[2], resolves as a name and skips this.
  // Otherwise the node is an index into a value, and it has to be caught before the report for
  // undefined names below.
  if (node_get_type(expr) == ARRAY && !defined) {
    // An index expression over an array value.
    SymbType* x = check_expression(node_get_left(expr), context);
    SymbType* i = check_operand(node_get_right(expr), context);
    if (is_error(x) || is_error(i)) return error;
    if (SymbType_is_array(x) &&
        (SymbType_is_boolean(i) || SymbType_is_integer(i) || SymbType_is_word(i))) {
      return SymbType_get_array_subtype(x);
    }
    violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
    return error;
  }
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_undefined(lookup)) {
    // If this is only a warning, the unknown name is typed like a symbolic constant and the check
    // goes on.
    return viol_handler(TC_VIOLATION_UNDEF_IDENTIFIER, name)
               ? error
               : SymbTable_get_pure_symbolic_enum_type(env);
  }
  if (SymbLookup_is_ambiguous(lookup)) {
    // The key of the use is reported here, with its context, and not the resolved name as for an
    // undefined identifier.
    return viol_handler(TC_VIOLATION_AMBIGUOUS_IDENTIFIER, TypeChecker_make_key(tc, expr, context))
               ? error
               : SymbTable_get_pure_symbolic_enum_type(env);
  }
  if (SymbLookup_is_constant(lookup)) return SymbTable_get_pure_symbolic_enum_type(env);
  if (SymbLookup_is_parameter(lookup)) {
    // The actual parameter is typed without the context of the use. If it is a CONTEXT node, the
    // rule for that node takes the context from it.
    return check_operand(SymbTable_get_actual_parameter_in_context(st, name), nullptr);
  }
  if (SymbLookup_is_define(lookup)) {
    const SymbLayer* layer = SymbTable_get_define_layer(st, name);
    // In such a layer the type is known to be boolean, so the body is not visited at all.
    if (layer != nullptr && SymbLayer_has_boolean_defines(layer)) return SymbTable_get_boolean_type(env);
    // The body is read in the define's own context, which may differ from the context of the use.
    return check_define_body(name, SymbTable_get_define_body(st, name),
                             SymbTable_get_define_context(st, name));
  }
  if (SymbLookup_is_array_define(lookup)) {
    return check_define_body(name, SymbTable_get_array_define_body(st, name),
                             SymbTable_get_array_define_context(st, name));
  }
  if (SymbLookup_is_variable_array(lookup)) {
    // The declared type is exchanged for its shared object, since rules such as MOD compare types
    // by pointer.
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(st, name));
  }
  if (SymbLookup_is_function(lookup)) return SymbTable_get_function_type(st, name);
  return SymbType_make_memory_shared(SymbTable_get_var_type(st, name));
}

// A define is memoised only after its body has been typed, so the memo cannot catch one that
// refers to itself; the set of names in progress does. With a := b + 1 and b := a, typing a
// reaches b and then a again, and that second insert fails.
SymbType* CheckerCore::check_define_body(Node* name, Node* body, Node* context) {
  if (!defines_in_progress_.insert(name).second) {
    // Emptied before the error is raised, so no name stays marked for a later check. An outer
    // erase then finds nothing, which does no harm.
    defines_in_progress_.clear();
    ErrorMgr_error_recursively_defined(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER), name);
  }
  // Taken out again on leaving, so that a second, separate use of the define is not mistaken for
  // recursion.
  const ScopeExit done([this, name] { defines_in_progress_.erase(name); });
  return check_operand(body, context);
}

// Types one branch and then the rest, which is the next CASE node, the else expression or FAILURE
// at the end of the list. The recursion through check_operand joins the value types from the last
// branch upwards.
SymbType* CheckerCore::check_case(Node* expr, Node* context) {
  SymbType* const error = SymbTable_get_error_type(environment());
  Node* branch = node_get_left(expr);
  Node* rest = node_get_right(expr);
  SymbType* c = check_operand(node_get_left(branch), context);
  SymbType* v = check_operand(node_get_right(branch), context);
  if (is_error(c) || is_error(v)) return error;
  // Reported on the branch and not on the whole expression, so that viol_handler can word it as a
  // condition that is not boolean. After a mere warning the values are still compared.
  if (!SymbType_is_boolean(c)) {
    if (violation(checker_back_comp_kind(c), branch, context)) return error;
  }
  // FAILURE marks the end of the list and is no value. Typed as an operand it would be boolean,
  // and a case over integers would then clash with its own end marker.
  if (rest != nullptr && node_get_type(rest) == FAILURE) return v;
  SymbType* r = check_operand(rest, context);
  if (is_error(r)) return error;
  // When one side is a set the other is lifted as well, so an integer and an integer set are
  // joined as two integer sets. A lift may give null, which the tests below lead to the violation.
  if (SymbType_is_set(r)) v = SymbType_make_set_type(v);
  if (v != nullptr && SymbType_is_set(v)) r = SymbType_make_set_type(r);
  SymbType* common = v != nullptr && r != nullptr ? SymbType_get_common_type(v, r) : nullptr;
  if (common != nullptr) return common;
  // v and r may have been lifted to sets or become null, so the original types are asked for again
  // to choose the violation kind and the warning result.
  SymbType* v0 = check_operand(node_get_right(branch), context);
  SymbType* r0 = check_operand(rest, context);
  return violation(checker_back_comp_kind(v0, r0), expr, context) ? error : v0;
}

// Finds the type behind the called name, then walks the arguments and the declared formals side by
// side. The result is the declared return type, independent of the actual argument types.
SymbType* CheckerCore::check_function_call(Node* expr, Node* context) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  SymbTable* st = TypeChecker_get_symb_table(tc);
  SymbType* const error = SymbTable_get_error_type(env);
  Node* fname = node_get_left(expr);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, fname, context);
  SymbType* ftype = nullptr;
  // A parameter or a define can stand for a function, so the type is taken from what it is bound
  // to. An ambiguous name goes to check_identifier instead, which reports it.
  if (SymbLookup_is_parameter(lookup) && !SymbLookup_is_ambiguous(lookup)) {
    ftype = check_operand(SymbTable_get_actual_parameter_in_context(st, SymbLookup_get_resolved_name(lookup)),
                          nullptr);
  } else if (SymbLookup_is_define(lookup) && !SymbLookup_is_ambiguous(lookup)) {
    Node* name = SymbLookup_get_resolved_name(lookup);
    ftype = check_operand(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
  } else {
    ftype = check_identifier(fname, context);
  }
  if (is_error(ftype)) return error;
  if (!SymbType_is_function(ftype)) {
    violation(TC_VIOLATION_TYPE_MANDATORY, expr, context);
    return error;
  }
  FunctionType* sig = SymbType_get_function_type(ftype);
  NodeSeq* declared = FunctionType_get_args(sig);
  NodeSeqIter it = NodeSeq_get_first_iter(declared);
  bool words = false;
  bool numbers = false;
  // Records which groups of types the signature uses. A boolean sets neither flag and therefore
  // goes with both groups.
  auto note = [&](const SymbType* t) {
    if (SymbType_is_word(t)) words = true;
    if (is_number_type(t) || SymbType_is_pure_int_enum(t)) numbers = true;
  };
  for (Node* a = node_get_right(expr); a != nullptr; a = node_get_right(a)) {
    // The formals are used up while an argument is left, so there are too many; the test after the
    // loop finds too few. With two formals, f(a, b, c) stops here at c, and f(a) leaves the
    // iterator on the second formal.
    if (NodeSeqIter_is_end(it)) {
      violation(TC_VIOLATION_PARAMS_NUM_ERROR, expr, context);
      return error;
    }
    auto* formal = node_to_ptr<SymbType>(NodeSeq_get_elem_at(declared, it));
    SymbType* shared = SymbType_make_memory_shared(formal);
    SymbType* actual = check_operand(node_get_left(a), context);
    if (is_error(actual)) return error;
    // The declared type is noted and not the actual one, so mixing is judged on the function's
    // signature.
    note(formal);
    // The types need not be equal; a pair is accepted when it has a greater type.
    if (SymbType_get_greater(actual, shared) == nullptr) {
      violation(TC_VIOLATION_PARAMS_TYPE_ERROR, expr, context);
      return error;
    }
    it = NodeSeqIter_get_next(it);
  }
  if (!NodeSeqIter_is_end(it)) {
    violation(TC_VIOLATION_PARAMS_NUM_ERROR, expr, context);
    return error;
  }
  note(FunctionType_get_return_type(sig));
  // A function from an 8-bit word to integer sets both flags and is refused. One from a word and a
  // boolean to a word sets only words and passes.
  if (words && numbers) {
    violation(TC_VIOLATION_PARAMS_MIXED_TYPES, expr, context);
    return error;
  }
  return SymbType_make_memory_shared(FunctionType_get_return_type(sig));
}

// ---------------------------------------------------------------------------
// Messages

void CheckerCore::print_operator(std::FILE* out, Node* expr) {
  const int type = node_get_type(expr);
  const char* text = operator_text(type);
  // A fixed symbol takes precedence; the cases below serve only nodes for which operator_text
  // gives null.
  if (text != nullptr) {
    std::fputs(text, out);
    return;
  }
  switch (type) {
    case ATOM:
      std::fprintf(out, "\n(ATOM %s)", UString_get_text(node_to_ptr<UString>(node_get_left(expr))));
      return;
    case NFUNCTION: {
      // A call prints as the name of what it calls.
      const CString name(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(environment(), ENV_WFF_PRINTER),
                                                      node_get_left(expr)));
      // fputs must not be given null, so a name that yields no text is printed as an empty string.
      std::fputs(name != nullptr ? name.get() : "", out);
      return;
    }
    case TRUEEXP: std::fputs("(TRUE)", out); return;
    case FALSEEXP: std::fputs("(FALSE)", out); return;
    case NUMBER: std::fprintf(out, "\n(NUMBER %d)", node_get_int(expr)); return;
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      auto* w = node_to_ptr<WordNumber>(node_get_left(expr));
      // Word constants are shown in the base set by the output options, and the sign is taken from
      // the node type.
      const int base = get_output_word_format(
          PellumEnv_get<OptsHandler>(environment(), ENV_OPTS_HANDLER));
      const CString text_value(WordNumber_to_based_string(w, base, type == NUMBER_SIGNED_WORD));
      std::fprintf(out, "\n(%s %s)", type == NUMBER_SIGNED_WORD ? "NUMBER_SIGNED_WORD" : "NUMBER_UNSIGNED_WORD",
                   text_value != nullptr ? text_value.get() : "");
      return;
    }
    case ARRAY: std::fputs("[]", out); return;
    default: {
      // Any other operator a user can write: the expression itself.
      const CString whole(
          MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(environment(), ENV_WFF_PRINTER), expr));
      std::fputs(whole != nullptr ? whole.get() : "", out);
      return;
    }
  }
}

// Writes the location first, then a text chosen by the kind and, for type violations, by the node
// type as well. Each branch has to know how its node arranges the operands, so a rule with a new
// node layout needs a branch here.
bool CheckerCore::viol_handler(int kind, Node* expr) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  Node* context = nullptr;
  // Splits a memo key back into its parts. The context is needed to print operand types, because
  // the same name can have different types in different contexts.
  if (node_get_type(expr) == CONTEXT) {
    context = node_get_left(expr);
    expr = node_get_right(expr);
  }
  bool prints = true;
  const bool is_err = type_checker_violation_is_error(tc, kind, &prints);
  // A silent violation counts as no error: the rule goes on with its warning result, and not even
  // the location is printed.
  if (!prints) return false;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  // Asks the type checker for the type in the unpacked context and writes it to the same error
  // stream as the surrounding text.
  auto type_of = [&](Node* e) { check_base_print_type(this, err, e, context); };
  const int type = node_get_type(expr);
  Node* left = node_get_left(expr);
  Node* right = node_get_right(expr);

  type_checker_print_error_location(tc, expr, is_err);
  switch (kind) {
    case TC_VIOLATION_UNDEF_IDENTIFIER:
      StreamMgr_nprint_error(streams, wff, "undefined identifier '%N'\n", expr);
      return is_err;
    case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
      StreamMgr_nprint_error(streams, wff, "identifier '%N' is ambiguous\n", expr);
      return is_err;
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING:
      StreamMgr_print_error(streams, is_err ? "illegal " : "potentially incorrect ");
      // The first type is that of this branch's value and the second the joined type of all that
      // follows, so the message points at the place in the list where the two no longer agree.
      if (type == CASE) {
        StreamMgr_print_error(streams, "types of \"case\" list elements : ");
        type_of(node_get_right(left));
        StreamMgr_print_error(streams, " and ");
        type_of(right);
      } else if (type == IFTHENELSE) {
        StreamMgr_print_error(streams, "types of \"then\" and \"else\" expressions : ");
        type_of(node_get_right(left));
        StreamMgr_print_error(streams, " and ");
        type_of(right);
      } else if (type == COLON) {
        // check_case reports the branch node itself, whose left child is the condition.
        StreamMgr_print_error(streams, "left operand type of \":\". It should be boolean, but is ");
        type_of(left);
      } else if (type == EBU || type == ABU) {
        // The operands are the pair in the left child, since the right child is the range and has
        // no type to print.
        StreamMgr_print_error(streams, "operand types of \"");
        print_operator(err, expr);
        StreamMgr_print_error(streams, "\" : ");
        type_of(node_get_left(left));
        StreamMgr_print_error(streams, " and ");
        type_of(node_get_right(left));
      } else if (is_unary_message_node(type)) {
        // Has to come before the general text for two operands, which would also ask for the type
        // of a right child that is absent or is a range.
        StreamMgr_print_error(streams, "operand type of \"");
        print_operator(err, expr);
        StreamMgr_print_error(streams, "\" : ");
        type_of(left);
      } else if (type == PLUS || type == MINUS || type == UMINUS) {
        // The right operand can be absent, as in a unary minus, so the second type is optional.
        StreamMgr_print_error(streams, "operand types of \"");
        print_operator(err, expr);
        StreamMgr_print_error(streams, "\" : ");
        type_of(left);
        if (right != nullptr) {
          StreamMgr_print_error(streams, " and ");
          type_of(right);
        }
      } else if (type == BIT_SELECTION || type == WAWRITE) {
        // Three operands, the last two paired in the right child: the high and low bounds, or the
        // address and the value.
        StreamMgr_print_error(streams, type == BIT_SELECTION ? "operand types of \"[ : ]\" : "
                                                             : "operand types of \"WRITE\" : ");
        type_of(left);
        StreamMgr_print_error(streams, ", ");
        type_of(node_get_left(right));
        StreamMgr_print_error(streams, " and ");
        type_of(node_get_right(right));
      } else if (type == COUNT) {
        StreamMgr_print_error(streams, "non-boolean expressions for \"count\" operator");
      } else if (type == NFUNCTION) {
        // A call of something that is not a function (a variable, a define).
        StreamMgr_print_error(streams, "type of called expression \"");
        print_operator(err, expr);
        StreamMgr_print_error(streams, "\" : ");
        type_of(left);
        StreamMgr_print_error(streams, " (not a function)");
      } else if (type >= 130 && type <= 254 && (left != nullptr || right != nullptr) &&
                 type != ATOM && type != NUMBER && !node_is_constant(expr)) {
        // The general text for two operands. The numeric limits follow the walker's range of node
        // types, and leaves and constants are kept out because they have no operand types to show.
        StreamMgr_print_error(streams, "operand types of \"");
        print_operator(err, expr);
        StreamMgr_print_error(streams, "\" : ");
        type_of(left);
        StreamMgr_print_error(streams, " and ");
        type_of(right);
      } else {
        // The node is dumped through the other printer before stopping, so that an unexpected node
        // can be identified from the output.
        StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER), "%N", expr);
        PELLUM_INVALID_CODE(kSource);
      }
      StreamMgr_print_error(streams, "\n");
      return is_err;
    case TC_VIOLATION_OUT_OF_WORD_WIDTH:
      if (type == BIT_SELECTION) {
        StreamMgr_print_error(streams, "out of Word's width index or first index smaller than the second one ('");
      } else if (type == EXTEND || type == WRESIZE || type == UWCONST || type == SWCONST) {
        // The upper limit shown is the same WordNumber_max_width that check_word tests against.
        StreamMgr_print_error(streams, "word width is out of range [1..%d] ('", WordNumber_max_width());
      } else if (type == LSHIFT || type == RSHIFT) {
        // The width itself belongs to the allowed range, in line with the greater-than test in
        // check_word.
        StreamMgr_print_error(streams, "word shift is out of range [0..width] ('");
      } else if (type == LROTATE || type == RROTATE) {
        StreamMgr_print_error(streams, "word rotate is out of range [0..width] ('");
      } else {
        PELLUM_INVALID_CODE(kSource);
      }
      print_operator(err, expr);
      StreamMgr_print_error(streams, "' operator)\n");
      return is_err;
    case TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH:
      // In the core rules only WRITE and READ raise this kind, when the address width differs from
      // that of the array; another node type ends in the invalid code branch.
      if (type == WAWRITE) {
        StreamMgr_print_error(streams, "in WRITE expression the width of address or value operands is "
                              "not consistent with word-array operand\n");
      } else if (type == WAREAD) {
        StreamMgr_print_error(streams, "in READ operator the width of address operand is not consistent "
                              "with word-array operand\n");
      } else {
        PELLUM_INVALID_CODE(kSource);
      }
      return is_err;
    case TC_VIOLATION_PARAMS_NUM_ERROR:
      StreamMgr_nprint_error(streams, wff, "Wrong number of parameters for function call '%N'\n", expr);
      return is_err;
    case TC_VIOLATION_PARAMS_TYPE_ERROR:
      StreamMgr_nprint_error(streams, wff, "Wrong type of parameters for function call '%N'\n", expr);
      return is_err;
    case TC_VIOLATION_PARAMS_MIXED_TYPES:
      StreamMgr_nprint_error(streams, wff,
                             "Multiple function parameter types not supported in function call '%N'\n",
                             expr);
      // The two sets correspond to the flags words and numbers in check_function_call, with
      // booleans allowed in both.
      StreamMgr_print_error(streams, "Supported sets are: [(BV|Bool) | (R|I|Bool)]\n");
      return is_err;
    case TC_VIOLATION_CONSTANT_EXPECTED:
      StreamMgr_nprint_error(streams, wff, "Expected constant expression in '%N'\n", expr);
      return is_err;
    case TC_VIOLATION_INVALID_RANGE:
      StreamMgr_nprint_error(streams, wff, "Invalid range in expression '%N'\n", expr);
      return is_err;
    default:
      // Kinds without a case above, such as TC_VIOLATION_DUPLICATE_CONSTANTS, stop here. A rule
      // that starts to raise one of them needs its case added first.
      PELLUM_INVALID_CODE(kSource);
  }
}
