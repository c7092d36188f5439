// Interpolation over interval proofs: colouring, then one post-order walk
// with memoised partial interpolants.
#include "smt/theory/fp/acdcl/FpIntervalInterpolator.h"
#include "smt/theory/euf/EqSubstInterpolator.h"
#include "smt/theory/fp/FpOrderCheck.h"
#include "smt/theory/fp/FpUnaryCheck.h"

#include <algorithm>
#include <set>
#include <fstream>
#include <unordered_set>

#include "smt/control/SubSolver.h"
#include "smt/terms/TermPrinter.h"

namespace qsol::fp {

FpIntervalInterpolator::error::~error() = default;

FpIntervalInterpolator::FpIntervalInterpolator(TermManager &tm, bool equality_inlining, int system)
    : tm_(tm), inlining_(equality_inlining), system_(system)
{
}

// The low bit of the value switches equality inlining (even is on), and for 0 to 5 the remaining
// bits choose the system: 3 gives system 1 without inlining, 4 gives system 2 with it. Larger
// values, and negative ones, which the cast turns into large ones, fall back to system 0 while
// their low bit still counts. The caller owns the object returned.
FpIntervalInterpolator *FpIntervalInterpolator::from_option(TermManager &tm, int value)
{
    const unsigned v = static_cast<unsigned>(value);
    const int system = v <= 5 ? static_cast<int>(v / 2) : 0;
    return new FpIntervalInterpolator(tm, (~v & 1u) != 0, system);
}

// A literal is the atom's address with its sign in the lowest bit, so that bit is cleared before
// the value is read as a pointer again. This needs terms to lie at even addresses.
Term *FpIntervalInterpolator::literal_term(std::uintptr_t lit)
{
    Term *atom = reinterpret_cast<Term *>(lit & ~std::uintptr_t(1));
    return (lit & 1) ? tm_.make_not(atom) : atom;
}

// Mixed and unknown classes have no colour and give -1, which callers turn into an error of their
// own. SHARED is passed on as it is, since the side a shared item counts for depends on the system
// and is settled later, in rounding_side, node_color, lit_color and interval_lit_color.
int FpIntervalInterpolator::color_of_class(itp::TermClass k) const
{
    switch (k) {
    case itp::A_LOCAL:
        return A;
    case itp::B_LOCAL:
        return B;
    case itp::AB_COMMON:
        return SHARED;
    case itp::AB_MIXED:
    case itp::UNKNOWN:
        break;
    }
    return -1;
}

Term *FpIntervalInterpolator::get_interpolant(itp::TermClassifier &classifier, proof::Proof *p)
{
    // These tables are keyed by the addresses of proof nodes and terms, so entries of an earlier
    // proof must be gone before a new one is read. The colours stay in place after the call,
    // because dump_check_files reads them.
    partials_.clear();
    lit_colors_.clear();
    bound_colors_.clear();
    node_colors_.clear();
    stack_.clear();
    // Kept by address for the helpers and for a later dump_query, so the caller's classifier must
    // live as long as those are used.
    classifier_ = &classifier;
    if (auto *lemma = dynamic_cast<FpRoundingLemma *>(p)) {
        return rounding_lemma_interpolant(lemma->formula);
    }
    if (auto *sym = dynamic_cast<FpIntervalSymbolicRounding *>(p)) {
        return symbolic_rounding_interpolant(sym);
    }
    if (auto *eqs = dynamic_cast<FpRoundingEqProof *>(p)) {
        return rounding_eq_interpolant(eqs->literals);
    }
    if (auto *order = dynamic_cast<FpOrderProof *>(p)) {
        return order_interpolant(order->literals);
    }
    if (auto *unary = dynamic_cast<FpUnaryProof *>(p)) {
        return unary_interpolant(unary->literals);
    }
    return interval_interpolant(p);
}

// The lemma that a rounding-mode variable takes one of the five modes: a
// valid clause, whose literals count as A's or B's by their own (fixed)
// classes. The disjunction of B's literals follows from the negations of
// A's and contradicts the negations of its own: false when every literal
// is A's, true when every one is B's (the variable may be one side's).
Term *FpIntervalInterpolator::rounding_lemma_interpolant(Term *formula)
{
    std::vector<Term *> literals, stack{formula};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (tm_.get_decl_tag(t->get_decl()) == OR) {
            for (Term *arg : *t) {
                stack.push_back(arg);
            }
        } else {
            literals.push_back(t);
        }
    }
    Term *result = tm_.make_false();
    bool all_b = true;
    for (Term *l : literals) {
        if (rounding_side(l, "uncolorable rounding variable") == B) {
            result = tm_.make_or(result, l);
        } else {
            all_b = false;
        }
    }
    // With l1 on A's side and l2, l3 on B's, the result is l2 or l3. When the whole clause is B's,
    // its disjunction is replaced by true, which is equivalent because the clause is valid and
    // which names no variable.
    return all_b ? tm_.make_true() : result;
}

