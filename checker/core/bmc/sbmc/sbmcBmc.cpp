// Non-incremental SBMC checking of LTL properties with past operators, the
// loop-variable layer and the formula SBMC searches a model of.
#include <cstdio>
#include <string>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/bmc/sbmc/sbmcInt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

using namespace bmc_int;

namespace {

// Searches for a counterexample to an LTL property by building, for a bound k, the conjunction of
// the initial path and a tableau of the negated property, and asking a SAT solver for a model. The
// single-loop tableau refers to a boolean state variable that exists while its symbol layer is
// committed, so LoopLayer brackets the whole search, and the environment carries the variable from
// the layer code to the problem builder. Formula, problem and solver are built anew for every
// bound that is solved. The PSL entry point chooses between this search and an incremental one.
constexpr char kLayer[] = "SBMC LOOP var";
constexpr char kLayerAdded[] = "esbmclovaad";
constexpr char kHasLoopVar[] = "esbmchlv";
constexpr char kLoopVar[] = "esbmclv";
constexpr char kUniqueId[] = "esbmcuid";

// The loop-variable layer for one check, removed on every exit.
struct LoopLayer {
  BddEnc* bdd_enc;
  BeFsm* fsm;
  LoopLayer(BddEnc* b, BeFsm* f) : bdd_enc(b), fsm(f) { sbmc_add_loop_var_layer(b, f); }
  ~LoopLayer() { sbmc_remove_loop_var_layer(bdd_enc, fsm); }
};

}  // namespace

// The counter is kept in the environment as an integer stored in a pointer slot. The first call
// yields 2, the next 3, so names prefixed with it differ from one check to the next.
int sbmc_bump_unique_id(PellumEnv* env) {
  const int id = PellumEnv_has_value(env, kUniqueId)
                     ? static_cast<int>(reinterpret_cast<intptr_t>(PellumEnv_get_value(env, kUniqueId))) + 1
                     : 2;
  PellumEnv_set_value(env, kUniqueId, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  return id;
}

// The flag decides whether the stored pointer counts; while it is off the result is null and the
// slot is not read.
Node* sbmc_get_loop_var(PellumEnv* env) {
  return PellumEnv_get_flag(env, kHasLoopVar) ? static_cast<Node*>(PellumEnv_get_value(env, kLoopVar)) : nullptr;
}

void sbmc_set_loop_var(PellumEnv* env, Node* var) {
  PellumEnv_set_flag(env, kHasLoopVar, var != nullptr);
  PellumEnv_set_value(env, kLoopVar, var);
}

void sbmc_add_loop_var_layer(BddEnc* bdd_enc, BeFsm* fsm) {
  PellumEnv* env = bdd_enc->environment();
  // The layer name is fixed, so a layer still marked as added has to go before another can be
  // created under that name.
  if (PellumEnv_get_flag(env, kLayerAdded)) sbmc_remove_loop_var_layer(bdd_enc, fsm);
  SymbTable* st = BaseEnc_get_symb_table(bdd_enc);
  SymbLayer* layer = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
  // With counter value 2 the variable is called 2_#SBMC_LTL_l.
  const std::string name = std::to_string(sbmc_bump_unique_id(env)) + "_#SBMC_LTL_l";
  Node* var = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                                Compile_make_atom(env, name.c_str()));
  if (!SymbLayer_can_declare_var(layer, var)) {
    ErrorMgr_error_multiple_declaration(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), var);
  }
  SymbLayer_declare_state_var(layer, var, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  sbmc_set_loop_var(env, var);
  // The variable has to be declared before these commits, because a commit hands the layer's
  // present contents to the encoding. Removal runs through the three encodings in the opposite
  // order.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd_enc), kLayer);
  BaseEnc_commit_layer(BeFsm_get_be_encoding(fsm), kLayer);
  BaseEnc_commit_layer(bdd_enc, kLayer);
  PellumEnv_set_flag(env, kLayerAdded, true);
}

