// Growth rules and invariants of the solver's containers and clause arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "satsolver/ClauseArena.h"
#include "satsolver/Containers.h"

using namespace Lumisat;

namespace {

TEST(VectorTest, GrowsByAboutHalf) {
  Vector<int> v;
  std::vector<int> seen;
  for (int i = 0; i < 12; i++) {
    v.push(i);
    if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 14}));
  v.clear();
  EXPECT_EQ(v.capacity(), 14);
  v.clear(true);
  EXPECT_EQ(v.capacity(), 0);
}

TEST(VectorTest, NestedVectorsMoveAndFree) {
  Vector<Vector<int>> outer;
  for (int i = 0; i < 50; i++) {
    outer.growTo(i + 1);
    for (int k = 0; k <= i; k++) outer[i].push(k);
  }
  EXPECT_EQ(outer[49].size(), 50);
  EXPECT_EQ(outer[49][49], 49);
  Vector<Vector<int>> other;
  outer.moveTo(other);
  EXPECT_EQ(outer.size(), 0);
  EXPECT_EQ(other[10][3], 3);
}

// Swapping exchanges contents and capacities both ways, an empty side
// included, and each side grows on afterwards as its own.
TEST(VectorTest, SwappedVectorsTakeEachOthersContentsAndCapacities) {
  Vector<int> a;
  Vector<int> b;
  for (int i = 0; i < 9; i++) a.push(i);
  a.swapWith(b);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.capacity(), 0);
  ASSERT_EQ(b.size(), 9);
  EXPECT_EQ(b.capacity(), 14);
  for (int i = 0; i < 9; i++) EXPECT_EQ(b[i], i);
  a.push(40);
  a.push(41);
  a.push(42);
  b.swapWith(a);
  ASSERT_EQ(a.size(), 9);
  EXPECT_EQ(a[8], 8);
  ASSERT_EQ(b.size(), 3);
  EXPECT_EQ(b.capacity(), 4);
  EXPECT_EQ(b[2], 42);
  for (int i = 9; i < 20; i++) a.push(i);
  b.clear();
  b.push(7);
  EXPECT_EQ(a[19], 19);
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b.capacity(), 4);
}

TEST(ArenaTest, ReserveFollowsTheGrowthSequence) {
  ClauseArena a;
  a.reserve(1048576);
  EXPECT_EQ(a.capacity(), 1114192u);
}

TEST(ArenaTest, ClauseLayoutAndWords) {
  struct Case {
    bool learnt;
    bool keepExtra;
    uint32_t words;
  } cases[] = {{true, false, 5}, {false, false, 4}, {false, true, 5}};
  for (const Case& c : cases) {
    ClauseArena a;
    a.keepExtraWord = c.keepExtra;
    SatLit lits[] = {2, 5, 8};
    ClauseRef r = a.allocClause(lits, 3, c.learnt);
    EXPECT_EQ(a.size(), c.words);
    EXPECT_EQ(a[r].words(), c.words);
    EXPECT_EQ(a[r].learnt(), c.learnt);
    EXPECT_EQ(a[r][1], 5);
    if (c.learnt) {
      EXPECT_EQ(a[r].activity(), 0.0f);
    }
    if (!c.learnt && c.keepExtra) {
      EXPECT_EQ(a[r].abstraction(), (1u << 1) | (1u << 2) | (1u << 4));
    }
  }
}

TEST(ArenaTest, RelocationCopiesOnceAndForwards) {
  ClauseArena from;
  from.keepExtraWord = true;
  SatLit l1[] = {0, 3};
  SatLit l2[] = {4, 6, 9};
  ClauseRef dead = from.allocClause(l1, 2, false);
  ClauseRef live = from.allocClause(l2, 3, true);
  from[live].setActivity(2.5f);
  from[dead].setMark(1);
  from.freeClause(dead);
  ClauseArena to;
  ClauseRef a = live;
  ClauseRef b = live;
  from.relocate(a, to);
  from.relocate(b, to);
  EXPECT_EQ(a, b);
  EXPECT_EQ(to.size(), 5u);
  EXPECT_EQ(to[a][2], 9);
  EXPECT_EQ(to[a].activity(), 2.5f);
}

