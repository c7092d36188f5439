// Sensor optimisation: the verification of a set of sensor configurations,
// the search of the configurations that make the system diagnosable, and
// the Pareto frontier of sensor cost and diagnosis delay.
#include <cmath>
#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

// A name at the top level is a DOT node with an empty left side.
Node* top_name(PellumEnv* env, const char* text) {
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr, Compile_make_atom(env, text));
}

int observables_count(PellumEnv* env) {
  return LinkedStack_get_size(Diag_get_tp_params(env)->observables);
}

bool has_fairness(PellumEnv* env) {
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  return FlatHierarchy_get_justice(fh) != nullptr || FlatHierarchy_get_compassion(fh) != nullptr;
}

// The property of one verification and its engine's run; the verdict.
int verify_with_property(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params, bdd_ptr set,
                         Trace** trace_out, bool sat) {
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  StreamMgr* s = streams_of(env);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  DiagTwinPlantParams* tp = Diag_get_tp_params(env);
  const double d = params->delay;
  // Without history variables q is plain true and adds nothing to the formulas built from it.
  Node* q = tp->history_vars ? top_name(env, "h_obs_eq") : ExprMgr_true(exprs);
  // Only SAT runs need the set as an expression. For BDD runs Diag_verify_sensor_configs has
  // already put it into the state constraints of the machine.
  Node* a = sat ? BddEnc_bdd_to_expr(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), set) : nullptr;
  Prop* prop = nullptr;
  // An invariant is enough when the delay is 0 or the model counts it in delay_counter; otherwise
  // the delay has to be spelled out in an LTL formula. The test d >= 0 keeps -1, the unbounded
  // delay, out of this branch even when there is a counter.
  if (d == 0 || (d >= 0 && tp->delay_counter != nullptr)) {
    Node* b = sat ? ExprMgr_and(exprs, a, q) : q;
    Node* formula = nullptr;
    if (tp->delay_counter != nullptr) {
      // A fractional delay needs a real constant: 2.5 differs from its floor 2 and takes the first
      // form, while 2.0 becomes the integer 2.
      Node* bound = d != std::floor(d) ? diag_make_real_constant(env, d) : ExprMgr_number(exprs, static_cast<int>(d));
      formula = ExprMgr_not(exprs, ExprMgr_and(exprs, b, ExprMgr_ge(exprs, tp->delay_counter, bound, st)));
    } else {
      formula = ExprMgr_not(exprs, ExprMgr_and(exprs, enc->conditions_expr, b));
    }
    if (opt_verbose_level_above(env, 3)) {
      StreamMgr_nprint_error(s, printer, "invariant property to be verified (d=%f): '%N'\n", d, formula);
    }
    prop = Prop_create_with_type(env, formula, Prop_Invar);
    Prop_set_environment_fsms(env, prop);
    if (sat) {
      Diag_InvarBmc_EenSorensson(env, prop, params->bmc_depth, 0, params->polarity_mode, params->preferred_vars);
      const int status = Prop_get_status(prop);
      // The second run, with the extra step switched on, is made only if the first has neither
      // proved nor refuted the property. The bound stays the same.
      if (status != Prop_True && status != Prop_False) {
        if (opt_verbose_level_above(env, 2)) {
          StreamMgr_print_output(s, "\nusing extra step (een-sorensson algorithm)\n");
          StreamMgr_flush_streams(s);
        }
        Diag_InvarBmc_EenSorensson(env, prop, params->bmc_depth, 1, params->polarity_mode, params->preferred_vars);
      }
    } else {
      check_invariant(env, prop, 1, nullptr, true,
                      SexpFsm_get_symbols_list(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM)));
    }
  } else {
    Node* o = nullptr;
    // For d = -1, q must hold for ever after the condition. For a fixed delay it is wrapped in one
    // NEXT per step; the first is made before the loop, which therefore counts from 2. With d = 3
    // the result is NEXT NEXT NEXT q.
    if (d == -1) {
      o = NodeMgr_find_node(nodes, OP_GLOBAL, q, nullptr);
    } else {
      o = NodeMgr_find_node(nodes, OP_NEXT, q, nullptr);
      for (int i = 2; i <= d; ++i) o = NodeMgr_find_node(nodes, OP_NEXT, o, nullptr);
    }
    Node* g = NodeMgr_find_node(
        nodes, OP_GLOBAL,
        NodeMgr_find_node(nodes, NOT, NodeMgr_find_node(nodes, AND, enc->conditions_expr, o), nullptr), nullptr);
    // The implication ties the set to the first state of a path, so only a path that starts in one
    // of its configurations can refute the formula.
    Node* formula = sat ? NodeMgr_find_node(nodes, IMPLIES, a, g) : g;
    if (opt_verbose_level_above(env, 3)) {
      StreamMgr_nprint_error(s, printer, "ltl property to be verified (d=%f): '%N'\n", d, formula);
    }
    prop = Prop_create_with_type(env, formula, Prop_Ltl);
    if (sat) {
      Prop_set_environment_fsms(env, prop);
      Diag_LtlBmc(env, prop, params->bmc_depth, params->polarity_mode, params->preferred_vars);
    } else {
      Diag_LtlBdd(env, prop);
    }
  }
  // 0 means undecided, and the callers then turn to the BDD engine if it is enabled.
  int verdict = 0;
  if (!(sat && params->custom_reachability)) {
    const int status = Prop_get_status(prop);
    if (status == Prop_False) {
      verdict = -1;
      // The trace number counts from 1, with no trace at 0 or below, hence the minus one for the
      // index. It has to be read before the property is destroyed.
      if (trace_out != nullptr && Prop_get_trace(prop) > 0) {
        *trace_out = TraceMgr_get_trace_at_index(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), Prop_get_trace(prop) - 1);
        Trace_evaluate_defines(*trace_out);
      }
    } else if (status == Prop_True) {
      verdict = 1;
    }
  }
  Prop_destroy(prop);
  return verdict;
}

}  // namespace

