// Random interpolation queries over difference logic (QF_IDL, QF_RDL) and
// over uninterpreted functions with linear integer arithmetic (QF_UFLIA),
// their assertions in two or three interpolation groups. The groups form a
// chain: each has constants of its own and shares a few with the next (and
// all share two), so that a refutation runs through the groups and its
// interpolants speak of what neighbouring groups share. Difference atoms
// come in every form the graph solver reads (x - y <= c, strict, x - y >= c,
// x = y + c, bounds, distinct pairs) under clauses of one to three
// literals; the UF+LIA draws add functions of one and two arguments (one
// shared, one per group), nested applications, sums of two or three terms
// with small coefficients and equalities between applications, so that the
// arithmetic solver's implications and the exchange of equalities both
// take part. Staged draws assert the last group after a first check (in
// difference logic with an atom outside the graph solver's fragment among
// them). A draw gives the script with `get-interpolant` for every cut
// of the chain (the first k groups against the rest), and the symbols
// each cut's sides share, so that an interpolant can be checked from
// outside. The difference-logic tests and a driver beside z3 draw from it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SplitMix.h"

namespace test_support::itp_scripts {

enum class Kind { Idl, Rdl, UfLia };

inline const char* kind_name(Kind k) { return k == Kind::Idl ? "idl" : k == Kind::Rdl ? "rdl" : "uflia"; }

struct Query {
  Kind kind = Kind::Idl;
  int groups = 2;
  // a symbol's declaration and the groups that use it (bit g for group g)
  std::vector<std::pair<std::string, unsigned>> symbols;
  std::vector<std::pair<std::string, std::string>> declarations;  // name, declaration
  std::vector<std::pair<int, std::string>> assertions;            // group, formula
  // staged draws: the assertions from this one on come after a first
  // check (the script's first answer line is that check's)
  std::size_t first_late = static_cast<std::size_t>(-1);
  bool staged() const { return first_late < assertions.size(); }

  std::string logic() const { return kind == Kind::Idl ? "QF_IDL" : kind == Kind::Rdl ? "QF_RDL" : "QF_UFLIA"; }
  // The logic of checks that hold an interpolant, whose sums need not be
  // differences.
  std::string check_logic() const { return kind == Kind::Idl ? "QF_LIA" : kind == Kind::Rdl ? "QF_LRA" : "QF_UFLIA"; }
  unsigned uses(const std::string& name) const {
    for (const auto& [n, m] : symbols)
      if (n == name) return m;
    return 0;
  }
  // The declarations of the symbols that both sides of cut k (groups below
  // k against the others) use, or of all symbols.
  std::string declarations_text(int cut = -1) const {
    const unsigned a = cut < 0 ? 0u : (1u << cut) - 1;
    std::string s;
    for (const auto& [name, decl] : declarations) {
      const unsigned m = uses(name);
      if (cut < 0 || ((m & a) != 0 && (m & ~a) != 0)) s += decl;
    }
    return s;
  }
  // The conjunction of the groups below k (a) or of the others.
  std::string side(int cut, bool a) const {
    std::string s = "(and true";
    for (const auto& [g, f] : assertions)
      if ((g < cut) == a) s += " " + f;
    return s + ")";
  }
  // The interpolation script: the check and one interpolant per cut.
  std::string script() const {
    std::string s = "(set-option :produce-interpolants true)(set-logic " + logic() + ")" + declarations_text();
    for (std::size_t i = 0; i < assertions.size(); ++i) {
      if (i == first_late) s += "(check-sat)";
      s +=
          "(assert (! " + assertions[i].second + " :interpolation-group g" + std::to_string(assertions[i].first) + "))";
    }
    s += "(check-sat)";
    for (int cut = 1; cut < groups; ++cut) {
      s += "(get-interpolant (";
      for (int g = 0; g < cut; ++g) s += (g ? " g" : "g") + std::to_string(g);
      s += "))";
    }
    return s;
  }
  // The same assertions without groups (in the logic of checks when a
  // staged draw leaves the fragment).
  std::string plain_script() const {
    std::string s = "(set-logic " + (staged() ? check_logic() : logic()) + ")" + declarations_text();
    for (const auto& [g, f] : assertions) s += "(assert " + f + ")";
    return s + "(check-sat)";
  }
};

class Drawer {
 public:
  explicit Drawer(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 17) {}

