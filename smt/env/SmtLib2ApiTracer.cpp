// The SMT-LIB 2 trace of the calls made on an environment.
#include "smt/env/ApiTracer.h"
#include "smt/env/ConfigurationSetter.h"
#include "smt/env/Environment.h"

#include <algorithm>
#include <ctime>

namespace qsol {

// Turns calls into script text in which every sort and symbol is declared ahead of the command
// that uses it. With global declarations, terms are written once as definitions named by id and
// later commands refer to them; otherwise each command prints its terms in full, and two scope
// stacks record which declarations a pop must forget. Declared sets decide whether a declaration
// is still needed, so they have to change in step with the stacks. Configuration values take a
// separate path: they are formatted by kind, filtered by option name and then laid out by a
// subclass.
ApiTracer::~ApiTracer() = default;

void TraceConfigPrinter::print_bool(std::ostream &out, const std::string &name, bool value)
{
    put(out, name, value ? "true" : "false");
}

void TraceConfigPrinter::print_int(std::ostream &out, const std::string &name, int value)
{
    put(out, name, std::to_string(value));
}

void TraceConfigPrinter::print_unsigned(std::ostream &out, const std::string &name, std::uint32_t value)
{
    put(out, name, std::to_string(value));
}

// Uses the stream's default precision of six significant digits, so 0.1234567 is written as
// 0.123457.
void TraceConfigPrinter::print_double(std::ostream &out, const std::string &name, double value)
{
    std::ostringstream text;
    text << value;
    put(out, name, text.str());
}

// Text is the one kind of value that goes through escape(); line() then receives it ready to print
// and must not escape it again.
void TraceConfigPrinter::print_text(std::ostream &out, const std::string &name, const std::string &value)
{
    put(out, name, escape(value));
}

void TraceConfigPrinter::put(std::ostream &out, const std::string &name, const std::string &value) const
{
    // rfind with start 0 can match at the front alone, which makes this a prefix test. Options
    // under that prefix are left out, so replaying the trace does not set up tracing in turn.
    if (name.rfind("debug.api_call_trace", 0) != 0) {
        line(out, name, value);
    }
}

namespace {

// "(set-option :config "name=value")"; double quotes in texts escaped.
class SmtLib2ConfigPrinter : public TraceConfigPrinter {
protected:
    std::string escape(const std::string &text) const override
    {
        std::string escaped;
        for (char ch : text) {
            if (ch == '"') {
                escaped += '\\';
            }
            escaped += ch;
        }
        return escaped;
    }
    void line(std::ostream &out, const std::string &name, const std::string &value) const override
    {
        out << "(set-option :config \"" << name << "=" << value << "\")\n";
    }
};

// Without an environment the default-constructed settings are returned.
PrinterSettings printer_settings(Environment *env)
{
    PrinterSettings s;
    if (env) {
        s.bv_number_format = env->get_config().printer.bv_number_format;
        s.fp_number_format = env->get_config().printer.fp_number_format;
    }
    return s;
}

} // namespace

SmtLib2ApiTracer::SmtLib2ApiTracer(Environment *env, TermManager &tm, std::ostream &out, bool global_declarations,
                                   bool dump_config)
    : tm_(tm), out_(out), settings_(printer_settings(env)),
      printer_(tm, env ? &settings_ : nullptr, "", "", global_declarations, nullptr),
      global_declarations_(global_declarations)
{
    out_ << ";; Quorin API call trace\n";
    char buf[255];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    // The date line is simply left out when the local time can't be obtained or its text doesn't
    // fit the buffer, for which strftime returns 0.
    if (localtime_r(&now, &local) && std::strftime(buf, sizeof buf, "%c", &local) > 0) {
        out_ << ";; generated on " << buf << "\n";
    }
    if (global_declarations_) {
        out_ << "(set-option :global-decls true)\n";
    }
    // The dump reads the environment's configuration, so a tracer built without an environment
    // writes none even when asked to.
    if (dump_config && env) {
        SmtLib2ConfigPrinter printer;
        ConfigurationSetter::print_entries(env->get_config(), out_, printer);
        out_ << "\n";
    }
    out_.flush();
}

// Flushing after each piece keeps the trace complete up to the last call if the process ends
// abruptly.
void SmtLib2ApiTracer::line(const std::string &text)
{
    out_ << text;
    out_.flush();
}

// Lists a sort if it is simple, if looking up its name yields this very object, and if it has not
// been declared yet. An internal symbol contributes its result sort alone. The list may repeat a
// sort: a function from S to S yields S twice, which both callers tolerate.
std::vector<Type *> SmtLib2ApiTracer::undeclared_sorts_of(Decl *d)
{
    // The result sort and, for a function, the argument sorts.
    std::vector<Type *> sorts{decl_result_type(d)}, out;
    TypeList args;
    Type *result = nullptr;
    if (!tm_.is_internal_decl(d) && d->arity > 0 && tm_.is_function_type(d->type, &args, &result)) {
        sorts.insert(sorts.end(), args.begin(), args.end());
    }
    for (Type *s : sorts) {
        if (s->is_simple() && tm_.get_type_by_name(s->get_name(), true) == s && !declared_sorts_.contains(s)) {
            out.push_back(s);
        }
    }
    return out;
}

// Walks the term graph with an explicit stack, so deep formulas don't exhaust the call stack, and
// leaves its results in the two pending members. It marks nothing as declared; that happens when
// trace_assert passes the results on.
void SmtLib2ApiTracer::collect_new_symbols(Term *formula)
{
    pending_functions_.clear();
    pending_sorts_.clear();
    TermSet seen;
    walk_stack_.assign(1, formula);
    while (!walk_stack_.empty()) {
        Term *t = walk_stack_.back();
        walk_stack_.pop_back();
        // Subterms are shared, and without this check a shared one would be expanded once for each
        // path leading to it.
        if (!seen.insert(t).inserted) {
            continue;
        }
        Decl *d = t->decl;
        if (!tm_.is_internal_decl(d) && !declared_functions_.contains(d)) {
            pending_functions_.insert(d);
        }
        for (Type *s : undeclared_sorts_of(d)) {
            if (std::find(pending_sorts_.begin(), pending_sorts_.end(), s) == pending_sorts_.end()) {
                pending_sorts_.push_back(s);
            }
        }
        for (Term *a : *t) {
            walk_stack_.push_back(a);
        }
    }
}

// Writes a definition for each subterm not defined by an earlier call, in post-order: a term stays
// on the stack until all its arguments are defined. A conjunction with id 7 over terms 3 and 5
// becomes "(define-fun .7 () Bool (and .3 .5))". Defined terms are remembered across calls and
// never forgotten here, which fits the global mode, where a pop keeps definitions.
void SmtLib2ApiTracer::define_terms(Term *root)
{
    definitions_.clear();
    walk_stack_.assign(1, root);
    while (!walk_stack_.empty()) {
        Term *t = walk_stack_.back();
        // A term can be on the stack several times, pushed by different users before it was
        // defined; the later copies are dropped here.
        if (defined_terms_.contains(t)) {
            walk_stack_.pop_back();
            continue;
        }
        bool pushed = false;
        for (Term *a : *t) {
            if (!defined_terms_.contains(a)) {
                walk_stack_.push_back(a);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        walk_stack_.pop_back();
        defined_terms_.insert(t);
        std::string def = "(define-fun .";
        def += std::to_string(t->id);
        def += " () ";
        def += printer_.sort_text(t->get_type());
        def += ' ';
        if (t->get_arity() == 0) {
            def += printer_.symbol_text(t->decl);
        } else {
            def += '(';
            def += printer_.symbol_text(t->decl);
            for (Term *a : *t) {
                def += " .";
                def += std::to_string(a->id);
            }
            def += ")";
        }
        definitions_.emplace_back(t, def + ")\n");
    }
    // Definitions go out by ascending id, so an argument precedes its user as long as its id is
    // the lower one.
    std::sort(definitions_.begin(), definitions_.end(),
              [](const auto &a, const auto &b) { return a.first->id < b.first->id; });
    for (auto &d : definitions_) {
        out_ << d.second;
    }
    definitions_.clear();
}

// The insertion doubles as the test for a repeat, so a second call for the same sort writes
// nothing. With global declarations no scope entry is made, because no pop will undo the
// declaration.
void SmtLib2ApiTracer::trace_declare_type(Type *type)
{
    if (declared_sorts_.insert(type).second) {
        printer_.declare_sort(out_, type);
        if (!global_declarations_) {
            sort_scope_stack_.push_back(type);
        }
    }
    out_.flush();
}

void SmtLib2ApiTracer::trace_declare_function(Decl *d)
{
    if (!declared_functions_.contains(d)) {
        // A symbol declared directly may use a sort no assertion has
        // declared yet.
        for (Type *s : undeclared_sorts_of(d)) {
            trace_declare_type(s);
        }
        declared_functions_.insert(d);
        printer_.declare_fun(out_, d);
        if (!global_declarations_) {
            function_scope_stack_.push_back(d);
        }
    }
    out_.flush();
}

// Order matters: sorts come first because function declarations name them, then functions, then
// any definitions, and last the assertion that refers to them. In group 2 with global
// declarations, a formula with id 7 ends as "(assert (! .7 :interpolation-group .g2))"; group -1
// means no annotation.
void SmtLib2ApiTracer::trace_assert(Term *formula)
{
    collect_new_symbols(formula);
    std::vector<Type *> sorts = pending_sorts_;
    std::vector<Decl *> funs(pending_functions_.begin(), pending_functions_.end());
    for (Type *s : sorts) {
        trace_declare_type(s);
    }
    for (Decl *d : funs) {
        trace_declare_function(d);
    }
    std::string annotation;
    if (current_itp_group_ != -1) {
        annotation = ":interpolation-group .g" + std::to_string(current_itp_group_);
    }
    if (global_declarations_) {
        define_terms(formula);
        if (annotation.empty()) {
            out_ << "(assert ." << formula->id << ")\n";
        } else {
            out_ << "(assert (! ." << formula->id << " " << annotation << "))\n";
        }
    } else {
        printer_.print_assertion(out_, formula, annotation);
    }
    out_.flush();
}

void SmtLib2ApiTracer::trace_push()
{
    line("(push 1)\n");
    if (!global_declarations_) {
        // A null entry marks where the new scope starts on each stack; trace_pop unwinds to it.
        function_scope_stack_.push_back(nullptr);
        sort_scope_stack_.push_back(nullptr);
    }
}

namespace {

// Takes entries off the end of a scope stack through its last marker (a
// stack without marker is left alone), forgetting them in the declared set.
template <class T, class Set> void pop_scope(std::vector<T *> &stack, Set &declared)
{
    // A pop without a matching push must not drain the outermost declarations. With a marker
    // present, [f, null, g, h] loses h, g and the marker, leaving [f].
    if (std::find(stack.begin(), stack.end(), nullptr) == stack.end()) {
        return;
    }
    while (!stack.empty()) {
        T *x = stack.back();
        stack.pop_back();
        if (!x) {
            return;
        }
        declared.erase(x);
    }
}

// Unlike pop_scope, this cuts at the first marker and so undoes all open scopes at once: [f, null,
// g, null, h] becomes [f], with g and h no longer counted as declared. Entries below the first
// marker stay declared.
template <class T, class Set> void reset_scopes(std::vector<T *> &stack, Set &declared)
{
    auto marker = std::find(stack.begin(), stack.end(), nullptr);
    if (marker == stack.end()) {
        return;
    }
    for (auto it = marker; it != stack.end(); ++it) {
        if (*it) {
            declared.erase(*it);
        }
    }
    stack.erase(marker, stack.end());
}

} // namespace

void SmtLib2ApiTracer::trace_pop()
{
    line("(pop 1)\n");
    if (!global_declarations_) {
        pop_scope(function_scope_stack_, declared_functions_);
        pop_scope(sort_scope_stack_, declared_sorts_);
    }
}

void SmtLib2ApiTracer::trace_reset()
{
    reset_scopes(function_scope_stack_, declared_functions_);
    reset_scopes(sort_scope_stack_, declared_sorts_);
    // Cleared directly rather than through trace_set_itp_group, which would write a closing
    // assertion for the group being left.
    current_itp_group_ = -1;
    line("(reset-assertions)\n");
}

void SmtLib2ApiTracer::trace_solve() { line("(check-sat)\n"); }

void SmtLib2ApiTracer::trace_all_sat(const std::vector<Term *> &important)
{
    // References are gathered apart from the trace because define_terms writes its definitions
    // straight to it; they must come out before the command, not in the middle of it.
    std::ostringstream refs;
    for (Term *t : important) {
        if (global_declarations_) {
            define_terms(t);
            refs << "." << t->id << " ";
        } else {
            printer_.print_term(refs, t, false);
            refs << " ";
        }
    }
    line("(check-allsat (" + refs.str() + "))\n");
}

// A negated assumption is wrapped around its atom's reference, so atoms 4 and 9 with the second
// negated give ".4 (not .9)". Only the atom gets a definition; the negation is spelled out in
// place.
void SmtLib2ApiTracer::trace_solve_with_assumptions(const std::vector<std::pair<Term *, bool>> &assumptions)
{
    std::ostringstream refs;
    for (auto &[atom, negated] : assumptions) {
        if (negated) {
            refs << "(not ";
        }
        if (global_declarations_) {
            define_terms(atom);
            refs << "." << atom->id;
        } else {
            printer_.print_term(refs, atom, false);
        }
        refs << (negated ? ") " : " ");
    }
    line("(check-sat-assumptions (" + refs.str() + "))\n");
}

void SmtLib2ApiTracer::trace_set_itp_group(int group)
{
    // Asserting true when leaving a group makes sure its name occurs in the script even if nothing
    // was asserted in it, so a later interpolant query can refer to it. Choosing the current group
    // again writes nothing.
    if (current_itp_group_ != -1 && current_itp_group_ != group) {
        out_ << "(assert (! true :interpolation-group .g" << current_itp_group_ << "))\n";
    }
    current_itp_group_ = group;
}

// Groups 1 and 2 give "(get-interpolant (.g1 .g2))", the same names that the assertion annotations
// use.
void SmtLib2ApiTracer::trace_get_interpolant(const std::vector<int> &groups)
{
    std::string text = "(get-interpolant (";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        text += (i ? " .g" : ".g") + std::to_string(groups[i]);
    }
    line(text + "))\n");
}

void SmtLib2ApiTracer::trace_get_unsat_core() { line("(get-unsat-core)\n"); }

void SmtLib2ApiTracer::trace_get_unsat_assumptions() { line("(get-unsat-assumptions)\n"); }

void SmtLib2ApiTracer::trace_get_model() { line("(get-model)\n"); }

void SmtLib2ApiTracer::trace_get_model_value(Term *t)
{
    // The definitions are commands of their own and have to be complete before the get-value
    // command begins.
    if (global_declarations_) {
        define_terms(t);
        line("(get-value (." + std::to_string(t->id) + "))\n");
        return;
    }
    out_ << "(get-value (";
    printer_.print_term(out_, t, false);
    line("))\n");
}

} // namespace qsol
