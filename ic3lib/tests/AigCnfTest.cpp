// The and-inverter graph (rewriting keeps functions, hashing keeps nodes
// unique), the CNF encoder (every encoded literal equals its graph function,
// checked by SAT over all input values; with only the leaves decided, every
// model still values every node), cardinality constraints, the model
// built from AIGER and the unroller.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "Ic3TestUtil.h"
#include "ic3lib/Aig.h"
#include "ic3lib/CnfEncoder.h"
#include "ic3lib/FlatMap.h"
#include "ic3lib/Model.h"
#include "ic3lib/NodeRuns.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/TernarySim.h"
#include "ic3lib/Unroller.h"

using namespace zorlic3;
using ic3test::eval;

namespace {

TEST(Aig, RewritingKeepsFunctionsAndHashingKeepsNodesUnique) {
  AigManager aig;
  AigEdge x = aig.make_input(1), y = aig.make_input(2);
  EXPECT_EQ(aig.make_and(x, x), x);
  EXPECT_EQ(aig.make_and(x, aig_not(x)), AigManager::false_lit);
  AigEdge xy = aig.make_and(x, y);
  EXPECT_EQ(aig.make_and(xy, aig_not(xy)), AigManager::false_lit);
  EXPECT_EQ(aig.make_and(x, AigManager::true_lit), x);
  EXPECT_EQ(aig.make_and(AigManager::false_lit, x), AigManager::false_lit);
  EXPECT_EQ(aig.make_and(y, x), xy);
  EXPECT_EQ(aig.make_and(x, xy), xy);                               // R9
  EXPECT_EQ(aig.make_and(aig_not(x), xy), AigManager::false_lit);   // R2
  EXPECT_EQ(aig.make_input(0), AigManager::true_lit);
  EXPECT_EQ(aig.to_sexpr(aig_not(xy)), "(not (and v1 v2))");
  EXPECT_EQ(aig.to_sexpr(AigManager::false_lit), "(not v0)");
  std::ostringstream dump;
  aig.dump_aiger(xy, dump);
  EXPECT_EQ(dump.str(), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
  // The same text on the standard output, for a complemented literal and a
  // constant too.
  for (AigEdge l : {xy, aig_not(xy), AigManager::false_lit, x}) {
    std::ostringstream expected;
    aig.dump_aiger(l, expected);
    testing::internal::CaptureStdout();
    aig.print_aiger(l);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected.str());
  }
  std::ostringstream negated;
  aig.dump_aiger(aig_not(xy), negated);
  EXPECT_EQ(negated.str(), "aag 3 2 0 1 1\n2\n4\n7\n6 4 2\n");
  // Random formulas over 4 leaves: every result is checked against the
  // function it stands for.
  std::mt19937 rng(7);
  std::vector<AigEdge> pool = {AigManager::true_lit};
  std::vector<std::vector<bool>> fn = {std::vector<bool>(16, true)};
  for (unsigned l = 1; l <= 4; l++) {
    pool.push_back(aig.make_input(l));
    std::vector<bool> f(16);
    for (unsigned a = 0; a < 16; a++) f[a] = (a >> (l - 1)) & 1u;
    fn.push_back(f);
  }
  for (int i = 0; i < 3000; i++) {
    size_t p = rng() % pool.size(), q = rng() % pool.size();
    bool np = rng() & 1, nq = rng() & 1;
    AigEdge a = pool[p] ^ np, b = pool[q] ^ nq;
    AigEdge r = aig.make_and(a, b);
    std::vector<bool> f(16);
    for (unsigned s = 0; s < 16; s++) {
      f[s] = (fn[p][s] != np) && (fn[q][s] != nq);
      ASSERT_EQ(eval(aig, r, s), f[s]);
    }
    if (aig.is_and(r)) {
      EXPECT_LT(aig_id(aig.left(r)), aig_id(aig.right(r)));
      EXPECT_NE(aig_id(aig.left(r)), 1u);
    }
    pool.push_back(r);
    fn.push_back(f);
  }
  std::unordered_map<uint32_t, AigEdge> map;
  EXPECT_EQ(aig.import_cone(aig, pool.back(), map), pool.back());
  // Asking again for every node finds it and adds nothing.
  uint32_t nodes = aig.num_nodes();
  for (uint32_t id = 2; id < nodes; id++) {
    AigEdge e = id << 1;
    AigEdge again = aig.is_and(e) ? aig.make_and(aig.left(e), aig.right(e)) : aig.make_input(aig.label(e));
    ASSERT_EQ(again, e) << "node " << id;
  }
  EXPECT_EQ(aig.num_nodes(), nodes);
}

TEST(FlatMap64, AgreesWithAStandardMapThroughGrowth) {
  // Random keys, and keys that differ only in their high bits (the same
  // low bits, as graph keys of one right child have).
  std::mt19937_64 rng(3);
  std::vector<uint64_t> keys;
  for (uint64_t i = 0; i < 3000; i++) {
    keys.push_back(rng());
    keys.push_back(i << 32 | 5);
    keys.push_back(i << 48);
  }
  FlatMap64 m;
  std::unordered_map<uint64_t, uint32_t> want;
  for (size_t i = 0; i < keys.size(); i++) {
    uint32_t v = static_cast<uint32_t>(i % 1000 + 1);
    m[keys[i]] = v;
    want[keys[i]] = v;
    if (i % 7 == 0) {
      uint64_t k = keys[rng() % (i + 1)];
      ASSERT_NE(m.find(k), nullptr);
      ASSERT_EQ(*m.find(k), want[k]);
    }
  }
  EXPECT_EQ(m.size(), want.size());
  for (const auto& [k, v] : want) {
    ASSERT_TRUE(m.contains(k));
    ASSERT_EQ(*m.find(k), v);
  }
  for (int i = 0; i < 1000; i++) {
    uint64_t k = rng();
    EXPECT_EQ(m.find(k) != nullptr, want.count(k) != 0);
  }
  EXPECT_EQ(FlatMap64().find(0), nullptr);
  // A key with all bits set (a hash may be one) is kept as its stand-in.
  FlatMap64 full;
  full[FlatMap64::storable(~uint64_t{0})] = 7;
  ASSERT_NE(full.find(FlatMap64::storable(~uint64_t{0})), nullptr);
  EXPECT_EQ(*full.find(FlatMap64::storable(~uint64_t{0})), 7u);
  EXPECT_EQ(full.size(), 1u);
}

TEST(NodeRuns, RunsStayWhereTheyWerePutWhileOthersAreAdded) {
  // Runs of random lengths (empty ones, and some longer than a block) for
  // nodes in random order: each run read back, through the span returned
  // when it was put, after every later one was added.
  std::mt19937 rng(5);
  NodeRuns runs;
  std::vector<std::vector<uint32_t>> want(5000);
  std::vector<std::span<const uint32_t>> given(want.size());
  std::vector<uint32_t> order(want.size());
  for (uint32_t n = 0; n < order.size(); n++) order[n] = n;
  std::shuffle(order.begin(), order.end(), rng);
  for (uint32_t n : order) {
    if (n % 3 == 0) continue;  // a node without a run
    const size_t len = n % 997 == 1 ? 40000 : rng() % 40;
    for (size_t k = 0; k < len; k++) want[n].push_back(static_cast<uint32_t>(rng()));
    ASSERT_FALSE(runs.has(n));
    given[n] = runs.put(n, want[n]);
  }
  for (uint32_t n = 0; n < want.size(); n++) {
    ASSERT_EQ(runs.has(n), n % 3 != 0) << n;
    if (n % 3 == 0) continue;
    const std::span<const uint32_t> got = runs.at(n);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), want[n].begin(), want[n].end())) << n;
    ASSERT_TRUE(std::equal(given[n].begin(), given[n].end(), want[n].begin(), want[n].end())) << n;
  }
  EXPECT_FALSE(runs.has(1u << 20));
}