TEST(ArenaTest, ShrinkMovesTheExtraWord) {
  ClauseArena a;
  a.keepExtraWord = true;
  SatLit lits[] = {2, 4, 6, 8};
  ClauseRef r = a.allocClause(lits, 4, false);
  a[r].removeLiteralKeepOrder(4);
  EXPECT_EQ(a[r].size(), 3);
  EXPECT_EQ(a[r][1], 6);
  EXPECT_EQ(a[r].abstraction(), (1u << 1) | (1u << 3) | (1u << 4));
}

TEST(RingQueueTest, GrowsWhenFullKeepingOrder) {
  RingQueue<int> q;
  std::vector<int> sizes;
  for (int i = 0; i < 20; i++) {
    q.insert(i);
    if (sizes.empty() || sizes.back() != q.bufferSize()) sizes.push_back(q.bufferSize());
    if (i % 3 == 0) q.pop();  // wrap around now and then
  }
  EXPECT_EQ(sizes.front(), 2);
  std::vector<int> got;
  while (!q.empty()) {
    got.push_back(q.peek());
    q.pop();
  }
  std::vector<int> want;
  for (int i = 0; i < 20; i++) want.push_back(i);
  want.erase(want.begin(), want.begin() + 7);
  EXPECT_EQ(got, want);

  RingQueue<int> three;
  three.insert(1);
  three.insert(2);  // buffer of 3 slots holding two
  ASSERT_EQ(three.bufferSize(), 3);
  three.insert(3);
  EXPECT_EQ(three.bufferSize(), 5);
  EXPECT_EQ(three[0], 1);
  EXPECT_EQ(three[2], 3);
}

struct ByValue {
  const std::vector<double>* key;
  bool operator()(int a, int b) const { return (*key)[a] < (*key)[b]; }
};

TEST(MinHeapTest, RemovesInOrderAndTracksPositions) {
  std::mt19937 rng(3);
  std::vector<double> key(200);
  for (double& k : key) k = static_cast<double>(rng() % 50);
  MinHeap<ByValue> h(ByValue{&key});
  for (int i = 0; i < 200; i++) h.insert(i);
  key[7] = -1;
  h.decrease(7);
  EXPECT_EQ(h.removeMin(), 7);
  EXPECT_FALSE(h.inHeap(7));
  double last = -1;
  while (!h.empty()) {
    int k = h.removeMin();
    EXPECT_GE(key[k], last);
    last = key[k];
  }
  Vector<int> keys;
  for (int i = 0; i < 10; i++) keys.push(9 - i);
  h.build(keys);
  EXPECT_EQ(h.size(), 10);
  EXPECT_TRUE(h.inHeap(3));
}

// The decision heap keeps each priority beside its key; it must move keys
// exactly as MinHeap does over a priority array, ties included (the order of
// equal priorities decides which variable a solver branches on).
struct HigherFirst {
  const IndexMap<double>* priority;
  bool operator()(int a, int b) const { return (*priority)[a] > (*priority)[b]; }
};

// A heap's priorities drawn in one way: the share of keys at priority 0 (a
// solver's variables that never took part in a conflict) and the range of
// the others; and the number of keys (a large heap moves keys down by a loop
// of its own).
struct PriorityDraw {
  const char* name;
  int zeroInTen;
  int range;
  int keys;
};

class PriorityHeapTest : public ::testing::TestWithParam<PriorityDraw> {};

