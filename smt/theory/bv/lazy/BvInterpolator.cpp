// Interpolation of the lazy bit-vector solver's conflicts: the dispatch over
// the techniques, the bit-level engine (a private proof-recording engine
// whose refutation is walked under McMillan's system with one-bit partial
// interpolants, then split into conjuncts simplified through an AIG), the
// query and check dumps, and the integer-encoding engine (a private environment over
// linear integer arithmetic, its interpolant read back and checked).
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/theory/euf/EqSubstInterpolator.h"

#include "smt/aig/TermAigMapper.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "smt/control/SubSolver.h"
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/Interpolator.h"
#include "smt/terms/TermPrinter.h"
#include "smt/theory/bv/bitblast/WordClausifier.h"
#include "smt/theory/bv/lazy/BvLiaMapper.h"
#include "smt/theory/bv/lazy/ClausificationMap.h"
#include "smt/utils/ScopeExit.h"

namespace qsol::bv::lazy {

BvProof::~BvProof() = default;
Interpolator::error::~error() = default;
BitItpEngine::error::~error() = default;

namespace {

Term *literal_term(TermManager &tm, TheoryLit l)
{
    Term *a = theory_lit_atom(l);
    return theory_lit_negated(l) ? tm.make_not(a) : a;
}

// Folds the literals into one formula starting from true, so an empty list yields true itself.
// LiaItpEngine::prepare depends on that when it compares a side with make_true() to find out that
// the side has no literals.
Term *conjunction(TermManager &tm, const std::vector<TheoryLit> &lits)
{
    Term *r = tm.make_true();
    for (TheoryLit l : lits) {
        r = tm.make_and(r, literal_term(tm, l));
    }
    return r;
}

// The clauses of the bit-blaster into the private engine and, in the
// current group, into its atom classifier. A clause holding the true code
// is dropped; an empty one clears `ok`, after which nothing is added.
class DpllResSink : public ClauseSink {
public:
    DpllResSink(DpllSolver &dpll, itp::AtomClassifier &c) : dpll_(dpll), classifier_(c) {}
    // The engine variable is shifted by two because a BitLit carries its sign in the number:
    // variable 0 becomes code 2, which can be negated and stays apart from the constant codes.
    // bit_vars_ and add_clause undo the same shift.
    BitLit new_var() override { return dpll_.new_var() + 2; }
    // Reports no ready literal for a Boolean atom, since the private engine has no variables
    // besides those the blaster requests through new_var().
    bool atom_literal(Term *, BitLit &) override { return false; }
    void add_clause() override
    {
        if (!ok_) {
            buffer_.clear();
            return;
        }
        lits_.clear();
        for (BitLit c : buffer_) {
            if (c == LIT_TRUE) {
                buffer_.clear();
                return;
            }
            if (c == LIT_FALSE) {
                continue;
            }
            // Converts the blaster's signed code to the engine's literal, which keeps the sign in
            // the lowest bit. Code 5 gives variable 3 and literal 6; code -5 gives variable 3 and
            // literal 7.
            const int v = (c < 0 ? -c : c) - 2;
            // The variable is reported to the classifier as well as the clause, with the flag set
            // while it belongs to no group yet. The proof walk later needs both kinds of record:
            // clauses to tell A hypotheses from B ones, variables to tell how a pivot combines.
            itp::AtomClassifierSink(classifier_).note_atom(v, !classifier_.is_var_in_any_group(v));
            lits_.push_back(2 * v + (c < 0 ? 1 : 0));
        }
        buffer_.clear();
        // What is left is empty when the literals were all false, so the group being filled is
        // contradictory by itself. The engine gets no clause for this; BitItpEngine::interpolate
        // asks ok() after each stage and answers with a constant instead of a proof.
        if (lits_.empty()) {
            ok_ = false;
            return;
        }
        DpllClause *k = dpll_.add_clause(lits_, false, true);
        itp::AtomClassifierSink(classifier_).note_clause(k);
    }
    void unit(BitLit c)
    {
        buffer_.assign({c});
        add_clause();
    }
    bool ok() const { return ok_; }

private:
    DpllSolver &dpll_;
    itp::AtomClassifier &classifier_;
    std::vector<int> lits_;
    bool ok_ = true;
};

} // namespace

std::string literal_text(TermManager &tm, TheoryLit l)
{
    std::string s = theory_lit_negated(l) ? "!" : "";
    return s + tm.term_to_string(theory_lit_atom(l));
}

// Appends to both output lists without clearing them, and keeps the order of the literals. B is
// tested first, so an atom that passes both tests goes to B. An atom that passes neither cannot be
// placed, and the exception names it together with its class.
void split_literals(TermManager &tm, itp::TermClassifier &c, const std::vector<TheoryLit> &lits,
                    std::vector<TheoryLit> &a, std::vector<TheoryLit> &b)
{
    for (TheoryLit l : lits) {
        const itp::TermClass k = c.classify(theory_lit_atom(l));
        if (itp::TermClassifier::is_in_b(k)) {
            b.push_back(l);
        } else if (itp::TermClassifier::is_in_a(k)) {
            a.push_back(l);
        } else {
            throw Exception("Bad classification for lit " + literal_text(tm, l) + ": " + itp::TermClassifier::class_name(k));
        }
    }
}

// ---- equality substitution

void EqSubstItpEngine::split_literals(const std::vector<TheoryLit> &conflict, std::vector<TheoryLit> &a,
                                      std::vector<TheoryLit> &b)
{
    // The namespace qualification is needed: inside the class the unqualified name finds this
    // member, which hides the free function.
    lazy::split_literals(tm_, *classifier_, conflict, a, b);
    if (log_ && log_->verbosity >= 4) {
        for (TheoryLit l : conflict) {
            log_->set_section("BV").set_level(4);
            const bool in_b = std::find(b.begin(), b.end(), l) != b.end();
            *log_ << literal_text(tm_, l) << (in_b ? " B" : " A");
            log_->endl();
        }
    }
}

// The classifier pointer is stored because split_literals reads it from the object, so it has to
// be set before that call. A null result is not an error: the dispatcher takes it as a sign to try
// the next engine.
Term *EqSubstItpEngine::interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    classifier_ = &classifier;
    std::vector<TheoryLit> a, b;
    split_literals(conflict, a, b);
    return itp::EqSubstInterpolator(tm_, classifier).interpolate(a, b);
}

