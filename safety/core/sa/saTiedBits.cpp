// The pairing of the event's bits with the failure bits they equal in every
// reachable state.
//
// A state of the machine is drawn by a walk from the root of its diagram to
// the leaf one, each node's branch drawn among those not false and each
// skipped variable's value drawn freely: every drawn state is one of the
// machine's. Each variable gets a signature, its values in 64 such states;
// a bit can only equal a failure bit of the same signature, so the order
// of the variables does not matter to the guess (the nearest in the order
// of that signature is taken). A drawn state where the two differ proves
// the bit not tied; a coincidence of signatures is caught by the one
// entailment check that confirms the pairing.
#include "safety/core/sa/saTiedBits.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <random>
#include <unordered_map>

#include "checker/core/dd/BddHandle.h"
#include "dd/dd.h"
#include "safety/core/sa/saPrint.h"

namespace {

// The values of every variable in 64 drawn states of f (all zero when f is
// false), one bit per state.
std::vector<std::uint64_t> state_signatures(DDMgr* dd, bdd_ptr f) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  const std::size_t size = static_cast<std::size_t>(dd_get_size(dd));
  std::mt19937_64 rng(0x5eed);
  std::vector<std::uint64_t> signature(size, 0);
  if (f == m.logic_zero()) return signature;
  for (std::size_t i = 0; i < size; ++i) signature[i] = rng();  // the free values
  for (unsigned s = 0; s < 64; ++s) {
    const std::uint64_t bit = std::uint64_t{1} << s;
    dd::Ref g = f;
    while (!dd::is_leaf(g)) {
      const bool c = dd::is_complement(g);
      const dd::Ref t = dd::complement_if(dd::Manager::then_of(g), c);
      const dd::Ref e = dd::complement_if(dd::Manager::else_of(g), c);
      const bool take_then = t == m.logic_zero() ? false : e == m.logic_zero() ? true : (rng() & 1u) != 0;
      std::uint64_t& v = signature[dd::node_index(g)];
      v = take_then ? (v | bit) : (v & ~bit);
      g = take_then ? t : e;
    }
    assert(g == m.one());
  }
  return signature;
}

}  // namespace

std::optional<std::vector<std::pair<int, int>>> sa_tied_failure_bits(DDMgr* dd, bdd_ptr event, bdd_ptr machine,
                                                                     bdd_ptr failure_cube) {
  const BddHandle support(dd, bdd_support(dd, event));
  const std::vector<unsigned> read = sa_cube_indices(dd, support.get());
  const std::vector<unsigned> failure = sa_cube_indices(dd, failure_cube);
  std::vector<char> is_failure(static_cast<std::size_t>(dd_get_size(dd)), 0), taken(is_failure.size(), 0);
  for (unsigned b : failure) is_failure[b] = 1;
  for (unsigned b : read) taken[b] = 1;  // a failure bit the event reads stays itself
  if (std::all_of(read.begin(), read.end(), [&](unsigned v) { return is_failure[v] != 0; }))
    return std::vector<std::pair<int, int>>{};
  const std::vector<std::uint64_t> signature = state_signatures(dd, machine);
  // The failure bits by signature: a bit is compared with those of its own
  // signature only (one, mostly), not with every failure bit.
  std::unordered_map<std::uint64_t, std::vector<unsigned>> of_signature;
  for (unsigned h : failure) of_signature[signature[h]].push_back(h);
  const std::vector<unsigned> none;
  std::vector<std::pair<int, int>> ties;
  for (unsigned v : read) {
    if (is_failure[v] != 0) continue;
    const int level = dd_get_level_at_index(dd, static_cast<int>(v));
    // The nearest free failure bit of the same signature (the one above
    // on a tie of distance).
    int best = -1, best_distance = 0;
    const auto same = of_signature.find(signature[v]);
    for (unsigned h : same != of_signature.end() ? same->second : none) {
      if (taken[h] != 0) continue;
      const int l = dd_get_level_at_index(dd, static_cast<int>(h));
      const int distance = l > level ? l - level : level - l;
      if (best < 0 || distance < best_distance || (distance == best_distance && l < level))
        best = static_cast<int>(h), best_distance = distance;
    }
    if (best < 0) return std::nullopt;
    taken[static_cast<std::size_t>(best)] = 1;
    ties.emplace_back(static_cast<int>(v), best);
  }
  // The conjunction built from the lowest pair up, so that each step adds
  // nodes above the ones made (linear where the pairs' levels do not
  // interleave).
  auto top_level = [&](const std::pair<int, int>& t) {
    return std::min(dd_get_level_at_index(dd, t.first), dd_get_level_at_index(dd, t.second));
  };
  std::vector<std::pair<int, int>> rising = ties;
  std::sort(rising.begin(), rising.end(), [&](const auto& a, const auto& b) { return top_level(a) > top_level(b); });
  BddHandle all_tied = BddHandle::one(dd);
  for (const auto& [v, h] : rising) {
    all_tied = all_tied & BddHandle(dd, bdd_iff(dd, BddHandle(dd, bdd_new_var_with_index(dd, v)).get(),
                                                BddHandle(dd, bdd_new_var_with_index(dd, h)).get()));
  }
  if (bdd_entailed(dd, machine, all_tied.get()) == 0) return std::nullopt;
  return ties;
}
