// Random chains of writes over bit-vector indices and values: two chains of
// writes into one base array, the second one the first's writes in another
// order (or with one value changed), with reads through both and an
// equality or a disequality between the chains. The indices are variables,
// variables plus small constants (neighbouring bytes of one word) and
// constants; the values are constants, variables and bytes cut out of the
// index variables. With the indices asserted pairwise distinct the reordered
// chains are equal (a disequality between them is unsatisfiable); without,
// two writes to one index may change places and the answer depends on the
// search. The array tests and a benchmark driver beside z3 draw from it.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace test_support {

struct RandomStoreChainScript {
  std::mt19937 rng;
  unsigned index_width, value_width;
  int length;
  RandomStoreChainScript(unsigned seed, int min_length, int max_length) : rng(seed) {
    static const unsigned widths[] = {8, 16, 32};
    index_width = widths[pick(3)];
    value_width = widths[pick(3)];
    length = min_length + static_cast<int>(pick(static_cast<unsigned>(max_length - min_length + 1)));
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  std::string word(unsigned width, unsigned long long v) const {
    const unsigned long long mask = width >= 64 ? ~0ull : (1ull << width) - 1;
    return "(_ bv" + std::to_string(v & mask) + " " + std::to_string(width) + ")";
  }
  static std::string sort(unsigned width) { return "(_ BitVec " + std::to_string(width) + ")"; }

  std::string problem() {
    const int bases = 2 + static_cast<int>(pick(static_cast<unsigned>(std::max(2, length / 4))));
    const int values = 1 + static_cast<int>(pick(6));
    const std::string array_sort = "(Array " + sort(index_width) + " " + sort(value_width) + ")";
    std::string s = "(set-logic QF_ABV)(declare-fun a () " + array_sort + ")";
    for (int k = 0; k < bases; ++k) {
      s += "(declare-fun i" + std::to_string(k) + " () " + sort(index_width) + ")";
    }
    for (int k = 0; k < values; ++k) {
      s += "(declare-fun d" + std::to_string(k) + " () " + sort(value_width) + ")";
    }
    // the writes: index and value terms
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> indices;
    for (int k = 0; k < length; ++k) {
      const std::string base = "i" + std::to_string(pick(static_cast<unsigned>(bases)));
      std::string index;
      switch (pick(4)) {
        case 0: index = base; break;
        case 1:
        case 2: index = "(bvadd " + base + " " + word(index_width, 1 + pick(3)) + ")"; break;
        default: index = word(index_width, pick(1u << std::min(index_width, 12u))); break;
      }
      std::string value;
      switch (pick(3)) {
        case 0: value = word(value_width, rng()); break;
        case 1: value = "d" + std::to_string(pick(static_cast<unsigned>(values))); break;
        default: {
          // a slice of an index variable, widened or cut to the value width
          const unsigned lo = pick(index_width);
          const unsigned take = std::min(value_width, index_width - lo);
          value = "((_ extract " + std::to_string(lo + take - 1) + " " + std::to_string(lo) + ") " + base + ")";
          if (take < value_width) {
            value = "((_ zero_extend " + std::to_string(value_width - take) + ") " + value + ")";
          }
          break;
        }
      }
      writes.emplace_back(index, value);
      indices.push_back(index);
    }
    std::vector<std::pair<std::string, std::string>> other = writes;
    std::shuffle(other.begin(), other.end(), rng);
    const bool changed = pick(4) == 0;
    if (changed) {
      other[pick(static_cast<unsigned>(other.size()))].second = word(value_width, rng());
    }
    auto chain = [](const std::vector<std::pair<std::string, std::string>> &w) {
      std::string t = "a";
      for (const auto &[i, v] : w) {
        t = "(store " + t + " " + i + " " + v + ")";
      }
      return t;
    };
    s += "(define-fun c1 () " + array_sort + " " + chain(writes) + ")";
    s += "(define-fun c2 () " + array_sort + " " + chain(other) + ")";
    if (pick(2) == 0) {
      // the indices pairwise distinct
      std::sort(indices.begin(), indices.end());
      indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
      if (indices.size() > 1) {
        s += "(assert (distinct";
        for (const std::string &i : indices) {
          s += " " + i;
        }
        s += "))";
      }
    }
    // reads through the chains
    const int reads = static_cast<int>(pick(4));
    for (int k = 0; k < reads; ++k) {
      const std::string at = pick(2) ? "i" + std::to_string(pick(static_cast<unsigned>(bases)))
                                     : word(index_width, pick(1u << std::min(index_width, 12u)));
      const std::string chain_name = pick(2) ? "c1" : "c2";
      switch (pick(3)) {
        case 0:
          s += "(assert (= (select " + chain_name + " " + at + ") d" +
               std::to_string(pick(static_cast<unsigned>(values))) + "))";
          break;
        case 1: s += "(assert (not (= (select c1 " + at + ") (select c2 " + at + "))))"; break;
        default: s += "(assert (bvule (select " + chain_name + " " + at + ") " + word(value_width, rng()) + "))"; break;
      }
    }
    s += pick(3) == 0 ? "(assert (= c1 c2))" : "(assert (not (= c1 c2)))";
    return s + "(check-sat)";
  }
};

}  // namespace test_support
