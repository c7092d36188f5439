// The typed constructors of the PSL grammar.
//
// Each constructor tests its operands' coarse types against the types the
// operator expects (in the order of its operands) and builds the operator's
// node, converting grammar tokens to PSL node types.
#include "checker/core/parser/psl/pslExpr.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/psl/pslInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Builds the typed expressions that the PSL grammar passes between its rules, each a node paired
// with a coarse type. A typical constructor sends its operands through check, which asks accepts
// and reports a mismatch through the error manager, then creates the node with build and wraps it
// with make. Operators that arrive as grammar tokens are first mapped by tok2psl. No state is kept
// between calls; the managers come from the environment argument.
PslExpr make(int type, PslNode node) { return PslExpr{type, node}; }

PslNode build(PellumEnv* env, int op, PslNode left, PslNode right) {
  return psl_new_node(nodes_of(env), static_cast<PslOp>(op), left, right);
}

// Tokens and node types are different numberings: a token given straight to build would be taken
// for an unrelated node type.
int tok2psl(PellumEnv* env, int token) {
  return psl_conv_op(env, TOK2PSL, static_cast<PslOp>(token));
}

Node* interned(PellumEnv* env, const char* text) {
  auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  return node_from_ptr(UStringMgr_find_string(strings, text));
}

// Lets the literals 0 and 1 serve as Boolean values; 2 does not qualify.
bool is_zero_or_one(PslNode n) {
  return n != nullptr && node_get_type(n) == NUMBER &&
         (node_get_int(n) == 0 || node_get_int(n) == 1);
}

// The relation is not symmetric: an Identifier is accepted where a Numeric is expected, but a
// Numeric is not accepted where an Identifier is expected. A new type needs a look at each case
// here, at the type names and at the Boolean compatibility test.
bool accepts(int expected, int actual, PslNode node) {
  const bool boolean = psl_expr_is_boolean_compatible(actual, node);
  switch (expected) {
    case PSL_TYPE_NUMERIC:
      return actual == PSL_TYPE_NUMERIC || actual == PSL_TYPE_IDENTIFIER;
    case PSL_TYPE_BOOLEAN:
      return boolean;
    case PSL_TYPE_WORD:
      return actual == PSL_TYPE_WORD || actual == PSL_TYPE_IDENTIFIER ||
             actual == PSL_TYPE_NUM_WORD;
    case PSL_TYPE_IDENTIFIER:
      return actual == PSL_TYPE_IDENTIFIER;
    case PSL_TYPE_NUM_BOOL_WORD:
      return actual == PSL_TYPE_NUMERIC || actual == PSL_TYPE_WORD ||
             actual == PSL_TYPE_NUM_WORD || boolean;
    case PSL_TYPE_NUM_BOOL:
      return actual == PSL_TYPE_NUMERIC || boolean;
    case PSL_TYPE_BOOL_WORD:
      return actual == PSL_TYPE_WORD || actual == PSL_TYPE_NUM_WORD || boolean;
    case PSL_TYPE_NUM_WORD:
      return actual == PSL_TYPE_NUMERIC || actual == PSL_TYPE_WORD ||
             actual == PSL_TYPE_IDENTIFIER || actual == PSL_TYPE_BOOL_WORD ||
             actual == PSL_TYPE_NUM_WORD;
    case PSL_TYPE_PROPERTY:
      return actual == PSL_TYPE_PROPERTY || actual == PSL_TYPE_BOOLEAN ||
             actual == PSL_TYPE_IDENTIFIER || actual == PSL_TYPE_BOOL_WORD ||
             actual == PSL_TYPE_FL_PROPERTY || actual == PSL_TYPE_OBE_PROPERTY;
    case PSL_TYPE_FL_PROPERTY:
      return actual == PSL_TYPE_FL_PROPERTY || actual == PSL_TYPE_BOOLEAN ||
             actual == PSL_TYPE_IDENTIFIER || actual == PSL_TYPE_BOOL_WORD ||
             actual == PSL_TYPE_SEQUENCE;
    case PSL_TYPE_OBE_PROPERTY:
      return actual == PSL_TYPE_OBE_PROPERTY || actual == PSL_TYPE_BOOLEAN ||
             actual == PSL_TYPE_IDENTIFIER || actual == PSL_TYPE_BOOL_WORD;
    case PSL_TYPE_SEQUENCE:
      // Boolean compatibility also covers the property types, so the type alone cannot keep
      // temporal formulas out of a sequence; the node itself must be propositional.
      return actual == PSL_TYPE_SEQUENCE || (boolean && psl_node_is_propositional(node));
    case PSL_TYPE_REPLICATOR:
    case PSL_TYPE_RANGE:
    case PSL_TYPE_LIST:
      // These types have no substitutes and must match exactly.
      return actual == expected;
    case PSL_TYPE_NONE:
      // Nothing satisfies None, so a constructor with an optional operand has to test for None
      // before it calls check.
      return false;
    case PSL_TYPE_NUM_RANGE:
      return actual == PSL_TYPE_NUMERIC || actual == PSL_TYPE_IDENTIFIER ||
             actual == PSL_TYPE_RANGE || actual == PSL_TYPE_NUM_RANGE;
    default:
      return false;
  }
}

