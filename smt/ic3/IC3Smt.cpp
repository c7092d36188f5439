// Concrete IC3 over SMT with approximate preimages; see IC3Smt.h.
#include "smt/ic3/IC3Smt.h"

#include "smt/env/Environment.h"
#include "smt/ic3/ModelLiterals.h"
#include "smt/ic3/Timing.h"

namespace qsol::ic3
{

IC3Smt::IC3Smt(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : IC3SmtAbs(m, opts, exact), preimage_(m, opts), bmc_unroller_(m)
{
}

IC3Smt::~IC3Smt() = default;

Tribool IC3Smt::prove(int prop_idx)
{
    if (m_.property(prop_idx).kind != 0) {
        throw Prover::error("the concrete SMT IC3 takes invariant properties only", -1);
    }
    return IC3SmtAbs::prove(prop_idx);
}

void IC3Smt::encode_system()
{
    if (exact_) {
        IC3SmtAbs::encode_system();
        lift_formulas();
        return;
    }
    TermManager &tm = m_.tm();
    concrete_trans_ = true;
    env_->assert_formula(tm.make_or(tm.make_not(act_trans_), m_.trans()));
    lift_formulas();
}

void IC3Smt::lift_formulas()
{
    TermManager &tm = m_.tm();
    TermMap cache;
    lifted_trans_ = lift_term_ites(tm, m_.trans(), cache);
    lifted_init_ = lift_term_ites(tm, m_.init(), cache);
    lifted_prop_ = lift_term_ites(tm, property_, cache);
}

void IC3Smt::register_cube(const Cube &c)
{
    add_solver_predicates(c);
}

Cube IC3Smt::point_cube()
{
    TermManager &tm = m_.tm();
    Cube c;
    for (Term *v : m_.state_vars()) {
        Term *value = env_->get_model_value(v);
        if (v->get_type() == tm.get_bool_type()) {
            c.push_back(value == tm.make_false() ? tm.make_not(v) : v);
        } else {
            c.push_back(tm.make_leq(v, value));
            c.push_back(tm.make_leq(value, v));
        }
    }
    return c;
}

Cube IC3Smt::bad_cube()
{
    if (exact_) {
        return IC3SmtAbs::bad_cube();
    }
    ModelEvaluator eval(*env_);
    Cube c;
    model_implicant(eval, m_.tm(), lifted_prop_, false, c);
    register_cube(c);
    return c;
}

bool IC3Smt::predecessor(Obligation &o, Cube &out)
{
    if (exact_) {
        return IC3SmtAbs::predecessor(o, out);
    }
    if (point_preimages_) {
        out = point_cube();
    } else {
        ScopeTimer t(preimage_time_);
        ++num_preimages_;
        ModelEvaluator eval(*env_);
        Cube P, S;
        model_implicant(eval, m_.tm(), lifted_trans_, true, P);
        for (Term *l : o.cube) {
            S.push_back(m_.next(l));
        }
        preimage_.compute(P, {}, S, out);
    }
    disable_pending();
    register_cube(out);
    return true;
}

Witness IC3Smt::chain_of(const Obligation *start)
{
    Witness chain;
    for (const Obligation *o = start; o; o = o->next) {
        chain.push_back(o->cube);
    }
    return chain;
}

bool IC3Smt::concrete_chain(const Witness &chain, Witness &cex, Cube *first)
{
    TermManager &tm = m_.tm();
    Unroller &u = bmc_unroller_;
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    const int n = static_cast<int>(chain.size());
    env.assert_formula(u.at(m_.init(), 0));
    if (Term *c = chain_constraint()) {
        env.assert_formula(u.at(c, 0));
    }
    for (int t = 0; t + 1 < n; ++t) {
        env.assert_formula(u.at(m_.trans(), t));
    }
    env.assert_formula(tm.make_not(u.at(property_, n - 1)));
    for (int t = 0; t < n; ++t) {
        for (Term *l : chain[t]) {
            env.assert_formula(u.at(l, t));
        }
    }
    int r = env.solve();
    if (r != 0 && r != 1) {
        throw Exception("IC3: the solver could not decide a counterexample check");
    }
    if (r == 0) {
        return false;
    }
    cex.clear();
    auto add_value = [&](Cube &step, Term *v, int t) {
        Term *value = env.get_model_value(u.var_at(v, t));
        if (value && tm.is_model_value(value, true)) {
            step.push_back(m_.equality(v, value));
        }
    };
    for (int t = 0; t < n; ++t) {
        Cube step;
        for (Term *v : m_.state_vars()) {
            add_value(step, v, t);
        }
        for (Term *i : m_.inputs()) {
            add_value(step, i, t);
        }
        cex.push_back(std::move(step));
    }
    if (first) {
        // The chain's first cube, cut down to initial states: its states
        // all reach the bad states, and with the initial literals so do the
        // parameter values they allow.
        *first = chain.front();
        if (lifted_init_) {
            ModelEvaluator eval(env);
            Cube init_lits;
            model_implicant(eval, tm, u.at(lifted_init_, 0), true, init_lits);
            for (Term *l : init_lits) {
                first->push_back(u.untime(l));
            }
        }
    }
    return true;
}

IC3SmtAbs::BlockResult IC3Smt::handle_abstract_cex(Obligation *start)
{
    ++num_refinements_;
    Witness chain = chain_of(start);
    Cube first;
    if (!concrete_chain(chain, cex_, &first)) {
        if (point_preimages_ || exact_) {
            throw Prover::error("IC3: a chain of exact predecessors has no concrete path", -5);
        }
        // The rational projection made a cube with states that have no
        // successor: exact predecessors from now on, the frames stay.
        point_preimages_ = true;
        return BlockResult::Refined;
    }
    chain.front() = std::move(first);
    return handle_path(chain);
}

StatList IC3Smt::get_stats()
{
    StatList out = IC3SmtAbs::get_stats();
    out.emplace_back("num_smt_generalizations", std::to_string(num_generalized_));
    out.emplace_back("smt_generalization_time", fixed3(generalize_time_));
    out.emplace_back("num_smt_preimages", std::to_string(num_preimages_));
    out.emplace_back("smt_preimage_time", fixed3(preimage_time_));
    return out;
}

} // namespace qsol::ic3
