// Parametric fault trees (see saParam.h): the listing of the cut sets, the
// fault tree, the exact probability of the event by a disjoint cover of
// its cut sets, and prime implicants of the cut-set expression.
//
// The cover: a SAT solver A holds what is not covered yet; each model of A
// that satisfies cut set k is generalised, by the final conflict of a
// second solver B asked for an assignment that extends it but leaves cut
// set k or enters an earlier cube, into a cube that lies wholly inside cut
// set k and outside every earlier cube; the cube is blocked in A and
// recorded in B. The cubes are disjoint, so their probabilities add up.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/exprSymb.h"
#include "engines/core/quorin/QsolPropRewriter.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFaultTree.h"
#include "safety/core/sa/saParam.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "smt/api/qsol.h"
#include "smt/api/qsol_sat.h"

namespace {

void progress(PellumEnv* env, const char* text) {
  StreamMgr_print_output(streams_of(env), "%s", text);
  std::fflush(StreamMgr_get_output_stream(streams_of(env)));
}

// A literal: its failure variable and whether it is negated.
Node* literal_parts(Node* l, bool* negated) {
  *negated = false;
  while (node_get_type(l) == NOT) {
    l = car(l);
    *negated = !*negated;
  }
  return l;
}

NodeSeq* model_failure_vars(PellumEnv* env) {
  NodeSeq* vars = nullptr;
  get_failure_variables(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), is_failure_var, &vars, nullptr, nullptr);
  if (NodeSeq_is_empty(vars)) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  return vars;
}

// The example path of cut set i: the property "the event never happens
// under the cut set" joins the database, and its counterexample (searched
// up to the BMC length) is written to the cut set's trace file.
void example_trace(PellumEnv* env, Prop* work, Node* tle, const SaParamCutSet& cs, int i, bool smt,
                   const char* prefix) {
  StreamMgr* streams = streams_of(env);
  std::string config;
  for (Node* l : cs) {
    bool negated = false;
    Node* v = literal_parts(l, &negated);
    config.append(" & ").append(negated ? "!" : "").append(sa_sprint(env, v)).append(" = TRUE");
  }
  const std::string text = "G ! ((" + sa_sprint(env, tle) + ")" + config + ")";
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const int index = PropDb_prop_parse_and_add(db, st, text.c_str(), Prop_Ltl, nullptr);
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function print_param_cut_sets\n");
    return;
  }
  Prop* added = PropDb_get_prop_at_index(db, index);
  Prop_set_scalar_sexp_fsm(added, Prop_get_scalar_sexp_fsm(work));
  Prop_set_bool_sexp_fsm(added, Prop_get_bool_sexp_fsm(work));
  Prop_set_be_fsm(added, Prop_get_be_fsm(work));
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int before = TraceMgr_get_size(traces);
  const int bound = Bmc_opt_get_length(opt_handler(env));
  int trace = -1;
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (smt) {
      std::string target = "(" + sa_sprint(env, tle) + ")" + config;
      Node* parsed = sa_parse_text(env, target, "SIMPWFF ");
      if (parsed == nullptr) return;
      trace = sa_qsol_reach_trace(env, Prop_get_scalar_sexp_fsm(work), Compile_flatten_expr(st, car(parsed), nullptr),
                                  bound, "SA QSOL BMC Counterexample");
      if (trace >= 0) {
        Prop_set_status(added, Prop_False);
        Prop_set_trace(added, trace + 1);
      }
    } else {
      Bmc_GenSolveLtl(env, added, bound, BMC_ALL_LOOPBACKS, true, true, BMC_DUMP_NONE, nullptr);
      if (TraceMgr_get_size(traces) > before) trace = TraceMgr_get_size(traces) - 1;
    }
  });
  if (!ok) {
    StreamMgr_print_error(streams, smt ? "\nQSOL property verification failure!\n" : "\nBMC property verification failure!\n");
  }
  // No file when no path was found up to the bound.
  if (trace < 0) return;
  sa_write_trace_file(env, trace, generate_file_name(prefix, 0, i));
}

FaultTree* basic_event(PellumEnv* env, SaTask* task, Node* l) {
  bool negated = false;
  Node* v = literal_parts(l, &negated);
  const std::string text = sa_sprint(env, v);
  std::string name, description;
  create_leaf(task, &name, &description, text.c_str());
  return ft_new_basic(env, name.c_str(), description.c_str(), text.c_str(), negated ? "FALSE" : "TRUE");
}

