// FMEA tables, compact-table redundancy, fault detection and isolation.
//
// A static table enumerates the fault configurations of order 1..n (every
// failure variable TRUE or FALSE, exactly k of them TRUE) depth-first over
// the failure-variable list, and lists for each reachable configuration the
// effects that can hold there. The dynamic table enumerates sequences of
// failures and asks, in CTL, whether the failures can happen in that order
// and then the effect.
#include "safety/core/sa/fmea/Fmea.h"

#include <cstring>
#include <memory>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/exprSymb.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/QsolPropRewriter.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/ft/FaultTreeWriters.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/core/sa/utils/AtomicFile.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// Builds failure-effect tables and finds which observables detect or isolate faults. One FmeaRun
// carries the engine, effects, failure variables and row counters through a recursive walk over
// the variables. The static walk hands each complete configuration to the evaluate function, BDD
// or SMT, while the dynamic walk orders the failures and checks a CTL formula per effect. Orders
// run upwards from 1, because compact tables compare a row with the smaller configurations already
// in the book. Detection and isolation instead loop over the task's observables, with a formula or
// an engine call for each.
struct FmeaRun {
  PellumEnv* env;
  BddFsm* fsm;
  BddEnc* enc;
  DDMgr* dd;
  NodeMgr* nm;
  Node** effects;
  int n_effects;
  NodeSeq* vars;
  bool compact;
  bool traces;
  const char* prefix;
  std::FILE* table = nullptr;
  int configs = 0;
  int rows = 0;
  SaCompactBook book;
  // The rows of one complete configuration (q: whole, p: its non-FALSE
  // part): the BDD engine's or the SMT engine's.
  void (*evaluate)(FmeaRun& run, Node* q, Node* p, int order) = nullptr;
  int bound = 0;  // the SMT engine's search bound
};

// In Tressel mode with a task installed, the configuration is rewritten through the task's history
// before printing; otherwise it is printed as the model names it. Only table files and log
// messages use this form, while the output stream shows the model's names.
std::string file_form(PellumEnv* env, Node* config) {
  if (Sa_opt_is_tressel_mode(opt_handler(env)) && Sa_get_task(env) != nullptr) {
    return sa_sprint(env, fault_config_map_history(env, config));
  }
  return sa_sprint(env, config);
}

// Call this after run.rows has been raised for the row, because the trace file takes its number
// from it. When no path or trace can be built the row simply stays without a file.
void trace_for(FmeaRun& run, bdd_ptr states) {
  Node* path = Mc_shortest_path_to_states(run.fsm, states);
  if (path == nullptr) return;
  SexpFsm* sexp = PellumEnv_get<SexpFsm>(run.env, ENV_SEXP_FSM);
  Trace* trace = Mc_create_trace_from_bdd_list(run.enc, SexpFsm_get_symbols_list(sexp), "Counterexample",
                                               TRACE_TYPE_CNTEXAMPLE, path);
  // The path can go once the trace has been built from it; it is released here, before the null
  // test, so that both outcomes free it.
  Mc_free_bdd_path(run.dd, path);
  if (trace == nullptr) return;
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(run.env, ENV_TRACE_MGR);
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, TraceMgr_get_trace_opt(mgr), -1, -1);
  sa_write_trace_file(run.env, index, generate_file_name(run.prefix, 1, run.rows));
  StreamMgr_reset_indent(streams_of(run.env));
}

void print_row(FmeaRun& run, const std::string& id, Node* mode, const std::string& effect) {
  const std::string text = sa_sprint(run.env, mode);
  StreamMgr_print_output(streams_of(run.env), "%d\t%s\t%s\t%s\n", run.rows, id.c_str(), text.c_str(),
                         effect.c_str());
  if (run.table != nullptr) {
    std::fprintf(run.table, "%d\t%s\t%s\t%s\n", run.rows, id.c_str(), file_form(run.env, mode).c_str(),
                 effect.c_str());
  }
}

// Compact tables: whether the row of effect i for configuration p is
// covered by smaller configurations already listed (*vec gets its vector).
bool redundant_row(FmeaRun& run, Node* p, int i, int order, std::vector<int>* vec) {
  // Outside compact mode vec stays empty, and the callers do not store it.
  if (!run.compact) return false;
  *vec = fault_config_to_vector(run.env, p, run.vars);
  // The vector is filled before this test because the caller stores it in the book for rows of
  // order 1 too. Those rows have nothing smaller to be compared with.
  if (order <= 1 || !fmea_row_is_redundant(*vec, run.book, i, order)) return false;
  if (opt_verbose_level_above(run.env, 1)) {
    Logger_log(PellumEnv_get<Logger>(run.env, ENV_LOGGER),
               "Warning: fault configuration %s is potentially redundant. Skipped.\n\n", file_form(run.env, p).c_str());
  }
  return true;
}

