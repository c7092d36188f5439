#pragma once
// Boolean arguments of uninterpreted functions. The equality solver knows
// the value of a Boolean term only through the merge of its atom with true
// or false, so every Boolean argument of a user function, other than the two
// constants, is named by a fresh Boolean constant defined by an equivalence
// with the argument: f(a or b) becomes f(k) together with k <-> (a or b).
// The engine decides k, the equality solver merges k with the value, and
// congruence relates f(k) to f(true) or f(false) and to every other
// application of f to an argument of the same value.
#include "smt/terms/TermManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qsol {

class BoolArgumentNamer {
public:
    explicit BoolArgumentNamer(TermManager &tm) : tm_(tm) {}

    // The formula with every Boolean argument of a user function replaced
    // by its name (the formula itself when it has none); the definitions of
    // the names it uses are appended to defs, each once per call. An
    // argument keeps its name for the life of the object.
    Term *name_arguments(Term *formula, std::vector<Term *> &defs);

    // The term with every name replaced by its argument, names inside
    // arguments included: an interpolant over the names becomes one over
    // the symbols of the formulas as they were given.
    Term *restore_arguments(Term *t);

    // Whether some declared user function takes a Boolean parameter: when
    // none does, no formula has an argument to name. Each declaration is
    // looked at once (all again after declarations were deleted).
    bool has_bool_parameters();

private:
    Term *name_of(Term *argument);

    TermManager &tm_;
    TermMap names_;
    // the names with their arguments, in the order they were made (an
    // argument's own arguments are named first)
    TermList made_, named_;
    // how far the signature's declarations were looked at (its deletions
    // and its entered declarations then), and whether a user function with
    // a Boolean parameter was seen (it stays so)
    std::uint64_t seen_deletions_ = 0;
    std::size_t seen_entered_ = 0;
    bool bool_parameters_ = false;
};

} // namespace qsol
