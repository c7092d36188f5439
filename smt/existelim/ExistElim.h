#pragma once
// Existential elimination over linear arithmetic and Booleans: the formula
// with the given variables existentially quantified, as a quantifier-free
// formula over the other symbols. Algorithm 0 enumerates the models of the
// formula and projects the cube of each one by Fourier-Motzkin elimination;
// algorithm 1 projects model by model over rational linear combinations.
//
//     qsol::existelim::ExistElimOptions options;
//     qsol::Term *g = qsol::existelim_eliminate(tm, log, f, {x}, 0, options);
#include "smt/control/Callbacks.h"
#include "smt/existelim/FMElim.h"
#include "smt/existelim/FormulaPasses.h"

#include <deque>
#include <unordered_set>
#include <vector>

namespace qsol {

namespace existelim {

struct ExistElimOptions {
    bool toplevel_propagation = false;
    bool bool_simplification = false;
    bool interpolation_reduction = false;
    bool allsat_minimize_model = false;
    // Algorithm 0 stops after this many models when positive.
    int model_limit = -1;
    // Equalities over kept variables come out as two <= atoms.
    bool split_equalities = false;
    // The projections are rational. With this flag an integer variable to
    // eliminate whose rational elimination may take in values where no
    // integer fits (2x = y gives true) makes the elimination throw, naming
    // the variable, instead of answering too much.
    bool integer_exact = false;
};

// Receives each model of the enumeration, ORs the projection of its cube
// into the result and hands the engine the clause that blocks that cube.
class ExistElimCallback : public AllSatModelFoundHook {
public:
    ExistElimCallback(TermManager &tm, LogStream &log, Projection &projection, BoolSimplifier *simplifier,
                      int model_limit);
    ~ExistElimCallback() override;

    bool model_found(const std::vector<TaggedTerm> &model) override;
    bool has_new_clause() override { return !pending_.empty(); }
    void get_new_clause(std::vector<TaggedTerm> &clause) override;

    // Each model's cube is checked first: a cube whose rational projection
    // may be inexact over the integers stops the enumeration (see
    // inexact_variable). Null switches the check off.
    void set_integer_exactness(const std::unordered_set<Term *> *eliminated) { exact_over_ = eliminated; }
    // The integer variable of the cube that stopped the enumeration, or null.
    Term *inexact_variable() const { return inexact_; }

    Term *get_result() const { return result_; }
    int model_count() const { return model_count_; }
    // Whether the enumeration was stopped at the model limit before the
    // result covered every model: the result then covers only the models
    // seen, not the whole projection.
    bool stopped_at_limit() const { return stopped_at_limit_; }
    // Writes the model and its projection to "proj_model_<n>.txt".
    void dump_model(const std::vector<TaggedTerm> &model, Term *projected);

private:
    TermManager &tm_;
    LogStream &log_;
    Term *result_;
    Projection &projection_;
    BoolSimplifier *simplifier_;
    int model_limit_;
    int model_count_ = 0;
    bool stopped_at_limit_ = false;
    const std::unordered_set<Term *> *exact_over_ = nullptr;
    Term *inexact_ = nullptr;
    std::deque<std::vector<LiteralWord>> pending_;
};

// The first integer variable among `eliminated` whose rational elimination
// from the cube (literals: atom, negated) may be inexact, or null.
Term *inexact_in_cube(TermManager &tm, const std::vector<TaggedTerm> &model,
                      const std::unordered_set<Term *> &eliminated);

// A term-level if-then-else that depends on a variable to eliminate is a
// value the projections would treat as one more opaque variable, carrying
// the eliminated variable into the result. Each such term is replaced by a
// fresh constant k, appended to the variables (to be eliminated too) and
// defined by (not c or k = t) and (c or k = e) conjoined to the formula.
Term *define_term_ites(TermManager &tm, Term *formula, std::vector<Term *> &variables);

} // namespace existelim

// When `complete` is given it tells whether the result is the whole
// elimination (false after a stop at the model limit, whose result covers
// only the models seen).
Term *existelim_eliminate(TermManager &tm, LogStream &log, Term *formula, const std::vector<Term *> &variables,
                          int algorithm, const existelim::ExistElimOptions &options, bool *complete = nullptr);

} // namespace qsol
