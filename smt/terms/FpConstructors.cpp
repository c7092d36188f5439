// Floating-point constructors and the integer-to-bit-vector conversion.
// Each operation is a family of internal declarations indexed by formats
// (and widths), made on first use and kept in a forward and an inverse map.
#include "smt/terms/TermManager.h"

namespace qsol {

namespace {
// Builds floating-point terms in two layers. A constructor reads the format, as the numbers e and
// s, or the bit width from its argument's type, asks a getter for the declaration of that
// operation and format, and passes it to apply with the arguments. Getters create a declaration on
// a miss and record it in both maps of its family, so later calls with the same numbers return the
// same one. Operations on a single format live in fp_format_, conversions involving two formats or
// a width in fp_quad_, and int-to-bit-vector in conv_.
enum Quad { CAST = 0, TO_BV = 1, FROM_UBV = 2, FROM_SBV = 3, AS_IEEEBV = 4, FROM_IEEEBV = 5 };
// Maps a tag to its slot in fp_format_: FP_EQ gives 0 and FP_ISNAN gives 8. The tags from FP_EQ to
// FP_DIV must therefore fit in slots 0 to 7, or two operations would share a family and one could
// get the other's declaration.
std::size_t fmt(SymbolTag tag)
{
    return tag <= FP_DIV ? static_cast<std::size_t>(tag - FP_EQ) : 8 + static_cast<std::size_t>(tag - FP_ISNAN);
}
} // namespace

// The lookup key is just the format, so fam must belong to this tag alone; base and tag are not
// compared on a hit.
Decl *TermManager::get_fp_binary_decl(const char *base, SymbolTag tag, bool predicate, FormatFamily &fam, unsigned e,
                                      unsigned s)
{
    UIntPair key{e, s};
    auto it = fam.fwd.find(key);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *f = get_fp_type(e, s);
    // Comparisons take two floats and give Bool, with no rounding mode. Arithmetic takes the
    // rounding mode first, then two floats, and gives a float of the same format.
    Type *fn = predicate ? make_fn_type({f, f, bool_}) : make_fn_type({fprounding_, f, f, f});
    Decl *d = make_internal_symbol(std::string(base) + "_" + std::to_string(e) + "_" + std::to_string(s), fn, tag);
    // The reverse map gives the format back from the declaration; both maps must be updated
    // together.
    fam.rev[d] = key;
    fam.fwd[key] = d;
    return d;
}

// Works like get_fp_binary_decl, but without a rounding mode: the class tests map a float to Bool,
// and negation maps it to the same format. With e=8, s=23, negation is named fpneg_8_23.
Decl *TermManager::get_fp_unary_decl(const char *base, SymbolTag tag, bool predicate, FormatFamily &fam, unsigned e,
                                     unsigned s)
{
    UIntPair key{e, s};
    auto it = fam.fwd.find(key);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *f = get_fp_type(e, s);
    Type *fn = make_fn_type({f, predicate ? bool_ : f});
    Decl *d = make_internal_symbol(std::string(base) + "_" + std::to_string(e) + "_" + std::to_string(s), fn, tag);
    fam.rev[d] = key;
    fam.fwd[key] = d;
    return d;
}

// In this and the getters below, the tag passed on and the tag given to fmt must be the same,
// since the second picks the family that is searched. The Boolean flag says whether the result is
// Bool.
Decl *TermManager::get_fp_issubnormal_decl(unsigned e, unsigned s)
{
    return get_fp_unary_decl("fpissubnormal", FP_ISSUBNORMAL, true, fp_format_[fmt(FP_ISSUBNORMAL)], e, s);
}
Decl *TermManager::get_fp_iszero_decl(unsigned e, unsigned s)
{
    return get_fp_unary_decl("fpiszero", FP_ISZERO, true, fp_format_[fmt(FP_ISZERO)], e, s);
}
Decl *TermManager::get_fp_isinf_decl(unsigned e, unsigned s)
{
    return get_fp_unary_decl("fpisinf", FP_ISINF, true, fp_format_[fmt(FP_ISINF)], e, s);
}
Decl *TermManager::get_fp_isnan_decl(unsigned e, unsigned s)
{
    return get_fp_unary_decl("fpisnan", FP_ISNAN, true, fp_format_[fmt(FP_ISNAN)], e, s);
}
Decl *TermManager::get_fp_neg_decl(unsigned e, unsigned s)
{
    return get_fp_unary_decl("fpneg", FP_NEG, false, fp_format_[fmt(FP_NEG)], e, s);
}
// The false flag selects the arithmetic signature, which puts a rounding mode before the two
// operands.
Decl *TermManager::get_fp_add_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fpadd", FP_ADD, false, fp_format_[fmt(FP_ADD)], e, s);
}
Decl *TermManager::get_fp_sub_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fpsub", FP_SUB, false, fp_format_[fmt(FP_SUB)], e, s);
}
Decl *TermManager::get_fp_mul_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fpmul", FP_MUL, false, fp_format_[fmt(FP_MUL)], e, s);
}
Decl *TermManager::get_fp_div_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fpdiv", FP_DIV, false, fp_format_[fmt(FP_DIV)], e, s);
}
// The true flag selects the comparison signature, so these declarations take no rounding mode and
// give Bool.
Decl *TermManager::get_fp_le_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fple", FP_LE, true, fp_format_[fmt(FP_LE)], e, s);
}
Decl *TermManager::get_fp_lt_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fplt", FP_LT, true, fp_format_[fmt(FP_LT)], e, s);
}
Decl *TermManager::get_fp_equal_decl(unsigned e, unsigned s)
{
    return get_fp_binary_decl("fpeq", FP_EQ, true, fp_format_[fmt(FP_EQ)], e, s);
}