// The fault tree of the cut sets: one gate per cut set, the empty cut set
// as the event "true", no cut set as the event "false".
FaultTree* cutsets_tree(PellumEnv* env, const SaParamCutSets& cut_sets, Node* tle) {
  OptsHandler* opts = opt_handler(env);
  if (!Sa_opt_is_tressel_mode(opts) && !Sa_opt_get_ferlan(opts)) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                            "core/sa/saParam", 1482, "cutsets_to_fault_tree");
  }
  SaTask* task = Sa_get_task(env);
  FtList* children = ft_list_create();
  int counter = 0;
  bool empty = false;
  for (const SaParamCutSet& cs : cut_sets) {
    if (cs.empty()) {
      empty = true;
      continue;
    }
    FtList* leaves = ft_list_create();
    for (Node* l : cs) ft_list_append(basic_event(env, task, l), leaves);
    const std::string name = "fault_cfg_" + std::to_string(++counter);
    ft_list_append(cs.size() > 1 ? ft_new_and(env, name.c_str(), "", leaves) : ft_new_null(env, name.c_str(), "", leaves),
                   children);
  }
  const std::string text = sa_sprint(env, tle);
  const char* description = text.c_str();
  if (empty) {
    ft_list_append(ft_new_true(env), children);
    return ft_new_null(env, "Top_Level_Event", description, children);
  }
  if (ft_list_is_empty(children)) {
    ft_list_append(ft_new_false(env), children);
    return ft_new_null(env, "Top_Level_Event", description, children);
  }
  return ft_new_or(env, "Top_Level_Event", description, children);
}

// One integer-literal SAT solver and its environment.
struct SatPair {
  qsol_env env;
  qsol_sat a = nullptr;  // what is not covered yet
  qsol_sat b = nullptr;  // the cubes found, each behind a selector
  SatPair() {
    qsol_config cfg = qsol_create_config();
    env = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    a = qsol_sat_create(env, 0);
    b = qsol_sat_create(env, 0);
  }
  ~SatPair() {
    if (a != nullptr) qsol_sat_destroy(a);
    if (b != nullptr) qsol_sat_destroy(b);
    qsol_destroy_env(env);
  }
  SatPair(const SatPair&) = delete;
  SatPair& operator=(const SatPair&) = delete;
  int new_var() {
    qsol_sat_new_var(a);
    return qsol_sat_new_var(b);
  }
};

void add_clause(qsol_sat s, const std::vector<int>& lits) {
  qsol_sat_clear_clause(s);
  for (int l : lits) qsol_sat_add_lit(s, l);
  qsol_sat_add_clause(s);
}

void print_lits(OStream* out, const std::vector<int>& lits) {
  for (int l : lits) OStream_printf(out, " %s%d", l < 0 ? "-" : "", std::abs(l));
  OStream_printf(out, "\n");
}

}  // namespace

