// Clause graphs: sizes, NULL operands, extraction order, tautologies and
// duplicates, literal codes, and the internal error for a bad kind.
#include "checker/core/rbc/ClauseGraph.h"

#include <algorithm>

#include "RbcTestEnv.h"

namespace {

using Clauses = std::vector<std::vector<int>>;

// Builds clause graphs and compares the clauses extracted from them with lists written by hand or
// computed by plain expansion. The fixture's extract passes the address of a local list as the
// data pointer; this callback casts it back and appends a copy of the n literals it is given. The
// graph functions take no manager, and Clg_FreeAll releases the graphs together, so a graph must
// not be used after that call. Where the order of extraction is not under test, both sides go
// through sorted first.
void collect(void* data, int* lits, int n) { static_cast<Clauses*>(data)->emplace_back(lits, lits + n); }

class ClauseGraphTest : public RbcTestEnv {
 protected:
  void TearDown() override {
    Clg_FreeAll();
    RbcTestEnv::TearDown();
  }
  Clauses extract(clause_graph g, int kind = CLG_CNF_LITERALS) {
    Clauses out;
    Clg_Extract(env, g, kind, collect, &out);
    return out;
  }
};

TEST_F(ClauseGraphTest, DisjunctionDescendsTheSmallerOperandFirst) {
  clause_graph g = Clg_MakeDisjunction(Clg_MakeConjunction(Clg_MakeLiteral(1), Clg_MakeLiteral(2)), Clg_MakeLiteral(3));
  EXPECT_EQ(Clg_GetSize(g), 2);
  // Literal 3 yields one clause and the conjunction two, so 3 is descended first and leads both
  // clauses, although it was passed as the second operand.
  EXPECT_EQ(extract(g), (Clauses{{3, 1}, {3, 2}}));
}

TEST_F(ClauseGraphTest, TautologiesDroppedDuplicatesMerged) {
  struct Case {
    const char* name;
    clause_graph g;
    Clauses want;
  };
  clause_graph a = Clg_MakeLiteral(4);
  clause_graph na = Clg_MakeLiteral(-4);
  // The graphs share the nodes a and na. A null operand leaves the other one as the result. In the
  // case with two conjunctions both sides have two clauses, and on this tie the second operand
  // leads: {3, 1}, not {1, 3}.
  const std::vector<Case> cases = {
      {"a or not a", Clg_MakeDisjunction(a, na), {}},
      {"a or a", Clg_MakeDisjunction(a, a), {{4}}},
      {"conjunction with null", Clg_MakeConjunction(nullptr, a), {{4}}},
      {"disjunction with null", Clg_MakeDisjunction(na, nullptr), {{-4}}},
      {"(a & b) or (c & d)",
       Clg_MakeDisjunction(Clg_MakeConjunction(Clg_MakeLiteral(1), Clg_MakeLiteral(2)),
                           Clg_MakeConjunction(Clg_MakeLiteral(3), Clg_MakeLiteral(5))),
       {{3, 1}, {3, 2}, {5, 1}, {5, 2}}},
      {"literals 10 and 11 are leaves", Clg_MakeConjunction(Clg_MakeLiteral(10), Clg_MakeLiteral(11)), {{10}, {11}}},
  };
  for (const auto& k : cases) EXPECT_EQ(extract(k.g), k.want) << k.name;
  EXPECT_EQ(Clg_GetSize(nullptr), 0);
}

TEST_F(ClauseGraphTest, LiteralCodesAndSignedKinds) {
  // A code is twice the variable, plus one when negated: -3 gives 2 * 3 + 1 = 7 and 3 gives 6.
  EXPECT_EQ(extract(Clg_MakeLiteral(-3), CLG_CODES), (Clauses{{7}}));
  EXPECT_EQ(extract(Clg_MakeLiteral(3), CLG_CODES), (Clauses{{6}}));
  EXPECT_EQ(extract(Clg_MakeLiteral(-3), CLG_SIGNED), (Clauses{{-3}}));
  // Under codes, 3 and -3 are still complementary.
  EXPECT_EQ(extract(Clg_MakeDisjunction(Clg_MakeLiteral(3), Clg_MakeLiteral(-3)), CLG_CODES), Clauses{});
}

TEST_F(ClauseGraphTest, LongClausesGrowTheBuffer) {
  clause_graph g = Clg_MakeLiteral(1);
  // A disjunction of literals is a single clause. The 600 literals are all different, so none is
  // merged and the length must come out in full.
  for (int i = 2; i <= 600; ++i) g = Clg_MakeDisjunction(g, Clg_MakeLiteral(i));
  Clauses out = extract(g);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 600u);
}