  // scale > 1 draws that many times the clauses, over as many more
  // constants of each group's own. Staged, the last group's clauses come
  // after a first check, and in difference logic one of them holds a sum
  // of three constants, outside the fragment of the graph solver (which
  // then hands its work to the simplex in the middle of the script).
  Query draw(Kind kind, unsigned scale = 1, bool staged = false) {
    const int more = static_cast<int>(scale) - 1;
    Query q;
    q.kind = kind;
    q.groups = 2 + pick(2);
    const std::string sort = kind == Kind::Rdl ? "Real" : "Int";
    auto declare = [&](const std::string& name, const std::string& decl) {
      q.declarations.emplace_back(name, decl);
      q.symbols.emplace_back(name, 0u);
    };
    // constants: two over all groups, a few per group, a few between
    // neighbouring groups
    std::vector<std::vector<std::string>> vocab(static_cast<std::size_t>(q.groups));
    auto constant = [&](const std::string& name, std::vector<int> gs) {
      declare(name, "(declare-fun " + name + " () " + sort + ")");
      for (int g : gs) vocab[static_cast<std::size_t>(g)].push_back(name);
    };
    std::vector<int> all;
    for (int g = 0; g < q.groups; ++g) all.push_back(g);
    for (int i = 0; i < 2; ++i) constant("s" + std::to_string(i), all);
    for (int g = 0; g < q.groups; ++g) {
      for (int i = 0, n = (kind == Kind::UfLia ? 1 : 2) + pick(2) + more; i < n; ++i)
        constant("l" + std::to_string(g) + "_" + std::to_string(i), {g});
      if (g + 1 < q.groups)
        for (int i = 0, n = 1 + pick(2); i < n; ++i)
          constant("m" + std::to_string(g) + "_" + std::to_string(i), {g, g + 1});
    }
    if (kind == Kind::UfLia) {
      declare("f", "(declare-fun f (Int) Int)");
      for (int g = 0; g < q.groups; ++g)
        declare("h" + std::to_string(g), "(declare-fun h" + std::to_string(g) + " (Int Int) Int)");
    }
    for (int g = 0; g < q.groups; ++g) {
      const auto& v = vocab[static_cast<std::size_t>(g)];
      const int base = kind == Kind::UfLia ? 10 + pick(6) : 5 + pick(6);
      for (int c = 0, n = base * static_cast<int>(scale); c < n; ++c) {
        const int width = 1 + (chance(60) ? 0 : 1 + pick(2));
        std::string clause = width == 1 ? "" : "(or";
        for (int k = 0; k < width; ++k) {
          const std::string lit = kind == Kind::UfLia ? uf_literal(g, v) : dl_literal(v, kind == Kind::Rdl);
          clause += width == 1 ? lit : " " + lit;
        }
        q.assertions.emplace_back(g, width == 1 ? clause : clause + ")");
      }
    }
    if (staged) {
      const int last = q.groups - 1;
      for (q.first_late = 0; q.assertions[q.first_late].first != last; ++q.first_late) {
      }
      if (kind != Kind::UfLia) {
        // three distinct constants (each group has four or more)
        const auto& v = vocab[static_cast<std::size_t>(last)];
        const unsigned n = static_cast<unsigned>(v.size()), i = pick(n), j = (i + 1 + pick(n - 2)) % n;
        unsigned k = (j + 1) % n;
        while (k == i) k = (k + 1) % n;
        q.assertions.emplace_back(last, "(<= (+ " + v[i] + " " + v[j] + " " + v[k] + ") " +
                                            num(static_cast<long>(pick(9u)) - 3, kind == Kind::Rdl) + ")");
      }
    }
    // the uses of every symbol, read off the formulas
    for (auto& [name, mask] : q.symbols)
      for (const auto& [g, f] : q.assertions)
        if (mentions(f, name)) mask |= 1u << g;
    return q;
  }

