// Minimal cut sets of the gate graphs of fault trees
// (saGateGraph.h) as families over the manager's levels of their failure
// bits (saCutFamily.h), and the manager's diagram of such a family.
#pragma once

#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "safety/core/sa/saCutFamily.h"
#include "safety/core/sa/saGateGraph.h"

// The family of the minimal cut sets of gate `top`: every gate's made once
// from its inputs' (so a module's once, joined into its readers'),
// minimised as they are combined.
SaCutFamilies::Id sa_gate_cut_sets(DDMgr* dd, const SaGateGraph& g, int top, SaCutFamilies* families);

// The same for a graph whose events are failure bits and, where the bit
// carries the flag `negative`, their negations (the event holds when the
// bit is 0): the family of its minimal failure sets, the minimal sets of
// failure bits under which `top` holds with every other bit 0.
SaCutFamilies::Id sa_literal_cut_sets(DDMgr* dd, const SaGateGraph& g, int top, unsigned negative,
                                      SaCutFamilies* families);

// The manager's diagram of a family over the failure bits `bits` (their
// indices in level order; every level of the family is one of theirs): a
// bit outside a set is 0.
BddHandle sa_family_diagram(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id z,
                            const std::vector<unsigned>& bits);
