// Types, declarations, term construction and term queries at the function
// interface: each call checks its handles and forwards to the term manager.
#include "smt/api/ApiSupport.h"

#include <gmp.h>

using namespace qsol;
using namespace qsol::api;

namespace {

// Builds and inspects types, declarations and terms for callers that hold opaque handles. Most
// calls run inside guarded through type_call, term_call or query, which find the environment's
// record, unwrap the handles, call its term manager and wrap the result. A failure there becomes a
// null handle or -1 (0 for the type tests), with its text kept in the record. Calls that take no
// environment read the object behind the handle directly and have nowhere to leave an error text.
// Terms and types are shared objects of one term manager, so identity is tested by comparing
// pointers.
TermManager &tm_of(EnvRecord &r) { return r.env->get_term_manager(); }

// f receives just the term manager, as type handles are unwrapped without the record. An error
// gives the null type.
template <class F> qsol_type type_call(qsol_env env, F &&f)
{
    return guarded(env, error_type, [&](EnvRecord &r) { return wrap(f(tm_of(r))); });
}

// f also receives the record, because term_of needs it to tell whether a term belongs to this
// environment. An error gives the null term.
template <class F> qsol_term term_call(qsol_env env, F &&f)
{
    return guarded(env, error_term, [&](EnvRecord &r) { return wrap(f(r, tm_of(r))); });
}

// Unary, binary and ternary constructors over term handles.
template <class M> qsol_term unary(qsol_env env, qsol_term a, M m)
{
    // m points to a member of TermManager. The argument is unwrapped before the member runs, so an
    // invalid handle yields the error term and nothing is built.
    return term_call(env, [&](EnvRecord &r, TermManager &tm) { return (tm.*m)(term_of(r, a)); });
}
template <class M> qsol_term binary(qsol_env env, qsol_term a, qsol_term b, M m)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) { return (tm.*m)(term_of(r, a), term_of(r, b)); });
}
// The three terms go to the member in the order given, which matters for the callers below:
// condition first for an if-then-else, rounding mode first for floating-point arithmetic.
template <class M> qsol_term ternary(qsol_env env, qsol_term a, qsol_term b, qsol_term c, M m)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return (tm.*m)(term_of(r, a), term_of(r, b), term_of(r, c));
    });
}
// For constructors with a number ahead of their term, such as a rotation amount or a result width.
template <class M> qsol_term indexed(qsol_env env, size_t k, qsol_term a, M m)
{
    return term_call(env,
                     [&](EnvRecord &r, TermManager &tm) { return (tm.*m)(static_cast<unsigned>(k), term_of(r, a)); });
}

// A number from decimal or fractional text, or from text in a base.
Number number_from(const char *text, int base)
{
    if (!text) {
        throw Exception("null number text");
    }
    // Base 10 takes the library's own parser, which also reads fractions; other bases go through
    // GMP and read integers alone.
    if (base == 10) {
        return Number::from_str(text);
    }
    // A fresh mpq_t is 0/1, so setting the numerator leaves a valid fraction: "ff" in base 16
    // gives 255/1. Text such as "1.5" or "0xff" is refused in base 16, as mpz_set_str takes no
    // point and no prefix when the base is given.
    mpq_t q;
    mpq_init(q);
    if (mpz_set_str(mpq_numref(q), text, base) != 0) {
        // GMP values have no destructor, so q is released by hand before the throw.
        mpq_clear(q);
        throw Exception(std::string("invalid number: ") + text);
    }
    Number n(q);
    mpq_clear(q);
    return n;
}

// Gives 1 or 0 for the answer and -1 for an invalid handle, so a caller must compare with 1 and
// not merely test for nonzero.
template <class P> int query(qsol_env env, qsol_term t, P pred)
{
    return guarded(env, -1, [&](EnvRecord &r) { return pred(tm_of(r), term_of(r, t)) ? 1 : 0; });
}

} // namespace

