#pragma once
// qsol::DpllSolver: the conflict-driven clause-learning engine of the SMT
// library (watched-literal propagation, first-UIP learning with recursive
// minimisation, VSIDS decisions with phase caching, geometric/Luby/agility/
// LBD-queue restarts). It decides the Boolean abstraction of the asserted
// formulas and reaches the theories only through a TheoryManager (null: a
// purely Boolean engine).
//
// Incremental use goes through backtrack points implemented with selector
// variables: while a point is open its selector is a decision on a level of
// its own (levels 1..k belong to the k open points) and every clause added
// carries the negated selector, so popping the point switches its clauses
// off before they are removed. Solving under assumptions decides the
// assumptions on the levels above the selectors; a false one yields the
// failed assumptions. With proofs on, every clause record has a proof node
// and the empty clause gets a resolution chain. All-SAT enumerates models
// projected on important variables, blocking each one.
#include "smt/control/Callbacks.h"
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllClause.h"
#include "smt/dpll/DpllClauseArena.h"
#include "smt/dpll/DpllOccurrenceIndex.h"
#include "smt/dpll/DpllPreprocessor.h"
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/DpllWatchList.h"
#include "smt/dpll/TheoryManager.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/LogStream.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol {

struct DpllStatistics {
    std::uint64_t checks = 0;
    std::uint64_t restarts = 0;
    std::uint64_t decisions = 0;
    std::uint64_t random_decisions = 0;
    std::uint64_t propagations = 0;
    std::uint64_t theory_propagations = 0;
    std::uint64_t watched_clauses_visited = 0;
    std::uint64_t binary_watched_clauses_visited = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t theory_conflicts = 0;
    std::uint64_t reserved[5] = {0, 0, 0, 0, 0};
};

// The names under which the first ten counters are reported.
extern const char *const dpll_statistics_names[10];

class DpllSolver {
public:
    class interrupted : public Exception {
    public:
        using Exception::Exception;
        ~interrupted() override;
    };

    DpllSolver(DpllConfig *config, TermManager *tm);
    DpllSolver(const DpllSolver &) = delete;
    DpllSolver &operator=(const DpllSolver &) = delete;
    virtual ~DpllSolver();

    // --- virtual operations, in table order
    virtual bool var_of_term(Term *t, int &var);
    virtual DpllClause *add_clause(std::vector<int> &lits, bool tlemma, bool track);
    virtual bool solve_plain();
    virtual int push_backtrack_point();
    virtual int pop_backtrack_point();
    virtual int num_vars() const { return static_cast<int>(assigns_.size()); }
    virtual void store_model();
    virtual void set_frozen(int var, bool frozen);
    virtual int new_var();
    virtual int pop_var();
    virtual bool theory_propagate();
    // Whether asking the theories for implied literals may find any: not
    // without a theory manager, nor while it holds nothing.
    bool theory_may_imply() const { return theory_manager_ && !theory_manager_->holds_nothing(); }
    virtual lbool add_theory_lemmas();
    // The theory lemmas kept with the store-T-lemmas option (those of the
    // backtrack points still open).
    const std::vector<DpllClause *> &stored_tlemmas() const { return tlemmas_; }
    virtual void backtrack(int level);
    virtual bool solve(const std::vector<int> &assumptions);
    virtual void remove_clauses_with_var(int var);
    // Removes the input clauses of drop and, with learnts, every learnt
    // clause, except those a current assignment rests on (returned); the
    // other clauses keep their order.
    std::unordered_set<const DpllClause *> remove_clauses(const std::unordered_set<const DpllClause *> &drop,
                                                          bool learnts);

    // --- wiring
    void set_theory_manager(TheoryManager *tm) { theory_manager_ = tm; }
    TheoryManager *get_theory_manager() const { return theory_manager_; }
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    void set_logger(LogStream *logger, const std::string &tag, const std::string &prefix);
    void set_proofs_on(bool on) { proofs_on_ = on; }
    bool proofs_on() const { return proofs_on_; }
    TermManager *get_term_manager() const { return term_manager_; }

