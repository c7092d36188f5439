// Cone of influence over flattened models: cones of variables through
// assignments and constraints, bounded cones of expressions with their
// fixed-point flag, and the constants of formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/compileCone.h"
#include "checker/tests/compile/FlattenTestEnv.h"

namespace {

class ConeTest : public FlattenTestEnv {
 protected:
  Node* var(const char* name) { return dot(nullptr, atom(name)); }

  // "{a, b}" in set order.
  std::string text(Set_t set) {
    // The text follows the order of the set, so the tests check the order in which variables were
    // added as well as which ones are there.
    std::string out = "{";
    bool first = true;
    for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      out += (first ? "" : ", ") + wff(static_cast<Node*>(Set_get_member(set, it)));
      first = false;
    }
    return out + "}";
  }

  std::string cone_of(std::vector<const char*> names) {
    Set_t vars = Set_make_empty();
    // The set returned by each addition replaces the old one; later steps must use the returned
    // value.
    for (const char* n : names) vars = Set_add_member(vars, var(n));
    Set_t cone = Compile_get_vars_cone(symbols(), flat(), vars);
    std::string out = text(cone);
    // The text is a copy, so both sets can be released before it is returned.
    Set_release(cone);
    Set_release(vars);
    return out;
  }

  std::string expr_cone(Node* expr, int depth, bool* fixpoint = nullptr) {
    // A depth of -1 asks for the whole cone. The flag is optional, and callers that do not need it
    // leave the pointer null.
    Set_t cone = Compile_get_expr_cone(symbols(), flat(), expr, depth, fixpoint);
    std::string out = text(cone);
    Set_release(cone);
    return out;
  }
};

// Gives three separate groups: x reads y and y reads z through assignments, a and b are tied by
// INVAR, and u depends on nothing.
const char* const kChain =
    "MODULE main\nVAR x : 0..3; y : 0..3; z : 0..3; u : boolean; a : boolean; b : boolean;\n"
    "ASSIGN next(x) := y; next(y) := z;\nINVAR a = b\n";

TEST_F(ConeTest, VariableConesFollowAssignmentsAndConstraints) {
  ASSERT_EQ(flatten(kChain), 0) << err_text();
  struct Case {
    std::vector<const char*> vars;
    const char* cone;
  } cases[] = {
      {{"x"}, "{x, y, z}"},
      {{"z"}, "{z}"},
      {{"u"}, "{u}"},
      {{"a"}, "{a, b}"},
      {{"b"}, "{b, a}"},
      {{"u", "x"}, "{u, x, y, z}"},
  };
  // Assignments lead one way, so x reaches z but z reaches only itself. A constraint leads both
  // ways, so a and b find each other.
  for (const Case& c : cases) EXPECT_EQ(cone_of(c.vars), c.cone) << c.vars[0];
  EXPECT_EQ(CompileStatus_get_coi_init(env_), 1);
  // A second query reads the recorded cone.
  EXPECT_EQ(cone_of({"x"}), "{x, y, z}");
}

TEST_F(ConeTest, BoundedExpressionConesReportTheFixedPoint) {
  ASSERT_EQ(flatten(kChain), 0) << err_text();
  Node* x = var("x");
  // Starts as true, so the first check for false proves that the call wrote the flag.
  bool fixpoint = true;
  EXPECT_EQ(expr_cone(x, 0, &fixpoint), "{x}");
  EXPECT_FALSE(fixpoint);
  EXPECT_EQ(expr_cone(x, 1, &fixpoint), "{x, y}");
  EXPECT_FALSE(fixpoint);
  EXPECT_EQ(expr_cone(x, 2, &fixpoint), "{x, y, z}");
  EXPECT_FALSE(fixpoint) << "the last step still added z";
  // The third step from x finds nothing beyond z, and only such an empty step reports the fixed
  // point.
  EXPECT_EQ(expr_cone(x, 3, &fixpoint), "{x, y, z}");
  EXPECT_TRUE(fixpoint);
  EXPECT_EQ(expr_cone(x, -1), "{x, y, z}");
  EXPECT_EQ(expr_cone(op(AND, var("u"), var("a")), -1), "{u, a, b}");
}

TEST_F(ConeTest, ConstantsOfFormulas) {
  ASSERT_EQ(flatten("MODULE main\nVAR s : {on, off}; y : 0..7;\nDEFINE d := s = off;\n"), 0) << err_text();
  auto constants = [&](Node* e) {
    Set_t set = Compile_get_expr_constants(symbols(), e, nullptr);
    std::string out = text(set);
    Set_release(set);
    return out;
  };
  Node* on = atom("on");
  // Only constants written in the formula count: 3 is found, while the bounds 0 and 7 of y are
  // not.
  EXPECT_EQ(constants(op(OR, op(EQUAL, var("s"), on), op(GT, var("y"), num(3)))), "{on, 3}");
  // The define is looked through: d stands for s = off, which yields off.
  EXPECT_EQ(constants(var("d")), "{off}");
  EXPECT_EQ(constants(var("y")), "{}");
  EXPECT_EQ(constants(nullptr), "{}");
}

}  // namespace