extern "C" {

// --- types

qsol_type qsol_get_bool_type(qsol_env env)
{
    return type_call(env, [](TermManager &tm) { return tm.get_bool_type(); });
}
qsol_type qsol_get_rational_type(qsol_env env)
{
    // The interface says rational where the term manager says real; both mean the same type
    // object.
    return type_call(env, [](TermManager &tm) { return tm.get_real_type(); });
}
qsol_type qsol_get_integer_type(qsol_env env)
{
    return type_call(env, [](TermManager &tm) { return tm.get_int_type(); });
}
qsol_type qsol_get_fp_roundingmode_type(qsol_env env)
{
    return type_call(env, [](TermManager &tm) { return tm.get_fprounding_type(); });
}
qsol_type qsol_get_bv_type(qsol_env env, size_t width)
{
    return type_call(env, [&](TermManager &tm) { return tm.get_bv_type(static_cast<unsigned>(width)); });
}
qsol_type qsol_get_fp_type(qsol_env env, size_t e, size_t s)
{
    // e is the width of the exponent and s that of the significand, in the order the other
    // floating-point calls use.
    return type_call(env, [&](TermManager &tm) { return tm.get_fp_type(static_cast<unsigned>(e), static_cast<unsigned>(s)); });
}
qsol_type qsol_get_array_type(qsol_env env, qsol_type index, qsol_type element)
{
    return type_call(env, [&](TermManager &tm) {
        // Both types are unwrapped first, so a null handle is reported as such and not as an
        // unsupported array.
        Type *i = type_of(index), *e = type_of(element);
        // Boolean indices and elements are refused here with a clear text, before the term manager
        // is asked for the array.
        if (i == tm.get_bool_type() || e == tm.get_bool_type()) {
            throw Exception("Arrays with Bool as argument are not supported");
        }
        if (tm.is_function_type(i) || tm.is_function_type(e)) {
            throw Exception("Arrays with functions as arguments are not supported");
        }
        return tm.get_array_type(i, e);
    });
}
// args must hold n types. The result type is kept apart from the list, so a function from two
// integers to Bool passes n = 2 and Bool as the result.
qsol_type qsol_get_function_type(qsol_env env, qsol_type *args, size_t n, qsol_type result)
{
    // A function without arguments is refused before guarded is entered, so this case leaves no
    // text in the last error.
    if (n == 0) {
        return error_type;
    }
    return type_call(env, [&](TermManager &tm) {
        TypeList list;
        for (size_t i = 0; i < n; ++i) {
            list.push_back(type_of(args[i]));
        }
        return tm.get_function_type(list, type_of(result));
    });
}
qsol_type qsol_get_simple_type(qsol_env env, const char *name)
{
    return type_call(env, [&](TermManager &tm) {
        // The check stands inside the guarded call so that a null name leaves a last error text.
        if (!name) {
            throw Exception("null type name");
        }
        return tm.get_type_by_name(name, false);
    });
}

// Compares the handle with the manager's one Boolean type, so a null handle is simply a mismatch.
// Unlike the term tests, the type tests give 0 and not -1 for a dead environment.
int qsol_is_bool_type(qsol_env env, qsol_type t)
{
    return guarded(env, 0, [&](EnvRecord &r) { return t.repr == tm_of(r).get_bool_type() ? 1 : 0; });
}
int qsol_is_rational_type(qsol_env env, qsol_type t)
{
    return guarded(env, 0, [&](EnvRecord &r) { return t.repr == tm_of(r).get_real_type() ? 1 : 0; });
}
int qsol_is_integer_type(qsol_env env, qsol_type t)
{
    return guarded(env, 0, [&](EnvRecord &r) { return t.repr == tm_of(r).get_int_type() ? 1 : 0; });
}
int qsol_is_fp_roundingmode_type(qsol_env env, qsol_type t)
{
    return guarded(env, 0, [&](EnvRecord &r) { return t.repr == tm_of(r).get_fprounding_type() ? 1 : 0; });
}
// A null type also gives 0, but type_of throws for it, so the last error is set where a plain
// mismatch sets none.
int qsol_is_bv_type(qsol_env env, qsol_type t, size_t *width)
{
    return guarded(env, 0, [&](EnvRecord &r) {
        // The manager reports an unsigned while the caller holds a size_t, so the width passes
        // through a local. The output is written on a match alone and may be null.
        unsigned w = 0;
        if (!tm_of(r).is_bv_type(type_of(t), &w)) {
            return 0;
        }
        if (width) {
            *width = w;
        }
        return 1;
    });
}
// Both widths are optional outputs, and neither is touched unless the type is a floating-point
// one.
int qsol_is_fp_type(qsol_env env, qsol_type t, size_t *exp_width, size_t *mant_width)
{
    return guarded(env, 0, [&](EnvRecord &r) {
        unsigned e = 0, s = 0;
        if (!tm_of(r).is_fp_type(type_of(t), &e, &s)) {
            return 0;
        }
        if (exp_width) {
            *exp_width = e;
        }
        if (mant_width) {
            *mant_width = s;
        }
        return 1;
    });
}
// The index and element types come back as handles of the same environment; either output may be
// null when the caller wants just one.
int qsol_is_array_type(qsol_env env, qsol_type t, qsol_type *index, qsol_type *element)
{
    return guarded(env, 0, [&](EnvRecord &r) {
        Type *i = nullptr, *e = nullptr;
        if (!tm_of(r).is_array_type(type_of(t), &i, &e)) {
            return 0;
        }
        if (index) {
            *index = wrap(i);
        }
        if (element) {
            *element = wrap(e);
        }
        return 1;
    });
}
// Pointer equality is enough within one environment, where a type is a single object. Two null
// handles compare equal.
int qsol_type_equals(qsol_type a, qsol_type b) { return a.repr == b.repr ? 1 : 0; }
// Has no environment to hold an error, so a library error becomes a null result. The text is
// released with qsol_free.
char *qsol_type_repr(qsol_type t)
{
    try {
        return t.repr ? copy_text(type_repr(static_cast<Type *>(t.repr))) : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}

// --- declarations

qsol_decl qsol_declare_function(qsol_env env, const char *name, qsol_type t)
{
    // A null name or a null type throws inside guarded, so both leave a last error text.
    return guarded(env, error_decl, [&](EnvRecord &r) {
        if (!name) {
            throw Exception("null symbol name");
        }
        return wrap(r.env->declare_function(name, type_of(t)));
    });
}
// A dead environment or a null name gives the null declaration and leaves the last error alone,
// since looking up a name is not treated as an operation that fails.
qsol_decl qsol_find_decl(qsol_env env, const char *name)
{
    EnvRecord *r = record_of(env);
    if (!r || !name) {
        return error_decl;
    }
    return wrap(r->env->find_decl(name));
}
// Read straight from the declaration without an environment, so a handle other than null is not
// checked; null gives -1.
int qsol_decl_id(qsol_decl d) { return d.repr ? static_cast<int>(static_cast<Decl *>(d.repr)->id) : -1; }
int qsol_decl_get_arity(qsol_decl d) { return d.repr ? static_cast<int>(static_cast<Decl *>(d.repr)->arity) : -1; }
// The index counts arguments from 0 and must be below the arity.
qsol_type qsol_decl_get_arg_type(qsol_decl d, size_t index)
{
    auto *decl = static_cast<Decl *>(d.repr);
    if (!decl || index >= decl->arity) {
        return error_type;
    }
    // Arguments start at component 1 of the function type, so index 0 reads component 1 and index
    // 1 reads component 2.
    return wrap(decl->type->get_component(static_cast<unsigned>(index) + 1));
}
// Works for constants as well as functions, as decl_result_type is asked and not a fixed
// component.
qsol_type qsol_decl_get_return_type(qsol_decl d)
{
    auto *decl = static_cast<Decl *>(d.repr);
    return decl ? wrap(decl_result_type(decl)) : error_type;
}
// Needs the environment because tags are kept by the term manager. decl_of first refuses null and
// foreign declarations, which gives -1.
int qsol_decl_get_tag(qsol_env env, qsol_decl d)
{
    return guarded(env, -1, [&](EnvRecord &r) { return static_cast<int>(tm_of(r).get_decl_tag(decl_of(r, d))); });
}
// The caller receives a copy and releases it with qsol_free, so the declaration's own name is not
// exposed to changes.
char *qsol_decl_get_name(qsol_decl d)
{
    try {
        return d.repr ? copy_text(static_cast<Decl *>(d.repr)->name) : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}
// Joins the name and the full type with a colon, in the form name:type. For a function this is the
// whole function type and not just its result.
char *qsol_decl_repr(qsol_decl d)
{
    try {
        auto *decl = static_cast<Decl *>(d.repr);
        return decl ? copy_text(std::string(decl->name) + ":" + type_repr(decl->type)) : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}

// --- terms

qsol_term qsol_make_true(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_true(); });
}
qsol_term qsol_make_false(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_false(); });
}
qsol_term qsol_make_not(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_not); }
qsol_term qsol_make_and(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::make_and); }
qsol_term qsol_make_or(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::make_or); }
qsol_term qsol_make_iff(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::make_iff); }
// A separate call from qsol_make_iff: this one goes to the manager's make_equal, that one to its
// make_iff.
qsol_term qsol_make_equal(qsol_env env, qsol_term a, qsol_term b)
{
    return binary(env, a, b, &TermManager::make_equal);
}
qsol_term qsol_make_leq(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::make_leq); }
qsol_term qsol_make_plus(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::make_plus); }
qsol_term qsol_make_times(qsol_env env, qsol_term a, qsol_term b)
{
    return binary(env, a, b, &TermManager::make_times);
}
qsol_term qsol_make_floor(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_floor); }
// The order is condition, then-branch, else-branch.
qsol_term qsol_make_term_ite(qsol_env env, qsol_term c, qsol_term t, qsol_term e)
{
    return ternary(env, c, t, e, &TermManager::make_term_ite);
}
// Text is read in base 10 and may be a fraction, such as "1/3". Null or malformed text gives the
// error term.
qsol_term qsol_make_number(qsol_env env, const char *text)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) { return tm.make_number(number_from(text, 10)); });
}
// decl_of looks the declaration's name up in this environment's signature, so a declaration made
// elsewhere under the same name is refused.
qsol_term qsol_make_constant(qsol_env env, qsol_decl d)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) { return tm.make_constant(decl_of(r, d)); });
}
// No length is passed: args must hold as many terms as the declaration's arity. With arity 0 it is
// not read and may be null.
qsol_term qsol_make_function(qsol_env env, qsol_decl d, qsol_term *args)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        // The declaration is checked before its arity is trusted as the length of args.
        Decl *decl = decl_of(r, d);
        TermList list;
        for (unsigned i = 0; i < decl->arity; ++i) {
            list.push_back(term_of(r, args[i]));
        }
        return tm.make_uninterpreted_function(decl, list);
    });
}
// Reads its arguments as qsol_make_function does, but builds through make_term instead of the
// constructor for uninterpreted functions.
qsol_term qsol_make_term(qsol_env env, qsol_decl d, qsol_term *args)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        Decl *decl = decl_of(r, d);
        TermList list;
        for (unsigned i = 0; i < decl->arity; ++i) {
            list.push_back(term_of(r, args[i]));
        }
        return tm.make_term(decl, list);
    });
}
// The term belongs to source and the copy to env. An error is recorded in env even when the fault
// lies with source or its term.
qsol_term qsol_make_copy_from(qsol_env env, qsol_term t, qsol_env source)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        EnvRecord *src = record_of(source);
        if (!src) {
            throw Exception("invalid source environment");
        }
        // Ownership is checked against the source's record, as env does not own the term; checking
        // it there would refuse each real copy.
        return tm.import_term(tm_of(*src), term_of(*src, t));
    });
}
qsol_term qsol_make_int_modular_congruence(qsol_env env, mpz_t modulus, qsol_term a, qsol_term b)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        mpq_t q;
        mpq_init(q);
        // Number is built from a rational, so the integer modulus becomes a fraction over 1: 7
        // turns into 7/1.
        mpq_set_z(q, modulus);
        Number m(q);
        // Released before the two term_of calls below, which may throw and would otherwise leak
        // it.
        mpq_clear(q);
        return tm.make_int_modular_congruence(m, term_of(r, a), term_of(r, b));
    });
}
// The array comes first and the index second.
qsol_term qsol_make_array_read(qsol_env env, qsol_term a, qsol_term i)
{
    return binary(env, a, i, &TermManager::make_array_read);
}
qsol_term qsol_make_array_write(qsol_env env, qsol_term a, qsol_term i, qsol_term v)
{
    return ternary(env, a, i, v, &TermManager::make_array_write);
}
// t is the type of the whole array, not of its elements; v is the value the array holds at each
// index.
qsol_term qsol_make_array_const(qsol_env env, qsol_type t, qsol_term v)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        Type *type = type_of(t);
        // Checked here so that the error names the type that was passed.
        if (!tm.is_array_type(type)) {
            throw Exception("type error. type " + type_repr(type) + " is not an array");
        }
        return tm.make_array_const(type, term_of(r, v));
    });
}
qsol_term qsol_make_bv_number(qsol_env env, const char *text, size_t width, size_t base)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        // Tested before number_from and while base is still a size_t, so the cast to int below
        // sees just 2, 10 or 16. "1010" in base 2 and "a" in base 16 both give 10.
        if (base != 2 && base != 10 && base != 16) {
            throw Exception("invalid base: " + std::to_string(base));
        }
        return tm.make_bv_number(number_from(text, static_cast<int>(base)), static_cast<unsigned>(width));
    });
}
qsol_term qsol_make_bv_concat(qsol_env env, qsol_term a, qsol_term b)
{
    return binary(env, a, b, &TermManager::make_bv_concat);
}
// The high bit comes first, and both ends are included: msb 7 and lsb 4 give a term 4 bits wide.
qsol_term qsol_make_bv_extract(qsol_env env, size_t msb, size_t lsb, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_bv_extract(static_cast<unsigned>(msb), static_cast<unsigned>(lsb), term_of(r, t));
    });
}
qsol_term qsol_make_bv_not(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_bv_not); }
qsol_term qsol_make_bv_neg(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_bv_neg); }
// Defines one exported function for each operator, all through binary. The three floating-point
// comparisons fit here too, as they take two operands and no rounding mode.
#define QSOL_BV_BINARY(api, method)                                                                                    \
    qsol_term api(qsol_env env, qsol_term a, qsol_term b) { return binary(env, a, b, &TermManager::method); }
