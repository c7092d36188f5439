// The model simplifier's object and its learning phase. Facts that hold in
// every state come from INVAR, from INIT facts over frozen variables only,
// and from user assumptions: each defines a variable, which the three
// inliners replace by its value. Equivalences that hold at the initial state
// (INIT) or across a transition (TRANS) go to the initial or next-state
// inliner only, and are put back into the new INIT or TRANS, since the
// variable they name stays a variable.
#include "engines/core/simp/ModelSimplifierExpr.h"

#include <cstdarg>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/sexp/SexpInliner.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Builds a std::string from the printer's buffer, so the text stays valid after that buffer goes;
// a null buffer becomes empty text, because a std::string can't be built from null.
std::string text_of(PellumEnv* env, Node* n) {
  const CString s(MasterPrinter_node_to_string(printer_of(env), n));
  return s != nullptr ? s.get() : "";
}

// The variable named by a fact's left side (one next/init wrapper removed).
Node* fact_variable(Node* lhs) {
  // Both next(x) and init(x) give x, and a plain x is returned as it is. Only the outermost
  // wrapper is looked at.
  const int t = node_get_type(lhs);
  return t == NEXT || t == SMALLINIT ? node_get_left(lhs) : lhs;
}

// The members of a set, in set order.
std::vector<Node*> members(Set_t set) {
  // Copies the members out before returning, so a caller may change the source set while walking
  // the result. ModelSimplifierExpr_build_sexp_fsm_over_source relies on this when it removes
  // variables in a loop over them.
  std::vector<Node*> out;
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it))
    out.push_back(static_cast<Node*>(Set_get_member(set, it)));
  return out;
}

// An empty set passes, so a fact that names no variable meets the restriction in learn_invariants.
bool all_in(Set_t vars, const std::unordered_set<Node*>& allowed) {
  for (Node* v : members(vars))
    if (allowed.count(v) == 0) return false;
  return true;
}

// Keeps removed_vars and removed_order in step: a variable enters the order list only on its first
// insertion. Recording it again replaces its fact but leaves its position, so the list holds no
// duplicates.
void record_removed(ModelSimplifierExpr* self, Node* var, Node* fact) {
  if (self->removed_vars.emplace(var, fact).second) self->removed_order.push_back(var);
  else self->removed_vars[var] = fact;
}

// Learns the invariant facts of an expression; with a restriction only those
// whose variables all belong to it.
void learn_invariants(ModelSimplifierExpr* self, Node* expr, const std::unordered_set<Node*>* only) {
  if (expr == nullptr) return;
  PellumEnv* env = self->env;
  // A temporary inliner does the learning, so the three lasting inliners receive just the facts
  // that pass the tests below and are forced into them one at a time.
  SexpInliner* inliner = SexpInliner_create(self->source_symb_table, 0);
  bool changed = false;
  SexpInlinerResult* res = SexpInliner_inline(inliner, model_simplifier_normalise(self, expr), &changed);
  std::vector<Node*> items = members(SexpInlinerResult_get_invariants(res));
  // Marks the border in items: indices below it are invariants, the rest equivalences. With 2
  // invariants and 3 equivalences, the second log heading is printed at i == 2.
  const size_t n_invariants = items.size();
  for (Node* e : members(SexpInlinerResult_get_equivalences(res))) items.push_back(e);
  const bool log = opt_verbose_level_at_least(env, 3);
  if (log) model_simplifier_log(self, 3, "Learned invariants: %s", n_invariants == 0 ? "no learned invariants" : "");
  for (size_t i = 0; i < items.size(); ++i) {
    if (log && i == n_invariants) {
      if (opt_verbose_level_above(env, 2)) model_simplifier_log(self, 3, "%s", "");
      model_simplifier_log(self, 3, "Learned equivalences: %s",
                           items.size() == n_invariants ? "no learned equivalences" : "");
    }
    Node* fact = items[i];
    Node* lhs = node_get_left(fact);
    // A fact over init(v) learned in an initial-state expression names v.
    if (node_get_type(lhs) == SMALLINIT) {
      lhs = node_get_left(lhs);
      // Rebuilds the fact without the wrapper: init(v) = 3 becomes v = 3. This is sound for INIT
      // because the caller restricts it to frozen variables, whose first value lasts. The
      // restriction test must see the rebuilt fact, so it comes after this step.
      fact = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), node_get_type(fact), lhs,
                               node_get_right(fact));
    }
    // A fact about next(x) describes the following state, so it can't define x in the current one.
    if (node_get_type(lhs) == NEXT) continue;
    if (only != nullptr) {
      // Checks the variables on both sides of the fact. With only = {f, g}, f = g + 1 is kept,
      // while f = x is dropped because x may change after the first state.
      Set_t deps = Compile_get_expr_vars(self->source_symb_table, fact, nullptr);
      const bool keep = all_in(deps, *only);
      Set_release(deps);
      if (!keep) continue;
    }
    // The first accepted definition of a variable wins. A later fact for the same variable is
    // passed over, so the order in which sources are learned decides which value is used.
    if (self->removed_vars.count(lhs) != 0) continue;
    if (log) model_simplifier_log(self, 3, "-- %s", text_of(env, fact).c_str());
    // A variable is removed only when every inliner takes its definition.
    if (!SexpInliner_force_invariant(self->cur_inliner, lhs, node_get_right(fact))) continue;
    SexpInliner_force_invariant(self->init_inliner, lhs, node_get_right(fact));
    SexpInliner_force_invariant(self->next_inliner, lhs, node_get_right(fact));
    record_removed(self, lhs, fact);
  }
  // With no equivalences the loop ends before i reaches n_invariants, so the heading inside it
  // isn't printed and this branch reports the empty result.
  if (log && items.size() == n_invariants) {
    if (opt_verbose_level_above(env, 2)) model_simplifier_log(self, 3, "%s", "");
    model_simplifier_log(self, 3, "Learned equivalences: %s", "no learned equivalences");
  }
  SexpInlinerResult_destroy(res);
  SexpInliner_destroy(inliner);
}

