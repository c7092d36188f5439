// Parameter synthesis by repeated IC3 runs; see IC3SmtParam.h.
#include "smt/ic3/IC3SmtParam.h"

#include "smt/env/Environment.h"
#include "smt/existelim/ExistElim.h"
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/ModelLiterals.h"
#include "smt/ic3/Unroller.h"

#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>

namespace qsol::ic3
{


IC3SmtParam::IC3SmtParam(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : m_(m), opts_(opts), exact_(exact)
{
}

bool IC3SmtParam::satisfiable(Term *f)
{
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &m_.tm());
    env.assert_formula(f);
    int r = env.solve();
    if (r != 0 && r != 1) {
        throw Exception("parameter synthesis: the solver could not decide a region query");
    }
    return r == 1;
}

Term *IC3SmtParam::bad_region(Term *property, int length)
{
    TermManager &tm = m_.tm();
    Unroller u(m_);
    Term *path = u.at(m_.init(), 0);
    for (int t = 0; t + 1 < length; ++t) {
        path = tm.make_and(path, u.at(m_.trans(), t));
    }
    path = tm.make_and(path, tm.make_not(u.at(property, length - 1)));
    TermMap lifted;
    path = lift_term_ites(tm, path, lifted);
    // Every symbol but the step-0 copies of the parameters goes.
    TermSet keep;
    for (Term *p : m_.params()) {
        keep.insert(u.var_at(p, 0));
    }
    TermSet symbols;
    m_.collect_vars(path, symbols);
    std::vector<Term *> eliminated;
    for (auto &s : symbols) {
        if (keep.find(s.first) == keep.end()) {
            eliminated.push_back(s.first);
        }
    }
    Configuration config;
    Environment scratch(config, &tm);
    existelim::ExistElimOptions options;
    bool complete = true;
    Term *bad = existelim_eliminate(tm, scratch.get_logger(), path, eliminated, 0, options, &complete);
    TermSet left;
    if (bad) {
        m_.collect_vars(bad, left);
    }
    bool over_params = true;
    for (auto &l : left) {
        over_params = over_params && keep.find(l.first) != keep.end();
    }
    if (!bad || !complete || !over_params) {
        throw Prover::error("parameter synthesis: the bad parameter region could not be computed", -1);
    }
    return u.untime(bad);
}

Tribool IC3SmtParam::prove(int prop_idx)
{
    TermManager &tm = m_.tm();
    PropertyRecord &prop = m_.property(prop_idx);
    if (prop.kind != 0) {
        throw Prover::error("parameter synthesis takes invariant properties only", -1);
    }
    for (Term *p : m_.params()) {
        if (!m_.is_state_var(p)) {
            throw Exception("a parameter must be a state variable of the model");
        }
    }
    cex_.clear();
    region_ = nullptr;
    std::vector<std::pair<Term *, Term *>> vars;
    for (Term *v : m_.state_vars()) {
        vars.emplace_back(v, m_.next_var(v));
    }
    Term *good = tm.make_true();
    for (;;) {
        if (bound_cb_) {
            bound_cb_->call(static_cast<int>(num_regions_));
        }
        SmtModelManager run(tm);
        run.initialize(vars, tm.make_and(m_.init(), good), m_.trans(), {{prop.formula, 0}});
        run.predicates() = m_.predicates();
        IC3SmtAbs ic3(run, opts_, exact_);
        Tribool r = ic3.prove(0);
        if (r == Tribool::Undef) {
            return r;
        }
        if (r == Tribool::True) {
            region_ = good;
            return r;
        }
        Witness cex;
        if (!ic3.get_counterexample(cex) || cex.empty()) {
            throw Prover::error("parameter synthesis: a counterexample without steps", -1);
        }
        std::clock_t start = std::clock();
        Term *bad = bad_region(prop.formula, static_cast<int>(cex.size()));
        region_time_ += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        ++num_regions_;
        // The counterexample's own parameter values must fall in the bad
        // region, else the next run could find it again forever.
        Term *values = tm.make_true();
        for (Term *l : cex.front()) {
            TermSet syms;
            m_.collect_vars(l, syms);
            bool over_params = !syms.empty();
            for (auto &s : syms) {
                over_params = over_params &&
                              std::find(m_.params().begin(), m_.params().end(), s.first) != m_.params().end();
            }
            if (over_params) {
                values = tm.make_and(values, l);
            }
        }
        if (!satisfiable(tm.make_and(values, bad))) {
            throw Prover::error("parameter synthesis: a counterexample outside its bad region", -1);
        }
        good = tm.make_and(good, tm.make_not(bad));
        if (!satisfiable(tm.make_and(m_.init(), good))) {
            cex_ = std::move(cex);
            return Tribool::False;
        }
    }
}

bool IC3SmtParam::get_counterexample(Witness &out)
{
    if (cex_.empty()) {
        return false;
    }
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

bool IC3SmtParam::get_witness(Witness &out)
{
    if (!region_) {
        return false;
    }
    out.push_back({region_});
    return true;
}

StatList IC3SmtParam::get_stats()
{
    std::ostringstream t;
    t << std::fixed << std::setprecision(3) << region_time_;
    return {{"num_bad_param_regions", std::to_string(num_regions_)}, {"block_param_region_time", t.str()}};
}

} // namespace qsol::ic3
