#pragma once
// qsol::Environment: the solver facade, one per solving context. It owns
// its copy of the options, the term manager (or shares another
// environment's), the DPLL engine, the preprocessing pipeline, the
// conversion to clauses, the model store and the unsat-core store, and it
// holds the assertion stack. Assertions and backtrack points are recorded
// lazily and reach the components only when a search needs them.
//
// The theory manager is a seam: by default the environment owns the
// standard one (the theory solvers); a manager installed from outside
// replaces it, and installing none makes the environment purely Boolean
// (its engine decides the Boolean abstraction and the model store completes
// the values of non-Boolean terms).
#include "smt/control/Callbacks.h"
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/dpll/ExternalDpllEngineHook.h"
#include "smt/dpll/TheoryManager.h"
#include "smt/env/ApiTracer.h"
#include "smt/env/CnfConversion.h"
#include "smt/env/ResultIterators.h"
#include "smt/env/UnsatCoreStore.h"
#include "smt/itp/AtomClassifier.h"
#include "smt/model/ModelStore.h"
#include "smt/preprocess/ConstraintEncoder.h"
#include "smt/preprocess/FreeCoder.h"
#include "smt/preprocess/PolarityChecker.h"
#include "smt/preprocess/RewriteTrail.h"
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/BoolArguments.h"
#include "smt/theory/combination/StdTheoryManager.h"
#include "smt/theory/euf/Symmetry.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <memory>
#include <optional>
#include <ostream>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qsol {

// The callback of model diversification.
class ModelFoundHook {
public:
    virtual ~ModelFoundHook();
    virtual bool model_found(ModelStore::iterator begin, ModelStore::iterator end);
};

using StatPairs = std::vector<std::pair<std::string, std::string>>;

struct SearchStats {
    DpllStatistics dpll;
    // per theory: name and (statistic, value text) pairs
    std::vector<std::pair<std::string, StatPairs>> theories;
};

StatPairs format_search_stats(const SearchStats &stats);
void print_stat_pairs(const StatPairs &pairs, std::ostream &out, const std::string &prefix);

class Environment {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit Environment(const Configuration &config);
    Environment(const Configuration &config, TermManager *shared);
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    ~Environment();

    TermManager &get_term_manager() { return *tm_; }
    const Configuration &get_config() const { return config_; }
    DpllSolver *get_dpll() { return dpll_.get(); }
    // The engine's refutation of the last unsat answer (null: none). One
    // that rested on the symmetry-breaking constraints (which interpolation
    // allows) is made again without them first, and one of formulas that
    // free-input propagation replaced is made again from the given formulas
    // (which builds the engine anew: get_dpll changes): a proof shows the
    // assertions alone unsatisfiable. Null also when that search is stopped
    // or cannot be made (after an answer under assumptions).
    proof::Proof *unsat_proof();
    TheoryManager *get_theory_manager() { return theory_; }
    LogStream &get_logger() { return logger_; }
    // Installs the theory manager the engine and the model store use instead
    // of the environment's own (not owned; null: purely Boolean).
    void set_theory_manager(TheoryManager *tm);

    void reset();
    void rebuild();
    // Term garbage collection: every component is rebuilt, and the terms
    // reachable from the roots and the assertion stack survive (only when
    // the environment owns its term manager). Term handles not reachable
    // from them are invalid afterwards.
    void gc(const TermSet &roots);

    Decl *declare_function(const std::string &name, Type *type)
    {
        Decl *d = tm_->make_symbol(name, type);
        if (tracer_) {
            tracer_->trace_declare_function(d);
        }
        return d;
    }
    Decl *find_decl(const std::string &name) { return tm_->get_signature().find_symbol(name.c_str()); }
    Type *declare_type(const std::string &name);
    Type *get_type(const std::string &name);

    // --- assertion stack
    void assert_formula(Term *formula);
    void push_backtrack_point();
    void pop_backtrack_point();
    // The number of backtrack markers on the assertion stack.
    int count_backtrack_points() const;
    void get_asserted_formulas(std::vector<Term *> &out) const;
    int create_itp_group();
    void set_itp_group(int group);

