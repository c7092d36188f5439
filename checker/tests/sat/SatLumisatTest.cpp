// The SAT interface over the LumiSat adapter: solver names and factories,
// groups and the permanent group, constants, assumptions and conflicts,
// models, branching controls, and interpolants checked by brute force.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "FakeBeCnf.h"
#include "SatTestEnv.h"
#include "checker/core/sat/solvers/SatLumisat.h"
#include "satsolver/Cdcl.h"

namespace {

// Keeps the given order and stores each number in the element pointer itself, so the caller frees
// the result with Olist_destroy alone. An empty list is valid and stands for choosing no group.
Olist* groupList(std::initializer_list<int> groups) {
  Olist* l = Olist_create();
  for (int g : groups) Olist_append(l, SatSolver_int_to_ptr(g));
  return l;
}

// Pushing reverses the order: {-1, 9} ends with 9 on top. The numbers sit in the element pointers,
// so LinkedStack_destroy is all the caller owes.
LinkedStack* intStack(const std::vector<int>& values) {
  LinkedStack* s = LinkedStack_create();
  for (int v : values) LinkedStack_push(s, SatSolver_int_to_ptr(v));
  return s;
}

using SatNames = SatTestEnv;

TEST_F(SatNames, AvailableSolversAndNormalisation) {
  char* names = Sat_get_available_solvers();
  EXPECT_STREQ(names, "LumiSat ");
  // The list of names belongs to the caller, unlike the normalised names below, which are not
  // freed.
  std::free(names);
  EXPECT_STREQ(Sat_normalize_solver_name("lumisat"), "LumiSat");
  EXPECT_STREQ(Sat_normalize_solver_name("LUMISAT"), "LumiSat");
  EXPECT_EQ(Sat_normalize_solver_name("Chaffel"), nullptr);
  EXPECT_EQ(Sat_normalize_solver_name(nullptr), nullptr);
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  Sat_print_available_solvers(f);
  // The stream must be closed before buf is read: open_memstream settles the pointer and the
  // length only on a flush or close.
  std::fclose(f);
  EXPECT_STREQ(buf, "The available SAT solvers are: LumiSat \n");
  std::free(buf);
}

TEST_F(SatNames, FactoriesCreateByNameAndLog) {
  ASSERT_TRUE(set_verbose_level(env, 1));
  // Drops what has been captured so far, so that the exact comparisons below see only the messages
  // of the step before them.
  err();
  SatSolver* s = Sat_create_solver(env, "lumisat");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(SatSolver_get_name(s), "LumiSat");
  // The creation messages repeat the spelling of the caller, while the name and the later messages
  // use the normalised one.
  EXPECT_EQ(err(), "Creating a SAT solver instance 'lumisat' ...\nCreated an SAT solver instance 'lumisat'\n");
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SATISFIABLE);
  // The time differs from run to run, so only its form is checked: six digits after the point.
  // MatchesRegex must match the whole text, so an extra message would fail too.
  EXPECT_THAT(err(), ::testing::MatchesRegex("Invoking solver 'LumiSat'...\nSolver 'LumiSat' returned after "
                                             "[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9] secs \n"));
  SatSolver_destroy(s);
  EXPECT_EQ(err(), "Destroying a SAT solver instance 'LumiSat'\nDone\n");
  // An unknown name yields null and a logged failure, not an exit.
  for (const char* bad : {"Chaffel", "Quillsat"}) {
    EXPECT_EQ(Sat_create_inc_solver(env, bad), nullptr);
    EXPECT_EQ(err(), std::string("Creating an incremental SAT solver instance '") + bad + "'...\nFailed: '" + bad +
                         "' is not available\n");
  }
  SatIncSolver* p = Sat_create_inc_proof_solver(env, "LumiSat");
  ASSERT_NE(p, nullptr);
  // The core handle of a proof solver is expected to be odd: its lowest bit carries a mark, so the
  // value is not a plain aligned address.
  EXPECT_TRUE((reinterpret_cast<uintptr_t>(static_cast<SatLumisat*>(p)->core()) & 1u) != 0);
  SatIncSolver_destroy(p);
}

