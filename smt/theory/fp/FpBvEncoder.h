#pragma once
// The encoding of floating-point terms into bit-vector circuits. A float of
// format (e, s) becomes a word of e + s + 1 bits in IEEE interchange layout
// (the one NaN is the canonical pattern); a rounding mode becomes a 3-bit
// word holding its code (0 nearest-even, 1 toward zero, 2 toward +infinity,
// 3 toward -infinity, 4 nearest-away); predicates become Boolean terms. All
// terms are made in a target term manager of the caller's own.
//
// Every operation that rounds ends in one pipeline: normalise the exact (or
// sticky-extended) significand with a logarithmic leading-zero shifter, move
// values below the normal range into the subnormal range keeping a sticky
// bit, round by the encoded mode, detect overflow, pack. Exponents travel in
// two's-complement words wide enough for every intermediate value, so every
// format with e >= 2 and s >= 1 is encoded exactly.
//
// Leaves: floating-point variables and other uninterpreted floats become
// fresh words constrained away from non-canonical NaN patterns; rounding-mode
// variables fresh 3-bit words below 5; bit-vector terms met inside floating
// point (other than conversions from floats) fresh words that the caller
// ties to the bit-vector solver's bits (take_new_bv_terms). With word
// copying on, the word operators (and their comparisons) are rebuilt in the
// target over the encodings of their arguments, so that only the words'
// own leaves (variables, uninterpreted applications, if-then-else terms)
// become fresh words: a conversion and the word arithmetic around it are
// then one circuit. An if-then-else whose condition the circuits compute
// (connectives over float, word and rounding-mode atoms) is a multiplexer
// of its branches, not a leaf.
#include "smt/terms/TermManager.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qsol {
class LogStream;
class TheorySolver;
} // namespace qsol

namespace qsol::fp {

class FpBvEncoder {
public:
    FpBvEncoder(TermManager &source, TermManager &target);
    ~FpBvEncoder();
    FpBvEncoder(const FpBvEncoder &) = delete;
    FpBvEncoder &operator=(const FpBvEncoder &) = delete;

    // The encoding of t; side_constraints receives the Boolean constraints
    // made by this call, which the caller must assert with the result.
    Term *encode(Term *t, std::vector<Term *> &side_constraints);
    Term *get_encoding(Term *t) const;
    // Whether an atom of the source reaches the circuits: it reads a float
    // or a rounding mode (a conversion), or a word that has an encoding
    // already (constants do not count).
    bool reaches_encodings(Term *atom) const;
    // Forgets the encodings made since t was encoded (t included); nothing
    // when t has no encoding (any more).
    void backtrack_to(Term *t);
    // The number of encodings made so far, and forgetting those made after
    // the first n.
    std::size_t trail_size() const { return trail_.size(); }
    void backtrack_to_size(std::size_t n);
    // The bit-vector terms that became fresh words since the last call.
    bool take_new_bv_terms(std::vector<Term *> &out);
    // The fresh words of leaves made since the last call (floats, rounding
    // modes, words), whose bits a solver keeps for reading models back.
    bool take_new_leaf_words(std::vector<Term *> &out);
    void set_logger(LogStream *logger) { logger_ = logger; }
    void set_peer(TheorySolver *peer) { peer_ = peer; }
    void set_copy_words(bool on) { copy_words_ = on; }

    // Whether the tag is a word operator or comparison that word copying
    // rebuilds.
    static bool is_word_operator(SymbolTag tag);

    // Whether the encoder interprets this operator (its other applications
    // are leaves).
    static bool handles(SymbolTag tag);

    // ---- the rounding pipeline (public for the tests)
    // Rounds sign * sig * 2^(exp - (width(sig) - 1)) into (e, s) by rm; nan,
    // inf and zero (1-bit) override the value. exp is two's complement.
    Term *round_and_pack(Term *rm, unsigned e, unsigned s, Term *nan, Term *inf, Term *zero, Term *sign, Term *exp,
                         Term *sig);

private:
    struct Unpacked {
        Term *sign, *exp, *sig; // exp: unbiased, width exp_w; sig: s + 1 bits with the hidden bit
        Term *nan, *inf, *zero; // 1-bit flags
    };

