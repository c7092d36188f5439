#pragma once
// qsol::DpllPreprocessor: the clause-level preprocessor of the DPLL engine.
// It removes subsumed clauses, shortens clauses by self-subsuming
// resolution and eliminates variables by clause distribution (a variable
// whose clauses can be replaced by their non-tautological resolvents
// without growing the clause set goes away), and gives the eliminated
// variables values again after a satisfiable answer by replaying the
// elimination steps backwards over the engine's model.
//
// It lives inside an incremental engine: clauses keep arriving (a clause
// over an eliminated variable re-eliminates it or brings it back), and
// backtrack points are selector literals. Every clause records the selector
// of the innermost point open when it was made (its scope); a clause that is
// satisfied or subsumed only because of something a pop will undo is set
// aside in the list of that point's level and examined again at the pop.
// Frozen variables (selectors, theory atoms, assumptions) are never
// eliminated.
//
// Clause records carry two extra words (state and scope). Every list of the
// preprocessor holds one reference to each clause in it.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllClause.h"

#include <cstdint>
#include <vector>

namespace qsol {

class DpllSolver;

class DpllPreprocessor {
public:
    // States of a clause (bits 0-29 of its state word).
    enum ClauseState : std::int32_t {
        ACTIVE = 0,     // in the problem and in the occurrence lists
        ELIMINATED = 1, // removed with one of its variables, in a stored list
        INACTIVE = 2,   // detached, set aside at a backtrack level
        LOCKED = 3,     // satisfied but a reason: still watched, set aside
        DELETED = 4     // gone for good
    };
    static constexpr std::int32_t QUEUED_BIT = std::int32_t(1u << 31);
    static constexpr std::int32_t SUBSUMED_MARK = 1 << 30;
    static constexpr std::int32_t STATE_MASK = (1 << 30) - 1;

    class RewriteStep {
    public:
        explicit RewriteStep(DpllPreprocessor *o) : owner(o) {}
        RewriteStep(const RewriteStep &) = delete;
        RewriteStep &operator=(const RewriteStep &) = delete;
        virtual ~RewriteStep();
        virtual int kind() const = 0;
        virtual void assign_value() = 0;
        bool active = true;
        DpllPreprocessor *owner;
    };

    class VariableEliminationStep : public RewriteStep {
    public:
        VariableEliminationStep(DpllPreprocessor *o, int v) : RewriteStep(o), var(v) {}
        ~VariableEliminationStep() override;
        int kind() const override { return 2; }
        void assign_value() override;
        int var;
        std::vector<DpllClause *> resolvents;
    };

    struct Statistics {
        std::uint32_t reeliminated = 0, not_reeliminated = 0, not_reappeared = 0, eliminated_vars = 0;
        std::uint32_t elim_calls = 0, reelim_calls = 0, clauses_removed = 0, clauses_added = 0;
        std::uint32_t resolvents_removed = 0, strengthened_lits = 0, subsumptions = 0;
        std::uint32_t provisional_subsumptions = 0, full_checks = 0, half_checks = 0;
    };

    DpllPreprocessor(SatPreprocessorConfig *config, DpllSolver *solver);
    DpllPreprocessor(const DpllPreprocessor &) = delete;
    DpllPreprocessor &operator=(const DpllPreprocessor &) = delete;
    ~DpllPreprocessor();

    // --- called by the engine
    // Freezing an eliminated variable brings it back at the next pass.
    void set_frozen(int var, bool flag);
    bool is_frozen(int var) const { return frozen_[var]; }
    bool is_eliminated(int var) const
    {
        return var >= 0 && static_cast<std::size_t>(var) < step_of_var_.size() && step_of_var_[var] != -1;
    }
    void new_var();
    void pop_var();
    void add_clause(DpllClause *c);
    void clause_removed(DpllClause *c);
    // One preprocessing pass; false = unsatisfiable under the open points.
    bool preprocess();
    void sweep_satisfied();
    bool reeliminate_reappeared();
    void purge_removed_clauses();
    void clean_stale_lists();
    void push();
    void pop();
    void compact_trail();
    void complete_model();
    int first_reappeared() const { return first_reappeared_; }
    // Opens the decision levels of the backtrack points that are not open;
    // false when a selector is already assigned or propagation conflicts.
    bool reopen_selectors();

    // --- queries
    const Statistics &statistics() const { return stats_; }
    int num_eliminated() const;
    std::size_t trail_size() const { return rewrite_trail_.size(); }

    static ClauseState state_of(DpllClause *c) { return static_cast<ClauseState>(c->pp_state() & STATE_MASK); }

private:
    friend class VariableEliminationStep;