// Engine 0 is the BDD engine and any other value SAT. The verdict is 1 for diagnosable, -1 for a
// critical pair and 0 for undecided. configs_out is written only by the custom reachability
// checks, and trace_out only when a trace was found, so callers set both to null beforehand.
int Diag_verify_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params, bdd_ptr set,
                               Trace** trace_out, bdd_ptr* configs_out, int engine) {
  StreamMgr* s = streams_of(env);
  DDMgr* dd = dd_of(env);
  const bool sat = engine != 0;
  BddFsm* saved = nullptr;
  BddFsm* restricted = nullptr;
  // The BDD checks read the machine from the environment, so the set is imposed by swapping in a
  // machine with tighter state constraints. The original goes back at the end, which means that
  // nothing in between may return early.
  if (!sat) {
    saved = static_cast<BddFsm*>(PellumEnv_remove_value(env, ENV_BDD_FSM));
    BddHandle init(dd, BddFsm_get_init(saved));
    BddHandle invar(dd, BddFsm_get_state_constraints(saved));
    BddHandle input(dd, BddFsm_get_input_constraints(saved));
    BddHandle invar_s(dd, bdd_and(dd, invar.get(), set));
    // The transition relation and the fairness lists are copied, so the restricted machine has its
    // own and can be destroyed while the original stays in use.
    restricted = BddFsm_create(BddFsm_get_bdd_encoding(saved), init.get(), invar_s.get(), input.get(),
                               BddTrans_copy(BddFsm_get_trans(saved)), FairnessList_copy(BddFsm_get_justice(saved)),
                               FairnessList_copy(BddFsm_get_compassion(saved)));
    PellumEnv_set_value(env, ENV_BDD_FSM, restricted);
  }
  StreamMgr_print_output(s, "verifying diagnosability of %.0f activations (delay=%f) ... \n",
                         Diag_count_sensor_configs(dd, enc->avars_cube.get(), set), params->delay);
  StreamMgr_flush_streams(s);
  int verdict = 0;
  if (sat && !Diag_sat_engine_available()) {
    StreamMgr_print_error(s, "The SAT engine for diagnosability is not available.\n");
  } else if (!sat && params->custom_reachability) {
    auto* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    BddHandle g(dd, BddEnc_expr_to_bdd(benc, enc->conditions_expr, nullptr));
    NodeSeq* symbols = SexpFsm_get_symbols_list(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
    const int d = static_cast<int>(params->delay);
    // The set is passed again as the restriction, which the checks apply to the initial states and
    // the condition states. Direction 1 selects the backward search, any other value the forward
    // one.
    verdict = params->direction == 1 ? Diag_is_diagnosable_backward(env, g.get(), d, set, trace_out, symbols,
                                                                    enc->other_vars_cube.get(), configs_out)
                                     : Diag_is_diagnosable_forward(env, g.get(), d, set, trace_out, symbols,
                                                                   enc->other_vars_cube.get(), configs_out);
  } else {
    verdict = verify_with_property(env, enc, params, set, trace_out, sat);
  }
  if (verdict == -1 && trace_out != nullptr && *trace_out != nullptr) {
    Trace* trace = *trace_out;
    if (params->store_counterexamples) split_and_write_tp_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
    // Steps count from 0 and the first loopback step ends the count; a trace without a loop is
    // printed with -1.
    int loop = -1;
    int k = 0;
    for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step), ++k) {
      if (Trace_step_is_loopback(trace, step)) {
        loop = k;
        break;
      }
    }
    StreamMgr_print_output(s, "trace %d: length=%d, loopstep=%d\n", Trace_get_id(trace), Trace_get_length(trace),
                           loop);
  }
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "verification done\n");
    StreamMgr_flush_streams(s);
  }
  if (!sat) {
    // The original machine is back in the environment before the restricted one is destroyed, so
    // the environment does not keep a pointer to a dead machine.
    PellumEnv_set_value(env, ENV_BDD_FSM, saved);
    BddFsm_destroy(restricted);
  }
  return verdict;
}

