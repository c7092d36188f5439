// The floating-point to bit-vector encoder: the walk over a term, its
// leaves, and the circuits of every operator. Flags are 1-bit words and
// choices bitwise multiplexers, so the circuits contain no if-then-else
// terms (which the bit-blasters treat as leaves).
#include "smt/theory/fp/FpBvEncoder.h"

#include "smt/utils/IEEEFloat.h"

#include <algorithm>
#include <unordered_set>

namespace qsol::fp {

namespace {

// Counts the bits up to the highest set one, so 24 gives 5 and 0 gives 0. exp_width(8, 23) uses it
// for s + 1 = 24: max(8, 5 + 1) + 3 = 11 bits.
unsigned bit_length(unsigned long v)
{
    unsigned n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// A signed exponent width that holds every intermediate exponent of the
// circuits of format (e, s): both biased ranges, shifts by the significand
// width, sums of two exponents.
unsigned exp_width(unsigned e, unsigned s) { return std::max(e, bit_length(s + 1) + 1) + 3; }

} // namespace

FpBvEncoder::FpBvEncoder(TermManager &source, TermManager &target) : src_(&source), tm_(&target)
{
    one_ = bv(1, 1);
    zero1_ = bv(0, 1);
    // The position in this array is the 3-bit code of the mode. It has to agree with rounding_code
    // of the source manager and with the IEEEFloat mode constants, because encode_leaf and rm_is
    // index rm_consts_ by those.
    Term *rms[5] = {src_->make_round_nearest_even(), src_->make_round_toward_zero(),
                    src_->make_round_toward_positive(), src_->make_round_toward_negative(),
                    src_->make_round_nearest_away()};
    for (int i = 0; i < 5; ++i) {
        rm_consts_[i] = bv(i, 3);
        // These five entries are cached without going on the trail, so no backtracking removes
        // them.
        cache_[rms[i]] = rm_consts_[i];
    }
}

FpBvEncoder::~FpBvEncoder() = default;

// Tags accepted here get a circuit. Any other application is treated as a leaf by encode, unless
// word copying or the condition connectives pick it up, so a new tag needs both a case here and
// one in encode_node.
bool FpBvEncoder::handles(SymbolTag tag)
{
    switch (tag) {
    case EQ:
    case FP_EQ:
    case FP_LT:
    case FP_LE:
    case FP_NEG:
    case FP_ADD:
    case FP_SUB:
    case FP_MUL:
    case FP_DIV:
    case FP_CAST:
    case FP_FROM_SBV:
    case FP_FROM_UBV:
    case FP_FROM_IEEEBV:
    case FP_TO_BV:
    case FP_AS_IEEEBV:
    case FP_ISNAN:
    case FP_ISINF:
    case FP_ISZERO:
    case FP_ISSUBNORMAL:
        return true;
    default:
        return false;
    }
}

// This is a range test on the enumeration: it holds only while the word operators stay contiguous
// from BV_CONCAT to BV_SEXT. A tag in that range without a case in copy_word_node gets nullptr
// there and falls back to a leaf.
bool FpBvEncoder::is_word_operator(SymbolTag tag) { return tag >= BV_CONCAT && tag <= BV_SEXT; }

// Rebuilds a word operator in the target manager over the encodings of its arguments, which must
// be cached already. A nullptr result means the operator cannot be copied, and encode_node then
// makes the term a leaf.
Term *FpBvEncoder::copy_word_node(Term *t, SymbolTag tag)
{
    Decl *d = t->get_decl();
    unsigned msb = 0, lsb = 0, k = 0, w = 0;
    if (t->get_arity() == 1) {
        Term *a = arg(t, 0);
        switch (tag) {
        case BV_EXTRACT:
            return src_->is_bv_extract_decl(d, &msb, &lsb) ? tm_->make_bv_extract(msb, lsb, a) : nullptr;
        case BV_NOT:
            return tm_->make_bv_not(a);
        case BV_NEG:
            return tm_->make_bv_neg(a);
        case BV_ROL:
        case BV_ROR:
        case BV_ZEXT:
        case BV_SEXT:
            // The rotation or extension amount is part of the declaration, not an argument, so it
            // has to be read from the source manager's declaration.
            if (!src_->is_bv_amount_decl(tag, d, &k, &w)) {
                return nullptr;
            }
            return tag == BV_ROL    ? tm_->make_bv_rotate_left(k, a)
                   : tag == BV_ROR  ? tm_->make_bv_rotate_right(k, a)
                   : tag == BV_ZEXT ? tm_->make_bv_zero_extend(k, a)
                                    : tm_->make_bv_sign_extend(k, a);
        default:
            return nullptr;
        }
    }
    // Only unary and binary applications are rebuilt; a word operator with more arguments ends up
    // as a leaf.
    if (t->get_arity() != 2) {
        return nullptr;
    }
    Term *a = arg(t, 0), *b = arg(t, 1);
    switch (tag) {
    case BV_CONCAT:
        return tm_->make_bv_concat(a, b);
    case BV_AND:
        return tm_->make_bv_and(a, b);
    case BV_OR:
        return tm_->make_bv_or(a, b);
    case BV_XOR:
        return tm_->make_bv_xor(a, b);
    case BV_ULT:
        return tm_->make_bv_ult(a, b);
    case BV_SLT:
        return tm_->make_bv_slt(a, b);
    case BV_ULE:
        return tm_->make_bv_ule(a, b);
    case BV_SLE:
        return tm_->make_bv_sle(a, b);
    case BV_COMP:
        return tm_->make_bv_comp(a, b);
    case BV_ADD:
        return tm_->make_bv_add(a, b);
    case BV_SUB:
        return tm_->make_bv_sub(a, b);
    case BV_MUL:
        return tm_->make_bv_mul(a, b);
    case BV_UDIV:
        return tm_->make_bv_udiv(a, b);
    case BV_SDIV:
        return tm_->make_bv_sdiv(a, b);
    case BV_UREM:
        return tm_->make_bv_urem(a, b);
    case BV_SREM:
        return tm_->make_bv_srem(a, b);
    case BV_LSHL:
        return tm_->make_bv_lshl(a, b);
    case BV_LSHR:
        return tm_->make_bv_lshr(a, b);
    case BV_ASHR:
        return tm_->make_bv_ashr(a, b);
    default:
        return nullptr;
    }
}

Term *FpBvEncoder::get_encoding(Term *t) const
{
    auto it = cache_.find(t);
    return it == cache_.end() ? nullptr : it->second;
}

// Walks the atom's proper subterms and succeeds at the first one that is a float, a rounding mode
// or an already encoded term. The answer depends on the current cache, so it can change after an
// encode or a backtrack.
bool FpBvEncoder::reaches_encodings(Term *atom) const
{
    std::vector<Term *> stack(atom->begin(), atom->end());
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        Type *type = t->get_type();
        if (src_->is_fp_type(type) || type == src_->get_fprounding_type()) {
            return true;
        }
        // Numerals are skipped before the cache lookup: a constant such as 0 may be cached because
        // of some circuit, yet sharing it does not connect the atom to that circuit.
        if (t->get_arity() == 0 && src_->term_is_number(t->get_decl())) {
            continue;
        }
        if (get_encoding(t)) {
            return true;
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
    return false;
}

// Undoes the encode call that had t as its root. The trail lists the root ahead of the subterms
// encoded for it, so popping through t takes those too: from a, x, t, y, z it leaves a, x. The
// term must be on the trail; a rounding mode constant is cached but not on it, and the loop would
// then empty the whole trail.
void FpBvEncoder::backtrack_to(Term *t)
{
    // t went already (with an encoding made before it): nothing of what
    // came before t may go
    if (!cache_.count(t)) {
        return;
    }
    while (!trail_.empty()) {
        Term *a = trail_.back();
        trail_.pop_back();
        cache_.erase(a);
        if (a == t) {
            return;
        }
    }
}

// Takes back every encoding made since the trail had n entries. The name counters are not rewound,
// so a leaf encoded again later gets a new word, not its former one.
void FpBvEncoder::backtrack_to_size(std::size_t n)
{
    while (trail_.size() > n) {
        cache_.erase(trail_.back());
        trail_.pop_back();
    }
}

bool FpBvEncoder::take_new_bv_terms(std::vector<Term *> &out)
{
    if (new_bv_terms_.empty()) {
        return false;
    }
    // The swap hands over the list and the clear drops whatever the caller had in out. When there
    // is nothing new, out is left as it was.
    out.swap(new_bv_terms_);
    new_bv_terms_.clear();
    return true;
}

// Encodes root bottom-up with an explicit stack, so deep terms do not exhaust the call stack. The
// side constraints returned are just those created by this call. Terms found in the cache
// contribute none, so the caller must keep the constraints of earlier calls in force as long as
// their encodings are used.
Term *FpBvEncoder::encode(Term *root, std::vector<Term *> &side_constraints)
{
    side_.clear();
    std::vector<Term *> stack{root};
    bool root_new = !cache_.count(root);
    if (root_new) {
        // The root goes on the trail before its subterms although it is encoded last; backtrack_to
        // depends on this order.
        trail_.push_back(root);
    }
    while (!stack.empty()) {
        Term *t = stack.back();
        // A term can be on the stack more than once, as when both arguments of a sum are the same.
        // The later visits find it cached and just drop it.
        if (cache_.count(t)) {
            stack.pop_back();
            continue;
        }
        SymbolTag tag = src_->get_decl_tag(t->get_decl());
        bool interpreted = (handles(tag) || (copy_words_ && is_word_operator(tag))) && t->get_arity() > 0;
        if (copy_words_ && !interpreted && t->get_arity() > 0) {
            // an if-then-else of words whose condition the circuits can
            // compute, and the connectives of such a condition
            interpreted = (tag == ITE && src_->is_bv_type(t->get_type()) && computable_condition(t->get_arg(0))) ||
                          tag == AND || tag == OR || tag == NOT || tag == IFF;
        }
        if (interpreted) {
            bool pushed = false;
            // The term stays on the stack until all its arguments are cached, then is visited
            // again and encoded, so arg can rely on finding them.
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                if (!cache_.count(t->get_arg(i))) {
                    stack.push_back(t->get_arg(i));
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
        }
        stack.pop_back();
        Term *r = interpreted ? encode_node(t, tag) : encode_leaf(t);
        cache_[t] = r;
        // The root is on the trail already; a second entry for it would upset the size marks and
        // the order.
        if (t != root) {
            trail_.push_back(t);
        }
    }
    side_constraints.swap(side_);
    side_.clear();
    return cache_[root];
}

// The lookup throws if the argument has no encoding, so this may be used only on terms whose
// arguments encode has processed.
Term *FpBvEncoder::arg(Term *t, unsigned i) const { return cache_.at(t->get_arg(i)); }

// The caller's counter makes the name, so prefix "fp.bv" with counter 7 gives ".fp.bv7" and leaves
// 8. The new word is also queued for take_new_leaf_words.
Term *FpBvEncoder::fresh(const char *prefix, unsigned &counter, unsigned w)
{
    std::string name = std::string(".") + prefix + std::to_string(counter++);
    Term *v = tm_->make_constant(tm_->make_fresh_symbol(name, tm_->get_bv_type(w)));
    new_leaf_words_.push_back(v);
    return v;
}

bool FpBvEncoder::take_new_leaf_words(std::vector<Term *> &out)
{
    if (new_leaf_words_.empty()) {
        return false;
    }
    out.swap(new_leaf_words_);
    new_leaf_words_.clear();
    return true;
}

// Tells whether encode can build the whole condition without meeting a Boolean it has no circuit
// for. A Boolean variable makes it false, and the if-then-else is then encoded as a leaf. Without
// this test, descending into such a condition would end in the exception of encode_leaf.
bool FpBvEncoder::computable_condition(Term *c) const
{
    std::vector<Term *> stack{c};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // A condition that is already encoded counts as computable. This matters on the second
        // visit of an if-then-else, when its condition has just been cached.
        if (!seen.insert(t).second || cache_.count(t)) {
            continue;
        }
        const SymbolTag tag = src_->get_decl_tag(t->get_decl());
        switch (tag) {
        case TRUE:
        case FALSE:
            continue;
        case AND:
        case OR:
        case NOT:
        case IFF:
            stack.insert(stack.end(), t->begin(), t->end());
            continue;
        // The arguments of an equality are not examined further: words, floats and rounding modes
        // can all be encoded, if need be as leaves, while an equality over other types cannot.
        case EQ: {
            Type *type = t->get_arg(0)->get_type();
            if (!src_->is_bv_type(type) && !src_->is_fp_type(type) && type != src_->get_fprounding_type()) {
                return false;
            }
            continue;
        }
        default:
            if (t->get_arity() > 0 && (handles(tag) || (is_word_operator(tag) && t->get_type() == src_->get_bool_type()))) {
                continue;
            }
            return false;
        }
    }
    return true;
}

// Folds the arguments from the left, so and(a, b, c) becomes and(and(a, b), c); a single argument
// is returned as it is.
Term *FpBvEncoder::encode_connective(Term *t, SymbolTag tag)
{
    if (tag == NOT) {
        return tm_->make_not(arg(t, 0));
    }
    Term *r = arg(t, 0);
    for (unsigned i = 1; i < t->get_arity(); ++i) {
        r = tag == AND ? tm_->make_and(r, arg(t, i)) : tag == OR ? tm_->make_or(r, arg(t, i)) : tm_->make_iff(r, arg(t, i));
    }
    return r;
}

// A Boolean of the target as a 1-bit word: the flags and connectives
// structurally, anything else through a fresh bit defined by a side
// constraint.
Term *FpBvEncoder::bit_of(Term *b)
{
    if (b == tm_->make_true() || b == tm_->make_false()) {
        return b == tm_->make_true() ? one_ : zero1_;
    }
    const SymbolTag tag = tm_->get_decl_tag(b->get_decl());
    switch (tag) {
    case NOT:
        return not1(bit_of(b->get_arg(0)));
    case AND:
    case OR: {
        Term *r = bit_of(b->get_arg(0));
        for (unsigned i = 1; i < b->get_arity(); ++i) {
            r = tag == AND ? and1(r, bit_of(b->get_arg(i))) : or1(r, bit_of(b->get_arg(i)));
        }
        return r;
    }
    case IFF:
        // Equivalence of two bits is the complement of their exclusive or.
        return not1(tm_->make_bv_xor(bit_of(b->get_arg(0)), bit_of(b->get_arg(1))));
    case EQ:
        if (tm_->is_bv_type(b->get_arg(0)->get_type())) {
            // An equality with the one-bit constant 1 on the right is the bit on its left, so no
            // comparison is built for it. Other word equalities become a one-bit comparison.
            return b->get_arg(1) == one_ ? b->get_arg(0) : tm_->make_bv_comp(b->get_arg(0), b->get_arg(1));
        }
        break;
    default:
        break;
    }
    // This bit is made without fresh, so take_new_leaf_words does not report it; the side
    // constraint alone gives it its meaning.
    Term *v = tm_->make_constant(tm_->make_fresh_symbol(".fp.c" + std::to_string(next_c_++), tm_->get_bv_type(1)));
    side_.push_back(tm_->make_iff(flag(v), b));
    return v;
}

// The condition computed by the circuits selects the branch: the word is
// no fresh leaf shared with the bit-vector solver then, which ties it to its
// branches through the atoms of the lifted if-then-else anyway.
Term *FpBvEncoder::encode_ite(Term *t) { return mux(bit_of(arg(t, 0)), arg(t, 1), arg(t, 2)); }

Term *FpBvEncoder::encode_leaf(Term *t)
{
    if (t == src_->make_true() || t == src_->make_false()) {
        return t == src_->make_true() ? tm_->make_true() : tm_->make_false();
    }
    Type *type = t->get_type();
    unsigned w = 0, e = 0, s = 0;
    Number value;
    if (type == src_->get_fprounding_type()) {
        // A negative code means the term is not one of the five modes but an unknown of rounding
        // type, which gets a word of its own.
        int code = src_->rounding_code(t->get_decl());
        if (code >= 0) {
            return rm_consts_[code];
        }
        Term *v = fresh("fp.r", next_r_, 3);
        // Three bits have eight patterns but only 0 to 4 name a mode. Without this bound the
        // solver could pick 5, 6 or 7, for which no rm_is test holds, and the circuits would
        // silently behave as if truncating.
        side_.push_back(tm_->make_bv_ult(v, bv(5, 3)));
        return v;
    }
    if (src_->is_bv_type(type, &w)) {
        if (src_->term_is_number(t->get_decl(), &value)) {
            return bvn(value, w);
        }
        Term *v = fresh("fp.bv", next_f_, w);
        // The source term is queued, not the new word. The word is unconstrained until the caller
        // takes the term and ties its encoding to it.
        new_bv_terms_.push_back(t);
        return v;
    }
    if (src_->is_fp_type(type, &e, &s)) {
        if (src_->term_is_number(t->get_decl(), &value)) {
            // A float numeral's value is used directly as its packed pattern of sign, exponent and
            // fraction, e + s + 1 bits wide.
            return bvn(value, e + s + 1);
        }
        Term *v = fresh("fp.f", next_f_, e + s + 1);
        // A free float word could take many NaN patterns. Restricting it to one lets encode_eq
        // compare floats as plain words.
        side_.push_back(no_other_nan(v, e, s));
        return v;
    }
    throw Exception("floating-point encoder: unexpected leaf " + src_->term_to_string(t));
}

Term *FpBvEncoder::encode_node(Term *t, SymbolTag tag)
{
    switch (tag) {
    case EQ:
        return encode_eq(t);
    case FP_EQ:
    case FP_LT:
    case FP_LE:
        return encode_compare(t, tag);
    case FP_ISNAN:
    case FP_ISINF:
    case FP_ISZERO:
    case FP_ISSUBNORMAL:
        return encode_classify(t, tag);
    case FP_NEG:
        return encode_neg(t);
    case FP_ADD:
        return encode_add_sub(t, false);
    case FP_SUB:
        return encode_add_sub(t, true);
    case FP_MUL:
        return encode_mul(t);
    case FP_DIV:
        return encode_div(t);
    case FP_CAST:
        return encode_cast(t);
    case FP_FROM_SBV:
        return encode_from_bv(t, true);
    case FP_FROM_UBV:
        return encode_from_bv(t, false);
    case FP_FROM_IEEEBV:
        return encode_from_ieeebv(t);
    case FP_TO_BV:
        return encode_to_bv(t);
    case FP_AS_IEEEBV:
        return encode_as_ieeebv(t);
    case ITE:
        return encode_ite(t);
    case AND:
    case OR:
    case IFF:
    case NOT:
        return encode_connective(t, tag);
    default:
        // A word operator that cannot be copied falls through to a fresh leaf, which loses its
        // link to its arguments within the circuits.
        if (is_word_operator(tag)) {
            if (Term *r = copy_word_node(t, tag)) {
                return r;
            }
        }
        return encode_leaf(t);
    }
}

// ---- word helpers -------------------------------------------------------------------

Term *FpBvEncoder::bv(long v, unsigned w)
{
    // Negative values are turned into two's complement by adding 2^w: bv(-126, 11) is the word
    // 2048 - 126 = 1922. The value has to fit, so v must lie from -2^w up to 2^w - 1.
    Number n(v);
    if (v < 0) {
        n += Number::power_of_two(w);
    }
    return tm_->make_bv_number(n, w);
}

Term *FpBvEncoder::bvn(const Number &v, unsigned w) { return tm_->make_bv_number(v, w); }

unsigned FpBvEncoder::width(Term *t) const
{
    unsigned w = 0;
    tm_->is_bv_type(t->get_type(), &w);
    return w;
}

Term *FpBvEncoder::bit(Term *t, unsigned i) { return tm_->make_bv_extract(i, i, t); }

Term *FpBvEncoder::is_zero_word(Term *t) { return eq1(t, bv(0, width(t))); }

Term *FpBvEncoder::mux(Term *sel, Term *a, Term *b)
{
    // The selector must be one bit wide and a and b equally wide. Sign extension spreads the
    // selector into a mask of all ones or all zeros; with selector 1, a = 0101 and b = 0011 the
    // result is 0101, with 0 it is 0011.
    unsigned w = width(a);
    Term *m = w == 1 ? sel : tm_->make_bv_sign_extend(w - 1, sel);
    return tm_->make_bv_or(tm_->make_bv_and(m, a), tm_->make_bv_and(tm_->make_bv_not(m), b));
}

// Only widens: a term that already has w bits or more comes back unchanged, so callers must not
// count on exactly w bits in that case. zext does the same.
Term *FpBvEncoder::sext(Term *t, unsigned w)
{
    unsigned n = width(t);
    return w > n ? tm_->make_bv_sign_extend(w - n, t) : t;
}

Term *FpBvEncoder::zext(Term *t, unsigned w)
{
    unsigned n = width(t);
    return w > n ? tm_->make_bv_zero_extend(w - n, t) : t;
}

// Subtracts with one extra bit, which is set exactly when the subtraction borrows. With four bits,
// 3 - 5 is 11110, whose top bit gives 1, while 5 - 3 is 00010 and gives 0.
Term *FpBvEncoder::ult1(Term *a, Term *b)
{
    unsigned w = width(a);
    Term *d = tm_->make_bv_sub(zext(a, w + 1), zext(b, w + 1));
    return bit(d, w); // the borrow
}

// Flipping both sign bits maps signed order onto unsigned order: -1 = 1111 becomes 0111 and 1 =
// 0001 becomes 1001, and 7 < 9 gives the right answer.
Term *FpBvEncoder::slt1(Term *a, Term *b)
{
    unsigned w = width(a);
    Term *top = bvn(Number::power_of_two(w - 1), w);
    return ult1(tm_->make_bv_xor(a, top), tm_->make_bv_xor(b, top));
}

// Brings a shift amount to the width w of the shifted word without changing the shift's result.
// The amount is read as unsigned.
Term *FpBvEncoder::saturate(Term *amount, unsigned w)
{
    unsigned wa = width(amount);
    if (wa < w) {
        return zext(amount, w); // below 2^wa; lshr/shl by >= w give 0 anyway
    }
    if (wa == w) {
        return amount;
    }
    // Plain truncation would be wrong for large amounts: 16 cut to 4 bits is 0 and would shift
    // nothing. Any amount of w or more is replaced by w, which still shifts everything out.
    Term *small = ult1(amount, bv(static_cast<long>(w), wa));
    return mux(small, tm_->make_bv_extract(w - 1, 0, amount), bv(static_cast<long>(w), w));
}

Term *FpBvEncoder::shr(Term *t, Term *amount) { return tm_->make_bv_lshr(t, saturate(amount, width(t))); }
Term *FpBvEncoder::shl(Term *t, Term *amount) { return tm_->make_bv_lshl(t, saturate(amount, width(t))); }

Term *FpBvEncoder::rm_is(Term *rm, int code) { return eq1(rm, rm_consts_[code]); }

Term *FpBvEncoder::canonical_nan(unsigned e, unsigned s)
{
    Number n;
    IEEEFloat::nan_bits(e, s, n);
    return bvn(n, e + s + 1);
}

// Unpacks a float: the unbiased exponent (subnormals and zeros at emin) in
// exp_w bits, the significand with its hidden bit, and the flags.
FpBvEncoder::Unpacked FpBvEncoder::unpack(Term *x, unsigned e, unsigned s, unsigned exp_w)
{
    // The packed layout is the sign at bit e + s, then e exponent bits, then s fraction bits; s
    // does not count the hidden bit, so a 32-bit float has e = 8, s = 23 and W = 31.
    unsigned W = e + s;
    Unpacked u{};
    u.sign = bit(x, W);
    Term *field = tm_->make_bv_extract(W - 1, s, x);
    Term *frac = tm_->make_bv_extract(s - 1, 0, x);
    Term *exp_zero = is_zero_word(field);
    Term *exp_ones = eq1(field, bvn(IEEEFloat::max_exponent_field(e), e));
    Term *frac_zero = is_zero_word(frac);
    u.nan = and1(exp_ones, not1(frac_zero));
    u.inf = and1(exp_ones, frac_zero);
    u.zero = and1(exp_zero, frac_zero);
    // The hidden bit is 1 unless the exponent field is 0, so the significand has s + 1 bits, and a
    // subnormal one starts with a 0 that later steps may have to shift away.
    u.sig = tm_->make_bv_concat(not1(exp_zero), frac);
    // A zero field is read as 1 because subnormals share the exponent of the smallest normals:
    // with e = 8 both give 1 - 127 = -126. The result is signed, so exp_w must be at least e + 1
    // to hold both -126 and 128.
    Term *biased = mux(exp_zero, bv(1, e), field);
    u.exp = tm_->make_bv_sub(zext(biased, exp_w), bvn(IEEEFloat::exponent_bias(e), exp_w));
    return u;
}

Term *FpBvEncoder::no_other_nan(Term *x, unsigned e, unsigned s)
{
    Unpacked u = unpack(x, e, s, e + 1);
    return tm_->make_or(tm_->make_not(flag(u.nan)), tm_->make_equal(x, canonical_nan(e, s)));
}

// Yields 1 when the magnitude must go up by one unit. On a tie (rbit 1, sticky 0), nearest-even
// goes up only if lsb is 1, nearest-away always does. Rounding toward zero has no term here and so
// never increments.
Term *FpBvEncoder::round_increment(Term *rm, Term *sign, Term *lsb, Term *rbit, Term *sticky)
{
    Term *inexact = or1(rbit, sticky);
    Term *rne = and1(rm_is(rm, IEEEFloat::RNE), and1(rbit, or1(sticky, lsb)));
    Term *rna = and1(rm_is(rm, IEEEFloat::RNA), rbit);
    Term *rtp = and1(rm_is(rm, IEEEFloat::RTP), and1(not1(sign), inexact));
    Term *rtn = and1(rm_is(rm, IEEEFloat::RTN), and1(sign, inexact));
    return or1(or1(rne, rna), or1(rtp, rtn));
}

// ---- the rounding pipeline ----------------------------------------------------------

Term *FpBvEncoder::round_and_pack(Term *rm, unsigned e, unsigned s, Term *nan, Term *inf, Term *zero, Term *sign,
                                  Term *exp, Term *sig)
{
    // The inputs stand for sig * 2^exp, where the top bit of sig has weight 1, however wide sig
    // is. Callers must choose exp to match that. The top bit need not be set, and the flags nan,
    // inf and zero override the numeric result at the end.
    const unsigned P = s + 1;
    unsigned M = width(sig);
    // There must be P kept bits, a rounding bit and at least one bit below it. Zeros appended at
    // the low end do not change the value, since exp refers to the top bit.
    if (M < P + 2) {
        sig = tm_->make_bv_concat(sig, bv(0, P + 2 - M));
        M = P + 2;
    }
    const unsigned EW = std::max(width(exp), e + 1) + bit_length(M) + 2;
    exp = sext(exp, EW);
    Term *sig_zero = is_zero_word(sig);

    // normalise: shift the leading one to the top, by halving steps
    unsigned step = 1;
    // Starts from the largest power of two not above M - 1; for M = 26 the steps are 16, 8, 4, 2,
    // 1.
    while (step * 2 <= M - 1) {
        step *= 2;
    }
    for (; step >= 1; step /= 2) {
        Term *top_zero = is_zero_word(tm_->make_bv_extract(M - 1, M - step, sig));
        sig = mux(top_zero, tm_->make_bv_lshl(sig, bv(static_cast<long>(step), M)), sig);
        // The exponent drops by what the significand was shifted, so the value is kept at each
        // step. With 20 leading zeros in 26 bits, steps 16 and 4 are taken and exp falls by 20. A
        // zero significand stays zero and is caught by sig_zero, which was read beforehand.
        exp = tm_->make_bv_sub(exp, mux(top_zero, bv(static_cast<long>(step), EW), bv(0, EW)));
    }

    // below the normal range: shift right to the subnormal place, keeping a
    // sticky bit of what falls out
    const long bias = (1L << (e - 1)) - 1;
    Term *emin = bv(1 - bias, EW);
    Term *den = slt1(exp, emin);
    // This distance means something only when den is set; otherwise it is negative, and the
    // multiplexers below discard everything computed from it.
    Term *dist = tm_->make_bv_sub(emin, exp);
    Term *shifted = shr(sig, dist);
    // Shifting back and comparing shows whether any set bit fell out. For a huge distance shifted
    // is 0 and lost is still set, so a tiny positive value rounded toward positive becomes the
    // smallest subnormal and not 0.
    Term *lost = not1(eq1(shl(shifted, dist), sig));
    sig = mux(den, shifted, sig);
    Term *sticky_in = and1(den, lost);
    exp = mux(den, emin, exp);

    // round to P bits
    Term *kept = tm_->make_bv_extract(M - 1, M - P, sig);
    Term *rbit = bit(sig, M - P - 1);
    Term *rest = tm_->make_bv_extract(M - P - 2, 0, sig);
    Term *sticky = or1(not1(is_zero_word(rest)), sticky_in);
    Term *inc = round_increment(rm, sign, bit(kept, 0), rbit, sticky);
    // The extra bit keeps the carry: when kept is all ones, the sum is a one followed by P zeros.
    // The significand is then taken one place higher, losing just a zero, and the exponent goes up
    // by one.
    Term *sum = tm_->make_bv_add(zext(kept, P + 1), zext(inc, P + 1));
    Term *carry = bit(sum, P);
    Term *mant = mux(carry, tm_->make_bv_extract(P, 1, sum), tm_->make_bv_extract(P - 1, 0, sum));
    exp = tm_->make_bv_add(exp, zext(carry, EW));

    // overflow, by the mode: infinity or the largest finite value
    Term *ovf = and1(slt1(bv(bias, EW), exp), not1(is_zero_word(mant)));
    // The nearest modes overflow to infinity, the directed ones only when they point away from
    // zero for this sign. Otherwise the result is the largest finite value, as with a positive
    // overflow rounded toward zero.
    Term *to_inf = or1(or1(rm_is(rm, IEEEFloat::RNE), rm_is(rm, IEEEFloat::RNA)),
                       or1(and1(rm_is(rm, IEEEFloat::RTP), not1(sign)), and1(rm_is(rm, IEEEFloat::RTN), sign)));

    // pack
    Term *hidden = bit(mant, s);
    // A clear hidden bit means a subnormal, whose field is 0. If rounding carries a subnormal up
    // into the hidden bit, exp is still emin and the field becomes emin + bias = 1, the smallest
    // normal number.
    Term *field = mux(hidden, tm_->make_bv_extract(e - 1, 0, tm_->make_bv_add(exp, bv(bias, EW))), bv(0, e));
    Term *body = tm_->make_bv_concat(field, tm_->make_bv_extract(s - 1, 0, mant));
    Number inf_n;
    IEEEFloat::inf_bits(e, s, false, inf_n);
    Term *inf_body = bvn(inf_n, e + s);
    Number max_n = inf_n;
    // The pattern just below infinity is the largest finite value: for e = 8 and s = 23,
    // 0x7f800000 - 1 = 0x7f7fffff.
    max_n -= 1L;
    // The order of these choices sets the priority: each later one overrides the earlier, with NaN
    // last. The zero flag is needed beside sig_zero because a division by infinity yields zero
    // while its significand is not zero.
    body = mux(ovf, mux(to_inf, inf_body, bvn(max_n, e + s)), body);
    body = mux(or1(zero, sig_zero), bv(0, e + s), body);
    body = mux(inf, inf_body, body);
    return mux(nan, canonical_nan(e, s), tm_->make_bv_concat(sign, body));
}

// ---- predicates ---------------------------------------------------------------------

Term *FpBvEncoder::encode_eq(Term *t) { return tm_->make_equal(arg(t, 0), arg(t, 1)); }

Term *FpBvEncoder::encode_compare(Term *t, SymbolTag tag)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_arg(0)->get_type(), &e, &s);
    Term *x = arg(t, 0), *y = arg(t, 1);
    Unpacked ux = unpack(x, e, s, e + 1), uy = unpack(y, e, s, e + 1);
    Term *nan = or1(ux.nan, uy.nan);
    Term *both_zero = and1(ux.zero, uy.zero);
    Term *same = eq1(x, y);
    // Equality in the floating-point sense differs from that of encode_eq in two ways: NaN is not
    // equal to itself, and the two zeros are equal.
    if (tag == FP_EQ) {
        return flag(and1(not1(nan), or1(same, both_zero)));
    }
    unsigned W = e + s;
    // magnitudes as unsigned patterns; x < y when (different signs) x is
    // negative, (both positive) |x| < |y|, (both negative) |y| < |x|
    Term *mx = tm_->make_bv_extract(W - 1, 0, x), *my = tm_->make_bv_extract(W - 1, 0, y);
    Term *diff = not1(eq1(ux.sign, uy.sign));
    Term *lt_same = mux(ux.sign, ult1(my, mx), ult1(mx, my));
    Term *lt = mux(diff, ux.sign, lt_same);
    // Without the zero test -0 would count as less than +0, since their signs differ and the first
    // is negative.
    lt = and1(and1(lt, not1(both_zero)), not1(nan));
    if (tag == FP_LT) {
        return flag(lt);
    }
    return flag(and1(not1(nan), or1(lt, or1(same, both_zero))));
}

Term *FpBvEncoder::encode_classify(Term *t, SymbolTag tag)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_arg(0)->get_type(), &e, &s);
    Term *x = arg(t, 0);
    Unpacked u = unpack(x, e, s, e + 1);
    switch (tag) {
    case FP_ISNAN:
        return flag(u.nan);
    case FP_ISINF:
        return flag(u.inf);
    case FP_ISZERO:
        return flag(u.zero);
    // This is the subnormal test: an exponent field of 0 while the float is not zero.
    default: {
        Term *exp_zero = is_zero_word(tm_->make_bv_extract(e + s - 1, s, x));
        return flag(and1(exp_zero, not1(u.zero)));
    }
    }
}