void check(PellumEnv* env, PslExpr e, int expected) {
  psl_expr_check_type(env, e.type, e.psl_node, expected);
}

}  // namespace

void psl_expr_base_num_to_val(const char* /*text*/) { PELLUM_INVALID_CODE(__FILE__); }

// Gives the value for an operand that was not written; the repetition and extended next
// constructors recognise it by its type and skip the check.
void psl_expr_init_none(PslExpr* e) {
  e->type = PSL_TYPE_NONE;
  e->psl_node = nullptr;
}

const char* psl_expr_type_name(int type) {
  switch (type) {
    case PSL_TYPE_NUMERIC: return "Numeric";
    case PSL_TYPE_BOOLEAN: return "Boolean";
    case PSL_TYPE_WORD: return "Word";
    case PSL_TYPE_IDENTIFIER: return "Identifier";
    case PSL_TYPE_NUM_BOOL_WORD: return "Numeric or Boolean or Word";
    case PSL_TYPE_NUM_BOOL: return "Numeric or Boolean";
    case PSL_TYPE_BOOL_WORD: return "Boolean or Word";
    case PSL_TYPE_NUM_WORD: return "Numeric or Word";
    case PSL_TYPE_PROPERTY: return "Property";
    case PSL_TYPE_FL_PROPERTY: return "FL Property";
    case PSL_TYPE_OBE_PROPERTY: return "OBE Property";
    case PSL_TYPE_SEQUENCE: return "Sequence";
    case PSL_TYPE_REPLICATOR: return "Replicator";
    case PSL_TYPE_NONE: return "None";
    case PSL_TYPE_RANGE: return "Range";
    case PSL_TYPE_LIST: return "List";
    case PSL_TYPE_NUM_RANGE: return "Numeric or Range";
    default: return "Unknown";
  }
}

void psl_expr_print_type_name(PellumEnv* env, int type) {
  StreamMgr_print_error(streams_of(env), "%s", psl_expr_type_name(type));
}

// The type decides first, and the node is looked at only for the types not listed, which is how a
// Numeric 1 passes and a Numeric 2 fails. Property types count as compatible, so a caller that
// needs a purely Boolean operand must also examine the node.
bool psl_expr_is_boolean_compatible(int type, PslNode node) {
  switch (type) {
    case PSL_TYPE_BOOLEAN: case PSL_TYPE_IDENTIFIER: case PSL_TYPE_NUM_BOOL_WORD:
    case PSL_TYPE_NUM_BOOL: case PSL_TYPE_BOOL_WORD: case PSL_TYPE_PROPERTY:
    case PSL_TYPE_FL_PROPERTY: case PSL_TYPE_OBE_PROPERTY:
      return true;
    default:
      return is_zero_or_one(node);
  }
}

// Returns normally for an accepted operand. Otherwise it prints both type names, lets the
// grammar's reporter add its message, and exits through the error manager: the number 2 where a
// Boolean is due gives "expected 'Boolean', got 'Numeric' instead."
void psl_expr_check_type(PellumEnv* env, int actual, PslNode node, int expected) {
  if (accepts(expected, actual, node)) return;
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "\nType error: expected '");
  psl_expr_print_type_name(env, expected);
  StreamMgr_print_error(streams, "', got '");
  psl_expr_print_type_name(env, actual);
  StreamMgr_print_error(streams, "' instead.\n");
  psl_yyerror("wrong type.");
  ErrorMgr_exit(errors_of(env), 1);
}

