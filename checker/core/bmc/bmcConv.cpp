// Boolean expressions to BEs (a memoised walk over the expression DAG, right
// operands before left ones), BEs back to expressions, BE models to
// per-step assignments, and the propositional filter of fairness lists.
#include "checker/core/bmc/bmcConv.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"

namespace {

// Translates between Node expressions and BEs in both directions. Converter does the forward walk
// and keeps its results in a hash held by the symbol table, so they outlive the short-lived object
// made for each call; BackConverter walks the circuit the other way with a memo that lasts one
// call. The model translation uses neither: it decodes signed literals through the encoder's index
// maps. The fairness filter at the end works on expressions alone. Branches that end in
// ErrorMgr_internal_error have no return value, so they rely on that call not coming back.
constexpr char kMemoName[] = "bcbh";

// The memo of the encoder's symbol table. The table also remembers which
// encoder filled it (under the encoder's own address, never a node's), so a
// new encoder over the same symbol table never sees stale BEs.
hash_ptr conversion_memo(BeEnc* enc) {
  hash_ptr memo = SymbTable_get_handled_hash(BaseEnc_get_symb_table(enc), kMemoName, nullptr, nullptr,
                                             nullptr, nullptr, SymbTable_clear_handled_hash, nullptr);
  // The encoder is stored as both key and value, so one lookup tells whether this encoder filled
  // the table. If another one did, everything goes, because BEs belong to the manager of the
  // encoder that built them. The marker is inserted after the clear, which would otherwise remove
  // it.
  if (assoc_find(memo, enc) != enc) {
    assoc_clear(memo);
    assoc_insert(memo, enc, enc);
  }
  return memo;
}

// The forward walk. convert handles null and the memo, convert_node picks the operator, and
// operands go back through convert, so each shared subexpression is looked up before it is built.
// The recursion is as deep as the expression.
class Converter {
 public:
  explicit Converter(BeEnc* enc)
      : enc_(enc), mgr_(BeEnc_get_be_manager(enc)), env_(enc->environment()),
        errors_(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER)), memo_(conversion_memo(enc)) {}

  be_ptr convert(Node* expr) {
    if (expr == nullptr) return Be_true(mgr_);
    // A null lookup means "not converted yet".
    if (void* found = assoc_find(memo_, expr); found != nullptr) return static_cast<be_ptr>(found);
    // A check point per new node: one conversion of a large model runs for
    // seconds (nothing is in the memo before its node is done).
    Cmd_check_interrupt(env_);
    be_ptr result = convert_node(expr);
    assoc_insert(memo_, expr, result);
    return result;
  }