// Gives each test a fresh proof solver, so groups, marks and interpolation groups never carry over
// from one test to the next. Tests that need a second solver create and destroy it themselves.
class SatAdapter : public SatTestEnv {
 protected:
  void SetUp() override {
    SatTestEnv::SetUp();
    s = Sat_create_inc_proof_solver(env, "LumiSat");
  }
  void TearDown() override {
    // The solver was made from env, so it goes before the base class tears down. The pointer is
    // null if creation failed.
    if (s != nullptr) SatIncSolver_destroy(s);
    SatTestEnv::TearDown();
  }
  // The cast is unchecked; it holds because s is created under the name of this adapter.
  SatLumisat* lumi() { return static_cast<SatLumisat*>(s); }
  SatIncSolver* s = nullptr;
};

TEST_F(SatAdapter, PermanentGroupStaysFirst) {
  EXPECT_EQ(SatSolver_get_permanent_group(s), -1);
  SatSolverGroup g1 = SatIncSolver_create_group(s);
  SatSolverGroup g2 = SatIncSolver_create_group(s);
  EXPECT_GT(g1, 0);
  EXPECT_NE(g1, g2);
  SatIncSolver_destroy_group(s, g1);
  SatIncSolver_move_to_permanent_and_destroy_group(s, g2);
  EXPECT_EQ(SatSolver_get_permanent_group(s), -1);
  // Both created groups are gone, one destroyed and one moved, so only the permanent entry is
  // left.
  EXPECT_EQ(Olist_get_size(s->existingGroups), 1);
}

TEST_F(SatAdapter, ConstantsAreMarksNotClauses) {
  FakeCnf t = FakeCnf::constantTrue();
  FakeCnf f = FakeCnf::constantFalse();
  SatSolver_add(s, t.cnf(), -1);
  // Adding a CNF brings in its clauses but does not assert its formula. Even the false constant
  // therefore leaves the solver satisfiable and without variables; only set_polarity makes the
  // constant count.
  SatSolver_add(s, f.cnf(), -1);
  EXPECT_EQ(Cdcl_num_vars(lumi()->core()), 0);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SATISFIABLE);
  EXPECT_EQ(LinkedStack_get_size(SatSolver_get_model(s)), 0);

  SatSolver_set_polarity(s, t.cnf(), 1, -1);  // only logs
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SATISFIABLE);

  SatSolverGroup g = SatIncSolver_create_group(s);
  SatSolver_set_polarity(s, t.cnf(), -1, g);  // the true constant negated: false
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSATISFIABLE);
  // Lists the permanent group only, so the false mark on g does not apply.
  Olist* without = groupList({-1});
  EXPECT_EQ(SatIncSolver_solve_groups(s, without), SAT_RESULT_SATISFIABLE);
  Olist* withG = groupList({g});
  // Here the list names the groups to leave out, so the same list that makes solve_groups fail
  // makes this call succeed.
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, withG), SAT_RESULT_SATISFIABLE);
  EXPECT_EQ(SatIncSolver_solve_groups(s, withG), SAT_RESULT_UNSATISFIABLE);

  SatSolverGroup h = SatIncSolver_create_group(s);
  SatSolver_set_polarity(s, f.cnf(), 1, h);
  SatIncSolver_destroy_group(s, h);  // clears its mark
  SatIncSolver_move_to_permanent_and_destroy_group(s, g);  // marks the permanent group
  // The list still names only the permanent group, as in the satisfiable solve above; the answer
  // changes because the mark of g has moved there.
  EXPECT_EQ(SatIncSolver_solve_groups(s, without), SAT_RESULT_UNSATISFIABLE);
  Olist_destroy(without);
  Olist_destroy(withG);
}

