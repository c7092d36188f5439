#pragma once
// The model store: after a satisfiable answer it gives every term a value.
// The model lives in an e-graph of the store's own, in which terms are
// merged with their values: Boolean atoms with the DPLL engine's truth
// values, other terms with the theories' values (through the theory
// manager, when there is one). Its representatives are chosen so that each
// class's representative is the term its value is computed from (values
// first, see ModelRootSelector), and a term is evaluated bottom-up from the
// representatives of its arguments. Eliminations recorded on the rewrite
// trail are replayed newest first, so an eliminated term takes the value of
// its replacement; what nothing determines is completed with fresh values
// (numerals, abstract values "@n" for other sorts), consistently: a
// function applied to equal arguments gets the same value.
#include "smt/control/Callbacks.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/dpll/TheoryManager.h"
#include "smt/model/AdHocCalculator.h"
#include "smt/preprocess/RewriteTrail.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qsol {

class PolarityChecker;
class ModelRootSelector;

class ModelStore {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };
    using Assignment = std::pair<Term *, Term *>;
    using iterator = std::vector<Assignment>::const_iterator;

    // A null theory manager makes a Boolean-only model: only the atoms the
    // engine assigned have values of their own.
    ModelStore(TermManager *tm, RewriteTrail *trail, FreeCoder *free_coder, DpllSolver *dpll,
               TheoryManager *theory = nullptr, PolarityChecker *polarity = nullptr);
    ModelStore(const ModelStore &) = delete;
    ModelStore &operator=(const ModelStore &) = delete;
    ~ModelStore();

    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    // Uses the given logger (not owned) instead of the store's own.
    void set_logger(LogStream *l);
    // The logger, opened for a message of the given level.
    LogStream &logger(int level);

    // Free-input replacements recorded on the trail are undone by the
    // calculator registered for the replaced application's operator.
    void register_calculator(SymbolTag tag, adhoccalculator::AdHocCalculator *calculator);

    void add_assertion(Term *formula) { assertions_.push_back(formula); }
    void build_model();
    bool is_built() const { return built_; }
    // Every assertion evaluates to true.
    bool check_model();
    // The value of any term; a term keeps the value first given to it.
    Term *get_value(Term *t);
    // The user constants of the assertions and the applications of user
    // functions to argument values, each with its value, by declaration
    // then term identifier.
    iterator begin();
    iterator end();

    // For the ad-hoc calculators and the model's own steps.
    // Adds t to the model e-graph and asserts it with the given polarity (an
    // equality merges or separates its sides); "Invalid model" when the
    // e-graph becomes inconsistent.
    void assert_in_egraph(Term *t, bool polarity);
    // The value of t in the current model, or the term that stands for it.
    Term *normalize(Term *t);
    bool is_model_value(Term *t) { return tm_->is_model_value(t, true); }
    // Gives t and its sub-terms values where they have none; returns t's.
    Term *complete_value(Term *t, int *counter = nullptr);
    // Gives t, which has no value, one by an equality in the model e-graph,
    // fresh (not in the e-graph yet) when distinct; returns the counter of
    // fresh values, advanced past the value used.
    int assign_value(Term *t, int counter, bool distinct);
    // Fixes t to value (as a calculator does).
    void assign_value(Term *t, Term *value);
    // t's value when the model determines one, else null.
    Term *known_value(Term *t);
    // The default value of t's type.
    Term *abstract_value(Term *t) { return abstract_value(t->get_type()); }
    Term *abstract_value(Type *type);
    Term *make_value(const Number &n, Type *type);
    Term *make_small_value(long n, Type *type) { return make_value(Number(n), type); }
    // Whether asserting a = b would make the model e-graph inconsistent.
    bool equality_conflicts(Term *a, Term *b);
    HashMap<Term *, Term *, TermIdHash> &model_map() { return model_map_; }
    euf::Solver &egraph() { return *egraph_; }

private:
    void register_calculators();
    void collect_model_terms();
    void replay_trail(int &counter);
    void replay_inverse_step(Term *x, Term *r);
    void prepare_iteration();
    // Terms that live in the model e-graph: all but the Boolean connectives
    // and constants and the Boolean user constants.
    bool is_egraph_term(Term *t) const;
    bool is_bool_constant(Term *t) const;
    // The representative of an e-graph term (added first when new), or t.
    Term *representative(Term *t);
    // What completion gives a term that has no value: false, the rounding
    // to nearest even, zero, the constant array of the element's default, or
    // the sort's abstract value.
    Term *default_value(Type *type);
    // The value an application of a function at arguments the printed model
    // holds no point for takes there (its definition's otherwise branch),
    // or null when it is no such application.
    Term *unlisted_point_value(Term *app);
    // The folded value of an operator (no function) over its arguments'
    // values, or null when an argument has none or it folds to no value.
    Term *value_of_arguments(Term *t);
    bool is_numeric(Type *type) const;
    // The constant of the first name "@n", from n on, that is free or names
    // a constant of the type; n is left at it.
    Term *fresh_abstract(int &n, Type *type);
    void sort_by_id(std::vector<Term *> &terms) const;
    // A level 4 line: the text, t, and when u is given the separator and u.
    void log_terms(const char *text, Term *t, const char *between = nullptr, Term *u = nullptr);
    // The term manager's hook when it folds terms, else the store's own
    // simplifier.
    TermSimplifier *folding_hook()
    {
        return tm_->get_hook_enabled() && tm_->get_hook() ? tm_->get_hook() : &simplifier_;
    }

    TermManager *tm_;
    RewriteTrail *trail_;
    FreeCoder *free_coder_;
    DpllSolver *dpll_;
    TheoryManager *theory_;
    PolarityChecker *polarity_;
    TerminationTest *termination_test_ = nullptr;
    std::unique_ptr<LogStream> own_logger_;
    LogStream *logger_;
    std::unique_ptr<euf::Solver> egraph_;
    std::unique_ptr<ModelRootSelector> root_selector_;
    bool built_ = false;
    bool complete_ = false; // built: every class of the assertions' terms has its value
    StdTermSimplifier simplifier_;
    std::vector<Term *> assertions_;
    std::vector<Term *> model_terms_;
    std::vector<Term *> theory_terms_;
    std::vector<int> atom_vars_;
    std::vector<Term *> iteration_terms_;
    std::vector<Assignment> iteration_values_;
    bool iterating_ = false; // inside prepare_iteration
    HashMap<Term *, Term *, TermIdHash> model_map_;
    HashMap<Type *, Term *> default_values_;
    std::map<SymbolTag, std::unique_ptr<adhoccalculator::AdHocCalculator>> calculators_;
    std::vector<Term *> norm_stack_, norm_args_;
    // The memo of one normalize call: entries of older calls (epochs) count
    // as absent; a null value marks a term whose arguments are being
    // evaluated.
    struct NormEntry {
        unsigned epoch = 0;
        Term *value = nullptr;
    };
    const NormEntry *norm_entry(Term *t) const;
    HashMap<Term *, NormEntry, TermIdHash> norm_cache_;
    unsigned norm_epoch_ = 0;
};

} // namespace qsol
