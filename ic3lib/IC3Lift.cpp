// IC3 predecessor lifting by three-valued simulation: the latch literals of
// a predecessor that the successor (or the violation) does not need are set
// unknown one at a time, and a literal stays unknown when every edge the step
// must make true is still true. The simulation walks only the cone of those
// edges, and an unknown value spreads from a latch through its fanout only.
#include "ic3lib/IC3.h"

#include <algorithm>
#include <cassert>

namespace zorlic3 {

namespace {
constexpr unsigned char kFalse = 0, kTrue = 1, kUnknown = 2;
constexpr unsigned char kSensitised = 1, kNotSensitised = 2;

unsigned char edge_value(const std::vector<unsigned char>& val, AigEdge e) {
  unsigned char v = val[aig_id(e)];
  return (v == kUnknown || !aig_is_neg(e)) ? v : static_cast<unsigned char>(1 - v);
}

unsigned char and_value(unsigned char a, unsigned char b) {
  if (a == kFalse || b == kFalse) return kFalse;
  return a == kTrue && b == kTrue ? kTrue : kUnknown;
}
}  // namespace

bool IC3::ternary_lift(const LitVec& pred, const LitVec* target, const LitVec& inputs, LitVec& out) {
  // The edges the step must make true: the successor cube's next-state
  // edges (or, for a bad state, the violated property of an un-unrolled top
  // frame) and the constraint of the step.
  std::vector<AigEdge> roots;
  if (target) {
    roots = *target;
  } else {
    if (options_.ic3_unroll != 0) return false;
    roots.push_back(aig_not(property_lit()));
  }
  AigEdge c = model_->get_constraint();
  if (c != AigManager::true_lit) roots.push_back(c);
  const AigManager& aig = model_->aig();
  TernaryLift& t = lift_sim_;
  size_t n = aig.num_nodes();
  if (t.val.size() < n) {
    t.val.resize(n, kUnknown);
    t.seen.resize(n, 0);
    t.fan_start.resize(n, 0);
    t.fill.resize(n, 0);
    t.sens.resize(n, 0);
  }
  // The cone of the roots in topological order (inputs before the node).
  t.cone.clear();
  t.leaves.clear();
  t.stack.clear();
  for (AigEdge r : roots) t.stack.push_back(aig_id(r));
  while (!t.stack.empty()) {
    uint32_t v = t.stack.back();
    if (t.seen[v] == 2) {
      t.stack.pop_back();
      continue;
    }
    AigEdge e = v << 1;
    if (aig.is_leaf(e)) {
      t.seen[v] = 2;
      t.leaves.push_back(v);
      t.stack.pop_back();
      continue;
    }
    if (t.seen[v] == 1) {
      t.seen[v] = 2;
      t.cone.push_back(v);
      t.stack.pop_back();
      continue;
    }
    t.seen[v] = 1;
    uint32_t a = aig_id(aig.left(e)), b = aig_id(aig.right(e));
    if (!t.seen[a]) t.stack.push_back(a);
    if (!t.seen[b]) t.stack.push_back(b);
  }
  // Leaves: the constant, the assigned latches and inputs; the rest unknown.
  for (uint32_t v : t.leaves) t.val[v] = kUnknown;
  t.val[aig_id(AigManager::true_lit)] = kTrue;
  for (AigEdge l : inputs) t.val[aig_id(l)] = aig_is_neg(l) ? kFalse : kTrue;
  for (AigEdge l : pred) t.val[aig_id(l)] = aig_is_neg(l) ? kFalse : kTrue;
  for (uint32_t v : t.cone)
    t.val[v] = and_value(edge_value(t.val, aig.left(v << 1)), edge_value(t.val, aig.right(v << 1)));
  auto clear = [&]() {
    for (uint32_t v : t.leaves) t.seen[v] = 0;
    for (uint32_t v : t.cone) t.seen[v] = 0;
  };
  bool holds = std::all_of(roots.begin(), roots.end(), [&](AigEdge r) { return edge_value(t.val, r) == kTrue; });
  if (!holds) {
    clear();
    return false;
  }
  // Fanout lists inside the cone: counted, then filled from each node's
  // offset. An entry holds the gate and its other fanin: once a fanin is
  // unknown, the gate is false if the other one is, unknown otherwise.
  for (uint32_t v : t.leaves) t.fan_start[v] = 0;
  for (uint32_t v : t.cone) t.fan_start[v] = 0;
  for (uint32_t v : t.cone) {
    t.fan_start[aig_id(aig.left(v << 1))]++;
    t.fan_start[aig_id(aig.right(v << 1))]++;
  }
  uint32_t total = 0;
  auto offset = [&](uint32_t v) {
    uint32_t k = t.fan_start[v];
    t.fan_start[v] = t.fill[v] = total;
    total += k;
  };
  for (uint32_t v : t.leaves) offset(v);
  for (uint32_t v : t.cone) offset(v);
  t.fanout.resize(total);
  for (uint32_t v : t.cone) {
    AigEdge l = aig.left(v << 1), r = aig.right(v << 1);
    t.fanout[t.fill[aig_id(l)]++] = {v, r};
    t.fanout[t.fill[aig_id(r)]++] = {v, l};
  }
  for (AigEdge r : roots) t.seen[aig_id(r)] = 3;  // a root's node (the cone's marks are done with)
  // A node with a sensitised path to a root (every gate on it known, its
  // other fanin not false): an unknown value there reaches the root, and
  // stays able to, since a try that succeeds makes no such node unknown (its
  // value would have gone on to the root) and fanins only go from known to
  // unknown. A candidate with such a path is kept without a try. The search
  // is depth first and remembers its answers (kSensitised, kNotSensitised);
  // a "no" may grow stale, which only costs the try. It runs after a
  // candidate that was kept: where most candidates go (their tries cheap),
  // it would only cost.
  for (uint32_t v : t.leaves) t.sens[v] = 0;
  for (uint32_t v : t.cone) t.sens[v] = 0;
  auto sensitised = [&](uint32_t v) {
    auto& path = t.path;
    path.assign(1, {v, t.fan_start[v]});
    while (!path.empty()) {
      auto& [u, i] = path.back();
      if (t.seen[u] == 3) {
        for (auto [x, unused] : path) t.sens[x] = kSensitised;
        return true;
      }
      if (i == t.fill[u]) {
        t.sens[u] = kNotSensitised;
        path.pop_back();
        continue;
      }
      auto [w, other] = t.fanout[i++];
      if (t.val[w] == kUnknown || edge_value(t.val, other) == kFalse || t.sens[w] == kNotSensitised) continue;
      if (t.sens[w] == kSensitised) {
        for (auto [x, unused] : path) t.sens[x] = kSensitised;
        return true;
      }
      path.push_back({w, t.fan_start[w]});
    }
    return false;
  };

  // The candidates: the predecessor's latches in the cone, least active first.
  LitVec order;
  out.clear();
  for (AigEdge l : pred)
    if (t.seen[aig_id(l)]) order.push_back(l);
  std::stable_sort(order.begin(), order.end(),
                   [&](AigEdge a, AigEdge b) { return lit_activity_[aig_regular(a)] < lit_activity_[aig_regular(b)]; });
  // An unknown value only ever replaces a known one: a failed try puts the
  // old values back.
  auto& changed = t.changed;
  bool last_kept = true;
  for (AigEdge l : order) {
    uint32_t v = aig_id(l);
    if (last_kept && sensitised(v)) {
      out.push_back(l);
      continue;
    }
    changed.clear();
    changed.emplace_back(v, t.val[v]);
    t.val[v] = kUnknown;
    bool ok = t.seen[v] != 3;
    for (size_t q = 0; ok && q < changed.size(); q++) {
      uint32_t u = changed[q].first;
      for (uint32_t i = t.fan_start[u]; i < t.fill[u]; i++) {
        auto [w, other] = t.fanout[i];
        if (t.val[w] == kUnknown) continue;
        unsigned char nv = edge_value(t.val, other) == kFalse ? kFalse : kUnknown;
        if (nv == t.val[w]) continue;
        assert(nv == kUnknown && "ternary_lift: a known value changed to another");
        changed.emplace_back(w, t.val[w]);
        t.val[w] = nv;
        if (t.seen[w] == 3) {
          ok = false;
          break;
        }
      }
    }
    last_kept = !ok;
    if (!ok) {
      for (auto [w, old] : changed) t.val[w] = old;
      out.push_back(l);
    }
  }
  clear();
  for (AigEdge r : roots) t.seen[aig_id(r)] = 0;
  assert(std::all_of(roots.begin(), roots.end(), [&](AigEdge r) { return edge_value(t.val, r) == kTrue; }) &&
         "ternary_lift: the lifted cube does not make the step");
  std::sort(out.begin(), out.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
  return true;
}

}  // namespace zorlic3
