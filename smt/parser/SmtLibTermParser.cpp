// The SMT-LIB term-building context: scopes, definitions, bound variables,
// identifier resolution and literals.
#include "smt/parser/SmtLibTermParser.h"

#include "smt/utils/IEEEFloat.h"

#include <climits>

namespace qsol {

namespace {

// Turns SMT-LIB names, indices and literals into terms of the term manager, and keeps the state
// that gives names their meaning. A caller opens a scope, binds names in it, builds terms through
// make_term and closes the scope again. Scoped names are stored twice, as a stack of terms per
// name in bindings_ and in binding order in scope_names_, so push_scope, bind_symbol and pop_scope
// must keep the two in step. Failures are thrown as ParserInterface::error, and scopes left open
// by one stay open until close_scopes runs.
std::string quoted(const std::string &name) { return std::string("`").append(name).append("'"); }

} // namespace

ParserInterface::error::~error() = default;
ParserInterface::~ParserInterface() = default;
std::string ParserInterface::get_logic() { return std::string(); }
std::int32_t ParserInterface::get_status() { return 0; }

SmtLib2AbstractParser::~SmtLib2AbstractParser() = default;

// The text is either the shared token buffer, which is merely marked as no longer in use, or a
// separate heap block that goes back through std::free. The pointer comparison decides which, so
// the buffer itself never reaches free here. Null is ignored.
void SmtLib2AbstractParser::release_text(char *text)
{
    if (!text) {
        return;
    }
    if (text == token_buffer.text) {
        token_buffer.in_use = 0;
    } else {
        std::free(text);
    }
}

SmtLibTermParser::SymbolHandler::~SymbolHandler() = default;

// The base versions of apply and apply_indexed return null, which make_term reports as an unknown
// symbol. An operator therefore overrides just the forms it supports.
Term *SmtLibTermParser::SymbolHandler::apply(TermManager &, const std::string &, Type *, const TermList &)
{
    return nullptr;
}

Term *SmtLibTermParser::SymbolHandler::apply_indexed(TermManager &, const std::string &, Type *, const NumberList &,
                                                     const TermList &)
{
    return nullptr;
}

// With exact set, the number of arguments must equal count; otherwise count is a lower limit, so a
// count of 2 also accepts three or four arguments.
void SmtLibTermParser::SymbolHandler::check_arity(const std::string &name, unsigned count, const TermList &args,
                                                  bool exact)
{
    std::size_t given = args.size();
    if (exact ? given != count : given < count) {
        raise_error("ERROR: " + name + " takes " + (exact ? "exactly " : "at least ") + std::to_string(count) +
                    " arguments (" + std::to_string(given) + " given)");
    }
}

void SmtLibTermParser::SymbolHandler::check_index_arity(const std::string &name, unsigned count,
                                                        const NumberList &indices)
{
    if (indices.size() != count) {
        raise_error("ERROR: " + name + " takes exactly " + std::to_string(count) + " index arguments (" +
                    std::to_string(indices.size()) + " given)");
    }
}

// The index i is used without a range check, so check_index_arity has to run first. Fractions,
// values that do not fit a long and values outside the signed 32-bit range raise an error, which
// is why the final cast cannot lose bits.
std::int32_t SmtLibTermParser::SymbolHandler::get_index_value(const std::string &name, const NumberList &indices,
                                                              unsigned i)
{
    const Number &v = indices[i];
    long k = 0;
    if (!v.is_integer() || !v.get_int(k) || k < INT32_MIN || k > INT32_MAX) {
        raise_error("ERROR: " + std::to_string(i) + "-th index value of " + name + " must be a native integer (" +
                    v.to_str() + " given)");
    }
    return static_cast<std::int32_t>(k);
}

// The predefined names go through define_with_params, so construction raises an error if the
// manager's signature already declares one of them. The long and short spellings of a rounding
// mode share one term. In SMT-LIB 1 mode just bit0 and bit1 are defined, and the rounding names
// stay free.
SmtLibTermParser::SmtLibTermParser(TermManager &mgr, bool smtlib1) : mgr_(mgr)
{
    register_handlers(smtlib1);
    Term *bit0 = mgr_.make_bv_number(Number(0L), 1);
    Term *bit1 = mgr_.make_bv_number(Number(1L), 1);
    Term *rne = mgr_.make_round_nearest_even();
    Term *rtz = mgr_.make_round_toward_zero();
    Term *rtp = mgr_.make_round_toward_positive();
    Term *rtn = mgr_.make_round_toward_negative();
    const TermList none;
    if (smtlib1) {
        define_with_params("bit0", none, bit0);
        define_with_params("bit1", none, bit1);
        return;
    }
    define_with_params("roundNearestTiesToEven", none, rne);
    define_with_params("RNE", none, rne);
    define_with_params("roundTowardZero", none, rtz);
    define_with_params("RTZ", none, rtz);
    define_with_params("roundTowardPositive", none, rtp);
    define_with_params("RTP", none, rtp);
    define_with_params("roundTowardNegative", none, rtn);
    define_with_params("RTN", none, rtn);
    Term *rna = mgr_.make_round_nearest_away();
    define_with_params("roundNearestTiesToAway", none, rna);
    define_with_params("RNA", none, rna);
}

SmtLibTermParser::~SmtLibTermParser() = default;

void SmtLibTermParser::raise_error(const std::string &message) { throw ParserInterface::error(message); }

// Takes ownership of the handler. Adding a second handler under the same name destroys the first.
void SmtLibTermParser::add_handler(const std::string &name, SymbolHandler *h) { handlers_[name].reset(h); }

// A scope starts with a marker entry that has an empty name. The flag in is_marker_ tells it apart
// from a binding, so both vectors must grow and shrink together.
void SmtLibTermParser::push_scope()
{
    scope_names_.emplace_back();
    is_marker_.push_back(true);
}

// A binding shadows declared and defined names of the same spelling (a let
// as well as a binder): inside its scope the name is the bound term.
void SmtLibTermParser::bind_symbol(const std::string &name, Term *term, bool)
{
    if (scope_names_.empty()) {
        raise_error("parse error");
    }
    // The search for a duplicate stops at the nearest marker. Binding x twice in one scope is an
    // error, while an inner scope may bind x again and hide the outer one.
    for (std::size_t i = scope_names_.size(); i-- > 0 && !is_marker_[i];) {
        if (scope_names_[i] == name) {
            raise_error("symbol " + quoted(name) + " already defined");
        }
    }
    scope_names_.push_back(name);
    is_marker_.push_back(false);
    bindings_[name].push_back(term);
}

// Removes bindings from the newest back to the nearest marker, and the marker too. With no scope
// open it does nothing.
void SmtLibTermParser::pop_scope(bool binder)
{
    while (!scope_names_.empty()) {
        bool marker = is_marker_.back();
        std::string name = std::move(scope_names_.back());
        scope_names_.pop_back();
        is_marker_.pop_back();
        if (marker) {
            return;
        }
        auto it = bindings_.find(name);
        Term *t = it->second.back();
        it->second.pop_back();
        // An emptied stack is erased because lookup calls back() on whatever it finds, and because
        // an empty bindings_ lets lookup skip the search.
        if (it->second.empty()) {
            bindings_.erase(it);
        }
        // Just variables from the make_bound_var pool may be reused, and only when a binder scope
        // closes. A let can bind a name to such a variable while the binder that owns it is still
        // open, so recycling it there would hand out a variable still in use.
        if (binder && t->get_arity() == 0 && t->decl->name[0] == '\'' && bound_vars_.count(t)) {
            recycled_.push_back(t);
        }
    }
}

// Passes false, so variables of abandoned binders are not recycled. They remain in bound_vars_ and
// are still reported by collect_terms.
void SmtLibTermParser::close_scopes()
{
    while (!scope_names_.empty()) {
        pop_scope(false);
    }
}

Term *SmtLibTermParser::lookup(const std::string &name, const TermList **params) const
{
    if (params) {
        *params = nullptr;
    }
    // A scoped binding returns with params still null, even if a definition of the same name has
    // parameters. make_term relies on this to treat the bound term as complete.
    if (!bindings_.empty()) {
        auto b = bindings_.find(name);
        if (b != bindings_.end()) {
            return b->second.back();
        }
    }
    auto d = definitions_.find(name);
    if (d == definitions_.end()) {
        return nullptr;
    }
    if (params && d->second.has_params) {
        *params = &d->second.params;
    }
    return d->second.body;
}

Decl *SmtLibTermParser::find_declared(const std::string &name) const
{
    // An entry that holds null ends the search here: the name then counts as undeclared even
    // though the signature may still know that spelling.
    if (!declared_.empty()) {
        auto it = declared_.find(name);
        if (it != declared_.end()) {
            return it->second;
        }
    }
    return mgr_.get_signature().find_symbol(name.c_str());
}

// lookup covers scoped bindings as well, so a definition is also refused while a let or binder of
// the same name is open.
void SmtLibTermParser::check_not_defined(const std::string &name) const
{
    if (find_declared(name) || lookup(name)) {
        raise_error("symbol " + quoted(name) + " already defined");
    }
}

// Leaves has_params false, so make_term returns the body as it is and rejects arguments.
// define_with_params sets the flag even for an empty list, which sends uses of the name through
// substitution.
void SmtLibTermParser::define(const std::string &name, Term *term)
{
    check_not_defined(name);
    definitions_[name].body = term;
}

void SmtLibTermParser::define_with_params(const std::string &name, const TermList &params, Term *body)
{
    check_not_defined(name);
    Definition &d = definitions_[name];
    d.body = body;
    d.has_params = true;
    d.params = params;
}

void SmtLibTermParser::undefine(const std::string &name)
{
    if (!definitions_.erase(name)) {
        raise_error("symbol " + quoted(name) + " is not defined");
    }
}

// Reuses a released variable of the same sort before making a new one. The slot is filled with the
// last entry, since the order of recycled_ does not matter. A reused variable is still in
// bound_vars_, so pop_scope can recycle it again.
Term *SmtLibTermParser::make_bound_var(Type *sort)
{
    for (std::size_t i = 0; i < recycled_.size(); ++i) {
        if (recycled_[i]->get_type() == sort) {
            Term *v = recycled_[i];
            recycled_[i] = recycled_.back();
            recycled_.pop_back();
            return v;
        }
    }
    Term *v = mgr_.make_variable(sort);
    bound_vars_.insert(v);
    return v;
}

void SmtLibTermParser::check_sort(const std::string &name, Term *t, Type *sort) const
{
    if (sort && t->get_type() != sort) {
        raise_error("bad type requested for symbol " + quoted(name));
    }
}

// A null sort means that no particular result sort was requested. An identifier with indices never
// reaches bindings, definitions or declarations: that branch either returns a term or raises an
// error.
Term *SmtLibTermParser::make_term(const std::string &name, Type *sort, const NumberList &indices,
                                  const TermList &args)
{
    if (!indices.empty()) {
        auto h = handlers_.find(name);
        if (h != handlers_.end()) {
            Term *r = h->second->apply_indexed(mgr_, name, sort, indices, args);
            if (!r) {
                raise_error("unknown indexed symbol: " + name);
            }
            return r;
        }
        // Reads bit-vector literals: (_ bv5 8) has the digits "5" after the prefix and width 8. A
        // width of 0 falls through to the unknown symbol error, while one above max_word_width,
        // such as 16777217, gets the more precise message of word_width.
        if (args.empty() && indices.size() == 1 && name.size() >= 2 && name.compare(0, 2, "bv") == 0) {
            long w = 0;
            const Number &idx = indices[0];
            if (idx.is_integer() && idx.get_int(w) && w > 0 && w <= INT32_MAX) {
                const unsigned width = word_width(std::string("(_ ").append(name).append(" ...)"), w);
                try {
                    return make_bv_number(name.substr(2), width, 10);
                } catch (const ParserInterface::error &) {
                    throw;
                } catch (const Exception &e) {
                    // a value out of the width's range: the message names the literal
                    raise_error("(_ " + name + " " + std::to_string(w) +
                                ") is not a literal of its width: " + e.message());
                }
            }
        }
        raise_error("unknown indexed symbol: " + name);
    }
    const TermList *params = nullptr;
    if (Term *t = lookup(name, &params)) {
        check_sort(name, t, sort);
        if (params) {
            // Cached results hold for one argument list only, and entries from an earlier call
            // would bring in that call's arguments. Clearing beforehand also covers an earlier
            // substitution that ended in an exception.
            subst_cache_.clear();
            Term *r = mgr_.substitute_pairs(t, *params, args, subst_cache_, false);
            subst_cache_.clear();
            return r;
        }
        if (!args.empty()) {
            raise_error("wrong number of arguments for symbol " + quoted(name));
        }
        return t;
    }
    Decl *d = find_declared(name);
    if (args.empty()) {
        if (d) {
            if (sort && decl_result_type(d) != sort) {
                raise_error("bad type requested for symbol " + quoted(name));
            }
            if (d->get_arity() != 0) {
                raise_error("symbol " + quoted(name) + " has non-zero arity");
            }
            return mgr_.make_constant(d);
        }
        if (name == "true") {
            return mgr_.make_true();
        }
        if (name == "false") {
            return mgr_.make_false();
        }
        raise_error("unknown symbol: " + name);
    }
    if (d) {
        if (sort && decl_result_type(d) != sort) {
            raise_error("bad type requested for symbol " + quoted(name));
        }
        TermList a = args;
        return mgr_.make_uninterpreted_function(d, a);
    }
    auto h = handlers_.find(name);
    if (h == handlers_.end()) {
        raise_error("unknown symbol: " + name);
    }
    Term *r = h->second->apply(mgr_, name, sort, args);
    if (!r) {
        raise_error("unknown symbol: " + name);
    }
    return r;
}

Term *SmtLibTermParser::make_number(const std::string &text, unsigned base)
{
    if (base != 10) {
        raise_error("only base-10 numbers implemented");
    }
    return mgr_.make_number(Number::from_str(text));
}

unsigned SmtLibTermParser::word_width(const std::string &what, long w)
{
    if (w < 1 || w > max_word_width) {
        raise_error(std::string("ERROR: the width of ")
                        .append(what)
                        .append(" must be between 1 and ")
                        .append(std::to_string(max_word_width))
                        .append(" (")
                        .append(std::to_string(w))
                        .append(" given)"));
    }
    return static_cast<unsigned>(w);
}

void SmtLibTermParser::check_fp_format(const std::string &what, long eb, long sb)
{
    // For example, 8 exponent and 24 significand bits pass with 32 bits in all, while 1 and 24
    // fail on the exponent.
    if (eb < 2 || sb < 2 || eb > 60 || eb + sb > max_word_width) {
        raise_error(std::string("ERROR: ")
                        .append(what)
                        .append(" needs 2 to 60 exponent bits and at least 2 significand bits, at most ")
                        .append(std::to_string(max_word_width))
                        .append(" in all (")
                        .append(std::to_string(eb))
                        .append(" and ")
                        .append(std::to_string(sb))
                        .append(" given)"));
    }
}

Term *SmtLibTermParser::make_bv_number(const std::string &digits, unsigned width, unsigned base)
{
    Number v(0L);
    std::size_t n = digits.size();
    switch (base) {
    case 10:
        v = Number::from_str(digits);
        break;
    case 16:
        for (std::size_t i = 0; i < n; ++i) {
            char c = digits[i];
            long d = 0;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            } else {
                raise_error("bad value for number in base 16: " + digits);
            }
            // The digit at position i weighs 16 to the power n - 1 - i, so "1F" gives 1 * 16 + 15
            // = 31. An empty digit string yields 0 in bases 16 and 2, as the loops do not run.
            Number digit = Number::power_of_two(static_cast<unsigned>(4 * (n - 1 - i)));
            digit *= Number(d);
            v += digit;
        }
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i) {
            if (digits[i] == '1') {
                v += Number::power_of_two(static_cast<unsigned>(n - 1 - i));
            } else if (digits[i] != '0') {
                raise_error("bad value for number in base 2: " + digits);
            }
        }
        break;
    default:
        raise_error("unsupported base for number: " + std::to_string(base));
    }
    return mgr_.make_bv_number(v, width);
}

