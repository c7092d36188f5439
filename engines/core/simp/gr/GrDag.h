// The trace graph of a guided-reachability run: one node per frontier a
// step produced (leaf nodes) or per union the sequence, choice and star
// operators and the completion made (structural nodes), linked to the
// nodes the states came from. Counterexamples walk it backwards; the two
// printers list every node's inbound or outbound neighbours.
#pragma once

#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/Node.h"

class StreamMgr;

namespace gr {

// The trace graph holds its frontiers in the one diagram handle.
using Bdd = ::BddHandle;

// A trace-graph node: the states one step added (leaf) or a union.
struct GRDagNode {
  std::vector<GRDagNode*> inbounds, outbounds;
  Bdd states;
  Node* expr = nullptr;  // the leaf that produced the states (leaf nodes)
  bool leaf = false;
  int depth = 0;
};

// Links p -> n; a leaf sits one deeper than its deepest inbound, a union
// as deep as it. Depths are fixed when linked.
void GRDagNode_add_inbound(GRDagNode* n, GRDagNode* p);

// Walk every node reachable from `n` over inbounds and outbounds once and
// print, after its unvisited neighbours, each node's inbounds (outbounds):
// numbered in visiting order from 1, or by address.
void GRDagNode_print_inbounds(GRDagNode* n, bool numbered, StreamMgr* streams);
void GRDagNode_print_outbounds(GRDagNode* n, bool numbered, StreamMgr* streams);

}  // namespace gr
