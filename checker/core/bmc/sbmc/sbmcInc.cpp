// Incremental SBMC: one incremental solver keeps every bound-independent
// constraint of the simple-path encoding of LTL with past operators; each
// bound adds only the constraints that close the path at k, in a clause
// group of its own. Time indexes: 0 is the loop state L, 1 the end state
// E, real time t is index t + 2. With the completeness check, a solve
// without the closing constraints but with the simple-path constraints that
// is unsatisfiable proves the property.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/bmc/sbmc/sbmcInt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bmc_int;

namespace {

// Decides an LTL property by growing a path one state at a time inside a single incremental
// solver. The formula is first walked to give its subformulas past depths and translation
// variables, which are then committed to the encodings; after that, constraints can be built. Each
// bound adds the new transitions and the tableau rows for the new state permanently, optionally
// tries to prove the property, and then closes the path in a temporary group to look for a
// counterexample. The tableau tables share the loop variables, the InLoop chain and the value
// function that reads a subformula at an index and depth.
constexpr char kLayer[] = "LTL translation vars";
// L and E are stand-alone time copies that permanent constraints can mention without knowing k.
// The group of bound k ties E to the last state, and a true loop variable at i ties L to state i.
constexpr int kL = 0;
constexpr int kE = 1;
// Real time 0 is index 2 and real time 3 is index 5. Time -1 would give index 1, which is E, so
// callers must not treat it as a predecessor state.
int idx(int t) { return t + 2; }

struct Info {
  // The past depth counts nested past operators: in O (p S q) the atoms have 0, the S has 1 and
  // the O has 2. It tells how many loop iterations are distinguished before the value is taken as
  // settled.
  int pd = 0;
  // When not empty it holds pd + 1 variables, one for each depth from 0 to pd.
  std::vector<Node*> depth_vars;  // empty: none
  // Both auxiliary variables belong to the operand, not to the operator, so F f and g U f share
  // one.
  Node* aux_f = nullptr;          // <<F f>>
  Node* aux_g = nullptr;          // <<G f>>
};

bool is_atom(int t) { return t == DOT || t == BIT || t == ARRAY || t == ATOM; }
bool is_binary(int t) {
  return t == AND || t == OR || t == UNTIL || t == RELEASES || t == SINCE || t == TRIGGERED || t == IFF ||
         t == IMPLIES || t == XOR || t == XNOR;
}
// Formulas with these operators get variables of their own, since their values are defined through
// neighbouring states.
bool is_temporal(int t) {
  switch (t) {
    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case UNTIL: case RELEASES: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE: case SINCE: case TRIGGERED:
      return true;
    default:
      return false;
  }
}

// The assumptions of Sbmc_zigzag_incr_assume and where its conflict goes.
struct Assumptions {
  // Both pointers are borrowed from the caller; the target of conflict is written on a proof and
  // not otherwise.
  LinkedStack* nodes;
  LinkedStack** conflict;
};

class IncSbmc {
 public:
  IncSbmc(PellumEnv* env, PropCheck& c, SatIncSolver* solver, bool virtual_unrolling)
      : env_(env), c_(c), enc_(c.enc), mgr_(c.mgr), solver_(solver), virtual_unrolling_(virtual_unrolling),
        nodes_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)), errors_(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        bdd_enc_(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), st_(BaseEnc_get_symb_table(c.enc)) {}

  // The layer's lifetime is that of this object, so it is removed on each way out of a check.
  ~IncSbmc() { remove_layer(); }
  IncSbmc(const IncSbmc&) = delete;
  IncSbmc& operator=(const IncSbmc&) = delete;

  // Declares the variables of the formula; false after an error message.
  void setup(Node* f) {
    formula_ = f;
    // The layer must exist before fresh declares variables in it, and all declarations must be
    // done before the commits below, after which names can be turned into timed variables.
    layer_ = SymbTable_create_layer(st_, kLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st_, kLayer, "Artifacts Class");
    // The number keeps the names of one check apart from those of another, as in 3_#LTL_l.
    prefix_ = std::to_string(sbmc_bump_unique_id(env_)) + "_";
    loop_var_ = fresh("#LTL_l");
    loop_exists_var_ = fresh("#LTL_LoopExists");
    ass_simple_path_var_ = fresh("#LTL_ass_SimplePath");
    last_state_var_ = fresh("#LTL_LastState");
    allocate(f);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd_enc_), kLayer);
    BaseEnc_commit_layer(enc_, kLayer);
    BaseEnc_commit_layer(bdd_enc_, kLayer);
    // The system state: the property's state variables and the inputs the
    // formula reads.
    for (be_ptr v : Bmc_Utils_get_prop_state_be_vars(enc_, c_.prop)) {
      // Keeps the first occurrence of each variable, so the state equalities built from this list
      // carry no repeated conjuncts.
      if (std::find(system_vars_.begin(), system_vars_.end(), v) == system_vars_.end()) system_vars_.push_back(v);
    }
    // The list has no repeats because allocate visits a node once.
    for (Node* input : formula_inputs_) system_vars_.push_back(BeEnc_name_to_untimed(enc_, input));
  }

  // With `assume`, the check runs under assumption literals and a proof
  // reports the assumptions it needed (see Sbmc_zigzag_incr_assume).
  int check(int max_k, bool completeness, const Assumptions* assume = nullptr) {
    // One copy, at index 0, stands for the whole path. It must be set before base_constraints and
    // val, which read the member.
    loop_exists_ = var_at(loop_exists_var_, 0);
    add(Bmc_Model_GetInitAtTime(c_.fsm, idx(0)));
    for (be_ptr b : base_constraints()) add(b);
    // The assumptions are kept in two forms: units are formulas for the closing group, literals
    // are CNF numbers for solving under assumptions.
    std::vector<be_ptr> units;
    std::vector<long> literals;
    be_ptr ass_simple_path = nullptr;
    long ass_simple_path_lit = 0;
    if (assume != nullptr) {
      for (LinkedStackIter it = LinkedStack_first(assume->nodes); !LinkedStackIter_is_end(it);
           it = LinkedStackIter_next(it)) {
        Node* a = static_cast<Node*>(LinkedStackIter_element(it));
        const bool negated = node_get_type(a) == NOT;
        Node* name = negated ? car(a) : a;
        be_ptr v = var_at(name, idx(0));
        units.push_back(negated ? Be_not(mgr_, v) : v);
        const int cnf = Be_index_to_cnf_var(mgr_, BeMgr_var_to_index(mgr_, v));
        // A variable without a positive CNF number cannot be passed to the solver as a literal;
        // its unit still carries the assumption into the closing group.
        if (cnf > 0) literals.push_back(negated ? -cnf : cnf);
      }
      ass_simple_path = var_at(ass_simple_path_var_, 0);
      // Under assumptions the simple-path constraints are implied by this variable, so the
      // counterexample search has to switch it on as well.
      units.push_back(ass_simple_path);
    }
    // A value below -1 marks that no bound has been handled yet.
    int prev = -1000;
    bool refuted = false;
    if (max_k < 0) OStream_printf(out(env_), "-- terminating with bound %d.\n", prev);
    for (int k = 0; k <= max_k; ++k) {
      Cmd_check_interrupt(env_);  // a check point at every bound
      if (verbose_above(env_, 0)) log(env_, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
      // The ranges below cover exactly what the previous bound left out. For k = 0, from is 0 and
      // no transition is added; for k = 2, prev is 1, from is 2 and the one new transition leads
      // from state 1 to state 2.
      const int from = prev < -1 ? 0 : prev + 1;
      for (int S = std::max(prev, 0); S <= k - 1; ++S) add(Bmc_Model_GetUnrolling(c_.fsm, idx(S), idx(S + 1)));
      for (int j = from; j <= k; ++j) {
        // A loop starting at j means that state j - 1 equals the end state, so that j follows the
        // end. State 0 has no predecessor and cannot start a loop. With k = 4 and a loop at 2,
        // state 1 equals state 4.
        if (j == 0) {
          add(Be_iff(mgr_, l(0), Be_false(mgr_)));
        } else {
          add(Be_implies(mgr_, l(j), equal_vars(system_vars_, idx(j - 1), kE)));
        }
      }
      // States before k can never be last again, so this is permanent, while the claim that k is
      // last goes into the group.
      for (int R = std::max(prev, 0); R <= k - 1; ++R) add(Be_iff(mgr_, last_state(R), Be_false(mgr_)));
      // Must come before the unrolling and the simple-path constraints, which read the chain up to
      // k. With assumptions it runs one step ahead; the next bound meets that step again and
      // reuses the stored entry.
      for (int i = from; i <= (assume != nullptr ? k + 1 : k); ++i) {
        if (be_ptr cons = inloop_constraint(i); cons != nullptr) add(cons);
      }
      // Together with the closing constraint at k, this makes the existence variable agree with
      // the loop variables.
      for (int j = from; j <= k; ++j) add(Be_implies(mgr_, l(j), loop_exists_));
      for (int i = from; i <= k; ++i) {
        for (be_ptr b : unroll_future(i)) add(b);
        for (be_ptr b : unroll_past(i)) add(b);
      }
      // The formula is demanded at real time 0 and depth 0, once, since it holds for all later
      // bounds too.
      if (prev < -1) add(val(formula_, idx(0), 0));
      if (completeness && assume != nullptr) {
        // Guarding the constraints by a literal, rather than asserting them, lets a conflict show
        // whether the proof depended on them.
        for (int j = from; j <= k; ++j) {
          for (be_ptr b : simple_path_constraints(j)) add(Be_implies(mgr_, ass_simple_path, b));
        }
        // At k = 0 there are no state pairs and the variable may not have a CNF number yet, so the
        // lookup is repeated at later bounds until it gives one.
        if (ass_simple_path_lit == 0) {
          ass_simple_path_lit = Be_index_to_cnf_var(mgr_, BeMgr_var_to_index(mgr_, ass_simple_path));
          if (ass_simple_path_lit > 0) literals.push_back(ass_simple_path_lit);
        }
        // The path is still open here, as no closing group exists. If even an open simple path of
        // this length cannot satisfy the negated formula, no longer one can, and the property
        // holds.
        if (!solve_assuming(literals)) {
          OStream_printf(out(env_), "-- terminating with bound %d.\n", k);
          c_.print_verdict(true, false);
          Prop_set_status(c_.prop, Prop_True);
          StreamMgr_flush_streams(streams(env_));
          *assume->conflict = conflict_nodes(literals, ass_simple_path_lit);
          return 0;
        }
      } else if (completeness) {
        // These are permanent, so the counterexample search at this and later bounds is confined
        // to simple paths too.
        for (int j = from; j <= k; ++j) {
          for (be_ptr b : simple_path_constraints(j)) add(b);
        }
        if (!solve(env_, solver_, "Sbmc_zigzag_incr")) {
          OStream_printf(out(env_), "-- terminating with bound %d.\n", k);
          c_.print_verdict(true, false);
          Prop_set_status(c_.prop, Prop_True);
          return 0;
        }
        c_.print_bound_line("-- could not terminate yet with bound " + std::to_string(k), false);
      }
      if (verbose_above(env_, 1)) log(env_, "Adding k-dependent stuff\n");
      // What closes the path at k contradicts the constraints of bound k + 1, for example
      // last_state(k) being true, so it needs a group that can be dropped.
      const SatSolverGroup group = SatIncSolver_create_group(solver_);
      group_add(group, Be_iff(mgr_, last_state(k), Be_true(mgr_)));
      for (be_ptr b : k_dependent(k)) group_add(group, b);
      // The assumptions stay out of the permanent group; asserted there, they would take part in a
      // proof without being reported as needed.
      for (be_ptr u : units) group_add(group, u);
      if (solve(env_, solver_, "Sbmc_zigzag_incr")) {
        OStream_printf(out(env_), "-- terminating with bound %d.\n", k);
        c_.print_verdict(false, false);
        Prop_set_status(c_.prop, Prop_False);
        // Read while the solver still holds the model of this solve; the note itself is printed
        // after the trace.
        const bool deadlock = ends_in_deadlock(env_, c_.fsm, SatSolver_get_model_literals(solver_), idx(k));
        if (get_counter_examples(env_)) print_counterexample(k);
        if (deadlock) print_deadlock_note(env_);
        refuted = true;
      } else {
        c_.print_bound_line("-- no counterexample found with bound " + std::to_string(k), false);
      }
      if (verbose_above(env_, assume != nullptr ? 2 : 1)) {
        StreamMgr_print_error(streams(env_), "Deleting k-dependent stuff\n");
      }
      // Done for a refuted property too, before leaving the loop.
      SatIncSolver_destroy_group(solver_, group);
      if (refuted) break;
      // True just at the last bound, k = max_k, when the search ends without a verdict.
      if (max_k < k + 1) OStream_printf(out(env_), "-- terminating with bound %d.\n", k);
      prev = k;
    }
    // Proof, refutation and exhausted bound all return 0; the property's status tells them apart.
    return 0;
  }

 private:
  // ---- variables and layer
  Node* fresh(const std::string& name) {
    Node* var = NodeMgr_find_node(nodes_, DOT, nullptr, Compile_make_atom(env_, (prefix_ + name).c_str()));
    if (!SymbLayer_can_declare_var(layer_, var)) ErrorMgr_error_multiple_declaration(errors_, var);
    SymbLayer_declare_state_var(layer_, var, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return var;
  }
  Node* fresh_t() { return fresh("#LTL_t" + std::to_string(counter_++)); }

  // Does nothing when setup never created a layer or when it was already removed. The encodings
  // release the layer before the symbol table deletes it.
  void remove_layer() {
    if (layer_ == nullptr) return;
    if (BaseEnc_layer_occurs(bdd_enc_, kLayer)) BaseEnc_remove_layer(bdd_enc_, kLayer);
    if (BaseEnc_layer_occurs(enc_, kLayer)) BaseEnc_remove_layer(enc_, kLayer);
    BaseEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc_);
    if (BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
    SymbTable_remove_layer_from_class(st_, kLayer, "Artifacts Class");
    SymbTable_remove_layer(st_, layer_);
    layer_ = nullptr;
  }

  // A missing entry means allocate never reached f. The returned reference stays valid while other
  // entries are inserted, as unordered_map does not move its elements.
  Info& info(Node* f) {
    auto it = info_.find(f);
    if (it == info_.end()) ErrorMgr_internal_error(errors_, "%s:%d: Should not happen", __FILE__, __LINE__);
    return it->second;
  }

  void give_depth_vars(Node* f) {
    Info& i = info(f);
    // Calling this again is harmless: a node may ask for variables both as a temporal formula and
    // as the operand of a next or previous operator.
    if (!i.depth_vars.empty()) return;
    for (int d = 0; d <= i.pd; ++d) {
      Node* v = fresh_t();
      // With pd = 2, one variable joins the depth 0 list and two the deeper list;
      // simple_path_constraints compares the two lists under different conditions.
      i.depth_vars.push_back(v);
      (d == 0 ? depth0_vars_ : deeper_vars_).push_back(v);
    }
  }

  // Past depths and translation variables, operands first.
  void allocate(Node* f) {
    // Shared subformulas are handled on the first visit, so they get one set of variables however
    // often they occur.
    if (info_.count(f) != 0) return;
    const int t = node_get_type(f);
    Info i;
    if (is_atom(t)) {
      if (SymbTable_is_symbol_input_var(st_, f)) formula_inputs_.push_back(f);
    } else if (t == TRUEEXP || t == FALSEEXP) {
    } else if (t == NOT || t == OP_NEXT || t == OP_GLOBAL || t == OP_FUTURE || t == OP_PREC || t == OP_NOTPRECNOT ||
               t == OP_HISTORICAL || t == OP_ONCE) {
      allocate(car(f));
      // Only past operators add a level; X, G, F and NOT pass on the depth of their operand.
      i.pd = info(car(f)).pd + (t == OP_PREC || t == OP_NOTPRECNOT || t == OP_HISTORICAL || t == OP_ONCE ? 1 : 0);
    } else if (is_binary(t)) {
      allocate(car(f));
      allocate(cdr(f));
      i.pd = std::max(info(car(f)).pd, info(cdr(f)).pd) + (t == SINCE || t == TRIGGERED ? 1 : 0);
    } else {
      ErrorMgr_internal_error(errors_, "%s:%d: Something not yet implemented\n", __FILE__, __LINE__);
    }
    // Without virtual unrolling all depths collapse to 0, and the loops over depths in the tables
    // then run once.
    if (!virtual_unrolling_) i.pd = 0;
    // Has to precede give_depth_vars, which looks the entry up. Operands were appended by the
    // recursive calls above, so they come earlier in order_.
    info_[f] = i;
    order_.push_back(f);
    if (is_temporal(t)) give_depth_vars(f);
    if (t == OP_GLOBAL || t == RELEASES) {
      // For G f the operand is f and for a R b it is b, the part that must hold throughout the
      // loop if the operator is never released.
      Node* operand = t == OP_GLOBAL ? car(f) : cdr(f);
      if (info(operand).aux_g == nullptr) aux_vars_.push_back(info(operand).aux_g = fresh_t());
    }
    if (t == OP_FUTURE || t == UNTIL) {
      Node* operand = t == OP_FUTURE ? car(f) : cdr(f);
      if (info(operand).aux_f == nullptr) aux_vars_.push_back(info(operand).aux_f = fresh_t());
    }
    // These operators read their operand in a neighbouring state, which may be L or E. Variables
    // are needed there because the tables tie the copies at L and E just for formulas that have
    // them.
    if (t == OP_NEXT || t == OP_PREC || t == OP_NOTPRECNOT) give_depth_vars(car(f));
  }

  be_ptr var_at(Node* v, int index) { return BeEnc_name_to_timed(enc_, v, index); }
  // Takes a real time, as last_state does, whereas var_at and val expect an index.
  be_ptr l(int t) { return var_at(loop_var_, idx(t)); }
  be_ptr last_state(int t) { return var_at(last_state_var_, idx(t)); }

  // [[f]]_index^d.
  be_ptr val(Node* f, int index, int d) {
    Info& i = info(f);
    // Depths beyond pd read the last variable: with pd = 1, depth 3 gives the one for depth 1. A
    // formula without variables is expanded into its operands instead.
    if (!i.depth_vars.empty()) return var_at(i.depth_vars[std::min(d, i.pd)], index);
    const int t = node_get_type(f);
    // An input belongs to the step leaving a state, and the last state has such a step only if
    // there is a loop. Without one, the input literal is false there.
    auto guard_input = [&](Node* atom, be_ptr v) {
      if (!SymbTable_is_symbol_input_var(st_, atom)) return v;
      return Be_and(mgr_, v, Be_or(mgr_, Be_not(mgr_, var_at(last_state_var_, index)), loop_exists_));
    };
    if (is_atom(t)) return guard_input(f, var_at(f, index));
    switch (t) {
      case TRUEEXP: return Be_true(mgr_);
      case FALSEEXP: return Be_false(mgr_);
      case NOT:
        // Handled before the general negation, because negating the guarded value would make the
        // literal true at a last state without a loop. Here both p and !p become false in that
        // case.
        if (is_atom(node_get_type(car(f)))) return guard_input(car(f), Be_not(mgr_, var_at(car(f), index)));
        return Be_not(mgr_, val(car(f), index, d));
      case OR:
      case AND: {
        be_ptr a = val(car(f), index, std::min(d, info(car(f)).pd));
        be_ptr b = val(cdr(f), index, std::min(d, info(cdr(f)).pd));
        return t == OR ? Be_or(mgr_, a, b) : Be_and(mgr_, a, b);
      }
      default:
        // Implications, equivalences and exclusive ors are not expanded; the formula must have
        // been brought to negation normal form before.
        ErrorMgr_internal_error(errors_, "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    }
  }

  bool dv(Node* f) { return !info(f).depth_vars.empty(); }

  // ---- InLoop chain and simple paths
  be_ptr inloop(int i) { return inloop_.at(static_cast<size_t>(i)); }

  be_ptr inloop_constraint(int i) {
    if (static_cast<int>(inloop_.size()) <= i) inloop_.resize(i + 1, nullptr);
    if (i == 0) {
      // The chain starts false because state 0 cannot start a loop. No constraint is due for it,
      // hence the null result.
      if (inloop_[0] == nullptr) inloop_[0] = Be_false(mgr_);
      return nullptr;
    }
    // Once inside the loop no further loop may start, which leaves at most one true loop variable.
    // With a loop at 2, the chain reads false, false, true, true and so on.
    be_ptr cons = Be_implies(mgr_, inloop_[i - 1], Be_not(mgr_, l(i)));
    if (inloop_[i] == nullptr) inloop_[i] = Be_or(mgr_, inloop_[i - 1], l(i));
    return cons;
  }

  be_ptr equal_vars(const std::vector<be_ptr>& vars, int i, int j) {
    // An empty list gives true, meaning no difference can be seen.
    be_ptr r = Be_true(mgr_);
    for (be_ptr v : vars) {
      r = Be_and(mgr_, r, Be_iff(mgr_, BeEnc_untimed_expr_to_timed(enc_, v, i), BeEnc_untimed_expr_to_timed(enc_, v, j)));
    }
    return r;
  }
  be_ptr equal_names(const std::vector<Node*>& vars, int i, int j) {
    be_ptr r = Be_true(mgr_);
    for (Node* v : vars) r = Be_and(mgr_, r, Be_iff(mgr_, var_at(v, i), var_at(v, j)));
    return r;
  }

  std::vector<be_ptr> simple_path_constraints(int j) {
    std::vector<be_ptr> r;
    // Pairs with a smaller second state were added at earlier bounds; j = 2 contributes the pairs
    // (0,2) and (1,2).
    for (int i = 0; i < j; ++i) {
      be_ptr sys = equal_vars(system_vars_, idx(i), idx(j));
      be_ptr eq0 = equal_names(depth0_vars_, idx(i), idx(j));
      be_ptr deep = equal_names(deeper_vars_, idx(i), idx(j));
      be_ptr aux = equal_names(aux_vars_, idx(i), idx(j));
      be_ptr both = Be_and(mgr_, inloop(i), inloop(j));
      // Two states count as different if the system state, the loop membership or a depth 0 value
      // differs. Deeper and auxiliary values count only when both states lie in the loop, since
      // they describe repeated passes through it.
      r.push_back(Be_or(mgr_, Be_or(mgr_, Be_not(mgr_, sys), Be_not(mgr_, Be_iff(mgr_, inloop(i), inloop(j)))),
                        Be_or(mgr_, Be_not(mgr_, eq0),
                              Be_and(mgr_, both, Be_or(mgr_, Be_not(mgr_, deep), Be_not(mgr_, aux))))));
    }
    return r;
  }

  // ---- tables A and B (future, step i)
  std::vector<be_ptr> unroll_future(int i) {
    std::vector<be_ptr> r;
    const int I = idx(i);
    // At i = k this index lies one past the path. The closing group equates it with L, and the
    // next bound gives it its own rows.
    const int N = idx(i + 1);
    for (Node* f : order_) {
      const int t = node_get_type(f);
      const int pd = info(f).pd;
      auto iff = [&](be_ptr a, be_ptr b) { r.push_back(Be_iff(mgr_, a, b)); };
      auto imp = [&](be_ptr a, be_ptr b) { r.push_back(Be_implies(mgr_, a, b)); };
      // Propositional formulas have variables just where allocate gave them some, as operands of
      // next and previous operators.
      if (dv(f) && (is_atom(t) || t == TRUEEXP || t == FALSEEXP || t == NOT || t == OR || t == AND)) {
        // The expression value at i, tied to the variable.
        Info saved = info(f);
        // While depth_vars is empty, val expands the expression rather than returning the variable
        // being defined. The list is put back for the left side of the equivalence and emptied
        // again for the next depth.
        info(f).depth_vars.clear();
        for (int d = 0; d <= saved.pd; ++d) {
          be_ptr expr = val(f, I, d);
          info(f).depth_vars = saved.depth_vars;
          iff(val(f, I, d), expr);
          info(f).depth_vars.clear();
        }
        info(f).depth_vars = saved.depth_vars;
      }
      for (int d = 0; d <= pd; ++d) {
        switch (t) {
          case OP_NEXT: iff(val(f, I, d), val(car(f), N, d)); break;
          // The usual expansion: F f holds if f holds now or F f holds in the next state. The
          // other operators follow the same pattern.
          case OP_FUTURE: iff(val(f, I, d), Be_or(mgr_, val(car(f), I, d), val(f, N, d))); break;
          case OP_GLOBAL: iff(val(f, I, d), Be_and(mgr_, val(car(f), I, d), val(f, N, d))); break;
          case UNTIL:
            iff(val(f, I, d), Be_or(mgr_, val(cdr(f), I, std::min(d, info(cdr(f)).pd)),
                                    Be_and(mgr_, val(car(f), I, std::min(d, info(car(f)).pd)), val(f, N, d))));
            break;
          case RELEASES:
            iff(val(f, I, d), Be_and(mgr_, val(cdr(f), I, std::min(d, info(cdr(f)).pd)),
                                     Be_or(mgr_, val(car(f), I, std::min(d, info(car(f)).pd)), val(f, N, d))));
            break;
          default: break;
        }
      }
      if (t == OP_FUTURE) {
        // If the operand was already seen inside the loop, it will come round again, so F f holds
        // at the deepest level.
        imp(var_at(info(car(f)).aux_f, I), val(f, I, pd));
        // A deeper level is a later pass, and what lies ahead of a later pass also lies ahead of
        // an earlier one. The line after it uses the same argument for E, which no state of the
        // path follows. G has the reverse implications.
        for (int d = 0; d < pd; ++d) imp(inloop(i), Be_implies(mgr_, val(f, I, d + 1), val(f, I, d)));
        for (int d = 0; d < pd; ++d) imp(val(f, kE, d), val(f, I, d));
      }
      if (t == OP_GLOBAL) {
        imp(val(f, I, pd), var_at(info(car(f)).aux_g, I));
        for (int d = 0; d < pd; ++d) imp(inloop(i), Be_implies(mgr_, val(f, I, d), val(f, I, d + 1)));
        for (int d = 0; d < pd; ++d) imp(val(f, I, d), val(f, kE, d));
      }
      // Table B.
      Info& fi = info(f);
      // Records whether the operand has held in the loop so far. With a loop at 2 and the operand
      // true at 3 alone, the values for states 0 to 4 are false, false, false, true, true.
      if (fi.aux_f != nullptr) {
        be_ptr a = var_at(fi.aux_f, I);
        if (i == 0) {
          iff(a, Be_false(mgr_));
        } else {
          iff(a, Be_or(mgr_, var_at(fi.aux_f, I - 1), Be_and(mgr_, inloop(i), val(f, I, fi.pd))));
        }
        imp(a, var_at(fi.aux_f, kE));
      }
      // The counterpart for G: it starts true and turns false at the first loop state where the
      // operand fails, after which it stays false.
      if (fi.aux_g != nullptr) {
        be_ptr a = var_at(fi.aux_g, I);
        if (i == 0) {
          iff(a, Be_true(mgr_));
        } else {
          iff(a, Be_and(mgr_, var_at(fi.aux_g, I - 1), Be_or(mgr_, Be_not(mgr_, inloop(i)), val(f, I, fi.pd))));
        }
        imp(var_at(fi.aux_g, kE), a);
      }
      if (dv(f)) {
        // Copies the values of the loop's first state into L, for all depths, so the base
        // constraints can use L as the successor of E.
        for (int d = 0; d <= fi.pd; ++d) imp(l(i), Be_iff(mgr_, val(f, kL, d), val(f, I, d)));
      }
    }
    return r;
  }

  // ---- table P (past, step i)
  std::vector<be_ptr> unroll_past(int i) {
    std::vector<be_ptr> r;
    const int I = idx(i);
    // For i = 0 this is the index of E, but the rows for i = 0 do not read a predecessor.
    const int P = idx(i - 1);
    for (Node* f : order_) {
      const int t = node_get_type(f);
      if (t != OP_PREC && t != OP_NOTPRECNOT && t != OP_HISTORICAL && t != OP_ONCE && t != SINCE && t != TRIGGERED) {
        continue;
      }
      const int pd = info(f).pd;
      Node* a = car(f);
      Node* b = (t == SINCE || t == TRIGGERED) ? cdr(f) : nullptr;
      auto da = [&](int d) { return std::min(d, info(a).pd); };
      auto db = [&](int d) { return std::min(d, info(b).pd); };
      // The predecessor value of g: from E one depth lower when l_i holds
      // (same depth when saturating).
      auto before = [&](Node* g, int e_depth, int prev_depth) {
        // The first state of the loop has two predecessors: the state before it and the end state.
        // With a loop at 2, depth 1 at state 2 continues from E at depth 0, the end of the
        // previous pass.
        return Be_ite(mgr_, l(i), val(g, kE, e_depth), val(g, P, prev_depth));
      };
      auto rows = [&](int d, bool saturation) {
        be_ptr lhs = val(f, I, d);
        be_ptr rhs = nullptr;
        // With no past at time 0, Y is false and Z is true, H and O equal their operand, and S and
        // T equal their second operand.
        if (i == 0) {
          switch (t) {
            case OP_PREC: rhs = Be_false(mgr_); break;
            case OP_NOTPRECNOT: rhs = Be_true(mgr_); break;
            case OP_HISTORICAL: case OP_ONCE: rhs = val(a, I, 0); break;
            default: rhs = val(b, I, 0); break;
          }
        } else if (d == 0 && !saturation) {
          switch (t) {
            case OP_PREC: case OP_NOTPRECNOT: rhs = val(a, P, 0); break;
            case OP_HISTORICAL: rhs = Be_and(mgr_, val(a, I, 0), val(f, P, 0)); break;
            case OP_ONCE: rhs = Be_or(mgr_, val(a, I, 0), val(f, P, 0)); break;
            case SINCE: rhs = Be_or(mgr_, val(b, I, 0), Be_and(mgr_, val(a, I, 0), val(f, P, 0))); break;
            default: rhs = Be_and(mgr_, val(b, I, 0), Be_or(mgr_, val(a, I, 0), val(f, P, 0))); break;
          }
        } else {
          // An ordinary row takes E from one pass earlier, a saturation row from the same depth
          // pd.
          const int e = saturation ? pd : d - 1;
          const int ad = saturation ? da(pd) : da(d);
          switch (t) {
            case OP_PREC: case OP_NOTPRECNOT:
              rhs = saturation ? before(a, ad, ad) : before(a, d - 1, ad);
              break;
            case OP_HISTORICAL: rhs = Be_and(mgr_, val(a, I, ad), before(f, e, d)); break;
            case OP_ONCE: rhs = Be_or(mgr_, val(a, I, ad), before(f, e, d)); break;
            case SINCE: {
              const int bd = saturation ? db(pd) : db(d);
              rhs = Be_or(mgr_, val(b, I, bd), Be_and(mgr_, val(a, I, ad), before(f, e, d)));
              break;
            }
            default: {
              const int bd = saturation ? db(pd) : db(d);
              rhs = Be_and(mgr_, val(b, I, bd), Be_or(mgr_, val(a, I, ad), before(f, e, d)));
              break;
            }
          }
        }
        r.push_back(Be_iff(mgr_, lhs, rhs));
      };
      for (int d = 0; d <= pd; ++d) {
        rows(d, false);
        // The deepest level gets a second equation with the same left side. Both must hold, so the
        // value has to be unchanged by one more pass. With pd = 2 a formula has four rows: depths
        // 0, 1, 2 and the saturation row. With pd = 0 it has two.
        if (i > 0 && d == pd) rows(d, true);
      }
      // H can only be lost as more past accumulates, so a later pass or the end state satisfying
      // it forces it at earlier points in the loop. O can only be gained, so its implications run
      // the other way.
      if (t == OP_HISTORICAL) {
        for (int d = 0; d < pd; ++d) {
          r.push_back(Be_implies(mgr_, inloop(i), Be_implies(mgr_, val(f, I, d + 1), val(f, I, d))));
          r.push_back(Be_implies(mgr_, inloop(i), Be_implies(mgr_, val(f, kE, d), val(f, I, d))));
        }
      }
      if (t == OP_ONCE) {
        for (int d = 0; d < pd; ++d) {
          r.push_back(Be_implies(mgr_, inloop(i), Be_implies(mgr_, val(f, I, d), val(f, I, d + 1))));
          r.push_back(Be_implies(mgr_, inloop(i), Be_implies(mgr_, val(f, I, d), val(f, kE, d))));
        }
      }
    }
    return r;
  }

  // ---- table E (base constraints at L and E)
  std::vector<be_ptr> base_constraints() {
    std::vector<be_ptr> r;
    for (Node* f : order_) {
      const int t = node_get_type(f);
      const int pd = info(f).pd;
      auto iff = [&](be_ptr a, be_ptr b) { r.push_back(Be_iff(mgr_, a, b)); };
      auto imp = [&](be_ptr a, be_ptr b) { r.push_back(Be_implies(mgr_, a, b)); };
      // The successor of E is L one pass deeper, held at pd: with pd = 1, depths 0 and 1 both
      // continue at L with depth 1.
      auto succ = [&](int d) { return std::min(d + 1, pd); };
      if (dv(f) && (is_atom(t) || t == TRUEEXP || t == FALSEEXP || t == NOT || t == OR || t == AND)) {
        // Input literals get no definition at E, where the last-state copy that guards them is not
        // constrained. Their variable at E still receives a value, because the closing group
        // equates it with the one at k.
        const bool input_atom = (is_atom(t) && SymbTable_is_symbol_input_var(st_, f)) ||
                                (t == NOT && SymbTable_is_symbol_input_var(st_, car(f)));
        if (!input_atom) {
          // The same temporary clearing of depth_vars as in unroll_future, here for index E.
          Info saved = info(f);
          info(f).depth_vars.clear();
          for (int d = 0; d <= saved.pd; ++d) {
            be_ptr expr = val(f, kE, d);
            info(f).depth_vars = saved.depth_vars;
            iff(val(f, kE, d), expr);
            info(f).depth_vars.clear();
          }
          info(f).depth_vars = saved.depth_vars;
        }
      }
      switch (t) {
        case OP_NEXT:
          for (int d = 0; d <= pd; ++d) iff(val(f, kE, d), val(car(f), kL, succ(d)));
          break;
        case OP_FUTURE:
          // Without this, F f could hold around the loop merely because it holds in its own
          // successor. The auxiliary variable demands a state in the loop where f is true.
          imp(loop_exists_, Be_implies(mgr_, val(f, kE, pd), var_at(info(car(f)).aux_f, kE)));
          for (int d = 0; d <= pd; ++d) iff(val(f, kE, d), Be_or(mgr_, val(car(f), kE, d), val(f, kL, succ(d))));
          for (int d = 0; d < pd; ++d) imp(val(f, kE, d + 1), val(f, kE, d));
          imp(var_at(info(car(f)).aux_f, kE), val(f, kE, pd));
          break;
        case OP_GLOBAL:
          // The dual case: if f holds at all loop states, G f may not be left false on the
          // strength of its own false successor.
          imp(loop_exists_, Be_implies(mgr_, var_at(info(car(f)).aux_g, kE), val(f, kE, pd)));
          for (int d = 0; d <= pd; ++d) iff(val(f, kE, d), Be_and(mgr_, val(car(f), kE, d), val(f, kL, succ(d))));
          for (int d = 0; d < pd; ++d) imp(val(f, kE, d), val(f, kE, d + 1));
          imp(val(f, kE, pd), var_at(info(car(f)).aux_g, kE));
          break;
        case UNTIL:
          // Only the second operand of U must be reached, so its auxiliary variable is the one
          // that counts; R uses that of its second operand likewise.
          imp(loop_exists_, Be_implies(mgr_, val(f, kE, pd), var_at(info(cdr(f)).aux_f, kE)));
          for (int d = 0; d <= pd; ++d) {
            iff(val(f, kE, d), Be_or(mgr_, val(cdr(f), kE, std::min(d, info(cdr(f)).pd)),
                                     Be_and(mgr_, val(car(f), kE, std::min(d, info(car(f)).pd)), val(f, kL, succ(d)))));
          }
          break;
        case RELEASES:
          imp(loop_exists_, Be_implies(mgr_, var_at(info(cdr(f)).aux_g, kE), val(f, kE, pd)));
          for (int d = 0; d <= pd; ++d) {
            iff(val(f, kE, d), Be_and(mgr_, val(cdr(f), kE, std::min(d, info(cdr(f)).pd)),
                                      Be_or(mgr_, val(car(f), kE, std::min(d, info(car(f)).pd)), val(f, kL, succ(d)))));
          }
          break;
        case OP_HISTORICAL:
          for (int d = 0; d < pd; ++d) imp(val(f, kE, d + 1), val(f, kE, d));
          break;
        case OP_ONCE:
          for (int d = 0; d < pd; ++d) imp(val(f, kE, d), val(f, kE, d + 1));
          break;
        default: break;
      }
      if (dv(f)) {
        // Without a loop nothing is known beyond the end, so all values at L are false. At E, X f
        // and G f are then false and F f equals f, which means a finite path is no witness for G
        // f.
        for (int d = 0; d <= pd; ++d) imp(Be_not(mgr_, loop_exists_), Be_not(mgr_, val(f, kL, d)));
      }
    }
    return r;
  }

  // ---- table K (closing the path at k)
  std::vector<be_ptr> k_dependent(int k) {
    std::vector<be_ptr> r;
    // State k + 1 lies outside this path. A longer path may start its loop there, so this cannot
    // be permanent.
    r.push_back(Be_iff(mgr_, l(k + 1), Be_false(mgr_)));
    // With this, the permanent condition of a true l(j) says that state j - 1 equals state k.
    r.push_back(equal_vars(system_vars_, kE, idx(k)));
    r.push_back(Be_iff(mgr_, loop_exists_, inloop(k)));
    for (Node* f : order_) {
      Info& fi = info(f);
      if (dv(f)) {
        for (int d = 0; d <= fi.pd; ++d) r.push_back(Be_iff(mgr_, val(f, kE, d), val(f, idx(k), d)));
        for (int d = 0; d <= fi.pd; ++d) {
          // The state after k is the loop's first state in the next pass. This gives the rows of
          // unroll_future for state k their successor values.
          r.push_back(Be_iff(mgr_, val(f, idx(k + 1), d), val(f, kL, std::min(d + 1, fi.pd))));
        }
      }
      if (fi.aux_f != nullptr) r.push_back(Be_iff(mgr_, var_at(fi.aux_f, kE), var_at(fi.aux_f, idx(k))));
      if (fi.aux_g != nullptr) r.push_back(Be_iff(mgr_, var_at(fi.aux_g, kE), var_at(fi.aux_g, idx(k))));
    }
    return r;
  }

  // Solves all groups under the given CNF literals; true when satisfiable.
  bool solve_assuming(const std::vector<long>& literals) {
    LinkedStack* stack = LinkedStack_create();
    for (long lit : literals) LinkedStack_push(stack, SatSolver_int_to_ptr(lit));
    const SatSolverResult r = SatSolver_solve_all_groups_assume(solver_, stack);
    LinkedStack_destroy(stack);
    // Raised before the comparison below, so that a solver failure is not read as unsatisfiable,
    // which would count as a proof.
    if (r == SAT_RESULT_INTERNAL_ERROR) {
      ErrorMgr_internal_error(errors_, "Sbmc_zigzag_incr_assume: Internal error in SAT solver\n");
    }
    return r == SAT_RESULT_SATISFIABLE;
  }

  // The assumptions that made the last solve unsatisfiable, as variable
  // nodes (NOT for a negative literal): all of them when the simple-path
  // assumption took part.
  LinkedStack* conflict_nodes(const std::vector<long>& literals, long ass_simple_path_lit) {
    std::vector<long> reported;
    LinkedStack* conflicts = SatSolver_get_conflicts(solver_);
    bool simple_path = false;
    for (LinkedStackIter it = LinkedStack_first(conflicts); !LinkedStackIter_is_end(it);
         it = LinkedStackIter_next(it)) {
      const long lit = SatSolver_ptr_to_int(LinkedStackIter_element(it));
      // Both signs are accepted, so the test does not depend on how the solver reports the
      // literal.
      if (ass_simple_path_lit != 0 && (lit == ass_simple_path_lit || lit == -ass_simple_path_lit)) simple_path = true;
      reported.push_back(lit);
    }
    if (simple_path) {
      if (verbose_above(env_, 1)) log(env_, "\n\nThe conflict clause contains SimplePath.\n\n");
      // If the proof needed simple paths, the reported subset is replaced by the full list of
      // assumption literals. The simple-path literal is in that list as well and is filtered out
      // below.
      reported = literals;
    }
    LinkedStack* out = LinkedStack_create();
    for (long lit : reported) {
      if (lit == ass_simple_path_lit || lit == -ass_simple_path_lit) continue;
      const int be_lit = Be_cnf_literal_to_be_literal(mgr_, static_cast<int>(lit));
      // A CNF variable that stands for no BE variable has no name to report.
      if (be_lit == 0) continue;
      // BE literals count from 1 and indexes from 0, so literal 5 or -5 refers to index 4. The
      // sign of the result comes from the CNF literal.
      be_ptr var = BeMgr_index_to_var(mgr_, (be_lit > 0 ? be_lit : -be_lit) - 1);
      Node* name = BeEnc_var_to_name(enc_, BeEnc_var_to_untimed(enc_, var));
      LinkedStack_push(out, lit < 0 ? NodeMgr_find_node(nodes_, NOT, name, nullptr) : name);
    }
    return out;
  }

  void add(be_ptr be) { Bmc_Utils_assert_in_group(solver_, SatSolver_get_permanent_group(solver_), be, enc_); }
  void group_add(SatSolverGroup g, be_ptr be) { Bmc_Utils_assert_in_group(solver_, g, be, enc_); }

  // The real time at which the loop variable is true in the model, -1 when
  // it is true nowhere in 0..k (the path has no loop).
  int loop_start_in_model(LinkedStack* model, int k) {
    for (LinkedStackIter it = LinkedStack_first(model); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
      const long cnf_lit = SatSolver_ptr_to_int(LinkedStackIter_element(it));
      const int be_lit = Be_cnf_literal_to_be_literal(mgr_, static_cast<int>(cnf_lit));
      if (be_lit <= 0) continue;
      const int untimed = BeEnc_index_to_untimed_index(enc_, be_lit - 1);
      if (untimed < 0 || BeEnc_index_to_name(enc_, untimed) != loop_var_) continue;
      const int time = BeEnc_index_to_time(enc_, be_lit - 1);
      // The range leaves out the copies at L, E and k + 1. The InLoop chain permits one start at
      // most, so the first match is the answer: index 4 means real time 2.
      if (time >= idx(0) && time <= idx(k)) return time - idx(0);
    }
    return -1;
  }

  // The trace of the model: real times 0..k are its steps; the loop the
  // loop variable chose is printed and is the only loopback step of the
  // frozen trace (the state at loop start - 1 is the one the last state
  // repeats, steps counting from 1).
  Trace* trace_from_model(int k) {
    LinkedStack* model = SatSolver_get_model(solver_);
    Trace* trace = Trace_create(st_, "BMC Counterexample", TRACE_TYPE_CNTEXAMPLE, c_.symbols(), false);
    // The shift by two skips L and E, so real time 0 becomes the first step of the trace.
    Bmc_fill_trace_from_cnf_model_shifted(enc_, model, k, trace, idx(0));
    Trace_freeze(trace);
    const int loop = loop_start_in_model(model, k);
    if (loop < 0) {
      OStream_printf(out(env_), "   the execution has no loop\n");
    } else {
      OStream_printf(out(env_), "   the loop starts at state %d (that is redundantly printed also as state %d)\n",
                     loop, k + 1);
      // With k = 4 and a loop at 2, step 2 is real time 1, which state 5 repeats. The value is at
      // least 1, as the loop variable is false at time 0.
      Trace_step_force_loopback(trace, Trace_ith_step(trace, loop));
    }
    return trace;
  }

  void print_counterexample(int k) {
    Trace* trace = trace_from_model(k);
    auto* mgr = PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR);
    OStream_printf(out(env_), "-- as demonstrated by the following execution sequence\n");
    // Registration precedes the storing of the trace's id in the property.
    TraceMgr_register_trace(mgr, trace);
    TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), -1);
    Prop_set_trace(c_.prop, Trace_get_id(trace));
  }

  PellumEnv* env_;
  // Borrowed, like the solver, so both must outlive this object.
  PropCheck& c_;
  BeEnc* enc_;
  BeMgr* mgr_;
  SatIncSolver* solver_;
  bool virtual_unrolling_;
  NodeMgr* nodes_;
  ErrorMgr* errors_;
  BddEnc* bdd_enc_;
  SymbTable* st_;
  SymbLayer* layer_ = nullptr;
  std::string prefix_;
  unsigned counter_ = 0;
  Node* formula_ = nullptr;
  Node* loop_var_ = nullptr;
  Node* loop_exists_var_ = nullptr;
  Node* last_state_var_ = nullptr;
  Node* ass_simple_path_var_ = nullptr;
  be_ptr loop_exists_ = nullptr;
  std::unordered_map<Node*, Info> info_;
  std::vector<Node*> order_;  // operands before their parents
  std::vector<Node*> depth0_vars_, deeper_vars_, aux_vars_, formula_inputs_;
  std::vector<be_ptr> system_vars_;
  // Indexed by real time; a null entry has not been built yet.
  std::vector<be_ptr> inloop_;
};

}  // namespace

namespace {

int zigzag_incr(PellumEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness_check,
                const Assumptions* assume) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  PropCheck c(env, prop, true);
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  Node* formula = Sbmc_make_boolean_formula(bdd_enc, c.prop);
  SatIncSolver* solver = create_inc_solver(env);
  if (solver == nullptr) return 1;
  SolverGuard guard{solver};
  // Declared last so that it is destroyed first: its layer goes while the encodings, the solver
  // and c are still there.
  IncSbmc run(env, c, solver, virtual_unrolling);
  run.setup(formula);
  return run.check(max_k, completeness_check, assume);
}

}  // namespace

int Sbmc_zigzag_incr(PellumEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness_check) {
  return zigzag_incr(env, prop, max_k, virtual_unrolling, completeness_check, nullptr);
}

int Sbmc_zigzag_incr_assume(PellumEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness_check,
                            LinkedStack* assumptions, LinkedStack** conflict) {
  // Lives on this stack frame for the length of the call; passing its address is what selects
  // solving under assumptions.
  const Assumptions assume{assumptions, conflict};
  return zigzag_incr(env, prop, max_k, virtual_unrolling, completeness_check, &assume);
}
