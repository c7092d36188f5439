// The BE layer: connectives over circuits, variables and indices, CNF
// records (constants, duplicate literals, statistics, logging) and the
// literal conversions between BE and CNF numbering.
#include "checker/core/be/be.h"

#include "checker/core/rbc/rbc.h"
#include "checker/tests/rbc/RbcTestEnv.h"

namespace {

// Checks circuits by pointer: equal formulas must come back as the same be_ptr, so EXPECT_EQ on
// two pointers is a test of structure, not of logical equivalence. Each test gets a fresh manager
// on the RbcTestEnv environment and builds its formulas from the shared variables in x. The CNF
// tests convert such a formula, or fill a record by hand, then read the record back through its
// accessors and destroy it before the manager goes away.
class BeTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    be = Be_RbcManager_create(env, 6);
    // x[i] holds the variable of index i, so the numbers in the tests match the subscripts; x[0]
    // stays null and must not be used.
    for (int i = 1; i <= 4; ++i) x[i] = BeMgr_index_to_var(be, i);
  }
  void TearDown() override {
    // The manager was created on env, so it goes before the base class tears that down.
    Be_RbcManager_delete(be);
    RbcTestEnv::TearDown();
  }
  BeMgr* be = nullptr;
  be_ptr x[5] = {};
};

TEST_F(BeTest, ConnectivesAreSharedAndSimplified) {
  EXPECT_EQ(Be_not(be, Be_not(be, x[1])), x[1]);
  EXPECT_EQ(Be_and(be, x[1], x[2]), Be_and(be, x[2], x[1]));
  EXPECT_TRUE(Be_is_false(be, Be_and(be, x[1], Be_not(be, x[1]))));
  EXPECT_TRUE(Be_is_true(be, Be_or(be, x[1], Be_not(be, x[1]))));
  EXPECT_TRUE(Be_is_true(be, Be_implies(be, x[1], x[1])));
  EXPECT_TRUE(Be_is_false(be, Be_xor(be, x[3], x[3])));
  EXPECT_TRUE(Be_is_constant(be, Be_true(be)) && Be_is_constant(be, Be_false(be)));
  EXPECT_FALSE(Be_is_constant(be, x[1]));
  EXPECT_EQ(Be_ite(be, x[1], x[2], Be_not(be, x[2])), Be_iff(be, x[1], x[2]));
  EXPECT_EQ(Be_implies(be, x[1], x[2]), Be_or(be, Be_not(be, x[1]), x[2]));
  EXPECT_EQ(BeMgr_var_to_index(be, x[3]), 3);
  // The negation is looked through here, while a conjunction has no index and gives -1 below.
  EXPECT_EQ(Be_get_var_index(be, Be_not(be, x[3])), 3);
  EXPECT_EQ(BeMgr_var_to_index(be, Be_and(be, x[1], x[2])), -1);
  EXPECT_EQ(BeMgr_be_to_spec(be, x[1]), static_cast<void*>(x[1]));
  EXPECT_EQ(BeMgr_get_rbc_manager(be), BeMgr_get_spec_manager(be));
  BeMgr_reserve(be, 30);
  EXPECT_EQ(RbcManager_get_var_table_size(BeMgr_get_rbc_manager(be)), 30);
  // Index 40 lies past the 30 just reserved; asking twice must still give one and the same
  // variable.
  EXPECT_EQ(BeMgr_index_to_var(be, 40), BeMgr_index_to_var(be, 40));
  const std::string s = capture([&](std::FILE* o) { Be_dump_sexpr(be, Be_and(be, x[1], Be_not(be, x[2])), o); });
  EXPECT_EQ(s, "(AND X1 (NOT X2))");
}

