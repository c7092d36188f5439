// The SAT-based fault-tree engines (see saBmcFt.h). At one bound the search
// is repeated until no path reaches the event under an unexplained
// configuration; then the bound grows, up to k.
#include "safety/core/sa/saBmcFt.h"

#include <cassert>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/saBoundedFt.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
OStream* out_of(PellumEnv* env) { return StreamMgr_get_output_ostream(streams_of(env)); }

// The machine, encoding and language of the search.
struct Search {
  SaBoundedFt& run;
  BeFsm* fsm;
  BeEnc* enc;
  BeMgr* mgr;

  // The failure variables preferred at each time, kept for the run.
  mutable SaPreferredVars preferred;

  explicit Search(SaBoundedFt& r)
      : run(r),
        fsm(Prop_get_be_fsm(r.search())),
        enc(BeFsm_get_be_encoding(fsm)),
        mgr(BeEnc_get_be_manager(enc)),
        preferred(enc, r.failure_vars()) {}
  PellumEnv* env() const { return run.env(); }
};

// The loop made absolute for the bound, with the generation log; false
// (after the warning) when the loop does not fit the bound.
bool announce(PellumEnv* env, int k, int l, int* h, std::string* loop_text) {
  char text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, text, sizeof text);
  *loop_text = text;
  *h = Bmc_Utils_RelLoopToAbsLoop(l, k);
  const bool single = Bmc_Utils_IsSingleLoopback(*h);
  const bool valid = !single || (*h >= 0 && *h < k);
  if (opt_verbose_level_above(env, 0)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    if (Bmc_Utils_IsNoLoopback(*h)) {
      Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", k);
    } else if (Bmc_Utils_IsAllLoopbacks(*h)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    } else if (valid) {
      Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", k, text);
    }
  }
  if (!valid) {
    StreamMgr_print_error(streams_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                          k, text);
  }
  return valid;
}

void print_no_mcs(const Search& s, int k, int l, const std::string& loop_text) {
  PellumEnv* env = s.env();
  std::string suffix;
  if (Bmc_Utils_IsNoLoopback(l)) {
    suffix = " and no loop";
  } else if (Bmc_Utils_IsSingleLoopback(l)) {
    suffix = " and loop at " + loop_text;
  }
  if (suffix.size() > 15) suffix.resize(15);
  StreamMgr_print_output(streams_of(env), "-- no mcs found with bound %d%s", k, suffix.c_str());
  if (opt_verbose_level_above(env, 2)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    Logger_log(logger, " for ");
    Mc_print_specification_header(Logger_get_ostream(logger), s.run.search(), get_prop_print_method(env));
  }
  StreamMgr_print_output(streams_of(env), "\n");
}

// Solves with the failure variables at time k decided first; true when
// satisfiable, other answers than the two are raised as errors.
bool solve(const Search& s, SatSolver* solver, int k) {
  SatSolver_set_preferred_variables(solver, s.preferred.at(k));
  const int result = SatSolver_solve_all_groups(solver);
  SatSolver_clear_preferred_variables(solver);
  if (result == SAT_RESULT_SATISFIABLE) return true;
  if (result == SAT_RESULT_UNSATISFIABLE) return false;
  Bmc_Utils_solver_failure(s.env(), result, "find_mcs_bmc");
}