    // --- search: 1 sat, 0 unsat, -1 unknown
    int solve();
    int solve_with_assumptions(const std::vector<Term *> &assumptions);
    // As solve_with_assumptions, with the engine stopped after
    // decision_limit decisions of this search (0: no limit); a search
    // stopped that way answers -1.
    int solve_with_assumptions_limited(const std::vector<Term *> &assumptions, std::uint64_t decision_limit);
    int get_status() const { return status_; }
    // The assumptions that the last unsatisfiable answer under assumptions
    // depended on, as terms (UnsatAssumptionIterator's values, a negated
    // one through make_not).
    std::vector<Term *> get_unsat_assumptions();
    // The engine's final conflict of the last answer (the negations of the
    // failed assumption literals), empty when that answer had none.
    const std::vector<int> &final_conflict() const;
    // The assumed atom a label of the search stands for; the term itself
    // when it is none.
    Term *assumption_of_label(Term *t) const;
    // Whether an engine variable is one the environment assumes for itself
    // (backtrack labels of shallow incrementality, the symmetry label).
    bool is_internal_assumption_var(int var) const;
    ApiTracer *get_tracer() const { return tracer_.get(); }

    // --- models
    Term *get_model_value(Term *t);
    // The values of n terms, each as get_model_value gives it, into values;
    // a list read again as it was is read through what the last read found
    // of each term, while the trail's index is unchanged.
    void get_model_values(Term *const *terms, std::size_t n, Term **values);
    // The truths of n Boolean terms, read as get_model_values reads them,
    // into truths: 1 TRUE, 0 FALSE, -1 where the search's assignment does
    // not tell (get_model_value then gives the value).
    void get_model_truths(Term *const *terms, std::size_t n, signed char *truths);
    // The values of n terms as get_model_values gives them, into values,
    // which hold what the last call gave for the same list: the positions
    // rewritten go to changed (in no particular order). Where each value of
    // the list was read off a variable of the search and nothing since
    // changed what a variable stands for, only the positions of the
    // variables whose value in the model is another than in the last
    // call's are rewritten; else every one is.
    void get_model_value_changes(Term *const *terms, std::size_t n, Term **values, std::vector<std::size_t> *changed);
    // The next get_model_value_changes rewrites every position.
    void drop_model_value_changes() { change_reads_.valid = false; }
    ModelStore::iterator model_begin();
    ModelStore::iterator model_end();
    // The asserted formulas, in order; null entries mark backtrack points.
    const std::vector<Term *> &assertion_stack() const { return stack_; }
    int all_sat(AllSatModelFoundHook *hook, const std::vector<Term *> &important);
    int diversify_models(ModelFoundHook *hook, const std::vector<Term *> &diversifiers);

