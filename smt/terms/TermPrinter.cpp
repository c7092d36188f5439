// The SMT-LIB term printers: fixed parts of the output (header, declarations,
// definition bindings, assertion frame), symbol and sort texts, constants,
// applications, and the walks that print a term with every application
// defined once or with only its repeated subterms bound.
#include "smt/terms/TermPrinter.h"

#include "smt/utils/IEEEFloat.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

namespace qsol {

TermPrinter::error::~error() = default;
TermPrinter::~TermPrinter() = default;
SmtLibTermPrinter::~SmtLibTermPrinter() = default;
SmtLib1TermPrinter::~SmtLib1TermPrinter() = default;
SmtLib2TermPrinter::~SmtLib2TermPrinter() = default;

namespace {

bool symbol_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("~!@$%^&*_-+=<>.?/", c) != nullptr;
}

// Writes the low w bits, highest first: value 5 at width 4 tests bits 3, 2, 1, 0 and gives #b0101.
// Higher bits of v are ignored, which constant_text uses to cut the fraction field out of a
// float's bit pattern.
std::string binary_text(const Number &v, unsigned w)
{
    std::string s = "#b";
    for (unsigned k = 0; k < w; ++k) {
        s += v.test_bit(w - 1 - k) ? '1' : '0';
    }
    return s;
}

// Writes one digit per four bits, highest group first: 26 at width 8 gives #x1a. The width must be
// a multiple of 4, or the top bits would be lost; constant_text checks this before calling.
std::string hex_text(const Number &v, unsigned w)
{
    std::string s = "#x";
    for (unsigned k = w / 4; k-- > 0;) {
        unsigned d = 0;
        for (unsigned b = 0; b < 4; ++b) {
            d |= (v.test_bit(4 * k + b) ? 1u : 0u) << b;
        }
        s += "0123456789abcdef"[d];
    }
    return s;
}

// The exact decimal text of a non-negative value whose denominator is a
// power of two, as the value of a finite float always is.
std::string dyadic_decimal(const Number &q)
{
    // A fraction n/2^m equals n*5^m/10^m, so multiplying by 5^m leaves only a decimal point to
    // place. For 3/8, m is 3, 3*125 is 375, one zero is put in front and the point goes before the
    // last three digits, giving 0.375. A value without a slash is an integer and is returned as it
    // is.
    std::string t = q.to_str();
    auto slash = t.find('/');
    if (slash == std::string::npos) {
        return t;
    }
    Number num = Number::from_str(t.substr(0, slash));
    Number den = Number::from_str(t.substr(slash + 1));
    unsigned m = 0;
    // Ends only because the denominator is a power of two; with another one, halving would never
    // reach exactly 1.
    while (!den.equals(Number(1L))) {
        den /= Number(2L);
        ++m;
    }
    for (unsigned i = 0; i < m; ++i) {
        num *= Number(5L);
    }
    std::string digits = num.to_str();
    // Pads so that at least one digit stands before the point.
    if (digits.size() <= m) {
        digits.insert(0, m + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - m, ".");
    return digits;
}

// Iterative depth-first walk: arguments pushed first to last, each term
// post-visited once after its arguments.
template <class Post> void walk_post(Term *root, Post post)
{
    // A term can be on the stack several times. entered means its arguments have been pushed,
    // finished means post has run. Terms are acyclic, so when an entered term is on top again, its
    // arguments are finished.
    std::unordered_set<Term *> entered;
    std::unordered_set<Term *> finished;
    std::vector<Term *> stack{root};
    while (!stack.empty()) {
        Term *t = stack.back();
        if (finished.count(t)) {
            stack.pop_back();
            continue;
        }
        if (entered.count(t)) {
            post(t);
            finished.insert(t);
            stack.pop_back();
            continue;
        }
        entered.insert(t);
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            if (!finished.count(t->args[i])) {
                stack.push_back(t->args[i]);
            }
        }
    }
}

} // namespace

// Orders simple sorts before compound ones, simple sorts by id, and compound sorts by component
// count and then component by component. No pointer values are compared, so the order does not
// depend on memory layout.
bool SortLess::operator()(const Type *a, const Type *b) const
{
    bool sa = a->components.empty();
    bool sb = b->components.empty();
    if (sa || sb) {
        if (sa && sb) {
            return a->id < b->id;
        }
        return sa;
    }
    if (a->components.size() != b->components.size()) {
        return a->components.size() < b->components.size();
    }
    for (std::size_t i = 0; i < a->components.size(); ++i) {
        if ((*this)(a->components[i], b->components[i])) {
            return true;
        }
        // The reversed test is needed to stop at the first differing component. Without it, (A2,
        // B1) and (A1, B2) would each come out less than the other, which is no valid order.
        if ((*this)(b->components[i], a->components[i])) {
            return false;
        }
    }
    return false;
}

