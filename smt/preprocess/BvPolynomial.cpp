// The ring normal form of bit-vector word arithmetic (see BvPolynomial.h).
#include "smt/preprocess/BvPolynomial.h"

#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::termsimpl {

namespace {

// Bounds the polynomials that one ring stores. All rings of a Context also share a budget of four
// times this, 2048 reads, which the reads of fixed bits draw on too.
constexpr std::size_t kMaxTerms = 512;     // distinct subterms read in one call
constexpr std::size_t kMaxMonomials = 128; // monomials of one polynomial
// The cases double with each condition, so four conditions cost at most 16 comparisons.
constexpr std::size_t kMaxConditions = 4;  // conditions split on in one call
constexpr std::size_t kMaxSplitTerms = 64; // distinct subterms of words split on
constexpr unsigned kMaxKnownWidth = 4096;  // widest word whose bits are followed

// A monomial is the sorted list of the ids of its atoms (with repetition);
// the empty list is the constant monomial. Coefficients lie in [0, 2^w).
using Monomial = std::vector<std::uint32_t>;
using Polynomial = std::map<Monomial, Number>;

// The bits of a word that are fixed: `value` is zero outside `known`.
struct KnownBits {
    Number known, value;
};

// One case of a split: the values of conditions (Boolean terms and one-bit
// words) and, for a one-bit word that is a bit of a wider word, that bit.
struct Case {
    // Both maps are keyed by term pointer, so a condition is found only as the very term that was
    // collected.
    std::unordered_map<const Term *, bool> values;
    std::unordered_map<const Term *, std::vector<std::pair<unsigned, bool>>> bits;
};

class WordRing;

// What the rings of one comparison share: the case, the fixed bits of the
// words read, the decided conditions, the atoms' terms and the bound on the
// terms read.
class Context {
public:
    // The case is borrowed and must outlive the context. The cached bits, decisions and
    // polynomials depend on it, so a context serves one case and must not be reused for another.
    Context(TermManager &tm, const Case *c) : tm(tm), case_(c) {}
    TermManager &tm;
    std::size_t terms_read = 0;
    // Filled by WordRing::atom, so that a monomial's ids can be turned back into terms, also by a
    // ring of another width.
    std::unordered_map<std::uint32_t, Term *> atoms;

    WordRing &ring(unsigned w);
    // An empty result means the word was not followed (no bit-vector, too wide, or budget spent).
    // A word that was followed but has no fixed bit gives an all-zero `known` instead.
    std::optional<KnownBits> known(Term *t);
    // The value of t when all its bits are fixed.
    bool fixed_value(Term *t, Number &v)
    {
        unsigned w = width(t);
        std::optional<KnownBits> k = known(t);
        if (!k || !k->known.equals(number_all_ones(w))) {
            return false;
        }
        v = k->value;
        return true;
    }
    std::optional<bool> decide(Term *c);
    unsigned width(const Term *t) const
    {
        unsigned w = 0;
        tm.is_bv_type(t->get_type(), &w);
        return w;
    }

private:
    std::optional<KnownBits> compute_known(Term *t, unsigned w);
    const Case *case_;
    std::map<unsigned, std::unique_ptr<WordRing>> rings_;
    std::unordered_map<Term *, std::optional<KnownBits>> known_;
    std::unordered_map<Term *, std::optional<bool>> decided_;
};

// Builds polynomials modulo 2^w_ for words of one width. of() caches and counts, build() picks the
// rule for the top operator and recurs through of(), and whatever no rule covers becomes an atom.
// An empty optional means a bound was passed; it travels up through the callers until compare_in
// answers OPEN.
class WordRing {
public:
    WordRing(Context &ctx, unsigned w) : ctx_(ctx), tm_(ctx.tm), w_(w) {}

    // The polynomial of t, or nothing when a bound is passed.
    std::optional<Polynomial> of(Term *t)
    {
        if (auto it = memo_.find(t); it != memo_.end()) {
            return it->second;
        }
        if (ctx_.terms_read >= kMaxTerms * 4 || memo_.size() >= kMaxTerms) {
            return std::nullopt;
        }
        // Counted before build() recurs, so that the operands are charged against the same budget.
        ++ctx_.terms_read;
        std::optional<Polynomial> p = build(t);
        if (p) {
            memo_.emplace(t, *p);
        }
        return p;
    }