TEST(NodeLists, KeepTheOrderOfThePairsPerNode) {
  std::mt19937 rng(9);
  const size_t nodes = 300;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<std::vector<uint32_t>> want(nodes);
  for (int i = 0; i < 5000; i++) {
    const uint32_t n = rng() % 97 == 0 ? static_cast<uint32_t>(nodes - 1) : static_cast<uint32_t>(rng() % 200);
    pairs.emplace_back(n, static_cast<uint32_t>(rng()));
    want[n].push_back(pairs.back().second);
  }
  const NodeLists lists(nodes, pairs);
  for (uint32_t n = 0; n < nodes; n++) {
    const std::span<const uint32_t> got = lists.of(n);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), want[n].begin(), want[n].end())) << n;
  }
  EXPECT_TRUE(lists.of(static_cast<uint32_t>(nodes)).empty());
  EXPECT_TRUE(NodeLists().of(0).empty());
}

TEST(CnfEncoder, EncodedLiteralsEqualTheirFunctions) {
  // With seven leaves the cuts of four meet their inputs at every position.
  for (unsigned n : {4u, 7u})
    for (bool simple : {true, false}) {
      SCOPED_TRACE(testing::Message() << n << " leaves, simple " << simple);
      AigManager aig;
      std::mt19937 rng(11 + n);
      std::vector<AigEdge> pool;
      for (unsigned l = 1; l <= n; l++) pool.push_back(aig.make_input(l));
      for (int i = 0; i < 60; i++)
        pool.push_back(aig.make_and(pool[rng() % pool.size()] ^ (rng() & 1), pool[rng() % pool.size()] ^ (rng() & 1)));
      SatSolver s;
      CnfEncoder enc(aig, s, simple, false);
      EXPECT_EQ(enc.encode(AigManager::true_lit), -enc.encode(AigManager::false_lit));
      EXPECT_EQ(enc.lit_of(aig.make_input(9)), 0);
      for (size_t k = n; k < pool.size(); k += 5) {
        int r = enc.encode(pool[k]);
        for (unsigned a = 0; a < (1u << n); a++) {
          std::vector<int> as;
          for (unsigned l = 1; l <= n; l++)
            as.push_back(((a >> (l - 1)) & 1u) ? enc.encode(pool[l - 1]) : -enc.encode(pool[l - 1]));
          as.push_back(eval(aig, pool[k], a) ? -r : r);
          ASSERT_FALSE(s.solve(as)) << "literal " << k << " assignment " << a;
        }
      }
    }
}