// The constructor fills three tables: sort_names_ by sort, symbol_cache_ by declaration, and
// tag_names_ by symbol tag. sort_text and symbol_text consult them first and add to the first two
// as they work. settings is kept as a pointer and read when constants are printed, so it must
// outlive that use; null selects the default formats.
SmtLibTermPrinter::SmtLibTermPrinter(bool smtlib1, TermManager &mgr, const PrinterSettings *settings,
                                     const std::string &logic, const std::string &status)
    : mgr_(mgr), settings_(settings), smtlib1_(smtlib1), logic_(logic), status_(status)
{
    sort_names_[mgr_.get_real_type()] = "Real";
    sort_names_[mgr_.get_int_type()] = "Int";
    // Version 1 gets no entry for these two sorts, so sort_text reaches the branches that throw
    // for them.
    if (!smtlib1_) {
        sort_names_[mgr_.get_bool_type()] = "Bool";
        sort_names_[mgr_.get_fprounding_type()] = "RoundingMode";
    }
    symbol_cache_[mgr_.get_true_decl()] = "true";
    symbol_cache_[mgr_.get_false_decl()] = "false";
    symbol_cache_[mgr_.get_and_decl()] = "and";
    symbol_cache_[mgr_.get_or_decl()] = "or";
    symbol_cache_[mgr_.get_not_decl()] = "not";
    symbol_cache_[mgr_.get_iff_decl()] = smtlib1_ ? "iff" : "=";
    // The integer and the real declaration of an operator are separate keys with the same text.
    for (bool integer : {false, true}) {
        symbol_cache_[mgr_.get_plus_decl(integer)] = "+";
        symbol_cache_[mgr_.get_times_decl(integer)] = "*";
        symbol_cache_[mgr_.get_leq_decl(integer)] = "<=";
    }
    symbol_cache_[mgr_.get_floor_decl()] = "to_int";
    if (!smtlib1_) {
        symbol_cache_[mgr_.get_round_nearest_even_decl()] = "RNE";
        symbol_cache_[mgr_.get_round_toward_zero_decl()] = "RTZ";
        symbol_cache_[mgr_.get_round_toward_positive_decl()] = "RTP";
        symbol_cache_[mgr_.get_round_toward_negative_decl()] = "RTN";
        symbol_cache_[mgr_.get_round_nearest_away_decl()] = "RNA";
    }
    // These names are keyed by tag rather than declaration, so one entry serves an operator at
    // every bit width or operand sort.
    const std::pair<SymbolTag, const char *> common[] = {
        {EQ, "="},          {ITE, "ite"},        {BV_CONCAT, "concat"}, {BV_NOT, "bvnot"},      {BV_AND, "bvand"},
        {BV_OR, "bvor"},    {BV_XOR, "bvxor"},   {BV_ULT, "bvult"},     {BV_SLT, "bvslt"},      {BV_ULE, "bvule"},
        {BV_SLE, "bvsle"},  {BV_COMP, "bvcomp"}, {BV_NEG, "bvneg"},     {BV_ADD, "bvadd"},      {BV_SUB, "bvsub"},
        {BV_MUL, "bvmul"},  {BV_UDIV, "bvudiv"}, {BV_SDIV, "bvsdiv"},   {BV_UREM, "bvurem"},    {BV_SREM, "bvsrem"},
        {BV_LSHL, "bvshl"}, {BV_LSHR, "bvlshr"}, {BV_ASHR, "bvashr"},   {ARRAY_READ, "select"}, {ARRAY_WRITE, "store"}};
    for (auto &[tag, name] : common) {
        tag_names_[tag] = name;
    }
    // The floating-point names stay out of the version 1 table, so those tags fall through to the
    // failing default in symbol_text.
    if (smtlib1_) {
        return;
    }
    const std::pair<SymbolTag, const char *> smt2[] = {{FP_EQ, "fp.eq"},
                                                       {FP_LT, "fp.lt"},
                                                       {FP_LE, "fp.leq"},
                                                       {FP_NEG, "fp.neg"},
                                                       {FP_ADD, "fp.add"},
                                                       {FP_SUB, "fp.sub"},
                                                       {FP_MUL, "fp.mul"},
                                                       {FP_DIV, "fp.div"},
                                                       {FP_AS_IEEEBV, "FP_AS_IEEEBV"},
                                                       {FP_ISNAN, "fp.isNaN"},
                                                       {FP_ISINF, "fp.isInfinite"},
                                                       {FP_ISZERO, "fp.isZero"},
                                                       {FP_ISSUBNORMAL, "fp.isSubnormal"},
                                                       {INT_FROM_SBV, "sbv_to_int"},
                                                       {INT_FROM_UBV, "ubv_to_int"}};
    for (auto &[tag, name] : smt2) {
        tag_names_[tag] = name;
    }
}

// ---- names ----------------------------------------------------------------------

std::string SmtLibTermPrinter::quote_symbol(const std::string &name) const
{
    // Version 1 has no quoting here, so other characters are spelled as their character code:
    // "a-b" becomes a_h45_b, and "1x" gets a leading underscore, _1x. The cast to signed char
    // makes the code independent of whether plain char is signed on the platform.
    if (smtlib1_) {
        std::string out;
        if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
            out = "_";
        }
        for (char c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
                out += c;
            } else {
                out.append("_h").append(std::to_string(static_cast<int>(static_cast<signed char>(c)))).append("_");
            }
        }
        return out;
    }
    // Bars are needed for an empty name, a leading digit or a character outside the plain symbol
    // set: x.1 stays bare, while 1x becomes |1x| and "a b" becomes |a b|.
    bool bars = name.empty() || std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name) {
        bars = bars || !symbol_char(c);
    }
    if (!bars) {
        return name;
    }
    std::string out = "|";
    for (char c : name) {
        if (c == '|') {
            out += '\\';
        }
        out += c;
    }
    return out + "|";
}