double cutsets_probability(PellumEnv* env, NodeSeq* vars, const SaParamCutSets& cut_sets) {
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  const bool chatty = opt_verbose_level_above(env, 2);
  std::map<Node*, int> index;  // failure variable -> 1-based position
  std::vector<Node*> by_index{nullptr};
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); vars != nullptr && !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (index.emplace(v, static_cast<int>(by_index.size())).second) by_index.push_back(v);
  }
  SatPair sat;
  std::map<int, int> sat_var;    // failure index -> solver variable
  std::map<int, int> var_index;  // solver variable -> failure index
  std::vector<std::vector<int>> clauses;
  for (std::size_t k = 0; k < cut_sets.size(); ++k) {
    std::vector<int> lits;
    for (Node* l : cut_sets[k]) {
      bool negated = false;
      Node* v = literal_parts(l, &negated);
      auto found = index.find(v);
      int i = 0;
      if (found == index.end()) {  // not a listed failure variable: probability 0
        i = static_cast<int>(by_index.size());
        index.emplace(v, i);
        by_index.push_back(v);
      } else {
        i = found->second;
      }
      int& s = sat_var[i];
      if (s == 0) {
        s = sat.new_var();
        var_index[s] = i;
      }
      lits.push_back(negated ? -s : s);
    }
    std::sort(lits.begin(), lits.end(), [](int x, int y) { return std::abs(x) < std::abs(y); });
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    if (chatty) {
      OStream_printf(out, "created: fidx: %d, size: %d\n", static_cast<int>(k), static_cast<int>(lits.size()));
      print_lits(out, lits);
    }
    clauses.push_back(std::move(lits));
  }
  std::stable_sort(clauses.begin(), clauses.end(), [](const std::vector<int>& x, const std::vector<int>& y) {
    if (x.size() != y.size()) return x.size() < y.size();
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (std::abs(x[i]) != std::abs(y[i])) return std::abs(x[i]) < std::abs(y[i]);
    }
    return false;
  });
  std::vector<std::vector<int>> cubes;
  std::vector<int> selectors;
  bool everything = false;  // the empty cube: the union is every configuration
  std::size_t k = 0;
  while (k < clauses.size() && !everything) {
    // A literal and its negation in one cut set: no configuration.
    const std::vector<int>& c = clauses[k];
    const int answer = qsol_sat_solve(sat.a, c.data(), static_cast<unsigned>(c.size()));
    if (answer != 1) {
      if (chatty && k + 1 < clauses.size()) {
        OStream_printf(out, "moving on, fidx: %d, size: %d\n", static_cast<int>(k), static_cast<int>(c.size()));
        print_lits(out, c);
      }
      ++k;
      continue;
    }
    if (opt_verbose_level_above(env, 1) && (cubes.size() + 1) % 100 == 0) {
      OStream_printf(out, "cover: reached %d cubes\n", static_cast<int>(cubes.size() + 1));
    }
    std::vector<int> model;
    for (const auto& [i, v] : sat_var) {
      const int value = qsol_sat_get_value(sat.a, v);
      if (value != -1) model.push_back(value == 1 ? v : -v);
    }
    // Generalise: the part of the model that keeps it inside cut set k and
    // outside every earlier cube.
    qsol_sat_push(sat.b);
    std::vector<int> outside;
    for (int l : c) outside.push_back(-l);
    outside.insert(outside.end(), selectors.begin(), selectors.end());
    add_clause(sat.b, outside);
    std::vector<int> cube;
    if (qsol_sat_solve(sat.b, model.data(), static_cast<unsigned>(model.size())) == 0) {
      for (int l : model) {
        if (qsol_sat_in_conflict(sat.b, l) == 1) cube.push_back(l);
      }
    }
    qsol_sat_pop(sat.b);
    if (cube.empty()) {
      everything = true;
      cubes.push_back(cube);
      break;
    }
    std::vector<int> block;
    for (int l : cube) block.push_back(-l);
    add_clause(sat.a, block);
    const int s = qsol_sat_new_var(sat.b);
    qsol_sat_new_var(sat.a);  // the two solvers keep one numbering
    std::vector<int> record{s};
    record.insert(record.end(), block.begin(), block.end());
    add_clause(sat.b, record);
    for (int l : cube) add_clause(sat.b, {-s, l});
    selectors.push_back(s);
    if (chatty) {
      OStream_printf(out, "got:");
      print_lits(out, cube);
    }
    cubes.push_back(cube);
  }
  // Per variable the probabilities of TRUE and of FALSE, the fault mode's
  // own for the value away from nominal (not a complement's rounding).
  std::vector<double> p(by_index.size(), 0.0), p_false(by_index.size(), 1.0);
  SaTask* task = Sa_get_task(env);
  for (std::size_t i = 1; i < by_index.size(); ++i) {
    const std::string text = sa_sprint(env, by_index[i]);
    if (task == nullptr || task->var_fm_name(text.c_str()) == nullptr) continue;
    p[i] = task->var_true_probability(text.c_str());
    p_false[i] = task->var_nominal_true(text.c_str()) ? task->var_probability(text.c_str()) : 1.0 - p[i];
  }
  double sum = 0.0;
  for (const std::vector<int>& cube : cubes) {
    double product = 1.0;
    for (int l : cube) {
      const auto i = static_cast<std::size_t>(var_index[std::abs(l)]);
      product *= l > 0 ? p[i] : p_false[i];
    }
    sum += product;
  }
  return sum;
}

