// Bit-vector constructors. Each operator is a family of internal
// declarations, one per width (or amount and width, or range), made on the
// first request and found again through the family's forward map.
#include "smt/terms/TermManager.h"

namespace qsol {

namespace {
// Row i describes the tag BV_NOT + i, so the table and the tag enumeration must keep the same
// order. For example, row 8 is bvcomp, which takes two operands and yields BitVec(1).
struct BvInfo {
    const char *base;
    unsigned arity;
    int result; // 0: BitVec(w), 1: Bool, 2: BitVec(1)
};
// BV_NOT .. BV_ASHR in tag order.
const BvInfo bv_info[20] = {{"bvnot", 1, 0},  {"bvand", 2, 0},  {"bvor", 2, 0},   {"bvxor", 2, 0},  {"bvult", 2, 1},
                            {"bvslt", 2, 1},  {"bvule", 2, 1},  {"bvsle", 2, 1},  {"bvcomp", 2, 2}, {"bvneg", 1, 0},
                            {"bvadd", 2, 0},  {"bvsub", 2, 0},  {"bvmul", 2, 0},  {"bvudiv", 2, 0}, {"bvsdiv", 2, 0},
                            {"bvurem", 2, 0}, {"bvsrem", 2, 0}, {"bvlshl", 2, 0}, {"bvlshr", 2, 0}, {"bvashr", 2, 0}};
// Indexed by tag - BV_ROL, so the order of these names must follow the tags from BV_ROL on.
const char *const amount_base[4] = {"bvrol", "bvror", "bvzext", "bvsext"};
} // namespace

// Finds or makes the declaration of one operator at width w. All operands have type BitVec(w), and
// a null result means that the result has that type too. With base "bvadd", w = 8 and arity 2 the
// symbol is bvadd_8, taking two BitVec(8) and giving a BitVec(8).
Decl *TermManager::get_width_decl(const char *base, SymbolTag tag, unsigned w, unsigned arity, WidthFamily &fam,
                                  Type *result)
{
    auto it = fam.fwd.find(w);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *bv = get_bv_type(w);
    if (!result) {
        result = bv;
    }
    // scratch_types_ is a member reused between calls, so it must be emptied first. The composite
    // type lists the application type, then the operands, then the result.
    scratch_types_.clear();
    scratch_types_.push_back(universe_->get_app_type());
    for (unsigned i = 0; i < arity; ++i) {
        scratch_types_.push_back(bv);
    }
    scratch_types_.push_back(result);
    Type *fn = universe_->get_composite_type(scratch_types_);
    Decl *d = make_internal_symbol(std::string(base) + "_" + std::to_string(w), fn, tag);
    // Both maps are filled together: fwd finds the declaration for a width, rev gives the width
    // back for a declaration.
    fam.rev[d] = w;
    fam.fwd[w] = d;
    return d;
}

// Same scheme as get_width_decl, but keyed by the pair (k, w), as the amount belongs to the
// operator and is not an operand. For "bvzext" with k = 4, w = 8 and a BitVec(12) result the
// symbol is bvzext_4_8.
Decl *TermManager::get_index_width_decl(const char *base, SymbolTag tag, unsigned k, unsigned w, unsigned arity,
                                        AmountFamily &fam, Type *result)
{
    UIntPair key{k, w};
    auto it = fam.fwd.find(key);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *bv = get_bv_type(w);
    if (!result) {
        result = bv;
    }
    scratch_types_.clear();
    scratch_types_.push_back(universe_->get_app_type());
    for (unsigned i = 0; i < arity; ++i) {
        scratch_types_.push_back(bv);
    }
    scratch_types_.push_back(result);
    Type *fn = universe_->get_composite_type(scratch_types_);
    // The underscore between the numbers keeps names apart: k = 1, w = 12 gives _1_12, while k =
    // 11, w = 2 gives _11_2.
    Decl *d = make_internal_symbol(std::string(base) + "_" + std::to_string(k) + "_" + std::to_string(w), fn, tag);
    fam.rev[d] = key;
    fam.fwd[key] = d;
    return d;
}

// tag must lie in the range BV_NOT to BV_ASHR, because it indexes bv_info and bv_width_ without a
// check.
Decl *TermManager::get_bv_width_family_decl(SymbolTag tag, unsigned w)
{
    const BvInfo &info = bv_info[tag - BV_NOT];
    WidthFamily &fam = bv_width_[tag - BV_NOT];
    // Looking up here as well spares a hit the work of choosing the result type; get_width_decl
    // repeats the lookup on a miss.
    auto it = fam.fwd.find(w);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *result = info.result == 1 ? bool_ : (info.result == 2 ? get_bv_type(1) : nullptr);
    return get_width_decl(info.base, tag, w, info.arity, fam, result);
}

// The two conversions to integers need separate families: a family is keyed by width alone, so
// with a shared one the second conversion asked for at a width would get the declaration of the
// first.
Decl *TermManager::get_int_fromubv_decl(unsigned w) { return get_width_decl("ubv2int", INT_FROM_UBV, w, 1, conv_[2], int_); }
Decl *TermManager::get_int_fromsbv_decl(unsigned w) { return get_width_decl("sbv2int", INT_FROM_SBV, w, 1, conv_[1], int_); }

Decl *TermManager::get_bv_amount_family_decl(SymbolTag tag, unsigned k, unsigned w)
{
    AmountFamily &fam = bv_amount_[tag - BV_ROL];
    auto it = fam.fwd.find(UIntPair{k, w});
    if (it != fam.fwd.end()) {
        return it->second;
    }
    // Extensions add k bits, so k = 4 on width 8 gives BitVec(12); rotations pass null and keep
    // the operand's width. k is not reduced modulo w, so rotating 8 bits by 1 and by 9 uses two
    // different declarations.
    Type *result = (tag == BV_ZEXT || tag == BV_SEXT) ? get_bv_type(w + k) : nullptr;
    return get_index_width_decl(amount_base[tag - BV_ROL], tag, k, w, 1, fam, result);
}

// Expects lsb <= msb < w, which make_bv_extract checks before it calls this. With lsb > msb the
// unsigned width computed below would wrap around.
Decl *TermManager::get_bv_extract_decl(unsigned msb, unsigned lsb, unsigned w)
{
    // The operand width is part of the key because it is part of the type: bits 7 to 4 of an 8-bit
    // and of a 16-bit term need different declarations.
    UIntTriple key{msb, lsb, w};
    auto it = extract_.fwd.find(key);
    if (it != extract_.fwd.end()) {
        return it->second;
    }
    Type *arg = get_bv_type(w);
    // Both ends are included, so [7:4] has 7 - 4 + 1 = 4 bits.
    Type *res = get_bv_type(msb - lsb + 1);
    Decl *d = make_internal_symbol("bvextract_" + std::to_string(msb) + "_" + std::to_string(lsb) + "_" +
                                       std::to_string(w),
                                   make_fn_type({arg, res}), BV_EXTRACT);
    extract_.rev[d] = key;
    extract_.fwd[key] = d;
    return d;
}

Decl *TermManager::get_bv_concat_decl(unsigned w1, unsigned w2)
{
    // The third component follows from the other two. The order of the widths matters: (8, 4) and
    // (4, 8) both give 12 bits but are separate declarations, bvconcat_8_4 and bvconcat_4_8.
    UIntTriple key{w1, w2, w1 + w2};
    auto it = concat_.fwd.find(key);
    if (it != concat_.fwd.end()) {
        return it->second;
    }
    Type *a = get_bv_type(w1);
    Type *b = get_bv_type(w2);
    Type *r = get_bv_type(w1 + w2);
    Decl *d = make_internal_symbol("bvconcat_" + std::to_string(w1) + "_" + std::to_string(w2), make_fn_type({a, b, r}),
                                   BV_CONCAT);
    concat_.rev[d] = key;
    concat_.fwd[key] = d;
    return d;
}

// ---- constructors --------------------------------------------------------------------

Term *TermManager::make_bv_unary(SymbolTag tag, Term *t, const char *op, const char *tail)
{
    // is_bv_type also delivers the operand's width, which selects the declaration; w is used only
    // after the test has succeeded.
    unsigned w;
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(t) + tail);
    }
    Decl *d;
    // The integer conversions have their own families outside bv_width_, so their tags must be
    // caught before the general case, which would index the table with them.
    if (tag == INT_FROM_UBV) {
        d = get_int_fromubv_decl(w);
    } else if (tag == INT_FROM_SBV) {
        d = get_int_fromsbv_decl(w);
    } else {
        d = get_bv_width_family_decl(tag, w);
    }
    return apply(d, op, {t});
}