Term *SmtLibTermParser::make_fp_zero(TermManager &mgr, Type *sort, bool negative)
{
    unsigned e = 0;
    unsigned s = 0;
    if (!mgr.is_fp_type(sort, &e, &s)) {
        raise_error("ERROR: FP term expected");
    }
    Number bits(0L);
    // The sign is bit e + s, just above the exponent and significand bits. With e = 8 and s = 23
    // negative zero is 2^31, while positive zero has no bit set.
    if (negative) {
        bits = Number::power_of_two(e + s);
    }
    return mgr.make_fp_number(bits, e, s);
}

// Appends to out without clearing it, and duplicates occur: a recycled variable is also in
// bound_vars_, and a body defined under two names is listed for both.
void SmtLibTermParser::collect_terms(TermList &out) const
{
    out.insert(out.end(), bound_vars_.begin(), bound_vars_.end());
    out.insert(out.end(), recycled_.begin(), recycled_.end());
    for (auto &b : bindings_) {
        out.insert(out.end(), b.second.begin(), b.second.end());
    }
    for (auto &d : definitions_) {
        out.push_back(d.second.body);
    }
    for (auto &d : definitions_) {
        if (d.second.has_params) {
            out.insert(out.end(), d.second.params.begin(), d.second.params.end());
        }
    }
}

} // namespace qsol
