#pragma once
// Ad-hoc value calculators: free-input propagation replaces an application
// whose arguments are free inputs by a fresh variable; once the variable has
// a model value, the calculator of the application's operator chooses values
// for the free arguments so that the application takes that value, and
// enters them into the model store.
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

namespace qsol {

class ModelStore;
class FreeCoder;

namespace adhoccalculator {

class AdHocCalculator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    AdHocCalculator(TermManager *manager, ModelStore *store, FreeCoder *coder)
        : manager_(manager), store_(store), coder_(coder)
    {
    }
    AdHocCalculator(const AdHocCalculator &) = delete;
    AdHocCalculator &operator=(const AdHocCalculator &) = delete;
    virtual ~AdHocCalculator();

    // Gives the free arguments of term values such that term equals value.
    virtual void calculate(Term *term, Term *value) = 0;

protected:
    // True when t is a free input without a value; otherwise t becomes its
    // model value.
    bool is_free(Term *&t);
    void set_value(Term *term, Term *value);
    // For a symmetric operator: with both arguments free they take value and
    // neutral and the result is null; with one free the result is that one
    // and known is the other's value; with none free, fails with none_free.
    Term *free_operand(Term *term, Term *value, Term *neutral, Term *&known, const char *none_free);
    // Both arguments of term must be free: they take first and second.
    void assign_both_free(Term *term, Term *first, Term *second);

    bool truth(Term *value) const { return value == manager_->make_true(); }
    Term *boolean(bool b) const { return b ? manager_->make_true() : manager_->make_false(); }
    unsigned width(Term *t) const;
    Number int_of(Term *numeral) const;
    // The numeral of n modulo 2^w.
    Term *numeral(Number n, unsigned w) const;
    [[noreturn]] static void fail(const char *msg) { throw error(msg); }
    [[noreturn]] static void not_free() { fail("Error: term is not free, cannot compute model!"); }

    TermManager *manager_;
    ModelStore *store_;
    FreeCoder *coder_;
};

#define QSOL_ADHOC_CALCULATORS(X)                                                                                      \
    X(EqAdHocCalculator)                                                                                               \
    X(AndAdHocCalculator)                                                                                              \
    X(OrAdHocCalculator)                                                                                               \
    X(NotAdHocCalculator)                                                                                              \
    X(IffAdHocCalculator)                                                                                              \
    X(IteAdHocCalculator)                                                                                              \
    X(BVConcatAdHocCalculator)                                                                                         \
    X(BVSelectAdHocCalculator)                                                                                         \
    X(BVNotAdHocCalculator)                                                                                            \
    X(BVAndAdHocCalculator)                                                                                            \
    X(BVOrAdHocCalculator)                                                                                             \
    X(BVXorAdHocCalculator)                                                                                            \
    X(BVUleAdHocCalculator)                                                                                            \
    X(BVSleAdHocCalculator)                                                                                            \
    X(BVCompAdHocCalculator)                                                                                           \
    X(BVNegAdHocCalculator)                                                                                            \
    X(BVAddAdHocCalculator)                                                                                            \
    X(BVSubAdHocCalculator)                                                                                            \
    X(BVMulAdHocCalculator)                                                                                            \
    X(BVUdivAdHocCalculator)                                                                                           \
    X(BVSdivAdHocCalculator)                                                                                           \
    X(BVUremAdHocCalculator)                                                                                           \
    X(BVSremAdHocCalculator)                                                                                           \
    X(BVLslAdHocCalculator)                                                                                            \
    X(BVLsrAdHocCalculator)                                                                                            \
    X(BVAsrAdHocCalculator)                                                                                            \
    X(BVRolAdHocCalculator)                                                                                            \
    X(BVRorAdHocCalculator)                                                                                            \
    X(BVZextAdHocCalculator)                                                                                           \
    X(BVSextAdHocCalculator)

#define QSOL_DECLARE_ADHOC(name)                                                                                       \
    class name : public AdHocCalculator {                                                                              \
    public:                                                                                                            \
        using AdHocCalculator::AdHocCalculator;                                                                        \
        void calculate(Term *term, Term *value) override;                                                              \
    };
QSOL_ADHOC_CALCULATORS(QSOL_DECLARE_ADHOC)
#undef QSOL_DECLARE_ADHOC

// A read of a free array: the array becomes the constant array of the
// wanted value.
class ArrayReadAdHocCalculator : public AdHocCalculator {
public:
    using AdHocCalculator::AdHocCalculator;
    void calculate(Term *term, Term *value) override;
};

// The order comparisons also serve their non-strict twins (a <= b is
// not b < a) on arguments already read.
class BVUltAdHocCalculator : public AdHocCalculator {
public:
    using AdHocCalculator::AdHocCalculator;
    void calculate(Term *term, Term *value) override;
    void solve(Term *a, Term *b, bool fa, bool fb, bool wanted);
};

class BVSltAdHocCalculator : public AdHocCalculator {
public:
    using AdHocCalculator::AdHocCalculator;
    void calculate(Term *term, Term *value) override;
    void solve(Term *a, Term *b, bool fa, bool fb, bool wanted);
};

} // namespace adhoccalculator
} // namespace qsol
