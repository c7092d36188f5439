#pragma once
// qsol::bv::lazy::Interpolator: Craig interpolants of the lazy bit-vector
// solver's conflicts. A conflict is a set of bit-vector literals whose
// conjunction is unsatisfiable; the query's term classifier splits them
// into A (A-local atoms) and B (B-local and shared atoms), and the result
// I satisfies A => I, I & B unsatisfiable, over the symbols A and B share.
//
// Three techniques, tried in the order `theory.bv.interpolation_mode` names:
// - equality substitution (EqSubstItpEngine): one side's literals are
//   rewritten over the shared terms by congruence closure of its
//   equalities; it may give up;
// - the integer encoding (LiaItpEngine): both sides encoded as linear
//   integer arithmetic (BvLiaMapper), compound terms both sides share tied
//   to one integer constant, the integer problem refuted and interpolated
//   in a private environment, the integer interpolant read back and kept
//   only when a bit-vector check confirms it; it may give up;
// - bit level (BitItpEngine): the literals bit-blasted into a private
//   proof-recording engine, A's circuits in one group and B's in another
//   (A's circuits are forgotten before B is blasted, so no clause mixes the
//   two; a compound word atoms of both sides read is blasted once, in B's
//   group, and its bits name it in the interpolant), the refutation walked under McMillan's system with one-bit
//   partial interpolants over the leaves' bits (an A hypothesis is the
//   disjunction of its B-side bits), the root's conjuncts each rebuilt
//   through an AIG; it always answers.
#include "smt/aig/TermAigMapper.h"
#include "smt/itp/TermClassifier.h"
#include "smt/proof/Proof.h"
#include "smt/theory/TheorySolver.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {
class SubSolver;
}

namespace qsol::bv::lazy {

class ClausificationMap;
class BvLiaMapper;

// The conflict proof of the lazy solver: the conflict's literals.
class BvProof : public proof::Proof {
public:
    explicit BvProof(std::vector<TheoryLit> lits) : lits_(std::move(lits)) {}
    ~BvProof() override;
    const std::vector<TheoryLit> &literals() const { return lits_; }

private:
    std::vector<TheoryLit> lits_;
};

// The literal as text: "!" and the atom for a negative literal.
std::string literal_text(TermManager &tm, TheoryLit l);

// Splits literals into A and B: B when the atom's class is in B (B-local
// or shared), else A when it is A-local; otherwise fails with "Bad
// classification for lit ".
void split_literals(TermManager &tm, itp::TermClassifier &c, const std::vector<TheoryLit> &lits,
                    std::vector<TheoryLit> &a, std::vector<TheoryLit> &b);

class BitItpEngine {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    BitItpEngine(TermManager &tm, ClausificationMap *map, bool proof_simplification);
    void set_log(LogStream *log) { log_ = log; }
    // Never null: the literals are bit-blasted into a private engine (A's
    // circuits in one group, B's in another) and its refutation walked.
    Term *interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict);

    // The leaves of an atom (uninterpreted constants and applications,
    // if-then-else terms, array reads and writes) into the list, each once
    // per interpolation (the marks are emptied by interpolate).
    void collect_leaves(Term *atom, std::vector<Term *> &leaves);
    // McMillan's system over the private refutation with one-bit partial
    // interpolants, then the conjunct split; a Boolean term.
    Term *proof_to_interpolant(proof::Proof *root);
    // The distinct arguments of the bvand tree of r (r itself when it is no
    // bvand), each rebuilt through an AIG.
    void split_and_simplify(Term *r, std::vector<Term *> &out);
    Term *aig_to_bv(TermAigMapper &mapper, AigEdge e);
    // A hypothesis's partial interpolant: the disjunction of its B-side
    // literals as leaf bits (#b0 without any).
    Term *clause_to_bv(const DpllClause *clause);
    Term *itp_of(proof::Proof *p) const
    {
        auto it = node_itps_.find(p);
        return it == node_itps_.end() ? nullptr : it->second;
    }
    void set_itp(proof::Proof *p, Term *t) { node_itps_[p] = t; }