 private:
  be_ptr convert_node(Node* expr) {
    const int type = node_get_type(expr);
    switch (type) {
      case ASSIGN: case IFF: case EQUAL: {
        // The right operand gets its own statement here and in the cases below because C++ leaves
        // the evaluation order of call arguments open. Naming it first fixes the order in which
        // vertices are requested from the manager, whatever the compiler.
        be_ptr right = convert(cdr(expr));
        return Be_iff(mgr_, convert(car(expr)), right);
      }
      // A CONS list reads as the conjunction of its elements, and its null tail converts to TRUE:
      // the list (a b) becomes a & (b & TRUE).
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
        // No break follows here or in the next case, since the error call does not return.
        ErrorMgr_internal_error(errors_, "Not DOT node as variable has been found!\n");
      case UNSIGNED_WORD:
        ErrorMgr_internal_error(errors_, "Words cannot be met in boolean expressions!\n");
      default: break;
    }
    // The offending expression is printed before the error is raised, as the message itself
    // carries only the numeric node type.
    auto* streams = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env_, ENV_SEXP_PRINTER),
                               StreamMgr_get_error_stream(streams), expr);
    ErrorMgr_internal_error(errors_,
                            "bmc_conv_bexp2be_recur: Unexpected case value. Node type = %d\n", type);
  }

  // Only 0 and 1 have a boolean meaning; any other number is an internal error.
  be_ptr convert_number(int value) {
    if (value == 1) return Be_true(mgr_);
    if (value == 0) return Be_false(mgr_);
    ErrorMgr_internal_error(errors_, "bmc_conv_bexp2be_recur: Unexpected number value [%d]\n",
                            value);
  }

  // The node holds COLON(condition, then) on the left and the else branch on the right. The
  // condition is converted first: when it is constant, the branch not taken is never visited, so a
  // FAILURE node sitting there raises no warning. For a case whose condition is TRUE, only the
  // then branch is converted.
  be_ptr convert_ite(Node* expr) {
    Node* colon = car(expr);
    be_ptr cond = convert(car(colon));
    if (cond == Be_true(mgr_)) return convert(cdr(colon));
    if (cond == Be_false(mgr_)) return convert(cdr(expr));
    // With both branches needed, the else branch comes first, in keeping with the
    // right-before-left order of the other operators.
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
    // The negation normal form moves a negation into next() (next(!b)
    // where the property read !next(b)): the operand's BE with its
    // current-state variables made next-state (frozen ones stay).
    const int operand_type = node_get_type(operand);
    if (operand_type != DOT && operand_type != ARRAY && operand_type != BIT)
      return BeEnc_shift_curr_to_next(enc_, convert(operand));
    // A frozen variable keeps its value along a path, so next(f) is simply f.
    if (SymbTable_is_symbol_frozen_var(BaseEnc_get_symb_table(enc_), operand)) return variable(operand);
    // The encoder is first asked for the whole next(x) node as a name; only when it knows none is
    // the BE of x shifted to the next state.
    be_ptr var = BeEnc_name_to_untimed(enc_, expr);
    if (var != nullptr) return var;
    return BeEnc_var_curr_to_next(enc_, variable(operand));
  }

  // Kinds 0 to 2 give a warning and the walk goes on with TRUE as the value; other kinds are
  // reported as errors. As convert memoises the result, a given failure node warns once for as
  // long as the memo keeps it.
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
  hash_ptr memo_;
};

// Converts the tail before the head, so elements are converted last to first while the cells still
// come out in list order. Each car holds a BE pointer cast to Node*, so the result must not be
// walked or printed as an expression.
Node* convert_list(Converter& conv, NodeMgr* nodes, Node* list) {
  if (list == nullptr) return nullptr;
  Node* rest = convert_list(conv, nodes, cdr(list));
  be_ptr head = conv.convert(car(list));
  return NodeMgr_cons(nodes, static_cast<Node*>(static_cast<void*>(head)), rest);
}

