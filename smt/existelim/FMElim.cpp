#include "smt/existelim/FMElim.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <iostream>

namespace qsol::existelim {

Projection::~Projection() = default;

namespace {

Term *atom_of(LiteralWord w) { return reinterpret_cast<Term *>(w & ~static_cast<LiteralWord>(1)); }
bool negated_word(LiteralWord w) { return (w & 1u) != 0; }
LiteralWord word_of(Term *t, bool negated)
{
    return reinterpret_cast<LiteralWord>(t) | (negated ? 1u : 0u);
}

bool strict(la::ConstraintKind k) { return k == la::LT || k == la::GT; }

} // namespace

FMElim::FMElim(TermManager &tm, LogStream &log, Term *, const std::vector<Term *> &elim_vars,
               bool keep_disequalities, bool split_equalities)
    : tm_(tm), log_(log), mapper_(tm), keep_disequalities_(keep_disequalities), split_equalities_(split_equalities)
{
    for (Term *v : elim_vars) {
        eliminated_terms_.insert(v);
        if (v->get_type() != tm_.get_bool_type()) {
            eliminated_ids_.insert(mapper_.var_of_term(v, false));
        }
    }
}

FMElim::~FMElim()
{
    for (Record *r : owned_) {
        delete r;
    }
}

void FMElim::log_line(const std::string &text)
{
    log_.set_section("EXISTELIM").set_level(4) << text;
    log_.endl();
}

FMElim::Record *FMElim::new_record()
{
    auto *r = new Record;
    owned_.insert(r);
    return r;
}

FMElim::Record *FMElim::constraint_of_id(int id, Term *atom, bool negated)
{
    auto it = record_of_id_.find(id);
    if (it != record_of_id_.end()) {
        return it->second;
    }
    Record *r = new_record();
    *r = mapper_.to_constraint(atom, negated);
    record_of_id_[id] = r;
    id_of_record_[r] = id;
    return r;
}

void FMElim::release_constraint(Record *r)
{
    if (id_of_record_.count(r) != 0) {
        return;
    }
    if (owned_.erase(r) != 0) {
        delete r;
    }
}

namespace {

// Whether a constraint without variables, 0 REL rhs, holds.
bool constant_holds(const la::Constraint &c)
{
    const Number zero(0L);
    switch (c.kind) {
    case la::LT:
        return zero < c.rhs;
    case la::LE:
        return !(c.rhs < zero);
    case la::EQ:
        return zero == c.rhs;
    case la::NEQ:
        return zero != c.rhs;
    case la::GE:
        return !(zero < c.rhs);
    case la::GT:
        return c.rhs < zero;
    }
    return true;
}

} // namespace

void FMElim::minimize_model(const std::vector<LiteralWord> &cube, std::vector<bool> &removed)
{
    removed.assign(cube.size(), false);
    for (std::size_t i = 0; i < cube.size(); ++i) {
        Term *atom = atom_of(cube[i]);
        if (tm_.is_equal_decl(atom->decl) && negated_word(cube[i])) {
            removed[i] = !keep_disequalities_ || std::any_of(atom->begin(), atom->end(), [&](Term *side) {
                // A disequality is kept in that mode only over kept
                // variables: one that mentions a variable to eliminate
                // would bring it into the result.
                TermSet constants;
                std::vector<Term *> stack{side};
                while (!stack.empty()) {
                    Term *t = stack.back();
                    stack.pop_back();
                    if (!constants.insert(t).inserted) {
                        continue;
                    }
                    if (eliminated_terms_.count(t)) {
                        return true;
                    }
                    stack.insert(stack.end(), t->begin(), t->end());
                }
                return false;
            });
            continue;
        }
        removed[i] = is_eliminated_atom(atom);
    }
}

Number FMElim::bound_coefficient(int x, const Record &c)
{
    Number a = c.lhs.coeff(x);
    if (c.kind == la::GE || c.kind == la::GT) {
        la::negate_in_place(a);
    }
    return a;
}

FMElim::Record *FMElim::resolve(int x, const Record &c1, const Record &c2)
{
    const Number a = bound_coefficient(x, c1);
    const Number b = bound_coefficient(x, c2);
    if (a.is_zero() || b.is_zero() || a.sign() == b.sign()) {
        return nullptr;
    }
    Record *r = new_record();
    r->kind = strict(c1.kind) || strict(c2.kind) ? la::LT : la::LE;
    const Number abs_a = la::abs(a);
    const Number abs_b = la::abs(b);
    auto oriented_add = [&](const Record &c, const Number &factor) {
        const bool flip = c.kind == la::GE || c.kind == la::GT;
        for (const auto &e : c.lhs.entries()) {
            const Number k = la::mul(e.coeff, factor);
            r->lhs.add(flip ? la::negate(k) : k, e.var);
        }
        const Number bound = la::mul(c.rhs, factor);
        r->rhs += flip ? la::negate(bound) : bound;
    };
    oriented_add(c1, abs_b);
    oriented_add(c2, abs_a);
    return r;
}

int FMElim::find_root(int v)
{
    int r = v;
    for (;;) {
        auto it = parents_.find(r);
        if (it == parents_.end() || it->second == r) {
            break;
        }
        r = it->second;
    }
    if (r != v) {
        parents_[v] = r;
    }
    return r;
}

void FMElim::unite(int p, int q)
{
    const int rp = find_root(p);
    const int rq = find_root(q);
    if (rp < rq) {
        parents_[rq] = rp;
    } else if (rq < rp) {
        parents_[rp] = rq;
    }
}

int FMElim::live_count(int v) const
{
    auto it = constraint_lists_.find(v);
    if (it == constraint_lists_.end()) {
        return 0;
    }
    int n = 0;
    for (Record *r : it->second) {
        n += dead_.count(r) == 0 ? 1 : 0;
    }
    return n;
}

bool FMElim::elimination_order(int p, int q) const
{
    if (constraint_lists_.empty()) {
        return p > q;
    }
    const bool hp = constraint_lists_.count(p) != 0;
    const bool hq = constraint_lists_.count(q) != 0;
    if (hp != hq) {
        return !hp;
    }
    if (!hp) {
        return p > q;
    }
    const int np = live_count(p);
    const int nq = live_count(q);
    return np != nq ? np > nq : p > q;
}

bool FMElim::constraint_less(const Record &x, const Record &y)
{
    if (x.kind != y.kind) {
        return x.kind < y.kind;
    }
    const auto &ex = x.lhs.entries();
    const auto &ey = y.lhs.entries();
    if (ex.size() != ey.size()) {
        return ex.size() < ey.size();
    }
    for (std::size_t i = 0; i < ex.size(); ++i) {
        if (ex[i].var != ey[i].var) {
            return ex[i].var < ey[i].var;
        }
        if (ex[i].coeff != ey[i].coeff) {
            return ex[i].coeff < ey[i].coeff;
        }
    }
    return x.rhs < y.rhs;
}

Term *FMElim::constraint_to_term(const Record &c)
{
    Term *sum = tm_.make_number(Number(0L));
    for (const auto &e : c.lhs.entries()) {
        sum = tm_.make_plus(sum, tm_.make_times(tm_.make_number(e.coeff), mapper_.term_of_var(e.var)));
    }
    Term *bound = tm_.make_number(c.rhs);
    switch (c.kind) {
    case la::LT:
        return tm_.make_not(tm_.make_leq(bound, sum));
    case la::LE:
        return tm_.make_leq(sum, bound);
    case la::EQ:
        return tm_.make_equal(sum, bound);
    case la::GE:
        return tm_.make_leq(bound, sum);
    case la::GT:
        return tm_.make_not(tm_.make_leq(sum, bound));
    default:
        return nullptr;
    }
}

// ------------------------------------------------------ equality substitution

bool FMElim::definition_less(const Record *p, const Record *q) const
{
    const auto &ep = p->lhs.entries();
    const auto &eq = q->lhs.entries();
    if (ep.size() != eq.size()) {
        return ep.size() > eq.size();
    }
    for (std::size_t i = 0; i < ep.size(); ++i) {
        if (ep[i].var != eq[i].var) {
            return ep[i].var > eq[i].var;
        }
    }
    return q->rhs < p->rhs;
}

void FMElim::substitute_variable(Record &s, int v, const Record &def)
{
    const Number k = s.lhs.coeff(v);
    s.lhs.add(la::negate(k), v);
    for (const auto &e : def.lhs.entries()) {
        if (e.var != v) {
            s.lhs.add(la::mul(k, e.coeff), e.var);
        }
    }
    s.rhs += la::mul(k, def.rhs);
}

void FMElim::build_definitions(const std::vector<Record *> &equalities, DefinitionMap &defs)
{
    std::vector<Record *> heap = equalities;
    auto less = [this](const Record *p, const Record *q) { return definition_less(p, q); };
    std::make_heap(heap.begin(), heap.end(), less);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), less);
        Record s = *heap.back();
        heap.pop_back();
        for (bool again = true; again;) {
            again = false;
            for (const auto &e : s.lhs.entries()) {
                auto d = defs.find(e.var);
                if (d != defs.end()) {
                    substitute_variable(s, e.var, d->second);
                    again = true;
                    break;
                }
            }
        }
        if (s.lhs.empty()) {
            if (!constant_holds(s)) {
                throw Exception("the cube to project is unsatisfiable");
            }
            continue;
        }
        int chosen = 0;
        bool found = false;
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (const auto &e : s.lhs.entries()) {
                if (pass == 0 && !eliminated_ids_.count(e.var)) {
                    continue;
                }
                chosen = e.var;
                found = true;
                if (e.coeff == Number(1L) || e.coeff == Number(-1L)) {
                    break;
                }
            }
        }
        if (!found) {
            continue;
        }
        Number m(-1L);
        m /= s.lhs.coeff(chosen);
        s.lhs.scale(m);
        s.rhs *= m;
        defs.emplace(chosen, std::move(s));
    }
}