// ---- bit level

BitItpEngine::BitItpEngine(TermManager &tm, ClausificationMap *map, bool proof_simplification)
    : tm_(tm), map_(map), proof_simplification_(proof_simplification)
{
}

namespace {

// Terms whose bits the bit level takes as given: uninterpreted symbols and
// applications, if-then-else terms, array reads and writes, and
// conversions from a float (a word of their own).
bool is_bit_leaf(TermManager &tm, Term *t)
{
    const SymbolTag tag = tm.get_decl_tag(t->get_decl());
    return tag == UNKNOWN || tag == ITE || tag == ARRAY_READ || tag == ARRAY_WRITE || tag == FP_TO_BV ||
           tag == FP_AS_IEEEBV;
}

} // namespace

// Depth-first walk with an explicit stack, so deep terms cannot exhaust the call stack. The marks
// are indexed by term id and survive between calls, so a leaf under several atoms is listed once;
// the caller clears them before a new conflict. The walk stops at a bit leaf, even one with
// arguments, and numerals are left out because their bits are constants that need no name.
void BitItpEngine::collect_leaves(Term *atom, std::vector<Term *> &leaves)
{
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        const std::size_t id = t->get_id();
        if (walk_marks_.size() <= id) {
            walk_marks_.resize(id + 1, false);
        }
        if (walk_marks_[id]) {
            continue;
        }
        walk_marks_[id] = true;
        if (is_bit_leaf(tm_, t) || t->get_arity() == 0) {
            if (!tm_.term_is_number(t->get_decl())) {
                leaves.push_back(t);
            }
            continue;
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
}

// Finds the compound bit-vector terms reached from both sides. With x+y under an A atom and a B
// atom, the first walk sets its mask to 1 and the second raises it to 3, at which moment it is
// recorded. A mask reaches 3 once, so the result has no duplicates. Nothing below a bit leaf is
// visited, and leaves themselves are omitted because the caller blasts them separately.
std::vector<Term *> BitItpEngine::shared_words(const std::vector<TheoryLit> &a, const std::vector<TheoryLit> &b)
{
    // bit 1: under an A atom, bit 2: under a B atom
    std::unordered_map<Term *, unsigned> sides;
    std::vector<Term *> both, stack;
    auto walk = [&](const std::vector<TheoryLit> &lits, unsigned side) {
        for (TheoryLit l : lits) {
            stack.push_back(theory_lit_atom(l));
        }
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            unsigned &m = sides[t];
            if (m & side) {
                continue;
            }
            m |= side;
            if (m == 3 && t->get_arity() > 0 && tm_.is_bv_type(t->get_type()) && !is_bit_leaf(tm_, t)) {
                both.push_back(t);
            }
            if (is_bit_leaf(tm_, t)) {
                continue;
            }
            for (Term *x : *t) {
                stack.push_back(x);
            }
        }
    };
    walk(a, 1);
    walk(b, 2);
    return both;
}