// The side of a rounding literal: A or B, a shared one counting as the
// side the system gives shared literals.
int FpIntervalInterpolator::rounding_side(Term *l, const char *uncolorable) const
{
    const int c = color_of_class(classifier_->classify(l));
    if (c < 0) {
        throw error(uncolorable);
    }
    // Systems 0 and 1 both give a shared literal to B, the same choice node_color makes for shared
    // proof nodes.
    return c == SHARED ? (system_ == 2 ? A : B) : c;
}

// The premise is a refutation with every rounding-mode variable v read as
// the mode m its equality v = m fixes, so its interpolant holds with m put
// for v. A variable of one side only leaves it there. A shared variable's
// equality guards it: an equality of A's is conjoined (A gives it, and B
// then reads m too); one of B's is its premise (A's reasoning needed v = m,
// and only B says so).
Term *FpIntervalInterpolator::symbolic_rounding_interpolant(FpIntervalSymbolicRounding *sym)
{
    Term *i = interval_interpolant(sym->premise);
    TermList from, to;
    Term *given = tm_.make_true(), *needed = tm_.make_false();
    for (Term *eq : sym->terms) {
        Term *x = eq->get_arg(0), *y = eq->get_arg(1);
        // The equality may have the mode on either side; after the swap x is the variable and y
        // the mode, the direction the substitution needs.
        if (tm_.rounding_code(x->get_decl()) >= 0) {
            std::swap(x, y);
        }
        // The pair is recorded before the test for sharing, so a variable of one side is
        // substituted as well; its equality merely adds no guard.
        from.push_back(x);
        to.push_back(y);
        if (classifier_->classify_deep(x, false) != itp::AB_COMMON) {
            continue;
        }
        if (rounding_side(eq, "uncolorable rounding equality") == A) {
            given = tm_.make_and(given, eq);
        } else {
            needed = tm_.make_or(needed, tm_.make_not(eq));
        }
    }
    // With v = m from A and w = n from B, both variables shared, this gives v = m and (w != n or
    // i), where i has m put for v and n for w. Without shared equalities the guards are true and
    // false, and the substituted interpolant is left.
    return tm_.make_and(given, tm_.make_or(needed, tm_.substitute_one(i, from, to)));
}

// Sorts the literals of a conflict into A's and B's by their atoms.
void FpIntervalInterpolator::split_sides(const std::vector<TheoryLit> &literals,
                                         std::vector<TheoryLit> (&side)[2]) const
{
    for (TheoryLit l : literals) {
        const itp::TermClass k = classifier_->classify(theory_lit_atom(l));
        // B is asked first, so a literal whose class counts for both sides goes to B alone and no
        // literal lands on two sides.
        if (itp::TermClassifier::is_in_b(k)) {
            side[B].push_back(l);
        } else if (itp::TermClassifier::is_in_a(k)) {
            side[A].push_back(l);
        } else {
            throw error("unclassifiable hyp");
        }
    }
}

