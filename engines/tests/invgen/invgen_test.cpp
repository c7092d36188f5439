// Invariant generation: the engine's expression texts, label splitting,
// domain constraints, and invgen_go writing its program and the model file
// that reads back (run in a scratch folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/support/ScratchDir.h"
#include "engines/core/invgen/Invgen.h"
#include "engines/core/invgen/InvgenApron.h"
#include "engines/tests/EnginesShell.h"

namespace {

// Exercises the invariant engine at two levels over one shared model text. The InvgenTest cases
// load and encode the model, build flattened nodes from short expression strings, and compare what
// single engine helpers return for them. The InvgenGoTest cases run the whole command from a
// temporary working directory and search the two files it leaves there. The model mixes dense and
// sparse ranges, an unbounded integer, a real, a submodule and an array, so editing a declaration
// or assignment can change texts expected in several tests.
constexpr const char* kModel = R"(MODULE sub
VAR z : 0..3;
MODULE main
IVAR go : boolean;
VAR x : 0..7; y : integer; r : real; b : boolean; s : {on, off}; v : {1, 3, 5}; w : {3, 4};
    m : sub; a : array 0..2 of 0..3;
ASSIGN
  init(x) := 0;
  init(y) := x + 1;
  next(x) := case go & x < 7 : x + 1; TRUE : {0, 3}; esac;
  next(y) := y + 2;
  next(s) := case b : on; TRUE : off; esac;
)";

class InvgenTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the manager pointers are only used
  // after a successful load.
  void SetUp() override {
    ASSERT_TRUE(m.load(kModel, {"encode_variables", "build_flat_model"}));
    nodes = PellumEnv_get<NodeMgr>(m.env(), ENV_NODE_MGR);
    exprs = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
  }
  // A flattened expression of the model (names resolved in main).
  Node* e(const char* text) {
    Node* tree = nullptr;
    EXPECT_EQ(0, Parser_read_next_expr_from_string(m.env(), text, &tree)) << text;
    // The parser hands back a wrapper node whose car is the expression. That may sit in a CONTEXT
    // node, whose cdr is the bare expression that flattening gets.
    Node* body = car(tree);
    if (body != nullptr && node_get_type(body) == CONTEXT) body = cdr(body);
    return Compile_flatten_expr(PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE), body, nullptr);
  }
  EnginesShell m;
  NodeMgr* nodes = nullptr;
  ExprMgr* exprs = nullptr;
};

TEST_F(InvgenTest, ExpressionTextsOfTheEngine) {
  struct Case {
    const char* expr;
    const char* text;
  };
  // Operators carry the operand type: x + y gives +_i, while the real r turns x + r into +_f. A
  // negated comparison is folded into its opposite, so !(x < 3) reads as x >= 3.
  const Case cases[] = {
      {"x + y", "(_x) +_i (_y)"},
      {"x + r", "(_x) +_f (_r)"},
      {"x = 3", "(_x) ==  (3)"},
      {"!(x < 3)", "(_x) >=  (3)"},
      {"-x", "-_i (_x)"},
      {"m.z", "_m_DoT_z"},
      {"a[2]", "_aO2C"},
      {"x >= 1 & y <= 2", "((_x) >=  (1)) and  ((_y) <=  (2))"},
      {"next(x)", "next__x"},
  };
  for (const Case& c : cases) {
    const char* got = nullptr;
    ASSERT_TRUE(m.guarded([&] { got = invgen_apron_str(m.env(), e(c.expr)); })) << c.expr << m.err();
    EXPECT_STREQ(c.text, got) << c.expr;
  }
}