TEST(CnfEncoder, WithOnlyTheLeavesDecidedEveryModelValuesEveryNode) {
  // Random graphs over n leaves, cones encoded one after another into one
  // solver, queries assuming random nodes (gates too) at random values:
  // every model values every encoded node as the graph does under the
  // model's leaf values, no query decides more than its assumptions and the
  // leaves between two conflicts, and every refuted query has no leaf assignment (brute force).
  for (unsigned n : {3u, 6u, 8u})
    for (bool simple : {true, false}) {
      SCOPED_TRACE(testing::Message() << n << " leaves, simple " << simple);
      AigManager aig;
      std::mt19937 rng(97 + n + (simple ? 1 : 0));
      std::vector<AigEdge> pool;
      for (unsigned l = 1; l <= n; l++) pool.push_back(aig.make_input(l));
      for (int i = 0; i < 80; i++)
        pool.push_back(aig.make_and(pool[rng() % pool.size()] ^ (rng() & 1), pool[rng() % pool.size()] ^ (rng() & 1)));
      SatSolver s;
      CnfEncoder enc(aig, s, simple, false, true);
      int sat = 0, unsat = 0;
      for (int q = 0; q < 120; q++) {
        enc.encode(pool[n + rng() % (pool.size() - n)]);  // one more cone
        std::vector<AigEdge> assumed;
        std::vector<int> as;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; k--) {
          AigEdge e = pool[rng() % pool.size()] ^ (rng() & 1);
          assumed.push_back(e);
          as.push_back(enc.encode(e));
        }
        bool exists = false;
        for (unsigned a = 0; a < (1u << n) && !exists; a++)
          exists = std::all_of(assumed.begin(), assumed.end(), [&](AigEdge e) { return eval(aig, e, a); });
        ASSERT_EQ(s.solve(as), exists) << "query " << q;
        if (!exists) {
          unsat++;
          continue;
        }
        sat++;
        // (each conflict may take back every decision)
        EXPECT_LE(s.num_decisions(), (as.size() + n) * (1 + s.num_conflicts())) << "query " << q;
        unsigned a = 0;
        for (unsigned l = 1; l <= n; l++) {
          int v = enc.lit_of(pool[l - 1]);
          if (v && s.model_value(v) == 2) a |= 1u << (l - 1);
        }
        for (AigEdge e : pool) {
          int v = enc.lit_of(e);
          if (v == 0) continue;
          ASSERT_NE(s.model_value(v), 0) << "query " << q << ": a node without a value";
          ASSERT_EQ(s.model_value(v) == 2, eval(aig, e, a)) << "query " << q;
        }
      }
      EXPECT_GT(sat, 0);
      EXPECT_GT(unsat, 0);
    }
}

