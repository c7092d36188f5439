#pragma once
// Linear constraints lhs REL rhs over LA variables: the relation codes with
// their negation and mirror tables, and the record of a mapped atom.
#include "smt/theory/la/LinearCombination.h"
#include "smt/utils/Number.h"

#include <string>

namespace qsol::la {

enum ConstraintKind { LT = 0, LE = 1, EQ = 2, NEQ = 3, GE = 4, GT = 5 };

// not (a REL b) is a negate_kind(REL) b.
inline ConstraintKind negate_kind(ConstraintKind k)
{
    static const ConstraintKind table[] = {GE, GT, NEQ, EQ, LT, LE};
    return table[k];
}

// a REL b is -a mirror_kind(REL) -b.
inline ConstraintKind mirror_kind(ConstraintKind k)
{
    static const ConstraintKind table[] = {GT, GE, EQ, NEQ, LE, LT};
    return table[k];
}

inline const char *kind_text(ConstraintKind k)
{
    static const char *table[] = {"<", "<=", "=", "=", ">=", ">"};
    return k >= LT && k <= GT ? table[k] : "?";
}

struct Constraint {
    const void *atom = nullptr; // the term of the atom, when mapped from one
    bool negated = false;
    ConstraintKind kind = LE;
    LinearCombination lhs;
    Number rhs;

    // "2*x3 + -1*x5 <= 7"; a disequality prints as "!(2*x3 = 7)".
    std::string to_string() const;
};

} // namespace qsol::la
