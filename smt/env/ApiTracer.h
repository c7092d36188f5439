#pragma once
// Recording the calls made on a solver environment. The environment calls
// its tracer on entry of each traced operation (after the work for
// declarations and assertions); SmtLib2ApiTracer writes the calls as an
// SMT-LIB 2 script, with global declarations (every term defined once as
// ".<id>") or scoped ones (terms printed whole, declarations following
// push and pop).
#include "smt/env/TracePrinter.h"
#include "smt/terms/TermManager.h"

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace qsol {

class Environment;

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
    TracePrinter printer_;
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

} // namespace qsol
