// Incremental bounded model checking; see BmcProver.h.
#include "smt/ic3/BmcProver.h"

#include "smt/env/Environment.h"
#include "smt/ic3/Cone.h"
#include "smt/utils/ScopeExit.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace qsol::ic3
{

namespace
{

// Adds the CPU time of a scope to a counter, also when it leaves by an exception.
struct AddTime {
    explicit AddTime(double &a) : acc(a), start(std::clock()) {}
    ~AddTime() { acc += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }
    AddTime(const AddTime &) = delete;
    AddTime &operator=(const AddTime &) = delete;
    double &acc;
    std::clock_t start;
};

} // namespace

BmcProver::BmcProver(SmtModelManager &m, const OptionsManager &opts) : m_(m), opts_(opts) {}

BmcProver::~BmcProver() = default;

Term *BmcProver::fresh_bool(const std::string &base)
{
    TermManager &tm = m_.tm();
    return tm.make_constant(tm.make_fresh_symbol(base + std::to_string(fresh_count_++), tm.get_bool_type()));
}

Term *BmcProver::loop_equality(int k)
{
    TermManager &tm = m_.tm();
    Term *eq = tm.make_true();
    for (Term *v : loop_vars_) {
        if (v != clock_) {
            eq = tm.make_and(eq, m_.equality(unroller_->var_at(v, k), v));
        }
    }
    return eq;
}

void BmcProver::start(int prop_idx, bool counting)
{
    PropertyRecord &prop = m_.property(prop_idx);
    TermManager &tm = m_.tm();
    // K-liveness counting ("bmc.use_kliveness"): the counter of the
    // property's violations joins the model (once per property), and the
    // search looks for a state where it passes a bound that grows by one
    // each time one is found.
    counting_ = counting && prop.kind == 1 && opts_.get_bool("bmc", "use_kliveness");
    live_k_ = -1;
    before_counting_.reset();
    counting_vars_.clear();
    if (counting_) {
        if (!m_.get_klive_data(prop_idx).initialized) {
            const bool kzeno = m_.kzeno_time_var() && opts_.get_bool("klive", "use_kzeno");
            before_counting_ = m_.mark_system();
            m_.init_klive_data(prop_idx, kzeno, true);
            TermSet before;
            for (Term *v : before_counting_->state) {
                before.insert(v);
            }
            for (Term *v : m_.state_vars()) {
                if (!before.contains(v)) {
                    counting_vars_.insert(v);
                }
            }
        }
        live_k_ = 0;
    }
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    env_.reset();
    unroller_ = std::make_unique<Unroller>(m_);
    env_ = std::make_unique<Environment>(config, &tm);
    cex_.clear();
    selectors_.clear();
    property_ = prop.formula;
    lasso_ = prop.kind == 1 && !counting_;
    if (counting_) {
        property_ = counter_bound(prop_idx);
    }
    prop_idx_ = prop_idx;
    depth_ = -1;
    stopped_ = false;
    env_->assert_formula(unroller_->at(m_.init(), 0));
    // The loop closes on the property's cone and on the variables of finite
    // type outside it; an integer or real outside the cone (a counter that
    // never repeats, say) would keep every lasso open. The run goes on
    // outside the cone for ever (see Cone.h), so such a lasso is a
    // counterexample all the same; its trace is then a path.
    loop_vars_.clear();
    if (lasso_) {
        ConeOfInfluence cone = property_cone(m_, opts_, prop_idx);
        TermSet in_cone;
        for (auto &[v, n] : cone.vars) {
            in_cone.insert(v);
        }
        TermSet counters;
        for (std::size_t i = 0; i < m_.properties().size(); ++i) {
            if (Term *c = m_.get_klive_data(static_cast<int>(i)).counter) {
                counters.insert(c);
            }
        }
        for (Term *v : m_.state_vars()) {
            if (counters.find(v) != counters.end()) {
                continue;
            }
            const bool unbounded = v->get_type() == tm.get_int_type() || v->get_type() == tm.get_real_type();
            if (!cone.reduced || !unbounded || in_cone.find(v) != in_cone.end()) {
                loop_vars_.push_back(v);
            }
        }
    }
    clock_ = lasso_ && opts_.get_bool("klive", "use_kzeno") ? m_.kzeno_time_var() : nullptr;
    loop_start_ = nullptr;
    if (lasso_) {
        Term *s0 = fresh_bool(".bmc.loop");
        Term *eq = loop_equality(0);
        env_->assert_formula(tm.make_or(tm.make_not(s0), eq));
        selectors_.push_back(s0);
        in_loop_ = violation_seen_ = tm.make_false();
    }
}

Tribool BmcProver::step()
{
    AddTime add(time_);
    TermManager &tm = m_.tm();
    int k = ++depth_;
    if (k > 0) {
        env_->assert_formula(unroller_->at(m_.trans(), k - 1));
        if (lasso_) {
            // Step k joins the lasso encoding: its selector, whether the loop
            // started at an earlier step, whether f failed on the loop.
            Term *t = fresh_bool(".bmc.loop");
            env_->assert_formula(tm.make_or(tm.make_not(t), loop_equality(k)));
            if (clock_) {
                // The time at the first selected step: the loop's start.
                Term *at = unroller_->var_at(clock_, k - 1);
                loop_start_ = loop_start_ ? tm.make_term_ite(in_loop_, loop_start_, at) : at;
            }
            Term *a = fresh_bool(".bmc.inloop");
            Term *s = fresh_bool(".bmc.seen");
            env_->assert_formula(tm.make_iff(a, tm.make_or(in_loop_, selectors_.back())));
            Term *f = unroller_->at(property_, k);
            env_->assert_formula(tm.make_iff(s, tm.make_or(violation_seen_, tm.make_and(a, tm.make_not(f)))));
            selectors_.push_back(t);
            in_loop_ = a;
            violation_seen_ = s;
        }
    }
    int r = 0;
    if (lasso_) {
        if (k == 0) {
            return Tribool::Undef;
        }
        std::vector<Term *> assumptions{selectors_.back(), violation_seen_};
        if (clock_) {
            Term *progress = fresh_bool(".bmc.progress");
            Term *now = unroller_->var_at(clock_, k);
            env_->assert_formula(tm.make_iff(progress, tm.make_not(tm.make_leq(now, loop_start_))));
            assumptions.push_back(progress);
        }
        r = env_->solve_with_assumptions(assumptions);
        // A time-shifted lasso that is no run: ask again at this depth for
        // a loop that starts no earlier than where that one broke (a few
        // times; the search goes on deeper anyway).
        for (int tries = 0; r == 1 && clock_; ++tries) {
            Term *later = nullptr;
            if (loop_repeats(k, &later)) {
                read_counterexample(k);
                return Tribool::False;
            }
            if (tries == kLaterLoopTries || !later) {
                return Tribool::Undef;
            }
            Term *g = fresh_bool(".bmc.later");
            env_->assert_formula(tm.make_or(tm.make_not(g), tm.make_leq(later, loop_start_)));
            assumptions.push_back(g);
            r = env_->solve_with_assumptions(assumptions);
        }
    } else {
        env_->push_backtrack_point();
        env_->assert_formula(tm.make_not(unroller_->at(property_, k)));
        r = env_->solve();
    }
    if (r == 1 && counting_) {
        // The counter passed the bound within k steps: raise the bound.
        env_->pop_backtrack_point();
        ++live_k_;
        property_ = counter_bound(prop_idx_);
        return Tribool::Undef;
    }
    if (r == 1) {
        read_counterexample(k);
        return Tribool::False;
    }
    if (counting_) {
        env_->pop_backtrack_point();
    } else if (!lasso_) {
        env_->pop_backtrack_point();
        // From now on the property holds at step k.
        env_->assert_formula(unroller_->at(property_, k));
    }
    if (r != 0) {
        stopped_ = true; // the solver gave no answer: the search ends undecided
    }
    return Tribool::Undef;
}

bool BmcProver::loop_repeats(int k, Term **later)
{
    TermManager &tm = m_.tm();
    auto value = [&](Term *v, int t) -> Term * {
        Term *copy = unroller_->find_var_at(v, t);
        Term *val = copy ? env_->get_model_value(copy) : nullptr;
        return val && tm.is_model_value(val, true) ? val : nullptr;
    };
    int start = -1;
    for (int i = 0; i < k && start < 0; ++i) {
        if (env_->get_model_value(selectors_[i]) == tm.make_true()) {
            start = i;
        }
    }
    Term *from = start < 0 ? nullptr : value(clock_, start);
    Term *to = value(clock_, k);
    if (!from || !to) {
        *later = nullptr;
        return false;
    }
    // d: the shift of a later turn, at least the advance of one turn.
    Term *d = tm.make_constant(tm.make_fresh_symbol(".bmc.shift" + std::to_string(fresh_count_++), clock_->get_type()));
    Term *advance = tm.make_plus(to, tm.make_times(tm.make_int_number(-1), from));
    Term *shift_range = tm.make_leq(advance, d);
    // f at step j over the values found, the time shifted by d; a variable
    // without a value stays free (which can only fail the check).
    auto shifted = [&](Term *f, int j) {
        TermMap map;
        auto bind = [&](Term *v, int t) {
            Term *copy = unroller_->find_var_at(v, t);
            Term *val = value(v, t);
            if (copy && val) {
                map[copy] = v == clock_ ? tm.make_plus(val, d) : val;
            }
        };
        for (Term *v : m_.state_vars()) {
            bind(v, j);
            bind(v, j + 1);
        }
        for (Term *i : m_.inputs()) {
            bind(i, j);
        }
        return tm.substitute(unroller_->at(f, j), map, false, false);
    };
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment check(config, &tm);
    check.assert_formula(shift_range);
    // Every step of the loop stays a transition.
    Term *steps = tm.make_true();
    for (int j = start; j < k; ++j) {
        steps = tm.make_and(steps, shifted(m_.trans(), j));
    }
    check.push_backtrack_point();
    check.assert_formula(tm.make_not(steps));
    const int broken = check.solve();
    // Past the loop's end shifted as far as where it broke (else by one
    // turn): creeping up on a guard by ever smaller loops would never end.
    Term *at = broken == 1 ? check.get_model_value(d) : nullptr;
    *later = tm.make_plus(to, at && tm.is_model_value(at, true) ? at : advance);
    check.pop_backtrack_point();
    if (broken != 0) {
        return false;
    }
    // Some violation of the loop stays one.
    for (int j = start + 1; j <= k; ++j) {
        Term *f = unroller_->at(property_, j);
        if (env_->get_model_value(f) != tm.make_false()) {
            continue;
        }
        check.push_backtrack_point();
        check.assert_formula(shifted(property_, j));
        const bool violated = check.solve() == 0;
        check.pop_backtrack_point();
        if (violated) {
            return true;
        }
    }
    return false;
}

void BmcProver::read_counterexample(int k)
{
    TermManager &tm = m_.tm();
    cex_.clear();
    for (int t = 0; t <= k; ++t) {
        Cube step;
        auto add = [&](Term *v) {
            Term *copy = unroller_->find_var_at(v, t);
            Term *value = copy ? env_->get_model_value(copy) : nullptr;
            if (value && tm.is_model_value(value, true)) {
                step.push_back(m_.equality(v, value));
            }
        };
        for (Term *v : m_.state_vars()) {
            if (!counting_vars_.contains(v)) {
                add(v);
            }
        }
        for (Term *i : m_.inputs()) {
            add(i);
        }
        cex_.push_back(std::move(step));
    }
}

Tribool BmcProver::prove(int prop_idx)
{
    // The counter a counting search added leaves the model when the search
    // ends, however it ends: the checks after it see the system as it was.
    ScopeExit take_back([this] {
        if (before_counting_) {
            m_.restore_system(*before_counting_);
            before_counting_.reset();
        }
    });
    start(prop_idx);
    long max_k = opts_.get_int("bmc", "max_k");
    for (;;) {
        if (bound_cb_) {
            bound_cb_->call(depth_ + 1);
        }
        if (step() == Tribool::False) {
            return Tribool::False;
        }
        if (stopped_ || (max_k > 0 && depth_ >= max_k)) {
            return Tribool::Undef;
        }
    }
}

bool BmcProver::get_counterexample(Witness &out)
{
    if (cex_.empty()) {
        return false;
    }
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

bool BmcProver::get_witness(Witness &)
{
    return false;
}

Term *BmcProver::counter_bound(int prop_idx)
{
    TermManager &tm = m_.tm();
    Term *k = m_.get_klive_data(prop_idx).counter;
    unsigned width = 0;
    if (tm.is_bv_type(k->get_type(), &width)) {
        return tm.make_bv_ule(k, tm.make_bv_number(Number(live_k_), width));
    }
    return tm.make_leq(k, tm.make_number(Number(live_k_)));
}

StatList BmcProver::get_stats()
{
    std::ostringstream t;
    t << std::fixed << std::setprecision(3) << time_;
    StatList stats{{"bmc_depth", std::to_string(depth_ < 0 ? 0 : depth_)}, {"bmc_time", t.str()}};
    if (live_k_ >= 0) {
        stats.emplace_back("live_reached_k", std::to_string(live_k_));
    }
    return stats;
}

} // namespace qsol::ic3
