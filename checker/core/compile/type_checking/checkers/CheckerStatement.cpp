// Statement rules: a section's expression is typed without context and must
// be boolean (or a statement); ASSIGN and DEFINE take their expression's
// type; COMPUTE is typed in the context; ATTIME refuses nesting and a
// non-constant time.
#include "checker/core/compile/type_checking/checkers/CheckerStatement.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/type_checking/checkers/checkerInt.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Types the wrapper nodes of a model by typing their left child through check_operand and then
// judging the type that comes back. check_expression returns at once when the lookup finds a
// memoized type, so the operand is neither walked nor reported a second time. When a rule is
// broken it asks violation, whose answer decides between the error type and going on as if the
// rule held. viol_handler writes the messages for the same violation kinds and answers whether the
// kind counts as an error. inside_attime carries state down the recursion from an outer ATTIME to
// the ones nested in it.
constexpr const char* kSource = "core/compile/type_checking/checkers/CheckerStatement";

// A null type counts as an error too, so callers can test the result of check_operand once before
// asking it anything else.
bool is_error(const SymbType* t) { return t == nullptr || SymbType_is_error(t); }

// Null means the kind has no wording of its own; viol_handler then leaves its normal message path
// for one of the internal-error branches.
const char* statement_text(int type) {
  switch (type) {
    case TRANS: return "TRANS";
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    case ASSIGN: return "ASSIGN";
    case FAIRNESS: return "FAIRNESS";
    case JUSTICE: return "JUSTICE";
    case COMPASSION: return "COMPASSION";
    case SPEC: return "SPEC";
    case LTLSPEC: return "LTLSPEC";
    case PSLSPEC: return "PSLSPEC";
    case INVARSPEC: return "INVARSPEC";
    case COMPUTE: return "COMPUTE";
    case CONSTRAINT: return "\nCONSTRAINT ";
    case PROCESS: return "'running'";
    default: return nullptr;
  }
}

}  // namespace

CheckerStatement::CheckerStatement(PellumEnv* env)
    : CheckerCore(env, "Statements SMV Type Checker", 100, 28) {}

CheckerStatement* CheckerStatement_create(PellumEnv* env) { return new CheckerStatement(env); }

SymbType* CheckerStatement::check_expression(Node* expr, Node* context) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  Node* key = TypeChecker_make_key(tc, expr, context);
  SymbType* memo = TypeChecker_lookup_memoized_type(tc, key);
  if (memo != nullptr) return memo;
  SymbType* const error = SymbTable_get_error_type(env);
  Node* e = node_get_left(expr);
  const int type = node_get_type(expr);
  switch (type) {
    case TRANS: case INIT: case INVAR: case FAIRNESS: case JUSTICE: case COMPASSION: case SPEC:
    case LTLSPEC: case PSLSPEC: case INVARSPEC: case ISA: case CONSTRAINT: case MODULE:
    case PROCESS: case MODTYPE: case LAMBDA: {
      // The null context is deliberate: these wrappers are typed without one, and viol_handler
      // must print the operand's type with the same null context.
      SymbType* t = check_operand(e, nullptr);
      // An operand that already failed passes its error up without a second violation, so one
      // mistake does not produce a message at each enclosing level.
      if (is_error(t)) return TypeChecker_memoize_type(tc, key, error);
      if (!SymbType_is_boolean(t) && !SymbType_is_statement(t)) {
        // A false answer means the violation is tolerated, and the wrapper then keeps the
        // operand's own type although it is neither boolean nor a statement.
        if (violation(checker_back_comp_kind(t), expr, nullptr)) {
          return TypeChecker_memoize_type(tc, key, error);
        }
      }
      return TypeChecker_memoize_type(tc, key, t);
    }
    case ASSIGN: case DEFINE:
      return TypeChecker_memoize_type(tc, key, check_operand(e, nullptr));
    case COMPUTE: {
      SymbType* t = check_operand(e, context);
      if (!is_error(t) && !SymbType_is_boolean(t) &&
          violation(checker_back_comp_kind(t), expr, context)) {
        t = error;
      }
      return TypeChecker_memoize_type(tc, expr, t);
    }
    case ATTIME: {
      // The flag is still true here only when an enclosing ATTIME is typing its operand. If
      // nesting is tolerated, checking goes on below.
      if (inside_attime && violation(TC_VIOLATION_ATTIME_NESTED, expr, context)) {
        return TypeChecker_memoize_type(tc, key, error);
      }
      Node* time = node_get_right(expr);
      // Only the node kind is tested and nothing is folded: a time written as 3 passes, while 1 +
      // 2 is a PLUS node and counts as a violation.
      if ((time == nullptr || node_get_type(time) != NUMBER) &&
          violation(TC_VIOLATION_ATTIME_NUM_REQ, expr, context)) {
        return TypeChecker_memoize_type(tc, key, error);
      }
      // The old value is saved rather than reset to false, because a tolerated nested ATTIME must
      // leave the flag true for the rest of the outer operand. The early returns above come before
      // the flag changes, so they have nothing to restore.
      const bool outer = inside_attime;
      inside_attime = true;
      SymbType* t = check_operand(e, context);
      inside_attime = outer;
      return TypeChecker_memoize_type(tc, key, t);
    }
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

bool CheckerStatement::viol_handler(int kind, Node* expr) {
  PellumEnv* env = environment();
  TypeChecker* tc = type_checker();
  Node* context = nullptr;
  // The expression may arrive wrapped as CONTEXT(context, expr). It is unwrapped first because all
  // the later tests look at the kind of the inner node; without a wrapper the context stays null.
  if (node_get_type(expr) == CONTEXT) {
    context = node_get_left(expr);
    expr = node_get_right(expr);
  }
  bool prints = true;
  const bool is_err = type_checker_violation_is_error(tc, kind, &prints);
  // A silenced kind returns false whatever is_err says, so the caller carries on. This must come
  // before the location is printed, or a location would appear with no message after it.
  if (!prints) return false;
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  const int type = node_get_type(expr);
  type_checker_print_error_location(tc, expr, is_err);
  switch (kind) {
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING: {
      StreamMgr_print_error(streams, is_err ? "illegal " : "potentially incorrect ");
      const char* text = statement_text(type);
      if (text != nullptr && type != ASSIGN) {
        StreamMgr_print_error(streams, "type of %s expression : ", text);
        // The operand is printed in the context it was typed in: the wrapper's own for COMPUTE,
        // null for the others.
        check_base_print_type(this, err, node_get_left(expr), type == COMPUTE ? context : nullptr);
        StreamMgr_print_error(streams, "\n");
        return is_err;
      }
      if (type == DEFINE || type == ISA || type == MODULE || type == MODTYPE || type == LAMBDA) {
        StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER), "%N", expr);
        PELLUM_INVALID_CODE(kSource);
      }
      StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER),
                             "\nchecker_statement_viol_handler: expression %N", expr);
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "\nUnknown kind of expression");
    }
    case TC_VIOLATION_ATTIME_NESTED:
      StreamMgr_print_error(streams, "Nested ATTIME are not allowed\n");
      return is_err;
    case TC_VIOLATION_ATTIME_NUM_REQ:
      StreamMgr_print_error(streams, "ATTIME requires time is a constant integer number\n");
      return is_err;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}