    Term *encode_node(Term *t, SymbolTag tag);
    Term *encode_leaf(Term *t);
    Term *fresh(const char *prefix, unsigned &counter, unsigned width);
    Term *arg(Term *t, unsigned i) const;

    Term *encode_eq(Term *t);
    Term *encode_compare(Term *t, SymbolTag tag);
    Term *encode_classify(Term *t, SymbolTag tag);
    Term *encode_neg(Term *t);
    Term *encode_add_sub(Term *t, bool subtract);
    Term *encode_mul(Term *t);
    Term *encode_div(Term *t);
    Term *encode_cast(Term *t);
    Term *encode_from_bv(Term *t, bool is_signed);
    Term *encode_from_ieeebv(Term *t);
    Term *encode_to_bv(Term *t);
    Term *encode_as_ieeebv(Term *t);
    // t's operator applied to the encodings of its arguments; null for a
    // shape it does not rebuild.
    Term *copy_word_node(Term *t, SymbolTag tag);

    // ---- word helpers (all in target)
    Term *bv(long v, unsigned w);
    Term *bvn(const Number &v, unsigned w);
    unsigned width(Term *t) const;
    Term *bit(Term *t, unsigned i);
    Term *flag(Term *b) { return tm_->make_equal(b, one_); } // 1-bit -> Boolean
    Term *is_zero_word(Term *t);                                 // 1-bit
    Term *eq1(Term *a, Term *b) { return tm_->make_bv_comp(a, b); }
    Term *and1(Term *a, Term *b) { return tm_->make_bv_and(a, b); }
    Term *or1(Term *a, Term *b) { return tm_->make_bv_or(a, b); }
    Term *not1(Term *a) { return tm_->make_bv_not(a); }
    Term *mux(Term *sel, Term *a, Term *b); // 1-bit sel ? a : b
    // Whether the circuits compute a Boolean of the source: connectives
    // over the atoms the encoder interprets (no Boolean variable).
    bool computable_condition(Term *c) const;
    Term *bit_of(Term *b);
    Term *encode_ite(Term *t);
    Term *encode_connective(Term *t, SymbolTag tag);
    Term *sext(Term *t, unsigned w);        // to width w
    Term *zext(Term *t, unsigned w);
    Term *slt1(Term *a, Term *b); // 1-bit signed less
    Term *ult1(Term *a, Term *b);
    // t >> amount (unsigned amount word of any width), saturating at width(t).
    Term *shr(Term *t, Term *amount);
    Term *shl(Term *t, Term *amount);
    Term *saturate(Term *amount, unsigned w); // amount as a w-bit word, at most w
    Term *leading_zeros(Term *t, unsigned w_out);
    Unpacked unpack(Term *x, unsigned e, unsigned s, unsigned exp_w);
    Term *rm_is(Term *rm, int code);
    Term *canonical_nan(unsigned e, unsigned s);
    Term *no_other_nan(Term *x, unsigned e, unsigned s); // Boolean
    Term *round_increment(Term *rm, Term *sign, Term *lsb, Term *rbit, Term *sticky);

    TermManager *src_;
    TermManager *tm_;
    LogStream *logger_ = nullptr;
    TheorySolver *peer_ = nullptr;
    Term *one_, *zero1_;
    Term *rm_consts_[5];
    std::unordered_map<Term *, Term *> cache_;
    std::vector<Term *> trail_;
    std::vector<Term *> side_;
    std::vector<Term *> new_bv_terms_;
    std::vector<Term *> new_leaf_words_;
    unsigned next_r_ = 1, next_f_ = 1, next_c_ = 1;
    bool copy_words_ = false;
};

} // namespace qsol::fp
