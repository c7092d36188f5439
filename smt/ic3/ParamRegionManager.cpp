// Bad parameter regions of the counterexamples of a parametric IC3 run.
//
// Boolean parameters need no elimination: the parameter literals of the
// first cube are the bad region, and their negations the blocking clause
// kept for the final region. Otherwise the first cube is projected onto the
// parameters by Fourier-Motzkin elimination (by projected model enumeration
// when it holds a disequality, which the projection of a single cube cannot
// keep), or, in trace mode, the bounded path formula of the trace, with its
// Boolean state values fixed, is projected onto the step-0 copies of the
// parameters by enumerating its models and projecting each one. A pivot
// budget shared by all the projections of one trace bounds that work; a
// projection stopped by it leaves no region. The projections are rational:
// where they could be larger than the integer projection, the integer
// variables in the way are first fixed to the values of one model
// (IntegerShadow.h), so a bad region is never larger than the exact one.
#include "smt/ic3/ParamRegionManager.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/env/Environment.h"
#include "smt/existelim/ExistElim.h"
#include "smt/existelim/IntegerShadow.h"
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace qsol::ic3
{

namespace
{

using existelim::LiteralWord;

// Whether a literal is the negation of its atom. The order of region cubes
// has no term manager at hand: the negation is the internal symbol named
// "`not`", a name no user symbol can take.
bool is_negation(const Term *lit)
{
    return lit->get_arity() == 1 && std::string_view(lit->get_decl()->name) == "`not`";
}

// The atom of a literal and whether the literal negates it.
Term *atom_of(Term *lit, bool &negated)
{
    negated = is_negation(lit);
    return negated ? lit->get_arg(0) : lit;
}

const Cube &first_cube(const std::vector<Cube> &trace)
{
    if (trace.empty()) {
        throw Exception("ParamRegionManager::block: empty trace");
    }
    return trace.front();
}

std::uint32_t signature_of(const Cube &lits)
{
    std::uint32_t sig = 0;
    for (Term *l : lits) {
        bool negated;
        sig |= std::uint32_t(1) << (atom_of(l, negated)->get_id() % 32);
    }
    return sig;
}

void sort_unique_by_id(std::vector<Term *> &v)
{
    std::sort(v.begin(), v.end(), [](Term *a, Term *b) { return a->get_id() < b->get_id(); });
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

Term *conjoin_words(TermManager &tm, const std::vector<LiteralWord> &words)
{
    Term *r = tm.make_true();
    for (LiteralWord w : words) {
        Term *atom = reinterpret_cast<Term *>(w & ~LiteralWord(1));
        r = tm.make_and(r, (w & 1u) ? tm.make_not(atom) : atom);
    }
    return r;
}

// Stops the projections of one trace elimination once their pivots, those
// of the finished projections (the base) and those of the one under way,
// exceed the limit.
class FMElimTerminationTest : public TerminationTest
{
public:
    FMElimTerminationTest(existelim::FMElim &projection, long limit) : projection_(projection), limit_(limit) {}

    void test() override
    {
        const long under_way = projection_.current_solver ? projection_.current_solver->num_pivots() : 0;
        if (pivot_base + under_way > limit_) {
            stopped = true;
            throw terminated("");
        }
    }

    long pivot_base = 0;
    bool stopped = false;

private:
    existelim::FMElim &projection_;
    long limit_;
};

// The elimination hook of a trace: projects each model as the elimination
// does, remembers whether the last projection finished, and moves the pivots
// of every finished projection into the test's base. A projection stopped by
// the test stops the enumeration.
class ParamRegionHook : public existelim::ExistElimCallback
{
public:
    ParamRegionHook(TermManager &tm, LogStream &log, existelim::FMElim &projection, FMElimTerminationTest &test,
                    const std::vector<Term *> &eliminated)
        : ExistElimCallback(tm, log, projection, nullptr, -1), tm_(tm), projection_(projection), test_(test),
          eliminated_(eliminated.begin(), eliminated.end())
    {
    }

    bool model_found(const std::vector<TaggedTerm> &model) override
    {
        done = false;
        std::vector<ShadowLiteral> literals;
        literals.reserve(model.size());
        for (TaggedTerm t : model) {
            literals.emplace_back(untag_term(t), term_tag(t));
        }
        offending = inexact_integer_variables(tm_, literals, eliminated_);
        if (!offending.empty()) {
            return false;
        }
        bool go_on;
        try {
            go_on = ExistElimCallback::model_found(model);
        } catch (const TerminationTest::terminated &) {
            return false;
        }
        done = true;
        test_.pivot_base += projection_.last_pivot_count;
        return go_on;
    }

    bool done = false;
    // The integer variables of a model whose projection would not be exact
    // over the integers (the enumeration stopped there).
    std::vector<Term *> offending;

private:
    TermManager &tm_;
    existelim::FMElim &projection_;
    FMElimTerminationTest &test_;
    std::unordered_set<Term *> eliminated_;
};

// Appends to from and to each variable of vars and its value in a model of
// f; false when f has no model (or the solver cannot tell).
bool fix_to_model(TermManager &tm, const OptionsManager &opts, Term *f, const std::vector<Term *> &vars,
                  TermList &from, TermList &to)
{
    Configuration config;
    opts.solver_config(ROLE_QELIM, config);
    config.model_generation = true;
    Environment env(config, &tm);
    env.assert_formula(f);
    if (env.solve() != 1) {
        return false;
    }
    TermList values;
    for (Term *v : vars) {
        Term *value = env.get_model_value(v);
        if (!value) {
            return false;
        }
        values.push_back(value);
    }
    from.insert(from.end(), vars.begin(), vars.end());
    to.insert(to.end(), values.begin(), values.end());
    return true;
}

} // namespace

bool region_cube_less(const RegionCube &a, const RegionCube &b)
{
    if (a.lits.size() != b.lits.size()) {
        return a.lits.size() < b.lits.size();
    }
    for (std::size_t i = 0; i < a.lits.size(); ++i) {
        const Term *x = a.lits[i], *y = b.lits[i];
        const bool nx = is_negation(x), ny = is_negation(y);
        const std::uint32_t ix = (nx ? x->get_arg(0) : x)->get_id();
        const std::uint32_t iy = (ny ? y->get_arg(0) : y)->get_id();
        if (ix != iy) {
            return ix < iy;
        }
        if (nx != ny) {
            return nx;
        }
    }
    return false;
}

ParamRegionManager::ParamRegionManager(SmtModelManager &m, const OptionsManager &opts)
    : m_(m), opts_(opts), tm_(m.tm()), unroller_(m), good_(m.tm().make_true()),
      monotonic_(opts.get_bool("ic3param", "param_monotonic"))
{
}

void ParamRegionManager::check_parameters(Term *property, const std::vector<Term *> &params)
{
    if (!property) {
        throw Exception("ParamRegionManager::check_parameters: no property");
    }
    property_ = property;
    all_boolean_ = true;
    for (Term *p : params) {
        params_.insert(p);
        all_boolean_ = all_boolean_ && p->get_type() == tm_.get_bool_type();
    }
    if (monotonic_ && !all_boolean_) {
        throw Exception("non-Boolean parameters incompatible with monotonic option");
    }
}

Term *ParamRegionManager::block(const std::vector<Cube> &trace, BlockMode mode, const Cube &cex_values)
{
    const Cube &c0 = first_cube(trace);
    if (all_boolean_) {
        return block_boolean_cube(trace);
    }
    switch (mode) {
    case BlockMode::Cube:
        return block_cube(c0, cex_values);
    case BlockMode::Trace:
        return block_trace(trace);
    }
    throw Exception("ParamRegionManager::block: unknown mode");
}

Term *ParamRegionManager::conjoin_cube(const Cube &c)
{
    Term *r = tm_.make_true();
    for (Term *l : c) {
        r = tm_.make_and(r, l);
    }
    return r;
}

Term *ParamRegionManager::init_term() { return m_.init(); }

Term *ParamRegionManager::trans_term() { return m_.trans(); }

Term *ParamRegionManager::timed_term(Term *t, int k) { return unroller_.at(t, k); }

void ParamRegionManager::collect_variables(Term *t, std::vector<Term *> &out)
{
    // The shared marks must be clear for the next walk, whichever way this
    // one ends.
    TermMarks marks(&tm_.term_marks());
    std::vector<Term *> visited;
    ScopeExit clear([&marks, &visited] {
        for (Term *x : visited) {
            marks.set_done(x, false);
        }
    });
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (marks.done(x)) {
            continue;
        }
        marks.set_done(x, true);
        visited.push_back(x);
        if (m_.is_user_constant(x)) {
            out.push_back(x);
        }
        for (std::size_t i = x->get_arity(); i-- > 0;) {
            stack.push_back(x->get_arg(i));
        }
    }
}

Term *ParamRegionManager::foreign_variable(Term *f, const TermSet &keep)
{
    TermSet vars;
    m_.collect_vars(f, vars);
    for (auto &v : vars) {
        if (keep.find(v.first) == keep.end()) {
            return v.first;
        }
    }
    return nullptr;
}

void ParamRegionManager::require_only(Term *f, const TermSet &keep, const char *what)
{
    if (Term *v = foreign_variable(f, keep)) {
        throw Exception(std::string("parameter region: ") + what + " mentions " + tm_.term_to_string(v) +
                        ", which is not a parameter");
    }
}

Term *ParamRegionManager::finish_blocking(Term *bad)
{
    require_only(bad, params_, "the bad region");
    Term *k = tm_.make_not(bad);
    good_ = tm_.make_and(good_, k);
    final_ = nullptr;
    return k;
}

Term *ParamRegionManager::block_boolean_cube(const std::vector<Cube> &trace)
{
    Cube clause;
    Term *bad = tm_.make_true();
    for (Term *l : first_cube(trace)) {
        bool negated;
        Term *t = atom_of(l, negated);
        if (params_.find(t) == params_.end()) {
            continue;
        }
        if (monotonic_) {
            if (!negated) {
                continue;
            }
            clause.push_back(t);
            bad = tm_.make_and(bad, tm_.make_not(t));
        } else {
            clause.push_back(negated ? t : tm_.make_not(t));
            bad = tm_.make_and(bad, l);
        }
    }
    RegionCube rc;
    rc.signature = signature_of(clause);
    rc.lits = std::move(clause);
    region_cubes_.push_back(std::move(rc));
    return finish_blocking(bad);
}

Term *ParamRegionManager::block_cube(const Cube &first, const Cube &cex_values)
{
    // Over the integers the projection can answer too much (2x = p gives
    // true): until it is exact, the integer variables in the way are fixed
    // to their values in a model of the cube, preferably one with the
    // counterexample's parameter values, inside the initial states and the
    // good region as the counterexample is. The region is then that of the
    // cube's part through those values: smaller than the whole, never
    // larger, and holding the model's parameter values.
    Cube cube = first;
    for (;;) {
        std::vector<ShadowLiteral> literals;
        std::unordered_set<Term *> eliminated;
        work_.clear();
        for (Term *l : cube) {
            bool negated;
            literals.emplace_back(atom_of(l, negated), negated);
            collect_variables(l, work_);
        }
        for (Term *v : work_) {
            if (params_.find(v) == params_.end()) {
                eliminated.insert(v);
            }
        }
        const std::vector<Term *> offending = inexact_integer_variables(tm_, literals, eliminated);
        if (offending.empty()) {
            break;
        }
        Term *c = conjoin_cube(cube);
        Term *inside = tm_.make_and(init_term(), good_);
        Term *values = conjoin_cube(cex_values);
        TermList from, to;
        bool fixed_any = false;
        Term *const tries[] = {tm_.make_and(c, tm_.make_and(inside, values)), tm_.make_and(c, values),
                               tm_.make_and(c, inside), c};
        for (Term *f : tries) {
            if ((fixed_any = fix_to_model(tm_, opts_, f, offending, from, to))) {
                break;
            }
        }
        if (!fixed_any) {
            // No integer completion at all: nothing is bad.
            return finish_blocking(tm_.make_false());
        }
        Cube fixed;
        for (Term *l : cube) {
            Term *f = tm_.substitute_one(l, from, to);
            if (f != tm_.make_true()) {
                fixed.push_back(f);
            }
        }
        cube = std::move(fixed);
    }
    Term *bad;
    try {
        bad = project_cube(cube);
    } catch (const Exception &) {
        // Integer strict bounds are tightened before projecting, so a cube
        // with rational points but no integer one (p < x < p + 1) can reach
        // a contradiction there: nothing is bad then.
        Configuration config;
        opts_.solver_config(ROLE_QELIM, config);
        Environment env(config, &tm_);
        env.assert_formula(conjoin_cube(cube));
        if (env.solve() != 0) {
            throw;
        }
        bad = tm_.make_false();
    }
    return finish_blocking(bad);
}

Term *ParamRegionManager::project_cube(const Cube &c0)
{
    work_.clear();
    std::vector<LiteralWord> lits;
    bool disequality = false;
    for (Term *l : c0) {
        bool negated;
        Term *t = atom_of(l, negated);
        // A literal that simplified to a constant: the projection reads
        // atoms only.
        if (l == tm_.make_true()) {
            continue;
        }
        if (l == tm_.make_false()) {
            return l;
        }
        if (negated && tm_.is_equal_decl(t->get_decl())) {
            disequality = true;
        } else {
            lits.push_back(reinterpret_cast<LiteralWord>(t) | (negated ? 1u : 0u));
        }
        collect_variables(t, work_);
    }
    sort_unique_by_id(work_);
    std::erase_if(work_, [&](Term *v) { return params_.find(v) != params_.end(); });

    LogStream log;
    Term *bad = nullptr;
    if (!disequality) {
        existelim::FMElim projection(tm_, log, tm_.make_false(), work_, false, true);
        std::vector<LiteralWord> out;
        projection.project(lits, out);
        bad = conjoin_words(tm_, out);
        // A term the projection reads as an opaque value (an if-then-else
        // over a state variable) keeps that variable: the enumeration below
        // names such terms first.
        if (foreign_variable(bad, params_)) {
            bad = nullptr;
        }
    }
    if (!bad) {
        existelim::ExistElimOptions options;
        options.split_equalities = true;
        bad = existelim_eliminate(tm_, log, conjoin_cube(c0), work_, 0, options);
    }
    return bad;
}

Term *ParamRegionManager::block_trace(const std::vector<Cube> &trace)
{
    if (!property_) {
        throw Exception("ParamRegionManager::block_trace: check_parameters was not called");
    }
    const long limit = opts_.get_int("ic3param", "param_blktrace_maxlen");
    long n = static_cast<long>(trace.size());
    Term *b = tm_.make_not(property_);
    if (limit >= 0 && limit < n) {
        b = conjoin_cube(trace[limit]);
        n = limit;
    }
    Term *path = timed_term(tm_.make_and(init_term(), good_), 0);
    if (n == 0) {
        path = tm_.make_and(path, timed_term(b, 0));
    } else {
        Term *bad_somewhere = tm_.make_false();
        for (int k = 0; k < n; ++k) {
            path = tm_.make_and(path, timed_term(trans_term(), k));
            bad_somewhere = tm_.make_or(bad_somewhere, timed_term(b, k + 1));
        }
        path = tm_.make_and(path, bad_somewhere);
    }

    TermSet kept;
    for (auto &p : params_) {
        kept.insert(timed_term(p.first, 0));
    }
    work_.clear();
    collect_variables(path, work_);
    sort_unique_by_id(work_);
    std::erase_if(work_, [&](Term *v) { return kept.find(v) != kept.end(); });

    // The trace's Boolean state values, fixed at their steps. A kept
    // variable (a Boolean parameter at step 0) is fixed by a conjunct
    // instead: substituted away, its value would vanish from the region,
    // which would then hold for the other value too.
    TermList from, to;
    Term *kept_values = tm_.make_true();
    for (int k = 0; k < n; ++k) {
        for (Term *l : trace[k]) {
            bool negated;
            Term *t = atom_of(l, negated);
            if (!m_.is_user_constant(t) || t->get_type() != tm_.get_bool_type()) {
                continue;
            }
            Term *timed = timed_term(t, k);
            if (kept.find(timed) != kept.end()) {
                kept_values = tm_.make_and(kept_values, negated ? tm_.make_not(timed) : timed);
            } else {
                from.push_back(timed);
                to.push_back(negated ? tm_.make_false() : tm_.make_true());
            }
        }
    }
    if (!from.empty()) {
        path = tm_.substitute_one(path, from, to);
    }
    path = tm_.make_and(path, kept_values);

    Term *q = eliminate_to_parameters(path, work_);
    if (!q) {
        return nullptr;
    }
    return finish_blocking(unroller_.untime(q));
}

Term *ParamRegionManager::eliminate_to_parameters(Term *P, const std::vector<Term *> &V)
{
    std::vector<Term *> eliminated = V;
    TermSet to_eliminate;
    for (Term *v : V) {
        to_eliminate.insert(v);
    }
    std::vector<Term *> vars;
    collect_variables(P, vars);
    TermSet kept;
    ToplevelPropagator propagator(&tm_, nullptr, false);
    register_default_checkers(propagator);
    for (Term *v : vars) {
        if (to_eliminate.find(v) == to_eliminate.end()) {
            kept.insert(v);
            propagator.freeze(v);
        }
    }
    Term *formula = propagator.propagate(P, -1);
    formula = existelim::define_term_ites(tm_, formula, eliminated);
    existelim::EqualitySplitCollector splits(tm_);
    existelim::TermWalker<existelim::EqualitySplitCollector>(splits).walk(formula, false);
    for (Term *lemma : splits.axioms()) {
        formula = tm_.make_and(formula, lemma);
    }

    // A model whose projection would not be exact over the integers stops
    // the enumeration: its offending variables are fixed to their values
    // in one model of the formula (an under-approximation that keeps that
    // model's parameter values) and the enumeration starts again.
    long pivots = 0;
    for (;;) {
        std::vector<Term *> offending;
        Term *result = project_models(formula, eliminated, pivots, offending);
        if (offending.empty()) {
            if (result) {
                require_only(result, kept, "the projection of a trace");
            }
            return result;
        }
        TermList from, to;
        if (!fix_to_model(tm_, opts_, formula, offending, from, to)) {
            return nullptr;
        }
        formula = tm_.substitute_one(formula, from, to);
        std::erase_if(eliminated,
                      [&](Term *v) { return std::find(offending.begin(), offending.end(), v) != offending.end(); });
    }
}

Term *ParamRegionManager::project_models(Term *formula, const std::vector<Term *> &eliminated, long &pivots,
                                         std::vector<Term *> &offending)
{
    Configuration config;
    opts_.solver_config(ROLE_QELIM, config);
    // The models must speak of the kept variables: the environment's own
    // propagation would substitute a kept variable fixed by the formula
    // away, and its constraint with it.
    config.preprocessor.toplevel_propagation = false;
    Environment env(config, &tm_);
    LogStream &log = env.get_logger();
    existelim::FMElim projection(tm_, log, formula, eliminated, false, true);
    const long max_pivots = opts_.get_int("ic3param", "param_blktrace_maxpiv");
    FMElimTerminationTest test(projection, max_pivots);
    test.pivot_base = pivots;
    if (max_pivots > 0) {
        projection.set_termination_test(&test);
    }
    env.assert_formula(formula);
    ParamRegionHook hook(tm_, log, projection, test, eliminated);
    try {
        env.all_sat(&hook, {});
    } catch (const DpllSolver::interrupted &) {
        // the hook stopped the enumeration, or the search was interrupted
    }
    pivots = test.pivot_base;
    offending = hook.offending;
    return hook.done ? hook.get_result() : nullptr;
}

Term *ParamRegionManager::final_region()
{
    if (final_) {
        return final_;
    }
    if (!all_boolean_) {
        if (!opts_.get_bool("ic3param", "param_minreg")) {
            return good_;
        }
        work_.clear();
        collect_variables(init_term(), work_);
        std::erase_if(work_, [&](Term *v) { return params_.find(v) != params_.end(); });
        existelim::ExistElimOptions options;
        options.toplevel_propagation = true;
        options.bool_simplification = true;
        options.interpolation_reduction = true;
        LogStream log;
        final_ = existelim_eliminate(tm_, log, tm_.make_and(good_, init_term()), work_, 0, options);
        return final_;
    }
    std::sort(region_cubes_.begin(), region_cubes_.end(), region_cube_less);
    Term *r = tm_.make_true();
    for (std::size_t i = 0; i < region_cubes_.size(); ++i) {
        const RegionCube &c = region_cubes_[i];
        bool subsumed = false;
        for (std::size_t j = 0; j < i && !subsumed; ++j) {
            const RegionCube &d = region_cubes_[j];
            subsumed = (d.signature & ~c.signature) == 0 && std::all_of(d.lits.begin(), d.lits.end(), [&](Term *l) {
                           return std::find(c.lits.begin(), c.lits.end(), l) != c.lits.end();
                       });
        }
        if (subsumed) {
            continue;
        }
        Term *clause = tm_.make_false();
        for (Term *l : c.lits) {
            clause = tm_.make_or(clause, l);
        }
        r = tm_.make_and(r, clause);
    }
    final_ = r;
    return final_;
}

} // namespace qsol::ic3