// A conflict of the ordering relations: what one side's relations imply
// about the shared terms (the orderings and identities of the chains
// between them, which of them are numbers, and the side's literals over
// shared terms alone) is conjoined. When that refutes the other side by
// the same relations, it is the interpolant (from A), or its negation
// (from B).
Term *FpIntervalInterpolator::order_interpolant(const std::vector<TheoryLit> &literals)
{
    std::vector<TheoryLit> side[2];
    std::vector<Term *> shared;
    std::unordered_set<Term *> seen;
    auto is_shared = [&](Term *t) { return classifier_->classify_deep(t, false) == itp::AB_COMMON; };
    split_sides(literals, side);
    for (TheoryLit l : literals) {
        std::vector<Term *> stack{theory_lit_atom(l)};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            // One set serves the walks over all the literals, so a term that occurs in several of
            // them is collected once.
            if (!seen.insert(t).second) {
                continue;
            }
            if (tm_.is_fp_type(t->get_type()) && is_shared(t)) {
                shared.push_back(t);
            }
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_arg(i));
            }
        }
    }
    // A's consequences are tried first, then B's. The indexing here and in 1 - from relies on A
    // and B being 0 and 1.
    for (int from : {A, B}) {
        std::vector<TheoryLit> facts;
        fp_order_consequences(tm_, side[from], shared, facts);
        for (TheoryLit l : side[from]) {
            Term *atom = theory_lit_atom(l);
            // An atom without arguments is ruled out at the start, because the loop below would
            // otherwise accept it without having tested anything.
            bool over_shared = atom->get_arity() > 0;
            for (unsigned i = 0; i < atom->get_arity(); ++i) {
                over_shared = over_shared && is_shared(atom->get_arg(i));
            }
            if (over_shared && std::find(facts.begin(), facts.end(), l) == facts.end()) {
                facts.push_back(l);
            }
        }
        std::vector<TheoryLit> refuted = side[1 - from], conflict;
        refuted.insert(refuted.end(), facts.begin(), facts.end());
        // A true answer means that the other side's literals and the facts were not refuted
        // together, so these facts are too weak and the next side is tried. Otherwise the facts of
        // A can be returned directly. Facts of B follow from B and contradict A, so their negation
        // follows from A and contradicts B.
        if (check_fp_order(tm_, refuted, conflict)) {
            continue;
        }
        Term *result = tm_.make_true();
        for (TheoryLit l : facts) {
            result = tm_.make_and(result, literal_term(l));
        }
        return from == A ? result : tm_.make_not(result);
    }
    throw error("can't interpolate an ordering conflict");
}

// A conflict of literals over one compound term and constants: false when
// A's literals admit no value alone, true when B's do; otherwise both sides
// read the term, which is then shared, and A's literals (over that term and
// constants only) are the interpolant.
Term *FpIntervalInterpolator::unary_interpolant(const std::vector<TheoryLit> &literals)
{
    std::vector<TheoryLit> side[2];
    split_sides(literals, side);
    std::vector<TheoryLit> conflict;
    // An empty B side means that the whole conflict is A's, so the check can be skipped. The check
    // answers false when the literals admit no value, which is the case where A needs no help from
    // B.
    if (side[B].empty() || !check_fp_unary(tm_, side[A], {}, conflict)) {
        return tm_.make_false();
    }
    if (side[A].empty() || !check_fp_unary(tm_, side[B], {}, conflict)) {
        return tm_.make_true();
    }
    Term *result = tm_.make_true();
    for (TheoryLit l : side[A]) {
        // The result may mention shared terms only, so each argument is tested before its literal
        // is taken over, and one that isn't common to both sides ends the attempt with an error.
        for (Term *arg : *theory_lit_atom(l)) {
            if (classifier_->classify_deep(arg, false) != itp::AB_COMMON) {
                throw error("can't interpolate a value-set conflict");
            }
        }
        result = tm_.make_and(result, literal_term(l));
    }
    return result;
}