FMElim::Record *FMElim::substitute_definitions(Record *p, const DefinitionMap &defs)
{
    const bool any = std::any_of(p->lhs.entries().begin(), p->lhs.entries().end(),
                                 [&](const auto &e) { return defs.count(e.var) != 0; });
    if (!any) {
        return p;
    }
    Record *r = new_record();
    r->kind = p->kind;
    for (const auto &e : p->lhs.entries()) {
        auto d = defs.find(e.var);
        if (d == defs.end()) {
            r->lhs.add(e.coeff, e.var);
            continue;
        }
        for (const auto &de : d->second.lhs.entries()) {
            if (de.var != e.var) {
                r->lhs.add(la::mul(e.coeff, de.coeff), de.var);
            }
        }
        r->rhs += la::mul(e.coeff, d->second.rhs);
    }
    r->rhs += p->rhs;
    return r;
}

Term *FMElim::kept_equality(const DefinitionMap &defs, int var, const Record &def)
{
    Record s = def;
    for (bool again = true; again;) {
        again = false;
        for (const auto &e : s.lhs.entries()) {
            if (e.var == var) {
                continue;
            }
            auto d = defs.find(e.var);
            if (d != defs.end()) {
                substitute_variable(s, e.var, d->second);
                again = true;
                break;
            }
        }
    }
    for (const auto &e : s.lhs.entries()) {
        if (e.var != var && eliminated_ids_.count(e.var)) {
            return nullptr;
        }
    }
    return constraint_to_term(s);
}