// The first unmet requirement prints its error and returns false. The warnings near the end leave
// the result true.
bool Diag_check_optimization_options(PellumEnv* env, DiagSearchParams* p, bool pareto) {
  StreamMgr* s = streams_of(env);
  std::FILE* err = StreamMgr_get_error_stream(s);
  DiagProgress* progress = Diag_get_progress(env);
  DiagTwinPlantParams* tp = Diag_get_tp_params(env);
  auto fail = [&](const char* text) {
    StreamMgr_print_error(s, "%s", text);
    return false;
  };
  // The value 2 turns minimisation off, while on-the-fly search selects its candidates by
  // minimising in each round.
  if (p->on_the_fly && p->minimization == 2) {
    return fail("Error: Cannot minimize on-the-fy without minimization requirement.\n");
  }
  if (!p->use_sat && !p->use_bdd) return fail("Error: Cannot specify both sat-only and bdd-only flags at the same time.\n");
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (p->use_bdd && SymbTable_contains_infinite_precision_vars(st)) {
    return fail("BDD-based methods cannot be used with infinite-state models.\n");
  }
  // The search narrows its candidates by what a counterexample teaches; without one it could only
  // drop a refuted selection as a whole.
  if (!get_counter_examples(env)) return fail("Counterexamples must be enabled for synthesis.\n");
  if (!progress->twin_plant_built) return fail("Twin plant hasn't been built yet.\n");
  if (!tp->for_synthesis) return fail("Twin plant is not configured for synthesis.\n");
  if (!progress->conditions_loaded) return fail("No diagnosability conditions were loaded.\n");
  if (Compile_check_encoding_built(env, err) != 0) return false;
  if (p->use_bdd && Compile_check_model_built(env, err, true) != 0) return false;
  if (p->use_sat) {
    if (Compile_check_bool_model_built(env, err, true) != 0) return false;
    if (CompileStatus_get_bmc_setup(env) == 0) {
      return fail("The bmc environment is not set up yet. Use the \"bmc_setup\" command.\n");
    }
  }
  if (tp->history_vars && p->custom_reachability) {
    return fail("Error: The custom reachability methods for verifying diagnosability work only for twin plants "
                "without history variables.\n");
  }
  // This concerns BDD runs that would check the nested NEXT formula. A delay of 0 passes because
  // it is checked as an invariant, as does any plant with a delay counter. A Pareto search is
  // caught even if the given delay is 0, since it raises the delay itself.
  if (!tp->history_vars && (p->delay > 0 || pareto) && p->use_bdd && !p->custom_reachability &&
      tp->delay_counter == nullptr) {
    return fail(
        "Error: The twin plant is built without history variables, the chosen delay type is fixed delay, but the "
        "diagnosability properties are not encoded as invariant properties. Without history variables critical "
        "pairs for fixed delays that end in deadlock (observations diverge at some point) cannot be discovered by "
        "algorithms that can't deal with finite paths.\n");
  }
  // check_at_delay learns from traces alone and asks for no set of configurations, which is what
  // the other strategies work with.
  if (pareto && p->strategy != 1) {
    return fail("Error: The FTA-based synthesis strategy is currently not allowed for Pareto-optimal synthesis.\n");
  }
  // Strategies 0 and 2 need the set of refuted configurations in configs_out, and only the custom
  // checks write it; a property run yields just a trace.
  if (!p->custom_reachability && p->strategy != 1) {
    return fail("Error: The FTA-based synthesis strategy is currently available only with the custom reachability "
                "methods to check diagnosability.\n");
  }
  if (tp->delay_counter != nullptr) {
    if (pareto) return fail("Error: Pareto-optimal synthesis is not supported with diagnosability-to-safety translations.\n");
    if (p->delay == -1) return fail("Error: Bounded delay analysis cannot be performed in twin plants with delay counters.\n");
    // A bound above what the counter can reach would not be met on any path, and the invariant
    // would then hold trivially. With an upper limit of 5, a delay of 5 is accepted and 6 refused.
    if (p->delay > tp->delay) return fail("Error: The chosen delay exceeds the upper limit of the twin plant delay counter.\n");
  }
  if (p->use_sat && !p->use_bdd) {
    StreamMgr_print_error(
        s,
        "Warning: The SAT/BMC based synthesis only looks for critical pairs up to a certain bound (option -k), and "
        "thus can only be used to falsify diagnosability (up to that bound. An expection are fixed-delay problems "
        "expressed as invariant properties, where SAT-based induction methods are used; there it might be possible "
        "to prove diagnosability on the whole state space.\n");
  }
  if (tp->history_vars && p->delay == 0 && !pareto) {
    StreamMgr_print_error(
        s, "Warning: With a delay of 0, history variables shouldn't be used, in order to reduce the twin plant state space.\n");
  }
  // Follows the branch test in verify_with_property, with the custom checks added; a change to one
  // has to be made in the other.
  const bool invariant_check =
      p->custom_reachability || p->delay == 0 || (p->delay > 0 && tp->delay_counter != nullptr);
  if (has_fairness(env) && invariant_check) {
    StreamMgr_print_error(s,
                          "Warning: It has been chosen to express diagnosability as an invariant checking problem, "
                          "but the model contains fairness conditions. Please take into account that invariant "
                          "checking functions ignore fairness conditions.\n");
  }
  return true;
}

