// The SMT-LIB 2 script runner: commands split at their top-level
// parentheses and parsed one by one, so an error in one command ends only
// that command.
#include "smt/parser/SmtLib2Script.h"

#include "smt/existelim/FormulaPasses.h"
#include "smt/existelim/ItpReducer.h"
#include "smt/theory/ProofManager.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <functional>
#include <sstream>
#include <unordered_set>

namespace qsol {

namespace {

// One top-level command of a script and the line it starts on.
struct Command {
    std::string text;
    int line = 1;
};

// Reads a script one command at a time: a parenthesised command, or a
// token that stands alone at the top level, with the line it starts on;
// the comments and white space between commands are skipped, and an
// unbalanced tail is a last command. Only the command being read is held,
// so the white space of a script costs no memory.
class CommandReader {
public:
    explicit CommandReader(std::istream &in) : buf_(in.rdbuf()) {}

    // The next command into `cur`; false at the end of the script.
    bool next(Command &cur)
    {
        cur.text.clear();
        int c = get();
        for (;; c = get()) {
            if (c == kEnd) {
                return false;
            }
            if (c == '\n') {
                ++line_;
            } else if (c == ';') {
                while ((c = get()) != kEnd && c != '\n') {
                }
                if (c == kEnd) {
                    return false;
                }
                ++line_;
            } else if (!std::isspace(c)) {
                break;
            }
        }
        cur.line = line_;
        if (c != '(' && c != ')') {
            // a token alone, an error of its own
            cur.text += static_cast<char>(c);
            if (c == '"' || c == '|') {
                literal(static_cast<char>(c), cur.text);
                return true;
            }
            for (int d = peek(); d != kEnd && !std::isspace(d) && !std::strchr("();\"|", d); d = peek()) {
                cur.text += static_cast<char>(get());
            }
            return true;
        }
        for (int depth = 0;; c = get()) {
            if (c == kEnd) {
                return true; // an unbalanced tail
            }
            cur.text += static_cast<char>(c);
            if (c == '\n') {
                ++line_;
            } else if (c == ';') {
                for (int d = peek(); d != kEnd && d != '\n'; d = peek()) {
                    cur.text += static_cast<char>(get());
                }
            } else if (c == '"' || c == '|') {
                literal(static_cast<char>(c), cur.text);
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth <= 0) {
                return true;
            }
        }
    }

private:
    static constexpr int kEnd = std::char_traits<char>::eof();
    int get() { return buf_ ? buf_->sbumpc() : kEnd; }
    int peek() { return buf_ ? buf_->sgetc() : kEnd; }

    // The rest of a string or quoted symbol opened by `close`; two double
    // quotes in a string stand for one.
    void literal(char close, std::string &text)
    {
        for (int d = get(); d != kEnd; d = get()) {
            text += static_cast<char>(d);
            if (d == '\n') {
                ++line_;
            }
            if (d == close) {
                if (close == '"' && peek() == '"') {
                    text += static_cast<char>(get());
                    continue;
                }
                return;
            }
        }
    }

