// The SAT engine of the symbolic-to-explicit extraction (see Sym2ex.h):
// all-solutions search over the boolean encoding of the machine with the
// incremental SAT solver. Initial states are enumerated in a group that
// holds the initial condition, then the remaining states, each found state
// blocked by a clause in a blocking group; transitions are enumerated over
// one unrolled step, and for each pair of states the input valuations that
// link them are enumerated in a temporary group. Every model is read back
// as a two-state trace, so scalar variables are decoded from their bits
// as traces decode them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceStepBdd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/sym2ex/Sym2ex.h"
#include "engines/core/sym2ex/Sym2exInt.h"

namespace {

struct SolverDeleter {
  void operator()(SatIncSolver* s) const { SatIncSolver_destroy(s); }
};

class BeExtraction {
 public:
  BeExtraction(PellumEnv* env, BeFsm* fsm, BeEnc* enc, SatIncSolver* solver)
      : env_(env),
        fsm_(fsm),
        enc_(enc),
        bdd_enc_(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)),
        st_(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)),
        em_(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)),
        solver_(solver) {}

  // The expression (current and next variables) as a timed BE from time t.
  be_ptr be_of(Node* expr, int t) {
    return BeEnc_untimed_expr_to_timed(enc_, Bmc_Conv_BexprToBe(enc_, Compile_expr_to_bexpr(bdd_enc_, expr)), t);
  }
  be_ptr timed(be_ptr untimed, int t) { return BeEnc_untimed_expr_to_timed(enc_, untimed, t); }

  bool solve() {
    const int r = SatSolver_solve_all_groups(solver_);
    if (r == SAT_RESULT_SATISFIABLE) return true;
    if (r == SAT_RESULT_UNSATISFIABLE) return false;
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER),
                            "Sym2ex_be_build_automaton: the SAT solver gave no answer (%d).\n", r);
  }

  // The solver's model as a trace of two states (time 0 and 1).
  Trace* model_trace() {
    Trace* t = Trace_create(st_, "sym2ex", TRACE_TYPE_UNSPECIFIED, SexpFsm_get_symbols_list(sexp_fsm()), true);
    return Bmc_fill_trace_from_cnf_model(enc_, SatSolver_get_model(solver_), 1, t);
  }

  // The state of the items at one step of the trace.
  Sym2exState state_at(Trace* trace, TraceStep step, const std::vector<Node*>& items) {
    Sym2exState s{nullptr, ""};
    DDMgr* dd = BddEnc_get_dd_manager(bdd_enc_);
    BddHandle state_bdd;
    for (Node* item : items) {
      Node* value = nullptr;
      if (SymbTable_is_symbol_var(st_, item)) {
        value = Trace_step_get_value(trace, step, item);
      } else {
        // A boolean expression of the abstraction list: its value in the
        // step's state.
        if (state_bdd.null())
          state_bdd = BddHandle(dd, Trace_step_to_bdd(trace, step, TRACE_MASK_STATE_FROZEN_VARS, bdd_enc_));
        const BddHandle b(dd, BddEnc_expr_to_bdd(bdd_enc_, item, nullptr));
        value = state_bdd.leq(b) ? ExprMgr_true(em_) : ExprMgr_false(em_);
      }
      if (value == nullptr) PELLUM_INVALID_CODE("sym2ex_be_compute_state_and_its_str");
      s = Sym2ex_extend_state(env_, s, item, value);
    }
    return s;
  }

  SexpFsm* sexp_fsm() const { return PellumEnv_get<SexpFsm>(env_, ENV_SEXP_FSM); }

  // The reference valuation of the items: FALSE for a boolean (and for an
  // expression of the abstraction list), otherwise the value the boolean
  // encoding decodes when no bit is assigned. Absent (null expression)
  // when there is no item.
  Sym2exState reference(const std::vector<Node*>& items) {
    Sym2exState s{nullptr, ""};
    BoolEnc* bool_enc = PellumEnv_get<BoolEnc>(env_, ENV_BOOL_ENCODER);
    for (Node* item : items) {
      Node* value = ExprMgr_false(em_);
      if (SymbTable_is_symbol_var(st_, item) && !SymbType_is_boolean(SymbTable_get_var_type(st_, item)) &&
          BoolEnc_var_has_bits(bool_enc, item)) {
        BitValues* bits = BitValues_create(bool_enc, item);
        value = BoolEnc_get_value_from_var_bits(bool_enc, bits);
        BitValues_destroy(bits);
      }
      s = Sym2ex_extend_state(env_, s, item, value);
    }
    return s;
  }

  PellumEnv* env_;
  BeFsm* fsm_;
  BeEnc* enc_;
  BddEnc* bdd_enc_;
  SymbTable* st_;
  ExprMgr* em_;
  SatIncSolver* solver_;
};

}  // namespace

