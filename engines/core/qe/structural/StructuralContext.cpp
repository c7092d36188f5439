// The structural engine's options and parameters, its entry points, the
// elimination context with its variable memo, the stack of assertions,
// the dispatch to the core engine, and results holding BDD leaves.
#include <cassert>
#include <cstring>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/structural/StructuralInt.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

// An entry point builds a Call, which creates a context over the environment's BDD encoder, runs
// the low-level or the cluster path, and has its result converted to an expression or a BDD before
// the context goes. Elimination steps put formulas on a StructuralAssertStack;
// structural_core_eliminate then either conjoins them or reads them from the solver encoder that
// the stacks of one context share. Results may hold BDD leaves with counted references, so
// copying, combining and releasing must balance. The context owns the encoder, the variable memo
// and the result cache, but not the BDD encoder.
constexpr char kCore[] = "qe.structural.core_engine";
constexpr char kLowLevel[] = "qe.structural.low_level_enabled";
constexpr char kAnalyze[] = "qe.structural.analyze_conjuncts_enabled";
constexpr char kPreassert[] = "qe.structural.preassert_conjuncts_enabled";
constexpr char kIncrementality[] = "qe.structural.incrementality_enabled";
constexpr char kInlining[] = "qe.structural.inlining_enabled";
constexpr char kInliningValue[] = "qe.structural.inlining_value";
constexpr char kGenBdds[] = "qe.structural.genbdds_enabled";
constexpr char kVarSampling[] = "qe.structural.varsampling_enabled";
constexpr char kDnf[] = "qe.structural.dnf_enabled";
constexpr char kDagostino[] = "qe.structural.dagostino_enabled";
constexpr char kAssertConjuncts[] = "qe.structural.assert_conjuncts_enabled";

// The switches are split in two lists so that registration can place the integer option
// kInliningValue between them.
constexpr const char* kSwitches[] = {kLowLevel, kAnalyze, kPreassert, kIncrementality, kInlining};
constexpr const char* kLaterSwitches[] = {kGenBdds, kVarSampling, kDnf, kDagostino, kAssertConjuncts};

DDMgr* dd_of(StructuralAbstraction* ctx) { return BddEnc_get_dd_manager(ctx->bdd_enc); }
// The left child of a BDD leaf is a BDD pointer cast to a node pointer. It must not be followed as
// a node, so test with is_bdd_leaf first.
bdd_ptr leaf_bdd(Node* e) { return reinterpret_cast<bdd_ptr>(node_get_left(e)); }
bool is_bdd_leaf(Node* e) { return e != nullptr && node_get_type(e) == QE_BDD_LEAF; }

// The BDD leaf of a referenced BDD (the leaf takes the reference).
Node* make_bdd_leaf(StructuralAbstraction* ctx, bdd_ptr b) {
  return NodeMgr_find_node(nodes_of(ctx->env), QE_BDD_LEAF, reinterpret_cast<Node*>(b), nullptr);
}

// Pointer comparison finds p == !q. The type test is needed because a negation over words is
// bitwise: p and !p are then still a word, which combine must not replace by a truth constant.
bool is_negation_of(StructuralAbstraction* ctx, Node* p, Node* q) {
  ExprMgr* em = exprs_of(ctx->env);
  if (p != ExprMgr_not(em, q)) return false;
  SymbTable* st = BaseEnc_get_symb_table(ctx->bdd_enc);
  SymbType* t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), p, nullptr);
  return t != nullptr && SymbType_is_boolean(t);
}