// Records the clauses an encoder writes.
struct RecordingSink : public CnfSink {
  int vars = 0;
  std::vector<std::vector<int>> clauses;
  int new_var() override { return ++vars; }
  void add_clause(const std::vector<int>& c) override { clauses.push_back(c); }
  void set_frozen(int, bool) override {}
};

TEST(CnfEncoder, CutMappingDefinesEachChosenNodeOnce) {
  AigManager aig;
  AigEdge l = aig.make_input(1), r = aig.make_input(2), x = aig.make_input(3);
  RecordingSink sink;
  CnfEncoder enc(aig, sink, false, false);
  ASSERT_EQ(sink.clauses.size(), 1u);  // the constant
  // An input: one new variable, no clause.
  int xl = enc.encode(x);
  EXPECT_EQ(sink.clauses.size(), 1u);
  EXPECT_EQ(xl, sink.vars);
  // g = l AND r: g's variable first, the inputs at their first mention.
  AigEdge g = aig.make_and(l, r);
  int gl = enc.encode(g);
  EXPECT_EQ(gl, 3);
  int ll = enc.lit_of(l), rl = enc.lit_of(r);
  std::vector<std::vector<int>> want = {{-gl, ll}, {-gl, rl}, {gl, -rl, -ll}};
  std::vector<std::vector<int>> got(sink.clauses.begin() + 1, sink.clauses.end());
  std::sort(want.begin(), want.begin() + 2);
  std::sort(got.begin(), got.begin() + std::min<size_t>(2, got.size()));
  EXPECT_EQ(got, want);
  // A fully encoded cone adds nothing.
  size_t before = sink.clauses.size();
  EXPECT_EQ(enc.encode(aig_not(g)), -gl);
  EXPECT_EQ(sink.clauses.size(), before);
  // A wider cone: the root is defined exactly (checked against the graph over
  // all input values).
  AigEdge y = aig.make_input(4);
  AigEdge f = aig.make_or(aig.make_and(aig.make_xor(l, x), y), aig.make_and(aig_not(y), aig.make_xor(r, x)));
  SatSolver s;
  CnfEncoder e2(aig, s, false, false);
  int fl = e2.encode(f);
  for (unsigned a = 0; a < 16; a++) {
    std::vector<int> as;
    for (unsigned k = 1; k <= 4; k++) {
      int v = e2.encode(aig.make_input(k));
      as.push_back(((a >> (k - 1)) & 1u) ? v : -v);
    }
    as.push_back(eval(aig, f, a) ? -fl : fl);
    EXPECT_FALSE(s.solve(as)) << a;
  }
}