// Returns the text of a sort, building compound sorts recursively and keeping the result in
// sort_names_. Texts that a later declare_sort could change are returned without being kept.
// Throws error for sorts that version 1 cannot express.
std::string SmtLibTermPrinter::sort_text(Type *sort)
{
    auto it = sort_names_.find(sort);
    if (it != sort_names_.end()) {
        return it->second;
    }
    std::string text;
    Type *index = nullptr;
    Type *element = nullptr;
    unsigned w = 0;
    unsigned e = 0;
    unsigned s = 0;
    TypeList args;
    Type *result = nullptr;
    if (smtlib1_) {
        if (sort == mgr_.get_bool_type()) {
            throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
        }
        if (mgr_.is_fp_type(sort) || sort == mgr_.get_fprounding_type()) {
            throw error("type " + type_repr(sort) + " unsupported in SMT-LIB v1");
        }
        // A version 1 signature lists the argument sorts and then the result, but a predicate has
        // no result sort: Int x Int to Int gives "Int Int Int", while a Bool result is left out. A
        // Bool argument throws in the recursive call.
        if (mgr_.is_function_type(sort, &args, &result)) {
            for (Type *a : args) {
                text.append(sort_text(a)).append(" ");
            }
            if (result != mgr_.get_bool_type()) {
                text.append(sort_text(result));
            }
        } else if (mgr_.is_array_type(sort, &index, &element)) {
            unsigned wi = 0;
            unsigned we = 0;
            // Version 1 arrays are either Int to Int, written plainly as Array, or bit-vector to
            // bit-vector, where 32-bit indices and 8-bit elements give Array[32:8].
            if (index == mgr_.get_int_type() && element == mgr_.get_int_type()) {
                text = "Array";
            } else if (!mgr_.is_bv_type(index, &wi)) {
                throw error("unsupported index type for Array: " + type_repr(index));
            } else if (!mgr_.is_bv_type(element, &we)) {
                throw error("unsupported element type for Array: " + type_repr(element));
            } else {
                text = "Array[" + std::to_string(wi) + ":" + std::to_string(we) + "]";
            }
        } else if (mgr_.is_bv_type(sort, &w)) {
            text = "BitVec[" + std::to_string(w) + "]";
        }
    } else if (mgr_.is_array_type(sort, &index, &element)) {
        text = "(Array " + sort_text(index) + " " + sort_text(element) + ")";
        // The test carries upwards through nesting: an inner array that was not kept is missing
        // from sort_names_ as well, so the outer one is not kept either.
        if (!sort_names_.contains(index) || !sort_names_.contains(element)) {
            // a component named after its declaration for now: a later
            // declare-sort of this printer may rename it
            return text;
        }
    } else if (mgr_.is_bv_type(sort, &w)) {
        text = "(_ BitVec " + std::to_string(w) + ")";
    } else if (mgr_.is_fp_type(sort, &e, &s)) {
        // The sort stores the significand width without the hidden bit, while SMT-LIB counts it.
        // Exponent 8 and stored width 23 print as (_ FloatingPoint 8 24). The other float texts
        // add 1 for the same reason.
        text = "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s + 1) + ")";
    } else if (!smtlib1_ && sort->is_simple()) {
        // a sort of the user's that no declare-sort of this printer named
        // (the model printer prints no declarations): its own name, not
        // kept, so that a later declaration names it
        return quote_symbol(sort->get_name());
    }
    sort_names_[sort] = text;
    return text;
}

// SMT-LIB numerals carry no sign, so a negative value is printed as an operator applied to its
// magnitude: -1/2 becomes (- (/ 1 2)), or (~ (/ 1 2)) in version 1.
std::string SmtLibTermPrinter::number_text(const Number &n) const
{
    Number mag = n;
    bool negative = n.sign() < 0;
    if (negative) {
        mag = Number(0L);
        mag -= n;
    }
    std::string t = mag.to_str();
    auto slash = t.find('/');
    std::string body = slash == std::string::npos ? t : "(/ " + t.substr(0, slash) + " " + t.substr(slash + 1) + ")";
    if (!negative) {
        return body;
    }
    return std::string("(").append(smtlib1_ ? "~" : "-").append(" ").append(body).append(")");
}