// A conflict among rounding-mode equalities: the sort has five values, so
// the A part's projection onto the shared variables is found by trying
// every assignment of A's variables; it is the disjunction of the shared
// assignments that extend to a model of A.
Term *FpIntervalInterpolator::rounding_eq_interpolant(const std::vector<TheoryLit> &literals)
{
    // The order matters: modes[c] must be the mode whose rounding_code is c, since the digits
    // counted below are compared with those codes and later used as indices here.
    Term *modes[] = {tm_.make_round_nearest_even(), tm_.make_round_toward_zero(), tm_.make_round_toward_positive(),
                     tm_.make_round_toward_negative(), tm_.make_round_nearest_away()};
    std::vector<TheoryLit> a;
    std::vector<Term *> vars, shared;
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        const itp::TermClass k = classifier_->classify(atom);
        // Literals that count for B are left out, those of both sides included, because only A's
        // part is projected.
        if (itp::TermClassifier::is_in_b(k)) {
            continue;
        }
        if (!itp::TermClassifier::is_in_a(k)) {
            throw error("unclassifiable hyp");
        }
        a.push_back(l);
        for (Term *t : *atom) {
            if (tm_.rounding_code(t->get_decl()) < 0 && std::find(vars.begin(), vars.end(), t) == vars.end()) {
                vars.push_back(t);
                if (classifier_->classify_deep(t, false) == itp::AB_COMMON) {
                    shared.push_back(t);
                }
            }
        }
    }
    // The search tries 5^n assignments for n variables: 15625 for six, but already 78125 for
    // seven.
    if (vars.size() > 6) {
        throw error("too many rounding-mode variables in a conflict");
    }
    std::unordered_map<Term *, int> value;
    // A mode constant stands for its own code, a variable for its value in the current assignment.
    // The lookup can't fail, since the loop above put every argument of A's literals that isn't a
    // constant into vars, and the values are set before the literals are read.
    auto code = [&](Term *t) { return tm_.rounding_code(t->get_decl()) >= 0 ? tm_.rounding_code(t->get_decl()) : value.at(t); };
    std::vector<int> digits(vars.size(), 0);
    std::set<std::vector<int>> projections;
    for (bool more = true; more;) {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            value[vars[i]] = digits[i];
        }
        bool holds = true;
        for (TheoryLit l : a) {
            Term *atom = theory_lit_atom(l);
            const bool equal = code(atom->get_arg(0)) == code(atom->get_arg(1));
            // An equality holds when the codes agree, a negated one when they differ, so the
            // literal is true exactly when the two flags differ.
            holds = holds && equal != theory_lit_negated(l);
        }
        if (holds) {
            std::vector<int> p;
            for (Term *v : shared) {
                p.push_back(value.at(v));
            }
            // Assignments that differ only in A's own variables give the same vector, and the set
            // keeps it once.
            projections.insert(p);
        }
        // Counts up in base five with the first digit lowest: a digit that wraps to 0 carries into
        // the next, so 4, 2 becomes 0, 3. When every digit wraps, or there are none, more stays
        // false and the loop ends after the assignment just tried.
        more = false;
        for (std::size_t i = 0; i < digits.size() && !more; ++i) {
            digits[i] = (digits[i] + 1) % 5;
            more = digits[i] != 0;
        }
    }
    // If A requires a shared v to differ from modes[0], four cubes remain, v = modes[1] to v =
    // modes[4]. Without shared variables the result is true if A has a model, since the one empty
    // vector gives an empty cube, and false if it has none.
    Term *result = tm_.make_false();
    for (const std::vector<int> &p : projections) {
        Term *cube = tm_.make_true();
        for (std::size_t i = 0; i < shared.size(); ++i) {
            cube = tm_.make_and(cube, tm_.make_equal(shared[i], modes[p[i]]));
        }
        result = tm_.make_or(result, cube);
    }
    return result;
}

// The hypotheses of the proof sorted by side, interpolated by equality
// substitution; null when that finds no interpolant.
Term *FpIntervalInterpolator::eq_subst_interpolant(proof::Proof *root)
{
    std::vector<TheoryLit> a, b;
    std::unordered_map<proof::Proof *, bool> seen;
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *t = stack.back();
        stack.pop_back();
        if (!t || !seen.emplace(t, true).second) {
            continue;
        }
        if (auto *h = dynamic_cast<FpIntervalHyp *>(t)) {
            // Hypotheses are coloured on this walk because color_proof doesn't run when the
            // substitution succeeds. One that both sides share has no single side here and raises
            // an error instead of falling back to the interval walk. Lemmas are passed over, as
            // they add no hypotheses.
            switch (classifier_->classify(theory_lit_atom(h->literal))) {
            case itp::A_LOCAL:
                a.push_back(h->literal);
                node_colors_[t] = A;
                break;
            case itp::B_LOCAL:
                b.push_back(h->literal);
                node_colors_[t] = B;
                break;
            case itp::AB_COMMON:
            case itp::AB_MIXED:
            case itp::UNKNOWN:
                throw error("bad status hyp");
            }
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(t)) {
            stack.push_back(r->premise);
            for (const ResolutionStep &s : r->steps) {
                stack.push_back(s.proof);
            }
        }
    }
    Term *result = itp::EqSubstInterpolator(tm_, *classifier_).interpolate(a, b);
    if (!result) {
        // The colours are dropped so that color_proof starts from an empty table.
        node_colors_.clear();
    }
    return result;
}

