// Interpolation-based refinement over a concrete unrolling of the system
// along an abstract trace; see Refiner.h.
#include "smt/ic3/Refiner.h"

#include "smt/env/Environment.h"

#include <algorithm>

namespace qsol::ic3
{

void collect_atoms(TermManager &tm, Term *f, std::vector<Term *> &out, TermSet &seen)
{
    std::vector<Term *> stack{f};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted) {
            continue;
        }
        bool boolean = x->get_type() == tm.get_bool_type();
        if (boolean && !tm.is_bool_connective_decl(x->get_decl())) {
            out.push_back(x);
            continue;
        }
        for (Term *a : *x) {
            stack.push_back(a);
        }
    }
}

SmtItpAbsRefiner::SmtItpAbsRefiner(SmtModelManager &m, Unroller &u, const OptionsManager &opts)
    : m_(m), u_(u), opts_(opts)
{
}

SmtItpAbsRefiner::~SmtItpAbsRefiner() = default;

void SmtItpAbsRefiner::initialize(Term *property)
{
    property_ = property;
}

namespace
{

bool by_id(Term *a, Term *b)
{
    return a->id < b->id;
}

} // namespace

void SmtItpAbsRefiner::commit(std::vector<Term *> candidates)
{
    new_preds_.clear();
    for (Term *p : candidates) {
        if (pred_set_.insert(p).inserted) {
            preds_.push_back(p);
            new_preds_.push_back(p);
        }
    }
}

const std::vector<Term *> &SmtItpAbsRefiner::initial_predicates()
{
    if (initial_done_) {
        return new_preds_;
    }
    initial_done_ = true;
    std::vector<Term *> atoms;
    TermSet seen;
    collect_atoms(m_.tm(), property_, atoms, seen);
    collect_atoms(m_.tm(), m_.init(), atoms, seen);
    std::sort(atoms.begin(), atoms.end(), by_id);
    for (Term *p : m_.predicates()) {
        atoms.push_back(p);
    }
    for (Term *p : extra_) {
        atoms.push_back(p);
    }
    commit(atoms);
    return new_preds_;
}

void SmtItpAbsRefiner::add_extra_predicates(const std::vector<Term *> &extra)
{
    if (!initial_done_) {
        extra_.insert(extra_.end(), extra.begin(), extra.end());
        return;
    }
    // Too late to join the initial ones: commit them now, so that the owner
    // finds them in the new-predicate list and adds them to its solvers.
    commit(extra);
}

Term *SmtItpAbsRefiner::cube_at(const Cube &c, int t)
{
    TermManager &tm = m_.tm();
    Term *r = tm.make_true();
    for (Term *l : c) {
        r = tm.make_and(r, u_.at(l, t));
    }
    return r;
}

void SmtItpAbsRefiner::extract_counterexample(Environment &env, int steps)
{
    cex_.clear();
    TermManager &tm = m_.tm();
    auto add_value = [&](Cube &step, Term *v, int t) {
        Term *copy = u_.find_var_at(v, t);
        if (!copy) {
            return;
        }
        Term *value = env.get_model_value(copy);
        // A variable the solver left without a value gets no literal: an
        // undefined value is never read as true.
        if (value && tm.is_model_value(value, true)) {
            step.push_back(m_.equality(v, value));
        }
    };
    for (int t = 0; t < steps; ++t) {
        Cube step;
        for (Term *v : m_.state_vars()) {
            add_value(step, v, t);
        }
        for (Term *i : m_.inputs()) {
            add_value(step, i, t);
        }
        cex_.push_back(std::move(step));
    }
}

void SmtItpAbsRefiner::collect_interpolant_atoms(Environment &env, const std::vector<int> &groups,
                                                 std::vector<Term *> &out)
{
    TermSet seen;
    std::vector<int> a;
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        a.push_back(groups[i]);
        Term *itp = nullptr;
        try {
            itp = env.get_interpolant(a);
        } catch (const Exception &e) {
            throw Prover::error("refinement failure: " + e.message(), -5);
        }
        std::vector<Term *> atoms;
        collect_atoms(m_.tm(), u_.untime(itp), atoms, seen);
        for (Term *atom : atoms) {
            // Only atoms over state variables can be predicates.
            TermSet vars;
            m_.collect_vars(atom, vars);
            bool ok = !vars.empty();
            for (auto &v : vars) {
                ok = ok && m_.is_state_var(v.first);
            }
            if (ok && pred_set_.find(atom) == pred_set_.end()) {
                out.push_back(atom);
            }
        }
    }
    std::sort(out.begin(), out.end(), by_id);
}