    // a - b.
    Polynomial difference(const Polynomial &a, const Polynomial &b) const
    {
        // Subtraction is adding 2^w - 1 times b, which keeps the numbers non-negative for
        // reduce(). With w = 8, 3 - 5 becomes 3 + 255 * 5 = 1278, which reduces to 254, the
        // residue of -2.
        Polynomial r = a;
        add_scaled(r, b, minus_one());
        return r;
    }

    // p, a polynomial of wider words, read modulo 2^w: the coefficients
    // reduced and every atom replaced by its low w bits.
    std::optional<Polynomial> truncated(const Polynomial &p)
    {
        // Reduction modulo 2^w respects sums and products, so monomials can be rebuilt factor by
        // factor. With w = 8, the 16-bit polynomial 300 * x becomes 44 * x[7:0], because 300 mod
        // 256 is 44.
        Polynomial r;
        for (const auto &[m, c] : p) {
            std::optional<Polynomial> term = constant(c);
            for (std::uint32_t id : m) {
                Term *a = ctx_.atoms.at(id);
                Term *low = tm_.make_bv_extract(w_ - 1, 0, a);
                // A slice that is still taken directly from a is made an atom here. Sending it to
                // of() would reach the BV_EXTRACT rule, which calls truncated() on the atom a
                // again, without end.
                std::optional<Polynomial> f = low->decl->arity == 1 && low->args[0] == a ? atom(low) : of(low);
                if (!f) {
                    return std::nullopt;
                }
                term = product(*term, *f);
                if (!term) {
                    return std::nullopt;
                }
            }
            add_scaled(r, *term, Number(1L));
            if (r.size() > kMaxMonomials) {
                return std::nullopt;
            }
        }
        return r;
    }

private:
    Context &ctx_;
    TermManager &tm_;
    unsigned w_;
    std::unordered_map<Term *, Polynomial> memo_;

    Number minus_one() const { return number_all_ones(w_); }
    Number reduce(const Number &v) const { return number_mod_pow2(v, w_); }

    Polynomial constant(const Number &v) const
    {
        Polynomial p;
        Number r = reduce(v);
        // Zero is the empty polynomial. No zero coefficient is ever stored, so equal polynomials
        // have equal maps and a cancelled difference is simply empty.
        if (!r.is_zero()) {
            p.emplace(Monomial{}, r);
        }
        return p;
    }

    Polynomial atom(Term *t) const
    {
        // The term must be recorded together with its id, because truncated() and
        // solved_equality() look it up with at().
        ctx_.atoms[t->id] = t;
        return Polynomial{{Monomial{t->id}, Number(1L)}};
    }

    // r += k * p, k a residue.
    void add_scaled(Polynomial &r, const Polynomial &p, const Number &k) const
    {
        // r and p must be different objects, since entries of r can be erased while p is being
        // walked.
        for (const auto &[m, c] : p) {
            Number v = c;
            v *= k;
            auto [it, fresh] = r.try_emplace(m, Number(0L));
            v += it->second;
            it->second = reduce(v);
            // Terms that cancel are removed, which keeps zero coefficients out. With w = 8, adding
            // 56 * x to 200 * x gives 256 * x, which reduces to zero.
            if (it->second.is_zero()) {
                r.erase(it);
            }
        }
    }

    std::optional<Polynomial> product(const Polynomial &a, const Polynomial &b) const
    {
        // This check comes before the work and limits the pairs to 512. The check after the loop
        // is on the result, which may be smaller because like monomials join.
        if (a.size() * b.size() > kMaxMonomials * 4) {
            return std::nullopt;
        }
        Polynomial r;
        for (const auto &[ma, ca] : a) {
            for (const auto &[mb, cb] : b) {
                Monomial m;
                m.reserve(ma.size() + mb.size());
                // Merging two sorted lists keeps the result sorted, so x * y and y * x get one
                // key. Repeated ids stay: [x, y] times [x] is [x, x, y].
                std::merge(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(m));
                add_scaled(r, Polynomial{{std::move(m), ca}}, cb);
            }
        }
        if (r.size() > kMaxMonomials) {
            return std::nullopt;
        }
        return r;
    }

    // -p - 1, the complement.
    Polynomial complement(const Polynomial &p) const
    {
        // With w = 8, the complement of 5 is 255 + 255 * 5 = 1530, which reduces to 250.
        Polynomial r = constant(minus_one());
        add_scaled(r, p, minus_one());
        return r;
    }

