// Symmetries among the parameters of a model: a swap of two parameters,
// carried to the latches and inputs their structure holds, that maps the
// initial states, the next-state functions and the property onto
// themselves. A minimal region's image under such a swap is a minimal region
// of the same step, so a search for minimal regions may record the images
// of each region it finds instead of finding them one by one.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/NodeRuns.h"
#include "ic3lib/Prover.h"

namespace zorlic3 {

class ParamSymmetry {
 public:
  // The parameters (frozen latches) and the property (asked as an
  // invariant); a model with a constraint has no symmetry here.
  ParamSymmetry(Model& model, const LitVec& params, AigEdge property);
  ~ParamSymmetry();

  // Whether the swap of parameters i and j (indices into the parameters)
  // is a symmetry; when it is, their classes join (every permutation within
  // a class is then one too). Each pair is checked once.
  bool join(size_t i, size_t j);
  // Every swap of parameters at most `distance` apart in their order (the
  // events of one gate, as a tree is written, sit together), checked at
  // once and not counted among the swaps suggested.
  void join_neighbours(size_t distance);
  // Whether swaps are still checked (after many that are no symmetry they
  // are not), and whether one was a symmetry.
  bool checking() const { return usable_; }
  bool found() const { return joined_ > 0; }
  // The images of a region (sorted parameter indices) under the
  // permutations within classes, the region itself among them, when they
  // are at most `limit`; none otherwise.
  void images(const std::vector<uint32_t>& region, size_t limit, std::vector<std::vector<uint32_t>>& out);

 private:
  using Map = std::unordered_map<AigEdge, AigEdge>;  // regular leaf -> regular leaf
  // Matches x (of the first parameter's structure) with y node by node,
  // extending the map of leaves; false when they differ in shape or the map
  // would not be one to one.
  bool match(AigEdge x, AigEdge y, Map& m, Map& inverse, std::vector<AigEdge>& fresh, int& budget);
  // A match tried on top of the current one: where it fails, the leaves it
  // paired (the trail past its mark), the leaves it found and the budget it
  // spent are given back, and the current match is as it was.
  struct Trial {
    size_t trail, fresh;
    int budget;
  };
  void undo(const Trial& t, Map& m, Map& inverse, std::vector<AigEdge>& fresh, int& budget);
  std::vector<AigEdge> trail_;  // the leaves match paired, in order
  // Per node id: its image under the swap being checked (nodes without
  // one stand for themselves), stamped with the check's number, and the ids
  // that have one.
  class Images {
   public:
    void clear(size_t nodes) {
      if (stamp_.size() < nodes) {
        stamp_.resize(nodes, 0);
        to_.resize(nodes, 0);
      }
      now_++;
      assert(now_ != 0);
      ids_.clear();
    }
    const AigEdge* find(uint32_t n) const { return n < stamp_.size() && stamp_[n] == now_ ? &to_[n] : nullptr; }
    void set(uint32_t n, AigEdge e) {
      if (stamp_.size() <= n) {
        stamp_.resize(size_t{n} + 1, 0);
        to_.resize(size_t{n} + 1, 0);
      }
      if (stamp_[n] != now_) ids_.push_back(n);
      stamp_[n] = now_;
      to_[n] = e;
    }
    size_t size() const { return ids_.size(); }
    const std::vector<uint32_t>& ids() const { return ids_; }