TEST_P(PriorityHeapTest, MovesKeysAsMinHeapDoesTiesIncluded) {
  const PriorityDraw draw = GetParam();
  std::mt19937 rng(11);
  auto drawPriority = [&]() {
    return static_cast<int>(rng() % 10) < draw.zeroInTen ? 0.0 : static_cast<double>(rng() % draw.range);
  };
  IndexMap<double> priority;
  const int n = draw.keys;
  for (int k = 0; k < n; k++) priority.insert(k, drawPriority(), 0.0);  // many ties
  MinHeap<HigherFirst> plain(HigherFirst{&priority});
  PriorityHeap keyed;
  for (int k = 0; k < n; k++) {
    plain.insert(k);
    keyed.insert(k, priority[k]);
  }
  int removed = 0;
  for (int step = 0; step < 20000; step++) {
    ASSERT_EQ(plain.size(), keyed.size());
    for (int i = 0; i < plain.size(); i++) ASSERT_EQ(plain[i], keyed[i]) << "step " << step;
    int k = static_cast<int>(rng() % n);
    switch (rng() % 5) {
      case 0:  // raise a priority (a bump), now and then scaling all down
        priority[k] += drawPriority();
        if (rng() % 50 == 0) {
          for (int v = 0; v < n; v++) priority[v] *= 1e-3;
          keyed.scale(1e-3);
        }
        if (plain.inHeap(k)) {
          plain.decrease(k);
          keyed.raise(k, priority[k]);
        }
        break;
      case 1:
      case 2:
        if (!plain.empty()) {
          removed++;
          ASSERT_EQ(plain.removeMin(), keyed.removeTop());
        }
        break;
      case 3:
        if (rng() % 4 == 0) {
          // A run of keys, some present, some twice and some skipped, as a
          // backtrack puts its variables back.
          int keys[8];
          const int count = 1 + static_cast<int>(rng() % 8);
          for (int c = 0; c < count; c++) keys[c] = rng() % 4 == 0 ? -1 : static_cast<int>(rng() % n);
          for (int c = 0; c < count; c++)
            if (keys[c] >= 0 && !plain.inHeap(keys[c])) plain.insert(keys[c]);
          keyed.insertEachIfAbsent(
              count, [&keys](int c) { return keys[c]; }, priority.raw().data());
          break;
        }
        if (!plain.inHeap(k)) {
          plain.insert(k);
          if (rng() % 2)
            keyed.insert(k, priority[k]);
          else
            keyed.insertIfAbsent(k, priority[k]);
        } else {
          keyed.insertIfAbsent(k, priority[k]);  // present: nothing moves
        }
        break;
      default:
        if (rng() % 200 == 0) {
          Vector<int> keys;
          for (int v = 0; v < n; v++)
            if (rng() % 2) keys.push(v);
          plain.build(keys);
          if (rng() % 2) {
            keyed.build(keys, priority);
          } else {
            // The same keys named by a test over a range of keys.
            Vector<char> in;
            in.growTo(n, 0);
            for (int i = 0; i < keys.size(); i++) in[keys[i]] = 1;
            keyed.buildFromRange(
                n, [&in](int key) { return in[key] != 0; }, priority.raw().data());
          }
        }
        break;
    }
    for (int v = 0; v < n; v++) ASSERT_EQ(plain.inHeap(v), keyed.inHeap(v));
  }
  EXPECT_GT(removed, 1000);
  keyed.clear();
  EXPECT_TRUE(keyed.empty());
  EXPECT_FALSE(keyed.inHeap(0));
}

INSTANTIATE_TEST_SUITE_P(Draws, PriorityHeapTest,
                         ::testing::Values(PriorityDraw{"SmallRange", 0, 4, 300}, PriorityDraw{"MostlyZero", 9, 3, 300},
                                           PriorityDraw{"AllZero", 10, 1, 300},
                                           PriorityDraw{"LargeSmallRange", 0, 4, PriorityHeap::kPrefetchAbove + 500},
                                           PriorityDraw{"LargeMostlyZero", 9, 3, PriorityHeap::kPrefetchAbove + 500}),
                         [](const ::testing::TestParamInfo<PriorityDraw>& info) { return info.param.name; });

