// Parameter synthesis by bounded enumeration closed by IC3 (see ParamBmc.h).
//
// The enumeration works on the property with every parameter negated, so
// that a parameter set TRUE in a violation is one the violation needs
// FALSE in the property as given; with monotonic parameters the violations
// are closed upwards, and walking the cardinality layers from the bottom
// finds the smallest assignments first. Each layer is the output of a
// sorting network over the parameters (Batcher's odd-even merge).
#include "engines/core/param/ParamBmc.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/param/Param.h"
#include "engines/core/param/RecentSetsLastOrder.h"
#include "engines/core/param/SetFamily.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/qsolbmc/QsolSbmc.h"
#include "engines/core/quorin/QsolPropRewriter.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"

namespace {

void say(PellumEnv* env, const char* text) {
  StreamMgr_print_output(streams_of(env), "%s", text);
  std::fflush(StreamMgr_get_output_stream(streams_of(env)));
}

bool quiet(PellumEnv* env) { return !opt_verbose_level_above(env, 0); }

// The mark of one more violation found, the n-th: the marks of a search
// that finds thousands go out a hundred at a time.
void mark_found(PellumEnv* env, std::size_t n) {
  if (n % 100 == 0) {
    say(env, "+");
  } else {
    StreamMgr_print_output(streams_of(env), "+");
  }
}

std::vector<Node*> items_of(Olist* params) {
  std::vector<Node*> v;
  for (OlistIter it = Olist_first(params); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    v.push_back(static_cast<Node*>(OlistIter_element(it)));
  }
  return v;
}

bool is_param(Olist* params, Node* n) {
  for (OlistIter it = Olist_first(params); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    if (OlistIter_element(it) == n) return true;
  }
  return false;
}

// Output and error streams sent to the null device while it lives.
class Silence {
 public:
  explicit Silence(PellumEnv* env) : streams_(streams_of(env)) {
    sink_ = std::fopen("/dev/null", "w");
    if (sink_ == nullptr) sink_ = std::fopen("nul", "w");
    if (sink_ == nullptr) return;
    std::fflush(StreamMgr_get_output_stream(streams_));
    std::fflush(StreamMgr_get_error_stream(streams_));
    out_ = StreamMgr_release_output_stream(streams_);
    err_ = StreamMgr_release_error_stream(streams_);
    StreamMgr_set_output_stream(streams_, sink_);
    StreamMgr_set_error_stream(streams_, sink_);
  }
  ~Silence() {
    if (sink_ == nullptr) return;
    StreamMgr_release_output_stream(streams_);
    StreamMgr_release_error_stream(streams_);
    std::fclose(sink_);
    StreamMgr_set_output_stream(streams_, out_);
    StreamMgr_set_error_stream(streams_, err_);
  }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  StreamMgr* streams_;
  std::FILE* sink_ = nullptr;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

// Batcher's odd-even merge of two sorted halves of v[lo, lo + n) taken with
// stride r; comparators put the disjunction first (descending order).
void merge_network(ExprMgr* em, std::vector<Node*>& v, std::size_t lo, std::size_t n, std::size_t r) {
  const std::size_t step = r * 2;
  auto compare = [&](std::size_t i, std::size_t j) {
    if (j >= v.size()) return;
    Node* a = v[i];
    Node* b = v[j];
    v[i] = ExprMgr_or(em, a, b);
    v[j] = ExprMgr_and(em, a, b);
  };
  if (step < n) {
    merge_network(em, v, lo, n, step);
    merge_network(em, v, lo + r, n, step);
    for (std::size_t i = lo + r; i + r < lo + n; i += step) compare(i, i + r);
  } else {
    compare(lo, lo + r);
  }
}

void sort_network(ExprMgr* em, std::vector<Node*>& v, std::size_t lo, std::size_t n) {
  if (n <= 1) return;
  const std::size_t m = n / 2;
  sort_network(em, v, lo, m);
  sort_network(em, v, lo + m, m);
  merge_network(em, v, lo, n, 1);
}

// The machine with the parameters among its variables (unconstrained), its
// set-valued assignments made case-wise equalities: the IC3 engines take
// their state variables from the machine, and the SMT road takes no sets.
SexpFsm* fsm_with_params(PellumEnv* env, SexpFsm* base, Olist* params) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  FlatHierarchy* fh = FlatHierarchy_create(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  FlatHierarchy_set_init(fh, QsolBmc_without_set_values(nm, SexpFsm_get_init(base)));
  FlatHierarchy_set_invar(fh, QsolBmc_without_set_values(nm, SexpFsm_get_invar(base)));
  FlatHierarchy_set_trans(fh, QsolBmc_without_set_values(nm, SexpFsm_get_trans(base)));
  FlatHierarchy_set_input(fh, SexpFsm_get_input(base));
  FlatHierarchy_set_justice(fh, SexpFsm_get_justice(base));
  FlatHierarchy_set_compassion(fh, SexpFsm_get_compassion(base));
  NodeSeq* vars = SexpFsm_get_vars_list(base);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    FlatHierarchy_add_var(fh, NodeSeq_get_elem_at(vars, it));
  }
  for (OlistIter it = Olist_first(params); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    FlatHierarchy_add_var(fh, static_cast<Node*>(OlistIter_element(it)));
  }
  SexpFsm* fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  return fsm;
}

// Whether the encoding holds frozen variables at step 0 and every parameter
// is frozen: the parameters then say the same at every step.
bool params_held_at_zero(QsolEnc* enc, SymbTable* st, const std::vector<Node*>& ps) {
  return QsolEnc_is_frozen_at_zero(enc) &&
         std::all_of(ps.begin(), ps.end(), [&](Node* p) { return SymbTable_is_symbol_frozen_var(st, p); });
}

}  // namespace

ExprRing* ExprRing_create(int capacity) {
  auto* ring = new ExprRing;
  ring->capacity = capacity;
  ring->items.assign(static_cast<std::size_t>(std::max(capacity, 0)), nullptr);
  return ring;
}

int ExprRing_size(const ExprRing* ring) { return ring->capacity; }

void ExprRing_push(ExprRing* ring, Node* e) {
  if (ring->capacity <= 0) return;
  if (ring->next == ring->capacity) ring->next = 0;
  ring->items[static_cast<std::size_t>(ring->next++)] = e;
}

