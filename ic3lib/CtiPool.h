// Kept predecessor states of IC3's satisfiable consecution queries, each with
// the successor it steps to, to answer later queries of other cubes: a
// query "is cube c inductive relative to frame j?" fails when a kept state
// still lies in frame j (no lemma added since excludes it), lies outside c
// (under relative induction) and steps into c. A state keeps the latch
// values its query's model gave, and of its successor the latches whose
// next-state function the query's solver had encoded; an unknown value
// counts as agreeing with a lemma (the lemma may exclude the state) and as
// failing the tests for c (the state refutes nothing through it).
//
// The states are stored transposed, a bit per state in a few words per latch
// and value, so that every test over a cube or lemma is a few word operations
// per literal for all states at once. A fixed number of slots, the oldest
// state giving its slot to the newest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zorlic3 {

class CtiPool {
 public:
  // A literal over a latch: its position among the model's latches and its
  // sign (true: the latch is 1).
  using Lit = std::pair<uint32_t, bool>;
  static constexpr size_t kWords = 2;
  static constexpr size_t kSlots = 64 * kWords;
  using Mask = std::array<uint64_t, kWords>;

  // Empties the pool for a model of `latches` latches.
  void reset(size_t latches);
  bool empty() const { return used_ == Mask{}; }
  size_t latches() const { return rows_.size(); }
  // Opens a slot for a state of frame `level` and gives its number; the
  // caller then sets its values before the next call.
  size_t open(int level);
  // Value codes: 0 unknown, 1 false, 2 true.
  void set(size_t slot, uint32_t latch, int state_value, int next_value);
  // A lemma added at `level`: the states it holds are no longer in the
  // frames up to that level.
  void exclude(const std::vector<Lit>& lemma, int level);
  // Whether some kept state of frame `level` steps into the cube (and, with
  // `outside`, lies outside it).
  bool refutes(const std::vector<Lit>& cube, int level, bool outside) const;

 private:
  // The words of one latch: known-true and known-false of the state and of
  // its successor.
  struct Row {
    Mask s1, s0, t1, t0;
  };
  std::vector<Row> rows_;
  std::vector<int> alive_from_ = std::vector<int>(kSlots, 0);  // the lowest frame holding the state
  Mask used_{};
  size_t next_ = 0;  // the oldest slot
};

}  // namespace zorlic3
