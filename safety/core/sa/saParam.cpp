// Parametric cut sets (see saParam.h): the parameter layer, the parametric
// property, the region and its translation into cut sets. Both walks over
// the region use an explicit stack and memo tables keyed by node (and
// polarity), so each node of the expression DAG is translated once.
#include "safety/core/sa/saParam.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/exprSymb.h"
#include "engines/core/param/Param.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saModularFt.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr char kModelClass[] = "Model Class";
constexpr char kSource[] = "core/sa/saParam";

[[noreturn]] void invalid_code(PellumEnv* env, int line, const char* where) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n", kSource,
                          line, where);
}

void flush(PellumEnv* env) {
  std::fflush(StreamMgr_get_output_stream(streams_of(env)));
  std::fflush(StreamMgr_get_error_stream(streams_of(env)));
}

// The negation of a region over parameters and constants, in negation
// normal form, every parameter replaced by the negation of its mapped
// expression: in one walk, each node of the region's DAG taken once per
// polarity (pos: the node as it stands in the region, before the negation).
Node* negate_and_substitute(PellumEnv* env, Node* r, const SaParamMap& map) {
  NodeMgr* nm = nodes_of(env);
  ExprMgr* em = exprs_of(env);
  std::unordered_map<std::uintptr_t, Node*> memo;
  auto key = [](Node* n, bool pos) { return reinterpret_cast<std::uintptr_t>(n) | (pos ? 0u : 1u); };
  // A leaf as it stands at polarity pos, negated and substituted.
  auto leaf = [&](Node* n, bool pos) -> Node* {
    Node* negated = nullptr;
    if (auto mapped = map.find(n); mapped != map.end()) {
      negated = ExprMgr_not(em, mapped->second);
    } else if (node_get_type(n) == FALSEEXP) {
      negated = ExprMgr_true(em);
    } else if (node_get_type(n) == TRUEEXP) {
      negated = ExprMgr_false(em);
    } else {
      invalid_code(env, 996, "translate_param_to_hvar_region");
    }
    return pos ? negated : ExprMgr_not(em, negated);
  };
  std::vector<std::pair<Node*, bool>> stack{{r, true}};
  while (!stack.empty()) {
    auto [n, pos] = stack.back();
    if (memo.count(key(n, pos)) != 0) {
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(n);
    if (t == AND || t == OR || t == NOT) {
      const bool child_pos = t == NOT ? !pos : pos;
      bool pushed = false;
      Node* kids[2] = {car(n), t == NOT ? nullptr : cdr(n)};
      // Pushed right first so that the left is done first.
      for (int i = 1; i >= 0; --i) {
        if (kids[i] != nullptr && memo.count(key(kids[i], child_pos)) == 0) {
          stack.emplace_back(kids[i], child_pos);
          pushed = true;
        }
      }
      if (pushed) continue;
      stack.pop_back();
      if (t == NOT) {
        memo[key(n, pos)] = memo[key(car(n), child_pos)];
      } else {
        // The conjunction of the normal form becomes a disjunction in its
        // negation, and the other way round.
        const bool conj = (t == AND) == pos;
        memo[key(n, pos)] = NodeMgr_find_node(nm, conj ? OR : AND, memo[key(car(n), pos)], memo[key(cdr(n), pos)]);
      }
      continue;
    }
    stack.pop_back();
    memo[key(n, pos)] = leaf(n, pos);
  }
  return memo[key(r, true)];
}

void remove_param_layer(PellumEnv* env, bool smt) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbLayer* layer = SymbTable_get_layer(st, kSaParamLayer);
  if (layer == nullptr) return;
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  QsolEnc* qenc = QsolEnc_get_global(env);
  if (smt && qenc != nullptr && BaseEnc_layer_occurs(qenc, kSaParamLayer)) QsolEnc_remove_layer(qenc, kSaParamLayer);
  if (BaseEnc_layer_occurs(enc, kSaParamLayer)) BaseEnc_remove_layer(enc, kSaParamLayer);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, kSaParamLayer)) BaseEnc_remove_layer(bool_enc, kSaParamLayer);
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  if (traces != nullptr && TraceMgr_has_layer(traces, kSaParamLayer)) TraceMgr_unregister_layer(traces, kSaParamLayer);
  SymbTable_remove_layer(st, layer);
}

