// Bounded model checking through PSL automata: the translation layer, the
// lasso encoding of the automaton's breakpoint acceptance, the
// bound-by-bound and incremental engines, and the translation cores of the
// ABW commands.
#include "engines/core/sugar/SugarBmc.h"

#include <ctime>
#include <string>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/SugarAbw.h"
#include "engines/core/sugar/SugarBuild.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

using sugar_build::AutomatonHolder;

// Turns a PSL property, or an automaton read from a file, into a SAT search for an accepting lasso
// of the model running together with the automaton. A solving entry point first arms the layer
// removal, then builds the automaton, declares its variables in one symbol layer shared by three
// encoders, and flattens its expressions into a Product. That Product goes either to solve_bounds,
// which makes a new problem and solver per bound, or to zigzag, which keeps one incremental
// solver. A satisfiable solve ends the search in report_counterexample. The last three functions
// translate and print automata without solving.
double seconds_since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The format has to hold exactly one floating-point conversion, which t fills; with "%.4f" an
// elapsed half second prints as 0.5000.
void debug_time(PellumEnv* env, const char* format, double t) { StreamMgr_print_output(streams_of(env), format, t); }

// The context of a property's expression in the core form, or null.
Node* context_of(PellumEnv* env, Prop* prop) {
  // Null covers three cases: no expression, an expression without a CONTEXT node on top, and a
  // CONTEXT whose left side is null. Callers hand the null on as the empty context.
  Node* e = Prop_get_expr(prop);
  if (e == nullptr || node_get_type(e) != CONTEXT || node_get_left(e) == nullptr) return nullptr;
  return PslNode_convert_id(env, node_get_left(e), PSL2CORE);
}

Node* dotted(PellumEnv* env, Node* context, Node* atom) { return NodeMgr_find_node(nodes_of(env), DOT, context, atom); }

void declare_vars(PellumEnv* env, SymbLayer* layer, Node* list, Node* context) {
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* name = dotted(env, context, car(l));
    // Asked before declaring, so that a name the symbol table already holds is reported by the
    // error manager and does not reach the declaration below.
    if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_multiple_declaration(errors_of(env), name);
    SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  }
}

// Declares the L and R variables (R first for automata of files) and the
// R-empty define, and commits the layer to the three encoders.
void declare_layer(PellumEnv* env, SymbTable* st, BaseEnc* be_enc, BddEnc* bdd_enc, SugarAutomatonSMV* rec,
                   Node* context, bool r_first) {
  SymbLayer* layer = SymbTable_create_layer(st, kAbwTranslationLayer, SYMB_LAYER_POS_BOTTOM);
  declare_vars(env, layer, r_first ? rec->r_vars : rec->l_vars, context);
  declare_vars(env, layer, r_first ? rec->l_vars : rec->r_vars, context);
  // The define's own name is built with a null context, while its body is declared in the context
  // passed in, so the names inside the body still resolve next to the L and R variables.
  Node* define = dotted(env, nullptr, rec->r_empty);
  if (!SymbLayer_can_declare_define(layer, define)) ErrorMgr_error_multiple_declaration(errors_of(env), define);
  SymbLayer_declare_define(layer, define, context, rec->r_empty_def);
  // The boolean encoder comes first because the BDD encoder is its client and builds on the
  // variables it knows. remove_layer takes the encoders in the opposite order for the same reason.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd_enc), kAbwTranslationLayer);
  BaseEnc_commit_layer(be_enc, kAbwTranslationLayer);
  BaseEnc_commit_layer(bdd_enc, kAbwTranslationLayer);
}

