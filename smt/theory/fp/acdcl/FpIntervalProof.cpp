// Interval proofs: bound literals, proof nodes, the recorder and the
// proof checker.
#include "smt/theory/fp/acdcl/FpIntervalProof.h"

#include "smt/terms/TermPrinter.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>

namespace qsol::fp {

// Puts a lower or upper bound into the single form "variable >= constant", so both directions
// share one literal type. A lower bound t >= v keeps its constant and takes its sign from
// `negated`. An upper bound moves to the next value and flips the sign: t <= -0 becomes not (t >=
// +0), and its negation is the plain t >= +0.
BoundLiteral bound_literal(TermManager &tm, const FpBoundElement *e, bool negated)
{
    BoundLiteral l;
    l.variable = e->term();
    IEEEFloat v = e->value;
    bool neg = negated;
    if (!e->is_lower()) {
        // t <= v is not (t >= the pattern above v); t <= +inf always holds,
        // as t >= NaN does
        if (v.is_inf() && !v.is_negative()) {
            v.set_nan();
        } else {
            v.adjacent_value(true);
            neg = !negated;
        }
    }
    Term *c = tm.make_fp_number(v.get_bits(), v.exp_width(), v.sig_width());
    // Bit 0 of the constant's address carries the sign, so term addresses must be even. Literal
    // equality compares this word, hence two literals match only if they name the same constant
    // term object with the same sign.
    l.value = reinterpret_cast<std::uintptr_t>(c) | (neg ? 1 : 0);
    return l;
}

// Translates the total order into floating-point predicates, which see the two zeros as equal and
// are false on NaN. The constant must be a floating-point numeral. A literal without a variable is
// already a tagged term and passes through, the undefined 0 included.
std::uintptr_t bound_literal_to_term(const BoundLiteral &l, TermManager &tm)
{
    if (!l.variable) {
        return l.value;
    }
    Term *c = l.constant();
    Number bits;
    tm.term_is_number(c->get_decl(), &bits);
    unsigned e = 0, s = 0;
    tm.is_fp_type(c->get_type(), &e, &s);
    IEEEFloat v = IEEEFloat::from_bits(bits, e, s);
    Term *x = l.variable, *t;
    Number zero_bits(0L);
    Term *pz = tm.make_fp_number(zero_bits, e, s);
    // NaN is the least value, so every t satisfies t >= NaN.
    if (v.is_nan()) {
        t = tm.make_true();
    } else if (v.is_zero() && v.is_negative()) {
        // Both zeros lie at or above -0, and fp.le(+0, x) accepts both, so this one comparison is
        // exact.
        t = tm.make_fp_le(pz, x);
    } else if (v.is_zero()) {
        IEEEFloat nz(e, s);
        nz.set_zero(true);
        Term *mz = tm.make_fp_number(nz.get_bits(), e, s);
        // Here -0 must be left out, but fp.le(+0, x) would accept it, so the equality with -0 is
        // excluded separately.
        t = tm.make_and(tm.make_fp_le(pz, x), tm.make_not(tm.make_equal(x, mz)));
    } else {
        t = tm.make_fp_le(c, x);
    }
    // The sign is not built into the term: it is copied to bit 0, and callers must strip it before
    // using the pointer.
    return reinterpret_cast<std::uintptr_t>(t) | (l.value & 1);
}

// Orders negated literals first, then those without a variable, then by variable id and constant
// id. Ids, not numeric values, decide, so the order serves normalising and comparing clauses and
// says nothing about which bound is stronger.
bool bound_literal_less(const BoundLiteral &a, const BoundLiteral &b)
{
    if (a.negated() != b.negated()) {
        return a.negated();
    }
    if (a.variable != b.variable) {
        if (!a.variable || !b.variable) {
            return !a.variable;
        }
        return a.variable->get_id() < b.variable->get_id();
    }
    Term *ca = a.constant(), *cb = b.constant();
    if (!ca || !cb) {
        return !ca && cb;
    }
    return ca->get_id() < cb->get_id();
}

// Gives a clause its canonical form: after it, two clauses with the same literals compare equal as
// vectors, which the checker relies on.
void sort_unique_clause(std::vector<BoundLiteral> &clause)
{
    std::sort(clause.begin(), clause.end(), bound_literal_less);
    clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
}

std::string bound_literal_to_string(const BoundLiteral &l)
{
    if (!l.variable) {
        if (!l.value) {
            return "tlit_Undef";
        }
        return std::string(l.negated() ? "~" : "") + std::to_string(l.constant()->get_id());
    }
    std::string s(l.negated() ? "~[" : "[");
    s.append(std::to_string(l.variable->get_id())).append(" >= ").append(std::to_string(l.constant()->get_id()));
    return s.append("]");
}

// Spells terms out where bound_literal_to_string gives ids, and shows a negated bound as "<"
// instead of a "~" prefix.
std::string bound_literal_to_text(const BoundLiteral &l)
{
    if (!l.variable) {
        if (!l.value) {
            return "tlit_Undef";
        }
        return std::string(l.negated() ? "~" : "") + term_repr(l.constant());
    }
    std::string s("[");
    s.append(term_repr(l.variable)).append(l.negated() ? " < " : " >= ").append(term_repr(l.constant()));
    return s.append("]");
}

namespace {
std::string lit_text(const BoundLiteral &l, bool verbose)
{
    return verbose ? bound_literal_to_text(l) : bound_literal_to_string(l);
}
} // namespace

// Node kinds without their own print, such as the rounding and literal-set proofs, fall back to
// this and write nothing.
void FpIntervalProof::print(std::ostream &, int, bool) const {}

void FpIntervalProof::dump(bool verbose) const
{
    print(std::cout, 0, verbose);
    std::cout << std::endl;
}

void FpIntervalHyp::print(std::ostream &os, int indent, bool verbose) const
{
    BoundLiteral l{nullptr, literal};
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(HYP " << lit_text(l, verbose) << ")";
}

void FpIntervalLemma::print(std::ostream &os, int indent, bool verbose) const
{
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(LEMMA";
    // The first literal decides the tag. Weakening lemmas hold bounds only and get "-BOUNDS";
    // lemmas from a literal constraint start with that literal's negation, which has no variable,
    // and do not.
    if (!literals.empty() && literals.front().variable) {
        os << "-BOUNDS";
    }
    for (const BoundLiteral &l : literals) {
        os << " " << lit_text(l, verbose);
    }
    os << ")";
}

// A resolution node owns one reference to its premise and one per step, so whoever builds it must
// hand over a reference for each pointer passed in.
FpIntervalRes::~FpIntervalRes()
{
    proof::release(premise);
    for (ResolutionStep &s : steps) {
        proof::release(s.proof);
    }
}

// Recurses without remembering visited nodes, so a shared subproof is printed each time it is
// reached.
void FpIntervalRes::print(std::ostream &os, int indent, bool verbose) const
{
    os << std::string(static_cast<std::size_t>(indent), ' ') << "(RES\n";
    premise->print(os, indent + 1, verbose);
    for (const ResolutionStep &s : steps) {
        os << " " << lit_text(s.pivot, verbose) << "\n";
        s.proof->print(os, indent + 1, verbose);
    }
    os << ")";
}

FpIntervalSymbolicRounding::~FpIntervalSymbolicRounding() { proof::release(premise); }

// ---- the recorder

std::size_t IntervalProofRecorder::LemmaHash::operator()(const FpIntervalLemma *l) const
{
    // The hash depends on literal order, as does LemmaEq, so equal clauses are shared only if they
    // are built in the same order.
    std::size_t h = 0;
    for (const BoundLiteral &b : l->literals) {
        std::size_t id = b.variable ? static_cast<std::size_t>(b.variable->get_id()) << 16 : 0;
        h ^= h * 64 + h / 4 + b.value + id;
    }
    return h;
}

IntervalProofRecorder::~IntervalProofRecorder()
{
    proof::release(final_);
    proof::release(current_);
    for (auto &[c, p] : constraint_proofs_) {
        proof::release(p);
    }
    for (ResolutionStep &s : steps_) {
        proof::release(s.proof);
    }
    for (auto &[pos, v] : pending_) {
        for (ResolutionStep &s : v) {
            proof::release(s.proof);
        }
    }
    // The table's own references go last. The set is emptied first so that it never holds a
    // pointer to a freed lemma. merge_lemmas_ needs no release, as it owns no references.
    std::vector<FpIntervalLemma *> all(lemmas_.begin(), lemmas_.end());
    lemmas_.clear();
    for (FpIntervalLemma *l : all) {
        l->release();
    }
}

// Returns the one shared node for this literal sequence. The caller receives a reference of its
// own, besides the one the table keeps, and must pass it to a parent node or release it.
FpIntervalLemma *IntervalProofRecorder::lookup(std::vector<BoundLiteral> literals)
{
    auto *fresh = new FpIntervalLemma(std::move(literals));
    auto it = lemmas_.find(fresh);
    if (it != lemmas_.end()) {
        fresh->release();
        (*it)->ref();
        return *it;
    }
    lemmas_.insert(fresh);
    fresh->ref();
    return fresh;
}

// Builds the clause (not stronger or weaker). For t >= 5 and t >= 3 it reads: not t >= 5, or t >=
// 3.
FpIntervalLemma *IntervalProofRecorder::make_weakening_lemma(const FpBoundElement *stronger,
                                                             const FpBoundElement *weaker)
{
    return lookup({lit(stronger, true), lit(weaker, false)});
}

// Discards whatever an earlier analysis left behind, an unclaimed current_ included. Constraint
// proofs, the final proof and the lemma table survive, since later conflicts build on them.
void IntervalProofRecorder::begin_conflict()
{
    for (ResolutionStep &s : steps_) {
        proof::release(s.proof);
    }
    steps_.clear();
    for (auto &[pos, v] : pending_) {
        for (ResolutionStep &s : v) {
            proof::release(s.proof);
        }
    }
    pending_.clear();
    pending_order_.clear();
    merge_lemmas_.clear();
    proof::release(current_);
    current_ = nullptr;
}

// The pointer is borrowed: a caller that stores it in a node must take a reference first.
FpIntervalProof *IntervalProofRecorder::constraint_proof(const FpConstraint *c) const
{
    auto it = constraint_proofs_.find(c);
    return it == constraint_proofs_.end() ? nullptr : it->second;
}

// Adds one link to the resolution chain: a proof that `reason` yields the bound `mark`, with that
// bound as pivot. If `mark` is the shared false bound, the step is the conflict itself and has no
// pivot. The conflict step must come first, because finish_conflict uses the front of the chain as
// premise. A bounds constraint must already have a proof from add_constraint.
void IntervalProofRecorder::record_step(unsigned position, const FpBoundElement *old, const FpBoundElement *mark,
                                        const FpConstraint *reason, const std::vector<FpBoundElement *> &premises)
{
    bool conflict = mark == &bounds_->false_bound;
    BoundLiteral L = conflict ? BoundLiteral{} : lit(mark, false);
    FpIntervalProof *proof;
    FpIntervalProof *known = constraint_proof(reason);
    if (!as_bounds(reason)) {
        TheoryLit r = static_cast<const FpTLitConstraint *>(reason)->literal;
        if (!known) {
            // a literal examined without being learnt (one held back for
            // its copy): its own hypothesis
            known = new FpIntervalHyp(r);
            // The map takes over the new hypothesis's initial reference; the resolution step below
            // takes a second one.
            constraint_proofs_.emplace(reason, known);
        }
        std::vector<BoundLiteral> clause{BoundLiteral{nullptr, r ^ 1}};
        for (const FpBoundElement *p : premises) {
            clause.push_back(lit(p, true));
        }
        // A conflicting deduction has no conclusion, so its lemma just says that r and the
        // premises cannot hold together.
        if (!conflict) {
            clause.push_back(L);
        }
        // The negated literal stays in front, where printing looks for it, and the rest is sorted
        // so that the same deduction finds the same shared lemma.
        std::sort(clause.begin() + 1, clause.end(), bound_literal_less);
        FpIntervalLemma *lemma = lookup(std::move(clause));
        known->ref();
        // With premises p and q, the lemma (~r, ~p, ~q, L) resolved with the hypothesis r leaves
        // (~p, ~q, L).
        proof = new FpIntervalRes(lemma, {ResolutionStep{BoundLiteral{nullptr, r}, known}});
    } else {
        known->ref();
        proof = known;
        // The constraint derives `old`, while the analysis may need only the weaker `mark`.
        // Resolving with (not old or mark) on `old` turns the conclusion into `mark`. When both
        // give the same literal the lemma would be a tautology, so it is left out.
        if (!conflict && old != &bounds_->false_bound) {
            BoundLiteral L2 = lit(old, false);
            if (!(L2 == L)) {
                proof = new FpIntervalRes(make_weakening_lemma(old, mark), {ResolutionStep{L2, proof}});
            }
        }
    }
    // Merges waiting at this position must precede the step: they rewrite weaker negated bounds in
    // the clause into the stronger one, which the step's pivot then removes. Their references move
    // into steps_.
    auto it = pending_.find(position);
    if (it != pending_.end()) {
        steps_.insert(steps_.end(), it->second.begin(), it->second.end());
        pending_.erase(it);
    }
    steps_.push_back({L, proof});
}

// Queues the replacement of one negated bound by another. A clause with not (t >= 3), resolved
// with (not t >= 5 or t >= 3) on t >= 3, then holds not (t >= 5).
void IntervalProofRecorder::record_merge(unsigned position, const FpBoundElement *stronger, const FpBoundElement *weaker)
{
    if (lit(stronger, false) == lit(weaker, false)) {
        return;
    }
    FpIntervalLemma *lemma = make_weakening_lemma(stronger, weaker);
    // Comparing pointers is enough, as equal lemmas are one node. A repeated merge gives back the
    // reference that lookup added.
    if (!merge_lemmas_.insert(lemma).second) {
        lemma->release();
        return;
    }
    // First-use order is kept apart because iterating the hash map would make the chain's order
    // arbitrary.
    if (!pending_.count(position)) {
        pending_order_.push_back(position);
    }
    pending_[position].push_back({lit(weaker, false), lemma});
}

// Turns the collected steps into current_, appending merges whose position no step reached. With
// no steps, current_ stays null.
void IntervalProofRecorder::finish_conflict()
{
    proof::release(current_);
    current_ = nullptr;
    for (unsigned pos : pending_order_) {
        auto it = pending_.find(pos);
        // Positions that record_step already flushed are gone from pending_ and are skipped.
        if (it != pending_.end()) {
            steps_.insert(steps_.end(), it->second.begin(), it->second.end());
        }
    }
    pending_.clear();
    pending_order_.clear();
    if (steps_.empty()) {
        return;
    }
    if (steps_.size() == 1) {
        current_ = steps_.front().proof;
    } else {
        FpIntervalProof *first = steps_.front().proof;
        current_ = new FpIntervalRes(first, std::vector<ResolutionStep>(steps_.begin() + 1, steps_.end()));
    }
    // Cleared without releasing, as current_ now owns these references.
    steps_.clear();
}

// Registers the proof later steps use when `c` is a reason. A bounds constraint takes current_
// away, so this call must follow finish_conflict and any record_weakening for that clause.
// Registering the same pointer again replaces and releases its former proof.
void IntervalProofRecorder::add_constraint(const FpConstraint *c)
{
    FpIntervalProof *p;
    if (!as_bounds(c)) {
        p = new FpIntervalHyp(static_cast<const FpTLitConstraint *>(c)->literal);
    } else {
        p = current_;
        current_ = nullptr;
    }
    auto it = constraint_proofs_.find(c);
    if (it != constraint_proofs_.end()) {
        proof::release(it->second);
        it->second = p;
    } else {
        constraint_proofs_.emplace(c, p);
    }
}

// Adjusts the finished proof when the learnt clause keeps a weaker bound than the one derived: (C,
// stronger) becomes (C, weaker). The old current_ moves into the new node.
void IntervalProofRecorder::record_weakening(const FpBoundElement *stronger, const FpBoundElement *weaker)
{
    if (!current_) {
        return;
    }
    current_ = new FpIntervalRes(make_weakening_lemma(stronger, weaker), {ResolutionStep{lit(stronger, false), current_}});
}

// ---- diagnostics

namespace {

BoundLiteral complement(BoundLiteral l)
{
    l.value ^= 1;
    return l;
}

bool contains(const std::vector<BoundLiteral> &c, const BoundLiteral &l)
{
    return std::find(c.begin(), c.end(), l) != c.end();
}

// Computes the clause a node proves by replaying its resolutions, with one memo entry per shared
// node. Only hypotheses, interval lemmas and resolutions can be replayed; another kind of node
// makes it fail.
bool derive(const FpIntervalProof *p, std::map<const FpIntervalProof *, std::vector<BoundLiteral>> &memo,
            std::vector<BoundLiteral> &out)
{
    auto it = memo.find(p);
    if (it != memo.end()) {
        out = it->second;
        return true;
    }
    std::vector<BoundLiteral> clause;
    if (auto *h = dynamic_cast<const FpIntervalHyp *>(p)) {
        clause.push_back({nullptr, h->literal});
    } else if (auto *l = dynamic_cast<const FpIntervalLemma *>(p)) {
        clause = l->literals;
        sort_unique_clause(clause);
    } else if (auto *r = dynamic_cast<const FpIntervalRes *>(p)) {
        if (!derive(r->premise, memo, clause)) {
            return false;
        }
        for (const ResolutionStep &s : r->steps) {
            std::vector<BoundLiteral> other;
            if (!derive(s.proof, memo, other)) {
                return false;
            }
            // The running clause must hold the pivot's complement and the step's clause the pivot
            // itself; the opposite sign on either side is rejected.
            if (contains(clause, s.pivot) || contains(other, complement(s.pivot))) {
                return false;
            }
            if (!contains(clause, complement(s.pivot)) || !contains(other, s.pivot)) {
                break;
            }
            // Joins what remains of both sides: (~a, b) and (a, c) on pivot a give (b, c), sorted
            // again so that literals found in both appear once.
            std::vector<BoundLiteral> joined;
            for (const BoundLiteral &b : clause) {
                if (!(b == complement(s.pivot))) {
                    joined.push_back(b);
                }
            }
            for (const BoundLiteral &b : other) {
                if (!(b == s.pivot)) {
                    joined.push_back(b);
                }
            }
            sort_unique_clause(joined);
            clause = std::move(joined);
        }
    } else {
        return false;
    }
    // The memo copies the clause before it is moved out; in the other order it would store an
    // empty one.
    memo[p] = clause;
    out = std::move(clause);
    return true;
}

void print_clause(const std::vector<BoundLiteral> &clause)
{
    for (const BoundLiteral &l : clause) {
        std::cout << bound_literal_to_string(l) << " ";
    }
    std::cout << std::endl;
}

} // namespace

// A null `expected` asks for the empty clause, that is, a refutation.
bool check_interval_proof(const FpIntervalProof *p, const std::vector<BoundLiteral> *expected)
{
    std::map<const FpIntervalProof *, std::vector<BoundLiteral>> memo;
    std::vector<BoundLiteral> got;
    bool ok = derive(p, memo, got);
    std::vector<BoundLiteral> want;
    if (expected) {
        want = *expected;
        sort_unique_clause(want);
    }
    if (ok && got == want) {
        return true;
    }
    std::cout << "ERROR, expected: ";
    if (expected) {
        print_clause(want);
    } else {
        std::cout << "<empty>";
    }
    std::cout << ", GOT: ";
    if (ok) {
        print_clause(got);
    } else {
        // Here "<empty>" means that the replay failed; a derived empty clause prints as a blank
        // line.
        std::cout << "<empty>";
    }
    std::cout << std::endl;
    return false;
}

void dump_interval_proof(const FpIntervalProof *p)
{
    std::cout << "BEGIN PROOF\n";
    p->print(std::cout, 0, false);
    std::cout << "\nEND PROOF" << std::endl;
}

// Walks the DAG with an explicit stack, so a node's last step is visited first and its premise
// last; file numbers follow that order, and a file that fails to open still uses up its number.
void dump_interval_lemmas(TermManager &tm, const FpIntervalProof *p)
{
    std::vector<const FpIntervalLemma *> lemmas;
    std::unordered_set<const FpIntervalProof *> seen;
    std::vector<const FpIntervalProof *> stack{p};
    while (!stack.empty()) {
        const FpIntervalProof *n = stack.back();
        stack.pop_back();
        if (!n || !seen.insert(n).second) {
            continue;
        }
        if (auto *res = dynamic_cast<const FpIntervalRes *>(n)) {
            stack.push_back(res->premise);
            for (const ResolutionStep &s : res->steps) {
                stack.push_back(s.proof);
            }
        } else if (auto *lemma = dynamic_cast<const FpIntervalLemma *>(n)) {
            lemmas.push_back(lemma);
        }
    }
    for (std::size_t i = 0; i < lemmas.size(); ++i) {
        std::ofstream out("iclemma_" + std::to_string(i) + ".smt2");
        if (!out) {
            continue;
        }
        out << ";; lemma: " << static_cast<const void *>(lemmas[i]) << "\n";
        // False is the neutral start of the disjunction, so a lemma without literals comes out as
        // false.
        Term *clause = tm.make_false();
        for (const BoundLiteral &l : lemmas[i]->literals) {
            const std::uintptr_t t = bound_literal_to_term(l, tm);
            Term *term = reinterpret_cast<Term *>(t & ~std::uintptr_t(1));
            clause = tm.make_or(clause, (t & 1) ? tm.make_not(term) : term);
        }
        SmtLib2TermPrinter printer(tm, nullptr, "", "", false, nullptr);
        printer.print(out, tm.make_not(clause));
        out << "(check-sat)\n";
    }
}

} // namespace qsol::fp
