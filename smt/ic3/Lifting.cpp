// Lifting of model states to cubes; see Lifting.h.
#include "smt/ic3/Lifting.h"

#include "smt/env/Environment.h"
#include "smt/ic3/Cone.h"
#include "smt/ic3/Timing.h"

#include <algorithm>
#include <unordered_set>

namespace qsol::ic3
{

// Shrinks full model states to smaller cubes by asking a solver of its own a query the state
// refutes and keeping the literals in the unsat core. The reset method builds that solver for one
// property and asserts the transition formula, its negation and the property behind separate
// activation constants; lift then assumes just the ones its query needs. The labels belong to that
// solver, so the two are renewed together. Until reset has run, lift hands cubes back unchanged.
// The test below helps reset choose between the two kinds of query.
bool transition_is_functional(SmtModelManager &m)
{
    TermManager &tm = m.tm();
    TermSet nexts;
    for (Term *v : m.state_vars()) {
        nexts.insert(m.next_var(v));
    }
    auto has_next = [&](Term *t) {
        TermSet vars;
        m.collect_vars(t, vars);
        for (auto &n : vars) {
            if (nexts.find(n.first) != nexts.end()) {
                return true;
            }
        }
        return false;
    };
    std::unordered_set<Term *> defined;
    std::vector<Term *> conjuncts;
    split_conjuncts(tm, m.trans(), conjuncts);
    // Each conjunct has to define a next-state variable of its own: x' = y + 1 and not z' define
    // two, while x' = y' defines none, since its other side is a next-state variable too.
    for (Term *t : conjuncts) {
        Term *n = nullptr;
        Term *body = t->get_decl() == tm.get_not_decl() ? t->get_arg(0) : t;
        if (nexts.find(body) != nexts.end()) {
            n = body; // x' or not x'
        } else if ((t->get_decl() == tm.get_iff_decl() || tm.is_equal_decl(t->get_decl())) && t->get_arity() == 2) {
            for (int side = 0; side < 2 && !n; ++side) {
                Term *a = t->get_arg(side), *b = t->get_arg(1 - side);
                // An equivalence with not x' on one side still defines x', as the negation of the
                // other side.
                if (a->get_decl() == tm.get_not_decl()) {
                    a = a->get_arg(0);
                }
                if (nexts.find(a) != nexts.end() && !has_next(b)) {
                    n = a;
                }
            }
        }
        // A second definition of the same variable is refused: x' = 1 and x' = y together would
        // also constrain y.
        if (!n || !defined.insert(n).second) {
            return false;
        }
    }
    // A variable left without a definition could take any next value, so the counts must agree.
    return defined.size() == nexts.size();
}

CubeLifter::CubeLifter(SmtModelManager &m, const OptionsManager &opts) : m_(m), opts_(opts) {}

CubeLifter::~CubeLifter() = default;

Term *CubeLifter::fresh_bool(const char *base)
{
    TermManager &tm = m_.tm();
    return tm.make_constant(tm.make_fresh_symbol(base + std::to_string(fresh_count_++), tm.get_bool_type()));
}

void CubeLifter::reset(Term *property)
{
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    env_ = std::make_unique<Environment>(config, &tm);
    labels_.clear();
    act_trans_ = fresh_bool(".ic3.lift.trans");
    act_not_trans_ = fresh_bool(".ic3.lift.ntrans");
    act_prop_ = fresh_bool(".ic3.lift.prop");
    // Each clause binds only while its activation constant is assumed. That is how the transition
    // formula and its negation can sit in one solver without contradicting each other.
    env_->assert_formula(tm.make_or(tm.make_not(act_trans_), m_.trans()));
    env_->assert_formula(tm.make_or(tm.make_not(act_not_trans_), tm.make_not(m_.trans())));
    env_->assert_formula(tm.make_or(tm.make_not(act_prop_), property));
    fixed_successor_ = opts_.get_bool("ic3core", "genmodel_dr") || !transition_is_functional(m_);
    maxfail_ = opts_.get_int("ic3core", "genmodel_maxfail");
    maxiter_ = opts_.get_int("ic3core", "genmodel_maxiter");
}

// Gives a literal a form the solver can assume. A compound atom gets a constant asserted
// equivalent to it, made once and found again through the labels.
Term *CubeLifter::assumption(Term *l)
{
    TermManager &tm = m_.tm();
    const bool neg = l->get_decl() == tm.get_not_decl();
    Term *p = neg ? l->get_arg(0) : l;
    if (p->get_arity() == 0) {
        return l;
    }
    auto it = labels_.find(p);
    Term *a = nullptr;
    if (it == labels_.end()) {
        a = fresh_bool(".ic3.lift.lit");
        env_->assert_formula(tm.make_iff(a, p));
        labels_[p] = a;
    } else {
        a = it->second;
    }
    // The label is an equivalence, not an implication, so its negation stands for the negated atom
    // as well.
    return neg ? tm.make_not(a) : a;
}

int CubeLifter::solve(const std::vector<Term *> &a)
{
    ++num_solves_;
    const int r = env_->solve_with_assumptions(a);
    if (r != 0 && r != 1) {
        throw Exception("the solver could not decide a lifting query");
    }
    return r;
}

// Relies on the layout of the query: the assumption of s[j] sits at a[from + j], after the base
// assumptions, so a core member leads back to its literal by position.
Cube CubeLifter::core_of(const Cube &s, const std::vector<Term *> &a, std::size_t from)
{
    TermSet used;
    for (Term *u : env_->get_unsat_assumptions()) {
        used.insert(u);
    }
    Cube out;
    for (std::size_t j = 0; j < s.size(); ++j) {
        if (used.find(a[from + j]) != used.end()) {
            out.push_back(s[j]);
        }
    }
    return out;
}

Cube CubeLifter::lift(const Cube &s, const Cube &inputs, const Cube &successor, const Cube *target)
{
    if (!env_ || s.empty()) {
        return s;
    }
    ScopeTimer timer(time_);
    TermManager &tm = m_.tm();
    // The query every state of the cube must refute.
    std::vector<Term *> base;
    Term *act_target = nullptr;
    if (!target) {
        base.push_back(act_prop_); // the property holds: not a bad state
    } else if (fixed_successor_) {
        // Asks for a state of the cube that, under these inputs, does not step to this successor.
        // A refutation shows that all states of the cube do.
        base.push_back(act_not_trans_);
        for (Term *l : successor) {
            base.push_back(assumption(l));
        }
    } else {
        // A step out of the target.
        act_target = fresh_bool(".ic3.lift.target");
        // The clause says that the next state misses at least one literal of the target. It is
        // specific to this call, hence its own activation constant.
        Term *clause = tm.make_not(act_target);
        for (Term *l : *target) {
            clause = tm.make_or(clause, tm.make_not(m_.next(l)));
        }
        env_->assert_formula(clause);
        base.push_back(act_trans_);
        base.push_back(act_target);
    }
    if (target) {
        for (Term *l : inputs) {
            base.push_back(assumption(l));
        }
    }
    Cube out = s;
    // One attempt with the successor fixed (or for a bad state); up to
    // maxiter by cores for a functional step, maxfail of them in vain.
    const bool cores = !fixed_successor_;
    // With maxiter 5 and maxfail 1, a cube of 6 literals may shrink to 4, stay at 4 in the second
    // query and stop there, as fails has reached 1.
    const long maxiter = cores ? maxiter_ : 1, maxfail = cores ? maxfail_ : 1;
    for (long n = 0, fails = 0; n < maxiter && fails < maxfail && !out.empty(); ++n) {
        std::vector<Term *> a = base;
        for (Term *l : out) {
            a.push_back(assumption(l));
        }
        if (solve(a) != 0) {
            break; // not refuted: the cube stays as it is
        }
        Cube smaller = core_of(out, a, base.size());
        if (smaller.size() < out.size()) {
            out = std::move(smaller);
        } else {
            ++fails;
        }
    }
    if (act_target) {
        // Settles the clause for good: later queries on this solver can no longer be constrained
        // by an old target.
        env_->assert_formula(tm.make_not(act_target));
    }
    if (out.size() < s.size()) {
        ++num_lifted_;
    }
    return out;
}

} // namespace qsol::ic3