bool SmtItpAbsRefiner::refine(const Witness &trace)
{
    ++refinements_;
    int n = static_cast<int>(trace.size());
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(exact_ ? ROLE_SOLVER : ROLE_ITP, config);
    Environment env(config, &tm);
    bool consider = opts_.get_bool("tavrin", "refine_consider_trace");
    const long mode = opts_.get_int("tavrin", "refinement_mode");
    std::vector<int> groups;
    for (int t = 0; t < n && !exact_; ++t) {
        groups.push_back(env.create_itp_group());
    }
    transitions_asserted_ = 0;
    path_checks_ = 0;
    auto select = [&](int t) {
        if (!exact_) {
            env.set_itp_group(groups[t]);
        }
    };
    // The transition leaving step t (with the initial states at step 0).
    auto transition = [&](int t) {
        select(t);
        if (t == 0) {
            env.assert_formula(u_.at(m_.init(), 0));
        }
        if (t < n - 1) {
            env.assert_formula(u_.at(m_.trans(), t));
            ++transitions_asserted_;
        }
    };
    // What the trace says of step t (the bad states at the last one).
    auto step = [&](int t) {
        select(t);
        if (consider || t == n - 1) {
            env.assert_formula(cube_at(trace[t], t));
        }
        if (t == n - 1) {
            env.assert_formula(tm.make_not(u_.at(property_, t)));
        }
    };
    // The incremental modes check the path built so far at each step and
    // stop at the first one that is already infeasible: the interpolants of
    // the groups not reached hold nothing of their own.
    auto infeasible_so_far = [&]() {
        ++path_checks_;
        const int r = env.solve();
        if (r != 0 && r != 1) {
            throw Prover::error("refinement failure: the solver could not decide the counterexample path", -5);
        }
        return r == 0;
    };
    bool cut = false;
    if (n == 1 || mode == 0) {
        for (int t = 0; t < n; ++t) {
            transition(t);
            step(t);
        }
    } else if (mode == 1) {
        // forward: from the initial states towards the bad state
        transition(0);
        step(0);
        for (int t = 1; t <= n - 2 && !cut; ++t) {
            step(t);
            cut = infeasible_so_far();
            if (!cut) {
                transition(t);
            }
        }
        if (!cut) {
            step(n - 1);
        }
    } else {
        // backward: from the bad state towards the initial states
        step(n - 1);
        transition(n - 2);
        for (int t = n - 2; t >= 1 && !cut; --t) {
            step(t);
            cut = infeasible_so_far();
            if (!cut) {
                transition(t - 1);
            }
        }
        if (!cut) {
            step(0);
        }
    }
    int r = 0;
    if (!cut) {
        ++path_checks_;
        r = env.solve();
    }
    if (r == 1) {
        extract_counterexample(env, n);
        return false;
    }
    if (r != 0) {
        // An undecided path is neither a counterexample nor a refutation.
        throw Prover::error("refinement failure: the solver could not decide the counterexample path", -5);
    }
    if (exact_) {
        throw Prover::error("refinement failure: a trace of the exact abstraction is not concrete", -5);
    }
    std::vector<Term *> candidates;
    collect_interpolant_atoms(env, groups, candidates);
    if (candidates.empty()) {
        throw Prover::error("refinement failure", -5);
    }
    minimize(trace, candidates);
    add_relational(candidates);
    commit(candidates);
    return true;
}

