#pragma once
// The combination of the floating-point and bit-vector theories. A term
// that both solvers meet (a bit-vector term inside a floating-point
// operation, a conversion of a float inside a bit-vector atom) is an
// interface term: the combination gives each of its bits one shared Boolean
// variable of the main engine, and each solver ties its own bits of the
// term to those variables.
#include "smt/terms/Term.h"

#include <vector>

namespace qsol {

// The combination as the two solvers use it. Bit values are 1 true,
// 0 false, -1 unassigned.
class FpBvCombination {
public:
    virtual ~FpBvCombination();
    // Gives t its shared bit variables and has the solver that interprets t
    // encode it and tie its bits to them (nothing when t is known).
    virtual void tell_interface_term(Term *t) = 0;
    virtual void retract_interface_term(Term *t) = 0;
    virtual void get_bit_values(Term *t, std::vector<int> &out) = 0;
    // The Boolean atoms that stand for the bits of a term, bit 0 first.
    virtual void get_bit_atoms(Term *t, std::vector<Term *> &out) = 0;
    virtual Term *get_bit_atom(Term *t, unsigned i) = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual bool is_bit_variable(Term *t) = 0;
    // What a shared bit atom stands for: ((_ extract i i) t) = #b1 for bit i
    // of its term t (of a float: of its IEEE bit pattern); null for any
    // other term. Interpolants speak of these, never of the bit atoms.
    virtual Term *bit_meaning(Term *atom);
    // Values (1, 0, -1 for none) that one solver's model gives t's bits,
    // for the main search to try first when it decides them.
    virtual void suggest_bit_values(Term *t, const std::vector<int> &values);
    // A new round of suggestions follows: those of the last round stop
    // being tried first.
    virtual void forget_suggestions();
};

// What each of the two solvers hears from the combination.
class FpBvCombListener {
public:
    virtual ~FpBvCombListener();
    virtual void set_combination(FpBvCombination *) {}
    // t was told to the combination: encode it and tie its bits.
    virtual void new_interface_term(Term *) {}
    // The solver's own value of each bit of t (1, 0, -1).
    virtual void get_bit_values(Term *, std::vector<int> &) {}
};

} // namespace qsol