    // --- variables and terms
    void forget_var_term(int var);
    // The number of variables whose term was forgotten so far: while it
    // stays, every variable keeps the term it has (and its flag, once set).
    std::uint64_t forgotten_var_terms() const { return forgotten_var_terms_; }
    Term *var_term(int var) const
    {
        return var >= 0 && static_cast<std::size_t>(var) < var_terms_.size() ? var_terms_[var] : nullptr;
    }
    // The variable of a term, or -1 when it has none. Inline: the theory
    // manager asks it for every implied and explaining literal. The table by
    // term id answers unless two terms of one id were ever registered (terms
    // of another manager); then the map by term does.
    int find_var_of_term(Term *t) const
    {
        const std::size_t id = t->get_id();
        if (id < var_by_term_id_.size()) {
            const int v = var_by_term_id_[id];
            if (v >= 0 && var_terms_[static_cast<std::size_t>(v)] == t) {
                return v;
            }
        }
        return shared_term_ids_ ? find_var_in_map(t) : -1;
    }
    void set_var_flag(int var, bool on) { atom_flags_[var] = on; }
    bool test_var_flag(int var) const { return atom_flags_[var]; }
    // The variables decided before any other, in the order added (each one
    // once).
    void add_preferred_var(int var)
    {
        const auto i = static_cast<std::size_t>(var);
        if (i >= preferred_mark_.size()) {
            preferred_mark_.resize(i + 1, 0);
        }
        if (!preferred_mark_[i]) {
            preferred_mark_[i] = 1;
            preferred_vars_.push_back(var);
            preferred_head_ = 0;
        }
    }
    // A variable some theory hears of: the theories read its value, so no
    // clause's being satisfied makes it irrelevant.
    bool is_theory_atom_var(int var) const
    {
        return theory_manager_ && static_cast<std::size_t>(var) < theory_manager_->num_tracked_vars() &&
               !theory_manager_->is_filtered_var(var);
    }
    bool is_preferred_var(int var) const
    {
        const auto i = static_cast<std::size_t>(var);
        return i < preferred_mark_.size() && preferred_mark_[i] != 0;
    }
    const std::vector<int> &preferred_vars() const { return preferred_vars_; }
    // The preferred variables decided in the order of vars, the same
    // variables each once; false, nothing changed, when they are others.
    // The assignment stays: a kept trail decided every preferred variable
    // before any other whatever their order, which holds on.
    bool reorder_preferred_vars(const std::vector<int> &vars)
    {
        if (vars.size() != preferred_vars_.size()) {
            return false;
        }
        std::vector<std::uint8_t> seen(preferred_mark_.size(), 0);
        for (int v : vars) {
            const auto i = static_cast<std::size_t>(v);
            if (v < 0 || !is_preferred_var(v) || seen[i]) {
                return false;
            }
            seen[i] = 1;
        }
        preferred_vars_ = vars;
        preferred_head_ = 0;
        return true;
    }
    void remove_preferred_vars(const std::vector<int> &vars);
    void clear_preferred_vars()
    {
        preferred_vars_.clear();
        preferred_mark_.clear();
        preferred_head_ = 0;
    }
    void set_decision_var(int var, bool on);
    void reset_var_order();
    int btpoint_vars(std::vector<int> &out) const;
    // Whether the variable is the selector of an open backtrack point.
    bool is_btpoint_var(int var) const { return btpoint_vars_.contains(var); }
    int num_btpoints() const { return static_cast<int>(btpoint_lits_.size()); }
    void set_user_polarity(int var, lbool v) { user_polarity_[var] = v; }
    void set_phase(int var, std::uint8_t p) { phase_[var] = p; }

    // --- assignment and clauses
    // Asks for the list object of lit's watchers (one cache line): lit was
    // just implied, and its list is walked soon.
    void prefetch_watches(int lit) const { __builtin_prefetch(&watches_[lit]); }
    // Inline: unit propagation calls it for every implied literal.
    void enqueue(int lit, DpllClause *reason) { enqueue_at(lit, reason, decision_level()); }
    // The same with the current decision level given.
    void enqueue_at(int lit, DpllClause *reason, int level)
    {
        int v = lit_var(lit);
        assert(v < num_vars() && "enqueue of an unknown variable");
        assert(level <= decision_level() && "implied at a level that is not open");
        assert(lbool_undef(assigns_[v]) && "enqueue of an assigned variable");
        assigns_[v] = static_cast<lbool>(lit & 1);
        set_lit_values(v, kAssignedPairs[lit & 1]);
        levels_[v] = level;
        reasons_[v] = reason;
        trail_pos_[v] = static_cast<int>(trail_.size());
        trail_.push_back(lit);
    }
    // The values of a variable's two literals, positive first: assigned by
    // a positive or a negative literal, and unassigned.
    static constexpr lbool kAssignedPairs[2][2] = {{l_True, l_False}, {l_False, l_True}};
    static constexpr lbool kUnassignedPair[2] = {l_Undef, l_Undef ^ 1};
    // One two-byte store for both literals of v.
    void set_lit_values(int v, const lbool (&pair)[2]) { std::memcpy(&lit_values_[2 * static_cast<std::size_t>(v)], pair, 2); }
    // The per-variable arrays an unassignment writes, through plain
    // pointers: a loop that takes many variables off keeps them in
    // registers (read from the vectors, their addresses would be loaded
    // again after every byte-sized store).
    struct AssignmentArrays {
        lbool *assigns;
        lbool *lit_values;
        int *trail_pos;
        DpllClause **reasons;
        // Takes v off the assignment (its trail entry is the caller's).
        void clear(int v) const
        {
            assigns[v] = l_Undef;
            std::memcpy(lit_values + 2 * static_cast<std::size_t>(v), kUnassignedPair, 2);
            trail_pos[v] = -1;
            reasons[v] = nullptr;
        }
    };
    AssignmentArrays assignment_arrays()
    {
        return {assigns_.data(), lit_values_.data(), trail_pos_.data(), reasons_.data()};
    }
    void clear_assignment(int v)
    {
        assignment_arrays().clear(v);
        preferred_head_ = 0;
    }
    // Inline: every decision and every selector or assumption level opens one.
    void new_decision_level() { open_level(true); }
    int decision_level() const { return static_cast<int>(trail_lim_.size()); }
    lbool value_of_lit(int lit) const { return lit_values_[lit]; }
    lbool value_of_var(int var) const { return assigns_[var]; }
    int level_of(int var) const { return levels_[var]; }
    int trail_position(int var) const { return trail_pos_[var]; }
    DpllOccurrenceIndex *occurrence_index() { return occurrences_; }
    DpllPreprocessor *preprocessor() { return preprocessor_; }
    DpllClause *propagate();
    void attach_clause(DpllClause *c);
    void detach_clause(DpllClause *c);
    // Detaches every clause of the list (of two or more literals each, all
    // attached); sorts the list.
    void detach_clauses(std::vector<DpllClause *> &cs);
    bool remove_clause(DpllClause *c, bool retract);
    void sort_by_trail_pos(int *lits, std::size_t n);
    void sort_watch_order(int *lits, std::size_t n);
    bool add_clause_at_base(std::vector<int> &lits, DpllClause *&out, bool simplify);
    bool add_clause_simplified(std::vector<int> &lits);
    const std::vector<DpllClause *> &clauses() const { return clauses_; }
    const std::vector<DpllClause *> &learnts() const { return learnts_; }
    int inconsistent_level() const { return inconsistent_level_; }
    const std::vector<int> &trail() const { return trail_; }
    // The hand-over of the trail to the theory manager: the positions told
    // so far, and for each decision level the position told when it opened
    // (the first entry, level 0's, is 0).
    std::size_t theory_head() const { return theory_head_; }
    const std::vector<std::size_t> &theory_level_heads() const { return theory_head_lim_; }