// Works in a fixed order: blast the leaves before a group exists, shared words into B's group, A's
// atoms into A's group, B's atoms into B's group, then refute and walk the proof. Both sides must
// reuse the same leaf variables, because those are the ones an interpolant can be written with. If
// a stage already yields the empty clause, a constant is returned and no search is run.
Term *BitItpEngine::interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    (void)map_;
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    if (proof_simplification_) {
        config.dpll.proof_simplification = true;
    }
    DpllSolver dpll(&config.dpll, &tm_);
    dpll.set_proofs_on(true);
    itp::AtomClassifier groups;
    groups.set_dpll(&dpll);
    // classifier_ points at a local object, so it is reset on every way out, exceptions included.
    // The helpers that depend on it throw when it is null. The guard is declared after groups and
    // therefore runs before groups is destroyed.
    ScopeExit scope([this] { classifier_ = nullptr; });
    classifier_ = &groups;
    const bool logging = log_ && log_->verbosity >= 4;
    auto log_line = [&](TheoryLit l, const std::string &middle, bool in_b) {
        if (logging) {
            log_->set_section("BV").set_level(4);
            *log_ << "TLIT: " << literal_text(tm_, l) << middle << (in_b ? " B" : " A");
            log_->endl();
        }
    };

    std::vector<Term *> leaves;
    std::vector<TheoryLit> a, b;
    walk_marks_.clear();
    for (TheoryLit l : conflict) {
        collect_leaves(theory_lit_atom(l), leaves);
    }
    walk_marks_.clear();
    split_literals(tm_, classifier, conflict, a, b);
    for (TheoryLit l : conflict) {
        log_line(l, "", std::find(b.begin(), b.end(), l) != b.end());
    }
    if (log_) {
        dpll.set_logger(log_, "BVITP", "");
    }

    DpllResSink sink(dpll, groups);
    WordClausifier blaster(&tm_);
    bit_vars_.clear();
    // Gives the engine variables behind leaf bits a name for reading the interpolant back. This
    // happens before push_scope(), so dropping the A circuits later does not drop the leaves'
    // bits.
    for (Term *leaf : leaves) {
        const BitLit c = blaster.clausify(leaf, sink);
        BitVec bits;
        if (tm_.is_bv_type(leaf->get_type()) && blaster.get_bits(leaf, bits)) {
            for (std::size_t i = 0; i < bits.size(); ++i) {
                if (bits[i] != LIT_TRUE && bits[i] != LIT_FALSE) {
                    const BitLit k = bits[i];
                    // The third field records that the variable stands for the complement of the
                    // bit. If bit 3 of x has code -7, variable 5 maps to {x, 3, true}, and
                    // leaf_bit_term reads it as the negated one-bit extract of x at position 3.
                    bit_vars_[(k < 0 ? -k : k) - 2] = {leaf, static_cast<int>(i), k < 0};
                }
            }
        } else if (leaf->get_type() == tm_.get_bool_type() && c != LIT_TRUE && c != LIT_FALSE) {
            // A Boolean leaf has no bit position, so -1 marks it, and leaf_bit_term then builds an
            // if-then-else in place of an extract.
            bit_vars_[(c < 0 ? -c : c) - 2] = {leaf, -1, c < 0};
        }
    }
    const int g1 = groups.new_group();
    const int g2 = groups.new_group();
    // A compound word that atoms of both sides read is blasted once, into
    // B's group, so that the two sides meet at its bits (which name the
    // term in the interpolant) instead of at two copies of its circuit,
    // which the refutation would have to prove equal bit by bit.
    groups.set_current_group(g2);
    for (Term *t : shared_words(a, b)) {
        blaster.clausify(t, sink);
        BitVec bits;
        if (blaster.get_bits(t, bits)) {
            for (std::size_t i = 0; i < bits.size(); ++i) {
                const BitLit k = bits[i];
                if (k != LIT_TRUE && k != LIT_FALSE) {
                    // try_emplace keeps an entry that is already there. When a bit of a compound
                    // word is simply a leaf's variable, the interpolant goes on naming the leaf
                    // rather than the larger term.
                    bit_vars_.try_emplace((k < 0 ? -k : k) - 2, LeafBit{t, static_cast<int>(i), k < 0});
                }
            }
        }
    }
    // No A literal has been asserted so far, so a contradiction here does not depend on A, and
    // true is an interpolant.
    if (!sink.ok()) {
        return tm_.make_true();
    }
    // the A circuits are forgotten back to here
    blaster.push_scope();
    auto add_side = [&](const std::vector<TheoryLit> &lits, bool in_b) {
        for (TheoryLit l : lits) {
            BitLit c = blaster.clausify(theory_lit_atom(l), sink);
            // The sign is applied to the code, which also swaps the two constants. A literal that
            // blasts to false makes the unit clause below empty and clears ok().
            if (theory_lit_negated(l)) {
                c = -c;
            }
            if (logging) {
                std::ostringstream code;
                code << " BvLit: " << (c == LIT_TRUE ? std::string("T") : c == LIT_FALSE ? std::string("F")
                                                                         : (c < 0 ? "~" : "") + std::to_string((c < 0 ? -c : c) - 2));
                log_line(l, code.str(), in_b);
            }
            sink.unit(c);
        }
    };
    groups.set_current_group(g1);
    add_side(a, false);
    // A is contradictory alone, so false is implied by A and is inconsistent with B. The matching
    // exit after B's side returns true for the mirrored reason.
    if (!sink.ok()) {
        return tm_.make_false();
    }
    // B must not reuse circuits built for A, since their clauses belong to A's group and their
    // inner variables have no entry in bit_vars_. Words common to both sides and the leaves were
    // blasted before the scope and remain available.
    blaster.pop_scope();
    groups.set_current_group(g2);
    add_side(b, true);
    if (!sink.ok()) {
        return tm_.make_true();
    }
    dpll.solve({});
    // The split into A and B has to be fixed before the proof is walked, as the walk asks the
    // classifier for the side of each hypothesis and pivot it meets.
    groups.set_a_prefix(g1);
    return proof_to_interpolant(dpll.get_proof());
}

