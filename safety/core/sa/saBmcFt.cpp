// The SAT-based fault-tree engines (see saBmcFt.h). At one bound the search
// is repeated until no path reaches the event under an unexplained
// configuration; then the bound grows, up to k.
#include "safety/core/sa/saBmcFt.h"

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/saBoundedFt.h"

namespace {

OStream* out_of(PellumEnv* env) { return StreamMgr_get_output_ostream(streams_of(env)); }

// The machine, encoding and language of the search.
struct Search {
  SaBoundedFt& run;
  BeFsm* fsm;
  BeEnc* enc;
  BeMgr* mgr;

  // The failure variables preferred at each time, kept for the run, and
  // the list the solver holds (null for none): a solver keeps its list from
  // one search to the next.
  mutable SaPreferredVars preferred;
  mutable SatSolver* preferring = nullptr;
  mutable LinkedStack* preferred_list = nullptr;
  // Whether the failures are decided in the event's order (else by
  // activity, for the rest of one search or of the run), and the searches
  // that order made slow.
  mutable bool in_event_order = true;
  mutable int slow_in_event_order = 0;
  // The symbols of the counterexamples, the same for every path of the run
  // (no symbol is declared or removed while it lasts): read once; and the
  // reader of the models, which decodes each CNF variable once.
  NodeSeq* trace_symbols;
  mutable BmcModelReader reader;
  // The language of the run's counterexamples, taken from the first one:
  // the next ones are made over it without comparing the symbol list.
  mutable TraceLanguageRef trace_language;
  // The lines that announce each path ("-- specification ... is false" and
  // with counter_examples the next one), made at the first path; empty
  // when the property's text spans lines (printed each time then).
  mutable bool announcement_made = false;
  mutable std::string announcement;
  mutable std::vector<std::size_t> announcement_ends;

  explicit Search(SaBoundedFt& r)
      : run(r),
        fsm(Prop_get_be_fsm(r.search())),
        enc(BeFsm_get_be_encoding(fsm)),
        mgr(BeEnc_get_be_manager(enc)),
        preferred(enc, r.failure_vars(), PellumEnv_get<BddEnc>(r.env(), ENV_BDD_ENCODER)),
        trace_symbols(Bmc_Utils_trace_symbols(r.env(), r.search())),
        reader(enc) {}
  PellumEnv* env() const { return run.env(); }
  // The event booleanized, made at the first call: each solver's selectors
  // and checks read it, and a large tree's event takes a while to convert.
  Node* event() const {
    if (event_condition == nullptr) event_condition = run.event_condition();
    return event_condition;
  }
  mutable Node* event_condition = nullptr;
  // Per variable the BE index of its copy at each step, -1 for a variable
  // the encoding does not hold (-2: not asked yet), shared by the run's
  // solvers' selectors: found once per run.
  int timed_index(Node* var, int step) const {
    std::vector<int>& at = timed[var];
    if (at.size() <= static_cast<std::size_t>(step)) at.resize(step + 1, -2);
    if (at[step] == -2) {
      at[step] = BeEnc_name_to_index(enc, var) < 0 ? -1 : BeEnc_var_to_index(enc, BeEnc_name_to_timed(enc, var, step));
    }
    return at[step];
  }
  mutable std::unordered_map<Node*, std::vector<int>> timed;

  // The event at a step as CNF, for the selectors of each solver of the run
  // (the search's and the check's): inlined and converted once, which on a
  // large tree takes longer than adding it. Null for an event false at the
  // step; `holds` for one true there.
  struct EventAtStep {
    bool holds = false;
    std::unique_ptr<BeCnf, void (*)(BeCnf*)> cnf{nullptr, BeCnf_destroy};
  };
  const EventAtStep& event_at(int step) const {
    while (static_cast<int>(events_at.size()) <= step) {
      const int t = static_cast<int>(events_at.size());
      EventAtStep& at = events_at.emplace_back();
      const be_ptr f =
          Bmc_Utils_apply_inlining(mgr, BeEnc_untimed_expr_to_timed(enc, Bmc_Conv_BexprToBe(enc, event()), t));
      at.holds = Be_is_true(mgr, f);
      if (!at.holds && !Be_is_false(mgr, f)) at.cnf.reset(Be_convert_to_cnf(mgr, f, 1));
    }
    return events_at[static_cast<std::size_t>(step)];
  }
  mutable std::vector<EventAtStep> events_at;

  // The negation of cut set j at a step as the literals of a clause (see
  // StepSelectors::block), found once for each solver that blocks it; an
  // empty list for a cut set that is not a conjunction of Boolean
  // variables equal to truth values.
  const std::vector<int>& negation_of(std::size_t j, int step) const {
    if (static_cast<int>(negations.size()) <= step) negations.resize(step + 1);
    std::vector<std::vector<int>>& at = negations[static_cast<std::size_t>(step)];
    while (at.size() <= j) {
      std::vector<int>& literals = at.emplace_back();
      if (!negation_literals(run.cut_sets()[at.size() - 1], step, &literals)) literals.clear();
    }
    return at[j];
  }
  mutable std::vector<std::vector<std::vector<int>>> negations;  // [step][j]