Node* ExprRing_get(const ExprRing* ring, int index) {
  if (index < 0) index += ring->capacity;
  if (index < 0 || index >= ring->capacity) return nullptr;
  return ring->items[static_cast<std::size_t>(index)];
}

void ExprRing_set(std::vector<Node*>* raw, Node* value, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < raw->size()) (*raw)[static_cast<std::size_t>(index)] = value;
}

void ExprRing_free(ExprRing* ring) {
  if (ring == nullptr) return;
  ring->items.clear();
  ring->capacity = -1;
  ring->next = -1;
  delete ring;
}

std::vector<Node*> param_sort_network(PellumEnv* env, const std::vector<Node*>& inputs) {
  ExprMgr* em = exprs_of(env);
  std::size_t n = 1;
  while (n < inputs.size()) n *= 2;
  // Padding with FALSE keeps the network's width a power of two.
  std::vector<Node*> v(inputs);
  v.resize(n, ExprMgr_false(em));
  sort_network(em, v, 0, n);
  v.resize(inputs.size());
  return v;
}

namespace {

// param_negate_params over a set of the parameters, each shared node once.
struct ParamNegation {
  ExprMgr* em;
  NodeMgr* nm;
  std::unordered_set<Node*> params;
  std::unordered_map<Node*, Node*> done;

  Node* operator()(Node* e) {
    if (e == nullptr) return nullptr;
    if (params.count(e) != 0) return ExprMgr_not(em, e);
    const int t = node_get_type(e);
    if (t == NOT && params.count(car(e)) != 0) return car(e);
    // Constants (the failure branch of a flattened case, word numbers) and
    // names are leaves: what they hold below is no expression.
    if (node_is_constant(e) || node_is_identifier(e) || car(e) == nullptr) return e;
    if (auto it = done.find(e); it != done.end()) return it->second;
    Node* r = t == NOT ? NodeMgr_find_node(nm, NOT, (*this)(car(e)), nullptr)
                       : NodeMgr_find_node(nm, t, (*this)(car(e)), (*this)(cdr(e)));
    done.emplace(e, r);
    return r;
  }
};

}  // namespace

Node* param_negate_params(PellumEnv* env, Node* e, Olist* params) {
  const std::vector<Node*> ps = items_of(params);
  ParamNegation negate{exprs_of(env), PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), {ps.begin(), ps.end()}, {}};
  return negate(e);
}

void param_collect_idents(Node* e, std::vector<Node*>* list) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  if (t == ATOM || t == DOT) {
    if (std::find(list->begin(), list->end(), e) == list->end()) list->push_back(e);
    return;
  }
  if (node_is_constant(e)) return;
  if (t == BIT) {  // its second child is the bit index, a number
    param_collect_idents(car(e), list);
    return;
  }
  param_collect_idents(car(e), list);
  param_collect_idents(cdr(e), list);
}

Node* param_keep_param_literals(PellumEnv* env, Node* conjunction, Olist* params) {
  ExprMgr* em = exprs_of(env);
  if (conjunction == nullptr) return ExprMgr_true(em);
  if (node_get_type(conjunction) == AND) {
    return ExprMgr_and(em, param_keep_param_literals(env, car(conjunction), params),
                       param_keep_param_literals(env, cdr(conjunction), params));
  }
  if (node_get_type(conjunction) == NOT || !is_param(params, conjunction)) return ExprMgr_true(em);
  return conjunction;
}

Node* find_mcs_qsol_bmc_invar_int(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, Node* restriction,
                                  int start, int bound, Olist* params, bool first_only) {
  ExprMgr* em = exprs_of(env);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  Node* bad = QsolBmc_without_set_values(
      nm, ExprMgr_not(em, Prop_get_flattened_expr(prop, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE))));
  QsolBmcUnrolling u(env, fsm);
  const std::vector<Node*> ps = items_of(params);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The parameters are frozen; in an encoding that holds frozen variables at
  // step 0 the restriction and the blocking entries (over parameters only)
  // say the same at every step.
  const bool params_at_zero = params_held_at_zero(u.enc, st, ps);
  // Asserted once for all bounds where they say the same at every step
  // (the unrolling is this call's own).
  if (params_at_zero) {
    if (restriction != nullptr) QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, restriction, 0));
    for (Node* b : *blocking) QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, b, 0));
  }
  Node* result = ExprMgr_false(em);
  for (int k = std::max(start, 0); k <= bound; ++k) {
    if (Prop_get_status(prop) != Prop_Unchecked) return nullptr;
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
                 "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
    }
    u.extend_to(k);
    QsolEnc_push_backtrack_point(u.enc);
    QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, bad, k));
    if (!params_at_zero) {
      if (restriction != nullptr) QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, restriction, k));
      for (Node* b : *blocking) QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, b, k));
    }
    const std::size_t blocked_before = blocking->size();
    // The parameters first when the solver branches.
    qsol_env solver = QsolEnc_get_qsol_env(u.enc);
    bool preferred = qsol_clear_preferred_for_branching(solver) == 0;
    for (Node* p : ps) {
      const qsol_term term = QsolEnc_expr_to_term(u.enc, QsolBmc_expr_at_time(em, p, params_at_zero ? 0 : k));
      preferred = preferred && !QSOL_ERROR_TERM(term) && qsol_add_preferred_for_branching(solver, term) == 0;
    }
    if (!preferred) {
      StreamMgr_print_error(streams_of(env), "\nError adding preferred variables in find_sol_qsol_bmc function\n");
    }
    Node* found = ExprMgr_false(em);
    for (;;) {
      if (QsolEnc_solve(u.enc) != QSOL_SAT) {
        if (quiet(env)) say(env, ".");
        break;
      }
      if (quiet(env)) say(env, "+");
      Node* assignment = ExprMgr_true(em);
      for (Node* p : ps) {
        // Frozen variables live at step 0 in an encoding that holds them there.
        const bool at_zero = QsolEnc_is_frozen_at_zero(u.enc) && SymbTable_is_symbol_frozen_var(st, p);
        Node* value = QsolEnc_get_var_value_as_expr(u.enc, p, at_zero ? 0 : k);
        if (value != nullptr && ExprMgr_is_true(em, value)) assignment = ExprMgr_and(em, assignment, p);
      }
      found = ExprMgr_or(em, found, assignment);
      if (first_only) break;
      Node* block = ExprMgr_not(em, assignment);
      blocking->push_back(block);
      QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, block, k));
      // Every violation is blocked: nothing is left at this bound.
      if (ExprMgr_is_true(em, assignment)) break;
    }
    QsolEnc_pop_backtrack_point(u.enc);
    if (qsol_clear_preferred_for_branching(solver) != 0) {
      StreamMgr_print_error(streams_of(env), "\nError clearing preferred variables in %s function\n",
                            "find_mcs_qsol_bmc_invar_int");
    }
    // The entries found at this bound hold at the later ones too.
    if (params_at_zero) {
      for (std::size_t i = blocked_before; i < blocking->size(); ++i) {
        QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, (*blocking)[i], 0));
      }
    }
    result = ExprMgr_or(em, result, found);
    if (first_only && !ExprMgr_is_false(em, result)) break;
  }
  return result;
}