// The elimination context with its result converted, released and the
// context destroyed also when an error unwinds.
struct Call {
  // Both checks come before the context is created. If one of them unwinds, the destructor does
  // not run and there is nothing to destroy.
  Call(PellumEnv* env, const QeStructuralParams& params, Node* problem) {
    if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
      Qe_error(env, "The variables must be encoded before. Use the \"encode_variables\" command.\n");
    }
    if (params.core_engine == QE_STRUCTURAL_CORE_HYBRID) {
      Qe_error(env, "The hybrid core engine of the structural quantifier elimination is not available.\n");
    }
    ctx = StructuralAbstraction_create(env, PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), Qe_get_layer_names(env),
                                       params, !Qe_is_timed(env, problem));
  }
  ~Call() {
    // The leaves go first, because releasing them reaches the DD manager through the context.
    if (result != nullptr) structural_release_bdd_leaves(ctx, result);
    StructuralAbstraction_destroy(ctx);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  Node* eliminate(Node* problem) {
    // The result is stored here so that the destructor can give up its leaf references. Run one
    // elimination per Call: a second one would overwrite the pointer and lose the references of
    // the first.
    result = ctx->params.low_level ? structural_eliminate_low_level(ctx, problem)
                                   : Structural_EliminateQuantifiers(ctx, problem);
    return result;
  }
  StructuralAbstraction* ctx = nullptr;
  Node* result = nullptr;
};

}  // namespace

// --- options and parameters ---

void Qe_Structural_register_options(OptsHandler* opts) {
  static const Opts_EnumRec cores[] = {{"qsol", QE_STRUCTURAL_CORE_QSOL}, {"hybrid", QE_STRUCTURAL_CORE_HYBRID}};
  // Registration stops at the first option that is refused; those registered before it stay
  // registered.
  if (!OptsHandler_register_enum_option(opts, kCore, "qsol", cores, 2, true)) return;
  if (!OptsHandler_register_bool_option(opts, kLowLevel, true, true)) return;
  for (const char* name : kSwitches) {
    // kLowLevel was registered above with default true, so the loop skips it. Comparing pointers
    // is enough, since the list holds the very pointer of that constant.
    if (name != kLowLevel && !OptsHandler_register_bool_option(opts, name, false, true)) return;
  }
  if (!OptsHandler_register_int_option(opts, kInliningValue, 0, true)) return;
  for (const char* name : kLaterSwitches) {
    if (!OptsHandler_register_bool_option(opts, name, false, true)) return;
  }
}

void Qe_Structural_remove_options(OptsHandler* opts) {
  OptsHandler_remove_option(opts, kCore);
  for (const char* name : kSwitches) OptsHandler_remove_option(opts, name);
  OptsHandler_remove_option(opts, kInliningValue);
  for (const char* name : kLaterSwitches) OptsHandler_remove_option(opts, name);
}

QeStructuralParams Qe_Structural_params_init() { return QeStructuralParams{}; }

// Reads the current values, so the options must be registered first. The hybrid fields are not
// touched and keep the defaults of QeStructuralParams.
QeStructuralParams Qe_Structural_params_from_options(OptsHandler* opts) {
  QeStructuralParams p;
  p.core_engine = OptsHandler_get_enum_option_value(opts, kCore);
  p.qsol = Qe_Qsol_params_from_options(opts);
  auto flag = [&](const char* name) { return OptsHandler_get_bool_option_value(opts, name); };
  p.low_level = flag(kLowLevel);
  p.analyze_conjuncts = flag(kAnalyze);
  p.preassert_conjuncts = flag(kPreassert);
  p.incrementality = flag(kIncrementality);
  p.inlining = flag(kInlining);
  p.inlining_value = OptsHandler_get_int_option_value(opts, kInliningValue);
  p.genbdds = flag(kGenBdds);
  p.varsampling = flag(kVarSampling);
  p.dnf = flag(kDnf);
  p.dagostino = flag(kDagostino);
  p.assert_conjuncts = flag(kAssertConjuncts);
  return p;
}

