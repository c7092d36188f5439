// Interpolation-based invariant checking (see BmcItpPkg.h).
#include "engines/core/ic3/BmcItpPkg.h"

#include <cstring>
#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/ic3/Ic3.h"

using namespace bmc_int;

namespace {

void log_at(PellumEnv* env, int level, const char* text) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  if (opt_verbose_level_at_least(env, level)) Logger_log(logger_of(env), "%s", text);
}

// The context of the interpolant construction.
struct ItpContext {
  SatSolver* solver;
  BeEnc* enc;
  BeMgr* mgr;
  int shift;  // written, not read
};

void* BmcItp_be_false(void* user) { return Be_false(static_cast<ItpContext*>(user)->mgr); }
void* BmcItp_be_true(void* user) { return Be_true(static_cast<ItpContext*>(user)->mgr); }
void* BmcItp_be_and(void* a, void* b, void* user) {
  return Be_and(static_cast<ItpContext*>(user)->mgr, static_cast<be_ptr>(a), static_cast<be_ptr>(b));
}
void* BmcItp_be_or(void* a, void* b, void* user) {
  return Be_or(static_cast<ItpContext*>(user)->mgr, static_cast<be_ptr>(a), static_cast<be_ptr>(b));
}
void* BmcItp_be_not(void* a, void* user) {
  return Be_not(static_cast<ItpContext*>(user)->mgr, static_cast<be_ptr>(a));
}
// Every interpolant is read as a set of states at time 0, whatever frame
// its variables belong to.
void* BmcItp_interpolant_var(int solver_var, void* user) {
  auto* c = static_cast<ItpContext*>(user);
  const int cnf = SatSolver_get_cnf_var(c->solver, solver_var);
  const int be_literal = Be_cnf_literal_to_be_literal(c->mgr, cnf);
  // Zero means that the CNF variable stands for no formula variable, as with one made up by the
  // clause conversion. It cannot be expressed as a state, so the run stops here.
  if (be_literal == 0)
    ErrorMgr_internal_error(errors_of(c->enc->environment()), "BmcItp: interpolant variable %d\n", cnf);
  // Literals count from 1 and carry a sign, indices count from 0: both 5 and -5 give index 4.
  const int index = (be_literal < 0 ? -be_literal : be_literal) - 1;
  return BeEnc_index_to_timed(c->enc, BeEnc_index_to_untimed_index(c->enc, index), 0);
}

SatItpCallbacks callbacks() {
  // Filled by position. The false and true callbacks share a signature, and so do and/or, so
  // swapping two of them would still compile and give wrong interpolants.
  return SatItpCallbacks{BmcItp_be_false, BmcItp_be_true, BmcItp_be_and,
                         BmcItp_be_or,    BmcItp_be_not,  BmcItp_interpolant_var};
}

// The clauses by themselves just define a literal for f; setting the polarity to 1 is what asserts
// that f holds. The clause form belongs to this function and is destroyed once the solver has been
// given it.
void add_formula(SatSolver* solver, BeMgr* mgr, be_ptr f, SatSolverGroup group) {
  BeCnf* cnf = Be_convert_to_cnf(mgr, f, 1);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  BeCnf_destroy(cnf);
}

// 2 satisfiable, 3 unsatisfiable; other answers are errors.
SatSolverResult solve(PellumEnv* env, SatSolver* solver) {
  const SatSolverResult r = SatSolver_solve_all_groups(solver);
  if (r != SAT_RESULT_SATISFIABLE && r != SAT_RESULT_UNSATISFIABLE) Bmc_Utils_solver_failure(env, r, "BmcItp");
  return r;
}

SatSolver* new_solver(PellumEnv* env) {
  SatSolver* s = create_solver(env);
  if (s == nullptr) ErrorMgr_exit(errors_of(env), 1);
  return s;
}