namespace {

// A Boolean constant of the solver that no other name takes; `next` is
// where the search for a free name goes on.
qsol_term fresh_bool_constant(qsol_env solver, unsigned* next) {
  std::string name;
  do {
    name = "_param_drop_" + std::to_string((*next)++);
  } while (!QSOL_ERROR_DECL(qsol_find_decl(solver, name.c_str())));
  return qsol_make_constant(solver, qsol_declare_function(solver, name.c_str(), qsol_get_bool_type(solver)));
}

}  // namespace

Node* find_minimal_violations_invar(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, int start, int bound,
                                    Olist* params, bool* closed) {
  *closed = false;
  ExprMgr* em = exprs_of(env);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  const std::vector<Node*> ps = items_of(params);
  QsolBmcUnrolling u(env, fsm);
  const bool params_at_zero = params_held_at_zero(u.enc, st, ps);
  if (!params_at_zero) return nullptr;
  if (Prop_get_status(prop) != Prop_Unchecked) return ExprMgr_false(em);
  Node* bad = QsolBmc_without_set_values(nm, ExprMgr_not(em, Prop_get_flattened_expr(prop, st)));
  for (Node* b : *blocking) QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, b, 0));
  qsol_env solver = QsolEnc_get_qsol_env(u.enc);
  // Each search after the first goes on from the assignment of the one
  // before, which the block of the set found undoes only from the level of
  // its latest parameter on.
  qsol_set_keep_search_trail(solver, 1);
  // The conflict of a block goes back below the level of the set's latest
  // parameter only: the parameters decided between the level the learnt
  // clause asserts at and that one are not decided again.
  qsol_set_chronological_backtracking(solver, 1);
  std::vector<qsol_term> terms, off;  // each parameter, and it FALSE
  bool preferred = qsol_clear_preferred_for_branching(solver) == 0;
  for (Node* p : ps) {
    const qsol_term term = QsolEnc_expr_to_term(u.enc, QsolBmc_expr_at_time(em, p, 0));
    preferred = preferred && !QSOL_ERROR_TERM(term) && qsol_add_preferred_for_branching(solver, term) == 0 &&
                qsol_set_branching_polarity(solver, term, 0) == 0;
    terms.push_back(term);
    off.push_back(QSOL_ERROR_TERM(term) ? term : qsol_make_not(solver, term));
  }
  if (!preferred || std::any_of(off.begin(), off.end(), [](qsol_term t) { return QSOL_ERROR_TERM(t); })) {
    qsol_clear_preferred_for_branching(solver);
    return nullptr;
  }
  const std::size_t n = ps.size();
  std::vector<bool> on(n);
  // The parameters' truths are read in one call, straight off the search
  // (no value term made per parameter); a parameter the search leaves
  // unassigned is read as a value. The parameters found TRUE are listed too:
  // a set is mostly a few of many parameters.
  std::vector<signed char> truths(n);
  std::vector<std::size_t> members;  // the parameters TRUE, in increasing order
  auto read_model = [&] {
    qsol_get_model_truths(solver, terms.data(), n, truths.data());
    members.clear();
    for (std::size_t j = 0; j < n; ++j) {
      if (truths[j] < 0) {
        Node* value = QsolEnc_get_term_value_as_expr(u.enc, terms[j]);
        truths[j] = value != nullptr && ExprMgr_is_true(em, value) ? 1 : 0;
      }
      on[j] = truths[j] != 0;
      if (on[j]) members.push_back(j);
    }
  };
  // Every set found, and per set whether a set found later lies inside it
  // (it is then not minimal).
  SetFamily sets(n);
  // The order of the parameters' decisions (see RecentSetsLastOrder.h):
  // those of the latest sets found last.
  RecentSetsLastOrder order(solver, terms, std::vector<int>(n, 0), std::vector<bool>(n, true));
  // Whether each model is shown minimal by drop queries (below). The search
  // decides the parameters first, FALSE first, and then finds minimal
  // violations by itself; the queries are taken up only once a violation
  // of a bound turns out to hold a later one of the same bound.
  bool verify = false;
  // The conjunction of the parameters of set s.
  // Each made once, on first use.
  std::vector<Node*> assignments;
  auto assignment_of = [&](std::size_t s) {
    if (assignments.size() <= s) assignments.resize(sets.size(), nullptr);
    if (assignments[s] == nullptr) {
      Node* assignment = ExprMgr_true(em);
      sets.for_each_member(s, [&](std::size_t j) { assignment = ExprMgr_and(em, assignment, ps[j]); });
      assignments[s] = assignment;
    }
    return assignments[s];
  };
  // The region of the sets found so far, each in it minimal.
  auto region_found = [&] {
    Node* region = ExprMgr_false(em);
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (!sets.superseded(s)) region = ExprMgr_or(em, region, assignment_of(s));
    }
    return region;
  };
  // A bound that found violations may have found all of them: when the
  // property holds outside the region found one step after any state where
  // it holds, no deeper bound finds anything new (a violation outside the
  // region would be one that no blocked configuration holds). Tried after
  // the first two bounds that find violations, when the region is all
  // this call's own.
  int closure_tries = blocking->empty() ? 2 : 0;
  std::vector<qsol_term> assumptions;
  unsigned labels = 0;
  // The block of a set of one parameter is its parameter FALSE, a unit,
  // which the solver would take through its preprocessing (the search then
  // starting again from the first parameter): it goes in as a clause with
  // the negation of this guard, which every search assumes.
  const qsol_term guard = fresh_bool_constant(solver, &labels);
  if (QSOL_ERROR_TERM(guard)) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                            __FILE__, __LINE__, __func__);
  }
  bool all_blocked = false;
  for (int k = std::max(start, 0); k <= bound && !all_blocked; ++k) {
    u.extend_to(k);
    QsolEnc_push_backtrack_point(u.enc);
    QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, bad, k));
    const std::size_t first_of_bound = sets.size();
    std::vector<qsol_term> blocks;
    // Searched under the guard alone: a plain search would first derive
    // the symmetry-breaking constraints anew for every blocking clause
    // added, work that a search over the parameters' truth values cannot
    // use.
    std::vector<qsol_term> guarded{guard};
    while (QsolEnc_solve_under(u.enc, guarded) == QSOL_SAT) {
      read_model();
      // Drop parameters: a violation at this bound with every parameter
      // outside the configuration FALSE and at least one of its own FALSE
      // replaces it (a smaller one); when none is left, each of its
      // parameters is needed, so one query shows the configuration minimal.
      // The label of that last query then blocks the configuration.
      qsol_term kept = qsol_make_false(solver);
      bool labelled = false;
      while (verify) {
        assumptions.assign(1, guard);
        qsol_term dropped = qsol_make_false(solver);
        bool any = false;
        for (std::size_t q = 0; q < n; ++q) {
          if (!on[q]) {
            assumptions.push_back(off[q]);
          } else {
            dropped = any ? qsol_make_or(solver, dropped, off[q]) : off[q];
            any = true;
          }
        }
        if (!any) break;
        // Assumptions are literals: a fresh constant stands for the drop.
        const qsol_term label = fresh_bool_constant(solver, &labels);
        if (QSOL_ERROR_TERM(dropped) || QSOL_ERROR_TERM(label) ||
            qsol_assert_formula(solver, qsol_make_or(solver, qsol_make_not(solver, label), dropped)) != 0) {
          ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                                  __FILE__, __LINE__, __func__);
        }
        assumptions.push_back(label);
        if (QsolEnc_solve_under(u.enc, assumptions) != QSOL_SAT) {
          kept = label;
          labelled = true;
          break;
        }
        read_model();
        qsol_assert_formula(solver, qsol_make_not(solver, label));
      }
      if (quiet(env)) mark_found(env, sets.size() + 1);
      verify = sets.add_members(members, first_of_bound) || verify;
      if (!order.take(members, sets.size())) {
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                                __FILE__, __LINE__, __func__);
      }
      // The block, made of the solver's terms: one of the parameters FALSE.
      // Without a label it goes in as a clause, which a clause of two or
      // more parameters takes past the solver's preprocessing.
      qsol_term block = qsol_make_false(solver);
      all_blocked = members.empty();
      for (std::size_t i = 0; i < members.size(); ++i) {
        block = i == 0 ? off[members[i]] : qsol_make_or(solver, block, off[members[i]]);
      }
      if (members.size() == 1) block = qsol_make_or(solver, qsol_make_not(solver, guard), block);
      if (QSOL_ERROR_TERM(block) || qsol_assert_formula(solver, labelled ? kept : block) != 0) {
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                                __FILE__, __LINE__, __func__);
      }
      blocks.push_back(block);
      if (all_blocked) break;
    }
    if (quiet(env)) say(env, ".");
    QsolEnc_pop_backtrack_point(u.enc);
    if (!blocks.empty() && closure_tries > 0 && !all_blocked) {
      --closure_tries;
      // The step, which finds no violation outside the region when it
      // holds, is asked with the parameters decided the other way round:
      // those most often in a set first (each FALSE rules out most).
      std::vector<std::size_t> by_holders(n);
      for (std::size_t j = 0; j < n; ++j) by_holders[j] = j;
      std::stable_sort(by_holders.begin(), by_holders.end(),
                       [&](std::size_t a, std::size_t b) { return sets.holders(a) > sets.holders(b); });
      std::vector<Node*> decide_first;
      for (const std::size_t j : by_holders) decide_first.push_back(ps[j]);
      if (param_region_inductive(env, region_found(), prop, params, &decide_first)) {
        *closed = true;
        // The progress line as the sweep of the deeper bounds, each finding
        // nothing, would have left it.
        for (int later = k + 1; later <= bound && quiet(env); ++later) say(env, ".");
        break;
      }
    }
    // The configurations found hold at the later bounds too.
    for (qsol_term b : blocks) qsol_assert_formula(solver, b);
  }
  qsol_clear_preferred_for_branching(solver);
  // Only the sets that hold no other are minimal.
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (!sets.superseded(s)) blocking->push_back(ExprMgr_not(em, assignment_of(s)));
  }
  return region_found();
}

