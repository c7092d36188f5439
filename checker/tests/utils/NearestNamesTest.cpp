// Nearest names for "did you mean" messages: the hand cases users meet, and
// drawn words checked against a plain recursive edit distance.
#include "checker/core/utils/NearestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the suggestions for a mistyped name against fixed cases, and then against 300 random
// rounds whose answers are worked out separately with a recursive edit distance. The random test
// restates the selection rules itself, so a change to the limits, the prefix rule or the order of
// ties must be made there as well.
TEST(NearestNamesTest, SlipsOfTheKeyboard) {
  const std::vector<std::string> commands = {"check_ltlspec", "check_ctlspec", "check_invar", "quit", "echo", "go",
                                             "go_bmc",        "help"};
  const struct {
    const char* word;
    std::vector<std::string> expected;
  } cases[] = {
      {"check_ltlspc", {"check_ltlspec"}},                    // a letter left out
      {"qiut", {"quit"}},                                     // two letters swapped
      {"check_xtlspec", {"check_ltlspec", "check_ctlspec"}},  // a tie keeps the list's order
      {"!echo", {"echo"}},
      {"check_inv", {"check_invar"}},  // a prefix
      {"xyzzy", {}},                   // nothing near
      {"gp", {"go"}},
      {"g", {}},     // too short to guess
      {"quit", {}},  // the name itself is no slip
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Utils_nearest_names(c.word, commands), c.expected);
  }
  EXPECT_EQ(Utils_join_alternatives({"a"}), "a");
  EXPECT_EQ(Utils_join_alternatives({"a", "b"}), "a or b");
  EXPECT_EQ(Utils_join_alternatives({"a", "b", "c"}), "a, b or c");
}

// Edit distance with swaps of neighbours, by recursion over suffixes.
std::size_t reference_distance(const std::string& a, const std::string& b) {
  // Remembers the result for each pair of suffixes; without it the branching recursion would solve
  // the same pairs again and again.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> memo;
  std::function<std::size_t(std::size_t, std::size_t)> d = [&](std::size_t i, std::size_t j) -> std::size_t {
    if (i == a.size()) return b.size() - j;
    if (j == b.size()) return a.size() - i;
    auto it = memo.find({i, j});
    if (it != memo.end()) return it->second;
    std::size_t best = std::min({d(i + 1, j) + 1, d(i, j + 1) + 1, d(i + 1, j + 1) + (a[i] == b[j] ? 0 : 1)});
    // Swapped neighbours cost one edit, not two replacements: \"qiut\" reaches \"quit\" at
    // distance 1.
    if (i + 1 < a.size() && j + 1 < b.size() && a[i] == b[j + 1] && a[i + 1] == b[j])
      best = std::min(best, d(i + 2, j + 2) + 1);
    return memo[{i, j}] = best;
  };
  return d(0, 0);
}

TEST(NearestNamesTest, DrawnWordsAgainstAPlainDistance) {
  std::mt19937 rng(20270101);
  // So few letters make near names and ties common among the draws.
  const std::string alphabet = "abc_";
  auto word = [&](std::size_t n) {
    std::string w;
    for (std::size_t i = 0; i < n; ++i) w += alphabet[rng() % alphabet.size()];
    return w;
  };
  for (int draw = 0; draw < 300; ++draw) {
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(word(2 + rng() % 7));
    std::string typed = names[rng() % names.size()];
    for (unsigned edits = rng() % 4; edits > 0 && !typed.empty(); --edits) {
      const std::size_t at = rng() % typed.size();
      switch (rng() % 3) {
        case 0: typed.erase(at, 1); break;
        case 1: typed.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        default: typed[at] = alphabet[rng() % alphabet.size()]; break;
      }
    }
    // One above the largest distance accepted, so the first name that qualifies always replaces
    // it.
    std::size_t best = 3;
    std::vector<std::string> expected;
    for (const std::string& name : names) {
      if (name == typed) continue;
      std::size_t d = reference_distance(typed, name);
      // A typed prefix of three letters or more counts as at most one edit: \"check_inv\" is two
      // letters short of \"check_invar\" but gets 1.
      if (typed.size() >= 3 && name.compare(0, typed.size(), typed) == 0) d = std::min<std::size_t>(d, 1);
      // The edits may be at most half the typed length: for \"go\" at distance 1, \"gp\" passes (2
      // is not above 2) and \"g\" does not (2 is above 1).
      if (d > 2 || 2 * d > typed.size()) continue;
      if (d < best) {
        best = d;
        expected.clear();
      }
      if (d == best) expected.push_back(name);
    }
    EXPECT_EQ(Utils_nearest_names(typed, names), expected) << "typed " << typed;
  }
}

}  // namespace
