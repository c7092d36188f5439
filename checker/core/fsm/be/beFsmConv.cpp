// Boolean expressions to BEs, by a memoised walk over the expression DAG
// (right operands before left ones), and the propositional filter of
// fairness lists used when the BE FSM is built.
#include "checker/core/fsm/be/beFsmConv.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"

namespace {

// Holds the state of one conversion. The memo is keyed by node address and lives as long as the
// object, so a subexpression shared within a formula, or between the elements of one list, is
// converted once. The nodes must stay allocated meanwhile, and the results are valid only for the
// encoding given to the constructor.
class Converter {
 public:
  explicit Converter(BeEnc* enc)
      : enc_(enc), mgr_(BeEnc_get_be_manager(enc)), env_(enc->environment()),
        errors_(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER)) {}

  be_ptr convert(Node* expr) {
    // A missing expression counts as true, the neutral element of conjunction. This also closes
    // CONS lists: [a, b] converts as a & (b & true).
    if (expr == nullptr) return Be_true(mgr_);
    auto found = memo_.find(expr);
    if (found != memo_.end()) return found->second;
    be_ptr result = convert_node(expr);
    memo_[expr] = result;
    return result;
  }

 private:
  be_ptr convert_node(Node* expr) {
    const int type = node_get_type(expr);
    switch (type) {
      case ASSIGN: case IFF: case EQUAL: {
        // The right operand gets its own statement because C++ leaves the evaluation order of call
        // arguments open. Inlining it would make the order in which BEs are built depend on the
        // compiler. The other binary cases do the same.
        be_ptr right = convert(cdr(expr));
        return Be_iff(mgr_, convert(car(expr)), right);
      }
      case AND: case CONS: {
        be_ptr right = convert(cdr(expr));
        return Be_and(mgr_, convert(car(expr)), right);
      }
      case OR: {
        be_ptr right = convert(cdr(expr));
        return Be_or(mgr_, convert(car(expr)), right);
      }
      case XOR: {
        be_ptr right = convert(cdr(expr));
        return Be_xor(mgr_, convert(car(expr)), right);
      }
      case XNOR: {
        be_ptr right = convert(cdr(expr));
        return Be_not(mgr_, Be_xor(mgr_, convert(car(expr)), right));
      }
      case IMPLIES: {
        be_ptr right = convert(cdr(expr));
        return Be_implies(mgr_, convert(car(expr)), right);
      }
      case NOT: return Be_not(mgr_, convert(car(expr)));
      case TRUEEXP: return Be_true(mgr_);
      case FALSEEXP: return Be_false(mgr_);
      case NUMBER: return convert_number(node_get_int(expr));
      case CASE: case IFTHENELSE: return convert_ite(expr);
      case DOT: case ARRAY: case BIT: return variable(expr);
      case NEXT: return next_variable(expr);
      case FAILURE: return failure(expr);
      case ATOM:
        // There is no break, so this case relies on the error call not returning.
        ErrorMgr_internal_error(errors_, "Not DOT node as variable has been found!\n");
      case UNSIGNED_WORD:
        ErrorMgr_internal_error(errors_, "Words cannot be met in boolean expressions!\n");
      default: break;
    }
    auto* streams = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env_, ENV_SEXP_PRINTER),
                               StreamMgr_get_error_stream(streams), expr);
    ErrorMgr_internal_error(errors_,
                            "bmc_conv_bexp2be_recur: Unexpected case value. Node type = %d\n", type);
  }

  // Only the numbers 1 and 0 have a boolean reading; any other value, such as 2, is an internal
  // error.
  be_ptr convert_number(int value) {
    if (value == 1) return Be_true(mgr_);
    if (value == 0) return Be_false(mgr_);
    ErrorMgr_internal_error(errors_, "bmc_conv_bexp2be_recur: Unexpected number value [%d]\n",
                            value);
  }

  // The node has the shape ((cond : then), else), where else may be a further CASE node.
  be_ptr convert_ite(Node* expr) {
    Node* colon = car(expr);
    be_ptr cond = convert(car(colon));
    // With a constant condition only the chosen branch is visited. For "c : a; TRUE : b; FAILURE"
    // the inner node returns b at once, so the closing FAILURE is never converted and gives no
    // warning. Converting both branches up front would lose this.
    if (cond == Be_true(mgr_)) return convert(cdr(colon));
    if (cond == Be_false(mgr_)) return convert(cdr(expr));
    be_ptr otherwise = convert(cdr(expr));
    be_ptr then = convert(cdr(colon));
    return Be_ite(mgr_, cond, then, otherwise);
  }

  be_ptr variable(Node* name) {
    be_ptr var = BeEnc_name_to_untimed(enc_, name);
    if (var == nullptr) {
      ErrorMgr_internal_error(errors_, "bmc_conv_bexp2be_recur: variable not encoded\n");
    }
    return var;
  }

  be_ptr next_variable(Node* expr) {
    Node* operand = car(expr);
    // A frozen variable keeps its value along a path, so its next value is the variable itself.
    // This test must come before the lookups below.
    if (SymbTable_is_symbol_frozen_var(BaseEnc_get_symb_table(enc_), operand)) return variable(operand);
    // The complete NEXT expression is tried as a name first. Only if the encoding does not know it
    // is the current variable looked up and shifted to its next counterpart.
    be_ptr var = BeEnc_name_to_untimed(enc_, expr);
    if (var != nullptr) return var;
    return BeEnc_var_curr_to_next(enc_, variable(operand));
  }

  // The three listed kinds only warn and the conversion goes on with true as the value. Because
  // convert memoises that value, a shared failure node warns once per Converter.
  be_ptr failure(Node* expr) {
    switch (ErrorMgr_failure_get_kind(errors_, expr)) {
      case 0: ErrorMgr_warning_division_by_zero(errors_, expr); break;
      case 1: ErrorMgr_warning_case_not_exhaustive(errors_, expr); break;
      case 2: ErrorMgr_warning_array_out_of_bounds(errors_, expr); break;
      default: ErrorMgr_error_failure_node(errors_, expr);
    }
    return Be_true(mgr_);
  }

  BeEnc* enc_;
  BeMgr* mgr_;
  PellumEnv* env_;
  ErrorMgr* errors_;
  std::unordered_map<Node*, be_ptr> memo_;
};