TEST_F(InvgenTest, LabelsSplitIntoAssignmentsInDependencyOrder) {
  Node* x_next = e("next(x)");
  Node* y_next = e("next(y)");
  // The label says next(x) = next(y) + 1 and next(y) = y, with the dependent assignment placed
  // first. The split must therefore reorder them: next__y comes out first, and its value replaces
  // next(y) in the other, giving y + 1.
  Node* label = ExprMgr_and(exprs, NodeMgr_find_node(nodes, EQDEF, x_next, e("next(y) + 1")),
                            NodeMgr_find_node(nodes, EQDEF, y_next, e("y")));
  InvgenSplit split;
  ASSERT_TRUE(m.guarded([&] { split = invgen_split_label(m.env(), label); })) << m.err();
  ASSERT_EQ(2u, split.names.size());
  EXPECT_STREQ("next__y", split.names[0]);
  EXPECT_STREQ("_y", split.values[0]);
  EXPECT_STREQ("next__x", split.names[1]);
  EXPECT_STREQ("(_y) +_i (1)", split.values[1]);
  EXPECT_TRUE(invgen_split_label(m.env(), nullptr).names.empty());
}

TEST_F(InvgenTest, DomainConstraintsWriteDenseSetsAsRanges) {
  auto list = [&](std::vector<int> values) {
    Node* l = nullptr;
    // Cons adds at the head, so the values are walked backwards: for {1, 3, 5} the 5 goes in first
    // and 1 ends up in front.
    for (auto it = values.rbegin(); it != values.rend(); ++it) l = NodeMgr_cons(nodes, ExprMgr_number(exprs, *it), l);
    return l;
  };
  auto set = [&](Node* a, Node* b) { return NodeMgr_find_node(nodes, UNION, a, b); };
  struct Case {
    Node* domain;
    const char* text;
  };
  // Eight consecutive values collapse into two bounds, but the pair {3, 4} stays as equalities
  // although it has no gap. Parentheses follow the shape of the domain: a list nests to the right,
  // the left-nested UNION to the left.
  const Case cases[] = {
      {list({0, 1, 2, 3, 4, 5, 6, 7}), "(0) <= (_v) and (_v) <= (7)"},
      {list({1, 3, 5}), "(_v == 1) or ((_v == 3) or (_v == 5))"},
      {list({3, 4}), "(_v == 3) or (_v == 4)"},
      {set(set(ExprMgr_number(exprs, 1), ExprMgr_number(exprs, 3)), ExprMgr_number(exprs, 5)),
       "((_v == 1) or (_v == 3)) or (_v == 5)"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.text, invgen_fp_struct_add_var_domains_aux(m.env(), "_v", c.domain));
  }
  // The head of this list is the variable x instead of a number, which must raise an error rather
  // than produce a constraint.
  Node* bad = NodeMgr_cons(nodes, e("x"), list({1}));
  EXPECT_FALSE(m.guarded([&] { invgen_fp_struct_add_var_domains_aux(m.env(), "_v", bad); }));
  EXPECT_NE(std::string::npos,
            m.err().find("Sets having complex expressions as elements instead of simple numbers are not supported yet"));
}

TEST_F(InvgenTest, NondeterministicBooleansBeforeAndAfterFiltering) {
  Node* nd = invgen_nondet_bool(m.env());
  EXPECT_TRUE(invgen_is_nondet_bool(m.env(), nd));
  int counter = 0;
  std::vector<InvgenExtraVar> extra;
  // The filter rewrites the expression through a pointer, so it gets a separate variable and nd
  // keeps the original node.
  Node* f = nd;
  ASSERT_TRUE(m.guarded([&] { invgen_filter_expr(m.env(), &f, &counter, false, &extra); })) << m.err();
  EXPECT_TRUE(invgen_is_nondet_bool(m.env(), f));
  EXPECT_EQ(1, counter);
  ASSERT_EQ(1u, extra.size());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // 0 in the name is the counter's value before the filter raised it to 1.
  EXPECT_EQ(0u, std::string(extra[0].name).rfind("_NWvar_0_", 0)) << extra[0].name;
  EXPECT_FALSE(invgen_is_nondet_bool(m.env(), e("x = 1")));
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs invgen_go in a scratch folder (the command writes relative paths).
class InvgenGoTest : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so the old path is saved before the
  // change.
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(nullptr, getcwd(buf, sizeof buf));
    old_ = buf;
    ASSERT_EQ(0, chdir(dir.path().c_str()));
  }
  // gtest runs this before the members are destroyed, so the process has left the folder by the
  // time dir's destructor runs.
  void TearDown() override { EXPECT_EQ(0, chdir(old_.c_str())); }
  ScratchDir dir;
  std::string old_;
};

