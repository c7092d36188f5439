// Random QF_LIRA scripts of rationals tied to the integers through chains
// of equalities (a rational fixed by a constant or by an if-then-else of
// constants, another whose equality sums it with earlier rationals to an
// integer term), mixed with bounds between rationals and integers,
// integrality tests, floors and remainders by constants. Odd seeds keep the
// integers in a small box, so enumerating the box gives every answer
// without a solver; even seeds ("open" draws) leave some rationals free and
// the integers unbounded. A draw gives the script with one
// check-sat-assuming and one check-sat, and the same assertions split
// between two interpolation groups. The integer solver's tests and a
// benchmark driver beside z3 draw from it.
#pragma once

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/Number.h"

namespace test_support::tie_chains {

using qsol::Number;
namespace la = qsol::la;

constexpr long kBox = 3;
constexpr int kInts = 3, kReals = 3, kBools = 2;
const long kDivisors[] = {2, 3, 7, 10007};

struct Point {
  Number ints[kInts], reals[kReals];
  bool bools[kBools] = {};
};

// A drawn term or formula: its text, its value at a point (formulas: 1 or
// 0) and the variables it names.
struct T {
  std::string text;
  std::function<Number(const Point &)> value;
  std::set<std::string> names;
};

inline Number truth(bool b) { return Number(b ? 1L : 0L); }

// n / 2 as a decimal numeral.
inline std::string halves_text(long n) {
  const long m = n < 0 ? -n : n;
  const std::string digits = std::to_string(m / 2) + (m % 2 ? ".5" : ".0");
  return n < 0 ? "(- " + digits + ")" : digits;
}

inline T join(const std::string &head, const std::vector<T> &args, std::function<Number(const Point &)> value) {
  T t;
  t.text = "(" + head;
  for (const T &a : args) {
    t.text += " " + a.text;
    t.names.insert(a.names.begin(), a.names.end());
  }
  t.text += ")";
  t.value = std::move(value);
  return t;
}

class Drawer {
 public:
  // Open draws leave some rationals free and the integers unbounded.
  Drawer(unsigned seed, bool open) : rng_(seed), open_(open) {}

  // The definitions of the rationals (equalities, one per rational, each
  // determining it from the integers, the Booleans and the rationals
  // before it), then the other assertions.
  void draw(std::vector<T> &definitions, std::vector<T> &assertions, std::vector<T> &assumptions) {
    for (int j = 0; j < kReals; ++j) {
      if (open_ && below(2) == 0) {
        real_values.push_back({});
        continue;
      }
      definitions.push_back(definition(j));
    }
    for (int n = 2 + below(4); n > 0; --n) {
      assertions.push_back(formula(2));
    }
    for (int n = 1 + below(2); n > 0; --n) {
      assumptions.push_back(atom());
    }
  }

  // q_j's value at the point, from the values of the rationals before it.
  std::vector<std::function<Number(const Point &)>> real_values;

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  long small() { return below(7) - 3; }

  T integer(int k) {
    T t{"i" + std::to_string(k), [k](const Point &p) { return p.ints[k]; }, {"i" + std::to_string(k)}};
    return t;
  }
  T real(int j) {
    T t{"q" + std::to_string(j), [j](const Point &p) { return p.reals[j]; }, {"q" + std::to_string(j)}};
    return t;
  }
  T boolean(int b) {
    T t{"p" + std::to_string(b), [b](const Point &p) { return truth(p.bools[b]); }, {"p" + std::to_string(b)}};
    return t;
  }
  T halves(long n) {
    T t{halves_text(n), [n](const Point &) { return la::div(Number(n), Number(2L)); }, {}};
    return t;
  }
  T int_numeral(long n) {
    T t{n < 0 ? "(- " + std::to_string(-n) + ")" : std::to_string(n), [n](const Point &) { return Number(n); }, {}};
    return t;
  }