// ---- arithmetic -----------------------------------------------------------------------

Term *FpBvEncoder::encode_neg(Term *t)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    Term *x = arg(t, 0);
    Unpacked u = unpack(x, e, s, e + 1);
    // For a NaN the sign bit is set, not flipped, so negation does not toggle its pattern. The
    // result stays the canonical NaN only as long as canonical_nan has that bit set.
    Term *sign = or1(not1(u.sign), u.nan);
    return tm_->make_bv_concat(sign, tm_->make_bv_extract(e + s - 1, 0, x));
}

Term *FpBvEncoder::encode_add_sub(Term *t, bool subtract)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    const unsigned W = e + s, EW = exp_width(e, s);
    Term *rm = arg(t, 0), *x = arg(t, 1), *y = arg(t, 2);
    // Subtraction is addition with the sign of y flipped. A NaN may get another sign here, but it
    // goes only into unpack, which ignores the sign when it sets the NaN flag.
    if (subtract) {
        y = tm_->make_bv_concat(not1(bit(y, W)), tm_->make_bv_extract(W - 1, 0, y));
    }
    Unpacked ux = unpack(x, e, s, EW), uy = unpack(y, e, s, EW);
    // the operand of the larger magnitude (x on ties) is the big one
    Term *xbig = not1(ult1(tm_->make_bv_extract(W - 1, 0, x), tm_->make_bv_extract(W - 1, 0, y)));
    Term *big_exp = mux(xbig, ux.exp, uy.exp), *small_exp = mux(xbig, uy.exp, ux.exp);
    Term *big_sig = mux(xbig, ux.sig, uy.sig), *small_sig = mux(xbig, uy.sig, ux.sig);
    Term *big_sign = mux(xbig, ux.sign, uy.sign);
    Term *same = eq1(ux.sign, uy.sign);
    // align with three extra bits; what the shift drops becomes a sticky bit
    Term *dist = tm_->make_bv_sub(big_exp, small_exp);
    Term *bigx = tm_->make_bv_concat(big_sig, bv(0, 3));
    Term *smallx = tm_->make_bv_concat(small_sig, bv(0, 3));
    Term *sh = shr(smallx, dist);
    Term *lost = not1(eq1(shl(sh, dist), smallx));
    // The dropped bits are merged into the lowest bit, so the sum is still seen as inexact by the
    // rounding even when the small operand is shifted out entirely.
    Term *aligned = tm_->make_bv_or(sh, zext(lost, s + 4));
    Term *a1 = zext(bigx, s + 5), *a2 = zext(aligned, s + 5);
    Term *res = mux(same, tm_->make_bv_add(a1, a2), tm_->make_bv_sub(a1, a2));
    // The sum has one bit above the big operand's hidden bit, so the exponent of its top bit is
    // one higher. For 1.0 + 1.0 that bit is set and the exponent is 1; for 1.0 + 0 normalisation
    // shifts it back to 0.
    Term *exp = tm_->make_bv_add(sext(big_exp, EW + 1), bv(1, EW + 1));
    // Infinities of opposite sign, counted after the flip for a subtraction, have no sum.
    Term *nan = or1(or1(ux.nan, uy.nan), and1(and1(ux.inf, uy.inf), not1(same)));
    Term *inf = and1(not1(nan), or1(ux.inf, uy.inf));
    Term *inf_sign = mux(ux.inf, ux.sign, uy.sign);
    // an exact zero: -0 only for (-0) + (-0), or under rounding toward -inf
    Term *zero_sign = or1(and1(ux.sign, uy.sign), and1(not1(same), rm_is(rm, IEEEFloat::RTN)));
    Term *sign = mux(inf, inf_sign, mux(is_zero_word(res), zero_sign, big_sign));
    return round_and_pack(rm, e, s, nan, inf, zero1_, sign, exp, res);
}

