// The simplification driver and the command cores of the simplification
// commands. The driver runs its steps on the model's scalar FSM, each step
// producing a new FSM over a symbol table of its own; the final FSM gets a
// boolean and a BDD encoding of its own, so the environment's encodings are
// never touched, and the LTL properties are checked on it.
#include "engines/core/simp/simp.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/simp/ModelSimplifierExpr.h"
#include "engines/core/simp/SimpBddModel.h"
#include "engines/core/simp/range_red/RangeRed.h"

namespace {

// Checks one property on the given FSMs, then takes them back from it.
void check_on(PellumEnv* env, Prop* prop, SexpFsm* sexp, BddFsm* bdd) {
  // The property only borrows the two FSMs. The check runs under a catch so that both pointers are
  // cleared even when it fails; otherwise the property would keep pointers to FSMs the driver is
  // about to destroy. The failure is then passed on.
  Prop_set_scalar_sexp_fsm(prop, sexp);
  Prop_set_bdd_fsm(prop, bdd);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool ok = ErrorMgr_catch(errors, [&] { Ltl_CheckLtlSpec(env, prop); });
  Prop_set_scalar_sexp_fsm(prop, nullptr);
  Prop_set_bdd_fsm(prop, nullptr);
  if (!ok) ErrorMgr_exit(errors, 1);
}

}  // namespace

// Each step reads the FSM left by the step before it, and the variable fsm holds the current one.
// With no steps the environment's own FSM is checked. The status returned is always 0; failures
// leave through the error manager instead.
int simp_fsm_do_simplifications(PellumEnv* env, Prop* prop, const std::vector<int>& steps) {
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  auto* env_fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  SexpFsm* fsm = env_fsm;
  // Releases an intermediate FSM together with its symbol table. The environment's FSM is left
  // alone, as the driver does not own it. The table is fetched first because it is reached through
  // the FSM, and destroyed last.
  auto drop = [&](SexpFsm* f) {
    if (f == env_fsm) return;
    SymbTable* st = SexpFsm_get_symb_table(f);
    SexpFsm_destroy(f);
    SymbTable_destroy(st);
  };
  int number = 1;
  for (int step : steps) {
    SexpFsm* next = nullptr;
    if (step == SIMP_STEP_MODEL_SIMPLIFICATION) {
      if (opt_verbose_level_above(env, 0)) Logger_log(logger_of(env), "Step %d: Applying model simplification... ", number);
      next = ModelSimplifier_simplify_sexp_fsm(fsm);
    } else if (step == SIMP_STEP_RANGE_REDUCTION) {
      if (opt_verbose_level_above(env, 0)) Logger_log(logger_of(env), "Step %d: Applying range reduction... ", number);
      next = RangeRed_reduce_fsm(fsm);
    } else {
      // The current FSM is released before the error is raised, as the error call is relied on not
      // to return.
      drop(fsm);
      ErrorMgr_internal_error(errors, "simp_fsm_do_simplifications: unknown step %d", step);
    }
    if (opt_verbose_level_above(env, 0)) Logger_log(logger_of(env), "done.\n");
    // The previous FSM is the input of the step and can go only once the new one exists.
    drop(fsm);
    fsm = next;
    ++number;
  }
  // Declared outside the catch so that the model can be released on both the normal and the
  // failing path.
  SimpBddModel* model = nullptr;
  const bool ok = ErrorMgr_catch(errors, [&] {
    model = SimpBddModel_create(env, fsm);
    if (prop != nullptr) {
      check_on(env, prop, fsm, model->bdd_fsm);
    } else {
      for (int i = 0; i < PropDb_get_size(db); ++i) {
        Prop* p = PropDb_get_prop_at_index(db, i);
        // The status is read when the property's turn comes, so those already decided are passed
        // over. A failing check ends the whole loop, because check_on raises the error again.
        if (Prop_get_type(p) == Prop_Ltl && Prop_get_status(p) == Prop_Unchecked) check_on(env, p, fsm, model->bdd_fsm);
      }
    }
  });
  // The model is built on the FSM, so it goes first. The error is raised again only after both are
  // released.
  SimpBddModel_destroy(model);
  drop(fsm);
  if (!ok) ErrorMgr_exit(errors, 1);
  return 0;
}

