// Declaration and type queries of the term manager: tags, classification,
// family tests with their indices, and structural type tests. Every test is
// a hash lookup by address or a few field reads; none allocates.
#include "smt/terms/TermManager.h"

namespace qsol {

namespace {
int format_index(SymbolTag tag)
{
    if (tag >= FP_EQ && tag <= FP_DIV) {
        return static_cast<int>(tag - FP_EQ);
    }
    if (tag >= FP_ISNAN && tag <= FP_ISSUBNORMAL) {
        return 8 + static_cast<int>(tag - FP_ISNAN);
    }
    return -1;
}

template <class Fam, class Key> bool family_lookup(const Fam &fam, const Decl *d, Key &out)
{
    if (fam.rev.empty()) {
        return false;
    }
    auto it = fam.rev.find(const_cast<Decl *>(d));
    if (it == fam.rev.end()) {
        return false;
    }
    out = it->second;
    return true;
}

void put(unsigned *p, unsigned v)
{
    if (p) {
        *p = v;
    }
}
} // namespace

SymbolTag TermManager::get_decl_tag(const Decl *d) const
{
    if (tags_.empty()) {
        return UNKNOWN;
    }
    auto it = tags_.find(d);
    return it == tags_.end() ? UNKNOWN : it->second;
}

bool TermManager::is_internal_decl(const Decl *d) const
{
    if (d->arity == 0 && numeral_values_.contains(d)) {
        return true;
    }
    return d->name[0] == '`';
}

bool TermManager::is_variable_decl(const Decl *d) const { return d->arity == 0 && d->name[0] == '\''; }

bool TermManager::is_constant_decl(const Decl *d) const
{
    return d->arity == 0 && !is_internal_decl(d) && !is_variable_decl(d);
}

bool TermManager::is_uf_decl(const Decl *d) const { return d->arity > 0 && !is_internal_decl(d); }

bool TermManager::term_is_number(const Decl *d, Number *value) const
{
    if (numeral_values_.empty()) {
        return false;
    }
    auto it = numeral_values_.find(d);
    if (it == numeral_values_.end()) {
        return false;
    }
    if (value) {
        *value = it->second;
    }
    return true;
}

bool TermManager::is_equal_decl(const Decl *d, Type **arg) const
{
    if (!eq_decls_.contains(const_cast<Decl *>(d))) {
        return false;
    }
    if (arg) {
        *arg = d->type->components[1];
    }
    return true;
}

bool TermManager::is_bool_connective_decl(const Decl *d) const
{
    return d == d_true_ || d == d_false_ || d == get_and_decl() || d == get_or_decl() || d == get_not_decl() ||
           d == get_iff_decl();
}

bool TermManager::is_term_ite_decl(const Decl *d, Type **branch) const
{
    if (!ite_decls_.contains(const_cast<Decl *>(d))) {
        return false;
    }
    if (branch) {
        *branch = d->type->components[2];
    }
    return true;
}

namespace {
bool array_decl_test(const TermManager &tm, SymbolTag want, const Decl *d, Type **index, Type **element)
{
    if (tm.get_decl_tag(d) != want) {
        return false;
    }
    Type *a = want == ARRAY_CONST ? d->type->components.back() : d->type->components[1];
    if (index) {
        *index = a->components[1];
    }
    if (element) {
        *element = a->components[2];
    }
    return true;
}
} // namespace

bool TermManager::is_array_read_decl(const Decl *d, Type **index, Type **element) const
{
    return array_decl_test(*this, ARRAY_READ, d, index, element);
}
bool TermManager::is_array_write_decl(const Decl *d, Type **index, Type **element) const
{
    return array_decl_test(*this, ARRAY_WRITE, d, index, element);
}
bool TermManager::is_array_const_decl(const Decl *d, Type **index, Type **element) const
{
    return array_decl_test(*this, ARRAY_CONST, d, index, element);
}

bool TermManager::is_int_mod_congr_decl(const Decl *d, Number *modulus) const
{
    if (congr_rev_.empty()) {
        return false;
    }
    auto it = congr_rev_.find(d);
    if (it == congr_rev_.end()) {
        return false;
    }
    if (modulus) {
        *modulus = it->second;
    }
    return true;
}

bool TermManager::is_bv_concat_decl(const Decl *d, unsigned *w1, unsigned *w2) const
{
    UIntTriple k;
    if (!family_lookup(concat_, d, k)) {
        return false;
    }
    put(w1, k.a);
    put(w2, k.b);
    return true;
}

bool TermManager::is_bv_extract_decl(const Decl *d, unsigned *msb, unsigned *lsb, unsigned *w) const
{
    UIntTriple k;
    if (!family_lookup(extract_, d, k)) {
        return false;
    }
    put(msb, k.a);
    put(lsb, k.b);
    put(w, k.c);
    return true;
}

bool TermManager::is_bv_width_decl(SymbolTag tag, const Decl *d, unsigned *w) const
{
    unsigned k;
    if (tag < BV_NOT || tag > BV_ASHR || !family_lookup(bv_width_[tag - BV_NOT], d, k)) {
        return false;
    }
    put(w, k);
    return true;
}

bool TermManager::is_bv_amount_decl(SymbolTag tag, const Decl *d, unsigned *amount, unsigned *w) const
{
    UIntPair k;
    if (tag < BV_ROL || tag > BV_SEXT || !family_lookup(bv_amount_[tag - BV_ROL], d, k)) {
        return false;
    }
    put(amount, k.first);
    put(w, k.second);
    return true;
}

bool TermManager::is_fp_format_decl(SymbolTag tag, const Decl *d, unsigned *e, unsigned *s) const
{
    int i = format_index(tag);
    UIntPair k;
    if (i < 0 || !family_lookup(fp_format_[static_cast<std::size_t>(i)], d, k)) {
        return false;
    }
    put(e, k.first);
    put(s, k.second);
    return true;
}

bool TermManager::is_fp_cast_decl(const Decl *d, unsigned *e1, unsigned *s1, unsigned *e2, unsigned *s2) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[0], d, k)) {
        return false;
    }
    put(e1, k.k[0]);
    put(s1, k.k[1]);
    put(e2, k.k[2]);
    put(s2, k.k[3]);
    return true;
}