// Prints the value of an interpreted constant by its result sort: bit-vector, float, or a plain
// number for the rest. For floats, v is the bit pattern and not the numeric value.
std::string SmtLibTermPrinter::constant_text(Decl *decl, const Number &v)
{
    Type *sort = decl_result_type(decl);
    unsigned w = 0;
    unsigned e = 0;
    unsigned s = 0;
    if (mgr_.is_bv_type(sort, &w)) {
        if (smtlib1_) {
            return "bv" + number_text(v) + "[" + std::to_string(w) + "]";
        }
        // Format 1 is binary and 2 is hexadecimal; other values give the decimal form, such as (_
        // bv5 8). Hexadecimal needs whole groups of four bits, so a 6-bit constant falls back to
        // binary under format 2.
        int format = settings_ ? settings_->bv_number_format : 0;
        if (format == 1 || (format == 2 && w % 4 != 0)) {
            return binary_text(v, w);
        }
        if (format == 2) {
            return hex_text(v, w);
        }
        return "(_ bv" + number_text(v) + " " + std::to_string(w) + ")";
    }
    if (mgr_.is_fp_type(sort, &e, &s)) {
        if (smtlib1_) {
            throw error(std::string("can't print interpreted symbol ").append(decl->name).append(" in SMT-LIB format"));
        }
        // Infinities and NaN are dealt with first, since the decimal form below needs a finite
        // value.
        IEEEFloat f = IEEEFloat::from_bits(v, e, s);
        if (f.is_inf()) {
            return fp_constant_text(f.is_negative() ? "-oo" : "+oo", e, s);
        }
        if (f.is_nan()) {
            return fp_constant_text("NaN", e, s);
        }
        const std::string fmt = std::to_string(e) + " " + std::to_string(s + 1);
        int format = settings_ ? settings_->fp_number_format : 0;
        if (format == 2) {
            Number mag = f.to_number();
            if (mag.sign() < 0) {
                Number z(0L);
                z -= mag;
                mag = z;
            }
            // The decimal is exact, so the RNE rounding mode in the text has nothing to round.
            std::string text = dyadic_decimal(mag);
            if (f.is_negative()) {
                text = "(- " + text + ")";
            }
            return "((_ to_fp " + fmt + ") RNE " + text + ")";
        }
        if (format != 0) {
            // The pattern holds the fraction in bits 0 to s-1, the exponent in bits s to s+e-1 and
            // the sign in bit s+e. The loop moves the exponent field down to bit 0. For 1.5 with e
            // = 8 and s = 23 the exponent bits are 01111111 and the fraction is a 1 followed by 22
            // zeros.
            Number floor_exp(0L);
            for (unsigned k = 0; k < e; ++k) {
                if (v.test_bit(s + k)) {
                    floor_exp += Number::power_of_two(k);
                }
            }
            return std::string("(fp ")
                .append(v.test_bit(e + s) ? "#b1" : "#b0")
                .append(" ")
                .append(binary_text(floor_exp, e))
                .append(" ")
                .append(binary_text(v, s))
                .append(")");
        }
        // The default form reinterprets the whole pattern as a bit-vector of e+s+1 bits: 1.5 in
        // the 8/23 format prints as ((_ to_fp 8 24) (_ bv1069547520 32)).
        return "((_ to_fp " + fmt + ") (_ bv" + number_text(v) + " " + std::to_string(e + s + 1) + "))";
    }
    return number_text(v);
}

std::string SmtLibTermPrinter::fp_constant_text(const char *name, unsigned e, unsigned s)
{
    return std::string("(_ ")
        .append(name)
        .append(" ")
        .append(std::to_string(e))
        .append(" ")
        .append(std::to_string(s + 1))
        .append(")");
}

// Finds the text of a function symbol by trying, in order, the cache, equality and ite, the user's
// own symbols, the fixed names by tag, numerals, and finally operators with numeric indices.
// Everything after the is_internal_decl test may assume an interpreted symbol. Throws error when
// the dialect has no form for it.
std::string SmtLibTermPrinter::symbol_text(Decl *decl)
{
    auto hit = symbol_cache_.find(decl);
    if (hit != symbol_cache_.end()) {
        return hit->second;
    }
    if (mgr_.is_equal_decl(decl)) {
        return symbol_cache_[decl] = "=";
    }
    if (mgr_.is_term_ite_decl(decl)) {
        return symbol_cache_[decl] = "ite";
    }
    if (!mgr_.is_internal_decl(decl)) {
        return quote_symbol(decl->name);
    }
    SymbolTag tag = mgr_.get_decl_tag(decl);
    auto named = tag_names_.find(tag);
    if (named != tag_names_.end()) {
        return named->second;
    }
    Number value;
    // Numerals are tested before the switch because their text comes from their value and sort.
    if (mgr_.term_is_number(decl, &value)) {
        return symbol_cache_[decl] = constant_text(decl, value);
    }
    // Never returns; the string result type lets it stand wherever a text is expected.
    auto fail = [&]() -> std::string {
        throw error(std::string("can't print interpreted symbol ").append(decl->name).append(" in SMT-LIB format"));
    };
    // Appends the indices to a prefix that already holds the opening bracket, then closes it.
    // Extracting bits 7 to 0 gives extract[7:0] in version 1 and (_ extract 7 0) in version 2.
    auto ix = [&](const char *smt1, const char *smt2, std::initializer_list<unsigned> numbers) {
        std::string t = smtlib1_ ? smt1 : smt2;
        std::size_t k = 0;
        for (unsigned n : numbers) {
            if (smtlib1_) {
                t.append(k++ ? ":" : "").append(std::to_string(n));
            } else {
                t.append(" ").append(std::to_string(n));
            }
        }
        return t.append(smtlib1_ ? "]" : ")");
    };
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    Number m;
    std::string text;
    switch (tag) {
    case INT_MOD_CONGR:
        // The modulus is read as a Number, so it is not limited to the range of unsigned.
        mgr_.is_int_mod_congr_decl(decl, &m);
        text = smtlib1_ ? "divisible[" + m.to_str() + "]" : "(_ divisible " + m.to_str() + ")";
        break;
    case BV_EXTRACT:
        mgr_.is_bv_extract_decl(decl, &a, &b);
        text = ix("extract[", "(_ extract", {a, b});
        break;
    case BV_ROL:
        mgr_.is_bv_rol_decl(decl, &a);
        text = ix("rotate_left[", "(_ rotate_left", {a});
        break;
    case BV_ROR:
        mgr_.is_bv_ror_decl(decl, &a);
        text = ix("rotate_right[", "(_ rotate_right", {a});
        break;
    case BV_ZEXT:
        mgr_.is_bv_zext_decl(decl, &a);
        text = ix("zero_extend[", "(_ zero_extend", {a});
        break;
    case BV_SEXT:
        mgr_.is_bv_sext_decl(decl, &a);
        text = ix("sign_extend[", "(_ sign_extend", {a});
        break;
    case ARRAY_CONST: {
        Type *result = decl_result_type(decl);
        // The sort is spelled out because the element value given to a constant array does not
        // tell its index sort.
        if (!smtlib1_) {
            text = "(as const " + sort_text(result) + ")";
            break;
        }
        Type *index = nullptr;
        Type *element = nullptr;
        mgr_.is_array_type(result, &index, &element);
        if (index == mgr_.get_int_type() && element == mgr_.get_int_type()) {
            text = "const";
        } else if (mgr_.is_bv_type(index, &a) && mgr_.is_bv_type(element, &b)) {
            text = "const[" + std::to_string(a) + ":" + std::to_string(b) + "]";
        } else {
            fail();
        }
        break;
    }
    case FP_CAST:
    case FP_FROM_SBV:
    case FP_FROM_UBV:
    case FP_FROM_IEEEBV: {
        if (smtlib1_) {
            fail();
        }
        // The decoders fill a and b with the format to print; c and d only take up the remaining
        // outputs and are not used.
        if (tag == FP_CAST) {
            mgr_.is_fp_cast_decl(decl, &c, &d, &a, &b);
        } else if (tag == FP_FROM_SBV) {
            mgr_.is_fp_from_sbv_decl(decl, &c, &a, &b);
        } else if (tag == FP_FROM_UBV) {
            mgr_.is_fp_from_ubv_decl(decl, &c, &a, &b);
        } else {
            mgr_.is_fp_from_ieeebv_decl(decl, &a, &b);
        }
        text = std::string(tag == FP_FROM_UBV ? "(_ to_fp_unsigned " : "(_ to_fp ")
                   .append(std::to_string(a))
                   .append(" ")
                   .append(std::to_string(b + 1))
                   .append(")");
        break;
    }
    case FP_TO_BV:
        if (smtlib1_) {
            fail();
        }
        // Only c, the width of the resulting bit-vector, goes into the text.
        mgr_.is_fp_to_bv_decl(decl, &a, &b, &c);
        text = "(_ fp.to_sbv " + std::to_string(c) + ")";
        break;
    case INT_TO_BV:
        if (smtlib1_) {
            fail();
        }
        mgr_.is_int_to_bv_decl(decl, &a);
        text = "(_ to_bv " + std::to_string(a) + ")";
        break;
    default:
        fail();
    }
    return symbol_cache_[decl] = text;
}