std::vector<Node*> seq_items(NodeSeq* vars) {
  std::vector<Node*> items;
  if (vars == nullptr) return items;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    items.push_back(NodeSeq_get_elem_at(vars, it));
  }
  return items;
}

// The literal's failure variable (under any stacked negations).
Node* literal_var(Node* l) {
  while (node_get_type(l) == NOT) l = car(l);
  return l;
}

int literal_position(PellumEnv* env, Node* l) {
  if (!Sa_opt_is_tressel_mode(opt_handler(env)) && !Sa_opt_get_ferlan(opt_handler(env))) {
    invalid_code(env, 1101, "cut_cmp");
  }
  SaTask* task = Sa_get_task(env);
  const std::string text = sa_sprint(env, literal_var(l));
  return task == nullptr ? 0 : task->var_number(text.c_str());
}

}  // namespace

SymbLayer* create_param_layer(PellumEnv* env, NodeSeq* vars, bool happened, Olist* params, SaParamMap* map) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  ExprMgr* em = exprs_of(env);
  SymbLayer* layer = SymbTable_create_layer(st, kSaParamLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(st, kSaParamLayer, kModelClass);
  auto declare = [&](const char* prefix) {
    Node* p = SymbTable_get_fresh_symbol(st, prefix);
    SymbLayer_declare_frozen_var(layer, p, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    Olist_append(params, p);
    return p;
  };
  for (Node* fv : seq_items(vars)) {
    Node* failed = sa_away_from_nominal_expr(env, fv);
    (*map)[declare("sa_param_fault_disabled")] = ExprMgr_not(em, failed);
    if (happened) (*map)[declare("sa_param_fault_happened")] = failed;
  }
  return layer;
}

Prop* build_param_property(PellumEnv* env, Prop* prop, bool temporal, bool happened, NodeSeq* vars, Olist* params) {
  ExprMgr* em = exprs_of(env);
  NodeMgr* nm = nodes_of(env);
  Node* k = ExprMgr_true(em);
  OlistIter pit = Olist_first(params);
  for (Node* fv : seq_items(vars)) {
    Node* d = static_cast<Node*>(OlistIter_element(pit));
    pit = OlistIter_next(pit);
    Node* failed = sa_away_from_nominal_expr(env, fv);
    Node* term = ExprMgr_implies(em, failed, ExprMgr_not(em, d));
    if (Prop_get_type(prop) != Prop_Invar && temporal) term = NodeMgr_find_node(nm, OP_GLOBAL, term, nullptr);
    k = ExprMgr_and(em, k, term);
    if (happened) {
      Node* h = static_cast<Node*>(OlistIter_element(pit));
      pit = OlistIter_next(pit);
      k = ExprMgr_and(em, k, ExprMgr_implies(em, h, failed));
      k = ExprMgr_and(em, k, ExprMgr_xor(em, d, h));
    }
  }
  Node* expr = ExprMgr_implies(em, k, ExprMgr_not(em, Prop_get_expr_core(prop)));
  Prop* q = Prop_create_with_type(env, expr, Prop_get_type(prop));
  Prop_set_scalar_sexp_fsm(q, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(q, Prop_get_bool_sexp_fsm(prop));
  return q;
}

namespace {

// The cut sets of a disjunction of conjunctions, gathered a set at a time
// (open, add its literals, close or drop it), then sorted and kept minimal.
class CutSetGathering {
 public:
  explicit CutSetGathering(PellumEnv* env) : env_(env) {}

  // A literal's position among the task's variables, looked up once (a
  // lookup prints its name), and its number among the literals met.
  struct Literal {
    int position;
    std::uint32_t number;
  };
  Literal literal(Node* l) {
    auto it = literals_.find(l);
    if (it == literals_.end()) {
      const Literal fresh{literal_position(env_, l), static_cast<std::uint32_t>(literals_.size())};
      it = literals_.emplace(l, fresh).first;
    }
    return it->second;
  }

  void open() { placed_.clear(); }
  void add(Node* l) { add(l, literal(l)); }
  // `known` is literal(l).
  void add(Node* l, Literal known) { placed_.push_back({known.position, l, known.number}); }
  void close() {
    // Each literal once.
    std::sort(placed_.begin(), placed_.end());
    placed_.erase(std::unique(placed_.begin(), placed_.end()), placed_.end());
    SaParamCutSet& cs = list_.emplace_back();
    cs.reserve(placed_.size());
    key_at_.push_back(keys_.size());
    for (const Placed& p : placed_) {
      cs.push_back(p.l);
      keys_.push_back(p.position);
      numbers_.push_back(p.number);
    }
  }
  SaParamCutSets finish();

 private:
  struct Placed {
    int position;
    Node* l;
    std::uint32_t number;
    // By position, literals of one position by address.
    bool operator<(const Placed& o) const { return position != o.position ? position < o.position : l < o.l; }
    bool operator==(const Placed& o) const { return l == o.l; }
  };

  PellumEnv* env_;
  std::unordered_map<Node*, Literal> literals_;
  SaParamCutSets list_;
  // The sets' literal positions, in the order of their literals, one run
  // per set in one array (the sort of the sets compares these), and their
  // literals' numbers beside them.
  std::vector<int> keys_;
  std::vector<std::uint32_t> numbers_;
  std::vector<std::size_t> key_at_;
  std::vector<Placed> placed_;  // the open set's
};

SaParamCutSets CutSetGathering::finish() {
  SaParamCutSets& list = list_;
  std::vector<int>& keys = keys_;
  std::vector<std::uint32_t>& numbers = numbers_;
  std::vector<std::size_t>& key_at = key_at_;
  key_at.push_back(keys.size());
  // By size, then by positions (stable: equal sets keep their order).
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t na = key_at[a + 1] - key_at[a], nb = key_at[b + 1] - key_at[b];
    if (na != nb) return na < nb;
    return std::lexicographical_compare(keys.begin() + static_cast<std::ptrdiff_t>(key_at[a]),
                                        keys.begin() + static_cast<std::ptrdiff_t>(key_at[a + 1]),
                                        keys.begin() + static_cast<std::ptrdiff_t>(key_at[b]),
                                        keys.begin() + static_cast<std::ptrdiff_t>(key_at[b + 1]));
  });
  // A cut set holding every literal of a shorter one adds nothing to the
  // union (a region's clauses need not be minimal): only minimal ones stay.
  // Each set kept is listed under its literal that the fewest sets hold
  // (a literal most sets hold would list most of them under it): only the
  // sets listed under one of a new set's literals can lie inside it, each
  // tested by a merge of the two lists of literal numbers, sorted, once its
  // literals' bits (a bit of 64 per literal, by number) are among the new
  // set's. The kept sets' sorted numbers lie in one array, a run per set.
  std::vector<std::size_t> holding(literals_.size(), 0);  // per literal, the sets holding it
  for (std::uint32_t k : numbers) ++holding[k];
  SaParamCutSets minimal;
  minimal.reserve(list.size());
  std::vector<std::uint32_t> kept_numbers;
  std::vector<std::size_t> kept_at{0};
  std::vector<std::uint64_t> bits;  // each kept set's bits
  std::vector<std::vector<std::size_t>> listed_under(literals_.size());
  bool empty_kept = false;
  std::vector<std::uint32_t> lits;
  for (std::size_t i : order) {
    SaParamCutSet& cs = list[i];
    lits.assign(numbers.begin() + static_cast<std::ptrdiff_t>(key_at[i]),
                numbers.begin() + static_cast<std::ptrdiff_t>(key_at[i + 1]));
    std::sort(lits.begin(), lits.end());
    std::uint64_t mine = 0;
    for (std::uint32_t k : lits) mine |= std::uint64_t{1} << (k % 64);
    bool subsumed = empty_kept;
    for (std::size_t j = 0; j < lits.size() && !subsumed; ++j) {
      for (std::size_t m : listed_under[lits[j]]) {
        const auto first = kept_numbers.begin() + static_cast<std::ptrdiff_t>(kept_at[m]);
        const auto last = kept_numbers.begin() + static_cast<std::ptrdiff_t>(kept_at[m + 1]);
        if ((bits[m] & ~mine) == 0 && std::includes(lits.begin(), lits.end(), first, last)) {
          subsumed = true;
          break;
        }
      }
    }
    if (subsumed) continue;
    empty_kept = empty_kept || cs.empty();
    if (!lits.empty()) {
      std::uint32_t key = lits.front();
      for (std::uint32_t k : lits)
        if (holding[k] < holding[key]) key = k;
      listed_under[key].push_back(bits.size());
    }
    kept_numbers.insert(kept_numbers.end(), lits.begin(), lits.end());
    kept_at.push_back(kept_numbers.size());
    bits.push_back(mine);
    minimal.push_back(std::move(cs));
  }
  return minimal;
}

// What a region run hands its computation: the parametric property, the
// parameters and their map, the algorithm, and whether the event is out of
// reach anyway (the region is then TRUE, with no engine run).
struct ParamRun {
  Prop* q;
  Olist* params;
  const SaParamMap& map;
  int algorithm;
  bool trivially_true;
};

// The parameter layer around `compute(run, &t1)`, which runs the engine,
// notes the time in t1 and turns the region into its result, between the
// two lines of translate_param_to_hvar_region. The layer is gone when this
// returns.
template <class Compute>
void with_param_region(PellumEnv* env, Prop* prop, NodeSeq* vars, bool happened, bool smt, bool ltl_algorithm,
                       Compute&& compute) {
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  StreamMgr* streams = streams_of(env);
  if (Prop_get_type(prop) == Prop_Ltl) smt = true;
  const long t0 = EnvTimers_cpu_time_ms();
  StreamMgr_print_output(streams, "Computing parameter region...");
  flush(env);
  // A layer left by a run that an error stopped goes first.
  remove_param_layer(env, true);
  Olist* params = Olist_create();
  SaParamMap map;
  create_param_layer(env, vars, happened, params, &map);
  Prop* q = nullptr;
  long t1 = t0;
  auto clean = [&] {
    if (q != nullptr) Prop_destroy(q);
    Olist_destroy(params);
    remove_param_layer(env, smt);
  };
  {
    const ScopeExit cleanup(clean);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), kSaParamLayer);
    BaseEnc_commit_layer(enc, kSaParamLayer);
    QsolEnc* qenc = QsolEnc_get_global(env);
    if (smt && qenc != nullptr && !BaseEnc_layer_occurs(qenc, kSaParamLayer)) {
      QsolEnc_commit_layer(qenc, kSaParamLayer);
    }
    q = build_param_property(env, prop, true, happened, vars, params);
    // The SMT engine's parametric IC3 is not available: the SMT road
    // enumerates with SMT bounded model checking and closes with SMT IC3.
    const int algorithm = (ltl_algorithm || Prop_get_type(prop) == Prop_Ltl) ? (smt ? 5 : 3) : (smt ? 5 : 0);
    // An event that is never reachable (the property is TRUE) needs no
    // engine: every parameter value keeps it away.
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    const bool trivially_true = ExprMgr_is_false(exprs_of(env), Prop_get_flattened_expr(prop, st)) ||
                                ExprMgr_is_true(exprs_of(env), Prop_get_expr_core(q));
    compute(ParamRun{q, params, map, algorithm, trivially_true}, &t1);
  }
  const long t2 = EnvTimers_cpu_time_ms();
  StreamMgr_print_output(streams, "DONE (total: %.2f, param: %.2f, bdd: %.2f)\n", (t2 - t0) / 1000.0,
                         (t1 - t0) / 1000.0, (t2 - t1) / 1000.0);
  flush(env);
}