// Only a is examined here. The declaration is picked by its width and demands the same width of b,
// so a mismatch shows up only against the declaration's type in apply.
Term *TermManager::make_bv_binary(SymbolTag tag, Term *a, Term *b, const char *op)
{
    unsigned w;
    if (!is_bv_type(a->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(a) + " is not a bit vector");
    }
    Decl *d = get_bv_width_family_decl(tag, w);
    return apply(d, op, {a, b});
}

Term *TermManager::make_bv_amount(SymbolTag tag, unsigned k, Term *t, const char *op)
{
    unsigned w;
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(t) + "is not a bit-vector");
    }
    // k goes into the declaration, so the resulting application has t as its single argument.
    Decl *d = get_bv_amount_family_decl(tag, k, w);
    return apply(d, op, {t});
}

Term *TermManager::make_bv_not(Term *t) { return make_bv_unary(BV_NOT, t, "make_bv_not", "is not a bit-vector"); }
Term *TermManager::make_bv_neg(Term *t) { return make_bv_unary(BV_NEG, t, "make_bv_neg", "is not a bit-vector"); }
Term *TermManager::make_int_fromubv(Term *t)
{
    return make_bv_unary(INT_FROM_UBV, t, "make_int_fromubv", " is not a bit vector");
}
Term *TermManager::make_int_fromsbv(Term *t)
{
    return make_bv_unary(INT_FROM_SBV, t, "make_int_fromsbv", " is not a bit vector");
}
Term *TermManager::make_bv_and(Term *a, Term *b) { return make_bv_binary(BV_AND, a, b, "make_bv_and"); }
Term *TermManager::make_bv_or(Term *a, Term *b) { return make_bv_binary(BV_OR, a, b, "make_bv_or"); }
Term *TermManager::make_bv_xor(Term *a, Term *b) { return make_bv_binary(BV_XOR, a, b, "make_bv_xor"); }
Term *TermManager::make_bv_add(Term *a, Term *b) { return make_bv_binary(BV_ADD, a, b, "make_bv_add"); }
Term *TermManager::make_bv_sub(Term *a, Term *b) { return make_bv_binary(BV_SUB, a, b, "make_bv_sub"); }
Term *TermManager::make_bv_mul(Term *a, Term *b) { return make_bv_binary(BV_MUL, a, b, "make_bv_mul"); }
Term *TermManager::make_bv_udiv(Term *a, Term *b) { return make_bv_binary(BV_UDIV, a, b, "make_bv_udiv"); }
Term *TermManager::make_bv_sdiv(Term *a, Term *b) { return make_bv_binary(BV_SDIV, a, b, "make_bv_sdiv"); }
Term *TermManager::make_bv_urem(Term *a, Term *b) { return make_bv_binary(BV_UREM, a, b, "make_bv_urem"); }
Term *TermManager::make_bv_srem(Term *a, Term *b) { return make_bv_binary(BV_SREM, a, b, "make_bv_srem"); }
Term *TermManager::make_bv_lshl(Term *a, Term *b) { return make_bv_binary(BV_LSHL, a, b, "make_bv_lshl"); }
Term *TermManager::make_bv_lshr(Term *a, Term *b) { return make_bv_binary(BV_LSHR, a, b, "make_bv_lshr"); }
Term *TermManager::make_bv_ashr(Term *a, Term *b) { return make_bv_binary(BV_ASHR, a, b, "make_bv_ashr"); }
// Yields BitVec(1) instead of Bool, so unlike the comparisons below its result can be an operand
// of other bit-vector constructors.
Term *TermManager::make_bv_comp(Term *a, Term *b) { return make_bv_binary(BV_COMP, a, b, "make_bv_comp"); }
// The four comparisons use the same path as the arithmetic operators; their rows in bv_info make
// the result Bool.
Term *TermManager::make_bv_ult(Term *a, Term *b) { return make_bv_binary(BV_ULT, a, b, "make_bv_ult"); }
Term *TermManager::make_bv_slt(Term *a, Term *b) { return make_bv_binary(BV_SLT, a, b, "make_bv_slt"); }
Term *TermManager::make_bv_ule(Term *a, Term *b) { return make_bv_binary(BV_ULE, a, b, "make_bv_ule"); }
Term *TermManager::make_bv_sle(Term *a, Term *b) { return make_bv_binary(BV_SLE, a, b, "make_bv_sle"); }
Term *TermManager::make_bv_rotate_left(unsigned k, Term *t) { return make_bv_amount(BV_ROL, k, t, "make_bv_rotate_left"); }
Term *TermManager::make_bv_rotate_right(unsigned k, Term *t)
{
    return make_bv_amount(BV_ROR, k, t, "make_bv_rotate_right");
}
// k counts the added bits and is not the final width: extending an 8-bit term to 32 bits takes k =
// 24.
Term *TermManager::make_bv_zero_extend(unsigned k, Term *t) { return make_bv_amount(BV_ZEXT, k, t, "make_bv_zero_extend"); }
Term *TermManager::make_bv_sign_extend(unsigned k, Term *t) { return make_bv_amount(BV_SEXT, k, t, "make_bv_sign_extend"); }