// Each letter sets its flag when present and clears it when absent, so the text describes the
// whole choice and not a change to it. For example "AE" turns on analyze_conjuncts and the LW
// engine and turns off dnf, inlining and the other lettered flags. low_level and inlining_value
// keep what the caller put there.
void Qe_Structural_params_from_letters(QeStructuralParams* p, const char* text) {
  auto has = [&](char c) { return std::strchr(text, c) != nullptr; };
  p->analyze_conjuncts = has('A');
  p->preassert_conjuncts = has('P');
  p->incrementality = has('I');
  p->inlining = has('L');
  p->genbdds = has('B');
  // No letter turns varsampling on; it keeps its earlier value unless genbdds is chosen, which
  // excludes it.
  if (p->genbdds) p->varsampling = false;
  p->dnf = has('D');
  p->dagostino = has('G');
  p->assert_conjuncts = has('C');
  p->core_engine = has('H') ? QE_STRUCTURAL_CORE_HYBRID : QE_STRUCTURAL_CORE_QSOL;
  const bool lw = has('E');
  // One letter decides three fields: LW comes with top-level propagation and boolean
  // simplifications, while ALLSMT comes with both off.
  p->qsol.engine = lw ? QE_QSOL_LW : QE_QSOL_ALLSMT;
  p->qsol.toplevel_propagation = lw;
  p->qsol.boolean_simplifications = lw;
  p->qsol.remove_redundant_constraints = false;
  p->hybrid.threshold_enabled = has('T');
  p->hybrid.backjumping = has('J');
}

// --- entry points ---

Node* Qe_Structural_quantifier_elimination(QeStructuralParams params, PellumEnv* env, Node* e) {
  Call call(env, params, e);
  // The conversion must happen while call is alive: the leaves of the eliminated result are
  // released when it goes out of scope.
  return structural_bdd_leaves_to_expr(call.ctx, call.eliminate(e));
}

// Projects e onto keep by quantifying its other free variables. With e over x, y, z and keep =
// {x}, the problem is exists y, z. e. The caller owns the returned BDD.
bdd_ptr Qe_Structural_allsmt(QeStructuralParams params, PellumEnv* env, Set_t keep, Node* e) {
  NodeMgr* nm = nodes_of(env);
  Set_t vars = Set_difference(Qe_get_free_vars(env, e), keep);
  Node* list = nullptr;
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    // Each variable is put in front, so the list runs against the order of the set. The list does
    // not need the set afterwards, which is why vars can be released before the problem is built.
    list = NodeMgr_find_node(nm, CONS, Set_get_member(vars, it), list);
  }
  Set_release(vars);
  Node* problem = NodeMgr_find_node(nm, QE_EXISTS, list, e);
  Call call(env, params, problem);
  return structural_expr_to_bdd(call.ctx, call.eliminate(problem));
}

// --- the context ---

StructuralAbstraction* StructuralAbstraction_create(PellumEnv* env, BddEnc* bdd_enc, std::vector<std::string> layers,
                                                    const QeStructuralParams& params, bool untimed) {
  auto* ctx = new StructuralAbstraction();
  ctx->env = env;
  ctx->params = params;
  ctx->untimed = untimed;
  ctx->bdd_enc = bdd_enc;
  ctx->layer_names = std::move(layers);
  ctx->encoder = QsolEnc_create_default(bdd_enc, true);
  qsol_reset_env(QsolEnc_get_qsol_env(ctx->encoder));
  // The encoder must exist before the layers are committed to it. structural_is_layer_var later
  // compares against the same layer_names, so both have to come from one list.
  Qe_commit_layers(env, ctx->encoder, ctx->layer_names);
  qsol_reset_env(QsolEnc_get_qsol_env(ctx->encoder));
  return ctx;
}

void StructuralAbstraction_destroy(StructuralAbstraction* ctx) {
  // The cache holds one reference of its own for each leaf in its results. They are given up while
  // the context still leads to the DD manager; the sets of var_memo follow by themselves on
  // delete.
  for (auto& entry : ctx->result_cache) structural_release_bdd_leaves(ctx, entry.second);
  if (get_verbose_level(ctx->env) >= 1) {
    Logger_log(PellumEnv_get<Logger>(ctx->env, ENV_LOGGER), "StructuralAbstraction: memoize hits = %d\n", ctx->hits);
  }
  QsolEnc_destroy(ctx->encoder);
  delete ctx;
}