constexpr std::uint32_t kRegionFlags = PARAM_AS_GIVEN | PARAM_MONOTONIC | PARAM_BOUNDED_FLAG;

Node* region_of(PellumEnv* env, const ParamRun& run, int bound, bool final_flag) {
  if (run.trivially_true) return ExprMgr_true(exprs_of(env));
  return Param_compute_region(env, run.q, run.params, run.algorithm, kRegionFlags, bound > 0 ? bound : 0,
                              final_flag ? 1 : 0);
}

}  // namespace

Node* translate_param_to_hvar_region(PellumEnv* env, Prop* prop, NodeSeq* vars, bool happened, int bound, bool smt,
                                     bool ltl_algorithm, bool final_flag) {
  Node* result = nullptr;
  with_param_region(env, prop, vars, happened, smt, ltl_algorithm, [&](const ParamRun& run, long* t1) {
    Node* region = region_of(env, run, bound, final_flag);
    *t1 = EnvTimers_cpu_time_ms();
    if (region != nullptr) result = negate_and_substitute(env, region, run.map);
  });
  return result;
}

std::optional<SaParamCutSets> translate_param_to_hvar_cut_sets(PellumEnv* env, Prop* prop, NodeSeq* vars, bool happened,
                                                               int bound, bool smt, bool ltl_algorithm,
                                                               bool final_flag) {
  std::optional<SaParamCutSets> result;
  Node* g = nullptr;
  with_param_region(env, prop, vars, happened, smt, ltl_algorithm, [&](const ParamRun& run, long* t1) {
    if (run.trivially_true || run.algorithm != 0) {
      Node* region = region_of(env, run, bound, final_flag);
      *t1 = EnvTimers_cpu_time_ms();
      if (region != nullptr) g = negate_and_substitute(env, region, run.map);
      return;
    }
    ParamClauses clauses;
    const bool obtained =
        param_region_ic3_circuit_clauses(env, run.q, run.params, kRegionFlags, bound > 0 ? bound : 0, &clauses);
    *t1 = EnvTimers_cpu_time_ms();
    if (obtained) result = cutsets_of_region_clauses(env, clauses, run.map);
  });
  if (g != nullptr) result = cutsets_from_expr(env, g);
  return result;
}

