#pragma once
// The factory and owner of everything a formula is made of: types (through
// its TypeUniverse), declarations (through its Signature) and hash-consed
// terms (through its term store), with a typed constructor per operator.
// Built-in operators are internal declarations (names between backquotes)
// tagged with a SymbolTag; operators with parameters are families made on
// first request and kept in pairs of tables (parameters -> declaration,
// declaration -> parameters). Every constructor ends in make_term, which runs
// the application check, offers the application to the simplification hook
// when it is switched on, and otherwise finds or creates the term.
//
// Contract: the manager owns every type, declaration and term it hands out;
// pointers stay valid until a collect_garbage that does not reach them, or
// the manager's destruction. Type errors raise TermManager::error (texts
// beginning "type error. term " or "type error. type "); value errors (bad
// extraction ranges, moduli, constants that do not fit) raise the base
// qsol::Exception; in both cases nothing was created. Example (compiled in
// tests/example_test.cpp):
//
//     qsol::TermManager tm;
//     qsol::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
//     qsol::Term *t = tm.make_leq(tm.make_plus(x, tm.make_int_number(1)), x);
//     // term_repr(t) == "(`<=_int` (`+_int` x 1) x)"; making it again returns t
#include "smt/terms/Signature.h"
#include "smt/terms/SymbolTag.h"
#include "smt/terms/Term.h"
#include "smt/terms/Type.h"
#include "smt/utils/Exception.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/Number.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qsol {

class TermManager;

// The hook a term manager consults before making an application.
class TermSimplifier {
public:
    virtual ~TermSimplifier();
    // A replacement for d applied to args, or null to let the manager make it.
    virtual Term *simplify(Decl *d, std::vector<Term *> &args) = 0;
};

using TermList = std::vector<Term *>;
using TypeList = std::vector<Type *>;
using DeclList = std::vector<Decl *>;

struct UIntPair {
    unsigned first = 0, second = 0;
    bool operator==(const UIntPair &o) const { return first == o.first && second == o.second; }
};
struct UIntPairHash { // (first << 16) | second
    std::size_t operator()(const UIntPair &p) const { return (static_cast<std::size_t>(p.first) << 16) | p.second; }
};
struct AmountHash { // amount << W/2, plus width
    std::size_t operator()(const UIntPair &p) const
    {
        return (static_cast<std::size_t>(p.first) << (sizeof(std::size_t) * 4)) + p.second;
    }
};
struct UIntTriple {
    unsigned a = 0, b = 0, c = 0;
    bool operator==(const UIntTriple &o) const { return a == o.a && b == o.b && c == o.c; }
};
struct UIntTripleHash {
    std::size_t operator()(const UIntTriple &t) const
    {
        constexpr unsigned W = sizeof(std::size_t) * 8;
        return (static_cast<std::size_t>(t.a) << (5 * W / 8)) + (static_cast<std::size_t>(t.b) << (5 * W / 16)) + t.c;
    }
};
struct UIntQuad {
    unsigned k[4] = {0, 0, 0, 0};
    bool operator==(const UIntQuad &o) const
    {
        return k[0] == o.k[0] && k[1] == o.k[1] && k[2] == o.k[2] && k[3] == o.k[3];
    }
};
struct UIntQuadHash {
    std::size_t operator()(const UIntQuad &q) const
    {
        return ((static_cast<std::size_t>(q.k[0]) << 16) | q.k[1]) + ((static_cast<std::size_t>(q.k[2]) << 16) | q.k[3]);
    }
};
struct TypePair {
    Type *index = nullptr, *element = nullptr;
    bool operator==(const TypePair &o) const { return index == o.index && element == o.element; }
};
struct TypePairHash {
    std::size_t operator()(const TypePair &p) const
    {
        return reinterpret_cast<std::size_t>(p.index) ^ reinterpret_cast<std::size_t>(p.element);
    }
};
struct NumberPtrHash {
    std::size_t operator()(const Number *n) const { return n->hash(); }
};
struct NumberPtrEq {
    bool operator()(const Number *a, const Number *b) const { return a->equals(*b); }
};

// One operator family: forward (indices -> declaration) and reverse maps.
template <class Key, class KeyHash> struct DeclFamily {
    HashMap<Decl *, Key> rev;
    HashMap<Key, Decl *, KeyHash> fwd;
    void prune(const HashSet<Decl *> &live)
    {
        rev.erase_if([&](auto &n) { return !live.contains(n.first); });
        fwd.erase_if([&](auto &n) { return !live.contains(n.second); });
    }
};
using WidthFamily = DeclFamily<unsigned, DefaultHash<unsigned>>;
using AmountFamily = DeclFamily<UIntPair, AmountHash>;
using FormatFamily = DeclFamily<UIntPair, UIntPairHash>;
using TripleFamily = DeclFamily<UIntTriple, UIntTripleHash>;
using QuadFamily = DeclFamily<UIntQuad, UIntQuadHash>;