// ---------------------------------------------------------------------------
// BE to expression: a post-order walk of the circuit that builds shared
// nodes, one per vertex (the node manager shares equal nodes anyway).
class BackConverter {
 public:
  explicit BackConverter(BeEnc* enc)
      : enc_(enc), env_(enc->environment()), nodes_(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR)),
        rbc_(BeMgr_get_rbc_manager(BeEnc_get_be_manager(enc))) {}

  // A complemented edge is stripped before the memo lookup and the negation is put back
  // afterwards, so f and !f share one entry. For !(a & b) the memo holds a & b and the caller gets
  // its negation. convert_vertex therefore sees plain vertices only.
  Node* convert(Rbc* f) {
    const bool negated = Rbc_is_complemented(f);
    Rbc* vertex = negated ? RbcManager_make_not(rbc_, f) : f;
    Node* result = nullptr;
    if (auto it = memo_.find(vertex); it != memo_.end()) {
      result = it->second;
    } else {
      result = convert_vertex(vertex);
      // The key is looked up again instead of reusing the iterator, because the recursion may have
      // inserted entries and rehashed the map.
      memo_[vertex] = result;
    }
    if (negated) return Wff_make_not(nodes_, result);
    return result;
  }

 private:
  Node* convert_vertex(Rbc* v) {
    // FALSE has no case of its own: it is the complement of top, so convert turns it into the
    // negation of TRUE.
    if (Rbc_is_top(v)) return NodeMgr_find_node(nodes_, TRUEEXP, nullptr, nullptr);
    if (Rbc_is_var(v)) {
      const int index = Rbc_get_var_index(v);
      Node* name = BeEnc_index_to_name(enc_, BeEnc_index_to_untimed_index(enc_, index));
      int time = BeEnc_index_to_time(enc_, index);
      // One OP_NEXT is wrapped around the name per time step: b at time 2 becomes X X b. At time
      // 0, or for a negative time, the name stays bare.
      for (; time > 0; --time) name = NodeMgr_find_node(nodes_, OP_NEXT, name, nullptr);
      return name;
    }
    if (Rbc_is_and(v) || Rbc_is_iff(v)) {
      Node* left = convert(Rbc_get_left(v));
      Node* right = convert(Rbc_get_right(v));
      return NodeMgr_find_node(nodes_, Rbc_is_and(v) ? AND : IFF, left, right);
    }
    if (Rbc_is_ite(v)) {
      Node* c = convert(Rbc_get_ite_cond(v));
      Node* t = convert(Rbc_get_ite_then(v));
      Node* e = convert(Rbc_get_ite_else(v));
      // This is the same CASE and COLON shape that convert_ite reads.
      return NodeMgr_find_node(nodes_, CASE, NodeMgr_find_node(nodes_, COLON, c, t), e);
    }
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), "rbc had an invalid value.\n");
  }

  BeEnc* enc_;
  PellumEnv* env_;
  NodeMgr* nodes_;
  RbcManager* rbc_;
  std::unordered_map<Rbc*, Node*> memo_;
};

}  // namespace

be_ptr Bmc_Conv_BexprToBe(BeEnc* enc, Node* bexpr) {
  Converter conv(enc);
  return conv.convert(bexpr);
}

Node* Bmc_Conv_BexprListToBeList(BeEnc* enc, Node* list) {
  Converter conv(enc);
  return convert_list(conv, PellumEnv_get<NodeMgr>(enc->environment(), ENV_NODE_MGR), list);
}

Node* Bmc_Conv_BeToBexpr(BeEnc* enc, be_ptr be) {
  BackConverter conv(enc);
  return conv.convert(BeMgr_be_to_rbc(BeEnc_get_be_manager(enc), be));
}