// The exported name and the method are given apart because they do not match throughout:
// qsol_make_bv_uleq, for one, calls make_bv_ule.
QSOL_BV_BINARY(qsol_make_bv_and, make_bv_and)
QSOL_BV_BINARY(qsol_make_bv_or, make_bv_or)
QSOL_BV_BINARY(qsol_make_bv_xor, make_bv_xor)
QSOL_BV_BINARY(qsol_make_bv_add, make_bv_add)
QSOL_BV_BINARY(qsol_make_bv_sub, make_bv_sub)
QSOL_BV_BINARY(qsol_make_bv_mul, make_bv_mul)
QSOL_BV_BINARY(qsol_make_bv_udiv, make_bv_udiv)
QSOL_BV_BINARY(qsol_make_bv_sdiv, make_bv_sdiv)
QSOL_BV_BINARY(qsol_make_bv_urem, make_bv_urem)
QSOL_BV_BINARY(qsol_make_bv_srem, make_bv_srem)
QSOL_BV_BINARY(qsol_make_bv_lshl, make_bv_lshl)
QSOL_BV_BINARY(qsol_make_bv_lshr, make_bv_lshr)
QSOL_BV_BINARY(qsol_make_bv_ashr, make_bv_ashr)
QSOL_BV_BINARY(qsol_make_bv_ult, make_bv_ult)
QSOL_BV_BINARY(qsol_make_bv_slt, make_bv_slt)
QSOL_BV_BINARY(qsol_make_bv_uleq, make_bv_ule)
QSOL_BV_BINARY(qsol_make_bv_sleq, make_bv_sle)
QSOL_BV_BINARY(qsol_make_bv_comp, make_bv_comp)
QSOL_BV_BINARY(qsol_make_fp_equal, make_fp_equal)
QSOL_BV_BINARY(qsol_make_fp_lt, make_fp_lt)
QSOL_BV_BINARY(qsol_make_fp_leq, make_fp_le)
#undef QSOL_BV_BINARY
qsol_term qsol_make_bv_rol(qsol_env env, size_t k, qsol_term t)
{
    // The amount goes ahead of the term here, both in this function and in the manager's method.
    return indexed(env, k, t, &TermManager::make_bv_rotate_left);
}
qsol_term qsol_make_bv_ror(qsol_env env, size_t k, qsol_term t)
{
    return indexed(env, k, t, &TermManager::make_bv_rotate_right);
}
qsol_term qsol_make_bv_zext(qsol_env env, size_t k, qsol_term t)
{
    return indexed(env, k, t, &TermManager::make_bv_zero_extend);
}
qsol_term qsol_make_bv_sext(qsol_env env, size_t k, qsol_term t)
{
    return indexed(env, k, t, &TermManager::make_bv_sign_extend);
}
qsol_term qsol_make_int_to_bv(qsol_env env, size_t w, qsol_term t)
{
    // The number passed to indexed is the width of the result here, where for a rotation it is an
    // amount.
    return indexed(env, w, t, &TermManager::make_int_to_bv);
}
// Reads the bits as an unsigned number, so the 4-bit value 1111 stands for 15.
qsol_term qsol_make_int_from_ubv(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_int_fromubv); }
// Reads the same bits in two's complement, so 1111 stands for -1.
qsol_term qsol_make_int_from_sbv(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_int_fromsbv); }
// A rounding mode is an ordinary term. The four made here are what the rm parameters of the
// floating-point constructors take.
qsol_term qsol_make_fp_round_nearest_even(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_round_nearest_even(); });
}
qsol_term qsol_make_fp_round_zero(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_round_toward_zero(); });
}
qsol_term qsol_make_fp_round_plus_inf(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_round_toward_positive(); });
}
qsol_term qsol_make_fp_round_minus_inf(qsol_env env)
{
    return term_call(env, [](EnvRecord &, TermManager &tm) { return tm.make_round_toward_negative(); });
}
// The format must be given by its widths, as there is no operand to take it from; the two
// infinities below need them for the same reason.
qsol_term qsol_make_fp_nan(qsol_env env, size_t e, size_t s)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        return tm.make_fp_nan(static_cast<unsigned>(e), static_cast<unsigned>(s));
    });
}
qsol_term qsol_make_fp_plus_inf(qsol_env env, size_t e, size_t s)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        return tm.make_fp_plus_inf(static_cast<unsigned>(e), static_cast<unsigned>(s));
    });
}
qsol_term qsol_make_fp_minus_inf(qsol_env env, size_t e, size_t s)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        return tm.make_fp_minus_inf(static_cast<unsigned>(e), static_cast<unsigned>(s));
    });
}
// Takes no rounding mode, unlike qsol_make_fp_rat_number. The text is read in base 10 and goes to
// make_fp_number with the two widths.
qsol_term qsol_make_fp_bits_number(qsol_env env, const char *text, size_t e, size_t s)
{
    return term_call(env, [&](EnvRecord &, TermManager &tm) {
        return tm.make_fp_number(number_from(text, 10), static_cast<unsigned>(e), static_cast<unsigned>(s));
    });
}
// The text is a rational value such as "1/10", which no binary format holds exactly, so the
// rounding mode decides which neighbour is chosen.
qsol_term qsol_make_fp_rat_number(qsol_env env, const char *text, size_t e, size_t s, qsol_term rm)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_rat_number(number_from(text, 10), static_cast<unsigned>(e), static_cast<unsigned>(s),
                                     term_of(r, rm));
    });
}
// Negation changes just the sign and needs no rounding mode, so it is a plain unary term.
qsol_term qsol_make_fp_neg(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_fp_neg); }
// The rounding mode is passed through ternary as the first of three terms; it is checked for
// ownership just like the operands.
qsol_term qsol_make_fp_plus(qsol_env env, qsol_term rm, qsol_term a, qsol_term b)
{
    return ternary(env, rm, a, b, &TermManager::make_fp_add);
}
qsol_term qsol_make_fp_minus(qsol_env env, qsol_term rm, qsol_term a, qsol_term b)
{
    return ternary(env, rm, a, b, &TermManager::make_fp_sub);
}
qsol_term qsol_make_fp_times(qsol_env env, qsol_term rm, qsol_term a, qsol_term b)
{
    return ternary(env, rm, a, b, &TermManager::make_fp_mul);
}
qsol_term qsol_make_fp_div(qsol_env env, qsol_term rm, qsol_term a, qsol_term b)
{
    return ternary(env, rm, a, b, &TermManager::make_fp_div);
}
// e and s describe the target format. The rounding mode is needed because a narrower format may
// not hold the value exactly.
qsol_term qsol_make_fp_cast(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_cast(static_cast<unsigned>(e), static_cast<unsigned>(s), term_of(r, rm), term_of(r, t));
    });
}
// w is the width of the resulting bit-vector, and the rounding mode settles values with a
// fractional part.
qsol_term qsol_make_fp_to_bv(qsol_env env, size_t w, qsol_term rm, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_to_bv(static_cast<unsigned>(w), term_of(r, rm), term_of(r, t));
    });
}
// Converts by value: the bits are read as an unsigned integer, which is then rounded into the
// format if it has too many digits.
qsol_term qsol_make_fp_from_ubv(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_from_ubv(static_cast<unsigned>(e), static_cast<unsigned>(s), term_of(r, rm), term_of(r, t));
    });
}
// As above, but with the bits read as a signed integer: 8 bits of ones give -1 and not 255.
qsol_term qsol_make_fp_from_sbv(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_from_sbv(static_cast<unsigned>(e), static_cast<unsigned>(s), term_of(r, rm), term_of(r, t));
    });
}
// Reinterprets the bits and converts no value, hence no rounding mode. In single precision the
// bits 0x3F800000 stand for 1.0, where qsol_make_fp_from_ubv would give 1065353216.
qsol_term qsol_make_fp_from_ieeebv(qsol_env env, size_t e, size_t s, qsol_term t)
{
    return term_call(env, [&](EnvRecord &r, TermManager &tm) {
        return tm.make_fp_from_ieeebv(static_cast<unsigned>(e), static_cast<unsigned>(s), term_of(r, t));
    });
}
// The opposite direction to qsol_make_fp_from_ieeebv; the format comes from the term, so no widths
// are passed.
qsol_term qsol_make_fp_as_ieeebv(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_fp_as_ieeebv); }
// Builds a formula saying that t is not a number; it answers nothing itself. qsol_term_is_fp_isnan
// is the call that asks whether a given term has this form.
qsol_term qsol_make_fp_isnan(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_fp_isnan); }
qsol_term qsol_make_fp_isinf(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_fp_isinf); }
qsol_term qsol_make_fp_iszero(qsol_env env, qsol_term t) { return unary(env, t, &TermManager::make_fp_iszero); }
qsol_term qsol_make_fp_issubnormal(qsol_env env, qsol_term t)
{
    return unary(env, t, &TermManager::make_fp_issubnormal);
}