bool TermManager::is_fp_to_bv_decl(const Decl *d, unsigned *e, unsigned *s, unsigned *w) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[1], d, k)) {
        return false;
    }
    put(e, k.k[0]);
    put(s, k.k[1]);
    put(w, k.k[3]);
    return true;
}

bool TermManager::is_fp_from_ubv_decl(const Decl *d, unsigned *w, unsigned *e, unsigned *s) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[2], d, k)) {
        return false;
    }
    put(w, k.k[1]);
    put(e, k.k[2]);
    put(s, k.k[3]);
    return true;
}

bool TermManager::is_fp_from_sbv_decl(const Decl *d, unsigned *w, unsigned *e, unsigned *s) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[3], d, k)) {
        return false;
    }
    put(w, k.k[1]);
    put(e, k.k[2]);
    put(s, k.k[3]);
    return true;
}

bool TermManager::is_fp_as_ieeebv_decl(const Decl *d, unsigned *e, unsigned *s) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[4], d, k)) {
        return false;
    }
    put(e, k.k[0]);
    put(s, k.k[1]);
    return true;
}

bool TermManager::is_fp_from_ieeebv_decl(const Decl *d, unsigned *e, unsigned *s) const
{
    UIntQuad k;
    if (!family_lookup(fp_quad_[5], d, k)) {
        return false;
    }
    put(e, k.k[2]);
    put(s, k.k[3]);
    return true;
}

bool TermManager::is_int_to_bv_decl(const Decl *d, unsigned *w) const
{
    unsigned k;
    if (!family_lookup(conv_[0], d, k)) {
        return false;
    }
    put(w, k);
    return true;
}

bool TermManager::is_int_from_sbv_decl(const Decl *d, unsigned *w) const
{
    unsigned k;
    if (!family_lookup(conv_[1], d, k)) {
        return false;
    }
    put(w, k);
    return true;
}