// The two-bit-per-term-id marks of term walks.
class TermMarks {
public:
    explicit TermMarks(std::vector<bool> *shared = nullptr) : bits_(shared ? shared : &own_) {}
    bool done(const Term *t) const { return get(2 * t->id); }
    bool busy(const Term *t) const { return get(2 * t->id + 1); }
    void set_done(const Term *t, bool v) { set(2 * t->id, v); }
    void set_busy(const Term *t, bool v) { set(2 * t->id + 1, v); }

private:
    bool get(std::size_t i) const { return i < bits_->size() && (*bits_)[i]; }
    void set(std::size_t i, bool v)
    {
        if (i >= bits_->size()) {
            bits_->resize(std::max(2 * bits_->size(), i + 1), false);
        }
        (*bits_)[i] = v;
    }
    std::vector<bool> own_;
    std::vector<bool> *bits_;
};

class TermManager {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    TermManager();
    virtual ~TermManager();
    TermManager(const TermManager &) = delete;
    TermManager &operator=(const TermManager &) = delete;

    virtual Term *make_term(Decl *d, TermList &args);

    // ---- construction and built-ins ----
    Decl *make_internal_symbol(const std::string &base, Type *type, SymbolTag tag);
    TypeUniverse &get_universe() { return *universe_; }
    Signature &get_signature() { return *signature_; }
    Type *get_bool_type() const { return bool_; }
    Type *get_real_type() const { return real_; }
    Type *get_int_type() const { return int_; }
    Type *get_array_type_constructor() const { return array_; }
    Type *get_bv_type_constructor() const { return bitvec_; }
    Type *get_fprounding_type() const { return fprounding_; }
    Type *get_fp_type_constructor() const { return fp_; }
    Decl *get_true_decl() const { return d_true_; }
    Decl *get_false_decl() const { return d_false_; }
    Decl *get_and_decl() const { return d_and_; }
    Decl *get_or_decl() const { return d_or_; }
    Decl *get_not_decl() const { return d_not_; }
    Decl *get_iff_decl() const { return d_iff_; }
    Decl *get_floor_decl() const { return d_floor_; }
    Decl *get_plus_decl(bool integer) const { return integer ? d_plus_int_ : d_plus_rat_; }
    Decl *get_times_decl(bool integer) const { return integer ? d_times_int_ : d_times_rat_; }
    Decl *get_leq_decl(bool integer) const { return integer ? d_leq_int_ : d_leq_rat_; }
    Term *make_true() const { return t_true_; }
    Term *make_false() const { return t_false_; }
    Decl *get_round_nearest_even_decl() const { return rm_[0]; }
    Decl *get_round_toward_zero_decl() const { return rm_[1]; }
    Decl *get_round_toward_positive_decl() const { return rm_[2]; }
    Decl *get_round_toward_negative_decl() const { return rm_[3]; }
    Decl *get_round_nearest_away_decl() const { return rm_[4]; }

    void set_type_checking(bool on) { type_checking_ = on; }
    bool get_type_checking() const { return type_checking_; }
    void set_hook_enabled(bool on) { hook_enabled_ = on; }
    bool get_hook_enabled() const { return hook_enabled_; }
    void set_hook(TermSimplifier *s) { hook_ = s; }
    TermSimplifier *get_hook() const { return hook_; }
    void set_no_bool_arguments(bool on) { no_bool_args_ = on; }
    std::vector<bool> &term_marks() { return term_marks_; }

    // ---- terms ----
    void check_application(Decl *d, const TermList &args);
    void check_argument_type(Term *t, Type *expected, const char *op);
    Term *make_raw_term(Decl *d, const TermList &args);
    // The same for a list written in place (no vector is made); the list
    // must have the declaration's arity.
    Term *make_raw_term(Decl *d, std::initializer_list<Term *> args) { return store_->find_or_create(d, args.begin()); }
    Decl *get_term_ite_decl(Type *t);
    Decl *get_equal_decl(Type *t);
    Term *make_constant(Decl *d);
    Term *make_uninterpreted_function(Decl *d, TermList &args);
    Term *make_not(Term *t);
    Term *make_floor(Term *t);
    Term *make_round_nearest_even();
    Term *make_round_toward_zero();
    Term *make_round_toward_positive();
    Term *make_round_toward_negative();
    Term *make_round_nearest_away();
    Decl *make_symbol(const std::string &name, Type *type);
    Decl *make_fresh_symbol(const std::string &prefix, Type *type);
    Term *find_term_by_id(std::uint32_t id) const;
    void remove_decl(Decl *d);
    std::size_t num_terms() const { return store_->size(); }
    bool owns_term(const Term *t) const { return store_->contains(t); }
    // Changes whenever a term stops being owned.
    std::uint64_t term_sweeps() const { return store_->sweeps(); }

