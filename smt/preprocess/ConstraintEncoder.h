#pragma once
// The constraint encoder: removes from a formula the operators that the
// search and the theory solvers do not treat directly (term-level
// if-then-else, integer congruences, floor, products with an if-then-else
// of numerals, integer/bit-vector conversions) by adding side constraints
// that define them. The encoded terms stay in the formula.
#include "smt/control/Callbacks.h"
#include "smt/preprocess/TermDagVisitor.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qsol {

class TermIteEncoder;

class ConstraintEncoder {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    // The encoder of one operator: appends the Boolean terms that define
    // a term whose operator is its tag.
    class enc_fun {
    public:
        virtual ~enc_fun();
        virtual SymbolTag tag() const = 0;
        virtual bool encode(TermManager &tm, Term *t, TermList &constraints) = 0;
    };

    struct Flags {
        bool name_term_ites = false;
        bool simplify_term_ites = false;
        bool minimize_term_ites = false;
    };

    ConstraintEncoder(TermManager &tm, Flags flags, unsigned ite_minimization_call_limit);
    ConstraintEncoder(const ConstraintEncoder &) = delete;
    ConstraintEncoder &operator=(const ConstraintEncoder &) = delete;
    ~ConstraintEncoder();

    void set_termination_test(TerminationTest *t);
    // The encoded term; constraints is replaced by the side constraints.
    Term *encode(Term *t, TermList &constraints);
    // The encoded term conjoined with its side constraints.
    Term *encode_conjoined(Term *t);
    TermIteEncoder &ite_encoder() { return *ite_; }

private:
    int visit_term(Term *t);
    void walk(Term *t, std::vector<bool> *marks, bool clear);
    // Replaces every term-level if-then-else of the terms by its constant.
    void name_ites(TermList &terms);
    Term *ite_constant(Term *u);

    TermManager &tm_;
    TerminationTest *termination_test_ = nullptr;
    TermList constraints_;
    HashMap<unsigned, std::unique_ptr<enc_fun>> encoders_;
    TermIteEncoder *ite_ = nullptr;
    bool name_term_ites_;
};

class TermIteEncoder : public ConstraintEncoder::enc_fun {
public:
    TermIteEncoder(TermManager &tm, bool minimize, unsigned call_limit, bool simplify);
    SymbolTag tag() const override { return ITE; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;
    Term *preprocess(Term *t);
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }

private:
    Term *minimize(Term *t, bool &changed);
    Term *simplify(Term *t);
    Term *simplify_ite(Term *u);
    Term *lift_atom(Term *u);
    bool is_lift_candidate(Term *v) const;
    Term *distribute(Term *v);
    Term *distribution(Decl *p, Term *a, Term *b);
    Term *make_bool_ite(Term *c, Term *x, Term *y);
    bool is_ite(Term *t) const { return tm_.is_term_ite_decl(t->decl); }
    bool is_bool_builtin(Decl *d) const;
    void check_termination()
    {
        if (termination_test_) {
            termination_test_->test();
        }
    }

    struct TripleHash {
        std::size_t operator()(const std::tuple<Decl *, Term *, Term *> &k) const
        {
            return reinterpret_cast<std::size_t>(std::get<0>(k)) * 31 + std::get<1>(k)->id * 17 + std::get<2>(k)->id;
        }
    };

    TermManager &tm_;
    TerminationTest *termination_test_ = nullptr;
    bool minimize_;
    unsigned call_limit_;
    bool simplify_;
    unsigned calls_ = 0;
    TermSet assumed_;
    TermSet ite_free_;
    TermMap simplified_;
    TermMap lifted_;
    HashMap<std::tuple<Decl *, Term *, Term *>, Term *, TripleHash> distributed_;
};

// The unsigned value of a bit-vector term as a sum of per-bit terms; the
// definitions of the per-bit if-then-else terms go to constraints.
Term *bv_unsigned_value(TermManager &tm, Term *x, unsigned width, TermList &constraints);

class TimesIteEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag tag() const override { return TIMES; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;
};

class FloorEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag tag() const override { return FLOOR; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;
};

class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit IntFromBvEncoder(SymbolTag tag) : tag_(tag) {}
    SymbolTag tag() const override { return tag_; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;

private:
    SymbolTag tag_;
};

class IntToBvEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag tag() const override { return INT_TO_BV; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;
};

class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag tag() const override { return INT_MOD_CONGR; }
    bool encode(TermManager &tm, Term *t, TermList &constraints) override;
};

} // namespace qsol