namespace {

// Whether the machine has a variable of unbounded precision (integer, real).
bool has_infinite_precision_var(SexpFsm* fsm) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) return true;
  }
  return false;
}

[[noreturn]] void unexpected_answer(PellumEnv* env) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "Qsol_Sbmc_zigzag_incr: Unexpected value in smtResult");
}

qsol_result solve_or_fail(PellumEnv* env, QsolEnc* enc) {
  const qsol_result r = QsolEnc_solve(enc);
  if (r != QSOL_SAT && r != QSOL_UNSAT) unexpected_answer(env);
  return r;
}

}  // namespace

Node* param_find_sol_ltl_zigzag(PellumEnv* env, Prop* prop, int* bound, std::vector<Node*>* blocking,
                                Node* restriction, Olist* params, bool first_only, bool early_stop,
                                bool completeness) {
  ExprMgr* em = exprs_of(env);
  if (Prop_get_status(prop) != Prop_Unchecked) return ExprMgr_false(em);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  QsolEnc* enc = owned.enc;
  QsolPropRewriter* rewriter = QsolPropRewriter_create(env, prop, 1, 0, enc, nullptr);
  Prop* rewritten = Prop_Rewriter_rewrite(rewriter);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(rewritten);
  if (fsm == nullptr) fsm = Prop_compute_scalar_sexp_fsm(env, rewritten);
  if (completeness && has_infinite_precision_var(fsm)) {
    StreamMgr_print_error(streams_of(env),
                          "*** Warning: Performing completeness check with models that contain ***\n"
                          "*** Warning: infinite precision variables is still experimental and ***\n"
                          "*** Warning: may result in errors or strange behaviors              ***\n");
  }
  auto finish = [&](QsolSbmcIncr* sbmc) {
    if (sbmc != nullptr) param_remove_ltl_layer(fsm, enc);
    Prop_Rewriter_update_original_property(rewriter);
    QsolPropRewriter_destroy(rewriter);
  };
  QsolEnc_reset(enc);
  // Flattened throughout: the parametric wrapper keeps the event's own
  // context inside it.
  Node* f = Compile_flatten_expr(st, Prop_get_flattened_expr(rewritten, st), nullptr);
  auto sbmc = std::make_unique<QsolSbmcIncr>(env, enc, fsm, QsolBmc_without_set_values(nm, f));
  if (!sbmc->usable()) {
    StreamMgr_print_error(streams_of(env), "The SMT bounded LTL check does not unroll past-time operators.\n");
    finish(nullptr);
    return ExprMgr_false(em);
  }
  // A loop-variable layer an earlier incremental run left goes first.
  param_remove_ltl_layer(fsm, enc);
  Node* result = ExprMgr_false(em);
  ScopeExit on_error([&] { finish(sbmc.get()); });
  sbmc->declare_layer();
  if (opt_verbose_level_above(env, 4)) sbmc->print(Logger_get_stream(logger));
  sbmc->assert_base();
  const std::vector<Node*> ps = items_of(params);
  qsol_env solver = QsolEnc_get_qsol_env(enc);
  int idle = -1;  // bounds without a new assignment since the last one
  for (int k = 0; k <= *bound; ++k) {
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    }
    sbmc->assert_bound(k);
    if (completeness) {
      sbmc->assert_simple_path(k);
      // The parameter values already blocked (and those outside the
      // restriction) are left out: without a path for the others the
      // enumeration is complete, and the property is true when nothing
      // was left out.
      QsolEnc_push_backtrack_point(enc);
      for (Node* b : *blocking) sbmc->assert_expr(sbmc->at(b, k));
      if (restriction != nullptr) sbmc->assert_expr(sbmc->at(QsolBmc_without_set_values(nm, restriction), k));
      const qsol_result open_paths = solve_or_fail(env, enc);
      QsolEnc_pop_backtrack_point(enc);
      if (open_paths == QSOL_UNSAT) {
        OStream_printf(out, "-- terminating with bound %d.\n", k);
        if (blocking->empty() && restriction == nullptr) {
          OStream_printf(out, "-- ");
          Prop_print(prop, out, get_prop_print_method(env));
          OStream_printf(out, "  is true\n");
          // on the rewritten property: its status is copied back
          Prop_set_status(rewritten, Prop_True);
        }
        break;
      }
      OStream_printf(out, "-- could not terminate yet with bound %d", k);
      if (opt_verbose_level_above(env, 2)) {
        OStream_printf(out, " for ");
        Prop_print(prop, out, get_prop_print_method(env));
      }
      OStream_printf(out, "\n");
    }
    if (opt_verbose_level_above(env, 1)) Logger_log(logger, "Adding k-dependent stuff\n");
    QsolEnc_push_backtrack_point(enc);
    sbmc->assert_k_dependent(k);
    for (Node* b : *blocking) sbmc->assert_expr(sbmc->at(b, k));
    if (restriction != nullptr) sbmc->assert_expr(sbmc->at(QsolBmc_without_set_values(nm, restriction), k));
    // The parameters first when the solver branches.
    bool preferred = qsol_clear_preferred_for_branching(solver) == 0;
    for (Node* p : ps) {
      const qsol_term term = QsolEnc_expr_to_term(enc, sbmc->at(p, k));
      preferred = preferred && !QSOL_ERROR_TERM(term) && qsol_add_preferred_for_branching(solver, term) == 0;
    }
    if (!preferred) {
      StreamMgr_print_error(streams_of(env), "\nError adding preferred variables in find_sol_qsol_bmc function\n");
    }
    bool found = false;
    for (;;) {
      if (solve_or_fail(env, enc) == QSOL_UNSAT) {
        if (quiet(env)) say(env, ".");
        break;
      }
      if (quiet(env)) say(env, "+");
      found = true;
      // The parameters are frozen: their values are those of any step.
      Node* assignment = ExprMgr_true(em);
      for (Node* p : ps) {
        const bool at_zero = QsolEnc_is_frozen_at_zero(enc) && SymbTable_is_symbol_frozen_var(st, p);
        Node* value = QsolEnc_get_var_value_as_expr(enc, p, at_zero ? 0 : QsolSbmcIncr::time_of(k));
        if (value != nullptr && ExprMgr_is_true(em, value)) assignment = ExprMgr_and(em, assignment, p);
      }
      if (first_only) {
        result = assignment;
        break;
      }
      result = ExprMgr_or(em, result, assignment);
      Node* block = ExprMgr_not(em, assignment);
      blocking->push_back(block);
      sbmc->assert_expr(sbmc->at(block, k));
      // Every counterexample is blocked: nothing is left at this bound.
      if (ExprMgr_is_true(em, assignment)) break;
    }
    if (found) {
      idle = 0;
    } else if (idle >= 0) {
      ++idle;
    }
    QsolEnc_pop_backtrack_point(enc);
    if (opt_verbose_level_above(env, 1)) Logger_log(logger, "Deleting k-dependent stuff\n");
    if (first_only && found) break;
    if (early_stop && idle > 9) {
      *bound = k;
      break;
    }
  }
  on_error.dismiss();
  finish(sbmc.get());
  return result;
}