// --- term queries

int qsol_term_id(qsol_term t) { return t.repr ? static_cast<int>(static_cast<Term *>(t.repr)->id) : -1; }
// Null gives -1, which sets it apart from a term without arguments, whose arity is 0.
int qsol_term_arity(qsol_term t) { return t.repr ? static_cast<int>(static_cast<Term *>(t.repr)->get_arity()) : -1; }
// An index at or past the arity gives the null term, as a null handle does, so a caller can walk
// the arguments until null comes back.
qsol_term qsol_term_get_arg(qsol_term t, size_t index)
{
    auto *term = static_cast<Term *>(t.repr);
    return term && index < term->get_arity() ? wrap(term->args[index]) : error_term;
}
// The declaration is the term's head symbol; together with the arguments it is what qsol_make_term
// takes to build a term.
qsol_decl qsol_term_get_decl(qsol_term t)
{
    return t.repr ? wrap(static_cast<Term *>(t.repr)->decl) : error_decl;
}
qsol_type qsol_term_get_type(qsol_term t)
{
    return t.repr ? wrap(static_cast<Term *>(t.repr)->get_type()) : error_type;
}
int qsol_term_is_true(qsol_env env, qsol_term t)
{
    // The term manager keeps one object for true, so comparing pointers is enough and no structure
    // is looked at.
    return query(env, t, [](TermManager &tm, Term *x) { return x == tm.make_true(); });
}
int qsol_term_is_false(qsol_env env, qsol_term t)
{
    return query(env, t, [](TermManager &tm, Term *x) { return x == tm.make_false(); });
}
int qsol_term_is_boolean_constant(qsol_env env, qsol_term t)
{
    // Both tests are needed: an integer constant passes the first, and a comparison passes the
    // second.
    return query(env, t, [](TermManager &tm, Term *x) {
        return tm.is_constant_decl(x->decl) && x->get_type() == tm.get_bool_type();
    });
}
// An atom is a Boolean term that is neither a truth value nor one of the connectives and, or, not
// and iff. So "x <= y" and a Boolean constant p count as atoms, while "not p" does not.
int qsol_term_is_atom(qsol_env env, qsol_term t)
{
    return query(env, t, [](TermManager &tm, Term *x) {
        Decl *d = x->decl;
        return x->get_type() == tm.get_bool_type() && d != tm.get_true_decl() && d != tm.get_false_decl() &&
               d != tm.get_and_decl() && d != tm.get_or_decl() && d != tm.get_not_decl() && d != tm.get_iff_decl();
    });
}
int qsol_term_is_number(qsol_env env, qsol_term t)
{
    // The number is recognised by its declaration, the same test qsol_term_to_number uses to read
    // the value.
    return query(env, t, [](TermManager &tm, Term *x) { return tm.term_is_number(x->decl); });
}
// Defines one test for each tag. It looks at the head symbol alone: for "not (a and b)" the test
// for NOT gives 1 and the one for AND gives 0.
#define QSOL_TAG_QUERY(api, tag)                                                                                       \
    int api(qsol_env env, qsol_term t)                                                                                 \
    {                                                                                                                  \
        return query(env, t, [](TermManager &tm, Term *x) { return tm.get_decl_tag(x->decl) == tag; });                \
    }