// Yields a one-bit word, even for a Boolean leaf, which becomes ite(leaf, 1, 0). Partial
// interpolants can thus be built with bit-vector connectives alone, and turn into a formula only
// at the end.
Term *BitItpEngine::leaf_bit_term(const LeafBit &b) const
{
    Term *one = tm_.make_bv_number(Number(1L), 1);
    Term *bit = b.bit < 0 ? tm_.make_term_ite(b.leaf, one, tm_.make_bv_number(Number(0L), 1))
                          : tm_.make_bv_extract(static_cast<unsigned>(b.bit), static_cast<unsigned>(b.bit), b.leaf);
    return b.negated ? tm_.make_bv_not(bit) : bit;
}

// Partial interpolant of an A clause: the disjunction of its literals over variables that also
// occur in B. For literals 6 and 9, meaning variable 3 and negated variable 4, with only variable
// 4 in B, the result is the negation of variable 4's term. If no literal qualifies, the empty
// disjunction gives the one-bit 0. A B variable without an entry in bit_vars_ cannot be expressed
// and raises an exception.
Term *BitItpEngine::clause_to_bv(const DpllClause *clause)
{
    if (!classifier_) {
        throw error("BitItpEngine::clause_to_bv: no interpolation query");
    }
    Term *r = nullptr;
    for (int l : *clause) {
        const int v = lit_var(l);
        if (!classifier_->is_var_in_b(v)) {
            continue;
        }
        auto it = bit_vars_.find(v);
        if (it == bit_vars_.end()) {
            throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
        }
        Term *t = leaf_bit_term(it->second);
        if (lit_sign(l)) {
            t = tm_.make_bv_not(t);
        }
        r = r ? tm_.make_bv_or(r, t) : t;
    }
    return r ? r : tm_.make_bv_number(Number(0L), 1);
}

// Computes the interpolant bottom-up with an explicit stack: a chain stays on the stack until its
// premises have results, then is combined and popped. Example: A has the clause x and B the clause
// not x. The hypotheses get x and 1, resolving on the shared x gives x and 1, which equals x, and
// the final formula says that x's bit equals 1.
Term *BitItpEngine::proof_to_interpolant(proof::Proof *root)
{
    if (!root) {
        throw Interpolator::error("Unknown proof step in resolution");
    }
    if (!classifier_) {
        throw error("BitItpEngine::proof_to_interpolant: no interpolation query");
    }
    // The walk holds a reference on the root and empties the map of node
    // interpolants on every way out.
    node_itps_.clear();
    proof::ProofPtr held(root->ref());
    ScopeExit clear([this] { node_itps_.clear(); });
    Term *one = tm_.make_bv_number(Number(1L), 1);
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        // A premise shared by several chains can be on the stack more than once; later occurrences
        // are dropped here because the result is already stored.
        if (n && itp_of(n)) {
            stack.pop_back();
            continue;
        }
        if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(n)) {
            stack.pop_back();
            DpllClause *k = hyp->get_clause();
            if (classifier_->is_clause_in_a(k)) {
                set_itp(n, clause_to_bv(k));
            } else if (classifier_->is_clause_in_b(k)) {
                set_itp(n, one);
            } else {
                throw Interpolator::error("Hypothesis belongs neither to A nor to B");
            }
            continue;
        }
        auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(n);
        if (!chain) {
            throw Interpolator::error("Unknown proof step in resolution");
        }
        bool pushed = false;
        auto push = [&](proof::Proof *q) {
            // A null premise is pushed on purpose: the next round fails both casts on it and ends
            // in the unknown-step error, so it is not dereferenced here.
            if (!q || !itp_of(q)) {
                stack.push_back(q);
                pushed = true;
            }
        };
        push(chain->get_first());
        for (const auto &step : chain->get_steps()) {
            push(step.second);
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        Term *acc = itp_of(chain->get_first());
        for (const auto &[pivot, premise] : chain->get_steps()) {
            const int v = lit_var(pivot);
            Term *q = itp_of(premise);
            // Membership in B is tested first, so a pivot common to both sides combines with and;
            // or is left for pivots local to A. Swapping the tests would treat shared pivots as
            // A-local and the result would no longer follow the system used for the hypotheses.
            if (classifier_->is_var_in_b(v)) {
                acc = tm_.make_bv_and(acc, q);
            } else if (classifier_->is_var_in_a(v)) {
                acc = tm_.make_bv_or(acc, q);
            } else {
                throw Interpolator::error("Unclassified pivot variable");
            }
        }
        set_itp(n, acc);
    }
    Term *r = itp_of(root);
    std::vector<Term *> conjuncts;
    split_and_simplify(r, conjuncts);
    Term *result = tm_.make_true();
    // Moves from one-bit words back to formulas: a conjunct holds exactly when its bit is 1.
    // Separate equalities keep the result a conjunction of small atoms instead of one equality
    // over a large word.
    for (Term *c : conjuncts) {
        result = tm_.make_and(result, tm_.make_equal(c, one));
    }
    return result;
}

