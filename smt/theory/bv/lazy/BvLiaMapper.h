#pragma once
// qsol::bv::lazy::BvLiaMapper: bit-vector formulas as linear integer
// arithmetic, and integer interpolants back as bit-vector formulas.
//
// A bit-vector term of width w stands for an integer in [0, 2^w - 1]: its
// unsigned value. Each operator becomes an integer expression plus side
// constraints over fresh constants (".sigma" wrap counts, digits and
// quotients, ".bv" slice variables for bit ranges of a term, ".B" Boolean
// constants). Word-level constraints and bit-level ones (bitwise operators,
// products and quotients of two variables, shifts by a variable) go to two
// lists; the integer interpolation engine asserts only the word-level list.
// The encoding over-approximates some operators and excludes a few models
// (the two's-complement negation of 0 is 2^w), so an interpolant computed
// on it must be translated back and checked on the bit-vector side.
// Division and remainder by zero have their SMT-LIB values: x / 0 is all
// ones and x % 0 is x, unsigned and signed alike (the signed quotient of a
// negative x by 0 is 1).
//
//     BvLiaMapper m(bv_tm, lia_tm);
//     auto [word_a, bits_a] = m.encode(a);
//     m.retain_constants();           // between the A and the B part
//     auto [word_b, bits_b] = m.encode(b);
//     Term *i = m.to_bv(lia_interpolant);
#include "smt/terms/TermManager.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::bv::lazy {

class BvLiaMapper {
public:
    BvLiaMapper(TermManager &bv_manager, TermManager &lia_manager);
    BvLiaMapper(const BvLiaMapper &) = delete;
    BvLiaMapper &operator=(const BvLiaMapper &) = delete;

    // (word formula, bit formula) of a bit-vector formula, terms of the
    // integer manager; both constraint lists are emptied afterwards.
    std::pair<Term *, Term *> encode(Term *formula);
    // Keeps only the translations of numerals and user constants (between
    // the A and the B part of a query) and forgets which terms were tied
    // to their bits.
    void retain_constants();
    // The bit-vector formula of an integer formula over this mapper's
    // variables (slice variables and the shared constants entered into
    // reverse()); null when some part has no bit-vector meaning.
    Term *to_bv(Term *t);

    // The translation of a term already encoded.
    Term *lookup(Term *t) const { return translation_.at(t); }
    const std::unordered_map<Term *, Term *> &translation() const { return translation_; }
    // Integer variable -> the bit-vector term it stands for.
    std::unordered_map<Term *, Term *> &reverse() { return reverse_; }
    const std::vector<Term *> &word_constraints() const { return word_constraints_; }
    const std::vector<Term *> &bit_constraints() const { return bit_constraints_; }

    // The bit width of a bit-vector term, 0 for any other.
    unsigned width_of(Term *t) const;

private:
    // The run of equal bits of a numeral starting at `first`.
    struct BitRun {
        unsigned first, length;
        bool value;
    };
    // Constraints made while a bit-level encoding runs go to the bit list.
    class BitLevel {
    public:
        explicit BitLevel(BvLiaMapper &m) : m_(m), saved_(m.current_) { m.current_ = &m.bit_constraints_; }
        ~BitLevel() { m_.current_ = saved_; }
        BitLevel(const BitLevel &) = delete;
        BitLevel &operator=(const BitLevel &) = delete;

    private:
        BvLiaMapper &m_;
        std::vector<Term *> *saved_;
    };

    void walk(Term *t);
    // 1: finished (arguments skipped), 2: enter the arguments.
    int pre_visit(Term *t);
    void post_visit(Term *t);
    Term *encode_op(Term *t, SymbolTag tag);

    void add_constraint(Term *f) { current_->push_back(f); }
    Term *num(const Number &n) { return lia_.make_number(n); }
    Term *num(long v) { return lia_.make_int_number(v); }
    Term *pow2(unsigned k) { return num(Number::power_of_two(k)); }
    Term *plus(Term *a, Term *b) { return lia_.make_plus(a, b); }
    Term *times(const Number &k, Term *a) { return lia_.make_times(num(k), a); }
    Term *eq(Term *a, Term *b) { return lia_.make_equal(a, b); }
    Term *leq(Term *a, Term *b) { return lia_.make_leq(a, b); }
    Term *clause2(Term *a, Term *b) { return lia_.make_or(a, b); }

    Term *encode_leaf(Term *t);
    Term *fresh_bool();
    Term *fresh_int(const char *prefix);
    Term *fresh_sigma(const Number &bound);
    void add_range(Term *v, const Number &bound);
    Term *slice_var(Term *t, unsigned hi, unsigned lo);
    void bit_blast(Term *t);
    Term *bit_is_set(Term *t, unsigned i);
    Term *is_negative(Term *t);
    Term *negate_mod(Term *v, unsigned w);
    void add_mux(Term *out, Term *sel, Term *a, Term *b);
    bool bit_runs(Term *c, std::vector<BitRun> &out) const;
    Term *shift_add_product(Term *a, Term *b, unsigned n);
    // Quotient and remainder of x by y (all ones and x when y is 0).
    std::pair<Term *, Term *> divide(Term *x, Term *y, unsigned w);
    bool numeral_of(Term *bv_term, Number &out) const;

    Term *encode_sum(Term *t, unsigned w);
    Term *encode_bitwise_const(SymbolTag tag, const Number &c, Term *other, unsigned w);
    Term *encode_bitwise(Term *t, SymbolTag tag, unsigned w);
    Term *encode_shift(Term *t, SymbolTag tag, unsigned w);
    Term *encode_signed_div(Term *t, bool rem, unsigned w);
    // sigma = |x| of a w-bit signed value with sign atom n.
    Term *magnitude(Term *x, Term *n, unsigned w);

    TermManager &bv_;
    TermManager &lia_;
    std::unordered_map<Term *, Term *> translation_;
    std::unordered_map<Term *, Term *> reverse_;
    std::vector<Term *> word_constraints_;
    std::vector<Term *> bit_constraints_;
    std::vector<Term *> *current_;
    std::unordered_set<Term *> blasted_;
};

} // namespace qsol::bv::lazy
