// LA(Q) and LA(Z) interpolation (see Interpolator.h). A hypothesis used as
// a lower bound def(v) >= c + k*delta reads "def(v) - c - k*delta >= 0", as
// an upper bound "c + k*delta - def(v) >= 0"; the infinitesimal rides along
// as variable -1, and a negative coefficient on it makes the sum strict.
#include "smt/theory/la/itp/Interpolator.h"

#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/laz/LaZProof.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <set>

namespace qsol::la {

namespace {

// One conjunct of a lemma's negation: a literal as (atom, negated).
struct Conjunct {
    Term *atom;
    bool negated;
};

Term *conjunct_term(TermManager &tm, const Conjunct &c, bool negate_it)
{
    return c.negated != negate_it ? tm.make_not(c.atom) : c.atom;
}

// Interpolant of the conjunction `cs` (unsatisfiable) split by the sides of
// its atoms; `what` names the lemma in errors.
Term *split_conjunction(TermManager &tm, const itp::TermClassifier &classifier, const std::vector<Conjunct> &cs,
                        const char *what)
{
    std::vector<const Conjunct *> in_a, in_b;
    for (const auto &c : cs) {
        itp::TermClass k = classifier.classify(c.atom);
        if (k == itp::UNKNOWN) {
            k = classifier.classify_deep(c.atom);
        }
        if (itp::TermClassifier::is_in_a(k)) {
            in_a.push_back(&c);
        } else if (itp::TermClassifier::is_in_b(k)) {
            in_b.push_back(&c);
        } else {
            throw Interpolator::error(std::string("AB-mixed term in ") + what);
        }
    }
    if (in_b.empty()) {
        return tm.make_false();
    }
    if (in_a.empty()) {
        return tm.make_true();
    }
    if (in_a.size() == 1) {
        return conjunct_term(tm, *in_a[0], false);
    }
    // Two A conjuncts refuted with one B conjunct: A implies its negation.
    return conjunct_term(tm, *in_b[0], true);
}

} // namespace

Term *Interpolator::itp_bb_lemma(TermManager &tm, const itp::TermClassifier &classifier, const laz::LaZBBLemma &lemma)
{
    if (lemma.tied) {
        // The negation: the tying equalities (the ties' atoms) and the row
        // strictly between two integers (l1 and l2 share its term, so one
        // side holds both). The row's rational part is the sum of the
        // ties' parts; the equalities of a side make the sum of that
        // side's parts less their values an integer, and the values of
        // both sides sum to an integer. So with the row in B, A implies
        // that the sum over A's ties is an integer, which B's row denies;
        // with the row in A, A implies that the sum over B's ties is not.
        auto side = [&](std::uintptr_t l) {
            const itp::TermClass k = classifier.classify(literal_atom(l));
            return k == itp::UNKNOWN ? classifier.classify_deep(literal_atom(l)) : k;
        };
        std::vector<laz::LaZBBLemma::Tie> ties = lemma.ties;
        if (ties.empty()) {
            ties.push_back({lemma.l3, lemma.tied, Number(0L)});
        }
        const itp::TermClass row = side(lemma.l1);
        if (!itp::TermClassifier::is_in_a(row) && !itp::TermClassifier::is_in_b(row)) {
            throw Interpolator::error("AB-mixed term in LaZBBLemma");
        }
        const bool row_a = itp::TermClassifier::is_in_a(row);
        // the ties on the side that does not hold the row
        Term *sum = nullptr;
        Number value(0L);
        for (const laz::LaZBBLemma::Tie &t : ties) {
            const itp::TermClass k = side(t.literal);
            if (!itp::TermClassifier::is_in_a(k) && !itp::TermClassifier::is_in_b(k)) {
                throw Interpolator::error("AB-mixed term in LaZBBLemma");
            }
            // an equality of two bounds holds on a side that holds both
            if (t.second != 0 && itp::TermClassifier::is_in_a(side(t.second)) != itp::TermClassifier::is_in_a(k)) {
                throw Interpolator::error("AB-mixed term in LaZBBLemma");
            }
            if (itp::TermClassifier::is_in_a(k) == row_a) {
                continue;
            }
            sum = sum ? tm.make_plus(sum, t.part) : t.part;
            value += t.value;
        }
        if (!sum) {
            return row_a ? tm.make_false() : tm.make_true();
        }
        if (!value.is_zero()) {
            sum = tm.make_plus(sum, tm.make_number(la::negate(value)));
        }
        if (classifier.classify_deep(sum) != itp::AB_COMMON) {
            throw Interpolator::error("AB-mixed term in LaZBBLemma");
        }
        Term *integral = tm.make_equal(sum, tm.make_floor(sum));
        return row_a ? tm.make_not(integral) : integral;
    }
    std::vector<Conjunct> cs;
    for (std::uintptr_t l : {lemma.l1, lemma.l2, lemma.l3}) {
        if (l != 0) {
            // The negation of the literal.
            cs.push_back(Conjunct{literal_atom(l), !literal_negated(l)});
        }
    }
    return split_conjunction(tm, classifier, cs, "LaZBBLemma");
}

Term *Interpolator::itp_eq_split_lemma(TermManager &tm, const itp::TermClassifier &classifier,
                                       const LaEqSplitLemma &lemma)
{
    return split_conjunction(tm, classifier, {{lemma.equality, true}, {lemma.first, false}, {lemma.second, false}},
                             "LaEqSplitLemma");
}

Interpolant Interpolant::atom(const LinearCombination &lc, bool strict)
{
    if (lc.empty()) {
        const int s = lc.constant().sign();
        Interpolant c;
        c.kind = (s > 0 || (s == 0 && !strict)) ? AND : OR;
        return c;
    }
    Interpolant a;
    a.kind = ATOM;
    a.lc = lc;
    a.strict = strict;
    return a;
}

Interpolant Interpolant::constant(bool value)
{
    Interpolant c;
    c.kind = value ? AND : OR;
    return c;
}

Interpolant Interpolant::equation(const LinearCombination &lc)
{
    if (lc.empty()) {
        return constant(lc.constant().is_zero());
    }
    Interpolant e;
    e.kind = EQUAL;
    e.lc = lc;
    return e;
}

Interpolant Interpolant::congruence(const LinearCombination &lc, const Number &modulus)
{
    if (modulus == Number(1L)) {
        return constant(true);
    }
    if (lc.empty()) {
        return constant(divides(modulus, lc.constant()));
    }
    Interpolant e;
    e.kind = CONGR;
    e.lc = lc;
    e.modulus = modulus;
    return e;
}

Interpolant Interpolant::join(Kind kind, Interpolant a, Interpolant b)
{
    // Constants absorb or vanish.
    for (Interpolant *x : {&a, &b}) {
        Interpolant *other = x == &a ? &b : &a;
        if ((kind == AND && x->is_false()) || (kind == OR && x->is_true())) {
            return *x;
        }
        if ((kind == AND && x->is_true()) || (kind == OR && x->is_false())) {
            return *other;
        }
    }
    Interpolant r;
    r.kind = kind;
    for (Interpolant *x : {&a, &b}) {
        if (x->kind == kind) {
            for (auto &y : x->args) {
                r.args.push_back(std::move(y));
            }
        } else {
            r.args.push_back(std::move(*x));
        }
    }
    return r;
}

namespace {

Number value_of(const LinearCombination &lc, const std::map<int, Number> &values)
{
    Number s = lc.constant();
    for (const auto &e : lc.entries()) {
        auto it = values.find(e.var);
        if (it != values.end()) {
            Number t = it->second;
            t *= e.coeff;
            s += t;
        }
    }
    return s;
}

} // namespace

Interpolant Interpolant::negated() const
{
    Interpolant r;
    switch (kind) {
    case ATOM: {
        LinearCombination m = lc;
        m.scale(Number(-1L));
        r = atom(m, !strict);
        break;
    }
    case EQUAL: {
        LinearCombination m = lc;
        m.scale(Number(-1L));
        r = join(OR, atom(lc, true), atom(m, true));
        break;
    }
    case CONGR: {
        // Some other residue: lc - k = 0 (mod m) for one k in 1 .. m-1.
        static const Number limit(256L);
        if (limit < modulus) {
            throw Interpolator::error("interpolation: congruence modulus " + modulus.to_str() + " too large to negate");
        }
        r = constant(false);
        for (Number k(1L); k < modulus; k += 1L) {
            LinearCombination shifted = lc;
            shifted.add_constant(la::negate(k));
            r = join(OR, std::move(r), congruence(shifted, modulus));
        }
        break;
    }
    case AND:
    case OR:
        r = constant(kind != AND);
        for (const auto &a : args) {
            r = join(kind == AND ? OR : AND, std::move(r), a.negated());
        }
        break;
    }
    r.floors = floors;
    return r;
}

bool Interpolant::eval(const std::map<int, Number> &values) const
{
    if (!floors.empty()) {
        // The floor terms' values first, then the formula without them.
        std::map<int, Number> all = values;
        for (const auto &[x, f] : floors) {
            all[x] = floor(div(value_of(f.first, values), f.second));
        }
        Interpolant plain = *this;
        plain.floors.clear();
        return plain.eval(all);
    }
    const Number s = value_of(lc, values);
    switch (kind) {
    case ATOM:
        return strict ? s.sign() > 0 : s.sign() >= 0;
    case EQUAL:
        return s.is_zero();
    case CONGR:
        return divides(modulus, s);
    case AND:
        return std::all_of(args.begin(), args.end(), [&](const Interpolant &i) { return i.eval(values); });
    case OR:
        return std::any_of(args.begin(), args.end(), [&](const Interpolant &i) { return i.eval(values); });
    }
    return false;
}

std::vector<int> Interpolant::variables() const
{
    std::set<int> vars;
    for (const auto &f : floors) {
        for (const auto &e : f.second.first.entries()) {
            vars.insert(e.var);
        }
    }
    std::vector<const Interpolant *> todo{this};
    while (!todo.empty()) {
        const Interpolant *i = todo.back();
        todo.pop_back();
        for (const auto &e : i->lc.entries()) {
            if (!floors.count(e.var)) {
                vars.insert(e.var);
            }
        }
        for (const auto &a : i->args) {
            todo.push_back(&a);
        }
    }
    return std::vector<int>(vars.begin(), vars.end());
}

std::string Interpolant::to_string() const
{
    if (!floors.empty()) {
        Interpolant plain = *this;
        plain.floors.clear();
        std::string s = plain.to_string();
        for (const auto &[x, f] : floors) {
            std::string num = f.first.to_string(true);
            num.resize(num.size() - 4); // " = 0"
            s += " [x" + std::to_string(x) + " = floor((" + num + ") / " + f.second.to_str() + ")]";
        }
        return s;
    }
    switch (kind) {
    case ATOM:
    case EQUAL:
    case CONGR: {
        std::string body = lc.to_string(true);
        body.resize(body.size() - 4); // " = 0"
        std::string s(1, '(');
        s += body;
        if (kind == ATOM) {
            s += strict ? " > 0)" : " >= 0)";
        } else {
            s += kind == EQUAL ? " = 0)" : " = 0 mod " + modulus.to_str() + ")";
        }
        return s;
    }
    case AND:
    case OR: {
        if (args.empty()) {
            return kind == AND ? "true" : "false";
        }
        std::string s = kind == AND ? "(and" : "(or";
        for (const auto &a : args) {
            s += ' ';
            s += a.to_string();
        }
        s += ')';
        return s;
    }
    }
    return "";
}

itp::TermClass SwappedItpContext::var_class(int var) const
{
    const itp::TermClass k = c_.var_class(var);
    return k == itp::A_LOCAL ? itp::B_LOCAL : (k == itp::B_LOCAL ? itp::A_LOCAL : k);
}

const BoundConstraint &SimplexItpContext::constraint(int index) const
{
    const BoundConstraint *c = simplex_.find_constraint(index);
    if (!c) {
        throw Interpolator::error("interpolation: unknown constraint " + std::to_string(index));
    }
    return *c;
}

LinearCombination SimplexItpContext::definition(int var) const
{
    if (slacks_.has_slack(var)) {
        return slacks_.slack_definition(var);
    }
    LinearCombination lc;
    lc.add(Number(1L), var);
    return lc;
}

const Interpolator::Hyp &Interpolator::hyp(int index)
{
    auto b = branch_hyps_.find(index);
    if (b != branch_hyps_.end()) {
        return b->second;
    }
    auto it = hyps_.find(index);
    if (it == hyps_.end()) {
        it = hyps_.emplace(index, Hyp{ctx_->constraint(index), ctx_->is_a(index)}).first;
    }
    return it->second;
}

LinearCombination Interpolator::hyp_form(const BoundConstraint &b, int eq_dir) const
{
    bool lower;
    Number c = b.bound.c(), k = b.bound.k();
    switch (b.kind()) {
    case LOWER:
        lower = true;
        break;
    case UPPER:
        lower = false;
        break;
    case EQUAL:
        lower = eq_dir > 0;
        break;
    case DISEQ:
        lower = eq_dir > 0;
        k = Number(lower ? 1L : -1L);
        break;
    default:
        throw error("interpolation: bad constraint kind");
    }
    LinearCombination lc = ctx_->definition(b.var);
    if (lower) {
        Number mc(0L);
        mc -= c;
        lc.add_constant(mc);
        Number mk(0L);
        mk -= k;
        lc.add(mk, delta_var);
    } else {
        lc.scale(Number(-1L));
        lc.add_constant(c);
        lc.add(k, delta_var);
    }
    return lc;
}

std::pair<Number, Number> Interpolator::premise_factors(const LaComb &c, const Number &factor)
{
    std::pair<Number, Number> f(factor, factor);
    if (c.coeff1) {
        f.first *= *c.coeff1;
    }
    if (c.coeff2) {
        f.second *= *c.coeff2;
    }
    return f;
}

void Interpolator::farkas_pieces(const LaProof *p, const Number &factor, std::vector<ItpPiece> &pieces,
                                 std::set<int> &b_vars)
{
    auto add_piece = [&](LinearCombination lc) {
        if (factor != Number(1L)) {
            lc.scale(factor);
        }
        pieces.push_back(ItpPiece{std::move(lc)});
    };
    auto note_b = [&](const LinearCombination &lc) {
        for (const auto &e : lc.entries()) {
            b_vars.insert(e.var);
        }
    };
    if (auto *h = dynamic_cast<const LaHyp *>(p)) {
        if (h->index == true_index) {
            return;
        }
        const Hyp &hy = hyp(h->index);
        if (!hy.in_a) {
            note_b(ctx_->definition(hy.bound.var));
            return;
        }
        add_piece(hyp_form(hy.bound, h->eq_dir));
        return;
    }
    if (auto *c = dynamic_cast<const LaComb *>(p)) {
        const auto [f1, f2] = premise_factors(*c, factor);
        const std::size_t start = pieces.size();
        if (!f1.is_zero()) {
            farkas_pieces(c->proof1, f1, pieces, b_vars);
        }
        if (!f2.is_zero()) {
            farkas_pieces(c->proof2, f2, pieces, b_vars);
        }
        if (mode_ == 1) {
            // The pieces of this node tied by what B has not shown so far.
            merge_pieces(pieces, start, b_vars);
        }
        return;
    }
    if (auto *f = dynamic_cast<const LaFakeHyp *>(p)) {
        if (ctx_->is_a(f->index)) {
            add_piece(*f->definition);
        } else {
            note_b(*f->definition);
        }
        return;
    }
    if (auto *t = dynamic_cast<const laz::LaZTighteningProof *>(p)) {
        LinearCombination part = tightening_part(*t);
        if (!part.empty() || !part.constant().is_zero()) {
            add_piece(std::move(part));
        }
        return;
    }
    if (auto *ci = dynamic_cast<const LaCombImp *>(p)) {
        // The implied literal's derivation refuted together with its negation.
        const std::size_t start = pieces.size();
        const Hyp &hy = hyp(ci->index);
        if (hy.in_a) {
            LinearCombination neg = hyp_form(hy.bound, ci->eq_dir);
            neg.scale(Number(-1L));
            neg.add(Number(-1L), delta_var);
            add_piece(std::move(neg));
        } else {
            note_b(ctx_->definition(hy.bound.var));
        }
        farkas_pieces(ci->proof, factor, pieces, b_vars);
        if (mode_ == 1) {
            merge_pieces(pieces, start, b_vars);
        }
        return;
    }
    throw error("interpolation: unsupported proof node in a linear combination");
}

void Interpolator::merge_pieces(std::vector<ItpPiece> &pieces, std::size_t start, const std::set<int> &b_vars)
{
    // Only problem variables (ids from 1) that no B hypothesis mentions tie
    // pieces together: an A-local variable left in two pieces would make
    // their conjunction speak of it.
    auto ties = [&](int v) { return v > 0 && !b_vars.count(v); };
    for (bool changed = true; changed;) {
        changed = false;
        std::map<int, std::size_t> owner;
        for (std::size_t i = start; i < pieces.size() && !changed; ++i) {
            for (const auto &e : pieces[i].lc.entries()) {
                if (!ties(e.var)) {
                    continue;
                }
                auto [it, fresh] = owner.emplace(e.var, i);
                if (!fresh && it->second != i) {
                    pieces[it->second].lc.add_multiple(pieces[i].lc, Number(1L));
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
            }
        }
    }
    // Pieces reduced to 0 >= 0 say nothing.
    pieces.erase(std::remove_if(pieces.begin() + static_cast<std::ptrdiff_t>(start), pieces.end(),
                                [](const ItpPiece &p) { return p.lc.empty() && p.lc.constant().is_zero(); }),
                 pieces.end());
}

LinearCombination Interpolator::sum_pieces(const std::vector<ItpPiece> &pieces)
{
    LinearCombination sum;
    for (const auto &p : pieces) {
        sum.add_multiple(p.lc, Number(1L));
    }
    return sum;
}

Interpolant Interpolator::interpolant_of(const std::vector<ItpPiece> &pieces)
{
    if (mode_ == 1 && fresh_.empty()) {
        Interpolant r = Interpolant::constant(true);
        for (const auto &p : pieces) {
            r = Interpolant::join(Interpolant::AND, std::move(r), sum_atom(p.lc));
        }
        return r;
    }
    const LinearCombination sum = sum_pieces(pieces);
    return fresh_.empty() ? sum_atom(sum) : eliminate_fresh(sum);
}

Interpolant Interpolator::itp_laz_equation(const LinearCombination &lc) const
{
    LinearCombination common;
    Number g(0L);
    for (const auto &e : lc.entries()) {
        const itp::TermClass k = ctx_->var_class(e.var);
        if (k == itp::AB_COMMON || k == itp::B_LOCAL) {
            common.add(e.coeff, e.var);
        } else {
            g = gcd(g, e.coeff);
        }
    }
    common.add_constant(lc.constant());
    // sum(common) + sum(local) + k = 0 over the integers: sum(common) + k is
    // a multiple of the local coefficients' gcd.
    return g.is_zero() ? Interpolant::equation(common) : Interpolant::congruence(common, g);
}

LinearCombination Interpolator::equation_form(const laz::LaZEqSubProof::Equation &eq, bool &in_a)
{
    // An equality read from two bounds on different sides (lhs >= rhs in
    // one, lhs <= rhs in the other) is over common variables: it is counted
    // as an A equality, and the case where A's bound is strict joins the
    // interpolant as a disjunct.
    const Hyp &h = hyp(eq.index);
    const Hyp *u = eq.upper != 0 ? &hyp(eq.upper) : nullptr;
    in_a = h.in_a || (u && u->in_a);
    LinearCombination form = ctx_->definition(h.bound.var);
    form.add_constant(negate(h.bound.bound.c()));
    if (u && h.in_a != u->in_a) {
        // lhs - rhs > 0 for A's lower bound, rhs - lhs > 0 for its upper.
        LinearCombination strict = form;
        if (!h.in_a) {
            strict.scale(Number(-1L));
        }
        escapes_ = Interpolant::join(Interpolant::OR, std::move(escapes_), Interpolant::atom(strict, true));
    }
    return form;
}

Interpolant Interpolator::itp_eq_sub_proof(const laz::LaZEqSubProof &p)
{
    LinearCombination a_part;
    bool any_a = false, all_a = true;
    for (const auto &eq : p.equations) {
        bool in_a;
        const LinearCombination form = equation_form(eq, in_a);
        any_a = any_a || in_a;
        all_a = all_a && in_a;
        if (in_a) {
            a_part.add_multiple(form, eq.coeff);
        }
    }
    if (!any_a) {
        return Interpolant::constant(true);
    }
    if (all_a) {
        return Interpolant::constant(false);
    }
    // An integer multiple of the A part: the refuting combination stays
    // refuting when scaled.
    Number scale = denominator(a_part.constant());
    for (const auto &e : a_part.entries()) {
        scale = lcm(scale, denominator(e.coeff));
    }
    if (scale != Number(1L)) {
        a_part.scale(scale);
    }
    return itp_laz_equation(a_part);
}

namespace {

// The form of "lc >= 0" (strict when the infinitesimal's coefficient is
// negative) over integer values: non-strict, with its constant rounded.
LinearCombination tightened(LinearCombination lc)
{
    const Number d = lc.coeff(Interpolator::delta_var);
    if (!d.is_zero()) {
        lc.add(negate(d), Interpolator::delta_var);
    }
    const Number k = lc.constant();
    Number t = d.sign() < 0 ? ceil(k) : floor(k);
    if (d.sign() < 0) {
        t -= 1L;
    }
    t -= k;
    lc.add_constant(t);
    return lc;
}

} // namespace

LinearCombination Interpolator::tightening_part(const laz::LaZTighteningProof &t)
{
    // total = source + sum(coeff * equality), divided by the factor: A's
    // share of it, divided too, with the fractional part over common
    // variables rounded down as one floor term.
    const Hyp &src = hyp(t.source);
    LinearCombination source = hyp_form(src.bound, 0);
    source.scale(t.source_factor);
    source = tightened(source);
    LinearCombination total = source, a_part;
    if (src.in_a) {
        a_part = source;
    }
    for (const auto &eq : t.equations) {
        bool in_a;
        const LinearCombination form = equation_form(eq, in_a);
        total.add_multiple(form, eq.coeff);
        if (in_a) {
            a_part.add_multiple(form, eq.coeff);
        }
    }
    const Number g = t.factor.is_zero() ? Number(1L) : t.factor;
    for (const auto &e : total.entries()) {
        if (!div(e.coeff, g).is_integer()) {
            throw error("interpolation: tightened constraint without integer coefficients");
        }
    }
    if (!use_floor_) {
        // Without floor terms: all of it on one side, or all of it over
        // common variables (A's share then the whole, on condition of B's),
        // or A's share less a bounded integer variable that the end of the
        // interpolation enumerates.
        LinearCombination b_part = total;
        b_part.add_multiple(a_part, Number(-1L));
        bool all_common = true;
        for (const LinearCombination *lc : {&total, &b_part}) {
            for (const auto &e : lc->entries()) {
                all_common = all_common && ctx_->var_class(e.var) == itp::AB_COMMON;
            }
        }
        if (a_part.empty() && a_part.constant().is_zero()) {
            return a_part;
        }
        if (b_part.empty() && b_part.constant().is_zero()) {
            a_part = total;
        } else if (all_common) {
            LinearCombination negated = b_part;
            negated.scale(Number(-1L));
            escapes_ = Interpolant::join(Interpolant::OR, std::move(escapes_), Interpolant::atom(negated, true));
            a_part = total;
        } else if (!t.factor.is_zero()) {
            // A's share s is an integer; x = s mod d makes (s - x) / d an
            // integer, which A keeps >= 0.
            for (const auto &e : a_part.entries()) {
                if (!e.coeff.is_integer()) {
                    throw error("interpolation: tightened constraint needs floor terms");
                }
            }
            Number down = floor(a_part.constant());
            down -= a_part.constant();
            a_part.add_constant(down);
            const Number d = abs(t.factor);
            const int x = next_aux_var_--;
            fresh_.emplace(x, FreshBound{d, a_part});
            a_part.add(Number(-1L), x);
            a_part.scale(reciprocal(d));
            return a_part;
        } else {
            return a_part;
        }
    }
    LinearCombination r, frac;
    Number scale(1L);
    for (const auto &e : a_part.entries()) {
        const Number q = div(e.coeff, g);
        const itp::TermClass k = ctx_->var_class(e.var);
        if (!q.is_integer() && (k == itp::AB_COMMON || k == itp::B_LOCAL)) {
            frac.add(q, e.var);
            scale = lcm(scale, denominator(q));
        } else {
            r.add(q, e.var);
        }
    }
    const Number c = div(a_part.constant(), g);
    if (frac.empty()) {
        r.add_constant(floor(c));
        return r;
    }
    if (c.is_integer()) {
        r.add_constant(c);
    } else {
        frac.add_constant(c);
        scale = lcm(scale, denominator(c));
    }
    frac.scale(scale);
    const int x = next_aux_var_--;
    floors_.emplace(x, std::make_pair(std::move(frac), scale));
    r.add(Number(1L), x);
    return r;
}

Interpolant Interpolator::walk(const LaProof *p)
{
    if (auto *n = dynamic_cast<const LaNeq *>(p)) {
        Interpolant a = walk(n->proof1), b = walk(n->proof2);
        return Interpolant::join(ctx_->is_a(n->index) ? Interpolant::OR : Interpolant::AND, std::move(a), std::move(b));
    }
    if (auto *eq = dynamic_cast<const laz::LaZEqSubProof *>(p)) {
        return itp_eq_sub_proof(*eq);
    }
    if (auto *bb = dynamic_cast<const laz::LaZInternalBBProof *>(p)) {
        const bool in_a = bb->diseq_index != 0 ? hyp(bb->diseq_index).in_a : ctx_->var_class(bb->var) != itp::B_LOCAL;
        BoundConstraint left, right;
        left.var = right.var = bb->var;
        left.bound = BoundValue::make(bb->low, 0L);
        left.flags = UPPER;
        right.bound = BoundValue::make(bb->high, 0L);
        right.flags = LOWER;
        branch_hyps_[bb->left_index] = Hyp{left, in_a};
        branch_hyps_[bb->right_index] = Hyp{right, in_a};
        Interpolant a = walk(bb->left);
        branch_hyps_[bb->left_index] = Hyp{left, in_a};
        branch_hyps_[bb->right_index] = Hyp{right, in_a};
        Interpolant b = walk(bb->right);
        branch_hyps_.erase(bb->left_index);
        branch_hyps_.erase(bb->right_index);
        return Interpolant::join(in_a ? Interpolant::OR : Interpolant::AND, std::move(a), std::move(b));
    }
    std::vector<ItpPiece> pieces;
    std::set<int> b_vars;
    farkas_pieces(p, Number(1L), pieces, b_vars);
    if (mode_ == 1) {
        merge_pieces(pieces, 0, b_vars);
    }
    return interpolant_of(pieces);
}

Interpolant Interpolator::sum_atom(LinearCombination sum)
{
    const Number dk = sum.coeff(delta_var);
    if (!dk.is_zero()) {
        sum.add(la::negate(dk), delta_var);
    }
    return Interpolant::atom(sum, dk.sign() < 0);
}

Interpolant Interpolator::eliminate_fresh(const LinearCombination &sum)
{
    // Each remainder x = s mod d (s A's share that introduced it) runs over
    // 0 .. d-1 with the congruence of s's common part that it needs; the sum
    // falls as x grows, so the largest value needs no congruence.
    struct Choice {
        int var;
        Number coeff, value, modulus;
        LinearCombination common; // s without its local variables (multiples of d)
    };
    std::vector<Choice> choices;
    LinearCombination rest;
    for (const auto &e : sum.entries()) {
        auto it = fresh_.find(e.var);
        if (it == fresh_.end()) {
            rest.add(e.coeff, e.var);
            continue;
        }
        Choice c{e.var, e.coeff, Number(0L), it->second.modulus, {}};
        for (const auto &x : it->second.a_part.entries()) {
            const itp::TermClass k = ctx_->var_class(x.var);
            if (k == itp::AB_COMMON || k == itp::B_LOCAL) {
                c.common.add(x.coeff, x.var);
            }
        }
        c.common.add_constant(it->second.a_part.constant());
        choices.push_back(std::move(c));
    }
    rest.add_constant(sum.constant());
    Interpolant result = Interpolant::constant(false);
    for (;;) {
        LinearCombination lc = rest;
        Interpolant conj = Interpolant::constant(true);
        for (const Choice &c : choices) {
            lc.add_constant(mul(c.coeff, c.value));
            Number last = c.modulus;
            last -= 1L;
            if (c.value < last) {
                LinearCombination rel = c.common;
                rel.add_constant(negate(c.value));
                conj = Interpolant::join(Interpolant::AND, std::move(conj), Interpolant::congruence(rel, c.modulus));
            }
        }
        Interpolant inst = Interpolant::join(Interpolant::AND, std::move(conj), sum_atom(lc));
        result = Interpolant::join(Interpolant::OR, std::move(result), std::move(inst));
        // The next assignment, the last choice moving fastest.
        std::size_t i = choices.size();
        while (i > 0) {
            Number last = choices[i - 1].modulus;
            last -= 1L;
            if (choices[i - 1].value < last) {
                break;
            }
            choices[--i].value = Number(0L);
        }
        if (i == 0) {
            return result;
        }
        choices[i - 1].value += 1L;
    }
}

Interpolant Interpolator::get_interpolant(const ItpContext &ctx, const LaProof *proof)
{
    if (!proof) {
        throw error("interpolation: no proof");
    }
    if (mode_ == 2) {
        // B's interpolant, negated, is A's.
        const SwappedItpContext swapped(ctx);
        mode_ = 0;
        ScopeExit mode_back([this] { mode_ = 2; });
        return get_interpolant(swapped, proof).negated();
    }
    ctx_ = &ctx;
    hyps_.clear();
    branch_hyps_.clear();
    floors_.clear();
    fresh_.clear();
    next_aux_var_ = -2;
    escapes_ = Interpolant::constant(false);
    Interpolant core = walk(proof);
    Interpolant r = Interpolant::join(Interpolant::OR, std::move(core), std::move(escapes_));
    r.floors = std::move(floors_);
    floors_.clear();
    fresh_.clear();
    ctx_ = nullptr;
    return r;
}

} // namespace qsol::la