// Each step asks whether the layer is present, so the function also works after a declaration that
// stopped halfway, or when no layer was made at all.
void remove_layer(SymbTable* st, BaseEnc* be_enc, BddEnc* bdd_enc) {
  if (BaseEnc_layer_occurs(bdd_enc, kAbwTranslationLayer)) BaseEnc_remove_layer(bdd_enc, kAbwTranslationLayer);
  if (BaseEnc_layer_occurs(be_enc, kAbwTranslationLayer)) BaseEnc_remove_layer(be_enc, kAbwTranslationLayer);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (BaseEnc_layer_occurs(bool_enc, kAbwTranslationLayer)) BaseEnc_remove_layer(bool_enc, kAbwTranslationLayer);
  // The symbol table gives up the layer last, once no encoder refers to its variables any more.
  if (SymbLayer* layer = SymbTable_get_layer(st, kAbwTranslationLayer); layer != nullptr)
    SymbTable_remove_layer(st, layer);
}

BeFsm* be_fsm_of(PellumEnv* env, Prop* prop) {
  // The FSMs are attached to the property on first use. The declaring and removing functions both
  // come through here, so they reach the same BE encoding.
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  return Prop_get_be_fsm(prop);
}

// The booleanized expressions of the automaton's product: init with R
// empty, the whole transition relation, and R-empty.
struct Product {
  Node* init_rempty = nullptr;
  Node* trans = nullptr;
  Node* rempty = nullptr;
  // The flattened forms are kept next to the booleanised ones because ABW_ZigzagIncBmc prints them
  // in readable form; the solving code works on the three fields above.
  Node* flat_init = nullptr;
  Node* flat_rempty = nullptr;
  Node* flat_trans = nullptr;
};

Product product_of(PellumEnv* env, SymbTable* st, SugarAutomatonSMV* rec, Node* context) {
  BddEnc* bdd_enc = bdd_enc_of(env);
  Product p;
  // Expanding defines replaces the R-empty name by its definition over the R variables. The names
  // are looked up in st, so the translation layer has to be declared before this call.
  p.flat_init = Compile_flatten_expr_expanding_defines(st, rec->init, context);
  p.flat_rempty = Compile_flatten_expr_expanding_defines(st, rec->r_empty, context);
  p.flat_trans = Compile_flatten_expr_expanding_defines(st, rec->trans, context);
  Node* init = Compile_expr_to_bexpr(bdd_enc, p.flat_init);
  p.rempty = Compile_expr_to_bexpr(bdd_enc, p.flat_rempty);
  p.trans = Compile_expr_to_bexpr(bdd_enc, p.flat_trans);
  // The automaton starts with nothing in R, so the two conditions are joined here once and travel
  // through the engines as a single init expression.
  p.init_rempty = NodeMgr_find_node(nodes_of(env), AND, init, p.rempty);
  return p;
}