SatIncSolver* new_proof_solver(PellumEnv* env) {
  // Uses the solver chosen by the user's option, which may have no proof-logging form; the null
  // answer then ends the command, so callers use the result untested.
  SatIncSolver* s = Sat_create_inc_proof_solver(env, get_sat_solver(env));
  if (s == nullptr) {
    StreamMgr_print_error(streams(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
    ErrorMgr_exit(errors_of(env), 1);
  }
  return s;
}

// "-- no proof or counterexample found with bound k" (with the header at
// verbosity `level` or more).
void print_no_proof(PropCheck& c, int k, int level) {
  OStream_printf(out(c.env), "-- no proof or counterexample found with bound %d", k);
  if (opt_verbose_level_at_least(c.env, level)) {
    OStream_printf(out(c.env), " for ");
    c.print_header(out(c.env), true);
  }
  OStream_printf(out(c.env), "\n");
}

void print_true(PropCheck& c) {
  OStream_printf(out(c.env), "-- ");
  c.print_header(out(c.env), true);
  OStream_printf(out(c.env), "is true.\n");
  Prop_set_status(c.prop, Prop_True);
  // Trace number 0 means that the property has no counterexample.
  Prop_set_trace(c.prop, 0);
}

// The false verdict with a counterexample of k steps read off the solver.
void print_false(PropCheck& c, SatSolver* solver, be_ptr problem, int k, int size, const char* desc) {
  Prop_set_status(c.prop, Prop_False);
  if (!get_counter_examples(c.env)) {
    OStream_printf(out(c.env), "-- ");
    c.print_header(out(c.env), true);
    OStream_printf(out(c.env), "is false.\n");
    return;
  }
  OStream_printf(out(c.env), "-- ");
  c.print_header(out(c.env), true);
  OStream_printf(out(c.env), "is false, a counter-example of size %d exists\n", size);
  Trace* trace = Bmc_Utils_print_counterexample(c.enc, PellumEnv_get<TraceMgr>(c.env, ENV_TRACE_MGR), solver,
                                                problem, k, desc, c.symbols());
  Prop_set_trace(c.prop, Trace_get_id(trace));
}

int check_with_library(PellumEnv* env, Prop* prop, int bound, const char* algorithm) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Ic3Options opts;
  Ic3_options_init(&opts, env);
  // Level 1 replaces the initialiser's 2, which leaves out the temporal decomposition and the
  // second search that may be needed to recover a counterexample from it.
  opts.preprocessing = 1;
  opts.algorithm = algorithm;
  // None of the names passed here is "ic3", so a positive bound reaches the library as its own
  // depth option. A bound of 0 sets no option and leaves the depth unlimited.
  opts.max_depth = bound;
  Trace* trace = Ic3_check_invar(env, prop, &opts, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  OStream* o = out(env);
  const int method = get_prop_print_method(env);
  switch (Prop_get_status(prop)) {
    case Prop_True:
      OStream_printf(o, "-- invariant ");
      Prop_print(prop, o, method);
      OStream_printf(o, "is true.\n");
      break;
    case Prop_False:
      OStream_printf(o, "-- invariant ");
      Prop_print(prop, o, method);
      // A refuted property comes without a trace when counterexamples are switched off or none
      // could be built; the verdict is still printed.
      if (trace == nullptr) {
        OStream_printf(o, "is false.\n");
        break;
      }
      OStream_printf(o, "is false, a counter-example of size %d exists\n", Trace_get_length(trace));
      OStream_printf(o, "-- as demonstrated by the following execution sequence\n");
      {
        TraceMgr* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
        // Trace numbers start at 1 and the plugin call counts from 0: trace 1 is shown as index 0.
        TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), Trace_get_id(trace) - 1);
      }
      break;
    // The status is still unchecked here: the depth was used up or the library ended without a
    // verdict.
    default: OStream_printf(o, "-- no proof or counterexample found with bound %d\n", bound); break;
  }
  StreamMgr_flush_streams(streams(env));
  return 0;
}

}  // namespace

void BmcItp_Pkg_init(PellumEnv* /*env*/) {}
void BmcItp_Pkg_quit(PellumEnv* /*env*/) {}

int BmcItp_check_invars(PellumEnv* env, PropDb* db, BmcItpCheck check, Prop* prop, int bound) {
  // A given property goes straight to the check without a test of its type, so the caller must
  // pass an invariant; the database is not read in this case.
  if (prop != nullptr) return check(env, prop, bound);
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) != Prop_Invar) continue;
    const int r = check(env, p, bound);
    if (r != 0) return r;
  }
  return 0;
}