    // k * 2^shift + the polynomial of the word made by `make` (a wider word
    // whose other bits are zero), unless make gives back t itself.
    std::optional<Polynomial> placed(Term *t, Term *made, const Number &high, unsigned shift)
    {
        // When building the replacement gives t back, calling of() would come straight back to
        // this rule, so t ends as an atom.
        if (made == t) {
            return atom(t);
        }
        std::optional<Polynomial> p = of(made);
        if (!p) {
            return std::nullopt;
        }
        // The made word is zero in the positions that `high` fills, so the sum has no carries and
        // equals the two parts put side by side.
        add_scaled(*p, constant(number_shift_left(high, shift)), Number(1L));
        return p;
    }

    std::optional<Polynomial> build(Term *t)
    {
        Number v;
        // Tried first for any operator, so a word whose bits are all fixed, by its structure or by
        // the case, is a constant and the rules below need not handle it.
        if (is_numeral(tm_, t, &v) || ctx_.fixed_value(t, v)) {
            return constant(v);
        }
        const Decl *d = t->decl;
        unsigned n = d->arity;
        SymbolTag tag = tm_.get_decl_tag(d);
        bool add = tag == BV_ADD, sub = tag == BV_SUB, mul = tag == BV_MUL;
        if (add || sub || mul) {
            // Operands are combined from left to right, so a difference of three words means (a -
            // b) - c. A failed product empties r, which ends the loop and is returned.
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
        switch (tag) {
        case BV_NEG:
        case BV_NOT: {
            // -x, and ~x = -x - 1.
            std::optional<Polynomial> p = of(t->args[0]);
            if (!p) {
                return std::nullopt;
            }
            if (tag == BV_NOT) {
                return complement(*p);
            }
            Polynomial r;
            add_scaled(r, *p, minus_one());
            return r;
        }
        case BV_LSHL: {
            // x << k = x * 2^k (zero once k reaches the width).
            if (!is_numeral(tm_, t->args[1], &v)) {
                break;
            }
            std::optional<Polynomial> p = of(t->args[0]);
            if (!p) {
                return std::nullopt;
            }
            // Comparing before get_int means the amount read below is less than the width, so 2^k
            // is a residue as add_scaled requires. A shift by 3 multiplies by 8.
            if (!(v < Number(static_cast<long>(w_)))) {
                return Polynomial{};
            }
            Polynomial r;
            long k = 0;
            v.get_int(k);
            add_scaled(r, *p, Number::power_of_two(static_cast<unsigned>(k)));
            return r;
        }
        case ITE:
            // A condition that cannot be decided leaves the whole if-then-else as one atom; the
            // branches are then not looked at.
            if (std::optional<bool> c = ctx_.decide(t->args[0])) {
                return of(t->args[*c ? 1 : 2]);
            }
            break;
        case BV_AND:
        case BV_OR:
        case BV_XOR:
            // with one operand fixed to zero or all ones: the other, or its
            // complement (the other fixed results are constants above)
            for (unsigned i = 0; n == 2 && i < 2; ++i) {
                Number k;
                if (!ctx_.fixed_value(t->args[i], k)) {
                    continue;
                }
                bool ones = k.equals(minus_one());
                if (!ones && !k.is_zero()) {
                    continue;
                }
                if ((tag == BV_AND && ones) || (tag != BV_AND && !ones)) {
                    return of(t->args[1 - i]);
                }
                if (tag == BV_XOR) {
                    std::optional<Polynomial> p = of(t->args[1 - i]);
                    return p ? std::optional<Polynomial>(complement(*p)) : std::nullopt;
                }
            }
            break;
        case BV_LSHR:
        case BV_ASHR: {
            // x >> k: the high bits of x widened by zeros, or by a sign that
            // the case fixes
            long k = 0;
            // Only amounts from 1 to w_ - 1 go on, so the slice taken below has at least one bit
            // and the extension at least one. Others stay atoms.
            if (!is_numeral(tm_, t->args[1], &v) || !(v < Number(static_cast<long>(w_))) || !v.get_int(k) || k == 0) {
                break;
            }
            unsigned shift = static_cast<unsigned>(k);
            Number high(0L);
            if (tag == BV_ASHR) {
                std::optional<KnownBits> kb = ctx_.known(t->args[0]);
                // With an open sign the copied bits are unknown, and no single constant can stand
                // for them.
                if (!kb || !kb->known.test_bit(w_ - 1)) {
                    break;
                }
                if (kb->value.test_bit(w_ - 1)) {
                    high = number_all_ones(shift);
                }
            }
            // For an 8-bit x shifted right arithmetically by 3 with a fixed sign of 1, rest is
            // x[7:3] widened by three zeros, high is 7, and placed() adds 7 * 2^5 = 224.
            Term *rest = tm_.make_bv_zero_extend(shift, tm_.make_bv_extract(w_ - 1, shift, t->args[0]));
            return placed(t, rest, high, w_ - shift);
        }
        case BV_EXTRACT: {
            // the low bits of a wider word: its polynomial modulo 2^w
            unsigned msb = 0, lsb = 0;
            tm_.is_bv_extract_decl(d, &msb, &lsb);
            unsigned wide = ctx_.width(t->args[0]);
            // Only slices that start at bit 0 follow from arithmetic modulo 2^w. Higher slices
            // depend on carries from below, so they stay atoms.
            if (lsb != 0 || wide <= w_) {
                break;
            }
            // The wider word has its own ring in the same context, so its atoms are recorded where
            // truncated() can find them.
            std::optional<Polynomial> p = ctx_.ring(wide).of(t->args[0]);
            if (!p) {
                return std::nullopt;
            }
            return truncated(*p);
        }
        case BV_CONCAT: {
            // a fixed high part: its value shifted plus the low part widened
            unsigned low = ctx_.width(t->args[1]), high = w_ - low;
            Number k;
            // A 4-bit high part fixed to 3 over an 8-bit y gives 768 plus y widened to 12 bits,
            // since 3 * 2^8 is 768.
            if (ctx_.fixed_value(t->args[0], k)) {
                return placed(t, tm_.make_bv_zero_extend(high, t->args[1]), k, low);
            }
            break;
        }
        case BV_SEXT: {
            // a sign extension whose sign is fixed
            unsigned inner = ctx_.width(t->args[0]);
            std::optional<KnownBits> kb = ctx_.known(t->args[0]);
            if (!kb || !kb->known.test_bit(inner - 1)) {
                break;
            }
            // Extending a 4-bit word with sign 1 to 8 bits gives top = 15, which placed() turns
            // into 240 plus the zero-extended word.
            Number top = kb->value.test_bit(inner - 1) ? number_all_ones(w_ - inner) : Number(0L);
            return placed(t, tm_.make_bv_zero_extend(w_ - inner, t->args[0]), top, inner);
        }
        default:
            break;
        }
        // Reached by operators without a rule and by the rules above that gave up with break. An
        // atom is a sound answer for any word, it just says less.
        return atom(t);
    }
};

WordRing &Context::ring(unsigned w)
{
    // Rings live behind pointers, so a reference handed out stays valid when recursion into wider
    // words adds more rings.
    std::unique_ptr<WordRing> &r = rings_[w];
    if (!r) {
        r = std::make_unique<WordRing>(*this, w);
    }
    return *r;
}

std::optional<KnownBits> Context::known(Term *t)
{
    if (auto it = known_.find(t); it != known_.end()) {
        return it->second;
    }
    unsigned w = width(t);
    std::optional<KnownBits> k;
    // When the budget is spent the word counts as unknown, and that answer is cached too. This can
    // only lose a decision, not produce a wrong one.
    if (w > 0 && w <= kMaxKnownWidth && terms_read < kMaxTerms * 4) {
        ++terms_read;
        k = compute_known(t, w);
    }
    known_.emplace(t, k);
    return k;
}

std::optional<KnownBits> Context::compute_known(Term *t, unsigned w)
{
    Number v;
    const Number ones = number_all_ones(w);
    if (is_numeral(tm, t, &v)) {
        return KnownBits{ones, v};
    }
    // The fallback answer for words whose operator says nothing. Despite its name it also carries
    // the bits that the case fixes for t, added just below.
    KnownBits none{Number(0L), Number(0L)};
    if (case_) {
        if (auto it = case_->values.find(t); it != case_->values.end() && w == 1) {
            return KnownBits{Number(1L), Number(it->second ? 1L : 0L)};
        }
        if (auto it = case_->bits.find(t); it != case_->bits.end()) {
            for (const auto &[bit, value] : it->second) {
                none.known.set_bit(bit, true);
                none.value.set_bit(bit, value);
            }
        }
    }
    const Decl *d = t->decl;
    SymbolTag tag = tm.get_decl_tag(d);
    auto arg = [&](unsigned i) { return known(t->args[i]); };
    unsigned msb = 0, lsb = 0;
    switch (tag) {
    case BV_EXTRACT: {
        std::optional<KnownBits> a = arg(0);
        if (!a) {
            return none;
        }
        tm.is_bv_extract_decl(d, &msb, &lsb);
        // Mask and value are moved together and cut to the slice's width, so the value stays zero
        // outside the mask.
        return KnownBits{number_mod_pow2(number_shift_right(a->known, lsb), w),
                         number_mod_pow2(number_shift_right(a->value, lsb), w)};
    }
    case BV_CONCAT: {
        std::optional<KnownBits> a = arg(0), b = arg(1);
        if (!a || !b) {
            return none;
        }
        unsigned low = width(t->args[1]);
        Number k = number_shift_left(a->known, low), val = number_shift_left(a->value, low);
        // The shifted high part has zeros in its low bits, so adding acts as joining and cannot
        // carry.
        k += b->known;
        val += b->value;
        return KnownBits{k, val};
    }
    case BV_ZEXT:
    case BV_SEXT: {
        std::optional<KnownBits> a = arg(0);
        if (!a) {
            return none;
        }
        unsigned inner = width(t->args[0]);
        KnownBits r = *a;
        // The added bits of a zero extension are known zeros. For a sign extension they are known
        // only if the top bit of the operand is; otherwise they stay open.
        bool sign_known = tag == BV_ZEXT || a->known.test_bit(inner - 1);
        bool sign = tag == BV_SEXT && a->value.test_bit(inner - 1);
        for (unsigned i = inner; sign_known && i < w; ++i) {
            r.known.set_bit(i, true);
            r.value.set_bit(i, sign);
        }
        return r;
    }
    case BV_NOT: {
        std::optional<KnownBits> a = arg(0);
        if (!a) {
            return none;
        }
        // The flip also turns open positions into ones, so the result is masked with the known
        // bits again.
        return KnownBits{a->known, number_bv_and(a->known, number_bv_xor(a->value, ones))};
    }
    case BV_AND:
    case BV_OR:
    case BV_XOR: {
        std::optional<KnownBits> a = arg(0), b = arg(1);
        if (d->arity != 2 || !a || !b) {
            return none;
        }
        Number both = number_bv_and(a->known, b->known);
        if (tag == BV_XOR) {
            return KnownBits{both, number_bv_and(both, number_bv_xor(a->value, b->value))};
        }
        // a fixed zero decides a conjunction, a fixed one a disjunction
        Number deciding_a = tag == BV_AND ? number_bv_and(a->known, number_bv_xor(a->value, ones)) : a->value;
        Number deciding_b = tag == BV_AND ? number_bv_and(b->known, number_bv_xor(b->value, ones)) : b->value;
        Number k = number_bv_or(both, number_bv_or(deciding_a, deciding_b));
        Number val = tag == BV_AND ? number_bv_and(a->value, b->value) : number_bv_or(a->value, b->value);
        return KnownBits{k, number_bv_and(k, val)};
    }
    case BV_LSHL:
    case BV_LSHR:
    case BV_ASHR: {
        std::optional<KnownBits> a = arg(0);
        if (!a || !is_numeral(tm, t->args[1], &v)) {
            return none;
        }
        // Amounts of w or more are treated as w, which moves out every original bit and also
        // avoids reading a number too large for a long.
        long s = static_cast<long>(w);
        if (v < Number(s)) {
            v.get_int(s);
        }
        const unsigned k = static_cast<unsigned>(s);
        if (tag == BV_LSHL) {
            // The vacated low bits are known zeros: a shift by 3 adds the mask 7 to `known` and
            // leaves `value` zero there.
            Number low = number_all_ones(std::min(k, w));
            return KnownBits{number_mod_pow2(number_bv_or(number_shift_left(a->known, k), low), w),
                             number_mod_pow2(number_shift_left(a->value, k), w)};
        }
        KnownBits r{number_shift_right(a->known, k), number_shift_right(a->value, k)};
        bool fill_known = tag == BV_LSHR || a->known.test_bit(w - 1);
        bool fill = tag == BV_ASHR && a->value.test_bit(w - 1);
        for (unsigned i = w - std::min(k, w); fill_known && i < w; ++i) {
            r.known.set_bit(i, true);
            r.value.set_bit(i, fill);
        }
        return r;
    }
    case BV_NEG:
    case BV_ADD:
    case BV_SUB:
    case BV_MUL: {
        // arithmetic of fixed words folds
        std::vector<Number> values;
        // One operand with an open bit gives up on the whole word; partly known sums are not
        // followed.
        for (Term *a : *t) {
            Number x;
            if (!fixed_value(a, x)) {
                return none;
            }
            values.push_back(x);
        }
        Number r = tag == BV_NEG ? Number(0L) : values[0];
        for (std::size_t i = tag == BV_NEG ? 0 : 1; i < values.size(); ++i) {
            if (tag == BV_MUL) {
                r *= values[i];
            } else if (tag == BV_ADD) {
                r += values[i];
            } else {
                r -= values[i];
            }
        }
        return KnownBits{ones, number_mod_pow2(r, w)};
    }
    case ITE: {
        if (std::optional<bool> c = decide(t->args[0])) {
            std::optional<KnownBits> r = arg(*c ? 1 : 2);
            return r ? *r : none;
        }
        std::optional<KnownBits> a = arg(1), b = arg(2);
        if (!a || !b) {
            return none;
        }
        // Without a decision, a bit is known where both branches fix it to the same value.
        // Branches 1010 and 1000 agree on the mask 1101, giving 10?0.
        Number agree =
            number_bv_and(number_bv_and(a->known, b->known), number_bv_xor(number_bv_xor(a->value, b->value), ones));
        return KnownBits{agree, number_bv_and(agree, a->value)};
    }
    default:
        return none;
    }
}

// Works together with known(): equalities are decided from fixed bits, and the bits of an
// if-then-else from decided conditions. An empty result means undecided.
std::optional<bool> Context::decide(Term *c)
{
    if (auto it = decided_.find(c); it != decided_.end()) {
        return it->second;
    }
    std::optional<bool> r;
    // The case has the first word, so an assumed condition is not taken apart further.
    if (case_) {
        if (auto it = case_->values.find(c); it != case_->values.end()) {
            r = it->second;
        }
    }
    SymbolTag tag = tm.get_decl_tag(c->decl);
    if (r) {
    } else if (c == tm.make_true() || c == tm.make_false()) {
        r = c == tm.make_true();
    } else if (tag == NOT) {
        if (std::optional<bool> a = decide(c->args[0])) {
            r = !*a;
        }
    } else if (tag == AND || tag == OR) {
        bool all = true;
        for (Term *a : *c) {
            std::optional<bool> v = decide(a);
            // One false operand settles a conjunction and one true operand a disjunction, even if
            // others are undecided. Without such an operand, the result needs a value for all of
            // them.
            if (v && *v == (tag == OR)) {
                r = tag == OR;
                break;
            }
            all = all && v.has_value();
        }
        if (!r && all) {
            r = tag == AND;
        }
    } else if (tag == EQ && tm.is_bv_type(c->args[0]->get_type())) {
        std::optional<KnownBits> a = known(c->args[0]), b = known(c->args[1]);
        if (a && b) {
            Number both = number_bv_and(a->known, b->known);
            // One position fixed to different values on the two sides refutes the equality.
            // Proving it needs all positions fixed, as the test below checks.
            if (!number_bv_and(both, number_bv_xor(a->value, b->value)).is_zero()) {
                r = false;
            } else if (both.equals(number_all_ones(width(c->args[0])))) {
                r = true;
            }
        }
    }
    decided_.emplace(c, r);
    return r;
}

// The conditions a comparison of two words may split on: the conditions of
// its if-then-else terms (down to the one-bit words they compare) and the
// signs that arithmetic right shifts spread.
class ConditionCollector {
public:
    explicit ConditionCollector(TermManager &tm) : tm_(tm) {}
    std::vector<Term *> keys;
    // whether the words had more subterms than a split reads
    bool too_large = false;