    // --- conflicts
    bool learn_from_conflict(DpllClause *confl);
    void analyze_root_conflict(DpllClause *confl);
    void analyze_final(int p, std::vector<int> &out);
    void refute_literal(int p);
    // Negated decision literals of the last failed-assumption analysis.
    const std::vector<int> &get_conflict() const { return conflict_; }

    // --- maintenance
    int reduce_learnts();
    bool simplify();
    bool flush_pending_clauses();

    // --- theories
    // Hands the trail over and checks; inline while the theories hold
    // nothing (the part handed over advances, nothing is asserted).
    void notify_theories(bool partial)
    {
        if (!theory_manager_) {
            return;
        }
        if (!theory_manager_->holds_nothing()) {
            hand_over_trail();
        } else {
            theory_head_ = trail_.size();
        }
        if (partial) {
            theory_manager_->partial_check();
        } else {
            theory_manager_->complete_check();
        }
    }
    // Asserts the trail's literals not yet handed over that the theories
    // track.
    void hand_over_trail();
    DpllClause *explain_literal(int lit, bool required);
    DpllClause *theory_conflict_clause();
    void link_derived_var(int var, int parent);
    bool has_pending_external_clause();
    LemmaHandle fetch_external_clause(std::vector<int> &lits, bool &track, bool &permanent);

    // --- solving
    // solve(assumptions) stopped after the given numbers of conflicts,
    // decisions and propagations of this search (0: no limit); l_Undef
    // when stopped.
    virtual lbool solve_limited(const std::vector<int> &assumptions, std::uint64_t conflict_budget,
                                std::uint64_t decision_budget, std::uint64_t propagation_budget);
    // When set, a search under assumptions ends with the levels of its
    // assumptions still open (with all they imply), and the next search
    // keeps those of them whose assumptions lead its own list unchanged: an
    // engine asked again and again under lists that share a long prefix
    // (a theory solver under the main engine's trail) propagates only what
    // changed. Anything else that changes the engine closes the levels
    // first. Only for an engine without theories, preprocessor or proofs.
    void set_keep_assumption_levels(bool on);
    // When set, a satisfiable search ends with its whole assignment still
    // on the trail, and the next search goes on from it when its
    // assumptions are the same (else from the levels of the assumptions
    // the two lists share): a clause added in between is met against the
    // assignment (a false one is a conflict of the next search, which
    // backjumps from it), so a caller that blocks one model after another
    // decides and propagates again only below the levels its clauses undo.
    // A new variable, or anything else that changes the engine, closes the
    // levels first. Not with a preprocessor, proofs, all-SAT or model
    // minimisation (the trail is closed after those searches as before).
    void set_keep_model_trail(bool on);
    // When set, the first conflict of a search that goes on from a kept
    // model trail (that of a clause added since) goes back one level only,
    // not to its learnt clause's asserting level, when that level lies
    // above the assumptions' and the clause has two literals or more: the
    // clause's first literal is implied on the level below the conflict's,
    // where the clause is unit too, and the decisions between the two
    // levels stay (a search that blocks one model after another decides
    // them again otherwise). The answers are the same; the models may be
    // others.
    void set_chronological_backtracking(bool on) { chronological_ = on; }
    // Closes the levels a search kept open (nothing when there are none).
    void drop_kept_levels();
    // The decisions of every search of every engine so far in the process.
    static std::uint64_t decisions_of_process();
    lbool assert_selectors();
    int pick_branch_literal();