// First flattens nested ands into distinct conjuncts, then rebuilds each through the AIG. The seen
// set covers inner ands as well as conjuncts, so a subterm shared many times is expanded once. For
// and(p, and(q, p)) the output holds p and q, one time each.
void BitItpEngine::split_and_simplify(Term *r, std::vector<Term *> &out)
{
    out.clear();
    conjunct_seen_.clear();
    conjunct_work_.assign(1, r);
    while (!conjunct_work_.empty()) {
        Term *t = conjunct_work_.back();
        conjunct_work_.pop_back();
        if (!conjunct_seen_.insert(t).second) {
            continue;
        }
        if (tm_.is_bv_and_decl(t->get_decl())) {
            for (Term *x : *t) {
                conjunct_work_.push_back(x);
            }
        } else {
            out.push_back(t);
        }
    }
    TermAigMapper mapper(tm_);
    AigManager &aig = mapper.aig();
    Term *one = tm_.make_bv_number(Number(1L), 1);
    Term *zero = tm_.make_bv_number(Number(0L), 1);
    auto one_bit_equality = [&](Term *t) {
        unsigned w = 0;
        return tm_.is_equal_decl(t->get_decl()) && t->get_arity() == 2 &&
               tm_.is_bv_type(t->get_arg(0)->get_type(), &w) && w == 1;
    };
    // Terms outside these connectives, such as extracts of a word, are opaque to the AIG and
    // become its variables through var_of, so the walk does not enter them.
    auto is_gate = [&](Term *t) {
        Decl *d = t->get_decl();
        return tm_.is_bv_not_decl(d) || tm_.is_bv_and_decl(d) || tm_.is_bv_or_decl(d) || one_bit_equality(t);
    };
    for (Term *&c : out) {
        std::unordered_map<Term *, AigEdge> edges{{one, aig.true_node()}, {zero, aig.false_node()}};
        std::vector<Term *> stack{c};
        while (!stack.empty()) {
            Term *t = stack.back();
            if (edges.count(t)) {
                stack.pop_back();
                continue;
            }
            if (!is_gate(t)) {
                stack.pop_back();
                edges[t] = mapper.var_of(t);
                continue;
            }
            bool missing = false;
            for (Term *x : *t) {
                if (!edges.count(x)) {
                    stack.push_back(x);
                    missing = true;
                }
            }
            if (missing) {
                continue;
            }
            stack.pop_back();
            Decl *d = t->get_decl();
            AigEdge e;
            if (tm_.is_bv_not_decl(d)) {
                e = aig_not(edges.at(t->get_arg(0)));
            } else if (one_bit_equality(t)) {
                const AigEdge x = edges.at(t->get_arg(0)), y = edges.at(t->get_arg(1));
                // Equality of two bits built from and and not: it holds if both are 1 or both are
                // 0. For x=1, y=0 neither inner and holds, so the outer and is true and its
                // negation 0; for x=y=0 the second inner and holds and the result is 1.
                e = aig_not(aig.make_and(aig_not(aig.make_and(x, y)), aig_not(aig.make_and(aig_not(x), aig_not(y)))));
            } else {
                const bool is_or = tm_.is_bv_or_decl(d);
                // an or is the negated and of the negated arguments
                e = aig.true_node();
                for (Term *x : *t) {
                    const AigEdge ex = is_or ? aig_not(edges.at(x)) : edges.at(x);
                    e = aig.make_and(e, ex);
                }
                if (is_or) {
                    e = aig_not(e);
                }
            }
            edges[t] = e;
        }
        // c is a reference into out, so the simplified term replaces the conjunct in place.
        c = aig_to_bv(mapper, edges.at(c));
    }
}

