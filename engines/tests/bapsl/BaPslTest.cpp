// check_pslspec_ba agrees with check_pslspec: on a table of models and
// PSL properties, the negation of every true property is unsatisfiable and
// that of every false one satisfiable, with BDD and SAT decisions, with and
// without conflict feedback and without abstraction; -s looks for a
// witness of the formula itself; the command's refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "engines/core/bapsl/BaPsl.h"
#include "engines/tests/EnginesShell.h"

namespace {

struct PslCase {
  const char* model;
  std::vector<const char*> properties;
};

const std::vector<PslCase> kCases = {
    {"MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\n"
     "ASSIGN init(a) := TRUE; next(a) := !a; init(c) := 0; next(c) := (c + 1) mod 4;\n",
     {"always (a -> next! !a)", "eventually! b", "never {a ; a}", "always (c = 3 -> next (c = 0))",
      "(always a) | (eventually! (c = 2) & b)", "always (a | c = 1) & eventually! (c = 3)",
      "always (c = 0 -> a) & (b | !b)", "(always (c != 2)) | (always (c = 2 -> !a))", "always eventually! (c = 1 & !a)"}},
    {"MODULE main\nIVAR i : boolean;\nVAR x : boolean; y : boolean;\n"
     "ASSIGN init(x) := FALSE; next(x) := i; init(y) := FALSE; next(y) := x;\nFAIRNESS i\n",
     {"always (x -> next y)", "always eventually! x", "(eventually! x) & (never y)", "always ({x ; x} |-> {y}!)",
      "always (y -> x) | eventually! (x & !y)", "never {x ; !y}", "(x | y) | always (!x -> next (!y))"}},
    // Ordered comparisons under negations, and an array element read at an
    // index that is an expression.
    {"MODULE main\nVAR x : 0..7; b : boolean;\nDEFINE da := [x, 2, 5];\n"
     "ASSIGN init(x) := 0; next(x) := case b : (x + 1) mod 8; TRUE : x; esac;\n",
     {"always (x <= 7)", "always eventually! (x > 0)", "never (x > 6 & b)", "always (x >= 3 -> next (x >= 3))",
      "always (da[x mod 3] < 6)", "eventually! (x >= 2) | always (x < 2)"}},
};

// The verdicts of check_pslspec, in property order: "true" or "false".
std::vector<std::string> reference_verdicts(EnginesShell& m, size_t n) {
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(0, m.run("check_pslspec -n " + std::to_string(i))) << m.err();
    const std::string out = m.out();
    v.push_back(out.find(" is true") != std::string::npos ? "true" : out.find(" is false") != std::string::npos ? "false" : "?");
  }
  return v;
}

std::string ba_verdict(EnginesShell& m, const std::string& command) {
  if (m.run(command) != 0) return "error: " + m.err();
  const std::string err = m.err();
  if (err.find("The formula is unsatisfiable") != std::string::npos) return "unsat";
  if (err.find("The formula is satisfiable") != std::string::npos) return "sat";
  return "undecided: " + err;
}

// The case's model with its properties, built for BDD and SAT decisions.
bool prepare(EnginesShell& m, const PslCase& c) {
  std::string model = c.model;
  for (const char* p : c.properties) model += std::string("PSLSPEC ") + p + ";\n";
  return m.read_model(model) && m.run("go") == 0 && m.run("build_boolean_model") == 0 && m.run("bmc_setup") == 0 &&
         m.run("set counter_examples 0") == 0;
}