    // ---- queries ----
    SymbolTag get_decl_tag(const Decl *d) const;
    bool is_internal_decl(const Decl *d) const;
    bool is_variable_decl(const Decl *d) const;
    bool is_constant_decl(const Decl *d) const;
    bool is_uf_decl(const Decl *d) const;
    bool term_is_number(const Decl *d, Number *value = nullptr) const;
    // Whether t is a value: a Boolean constant, a numeral, a rounding-mode
    // constant, an array of value writes over a constant array of a value,
    // or (with named_values) a symbol whose name begins with '@'.
    bool is_model_value(Term *t, bool named_values);
    bool is_equal_decl(const Decl *d, Type **arg = nullptr) const;
    bool is_term_ite_decl(const Decl *d, Type **branch = nullptr) const;
    // An arithmetic atom: a (strict or non-strict) order or an equality
    // between integers or reals.
    bool is_arith_atom(Term *atom);
    // TRUE, FALSE, AND, OR, NOT or IFF.
    bool is_bool_connective_decl(const Decl *d) const;
    bool is_array_read_decl(const Decl *d, Type **index = nullptr, Type **element = nullptr) const;
    bool is_array_write_decl(const Decl *d, Type **index = nullptr, Type **element = nullptr) const;
    bool is_array_const_decl(const Decl *d, Type **index = nullptr, Type **element = nullptr) const;
    bool is_int_mod_congr_decl(const Decl *d, Number *modulus = nullptr) const;
    bool is_bv_concat_decl(const Decl *d, unsigned *w1 = nullptr, unsigned *w2 = nullptr) const;
    bool is_bv_extract_decl(const Decl *d, unsigned *msb = nullptr, unsigned *lsb = nullptr,
                            unsigned *w = nullptr) const;
    // The twenty width families (tags BV_NOT .. BV_ASHR).
    bool is_bv_width_decl(SymbolTag tag, const Decl *d, unsigned *w = nullptr) const;
    bool is_bv_not_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_NOT, d, w); }
    bool is_bv_and_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_AND, d, w); }
    bool is_bv_or_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_OR, d, w); }
    bool is_bv_xor_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_XOR, d, w); }
    bool is_bv_ult_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_ULT, d, w); }
    bool is_bv_slt_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_SLT, d, w); }
    bool is_bv_ule_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_ULE, d, w); }
    bool is_bv_sle_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_SLE, d, w); }
    bool is_bv_comp_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_COMP, d, w); }
    bool is_bv_neg_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_NEG, d, w); }
    bool is_bv_add_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_ADD, d, w); }
    bool is_bv_sub_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_SUB, d, w); }
    bool is_bv_mul_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_MUL, d, w); }
    bool is_bv_udiv_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_UDIV, d, w); }
    bool is_bv_sdiv_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_SDIV, d, w); }
    bool is_bv_urem_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_UREM, d, w); }
    bool is_bv_srem_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_SREM, d, w); }
    bool is_bv_lshl_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_LSHL, d, w); }
    bool is_bv_lshr_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_LSHR, d, w); }
    bool is_bv_ashr_decl(const Decl *d, unsigned *w = nullptr) const { return is_bv_width_decl(BV_ASHR, d, w); }
    // The four amount families (tags BV_ROL .. BV_SEXT).
    bool is_bv_amount_decl(SymbolTag tag, const Decl *d, unsigned *amount, unsigned *w) const;
    bool is_bv_rol_decl(const Decl *d, unsigned *k = nullptr, unsigned *w = nullptr) const
    {
        return is_bv_amount_decl(BV_ROL, d, k, w);
    }
    bool is_bv_ror_decl(const Decl *d, unsigned *k = nullptr, unsigned *w = nullptr) const
    {
        return is_bv_amount_decl(BV_ROR, d, k, w);
    }
    bool is_bv_zext_decl(const Decl *d, unsigned *k = nullptr, unsigned *w = nullptr) const
    {
        return is_bv_amount_decl(BV_ZEXT, d, k, w);
    }
    bool is_bv_sext_decl(const Decl *d, unsigned *k = nullptr, unsigned *w = nullptr) const
    {
        return is_bv_amount_decl(BV_SEXT, d, k, w);
    }
    // The twelve format families.
    bool is_fp_format_decl(SymbolTag tag, const Decl *d, unsigned *e, unsigned *s) const;
    bool is_fp_equal_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_EQ, d, e, s);
    }
    bool is_fp_lt_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_LT, d, e, s);
    }
    bool is_fp_le_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_LE, d, e, s);
    }
    bool is_fp_neg_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_NEG, d, e, s);
    }
    bool is_fp_add_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_ADD, d, e, s);
    }
    bool is_fp_sub_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_SUB, d, e, s);
    }
    bool is_fp_mul_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_MUL, d, e, s);
    }
    bool is_fp_div_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_DIV, d, e, s);
    }
    bool is_fp_isnan_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_ISNAN, d, e, s);
    }
    bool is_fp_isinf_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_ISINF, d, e, s);
    }
    bool is_fp_iszero_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_ISZERO, d, e, s);
    }
    bool is_fp_issubnormal_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const
    {
        return is_fp_format_decl(FP_ISSUBNORMAL, d, e, s);
    }
    bool is_fp_cast_decl(const Decl *d, unsigned *e1 = nullptr, unsigned *s1 = nullptr, unsigned *e2 = nullptr,
                         unsigned *s2 = nullptr) const;
    bool is_fp_to_bv_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr, unsigned *w = nullptr) const;
    bool is_fp_from_ubv_decl(const Decl *d, unsigned *w = nullptr, unsigned *e = nullptr, unsigned *s = nullptr) const;
    bool is_fp_from_sbv_decl(const Decl *d, unsigned *w = nullptr, unsigned *e = nullptr, unsigned *s = nullptr) const;
    bool is_fp_as_ieeebv_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const;
    bool is_fp_from_ieeebv_decl(const Decl *d, unsigned *e = nullptr, unsigned *s = nullptr) const;
    bool is_int_to_bv_decl(const Decl *d, unsigned *w = nullptr) const;
    bool is_int_from_sbv_decl(const Decl *d, unsigned *w = nullptr) const;
    bool is_int_from_ubv_decl(const Decl *d, unsigned *w = nullptr) const;
    bool is_round_nearest_even(const Decl *d) const { return d == rm_[0]; }
    bool is_round_toward_zero(const Decl *d) const { return d == rm_[1]; }
    bool is_round_toward_positive(const Decl *d) const { return d == rm_[2]; }
    bool is_round_toward_negative(const Decl *d) const { return d == rm_[3]; }
    bool is_round_nearest_away(const Decl *d) const { return d == rm_[4]; }
    // The rounding code of a rounding-mode constant (0 nearest-even, 1 toward
    // zero, 2 toward +infinity, 3 toward -infinity, 4 nearest-away), or -1.
    int rounding_code(const Decl *d) const
    {
        for (int i = 0; i < 5; ++i) {
            if (d == rm_[i]) {
                return i;
            }
        }
        return -1;
    }

    bool is_bv_type(const Type *t, unsigned *width = nullptr) const;
    bool is_fp_type(const Type *t, unsigned *e = nullptr, unsigned *s = nullptr) const;
    bool is_array_type(const Type *t, Type **index = nullptr, Type **element = nullptr) const;
    // False while no array type has been made: then no term is an array, a
    // read or a write.
    bool has_array_types() const { return universe_->has_composite_with_head(array_); }
    Type *get_type_by_name(const std::string &name, bool lookup_only);
    void forget_type(Type *t);
    Type *get_fp_type(unsigned e, unsigned s);
    unsigned width_of_index_type(const Type *t) const;
    bool is_function_type(const Type *t, TypeList *args = nullptr, Type **result = nullptr) const;
    bool is_subtype(const Type *a, const Type *b) const { return universe_->is_subtype(a, b); }
    bool get_type_cardinality(const Type *t, Number *count) const;

    // ---- text and collection ----
    std::string term_to_string(const Term *t) const;
    void collect_garbage(const TermList &roots, const DeclList &decls, const TypeList &types);

    // ---- core constructors ----
    Term *make_term_ite(Term *c, Term *t, Term *e);
    Term *make_equal(Term *a, Term *b);
    Term *make_times(Term *a, Term *b);
    Term *make_plus(Term *a, Term *b);
    Term *make_leq(Term *a, Term *b);
    Term *make_iff(Term *a, Term *b);
    Term *make_or(Term *a, Term *b);
    Term *make_and(Term *a, Term *b);
    Term *make_variable(Type *t);
    Type *get_compound_type(const TypeList &components);
    Type *get_function_type(const TypeList &args, Type *result);
    Type *get_array_type(Type *index, Type *element);

    // ---- congruences, constant arrays, unification ----
    Decl *get_int_mod_congr_decl(const Number &modulus);
    Term *make_int_modular_congruence(const Number &modulus, Term *a, Term *b);
    Decl *get_array_const_decl(Type *index, Type *element);
    Term *make_array_const(Type *array_type, Term *v);
    Type *unify_types(Type *a, Type *b);

    // ---- constants and arrays ----
    Term *make_number(const Number &n);
    Term *make_int_number(long v) { return make_number(Number(v)); }
    Term *make_bv_number(const Number &n, unsigned width);
    Term *make_fp_number(const Number &bits, unsigned e, unsigned s);
    Term *make_fp_nan(unsigned e, unsigned s);
    Term *make_fp_plus_inf(unsigned e, unsigned s);
    Term *make_fp_minus_inf(unsigned e, unsigned s);
    Term *make_fp_rat_number(const Number &q, unsigned e, unsigned s, Term *rounding);
    Type *get_width_index_type(unsigned n);
    Type *get_bv_type(unsigned width);
    Decl *get_array_read_decl(Type *index, Type *element);
    Decl *get_array_write_decl(Type *index, Type *element);
    Term *make_array_read(Term *a, Term *i);
    Term *make_array_write(Term *a, Term *i, Term *v);

    // ---- bit-vectors ----
    Decl *get_width_decl(const char *base, SymbolTag tag, unsigned w, unsigned arity, WidthFamily &fam, Type *result);
    Decl *get_index_width_decl(const char *base, SymbolTag tag, unsigned k, unsigned w, unsigned arity,
                               AmountFamily &fam, Type *result);
    Decl *get_bv_width_family_decl(SymbolTag tag, unsigned w);
    Decl *get_bv_not_decl(unsigned w) { return get_bv_width_family_decl(BV_NOT, w); }
    Decl *get_bv_and_decl(unsigned w) { return get_bv_width_family_decl(BV_AND, w); }
    Decl *get_bv_or_decl(unsigned w) { return get_bv_width_family_decl(BV_OR, w); }
    Decl *get_bv_xor_decl(unsigned w) { return get_bv_width_family_decl(BV_XOR, w); }
    Decl *get_bv_ult_decl(unsigned w) { return get_bv_width_family_decl(BV_ULT, w); }
    Decl *get_bv_slt_decl(unsigned w) { return get_bv_width_family_decl(BV_SLT, w); }
    Decl *get_bv_ule_decl(unsigned w) { return get_bv_width_family_decl(BV_ULE, w); }
    Decl *get_bv_sle_decl(unsigned w) { return get_bv_width_family_decl(BV_SLE, w); }
    Decl *get_bv_comp_decl(unsigned w) { return get_bv_width_family_decl(BV_COMP, w); }
    Decl *get_bv_neg_decl(unsigned w) { return get_bv_width_family_decl(BV_NEG, w); }
    Decl *get_bv_add_decl(unsigned w) { return get_bv_width_family_decl(BV_ADD, w); }
    Decl *get_bv_sub_decl(unsigned w) { return get_bv_width_family_decl(BV_SUB, w); }
    Decl *get_bv_mul_decl(unsigned w) { return get_bv_width_family_decl(BV_MUL, w); }
    Decl *get_bv_udiv_decl(unsigned w) { return get_bv_width_family_decl(BV_UDIV, w); }
    Decl *get_bv_sdiv_decl(unsigned w) { return get_bv_width_family_decl(BV_SDIV, w); }
    Decl *get_bv_urem_decl(unsigned w) { return get_bv_width_family_decl(BV_UREM, w); }
    Decl *get_bv_srem_decl(unsigned w) { return get_bv_width_family_decl(BV_SREM, w); }
    Decl *get_bv_lshl_decl(unsigned w) { return get_bv_width_family_decl(BV_LSHL, w); }
    Decl *get_bv_lshr_decl(unsigned w) { return get_bv_width_family_decl(BV_LSHR, w); }
    Decl *get_bv_ashr_decl(unsigned w) { return get_bv_width_family_decl(BV_ASHR, w); }
    Decl *get_int_fromubv_decl(unsigned w);
    Decl *get_int_fromsbv_decl(unsigned w);
    Decl *get_bv_amount_family_decl(SymbolTag tag, unsigned k, unsigned w);
    Decl *get_bv_rol_decl(unsigned k, unsigned w) { return get_bv_amount_family_decl(BV_ROL, k, w); }
    Decl *get_bv_ror_decl(unsigned k, unsigned w) { return get_bv_amount_family_decl(BV_ROR, k, w); }
    Decl *get_bv_zext_decl(unsigned k, unsigned w) { return get_bv_amount_family_decl(BV_ZEXT, k, w); }
    Decl *get_bv_sext_decl(unsigned k, unsigned w) { return get_bv_amount_family_decl(BV_SEXT, k, w); }
    Decl *get_bv_extract_decl(unsigned msb, unsigned lsb, unsigned w);
    Decl *get_bv_concat_decl(unsigned w1, unsigned w2);

    Term *make_bv_not(Term *t);
    Term *make_bv_neg(Term *t);
    Term *make_bv_and(Term *a, Term *b);
    Term *make_bv_or(Term *a, Term *b);
    Term *make_bv_xor(Term *a, Term *b);
    Term *make_bv_add(Term *a, Term *b);
    Term *make_bv_sub(Term *a, Term *b);
    Term *make_bv_mul(Term *a, Term *b);
    Term *make_bv_udiv(Term *a, Term *b);
    Term *make_bv_sdiv(Term *a, Term *b);
    Term *make_bv_urem(Term *a, Term *b);
    Term *make_bv_srem(Term *a, Term *b);
    Term *make_bv_lshl(Term *a, Term *b);
    Term *make_bv_lshr(Term *a, Term *b);
    Term *make_bv_ashr(Term *a, Term *b);
    Term *make_bv_comp(Term *a, Term *b);
    Term *make_bv_ult(Term *a, Term *b);
    Term *make_bv_slt(Term *a, Term *b);
    Term *make_bv_ule(Term *a, Term *b);
    Term *make_bv_sle(Term *a, Term *b);
    Term *make_int_fromubv(Term *t);
    Term *make_int_fromsbv(Term *t);
    Term *make_bv_rotate_left(unsigned k, Term *t);
    Term *make_bv_rotate_right(unsigned k, Term *t);
    Term *make_bv_zero_extend(unsigned k, Term *t);
    Term *make_bv_sign_extend(unsigned k, Term *t);
    Term *make_bv_extract(unsigned msb, unsigned lsb, Term *t);
    Term *make_bv_concat(Term *a, Term *b);

    // ---- floating point and conversions ----
    Decl *get_fp_binary_decl(const char *base, SymbolTag tag, bool predicate, FormatFamily &fam, unsigned e,
                             unsigned s);
    Decl *get_fp_unary_decl(const char *base, SymbolTag tag, bool predicate, FormatFamily &fam, unsigned e, unsigned s);
    Decl *get_fp_issubnormal_decl(unsigned e, unsigned s);
    Decl *get_fp_iszero_decl(unsigned e, unsigned s);
    Decl *get_fp_isinf_decl(unsigned e, unsigned s);
    Decl *get_fp_isnan_decl(unsigned e, unsigned s);
    Decl *get_fp_neg_decl(unsigned e, unsigned s);
    Decl *get_fp_add_decl(unsigned e, unsigned s);
    Decl *get_fp_sub_decl(unsigned e, unsigned s);
    Decl *get_fp_mul_decl(unsigned e, unsigned s);
    Decl *get_fp_div_decl(unsigned e, unsigned s);
    Decl *get_fp_le_decl(unsigned e, unsigned s);
    Decl *get_fp_lt_decl(unsigned e, unsigned s);
    Decl *get_fp_equal_decl(unsigned e, unsigned s);
    Decl *get_fp_cast_decl(unsigned e1, unsigned s1, unsigned e2, unsigned s2);
    Decl *get_fp_to_bv_decl(unsigned e, unsigned s, unsigned w);
    Decl *get_fp_from_ubv_decl(unsigned w, unsigned e, unsigned s);
    Decl *get_fp_from_sbv_decl(unsigned w, unsigned e, unsigned s);
    Decl *get_fp_as_ieeebv_decl(unsigned e, unsigned s);
    Decl *get_fp_from_ieeebv_decl(unsigned e, unsigned s);
    Decl *get_int_to_bv_decl(unsigned w);

    Term *make_fp_issubnormal(Term *t);
    Term *make_fp_iszero(Term *t);
    Term *make_fp_isinf(Term *t);
    Term *make_fp_isnan(Term *t);
    Term *make_fp_neg(Term *t);
    Term *make_fp_add(Term *rm, Term *a, Term *b);
    Term *make_fp_sub(Term *rm, Term *a, Term *b);
    Term *make_fp_mul(Term *rm, Term *a, Term *b);
    Term *make_fp_div(Term *rm, Term *a, Term *b);
    Term *make_fp_le(Term *a, Term *b);
    Term *make_fp_lt(Term *a, Term *b);
    Term *make_fp_equal(Term *a, Term *b);
    Term *make_fp_cast(unsigned e, unsigned s, Term *rm, Term *t);
    Term *make_fp_to_bv(unsigned w, Term *rm, Term *t);
    Term *make_fp_from_ubv(unsigned e, unsigned s, Term *rm, Term *t);
    Term *make_fp_from_sbv(unsigned e, unsigned s, Term *rm, Term *t);
    Term *make_fp_as_ieeebv(Term *t);
    Term *make_fp_from_ieeebv(unsigned e, unsigned s, Term *t);
    Term *make_int_to_bv(unsigned w, Term *t);

    // ---- values the floating-point standard leaves open ----
    // A conversion of a float to a word is open for NaN, the infinities and
    // integers outside the word's range; fp.min and fp.max of two zeros of
    // opposite signs may give either zero. Both are functions of their
    // arguments that a model chooses. An open word is a fresh word per
    // application, made consistent with every earlier application of the same
    // operator, width and format: when the arguments equal those of an earlier
    // one, the earlier fresh word is the value (the first equal one wins, so
    // equal arguments always meet the same word). With open functions on
    // (interpolation), an open word is instead an application of a fresh
    // function (one per operator, width and format) to the rounding mode and
    // the float, which names no other application's arguments: congruence
    // gives equal arguments the same word. The same arguments give the same
    // term.
    struct OpenValue {
        std::string op;      // "fp.to_ubv", "fp.to_sbv", "fp.min" or "fp.max"
        unsigned width = 0;  // the word's width; for a zero, 1 when -0 comes first
        Term *rm = nullptr;  // the arguments (none for a zero)
        Term *x = nullptr;
        Type *format = nullptr;
        Decl *symbol = nullptr; // the fresh word or function, or the fresh Boolean (true: -0)
        Term *value = nullptr;  // what the application stands for (the Boolean for a zero)
    };
    Term *make_fp_open_word(const std::string &op, unsigned w, Term *rm, Term *x);
    // The chain of one application: earlier applications of the same kind
    // (NaN and infinity constants, or numbers) whose arguments x may equal.
    Term *make_fp_open_chain(const std::string &op, unsigned w, Term *rm, Term *x);
    // The open word of one application as the operator's fresh function
    // applied to rm and x.
    Term *make_fp_open_application(const std::string &op, unsigned w, Term *rm, Term *x);
    // Chooses the fresh functions (on) or the chains for the open words made
    // from now on; ignored once an open word exists, so that all of them
    // take one form.
    void set_fp_open_functions(bool on);
    bool fp_open_functions() const { return open_functions_; }
    // Whether the zero that op ("fp.min" or "fp.max") gives for -0 and +0
    // (in that order when minus_first) of the float type is -0.
    Term *make_fp_open_zero(const std::string &op, bool minus_first, Type *format);
    // Every open value made so far, in order of creation.
    const std::vector<OpenValue> &open_values() const { return open_values_; }

    // ---- substitution and copying ----
    Term *substitute(Term *t, TermMap &map, bool shared_marks, bool check_types);
    Term *substitute_pairs(Term *t, const TermList &from, const TermList &to, TermMap &map, bool shared_marks);
    Term *substitute_one(Term *t, const TermList &from, const TermList &to);
    Term *import_term(TermManager &src, Term *t);
    Term *import_term_cached(TermManager &src, Term *t, const TermMap &cache);
    void import_types(TermManager &src, const TypeList &in, TypeList &out);
    void import_decls(TermManager &src, const DeclList &in, DeclList &out);
    void import_terms(TermManager &src, const TermList &in, TermList &out, bool use_shared_marks);

    // Lets the operation name of the next application check be op.
    void set_operation_name(const char *op) { op_name_ = op; }