// The property's formula (negated when asked), announced on the output.
Node* announced_formula(PellumEnv* env, Prop* prop, bool negate) {
  Node* f = Prop_get_expr(prop);
  // The CONTEXT wrapper is taken off before negating, so that NOT sits directly on the formula;
  // context_of recovers the context separately. Replicators are expanded last, on the possibly
  // negated formula, and the result is both printed and translated.
  if (f != nullptr && node_get_type(f) == CONTEXT) f = node_get_right(f);
  if (negate) f = psl_new_node(nodes_of(env), NOT, f, nullptr);
  f = psl_node_expand_replicators(env, f);
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  StreamMgr_nprint_output(s, printer_of(env), "%N", f);
  StreamMgr_print_output(s, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  return f;
}

// The translation of a property's automaton, with the layer declared.
Product prepare_property(PellumEnv* env, Prop* prop, bool negate, BeFsm* fsm) {
  Node* f = announced_formula(env, prop, negate);
  std::clock_t start = std::clock();
  // The holder keeps the automaton for the rest of the function, which covers the printing and the
  // SMV translation; the Product returned at the end does not need it.
  const AutomatonHolder a{Sugar_PellumAutomatonGenerate(env, f)};
  debug_time(env, "\nDEBUG: automaton: %.4f\n", seconds_since(start));
  Sugar_AutomatonPrint(a.aut, streams_of(env), 5);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SugarAutomatonSMV* rec = Sugar_AutomatonGetSMV(st, a.aut, 0);
  // Declaring must come before product_of, which resolves the automaton's variables through the
  // symbol table. The record goes after both, since it supplies the variable lists here and the
  // three expressions there.
  sugar_bmc_declare_translation_layer(bdd_enc_of(env), prop, rec);
  Product p = product_of(env, BaseEnc_get_symb_table(BeFsm_get_be_encoding(fsm)), rec, context_of(env, prop));
  Sugar_Automaton_SMVDestroy(env, rec);
  return p;
}

// The translation of an automaton read from a file, with the layer declared.
Product prepare_file(PellumEnv* env, std::FILE* file) {
  std::clock_t start = std::clock();
  const AutomatonHolder a{ABW_ReadFromFile(env, file)};
  debug_time(env, "\nDEBUG: ABWstructure: %.4f\n", seconds_since(start));
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SugarAutomatonSMV* rec = Sugar_AutomatonGetSMV(st, a.aut, 1);
  // Same order as for a property, but with the environment's FSM and a null context, since a
  // file's automaton belongs to no module instance.
  abw_declare_translation_layer(env, rec);
  Product p = product_of(env, st, rec, nullptr);
  Sugar_Automaton_SMVDestroy(env, rec);
  return p;
}

// Removes the layer on every way out of an engine (a null property: the
// layer of a file's automaton).
auto layer_removal(PellumEnv* env, Prop* prop) {
  // Both pointers are captured by value, because the guard runs after this function has returned,
  // when the engine's scope ends.
  return ScopeExit([env, prop] {
    if (prop != nullptr)
      sugar_bmc_remove_translation_layer(bdd_enc_of(env), prop);
    else
      abw_remove_translation_layer(env);
  });
}

// The trace symbols of the model without the automaton's layer, so the
// trace re-executes once the layer is gone. The caller destroys the result.
NodeSeq* model_symbols(PellumEnv* env, Prop* prop) {
  NodeSeq* all = Bmc_Utils_trace_symbols(env, prop);
  // With no such layer in the table the filter below keeps every symbol.
  SymbLayer* layer = SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), kAbwTranslationLayer);
  NodeSeq* kept = NodeSeq_create();
  for (NodeSeqIter it = NodeSeq_get_first_iter(all); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(all, it);
    if (layer == nullptr || !SymbLayer_is_symbol_in_layer(layer, symbol)) NodeSeq_append(kept, symbol);
  }
  return kept;
}

// Prints, registers and records the counterexample of a satisfiable solve.
void report_counterexample(PellumEnv* env, Prop* prop, BeEnc* enc, SatSolver* solver, be_ptr problem, int k) {
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  OStream_printf(out, "-- ");
  if (prop != nullptr) Mc_print_specification_header(out, prop, 0);
  OStream_printf(out, "  is false\n");
  // The verdict is recorded before the test for counterexample output, so switching traces off
  // still leaves the property marked false.
  if (prop != nullptr) Prop_set_status(prop, Prop_False);
  if (!get_counter_examples(env)) return;
  const OwnedNodeSeq owned_symbols(model_symbols(env, prop));
  NodeSeq* symbols = owned_symbols.get();
  Trace* trace = Bmc_Utils_print_counterexample(enc, PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), solver, problem, k,
                                                "BMC Counterexample", symbols);
  if (prop != nullptr) Prop_set_trace(prop, Trace_get_id(trace));
}