// ---- the fixed parts ----------------------------------------------------------

void SmtLibTermPrinter::print_header(std::ostream &out)
{
    // The reset comes before the early return, so a count left behind by a print that threw cannot
    // add closing parentheses to the next one.
    open_lets_ = 0;
    if (suppress_frame_) {
        return;
    }
    if (smtlib1_) {
        // This parenthesis stays open over the whole benchmark; end_formula closes it.
        out << "(benchmark unnamed\n";
        if (!status_.empty()) {
            out << ":status " << status_ << "\n";
        }
        if (!logic_.empty()) {
            out << ":logic " << logic_ << "\n";
        }
        out << ":source { printed by Quorin }\n";
        return;
    }
    if (!logic_.empty()) {
        out << "(set-logic " << logic_ << ")\n";
    }
    if (!status_.empty()) {
        out << "(set-info :status " << status_ << ")\n";
    }
    out << "(set-info :source |printed by Quorin|)\n";
}

// Declares a sort of the user's under a generated name, U0, U1 and so on, and records it for
// sort_text. It must run before the functions that use the sort are declared. Built-in and
// compound sorts need no declaration and are skipped.
void SmtLibTermPrinter::declare_sort(std::ostream &out, Type *sort)
{
    if (suppress_frame_ || sort == mgr_.get_bool_type() || sort == mgr_.get_real_type() ||
        sort == mgr_.get_int_type() || mgr_.is_array_type(sort) || mgr_.is_bv_type(sort) ||
        sort == mgr_.get_fprounding_type() || mgr_.is_fp_type(sort)) {
        return;
    }
    std::string name = "U" + std::to_string(sort_counter_++);
    out << (smtlib1_ ? ":extrasorts (" : "(declare-sort ") << name << (smtlib1_ ? ")\n" : " 0)\n");
    sort_names_[sort] = name;
}

// Declares a symbol that is not interpreted. A function from Int to Bool gives (declare-fun f
// (Int) Bool) and an Int constant gives (declare-fun x () Int). Version 1 separates predicates
// from functions by the result sort.
void SmtLibTermPrinter::declare_fun(std::ostream &out, Decl *decl)
{
    if (suppress_frame_ || mgr_.is_internal_decl(decl)) {
        return;
    }
    std::string sym = symbol_text(decl);
    TypeList args;
    Type *result = nullptr;
    bool fn = mgr_.is_function_type(decl->type, &args, &result);
    if (smtlib1_) {
        out << (decl_result_type(decl) != mgr_.get_bool_type() ? ":extrafuns ((" : ":extrapreds ((") << sym;
        // A Boolean constant gets no sort text at all; sort_text would throw for Bool in version
        // 1.
        if (decl->type != mgr_.get_bool_type()) {
            out << " " << sort_text(decl->type);
        }
        out << "))\n";
        return;
    }
    out << "(declare-fun " << sym;
    if (fn) {
        out << " (";
        for (std::size_t i = 0; i < args.size(); ++i) {
            out << (i ? " " : "") << sort_text(args[i]);
        }
        out << ") " << sort_text(result) << ")\n";
    } else {
        out << " () " << sort_text(decl->type) << ")\n";
    }
}

