// Bounded LTL checks on models with deadlock states: a counterexample may be
// a finite path into a state without successors, which the BDD engine (over
// infinite paths) does not count. The bounded verdict stays; what must hold
// is that it says so. Random small machines, some with a TRANS that leaves
// states without successors, times random LTL formulas, on the plain and the
// incremental bounded engines, against the BDD engine and check_fsm:
// - a refutation the BDD engine does not share carries the deadlock note;
// - the note comes only on models check_fsm finds deadlock states in;
// - a deadlock-free model never gets it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checker/tests/support/ModelShell.h"

namespace {

constexpr char kNote[] = "-- the counterexample ends in a deadlock state";

std::string random_model(std::mt19937& rng, bool deadlocks) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string m = "MODULE main\nIVAR i : boolean;\nVAR s : 0..3; b : boolean;\nASSIGN\n  init(s) := 0;\n";
  m += "  next(s) := case\n";
  for (int v = 0; v < 4; ++v) {
    const int a = pick(0, 3), c = pick(0, 3);
    m += "    s = " + std::to_string(v) + " : " +
         (a == c ? std::to_string(a) : "{" + std::to_string(a) + ", " + std::to_string(c) + "}") + ";\n";
  }
  m += "    TRUE : s;\n  esac;\n  init(b) := TRUE;\n";
  switch (pick(0, 2)) {
    case 0: m += "  next(b) := i;\n"; break;
    case 1: m += "  next(b) := s != " + std::to_string(pick(0, 3)) + ";\n"; break;
    default: m += "  next(b) := b & s != " + std::to_string(pick(1, 3)) + ";\n"; break;
  }
  if (deadlocks) {
    // A state with b false and s = v has no successor.
    m += "TRANS !(s = " + std::to_string(pick(1, 3)) + " & !b)\n";
  }
  return m;
}

std::string random_formula(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::string atoms[] = {"b", "!b", "s = " + std::to_string(pick(0, 3)), "s != " + std::to_string(pick(0, 3))};
  const std::string p = atoms[pick(0, 3)], q = atoms[pick(0, 3)];
  switch (pick(0, 5)) {
    case 0: return "G " + p;
    case 1: return "F " + p;
    case 2: return "G F " + p;
    case 3: return "G (" + p + " -> X " + q + ")";
    case 4: return "(" + p + " U " + q + ")";
    default: return "F G " + p;
  }
}

bool says_false(const std::string& out) { return out.find("is false") != std::string::npos; }

TEST(BmcDeadlock, FiniteCounterexamplesIntoDeadlocksAreSaidSo) {
  std::mt19937 rng(4242);
  int noted = 0;
  for (int draw = 0; draw < 30; ++draw) {
    const bool deadlocks = draw % 3 != 0;
    const std::string model = random_model(rng, deadlocks);
    const std::string formula = random_formula(rng);
    bool bdd_false = false;
    bool has_deadlock = false;
    {
      ModelShell m;
      ASSERT_TRUE(m.build_model(model)) << m.err();
      ASSERT_EQ(0, m.run("check_ltlspec -p \"" + formula + "\"")) << m.err();
      bdd_false = says_false(m.out());
      ASSERT_EQ(0, m.run("check_fsm")) << m.err();
      has_deadlock = m.out().find("not deadlock-free") != std::string::npos;
    }
    EXPECT_TRUE(deadlocks || !has_deadlock) << model;
    for (const char* command : {"check_ltlspec_bmc -k 6", "check_ltlspec_bmc_inc -k 6", "check_ltlspec_sbmc_inc -k 6",
                                "check_ltlspec_sbmc -k 6"}) {
      ModelShell m;
      ASSERT_TRUE(m.read_model(model)) << m.err();
      ASSERT_EQ(0, m.run("go_bmc")) << m.err();
      ASSERT_EQ(0, m.run(std::string(command) + " -p \"" + formula + "\"")) << m.err();
      const std::string out = m.out();
      const bool note = out.find(kNote) != std::string::npos;
      const std::string where = std::string(command) + " -p \"" + formula + "\"\n" + model + "\n" + out;
      if (says_false(out) && !bdd_false) {
        EXPECT_TRUE(note) << where;
      }
      if (note) {
        EXPECT_TRUE(says_false(out)) << where;
        EXPECT_TRUE(has_deadlock) << where;
      }
      noted += note;
    }
  }
  EXPECT_GT(noted, 0);
}

}  // namespace