   private:
    std::vector<uint32_t> stamp_, ids_;
    std::vector<AigEdge> to_;
    uint32_t now_ = 0;
  };
  Images image_;
  // The swap's image of every node above its leaves; false once more than
  // kImageBudget nodes have one (the images of a symmetry meet the graph
  // again within a gate or two: a swap whose images spread is taken as
  // none).
  bool swap_images(const Map& swap, Images& image);
  static constexpr size_t kImageBudget = 256;
  // What root r (an index into roots_) maps onto under a symmetry.
  AigEdge target_of(uint32_t r, const Map& swap) const;
  // Whether f and g are the same function, by an exact check that is
  // cheap: the same truth table over a few nodes below both, those of a
  // common cut, or over a few leaves.
  bool equivalent(AigEdge f, AigEdge g);
  // The nodes where the walk down from f and g stops (sorted): leaves, and
  // the nodes of the graph that the swap being checked leaves as they are
  // (no image, not inside an AND tree, not opened); false when they pass
  // kCutLeaves.
  bool common_cut(AigEdge f, AigEdge g, std::vector<AigEdge>& out);
  static constexpr size_t kCutLeaves = 12;
  static constexpr int kCutOpenings = 3;
  std::vector<uint32_t> opened_;  // the gates the walk passes as well (stamped per check)
  uint32_t opened_now_ = 0;
  // The graph's nodes under random values of the leaves (kSimWords words
  // each, a leaf true in word k with chance 2^-(k+1)), simulated at the
  // first check, and where the swap being checked changes them (stamped per
  // check): a node whose values change is not mapped onto itself.
  static constexpr size_t kSimWords = 8;
  void simulate_graph();
  void simulate_swap(const Map& swap);
  const uint64_t* base_sim(uint32_t n) const { return &sim_[size_t{n} * kSimWords]; }
  const uint64_t* swapped_sim(uint32_t n) const;
  bool changed_by_swap(uint32_t n) const { return n < swap_stamp_.size() && swap_stamp_[n] == swap_now_; }
  // Whether the swapped function of e has the values of target.
  bool simulated_onto(AigEdge e, AigEdge target) const;
  std::vector<uint64_t> sim_;
  std::vector<uint32_t> swap_stamp_;
  std::vector<size_t> swap_at_;
  std::vector<uint64_t> swap_words_;
  std::vector<uint32_t> queued_, sim_heap_;
  uint32_t swap_now_ = 0;
  std::vector<uint32_t> cut_stamp_;
  uint32_t cut_now_ = 0;
  uint32_t graph_nodes_ = 0;  // the nodes of the graph when the symmetries were set up
  // The leaves of e's cone (sorted), kept per node; none when they pass
  // kTableLeaves.
  std::optional<std::span<const AigEdge>> support(AigEdge e);
  NodeRuns support_;
  std::vector<unsigned char> big_;
  void table(AigEdge e, const std::vector<AigEdge>& leaves, std::vector<uint64_t>& out);
  // table's words per node: stamp and offset per node id, and the words.
  std::vector<uint32_t> table_stamp_;
  std::vector<size_t> table_at_;
  std::vector<uint64_t> table_words_;
  uint32_t table_now_ = 0;
  // The inputs of the AND tree at e (through its positive AND edges), sorted.
  void conjuncts(AigEdge e, std::vector<AigEdge>& out);
  // The same, kept per node.
  std::span<const AigEdge> conjuncts_of(AigEdge x);
  NodeRuns conjuncts_;
  // Per node id: whether it lies inside an AND tree (an AND node read only
  // positively and only by ANDs, no function of its own).
  std::vector<unsigned char> inside_;
  // The node (at the top of its AND tree) whose inputs are these (sorted),
  // 0 for none; the nodes of at most kLookedUpInputs inputs are looked up.
  uint32_t node_with_conjuncts(const std::vector<AigEdge>& inputs);
  static constexpr size_t kLookedUpInputs = 16;
  std::vector<std::pair<uint64_t, uint32_t>> by_conjuncts_;  // (hash of the inputs, node), sorted
  bool by_conjuncts_made_ = false;
  // The first node above n that is not inside an AND tree with a single
  // reader (n itself where it is not), kept per node.
  uint32_t tree_top(uint32_t n);
  std::vector<uint32_t> top_;
  // The images of ANDs of more inputs than this whose inputs changed are not
  // built: they get ids from kUnbuilt on, which no node has.
  static constexpr size_t kBuiltInputs = 8;
  static constexpr uint32_t kUnbuilt = 1u << 30;
  uint32_t unbuilt_ = 0;
  // The nodes a check has met (stamped with its number).
  std::vector<uint32_t> stamp_;
  uint32_t stamp_now_ = 0;
  size_t find(size_t i);

  Model& model_;
  LitVec params_;
  AigEdge property_;
  bool usable_ = true;
  std::unordered_map<AigEdge, size_t> param_index_;
  // Per parameter: the AND nodes reading it.
  std::vector<std::vector<AigEdge>> readers_;
  // The functions whose cones a swap may reach: the property, and each
  // latch's next-state function and initial value; per leaf, those reading it.
  std::vector<AigEdge> roots_;
  std::unordered_map<AigEdge, size_t> latch_index_;
  NodeLists roots_of_leaf_;  // by the leaf's node id
  NodeLists fanout_;         // per node id: the AND nodes reading it
  size_t fanout_size_ = 0;   // past the last node read by an AND
  // Union-find over the parameters; each class's members at its root.
  std::vector<size_t> parent_;
  std::vector<std::vector<uint32_t>> members_;
  std::unordered_set<uint64_t> tried_;
  static constexpr size_t kTableLeaves = 12;
  // The leaves of a small AND that ties two leaves of one structure.
  static constexpr size_t kTiedLeaves = 4;
  // The swaps checked, and those found to be symmetries.
  uint64_t checks_ = 0, joined_ = 0;
};

}  // namespace zorlic3
