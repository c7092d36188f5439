// The probability of a family of cut sets between bounds (see
// saFamilyChance.h).
#include "safety/core/sa/saFamilyChance.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>

namespace {

// Sets one after the other in one array, each ascending.
struct Family {
  std::vector<int> events;
  std::vector<std::uint32_t> ends;  // where each set ends in `events`

  std::size_t size() const { return ends.size(); }
  std::span<const int> set(std::size_t i) const {
    const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
    return {events.data() + from, ends[i] - from};
  }
  void add(std::span<const int> s) {
    events.insert(events.end(), s.begin(), s.end());
    ends.push_back(static_cast<std::uint32_t>(events.size()));
  }
  bool has_empty_set() const {
    for (std::size_t i = 0; i < ends.size(); ++i)
      if (set(i).empty()) return true;
    return false;
  }
};

using Interval = SaFamilyChance::Interval;

// The exact results of small families, by their sets in a fixed order.
struct FamilyKeyHash {
  std::size_t operator()(const std::vector<int>& k) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ k.size();
    for (int v : k) h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

}  // namespace

struct SaFamilyChance::Road {
  Road(const std::vector<std::vector<int>>& sets, std::vector<double> probabilities, std::function<void()> poll)
      : p(std::move(probabilities)),
        poll(std::move(poll)),
        stamp(p.size(), 0),
        parent(p.size(), 0),
        count(p.size(), 0),
        first(p.size(), 0) {
    for (const std::vector<int>& s : sets) {
      std::vector<int> sorted = s;
      std::sort(sorted.begin(), sorted.end());
      sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
      for (int e : sorted) assert(e >= 0 && static_cast<std::size_t>(e) < p.size() && "SaFamilyChance: an event");
      root.add(sorted);
    }
  }

  // The chance that one of two independent events happens, exact to the
  // last digits also where both are tiny (one minus a product of the
  // chances of neither would lose them).
  static double either(double a, double b) { return a + b * (1 - a); }

  double chance_of(std::span<const int> s) const {
    double v = 1;
    for (int e : s) v *= p[static_cast<std::size_t>(e)];
    return v;
  }

  std::uint32_t next_stamp() {
    if (++now == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      now = 1;
    }
    return now;
  }

  // The cheap bounds: pairwise disjoint sets chosen greedily, most
  // probable first, and every set as if independent.
  Interval cheap(const Family& f) {
    work += f.events.size() + f.size();
    std::vector<std::pair<double, std::uint32_t>> by_chance;
    by_chance.reserve(f.size());
    double all = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const double c = chance_of(f.set(i));
      all = either(all, c);
      by_chance.emplace_back(c, static_cast<std::uint32_t>(i));
    }
    std::sort(by_chance.begin(), by_chance.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const std::uint32_t s = next_stamp();
    double disjoint = 0;
    for (const auto& [c, i] : by_chance) {
      const std::span<const int> set = f.set(i);
      if (std::any_of(set.begin(), set.end(), [&](int e) { return stamp[static_cast<std::size_t>(e)] == s; })) continue;
      for (int e : set) stamp[static_cast<std::size_t>(e)] = s;
      disjoint = either(disjoint, c);
    }
    return {disjoint, std::max(disjoint, all)};
  }

