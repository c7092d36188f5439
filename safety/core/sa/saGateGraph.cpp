// Simplification and module detection of a gate graph (see saGateGraph.h).
#include "safety/core/sa/saGateGraph.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <tuple>
#include <utility>

// Stores gates in a vector where a gate's id is its position, rebuilds the part below a top gate
// in simpler form, and finds the gates whose subgraph is shared with nothing outside. Inputs must
// be added before their readers, so ids grow towards the top, and the module search relies on
// that. Simplifying works bottom-up into a new graph with ids of its own; constants, repeated
// inputs and equal gates are folded as each gate is made, with at-least gates first reduced by a
// shared folding function.
SaGateKind sa_fold_at_least(std::vector<int>* inputs, int* k, int true_id, int false_id) {
  std::vector<int> kept;
  for (int in : *inputs) {
    if (in == true_id)
      --*k;
    else if (in != false_id)
      kept.push_back(in);
  }
  *inputs = std::move(kept);
  // True inputs have already lowered k and false ones are gone: 3 of {true, a, b, false} is now 2
  // of {a, b}, which ends as an AND.
  const int n = static_cast<int>(inputs->size());
  if (*k <= 0) return SaGateKind::kTrue;
  if (*k > n) return SaGateKind::kFalse;
  if (*k == 1) return SaGateKind::kOr;
  // Repeats are kept because each occurrence counts: in 2 of {a, a, b}, a alone is enough. The
  // sorted order brings repeats together for the test below and gives equal gates the same key in
  // find_or_add.
  std::sort(inputs->begin(), inputs->end());
  if (*k == n && std::adjacent_find(inputs->begin(), inputs->end()) == inputs->end()) return SaGateKind::kAnd;
  return SaGateKind::kAtLeast;
}

int SaGateGraph::add_event(unsigned bit) {
  SaGate g;
  g.kind = SaGateKind::kEvent;
  g.bit = bit;
  gates_.push_back(std::move(g));
  return static_cast<int>(gates_.size()) - 1;
}

int SaGateGraph::add_constant(bool value) {
  SaGate g;
  g.kind = value ? SaGateKind::kTrue : SaGateKind::kFalse;
  gates_.push_back(std::move(g));
  return static_cast<int>(gates_.size()) - 1;
}

// The inputs must already be in the graph, which rules out cycles. Nothing is folded or looked up
// here, so equal calls give separate gates.
int SaGateGraph::add_gate(SaGateKind kind, std::vector<int> inputs, int k) {
  assert((kind == SaGateKind::kAnd || kind == SaGateKind::kOr || kind == SaGateKind::kAtLeast) &&
         "add_gate: a gate of inputs");
  for ([[maybe_unused]] int in : inputs) assert(in >= 0 && static_cast<std::size_t>(in) < gates_.size());
  SaGate g;
  g.kind = kind;
  g.k = k;
  g.inputs = std::move(inputs);
  gates_.push_back(std::move(g));
  return static_cast<int>(gates_.size()) - 1;
}

namespace {

// Builds the simplified graph: every gate made through `make`, which folds
// constants, drops single-input gates and finds equal gates made before.
class Simplifier {
 public:
  // Readers are counted before any visit, because visit decides by them which gates to merge. The
  // two constants always take ids 0 and 1 of the new graph.
  Simplifier(const SaGateGraph& in, int top) : in_(in), done_(in.size(), -1), readers_(in.size(), 0) {
    count_readers(top);
    false_ = out_.add_constant(false);
    true_ = out_.add_constant(true);
  }

  // Moves the new graph out, so an instance can run only once.
  SaGateGraph run(int top, int* new_top) {
    *new_top = visit(top);
    return std::move(out_);
  }

