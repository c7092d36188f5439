// Engine selection by operating mode and witness re-verification.
#include "smt/ic3/ProverFactory.h"

#include "smt/env/Environment.h"
#include "smt/ic3/BmcProver.h"
#include "smt/ic3/CTIGAR.h"
#include "smt/ic3/IC3SatCore.h"
#include "smt/ic3/IC3Smt.h"
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/IC3SmtParam.h"
#include "smt/ic3/Unroller.h"
#include "smt/utils/ScopeExit.h"

namespace qsol::ic3
{

std::unique_ptr<Prover> make_ic3_prover(SmtModelManager &m, OptionsManager &opts, int mode)
{
    bool boolean = (m.features() & FEATURE_BOOLEAN) != 0;
    bool refused = (m.features() & 0x1cu) != 0;
    if ((m.features() & FEATURE_BV) != 0 && mode != 4) {
        // Words alone: the bit-level prover tracks every bit of every state
        // variable and needs no refinement. Words beside numbers or
        // functions: the abstraction starts with every bit of every word as
        // a predicate, and refines for the rest (the CTI-guided engine
        // takes the mix as it is).
        bool arrays = false;
        for (Term *v : m.state_vars()) {
            arrays = arrays || m.tm().is_array_type(v->get_type());
        }
        if ((m.features() & (FEATURE_ARITH | FEATURE_UF)) != 0 && !arrays) {
            if (mode == 1) {
                return std::make_unique<IC3SmtAbs>(m, opts);
            }
            if (mode == 5) {
                return std::make_unique<CTIGAR>(m, opts);
            }
        }
        if ((m.features() & (FEATURE_ARITH | FEATURE_UF)) != 0) {
            // (Arrays of words have no interpolants either.)
            throw Exception("the IC3 engines do not take bit-vectors together with arithmetic, functions or arrays");
        }
        if (mode == 2 || mode == 3) {
            throw Exception("model features incompatible with parameter synthesis");
        }
        return std::make_unique<IC3Sat>(m, opts);
    }
    // The liveness-to-safety reduction ("tavrin.l2s") lives in the implicit
    // abstraction alone: a Boolean system with a liveness property goes
    // there under that option (its state variables' atoms become the
    // predicates), not to the graph prover, which proves liveness by
    // K-liveness only.
    bool live = false;
    for (const auto &p : m.properties()) {
        live = live || p.kind == 1;
    }
    const bool l2s = live && opts.get_bool("tavrin", "l2s");
    switch (mode) {
    case 1:
        if (boolean && !l2s) {
            return std::make_unique<IC3Sat>(m, opts);
        } else {
            auto p = std::make_unique<IC3SmtAbs>(m, opts);
            p->set_model_reshaping(true);
            return p;
        }
    case 2:
        if (refused) {
            throw Exception("model features incompatible with parameter synthesis");
        }
        return std::make_unique<IC3SmtParam>(m, opts, boolean);
    case 3: {
        if (refused) {
            throw Exception("model features incompatible with parameter synthesis");
        }
        // Interpolation-based cube generalisation is off while the prover
        // is built, whatever the option says.
        const std::string itp = opts.get_text("ic3smt", "cubegen_use_itp");
        opts.set_option("ic3smt", "cubegen_use_itp", "false");
        ScopeExit restore([&] { opts.set_option("ic3smt", "cubegen_use_itp", itp); });
        return boolean ? std::unique_ptr<Prover>(std::make_unique<IC3SmtParam>(m, opts, true))
                       : std::make_unique<IC3SmtAbsParam>(m, opts);
    }
    case 4:
        return std::make_unique<BmcProver>(m, opts);
    case 5:
        return boolean ? std::unique_ptr<Prover>(std::make_unique<IC3Sat>(m, opts))
                       : std::make_unique<CTIGAR>(m, opts);
    default:
        if (boolean) {
            return std::make_unique<IC3Sat>(m, opts);
        }
        if (refused) {
            throw Exception("model features incompatible with concrete ic3");
        }
        // The concrete SMT prover: cubes of theory literals from
        // approximate preimages.
        return std::make_unique<IC3Smt>(m, opts);
    }
}

namespace
{

Term *disjunction(TermManager &tm, const Cube &lits)
{
    Term *r = tm.make_false();
    for (Term *l : lits) {
        r = tm.make_or(r, l);
    }
    return r;
}

Term *conjunction(TermManager &tm, const Cube &lits)
{
    Term *r = tm.make_true();
    for (Term *l : lits) {
        r = tm.make_and(r, l);
    }
    return r;
}

// Whether the assertions are unsatisfiable (unknown counts as failure).
bool unsat(Environment &env, const std::vector<Term *> &fs)
{
    env.push_backtrack_point();
    for (Term *f : fs) {
        env.assert_formula(f);
    }
    int r = env.solve();
    env.pop_backtrack_point();
    return r == 0;
}

} // namespace

bool WitnessChecker::check_invariant(const Witness &clauses, Term *property)
{
    TermManager &tm = m_.tm();
    Unroller u(m_);
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    Term *inv = tm.make_true();
    for (const Cube &c : clauses) {
        inv = tm.make_and(inv, disjunction(tm, c));
    }
    return unsat(env, {u.at(user_init(), 0), tm.make_not(u.at(inv, 0))}) &&
           unsat(env, {u.at(inv, 0), u.at(user_trans(), 0), tm.make_not(u.at(inv, 1))}) &&
           unsat(env, {u.at(inv, 0), tm.make_not(u.at(property, 0))});
}

bool WitnessChecker::check_counterexample(const Witness &steps, Term *property)
{
    if (steps.empty()) {
        return false;
    }
    TermManager &tm = m_.tm();
    Unroller u(m_);
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    int n = static_cast<int>(steps.size());
    env.assert_formula(u.at(user_init(), 0));
    for (int t = 0; t + 1 < n; ++t) {
        env.assert_formula(u.at(user_trans(), t));
    }
    env.assert_formula(tm.make_not(u.at(property, n - 1)));
    for (int t = 0; t < n; ++t) {
        env.assert_formula(u.at(conjunction(tm, steps[t]), t));
    }
    return env.solve() == 1;
}

bool WitnessChecker::check(int prop_idx)
{
    PropertyRecord &p = m_.property(prop_idx);
    if (p.kind == 1) {
        throw Exception("witnesses of liveness properties are not checked");
    }
    // The witness speaks of the system as declared, before any reshaping.
    Term *f = m_.user_property(prop_idx) ? m_.user_property(prop_idx) : p.formula;
    if (p.holds == 1) {
        return check_invariant(p.witness, f);
    }
    return check_counterexample(p.witness, f);
}

} // namespace qsol::ic3
