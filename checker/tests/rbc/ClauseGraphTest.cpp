// Clause graphs: sizes, NULL operands, extraction order, tautologies and
// duplicates, literal codes, and the internal error for a bad kind.
#include "checker/core/rbc/ClauseGraph.h"

#include "RbcTestEnv.h"

namespace {

using Clauses = std::vector<std::vector<int>>;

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
  EXPECT_EQ(extract(Clg_MakeLiteral(-3), CLG_CODES), (Clauses{{7}}));
  EXPECT_EQ(extract(Clg_MakeLiteral(3), CLG_CODES), (Clauses{{6}}));
  EXPECT_EQ(extract(Clg_MakeLiteral(-3), CLG_SIGNED), (Clauses{{-3}}));
  // Under codes, 3 and -3 are still complementary.
  EXPECT_EQ(extract(Clg_MakeDisjunction(Clg_MakeLiteral(3), Clg_MakeLiteral(-3)), CLG_CODES), Clauses{});
}

TEST_F(ClauseGraphTest, LongClausesGrowTheBuffer) {
  clause_graph g = Clg_MakeLiteral(1);
  for (int i = 2; i <= 600; ++i) g = Clg_MakeDisjunction(g, Clg_MakeLiteral(i));
  Clauses out = extract(g);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 600u);
}

TEST_F(ClauseGraphTest, ProductSizesSaturate) {
  clause_graph g = Clg_MakeConjunction(Clg_MakeLiteral(1), Clg_MakeLiteral(2));
  for (int i = 0; i < 40; ++i) g = Clg_MakeDisjunction(g, g);
  EXPECT_EQ(Clg_GetSize(g), INT_MAX);
}

TEST_F(ClauseGraphTest, BadKindIsAnInternalError) {
  EXPECT_EXIT(
      {
        Clauses out;
        StreamMgr_set_error_stream(streams, stderr);
        Clg_Extract(env, Clg_MakeLiteral(1), 23, collect, &out);
      },
      ::testing::ExitedWithCode(1), "Clg_Extract: Bad extract type");
}

}  // namespace
