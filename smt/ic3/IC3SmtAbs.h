#pragma once
// IC3 over an implicit predicate abstraction. Frames are sets of blocked
// cubes over predicates (formulas over the current-state variables); the
// abstract transition relation is never built: the solver holds the
// concrete transition formula over fresh copies of the state variables
// (".acur", ".anext") and ties every predicate over the real variables to
// the same predicate over the copies, so a query sees exactly the abstract
// states. Initial states and bad states stay concrete. An abstract
// counterexample goes to the interpolation refiner: a spurious one adds
// predicates (frames are kept), a concrete one ends the search.
//
// With every state variable Boolean or a bit-vector the predicates are the
// Boolean state variables and the bits of the words, and the abstraction is
// exact: that is the Boolean (bit-level) prover, which asserts the
// transition formula over the real variables directly and needs no
// interpolants (the solver has none over bit-vectors). Words beside numbers
// or functions: the abstraction starts with every bit of every word among
// its predicates, so its refinements are about the numbers.
//
// Cubes are generalised by the unsat core of the relative-induction query
// and then by dropping literals while the cube stays inductive relative to
// the previous frame (at most `indgen_down_maxfail` failures in a row).
#include "smt/ic3/Lifting.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"
#include "smt/ic3/Refiner.h"
#include "smt/ic3/Unroller.h"

#include <memory>
#include <vector>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

class IC3SmtAbs : public Prover
{
public:
    IC3SmtAbs(SmtModelManager &m, const OptionsManager &opts, bool exact = false);
    ~IC3SmtAbs() override;
    Tribool prove(int prop_idx) override;
    bool get_counterexample(Witness &out) override;
    bool get_witness(Witness &out) override;
    StatList get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { bound_cb_ = cb; }
    void add_predicates(const std::vector<Term *> &preds) override;

    SmtItpAbsRefiner &refiner() { return *refiner_; }
    // Before each proof, reshape the model as the "tavrin" options ask
    // (the implicit-abstraction prover of the factory).
    void set_model_reshaping(bool on) { reshape_model_ = on; }

protected:
    // A proof obligation: a cube to block at a level, linked towards the bad
    // state. Engines that find predecessors concretely keep the concrete
    // cube the abstract one came from and a count of the failures seen on
    // the way; the others leave them empty.
    struct Obligation {
        Cube cube;
        int level;
        Obligation *next; // towards the bad state
        Cube concrete;
        long count = 0;
        std::size_t npreds = 0; // predicates there were when the cube was made
    };
    // Continue: the chain that reached the initial states was dealt with
    // without ending the search (parametric provers exclude its parameter
    // values); its first obligation leaves the queue and blocking goes on.
    enum class BlockResult { Blocked, Counterexample, Refined, Undecided, Continue };

    // The steps a derived engine replaces. The solver with the initial,
    // transition and bad-state activations and the frames is built by
    // `reset_solver`; `encode_system` then adds the transition relation and
    // the predicates.
    virtual void encode_system();
    // The cube of a bad state from the model of the last satisfiable query.
    virtual Cube bad_cube();
    // After a satisfiable relative-induction query on o: true with the
    // predecessor cube in out, or false when the engine blocked o's cube
    // another way, out then holding a cube to block instead (inside o's cube
    // and inductive relative to the frame below).
    virtual bool predecessor(Obligation &o, Cube &out);
    // Called for every obligation made, and before an obligation is queued
    // again one level up (for the same cube).
    virtual void new_obligation(Obligation &o) { (void)o; }
    virtual void carry_over(Obligation &o) { (void)o; }
    // An obligation chain that reached the initial states.
    virtual BlockResult handle_abstract_cex(Obligation *start);
    // Written at the end of each frame's progress line.
    virtual void progress_suffix(LogStream &log) { (void)log; }
    void print_progress(int k);

