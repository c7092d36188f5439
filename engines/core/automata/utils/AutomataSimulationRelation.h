// Which location simulates which, with a representative per location for
// the quotient of the simulation-based minimization.
#pragma once

#include <cstdio>
#include <set>
#include <vector>

class AutomataLoc;

struct AutomataSimulationRelation {
  // simulated[i]: the locations that location i+1 simulates.
  std::vector<std::vector<AutomataLoc*>> simulated;
  std::vector<std::set<const AutomataLoc*>> member;
  std::vector<AutomataLoc*> representative;  // null until related
  int n = 0;
};

AutomataSimulationRelation* AutomataSimulationRelation_create(int n);
void AutomataSimulationRelation_destroy(AutomataSimulationRelation* self);
// x simulates y.
bool AutomataSimulationRelation_related(const AutomataSimulationRelation* self, const AutomataLoc* x,
                                        const AutomataLoc* y);
// Records that x simulates y; locations that simulate each other share the
// representative of smaller identifier.
void AutomataSimulationRelation_relate(AutomataSimulationRelation* self, AutomataLoc* x, AutomataLoc* y);
// Every member simulates every member; all get the representative.
void AutomataSimulationRelation_relate_group(AutomataSimulationRelation* self, const std::vector<AutomataLoc*>& group,
                                             AutomataLoc* representative);
AutomataLoc* AutomataSimulationRelation_representative(const AutomataSimulationRelation* self,
                                                       const AutomataLoc* loc);
// The distinct representatives in identifier order.
std::vector<AutomataLoc*> AutomataSimulationRelation_representatives(const AutomataSimulationRelation* self);