// Chooses the label, the equality list and the target inliner in learn_from. Init facts go to
// init_inliner and Trans facts to next_inliner, since neither kind may be assumed in every state.
enum class LearnKind { Init, Trans };

void learn_from(ModelSimplifierExpr* self, Node* expr, LearnKind kind) {
  if (expr == nullptr) return;
  PellumEnv* env = self->env;
  const char* what = kind == LearnKind::Init ? "INIT" : "TRANS";
  std::vector<Node*>& target_list = kind == LearnKind::Init ? self->init_equalities : self->trans_equalities;
  SexpInliner* target = kind == LearnKind::Init ? self->init_inliner : self->next_inliner;
  // Invariant facts are substituted before learning. If c = 5 is already known, INIT x = c becomes
  // x = 5, and that is the equivalence learned for x.
  Node* e = model_simplifier_through(self->cur_inliner, model_simplifier_normalise(self, expr), nullptr);
  SexpInliner* inliner = SexpInliner_create(self->source_symb_table, 0);
  bool changed = false;
  SexpInlinerResult* res = SexpInliner_inline(inliner, e, &changed);
  Set_t invariants = SexpInlinerResult_get_invariants(res);
  // Only equivalences are expected here, because an INIT or TRANS fact need not hold in every
  // state. The result and the inliner are freed before the error is raised, so the error call must
  // not return: the code after this block reads the result.
  if (!Set_is_empty(invariants)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Found invariants while inlining %s\n",
                          what);
    SexpInlinerResult_destroy(res);
    SexpInliner_destroy(inliner);
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Found invariants while inlining %s",
                            what);
  }
  std::vector<Node*> eqs = members(SexpInlinerResult_get_equivalences(res));
  if (!eqs.empty()) model_simplifier_log(self, 2, "Found equivalences while inlining %s", what);
  for (Node* eq : eqs) {
    model_simplifier_log(self, 5, "Learned equivalence: %s", text_of(env, eq).c_str());
    // Both sides are read from the normalised fact, so the left side given to the inliner and the
    // fact stored in the list come from the same node.
    eq = model_simplifier_normalise(self, eq);
    Node* lhs = node_get_left(eq);
    Node* var = fact_variable(lhs);
    if (self->removed_vars.count(var) != 0) continue;
    // An assignment is offered to the target inliner but goes no further: it enters neither
    // forced_lhs nor the equality lists.
    const bool is_assign = node_get_type(eq) == EQDEF;
    const bool accepted = SexpInliner_force_equivalence(target, lhs, node_get_right(eq));
    if (accepted && !is_assign) self->forced_lhs.insert(lhs);
    if (is_assign) continue;
    const bool input = SymbTable_is_symbol_input_var(self->source_symb_table, var);
    // Ordinary equalities are listed whether or not the inliner accepted them, so the constraint
    // isn't lost. A TRANS equality over an input is treated differently: for input i with i = a &
    // b, cur_inliner is tried as well, and if it accepts, i is recorded as removed with that fact.
    // If it refuses, the equality is listed like the others.
    if (kind == LearnKind::Init || !input) {
      target_list.push_back(eq);
    } else {
      model_simplifier_log(self, 3, "Found equivalence over inputs: %s", text_of(env, eq).c_str());
      if (SexpInliner_force_equivalence(self->cur_inliner, lhs, node_get_right(eq))) record_removed(self, lhs, eq);
      else target_list.push_back(eq);
    }
  }
  SexpInlinerResult_destroy(res);
  SexpInliner_destroy(inliner);
}

}  // namespace