    // --- cores, interpolants, hooks, statistics
    // The formulas of the unsat core (the store's core, computed on demand).
    std::vector<Term *> get_unsat_core();
    // A refutation that no search made: a committed formula that the
    // preprocessing reduced to false. The premises are the asserted formulas
    // it rests on (the formulas committed with it, or every asserted one when
    // top-level substitutions or restored free inputs of earlier formulas
    // took part); the forms are the formula's shapes on its way, the
    // conjunction first and false last.
    struct PreprocessingRefutation {
        std::vector<Term *> premises;
        std::vector<Term *> forms;
    };
    // The refutation behind the last answer when it was unsat without a
    // search, else null.
    const PreprocessingRefutation *preprocessing_refutation() const
    {
        return status_ == 0 && unsat_level_ >= 0 && false_refutation_ ? &*false_refutation_ : nullptr;
    }
    // The Boolean core extractor of the next core computations (null: the
    // proof-based core).
    void set_unsat_core_extractor(BooleanUnsatCoreExtractor *extractor);
    Term *get_interpolant(const std::vector<int> &groups);
    // The interpolation groups (null without interpolation).
    itp::AtomClassifier *get_atom_classifier() { return classifier_.get(); }
    void set_termination_test(TerminationTest *t);
    // Puts an outside SAT engine (null: the built-in one) in place of the
    // engine's search; only while the assertion stack is empty.
    void set_external_dpll(dpll::ExternalDpllInterface *iface);
    void add_preferred_for_branching(Term *t);
    // The preferred Boolean constants decided in the order given, the same
    // constants each once; an assignment the search kept stays (refused
    // with an error when they are others).
    void reorder_preferred_for_branching(Term *const *terms, std::size_t n);
    void clear_preferred_for_branching()
    {
        dpll_->drop_kept_levels();
        dpll_->clear_preferred_vars();
    }
    // The value the search tries first when it branches on the Boolean
    // constant t (l_Undef: its own choice, the saved phase).
    void set_branching_polarity(Term *t, lbool value);
    // Whether a satisfiable search leaves its assignment for the next one
    // (see DpllSolver::set_keep_model_trail): not with interpolation,
    // proofs, unsat cores or an outside engine.
    void set_keep_model_trail(bool on);
    // Whether a conflict goes back one level only (see
    // DpllSolver::set_chronological_backtracking).
    void set_chronological_backtracking(bool on)
    {
        chronological_ = on;
        dpll_->set_chronological_backtracking(on);
    }
    // Whether the formulas of a backtrack level that are plain clauses go
    // to the engine one by one, after the level's other formulas (which go
    // as one conjunction, as every formula does otherwise): a caller that
    // asserts thousands of clauses beside a formula spares the pipeline's
    // passes over their conjunction.
    void set_plain_clauses_apart(bool on) { plain_clauses_apart_ = on; }
    SearchStats search_stats() const;
    StatPairs get_search_stats() const { return format_search_stats(search_stats()); }
    void print_search_stats(std::ostream &out, const std::string &prefix) const
    {
        print_stat_pairs(get_search_stats(), out, prefix);
    }
    // The term of an engine clause: the disjunction of its literals' terms.
    Term *dpll_clause_to_term(const DpllClause *c);

private:
    class TypeCheckingOff;
    void construct();
    // Forgets the recorded unsat answer and its refutation.
    void clear_unsat();
    void init_components();
    void destroy_components();
    void commit_pending();
    // The interval search over floats (theory.fp.mode 2) decides no
    // conversions between words and floats: when the uncommitted formulas
    // or the atoms assumed for the coming check convert a word that is not
    // a constant, the floating-point terms go to a bit-blasting solver from
    // then on (the eager one, mode 1, or with proofs on the lazy one, mode
    // 0), and the components are rebuilt over the whole assertion stack.
    void leave_interval_search_for_words(const std::vector<Term *> &assumed = {});
    void commit_push();
    void pop_committed();
    void preprocess_and_add(Term *f);
    // The shortcut of preprocess_and_add for a plain clause (a disjunction
    // of literals over Boolean constants that top-level propagation has not
    // eliminated), which every step of the pipeline leaves as it is: it goes
    // to the conversion to clauses with the bookkeeping of the steps it
    // passes by. False, having done nothing, for any other formula.
    bool add_plain_clause(Term *f);
    // Constraint encoding and the conversion to clauses.
    void encode_and_add(Term *f);
    ConstraintEncoder &encoder(); // made on first use
    // Keeps the refutation of a formula that preprocess_and_add reduced to
    // false: its forms, and as premises the formulas committed with it (all
    // asserted ones with whole_stack).
    void record_false_refutation(std::vector<Term *> forms, bool whole_stack);
    // `assumed` are the atoms (or negated atoms) the literals stand for: the
    // model of a sat answer holds them beside the assertions.
    int search(const std::vector<int> &assumptions, const std::vector<Term *> &assumed = {});
    // The literal that switches on the symmetry-breaking constraints of the
    // asserted formulas (interchangeable constants of an uninterpreted sort),
    // added when the formulas changed since the last solve; none without
    // such constants, and with proofs, cores or interpolation on.
    std::vector<int> symmetry_assumption();
    // With interpolation: the group whose formulas alone name the constants
    // the symmetry breaker found interchangeable, -1 when there is none
    // (their constraints then stay out).
    int symmetry_group() const;
    // With interpolation: the constraints free-input propagation restored,
    // added each in its group (see add_restored), and true in their place;
    // otherwise the conjunction as given.
    Term *restored_by_free_coder(Term *restored);
    void add_restored(const std::vector<std::pair<Term *, Term *>> &restored);
    // After an unsat answer over formulas that free-input propagation
    // replaced, and without assumptions: the environment is rebuilt without
    // that propagation and searched again; whether it answers unsat.
    bool solve_again_without_free_inputs();
    // Type checking off, rebuild when needed, commit, then the body; a
    // termination marks the components for rebuilding. `assumed` are the
    // atoms the body assumes.
    template <class F> int run_solving(F &&body);
    template <class F, class G> int run_solving(F &&body, G &&before_commit, const std::vector<Term *> &assumed = {});
    void after_sat();
    void build_model();
    void drop_model()
    {
        model_store_.reset();
        model_pending_ = false;
    }
    // The value the model would give t, read without building it: the
    // search's own truth value of a Boolean constant of the input, or what
    // the replay of the rewriting steps gives an eliminated one (a truth
    // constant, another such constant or its negation); null when only the
    // model tells.
    Term *cheap_model_value(Term *t);
    // Brings the index of the trail's model-relevant steps up to date;
    // false when no value is read cheaply (no satisfiable answer, free
    // inputs, or a step that computes its term's value).
    bool cheap_reads_apply();
    // What a cheap read of a term rests on: nothing (only the model tells),
    // a truth value (flag), or the search's value of the engine variable of
    // an atom of the input, negated when flag is set.
    struct CheapRead {
        enum Kind : std::uint8_t { kNone, kTruth, kVariable };
        Term *atom = nullptr;
        int var = -1;
        Kind kind = kNone;
        bool flag = false;
    };
    // After cheap_reads_apply: what the replay of the trail gives t.
    CheapRead cheap_read_of(Term *t);
    Term *cheap_value(const CheapRead &read);
    // The cheap reads of the list, found again unless they are those of
    // the last list read at this version of the trail's index.
    void refresh_cheap_reads(Term *const *terms, std::size_t n);
    // The model store of the last satisfiable answer, made on first use (a
    // search whose model nobody reads makes none); null without one.
    ModelStore *model_store();
    int literal_of_assumption(Term *a);
    bool is_bool_connective(const Term *t) const;
    // Keeps an atom the caller will name later (assumptions, all-SAT
    // symbols) out of top-level propagation.
    void keep_identity(Term *atom);
    // After the commit: an atom over eliminated variables is tied to what it
    // stands for once they are replaced.
    void tie_to_substitution(Term *atom);
    // The term the search assumes for an assumed atom (see the definition).
    Term *assumed_term(Term *atom);
    void open_tracer();