// ------------------------------------------------------------------ project

// The cube's literals by their part in the projection: dropped by the model
// minimisation (skipped), kept as they are (disequalities when kept, Boolean
// constants, constraints over no eliminated variable: these also go to
// result), and equalities and inequalities over an eliminated variable.
void FMElim::sort_cube_literals(const std::vector<LiteralWord> &cube, const std::vector<bool> &removed,
                                std::vector<LiteralWord> &result, std::vector<Record *> &equalities,
                                std::vector<Record *> &inequalities, KeptList &kept)
{
    for (std::size_t i = 0; i < cube.size(); ++i) {
        Term *atom = atom_of(cube[i]);
        const bool negated = negated_word(cube[i]);
        if (log_.verbosity >= 4) {
            log_line("TL: " + std::string(negated ? "!" : "") + tm_.term_to_string(atom) + " removed? " +
                     (removed[i] ? "1" : "0"));
        }
        if (removed[i]) {
            continue;
        }
        if (keep_disequalities_ && negated && tm_.is_equal_decl(atom->decl)) {
            result.push_back(cube[i]);
            continue;
        }
        if (tm_.is_constant_decl(atom->decl)) {
            result.push_back(cube[i]);
            continue;
        }
        const int id = mapper_.index_of_literal(atom, negated, nullptr);
        mapper_.index_of_literal(atom, !negated, nullptr);
        max_id_ = std::max(max_id_, id + 1);
        Record *c = constraint_of_id(id, atom, negated);
        const bool mentions = std::any_of(c->lhs.entries().begin(), c->lhs.entries().end(),
                                          [&](const auto &e) { return eliminated_ids_.count(e.var) != 0; });
        if (mentions) {
            (c->kind == la::EQ ? equalities : inequalities).push_back(c);
        } else {
            kept.emplace_back(id, c);
            result.push_back(cube[i]);
        }
    }
}