// The level is tested before formatting, but the caller's arguments have been evaluated by then,
// so costly text is best guarded at the call. A message longer than 4095 characters is cut to fit
// the buffer.
void model_simplifier_log(ModelSimplifierExpr* self, int level, const char* fmt, ...) {
  if (!opt_verbose_level_at_least(self->env, level)) return;
  auto* s = PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER);
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  StreamMgr_print_output(s, "[ModelSimplifierExpr] ");
  // The finished text is passed as an argument, not as the format, so a percent sign in a printed
  // expression is not interpreted.
  StreamMgr_print_output(s, "%s", buf);
  StreamMgr_print_output(s, "\n");
}

Node* model_simplifier_normalise(ModelSimplifierExpr* self, Node* expr) {
  if (expr == nullptr) return nullptr;
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(self->env, ENV_NORMALIZER), expr);
}

// Substitutes without learning, so the inliner's facts stay as they are. The changed flag is only
// ever raised, not cleared: the caller sets it to false first and can then gather the outcome of
// several calls in one flag.
Node* model_simplifier_through(SexpInliner* inliner, Node* expr, bool* changed) {
  if (expr == nullptr) return nullptr;
  bool local = false;
  Node* r = SexpInliner_inline_no_learning(inliner, expr, &local);
  if (local && changed != nullptr) *changed = true;
  return r;
}

// The hierarchy and symbol table are borrowed from the FSM, so it must outlive the simplifier. The
// three inliners are owned and are destroyed with it.
ModelSimplifierExpr* ModelSimplifierExpr_create(SexpFsm* fsm) {
  auto* self = new ModelSimplifierExpr();
  self->source_fsm = fsm;
  self->source_hierarchy = SexpFsm_get_hierarchy(fsm);
  self->source_symb_table = SexpFsm_get_symb_table(fsm);
  self->env = SymbTable_get_environment(self->source_symb_table);
  self->fsm_builder = PellumEnv_get<FsmBuilder>(self->env, ENV_FSM_BUILDER);
  self->cur_inliner = SexpInliner_create(self->source_symb_table, 0);
  self->init_inliner = SexpInliner_create(self->source_symb_table, 0);
  self->next_inliner = SexpInliner_create(self->source_symb_table, 0);
  return self;
}

// Accepts null. The new hierarchy goes first; the new symbol table follows during delete, through
// its unique_ptr, unless it was released before.
void ModelSimplifierExpr_destroy(ModelSimplifierExpr* self) {
  if (self == nullptr) return;
  SexpInliner_destroy(self->cur_inliner);
  SexpInliner_destroy(self->init_inliner);
  SexpInliner_destroy(self->next_inliner);
  if (self->new_hierarchy != nullptr) FlatHierarchy_destroy(self->new_hierarchy);
  delete self;
}

// These six setters only store a flag and rebuild nothing, so they must be called before the new
// language is built. By default DEFINEs and their inlining are on and property rewriting is off.
void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr* self) { self->defines_enabled = false; }
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr* self) { self->defines_enabled = true; }
void ModelSimplifierExpr_disable_define_inlining(ModelSimplifierExpr* self) { self->define_inlining = false; }
void ModelSimplifierExpr_enable_define_inlining(ModelSimplifierExpr* self) { self->define_inlining = true; }
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr* self) { self->property_rewriting = false; }
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr* self) { self->property_rewriting = true; }

