// Numeric, bit-vector and floating-point constants (declarations of arity 0
// named by their value's text, with the value kept in the numeral table),
// width-index and bit-vector types, and array read and write.
#include "smt/terms/TermManager.h"
#include "smt/utils/IEEEFloat.h"

namespace qsol {

// Turns constant values into arity-0 terms and builds the types and declarations those terms and
// array operations need. A numeral is rendered as text, that text is looked up or added as a
// symbol in signature_, its value goes into numeral_values_, and store_ yields the term.
// Floating-point values are reduced to a bit pattern first and then take the same route as
// bit-vectors. Array reads and writes take the index and element types from the array's type and
// keep one declaration per pair in array_decls_.
Term *TermManager::make_number(const Number &n)
{
    if (!numeral_cache_.empty()) {
        auto it = numeral_cache_.find(&n);
        if (it != numeral_cache_.end()) {
            return it->second;
        }
    }
    std::string name = n.to_str();
    Decl *d = signature_->find_symbol(name.c_str());
    if (!d) {
        // The printed form decides the type: 1/3 contains a slash and becomes real, while 3
        // becomes int.
        Type *t = name.find('/') != std::string::npos ? real_ : int_;
        d = signature_->add_symbol(name.c_str(), t);
        // An existing symbol of type int or real is accepted as it is, so the returned term has
        // that symbol's type, which may be real even for a whole number.
        numeral_values_[d] = n;
    } else if (!universe_->is_subtype(d->type, real_)) {
        throw error("a symbol for " + name + " already exists, but it has the wrong type: " + type_repr(d->type));
    }
    Term *r = store_->find_or_create(d, nullptr);
    auto v = numeral_values_.find(d);
    if (v != numeral_values_.end()) {
        // The key is the address of the Number held in numeral_values_, not of n, which may be
        // gone after the call. A symbol without an entry there is returned uncached.
        numeral_cache_[&v->second] = r;
    }
    return r;
}

// Shared by both kinds: w is the full bit width, while e and s matter just for fp. The value
// checks run under type_checking_ alone; with it off, the caller must pass a nonnegative integer
// that fits in w bits.
Term *TermManager::make_bv_or_fp_number(const Number &n, unsigned w, unsigned e, unsigned s, bool fp)
{
    const char *kind = fp ? "FP" : "bv";
    if (type_checking_) {
        if (!n.is_integer()) {
            throw error(std::string("can't make a ") + kind + " number from a fractional number: " + n.to_str());
        }
        if (n.sign() < 0) {
            throw error(std::string("can't make a ") + kind + " number from a negative number: " + n.to_str());
        }
        if (!n.fits_bits(w)) {
            throw Exception("the number " + n.to_str() + " doesn't fit in " + std::to_string(w) + " bits");
        }
        if (fp) {
            try {
                // Called for its checks alone; the float is dropped and a failure is rethrown
                // through error().
                IEEEFloat::from_bits(n, e, s);
            } catch (const Exception &x) {
                throw error(x.message());
            }
        }
    }
    // The format is part of the name, so equal values of different sizes stay apart: 5 in 8 bits
    // is 5_8, and pattern 0 with e=5, s=10 is 0_5_10.
    std::string name = n.to_str() + "_" + (fp ? std::to_string(e) + "_" + std::to_string(s) : std::to_string(w));
    Type *type = fp ? get_fp_type(e, s) : get_bv_type(w);
    Decl *d = signature_->find_symbol(name.c_str());
    if (d && d->type != type) {
        throw error("a symbol for " + name + " already exists, but it has the wrong type: " + type_repr(d->type));
    }
    if (!d) {
        d = signature_->add_symbol(name.c_str(), type);
        numeral_values_[d] = n;
    }
    return store_->find_or_create(d, nullptr);
}

Term *TermManager::make_bv_number(const Number &n, unsigned width) { return make_bv_or_fp_number(n, width, 0, 0, false); }

Term *TermManager::make_fp_number(const Number &bits, unsigned e, unsigned s)
{
    // every NaN pattern stands for the one NaN
    if (bits.is_integer() && bits.sign() >= 0 && bits.fits_bits(e + s + 1)) {
        return make_bv_or_fp_number(IEEEFloat::canonical_bits(bits, e, s), e + s + 1, e, s, true);
    }
    // A fractional, negative or oversized pattern goes on unchanged, so that the checks in
    // make_bv_or_fp_number can report it.
    return make_bv_or_fp_number(bits, e + s + 1, e, s, true);
}

Term *TermManager::make_fp_nan(unsigned e, unsigned s)
{
    IEEEFloat f(e, s, 0);
    f.set_nan();
    return make_fp_number(f.get_bits(), e, s);
}

Term *TermManager::make_fp_plus_inf(unsigned e, unsigned s)
{
    // The width is one sign bit plus e plus s. With e=5, s=10, plus infinity is the 16-bit pattern
    // 31744, named 31744_5_10; minus infinity adds the sign bit, giving 64512.
    IEEEFloat f(e, s, 0);
    f.set_inf(false);
    return make_fp_number(f.get_bits(), e, s);
}

Term *TermManager::make_fp_minus_inf(unsigned e, unsigned s)
{
    IEEEFloat f(e, s, 0);
    f.set_inf(true);
    return make_fp_number(f.get_bits(), e, s);
}

Term *TermManager::make_fp_rat_number(const Number &q, unsigned e, unsigned s, Term *rounding)
{
    // The rational is rounded here, while the term is built, so the mode must be one rounding_code
    // recognises; a negative code means it is not.
    int code = rounding_code(rounding->decl);
    if (code < 0) {
        throw error("unsupported rounding mode: " + term_repr_short(rounding));
    }
    IEEEFloat f = IEEEFloat::from_number(q, e, s, code);
    return make_fp_number(f.get_bits(), e, s);
}

// Stands for the number n inside a type, as a simple type named by its decimal text. Both maps are
// filled together, so type_widths_ can turn the type back into n.
Type *TermManager::get_width_index_type(unsigned n)
{
    auto it = width_types_.find(n);
    if (it != width_types_.end()) {
        return it->second;
    }
    Type *t = universe_->create_simple_type(std::to_string(n));
    width_types_[n] = t;
    type_widths_[t] = n;
    return t;
}

Type *TermManager::get_bv_type(unsigned width)
{
    Type *index = get_width_index_type(width);
    // scratch_types_ is a buffer shared with other type constructors, so nothing that refills it
    // may run between this clear and the get_composite_type call.
    scratch_types_.clear();
    scratch_types_.push_back(bitvec_);
    scratch_types_.push_back(index);
    return universe_->get_composite_type(scratch_types_);
}

namespace {
// The table must be the one for the chosen operation, since the key holds just the two types and
// not whether it is a read or a write.
Decl *array_decl(TermManager &tm, HashMap<TypePair, Decl *, TypePairHash> &table, Type *index, Type *element,
                 bool write, const std::string &ikey, const std::string &ekey)
{
    TypePair key{index, element};
    auto it = table.find(key);
    if (it != table.end()) {
        return it->second;
    }
    Type *a = tm.get_array_type(index, element);
    // A function type lists the app type, the arguments, then the result: a write takes array,
    // index and element and gives an array, a read takes array and index and gives an element.
    Type *fn = write ? tm.get_universe().get_composite_type({tm.get_universe().get_app_type(), a, index, element, a})
                     : tm.get_universe().get_composite_type({tm.get_universe().get_app_type(), a, index, element});
    Decl *d = tm.make_internal_symbol((write ? "write_" : "read_") + ikey + "_" + ekey, fn,
                                      write ? ARRAY_WRITE : ARRAY_READ);
    table[key] = d;
    return d;
}
} // namespace

Decl *TermManager::get_array_read_decl(Type *index, Type *element)
{
    return array_decl(*this, array_decls_[0], index, element, false, type_key(index), type_key(element));
}

Decl *TermManager::get_array_write_decl(Type *index, Type *element)
{
    return array_decl(*this, array_decls_[1], index, element, true, type_key(index), type_key(element));
}

Term *TermManager::make_array_read(Term *a, Term *i)
{
    Type *index, *element;
    // Besides testing the type, this fills index and element, which choose the declaration; the
    // type of i is not looked at here.
    if (!is_array_type(a->get_type(), &index, &element)) {
        throw error("type error. term " + term_repr_short(a) + " is not an array");
    }
    Decl *d = get_array_read_decl(index, element);
    return apply(d, "make_array_read", {a, i});
}

Term *TermManager::make_array_write(Term *a, Term *i, Term *v)
{
    Type *index, *element;
    if (!is_array_type(a->get_type(), &index, &element)) {
        throw error("type error. term " + term_repr_short(a) + " is not an array");
    }
    Decl *d = get_array_write_decl(index, element);
    return apply(d, "make_array_write", {a, i, v});
}

} // namespace qsol
