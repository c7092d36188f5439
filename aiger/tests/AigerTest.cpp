// Reader, writer and simulator of the AIGER library: round trips through both
// forms, a table of malformed inputs, and witness replay on small circuits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "aiger/Aiger.h"
#include "aiger/AigerSim.h"

namespace {

struct Circuit {
  aiger* a = aiger_init();
  ~Circuit() { aiger_reset(a); }
};

// A 2-bit counter with an enable input; bad when both bits are set; named
// items, a constraint, a justice and a fairness property and comments.
// A 2-bit circuit with an enable input: bit0' = ~bit0 & en, bit1' = ~bit1 & en;
// bad when both bits are set; bit1 uninitialised; with named items, a
// constraint, a justice and a fairness property and a comment.
std::string counter_text() {
  return "aag 7 1 2 0 3 1 1 1 1\n"
         "2\n"
         "4 10\n"
         "6 14 6\n"
         "12\n"
         "1\n"
         "1\n"
         "12\n"
         "4\n"
         "10 5 2\n"
         "12 6 4\n"
         "14 7 2\n"
         "i0 enable\n"
         "l0 bit0\n"
         "b0 both\n"
         "c\n"
         "a comment\n";
}

std::filesystem::path corpus() {
  const char* root = std::getenv("VANTOR_TEST_DATA");
  std::filesystem::path base = root ? std::filesystem::path(root) / ".." / ".." : std::filesystem::path("../..");
  return base / "shared" / "bench" / "circuits";
}

TEST(AigerRead, AsciiFieldsSymbolsAndComments) {
  Circuit c;
  ASSERT_EQ(aiger_read_from_string(c.a, counter_text()), nullptr) << c.a->error;
  EXPECT_EQ(c.a->maxvar, 7u);
  EXPECT_EQ(c.a->num_inputs, 1u);
  EXPECT_EQ(c.a->num_latches, 2u);
  EXPECT_EQ(c.a->latches[0].reset, 0u);
  EXPECT_EQ(c.a->latches[1].reset, 6u);  // uninitialised
  EXPECT_EQ(c.a->num_bad, 1u);
  EXPECT_EQ(c.a->bad[0].lit, 12u);
  EXPECT_EQ(c.a->constraints[0].lit, 1u);
  ASSERT_EQ(c.a->num_justice, 1u);
  EXPECT_EQ(c.a->justice[0].lits, std::vector<unsigned>{12});
  EXPECT_EQ(c.a->fairness[0].lit, 4u);
  EXPECT_EQ(c.a->inputs[0].name, "enable");
  EXPECT_EQ(c.a->latches[0].name, "bit0");
  EXPECT_EQ(c.a->bad[0].name, "both");
  ASSERT_EQ(c.a->comments.size(), 1u);
  EXPECT_EQ(c.a->comments[0], "a comment");
  ASSERT_NE(aiger_is_and(c.a, 12), nullptr);
  EXPECT_EQ(aiger_is_and(c.a, 4), nullptr);
  EXPECT_NE(aiger_is_latch(c.a, 4), nullptr);
  EXPECT_NE(aiger_is_input(c.a, 3), nullptr);
}

TEST(AigerRead, RoundTripThroughBothForms) {
  Circuit c;
  ASSERT_EQ(aiger_read_from_string(c.a, counter_text()), nullptr) << c.a->error;
  for (aiger_mode mode : {aiger_ascii_mode, aiger_binary_mode}) {
    std::string text;
    ASSERT_TRUE(aiger_write_to_string(c.a, mode, text));
    Circuit d;
    ASSERT_EQ(aiger_read_from_string(d.a, text), nullptr) << d.a->error << "\n" << text;
    EXPECT_EQ(d.a->num_latches, 2u);
    EXPECT_EQ(d.a->num_ands, 3u);
    EXPECT_EQ(d.a->num_justice, 1u);
    EXPECT_EQ(d.a->latches[1].reset, d.a->latches[1].lit);
    EXPECT_EQ(d.a->bad[0].name, "both");
    EXPECT_EQ(d.a->comments, c.a->comments);
    // Same behaviour: simulate both with the same inputs.
    AigerSim s1(c.a), s2(d.a);
    std::string why;
    ASSERT_TRUE(s1.set_state("00", why));
    ASSERT_TRUE(s2.set_state("00", why));
    for (const char* in : {"1", "0", "1", "1"}) {
      ASSERT_TRUE(s1.evaluate(in, why));
      ASSERT_TRUE(s2.evaluate(in, why));
      EXPECT_EQ(s1.value(c.a->bad[0].lit), s2.value(d.a->bad[0].lit));
      s1.advance();
      s2.advance();
    }
  }
}

TEST(AigerRead, CorpusBinaryFilesRoundTrip) {
  auto dir = corpus();
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no circuit corpus at " << dir;
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".aig") continue;
    Circuit c;
    ASSERT_EQ(aiger_open_and_read_from_file(c.a, e.path().c_str()), nullptr) << c.a->error;
    std::string bin, asc;
    ASSERT_TRUE(aiger_write_to_string(c.a, aiger_binary_mode, bin));
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream orig;
    orig << in.rdbuf();
    EXPECT_EQ(bin, orig.str()) << e.path();
    ASSERT_TRUE(aiger_write_to_string(c.a, aiger_ascii_mode, asc));
    Circuit d;
    ASSERT_EQ(aiger_read_from_string(d.a, asc), nullptr) << d.a->error;
    EXPECT_EQ(d.a->num_ands, c.a->num_ands);
    if (++n == 12) break;
  }
}

