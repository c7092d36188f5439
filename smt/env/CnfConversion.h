#pragma once
// Conversion of preprocessed Boolean formulas into clauses of the DPLL
// engine (one label per sub-formula): every Boolean sub-formula gets a label (the engine
// variable of its term) and defining clauses once, shared by every later
// formula that contains it; top-level conjunctions are split and top-level
// disjunctions become clauses directly. The conversion follows the
// environment's backtrack points: labels defined inside a popped level are
// defined again when they are needed. It is a template over its clause sink:
//
//   int term_to_var(Term *);                 // created when needed
//   void clear();                            // empties the literal buffer
//   void add_literal(Term *, bool negated);
//   DpllClause *flush_clause();              // hands the buffer over
#include "smt/control/Callbacks.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/preprocess/CnfShapeAnalyzer.h"
#include "smt/preprocess/PolarityChecker.h"
#include "smt/terms/TermManager.h"

#include <vector>

namespace qsol {

class UnsatCoreStore;
namespace itp {
class AtomClassifierSink;
}

class CNFGenerator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };
    virtual ~CNFGenerator();
    virtual void convert(Term *formula) = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }

protected:
    TerminationTest *termination_test_ = nullptr;
};

// The sink between the converter and the engine.
class DpllClauseSink {
public:
    DpllClauseSink(TermManager *tm, DpllSolver *dpll, PolarityChecker *polarity, bool lift_lemmas)
        : tm_(tm), dpll_(dpll), polarity_(polarity), lift_lemmas_(lift_lemmas)
    {
    }
    int term_to_var(Term *t);
    void clear() { lits_.clear(); }
    void add_literal(Term *t, bool negated);
    DpllClause *flush_clause();
    // Clause records go to the core store as well when one is set.
    void set_core_store(UnsatCoreStore *store) { core_ = store; }
    // Atoms and clause records go into the current interpolation group as well.
    void set_classifier_sink(itp::AtomClassifierSink *sink) { itp_ = sink; }
    // New atom variables take their first phase from the atom's polarity.
    void set_polarity_phase(bool on) { polarity_phase_ = on; }

private:
    TermManager *tm_;
    DpllSolver *dpll_;
    PolarityChecker *polarity_;
    bool lift_lemmas_;
    UnsatCoreStore *core_ = nullptr;
    itp::AtomClassifierSink *itp_ = nullptr;
    bool polarity_phase_ = false;
    std::vector<int> lits_;
};

template <class Sink> class TseitinCNFGenerator : public CNFGenerator {
public:
    TseitinCNFGenerator(TermManager *tm, Sink *sink) : tm_(tm), sink_(sink), shape_(*tm) {}

    void convert(Term *formula) override;
    // What convert does with a plain clause (CnfShapeAnalyzer::plain_clause)
    // given by its literals: one clause of them, in their order.
    void convert_plain_clause(const CnfShapeAnalyzer::Literals &literals);
    void push() override { trail_.push_back(nullptr); }
    void pop() override
    {
        while (!trail_.empty()) {
            Term *t = trail_.back();
            trail_.pop_back();
            if (!t) {
                return;
            }
            set_labelled(t, false);
        }
    }

private:
    bool labelled(const Term *t) const { return t->id < labelled_.size() && labelled_[t->id]; }
    void set_labelled(const Term *t, bool on)
    {
        if (t->id >= labelled_.size()) {
            labelled_.resize(2 * t->id + 1, false);
        }
        labelled_[t->id] = on;
    }
    bool is_connective(const Term *t) const
    {
        Decl *d = t->decl;
        return d == tm_->get_and_decl() || d == tm_->get_or_decl() || d == tm_->get_not_decl() ||
               d == tm_->get_iff_decl();
    }
    // Gives t (and every sub-formula under it) its label and definition.
    void define(Term *root);
    void define_one(Term *t);
    void clause(std::initializer_list<std::pair<Term *, bool>> lits);
    // Emits a clause-shaped formula as one clause (two for an equivalence).
    void emit_clause_shape(Term *f);
    // The literal of a formula: its label, negated through `not`.
    std::pair<Term *, bool> literal(Term *t, bool negated)
    {
        while (t->decl == tm_->get_not_decl()) {
            t = t->args[0];
            negated = !negated;
        }
        return {t, negated};
    }

    TermManager *tm_;
    Sink *sink_;
    std::vector<bool> labelled_;
    std::vector<Term *> trail_; // labelled terms, null markers per push
    std::vector<std::pair<Term *, bool>> work_;
    CnfShapeAnalyzer shape_;
    CnfShapeAnalyzer::ClauseCache clause_cache_;
};

} // namespace qsol

#include "smt/env/CnfConversionImpl.h"