TEST(CnfEncoder, EncodersTakingTurnsWriteTheClausesEachWritesAlone) {
  // The conversions' scratch is one per thread: each conversion must leave
  // it clean for the next, whichever encoder and graph that is. Three
  // encoders of each conversion over two graphs of different sizes take
  // turns at random cones (growing the larger graph between turns); each
  // writes exactly the clauses, in order, that it writes with no other
  // encoder at work.
  for (bool simple : {true, false}) {
    SCOPED_TRACE(testing::Message() << "simple " << simple);
    struct Graph {
      AigManager aig;
      std::vector<AigEdge> pool;
    };
    auto grow = [](Graph& g, std::mt19937& rng, unsigned leaves, int ands) {
      for (unsigned l = 1; l <= leaves; l++) g.pool.push_back(g.aig.make_input(l));
      for (int i = 0; i < ands; i++)
        g.pool.push_back(
            g.aig.make_and(g.pool[rng() % g.pool.size()] ^ (rng() & 1), g.pool[rng() % g.pool.size()] ^ (rng() & 1)));
    };
    // The turns: (encoder, root index) with the nodes added to the large
    // graph before each; drawn once, run together and then one encoder at
    // a time on graphs made again alike.
    std::mt19937 draw(404);
    struct Turn {
      int encoder;
      size_t root;
      int grown;
    };
    std::vector<Turn> turns;
    size_t large = 200;
    for (int t = 0; t < 90; t++) {
      const int e = static_cast<int>(draw() % 3), grown = draw() % 4 == 0 ? 150 : 0;
      large += static_cast<size_t>(grown);
      turns.push_back({e, draw() % (e == 2 ? 60 : large), grown});
    }
    // The clauses of each encoder, all taking their turns (only < 0) or
    // only one of them.
    auto run = [&](int only) {
      Graph big, small;
      std::mt19937 g1(5), g2(6);
      grow(big, g1, 12, 188);
      grow(small, g2, 6, 54);
      RecordingSink sinks[3];
      CnfEncoder a(big.aig, sinks[0], simple, false), b(big.aig, sinks[1], simple, false),
          c(small.aig, sinks[2], simple, false);
      CnfEncoder* encs[3] = {&a, &b, &c};
      for (const Turn& t : turns) {
        if (t.grown) grow(big, g1, 0, t.grown);
        if (only < 0 || t.encoder == only) encs[t.encoder]->encode((t.encoder == 2 ? small : big).pool[t.root]);
      }
      std::vector<std::vector<std::vector<int>>> out;
      for (const RecordingSink& k : sinks) out.push_back(k.clauses);
      return out;
    };
    const auto together = run(-1);
    for (int e = 0; e < 3; e++) {
      EXPECT_GT(together[static_cast<size_t>(e)].size(), 20u) << "encoder " << e;
      EXPECT_EQ(together[static_cast<size_t>(e)], run(e)[static_cast<size_t>(e)]) << "encoder " << e;
    }
  }
}

TEST(CnfEncoder, ClauseTableEntriesAreIrredundantCnfsOfTheComplement) {
  // Entry t is a CNF of not t over the inputs t depends on; each clause
  // is needed.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; round++) {
    uint16_t t = static_cast<uint16_t>(round < 16 ? (round * 0x1111) : rng());
    const std::span<const uint8_t> codes = cnf_table_entry(t);
    auto clause_true = [](uint8_t code, unsigned m) {
      for (int k = 3; k >= 0; k--, code /= 3) {
        int d = code % 3;
        if (d == 2) continue;
        bool v = (m >> k) & 1u;
        if (v == (d == 0)) return true;
      }
      return false;
    };
    for (unsigned m = 0; m < 16; m++) {
      bool all = true;
      for (uint8_t c : codes) all = all && clause_true(c, m);
      ASSERT_EQ(all, ((t >> m) & 1u) == 0) << std::hex << t << " minterm " << m;
    }
    for (size_t drop = 0; drop < codes.size(); drop++) {
      bool differs = false;
      for (unsigned m = 0; m < 16 && !differs; m++) {
        bool all = true;
        for (size_t i = 0; i < codes.size(); i++)
          if (i != drop) all = all && clause_true(codes[i], m);
        differs = all != (((t >> m) & 1u) == 0);
      }
      EXPECT_TRUE(differs) << std::hex << t << ": clause " << drop << " is redundant";
    }
    for (uint8_t c : codes) {
      uint8_t x = c;
      for (int k = 3; k >= 0; k--, x /= 3) {
        if (x % 3 == 2) continue;
        uint16_t mask = k == 0 ? 0x5555 : k == 1 ? 0x3333 : k == 2 ? 0x0F0F : 0x00FF;
        int s = 1 << k;
        EXPECT_NE((t >> s) & mask, t & mask) << "clause mentions an input the function ignores";
      }
    }
  }
}