    // --- models
    int minimize_model();
    lbool model_value(int var) const
    {
        return var >= 0 && static_cast<std::size_t>(var) < model_.size() ? model_[var] : l_Undef;
    }
    const std::vector<lbool> &model() const { return model_; }
    bool check_model(bool tolerate_non_decision) const;
    DpllStatistics statistics() const { return stats_; }
    void print_trail(std::ostream &out, bool terms_only) const;
    void log_boolean_model();

    // --- all-SAT
    int all_sat(AllSatModelFoundHook *hook, const std::vector<int> &important);
    bool block_model();

    // --- proofs
    void add_clause_hyp(DpllClause *c);
    qsol::proof::Proof *clause_proof(DpllClause *c);
    void set_clause_proof(DpllClause *c, qsol::proof::Proof *p);
    void erase_clause_proof(DpllClause *c);
    void assume_with_hyp(int lit);
    qsol::proof::Proof *get_proof();
    void print_proof(std::ostream &out) const;

protected:
    void reuse_kept_levels();
    void reuse_model_trail();
    void drop_model_trail();
    void keep_assumption_levels_open();
    // A watcher names its clause by a 32-bit reference, the record's tag: an
    // arena reference; with bits 30 and 29, the name of a problem clause in
    // the record blocks; with bit 30 alone, the slot of a record of its own
    // in ext_clauses_. Bit 31 marks a binary clause, handled without reading
    // the record.
    static constexpr std::uint32_t WATCH_BINARY = 1u << 31;
    static constexpr std::uint32_t WATCH_EXT = 1u << 30;
    static constexpr std::uint32_t WATCH_BLOCK = 1u << 29;
    static constexpr std::uint32_t WATCH_INDEX = WATCH_EXT - 1;
    static constexpr std::uint32_t WATCH_SLOT = WATCH_BLOCK - 1;
    static_assert((WATCH_EXT | WATCH_BLOCK) == DpllRecordBlocks::NAME_FLAGS, "block names are watch references");
    struct Watcher {
        int blocker;
        std::uint32_t ref;
        bool binary() const { return (ref & WATCH_BINARY) != 0; }
        std::uint32_t clause_ref() const { return ref & ~WATCH_BINARY; }
    };
    // A literal's watchers, the first three inside the list object (32
    // bytes, aligned: it never straddles a cache line).
    using WatchList = DpllWatchList<Watcher, 3>;
    static_assert(sizeof(WatchList) == 32 && alignof(WatchList) == 32, "a watch list object is half a cache line");
    DpllClause *clause_at(std::uint32_t ref) const
    {
        if (!(ref & WATCH_EXT)) {
            return arena_.at(ref & WATCH_INDEX);
        }
        return (ref & WATCH_BLOCK) ? records_.at(ref & DpllRecordBlocks::NAME_MASK) : ext_clauses_[ref & WATCH_SLOT];
    }
    // The reference of a record about to be attached (a record of its own
    // gets a slot if it has none).
    std::uint32_t watch_ref(DpllClause *c);
    // Gives back the slot of a detached record of its own.
    void drop_watch_ref(DpllClause *c);
    // Whether the record may have watchers (has a reference).
    static bool may_be_attached(const DpllClause *c) { return c->in_arena() || c->tag() != DpllClause::NO_TAG; }