// Looks for an inductive set of states between the reachable ones and the violating ones. Each
// round i splits the paths of up to i steps after step 1: A is a start set with one transition, B
// the other transitions with a violation at some time from 1 to i. While A and B contradict each
// other, the interpolant over-approximates the states one step on and is added to the start set,
// until nothing new appears (true) or B becomes reachable.
int BmcItp_check_invar_mcmillan(PellumEnv* env, Prop* prop, int bound) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  log_at(env, 0, "\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  PropCheck c(env, prop, true);
  BeMgr* mgr = c.mgr;
  // Used below as the states that violate the property: a satisfiable `init` and `bad` at time 0
  // is a refutation.
  const be_ptr bad = Bmc_Conv_BexprToBe(c.enc, c.formula);
  const be_ptr init = Bmc_Model_GetInitAtTime0(c.fsm);
  // The solver is filled in later, since each pass of the inner loop makes a new one.
  ItpContext ctx{nullptr, c.enc, mgr, -1};
  SatItpCallbacks cb = callbacks();
  for (int i = 1;; ++i) {
    const int k = i - 1;
    if (opt_verbose_level_at_least(env, 2)) Logger_log(logger_of(env), "Generating problem with bound k = %d\n", k);
    {
      log_at(env, 2, "Creating solver (proof logging disabled)\n");
      SatSolver* s = new_solver(env);
      SolverGuard guard{s};
      // B covers times 1 to i, so a violation in an initial state needs this query of its own. No
      // interpolant is wanted, so a solver without proof logging is enough.
      const be_ptr problem = Be_and(mgr, init, BeEnc_untimed_expr_to_timed(c.enc, bad, 0));
      add_formula(s, mgr, problem, SatSolver_get_permanent_group(s));
      log_at(env, 2, "solving...\n");
      if (solve(env, s) == SAT_RESULT_SATISFIABLE) {
        print_false(c, s, problem, 0, i, "SAT BMC Counterexample");
        return 0;
      }
      log_at(env, 2, "Destroying solver.\n");
    }
    // Each round starts again from the exact initial states: what was added under a smaller i may
    // be too coarse for the longer B.
    be_ptr reached = init;
    be_ptr bad_any = Be_false(mgr);
    // For i = 3 this is `bad` at time 1, 2 or 3, while B holds the transitions from 1 to 3 and A
    // the one from 0 to 1.
    for (int t = 1; t <= i; ++t) bad_any = Be_or(mgr, bad_any, BeEnc_untimed_expr_to_timed(c.enc, bad, t));
    const be_ptr b_part = Be_and(mgr, Bmc_Model_GetUnrolling(c.fsm, 1, i), bad_any);
    for (;;) {
      log_at(env, 2, "Creating solver (proof logging enabled)\n");
      SatIncSolver* s = new_proof_solver(env);
      SolverGuard guard{s};
      ctx.solver = s;
      const be_ptr a_part = Be_and(mgr, reached, Bmc_Model_GetUnrolling(c.fsm, 0, 1));
      SatSolverGroup a_group = SatSolver_new_itp_group(s);
      // Clause variables made for an earlier solver mean nothing in this one, and those made for A
      // must not be reused in B. Hence the same call before each part: a definition variable
      // common to both could enter the interpolant, where it has no formula variable to map to.
      Be_cnf_forget_node_vars(mgr);
      add_formula(s, mgr, a_part, SatSolver_get_permanent_group(s));
      // Opens the group that takes B's clauses. Its handle is dropped because the extraction is
      // told just the groups of A.
      SatSolver_new_itp_group(s);
      Be_cnf_forget_node_vars(mgr);
      add_formula(s, mgr, b_part, SatSolver_get_permanent_group(s));
      log_at(env, 2, "solving...\n");
      if (solve(env, s) == SAT_RESULT_SATISFIABLE) {
        // With the start set still exactly `init`, the path is a real one. Once interpolants have
        // been added, it may begin in a state that cannot be reached, so it proves nothing and a
        // larger i is tried.
        if (reached == init) {
          print_false(c, s, Be_and(mgr, a_part, b_part), i, i, "SAT BMC Counterexample");
          return 0;
        }
        log_at(env, 2, "Destroying solver.\n");
        break;
      }
      log_at(env, 2, "Extracting interpolants...");
      auto* itp = static_cast<be_ptr>(SatSolver_extract_interpolant(s, 1, &a_group, &cb, &ctx));
      log_at(env, 2, "done.\nDestroying solver.\n");
      if (itp == nullptr) ErrorMgr_internal_error(errors_of(env), "BmcItp: no interpolant\n");
      log_at(env, 2, "Creating non incremental solver\n");
      SatSolver* fix = new_solver(env);
      SolverGuard fix_guard{fix};
      // Unsatisfiable means that the interpolant lies inside `reached`: the set is then closed
      // under the transition relation, contains the initial states and excludes violations, which
      // proves the invariant.
      add_formula(fix, mgr, Be_and(mgr, itp, Be_not(mgr, reached)), SatSolver_get_permanent_group(fix));
      log_at(env, 2, "solving...\n");
      if (solve(env, fix) == SAT_RESULT_UNSATISFIABLE) {
        print_true(c);
        return 0;
      }
      log_at(env, 2, "Destroying solver.\n");
      // The set strictly grows on each pass, and the state space is finite, so the inner loop
      // ends.
      reached = Be_or(mgr, reached, itp);
    }
    print_no_proof(c, k, 2);
    // Tested after the round, so i runs up to bound + 1: a bound of 2 gives rounds 1, 2 and 3,
    // reported as k = 0, 1 and 2.
    if (bound < i) return 0;
  }
}