TEST(BaPsl, AgreesWithCheckPslspec) {
  const std::vector<std::string> variants = {"-b", "", "-b -f", "-f", "-a -b", "-a"};
  for (const PslCase& c : kCases) {
    EnginesShell m;
    ASSERT_TRUE(prepare(m, c)) << m.err();
    const std::vector<std::string> ref = reference_verdicts(m, c.properties.size());
    for (size_t i = 0; i < c.properties.size(); ++i) {
      ASSERT_NE("?", ref[i]) << c.properties[i];
      for (const std::string& v : variants) {
        const std::string got = ba_verdict(m, "check_pslspec_ba " + v + " -n " + std::to_string(i));
        EXPECT_EQ(ref[i] == "true" ? "unsat" : "sat", got) << c.properties[i] << " with '" << v << "'";
      }
      // The formula itself (-s) has a fair path exactly when its negation
      // is not valid: a true property's formula has one.
      if (ref[i] == "true") {
        EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -s -n " + std::to_string(i))) << c.properties[i];
      }
    }
  }
}

TEST(BaPsl, TautologiesAndContradictionsNeedNoEngine) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean;\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("set verbose_level 1"));
  // The negation of a | !a abstracts to a contradiction, of a & !a to a
  // tautology.
  EXPECT_EQ("unsat", ba_verdict(m, "check_pslspec_ba -b -p \"a | !a\""));
  EXPECT_NE(std::string::npos, m.err().find("The formula is equivalent to FALSE."));
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -p \"a & !a\""));
  EXPECT_NE(std::string::npos, m.err().find("The formula is equivalent to TRUE."));
}

TEST(BaPsl, Refusals) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean;\nPSLSPEC always ({a ; !a} |=> {a});\nPSLSPEC always a;\n"));
  EXPECT_EQ(1, m.run("check_pslspec_ba -b -n 1"));  // no model built
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(1, m.run("check_pslspec_ba -n 1"));  // SAT decisions need the BMC setup
  EXPECT_EQ(1, m.run("check_pslspec_ba -b -n 0"));
  EXPECT_NE(std::string::npos, m.err().find("requires features that are not available"));
  for (const char* bad : {"-c x", "-e -1", "-n 0 -p a", "-q", "extra"}) {
    EXPECT_EQ(1, m.run(std::string("check_pslspec_ba ") + bad)) << bad;
    EXPECT_NE(std::string::npos, m.err().find("usage: check_pslspec_ba")) << bad;
  }
  // The abstraction layer is gone after each check: a second check works
  // (a is free, so always a is violated).
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -n 1"));
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -n 1"));
}

