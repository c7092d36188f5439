// The integer solver (see Solver.h). The branch and bound explores x <= k
// before x >= k + 1; a refutation of a branch that does not use its branch
// constraint refutes the node too (the other side is skipped), and the
// conflict of a node is the union of its children's conflicts without the
// branch constraints.
#include "smt/theory/la/laz/Solver.h"

#include <cassert>

#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/laz/LaZProof.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace qsol::laz {

using la::BoundValue;

Solver::Solver(la::Solver &simplex, la::SlackTable &slacks, bool proofs_enabled, uint64_t random_seed)
    : simplex_(simplex), slacks_(slacks), proofs_enabled_(proofs_enabled), fresh_vars_(1 << 29),
      cut_tableau_(fresh_vars_), eq_fresh_vars_(slacks.counter()), eq_tableau_(eq_fresh_vars_),
      random_state_(random_seed)
{
}

Solver::~Solver() { la::release_proof(conflict_proof_); }

void Solver::set_integer_var(int var)
{
    if (integer_vars_.insert(var).second) {
        integer_list_.insert(std::lower_bound(integer_list_.begin(), integer_list_.end(), var), var);
    }
}

void Solver::set_termination_test(TerminationTest *t)
{
    termination_test_ = t;
    cut_tableau_.set_termination_test(t);
    eq_tableau_.set_termination_test(t);
}

uint32_t Solver::random()
{
    random_state_ = (random_state_ * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
    return static_cast<uint32_t>(random_state_ >> 16);
}

bool Solver::is_integral()
{
    violated_vars_.clear();
    for (int v : integer_list_) {
        BoundValue val;
        if (!simplex_.get_value(v, val)) {
            continue;
        }
        if (!val.k().is_zero() || !val.c().is_integer()) {
            violated_vars_.push_back(v);
        }
    }
    return violated_vars_.empty();
}

int Solver::pick_violated()
{
    if (is_integral()) {
        return 0;
    }
    return violated_vars_[random() % violated_vars_.size()];
}

bool Solver::check_integrality(BranchLemma &lemma)
{
    LemmaKind kind;
    if (vertex_lemma_) {
        lemma = std::move(vertex_lemma_->lemma);
        kind = vertex_lemma_->kind;
        vertex_lemma_.reset();
    } else {
        kind = read_lemma(lemma);
    }
    switch (kind) {
    case LemmaKind::None:
        return true;
    case LemmaKind::Normal:
        ++num_normal_lemmas_;
        break;
    case LemmaKind::Cut:
        ++num_cuts_;
        ++num_extended_lemmas_;
        break;
    case LemmaKind::Pin:
        pin_splits_.emplace_back(lemma.term, lemma.floor);
        ++num_extended_lemmas_;
        break;
    case LemmaKind::Extended:
        ++num_extended_lemmas_;
        break;
    }
    return false;
}

Solver::LemmaKind Solver::read_lemma(BranchLemma &lemma)
{
    // A lemma holds without premises: no variable counts as an integer by
    // an equality the search may retract.
    pinned_reals_.clear();
    pin_sources_.clear();
    const int x = pick_violated();
    if (x == 0) {
        return LemmaKind::None;
    }
    if (row_splits() && find_bounded_row_split(lemma)) {
        return LemmaKind::Extended;
    }
    split_pins_ = false;
    if (proofs_enabled_ && bounded_row_lemmas_ && find_tied_row_split(lemma)) {
        return split_pins_ ? LemmaKind::Pin : LemmaKind::Extended;
    }
    // Before the cuts: a strip over free rationals leaves no tight
    // constraints to refute, and a cut read at a vertex far out along it
    // moves the vertex one step.
    if (projected_row_splits_ && find_projected_row_split(lemma)) {
        return LemmaKind::Extended;
    }
    lemma.term = la::LinearCombination();
    Number value;
    if (cuts_mode_ != 0 && !proofs_enabled_ && find_cut(simplex_, slacks_, lemma.term, value)) {
        lemma.var = 0;
        lemma.floor = la::floor(value);
        return LemmaKind::Cut;
    }
    lemma.term = la::LinearCombination();
    lemma.var = x;
    simplex_.get_floor(x, lemma.floor);
    return LemmaKind::Normal;
}

Solver::HeldBounds Solver::implied_bounds() const
{
    HeldBounds out;
    if (simplex_.deduction_level_ == 0) {
        return out;
    }
    for (const auto &entry : simplex_.constraint_stack_) {
        // an applied bound names its variable; one left off does not
        if (entry.var > 0) {
            continue;
        }
        const la::BoundConstraint *rec = simplex_.find_constraint(entry.index);
        if (!rec || !(rec->flags & la::BoundConstraint::IMPLIED) || (rec->flags & la::BoundConstraint::INACTIVE)) {
            continue;
        }
        const int kind = rec->kind();
        if (kind != la::LOWER && kind != la::UPPER && kind != la::EQUAL) {
            continue;
        }
        auto [it, fresh] = out.try_emplace(rec->var, BoundValue::MINUS_INF, BoundValue::PLUS_INF);
        auto &[lo, hi] = it->second;
        if (kind != la::UPPER && BoundValue::compare(lo, rec->bound) < 0) {
            lo = rec->bound;
        }
        if (kind != la::LOWER && BoundValue::compare(rec->bound, hi) < 0) {
            hi = rec->bound;
        }
    }
    return out;
}

void Solver::held_bounds(const HeldBounds &implied, int v, BoundValue &lo, BoundValue &hi) const
{
    simplex_.get_lower_bound(v, lo);
    simplex_.get_upper_bound(v, hi);
    const auto it = implied.find(v);
    if (it == implied.end()) {
        return;
    }
    if (BoundValue::compare(lo, it->second.first) < 0) {
        lo = it->second.first;
    }
    if (BoundValue::compare(it->second.second, hi) < 0) {
        hi = it->second.second;
    }
}

bool Solver::find_bounded_row_split(BranchLemma &lemma)
{
    if (is_integral()) {
        return false;
    }
    const HeldBounds implied = implied_bounds();
    const std::unordered_set<int> violated(violated_vars_.begin(), violated_vars_.end());
    std::unordered_set<int> seen;
    Number best_range;
    bool found = false;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0 || !seen.insert(v).second || !slacks_.has_slack(v) || !has_integer_definition(slacks_, v)) {
            continue;
        }
        BoundValue lo, hi;
        held_bounds(implied, v, lo, hi);
        if (lo.is_infinite() || hi.is_infinite()) {
            continue;
        }
        const la::LinearCombination &def = slacks_.slack_definition(v);
        bool off_integers = false;
        Number scale(1L);
        for (const auto &e : def.entries()) {
            off_integers = off_integers || violated.count(e.var) != 0;
            scale = la::lcm(scale, la::denominator(e.coeff));
        }
        if (!off_integers) {
            continue;
        }
        Number g(0L);
        for (const auto &e : def.entries()) {
            g = la::gcd(g, la::mul(e.coeff, scale));
        }
        // t = f * v has coprime integer coefficients (f > 0); its bounds
        // rounded inwards, strict ones a step further.
        const Number f = la::div(scale, g);
        const Number low_c = la::mul(lo.c(), f), high_c = la::mul(hi.c(), f);
        Number low = lo.k().sign() > 0 ? la::floor(low_c) : la::ceil(low_c);
        if (lo.k().sign() > 0) {
            low += 1L;
        }
        const Number high = hi.k().sign() < 0 ? la::ceil(high_c) - 1L : la::floor(high_c);
        Number range = high;
        range -= low;
        if (range.sign() <= 0 || Number(max_row_split_range) < range || (found && !(range < best_range))) {
            continue;
        }
        BoundValue value;
        simplex_.get_value(v, value);
        // The bound value nearer the row's value goes off first.
        Number twice = la::mul(value.c(), Number(2L));
        twice *= f;
        Number ends = low;
        ends += high;
        found = true;
        best_range = range;
        lemma.var = 0;
        lemma.from_row = true;
        lemma.term = la::LinearCombination();
        for (const auto &e : def.entries()) {
            lemma.term.add(la::mul(e.coeff, f), e.var);
        }
        lemma.floor = ends < twice ? high - 1L : low;
    }
    return found;
}