// A pause asked for a solve that a false constant answers at once ends
// with that solve: the solves after the constant's group is gone never
// pause (on random clauses at the threshold ratio, which take restarts).
TEST_F(SatAdapter, APauseForASolveAnsweredByAConstantEndsWithIt) {
  FakeCnf f = FakeCnf::constantFalse();
  std::mt19937 rng(5);
  const int vars = 150;
  // n random clauses of three literals, each ended by 0, added for good.
  auto add_random_clauses = [&](int n) {
    std::vector<int> clauses;
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < 3; j++) {
        const int v = 1 + static_cast<int>(rng() % vars);
        clauses.push_back(rng() % 2 != 0 ? v : -v);
      }
      // The closing 0 is part of the data: the length passed on counts it, so 630 clauses make 630
      // * 4 = 2520 numbers.
      clauses.push_back(0);
    }
    SatSolver_add_clauses(s, clauses.data(), clauses.size(), SatSolver_get_permanent_group(s));
  };
  // 630 clauses over 150 variables are 4.2 per variable. Each round adds 10, so the last round
  // searches 660 clauses, or 4.4 per variable.
  add_random_clauses(630);
  for (int round = 0; round < 4; round++) {
    SatSolverGroup h = SatIncSolver_create_group(s);
    SatSolver_set_polarity(s, f.cnf(), 1, h);
    // The pause is requested while h holds the false constant, so the solve it was meant for ends
    // without a search and cannot use it up.
    SatSolver_pause_after_conflicts(s, 0);
    EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSATISFIABLE) << round;
    // Without this the constant would answer the next solve as well, and no search would run that
    // could show a leftover pause.
    SatIncSolver_destroy_group(s, h);
    const int answer = SatSolver_solve_all_groups(s);
    // Which of the two answers comes out does not matter; any third value means that the solve
    // stopped early.
    EXPECT_TRUE(answer == SAT_RESULT_SATISFIABLE || answer == SAT_RESULT_UNSATISFIABLE) << round << ": " << answer;
    add_random_clauses(10);  // more clauses for the next round's search
  }
}

TEST_F(SatAdapter, GroupsSwitchClausesOnAndOff) {
  FakeCnf x(5, {});  // the CNF of the variable 5: no clauses, formula literal 5
  SatSolverGroup g = SatIncSolver_create_group(s);
  SatSolver_add(s, x.cnf(), g);
  // Asserts the literal 5 within g. The add before it brought no clauses, so this is what forces 5
  // to be true.
  SatSolver_set_polarity(s, x.cnf(), 1, g);
  Olist* onlyG = groupList({g});
  Olist* none = groupList({});
  ASSERT_EQ(SatIncSolver_solve_groups(s, onlyG), SAT_RESULT_SATISFIABLE);
  EXPECT_TRUE(literals(SatSolver_get_model(s)).count(5));
  ASSERT_EQ(SatIncSolver_solve_groups(s, none), SAT_RESULT_SATISFIABLE);
  EXPECT_TRUE(literals(SatSolver_get_model(s)).count(-5));  // free, decided negative
  FakeCnf notX(5, {});
  SatSolverGroup h = SatIncSolver_create_group(s);
  SatSolver_set_polarity(s, notX.cnf(), -1, h);
  // Both groups are active here, g asking for 5 and h for -5, so they contradict each other.
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSATISFIABLE);
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SATISFIABLE);
  SatIncSolver_move_to_permanent_and_destroy_group(s, h);
  // No group is listed, yet -5 must still hold: the move has made it permanent. That is also why
  // assuming 5 fails below.
  EXPECT_EQ(SatIncSolver_solve_groups(s, none), SAT_RESULT_SATISFIABLE);
  EXPECT_TRUE(literals(SatSolver_get_model(s)).count(-5));
  LinkedStack* assume = intStack({5});
  EXPECT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_RESULT_UNSATISFIABLE);
  LinkedStack_destroy(assume);
  Olist_destroy(onlyG);
  Olist_destroy(none);
}

