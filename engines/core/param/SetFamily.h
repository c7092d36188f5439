// A growing family of sets over the indices 0..n-1 (failure or parameter
// configurations found one by one), which marks a set as superseded once a
// later one lies strictly inside it.
//
// The enumerations that use it block every superset of a set found, so a
// new set should never hold an earlier one (antichain() also tells when one
// did); it may lie inside one, when the earlier set was not minimal or was
// found at an earlier bound. A new set is looked for only in the earlier
// sets that hold its rarest member (per index, the list of the sets holding
// it); the test itself compares words of 64 members. Whether it holds an
// earlier set is tested against the sets whose lowest member is one of
// its members only. Those lists keep with each set a 32-bit mark of its
// members (a bit per member, by a hash), so that most sets are told apart
// without reading their words.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class SetFamily {
 public:
  explicit SetFamily(std::size_t n) : n_(n), words_((n + 63) / 64), holders_(n), firsts_(n) {}

  std::size_t size() const { return superseded_.size(); }
  bool superseded(std::size_t set) const { return superseded_[set]; }
  // Whether no set lies in another one (nor equals another).
  bool antichain() const { return superseded_count_ == 0 && !holds_earlier_; }
  // The number of sets holding index i.
  std::size_t holders(std::size_t i) const { return holders_[i].size(); }
  // f(i) for each index i that `set` holds, in increasing order.
  template <class F>
  void for_each_member(std::size_t set, F f) const {
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t bits = bits_[set * words_ + w]; bits != 0; bits &= bits - 1) {
        f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }
  // Whether `set` holds index i.
  bool holds(std::size_t set, std::size_t i) const {
    return (bits_[set * words_ + i / 64] >> (i % 64) & std::uint64_t{1}) != 0;
  }

  // Adds the set of the indices whose member is true, marks the earlier
  // sets not superseded yet that hold it (an equal one included), and
  // tells whether one of them that holds it strictly comes at or after
  // `from` (a set of the same bound, say).
  bool add(const std::vector<bool>& members, std::size_t from = 0) {
    assert(members.size() == n_ && "SetFamily::add: one member flag per index");
    std::vector<std::size_t>& in = members_of_;
    in.clear();
    for (std::size_t i = 0; i < n_; ++i)
      if (members[i]) in.push_back(i);
    return add_members(in, from);
  }
  // The same for the set of the indices listed, in increasing order (a set
  // is mostly a few of many: its members are all the add reads).
  bool add_members(const std::vector<std::size_t>& in, std::size_t from = 0) {
    const std::size_t index = size();
    assert(index < std::numeric_limits<std::uint32_t>::max() && "SetFamily::add_members: sets numbered in 32 bits");
    std::vector<std::uint64_t>& mine = mine_;
    mine.assign(words_, 0);
    std::size_t rarest = n_;
    std::uint32_t mark = 0;
    for (std::size_t j = 0; j < in.size(); ++j) {
      const std::size_t i = in[j];
      assert(i < n_ && (j == 0 || in[j - 1] < i) && "SetFamily::add_members: indices in increasing order");
      mine[i / 64] |= std::uint64_t{1} << (i % 64);
      mark |= mark_of(i);
      if (rarest == n_ || holders_[i].size() < holders_[rarest].size()) rarest = i;
    }
    // The words that hold members: a set holds the new one where it holds
    // those words' members.
    std::vector<std::size_t>& filled = filled_words_;
    filled.clear();
    for (std::size_t w = 0; w < words_; ++w)
      if (mine[w] != 0) filled.push_back(w);
    bool late = false;
    auto supersede = [&](std::size_t t) {
      if (superseded_[t]) return;
      const std::uint64_t* theirs = bits_.data() + t * words_;
      for (const std::size_t w : filled)
        if ((mine[w] & ~theirs[w]) != 0) return;
      // The same set again replaces the earlier copy; it says nothing of
      // the earlier set's minimality.
      superseded_[t] = true;
      ++superseded_count_;
      if (!late && t >= from) late = !std::equal(mine.begin(), mine.end(), theirs);
    };
    if (rarest == n_) {
      for (std::size_t t = 0; t < index; ++t) supersede(t);
    } else {
      // A set that holds the new one holds its mark's bits.
      for (const Listed& t : holders_[rarest])
        if ((mark & ~t.mark) == 0) supersede(t.set);
    }
    // Whether the new set holds an earlier one (which the enumerations'
    // blocking rules out): only the earlier sets whose lowest member is one
    // of its members can lie in it.
    for (std::size_t j = 0; j < in.size() && !holds_earlier_; ++j) {
      for (const Listed& listed : firsts_[in[j]]) {
        if ((listed.mark & ~mark) != 0) continue;  // one of its members is not the new set's
        // No member of theirs lies below its lowest one, in[j].
        const std::uint64_t* theirs = bits_.data() + std::size_t{listed.set} * words_;
        bool inside = true;
        for (std::size_t w = in[j] / 64; w < words_ && inside; ++w) inside = (theirs[w] & ~mine[w]) == 0;
        if (inside) {
          holds_earlier_ = true;
          break;
        }
      }
    }
    holds_earlier_ = holds_earlier_ || (empty_seen_ && index > 0);
    empty_seen_ = empty_seen_ || rarest == n_;
    const Listed listed{static_cast<std::uint32_t>(index), mark};
    if (rarest != n_) firsts_[in.front()].push_back(listed);
    superseded_.push_back(false);
    bits_.insert(bits_.end(), mine.begin(), mine.end());
    for (const std::size_t i : in) holders_[i].push_back(listed);
    return late;
  }

 private:
  std::size_t n_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;  // the sets' members, words_ words a set
  std::vector<bool> superseded_;
  std::size_t superseded_count_ = 0;
  bool holds_earlier_ = false;                     // a set held an earlier one
  bool empty_seen_ = false;                        // the empty set came (every later set holds it)
  // A set on the lists below, and the mark of its members.
  struct Listed {
    std::uint32_t set;
    std::uint32_t mark;
  };
  static std::uint32_t mark_of(std::size_t i) {
    return std::uint32_t{1} << ((static_cast<std::uint32_t>(i) * 0x9E3779B1u) >> 27);
  }
  std::vector<std::vector<Listed>> holders_;       // per index, the sets holding it
  std::vector<std::vector<Listed>> firsts_;        // per index, the sets whose lowest member it is
  std::vector<std::size_t> members_of_;            // scratch of add: the new set's members
  std::vector<std::uint64_t> mine_;                // scratch of add_members: the new set's words
  std::vector<std::size_t> filled_words_;          // scratch of add_members: its words that hold members
};