Node* param_find_sol_qsol_bmc(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, int bound, int loopback,
                              bool first_only, Olist* params) {
  ExprMgr* em = exprs_of(env);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const int l = Bmc_Utils_IsSingleLoopback(loopback) ? Bmc_Utils_RelLoopToAbsLoop(loopback, bound) : loopback;
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof loop_text);
  if (opt_verbose_level_above(env, 0)) {
    if (Bmc_Utils_IsNoLoopback(l)) {
      Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", bound);
    } else if (Bmc_Utils_IsAllLoopbacks(l)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", bound);
    } else {
      Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", bound, loop_text);
    }
  }
  if (bound < 0 || (Bmc_Utils_IsSingleLoopback(l) && (l < 0 || l > bound))) {
    StreamMgr_print_output(streams_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                           bound, loop_text);
    return ExprMgr_false(em);
  }
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  Node* f = Compile_flatten_expr(st, Prop_get_flattened_expr(prop, st), nullptr);
  QsolLtlSearch search(env, owned.enc, fsm, QsolBmc_without_set_values(nm, f));
  if (!search.usable()) return ExprMgr_false(em);
  const int shape = Bmc_Utils_IsNoLoopback(l)     ? QsolLtlSearch::kFinitePath
                    : Bmc_Utils_IsAllLoopbacks(l) ? QsolLtlSearch::kAnyShape
                                                  : l;
  const std::vector<Node*> ps = items_of(params);
  std::vector<Node*> avoid;
  for (Node* b : *blocking) avoid.push_back(ExprMgr_not(em, b));
  Node* result = ExprMgr_false(em);
  bool found = false;
  for (;;) {
    Trace* trace = search.find(bound, avoid, "PARAM LTL counterexample", false, shape);
    if (trace == nullptr) {
      if (quiet(env)) say(env, ".");
      if (opt_verbose_level_above(env, 2)) {
        OStream* out = StreamMgr_get_output_ostream(streams_of(env));
        const std::string which = Bmc_Utils_IsNoLoopback(l)     ? " and no loop"
                                  : Bmc_Utils_IsAllLoopbacks(l) ? ""
                                                                : std::string(" and loop at ") + loop_text;
        OStream_printf(out, "-- no counterexample found with bound %d%s", bound, which.c_str());
        OStream_printf(out, " for ");
        Prop_print(prop, out, get_prop_print_method(env));
        OStream_printf(out, "\n");
      }
      break;
    }
    if (quiet(env)) say(env, "+");
    Node* assignment = ExprMgr_true(em);
    TraceStep last = Trace_last_step(trace);
    for (Node* p : ps) {
      Node* value = Trace_step_get_value(trace, last, p);
      if (value != nullptr && ExprMgr_is_true(em, value)) assignment = ExprMgr_and(em, assignment, p);
    }
    Trace_destroy(trace);
    found = true;
    if (first_only) {
      result = assignment;
      break;
    }
    result = ExprMgr_or(em, result, assignment);
    blocking->push_back(ExprMgr_not(em, assignment));
    avoid.push_back(assignment);
    if (ExprMgr_is_true(em, assignment)) break;
  }
  if (found) {
    if (opt_verbose_level_above(env, 0)) {
      OStream* out = StreamMgr_get_output_ostream(streams_of(env));
      OStream_printf(out, "-- ");
      Prop_print(prop, out, get_prop_print_method(env));
      OStream_printf(out, "is false\n");
    }
    Prop_set_status(prop, Prop_False);
  }
  return result;
}

