// Approximate SMT preimages by projecting one model; see SmtPreimage.h.
#include "smt/ic3/SmtPreimage.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/env/Environment.h"
#include "smt/existelim/FMElim.h"
#include "smt/existelim/LinCombProjector.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cstdint>

namespace qsol::ic3
{

namespace
{

// Stops a projection once its simplex has made more pivots than the limit.
class FMElimTerminationTest : public TerminationTest
{
public:
    FMElimTerminationTest(existelim::FMElim &proj, long limit) : proj_(proj), limit_(limit) {}
    void test() override
    {
        // Nothing is counted while the projection has no current solver. The comparison is strict:
        // with a limit of 100, 100 pivots pass and 101 stop. A negative limit becomes a huge
        // number when cast to unsigned and so acts as no limit.
        if (proj_.current_solver &&
            static_cast<std::uint64_t>(limit_) < static_cast<std::uint64_t>(proj_.current_solver->num_pivots())) {
            terminated_ = true;
            throw TerminationTest::terminated("");
        }
    }
    bool terminated_flag() const { return terminated_; }

private:
    existelim::FMElim &proj_;
    long limit_;
    bool terminated_ = false;
};

// Projects the first model of the enumeration and stops it; a projection
// stopped by the pivot limit lets the enumeration go on, and the next model
// is refused by the count, so the enumeration ends without a cube.
class ApproxPreimageHook : public AllSatModelFoundHook
{
public:
    ApproxPreimageHook(existelim::Projection &proj, int max_models) : proj_(proj), max_models_(max_models) {}
    bool model_found(const std::vector<TaggedTerm> &model) override
    {
        // Cleared on entry, so a call refused by the count also leaves it false and preimage_enum
        // takes the model's state instead.
        done = false;
        // With a maximum of 1, the first call raises the count to 1 and is projected; a second one
        // raises it to 2 and ends the enumeration.
        if (++models_ > max_models_) {
            return false;
        }
        std::vector<existelim::LiteralWord> words;
        words.reserve(model.size());
        for (TaggedTerm t : model) {
            words.push_back(reinterpret_cast<existelim::LiteralWord>(t));
        }
        cube.clear();
        try {
            proj_.project(words, cube);
        } catch (const TerminationTest::terminated &) {
            // The exception may leave a half-built projection behind; part of a cube would admit
            // more states than the whole, so it is dropped.
            cube.clear();
            return true;
        }
        done = true;
        return false;
    }