bdd_ptr param_happened_region_bdd(PellumEnv* env, Prop* prop, NodeSeq* vars) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SexpFsm* sexp = Prop_get_scalar_sexp_fsm(prop) != nullptr ? Prop_get_scalar_sexp_fsm(prop)
                                                            : PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (sexp == nullptr || enc == nullptr || Prop_get_type(prop) != Prop_Invar ||
      SymbTable_contains_infinite_precision_vars(st)) {
    return nullptr;
  }
  Node* tle = Prop_get_flattened_expr(prop, st);
  if (expr_st::depends_on_inputs_or_next(st, tle, nullptr)) return nullptr;
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  StreamMgr* streams = streams_of(env);
  const long t0 = EnvTimers_cpu_time_ms();
  StreamMgr_print_output(streams, "Computing parameter region...");
  flush(env);
  NodeSeq* listed = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  get_failure_variables(enc, is_failure_var, &listed, &fcube_ptr, &nfcube_ptr);
  const std::unique_ptr<NodeSeq, void (*)(NodeSeq*)> owned(listed, NodeSeq_destroy);
  const BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  // The machine of the property: on the bounded roads the monitors of the
  // analysis (history variables) are in its scalar machine only.
  const std::unique_ptr<BddFsm, void (*)(BddFsm*)> fsm(
      FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), enc, sexp, get_partition_method(env)),
      BddFsm_destroy);
  // Layer by layer of reachability, a frontier state whose configuration is
  // already among those found left out.
  bdd_ptr f = bdd_false(dd);
  layered_reachability(env, fsm.get(), tle, vars != nullptr ? vars : listed, nfcube.get(), &f, false, SA_PRUNE_PRIMES);
  const long t1 = EnvTimers_cpu_time_ms();
  StreamMgr_print_output(streams, "DONE (total: %.2f, param: %.2f, bdd: %.2f)\n", (t1 - t0) / 1000.0,
                         (t1 - t0) / 1000.0, 0.0);
  flush(env);
  return f;
}