    void walk(Term *root)
    {
        std::vector<Term *> stack{root};
        while (!stack.empty()) {
            // seen_ is kept between calls, so the bound covers both words of a comparison
            // together. The keys found up to this point remain, but the caller does not split once
            // too_large is set.
            if (seen_.size() >= kMaxSplitTerms) {
                too_large = true;
                return;
            }
            Term *t = stack.back();
            stack.pop_back();
            if (!seen_.insert(t).second) {
                continue;
            }
            SymbolTag tag = tm_.get_decl_tag(t->decl);
            if (tag == ITE && t->decl->arity == 3 && t->args[0]->get_type() == tm_.get_bool_type()) {
                condition(t->args[0]);
            }
            unsigned w = 0;
            if (tag == BV_ASHR && is_numeral(tm_, t->args[1]) && tm_.is_bv_type(t->get_type(), &w) && w > 1) {
                // The sign is expressed as a one-bit slice, so that the case can pass its value on
                // to the shifted word itself. If building the slice folds it to a numeral, key()
                // drops it.
                key(tm_.make_bv_extract(w - 1, w - 1, t->args[0]));
            }
            if (tag == BV_SEXT) {
                unsigned inner = 0;
                tm_.is_bv_type(t->args[0]->get_type(), &inner);
                key(tm_.make_bv_extract(inner - 1, inner - 1, t->args[0]));
            }
            for (Term *a : *t) {
                stack.push_back(a);
            }
        }
    }

private:
    void condition(Term *c)
    {
        // Descends through the same connectives as Context::decide, so that values for the
        // collected leaves are enough to decide the whole condition.
        SymbolTag tag = tm_.get_decl_tag(c->decl);
        unsigned w = 0;
        if (tag == NOT || tag == AND || tag == OR) {
            for (Term *a : *c) {
                condition(a);
            }
        } else if (tag == EQ && tm_.is_bv_type(c->args[0]->get_type(), &w) && w == 1) {
            bit(c->args[0]);
            bit(c->args[1]);
        } else if (c != tm_.make_true() && c != tm_.make_false()) {
            key(c);
        }
    }
    void bit(Term *b)
    {
        if (is_numeral(tm_, b)) {
            return;
        }
        // In a comparison such as ite(c, 1, 0) = 1, the useful key is c. The branches are one-bit
        // words as well and may hold further conditions.
        if (tm_.get_decl_tag(b->decl) == ITE) {
            condition(b->args[0]);
            bit(b->args[1]);
            bit(b->args[2]);
            return;
        }
        key(b);
    }
    void key(Term *k)
    {
        // Duplicates would take up places among the few conditions that are split on. The order of
        // discovery matters, because the caller keeps the first ones.
        if (is_numeral(tm_, k) || std::find(keys.begin(), keys.end(), k) != keys.end()) {
            return;
        }
        keys.push_back(k);
    }