// Turns an AIG edge back into a one-bit term, operands first. Both constant edges are entered
// beforehand, so the constant node is not mistaken for a gate or a leaf. The map is keyed by edge,
// which gives an edge and its complement separate terms, the second derived from the first.
Term *BitItpEngine::aig_to_bv(TermAigMapper &mapper, AigEdge e)
{
    AigManager &aig = mapper.aig();
    std::unordered_map<AigEdge, Term *> terms{{aig.true_node(), tm_.make_bv_number(Number(1L), 1)},
                                              {aig.false_node(), tm_.make_bv_number(Number(0L), 1)}};
    std::vector<AigEdge> stack{e};
    while (!stack.empty()) {
        const AigEdge x = stack.back();
        if (terms.count(x)) {
            stack.pop_back();
            continue;
        }
        if (aig_is_negated(x)) {
            auto it = terms.find(aig_not(x));
            if (it == terms.end()) {
                stack.push_back(aig_not(x));
                continue;
            }
            stack.pop_back();
            Term *t = it->second;
            // Recovers a disjunction, which the AIG can only hold as a negated and: not(and(not p,
            // not q)) is printed as or(p, q). Both operands have to be negations; otherwise a
            // plain negation is put around the and.
            if (tm_.is_bv_and_decl(t->get_decl()) && t->get_arity() == 2 &&
                tm_.is_bv_not_decl(t->get_arg(0)->get_decl()) && tm_.is_bv_not_decl(t->get_arg(1)->get_decl())) {
                terms[x] = tm_.make_bv_or(t->get_arg(0)->get_arg(0), t->get_arg(1)->get_arg(0));
            } else {
                terms[x] = tm_.make_bv_not(t);
            }
            continue;
        }
        const AigNode &n = aig.node(x);
        if (n.is_leaf()) {
            stack.pop_back();
            // For a leaf node the left field holds the variable, not an edge, so it must be
            // handled before left and right are followed as operands.
            terms[x] = mapper.term_of_var(n.left);
            continue;
        }
        auto l = terms.find(n.left), r = terms.find(n.right);
        if (l == terms.end() || r == terms.end()) {
            if (l == terms.end()) {
                stack.push_back(n.left);
            }
            if (r == terms.end()) {
                stack.push_back(n.right);
            }
            continue;
        }
        stack.pop_back();
        terms[x] = tm_.make_bv_and(l->second, r->second);
    }
    return terms.at(e);
}

// ---- integer encoding

LiaItpEngine::LiaItpEngine(TermManager &tm) : tm_(tm) {}

LiaItpEngine::~LiaItpEngine() { reset_query(); }

// The mapper goes first because it was built on the term manager of lia_env_. The encoded words
// are terms of that same manager, so their pointers are cleared along with it.
void LiaItpEngine::reset_query()
{
    mapper_.reset();
    lia_env_.reset();
    a_word_ = b_word_ = a_bits_ = b_bits_ = nullptr;
}

// Must run before interpolate(), for which it leaves either a ready answer or the two encoded
// sides. Four cases need no solver: an empty A gives true, an empty B gives false, an A written
// wholly in B's vocabulary is its own interpolant, and for a B wholly in A's vocabulary its
// negation serves.
void LiaItpEngine::prepare(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    reset_query();
    classifier_ = &classifier;
    std::vector<TheoryLit> a, b;
    split_literals(tm_, classifier, conflict, a, b);
    Term *fa = conjunction(tm_, a), *fb = conjunction(tm_, b);
    trivial_result_ = nullptr;
    if (fa == tm_.make_true()) {
        trivial_result_ = tm_.make_true();
    } else if (fb == tm_.make_true()) {
        trivial_result_ = tm_.make_false();
    } else if (itp::TermClassifier::is_in_b(classifier.classify_deep(fa))) {
        trivial_result_ = fa;
    } else if (itp::TermClassifier::is_in_a(classifier.classify_deep(fb))) {
        trivial_result_ = tm_.make_not(fb);
    }
    if (trivial_result_) {
        return;
    }
    a_formula_ = fa;
    b_formula_ = fb;
    Configuration config;
    config.interpolation = true;
    config.theory.bv.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.fp.enabled = false;
    config.theory.la.interpolation_laz_use_floor = true;
    lia_env_ = make_sub_solver(config);
    mapper_ = std::make_unique<BvLiaMapper>(tm_, lia_env_->get_term_manager());
    share_terms(fa, fb);
    TermManager &lia = lia_env_->get_term_manager();
    // A side whose encoding collapsed to true constrains nothing, so the answer is the same
    // constant as for an empty side and no solving is needed.
    if (a_word_ == lia.make_true()) {
        trivial_result_ = tm_.make_true();
    } else if (b_word_ == lia.make_true()) {
        trivial_result_ = tm_.make_false();
    }
}

// Lets compound words common to both sides appear in the integer interpolant. If both sides
// contain x+y, A's word gains s = A's encoding of it, B's word gains s = B's encoding, and the
// reverse map reads s back as x+y. A has to be encoded first, since the fresh symbols come from
// its translation, and B's equalities are added once B has been translated too.
void LiaItpEngine::share_terms(Term *a, Term *b)
{
    TermManager &lia = lia_env_->get_term_manager();
    std::tie(a_word_, a_bits_) = mapper_->encode(a);
    std::unordered_map<Term *, Term *> shared;
    std::vector<std::pair<Term *, Term *>> entries(mapper_->translation().begin(), mapper_->translation().end());
    // The translation's own order is not relied on; sorting by term id makes the order of fresh
    // symbols and added equalities depend on the terms' ids.
    std::sort(entries.begin(), entries.end(),
              [](const auto &x, const auto &y) { return x.first->get_id() < y.first->get_id(); });
    for (auto &[t, enc] : entries) {
        if (t->get_arity() == 0 || mapper_->width_of(t) == 0 || tm_.term_is_number(t->get_decl()) ||
            classifier_->classify_deep(t) != itp::AB_COMMON) {
            continue;
        }
        Term *s = lia.make_constant(lia.make_fresh_symbol(".shared", lia.get_int_type()));
        shared[t] = s;
        a_word_ = lia.make_and(a_word_, lia.make_equal(s, enc));
    }
    mapper_->retain_constants();
    std::tie(b_word_, b_bits_) = mapper_->encode(b);
    for (auto &[t, s] : shared) {
        auto it = mapper_->translation().find(t);
        if (it != mapper_->translation().end()) {
            b_word_ = lia.make_and(b_word_, lia.make_equal(s, it->second));
        }
        mapper_->reverse()[s] = t;
    }
}

