#pragma once
// The model store: after a satisfiable answer it gives every term a value.
// Boolean atoms take the DPLL engine's model, other terms the theories'
// values (through the theory manager, when there is one); what neither
// knows is completed with default values (false, 0, the all-zero
// bit-vector, fresh abstract values "@n" for other sorts), consistently:
// a function applied to the same argument values gets the same value.
// Eliminations recorded on the rewrite trail are replayed newest first, so
// an eliminated term takes the value of its replacement. Operators whose
// arguments have values are folded by the term manager's simplifier.
#include "smt/dpll/DpllSolver.h"
#include "smt/env/Callbacks.h"
#include "smt/model/AdHocCalculator.h"
#include "smt/model/RewriteTrail.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/TheoryManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qsol {

class ModelStore {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };
    using Assignment = std::pair<Term *, Term *>;
    using iterator = std::vector<Assignment>::const_iterator;

    ModelStore(TermManager *tm, RewriteTrail *trail, DpllSolver *dpll, TheoryManager *theory);
    ModelStore(const ModelStore &) = delete;
    ModelStore &operator=(const ModelStore &) = delete;

    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    void set_logger(LogStream *l) { logger_ = l; }
    LogStream *logger() const { return logger_; }
    // The free-input query handed to the ad-hoc calculators (may be null).
    void set_free_coder(FreeCoder *coder);

    // Free-input replacements recorded on the trail are undone by the
    // calculator registered for the replaced application's operator.
    void register_calculator(SymbolTag tag, adhoccalculator::AdHocCalculator *calculator);
    // The value fixed for t (t itself when t is a value), or null when t has
    // none yet.
    Term *known_value(Term *t);
    // Fixes the value of t; a second, different value is an invalid model.
    void assign_value(Term *t, Term *value);

    void add_assertion(Term *formula) { assertions_.push_back(formula); }
    void build_model();
    bool is_built() const { return built_; }
    // The value of any term; builds nothing, completes what is missing.
    Term *get_value(Term *t);
    // Every assertion evaluates to true.
    bool check_model();
    // The (constant, value) assignments of the constants of the assertions,
    // in increasing term identifier.
    iterator begin() const { return assignments_.begin(); }
    iterator end() const { return assignments_.end(); }

private:
    void register_calculators();
    void replay_inverse_step(RewriteStep *step);
    bool is_value(Term *t) const;
    // Drops memoised values that were derived rather than fixed.
    void forget_derived_values();
    Term *eval(Term *t);
    Term *eval_node(Term *t, const std::vector<Term *> &args);
    Term *default_value(Type *type);
    Term *bool_term(bool b) { return b ? tm_->make_true() : tm_->make_false(); }
    Term *value_of_atom(Term *t);

    TermManager *tm_;
    RewriteTrail *trail_;
    DpllSolver *dpll_;
    TheoryManager *theory_;
    TerminationTest *termination_test_ = nullptr;
    LogStream *logger_ = nullptr;
    std::vector<Term *> assertions_;
    std::vector<Assignment> assignments_;
    HashMap<Term *, Term *, TermIdHash> values_;
    std::map<std::pair<Decl *, std::vector<Term *>>, Term *> function_values_;
    TermMap fixed_;
    FreeCoder *free_coder_ = nullptr;
    std::map<SymbolTag, std::unique_ptr<adhoccalculator::AdHocCalculator>> calculators_;
    unsigned fresh_counter_ = 0;
    bool built_ = false;
};

} // namespace qsol