// Interpolants of linear arithmetic over a spurious path often bound one
// variable at a time (x <= 1, then x <= 2, ...): for two counters moved
// together, the invariant x = y is never among them and the refinements go
// on for ever. Once every candidate of a refinement bounds a variable that
// had bounds before, the candidates' variables and the property's (numbers
// of one type, at most kMaxVars of them) get the predicates x <= y and
// y <= x for each pair; predicates only make the abstraction finer.
void SmtItpAbsRefiner::add_relational(std::vector<Term *> &candidates)
{
    constexpr std::size_t kMaxVars = 6;
    TermManager &tm = m_.tm();
    bool repeating = !candidates.empty();
    std::vector<Term *> vars;
    TermSet chosen;
    auto take = [&](Term *v) {
        Type *t = v->get_type();
        if (!m_.is_state_var(v) || (t != tm.get_int_type() && t != tm.get_real_type())) {
            return;
        }
        if (vars.size() < kMaxVars && chosen.insert(v).inserted) {
            vars.push_back(v);
        }
    };
    for (Term *c : candidates) {
        TermSet vs;
        m_.collect_vars(c, vs);
        if (vs.size() != 1) {
            repeating = false;
            continue;
        }
        Term *v = vs.begin()->first;
        if (bounds_of_[v]++ == 0) {
            repeating = false;
        }
        take(v);
    }
    if (!repeating) {
        return;
    }
    std::vector<Term *> in_property;
    {
        TermSet vs;
        m_.collect_vars(property_, vs);
        for (auto &v : vs) {
            in_property.push_back(v.first);
        }
        std::sort(in_property.begin(), in_property.end(), by_id);
    }
    for (Term *v : in_property) {
        take(v);
    }
    for (std::size_t i = 0; i < vars.size(); ++i) {
        for (std::size_t j = i + 1; j < vars.size(); ++j) {
            if (vars[i]->get_type() != vars[j]->get_type()) {
                continue;
            }
            candidates.push_back(tm.make_leq(vars[i], vars[j]));
            candidates.push_back(tm.make_leq(vars[j], vars[i]));
        }
    }
}

int SmtItpAbsRefiner::refine_lasso(const Witness &trace, int loop, int max_unrollings)
{
    ++refinements_;
    int n = static_cast<int>(trace.size());
    if (loop < 0 || loop >= n) {
        throw Prover::error("refinement failure: bad loop position", -5);
    }
    int body = n - loop;
    auto pos = [&](int t) { return t < loop ? t : loop + (t - loop) % body; };
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(ROLE_ITP, config);
    Environment env(config, &tm);
    std::vector<int> groups;
    int last = -1; // the last time asserted
    auto extend_to = [&](int end) {
        for (int t = last + 1; t <= end; ++t) {
            groups.push_back(env.create_itp_group());
            env.set_itp_group(groups[t]);
            if (t == 0) {
                env.assert_formula(u_.at(m_.init(), 0));
            } else {
                env.assert_formula(u_.at(m_.trans(), t - 1));
            }
            env.assert_formula(cube_at(trace[pos(t)], t));
        }
        last = end;
    };
    for (int rep = 0; rep < max_unrollings; ++rep) {
        extend_to(n + rep * body);
        // The loop closes when the states at two visits of the loop's first
        // step are equal: the first visit and a return, or two returns (a
        // finite system may pass the first visit's state only once, on a
        // prefix that the abstract loop hides, and still go round for ever).
        std::vector<int> visits;
        for (int b = loop; b <= last; ++b) {
            if (pos(b) == loop) {
                visits.push_back(b);
            }
        }
        Term *closure = tm.make_false();
        std::vector<std::pair<Term *, int>> ends; // (equality of two visits, the later one)
        for (std::size_t i = 0; i < visits.size(); ++i) {
            for (std::size_t j = i + 1; j < visits.size(); ++j) {
                Term *same = tm.make_true();
                for (Term *v : m_.state_vars()) {
                    same = tm.make_and(same, m_.equality(u_.var_at(v, visits[i]), u_.var_at(v, visits[j])));
                }
                closure = tm.make_or(closure, same);
                ends.emplace_back(same, visits[j]);
            }
        }
        env.push_backtrack_point();
        env.set_itp_group(groups[last]);
        env.assert_formula(closure);
        int r = env.solve();
        if (r == 1) {
            // The lasso ends at the first return that closes it.
            int end = last;
            for (auto &[same, b] : ends) {
                if (b < end && env.get_model_value(same) == tm.make_true()) {
                    end = b;
                }
            }
            extract_counterexample(env, end + 1);
            env.pop_backtrack_point();
            return 0;
        }
        env.pop_backtrack_point();
        r = env.solve();
        if (r == 0) {
            std::vector<Term *> candidates;
            collect_interpolant_atoms(env, groups, candidates);
            if (candidates.empty()) {
                throw Prover::error("refinement failure", -5);
            }
            commit(candidates);
            return 1;
        }
        if (r != 1) {
            throw Prover::error("refinement failure: the solver could not decide the lasso path", -5);
        }
    }
    return 2;
}

