#pragma once
// Bit-vector model values read back from the bits of a bit-blaster: a term
// with bits is the numeral its bits spell under the engine's values; a
// term that was never blasted is rebuilt from the values of its sub-terms
// through the term manager, whose simplifying construction folds operators
// over numerals. An if-then-else leaf without bits takes the value of the
// branch its condition selects; any other leaf without bits (an
// application of another theory) stands for itself, so that a rebuilt
// value is never made up.
#include "smt/terms/TermManager.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"

namespace qsol::bv {

// Where the computer reads truth values: of a variable bit literal, and of
// a Boolean term (an if-then-else condition). Both answer 1 true, 0 false,
// -1 unknown.
class BitValues {
public:
    virtual ~BitValues();
    virtual int literal_value(BitLit l) = 0;
    virtual int atom_value(Term *t) = 0;
};

class BvValueComputer {
public:
    // folder: the simplifier that folds rebuilt terms when the term manager
    // has no enabled hook of its own.
    BvValueComputer(TermManager *tm, WordClausifierInterface *blaster, BitValues *values, TermSimplifier *folder)
        : tm_(tm), blaster_(blaster), values_(values), folder_(folder)
    {
    }
    // A numeral of t's width that is t's value, t itself for a numeral
    // without bits, a term rebuilt from sub-term values (when
    // evaluate_unblasted), or null.
    Term *compute_value(Term *t, bool evaluate_unblasted);

private:
    Term *from_bits(Term *t);
    Term *rebuild(Term *t);
    // The truth of a Boolean term under the engine's values: -1 unknown.
    int truth(Term *c);

    TermManager *tm_;
    WordClausifierInterface *blaster_;
    BitValues *values_;
    TermSimplifier *folder_;
};

} // namespace qsol::bv