// Keeps one proof solver for the whole run and adds one transition per step. Each unsatisfiable
// step i yields a sequence of interpolants, one per time from 1 to i, which sharpen the sets in
// `reach`; the invariant is proved when a later set adds nothing to the earlier ones.
int BmcItp_check_invar_itp_seq(PellumEnv* env, Prop* prop, int bound) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  log_at(env, 1, "\nGenerating BMC invariant problem for interpolation sequence incremental algorithm.\n");
  PropCheck c(env, prop, true);
  BeMgr* mgr = c.mgr;
  BeEnc* enc = c.enc;
  const be_ptr bad = Bmc_Conv_BexprToBe(enc, c.formula);
  Be_cnf_forget_node_vars(mgr);
  SatIncSolver* s = new_proof_solver(env);
  SolverGuard guard{s};
  ItpContext ctx{s, enc, mgr, -1};
  SatItpCallbacks cb = callbacks();
  // Neighbouring steps share formulas (the invariant constraint at time i
  // is in steps i and i+1): each formula gets clause variables of its own,
  // so that no definition variable is common to two interpolation groups
  // and reaches an interpolant.
  auto add_own = [&](be_ptr f, SatSolverGroup group) {
    Be_cnf_forget_node_vars(mgr);
    add_formula(s, mgr, f, group);
  };
  // The groups stay in path order, because an interpolant is asked for by the number of leading
  // groups that form its A side. The first holds the initial states.
  std::vector<SatSolverGroup> groups{SatSolver_new_itp_group(s)};
  add_own(Bmc_Utils_apply_inlining(mgr, Bmc_Model_GetInitAtTime0(c.fsm)), SatSolver_get_permanent_group(s));
  auto false_verdict = [&](int i) {
    Prop_set_status(c.prop, Prop_False);
    if (!get_counter_examples(env)) {
      OStream_printf(out(env), "-- ");
      c.print_header(out(env), true);
      OStream_printf(out(env), "is false.\n");
      return;
    }
    // The solver was given the formulas piece by piece, so the whole path is put together again
    // here for the trace builder.
    be_ptr problem = Be_and(mgr, Bmc_Model_GetInitAtTime0(c.fsm), Bmc_Model_GetUnrolling(c.fsm, 0, i));
    problem = Be_and(mgr, problem, BeEnc_untimed_expr_to_timed(enc, bad, i));
    OStream_printf(out(env), "-- ");
    c.print_header(out(env), true);
    OStream_printf(out(env), "is false, a counter-example of size %d exists\n", i);
    Trace* trace = Bmc_Utils_print_counterexample(enc, PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), s, problem, i,
                                                  "BMC Counterexample", c.symbols());
    Prop_set_trace(c.prop, Trace_get_id(trace));
  };
  {
    // The violation goes into a group that can be removed, since it must not constrain the longer
    // paths checked later.
    SatSolverGroup tmp = SatIncSolver_create_group(s);
    add_own(BeEnc_untimed_expr_to_timed(enc, bad, 0), tmp);
    if (solve(env, s) == SAT_RESULT_SATISFIABLE) {
      false_verdict(0);
      return 0;
    }
    SatIncSolver_destroy_group(s, tmp);
  }
  // A placeholder: the loop overwrites the last entry at the start of each step.
  groups.push_back(groups[0]);
  if (bound < 1) return 0;
  std::vector<be_ptr> reach;
  for (int i = 1;; ++i) {
    // Replaces the group that held the previous violation, whose clauses are gone by now, with the
    // new transition's group. Writing g0, g1, ... in creation order, the list is g0 g1 g2 after
    // step 1 and g0 g1 g3 g4 after step 2, the last one being for the violation.
    groups.back() = SatSolver_new_itp_group(s);
    add_own(Bmc_Utils_apply_inlining(mgr, Bmc_Model_GetUnrolling(c.fsm, i - 1, i)), SatSolver_get_permanent_group(s));
    groups.push_back(SatSolver_new_itp_group(s));
    SatSolverGroup tmp = SatIncSolver_create_group(s);
    add_own(BeEnc_untimed_expr_to_timed(enc, bad, i), tmp);
    if (solve(env, s) == SAT_RESULT_SATISFIABLE) {
      false_verdict(i);
      return 0;
    }
    const int n = static_cast<int>(groups.size());
    std::vector<be_ptr> itps;
    // A prefix of j groups holds the initial states and j - 1 transitions, so its interpolant
    // speaks of time j - 1. Step 2 has n = 4 and takes j = 2 and 3, for times 1 and 2.
    for (int j = 2; j <= n - 1; ++j) {
      ctx.shift = j - 1;
      auto* itp = static_cast<be_ptr>(SatSolver_extract_interpolant(s, j, groups.data(), &cb, &ctx));
      if (itp == nullptr) ErrorMgr_internal_error(errors_of(env), "BmcItp: no interpolant\n");
      itps.push_back(itp);
    }
    log_at(env, 3, "updating interpolants:\n");
    for (size_t j = 0; j < itps.size(); ++j) {
      // Entry j over-approximates the states at time j + 1, and so does its conjunction with a
      // newer interpolant for that time. At step 3 the first two entries are narrowed and the
      // third is appended.
      if (j < reach.size()) reach[j] = Be_and(mgr, reach[j], itps[j]);
      else reach.push_back(itps[j]);
    }
    if (reach.size() >= 2) {
      be_ptr earlier = Be_false(mgr);
      for (size_t t = 1; t < reach.size(); ++t) {
        earlier = Be_or(mgr, earlier, reach[t - 1]);
        SatSolver* fix = new_solver(env);
        SolverGuard fix_guard{fix};
        // Asks for a state of `reach[t]` outside the union of all earlier entries. None means that
        // the sequence has stopped finding new states, so the invariant holds. The query has its
        // own solver to leave the proof and groups of `s` alone.
        add_formula(fix, mgr, Be_and(mgr, Be_not(mgr, earlier), reach[t]), SatSolver_get_permanent_group(fix));
        if (solve(env, fix) == SAT_RESULT_UNSATISFIABLE) {
          OStream_printf(out(env), "-- ");
          c.print_header(out(env), true);
          OStream_printf(out(env), "is true.\n");
          Prop_set_status(c.prop, Prop_True);
          return 0;
        }
      }
    }
    print_no_proof(c, i, 3);
    // Comes after the extraction, which needs the proof that rests on these clauses, and before
    // the next step, which must not assume a violation at time i.
    SatIncSolver_destroy_group(s, tmp);
    // Here the bound is the last step tried: 3 checks times 1, 2 and 3, after time 0 before the
    // loop.
    if (i >= bound) return 0;
  }
}

