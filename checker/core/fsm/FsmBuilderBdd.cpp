// The BDD FSM of an expression FSM. The transition relation is the FSM's
// TRANS conjoined with the per-variable trans parts taken in the
// transition-ordering (from trans_order_file, else the BDD encoder's
// order), split at its AND nodes into clusters: every distinct conjunct BDD
// gives one cluster, in the order of first occurrence in a left-first walk;
// TRUE conjuncts are dropped, and a relation with no cluster left gets one
// TRUE cluster. The clusters are then grouped and scheduled by BddTrans.
#include "checker/core/fsm/FsmBuilder.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/fsm/sexp/sexpFsmInt.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/idlist/IdListParser.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr char kInfiniteBdd[] = "Impossible to build a BDD FSM with infinite precision variables";
constexpr char kFunctionsBdd[] = "Impossible to build a BDD FSM with uninterpreted functions";

// The clusters of one expression; the BDDs met are released at the end.
class Clusterizer {
 public:
  Clusterizer(PellumEnv* env, BddEnc* enc)
      : env_(env), enc_(enc), dd_(BddEnc_get_dd_manager(enc)), list_(ClusterList_create(dd_)) {}
  ~Clusterizer() {
    if (list_ != nullptr) ClusterList_destroy(list_);
  }
  Clusterizer(const Clusterizer&) = delete;
  Clusterizer& operator=(const Clusterizer&) = delete;

  void visit(Node* expr, bool in_conjunction) {
    if (expr == nullptr) return;
    pellum_yylineno = node_get_lineno(expr);
    if (node_get_type(expr) == AND) {
      visit(car(expr), true);
      visit(cdr(expr), true);
      if (!in_conjunction && ClusterList_length(list_) == 0) {
        add_cluster(BddHandle::one(dd_).get());
        if (opt_verbose_level_above(env_, 2)) {
          Logger_log(logger_of(env_), "FsmBuilder: created cluster for expression: True\n");
        }
      }
      return;
    }
    BddHandle b(dd_, BddEnc_expr_to_bdd(enc_, expr, nullptr));
    if (used_.count(b.get()) != 0) return;
    if (!(in_conjunction && b.is_true())) {
      add_cluster(b.get());
      if (opt_verbose_level_above(env_, 3)) {
        Logger* logger = logger_of(env_);
        Logger_log(logger, "FsmBuilder: created cluster for expression");
        if (opt_verbose_level_above(env_, 5)) {
          Logger_nlog(logger, PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER), ": %N", expr);
        }
        Logger_log(logger, "\n");
      }
    }
    used_.emplace(b.get(), std::move(b));
  }

  ClusterList* take() {
    ClusterList* out = list_;
    list_ = nullptr;
    return out;
  }

 private:
  void add_cluster(bdd_ptr relation) {
    Cluster* cluster = Cluster_create(dd_);
    Cluster_set_trans(cluster, dd_, relation);
    ClusterList_append_cluster(list_, cluster);
  }

  PellumEnv* env_;
  BddEnc* enc_;
  DDMgr* dd_;
  ClusterList* list_;
  std::unordered_map<bdd_ptr, BddHandle> used_;  // the BDDs met, held to the end
};

ClusterList* clusterize(PellumEnv* env, BddEnc* enc, Node* expr) {
  Clusterizer clusterizer(env, enc);
  clusterizer.visit(expr, false);
  return clusterizer.take();
}

// Conjuncts (or whole AND subtrees) met before become TRUE.
Node* remove_repeated_conjuncts(ExprMgr* em, std::unordered_set<Node*>& seen, Node* expr) {
  if (expr == nullptr) return nullptr;
  if (!seen.insert(expr).second) return ExprMgr_true(em);
  if (node_get_type(expr) != AND) return expr;
  Node* left = remove_repeated_conjuncts(em, seen, car(expr));
  Node* right = remove_repeated_conjuncts(em, seen, cdr(expr));
  return ExprMgr_and(em, left, right);
}

bool is_infinite_precision(SymbTable* st, Node* var) {
  SymbType* type = SymbTable_get_var_type(st, var);
  return type != nullptr && SymbType_is_infinite_precision(type);
}

