// The simulation relation of the simulation-based minimization.
#include "engines/core/automata/utils/AutomataSimulationRelation.h"

#include "engines/core/automata/AutomataLoc.h"

// Stores a relation between n locations as a list and a set per location, plus one representative
// each. Single pairs are added with relate and merge representatives once both directions are
// known, while whole groups get a representative chosen by the caller. Slots are indexed by
// identifier minus one, so identifiers must lie in 1..n.
AutomataSimulationRelation* AutomataSimulationRelation_create(int n) {
  auto* r = new AutomataSimulationRelation();
  r->n = n;
  r->simulated.resize(n);
  r->member.resize(n);
  r->representative.assign(n, nullptr);
  return r;
}
void AutomataSimulationRelation_destroy(AutomataSimulationRelation* self) { delete self; }

bool AutomataSimulationRelation_related(const AutomataSimulationRelation* self, const AutomataLoc* x,
                                        const AutomataLoc* y) {
  return self->member[x->id - 1].count(y) != 0;
}

void AutomataSimulationRelation_relate(AutomataSimulationRelation* self, AutomataLoc* x, AutomataLoc* y) {
  // The set decides whether the pair is new, which keeps the list free of duplicates.
  if (self->member[x->id - 1].insert(y).second) self->simulated[x->id - 1].push_back(y);
  if (x == y) {
    if (self->representative[x->id - 1] == nullptr) self->representative[x->id - 1] = x;
    return;
  }
  // One direction alone does not make two locations equivalent. For identifiers 2 and 5, relating
  // 2 to 5 changes no representative; relating 5 to 2 afterwards gives both of them 2.
  if (!AutomataSimulationRelation_related(self, y, x)) return;
  AutomataLoc* rx = AutomataSimulationRelation_representative(self, x);
  AutomataLoc* ry = AutomataSimulationRelation_representative(self, y);
  AutomataLoc* rep = ry->id < rx->id ? ry : rx;
  self->representative[x->id - 1] = rep;
  self->representative[y->id - 1] = rep;
}

void AutomataSimulationRelation_relate_group(AutomataSimulationRelation* self, const std::vector<AutomataLoc*>& group,
                                             AutomataLoc* representative) {
  for (AutomataLoc* x : group) {
    for (AutomataLoc* y : group) {
      if (self->member[x->id - 1].insert(y).second) self->simulated[x->id - 1].push_back(y);
    }
    self->representative[x->id - 1] = representative;
  }
}

AutomataLoc* AutomataSimulationRelation_representative(const AutomataSimulationRelation* self,
                                                       const AutomataLoc* loc) {
  AutomataLoc* r = self->representative[loc->id - 1];
  // A location that was never related stands for itself, without this being stored.
  return r != nullptr ? r : const_cast<AutomataLoc*>(loc);
}

std::vector<AutomataLoc*> AutomataSimulationRelation_representatives(const AutomataSimulationRelation* self) {
  std::vector<AutomataLoc*> reps;
  // Indexed by the identifier itself, which runs from 1 to n, hence the extra element.
  std::vector<char> seen(self->n + 1, 0);
  for (int i = 0; i < self->n; ++i) {
    AutomataLoc* r = self->representative[i];
    // Unrelated locations contribute nothing. A representative is listed when the first location
    // that uses it is reached.
    if (r != nullptr && !seen[r->id]) {
      seen[r->id] = 1;
      reps.push_back(r);
    }
  }
  return reps;
}