namespace {

// The first rational variable of a combination, 0 for none.
int first_rational(const la::LinearCombination &lc, const std::function<bool(int)> &is_integer)
{
    for (const auto &e : lc.entries()) {
        if (!e.coeff.is_zero() && !is_integer(e.var)) {
            return e.var;
        }
    }
    return 0;
}

} // namespace

bool Solver::eliminate_rationals(const la::LinearCombination &def, int r, const std::vector<EqualityRow> &ties,
                                 std::size_t first, std::vector<std::pair<std::size_t, Number>> &used,
                                 la::LinearCombination &rest) const
{
    // A depth-first search over the ties: the first rational variable left
    // goes out through each unused tie that names it, fewest rational
    // variables first (a variable fixed to a constant brings in no other),
    // within a small budget of steps.
    const std::function<bool(int)> is_integer = [this](int v) { return is_integer_var(v); };
    std::vector<std::size_t> rationals(ties.size(), 0);
    for (std::size_t i = 0; i < ties.size(); ++i) {
        for (const auto &e : ties[i].def.entries()) {
            rationals[i] += !e.coeff.is_zero() && !is_integer_var(e.var);
        }
    }
    std::vector<bool> taken(ties.size(), false);
    int budget = 64;
    used.clear();
    const std::function<bool(const la::LinearCombination &, int, std::size_t)> search =
        [&](const la::LinearCombination &lc, int x, std::size_t tie) {
            if (--budget < 0) {
                return false;
            }
            const Number m = la::div(lc.coeff(x), ties[tie].def.coeff(x));
            la::LinearCombination next = lc;
            next.add_multiple(ties[tie].def, la::negate(m));
            used.emplace_back(tie, m);
            taken[tie] = true;
            const int y = first_rational(next, is_integer);
            if (y == 0) {
                rest = std::move(next);
                return true;
            }
            if (used.size() < 6) {
                std::vector<std::size_t> options;
                for (std::size_t i = 0; i < ties.size(); ++i) {
                    if (!taken[i] && !ties[i].def.coeff(y).is_zero()) {
                        options.push_back(i);
                    }
                }
                std::stable_sort(options.begin(), options.end(),
                                 [&](std::size_t a, std::size_t b) { return rationals[a] < rationals[b]; });
                for (std::size_t i : options) {
                    if (search(next, y, i)) {
                        return true;
                    }
                }
            }
            used.pop_back();
            taken[tie] = false;
            return false;
        };
    return search(def, r, first);
}

