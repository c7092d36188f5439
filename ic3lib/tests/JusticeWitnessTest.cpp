// Justice witnesses printed for whole circuits: the engines find a lasso on
// the cone of the property, and the witness must still be a lasso of the
// whole circuit. Each witness is checked by a checker of its own here (not
// the library's simulator): the circuit is simulated on the witness, the
// state after the last step must equal the state before some earlier step
// on every latch, every constraint must hold at every step, and every
// justice and fairness literal must be true at some step of that loop. The
// circuits have latches outside the cone that do not repeat with the
// engine's loop, uninitialised ones, and justice properties without
// literals (violated on every infinite path).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Witness.h"

using namespace ic3test;

namespace {

// "" when `witness` shows a violation of justice property 0, else why not.
std::string check_justice_witness(aiger* a, const std::string& witness) {
  std::vector<std::string> lines;
  std::istringstream in(witness);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (lines.size() < 4 || lines[0] != "1" || lines[1] != "j0" || lines.back() != ".") return "malformed witness";
  const size_t steps = lines.size() - 4;
  if (steps == 0) return "a lasso needs a step";
  std::vector<int> value(a->maxvar + 1, -1);
  std::vector<bool> state(a->num_latches);
  for (unsigned i = 0; i < a->num_latches; i++) {
    char c = lines[2].size() == a->num_latches ? lines[2][i] : '?';
    if (c != '0' && c != '1') return "latch " + std::to_string(i) + " has no value";
    const aiger_symbol& l = a->latches[i];
    if (l.reset != l.lit && (c == '1') != (l.reset == 1)) return "latch " + std::to_string(i) + " against its reset";
    state[i] = c == '1';
  }
  std::function<bool(unsigned)> lit = [&](unsigned l) -> bool {
    unsigned v = l / 2;
    if (v == 0) return l & 1u;
    if (value[v] < 0) {
      for (unsigned k = 0; k < a->num_ands; k++)
        if (a->ands[k].lhs == 2 * v) value[v] = lit(a->ands[k].rhs0) && lit(a->ands[k].rhs1);
    }
    return (value[v] == 1) != ((l & 1u) != 0);
  };
  std::vector<unsigned> watched;
  for (unsigned k = 0; k < a->justice[0].size; k++) watched.push_back(a->justice[0].lits[k]);
  for (unsigned k = 0; k < a->num_fairness; k++) watched.push_back(a->fairness[k].lit);
  std::vector<std::vector<bool>> before, seen;
  for (size_t s = 0; s < steps; s++) {
    const std::string& line = lines[3 + s];
    if (line.size() != a->num_inputs) return "bad input line at step " + std::to_string(s);
    std::fill(value.begin(), value.end(), -1);
    for (unsigned i = 0; i < a->num_inputs; i++) value[a->inputs[i].lit / 2] = line[i] == '1';
    for (unsigned i = 0; i < a->num_latches; i++) value[a->latches[i].lit / 2] = state[i];
    for (unsigned k = 0; k < a->num_constraints; k++)
      if (!lit(a->constraints[k].lit)) return "constraint violated at step " + std::to_string(s);
    before.push_back(state);
    seen.emplace_back();
    for (unsigned w : watched) seen.back().push_back(lit(w));
    for (unsigned i = 0; i < a->num_latches; i++) state[i] = lit(a->latches[i].next);
  }
  for (size_t s = 0; s < steps; s++) {
    if (before[s] != state) continue;
    bool all = true;
    for (size_t w = 0; w < watched.size(); w++) {
      bool hit = false;
      for (size_t t = s; t < steps; t++) hit = hit || seen[t][w];
      all = all && hit;
    }
    if (all) return "";
  }
  return "no loop on every latch through every justice and fairness literal";
}

struct JusticeCase {
  const char* name;
  const char* aag;
};

// c0 c1 count modulo 4 outside the cone (c1 next = c1 xor c0).
const JusticeCase kCases[] = {
    {"toggle in the cone, a counter of period 4 outside",
     "aag 6 0 3 0 3 0 0 1 0\n2 3\n4 5\n6 13\n1\n2\n8 6 5\n10 7 4\n12 9 11\n"},
    {"an uninitialised latch outside the cone", "aag 2 0 2 0 0 0 0 1 0\n2 3\n4 5 4\n1\n2\n"},
    {"a latch outside the cone that leaves its initial value",
     "aag 3 1 2 0 0 0 0 1 0\n2\n4 5\n6 2 1\n1\n4\n"},
    {"two justice literals, fairness on an input, a counter outside",
     "aag 7 1 3 0 3 0 0 1 1\n2\n4 5\n6 7\n8 15\n2\n4\n5\n2\n10 8 7\n12 9 6\n14 11 13\n"},
    {"a constraint on the input, a counter outside",
     "aag 7 1 3 0 3 0 1 1 0\n2\n4 5\n6 7\n8 15\n2\n1\n4\n10 8 7\n12 9 6\n14 11 13\n"},
    {"a justice property without literals over a toggling latch", "aag 1 0 1 0 0 0 0 1 0\n2 3\n0\n"},
    {"a justice property without literals and no latch", "aag 0 0 0 0 0 0 0 1 0\n0\n"},
};

TEST(JusticeWitness, WitnessesCloseOnEveryLatch) {
  const std::vector<std::vector<const char*>> engines = {
      {"-a", "ic3"}, {"-a", "aic3"}, {"-a", "l2s-ic3"}, {"-a", "bmc", "-k", "12"}, {"-a", "ic3", "-simpl", "1"},
  };
  for (const JusticeCase& jc : kCases) {
    Circuit c(jc.aag);
    ASSERT_EQ(c.err, "") << jc.name;
    for (const auto& opts : engines) {
      std::string name = std::string(jc.name) + " with";
      for (const char* o : opts) name += std::string(" ") + o;
      zorlic3_handle* h = zorlic3_new();
      for (size_t i = 0; i < opts.size(); i += 2) ASSERT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
      ASSERT_EQ(zorlic3_prove(h, 0), 1) << name << ": " << zorlic3_last_error(h);
      std::string text, why;
      ASSERT_TRUE(zorlic3::zorlic3_aiger_witness_text(h, c.a, true, text, why)) << name << ": " << why;
      EXPECT_EQ(check_justice_witness(c.a, text), "") << name << "\n" << text;
      EXPECT_TRUE(aiger_replay_witness(c.a, text, why)) << name << ": " << why << "\n" << text;
      zorlic3_free(h);
    }
  }
}

// Closing a lasso: the loop's inputs repeat until every latch repeats; a
// loop-back step outside the lasso is refused.
TEST(JusticeWitness, ClosingRepeatsTheLoopUntilEveryLatchRepeats) {
  Circuit c(kCases[0].aag);
  ASSERT_EQ(c.err, "");
  // l1 toggles: two steps close its loop, the counter needs four.
  std::vector<std::vector<unsigned>> steps = {{}, {}};
  int loop = 0;
  std::string why;
  ASSERT_TRUE(aiger_close_lasso(c.a, steps, loop, why)) << why;
  EXPECT_EQ(steps.size(), 4u);
  EXPECT_EQ(loop, 0);
  EXPECT_EQ(aiger_witness_text(c.a, steps, "j0"), "1\nj0\n000\n\n\n\n\n.\n");
  EXPECT_EQ(check_justice_witness(c.a, aiger_witness_text(c.a, steps, "j0")), "");
  // Without closing, the loop closes on the cone only: both checkers refuse it.
  std::string open = "1\nj0\n000\n\n\n.\n";
  EXPECT_NE(check_justice_witness(c.a, open), "");
  EXPECT_FALSE(aiger_replay_witness(c.a, open, why));
  steps = {{}, {}};
  loop = 2;
  EXPECT_FALSE(aiger_close_lasso(c.a, steps, loop, why));
  EXPECT_NE(why.find("not a step"), std::string::npos) << why;
  steps = {{}, {}};
  loop = 0;
  EXPECT_FALSE(aiger_close_lasso(c.a, steps, loop, why, 3));
  EXPECT_NE(why.find("does not close"), std::string::npos) << why;
}

}  // namespace