 private:
  // Counts input entries reachable from the top: a gate listed twice by one reader counts as two,
  // and readers outside that part don't count. Marking a gate when it is pushed keeps its inputs
  // from being counted again.
  void count_readers(int top) {
    std::vector<char> seen(in_.size(), 0);
    std::vector<int> stack{top};
    seen[static_cast<std::size_t>(top)] = 1;
    while (!stack.empty()) {
      const int g = stack.back();
      stack.pop_back();
      for (int in : in_[g].inputs) {
        ++readers_[static_cast<std::size_t>(in)];
        if (seen[static_cast<std::size_t>(in)] == 0) {
          seen[static_cast<std::size_t>(in)] = 1;
          stack.push_back(in);
        }
      }
    }
  }

  int visit(int g) {
    // The reference stays valid through the recursion because done_ is never resized.
    int& d = done_[static_cast<std::size_t>(g)];
    if (d >= 0) return d;
    const SaGate& gate = in_[g];
    switch (gate.kind) {
      case SaGateKind::kFalse: d = false_; break;
      case SaGateKind::kTrue: d = true_; break;
      case SaGateKind::kEvent: {
        // Events on the same bit become one event, so that repeated inputs can be recognised by
        // id.
        auto [it, fresh] = events_.emplace(gate.bit, -1);
        if (fresh) it->second = out_.add_event(gate.bit);
        d = it->second;
        break;
      }
      case SaGateKind::kAnd:
      case SaGateKind::kOr: {
        // An input gate of the same kind that only this gate reads gives
        // its inputs instead.
        std::vector<int> inputs;
        // The stack is filled in reverse so that inputs are visited in their written order: OR(a,
        // OR(b, c), d) visits a, b, c, d.
        std::vector<int> pending(gate.inputs.rbegin(), gate.inputs.rend());
        while (!pending.empty()) {
          const int in = pending.back();
          pending.pop_back();
          // A gate with more readers stays a gate of its own, so its inputs aren't copied into
          // each of them. The kind is that of the old graph: an at-least gate that folds to an AND
          // is not merged into an AND above it.
          if (in_[in].kind == gate.kind && readers_[static_cast<std::size_t>(in)] == 1) {
            pending.insert(pending.end(), in_[in].inputs.rbegin(), in_[in].inputs.rend());
          } else {
            inputs.push_back(visit(in));
          }
        }
        d = make(gate.kind, std::move(inputs), 0);
        break;
      }
      case SaGateKind::kAtLeast: {
        std::vector<int> inputs;
        for (int in : gate.inputs) inputs.push_back(visit(in));
        d = make(SaGateKind::kAtLeast, std::move(inputs), gate.k);
        break;
      }
    }
    return d;
  }