  // An integer term over the integers (and, with reals, floors of
  // rationals).
  T int_term(int depth, bool reals) {
    if (depth == 0 || below(3) == 0) {
      return below(5) == 0 ? int_numeral(small()) : integer(below(kInts));
    }
    switch (below(6)) {
      case 0: {
        T a = int_term(depth - 1, reals), b = int_term(depth - 1, reals);
        return join("+", {a, b}, [a, b](const Point &p) {
          Number s = a.value(p);
          s += b.value(p);
          return s;
        });
      }
      case 1: {
        const long c = below(2) ? 2 : -3;
        T a = int_term(depth - 1, reals);
        return join("*", {int_numeral(c), a}, [a, c](const Point &p) { return la::mul(Number(c), a.value(p)); });
      }
      case 2: {
        const long d = kDivisors[below(4)];
        T a = int_term(depth - 1, reals);
        return join("mod", {a, int_numeral(d)}, [a, d](const Point &p) {
          Number r = a.value(p);
          r -= la::mul(Number(d), la::floor(la::div(a.value(p), Number(d))));
          return r;
        });
      }
      case 3: {
        const long d = kDivisors[below(2)];
        T a = int_term(depth - 1, reals);
        return join("div", {a, int_numeral(d)},
                    [a, d](const Point &p) { return la::floor(la::div(a.value(p), Number(d))); });
      }
      case 4:
        if (reals) {
          T q = real_term();
          return join("to_int", {q}, [q](const Point &p) { return la::floor(q.value(p)); });
        }
        return integer(below(kInts));
      default: return integer(below(kInts));
    }
  }

  // A rational term: a rational, scaled by halves, plus a constant; in
  // open draws also a rational plus an if-then-else of a constant and
  // another rational.
  T real_term() {
    if (open_ && below(3) == 0) {
      T q = real(below(kReals)), r = real(below(kReals));
      T cond = below(2) ? boolean(below(kBools)) : int_atom();
      const long c = below(9) - 4;
      T ite = join("ite", {cond, halves(c), r}, {});
      return join("+", {ite, q}, {});
    }
    T q = real(below(kReals));
    const long a = std::vector<long>{1, 2, -1, 3}[below(4)], c = small();
    T scaled =
        a == 1 ? q : join("*", {halves(2 * a), q}, [q, a](const Point &p) { return la::mul(Number(a), q.value(p)); });
    if (c == 0) {
      return scaled;
    }
    return join("+", {scaled, halves(c)}, [scaled, c](const Point &p) {
      Number s = scaled.value(p);
      s += la::div(Number(c), Number(2L));
      return s;
    });
  }

  T to_real(const T &i) { return join("to_real", {i}, i.value); }

  // The equality that determines q_j: a constant, an if-then-else of two
  // constants, or a * q_j + b * q_k + c = an integer term (k < j).
  T definition(int j) {
    T q = real(j);
    const int kind = j == 0 ? below(2) : below(4);
    if (kind == 0) {
      const long c = below(13) - 6;
      real_values.push_back([c](const Point &) { return la::div(Number(c), Number(2L)); });
      return join("=", {q, halves(c)}, {});
    }
    if (kind == 1) {
      const long c1 = below(13) - 6, c2 = below(13) - 6;
      T cond = below(2) ? boolean(below(kBools)) : int_atom();
      real_values.push_back(
          [cond, c1, c2](const Point &p) { return la::div(Number(cond.value(p).is_zero() ? c2 : c1), Number(2L)); });
      T ite = join("ite", {cond, halves(c1), halves(c2)}, {});
      return join("=", {q, ite}, {});
    }
    const long a = std::vector<long>{1, 2, -1, 3}[below(4)], b = below(2) ? 1 : -2, c = small();
    int k = below(j);
    for (int n = 0; n < j && !real_values[static_cast<std::size_t>(k)]; ++n) {
      k = (k + 1) % j;
    }
    T i = int_term(1, false);
    T lhs = join("+", {join("*", {halves(2 * a), q}, {}), join("*", {halves(2 * b), real(k)}, {}), halves(c)}, {});
    auto earlier = real_values[static_cast<std::size_t>(k)];
    if (!earlier) {
      // a rational tied to a free one: no value to enumerate
      real_values.push_back({});
      return join("=", {lhs, to_real(i)}, {});
    }
    real_values.push_back([a, b, c, i, earlier](const Point &p) {
      Number rest = i.value(p);
      rest -= la::mul(Number(b), earlier(p));
      rest -= la::div(Number(c), Number(2L));
      return la::div(rest, Number(a));
    });
    return join("=", {lhs, to_real(i)}, {});
  }