bool Solver::find_tied_row_split(BranchLemma &lemma)
{
    // The equality constraints; those with a literal to name can be a
    // lemma's premise.
    std::vector<EqualityRow> ties = asserted_equalities();
    if (ties.empty()) {
        return false;
    }
    const auto named = [this](const EqualityRow &row) {
        return literal_of_ && std::all_of(row.sources.begin(), row.sources.end(),
                                          [this](int index) { return literal_of_(index) != 0; });
    };
    std::unordered_set<int> seen;
    Number best_range;
    bool found = false;
    std::vector<std::pair<std::size_t, Number>> used;
    la::LinearCombination rest;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0 || !seen.insert(v).second || !slacks_.has_slack(v)) {
            continue;
        }
        BoundValue lo, hi, value;
        simplex_.get_lower_bound(v, lo);
        simplex_.get_upper_bound(v, hi);
        if (lo.is_infinite() || hi.is_infinite() || !simplex_.get_value(v, value)) {
            continue;
        }
        const la::LinearCombination &def = slacks_.slack_definition(v);
        int r = 0;
        for (const auto &e : def.entries()) {
            if (!is_integer_var(e.var)) {
                r = e.var;
                break;
            }
        }
        if (r == 0) {
            continue;
        }
        for (std::size_t t = 0; t < ties.size(); ++t) {
            if (ties[t].def.coeff(r).is_zero() || !eliminate_rationals(def, r, ties, t, used, rest)) {
                continue;
            }
            // def - sum m_i * tie_i holds integer variables only: under the
            // ties, f * def = f * (def - sum m_i * tie_i) + f * sum m_i *
            // value_i, an integer when f clears the denominators of the
            // integer parts of def and of each m_i * tie_i, and of the
            // sum of the m_i * value_i.
            Number tied_value(0L);
            for (const auto &[i, m] : used) {
                tied_value += la::mul(m, ties[i].value);
            }
            Number f = la::denominator(tied_value);
            for (const auto &e : def.entries()) {
                if (is_integer_var(e.var)) {
                    f = la::lcm(f, la::denominator(e.coeff));
                }
            }
            for (const auto &[i, m] : used) {
                for (const auto &e : ties[i].def.entries()) {
                    if (is_integer_var(e.var)) {
                        f = la::lcm(f, la::denominator(la::mul(m, e.coeff)));
                    }
                }
            }
            // Its value must be off the integers, or the split would not
            // cut the point off.
            const Number at = la::mul(value.c(), f);
            const int k = value.k().sign();
            if (at.is_integer() && k == 0) {
                // f * def is an integer here, but the integer part alone,
                // def - sum m_i * tie_i, may still be off the integers: its
                // value is def's less the sum of m_i times the values
                Number rest_value = value.c();
                rest_value -= tied_value;
                if (split_integer_part(rest, rest_value, lemma)) {
                    return true;
                }
                if (BoundValue::compare(lo, hi) == 0 && pin_integer_part(rest, rest_value, lemma)) {
                    return true;
                }
                if (bound_integer_part(rest, lo, hi, tied_value, lemma)) {
                    return true;
                }
                continue;
            }
            // Off the integers: the integer part alone, def - sum m_i *
            // tie_i, is off them too wherever the ties hold (the tied value
            // times f is an integer), and its split holds without premises.
            // A split over the tied rationals instead holds only under the
            // ties, and the branches along such rows need not converge.
            if (k == 0) {
                Number rest_value = value.c();
                rest_value -= tied_value;
                if (bound_integer_part(rest, lo, hi, tied_value, lemma) ||
                    split_integer_part(rest, rest_value, lemma)) {
                    return true;
                }
            }
            if (!std::all_of(used.begin(), used.end(), [&](const auto &u) { return named(ties[u.first]); })) {
                continue;
            }
            const Number lc = la::mul(lo.c(), f), hc = la::mul(hi.c(), f);
            Number low = lo.k().sign() > 0 ? la::floor(lc) : la::ceil(lc);
            if (lo.k().sign() > 0) {
                low += 1L;
            }
            const Number high = hi.k().sign() < 0 ? la::ceil(hc) - 1L : la::floor(hc);
            Number range = high;
            range -= low;
            // An empty range (no integer value at all) splits best, and
            // fewer premises break a tie.
            const bool better =
                !found || range < best_range || (range.equals(best_range) && used.size() < lemma.premises.size());
            if (Number(max_row_split_range) < range || !better) {
                continue;
            }
            found = true;
            best_range = range;
            lemma.var = 0;
            lemma.from_row = true;
            lemma.term = la::LinearCombination();
            for (const auto &e : def.entries()) {
                lemma.term.add(la::mul(e.coeff, f), e.var);
            }
            lemma.premises.clear();
            for (const auto &[i, m] : used) {
                TiePremise p;
                p.index = ties[i].sources[0];
                p.second = ties[i].sources.size() > 1 ? ties[i].sources[1] : 0;
                const Number fm = la::mul(f, m);
                for (const auto &e : ties[i].def.entries()) {
                    if (!is_integer_var(e.var)) {
                        p.part.add(la::mul(e.coeff, fm), e.var);
                    }
                }
                p.value = la::mul(ties[i].value, fm);
                lemma.premises.push_back(std::move(p));
            }
            lemma.floor = la::floor(at);
            if (at.is_integer() && k < 0) {
                lemma.floor -= 1L;
            }
        }
    }
    return found;
}

bool Solver::pin_integer_part(const la::LinearCombination &part, const Number &value, BranchLemma &lemma)
{
    // t = g * part, with integer coefficients over integer variables, has
    // the integer value at = g * value wherever the row and its tie hold.
    // The two splits at that value give t a bound on each side; once both
    // hold, t = at is an integer equality that the elimination of
    // equalities combines with the others (a parity the tie alone does not
    // show, say), where branching on single variables would walk off
    // along the rows without end.
    Number g;
    la::LinearCombination t = integer_multiple(part, g);
    if (t.empty()) {
        return false;
    }
    const Number at = la::mul(value, g);
    // The bounds asserted on t so far, on a variable or a slack that is a
    // multiple of t.
    bool low_held = false, high_held = false;
    for_each_multiple(t, [&](int v, const Number &ratio) {
        BoundValue lo, hi;
        simplex_.get_lower_bound(v, lo);
        simplex_.get_upper_bound(v, hi);
        // v = ratio * t: v's bounds over ratio, sides swapped when negative
        const Number v_at = la::mul(at, ratio);
        const bool positive = ratio.sign() > 0;
        const BoundValue &below = positive ? lo : hi, &above = positive ? hi : lo;
        if (!below.is_infinite() && below.k().is_zero() && below.c().equals(v_at)) {
            low_held = true;
        }
        if (!above.is_infinite() && above.k().is_zero() && above.c().equals(v_at)) {
            high_held = true;
        }
    });
    if (low_held && high_held) {
        return false;
    }
    // t <= at - 1 or t >= at first, then t <= at or t >= at + 1
    Number floor = at;
    if (!low_held) {
        floor -= 1L;
    }
    // The point satisfies either split, so the search makes no progress
    // from one made before: each is made once.
    for (const auto &[term, at_floor] : pin_splits_) {
        if (term.equals(t) && at_floor.equals(floor)) {
            return false;
        }
    }
    split_pins_ = true;
    lemma.var = 0;
    lemma.from_row = true;
    lemma.premises.clear();
    lemma.term = std::move(t);
    lemma.floor = floor;
    return true;
}

bool Solver::bound_integer_part(const la::LinearCombination &part, const BoundValue &lo, const BoundValue &hi,
                                const Number &tied_value, BranchLemma &lemma)
{
    // Under the ties part = row - tied_value, so t = g * part (integer
    // coefficients over integer variables) lies within the row's bounds
    // moved by the tied value and scaled by g, rounded inwards: each side
    // is a split that holds without premises, and once both are asserted t
    // is a bounded integer row that the elimination of equalities combines
    // with the integer equalities (a residue the ties alone do not show).
    Number g;
    la::LinearCombination t = integer_multiple(part, g);
    if (t.empty() || lo.is_infinite() || hi.is_infinite()) {
        return false;
    }
    Number lc = lo.c(), hc = hi.c();
    lc -= tied_value;
    hc -= tied_value;
    lc = la::mul(lc, g);
    hc = la::mul(hc, g);
    Number low = lo.k().sign() > 0 ? la::floor(lc) : la::ceil(lc);
    if (lo.k().sign() > 0) {
        low += 1L;
    }
    const Number high = hi.k().sign() < 0 ? la::ceil(hc) - 1L : la::floor(hc);
    // The bounds asserted on t so far, on a variable or a slack that is a
    // multiple of t.
    bool low_held = false, high_held = false;
    for_each_multiple(t, [&](int v, const Number &ratio) {
        BoundValue vlo, vhi;
        simplex_.get_lower_bound(v, vlo);
        simplex_.get_upper_bound(v, vhi);
        // v = ratio * t: t's bounds are v's over ratio, sides swapped when
        // negative (a strict bound only strengthens them)
        const bool positive = ratio.sign() > 0;
        const BoundValue &below = positive ? vlo : vhi, &above = positive ? vhi : vlo;
        if (!below.is_infinite() && !(la::div(below.c(), ratio) < low)) {
            low_held = true;
        }
        if (!above.is_infinite() && !(high < la::div(above.c(), ratio))) {
            high_held = true;
        }
    });
    // t <= low - 1 or t >= low first, then t <= high or t >= high + 1
    Number floor = high;
    if (!low_held) {
        floor = low;
        floor -= 1L;
    } else if (high_held) {
        return false;
    }
    // The point satisfies either split, so each is made once.
    for (const auto &[term, at_floor] : pin_splits_) {
        if (term.equals(t) && at_floor.equals(floor)) {
            return false;
        }
    }
    split_pins_ = true;
    lemma.var = 0;
    lemma.from_row = true;
    lemma.premises.clear();
    lemma.term = std::move(t);
    lemma.floor = floor;
    return true;
}