    Configuration config_;
    LogStream logger_;
    std::unique_ptr<TermManager> own_tm_;
    TermManager *tm_;
    std::unique_ptr<StdTermSimplifier> simplifier_;
    std::unique_ptr<RewriteTrail> trail_;
    std::unique_ptr<DpllSolver> dpll_;
    TheoryManager *theory_ = nullptr;
    std::unique_ptr<StdTheoryManager> own_theory_;
    bool outside_theory_ = false;
    std::unique_ptr<PolarityChecker> polarity_;
    std::unique_ptr<ToplevelPropagator> toplevel_;
    TermMap tied_; // eliminated terms whose definitions went back to the search, while they stand
    // The labels assumed in place of atoms (with the substituted form each
    // was defined as), and the atom of each label, while their definitions stand.
    HashMap<Term *, std::pair<Term *, Term *>, TermIdHash> assumption_labels_;
    TermMap label_atoms_;
    std::vector<Term *> model_assumptions_; // what the last search assumed, for its model
    std::unique_ptr<FreeCoder> free_coder_;
    std::unique_ptr<ConstraintEncoder> encoder_;
    std::unique_ptr<BoolArgumentNamer> bool_args_;
    std::unique_ptr<std::ostream> trace_file_;
    std::unique_ptr<ApiTracer> tracer_; // declared after its stream: destroyed first
    // Preprocessing-only rewrite rules (bit-vector if-then-else lifting, the
    // array rules and the contradiction rule), present when the
    // simplification mask asks.
    std::unique_ptr<TermNormalizer> normalizer_;
    std::unique_ptr<DpllClauseSink> sink_;
    std::unique_ptr<TseitinCNFGenerator<DpllClauseSink>> cnf_;
    CnfShapeAnalyzer::Literals plain_clause_literals_; // add_plain_clause's scratch
    std::unique_ptr<ModelStore> model_store_;
    bool model_pending_ = false; // a satisfiable answer whose store is not made yet
    // The terms the rewrite trail eliminates, each with the position of its
    // step and its replacement (null for a term of several steps), gathered
    // by the cheap reads of satisfiable answers: the steps added since the
    // last read are gathered in turn, all of them again after a pop.
    struct TrailValue {
        long index;
        Term *replacement;
    };
    std::optional<HashMap<Term *, TrailValue>> trail_values_;
    std::size_t trail_indexed_ = 0;      // the steps gathered
    std::uint64_t trail_index_pops_ = 0; // the trail's pops when they were
    bool trail_inverse_ = false;         // the trail holds a step that computes its term's value
    std::uint64_t trail_values_version_ = 0; // advanced whenever the index changes
    // The list of terms get_model_values read last, with what the replay
    // gave each, at that version of the index.
    std::vector<Term *> cheap_read_terms_;
    std::vector<CheapRead> cheap_reads_;
    std::uint64_t cheap_reads_version_ = 0;
    std::uint64_t cheap_reads_made_ = 0; // the lists of cheap reads made so far
    // What get_model_value_changes read last: the cheap reads it rested on
    // (by the count made then), the forgotten variable terms then, the
    // search's model then, and by variable the positions of the list read
    // off it (positions[first[v]..first[v + 1])). Not valid: every value
    // is read.
    struct ChangeReads {
        bool valid = false;
        std::uint64_t reads_made = 0;
        std::uint64_t forgotten = 0;
        std::vector<lbool> model;
        std::vector<std::size_t> first;
        std::vector<std::size_t> positions;
        std::size_t low = 0, high = 0; // the variables read lie in [low, high)
    };
    ChangeReads change_reads_;
    std::unique_ptr<UnsatCoreStore> core_store_;
    // With interpolation: the groups of atoms and clauses, and the proof the
    // interpolants of the last unsatisfiable answer are read from.
    std::unique_ptr<itp::AtomClassifier> classifier_;
    std::unique_ptr<itp::AtomClassifierSink> classifier_sink_;
    proof::ProofPtr itp_proof_;
    TerminationTest *termination_test_ = nullptr;
    // The caller's termination test as the engine and the theories ask it:
    // counts the calls of a search, and lets `grace` calls pass without
    // asking the caller (the process's stop test is asked all the same).
    struct SearchSteps : TerminationTest {
        TerminationTest *caller = nullptr;
        std::uint64_t calls = 0;
        std::uint64_t grace = 0;
        void test() override;
    };
    SearchSteps search_steps_;
    std::uint64_t answer_steps_ = 0; // the calls of the search that gave the last answer
    // The refutation of the last unsat answer while it rests on the
    // symmetry-breaking constraints and the search without them has not
    // finished: interpolants are read from it (see unsat_proof).
    proof::ProofPtr symmetric_proof_;
    // The engine's refutation of the last answer, or the one kept above.
    proof::Proof *answer_proof();

