// Ordering records and the ordering analysis.
//
// For a minimal cut set with events e1..en, every pair (ea, eb) gets an
// order variable that records whether ea occurred before, after or together
// with eb on the way to the top-level event. A comparison module, composed
// synchronously with the model, holds them: an auxiliary variable per pair
// latches the relation at the first step where either event holds, the
// order variable reads it off ("simult" while neither has occurred), and a
// comparison variable per pair states the relation that a free position
// 1..n per event (its consistency variable) gives, so that the comparison
// variables range exactly over the orders that ranks can realise. The
// reachable states where the event holds with all failures present give the
// possible values of the order variables; the cyclic (inconsistent) values
// are added as don't-cares, the other variables abstracted away, and the
// prime implicants of what remains, made irredundant over the consistent
// values, are the ordering scenarios that become priority-AND gates of a
// dynamic fault tree.
#include "safety/core/sa/fmea/fmeaOrder.h"

#include <cstdio>
#include <memory>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/fault_ext/task/TaskMonitors.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFaultTree.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/fmea/fmeaOrder";

struct Tables {
  std::vector<OrderingRecord> order_records;
  std::vector<Node*> consistency_records;
};
std::unique_ptr<Tables> g_tables;

std::string printed(PellumEnv* env, Node* n) { return n == nullptr ? std::string() : sa_sprint(env, n); }

// A fresh identifier: the text made by format(counter), the counter
// incremented before each attempt until the symbol table does not declare
// the name.
template <class Format>
Node* fresh_name(SymbTable* st, int* counter, Format format) {
  PellumEnv* env = SymbTable_get_environment(st);
  while (true) {
    ++*counter;
    char buf[1024];
    PELLUM_CHECK_SNPRINTF(format(buf, sizeof buf, *counter), sizeof buf, kSource);
    Node* name = string2dot_node(env, buf);
    if (!SymbTable_is_symbol_declared(st, name)) return name;
  }
}

int g_consistency_counter = 0;

}  // namespace

void ordering_tables_create() { g_tables = std::make_unique<Tables>(); }
void ordering_tables_free() { g_tables.reset(); }
bool ordering_tables_exist() { return g_tables != nullptr; }
void ordering_add_record(const OrderingRecord& record) {
  if (g_tables) g_tables->order_records.push_back(record);
}
void ordering_add_consistency(Node* var) {
  if (g_tables) g_tables->consistency_records.push_back(var);
}

bool ordering_record_lookup(PellumEnv* env, const char* order_name, std::string* name1,
                            std::string* value1, std::string* name2, std::string* value2) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order) != order_name) continue;
    *name1 = r.name1;
    *value1 = r.value1;
    *name2 = r.name2;
    *value2 = r.value2;
    return true;
  }
  return false;
}

bool ordering_is_order_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order) == name || printed(env, r.order_aux) == name) return true;
  }
  return false;
}

bool ordering_is_comparison_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.comparison_aux) == name) return true;
  }
  return false;
}

bool ordering_is_aux_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (Node* c : g_tables->consistency_records) {
    if (printed(env, c) == name) return true;
  }
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order_aux) == name || printed(env, r.comparison_aux) == name) return true;
  }
  return false;
}

Node* generate_fresh_consistency_aux_name(SymbTable* st, const char* name, const char* value) {
  const std::string n = str_dots_to_underscores(name);
  const std::string v = str_dots_to_underscores(value);
  return fresh_name(st, &g_consistency_counter, [&](char* buf, std::size_t size, int counter) {
    return std::snprintf(buf, size, "%s_#_%s_#_%d_%s", n.c_str(), v.c_str(), counter, "consistency_aux");
  });
}

Node* generate_fresh_order_variable_name(SymbTable* st, const char* name1, const char* value1,
                                         const char* name2, const char* value2, int* counter,
                                         const char* suffix) {
  const std::string n1 = str_dots_to_underscores(name1), v1 = str_dots_to_underscores(value1);
  const std::string n2 = str_dots_to_underscores(name2), v2 = str_dots_to_underscores(value2);
  return fresh_name(st, counter, [&](char* buf, std::size_t size, int c) {
    return std::snprintf(buf, size, "%s_#_%s_#_%s_#_%s_#_%d_%s", n1.c_str(), v1.c_str(), n2.c_str(),
                         v2.c_str(), c, suffix);
  });
}

