// Random polynomial identities over bit-vector words: a word expression
// drawn from sums, differences, products, negations, complements and left
// shifts by numerals over two to four variables is set against a second
// spelling of the same value modulo 2^w, computed here by expanding the
// expression into its polynomial (monomials as sorted lists of variables,
// coefficients as residues) and writing that polynomial back in a shuffled
// order, its sums grouped at random, its coefficients spelled as products,
// shifts and negations, and now and then a common factor pulled out of two
// monomials again. The true variant asserts that the two spellings differ
// (unsatisfiable); the false variant adds c * m to the second spelling for a
// monomial m and a nonzero c, so that both sides differ where every
// variable is 1 (satisfiable). The expressions also evaluate themselves, so
// that a test can decide a small width by trying every assignment. The word
// campaign test and a benchmark driver beside z3 draw from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace test_support {

class RandomWordIdentity {
 public:
  enum class Op { var, num, add, sub, mul, neg, bvnot, shl };
  struct Node {
    Op op;
    std::uint64_t value = 0;  // variable index, numeral, or shift amount
    int a = -1, b = -1;       // operands (node indices)
  };
  // A monomial: the sorted variable indices of a product (empty: 1).
  using Monomial = std::vector<int>;
  using Polynomial = std::map<Monomial, std::uint64_t>;

  // Draws one identity of the given width (1 to 64) over `vars` variables
  // (2 to 4) from the seed.
  RandomWordIdentity(std::uint64_t seed, unsigned width, int vars)
      : rng_(seed), width_(width), vars_(std::clamp(vars, 1, 4)) {
    do {
      nodes_.clear();
      lhs_ = draw(3 + static_cast<int>(pick(2)), 0);
      poly_ = expand(lhs_);
    } while (poly_.size() > 40);
    rhs_ = spell(poly_);
    // the perturbation of the false variant: c * m with c nonzero
    Monomial m;
    for (int v = 0; v < vars_; ++v) {
      if (pick(3) == 0) {
        m.push_back(v);
      }
    }
    std::uint64_t c = mask(rng_());
    if (c == 0) {
      c = 1;
    }
    const int bump = spell(Polynomial{{m, c}});
    wrong_ = pick(2) ? add_node(Op::add, bump, rhs_) : add_node(Op::add, rhs_, bump);
  }

  unsigned width() const { return width_; }
  int vars() const { return vars_; }
  static const char* name(int v) { return &"a\0b\0c\0d"[2 * v]; }

  // The script: declarations and one assertion that the two spellings
  // differ (true variant: unsat) or that the first differs from the second
  // plus its perturbation (false variant: sat).
  std::string script(bool true_variant) const {
    std::string s = "(set-logic QF_BV)";
    for (int v = 0; v < vars_; ++v) {
      s += "(declare-fun " + std::string(name(v)) + " () (_ BitVec " + std::to_string(width_) + "))";
    }
    s += "(assert (not (= " + text(lhs_) + " " + text(true_variant ? rhs_ : wrong_) + ")))(check-sat)";
    return s;
  }
  const char* answer(bool true_variant) const { return true_variant ? "unsat" : "sat"; }

  // Whether the two sides of the variant differ at the assignment (the
  // values of a, b, c, d).
  bool differs(bool true_variant, const std::vector<std::uint64_t>& at) const {
    return eval(lhs_, at) != eval(true_variant ? rhs_ : wrong_, at);
  }
  // Whether some assignment makes them differ, trying all of them (the
  // width times the variables must stay small).
  bool differs_somewhere(bool true_variant) const {
    const unsigned bits = width_ * static_cast<unsigned>(vars_);
    std::vector<std::uint64_t> at(static_cast<std::size_t>(vars_));
    for (std::uint64_t k = 0; k < (std::uint64_t{1} << bits); ++k) {
      for (int v = 0; v < vars_; ++v) {
        at[static_cast<std::size_t>(v)] = (k >> (width_ * static_cast<unsigned>(v))) & mask(~std::uint64_t{0});
      }
      if (differs(true_variant, at)) {
        return true;
      }
    }
    return false;
  }
  // The drawn expression and its polynomial agree at the assignment (a
  // check of the expansion itself).
  bool expansion_agrees(const std::vector<std::uint64_t>& at) const { return eval(lhs_, at) == eval_poly(poly_, at); }

