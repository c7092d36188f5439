// The failure bits that the reachable states tie the event's other bits to.
//
// With permanent faults each fault's variable equals, in every reachable
// state, the history variable that records it; the failure-state set is
// then the event read over those history bits instead of the conjunction
// of the event with the machine, abstracted.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "checker/core/dd/DDMgr.h"

// The pairs (bit the event reads, failure bit it equals in every state of
// `machine`) for every non-failure bit `event` reads, each failure bit in
// at most one pair and none that the event reads itself; an empty list
// when the event reads only failure bits. No answer when some bit is not
// so tied (or its partner cannot be found). Candidates are the failure
// bits equal to the bit in a sample of the machine's states, the nearest
// in the order first; one entailment check confirms the whole pairing.
std::optional<std::vector<std::pair<int, int>>> sa_tied_failure_bits(DDMgr* dd, bdd_ptr event, bdd_ptr machine,
                                                                     bdd_ptr failure_cube);