    int new_backtrack_label();
    int shallow_pop();

    std::vector<Term *> stack_; // null: backtrack marker
    dpll::ExternalDpllInterface *external_ = nullptr;
    std::vector<Term *> labels_; // shallow incrementality: one per committed marker
    int next_label_ = 1;
    std::size_t committed_ = 0;
    std::vector<int> groups_;
    int num_groups_ = 0;
    int current_group_ = -1;
    int unsat_level_ = -1;
    int false_formula_group_ = -1;
    std::optional<PreprocessingRefutation> false_refutation_; // while unsat_level_ holds by it
    std::size_t batch_first_ = 0; // the stack index of the first formula committed with the one in preprocessing
    int status_ = -1;
    std::uint64_t decision_budget_ = 0; // of the search under way (0: none)
    bool rebuild_needed_ = false;
    bool keep_model_trail_ = false; // asked for (the engine keeps it where it may)
    bool chronological_ = false;
    bool plain_clauses_apart_ = false;
    // With interpolation: the searches run so far, and for each open
    // backtrack point their number when it was pushed.
    std::uint64_t searches_ = 0;
    std::vector<std::uint64_t> point_searches_;
    bool assumption_conflict_ = false; // the last answer came with a final conflict
    std::uint64_t symmetry_key_ = 0; // the formulas the label below was made for
    Term *symmetry_label_ = nullptr;
    std::unique_ptr<euf::SymmetryBreaker> symmetry_; // keeps which formulas are worth a look
    int next_symmetry_label_ = 1;
    HashMap<Term *, int, TermIdHash> formula_groups_; // interpolation group of each committed formula
    HashMap<Term *, int, TermIdHash> free_var_groups_; // interpolation group of each replacement's fresh variable
};

// Turns the term manager's type checking off for one call.
class Environment::TypeCheckingOff {
public:
    explicit TypeCheckingOff(TermManager &tm) : tm_(tm), saved_(tm.get_type_checking())
    {
        tm_.set_type_checking(false);
    }
    ~TypeCheckingOff() { tm_.set_type_checking(saved_); }
    TypeCheckingOff(const TypeCheckingOff &) = delete;
    TypeCheckingOff &operator=(const TypeCheckingOff &) = delete;

private:
    TermManager &tm_;
    bool saved_;
};

} // namespace qsol