// This wrapper and the three after it fix the library's algorithm name, because a BmcItpCheck is a
// plain function pointer with no room for one.
int BmcItp_check_invar_itp2(PellumEnv* env, Prop* prop, int bound) { return check_with_library(env, prop, bound, "itp"); }
int BmcItp_check_invar_itps2(PellumEnv* env, Prop* prop, int bound) {
  return check_with_library(env, prop, bound, "itps");
}
int BmcItp_check_invar_avy(PellumEnv* env, Prop* prop, int bound) { return check_with_library(env, prop, bound, "avy"); }
int BmcItp_check_invar_bmc2(PellumEnv* env, Prop* prop, int bound) { return check_with_library(env, prop, bound, "bmc"); }

// The match is exact and case-sensitive, and `name` must not be null. An unknown name gives null,
// which the caller has to test before calling.
BmcItpCheck BmcItp_check_of_algorithm(const char* name) {
  struct Entry {
    const char* name;
    BmcItpCheck check;
  };
  static const Entry kTable[] = {
      {"mcmillan", BmcItp_check_invar_mcmillan}, {"itp_seq", BmcItp_check_invar_itp_seq},
      {"mcmillan2", BmcItp_check_invar_itp2},    {"itp_seq2", BmcItp_check_invar_itps2},
      {"avy", BmcItp_check_invar_avy},           {"falsification2", BmcItp_check_invar_bmc2},
  };
  for (const Entry& e : kTable)
    if (std::strcmp(e.name, name) == 0) return e.check;
  return nullptr;
}