// The bound loop shared by the two non-incremental engines.
int solve_bounds(PellumEnv* env, Prop* prop, BeFsm* fsm, const Product& p, int k, int loop, bool inc_length,
                 bool must_solve, int dump_type, const char* dump_template) {
  // For each bound this builds a problem, optionally dumps it, and solves it in a solver of its
  // own. It returns 0 at the first counterexample or when the bounds run out, and 1 as soon as no
  // solver can be created.
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  StreamMgr* s = streams_of(env);
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(loop, loop_text, sizeof(loop_text));
  // With inc_length and k = 3 the bounds tried are 0, 1, 2 and 3; without it just 3.
  for (int i = inc_length ? 0 : k; i <= k; ++i) {
    // The user's loop value may be relative to the bound, so the absolute loop is worked out again
    // for each i.
    const int l = Bmc_Utils_RelLoopToAbsLoop(loop, i);
    const bool single = Bmc_Utils_IsSingleLoopback(l);
    if (get_verbose_level(env) > 0) {
      Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
      if (Bmc_Utils_IsNoLoopback(l)) Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", i);
      else if (Bmc_Utils_IsAllLoopbacks(l))
        Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
      else if (l >= 0 && l < i) Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);
    }
    // A single loop has to start before the bound: at bound 3 the starts 0, 1 and 2 are accepted
    // and 3 is skipped. Bound 0 therefore has no single loop, and an incremental run goes on to
    // the next bound instead of stopping.
    if (single && (l < 0 || l >= i)) {
      StreamMgr_print_error(s, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                            loop_text);
      continue;
    }
    std::clock_t start = std::clock();
    be_ptr problem = Sugar_BmcGetProblem(fsm, p.init_rempty, p.trans, p.rempty, i, l);
    StreamMgr_print_output(s, "\nDEBUG:%d: problem: %.4f\n", i, seconds_since(start));
    BeCnf* cnf = nullptr;
    // The CNF made for a dump is kept and reused by the solving part, so the conversion runs once
    // per bound. From here on each way out of the iteration has to destroy it.
    if (dump_type != 0) {
      start = std::clock();
      cnf = Be_convert_to_cnf(mgr, problem, 1);
      Bmc_DumpProblem(enc, cnf, prop, i, l, static_cast<BmcDumpType>(dump_type), dump_template);
      StreamMgr_print_output(s, "\nDEBUG:%d: cnf: %.4f\n", i, seconds_since(start));
    }
    if (!must_solve) {
      if (cnf != nullptr) BeCnf_destroy(cnf);
      continue;
    }
    SatSolver* solver = bmc_int::create_solver(env);
    if (solver == nullptr) {
      if (cnf != nullptr) BeCnf_destroy(cnf);
      return 1;
    }
    // The guard owns the solver until the end of the iteration, which includes the time
    // report_counterexample needs to read the satisfying assignment.
    bmc_int::SolverGuard guard{solver};
    if (cnf == nullptr) {
      start = std::clock();
      cnf = Be_convert_to_cnf(mgr, problem, 1);
      StreamMgr_print_output(s, "\nDEBUG:%d: cnf: %.4f\n", i, seconds_since(start));
    }
    if (prop != nullptr) {
      StreamMgr_print_output(s, "\nDEBUG:%d: number of cnf clauses: %d\n", i, BeCnf_get_clauses_num(cnf));
      StreamMgr_print_output(s, "\nDEBUG:%d: number of cnf variables: %d\n", i, BeCnf_get_vars_num(cnf));
    }
    // Adding the clauses only describes the problem; setting polarity 1 is what demands that it be
    // true. Without the second call the solve would not look for a lasso.
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    BeCnf_destroy(cnf);
    start = std::clock();
    const bool sat = bmc_int::solve(env, solver, "Sugar_BmcGenSolvePsl");
    StreamMgr_print_output(s, "\nDEBUG:%d: time: %.4f\n", i, seconds_since(start));
    if (sat) {
      // The trace is read from the solver's model, so it has to be made while the solver still
      // exists. Longer bounds are not tried after that.
      report_counterexample(env, prop, enc, solver, problem, i);
      return 0;
    }
    std::string suffix;
    if (Bmc_Utils_IsNoLoopback(l)) suffix = " and no loop";
    else if (single) suffix = std::string(" and loop at ") + loop_text;
    StreamMgr_print_output(s, "-- no counterexample found with bound %d%s", i, suffix.c_str());
    if (get_verbose_level(env) > 2 && prop != nullptr) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), " for ");
      Mc_print_specification_header(StreamMgr_get_error_ostream(s), prop, 0);
    }
    StreamMgr_print_output(s, "\n");
  }
  return 0;
}