TEST_F(SatAdapter, ModelsListOnlyCnfVariablesAndAreCachedPerSolve) {
  FakeCnf c(7, {{-7, 1, 2}, {7, -1}, {7, -2}});  // 7 <-> (1 or 2)
  SatSolverGroup g = SatIncSolver_create_group(s);
  SatSolver_add(s, c.cnf(), g);
  SatSolver_set_polarity(s, c.cnf(), 1, g);
  // Neither this interpolation group nor g may show up in the model: the set checked below names
  // CNF variables only.
  SatSolver_new_itp_group(s);
  LinkedStack* assume = intStack({-1, 9});  // 9 is first seen here
  // With 7 asserted and 1 assumed false, the clause {-7, 1, 2} leaves only 2 to be true, so an
  // answer exists.
  ASSERT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_RESULT_SATISFIABLE);
  LinkedStack* model = SatSolver_get_model(s);
  // The same pointer must come back: the solver builds the list once per solve and keeps it, so
  // the test does not destroy it.
  EXPECT_EQ(SatSolver_get_model(s), model);
  std::set<int> vars;
  for (int l : literals(model)) vars.insert(std::abs(l));
  EXPECT_EQ(vars, (std::set<int>{1, 2, 7, 9}));
  // The highest solver variable comes first.
  EXPECT_EQ(SatSolver_ptr_to_int(LinkedStack_top(model)), 9);
  // The vector of literals is the list, element by element.
  auto listed = [](LinkedStack* list) {
    std::vector<int> out;
    for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
      out.push_back(static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
    }
    return out;
  };
  EXPECT_EQ(SatSolver_get_model_literals(s), listed(model));
  Olist* groups = groupList({g});
  // A new solve outdates model, so from here on the list is requested again instead of reusing
  // that pointer.
  ASSERT_EQ(SatIncSolver_solve_groups(s, groups), SAT_RESULT_SATISFIABLE);
  // Made again for the new solve (7 now true), before or after the list.
  EXPECT_EQ(std::count(SatSolver_get_model_literals(s).begin(), SatSolver_get_model_literals(s).end(), 7), 1);
  EXPECT_TRUE(literals(SatSolver_get_model(s)).count(7));
  EXPECT_EQ(SatSolver_get_model_literals(s), listed(SatSolver_get_model(s)));
  Olist_destroy(groups);
  LinkedStack_destroy(assume);
}

TEST_F(SatAdapter, ConflictsNameTheFailedAssumptions) {
  FakeCnf c(0, {{1, 2}, {-2, 3}});
  SatSolver_add(s, c.cnf(), -1);
  // -1 forces 2 through the first clause, and 2 forces 3 through the second, against -3. The
  // literal 4 occurs in no clause, so it must not be blamed.
  LinkedStack* assume = intStack({4, -1, -3});
  ASSERT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_RESULT_UNSATISFIABLE);
  std::set<int> failed = literals(SatSolver_get_conflicts(s));
  EXPECT_FALSE(failed.empty());
  // Checks only that nothing unrelated is named; the conflict need not list both literals.
  for (int l : failed) EXPECT_TRUE(l == -1 || l == -3) << l;
  // As with the model, repeated calls must return the one list kept for this solve.
  EXPECT_EQ(SatSolver_get_conflicts(s), SatSolver_get_conflicts(s));
  LinkedStack_destroy(assume);
}