void commit_layers_of_vars(BddEnc* enc, SymbTable* st, Set_t vars) {
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    SymbLayer* layer = SymbTable_get_variable_layer(st, Set_get_member(vars, it));
    if (layer == nullptr) continue;
    const char* name = SymbLayer_get_name(layer);
    if (!BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
  }
}

// Whether a variable of the expression has infinite precision, asked per
// conjunct of its AND nodes: a relation is a chain of one conjunct per
// variable, and one dependency query over the whole chain would memoise a
// set growing link by link (quadratic in the number of variables). A table
// that declares no such variable answers without a walk.
bool mentions_infinite_precision(SymbTable* st, Node* expr) {
  if (!SymbTable_contains_infinite_precision_vars(st)) return false;
  std::vector<Node*> pending{expr};
  while (!pending.empty()) {
    Node* e = pending.back();
    pending.pop_back();
    if (e == nullptr) continue;
    if (node_get_type(e) == AND) {
      pending.push_back(cdr(e));
      pending.push_back(car(e));
      continue;
    }
    Set_t deps = Compile_get_expr_vars(st, e, nullptr);
    bool infinite = false;
    for (Set_Iterator_t it = Set_first_iter(deps); !infinite && !Set_is_end_iter(it); it = Set_next_iter(it)) {
      infinite = is_infinite_precision(st, Set_get_member(deps, it));
    }
    Set_release(deps);
    if (infinite) return true;
  }
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct ParserDestroyer {
  void operator()(IdListParser* p) const { IdListParser_destroy(p); }
};

// The FSM's variables, those of the transition ordering first.
Set_t trans_variable_order(PellumEnv* env, BddEnc* enc, SexpFsm* fsm) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  const char* file = get_trans_order_file(env);
  const bool verbose = opt_verbose_level_above(env, 1);
  if (file != nullptr && file[0] != '\0') {
    if (verbose) Logger_log(logger_of(env), "Reading the trans variable ordering from file '%s'\n", file);
    std::unique_ptr<std::FILE, FileCloser> stream(Utils_open_input_file(file, "r"));
    if (stream == nullptr) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                            "While opening the specified trans ordering file:\n");
      ErrorMgr_error_file_not_found(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), file);
    }
    std::unique_ptr<IdListParser, ParserDestroyer> parser(IdListParser_create(env));
    IdListParser_read_file(parser.get(), stream.get());
    return Compile_sort_vars_by_order_list(st, SexpFsm_get_vars_list(fsm), IdListParser_get_ids(parser.get()));
  }
  if (verbose) Logger_log(logger_of(env), "Reading the trans variable ordering from the BDD encoder\n");
  const OwnedNodeSeq order(BddEnc_get_var_ordering(enc, DUMP_DEFAULT));
  return Compile_sort_vars_by_order_list(st, SexpFsm_get_vars_list(fsm), order.get());
}

// The BDD of a constraint (initial states, invariant, inputs). A chain of
// conjunctions is split at the AND nodes that have an AND below them (an AND
// of two plain operands is made as written), its conjuncts are made in the
// written order and conjoined from the one rooted deepest in the order up:
// a chain of conjuncts over successive variables then costs the size of each
// conjunct instead of the size of the conjunction made so far. A FALSE
// conjunct ends the walk. The function is the same, hence the BDD.
bdd_ptr expr_to_bdd_or_true(BddEnc* enc, Node* expr) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  if (expr == nullptr) return bdd_true(dd);
  auto chained = [](Node* e) {
    return node_get_type(e) == AND && ((car(e) != nullptr && node_get_type(car(e)) == AND) ||
                                       (cdr(e) != nullptr && node_get_type(cdr(e)) == AND));
  };
  if (!chained(expr)) return BddEnc_expr_to_bdd(enc, expr, nullptr);
  std::vector<BddHandle> parts;
  std::vector<Node*> pending{expr};
  while (!pending.empty()) {
    Node* e = pending.back();
    pending.pop_back();
    if (e == nullptr) continue;
    if (chained(e)) {
      pending.push_back(cdr(e));
      pending.push_back(car(e));
      continue;
    }
    BddHandle b(dd, BddEnc_expr_to_bdd(enc, e, nullptr));
    if (b.is_false()) return b.release();
    parts.push_back(std::move(b));
  }
  auto level = [dd](const BddHandle& b) {
    return dd_is_constant(dd, b.get()) ? INT_MAX : bdd_get_top_level(dd, b.get());
  };
  std::stable_sort(parts.begin(), parts.end(),
                   [&](const BddHandle& a, const BddHandle& b) { return level(a) > level(b); });
  BddHandle result = BddHandle::one(dd);
  for (BddHandle& p : parts) {
    result = p & result;
    p.reset(nullptr);
  }
  return result.release();
}