bool Solver::split_integer_part(const la::LinearCombination &part, const Number &value, BranchLemma &lemma) const
{
    // t = g * part with integer coefficients over integer variables is an
    // integer, so t <= floor(g * value) or t >= floor(g * value) + 1 holds
    // without premises and cuts off a point where g * value is not one
    Number g;
    la::LinearCombination t = integer_multiple(part, g);
    const Number at = la::mul(value, g);
    if (at.is_integer()) {
        return false;
    }
    lemma.var = 0;
    lemma.from_row = true;
    lemma.premises.clear();
    lemma.term = std::move(t);
    if (lemma.term.empty()) {
        return false;
    }
    lemma.floor = la::floor(at);
    return true;
}

void Solver::for_each_multiple(const la::LinearCombination &t,
                               const std::function<void(int, const Number &)> &visit) const
{
    const int first_var = t.entries().front().var;
    const Number first_coeff = t.entries().front().coeff;
    la::LinearCombination single;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0) {
            continue;
        }
        if (!slacks_.has_slack(v)) {
            single = la::LinearCombination();
            single.add(Number(1L), v);
        }
        const la::LinearCombination &def = slacks_.has_slack(v) ? slacks_.slack_definition(v) : single;
        const Number c = def.coeff(first_var);
        if (c.is_zero() || def.entries().size() != t.entries().size()) {
            continue;
        }
        const Number ratio = la::div(c, first_coeff);
        bool multiple = true;
        for (const auto &e : t.entries()) {
            multiple = multiple && def.coeff(e.var).equals(la::mul(e.coeff, ratio));
        }
        if (multiple) {
            visit(v, ratio);
        }
    }
}

la::LinearCombination Solver::integer_multiple(const la::LinearCombination &part, Number &g) const
{
    g = Number(1L);
    for (const auto &e : part.entries()) {
        if (!e.coeff.is_zero()) {
            assert(is_integer_var(e.var));
            g = la::lcm(g, la::denominator(e.coeff));
        }
    }
    la::LinearCombination t;
    for (const auto &e : part.entries()) {
        if (!e.coeff.is_zero()) {
            t.add(la::mul(e.coeff, g), e.var);
        }
    }
    return t;
}

la::LaProof *Solver::simplex_proof() const
{
    la::LaProof *p = proofs_enabled_ ? simplex_.conflict_proof_ : nullptr;
    if (p) {
        p->add_ref();
    }
    return p;
}

void Solver::set_conflict(const std::vector<int> &c, la::LaProof *proof)
{
    conflict_ = c;
    la::release_proof(conflict_proof_);
    conflict_proof_ = proof;
}

la::LaProof *Solver::take_conflict_proof()
{
    la::LaProof *p = conflict_proof_;
    conflict_proof_ = nullptr;
    return p;
}