// The SMT engine's rows of one configuration: a path of at most the bound
// to a state of the configuration where the effect holds, without a
// reachability check of its own.
void evaluate_configuration_smt(FmeaRun& run, Node* q, Node* p, int order) {
  ++run.configs;
  SymbTable* st = PellumEnv_get<SymbTable>(run.env, ENV_SYMB_TABLE);
  for (int i = 0; i < run.n_effects; ++i) {
    std::vector<int> vec;
    if (redundant_row(run, p, i, order, &vec)) continue;
    // An effect over inputs or next states is checked on its rewriting.
    Node* effect = run.effects[i];
    // Stays null for an effect over current-state variables; a rewritten effect brings the machine
    // it has to be checked on.
    SexpFsm* fsm = nullptr;
    Prop* wrapped = nullptr;
    QsolPropRewriter* rewriter = nullptr;
    if (expr_st::depends_on_inputs_or_next(st, effect, nullptr)) {
      wrapped = Prop_create_with_type(run.env, effect, Prop_Invar);
      Prop_set_environment_fsms(run.env, wrapped);
      rewriter = QsolPropRewriter_create(run.env, wrapped, 1, 0, QsolEnc_get_global(run.env), nullptr);
      Prop* rewritten = Prop_Rewriter_rewrite(rewriter);
      effect = Prop_get_flattened_expr(rewritten, st);
      fsm = Prop_get_scalar_sexp_fsm(rewritten);
    }
    // The effect and the whole configuration are joined into one target, so the trace found ends
    // in a state where both hold. It must run before the rewriter is destroyed, since effect and
    // fsm come from the rewritten property.
    const int trace = sa_qsol_reach_trace(run.env, fsm, sa_make_and(run.nm, effect, q), run.bound,
                                          "SA QSOL BMC Counterexample");
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      QsolPropRewriter_destroy(rewriter);
      Prop_destroy(wrapped);
    }
    // A negative index means that no trace was found within the bound, so no row is listed; it
    // does not show that the effect is impossible on longer paths.
    if (trace < 0) continue;
    ++run.rows;
    // Orders and effects are counted from 0 in the book: a row of order 2 for the first effect
    // goes to book[1][0].
    if (run.compact) run.book[static_cast<std::size_t>(order - 1)][static_cast<std::size_t>(i)].push_back(vec);
    // The entry ID joins the configuration's number and the effect's, both from 1: the second
    // effect of the third configuration is "3-2".
    print_row(run, std::to_string(run.configs) + "-" + std::to_string(i + 1), p, sa_sprint(run.env, effect));
    if (run.traces) sa_write_trace_file(run.env, trace, generate_file_name(run.prefix, 1, run.rows));
    // Pushes the row out now, because the search for the next effect can take long.
    std::fflush(StreamMgr_get_output_stream(streams_of(run.env)));
  }
}

// The rows of one complete configuration (q: whole, p: its non-FALSE part).
void evaluate_configuration(FmeaRun& run, Node* q, Node* p, int order) {
  // Counted before the reachability test, so an unreachable configuration uses up a number and the
  // entry IDs can have gaps.
  ++run.configs;
  const std::string qt = sa_sprint(run.env, q);
  StreamMgr_print_output(streams_of(run.env), "Evaluating fault configuration \"%s\".\n\n", qt.c_str());
  // These states are computed once and shared by all effects of the configuration; an empty set
  // ends the work before any effect is evaluated.
  BddHandle r(run.dd, fsm_expr_states(run.fsm, q));
  if (r.is_false()) {
    StreamMgr_print_output(streams_of(run.env), "Warning: fault configuration \"%s\" is unreachable, skipped!\n",
                           qt.c_str());
    return;
  }
  for (int i = 0; i < run.n_effects; ++i) {
    std::vector<int> vec;
    if (redundant_row(run, p, i, order, &vec)) continue;
    // An effect over inputs or next states is checked on its rewriting.
    Node* effect = run.effects[i];
    // The model's own machine is used unless the rewriting of this effect supplies another one, so
    // the choice is made afresh for each effect.
    BddFsm* fsm = run.fsm;
    Prop* wrapped = nullptr;
    Prop_Rewriter* rewriter = nullptr;
    SymbTable* st = PellumEnv_get<SymbTable>(run.env, ENV_SYMB_TABLE);
    if (expr_st::depends_on_inputs_or_next(st, effect, nullptr)) {
      wrapped = Prop_create_with_type(run.env, effect, Prop_Invar);
      Prop_set_environment_fsms(run.env, wrapped);
      rewriter = Prop_Rewriter_create(run.env, wrapped, 0, 0, 5, run.enc);
      Prop* rewritten = Prop_Rewriter_rewrite(rewriter);
      effect = Prop_get_flattened_expr(rewritten, st);
      if (Prop_get_bdd_fsm(rewritten) != nullptr) fsm = Prop_get_bdd_fsm(rewritten);
    }
    // The row exists when some state of the configuration satisfies the effect. The evaluation has
    // to finish before the cleanup below, as the effect and perhaps the machine belong to the
    // rewritten property. The handle keeps the resulting set alive for the trace.
    BddHandle s = BddHandle(run.dd, eval_ctl_spec(fsm, run.enc, effect, nullptr)) & r;
    if (rewriter != nullptr) {
      Prop_Rewriter_update_original_property(rewriter);
      Prop_Rewriter_destroy(rewriter);
      Prop_destroy(wrapped);
    }
    if (!s.is_false()) {
      ++run.rows;
      if (run.compact) run.book[static_cast<std::size_t>(order - 1)][static_cast<std::size_t>(i)].push_back(vec);
      // Prints the effect as the caller gave it, after flattening, and not its rewritten form.
      print_row(run, std::to_string(run.configs) + "-" + std::to_string(i + 1), p,
                sa_sprint(run.env, run.effects[i]));
      if (run.traces) trace_for(run, s.get());
    }
  }
}