// Needed on top of the ordinary operand check because an FL property counts as Boolean compatible
// and would pass a check for "Numeric or Boolean or Word". Tokens other than the three equality
// operators are not restricted here.
void psl_expr_check_equality_operands(PellumEnv* env, int token, PslExpr left, PslExpr right) {
  if (token != PSL_TOK_EQEQ && token != PSL_TOK_NOTEQUAL && token != PSL_TOK_EQUAL) return;
  if (left.type != PSL_TYPE_FL_PROPERTY && right.type != PSL_TYPE_FL_PROPERTY) return;
  StreamMgr_print_error(streams_of(env),
                        "\nType error: unexpected expression type '%s', used with operator "
                        "'=' or '!=' or '=='.",
                        psl_expr_type_name(PSL_TYPE_FL_PROPERTY));
  ErrorMgr_exit(errors_of(env), 1);
}

PslExpr psl_expr_make_boolean_value(PellumEnv* env, int flag) {
  return flag != 0 ? psl_expr_make_true(env) : psl_expr_make_false(env);
}

PslExpr psl_expr_make_true(PellumEnv* env) {
  return make(PSL_TYPE_BOOLEAN, psl_new_true(nodes_of(env)));
}

PslExpr psl_expr_make_false(PellumEnv* env) {
  return make(PSL_TYPE_BOOLEAN, psl_new_false(nodes_of(env)));
}

PslExpr psl_expr_make_number(PellumEnv* env, int value) {
  return make(PSL_TYPE_NUMERIC, psl_new_number(nodes_of(env), value));
}

// The number is kept as its interned spelling, not as a floating-point value, so no digits are
// lost to rounding.
PslExpr psl_expr_make_real_number(PellumEnv* env, const char* text) {
  return make(PSL_TYPE_NUMERIC, build(env, NUMBER_REAL, interned(env, text), nullptr));
}

PslExpr psl_expr_make_word_number(PellumEnv* env, const char* text) {
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  char* message = nullptr;
  WordNumber* value = WordNumberMgr_parsed_string_to_word_number(words, text, &message);
  if (value == nullptr) {
    // The converter may leave no message of its own; the offending text is then reported instead.
    ErrorMgr_report_error(errors_of(env), "%s", message != nullptr ? message : text);
  }
  // The second character tells the signedness: "0sd8_5" has 's' there and becomes a signed word,
  // "0ud8_5" an unsigned one.
  const int type = text[1] == 's' ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
  return make(PSL_TYPE_WORD, build(env, type, node_from_ptr(value), nullptr));
}

PslExpr psl_expr_make_atom(PellumEnv* env, const char* text) {
  return make(PSL_TYPE_IDENTIFIER, build(env, ATOM, interned(env, text), nullptr));
}

PslExpr psl_expr_make_inf(PellumEnv* env) {
  return make(PSL_TYPE_NUMERIC, build(env, PSL_INF, nullptr, nullptr));
}

// With type None this expression fails any operand check, so it fits only where a constructor
// takes its operand unchecked, as psl_expr_make_replicator does with its value set.
PslExpr psl_expr_make_boolean_type(PellumEnv* env) {
  return make(PSL_TYPE_NONE, build(env, BOOLEAN, nullptr, nullptr));
}

PslExpr psl_expr_make_failure(PellumEnv* env, const char* message, int kind) {
  return make(PSL_TYPE_BOOLEAN, psl_new_failure(env, message, kind));
}

// The operands are not checked, so a context with a null node gives a DOT with an empty left side.
PslExpr psl_expr_make_dot(PellumEnv* env, PslExpr context, PslExpr name) {
  return make(PSL_TYPE_IDENTIFIER, build(env, DOT, context.psl_node, name.psl_node));
}

PslExpr psl_expr_make_array(PellumEnv* env, PslExpr name, PslExpr index) {
  check(env, name, PSL_TYPE_IDENTIFIER);
  // The index may be a number, a word or an identifier, so both a[2] and a[i] are accepted.
  check(env, index, PSL_TYPE_NUM_WORD);
  return make(PSL_TYPE_IDENTIFIER, build(env, ARRAY, name.psl_node, index.psl_node));
}

// The result is typed Identifier whatever the property's type is, and the property itself is not
// checked.
PslExpr psl_expr_make_context(PellumEnv* env, PslExpr context, PslExpr property) {
  check(env, context, PSL_TYPE_IDENTIFIER);
  PslNode main = psl_node_context_to_main_context(nodes_of(env), context.psl_node);
  return make(PSL_TYPE_IDENTIFIER, build(env, CONTEXT, main, property.psl_node));
}