int compute_consistent_orderings(PellumEnv* env, bdd_ptr input, NodeSeq* /*ignored*/, bdd_ptr comparison_cube,
                                 bdd_ptr* consistent, bdd_ptr* inconsistent) {
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // K: every comparison variable agrees with its order variable.
  Node* k_expr = sa_make_true(nm);
  if (g_tables) {
    for (const OrderingRecord& r : g_tables->order_records) {
      k_expr = sa_make_and(nm, k_expr, sa_make_equal(nm, r.comparison_aux, r.order));
    }
  }
  const BddHandle k_full(dd, BddEnc_expr_to_bdd(enc, k_expr, nullptr));
  bdd_ptr others_ptr = nullptr;
  get_failure_variables(enc, is_order_or_comparison_var, nullptr, nullptr, &others_ptr);
  const BddHandle others(dd, others_ptr);
  const BddHandle both = BddHandle::share(dd, input) & k_full.exists(others);
  *consistent = bdd_forsome(dd, both.get(), comparison_cube);
  *inconsistent = bdd_not(dd, *consistent);
  return 0;
}

namespace {

constexpr char kComparisonLayer[] = "_COMPARISON_LAYER_";
constexpr char kModelClass[] = "Model Class";

int g_order_aux_counter = 0;
int g_order_counter = 0;
int g_comparison_counter = 0;
int g_module_counter = 0;

void step(PellumEnv* env, const char* text) {
  StreamMgr_print_output(streams_of(env), "%s", text);
  StreamMgr_flush_streams(streams_of(env));
}

void done(PellumEnv* env, int count = -1, const char* what = nullptr) {
  if (what == nullptr) {
    StreamMgr_print_output(streams_of(env), "done!\n");
  } else {
    StreamMgr_print_output(streams_of(env), "done! [#%d %s]\n", count, what);
  }
  StreamMgr_flush_streams(streams_of(env));
}

// Sets vars_order_type to its kind without bit interleaving for its
// lifetime.
class OrderKindWithoutInterleaving {
 public:
  explicit OrderKindWithoutInterleaving(PellumEnv* env) : env_(env), saved_(get_vars_order_type(env)) {
    switch (saved_) {
      case VARS_ORD_INPUTS_BEFORE_BI: set_vars_order_type(env, VARS_ORD_INPUTS_BEFORE); break;
      case VARS_ORD_INPUTS_AFTER_BI: set_vars_order_type(env, VARS_ORD_INPUTS_AFTER); break;
      case VARS_ORD_TOPOLOGICAL_BI: set_vars_order_type(env, VARS_ORD_TOPOLOGICAL); break;
      default: break;
    }
  }
  ~OrderKindWithoutInterleaving() { set_vars_order_type(env_, saved_); }
  OrderKindWithoutInterleaving(const OrderKindWithoutInterleaving&) = delete;
  OrderKindWithoutInterleaving& operator=(const OrderKindWithoutInterleaving&) = delete;

 private:
  PellumEnv* env_;
  int saved_;
};

// Removes the comparison layer from the encodings, the trace manager and
// the symbol table, when it exists.
void remove_comparison_layer(PellumEnv* env, BddEnc* enc) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  SymbLayer* layer = SymbTable_get_layer(st, kComparisonLayer);
  if (layer == nullptr) return;
  if (BaseEnc_layer_occurs(enc, kComparisonLayer)) BaseEnc_remove_layer(enc, kComparisonLayer);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, kComparisonLayer)) {
    BaseEnc_remove_layer(bool_enc, kComparisonLayer);
  }
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  if (traces != nullptr && TraceMgr_has_layer(traces, kComparisonLayer)) {
    TraceMgr_unregister_layer(traces, kComparisonLayer);
  }
  SymbTable_remove_layer(st, layer);
}

// The analysis of one cut set: its comparison layer, product machine and
// BDDs, released (and the layer removed) however the analysis ends.
class CutSetAnalysis {
 public:
  CutSetAnalysis(PellumEnv* env, BddFsm* fsm) : env_(env), fsm_(fsm) {
    enc_ = BddFsm_get_bdd_encoding(fsm);
    dd_ = BddEnc_get_dd_manager(enc_);
    st_ = BaseEnc_get_symb_table(enc_);
    nm_ = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  }
  ~CutSetAnalysis() {
    bdds_.clear();  // before the machine and the layer its diagrams are over
    if (product_ != nullptr) BddFsm_destroy(product_);
    if (fo_vars_ != nullptr) NodeSeq_destroy(fo_vars_);
    if (order_vars_ != nullptr) NodeSeq_destroy(order_vars_);
    remove_comparison_layer(env_, enc_);
    ordering_tables_free();
  }
  CutSetAnalysis(const CutSetAnalysis&) = delete;
  CutSetAnalysis& operator=(const CutSetAnalysis&) = delete;