// Walks the variables depth-first; depth counts the failures still to place, while order stays
// fixed for the book. q collects every literal and p the failures alone. With variables a, b, c
// and order 2 the configurations come out as {a,b}, {a,c}, {b,c}. The depth must be at least 1 on
// entry.
void static_worker(FmeaRun& run, Node* q, Node* p, NodeSeqIter it, int order, int depth) {
  // The variables ran out with failures still to place, so this branch gives no configuration. An
  // order above the number of variables therefore yields no rows.
  if (NodeSeqIter_is_end(it)) return;
  Node* v = NodeSeq_get_elem_at(run.vars, it);
  const NodeSeqIter tail = NodeSeqIter_get_next(it);
  // The failure (away from the nominal value) first, then the nominal value.
  Node* nominal = sa_nominal_value(run.env, v);
  for (Node* x : {sa_failed_value(run.env, v), nominal}) {
    Node* lit = sa_make_equal(run.nm, v, x);
    Node* q2 = sa_make_and(run.nm, lit, q);
    // Compares node pointers, so the nominal node has to be fetched once and reused in the list
    // above.
    const bool on = x != nominal;
    // The new literal goes in front of the earlier ones; fault_config_to_vector relies on this
    // shape when it walks down the right-hand side.
    Node* p2 = on ? sa_make_and(run.nm, lit, p) : p;
    const int d2 = on ? depth - 1 : depth;
    // The nominal choice leaves the depth unchanged and so always takes this path; only a failure
    // can bring it to 0 and complete a configuration.
    if (d2 > 0) {
      static_worker(run, q2, p2, tail, order, d2);
      continue;
    }
    // All failures are placed, so the remaining variables are fixed to their nominal values.
    // Without this the configuration would leave them open and also cover higher orders.
    for (NodeSeqIter w = tail; !NodeSeqIter_is_end(w); w = NodeSeqIter_get_next(w)) {
      Node* u = NodeSeq_get_elem_at(run.vars, w);
      q2 = sa_make_and(run.nm, sa_make_equal(run.nm, u, sa_nominal_value(run.env, u)), q2);
    }
    run.evaluate(run, q2, p2, order);
  }
}

// Dynamic table: every sequence of the chosen non-FALSE literals.
int dynamic_base(FmeaRun& run, std::vector<Node*>& falses, std::vector<Node*>& pending,
                 std::vector<Node*>& seq, NodeSeqIter rest) {
  // Each pending literal in turn becomes the next failure of the sequence, so k failures give k!
  // orders: a and b give "a, b" and then "b, a".
  if (!pending.empty()) {
    for (std::size_t i = 0; i < pending.size(); ++i) {
      Node* lit = pending[i];
      pending.erase(pending.begin() + static_cast<long>(i));
      seq.push_back(lit);
      const int r = dynamic_base(run, falses, pending, seq, rest);
      seq.pop_back();
      // Put back at the same index, so that the loop goes on over an unchanged list. This also
      // happens before an error is returned.
      pending.insert(pending.begin() + static_cast<long>(i), lit);
      if (r != 0) return r;
    }
    return 0;
  }
  // From here the sequence is complete. The printed name lists the failures in the order in which
  // they are to happen.
  std::string joined;
  for (Node* l : seq) joined += (joined.empty() ? "" : " & ") + sa_sprint(run.env, l);
  StreamMgr_print_output(streams_of(run.env), "Evaluating fault configuration \"%s\".\n\n", joined.c_str());
  std::string prefix;
  const std::size_t p = seq.size();
  // Step j asks for a state where failures 0 to j hold and the later ones do not yet. For the
  // sequence a, b the text becomes E[TRUE U ((a & !(b)) & E[TRUE U ((a & b) & E[TRUE U (... the
  // last part holding the nominal literals and the effect.
  for (std::size_t j = 0; j < p; ++j) {
    prefix += "E[TRUE U (";
    std::string part;
    for (std::size_t i = 0; i < p; ++i) {
      const std::string lit = sa_sprint(run.env, seq[i]);
      if (i < j) part += (part.empty() ? "" : " & ") + lit;
      else if (i > j) part += (part.empty() ? "" : " & ") + ("!(" + lit + ")");
      else part += (part.empty() ? "" : " & ") + lit;
    }
    prefix += "(" + part + ") & ";
  }
  prefix += "E[TRUE U (";
  // The innermost step names the variables passed over as nominal and those the walk did not
  // reach, so that both kinds are held to their nominal values where the effect is looked for.
  for (Node* f : falses) prefix += sa_sprint(run.env, f) + " & ";
  for (NodeSeqIter w = rest; !NodeSeqIter_is_end(w); w = NodeSeqIter_get_next(w)) {
    Node* u = NodeSeq_get_elem_at(run.vars, w);
    prefix += sa_sprint(run.env, u) + "=" + sa_sprint(run.env, sa_nominal_value(run.env, u)) + " & ";
  }
  for (int i = 0; i < run.n_effects; ++i) {
    // The effect is put in parentheses so that its own operators cannot regroup with the literals
    // before it.
    std::string text = prefix + "(" + sa_sprint(run.env, run.effects[i]) + ")";
    // There is one step per failure and one for the effect, so p + 1 closings are needed: three
    // for a sequence of two.
    for (std::size_t j = 0; j <= p; ++j) text += ")]";
    if (opt_verbose_level_above(run.env, 1)) {
      Logger_log(PellumEnv_get<Logger>(run.env, ENV_LOGGER), "Parsing property %s\n\n", text.c_str());
    }
    Node* tree = sa_parse_text(run.env, text, "CTLWFF ");
    if (tree == nullptr || node_get_type(tree) != CTLWFF) {
      StreamMgr_print_error(streams_of(run.env),
                            "\nInternal Parsing Error in generate_dynamic_fmea_table_base function\n");
      // A nonzero result climbs through every level of the recursion and stops the table, whose
      // file is then not committed.
      return 1;
    }
    BddHandle r(run.dd, fsm_ctl_states(run.fsm, car(tree)));
    if (!r.is_false()) {
      ++run.rows;
      // The Entry ID column is left empty here, as dynamic rows are numbered by row alone.
      StreamMgr_print_output(streams_of(run.env), "%d\t\t%s\t%s\n", run.rows, joined.c_str(),
                             sa_sprint(run.env, run.effects[i]).c_str());
      if (run.table != nullptr) {
        std::string mapped;
        // Each literal is mapped separately and joined in sequence order, so the file keeps the
        // order of the failures.
        for (Node* l : seq) mapped += (mapped.empty() ? "" : " & ") + file_form(run.env, l);
        std::fprintf(run.table, "%d\t\t%s\t%s\n", run.rows, mapped.c_str(), sa_sprint(run.env, run.effects[i]).c_str());
      }
    }
  }
  return 0;
}