void sbmc_remove_loop_var_layer(BddEnc* bdd_enc, BeFsm* fsm) {
  PellumEnv* env = bdd_enc->environment();
  SymbTable* st = BaseEnc_get_symb_table(bdd_enc);
  // The layer leaves the encodings before the symbol table drops it, so no encoding is left
  // holding symbols that are gone. Each step tests for presence first, which lets the function run
  // on a layer that was committed partly or not at all.
  if (BaseEnc_layer_occurs(bdd_enc, kLayer)) BaseEnc_remove_layer(bdd_enc, kLayer);
  BaseEnc* be_enc = BeFsm_get_be_encoding(fsm);
  if (BaseEnc_layer_occurs(be_enc, kLayer)) BaseEnc_remove_layer(be_enc, kLayer);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
  if (SymbLayer* layer = SymbTable_get_layer(st, kLayer); layer != nullptr) SymbTable_remove_layer(st, layer);
  sbmc_set_loop_var(env, nullptr);
  PellumEnv_set_flag(env, kLayerAdded, false);
}

Node* Sbmc_make_boolean_formula(BddEnc* bdd_enc, Prop* prop) {
  PellumEnv* env = bdd_enc->environment();
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // Negation turns the check into a search: a path satisfying f violates the property. For the
  // property F q with one justice constraint j, the result is G !q & G F j.
  Node* f = Wff_make_not(nodes, Compile_expr_to_bexpr(bdd_enc, Prop_get_expr_core(prop)));
  BoolSexpFsm* fsm = Prop_get_bool_sexp_fsm(prop);
  // A property without a boolean machine of its own falls back to the one in the environment; if
  // that is null too, no fairness is added.
  if (fsm == nullptr) fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  if (fsm != nullptr) {
    if (SexpFsm_get_compassion(fsm) != nullptr) {
      // A user's model, not a fault of the engine: the check is refused and
      // the shell goes on.
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s",
                            "Compassion not handled: SBMC does not check models with COMPASSION constraints.\n");
      ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
    }
    Node* justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
    for (Node* j = justice; j != nullptr; j = cdr(j)) {
      f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(j))));
    }
    NodeMgr_free_list(nodes, justice);
  }
  return Wff_to_nnf(env, f);
}

be_ptr sbmc_build_ltl_problem(const BeFsm* fsm, Node* formula, int k, int l) {
  // For a single loop the loop-variable layer must be in place, since the variable is fetched from
  // the environment and read at time l.
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr tableau = nullptr;
  if (Bmc_Utils_IsSingleLoopback(l)) {
    // The loop at l is the all-loops encoding with the loop variable at l
    // forced: the loop variables then decide every past and future value
    // after the last state, as they do for all loops.
    Node* loop_var = sbmc_get_loop_var(enc->environment());
    tableau = Be_and(mgr, Sbmc_formulaMap(enc, formula, k, BMC_ALL_LOOPBACKS), BeEnc_name_to_timed(enc, loop_var, l));
  } else {
    tableau = Sbmc_formulaMap(enc, formula, k, l);
  }
  return Be_and(mgr, Bmc_Model_GetInitialPath(fsm, k), tableau);
}

