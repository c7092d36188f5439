// Random exact relations between three to six float leaves: x = y op z
// (op an addition, subtraction or multiplication, under a fixed rounding
// mode or a rounding-mode variable), sums and products of leaves set equal
// to each other, with the leaves ordered against each other and against
// constants, compound terms compared with constants, and classifications,
// in half and single precision. Intervals hold such relations only through
// their operands' ends, so a search over boxes of the leaves refutes or
// meets them one region of the plane at a time. The float tests and a
// benchmark driver beside z3 draw from it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RandomFpChainScript.h"

namespace test_support {

struct RandomFpRelationScript {
  std::mt19937 rng;
  unsigned eb, sb;  // exponent bits, significand bits with the hidden one
  int vars;
  bool rounding_variable;

  explicit RandomFpRelationScript(unsigned seed) : rng(seed * 2654435761u + 17u) {
    static const unsigned formats[2][2] = {{5, 11}, {8, 24}};
    const unsigned f = pick(3) == 0 ? 1 : 0;
    eb = formats[f][0];
    sb = formats[f][1];
    vars = 3 + static_cast<int>(pick(4));
    rounding_variable = pick(4) == 0;
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  std::string sort() const { return "(_ FloatingPoint " + std::to_string(eb) + " " + std::to_string(sb) + ")"; }
  std::string var(int i) const { return "x" + std::to_string(i); }
  std::string any_var() { return var(static_cast<int>(pick(static_cast<unsigned>(vars)))); }
  // two distinct leaves
  std::pair<std::string, std::string> two_vars() {
    const int a = static_cast<int>(pick(static_cast<unsigned>(vars)));
    const int b = (a + 1 + static_cast<int>(pick(static_cast<unsigned>(vars - 1)))) % vars;
    return {var(a), var(b)};
  }
  std::string rounding() {
    static const char* const modes[] = {"RNE", "RNE", "RTP", "RTN", "RTZ", "RNA"};
    return rounding_variable && pick(3) == 0 ? std::string("r") : std::string(modes[pick(6)]);
  }
  // A constant m * 2^k (m odd up to 15, k from -8 to 8) of either sign, or
  // a zero.
  std::string constant() {
    if (pick(10) == 0) {
      return pick(2) == 0 ? "(_ +zero " + std::to_string(eb) + " " + std::to_string(sb) + ")"
                          : "(_ -zero " + std::to_string(eb) + " " + std::to_string(sb) + ")";
    }
    const std::uint64_t m = 1 + 2 * pick(8);
    const int k = static_cast<int>(pick(17)) - 8;
    const std::string value = exact_fp_constant(eb, sb, m, k);
    return pick(3) == 0 ? "(fp.neg " + value + ")" : value;
  }
  std::string operation(const std::string& a, const std::string& b) {
    static const char* const ops[] = {"fp.add", "fp.add", "fp.sub", "fp.sub", "fp.mul"};
    const std::string op = ops[pick(5)];
    const std::string rm = rounding();
    return "(" + op + " " + rm + " " + a + " " + b + ")";
  }
  std::string equality(const std::string& a, const std::string& b) {
    return "(" + std::string(pick(2) == 0 ? "fp.eq" : "=") + " " + a + " " + b + ")";
  }
  // x = y op z over distinct leaves, or y op z = w op v.
  std::string relation() {
    const auto [y, z] = two_vars();
    const std::string e = operation(y, z);
    if (pick(4) == 0) {
      const auto [w, v] = two_vars();
      return equality(e, operation(w, v));
    }
    std::string x = any_var();
    while (x == y || x == z) {
      x = any_var();
    }
    return pick(2) == 0 ? equality(x, e) : equality(e, x);
  }
  std::string order(const std::string& a, const std::string& b) {
    static const char* const rel[] = {"fp.lt", "fp.leq", "fp.gt", "fp.geq"};
    return "(" + std::string(rel[pick(4)]) + " " + a + " " + b + ")";
  }
  std::string comparison() {
    switch (pick(7)) {
      case 0:
      case 1: {
        const auto [a, b] = two_vars();
        return order(a, b);
      }
      case 2: {
        const auto [a, b] = two_vars();
        return order(operation(a, b), constant());
      }
      case 3: {
        static const char* const cls[] = {"fp.isNormal", "fp.isZero",      "fp.isInfinite",
                                          "fp.isNaN",    "fp.isSubnormal", "fp.isNegative"};
        const std::string c = "(" + std::string(cls[pick(6)]) + " " + any_var() + ")";
        return pick(2) == 0 ? "(not " + c + ")" : c;
      }
      default: return order(any_var(), constant());
    }
  }

  std::string problem() {
    std::string s = "(set-logic QF_FP)";
    for (int i = 0; i < vars; ++i) {
      s += "(declare-fun " + var(i) + " () " + sort() + ")";
    }
    if (rounding_variable) {
      s += "(declare-fun r () RoundingMode)";
    }
    const int relations = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < relations; ++i) {
      s += "(assert " + relation() + ")";
    }
    const int comparisons = 2 + static_cast<int>(pick(4));
    for (int i = 0; i < comparisons; ++i) {
      const std::string c = comparison();
      if (pick(5) == 0) {
        const std::string d = comparison();
        s += "(assert (or " + c + " " + d + "))";
      } else {
        s += "(assert " + c + ")";
      }
    }
    return s + "(check-sat)";
  }
};

}  // namespace test_support