TEST_F(InvgenGoTest, WritesTheProgramAndAModelThatReadsBack) {
  {
    EnginesShell m;
    ASSERT_TRUE(m.read_model(kModel));
    // The values 3 and 4 must reach the generated program as ws and wd.
    ASSERT_EQ(0, m.run("invgen_go -m box -a guided -b bdd -s 3 -d 4")) << m.err();
  }
  const std::string program = slurp("my_tests/invgen_output.ml");
  for (const char* piece :
       {"let apron_man = Box.manager_alloc ()\n", "let ws = 3\nlet wd = 4\n", "let graph_size = 1;;\n",
        "PSHGraph.add_hedge g 0 attr_hedge ~pred:[|0|] ~succ:[|0|];\n", "[(linE \"(_x) +_i (1)\"); (linE \"0\"); ]",
        "Fixpoint.analysis_guided", "Domain1.make_bdd apron_man", "(0) <= (_x) and (_x) <= (7)",
        "let extravar_list = [_NWvar_0_"}) {
    EXPECT_NE(std::string::npos, program.find(piece)) << piece;
  }
  EXPECT_EQ(std::string::npos, program.find("forget_list man bddabs extravar_list")) << "box is not relational";
  const std::string model = slurp("invgen_append.smv");
  // Fresh names are numbered by the run's counter and then by the symbol table.
  const size_t var = model.find("\nVAR\n\tNWvar_0_");
  ASSERT_NE(std::string::npos, var) << model;
  // Searching from var accepts only declarations at or after the appended VAR section. The {0, 3}
  // domain looked for next is the choice in the default branch of next(x).
  EXPECT_NE(std::string::npos, model.find(" : {0, 1};\n\tNWvar_1_", var)) << model;
  EXPECT_NE(std::string::npos, model.find(" : {0, 3};\n", var)) << model;
  EnginesShell again;
  EXPECT_TRUE(again.load(model, {"encode_variables"}));
}

TEST_F(InvgenGoTest, RelationalDomainsAndRefusals) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kModel));
  EXPECT_EQ(0, m.run("invgen_go -m ppl_s")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("WARNING: Analysis using PPL requires APRON to be configured to interface "
                                            "the PPL library.\nYou are using PPL strict so make sure"));
  const std::string program = slurp("my_tests/invgen_output.ml");
  EXPECT_NE(std::string::npos, program.find("let apron_man = Ppl.manager_alloc_strict ()\n"));
  EXPECT_NE(std::string::npos, program.find("forget_list man bddabs extravar_list"));
  EXPECT_EQ(std::string::npos, slurp("invgen_append.smv").find("NWvar_")) << "nothing appended";
  // In turn: no domain given, an unknown domain, a step value that is not a number, and a stray
  // argument.
  for (const char* bad : {"invgen_go", "invgen_go -m cube", "invgen_go -m box -s x", "invgen_go -m box extra"}) {
    EXPECT_NE(0, m.run(bad)) << bad;
  }
  // The output folder cannot be made: the error is reported and the command fails.
  ASSERT_EQ(0, system("rm -rf my_tests && touch my_tests"));
  // A plain file now holds the folder's name, so nothing can be created beneath it, whatever the
  // user's permissions.
  EXPECT_EQ(1, m.run("invgen_go -m box"));
  EXPECT_NE(std::string::npos, m.err().find("Unable to open file \"my_tests/invgen_output.ml\"")) << m.err();
}

}  // namespace