int print_param_cut_sets(PellumEnv* env, Prop* work, Node* tle, const SaParamCutSets& cut_sets, bool traces, bool smt,
                         const char* prefix, std::FILE* out, std::vector<int>* counts) {
  SaListing listing(env, out);
  OStream* o = listing.get();
  OStream_printf(o, "\n-- minimal cut sets for specification ");
  OStream_nprintf(o, listing.printer(), "%N\n", tle);
  OStream_printf(o, "\n***************  MINIMAL CUT SETS  *************\n");
  if (cut_sets.empty()) OStream_printf(o, "\n    [no cut set found]\n");
  counts->assign(kSaMaxOrder + 1, 0);
  // Without indentation or traces the cut sets go out in large pieces, not
  // one write per line of the line-buffered output.
  const bool batch = !traces && OStream_get_indent_size(o) == 0;
  std::string pending;
  auto flush_pending = [&] {
    if (pending.empty()) return;
    OStream_printf(o, "%s", pending.c_str());
    pending.clear();
  };
  std::unordered_map<Node*, std::string> names;  // each variable's printed name
  for (std::size_t i = 0; i < cut_sets.size(); ++i) {
    const SaParamCutSet& cs = cut_sets[i];
    if (batch) {
      pending.append("\n").append(std::to_string(i + 1)).append(") -------------------------\n");
    } else {
      OStream_printf(o, "\n%d) -------------------------\n", static_cast<int>(i + 1));
    }
    if (cs.empty()) {
      if (batch) {
        pending.append("    [cut set with no variables]\n");
      } else {
        OStream_printf(o, "    [cut set with no variables]\n");
      }
      (*counts)[0] += 1;
    } else {
      for (Node* l : cs) {
        bool negated = false;
        Node* v = literal_parts(l, &negated);
        if (batch) {
          auto it = names.find(v);
          if (it == names.end()) it = names.emplace(v, sa_sprint(env, v)).first;
          pending.append("    ").append(it->second).append(negated ? " = FALSE\n" : " = TRUE\n");
        } else {
          OStream_nprintf(o, listing.printer(), "    %N = ", v);
          OStream_printf(o, "%s\n", negated ? "FALSE" : "TRUE");
        }
      }
      if (cs.size() > static_cast<std::size_t>(kSaMaxOrder)) {
        flush_pending();
        OStream_printf(o, "\nWarning: prime implicants with order > %d\n\n", kSaMaxOrder);
      } else {
        (*counts)[cs.size()] += 1;
      }
    }
    if (pending.size() >= (std::size_t{1} << 18)) flush_pending();
    if (traces) {
      OStream_flush(o);
      example_trace(env, work, tle, cs, static_cast<int>(i + 1), smt, prefix);
    }
  }
  flush_pending();
  OStream_printf(o, "\n");
  return 0;
}

namespace {
// The negation of an LTL event with the negation taken through a leading
// F: "it never happens" of the event F p is G !p, which the rewriting makes
// an invariant (the negation in front of F would keep it an LTL property,
// whose counterexamples must be lassos: a path on which a counter grows
// for ever after the event has none).
Node* ltl_negation(PellumEnv* env, Node* event) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (event != nullptr && node_get_type(event) == CONTEXT) {
    return NodeMgr_find_node(nodes, CONTEXT, car(event), ltl_negation(env, cdr(event)));
  }
  if (event != nullptr && node_get_type(event) == OP_FUTURE) {
    return NodeMgr_find_node(nodes, OP_GLOBAL, ExprMgr_not(em, car(event)), nullptr);
  }
  return ExprMgr_not(em, event);
}
}  // namespace

