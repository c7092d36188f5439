#pragma once
// An AIGER circuit as a transition system of the IC3 module: every latch is
// a Boolean state variable "l<var>" with next-state variable "l<var>.next"
// (reset 0 or 1 in the initial formula; an uninitialised latch is free);
// every input is a state variable too, "i<var>", whose next-state copy no
// formula constrains, so it takes any value at each step while properties
// may still read it; gates are terms. The property is the negation of the
// first bad literal (or of the first output when there is none);
// constraints hold in every state (conjoined to the initial formula and to
// the transition formula over both states).
#include "aiger/Aiger.h"
#include "smt/api/qsol.h"
#include "smt/ic3/qsol_ic3.h"

#include <string>
#include <vector>

inline bool aiger_to_ic3(aiger *a, qsol_env env, qsol_ic3 h, std::string &error) {
  qsol_type b = qsol_get_bool_type(env);
  std::vector<qsol_term> cur(a->maxvar + 1), nxt(a->maxvar + 1);
  auto var = [&](const std::string &name) {
    return qsol_make_constant(env, qsol_declare_function(env, name.c_str(), b));
  };
  cur[0] = qsol_make_false(env);
  nxt[0] = cur[0];
  for (auto &i : a->inputs) {
    unsigned v = aiger_lit2var(i.lit);
    std::string n = "i" + std::to_string(v);
    cur[v] = var(n);
    nxt[v] = var(n + ".next");
    qsol_ic3_add_state_var(h, cur[v], nxt[v]);
  }
  for (auto &l : a->latches) {
    unsigned v = aiger_lit2var(l.lit);
    std::string n = "l" + std::to_string(v);
    cur[v] = var(n);
    nxt[v] = var(n + ".next");
    qsol_ic3_add_state_var(h, cur[v], nxt[v]);
  }
  for (const aiger_and *g : aiger_topological_ands(a)) {
    unsigned v = aiger_lit2var(g->lhs);
    auto lit = [&](unsigned l) {
      qsol_term t = cur[aiger_lit2var(l)];
      return aiger_sign(l) ? qsol_make_not(env, t) : t;
    };
    cur[v] = qsol_make_and(env, lit(g->rhs0), lit(g->rhs1));
  }
  auto lit = [&](unsigned l) {
    qsol_term t = cur[aiger_lit2var(l)];
    return aiger_sign(l) ? qsol_make_not(env, t) : t;
  };
  qsol_term init = qsol_make_true(env), trans = qsol_make_true(env);
  for (auto &l : a->latches) {
    unsigned v = aiger_lit2var(l.lit);
    if (l.reset == 0 || l.reset == 1) {
      qsol_term r = l.reset ? cur[v] : qsol_make_not(env, cur[v]);
      init = qsol_make_and(env, init, r);
    }
    trans = qsol_make_and(env, trans, qsol_make_iff(env, nxt[v], lit(l.next)));
  }
  for (auto &c : a->constraints) {
    init = qsol_make_and(env, init, lit(c.lit));
    trans = qsol_make_and(env, trans, lit(c.lit));
  }
  qsol_ic3_set_init(h, init);
  qsol_ic3_set_trans(h, trans);
  unsigned bad;
  if (!a->bad.empty()) {
    bad = a->bad[0].lit;
  } else if (!a->outputs.empty()) {
    bad = a->outputs[0].lit;
  } else {
    error = "the circuit has no bad state and no output";
    return false;
  }
  if (!a->constraints.empty()) {
    // A bad state counts only where the constraints hold.
    qsol_term ok = qsol_make_true(env);
    for (auto &c : a->constraints) {
      ok = qsol_make_and(env, ok, lit(c.lit));
    }
    qsol_ic3_add_invar_property(h, qsol_make_not(env, qsol_make_and(env, ok, lit(bad))));
  } else {
    qsol_ic3_add_invar_property(h, qsol_make_not(env, lit(bad)));
  }
  return true;
}
