// The probability that one set of a family of cut sets fails (every event
// of the set), the events independent, narrowed between a lower and an
// upper bound until the caller's test holds: for trees whose diagrams of
// the probability grow past their bound while their minimal cut sets are
// few.
//
// The family is expanded on its most shared event (the event failed: the
// sets without it, those it completes absorbing their supersets; the event
// working: the sets without it), each side weighted by the event's
// probability, and split into parts that share no event, whose
// probabilities combine as those of independent events. A part whose
// bounds are close enough for its weight is not expanded: its lower bound
// is that of pairwise disjoint sets of it, chosen greedily by their
// probabilities, its upper bound that of all its sets as if they were
// independent (the failures of two cut sets are positively correlated:
// the chance that none fails is at least the product of theirs). A part
// of pairwise disjoint sets has both bounds equal, so a full expansion is
// exact. Passes of finer tolerance follow until the test holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SaFamilyChance {
 public:
  // `sets`: the sets of the family as lists of event numbers below
  // `p.size()`; `p`: the events' probabilities. `poll` is called every
  // few expansions (it may throw to end the computation: an interrupt).
  SaFamilyChance(const std::vector<std::vector<int>>& sets, std::vector<double> p, std::function<void()> poll = {});
  ~SaFamilyChance();
  SaFamilyChance(const SaFamilyChance&) = delete;
  SaFamilyChance& operator=(const SaFamilyChance&) = delete;

  struct Interval {
    double lo = 0, hi = 1;
  };
  // Passes of finer tolerance until `settled` holds for the interval of
  // the probability; none when the work (events visited, counted over
  // every call: a later call goes on with the tolerance where the last
  // stopped) passes `budget` first.
  std::optional<Interval> narrow(std::uint64_t budget, const std::function<bool(const Interval&)>& settled);

 private:
  struct Road;
  std::unique_ptr<Road> road_;
};

// Whether both ends of the interval print the same with two decimals in
// exponent form, as every probability of the fault-tree commands is
// printed (then so does every value between them).
bool sa_same_printed_probability(const SaFamilyChance::Interval& i);