// Finds or makes a conversion declaration under a four-number key. The signature is used just on a
// miss, so it must follow from the tag and key; otherwise the first caller's types would stick for
// later ones.
Decl *TermManager::get_quad_decl(const char *base, SymbolTag tag, QuadFamily &fam, const UIntQuad &key,
                                 std::initializer_list<Type *> signature)
{
    auto it = fam.fwd.find(key);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    std::string name = base;
    for (int i = 0; i < 4; ++i) {
        // positions holding the 0 filler are not part of the name
        bool filler = (tag == FP_TO_BV && i == 2) || ((tag == FP_FROM_UBV || tag == FP_FROM_SBV) && i == 0) ||
                      (tag == FP_AS_IEEEBV && i == 2) || (tag == FP_FROM_IEEEBV && i == 0);
        // Fillers are skipped by position, not by value, so a real parameter is written whatever
        // it is. The base already ends in an underscore: key 5, 10, 0, 16 under FP_TO_BV gives
        // fptobv__5_10_16.
        if (!filler) {
            name.append("_").append(std::to_string(key.k[i]));
        }
    }
    Decl *d = make_internal_symbol(name, make_fn_type(signature), tag);
    fam.rev[d] = key;
    fam.fwd[key] = d;
    return d;
}

Decl *TermManager::get_fp_cast_decl(unsigned e1, unsigned s1, unsigned e2, unsigned s2)
{
    // Source format first, target second, so casting from 5, 10 to 8, 23 and casting back are
    // separate declarations.
    UIntQuad key{{e1, s1, e2, s2}};
    QuadFamily &fam = fp_quad_[CAST];
    Type *f1 = get_fp_type(e1, s1);
    Type *f2 = get_fp_type(e2, s2);
    return get_quad_decl("fpcast_", FP_CAST, fam, key, {fprounding_, f1, f2});
}

Decl *TermManager::get_fp_to_bv_decl(unsigned e, unsigned s, unsigned w)
{
    // A bit-vector side has one number where a float has two, so 0 fills the free place and the
    // width takes the last one.
    UIntQuad key{{e, s, 0, w}};
    QuadFamily &fam = fp_quad_[TO_BV];
    Type *f = get_fp_type(e, s);
    Type *b = get_bv_type(w);
    return get_quad_decl("fptobv_", FP_TO_BV, fam, key, {fprounding_, f, b});
}

Decl *TermManager::get_fp_from_ubv_decl(unsigned w, unsigned e, unsigned s)
{
    // Here the bit-vector is the source, so the filler and the width come before the target
    // format.
    UIntQuad key{{0, w, e, s}};
    QuadFamily &fam = fp_quad_[FROM_UBV];
    Type *f = get_fp_type(e, s);
    Type *b = get_bv_type(w);
    return get_quad_decl("fpfromubv_", FP_FROM_UBV, fam, key, {fprounding_, b, f});
}

Decl *TermManager::get_fp_from_sbv_decl(unsigned w, unsigned e, unsigned s)
{
    UIntQuad key{{0, w, e, s}};
    // Key and signature are the same as for the unsigned conversion; the separate family and tag
    // are what keep the two apart. They matter because 8 bits of ones mean 255 unsigned but -1
    // signed.
    QuadFamily &fam = fp_quad_[FROM_SBV];
    Type *f = get_fp_type(e, s);
    Type *b = get_bv_type(w);
    return get_quad_decl("fpfromsbv_", FP_FROM_SBV, fam, key, {fprounding_, b, f});
}

