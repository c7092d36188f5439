// Random PSL formulas: atoms stay inside the given set (also at the
// generator's maximum), the small sizes have their fixed shapes, and a seed
// repeats its formula.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "engines/core/sugar/SugarRandom.h"

namespace {

// The atom indices named in a formula.
std::set<int> atoms_of(const std::string& f) {
  std::set<int> found;
  const std::regex atom("p([0-9]+)");
  for (auto it = std::sregex_iterator(f.begin(), f.end(), atom); it != std::sregex_iterator(); ++it)
    found.insert(std::stoi((*it)[1]));
  return found;
}

TEST(RandomPsl, ScaleStaysBelowN) {
  const struct {
    long value;
    int n;
    int expected;
  } cases[] = {{0, 3, 0}, {2147483646, 3, 2}, {2147483647, 3, 2}, {2147483647, 1, 0}, {1073741824, 2, 1}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, sugar_random_scale(c.value, c.n)) << c.value << " of " << c.n;
}

TEST(RandomPsl, ShapesAndAtomSets) {
  const std::set<std::string> size_one = {"p0", "p1", "p2", "!p0", "!p1", "!p2", "TRUE", "FALSE"};
  const std::regex next_atom(R"(X!\((!?p[0-2]|TRUE|FALSE)\))");
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::srand(seed);
    EXPECT_EQ(1U, size_one.count(Sugar_random_psl_formula(1, 3, 1)));
    EXPECT_TRUE(std::regex_match(Sugar_random_psl_formula(2, 3, 1), next_atom));
    const std::string none = Sugar_random_psl_formula(8, 0, seed % 2);
    EXPECT_TRUE(atoms_of(none).empty()) << none;
    for (int mode : {0, 1}) {
      const std::string f = Sugar_random_psl_formula(10, 2, mode);
      for (int a : atoms_of(f)) EXPECT_LT(a, 2) << f;
    }
    std::srand(seed);
    const std::string first = Sugar_random_psl_formula(12, 4, 1);
    std::srand(seed);
    EXPECT_EQ(first, Sugar_random_psl_formula(12, 4, 1));
  }
}

}  // namespace