struct BadCase {
  const char* name;
  std::string text;
  const char* message_part;
};

TEST(AigerRead, BinaryInputsTakeNoBytes) {
  // 40 inputs, one latch, one gate, one output in a file of 20 bytes: the
  // binary form's inputs are implicit, so the file is not too short.
  const std::string text = std::string("aig 42 40 1 1 1\n84\n84\n") + "\x02\x50";
  ASSERT_LT(text.size(), 40u);
  Circuit c;
  ASSERT_EQ(aiger_read_from_string(c.a, text), nullptr) << c.a->error;
  EXPECT_EQ(c.a->num_inputs, 40u);
  EXPECT_EQ(c.a->ands[0].lhs, 84u);
  EXPECT_EQ(c.a->ands[0].rhs0, 82u);
  EXPECT_EQ(c.a->ands[0].rhs1, 2u);
}

TEST(AigerRead, MalformedInputsAreRejectedWithAMessage) {
  const BadCase cases[] = {
      {"empty", "", "header"},
      {"wrong magic", "abc 1 1 0 0 0\n2\n", "header"},
      {"missing count", "aag 1 1 0\n", "expected"},
      {"truncated body", "aag 3 2 0 1 1\n2\n4\n6\n", "end of file"},
      {"literal out of range", "aag 1 1 0 1 0\n2\n9\n", "out of range"},
      {"input negated", "aag 1 1 0 0 0\n3\n", "negated"},
      {"defined twice", "aag 2 2 0 0 0\n2\n2\n", "defined twice"},
      {"undefined literal", "aag 3 1 0 1 0\n2\n6\n", "undefined"},
      {"cyclic gate", "aag 3 1 0 1 2\n2\n6\n4 6 2\n6 4 2\n", "cyclic"},
      {"gate reading itself", "aag 2 1 0 1 1\n2\n4\n4 4 2\n", "cyclic and gate 4"},
      {"bad reset", "aag 1 0 1 0 0\n2 3 3\n", "reset"},
      {"M too small", "aag 1 1 1 0 0\n2\n4 2\n", "maximum variable index"},
      {"binary M mismatch", "aig 5 1 0 1 1\n4\n\x02\x02", "M differs"},
      {"binary truncated gates", "aig 3 1 0 1 2\n6\n\x02", "exceeds"},
      {"binary bad delta", "aig 2 1 0 1 1\n4\n\x05\x01", "invalid delta"},
      {"binary delta cut off", "aig 3 1 0 1 2\n6\n\x02\x01\x02\x81", "unexpected end of file in binary and gate 6"},
      {"binary delta of six bytes", "aig 2 1 0 1 1\n4\n\x81\x80\x80\x80\x80\x01\x01", "binary delta too large"},
      {"binary delta above 32 bits", "aig 2 1 0 1 1\n4\n\xff\xff\xff\xff\x7f\x01", "binary delta too large"},
      {"huge number", "aag 99999999999 0 0 0 0\n", "too large"},
      {"index beyond the per-variable tables", "aag 900000000 0 0 0 0\n", "maximum variable index too large"},
      {"bad symbol", "aag 1 1 0 0 0\n2\nx0 foo\n", "symbol"},
      {"symbol out of range", "aag 1 1 0 0 0\n2\ni3 foo\n", "out of range"},
      {"counts beyond file", "aag 1000 1000 0 0 0\n", "exceed"},
  };
  for (const BadCase& bc : cases) {
    Circuit c;
    const char* err = aiger_read_from_string(c.a, bc.text);
    ASSERT_NE(err, nullptr) << bc.name;
    EXPECT_NE(std::string(err).find(bc.message_part), std::string::npos) << bc.name << ": " << err;
    EXPECT_EQ(c.a->num_inputs, 0u) << bc.name;
  }
  Circuit c;
  const char* err = aiger_open_and_read_from_file(c.a, "/nonexistent/file.aig");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("cannot open"), std::string::npos);
}

TEST(AigerBuild, CheckAndCone) {
  Circuit c;
  aiger_add_input(c.a, 2, "a");
  aiger_add_input(c.a, 4, nullptr);
  aiger_add_latch(c.a, 6, 8, "l");
  aiger_add_and(c.a, 8, 6, 2);
  aiger_add_and(c.a, 10, 4, 4);
  aiger_add_bad(c.a, 9, nullptr);
  EXPECT_EQ(aiger_check(c.a), nullptr);
  auto coi = aiger_coi(c.a);
  EXPECT_TRUE(coi[1] && coi[3] && coi[4]);
  EXPECT_FALSE(coi[2]);
  EXPECT_FALSE(coi[5]);
  aiger_add_and(c.a, 12, 14, 2);
  EXPECT_NE(aiger_check(c.a), nullptr);
}

