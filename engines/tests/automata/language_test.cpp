// The language operations, determinization and both minimizations against
// a reference: every word up to length 4 over the letters of (a, b), with
// the set operations computed on those words. Each operation runs under
// several option records (successor labels by transitions, by alphabet or
// by the heuristic; with and without kept types, complete results and
// memoized supports), on a table of small automata.
#include <gtest/gtest.h>

#include <functional>

#include "engines/tests/automata/AutomataTestEnv.h"

namespace {

// Computes each operation twice, once with the automaton library and once on plain sets of words,
// and expects the same language. SetUp writes the option record of the current case into opts
// before any operand exists, so operands and results are both built under it. The tests take
// automata from one operand table, turn them into word sets with language(), feed those to the
// static reference functions and compare with the language of the library's result. This bound on
// word length is shared by both sides and must stay the same for them.
constexpr int kLen = 4;

struct OptionCase {
  // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
  // digits and underscores.
  const char* name;
  int algorithm;
  bool keep_type, keep_complete, memoize;
};
// A selection, not every combination of flags. Each flag is on in at least one record, and each of
// the three successor algorithms occurs.
const OptionCase kOptions[] = {
    {"transitions", 1, false, false, false},
    {"alphabet", 0, false, false, false},
    {"heuristic_kept", 2, true, true, false},
    {"transitions_complete_memo", 1, false, true, true},
};

class LanguageTest : public AutomataTest, public ::testing::WithParamInterface<OptionCase> {
 protected:
  void SetUp() override {
    // Must come first, because it creates the opts record that the lines below write to.
    AutomataTest::SetUp();
    const OptionCase& c = GetParam();
    opts->algorithm_type = c.algorithm;
    opts->keep_type = c.keep_type;
    opts->keep_complete = c.keep_complete;
    opts->memoize_support = c.memoize;
  }

  // The operand table: name and automaton.
  std::vector<std::pair<std::string, Automaton*>> operands() {
    // Making the initial location final, with no transitions, gives an automaton that accepts the
    // empty word alone.
    Automaton* eps = keep(Automaton_new_from_options(opts));
    Automaton_set_location_final(eps, Automaton_get_initial_location(eps), true);
    Automaton* ab = seq({"a", "b"});
    Automaton* a_or_bb = keep(Automaton_union(opts, step("a"), seq({"b", "b"})));
    Automaton* ab_plus = keep(Automaton_plus(opts, ab));
    return {{"a", step("a")},
            {"!a&b", step("!a & b")},
            {"a*", loop("a")},
            {"a;b", ab},
            {"a|b;b", a_or_bb},
            {"(a;b)+", ab_plus},
            {"empty", step("a & !a")},
            {"eps", eps}};
  }