void SmtItpAbsRefiner::assert_abstract_path(Environment &env, const Witness &trace, const std::vector<Term *> &preds,
                                            const std::vector<Term *> &labels)
{
    int n = static_cast<int>(trace.size());
    TermManager &tm = m_.tm();
    // Times 0..n-1 hold the abstract states; the transition of step t runs
    // between the private times n+2t and n+2t+1. A predicate with a label
    // ties the states only where its label is assumed.
    env.assert_formula(u_.at(m_.init(), 0));
    env.assert_formula(tm.make_not(u_.at(property_, n - 1)));
    for (int t = 0; t < n; ++t) {
        env.assert_formula(cube_at(trace[t], t));
    }
    for (int t = 0; t + 1 < n; ++t) {
        int from = n + 2 * t;
        env.assert_formula(u_.at(m_.trans(), from));
        for (std::size_t j = 0; j < preds.size(); ++j) {
            Term *p = preds[j];
            Term *link =
                tm.make_and(tm.make_iff(u_.at(p, t), u_.at(p, from)), tm.make_iff(u_.at(p, t + 1), u_.at(p, from + 1)));
            env.assert_formula(j < labels.size() ? tm.make_or(tm.make_not(labels[j]), link) : link);
        }
    }
}

void SmtItpAbsRefiner::minimize(const Witness &trace, std::vector<Term *> &candidates)
{
    long maxiter = opts_.get_int("tavrin", "refine_minimize_preds_maxiter");
    long maxfail = opts_.get_int("tavrin", "refine_minimize_preds_maxfail");
    if (!opts_.get_bool("tavrin", "refine_minimize_preds") || maxiter == 0 || maxfail == 0) {
        return;
    }
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    std::vector<Term *> labels;
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        labels.push_back(tm.make_constant(tm.make_fresh_symbol(".al" + std::to_string(j), tm.get_bool_type())));
    }
    // The labelled candidates first, then the committed predicates for good.
    std::vector<Term *> all = candidates;
    all.insert(all.end(), preds_.begin(), preds_.end());
    assert_abstract_path(env, trace, all, labels);
    for (long iter = 0, fails = 0; iter < maxiter && fails < maxfail; ++iter) {
        int r = env.solve_with_assumptions(labels);
        if (r != 0) {
            // The candidates do not even block the trace together.
            throw Prover::error("refinement failure", -5);
        }
        TermSet used;
        for (Term *u : env.get_unsat_assumptions()) {
            used.insert(u);
        }
        std::vector<Term *> kept, kept_labels;
        for (std::size_t j = 0; j < candidates.size(); ++j) {
            if (used.find(labels[j]) != used.end()) {
                kept.push_back(candidates[j]);
                kept_labels.push_back(labels[j]);
            }
        }
        if (kept.size() < candidates.size() && !kept.empty()) {
            candidates = kept;
            labels = kept_labels;
        } else {
            ++fails;
        }
    }
}

bool SmtItpAbsRefiner::check_abstract_trace(const Witness &trace)
{
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    assert_abstract_path(env, trace, preds_, {});
    int r = env.solve();
    if (r != 0 && r != 1) {
        throw Prover::error("refinement failure: the solver could not decide the abstract trace", -5);
    }
    return r == 1;
}

bool SmtItpAbsRefiner::get_counterexample(Witness &out) const
{
    if (cex_.empty()) {
        return false;
    }
    out = cex_;
    return true;
}

} // namespace qsol::ic3
