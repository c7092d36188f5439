// Random problems over integer arrays and user functions, drawn as a term
// fuzzer draws them: integer variables and arrays, a function of integers,
// a function of two arrays that gives an array, predicates over integers
// and over arrays, writes, reads, products by numerals, if-then-else terms
// of both sorts, and the connectives, each new term (a definition) over the
// earlier ones; the predicate over arrays is applied to most array terms.
// The array tests and the benchmark driver beside z3 draw from it.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace test_support {

struct RandomArrayUfScript {
  std::mt19937 rng;
  std::vector<std::string> ints{"v0", "v1", "v2", "0", "1", "6"}, arrays{"a0", "a1"}, bools;
  std::string defs;
  int next = 0, steps_from;
  // steps: at least this many definitions, fewer than twice as many
  RandomArrayUfScript(unsigned seed, int steps) : rng(seed), steps_from(steps) {}
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  const std::string &any(const std::vector<std::string> &v) { return v[pick(static_cast<unsigned>(v.size()))]; }
  // A new named term of the sort over the earlier ones.
  void define(const char *sort, const std::string &term, std::vector<std::string> &pool) {
    const std::string name = "e" + std::to_string(next++);
    defs += "(define-fun " + name + " () " + sort + " " + term + ")";
    pool.push_back(name);
  }
  std::string boolean() { return bools.empty() ? "(p1 " + any(arrays) + ")" : any(bools); }
  void step() {
    switch (pick(12)) {
      case 0: {
        const unsigned c = pick(7);
        const std::string k = pick(2) ? std::to_string(c) : "(- " + std::to_string(c) + ")";
        define("Int", "(* " + k + " " + any(ints) + ")", ints);
        break;
      }
      case 1: define("Int", "(f0 " + any(ints) + ")", ints); break;
      case 2: define("Int", "(select " + any(arrays) + " " + any(ints) + ")", ints); break;
      case 3: define("Int", "(ite " + boolean() + " " + any(ints) + " " + any(ints) + ")", ints); break;
      case 4:
        define("(Array Int Int)", "(store " + any(arrays) + " " + any(ints) + " " + any(ints) + ")", arrays);
        break;
      case 5: define("(Array Int Int)", "(f1 " + any(arrays) + " " + any(arrays) + ")", arrays); break;
      case 6:
        define("(Array Int Int)", "(ite " + boolean() + " " + any(arrays) + " " + any(arrays) + ")", arrays);
        break;
      case 7: {
        static const char *const ops[] = {"<=", "<", "=", "distinct"};
        define("Bool", std::string("(") + ops[pick(4)] + " " + any(ints) + " " + any(ints) + ")", bools);
        break;
      }
      case 8: define("Bool", "(p0 " + any(ints) + " " + any(ints) + ")", bools); break;
      case 9: {
        static const char *const ops[] = {"and", "or", "xor", "=>"};
        define("Bool", std::string("(") + ops[pick(4)] + " " + boolean() + " " + boolean() + ")", bools);
        break;
      }
      default:
        // the predicate over arrays, on the newest array mostly
        define("Bool", "(p1 " + (pick(3) == 0 ? any(arrays) : arrays.back()) + ")", bools);
        break;
    }
  }
  std::string problem() {
    for (int n = steps_from + static_cast<int>(pick(steps_from)); n > 0; --n) {
      step();
    }
    std::string goal = "(and";
    for (int n = 2 + static_cast<int>(pick(4)); n > 0; --n) {
      const std::string &b = boolean();
      goal += pick(4) == 0 ? " (not " + b + ")" : " " + b;
    }
    return "(set-logic QF_AUFLIA)(declare-fun v0 () Int)(declare-fun v1 () Int)(declare-fun v2 () Int)"
           "(declare-fun a0 () (Array Int Int))(declare-fun a1 () (Array Int Int))"
           "(declare-fun f0 (Int) Int)(declare-fun f1 ((Array Int Int) (Array Int Int)) (Array Int Int))"
           "(declare-fun p0 (Int Int) Bool)(declare-fun p1 ((Array Int Int)) Bool)" +
           defs + "(assert " + goal + "))(check-sat)";
  }
};

}  // namespace test_support