Term *FpIntervalInterpolator::interval_interpolant(proof::Proof *root)
{
    if (inlining_) {
        if (Term *i = eq_subst_interpolant(root)) {
            return i;
        }
    }
    // Colours must be complete before the walk, since the partial interpolants look them up and an
    // uncoloured node or literal is an error.
    color_proof(root);
    partials_.clear();
    stack_.assign({root});
    while (!stack_.empty()) {
        proof::Proof *t = stack_.back();
        auto hit = partials_.find(t);
        // A node with several parents can be on the stack more than once; the later copies find
        // the memo filled and are just removed.
        if (hit != partials_.end() && hit->second) {
            stack_.pop_back();
            continue;
        }
        if (auto *h = dynamic_cast<FpIntervalHyp *>(t)) {
            stack_.pop_back();
            partials_[t] = hyp_interpolant(h);
        } else if (auto *l = dynamic_cast<FpIntervalLemma *>(t)) {
            stack_.pop_back();
            partials_[t] = lemma_interpolant(l);
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(t)) {
            // A null result means that premises were pushed and this node waits below them for
            // another visit. Once they are done, res_interpolant takes the node off the stack
            // itself, so there is no pop here.
            if (Term *i = res_interpolant(r)) {
                partials_[t] = i;
            }
        } else {
            throw error("unknown proof step");
        }
    }
    return partials_.at(root);
}

void FpIntervalInterpolator::color_proof(proof::Proof *root)
{
    std::unordered_map<proof::Proof *, bool> seen;
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *t = stack.back();
        stack.pop_back();
        if (!t || !seen.emplace(t, true).second) {
            continue;
        }
        if (auto *h = dynamic_cast<FpIntervalHyp *>(t)) {
            Term *atom = theory_lit_atom(h->literal);
            // The hypothesis is coloured by the class of its atom, the literal by the deep class.
            // They may differ in one way: a hypothesis of A or B can be over shared terms, which
            // gives the literal colour SHARED and lets it appear in interpolants.
            const int c = color_of_class(classifier_->classify(atom));
            if (c < 0) {
                throw error("unclassifiable hyp");
            }
            node_colors_[t] = c;
            const int d = color_of_class(classifier_->classify_deep(atom, false));
            if (d < 0) {
                throw error("uncolorable atom in hyp");
            }
            if (d != SHARED && d != c) {
                throw error("mismatch between hyp and lit color");
            }
            lit_colors_[atom] = d;
        } else if (auto *l = dynamic_cast<FpIntervalLemma *>(t)) {
            // The lemma takes its colour from its first literal, so an empty one has none.
            if (l->literals.empty()) {
                throw error("uncolorable atom in lemma");
            }
            const BoundLiteral &first = l->literals.front();
            std::size_t start = 0;
            itp::TermClass k;
            if (first.variable) {
                // For a bound, the sign bit is stripped so that the bound's atom is classified and
                // not its negation.
                k = classifier_->classify_deep(literal_term(bound_literal_to_term(first, tm_) & ~std::uintptr_t(1)), false);
            } else {
                k = classifier_->classify(theory_lit_atom(first.value));
                // A plain literal in front takes its colour from lit_colors_, so the bounds to
                // colour begin after it.
                start = 1;
            }
            const int c = color_of_class(k);
            if (c < 0) {
                throw error("uncolorable atom in lemma");
            }
            node_colors_[t] = c;
            for (std::size_t i = start; i < l->literals.size(); ++i) {
                const BoundLiteral &b = l->literals[i];
                if (!b.variable) {
                    continue; // a plain literal's colour is its atom's
                }
                const int d = color_of_class(classifier_->classify_deep(b.variable, false));
                if (d < 0) {
                    throw error("uncolorable bound in lemma");
                }
                // A lemma of one side may hold bounds of that side and shared ones, but none of
                // the other side's. A shared lemma isn't restricted here.
                if ((c == A && d == B) || (c == B && d == A)) {
                    throw error("mixed lemma");
                }
                // The key leaves out the sign bit, so a bound and its negation share one colour.
                // res_interpolant can therefore look up a pivot in either polarity.
                bound_colors_[{b.variable, b.value & ~std::uintptr_t(1)}] = d;
            }
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(t)) {
            stack.push_back(r->premise);
            for (const ResolutionStep &s : r->steps) {
                stack.push_back(s.proof);
            }
        }
    }
}