  // The gate of the kind over the (simplified) inputs.
  int make(SaGateKind kind, std::vector<int> inputs, int k) {
    if (kind == SaGateKind::kAtLeast) {
      const SaGateKind folded = sa_fold_at_least(&inputs, &k, true_, false_);
      if (folded == SaGateKind::kTrue) return true_;
      if (folded == SaGateKind::kFalse) return false_;
      // The folded gate goes through make once more to lose repeats and single inputs, which the
      // folding leaves in place.
      if (folded != SaGateKind::kAtLeast) return make(folded, std::move(inputs), 0);
      return find_or_add(kind, std::move(inputs), k);
    }
    const int absorbing = kind == SaGateKind::kAnd ? false_ : true_;
    const int neutral = kind == SaGateKind::kAnd ? true_ : false_;
    std::vector<int> kept;
    for (int in : inputs) {
      if (in == absorbing) return absorbing;
      if (in == neutral) continue;
      kept.push_back(in);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    // Only neutral inputs were given, so the result is the neutral constant: an AND of true inputs
    // is true. AND(true, a, a) keeps one a and is returned as a itself, with no new gate.
    if (kept.empty()) return neutral;
    if (kept.size() == 1) return kept.front();
    return find_or_add(kind, std::move(kept), 0);
  }

  int find_or_add(SaGateKind kind, std::vector<int> inputs, int k) {
    // The key copies the inputs before they are moved into the gate. It finds equal gates only
    // because both callers pass sorted inputs.
    auto key = std::make_tuple(static_cast<int>(kind), k, inputs);
    auto it = made_.find(key);
    if (it != made_.end()) return it->second;
    const int id = out_.add_gate(kind, std::move(inputs), k);
    made_.emplace(std::move(key), id);
    return id;
  }

  const SaGateGraph& in_;
  SaGateGraph out_;
  std::vector<int> done_;
  std::vector<int> readers_;
  std::map<unsigned, int> events_;
  std::map<std::tuple<int, int, std::vector<int>>, int> made_;
  int false_ = -1, true_ = -1;
};

}  // namespace

// The id in new_top belongs to the returned graph; ids of this graph mean nothing there.
SaGateGraph SaGateGraph::simplified(int top, int* new_top) const { return Simplifier(*this, top).run(top, new_top); }

std::vector<char> SaGateGraph::modules(int top) const {
  // Visit dates: the first arrival at a node, the arrival after its
  // inputs' walk (gates), and the last arrival. A gate is a module when
  // every node below it is first and last reached between its first and
  // its second date.
  const std::size_t n = gates_.size();
  std::vector<long> first(n, 0), second(n, 0), last(n, 0);
  long t = 0;
  struct Frame {
    int gate;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto arrive = [&](int g) {
    ++t;
    const std::size_t i = static_cast<std::size_t>(g);
    // Dates start at 1, so 0 marks a node not reached yet.
    if (first[i] == 0) {
      first[i] = t;
      last[i] = t;
      if (!gates_[i].inputs.empty())
        stack.push_back({g, 0});
      else
        second[i] = t;
    } else {
      // A later arrival only moves the last date. The inputs aren't walked again, so each gate is
      // expanded once.
      last[i] = t;
    }
  };
  arrive(top);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const SaGate& g = gates_[static_cast<std::size_t>(f.gate)];
    if (f.next < g.inputs.size()) {
      // The position is advanced before the call, because arrive may push a frame and move the
      // stack's storage, after which f must not be used.
      arrive(g.inputs[f.next++]);
      continue;
    }
    ++t;
    second[static_cast<std::size_t>(f.gate)] = t;
    last[static_cast<std::size_t>(f.gate)] = t;
    stack.pop_back();
  }
  // The least first date and the greatest last date below each gate, the
  // inputs before their readers (ids grow from inputs to readers).
  std::vector<long> low(n, 0), high(n, 0);
  std::vector<char> is_module(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Events, constants and gates not reached from the top are no modules and keep 0.
    if (first[i] == 0 || gates_[i].inputs.empty()) continue;
    long lo = first[i] + 1, hi = 0;
    bool any = false;
    for (int in : gates_[i].inputs) {
      const std::size_t c = static_cast<std::size_t>(in);
      assert(c < i && "modules: inputs are made before their readers");
      const long cl = gates_[c].inputs.empty() ? first[c] : std::min(first[c], low[c]);
      const long ch = gates_[c].inputs.empty() ? last[c] : std::max(last[c], high[c]);
      lo = any ? std::min(lo, cl) : cl;
      hi = any ? std::max(hi, ch) : ch;
      any = true;
    }
    low[i] = lo;
    high[i] = hi;
    // In OR(a, AND(b, c)) the AND has dates 3 and 6 and its events 4 and 5, so it is a module. If
    // the OR also reads b at the end, b's last date is 7 and the AND is none. The gate's own last
    // date isn't tested, so a gate with several readers can still be a module.
    is_module[i] = lo > first[i] && hi < second[i] ? 1 : 0;
  }
  // A top gate passes the test anyway; this matters when the top is an event or a constant, which
  // the loop skips.
  is_module[static_cast<std::size_t>(top)] = 1;
  return is_module;
}