// The tag is spelled out beside the name because the two differ in places, as with
// qsol_term_is_fp_plus and FP_ADD.
QSOL_TAG_QUERY(qsol_term_is_and, AND)
QSOL_TAG_QUERY(qsol_term_is_or, OR)
QSOL_TAG_QUERY(qsol_term_is_not, NOT)
QSOL_TAG_QUERY(qsol_term_is_iff, IFF)
QSOL_TAG_QUERY(qsol_term_is_plus, PLUS)
QSOL_TAG_QUERY(qsol_term_is_times, TIMES)
QSOL_TAG_QUERY(qsol_term_is_floor, FLOOR)
QSOL_TAG_QUERY(qsol_term_is_leq, LEQ)
QSOL_TAG_QUERY(qsol_term_is_array_read, ARRAY_READ)
QSOL_TAG_QUERY(qsol_term_is_array_write, ARRAY_WRITE)
QSOL_TAG_QUERY(qsol_term_is_array_const, ARRAY_CONST)
QSOL_TAG_QUERY(qsol_term_is_bv_concat, BV_CONCAT)
QSOL_TAG_QUERY(qsol_term_is_bv_not, BV_NOT)
QSOL_TAG_QUERY(qsol_term_is_bv_and, BV_AND)
QSOL_TAG_QUERY(qsol_term_is_bv_or, BV_OR)
QSOL_TAG_QUERY(qsol_term_is_bv_xor, BV_XOR)
QSOL_TAG_QUERY(qsol_term_is_bv_add, BV_ADD)
QSOL_TAG_QUERY(qsol_term_is_bv_sub, BV_SUB)
QSOL_TAG_QUERY(qsol_term_is_bv_mul, BV_MUL)
QSOL_TAG_QUERY(qsol_term_is_bv_neg, BV_NEG)
QSOL_TAG_QUERY(qsol_term_is_bv_ult, BV_ULT)
QSOL_TAG_QUERY(qsol_term_is_bv_slt, BV_SLT)
QSOL_TAG_QUERY(qsol_term_is_bv_uleq, BV_ULE)
QSOL_TAG_QUERY(qsol_term_is_bv_sleq, BV_SLE)
QSOL_TAG_QUERY(qsol_term_is_bv_comp, BV_COMP)
QSOL_TAG_QUERY(qsol_term_is_bv_udiv, BV_UDIV)
QSOL_TAG_QUERY(qsol_term_is_bv_sdiv, BV_SDIV)
QSOL_TAG_QUERY(qsol_term_is_bv_urem, BV_UREM)
QSOL_TAG_QUERY(qsol_term_is_bv_srem, BV_SREM)
QSOL_TAG_QUERY(qsol_term_is_bv_lshl, BV_LSHL)
QSOL_TAG_QUERY(qsol_term_is_bv_lshr, BV_LSHR)
QSOL_TAG_QUERY(qsol_term_is_bv_ashr, BV_ASHR)
QSOL_TAG_QUERY(qsol_term_is_int_to_bv, INT_TO_BV)
QSOL_TAG_QUERY(qsol_term_is_int_from_ubv, INT_FROM_UBV)
QSOL_TAG_QUERY(qsol_term_is_int_from_sbv, INT_FROM_SBV)
QSOL_TAG_QUERY(qsol_term_is_fp_equal, FP_EQ)
QSOL_TAG_QUERY(qsol_term_is_fp_lt, FP_LT)
QSOL_TAG_QUERY(qsol_term_is_fp_leq, FP_LE)
QSOL_TAG_QUERY(qsol_term_is_fp_neg, FP_NEG)
QSOL_TAG_QUERY(qsol_term_is_fp_plus, FP_ADD)
QSOL_TAG_QUERY(qsol_term_is_fp_minus, FP_SUB)
QSOL_TAG_QUERY(qsol_term_is_fp_times, FP_MUL)
QSOL_TAG_QUERY(qsol_term_is_fp_div, FP_DIV)
QSOL_TAG_QUERY(qsol_term_is_fp_isnan, FP_ISNAN)
QSOL_TAG_QUERY(qsol_term_is_fp_isinf, FP_ISINF)
QSOL_TAG_QUERY(qsol_term_is_fp_iszero, FP_ISZERO)
QSOL_TAG_QUERY(qsol_term_is_fp_issubnormal, FP_ISSUBNORMAL)
QSOL_TAG_QUERY(qsol_term_is_fp_cast, FP_CAST)
QSOL_TAG_QUERY(qsol_term_is_fp_to_bv, FP_TO_BV)
QSOL_TAG_QUERY(qsol_term_is_fp_from_ubv, FP_FROM_UBV)
QSOL_TAG_QUERY(qsol_term_is_fp_from_sbv, FP_FROM_SBV)
QSOL_TAG_QUERY(qsol_term_is_fp_from_ieeebv, FP_FROM_IEEEBV)
QSOL_TAG_QUERY(qsol_term_is_fp_as_ieeebv, FP_AS_IEEEBV)
#undef QSOL_TAG_QUERY
#define QSOL_DECL_QUERY(api, test)                                                                                     \
    int api(qsol_env env, qsol_term t)                                                                                 \
    {                                                                                                                  \
        return query(env, t, [](TermManager &tm, Term *x) { return tm.test(x->decl); });                               \
    }