  T int_atom() {
    T a = int_term(1, false), b = int_term(1, false);
    return join("<=", {a, b}, [a, b](const Point &p) { return truth(!(b.value(p) < a.value(p))); });
  }

  // Bounds, integrality and remainders.
  T atom() {
    switch (below(6)) {
      case 0: {
        T q = real_term();
        return join("is_int", {q}, [q](const Point &p) { return truth(la::is_int(q.value(p))); });
      }
      case 1: {
        T q = real_term(), i = to_real(int_term(1, false));
        const bool strict = below(2);
        return join(strict ? "<" : "<=", {q, i}, [q, i, strict](const Point &p) {
          return truth(strict ? q.value(p) < i.value(p) : !(i.value(p) < q.value(p)));
        });
      }
      case 2: {
        T q = real_term(), r = real_term();
        return join("<", {q, r}, [q, r](const Point &p) { return truth(q.value(p) < r.value(p)); });
      }
      case 3: {
        T q = real_term(), i = to_real(int_term(1, true));
        return join("=", {q, i}, [q, i](const Point &p) { return truth(q.value(p).equals(i.value(p))); });
      }
      case 4: {
        const long d = kDivisors[below(3)], r = below(2);
        T i = int_term(1, true);
        T m = join("mod", {i, int_numeral(d)}, {});
        return join("=", {m, int_numeral(r)}, [i, d, r](const Point &p) {
          Number v = i.value(p);
          v -= la::mul(Number(d), la::floor(la::div(i.value(p), Number(d))));
          return truth(v.equals(Number(r)));
        });
      }
      default: return int_atom();
    }
  }

  T formula(int depth) {
    if (depth == 0 || below(3) == 0) {
      return below(6) == 0 ? boolean(below(kBools)) : atom();
    }
    T a = formula(depth - 1);
    switch (below(4)) {
      case 0: return join("not", {a}, [a](const Point &p) { return truth(a.value(p).is_zero()); });
      case 1: {
        T b = formula(depth - 1);
        return join("and", {a, b},
                    [a, b](const Point &p) { return truth(!a.value(p).is_zero() && !b.value(p).is_zero()); });
      }
      case 2: {
        T b = formula(depth - 1);
        return join("=>", {a, b},
                    [a, b](const Point &p) { return truth(a.value(p).is_zero() || !b.value(p).is_zero()); });
      }
      default: {
        T b = formula(depth - 1);
        return join("or", {a, b},
                    [a, b](const Point &p) { return truth(!a.value(p).is_zero() || !b.value(p).is_zero()); });
      }
    }
  }

  std::mt19937 rng_;
  bool open_;
};

// Whether some point of the box satisfies every formula.
inline bool box_satisfies(const std::vector<std::function<Number(const Point &)>> &reals,
                          const std::vector<const T *> &fs) {
  const long side = 2 * kBox + 1;
  long points = 1;
  for (int i = 0; i < kInts + kBools; ++i) {
    points *= i < kInts ? side : 2;
  }
  Point p;
  for (long n = 0; n < points; ++n) {
    long rest = n;
    for (int i = 0; i < kInts; ++i, rest /= side) {
      p.ints[i] = Number(rest % side - kBox);
    }
    for (int b = 0; b < kBools; ++b, rest /= 2) {
      p.bools[b] = rest % 2 != 0;
    }
    for (int j = 0; j < kReals; ++j) {
      p.reals[j] = reals[static_cast<std::size_t>(j)](p);
    }
    bool holds = true;
    for (std::size_t k = 0; k < fs.size() && holds; ++k) {
      holds = !fs[k]->value(p).is_zero();
    }
    if (holds) {
      return true;
    }
  }
  return false;
}

// Every symbol a draw declares: the integers i*, the rationals q* and the
// booleans p*.
inline std::set<std::string> symbol_names() {
  std::set<std::string> all;
  for (int i = 0; i < kInts; ++i) {
    all.insert("i" + std::to_string(i));
  }
  for (int j = 0; j < kReals; ++j) {
    all.insert("q" + std::to_string(j));
  }
  for (int b = 0; b < kBools; ++b) {
    all.insert("p" + std::to_string(b));
  }
  return all;
}

inline std::string declarations(const std::set<std::string> &names) {
  std::string s;
  for (const std::string &n : names) {
    const char *sort = n[0] == 'i' ? "Int" : n[0] == 'q' ? "Real" : "Bool";
    s += "(declare-fun " + n + " () " + sort + ")";
  }
  return s;
}

inline std::string box_bounds(const std::set<std::string> &names) {
  std::string s = "(and true";
  for (const std::string &n : names) {
    if (n[0] == 'i') {
      s += " (<= (- " + std::to_string(kBox) + ") " + n + " " + std::to_string(kBox) + ")";
    }
  }
  return s + ")";
}

inline std::string conjunction(const std::vector<const T *> &fs) {
  std::string s = "(and true";
  for (const T *f : fs) {
    s += " " + f->text;
  }
  return s + ")";
}

// One draw, with its scripts.
struct TieChainDraw {
  bool open = false;
  std::vector<T> definitions, assertions, assumptions;
  std::vector<std::function<Number(const Point &)>> real_values;
  std::string decls;   // the logic and every declaration
  std::string script;  // check-sat-assuming, then check-sat
  std::string fa, fb;  // the two groups' formulas
  std::set<std::string> shared;
  std::string grouped;  // the groups, check-sat, get-interpolant (ga)