int cutsets_to_fault_tree(PellumEnv* env, Prop* prop, NodeSeq* vars, bool build_tree, bool ordered, bool traces,
                          bool top_probability, int bound, std::FILE* out, const char* prefix, bool smt,
                          bool final_flag, bool ltl_algorithm, FaultTree** out_tree) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (Prop_get_scalar_sexp_fsm(prop) == nullptr) Prop_set_scalar_sexp_fsm(prop, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
  if (!smt && Prop_get_bool_sexp_fsm(prop) == nullptr) {
    Prop_set_bool_sexp_fsm(prop, PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM));
  }
  // An LTL event: the property "it never happens" made an invariant over
  // monitor variables where it can be (the invariant enumeration is the
  // quicker one).
  Prop* nominal = nullptr;
  Prop_Rewriter* ltl_rewriter = nullptr;
  Prop* event = prop;
  if (Prop_get_type(prop) == Prop_Ltl) {
    ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    nominal = Prop_create_with_type(env, ltl_negation(env, Prop_get_expr(prop)), Prop_Ltl);
    Prop_set_environment_fsms(env, nominal);
    // On the SMT road the model may hold unbounded variables, which have no
    // boolean machine: the rewriter builds the scalar one and puts its
    // monitors into the SMT encoding.
    ltl_rewriter =
        smt ? QsolPropRewriter_create(env, nominal, 1, 1, QsolEnc_get_global(env), nullptr)
            : Prop_Rewriter_create(env, nominal, 1, 1, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP | FSM_TYPE_BE, enc);
    Prop_Rewriter_set_model_class(ltl_rewriter);
    Prop_Rewriter_unset_first_flag(ltl_rewriter);
    Prop* rewritten = Prop_Rewriter_rewrite(ltl_rewriter);
    if (Prop_get_type(rewritten) == Prop_Invar) {
      event = Prop_create_with_type(env, ExprMgr_not(em, Prop_get_expr(rewritten)), Prop_Invar);
      Prop_set_scalar_sexp_fsm(event, Prop_get_scalar_sexp_fsm(rewritten));
      Prop_set_bool_sexp_fsm(event, Prop_get_bool_sexp_fsm(rewritten));
      Prop_set_be_fsm(event, Prop_get_be_fsm(rewritten));
    }
  }
  // The event and the rewriting as they are now (prop is replaced below).
  const ScopeExit release_ltl([nominal, ltl_rewriter, event, prop] {
    if (event != prop) Prop_destroy(event);
    if (ltl_rewriter != nullptr) {
      Prop_Rewriter_update_original_property(ltl_rewriter);
      Prop_Rewriter_destroy(ltl_rewriter);
    }
    if (nominal != nullptr) Prop_destroy(nominal);
  });
  // An event that stays LTL goes to the LTL enumeration as it is.
  const bool ltl_event = event == prop && nominal != nullptr;
  prop = event;
  Node* tle = Prop_get_flattened_expr(prop, st);
  if (!ltl_event && !sa_check_boolean_event(env, tle)) return 1;
  // Events over inputs or next states are rewritten into invariants over
  // monitor variables (for both roads: the region engines take invariants
  // of the states only).
  Prop_Rewriter* rewriter = nullptr;
  Prop* work = nullptr;
  if (!ltl_event && expr_st::depends_on_inputs_or_next(st, tle, nullptr)) {
    // On the SMT road the monitors must exist in the SMT encodings too.
    rewriter = smt ? QsolPropRewriter_create(env, prop, 1, 0, QsolEnc_get_global(env), nullptr)
                   : Prop_Rewriter_create(env, prop, 1, 0, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP | FSM_TYPE_BE, enc);
    Prop_Rewriter_set_model_class(rewriter);
    Prop_Rewriter_unset_first_flag(rewriter);
    work = Prop_Rewriter_rewrite(rewriter);
    tle = Prop_get_flattened_expr(work, st);
  } else {
    work = Prop_copy(prop);
  }
  NodeSeq* owned = vars == nullptr ? model_failure_vars(env) : nullptr;
  if (vars == nullptr) vars = owned;
  int result = 1;
  auto clean = [&] {
    if (owned != nullptr) NodeSeq_destroy(owned);
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      if (smt) {
        QsolPropRewriter_destroy(static_cast<QsolPropRewriter*>(rewriter));
      } else {
        Prop_Rewriter_destroy(rewriter);
      }
    } else {
      Prop_destroy(work);
    }
  };
  {
    const ScopeExit cleanup(clean);
    const std::optional<SaParamCutSets> found =
        translate_param_to_hvar_cut_sets(env, work, vars, false, bound, smt, ltl_algorithm, final_flag);
    if (found) {
      result = 0;
      std::vector<int> counts;
      // An event reached with every fault disabled lists the empty cut set.
      // (the listing and the tree take the same cut sets)
      const SaParamCutSets& cut_sets = *found;
      print_param_cut_sets(env, work, tle, cut_sets, traces, smt, prefix, out, &counts);
      print_statistics(env, out, counts);
      if (build_tree) {
        FaultTree* tree = cutsets_tree(env, cut_sets, tle);
        if (top_probability) {
          progress(env, "\nComputing probability ... ");
          const double p = cutsets_probability(env, vars, cut_sets);
          StreamMgr_print_output(streams_of(env), "done!\n");
          print_probability(env, p);
          ft_set_probability(tree, p);
        }
        if (ordered && Sa_opt_is_tressel_mode(opt_handler(env))) {
          const bool chatty = opt_verbose_level_above(env, 1);
          if (chatty) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nOrdering fault tree ...");
          ft_order(tree);
          if (chatty) StreamMgr_print_output(streams_of(env), "done!\n");
        }
        if (out_tree != nullptr) *out_tree = tree;
      }
    } else {
      StreamMgr_print_error(streams_of(env), "Error: no parameter region was obtained for the top-level event\n");
    }
  }
  return result;
}

