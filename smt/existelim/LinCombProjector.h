#pragma once
// Model-based projection over rational linear combinations: a private
// environment enumerates models of the formula; for each one, every
// variable to eliminate is replaced, guided by the model, by a bound that
// holds in the model (an equal term, a bound plus or minus an
// infinitesimal, or an infinity), giving a formula over the kept symbols
// that holds in the model and implies the projected formula. The results
// are OR-ed and each is blocked until no model is left.
#include "smt/existelim/FormulaPasses.h"
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/utils/LogStream.h"

#include <unordered_map>
#include <vector>

namespace qsol {
class Environment;
}

namespace qsol::existelim {

class LinCombProjector {
public:
    using ModelMap = std::unordered_map<Term *, Term *>;

    LinCombProjector(Environment &env, LogStream &log, Term *formula, const std::vector<Term *> &variables,
                     BoolSimplifier *simplifier);
    ~LinCombProjector();

    // The disjunction of the per-model results; false for an unsatisfiable
    // formula.
    Term *run();
    // A formula over the kept symbols, true in the model, implying the
    // formula with the variables existentially quantified.
    Term *project_model(const ModelMap &model);

private:
    // x REL t read as "t REL x", with t also as a linear form for the model.
    struct Bound {
        la::ConstraintKind kind;
        Term *term;
        la::LinearCombination lin;
        Number constant;
    };
    struct BoundSet {
        std::vector<Bound> equal;
        std::vector<Bound> upper;
        std::vector<Bound> lower;
    };
    enum ChoiceKind { EQUAL_TO = 0, PLUS_INFINITY = 1, MINUS_INFINITY = 2, ABOVE = 3, BELOW = 4 };
    struct BoundChoice {
        ChoiceKind kind;
        Term *term = nullptr;
    };

    bool is_arith_var(Term *x) const { return x->get_type() != tm_.get_bool_type(); }
    void add_bound(BoundSet &set, Term *atom, bool negated, int x);
    BoundChoice choose_bound(const BoundSet &set, bool lower_side, Term *x, const ModelMap &model);
    bool value_of(const la::LinearCombination &lin, const Number &constant, const ModelMap &model, Number &out);
    Term *rewrite_atom(Term *atom, int x, const BoundChoice &choice);
    Term *substitute_bound(Term *g, int x, const BoundChoice &choice);
    void collect_bounds(Term *g, int x, BoundSet &set);
    Term *replace_constant(Term *g, Term *x, Term *value);
    std::size_t term_count(Term *g);
    bool contains_var(Term *atom, int x);

    Environment &env_;
    TermManager &tm_;
    // Kept from the constructor for the projector's callers; no step uses
    // them yet.
    [[maybe_unused]] LogStream &log_;
    [[maybe_unused]] BoolSimplifier *simplifier_;
    Term *formula_;
    std::vector<Term *> variables_;
    la::LinearTermMapper mapper_;
};

} // namespace qsol::existelim