// What an FSM's grouped and scheduled clusters are made from: the clusters
// of its relation (owned), the cubes of its variables and the partition
// options as they were when the FSM was made.
class TransRecipe : public BddFsmTransRecipe {
 public:
  TransRecipe(PellumEnv* env, ClusterList* clusters, int method, bdd_ptr state_cube, bdd_ptr input_cube,
              bdd_ptr next_cube)
      : dd_(clusters->dd()),
        clusters_(clusters),
        method_(method),
        cubes_{BddHandle::share(dd_, state_cube), BddHandle::share(dd_, input_cube), BddHandle::share(dd_, next_cube)},
        options_(ClusterOptions_create(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER))) {}
  ~TransRecipe() override {
    ClusterOptions_destroy(options_);
    ClusterList_destroy(clusters_);
  }

  BddTrans* make() const override {
    return BddTrans_create(dd_, clusters_, cubes_[0].get(), cubes_[1].get(), cubes_[2].get(), method_, options_);
  }

 private:
  DDMgr* dd_;
  ClusterList* clusters_;
  int method_;
  BddHandle cubes_[3];
  ClusterOptions* options_;
};

// Whether the clusters of an FSM are grouped and scheduled when an image
// first needs them (under dynamic reordering) rather than when it is made.
bool reordering_defers(DDMgr* dd) {
  int method = 0;
  return dd_reordering_status(dd, &method) != 0;
}

}  // namespace

BddFsm* FsmBuilder_create_bdd_fsm(FsmBuilder* self, BddEnc* enc, SexpFsm* sexp_fsm, int partition_method) {
  assert(self != nullptr && enc != nullptr && sexp_fsm != nullptr &&
         "FsmBuilder_create_bdd_fsm: builder, encoding and FSM are required");
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  // The layers of the FSM's variables are committed before the cubes are
  // taken: a layer committed later (when the model was encoded without BDD
  // variables) would leave its variables out of the cubes, and the images
  // would not quantify them.
  commit_layers_of_vars(enc, SexpFsm_get_symb_table(sexp_fsm), SexpFsm_get_vars(sexp_fsm));
  BddHandle state_cube(dd, BddEnc_get_state_vars_cube(enc));
  BddHandle input_cube(dd, BddEnc_get_input_vars_cube(enc));
  BddHandle next_cube(dd, BddEnc_get_next_state_vars_cube(enc));
  return FsmBuilder_create_bdd_fsm_of_vars(self, sexp_fsm, partition_method, enc, state_cube.get(), input_cube.get(),
                                           next_cube.get());
}