// Gates added as a list follow the gates already there, and raise maxvar and
// the counts as gates added one by one do (the list's largest variable is
// an input of its last gate).
TEST(AigerBuild, GatesAddedAsAListEqualGatesAddedOneByOne) {
  const std::vector<aiger_and> gates = {{8, 2, 4}, {10, 8, 7}, {12, 10, 15}};
  Circuit one, list;
  for (Circuit* c : {&one, &list}) {
    aiger_add_input(c->a, 2, nullptr);
    aiger_add_input(c->a, 4, nullptr);
    aiger_add_and(c->a, 6, 2, 5);
  }
  for (const aiger_and& g : gates) aiger_add_and(one.a, g.lhs, g.rhs0, g.rhs1);
  aiger_add_ands(list.a, gates);
  EXPECT_EQ(7u, one.a->maxvar);
  EXPECT_EQ(7u, list.a->maxvar);
  EXPECT_EQ(4u, list.a->num_ands);
  ASSERT_EQ(one.a->ands.size(), list.a->ands.size());
  for (size_t k = 0; k < one.a->ands.size(); k++) {
    EXPECT_EQ(one.a->ands[k].lhs, list.a->ands[k].lhs) << k;
    EXPECT_EQ(one.a->ands[k].rhs0, list.a->ands[k].rhs0) << k;
    EXPECT_EQ(one.a->ands[k].rhs1, list.a->ands[k].rhs1) << k;
  }
}

// A reset reaches its own latch, the last one added or an earlier one.
TEST(AigerBuild, ResetsReachTheirLatch) {
  Circuit c;
  for (unsigned lit : {2u, 4u, 6u}) aiger_add_latch(c.a, lit, 0, nullptr);
  aiger_add_reset(c.a, 6, 6);
  aiger_add_reset(c.a, 4, 1);
  EXPECT_EQ(0u, c.a->latches[0].reset);
  EXPECT_EQ(1u, c.a->latches[1].reset);
  EXPECT_EQ(6u, c.a->latches[2].reset);
  EXPECT_EQ(aiger_check(c.a), nullptr);
}

TEST(AigerWitness, ReplayAcceptsRealAndRejectsWrongWitnesses) {
  Circuit c;
  // Latch l (var 2) follows input i (var 1); bad = l. Violated at step 1.
  ASSERT_EQ(aiger_read_from_string(c.a, "aag 2 1 1 0 0 1\n2\n4 2\n4\n"), nullptr) << c.a->error;
  std::string why;
  EXPECT_TRUE(aiger_replay_witness(c.a, "1\nb0\n0\n1\n0\n.\n", why)) << why;
  EXPECT_FALSE(aiger_replay_witness(c.a, "1\nb0\n0\n0\n0\n.\n", why));
  EXPECT_FALSE(aiger_replay_witness(c.a, "1\nb0\n1\n0\n.\n", why));  // against the reset value
  EXPECT_NE(why.find("reset"), std::string::npos);
  EXPECT_FALSE(aiger_replay_witness(c.a, "1\nb0\n0\n11\n.\n", why));
  EXPECT_FALSE(aiger_replay_witness(c.a, "1\nb0\n0\n1\n1\n", why));
  EXPECT_FALSE(aiger_replay_witness(c.a, "0\n", why));
}

}  // namespace

namespace {

// Mutated circuits (bytes changed, dropped, cut short) are either rejected
// with a message or read into a well-formed circuit that simulates.
TEST(AigerRead, MutatedInputsNeverBreakTheReader) {
  std::mt19937 rng(5);
  Circuit base;
  ASSERT_EQ(aiger_read_from_string(base.a, counter_text()), nullptr);
  std::string bin, asc;
  ASSERT_TRUE(aiger_write_to_string(base.a, aiger_binary_mode, bin));
  ASSERT_TRUE(aiger_write_to_string(base.a, aiger_ascii_mode, asc));
  const char alphabet[] = "0123456789 \nabcgijlo\x80\x01";
  int accepted = 0, rejected = 0;
  for (int round = 0; round < 4000; round++) {
    std::string t = (round % 2) ? bin : asc;
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !t.empty(); e++) {
      size_t pos = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[pos] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: t.erase(pos, 1); break;
        default: t.resize(pos); break;
      }
    }
    Circuit c;
    if (aiger_read_from_string(c.a, t)) {
      rejected++;
      continue;
    }
    accepted++;
    EXPECT_EQ(aiger_check(c.a), nullptr);
    AigerSim sim(c.a);
    std::string why;
    ASSERT_TRUE(sim.set_state(std::string(c.a->num_latches, '0'), why) || !why.empty());
    sim.evaluate(std::string(c.a->num_inputs, '1'), why);
  }
  EXPECT_GT(rejected, 100);
  EXPECT_GT(accepted, 10);
}

}  // namespace