// The incremental engines: one incremental solver; the model's unrolling
// and the automaton's transitions are added for good bound by bound, the
// lasso condition (every state variable of the encoding, the automaton's
// included, equal at the loop and at the bound, fairness and R-empty in the
// loop) in a group of its own that goes after the bound. The simple bounded
// engine's lassos close over the model's variables only, which let an
// automaton state change around the loop, so it is not used here.
int zigzag(PellumEnv* env, Prop* checked, BeFsm* fsm, const Product& p, int k) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  SatIncSolver* solver = bmc_int::create_inc_solver(env);
  if (solver == nullptr) return 1;
  bmc_int::SolverGuard guard{solver};
  const SatSolverGroup permanent = SatSolver_get_permanent_group(solver);
  // The model's and the automaton's start conditions are joined at time 0 and asserted for good,
  // together with the invariant, since no later bound changes them.
  be_ptr init = Be_and(mgr, Bmc_Model_GetInitAtTime0(fsm),
                       BeEnc_untimed_expr_to_timed(enc, Bmc_Conv_BexprToBe(enc, p.init_rempty), 0));
  Bmc_Utils_assert_in_group(solver, permanent, Be_and(mgr, init, Bmc_Model_GetInvarAtTime(fsm, 0)), enc);
  // Collects the initial condition and the steps as one expression, because report_counterexample
  // wants the whole problem while the solver holds it in pieces.
  be_ptr path = init;
  // Converted once in untimed form; the loops below merely shift the expressions to the times they
  // need.
  be_ptr trans = Bmc_Conv_BexprToBe(enc, p.trans);
  be_ptr rempty = Bmc_Conv_BexprToBe(enc, p.rempty);
  StreamMgr* s = streams_of(env);
  const std::clock_t start = std::clock();
  for (int i = 0; i <= k; ++i) {
    // Bound i adds exactly one step, from time i - 1 to i. At i = 2 the step from 0 to 1 is
    // already in the permanent group and just the one from 1 to 2 is new.
    if (i > 0) {
      be_ptr step = Be_and(mgr, Bmc_Model_GetUnrolling(fsm, i - 1, i), BeEnc_untimed_expr_to_timed(enc, trans, i - 1));
      Bmc_Utils_assert_in_group(solver, permanent, step, enc);
      path = Be_and(mgr, path, step);
    }
    // Starting from false makes bound 0 unsatisfiable, as it has no loop start; bound 2 gets the
    // disjunction of the lassos starting at 0 and at 1.
    be_ptr lasso = Be_false(mgr);
    for (int l = 0; l < i; ++l) {
      // Comparing every current-state variable of the encoding takes in the L and R variables too.
      // If they were left out, the automaton could end the loop in another state than it began,
      // and repeating the loop would not be a run.
      be_ptr closure = Be_true(mgr);
      for (int v = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); v >= 0;
           v = BeEnc_get_next_var_index(enc, v, BE_VAR_TYPE_CURR))
        closure = Be_and(mgr, closure, Be_iff(mgr, BeEnc_index_to_timed(enc, v, l), BeEnc_index_to_timed(enc, v, i)));
      lasso = Be_or(mgr, lasso,
                    Be_and(mgr, closure,
                           Be_and(mgr, Bmc_Model_GetFairness(fsm, i, l), BeEnc_untimed_to_timed_or_interval(enc, rempty, l, i - 1))));
    }
    // The lasso fixes the loop's end at time i, so it must not stay in force for bound i + 1. A
    // group of its own lets it be withdrawn while the unrolling and whatever the solver keeps with
    // it remain.
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    Bmc_Utils_assert_in_group(solver, group, lasso, enc);
    const bool sat = bmc_int::solve(env, solver, "Sugar_ZigzagIncBmcPsl");
    if (sat) {
      // Reported before the group is destroyed, while the assignment that satisfies the lasso is
      // still the solver's latest result.
      report_counterexample(env, checked, enc, solver, Be_and(mgr, path, lasso), i);
      SatIncSolver_destroy_group(solver, group);
      break;
    }
    StreamMgr_print_output(s, "-- no counterexample found with bound %d\n", i);
    SatIncSolver_destroy_group(solver, group);
  }
  debug_time(env, "\nDEBUG: solving: %.4f\n", seconds_since(start));
  return 0;
}

}  // namespace

