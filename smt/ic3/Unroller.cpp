// Time-frame copies and abstraction renamings over cached substitutions.
#include "smt/ic3/Unroller.h"

namespace qsol::ic3 {

// Makes fresh constants for the model's variables and substitutes them into formulas, by time step
// or for the abstraction. The maps fill on demand and are shared by later calls, so one variable
// has one copy per step; untime_ holds the way back.
Term *Unroller::fresh_copy(Term *v, const std::string &suffix) {
  TermManager &tm = m_.tm();
  std::string name = v->get_decl()->name;
  // The bars are taken off before the suffix goes on: |a b| becomes a b.at0, not |a b|.at0.
  if (name.size() > 1 && name.front() == '|' && name.back() == '|') {
    name = name.substr(1, name.size() - 2);
  }
  return tm.make_constant(tm.make_fresh_symbol(name + suffix, v->get_type()));
}

TermMap &Unroller::frame(int t) {
  while (frames_.size() <= static_cast<std::size_t>(t)) {
    frames_.emplace_back();
  }
  return frames_[t];
}

Term *Unroller::find_var_at(Term *v, int t) const {
  if (t < 0 || static_cast<std::size_t>(t) >= frames_.size()) {
    return nullptr;
  }
  auto it = frames_[t].find(v);
  return it == frames_[t].end() ? nullptr : it->second;
}

Term *Unroller::var_at(Term *v, int t) {
  if (Term *known = find_var_at(v, t)) {
    return known;
  }
  Term *c = fresh_copy(v, ".at" + std::to_string(t));
  frame(t)[v] = c;
  untime_[c] = v;
  return c;
}

Term *Unroller::at(Term *f, int t) {
  // Every variable of the model gets its copies before the substitution
  // runs, so the frame's map holds all of them.
  for (Term *v : m_.state_vars()) {
    var_at(v, t);
    Term *n = m_.next_var(v);
    if (n != v) {
      // Steps t and t + 1 share this copy: x' = x + 1 at time 0 becomes x.at1 = x.at0 + 1. The
      // right side may grow frames_ and move its maps; C++17 evaluates it before frame(t).
      frame(t)[n] = var_at(v, t + 1);
    }
  }
  for (Term *i : m_.inputs()) {
    var_at(i, t);
  }
  return m_.tm().substitute(f, frame(t), false, false);
}

Term *Unroller::untime(Term *f) { return m_.tm().substitute(f, untime_, false, false); }

Term *Unroller::abs_current(Term *f) {
  if (!abs_ready_) {
    for (Term *v : m_.state_vars()) {
      Term *c = fresh_copy(v, ".acur");
      Term *n = fresh_copy(v, ".anext");
      cur_[v] = c;
      next_[m_.next_var(v)] = n;
    }
    abs_ready_ = true;
  }
  return m_.tm().substitute(f, cur_, false, false);
}

Term *Unroller::abs_next(Term *f) {
  // Called for its side effect of filling next_.
  abs_current(m_.tm().make_true());
  return m_.tm().substitute(f, next_, false, false);
}

} // namespace qsol::ic3