// Tells the tree walks where to stop. QE_BDD_LEAF has to be listed, because its left child is no
// node; NEXT, ATTIME, DOT and BIT count as units, so that for example next(x) is handled whole.
bool structural_is_leaf(Node* e) {
  switch (node_get_type(e)) {
    case ATTIME:
    case FAILURE:
    case ARRAY:
    case QE_BDD_LEAF:
    case FALSEEXP:
    case TRUEEXP:
    case ATOM:
    case NUMBER:
    case NEXT:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return true;
    default: return false;
  }
}

bool structural_is_bounded_temporal(int type) {
  return type == EBU || type == ABU || type == EBF || type == EBG || type == ABF || type == ABG;
}

bool structural_is_layer_var(StructuralAbstraction* ctx, Node* e) {
  // Strips any nesting of NEXT and ATTIME, so next(x) belongs to the layer of x. Symbols that are
  // not variables, and variables outside the context's layers, give false.
  Node* var = e;
  while (var != nullptr && (node_get_type(var) == NEXT || node_get_type(var) == ATTIME)) var = node_get_left(var);
  SymbTable* st = BaseEnc_get_symb_table(ctx->bdd_enc);
  if (var == nullptr || !SymbTable_is_symbol_var(st, var)) return false;
  SymbLayer* layer = SymbTable_get_variable_layer(st, var);
  if (layer == nullptr) return false;
  const char* name = SymbLayer_get_name(layer);
  for (const std::string& n : ctx->layer_names) {
    if (n == name) return true;
  }
  return false;
}

// Collects bottom-up and memoizes by node. The caller borrows the set and must not release it; an
// operation that consumes its argument needs a Set_copy.
Set_t structural_get_vars(StructuralAbstraction* ctx, Node* e) {
  if (e == nullptr) return Set_make_empty();
  auto found = ctx->var_memo.find(e);
  if (found != ctx->var_memo.end()) return found->second.get();
  Set_t vars;
  if (structural_is_leaf(e)) {
    // The member is e itself and not the variable under it, so x & next(x) yields two members, x
    // and next(x), which are eliminated or kept separately.
    vars = structural_is_layer_var(ctx, e) ? Set_make_singleton(e) : Set_make_empty();
  } else {
    // The union starts from a copy, so the memo entry of the left child keeps its own reference.
    // Both children are walked whatever the operator, so the variable list of an exists node
    // counts too.
    vars = Set_union(Set_copy(structural_get_vars(ctx, node_get_left(e))), structural_get_vars(ctx, node_get_right(e)));
  }
  // An empty set is stored as null, and a later lookup finds that entry and returns null without
  // walking the node again.
  vars = Set_is_empty(vars) ? nullptr : Set_freeze(vars);
  ctx->var_memo[e].reset(vars);
  return vars;
}

// --- trace lines ---

bool structural_verbose(StructuralAbstraction* ctx, int level) { return get_verbose_level(ctx->env) >= level; }

void structural_trace(StructuralAbstraction* ctx, const char* function, int line, const char* label, Node* e) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER);
  StreamMgr_print_output(streams, "%s/%s/%d: %s", "core/qe/structural/structuralElim", function, line, label);
  // A null node prints the label alone, without a line end of its own.
  if (e != nullptr) {
    StreamMgr_nprint_output(streams, PellumEnv_get<MasterPrinter>(ctx->env, ENV_WFF_PRINTER), "%N\n", e);
  }
}

// --- the stack of assertions ---

StructuralAssertStack* StructuralAssertStack_create(QsolEnc* encoder, bool use_solver) {
  auto* s = new StructuralAssertStack();
  s->encoder = encoder;
  s->use_solver = use_solver;
  if (use_solver) {
    // What this stack asserts lives in a backtrack point of its own.
    QsolEnc_push_backtrack_point(encoder);
    s->pushed_encoder = true;
  }
  return s;
}

// Pops one backtrack point for each open mark and then the stack's own, so the shared encoder
// returns to its state before creation even when an error left pushes open.
void StructuralAssertStack_destroy(StructuralAssertStack* s) {
  if (s->use_solver) {
    for (size_t i = 0; i < s->marks.size(); ++i) QsolEnc_pop_backtrack_point(s->encoder);
    if (s->pushed_encoder) QsolEnc_pop_backtrack_point(s->encoder);
  }
  delete s;
}