  // Appends to *literals those, at the step, of the negation of a cut set
  // that is a conjunction of Boolean variables equal to truth values; false
  // (the list as it may be left) for any other cut set.
  bool negation_literals(Node* cs, int step, std::vector<int>* literals) const {
    if (node_get_type(cs) == AND) {
      return negation_literals(car(cs), step, literals) && negation_literals(cdr(cs), step, literals);
    }
    if (node_get_type(cs) != EQUAL) return false;
    const int value = node_get_type(cdr(cs));
    if (value != TRUEEXP && value != FALSEEXP) return false;
    const int index = timed_index(car(cs), step);
    if (index < 0) return false;
    const int literal = Be_index_to_cnf_var(mgr, index);
    literals->push_back(value == TRUEEXP ? -literal : literal);
    return true;
  }
};

// The loop made absolute for the bound, with the generation log; false
// (after the warning) when the loop does not fit the bound.
bool announce(PellumEnv* env, int k, int l, int* h, std::string* loop_text) {
  char text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, text, sizeof text);
  *loop_text = text;
  *h = Bmc_Utils_RelLoopToAbsLoop(l, k);
  const bool single = Bmc_Utils_IsSingleLoopback(*h);
  const bool valid = !single || (*h >= 0 && *h < k);
  if (opt_verbose_level_above(env, 0)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    if (Bmc_Utils_IsNoLoopback(*h)) {
      Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", k);
    } else if (Bmc_Utils_IsAllLoopbacks(*h)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    } else if (valid) {
      Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", k, text);
    }
  }
  if (!valid) {
    StreamMgr_print_error(streams_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                          k, text);
  }
  return valid;
}

void print_no_mcs(const Search& s, int k, int l, const std::string& loop_text) {
  PellumEnv* env = s.env();
  std::string suffix;
  if (Bmc_Utils_IsNoLoopback(l)) {
    suffix = " and no loop";
  } else if (Bmc_Utils_IsSingleLoopback(l)) {
    suffix = " and loop at " + loop_text;
  }
  if (suffix.size() > 15) suffix.resize(15);
  StreamMgr_print_output(streams_of(env), "-- no mcs found with bound %d%s", k, suffix.c_str());
  if (opt_verbose_level_above(env, 2)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    Logger_log(logger, " for ");
    Mc_print_specification_header(Logger_get_ostream(logger), s.run.search(), get_prop_print_method(env));
  }
  StreamMgr_print_output(streams_of(env), "\n");
}

// The solver's preferred variables: none (k < 0), or the failure variables
// at time k, decided in the event's order. A solver made in place of one
// released must be told apart by the caller (forget_preferred).
void prefer(const Search& s, SatSolver* solver, int k) {
  LinkedStack* list = k >= 0 ? s.preferred.at(k) : nullptr;
  if (s.preferring == solver && s.preferred_list == list) return;
  if (s.preferring == solver) SatSolver_clear_preferred_variables(solver);
  if (list != nullptr) {
    SatSolver_set_preferred_variables(solver, list);
    if (s.in_event_order) s.preferred.decide_in_order(solver, k);
  }
  s.preferring = list != nullptr ? solver : nullptr;
  s.preferred_list = list;
}

// Levels past which a backjump of the search's solver keeps the levels it
// would undo (the blocking clause of a cut set undoes only the levels from
// its latest failure on). On drawn trees of 400 and 1,000 events any
// threshold from 10 to 100 levels takes about half the propagations and
// decisions of the plain backjump; 300 and more lose most of that.
constexpr int kChronologicalAbove = 50;

// The solver of the searches of a run, a search per cut set, each adding a
// few clauses: no preprocessing of the whole clause set before each one
// (it costs more than it saves), and each search goes on from the
// decisions of the last one that the blocking clause leaves (the models
// stay minimal in the failure variables) instead of deciding every failure
// variable again. The blocking clause's latest failure lies on a high level
// of that trail, and its other failures mostly far below, where a backjump
// would go and undo every decision in between: the levels in between stay.
void search_per_cut_set(SatSolver* solver) {
  SatSolver_stop_preprocessing(solver);
  SatSolver_set_preferred_off_by_activity(solver, true);
  SatSolver_keep_trail(solver, true);
  SatSolver_set_chronological_backtracking(solver, kChronologicalAbove);
}

void forget_preferred(const Search& s) {
  s.preferring = nullptr;
  s.preferred_list = nullptr;
}

// Whether a solver's answer is satisfiable; other answers than the two are
// raised as errors.
bool satisfiable(const Search& s, int result) {
  if (result == SAT_RESULT_SATISFIABLE) return true;
  if (result == SAT_RESULT_UNSATISFIABLE) return false;
  Bmc_Utils_solver_failure(s.env(), result, "find_mcs_bmc");
}

// Solves with no preferred variables; true when satisfiable.
bool solve_plain(const Search& s, SatSolver* solver) {
  prefer(s, solver, -1);
  return satisfiable(s, SatSolver_solve_all_groups(solver));
}

// "-- specification <property>  is false", and with counter_examples the
// line that the counterexample follows, printed to the stream.
void print_announcement(PellumEnv* env, OStream* out, Prop* search) {
  OStream_printf(out, "-- ");
  Mc_print_specification_header(out, search, get_prop_print_method(env));
  OStream_printf(out, "  is false\n");
  if (get_counter_examples(env)) OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
}

// The same lines, made once per run as text and written at once.
void announce_path(const Search& s) {
  PellumEnv* env = s.env();
  if (!s.announcement_made) {
    s.announcement_made = true;
    CString text;
    std::size_t size = 0;
    {
      char* buffer = nullptr;
      std::FILE* memory = open_memstream(&buffer, &size);
      if (memory != nullptr) {
        const std::unique_ptr<OStream, void (*)(OStream*)> stream(OStream_create(memory), OStream_destroy);
        print_announcement(env, stream.get(), s.run.search());
      }
      text.reset(buffer);
    }
    const std::string_view lines = text != nullptr ? std::string_view(text.get(), size) : std::string_view();
    if (!lines.empty() && lines.back() == '\n') {
      for (std::size_t at = lines.find('\n'); at != std::string_view::npos; at = lines.find('\n', at + 1)) {
        s.announcement_ends.push_back(at - s.announcement_ends.size());
      }
      s.announcement.reserve(lines.size());
      for (const char c : lines)
        if (c != '\n') s.announcement.push_back(c);
      // Two lines, or one without counter_examples: a property printed over
      // more lines is printed each time.
      if (s.announcement_ends.size() != (get_counter_examples(env) ? 2u : 1u)) s.announcement_ends.clear();
    }
  }
  if (s.announcement_ends.empty()) {
    print_announcement(env, out_of(env), s.run.search());
  } else {
    OStream_write_lines(out_of(env), s.announcement, s.announcement_ends);
  }
}