    void set_state(DpllClause *c, ClauseState s);
    int scope_level(DpllClause *c) const;
    bool is_locked(DpllClause *c) const;
    int classify(DpllClause *c, int &level, int &unit);

    // occurrence lists
    void attach_occurrences(DpllClause *c);
    void detach_occurrences(DpllClause *c);
    void clean_list(int lit);
    void mark_stale(int lit);
    void queue_for_subsumption(DpllClause *c);
    void update_candidate(int v);
    std::int64_t cost(int v) const
    {
        return static_cast<std::int64_t>(static_cast<std::int32_t>(occurrence_count_[2 * v] *
                                                                   occurrence_count_[2 * v + 1]));
    }
    void heap_up(int pos);
    void heap_down(int pos);
    int heap_pop();

    // clause removal variants
    void remove_clause(DpllClause *c, bool release);
    void store_eliminated(DpllClause *c, bool release);
    void set_aside_detached(DpllClause *c, int level, bool release);
    void set_aside_locked(DpllClause *c, int level, bool release);

    // passes
    bool eliminate();
    bool flush_units();
    bool assert_engine_units();
    void remove_obsolete_learnts();
    void print_statistics(double seconds, bool unsat);

    // subsumption, strengthening, elimination
    void collect_changed_clauses();
    bool run_subsumption();
    int subsumption_test(DpllClause *c, DpllClause *d);
    bool remove_literal(DpllClause *d, int lit);
    bool eliminate_variable(int v);
    // Pairs of clause lists whose resolvents on a variable are considered
    // together, the first list of a pair in the outer loop.
    using PairLists = std::vector<std::pair<const std::vector<DpllClause *> *, const std::vector<DpllClause *> *>>;
    // Whether the non-tautological resolvents, counted from k, stay within
    // total + grow limit and the clause-size limit.
    bool resolvents_fit(const PairLists &pairs, int v, std::uint64_t k, std::uint64_t total);
    // Adds the step's resolvents of the pairs; true when one is empty or false.
    bool add_resolvents(VariableEliminationStep *step, const PairLists &pairs);
    void store_occurrences(int v, const std::vector<DpllClause *> &neg, const std::vector<DpllClause *> &pos);
    void remove_candidate(int v);
    // Marks the literals of c with a fresh stamp (lit_stamp_).
    void stamp_literals(const DpllClause *c);
    int resolvent_size(DpllClause *p, DpllClause *n, int v, bool &tautology);
    bool build_resolvent(DpllClause *p, DpllClause *n, int v, std::vector<int> &out);
    DpllClause *make_resolvent(DpllClause *p, DpllClause *n, const std::vector<int> &lits, bool &failed);
    void add_resolvent(DpllClause *r);
    void attach_new_clause(DpllClause *c);
    bool unit_under_assignment(DpllClause *c) const;

    // steps
    bool reeliminate(VariableEliminationStep *step, bool force, bool &conflict);
    // The step's variable returns to the problem with its stored clauses.
    bool bring_back(VariableEliminationStep *step, bool &conflict);
    bool restore_stored(int v);
    bool in_root_units(int v) const;
    void note_reappeared(int v);

    void log_line(int level, const std::string &text);

    SatPreprocessorConfig *config_;
    DpllSolver *solver_;
    std::vector<std::vector<DpllClause *>> occurrences_;
    std::vector<std::uint8_t> stale_;
    std::vector<int> stale_literals_;
    Statistics stats_;
    std::size_t sweep_pos_ = 0;
    // The engine's trail size at the last removal of obsolete learnt
    // clauses (SIZE_MAX: none since the start or the last pop).
    std::size_t obsolete_trail_size_ = SIZE_MAX;
    int first_reappeared_ = -1, last_reappeared_ = -1;
    int obsolete_log_level_ = 4;
    int recent_start_ = -1;
    std::vector<std::int32_t> occurrence_count_;
    std::vector<int> candidates_;
    std::vector<int> candidate_pos_;
    std::vector<VariableEliminationStep *> steps_;
    std::vector<int> step_of_var_;
    std::vector<std::vector<DpllClause *>> stored_pos_, stored_neg_;
    std::vector<std::vector<DpllClause *>> set_aside_;
    std::vector<DpllClause *> root_units_, deep_units_;
    std::vector<DpllClause *> subsumer_queue_;
    std::vector<RewriteStep *> rewrite_trail_;
    std::vector<bool> frozen_, blocked_, changed_;
    std::uint32_t grow_limit_, clause_size_limit_, subsumption_size_limit_;
    std::vector<int> seen_stamp_;
    std::vector<int> lit_stamp_; // per literal, for the resolvent tests
    std::vector<int> resolvent_lits_; // the resolvent being built (its room is kept)
    int stamp_ = 0;
};

} // namespace qsol