// The same walk as static_worker, but the literals are kept in two lists, as the failures have to
// be reordered later. Each literal is popped again after its branch, also on an error, so the
// caller gets its lists back as they were.
int dynamic_worker(FmeaRun& run, std::vector<Node*>& falses, std::vector<Node*>& trues, NodeSeqIter it,
                   int depth) {
  if (NodeSeqIter_is_end(it)) return 0;
  Node* v = NodeSeq_get_elem_at(run.vars, it);
  const NodeSeqIter tail = NodeSeqIter_get_next(it);
  Node* nominal = sa_nominal_value(run.env, v);
  for (Node* x : {sa_failed_value(run.env, v), nominal}) {
    const bool on = x != nominal;
    std::vector<Node*>& target = on ? trues : falses;
    target.push_back(sa_make_equal(run.nm, v, x));
    const int d2 = on ? depth - 1 : depth;
    int r = 0;
    if (d2 != 0) {
      r = dynamic_worker(run, falses, trues, tail, d2);
    } else {
      // A copy, because dynamic_base takes literals out of pending while trues must stay whole for
      // the walk.
      std::vector<Node*> pending = trues, seq;
      r = dynamic_base(run, falses, pending, seq, tail);
    }
    target.pop_back();
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

// The caller owns the array and frees it with delete[]. One bad word discards the whole list.
Node** parse_next_expr_list(PellumEnv* env, const char** words, int count, const char* command) {
  // Holds at least one element, so an empty list still gives a non-null array and null is left to
  // mean a parsing error.
  Node** result = new Node*[static_cast<std::size_t>(count > 0 ? count : 1)];
  for (int i = 0; i < count; ++i) {
    Node* tree = sa_parse_text(env, words[i], "NEXTWFF ");
    if (tree == nullptr) {
      StreamMgr_print_error(streams_of(env), "Parsing error: expected \"%s next-expr-list\"\n", command);
      delete[] result;
      return nullptr;
    }
    // Drops the wrapper node that the parser puts around the expression.
    result[i] = car(tree);
  }
  return result;
}

// Gives one entry per variable of vars, in that order: for a, b, c and the configuration c=TRUE &
// a=TRUE the vector is 1, 0, 1. Pass the failures-only part, since a nominal literal would be
// marked as well: the value beside the variable is not looked at.
std::vector<int> fault_config_to_vector(PellumEnv* env, Node* config, NodeSeq* vars) {
  std::vector<std::string> names;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    names.push_back(sa_sprint(env, NodeSeq_get_elem_at(vars, it)));
  }
  std::vector<int> v(names.size(), 0);
  auto mark = [&](Node* eq) {
    // Skips anything but an equality, such as the TRUE constant that a configuration starts from.
    if (eq == nullptr || node_get_type(eq) != EQUAL) return;
    const std::string n = sa_sprint(env, car(eq));
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) v[i] = 1;
    }
  };
  Node* c = config;
  // Expects conjunctions nested to the right, with a single literal on the left. The last operand
  // is not an AND and is marked after the loop.
  while (c != nullptr && node_get_type(c) == AND) {
    mark(car(c));
    c = cdr(c);
  }
  mark(c);
  return v;
}

// On 0/1 vectors this is set inclusion: 1,0,0 is within 1,1,0, but 0,0,1 is not. b must be at
// least as long as a.
bool vector_leq(const std::vector<int>& a, const std::vector<int>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] > b[i]) return false;
  }
  return true;
}