    std::vector<existelim::LiteralWord> cube;
    bool done = false;

private:
    existelim::Projection &proj_;
    int models_ = 0;
    int max_models_;
};

} // namespace

SmtPreimageComputer::SmtPreimageComputer(SmtModelManager &m, const OptionsManager &opts) : m_(m), opts_(opts) {}

SmtPreimageComputer::~SmtPreimageComputer() = default;

// Runs once, at the first compute. The variables to eliminate are the inputs and the next-state
// variables as the model has them then; the list is not rebuilt, so the model's variables must
// stay the same afterwards.
void SmtPreimageComputer::setup()
{
    std::vector<Term *> vars;
    for (Term *v : m_.inputs()) {
        vars.push_back(v);
    }
    for (Term *v : m_.state_vars()) {
        vars.push_back(m_.next_var(v));
    }
    std::sort(vars.begin(), vars.end(), [](Term *a, Term *b) { return a->id < b->id; });
    // Sorting by id has put equal pointers next to each other, which std::unique needs, and keeps
    // the elimination order independent of addresses.
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    elim_ = vars;
    for (Term *v : vars) {
        elim_set_.insert(v);
    }
    Configuration config;
    opts_.solver_config(ROLE_QELIM, config);
    // The enumeration must report every literal of the step: top-level
    // propagation would substitute the equalities away and leave atoms
    // over eliminated variables without the constraints that define them.
    config.preprocessor.toplevel_propagation = false;
    // The environment works in the model's own term manager, so cubes can be asserted and values
    // put into D without importing terms.
    env_ = std::make_unique<Environment>(config, &m_.tm());
}

bool SmtPreimageComputer::over_current_state(const Cube &D)
{
    TermSet vars;
    for (Term *l : D) {
        m_.collect_vars(l, vars);
    }
    for (auto &v : vars) {
        // One input or next-state variable left in the cube is enough to reject it. An empty cube
        // passes: it stands for all states.
        if (!m_.is_state_var(v.first)) {
            return false;
        }
    }
    return true;
}

bool SmtPreimageComputer::is_eliminated(Term *v) const
{
    return elim_set_.find(v) != elim_set_.end();
}

Term *SmtPreimageComputer::conjoin(const Cube &c, bool split)
{
    TermManager &tm = m_.tm();
    Term *r = tm.make_true();
    for (Term *l : c) {
        Type *arg = nullptr;
        if (split && l->get_decl() == tm.get_not_decl()) {
            Term *a = l->get_arg(0);
            // Splits equalities over integers or reals only; a negated equality of another type is
            // conjoined as it stands. For not (x = y) the result is not (x <= y) or not (y <= x):
            // with x = 3 and y = 5 the second part holds, with x = y neither does.
            if (a->get_arity() == 2 && tm.is_equal_decl(a->get_decl(), &arg) &&
                (arg == tm.get_int_type() || arg == tm.get_real_type())) {
                Term *x = a->get_arg(0), *y = a->get_arg(1);
                r = tm.make_and(r, tm.make_or(tm.make_not(tm.make_leq(x, y)), tm.make_not(tm.make_leq(y, x))));
                continue;
            }
        }
        r = tm.make_and(r, l);
    }
    return r;
}

void SmtPreimageComputer::compute(const Cube &P, const Cube &I, const Cube &S, Cube &D)
{
    if (!env_) {
        setup();
    }
    // The assertions of one step live on this level and are popped on each way out, exceptions
    // included, so the next call starts from an empty step. The check of D below still runs before
    // the pop, because model_cube solves these assertions again.
    env_->push_backtrack_point();
    ScopeExit pop([this] { env_->pop_backtrack_point(); });
    if (opts_.get_bool("ic3smt", "preimage_use_qelim") && opts_.get_bool("ic3smt", "preimage_use_lw")) {
        preimage_lw(P, I, S, D);
    } else {
        preimage_enum(P, I, S, D);
    }
    // A projection that could not remove a variable (a term it cannot
    // read) leaves it in the cube: the model's state is used instead.
    if (!over_current_state(D)) {
        model_cube(D);
    }
}

void SmtPreimageComputer::model_cube(Cube &D)
{
    TermManager &tm = m_.tm();
    // Solves anew instead of using an earlier model, so the caller's assertions must still be in
    // place. An unsatisfiable step breaks the precondition of compute and is reported as an
    // exception.
    if (env_->solve() != 1) {
        throw Exception("SMT preimage: the step to project has no model");
    }
    ++num_fallbacks_;
    D.clear();
    for (Term *v : m_.state_vars()) {
        Term *value = env_->get_model_value(v);
        if (v->get_type() == tm.get_bool_type()) {
            D.push_back(value == tm.make_false() ? tm.make_not(v) : v);
        } else {
            // A non-Boolean value is fixed by two bounds and not by an equality: the value 3 gives
            // v <= 3 and 3 <= v. D thus holds two literals for such a variable and one for a
            // Boolean variable.
            D.push_back(tm.make_leq(v, value));
            D.push_back(tm.make_leq(value, v));
        }
    }
}

bool SmtPreimageComputer::to_cube(Term *f, Cube &D)
{
    TermManager &tm = m_.tm();
    std::vector<std::pair<Term *, bool>> stack{{f, false}};
    Cube out;
    while (!stack.empty()) {
        // Each entry carries its polarity, flipped at each negation, so not (not a) yields a. A
        // conjunction is opened only when positive; under a negation it is a disjunction and ends
        // in the last branch.
        auto [g, neg] = stack.back();
        stack.pop_back();
        if (g->get_decl() == tm.get_not_decl()) {
            stack.emplace_back(g->get_arg(0), !neg);
        } else if (!neg && g->get_decl() == tm.get_and_decl()) {
            for (Term *a : *g) {
                stack.emplace_back(a, false);
            }
        } else if (g == tm.make_true() || g == tm.make_false()) {
            // True under no negation and false under one add nothing and are skipped. False under
            // no negation, or true under one, makes the whole conjunction false.
            if ((g == tm.make_true()) == neg) {
                return false; // an empty preimage: the model says otherwise
            }
        } else if (g->get_type() == tm.get_bool_type() && !tm.is_bool_connective_decl(g->get_decl())) {
            out.push_back(neg ? tm.make_not(g) : g);
        } else {
            // A disjunction: dropping it would make the cube larger than the
            // preimage, so the caller falls back to the model's state.
            return false;
        }
    }
    // D is written only on success, so a refused formula leaves the caller's cube as it was.
    D = std::move(out);
    return true;
}

void SmtPreimageComputer::preimage_lw(const Cube &P, const Cube &I, const Cube &S, Cube &D)
{
    TermManager &tm = m_.tm();
    Term *F = tm.make_and(conjoin(P, false), tm.make_and(conjoin(S, false), conjoin(I, false)));
    env_->assert_formula(F);
    if (env_->solve() != 1) {
        throw Exception("SMT preimage: the step to project has no model");
    }
    // The projection is guided by this one model, so values are recorded for the state, next-state
    // and input variables alike while the model of F is at hand.
    existelim::LinCombProjector::ModelMap values;
    auto record = [&](Term *v) { values[v] = env_->get_model_value(v); };
    for (Term *v : m_.state_vars()) {
        record(v);
        record(m_.next_var(v));
    }
    for (Term *v : m_.inputs()) {
        record(v);
    }
    existelim::LinCombProjector projector(*env_, env_->get_logger(), F, elim_, nullptr);
    Term *projected = projector.project_model(values);
    if (!to_cube(projected, D)) {
        model_cube(D);
    }
}

std::vector<Term *> SmtPreimageComputer::collect_diseq_vars(const Cube &I)
{
    TermManager &tm = m_.tm();
    std::vector<Term *> out;
    TermSet added;
    for (Term *l : I) {
        // Takes not (x' = x + i) for a current variable x and returns x' and i, while not (i = j)
        // over two inputs is passed over because it says nothing of the current state.
        if (l->get_decl() != tm.get_not_decl() || !tm.is_equal_decl(l->get_arg(0)->get_decl())) {
            continue;
        }
        TermSet vars;
        m_.collect_vars(l->get_arg(0), vars);
        std::vector<Term *> gathered;
        bool current = false;
        for (auto &v : vars) {
            if (is_eliminated(v.first)) {
                gathered.push_back(v.first);
            } else if (m_.is_state_var(v.first)) {
                current = true;
            }
        }
        if (!current) {
            continue;
        }
        // The set's iteration order is not fixed by the ids; sorting keeps the order of the later
        // assertions reproducible. The set `added` keeps a variable shared by two disequalities
        // from being returned twice.
        std::sort(gathered.begin(), gathered.end(), [](Term *a, Term *b) { return a->id < b->id; });
        for (Term *v : gathered) {
            if (added.insert(v).inserted) {
                out.push_back(v);
            }
        }
    }
    return out;
}

void SmtPreimageComputer::preimage_enum(const Cube &P, const Cube &I, const Cube &S, Cube &D)
{
    TermManager &tm = m_.tm();
    const long mode = opts_.get_int("ic3smt", "preimage_diseq_mode");
    const bool split = mode == 0;
    Term *F = tm.make_and(conjoin(P, split), tm.make_and(conjoin(I, split), conjoin(S, split)));
    env_->assert_formula(F);
    if (mode == 1) {
        if (env_->solve() != 1) {
            throw Exception("SMT preimage: the step to project has no model");
        }
        std::vector<Term *> fixed = collect_diseq_vars(I);
        std::vector<std::pair<Term *, Term *>> values;
        for (Term *v : fixed) {
            // All values are read before the first one is asserted, so they belong to the same
            // model and fixing them together keeps the step satisfiable.
            values.emplace_back(v, env_->get_model_value(v));
        }
        for (auto &[v, value] : values) {
            env_->assert_formula(m_.equality(v, value));
        }
    }
    existelim::FMElim proj(tm, env_->get_logger(), F, elim_, false, opts_.get_bool("ic3smt", "preimage_split_eq"));
    FMElimTerminationTest test(proj, opts_.get_int("ic3smt", "preimage_qelim_maxpivots"));
    proj.set_termination_test(&test);
    if (opts_.get_bool("ic3smt", "preimage_use_qelim")) {
        ApproxPreimageHook hook(proj, 1);
        // The enumeration gets a level of its own, popped before model_cube may solve, so that
        // what it adds cannot shut out models of the step.
        env_->push_backtrack_point();
        {
            ScopeExit pop([this] { env_->pop_backtrack_point(); });
            try {
                env_->all_sat(&hook, {});
            } catch (const DpllSolver::interrupted &) {
                // the hook stopped the enumeration: its normal end
            }
        }
        if (hook.done) {
            D.clear();
            for (existelim::LiteralWord w : hook.cube) {
                // Bit 0 of a word is the sign and the rest is the term's address: 0x1001 is the
                // negation of the atom at 0x1000.
                Term *atom = reinterpret_cast<Term *>(w & ~static_cast<existelim::LiteralWord>(1));
                D.push_back((w & 1u) ? tm.make_not(atom) : atom);
            }
            return;
        }
    }
    // Reached when projection is switched off, when the pivot limit stopped it, or when no model
    // came to the hook.
    model_cube(D);
}

} // namespace qsol::ic3
