// The single failure configurations (points) a bounded engine keeps, each a
// cube of diagram literals, joined into the union of configurations when the
// union is read rather than one disjunction per path.
//
// While every point lists the same diagram variables in one order (each
// once), as the paths of one run do, a point is kept as its phases alone,
// one bit a literal beside the one shared list: a tree of 1,000 failure
// variables keeps 128 bytes a point instead of the 8 KB of its literal list.
// A point over another list turns the set into one of literal lists.
//
// The fold of points over one list, each variable at a level of its own,
// builds the diagram of the set as the tree of their literals: the points
// sorted by their phases in the order of the levels, each node made once (a
// diagram is canonical: the union is the one of their cubes). Any other set
// is joined cube by cube in the order the points came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"

class SaPointUnion {
 public:
  using Literals = std::vector<std::pair<unsigned, bool>>;

  bool empty() const { return count_ == 0 && lists_.empty(); }
  // Adds the point whose literals are those of the runs, joined in order.
  void add(const std::vector<const Literals*>& runs);
  // The same for the point over the diagram variables listed (each once),
  // TRUE at the places listed (in increasing order) and FALSE elsewhere:
  // while the variables are the shared list, only those places are read.
  void add_ones(const std::vector<unsigned>& vars, const std::vector<std::size_t>& ones);
  // The union with every point added since the last fold (which the set then
  // forgets).
  BddHandle fold(DDMgr* dd, const BddHandle& into);

 private:
  bool bit(std::size_t point, std::size_t j) const {
    return ((phases_[point * words_ + j / 64] >> (63 - j % 64)) & 1) != 0;
  }
  void set_layout(const std::vector<const Literals*>& runs);
  void to_lists();
  Literals literals_of(std::size_t point) const;
  BddHandle below(DDMgr* dd, std::size_t lo, std::size_t hi, std::size_t depth) const;

  // The compact points: the shared list, and per point `words_` words of
  // phases, literal j at bit 63 - j % 64 of word j / 64.
  std::vector<unsigned> layout_;
  std::vector<std::uint64_t> phases_;
  std::size_t words_ = 0;
  std::size_t count_ = 0;
  // The points as literal lists, once their lists differ.
  std::vector<Literals> lists_;
  // While a tree is built: the list in level order, per point (sorted) the
  // depth past its last true literal, and per depth the diagram of "every
  // literal from there on false".
  std::vector<std::size_t> tail_from_;
  std::vector<BddHandle> all_false_from_;
};