std::vector<Solver::EqualityRow> Solver::asserted_equalities() const
{
    std::vector<EqualityRow> rows;
    std::set<int> seen;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0 || !seen.insert(v).second) {
            continue;
        }
        BoundValue lo, hi;
        simplex_.get_lower_bound(v, lo);
        simplex_.get_upper_bound(v, hi);
        if (lo.is_infinite() || BoundValue::compare(lo, hi) != 0 || !lo.k().is_zero()) {
            continue;
        }
        EqualityRow row;
        if (slacks_.has_slack(v)) {
            row.def = slacks_.slack_definition(v);
        } else {
            row.def.add(Number(1L), v);
        }
        if (row.def.empty()) {
            continue;
        }
        row.value = lo.c();
        // An equality constraint holds both bounds alone, whichever
        // constraints the simplex took them from.
        const int l = simplex_.lower_constraint(v), u = simplex_.upper_constraint(v);
        const auto is_equality = [this](int index) {
            const la::BoundConstraint *c = simplex_.find_constraint(index);
            return c && c->kind() == la::EQUAL;
        };
        if (l == u || is_equality(l)) {
            row.sources = {l};
        } else if (is_equality(u)) {
            row.sources = {u};
        } else {
            row.sources = {l, u};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool Solver::eliminate_equalities()
{
    using Row = EqualityRow;
    std::vector<Row> rows = asserted_equalities();
    if (!exact_steps()) {
        pin_integral_reals(rows);
    }
    // Those over integers; the others, as def - value = 0, may take the
    // rational variables out of other constraints.
    std::vector<la::LinearCombination> inputs;
    std::vector<std::vector<int>> sources(1);
    std::vector<EqualityRow> rational;
    for (Row &row : rows) {
        bool all_int = true;
        Number scale(1L);
        for (const auto &e : row.def.entries()) {
            all_int = all_int && counts_as_integer(e.var);
            scale = la::lcm(scale, la::denominator(e.coeff));
        }
        if (!all_int) {
            if (!exact_steps()) {
                row.def.add_constant(la::negate(row.value));
                rational.push_back(std::move(row));
            }
            continue;
        }
        scale = la::lcm(scale, la::denominator(row.value));
        row.def.add_constant(la::negate(row.value));
        row.def.scale(scale);
        sources.push_back(std::move(row.sources));
        inputs.push_back(std::move(row.def));
    }
    if (!exact_steps()) {
        implied_integer_equalities(rational, inputs, sources);
    }
    bool same = eq_solved_ && inputs.size() == eq_inputs_.size() && rational.size() == rational_eqs_.size();
    for (std::size_t i = 0; same && i < inputs.size(); ++i) {
        same = inputs[i].equals(eq_inputs_[i]) && sources[i + 1] == eq_sources_[i + 1];
    }
    for (std::size_t i = 0; same && i < rational.size(); ++i) {
        same = rational[i].def.equals(rational_eqs_[i].def) && rational[i].sources == rational_eqs_[i].sources;
    }
    if (same) {
        return true;
    }
    rational_eqs_ = std::move(rational);
    // A different system: the rewritings made through the old one are stale.
    subst_cache_.clear();
    tightenings_.clear();
    subst_positions_.clear();
    eq_tableau_.reset();
    eq_solved_ = false;
    eq_inputs_ = std::move(inputs);
    eq_sources_ = std::move(sources);
    for (std::size_t i = 0; i < eq_inputs_.size(); ++i) {
        eq_tableau_.add_equation(static_cast<int>(i + 1), eq_inputs_[i]);
    }
    if (eq_inputs_.empty() || eq_tableau_.solve()) {
        eq_solved_ = true;
        return true;
    }
    std::set<int> c;
    for (int id : eq_tableau_.conflict()) {
        c.insert(eq_sources_[id].begin(), eq_sources_[id].end());
    }
    la::LaProof *proof = exact_steps() ? equality_conflict_proof() : nullptr;
    // The failed elimination leaves no solved form to substitute with.
    eq_tableau_.reset();
    eq_inputs_.clear();
    if (exact_steps()) {
        if (!proof) {
            // No refutation to show for it: the branch and bound decides.
            return true;
        }
        // The conflict is what the refutation uses.
        c.clear();
        for (const auto &e : static_cast<LaZEqSubProof *>(proof)->equations) {
            c.insert(e.index);
            if (e.upper != 0) {
                c.insert(e.upper);
            }
        }
    }
    ++num_eq_conflicts_;
    set_conflict(std::vector<int>(c.begin(), c.end()), proof);
    return false;
}

void Solver::implied_integer_equalities(const std::vector<EqualityRow> &rational,
                                        std::vector<la::LinearCombination> &out,
                                        std::vector<std::vector<int>> &sources) const
{
    const std::function<bool(int)> is_integer = [this](int v) { return counts_as_integer(v); };
    // def (over integer variables) = value as an equation with integer
    // coefficients and constant (none when nothing is left of def).
    const auto emit = [&](la::LinearCombination def, const Number &value, std::vector<int> from) {
        Number scale(1L);
        bool any = false;
        for (const auto &e : def.entries()) {
            any = any || !e.coeff.is_zero();
            scale = la::lcm(scale, la::denominator(e.coeff));
        }
        if (!any) {
            return; // 0 = c is the simplex's to refute
        }
        scale = la::lcm(scale, la::denominator(value));
        def.clear_constant();
        def.scale(scale);
        def.add_constant(la::negate(la::mul(value, scale)));
        std::sort(from.begin(), from.end());
        from.erase(std::unique(from.begin(), from.end()), from.end());
        out.push_back(std::move(def));
        sources.push_back(std::move(from));
    };
    const auto constant_of = [](const la::LinearCombination &lc) {
        return lc.has_constant() ? lc.constant() : Number(0L);
    };
    std::vector<EqualityRow> pivots;
    std::vector<int> pivot_vars;
    // Coefficients touched, a bound on the work on many dense rows (the
    // equalities derived within it are implied all the same).
    std::size_t budget = 200000;
    const auto reduce = [&](EqualityRow &row) {
        for (std::size_t i = 0; i < pivots.size(); ++i) {
            const Number b = row.def.coeff(pivot_vars[i]);
            if (b.is_zero()) {
                continue;
            }
            if (budget < row.def.size() + pivots[i].def.size()) {
                return false;
            }
            budget -= row.def.size() + pivots[i].def.size();
            row.def.add_multiple(pivots[i].def, la::negate(la::div(b, pivots[i].def.coeff(pivot_vars[i]))));
            row.sources.insert(row.sources.end(), pivots[i].sources.begin(), pivots[i].sources.end());
        }
        return true;
    };
    // Each rational variable goes out through the first equality that
    // names it; an equality left without one is over integers.
    for (const EqualityRow &eq : rational) {
        EqualityRow row = eq;
        if (!reduce(row)) {
            return;
        }
        const int r = first_rational(row.def, is_integer);
        if (r == 0) {
            emit(row.def, la::negate(constant_of(row.def)), row.sources);
            continue;
        }
        pivots.push_back(std::move(row));
        pivot_vars.push_back(r);
    }
    // A constraint bounded on both sides whose row, over integers once the
    // equalities took its rational variables out, has one integer value
    // only between its bounds.
    std::set<int> seen;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0 || !seen.insert(v).second || !slacks_.has_slack(v)) {
            continue;
        }
        BoundValue lo, hi;
        simplex_.get_lower_bound(v, lo);
        simplex_.get_upper_bound(v, hi);
        if (lo.is_infinite() || hi.is_infinite() || BoundValue::compare(lo, hi) == 0) {
            continue;
        }
        EqualityRow row;
        row.def = slacks_.slack_definition(v);
        row.def.clear_head();
        row.sources = {simplex_.lower_constraint(v), simplex_.upper_constraint(v)};
        if (!reduce(row)) {
            return;
        }
        if (first_rational(row.def, is_integer) != 0) {
            continue;
        }
        Number scale(1L);
        for (const auto &e : row.def.entries()) {
            scale = la::lcm(scale, la::denominator(e.coeff));
        }
        Number g(0L);
        for (const auto &e : row.def.entries()) {
            g = la::gcd(g, la::mul(e.coeff, scale));
        }
        if (g.is_zero()) {
            continue;
        }
        // f * (row less its constant) has coprime integer coefficients
        // (f > 0); its bounds rounded inwards, strict ones a step further.
        const Number f = la::div(scale, g);
        Number low_c = lo.c(), high_c = hi.c();
        low_c -= constant_of(row.def);
        high_c -= constant_of(row.def);
        low_c *= f;
        high_c *= f;
        Number low = lo.k().sign() > 0 ? la::floor(low_c) : la::ceil(low_c);
        if (lo.k().sign() > 0) {
            low += 1L;
        }
        const Number high = hi.k().sign() < 0 ? la::ceil(high_c) - 1L : la::floor(high_c);
        if (high < low) {
            // No integer value between the bounds: t = low and t = high
            // both rest on the same constraints, and the elimination
            // refutes the pair (a branch and bound would walk along the
            // rationals instead, the relaxation holding a strip of
            // non-integer values without end).
            row.def.clear_constant();
            row.def.scale(f);
            emit(row.def, low, row.sources);
            emit(row.def, high, row.sources);
            continue;
        }
        if (!low.equals(high)) {
            continue;
        }
        row.def.clear_constant();
        row.def.scale(f);
        emit(row.def, low, row.sources);
    }
}