int Sbmc_GenSolveLtl(PellumEnv* env, Prop* prop, int max_k, int rel_loop, bool must_inc_length, bool must_solve,
                     int dump_type, const char* dump_template) {
  // A property that already has a verdict is left alone, and that counts as success.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  PropCheck c(env, prop, true);
  // Declared after c because it borrows c.fsm; reverse destruction order takes the layer away
  // before c goes.
  LoopLayer layer(bdd_enc, c.fsm);
  if (must_inc_length && max_k < 0) return 0;
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(rel_loop, loop_text, sizeof(loop_text));
  std::string suffix;
  if (Bmc_Utils_IsNoLoopback(rel_loop)) {
    suffix = " and no loop";
  } else if (Bmc_Utils_IsSingleLoopback(rel_loop)) {
    suffix = std::string(" and loop at ") + loop_text;
    if (suffix.size() > 15) suffix.resize(15);
  }
  // Without must_inc_length the loop runs once, at max_k itself.
  for (int k = must_inc_length ? 0 : max_k; k <= max_k; ++k) {
    Cmd_check_interrupt(env);  // a check point at every bound
    // A relative loop can mean a different state at each bound, so it is converted again for every
    // k.
    const int l = Bmc_Utils_RelLoopToAbsLoop(rel_loop, k);
    // A single loop must start strictly before the last state: k = 3 admits 0, 1 and 2, and k = 0
    // admits none. A bound that fails this is skipped with a warning and the search continues.
    const bool valid = !Bmc_Utils_IsSingleLoopback(l) || (l >= 0 && l < k);
    if (verbose_above(env, 0)) {
      if (Bmc_Utils_IsNoLoopback(l)) {
        log(env, "\nGenerating problem with bound %d, no loopback...\n", k);
      } else if (Bmc_Utils_IsAllLoopbacks(l)) {
        log(env, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
      } else if (valid) {
        log(env, "\nGenerating problem with bound %d, loopback %s...\n", k, loop_text);
      }
    }
    if (!valid) {
      StreamMgr_print_error(streams(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", k,
                            loop_text);
      continue;
    }
    Node* formula = Sbmc_make_boolean_formula(bdd_enc, c.prop);
    be_ptr problem = Bmc_Utils_apply_inlining_for_solving(c.mgr, sbmc_build_ltl_problem(c.fsm, formula, k, l));
    // The dump uses a CNF of its own, converted with polarity 0, whereas the solver gets one
    // converted with polarity 1.
    if (dump_type != BMC_DUMP_NONE) {
      BeCnf* cnf = Be_convert_to_cnf(c.mgr, problem, 0);
      Bmc_DumpProblem(c.enc, cnf, prop, k, l, dump_type, dump_template);
      BeCnf_destroy(cnf);
    }
    // In dump-only mode the loop still visits all remaining bounds.
    if (!must_solve) continue;
    // A new solver per bound means its permanent group holds this bound's problem alone; the guard
    // releases it at the end of the iteration.
    SatSolver* solver = create_solver(env);
    if (solver == nullptr) return 1;
    SolverGuard guard{solver};
    BeCnf* cnf = Be_convert_to_cnf(c.mgr, problem, 1);
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    // The clauses are added first; the polarity then demands that the formula they encode be true.
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    BeCnf_destroy(cnf);
    // The result 0 covers both a counterexample and an exhausted search, so callers must take the
    // verdict from elsewhere.
    if (solve(env, solver, "Bmc_GenSolveLtl")) {
      c.print_verdict(false, false);
      c.counterexample(solver, problem, k, true);
      return 0;
    }
    c.print_bound_line("-- no counterexample found with bound " + std::to_string(k) + suffix, false);
  }
  return 0;
}

int Sbmc_CheckPslProperty(PellumEnv* env, Prop* prop, bool dump, bool incremental, bool /*completeness*/,
                          bool /*virtual_unrolling*/, bool single_problem, int k, int rel_loop) {
  if (Prop_get_type(prop) != Prop_Psl || !Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(streams(env), "SBMC can be used only with Psl/ltl properies.\n");
    return 1;
  }
  // The incremental branch takes no dump argument, so dump matters only below. In both branches
  // single_problem is inverted, because the callee asks whether to increase the length.
  if (incremental) return Bmc_GenSolveLtlInc(env, prop, k, rel_loop, !single_problem);
  return Sbmc_GenSolveLtl(env, prop, k, rel_loop, !single_problem, true, dump ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
                         Bmc_opt_get_dimacs_filename(opt_handler(env))) != 0
             ? 1
             : 0;
}
