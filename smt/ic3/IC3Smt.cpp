// Concrete IC3 over SMT with approximate preimages; see IC3Smt.h.
#include "smt/ic3/IC3Smt.h"

#include "smt/env/Environment.h"
#include "smt/ic3/ModelLiterals.h"
#include "smt/ic3/Timing.h"

namespace qsol::ic3
{

IC3Smt::IC3Smt(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : IC3SmtAbs(m, opts, exact), preimage_(m, opts), bmc_unroller_(m),
      use_itp_(opts.get_bool("ic3smt", "cubegen_use_itp"))
{
}

IC3Smt::~IC3Smt() = default;

Tribool IC3Smt::prove(int prop_idx)
{
    // Liveness goes through K-liveness (the abstraction's liveness-to-safety
    // monitor is not for the concrete search), whose rounds run the
    // predicate abstraction prover on the model with its counter.
    if (m_.property(prop_idx).kind == 1) {
        return prove_klive(prop_idx);
    }
    return IC3SmtAbs::prove(prop_idx);
}

void IC3Smt::encode_system()
{
    itp_env_.reset();
    itp_constraints_.clear();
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

void IC3Smt::add_itp_constraint(Term *k)
{
    itp_constraints_.push_back(k);
    if (itp_env_) {
        itp_env_->set_itp_group(itp_trans_group_);
        itp_env_->assert_formula(k);
    }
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

bool IC3Smt::interpolate(const Cube &c, int level, Cube &out)
{
    TermManager &tm = m_.tm();
    if (!itp_env_) {
        Configuration config;
        opts_.solver_config(ROLE_ITPGEN, config);
        itp_env_ = std::make_unique<Environment>(config, &tm);
        itp_trans_group_ = itp_env_->create_itp_group();
        itp_env_->set_itp_group(itp_trans_group_);
        itp_env_->assert_formula(m_.trans());
        for (Term *k : itp_constraints_) {
            itp_env_->assert_formula(k);
        }
        prev_map_.clear();
        for (Term *v : m_.state_vars()) {
            prev_map_[m_.next_var(v)] = v;
        }
    }
    Environment &env = *itp_env_;
    env.push_backtrack_point();
    Term *itp = nullptr;
    try {
        const int frames = env.create_itp_group();
        env.set_itp_group(frames);
        if (level <= 1) {
            env.assert_formula(m_.init());
        } else {
            for (std::size_t j = static_cast<std::size_t>(level - 1); j < frames_.size(); ++j) {
                for (const Cube &b : frames_[j]) {
                    Term *clause = tm.make_false();
                    for (Term *l : b) {
                        clause = tm.make_or(clause, tm.make_not(l));
                    }
                    env.assert_formula(clause);
                }
            }
        }
        env.set_itp_group(env.create_itp_group());
        for (Term *l : c) {
            env.assert_formula(m_.next(l));
        }
        // The negation of the frame side's interpolant: it speaks of what
        // the frame reaches, not of the cube's own values.
        if (env.solve() == 0) {
            itp = tm.make_not(env.get_interpolant({itp_trans_group_, frames}));
        }
    } catch (const Exception &) {
        itp = nullptr; // the interpolator gave up: the cube stays
    }
    env.pop_backtrack_point();
    if (!itp) {
        return false;
    }
    // A conjunction of literals over the next state, read back at the
    // current state; anything else keeps the cube.
    out.clear();
    TermSet seen;
    std::vector<std::pair<Term *, bool>> stack{{itp, false}};
    while (!stack.empty()) {
        auto [x, neg] = stack.back();
        stack.pop_back();
        if (x->get_decl() == tm.get_not_decl()) {
            stack.emplace_back(x->get_arg(0), !neg);
        } else if (!neg && x->get_decl() == tm.get_and_decl()) {
            for (Term *a : *x) {
                stack.emplace_back(a, false);
            }
        } else if (x == tm.make_true() || x == tm.make_false()) {
            if ((x == tm.make_true()) == neg) {
                return false;
            }
        } else if (x->get_type() == tm.get_bool_type() && !tm.is_bool_connective_decl(x->get_decl())) {
            Term *atom = tm.substitute(x, prev_map_, false, false);
            TermSet vars;
            m_.collect_vars(atom, vars);
            for (auto &v : vars) {
                if (!m_.is_state_var(v.first)) {
                    return false;
                }
            }
            if (seen.insert(atom).inserted) {
                out.push_back(neg ? tm.make_not(atom) : atom);
            }
        } else {
            return false;
        }
    }
    return !out.empty();
}

Cube IC3Smt::generalize(const Cube &c, const Cube &core, int level)
{
    Cube g = IC3SmtAbs::generalize(c, core, level);
    if (exact_ || !use_itp_) {
        return g;
    }
    ScopeTimer timer(itp_time_);
    Cube d;
    if (!interpolate(g, level, d)) {
        return g;
    }
    register_cube(d);
    if (intersects_init(d)) {
        return g;
    }
    // The interpolant hugs what the frames reach. Where the reachable states
    // close in on the bad ones without meeting them (x := x / 2 against
    // x > 0), its cube is blocked one frame up only, and the next frame
    // needs a tighter one for ever, while the cube of the dropped literals
    // may already be inductive: the one that goes a frame further is kept.
    if (!relative_inductive(d, level + 1, nullptr)) {
        disable_pending();
        const bool g_climbs = relative_inductive(g, level + 1, nullptr);
        disable_pending();
        if (g_climbs) {
            return g;
        }
    }
    ++num_itp_generalizations_;
    return d;
}

StatList IC3Smt::get_stats()
{
    StatList out = IC3SmtAbs::get_stats();
    out.emplace_back("num_smt_generalizations", std::to_string(num_itp_generalizations_));
    out.emplace_back("smt_generalization_time", fixed3(itp_time_));
    out.emplace_back("num_smt_preimages", std::to_string(num_preimages_));
    out.emplace_back("smt_preimage_time", fixed3(preimage_time_));
    return out;
}

} // namespace qsol::ic3
