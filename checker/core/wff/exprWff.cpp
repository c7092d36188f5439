// The propositional test and the temporal depth of formulas.
#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"
#include "checker/core/wff/exprSymb.h"

// Combines two verdicts: the master recognizer tells whether the formula has temporal operators,
// and the type checker whether it is boolean. Both must agree, so an integer expression without
// temporal operators is still refused.
bool Wff_is_propositional(SymbTable *st, Node *formula, Node *context, bool allow_next) {
  PellumEnv *env = expr_st::environment(st);
  if (env == nullptr)
    return false; // no symbol table: no type to check against
  const bool memoized = expr_st::has_memoized_type(st, formula, context);
  if (memoized && !expr_st::is_boolean_typed_in(st, formula, context))
    return false;
  auto *master = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  int logic = MasterLogicRecognizer_recognize(master, formula, context);
  if (logic == LOGIC_NEXT) {
    if (!allow_next)
      return false;
    // An accepted next formula joins the propositional case, so it still has to pass the type test
    // there.
    logic = LOGIC_PROPOSITIONAL;
  }
  switch (logic) {
  case LOGIC_PROPOSITIONAL:
    return memoized || expr_st::is_boolean_typed_in(st, formula, context);
  case LOGIC_LTL:
  case LOGIC_CTL:
    return false;
  default:
    // A verdict outside the four handled logics is treated as a programming error and stops the
    // run, not as a plain no.
    Utils_stop_invalid_code("core/wff/exprWff", __LINE__, "Wff_is_propositional");
  }
}

// Counts the temporal operators on the deepest path. Unary operators are followed in the loop and
// only binary ones recurse. For G (x = 1 & F y = 2), G sets depth to 1 and the AND adds max(0, 1),
// giving 2.
int Wff_get_depth(PellumEnv *env, Node *formula) {
  auto *errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  int depth = 0;
  Node *p = formula;
  for (;;) {
    const int type = node_get_type(p);
    switch (type) {
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      // These nodes end the path; their operands are not searched.
      return depth;
    case NOT:
      p = node_get_left(p);
      continue;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      ++depth;
      p = node_get_left(p);
      continue;
    case IFF:
    case OR:
    case AND:
      return depth +
             std::max(Wff_get_depth(env, node_get_left(p)), Wff_get_depth(env, node_get_right(p)));
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
      // The extra 1 is the binary temporal operator itself, which AND, OR and IFF do not add.
      return depth + 1 +
             std::max(Wff_get_depth(env, node_get_left(p)), Wff_get_depth(env, node_get_right(p)));
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      // No break follows, so the error cases count on this call not returning.
      ErrorMgr_internal_error(errors, "Unexpected leaf, node type %d\n", type);
    case IMPLIES:
      ErrorMgr_internal_error(errors, "implies should have been nnf-ef away!\n");
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      ErrorMgr_internal_error(errors, "Unexpected CTL operator, node type %d\n", type);
    default:
      ErrorMgr_internal_error(errors, "Unexpected node, node type %d\n", type);
    }
  }
}
