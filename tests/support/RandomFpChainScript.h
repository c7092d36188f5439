// Random chains of floating-point additions, subtractions and
// multiplications whose terms refer to themselves: x = x + y, x = x * y,
// x1 = x0 op y with the chain closed back onto its start, a difference of
// two terms asserted equal, two ordered terms apart by a constant, in half, single and double precision, under
// fixed rounding modes or a rounding-mode variable, mixed with comparisons
// against constants and between the variables and with classifications.
// Interval propagation over such constraints narrows a bound by one value
// per step, so a search that follows it meets every value of the format
// in between. The float tests and a benchmark driver beside z3 draw from it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test_support {

// The literal of the float nearest m * 2^k (exact when the format holds
// it), the value written out as an exact decimal.
inline std::string exact_fp_constant(unsigned eb, unsigned sb, std::uint64_t m, int k) {
  std::string v;
  if (k >= 0) {
    v = std::to_string(m << k) + ".0";
  } else {
    // m / 2^-k = m * 5^-k / 10^-k, written out exactly
    std::uint64_t digits = m;
    for (int i = 0; i < -k; ++i) digits *= 5;
    std::string d = std::to_string(digits);
    if (d.size() <= static_cast<std::size_t>(-k)) d.insert(0, static_cast<std::size_t>(-k) + 1 - d.size(), '0');
    v = d.substr(0, d.size() - static_cast<std::size_t>(-k)) + "." + d.substr(d.size() - static_cast<std::size_t>(-k));
  }
  return "((_ to_fp " + std::to_string(eb) + " " + std::to_string(sb) + ") RNE " + v + ")";
}

struct RandomFpChainScript {
  std::mt19937 rng;
  unsigned eb, sb;  // exponent bits, significand bits with the hidden one
  int vars;
  bool rounding_variable;

  explicit RandomFpChainScript(unsigned seed) : rng(seed) {
    static const unsigned formats[3][2] = {{5, 11}, {8, 24}, {11, 53}};
    const unsigned f = pick(3);
    eb = formats[f][0];
    sb = formats[f][1];
    vars = 2 + static_cast<int>(pick(3));
    rounding_variable = pick(3) == 0;
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  std::string sort() const { return "(_ FloatingPoint " + std::to_string(eb) + " " + std::to_string(sb) + ")"; }
  std::string var(int i) const { return "x" + std::to_string(i); }
  std::string any_var() { return var(static_cast<int>(pick(static_cast<unsigned>(vars)))); }
  std::string rounding() {
    static const char* const modes[] = {"RNE", "RNA", "RTP", "RTN", "RTZ"};
    return rounding_variable && pick(2) == 0 ? std::string("r") : std::string(modes[pick(5)]);
  }
  // A constant 2^k * m (m odd up to 15, k from -24 to 30), of either sign,
  // or a zero: the values at which sums stop changing their operand.
  std::string constant() {
    if (pick(8) == 0) {
      return pick(2) == 0 ? "(_ +zero " + std::to_string(eb) + " " + std::to_string(sb) + ")"
                          : "(_ -zero " + std::to_string(eb) + " " + std::to_string(sb) + ")";
    }
    const std::uint64_t m = 1 + 2 * pick(8);
    const int k = static_cast<int>(pick(55)) - 24;
    const std::string value = exact_fp_constant(eb, sb, m, k);
    return pick(3) == 0 ? "(fp.neg " + value + ")" : value;
  }
  std::string operand() { return pick(3) == 0 ? constant() : any_var(); }
  // (Every draw goes into a local of its own first: the operands of one
  // expression are evaluated in no fixed order.)
  std::string operation(const std::string& a, const std::string& b) {
    static const char* const ops[] = {"fp.add", "fp.add", "fp.sub", "fp.mul"};
    const std::string op = ops[pick(4)];
    const std::string rm = rounding();
    return "(" + op + " " + rm + " " + a + " " + b + ")";
  }
  std::string equality(const std::string& a, const std::string& b) {
    return "(" + std::string(pick(2) == 0 ? "fp.eq" : "=") + " " + a + " " + b + ")";
  }
  // x = x op y, or the same with the sides swapped.
  std::string self_reference() {
    const std::string x = any_var();
    const std::string y = operand();
    const std::string e = pick(2) == 0 ? operation(x, y) : operation(y, x);
    return pick(2) == 0 ? equality(x, e) : equality(e, x);
  }
  // x1 = x0 op c1, x2 = x1 op c2, ..., and the last equal to the first.
  std::string closed_chain() {
    const int n = 2 + static_cast<int>(pick(static_cast<unsigned>(vars - 1)));
    std::string s = "(and";
    for (int i = 0; i + 1 < n; ++i) {
      const std::string y = operand();
      const std::string e = operation(var(i), y);
      s += " " + equality(var(i + 1), e);
    }
    return s + " " + equality(var(0), var(n - 1)) + ")";
  }
  // x0 = x1 - x2 with x1 and x2 equal: a difference that intervals see
  // only through its operands' ends.
  std::string equal_difference() {
    const std::string same = equality(var(1), var(vars - 1));
    const std::string e = operation(var(1), var(vars - 1));
    return "(and " + same + " " + equality(var(0), e) + ")";
  }
  // x0 < x1 (or x0 <= x1) with x1 the sum x0 + c, or with x1 - x0 + c a
  // zero: each bound of one steps the other's by a value.
  std::string ordered_offset() {
    const std::string order = pick(2) == 0 ? "(fp.lt x0 x1)" : "(fp.leq x0 x1)";
    const std::string c = constant();
    if (pick(2) == 0) {
      const std::string e = operation(var(0), c);
      return "(and " + order + " " + equality(var(1), e) + ")";
    }
    const std::string rm = rounding();
    const std::string d = operation(var(1), var(0));
    return "(and " + order + " (fp.isZero (fp.add " + rm + " " + c + " " + d + ")))";
  }
  std::string comparison() {
    static const char* const rel[] = {"fp.lt", "fp.leq", "fp.gt", "fp.geq"};
    const unsigned kind = pick(6);
    if (kind == 1) {
      static const char* const cls[] = {"fp.isNormal", "fp.isZero", "fp.isInfinite", "fp.isNaN", "fp.isSubnormal"};
      const std::string name = cls[pick(5)];
      const std::string c = "(" + name + " " + any_var() + ")";
      return pick(2) == 0 ? "(not " + c + ")" : c;
    }
    const std::string name = rel[pick(4)];
    const std::string a = any_var();
    const std::string b = kind == 0 ? any_var() : constant();
    return "(" + name + " " + a + " " + b + ")";
  }

  std::string problem() {
    std::string s = "(set-logic QF_FP)";
    for (int i = 0; i < vars; ++i) {
      s += "(declare-fun " + var(i) + " () " + sort() + ")";
    }
    if (rounding_variable) {
      s += "(declare-fun r () RoundingMode)";
    }
    const int chains = 1 + static_cast<int>(pick(2));
    for (int i = 0; i < chains; ++i) {
      switch (pick(4)) {
        case 0: s += "(assert " + self_reference() + ")"; break;
        case 1: s += "(assert " + closed_chain() + ")"; break;
        case 2: s += "(assert " + ordered_offset() + ")"; break;
        default: s += "(assert " + equal_difference() + ")"; break;
      }
    }
    const int comparisons = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < comparisons; ++i) {
      const std::string c = comparison();
      if (pick(4) == 0) {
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
