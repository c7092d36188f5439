// The trace graph of guided reachability: linking and the two printers.
#include "engines/core/simp/gr/GrDag.h"

#include <unordered_map>

#include "checker/core/utils/StreamMgr.h"

namespace gr {

void GRDagNode_add_inbound(GRDagNode* n, GRDagNode* p) {
  if (p == nullptr) return;
  n->inbounds.push_back(p);
  p->outbounds.push_back(n);
  if (p->depth >= n->depth) n->depth = n->leaf ? p->depth + 1 : p->depth;
}

namespace {

// A depth-first walk over both directions; each node is printed once, after
// the walk into its unvisited neighbours has returned. Explicit stack: long
// chains of frontiers do not exhaust the call stack.
void print_neighbours(GRDagNode* start, bool numbered, StreamMgr* streams, bool inbound) {
  std::unordered_map<GRDagNode*, int> number;
  int next = 0;
  struct Frame {
    GRDagNode* node;
    size_t at;  // next neighbour to visit (inbounds, then outbounds)
  };
  std::vector<Frame> stack;
  number[start] = ++next;
  stack.push_back({start, 0});
  const auto print_node = [&](GRDagNode* n) {
    const std::vector<GRDagNode*>& list = inbound ? n->inbounds : n->outbounds;
    StreamMgr_print_output(streams, "[GR] ");
    if (numbered) {
      StreamMgr_print_output(
          streams, inbound ? "printing inbounds for node %i\n\t" : "printing outbounds for node %i\n\t", number[n]);
      for (GRDagNode* m : list) StreamMgr_print_output(streams, "%i ", number.count(m) != 0 ? number[m] : 0);
    } else {
      StreamMgr_print_output(streams,
                             inbound ? "printing inbounds for node %p\n\t" : "printing outbounds for node %p\n\t",
                             static_cast<void*>(n));
      for (GRDagNode* m : list) StreamMgr_print_output(streams, "%p ", static_cast<void*>(m));
    }
    StreamMgr_print_output(streams, "\n");
  };
  while (!stack.empty()) {
    Frame& f = stack.back();
    GRDagNode* n = f.node;
    const size_t total = n->inbounds.size() + n->outbounds.size();
    if (f.at == total) {
      stack.pop_back();
      print_node(n);
      continue;
    }
    GRDagNode* m = f.at < n->inbounds.size() ? n->inbounds[f.at] : n->outbounds[f.at - n->inbounds.size()];
    ++f.at;
    if (number.count(m) != 0) continue;
    number[m] = ++next;
    stack.push_back({m, 0});
  }
}

}  // namespace

void GRDagNode_print_inbounds(GRDagNode* n, bool numbered, StreamMgr* streams) {
  print_neighbours(n, numbered, streams, true);
}
void GRDagNode_print_outbounds(GRDagNode* n, bool numbered, StreamMgr* streams) {
  print_neighbours(n, numbered, streams, false);
}

}  // namespace gr