// The path found: the search property is false, and its counterexample is
// registered (and printed with counter_examples).
Trace* counterexample(const Search& s, SatSolver* solver, be_ptr problem, int k) {
  PellumEnv* env = s.env();
  Prop* search = s.run.search();
  OStream_printf(out_of(env), "-- ");
  Mc_print_specification_header(out_of(env), search, get_prop_print_method(env));
  OStream_printf(out_of(env), "  is false\n");
  Prop_set_status(search, Prop_False);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  Trace* trace = Bmc_create_trace_from_cnf_model(s.enc, solver, problem, k, "BMC Counterexample",
                                                 Bmc_Utils_trace_symbols(env, search));
  TraceMgr_register_trace(traces, trace);
  if (get_counter_examples(env)) {
    OStream_printf(out_of(env), "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), -1);
  }
  Prop_set_trace(search, Trace_get_id(trace));
  return trace;
}

// One bound on a fresh solver: the path, or null.
Trace* find_mcs_bmc(const Search& s, int k, int l) {
  PellumEnv* env = s.env();
  int h = 0;
  std::string loop_text;
  if (!announce(env, k, l, &h, &loop_text)) return nullptr;
  // The cut set is read from the model, also with counter_examples off: the
  // inlined equalities stay, or the variables they define (the failure
  // variables among them) would take no value.
  be_ptr problem = Bmc_Utils_apply_inlining(s.mgr, Bmc_Gen_LtlBoundedProblem(s.fsm, s.run.target_formula(), k, h));
  SatSolver* solver = Sat_create_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    StreamMgr_print_error(streams_of(env), "Non-incremental sat solver '%s' is not available.\n", get_sat_solver(env));
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", "");
  }
  const ScopeExit release_solver([solver] { SatSolver_destroy(solver); });
  BeCnf* cnf = Be_convert_to_cnf(s.mgr, problem, 1);
  SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
  SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
  BeCnf_destroy(cnf);
  if (solve(s, solver, k)) return counterexample(s, solver, problem, k);
  print_no_mcs(s, k, l, loop_text);
  return nullptr;
}

// The incremental solver: the initial states and the transitions up to the
// last bound stay; each search adds the target of its bound in a group of
// its own.
struct IncState {
  SatIncSolver* solver = nullptr;
  be_ptr init = nullptr;
  int unrolled = 0;
};

Trace* find_mcs_bmc_inc(const Search& s, IncState* inc, int k, int l) {
  PellumEnv* env = s.env();
  int h = 0;
  std::string loop_text;
  if (!announce(env, k, l, &h, &loop_text)) return nullptr;
  SatSolver* solver = inc->solver;
  if (inc->unrolled < k) {
    // Pieces asserted apart keep their inlined equalities (assert_in_group).
    Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver),
                              Bmc_Model_GetUnrolling(s.fsm, inc->unrolled, k), s.enc);
    inc->unrolled = k;
  }
  be_ptr tableau = Bmc_Tableau_GetLtl(s.fsm, s.run.target_formula(), k, h);
  const SatSolverGroup group = SatIncSolver_create_group(inc->solver);
  Bmc_Utils_assert_in_group(solver, group, tableau, s.enc);
  Trace* trace = nullptr;
  if (solve(s, solver, k)) {
    trace = counterexample(s, solver, Be_and(s.mgr, inc->init, tableau), k);
  } else {
    print_no_mcs(s, k, l, loop_text);
  }
  SatIncSolver_destroy_group(inc->solver, group);
  return trace;
}