QSOL_DECL_QUERY(qsol_term_is_fp_round_nearest_even, is_round_nearest_even)
QSOL_DECL_QUERY(qsol_term_is_fp_round_zero, is_round_toward_zero)
QSOL_DECL_QUERY(qsol_term_is_fp_round_plus_inf, is_round_toward_positive)
QSOL_DECL_QUERY(qsol_term_is_fp_round_minus_inf, is_round_toward_negative)
#undef QSOL_DECL_QUERY
// Extensions and rotations: the amount, when asked for.
#define QSOL_AMOUNT_QUERY(api, test)                                                                                   \
    int api(qsol_env env, qsol_term t, size_t *amount)                                                                 \
    {                                                                                                                  \
        return guarded(env, -1, [&](EnvRecord &r) {                                                                    \
            unsigned k = 0;                                                                                            \
            if (!tm_of(r).test(term_of(r, t)->decl, &k)) {                                                             \
                return 0;                                                                                              \
            }                                                                                                          \
            if (amount) {                                                                                              \
                *amount = k;                                                                                           \
            }                                                                                                          \
            return 1;                                                                                                  \
        });                                                                                                            \
    }
QSOL_AMOUNT_QUERY(qsol_term_is_bv_zext, is_bv_zext_decl)
QSOL_AMOUNT_QUERY(qsol_term_is_bv_sext, is_bv_sext_decl)
QSOL_AMOUNT_QUERY(qsol_term_is_bv_rol, is_bv_rol_decl)
QSOL_AMOUNT_QUERY(qsol_term_is_bv_ror, is_bv_ror_decl)
#undef QSOL_AMOUNT_QUERY
int qsol_term_is_int_modular_congruence(qsol_env env, qsol_term t, mpz_t modulus)
{
    // Follows the shape of the amount tests: 1 with the output written, 0 when the term is of
    // another kind, -1 on an error.
    return guarded(env, -1, [&](EnvRecord &r) {
        Number m;
        if (!tm_of(r).is_int_mod_congr_decl(term_of(r, t)->decl, &m)) {
            return 0;
        }
        mpq_t q;
        mpq_init(q);
        // The modulus travels as text, from Number into a GMP rational; "5" is read as 5/1.
        int ok = mpq_set_str(q, m.to_str().c_str(), 10);
        if (ok == 0) {
            // GMP requires this after mpq_set_str, which does not reduce the fraction. The
            // denominator of an integer is then 1, so the numerator is the whole modulus.
            mpq_canonicalize(q);
            mpz_set(modulus, mpq_numref(q));
        }
        // Released before the failure is thrown, so both outcomes free it; this is why the result
        // is kept in ok.
        mpq_clear(q);
        if (ok != 0) {
            throw Exception("invalid modulus");
        }
        return 1;
    });
}
int qsol_term_is_equal(qsol_env env, qsol_term t)
{
    // Equality is recognised through a predicate on the declaration and not by a tag like the
    // operators above.
    return query(env, t, [](TermManager &tm, Term *x) { return tm.is_equal_decl(x->decl); });
}
int qsol_term_is_term_ite(qsol_env env, qsol_term t)
{
    return query(env, t, [](TermManager &tm, Term *x) { return tm.is_term_ite_decl(x->decl); });
}
int qsol_term_is_constant(qsol_env env, qsol_term t)
{
    // Looks at the declaration alone, so the type does not matter; qsol_term_is_boolean_constant
    // narrows this to Bool.
    return query(env, t, [](TermManager &tm, Term *x) { return tm.is_constant_decl(x->decl); });
}
int qsol_term_is_uf(qsol_env env, qsol_term t)
{
    return query(env, t, [](TermManager &tm, Term *x) { return tm.is_uf_decl(x->decl); });
}
// Gives the two bounds in the order qsol_make_bv_extract takes them. Either output may be null,
// and both stay untouched when the term is not an extraction.
int qsol_term_is_bv_extract(qsol_env env, qsol_term t, size_t *msb, size_t *lsb)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        unsigned m = 0, l = 0;
        if (!tm_of(r).is_bv_extract_decl(term_of(r, t)->decl, &m, &l)) {
            return 0;
        }
        if (msb) {
            *msb = m;
        }
        if (lsb) {
            *lsb = l;
        }
        return 1;
    });
}
// Gives 0 on success and -1 both for a term that is no number and for an invalid handle. It does
// not go through guarded, so the last error text is left alone. The caller must have initialised
// out with mpq_init.
int qsol_term_to_number(qsol_env env, qsol_term t, mpq_t out)
{
    EnvRecord *r = record_of(env);
    if (!r) {
        return -1;
    }
    try {
        Number n;
        // The same call tests the declaration and fills n, so n is used after a positive answer
        // alone.
        if (!tm_of(*r).term_is_number(term_of(*r, t)->decl, &n)) {
            return -1;
        }
        n.to_gmp_rational(out);
        return 0;
    } catch (const Exception &) {
        return -1;
    }
}
// Like the other text functions without an environment, gives null for a null handle or a library
// error, and otherwise a copy to release with qsol_free.
char *qsol_term_repr(qsol_term t)
{
    try {
        return t.repr ? copy_text(term_repr(static_cast<Term *>(t.repr))) : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}

} // extern "C"