struct IsNegative {
  bool operator()(int x) const { return x < 0; }
};

TEST(OccurrenceListsTest, LazyCleaning) {
  OccurrenceLists<int, IsNegative> occ(IsNegative{});
  occ.init(2);
  occ[2].push(-1);
  occ[2].push(4);
  occ[2].push(-3);
  EXPECT_EQ(occ.lookup(2).size(), 3);  // not dirty: unchanged
  occ.smudge(2);
  EXPECT_EQ(occ.lookup(2).size(), 1);
  EXPECT_FALSE(occ.isDirty(2));
}

// Lists of every length up to past the inline room, held in a map that is
// grown (so moved byte by byte) while they fill; then cleaned lazily and
// released back to inline room.
TEST(InlineVectorTest, KeepsEntriesAcrossSpillsAndMoves) {
  OccurrenceLists<int, IsNegative, InlineVector<int, 4>> occ(IsNegative{});
  const int keys = 40;
  for (int k = 0; k < keys; k++) {
    occ.init(k);  // each key grows the map: the lists before it move
    for (int i = 0; i < k % 11; i++) occ[k].push(i % 3 == 2 ? -i : i);
  }
  for (int k = 0; k < keys; k++) {
    const int n = k % 11;
    ASSERT_EQ(occ[k].size(), n) << k;
    EXPECT_EQ(occ[k].capacity(), n <= 4 ? 4 : 8 + (n > 8 ? 6 : 0)) << k;
    for (int i = 0; i < n; i++) EXPECT_EQ(occ[k][i], i % 3 == 2 ? -i : i) << k << " " << i;
    occ.smudge(k);
  }
  occ.cleanAll();
  for (int k = 0; k < keys; k++) {
    std::vector<int> kept(occ[k].begin(), occ[k].end()), want;
    for (int i = 0; i < k % 11; i++)
      if (i % 3 != 2) want.push_back(i);
    EXPECT_EQ(kept, want) << k;
  }
  occ[10].clear(true);
  EXPECT_EQ(occ[10].capacity(), 4);
  occ[10].push(7);
  EXPECT_EQ(occ[10][0], 7);
}

// Random sets and resets over a range grown in steps that end inside and at
// the edges of words, against a plain vector of bools.
TEST(BitMapTest, AgreesWithAPlainVectorOfBools) {
  std::mt19937 rng(11);
  BitMap bits;
  std::vector<bool> plain;
  for (int top : {0, 5, 63, 64, 65, 127, 200, 511, 512, 1000}) {
    bits.reserve(top);
    if (static_cast<int>(plain.size()) < top + 1) plain.resize(top + 1, false);
    for (int k = 0; k <= top; k++) ASSERT_EQ(bits.has(k), plain[k]) << "after growing to " << top << ", key " << k;
    for (int step = 0; step < 3 * (top + 1); step++) {
      const int k = static_cast<int>(rng() % (top + 1));
      if (rng() % 3 == 0) {
        bits.reset(k);
        plain[k] = false;
      } else {
        bits.set(k);
        plain[k] = true;
      }
    }
    for (int k = 0; k <= top; k++) ASSERT_EQ(bits.has(k), plain[k]) << "range " << top << ", key " << k;
  }
}

TEST(SortTest, SortsShortAndLongArrays) {
  std::mt19937 rng(11);
  for (int n : {0, 1, 2, 15, 16, 100, 1000}) {
    Vector<int> v;
    std::vector<int> ref;
    for (int i = 0; i < n; i++) {
      int x = static_cast<int>(rng() % 37);
      v.push(x);
      ref.push_back(x);
    }
    sortArray(v);
    std::sort(ref.begin(), ref.end());
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), v.begin())) << n;
  }
}

}  // namespace