// The path found: the search property is false, and its counterexample is
// registered (and printed with counter_examples).
Trace* counterexample(const Search& s, SatSolver* solver, int k) {
  PellumEnv* env = s.env();
  Prop* search = s.run.search();
  announce_path(s);
  Prop_set_status(search, Prop_False);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  SymbTable* st = BaseEnc_get_symb_table(s.enc);
  Trace* trace = s.trace_language == nullptr
                     ? Trace_create(st, "BMC Counterexample", TRACE_TYPE_CNTEXAMPLE, s.trace_symbols, false)
                     : Trace_create_like(st, s.trace_language, "BMC Counterexample", TRACE_TYPE_CNTEXAMPLE);
  s.trace_language = Trace_language(trace);
  s.reader.fill(solver, k, trace, 0);
  TraceMgr_register_trace(traces, trace);
  if (get_counter_examples(env)) TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), -1);
  Prop_set_trace(search, Trace_get_id(trace));
  return trace;
}

// The target of a bound, "the event holds at some step up to k outside
// every cut set found", through one selector variable per step: the
// selector of step i implies the event at i and the negation of every cut
// set found at i. Each cut set is blocked once per step, when it is found
// or when the step comes, so the target is never encoded again with the
// whole list of cut sets; a search of bound k asks for one of the first
// k + 1 selectors. The implications go to the solver's permanent group.
class StepSelectors {
 public:
  StepSelectors(const Search& s, SatSolver* solver) : s_(s), solver_(solver) {}

  // Selectors for the steps up to k; the cut sets found since the last
  // call blocked at the steps already there.
  void extend(int k) {
    const std::vector<Node*>& cut_sets = s_.run.cut_sets();
    for (; blocked_ < cut_sets.size(); ++blocked_) {
      for (std::size_t i = 0; i < selectors_.size(); ++i) block(selectors_[i], blocked_, static_cast<int>(i));
    }
    while (static_cast<int>(selectors_.size()) <= k) {
      const int step = static_cast<int>(selectors_.size());
      const int selector = Be_new_cnf_vars(s_.mgr, 1);
      selectors_.push_back(selector);
      implies_event(selector, step);
      for (std::size_t j = 0; j < cut_sets.size(); ++j) block(selector, j, step);
    }
  }

  // The clause "one of the selectors of steps 0..k", closed by 0.
  std::vector<int> up_to(int k) const {
    assert(static_cast<int>(selectors_.size()) > k && "StepSelectors::up_to: the steps were extended");
    std::vector<int> clause(selectors_.begin(), selectors_.begin() + k + 1);
    clause.push_back(0);
    return clause;
  }

  std::size_t blocked() const { return blocked_; }

 private:
  void permanent(std::vector<int> clause) {
    clause.push_back(0);
    SatSolver_add_clauses(solver_, clause.data(), clause.size(), SatSolver_get_permanent_group(solver_));
  }

  // selector -> condition at the step.
  void implied(int selector, Node* condition, int step) {
    be_ptr f = Bmc_Utils_apply_inlining(
        s_.mgr, BeEnc_untimed_expr_to_timed(s_.enc, Bmc_Conv_BexprToBe(s_.enc, condition), step));
    if (Be_is_true(s_.mgr, f)) return;
    std::vector<int> clause{-selector};
    BeCnf* cnf = nullptr;
    if (!Be_is_false(s_.mgr, f)) {
      cnf = Be_convert_to_cnf(s_.mgr, f, 1);
      SatSolver_add(solver_, cnf, SatSolver_get_permanent_group(solver_));
      clause.push_back(BeCnf_get_formula_literal(cnf));
    }
    permanent(std::move(clause));
    if (cnf != nullptr) BeCnf_destroy(cnf);
  }

  // selector -> the event at the step (its CNF shared by the run's
  // solvers).
  void implies_event(int selector, int step) {
    const Search::EventAtStep& event = s_.event_at(step);
    if (event.holds) return;
    std::vector<int> clause{-selector};
    if (event.cnf != nullptr) {
      SatSolver_add(solver_, event.cnf.get(), SatSolver_get_permanent_group(solver_));
      clause.push_back(BeCnf_get_formula_literal(event.cnf.get()));
    }
    permanent(std::move(clause));
  }

  // A cut set of Boolean failure variables is blocked by one clause over
  // their literals at the step; any other through the encoding of its
  // negation.
  void block(int selector, std::size_t j, int step) {
    const std::vector<int>& negation = s_.negation_of(j, step);
    if (!negation.empty()) {
      clause_.assign(1, -selector);
      clause_.insert(clause_.end(), negation.begin(), negation.end());
      clause_.push_back(0);
      SatSolver_add_clauses(solver_, clause_.data(), clause_.size(), SatSolver_get_permanent_group(solver_));
      return;
    }
    implied(selector, s_.run.unblocked_condition(j), step);
  }

  const Search& s_;
  SatSolver* solver_;
  std::vector<int> selectors_;  // CNF variables, one per step
  std::size_t blocked_ = 0;     // cut sets already blocked at every step
  std::vector<int> clause_;     // the blocking clause being added
};