// Gives the name under which a term is bound, or an empty one for a term without arguments, which
// term_text then prints in place. Version 1 marks formula variables with $ and term variables with
// ?.
void SmtLibTermPrinter::make_def_name(Term *term, std::string &name)
{
    name.clear();
    if (term->get_arity() == 0) {
        return;
    }
    std::string prefix = ".";
    if (smtlib1_) {
        prefix = term->get_type() == mgr_.get_bool_type() ? "$" : "?";
    }
    name = prefix + "def_" + std::to_string(term->id);
    // Avoids a clash with a declared symbol: if .def_12 is taken, .def_12_ is tried next.
    while (mgr_.get_signature().find_symbol(name.c_str())) {
        name += "_";
    }
}

void SmtLibTermPrinter::open_definition(std::ostream &out, const std::string &name, Term *term)
{
    if (smtlib1_) {
        out << "(" << (term->get_type() == mgr_.get_bool_type() ? "flet" : "let") << " (" << name << " ";
    } else {
        out << "(let ((" << name << " ";
    }
    // The let itself stays open after close_definition has closed its binding, because the rest of
    // the formula is its body. The count tells end_formula how many parentheses are still owed.
    ++open_lets_;
}

void SmtLibTermPrinter::close_definition(std::ostream &out, Term *)
{
    // Closes the binding, not the let: version 2 opened two parentheses around it and version 1
    // one.
    out << (smtlib1_ ? ")" : "))") << (line_breaks_ ? "\n" : " ");
}

void SmtLibTermPrinter::begin_formula(std::ostream &out)
{
    if (smtlib1_) {
        if (!suppress_frame_) {
            out << "\n:formula\n";
        }
        return;
    }
    // With definitions as separate commands the assertion cannot open yet;
    // SmtLib2TermPrinter::print_root opens it after them.
    if (!use_defines_ && frame_active()) {
        out << (annotation_.empty() ? "(assert " : "(assert (! ");
    }
}

void SmtLibTermPrinter::print_root(std::ostream &out, const std::string &text, Term *)
{
    if (smtlib1_ && line_breaks_) {
        out << "\n" << text << "\n";
        return;
    }
    out << text;
}

void SmtLibTermPrinter::end_formula(std::ostream &out)
{
    // Parentheses close from the inside out: first the lets, then the annotation, then the
    // assertion. With two bindings and no annotation, two are written here and one more for the
    // assert.
    for (std::int32_t i = 0; i < open_lets_; ++i) {
        out << ")";
    }
    open_lets_ = 0;
    if (smtlib1_) {
        if (!suppress_frame_) {
            out << "\n)\n";
        }
        return;
    }
    if (frame_active()) {
        if (annotation_.empty()) {
            out << ")";
        } else {
            // The annotation text goes before both parentheses, as the first of them ends the (!
            // form and the second the assert.
            out << " " << annotation_ << "))";
        }
    }
    if (line_breaks_) {
        out << "\n";
    }
}

// Prints one application whose arguments are already texts, args[i] standing for the i-th
// argument. A term without arguments prints as its bare symbol.
void SmtLibTermPrinter::print_application(std::ostream &out, Term *term, const std::vector<std::string> &args)
{
    Decl *d = term->decl;
    unsigned arity = d->get_arity();
    if (arity) {
        out << "(";
    }
    out << symbol_text(d);
    // A congruence a = b modulo 3 has no operator of its own and is printed as ((_ divisible 3) (-
    // a b)), so the arguments go inside an extra subtraction.
    bool congr = mgr_.get_decl_tag(d) == INT_MOD_CONGR;
    if (congr) {
        out << " (-";
    }
    TypeList declared;
    Type *result = nullptr;
    if (arity) {
        mgr_.is_function_type(d->type, &declared, &result);
    }
    for (unsigned i = 0; i < arity; ++i) {
        // An Int argument in a position declared Real is wrapped in to_real, so that the printed
        // term is well sorted in version 2. For x of sort Int, x + 1.5 over the reals prints
        // (to_real x).
        bool widen = !smtlib1_ && i < declared.size() && declared[i] == mgr_.get_real_type() &&
                     term->args[i]->get_type() == mgr_.get_int_type();
        if (widen) {
            out << " (to_real " << args[i] << ")";
        } else {
            out << " " << args[i];
        }
    }
    if (congr) {
        out << ")";
    }
    if (arity) {
        out << ")";
    }
}

// ---- whole terms ----------------------------------------------------------------

void SmtLibTermPrinter::collect_symbols(Term *term, DeclSet &decls, SortSet &sorts)
{
    walk_post(term, [&](Term *t) {
        decls[t->decl->id] = t->decl;
        sorts.insert(decl_result_type(t->decl));
    });
}

