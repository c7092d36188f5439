// Probabilities of the monotone gate graphs of fault trees (saGateGraph.h),
// computed from the gates: each module (a subtree sharing no event with
// the rest) stands as one variable of its own in the gates above it, its
// probability computed once. Besides the probability of every gate, its
// share of the configurations of its events (the probability when every
// event has one half: times 2^n, the number of configurations under which
// it holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "checker/core/dd/DDMgr.h"
#include "safety/core/sa/saGateGraph.h"

struct SaChance {
  double p = 0, share = 0;
};

// By expansion: a gate over inputs that read disjoint events is combined
// from theirs; otherwise its inputs are split into groups that share no
// event (each a gate of its own), and a group that cannot be split is
// expanded on its most read event (first, in an AND or OR, an input that
// other inputs read), each side the gate with that event made constant,
// simplified. None when the expansion makes more gates than `budget` (0:
// some twenty times the graph's). `p`: the events' probabilities
// by failure bit (0 for a bit not listed). `poll`, when given, is called
// every few gates computed or made (it may throw to end the computation:
// an interrupt of the user).
std::optional<SaChance> sa_gate_chance_expanded(const SaGateGraph& g, int top,
                                                const std::unordered_map<unsigned, double>& p,
                                                const std::function<void()>& poll = {}, std::size_t budget = 0);

// The same expansion in steps: each run may make up to `budget` gates in
// all (0: the default budget above), going on from what the earlier runs
// made and computed; none while the expansion is not done, and in the run
// in which memory runs out and every later one (everything made is then
// dropped).
class SaGateExpansion {
 public:
  SaGateExpansion(const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p,
                  std::function<void()> poll = {});
  ~SaGateExpansion();
  SaGateExpansion(const SaGateExpansion&) = delete;
  SaGateExpansion& operator=(const SaGateExpansion&) = delete;
  std::optional<SaChance> run(std::size_t budget);
  bool out_of_memory() const;
  // About the number of gates the expansion makes within `bytes` of memory.
  std::size_t gates_within(std::size_t bytes) const;

 private:
  struct Road;
  std::unique_ptr<Road> road_;
  int top_;
};

// From one decision diagram per module, in which every module below is
// the variable of its event of the topmost level (its stand-in: the
// module's events are read nowhere else); the events in the order of
// their levels in dd's manager, the diagrams in a manager of their own.
// `poll` as above. Throws std::bad_alloc when memory runs out.
SaChance sa_gate_chance_diagrams(DDMgr* dd, const SaGateGraph& g, int top,
                                 const std::unordered_map<unsigned, double>& p, const std::function<void()>& poll = {});
// The diagrams in steps: each run goes on from where the last one stopped
// (the modules done, the gates made of the module under way), bounded as
// below with the work counted from the first run. `p` must outlive it.
class SaGateDiagrams {
 public:
  SaGateDiagrams(DDMgr* dd, const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p,
                 const std::function<void()>& poll = {});
  ~SaGateDiagrams();
  SaGateDiagrams(const SaGateDiagrams&) = delete;
  SaGateDiagrams& operator=(const SaGateDiagrams&) = delete;
  std::optional<SaChance> run(std::uint64_t max_steps, std::size_t max_nodes);

 private:
  struct Road;
  std::unique_ptr<Road> road_;
  int top_;
};

// The same at once, none when making the diagrams takes more than `max_steps`
// look-ups of their manager's computed table (a measure of the work), more
// than `max_nodes` live nodes (0: no bound on either) or more memory than
// there is: then everything made is dropped.
std::optional<SaChance> sa_gate_chance_bounded_diagrams(DDMgr* dd, const SaGateGraph& g, int top,
                                                        const std::unordered_map<unsigned, double>& p,
                                                        std::uint64_t max_steps, std::size_t max_nodes,
                                                        const std::function<void()>& poll = {});