// Files the inequalities under the eliminated variables they mention (those
// that mention none go to results), links the variables that share an
// inequality, and returns, as a heap in elimination order, the eliminated
// variables of the component of the kept variables (all of them when there
// are none); the constraints of the other components are dead.
std::vector<int> FMElim::eliminable_variables(const std::vector<Record *> &inequalities, std::vector<Record *> &results)
{
    for (Record *q : inequalities) {
        bool mentions = false;
        int previous = 0;
        bool first = true;
        for (const auto &e : q->lhs.entries()) {
            if (eliminated_ids_.count(e.var)) {
                constraint_lists_[e.var].push_back(q);
                mentions = true;
            } else {
                kept_vars_.insert(e.var);
            }
            if (!first) {
                unite(previous, e.var);
            }
            previous = e.var;
            first = false;
        }
        if (!mentions) {
            results.push_back(q);
        }
    }
    int kept_root = -1;
    {
        int previous = 0;
        bool first = true;
        for (int v : kept_vars_) {
            if (!first) {
                unite(previous, v);
            }
            previous = v;
            first = false;
        }
        if (!first) {
            kept_root = find_root(previous);
        }
    }

    std::vector<int> heap;
    for (auto &[x, list] : constraint_lists_) {
        if (kept_root == -1 || find_root(x) == kept_root) {
            heap.push_back(x);
        } else {
            dead_.insert(list.begin(), list.end());
        }
    }
    auto order = [this](int p, int q) { return elimination_order(p, q); };
    std::make_heap(heap.begin(), heap.end(), order);
    return heap;
}

// The simplex of one projection and the constraint ids told to it: the
// kept literals under their cube ids, then probes, resolvents and result
// constraints under fresh ids from next_id on.
struct FMElim::Run {
    la::Solver solver{false, 0};
    la::SimpleVariableCounter slack_vars;
    la::SlackTable loader{slack_vars};
    int next_id;

    Run(int last_var, int first_id) : slack_vars(last_var), next_id(first_id)
    {
        solver.eliminate_unconstrained_ = false;
    }
    // Tells the solver r under id; a constraint without variables is left out.
    void define(int id, const Record &r)
    {
        if (!r.lhs.empty()) {
            loader.tell(solver, id, r, false);
        }
    }
    int define_fresh(const Record &r)
    {
        const int id = next_id++;
        define(id, r);
        return id;
    }
};

void FMElim::reset_projection_state()
{
    constraint_lists_.clear();
    parents_.clear();
    kept_vars_.clear();
    dead_.clear();
    current_solver = nullptr;
}

void FMElim::poll_termination()
{
    if (termination_test_) {
        termination_test_->test();
    }
}

// Rewrites each inequality until no variable with a definition is left in it.
void FMElim::substitute_equalities(std::vector<Record *> &inequalities, const DefinitionMap &defs)
{
    for (Record *&p : inequalities) {
        for (;;) {
            Record *q = substitute_definitions(p, defs);
            if (q == p) {
                break;
            }
            release_constraint(p);
            p = q;
        }
    }
}

// Tells the solver the kept literals and throws when they have no solution
// of their own.
void FMElim::check_kept_consistent(Run &run, const KeptList &kept)
{
    for (const auto &[id, c] : kept) {
        run.define(id, *c);
    }
    run.solver.check(false);
    int kept_pushed = 0;
    for (const auto &[id, c] : kept) {
        if (!c->lhs.empty()) {
            run.solver.push_constraint(id);
            ++kept_pushed;
        }
    }
    const bool kept_consistent = run.solver.check(false);
    for (int n = 0; n < kept_pushed; ++n) {
        run.solver.pop_constraint();
    }
    if (!kept_consistent) {
        throw Exception("the cube to project is unsatisfiable");
    }
    run.solver.check(false);
}

