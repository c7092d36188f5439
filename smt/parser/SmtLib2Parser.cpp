// The SMT-LIB 2 script parser: the script loop, sorts, declarations,
// definitions, annotations and the command policy.
#include "smt/parser/SmtLib2Parser.h"

#include "smt/parser/SmtLib2Scanner.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol {

SmtLib2Parser::SmtLib2Parser(TermManager &mgr, bool keep_named)
    : mgr_(mgr), term_parser_(std::make_unique<SmtLibTermParser>(mgr, false)), keep_named_(keep_named)
{
    // make_sort looks in this table before script definitions, so these names cannot be redefined
    // by a script.
    sort_names_["Bool"] = mgr_.get_bool_type();
    sort_names_["Int"] = mgr_.get_int_type();
    sort_names_["Real"] = mgr_.get_real_type();
    sort_names_["RoundingMode"] = mgr_.get_fprounding_type();
    // The second width leaves out the hidden bit: Float16 is (5, 10) here, and (_ FloatingPoint 5
    // 11) reaches the same type because make_indexed_sort subtracts one from its second index.
    sort_names_["Float16"] = mgr_.get_fp_type(5, 10);
    sort_names_["Float32"] = mgr_.get_fp_type(8, 23);
    sort_names_["Float64"] = mgr_.get_fp_type(11, 52);
    sort_names_["Float128"] = mgr_.get_fp_type(15, 112);
}

SmtLib2Parser::~SmtLib2Parser() = default;

// Needs a running parse, since the line comes from the live scanner; without one a plain
// std::exception is thrown and the message is dropped.
void SmtLib2Parser::raise_error(const ParserInterface::error &e)
{
    if (!scanner_) {
        throw std::exception();
    }
    int line = qsol_smtlib2_parser_get_lineno(scanner_) + first_line_ - 1;
    throw Exception(std::string(e.what()) + " (line: " + std::to_string(line) + ")");
}

// Runs the grammar one command at a time, with the hooks filling assertions_. The logic, sort
// definitions, annotations and named terms carry over from earlier parses; the assertions do not,
// so the returned reference shows new contents after the next call.
const TermList &SmtLib2Parser::parse_script(std::istream &in, int first_line)
{
    assertions_.clear();
    first_line_ = first_line;
    // Declared ahead of the scope guard, so it is still alive when the guard destroys the scanner
    // that was given its address.
    ScannerInput input;
    input.input = &in;
    input.token_buffer = &token_buffer;
    void *scanner = nullptr;
    if (qsol_smtlib2_parser_lex_init(&scanner) != 0) {
        throw std::bad_alloc();
    }
    qsol_smtlib2_parser_set_extra(&input, scanner);
    scanner_ = scanner;
    // Destroys the scanner and detaches it from the parser on every path,
    // and closes the scopes a failed command left open, so that its bindings
    // do not reach the next parse.
    ScopeExit destroy_scanner([this] {
        qsol_smtlib2_parser_lex_destroy(scanner_);
        scanner_ = nullptr;
        term_parser_->close_scopes();
    });
    // An exit command in an earlier parse must not stop this one.
    done_ = false;
    while (!input.end && !done_) {
        qsol_smtlib2_parser_parse(scanner_, this);
    }
    return assertions_;
}

// A lone assertion comes back as it is, not wrapped in a conjunction with true; a script without
// assertions gives true.
Term *SmtLib2Parser::parse(std::istream &in)
{
    const TermList &a = parse_script(in);
    if (a.size() == 1) {
        return a[0];
    }
    Term *r = mgr_.make_true();
    for (Term *t : a) {
        r = mgr_.make_and(r, t);
    }
    return r;
}

// The list is not cleared between parses, so it also holds names from earlier ones. It stays empty
// unless the parser was built with keep_named.
const std::vector<std::pair<std::string, Term *>> &SmtLib2Parser::parse_named_terms(std::istream &in)
{
    parse_script(in);
    return named_terms_;
}

void SmtLib2Parser::set_logic(const std::string &name)
{
    if (!logic_settable_) {
        raise_error(ParserInterface::error("set-logic is invalid at this point"));
    }
    logic_settable_ = false;
    logic_ = name;
}

// Stands for parameter i, counted from 1, in the template of a parametric sort. The manager's flag
// has the opposite sense of create: false makes a missing sort, true only looks it up.
Type *SmtLib2Parser::placeholder(unsigned i, bool create)
{
    return mgr_.get_type_by_name(std::to_string(i), !create);
}

