// Splitting of refutations of AB-mixed disequalities (see Interpolator.h).
//
// A refutation of a != b refutes each strict side of the disequality. In
// side i the disequality's hypothesis h_i = s_i * (a - b) + r_i (r_i a
// constant and infinitesimal part) is used with multiplier m_i, the A
// hypotheses sum to A_i, the B ones to B_i, and m_i*h_i + A_i + B_i has no
// variables. So T_i = A_i + m_i*s_i*a has no A-local variable, and A proves
// m_i*s_i*a <= T_i: a bound on a by the common term k_i = T_i / (m_i*s_i).
// When both sides bound a (from opposite sides) by the same term k, A
// proves a = k and B proves b = k: the two halves a != k and b != k get fake
// hypotheses whose definitions split h_i, with infinitesimal parts chosen so
// that both halves of each side stay refuted.
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/itp/Interpolator.h"
#include "smt/theory/la/itp/LaItpMapper.h"

#include <memory>
#include <typeinfo>

namespace qsol::la {

namespace {

// Splits the refutation of an AB-mixed equality into one proof for A and one for B, and rebuilds
// other proofs as a single one with a null partner. split_proof classifies the atom at a LaNeq
// root, has split_node walk the children, and closes both halves with fake hypotheses over the
// common term. A SplitWalk holds the state of one walk and hands back the sums and multiplier that
// split_proof needs. Each mixed split leaves an entry in the EqSubstMap for split_node to find, so
// an atom's refutation must be split before proofs that assume the atom.
struct Releaser {
    void operator()(LaProof *p) const { release_proof(p); }
};
using Owned = std::unique_ptr<LaProof, Releaser>;

// Fills the place of a leaf that belongs to the other half, so both halves keep the tree's shape;
// split_node adds nothing to the sums for it.
Owned true_hyp() { return Owned(new LaHyp(Interpolator::true_index, 0)); }

// Reuses a leaf of the input proof with one more reference, so the input and the result each
// release it once.
Owned shared(const LaProof *p)
{
    auto *q = const_cast<LaProof *>(p);
    q->add_ref();
    return Owned(q);
}

Number *copy(const std::unique_ptr<Number> &n) { return n ? new Number(*n) : nullptr; }

// The class of a term: the classifier's, by its symbols when the classifier
// does not hold it.
itp::TermClass classify(const itp::TermClassifier &c, Term *t)
{
    const itp::TermClass k = c.classify(t);
    return k == itp::UNKNOWN ? c.classify_deep(t) : k;
}

// lc without its infinitesimal entry.
LinearCombination without_delta(LinearCombination lc)
{
    const Number d = lc.coeff(Interpolator::delta_var);
    if (!d.is_zero()) {
        lc.add(negate(d), Interpolator::delta_var);
    }
    return lc;
}

bool has_variables(const LinearCombination &lc)
{
    for (const auto &e : lc.entries()) {
        if (e.var != Interpolator::delta_var && !e.coeff.is_zero()) {
            return true;
        }
    }
    return false;
}

// The factor s with form = s * d + (constant and infinitesimal); false when
// the form is not a multiple of d.
bool multiple_of(const LinearCombination &form, const LinearCombination &d, Number &s)
{
    // The first nonzero entry of d fixes s, and all variables must then cancel: for d = x - y, the
    // form 2x - 2y + 3 gives s = 2 and true, while 2x - y leaves y over and gives false.
    for (const auto &e : d.entries()) {
        if (!e.coeff.is_zero()) {
            s = div(form.coeff(e.var), e.coeff);
            LinearCombination rest = form;
            rest.add_multiple(d, negate(s));
            return !s.is_zero() && !has_variables(rest);
        }
    }
    return false;
}

} // namespace

struct Interpolator::SplitWalk {
    LaItpMapper &mapper;
    const EqSubstMap &map;
    bool mixed;
    int eq_index;
    // Sums of the A leaves' and the B leaves' forms, each weighted by the factor its leaf is
    // reached with; filled only when mixed is set.
    LinearCombination a_lc, b_lc;
    // Summed factor of the hypothesis eq_index, zero until it is met; eq_dir has no meaning before
    // that.
    Number mu = Number(0L);
    int eq_dir = 0;
};

// Cuts a hypothesis on an already split equality at its common term e.c. The two definitions add
// up to the hypothesis's form, its constant and infinitesimal going to the first: with terms x, y
// and common z, 2x - 2y + 1 becomes 2x - 2z + 1 and 2z - 2y. The caller owns both results.
std::pair<LaFakeHyp *, LaFakeHyp *> Interpolator::split_hyp_halves(const LaHyp &h, const EqSubstMap::Entry &e,
                                                                   SplitWalk &w)
{
    LinearCombination la, lb, lk;
    if (!w.mapper.linearize(e.a, la) || !w.mapper.linearize(e.b, lb) || !w.mapper.linearize(e.c, lk)) {
        throw error("AB-mixed equality over non-linear terms");
    }
    const LinearCombination form = hyp_form(ctx_->constraint(h.index), h.eq_dir);
    LinearCombination d = la;
    d.add_multiple(lb, Number(-1L));
    Number s;
    if (!multiple_of(form, d, s)) {
        throw error("AB-mixed equality does not match its constraint");
    }
    // form = s*(a - k) + rest  +  s*(k - b)
    auto *fa = new LinearCombination(form);
    fa->add_multiple(lk, negate(s));
    fa->add_multiple(lb, s);
    auto *fb = new LinearCombination(lk);
    fb->add_multiple(lb, Number(-1L));
    fb->scale(s);
    TermManager &tm = w.mapper.term_manager();
    return {new LaFakeHyp(w.mapper.fresh_index(tm.make_equal(e.a, e.c)), h.eq_dir, fa),
            new LaFakeHyp(w.mapper.fresh_index(tm.make_equal(e.b, e.c)), h.eq_dir, fb)};
}

// The factor is the weight with which p enters the sum at the root. In mixed mode both results are
// set; otherwise the second is null and the sums in w stay untouched. The caller owns the results.
std::pair<LaProof *, LaProof *> Interpolator::split_node(const LaProof *p, const Number &factor, SplitWalk &w)
{
    // Results are owned until the node is complete.
    auto done = [](Owned a, Owned b) { return std::pair<LaProof *, LaProof *>(a.release(), b.release()); };
    auto side = [&](bool in_a, const LaProof *node, const LinearCombination &form) {
        if (!w.mixed) {
            return done(shared(node), nullptr);
        }
        (in_a ? w.a_lc : w.b_lc).add_multiple(form, factor);
        return in_a ? done(shared(node), true_hyp()) : done(true_hyp(), shared(node));
    };
    if (auto *h = dynamic_cast<const LaHyp *>(p)) {
        if (h->index == true_index) {
            return done(true_hyp(), w.mixed ? true_hyp() : nullptr);
        }
        // This hypothesis belongs to neither side, so it is caught before the is_a test. Both
        // halves drop it and only its weight is kept: occurrences with factors 2 and 3 give mu =
        // 5, which split_proof later puts on the fake hypotheses.
        if (w.mixed && h->index == w.eq_index) {
            if (!w.mu.is_zero() && w.eq_dir != h->eq_dir) {
                throw error("both sides of the AB-mixed equality in one refutation");
            }
            w.mu += factor;
            w.eq_dir = h->eq_dir;
            return done(true_hyp(), true_hyp());
        }
        const Literal lit = w.mapper.literal_of_index(h->index);
        if (const EqSubstMap::Entry *e = lit ? w.map.lookup(literal_atom(lit)) : nullptr) {
            if (literal_negated(lit)) {
                throw error("can't handle negated AB-mixed equality");
            }
            auto [fa, fb] = split_hyp_halves(*h, *e, w);
            Owned oa(fa), ob(fb);
            if (!w.mixed) {
                return done(Owned(new LaComb(nullptr, oa.release(), nullptr, ob.release())), nullptr);
            }
            w.a_lc.add_multiple(*fa->definition, factor);
            w.b_lc.add_multiple(*fb->definition, factor);
            return done(std::move(oa), std::move(ob));
        }
        const bool in_a = ctx_->is_a(h->index);
        return side(in_a, h, w.mixed ? hyp_form(hyp(h->index).bound, h->eq_dir) : LinearCombination());
    }
    if (auto *f = dynamic_cast<const LaFakeHyp *>(p)) {
        return side(ctx_->is_a(f->index), f, *f->definition);
    }
    if (auto *c = dynamic_cast<const LaComb *>(p)) {
        const auto [f1, f2] = premise_factors(*c, factor);
        auto r1 = split_node(c->proof1, f1, w);
        Owned a1(r1.first), b1(r1.second);
        auto r2 = split_node(c->proof2, f2, w);
        Owned a2(r2.first), b2(r2.second);
        // Both halves take over the coefficients unchanged, so each leaf keeps the weight it was
        // given in a_lc or b_lc.
        Owned a(new LaComb(copy(c->coeff1), a1.release(), copy(c->coeff2), a2.release()));
        Owned b = w.mixed ? Owned(new LaComb(copy(c->coeff1), b1.release(), copy(c->coeff2), b2.release())) : nullptr;
        return done(std::move(a), std::move(b));
    }
    if (auto *ci = dynamic_cast<const LaCombImp *>(p)) {
        if (w.mixed) {
            throw error("can't split a LaCombImp");
        }
        const Literal lit = w.mapper.literal_of_index(ci->index);
        // The rebuilt node keeps its index, so the constraint it names must not be one that gets
        // replaced by halves.
        if (lit && w.map.lookup(literal_atom(lit))) {
            throw error("constraint implied by LaCombImp is in the EqSubstMap");
        }
        Owned child(split_node(ci->proof, factor, w).first);
        return done(Owned(new LaCombImp(ci->index, ci->eq_dir, child.release())), nullptr);
    }
    std::string name = p ? typeid(*p).name() : typeid(LaProof).name();
    if (!name.empty() && name[0] == '*') {
        name.erase(0, 1);
    }
    throw error("Unexpected proof rule to split: " + name);
}

std::pair<LaProof *, LaProof *> Interpolator::split_proof(const ItpContext &ctx, LaItpMapper &mapper,
                                                          itp::TermClassifier &classifier, const LaProof *proof,
                                                          EqSubstMap &map)
{
    // split_node and split_hyp_halves read ctx_, so it must be set before the first walk.
    ctx_ = &ctx;
    hyps_.clear();
    branch_hyps_.clear();
    TermManager &tm = mapper.term_manager();
    auto *neq = dynamic_cast<const LaNeq *>(proof);
    Term *atom = nullptr;
    bool mixed = false;
    if (neq) {
        const Literal lit = mapper.literal_of_index(neq->index);
        if (!lit) {
            throw error("atom unknown to the classifier");
        }
        atom = literal_atom(lit);
        const itp::TermClass k = classify(classifier, atom);
        if (k == itp::UNKNOWN) {
            throw error("atom unknown to the classifier");
        }
        mixed = k == itp::AB_MIXED;
        if (!mixed && classifier.classify(atom) == itp::UNKNOWN) {
            if (itp::TermClassifier::is_in_b(k)) {
                classifier.add_to_b(atom);
            } else {
                classifier.add_to_a(atom);
            }
        }
    }
    if (!mixed) {
        SplitWalk w{mapper, map, false, 0, {}, {}};
        if (!neq) {
            return {split_node(proof, Number(1L), w).first, nullptr};
        }
        Owned p1(split_node(neq->proof1, Number(1L), w).first);
        Owned p2(split_node(neq->proof2, Number(1L), w).first);
        return {new LaNeq(neq->index, p1.release(), p2.release()), nullptr};
    }
    if (!tm.is_equal_decl(atom->get_decl())) {
        throw error("Only AB-mixed equalities can be split");
    }
    Term *a = atom->get_arg(1), *b = atom->get_arg(0);
    // From here on a is A's term and b is B's; the map entry and the fake hypotheses depend on
    // that order.
    if (itp::TermClassifier::is_in_b(classify(classifier, a))) {
        std::swap(a, b);
    }
    LinearCombination la, lb;
    if (!mapper.linearize(a, la) || !mapper.linearize(b, lb)) {
        throw error("AB-mixed equality over non-linear terms");
    }
    LinearCombination d = la;
    d.add_multiple(lb, Number(-1L));

    struct Side {
        Owned a, b;
        Number mu, s;
        int eq_dir = 0;
        LinearCombination h, rest, a_lc, b_lc, k;
    } sides[2];
    const LaProof *subs[2] = {neq->proof1, neq->proof2};
    for (int i = 0; i < 2; ++i) {
        Side &sd = sides[i];
        SplitWalk w{mapper, map, true, neq->index, {}, {}};
        auto r = split_node(subs[i], Number(1L), w);
        sd.a.reset(r.first);
        sd.b.reset(r.second);
        // A positive multiplier keeps the direction of the hypothesis, and the division by mu * s
        // below needs it nonzero.
        if (w.mu.sign() <= 0) {
            throw error("AB-mixed equality without its hypothesis in a side of its refutation");
        }
        sd.mu = w.mu;
        sd.eq_dir = w.eq_dir;
        sd.a_lc = std::move(w.a_lc);
        sd.b_lc = std::move(w.b_lc);
        sd.h = hyp_form(ctx.constraint(neq->index), w.eq_dir);
        if (!multiple_of(sd.h, d, sd.s)) {
            throw error("AB-mixed equality does not match its constraint");
        }
        sd.rest = sd.h;
        sd.rest.add_multiple(d, negate(sd.s));
        // k = (A_i + m*s*a) / (m*s), without the infinitesimal.
        const Number ms = mul(sd.mu, sd.s);
        // With a = x, b = y and a common z, let side 0 have h = x - y - eps and A's sum z - x: s =
        // 1 and mu = 1, so k = z - x + x = z. On side 1, h = y - x - eps and A's sum x - z give s
        // = -1 and k = (x - z - x) / -1 = z as well.
        sd.k = without_delta(sd.a_lc);
        sd.k.add_multiple(la, ms);
        sd.k.scale(reciprocal(ms));
    }
    // Opposite signs of s mean that A bounds a once from above and once from below; with equal
    // signs a = k would not follow.
    if (sides[0].s.sign() == sides[1].s.sign()) {
        throw error("AB-mixed equality refuted on one side only");
    }
    if (!sides[0].k.equals(sides[1].k)) {
        throw error("AB-mixed equality has no common term");
    }
    const LinearCombination &lk = sides[0].k;
    const bool integer = a->get_type() == tm.get_int_type();
    for (const auto &e : lk.entries()) {
        if (ctx.var_class(e.var) != itp::AB_COMMON) {
            throw error("AB-mixed equality has no common term");
        }
        if (integer && !e.coeff.is_integer()) {
            throw error("AB-mixed equality has no integer common term");
        }
    }
    if (integer && !lk.constant().is_integer()) {
        throw error("AB-mixed equality has no integer common term");
    }
    Term *k = mapper.sum_term(lk);
    Term *ea = tm.make_equal(a, k), *eb = tm.make_equal(b, k);
    const int ia = mapper.fresh_index(ea), ib = mapper.fresh_index(eb);
    Owned qa[2], qb[2];
    for (int i = 0; i < 2; ++i) {
        Side &sd = sides[i];
        // m*h + A + B is a contradiction: a negative constant, or 0 with a
        // negative infinitesimal.
        LinearCombination total = sd.a_lc;
        total.add_multiple(sd.b_lc, Number(1L));
        total.add_multiple(sd.h, sd.mu);
        const Number kc = total.constant(), kd = total.coeff(delta_var);
        if (has_variables(total) || !(kc.sign() < 0 || (kc.is_zero() && kd.sign() < 0))) {
            throw error("the proof of the AB-mixed equality is not a refutation");
        }
        // The A half's infinitesimal e makes m*e + (A's infinitesimal) < 0
        // while leaving the B half refuted.
        const Number tau = sd.a_lc.coeff(delta_var);
        // A's half sums to the infinitesimal tau + mu * e alone, because k cancels its variables
        // and constant. That sum is set to -mu when the total's constant kc is negative, else to
        // kd / 2, and B's half keeps the remainder. In the example above, side 0 has tau = 0, kc =
        // 0 and kd = -1, so e = -1/2 and both halves sum to -eps/2.
        Number me = negate(tau);
        me -= kc.sign() < 0 ? sd.mu : negate(div(kd, Number(2L)));
        const Number e = div(me, sd.mu);
        auto *fa = new LinearCombination(la);
        fa->add_multiple(lk, Number(-1L));
        fa->scale(sd.s);
        fa->add(e, delta_var);
        auto *fb = new LinearCombination(lk);
        fb->add_multiple(lb, Number(-1L));
        fb->scale(sd.s);
        // The constant and infinitesimal of h go to B's half and e is taken off again, so fa + fb
        // equals h.
        fb->add_multiple(sd.rest, Number(1L));
        fb->add(negate(e), delta_var);
        qa[i].reset(new LaComb(new Number(sd.mu), new LaFakeHyp(ia, sd.eq_dir, fa), nullptr, sd.a.release()));
        qb[i].reset(new LaComb(new Number(sd.mu), new LaFakeHyp(ib, sd.eq_dir, fb), nullptr, sd.b.release()));
    }
    // Written only after both sides have passed every check, so an error thrown above adds no
    // entry for the atom.
    map.set(atom, {a, b, k});
    classifier.add_to_a(ea);
    classifier.add_to_b(eb);
    LaProof *pa = new LaNeq(ia, qa[0].release(), qa[1].release());
    LaProof *pb = new LaNeq(ib, qb[0].release(), qb[1].release());
    return {pa, pb};
}

} // namespace qsol::la