// What a path of bound k with loopback h must satisfy besides reaching the
// target: the tableau of "eventually TRUE", which holds the loop condition
// of the loopback and the fairness constraints. The target "F c" of a state
// condition c is that condition with "c at some step of the path": on a
// path with a loop back to l, step k is step l again, so the steps 0..k
// say the same as the tableau's.
be_ptr path_condition(const Search& s, int k, int h) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  Node* eventually_true = NodeMgr_find_node(nm, OP_FUTURE, NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr), nullptr);
  return Bmc_Tableau_GetLtl(s.fsm, eventually_true, k, h);
}

// Adds the formula to the solver's group, its CNF's top literal asserted.
void assert_formula(const Search& s, SatSolver* solver, SatSolverGroup group, be_ptr f) {
  BeCnf* cnf = Be_convert_to_cnf(s.mgr, f, 1);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  BeCnf_destroy(cnf);
}

// Conflicts of a preferred search before it pauses: a search that finds a
// path mostly takes a few dozen; in the event's order mostly a few. The
// pause comes at the first restart past them. By activity, the pause asks
// the check, and the search whose path is near gets some room before it
// (at 100 conflicts, a run on a drawn tree of 400 events took a quarter
// more propagations).
constexpr long long kConflictsBeforeCheck = 200;
constexpr long long kConflictsInEventOrder = 100;
// Searches made again by activity after which a run stays by activity: the
// event's order does not suit its model (each such search starts again from
// no decision). A large tree has a few dozen such searches among thousands
// that the order makes cheap; a search by activity costs twice the
// decisions of one in the order, and a slow one is bounded by the search
// within the check's path.
constexpr int kSlowSearchesInEventOrder = 64;

// The search with the failure preference, the failures decided in the
// event's order. The last one of a bound, which finds no path, costs far
// more than the others: the solver goes through the ways of failing few
// variables before it proves there is none. So a search that has gone on
// for a while pauses at a restart, and a later pause asks whether any path
// is left. In the event's order, a search that pauses mostly has a path
// left that the order is slow to reach (its failures far apart in it): it
// is made again at once with the failures by activity. A search by
// activity that pauses asks the check, the same solver without the
// preference: if no path is left, the search would find none. On the
// search's own solver the check holds the clauses learned by every search
// of the run, and the last one of a bound proves in some hundred conflicts
// what a solver of its own took thousands for (the pause, at a restart,
// has undone the trail already). A path left is slow to reach by activity
// too (the last cut sets of a bound can take it tens of thousands of
// conflicts): the search is made again within the failures of the check's
// path, every other failure held at its nominal value, where the minimal
// configurations are a few and each of them is one of the whole search (a
// smaller one would lie within them too). The check's path is a model of
// the same clauses, so that search finds one. The next search is in the
// event's order again, unless that order has been slow for a few searches
// of the run already. (A check at the pause in the event's order as well
// made the run's later searches in that order slower: on drawn trees of
// 1,000 events up to 60% more time.)
bool preferred_search(const Search& s, SatSolver* solver, int k) {
  prefer(s, solver, k);
  if (s.in_event_order) {
    SatSolver_pause_after_conflicts(solver, kConflictsInEventOrder);
    const int result = SatSolver_solve_all_groups(solver);
    if (result != SAT_RESULT_PAUSED) return satisfiable(s, result);
    s.in_event_order = false;
    ++s.slow_in_event_order;
    forget_preferred(s);
    SatSolver_clear_preferred_variables(solver);
    prefer(s, solver, k);
  }
  SatSolver_pause_after_conflicts(solver, kConflictsBeforeCheck);
  int result = SatSolver_solve_all_groups(solver);
  if (result == SAT_RESULT_PAUSED) {
    if (!solve_plain(s, solver)) return false;
    std::vector<int> nominal;
    s.preferred.nominal_in_model(solver, k, &nominal);
    prefer(s, solver, k);
    result = SatSolver_solve_all_groups_under(solver, nominal);
    assert(result != SAT_RESULT_UNSATISFIABLE && "preferred_search: the check's path lies within its failures");
  }
  if (!s.in_event_order && s.slow_in_event_order < kSlowSearchesInEventOrder) {
    s.in_event_order = true;
    forget_preferred(s);
    SatSolver_clear_preferred_variables(solver);
  }
  return satisfiable(s, result);
}

// The search state kept across the searches of one bound and across
// bounds: for the non-incremental engine a solver of the bound (initial
// path, loop and fairness, selectors), for the incremental one the run's
// solver with the unrolling and selectors in its permanent part and the
// bound's target clause in a group of its own.
struct EngineState {
  SatIncSolver* inc = nullptr;           // the incremental solver (owned), or null
  SatSolver* solver = nullptr;           // the incremental solver, or the bound's
  bool owned = false;                    // the bound's solver, released at the next bound
  std::unique_ptr<StepSelectors> steps;  // over `solver`
  be_ptr init = nullptr;
  int unrolled = 0;
  int bound = -1;  // the bound whose target is in the solver, -1 for none
  SatSolverGroup bound_group = 0;

  EngineState() = default;
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;
  ~EngineState() {
    drop_bound_solver();
    steps.reset();
    if (inc != nullptr) SatSolver_destroy(inc);
  }
  void drop_bound_solver() {
    if (!owned) return;
    steps.reset();
    SatSolver_destroy(solver);
    solver = nullptr;
    owned = false;
  }
};