Term *TermManager::make_bv_extract(unsigned msb, unsigned lsb, Term *t)
{
    // Together with the msb test below this establishes lsb <= msb < w, which get_bv_extract_decl
    // relies on. For an 8-bit term the largest accepted msb is 7.
    if (lsb > msb) {
        throw Exception("bv extraction of an empty range: [" + std::to_string(msb) + ":" + std::to_string(lsb) + "]");
    }
    unsigned w;
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(t) + "is not a bit-vector");
    }
    if (msb >= w) {
        throw Exception("range too large in bv extraction. arg has width " + std::to_string(w) + ", but range is [" +
                        std::to_string(msb) + ":" + std::to_string(lsb) + "]");
    }
    Decl *d = get_bv_extract_decl(msb, lsb, w);
    return apply(d, "make_bv_extract", {t});
}

Term *TermManager::make_bv_concat(Term *a, Term *b)
{
    // The operands may differ in width, so each is tested and measured by itself, unlike in
    // make_bv_binary.
    unsigned w1, w2;
    if (!is_bv_type(a->get_type(), &w1)) {
        throw error("type error. term " + term_repr_short(a) + " is not " + " a bit vector");
    }
    if (!is_bv_type(b->get_type(), &w2)) {
        throw error("type error. term " + term_repr_short(b) + " is not " + " a bit vector");
    }
    Decl *d = get_bv_concat_decl(w1, w2);
    return apply(d, "make_bv_concat", {a, b});
}

} // namespace qsol