std::optional<SaCubeSet> param_region_cover_by_structure(PellumEnv* env, Prop* prop, NodeSeq* vars) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SexpFsm* sexp = Prop_get_scalar_sexp_fsm(prop) != nullptr ? Prop_get_scalar_sexp_fsm(prop)
                                                            : PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (sexp == nullptr || enc == nullptr || Prop_get_type(prop) != Prop_Invar ||
      SymbTable_contains_infinite_precision_vars(st) || vars == nullptr || NodeSeq_is_empty(vars)) {
    return std::nullopt;
  }
  Node* tle = Prop_get_flattened_expr(prop, st);
  if (expr_st::depends_on_inputs_or_next(st, tle, nullptr)) return std::nullopt;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
    if (!SymbTable_is_var_bool(st, NodeSeq_get_elem_at(vars, it))) return std::nullopt;
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const long t0 = EnvTimers_cpu_time_ms();
  NodeSeq* listed = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  get_failure_variables(enc, is_failure_var, &listed, &fcube_ptr, &nfcube_ptr);
  const std::unique_ptr<NodeSeq, void (*)(NodeSeq*)> owned(listed, NodeSeq_destroy);
  const BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  if (NodeSeq_get_length(listed) != NodeSeq_get_length(vars)) return std::nullopt;
  for (NodeSeqIter a = NodeSeq_get_first_iter(listed), b = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(a);
       a = NodeSeqIter_get_next(a), b = NodeSeqIter_get_next(b)) {
    if (NodeSeq_get_elem_at(listed, a) != NodeSeq_get_elem_at(vars, b)) return std::nullopt;
  }
  const std::unique_ptr<BddFsm, void (*)(BddFsm*)> fsm(
      FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), enc, sexp, get_partition_method(env)),
      BddFsm_destroy);
  BddHandle machine(dd, BddFsm_get_reachable_states(fsm.get()));
  machine = machine & BddHandle(dd, BddFsm_get_state_constraints(fsm.get()));
  machine = machine & BddHandle(dd, BddEnc_get_state_frozen_input_vars_mask(enc));
  const std::optional<SaModularAnswer> answer = sa_modular_fault_tree(
      env, enc, tle, machine.get(), fcube.get(), nfcube.get(), Sa_get_task(env), {.negations = false});
  if (!answer || answer->too_large || !sa_primes_listed_by_bits(enc, answer->cut_sets.get(), vars)) return std::nullopt;
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_output(streams, "Computing parameter region...");
  const long t1 = EnvTimers_cpu_time_ms();
  StreamMgr_print_output(streams, "DONE (total: %.2f, param: %.2f, bdd: %.2f)\n", (t1 - t0) / 1000.0,
                         (t1 - t0) / 1000.0, 0.0);
  flush(env);
  return sa_prime_cubes_of_minimal(enc, answer->cut_sets.get(), vars);
}