 private:
  unsigned pick(unsigned n) { return static_cast<unsigned>(splitmix_next(state_) % n); }
  int pick(int n) { return static_cast<int>(pick(static_cast<unsigned>(n))); }
  bool chance(unsigned percent) { return pick(100u) < percent; }
  const std::string& any(const std::vector<std::string>& v) { return v[pick(static_cast<unsigned>(v.size()))]; }

  static std::string num(long c, bool real) {
    const std::string mag = std::to_string(c < 0 ? -c : c) + (real ? ".0" : "");
    return c < 0 ? "(- " + mag + ")" : mag;
  }
  static bool mentions(const std::string& f, const std::string& name) {
    for (std::size_t at = f.find(name); at != std::string::npos; at = f.find(name, at + 1)) {
      const bool left = at == 0 || f[at - 1] == ' ' || f[at - 1] == '(';
      const std::size_t end = at + name.size();
      const bool right = end == f.size() || f[end] == ' ' || f[end] == ')';
      if (left && right) return true;
    }
    return false;
  }

  // A literal over two distinct constants of the vocabulary, or a bound.
  std::string dl_literal(const std::vector<std::string>& v, bool real) {
    const std::string& x = any(v);
    std::string y = any(v);
    for (int tries = 0; y == x && tries < 4; ++tries) y = any(v);
    const std::string c = num(static_cast<long>(pick(9u)) - 3, real);
    std::string atom;
    if (y == x || chance(12)) {
      const char* op[] = {"<=", "<", ">=", ">"};
      atom = std::string("(") + op[pick(4u)] + " " + x + " " + c + ")";
    } else {
      const std::string d = "(- " + x + " " + y + ")";
      switch (pick(7u)) {
        case 0: atom = "(<= " + d + " " + c + ")"; break;
        case 1: atom = "(< " + d + " " + c + ")"; break;
        case 2: atom = "(>= " + d + " " + c + ")"; break;
        case 3: atom = "(= " + x + " (+ " + y + " " + c + "))"; break;
        case 4: atom = "(distinct " + x + " " + y + ")"; break;
        case 5: atom = "(<= " + x + " (+ " + y + " " + c + "))"; break;
        default: atom = "(< " + y + " " + x + ")"; break;
      }
    }
    return chance(25) ? "(not " + atom + ")" : atom;
  }

  // A term of group g: a constant, f or the group's function over
  // constants, now and then nested.
  std::string uf_term(int g, const std::vector<std::string>& v, int depth) {
    const unsigned k = depth > 1 ? 0u : pick(10u);
    if (k < 5) return any(v);
    if (k < 8) return "(f " + uf_term(g, v, depth + 1) + ")";
    return "(h" + std::to_string(g) + " " + uf_term(g, v, depth + 1) + " " + any(v) + ")";
  }
  std::string uf_literal(int g, const std::vector<std::string>& v) {
    const std::string a = uf_term(g, v, 0), b = uf_term(g, v, 0);
    const std::string c = num(static_cast<long>(pick(9u)) - 3, false);
    std::string atom;
    switch (pick(6u)) {
      case 0: atom = "(= " + a + " " + b + ")"; break;
      case 1: atom = "(= " + a + " (+ " + b + " " + c + "))"; break;
      case 2: atom = "(<= (- " + a + " " + b + ") " + c + ")"; break;
      case 3: {
        const long p = 1 + pick(2), r = pick(2) ? 1 : -(1 + static_cast<long>(pick(2u)));
        atom = "(<= (+ (* " + std::to_string(p) + " " + a + ") (* " + num(r, false) + " " + b + ") " + any(v) + ") " +
               c + ")";
        break;
      }
      case 4: atom = "(< " + a + " " + c + ")"; break;
      default: atom = "(distinct " + a + " " + b + ")"; break;
    }
    return chance(20) ? "(not " + atom + ")" : atom;
  }

  std::uint64_t state_;
};

}  // namespace test_support::itp_scripts
