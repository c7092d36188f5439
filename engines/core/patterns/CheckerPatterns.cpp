// The type checker of property patterns: a checker walker over the pattern
// node types. A pattern is Boolean when its Boolean operands (P, Q, the
// event of a delayed event) are Boolean and its counts are Boolean or
// integer (a delayed event's delay integer); otherwise a violation names
// the pattern and its operand types.
#include "engines/core/patterns/CheckerPatterns.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

constexpr const char* kSource = "core/patterns/patterns_checker/CheckerPatterns";

// The bounds test relies on the pattern node types being consecutive, with INITIALLY_HOLDS the
// lowest and DELAY_EVENT the highest; a type numbered outside them would be refused by
// viol_handler.
bool is_pattern_type(int t) { return t >= INITIALLY_HOLDS && t <= DELAY_EVENT; }

// The operands of a pattern, in the order they are typed and reported.
std::vector<Node*> operands(Node* p) {
  Node* l = car(p);
  Node* r = cdr(p);
  switch (node_get_type(p)) {
    // P is the left child itself and the right child pairs the two counts, so three operands come
    // out.
    case INITIALLY_HOLDS: case INITIALLY_OCCURS: return {l, car(r), cdr(r)};
    case INITIALLY_HOLDS_AFTER: case INITIALLY_OCCURS_AFTER:
    // Both children are pairs here, (P, Q) and the two ends of the window, so four operands come
    // out with the two Boolean ones in front, as boolean_operands expects.
    case ALWAYS_HOLDS_AFTER: case ALWAYS_OCCURS_AFTER: return {car(l), cdr(l), car(r), cdr(r)};
    case DELAY_EVENT: return {l, r};
    default: return {};
  }
}

// How many leading operands must be Boolean.
size_t boolean_operands(int type) {
  switch (type) {
    case INITIALLY_HOLDS: case INITIALLY_OCCURS: case DELAY_EVENT: return 1;
    default: return 2;
  }
}

const char* pattern_name(int type) {
  switch (type) {
    case INITIALLY_HOLDS: return "INITIALLY_HOLDS";
    case INITIALLY_HOLDS_AFTER: return "INITIALLY_HOLDS_AFTER";
    case INITIALLY_OCCURS: return "INITIALLY_OCCURS";
    case INITIALLY_OCCURS_AFTER: return "INITIALLY_OCCURS_AFTER";
    case ALWAYS_HOLDS_AFTER: return "ALWAYS_HOLDS_AFTER";
    case ALWAYS_OCCURS_AFTER: return "ALWAYS_OCCURS_AFTER";
    case DELAY_EVENT: return "DELAY_EVENT";
    default: return nullptr;
  }
}

}  // namespace

// The range of 8 node types from 10000 has to cover what is_pattern_type accepts.
CheckerPatterns::CheckerPatterns(PellumEnv* env) : CheckerBase(env, "PATTERNS CHECKER", 10000, 8) {}

SymbType* CheckerPatterns::check_expression(Node* expr, Node* context) { return memoized_check(expr, context); }

SymbType* CheckerPatterns::check_node(Node* expr, Node* context, Node* /*key*/) {
  PellumEnv* env = environment();
  const int type = node_get_type(expr);
  if (type < INITIALLY_HOLDS || type > DELAY_EVENT) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "checker_patterns_check_expr: not supported type");
  }
  std::vector<SymbType*> types;
  // Each operand is typed before any result is looked at, so an ill-typed first operand does not
  // keep the later ones from being checked.
  for (Node* operand : operands(expr)) types.push_back(check_operand(operand, context));
  SymbType* error = SymbTable_get_error_type(env);
  for (SymbType* t : types) {
    // An operand already in error makes the pattern an error without a violation of its own, which
    // would only repeat the operand's.
    if (SymbType_is_error(t)) return error;
  }
  bool fine = true;
  const size_t booleans = type == DELAY_EVENT ? 1 : boolean_operands(type);
  // The position alone decides what is allowed: for ALWAYS_HOLDS_AFTER, operands 0 and 1 must be
  // Boolean, while 2 and 3 may also be integers.
  for (size_t i = 0; i < types.size(); ++i) {
    if (i < booleans) {
      fine = fine && SymbType_is_boolean(types[i]);
    } else if (type == DELAY_EVENT) {
      fine = fine && SymbType_is_integer(types[i]);
    } else {
      // Boolean is allowed because a window may end at an event instead of a step count; a
      // DELAY_EVENT that passes this check is typed Boolean too, and so fits here.
      fine = fine && (SymbType_is_boolean(types[i]) || SymbType_is_integer(types[i]));
    }
  }
  if (fine) return SymbTable_get_boolean_type(env);
  // A violation that does not count as an error leaves the pattern Boolean, so that the expression
  // around it can still be typed.
  return violation(TC_VIOLATION_TYPE_MANDATORY, expr, context) ? error : SymbTable_get_boolean_type(env);
}

bool CheckerPatterns::viol_handler(int kind, Node* expr) {
  PellumEnv* env = environment();
  Node* context = nullptr;
  // The context is split off before the type test, which looks at the pattern node itself, and is
  // kept because the operand types printed below are looked up in it.
  if (node_get_type(expr) == CONTEXT) {
    context = car(expr);
    expr = cdr(expr);
  }
  if (!is_pattern_type(node_get_type(expr)) ||
      (kind != TC_VIOLATION_TYPE_MANDATORY && kind != TC_VIOLATION_TYPE_BACK_COMP &&
       kind != TC_VIOLATION_TYPE_WARNING)) {
    Utils_stop_invalid_code(kSource, __LINE__, "checker_patterns_viol_handler");
  }
  TypeChecker* tc = type_checker();
  bool prints = true;
  const bool is_error = type_checker_violation_is_error(tc, kind, &prints);
  // With printing off the handler answers false whatever is_error holds, and nothing has been
  // written yet.
  if (!prints) return false;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  type_checker_print_error_location(tc, expr, is_error);
  StreamMgr_print_error(streams, "%s", is_error ? "illegal " : "potentially incorrect ");
  StreamMgr_print_error(streams, "operand types of: %s\" : ", pattern_name(node_get_type(expr)));
  const std::vector<Node*> ops = operands(expr);
  for (size_t i = 0; i < ops.size(); ++i) {
    // Three operand types are joined as "t1 , t2 and t3": only the last one gets the " and ".
    if (i > 0) StreamMgr_print_error(streams, "%s", i + 1 == ops.size() ? " and " : " , ");
    check_base_print_type(this, err, ops[i], context);
  }
  StreamMgr_print_error(streams, "\n");
  return is_error;
}

CheckerPatterns* CheckerPatterns_create(PellumEnv* env) { return new CheckerPatterns(env); }