private:
    friend class TermImporter;
    friend class TermCollector;
    void init_builtins();
    Type *make_fn_type(std::initializer_list<Type *> parts);
    std::string type_key(Type *t) const;
    Term *apply(Decl *d, const char *op, std::initializer_list<Term *> args);
    Term *make_bv_unary(SymbolTag tag, Term *t, const char *op, const char *tail);
    Term *make_bv_binary(SymbolTag tag, Term *a, Term *b, const char *op);
    Term *make_bv_amount(SymbolTag tag, unsigned k, Term *t, const char *op);
    void require_fp(Term *t, unsigned &e, unsigned &s);
    Term *make_fp_unary(Decl *(TermManager::*get)(unsigned, unsigned), Term *t, const char *op);
    Term *make_fp_rounded(Decl *(TermManager::*get)(unsigned, unsigned), Term *rm, Term *a, Term *b, const char *op);
    Term *make_fp_compare(Decl *(TermManager::*get)(unsigned, unsigned), Term *a, Term *b, const char *op);
    // The declaration of the family member with the key, made on first use
    // with the given signature.
    Decl *get_quad_decl(const char *base, SymbolTag tag, QuadFamily &fam, const UIntQuad &key,
                        std::initializer_list<Type *> signature);
    Term *make_bv_or_fp_number(const Number &n, unsigned w, unsigned e, unsigned s, bool fp);

    std::unique_ptr<TypeUniverse> universe_;
    std::unique_ptr<Signature> signature_;
    std::unique_ptr<TermStore> store_;
    Type *bool_ = nullptr, *real_ = nullptr, *int_ = nullptr, *array_ = nullptr, *bitvec_ = nullptr,
         *fprounding_ = nullptr, *fp_ = nullptr;
    HashMap<unsigned, Type *> width_types_;
    HashMap<Type *, unsigned> type_widths_;
    HashMap<UIntPair, Type *, UIntPairHash> format_types_;
    HashMap<Type *, UIntPair> type_formats_;
    HashMap<std::string, Type *> type_names_;
    HashMap<const Decl *, SymbolTag> tags_;
    Decl *d_true_ = nullptr, *d_false_ = nullptr, *d_and_ = nullptr, *d_or_ = nullptr, *d_not_ = nullptr,
         *d_iff_ = nullptr, *d_eq_rat_ = nullptr, *d_leq_rat_ = nullptr, *d_plus_rat_ = nullptr,
         *d_times_rat_ = nullptr, *d_eq_int_ = nullptr, *d_leq_int_ = nullptr, *d_plus_int_ = nullptr,
         *d_times_int_ = nullptr, *d_floor_ = nullptr;
    Term *t_true_ = nullptr, *t_false_ = nullptr;
    HashSet<Decl *> eq_decls_;
    HashMap<Type *, Decl *> eq_by_type_;
    HashSet<Decl *> ite_decls_;
    HashMap<Type *, Decl *> ite_by_type_;
    HashMap<const Decl *, Number> numeral_values_;
    HashMap<const Number *, Term *, NumberPtrHash, NumberPtrEq> numeral_cache_;
    HashMap<Number, Decl *> congr_fwd_;
    HashMap<const Decl *, Number> congr_rev_;
    TripleFamily concat_;
    TripleFamily extract_;
    std::array<WidthFamily, 20> bv_width_;  // BV_NOT .. BV_ASHR
    std::array<AmountFamily, 4> bv_amount_; // BV_ROL .. BV_SEXT
    std::array<HashMap<TypePair, Decl *, TypePairHash>, 3> array_decls_; // read, write, const
    Decl *rm_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    std::array<FormatFamily, 12> fp_format_; // FP_EQ .. FP_DIV, FP_ISNAN .. FP_ISSUBNORMAL
    std::array<QuadFamily, 6> fp_quad_;      // cast, to_bv, from_ubv, from_sbv, as_ieeebv, from_ieeebv
    std::array<WidthFamily, 3> conv_;        // INT_TO_BV, INT_FROM_SBV, INT_FROM_UBV
    TypeList scratch_types_;
    TermList scratch_args_;
    const char *op_name_ = "";
    std::ostringstream name_stream_;
    bool type_checking_ = true;
    bool hook_enabled_ = false;
    bool no_bool_args_ = true;
    TermSimplifier *hook_ = nullptr;
    unsigned var_counter_ = 1;
    std::vector<bool> term_marks_;
    std::vector<OpenValue> open_values_;
    bool open_functions_ = false;

};

// The short text of a term: its name, or "(name _ _ ...)".
std::string term_repr_short(const Term *t);
// The full text: "(name arg1 arg2 ...)".
std::string term_repr(const Term *t);

} // namespace qsol