// Writes a definition to out for each application not yet in defs, arguments before their users,
// and returns the text that stands for the term. defs maps finished terms to a name or an inline
// text and can be shared between calls, so a subterm common to several terms is defined once.
std::string SmtLibTermPrinter::term_text(std::ostream &out, Term *term, std::unordered_map<Term *, std::string> &defs)
{
    auto known = defs.find(term);
    if (known != defs.end()) {
        return known->second;
    }
    std::unordered_set<Term *> entered;
    std::vector<Term *> stack{term};
    std::vector<std::string> args;
    std::string name;
    while (!stack.empty()) {
        Term *t = stack.back();
        if (defs.count(t)) {
            stack.pop_back();
            continue;
        }
        // The first visit pushes the missing arguments; when the term is on top again they are in
        // defs, and it can be printed.
        if (!entered.count(t)) {
            entered.insert(t);
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                if (!defs.count(t->args[i])) {
                    stack.push_back(t->args[i]);
                }
            }
            continue;
        }
        stack.pop_back();
        args.clear();
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            args.push_back(defs[t->args[i]]);
        }
        // This call is virtual, so the version 2 printer can also ask for a name for an annotated
        // constant.
        make_def_name(t, name);
        if (!name.empty()) {
            defs[t] = name;
            open_definition(out, name, t);
            print_application(out, t, args);
            close_definition(out, t);
        } else {
            // A term without a name writes nothing to out; its text is kept and inserted wherever
            // it is used.
            std::ostringstream scratch;
            print_application(scratch, t, args);
            defs[t] = scratch.str();
        }
    }
    return defs[term];
}

// Writes everything that precedes the definitions. Symbols are gathered from all terms first, and
// sorts are declared before functions because the function signatures name them. Terms in declared
// add their symbols without being printed by this method.
void SmtLibTermPrinter::begin_job(std::ostream &out, const TermList &terms, const TermList &declared)
{
    DeclSet decls;
    SortSet sorts;
    for (Term *t : terms) {
        collect_symbols(t, decls, sorts);
    }
    for (Term *t : declared) {
        collect_symbols(t, decls, sorts);
    }
    print_header(out);
    for (Type *s : sorts) {
        declare_sort(out, s);
    }
    for (auto &d : decls) {
        declare_fun(out, d.second);
    }
    begin_formula(out);
}

// Prints a complete script for one formula. Definitions must reach out before the root text that
// refers to them, so term_text runs before print_root.
void SmtLibTermPrinter::print(std::ostream &out, Term *term)
{
    begin_job(out, {term});
    std::unordered_map<Term *, std::string> defs;
    std::string text = term_text(out, term, defs);
    end_definitions(out);
    print_root(out, text, term);
    end_formula(out);
}

void SmtLibTermPrinter::print_term(std::ostream &out, Term *term, bool line_breaks)
{
    // With the frame suppressed, the header and the declarations are left out; the guards put the
    // old flags back on leaving the method.
    auto frame = assign_for_scope(suppress_frame_, true);
    auto breaks = assign_for_scope(line_breaks_, line_breaks);
    print(out, term);
}

void SmtLibTermPrinter::print_list(std::ostream &out, const TermList &terms) { print_list(out, terms, {}); }

void SmtLibTermPrinter::print_list(std::ostream &out, const TermList &terms, const TermList &declared)
{
    begin_job(out, terms, declared);
    std::unordered_map<Term *, std::string> defs;
    for (Term *t : terms) {
        // The returned texts are dropped: the call is made for the definitions it writes, so a
        // term that gets no name leaves no trace. The formula closing the output is just true.
        term_text(out, t, defs);
    }
    print_root(out, "true", nullptr);
    end_definitions(out);
    end_formula(out);
}

// Writes a term in full, putting in a name for each argument found in defs. The term itself is not
// looked up, so the body of a binding is spelled out even though it is about to get a name. An
// unnamed subterm is written again at each use.
void SmtLibTermPrinter::print_body(std::ostream &out, Term *term, const std::unordered_map<Term *, std::string> &defs)
{
    // An explicit stack of pending texts keeps deep terms off the call stack.
    struct Frame {
        Term *t;
        // Index of the argument to write next.
        unsigned next;
    };
    std::vector<Frame> stack{{term, 0}};
    // a congruence a = b modulo m is printed as m dividing a - b, as in
    // print_application
    auto congruence = [&](Term *t) { return mgr_.get_decl_tag(t->decl) == INT_MOD_CONGR; };
    auto open = [&](Term *t) {
        out << (t->get_arity() ? "(" : "") << symbol_text(t->decl) << (congruence(t) ? " (-" : "");
    };
    open(term);
    while (!stack.empty()) {
        // The reference is valid only until the push at the end of the loop body, which may move
        // the frames, so next is advanced before that and f is not used after it.
        Frame &f = stack.back();
        if (f.next == f.t->get_arity()) {
            if (f.t->get_arity()) {
                out << (congruence(f.t) ? "))" : ")");
            }
            stack.pop_back();
            continue;
        }
        Term *a = f.t->args[f.next++];
        out << " ";
        auto named = defs.find(a);
        if (named != defs.end()) {
            out << named->second;
            continue;
        }
        open(a);
        stack.push_back({a, 0});
    }
}

