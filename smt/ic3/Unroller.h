#pragma once
// Time-frame copies of the model's formulas and the renamings of the
// implicit predicate abstraction. A formula at time t has every state
// variable at its time-t copy, every next-state variable at the time-(t+1)
// copy of its state variable and every input at its time-t copy; copies are
// named after the variable with ".at" and the step. The abstraction renames
// state variables to their ".acur" copies and next-state variables to their
// ".anext" copies. Every renaming keeps its substitution map, which doubles
// as a cache, so a formula copied again costs one look-up.
#include "smt/ic3/ModelManager.h"

#include <vector>

namespace qsol::ic3 {

class Unroller {
public:
  explicit Unroller(SmtModelManager &m) : m_(m) {}

  // The time-t copy of a state or input variable (created on first use).
  Term *var_at(Term *v, int t);
  // The time-t copy if it was made, else null.
  Term *find_var_at(Term *v, int t) const;
  Term *at(Term *f, int t);
  // f with every timed copy replaced by its variable.
  Term *untime(Term *f);

  // The abstraction's copies: state variables to ".acur", next-state
  // variables to ".anext" (inputs stay).
  Term *abs_current(Term *f);
  Term *abs_next(Term *f);

private:
  Term *fresh_copy(Term *v, const std::string &suffix);
  TermMap &frame(int t);
  SmtModelManager &m_;
  std::vector<TermMap> frames_;
  TermMap untime_, cur_, next_;
  bool abs_ready_ = false;
};

} // namespace qsol::ic3