void param_remove_ltl_layer(SexpFsm* fsm, QsolEnc* enc) {
  static constexpr char kLayer[] = "LTL translation vars";
  QsolSbmc_free_var_table();
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  if (enc != nullptr) {
    if (BaseEnc_layer_occurs(enc, kLayer)) QsolEnc_remove_layer(enc, kLayer);
    BaseEnc* bool_enc = enc->bool_enc();
    if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
  }
  SymbLayer* layer = SymbTable_get_layer(st, kLayer);
  if (layer == nullptr) return;
  if (SymbTable_layer_class_exists(st, "Artifacts Class") && SymbTable_class_contains_layer(st, kLayer, "Artifacts Class"))
    SymbTable_remove_layer_from_class(st, kLayer, "Artifacts Class");
  SymbTable_remove_layer(st, layer);
}

void param_region_ic3_closure(PellumEnv* env, Node* region, Prop* prop, Olist* /*params*/, char, bool smt,
                              int klive_limit) {
  ExprMgr* em = exprs_of(env);
  // The parameters are frozen: the runs outside the region are the runs
  // where the region never holds, so the restricted check is the
  // invariant region | property, or for an LTL property the formula
  // region | property (the region read at the first state).
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  Prop* check =
      Prop_create_with_type(env, ExprMgr_or(em, region, Prop_get_expr_core(prop)), ltl ? Prop_Ltl : Prop_Invar);
  Prop_set_scalar_sexp_fsm(check, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(check, Prop_get_bool_sexp_fsm(prop));
  auto run = [&] {
    if (smt) {
      Ic3SmtRunOptions opts;
      Ic3_smt_options_init_live(&opts, env);
      opts.build_cex = false;
      // For an LTL property the lasso search refutes an incomplete region.
      opts.klive_bmc = ltl;
      if (ltl) {
        SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
        if (klive_limit > 0 && SymbTable_contains_infinite_precision_vars(st)) {
          opts.klive_max_k = klive_limit;
        }
        Ic3_smt_check_ltlspec_klive(env, check, &opts, nullptr, nullptr);
        return;
      }
      opts.liveness = false;
      Ic3_smt_check_invar(env, check, &opts, nullptr, nullptr);
      return;
    }
    Ic3Options opts;
    Ic3_klive_options_init(&opts, env);
    opts.verbosity = opt_verbose_level_above(env, 0) ? 1 : 0;
    opts.build_cex = false;
    opts.preprocessing = 1;
    opts.generalization = false;
    opts.abstraction = false;
    opts.live_extract_max = 1;
    opts.klive_bmc = ltl;
    BddEnc* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    if (ltl) {
      Trace* trace = Ic3_check_ltlspec_klive(env, check, &opts, bdd_enc);
      if (trace != nullptr) Trace_destroy(trace);
      return;
    }
    opts.liveness = false;
    opts.live_extract = false;
    Ic3_check_invar(env, check, &opts, bdd_enc);
  };
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (quiet(env)) {
      Silence hush(env);
      run();
    } else {
      run();
    }
  });
  Prop_set_status(prop, ok ? Prop_get_status(check) : Prop_Unchecked);
  Prop_destroy(check);
}

namespace {

// The operands of a tree of `op` nodes from left to right, leaves that are
// the operator's unit (`unit`) left out.
std::vector<Node*> operands_of(Node* n, int op, int unit) {
  std::vector<Node*> operands, todo{n};
  while (!todo.empty()) {
    Node* d = todo.back();
    todo.pop_back();
    if (node_get_type(d) == op) {
      todo.push_back(cdr(d));
      todo.push_back(car(d));
    } else if (node_get_type(d) != unit) {
      operands.push_back(d);
    }
  }
  return operands;
}

// The conjunctions of a region that is a disjunction of conjunctions of
// parameters, each as the parameters it holds (none for TRUE); nothing for
// a region of any other shape.
std::optional<std::vector<std::vector<Node*>>> region_conjunctions(Node* region, const std::vector<Node*>& ps) {
  const std::unordered_set<Node*> is_param(ps.begin(), ps.end());
  std::vector<std::vector<Node*>> conjunctions;
  for (Node* d : operands_of(region, OR, FALSEEXP)) {
    conjunctions.push_back(operands_of(d, AND, TRUEEXP));
    for (Node* c : conjunctions.back())
      if (is_param.count(c) == 0) return std::nullopt;
  }
  return conjunctions;
}

}  // namespace

