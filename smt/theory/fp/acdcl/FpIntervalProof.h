#pragma once
// Proofs of the interval search's conflicts: a DAG whose leaves are
// hypotheses (assumed literals) and interval lemmas (clauses over bound
// literals that one interval deduction justifies), joined by resolution
// chains. Bound literals say term >= constant in the total order of values
// (NaN least, -0 just below +0), or negate it. One recorder per search
// builds the DAG during conflict analysis and shares equal lemmas.
#include "smt/proof/Proof.h"
#include "smt/theory/fp/acdcl/FpBounds.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::euf {
class EGraph;
}

namespace qsol::fp {

struct BoundLiteral {
    Term *variable = nullptr;
    // With a variable: the constant term's address, bit 0 set when negated;
    // without: a theory literal, or 0 for the undefined literal.
    std::uintptr_t value = 0;
    bool operator==(const BoundLiteral &o) const { return variable == o.variable && value == o.value; }
    bool negated() const { return (value & 1) != 0; }
    Term *constant() const { return reinterpret_cast<Term *>(value & ~std::uintptr_t(1)); }
};

BoundLiteral bound_literal(TermManager &tm, const FpBoundElement *e, bool negated);
// The literal as a term (bit 0 set when negated); 0 for the undefined one.
std::uintptr_t bound_literal_to_term(const BoundLiteral &l, TermManager &tm);
bool bound_literal_less(const BoundLiteral &a, const BoundLiteral &b);
void sort_unique_clause(std::vector<BoundLiteral> &clause);
std::string bound_literal_to_string(const BoundLiteral &l);
std::string bound_literal_to_text(const BoundLiteral &l);

class FpIntervalProof : public proof::Proof {
public:
    virtual void print(std::ostream &os, int indent, bool verbose) const;
    void dump(bool verbose) const;
};

class FpIntervalHyp : public FpIntervalProof {
public:
    explicit FpIntervalHyp(TheoryLit l) : literal(l) {}
    void print(std::ostream &os, int indent, bool verbose) const override;
    TheoryLit literal;
};

class FpIntervalLemma : public FpIntervalProof {
public:
    explicit FpIntervalLemma(std::vector<BoundLiteral> l) : literals(std::move(l)) {}
    void print(std::ostream &os, int indent, bool verbose) const override;
    std::vector<BoundLiteral> literals;
};

struct ResolutionStep {
    BoundLiteral pivot;
    FpIntervalProof *proof;
};

class FpIntervalRes : public FpIntervalProof {
public:
    FpIntervalRes(FpIntervalProof *p, std::vector<ResolutionStep> s) : premise(p), steps(std::move(s)) {}
    ~FpIntervalRes() override;
    void print(std::ostream &os, int indent, bool verbose) const override;
    FpIntervalProof *premise;
    std::vector<ResolutionStep> steps;
};

class FpRoundingLemma : public FpIntervalProof {
public:
    explicit FpRoundingLemma(Term *f) : formula(f) {}
    Term *formula;
};

class FpIntervalSymbolicRounding : public FpIntervalProof {
public:
    FpIntervalSymbolicRounding(FpIntervalProof *p, std::vector<Term *> t) : premise(p), terms(std::move(t)) {}
    ~FpIntervalSymbolicRounding() override;
    FpIntervalProof *premise;
    std::vector<Term *> terms;
};

// A conflict that its literals alone make, each kind by its own check.
class FpLiteralsProof : public FpIntervalProof {
public:
    explicit FpLiteralsProof(std::vector<TheoryLit> l) : literals(std::move(l)) {}
    std::vector<TheoryLit> literals;
};

// The rounding-mode equalities of a check are inconsistent; atoms are the
// equalities that the conflict names.
class FpRoundingEqProof : public FpLiteralsProof {
public:
    using FpLiteralsProof::FpLiteralsProof;
};

// The literals are inconsistent by the ordering and identity relations
// between their terms alone (an ordering cycle through a strict step, a
// disequality between identical terms...).
class FpOrderProof : public FpLiteralsProof {
public:
    using FpLiteralsProof::FpLiteralsProof;
};

// The literals over one compound term (classifications of it, its
// comparisons and equalities with constants) admit no value together.
class FpUnaryProof : public FpLiteralsProof {
public:
    using FpLiteralsProof::FpLiteralsProof;
};

// A conflict the check reached through steps that have no interval proof:
// copies of literals with equal terms put for one another, the facts that
// the ordering and value-set checks imply, projections that relate two
// arguments of an atom. The literals are the inputs it rests on; the proof
// is the lemma that they do not hold together.
class FpDerivedProof : public FpLiteralsProof {
public:
    using FpLiteralsProof::FpLiteralsProof;
};

class IntervalProofRecorder {
public:
    IntervalProofRecorder(TermManager *tm, BoundElementManager *bounds) : terms_(tm), bounds_(bounds) {}
    ~IntervalProofRecorder();
    IntervalProofRecorder(const IntervalProofRecorder &) = delete;
    IntervalProofRecorder &operator=(const IntervalProofRecorder &) = delete;

    void begin_conflict();
    void record_step(unsigned position, const FpBoundElement *old, const FpBoundElement *mark, const FpConstraint *reason,
                     const std::vector<FpBoundElement *> &premises);
    void record_merge(unsigned position, const FpBoundElement *stronger, const FpBoundElement *weaker);
    void finish_conflict();
    void take_final_proof()
    {
        proof::release(final_);
        final_ = current_;
        current_ = nullptr;
    }
    FpIntervalProof *final_proof() const { return final_; }
    void add_constraint(const FpConstraint *c);
    void record_weakening(const FpBoundElement *stronger, const FpBoundElement *weaker);
    FpIntervalProof *constraint_proof(const FpConstraint *c) const;

private:
    FpIntervalLemma *lookup(std::vector<BoundLiteral> literals);
    FpIntervalLemma *make_weakening_lemma(const FpBoundElement *stronger, const FpBoundElement *weaker);
    BoundLiteral lit(const FpBoundElement *e, bool negated) { return bound_literal(*terms_, e, negated); }

    struct LemmaHash {
        std::size_t operator()(const FpIntervalLemma *l) const;
    };
    struct LemmaEq {
        bool operator()(const FpIntervalLemma *a, const FpIntervalLemma *b) const { return a->literals == b->literals; }
    };

    TermManager *terms_;
    BoundElementManager *bounds_;
    std::vector<ResolutionStep> steps_;
    std::unordered_map<unsigned, std::vector<ResolutionStep>> pending_;
    std::vector<unsigned> pending_order_;
    std::unordered_set<FpIntervalLemma *> merge_lemmas_;
    std::unordered_map<const FpConstraint *, FpIntervalProof *> constraint_proofs_;
    FpIntervalProof *current_ = nullptr;
    FpIntervalProof *final_ = nullptr;
    std::unordered_set<FpIntervalLemma *, LemmaHash, LemmaEq> lemmas_;
};

// Diagnostics: the clause a proof DAG derives, checked against the expected
// one; false (with a message on the standard output) on a broken step.
bool check_interval_proof(const FpIntervalProof *p, const std::vector<BoundLiteral> *expected);
void dump_interval_proof(const FpIntervalProof *p);
// Writes each interval lemma of the DAG (each once, depth first from the
// root) to "iclemma_<i>.smt2" in the working folder: a script asserting the
// lemma's negation, so the lemma is valid exactly when the script is
// unsatisfiable. A file that cannot be opened is skipped.
void dump_interval_lemmas(TermManager &tm, const FpIntervalProof *p);

} // namespace qsol::fp
