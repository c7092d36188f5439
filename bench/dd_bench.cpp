// Benchmarks of the decision-diagram package: the n-queens BDD (node count
// and time; 8 queens has 92 solutions), the image of a 64-bit counter by
// relational product, sifting a diagram built in a bad order, and sifting
// a small store over many variables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dd/dd.h"

namespace {

// The conjunction f := f & g, releasing the old f.
void and_into(dd::Manager& m, dd::Ref& f, dd::Ref g) {
  dd::Ref r = m.bdd_and(f, g);
  m.deref(f);
  f = r;
}

dd::Ref queens(dd::Manager& m, int n) {
  auto var = [&](int i, int j) { return m.projection(static_cast<unsigned>(i * n + j)); };
  dd::Ref last = m.ithvar(static_cast<unsigned>(n * n - 1));
  m.deref(last);
  dd::Ref f = m.ref_copy(m.one());
  for (int i = 0; i < n; ++i) {
    dd::Ref row = m.ref_copy(m.logic_zero());
    for (int j = 0; j < n; ++j) {
      dd::Ref r = m.bdd_or(row, var(i, j));
      m.deref(row);
      row = r;
    }
    and_into(m, f, row);
    m.deref(row);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      dd::Ref c = m.ref_copy(m.one());
      for (int k = 0; k < n; ++k) {
        if (k != j) and_into(m, c, dd::complement(var(i, k)));
        if (k != i) and_into(m, c, dd::complement(var(k, j)));
        int d = k - i;
        if (d != 0 && j + d >= 0 && j + d < n) and_into(m, c, dd::complement(var(k, j + d)));
        if (d != 0 && j - d >= 0 && j - d < n) and_into(m, c, dd::complement(var(k, j - d)));
      }
      dd::Ref imp = m.bdd_or(dd::complement(var(i, j)), c);
      m.deref(c);
      and_into(m, f, imp);
      m.deref(imp);
    }
  return f;
}

void BM_Queens(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  double nodes = 0, solutions = 0;
  for (auto _ : state) {
    dd::Manager m;
    dd::Ref f = queens(m, n);
    nodes = m.dag_size(f);
    solutions = m.count_minterm(f, n * n);
    m.deref(f);
  }
  state.counters["nodes"] = nodes;
  state.counters["solutions"] = solutions;
  if (n == 8 && solutions != 92) state.SkipWithError("8 queens must have 92 solutions");
}
BENCHMARK(BM_Queens)->DenseRange(8, 12)->Unit(benchmark::kMillisecond);

// x' = x + 1 over 64 bits, current bit i at index 2i, next at 2i + 1.
void BM_CounterImage(benchmark::State& state) {
  constexpr int kBits = 64;
  int steps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    dd::Manager m;
    dd::Ref top = m.ithvar(2 * kBits - 1);
    m.deref(top);
    auto cur = [&](int i) { return m.projection(2 * i); };
    auto nxt = [&](int i) { return m.projection(2 * i + 1); };
    // next_i = cur_i xor carry_i, carry_0 = 1, carry_{i+1} = cur_i & carry_i
    dd::Ref trans = m.ref_copy(m.one());
    dd::Ref carry = m.ref_copy(m.one());
    for (int i = 0; i < kBits; ++i) {
      dd::Ref sum = m.bdd_xor(cur(i), carry);
      dd::Ref eq = m.bdd_xor(nxt(i), sum);
      and_into(m, trans, dd::complement(eq));
      m.deref(eq);
      m.deref(sum);
      and_into(m, carry, cur(i));
    }
    m.deref(carry);
    std::vector<unsigned> cur_idx, nxt_idx;
    for (int i = 0; i < kBits; ++i) {
      cur_idx.push_back(2 * i);
      nxt_idx.push_back(2 * i + 1);
    }
    dd::Ref cube = m.bdd_cube_from_indices(cur_idx);
    std::vector<int> back(2 * kBits);
    for (int i = 0; i < kBits; ++i) {
      back[2 * i] = 2 * i + 1;
      back[2 * i + 1] = 2 * i;
    }
    // Reachable set from x = 0: after k steps, {0..k}.
    dd::Ref reach = m.ref_copy(m.one());
    for (int i = 0; i < kBits; ++i) and_into(m, reach, dd::complement(cur(i)));
    dd::Ref frontier = m.ref_copy(reach);
    for (int s = 0; s < steps; ++s) {
      dd::Ref img = m.bdd_and_abstract(frontier, trans, cube);
      dd::Ref renamed = m.bdd_permute(img, back);
      m.deref(img);
      m.deref(frontier);
      frontier = renamed;
      dd::Ref r = m.bdd_or(reach, frontier);
      m.deref(reach);
      reach = r;
    }
    state.counters["reached"] = m.count_minterm(reach, kBits);
    for (dd::Ref r : {trans, cube, reach, frontier}) m.deref(r);
  }
}
BENCHMARK(BM_CounterImage)->Arg(200)->Unit(benchmark::kMillisecond);