Node* sa_param_negated_region(PellumEnv* env, Node* region, const SaParamMap& map) {
  return negate_and_substitute(env, region, map);
}

SaParamCutSets cutsets_of_region_clauses(PellumEnv* env, const ParamClauses& clauses, const SaParamMap& map) {
  // A clause's negation is the conjunction of its literals negated (a
  // parameter p stands as !map[p], !p as !!map[p]), which the walk of
  // cutsets_from_expr takes as they are unless one is a constant, a
  // conjunction or a disjunction: those, and a parameter not mapped (an
  // internal error), take the expression.
  // Each parameter's literal, of either sign, is worked out the first time
  // it is met (the clauses name a few hundred parameters tens of thousands
  // of times), in the order the literals are met.
  ExprMgr* em = exprs_of(env);
  CutSetGathering gathering(env);
  struct Known {
    Node* l;
    CutSetGathering::Literal literal;
  };
  std::unordered_map<Node*, std::array<std::optional<Known>, 2>> known;
  for (const ParamClause& clause : clauses) {
    gathering.open();
    for (const auto& [p, negated] : clause) {
      std::optional<Known>& k = known[p][negated ? 1 : 0];
      if (!k) {
        const auto mapped = map.find(p);
        Node* l = mapped == map.end() ? nullptr : ExprMgr_not(em, mapped->second);
        if (l != nullptr && negated) l = ExprMgr_not(em, l);
        const int t = l == nullptr ? AND : node_get_type(l);
        if (t == AND || t == OR || t == TRUEEXP || t == FALSEEXP)
          return cutsets_from_expr(env, negate_and_substitute(env, Param_region_of_clauses(env, clauses), map));
        k = Known{l, gathering.literal(l)};
      }
      gathering.add(k->l, k->literal);
    }
    gathering.close();
  }
  return gathering.finish();
}

SaParamCutSets cutsets_from_expr(PellumEnv* env, Node* g) {
  if (g == nullptr || node_get_type(g) == FALSEEXP) return {};
  CutSetGathering gathering(env);
  std::vector<Node*> stack{g}, inner;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (node_get_type(n) == OR) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      continue;
    }
    // A TRUE conjunct says nothing; a cut set holding FALSE is empty of
    // configurations.
    gathering.open();
    bool holds_false = false;
    inner.assign(1, n);
    while (!inner.empty()) {
      Node* m = inner.back();
      inner.pop_back();
      const int t = node_get_type(m);
      if (t == AND) {
        inner.push_back(cdr(m));
        inner.push_back(car(m));
      } else if (t == FALSEEXP) {
        holds_false = true;
        break;
      } else if (t != TRUEEXP) {
        gathering.add(m);
      }
    }
    if (!holds_false) gathering.close();
  }
  return gathering.finish();
}

Node* substitute_params(PellumEnv* env, Node* e, const SaParamMap& map) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  if (t == DOT || t == ATOM) {
    auto it = map.find(e);
    return it == map.end() ? e : it->second;
  }
  if (t == NUMBER || car(e) == nullptr) return e;
  return NodeMgr_find_node(nodes_of(env), t, substitute_params(env, car(e), map), substitute_params(env, cdr(e), map));
}
