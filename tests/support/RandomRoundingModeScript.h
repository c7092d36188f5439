// Random half-precision float scripts whose operations round by
// rounding-mode variables: one to three variables of sort RoundingMode,
// tied by equalities between themselves and with the five constants
// (= r0 r1), (= r0 RNA), their negations and disjunctions, read by the
// arithmetic operators, by casts from single precision and from words, by
// the conversions to words and by if-then-else terms choosing a mode, beside
// comparisons and classifications of the floats. The rounding-mode tests and
// a benchmark driver beside z3 draw from it.
#pragma once

#include <random>
#include <string>

namespace test_support {

struct RandomRoundingModeScript {
  std::mt19937 rng;
  int modes;    // rounding-mode variables r0 ..
  int floats;   // half-precision variables x0 ..
  bool single;  // a single-precision variable y cast down
  bool word;    // an 8-bit word w converted both ways

  explicit RandomRoundingModeScript(unsigned seed) : rng(seed) {
    modes = 1 + static_cast<int>(pick(3));
    floats = 2 + static_cast<int>(pick(2));
    single = pick(3) == 0;
    word = pick(3) == 0;
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  static const char* constant_mode(unsigned k) {
    static const char* const names[] = {"RNE", "RNA", "RTP", "RTN", "RTZ"};
    return names[k % 5];
  }
  std::string mode_var() { return "r" + std::to_string(pick(static_cast<unsigned>(modes))); }
  std::string float_var() { return "x" + std::to_string(pick(static_cast<unsigned>(floats))); }

  // A rounding mode: mostly a variable, now and then a constant or a choice
  // between a variable and another mode.
  std::string mode(int depth) {
    const unsigned k = pick(8);
    if (k < 5) return mode_var();
    if (k == 5) return constant_mode(pick(5));
    if (depth <= 0) return mode_var();
    return "(ite " + atom(depth - 1) + " " + mode_var() + " " + (pick(2) == 0 ? mode_var() : constant_mode(pick(5))) +
           ")";
  }
  // Values where the rounding modes differ: odd multiples of small powers
  // of two, a third, and the zeros and an infinity.
  std::string constant() {
    static const char* const values[] = {"1.0", "0.1", "2.5", "0.3333", "1000.5", "0.0009765625", "65504.0", "3.0"};
    const unsigned k = pick(12);
    if (k == 8) return "(_ +zero 5 11)";
    if (k == 9) return "(_ -zero 5 11)";
    if (k == 10) return "(_ +oo 5 11)";
    const std::string v = std::string("((_ to_fp 5 11) RNE ") + values[pick(8)] + ")";
    return k == 11 ? "(fp.neg " + v + ")" : v;
  }
  std::string term(int depth) {
    if (depth <= 0) return pick(3) == 0 ? constant() : float_var();
    const unsigned k = pick(10);
    static const char* const ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
    if (k < 5) {
      const std::string op = ops[pick(4)];
      const std::string m = mode(depth - 1);
      const std::string a = term(depth - 1);
      const std::string b = term(depth - 1);
      return "(" + op + " " + m + " " + a + " " + b + ")";
    }
    if (k == 5 && single) {
      const std::string m = mode(depth - 1);
      return "((_ to_fp 5 11) " + m + " y)";
    }
    if (k == 6 && word) {
      const std::string m = mode(depth - 1);
      return std::string(pick(2) == 0 ? "((_ to_fp 5 11) " : "((_ to_fp_unsigned 5 11) ") + m + " w)";
    }
    if (k == 7) return "(fp.neg " + term(depth - 1) + ")";
    return pick(2) == 0 ? float_var() : constant();
  }
  std::string atom(int depth) {
    const unsigned k = pick(8);
    if (k < 4) {
      static const char* const rel[] = {"fp.eq", "fp.lt", "fp.leq", "="};
      const std::string r = rel[pick(4)];
      const std::string a = term(depth);
      const std::string b = term(depth);
      return "(" + r + " " + a + " " + b + ")";
    }
    if (k == 4) {
      static const char* const cls[] = {"fp.isNormal", "fp.isZero",      "fp.isInfinite",
                                        "fp.isNaN",    "fp.isSubnormal", "fp.isNegative"};
      const std::string c = cls[pick(6)];
      return "(" + c + " " + term(depth) + ")";
    }
    if (k == 5 && word) {
      const std::string conv = pick(2) == 0 ? "fp.to_sbv" : "fp.to_ubv";
      const std::string m = mode(depth);
      return "(= w ((_ " + conv + " 8) " + m + " " + term(depth) + "))";
    }
    return mode_relation();
  }
  // The rounding modes among themselves and with the constants.
  std::string mode_relation() {
    const std::string a = mode_var();
    switch (pick(5)) {
      case 0: return "(= " + a + " " + mode_var() + ")";
      case 1: return "(= " + a + " " + constant_mode(pick(5)) + ")";
      case 2: return "(not (= " + a + " " + constant_mode(pick(5)) + "))";
      case 3: return "(distinct " + a + " " + mode_var() + ")";
      default: {
        const std::string first = constant_mode(pick(5));
        return "(or (= " + a + " " + first + ") (= " + a + " " + constant_mode(pick(5)) + "))";
      }
    }
  }

  std::string problem() {
    std::string s = "(set-logic QF_BVFP)";
    for (int i = 0; i < modes; ++i) s += "(declare-fun r" + std::to_string(i) + " () RoundingMode)";
    for (int i = 0; i < floats; ++i) s += "(declare-fun x" + std::to_string(i) + " () (_ FloatingPoint 5 11))";
    if (single) s += "(declare-fun y () (_ FloatingPoint 8 24))";
    if (word) s += "(declare-fun w () (_ BitVec 8))";
    const int relations = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < relations; ++i) s += "(assert " + mode_relation() + ")";
    const int atoms = 2 + static_cast<int>(pick(3));
    for (int i = 0; i < atoms; ++i) {
      const std::string a = atom(2);
      if (pick(4) == 0) {
        const std::string b = atom(1);
        s += "(assert (or " + a + " " + b + "))";
      } else {
        s += "(assert " + a + ")";
      }
    }
    return s + "(check-sat)";
  }
};

}  // namespace test_support