TEST_F(BeTest, ShiftSubstAndInline) {
  // The two tables are inverse on logical 0..4 and physical 1..5; INT_MAX fills the slots without
  // a partner (logical 5, physical 0).
  int log2phy[6] = {1, 2, 3, 4, 5, INT_MAX};
  int phy2log[6] = {INT_MAX, 0, 1, 2, 3, 4};
  be_ptr f = Be_and(be, x[1], Be_not(be, x[2]));
  // Offsets apply to logical indices: x[1] is logical 0, moves to 2 and lands on physical 3, and
  // x[2] goes 1, 3, 4 in the same way.
  EXPECT_EQ(Be_logical_shift_vars(be, f, 2, log2phy, phy2log), Be_and(be, x[3], Be_not(be, x[4])));
  EXPECT_EQ(Be_logical_shift_vars(be, Be_true(be), 2, log2phy, phy2log), Be_true(be));
  // Entries are logical to logical: 0 becomes 3 (x[1] turns into x[4]) and 1 stays 1 (x[2] is
  // kept).
  int subst[6] = {3, 1, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  EXPECT_EQ(Be_logical_subst_vars(be, f, subst, log2phy, phy2log), Be_and(be, x[4], Be_not(be, x[2])));
  // The first conjunct defines x[1] as x[2] & x[3]. Inlining puts that definition in place of x[1]
  // in the second conjunct; with false the defining conjunct is dropped, with true it stays
  // conjoined.
  be_ptr g = Be_and(be, Be_iff(be, x[1], Be_and(be, x[2], x[3])), Be_or(be, x[1], x[4]));
  EXPECT_EQ(Be_inline(be, g, false), Be_or(be, Be_and(be, x[2], x[3]), x[4]));
  EXPECT_EQ(Be_apply_inlining(be, g, true),
            Be_and(be, Be_iff(be, x[1], Be_and(be, x[2], x[3])), Be_or(be, Be_and(be, x[2], x[3]), x[4])));
  EXPECT_EQ(Be_inline(be, Be_false(be), true), Be_false(be));
}

// Both constants report INT_MAX as formula literal, so only the clauses tell them apart: none for
// true, a single empty clause for false.
TEST_F(BeTest, CnfOfConstants) {
  BeCnf* t = Be_convert_to_cnf(be, Be_true(be), 1);
  EXPECT_EQ(BeCnf_get_formula_literal(t), INT_MAX);
  EXPECT_EQ(BeCnf_get_clauses_num(t), 0);
  EXPECT_EQ(BeCnf_get_original_problem(t), Be_true(be));
  BeCnf_destroy(t);
  BeCnf* f = Be_convert_to_cnf(be, Be_false(be), 1);
  EXPECT_EQ(BeCnf_get_formula_literal(f), INT_MAX);
  EXPECT_EQ(clauses_of(BeCnf_get_clauses(f)), (std::vector<std::vector<int>>{{}}));
  BeCnf_destroy(f);
}

TEST_F(BeTest, DuplicateLiteralsRemoved) {
  struct Case {
    std::vector<int> in;
    std::vector<int> out;
  };
  std::vector<Case> cases = {
      {{3, -5, 3, 7}, {3, -5, 7}}, {{3, 3}, {3}}, {{1, -1, 1, -1}, {1, -1}}, {{}, {}}, {{2, 4}, {2, 4}}};
  // A long clause, past the pairwise scan: the first occurrences, in order.
  Case long_clause;
  for (int v = 40; v >= 1; --v) long_clause.in.push_back(v % 3 == 0 ? -v : v);
  long_clause.out = long_clause.in;
  // Of these six only 6 is new, since multiples of three went in negated: 5, -6, 40 and 1 are
  // already there, so 46 literals shrink to 41.
  for (int v : {5, -6, 6, 40, 1, -6}) long_clause.in.push_back(v);
  long_clause.out.push_back(6);
  cases.push_back(long_clause);
  cases.push_back(long_clause);  // the marks of one long clause are gone by the next
  BeCnf* cnf = BeCnf_create(x[1]);
  for (const auto& k : cases) {
    // One extra slot holds the terminating 0, which also keeps the allocation non-empty for the
    // empty clause.
    auto* c = static_cast<int*>(std::malloc(sizeof(int) * (k.in.size() + 1)));
    for (size_t i = 0; i < k.in.size(); ++i) c[i] = k.in[i];
    c[k.in.size()] = 0;
    LinkedStack_push(BeCnf_get_clauses_list(cnf), c);
  }
  BeCnf_remove_duplicate_literals(cnf);
  std::vector<std::vector<int>> got = clauses_of(BeCnf_get_clauses_list(cnf));
  ASSERT_EQ(got.size(), cases.size());
  // Pushing puts the newest clause first, so the list reads back in reverse order of the cases.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[cases.size() - 1 - i], cases[i].out);
  BeCnf_destroy(cnf);
}

TEST_F(BeTest, StatisticsAndLogging) {
  ASSERT_TRUE(set_rbc2cnf_algorithm(env, RBC_CNF_TSEITIN));
  ASSERT_TRUE(set_verbose_level(env, 2));
  // Drains what was logged so far, so that the comparison below sees the conversion's messages
  // alone.
  err();
  BeCnf* cnf = Be_convert_to_cnf(be, Be_and(be, x[1], x[2]), 1);
  EXPECT_EQ(err(),
            "\nConverting the BE problem into CNF problem...\n"
            " Conversion returned maximum variable index = 5\n"
            " Length of list of clauses = 3\n"
            " Length of list of variables = 2\n");
  EXPECT_EQ(BeCnf_get_max_var_index(cnf), 5);
  EXPECT_EQ(BeCnf_get_formula_literal(cnf), 5);
  EXPECT_EQ(BeCnf_get_vars_num(cnf), 2);
  // The conjunction yields two clauses of two literals and one of three, hence 7 / 3 = 2.33.
  EXPECT_EQ(capture([&](std::FILE* o) { BeCnf_print_stats(cnf, o, "@"); }),
            "@ Clause number: 3\n@ Var number: 2\n@ Max var index: 5\n@ Average clause size: 2.33\n"
            "@ Max clause size: 3\n");
  BeCnf_destroy(cnf);
  BeCnf* empty = BeCnf_create(x[1]);
  // With no clauses the average must print as 0.00 rather than divide by zero.
  EXPECT_EQ(capture([&](std::FILE* o) { BeCnf_print_stats(empty, o, ""); }),
            " Clause number: 0\n Var number: 0\n Max var index: 0\n Average clause size: 0.00\n Max clause size: 0\n");
  BeCnf_destroy(empty);
}

TEST_F(BeTest, LiteralConversions) {
  ASSERT_TRUE(set_rbc2cnf_algorithm(env, RBC_CNF_TSEITIN));
  BeCnf* cnf = Be_convert_to_cnf(be, Be_and(be, x[1], Be_not(be, x[3])), 1);
  // The formula literal may carry a sign; the variable behind it is what the lookups need.
  const int node = std::abs(BeCnf_get_formula_literal(cnf));
  // A BE literal is the index plus one, since index 0 could not carry a sign: CNF variable 3
  // stands for index 3, which is literal 4. A variable that stands for a gate has no BE literal
  // and gives 0.
  EXPECT_EQ(Be_cnf_literal_to_be_literal(be, 3), 4);
  EXPECT_EQ(Be_cnf_literal_to_be_literal(be, -1), -2);
  EXPECT_EQ(Be_cnf_literal_to_be_literal(be, node), 0);
  EXPECT_EQ(Be_be_literal_to_cnf_literal(be, -4), -3);
  EXPECT_EQ(Be_be_literal_to_cnf_literal(be, 2), 1);
  EXPECT_EQ(Be_index_to_cnf_var(be, 2), 0);  // never converted
  EXPECT_EQ(Be_var_index_to_cnf_var(be, 3), 3);
  EXPECT_EQ(Be_cnf_literal_to_index(be, -7), 6);
  EXPECT_EQ(Be_index_to_literal(be, 6), 7);
  EXPECT_TRUE(Be_literal_is_positive(be, 2) && !Be_cnf_literal_is_positive(be, -2));
  EXPECT_EQ(Be_literal_negate(be, 2), -2);
  EXPECT_EQ(Be_cnf_literal_negate(be, -2), 2);
  LinkedStack* model = LinkedStack_create();
  // Literals travel as pointer-sized integers; going through intptr_t keeps the sign of -3.
  for (int l : {1, -3, node}) LinkedStack_push(model, reinterpret_cast<void*>(static_cast<intptr_t>(l)));
  LinkedStack* beModel = Be_cnf_model_to_be_model(be, model);
  EXPECT_EQ(ints_of(beModel), (std::vector<int>{2, -4}));  // node literal dropped; pushed in list order
  LinkedStack_destroy(beModel);
  LinkedStack_destroy(model);
  // Forgetting drops the gates' variables only: x[1] must keep its CNF variable, as the last
  // lookup shows.
  Be_cnf_forget_node_vars(be);
  EXPECT_EQ(Be_cnf_literal_to_be_literal(be, node), 0);
  EXPECT_EQ(Be_cnf_literal_to_be_literal(be, 1), 2);
  BeCnf_destroy(cnf);
}

}  // namespace