template <class Step>
int run_engine(PellumEnv* env, Prop* prop, const SaBoundedOptions& options, bool incremental, Step&& step_fn,
               FaultTree** out_tree, bdd_ptr* out_bdd) {
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_BE, options, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  Search s(run);
  IncState inc;
  const ScopeExit release_solver([&inc] {
    if (inc.solver != nullptr) SatSolver_destroy(inc.solver);
  });
  if (incremental) {
    inc.solver = Sat_create_inc_solver(env, get_sat_solver(env));
    if (inc.solver == nullptr) {
      StreamMgr_print_error(streams_of(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
      return 1;
    }
    inc.init = Bmc_Model_GetInitAtTime0(s.fsm);
    Bmc_Utils_assert_in_group(inc.solver, SatSolver_get_permanent_group(inc.solver), inc.init, s.enc);
    // A search per cut set: no preprocessing of the whole clause set before
    // each one.
    SatSolver_stop_preprocessing(inc.solver);
  }
  for (int b = 0; b <= options.bound;) {
    Cmd_check_interrupt(env);  // a check point at every cut set and bound
    Trace* trace = step_fn(s, &inc, b);
    if (trace != nullptr) {
      if (!run.take_trace(trace)) break;
      continue;
    }
    if (++b > options.bound) run.print_exhausted();
  }
  return run.finish(SaTraceKind::kThroughCutSet, out_tree, out_bdd);
}

// The incremental simple-path engine: the unrolling and the initial states
// are permanent; the search of a bound puts "the target holds at some step
// up to k" in a group of its own. The completeness check asks for a path
// of k + 1 distinct states from the initial ones that avoids the target
// before its last step: when none exists, every target state is reachable
// within k - 1 steps, where the search found nothing more, and the run ends
// with the search property proved. The check of bound k comes after the
// search of bound k - 1 found no path with every cut set blocked, so no path
// meets the target before step k: that part of the check holds by itself
// and is not encoded again with every cut set (only the event's negation is
// asserted at those steps while no cut set is known).
class SbmcSearch {
 public:
  SbmcSearch(Search& s, SatIncSolver* solver) : s_(s), solver_(solver) {
    Bmc_Utils_assert_in_group(solver_, SatSolver_get_permanent_group(solver_), Bmc_Model_GetInitAtTime0(s_.fsm),
                              s_.enc);
    // A search per cut set, each adding a few clauses: preprocessing the
    // whole clause set before each one costs more than it saves.
    SatSolver_stop_preprocessing(solver_);
    state_vars_ = Bmc_Utils_get_all_state_be_vars(s_.enc);
  }

  // One bound: the path, or null; *terminated when the check proved that no
  // further path exists.
  Trace* step(int k, bool completeness, bool* terminated) {
    PellumEnv* env = s_.env();
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nGenerating problem with bound %d, all possible loopbacks...\n",
                 k);
    }
    if (unrolled_ < k) {
      Bmc_Utils_assert_in_group(solver_, SatSolver_get_permanent_group(solver_),
                                Bmc_Model_GetUnrolling(s_.fsm, unrolled_, k), s_.enc);
      unrolled_ = k;
    }
    if (completeness && proves_completion(k)) {
      OStream_printf(out_of(env), "-- terminating with bound %d.\n", k);
      header_line("  is true\n");
      Prop_set_status(s_.run.search(), Prop_True);
      StreamMgr_flush_streams(streams_of(env));
      *terminated = true;
      return nullptr;
    }
    // "The target holds at some step up to k": one of the steps' selectors,
    // in a group kept for every search of the bound (the cut sets found in
    // between are blocked by permanent clauses).
    select_up_to(k);
    if (bound_group_ == 0) {
      std::vector<int> clause(selectors_.begin(), selectors_.begin() + k + 1);
      clause.push_back(0);
      bound_group_ = SatIncSolver_create_group(solver_);
      SatSolver_add_clauses(solver_, clause.data(), clause.size(), bound_group_);
    }
    if (solve(s_, solver_, k)) {
      OStream_printf(out_of(env), "-- terminating with bound %d.\n", k);
      return counterexample(s_, solver_, Be_true(s_.mgr), k);
    }
    print_no_mcs(s_, k, Bmc_Utils_GetAllLoopbacks(), "");
    searched_ = k;
    SatIncSolver_destroy_group(solver_, bound_group_);
    bound_group_ = 0;
    return nullptr;
  }

 private:
  void header_line(const char* verdict) {
    PellumEnv* env = s_.env();
    OStream_printf(out_of(env), "-- ");
    Mc_print_specification_header(out_of(env), s_.run.search(), get_prop_print_method(env));
    OStream_printf(out_of(env), "%s", verdict);
  }

  // The selector of step i implies the target at i: the event, and the
  // negation of every cut set found (each blocked once per step, when it is
  // found or when the step comes, not re-encoded with the whole target on
  // every search).
  void select_up_to(int k) {
    auto implied = [&](int selector, Node* condition, int step) {
      be_ptr f = Bmc_Utils_apply_inlining(
          s_.mgr, BeEnc_untimed_expr_to_timed(s_.enc, Bmc_Conv_BexprToBe(s_.enc, condition), step));
      if (Be_is_true(s_.mgr, f)) return;
      std::vector<int> clause{-selector};
      BeCnf* cnf = nullptr;
      if (!Be_is_false(s_.mgr, f)) {
        cnf = Be_convert_to_cnf(s_.mgr, f, 1);
        SatSolver_add(solver_, cnf, SatSolver_get_permanent_group(solver_));
        clause.push_back(BeCnf_get_formula_literal(cnf));
      }
      clause.push_back(0);
      SatSolver_add_clauses(solver_, clause.data(), clause.size(), SatSolver_get_permanent_group(solver_));
      if (cnf != nullptr) BeCnf_destroy(cnf);
    };
    const std::vector<Node*>& cut_sets = s_.run.cut_sets();
    // A cut set of Boolean failure variables is blocked by one clause over
    // their literals at the step; any other through the encoding of its
    // negation.
    auto blocked = [&](int selector, std::size_t j, int step) {
      std::vector<int> clause{-selector};
      if (cut_set_negation(cut_sets[j], step, &clause)) {
        clause.push_back(0);
        SatSolver_add_clauses(solver_, clause.data(), clause.size(), SatSolver_get_permanent_group(solver_));
        return;
      }
      implied(selector, s_.run.unblocked_condition(j), step);
    };
    // Cut sets found since the last search, at the steps already there.
    for (; blocked_ < cut_sets.size(); ++blocked_) {
      for (std::size_t i = 0; i < selectors_.size(); ++i) blocked(selectors_[i], blocked_, static_cast<int>(i));
    }
    // New steps: the event and every cut set.
    while (static_cast<int>(selectors_.size()) <= k) {
      const int step = static_cast<int>(selectors_.size());
      const int selector = Be_new_cnf_vars(s_.mgr, 1);
      selectors_.push_back(selector);
      implied(selector, s_.run.event_condition(), step);
      for (std::size_t j = 0; j < cut_sets.size(); ++j) blocked(selector, j, step);
    }
  }

  // Appends to *clause the literals, at the step, of the negation of a cut
  // set that is a conjunction of Boolean variables equal to truth values;
  // false (the clause as it may be left unused) for any other cut set.
  bool cut_set_negation(Node* cs, int step, std::vector<int>* clause) {
    if (node_get_type(cs) == AND) {
      return cut_set_negation(car(cs), step, clause) && cut_set_negation(cdr(cs), step, clause);
    }
    if (node_get_type(cs) != EQUAL) return false;
    const int value = node_get_type(cdr(cs));
    if (value != TRUEEXP && value != FALSEEXP) return false;
    const int index = timed_index(car(cs), step);
    if (index < 0) return false;
    const int literal = Be_index_to_cnf_var(s_.mgr, index);
    clause->push_back(value == TRUEEXP ? -literal : literal);
    return true;
  }

  // The BE index of a variable at a step, -1 for a variable the encoding
  // does not hold; found once per run.
  int timed_index(Node* var, int step) {
    std::vector<int>& at = timed_[var];
    if (at.size() <= static_cast<std::size_t>(step)) at.resize(step + 1, -2);
    if (at[step] == -2) {
      at[step] = BeEnc_name_to_index(s_.enc, var) < 0
                     ? -1
                     : BeEnc_var_to_index(s_.enc, BeEnc_name_to_timed(s_.enc, var, step));
    }
    return at[step];
  }

  bool proves_completion(int k) {
    PellumEnv* env = s_.env();
    // The steps before k are outside the target on every path: bound k - 1
    // was searched last, with the cut sets known now.
    assert((k == 0 || searched_ == k - 1) && "SbmcSearch::proves_completion: the bound before was searched");
    assert(blocked_ == s_.run.cut_sets().size() && "SbmcSearch::proves_completion: every cut set is blocked");
    const SatSolverGroup group = SatIncSolver_create_group(solver_);
    for (int j = 1; j <= k; ++j) {
      Bmc_Utils_assert_in_group(solver_, group, Bmc_Model_states_differ(s_.enc, state_vars_, 0, j), s_.enc);
    }
    if (s_.run.cut_sets().empty()) {
      be_ptr event = Bmc_Conv_BexprToBe(s_.enc, s_.run.event_condition());
      for (int i = 0; i < k; ++i) {
        Bmc_Utils_assert_in_group(solver_, group, Be_not(s_.mgr, BeEnc_untimed_expr_to_timed(s_.enc, event, i)),
                                  s_.enc);
      }
    }
    const bool open = solve(s_, solver_, k);
    SatIncSolver_destroy_group(solver_, group);
    if (open) {
      StreamMgr_print_output(streams_of(env), "-- could not terminate yet with bound %d", k);
      if (opt_verbose_level_above(env, 2)) {
        Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
        Logger_log(logger, " for ");
        Mc_print_specification_header(Logger_get_ostream(logger), s_.run.search(), get_prop_print_method(env));
      }
      StreamMgr_print_output(streams_of(env), "\n");
    }
    return !open;
  }

  Search& s_;
  SatIncSolver* solver_;
  std::vector<be_ptr> state_vars_;
  int unrolled_ = 0;
  std::vector<int> selectors_;  // CNF variables, one per step
  std::size_t blocked_ = 0;     // cut sets already blocked at every step
  int searched_ = -1;           // the last bound whose search found no path
  std::unordered_map<Node*, std::vector<int>> timed_;  // see timed_index
  SatSolverGroup bound_group_ = 0;  // the current bound's target clause, 0 for none
};

}  // namespace