namespace {

// One random configuration of the set.
bdd_ptr pick_one(DDMgr* dd, DiagActivationEncoding* enc, bdd_ptr set) {
  // An empty set has no minterm to pick and is returned as empty. In both cases the caller gets a
  // reference of its own.
  if (bdd_is_false(dd, set)) return bdd_false(dd);
  return bdd_pick_one_minterm_rand(dd, set, enc->avar_bdds.data(), enc->avar_count);
}

// s := s & g (g borrowed).
void conjoin(BddHandle& s, bdd_ptr g) { s.reset(bdd_and(s.dd(), s.get(), g)); }

}  // namespace

// k holds the configurations not yet refuted and starts as all of them. Each round selects from k,
// checks the selection and, if it is refuted, removes what the trace or the cut sets rule out. The
// loop ends when a selection is accepted or k is empty. The caller owns the returned set, which is
// false if nothing is left.
bdd_ptr Diag_compute_optimal_observables(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params,
                                         int* cost) {
  StreamMgr* s = streams_of(env);
  DDMgr* dd = dd_of(env);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  const bool minimise = params->minimization != 2;
  // Strategy 1 learns from traces, 0 from the cut sets of the custom checks, and 2 from both.
  const bool want_trace = params->strategy == 1 || params->strategy == 2;
  const bool want_fta = params->strategy == 0 || params->strategy == 2;
  BddHandle k = BddHandle::one(dd);
  BddHandle sel(dd, nullptr);
  bool sat_allowed = true;
  for (int iteration = 1;; ++iteration) {
    Trace* trace = nullptr;
    BddHandle fta(dd, nullptr);
    StreamMgr_print_output(s, "\nSynthesis Iteration %d\n", iteration);
    if (opt_verbose_level_above(env, 2)) {
      StreamMgr_print_output(s, "num. candidates: %.0f\n",
                             Diag_count_sensor_configs(dd, enc->avars_cube.get(), k.get()));
    }
    // On the fly, only the minimised candidates are checked in each round. Otherwise the selection
    // is all of k and minimisation waits until the end.
    sel.reset(params->on_the_fly ? Diag_minimize_sensor_configs(env, enc, k.get(), params->minimization, cost)
                                 : k.dup());
    // One activation may be picked this early only if no minimisation is still to come; otherwise
    // the random pick could throw away the cheaper choices.
    if (params->activations == 0 && (!minimise || params->on_the_fly)) sel.reset(pick_one(dd, enc, sel.get()));
    int v = 0;
    bool refuted = false;
    bool proved = false;
    if (params->use_sat && sat_allowed) {
      v = Diag_verify_sensor_configs(env, enc, params, sel.get(), &trace, nullptr, 1);
      if (v == 1) {
        StreamMgr_print_output(s, "Property proved by SAT.\n");
        proved = true;
      } else if (v == -1) {
        refuted = true;
      } else {
        // SAT may fail on the whole selection and still prove the smaller minimised one, which is
        // the set that would be returned anyway.
        if (!params->on_the_fly && minimise && params->delay == 0) {
          StreamMgr_print_output(s, "Trying to close with SAT on minimized activations ...\n");
          sel.reset(Diag_minimize_sensor_configs(env, enc, sel.get(), params->minimization, cost));
          if (Diag_verify_sensor_configs(env, enc, params, sel.get(), &trace, nullptr, 1) == 1) {
            StreamMgr_print_output(s, "Property proved by SAT.\n");
            proved = true;
          }
        }
        if (!proved) {
          StreamMgr_print_output(s, "SAT step finished, but couldn't prove or disprove diagnosability of selected "
                                    "activations.\n");
          // From here on the later rounds go straight to the BDD engine.
          sat_allowed = false;
        }
      }
    }
    if (proved) break;
    if (!refuted) {
      // With SAT alone an undecided selection ends the search and is returned: no critical pair
      // was found, but diagnosability was not proved.
      if (!params->use_bdd) break;
      StreamMgr_print_output(s, "\nChecking diagnosability with BDDs.\n");
      bdd_ptr configs = nullptr;
      if (params->on_the_fly) {
        v = Diag_verify_sensor_configs(env, enc, params, sel.get(), want_trace ? &trace : nullptr,
                                       want_fta ? &configs : nullptr, 0);
      } else {
        int ignored = -1;
        // What is verified is the minimised selection, while sel keeps the full one for the end.
        // With minimisation off, mode 0 is used for this check only. The cost goes to a local
        // variable and is passed on just for mode 1.
        BddHandle m(dd,
                    Diag_minimize_sensor_configs(env, enc, sel.get(), minimise ? params->minimization : 0, &ignored));
        if (params->minimization == 1) *cost = ignored;
        v = Diag_verify_sensor_configs(env, enc, params, m.get(), want_trace ? &trace : nullptr,
                                       want_fta ? &configs : nullptr, 0);
      }
      // configs is still null unless a custom check wrote it, and fta then stays null too, which
      // the steps below test for.
      fta.reset(configs);
      if (v == 1) {
        StreamMgr_print_output(s, "Property proved by BDD.\n");
        break;
      }
      refuted = v == -1;
    }
    if (refuted) {
      // h is the number of candidates before this round's cut, so each diff line tells how many
      // the cut would remove: with 8 candidates and 6 left it prints 2. The tracebased and
      // fta-based lines count the excluded configurations without regard to k, including those
      // that have already gone.
      const double h = Diag_count_sensor_configs(dd, enc->avars_cube.get(), k.get());
      std::printf("cutsets:\n");
      BddHandle tb(dd, nullptr);
      if (trace != nullptr) {
        BddHandle j(dd, Diag_trace_obsreq(env, trace, nullptr));
        tb = !j;
        BddHandle kj = k & j;
        std::printf("  tracebased = %.0f\n", Diag_count_sensor_configs(dd, enc->avars_cube.get(), tb.get()));
        std::printf("  diff_tb = %.0f\n", h - Diag_count_sensor_configs(dd, enc->avars_cube.get(), kj.get()));
      }
      if (!fta.null()) {
        BddHandle knd = k & !fta;
        std::printf("  fta-based = %.0f\n", Diag_count_sensor_configs(dd, enc->avars_cube.get(), fta.get()));
        std::printf("  diff_fta = %.0f\n", h - Diag_count_sensor_configs(dd, enc->avars_cube.get(), knd.get()));
        if (!tb.null()) {
          // Equality is tested first because leq also holds for equal sets. The sign ^ marks a
          // partial overlap and ! disjoint sets.
          const char* cmp = fta == tb                                  ? "  fta_cutsets = tb_cutsets"
                            : fta.leq(tb)                              ? "  fta_cutsets < tb_cutsets"
                            : tb.leq(fta)                              ? "  fta_cutsets > tb_cutsets"
                            : bdd_intersected(dd, fta.get(), tb.get()) ? "  fta_cutsets ^ tb_cutsets"
                                                                       : "  fta_cutsets ! tb_cutsets";
          std::printf("%s\n", cmp);
          BddHandle both = knd & !tb;
          std::printf("  diff_both = %.0f\n", h - Diag_count_sensor_configs(dd, enc->avars_cube.get(), both.get()));
        }
      }
      std::fflush(stdout);
      // e collects what this round demands of the remaining candidates: the requirement of the
      // trace, the complement of the cut sets, or both. True is the neutral start.
      BddHandle e = BddHandle::one(dd);
      if (trace != nullptr && want_trace) {
        int c = 0;
        e.reset(Diag_trace_obsreq(env, trace, &c));
        StreamMgr_print_output(s, "num disambiguating sensors: %d/%d\n", c, observables_count(env));
        // Counts the observables that do not tell the pair apart: 10 observables with c = 3 print
        // 7.
        StreamMgr_print_output(s, "max cut set size: %d\n", observables_count(env) - c);
        StreamMgr_print_output(s, "cut set id: ");
        TraceStep first = Trace_first_step(trace);
        for (LinkedStackIter it = LinkedStack_first(Diag_get_tp_params(env)->observables); !LinkedStackIter_is_end(it);
             it = LinkedStackIter_next(it)) {
          auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
          // One digit per observable, in the order of the stack: 1 if its activation variable is
          // true in the first step, 0 if it is false or has no value there.
          Node* value = diag_trace_value(trace, first, o->activation_var);
          StreamMgr_print_output(s, "%s", value != nullptr && ExprMgr_is_true(exprs, value) ? "1" : "0");
        }
        StreamMgr_print_output(s, "\n");
      }
      if (!fta.null() && want_fta) conjoin(e, (!fta).get());
      if (trace == nullptr && fta.null()) {
        // Nothing to learn from: drop the refuted selection itself, so the
        // search always moves on.
        conjoin(e, (!sel).get());
      }
      conjoin(k, e.get());
    }
    // Tested right after the cut, so that no round selects from an empty set.
    if (k.is_false()) {
      StreamMgr_print_output(s, "No activation makes system diagnosable!\n");
      break;
    }
  }
  if (k.is_false()) return bdd_false(dd);
  // Without on-the-fly search sel is still the full selection, so minimisation is due now, and it
  // also sets the final cost. On the fly it was done when sel was chosen.
  BddHandle result(dd, minimise && !params->on_the_fly
                           ? Diag_minimize_sensor_configs(env, enc, sel.get(), params->minimization, cost)
                           : sel.dup());
  if (params->activations == 0) {
    StreamMgr_print_output(s, "Picking one random activation.\n");
    result.reset(pick_one(dd, enc, result.get()));
  }
  return result.release();
}