// Uses the property's own BE encoding and context, and declares L before R. The matching removal
// has to be given the same property, so that it clears the same encoders.
void sugar_bmc_declare_translation_layer(BddEnc* bdd_enc, Prop* prop, SugarAutomatonSMV* rec) {
  PellumEnv* env = bdd_enc->environment();
  BeEnc* be_enc = BeFsm_get_be_encoding(be_fsm_of(env, prop));
  declare_layer(env, BaseEnc_get_symb_table(be_enc), be_enc, bdd_enc, rec, context_of(env, prop), false);
}

void sugar_bmc_remove_translation_layer(BddEnc* bdd_enc, Prop* prop) {
  PellumEnv* env = bdd_enc->environment();
  BeEnc* be_enc = BeFsm_get_be_encoding(be_fsm_of(env, prop));
  remove_layer(BaseEnc_get_symb_table(be_enc), be_enc, bdd_enc);
}

// Here the encoding comes from the environment's BE FSM, so that FSM must exist before any ABW
// engine declares or removes the layer.
void abw_declare_translation_layer(PellumEnv* env, SugarAutomatonSMV* rec) {
  BeEnc* be_enc = BeFsm_get_be_encoding(PellumEnv_get<BeFsm>(env, ENV_BE_FSM));
  declare_layer(env, BaseEnc_get_symb_table(be_enc), be_enc, bdd_enc_of(env), rec, nullptr, true);
}

void abw_remove_translation_layer(PellumEnv* env) {
  BeEnc* be_enc = BeFsm_get_be_encoding(PellumEnv_get<BeFsm>(env, ENV_BE_FSM));
  remove_layer(BaseEnc_get_symb_table(be_enc), be_enc, bdd_enc_of(env));
}

// Joins five conditions: init at time 0, the automaton's steps, equal states at l and k, the
// model's fairness in the loop, and R-empty somewhere in the loop. For k = 3 and l = 1 that means
// steps at 0, 1 and 2, state 1 equal to state 3, and R empty at 1 or 2.
be_ptr sugar_bmc_lasso_at_loop(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr init0 = BeEnc_untimed_expr_to_timed(enc, Bmc_Conv_BexprToBe(enc, init), 0);
  // The k + 1 states are linked by k steps, at times 0 to k - 1. Bound 0 has no step, so true
  // replaces what would be the interval from 0 to -1.
  be_ptr steps = k == 0 ? Be_true(mgr) : BeEnc_untimed_to_timed_and_interval(enc, Bmc_Conv_BexprToBe(enc, trans), 0, k - 1);
  be_ptr closure = Be_true(mgr);
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); i >= 0;
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    closure = Be_and(mgr, closure, Be_iff(mgr, BeEnc_index_to_timed(enc, i, l), BeEnc_index_to_timed(enc, i, k)));
  // Time k is left out because it repeats the state at l. When l is not below k the loop has no
  // time to check, and false makes the whole lasso unsatisfiable.
  be_ptr accepted = l > k - 1 ? Be_false(mgr)
                              : BeEnc_untimed_to_timed_or_interval(enc, Bmc_Conv_BexprToBe(enc, rempty), l, k - 1);
  return Be_and(mgr, init0,
                Be_and(mgr, steps, Be_and(mgr, closure, Be_and(mgr, Bmc_Model_GetFairness(fsm, k, l), accepted))));
}

