#pragma once
// The approximate preimage of the concrete SMT IC3: given a cube P of
// literals that hold in a step (the implicant of the transition formula
// under a model of the query), the input literals I of the step and the
// successor cube S (over next-state variables), it computes a cube D over
// current-state variables each of whose states has a successor in S. It
// projects one model of P and I and S onto the current-state variables,
// either by model-based projection over rational linear combinations
// ("preimage_use_lw") or by Fourier-Motzkin projection of the model's
// literals under a pivot limit; when projection is off, stopped or
// impossible it falls back to the model's own state (every state variable
// fixed to its value), which is always right. It is an under-approximation
// of the whole preimage: one projected model, not the full elimination.
//
// Disequalities (mode "preimage_diseq_mode"): 0 splits not (a = b) into
// (a < b) or (a > b); 1 fixes the eliminated variables of a disequality
// that also speaks of the current state to their model values; 2 leaves
// them to the projection.
//
// The projection is rational: over integer variables a projected cube may
// hold states whose successor needs a fractional value. Callers that need
// exact chains check them concretely.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"

#include <memory>
#include <vector>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

class SmtPreimageComputer
{
public:
    SmtPreimageComputer(SmtModelManager &m, const OptionsManager &opts);
    ~SmtPreimageComputer();
    SmtPreimageComputer(const SmtPreimageComputer &) = delete;
    SmtPreimageComputer &operator=(const SmtPreimageComputer &) = delete;

    // D receives the preimage cube. P, I and S together must be
    // satisfiable (they come from one model).
    void compute(const Cube &P, const Cube &I, const Cube &S, Cube &D);

    long num_fallbacks() const { return num_fallbacks_; }

    // Exposed for tests: the conjunction of a cube, with negated
    // arithmetic equalities split into two strict inequalities when asked.
    Term *conjoin(const Cube &c, bool split);

private:
    void setup();
    void preimage_lw(const Cube &P, const Cube &I, const Cube &S, Cube &D);
    void preimage_enum(const Cube &P, const Cube &I, const Cube &S, Cube &D);
    // Every state variable fixed to its value in the environment's model.
    void model_cube(Cube &D);
    // Decomposes a conjunction of literals into D; false when the formula
    // is not one.
    bool to_cube(Term *f, Cube &D);
    // The variables to eliminate of the negated equalities of I that also
    // speak of a current-state variable.
    std::vector<Term *> collect_diseq_vars(const Cube &I);
    bool is_eliminated(Term *v) const;
    bool over_current_state(const Cube &D);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    std::unique_ptr<Environment> env_;
    std::vector<Term *> elim_; // sorted by term id
    TermSet elim_set_;
    long num_fallbacks_ = 0;
};

} // namespace qsol::ic3