// A row is redundant when a smaller listed configuration is contained in it and some failure
// belongs to none of those contained. With v = 1,1,0 and only 1,0,0 listed, the second failure
// adds nothing and the row is dropped. If 0,1,0 is listed too, every failure is covered and the
// row stays.
bool fmea_row_is_redundant(const std::vector<int>& v, const SaCompactBook& book, int effect, int order) {
  std::vector<int> uncovered = v;
  int u = 0;
  // u is the number of failures in v that no contained configuration accounts for yet.
  for (int x : v) u += x != 0 ? 1 : 0;
  bool found = false;
  for (int j = 1; j < order; ++j) {
    for (const std::vector<int>& w : book[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(effect)]) {
      if (!vector_leq(w, v)) continue;
      found = true;
      for (std::size_t i = 0; i < w.size(); ++i) {
        // Tests uncovered as well, so that a failure shared by several smaller configurations
        // lowers u once.
        if (w[i] != 0 && uncovered[i] != 0) {
          uncovered[i] = 0;
          --u;
        }
      }
    }
  }
  return found && u > 0;
}

namespace {

// The table of either engine (smt: the SMT engine with its search bound).
int fmea_table(PellumEnv* env, Node** effects, int n_effects, int max_order, bool write_file, bool compact,
               bool dynamic, bool traces, std::FILE* out, const char* prefix, bool smt, int bound) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  for (int i = 0; i < n_effects; ++i) {
    // Flattened in place, so the caller's array holds the flattened effects afterwards, even when
    // a later effect is rejected.
    effects[i] = Compile_flatten_expr(st, effects[i], nullptr);
    TypeChecker* tc = SymbTable_get_type_checker(st);
    // The type is asked for only when the expression is well formed; otherwise null stands for the
    // failure and gives the same error.
    SymbType* type = TypeChecker_is_expression_wellformed(tc, effects[i], nullptr)
                         ? TypeChecker_get_expression_type(tc, effects[i], nullptr)
                         : nullptr;
    if (type == nullptr || SymbType_is_error(type) || !SymbType_is_boolean(type)) {
      StreamMgr_print_error(streams_of(env), "Error: the effect \"%s\" is not a boolean expression\n",
                            sa_sprint(env, effects[i]).c_str());
      return 1;
    }
  }
  FmeaRun run{};
  run.env = env;
  // The SMT engine works without a BDD machine, so the encoder is taken from the environment
  // instead.
  run.fsm = smt ? nullptr : PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  run.enc = smt ? PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER) : BddFsm_get_bdd_encoding(run.fsm);
  run.evaluate = smt ? evaluate_configuration_smt : evaluate_configuration;
  run.bound = bound;
  run.dd = BddEnc_get_dd_manager(run.enc);
  run.nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  run.effects = effects;
  run.n_effects = n_effects;
  run.traces = traces;
  run.prefix = prefix;
  get_failure_variables(run.enc, is_failure_var, &run.vars, nullptr, nullptr);
  // Takes over the variable list, so that every return below releases it.
  const OwnedNodeSeq owned_vars(run.vars);
  SaListing listing(env, out);
  OStream* o = listing.get();
  OStream_printf(o, "\n-- fmea table for fault configurations with order %d\n", max_order);
  if (smt) {
    OStream_printf(o, "*********************************  FMEA TABLE  *********************************\n");
  } else {
    OStream_printf(o, "*********************************  %s FMEA TABLE  *********************************\n",
                   dynamic ? "DYNAMIC" : "");
  }
  OStream_printf(o, "Ident. number\tEntry ID\tFailure Mode\tFailure effects\n");
  std::unique_ptr<AtomicFile> table;
  const std::string table_name = std::string(prefix) + "fmea_table.txt";
  if (write_file) {
    table = std::make_unique<AtomicFile>(table_name);
    if (table->file() == nullptr) {
      StreamMgr_print_error(streams_of(env), "\nError opening file %s in generate_fmea_table function\n",
                            table_name.c_str());
      return 1;
    }
    // Rows reach the file only through this borrowed pointer, which stays null when no file is
    // wanted. The AtomicFile has to outlive the walk.
    run.table = table->file();
    std::fprintf(run.table, "Ident. number\tEntry ID\tFailure Mode\tFailure effects\n");
  }
  // Dynamic tables are left out because redundant_row is called from the two static evaluators
  // alone.
  run.compact = Sa_opt_is_tressel_mode(opt_handler(env)) && !dynamic &&
                (Sa_opt_get_fmea_compact(opt_handler(env)) || compact);
  if (run.compact) {
    // Sized for all orders and effects beforehand, because the evaluators index book[order -
    // 1][effect] without growing it.
    run.book.assign(static_cast<std::size_t>(max_order > 0 ? max_order : 0),
                    std::vector<std::vector<std::vector<int>>>(static_cast<std::size_t>(n_effects)));
  }
  int result = 0;
  // The orders must rise: the redundancy test at order k reads the rows that orders 1 to k - 1
  // left in the book.
  for (int k = 1; k <= max_order && result == 0; ++k) {
    OStream_printf(o, "\nComputing FMEA table, fault configurations with order %d ...\n\n", k);
    OStream_flush(o);
    if (dynamic) {
      std::vector<Node*> falses, trues;
      result = dynamic_worker(run, falses, trues, NodeSeq_get_first_iter(run.vars), k);
    } else {
      // k is passed twice, as the fixed order and as the depth that is counted down.
      static_worker(run, sa_make_true(run.nm), sa_make_true(run.nm), NodeSeq_get_first_iter(run.vars), k, k);
    }
  }
  if (result == 0) {
    OStream_printf(o, "*******************************  END FMEA TABLE  *******************************\n");
    // Committed only after a complete table; an error in the walk skips this step, and a failed
    // commit makes the command fail.
    if (table && !table->commit()) {
      StreamMgr_print_error(streams_of(env), "\nError closing file %s in generate_fmea_table function\n",
                            table_name.c_str());
      result = 1;
    }
  }
  return result;
}

}  // namespace