  explicit TieChainDraw(unsigned seed) {
    const std::set<std::string> all = symbol_names();
    // odd seeds: the box; even ones: free rationals, unbounded integers
    open = seed % 2 == 0;
    Drawer d(seed, open);
    d.draw(definitions, assertions, assumptions);
    real_values = d.real_values;
    decls = "(set-logic QF_LIRA)" + declarations(all);
    script = decls + (open ? "" : "(assert " + box_bounds(all) + ")");
    for (const T &f : definitions) {
      script += "(assert " + f.text + ")";
    }
    for (const T &f : assertions) {
      script += "(assert " + f.text + ")";
    }
    script += "(check-sat-assuming (";
    for (const T &f : assumptions) {
      script += " " + f.text;
    }
    script += "))(check-sat)";
    // The assertions and definitions split between A and B (the box on
    // both sides), assumptions asserted on B's side.
    std::vector<const T *> a, b;
    for (const T &f : definitions) {
      (seed * 7 + f.text.size()) % 2 ? a.push_back(&f) : b.push_back(&f);
    }
    for (const T &f : assertions) {
      (seed * 3 + f.text.size()) % 3 == 0 ? a.push_back(&f) : b.push_back(&f);
    }
    for (const T &f : assumptions) {
      b.push_back(&f);
    }
    std::set<std::string> in_a, in_b;
    for (const T *f : a) {
      in_a.insert(f->names.begin(), f->names.end());
    }
    for (const T *f : b) {
      in_b.insert(f->names.begin(), f->names.end());
    }
    for (const std::string &n : in_a) {
      if (in_b.count(n)) {
        shared.insert(n);
      }
    }
    fa = "(and " + (open ? "true" : box_bounds(in_a)) + " " + conjunction(a) + ")";
    fb = "(and " + (open ? "true" : box_bounds(in_b)) + " " + conjunction(b) + ")";
    grouped = decls + "(assert (! " + fa + " :interpolation-group ga))(assert (! " + fb +
              " :interpolation-group gb))(check-sat)(get-interpolant (ga))";
  }

  // The grouped script without the interpolant query.
  std::string grouped_check() const { return grouped.substr(0, grouped.rfind("(get-interpolant")); }

  // Box draws: the answers of the two checks ("sat\n" or "unsat\n" each).
  std::string box_answers() const {
    std::vector<const T *> plain, assumed;
    for (const T &f : assertions) {
      plain.push_back(&f);
    }
    assumed = plain;
    for (const T &f : assumptions) {
      assumed.push_back(&f);
    }
    return std::string(box_satisfies(real_values, assumed) ? "sat\n" : "unsat\n") +
           (box_satisfies(real_values, plain) ? "sat\n" : "unsat\n");
  }
};

}  // namespace test_support::tie_chains