  int find(int e) {
    while (parent[static_cast<std::size_t>(e)] != e) {
      parent[static_cast<std::size_t>(e)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(e)])];
      e = parent[static_cast<std::size_t>(e)];
    }
    return e;
  }

  // The parts of f that share no event; one part when f does not split.
  std::vector<Family> parts(const Family& f) {
    work += f.events.size();
    for (int e : f.events) parent[static_cast<std::size_t>(e)] = e;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::span<const int> s = f.set(i);
      for (std::size_t k = 1; k < s.size(); ++k) {
        const int a = find(s[0]), b = find(s[k]);
        if (a != b) parent[static_cast<std::size_t>(a)] = b;
      }
    }
    // Part numbers by root, through the stamps and the counts.
    const std::uint32_t st = next_stamp();
    std::vector<Family> out;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::span<const int> s = f.set(i);
      const auto r = static_cast<std::size_t>(find(s[0]));
      if (stamp[r] != st) {
        stamp[r] = st;
        count[r] = static_cast<int>(out.size());
        out.emplace_back();
      }
      out[static_cast<std::size_t>(count[r])].add(s);
    }
    for (int e : f.events) count[static_cast<std::size_t>(e)] = 0;
    return out;
  }

  // The most shared event of f (the least numbered among equals) and the
  // number of sets that hold it.
  std::pair<int, int> most_shared(const Family& f) {
    int best = -1, most = 0;
    for (int e : f.events) ++count[static_cast<std::size_t>(e)];
    for (int e : f.events) {
      const int c = count[static_cast<std::size_t>(e)];
      if (c > most || (c == most && e < best)) {
        most = c;
        best = e;
      }
    }
    for (int e : f.events) count[static_cast<std::size_t>(e)] = 0;
    return {best, most};
  }

  // The sets of f with event x failed: those that held x without it, and
  // those without x that hold none of them. `without`: the sets without x.
  void split(const Family& f, int x, Family* with_failed, Family* without) {
    work += 2 * f.events.size();
    Family held;  // the sets that held x, x taken out
    std::vector<int> cut;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::span<const int> s = f.set(i);
      if (std::binary_search(s.begin(), s.end(), x)) {
        cut.clear();
        for (int e : s)
          if (e != x) cut.push_back(e);
        held.add(cut);
      } else {
        without->add(s);
      }
    }
    // An index of the sets without x by event, for the supersets of the
    // sets that held x: the sets of event e from first[e], count[e] of them.
    for (int e : without->events) ++count[static_cast<std::size_t>(e)];
    const std::uint32_t st = next_stamp();
    std::vector<int> touched;
    std::uint32_t at = 0;
    for (int e : without->events) {
      const auto k = static_cast<std::size_t>(e);
      if (stamp[k] == st) continue;
      stamp[k] = st;
      touched.push_back(e);
      first[k] = at;
      parent[k] = static_cast<int>(at);  // the fill cursor
      at += static_cast<std::uint32_t>(count[k]);
    }
    std::vector<std::uint32_t> index(at);
    for (std::size_t i = 0; i < without->size(); ++i)
      for (int e : without->set(i))
        index[static_cast<std::size_t>(parent[static_cast<std::size_t>(e)]++)] = static_cast<std::uint32_t>(i);
    std::vector<char> absorbed(without->size(), 0);
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::span<const int> t = held.set(i);
      int rarest = -1;
      for (int e : t)
        if (rarest < 0 || count[static_cast<std::size_t>(e)] < count[static_cast<std::size_t>(rarest)]) rarest = e;
      if (rarest < 0 || count[static_cast<std::size_t>(rarest)] == 0) continue;
      const std::uint32_t from = first[static_cast<std::size_t>(rarest)];
      for (std::uint32_t k = from; k < from + static_cast<std::uint32_t>(count[static_cast<std::size_t>(rarest)]);
           ++k) {
        const std::uint32_t z = index[k];
        if (absorbed[z] != 0) continue;
        const std::span<const int> s = without->set(z);
        work += s.size();
        if (std::includes(s.begin(), s.end(), t.begin(), t.end())) absorbed[z] = 1;
      }
    }
    for (int e : touched) count[static_cast<std::size_t>(e)] = 0;
    *with_failed = std::move(held);
    for (std::size_t i = 0; i < without->size(); ++i)
      if (absorbed[i] == 0) with_failed->add(without->set(i));
  }

  // A small family's sets in a fixed order, as the key of its result.
  static std::vector<int> key_of(const Family& f) {
    std::vector<std::span<const int>> sets;
    for (std::size_t i = 0; i < f.size(); ++i) sets.push_back(f.set(i));
    std::sort(sets.begin(), sets.end(), [](std::span<const int> a, std::span<const int> b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    std::vector<int> key;
    key.reserve(f.events.size() + f.size());
    for (std::span<const int> s : sets) {
      key.insert(key.end(), s.begin(), s.end());
      key.push_back(-1);
    }
    return key;
  }

  // The interval of f's probability, expanded until the weight of each
  // part left times its gap is at most eps (or the budget ends).
  Interval bound(const Family& f, double weight, double eps) {
    if (f.size() == 0) return {0, 0};
    if (f.has_empty_set()) return {1, 1};
    if (f.size() == 1) {
      const double c = chance_of(f.set(0));
      return {c, c};
    }
    const Interval c = cheap(f);
    if (c.lo == c.hi || weight * (c.hi - c.lo) <= eps || stopped) return c;
    if (work > budget) {
      stopped = true;
      return c;
    }
    if (poll && (++expansions & 63u) == 0) poll();
    const bool small = f.events.size() + f.size() <= kSmallFamily;
    std::vector<int> key;
    if (small) {
      key = key_of(f);
      if (auto it = exact.find(key); it != exact.end()) return {it->second, it->second};
    }
    Interval r;
    std::vector<Family> split_parts = parts(f);
    if (split_parts.size() > 1) {
      std::vector<Interval> first_bounds;
      for (const Family& part : split_parts) first_bounds.push_back(cheap(part));
      r = {0, 0};
      for (std::size_t i = 0; i < split_parts.size(); ++i) {
        double others = 1;  // at most the change of the whole per change of this part
        for (std::size_t j = 0; j < split_parts.size(); ++j)
          if (j != i) others *= 1 - first_bounds[j].lo;
        const Interval part = bound(split_parts[i], weight * others, eps);
        r = {either(r.lo, part.lo), either(r.hi, part.hi)};
      }
    } else {
      split_parts.clear();
      const auto [x, sharing] = most_shared(f);
      const double px = p[static_cast<std::size_t>(x)];
      Family failed, working;
      split(f, x, &failed, &working);
      if (static_cast<std::size_t>(sharing) == f.size()) {
        const Interval rest = bound(failed, weight * px, eps);
        r = {px * rest.lo, px * rest.hi};
      } else {
        const Interval one = bound(failed, weight * px, eps);
        const Interval zero = bound(working, weight * (1 - px), eps);
        r = {px * one.lo + (1 - px) * zero.lo, px * one.hi + (1 - px) * zero.hi};
      }
    }
    r.lo = std::max(r.lo, c.lo);
    r.hi = std::max(r.lo, std::min(r.hi, c.hi));
    if (small && r.lo == r.hi && kept + key.size() <= kMostKept) {
      kept += key.size();
      exact.emplace(std::move(key), r.lo);
    }
    return r;
  }

  static constexpr std::size_t kSmallFamily = 4096;
  static constexpr std::size_t kMostKept = std::size_t{1} << 24;

  const std::vector<double> p;
  const std::function<void()> poll;
  Family root;
  std::vector<std::uint32_t> stamp;
  std::vector<int> parent, count;
  std::vector<std::uint32_t> first;
  std::uint32_t now = 0;
  std::uint64_t work = 0, budget = 0;
  unsigned expansions = 0;
  bool stopped = false;
  double eps = 0;
  bool started = false;
  std::unordered_map<std::vector<int>, double, FamilyKeyHash> exact;
  std::size_t kept = 0;
};

SaFamilyChance::SaFamilyChance(const std::vector<std::vector<int>>& sets, std::vector<double> p,
                               std::function<void()> poll)
    : road_(std::make_unique<Road>(sets, std::move(p), std::move(poll))) {}

SaFamilyChance::~SaFamilyChance() = default;

std::optional<SaFamilyChance::Interval> SaFamilyChance::narrow(std::uint64_t budget,
                                                               const std::function<bool(const Interval&)>& settled) {
  Road& r = *road_;
  r.budget = budget;
  if (!r.started) {
    // The first tolerance a hundredth of the probability's upper bound: the
    // tolerance is absolute, and tiny probabilities are common.
    r.started = true;
    r.eps = std::max(r.cheap(r.root).hi * 1e-2, 1e-300);
  }
  for (;;) {
    r.stopped = false;
    const Interval i = r.bound(r.root, 1.0, r.eps);
    if (settled(i)) return i;
    if (r.stopped || i.lo == i.hi) return std::nullopt;
    r.eps /= 8;
  }
}

bool sa_same_printed_probability(const SaFamilyChance::Interval& i) {
  char lo[32], hi[32];
  std::snprintf(lo, sizeof lo, "%.2e", i.lo);
  std::snprintf(hi, sizeof hi, "%.2e", i.hi);
  return std::strcmp(lo, hi) == 0;
}