// One search at bound k on the bound's solver (made at the first search of
// the bound): the path, or null.
Trace* find_mcs_bmc(const Search& s, EngineState* st, int k, int l) {
  PellumEnv* env = s.env();
  int h = 0;
  std::string loop_text;
  if (!announce(env, k, l, &h, &loop_text)) return nullptr;
  if (st->bound != k) {
    st->drop_bound_solver();
    // The cut set is read from the model, also with counter_examples off: the
    // inlined equalities stay, or the variables they define (the failure
    // variables among them) would take no value.
    be_ptr problem =
        Bmc_Utils_apply_inlining(s.mgr, Be_and(s.mgr, path_condition(s, k, h), Bmc_Model_GetInitialPath(s.fsm, k)));
    SatSolver* solver = Sat_create_solver(env, get_sat_solver(env));
    forget_preferred(s);
    if (solver == nullptr) {
      StreamMgr_print_error(streams_of(env), "Non-incremental sat solver '%s' is not available.\n",
                            get_sat_solver(env));
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", "");
    }
    search_per_cut_set(solver);
    st->solver = solver;
    st->owned = true;
    st->bound = k;
    assert_formula(s, solver, SatSolver_get_permanent_group(solver), problem);
    st->steps = std::make_unique<StepSelectors>(s, solver);
    st->steps->extend(k);
    const std::vector<int> clause = st->steps->up_to(k);
    SatSolver_add_clauses(solver, clause.data(), clause.size(), SatSolver_get_permanent_group(solver));
  } else {
    st->steps->extend(k);
  }
  if (preferred_search(s, st->solver, k)) return counterexample(s, st->solver, k);
  print_no_mcs(s, k, l, loop_text);
  st->drop_bound_solver();
  st->bound = -1;
  return nullptr;
}

// One search at bound k on the incremental solver: the initial states, the
// transitions up to the last bound and the selectors stay; the bound's
// target (one of its selectors, with the loop and fairness of its
// loopback) is in a group kept for every search of the bound.
Trace* find_mcs_bmc_inc(const Search& s, EngineState* st, int k, int l) {
  PellumEnv* env = s.env();
  int h = 0;
  std::string loop_text;
  if (!announce(env, k, l, &h, &loop_text)) return nullptr;
  SatSolver* solver = st->solver;
  if (st->bound != k) {
    if (st->unrolled < k) {
      // Pieces asserted apart keep their inlined equalities (assert_in_group).
      Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver),
                                Bmc_Model_GetUnrolling(s.fsm, st->unrolled, k), s.enc);
      st->unrolled = k;
    }
    if (!st->steps) st->steps = std::make_unique<StepSelectors>(s, solver);
    st->steps->extend(k);
    st->bound_group = SatIncSolver_create_group(st->inc);
    st->bound = k;
    Bmc_Utils_assert_in_group(solver, st->bound_group, path_condition(s, k, h), s.enc);
    const std::vector<int> clause = st->steps->up_to(k);
    SatSolver_add_clauses(solver, clause.data(), clause.size(), st->bound_group);
  } else {
    st->steps->extend(k);
  }
  if (preferred_search(s, solver, k)) return counterexample(s, solver, k);
  print_no_mcs(s, k, l, loop_text);
  SatIncSolver_destroy_group(st->inc, st->bound_group);
  st->bound_group = 0;
  st->bound = -1;
  return nullptr;
}

