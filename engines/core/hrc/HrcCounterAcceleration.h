// Counter acceleration: a hierarchical model rewritten so that its
// saturating counters may advance by many steps in one transition (a big
// step, chosen by the inputs do_big_step and big_step_value while every
// other state variable keeps its value); or the limits of listed counters
// synthesised by invariant checks on localisations; or a verification
// model whose properties check that the identified counters behave as
// counters.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class HrcNode;
struct Set;

struct HrcCounterAccelerationFlags {
  bool check = false;         // -c: refuse counters used other than against their limit
  bool list_mode = false;     // the set holds (counter, limit) pairs
  bool verification = false;  // -v: the verification model
  bool usefulness = false;    // -V: add "Counter_acceleration_is_useless"
  bool synthesis = false;     // -s: synthesise the limits of the named counters
  bool print_pairs = false;   // -p: return the synthesised pairs instead of a model
};

// The new hierarchy (owned by the caller), or null when there is nothing to
// write: no counter, a misuse found by the check, or the pairs returned in
// `pairs` (a new set of hash-consed (counter, limit word) cons nodes, freed
// by the caller with Set_release).
HrcNode* Hrc_counter_acceleration(PellumEnv* env, HrcNode* root, const char* prefix, Set* names, Set** pairs,
                                  HrcCounterAccelerationFlags flags);
