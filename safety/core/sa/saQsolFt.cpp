// The SMT-based fault-tree engine (see saQsolFt.h).
#include "safety/core/sa/saQsolFt.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePack.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/param/RecentSetsLastOrder.h"
#include "engines/core/param/SetFamily.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/models/models.h"
#include "safety/core/sa/saBoundedFt.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// A satisfiable search: the counterexample of bound b, registered.
void counterexample(SaBoundedFt& run, Trace* trace, int b) {
  assert(trace != nullptr && "counterexample: a satisfiable search has its trace");
  PellumEnv* env = run.env();
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int index = TraceMgr_register_trace(traces, trace);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  if (opt_verbose_level_above(env, 0)) {
    OStream_printf(out, "-- ");
    Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
    OStream_printf(out, "is false, a counter-example of size %d exists\n", b);
    if (opt_verbose_level_above(env, 1)) {
      OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
      TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), index);
    }
  }
  Prop_set_status(run.search(), Prop_False);
  Prop_set_trace(run.search(), index + 1);
}

// The searches of one bound b: the event at b is asserted once, guarded by
// a selector of its own that each search assumes, and failures are held
// off by assumptions too, so no search pushes or pops anything (the cut
// sets found are blocked by the caller in the frame of the bound). When
// the sets found are minimised, the failure variables at b are the
// solver's preferred decisions (at their nominal values first: the first
// set found is mostly minimal already), from the first search of the bound
// that reaches the event on: a bound where it is out of reach makes none of
// them a variable of the search (a failure variable that the initial
// states fix at b is none until then, and one made for a preference stays
// for every later search, each deciding it again). They are decided in the
// order of the latest set found holding each, those of the latest sets
// last (RecentSetsLastOrder): each search goes on from the assignment of
// the one before, and what a blocking clause undoes is decided again.
// A failure is "on" when
// its variable is away from its nominal value (nominal_true: TRUE, else
// FALSE).
class BoundSearch {
 public:
  BoundSearch(QsolEnc* enc, ExprMgr* em, SexpFsm* fsm, NodeSeq* vars, const std::vector<bool>& nominal_true,
              Node* event, int b, bool minimise, TracePacker* packer)
      : packer_(packer),
        enc_(enc),
        em_(em),
        symbols_(SexpFsm_get_symbols_list(fsm)),
        reader_(enc),
        nominal_true_(nominal_true),
        b_(b),
        minimise_(minimise) {
    qsol_env env = QsolEnc_get_qsol_env(enc);
    true_ = qsol_make_true(env);
    false_ = qsol_make_false(env);
    // The searches go on from the last assignment: a model's values are
    // mostly those of the one before.
    reader_.read_changes(true);
    selector_ = fresh_selector();
    qsol_assert_formula(env, qsol_make_or(env, qsol_make_not(env, selector_),
                                          QsolEnc_expr_to_term(enc, QsolBmc_expr_at_time(em, event, b))));
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars, it);
      const qsol_term at_b = QsolEnc_expr_to_term(enc, QsolBmc_expr_at_time(em, v, b));
      vars_.push_back(v);
      terms_.push_back(at_b);
    }
  }
  ~BoundSearch() {
    if (preferred_) qsol_clear_preferred_for_branching(QsolEnc_get_qsol_env(enc_));
  }
  BoundSearch(const BoundSearch&) = delete;
  BoundSearch& operator=(const BoundSearch&) = delete;

  // The event reached at b by a configuration not blocked yet.
  bool find() {
    if (!minimise_ || preferring_) return solve({});
    if (!solve({})) return false;
    preferring_ = true;
    qsol_env env = QsolEnc_get_qsol_env(enc_);
    std::vector<bool> in(terms_.size(), false);
    std::vector<int> nominal(terms_.size(), 0);
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      const qsol_term at_b = terms_[i];
      nominal[i] = nominal_true_[i] ? 1 : 0;
      if (!QSOL_ERROR_TERM(at_b) && qsol_add_preferred_for_branching(env, at_b) == 0) {
        preferred_ = true;
        in[i] = true;
        qsol_set_branching_polarity(env, at_b, nominal[i]);
      }
    }
    if (preferred_) order_.emplace(env, terms_, std::move(nominal), in);
    return solve({});
  }

  // After take(): the failures on make the next set found at b, which
  // orders the failure variables' decisions from then on (those of the
  // latest sets last). False on an error of the solver.
  bool order_by_found() {
    ++sets_found_;
    return !order_ || order_->take(on_, sets_found_);
  }

  // After find(): the failures at b of a path to the event, in the order
  // of the failure variables (TRUE or FALSE), and the counterexample (not
  // registered) of that path. Minimised, the failures are decided first
  // and off first, so the failures on in the first model are mostly a set
  // minimal for reaching the event at b already; that set's blocking
  // clause ("not all of them") is kept for block_found. Verified (`verify`,
  // once a set turned out not to be minimal), with the failures off in the
  // model held off, one search asks for a proper subset of the failures on
  // (that clause, under a selector of that search). None: the set is
  // minimal and the model shows it. Else the model of the subset is taken
  // and asked about in turn. Blocking only the supersets of each set found
  // takes one such round per minimal cut set, not one search per failure
  // configuration above it; the clause of the last round, whose set is the
  // one found, is that set's blocking clause once its selector holds
  // (block_found). The values are read off the search's assignment where
  // it has them (a value that preprocessing took away from the search is
  // read from the model). Each model's values are read once, for its
  // failures and its trace alike; the trace is made only for the model
  // that is kept.
  Trace* take(bool minimise, bool verify, std::vector<Node*>* values) {
    found_guard_.reset();
    found_clause_.reset();
    qsol_env env = QsolEnc_get_qsol_env(enc_);
    for (;;) {
      // The symbols stay as they are for the bound's searches: the list is
      // compared with the reader's language at the first read only.
      if (read_once_) {
        reader_.read_same(b_);
      } else {
        reader_.read(symbols_, b_);
        read_once_ = true;
      }
      reader_.truths_read(vars_, terms_, b_, &truths_);
      std::vector<qsol_term>& off = off_;
      std::vector<qsol_term>& some_off = some_off_;
      off.clear();
      some_off.clear();
      if (verify || !take_changes(values)) {
        on_.clear();
        values->clear();
        // The failures off are asked for by a verifying round only; a term
        // of theirs made already is not asked for otherwise (one still to
        // be made is, as before).
        bool every_truth = true;
        for (std::size_t i = 0; i < vars_.size(); ++i) {
          every_truth = every_truth && truths_[i] >= 0 && off_made(i);
          const bool value = value_at_b(i);
          values->push_back(value ? ExprMgr_true(em_) : ExprMgr_false(em_));
          if (value != nominal_true_[i]) {
            some_off.push_back(off_at_b(i));
            on_.push_back(i);
          } else if (verify || !off_made(i)) {
            off.push_back(off_at_b(i));
          }
        }
        last_truths_ = truths_;
        changes_ready_ = every_truth && !verify;
      } else {
        for (const std::size_t i : on_) some_off.push_back(off_at_b(i));
      }
      if (!minimise || some_off.empty()) return trace();
      if (!verify) {
        // A clause of its literals alone goes past the solver's
        // preprocessing.
        qsol_term clause = some_off.front();
        for (std::size_t i = 1; i < some_off.size(); ++i) clause = qsol_make_or(env, clause, some_off[i]);
        found_clause_ = clause;
        return trace();
      }
      const qsol_term subset = fresh_selector();
      qsol_term clause = qsol_make_not(env, subset);
      for (qsol_term t : some_off) clause = qsol_make_or(env, clause, t);
      qsol_assert_formula(env, clause);
      off.push_back(subset);
      if (!solve(off)) {
        found_guard_ = subset;
        return trace();
      }
    }
  }

  // After take(): blocks the set found (with its supersets) for the
  // rest of the bound; false when it has no clause (no failure on).
  bool block_found() {
    std::optional<qsol_term>& block = found_guard_ ? found_guard_ : found_clause_;
    if (!block) return false;
    qsol_assert_formula(QsolEnc_get_qsol_env(enc_), *block);
    found_guard_.reset();
    found_clause_.reset();
    return true;
  }

  // After take(): the failures on in the model read last, by index.
  const std::vector<std::size_t>& on() const { return on_; }

 private:
  // The model read last against the one taken before it, where every
  // failure's truth was read off the search and its term off made: the
  // values and the failures on that changed are taken over. False (nothing
  // done) otherwise, or when a truth changed to none.
  bool take_changes(std::vector<Node*>* values) {
    const std::size_t n = truths_.size();
    if (!changes_ready_ || last_truths_.size() != n || values->size() != n) return false;
    constexpr std::size_t kBlock = 16;
    for (std::size_t w = 0; w < n; w += kBlock) {
      const std::size_t end = std::min(w + kBlock, n);
      if (std::equal(truths_.begin() + static_cast<std::ptrdiff_t>(w),
                     truths_.begin() + static_cast<std::ptrdiff_t>(end),
                     last_truths_.begin() + static_cast<std::ptrdiff_t>(w)))
        continue;
      for (std::size_t i = w; i < end; ++i) {
        if (truths_[i] == last_truths_[i]) continue;
        if (truths_[i] < 0) {
          changes_ready_ = false;
          return false;
        }
        const bool value = truths_[i] == 1;
        last_truths_[i] = truths_[i];
        (*values)[i] = value ? ExprMgr_true(em_) : ExprMgr_false(em_);
        const auto at = std::lower_bound(on_.begin(), on_.end(), i);
        if (value != nominal_true_[i]) {
          on_.insert(at, i);
        } else {
          on_.erase(at);
        }
      }
    }
    return true;
  }

 public:
  // The counterexample (not registered) of the model read last, packed by
  // the run's packer.
  Trace* trace() { return reader_.packed_trace_of_read(TRACE_TYPE_CNTEXAMPLE, "QSOL BMC counterexample", packer_); }

 private:
  qsol_term fresh_selector() {
    static unsigned next = 0;  // selector names unique in the process
    qsol_env env = QsolEnc_get_qsol_env(enc_);
    const std::string name = ".fault_tree_event." + std::to_string(next++);
    return qsol_make_constant(env, qsol_declare_function(env, name.c_str(), qsol_get_bool_type(env)));
  }
  // Read off the failure variable's term at b, made when the bound's
  // searches were set up: a truth value is told by its term (the one the
  // trace's read found, when that read the same term, asked for all the
  // failure variables at once).
  bool value_at_b(std::size_t i) {
    const int read = truths_[i];
    if (read >= 0) return read == 1;
    if (!QSOL_ERROR_TERM(terms_[i])) {
      const qsol_term v = qsol_get_model_value(QsolEnc_get_qsol_env(enc_), terms_[i]);
      if (!QSOL_ERROR_TERM(v) && (v.repr == true_.repr || v.repr == false_.repr)) return v.repr == true_.repr;
    }
    Node* value = QSOL_ERROR_TERM(terms_[i]) ? QsolEnc_get_var_value_as_expr(enc_, vars_[i], b_)
                                             : QsolEnc_get_term_value_as_expr(enc_, terms_[i]);
    return value != nullptr && node_get_type(value) == TRUEEXP;
  }
  // The failure variable at b at its nominal value (its negation, or the
  // variable itself where the nominal value is TRUE), made once (when first
  // asked for) for the bound.
  qsol_term off_at_b(std::size_t i) {
    if (nominal_true_[i]) {
      if (!QSOL_ERROR_TERM(terms_[i])) return terms_[i];
      return QsolEnc_expr_to_term(enc_, QsolBmc_expr_at_time(em_, vars_[i], b_));
    }
    if (QSOL_ERROR_TERM(terms_[i])) {
      return QsolEnc_expr_to_term(enc_, ExprMgr_not(em_, QsolBmc_expr_at_time(em_, vars_[i], b_)));
    }
    if (offs_.size() <= i) offs_.resize(vars_.size(), qsol_term{nullptr});
    if (QSOL_ERROR_TERM(offs_[i])) offs_[i] = qsol_make_not(QsolEnc_get_qsol_env(enc_), terms_[i]);
    return offs_[i];
  }
  // Whether off_at_b(i) gives a term made already (and makes none).
  bool off_made(std::size_t i) const {
    if (QSOL_ERROR_TERM(terms_[i])) return false;
    return nominal_true_[i] || (i < offs_.size() && !QSOL_ERROR_TERM(offs_[i]));
  }
  bool solve(std::vector<qsol_term> assumptions) {
    assumptions.push_back(selector_);
    return QsolEnc_solve_under(enc_, assumptions) == QSOL_SAT;
  }

  TracePacker* packer_;
  QsolEnc* enc_;
  ExprMgr* em_;
  NodeSeq* symbols_;        // the language of the paths' traces
  QsolTraceReader reader_;  // the paths' values and traces
  bool read_once_ = false;  // reader_ has read over symbols_
  const std::vector<bool>& nominal_true_;  // per failure variable
  std::vector<Node*> vars_;
  std::vector<qsol_term> terms_;  // the failure variables at b
  std::vector<qsol_term> offs_;   // their negations (null: not made yet)
  std::vector<qsol_term> off_;    // scratch of take: the failures off, then on
  std::vector<qsol_term> some_off_;
  std::vector<std::size_t> on_;   // the indices of the failures on
  std::vector<int> truths_;       // their truths read off the last model (-1: none)
  // The truths of the model taken last, and whether every one was read off
  // the search with the term of the failure off made (take_changes).
  std::vector<int> last_truths_;
  bool changes_ready_ = false;
  int b_;
  qsol_term selector_;
  qsol_term true_;
  qsol_term false_;
  std::optional<qsol_term> found_guard_;   // the selector of the last round's clause
  std::optional<qsol_term> found_clause_;  // the clause of an unverified set
  bool minimise_;
  bool preferring_ = false;  // the failure variables at b preferred (from the first path to the event)
  bool preferred_ = false;   // a preference given to the solver
  std::optional<RecentSetsLastOrder> order_;  // of the preferred failure variables
  std::size_t sets_found_ = 0;                // at b, minimised
};

}  // namespace