// A disjunction over the loop starts from `from` to k - 1, so it stays false when `from` is not
// below k. The early stop saves building more lassos once the result is already true.
be_ptr sugar_bmc_lasso_all_loops(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int from) {
  BeMgr* mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr r = Be_false(mgr);
  for (int l = from; l < k && !Be_is_true(mgr, r); ++l)
    r = Be_or(mgr, r, sugar_bmc_lasso_at_loop(fsm, init, trans, rempty, k, l));
  return r;
}

be_ptr sugar_bmc_lasso(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l) {
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  // This case is tested before the others because l is then a marker and not a time, and must not
  // reach the encoder as an index.
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    if (k == 0) return Be_false(BeEnc_get_be_manager(enc));
    return sugar_bmc_lasso_all_loops(fsm, init, trans, rempty, k, 0);
  }
  // Acceptance asks for R-empty within a loop, so a path without one cannot show that the
  // automaton accepts; the command is ended through the error manager.
  if (Bmc_Utils_IsNoLoopback(l)) {
    PellumEnv* env = enc->environment();
    StreamMgr_print_error(streams_of(env), "No loopback is no allowed while checking for language emptiness\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  return sugar_bmc_lasso_at_loop(fsm, init, trans, rempty, k, l);
}

// The initial path speaks for the model and the lasso for the automaton. They meet through the
// shared encoding, where the automaton's transitions refer to the model's variables at the same
// times.
be_ptr Sugar_BmcGetProblem(BeFsm* fsm, Node* init, Node* trans, Node* rempty, int k, int l) {
  BeMgr* mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  return Be_and(mgr, Bmc_Model_GetInitialPath(fsm, k), sugar_bmc_lasso(fsm, init, trans, rempty, k, l));
}

int Sugar_BmcGenSolvePsl(PellumEnv* env, Prop* prop, int k, int loop, bool inc_length, bool must_solve,
                         int dump_type, bool negate, const char* dump_template) {
  // A property that already has a verdict returns before anything is declared, so its recorded
  // status and trace stay as they are.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  BeFsm* fsm = be_fsm_of(env, prop);
  // Armed before the translation begins, so a layer that was declared just in part is removed as
  // well.
  const auto layer = layer_removal(env, prop);
  const Product p = prepare_property(env, prop, negate, fsm);
  return solve_bounds(env, prop, fsm, p, k, loop, inc_length, must_solve, dump_type, dump_template);
}

int ABW_BmcGenSolvePsl(PellumEnv* env, std::FILE* file, int k, int loop, bool inc_length, bool must_solve,
                       int dump_type, bool /*negate*/, const char* dump_template) {
  const std::clock_t total = std::clock();
  BeFsm* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  // The null property selects the removal through the environment's FSM. It also goes to
  // solve_bounds, where it switches off the status, trace and specification header that need a
  // property.
  const auto layer = layer_removal(env, nullptr);
  const Product p = prepare_file(env, file);
  const int r = solve_bounds(env, nullptr, fsm, p, k, loop, inc_length, must_solve, dump_type, dump_template);
  debug_time(env, "\nDEBUG: tottime: %.4f\n", seconds_since(total));
  return r;
}

int Sugar_ZigzagIncBmcPsl(PellumEnv* env, Prop* prop, int k, bool /*virtual_unrolling*/, bool /*completeness*/,
                          bool /*ignored*/, bool negate) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  BeFsm* fsm = be_fsm_of(env, prop);
  const auto layer = layer_removal(env, prop);
  const Product p = prepare_property(env, prop, negate, fsm);
  // A lasso refutes the property when the automaton stands for its negation. Without negation
  // zigzag gets null, and the property's status and trace are left alone.
  const int r = zigzag(env, negate ? prop : nullptr, fsm, p, k);
  return r;
}

