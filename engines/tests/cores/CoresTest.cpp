// Core extraction of LTL specifications: every core is itself
// unsatisfiable (checked again with the BDD LTL checker), the cores of a
// table of formulas are the expected ones and lose their unsatisfiability
// when any top-level conjunct goes, under every picking policy and
// optimisation; model-checking mode keeps true properties true; the
// refusals; the formula tree's polarities and the working list's orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "engines/core/cores/CoreExtractor.h"
#include "engines/core/cores/FormulaTree.h"
#include "engines/tests/EnginesShell.h"

namespace {

const char* kVars = "MODULE main\nVAR p : boolean; q : boolean; r : boolean; s : boolean;\n";

// The text after "-- Weakened formula: " (or Strengthened) in the log.
std::string core_of(const std::string& err, const char* head = "-- Weakened formula: ") {
  const size_t at = err.rfind(head);
  if (at == std::string::npos) return "";
  const size_t from = at + std::string(head).size();
  return err.substr(from, err.find('\n', from) - from);
}

// Whether the BDD checker finds the formula satisfiable on the bare
// variables (its negation does not hold).
bool satisfiable(EnginesShell& m, const std::string& formula) {
  EXPECT_EQ(0, m.run("check_ltlspec -p \"!(" + formula + ")\"")) << m.err();
  const std::string out = m.out();
  EXPECT_NE(out.find(" is "), std::string::npos) << out;
  return out.find("is false") != std::string::npos;
}

std::vector<std::string> top_conjuncts(const std::string& core) {
  // The tree prints a conjunction as "(left & right)", nested to the left.
  std::vector<std::string> parts;
  std::string rest = core;
  for (;;) {
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') break;
    const std::string inner = rest.substr(1, rest.size() - 2);
    int depth = 0;
    size_t split = std::string::npos;
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '(') ++depth;
      if (inner[i] == ')') --depth;
      if (depth == 0 && inner.compare(i, 3, " & ") == 0) split = i;
    }
    if (split == std::string::npos) break;
    parts.insert(parts.begin(), inner.substr(split + 3));
    rest = inner.substr(0, split);
  }
  parts.insert(parts.begin(), rest);
  return parts;
}

struct CoreCase {
  const char* formula;
  const char* core;  // with the defaults
};

const std::vector<CoreCase> kCores = {
    {"p & !p", "(p & (! p))"},
    {"G (p -> X q) & p & G !q & F r", "((((G (p -> (X q))) & p) & (G (! q))) & TRUE)"},
    {"(G p) & (F !p) & (q | r)", "(((G p) & (F (! p))) & TRUE)"},
    {"q & (p U r) & G !r", "((TRUE & (TRUE U r)) & (G (! r)))"},
    {"X X s & G (s -> F q) & G !q & (r <-> p)", "((((X (X s)) & (G (s -> (F q)))) & (G (! q))) & TRUE)"},
};

TEST(CoresExtraction, CoresAreUnsatisfiableAndLoseItWithoutAnyConjunct) {
  const std::vector<std::string> option_sets = {"", "-P LAST", "-P SMALL", "-P BIG", "-a", "-c", "-l -s", "-r BOTH",
                                                "-r IMPL -c"};
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kVars));
  ASSERT_EQ(0, m.run("go")) << m.err();
  for (const CoreCase& c : kCores) {
    for (const std::string& options : option_sets) {
      ASSERT_EQ(0, m.run("extract_core_ltlspec " + options + " -p \"" + c.formula + "\"")) << m.err();
      const std::string core = core_of(m.err());
      ASSERT_FALSE(core.empty()) << c.formula << " " << options << "\n" << m.err();
      if (options.empty()) { EXPECT_EQ(c.core, core) << c.formula; }
      EXPECT_FALSE(satisfiable(m, core)) << c.formula << " " << options << " -> " << core;
      // Minimal over its conjuncts: without any of them (constants aside)
      // the rest is satisfiable.
      const std::vector<std::string> parts = top_conjuncts(core);
      for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "TRUE") continue;
        std::string rest = "TRUE";
        for (size_t j = 0; j < parts.size(); ++j)
          if (j != i) rest = "(" + rest + " & " + parts[j] + ")";
        EXPECT_TRUE(satisfiable(m, rest)) << c.formula << " " << options << ": core " << core << " without "
                                          << parts[i];
      }
    }
  }
}