int find_mcs_qsol_bmc_invar(PellumEnv* env, Prop* prop, bool minimise, int k, int l, int max_cut_sets,
                            bool build_tree, bool order, bool traces, bool /*probability*/, int failures,
                            std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  SaBoundedOptions o = sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, false, failures, prefix);
  o.bdd_states = false;
  o.minimise = minimise;
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP, o, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(run.work());
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  QsolBmcUnrolling u(env, fsm);
  QsolEnc* enc = u.enc;
  // Each search after the first of a bound goes on from the assignment of
  // the one before, which the blocking clause of the set found undoes only
  // from the level of its latest failure on.
  qsol_set_keep_search_trail(QsolEnc_get_qsol_env(enc), 1);
  // The conflict of a block goes back below the level of the set's latest
  // failure only: the failures decided between the level the learnt clause
  // asserts at and that one are not decided again.
  qsol_set_chronological_backtracking(QsolEnc_get_qsol_env(enc), 1);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  bool more = true;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  std::vector<Node*> values;
  // The sets found (the failures on), to see a set lie inside an earlier
  // one of its bound: the first models' sets are then not all minimal, and
  // each one is shown minimal by searches from then on.
  const std::size_t n = static_cast<std::size_t>(NodeSeq_get_length(run.failure_vars()));
  SetFamily found(n);
  bool verify = false;
  std::vector<bool> nominal_true;
  for (NodeSeqIter it = NodeSeq_get_first_iter(run.failure_vars()); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it))
    nominal_true.push_back(sa_nominal_true(env, NodeSeq_get_elem_at(run.failure_vars(), it)));
  for (int b = 0; b <= k && more; ++b) {
    const std::size_t first_of_bound = found.size();
    u.extend_to(b);
    // The cut sets found are blocked at b in a frame of the bound, each
    // once: the target of every search is the event alone.
    QsolEnc_push_backtrack_point(enc);
    std::size_t blocked = 0;
    auto block_new = [&] {
      for (; blocked < run.cut_sets().size(); ++blocked) {
        Node* cs = run.cut_sets()[blocked];
        QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, sa_make_not(nm, cs), b));
      }
    };
    block_new();
    BoundSearch search(enc, em, fsm, run.failure_vars(), nominal_true, run.tle(), b, minimise, run.packer());
    for (;;) {
      Prop_set_status(run.search(), Prop_Unchecked);
      if (opt_verbose_level_above(env, 0)) {
        Logger_log(logger, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
      }
      if (search.find()) {
        Trace* trace = search.take(minimise, verify, &values);
        if (minimise && !verify) verify = found.add_members(search.on(), first_of_bound);
        if (minimise && !search.order_by_found()) {
          ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s:%d:%s: reached invalid code\n",
                                  __FILE__, __LINE__, __func__);
        }
        counterexample(run, trace, b);
        run.pack_trace(trace);
        more = run.take_failure_values(values);
        if (!more) break;
        // The set's blocking clause: the last one of its minimisation, or its
        // own clause.
        if (minimise && search.block_found()) {
          assert(blocked + 1 == run.cut_sets().size());
          ++blocked;
        }
        block_new();
        continue;
      }
      if (opt_verbose_level_above(env, 0)) {
        OStream_printf(out, "-- no counterexample found for ");
        Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
        OStream_printf(out, "up to %d\n", b);
      }
      break;
    }
    QsolEnc_pop_backtrack_point(enc);
  }
  if (more) run.print_exhausted();
  return run.finish(SaTraceKind::kEndsInConfig, out_tree, out_bdd);
}