int Solver::integral_tie(const EqualityRow &row) const
{
    int r = 0;
    Number a;
    for (const auto &e : row.def.entries()) {
        if (counts_as_integer(e.var)) {
            continue;
        }
        if (r != 0) {
            return 0;
        }
        r = e.var;
        a = e.coeff;
    }
    if (r == 0 || !la::div(row.value, a).is_integer()) {
        return 0;
    }
    for (const auto &e : row.def.entries()) {
        if (e.var != r && !la::div(e.coeff, a).is_integer()) {
            return 0;
        }
    }
    return r;
}

void Solver::pin_integral_reals(const std::vector<EqualityRow> &rows)
{
    // A rational variable tied to integers takes integer values only; so
    // may the next one through it.
    for (bool found = true; found;) {
        found = false;
        for (const EqualityRow &row : rows) {
            const int r = integral_tie(row);
            if (r == 0) {
                continue;
            }
            pinned_reals_.insert(r);
            pin_sources_.insert(pin_sources_.end(), row.sources.begin(), row.sources.end());
            found = true;
        }
    }
}

namespace {

// Rational multipliers y of the integer equations in_i(x) + k_i = 0 such
// that sum(y_i * in_i) has integer coefficients and sum(y_i * k_i) is not an
// integer: the proof that they have no integer solution. False when there
// is none (the equations have an integer solution or no rational one).
// Integer column operations bring the system to lower-triangular form; the
// solution of each pivot row is a combination of the rows, and the first
// one that is not integral is the certificate.
bool diophantine_certificate(const std::vector<const la::LinearCombination *> &eqs, std::vector<Number> &y)
{
    std::map<int, std::size_t> col_of;
    for (const auto *e : eqs) {
        for (const auto &en : e->entries()) {
            col_of.emplace(en.var, col_of.size());
        }
    }
    const std::size_t m = eqs.size(), n = col_of.size();
    std::vector<std::vector<Number>> a(m, std::vector<Number>(n, Number(0L)));
    std::vector<Number> b(m, Number(0L));
    for (std::size_t r = 0; r < m; ++r) {
        for (const auto &en : eqs[r]->entries()) {
            a[r][col_of[en.var]] = en.coeff;
        }
        b[r] = la::negate(eqs[r]->constant());
    }
    std::vector<bool> is_pivot(n, false);
    std::vector<std::pair<std::size_t, std::size_t>> pivots;
    std::vector<std::vector<Number>> ys;
    for (std::size_t r = 0; r < m; ++r) {
        std::size_t p = n;
        for (;;) {
            p = n;
            for (std::size_t c = 0; c < n; ++c) {
                if (!is_pivot[c] && !a[r][c].is_zero() && (p == n || la::abs(a[r][c]) < la::abs(a[r][p]))) {
                    p = c;
                }
            }
            bool reduced = true;
            for (std::size_t c = 0; p != n && c < n; ++c) {
                if (c == p || is_pivot[c] || a[r][c].is_zero()) {
                    continue;
                }
                const Number q = la::floor(la::div(a[r][c], a[r][p]));
                for (std::size_t i = 0; i < m; ++i) {
                    if (!a[i][p].is_zero()) {
                        a[i][c] -= la::mul(q, a[i][p]);
                    }
                }
                reduced = reduced && a[r][c].is_zero();
            }
            if (reduced) {
                break;
            }
        }
        if (p == n) {
            continue; // a combination of the rows before
        }
        std::vector<Number> yk(m, Number(0L));
        yk[r] = Number(1L);
        for (std::size_t i = 0; i < pivots.size(); ++i) {
            const Number &f = a[r][pivots[i].second];
            if (f.is_zero()) {
                continue;
            }
            for (std::size_t j = 0; j < m; ++j) {
                if (!ys[i][j].is_zero()) {
                    yk[j] -= la::mul(f, ys[i][j]);
                }
            }
        }
        Number z(0L);
        for (std::size_t j = 0; j < m; ++j) {
            yk[j] = la::div(yk[j], a[r][p]);
            z += la::mul(yk[j], b[j]);
        }
        if (!z.is_integer()) {
            y = std::move(yk);
            return true;
        }
        is_pivot[p] = true;
        pivots.emplace_back(r, p);
        ys.push_back(std::move(yk));
    }
    return false;
}

} // namespace

la::LaProof *Solver::equality_conflict_proof() const
{
    // The equalities the tableau names first, all of them when those alone
    // give no certificate.
    std::vector<int> ids = eq_tableau_.conflict();
    std::vector<Number> y;
    auto certify = [&]() {
        std::vector<const la::LinearCombination *> eqs;
        for (int id : ids) {
            eqs.push_back(&eq_inputs_[id - 1]);
        }
        return diophantine_certificate(eqs, y);
    };
    if (!certify()) {
        ids.clear();
        for (std::size_t i = 1; i <= eq_inputs_.size(); ++i) {
            ids.push_back(static_cast<int>(i));
        }
        if (!certify()) {
            return nullptr;
        }
    }
    std::vector<LaZEqSubProof::Equation> eqs;
    for (std::size_t j = 0; j < ids.size(); ++j) {
        if (y[j].is_zero()) {
            continue;
        }
        eqs.emplace_back();
        if (!equation_of_tag(ids[j], y[j], eqs.back())) {
            return nullptr;
        }
    }
    return new LaZEqSubProof(std::move(eqs));
}

bool Solver::equation_of_tag(int tag, const Number &mult, LaZEqSubProof::Equation &out) const
{
    const la::LinearCombination &in = eq_inputs_[tag - 1];
    const std::vector<int> &src = eq_sources_[tag];
    const la::BoundConstraint *rec = simplex_.find_constraint(src[0]);
    if (in.empty() || !rec) {
        return false;
    }
    // The input is s * (definition - bound): the constraint's multiplier is
    // s times the input's.
    const auto &first = in.entries().front();
    const Number def_coeff =
        slacks_.has_slack(rec->var) ? slacks_.slack_definition(rec->var).coeff(first.var) : Number(1L);
    if (def_coeff.is_zero()) {
        return false;
    }
    out.index = src[0];
    out.upper = src.size() > 1 ? src[1] : 0;
    out.coeff = la::mul(mult, la::div(first.coeff, def_coeff));
    return true;
}