    void reset_solver(int prop_idx);
    Obligation *make_obligation(Cube c, int level, Obligation *next);
    void setup(int prop_idx);
    // K-liveness: the property "eventually always f" holds when, for some K,
    // f is false at most K times on every path; the model gets a counter of
    // those steps and IC3 proves "counter <= K" for K = min_k, min_k+1, ...
    Tribool prove_klive(int prop_idx);
    // K-zeno (a time variable is set): only violations that come after time
    // has advanced by more than the property's bound since the last counted
    // one count, so runs whose time stops growing cannot make the property
    // fail. Adds the snapshot variables to vars and their constraints to
    // init and trans; answers the counted-violation signal.
    Term *kzeno_extend(int prop_idx, std::vector<std::pair<Term *, Term *>> &vars, Term *&init, Term *&trans);
    // With "klive.kzeno_increment_frequency" 0 or more the bound a counted
    // step must pass is the variable B, set to delta times the bound in each
    // round of K-liveness; delta starts at 1 and grows (see prove_klive).
    struct KzenoGrowth {
        Term *bound_var = nullptr, *bound_var_next = nullptr; // B, B'
        Term *bound = nullptr, *bound_next = nullptr;         // over the snapshot copies
        Term *time_set = nullptr;                             // the snapshot stays while it holds
    };
    // The next delta: by the increment when it is positive, else from the
    // last counterexample; false (delta unchanged) when that cannot be read.
    bool raise_kzeno_delta(int prop_idx, const Witness &cex, long increment, Number &delta);
    static constexpr unsigned kCounterWidth = 32; // the K-liveness counter over words
    // Liveness to safety over the predicates (IC3SmtAbsL2s.cpp): whether the
    // property is proved that way, the monitor's encoding for a list of
    // predicates (a new monitor after each refinement), a monitor variable
    // as a predicate of its own, and the lasso refinement of an abstract
    // counterexample (the refiner's answer: 0 concrete, 1 refined, 2
    // undecided).
    bool uses_l2s(int prop_idx) const;
    void encode_l2s(const std::vector<Term *> &preds);
    Term *add_monitor_predicate(const std::string &base);
    int refine_l2s_trace(const Witness &trace);
    static constexpr int kLassoUnrollings = 16;
    void add_solver_predicates(const std::vector<Term *> &preds);
    Term *frame_act(int level);
    std::vector<Term *> frame_assumptions(int level);
    // A query of the solver. Where approx_allowed_ is set (the literal
    // dropping of generalisation, which reads no model) and
    // "ic3core.solve_approx_limit" is positive, the search stops after that
    // many decisions and an undecided query counts as satisfiable
    // (last_undefined_ tells it; there is no model then).
    int solve(const std::vector<Term *> &assumptions);
    Cube model_cube();
    // The bit-level prover's model states, lifted (see Lifting.h): a bad
    // state, or a predecessor of o's cube.
    Cube lifted_model_cube(const Obligation *o);
    // Equalities of the variables with their values in the last model (the
    // variables the model leaves without a value are left out).
    Cube model_equalities(const TermList &vars, bool next);
    bool intersects_init(const Cube &c);
    // Whether c is unreachable from F_{level-1} in one step (outside c);
    // on success `core` is the part of c the refutation needed.
    // With "ic3core.use_relind" off the query leaves out the cube's own
    // clause (plain induction); with "ic3core.try_norelind" that query comes
    // first and the relative one only when its model lies inside the cube.
    bool relative_inductive(const Cube &c, int level, Cube *core);
    void read_core(const Cube &c, Cube *core);
    // Whether no literal of c is false at the current state of the model.
    bool cube_holds_in_model(const Cube &c);
    virtual Cube generalize(const Cube &c, const Cube &core, int level);
    // With "ic3core.use_ctg": literal dropping where a failed drop first
    // blocks its counterexample (a predecessor state, "CTG") one frame
    // lower when it can, and else keeps only the literals the CTG shares.
    // CTGs are handled one level deep (depth 1: a cube of the queue).
    void generalize_ctg(Cube &cube, int level, int depth);
    bool ctg_down(Cube &cube, int level, int depth, const TermSet &required);
    void add_blocked(const Cube &c, int level);
    BlockResult block(Cube bad, int level);
    bool propagate(int k);
    bool blocked_syntactically(const Cube &c, int level) const;
    // With "ic3smt.cube_semsub": whether the frames from level on already
    // exclude every state of the cube (one solver call; level 0 never).
    bool blocked_semantically(const Cube &c, int level);
    // The solver literal standing for a cube literal (over the current or
    // the next state): the predicate itself when it is an atom, else a label
    // constant equivalent to it.
    Term *assumption(Term *l, bool next);
    Term *label(Term *f);
    Term *forced_label(Term *f);
    // The exact prover's predicates: every Boolean state variable and every
    // bit of every bit-vector state variable (with all, any other state
    // variable is refused; without, it is left out).
    std::vector<Term *> bit_predicates(bool all);
    Term *fresh_bool(const std::string &base);
    void disable_pending();