// sum of x_i & x_{i+n}: exponential in the natural order, linear after sifting.
void BM_SiftBadOrder(benchmark::State& state) {
  int pairs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    dd::Manager m;
    dd::Ref last = m.ithvar(static_cast<unsigned>(2 * pairs - 1));
    m.deref(last);
    dd::Ref f = m.ref_copy(m.logic_zero());
    for (int i = 0; i < pairs; ++i) {
      dd::Ref t = m.bdd_and(m.projection(i), m.projection(i + pairs));
      dd::Ref g = m.bdd_or(f, t);
      m.deref(t);
      m.deref(f);
      f = g;
    }
    double before = m.dag_size(f);
    state.ResumeTiming();
    m.reduce_heap(dd::ReorderMethod::Sift, 0);
    state.counters["before"] = before;
    state.counters["after"] = m.dag_size(f);
    m.deref(f);
  }
}
BENCHMARK(BM_SiftBadOrder)->Arg(12)->Arg(14)->Unit(benchmark::kMillisecond);

// The shape of the stores that automatic reordering sifts while a checker
// builds a circuit's functions: a few thousand nodes over a couple of
// hundred variables, the first ones in fixed pairs (a state bit and its
// next copy), most of the variables in no diagram with most of the others.
// Each of the functions pairs 7 variables spread over the order with 7
// others (the sum of v_j & v_{j+7}), exponential in the order they are
// built in; the blocks of variables overlap.  Arguments: the variables and
// the functions (24 make about 6k nodes, 200 about 50k, past the second
// level of the processor's caches).
void BM_SiftManyVarsSmallStore(benchmark::State& state) {
  const int vars = static_cast<int>(state.range(0));
  const int functions = static_cast<int>(state.range(1));
  constexpr int kPairs = 7;
  double before = 0, after = 0, swaps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dd::Manager m;
    dd::Ref last = m.ithvar(static_cast<unsigned>(vars - 1));
    m.deref(last);
    for (int i = 0; i + 1 < vars / 2; i += 2) m.make_group(static_cast<unsigned>(i), 2, true);
    uint64_t seed = 12345;
    auto next = [&seed](int n) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
    };
    std::vector<dd::Ref> roots;
    for (int f = 0; f < functions; ++f) {
      const int base = next(vars - 2 * kPairs * 4), step = 1 + next(4);
      dd::Ref sum = m.ref_copy(m.logic_zero());
      for (int j = 0; j < kPairs; ++j) {
        dd::Ref t = m.bdd_and(m.projection(static_cast<unsigned>(base + j * step)),
                              m.projection(static_cast<unsigned>(base + (j + kPairs) * step)));
        dd::Ref g = m.bdd_or(sum, t);
        m.deref(t);
        m.deref(sum);
        sum = g;
      }
      roots.push_back(sum);
    }
    before = static_cast<double>(m.live_count());
    const double swaps_before = static_cast<double>(m.statistics().swaps);
    state.ResumeTiming();
    m.reduce_heap(dd::ReorderMethod::Sift, 0);
    state.PauseTiming();
    after = static_cast<double>(m.live_count());
    swaps = static_cast<double>(m.statistics().swaps) - swaps_before;
    for (dd::Ref r : roots) m.deref(r);
    state.ResumeTiming();
  }
  state.counters["before"] = before;
  state.counters["after"] = after;
  state.counters["swaps"] = swaps;
}
BENCHMARK(BM_SiftManyVarsSmallStore)
    ->Args({160, 24})
    ->Args({240, 24})
    ->Args({240, 200})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