int FpIntervalInterpolator::node_color(proof::Proof *p) const
{
    auto it = node_colors_.find(p);
    if (it == node_colors_.end()) {
        throw error("uncolored proof");
    }
    if (it->second != SHARED) {
        return it->second;
    }
    // Under systems 0 to 2 a shared node is assigned to a side, which hyp_interpolant and
    // lemma_interpolant require; they throw on a node that stays SHARED.
    return system_ == 2 ? A : system_ == 0 || system_ == 1 ? B : SHARED;
}

int FpIntervalInterpolator::lit_color(Term *atom) const
{
    auto it = lit_colors_.find(atom);
    if (it == lit_colors_.end()) {
        throw error("uncolored lit");
    }
    if (it->second != SHARED) {
        return it->second;
    }
    // Unlike nodes, literals keep SHARED under system 1. Under system 0 they count as B's, under
    // system 2 as A's, and this choice decides how resolution on them combines the partial
    // interpolants.
    return system_ == 0 ? B : system_ == 2 ? A : SHARED;
}

int FpIntervalInterpolator::interval_lit_color(const BoundLiteral &l) const
{
    // Without a variable the value is a plain theory literal, and its atom's colour applies; a
    // zero value holds no atom at all.
    if (!l.variable) {
        if (!l.value) {
            throw error("uncolored lit");
        }
        return lit_color(theory_lit_atom(l.value));
    }
    auto it = bound_colors_.find({l.variable, l.value & ~std::uintptr_t(1)});
    if (it == bound_colors_.end()) {
        throw error("uncolored bound");
    }
    if (it->second != SHARED) {
        return it->second;
    }
    return system_ == 0 ? B : system_ == 2 ? A : SHARED;
}

Term *FpIntervalInterpolator::hyp_interpolant(FpIntervalHyp *h)
{
    // Take p from A and its negation from B, with p shared. System 0 reads the literal as B's: A's
    // hypothesis gives p, B's gives true, and the pivot joins them by and, giving p. System 2
    // reads it as A's: A's gives false, B's gives p, and the pivot joins them by or, again p.
    const int c = node_color(h);
    const int k = lit_color(theory_lit_atom(h->literal));
    Term *t = literal_term(h->literal);
    if (c == A) {
        return k == A ? tm_.make_false() : t;
    }
    if (c == B) {
        return k == B ? tm_.make_true() : tm_.make_not(t);
    }
    throw error("bad color for hyp");
}

Term *FpIntervalInterpolator::lemma_interpolant(FpIntervalLemma *l)
{
    const int c = node_color(l);
    if (c == SHARED) {
        throw error("bad color for lemma");
    }
    Term *d = tm_.make_false();
    for (const BoundLiteral &li : l->literals) {
        const int k = interval_lit_color(li);
        Term *t = literal_term(bound_literal_to_term(li, tm_));
        // Literals of the lemma's own colour are left out. An A lemma with x of colour A and y, z
        // SHARED gives y or z, a B lemma with x of colour B gives the negation of y or z. If
        // nothing remains, the result is false for A and true for B.
        if (k == c) {
            continue;
        }
        if (k == SHARED || k == A || k == B) {
            d = tm_.make_or(d, t);
        } else {
            throw error("bad status for literal in lemma");
        }
    }
    return c == A ? d : tm_.make_not(d);
}

Term *FpIntervalInterpolator::res_interpolant(FpIntervalRes *r)
{
    // Premises without a partial interpolant are pushed above this node, and the null result sends
    // the walk to them first. Nothing is computed until the premise and the steps are all ready.
    auto missing = [&](proof::Proof *p) {
        auto it = partials_.find(p);
        return it == partials_.end() || !it->second;
    };
    bool pushed = false;
    if (missing(r->premise)) {
        stack_.push_back(r->premise);
        pushed = true;
    }
    for (const ResolutionStep &s : r->steps) {
        if (missing(s.proof)) {
            stack_.push_back(s.proof);
            pushed = true;
        }
    }
    if (pushed) {
        return nullptr;
    }
    stack_.pop_back();
    Term *i = partials_.at(r->premise);
    // The steps are folded in proof order: i is the interpolant of the clause resolved so far,
    // which the next step resolves further.
    for (const ResolutionStep &s : r->steps) {
        Term *ij = partials_.at(s.proof);
        switch (interval_lit_color(s.pivot)) {
        case B:
            i = tm_.make_and(i, ij);
            break;
        case A:
            i = tm_.make_or(i, ij);
            break;
        case SHARED: {
            // Flipping the lowest bit negates the pivot. Where the pivot holds, q is false and the
            // formula reduces to i; where it fails, q is true and it reduces to ij. The pivot's
            // literal enters the result, which is allowed because it is shared.
            BoundLiteral flipped = s.pivot;
            flipped.value ^= 1;
            Term *q = literal_term(bound_literal_to_term(flipped, tm_));
            i = tm_.make_and(tm_.make_or(q, i), tm_.make_or(tm_.make_not(q), ij));
            break;
        }
        default:
            throw error("bad status for pivot");
        }
    }
    return i;
}