// Identifiers pass the Numeric check, so a bound may still be a name here. Whether the bounds are
// constants is tested only when ltl_next unrolls the operator, and the order of low and high is
// tested there too.
PslExpr psl_expr_make_range(PellumEnv* env, PslExpr low, PslExpr high) {
  check(env, low, PSL_TYPE_NUMERIC);
  check(env, high, PSL_TYPE_NUMERIC);
  return make(PSL_TYPE_RANGE, build(env, PSL_RANGE, low.psl_node, high.psl_node));
}

// The two sides differ on purpose in what they take: a plain number is refused on the left but
// accepted on the right.
PslExpr psl_expr_make_concatenation(PellumEnv* env, PslExpr left, PslExpr right) {
  check(env, left, PSL_TYPE_WORD);
  check(env, right, PSL_TYPE_NUM_WORD);
  return make(PSL_TYPE_WORD, build(env, CONCATENATION, left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_bit_selection(PellumEnv* env, PslExpr word, PslExpr high, PslExpr low) {
  check(env, word, PSL_TYPE_WORD);
  check(env, high, PSL_TYPE_NUM_WORD);
  check(env, low, PSL_TYPE_NUM_WORD);
  // A node has two children, so high and low are packed together as a pair on the right, with the
  // word on the left.
  return make(PSL_TYPE_WORD, psl_new_node_with_pair(nodes_of(env), PSL_WSELECT, word.psl_node,
                                                    high.psl_node, low.psl_node));
}

PslExpr psl_expr_make_cons(PellumEnv* env, PslExpr head, PslExpr tail) {
  return make(PSL_TYPE_LIST, psl_new_cons(nodes_of(env), head.psl_node, tail.psl_node));
}

PslExpr psl_expr_make_cons_unshared(PellumEnv* env, PslExpr head, PslExpr tail) {
  return make(PSL_TYPE_LIST, psl_node_cons(nodes_of(env), head.psl_node, tail.psl_node));
}

// The resulting shape, a CONCATENATION whose left child is a CONS cell, is what is_braced_list
// looks for when the conversion refuses lists.
PslExpr psl_expr_make_braced_list(PellumEnv* env, PslExpr list) {
  check(env, list, PSL_TYPE_LIST);
  return make(PSL_TYPE_LIST, build(env, CONCATENATION, list.psl_node, nullptr));
}

PslExpr psl_expr_make_replicated_list(PellumEnv* env, PslExpr count, PslExpr list) {
  check(env, list, PSL_TYPE_LIST);
  // The list stays on the left and the count goes to the right, so {3 {a, b}} is recognised as a
  // list in the same way as {a, b}. The count is not checked.
  return make(PSL_TYPE_LIST, build(env, CONCATENATION, list.psl_node, count.psl_node));
}

// The condition and the first branch share a COLON node on the left and the other branch is on the
// right. The result takes the type of the first branch: a Word there and a Numeric in the other
// gives a Word.
PslExpr psl_expr_make_ite(PellumEnv* env, PslExpr cond, PslExpr then_e, PslExpr else_e) {
  check(env, cond, PSL_TYPE_BOOLEAN);
  check(env, then_e, PSL_TYPE_NUM_BOOL_WORD);
  check(env, else_e, PSL_TYPE_NUM_BOOL_WORD);
  return make(then_e.type, build(env, PSL_ITE, build(env, COLON, cond.psl_node, then_e.psl_node),
                                 else_e.psl_node));
}

// As with the conditional, the first value sets the type. The rest is taken unchecked.
PslExpr psl_expr_make_case(PellumEnv* env, PslExpr cond, PslExpr value, PslExpr rest) {
  check(env, cond, PSL_TYPE_BOOLEAN);
  check(env, value, PSL_TYPE_NUM_BOOL_WORD);
  return make(value.type, psl_new_case(nodes_of(env), cond.psl_node, value.psl_node, rest.psl_node));
}

PslExpr psl_expr_make_sere_braces(PellumEnv* env, PslExpr e) {
  check(env, e, PSL_TYPE_SEQUENCE);
  return make(PSL_TYPE_SEQUENCE, psl_new_sere_braces(nodes_of(env), e.psl_node));
}

PslExpr psl_expr_make_sere_concat(PellumEnv* env, PslExpr left, PslExpr right) {
  check(env, left, PSL_TYPE_SEQUENCE);
  check(env, right, PSL_TYPE_SEQUENCE);
  return make(PSL_TYPE_SEQUENCE, psl_new_sere_concat(nodes_of(env), left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_sere_fusion(PellumEnv* env, PslExpr left, PslExpr right) {
  check(env, left, PSL_TYPE_SEQUENCE);
  check(env, right, PSL_TYPE_SEQUENCE);
  return make(PSL_TYPE_SEQUENCE, build(env, PSL_SEREFUSION, left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_sere_compound(PellumEnv* env, PslExpr left, int token, PslExpr right) {
  check(env, left, PSL_TYPE_SEQUENCE);
  check(env, right, PSL_TYPE_SEQUENCE);
  // The operator node is wrapped in a PSL_SERECOMPOUND, so the outer type tells the class of the
  // SERE and the inner one the operator.
  PslNode inner = build(env, tok2psl(env, token), left.psl_node, right.psl_node);
  return make(PSL_TYPE_SEQUENCE, build(env, PSL_SERECOMPOUND, inner, nullptr));
}

// Operand and count are both optional. The repetition operator holds the operand and sits on the
// left of PSL_SEREREPEATED; the count, a number or a range such as 2..4, sits on the right, or
// null when none was written.
PslExpr psl_expr_make_repeated_sere(PellumEnv* env, int token, PslExpr operand, PslExpr count) {
  if (operand.type != PSL_TYPE_NONE) check(env, operand, PSL_TYPE_SEQUENCE);
  if (count.type != PSL_TYPE_NONE) check(env, count, PSL_TYPE_NUM_RANGE);
  PslNode kind = build(env, tok2psl(env, token), operand.psl_node, nullptr);
  return make(PSL_TYPE_SEQUENCE, build(env, PSL_SEREREPEATED, kind, count.psl_node));
}

PslExpr psl_expr_make_strong_suffix_implication(PellumEnv* env, PslExpr premise, int token,
                                                PslExpr consequence) {
  check(env, premise, PSL_TYPE_SEQUENCE);
  check(env, consequence, PSL_TYPE_FL_PROPERTY);
  // Strength is recorded in the right child: an empty NOT node marks the strong implication, and
  // the weak constructor leaves null there. Premise and consequence share the COLON on the left in
  // both, so code that reads these nodes must look at the right child to tell them apart.
  PslNode strong = build(env, NOT, nullptr, nullptr);
  return make(PSL_TYPE_FL_PROPERTY,
              build(env, tok2psl(env, token), build(env, COLON, premise.psl_node, consequence.psl_node),
                    strong));
}

PslExpr psl_expr_make_weak_suffix_implication(PellumEnv* env, PslExpr premise, int token,
                                              PslExpr consequence) {
  check(env, premise, PSL_TYPE_SEQUENCE);
  check(env, consequence, PSL_TYPE_FL_PROPERTY);
  return make(PSL_TYPE_FL_PROPERTY,
              build(env, tok2psl(env, token), build(env, COLON, premise.psl_node, consequence.psl_node),
                    nullptr));
}

PslExpr psl_expr_make_within(PellumEnv* env, int token, PslExpr first, PslExpr condition,
                             PslExpr sere) {
  // Three operands have to fit two children: the opening sequence and the condition are joined by
  // a COMMA on the left, and the SERE body is on the right.
  check(env, first, PSL_TYPE_SEQUENCE);
  check(env, condition, PSL_TYPE_BOOLEAN);
  check(env, sere, PSL_TYPE_SEQUENCE);
  return make(PSL_TYPE_FL_PROPERTY,
              build(env, tok2psl(env, token), build(env, COMMA, first.psl_node, condition.psl_node),
                    sere.psl_node));
}

PslExpr psl_expr_make_whilenot(PellumEnv* env, int token, PslExpr condition, PslExpr sere) {
  check(env, condition, PSL_TYPE_BOOLEAN);
  check(env, sere, PSL_TYPE_SEQUENCE);
  return make(PSL_TYPE_FL_PROPERTY,
              build(env, tok2psl(env, token), condition.psl_node, sere.psl_node));
}

PslExpr psl_expr_make_abort(PellumEnv* env, PslExpr property, PslExpr condition) {
  check(env, property, PSL_TYPE_FL_PROPERTY);
  check(env, condition, PSL_TYPE_BOOLEAN);
  return make(PSL_TYPE_FL_PROPERTY, build(env, PSL_ABORT, property.psl_node, condition.psl_node));
}

// Booleans and identifiers are accepted as OBE operands, but an FL property is not, so linear
// operators cannot be nested under branching ones.
PslExpr psl_expr_make_obe_unary(PellumEnv* env, int token, PslExpr operand) {
  check(env, operand, PSL_TYPE_OBE_PROPERTY);
  return make(PSL_TYPE_OBE_PROPERTY, build(env, tok2psl(env, token), operand.psl_node, nullptr));
}

PslExpr psl_expr_make_obe_binary(PellumEnv* env, PslExpr left, int token, PslExpr right) {
  check(env, left, PSL_TYPE_OBE_PROPERTY);
  check(env, right, PSL_TYPE_OBE_PROPERTY);
  return make(PSL_TYPE_OBE_PROPERTY,
              build(env, tok2psl(env, token), left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_replicator(PellumEnv* env, int token, PslExpr name, PslExpr range,
                                 PslExpr value_set) {
  // The range and the value set are joined in a SETIN node, and the operator node above it holds
  // the name on the left. None of the operands is checked.
  PslNode set = build(env, SETIN, range.psl_node, value_set.psl_node);
  return make(PSL_TYPE_REPLICATOR, build(env, tok2psl(env, token), name.psl_node, set));
}

PslExpr psl_expr_make_replicated_property(PellumEnv* env, PslExpr replicator, PslExpr property) {
  check(env, replicator, PSL_TYPE_REPLICATOR);
  check(env, property, PSL_TYPE_PROPERTY);
  // Keeping the property's own type lets a replicated FL property stand wherever the plain one
  // could.
  return make(property.type, build(env, PSL_REPLPROP, replicator.psl_node, property.psl_node));
}

void psl_expr_make_extended_next(PellumEnv* env, int token, PslExpr operand, PslExpr time,
                                 PslExpr event, PslExpr* out) {
  if (event.type != PSL_TYPE_NONE) check(env, event, PSL_TYPE_BOOLEAN);
  PslNode bounds = nullptr;
  // The COLON is built only when a count or an event is present: next[3] gives COLON(3, null),
  // next_event(b) gives COLON(null, b), and a plain next gets null. ltl_next depends on that null
  // to recognise a single step. The operand is not checked, and its type becomes the result type.
  if (time.psl_node != nullptr || event.psl_node != nullptr) {
    bounds = build(env, COLON, time.psl_node, event.psl_node);
  }
  *out = make(operand.type, build(env, tok2psl(env, token), operand.psl_node, bounds));
}

void psl_expr_make_unary(PellumEnv* env, PslExpr* out, PslExpr operand, int token, int expected,
                         int result) {
  check(env, operand, expected);
  // Unary plus adds no node: the operand's node is passed on with the result type.
  if (token == PSL_TOK_PLUS) {
    *out = make(result, operand.psl_node);
    return;
  }
  // The minus token also serves subtraction, so it is replaced by the unary minus token before the
  // mapping; otherwise the node would get the binary operator's type.
  const int op = token == PSL_TOK_MINUS ? tok2psl(env, PSL_TOK_UMINUS) : tok2psl(env, token);
  *out = make(result, build(env, op, operand.psl_node, nullptr));
}

// The left operand is checked first, so it is the one reported when both are wrong. The equality
// test follows the type checks because it refuses operands they may have accepted. Operands are
// passed by value, so out may point to the variable that supplied one of them.
void psl_expr_make_binary(PellumEnv* env, PslExpr* out, PslExpr left, int token, PslExpr right,
                          int expected, int result) {
  check(env, left, expected);
  check(env, right, expected);
  psl_expr_check_equality_operands(env, token, left, right);
  *out = make(result, build(env, tok2psl(env, token), left.psl_node, right.psl_node));
}

// Same steps as psl_expr_make_binary, for operators whose two sides expect different types.
void psl_expr_make_binary_mixed(PellumEnv* env, PslExpr* out, PslExpr left, int token,
                                PslExpr right, int expected_left, int expected_right, int result) {
  check(env, left, expected_left);
  check(env, right, expected_right);
  psl_expr_check_equality_operands(env, token, left, right);
  *out = make(result, build(env, tok2psl(env, token), left.psl_node, right.psl_node));
}
