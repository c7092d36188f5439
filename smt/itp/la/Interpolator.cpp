// LA(Q) and LA(Z) interpolation (see Interpolator.h). A hypothesis used as
// a lower bound def(v) >= c + k*delta reads "def(v) - c - k*delta >= 0", as
// an upper bound "c + k*delta - def(v) >= 0"; the infinitesimal rides along
// as variable -1, and a negative coefficient on it makes the sum strict.
#include "smt/itp/la/Interpolator.h"

#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/laz/LaZProof.h"

#include <algorithm>
#include <set>

namespace qsol::la {

Interpolant Interpolant::atom(const LinearCombination &lc, bool strict)
{
    // A combination without variables is decided here: AND without arguments stands for true and
    // OR without arguments for false. So 0 >= 0 gives true, while 0 > 0 and -1 >= 0 give false.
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
    // Arguments of an operand of the same kind are spliced in to keep the tree flat: and(p, q)
    // joined with r is and(p, q, r).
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

bool Interpolant::eval(const std::map<int, Number> &values) const
{
    switch (kind) {
    case ATOM: {
        Number s = lc.constant();
        for (const auto &e : lc.entries()) {
            // A variable missing from values counts as 0.
            auto it = values.find(e.var);
            if (it != values.end()) {
                Number t = it->second;
                t *= e.coeff;
                s += t;
            }
        }
        return strict ? s.sign() > 0 : s.sign() >= 0;
    }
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
    std::vector<const Interpolant *> todo{this};
    while (!todo.empty()) {
        const Interpolant *i = todo.back();
        todo.pop_back();
        for (const auto &e : i->lc.entries()) {
            vars.insert(e.var);
        }
        for (const auto &a : i->args) {
            todo.push_back(&a);
        }
    }
    return std::vector<int>(vars.begin(), vars.end());
}

std::string Interpolant::to_string() const
{
    switch (kind) {
    case ATOM: {
        std::string body = lc.to_string(true);
        body.resize(body.size() - 4); // " = 0"
        std::string s(1, '(');
        s += body;
        s += strict ? " > 0)" : " >= 0)";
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
    // A slack is written out by its definition, so that hypotheses on slacks and on plain
    // variables can cancel in the sum; any other variable stands for itself with coefficient 1.
    if (slacks_.has_slack(var)) {
        return slacks_.slack_definition(var);
    }
    LinearCombination lc;
    lc.add(Number(1L), var);
    return lc;
}

const Interpolator::Hyp &Interpolator::hyp(int index)
{
    // Branch bounds made up by walk are looked up first, so an installed one hides a context
    // constraint of the same index.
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
        // eq_dir picks the half of the disequality in use, and k makes it strict. For x != 3 a
        // positive eq_dir gives x - 3 - delta >= 0, any other 3 - delta - x >= 0; delta has
        // coefficient -1 in both, which walk reads as strict.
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

void Interpolator::farkas_sum(const LaProof *p, const Number &factor, LinearCombination &sum)
{
    if (auto *h = dynamic_cast<const LaHyp *>(p)) {
        const Hyp &hy = hyp(h->index);
        // B's hypotheses are left out, which is what makes the sum an interpolant: A implies it,
        // and adding B's share gives the contradiction. With x >= 2 from A and x <= 1 from B, both
        // with factor 1, the sum is x - 2; B's 1 - x would bring it to -1 >= 0.
        if (!hy.in_a) {
            return;
        }
        sum.add_multiple(hyp_form(hy.bound, h->eq_dir), factor);
        return;
    }
    if (auto *c = dynamic_cast<const LaComb *>(p)) {
        // The factor is the product of the coefficients from the root down, a null coefficient
        // counting as 1. A branch whose factor is 0 is not walked.
        Number f1 = factor, f2 = factor;
        if (c->coeff1) {
            f1 *= *c->coeff1;
        }
        if (c->coeff2) {
            f2 *= *c->coeff2;
        }
        if (!f1.is_zero()) {
            farkas_sum(c->proof1, f1, sum);
        }
        if (!f2.is_zero()) {
            farkas_sum(c->proof2, f2, sum);
        }
        return;
    }
    throw error("interpolation: unsupported proof node in a linear combination");
}

Interpolant Interpolator::walk(const LaProof *p)
{
    if (auto *n = dynamic_cast<const LaNeq *>(p)) {
        // Each sub-proof refutes one half of the disequality. If A owns it, A implies one half or
        // the other and so the OR; if B owns it, A implies both parts and B refutes their AND
        // through whichever half holds.
        Interpolant a = walk(n->proof1), b = walk(n->proof2);
        return Interpolant::join(hyp(n->index).in_a ? Interpolant::OR : Interpolant::AND, std::move(a), std::move(b));
    }
    if (auto *bb = dynamic_cast<const laz::LaZInternalBBProof *>(p)) {
        // A split that comes from no disequality (index 0) goes to A unless the variable is local
        // to B.
        const bool in_a = bb->diseq_index != 0 ? hyp(bb->diseq_index).in_a
                                               : ctx_->var_class(bb->var) != itp::B_LOCAL;
        BoundConstraint left, right;
        left.var = right.var = bb->var;
        left.bound = BoundValue::make(bb->low, 0L);
        left.flags = UPPER;
        right.bound = BoundValue::make(bb->high, 0L);
        right.flags = LOWER;
        branch_hyps_[bb->left_index] = Hyp{left, in_a};
        branch_hyps_[bb->right_index] = Hyp{right, in_a};
        Interpolant a = walk(bb->left);
        // Installed again because a nested branch in the left proof erases its own indices when
        // done, which would remove these if it used the same ones.
        branch_hyps_[bb->left_index] = Hyp{left, in_a};
        branch_hyps_[bb->right_index] = Hyp{right, in_a};
        Interpolant b = walk(bb->right);
        branch_hyps_.erase(bb->left_index);
        branch_hyps_.erase(bb->right_index);
        return Interpolant::join(in_a ? Interpolant::OR : Interpolant::AND, std::move(a), std::move(b));
    }
    LinearCombination sum;
    farkas_sum(p, Number(1L), sum);
    // Delta must leave the sum before the atom is built, or it would be taken for an ordinary
    // variable; only its sign survives, as strictness. From x > 2 in A the sum x - 2 - delta
    // becomes x - 2 > 0.
    const Number dk = sum.coeff(delta_var);
    if (!dk.is_zero()) {
        sum.add(la::negate(dk), delta_var);
    }
    return Interpolant::atom(sum, dk.sign() < 0);
}

Interpolant Interpolator::get_interpolant(const ItpContext &ctx, const LaProof *proof)
{
    if (!proof) {
        throw error("interpolation: no proof");
    }
    ctx_ = &ctx;
    // Indices have meaning only within one context, so nothing kept from an earlier call may
    // answer for this proof.
    hyps_.clear();
    branch_hyps_.clear();
    Interpolant r = walk(proof);
    ctx_ = nullptr;
    return r;
}

} // namespace qsol::la
