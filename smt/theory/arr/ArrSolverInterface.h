#pragma once
// qsol::ArrSolverInterface: the theory solver of arrays (reads, writes,
// constant arrays and equalities between arrays). It decides nothing itself:
// in the default mode it owns the array solver core, whose instance searches
// it turns into lemma clauses (write, read-over-write, extensionality,
// constant-array) that the theory manager fetches one at a time and
// retracts when the engine drops them; with theory.arr.mode 1 it forwards to
// the lemma-on-demand generator instead. Its check never fails in the
// default mode: violated axioms come back as lemmas.
#include "smt/itp/LocalWitness.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/arr/ArrSolverBase.h"
#include "smt/theory/arr/LemmaClauses.h"
#include "smt/theory/arr/LemmaGenerator.h"
#include "smt/theory/arr/Solver.h"
#include "smt/theory/euf/EufSolverInterface.h"

#include <memory>
#include <vector>

namespace qsol {

namespace arr {

// Lemma kinds (bit values) and their names.
enum LemmaKind : unsigned { WRITE_LEMMA = 1, ROW_LEMMA = 2, EXT_LEMMA = 4, CONST_LEMMA = 8 };
const char *lemma_kind_name(unsigned kind);

struct LemmaRecord {
    std::uint32_t number = 0;
    unsigned kind = 0;
    LemmaDescriptor info;
    Term *second = nullptr;
};

// The proof node of every array lemma: the lemma is an axiom instance,
// kept with its clause when the solver still knew it (see interpolate). An
// extensionality lemma names its fresh index, the witness of the array
// equality it splits.
class ArrLemmaProof : public proof::Proof, public itp::LocalWitnessProof {
public:
    ArrLemmaProof() = default;
    explicit ArrLemmaProof(std::vector<TheoryLit> clause, Term *witness = nullptr, Term *owner = nullptr)
        : clause_(std::move(clause)), witness_(witness), owner_(owner)
    {
    }
    ~ArrLemmaProof() override;
    const std::vector<TheoryLit> &clause() const { return clause_; }
    Term *witness() const override { return witness_; }
    Term *witness_owner() const override { return owner_; }

private:
    std::vector<TheoryLit> clause_;
    Term *witness_ = nullptr, *owner_ = nullptr;
};

} // namespace arr

class ArrSolverInterface : public arr::ArrSolverBase, public TheorySolver {
public:
    ArrSolverInterface(ArrayConfig *options, TermManager *tm, EufSolverInterface *euf);
    ~ArrSolverInterface() override;

    void set_model_computer(arr::ModelComputer *mc);
    int mode() const { return mode_; }
    arr::Solver *core() { return core_.get(); }
    arr::LemmaGenerator *generator() { return generator_.get(); }

    std::string name() const override { return "arr"; }
    bool is_euf() const override { return true; }
    void set_logger(LogStream *l) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    bool assume_equality(const TheoryEq &) override { return true; }
    bool check(bool approximate) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    bool has_pending() override;
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    // The interpolant of an array lemma whose literals of one side speak
    // only of shared symbols (ArrInterpolation.cpp); any other is refused.
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    void retract_lemma(std::int32_t handle) override;
    void compute_model() override;
    Term *model_value(Term *t) override;
    void build_abstract_model() override {}
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    // what the array solver reasons about comes from its atoms
    bool shares_term(Term *) const override { return false; }
    StatPairList statistics() override;

private:
    struct Pending {
        std::vector<TheoryLit> clause;
        arr::LemmaRecord record;
        // an extensionality lemma's fresh index and its array equality
        Term *witness = nullptr, *owner = nullptr;
    };
    LogStream &log(int level) { return log_line(level, "ARR"); }
    bool logs(int level) const { return logger->verbosity >= level; }
    bool is_true(Term *t) const { return t->get_decl() == term_manager->get_true_decl(); }
    bool is_false(Term *t) const { return t->get_decl() == term_manager->get_false_decl(); }
    Term *read_of(Term *a, Term *i);
    // The lemma makers: each queues the lemmas of its candidates.
    using Part = arr::LemmaPart;
    Part equality(Term *x, Term *y, bool neg) const { return arr::equality_part(*term_manager, x, y, neg); }
    // Queues the clauses of the disjunction of the parts (constants folded;
    // nothing when it is true) under one lemma record; false when nothing
    // was queued.
    bool queue_lemma(unsigned kind, std::uint32_t number, std::uint32_t flags, Term *first, Term *second,
                     const std::vector<Part> &parts, int &counter);
    bool make_write_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags);
    bool make_const_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags);
    bool make_row_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags);
    bool make_ext_lemmas(const std::vector<arr::ExtCandidate> &list, std::uint32_t flags);
    bool make_default_lemmas(const std::vector<arr::DefaultCandidate> &list, std::uint32_t flags);

    int mode_;
    std::unique_ptr<arr::Solver> core_;
    std::unique_ptr<arr::LemmaGenerator> generator_;
    std::uint32_t next_lemma_id_ = 0;
    HashMap<std::uint32_t, arr::LemmaRecord> lemmas_;
    // the instance of each default-element lemma by its number
    HashMap<std::uint32_t, std::vector<Term *>> default_keys_;
    std::vector<Pending> pending_;
    // the last lemma handed out, for its proof: its handle, clause and
    // witness (with the witness's equality)
    struct HandedOut {
        std::int32_t handle = 0;
        std::vector<TheoryLit> clause;
        Term *witness = nullptr, *owner = nullptr;
    } handed_out_;
    TermSet lemma_atoms_;
    TermSet told_atoms_;
};

} // namespace qsol
