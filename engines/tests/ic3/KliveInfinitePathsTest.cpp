// K-liveness on the SMT road against a brute-force evaluation: random
// counters over unbounded integers (one path each, which grows for ever or
// stands still) times random LTL formulas. The path is evaluated on a prefix
// long enough for every atom to have settled, its last state repeating for
// ever. K-liveness refutes with lassos, which never close on a growing
// counter: a safety violation on such a path (x := x + 1 and G x != 0) was
// "unknown", also with -b. No verdict may contradict the path; a violation
// a finite prefix shows within the BMC length must be found, with and
// without the lasso search; every counterexample re-executes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engines/tests/EnginesShell.h"

namespace {

constexpr int kSettled = 40;  // steps after which every atom keeps its value

struct Path {
  std::vector<long> x, y;
};

// x: a + i * s; y: either b + i * t or x one step late (b first).
struct Counters {
  long a, s, b, t;
  bool y_copies_x;

  std::string smv() const {
    std::string m = "MODULE main\nVAR x : integer; y : integer;\nASSIGN init(x) := " + std::to_string(a) +
                    "; next(x) := x + " + std::to_string(s) + ";\n  init(y) := " + std::to_string(b) +
                    "; next(y) := " + (y_copies_x ? std::string("x") : "y + " + std::to_string(t)) + ";\n";
    return m;
  }
  Path path() const {
    Path p;
    for (int i = 0; i <= kSettled; ++i) {
      p.x.push_back(a + i * s);
      p.y.push_back(y_copies_x ? (i == 0 ? b : a + (i - 1) * s) : b + i * t);
    }
    return p;
  }
};

enum class Op { Atom, Not, And, Next, Globally, Finally, Until };

struct Formula {
  Op op;
  std::string atom;                       // Atom: "x < 3", "x >= y", ...
  std::function<bool(long, long)> holds;  // Atom: its value in a state
  std::shared_ptr<Formula> a, b;

  std::string smv() const {
    switch (op) {
      case Op::Atom: return atom;
      case Op::Not: return "!(" + a->smv() + ")";
      case Op::And: return "(" + a->smv() + " & " + b->smv() + ")";
      case Op::Next: return "X (" + a->smv() + ")";
      case Op::Globally: return "G (" + a->smv() + ")";
      case Op::Finally: return "F (" + a->smv() + ")";
      case Op::Until: return "((" + a->smv() + ") U (" + b->smv() + "))";
    }
    return "";
  }
  // Value at step i of the path whose step kSettled repeats for ever.
  bool at(const Path& p, int i) const {
    const int last = kSettled;
    switch (op) {
      case Op::Atom: return holds(p.x[i], p.y[i]);
      case Op::Not: return !a->at(p, i);
      case Op::And: return a->at(p, i) && b->at(p, i);
      case Op::Next: return a->at(p, i < last ? i + 1 : last);
      case Op::Globally:
        for (int j = i; j <= last; ++j)
          if (!a->at(p, j)) return false;
        return true;
      case Op::Finally:
        for (int j = i; j <= last; ++j)
          if (a->at(p, j)) return true;
        return false;
      case Op::Until:
        for (int j = i; j <= last; ++j) {
          if (b->at(p, j)) return true;
          if (!a->at(p, j)) return false;
        }
        return false;
    }
    return false;
  }
  // A prefix of at most `steps` steps violates the formula, whatever follows
  // (the formula is a safety one on that path): G, X, atoms and their
  // conjunctions, with the violation inside the prefix.
  bool violated_within(const Path& p, int i, int steps) const {
    switch (op) {
      case Op::Atom: return !holds(p.x[i], p.y[i]);
      case Op::And: return a->violated_within(p, i, steps) || b->violated_within(p, i, steps);
      case Op::Next: return steps > 0 && a->violated_within(p, i + 1, steps - 1);
      case Op::Globally:
        for (int j = 0; j <= steps; ++j)
          if (a->violated_within(p, i + j, steps - j)) return true;
        return false;
      default: return false;
    }
  }
};

using F = std::shared_ptr<Formula>;

F random_atom(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* ops[] = {"<", "<=", "=", "!=", ">", ">="};
  const int op = pick(0, 5);
  const bool with_y = pick(0, 3) == 0;
  const long c = pick(-4, 4);
  auto cmp = [op](long l, long r) {
    switch (op) {
      case 0: return l < r;
      case 1: return l <= r;
      case 2: return l == r;
      case 3: return l != r;
      case 4: return l > r;
      default: return l >= r;
    }
  };
  auto f = std::make_shared<Formula>();
  f->op = Op::Atom;
  const bool on_x = pick(0, 1) == 0;
  if (with_y) {
    f->atom = std::string("x ") + ops[op] + " y";
    f->holds = [cmp](long x, long y) { return cmp(x, y); };
  } else {
    f->atom = std::string(on_x ? "x " : "y ") + ops[op] + " " + std::to_string(c);
    f->holds = [cmp, c, on_x](long x, long y) { return cmp(on_x ? x : y, c); };
  }
  return f;
}

F random_formula(std::mt19937& rng, int depth) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  if (depth == 0 || pick(0, 4) == 0) return random_atom(rng);
  auto f = std::make_shared<Formula>();
  f->op = static_cast<Op>(pick(1, 6));
  f->a = random_formula(rng, depth - 1);
  if (f->op == Op::And || f->op == Op::Until) f->b = random_formula(rng, depth - 1);
  return f;
}

std::string verdict_of(const std::string& out) {
  for (const char* v : {"is true", "is false", "is unknown"})
    if (out.find(v) != std::string::npos) return std::string(v).substr(3);
  return "none";
}

TEST(KliveInfinitePaths, VerdictsAgreeWithThePathAndShortViolationsAreFound) {
  std::mt19937 rng(7411);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  constexpr int kBmcLength = 10;
  int found_short = 0;
  for (int draw = 0; draw < 10; ++draw) {
    const Counters c{pick(-3, 3), pick(-2, 2), pick(-3, 3), pick(-2, 2), pick(0, 1) == 0};
    const Path path = c.path();
    std::vector<F> formulas;
    std::string model = c.smv();
    for (int i = 0; i < 6; ++i) {
      formulas.push_back(random_formula(rng, 3));
      model += "LTLSPEC " + formulas.back()->smv() + "\n";
    }
    for (const char* lasso : {"", " -b"}) {
      EnginesShell m;
      ASSERT_TRUE(m.load(model, {"go_qsol"})) << m.err();
      int traces = 0;
      for (int i = 0; i < static_cast<int>(formulas.size()); ++i) {
        const bool holds = formulas[i]->at(path, 0);
        const bool short_violation = !holds && formulas[i]->violated_within(path, 0, kBmcLength);
        found_short += short_violation;
        const std::string command = "check_ltlspec_klive -k 3 -n " + std::to_string(i) + lasso;
        ASSERT_EQ(0, m.run(command)) << command << m.err();
        const std::string out = m.out();
        const std::string got = verdict_of(out);
        const std::string where = command + "\n" + model + "\n" + out;
        ASSERT_NE("none", got) << where;
        if (holds) {
          EXPECT_NE("false", got) << where;
          continue;
        }
        EXPECT_NE("true", got) << where;
        if (short_violation) {
          EXPECT_EQ("false", got) << where;
        }
        if (got != "false") continue;
        ASSERT_EQ(0, m.run("execute_traces -e smt " + std::to_string(++traces))) << m.err();
        EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully")) << where << m.out();
      }
    }
  }
  EXPECT_GT(found_short, 0);
}

}  // namespace