int generate_fmea_table(PellumEnv* env, Node** effects, int n_effects, int max_order, bool write_file,
                        bool compact, bool dynamic, bool traces, std::FILE* out, const char* prefix) {
  // The bound of 0 is a filler, as the BDD evaluation does not read it.
  return fmea_table(env, effects, n_effects, max_order, write_file, compact, dynamic, traces, out, prefix, false, 0);
}

int generate_fmea_table_qsol_bmc(PellumEnv* env, Node** effects, int n_effects, int k, int /*l*/, int max_order,
                                 bool write_file, bool compact, bool traces, std::FILE* out, const char* prefix) {
  // k becomes the search bound of each reachability query. The table is always static with this
  // engine.
  return fmea_table(env, effects, n_effects, max_order, write_file, compact, false, traces, out, prefix, true, k);
}

// ---------------------------------------------------------------------------
// Fault detection and isolation

namespace {

// Null covers both a text that does not parse and one that parses to another kind of node, so
// callers need a single test.
Node* parse_with(PellumEnv* env, const char* prefix_kind, const std::string& text, int node_type) {
  Node* tree = sa_parse_text(env, text, prefix_kind);
  return tree != nullptr && node_get_type(tree) == node_type ? tree : nullptr;
}

// An observable's condition as one operand: a name as it is, any other
// expression in parentheses, so that "a <-> b" stays whole under the guess
// variable's implication.
std::string whole_condition(const std::string& condition) {
  // Any character outside this set, a space or an operator included, makes the condition an
  // expression: "a.b[1]" stays as it is, while "x=1" becomes "(x=1)".
  const bool name = condition.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789_#$.[]") == std::string::npos;
  return name ? condition : "(" + condition + ")";
}

constexpr const char* kMeansHeader =
    "*********************************  FAULT DETECTION MEANS  *********************************\n";

// The means listing's header on its stream and, with write_file, the file
// of the means made with the header; false (with the error of the
// function who) when the file cannot be made.
bool begin_means(OStream* o, StreamMgr* streams, bool write_file, const std::string& name, const char* who,
                 std::unique_ptr<AtomicFile>* file) {
  OStream_printf(o, "%s", kMeansHeader);
  // file stays null in this case, and that is how the callers and end_means know that nothing is
  // to be written.
  if (!write_file) return true;
  *file = std::make_unique<AtomicFile>(name);
  if ((*file)->file() == nullptr) {
    StreamMgr_print_error(streams, "\nError opening file %s in %s function\n", name.c_str(), who);
    return false;
  }
  std::fputs(kMeansHeader, (*file)->file());
  return true;
}

// The listing's end line, and the file of the means closed; false (with the
// error of who) when it cannot be.
bool end_means(OStream* o, StreamMgr* streams, AtomicFile* file, const std::string& name, const char* who) {
  OStream_printf(o, "*******************************  END FAULT DETECTION MEANS  *******************************\n");
  // A run that stops early on an error does not come here, so its file is not committed.
  if (file != nullptr && !file->commit()) {
    StreamMgr_print_error(streams, "\nError closing file %s in %s function\n", name.c_str(), who);
    return false;
  }
  return true;
}

}  // namespace

namespace {
// A task without observables leaves a detection or isolation table with
// no row: said on the error stream, so that an empty table is not read as
// "nothing detects the fault".
void note_no_observables(StreamMgr* streams, bool empty, const char* table) {
  if (empty) StreamMgr_print_error(streams, "Warning: the task lists no observables: the %s table is empty\n", table);
}
}  // namespace