Node* convert_list(Converter& conv, NodeMgr* nodes, Node* list) {
  if (list == nullptr) return nullptr;
  // The tail is converted before the head, so for [a, b, c] the BEs are built in the order c, b, a
  // while the result still reads [A, B, C]. The recursion is as deep as the list is long.
  Node* rest = convert_list(conv, nodes, cdr(list));
  be_ptr head = conv.convert(car(list));
  return NodeMgr_cons(nodes, static_cast<Node*>(static_cast<void*>(head)), rest);
}

}  // namespace

be_ptr be_fsm_bexpr_to_be(BeEnc* enc, Node* bexpr) {
  Converter conv(enc);
  return conv.convert(bexpr);
}

Node* be_fsm_bexpr_list_to_be_list(BeEnc* enc, Node* list) {
  // One converter serves the complete list, so subexpressions common to several elements are
  // reused through its memo.
  Converter conv(enc);
  return convert_list(conv, PellumEnv_get<NodeMgr>(enc->environment(), ENV_NODE_MGR), list);
}

// Returns a new list of the propositional elements in their original order, or null if there are
// none. The input cells are left alone, and the formulas themselves are shared by both lists.
Node* be_fsm_propositional_fairness(PellumEnv* env, Node* list) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* recognizer = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  std::vector<int> offenders;
  Node* kept = nullptr;
  int index = 0;
  // The index advances for rejected elements as well, so it gives positions in the input list. For
  // [p, F q, r] the result is [p, r] and the reported index is 1.
  for (Node* l = list; l != nullptr; l = cdr(l), ++index) {
    const bool propositional =
        recognizer == nullptr
            ? Wff_is_propositional(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), car(l), nullptr, false)
            : MasterLogicRecognizer_recognize(recognizer, car(l), nullptr) == LOGIC_PROPOSITIONAL;
    if (propositional) {
      kept = NodeMgr_cons(nodes, car(l), kept);
    } else {
      offenders.push_back(index);
    }
  }
  // Consing at the front has built the list backwards, so it is turned round here.
  kept = node_list_reverse(kept);
  // The verbosity level affects only the message: at level 0 the temporal formulas are dropped
  // without a word.
  if (!offenders.empty() && opt_verbose_level_above(env, 0)) {
    std::string indexes;
    for (size_t i = 0; i < offenders.size(); ++i) {
      if (i > 0) indexes += ", ";
      indexes += std::to_string(offenders[i]);
    }
    auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    if (offenders.size() == 1) {
      Logger_log(logger,
                 "Warning!\n  One offending fairness formula contains one or more temporal "
                 "operators.\n  The offending formula has been found at index [%s] into the "
                 "fairness list.\n  (The first formula is located at index zero.)\n  The invalid "
                 "formula will be ignored.\n",
                 indexes.c_str());
    } else {
      Logger_log(logger,
                 "Warning!\n  %d offending fairness formulae contain one or more temporal "
                 "operators.\n  The offending formulae have been found at indexes [%s] into the "
                 "fairness list.\n  (The first formula is located at index zero.)\n  All invalid "
                 "formulae will be ignored.\n",
                 static_cast<int>(offenders.size()), indexes.c_str());
    }
  }
  return kept;
}