// Every group's clauses hold under the assumptions (a destroyed group's no
// longer), and an unsatisfiable group answers at once.
TEST_F(SatAdapter, SolvingEveryGroupUnderAssumptionsKeepsTheGroupsClauses) {
  FakeCnf c(0, {{1, 2}, {-2, 3}});
  SatSolver_add(s, c.cnf(), SatSolver_get_permanent_group(s));
  const SatSolverGroup g = SatIncSolver_create_group(s);
  // With -3 active, {-2, 3} forces -2 and then {1, 2} forces 1. That is why assuming -1 fails, and
  // why each model below must hold 1, -2 and -3.
  FakeCnf notThree(0, {{-3}});
  SatSolver_add(s, notThree.cnf(), g);
  const struct {
    std::vector<int> assumed;
    // The answer expected from both ways of passing the assumptions. In the last case 4 occurs in
    // no clause, yet it must still appear in the model as assumed.
    SatSolverResult answer;
  } cases[] = {{{}, SAT_RESULT_SATISFIABLE}, {{-1}, SAT_RESULT_UNSATISFIABLE}, {{4, 1}, SAT_RESULT_SATISFIABLE}};
  // The same through the call that takes its assumptions as a stack.
  const auto by_stack = [this](const std::vector<int>& assumed) {
    LinkedStack* stack = intStack(assumed);
    const SatSolverResult answer = SatSolver_solve_all_groups_assume(s, stack);
    // The stack stays with the caller, so it is destroyed after each solve, before the model is
    // read.
    LinkedStack_destroy(stack);
    return answer;
  };
  for (const bool stacked : {false, true}) {
    const auto solve = [&](const std::vector<int>& assumed) {
      return stacked ? by_stack(assumed) : SatSolver_solve_all_groups_under(s, assumed);
    };
    for (const auto& k : cases) {
      const SatSolverResult answer = solve(k.assumed);
      EXPECT_EQ(answer, k.answer) << k.assumed.size() << " stacked " << stacked;
      if (answer != SAT_RESULT_SATISFIABLE) continue;
      const std::set<int> model = literals(SatSolver_get_model(s));
      EXPECT_TRUE(model.count(-3) && model.count(1) && model.count(-2)) << stacked;
      for (const int l : k.assumed) EXPECT_TRUE(model.count(l)) << l;
    }
  }
  // Takes -3 away, so assuming -1 becomes possible: it forces 2 and then 3, and the model must
  // contain 3.
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(SatSolver_solve_all_groups_under(s, {-1}), SAT_RESULT_SATISFIABLE);
  EXPECT_TRUE(literals(SatSolver_get_model(s)).count(3));
  EXPECT_EQ(by_stack({-1}), SAT_RESULT_SATISFIABLE);
  FakeCnf falsum = FakeCnf::constantFalse();
  const SatSolverGroup h = SatIncSolver_create_group(s);
  // Solving every group now includes h with its false constant, so even an empty list of
  // assumptions is unsatisfiable.
  SatSolver_set_polarity(s, falsum.cnf(), 1, h);
  EXPECT_EQ(SatSolver_solve_all_groups_under(s, {}), SAT_RESULT_UNSATISFIABLE);
  EXPECT_EQ(by_stack({}), SAT_RESULT_UNSATISFIABLE);
}

TEST_F(SatAdapter, ClauseBufferGrowth) {
  // The expected sizes follow twice the old size plus one: 10, then 21, then 43. They are compared
  // exactly, so a change of the growth rule needs new numbers here.
  EXPECT_EQ(lumi()->clauseBufferCapacity(), 10u);
  FakeCnf six(0, {{1, 2, 3, 4, 5, 6}});
  SatSolver_add(s, six.cnf(), -1);
  EXPECT_EQ(lumi()->clauseBufferCapacity(), 21u);
  FakeCnf seventeen(0, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}});
  SatSolver_add(s, seventeen.cnf(), -1);
  EXPECT_EQ(lumi()->clauseBufferCapacity(), 43u);
}