// Rebuilds a sort with the sorts in map replaced, children before parents, on an explicit stack so
// that deep nesting does not use up the call stack. With `Pair` declared at arity 2, the template
// [Pair, 1, 2] and the map {1: Int, 2: Bool} give [Pair, Int, Bool].
Type *SmtLib2Parser::instantiate(const SortDef &def, const std::unordered_map<Type *, Type *> &map)
{
    std::unordered_map<Type *, Type *> memo = map;
    std::vector<Type *> stack{def.body};
    while (!stack.empty()) {
        Type *t = stack.back();
        // Has to come before the simple-sort test: a placeholder is itself a simple sort and would
        // otherwise be mapped to itself. It also drops a component that was pushed twice, as in
        // (Pair S S).
        if (memo.count(t)) {
            stack.pop_back();
            continue;
        }
        if (t->is_simple()) {
            memo[t] = t;
            stack.pop_back();
            continue;
        }
        bool fn = mgr_.is_function_type(t);
        // Component 0 of a function type is neither an argument nor the result; the arguments
        // start at 1 and the result is last.
        std::size_t first = fn ? 1 : 0;
        TypeList images;
        bool missing = false;
        for (std::size_t i = first; i < t->get_num_components(); ++i) {
            Type *c = t->components[i];
            auto it = memo.find(c);
            if (it == memo.end()) {
                stack.push_back(c);
                missing = true;
            } else {
                images.push_back(it->second);
            }
        }
        // The sort stays on the stack below its missing components and is visited again once they
        // are in memo; the partial images are thrown away and collected afresh, which keeps them
        // in order.
        if (missing) {
            continue;
        }
        stack.pop_back();
        if (fn) {
            Type *result = images.back();
            images.pop_back();
            memo[t] = mgr_.get_function_type(images, result);
        } else {
            memo[t] = mgr_.get_compound_type(images);
        }
    }
    return memo[def.body];
}

void SmtLib2Parser::declare_sort(const std::string &name, unsigned arity)
{
    // each parameter position is a sort of its own: arities are kept small
    if (arity > kMaxSortArity) {
        raise_error(ParserInterface::error("the arity of sort " + name + " is above " +
                                           std::to_string(kMaxSortArity)));
    }
    Type *s = mgr_.get_type_by_name(name, false);
    if (arity == 0) {
        return;
    }
    // The simple sort of the name heads the template, so that instances of two constructors with
    // the same arguments remain different sorts.
    TypeList parts{s};
    for (unsigned i = 1; i <= arity; ++i) {
        parts.push_back(placeholder(i, true));
    }
    sort_defs_[name] = SortDef{mgr_.get_compound_type(parts), arity};
}

// Turns the body into a template over placeholders, the same form declare_sort stores, so
// make_parametric_sort treats both alike. For parameters (X Y) and body (Pair Y X) the template is
// [Pair, 2, 1], and the arguments Int Bool then give (Pair Bool Int).
void SmtLib2Parser::define_sort(const std::string &name, const TypeList &params, Type *body)
{
    mgr_.get_type_by_name(name, false);
    if (params.empty()) {
        sort_defs_[name] = SortDef{body, 0};
        return;
    }
    std::unordered_map<Type *, Type *> map;
    for (std::size_t i = 0; i < params.size(); ++i) {
        map[params[i]] = placeholder(static_cast<unsigned>(i + 1), true);
    }
    auto n = static_cast<unsigned>(params.size());
    Type *tmpl = instantiate(SortDef{body, n}, map);
    sort_defs_[name] = SortDef{tmpl, n};
    // The parameter names were sorts just for reading the body. They are forgotten after the
    // template is built, because the body still refers to them until then.
    for (Type *p : params) {
        mgr_.forget_type(p);
    }
}

Decl *SmtLib2Parser::declare_fun(const std::string &name, Type *type)
{
    // The sort hooks return null for an unknown sort instead of raising an error, so that the
    // message can name the symbol being declared.
    if (!type) {
        raise_error(ParserInterface::error("unknown sort in the declaration of " + name));
    }
    return mgr_.make_symbol(name, type);
}

void SmtLib2Parser::define_fun(const std::string &name, Type *, Term *term) { term_parser_->define(name, term); }

void SmtLib2Parser::define_fun_with_params(const std::string &name, const TermList &params, Type *sort, Term *body)
{
    if (params.empty()) {
        // A virtual call on purpose: SmtLib2Script records parameterless definitions in its
        // define_fun override and skips them in its define_fun_with_params.
        define_fun(name, sort, body);
        return;
    }
    term_parser_->define_with_params(name, params, body);
}

void SmtLib2Parser::push(std::int32_t) { raise_error(ParserInterface::error("unsupported command: push")); }

void SmtLib2Parser::pop(std::int32_t) { raise_error(ParserInterface::error("unsupported command: pop")); }

void SmtLib2Parser::require_formula(Term *term)
{
    if (term->get_type() != mgr_.get_bool_type()) {
        raise_error(ParserInterface::error("the asserted term is not Boolean"));
    }
}