int param_prime_implicants(PellumEnv* env, Prop* prop, bool build_tree, bool traces, int /*ignored*/, std::FILE* out,
                           const char* prefix, bool smt, FaultTree** out_tree) {
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (Prop_get_scalar_sexp_fsm(prop) == nullptr) Prop_set_scalar_sexp_fsm(prop, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
  if (Prop_get_bool_sexp_fsm(prop) == nullptr) Prop_set_bool_sexp_fsm(prop, PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM));
  Node* tle = Prop_get_flattened_expr(prop, st);
  if (!sa_check_boolean_event(env, tle)) return 1;
  const OwnedNodeSeq owned_vars(model_failure_vars(env));
  NodeSeq* vars = owned_vars.get();
  // The region on a diagram where the model has one: the synthesis would
  // list every failure configuration of the event one by one.
  std::optional<SaCubeSet> by_structure;
  try {
    by_structure = param_region_cover_by_structure(env, prop, vars);
  } catch (const SaTooManyPrimes& too_many) {
    sa_print_too_many_primes(env, too_many);
    return 1;
  }
  BddHandle b(dd, by_structure ? nullptr : param_happened_region_bdd(env, prop, vars));
  if (!by_structure && b.get() == nullptr) {
    Node* r = translate_param_to_hvar_region(env, prop, vars, true, -1, smt, false, true);
    if (r == nullptr) {
      StreamMgr_print_error(streams_of(env), "Error: no parameter region was obtained for the top-level event\n");
      return 1;
    }
    b = BddHandle(dd, BddEnc_expr_to_bdd(enc, r, nullptr));
  }
  progress(env, "\nConverting final specification into add ... ");
  StreamMgr_print_output(streams_of(env), "done!\n");
  progress(env, "\nComputing prime implicants ... ");
  SaCubeSet cubes;
  try {
    if (by_structure)
      cubes = std::move(*by_structure);
    else
      cubes = bdd2prime_cubes(enc, b.get(), vars);
  } catch (const SaTooManyPrimes& too_many) {
    sa_print_too_many_primes(env, too_many);
    return 1;
  }
  b.reset(nullptr);
  StreamMgr_print_output(streams_of(env), "done! [#%d add cubes]\n", static_cast<int>(cubes.size()));
  progress(env, "\nBuilding primes set ... ");
  const BddHandle one = BddHandle::one(dd);
  SaImplicantSet primes = cubes2primes_set(enc, &cubes, vars, one.get(), one.get());
  StreamMgr_print_output(streams_of(env), "done! [#%d implicants]\n", static_cast<int>(primes.size()));
  progress(env, "\nCalling simplification procedure ... ");
  SaImplicantSet simple = simplify_primes_set(primes);
  StreamMgr_print_output(streams_of(env), "done! [#%d implicants]\n", static_cast<int>(simple.size()));
  SaStatistics stats(kSaMaxOrder + 3, 0);
  std::vector<SaLiteralList> literals;
  const int trace_kind = !traces ? 0 : smt ? 3 : 2;
  const int rc = print_prime_implicants(env, tle, simple, vars, out, trace_kind, prefix, &literals, &stats);
  if (rc == 0) {
    print_statistics(env, out, stats);
    if (build_tree) PrimesSet2FaultTree(Sa_get_task(env), enc, simple, vars, out_tree, tle);
  }
  return rc;
}
