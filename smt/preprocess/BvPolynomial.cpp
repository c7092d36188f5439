// The ring normal form of bit-vector word arithmetic (see BvPolynomial.h).
#include "smt/preprocess/BvPolynomial.h"

#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qsol::termsimpl {

namespace {

constexpr std::size_t kMaxTerms = 512;     // distinct subterms read in one call
constexpr std::size_t kMaxMonomials = 128; // monomials of one polynomial

// A monomial is the sorted list of the ids of its atoms (with repetition);
// the empty list is the constant monomial. Coefficients lie in [0, 2^w).
using Monomial = std::vector<std::uint32_t>;
using Polynomial = std::map<Monomial, Number>;

class WordRing {
public:
    WordRing(TermManager &tm, unsigned w) : tm_(tm), w_(w) {}

    // The polynomial of t, or nothing when a bound is passed.
    std::optional<Polynomial> of(Term *t)
    {
        if (auto it = memo_.find(t); it != memo_.end()) {
            return it->second;
        }
        if (memo_.size() >= kMaxTerms) {
            return std::nullopt;
        }
        std::optional<Polynomial> p = build(t);
        if (p) {
            memo_.emplace(t, *p);
        }
        return p;
    }

    // a - b.
    Polynomial difference(const Polynomial &a, const Polynomial &b) const
    {
        Polynomial r = a;
        add_scaled(r, b, minus_one());
        return r;
    }

private:
    TermManager &tm_;
    unsigned w_;
    std::unordered_map<Term *, Polynomial> memo_;

    Number minus_one() const { return number_all_ones(w_); }
    Number reduce(const Number &v) const { return number_mod_pow2(v, w_); }

    Polynomial constant(const Number &v) const
    {
        Polynomial p;
        Number r = reduce(v);
        if (!r.is_zero()) {
            p.emplace(Monomial{}, r);
        }
        return p;
    }

    Polynomial atom(Term *t) const { return Polynomial{{Monomial{t->id}, Number(1L)}}; }

    // r += k * p, k a residue.
    void add_scaled(Polynomial &r, const Polynomial &p, const Number &k) const
    {
        for (const auto &[m, c] : p) {
            Number v = c;
            v *= k;
            auto [it, fresh] = r.try_emplace(m, Number(0L));
            v += it->second;
            it->second = reduce(v);
            if (it->second.is_zero()) {
                r.erase(it);
            }
        }
    }

    std::optional<Polynomial> product(const Polynomial &a, const Polynomial &b) const
    {
        if (a.size() * b.size() > kMaxMonomials * 4) {
            return std::nullopt;
        }
        Polynomial r;
        for (const auto &[ma, ca] : a) {
            for (const auto &[mb, cb] : b) {
                Monomial m;
                m.reserve(ma.size() + mb.size());
                std::merge(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(m));
                add_scaled(r, Polynomial{{std::move(m), ca}}, cb);
            }
        }
        if (r.size() > kMaxMonomials) {
            return std::nullopt;
        }
        return r;
    }

    std::optional<Polynomial> build(Term *t)
    {
        Number v;
        if (is_numeral(tm_, t, &v)) {
            return constant(v);
        }
        const Decl *d = t->decl;
        unsigned n = d->arity;
        bool add = tm_.is_bv_add_decl(d), sub = tm_.is_bv_sub_decl(d), mul = tm_.is_bv_mul_decl(d);
        if (add || sub || mul) {
            std::optional<Polynomial> r = of(t->args[0]);
            for (unsigned k = 1; r && k < n; ++k) {
                std::optional<Polynomial> p = of(t->args[k]);
                if (!p) {
                    return std::nullopt;
                }
                if (mul) {
                    r = product(*r, *p);
                } else {
                    add_scaled(*r, *p, add ? Number(1L) : minus_one());
                    if (r->size() > kMaxMonomials) {
                        return std::nullopt;
                    }
                }
            }
            return r;
        }
        if (tm_.is_bv_neg_decl(d) || tm_.is_bv_not_decl(d)) {
            // -x, and ~x = -x - 1.
            std::optional<Polynomial> p = of(t->args[0]);
            if (!p) {
                return std::nullopt;
            }
            Polynomial r = tm_.is_bv_not_decl(d) ? constant(minus_one()) : Polynomial{};
            add_scaled(r, *p, minus_one());
            return r;
        }
        if (tm_.is_bv_lshl_decl(d) && is_numeral(tm_, t->args[1], &v)) {
            // x << k = x * 2^k (zero once k reaches the width).
            std::optional<Polynomial> p = of(t->args[0]);
            if (!p) {
                return std::nullopt;
            }
            if (!(v < Number(static_cast<long>(w_)))) {
                return Polynomial{};
            }
            Polynomial r;
            long k = 0;
            v.get_int(k);
            add_scaled(r, *p, Number::power_of_two(static_cast<unsigned>(k)));
            return r;
        }
        return atom(t);
    }
};

} // namespace

bool is_word_ring_term(const TermManager &tm, const Term *t)
{
    const Decl *d = t->decl;
    return tm.is_bv_add_decl(d) || tm.is_bv_sub_decl(d) || tm.is_bv_mul_decl(d) || tm.is_bv_neg_decl(d);
}

WordRelation compare_word_polynomials(TermManager &tm, Term *a, Term *b)
{
    unsigned w = 0;
    if (!tm.is_bv_type(a->get_type(), &w) || w == 0) {
        return WordRelation::OPEN;
    }
    WordRing ring(tm, w);
    std::optional<Polynomial> pa = ring.of(a);
    if (!pa) {
        return WordRelation::OPEN;
    }
    std::optional<Polynomial> pb = ring.of(b);
    if (!pb) {
        return WordRelation::OPEN;
    }
    Polynomial diff = ring.difference(*pa, *pb);
    if (diff.empty()) {
        return WordRelation::EQUAL;
    }
    if (diff.size() == 1 && diff.begin()->first.empty()) {
        return WordRelation::DIFFERENT;
    }
    return WordRelation::OPEN;
}

} // namespace qsol::termsimpl
