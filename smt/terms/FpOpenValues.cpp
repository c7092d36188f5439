// Values that the floating-point standard leaves open: the words of
// conversions of NaN, infinities and out-of-range numbers, and the zero that
// fp.min and fp.max give for two zeros of opposite signs. A model may choose
// them, as long as the same operator on the same arguments gives the same
// value. Each application gets a fresh symbol, and the value of an
// application is that of the first earlier application of the same operator
// whose arguments it equals (a chain of if-then-else over the earlier
// applications), else its own fresh symbol. The chain lives in the term
// itself, so no side constraint has to follow the term into assertions,
// scopes or interpolation groups. NaN and the infinities are handled as the
// constant applications they equal, which keep apart from the chains of
// numbers.
//
// A chain names the arguments of earlier applications, which may belong to
// the other part of an interpolation query. For interpolation the word of a
// conversion is an application of a fresh function instead (one per
// operator, width and format) to the rounding mode and the float: equal
// arguments meet the same word by congruence, and an application names
// nothing but its own arguments.
#include "smt/terms/TermManager.h"

namespace qsol {

namespace {
// Both values, and different ones (hash-consing makes equal values the same term).
bool distinct_values(TermManager &tm, Term *a, Term *b)
{
    return a != b && a->get_arity() == 0 && b->get_arity() == 0 && tm.is_model_value(a, false) &&
           tm.is_model_value(b, false);
}

// The value of the open word already made for (op, w, rm, x), or null;
// `other` sees each earlier open word of the same operator, width and
// format on other arguments, oldest first, up to that one.
template <class Values, class Other>
Term *find_open_word(const Values &values, const std::string &op, unsigned w, Term *rm, Term *x, Other other)
{
    Type *format = x->get_type();
    for (const auto &v : values) {
        if (v.x == nullptr || v.op != op || v.width != w || v.format != format) {
            continue;
        }
        if (v.rm == rm && v.x == x) {
            return v.value;
        }
        other(v);
    }
    return nullptr;
}
} // namespace

Term *TermManager::make_fp_open_word(const std::string &op, unsigned w, Term *rm, Term *x)
{
    unsigned e = 0, s = 0;
    if (!is_fp_type(x->get_type(), &e, &s)) {
        throw error("make_fp_open_word: a floating-point argument is expected");
    }
    if (x->get_arity() == 0 && is_model_value(x, false)) {
        return make_fp_open_chain(op, w, rm, x);
    }
    // NaN and the infinities are single values: their words are those of
    // the constants, made first, so that a word of theirs names no other
    // argument; the chain of x then meets numbers only
    Term *nan = make_fp_open_chain(op, w, rm, make_fp_nan(e, s));
    Term *plus = make_fp_open_chain(op, w, rm, make_fp_plus_inf(e, s));
    Term *minus = make_fp_open_chain(op, w, rm, make_fp_minus_inf(e, s));
    Term *number = make_fp_open_chain(op, w, rm, x);
    Term *r = make_term_ite(make_equal(x, make_fp_minus_inf(e, s)), minus, number);
    r = make_term_ite(make_equal(x, make_fp_plus_inf(e, s)), plus, r);
    return make_term_ite(make_fp_isnan(x), nan, r);
}

Term *TermManager::make_fp_open_chain(const std::string &op, unsigned w, Term *rm, Term *x)
{
    Type *format = x->get_type();
    if (open_functions_) {
        return make_fp_open_application(op, w, rm, x);
    }
    unsigned e = 0, s = 0;
    is_fp_type(format, &e, &s);
    const Term *special[3] = {make_fp_nan(e, s), make_fp_plus_inf(e, s), make_fp_minus_inf(e, s)};
    const bool x_special = x == special[0] || x == special[1] || x == special[2];
    std::vector<const OpenValue *> earlier;
    if (Term *made = find_open_word(open_values_, op, w, rm, x, [&](const OpenValue &v) {
            const bool v_special = v.x == special[0] || v.x == special[1] || v.x == special[2];
            if (v_special == x_special) {
                earlier.push_back(&v);
            }
        })) {
        return made;
    }
    Decl *d = make_fresh_symbol("." + op + "_" + std::to_string(w), get_bv_type(w));
    Term *value = make_constant(d);
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        const OpenValue &v = **it;
        if (distinct_values(*this, rm, v.rm) || distinct_values(*this, x, v.x)) {
            continue;
        }
        Term *same = make_and(make_equal(rm, v.rm), make_equal(x, v.x));
        if (same != t_false_) {
            value = make_term_ite(same, make_constant(v.symbol), value);
        }
    }
    open_values_.push_back({op, w, rm, x, format, d, value});
    return value;
}

Term *TermManager::make_fp_open_application(const std::string &op, unsigned w, Term *rm, Term *x)
{
    Type *format = x->get_type();
    Decl *f = nullptr;
    if (Term *made = find_open_word(open_values_, op, w, rm, x, [&](const OpenValue &v) { f = v.symbol; })) {
        return made;
    }
    if (!f) {
        TypeList domain{rm->get_type(), format};
        f = make_fresh_symbol("." + op + "_" + std::to_string(w), get_function_type(domain, get_bv_type(w)));
    }
    TermList args{rm, x};
    Term *value = make_term(f, args);
    open_values_.push_back({op, w, rm, x, format, f, value});
    return value;
}

void TermManager::set_fp_open_functions(bool on)
{
    bool words = false;
    for (const OpenValue &v : open_values_) {
        words = words || v.x != nullptr;
    }
    if (!words) {
        open_functions_ = on;
    }
}

Term *TermManager::make_fp_open_zero(const std::string &op, bool minus_first, Type *format)
{
    const unsigned order = minus_first ? 1 : 0;
    for (const OpenValue &v : open_values_) {
        if (v.x == nullptr && v.op == op && v.width == order && v.format == format) {
            return v.value;
        }
    }
    if (!is_fp_type(format)) {
        throw error("make_fp_open_zero: a floating-point type is expected");
    }
    Decl *d = make_fresh_symbol("." + op + (minus_first ? "_mp" : "_pm"), bool_);
    Term *value = make_constant(d);
    open_values_.push_back({op, order, nullptr, nullptr, format, d, value});
    return value;
}

} // namespace qsol