BddFsm* FsmBuilder_create_bdd_fsm_of_vars(FsmBuilder* self, SexpFsm* sexp_fsm, int partition_method,
                                          BddEnc* enc, bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                          bdd_ptr next_state_vars_cube) {
  assert(self != nullptr && sexp_fsm != nullptr && "FsmBuilder_create_bdd_fsm_of_vars: builder and FSM are required");
  PellumEnv* env = self->environment();
  SymbTable* st = SexpFsm_get_symb_table(sexp_fsm);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);

  bool_sexp_fsm_check_vars(st, SexpFsm_get_vars(sexp_fsm), kInfiniteBdd, kFunctionsBdd);
  assert(enc != nullptr && "FsmBuilder_create_bdd_fsm_of_vars: an encoding is required");
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  commit_layers_of_vars(enc, st, SexpFsm_get_vars(sexp_fsm));

  Set_t order = trans_variable_order(env, enc, sexp_fsm);
  Node* trans = SexpFsm_get_trans(sexp_fsm);
  for (Set_Iterator_t it = Set_first_iter(order); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = Set_get_member(order, it);
    if (!SexpFsm_has_var_triple(sexp_fsm, var)) continue;
    trans = ExprMgr_and_nil(em, trans, SexpFsm_get_var_trans(sexp_fsm, var));
  }
  Set_release(order);

  if (mentions_infinite_precision(st, trans)) ErrorMgr_report_error(errors, "%s", kInfiniteBdd);

  auto recipe = std::make_shared<TransRecipe>(env, clusterize(env, enc, trans), partition_method, state_vars_cube,
                                              input_vars_cube, next_state_vars_cube);
  // Under dynamic reordering the clusters are grouped and scheduled when an
  // image first needs them: an FSM whose relation no check reads (the
  // model's, when a property is checked on an FSM of its own with monitors)
  // then leaves the store and the variable order to the diagrams that are
  // read. Its relations are made now all the same, so that a model whose
  // relation cannot be built is refused here.
  const bool deferred = reordering_defers(dd);
  BddTrans* bdd_trans = deferred ? nullptr : recipe->make();

  JusticeList* justice = JusticeList_create(dd);
  for (Node* l = SexpFsm_get_justice(sexp_fsm); l != nullptr; l = cdr(l)) {
    JusticeList_append_p(justice, BddHandle(dd, BddEnc_expr_to_bdd(enc, car(l), nullptr)).get());
  }
  CompassionList* compassion = CompassionList_create(dd);
  for (Node* l = SexpFsm_get_compassion(sexp_fsm); l != nullptr; l = cdr(l)) {
    BddHandle p(dd, BddEnc_expr_to_bdd(enc, car(car(l)), nullptr));
    BddHandle q(dd, BddEnc_expr_to_bdd(enc, cdr(car(l)), nullptr));
    CompassionList_append_p_q(compassion, p.get(), q.get());
  }

  BddHandle init(dd, expr_to_bdd_or_true(enc, SexpFsm_get_init(sexp_fsm)));
  BddHandle invar(dd, expr_to_bdd_or_true(enc, SexpFsm_get_invar(sexp_fsm)));
  BddHandle input(dd, expr_to_bdd_or_true(enc, SexpFsm_get_input(sexp_fsm)));
  return deferred ? BddFsm_create_with_trans_recipe(enc, init.get(), invar.get(), input.get(), std::move(recipe),
                                                    justice, compassion)
                  : BddFsm_create(enc, init.get(), invar.get(), input.get(), bdd_trans, justice, compassion);
}

BddFsm* FsmBuilder_create_bdd_fsm_of_clusters(FsmBuilder* self, BddEnc* enc, ClusterList* clusters, bdd_ptr init,
                                              int partition_method) {
  assert(self != nullptr && enc != nullptr && clusters != nullptr &&
         "FsmBuilder_create_bdd_fsm_of_clusters: builder, encoding and clusters are required");
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BddHandle state_cube(dd, BddEnc_get_state_vars_cube(enc));
  BddHandle input_cube(dd, BddEnc_get_input_vars_cube(enc));
  BddHandle next_cube(dd, BddEnc_get_next_state_vars_cube(enc));
  auto recipe = std::make_shared<TransRecipe>(self->environment(), clusters, partition_method, state_cube.get(),
                                              input_cube.get(), next_cube.get());
  const bool deferred = reordering_defers(dd);
  BddTrans* bdd_trans = deferred ? nullptr : recipe->make();
  BddHandle one = BddHandle::one(dd);
  JusticeList* justice = JusticeList_create(dd);
  CompassionList* compassion = CompassionList_create(dd);
  return deferred
             ? BddFsm_create_with_trans_recipe(enc, init, one.get(), one.get(), std::move(recipe), justice, compassion)
             : BddFsm_create(enc, init, one.get(), one.get(), bdd_trans, justice, compassion);
}

ClusterList* FsmBuilder_clusterize_expr(FsmBuilder* self, BddEnc* enc, Node* expr) {
  assert(self != nullptr && enc != nullptr && "FsmBuilder_clusterize_expr: builder and encoding are required");
  PellumEnv* env = self->environment();
  self->seen.clear();
  Node* distinct = remove_repeated_conjuncts(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), self->seen, expr);
  self->seen.clear();
  return clusterize(env, enc, distinct);
}