int Diag_print_optimal_observables(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params,
                                   bdd_ptr result, int cost) {
  StreamMgr* s = streams_of(env);
  // The search has already announced an empty result, so nothing is printed for it.
  if (bdd_is_false(dd_of(env), result)) return 0;
  StreamMgr_print_output(s, "\n***************  DIAGNOSABLE ACTIVATIONS OF OBSERVABLES  *************\n");
  diag_show_sensor_configs(env, enc, result);
  if (params->minimization == 1) StreamMgr_print_output(s, "Result: The minimum cost is: %d.\n", cost);
  return 0;
}

namespace {

// Checks w at delay d; true for a point of the frontier, false after a
// refinement of w (and, for a critical lasso, of the other sets).
bool check_at_delay(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params, BddHandle& w, int d,
                    int* verdict, std::initializer_list<BddHandle*> lasso_sets) {
  DDMgr* dd = dd_of(env);
  // The verification reads the delay from params, so it is set there and stays set after the call.
  params->delay = d;
  Trace* trace = nullptr;
  int v = 0;
  if (params->use_sat) v = Diag_verify_sensor_configs(env, enc, params, w.get(), &trace, nullptr, 1);
  // BDDs step in when SAT is off or could not decide. With BDDs off the verdict stays 0.
  if (!params->use_sat || v == 0)
    v = params->use_bdd ? Diag_verify_sensor_configs(env, enc, params, w.get(), &trace, nullptr, 0) : 0;
  *verdict = v;
  // With SAT alone an undecided check counts as a point too, and print_point adds the warning
  // about the bound.
  if (v == 1 || (v == 0 && !params->use_bdd)) return true;
  if (trace == nullptr) {
    // No counterexample to learn from: drop the whole candidate set.
    w = BddHandle::zero(dd);
    return false;
  }
  BddHandle r(dd, Diag_trace_obsreq(env, trace, nullptr));
  // r keeps the configurations that exclude this critical pair. For w that holds at the current
  // delay.
  conjoin(w, r.get());
  // A critical lasso stays critical however long the delay, so its requirement also goes into the
  // sets from which later delays start. Any other pair says nothing about longer delays and must
  // leave them alone.
  if (diag_trace_is_critical_lasso(env, trace, Diag_get_tp_params(env)->history_vars)) {
    for (BddHandle* set : lasso_sets) conjoin(*set, r.get());
  }
  return false;
}

void print_point(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params, int cost, int delay,
                 int verdict, bdd_ptr configs) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "\n>>>>>>>> PARETO OPTIMAL FRONTIER (cost=%d, delay=%d) <<<<<<<<\n", cost, delay);
  if (!params->use_bdd && verdict == 0) {
    StreamMgr_print_output(s, "\n!!!!!!!! ATTENTION, CRITICAL PAIRS HAVE BEEN SEARCHED FOR ONLY UP TO BOUND %d !!!!!!!!\n",
                           params->bmc_depth);
  }
  diag_show_sensor_configs(env, enc, configs);
}

}  // namespace