bool Solver::find_branch(int &x, int &diseq, Number &low, Number &high)
{
    diseq = 0;
    x = pick_violated();
    if (x != 0) {
        simplex_.get_floor(x, low);
        high = low;
        high += 1L;
        return true;
    }
    // An integer disequality sitting on its value splits into both sides.
    for (int i : simplex_.diseqs_) {
        const la::BoundConstraint *rec = simplex_.find_constraint(i);
        BoundValue val;
        simplex_.get_value(rec->var, val);
        if (BoundValue::compare(val, rec->bound) == 0 && has_integer_definition(slacks_, rec->var)) {
            x = rec->var;
            diseq = i;
            low = rec->bound.c();
            low -= 1L;
            high = rec->bound.c();
            high += 1L;
            return true;
        }
    }
    return false;
}

bool Solver::find_cut(const la::Solver &simplex, const la::SlackTable &slacks, la::LinearCombination &term,
                      Number &value)
{
    cut_tableau_.reset();
    std::vector<la::LinearCombination> rows;
    std::set<int> seen;
    Number alpha(0L);
    long count = 0;
    for (const auto &entry : simplex.constraint_stack_) {
        const la::BoundConstraint *rec = simplex.find_constraint(entry.index);
        if (!rec || !seen.insert(entry.index).second || rec->kind() == la::DISEQ ||
            (rec->flags & la::BoundConstraint::INACTIVE) || !rec->bound.k().is_zero() ||
            !has_integer_definition(slacks, rec->var)) {
            continue;
        }
        la::LinearCombination row =
            slacks.has_slack(rec->var) ? slacks.slack_definition(rec->var) : la::LinearCombination();
        if (!slacks.has_slack(rec->var)) {
            row.add(Number(1L), rec->var);
        }
        row.add_constant(la::negate(rec->bound.c()));
        row.scale(la::denominator(rec->bound.c()));
        ++count;
        for (const auto &e : row.entries()) {
            Number a = la::abs(e.coeff);
            if (alpha < a) {
                alpha = a;
            }
        }
        BoundValue val;
        simplex.get_value(rec->var, val);
        if (BoundValue::compare(val, rec->bound) == 0) {
            rows.push_back(row);
            cut_tableau_.add_equation(static_cast<int>(rows.size()), row);
        }
    }
    alpha *= Number(100L * count);
    if (rows.empty() || cut_tableau_.solve()) {
        return false;
    }
    la::LinearCombination proof;
    const auto &ids = cut_tableau_.conflict();
    const auto &mult = cut_tableau_.conflict_multipliers();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        proof.add_multiple(rows[ids[i] - 1], mult[i]);
    }
    Number g(0L);
    for (const auto &e : proof.entries()) {
        if (!e.coeff.is_integer()) {
            return false;
        }
        g = la::gcd(g, e.coeff);
    }
    if (g.is_zero()) {
        return false;
    }
    term = la::LinearCombination();
    for (const auto &e : proof.entries()) {
        Number a = la::div(e.coeff, g);
        if (alpha < la::abs(a)) {
            return false;
        }
        term.add(a, e.var);
    }
    value = la::div(la::negate(proof.constant()), g);
    return !value.is_integer();
}

bool Solver::has_integer_definition(const la::SlackTable &slacks, int var) const
{
    if (!slacks.has_slack(var)) {
        return counts_as_integer(var);
    }
    for (const auto &e : slacks.slack_definition(var).entries()) {
        if (!counts_as_integer(e.var) || !e.coeff.is_integer()) {
            return false;
        }
    }
    return true;
}

void Solver::record_model()
{
    simplex_.build_model({});
    model_ = simplex_.model_values();
}

Solver::Result Solver::bb_node(long limit, int depth, std::vector<int> &conflict, la::LaProof *&proof)
{
    proof = nullptr;
    if (!simplex_.check(false)) {
        conflict = simplex_.conflict_;
        proof = simplex_proof();
        return UNSAT;
    }
    int x = 0, diseq = 0;
    Number k, k1;
    if (!find_branch(x, diseq, k, k1)) {
        record_model();
        return SAT;
    }
    if ((limit > 0 && num_branches_ >= limit) || depth >= max_branch_depth_ ||
        (max_branch_pivots_ > 0 && simplex_.num_pivots() - first_branch_pivot_ > max_branch_pivots_)) {
        return UNDEF;
    }
    ++num_branches_;
    const int ids[2] = {next_index_, next_index_ + 1};
    next_index_ += 2;
    la::LinearCombination cut;
    Number cut_value;
    const bool use_cut =
        cuts_mode_ == 1 && !proofs_enabled_ && diseq == 0 && find_cut(simplex_, slacks_, cut, cut_value);
    if (use_cut) {
        // Branch on the cut term instead of on one variable.
        ++num_cuts_;
        la::Constraint c[2];
        c[0].lhs = c[1].lhs = cut;
        c[0].kind = la::LE;
        c[0].rhs = la::floor(cut_value);
        c[1].kind = la::GE;
        c[1].rhs = la::ceil(cut_value);
        slacks_.tell(simplex_, ids[0], c[0], true);
        slacks_.tell(simplex_, ids[1], c[1], true);
    } else {
        simplex_.add_upper_constraint(ids[0], x, BoundValue::make(k, 0L));
        simplex_.add_lower_constraint(ids[1], x, BoundValue::make(k1, 0L));
    }
    std::vector<int> confl[2];
    la::LaProof *proofs[2] = {nullptr, nullptr};
    Result result = UNSAT;
    for (int side = 0; side < 2; ++side) {
        Result r;
        if (!simplex_.push_constraint(ids[side])) {
            confl[side] = simplex_.conflict_;
            proofs[side] = simplex_proof();
            r = UNSAT;
        } else {
            r = bb_node(limit, depth + 1, confl[side], proofs[side]);
        }
        simplex_.pop_constraint();
        if (r != UNSAT) {
            result = r;
            break;
        }
        if (std::find(confl[side].begin(), confl[side].end(), ids[side]) == confl[side].end()) {
            // This side is refuted without its branch: so is the node.
            conflict = confl[side];
            proof = proofs[side];
            proofs[side] = nullptr;
            break;
        }
        if (side == 1) {
            std::set<int> u(confl[0].begin(), confl[0].end());
            u.insert(confl[1].begin(), confl[1].end());
            u.erase(ids[0]);
            u.erase(ids[1]);
            if (diseq != 0) {
                u.insert(diseq);
            }
            conflict.assign(u.begin(), u.end());
            if (proofs_enabled_) {
                proof = new LaZInternalBBProof(x, k, k1, diseq, ids[0], ids[1], proofs[0], proofs[1]);
                proofs[0] = proofs[1] = nullptr;
            }
        }
    }
    la::release_proof(proofs[0]);
    la::release_proof(proofs[1]);
    if (use_cut) {
        slacks_.forget(ids[1], &simplex_);
        slacks_.forget(ids[0], &simplex_);
    } else {
        simplex_.remove_constraint(ids[1]);
        simplex_.remove_constraint(ids[0]);
    }
    next_index_ -= 2;
    return result;
}