TEST_F(SatAdapter, BranchingControls) {
  LinkedStack* vars = intStack({42});
  SatSolver_set_preferred_variables(s, vars);
  // A positive preferred entry that no clause mentions creates no solver variable; a negated one
  // does, as the next test shows.
  EXPECT_EQ(Cdcl_num_vars(lumi()->core()), 0);
  LinkedStack_destroy(vars);
  // Setting the random mode also changes the polarity mode: 0 gives 2 and 0.5 gives 3. A later
  // set_polarity_mode replaces that value.
  SatSolver_set_random_mode(s, 0);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), 2);
  SatSolver_set_random_mode(s, 0.5);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), 3);
  SatSolver_set_polarity_mode(s, 0);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), 0);
}

// Preferred variables decided by activity, false first; an entry -v asks
// for v decided true first, and gives v a solver variable even where no
// clause reads it (its model value is then its first value, not left out).
TEST_F(SatAdapter, ANegatedPreferredEntryIsDecidedTrueFirst) {
  // Deciding 1 false and 2 true already satisfies this clause. The variable 3 is in no clause, so
  // finding it in the model shows that its preferred entry alone gave it a solver variable.
  FakeCnf c(0, {{1, 2, 4}});
  SatSolver_add(s, c.cnf(), -1);
  SatSolver_set_preferred_off_by_activity(s, true);
  LinkedStack* vars = intStack({1, -2, -3});
  SatSolver_set_preferred_variables(s, vars);
  LinkedStack_destroy(vars);
  ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SATISFIABLE);
  const std::set<int> model = literals(SatSolver_get_model(s));
  EXPECT_TRUE(model.count(-1));
  EXPECT_TRUE(model.count(2));
  EXPECT_TRUE(model.count(3));
}

TEST_F(SatAdapter, FalseConstantWithInterpolationAddsAClause) {
  FakeCnf f = FakeCnf::constantFalse();
  SatSolverGroup g = SatIncSolver_create_group(s);
  // Must be opened before the constant is asserted: with an interpolation group present, the false
  // constant goes to the core as a clause instead of a mark on g.
  SatSolverGroup v = SatSolver_new_itp_group(s);
  SatSolver_set_polarity(s, f.cnf(), 1, g);  // the clause (g, v)
  // No mark was made, so the unsatisfiable answer below has to come from the core itself.
  EXPECT_TRUE(Olist_is_empty(s->unsatisfiableGroups));
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSATISFIABLE);
  Olist* none = groupList({});
  // Leaving g out switches its clause off, just as it would disable a mark.
  EXPECT_EQ(SatIncSolver_solve_groups(s, none), SAT_RESULT_SATISFIABLE);
  Olist_destroy(none);
  (void)v;
}

// Expressions built by the interpolation callbacks, evaluated afterwards.
struct Expr {
  enum Kind { kFalse, kTrue, kAnd, kOr, kNot, kVar } kind;
  // a and b are zero-based places in ExprPool::nodes, with -1 for an operand that is not used;
  // kNot reads only a. var is a CNF variable and is read only for kVar.
  int a = -1, b = -1, var = 0;
};
// Holds the nodes of one extraction. Operands are referred to by index because push_back may move
// the nodes. A node is added after its operands, so their indices are lower than its own and eval
// comes to an end.
struct ExprPool {
  std::vector<Expr> nodes;
  // Must be set before an extraction starts, since the callback for variables reads it; it has no
  // default.
  SatSolver* solver;
  void* add(Expr e) {
    nodes.push_back(e);
    // The handle is the index plus one: the first node gets 1, so no valid node looks like a null
    // pointer. The function id takes the one off again.
    return SatSolver_int_to_ptr(static_cast<long>(nodes.size()));
  }
  static int id(void* p) { return static_cast<int>(SatSolver_ptr_to_int(p)) - 1; }
  // Adds to used only the variables it reaches, and && and || may skip an operand. Over all
  // assignments, though, each variable that can change the result is reached at least once. A
  // variable missing from value makes at() throw.
  bool eval(int n, const std::map<int, bool>& value, std::set<int>& used) const {
    const Expr& e = nodes[static_cast<size_t>(n)];
    switch (e.kind) {
      case Expr::kFalse:
        return false;
      case Expr::kTrue:
        return true;
      case Expr::kAnd:
        return eval(e.a, value, used) && eval(e.b, value, used);
      case Expr::kOr:
        return eval(e.a, value, used) || eval(e.b, value, used);
      case Expr::kNot:
        return !eval(e.a, value, used);
      case Expr::kVar:
        used.insert(e.var);
        return value.at(e.var);
    }
    return false;
  }
};