void StructuralAssertStack_assert(StructuralAssertStack* s, Node* f) {
  s->formulas.push_back(f);
  // Only the solver receives the formula with its variable masks. The list keeps f as given, so
  // the conjunction built from it carries no masks.
  if (s->use_solver) QsolEnc_assert_expr(s->encoder, QsolEnc_add_var_masks(s->encoder, f));
}

void StructuralAssertStack_push(StructuralAssertStack* s) {
  // The mark is the number of formulas at this moment. With one formula f, a push stores 1; after
  // asserting g and h, the pop cuts the list back to f.
  s->marks.push_back(s->formulas.size());
  if (s->use_solver) QsolEnc_push_backtrack_point(s->encoder);
}

// Needs an open push: marks.back() on an empty list is undefined. Pops must also nest across
// stacks, because solver stacks of one context share the encoder.
void StructuralAssertStack_pop(StructuralAssertStack* s) {
  s->formulas.resize(s->marks.back());
  s->marks.pop_back();
  if (s->use_solver) QsolEnc_pop_backtrack_point(s->encoder);
}

void StructuralAssertStack_reset(StructuralAssertStack* s) {
  if (s->use_solver) {
    // Removes the open points and the stack's own, then opens a fresh one, so the stack can be
    // used again like a newly created one.
    for (size_t i = 0; i < s->marks.size(); ++i) QsolEnc_pop_backtrack_point(s->encoder);
    if (s->pushed_encoder) QsolEnc_pop_backtrack_point(s->encoder);
    QsolEnc_push_backtrack_point(s->encoder);
    s->pushed_encoder = true;
  }
  s->formulas.clear();
  s->marks.clear();
}

// Conjoins from the last formula to the first: a, b, c becomes ((TRUE & c) & b) & a. An empty
// stack gives TRUE.
Node* StructuralAssertStack_conjunction(StructuralAssertStack* s, ExprMgr* em) {
  Node* result = ExprMgr_true(em);
  for (auto it = s->formulas.rbegin(); it != s->formulas.rend(); ++it) result = ExprMgr_and(em, result, *it);
  return result;
}

// Only the ALLSMT engine reads its formulas from the encoder. For FM and LW the stack is a plain
// list, which structural_core_eliminate conjoins.
StructuralAssertStack* structural_new_stack(StructuralAbstraction* ctx) {
  const bool use_solver = ctx->params.core_engine == QE_STRUCTURAL_CORE_QSOL && ctx->params.qsol.engine == QE_QSOL_ALLSMT;
  return StructuralAssertStack_create(ctx->encoder, use_solver);
}

void structural_assert(StructuralAbstraction* ctx, StructuralAssertStack* stack, Node* f) {
  // BDD leaves are converted first, since the core engine is given plain expressions. The leaves
  // in f stay referenced and remain the caller's to release.
  StructuralAssertStack_assert(stack, ctx->params.genbdds ? structural_bdd_leaves_to_expr(ctx, f) : f);
}

// --- the core engines ---

Node* structural_core_eliminate(StructuralAbstraction* ctx, StructuralAssertStack* stack, Set_t keep, Set_t bound) {
  ExprMgr* em = exprs_of(ctx->env);
  const QeQsolParams& q = ctx->params.qsol;
  // FM and LW work on the formula itself and are told which variables to remove, so keep plays no
  // part here. Bound variables that do not occur in the conjunction are dropped first.
  if (q.engine == QE_QSOL_FM || q.engine == QE_QSOL_LW) {
    Node* f = StructuralAssertStack_conjunction(stack, em);
    Set_t vars = Set_intersection(Qe_get_free_vars(ctx->env, f), bound);
    ScopeExit release_vars([&] { Set_release(vars); });
    return ctx->untimed ? Qe_Qsol_exist_elim_expr(ctx->encoder, f, vars, q.engine, q.toplevel_propagation,
                                                  q.boolean_simplifications, q.remove_redundant_constraints)
                        : Qe_Qsol_exist_elim_timed_expr(ctx->encoder, f, vars, q.engine, q.toplevel_propagation,
                                                        q.boolean_simplifications, q.remove_redundant_constraints);
  }
  // The projection sees what was asserted in the encoder and not the list of the stack, so the
  // formulas must have been asserted through a stack with use_solver. It is told which variables
  // to keep, not which to remove.
  Node* r = ctx->untimed ? Qe_Qsol_project_cubes(ctx->encoder, keep) : Qe_Qsol_project_cubes_timed(ctx->encoder, keep);
  if (!ctx->params.genbdds) return r;
  // The new leaf owns the reference to the converted BDD; whoever receives the result must release
  // it with structural_release_bdd_leaves.
  return make_bdd_leaf(ctx, BddEnc_expr_to_bdd(ctx->bdd_enc, r, nullptr));
}