// Entries are made on first use: several threads asking for every entry at
// once, each in its own order, all read the same codes, each entry a CNF of
// the complement of its function with at most kMaxCnfCodes clauses.
TEST(CnfEncoder, ClauseTableEntriesMadeOnFirstUseAgreeAcrossThreads) {
  constexpr unsigned kThreads = 4;
  std::vector<std::vector<std::vector<uint8_t>>> seen(kThreads, std::vector<std::vector<uint8_t>>(65536));
  std::vector<std::thread> readers;
  for (unsigned r = 0; r < kThreads; r++)
    readers.emplace_back([r, &seen] {
      for (uint32_t i = 0; i < 65536; i++) {
        const auto t = static_cast<uint16_t>(i * (2 * r + 1) + r * 7919);  // odd steps: every function once
        const std::span<const uint8_t> codes = cnf_table_entry(t);
        seen[r][t].assign(codes.begin(), codes.end());
      }
    });
  for (std::thread& t : readers) t.join();
  for (uint32_t t = 0; t < 65536; t++) {
    const std::vector<uint8_t>& codes = seen[0][t];
    ASSERT_LE(codes.size(), kMaxCnfCodes) << std::hex << t;
    for (unsigned r = 1; r < kThreads; r++) ASSERT_EQ(seen[r][t], codes) << std::hex << t;
    for (unsigned m = 0; m < 16; m++) {
      bool all = true;
      for (uint8_t code : codes) {
        bool clause = false;
        uint8_t x = code;
        for (int k = 3; k >= 0; k--, x /= 3)
          if (x % 3 != 2 && ((m >> k) & 1u) == (x % 3 == 0 ? 1u : 0u)) clause = true;
        all = all && clause;
      }
      ASSERT_EQ(all, ((t >> m) & 1u) == 0) << std::hex << t << " minterm " << m;
    }
  }
}

TEST(Cardinality, SortingNetworkAndAdderCountCorrectly) {
  for (bool adder : {false, true}) {
    Model m;
    std::vector<AigEdge> xs;
    for (unsigned l = 1; l <= 5; l++) xs.push_back(m.aig().make_input(l));
    for (unsigned k = 0; k <= 6; k++) {
      AigEdge ge = m.at_least(xs, k, adder), le = m.at_most(xs, k, adder);
      for (unsigned a = 0; a < 32; a++) {
        unsigned ones = __builtin_popcount(a);
        ASSERT_EQ(eval(m.aig(), ge, a), ones >= k) << adder << " k=" << k << " a=" << a;
        ASSERT_EQ(eval(m.aig(), le, a), ones <= k) << adder << " k=" << k << " a=" << a;
      }
    }
  }
}