// Writes the term with let bindings for the repeated applications if share is set, and fully
// expanded otherwise. For p(g(x)) and q(g(x)) under one conjunction, g(x) is bound once and both
// places use its name.
void SmtLibTermPrinter::print_formula(std::ostream &out, Term *term, bool share)
{
    std::unordered_map<Term *, std::string> defs;
    if (share) {
        std::unordered_map<Term *, unsigned> count;
        // Counts uses by argument position, with each distinct parent visited once: f(g(x), g(x))
        // alone gives g(x) two uses. Terms without arguments are counted but not bound, as a name
        // would save nothing.
        walk_post(term, [&](Term *t) {
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                ++count[t->args[i]];
            }
        });
        TermList shared;
        for (auto &c : count) {
            if (c.second > 1 && c.first->get_arity() > 0) {
                shared.push_back(c.first);
            }
        }
        // Sorting by id makes the output independent of the hash map's order. A body can use only
        // names bound before it; a shared subterm sorted later than its user would be written out
        // there in full.
        std::sort(shared.begin(), shared.end(), [](Term *a, Term *b) { return a->id < b->id; });
        std::string name;
        for (Term *t : shared) {
            make_def_name(t, name);
            open_definition(out, name, t);
            print_body(out, t, defs);
            close_definition(out, t);
            // Entered after the body is written, since a let binding cannot refer to itself.
            defs[t] = name;
        }
    }
    print_body(out, term, defs);
    end_formula(out);
}

// ---- SMT-LIB 2 --------------------------------------------------------------------

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager &mgr, const PrinterSettings *settings, const std::string &logic,
                                       const std::string &status, bool use_defines, const Annotations *annotations)
    : SmtLibTermPrinter(false, mgr, settings, logic, status), annotations_(annotations)
{
    use_defines_ = use_defines;
}

// Unlike the base version, this also names an annotated constant, so that its annotation is
// written once, in the definition, and not at each use.
void SmtLib2TermPrinter::make_def_name(Term *term, std::string &name)
{
    bool annotated = annotations_ && annotations_->count(term);
    if (term->get_arity() == 0 && !annotated) {
        name.clear();
        return;
    }
    name = ".def_" + std::to_string(term->id);
    while (mgr_.get_signature().find_symbol(name.c_str())) {
        name += "_";
    }
}

void SmtLib2TermPrinter::print_application(std::ostream &out, Term *term, const std::vector<std::string> &args)
{
    auto it = annotations_ ? annotations_->find(term) : Annotations::const_iterator();
    // The null test must come first, as without a map the iterator belongs to no container and may
    // not be compared.
    if (!annotations_ || it == annotations_->end()) {
        SmtLibTermPrinter::print_application(out, term, args);
        return;
    }
    out << "(! ";
    SmtLibTermPrinter::print_application(out, term, args);
    for (auto &[keyword, value] : it->second) {
        // The rfind call tests whether the keyword starts with a colon and adds one if not, so
        // weight and :weight print alike.
        out << " " << (keyword.rfind(':', 0) == 0 ? "" : ":") << keyword << " " << value;
    }
    out << ")";
}

void SmtLib2TermPrinter::begin_formula(std::ostream &out)
{
    if (use_defines_) {
        return;
    }
    SmtLibTermPrinter::begin_formula(out);
}

void SmtLib2TermPrinter::open_definition(std::ostream &out, const std::string &name, Term *term)
{
    if (!define_form()) {
        SmtLibTermPrinter::open_definition(out, name, term);
        return;
    }
    // A define-fun is complete in itself, so open_lets_ is not raised and end_formula owes nothing
    // for it. A sum of sort Int gives, for example, (define-fun .def_7 () Int (+ x y)).
    out << "(define-fun " << name << " () " << sort_text(term->get_type()) << " ";
}

void SmtLib2TermPrinter::close_definition(std::ostream &out, Term *term)
{
    if (!define_form()) {
        SmtLibTermPrinter::close_definition(out, term);
        return;
    }
    out << ")\n";
}

void SmtLib2TermPrinter::print_root(std::ostream &out, const std::string &text, Term *term)
{
    // Definitions are top-level commands and cannot stand inside an assert, so it opens only now
    // that they have been written. end_formula closes it.
    if (define_form()) {
        out << (annotation_.empty() ? "(assert " : "(assert (! ");
    }
    SmtLibTermPrinter::print_root(out, text, term);
}

void SmtLib2TermPrinter::end_formula(std::ostream &out) { SmtLibTermPrinter::end_formula(out); }

void SmtLib2TermPrinter::print_formula(std::ostream &out, Term *term, bool share)
{
    auto frame = assign_for_scope(suppress_frame_, true);
    // Without line breaks, let bindings are separated by spaces and no newline follows the
    // formula.
    auto breaks = assign_for_scope(line_breaks_, false);
    SmtLibTermPrinter::print_formula(out, term, share);
}

// Prints a single assertion without header or declarations, which the caller has to supply before
// it. A non-empty annotation is attached to the asserted formula through the (! form.
void SmtLib2TermPrinter::print_assertion(std::ostream &out, Term *term, const std::string &annotation)
{
    auto frame = assign_for_scope(suppress_frame_, true);
    auto force = assign_for_scope(force_frame_, true);
    auto restore = assign_for_scope(annotation_, annotation);
    // A let name ends with its assertion, so the names must be forgotten before the next one.
    // Names made by define-fun stay known in the script, and keeping them lets later assertions
    // refer to earlier definitions.
    if (!use_defines_) {
        definitions_.clear();
    }
    begin_formula(out);
    std::string text = term_text(out, term, definitions_);
    print_root(out, text, term);
    end_formula(out);
}

} // namespace qsol
