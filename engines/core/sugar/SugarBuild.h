// Small compositions shared by the two generator families (PSL nodes and
// operator trees), and the guard that frees what a refused generation built.
#pragma once

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/sugar/SugarAutomaton.h"

namespace sugar_build {

inline SugarAutomaton* or_of(SugarAutomaton* a, SugarAutomaton* b) {
  SugarAutomaton_or(a, b);
  return a;
}
inline SugarAutomaton* and_of(SugarAutomaton* a, SugarAutomaton* b) {
  SugarAutomaton_and(a, b);
  return a;
}
inline SugarAutomaton* star_of(SugarAutomaton* a) {
  SugarAutomaton_star(a);
  return a;
}
// One letter, anything.
inline SugarAutomaton* one_step() { return SugarAutomaton_literal(nullptr, 0, 0); }
// Any finite word.
inline SugarAutomaton* any_word() { return SugarAutomaton_literal_loop(nullptr, 0); }

// The suffix implication of premise and consequence (both destroyed), with
// the premise's symbols.
inline SugarAutomaton* suffix_implication(PellumEnv* env, SugarAutomaton* premise, SugarAutomaton* consequence,
                                          int mode) {
  SugarAutomaton* u = SugarAutomaton_suffix_implication(env, premise, consequence, mode);
  SugarAutomaton_adopt_symbols(u, premise);
  SugarAutomaton_destroy(premise);
  SugarAutomaton_destroy(consequence);
  return u;
}

// Owns an automaton to its end, also when an error unwinds.
struct AutomatonHolder {
  SugarAutomaton* aut;
  explicit AutomatonHolder(SugarAutomaton* a) : aut(a) {}
  AutomatonHolder(const AutomatonHolder&) = delete;
  AutomatonHolder& operator=(const AutomatonHolder&) = delete;
  ~AutomatonHolder() { SugarAutomaton_destroy(aut); }
};

// Runs a generator; after an error, frees what it built and unwinds on.
template <class Body> SugarAutomaton* guarded(PellumEnv* env, Body body) {
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  SugarAutomatonTracker tracker;
  SugarAutomaton* result = nullptr;
  if (ErrorMgr_catch(errors, [&] { result = body(); })) return result;
  tracker.destroy_all();
  ErrorMgr_exit(errors, 1);
}

}  // namespace sugar_build