// ---- debugging aids

std::vector<FpIntervalHyp *> FpIntervalInterpolator::hypotheses(proof::Proof *p) const
{
    std::vector<FpIntervalHyp *> out;
    std::unordered_set<proof::Proof *> seen;
    std::vector<proof::Proof *> stack{p};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        stack.pop_back();
        if (!n || !seen.insert(n).second) {
            continue;
        }
        if (auto *h = dynamic_cast<FpIntervalHyp *>(n)) {
            out.push_back(h);
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(n)) {
            // The steps are pushed in reverse and the premise last, so they come off the stack in
            // proof order with the premise first. A node reached again is skipped, which lists a
            // hypothesis once.
            for (auto it = r->steps.rbegin(); it != r->steps.rend(); ++it) {
                stack.push_back(it->proof);
            }
            stack.push_back(r->premise);
        }
    }
    return out;
}

// Writes two queries that should both be unsatisfiable for a correct interpolant: A with the
// negated interpolant, and B with the interpolant. It reads the colours left by the last
// interpolation, so it must follow one of the same proof, or node_color throws. A shared
// hypothesis goes to the one side the system gives it.
std::pair<std::string, std::string> FpIntervalInterpolator::dump_check_files(proof::Proof *p, Term *itp)
{
    static unsigned counter = 1;
    Term *a = tm_.make_true(), *b = tm_.make_true();
    for (FpIntervalHyp *h : hypotheses(p)) {
        const int c = node_color(h);
        Term *t = literal_term(h->literal);
        if (c == A) {
            a = tm_.make_and(a, t);
        } else if (c == B) {
            b = tm_.make_and(b, t);
        } else {
            throw error("bad status hyp");
        }
    }
    const std::string n = std::to_string(counter);
    std::pair<std::string, std::string> names{"a_impl_itp_" + n + ".smt2", "b_and__itp_" + n + ".smt2"};
    auto write = [&](const std::string &name, Term *f) {
        std::ofstream out(name, std::ios::out | std::ios::trunc);
        if (!out) {
            throw error("cannot write " + name);
        }
        SmtLib2TermPrinter printer(tm_, nullptr, "", "", true, nullptr);
        printer.print(out, f);
        out << "(check-sat)\n";
        out.flush();
    };
    write(names.first, tm_.make_and(a, tm_.make_not(itp)));
    write(names.second, tm_.make_and(b, itp));
    // Raised after both files are written, so a failed write leaves the number to be used again.
    // The counter is static, so several interpolators number their files in one sequence.
    ++counter;
    return names;
}

// Needs an earlier get_interpolant call, which sets the classifier. Hypotheses are classified
// afresh instead of by colour, and a shared one is written to both sides, so the query doesn't
// depend on the chosen system.
void FpIntervalInterpolator::dump_query(proof::Proof *p, const char *file_name)
{
    if (!classifier_) {
        throw error("no interpolation query to dump");
    }
    std::vector<Term *> a, b;
    for (FpIntervalHyp *h : hypotheses(p)) {
        Term *t = literal_term(h->literal);
        switch (classifier_->classify(theory_lit_atom(h->literal))) {
        case itp::A_LOCAL:
            a.push_back(t);
            break;
        case itp::B_LOCAL:
            b.push_back(t);
            break;
        case itp::AB_COMMON:
            a.push_back(t);
            b.push_back(t);
            break;
        case itp::AB_MIXED:
        case itp::UNKNOWN:
            throw error("bad status hyp");
        }
    }
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        throw error(std::string("cannot write ") + file_name);
    }
    write_interpolation_script(out, tm_, a, b);
}

} // namespace qsol::fp