Term *LiaItpEngine::to_bv(Term *t) { return mapper_->to_bv(t); }

// Returns null whenever the integer route does not deliver: no environment, no refutation, no
// interpolant, one that cannot be read back, or one that fails the test. The dispatcher then moves
// on to another engine.
Term *LiaItpEngine::interpolate()
{
    if (trivial_result_) {
        return trivial_result_;
    }
    if (!lia_env_) {
        return nullptr;
    }
    SubSolver &env = *lia_env_;
    const int ga = env.create_itp_group();
    env.set_itp_group(ga);
    env.assert_formula(a_word_);
    const int gb = env.create_itp_group();
    env.set_itp_group(gb);
    env.assert_formula(b_word_);
    // A result of 0 means unsatisfiable, as in check_interpolant. Anything else leaves no
    // refutation to interpolate.
    if (env.solve() != 0) {
        return nullptr;
    }
    Term *j = env.get_interpolant({ga});
    Term *i = j ? to_bv(j) : nullptr;
    if (!i) {
        return nullptr;
    }
    TermAigMapper aig(tm_);
    // Simplification comes before the test, so the term that is tested is the very one returned.
    i = aig.simplify(i);
    return check_interpolant(i) ? i : nullptr;
}

bool LiaItpEngine::check_interpolant(Term *candidate)
{
    Configuration config;
    config.theory.bv.enabled = true;
    config.theory.arr.enabled = false;
    config.theory.la.enabled = false;
    auto env = make_sub_solver(config, &tm_);
    Term *q = tm_.make_or(tm_.make_and(a_formula_, tm_.make_not(candidate)), tm_.make_and(b_formula_, candidate));
    env->assert_formula(q);
    return env->solve() == 0;
}

// ---- the dispatch

Interpolator::Interpolator(TermManager &tm, ClausificationMap *map, int option, bool proof_simplification) : tm_(tm)
{
    // Maps the option to the internal mode, with values outside 0 to 4 treated as 0. Mode 0 tries
    // equality substitution, integers, bits; 1 integers, equality substitution, bits; 2 equality
    // substitution, bits; 3 integers, bits; 4 bits alone. Option 3, for example, selects mode 1,
    // so the option number must not be compared with mode_ directly.
    static const int codes[] = {0, 3, 4, 1, 2};
    mode_ = option >= 0 && option <= 4 ? codes[option] : 0;
    bit_ = std::make_unique<BitItpEngine>(tm, map, proof_simplification);
    // Engines a mode does not use stay null. The condition here and the one below must agree with
    // the order in interpolate(), which calls eq_subst_ without testing it in modes 0, 1 and 2.
    if (mode_ == 0 || mode_ == 1 || mode_ == 3) {
        lia_ = std::make_unique<LiaItpEngine>(tm);
    }
    if (mode_ == 0 || mode_ == 1 || mode_ == 2) {
        eq_subst_ = std::make_unique<EqSubstItpEngine>(tm);
    }
}

Interpolator::~Interpolator() = default;

void Interpolator::set_log(LogStream *log)
{
    bit_->set_log(log);
    if (lia_) {
        lia_->set_log(log);
    }
    if (eq_subst_) {
        eq_subst_->set_log(log);
    }
}

Term *Interpolator::interpolate(itp::TermClassifier &classifier, proof::Proof *conflict)
{
    auto *p = dynamic_cast<BvProof *>(conflict);
    if (!p) {
        throw error("Unknown proof step in resolution");
    }
    const std::vector<TheoryLit> &lits = p->literals();
    if (mode_ == 0 || mode_ == 2) {
        if (Term *r = eq_subst_->interpolate(classifier, lits)) {
            return r;
        }
    }
    if (lia_) {
        lia_->prepare(classifier, lits);
        if (Term *r = lia_->interpolate()) {
            return r;
        }
        if (mode_ == 1) {
            if (Term *r = eq_subst_->interpolate(classifier, lits)) {
                return r;
            }
        }
    }
    // The bit level is the last resort in each mode, which is why its engine is created
    // unconditionally.
    return bit_->interpolate(classifier, lits);
}