Term *FpBvEncoder::encode_mul(Term *t)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    const unsigned EW = exp_width(e, s);
    Term *rm = arg(t, 0);
    Unpacked ux = unpack(arg(t, 1), e, s, EW), uy = unpack(arg(t, 2), e, s, EW);
    // The product of two (s + 1)-bit significands fits exactly in 2s + 2 bits, so nothing is lost
    // before rounding. Its top bit has weight 2, hence the 1 added to the exponent: 1.0 * 1.0
    // enters rounding with exponent 1 and is normalised back to 0.
    Term *prod = tm_->make_bv_mul(zext(ux.sig, 2 * s + 2), zext(uy.sig, 2 * s + 2));
    Term *exp = tm_->make_bv_add(tm_->make_bv_add(sext(ux.exp, EW + 1), sext(uy.exp, EW + 1)), bv(1, EW + 1));
    Term *nan = or1(or1(ux.nan, uy.nan), or1(and1(ux.zero, uy.inf), and1(ux.inf, uy.zero)));
    Term *inf = and1(not1(nan), or1(ux.inf, uy.inf));
    Term *sign = tm_->make_bv_xor(ux.sign, uy.sign);
    return round_and_pack(rm, e, s, nan, inf, zero1_, sign, exp, prod);
}

Term *FpBvEncoder::encode_div(Term *t)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    const unsigned EW = exp_width(e, s) + 1;
    Term *rm = arg(t, 0);
    Unpacked ux = unpack(arg(t, 1), e, s, EW), uy = unpack(arg(t, 2), e, s, EW);
    // normalise both significands (subnormal operands) by halving steps
    auto normalise = [&](Term *&sig, Term *&exp) {
        unsigned M = s + 1, step = 1;
        while (step * 2 <= M - 1) {
            step *= 2;
        }
        for (; step >= 1 && M > 1; step /= 2) {
            Term *top_zero = is_zero_word(tm_->make_bv_extract(M - 1, M - step, sig));
            sig = mux(top_zero, tm_->make_bv_lshl(sig, bv(static_cast<long>(step), M)), sig);
            exp = tm_->make_bv_sub(exp, mux(top_zero, bv(static_cast<long>(step), EW), bv(0, EW)));
        }
    };
    // Both leading ones must be at the top, or the quotient of a large significand by a subnormal
    // one would not fit the bits extracted below. A zero operand stays zero, and the flags decide
    // its result.
    normalise(ux.sig, ux.exp);
    normalise(uy.sig, uy.exp);
    const unsigned N = 2 * s + 4;
    // With both significands normalised their ratio lies between 1/2 and 2, so the quotient scaled
    // by 2^(s + 3) fits in s + 4 bits and its top bit has weight 1. That is why the exponent needs
    // no correction.
    Term *num = tm_->make_bv_concat(ux.sig, bv(0, s + 3));
    Term *den = zext(uy.sig, N);
    Term *q = tm_->make_bv_udiv(num, den);
    Term *r = tm_->make_bv_urem(num, den);
    // A nonzero remainder is appended as the lowest bit, so an inexact quotient cannot be taken
    // for an exact one or a tie.
    Term *sig = tm_->make_bv_concat(tm_->make_bv_extract(s + 3, 0, q), not1(is_zero_word(r)));
    Term *exp = tm_->make_bv_sub(ux.exp, uy.exp);
    Term *nan = or1(or1(ux.nan, uy.nan), or1(and1(ux.zero, uy.zero), and1(ux.inf, uy.inf)));
    // A zero divisor gives infinity unless the dividend is zero or NaN, so whatever the word
    // division yields for a zero denominator never reaches the result.
    Term *inf = and1(not1(nan), or1(ux.inf, and1(uy.zero, not1(ux.zero))));
    Term *zero = and1(and1(not1(nan), not1(inf)), or1(ux.zero, uy.inf));
    Term *sign = tm_->make_bv_xor(ux.sign, uy.sign);
    return round_and_pack(rm, e, s, nan, inf, zero, sign, exp, sig);
}