// --- results holding BDD leaves ---

bool structural_has_bdd_leaves(Node* e) {
  if (e == nullptr) return false;
  // This test must come before the leaf test, which is true for BDD leaves as well.
  if (is_bdd_leaf(e)) return true;
  if (structural_is_leaf(e)) return false;
  return structural_has_bdd_leaves(node_get_left(e)) || structural_has_bdd_leaves(node_get_right(e));
}

// Takes one more reference for each occurrence of a BDD leaf and rebuilds the operators above. An
// expression without such leaves is returned as it is. A result holding the same leaf twice gains
// two references, and releasing it gives back two.
Node* structural_copy_expr(StructuralAbstraction* ctx, Node* e) {
  if (e == nullptr) return nullptr;
  if (is_bdd_leaf(e)) {
    bdd_ref(dd_of(ctx), leaf_bdd(e));
    return e;
  }
  if (structural_is_leaf(e) || !structural_has_bdd_leaves(e)) return e;
  const int type = node_get_type(e);
  Node* left = structural_copy_expr(ctx, node_get_left(e));
  // The range is taken over unchanged. structural_release_bdd_leaves leaves it out too, and the
  // two must agree or the counts drift apart.
  Node* right = structural_is_bounded_temporal(type) ? node_get_right(e) : structural_copy_expr(ctx, node_get_right(e));
  return NodeMgr_find_node(nodes_of(ctx->env), type, left, right);
}

void structural_release_bdd_leaves(StructuralAbstraction* ctx, Node* e) {
  if (e == nullptr) return;
  if (is_bdd_leaf(e)) {
    // Each copy of an expression holds a reference to its leaves: a leaf
    // released once more than it was copied has none left.
    assert(dd_get_ref_count(dd_of(ctx), leaf_bdd(e)) > 0 && "structural_release_bdd_leaves: a leaf released twice");
    bdd_free(dd_of(ctx), leaf_bdd(e));
    return;
  }
  // Stops at subtrees without BDD leaves, which hold no references.
  if (structural_is_leaf(e) || !structural_has_bdd_leaves(e)) return;
  structural_release_bdd_leaves(ctx, node_get_left(e));
  if (!structural_is_bounded_temporal(node_get_type(e))) structural_release_bdd_leaves(ctx, node_get_right(e));
}

// Builds a plain expression and leaves the references in e as they were, so the caller still has
// to release e.
Node* structural_bdd_leaves_to_expr(StructuralAbstraction* ctx, Node* e) {
  if (e == nullptr) return nullptr;
  if (is_bdd_leaf(e)) return BddEnc_bdd_to_expr(ctx->bdd_enc, leaf_bdd(e));
  if (structural_is_leaf(e) || !structural_has_bdd_leaves(e)) return e;
  return NodeMgr_find_node(nodes_of(ctx->env), node_get_type(e), structural_bdd_leaves_to_expr(ctx, node_get_left(e)),
                           structural_bdd_leaves_to_expr(ctx, node_get_right(e)));
}

bool structural_is_true(StructuralAbstraction* ctx, Node* e) {
  if (is_bdd_leaf(e)) return bdd_is_true(dd_of(ctx), leaf_bdd(e)) != 0;
  return ExprMgr_is_true(exprs_of(ctx->env), e);
}