  // Analyses the cut set's events; *out receives its dynamic tree. 0, or
  // the printer's result.
  int run(Node* tle, const SaLiteralList& events, FaultTree* child, FaultTree** out, int* cfg_counter,
          int* gate_counter);

 private:
  // Keeps the reference of b until the analysis ends; lends b.
  bdd_ptr keep(bdd_ptr b) {
    bdds_.emplace_back(dd_, b);
    return b;
  }
  // Replaces a kept BDD by another (the old one is released).
  void replace(bdd_ptr* slot, bdd_ptr b) {
    for (BddHandle& k : bdds_) {
      if (k.get() == *slot) {
        k.reset(b);
        *slot = b;
        return;
      }
    }
    *slot = keep(b);
  }
  bdd_ptr exists_all_but(SaNameFilter filter, bdd_ptr s) {
    bdd_ptr others = nullptr;
    get_failure_variables(enc_, filter, nullptr, nullptr, &others);
    const BddHandle held_others(dd_, others);
    bdd_ptr r = bdd_forsome(dd_, s, others);
    return r;
  }
  void build_comparison_machine(const std::vector<Node*>& vars, const std::vector<Node*>& values,
                                const std::vector<Node*>& consistency);

  PellumEnv* env_;
  BddFsm* fsm_;
  BddEnc* enc_;
  DDMgr* dd_;
  SymbTable* st_;
  NodeMgr* nm_;
  BddFsm* product_ = nullptr;
  NodeSeq* fo_vars_ = nullptr;
  NodeSeq* order_vars_ = nullptr;
  std::vector<BddHandle> bdds_;
};

// The comparison module of the cut set, instantiated into the comparison
// layer, encoded and composed with the model's machine.
void CutSetAnalysis::build_comparison_machine(const std::vector<Node*>& vars, const std::vector<Node*>& values,
                                              const std::vector<Node*>& consistency) {
  const std::size_t n = vars.size();
  auto text = [&](Node* node) { return sa_sprint(env_, node); };
  auto holds = [&](std::size_t e) { return text(vars[e]) + " = " + text(values[e]); };
  auto absent = [&](std::size_t e) { return text(vars[e]) + " != " + text(values[e]); };
  std::string body;
  for (Node* c : consistency) body += "VAR " + text(c) + " : 1.." + std::to_string(n) + ";\n";
  std::size_t pair = 0;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b, ++pair) {
      const OrderingRecord& r = g_tables->order_records[pair];
      const std::string oa = text(r.order_aux), o = text(r.order), ca = text(r.comparison_aux);
      body += "VAR " + oa + " : {indiff, before, after, simult};\n";
      body += "ASSIGN\n  init(" + oa + ") := indiff;\n  next(" + oa + ") := case " + oa +
              " = indiff : case (" + holds(a) + " & " + absent(b) + ") : before; (" + absent(a) + " & " +
              holds(b) + ") : after; (" + holds(a) + " & " + holds(b) + ") : simult; TRUE : indiff; esac; TRUE : " +
              oa + "; esac;\n";
      body += "VAR " + o + " : {before, after, simult};\n";
      body += "ASSIGN\n  " + o + " := case " + oa + " = indiff : simult; TRUE : " + oa + "; esac;\n";
      body += "VAR " + ca + " : {before, after, simult};\n";
      body += "ASSIGN\n  " + ca + " := case " + text(consistency[a]) + " < " + text(consistency[b]) +
              " : before; " + text(consistency[a]) + " = " + text(consistency[b]) + " : simult; TRUE : after; esac;\n";
    }
  }
  char name[1024];
  PELLUM_CHECK_SNPRINTF(std::snprintf(name, sizeof name, " COMPARISON_MODULE_%d ", ++g_module_counter), sizeof name,
                        kSource);
  TaskMonitors_register_module(env_, name, body);
  SymbLayer* layer = SymbTable_get_layer(st_, kComparisonLayer);
  FlatHierarchy* fh = Compile_build_flat_hierarchy(env_, st_, layer, Compile_make_atom(env_, name), nullptr, nullptr,
                                                   false, true, false, nullptr);
  SexpFsm* sexp = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  {
    // The bits of each comparison variable stay together: interleaving the
    // bits of all the layer's variables by significance (the "_bi" order
    // kinds) makes the module's invariants exponentially larger.
    OrderKindWithoutInterleaving order_kind(env_);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc_), kComparisonLayer);
    BaseEnc_commit_layer(enc_, kComparisonLayer);
  }
  product_ = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env_, ENV_FSM_BUILDER), enc_, sexp,
                                       TransBase_get_type(BddFsm_get_trans(fsm_)));
  SexpFsm_destroy(sexp);
  BddFsm_apply_synchronous_product(product_, fsm_);
}