int find_mcs_qsol_bmc_ltl(PellumEnv* env, const char* text, bool minimise, int k, int l, int max_cut_sets,
                          bool build_tree, bool order, bool traces, bool /*probability*/, bool ic3_completeness,
                          std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  StreamMgr* streams = streams_of(env);
  if (ic3_completeness) {
    StreamMgr_print_error(streams, "Error: the IC3 completeness check of LTL cut sets is not available\n");
    return 1;
  }
  Node* tree = sa_parse_text(env, "!(" + std::string(text) + ")", "LTLWFF ");
  if (tree == nullptr || node_get_type(tree) != LTLWFF) {
    StreamMgr_print_error(streams, "\nInternal Parsing Error in ComputeFaultTreeBmc function\n");
    return 1;
  }
  // The negated event is a property of its own (as for the other engines,
  // not added to the database), with the environment's machines.
  Prop* prop = Prop_create_with_type(env, car(tree), Prop_Ltl);
  Prop_set_environment_fsms(env, prop);
  const ScopeExit release_prop([prop] { Prop_destroy(prop); });
  SaBoundedOptions o = sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, false, -1, prefix);
  o.bdd_states = false;
  o.minimise = minimise;
  o.ltl_event = true;
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP, o, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  }
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(run.work());
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  QsolEnc* enc = owned.enc;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  QsolLtlSearch search(env, enc, fsm, Prop_get_flattened_expr(run.search(), SexpFsm_get_symb_table(fsm)));
  if (!search.usable()) return 1;
  OStream* out = StreamMgr_get_output_ostream(streams);
  TraceMgr* trace_mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  bool more = true;
  for (int b = 0; b <= k && more; ++b) {
    for (;;) {
      Prop_set_status(run.search(), Prop_Unchecked);
      std::vector<Node*> blocked;
      for (Node* cs : run.cut_sets()) blocked.push_back(QsolBmc_without_set_values(nm, cs));
      Trace* trace = search.find(b, blocked, "SA QSOL BMC Counterexample");
      if (trace == nullptr) {
        // Every loop is searched at once, so there is no loop to name.
        OStream_printf(out, "-- no counterexample found with bound %d\n", b);
        break;
      }
      OStream_printf(out, "-- ");
      Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
      OStream_printf(out, "is false\n");
      if (get_counter_examples(env)) {
        OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
        TraceMgr_execute_plugin(trace_mgr, nullptr, TraceMgr_get_default_plugin(trace_mgr), Trace_get_id(trace) - 1);
      }
      Prop_set_status(run.search(), Prop_False);
      Prop_set_trace(run.search(), Trace_get_id(trace));
      more = run.take_last_config(trace);
      if (!more) break;
    }
  }
  if (more) run.print_exhausted();
  return run.finish(SaTraceKind::kEndsInConfig, out_tree, out_bdd);
}

int sa_qsol_reach_trace(PellumEnv* env, SexpFsm* fsm, Node* target, int k, const char* description) {
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* plain = QsolBmc_without_set_values(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), target);
  QsolBmcUnrolling u(env, fsm);
  for (int b = 0; b <= k; ++b) {
    u.extend_to(b);
    QsolEnc_push_backtrack_point(u.enc);
    QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, plain, b));
    const bool found = QsolEnc_solve(u.enc) == QSOL_SAT;
    const int index = found ? QsolBmc_register_trace(fsm, u.enc, TRACE_TYPE_CNTEXAMPLE, description, b) : -1;
    QsolEnc_pop_backtrack_point(u.enc);
    if (found) return index;
  }
  return -1;
}