// At verbose level 2 the whole formula is shown with the unnecessary parts
// in brackets, flat or indented (-i), and the substitutions are listed.
TEST(CoresExtraction, WholeFormulaWithTheUnnecessaryParts) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kVars));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  ASSERT_EQ(0, m.run("extract_core_ltlspec -p \"q & (p U r) & G !r\"")) << m.err();
  std::string err = m.err();
  EXPECT_NE(std::string::npos, err.find("-- Whole formula (subformulas between [] are the unnecessary ones):\n"
                                        "(([q] & ([p] U r)) & (G (! r)))\n"))
      << err;
  EXPECT_NE(std::string::npos, err.find("-- Substitutions made:\n     + 'q' => 'TRUE'\n     + 'p' => 'TRUE'\n")) << err;
  ASSERT_EQ(0, m.run("extract_core_ltlspec -i 2 -p \"q & (p U r) & G !r\"")) << m.err();
  err = m.err();
  EXPECT_NE(std::string::npos, err.find("(\n  (\n    [q]\n  &\n    (\n      [p]\n    U\n      r\n    )\n  )\n&\n")) << err;
  ASSERT_EQ(0, m.run("set verbose_level 0"));
}

TEST(CoresExtraction, SatisfiableFormulasAreSkippedOrStrengthened) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(std::string(kVars) + "LTLSPEC F p\nLTLSPEC p & !p\nLTLSPEC G (p | q)\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(0, m.run("extract_core_ltlspec -n 0"));
  EXPECT_NE(m.err().find("Trying to weaken a sat formula"), std::string::npos) << m.err();
  EXPECT_EQ(0, m.run("extract_core_ltlspec"));
  EXPECT_NE(m.err().find("Warning: skipped 2/3 formulas \n"), std::string::npos) << m.err();
  EXPECT_EQ(0, m.run("extract_core_ltlspec -t STR -n 1"));
  EXPECT_NE(m.err().find("Trying to strengthen an unsat formula"), std::string::npos) << m.err();
  // -A strengthens the satisfiable one while it stays satisfiable.
  ASSERT_EQ(0, m.run("extract_core_ltlspec -A -n 2"));
  const std::string strong = core_of(m.err(), "-- Strengthened formula: ");
  EXPECT_EQ("(G (FALSE | q))", strong) << m.err();
  EXPECT_TRUE(satisfiable(m, strong));
}

TEST(CoresExtraction, ModelCheckingKeepsTheVerdict) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := TRUE; next(a) := a;\n"
                           "LTLSPEC G (a | b)\nLTLSPEC F (!a & b)\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  // True: strengthened while it stays true (b is unnecessary).
  ASSERT_EQ(0, m.run("extract_core_ltlspec -m -n 0"));
  const std::string strong = core_of(m.err(), "-- Strengthened formula: ");
  EXPECT_EQ("(G (a | FALSE))", strong) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec -p \"" + strong + "\""));
  EXPECT_NE(m.out().find("is true"), std::string::npos);
  // False: weakened while it stays false (!a can go, b is free).
  ASSERT_EQ(0, m.run("extract_core_ltlspec -m -t WEAK -n 1"));
  const std::string weak = core_of(m.err());
  EXPECT_EQ("(F (TRUE & b))", weak) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec -p \"" + weak + "\""));
  EXPECT_NE(m.out().find("is false"), std::string::npos);
}

// Pure literals are a satisfiability argument: on a model, where a stays
// FALSE, F a is false and must stay false when weakened with -l.
TEST(CoresExtraction, PureLiteralsDoNotChangeModelVerdicts) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := FALSE; next(a) := a;\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("extract_core_ltlspec -m -t WEAK -a -p \"F (a & b)\"")) << m.err();
  const std::string weak = core_of(m.err());
  ASSERT_FALSE(weak.empty()) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec -p \"" + weak + "\""));
  EXPECT_NE(m.out().find("is false"), std::string::npos) << weak;
}

TEST(CoresExtraction, Refusals) {
  {
    EnginesShell m;
    ASSERT_TRUE(m.read_model(std::string(kVars) + "INVAR p\n"));
    ASSERT_EQ(0, m.run("go")) << m.err();
    EXPECT_EQ(1, m.run("extract_core_ltlspec -p \"p & !p\""));
    EXPECT_NE(m.err().find("=> ERROR: the current model cannot be used for satisfiability"), std::string::npos);
    // Model checking is allowed on it.
    EXPECT_EQ(0, m.run("extract_core_ltlspec -m -p \"G p\""));
  }
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kVars));
  EXPECT_EQ(1, m.run("extract_core_ltlspec -p \"p\""));  // no model built
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(1, m.run("extract_core_ltlspec -p \"Y p & !p\""));
  EXPECT_NE(m.err().find("Past operators not handled"), std::string::npos) << m.err();
  for (const char* bad : {"-P ANY", "-t SOFT", "-r ALL", "-i 0", "-n 0 -p p", "extra"}) {
    EXPECT_EQ(1, m.run(std::string("extract_core_ltlspec ") + bad)) << bad;
    EXPECT_NE(m.err().find("usage: extract_core_ltlspec"), std::string::npos) << bad;
  }
}