// Order matters: the facts that hold in every state are learned first, because learn_from
// substitutes them into INIT and TRANS and skips variables already removed. INIT is read twice,
// first for frozen variables only, then for initial-state equivalences.
void ModelSimplifierExpr_learn(ModelSimplifierExpr* self) {
  std::unordered_set<Node*> frozen;
  SymbTableIter it;
  for (SymbTable_gen_iter(self->source_symb_table, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(self->source_symb_table, &it);
       SymbTable_iter_next(self->source_symb_table, &it))
    frozen.insert(SymbTable_iter_get_symbol(self->source_symb_table, &it));
  learn_invariants(self, FlatHierarchy_get_init(self->source_hierarchy), &frozen);
  learn_invariants(self, FlatHierarchy_get_invar(self->source_hierarchy), nullptr);
  learn_from(self, FlatHierarchy_get_init(self->source_hierarchy), LearnKind::Init);
  learn_from(self, FlatHierarchy_get_trans(self->source_hierarchy), LearnKind::Trans);
  self->learned = true;
}

// Used in place of ModelSimplifierExpr_learn, which it calls at the end; learning twice would list
// the same equalities again. Proved invariants come first, so their definitions win over those
// from INIT and INVAR.
void ModelSimplifierExpr_learn_from_true_invariants(ModelSimplifierExpr* self) {
  auto* db = PellumEnv_get<PropDb>(self->env, ENV_PROP_DB);
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    // Only invariants already proved true may be used as facts; an unchecked or false one could
    // remove states the model really has.
    if (Prop_get_type(p) != Prop_Invar || Prop_get_status(p) != Prop_True) continue;
    Node* e = Compile_flatten_expr_expanding_defines(self->source_symb_table, Prop_get_expr_core(p), nullptr);
    learn_invariants(self, e, nullptr);
  }
  ModelSimplifierExpr_learn(self);
}

// The assumption is taken to hold in every state, with no restriction on its variables. Only the
// parts that define a variable not yet removed have an effect.
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr* self, Node* expr) {
  Node* flat = Compile_flatten_expr(self->source_symb_table, expr, nullptr);
  learn_invariants(self, flat, nullptr);
}

void ModelSimplifierExpr_add_property(ModelSimplifierExpr* self, Prop* prop) { self->properties.push_back(prop); }

// Needs model_simplifier_build_new_language first, since new_hierarchy is null until then.
SexpFsm* ModelSimplifierExpr_build_sexp_fsm(ModelSimplifierExpr* self) {
  return FsmBuilder_create_scalar_sexp_fsm(self->fsm_builder, self->new_hierarchy,
                                           FlatHierarchy_get_vars(self->new_hierarchy));
}

// The environment outlives the simplifier, so what it holds for the declared DEFINE names is
// dropped here. This must run before destroy, which frees the list of names.
void ModelSimplifierExpr_release_define_caches(ModelSimplifierExpr* self) {
  for (Node* name : self->declared_defines) Compile_forget_symbol(self->env, name);
}

int ModelSimplifierExpr_write(ModelSimplifierExpr* self, std::FILE* out) {
  ModelSimplifierExpr_release_define_caches(self);
  SymbTableClassNames* layers = SymbTable_get_class_layer_names(self->new_symb_table.get(), nullptr);
  Compile_write_flat_model(self->env, out, self->new_symb_table.get(), layers, "MODULE main", self->new_hierarchy,
                           false);
  // Flushes but does not close the stream, which stays with the caller.
  std::fflush(out);
  return 0;
}

Node* ModelSimplifierExpr_simplify_expr(ModelSimplifierExpr* self, Node* expr, bool* changed) {
  if (expr == nullptr) return nullptr;
  Node* context = nullptr;
  Node* body = expr;
  // A CONTEXT node carries the context on its left and the expression on its right; flattening
  // takes them separately.
  if (node_get_type(expr) == CONTEXT) {
    context = node_get_left(expr);
    body = node_get_right(expr);
  }
  Node* flat = Compile_flatten_expr(self->source_symb_table, body, context);
  // Normalises first because the facts were learned from normalised expressions. Only cur_inliner
  // is applied, so equivalences limited to the initial state or to next-state occurrences don't
  // leak in. With x known to be 3, x < y becomes a comparison of 3 with y.
  return model_simplifier_through(self->cur_inliner, model_simplifier_normalise(self, flat), changed);
}