TEST(Model, LookUpsAnswerOnlyTheEdgesAddedAndFollowMoves) {
  // Leaves made after the latches (primed copies, then x) and an AND above
  // them: every look-up by edge, complemented edges and nodes of no kind
  // included, before and after the model is moved.
  Model m;
  AigManager& aig = m.aig();
  m.next_label = 10;
  const AigEdge i = aig.make_input(1), a = aig.make_input(2), b = aig.make_input(3);
  m.add_input(i);
  m.add_latch(a, AigManager::false_lit, aig_not(b));
  m.add_latch(b, b, aig.make_and(a, i));
  const AigEdge x = aig.make_input(20), g = aig.make_and(x, a);
  const AigEdge pa = m.primed(a), pb = m.primed(b);
  Model moved;
  m.move_into(moved);
  {
    const Model* model = &moved;
    struct Case {
      AigEdge e;
      bool input, latch, primed;
      AigEdge init, next, primed_copy, latch_of;
    };
    const Case cases[] = {
        {i, true, false, false, 0, 0, 0, 0},
        {aig_not(i), false, false, false, 0, 0, 0, 0},
        {a, false, true, false, AigManager::false_lit, aig_not(b), pa, 0},
        {aig_not(a), false, false, false, 0, 0, 0, 0},
        {b, false, true, false, b, moved.aig().make_and(a, i), pb, 0},
        {pa, false, false, true, 0, 0, 0, a},
        {aig_not(pb), false, false, false, 0, 0, 0, 0},
        {pb, false, false, true, 0, 0, 0, b},
        {x, false, false, false, 0, 0, 0, 0},
        {g, false, false, false, 0, 0, 0, 0},
        {AigManager::true_lit, false, false, false, 0, 0, 0, 0},
        {0, false, false, false, 0, 0, 0, 0},
        {g + 1000, false, false, false, 0, 0, 0, 0},  // beyond every node
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.e);
      EXPECT_EQ(model->is_input(c.e), c.input);
      EXPECT_EQ(model->is_latch(c.e), c.latch);
      EXPECT_EQ(model->is_primed(c.e), c.primed);
      EXPECT_EQ(model->init_of(c.e), c.init);
      EXPECT_EQ(model->next_of(c.e), c.next);
      EXPECT_EQ(model->primed(c.e), c.primed_copy);
      EXPECT_EQ(model->latch_of(c.e), c.latch_of);
    }
  }
  EXPECT_NE(pa, pb);
  // The model moved from holds nothing; a reset one nothing either.
  EXPECT_FALSE(m.is_latch(a));
  EXPECT_FALSE(m.is_input(i));
  moved.reset();
  EXPECT_FALSE(moved.is_latch(a));
  EXPECT_FALSE(moved.is_primed(pa));
  EXPECT_FALSE(moved.is_input(i));
}

// The graph gets a circuit's gates in the order of a walk from each gate of
// the list: a gate listed before the gates it reads is made after them, from
// their nodes (bad = (a & b) & (c & d), its two halves listed in either
// order around it).
TEST(Model, FromAigerMakesEachGateAfterTheGatesItReads) {
  const struct {
    const char* gates;
    bool ab_first;  // the node of a & b has the lower id
  } cases[] = {
      {"10 2 4\n12 6 8\n14 10 12\n", true},   // in binary order
      {"12 6 8\n10 2 4\n14 10 12\n", false},  // halves swapped
      {"14 10 12\n10 2 4\n12 6 8\n", false},  // the walk reaches 12 first
      {"14 12 10\n10 2 4\n12 6 8\n", true},   // ... or 10 first
      {"10 2 4\n14 10 12\n12 6 8\n", true},   // one half before, one after
  };
  for (const auto& c : cases) {
    ic3test::Circuit circ(std::string("aag 7 4 0 0 3 1\n2\n4\n6\n8\n14\n") + c.gates);
    ASSERT_EQ(circ.err, "") << c.gates;
    Model m;
    ASSERT_TRUE(m.from_aiger(circ.a));
    ASSERT_EQ(m.properties().size(), 1u);
    const AigManager& aig = m.aig();
    const AigEdge bad = aig_not(m.properties()[0].lit);
    ASSERT_TRUE(aig.is_and(bad) && !aig_is_neg(bad)) << c.gates;
    AigEdge ab = aig.left(bad), cd = aig.right(bad);
    ASSERT_TRUE(aig.is_and(ab) && aig.is_and(cd)) << c.gates;
    if (aig.label(aig.left(ab)) > 2) std::swap(ab, cd);
    const auto labels = [&](AigEdge g) {
      const unsigned l = aig.label(aig.left(g)), r = aig.label(aig.right(g));
      return std::make_pair(std::min(l, r), std::max(l, r));
    };
    EXPECT_EQ(labels(ab), std::make_pair(1u, 2u)) << c.gates;
    EXPECT_EQ(labels(cd), std::make_pair(3u, 4u)) << c.gates;
    EXPECT_EQ(aig_id(ab) < aig_id(cd), c.ab_first) << c.gates;
    EXPECT_LT(std::max(aig_id(ab), aig_id(cd)), aig_id(bad)) << c.gates;
  }
}