    LogStream &log(int level, bool with_prefix = true);
    int search();
    // After a decision of the order: the search loop's steps while the
    // theories answer alone (TheoryManager::answers_alone, or no theory
    // manager) and nothing but propagation and decisions of the order can
    // come. Each step is the loop's, the checks that cannot succeed left
    // out, and the theories take the run's levels and partial checks in one
    // step when it ends: before a conflict is learnt (resume: the loop goes
    // on from its top; unsat: the search ends), when a check of the loop's
    // top would act (resume), and when no variable is left to decide
    // (complete).
    enum class Stretch { resume, unsat, complete };
    Stretch quiet_stretch(std::uint64_t &c);
    // Whether the search loop's reduction of learnt clauses is due: a
    // round's conflicts are spent, or the learnt clauses passed their limit.
    bool reduction_due() const { return reduction_round_due() || learnts_over_limit(); }
    bool reduction_round_due() const
    {
        const auto product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(reduce_interval_ * reduce_round_));
        return solve_conflicts_ >= product || solve_conflicts_ >= (1ULL << 32);
    }
    bool learnts_over_limit() const { return max_learnts_ != 0 && max_learnts_ < learnts_.size(); }
    // The search's check point, taken while the number of conflicts of the
    // run is a multiple of 100: the termination test and a stop request
    // (thrown as TerminationTest::terminated).
    void check_point(std::uint64_t conflicts)
    {
        if (conflicts % 100 == 0) {
            poll_termination();
        }
    }
    void poll_termination();
    // Counts a decision of the order (with the progress tick of every
    // hundredth).
    void count_decision()
    {
        ++stats_.decisions;
        ++solve_decisions_;
        if (stats_.decisions % 100 == 0) {
            logger_->progress_tick();
        }
    }
    // Opens a decision level; the theory manager opens its own now (tell)
    // or takes it later with a run's quiet steps.
    void open_level(bool tell)
    {
        if (theory_manager_) {
            if (tell) {
                theory_manager_->new_level();
            }
            theory_head_lim_.push_back(theory_head_);
        }
        assert(qhead_ <= static_cast<int>(trail_.size()) && "propagation ran past the trail");
        trail_lim_.push_back(static_cast<int>(trail_.size()));
    }
    // Logs the conflict clause under its kind, then learns from it.
    bool learn_logged(DpllClause *confl, const char *what);
    lbool run_search();
    bool budget_reached() const;
    bool extended_clauses() const { return preprocessor_ != nullptr; }
    // Hands a clause kept in the problem clause list to the preprocessor.
    void notify_preprocessor(DpllClause *c)
    {
        if (preprocessor_ && c) {
            preprocessor_->add_clause(c);
        }
    }
    // Runs the preprocessor at the base level when its mode asks for it;
    // false = unsatisfiable under the open backtrack points.
    bool run_preprocessor();
    // Brings eliminated variables that new clauses mention back under the
    // preprocessor's control (re-eliminated or restored); false = conflict.
    bool handle_reappeared_vars();
    // Keeps the unassigned decision variables that are not eliminated in the
    // decision heap and restores its order.
    void rebuild_order_heap();
    DpllClause *new_clause(const std::vector<int> &lits, bool learnt, bool tlemma)
    {
        // Problem clauses are carved from blocks; learnt ones that do not go
        // to the arena are allocated on their own.
        if (learnt) {
            return make_clause(extended_clauses(), next_clause_id_++, lits, learnt, tlemma);
        }
        return records_.make(extended_clauses(), next_clause_id_++, lits.data(), lits.size(), false, tlemma);
    }
    // A learnt record that only the engine will refer to (the learnt list,
    // watchers, reasons): placed in the arena when it has two literals or
    // more and there is room.
    DpllClause *new_arena_clause(const std::vector<int> &lits, bool tlemma);
    // Moves the live arena records into a fresh arena when the dead ones
    // take more room than the live ones; every watcher, reason and list
    // follows. Pointers to arena records held elsewhere become invalid:
    // called in a search after reductions and base-level simplifications,
    // and when a backtrack point is popped.
    void collect_arena_garbage(bool force);
    void analyze(DpllClause *confl, int &bt_level);
    bool propagate_at_base();
    // The literal counts of a clause just taken out of the watch lists.
    void uncount_detached(const DpllClause *c);
    // remove_clause for a clause that is already detached (or has one
    // literal); with retract false a kept theory lemma is attached again.
    bool remove_detached(DpllClause *c, bool retract);
    // Sorts a clause into watch order, re-hanging it when it is attached.
    void resort_clause(DpllClause *c);
    // A learnt theory clause, attached when it has two literals or more,
    // with its proof when proofs are on (the theory proof is taken over).
    DpllClause *record_theory_clause(const std::vector<int> &lits, qsol::proof::Proof *theory_proof);
    // Whether a recorded clause containing lit has no true literal under
    // model_ (the literal's variable counting as it is there now).
    bool needed_in_model(int lit) const;
    // Without recursive minimisation: whether every other literal of q's
    // reason is in the clause (or, under skip_root, of the base level).
    bool lit_locally_redundant(int q, bool skip_root);
    // The reason of a lazily implied literal met by the minimisation: its
    // explanation, kept as its reason, when the theory allows asking for it
    // at any time; the placeholder otherwise.
    DpllClause *explain_for_minimization(int lit);
    // Drops the literals whose negation a binary clause with the asserting
    // literal implies (dpll.glucose_learnt_minimization).
    void binary_minimize();
    // With proofs, after the minimisation: leaves in analyze_toclear_ only
    // the literals whose reasons the learnt clause's proof resolves with
    // (those of minimized_away_ and the removable ones below them).
    void collect_minimization_steps();
    std::vector<int> minimized_away_;
    // With proofs: a false literal of level 0 met by the analysis, resolved
    // away at the end of the learnt clause's chain (marked seen 5 until then).
    void note_root_fact(int q);
    std::vector<int> root_facts_;
    // The proof of the unit clause of lit, true at level 0, made once and
    // kept (the engine holds one reference).
    qsol::proof::Proof *root_unit_proof(int lit);
    std::vector<qsol::proof::Proof *> root_unit_proofs_;
    // Whether p's reasons lead back to the clause's literals: the literals
    // found removable or not on the way keep their mark (seen 1 or 2) for
    // the following literals of the clause.
    bool lit_redundant_memo(int p, std::uint32_t abstract_levels, bool skip_root);
    void bump_var(int v);
    void bump_clause(DpllClause *c);
    // The number of distinct decision levels among the literals (an
    // unassigned literal counts as the current level): a clause's glue.
    int count_levels(const std::vector<int> &lits);
    bool locked(const DpllClause *c) const;
    void decide(int lit)
    {
        new_decision_level();
        // Opening the level tells the theories the atoms that waited for it,
        // and a solver may answer with a base-level fact on the very atom
        // decided (the unit lemma of a constant atom). The level then stays
        // open without a decision, as for an assumption that already holds.
        if (!lbool_undef(value_of_lit(lit))) {
            return;
        }
        enqueue(lit, nullptr);
    }
    // Inline: every decision draws a number.
    std::uint32_t next32()
    {
        random_seed_ = (random_seed_ * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
        return static_cast<std::uint32_t>(random_seed_ >> 16);
    }
    // The decision order (larger activity first, ties by smaller index) in
    // two tiers: the variables of activity zero (never bumped since the
    // last reset: most of a large bit-blast) in a bit set, which yields
    // them by index, and the others in a binary heap. Every variable of
    // activity zero comes after every other, so the order's first variable
    // is the better of the heap's top and the set's first. A search that
    // sweeps through thousands of propagated, never bumped variables after
    // each backtrack then pays a bit operation for each instead of a
    // sift through the heap.
    bool heap_contains(int v) const
    {
        return v >= 0 &&
               ((static_cast<std::size_t>(v) < heap_pos_.size() && heap_pos_[v] >= 0) || in_cold(v) || held_back(v));
    }
    // The variables a backtrack gives back to the order, and the activity
    // bumps that follow them, wait in a queue in the order they came, each
    // with the activity it came with, until the order is next read (other
    // than for its emptiness) or changed otherwise: they are then made, in
    // turn, as they would have been at once, so the heap's entries stand
    // where they would have stood. A search whose decisions are preferred
    // ones until nothing is left to decide empties the order without making
    // them.
    struct HeldMove {
        int var;
        bool bump; // else an insertion
        double activity;
    };
    bool held_back(int v) const { return static_cast<std::size_t>(v) < held_mark_.size() && held_mark_[v] != 0; }
    void hold_back(int v)
    {
        if (static_cast<std::size_t>(v) >= held_mark_.size()) {
            held_mark_.resize(static_cast<std::size_t>(v) + 1, 0);
        }
        held_mark_[v] = 1;
        held_.push_back({v, false, activity_[v]});
    }
    void settle_order()
    {
        if (!held_.empty()) {
            take_held_back();
        }
    }
    void take_held_back();
    // Whether a member of the order is unassigned, a decision variable and
    // not eliminated.
    bool order_has_free_member() const;
    bool in_cold(int v) const
    {
        const std::size_t w = static_cast<std::size_t>(v) >> 6;
        return w < cold_bits_.size() && ((cold_bits_[w] >> (v & 63)) & 1u) != 0;
    }
    bool order_empty() const { return heap_.empty() && cold_count_ == 0 && held_.empty(); }
    std::size_t order_size()
    {
        settle_order();
        return heap_.size() + cold_count_;
    }
    // Puts v into the order: into the set when its activity is zero.
    void heap_insert(int v)
    {
        settle_order();
        put_in_order(v, activity_[v]);
    }
    // Puts v, of the activity, into the order.
    void put_in_order(int v, double activity)
    {
        if (activity == 0.0) {
            cold_insert(v);
        } else {
            heap_push(v, activity);
        }
    }
    // Puts v, of the activity (above zero), into the heap.
    void heap_push(int v, double activity);
    // The order's part of an activity bump of v to the activity.
    void move_bumped(int v, double activity);
    void heap_up(int pos);
    void heap_down(int pos);
    int heap_remove_top();
    void heap_remove_at(int pos);
    void cold_insert(int v)
    {
        const std::size_t w = static_cast<std::size_t>(v) >> 6;
        if (w >= cold_bits_.size()) {
            cold_grow(w);
        }
        std::uint64_t &word = cold_bits_[w];
        const std::uint64_t bit = std::uint64_t(1) << (v & 63);
        if (word & bit) {
            return; // the count stays the number of bits set
        }
        word |= bit;
        const std::size_t s = w >> 6;
        cold_sum_[s] |= std::uint64_t(1) << (w & 63);
        ++cold_block_count_[s];
        if (s < cold_hint_) {
            cold_hint_ = s;
        }
        ++cold_count_;
    }
    // Makes room in the set's words for word w.
    void cold_grow(std::size_t w);
    void cold_remove(int v)
    {
        const std::size_t w = static_cast<std::size_t>(v) >> 6;
        const std::uint64_t bit = std::uint64_t(1) << (v & 63);
        if (w >= cold_bits_.size() || !(cold_bits_[w] & bit)) {
            return;
        }
        cold_bits_[w] &= ~bit;
        if (cold_bits_[w] == 0) {
            cold_sum_[w >> 6] &= ~(std::uint64_t(1) << (w & 63));
        }
        --cold_block_count_[w >> 6];
        --cold_count_;
    }
    // The set's first member (the set is not empty).
    int cold_first()
    {
        std::size_t s = cold_hint_;
        while (cold_sum_[s] == 0) {
            ++s;
        }
        cold_hint_ = s;
        const std::size_t w = s * 64 + static_cast<std::size_t>(std::countr_zero(cold_sum_[s]));
        return static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(cold_bits_[w])));
    }
    // The set's k-th member by index (k below its size).
    int cold_nth(std::size_t k);
    // Shrinks the set's words to the variables below n (none of n or more
    // is in it).
    void cold_fit(std::size_t n);
    // Takes the order's first variable out.
    int order_remove_top();
    // Takes every variable out of the order, as order_remove_top would one
    // by one.
    void order_clear();
    // A variable of the order drawn with the number r, for random
    // decisions: the order's members in turn as r goes up (heap entries,
    // then the set's members by index), so a uniform r gives each member
    // the same chance.
    int order_sample(std::uint32_t r);
    void insert_var_order(int v)
    {
        if (heap_contains(v) || !decision_[v] || (preprocessor_ && preprocessor_->is_eliminated(v))) {
            return;
        }
        heap_insert(v);
    }
    // As insert_var_order, the variable held back (see held_back).
    void give_back_to_order(int v)
    {
        if (heap_contains(v) || !decision_[v] || (preprocessor_ && preprocessor_->is_eliminated(v))) {
            return;
        }
        hold_back(v);
    }
    void drop_trail_vars_from(int first_var);
    void purge_clauses_with_lit(std::vector<DpllClause *> &list, int lit);
    // remove_clause(c, true), c first taken out of the lemmas waiting to be
    // added; true when c is gone.
    bool remove_clause_and_lemma(DpllClause *c);
    double luby(int i) const;

    DpllConfig *config_;
    Configuration *owner_config_;
    TermManager *term_manager_;

    // per variable
    std::vector<WatchList> watches_;
    std::vector<lbool> assigns_;
    // The value of every literal (two per variable, assigns_[v] xor the
    // sign): propagation reads a literal's value with one load.
    std::vector<lbool> lit_values_;
    std::vector<std::uint8_t> phase_;
    std::vector<lbool> user_polarity_;
    std::vector<std::uint8_t> decision_;
    std::vector<int> trail_pos_;
    std::vector<DpllClause *> reasons_;
    std::vector<int> levels_;
    std::vector<double> activity_;
    std::vector<std::uint8_t> seen_;
    std::vector<bool> atom_flags_;
    std::vector<Term *> var_terms_;
    std::uint64_t forgotten_var_terms_ = 0;
    HashMap<Term *, int, TermIdHash> term_vars_;
    std::vector<int> var_by_term_id_; // -1: none
    bool shared_term_ids_ = false;
    int find_var_in_map(Term *t) const;
    HashMap<int, HashSet<int>> derived_vars_;
    std::vector<std::pair<int, int>> derived_log_;
    std::vector<int> preferred_vars_;
    std::vector<std::uint8_t> preferred_mark_; // by variable: in preferred_vars_
    // Every preferred variable before this position is assigned; back to 0
    // whenever a variable is unassigned or the list changes.
    std::size_t preferred_head_ = 0;

    DpllClauseArena arena_;
    DpllRecordBlocks records_;
    bool arena_always_compact_ = false; // compaction after every reduction (tests)
    std::vector<DpllClause *> ext_clauses_;
    std::vector<std::uint32_t> ext_free_;
    std::vector<DpllClause *> clauses_;
    std::vector<DpllClause *> learnts_;
    std::vector<DpllClause *> unit_learnts_;
    std::vector<DpllClause *> pending_lemmas_;
    std::vector<int> trail_;
    std::vector<int> trail_lim_;
    int qhead_ = 0;
    long simp_db_assigns_ = -1;
    std::int64_t simp_db_props_ = 0;
    std::vector<int> assumptions_;
    // the assumptions whose levels the last search left open, in order
    std::vector<int> kept_assumptions_;
    bool keep_assumption_levels_ = false;
    // the assumptions of the satisfiable search whose trail is kept
    std::vector<int> model_trail_assumptions_;
    bool keep_model_trail_ = false;
    bool model_trail_kept_ = false;
    bool chronological_ = false;
    // While the first conflict on a kept trail is to come: the level of the
    // last assumption (-1 otherwise).
    int chronological_floor_ = -1;
    std::vector<int> conflict_;
    std::vector<lbool> model_;
    // The decision heap holds each variable with a copy of its activity, so
    // that sifting compares entries side by side instead of loading the
    // activities of scattered variables; bump_var keeps the copy current.
    struct HeapEntry {
        double activity;
        int var;
    };
    std::vector<HeapEntry> heap_;
    std::vector<int> heap_pos_;
    // the variables of activity zero: one bit each, and a summary bit for
    // each word of them that is not zero; no summary word below cold_hint_
    // has a bit set; the number of members under each summary word
    std::vector<std::uint64_t> cold_bits_, cold_sum_;
    std::vector<std::uint32_t> cold_block_count_;
    std::size_t cold_count_ = 0, cold_hint_ = 0;
    // the variables held back from the order, in the order given, each
    // marked
    std::vector<HeldMove> held_;
    std::vector<std::uint8_t> held_mark_;
    std::uint64_t random_seed_;
    bool remove_satisfied_ = true;
    int next_clause_id_ = 0;
    int inconsistent_level_ = -1;
    double var_inc_ = 1.0;
    double cla_inc_ = 1.0;
    std::uint64_t clause_literals_ = 0, learnt_literals_ = 0, num_lemma_learnts_ = 0;
    std::uint64_t max_literals_ = 0, tot_literals_ = 0;

    // proofs
    bool proofs_on_ = false;
    qsol::proof::Proof *last_chain_ = nullptr;
    qsol::proof::Proof *proof_ = nullptr;
    // A clause's proof node by the clause's id (ids are handed out in
    // increasing order, so the slots stay dense); null where none is kept.
    std::vector<qsol::proof::Proof *> clause_proofs_;
    qsol::proof::Proof *&clause_proof_slot(int id);
    bool proof_simplified_ = false;

    // theories
    TheoryManager *theory_manager_ = nullptr;
    std::vector<std::size_t> theory_head_lim_{0};
    std::size_t theory_head_ = 0;
    HashMap<int, LemmaHandle> tlemma_map_;
    std::vector<DpllClause *> tlemmas_;
    std::vector<std::size_t> tlemmas_lim_;
    DpllClause *placeholder_clause_ = nullptr;

    // logging, callbacks
    LogStream *logger_;
    bool owns_logger_ = true;
    std::string log_tag_ = "DPLL";
    std::string log_prefix_;
    TerminationTest *termination_test_ = nullptr;

    // backtrack points
    std::vector<int> btpoint_lits_;
    HashSet<int> btpoint_vars_;
    std::vector<int> btpoint_clause_ids_;
    bool search_dirty_ = false;
    std::vector<std::pair<int, DpllClause *>> pop_saved_;

    // all-SAT
    bool allsat_mode_ = false;
    std::vector<int> allsat_important_;
    int allsat_count_ = 0;
    AllSatModelFoundHook *allsat_hook_ = nullptr;
    std::vector<TaggedTerm> allsat_cube_;

    DpllOccurrenceIndex *occurrences_ = nullptr; // owned
    DpllPreprocessor *preprocessor_ = nullptr;   // owned
    std::vector<int> ghost_skipped_;
    bool preprocessed_in_solve_ = false;

    // budgets and search state
    bool budgets_on_ = false;
    std::uint64_t conflict_budget_ = 0, decision_budget_ = 0, propagation_budget_ = 0;
    std::uint64_t solve_conflicts_ = 0, solve_decisions_ = 0, solve_propagations_ = 0;
    std::vector<int> analyze_stack_, analyze_toclear_, learnt_clause_;
    std::vector<std::pair<int, unsigned>> analyze_frames_;
    // Current-level literals met in an analysis whose reason is a learnt
    // clause (dpll.glucose_var_activity).
    std::vector<int> glucose_level_lits_;
    int lbd_stamp_ = 1;
    int lbd_count_ = 0;
    std::vector<int> level_stamps_;
    std::uint32_t reduce_interval_ = 20000;
    std::uint32_t reduce_interval_inc_ = 500;
    std::uint32_t reduce_round_ = 1;
    double reduce_fraction_ = 0.5;
    std::uint32_t max_learnts_ = 0;
    double max_learnts_growth_ = 1.1;
    int restart_strategy_ = 0;
    double restart_limit_ = 0;
    int luby_index_ = 0;
    int luby_unit_ = 0;
    double agility_ = 0;
    struct LbdQueue {
        std::vector<std::uint32_t> values;
        std::size_t count = 0, first = 0, last = 0;
        std::uint64_t sum = 0;
        void clear()
        {
            count = first = last = 0;
            sum = 0;
        }
        void push(std::uint32_t v)
        {
            if (count == values.size()) {
                sum -= values[first];
                first = (first + 1) % values.size();
                --count;
            }
            values[last] = v;
            last = (last + 1) % values.size();
            sum += v;
            ++count;
        }
    } lbd_queue_;
    DpllStatistics stats_;

    friend class DpllOccurrenceIndex;
    friend class DpllPreprocessor;
};

} // namespace qsol