// The lambdas capture nothing, so they convert to plain function pointers; the pool arrives
// through the user pointer u instead. Operands arrive as handles from earlier callbacks and are
// turned into indices before being stored.
SatItpCallbacks exprCallbacks() {
  SatItpCallbacks cb;
  cb.make_false = [](void* u) { return static_cast<ExprPool*>(u)->add({Expr::kFalse}); };
  cb.make_true = [](void* u) { return static_cast<ExprPool*>(u)->add({Expr::kTrue}); };
  cb.make_and = [](void* a, void* b, void* u) {
    return static_cast<ExprPool*>(u)->add({Expr::kAnd, ExprPool::id(a), ExprPool::id(b)});
  };
  cb.make_or = [](void* a, void* b, void* u) {
    return static_cast<ExprPool*>(u)->add({Expr::kOr, ExprPool::id(a), ExprPool::id(b)});
  };
  cb.make_not = [](void* a, void* u) { return static_cast<ExprPool*>(u)->add({Expr::kNot, ExprPool::id(a)}); };
  cb.make_var = [](int v, void* u) {
    auto* pool = static_cast<ExprPool*>(u);
    // The core passes its own variable number. It is translated to the CNF variable here, because
    // eval and the check for shared variables work with CNF numbers.
    return pool->add({Expr::kVar, -1, -1, SatSolver_get_cnf_var(pool->solver, v)});
  };
  return cb;
}

// True for an empty cnf, false as soon as a clause has no true literal. The assignment must cover
// each variable that is looked up, or at() throws.
bool satisfies(const std::vector<std::vector<int>>& cnf, const std::map<int, bool>& value) {
  for (const auto& c : cnf) {
    bool sat = false;
    for (int l : c) sat = sat || value.at(std::abs(l)) == (l > 0);
    if (!sat) return false;
  }
  return true;
}