// Adds the resolvent r to fresh and keeps it pushed unless the constraints
// pushed so far already imply it (then it is released, as is a resolvent
// without variables); returns whether r was pushed. A false constant or an
// inconsistent push means the cube has no rational solution.
bool FMElim::add_resolvent(Run &run, Record *r, std::vector<Record *> &fresh)
{
    if (r->lhs.empty()) {
        // A resolvent without variables constrains nothing, unless it is
        // false: then so is the cube.
        const bool holds = constant_holds(*r);
        release_constraint(r);
        if (!holds) {
            throw Exception("the cube to project is unsatisfiable");
        }
        return false;
    }
    const la::ConstraintKind k = r->kind;
    r->kind = la::negate_kind(k);
    run.solver.push_constraint(run.define_fresh(*r));
    const bool consistent = run.solver.check(false);
    run.solver.pop_constraint();
    if (!consistent) {
        release_constraint(r);
        run.solver.check(false);
        return false;
    }
    r->kind = k;
    run.solver.push_constraint(run.define_fresh(*r));
    fresh.push_back(r);
    if (!run.solver.check(false)) {
        // The cube has no rational solution: there is no projection to give
        // (the caller's model cannot be one).
        std::vector<int> conflict = run.solver.conflict_;
        std::sort(conflict.begin(), conflict.end());
        std::string text = "ERROR, UNSAT! Conflict set is: ";
        for (int c : conflict) {
            text += std::to_string(c) + " ";
        }
        throw Exception(text);
    }
    return true;
}

// One Fourier-Motzkin step: the pairwise resolvents on x of its live
// constraints replace them, filed under the variables they mention. The
// resolvents stay pushed while the step runs, so that each is checked
// against those accepted before it.
void FMElim::eliminate_variable(Run &run, int x)
{
    const std::vector<Record *> list = constraint_lists_[x];
    std::vector<Record *> fresh;
    int pushed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (dead_.count(list[i])) {
            continue;
        }
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (dead_.count(list[j])) {
                continue;
            }
            poll_termination();
            Record *r = resolve(x, *list[i], *list[j]);
            if (r && add_resolvent(run, r, fresh)) {
                ++pushed;
            }
        }
    }
    dead_.insert(list.begin(), list.end());
    for (Record *r : fresh) {
        if (dead_.count(r)) {
            continue;
        }
        for (const auto &e : r->lhs.entries()) {
            constraint_lists_[e.var].push_back(r);
        }
    }
    for (int n = 0; n < pushed; ++n) {
        run.solver.pop_constraint();
    }
}

// Eliminates the variables of heap one at a time, the cheapest first; the
// order is remade after each step, as the step changes the constraint lists.
void FMElim::eliminate_variables(Run &run, std::vector<int> &heap)
{
    auto order = [this](int p, int q) { return elimination_order(p, q); };
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), order);
        const int x = heap.back();
        heap.pop_back();
        eliminate_variable(run, x);
        std::make_heap(heap.begin(), heap.end(), order);
    }
}

// Adds to results the live constraints left in the lists (only kept
// variables remain in them), releases the dead ones and sorts results.
void FMElim::collect_results(std::vector<Record *> &results)
{
    std::vector<Record *> dead_records(dead_.begin(), dead_.end());
    for (auto &[v, list] : constraint_lists_) {
        for (Record *r : list) {
            if (dead_.insert(r).second) {
                results.push_back(r);
            }
        }
    }
    for (Record *r : dead_records) {
        release_constraint(r);
    }
    std::sort(results.begin(), results.end(), [](const Record *a, const Record *b) { return constraint_less(*a, *b); });
}