// Makes the comparison independent of the order of literals and clauses. Repeated clauses are
// kept, so their number still counts.
Clauses sorted(Clauses clauses) {
  for (auto& c : clauses) std::sort(c.begin(), c.end());
  std::sort(clauses.begin(), clauses.end());
  return clauses;
}

// Random graphs over three variables, so that the literals of one branch
// repeat or complement those of the prefix a sibling branch left behind.
TEST_F(ClauseGraphTest, ExtractionMatchesThePlainExpansion) {
  struct Made {
    clause_graph g;
    Clauses clauses;  // by expansion
  };
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  std::function<Made(int)> make = [&](int depth) -> Made {
    // 0 gives a literal, 1 a conjunction, 2 a disjunction. Depth 0 forces a literal, which ends
    // the recursion.
    const int pick = static_cast<int>(random() % 3);
    if (depth == 0 || pick == 0) {
      const int l = static_cast<int>(random() % 3) + 1;
      const int lit = random() % 2 == 0 ? l : -l;
      return {Clg_MakeLiteral(lit), {{lit}}};
    }
    Made a = make(depth - 1);
    Made b = make(depth - 1);
    Made out;
    if (pick == 1) {
      out.g = Clg_MakeConjunction(a.g, b.g);
      // A conjunction has the clauses of both operands; equal ones are not merged.
      out.clauses = a.clauses;
      out.clauses.insert(out.clauses.end(), b.clauses.begin(), b.clauses.end());
      return out;
    }
    out.g = Clg_MakeDisjunction(a.g, b.g);
    // A disjunction joins each clause of one side with each of the other. For {1, 2} and {-1} this
    // gives {-1, 1, 2}, which holds 1 and -1 and is dropped.
    for (const auto& x : a.clauses) {
      for (const auto& y : b.clauses) {
        std::vector<int> c = x;
        c.insert(c.end(), y.begin(), y.end());
        // The sorting comes first because std::unique removes only adjacent duplicates and the
        // binary search below needs sorted input.
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        bool tautology = false;
        for (int l : c) tautology = tautology || std::binary_search(c.begin(), c.end(), -l);
        if (!tautology) out.clauses.push_back(c);
      }
    }
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    const Made m = make(5);
    EXPECT_EQ(sorted(extract(m.g)), sorted(m.clauses)) << "round " << round;
    // Under codes: the same clauses, each literal l as 2l, -l as 2l + 1.
    Clauses codes = extract(m.g, CLG_CODES);
    // Turns codes back into literals: 6 is even and gives 3, 7 is odd and gives -(7 / 2) = -3.
    for (auto& c : codes)
      for (int& x : c) x = x % 2 == 0 ? x / 2 : -(x / 2);
    EXPECT_EQ(sorted(codes), sorted(m.clauses)) << "round " << round;
    // Frees the graphs of this round; m is not used afterwards.
    Clg_FreeAll();
  }
}

TEST_F(ClauseGraphTest, ProductSizesSaturate) {
  clause_graph g = Clg_MakeConjunction(Clg_MakeLiteral(1), Clg_MakeLiteral(2));
  // Each step squares the size: 2, 4, 16, 256, 65536, and the fifth would reach 2^32. The
  // remaining steps check that the limit holds once reached. Only the size is asked for, as the
  // clauses could never be listed.
  for (int i = 0; i < 40; ++i) g = Clg_MakeDisjunction(g, g);
  EXPECT_EQ(Clg_GetSize(g), INT_MAX);
}

TEST_F(ClauseGraphTest, BadKindIsAnInternalError) {
  // EXPECT_EXIT matches what the child writes to stderr, so the error stream is pointed there
  // inside the statement. The exit code expected here is 1.
  EXPECT_EXIT(
      {
        Clauses out;
        StreamMgr_set_error_stream(streams, stderr);
        Clg_Extract(env, Clg_MakeLiteral(1), 23, collect, &out);
      },
      ::testing::ExitedWithCode(1), "Clg_Extract: Bad extract type");
}

}  // namespace