int ComputeFaultDetection(PellumEnv* env, Node* config, bool write_file, std::FILE* out, const char* prefix) {
  StreamMgr* streams = streams_of(env);
  BddFsm* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SaTask* task = Sa_get_task(env);
  const auto observables = task != nullptr ? task->observables() : std::vector<std::pair<std::string, std::string>>{};
  note_no_observables(streams, observables.empty(), "detection");
  // Stays unset without observables. The test that reads it sits in the loop over the observables,
  // so it is not reached then.
  BddHandle detect(dd, nullptr);
  if (!observables.empty()) {
    std::string formula = "AF (";
    // One formula serves all observables: with guess variables g1, g2 and conditions c1, c2 it
    // reads AF ((g1 -> c1) & (g2 -> c2)). It is evaluated once, and the guesses chosen below pick
    // out the condition that matters.
    for (std::size_t i = 0; i < observables.size(); ++i) {
      formula += (i == 0 ? "" : " & ") +
                 ("(" + observables[i].second + " -> " + whole_condition(observables[i].first) + ")");
    }
    formula += ")";
    Node* tree = parse_with(env, "CTLWFF ", formula, CTLWFF);
    if (tree == nullptr) {
      StreamMgr_print_error(streams, "\nInternal Error in ComputeFaultDetection function\n");
      return 1;
    }
    StreamMgr_print_output(streams, "Evaluating specification %s ...", formula.c_str());
    detect.reset(eval_ctl_spec(fsm, enc, car(tree), nullptr));
    StreamMgr_print_output(streams, "done!\n");
  }
  SaListing listing(env, out);
  OStream* o = listing.get();
  std::unique_ptr<AtomicFile> file;
  const std::string name = std::string(prefix) + "detection_means.txt";
  const char* who = "compute_fault_detection_means";
  if (!begin_means(o, streams, write_file, name, who, &file)) return 1;
  const std::string ct = sa_sprint(env, config);
  StreamMgr_print_output(streams, "Evaluating fault configuration \"%s\".\n\n", ct.c_str());
  BddHandle q(dd, fsm_expr_states(fsm, config));
  if (q.is_false()) {
    StreamMgr_print_output(streams, "Warning: fault configuration \"%s\" is unreachable, skipped!\n", ct.c_str());
  } else {
    for (std::size_t i = 0; i < observables.size(); ++i) {
      std::string cube;
      // Makes guess i true and the others false, for example "!g1 & g2" for the second of two. In
      // such a state the implications of the other observables hold trivially.
      for (std::size_t j = 0; j < observables.size(); ++j) {
        cube += (j == 0 ? "" : " & ") + std::string(j == i ? "" : "!") + observables[j].second;
      }
      Node* tree = parse_with(env, "SIMPWFF ", cube, SIMPWFF);
      if (tree == nullptr) {
        StreamMgr_print_error(streams, "\nInternal Error in %s function\n", who);
        return 1;
      }
      BddHandle qg = q & BddHandle(dd, BddEnc_expr_to_bdd(enc, car(tree), nullptr));
      // The observable is a means of detection when every state of the configuration with this
      // guess satisfies the formula; a single state outside it is enough to leave the observable
      // out.
      if (BddHandle(dd, bdd_imply(dd, qg.get(), detect.get())).is_true()) {
        StreamMgr_print_output(streams, "%s\n", observables[i].first.c_str());
        if (file) std::fprintf(file->file(), "%s\n", observables[i].first.c_str());
      }
    }
  }
  return end_means(o, streams, file.get(), name, who) ? 0 : 1;
}

int compute_fault_detection_means_qsol_bmc(PellumEnv* env, Node* fault, int k, int /*l*/, bool write_file,
                                           std::FILE* out, const char* prefix, double delay, const char* counter) {
  StreamMgr* streams = streams_of(env);
  SaTask* task = Sa_get_task(env);
  const auto observables = task != nullptr ? task->observables() : std::vector<std::pair<std::string, std::string>>{};
  note_no_observables(streams, observables.empty(), "detection");
  SaListing listing(env, out);
  OStream* o = listing.get();
  std::unique_ptr<AtomicFile> file;
  const std::string name = std::string(prefix) + "detection_means.txt";
  const char* who = "compute_fault_detection_means_qsol_bmc";
  if (!begin_means(o, streams, write_file, name, who, &file)) return 1;
  const bool with_counter = counter != nullptr && counter[0] != '\0';
  for (std::size_t i = 0; i < observables.size(); ++i) {
    const std::string obs = whole_condition(observables[i].first);
    char text[25000];
    // With a counter the condition must come while the counter is at most the delay: counter t and
    // delay 2.5 give "G (t = 0 -> F (c & t <= 2.500000))". In that form the fault expression is
    // not used. Without a counter, the condition must follow the fault at some later or equal
    // time, with no limit.
    const int n = with_counter ? std::snprintf(text, sizeof text, "G (%s = 0 -> F (%s & %s <= %f))", counter,
                                               obs.c_str(), counter, delay)
                               : std::snprintf(text, sizeof text, "G (%s -> (F %s))", sa_sprint(env, fault).c_str(),
                                               obs.c_str());
    Utils_check_snprintf(n, sizeof text, "core/sa/fmea", __LINE__, "compute_fault_detection_means_qsol_bmc");
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nFormula for fault-detection analysis: '%s'\n", text);
    }
    bool detected = true;
    // A negative k runs no search, and the observable is then listed as it stands.
    if (k >= 0) {
      // The formula is a property of its own, never added to the database.
      Node* tree = sa_parse_text(env, text, "LTLWFF ");
      if (tree == nullptr) {
        StreamMgr_print_error(streams, "\nProperty adding error in compute_fault_detection_means_qsol_bmc_aux function \n");
        return 1;
      }
      // The deleters free the property and the encoding at the end of each round, on the error
      // paths too. The encoding is destroyed first, being declared later.
      const std::unique_ptr<Prop, void (*)(Prop*)> prop(Prop_create_with_type(env, car(tree), Prop_Ltl), Prop_destroy);
      Prop_set_environment_fsms(env, prop.get());
      const std::unique_ptr<QsolEnc, void (*)(QsolEnc*)> enc(
          QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), QsolEnc_destroy);
      Qsol_Sbmc_zigzag_incr(env, enc.get(), prop.get(), k, true, false);
      // Only a refuted formula rules the observable out. A search that reaches the bound without a
      // verdict also counts as detected, so a listed observable is not necessarily proved.
      detected = Prop_get_status(prop.get()) != Prop_False;
    }
    if (detected) {
      OStream_printf(o, "%s\n", observables[i].first.c_str());
      if (file) std::fprintf(file->file(), "%s\n", observables[i].first.c_str());
    }
  }
  return end_means(o, streams, file.get(), name, who) ? 0 : 1;
}