// Goes up in cost: each round takes the cheapest remaining configurations and raises the delay
// until some of them pass. A dearer configuration is worth reporting only with a shorter delay, so
// each point lowers the limit for the rounds after it.
void Diag_pareto_cost_delay(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params) {
  StreamMgr* s = streams_of(env);
  DDMgr* dd = dd_of(env);
  StreamMgr_print_output(s, "computing Pareto-optimal frontier of sensor configurations ...\n");
  BddHandle k = BddHandle::one(dd);
  int largest = -1;  // -1: unlimited
  bool done = false;
  while (!k.is_false() && !done) {
    int c = 0;
    BddHandle m(dd, Diag_minimize_sensor_configs(env, enc, k.get(), 1, &c));
    // m leaves k whatever the outcome of the round, so the next round has to look at other
    // configurations.
    conjoin(k, (!m).get());
    BddHandle w = m;
    int delta = 0;
    int verdict = 0;
    bool point = false;
    for (;;) {
      // Ends the round without a point when the delay passes the limit, or when w is empty. The
      // latter happens if lasso requirements have emptied m, because w is refilled from m.
      if (w.is_false() || (largest >= 0 && delta > largest)) break;
      if (check_at_delay(env, enc, params, w, delta, &verdict, {&k, &m})) {
        point = true;
        break;
      }
      // Nothing of this cost passes at delta. The next delay starts again from m, since the other
      // refinements of w were valid for delta only.
      if (w.is_false()) {
        ++delta;
        w = m;
      }
    }
    if (point) {
      print_point(env, enc, params, c, delta, verdict, w.get());
      // After a point with delay 4 the limit is 3. A delay of 0 cannot be improved, and its limit
      // would come out as -1, the value for unlimited, so done has to stop the loop.
      done = delta == 0;
      largest = delta - 1;
    }
  }
  StreamMgr_print_output(s, "computing Pareto-optimal frontier of sensor configurations ... done\n");
}