Solver::Result Solver::check_with_branch_and_bound(long limit)
{
    ++num_bb_runs_;
    num_branches_ = 0;
    first_branch_pivot_ = simplex_.num_pivots();
    std::vector<int> c;
    la::LaProof *p = nullptr;
    Result r = bb_node(limit, 0, c, p);
    if (r == SAT) {
        status_ = 4;
    }
    if (r == UNSAT) {
        set_conflict(c, p);
    } else {
        la::release_proof(p);
    }
    return r;
}

Solver::Result Solver::check(long limit, bool branch_here)
{
    pinned_reals_.clear();
    pin_sources_.clear();
    const Result r = check_steps(limit, branch_here);
    if (r == UNSAT && !pin_sources_.empty()) {
        // The integer steps took the pinned variables for integers: their
        // equalities belong to the conflict.
        std::set<int> c(conflict_.begin(), conflict_.end());
        c.insert(pin_sources_.begin(), pin_sources_.end());
        conflict_.assign(c.begin(), c.end());
    }
    return r;
}

Solver::Result Solver::check_steps(long limit, bool branch_here)
{
    if (unproven_derivations_) {
        forget_derivations();
    }
    status_ = 0;
    vertex_lemma_.reset();
    if (!simplex_.check(false)) {
        set_conflict(simplex_.conflict_, simplex_proof());
        return UNSAT;
    }
    int x = 0, diseq = 0;
    Number low, high;
    if (!find_branch(x, diseq, low, high)) {
        record_model();
        status_ = 1;
        return SAT;
    }
    if (equality_elimination_) {
        if (!eliminate_equalities()) {
            return UNSAT;
        }
    }
    if (equality_elimination_) {
        // With proofs the internal search only looks for a model: its
        // refutations have no proofs.
        switch (check_with_substitution({}, true)) {
        case UNSAT:
            return UNSAT;
        case SAT:
            return SAT;
        default:
            break;
        }
    }
    // Left to the search: a variable off the integers goes back to the
    // caller, whose search splits on a branch-and-bound lemma; only an
    // integer disequality sitting on its value is split here.
    if (!branch_here && diseq == 0) {
        return UNDEF;
    }
    // A bounded row split goes to the search before any branching here.
    BranchLemma row;
    const bool row_split = row_splits() && diseq == 0 && find_bounded_row_split(row);
    // The branch and bound leaves the assignment wherever its last branch
    // took it, often far out along the rows its branches unbounded; a
    // lemma read there need not cut the relaxation's vertex at all, and
    // lemmas read at such points can go on without end where coefficients
    // are large. The lemma for the search, should the branch and bound give
    // up, is read here at the vertex, as the search would read it without
    // the branch and bound.
    if (row_split) {
        vertex_lemma_ = VertexLemma{std::move(row), LemmaKind::Extended};
    } else if (diseq == 0) {
        const auto pinned = pinned_reals_;
        const auto sources = pin_sources_;
        BranchLemma lemma;
        const LemmaKind kind = read_lemma(lemma);
        if (kind != LemmaKind::None) {
            vertex_lemma_ = VertexLemma{std::move(lemma), kind};
        }
        pinned_reals_ = pinned;
        pin_sources_ = sources;
    }
    // Where the defaults find a model by steps that give no proofs, the
    // branch and bound with proofs may walk off along the rows without end.
    // (After the lemmas are read: the pass moves the assignment off the
    // vertex.)
    if (proofs_enabled_ && equality_elimination_ && find_model_without_proofs()) {
        vertex_lemma_.reset();
        return SAT;
    }
    if (row_split) {
        return UNDEF;
    }
    const Result r = check_with_branch_and_bound(limit);
    if (r == SAT) {
        status_ = 4;
    }
    if (r != UNDEF) {
        vertex_lemma_.reset();
    }
    return r;
}

void Solver::get_statistics(std::vector<std::pair<std::string, std::string>> &out) const
{
    auto text = [](long v) { return std::to_string(v); };
    out.emplace_back("num equational conflicts", text(num_eq_conflicts_));
    out.emplace_back("num equality elimination + tightening conflicts", text(num_subst_conflicts_));
    out.emplace_back("num internal branch and bound calls", text(num_ibb_calls_));
    out.emplace_back("num internal branch and bound timeouts", text(num_ibb_timeouts_));
    out.emplace_back("num internal branch and bound conflicts", text(num_ibb_conflicts_));
    out.emplace_back("num internal branch and bound branches", text(num_ibb_branches_));
    out.emplace_back("num normal branch and bound lemmas", text(num_normal_lemmas_));
    out.emplace_back("num extended branch and bound lemmas", text(num_extended_lemmas_));
}

bool tighten_integer_constraint(la::Constraint &c)
{
    if (c.lhs.empty()) {
        return true;
    }
    Number scale(1L);
    for (const auto &e : c.lhs.entries()) {
        scale = la::lcm(scale, la::denominator(e.coeff));
    }
    Number g(0L);
    for (const auto &e : c.lhs.entries()) {
        Number a = e.coeff;
        a *= scale;
        g = la::gcd(g, a);
    }
    Number f = la::div(scale, g);
    Number rhs = c.rhs;
    rhs *= f;
    if ((c.kind == la::EQ || c.kind == la::NEQ) && !rhs.is_integer()) {
        return false;
    }
    c.lhs.scale(f);
    switch (c.kind) {
    case la::LT:
        c.kind = la::LE;
        rhs = la::ceil(rhs);
        rhs -= 1L;
        break;
    case la::LE:
        rhs = la::floor(rhs);
        break;
    case la::GT:
        c.kind = la::GE;
        rhs = la::floor(rhs);
        rhs += 1L;
        break;
    case la::GE:
        rhs = la::ceil(rhs);
        break;
    case la::EQ:
    case la::NEQ:
        break;
    }
    c.rhs = rhs;
    return true;
}

} // namespace qsol::laz