int ABW_ZigzagIncBmc(PellumEnv* env, std::FILE* file, int k, bool /*virtual_unrolling*/, bool /*completeness*/) {
  const std::clock_t total = std::clock();
  BeFsm* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  const auto layer = layer_removal(env, nullptr);
  const Product p = prepare_file(env, file);
  StreamMgr* s = streams_of(env);
  // The flattened expressions go to the error stream, which keeps them apart from the results and
  // timing lines on the output stream.
  StreamMgr_print_error(s, "Init is : \n\n");
  StreamMgr_nprint_error(s, printer_of(env), "%N", p.flat_init);
  StreamMgr_print_error(s, "\n\nRempty is : \n\n");
  StreamMgr_nprint_error(s, printer_of(env), "%N", p.flat_rempty);
  StreamMgr_print_error(s, "\n\nT_LR is : \n\n");
  StreamMgr_nprint_error(s, printer_of(env), "%N", p.flat_trans);
  StreamMgr_print_error(s, "\n\n");
  const int r = zigzag(env, nullptr, fsm, p, k);
  debug_time(env, "\nDEBUG: tottime: %.4f\n", seconds_since(total));
  return r;
}

void ABW_PslToWaba(PellumEnv* env, std::FILE* out, Node* psl) {
  SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env, psl_node_expand_replicators(env, psl));
  std::FILE* listing = StreamMgr_get_output_stream(streams_of(env));
  Sugar_AutomatonPrintListing(listing, a);
  // Flushed before the block is written to out, so that the two texts keep their order if both
  // streams lead to the same place.
  std::fflush(listing);
  Sugar_AutomatonPrintABW(env, out, a);
  SugarAutomaton_destroy(a);
}

void ABW_PslToAut(PellumEnv* env, std::FILE* out, Node* psl, bool buchi, bool deterministic) {
  SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env, psl_node_expand_replicators(env, psl));
  // Determinising starts from a Buchi automaton, so asking for a deterministic one implies the
  // breakpoint conversion even when buchi is false. Each stage destroys its input once the next
  // automaton exists.
  if (deterministic || buchi) {
    SugarAutomaton* b = SugarAutomaton_to_buchi(a);
    SugarAutomaton_destroy(a);
    a = b;
    if (deterministic) {
      SugarAutomaton* d = SugarAutomaton_determinize(a);
      SugarAutomaton_destroy(a);
      a = d;
    }
  } else {
    // Pruning works in place on the alternating automaton, so there is no second automaton to
    // destroy here.
    SugarAutomaton_prune(a);
  }
  Sugar_AutomatonPrintListing(out, a);
  SugarAutomaton_destroy(a);
}

void ABW_VisGetNbw(PellumEnv* env, std::FILE* file, bool deterministic) {
  std::clock_t start = std::clock();
  SugarAutomaton* a = ABW_ReadFromFile(env, file);
  debug_time(env, "\nDEBUG: ABWstructure: %.4f\n", seconds_since(start));
  // The clock is restarted so that the second figure covers the conversion alone, without reading
  // the file.
  start = std::clock();
  SugarAutomaton* b = SugarAutomaton_to_buchi(a);
  debug_time(env, "\nDEBUG: getVISNBW: %.4f\n", seconds_since(start));
  if (deterministic) {
    SugarAutomaton* d = SugarAutomaton_determinize(b);
    Sugar_AutomatonPrint(d, streams_of(env), 5);
    SugarAutomaton_destroy(d);
  } else {
    Sugar_AutomatonPrint(b, streams_of(env), 5);
  }
  // The Buchi automaton is released on both branches, since determinizing makes a separate
  // automaton that the branch above has already destroyed.
  SugarAutomaton_destroy(b);
  SugarAutomaton_destroy(a);
}