// Goes up in delay instead: at each delta the remaining candidates are refined until those left
// pass or none are left. The loop over the delays ends when k is empty.
void Diag_pareto_delay_cost(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params) {
  StreamMgr* s = streams_of(env);
  DDMgr* dd = dd_of(env);
  StreamMgr_print_output(s, "computing Pareto-optimal frontier of sensor configurations (delay-cost) ...\n");
  BddHandle k = BddHandle::one(dd);
  for (int delta = 0; !k.is_false(); ++delta) {
    // Works on a copy, so a configuration that fails at delta gets another try at delta + 1. Only
    // the requirements of critical lassos carry over into k.
    BddHandle w = k;
    int verdict = 0;
    bool point = false;
    while (!w.is_false()) {
      if (check_at_delay(env, enc, params, w, delta, &verdict, {&k})) {
        point = true;
        break;
      }
    }
    if (point) {
      int c = 0;
      // All of w passes at this delay, but only its cheapest members belong on the frontier.
      BddHandle p(dd, Diag_minimize_sensor_configs(env, enc, w.get(), 1, &c));
      print_point(env, enc, params, c, delta, verdict, p.get());
      // What passed at delta gains nothing from a longer delay, so it leaves k. After the point
      // (cost=5, delay=1) a configuration of cost 5 with delay 2 would be no improvement either,
      // which is why the cost c is used to take a further set out of k.
      conjoin(k, (!w).get());
      BddHandle cheap_enough(dd, Diag_enforce_lower_cost_bound(env, enc, k.get(), c));
      conjoin(k, (!cheap_enough).get());
    }
  }
  StreamMgr_print_output(s, "computing Pareto-optimal frontier of sensor configurations (delay-cost) ... done\n");
}