template <class Step>
int run_engine(PellumEnv* env, Prop* prop, const SaBoundedOptions& options, bool incremental, Step&& step_fn,
               FaultTree** out_tree, bdd_ptr* out_bdd) {
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_BE, options, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  // The paths' counterexamples (some 60 KB each on a large tree) reach an
  // output file a megabyte at a time, until the result phase.
  std::optional<OStreamGathered> gathered(std::in_place, StreamMgr_get_output_stream(streams_of(env)));
  Search s(run);
  EngineState state;
  if (incremental) {
    state.inc = Sat_create_inc_solver(env, get_sat_solver(env));
    if (state.inc == nullptr) {
      StreamMgr_print_error(streams_of(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
      return 1;
    }
    state.solver = state.inc;
    state.init = Bmc_Model_GetInitAtTime0(s.fsm);
    Bmc_Utils_assert_in_group(state.solver, SatSolver_get_permanent_group(state.solver), state.init, s.enc);
    search_per_cut_set(state.solver);
  }
  for (int b = 0; b <= options.bound;) {
    Cmd_check_interrupt(env);  // a check point at every cut set and bound
    Trace* trace = step_fn(s, &state, b);
    if (trace != nullptr) {
      if (!run.take_trace(trace)) break;
      continue;
    }
    if (++b > options.bound) run.print_exhausted();
  }
  gathered.reset();
  return run.finish(SaTraceKind::kThroughCutSet, out_tree, out_bdd);
}

// An incremental solver of the simple-path engine's checks, beside the
// search's, without preprocessing (clauses come in as the bounds grow);
// raised as an internal error when the solver is not available.
struct SolverFree {
  void operator()(SatIncSolver* solver) const { SatSolver_destroy(solver); }
};
using SideSolver = std::unique_ptr<SatIncSolver, SolverFree>;

SideSolver side_solver(const Search& s) {
  SideSolver solver(Sat_create_inc_solver(s.env(), get_sat_solver(s.env())));
  if (!solver) {
    StreamMgr_print_error(streams_of(s.env()), "Incremental sat solver '%s' is not available.\n",
                          get_sat_solver(s.env()));
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(s.env(), ENV_ERROR_MANAGER), "%s", "");
  }
  SatSolver_stop_preprocessing(solver.get());
  return solver;
}

// Whether the target left, the event outside every cut set found, holds
// in no state that one transition reaches from any state, initial or not.
// When it holds none, no path of any bound meets the target at a step past
// 0. The answer is kept: a "none" stays true as cut sets are added (they
// only block more), and a "some" is asked again once cut sets were added.
// Asked on a solver of its own, made at the first question and kept for
// the run: the first transition and the selectors of steps 0 and 1 with
// every cut set found blocked, the selector of step 1 alone asserted for a
// question (the proof that the cut sets found cover the event is learned
// once for every question after it). The solver keeps its trail, the
// levels above a block kept as in the searches.
class OneStepTargetCheck {
 public:
  explicit OneStepTargetCheck(const Search& s) : s_(s) {}
  bool out_of_reach() {
    const std::size_t known = s_.run.cut_sets().size();
    if (out_of_reach_ || asked_with_ == known) return out_of_reach_;
    asked_with_ = known;
    out_of_reach_ = !reached();
    return out_of_reach_;
  }

 private:
  bool reached() {
    if (!solver_) {
      solver_ = side_solver(s_);
      SatSolver_keep_trail(solver_.get(), true);
      SatSolver_set_chronological_backtracking(solver_.get(), kChronologicalAbove);
      Bmc_Utils_assert_in_group(solver_.get(), SatSolver_get_permanent_group(solver_.get()),
                                Bmc_Model_GetUnrolling(s_.fsm, 0, 1), s_.enc);
      steps_ = std::make_unique<StepSelectors>(s_, solver_.get());
    }
    SatIncSolver* solver = solver_.get();
    steps_->extend(1);
    // The selector of step 1 (the clause of steps 0..1, closed by 0, less
    // its first literal).
    const std::vector<int> clause = steps_->up_to(1);
    const SatSolverGroup selected = SatIncSolver_create_group(solver);
    SatSolver_add_clauses(solver, clause.data() + 1, clause.size() - 1, selected);
    const bool reached = satisfiable(s_, SatSolver_solve_all_groups(solver));
    SatIncSolver_destroy_group(solver, selected);
    return reached;
  }

  const Search& s_;
  SideSolver solver_;
  std::unique_ptr<StepSelectors> steps_;                   // over solver_, released first
  std::size_t asked_with_ = static_cast<std::size_t>(-1);  // cut sets known at the last answer
  bool out_of_reach_ = false;
};

// The completeness check's question, whether a path of k + 1 distinct
// states from an initial one exists (with the event false before step k
// while no cut set is known), asked on a solver of its own: it holds the
// initial states and the unrolling, and in a group per step j the
// distinctness of state j from every state before it, and in a group per
// step i the event's negation at i. Each is encoded once, at the first
// bound that needs it, and a check solves with the groups of its bound:
// the clauses learned stay for the next bounds, and the search's solver
// keeps its trail and its clauses free of the check's. The distinctness of
// two states is written as clauses over the state bits' CNF variables
// (differs_clauses): as a circuit of exclusive ors, built, inlined and
// converted for every pair, it took about half of a later bound's check on
// a tree of a thousand events (as many clauses, several times the time).
class SimplePathCheck {
 public:
  explicit SimplePathCheck(const Search& s) : s_(s) {}

  bool any_path(int k, bool avoid_event) {
    if (!solver_) {
      solver_ = side_solver(s_);
      Bmc_Utils_assert_in_group(solver_.get(), SatSolver_get_permanent_group(solver_.get()),
                                Bmc_Model_GetInitAtTime0(s_.fsm), s_.enc);
      state_vars_ = Bmc_Utils_get_all_state_be_vars(s_.enc);
    }
    SatIncSolver* solver = solver_.get();
    if (unrolled_ < k) {
      Bmc_Utils_assert_in_group(solver, SatSolver_get_permanent_group(solver),
                                Bmc_Model_GetUnrolling(s_.fsm, unrolled_, k), s_.enc);
      unrolled_ = k;
    }
    while (static_cast<int>(distinct_.size()) < k) {
      const int j = static_cast<int>(distinct_.size()) + 1;
      distinct_.push_back(SatIncSolver_create_group(solver));
      // No state bit, or no change at the first step: the group is false.
      if (state_vars_.empty() || (j == 1 && first_step_stays())) {
        Bmc_Utils_assert_in_group(solver, distinct_.back(), Be_false(s_.mgr), s_.enc);
        continue;
      }
      const std::vector<int> clauses = differs_clauses(j);
      SatSolver_add_clauses(solver, clauses.data(), clauses.size(), distinct_.back());
    }
    if (avoid_event) {
      be_ptr event = Bmc_Conv_BexprToBe(s_.enc, s_.event());
      while (static_cast<int>(avoided_.size()) < k) {
        const int i = static_cast<int>(avoided_.size());
        avoided_.push_back(SatIncSolver_create_group(solver));
        Bmc_Utils_assert_in_group(solver, avoided_.back(),
                                  Be_not(s_.mgr, BeEnc_untimed_expr_to_timed(s_.enc, event, i)), s_.enc);
      }
    }
    const std::unique_ptr<Olist, ListFree> groups(Olist_create());
    Olist_append(groups.get(), SatSolver_int_to_ptr(SatSolver_get_permanent_group(solver)));
    for (int j = 0; j < k; ++j) Olist_append(groups.get(), SatSolver_int_to_ptr(distinct_[j]));
    if (avoid_event) {
      for (int i = 0; i < k; ++i) Olist_append(groups.get(), SatSolver_int_to_ptr(avoided_[i]));
    }
    return satisfiable(s_, SatIncSolver_solve_groups(solver, groups.get()));
  }

 private:
  struct ListFree {
    void operator()(Olist* list) const { Olist_destroy(list); }
  };

  // Whether no transition from an initial state changes the state: the
  // distinctness of states 0 and 1 falls to FALSE once the equalities of
  // the initial states and of the first transition are substituted into it
  // (as where failures are frozen and their history bits start at their
  // values and keep them). The solver would refute the change of each
  // state bit on its own, some two conflicts a bit; the substitution walks
  // the first step once. Later steps are left to the solver: the walk
  // would cover the whole unrolling each time.
  bool first_step_stays() const {
    BeMgr* mgr = s_.mgr;
    const be_ptr differs = Bmc_Model_states_differ(s_.enc, state_vars_, 0, 1);
    const be_ptr first =
        Be_and(mgr, Bmc_Model_GetInitAtTime0(s_.fsm), Be_and(mgr, Bmc_Model_GetUnrolling(s_.fsm, 0, 1), differs));
    return Be_is_false(mgr, Bmc_Utils_apply_inlining(mgr, first));
  }

  // "State j differs from every state before it" as clauses, each closed by
  // 0: per earlier state i, a fresh literal per state bit that implies the
  // bit's values at i and j differ, and the clause of those literals.
  std::vector<int> differs_clauses(int j) {
    std::vector<int> clauses;
    const std::vector<int>& at_j = bits_at(j);
    for (int i = 0; i < j; ++i) {
      const std::vector<int>& at_i = bits_at(i);
      const int first = Be_new_cnf_vars(s_.mgr, static_cast<int>(at_i.size()));
      for (std::size_t b = 0; b < at_i.size(); ++b) {
        const int d = first + static_cast<int>(b);
        clauses.insert(clauses.end(), {-d, at_i[b], at_j[b], 0, -d, -at_i[b], -at_j[b], 0});
      }
      for (std::size_t b = 0; b < at_i.size(); ++b) clauses.push_back(first + static_cast<int>(b));
      clauses.push_back(0);
    }
    return clauses;
  }

  // The CNF variables of the state bits at step t, numbered at the first
  // question.
  const std::vector<int>& bits_at(int t) {
    while (static_cast<int>(bits_.size()) <= t) {
      const int step = static_cast<int>(bits_.size());
      std::vector<int>& at = bits_.emplace_back();
      at.reserve(state_vars_.size());
      for (const be_ptr v : state_vars_) {
        const int index = BeEnc_var_to_index(s_.enc, BeEnc_var_to_timed(s_.enc, v, step));
        at.push_back(Be_number_var_for_cnf(s_.mgr, index));
      }
    }
    return bits_[static_cast<std::size_t>(t)];
  }

  const Search& s_;
  SideSolver solver_;
  std::vector<be_ptr> state_vars_;
  std::vector<std::vector<int>> bits_;  // [t]: the state bits' CNF variables at step t
  int unrolled_ = 0;
  std::vector<SatSolverGroup> distinct_;  // [j - 1]: state j differs from the states before it
  std::vector<SatSolverGroup> avoided_;   // [i]: the event is false at step i
};

// The incremental simple-path engine: the unrolling and the initial states
// are permanent; the search of a bound puts "the target holds at some step
// up to k" in a group of its own. The completeness check asks for a path
// of k + 1 distinct states from the initial ones that avoids the target
// before its last step: when none exists, every target state is reachable
// within k - 1 steps, where the search found nothing more, and the run ends
// with the search property proved. The check of bound k comes after the
// search of bound k - 1 found no path with every cut set blocked, so no path
// meets the target before step k: that part of the check holds by itself
// and is not encoded again with every cut set (only the event's negation is
// asserted at those steps while no cut set is known). The check runs on a
// solver of its own (SimplePathCheck): on the search's, its clauses and
// its models undid the trail the searches of a bound go on from.
class SbmcSearch {
 public:
  SbmcSearch(Search& s, SatIncSolver* solver) : s_(s), solver_(solver), steps_(s, solver) {
    Bmc_Utils_assert_in_group(solver_, SatSolver_get_permanent_group(solver_), Bmc_Model_GetInitAtTime0(s_.fsm),
                              s_.enc);
    search_per_cut_set(solver_);
  }

  // One bound: the path, or null; *terminated when the check proved that no
  // further path exists.
  Trace* step(int k, bool completeness, bool* terminated) {
    PellumEnv* env = s_.env();
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nGenerating problem with bound %d, all possible loopbacks...\n",
                 k);
    }
    if (completeness && proves_completion(k)) {
      OStream_printf(out_of(env), "-- terminating with bound %d.\n", k);
      header_line("  is true\n");
      Prop_set_status(s_.run.search(), Prop_True);
      StreamMgr_flush_streams(streams_of(env));
      *terminated = true;
      return nullptr;
    }
    // Past bound 0, the steps before k are outside the target on every path
    // (bound k - 1 was searched with the cut sets known now), so a target
    // that no transition reaches holds no path: that is asked first, on one
    // unrolled step from any state, which a proof on the whole unrolling at
    // step k would repeat at every bound. The search's solver is unrolled
    // and its selectors extended only for a bound it searches.
    const bool first_search = bound_group_ == 0;
    if (first_search && k > 0 && !s_.run.cut_sets().empty()) {
      assert(searched_ == k - 1 && "SbmcSearch::step: the bound before was searched");
      if (one_step_.out_of_reach()) return no_path(k);
    }
    if (unrolled_ < k) {
      Bmc_Utils_assert_in_group(solver_, SatSolver_get_permanent_group(solver_),
                                Bmc_Model_GetUnrolling(s_.fsm, unrolled_, k), s_.enc);
      unrolled_ = k;
    }
    // "The target holds at some step up to k": one of the steps' selectors,
    // in a group kept for every search of the bound (the cut sets found in
    // between are blocked by permanent clauses).
    steps_.extend(k);
    bool open = true;
    if (first_search) {
      const std::vector<int> clause = steps_.up_to(k);
      bound_group_ = SatIncSolver_create_group(solver_);
      SatSolver_add_clauses(solver_, clause.data(), clause.size(), bound_group_);
      // Once cut sets are known, a longer bound often holds no path outside
      // them: whether it holds any is asked first without the preference
      // for failures off, with which the solver would go through the ways
      // of failing few variables at step k before proving there is none
      // (most of a run's time on a tree of many cut sets). The bounds
      // before the first cut set are searched as they were.
      if (!s_.run.cut_sets().empty()) open = solve_plain(s_, solver_);
    }
    if (open && preferred_search(s_, solver_, k)) {
      // As a whole line: on a gathered output file it joins the listing
      // kept, where a formatted print would write what is kept first (a
      // write per path).
      OStream_write_line(out_of(env), "-- terminating with bound " + std::to_string(k) + ".");
      return counterexample(s_, solver_, k);
    }
    SatIncSolver_destroy_group(solver_, bound_group_);
    bound_group_ = 0;
    return no_path(k);
  }

 private:
  // The bound holds no path: said, and the bound taken as searched.
  Trace* no_path(int k) {
    print_no_mcs(s_, k, Bmc_Utils_GetAllLoopbacks(), "");
    searched_ = k;
    return nullptr;
  }

  void header_line(const char* verdict) {
    PellumEnv* env = s_.env();
    OStream_printf(out_of(env), "-- ");
    Mc_print_specification_header(out_of(env), s_.run.search(), get_prop_print_method(env));
    OStream_printf(out_of(env), "%s", verdict);
  }

  bool proves_completion(int k) {
    PellumEnv* env = s_.env();
    // The steps before k are outside the target on every path: bound k - 1
    // was searched last, with the cut sets known now.
    assert((k == 0 || searched_ == k - 1) && "SbmcSearch::proves_completion: the bound before was searched");
    assert(steps_.blocked() == s_.run.cut_sets().size() && "SbmcSearch::proves_completion: every cut set is blocked");
    // Without the preference for failures off at step k: the check asks for
    // any path of distinct states, and with that preference the solver
    // would go through the ways of failing as few variables as a path of
    // k + 1 distinct states allows, exponential in the failure variables.
    const bool open = simple_path_.any_path(k, s_.run.cut_sets().empty());
    if (open) {
      StreamMgr_print_output(streams_of(env), "-- could not terminate yet with bound %d", k);
      if (opt_verbose_level_above(env, 2)) {
        Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
        Logger_log(logger, " for ");
        Mc_print_specification_header(Logger_get_ostream(logger), s_.run.search(), get_prop_print_method(env));
      }
      StreamMgr_print_output(streams_of(env), "\n");
    }
    return !open;
  }

  Search& s_;
  SatIncSolver* solver_;
  int unrolled_ = 0;
  StepSelectors steps_;
  OneStepTargetCheck one_step_{s_};
  SimplePathCheck simple_path_{s_};
  int searched_ = -1;               // the last bound whose search found no path
  SatSolverGroup bound_group_ = 0;  // the current bound's target clause, 0 for none
};

}  // namespace