    TermManager &tm_;
    std::unordered_set<Term *> seen_;
};

// The inverse of an odd residue modulo 2^w (Newton's iteration doubles the
// bits that are right, from the three of c itself).
Number odd_inverse(const Number &c, unsigned w)
{
    // An odd c satisfies c * c = 1 modulo 8, so c is its own inverse in the lowest three bits. For
    // c = 3 and w = 8 the steps give 3, 235 and 171, and 3 * 171 = 513 is 1 modulo 256.
    Number inv = c;
    for (unsigned bits = 3; bits < w; bits *= 2) {
        Number t = c;
        t *= inv;
        // Starting from 2^w keeps e positive, whatever residue is subtracted.
        Number e = Number::power_of_two(w); // 2 - c * inv, as a residue
        e += Number(2L);
        e -= number_mod_pow2(t, w);
        inv *= number_mod_pow2(e, w);
        inv = number_mod_pow2(inv, w);
    }
    return inv;
}

// When a - b is c * t + k for one atom t and an odd c: the equality t = -k/c,
// unless a = b is that equality already.
Term *solved_equality(Context &ctx, const Polynomial &diff, Term *a, Term *b, unsigned w)
{
    if (diff.empty() || diff.size() > 2) {
        return nullptr;
    }
    Number k(0L);
    const Monomial *linear = nullptr;
    Number c;
    for (const auto &[m, coefficient] : diff) {
        if (m.empty()) {
            k = coefficient;
        } else if (m.size() == 1 && coefficient.test_bit(0) && !linear) {
            linear = &m;
            c = coefficient;
        } else {
            return nullptr;
        }
    }
    if (!linear) {
        return nullptr;
    }
    Term *t = ctx.atoms.at((*linear)[0]);
    // Here the equality already has the solved form, and offering it again would be no progress.
    if ((t == a && is_numeral(ctx.tm, b)) || (t == b && is_numeral(ctx.tm, a))) {
        return nullptr;
    }
    // c * t + k = 0  iff  t = -k * c^-1
    Number v = Number::power_of_two(w);
    v -= number_mod_pow2(k, w);
    v *= odd_inverse(c, w);
    return ctx.tm.make_equal(t, ctx.tm.make_bv_number(number_mod_pow2(v, w), w));
}

WordRelation compare_in(TermManager &tm, const Case *c, Term *a, Term *b, unsigned w, Term **solved = nullptr)
{
    // A fresh context for each call keeps anything cached under one case out of the next.
    Context ctx(tm, c);
    WordRing &ring = ctx.ring(w);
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
    // The difference is a nonzero constant here, because the empty map was handled above. OPEN
    // means undecided, not that both outcomes occur: 2 * x + 1 is OPEN although it cannot be zero.
    if (diff.size() == 1 && diff.begin()->first.empty()) {
        return WordRelation::DIFFERENT;
    }
    if (solved) {
        *solved = solved_equality(ctx, diff, a, b, w);
    }
    return WordRelation::OPEN;
}

} // namespace

bool is_word_ring_term(const TermManager &tm, const Term *t)
{
    const Decl *d = t->decl;
    return tm.is_bv_add_decl(d) || tm.is_bv_sub_decl(d) || tm.is_bv_mul_decl(d) || tm.is_bv_neg_decl(d);
}

// Looks at the top operator alone, so it is a cheap test to make before a full comparison.
bool is_word_case_term(const TermManager &tm, const Term *t)
{
    switch (tm.get_decl_tag(t->decl)) {
    case ITE:
    case BV_NOT:
    case BV_AND:
    case BV_OR:
    case BV_XOR:
    case BV_LSHL:
    case BV_LSHR:
    case BV_ASHR:
    case BV_SEXT:
    case BV_CONCAT:
    case BV_EXTRACT:
        return true;
    default:
        return is_word_ring_term(tm, t);
    }
}

WordRelation compare_word_polynomials(TermManager &tm, Term *a, Term *b, Term **solved)
{
    // Cleared before the early returns, so the caller never reads a stale pointer.
    if (solved) {
        *solved = nullptr;
    }
    unsigned w = 0;
    if (!tm.is_bv_type(a->get_type(), &w) || w == 0) {
        return WordRelation::OPEN;
    }
    // Words of many subterms are left to the plain comparison of their
    // sums and products (the one a split costs would repeat over every
    // equality that substitutions rebuild); such words without either are
    // not looked at.
    ConditionCollector conditions(tm);
    conditions.walk(a);
    conditions.walk(b);
    if (conditions.too_large && !is_word_ring_term(tm, a) && !is_word_ring_term(tm, b)) {
        return WordRelation::OPEN;
    }
    // A solved equality found here stays set even if the split below decides the relation, so
    // callers should use it only with an OPEN answer.
    WordRelation plain = compare_in(tm, nullptr, a, b, w, solved);
    if (plain != WordRelation::OPEN) {
        return plain;
    }
    // Split on the conditions: a relation that holds in every case holds.
    std::vector<Term *> &keys = conditions.keys;
    if (keys.empty() || conditions.too_large) {
        return WordRelation::OPEN;
    }
    if (keys.size() > kMaxConditions) {
        // Dropped conditions just stay undecided in each case, which can make the answer OPEN but
        // not wrong.
        keys.resize(kMaxConditions);
    }
    std::optional<WordRelation> common;
    // Bit i of mask is the value of keys[i]. For ite(c, 1, 2) against 3, the plain comparison is
    // open, but both cases leave a nonzero constant, so the words are DIFFERENT. Combinations that
    // cannot really occur are tried too; they can only spoil a decision.
    for (unsigned mask = 0; mask < (1u << keys.size()); ++mask) {
        Case c;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            bool value = (mask >> i) & 1;
            Term *k = keys[i];
            c.values[k] = value;
            unsigned msb = 0, lsb = 0;
            if (tm.is_bv_extract_decl(k->decl, &msb, &lsb) && msb == lsb) {
                // The bit is also recorded on the word it was cut from, so that other slices and
                // shifts of that word see it.
                c.bits[k->args[0]].emplace_back(lsb, value);
            }
        }
        WordRelation r = compare_in(tm, &c, a, b, w);
        if (r == WordRelation::OPEN || (common && *common != r)) {
            return WordRelation::OPEN;
        }
        common = r;
    }
    // keys is not empty here, so at least two cases have run and common is set.
    return *common;
}

} // namespace qsol::termsimpl
