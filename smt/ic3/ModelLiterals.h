#pragma once
// Cubes read off a solver model. An implicant of a formula under a model is
// a cube of its atoms, true in the model, that makes the formula true (or
// false, as asked) whatever the other atoms are: it is found by justifying
// the formula top down (every argument of a true conjunction, one false
// argument of a false one, and the duals), so that atoms the formula's value
// does not depend on stay out. Arithmetic atoms with if-then-else terms are
// first lifted (`lift_term_ites`), so that every atom is linear and the
// branch taken is a literal of the cube.
#include "smt/terms/TermManager.h"

#include <vector>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

// f with every if-then-else term lifted out of its atom: an atom A[ite(c, a,
// b)] becomes (c and A[a]) or (not c and A[b]). The cache maps formulas
// already lifted.
Term *lift_term_ites(TermManager &tm, Term *f, TermMap &cache);

// The Boolean value of a formula in the environment's last model, memoised
// per model by the caller's map.
class ModelEvaluator
{
public:
    explicit ModelEvaluator(Environment &env);
    bool value(Term *f);

private:
    Environment &env_;
    TermManager &tm_;
    TermMap cache_;
};

// Appends to out the literals (an atom, or the not term of an atom) of an
// implicant of f (want true) or of not f (want false) under the model.
// Throws when f does not have the wanted value.
void model_implicant(ModelEvaluator &eval, TermManager &tm, Term *f, bool want, std::vector<Term *> &out);

} // namespace qsol::ic3