int ComputeFaultTreeBmc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree, bool order,
                        bool traces, bool /*probability*/, bool dynamic, int failures, std::FILE* /*out*/,
                        const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o =
      sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, dynamic, failures, prefix);
  return run_engine(
      env, prop, o, false, [&](const Search& s, EngineState* st, int b) { return find_mcs_bmc(s, st, b, l); }, out_tree,
      out_bdd);
}

int ComputeFaultTreeBmcInc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree,
                           bool order, bool traces, bool /*probability*/, bool dynamic, int failures,
                           std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o =
      sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, dynamic, failures, prefix);
  return run_engine(
      env, prop, o, true, [&](const Search& s, EngineState* st, int b) { return find_mcs_bmc_inc(s, st, b, l); },
      out_tree, out_bdd);
}

int ComputeFaultTreeSbmcInc(PellumEnv* env, Prop* prop, int k, int max_cut_sets, bool /*virtual_unrolling*/,
                            bool /*blocking_all_steps*/, bool completeness, bool build_tree, bool order, bool traces,
                            bool /*probability*/, bool dynamic, int failures, std::FILE* /*out*/,
                            const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  const SaBoundedOptions o = sa_bounded_options(k, Bmc_Utils_GetAllLoopbacks(), max_cut_sets, build_tree, order,
                                                traces, dynamic, failures, prefix);
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_BE, o, &ok);
  if (!ok) return 1;
  SatIncSolver* solver = Sat_create_inc_solver(env, get_sat_solver(env));
  if (solver == nullptr) {
    StreamMgr_print_error(streams_of(env), "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
    return 1;
  }
  const ScopeExit release_solver([solver] { SatSolver_destroy(solver); });
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  std::optional<OStreamGathered> gathered(std::in_place, StreamMgr_get_output_stream(streams_of(env)));
  Search s(run);
  SbmcSearch sbmc(s, solver);
  bool first_at_bound = true;
  for (int b = 0; b <= k;) {
    Cmd_check_interrupt(env);  // a check point at every cut set and bound
    bool terminated = false;
    Trace* trace = sbmc.step(b, completeness && first_at_bound, &terminated);
    first_at_bound = false;
    if (trace != nullptr) {
      if (!run.take_trace(trace)) break;
      continue;
    }
    if (terminated) {
      StreamMgr_print_error(streams_of(env), "-- induction complete\n");
      StreamMgr_print_output(streams_of(env), run.found() > 0 ? "-- no further mcs exist\n" : "-- no mcs exist\n");
      break;
    }
    first_at_bound = true;
    if (opt_verbose_level_above(env, 1)) StreamMgr_print_error(streams_of(env), "Deleting k-dependent stuff\n");
    if (++b > k) run.print_exhausted();
  }
  gathered.reset();
  return run.finish(SaTraceKind::kThroughCutSet, out_tree, out_bdd);
}