void SmtLib2Parser::assert_formula(Term *term)
{
    require_formula(term);
    assertions_.push_back(term);
}

// Takes effect when the current command's parse returns; parse_script then leaves the rest of the
// input unread.
void SmtLib2Parser::exit() { done_ = true; }

void SmtLib2Parser::generic_command(const std::string &name)
{
    raise_error(ParserInterface::error("unsupported command: " + name));
}

void SmtLib2Parser::generic_command_args(const std::string &name, const TextList &)
{
    raise_error(ParserInterface::error("unsupported command: " + name));
}

void SmtLib2Parser::syntax_error(const std::string &message) { raise_error(ParserInterface::error(message)); }

void SmtLib2Parser::push_scope(int) { term_parser_->push_scope(); }

// bind_symbol makes the same test on kind, and the two must agree for a scope to be closed the way
// its symbols were bound.
void SmtLib2Parser::pop_scope(int kind) { term_parser_->pop_scope(kind == 1); }

namespace {

// Whether a logic's only numbers are the integers: its arithmetic is integer
// difference logic or linear or non-linear integer arithmetic, without the
// reals beside them.
bool integer_logic(const std::string &logic)
{
    // Matches substrings: QF_LIA and QF_UFIDL count as integer logics, QF_LRA does not. With no
    // logic set the name is empty and the answer is false, so decimals and / are accepted.
    const bool integers = logic.find("IDL") != std::string::npos || logic.find("LIA") != std::string::npos ||
                          logic.find("NIA") != std::string::npos;
    return integers && logic.find("IRA") == std::string::npos;
}

} // namespace

Term *SmtLib2Parser::make_symbol_term(const std::string &name, Type *sort)
{
    // The symbol and application forms all end in the virtual make_indexed_application, so a
    // derived reader that overrides that one method sees them all.
    return make_indexed_application(name, sort, NumberList(), TermList());
}

Term *SmtLib2Parser::make_indexed_symbol_term(const std::string &name, Type *sort, const NumberList &indices)
{
    return make_indexed_application(name, sort, indices, TermList());
}

Term *SmtLib2Parser::make_application(const std::string &name, Type *sort, const TermList &args)
{
    return make_indexed_application(name, sort, NumberList(), args);
}

Term *SmtLib2Parser::make_indexed_application(const std::string &name, Type *sort, const NumberList &indices,
                                              const TermList &args)
{
    // Refuses just the built-in operator: a / that the script has bound, defined or declared
    // itself still goes through, whatever the logic.
    if (name == "/" && !args.empty() && integer_logic(logic_) && !term_parser_->lookup(name) &&
        !term_parser_->find_declared(name)) {
        raise_error(ParserInterface::error("/ is not an operator of the logic " + logic_));
    }
    return term_parser_->make_term(name, sort, indices, args);
}

Term *SmtLib2Parser::make_number(const std::string &text)
{
    if (text.find('.') != std::string::npos && integer_logic(logic_)) {
        raise_error(ParserInterface::error("the decimal " + text + " is not a term of the logic " + logic_));
    }
    return term_parser_->make_number(text, 10);
}

Term *SmtLib2Parser::make_bv_number(const std::string &digits, unsigned width, unsigned base)
{
    return term_parser_->make_bv_number(digits, width, base);
}

Term *SmtLib2Parser::make_bound_var(Type *sort)
{
    if (!sort) {
        raise_error(ParserInterface::error("unknown sort for a bound variable"));
    }
    return term_parser_->make_bound_var(sort);
}

Term *SmtLib2Parser::make_forall(const TermList &, Term *)
{
    raise_error(ParserInterface::error("unsupported command: forall"));
}

Term *SmtLib2Parser::make_exists(const TermList &, Term *)
{
    raise_error(ParserInterface::error("unsupported command: exists"));
}

// A :named attribute acts as a definition without parameters, made through the virtual define_fun
// so that a derived reader can track it. Giving the same name to the same term again is accepted
// and adds no second entry to named_terms_; a different term is an error.
void SmtLib2Parser::annotate_term(Term *term, const AnnotationList &attributes)
{
    for (const TermAnnotation &a : attributes) {
        if (a.first != ":named") {
            continue;
        }
        Term *found = term_parser_->lookup(a.second);
        if (!found) {
            define_fun(a.second, term->get_type(), term);
            if (keep_named_) {
                named_terms_.emplace_back(a.second, term);
            }
        } else if (found != term) {
            raise_error(ParserInterface::error("name `" + a.second + "' already used"));
        }
    }
    // Reached once all the names are accepted, so a refused name adds nothing here. Further
    // annotations of the same term are appended in reading order.
    AnnotationList &list = annotations_[term];
    list.insert(list.end(), attributes.begin(), attributes.end());
}

