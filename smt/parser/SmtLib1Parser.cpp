// The SMT-LIB 1.2 benchmark parser: sorts, declarations, assumptions, the
// formula, the logic and the status; terms through the term builder in its
// SMT-LIB 1 mode.
#include "smt/parser/SmtLib1Parser.h"
#include "smt/utils/ScopeExit.h"

#include "smtlib1_grammar.hpp"

namespace qsol {

// Builds one formula from a benchmark while the grammar calls back into this object. parse resets
// the state, sets up a scanner and runs the grammar; the callbacks fill sorts_, assumptions_,
// formula_, logic_ and status_, and parse finally joins the formula with the assumptions. Terms
// and scopes are delegated to term_parser_ through located, which turns its exceptions into parser
// errors carrying the current line.
SmtLib1Parser::SmtLib1Parser(TermManager &mgr)
    : mgr_(mgr), term_parser_(std::make_unique<SmtLibTermParser>(mgr, true))
{
    reset();
}

SmtLib1Parser::~SmtLib1Parser() = default;

// The names entered here count as declared, so declare_sort rejects a benchmark that declares Int,
// Real, Array or U itself.
void SmtLib1Parser::reset()
{
    formula_ = nullptr;
    assumptions_.clear();
    logic_.clear();
    status_ = 0;
    sorts_.clear();
    sorts_["Int"] = mgr_.get_int_type();
    sorts_["Real"] = mgr_.get_real_type();
    sorts_["Array"] = mgr_.get_array_type(mgr_.get_int_type(), mgr_.get_int_type());
    sorts_["U"] = mgr_.get_type_by_name("U", false);
}

// Always throws. The line is added only while parse has a scanner open.
void SmtLib1Parser::error(const std::string &message)
{
    std::string text = message;
    if (scanner_) {
        text.append(" (line: ").append(std::to_string(qsol_smtlib1_parser_get_lineno(scanner_))).append(")");
    }
    throw ParserInterface::error(text);
}

Term *SmtLib1Parser::parse(std::istream &in)
{
    reset();
    void *scanner = nullptr;
    if (qsol_smtlib1_parser_lex_init(&scanner) != 0) {
        throw std::bad_alloc();
    }
    qsol_smtlib1_parser_set_extra(&in, scanner);
    scanner_ = scanner;
    // Callbacks throw out of grammar.parse, so the scanner is released by scope. The grammar
    // object is declared later and therefore destroyed first, while the scanner it uses still
    // exists.
    ScopeExit destroy_scanner([this] {
        qsol_smtlib1_parser_lex_destroy(scanner_);
        scanner_ = nullptr;
    });
    smtlib1::Grammar grammar(scanner_, this);
    grammar.parse();
    // A benchmark without a formula counts as true. With formula f and assumptions a and b the
    // result is and(and(f, a), b).
    Term *r = formula_ ? formula_ : mgr_.make_true();
    for (Term *a : assumptions_) {
        r = mgr_.make_and(r, a);
    }
    return r;
}

template <class F> auto SmtLib1Parser::located(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const Exception &e) {
        // error does not return, so no path leaves this function without a value.
        error(e.what());
    }
}

void SmtLib1Parser::set_logic(const std::string &name)
{
    logic_ = name;
    // This logic works over its own sorts, so Array is redefined from integers to Index and
    // Element. Sorts looked up before this call keep the earlier meaning.
    if (name == "QF_AX") {
        Type *index = mgr_.get_type_by_name("Index", false);
        Type *element = mgr_.get_type_by_name("Element", false);
        sorts_["Index"] = index;
        sorts_["Element"] = element;
        sorts_["Array"] = mgr_.get_array_type(index, element);
    }
}

void SmtLib1Parser::set_status(const std::string &name)
{
    if (name == "unsat") {
        status_ = 1;
    } else if (name == "sat") {
        status_ = 2;
    } else if (name == "unknown") {
        status_ = 0;
    } else {
        error("unrecognized status: " + name);
    }
}

void SmtLib1Parser::add_assumption(Term *term)
{
    if (term->get_type() != mgr_.get_bool_type()) {
        error("assumptions must be predicates (term: " + term_repr_short(term) + ")");
    }
    assumptions_.push_back(term);
}

void SmtLib1Parser::set_formula(Term *term)
{
    // A null formula_ means that none was seen yet, which is why reset has to clear it between
    // inputs.
    if (formula_) {
        error("only one :formula section can be present");
    }
    if (term->get_type() != mgr_.get_bool_type()) {
        error("formula must be a predicate (term: " + term_repr_short(term) + ")");
    }
    formula_ = term;
}

void SmtLib1Parser::declare_sort(const std::string &name)
{
    if (sorts_.count(name)) {
        error("a sort with name `" + name + "' is already present");
    }
    sorts_[name] = mgr_.get_type_by_name(name, false);
}

Type *SmtLib1Parser::get_sort(const std::string &name)
{
    auto it = sorts_.find(name);
    if (it == sorts_.end()) {
        error("unknown sort: " + name);
    }
    return it->second;
}

Type *SmtLib1Parser::make_bv_sort(const std::string &name, unsigned width)
{
    if (name != "BitVec") {
        error("only BitVec sort can have a width");
    }
    return mgr_.get_bv_type(width);
}

// The first width is the index and the second the element: Array[32:8] maps 32-bit vectors to
// 8-bit vectors.
Type *SmtLib1Parser::make_array_sort(const std::string &name, unsigned width1, unsigned width2)
{
    if (name != "Array") {
        error("only Array sort can have [w1:w2] widths");
    }
    return mgr_.get_array_type(mgr_.get_bv_type(width1), mgr_.get_bv_type(width2));
}

// The last type is the result and those before it are the arguments: U, U, Bool gives a binary
// predicate over U. A single type is returned as it is, for a constant.
Type *SmtLib1Parser::make_function_sort(const TypeList &types)
{
    if (types.empty()) {
        error("parse error");
    }
    if (types.size() == 1) {
        return types[0];
    }
    TypeList args(types.begin(), types.end() - 1);
    return mgr_.get_function_type(args, types.back());
}

void SmtLib1Parser::declare_symbol(const std::string &name, Type *type) { mgr_.make_symbol(name, type); }

Term *SmtLib1Parser::make_term(const std::string &name, const NumberList &indices, const TermList &args)
{
    // No sort is passed along; the null stands in its place.
    return located([&] { return term_parser_->make_term(name, nullptr, indices, args); });
}

Term *SmtLib1Parser::make_number(const std::string &text)
{
    return located([&] { return term_parser_->make_number(text, 10); });
}

Term *SmtLib1Parser::make_bv_number(const std::string &digits, unsigned width, unsigned base)
{
    return located([&] { return term_parser_->make_bv_number(digits, width, base); });
}

// The bindings live in term_parser_, so each scope closed here must match what bind_symbol put
// there. The 0 only gives located something to return.
void SmtLib1Parser::pop_scope()
{
    located([&] {
        term_parser_->pop_scope(false);
        return 0;
    });
}

void SmtLib1Parser::bind_symbol(const std::string &name, Term *term)
{
    located([&] {
        term_parser_->bind_symbol(name, term, false);
        return 0;
    });
}

} // namespace qsol
