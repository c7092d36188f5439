// Automata of SEREs: each SERE of the table, read by the PSL parser, must
// accept exactly the words of its reference (words over the letters of (a, b)
// up to length 4, letter i setting a to bit 0 and b to bit 1).
#include <gtest/gtest.h>

#include "checker/core/parser/psl/pslNode.h"
#include "engines/tests/automata/AutomataTestEnv.h"

namespace {

class SereTest : public AutomataTest {
 protected:
  Node* sere(const char* text) {
    const char* argv[] = {"grsequence", text};
    Node* tree = nullptr;
    EXPECT_EQ(0, Parser_read_psl_from_strings(m.env(), 2, argv, &tree)) << text;
    return tree;
  }
  Automaton* from(const char* text) {
    Node* s = sere(text);
    Automaton* a = nullptr;
    EXPECT_TRUE(m.guarded([&] { a = Automaton_from_sere(opts, s); })) << text << ": " << m.err();
    return a != nullptr ? keep(a) : nullptr;
  }
};

// Letters: 0 = !a&!b, 1 = a&!b, 2 = !a&b, 3 = a&b.
TEST_F(SereTest, SereAutomataAcceptTheirWords) {
  struct Case {
    const char* sere;
    Language words;
  };
  const Case cases[] = {
      {"{a && !a}", {}},
      {"{a & !a}", {}},
      {"{a}", {{1}, {3}}},
      {"{a ; b}", {{1, 2}, {1, 3}, {3, 2}, {3, 3}}},
      {"{{a} : {b}}", {{3}}},
      {"{{a} && {!a}}", {}},
      {"{{a ; b} | {b}}", {{2}, {3}, {1, 2}, {1, 3}, {3, 2}, {3, 3}}},
      {"{a | b}", {{1}, {2}, {3}}},
      {"{{a ; b} && {b ; b}}", {{3, 2}, {3, 3}}},
      {"{{a ; b} & {a}}", {{1, 2}, {1, 3}, {3, 2}, {3, 3}}},
      {"{a[*2]}", {{1, 1}, {1, 3}, {3, 1}, {3, 3}}},
      {"{{a & b}[*0]}", {{}}},
      {"{{a & b}[*1:2]}", {{3}, {3, 3}}},
      {"{{a & b ; !a & !b}[+]}", {{3, 0}, {3, 0, 3, 0}}},
      {"{{a & b ; !a & !b}[*]}", {{}, {3, 0}, {3, 0, 3, 0}}},
      {"{[*] ; a & !b}", {{1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    Automaton* a = from(c.sere);
    if (a == nullptr) continue;
    Language got = language(a, 4);
    if (std::string(c.sere) == "{[*] ; a & !b}") {
      // Every word ending in letter 1: check that and its length-2 members.
      for (const Word& w : got) EXPECT_EQ(1, w.back()) << c.sere;
      EXPECT_EQ(1u + 4u + 16u + 64u, got.size()) << c.sere;
      continue;
    }
    EXPECT_EQ(show(c.words), show(got)) << c.sere;
  }
}

TEST_F(SereTest, EmptinessOfContradictoryConjunctions) {
  for (const char* text : {"{a && !a}", "{{a ; b} && {a}}", "{{b} : {!b}}", "{{a} && {!a}}"}) {
    Automaton* a = from(text);
    ASSERT_NE(nullptr, a) << text;
    EXPECT_TRUE(Automaton_is_empty(opts, a)) << text;
  }
  for (const char* text : {"{{a} & {a ; b}}", "{a[*]}"}) {
    Automaton* a = from(text);
    ASSERT_NE(nullptr, a) << text;
    EXPECT_FALSE(Automaton_is_empty(opts, a)) << text;
  }
}

TEST_F(SereTest, MinimizingDuringConstructionKeepsTheWords) {
  const char* text = "{{a ; b} | {a ; b ; a}} && {{a | b}[*]}";
  std::string braced = std::string("{") + text + "}";
  Automaton* plain = from(braced.c_str());
  opts->minimize_during_construction = true;
  for (int alg : {0, 1}) {
    opts->minimization_algorithm = alg;
    Automaton* small = from(braced.c_str());
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(show(language(plain)), show(language(small))) << alg;
  }
}

}  // namespace
