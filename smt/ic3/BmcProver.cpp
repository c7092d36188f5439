// Incremental bounded model checking; see BmcProver.h.
#include "smt/ic3/BmcProver.h"

#include "smt/env/Environment.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace qsol::ic3 {

Tribool BmcProver::prove(int prop_idx) {
  std::clock_t start = std::clock();
  struct AddTime {
    double &acc;
    std::clock_t start;
    ~AddTime() { acc += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }
  } add{time_, start};
  PropertyRecord &prop = m_.property(prop_idx);
  if (prop.kind != 0) {
    throw Prover::error("liveness properties are not supported by this engine", -1);
  }
  TermManager &tm = m_.tm();
  Configuration config;
  opts_.solver_config(ROLE_SOLVER, config);
  Environment env(config, &tm);
  cex_.clear();
  long max_k = opts_.get_int("bmc", "max_k");
  env.assert_formula(unroller_.at(m_.init(), 0));
  for (int k = 0;; ++k) {
    depth_ = k;
    if (bound_cb_) {
      bound_cb_->call(k);
    }
    env.push_backtrack_point();
    env.assert_formula(tm.make_not(unroller_.at(prop.formula, k)));
    int r = env.solve();
    if (r == 1) {
      for (int t = 0; t <= k; ++t) {
        Cube step;
        auto add = [&](Term *v) {
          Term *copy = unroller_.find_var_at(v, t);
          Term *value = copy ? env.get_model_value(copy) : nullptr;
          if (value && tm.is_model_value(value, true)) {
            step.push_back(m_.equality(v, value));
          }
        };
        for (Term *v : m_.state_vars()) {
          add(v);
        }
        for (Term *i : m_.inputs()) {
          add(i);
        }
        cex_.push_back(std::move(step));
      }
      return Tribool::False;
    }
    if (r != 0) {
      return Tribool::Undef;
    }
    env.pop_backtrack_point();
    if (max_k > 0 && k >= max_k) {
      return Tribool::Undef;
    }
    env.assert_formula(unroller_.at(m_.trans(), k));
  }
}

bool BmcProver::get_counterexample(Witness &out) {
  if (cex_.empty()) {
    return false;
  }
  out.insert(out.end(), cex_.begin(), cex_.end());
  return true;
}

bool BmcProver::get_witness(Witness &) { return false; }

StatList BmcProver::get_stats() {
  std::ostringstream t;
  t << std::fixed << std::setprecision(3) << time_;
  return {{"bmc_depth", std::to_string(depth_)}, {"bmc_time", t.str()}};
}

} // namespace qsol::ic3
