// IC3's frames: whether a cube is blocked (some active cube at its level or
// above has only literals of it) and which cubes a new lemma retires (the
// active ones at or below its level with all of its literals), checked
// against the plain subset relation on random frames; a query after another
// must not see the marks of the first. The obligation queue hands out the
// lowest level first; at one level the cube created last, then the single
// states (cubes of every latch) oldest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <random>
#include <tuple>

#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Frames : IC3 {
  using IC3::add_blocked_cube;
  using IC3::depth_;
  using IC3::frames_;
  using IC3::gc_frames_;
  using IC3::IC3;
  using IC3::is_blocked;
  using IC3::new_frame;
  using IC3::start;
};

bool subset(const LitVec& a, const LitVec& b) {
  return std::all_of(a.begin(), a.end(), [&](AigEdge l) { return std::find(b.begin(), b.end(), l) != b.end(); });
}

// Latches 0..n-1 of a model whose latches start at 0.
struct Latches {
  Model m;
  std::vector<AigEdge> lats;
  explicit Latches(unsigned n) {
    AigManager& aig = m.aig();
    for (unsigned i = 0; i < n; i++) lats.push_back(aig.make_input(1 + i));
    for (AigEdge l : lats) m.add_latch(l, AigManager::false_lit, l);
    m.add_property(aig_not(lats[0]), 0);
  }
  // A cube of distinct latches, one of them true (no initial state in it).
  LitVec cube(std::mt19937& rng, unsigned max_size) const {
    std::vector<AigEdge> pick = lats;
    std::shuffle(pick.begin(), pick.end(), rng);
    LitVec c;
    unsigned k = 1 + rng() % max_size;
    for (unsigned i = 0; i < k; i++) c.push_back(i == 0 || rng() % 2 ? pick[i] : aig_not(pick[i]));
    std::shuffle(c.begin(), c.end(), rng);
    return c;
  }
};

TEST(Ic3Frames, BlockedExactlyWhenAnActiveCubeAtOrAboveTheLevelIsASubset) {
  std::mt19937 rng(77);
  // Few latches, so that subsets (and signature collisions) are common.
  for (unsigned n : {3u, 6u, 70u}) {
    Latches x(n);
    Options opts;
    Frames ic3(opts, &x.m, 0);
    ic3.frames_.resize(5);
    ic3.depth_ = 4;
    for (int level = 1; level <= 4; level++)
      for (int k = 0; k < 12; k++) {
        IC3::Cube c(x.cube(rng, std::min(n, 4u)));
        c.active = rng() % 4 != 0;
        ic3.frames_[level].push_back(c);
      }
    int blocked = 0;
    for (int q = 0; q < 400; q++) {
      LitVec cube = x.cube(rng, std::min(n, 8u));
      int level = 1 + static_cast<int>(rng() % 4);
      bool want = false;
      for (int i = level; i <= 4; i++)
        for (const IC3::Cube& d : ic3.frames_[i]) want = want || (d.active && subset(d.lits, cube));
      ASSERT_EQ(ic3.is_blocked(cube, level), want) << "n " << n << " query " << q;
      blocked += want;
    }
    EXPECT_GT(blocked, 10) << n;
  }
}

TEST(Ic3Frames, ANewLemmaRetiresTheActiveCubesItSubsumesAtOrBelowItsLevel) {
  std::mt19937 rng(5);
  for (unsigned n : {4u, 40u}) {
    Latches x(n);
    Options opts;
    Frames ic3(opts, &x.m, 0);
    ic3.gc_frames_ = false;  // retired cubes stay in place, so each can be followed
    ic3.start();
    for (int i = 0; i < 4; i++) ic3.new_frame();
    ASSERT_EQ(ic3.depth_, 3);
    int retired = 0;
    for (int step = 0; step < 150; step++) {
      LitVec cube = x.cube(rng, std::min(n, 5u));
      int level = 1 + static_cast<int>(rng() % 3);
      std::vector<std::vector<bool>> want(ic3.frames_.size());
      for (size_t i = 0; i < ic3.frames_.size(); i++)
        for (const IC3::Cube& d : ic3.frames_[i])
          want[i].push_back(d.active && !(static_cast<int>(i) >= 1 && static_cast<int>(i) <= level &&
                                          d.lits.size() >= cube.size() && subset(cube, d.lits)));
      ic3.add_blocked_cube(cube, level);
      for (size_t i = 0; i < want.size(); i++)
        for (size_t k = 0; k < want[i].size(); k++) {
          ASSERT_EQ(ic3.frames_[i][k].active, want[i][k]) << "n " << n << " step " << step;
          retired += !want[i][k];
        }
      ASSERT_TRUE(ic3.frames_[level].back().active && ic3.frames_[level].back().lits == cube);
    }
    EXPECT_GT(retired, 20) << n;
  }
}

TEST(Ic3Frames, TheObligationQueueTakesTheLowestLevelThenTheNewestCubeThenTheOldestState) {
  // (level, creation number, a single state) pushed in this order; the
  // (level, creation number) order they leave in.
  struct Case {
    std::vector<std::tuple<int, int, bool>> pushed;
    std::vector<std::pair<int, int>> popped;
  };
  const Case cases[] = {
      {{{3, 1, false}, {2, 2, false}, {2, 3, false}, {4, 4, false}}, {{2, 3}, {2, 2}, {3, 1}, {4, 4}}},
      {{{1, 5, false}, {1, 2, false}, {1, 9, false}, {1, 7, false}}, {{1, 9}, {1, 7}, {1, 5}, {1, 2}}},
      // a re-queued obligation one level up is newer than the one waiting there
      {{{2, 1, false}, {1, 2, false}, {2, 3, false}, {0, 4, false}}, {{0, 4}, {1, 2}, {2, 3}, {2, 1}}},
      // single states at one level: the oldest first
      {{{2, 3, true}, {2, 1, true}, {2, 4, true}, {1, 2, true}}, {{1, 2}, {2, 1}, {2, 3}, {2, 4}}},
      // at one level the cubes before the single states; the level first
      {{{2, 1, true}, {2, 2, false}, {2, 3, true}, {2, 4, false}, {1, 5, true}, {3, 6, false}},
       {{1, 5}, {2, 4}, {2, 2}, {2, 1}, {2, 3}, {3, 6}}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<IC3::Obligation>> owned;
    std::priority_queue<IC3::Obligation*, std::vector<IC3::Obligation*>, IC3::ObligationRank> queue;
    for (auto [level, seq, whole] : c.pushed) {
      owned.push_back(std::make_unique<IC3::Obligation>(IC3::Obligation{nullptr, {}, level, seq, nullptr, whole}));
      queue.push(owned.back().get());
    }
    std::vector<std::pair<int, int>> got;
    for (; !queue.empty(); queue.pop()) got.emplace_back(queue.top()->level, queue.top()->seq);
    EXPECT_EQ(got, c.popped);
  }
}

}  // namespace