bool param_region_inductive(PellumEnv* env, Node* region, Prop* prop, Olist* params,
                            const std::vector<Node*>* decide_first) {
  if (Prop_get_type(prop) != Prop_Invar) return false;
  ExprMgr* em = exprs_of(env);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  QsolEnc* enc = owned.enc;
  const std::vector<Node*> ps = items_of(params);
  if (!params_held_at_zero(enc, st, ps)) return false;
  QsolEnc_reset(enc);
  // No initial states: any state where the check holds, one step on. The
  // parameters say the same at both steps, so a state of the region stays
  // in it: the question is whether the property outside the region holds
  // one step on, and outside the region is one clause per configuration
  // when the region is a disjunction of conjunctions of parameters.
  Node* property = QsolBmc_without_set_values(nm, Prop_get_flattened_expr(prop, st));
  const std::optional<std::vector<std::vector<Node*>>> conjunctions = region_conjunctions(region, ps);
  if (conjunctions) {
    // Outside the region: per conjunction the clause of its parameters
    // FALSE, made of the solver's terms (each parameter's made once).
    qsol_env solver = QsolEnc_get_qsol_env(enc);
    // The clauses reach the search one by one, past the passes over the
    // conjunction of the model's formulas.
    qsol_set_plain_clauses_apart(solver, 1);
    std::unordered_map<Node*, qsol_term> off;
    for (const std::vector<Node*>& c : *conjunctions) {
      qsol_term clause = qsol_make_false(solver);
      for (std::size_t i = 0; i < c.size(); ++i) {
        auto it = off.find(c[i]);
        if (it == off.end()) {
          const qsol_term t = QsolEnc_expr_to_term(enc, QsolBmc_expr_at_time(em, c[i], 0));
          it = off.emplace(c[i], QSOL_ERROR_TERM(t) ? t : qsol_make_not(solver, t)).first;
        }
        clause = i == 0 ? it->second : qsol_make_or(solver, clause, it->second);
      }
      if (QSOL_ERROR_TERM(clause) || qsol_assert_formula(solver, clause) != 0) {
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                                __FILE__, __LINE__, __func__);
      }
    }
    QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, property, 0));
    QsolEnc_assert_expr(
        enc, QsolBmc_expr_at_time(em, QsolBmc_without_set_values(nm, Qsol_fsm_transition_frame(env, fsm)), 0));
    QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, ExprMgr_not(em, property), 1));
    if (decide_first != nullptr) {
      qsol_env solver = QsolEnc_get_qsol_env(enc);
      bool ok = true;
      for (Node* p : *decide_first) {
        const qsol_term term = QsolEnc_expr_to_term(enc, QsolBmc_expr_at_time(em, p, 0));
        ok = ok && !QSOL_ERROR_TERM(term) && qsol_add_preferred_for_branching(solver, term) == 0 &&
             qsol_set_branching_polarity(solver, term, 0) == 0;
      }
      // Without the order the search decides as it likes.
      if (!ok) qsol_clear_preferred_for_branching(solver);
    }
    return QsolEnc_solve(enc) == QSOL_UNSAT;
  }
  Node* check = QsolBmc_without_set_values(nm, ExprMgr_or(em, region, Prop_get_flattened_expr(prop, st)));
  QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, check, 0));
  QsolEnc_assert_expr(enc,
                      QsolBmc_expr_at_time(em, QsolBmc_without_set_values(nm, Qsol_fsm_transition_frame(env, fsm)), 0));
  QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, ExprMgr_not(em, check), 1));
  return QsolEnc_solve(enc) == QSOL_UNSAT;
}

