#pragma once
// The simplification functions that the standard simplifier applies to every
// application the term manager builds, one per operator tag. Each function
// tests its rewrites in a fixed order and otherwise builds the plain term
// (make_raw_term) from its possibly reordered arguments; the simplifier then
// hands the result to its normaliser. Functions copy their arguments before
// calling constructors, since the argument vector may be the manager's
// scratch list.
#include "smt/terms/StdTermSimplifier.h"

#include <unordered_map>

namespace qsol::termsimpl {

using SimplFun = StdTermSimplifier::simpl_fun;

// True when t is a numeral (of any sort), with its value.
bool is_numeral(TermManager &tm, const Term *t, Number *value = nullptr);

// A linear form: atoms with their coefficients (atoms listed by increasing
// id, none with coefficient 0; coeffs[i] is the coefficient of atoms[i]), a
// constant and the all-integer flag.
struct LinearForm {
    std::vector<Term *> atoms;
    std::vector<Number> coeffs;
    Number constant;
    bool all_integer = true;
    void reset()
    {
        atoms.clear();
        coeffs.clear();
        constant = 0L;
        all_integer = true;
    }
};

// The linear form of t1 (or of t1 - t2); with normalise, coefficients are
// made coprime integers (signs kept) and the constant scaled alike.
void linearize(TermManager &tm, Term *t1, Term *t2, bool normalise, LinearForm &form);
// The plain right-nested sum of the monomials, or null for no atoms.
Term *build_linear_sum(TermManager &tm, const LinearForm &form);

class GenericEqSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override;
};

class EqLeqSimpl : public SimplFun {
public:
    explicit EqLeqSimpl(TermManager &tm) : real_(tm.get_real_type()), int_(tm.get_int_type()) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override;

private:
    Type *real_, *int_;
    GenericEqSimpl generic_;
    LinearForm form_; // reused: nothing made while a form is read builds another
};

class UfArgArithSimpl : public SimplFun {
public:
    explicit UfArgArithSimpl(TermManager &tm) : real_(tm.get_real_type()), int_(tm.get_int_type()) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override;

private:
    Type *real_, *int_;
    LinearForm form_;
    std::vector<Term *> pair_;
};

class ArrayReadSimpl : public SimplFun {
public:
    explicit ArrayReadSimpl(TermManager &tm) : uf_(tm) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override;

private:
    UfArgArithSimpl uf_;
};

class ArrayWriteSimpl : public SimplFun {
public:
    explicit ArrayWriteSimpl(TermManager &tm) : uf_(tm) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override;

private:
    UfArgArithSimpl uf_;
};

// The folded result of a binary rounded operation (FP_ADD, FP_SUB, FP_MUL,
// FP_DIV) on numerals under a constant rounding mode, or null.
Term *fold_fp_binary(SymbolTag op, TermManager &tm, unsigned e, unsigned s, Term *rm, Term *x, Term *y);

// Registration of each family (in the order of the registration table).
void register_bool_simplifiers(TermManager &tm, StdTermSimplifier &simp);
void register_arith_simplifiers(TermManager &tm, StdTermSimplifier &simp);
void register_bv_simplifiers(TermManager &tm, StdTermSimplifier &simp);
void register_fp_simplifiers(TermManager &tm, StdTermSimplifier &simp);
void register_conversion_simplifiers(TermManager &tm, StdTermSimplifier &simp);

} // namespace qsol::termsimpl
