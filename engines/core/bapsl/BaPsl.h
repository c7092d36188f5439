// Satisfiability of PSL properties by Boolean abstraction. Every maximal
// propositional atom and every maximal temporal subformula of the formula
// is replaced by a fresh Boolean variable; the prime implicants of the
// abstract formula are enumerated with BDDs, in rounds of growing bound,
// and each is turned back into a conjunction of subformulas whose
// satisfiability on the model is decided by an LTL tableau check (BDD fair
// states, or SAT-based bounded model checking with a completeness check).
// The first satisfiable implicant makes the formula satisfiable; once every
// implicant is refuted it is unsatisfiable. With the default negation the
// formula checked is the property's negation, so "satisfiable" means that
// the property is violated.
#pragma once

#include <cstdint>

class PellumEnv;
class Prop;

struct BaPsl_CheckOptions {
  int construction_time_limit = 0;  // -c: CPU seconds, 0 = none
  int search_time_limit = 0;        // -e
  bool negate = true;               // -s clears it
  bool no_abstraction = false;      // -a
  bool use_bdds = false;            // -b
  bool feedback = false;            // -f
  bool tacas07 = false;             // -t (accepted; one translation here)
  bool ltl2smv4psl = false;         // -l (accepted; one translation here)
  bool automata_library = false;    // -r (accepted; one translation here)
  bool monolithic = false;          // -m (accepted; one translation here)
};

void BaPsl_CheckOptions_init(BaPsl_CheckOptions* options);

// Decides the property (the verdict is printed): 0, or 1 after an error or
// for a property outside the PSL fragment the LTL tableau handles.
int BaPsl_check_pslspec(PellumEnv* env, Prop* prop, const BaPsl_CheckOptions* options);