int ComputeFaultTreeBmc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree, bool order,
                        bool traces, bool /*probability*/, bool dynamic, int failures, std::FILE* /*out*/,
                        const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o =
      sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, dynamic, failures, prefix);
  return run_engine(
      env, prop, o, false, [&](const Search& s, IncState*, int b) { return find_mcs_bmc(s, b, l); }, out_tree,
      out_bdd);
}

int ComputeFaultTreeBmcInc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree,
                           bool order, bool traces, bool /*probability*/, bool dynamic, int failures,
                           std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o =
      sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, dynamic, failures, prefix);
  return run_engine(
      env, prop, o, true, [&](const Search& s, IncState* inc, int b) { return find_mcs_bmc_inc(s, inc, b, l); },
      out_tree, out_bdd);
}

int ComputeFaultTreeSbmcInc(PellumEnv* env, Prop* prop, int k, int max_cut_sets, bool /*virtual_unrolling*/,
                            bool /*blocking_all_steps*/, bool completeness, bool build_tree, bool order, bool traces,
                            bool /*probability*/, bool dynamic, int failures, std::FILE* /*out*/,
                            const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o = sa_bounded_options(k, Bmc_Utils_GetAllLoopbacks(), max_cut_sets, build_tree, order,
                                                traces, dynamic, failures, prefix);
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_BE, o, &ok);
  if (!ok) return 1;
  SatIncSolver* solver = Sat_create_inc_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    StreamMgr_print_error(streams_of(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
    return 1;
  }
  const ScopeExit release_solver([solver] { SatSolver_destroy(solver); });
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  Search s(run);
  SbmcSearch sbmc(s, solver);
  bool first_at_bound = true;
  for (int b = 0; b <= k;) {
    Cmd_check_interrupt(env);  // a check point at every cut set and bound
    bool terminated = false;
    Trace* trace = sbmc.step(b, completeness && first_at_bound, &terminated);
    first_at_bound = false;
    if (trace != nullptr) {
      if (!run.take_trace(trace)) break;
      continue;
    }
    if (terminated) {
      StreamMgr_print_error(streams_of(env), "-- induction complete\n");
      StreamMgr_print_output(streams_of(env), run.found() > 0 ? "-- no further mcs exist\n" : "-- no mcs exist\n");
      break;
    }
    first_at_bound = true;
    if (opt_verbose_level_above(env, 1)) StreamMgr_print_error(streams_of(env), "Deleting k-dependent stuff\n");
    if (++b > k) run.print_exhausted();
  }
  return run.finish(SaTraceKind::kThroughCutSet, out_tree, out_bdd);
}
