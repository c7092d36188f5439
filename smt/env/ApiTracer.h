#pragma once
// Recording the calls made on a solver environment. The environment calls
// its tracer on entry of each traced operation (after the work for
// declarations and assertions); SmtLib2ApiTracer writes the calls as an
// SMT-LIB 2 script, with global declarations (every term defined once as
// ".<id>") or scoped ones (terms printed whole, declarations following
// push and pop).
#include "smt/env/ConfigurationSetter.h"
#include "smt/terms/TermManager.h"
#include "smt/terms/TermPrinter.h"

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace qsol {

class Environment;

// The configuration block at the head of a trace: every option but the
// tracing ones, each value as text, handed to `line`, which writes it in
// the trace's own syntax (texts escaped by `escape`).
class TraceConfigPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
    void print_bool(std::ostream &out, const std::string &name, bool value) override;
    void print_int(std::ostream &out, const std::string &name, int value) override;
    void print_unsigned(std::ostream &out, const std::string &name, std::uint32_t value) override;
    void print_double(std::ostream &out, const std::string &name, double value) override;
    void print_text(std::ostream &out, const std::string &name, const std::string &value) override;

protected:
    virtual std::string escape(const std::string &text) const = 0;
    virtual void line(std::ostream &out, const std::string &name, const std::string &value) const = 0;

private:
    void put(std::ostream &out, const std::string &name, const std::string &value) const;
};

class ApiTracer {
public:
    virtual ~ApiTracer();
    virtual void trace_declare_type(Type *type) = 0;
    virtual void trace_declare_function(Decl *d) = 0;
    virtual void trace_push() = 0;
    virtual void trace_pop() = 0;
    virtual void trace_assert(Term *formula) = 0;
    virtual void trace_solve() = 0;
    virtual void trace_all_sat(const std::vector<Term *> &important) = 0;
    // Each assumption as an atom and a negation flag.
    virtual void trace_solve_with_assumptions(const std::vector<std::pair<Term *, bool>> &assumptions) = 0;
    virtual void trace_reset() = 0;
    virtual void trace_create_itp_group() = 0;
    virtual void trace_set_itp_group(int group) = 0;
    virtual void trace_get_interpolant(const std::vector<int> &groups) = 0;
    virtual void trace_get_unsat_core() = 0;
    virtual void trace_get_unsat_assumptions() = 0;
    virtual void trace_get_model() = 0;
    virtual void trace_get_model_value(Term *t) = 0;
};

class SmtLib2ApiTracer : public ApiTracer {
public:
    // env may be null (no configuration block then).
    SmtLib2ApiTracer(Environment *env, TermManager &tm, std::ostream &out, bool global_declarations,
                     bool dump_config);

    void trace_declare_type(Type *type) override;
    void trace_declare_function(Decl *d) override;
    void trace_push() override;
    void trace_pop() override;
    void trace_assert(Term *formula) override;
    void trace_solve() override;
    void trace_all_sat(const std::vector<Term *> &important) override;
    void trace_solve_with_assumptions(const std::vector<std::pair<Term *, bool>> &assumptions) override;
    void trace_reset() override;
    void trace_create_itp_group() override {}
    void trace_set_itp_group(int group) override;
    void trace_get_interpolant(const std::vector<int> &groups) override;
    void trace_get_unsat_core() override;
    void trace_get_unsat_assumptions() override;
    void trace_get_model() override;
    void trace_get_model_value(Term *t) override;

private:
    struct DeclById {
        bool operator()(const Decl *a, const Decl *b) const { return a->id < b->id; }
    };
    std::vector<Type *> undeclared_sorts_of(Decl *d);
    void collect_new_symbols(Term *formula);
    void define_terms(Term *root);
    void line(const std::string &text);

    TermManager &tm_;
    std::ostream &out_;
    PrinterSettings settings_;
    SmtLib2TermPrinter printer_;
    std::set<Decl *, DeclById> declared_functions_;
    std::vector<Decl *> function_scope_stack_;
    std::set<Type *> declared_sorts_;
    std::vector<Type *> sort_scope_stack_;
    std::set<Decl *, DeclById> pending_functions_;
    std::vector<Type *> pending_sorts_;
    int current_itp_group_ = -1;
    bool global_declarations_;
    TermSet defined_terms_;
    std::vector<Term *> walk_stack_;
    std::vector<std::pair<Term *, std::string>> definitions_;
};

// The calls as the source of a C program that replays them through the
// function interface: every type, declaration and term gets its variable
// once, and each solve prints its answer.
class CApiTracer : public ApiTracer {
public:
    CApiTracer(Environment *env, TermManager &tm, std::ostream &out, bool dump_config);
    // Writes the end of the program.
    ~CApiTracer() override;

    void trace_declare_type(Type *type) override;
    void trace_declare_function(Decl *d) override;
    void trace_push() override;
    void trace_pop() override;
    void trace_assert(Term *formula) override;
    void trace_solve() override;
    void trace_all_sat(const std::vector<Term *> &important) override;
    void trace_solve_with_assumptions(const std::vector<std::pair<Term *, bool>> &assumptions) override;
    void trace_reset() override;
    void trace_create_itp_group() override;
    void trace_set_itp_group(int group) override;
    void trace_get_interpolant(const std::vector<int> &groups) override;
    void trace_get_unsat_core() override;
    void trace_get_unsat_assumptions() override;
    void trace_get_model() override;
    void trace_get_model_value(Term *t) override;

private:
    // The program variable of a type; statements for the types met the first
    // time join the pending type statements.
    std::string type_variable(Type *type);
    const std::string *type_name(Type *type) const;
    std::string declaration_statement(Decl *d);
    // The opening of the call that rebuilds a term's head.
    std::string constructor_text(Term *t);
    void define_terms(Term *root);
    void statement(const std::string &text, unsigned level = 1);
    void call_block(const std::string &call, const std::string &check);
    void important_array(const std::vector<std::string> &items);

    TermManager &tm_;
    std::ostream &out_;
    std::vector<Term *> walk_stack_;
    std::vector<std::pair<Term *, std::string>> term_statements_;
    std::vector<std::string> pre_statements_;
    std::vector<std::string> declaration_statements_;
    HashSet<Decl *> declared_functions_;
    HashMap<Type *, std::string> type_names_;
    unsigned next_type_number_ = 1;
    std::vector<std::string> pending_type_statements_;
    TermSet defined_terms_;
};

} // namespace qsol
