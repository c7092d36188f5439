// The integer solver's substitution step and its internal branch and bound
// (see Solver.h). The asserted integer constraints are rewritten through the
// solved equalities of eq_tableau_; the rewritten constraints get indices of
// their own, remember the constraints they came from (derived_from_) and are
// checked on the simplex for the duration of one call. The internal branch
// and bound then searches a private simplex built from the rewritten
// problem, after setting aside every variable that only ever is bounded in
// one direction together with the inequalities that bound it.
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/laz/Solver.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <set>

namespace qsol::laz {

using la::BoundValue;

namespace {

// Pops the constraints a step pushed on a simplex, also when the
// termination test throws out of the step.
class PushedConstraints {
public:
    // Holds the simplex by reference, so it must not outlive it. Copying is deleted because two
    // guards with the same count would pop the same constraints twice.
    explicit PushedConstraints(la::Solver &s) : solver_(s) {}
    ~PushedConstraints() { pop_all(); }
    PushedConstraints(const PushedConstraints &) = delete;
    PushedConstraints &operator=(const PushedConstraints &) = delete;
    // Counts one push. The caller makes this call before it pushes, so a push or check that fails
    // or throws is still undone.
    void pushed() { ++count_; }
    // Pops what has been counted and leaves the count at zero, so the destructor does nothing more
    // after an explicit call.
    void pop_all()
    {
        while (count_ > 0) {
            solver_.pop_constraint();
            --count_;
        }
    }

private:
    la::Solver &solver_;
    int count_ = 0;
};

bool is_inequality(la::ConstraintKind k) { return k == la::LE || k == la::GE; }

} // namespace

// Reads a constraint back from its index. Rewritten and branch constraints are found in
// constraints_; for the rest, the simplex's bound record is turned back into a linear form, with a
// slack variable replaced by its definition. Callers thus see problem variables and not the
// simplex's own slacks.
la::Constraint Solver::constraint(int index) const
{
    auto own = constraints_.find(index);
    if (own != constraints_.end()) {
        return own->second;
    }
    // An index that the simplex does not know either gives an empty left side. integer_row,
    // rational_free_row and make_tightening all refuse that, so such an index contributes nothing.
    la::Constraint c;
    const la::BoundConstraint *rec = simplex_.find_constraint(index);
    if (!rec) {
        c.kind = la::EQ; // 0 = 0: no information
        return c;
    }
    if (slacks_.has_slack(rec->var)) {
        for (const auto &e : slacks_.slack_definition(rec->var).entries()) {
            c.lhs.add(e.coeff, e.var);
        }
    } else {
        c.lhs.add(Number(1L), rec->var);
    }
    c.rhs = rec->bound.c();
    // Strictness sits in the infinitesimal part of the bound, of which only the sign matters: an
    // upper bound of 3 with a negative k reads back as x < 3, with a zero k as x <= 3. For lower
    // bounds a positive k means strict.
    const int k = rec->bound.k().sign();
    switch (rec->kind()) {
    case la::UPPER:
        c.kind = k < 0 ? la::LT : la::LE;
        break;
    case la::LOWER:
        c.kind = k > 0 ? la::GT : la::GE;
        break;
    case la::EQUAL:
        c.kind = la::EQ;
        break;
    default:
        c.kind = la::NEQ;
        break;
    }
    return c;
}

// True when the right side and each coefficient are integers and each variable counts as one. An
// empty left side with an integer right side passes too.
bool Solver::all_integer(const la::Constraint &c) const
{
    if (!c.rhs.is_integer()) {
        return false;
    }
    for (const auto &e : c.lhs.entries()) {
        if (!e.coeff.is_integer() || !counts_as_integer(e.var)) {
            return false;
        }
    }
    return true;
}

// Gives the constraint as a row compared with zero, the form eq_tableau_.rewrite takes: x + y <= 3
// becomes the row x + y - 3 with kind LE. What is still strict or a disequality after tightening
// is refused, and so is a row holding a variable that does not count as integer. On false, row and
// kind are not written.
bool Solver::integer_row(int index, la::LinearCombination &row, la::ConstraintKind &kind) const
{
    la::Constraint c = constraint(index);
    if (c.lhs.empty()) {
        return false;
    }
    for (const auto &e : c.lhs.entries()) {
        if (!counts_as_integer(e.var)) {
            return false;
        }
    }
    if (!tighten_integer_constraint(c) || !(is_inequality(c.kind) || c.kind == la::EQ)) {
        return false;
    }
    row = c.lhs;
    row.add_constant(la::negate(c.rhs));
    kind = c.kind;
    return true;
}

// Tries to turn an inequality over rational variables into an integer row by adding multiples of
// rational equalities that cancel those variables. The sources of each equality used are appended
// to used, also when the attempt fails later, so the caller must drop that list on false.
bool Solver::rational_free_row(int index, la::LinearCombination &row, la::ConstraintKind &kind,
                               std::vector<int> &used) const
{
    if (rational_eqs_.empty()) {
        return false;
    }
    la::Constraint c = constraint(index);
    if (c.lhs.empty() || !(is_inequality(c.kind) || c.kind == la::LT || c.kind == la::GT)) {
        return false;
    }
    // Each equality is used once, on the first rational variable left that
    // it holds.
    std::vector<bool> taken(rational_eqs_.size(), false);
    // Each round cancels one rational variable. It ends when none is left or when no unused
    // equality holds the one found; since an equality is taken at most once, the number of rounds
    // is bounded by the number of equalities. A cancellation may bring in other rational
    // variables, which later rounds then handle.
    for (bool changed = true; changed;) {
        changed = false;
        int r = 0;
        for (const auto &e : c.lhs.entries()) {
            if (!counts_as_integer(e.var)) {
                r = e.var;
                break;
            }
        }
        if (r == 0) {
            break;
        }
        for (std::size_t i = 0; i < rational_eqs_.size() && !changed; ++i) {
            const la::LinearCombination &eq = rational_eqs_[i].def;
            const Number a = eq.coeff(r);
            if (taken[i] || a.is_zero()) {
                continue;
            }
            // lhs - (lhs_r / a) * eq: eq = 0 moves its constant to the right
            const Number f = la::negate(la::div(c.lhs.coeff(r), a));
            // For 2r + x <= 5 and the equality r - y - 1 = 0, f is -2: the left side becomes x +
            // 2y and the right side 5 - (-2)(-1) = 3, which is what putting y + 1 for r gives.
            for (const auto &e : eq.entries()) {
                c.lhs.add(la::mul(f, e.coeff), e.var);
            }
            c.rhs -= la::mul(f, eq.constant());
            taken[i] = true;
            changed = true;
            used.insert(used.end(), rational_eqs_[i].sources.begin(), rational_eqs_[i].sources.end());
        }
    }
    // The loop can stop with a rational variable still in place, in which case integer rounding
    // would be wrong.
    for (const auto &e : c.lhs.entries()) {
        if (!counts_as_integer(e.var)) {
            return false;
        }
    }
    if (c.lhs.empty() || !tighten_integer_constraint(c) || !is_inequality(c.kind)) {
        return false;
    }
    row = c.lhs;
    row.add_constant(la::negate(c.rhs));
    kind = c.kind;
    return true;
}

// The asserted constraint indices in stack order, with runs of the same index reduced to one
// entry. Only neighbours are merged; an index that comes back later stays, so users that need each
// index once check for that themselves.
std::vector<int> Solver::outer_list() const
{
    std::vector<int> out;
    out.reserve(simplex_.constraint_stack_.size());
    for (const auto &e : simplex_.constraint_stack_) {
        if (out.empty() || out.back() != e.index) {
            out.push_back(e.index);
        }
    }
    return out;
}

bool Solver::is_ignored(const std::unordered_set<std::uintptr_t> &ignored, int index) const
{
    return !ignored.empty() && literal_of_ && ignored.count(literal_of_(index)) != 0;
}

// Drops the rewriting of the popped constraint and shortens the recorded positions to what is
// still asserted, so the next check_with_substitution rewrites whatever is asserted in its place.
void Solver::on_pop(int index)
{
    vertex_lemma_.reset();
    subst_cache_.erase(index);
    const auto n = static_cast<std::size_t>(simplex_.num_asserted_);
    if (subst_positions_.size() > n) {
        subst_positions_.resize(n);
    }
}

void Solver::forget_constraint(int)
{
    vertex_lemma_.reset();
    pin_splits_.clear();
    // Derivations may rest on any constraint: all of them go.
    forget_derivations();
}

// Runs equality elimination and the substitution step, internal branch and bound included, with
// model_only_ set, and reports only whether a model was found. Nothing derived on the way survives
// a failure.
bool Solver::find_model_without_proofs()
{
    // The rewritings of this pass have no proof steps: the next check
    // derives its own afresh (see check_steps), and a model found here
    // stands until then.
    forget_derivations();
    model_only_ = true;
    // Must follow forget_derivations, which clears this flag; set earlier, the mark would be lost.
    unproven_derivations_ = true;
    bool found = false;
    {
        // Resets the mode on an exception as well, so a termination in the middle of the pass does
        // not leave the solver in it.
        const ScopeExit proof_steps_again([this] { model_only_ = false; });
        found = eliminate_equalities() && check_with_substitution({}, true) == SAT;
    }
    if (!found) {
        // a refutation without proof steps says nothing to a search that
        // needs them
        forget_derivations();
        set_conflict({}, nullptr);
        pinned_reals_.clear();
        pin_sources_.clear();
    }
    return found;
}

// Returns the solver to the state before any equality was solved or constraint rewritten. The flag
// is cleared even when the early return finds nothing to drop.
void Solver::forget_derivations()
{
    unproven_derivations_ = false;
    if (constraints_.empty() && eq_inputs_.empty() && !eq_solved_ && subst_cache_.empty()) {
        return;
    }
    // Newest first: the slacks of the rewritten constraints go back to the
    // variable counter in the order they came from it.
    std::vector<int> derived;
    derived.reserve(constraints_.size());
    for (const auto &[l, c] : constraints_) {
        derived.push_back(l);
    }
    std::sort(derived.begin(), derived.end(), std::greater<int>());
    for (int l : derived) {
        slacks_.forget(l, &simplex_);
    }
    constraints_.clear();
    derived_from_.clear();
    tightenings_.clear();
    subst_cache_.clear();
    subst_positions_.clear();
    eq_tableau_.reset();
    eq_fresh_vars_.give_back_released();
    eq_solved_ = false;
    eq_inputs_.clear();
    // Tags count from 1: tag t has its sources in eq_sources_[t] and its equation in eq_inputs_[t
    // - 1]. The one empty entry fills slot 0 and keeps the two lists in step.
    eq_sources_.assign(1, {});
    rational_eqs_.clear();
    conflict_.clear();
    status_ = 0;
}

// Forgets the variables with ids from count on. integer_list_ has to be sorted, as its tail is
// found by binary search: with count 10, the list 2, 7, 10, 12 is cut to 2, 7.
void Solver::truncate_vars(int count)
{
    vertex_lemma_.reset();
    for (auto it = integer_vars_.begin(); it != integer_vars_.end();) {
        it = *it >= count ? integer_vars_.erase(it) : std::next(it);
    }
    integer_list_.erase(std::lower_bound(integer_list_.begin(), integer_list_.end(), count), integer_list_.end());
    // The ids from count on go back to the counter, which hands them out
    // again: a solved form over fresh variables among them is gone, and so
    // are the rewritings made through it.
    if (eq_tableau_.has_fresh_from(count)) {
        subst_cache_.clear();
        tightenings_.clear();
        subst_positions_.clear();
        eq_tableau_.reset();
        eq_solved_ = false;
        eq_inputs_.clear();
    }
    eq_fresh_vars_.forget_from(count);
}

// Replaces each derived constraint in conflict_ by the constraints it came from, then sorts and
// removes duplicates. If 20 was derived from 4 and 7, the conflict {4, 20} becomes {4, 7}. The
// sources are not looked up again, so derived_from_ has to name constraints that need no further
// translation.
void Solver::translate_conflict_one_level()
{
    std::vector<int> kept, added;
    for (int u : conflict_) {
        auto it = derived_from_.find(u);
        if (it == derived_from_.end()) {
            kept.push_back(u);
        } else {
            added.insert(added.end(), it->second.begin(), it->second.end());
        }
    }
    kept.insert(kept.end(), added.begin(), added.end());
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    conflict_ = std::move(kept);
}

// First brings the rewritings up to date, which may already show a contradiction. Then it pushes
// them on the simplex one by one, and if all hold it may run the internal branch and bound. UNDEF
// means that neither a refutation nor an integer model was found. The rewritings are popped again
// in every case, while the cached ones stay for the next call.
Solver::Result Solver::check_with_substitution(const std::unordered_set<std::uintptr_t> &ignored,
                                               bool allow_internal_bb)
{
    // A non-zero status_ marks an answer already found, which is returned without new work.
    if (status_ != 0) {
        return SAT;
    }
    const std::vector<int> outer = outer_list();
    // Positions whose constraint changed since the last call are rewritten
    // afresh.
    std::size_t mark = 0;
    // Finds the common prefix of the old and the new list. With 3, 5, 8 recorded and 3, 5, 9, 10
    // asserted, mark is 2: the cached results of 3 and 5 are used, and 9 and 10 are rewritten.
    while (mark < subst_positions_.size() && mark < outer.size() && subst_positions_[mark] == outer[mark]) {
        ++mark;
    }
    subst_positions_.resize(mark);
    std::vector<int> to_push;
    bool conflict = false;
    for (std::size_t p = 0; p < outer.size() && !conflict; ++p) {
        const int k = outer[p];
        // An ignored constraint leaves no entry in subst_positions_. The lists therefore differ
        // from here on in the next call, which rewrites from this point.
        if (is_ignored(ignored, k)) {
            continue;
        }
        if (p >= mark) {
            subst_positions_.push_back(k);
            la::LinearCombination row, out;
            la::ConstraintKind kind;
            std::vector<int> tags;
            std::vector<Number> multipliers;
            // Without proofs, a constraint over rational variables that the
            // rational equalities take out is an integer row too.
            std::vector<int> ids;
            const bool integer = integer_row(k, row, kind);
            const bool freed = !integer && !exact_steps() && rational_free_row(k, row, kind, ids);
            if (!integer && !freed) {
                subst_cache_.erase(k);
                continue;
            }
            // Equality rows are not rewritten here. Hence the kind further down is LE or GE, the
            // two cases the rounding distinguishes.
            const bool rewritten =
                kind != la::EQ && !eq_tableau_.empty() && eq_tableau_.rewrite(row, out, tags, multipliers);
            if (!rewritten && !freed) {
                subst_cache_.erase(k);
                continue;
            }
            if (!rewritten) {
                out = row;
            }
            for (int t : tags) {
                ids.insert(ids.end(), eq_sources_[t].begin(), eq_sources_[t].end());
            }
            // The rewritten constraint rests on the equalities used and on the original one;
            // without k, a conflict would be explained by too few constraints.
            ids.push_back(k);
            la::Constraint r;
            r.kind = kind;
            // Stays zero when the substitution cancelled all variables. The divisions below are
            // skipped then, and the constant alone decides whether the constraint is trivially
            // true or false.
            Number g(0L);
            for (const auto &e : out.entries()) {
                g = la::gcd(g, e.coeff);
            }
            Tightening proof_of;
            // Leaving a rewriting out loses only a deduction: the original constraint remains
            // asserted on the simplex.
            if (exact_steps() && !make_tightening(k, kind, row, tags, multipliers, g, proof_of)) {
                // not provable: left out
                subst_cache_.erase(k);
                continue;
            }
            Number z = out.constant();
            for (const auto &e : out.entries()) {
                r.lhs.add(g.is_zero() ? e.coeff : la::div(e.coeff, g), e.var);
            }
            if (!g.is_zero()) {
                z = la::div(z, g);
            }
            const Number minus_z = la::negate(z);
            // With integer variables and coefficients divided by their gcd, the bound can be
            // rounded inwards. From 2a + 4b - 5 <= 0, g is 2 and z is -5/2, giving a + 2b <= 2;
            // the same row with GE gives a + 2b >= 3.
            r.rhs = kind == la::GE ? la::ceil(minus_z) : la::floor(minus_z);
            if (la::LinearTermMapper::is_trivially_false(r)) {
                // Index 0 stands for the contradictory rewriting in derived_from_, tightenings_
                // and subst_cache_. As long as the assertions up to k are unchanged, a later call
                // finds the 0 in the cache and repeats this conflict without rewriting.
                conflict_ = ids;
                derived_from_[0] = ids;
                if (exact_steps()) {
                    tightenings_[0] = std::move(proof_of);
                }
                subst_cache_[k] = 0;
                conflict = true;
                break;
            }
            const int l = new_index();
            constraints_[l] = r;
            derived_from_[l] = std::move(ids);
            if (exact_steps()) {
                tightenings_[l] = std::move(proof_of);
            }
            subst_cache_[k] = l;
            // A trivially true result is cached, so that it is not computed again, but is kept off
            // the simplex.
            if (!la::LinearTermMapper::is_trivially_true(r)) {
                to_push.push_back(l);
            }
            continue;
        }
        // An unchanged position without a cache entry had no usable rewriting before and has none
        // now.
        auto it = subst_cache_.find(k);
        if (it == subst_cache_.end()) {
            continue;
        }
        if (it->second == 0) {
            conflict_ = derived_from_[0];
            conflict = true;
            break;
        }
        if (!la::LinearTermMapper::is_trivially_true(constraints_.at(it->second))) {
            to_push.push_back(it->second);
        }
    }
    if (conflict) {
        ++num_subst_conflicts_;
        // The old proof's reference is given up before the pointer is overwritten. The proof found
        // next is stored only when exact steps are asked for, otherwise null.
        la::release_proof(conflict_proof_);
        conflict_proof_ = exact_steps() ? tightening_proof(0) : nullptr;
        return UNSAT;
    }
    Result answer = UNDEF;
    PushedConstraints guard(simplex_);
    for (int l : to_push) {
        // A rewriting kept from an earlier call is already known to the simplex and needs only the
        // push.
        if (!simplex_.has_constraint(l)) {
            slacks_.tell(simplex_, l, constraints_.at(l), true);
            simplex_.set_interface_eq(l, true);
        }
        guard.pushed();
        // Checking after each push stops at the first rewriting that contradicts the rest, so
        // later ones stay out of the conflict.
        if (!simplex_.push_constraint(l) || !simplex_.check(false)) {
            ++num_subst_conflicts_;
            // The simplex names the rewritten constraints by their own indices, which mean nothing
            // to the caller, so both the conflict and its proof are carried back to the originals.
            conflict_ = simplex_.conflict_;
            translate_conflict_one_level();
            la::release_proof(conflict_proof_);
            conflict_proof_ = exact_steps() ? translate_proof(simplex_.conflict_proof_) : nullptr;
            answer = UNSAT;
            break;
        }
    }
    if (answer == UNDEF && allow_internal_bb && internal_bb_enabled_) {
        long limit = internal_bb_limit_option_;
        // The option value 1 asks for a limit that follows the problem size, held between 100 and
        // 1000: 40 variables give 100, 300 give 300 and 5000 give 1000. Zero is passed on and
        // means no limit.
        if (limit == 1) {
            limit = std::min<long>(1000, std::max<long>(100, static_cast<long>(slacks_.used_vars().size())));
        }
        const int r = internal_bb(ignored, limit);
        if (r == 1) {
            status_ = 3;
            answer = SAT;
        } else if (r == -1) {
            ++num_ibb_conflicts_;
            // The internal search yields no proof. When exact steps are needed its refutation is
            // dropped and the answer stays UNDEF.
            if (exact_steps()) {
                conflict_.clear();
            } else {
                answer = UNSAT;
            }
        }
    }
    guard.pop_all();
    return answer;
}

// Checks that a rewriting can be justified as one rounding step and records its parts: the source
// constraint with a scale factor, the equations with their multipliers, and the divisor g. On
// false, out may be partly filled and must not be used.
bool Solver::make_tightening(int source, la::ConstraintKind kind, const la::LinearCombination &row,
                             const std::vector<int> &tags, const std::vector<Number> &multipliers, const Number &g,
                             Tightening &out) const
{
    const la::Constraint c = constraint(source);
    if (row.empty() || c.lhs.empty()) {
        return false;
    }
    const auto &first = row.entries().front();
    const Number lhs_coeff = c.lhs.coeff(first.var);
    if (lhs_coeff.is_zero()) {
        return false;
    }
    // In the reading "form >= 0" a GE row is the form, an LE row its negation.
    const Number sign(kind == la::GE ? 1L : -1L);
    // Adds the used equations to the row again and demands that g divides each coefficient of the
    // sum; with g zero everything has to cancel. Otherwise the division by g would not be a valid
    // integer step.
    la::LinearCombination total = row;
    out.equations.clear();
    for (std::size_t j = 0; j < tags.size(); ++j) {
        total.add_multiple(eq_inputs_[tags[j] - 1], multipliers[j]);
        out.equations.emplace_back();
        if (!equation_of_tag(tags[j], la::mul(sign, multipliers[j]), out.equations.back())) {
            return false;
        }
    }
    for (const auto &e : total.entries()) {
        if (!e.coeff.is_zero() && (g.is_zero() || !la::div(e.coeff, g).is_integer())) {
            return false;
        }
    }
    out.source = source;
    // Tightening may have scaled the constraint, and one common variable is enough to recover the
    // factor. If 2x + 4y <= 7 became a row starting with x, the factor is 1/2.
    out.source_factor = la::div(first.coeff, lhs_coeff);
    out.factor = g;
    return true;
}

la::LaProof *Solver::tightening_proof(int index) const
{
    auto it = tightenings_.find(index);
    if (it == tightenings_.end()) {
        return nullptr;
    }
    const Tightening &t = it->second;
    return new LaZTighteningProof(t.source, t.source_factor, t.equations, t.factor);
}

// Copies a simplex proof with each hypothesis about a rewritten constraint replaced by its
// rounding step. Combination nodes are rebuilt; leaves without a recorded step and other node
// kinds are shared with one more reference. Either way the caller receives a reference of its own
// and p keeps its own.
la::LaProof *Solver::translate_proof(la::LaProof *p) const
{
    if (!p) {
        return nullptr;
    }
    if (auto *h = dynamic_cast<la::LaHyp *>(p)) {
        if (la::LaProof *t = tightening_proof(h->index)) {
            return t;
        }
    } else if (auto *c = dynamic_cast<la::LaComb *>(p)) {
        auto copy = [](const std::unique_ptr<Number> &n) { return n ? new Number(*n) : nullptr; };
        // C++ leaves the order of argument evaluation open, so translating the first subproof in a
        // separate statement fixes the order of the two.
        la::LaProof *p1 = translate_proof(c->proof1);
        return new la::LaComb(copy(c->coeff1), p1, copy(c->coeff2), translate_proof(c->proof2));
    } else if (auto *ci = dynamic_cast<la::LaCombImp *>(p)) {
        return new la::LaCombImp(ci->index, ci->eq_dir, translate_proof(ci->proof));
    } else if (auto *n = dynamic_cast<la::LaNeq *>(p)) {
        la::LaProof *p1 = translate_proof(n->proof1);
        return new la::LaNeq(n->index, p1, translate_proof(n->proof2));
    }
    p->add_ref();
    return p;
}

bool Solver::internal_bb_setup(const std::unordered_set<std::uintptr_t> &ignored)
{
    // The slack table was built on the counter, so it is destroyed before it.
    bb_slacks_.reset();
    bb_solver_.reset();
    bb_counter_.reset();
    bb_redundant_.clear();
    bb_asserted_.clear();
    const std::vector<int> outer = outer_list();
    // The constraint each outer one stands for in the private problem.
    std::vector<int> stand_in(outer.size());
    std::unordered_set<int> skip;
    int max_var = 0;
    bool eq_seen = false;
    for (std::size_t p = 0; p < outer.size(); ++p) {
        const int k = outer[p];
        auto it = subst_cache_.find(k);
        // The rewritten form replaces the original where there is one. A cached 0 is no constraint
        // index and falls back to the original. When check_with_substitution has pushed the
        // rewritings they are in this list as well, so one index can stand in twice; the sets
        // listed and told filter that.
        const int i = it != subst_cache_.end() && it->second > 0 ? it->second : k;
        stand_in[p] = i;
        if (is_ignored(ignored, k)) {
            skip.insert(i);
            continue;
        }
        const la::Constraint c = constraint(i);
        if (la::LinearTermMapper::is_trivially_true(c)) {
            skip.insert(i);
            continue;
        }
        if (equality_elimination_ && c.kind == la::EQ && all_integer(c)) {
            // solved in eq_tableau_: its variables are substituted away
            skip.insert(i);
            continue;
        }
        for (const auto &e : c.lhs.entries()) {
            max_var = std::max(max_var, e.var);
            eq_seen = eq_seen || eq_tableau_.is_substituted(e.var);
        }
    }
    // Set-aside phase. A variable bounded in one direction only can always
    // be moved to satisfy its inequalities, so they go. Not done when the
    // solved equalities must be added below: they tie the variables together.
    // Any other kind of constraint keeps every variable. Each variable's
    // occurrences are listed once, with the direction they bound it in.
    bool only_inequalities = !eq_seen;
    std::unordered_map<int, std::vector<std::pair<int, int>>> occurrences;
    std::unordered_set<int> listed;
    for (std::size_t p = 0; p < stand_in.size() && only_inequalities; ++p) {
        const int i = stand_in[p];
        if (skip.count(i) != 0 || !listed.insert(i).second) {
            continue;
        }
        const la::Constraint c = constraint(i);
        only_inequalities = is_inequality(c.kind);
        for (const auto &e : c.lhs.entries()) {
            // Plus one means the variable is bounded from above, minus one from below. In 2x - y
            // <= 3, x gets 1 and y gets -1; in x + z >= 1, x gets -1.
            occurrences[e.var].emplace_back(i, c.kind == la::GE ? -e.coeff.sign() : e.coeff.sign());
        }
    }
    // Repeated until nothing changes, since each removal can free other variables. With 2x - y <=
    // 3 and x + z >= 1, y is bounded only from below, so the first inequality goes; x is then
    // bounded only from below too, and the second follows.
    for (bool found = only_inequalities; found;) {
        found = false;
        for (int x : slacks_.used_vars()) {
            auto occ = occurrences.find(x);
            if (occ == occurrences.end() || eq_tableau_.is_substituted(x)) {
                continue;
            }
            int dir = 0;
            std::vector<int> group;
            bool eliminated = true;
            for (const auto &[i, s] : occ->second) {
                if (skip.count(i) != 0) {
                    continue;
                }
                if (dir == 0) {
                    dir = s;
                } else if (s != dir) {
                    eliminated = false;
                    break;
                }
                group.push_back(i);
            }
            // A zero direction means that all the variable's inequalities are already set aside,
            // so there is nothing left to record.
            if (!eliminated || dir == 0) {
                continue;
            }
            skip.insert(group.begin(), group.end());
            // The sign carries the direction. The order of the entries matters: an inequality in
            // an early group may contain a variable set aside later, so the early variable's value
            // depends on the later one's.
            bb_redundant_.emplace_back(dir * x, std::move(group));
            found = true;
        }
    }
    // The solved equalities of the substituted variables still in use.
    std::vector<std::pair<int, la::Constraint>> equations;
    if (eq_seen) {
        for (int x : slacks_.used_vars()) {
            if (!eq_tableau_.is_substituted(x)) {
                continue;
            }
            std::vector<int> tags;
            const la::LinearCombination out = definition_of(x, &tags);
            la::Constraint e;
            e.kind = la::EQ;
            for (const auto &en : out.entries()) {
                e.lhs.add(en.coeff, en.var);
                max_var = std::max(max_var, en.var);
            }
            // The definition is stated as a constraint with x moved over: x = 2f + 3 becomes 2f -
            // x = -3.
            e.lhs.add(Number(-1L), x);
            // the private slacks are numbered above every variable told,
            // the substituted one included
            max_var = std::max(max_var, x);
            e.rhs = la::negate(out.constant());
            std::vector<int> ids;
            for (int t : tags) {
                ids.insert(ids.end(), eq_sources_[t].begin(), eq_sources_[t].end());
            }
            const int j = new_index();
            // Listed with the branch constraints so that discard_internal_constraints also removes
            // the index and sources of this equality.
            bb_branch_indices_.push_back(j);
            derived_from_[j] = std::move(ids);
            equations.emplace_back(j, std::move(e));
        }
    }
    // Every id of the outer problem stays below the private slacks: values
    // are read back by the outer ids, also of variables the private problem
    // does not hold (set aside, or only in constraints left out).
    max_var = std::max(max_var, slacks_.counter().last_id());
    bb_counter_ = std::make_unique<la::SimpleVariableCounter>(max_var);
    bb_solver_ = std::make_unique<la::Solver>(false, 0);
    bb_solver_->deduction_level_ = 0;
    bb_solver_->eliminate_unconstrained_ = false;
    bb_solver_->set_termination_test(termination_test_);
    bb_slacks_ = std::make_unique<la::SlackTable>(*bb_counter_);
    std::unordered_set<int> told;
    std::set<int> vars;
    for (int i : stand_in) {
        if (skip.count(i) != 0 || !told.insert(i).second) {
            continue;
        }
        const la::Constraint c = constraint(i);
        bb_slacks_->tell(*bb_solver_, i, c, all_integer(c));
        bb_asserted_.push_back(i);
        for (const auto &e : c.lhs.entries()) {
            vars.insert(e.var);
        }
    }
    for (auto &[j, e] : equations) {
        bb_slacks_->tell(*bb_solver_, j, e, true);
        bb_asserted_.push_back(j);
        for (const auto &en : e.lhs.entries()) {
            vars.insert(en.var);
        }
    }
    // Taken from an ordered set, so the variables are visited in the order of their ids.
    bb_vars_.assign(vars.begin(), vars.end());
    for (int i : bb_asserted_) {
        bb_solver_->push_constraint(i);
    }
    if (bb_solver_->check(false)) {
        return true;
    }
    conflict_ = bb_solver_->conflict_;
    translate_conflict_one_level();
    return false;
}

// Collects the integer variables whose private value is not an integer and returns true when there
// are none. A value with an infinitesimal part counts as a violation even if its main part is
// whole. Variables without a value are passed over.
bool Solver::collect_internal_violations()
{
    violated_vars_.clear();
    for (int v : bb_vars_) {
        BoundValue val;
        if (!bb_solver_->get_value(v, val) || (val.k().is_zero() && val.c().is_integer())) {
            continue;
        }
        if (counts_as_integer(v)) {
            violated_vars_.push_back(v);
        }
    }
    return violated_vars_.empty();
}

// Prefers the variable whose earlier branches left the fewest violations on average: a total of 12
// over 4 branches scores -3 and beats 10 over 2 with -5. Any variable with statistics goes before
// those without; if none has any, the choice is random. violated_vars_ must not be empty, because
// its size is the divisor.
int Solver::choose_branch_var()
{
    int best = 0;
    double best_score = 0;
    for (int v : violated_vars_) {
        auto it = bb_scores_.find(v);
        if (it == bb_scores_.end()) {
            continue;
        }
        const BranchStats &s = it->second;
        double score = 0;
        bool any = false;
        if (s.c != 0) {
            score = -static_cast<double>(s.a) / s.c;
            any = true;
        }
        if (s.d != 0) {
            const double t = -static_cast<double>(s.b) / s.d;
            score = any ? std::max(score, t) : t;
        }
        if (best == 0 || score > best_score) {
            best = v;
            best_score = score;
        }
    }
    if (best != 0) {
        return best;
    }
    return violated_vars_[random() % violated_vars_.size()];
}

// Prepares the next split without pushing it: both sides are told to the private simplex and
// recorded in a new frame, and internal_bb pushes them in turn.
bool Solver::push_bb_frame(bool branch_on_proofs)
{
    la::LinearCombination term;
    Number value;
    int v = 0;
    Number f;
    if (branch_on_proofs && find_cut(*bb_solver_, *bb_slacks_, term, value) && !term.empty()) {
        // a term from a refutation of the tight constraints: branched on
        // the second time it turns up
        if (!bb_unsat_proofs_.insert(term).second) {
            f = la::floor(value);
            ++num_cuts_;
        } else {
            term = la::LinearCombination();
        }
    } else {
        term = la::LinearCombination();
    }
    if (term.empty()) {
        v = choose_branch_var();
        if (v == 0) {
            return false;
        }
        bb_solver_->get_floor(v, f);
        term.add(Number(1L), v);
    }
    violated_vars_.clear();
    // The two sides cover all integer values and exclude the current fractional one: at 2.5 they
    // are v <= 2 and v >= 3.
    la::Constraint left, right;
    left.lhs = term;
    right.lhs = term;
    left.kind = la::LE;
    left.rhs = f;
    right.kind = la::GE;
    right.rhs = f;
    right.rhs += 1L;
    const int a = new_index(), b = new_index();
    constraints_[a] = left;
    constraints_[b] = right;
    bb_slacks_->tell(*bb_solver_, a, left, true);
    bb_slacks_->tell(*bb_solver_, b, right, true);
    bb_branch_indices_.push_back(a);
    bb_branch_indices_.push_back(b);
    // For a split on a cut term v is 0, which keeps that split out of the per-variable statistics.
    // Positive indices mean that the side is still to be tried.
    bb_frames_.push_back(BBFrame{v, a, b, {}});
    return true;
}

// Works from the newest index back, so next_index_ can retreat over the whole run as long as
// nothing newer was numbered after it. Conflicts that use these indices must be translated first,
// as their sources are erased here.
void Solver::discard_internal_constraints()
{
    while (!bb_branch_indices_.empty()) {
        const int i = bb_branch_indices_.back();
        bb_branch_indices_.pop_back();
        constraints_.erase(i);
        derived_from_.erase(i);
        if (i == next_index_ - 1) {
            --next_index_;
        }
    }
    bb_frames_.clear();
}

// On failure conflict_ keeps the private indices, branch constraints included, because the search
// needs to see which branches a refutation used. The caller has to pop the constraint on failure
// as well.
bool Solver::bb_push_and_check(int index)
{
    const bool ok = bb_solver_->push_constraint(index) && bb_solver_->check(false);
    if (!ok) {
        conflict_ = bb_solver_->conflict_;
    }
    return ok;
}

// Depth-first search with an explicit stack, where each frame has at most one of its two sides
// pushed at a time. Returns 1 for an integer model, -1 for a refutation with its reasons in
// conflict_, and 0 when undecided.
int Solver::internal_bb(const std::unordered_set<std::uintptr_t> &ignored, long limit)
{
    ++num_ibb_calls_;
    if (!internal_bb_setup(ignored)) {
        num_ibb_pivots_ += bb_solver_->num_pivots();
        discard_internal_constraints();
        return -1;
    }
    bb_frames_.clear();
    bb_unsat_proofs_.clear();
    conflict_.clear();
    long branches = 0;
    int pushed = 0;
    bool consistent = true;
    int result = 0;
    for (;;) {
        // consistent is true right after a feasible push, when the new node must be examined and
        // split. It is false after a refuted frame was removed, when the parent's remaining side
        // is next.
        if (consistent) {
            if (collect_internal_violations()) {
                while (pushed-- > 0) {
                    bb_solver_->pop_constraint();
                }
                bb_frames_.clear();
                result = 1;
                break;
            }
            // The violations left now are credited to the branch that led here. This has to come
            // before push_bb_frame, which empties violated_vars_ and puts a new frame on top.
            if (!bb_frames_.empty() && bb_frames_.back().var != 0) {
                BranchStats &s = bb_scores_[bb_frames_.back().var];
                s.a += static_cast<unsigned>(violated_vars_.size());
                s.c += 1;
            }
            if (!push_bb_frame(cuts_mode_ == 1)) {
                violated_vars_.clear();
                conflict_.clear();
                bb_frames_.clear();
                ++num_ibb_timeouts_;
                result = 0;
                break;
            }
        }
        // One round can try both sides, so the count may exceed the limit by one. The constraints
        // still pushed are left in place, as the next setup builds a new private simplex.
        if (limit != 0 && branches >= limit) {
            conflict_.clear();
            bb_frames_.clear();
            ++num_ibb_timeouts_;
            result = 0;
            break;
        }
        BBFrame &f = bb_frames_.back();
        bool go_right = false;
        bool done = false;
        if (f.left > 0) {
            ++branches;
            ++pushed;
            const int l = f.left;
            // A negated index marks a side as tried and still allows the original to be recovered.
            f.left = -f.left;
            if (bb_push_and_check(l)) {
                consistent = true;
            } else {
                f.deps.insert(conflict_.begin(), conflict_.end());
                bb_solver_->pop_constraint();
                go_right = true;
            }
        } else if (f.right > 0) {
            // Reached when the left side was feasible but everything below it has been refuted;
            // its constraint must go before the right side is pushed.
            bb_solver_->pop_constraint();
            go_right = true;
        } else {
            done = true;
        }
        if (go_right) {
            ++branches;
            const int r = f.right;
            f.right = -f.right;
            if (bb_push_and_check(r)) {
                consistent = true;
                go_right = false;
            } else {
                f.deps.insert(conflict_.begin(), conflict_.end());
                done = true;
            }
        }
        // Both sides are closed. One constraint of this frame is still pushed, normally the right
        // one, or the left one if the right side was ruled out without being tried.
        if (done) {
            bb_solver_->pop_constraint();
            const int L = -f.left, R = -f.right;
            // Either side of the split must hold for integers, so a refutation of both does not
            // depend on the branch constraints themselves, only on the other reasons collected.
            f.deps.erase(L);
            f.deps.erase(R);
            if (bb_frames_.size() == 1) {
                conflict_.assign(f.deps.begin(), f.deps.end());
                translate_conflict_one_level();
            } else {
                BBFrame &p = bb_frames_[bb_frames_.size() - 2];
                if (p.right > 0 && f.deps.count(-p.left) == 0) {
                    // the refutation does not use p's left branch: it
                    // refutes p's right branch as well
                    p.right = -p.right;
                    p.deps.clear();
                }
                p.deps.insert(f.deps.begin(), f.deps.end());
            }
            --pushed;
            bb_frames_.pop_back();
            consistent = false;
        }
        if (bb_frames_.empty()) {
            result = consistent ? 1 : -1;
            break;
        }
    }
    // Comes after the conflict was translated at the root frame, since that translation needs the
    // sources erased here.
    discard_internal_constraints();
    if (result != -1) {
        conflict_.clear();
    }
    num_ibb_branches_ += branches;
    num_ibb_pivots_ += bb_solver_->num_pivots();
    if (result == 1) {
        build_internal_model();
        status_ = 3;
        // The model is tested against the outer problem before it is reported; if it fails,
        // status_ is cleared and the result becomes undecided.
        if (!internal_model_satisfies_outer()) {
            // never answer from a model that does not check
            status_ = 0;
            result = 0;
        }
    }
    return result;
}

} // namespace qsol::laz