 private:
  std::mt19937_64 rng_;
  unsigned width_;
  int vars_;
  std::vector<Node> nodes_;
  int lhs_ = -1, rhs_ = -1, wrong_ = -1;
  Polynomial poly_;

  std::uint64_t pick(std::uint64_t n) { return rng_() % n; }
  std::uint64_t mask(std::uint64_t v) const { return width_ >= 64 ? v : v & ((std::uint64_t{1} << width_) - 1); }
  int add_node(Op op, int a = -1, int b = -1, std::uint64_t value = 0) {
    nodes_.push_back({op, value, a, b});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int var(int v) { return add_node(Op::var, -1, -1, static_cast<std::uint64_t>(v)); }
  int num(std::uint64_t v) { return add_node(Op::num, -1, -1, mask(v)); }

  // shift amounts up to two past the width, each a numeral of the width
  std::uint64_t shift_amounts() const {
    return width_ >= 6 ? width_ + 2 : std::min<std::uint64_t>(width_ + 2, std::uint64_t{1} << width_);
  }
  // products nest at most `products` deep, so that the expansion stays small
  int draw(int depth, int products) {
    if (depth == 0 || pick(6) == 0) {
      return pick(5) == 0 ? num(pick(2) ? pick(6) : rng_())
                          : var(static_cast<int>(pick(static_cast<std::uint64_t>(vars_))));
    }
    switch (pick(10)) {
      case 0: return add_node(Op::neg, draw(depth - 1, products));
      case 1: return add_node(Op::bvnot, draw(depth - 1, products));
      case 2: return add_node(Op::shl, draw(depth - 1, products), -1, pick(shift_amounts()));
      case 3: return add_node(Op::sub, draw(depth - 1, products), draw(depth - 1, products));
      case 4:
      case 5:
      case 6:
        if (products < 2) {
          return add_node(Op::mul, draw(depth - 1, products + 1), draw(depth - 1, products + 1));
        }
        [[fallthrough]];
      default: return add_node(Op::add, draw(depth - 1, products), draw(depth - 1, products));
    }
  }

  std::uint64_t eval(int n, const std::vector<std::uint64_t>& at) const {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    switch (x.op) {
      case Op::var: return mask(at[static_cast<std::size_t>(x.value)]);
      case Op::num: return x.value;
      case Op::add: return mask(eval(x.a, at) + eval(x.b, at));
      case Op::sub: return mask(eval(x.a, at) - eval(x.b, at));
      case Op::mul: return mask(eval(x.a, at) * eval(x.b, at));
      case Op::neg: return mask(0 - eval(x.a, at));
      case Op::bvnot: return mask(~eval(x.a, at));
      case Op::shl: return x.value >= width_ ? 0 : mask(eval(x.a, at) << x.value);
    }
    return 0;
  }
  std::uint64_t eval_poly(const Polynomial& p, const std::vector<std::uint64_t>& at) const {
    std::uint64_t sum = 0;
    for (const auto& [m, c] : p) {
      std::uint64_t t = c;
      for (int v : m) {
        t *= at[static_cast<std::size_t>(v)];
      }
      sum += t;
    }
    return mask(sum);
  }

  // --- the expansion (modulo 2^w)
  void add_into(Polynomial& p, const Monomial& m, std::uint64_t c) const {
    const std::uint64_t s = mask(p[m] + c);
    if (s == 0) {
      p.erase(m);
    } else {
      p[m] = s;
    }
  }
  Polynomial scaled(const Polynomial& p, std::uint64_t k) const {
    Polynomial r;
    for (const auto& [m, c] : p) {
      add_into(r, m, c * k);
    }
    return r;
  }
  Polynomial sum(const Polynomial& p, const Polynomial& q) const {
    Polynomial r = p;
    for (const auto& [m, c] : q) {
      add_into(r, m, c);
    }
    return r;
  }
  Polynomial product(const Polynomial& p, const Polynomial& q) const {
    Polynomial r;
    for (const auto& [m, c] : p) {
      for (const auto& [n, d] : q) {
        Monomial mn = m;
        mn.insert(mn.end(), n.begin(), n.end());
        std::sort(mn.begin(), mn.end());
        add_into(r, mn, c * d);
      }
    }
    return r;
  }
  Polynomial expand(int n) const {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    const std::uint64_t minus_one = mask(~std::uint64_t{0});
    switch (x.op) {
      case Op::var: return Polynomial{{Monomial{static_cast<int>(x.value)}, 1}};
      case Op::num: return x.value ? Polynomial{{Monomial{}, x.value}} : Polynomial{};
      case Op::add: return sum(expand(x.a), expand(x.b));
      case Op::sub: return sum(expand(x.a), scaled(expand(x.b), minus_one));
      case Op::mul: return product(expand(x.a), expand(x.b));
      case Op::neg: return scaled(expand(x.a), minus_one);
      case Op::bvnot: return sum(scaled(expand(x.a), minus_one), Polynomial{{Monomial{}, minus_one}});
      case Op::shl: return x.value >= width_ ? Polynomial{} : scaled(expand(x.a), std::uint64_t{1} << x.value);
    }
    return {};
  }

  // --- writing a polynomial back
  int product_of(const Monomial& m) {
    std::vector<int> factors;
    for (int v : m) {
      factors.push_back(var(v));
    }
    std::shuffle(factors.begin(), factors.end(), rng_);
    if (factors.empty()) {
      return num(1);
    }
    int t = factors[0];
    for (std::size_t i = 1; i < factors.size(); ++i) {
      t = pick(2) ? add_node(Op::mul, t, factors[i]) : add_node(Op::mul, factors[i], t);
    }
    return t;
  }
  // c * m in one of several spellings
  int term(const Monomial& m, std::uint64_t c) {
    if (m.empty()) {
      return num(c);
    }
    const int x = product_of(m);
    const std::uint64_t minus = mask(0 - c);
    if (c == 1) {
      return x;
    }
    if (minus == 1) {
      return pick(2) ? add_node(Op::neg, x) : add_node(Op::sub, num(0), x);
    }
    if ((c & (c - 1)) == 0 && pick(2)) {
      unsigned k = 0;
      while ((std::uint64_t{1} << k) != c) {
        ++k;
      }
      return add_node(Op::shl, x, -1, k);
    }
    if (pick(3) == 0) {
      return add_node(Op::neg, add_node(Op::mul, num(minus), x));
    }
    return pick(2) ? add_node(Op::mul, num(c), x) : add_node(Op::mul, x, num(c));
  }
  int spell(const Polynomial& p) {
    std::vector<std::pair<Monomial, std::uint64_t>> terms(p.begin(), p.end());
    std::shuffle(terms.begin(), terms.end(), rng_);
    std::vector<int> parts;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      // two monomials with a common variable: that variable times their
      // quotients' sum, now and then
      if (i + 1 < terms.size() && pick(3) == 0) {
        const Monomial &m = terms[i].first, &n = terms[i + 1].first;
        const auto common = std::find_first_of(m.begin(), m.end(), n.begin(), n.end());
        if (common != m.end()) {
          const int v = *common;
          Monomial mq = m, nq = n;
          mq.erase(std::find(mq.begin(), mq.end(), v));
          nq.erase(std::find(nq.begin(), nq.end(), v));
          const int inner = add_node(Op::add, term(mq, terms[i].second), term(nq, terms[i + 1].second));
          parts.push_back(pick(2) ? add_node(Op::mul, var(v), inner) : add_node(Op::mul, inner, var(v)));
          ++i;
          continue;
        }
      }
      parts.push_back(term(terms[i].first, terms[i].second));
    }
    if (parts.empty()) {
      return num(0);
    }
    // sums grouped at random: pair neighbours until one is left
    while (parts.size() > 1) {
      const std::size_t i = static_cast<std::size_t>(pick(parts.size() - 1));
      parts[i] = add_node(Op::add, parts[i], parts[i + 1]);
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    return parts[0];
  }

  std::string numeral(std::uint64_t v) const {
    return "(_ bv" + std::to_string(v) + " " + std::to_string(width_) + ")";
  }
  std::string text(int n) const {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    switch (x.op) {
      case Op::var: return name(static_cast<int>(x.value));
      case Op::num: return numeral(x.value);
      case Op::add: return "(bvadd " + text(x.a) + " " + text(x.b) + ")";
      case Op::sub: return "(bvsub " + text(x.a) + " " + text(x.b) + ")";
      case Op::mul: return "(bvmul " + text(x.a) + " " + text(x.b) + ")";
      case Op::neg: return "(bvneg " + text(x.a) + ")";
      case Op::bvnot: return "(bvnot " + text(x.a) + ")";
      case Op::shl: return "(bvshl " + text(x.a) + " " + numeral(x.value) + ")";
    }
    return "";
  }
};

}  // namespace test_support