    // The atom classifier of the running interpolation (tests set their own).
    void set_classifier(itp::AtomClassifier *c) { classifier_ = c; }
    // Which leaf bit an engine variable is: the leaf, the bit (-1 for a
    // Boolean leaf) and whether the variable is its negation.
    struct LeafBit {
        Term *leaf;
        int bit;
        bool negated;
    };
    void set_bit_var(int var, LeafBit b) { bit_vars_[var] = b; }

private:
    Term *leaf_bit_term(const LeafBit &b) const;
    // The compound words (no leaves) that atoms of both sides contain.
    std::vector<Term *> shared_words(const std::vector<TheoryLit> &a, const std::vector<TheoryLit> &b);

    TermManager &tm_;
    ClausificationMap *map_;
    itp::AtomClassifier *classifier_ = nullptr;
    bool proof_simplification_;
    std::unordered_map<int, LeafBit> bit_vars_;
    std::unordered_map<proof::Proof *, Term *> node_itps_;
    LogStream *log_ = nullptr;
    std::vector<bool> walk_marks_;
    std::unordered_set<Term *> conjunct_seen_;
    std::vector<Term *> conjunct_work_;
};

class EqSubstItpEngine {
public:
    explicit EqSubstItpEngine(TermManager &tm) : tm_(tm) {}
    void set_log(LogStream *log) { log_ = log; }
    // The equality-substitution interpolant of the conflict, or null.
    Term *interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict);
    void split_literals(const std::vector<TheoryLit> &conflict, std::vector<TheoryLit> &a,
                        std::vector<TheoryLit> &b);

private:
    TermManager &tm_;
    LogStream *log_ = nullptr;
    itp::TermClassifier *classifier_ = nullptr;
};

class LiaItpEngine {
public:
    explicit LiaItpEngine(TermManager &tm);
    ~LiaItpEngine();
    void set_log(LogStream *log) { log_ = log; }
    // Splits the conflict, answers the trivial cases, else encodes it.
    void prepare(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict);
    // The tested interpolant of the prepared query, or null.
    Term *interpolate();
    // Whether A => I and I & B is unsatisfiable, decided at bit level.
    bool check_interpolant(Term *candidate);
    Term *to_bv(Term *t);

private:
    void share_terms(Term *a, Term *b);
    void reset_query();

    TermManager &tm_;
    LogStream *log_ = nullptr;
    itp::TermClassifier *classifier_ = nullptr;
    std::unique_ptr<SubSolver> lia_env_; // owns the integer term manager
    std::unique_ptr<BvLiaMapper> mapper_;
    Term *a_word_ = nullptr, *b_word_ = nullptr, *a_bits_ = nullptr, *b_bits_ = nullptr;
    Term *trivial_result_ = nullptr;
    Term *a_formula_ = nullptr, *b_formula_ = nullptr;
};

class Interpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    // option: the value of theory.bv.interpolation_mode.
    Interpolator(TermManager &tm, ClausificationMap *map, int option, bool proof_simplification);
    ~Interpolator();
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;

    void set_log(LogStream *log);
    // The strategy code of the option value (0, 3, 4, 1, 2 for 0-4, else 0).
    int mode() const { return mode_; }
    bool has_lia_engine() const { return lia_ != nullptr; }
    bool has_eq_subst_engine() const { return eq_subst_ != nullptr; }

    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *conflict);
    // Debugging aids, called by nothing in the solver. dump_query writes the
    // conflict as an interpolation script "itp_query.N.smt" (A literals in
    // group gA, B literals in gB); dump_interpolant_checks writes
    // "a_implies_itp.N.smt" (A and not I) and "b_and_itp.N.smt" (B and I),
    // both unsatisfiable for a correct interpolant I. Each has its own
    // process-wide counter N from 1; they answer the file names written.
    static std::string dump_query(TermManager &tm, itp::TermClassifier &classifier, proof::Proof *conflict);
    static std::pair<std::string, std::string> dump_interpolant_checks(TermManager &tm,
                                                                       itp::TermClassifier &classifier,
                                                                       proof::Proof *conflict, Term *itp);
    // The conflict with every AB-mixed equality a = b replaced by a = s and
    // b = s (s its shared term), as a new proof node.
    proof::Proof *split_proof(itp::TermClassifier &classifier, proof::Proof *conflict, EqSubstMap &map);

private:
    TermManager &tm_;
    int mode_;
    std::unique_ptr<BitItpEngine> bit_;
    std::unique_ptr<LiaItpEngine> lia_;
    std::unique_ptr<EqSubstItpEngine> eq_subst_;
};

} // namespace qsol::bv::lazy