    std::streambuf *buf_;
    int line_ = 1;
};

// The command word of a command's text: the symbol after its parenthesis.
std::string command_word(const std::string &text)
{
    std::size_t b = text.find_first_not_of(" \t\r\n(");
    if (b == std::string::npos) {
        return {};
    }
    std::size_t e = text.find_first_of(" \t\r\n()", b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The commands of this solver's own over one formula, answered with a formula.
constexpr const char *kBoolSimplify = "qsol-bool-simplify";
constexpr const char *kItpReduce = "qsol-itp-reduce";

// The texts of the items of the first list after the command word of a
// command's text: the assumptions of a check-sat-assuming as written.
std::vector<std::string> list_item_texts(const std::string &command)
{
    std::vector<std::string> out;
    const std::size_t word = command.find("check-sat-assum");
    std::size_t i = word == std::string::npos ? std::string::npos : command.find('(', word);
    if (i == std::string::npos) {
        return out;
    }
    int depth = 0;
    std::string cur;
    for (++i; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ';') {
            while (i < command.size() && command[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (depth == 0 && (c == ')' || std::isspace(static_cast<unsigned char>(c)))) {
            if (!cur.empty()) {
                out.push_back(cur);
                cur.clear();
            }
            if (c == ')') {
                break;
            }
            continue;
        }
        cur += c;
        if (c == '|' || c == '"') {
            while (i + 1 < command.size()) {
                cur += command[++i];
                if (command[i] == c) {
                    break;
                }
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return out;
}

std::string error_text(const std::string &msg)
{
    std::string s = "(error \"";
    for (char c : msg) {
        s += c;
        if (c == '"') {
            s += '"';
        }
    }
    return s + "\")";
}

} // namespace

SmtLib2Script::SmtLib2Script(Environment &env, std::ostream &out)
    : SmtLib2Parser(env.get_term_manager(), false), env_(env), out_(out),
      printer_(env.get_term_manager(), nullptr, "", "", false, nullptr)
{
}

void SmtLib2Script::run(std::istream &in)
{
    CommandReader reader(in);
    for (Command c; !exited_ && reader.next(c);) {
        run_command(c.text, c.line);
    }
}

void SmtLib2Script::run_command(const std::string &text, int line)
{
    // Messages carry the line numbers of the file.
    std::istringstream in(text);
    command_names_.clear();
    command_groups_.clear();
    const std::size_t names_at_start = names_.size();
    command_text_ = &text;
    ScopeExit current([this] { command_text_ = nullptr; });
    try {
        parse_script(in, line);
    } catch (const std::exception &e) {
        std::string msg = e.what();
        if (msg.find("(line: ") == std::string::npos) {
            msg += " (line: " + std::to_string(line) + ")";
        }
        out_ << error_text(msg) << "\n";
        pending_values_.clear();
        pending_formula_commands_.clear();
        // a refused command leaves the names as they were (a :named
        // annotation read before the error defined one)
        undo_names(names_at_start);
        return;
    }
    for (const TextList &texts : pending_values_) {
        if (!last_sat_) {
            out_ << error_text("no model available (line: " + std::to_string(line) + ")") << "\n";
            continue;
        }
        out_ << "(";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::istringstream term_in("(.internal-parse-terms (" + texts[i] + "))");
            try {
                const TermList &terms = parse_script(term_in);
                Term *v = terms.empty() ? nullptr : env_.get_model_value(terms[0]);
                out_ << (i ? "\n " : "") << "(" << texts[i] << " "
                     << value_text(v, terms.empty() ? nullptr : terms[0]->get_type()) << ")";
            } catch (const std::exception &e) {
                out_ << (i ? "\n " : "") << "(" << texts[i] << " " << error_text(e.what()) << ")";
            }
        }
        out_ << ")\n";
    }
    pending_values_.clear();
    std::vector<std::string> formula_commands;
    formula_commands.swap(pending_formula_commands_);
    for (const std::string &name : formula_commands) {
        run_formula_command(name, text, line);
    }
}

void SmtLib2Script::generic_command(const std::string &name)
{
    if (name == "reset") {
        reset();
        return;
    }
    if (name != kBoolSimplify && name != kItpReduce) {
        SmtLib2Parser::generic_command(name);
        return;
    }
    pending_formula_commands_.push_back(name);
}

void SmtLib2Script::generic_command_args(const std::string &name, const TextList &args)
{
    // the grammar skips the arguments of a command it does not know: they
    // are read again from the command's text
    if (name == "echo") {
        echo();
        return;
    }
    if (name == "get-option") {
        get_option();
        return;
    }
    if (name != kBoolSimplify && name != kItpReduce) {
        SmtLib2Parser::generic_command_args(name, args);
        return;
    }
    // the formula is parsed once this command's parse is over
    pending_formula_commands_.push_back(name);
}

void SmtLib2Script::run_formula_command(const std::string &name, const std::string &command, int line)
{
    auto fail = [&](const std::string &msg) {
        out_ << error_text(msg + " (line: " + std::to_string(line) + ")") << "\n";
    };
    // the arguments: the text between the command word and the closing parenthesis
    const std::size_t word = command.find(name);
    const std::size_t close = command.rfind(')');
    const std::size_t from = word + name.size();
    const std::string args = word == std::string::npos || close == std::string::npos || close < from
                                 ? std::string()
                                 : command.substr(from, close - from);
    if (args.find_first_not_of(" \t\r\n") == std::string::npos) {
        fail(name + " takes exactly one formula (0 given)");
        return;
    }
    Term *f = nullptr;
    try {
        std::istringstream in("(.internal-parse-terms (" + args + "))");
        const TermList &terms = parse_script(in);
        if (terms.size() != 1) {
            fail(name + " takes exactly one formula (" + std::to_string(terms.size()) + " given)");
            return;
        }
        f = terms[0];
    } catch (const std::exception &e) {
        fail(e.what());
        return;
    }
    TermManager &tm = manager();
    if (!f || f->get_type() != tm.get_bool_type()) {
        fail(name + " needs a Boolean formula");
        return;
    }
    Term *result = nullptr;
    try {
        existelim::AigBoolSimplifier simplifier(tm);
        if (name == kBoolSimplify) {
            result = simplifier.simplify(f);
        } else {
            existelim::ItpReducer reducer(tm, env_.get_logger(), &simplifier);
            result = reducer.reduce(f);
        }
    } catch (const Exception &e) {
        fail(name + " failed: " + e.message());
        return;
    }
    if (!result) {
        fail(name + " failed");
        return;
    }
    std::ostringstream text;
    printer_.print_formula(text, result, true);
    out_ << text.str() << "\n";
}

namespace {

// A rational as an SMT-LIB decimal: "2.0", "0.25", "(- 3.5)", and
// "(/ 1.0 3.0)" when no decimal is exact.
std::string real_text(const Number &q)
{
    Number mag = q;
    const bool negative = q.sign() < 0;
    if (negative) {
        mag = Number(0L);
        mag -= q;
    }
    const std::string t = mag.to_str();
    const std::size_t slash = t.find('/');
    std::string body;
    if (slash == std::string::npos) {
        body = t + ".0";
    } else {
        // num/den is a finite decimal when den has no prime factor but 2 and 5
        Number num = Number::from_str(t.substr(0, slash));
        Number den = Number::from_str(t.substr(slash + 1));
        Number rest = den;
        unsigned digits = 0;
        for (const long p : {2L, 5L}) {
            for (unsigned k = 0;; ++k) {
                Number quotient = rest;
                quotient /= Number(p);
                if (!quotient.is_integer()) {
                    digits = std::max(digits, k);
                    break;
                }
                rest = quotient;
            }
        }
        if (!rest.equals(Number(1L))) {
            body = "(/ " + num.to_str() + ".0 " + den.to_str() + ".0)";
        } else {
            Number scaled = mag;
            for (unsigned k = 0; k < digits; ++k) {
                scaled *= Number(10L);
            }
            std::string d = scaled.to_str();
            d.insert(0, digits + 1 > d.size() ? digits + 1 - d.size() : 0, '0');
            body = d.substr(0, d.size() - digits) + "." + d.substr(d.size() - digits);
        }
    }
    return negative ? "(- " + body + ")" : body;
}

} // namespace

std::string SmtLib2Script::value_text(Term *v, Type *sort)
{
    if (!v) {
        return "?";
    }
    TermManager &tm = manager();
    Number q;
    if (sort == tm.get_real_type() && tm.term_is_number(v->decl, &q)) {
        return real_text(q);
    }
    if (v->get_arity() == 0 && v->decl->name[0] == '@' && !tm.is_internal_decl(v->decl)) {
        // a value of an uninterpreted sort: "@" with its sort and its number
        // among the values of that sort this model printed before
        auto [it, fresh] = abstract_names_.try_emplace(v);
        if (fresh) {
            it->second = printer_.quote_symbol("@" + sort_name(v->get_type()) + "_" +
                                               std::to_string(abstract_counts_[v->get_type()]++));
        }
        return it->second;
    }
    if (tm.is_array_type(v->get_type()) && tm.is_model_value(v, true)) {
        // writes over a constant array, spelled out so that the values of
        // uninterpreted sorts in it get the names they have elsewhere
        Type *index = nullptr, *element = nullptr;
        tm.is_array_type(v->get_type(), &index, &element);
        if (tm.is_array_write_decl(v->decl)) {
            return "(store " + value_text(v->args[0], v->get_type()) + " " + value_text(v->args[1], index) + " " +
                   value_text(v->args[2], element) + ")";
        }
        return "((as const " + sort_name(v->get_type()) + ") " + value_text(v->args[0], element) + ")";
    }
    std::ostringstream text;
    printer_.print_term(text, v, false);
    return text.str();
}

std::string SmtLib2Script::sort_name(Type *sort)
{
    std::string name = printer_.sort_text(sort);
    return name.empty() ? printer_.quote_symbol(sort->get_name()) : name;
}

namespace {

// A linear-arithmetic atom, or an Int or Real term of one: constants,
// numerals, sums, products with a numeral and if-then-else terms (whose
// defining clauses the environment adds).
bool linear_arithmetic(TermManager &tm, Term *x)
{
    Decl *d = x->decl;
    Type *type = x->get_type();
    const bool numeric = type == tm.get_int_type() || type == tm.get_real_type();
    if (numeric) {
        if (tm.term_is_number(d) || (d->get_arity() == 0 && !tm.is_internal_decl(d)) ||
            d == tm.get_plus_decl(true) || d == tm.get_plus_decl(false) || tm.is_term_ite_decl(d) ||
            d == tm.get_floor_decl()) {
            return true;
        }
        if (d == tm.get_times_decl(true) || d == tm.get_times_decl(false)) {
            return x->get_arity() == 2 && (tm.term_is_number(x->args[0]->decl) || tm.term_is_number(x->args[1]->decl));
        }
        return false;
    }
    return tm.is_arith_atom(x);
}

// A bit-vector term, or an atom over bit-vectors: the bit-vector solver
// decides its operators; words reach it as user constants, numerals and
// if-then-else terms.
bool bit_vector_term(TermManager &tm, Term *x)
{
    Type *type = x->get_type();
    if (tm.is_bv_type(type)) {
        SymbolTag tag = tm.get_decl_tag(x->decl);
        return (tag >= BV_CONCAT && tag <= BV_SEXT) || tm.term_is_number(x->decl) || tm.is_constant_decl(x->decl) ||
               tm.is_term_ite_decl(x->decl) || tm.is_uf_decl(x->decl);
    }
    return x->get_arity() == 2 && type == tm.get_bool_type() && tm.is_bv_type(x->args[0]->get_type()) &&
           (tm.is_equal_decl(x->decl) || tm.get_decl_tag(x->decl) == BV_ULT || tm.get_decl_tag(x->decl) == BV_ULE ||
            tm.get_decl_tag(x->decl) == BV_SLT || tm.get_decl_tag(x->decl) == BV_SLE);
}

// A floating-point operator, constant or variable (conversions to words
// included), or a rounding-mode constant or variable.
bool floating_point_term(TermManager &tm, Term *x)
{
    SymbolTag tag = tm.get_decl_tag(x->decl);
    if (tag >= FP_EQ && tag <= FP_FROM_IEEEBV) {
        return true;
    }
    Type *type = x->get_type();
    return (tm.is_fp_type(type) || type == tm.get_fprounding_type()) &&
           (tm.term_is_number(x->decl) || tm.rounding_code(x->decl) >= 0 || tm.is_constant_decl(x->decl));
}

} // namespace

bool SmtLib2Script::decidable(Term *t) const
{
    TermManager &tm = const_cast<SmtLib2Script *>(this)->manager();
    // Sorts the environment decides on its own: Booleans, uninterpreted
    // sorts through its equality solver, and linear arithmetic through its
    // arithmetic solver, combined with the equality solver where functions
    // take or give numbers.
    const bool la = env_.get_config().theory.la.enabled;
    const bool bv = env_.get_config().theory.bv.enabled;
    const bool euf = env_.get_config().theory.euf.enabled;
    const bool arr = euf && env_.get_config().theory.arr.enabled;
    // floats next to words need the two solvers combined
    const bool fp = env_.get_config().theory.fp.enabled && (!bv || env_.get_config().theory.fp.bv_combination_enabled);
    std::function<bool(Type *)> shared = [&](Type *ty) {
        Type *index = nullptr, *element = nullptr;
        if (arr && tm.is_array_type(ty, &index, &element)) {
            auto part = [&](Type *p) { return p == tm.get_bool_type() || shared(p); };
            return part(index) && part(element);
        }
        if ((la && (ty == tm.get_int_type() || ty == tm.get_real_type())) || (bv && tm.is_bv_type(ty)) ||
            (fp && (tm.is_fp_type(ty) || ty == tm.get_fprounding_type()))) {
            return true;
        }
        return ty->is_simple() && ty != tm.get_int_type() && ty != tm.get_real_type() &&
               ty != tm.get_fprounding_type() && ty != tm.get_bool_type();
    };
    std::vector<Term *> stack{t};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        Decl *d = x->decl;
        bool connective = d == tm.get_and_decl() || d == tm.get_or_decl() || d == tm.get_not_decl() ||
                          d == tm.get_iff_decl() || d == tm.get_true_decl() || d == tm.get_false_decl();
        bool bool_constant = d->get_arity() == 0 && x->get_type() == tm.get_bool_type();
        bool arithmetic = la && linear_arithmetic(tm, x);
        if (fp && floating_point_term(tm, x)) {
            // the floating-point solver encodes it; words met inside go to
            // the bit-vector solver
            SymbolTag tag = tm.get_decl_tag(d);
            bool word_conversion = tag == FP_TO_BV || tag == FP_AS_IEEEBV || tag == FP_FROM_SBV ||
                                   tag == FP_FROM_UBV || tag == FP_FROM_IEEEBV;
            if (word_conversion && !bv) {
                return false;
            }
        } else if (bv && bit_vector_term(tm, x)) {
            // the bit-vector solver blasts it; user functions over words
            // need the equality solver beside it
            if (tm.is_uf_decl(d) && !euf) {
                return false;
            }
        } else if (!connective && !bool_constant && !arithmetic) {
            Type *result = x->get_type();
            if (result != tm.get_bool_type() && !shared(result)) {
                return false;
            }
            bool ite = tm.is_term_ite_decl(d);
            bool array_op = arr && (tm.is_array_read_decl(d) || tm.is_array_write_decl(d) || tm.is_array_const_decl(d));
            bool user = !tm.is_internal_decl(d) || array_op;
            if (!ite && !user && !tm.is_equal_decl(d)) {
                return false;
            }
            for (unsigned i = 0; i < x->get_arity(); ++i) {
                Type *a = x->args[i]->get_type();
                // A Boolean argument is tied to its truth value as the
                // condition of an if-then-else or the argument of a user
                // function.
                bool condition = ((ite && i == 0) || user) && a == tm.get_bool_type();
                if (!condition && !shared(a)) {
                    return false;
                }
            }
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->args[i]);
        }
    }
    return true;
}

Decl *SmtLib2Script::declare_fun(const std::string &name, Type *type)
{
    if (!type) {
        return SmtLib2Parser::declare_fun(name, type); // refused there
    }
    SmtLibTermParser &terms = term_parser();
    Decl *visible = terms.find_declared(name);
    Decl *d = nullptr;
    if (visible) {
        // declared in force: the same declaration again, or an error
        if (renamed_.count(visible) == 0) {
            return SmtLib2Parser::declare_fun(name, type);
        }
        if (visible->type != type) {
            raise_error(ParserInterface::error("A symbol with name `" + name +
                                               "' already exists, with type: " + type_repr(type)));
        }
        return visible;
    }
    const bool plain = !name.empty() && name[0] != '`' && name[0] != '"';
    if (plain && !mgr_.get_signature().find_symbol(name.c_str())) {
        d = SmtLib2Parser::declare_fun(name, type);
    } else {
        // the spelling is taken (by a declaration a pop took back, or by
        // one of another spelling's) or one the manager keeps for itself:
        // a fresh declaration, whose own spelling no script name reaches
        d = mgr_.make_fresh_symbol(plain ? name : "|" + name + "|", type);
        terms.set_declared(d->name, nullptr);
        renamed_[d] = printer_.quote_symbol(name);
        printer_.set_symbol_text(d, renamed_[d]);
    }
    if (terms.find_declared(name) != d) {
        terms.set_declared(name, d);
    }
    names_.push_back({ScopedName::DECLARATION, name, nullptr, false});
    declared_.push_back(d);
    return d;
}

void SmtLib2Script::define_fun(const std::string &name, Type *sort, Term *term)
{
    SmtLib2Parser::define_fun(name, sort, term);
    names_.push_back({ScopedName::DEFINITION, name, nullptr, false});
}

void SmtLib2Script::define_fun_with_params(const std::string &name, const TermList &params, Type *sort, Term *body)
{
    // without parameters the definition goes through define_fun
    SmtLib2Parser::define_fun_with_params(name, params, sort, body);
    if (!params.empty()) {
        names_.push_back({ScopedName::DEFINITION, name, nullptr, false});
    }
}

bool SmtLib2Script::sort_visible(const std::string &name)
{
    return !hidden_sorts_.count(name) && SmtLib2Parser::make_sort(name);
}

void SmtLib2Script::declare_sort(const std::string &name, unsigned arity)
{
    // the parameters of a define-sort are declared as sorts for its body
    if (!command_text_ || command_word(*command_text_) != "declare-sort") {
        SmtLib2Parser::declare_sort(name, arity);
        return;
    }
    const bool visible = sort_visible(name);
    SmtLib2Parser::declare_sort(name, arity);
    hidden_sorts_.erase(name);
    names_.push_back({ScopedName::SORT, name, nullptr, visible});
}

void SmtLib2Script::define_sort(const std::string &name, const TypeList &params, Type *body)
{
    const bool visible = sort_visible(name);
    SmtLib2Parser::define_sort(name, params, body);
    hidden_sorts_.erase(name);
    names_.push_back({ScopedName::SORT, name, nullptr, visible});
}

Type *SmtLib2Script::make_sort(const std::string &name)
{
    if (!hidden_sorts_.empty() && hidden_sorts_.count(name)) {
        return nullptr; // an unknown sort: its user says so
    }
    return SmtLib2Parser::make_sort(name);
}

void SmtLib2Script::undo_names(std::size_t mark)
{
    SmtLibTermParser &terms = term_parser();
    while (names_.size() > mark) {
        const ScopedName &n = names_.back();
        switch (n.kind) {
        case ScopedName::DECLARATION:
            terms.set_declared(n.name, n.previous);
            assert(!declared_.empty());
            declared_.pop_back();
            break;
        case ScopedName::DEFINITION:
            terms.undefine(n.name);
            break;
        case ScopedName::SORT:
            if (!n.was_visible) {
                hidden_sorts_.insert(n.name);
                forget_sort_definition(n.name);
            }
            break;
        }
        names_.pop_back();
    }
}

std::string SmtLib2Script::symbol_text(Decl *d)
{
    auto it = renamed_.find(d);
    return it == renamed_.end() ? printer_.quote_symbol(d->name) : it->second;
}

void SmtLib2Script::annotate_term(Term *term, const AnnotationList &attributes)
{
    SmtLib2Parser::annotate_term(term, attributes);
    for (const TermAnnotation &a : attributes) {
        if (a.first == ":named") {
            command_names_[term] = a.second;
        } else if (a.first == ":interpolation-group") {
            command_groups_[term] = a.second;
        }
    }
}

void SmtLib2Script::assert_formula(Term *term)
{
    require_formula(term);
    std::string group, name;
    if (auto given = command_groups_.find(term); given != command_groups_.end()) {
        group = given->second;
    }
    if (auto named = command_names_.find(term); named != command_names_.end()) {
        name = named->second;
    }
    if (env_.get_config().interpolation) {
        auto g = itp_groups_.find(group);
        if (g == itp_groups_.end()) {
            g = itp_groups_.emplace(group, env_.create_itp_group()).first;
        }
        env_.set_itp_group(g->second);
    }
    answerable_ = answerable_ && decidable(term);
    env_.assert_formula(term);
    if (!name.empty()) {
        std::string &slot = assertion_names_[term];
        name_changes_.push_back({term, slot});
        slot = name;
    }
}

void SmtLib2Script::get_interpolant(const TextList &groups)
{
    if (!last_unsat_) {
        raise_error(ParserInterface::error("no interpolant available: the last answer was not unsat"));
    }
    std::vector<int> a_groups;
    for (const std::string &name : groups) {
        auto g = itp_groups_.find(name);
        if (name.empty() || g == itp_groups_.end()) {
            raise_error(ParserInterface::error("unknown interpolation group: " + name));
        }
        a_groups.push_back(g->second);
    }
    Term *itp = env_.get_interpolant(a_groups);
    std::ostringstream text;
    const std::vector<Decl *> named = name_open_values();
    printer_.print_formula(text, itp, true);
    for (Decl *d : named) {
        printer_.forget_symbol_text(d);
    }
    out_ << text.str() << "\n";
}

// The fresh symbols of open values (conversions of floats to words outside
// their range, the zero of fp.min and fp.max of opposite zeros) print as the
// operations they stand for: an interpolant is then a formula of the shared
// symbols, valid for every choice of the open values.
std::vector<Decl *> SmtLib2Script::name_open_values()
{
    TermManager &tm = env_.get_term_manager();
    SmtLib2TermPrinter plain(tm, nullptr, "", "", false, nullptr);
    std::vector<Decl *> named;
    for (const TermManager::OpenValue &v : tm.open_values()) {
        std::string text;
        if (v.x && v.value->get_arity() == 2 && v.value->get_decl() == v.symbol) {
            // an application of the fresh function prints as the conversion
            text = "(_ " + v.op + " " + std::to_string(v.width) + ")";
        } else if (v.x) {
            std::ostringstream rm, x;
            plain.print_term(rm, v.rm, false);
            plain.print_term(x, v.x, false);
            text = "((_ " + v.op + " " + std::to_string(v.width) + ") " + rm.str() + " " + x.str() + ")";
        } else {
            unsigned e = 0, s = 0;
            tm.is_fp_type(v.format, &e, &s);
            const std::string mz = SmtLibTermPrinter::fp_constant_text("-zero", e, s);
            const std::string pz = SmtLibTermPrinter::fp_constant_text("+zero", e, s);
            text = "(fp.isNegative (" + v.op + " " + (v.width ? mz + " " + pz : pz + " " + mz) + "))";
        }
        plain.set_symbol_text(v.symbol, text);
        printer_.set_symbol_text(v.symbol, text);
        named.push_back(v.symbol);
    }
    return named;
}

void SmtLib2Script::get_unsat_core()
{
    if (!last_unsat_) {
        raise_error(ParserInterface::error("no unsat core available: the last answer was not unsat"));
    }
    std::vector<Term *> core = env_.get_unsat_core();
    std::string text = "(";
    for (Term *f : core) {
        auto n = assertion_names_.find(f);
        if (n != assertion_names_.end()) {
            if (text.size() > 1) {
                text += ' ';
            }
            text += printer_.quote_symbol(n->second);
        }
    }
    out_ << text << ")\n";
}

void SmtLib2Script::get_assertions()
{
    std::vector<Term *> formulas;
    env_.get_asserted_formulas(formulas);
    std::string text = "(";
    for (Term *t : formulas) {
        std::ostringstream term;
        printer_.print_formula(term, t, true);
        text.append(text.size() > 1 ? "\n " : "").append(term.str());
    }
    out_ << text << ")\n";
}

void SmtLib2Script::get_unsat_assumptions()
{
    if (!last_unsat_ || !last_assuming_) {
        raise_error(
            ParserInterface::error("no unsat assumptions available: the last answer was not unsat under assumptions"));
    }
    std::string text = "(";
    for (Term *t : env_.get_unsat_assumptions()) {
        std::string item;
        if (auto given = assumption_texts_.find(t); given != assumption_texts_.end()) {
            item = given->second;
        } else {
            std::ostringstream term;
            printer_.print_formula(term, t, true);
            item = term.str();
        }
        text.append(text.size() > 1 ? " " : "").append(item);
    }
    out_ << text << ")\n";
}

void SmtLib2Script::get_proof()
{
    if (!env_.get_config().proof_generation) {
        raise_error(ParserInterface::error("proof generation is not enabled"));
    }
    if (!last_unsat_) {
        raise_error(ParserInterface::error("no proof available: the last answer was not unsat"));
    }
    // refuted before any search (a formula the preprocessing reduced to
    // false): the engine's proof, if any, is of an earlier answer
    const Environment::PreprocessingRefutation *early = env_.preprocessing_refutation();
    proof::Proof *root = !early && env_.get_dpll() ? env_.unsat_proof() : nullptr;
    // (after the proof: making it may build the engine anew)
    DpllSolver *dpll = env_.get_dpll();
    if (!early && !root) {
        // refuted by a step that keeps no proof
        raise_error(ParserInterface::error("no proof available for the last answer"));
    }
    ProofManager manager(&this->manager(), dpll, env_.get_theory_manager(), root);
    ProofNode *top = early ? manager.make_preprocessing_refutation(early->premises, early->forms) : manager.get_root();
    // the rule nodes below the root, printed in id order (children first)
    std::vector<ProofNode *> rules;
    std::unordered_set<ProofNode *> seen{top};
    std::vector<ProofNode *> stack{top};
    while (!stack.empty()) {
        ProofNode *n = stack.back();
        stack.pop_back();
        rules.push_back(n);
        for (ProofNode *c : *n) {
            if (!c->is_term() && seen.insert(c).second) {
                stack.push_back(c);
            }
        }
    }
    std::sort(rules.begin(), rules.end(), [](ProofNode *x, ProofNode *y) { return x->id() < y->id(); });
    std::unordered_map<Term *, std::string> leaves;
    std::ostringstream text;
    text << "(proof\n";
    for (ProofNode *n : rules) {
        text << " (@p" << n->id() << " (" << n->name();
        for (ProofNode *c : *n) {
            if (!c->is_term()) {
                text << " @p" << c->id();
                continue;
            }
            auto [it, fresh] = leaves.try_emplace(c->term());
            if (fresh) {
                std::ostringstream leaf;
                printer_.print_formula(leaf, c->term(), false);
                it->second = leaf.str();
            }
            text << " " << it->second;
        }
        text << "))\n";
    }
    text << " @p" << top->id() << ")\n";
    out_ << text.str();
}

void SmtLib2Script::check_sat()
{
    last_sat_ = false;
    last_unsat_ = false;
    last_assuming_ = false;
    if (!answerable_) {
        out_ << "unknown\n";
        return;
    }
    answer(solve_within_budget([this] { return env_.solve(); }));
}

template <class F> int SmtLib2Script::solve_within_budget(F &&solve)
{
    try {
        return solve();
    } catch (const TerminationTest::terminated &) {
        // the environment's termination test (a time or step budget)
        // stopped the search: the problem stays undecided
        return -1;
    }
}

void SmtLib2Script::answer(int r)
{
    last_sat_ = r == 1;
    last_unsat_ = r == 0;
    abstract_names_.clear();
    abstract_counts_.clear();
    out_ << (r == 1 ? "sat" : r == 0 ? "unsat" : "unknown") << "\n";
}

void SmtLib2Script::check_sat_assumptions(const TermList &terms)
{
    last_sat_ = false;
    last_unsat_ = false;
    last_assuming_ = true;
    // the unsat assumptions are printed as the script wrote them
    assumption_texts_.clear();
    if (command_text_) {
        const std::vector<std::string> texts = list_item_texts(*command_text_);
        for (std::size_t i = 0; i < terms.size() && texts.size() == terms.size(); ++i) {
            assumption_texts_.emplace(terms[i], texts[i]);
        }
    }
    bool decidable = answerable_;
    for (Term *t : terms) {
        decidable = decidable && this->decidable(t);
    }
    if (!decidable) {
        out_ << "unknown\n";
        return;
    }
    answer(solve_within_budget(
        [this, &terms] { return env_.solve_with_assumptions(std::vector<Term *>(terms.begin(), terms.end())); }));
}

void SmtLib2Script::push(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        env_.push_backtrack_point();
        answerable_stack_.push_back(answerable_);
        name_marks_.push_back(name_changes_.size());
        names_marks_.push_back(names_.size());
    }
}

void SmtLib2Script::pop(std::int32_t count)
{
    if (count > static_cast<std::int32_t>(answerable_stack_.size())) {
        raise_error(ParserInterface::error("pop of more levels than were pushed"));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        env_.pop_backtrack_point();
        answerable_ = answerable_stack_.back();
        answerable_stack_.pop_back();
        for (std::size_t mark = name_marks_.back(); name_changes_.size() > mark; name_changes_.pop_back()) {
            NameChange &c = name_changes_.back();
            if (c.previous.empty()) {
                assertion_names_.erase(c.term);
            } else {
                assertion_names_[c.term] = std::move(c.previous);
            }
        }
        name_marks_.pop_back();
        if (!global_declarations_) {
            undo_names(names_marks_.back());
        }
        names_marks_.pop_back();
    }
    last_sat_ = false;
    last_unsat_ = false;
}

void SmtLib2Script::get_value(const TextList &terms) { pending_values_.push_back(terms); }

void SmtLib2Script::get_model()
{
    if (!last_sat_) {
        raise_error(ParserInterface::error("no model available"));
    }
    TermManager &tm = manager();
    // the values of the functions at the arguments the model holds
    std::unordered_map<Decl *, std::vector<std::pair<Term *, Term *>>> tables;
    for (auto it = env_.model_begin(), end = env_.model_end(); it != end; ++it) {
        if (it->first->get_arity() > 0 && tm.is_uf_decl(it->first->decl)) {
            tables[it->first->decl].emplace_back(it->first, it->second);
        }
    }
    // the whole text is made before any of it is printed, so that an error
    // prints alone
    std::ostringstream text;
    text << "(\n";
    for (Decl *d : declared_) {
        Type *result = decl_result_type(d);
        const std::string name = symbol_text(d);
        if (d->get_arity() == 0) {
            Term *v = env_.get_model_value(tm.make_constant(d));
            text << "  (define-fun " << name << " () " << sort_name(result) << " " << value_text(v, result) << ")\n";
            continue;
        }
        text << "  (define-fun " << name << " (";
        for (unsigned i = 0; i < d->get_arity(); ++i) {
            text << (i ? " " : "") << "(_arg" << i << " " << sort_name(d->type->components[i + 1]) << ")";
        }
        text << ") " << sort_name(result) << " ";
        const auto &table = tables[d];
        std::string body = table.empty() ? default_text(result) : value_text(table.back().second, result);
        for (std::size_t k = table.size(); k-- > 1;) {
            const auto &[app, value] = table[k - 1];
            std::string guard;
            for (unsigned i = 0; i < app->get_arity(); ++i) {
                Term *a = app->args[i];
                guard += std::string(i ? " " : "") + "(= _arg" + std::to_string(i) + " " +
                         value_text(a, a->get_type()) + ")";
            }
            if (app->get_arity() > 1) {
                guard = "(and " + guard + ")";
            }
            body = "(ite " + guard + " " + value_text(value, result) + " " + body + ")";
        }
        text << body << ")\n";
    }
    text << ")\n";
    out_ << text.str();
}

std::string SmtLib2Script::default_text(Type *sort)
{
    TermManager &tm = manager();
    if (sort == tm.get_bool_type()) {
        return "false";
    }
    if (sort == tm.get_int_type()) {
        return "0";
    }
    if (sort == tm.get_real_type()) {
        return "0.0";
    }
    unsigned width = 0, e = 0, sig = 0;
    if (tm.is_bv_type(sort, &width)) {
        return "(_ bv0 " + std::to_string(width) + ")";
    }
    // floats and rounding modes are values of their own theory, never
    // elements of an uninterpreted sort
    if (tm.is_fp_type(sort, &e, &sig)) {
        return value_text(tm.make_fp_number(Number(0L), e, sig), sort);
    }
    if (sort == tm.get_fprounding_type()) {
        return value_text(tm.make_round_nearest_even(), sort);
    }
    // an array is a value too: the constant array of its element's default
    // (a name of its own would be a symbol the model never declares)
    Type *index = nullptr, *element = nullptr;
    if (tm.is_array_type(sort, &index, &element)) {
        return "((as const " + sort_name(sort) + ") " + default_text(element) + ")";
    }
    // an element of an uninterpreted sort that no other value names
    return printer_.quote_symbol("@" + sort_name(sort) + "_" + std::to_string(abstract_counts_[sort]++));
}

void SmtLib2Script::get_info(const std::string &keyword)
{
    if (keyword == ":name") {
        out_ << "(:name \"Quorin\")\n";
    } else if (keyword == ":version") {
        out_ << "(:version \"1.0\")\n";
    } else if (keyword == ":reason-unknown") {
        out_ << "(:reason-unknown incomplete)\n";
    } else {
        out_ << "unsupported\n";
    }
}

void SmtLib2Script::exit()
{
    SmtLib2Parser::exit();
    exited_ = true;
}

void SmtLib2Script::reset_assertions()
{
    while (env_.count_backtrack_points() > 0) {
        env_.pop_backtrack_point();
    }
    env_.reset();
    answerable_ = true;
    answerable_stack_.clear();
    itp_groups_.clear();
    assertion_names_.clear();
    name_changes_.clear();
    name_marks_.clear();
    // what the pushes declared goes with them
    if (!names_marks_.empty()) {
        if (!global_declarations_) {
            undo_names(names_marks_.front());
        }
        names_marks_.clear();
    }
    last_sat_ = false;
    last_unsat_ = false;
}

void SmtLib2Script::reset()
{
    reset_assertions();
    undo_names(0);
    reset_logic();
    options_.clear();
    global_declarations_ = false;
    last_assuming_ = false;
}

namespace {

// The text of a command after its command word and the first `skip` items,
// without the closing parenthesis, trimmed.
std::string command_arguments(const std::string &command, std::size_t skip)
{
    std::size_t i = command.find_first_not_of(" \t\r\n(");
    i = i == std::string::npos ? command.size() : command.find_first_of(" \t\r\n()", i);
    const std::size_t close = command.rfind(')');
    if (i == std::string::npos || close == std::string::npos || close < i) {
        return {};
    }
    std::string rest = command.substr(i, close - i);
    for (std::size_t k = 0; k < skip; ++k) {
        const std::size_t b = rest.find_first_not_of(" \t\r\n");
        const std::size_t e = b == std::string::npos ? std::string::npos : rest.find_first_of(" \t\r\n", b);
        rest = e == std::string::npos ? std::string() : rest.substr(e);
    }
    const std::size_t b = rest.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    const std::size_t e = rest.find_last_not_of(" \t\r\n");
    return rest.substr(b, e - b + 1);
}

} // namespace

void SmtLib2Script::echo()
{
    // (echo "text"): the string literal as written
    const std::string text = command_text_ ? command_arguments(*command_text_, 0) : std::string();
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        raise_error(ParserInterface::error("echo takes one string"));
    }
    out_ << text << "\n";
}

void SmtLib2Script::get_option()
{
    const std::string keyword = command_text_ ? command_arguments(*command_text_, 0) : std::string();
    if (keyword.size() < 2 || keyword[0] != ':' || keyword.find_first_of(" \t\r\n()") != std::string::npos) {
        raise_error(ParserInterface::error("get-option takes one keyword"));
    }
    if (auto set = options_.find(keyword); set != options_.end()) {
        out_ << set->second << "\n";
        return;
    }
    const Configuration &config = env_.get_config();
    const std::unordered_map<std::string, std::string> defaults = {
        {":produce-models", config.model_generation ? "true" : "false"},
        {":produce-unsat-cores", config.unsat_core_generation != 0 ? "true" : "false"},
        {":produce-proofs", config.proof_generation ? "true" : "false"},
        {":produce-interpolants", config.interpolation ? "true" : "false"},
        {":global-declarations", global_declarations_ ? "true" : "false"},
        {":print-success", "false"},
        {":produce-assertions", "false"},
        {":produce-assignments", "false"},
        {":produce-unsat-assumptions", "false"},
        {":random-seed", "0"},
        {":verbosity", "0"},
        {":reproducible-resource-limit", "0"},
        {":regular-output-channel", "\"stdout\""},
        {":diagnostic-output-channel", "\"stderr\""},
    };
    auto d = defaults.find(keyword);
    out_ << (d == defaults.end() ? "unsupported" : d->second) << "\n";
}

void SmtLib2Script::set_option_string(const std::string &keyword, const std::string &)
{
    if (command_text_) {
        options_[keyword] = command_arguments(*command_text_, 1);
    }
}

void SmtLib2Script::set_option_int(const std::string &keyword, std::int32_t value)
{
    // the library's own traces write the short name
    if (keyword == ":global-declarations" || keyword == ":global-decls") {
        global_declarations_ = value != 0;
    }
    if (command_text_) {
        options_[keyword] = command_arguments(*command_text_, 1);
    }
}

void SmtLib2Script::set_option_real(const std::string &keyword, double)
{
    if (command_text_) {
        options_[keyword] = command_arguments(*command_text_, 1);
    }
}

Term *SmtLib2Script::make_indexed_application(const std::string &name, Type *sort, const NumberList &indices,
                                              const TermList &args)
{
    auto base = [&](const std::string &op, const TermList &operands) {
        return SmtLib2Parser::make_indexed_application(op, sort, indices, operands);
    };
    SmtLibTermParser &terms = term_parser();
    const bool builtin = indices.empty() && !terms.lookup(name) && !terms.find_declared(name);
    if (!builtin) {
        return base(name, args);
    }
    TermManager &tm = manager();
    if (args.size() > 2 &&
        (name == "fp.eq" || name == "fp.lt" || name == "fp.leq" || name == "fp.gt" || name == "fp.geq")) {
        // chainable: each argument against the next
        Term *all = nullptr;
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            Term *pair = base(name, TermList{args[i], args[i + 1]});
            all = all ? tm.make_and(all, pair) : pair;
        }
        return all;
    }
    if (args.size() > 2 && (name == "/" || name == "div")) {
        // left-associative
        Term *r = base(name, TermList{args[0], args[1]});
        for (std::size_t i = 2; i < args.size(); ++i) {
            r = base(name, TermList{r, args[i]});
        }
        return r;
    }
    if (name == "fp" && args.size() == 3) {
        unsigned sign = 0, exponent = 0, significand = 0;
        const bool words = tm.is_bv_type(args[0]->get_type(), &sign) && tm.is_bv_type(args[1]->get_type(), &exponent) &&
                           tm.is_bv_type(args[2]->get_type(), &significand);
        const bool numerals =
            std::all_of(args.begin(), args.end(), [&](Term *a) { return tm.term_is_number(a->decl); });
        if (words && !numerals) {
            // the float whose IEEE bits are the three words side by side
            if (sign != 1) {
                raise_error(ParserInterface::error("ERROR: fp argument 1 must have width 1"));
            }
            SmtLibTermParser::check_fp_format("fp", exponent, significand + 1);
            Term *bits = tm.make_bv_concat(args[0], tm.make_bv_concat(args[1], args[2]));
            return tm.make_fp_from_ieeebv(exponent, significand, bits);
        }
    }
    return base(name, args);
}

} // namespace qsol