// Marks the result constraints that are trivially true or implied by the
// kept literals and the other unmarked results (each is checked in order,
// so of two equivalent constraints the later one stays).
std::vector<bool> FMElim::redundant_results(Run &run, std::vector<Record *> &results, const KeptList &kept)
{
    std::vector<bool> marked(results.size(), false);
    std::vector<int> as_is(results.size(), 0);
    std::vector<int> negated(results.size(), 0);
    for (std::size_t i = 0; i < results.size(); ++i) {
        Record &r = *results[i];
        if (r.lhs.empty()) {
            marked[i] = la::LinearTermMapper::is_trivially_true(r);
            continue;
        }
        as_is[i] = run.define_fresh(r);
        negated[i] = run.next_id++;
        const la::ConstraintKind k = r.kind;
        r.kind = la::negate_kind(k);
        run.define(negated[i], r);
        r.kind = k;
    }
    for (const auto &[id, c] : kept) {
        if (!c->lhs.empty()) {
            run.solver.push_constraint(id);
        }
    }
    poll_termination();
    run.solver.check(false);
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (marked[i] || negated[i] == 0) {
            continue;
        }
        run.solver.push_constraint(negated[i]);
        for (std::size_t j = 0; j < results.size(); ++j) {
            if (j != i && !marked[j] && as_is[j] != 0) {
                run.solver.push_constraint(as_is[j]);
            }
        }
        poll_termination();
        const bool consistent = run.solver.check(false);
        while (run.solver.pop_constraint() != negated[i]) {
        }
        if (!consistent) {
            marked[i] = true;
        }
    }
    return marked;
}

// Appends the unmarked result constraints to result as literals.
void FMElim::emit_results(const std::vector<Record *> &results, const std::vector<bool> &marked,
                          std::vector<LiteralWord> &result)
{
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (marked[i]) {
            continue;
        }
        Term *t = constraint_to_term(*results[i]);
        if (!t) {
            continue;
        }
        if (t->decl == tm_.get_not_decl()) {
            result.push_back(word_of(t->get_arg(0), true));
        } else {
            result.push_back(word_of(t, false));
        }
    }
}

// Appends the definitions of kept variables that reduce to equalities over
// kept variables only, split into two inequalities when asked.
void FMElim::emit_kept_equalities(const DefinitionMap &defs, std::vector<LiteralWord> &result)
{
    for (const auto &[var, def] : defs) {
        if (eliminated_ids_.count(var)) {
            continue;
        }
        Term *eq = kept_equality(defs, var, def);
        if (!eq) {
            continue;
        }
        if (!split_equalities_ || !tm_.is_equal_decl(eq->decl)) {
            result.push_back(word_of(eq, false));
        } else {
            result.push_back(word_of(tm_.make_leq(eq->get_arg(0), eq->get_arg(1)), false));
            result.push_back(word_of(tm_.make_leq(eq->get_arg(1), eq->get_arg(0)), false));
        }
    }
}

void FMElim::project(const std::vector<LiteralWord> &cube, std::vector<LiteralWord> &result)
{
    result.clear();
    log_line(";   minimizing model...");
    std::vector<bool> removed;
    minimize_model(cube, removed);

    // Per-projection state is emptied whichever way the projection ends.
    ScopeExit reset([this] { reset_projection_state(); });
    reset_projection_state();

    std::vector<Record *> equalities;
    std::vector<Record *> inequalities;
    KeptList kept;
    sort_cube_literals(cube, removed, result, equalities, inequalities, kept);

    log_line(";   substituting " + std::to_string(equalities.size()) + " equalities...");
    DefinitionMap defs;
    build_definitions(equalities, defs);
    substitute_equalities(inequalities, defs);

    // Partition the variables into components linked by shared inequalities.
    std::vector<Record *> results;
    std::vector<int> heap = eliminable_variables(inequalities, results);

    log_line(";   projecting " + std::to_string(inequalities.size()) + " inequalities...");
    Run run(mapper_.next_var(), max_id_ + 1);
    current_solver = &run.solver;
    check_kept_consistent(run, kept);
    eliminate_variables(run, heap);

    collect_results(results);
    log_line(";   removing redundancies on " + std::to_string(results.size()) + " constraints...");
    const std::vector<bool> marked = redundant_results(run, results, kept);
    emit_results(results, marked, result);
    emit_kept_equalities(defs, result);
    log_line(";   generated projection with " + std::to_string(result.size()) + " constraints");
    last_pivot_count = run.solver.num_pivots();
}

} // namespace qsol::existelim