Decl *TermManager::get_fp_as_ieeebv_decl(unsigned e, unsigned s)
{
    // The width follows from the format: sign bit, e exponent bits and s fraction bits, so e=8,
    // s=23 gives 32 and the key 8, 23, 0, 32.
    unsigned w = e + s + 1;
    UIntQuad key{{e, s, 0, w}};
    QuadFamily &fam = fp_quad_[AS_IEEEBV];
    Type *f = get_fp_type(e, s);
    Type *b = get_bv_type(w);
    // The signature has no rounding mode, unlike that of get_fp_to_bv_decl.
    return get_quad_decl("fpasbv_", FP_AS_IEEEBV, fam, key, {f, b});
}

Decl *TermManager::get_fp_from_ieeebv_decl(unsigned e, unsigned s)
{
    unsigned w = e + s + 1;
    // Mirrors the key of get_fp_as_ieeebv_decl with source and target swapped: for e=8, s=23 it is
    // 0, 32, 8, 23.
    UIntQuad key{{0, w, e, s}};
    QuadFamily &fam = fp_quad_[FROM_IEEEBV];
    Type *f = get_fp_type(e, s);
    Type *b = get_bv_type(w);
    return get_quad_decl("fpfromieeebv_", FP_FROM_IEEEBV, fam, key, {b, f});
}

Decl *TermManager::get_int_to_bv_decl(unsigned w)
{
    // A width alone identifies this conversion, so it is kept in a map keyed by w and not in
    // fp_quad_; width 32 gives int2bv_32.
    WidthFamily &fam = conv_[0];
    auto it = fam.fwd.find(w);
    if (it != fam.fwd.end()) {
        return it->second;
    }
    Type *b = get_bv_type(w);
    Decl *d = make_internal_symbol("int2bv_" + std::to_string(w), make_fn_type({int_, b}), INT_TO_BV);
    fam.rev[d] = w;
    fam.fwd[w] = d;
    return d;
}

// ---- constructors -------------------------------------------------------------------

void TermManager::require_fp(Term *t, unsigned &e, unsigned &s)
{
    // Fills e and s from the type. The callers leave both uninitialised and read them right
    // afterwards, so the throw on a non-float must stay.
    if (!is_fp_type(t->get_type(), &e, &s)) {
        throw error("type error. term " + term_repr_short(t) + " is not a FP");
    }
}

// The getter comes in as a member pointer, so the format check and the call to apply are written
// once; op is the constructor name handed to apply.
Term *TermManager::make_fp_unary(Decl *(TermManager::*get)(unsigned, unsigned), Term *t, const char *op)
{
    unsigned e, s;
    require_fp(t, e, s);
    Decl *d = (this->*get)(e, s);
    return apply(d, op, {t});
}

Term *TermManager::make_fp_rounded(Decl *(TermManager::*get)(unsigned, unsigned), Term *rm, Term *a, Term *b,
                                   const char *op)
{
    unsigned e, s;
    // The format comes from a alone. Neither rm nor the type of b is examined here; they just go
    // to apply with a declaration that expects a rounding mode and two floats of a's format.
    require_fp(a, e, s);
    Decl *d = (this->*get)(e, s);
    return apply(d, op, {rm, a, b});
}

// As in make_fp_rounded, the left operand fixes the format, but no rounding mode is passed.
Term *TermManager::make_fp_compare(Decl *(TermManager::*get)(unsigned, unsigned), Term *a, Term *b, const char *op)
{
    unsigned e, s;
    require_fp(a, e, s);
    Decl *d = (this->*get)(e, s);
    return apply(d, op, {a, b});
}