// Builds a conflict without mixed equalities. An atom a=b with an entry c in the map is replaced
// by a=c and b=c, which together imply it, so the new literals are still inconsistent. Other atoms
// are kept if their deep class fits a side and rejected otherwise.
proof::Proof *Interpolator::split_proof(itp::TermClassifier &classifier, proof::Proof *conflict, EqSubstMap &map)
{
    auto *p = dynamic_cast<BvProof *>(conflict);
    if (!p) {
        throw error("Unknown proof step in resolution");
    }
    std::vector<TheoryLit> out;
    for (TheoryLit l : p->literals()) {
        Term *atom = theory_lit_atom(l);
        const EqSubstMap::Entry *e = map.empty() ? nullptr : map.lookup(atom);
        if (e) {
            // A negated a=b does not turn into a conjunction of literals over a, b and c, so the
            // replacement used for the positive case has no counterpart here.
            if (theory_lit_negated(l)) {
                throw error("can't handle negated AB-mixed equality");
            }
            out.push_back(make_theory_lit(tm_.make_equal(e->a, e->c), false));
            out.push_back(make_theory_lit(tm_.make_equal(e->b, e->c), false));
            continue;
        }
        const itp::TermClass k = classifier.classify_deep(atom);
        if (!itp::TermClassifier::is_in_a(k) && !itp::TermClassifier::is_in_b(k)) {
            throw error("splitting of AB-mixed terms not supported");
        }
        out.push_back(l);
    }
    return new BvProof(std::move(out));
}

// ---- debugging aids

namespace {

// The conflict's literals of each side as terms, split as the engines split them.
std::pair<std::vector<Term *>, std::vector<Term *>> side_terms(TermManager &tm, itp::TermClassifier &classifier,
                                                               proof::Proof *conflict)
{
    auto *p = dynamic_cast<BvProof *>(conflict);
    if (!p) {
        throw Interpolator::error("Unknown proof step in resolution");
    }
    std::vector<TheoryLit> a, b;
    split_literals(tm, classifier, p->literals(), a, b);
    std::pair<std::vector<Term *>, std::vector<Term *>> out;
    for (TheoryLit l : a) {
        out.first.push_back(literal_term(tm, l));
    }
    for (TheoryLit l : b) {
        out.second.push_back(literal_term(tm, l));
    }
    return out;
}

Term *conjunction_of(TermManager &tm, const std::vector<Term *> &terms)
{
    Term *r = tm.make_true();
    for (Term *t : terms) {
        r = tm.make_and(r, t);
    }
    return r;
}

void write_file(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::out | std::ios::trunc);
    if (!out) {
        throw Exception("cannot write " + name);
    }
    out << text;
}

} // namespace

std::string Interpolator::dump_query(TermManager &tm, itp::TermClassifier &classifier, proof::Proof *conflict)
{
    // Numbers the files within one run, starting at 1 as in itp_query.1.smt. The name has no
    // directory, so the file lands in the working directory and replaces one of the same name.
    static unsigned counter = 0;
    auto [a, b] = side_terms(tm, classifier, conflict);
    std::vector<Term *> all(a);
    all.insert(all.end(), b.begin(), b.end());
    const std::string name = "itp_query." + std::to_string(++counter) + ".smt";
    SmtLib2TermPrinter declarations(tm, nullptr, "", "", false, nullptr);
    std::ostringstream whole;
    declarations.print(whole, conjunction_of(tm, all));
    std::ostringstream text;
    std::istringstream lines(whole.str());
    // Printing the conjunction of both sides yields the declarations of all their symbols once;
    // copying stops at the first assertion, because the literals are written one by one below with
    // their group names.
    for (std::string line; std::getline(lines, line) && line.compare(0, 7, "(assert") != 0;) {
        text << line << "\n";
    }
    // the group names of the assertions are those the query asks for
    SmtLib2TermPrinter printer(tm, nullptr, "", "", false, nullptr);
    auto side = [&](const char *header, const std::vector<Term *> &terms, const char *group) {
        text << header;
        for (Term *t : terms) {
            text << "(assert (! ";
            printer.print_term(text, t, false);
            text << " :interpolation-group " << group << "))\n";
        }
    };
    side("; A\n", a, "gA");
    side("; B\n", b, "gB");
    text << "\n(check-sat)\n(get-interpolant (gA))\n";
    write_file(name, text.str());
    return name;
}

// Writes two problems that are both unsatisfiable if itp is an interpolant: A with the negated
// interpolant, and B with the interpolant. The interpolant is printed as a bare term after the
// side, so it should use no symbol that the side does not declare.
std::pair<std::string, std::string> Interpolator::dump_interpolant_checks(TermManager &tm,
                                                                          itp::TermClassifier &classifier,
                                                                          proof::Proof *conflict, Term *itp)
{
    static unsigned counter = 0;
    auto [a, b] = side_terms(tm, classifier, conflict);
    const std::string n = std::to_string(++counter);
    auto check = [&](Term *side, const char *comment, Term *i) {
        SmtLib2TermPrinter printer(tm, nullptr, "", "", false, nullptr);
        std::ostringstream text;
        printer.print(text, side);
        text << comment << "(assert\n";
        printer.print_term(text, i, false);
        text << ")\n(check-sat)\n";
        return text.str();
    };
    std::pair<std::string, std::string> names{"a_implies_itp." + n + ".smt", "b_and_itp." + n + ".smt"};
    write_file(names.first, check(conjunction_of(tm, a), "; negated interpolant\n", tm.make_not(itp)));
    write_file(names.second, check(conjunction_of(tm, b), "; interpolant\n", itp));
    return names;
}

} // namespace qsol::bv::lazy