// The order of calls matters: the simplifier learns from the environment's FSM, takes the
// assumptions, builds its new language from them, and only then simplifies the properties. A
// failure part way through leaves the properties already added in the database.
int simp_build_simplified_property(PellumEnv* env, PropDb* db, const std::vector<Node*>& assumptions,
                                   const std::vector<Prop*>& props) {
  auto* env_fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ModelSimplifierExpr* simp = ModelSimplifierExpr_create(env_fsm);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool ok = ErrorMgr_catch(errors, [&] {
    ModelSimplifierExpr_learn(simp);
    for (Node* a : assumptions) {
      if (opt_verbose_level_above(env, 0)) Logger_nlog(logger_of(env), printer_of(env), "Adding invariant %N ... \n", a);
      ModelSimplifierExpr_add_assumption(simp, a);
    }
    model_simplifier_build_new_language(simp);
    for (Prop* p : props) {
      // The simplified language carries no PSL specification (the new
      // language's warnings say so): PSL properties are left out.
      if (Prop_get_type(p) == Prop_Psl) continue;
      Node* core = Prop_get_expr_core(p);
      const int index = Prop_get_index(p);
      if (opt_verbose_level_above(env, 0)) {
        // An index alone does not prove that the property is registered. Unless the database holds
        // this very property at that index, it is reported as a user property.
        if (index >= 0 && PropDb_get_prop_at_index(db, index) == p) {
          Logger_nlog(logger_of(env), printer_of(env), "Simplifying database property '%N' ... \nregistered at %d index\n",
                      core, index);
        } else {
          Logger_nlog(logger_of(env), printer_of(env), "Simplifying user %s property '%N' ... \n",
                      PropType_to_string(Prop_get_type(p)), core);
        }
      }
      Node* simplified = ModelSimplifierExpr_simplify_expr(simp, core, nullptr);
      // The simplified expression belongs to the simplifier's new language, so it is registered
      // with that symbol table and not with the environment's.
      const int added = PropDb_prop_create_and_add(db, ModelSimplifierExpr_get_symb_table(simp), simplified,
                                                   Prop_get_type(p));
      if (opt_verbose_level_above(env, 0)) Logger_log(logger_of(env), "registered at %d index\n", added);
    }
  });
  ModelSimplifierExpr_release_define_caches(simp);
  ModelSimplifierExpr_destroy(simp);
  if (!ok) ErrorMgr_exit(errors, 1);
  return 0;
}

// The options are set before learning starts. Note that no_rewriting is a negative switch:
// property rewriting is turned on when it is false. On success the caller receives the simplifier
// and has to destroy it; on failure it is destroyed here before the error is passed on.
ModelSimplifierExpr* simp_build_model_simplifier(PellumEnv* env, const std::vector<Node*>& assumptions,
                                                 const std::vector<Prop*>& props, bool no_define_inlining,
                                                 bool no_defines, bool no_rewriting) {
  auto* env_fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ModelSimplifierExpr* simp = ModelSimplifierExpr_create(env_fsm);
  if (no_defines) ModelSimplifierExpr_disable_defines(simp);
  if (no_define_inlining) ModelSimplifierExpr_disable_define_inlining(simp);
  if (!no_rewriting) ModelSimplifierExpr_enable_property_rewriting(simp);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool ok = ErrorMgr_catch(errors, [&] {
    ModelSimplifierExpr_learn(simp);
    for (Node* a : assumptions) ModelSimplifierExpr_add_assumption(simp, a);
    // Properties are handed over before the new language is built, unlike in
    // simp_build_simplified_property, where they are simplified afterwards.
    for (Prop* p : props) ModelSimplifierExpr_add_property(simp, p);
    model_simplifier_build_new_language(simp);
  });
  if (!ok) {
    ModelSimplifierExpr_destroy(simp);
    ErrorMgr_exit(errors, 1);
  }
  return simp;
}

void simp_normalize_predicate(PellumEnv* env, SexpFsm* fsm, std::FILE* out, bool standalone, bool dag, Node* expr) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  // A null stream selects the environment's output stream.
  if (out == nullptr) out = StreamMgr_get_output_stream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  PredicateNormaliser* norm = PredicateNormaliser_create(st);
  Node* e = PredicateNormaliser_normalise_expr(norm, expr);
  PredicateNormaliser_destroy(norm);
  MasterPrinter* printer = printer_of(env);
  // The standalone form declares the FSM's variables in a main module and prints the predicate as
  // its TRANS constraint. Without it, only the predicate and its closing semicolon are written.
  if (standalone) {
    std::fprintf(out, "MODULE main\n\n");
    NodeSeq* vars = SexpFsm_get_vars_list(fsm);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars, it);
      if (SymbTable_is_symbol_frozen_var(st, v)) std::fprintf(out, "FROZENVAR ");
      else if (SymbTable_is_symbol_state_var(st, v)) std::fprintf(out, "VAR ");
      else if (SymbTable_is_symbol_input_var(st, v)) std::fprintf(out, "IVAR ");
      MasterPrinter_node_to_file(printer, out, v);
      std::fprintf(out, " : ");
      SymbType_print(SymbTable_get_var_type(st, v), printer, out);
      std::fprintf(out, ";\n");
    }
    std::fprintf(out, "\n\nTRANS ");
  }
  hash_ptr info = nullptr;
  hash_ptr defines = nullptr;
  // The information pass has to see the whole expression before it is rewritten, since the
  // rewriting uses what was collected. The rewritten expression refers to defines that are
  // gathered in the second table.
  if (dag) {
    info = new_assoc();
    defines = new_assoc();
    Compile_dag_collect_info(env, e, info);
    e = Compile_dag_daggify_expr(env, st, e, info, defines);
  }
  MasterPrinter_node_to_file(printer, out, e);
  std::fprintf(out, ";\n");
  if (dag) {
    std::fprintf(out, "\n");
    // The defines go out after the semicolon, as they cannot stand inside the expression that uses
    // them. The records kept in both tables are released before the tables themselves.
    Compile_dag_write_introduced_defines(env, out, defines);
    Compile_dag_release_records(env, info, defines);
    assoc_free(info);
    assoc_free(defines);
  }
  // The stream is flushed but not closed, as it belongs to the caller or to the environment.
  std::fflush(out);
}