// ---- conversions ------------------------------------------------------------------------

Term *FpBvEncoder::encode_cast(Term *t)
{
    unsigned e1 = 0, s1 = 0, e2 = 0, s2 = 0;
    src_->is_fp_type(t->get_arg(1)->get_type(), &e1, &s1);
    src_->is_fp_type(t->get_type(), &e2, &s2);
    // Both formats go into the width, since the exponent comes from one and is rounded to the
    // other. A source subnormal may become normal: 2^-24 with e = 5, s = 10 enters with exponent
    // -14 and normalisation takes it to -24, within range for e = 8.
    unsigned EW = std::max(exp_width(e1, s1), exp_width(e2, s2));
    Unpacked u = unpack(arg(t, 1), e1, s1, EW);
    return round_and_pack(arg(t, 0), e2, s2, u.nan, u.inf, zero1_, u.sign, u.exp, u.sig);
}

Term *FpBvEncoder::encode_from_bv(Term *t, bool is_signed)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    Term *x = arg(t, 1);
    unsigned n = width(x);
    Term *sign = is_signed ? bit(x, n - 1) : zero1_;
    // The magnitude is read as unsigned, so the most negative word is right too: -128 in 8 bits
    // negates to 10000000, which is 128.
    Term *mag = is_signed ? mux(sign, tm_->make_bv_neg(x), x) : x;
    // The top bit of an n-bit integer weighs 2^(n - 1). For 5 in 8 bits the exponent starts at 7,
    // normalisation shifts by 5, and 1.01 in binary times 2^2 remains.
    Term *exp = bv(static_cast<long>(n) - 1, bit_length(n) + 2);
    return round_and_pack(arg(t, 0), e, s, zero1_, zero1_, zero1_, sign, exp, mag);
}