// Runs the given engine once per observable, with the condition as the event to explain. The
// engine returns 0 on success and may fill in a fault tree and a BDD, which this function then
// weighs, writes and releases as asked.
int sa_fault_isolation_each(PellumEnv* env, bool trees, bool probability, bool flag_a, bool symbolic,
                            const char* prefix, const char* caller, const SaIsolationEngine& engine,
                            bool ltl) {
  StreamMgr* streams = streams_of(env);
  SaTask* task = Sa_get_task(env);
  const auto observables = task != nullptr ? task->observables() : std::vector<std::pair<std::string, std::string>>{};
  note_no_observables(streams, observables.empty(), "isolation");
  DDMgr* dd = BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  int result = 0;
  for (std::size_t i = 0; i < observables.size(); ++i) {
    // Keeps the files of the observables apart: the prefix "out" becomes "out_1_" for the first.
    const std::string obs_prefix = std::string(prefix) + "_" + std::to_string(i + 1) + "_";
    // Stays null for LTL, where the engine works from the condition's text.
    Prop* prop = nullptr;
    if (!ltl) {
      Node* tree = parse_with(env, "SIMPWFF ", observables[i].first, SIMPWFF);
      if (tree == nullptr) {
        StreamMgr_print_error(streams, "Parsing error in %s function\n", caller);
        result = 1;
        // A condition that does not parse is reported and skipped, and the remaining observables
        // are still analysed.
        continue;
      }
      prop = Prop_create_with_type(env, car(tree), Prop_Invar);
      Prop_set_environment_fsms(env, prop);
    }
    FaultTree* ft = nullptr;
    bdd_ptr fbdd = nullptr;
    // Starts as a failure, so that an engine that unwinds before returning leaves no false
    // success.
    int r = 1;
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      r = engine(observables[i].first, prop, obs_prefix.c_str(), &ft, &fbdd);
      if (r == 0 && trees && ft != nullptr) {
        bdd_ptr pb = nullptr;
        if (probability) {
          StreamMgr_print_output(streams, "\nComputing probability ... ");
          // Makes the message visible before a computation that may take long.
          StreamMgr_flush_streams(streams);
          const double p = compute_ft_probability(env, task, ft, flag_a, symbolic, &pb);
          StreamMgr_print_output(streams, "done!\n");
          print_probability(env, p);
        }
        // Releases the probability diagram at the end of the block, after the writer has used it.
        BddHandle held_pb(dd, pb);
        sa_write_fault_tree(env, task, ft, symbolic ? pb : nullptr, obs_prefix.c_str(), probability);
      }
    });
    // An interrupt unwinds here too: it was reported, and it ends the loop.
    const bool interrupted = !ok && Cmd_interrupt_pending();
    if (!ok) {
      if (!interrupted) StreamMgr_print_error(streams, "Internal error in %s", caller);
      r = 1;
    }
    // Placed after the catch, so that the BDD and the property are released for a normal return,
    // an error and an interrupt alike.
    const BddHandle held_fbdd(dd, fbdd);
    if (prop != nullptr) Prop_destroy(prop);
    result = r;
    if (interrupted) break;
  }
  return result;
}

int Sa_compute_fault_isolation(PellumEnv* env, bool dcoi, bool layering, bool trees, bool ordered,
                               bool traces, bool probability, bool flag_a, bool symbolic,
                               const char* prefix, const char* caller) {
  OptsHandler* opts = opt_handler(env);
  const bool forward = OptsHandler_get_bool_option_value(opts, "forward_search");
  // The option is changed for the whole run, because the engine reads shared options. It was read
  // beforehand, so that its old value can be put back.
  if (dcoi) OptsHandler_set_bool_option_value(opts, "forward_search", false);
  const int result = sa_fault_isolation_each(
      env, trees, probability, flag_a, symbolic, prefix, caller,
      [&](const std::string& /*text*/, Prop* prop, const char* obs_prefix, FaultTree** ft, bdd_ptr* fbdd) {
        return compute_fault_tree_bdd(env, prop, dcoi, layering, trees, ordered, traces, false, -1, nullptr,
                                      obs_prefix, ft, fbdd);
      });
  // Restored only if it was on before. Errors inside the engine are caught in the loop above, so
  // they do not skip this line.
  if (dcoi && forward) OptsHandler_set_bool_option_value(opts, "forward_search", true);
  return result;
}