void SmtLib2Parser::bind_symbol(const std::string &name, Term *term, int kind)
{
    term_parser_->bind_symbol(name, term, kind == 1);
}

// Looks at built-in sorts, then script definitions, then the manager's sorts, and returns null for
// an unknown name. A definition must win over the manager, where define_sort also registers the
// name as a simple sort.
Type *SmtLib2Parser::make_sort(const std::string &name)
{
    auto b = sort_names_.find(name);
    if (b != sort_names_.end()) {
        return b->second;
    }
    auto d = sort_defs_.find(name);
    if (d != sort_defs_.end()) {
        if (d->second.arity != 0) {
            raise_error(ParserInterface::error("wrong number of parameters for sort " + name));
        }
        return d->second.body;
    }
    return mgr_.get_type_by_name(name, true);
}

Type *SmtLib2Parser::make_indexed_sort(const std::string &name, const std::vector<std::int32_t> &indices)
{
    // indices beyond 32 bits arrive clamped, and are refused as too large
    try {
        if (name == "BitVec" && indices.size() == 1) {
            return mgr_.get_bv_type(SmtLibTermParser::word_width("(_ BitVec ...)", indices[0]));
        }
        if (name == "FloatingPoint" && indices.size() == 2) {
            SmtLibTermParser::check_fp_format("(_ FloatingPoint ...)", indices[0], indices[1]);
            return mgr_.get_fp_type(static_cast<unsigned>(indices[0]), static_cast<unsigned>(indices[1] - 1));
        }
    } catch (const ParserInterface::error &e) {
        // The static checks know no line, so their errors are raised again here to gain one.
        raise_error(e);
    }
    // A known name with the wrong number of indices ends here too: (_ BitVec 8 8) reports "Unknown
    // indexed sort BitVec 8 8".
    std::string msg = "Unknown indexed sort " + name;
    for (std::int32_t i : indices) {
        msg.append(" ").append(std::to_string(i));
    }
    raise_error(ParserInterface::error(msg));
}

Type *SmtLib2Parser::make_parametric_sort(const std::string &name, const TypeList &sorts)
{
    if (sorts.empty()) {
        raise_error(ParserInterface::error("parse error"));
    }
    if (std::find(sorts.begin(), sorts.end(), nullptr) != sorts.end()) {
        return nullptr; // an unknown sort inside: the user of the sort says so
    }
    if (name == "Array") {
        if (sorts.size() != 2) {
            raise_error(ParserInterface::error("wrong number of parameters for sort Array"));
        }
        return mgr_.get_array_type(sorts[0], sorts[1]);
    }
    auto d = sort_defs_.find(name);
    if (d == sort_defs_.end()) {
        raise_error(ParserInterface::error("sort " + name + " is not parametric"));
    }
    if (d->second.arity != sorts.size()) {
        raise_error(ParserInterface::error("wrong number of parameters for sort " + name));
    }
    std::unordered_map<Type *, Type *> map;
    for (std::size_t i = 0; i < sorts.size(); ++i) {
        // A lookup is enough: the arity matches, and storing the definition already created
        // placeholders 1 to arity.
        map[placeholder(static_cast<unsigned>(i + 1), false)] = sorts[i];
    }
    return instantiate(d->second, map);
}

// The last sort is the result. A single sort is a constant's and is returned unchanged; Int Int
// Bool becomes a function from two Ints to Bool.
Type *SmtLib2Parser::make_function_type(const TypeList &sorts)
{
    if (sorts.empty()) {
        raise_error(ParserInterface::error("parse error"));
    }
    if (std::find(sorts.begin(), sorts.end(), nullptr) != sorts.end()) {
        return nullptr; // an unknown sort: the declaration says which
    }
    if (sorts.size() == 1) {
        return sorts[0];
    }
    TypeList args(sorts.begin(), sorts.end() - 1);
    return mgr_.get_function_type(args, sorts.back());
}

// Replaces the assertions instead of adding to them, so parse_script hands back exactly the listed
// terms. They need not be Boolean, which SmtLib2Script relies on to evaluate the terms of a
// get-value.
void SmtLib2Parser::internal_parse_terms(const TermList &terms) { assertions_ = terms; }

const AnnotationList *SmtLib2Parser::get_term_annotations(Term *term) const
{
    auto it = annotations_.find(term);
    return it == annotations_.end() ? nullptr : &it->second;
}

void SmtLib2Parser::get_annotated_terms(TermList &out) const
{
    out.clear();
    for (auto &a : annotations_) {
        out.push_back(a.first);
    }
    // The map is keyed by pointer and its order can change from run to run; sorting by id makes
    // the result repeatable.
    std::sort(out.begin(), out.end(), [](Term *a, Term *b) { return a->id < b->id; });
}

} // namespace qsol