bool TermManager::is_int_from_ubv_decl(const Decl *d, unsigned *w) const
{
    unsigned k;
    if (!family_lookup(conv_[2], d, k)) {
        return false;
    }
    put(w, k);
    return true;
}

// ---- types -------------------------------------------------------------------------

bool TermManager::is_bv_type(const Type *t, unsigned *width) const
{
    if (t->is_simple() || t->components.size() != 2 || t->components[0] != bitvec_) {
        return false;
    }
    if (width) {
        auto it = type_widths_.find(t->components[1]);
        *width = it == type_widths_.end() ? 0 : it->second;
    }
    return true;
}

bool TermManager::is_fp_type(const Type *t, unsigned *e, unsigned *s) const
{
    if (t->is_simple() || t->components.size() != 2 || t->components[0] != fp_) {
        return false;
    }
    if (e || s) {
        auto it = type_formats_.find(t->components[1]);
        UIntPair f = it == type_formats_.end() ? UIntPair{} : it->second;
        put(e, f.first);
        put(s, f.second);
    }
    return true;
}

bool TermManager::is_array_type(const Type *t, Type **index, Type **element) const
{
    if (t->is_simple() || t->components.size() != 3 || t->components[0] != array_) {
        return false;
    }
    if (index) {
        *index = t->components[1];
    }
    if (element) {
        *element = t->components[2];
    }
    return true;
}

Type *TermManager::get_type_by_name(const std::string &name, bool lookup_only)
{
    auto it = type_names_.find(name);
    if (it != type_names_.end()) {
        return it->second;
    }
    if (lookup_only) {
        return nullptr;
    }
    Type *t = universe_->create_simple_type(name);
    type_names_[name] = t;
    return t;
}

void TermManager::forget_type(Type *t)
{
    if (t->is_simple()) {
        type_names_.erase(t->get_name());
    }
    universe_->remove_type(t);
}

Type *TermManager::get_fp_type(unsigned e, unsigned s)
{
    UIntPair key{e, s};
    Type *index;
    auto it = format_types_.find(key);
    if (it != format_types_.end()) {
        index = it->second;
    } else {
        index = universe_->create_simple_type(std::to_string(e) + ":" + std::to_string(s));
        format_types_[key] = index;
        type_formats_[index] = key;
    }
    scratch_types_.clear();
    scratch_types_.push_back(fp_);
    scratch_types_.push_back(index);
    return universe_->get_composite_type(scratch_types_);
}

unsigned TermManager::width_of_index_type(const Type *t) const
{
    auto it = type_widths_.find(const_cast<Type *>(t));
    return it == type_widths_.end() ? 0 : it->second;
}

bool TermManager::is_function_type(const Type *t, TypeList *args, Type **result) const
{
    if (t->is_simple() || t->components.size() < 3 || t->components[0] != universe_->get_app_type()) {
        return false;
    }
    std::size_t n = t->components.size();
    if (args) {
        args->assign(t->components.begin() + 1, t->components.begin() + static_cast<long>(n - 1));
    }
    if (result) {
        *result = t->components[n - 1];
    }
    return true;
}

bool TermManager::get_type_cardinality(const Type *t, Number *count) const
{
    unsigned w, e, s;
    if (t == bool_) {
        if (count) {
            *count = 2L;
        }
        return true;
    }
    if (is_bv_type(t, &w)) {
        if (count) {
            count->set_power_of_two(w);
        }
        return true;
    }
    if (t == fprounding_) {
        if (count) {
            *count = 5L;
        }
        return true;
    }
    if (is_fp_type(t, &e, &s)) {
        if (count) {
            count->set_power_of_two(e + s + 1);
        }
        return false;
    }
    return false;
}

bool TermManager::is_arith_atom(Term *atom)
{
    Decl *d = atom->get_decl();
    if (d == get_leq_decl(true) || d == get_leq_decl(false)) {
        return true;
    }
    Type *arg = nullptr;
    return is_equal_decl(d, &arg) && arg && (arg == get_int_type() || arg == get_real_type());
}

} // namespace qsol
