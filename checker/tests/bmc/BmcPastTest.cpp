// The bounded tableau of past operators: random nested past formulas (since,
// triggered, once, historically, yesterday, under the future operators) on
// random small machines give the BDD checker's verdicts on the plain and the
// incremental bounded checks, and the size of the problem grows with the
// bound as a polynomial of low degree, not as the nesting's power of it:
// each time shares the operator's value one time earlier.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "checker/tests/support/ModelShell.h"

namespace {

std::string random_model(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* updates[] = {"!a", "b", "a xor c", "i", "a & !b", "c | i", "!c"};
  std::string m = "MODULE main\nIVAR i : boolean;\nVAR a : boolean; b : boolean; c : boolean;\nASSIGN\n";
  for (const char* v : {"a", "b", "c"}) {
    m += std::string("  init(") + v + ") := " + (pick(0, 1) != 0 ? "TRUE" : "FALSE") + ";\n";
    m += std::string("  next(") + v + ") := " + updates[pick(0, 6)] + ";\n";
  }
  return m;
}

std::string random_past(std::mt19937& rng, int depth) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* atoms[] = {"a", "b", "c", "!a", "!b", "(a & c)"};
  if (depth == 0 || pick(0, 5) == 0) return atoms[pick(0, 5)];
  const std::string x = random_past(rng, depth - 1);
  switch (pick(0, 7)) {
    case 0: return "(" + x + " S " + random_past(rng, depth - 1) + ")";
    case 1: return "(" + x + " T " + random_past(rng, depth - 1) + ")";
    case 2: return "O " + x;
    case 3: return "H " + x;
    case 4: return "Y " + x;
    case 5: return "Z " + x;
    case 6: return "!" + x;
    default: return "(" + x + " | " + random_past(rng, depth - 1) + ")";
  }
}

std::string random_formula(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::string p = random_past(rng, 3);
  switch (pick(0, 3)) {
    case 0: return "G " + p;
    case 1: return "F " + p;
    case 2: return "G (a -> " + p + ")";
    default: return "G F " + p;
  }
}

std::string verdict(const std::string& out) {
  if (out.find("is false") != std::string::npos) return "false";
  if (out.find("is true") != std::string::npos) return "true";
  return "none";
}

TEST(BmcPast, NestedPastOperatorsGiveTheBddVerdict) {
  std::mt19937 rng(907);
  int refuted = 0, held = 0;
  for (int draw = 0; draw < 24; ++draw) {
    const std::string model = random_model(rng);
    const std::string formula = random_formula(rng);
    std::string bdd;
    {
      ModelShell m;
      ASSERT_TRUE(m.build_model(model)) << m.err();
      ASSERT_EQ(0, m.run("check_ltlspec -p \"" + formula + "\"")) << m.err();
      bdd = verdict(m.out());
    }
    ASSERT_NE("none", bdd) << formula;
    (bdd == "false" ? refuted : held) += 1;
    for (const char* command : {"check_ltlspec_bmc -k 12", "check_ltlspec_bmc_inc -k 12"}) {
      ModelShell m;
      ASSERT_TRUE(m.read_model(model)) << m.err();
      ASSERT_EQ(0, m.run("go_bmc")) << m.err();
      ASSERT_EQ(0, m.run(std::string(command) + " -p \"" + formula + "\"")) << m.err();
      const std::string got = verdict(m.out());
      EXPECT_EQ(bdd == "false" ? "false" : "none", got) << command << " -p \"" << formula << "\"\n" << model << m.out();
      if (got != "false") continue;
      ASSERT_EQ(0, m.run("execute_traces -e sat")) << m.err();
      EXPECT_NE(std::string::npos, m.out().find("completed successfully")) << formula << m.out() << m.err();
    }
  }
  EXPECT_GT(refuted, 0);
  EXPECT_GT(held, 0);
}

long problem_size(const std::string& model, int k) {
  ModelShell m;
  EXPECT_TRUE(m.read_model(model)) << m.err();
  EXPECT_EQ(0, m.run("go_bmc")) << m.err();
  const std::string base = m.write_temp("") + "_pb" + std::to_string(k);
  EXPECT_EQ(0, m.run("gen_ltlspec_bmc_onepb -k " + std::to_string(k) + " -o " + base)) << m.err();
  std::ifstream in(base + ".dimacs", std::ios::binary | std::ios::ate);
  const long size = static_cast<long>(in.tellg());
  std::remove((base + ".dimacs").c_str());
  return size;
}

// Two nested triggered operators under G, over all loops: doubling the
// bound made the problem thirty times larger (the bound 30 took 30 s).
TEST(BmcPast, NestedPastProblemsGrowPolynomially) {
  const std::string model = R"(MODULE main
IVAR r : boolean;
VAR tok : boolean; ack : boolean; req : boolean;
ASSIGN init(tok) := TRUE; next(tok) := !tok;
  init(req) := FALSE; next(req) := r;
  init(ack) := FALSE; next(ack) := tok & req & !ack;
LTLSPEC G (ack -> (ack T (!ack T !(ack & !tok))))
)";
  const long at10 = problem_size(model, 10);
  const long at20 = problem_size(model, 20);
  ASSERT_GT(at10, 0);
  EXPECT_LT(at20, 8 * at10) << at10 << " " << at20;  // below cubic growth
}

}  // namespace