int CutSetAnalysis::run(Node* tle, const SaLiteralList& events, FaultTree* child, FaultTree** out,
                        int* cfg_counter, int* gate_counter) {
  // The ordering lists and the comparison layer (a layer left by an
  // analysis that an error stopped goes first).
  remove_comparison_layer(env_, enc_);
  ordering_tables_create();
  SymbTable_create_layer(st_, kComparisonLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(st_, kComparisonLayer, kModelClass);
  TraceMgr_register_layer(PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR), kComparisonLayer);

  // The events and their consistency variables.
  std::vector<Node*> vars, values, consistency;
  for (const SaLiteral& l : events) {
    Node* var = string2node(enc_, l.var.c_str());
    Node* value = nullptr;
    const OwnedNodeSeq owned_range(sa_var_values(enc_, var));
    NodeSeq* range = owned_range.get();
    for (NodeSeqIter it = NodeSeq_get_first_iter(range); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      if (sa_sprint(env_, NodeSeq_get_elem_at(range, it)) == l.value) value = NodeSeq_get_elem_at(range, it);
    }
    if (value == nullptr) PELLUM_INVALID_CODE(kSource);
    vars.push_back(var);
    values.push_back(value);
    Node* c = generate_fresh_consistency_aux_name(st_, l.var.c_str(), l.value.c_str());
    ordering_add_consistency(c);
    consistency.push_back(c);
  }
  // One ordering record per pair.
  for (std::size_t a = 0; a < events.size(); ++a) {
    for (std::size_t b = a + 1; b < events.size(); ++b) {
      const SaLiteral& x = events[a];
      const SaLiteral& y = events[b];
      OrderingRecord rec;
      rec.order_aux = generate_fresh_order_variable_name(st_, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                         y.value.c_str(), &g_order_aux_counter, "order_aux");
      rec.order = generate_fresh_order_variable_name(st_, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                     y.value.c_str(), &g_order_counter, "order");
      rec.comparison_aux = generate_fresh_order_variable_name(st_, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                              y.value.c_str(), &g_comparison_counter,
                                                              "comparison_aux");
      rec.name1 = x.var;
      rec.value1 = x.value;
      rec.name2 = y.var;
      rec.value2 = y.value;
      ordering_add_record(rec);
    }
  }
  // The machine of the model with the comparison module.
  build_comparison_machine(vars, values, consistency);

  // The analysed event: the top-level event with every failure present.
  Node* d = tle;
  for (std::size_t e = 0; e < vars.size(); ++e) d = sa_make_and(nm_, d, sa_make_equal(nm_, vars[e], values[e]));

  // Where it is reached.
  step(env_, "\nEvaluating specification ... ");
  bdd_ptr s = keep(fsm_expr_states(product_, d));
  done(env_);

  // The values of the order variables that a ranking realises.
  step(env_, "\nComputing consistent values of order variables ... ");
  bdd_ptr comparison_cube = nullptr;
  get_failure_variables(enc_, is_comparison_var, nullptr, &comparison_cube, nullptr);
  keep(comparison_cube);
  bdd_ptr input = keep(exists_all_but(is_comparison_var, s));
  bdd_ptr consistent = nullptr, inconsistent = nullptr;
  compute_consistent_orderings(env_, input, nullptr, comparison_cube, &consistent, &inconsistent);
  keep(consistent);
  keep(inconsistent);
  done(env_);

  // The inconsistent values become don't-cares.
  step(env_, "\nExtending specification with inconsistent values ... ");
  replace(&s, bdd_or(dd_, s, inconsistent));
  done(env_);

  // Only the order variables stay.
  step(env_, "\nAbstracting non-failure variables ... ");
  replace(&s, exists_all_but(is_failure_or_order_var, s));
  done(env_);
  step(env_, "\nAbstracting non-ordering variables ... ");
  replace(&s, exists_all_but(is_order_var, s));
  done(env_);

  // Prime implicants, as the prime-implicant engine computes them.
  get_failure_variables(enc_, is_failure_or_order_var, &fo_vars_, nullptr, nullptr);
  step(env_, "\nConverting final specification into add ... ");
  done(env_);
  step(env_, "\nComputing prime implicants ... ");
  SaCubeSet cubes = bdd2prime_cubes(enc_, s);
  done(env_, static_cast<int>(cubes.size()), "add cubes");
  step(env_, "\nBuilding primes set ... ");
  SaImplicantSet primes = cubes2primes_set(enc_, &cubes, fo_vars_, consistent, consistent);
  done(env_, static_cast<int>(primes.size()), "implicants");
  step(env_, "\nCalling simplification procedure ... ");
  SaImplicantSet simplified = simplify_primes_set(primes);
  done(env_, static_cast<int>(simplified.size()), "implicants");

  // Printed, then made irredundant over the consistent values and printed
  // again. The order variables alone are enough for the covering test:
  // the consistent set depends on nothing else.
  SaStatistics stats;
  std::vector<SaLiteralList> first;
  int result = print_prime_implicants(env_, d, simplified, fo_vars_, nullptr, 0, "", &first, &stats);
  if (result != 0) return result;
  order_vars_ = NodeSeq_create();
  for (const OrderingRecord& r : g_tables->order_records) NodeSeq_append(order_vars_, r.order);
  step(env_, "\nCalling extended simplification procedure ... ");
  SaImplicantSet irredundant = irredundant_primes(enc_, simplified, order_vars_, consistent);
  done(env_, static_cast<int>(irredundant.size()), "implicants");
  std::vector<SaLiteralList> chosen;
  result = print_prime_implicants(env_, d, irredundant, fo_vars_, nullptr, 0, "", &chosen, &stats);
  if (result != 0) return result;

  // An empty cover cannot happen: the cut set is reachable.
  if (chosen.empty()) {
    StreamMgr* streams = streams_of(env_);
    StreamMgr_print_output(streams, "Ordering analysis must give some prime implicants\n");
    StreamMgr_print_output(streams, "at the very least an empty one (i.e. no orderings)\n");
    StreamMgr_print_output(streams, "However, none is generated.\n");
    PELLUM_INVALID_CODE(kSource);
  }

  // The scenarios, their listing and the dynamic tree.
  std::vector<SaScenario> scenarios;
  for (const SaLiteralList& list : chosen) {
    SaScenario scenario;
    for (const SaLiteral& l : list) scenario.emplace_back(l.var, l.value);
    scenarios.push_back(scenario);
  }
  print_ordering_analysis(env_, nullptr, scenarios);
  *out = PrimesSet2DynamicFT(Sa_get_task(env_), scenarios, events, child, cfg_counter, gate_counter);
  // The destructor removes the layer and frees the lists.
  return 0;
}

}  // namespace

int compute_orderings(PellumEnv* env, BddFsm* fsm, Node* tle, std::vector<SaLiteralList*>* table, int m,
                      FaultTree* tree, std::vector<FaultTree*>* out, int* cfg_counter, int* gate_counter) {
  FtList* kids = ft_get_children(tree);
  for (int i = 0; i < m && kids != nullptr && i < ft_list_length(kids); ++i) {
    FaultTree* child = ft_list_get(kids, i);
    const SaLiteralList* events =
        table != nullptr && static_cast<std::size_t>(i) < table->size() ? (*table)[static_cast<std::size_t>(i)] : nullptr;
    FaultTree** slot = &(*out)[static_cast<std::size_t>(i)];
    if (events == nullptr || events->empty()) {
      char name[1024];
      ++*cfg_counter;
      PELLUM_CHECK_SNPRINTF(std::snprintf(name, sizeof name, "fault_cfg_%d", *cfg_counter), sizeof name, kSource);
      ft_set_name(child, name);
      *slot = child;
      continue;
    }
    CutSetAnalysis analysis(env, fsm);
    const int result = analysis.run(tle, *events, child, slot, cfg_counter, gate_counter);
    if (result != 0) return result;
  }
  return 0;
}
