// The structure road of the BDD fault-tree engine, for events of gates.
//
// When the top-level event is NOT, AND, OR and at-least-k gates (through
// defines) over boolean variables, each a failure bit or tied to one in
// every reachable state, and every failure configuration is reachable,
// the failure-state set is the event read over the failure bits. Its
// negations are pushed down to the bits; a bit read only negated is 0 in
// every minimal failure set, and the event with it 0 is the upward
// closure of the failure-state set, whose minimal sets and probability
// are the answer. Where a bit is read both ways its negation stays, the
// cut sets come from families over both literals of each bit (a set with
// both is dropped as it is made), and the probability from the gates of
// the family of cut sets. A bit of a variable whose nominal value is TRUE
// fails at 0: the road reads it negated, and gives its cut sets back over
// the bits as they are. Its gate
// structure is then simplified and split into modules (subtrees sharing
// no event with the rest), each standing as one variable in the gates
// above it. The minimal cut sets come from the gates as families (a
// gate's made once from its inputs', minimised as they are combined); the
// probability and the number of failure configurations under which the
// event holds come from a decision diagram of the gates: a gate over
// independent inputs is combined from them, one whose inputs share events
// is split into independent groups or expanded on its most shared event;
// past a budget of gates made, from one diagram in the manager per module.
// The event's own diagram over all its events is never built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "safety/core/sa/saCutFamily.h"

class BddEnc;
class SaTask;
struct Node;

struct SaModularAnswer {
  // The minimal cut sets over every failure bit (a failure bit outside a
  // set is 0), as the minimisation of the failure-state set gives them.
  BddHandle cut_sets;
  double probability = 0;  // the event's, with negations that of the union of its cut sets
  // The failure configurations under which it holds (with negations a
  // lower bound, at least the road's fewest).
  double configurations = 0;
  // The number of minimal cut sets (of minterms of `cut_sets` over the
  // failure bits) where the road counted them, else -1.
  double cut_set_count = -1;
  // No answer: the diagrams of the probability grew past their bound of
  // nodes or the memory (the plain road, which makes the event's whole
  // diagram, would not do better); the caller reports it.
  bool too_large = false;
};

// How the road runs: below `fewest_configurations` failure configurations
// the plain road answers (it treats fewer than 10,000 apart, and the
// road's count is a floating-point sum: the bound stays well clear);
// `expand` off takes the probability from the diagrams at once; the
// diagrams stop at `most_diagram_nodes` live nodes (about a gigabyte), the
// expansion when its gates would take more than `most_expansion_bytes`;
// the road over the minimal cut sets is not taken when their family has
// more than `most_family_nodes` nodes or its sets more than
// `most_family_events` events and sets in all (about 128 MB each), and it
// ends after `most_family_work` events visited over all its tries (about
// a minute).
struct SaModularOptions {
  double fewest_configurations = 20000;
  bool expand = true;
  std::size_t most_diagram_nodes = std::size_t{1} << 25;
  std::size_t most_expansion_bytes = std::size_t{1} << 30;
  std::size_t most_family_nodes = std::size_t{1} << 23;
  std::size_t most_family_events = std::size_t{1} << 25;
  std::uint64_t most_family_work = std::uint64_t{1} << 32;
  // Off: no answer for an event that reads a failure bit negated (such an
  // event need not be monotone, and its prime implicants are then not the
  // cut sets of its upward closure).
  bool negations = true;
};

// The answer, or none when the event or the machine is not of that form
// (then nothing has been printed). `machine`: the reachable states with
// their constraints.
std::optional<SaModularAnswer> sa_modular_fault_tree(PellumEnv* env, BddEnc* enc, Node* event, bdd_ptr machine,
                                                     bdd_ptr failure_cube, bdd_ptr non_failure_cube, SaTask* task,
                                                     const SaModularOptions& options = {});

// The probability of the union of the sets of a family over the manager's
// levels of failure bits (each set the conjunction of its bits failed, each
// bit with its failed probability), from the gates of the family by the
// structure road's roads; printed, it reads as the exact value does. None
// when the roads pass their bounds.
std::optional<double> sa_family_probability(PellumEnv* env, SaTask* task, DDMgr* dd, const SaCutFamilies& families,
                                            SaCutFamilies::Id family);
