#pragma once
// What the floating-point side tells the bit-vector solvers: the
// combination object of the two theories, new bit-vector interface terms,
// and requests for the current values of an interface term's bits.
#include "smt/terms/Term.h"

#include <vector>

namespace qsol {

// The combination of the floating-point and bit-vector theories as the
// bit-vector solvers use it.
class FpBvCombination {
public:
    virtual ~FpBvCombination();
    virtual void new_bv_interface_term(Term *t) = 0;
    // The Boolean atoms that stand for the bits of a term, in bit order.
    virtual void bit_atoms(Term *t, std::vector<Term *> &out) = 0;
};

class FpBvCombListener {
public:
    virtual ~FpBvCombListener();
    virtual void set_combination(FpBvCombination *) {}
    virtual void new_interface_term(Term *) {}
    // One value per bit: 1 true, 0 false, -1 undefined.
    virtual void interface_bit_values(Term *, std::vector<int> &) {}
};

} // namespace qsol