Term *FpBvEncoder::encode_from_ieeebv(Term *t)
{
    unsigned e = 0, s = 0;
    src_->is_fp_type(t->get_type(), &e, &s);
    Term *x = arg(t, 0);
    Unpacked u = unpack(x, e, s, e + 1);
    // Replaces any NaN pattern by the canonical one, which keeps the rule that encode_eq relies
    // on.
    return mux(u.nan, canonical_nan(e, s), x);
}

// The encoding of a float already is its packed word, so a NaN reads back as the canonical
// pattern.
Term *FpBvEncoder::encode_as_ieeebv(Term *t) { return arg(t, 0); }

// The value rounded to an integer by the mode, reduced modulo 2^w and
// negated for a negative float; NaN and infinities give 0.
Term *FpBvEncoder::encode_to_bv(Term *t)
{
    unsigned e = 0, s = 0, w = 0;
    src_->is_fp_type(t->get_arg(1)->get_type(), &e, &s);
    src_->is_bv_type(t->get_type(), &w);
    const unsigned EW = exp_width(e, s) + 1;
    Term *rm = arg(t, 0);
    Unpacked u = unpack(arg(t, 1), e, s, EW);
    Term *k = tm_->make_bv_sub(u.exp, bv(static_cast<long>(s), EW)); // value = sig * 2^k
    // The sign bit of k selects between two circuits that are both built; the one not selected
    // computes a meaningless value that the multiplexer drops.
    Term *nonneg = not1(bit(k, EW - 1));
    // k >= 0: an exact left shift
    unsigned L = std::max(w, s + 1);
    Term *left = tm_->make_bv_extract(w - 1, 0, shl(zext(u.sig, L), k));
    // k < 0: a right shift with a rounding bit and a sticky bit
    Term *A = tm_->make_bv_concat(u.sig, bv(0, 2));
    Term *r = tm_->make_bv_neg(k);
    Term *sh = shr(A, r);
    // Two bits appended below the significand become the rounding bit and the start of the sticky
    // bit. For 2.5 with s = 23, k is -22 and the shifted word is 1010: q is 2, the rounding bit 1
    // and sticky 0, so nearest-even gives 2 and nearest-away 3.
    Term *q = tm_->make_bv_extract(s + 2, 2, sh);
    Term *sticky = or1(bit(sh, 0), not1(eq1(shl(sh, r), A)));
    Term *inc = round_increment(rm, u.sign, bit(q, 0), bit(sh, 1), sticky);
    // One bit wider than q, so that rounding up cannot wrap around before the result is cut or
    // extended to w bits.
    Term *qq = tm_->make_bv_add(zext(q, s + 2), zext(inc, s + 2));
    Term *right = s + 2 >= w ? tm_->make_bv_extract(w - 1, 0, qq) : zext(qq, w);
    Term *mag = mux(nonneg, left, right);
    Term *res = mux(u.sign, tm_->make_bv_neg(mag), mag);
    return mux(or1(u.nan, u.inf), bv(0, w), res);
}

} // namespace qsol::fp