Node* param_region_ic3_circuit_silent(PellumEnv* env, Node* region, Prop* prop, Olist* params, int algorithm,
                                      std::uint32_t flags, int bound, char ignored) {
  ExprMgr* em = exprs_of(env);
  // Outside the region means "region" false from the first state on: the
  // restricted check is of "region | property" (of its negation, for the
  // negated property, the result negated here).
  const bool given = (flags & 0xff) != 0;
  Node* expr = Prop_get_expr_core(prop);
  Prop* restricted = Prop_create_with_type(env, ExprMgr_or(em, region, given ? expr : ExprMgr_not(em, expr)),
                                           Prop_get_type(prop));
  Prop_set_scalar_sexp_fsm(restricted, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(restricted, Prop_get_bool_sexp_fsm(prop));
  Node* found = nullptr;
  ScopeExit on_error([&] { Prop_destroy(restricted); });
  if (quiet(env)) {
    Silence hush(env);
    found = param_region_ic3_circuit(env, restricted, params, algorithm, flags | PARAM_AS_GIVEN, bound, ignored);
  } else {
    found = param_region_ic3_circuit(env, restricted, params, algorithm, flags | PARAM_AS_GIVEN, bound, ignored);
  }
  on_error.dismiss();
  Prop_set_status(prop, Prop_get_status(restricted));
  Prop_destroy(restricted);
  if (found == nullptr || given) return found;
  return ExprMgr_not(em, found);
}

Node* param_compute_region_bmc_int(PellumEnv* env, Prop* prop, Olist* params, int /*algorithm*/,
                                   std::uint32_t flags, int max_level, char, int bound, bool unbounded_phase, char,
                                   bool smt_closure) {
  ExprMgr* em = exprs_of(env);
  if ((flags & 0xff) == 0 || (flags & 0xff00) == 0 || (flags & 0xff0000) == 0) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                            __FILE__, __LINE__, __func__);
  }
  // The property with the parameters negated, over the property's machines.
  Node* expr = Prop_get_flattened_expr(prop, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  Prop* temp = Prop_create_with_type(env, param_negate_params(env, expr, params), ltl ? Prop_Ltl : Prop_Invar);
  SexpFsm* base = fsm_with_params(env, Prop_get_scalar_sexp_fsm(prop) != nullptr
                                           ? Prop_get_scalar_sexp_fsm(prop)
                                           : PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM),
                                  params);
  Prop_set_scalar_sexp_fsm(temp, base);
  SexpFsm_destroy(base);
  Prop_set_bool_sexp_fsm(temp, Prop_get_bool_sexp_fsm(prop) != nullptr ? Prop_get_bool_sexp_fsm(prop)
                                                                       : PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM));
  const std::vector<Node*> ps = items_of(params);
  const int n = static_cast<int>(ps.size());
  const int levels = max_level > 0 ? max_level : n;
  // The network is made on first use: a minimal sweep takes every layer at
  // once without it.
  std::vector<Node*> outputs;
  auto at_least = [&](int j) {  // at least j parameters true
    if (j <= 0) return ExprMgr_true(em);
    if (j > n) return ExprMgr_false(em);
    if (outputs.empty()) outputs = param_sort_network(env, ps);
    return outputs[static_cast<std::size_t>(j - 1)];
  };
  Node* region = ExprMgr_false(em);
  std::vector<Node*> blocking;
  if (quiet(env)) say(env, "[");
  int i = 0, m = 0, phase = 0, last_phase = 0, stall = 0, c = 0, p = -1, start = 0, lowest = bound, K = bound;
  int swept_start = -1, swept_bound = -1;  // the bounds of the last minimal sweep
  bool region_closed = false;              // the sweep showed its region complete
  bool collect = false, do_bmc = false, grow_k = false, do_ic3 = false, early_stop = false, failed = false;
  char text[64];
  ScopeExit on_error([&] { Prop_destroy(temp); });
  while (true) {
    if (p == c) {
      if (++stall > 2) break;
      if (stall == 1) {
        if (i < m) {
          ++i;
          stall = 0;
        } else {
          phase = 1, grow_k = true, early_stop = false, collect = false, do_bmc = true, do_ic3 = false;
        }
      } else {
        if (!unbounded_phase) break;
        if (i < m) {
          ++i;
          stall = 1;
        } else {
          phase = 3, grow_k = true, early_stop = false, collect = false, do_bmc = false, do_ic3 = true;
        }
      }
    } else {
      stall = 0;
      i = last_phase == 3 ? 1 : i + 1;
      // With every parameter allowed, the layers are exhausted: the
      // closure still has to say whether deeper violations exist.
      if (max_level <= 0 || max_level >= n) i = std::min(i, std::max(levels, 1));
      m = std::max(m, i);
      phase = 0, grow_k = false, early_stop = true, collect = true, do_bmc = true, do_ic3 = false;
    }
    if (i > levels) break;
    last_phase = phase;
    // The layer's restriction, made where a search takes it.
    auto restriction_of = [&, layer = i, restricted = phase]() -> Node* {
      if (restricted == 0) return ExprMgr_not(em, at_least(layer + 1));
      return restricted == 1 ? at_least(layer + 1) : nullptr;
    };
    if (phase == 0) {
      std::snprintf(text, sizeof text, "(%d)", i);
    } else if (phase == 1) {
      std::snprintf(text, sizeof text, "(>%d)", i);
    } else {
      std::snprintf(text, sizeof text, "(any)");
    }
    if (quiet(env)) say(env, text);
    bool productive = false;
    if (do_bmc) {
      Prop_set_status(temp, Prop_Unchecked);
      int reached = K;
      // Without a limit on the layers, an invariant takes every layer at
      // once, each configuration found made minimal.
      Node* found = nullptr;
      if (!ltl && phase == 0 && levels >= n) {
        // A second sweep of the same bounds would find everything blocked.
        const bool swept = swept_start == start && swept_bound == K;
        bool closed = false;
        found =
            swept ? ExprMgr_false(em) : find_minimal_violations_invar(env, temp, &blocking, start, K, params, &closed);
        if (found != nullptr) {
          i = m = levels;
          swept_start = start, swept_bound = K;
          region_closed = region_closed || closed;
        }
      }
      if (found == nullptr) {
        Node* restriction = restriction_of();
        if (restriction != nullptr && ExprMgr_is_false(em, restriction)) {
          found = ExprMgr_false(em);  // no assignment lies in it
        } else if (ltl) {
          found = param_find_sol_ltl_zigzag(env, temp, &reached, &blocking, restriction, params, !collect, early_stop);
        } else {
          found = find_mcs_qsol_bmc_invar_int(env, temp, &blocking, restriction, start, K, params, !collect);
        }
      }
      lowest = std::min(lowest, reached);
      if (found != nullptr && !ExprMgr_is_false(em, found)) {
        productive = true;
        if (collect) region = ExprMgr_or(em, region, found);
      }
    }
    if (do_ic3) {
      if (!quiet(env)) StreamMgr_print_output(streams_of(env), "\nPARAM-LTL: IC3 check started.\n");
      Prop_set_status(temp, Prop_Unchecked);
      // After a minimal sweep every violation up to the bound lies in the
      // region, so an invariant that the region makes inductive holds
      // outside it; IC3 decides the rest. K-liveness on unbounded variables
      // is held to the bound reached.
      if (!ltl && swept_bound == K && (region_closed || param_region_inductive(env, region, temp, params))) {
        Prop_set_status(temp, Prop_True);
      } else {
        param_region_ic3_closure(env, region, temp, params, 0, smt_closure, K);
      }
      if (Prop_get_status(temp) == Prop_True) {
        if (!quiet(env)) StreamMgr_print_output(streams_of(env), "\nPARAM-LTL: No more solutions.\n");
      } else if (Prop_get_status(temp) != Prop_False) {
        // Neither proved nor refuted: growing the bound would not end.
        failed = true;
        break;
      } else {
        productive = true;
        if (quiet(env)) {
          say(env, "+");
        } else {
          StreamMgr_print_output(streams_of(env), "\nPARAM-LTL: Uncomplete results, increasing K to %d.\n", K + 3);
        }
        if (grow_k) {
          K += 3;
          start = lowest;
        }
        if (quiet(env)) {
          std::snprintf(text, sizeof text, "\n>>[k%d]: ", K);
          say(env, text);
        }
      }
    }
    p = c;
    if (productive) ++c;
  }
  on_error.dismiss();
  if (quiet(env)) say(env, "]\n");
  Bmc_opt_set_length(opt_handler(env), K);
  Prop_destroy(temp);
  if (failed) {
    StreamMgr_print_error(streams_of(env), "The IC3 check of the region's completeness ended without a verdict: no region.\n");
    return nullptr;
  }
  return ExprMgr_not(em, param_negate_params(env, region, params));
}