bool structural_is_false(StructuralAbstraction* ctx, Node* e) {
  if (is_bdd_leaf(e)) return bdd_is_false(dd_of(ctx), leaf_bdd(e)) != 0;
  return ExprMgr_is_false(exprs_of(ctx->env), e);
}

namespace {

bool complementary_leaves(StructuralAbstraction* ctx, Node* p, Node* q) {
  if (!is_bdd_leaf(p) || !is_bdd_leaf(q)) return false;
  // BDDs of one manager are canonical, so comparing pointers decides equality. The handle frees
  // the negation made for the test.
  const bool result = BddHandle(dd_of(ctx), bdd_not(dd_of(ctx), leaf_bdd(p))).get() == leaf_bdd(q);
  return result;
}

// The dual cases of structural_and (conjunction) and structural_or.
Node* combine(StructuralAbstraction* ctx, Node* p, Node* q, bool conjunction) {
  ExprMgr* em = exprs_of(ctx->env);
  // The unit is TRUE for a conjunction and FALSE for a disjunction, the zero the other way round.
  // A null operand counts as a unit; it is tested first because the constant tests expect a node.
  auto unit = [&](Node* e) { return e == nullptr || (conjunction ? structural_is_true(ctx, e) : structural_is_false(ctx, e)); };
  auto zero = [&](Node* e) { return e != nullptr && (conjunction ? structural_is_false(ctx, e) : structural_is_true(ctx, e)); };
  Node* absorbing = conjunction ? ExprMgr_false(em) : ExprMgr_true(em);
  // The result always carries references of its own, and p and q remain the caller's. That is why
  // these returns copy, and why callers release both operands afterwards.
  if (unit(p)) return structural_copy_expr(ctx, q == nullptr ? (conjunction ? ExprMgr_true(em) : ExprMgr_false(em)) : q);
  if (zero(p) || unit(q) || p == q) return structural_copy_expr(ctx, p);
  if (zero(q)) return structural_copy_expr(ctx, q);
  // p & !p is FALSE and p | !p is TRUE. The constant holds no BDD leaves, so nothing is copied.
  if (is_negation_of(ctx, p, q) || complementary_leaves(ctx, p, q)) return absorbing;
  return NodeMgr_find_node(nodes_of(ctx->env), conjunction ? AND : OR, structural_copy_expr(ctx, p),
                           structural_copy_expr(ctx, q));
}

}  // namespace

Node* structural_and(StructuralAbstraction* ctx, Node* p, Node* q) { return combine(ctx, p, q, true); }
Node* structural_or(StructuralAbstraction* ctx, Node* p, Node* q) { return combine(ctx, p, q, false); }

bdd_ptr structural_expr_to_bdd(StructuralAbstraction* ctx, Node* e) {
  // Without BDD leaves the encoder converts the expression in one go. Otherwise the AND and OR
  // structure is followed down to the leaves, and another operator above a leaf is an internal
  // error. The caller owns the returned BDD.
  if (!structural_has_bdd_leaves(e)) return BddEnc_expr_to_bdd(ctx->bdd_enc, e, nullptr);
  DDMgr* dd = dd_of(ctx);
  switch (node_get_type(e)) {
    // The duplicate gives the caller its own reference; the one held by e is untouched.
    case QE_BDD_LEAF: return bdd_dup(dd, leaf_bdd(e));
    case AND:
    case OR: {
      // The handles free both operand BDDs after the combined one has been built.
      BddHandle l(dd, structural_expr_to_bdd(ctx, node_get_left(e)));
      BddHandle r(dd, structural_expr_to_bdd(ctx, node_get_right(e)));
      return node_get_type(e) == AND ? bdd_and(dd, l.get(), r.get()) : bdd_or(dd, l.get(), r.get());
    }
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(ctx->env, ENV_ERROR_MANAGER),
                              "_expr_to_bdd: unexpected node type %d\n", node_get_type(e));
  }
}