// Sorts the literals into conjunctions, then with scalar set rewrites each conjunction through
// fold. A conjunction is a chain of AND cells with the literal in car and the rest in cdr, ending
// in null; fold depends on that shape.
void Bmc_Conv_BeModelToBexprs(BeEnc* enc, LinkedStack* model, int k, bool scalar, Node** frozen,
                              std::vector<Node*>* states, std::vector<Node*>* inputs) {
  PellumEnv* env = enc->environment();
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  *frozen = nullptr;
  // One slot for each time 0 to k; earlier contents of the vectors are discarded.
  states->assign(k + 1, nullptr);
  inputs->assign(k + 1, nullptr);
  for (LinkedStackIter it = LinkedStack_first(model); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const long literal = reinterpret_cast<long>(LinkedStackIter_element(it));
    // Literals count from 1 so that the sign can carry the truth value: -5 stands for index 4
    // being false.
    const int index = static_cast<int>(literal < 0 ? -literal : literal) - 1;
    const int untimed = BeEnc_index_to_untimed_index(enc, index);
    Node* name = BeEnc_index_to_name(enc, untimed);
    // A variable without a name has nothing to show in an assignment.
    if (name == nullptr) continue;
    int time = BeEnc_index_to_time(enc, index);
    if (time < 0) time = 0;
    Node* lit = literal < 0 ? ExprMgr_not(exprs, name) : name;
    // Frozen is tested before time, so a frozen literal is kept at whatever step it appears. Other
    // literals go to their own step, and those beyond k are dropped. Each one is put in front, so
    // a conjunction lists them in reverse model order.
    if (BeEnc_is_index_untimed_frozen(enc, untimed)) {
      *frozen = NodeMgr_new_node(nodes, AND, lit, *frozen);
    } else if (time <= k && BeEnc_is_index_untimed_input(enc, untimed)) {
      (*inputs)[time] = NodeMgr_new_node(nodes, AND, lit, (*inputs)[time]);
    } else if (time <= k) {
      (*states)[time] = NodeMgr_new_node(nodes, AND, lit, (*states)[time]);
    }
  }
  if (!scalar) return;
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  // Turns one conjunction of literals into one of equalities. Bits of the same scalar variable are
  // gathered into a record that gives a single "variable = value"; a plain boolean literal such as
  // !b becomes b = FALSE. A null conjunction stays null.
  auto fold = [&](Node* conj) {
    std::vector<BitValues*> records;
    // The map finds a variable's record, while the vector keeps first-seen order, so the output
    // does not depend on the hash order.
    std::unordered_map<Node*, BitValues*> by_var;
    Node* result = nullptr;
    for (Node* c = conj; c != nullptr; c = cdr(c)) {
      Node* lit = car(c);
      const bool neg = node_get_type(lit) == NOT;
      Node* var = neg ? car(lit) : lit;
      if (BoolEnc_is_var_bit(var)) {
        Node* scalar_var = BoolEnc_get_scalar_var_from_bit(bool_enc, var);
        // A reference to the map slot: a new key starts as null, and the record created below is
        // stored through it.
        BitValues*& rec = by_var[scalar_var];
        if (rec == nullptr) {
          rec = BitValues_create(bool_enc, scalar_var);
          records.push_back(rec);
        }
        BitValues_set(rec, BoolEnc_get_index_from_bit(bool_enc, var), neg ? 0 : 1);
      } else {
        Node* eq = NodeMgr_find_node(nodes, EQUAL, var, neg ? ExprMgr_false(exprs) : ExprMgr_true(exprs));
        result = NodeMgr_new_node(nodes, AND, eq, result);
      }
    }
    for (BitValues* rec : records) {
      Node* eq = NodeMgr_new_node(nodes, EQUAL, BitValues_get_scalar_var(rec),
                                  BoolEnc_get_value_from_var_bits(bool_enc, rec));
      result = NodeMgr_new_node(nodes, AND, eq, result);
      BitValues_destroy(rec);
    }
    // The old cells were made by NodeMgr_new_node for this conjunction alone, and the result uses
    // cells of its own, so the chain can be released here.
    NodeMgr_free_list(nodes, conj);
    return result;
  };
  for (Node*& s : *states) s = fold(s);
  for (Node*& s : *inputs) s = fold(s);
  *frozen = fold(*frozen);
}

// Keeps the order of the list and shares its formulae; only the cells are new. For the list (p, F
// q, r) the result is (p, r) and the reported index is 1.
Node* Bmc_CheckFairnessListForPropositionalFormulae(PellumEnv* env, Node* list) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* recognizer = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  std::vector<int> offenders;
  Node* kept = nullptr;
  int index = 0;
  // The index advances for kept formulae too, so reported positions refer to the list passed in.
  for (Node* l = list; l != nullptr; l = cdr(l), ++index) {
    const bool propositional =
        recognizer == nullptr
            ? Wff_is_propositional(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), car(l), nullptr, false)
            : MasterLogicRecognizer_recognize(recognizer, car(l), nullptr) == LOGIC_PROPOSITIONAL;
    if (propositional) {
      kept = NodeMgr_cons(nodes, car(l), kept);
    } else if (offenders.size() < 2047) {
      // At most 2047 indexes are recorded. Further offenders are still left out of the result, but
      // the warning neither lists nor counts them.
      offenders.push_back(index);
    }
  }
  // Cells were added at the front, so the list is turned round to restore the order.
  kept = node_list_reverse(kept);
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
