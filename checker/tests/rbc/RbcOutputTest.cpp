// Printers: s-expressions and infix text of small formulas, the daVinci term
// of a variable, shared vertices printed once by the graph printers, and
// balanced brackets on random formulas.
#include <random>

#include "RbcTestEnv.h"

namespace {

// Fixture whose helpers run one printer each into a stream supplied by `capture` and return the
// text, so that whole outputs can be compared as strings. `x[i]` holds the variable with index i;
// slot 0 stays null and isn't used.
class RbcOutputTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    m = RbcManager_create(env, 4);
    for (int i = 1; i <= 3; ++i) x[i] = RbcManager_get_var(m, i);
  }
  void TearDown() override {
    RbcManager_destroy(m);
    RbcTestEnv::TearDown();
  }
  std::string sexpr(Rbc* f) { return capture([&](std::FILE* o) { RbcManager_output_sexpr(m, f, o); }); }
  std::string infix(Rbc* f) { return capture([&](std::FILE* o) { RbcManager_output_infix(m, f, o); }); }
  std::string davinci(Rbc* f) { return capture([&](std::FILE* o) { RbcManager_output_davinci(m, f, o); }); }
  std::string gdl(Rbc* f) { return capture([&](std::FILE* o) { RbcManager_output_gdl(m, f, o); }); }

  RbcManager* m = nullptr;
  Rbc* x[4] = {};
};

// The expected text shows the stored circuit, not the formula as it was built. In the fifth case
// the disjunction of `ab` and x3 is the negation of (not x3 and not ab), with x3 first because it
// is older, and the equivalence moves that negation to the front. Both printers write the shared
// `ab` out in full each time it occurs. Spaces count too, as in "<->X2" and " TRUE ".
TEST_F(RbcOutputTest, SexprAndInfix) {
  Rbc* n2 = RbcManager_make_not(m, x[2]);
  struct Case {
    Rbc* f;
    const char* sexpr;
    const char* infix;
  };
  Rbc* ab = RbcManager_make_and(m, x[1], n2, 0);
  const std::vector<Case> cases = {
      {ab, "(AND X1 (NOT X2))", "(X1 & (!X2))"},
      {RbcManager_make_not(m, x[3]), "(NOT X3)", "(!X3)"},
      {RbcManager_make_iff(m, x[1], x[2], 0), "(IFF X1 X2)", "(X1 <->X2)"},
      {RbcManager_make_ite(m, x[1], x[2], x[3], 0), "(ITE X1 X2 X3)", "(X1 ? X2 : X3)"},
      {RbcManager_make_iff(m, ab, RbcManager_make_or(m, ab, x[3], 0), 0),
       "(NOT (IFF (AND X1 (NOT X2)) (AND (NOT X3) (NOT (AND X1 (NOT X2))))))",
       "(!((X1 & (!X2)) <->((!X3) & (!(X1 & (!X2))))))"},
      {RbcManager_get_true(m), "TRUE", " TRUE "},
      {RbcManager_get_false(m), "(NOT TRUE)", "(! TRUE )"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(sexpr(k.f), k.sexpr);
    EXPECT_EQ(infix(k.f), k.infix);
  }
}

// Even a lone variable is wrapped in an artificial "root" node and reached by an edge of its own,
// so the term has the same outer shape for every root.
TEST_F(RbcOutputTest, DavinciOfAVariable) {
  EXPECT_EQ(davinci(x[1]),
            "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ "
            "l(\"e_1\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
            "l(\"x1\",n(\"\",[a(\"OBJECT\",\"x1\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))"
            "))"
            "])) ]");
}

TEST_F(RbcOutputTest, DavinciSharedVertexReferencedByName) {
  Rbc* ab = RbcManager_make_and(m, x[1], x[2], 0);
  // iff(ab, ab | x3): ab is reached from the equivalence and, complemented,
  // from the disjunction's conjunction.
  Rbc* f = RbcManager_make_iff(m, ab, RbcManager_make_or(m, ab, x[3], 0), 0);
  const std::string t = davinci(f);
  // Searching again from `p + 1` steps past the start of the last match, and `npos` ends the loop.
  auto count = [&](const std::string& what) {
    size_t k = 0;
    for (size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1)) ++k;
    return k;
  };
  // The two conjunctions are `ab` and the one that stands for the disjunction. `ab` is defined at
  // its first occurrence and referenced by `r(` at its second, so x1 below it also appears once.
  EXPECT_EQ(count("a(\"OBJECT\",\"AND\")"), 2u);
  EXPECT_EQ(count("a(\"OBJECT\",\"IFF\")"), 1u);
  EXPECT_EQ(count("r(\""), 1u);
  EXPECT_EQ(count("a(\"OBJECT\",\"x1\")"), 1u);
  // The second way to `ab` goes through a complemented operand, so its edge is dashed. The match
  // stops after "and_" and leaves the number in the name open.
  EXPECT_NE(t.find("a(\"EDGEPATTERN\",\"dashed\")],r(\"and_"), std::string::npos);
}

// An edge is written just before the node it leads to. The second edge of "and_1" comes after x1
// has been printed, so the printer must still know the parent then and not use the last node
// written. The text is compared exactly, so a different numbering of the vertices would fail here
// too.
TEST_F(RbcOutputTest, GdlEdgesStartAtTheirParent) {
  Rbc* inner = RbcManager_make_and(m, x[2], x[3], 0);
  Rbc* f = RbcManager_make_and(m, x[1], inner, 0);
  EXPECT_EQ(gdl(f),
            "graph: {\n"
            "    node: { title: \"and_1\" }\n"
            "edge: { sourcename: \"and_1\" targetname: \"x1\" }\n"
            "    node: { title: \"x1\" }\n"
            "edge: { sourcename: \"and_1\" targetname: \"and_3\" }\n"
            "    node: { title: \"and_3\" }\n"
            "edge: { sourcename: \"and_3\" targetname: \"x2\" }\n"
            "    node: { title: \"x2\" }\n"
            "edge: { sourcename: \"and_3\" targetname: \"x3\" }\n"
            "    node: { title: \"x3\" }\n"
            "}");
}

// Returns 0 when the brackets match, the number left open when some aren't closed, and -1 as soon
// as one closes too early. "(()" gives 1; ")(" gives -1, although its totals are equal.
int balance(const std::string& s, char open, char close) {
  int depth = 0;
  for (char ch : s) {
    if (ch == open) ++depth;
    if (ch == close && --depth < 0) return -1;
  }
  return depth;
}

// Only the handle is kept, as the meaning of the formula plays no part. Each kind of bracket is
// counted on its own, and the daVinci text, the most nested of the four, is shown when a check
// fails.
TEST_F(RbcOutputTest, BracketsBalanceOnRandomFormulas) {
  std::mt19937 rng(3);
  for (int round = 0; round < 60; ++round) {
    Rbc* f = random_formula(m, rng, 3, 5).rbc;
    const std::string dv = davinci(f);
    EXPECT_EQ(balance(dv, '(', ')'), 0) << dv;
    EXPECT_EQ(balance(dv, '[', ']'), 0) << dv;
    EXPECT_EQ(balance(sexpr(f), '(', ')'), 0);
    EXPECT_EQ(balance(infix(f), '(', ')'), 0);
    EXPECT_EQ(balance(gdl(f), '{', '}'), 0);
  }
}

}  // namespace