// For random A and B with A and B contradictory: A implies I, I and B are
// contradictory, and I speaks only of variables shared by A and B.
TEST_F(SatAdapter, InterpolantsSeparateAFromB) {
  std::mt19937 rng(17);
  const int vars = 7;
  int checked = 0;
  // Stops after 25 contradictory pairs or 300 rounds. Satisfiable pairs have no interpolant and do
  // not count towards the 25.
  for (int round = 0; round < 300 && checked < 25; round++) {
    std::vector<std::vector<int>> a, b;
    for (auto* part : {&a, &b})
      for (int i = 0; i < 16; i++) {
        std::vector<int> c;
        for (int k = 0; k < 3; k++) {
          int v = 1 + static_cast<int>(rng() % vars);
          c.push_back(rng() % 2 ? v : -v);
        }
        part->push_back(c);
      }
    SatIncSolver* solver = Sat_create_inc_proof_solver(env, "LumiSat");
    SatSolverGroup groups[2];
    for (int side = 0; side < 2; side++) {
      // Opened before the clauses of its side are added, since that order is what assigns them to
      // it. All of them go to the same permanent group, so the sides differ only in their
      // interpolation group.
      groups[side] = SatSolver_new_itp_group(solver);
      for (const auto& c : side == 0 ? a : b) {
        std::vector<int> lits(c);
        FakeCnf cnf(0, {});
        auto* stored = new int[lits.size() + 1];
        for (size_t i = 0; i < lits.size(); i++) stored[i] = lits[i];
        stored[lits.size()] = 0;
        LinkedStack_push(cnf.clauses, stored);
        cnf.storage.emplace_back(stored);
        SatSolver_add(solver, cnf.cnf(), SatSolver_get_permanent_group(solver));
      }
    }
    if (SatSolver_solve_all_groups(solver) != SAT_RESULT_UNSATISFIABLE) {
      SatIncSolver_destroy(solver);
      continue;
    }
    checked++;
    ExprPool pool;
    pool.solver = solver;
    SatItpCallbacks cb = exprCallbacks();
    // The count 1 with the address of groups[0] names just the first group, so a is the A side and
    // b the B side.
    void* itp = SatSolver_extract_interpolant(solver, 1, &groups[0], &cb, &pool);
    ASSERT_NE(itp, nullptr);
    std::set<int> varsA, varsB;
    for (const auto& c : a)
      for (int l : c) varsA.insert(std::abs(l));
    for (const auto& c : b)
      for (int l : c) varsB.insert(std::abs(l));
    // Goes through all 2^7 = 128 assignments, so both implications are decided completely and not
    // sampled.
    for (uint32_t m = 0; m < (1u << vars); m++) {
      std::map<int, bool> value;
      for (int v = 1; v <= vars; v++) value[v] = ((m >> (v - 1)) & 1) != 0;
      std::set<int> used;
      bool i = pool.eval(ExprPool::id(itp), value, used);
      if (satisfies(a, value)) {
        EXPECT_TRUE(i) << "A does not imply the interpolant, round " << round;
      }
      if (satisfies(b, value)) {
        EXPECT_FALSE(i) << "the interpolant meets B, round " << round;
      }
      for (int v : used) EXPECT_TRUE(varsA.count(v) && varsB.count(v)) << "variable " << v << " is not shared";
    }
    // Every group on the A side: B is empty, so the interpolant is false;
    // no group on the A side: A is empty, so it is true. Neither names a variable.
    for (int listed : {2, 0}) {
      ExprPool extreme;
      extreme.solver = solver;
      // The same refutation is used again with both groups or none on the A side; a fresh pool
      // keeps its handles apart from those of the first interpolant.
      void* e = SatSolver_extract_interpolant(solver, listed, groups, &cb, &extreme);
      std::set<int> used;
      std::map<int, bool> anyValue;
      // One assignment is enough, because the expression must be constant; used then confirms that
      // no variable was read.
      for (int v = 1; v <= vars; v++) anyValue[v] = false;
      EXPECT_EQ(extreme.eval(ExprPool::id(e), anyValue, used), listed == 0);
      EXPECT_TRUE(used.empty());
    }
    SatIncSolver_destroy(solver);
  }
  // Keeps the test from passing without having examined a fair number of interpolants.
  EXPECT_GE(checked, 10);
}

// Overrides only the handling of preferred variables, with empty bodies; every other operation
// stays that of the base class, which the death test below relies on.
class AbstractOnly : public SatSolver {
 public:
  explicit AbstractOnly(PellumEnv* env) : SatSolver(env, nullptr) {}
  void set_preferred_variables(LinkedStack*) override {}
  void clear_preferred_variables() override {}
};

using SatAbstractDeathTest = SatTestEnv;

TEST_F(SatAbstractDeathTest, AbstractOperationsAreInternalErrors) {
  FakeCnf x(3, {});
  // The block runs in a child process, which must end with code 4 inside SatSolver_add; s is
  // therefore never deleted. The pattern accepts any line number, so edits to the solver source do
  // not break it.
  EXPECT_EXIT(
      {
        auto* s = new AbstractOnly(env);
        EXPECT_STREQ(SatSolver_get_name(s), "Unknown");
        SatSolver_add(s, x.cnf(), -1);
      },
      ::testing::ExitedWithCode(4), "core/sat/SatSolver:[0-9]+:sat_solver_add: reached invalid code");
}

}  // namespace