// A true property decided by SAT ends with the completeness check; with the
// option cone_of_influence that check runs over the formula's cone, so a
// variable outside it (b) no longer lengthens the simple paths to rule out.
TEST(BaPsl, SatDecisionsEndOnTheConeWithItsOption) {
  const char* model =
      "MODULE main\nVAR b : boolean; x : 0..3;\n"
      "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n"
      "PSLSPEC always (x = 3 -> next (x = 0));\n";
  auto final_bound = [&](bool cone, std::string& verdict) {
    EnginesShell m;
    if (!m.read_model(model) || m.run(cone ? "set cone_of_influence 1" : "set cone_of_influence 0") != 0 ||
        m.run("go") != 0 || m.run("build_boolean_model") != 0 || m.run("bmc_setup") != 0) {
      verdict = "error: " + m.err();
      return -1;
    }
    verdict = ba_verdict(m, "check_pslspec_ba -n 0");
    const std::string out = m.out();
    const size_t at = out.rfind("-- terminating with bound ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 26);
  };
  std::string whole, cone;
  const int on_whole = final_bound(false, whole);
  const int on_cone = final_bound(true, cone);
  EXPECT_EQ("unsat", whole);
  EXPECT_EQ("unsat", cone);
  ASSERT_GT(on_cone, 0);
  EXPECT_LT(on_cone, on_whole);
}

// Every translation of the tableau (date07 form, the LTL part as
// tableau modules, SEREs through the automata library, the monolithic
// observer) gives the verdicts of check_pslspec on BDD decisions; the date07
// form also on SAT decisions.
TEST(BaPsl, TranslationsAgreeWithCheckPslspec) {
  const std::vector<std::string> bdd_variants = {"-b -t", "-b -l", "-b -r", "-b -m", "-b -t -r", "-b -l -r", "-b -m -r",
                                                 "-b -t -f"};
  for (size_t ci = 0; ci < kCases.size(); ++ci) {
    const PslCase& c = kCases[ci];
    EnginesShell m;
    ASSERT_TRUE(prepare(m, c)) << m.err();
    const std::vector<std::string> ref = reference_verdicts(m, c.properties.size());
    for (size_t i = 0; i < c.properties.size(); ++i) {
      const std::string want = ref[i] == "true" ? "unsat" : "sat";
      for (const std::string& v : bdd_variants) {
        EXPECT_EQ(want, ba_verdict(m, "check_pslspec_ba " + v + " -n " + std::to_string(i)))
            << c.properties[i] << " with '" << v << "'";
      }
    }
    // SAT decisions on the product with the date07 tableau (a few
    // properties: its completeness checks are long).
    if (ci == 1) {
      for (size_t i : {size_t{0}, size_t{2}}) {
        EXPECT_EQ(ref[i] == "true" ? "unsat" : "sat", ba_verdict(m, "check_pslspec_ba -t -n " + std::to_string(i)))
            << c.properties[i];
      }
    }
  }
}

// The search reports its rounds, implicants and minterm figures at verbose
// level 2 and its function entries and the implicant count at level 3.
TEST(BaPsl, VerboseSearchReports) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(std::string(kCases[0].model) + "PSLSPEC (always a) | (eventually! (c = 2) & b);\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  ASSERT_EQ(0, m.run("check_pslspec_ba -b -n 0")) << m.err();
  const std::string err = m.err();
  for (const char* line : {"The Boolean abstraction is covered by ", "\n\nEntering round 1 with maximum k=11.\n\n",
                           "Computing the set of fair states for abstract prime implicant 1 in round 1 with maximum k=11:",
                           "corresponding to concrete prime implicant:\n\n",
                           "The number of model variables in the prime implicant is ",
                           "The number of remaining minterms in all rounds before removing the current pi is ",
                           "The number of remaining minterms in the current round after removing the current pi is ",
                           "\n\nExiting round 1 after looking at ", "The search covered ",
                           "The formula is satisfiable after looking at "}) {
    EXPECT_NE(std::string::npos, err.find(line)) << line << "\n" << err;
  }
  ASSERT_EQ(0, m.run("set verbose_level 3"));
  ASSERT_EQ(0, m.run("check_pslspec_ba -b -n 0")) << m.err();
  const std::string err3 = m.err();
  for (const char* line : {"entering public function BaPsl_check_pslspec\n", "exiting public function BaPsl_Ba_check\n",
                           "entering private function bapsl_ba_compute_fair_states_pi_bdds\n",
                           "prime implicant(s).\n\n", "out of originally "}) {
    EXPECT_NE(std::string::npos, err3.find(line)) << line;
  }
}

// The abstraction: SAT and THEORY atoms numbered in one sequence, a shared
// subformula with one atom, constant comparisons kept; list pairs,
// concrete formulas, node weights and the statistics.
TEST(BaPsl, AbstractionAndImplicants) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                           "PSLSPEC a & (always b) & c & (1 = 1) & (always b);\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  PellumEnv* env = m.env();
  auto print = [&](Node* e) {
    char* t = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e);
    std::string out = t;
    std::free(t);
    return out;
  };
  BaPsl_Ba* ba = BaPsl_Ba_create(env);
  ASSERT_TRUE(m.guarded([&] {
    BaPsl_Ba_set_psl_prop(ba, PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0));
    EXPECT_EQ(1, ba->path_quantifier);
    BaPsl_Ba_set_path_quantifier(ba, 0);
    BaPsl_Ba_set_path_quantifier(ba, 0);
    EXPECT_NE(NOT, node_get_type(cdr(ba->formula)));
    BaPsl_Ba_generate_ba(ba);
  })) << m.err();
  std::vector<std::string> sat, theory;
  for (Node* a : *BaPsl_Ba_get_ba_sat_atoms(ba)) sat.push_back(print(a));
  for (Node* a : *BaPsl_Ba_get_ba_theory_atoms(ba)) theory.push_back(print(a));
  EXPECT_EQ((std::vector<std::string>{"__BAPSL_BA__SAT00000", "__BAPSL_BA__SAT00002"}), sat);
  EXPECT_EQ((std::vector<std::string>{"__BAPSL_BA__THEORY00001"}), theory);
  EXPECT_NE(std::string::npos, print(BaPsl_Ba_get_ba_formula(ba)).find("1 = 1"));

  // The implicant that fixes nothing has no pairs and the formula TRUE.
  DDMgr* dd = ba->dd;
  bdd_ptr one = bdd_true(dd);
  Node* none = bapsl_ba_convert_pi_to_listpairs(ba, {"__BAPSL_BA_BA_LAYER"}, one);
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(TRUEEXP, node_get_type(cdr(bapsl_ba_convert_pi_listpairs_to_pslnode(ba, none, false))));
  bdd_free(dd, one);
  // a true, THEORY false: the pairs in reverse order of the layer, the
  // literals guarded by their atoms when asked.
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* a0 = BaPsl_Ba_get_ba_sat_atoms(ba)->at(0);
  Node* t1 = BaPsl_Ba_get_ba_theory_atoms(ba)->at(0);
  Node* pairs = NodeMgr_cons(nm, NodeMgr_find_node(nm, COLON, t1, NodeMgr_find_node(nm, FALSEEXP, nullptr, nullptr)),
                             NodeMgr_cons(nm, NodeMgr_find_node(nm, COLON, a0, NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr)),
                                          nullptr));
  EXPECT_EQ("(a & !always (b))", print(cdr(bapsl_ba_convert_pi_listpairs_to_pslnode(ba, pairs, false))));
  EXPECT_EQ("((__BAPSL_BA__SAT00000 -> a) & (!__BAPSL_BA__THEORY00001 -> !always (b)))",
            print(cdr(bapsl_ba_convert_pi_listpairs_to_pslnode(ba, pairs, true))));
  Set_t vars = bapsl_ba_get_vars_pi(ba, bapsl_ba_convert_pi_listpairs_to_pslnode(ba, pairs, false));
  EXPECT_EQ(2, Set_get_size(vars));
  Set_release(vars);

  // Weights: a shared node counts 0, 1 or its full weight when met again.
  Node* x = NodeMgr_find_node(nm, AND, a0, t1);
  Node* twice = NodeMgr_find_node(nm, OR, x, x);
  EXPECT_EQ(4, bapsl_node_count(env, twice, 0));
  EXPECT_EQ(5, bapsl_node_count(env, twice, 1));
  EXPECT_EQ(7, bapsl_node_count(env, twice, 2));
  EXPECT_EQ(0, bapsl_node_count(env, nullptr, 1));

  // Statistics over the implicants recorded.
  ba->ba_prime_implicants = {pairs, none};
  ba->psl_prime_implicants = {twice, a0};
  BaPsl_Ba_Stat_compute(ba->stat);
  EXPECT_EQ(2, ba->stat->num_pis);
  EXPECT_EQ(0, ba->stat->min_literals);
  EXPECT_EQ(2, ba->stat->max_literals);
  EXPECT_FLOAT_EQ(1.0f, ba->stat->avg_literals);
  EXPECT_EQ(1, ba->stat->min_weight);
  EXPECT_EQ(5, ba->stat->max_weight);
  m.mark();
  BaPsl_Ba_print_stat(ba);
  EXPECT_NE(std::string::npos, m.err().find("Number of prime implicants:\t\t\t\t2\n")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("Maximal weight (nodes) in a prime implicant:\t\t5\n")) << m.err();
  BaPsl_Ba_destroy(ba);
  // The abstraction layer is gone with the record.
  EXPECT_EQ(nullptr, SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), "__BAPSL_BA_BA_LAYER"));
}

}  // namespace