TEST(Model, FromAigerPropertiesLatchesAndJustice) {
  struct Case {
    const char* text;
    size_t props, latches, inputs;
    int kind;
  } cases[] = {
      {"aag 1 1 0 1 0\n2\n2\n", 1, 0, 1, 0},                       // one output: the property
      {"aag 1 1 0 2 0\n2\n2\n3\n", 0, 0, 1, 0},                    // two outputs: none
      {"aag 2 1 0 1 0 1\n2\n2\n3\n", 1, 0, 1, 0},                  // output beside bad: bad only
      {"aag 2 1 1 0 0 0 0 1 0\n2\n4 2\n1\n4\n", 1, 1, 1, 1},       // justice, one literal
      {"aag 2 1 1 0 0 0 0 1 1\n2\n4 2\n2\n4\n2\n2\n", 1, 4, 2, 1},  // fairness + 2 justice literals
  };
  for (const Case& c : cases) {
    ic3test::Circuit circ(c.text);
    ASSERT_EQ(circ.err, "") << c.text;
    Model m;
    m.from_aiger(circ.a);
    EXPECT_EQ(m.properties().size(), c.props) << c.text;
    EXPECT_EQ(m.latches().size(), c.latches) << c.text;
    EXPECT_EQ(m.inputs().size(), c.inputs) << c.text;
    if (c.props) {
      EXPECT_EQ(m.properties()[0].kind, c.kind) << c.text;
    }
  }
  ic3test::Circuit circ("aag 4 1 2 0 1 1\n2\n4 8 1\n6 2 6\n8\n8 4 6\n");
  ASSERT_EQ(circ.err, "");
  Model m;
  m.from_aiger(circ.a);
  ASSERT_EQ(m.latches().size(), 2u);
  EXPECT_EQ(m.init_of(m.latches()[0]), AigManager::true_lit);
  EXPECT_EQ(m.init_of(m.latches()[1]), m.latches()[1]);  // uninitialised
  EXPECT_EQ(m.aig().label(m.primed(m.latches()[0])), 5u);
  EXPECT_EQ(m.aig().label(m.primed(m.latches()[1])), 6u);
  Model copy;
  m.copy_to(copy);
  EXPECT_EQ(copy.latches().size(), 2u);
  EXPECT_EQ(copy.inputs().size(), 1u);
  EXPECT_EQ(copy.properties().size(), 1u);
  // Unrolling: latch at frame 1 equals its next-state function at frame 0;
  // inputs get one fresh leaf per frame.
  Unroller un(m);
  AigEdge in = m.inputs()[0];
  EXPECT_EQ(un.unroll(in, 0), in);
  AigEdge i1 = un.unroll(in, 1), i2 = un.unroll(in, 2);
  EXPECT_NE(i1, in);
  EXPECT_NE(i1, i2);
  EXPECT_EQ(un.unroll(in, 1), i1);
  EXPECT_EQ(un.unroll(m.latches()[0], 1), un.unroll(m.next_of(m.latches()[0]), 0));
  EXPECT_EQ(un.unroll(AigManager::false_lit, 3), AigManager::false_lit);
  // Ternary simulation: the uninitialised latch stays unknown until set.
  TernarySim sim(m);
  sim.simulate({2, 2}, {});
  EXPECT_EQ(sim.state()[0], 1);
  EXPECT_EQ(sim.state()[1], 2);
  sim.step({1});
  EXPECT_EQ(sim.state()[1], 1);
}

}  // namespace