Automaton* Sym2ex_be_build_automaton(AutomataOptions* manager, BeFsm* fsm, const Sym2exExplist* explist, BeEnc* enc) {
  PellumEnv* env = manager->environment();
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const char* name = get_sat_solver(env);
  std::unique_ptr<SatIncSolver, SolverDeleter> solver(Sat_create_inc_solver(env, name));
  if (solver == nullptr) {
    StreamMgr_print_error(s, "Incremental sat solver '%s' is not available.\n", name);
    return nullptr;
  }
  BeExtraction x(env, fsm, enc, solver.get());
  std::vector<Node*> items, inputs;
  if (!Sym2ex_state_items(env, x.st_, x.sexp_fsm(), explist, &items, &inputs)) return nullptr;

  ExprMgr* em = x.em_;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  SatIncSolver* sat = solver.get();
  AutomataNamedLoc* initial = nullptr;
  Automaton* a = Sym2ex_new_extraction_automaton(manager, &initial);
  // Locations by state expression and, for states built apart from a
  // model (the reference state), by label.
  std::unordered_map<Node*, int> location;
  std::unordered_map<std::string, int> by_label;
  auto add_state = [&](const Sym2exState& st) {
    const int id = Automaton_add_named_location(manager, a, true, st.label.c_str())->id;
    location[st.expr] = id;
    by_label[st.label] = id;
    return id;
  };
  auto location_of = [&](const Sym2exState& st) {
    auto e = location.find(st.expr);
    if (e != location.end()) return e->second;
    auto l = by_label.find(st.label);
    if (l != by_label.end()) return l->second;
    PELLUM_INVALID_CODE("Sym2ex_be_build_automaton");
  };
  // An error unwinding through the construction takes the automaton with it.
  ScopeExit drop([&] { Automaton_destroy(a); });
  // States: the reference state first when it is initial, then the
  // initial ones, in a group holding the initial condition, then the
  // rest; each found state is blocked.
  const SatSolverGroup init_group = SatIncSolver_create_group(sat);
  const SatSolverGroup block_group = SatIncSolver_create_group(sat);
  Bmc_Utils_assert_in_group(sat, init_group, x.timed(Be_and(mgr, BeFsm_get_init(fsm), BeFsm_get_invar(fsm)), 0), enc);
  const Sym2exState ref = x.reference(items);
  if (ref.expr != nullptr) {
    const SatSolverGroup ref_group = SatIncSolver_create_group(sat);
    Bmc_Utils_assert_in_group(sat, ref_group, x.be_of(ref.expr, 0), enc);
    if (x.solve()) {
      Automaton_add_transition_by_ids(manager, a, initial->id, add_state(ref), ExprMgr_true(em));
      Bmc_Utils_assert_in_group(sat, block_group, x.be_of(ExprMgr_not(em, ref.expr), 0), enc);
    }
    SatIncSolver_destroy_group(sat, ref_group);
    Bmc_Utils_assert_in_group(sat, init_group, x.be_of(ExprMgr_not(em, ref.expr), 0), enc);
  }
  while (x.solve()) {
    Trace* t = x.model_trace();
    const Sym2exState st = x.state_at(t, Trace_first_step(t), items);
    Trace_destroy(t);
    Automaton_add_transition_by_ids(manager, a, initial->id, add_state(st), ExprMgr_true(em));
    Bmc_Utils_assert_in_group(sat, block_group, x.be_of(ExprMgr_not(em, st.expr), 0), enc);
  }
  SatIncSolver_destroy_group(sat, init_group);
  Bmc_Utils_assert_permanent(sat, x.timed(BeFsm_get_invar(fsm), 0), enc);
  while (x.solve()) {
    Trace* t = x.model_trace();
    const Sym2exState st = x.state_at(t, Trace_first_step(t), items);
    Trace_destroy(t);
    add_state(st);
    Bmc_Utils_assert_in_group(sat, block_group, x.be_of(ExprMgr_not(em, st.expr), 0), enc);
  }
  SatIncSolver_destroy_group(sat, block_group);

  // Transitions over one step; the inputs of each pair in a group of
  // their own.
  be_ptr invar = BeFsm_get_invar(fsm);
  Bmc_Utils_assert_permanent(sat, x.timed(Be_and(mgr, BeFsm_get_trans(fsm), BeEnc_shift_curr_to_next(enc, invar)), 0),
                             enc);
  // The labels of the steps from `from` to `to`: the disjunction of the
  // input valuations that link them (true without inputs).
  auto step_label = [&](Node* from, Node* next_to) {
    Node* label = nullptr;
    if (!inputs.empty()) {
      const SatSolverGroup step_group = SatIncSolver_create_group(sat);
      Bmc_Utils_assert_in_group(sat, step_group, x.be_of(NodeMgr_find_node(nm, AND, from, next_to), 0), enc);
      while (x.solve()) {
        Trace* ti = x.model_trace();
        const Sym2exState i = x.state_at(ti, Trace_last_step(ti), inputs);
        Trace_destroy(ti);
        label = label == nullptr ? i.expr : NodeMgr_find_node(nm, OR, label, i.expr);
        Bmc_Utils_assert_in_group(sat, step_group, x.be_of(ExprMgr_not(em, i.expr), 0), enc);
      }
      SatIncSolver_destroy_group(sat, step_group);
    }
    return label == nullptr ? ExprMgr_true(em) : label;
  };
  auto add_step = [&](const Sym2exState& from, const Sym2exState& to, Node* label) {
    Automaton_add_transition_by_ids(manager, a, location_of(from), location_of(to), label);
  };
  // The reference self-loop, under the reference inputs, is tried first.
  if (ref.expr != nullptr) {
    Node* next_ref = ExprMgr_next(em, ref.expr, x.st_);
    const Sym2exState ref_inputs = x.reference(inputs);
    Node* loop = NodeMgr_find_node(
        nm, AND, ref.expr,
        ref_inputs.expr == nullptr ? next_ref : NodeMgr_find_node(nm, AND, next_ref, ref_inputs.expr));
    const SatSolverGroup loop_group = SatIncSolver_create_group(sat);
    Bmc_Utils_assert_in_group(sat, loop_group, x.be_of(loop, 0), enc);
    const bool loops = x.solve();
    SatIncSolver_destroy_group(sat, loop_group);
    if (loops) {
      Node* label = step_label(ref.expr, next_ref);
      Node* step = NodeMgr_find_node(nm, AND, ref.expr, NodeMgr_find_node(nm, AND, next_ref, label));
      Bmc_Utils_assert_permanent(sat, x.be_of(ExprMgr_not(em, step), 0), enc);
      add_step(ref, ref, label);
    } else {
      Bmc_Utils_assert_permanent(sat, x.be_of(ExprMgr_not(em, loop), 0), enc);
    }
  }
  while (x.solve()) {
    Trace* t = x.model_trace();
    const Sym2exState from = x.state_at(t, Trace_first_step(t), items);
    const Sym2exState to = x.state_at(t, Trace_last_step(t), items);
    Trace_destroy(t);
    Node* next_to = ExprMgr_next(em, to.expr, x.st_);
    Node* label = step_label(from.expr, next_to);
    Node* step = NodeMgr_find_node(nm, AND, from.expr, NodeMgr_find_node(nm, AND, next_to, label));
    Bmc_Utils_assert_permanent(sat, x.be_of(ExprMgr_not(em, step), 0), enc);
    add_step(from, to, label);
  }
  drop.dismiss();
  return a;
}