    SmtModelManager &m_;
    const OptionsManager &opts_;
    bool exact_;
    bool reshape_model_ = false;
    bool approx_allowed_ = false;
    bool last_undefined_ = false;
    // The transition formula is asserted over the real variables, so
    // predicates need no links to abstract copies.
    bool concrete_trans_ = false;
    Unroller unroller_;
    std::unique_ptr<SmtItpAbsRefiner> refiner_;
    std::unique_ptr<Environment> env_;
    CubeLifter lifter_;
    SearchBoundCallback *bound_cb_ = nullptr;
    std::vector<Term *> pending_preds_;
    Term *pending_disable_ = nullptr; // the clause of the last satisfiable query

    Term *property_ = nullptr;
    Term *act_init_ = nullptr, *act_trans_ = nullptr, *act_bad_ = nullptr;
    std::vector<Term *> acts_;              // activation literal per frame
    std::vector<std::vector<Cube>> frames_; // cubes blocked exactly at each level
    std::vector<Term *> preds_;
    TermMap next_pred_, cur_label_, next_label_;
    std::vector<std::unique_ptr<Obligation>> obligations_;
    Witness cex_, invariant_;

    // the liveness-to-safety monitor
    bool l2s_ = false;
    bool monitor_created_ = false;
    bool bad_changed_ = false; // the bad states changed since the frames below were cleared of them
    Term *seen_ = nullptr, *violated_ = nullptr, *closed_ = nullptr;
    Term *eq_cur_ = nullptr, *eq_next_ = nullptr;
    TermMap saved_;       // predicate -> its saved copy
    TermSet monitor_vars_; // every monitor variable and saved copy made
    int invariant_level_ = -1;
    long klive_k_ = -1;
    std::unique_ptr<SmtModelManager> klive_model_;
    KzenoGrowth growth_;

    // statistics
    unsigned long fresh_count_ = 0;
    long num_undefined_ = 0; // predicate values the solver left undefined
    long num_plain_queries_ = 0; // consecution queries without the cube's clause
    long num_semsub_blocked_ = 0; // obligations found blocked by the frames' meaning
    long num_added_ctgs_ = 0;
    long num_approx_undefined_ = 0; // approximate queries left undecided
    long num_solve_ = 0, num_obligations_ = 0, num_refinements_ = 0, num_generalized_ = 0;
    double solve_time_ = 0, refine_time_ = 0;
};

// IC3 with the state variables as predicates, for Boolean models the graph
// search does not take (liveness, bit-vector state).
class IC3SatAbs : public IC3SmtAbs
{
public:
    IC3SatAbs(SmtModelManager &m, const OptionsManager &opts) : IC3SmtAbs(m, opts, true) {}
};

} // namespace qsol::ic3