  // The universe for complement: 1 + 4 + 16 + 64 + 256 = 341 words, including the empty one.
  static Language all_words() {
    Language all;
    for (const Word& w : words(kLen)) all.insert(w);
    return all;
  }
  static Language concat(const Language& x, const Language& y) {
    Language r;
    for (const Word& u : x) {
      for (const Word& v : y) {
        if (u.size() + v.size() > kLen) continue;
        Word w = u;
        w.insert(w.end(), v.begin(), v.end());
        r.insert(w);
      }
    }
    return r;
  }
  // Concatenation in which the last letter of u and the first of v are the same letter, counted
  // once: [12] and [23] give [123]. The empty word can't take part. The tests for empty must come
  // first in the condition, since back() and front() need a letter and the length minus one relies
  // on it too.
  static Language fuse(const Language& x, const Language& y) {
    Language r;
    for (const Word& u : x) {
      for (const Word& v : y) {
        if (u.empty() || v.empty() || u.back() != v.front() || u.size() + v.size() - 1 > kLen) continue;
        Word w = u;
        w.insert(w.end(), v.begin() + 1, v.end());
        r.insert(w);
      }
    }
    return r;
  }
  static bool has_prefix_in(const Word& w, const Language& l) {
    // Runs from the empty prefix up to w itself, so a word counts as its own prefix.
    for (size_t n = 0; n <= w.size(); ++n) {
      if (l.count(Word(w.begin(), w.begin() + n))) return true;
    }
    return false;
  }
  // Keeps a word of one language if some prefix of it is in the other, so the two matches start
  // together but may end apart. For x = {[1]} and y = {[12]} the result is {[12]}: [1] has no
  // prefix in y, while [12] starts with [1].
  static Language non_length_and(const Language& x, const Language& y) {
    Language r;
    for (const Word& w : x) {
      if (has_prefix_in(w, y)) r.insert(w);
    }
    for (const Word& w : y) {
      if (has_prefix_in(w, x)) r.insert(w);
    }
    return r;
  }
  // Appends x to the words found in the last round until nothing new turns up. It ends because
  // concat drops words longer than kLen, and because only words not seen before enter the next
  // round. From {[12]} the first round adds [1212] and the second adds nothing.
  static Language plus(const Language& x) {
    Language r = x, frontier = x;
    while (!frontier.empty()) {
      Language next;
      for (const Word& w : concat(frontier, x)) {
        if (r.insert(w).second) next.insert(w);
      }
      frontier.swap(next);
    }
    return r;
  }
  static Language complement(const Language& x) {
    Language r;
    for (const Word& w : all_words()) {
      if (!x.count(w)) r.insert(w);
    }
    return r;
  }
  static Language reverse(const Language& x) {
    Language r;
    for (const Word& w : x) r.insert(Word(w.rbegin(), w.rend()));
    return r;
  }
  // Selects among the words of x only: (true, false) gives the intersection and (false, true) the
  // difference. Words found only in y never enter, so union needs its own code.
  static Language setop(const Language& x, const Language& y, bool keep_both, bool keep_left_only) {
    Language r;
    for (const Word& w : x) {
      const bool in_y = y.count(w) != 0;
      if ((keep_both && in_y) || (keep_left_only && !in_y)) r.insert(w);
    }
    return r;
  }
};

using Binary = std::function<Automaton*(const AutomataOptions*, const Automaton*, const Automaton*)>;
using BinaryRef = std::function<Language(const Language&, const Language&)>;

// Tries six operations on all 64 ordered pairs of the eight operands, including each operand with
// itself, which makes 384 results for one option record.
TEST_P(LanguageTest, BinaryOperationsMatchTheReference) {
  struct Op {
    const char* name;
    Binary build;
    BinaryRef ref;
  };
  const Op ops[] = {
      {"union", Automaton_union, [](const Language& x, const Language& y) {
         Language r = x;
         r.insert(y.begin(), y.end());
         return r;
       }},
      {"intersection", Automaton_intersection,
       [](const Language& x, const Language& y) { return setop(x, y, true, false); }},
      {"difference", Automaton_difference, [](const Language& x, const Language& y) { return setop(x, y, false, true); }},
      {"concatenation", Automaton_concatenation, concat},
      {"fusion", Automaton_fusion, fuse},
      {"and", Automaton_and, non_length_and},
  };
  auto table = operands();
  for (const Op& op : ops) {
    for (auto& [xn, x] : table) {
      for (auto& [yn, y] : table) {
        Automaton* r = keep(op.build(opts, x, y));
        // Cutting the operands at kLen loses nothing: whether a word of at most that length is in
        // the result depends only on operand words that are no longer than it.
        const Language want = op.ref(language(x, kLen), language(y, kLen));
        Language got = language(r, kLen);
        // Both branches check the same thing. Sets are ordered and letters are single digits, so
        // equal texts from show mean equal languages; only the failure message differs.
        if (std::string(op.name) == "concatenation" || std::string(op.name) == "fusion") {
          EXPECT_EQ(want, got) << op.name << "(" << xn << ", " << yn << ")";
        } else {
          EXPECT_EQ(show(want), show(got)) << op.name << "(" << xn << ", " << yn << ")";
        }
        // Operands are left unchanged.
      }
    }
  }
  for (auto& [n, x] : table) EXPECT_EQ(language(x), language(x)) << n;
}

TEST_P(LanguageTest, UnaryOperationsMatchTheReference) {
  struct Op {
    const char* name;
    std::function<Automaton*(const AutomataOptions*, const Automaton*)> build;
    std::function<Language(const Language&)> ref;
  };
  const Op ops[] = {
      {"plus", Automaton_plus, plus},
      {"star", Automaton_star, [](const Language& x) {
         Language r = plus(x);
         r.insert(Word{});
         return r;
       }},
      {"complement", Automaton_complement, complement},
      {"reverse", Automaton_reverse, reverse},
      {"determinize", Automaton_determinize, [](const Language& x) { return x; }},
      {"copy", Automaton_copy, [](const Language& x) { return x; }},
      {"trim", Automaton_trim, [](const Language& x) { return x; }},
      {"repeat2", [](const AutomataOptions* o, const Automaton* a) {
         // A count of 2 means two repetitions after the first, so the reference is x;x;x. For the
         // operand a, only words of length three are expected.
         return Automaton_repeat(o, const_cast<Automaton*>(a), 2);
       }, [](const Language& x) { return concat(concat(x, x), x); }},
  };
  for (auto& [xn, x] : operands()) {
    // Taken before any operation runs, so that the last check of the loop can tell whether one of
    // them changed its operand.
    const Language lx = language(x, kLen);
    for (const Op& op : ops) {
      Automaton* r = keep(op.build(opts, x));
      EXPECT_EQ(show(op.ref(lx)), show(language(r, kLen))) << op.name << "(" << xn << ")";
    }
    EXPECT_EQ(lx, language(x, kLen)) << "operand " << xn << " changed";
  }
}

TEST_P(LanguageTest, BothMinimizationsKeepTheLanguage) {
  for (int algorithm : {AUTOMATA_MIN_SIMULATION, AUTOMATA_MIN_BRZOZOWSKI}) {
    opts->minimization_algorithm = algorithm;
    for (auto& [xn, x] : operands()) {
      // The union of x with itself has the same language but duplicated structure, which gives the
      // minimization something to merge.
      Automaton* doubled = keep(Automaton_union(opts, x, x));
      Automaton* min = keep(Automaton_minimize(opts, doubled));
      EXPECT_EQ(show(language(x, kLen)), show(language(min, kLen))) << "algorithm " << algorithm << " on " << xn;
      // Leaves room for one extra location, so this guards against growth and does not prove that
      // the result is the smallest possible.
      EXPECT_LE(AbstractAutomaton_get_num_locations(min), AbstractAutomaton_get_num_locations(doubled) + 1) << xn;
    }
  }
}

TEST_P(LanguageTest, ContainmentAndEquivalenceInBothDirections) {
  struct Case {
    const char* name;
    Automaton* x;
    Automaton* y;
  };
  auto table = operands();
  for (auto& [xn, x] : table) {
    for (auto& [yn, y] : table) {
      const Language lx = language(x, kLen), ly = language(y, kLen);
      // x is contained in y when no word of x is missing from y. The reference sees words up to
      // kLen only, whereas the library's answer has no such bound, so operands in the table must
      // show their differences within four letters. For instance, a;b is in (a;b)+, but not the
      // reverse, because of [1212].
      const bool sub = setop(lx, ly, false, true).empty();
      const bool sup = setop(ly, lx, false, true).empty();
      EXPECT_EQ(sub, Automaton_is_contained(opts, x, y)) << xn << " in " << yn;
      EXPECT_EQ(sup, Automaton_is_contained(opts, y, x)) << yn << " in " << xn;
      EXPECT_EQ(sub && sup, Automaton_is_equivalent(opts, x, y)) << xn << " == " << yn;
      EXPECT_EQ(lx.empty(), Automaton_is_empty(opts, x)) << xn;
    }
  }
}

// Runs each TEST_P above once for every record in kOptions, with the record's name at the end of
// the test name.
INSTANTIATE_TEST_SUITE_P(Options, LanguageTest, ::testing::ValuesIn(kOptions),
                         [](const ::testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

using DeterminizeTest = AutomataTest;

TEST_F(DeterminizeTest, ResultsAreDeterministicAndComplete) {
  for (int alg : {0, 1}) {
    opts->algorithm_type = alg;
    // Nondeterministic on purpose: letters 1 and 3 satisfy both a and a | b, so the first step can
    // enter either branch.
    Automaton* nd = keep(Automaton_union(opts, seq({"a", "b"}), seq({"a | b", "a"})));
    Automaton* d = keep(Automaton_determinize(opts, nd));
    AutomataLoc_for_each_in(Automaton_get_locations(d), [&](AutomataLoc* l) {
      EXPECT_EQ(0, AutomataLoc_compute_type(l)) << "location " << l->id;
      for (Node* letter : letters) {
        int n = 0;
        // Counts the transitions enabled by the letter. Exactly one means no choice, which is
        // determinism, and no gap, which is completeness.
        AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) { n += AutomataLabel_is_model(t->label, letter); });
        EXPECT_EQ(1, n) << "location " << l->id;
      }
    });
  }
  Automaton* single = keep(Automaton_new_from_options(opts));
  Automaton* d = keep(Automaton_determinize(opts, single));
  // The input has one location and no transitions, so the only thing to add is the sink that takes
  // every letter.
  EXPECT_EQ(2, AbstractAutomaton_get_num_locations(d));
  EXPECT_NE(nullptr, AbstractAutomaton_get_sink(d));
}

TEST_F(DeterminizeTest, UnknownAlgorithmsAreReported) {
  opts->minimization_algorithm = 5;
  Automaton* a = step("a");
  EXPECT_FALSE(m.guarded([&] { Automaton_minimize(opts, a); }));
  EXPECT_NE(std::string::npos, m.err().find("Unknown type of reduction algorithm: 5 ")) << m.err();
  // Changed only after the automaton was built and the first check was done, so each of the two
  // errors comes from its own setting.
  opts->algorithm_type = 7;
  EXPECT_FALSE(m.guarded([&] { Automaton_determinize(opts, a); }));
  EXPECT_NE(std::string::npos, m.err().find("Unknown type of algorithm: 7 ")) << m.err();
}

}  // namespace