// Polarities of G(p -> F q), with and without the implication rewrite,
// and below an equivalence.
TEST(CoresTree, Polarities) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kVars));
  ASSERT_EQ(0, m.run("go")) << m.err();
  FormulaArena arena;
  Prop* prop = Prop_create_from_string(m.env(), "G (p -> F q)", Prop_Ltl);
  ASSERT_NE(nullptr, prop);
  FormulaTree* t = property_utils_build_tree(m.env(), &arena, Prop_get_expr_core(prop), nullptr, false, false);
  ASSERT_EQ(OP_GLOBAL, t->op);
  ASSERT_EQ(IMPLIES, t->left->op);
  EXPECT_EQ(kPolarityNegative, t->left->left->polarity);
  EXPECT_EQ(kPolarityPositive, t->left->right->polarity);
  EXPECT_EQ(kPolarityPositive, t->left->right->left->polarity);
  EXPECT_EQ("(G (p -> (F q)))", FormulaTree_to_string(t));
  FormulaTree* r = property_utils_build_tree(m.env(), &arena, Prop_get_expr_core(prop), nullptr, false, true);
  EXPECT_EQ("(G ((! p) | (F q)))", FormulaTree_to_string(r));
  EXPECT_EQ(kPolarityNegative, r->left->left->left->polarity);
  Prop_destroy(prop);
  prop = Prop_create_from_string(m.env(), "p <-> X q", Prop_Ltl);
  FormulaTree* e = property_utils_build_tree(m.env(), &arena, Prop_get_expr_core(prop), nullptr, false, false);
  EXPECT_EQ(kPolarityBoth, e->left->polarity);
  EXPECT_EQ(kPolarityBoth, e->right->left->polarity);
  FormulaTree* ei = property_utils_build_tree(m.env(), &arena, Prop_get_expr_core(prop), nullptr, true, false);
  EXPECT_EQ("((p -> (X q)) & ((X q) -> p))", FormulaTree_to_string(ei));
  EXPECT_EQ(kPolarityNegative, ei->left->left->polarity);
  EXPECT_EQ(kPolarityPositive, ei->right->right->polarity);
  Prop_destroy(prop);
}

TEST(CoresWorkingList, PickingOrders) {
  FormulaArena arena;
  std::vector<FormulaTree*> n;
  for (int size : {3, 1, 2, 1}) {
    n.push_back(arena.make());
    n.back()->size = size;
  }
  auto drain = [&](int policy) {
    WorkingList l(policy);
    for (FormulaTree* x : n) l.insert(x);
    EXPECT_EQ(4, l.get_size());
    std::vector<FormulaTree*> out;
    while (FormulaTree* x = l.pick()) out.push_back(x);
    EXPECT_TRUE(l.is_empty());
    EXPECT_EQ(nullptr, l.pick());
    return out;
  };
  EXPECT_EQ((std::vector<FormulaTree*>{n[0], n[1], n[2], n[3]}), drain(kPickFirst));
  EXPECT_EQ((std::vector<FormulaTree*>{n[3], n[2], n[1], n[0]}), drain(kPickLast));
  EXPECT_EQ((std::vector<FormulaTree*>{n[1], n[3], n[2], n[0]}), drain(kPickSmall));
  EXPECT_EQ((std::vector<FormulaTree*>{n[0], n[2], n[1], n[3]}), drain(kPickBig));
  WorkingList small(kPickSmall);
  for (FormulaTree* x : n) small.insert(x);
  EXPECT_TRUE(small.remove(n[3]));
  EXPECT_FALSE(small.remove(n[3]));
  FormulaTree* replacement = arena.make();
  replacement->size = 5;
  EXPECT_EQ(0, small.replace(n[1], replacement));  // another size: moved
  EXPECT_EQ((std::vector<FormulaTree*>{n[2], n[0], replacement}), small.nodes());
}

}  // namespace