// These accessors lend what the simplifier owns: the results are valid only while it lives, and
// the table and hierarchy are null until the new language is built.
SymbTable* ModelSimplifierExpr_get_symb_table(const ModelSimplifierExpr* self) { return self->new_symb_table.get(); }
FlatHierarchy* ModelSimplifierExpr_get_hierarchy(const ModelSimplifierExpr* self) { return self->new_hierarchy; }
const std::vector<Node*>& ModelSimplifierExpr_get_removed_vars(const ModelSimplifierExpr* self) {
  return self->removed_order;
}

SexpFsm* ModelSimplifier_simplify_sexp_fsm(SexpFsm* fsm) {
  ModelSimplifierExpr* simp = ModelSimplifierExpr_create(fsm);
  ModelSimplifierExpr_learn(simp);
  model_simplifier_build_new_language(simp);
  SexpFsm* result = ModelSimplifierExpr_build_sexp_fsm(simp);
  // The new FSM reads the new language: its owner destroys both.
  simp->new_symb_table.release();
  ModelSimplifierExpr_release_define_caches(simp);
  ModelSimplifierExpr_destroy(simp);
  return result;
}

SexpFsm* ModelSimplifierExpr_build_sexp_fsm_over_source(ModelSimplifierExpr* self) {
  PellumEnv* env = self->env;
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // Works on a copy, so the extra variables and constraints below don't reach the simplifier's own
  // hierarchy.
  FlatHierarchy* fh = FlatHierarchy_copy(self->new_hierarchy);
  FlatHierarchy_set_symb_table(fh, self->source_symb_table);
  // The variables in the source order.
  std::vector<Node*> kept = members(FlatHierarchy_get_vars(fh));
  // Emptying the set and refilling it sets the order. With kept = c, a and source variables a, b,
  // c, the result is a, b, c; the last loop then adds only kept variables that the source lacks,
  // at the end.
  for (Node* v : kept) FlatHierarchy_remove_var(fh, v);
  for (Node* v : members(SexpFsm_get_vars(self->source_fsm))) FlatHierarchy_add_var(fh, v);
  for (Node* v : kept) FlatHierarchy_add_var(fh, v);
  for (Node* var : self->removed_order) {
    Node* fact = self->removed_vars[var];
    // Only the value is taken from the fact; the left side is the variable itself. Without this
    // equation the restored variable would be free to take any value of its type.
    Node* eq = ExprMgr_equal(em, var, node_get_right(fact), self->source_symb_table);
    // A fact over an input may name next-state values: it is a transition
    // constraint; the others hold in every state.
    if (SymbTable_is_symbol_input_var(self->source_symb_table, var)) FlatHierarchy_add_to_trans(fh, eq);
    else FlatHierarchy_add_to_invar(fh, eq);
  }
  SexpFsm* fsm = FsmBuilder_create_scalar_sexp_fsm(self->fsm_builder, fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  return fsm;
}

SexpFsm* ModelSimplifier_simplify_sexp_fsm_over_source(SexpFsm* fsm) {
  ModelSimplifierExpr* simp = ModelSimplifierExpr_create(fsm);
  // Fetched before the work starts because it is needed after simp has been destroyed.
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(simp->env, ENV_ERROR_MANAGER);
  SexpFsm* result = nullptr;
  // An error raised while learning or building returns here with ok false, so the cleanup below
  // runs on both paths before the error is passed on. Unlike in ModelSimplifier_simplify_sexp_fsm,
  // the new symbol table is not released: the result reads the source table, so the new one can go
  // with the simplifier.
  const bool ok = ErrorMgr_catch(errors, [&] {
    ModelSimplifierExpr_learn(simp);
    model_simplifier_build_new_language(simp);
    result = ModelSimplifierExpr_build_sexp_fsm_over_source(simp);
  });
  ModelSimplifierExpr_release_define_caches(simp);
  ModelSimplifierExpr_destroy(simp);
  if (!ok) ErrorMgr_exit(errors, 1);
  return result;
}