Term *TermManager::make_fp_issubnormal(Term *t)
{
    return make_fp_unary(&TermManager::get_fp_issubnormal_decl, t, "make_fp_issubnormal");
}
Term *TermManager::make_fp_iszero(Term *t) { return make_fp_unary(&TermManager::get_fp_iszero_decl, t, "make_fp_iszero"); }
Term *TermManager::make_fp_isinf(Term *t) { return make_fp_unary(&TermManager::get_fp_isinf_decl, t, "make_fp_isinf"); }
Term *TermManager::make_fp_isnan(Term *t) { return make_fp_unary(&TermManager::get_fp_isnan_decl, t, "make_fp_isnan"); }
Term *TermManager::make_fp_neg(Term *t) { return make_fp_unary(&TermManager::get_fp_neg_decl, t, "make_fp_neg"); }
// The rounding mode comes first here, in make_fp_rounded and in the declared signature; the three
// orders must agree.
Term *TermManager::make_fp_add(Term *rm, Term *a, Term *b)
{
    return make_fp_rounded(&TermManager::get_fp_add_decl, rm, a, b, "make_fp_add");
}
Term *TermManager::make_fp_sub(Term *rm, Term *a, Term *b)
{
    return make_fp_rounded(&TermManager::get_fp_sub_decl, rm, a, b, "make_fp_sub");
}
Term *TermManager::make_fp_mul(Term *rm, Term *a, Term *b)
{
    return make_fp_rounded(&TermManager::get_fp_mul_decl, rm, a, b, "make_fp_mul");
}
Term *TermManager::make_fp_div(Term *rm, Term *a, Term *b)
{
    return make_fp_rounded(&TermManager::get_fp_div_decl, rm, a, b, "make_fp_div");
}
Term *TermManager::make_fp_le(Term *a, Term *b) { return make_fp_compare(&TermManager::get_fp_le_decl, a, b, "make_fp_le"); }
Term *TermManager::make_fp_lt(Term *a, Term *b) { return make_fp_compare(&TermManager::get_fp_lt_decl, a, b, "make_fp_lt"); }
// Uses the fpeq family, not the declaration that make_equal gets from get_equal_decl, so the two
// calls build different terms for the same operands.
Term *TermManager::make_fp_equal(Term *a, Term *b)
{
    return make_fp_compare(&TermManager::get_fp_equal_decl, a, b, "make_fp_equal");
}

// The parameters e and s are the target format; the source format is read from t. Equal source and
// target formats are not a special case: a cast term is still built.
Term *TermManager::make_fp_cast(unsigned e, unsigned s, Term *rm, Term *t)
{
    unsigned e1, s1;
    require_fp(t, e1, s1);
    Decl *d = get_fp_cast_decl(e1, s1, e, s);
    return apply(d, "make_fp_cast", {rm, t});
}

// The caller picks w freely, since it does not follow from the float's format as it does in
// make_fp_as_ieeebv.
Term *TermManager::make_fp_to_bv(unsigned w, Term *rm, Term *t)
{
    unsigned e, s;
    require_fp(t, e, s);
    Decl *d = get_fp_to_bv_decl(e, s, w);
    return apply(d, "make_fp_to_bv", {rm, t});
}

Term *TermManager::make_fp_from_ubv(unsigned e, unsigned s, Term *rm, Term *t)
{
    unsigned w;
    // The source width is taken from the type of t, while the target format has to be supplied by
    // the caller.
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(t) + " is not a BV");
    }
    Decl *d = get_fp_from_ubv_decl(w, e, s);
    return apply(d, "make_fp_from_ubv", {rm, t});
}

Term *TermManager::make_fp_from_sbv(unsigned e, unsigned s, Term *rm, Term *t)
{
    unsigned w;
    if (!is_bv_type(t->get_type(), &w)) {
        throw error("type error. term " + term_repr_short(t) + " is not a BV");
    }
    // Signedness is not part of the bit-vector type, so the choice of this declaration is the one
    // thing that marks t as signed.
    Decl *d = get_fp_from_sbv_decl(w, e, s);
    return apply(d, "make_fp_from_sbv", {rm, t});
}

Term *TermManager::make_fp_as_ieeebv(Term *t)
{
    unsigned e, s;
    require_fp(t, e, s);
    Decl *d = get_fp_as_ieeebv_decl(e, s);
    return apply(d, "make_fp_as_ieeebv", {t});
}

Term *TermManager::make_fp_from_ieeebv(unsigned e, unsigned s, Term *t)
{
    unsigned w;
    // The width is compared after the type test succeeds, because w has no value before that. A
    // float with e=5, s=10 needs exactly 16 bits.
    if (!is_bv_type(t->get_type(), &w) || w != e + s + 1) {
        throw error("type error. term " + term_repr_short(t) + " is not of the correct BV type");
    }
    Decl *d = get_fp_from_ieeebv_decl(e, s);
    return apply(d, "make_fp_from_ieeebv", {t});
}

Term *TermManager::make_int_to_bv(unsigned w, Term *t)
{
    // The type of t is not tested here; the declaration takes an int argument, and apply receives
    // t unchanged.
    Decl *d = get_int_to_bv_decl(w);
    return apply(d, "make_int_to_bv", {t});
}

} // namespace qsol
