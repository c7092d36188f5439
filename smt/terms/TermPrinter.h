#pragma once
// The SMT-LIB term printers: terms, declarations and whole formulas of a
// term manager as an SMT-LIB 1 benchmark or an SMT-LIB 2 script. `print`
// writes a complete job (header, declarations, every application defined
// once by let or define-fun, the assertion), `print_term` the bare term,
// `print_assertion` one assertion of an incremental trace, `print_list` a
// script whose definitions are the formulas of a list, and `print_formula`
// a term in which only repeated subterms are bound.
//
//     qsol::SmtLib2TermPrinter printer(tm, nullptr, "QF_UF", "", true, nullptr);
//     printer.print(std::cout, formula);
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace qsol {

// The printer options of a solver configuration.
struct PrinterSettings {
    std::int32_t bv_number_format = 0;
    std::int32_t fp_number_format = 1;
};

class TermPrinter {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
        ~error() override;
    };
    virtual ~TermPrinter();
    virtual void declare_sort(std::ostream &out, Type *sort) = 0;
    virtual void declare_fun(std::ostream &out, Decl *decl) = 0;
    virtual void print_term(std::ostream &out, Term *term, bool line_breaks) = 0;
    virtual void make_def_name(Term *term, std::string &name) = 0;
    virtual void print_application(std::ostream &out, Term *term, const std::vector<std::string> &args) = 0;
    virtual void begin_formula(std::ostream &) {}
    virtual void end_definitions(std::ostream &) {}
    virtual void open_definition(std::ostream &out, const std::string &name, Term *term) = 0;
    virtual void close_definition(std::ostream &out, Term *term) = 0;
    virtual void print_header(std::ostream &) {}
    virtual void end_formula(std::ostream &) {}
    virtual void print_root(std::ostream &out, const std::string &text, Term *term) = 0;
};

// Orders sorts: simple before composite, fewer components first, then
// component by component.
struct SortLess {
    bool operator()(const Type *a, const Type *b) const;
};

class SmtLibTermPrinter : public TermPrinter {
public:
    SmtLibTermPrinter(bool smtlib1, TermManager &mgr, const PrinterSettings *settings, const std::string &logic,
                      const std::string &status);
    ~SmtLibTermPrinter() override;

    void declare_sort(std::ostream &out, Type *sort) override;
    void declare_fun(std::ostream &out, Decl *decl) override;
    void print_term(std::ostream &out, Term *term, bool line_breaks) override;
    void make_def_name(Term *term, std::string &name) override;
    void print_application(std::ostream &out, Term *term, const std::vector<std::string> &args) override;
    void begin_formula(std::ostream &out) override;
    void open_definition(std::ostream &out, const std::string &name, Term *term) override;
    void close_definition(std::ostream &out, Term *term) override;
    void print_header(std::ostream &out) override;
    void end_formula(std::ostream &out) override;
    void print_root(std::ostream &out, const std::string &text, Term *term) override;
    virtual void print_formula(std::ostream &out, Term *term, bool share);

    void print(std::ostream &out, Term *term);
    void print_list(std::ostream &out, const TermList &terms);
    // The same, declaring also the symbols of `declared` (terms that only
    // annotations name, such as the next-state copies of state variables).
    void print_list(std::ostream &out, const TermList &terms, const TermList &declared);

    std::string quote_symbol(const std::string &name) const;
    // The indexed constant "(_ name e s+1)" of the float format with e
    // exponent and s stored significand bits ("+oo", "-zero", "NaN", ...).
    static std::string fp_constant_text(const char *name, unsigned e, unsigned s);
    std::string sort_text(Type *sort);
    std::string symbol_text(Decl *decl);
    // Prints the symbol d as `text` (an expression that it stands for) until
    // forgotten.
    void set_symbol_text(const Decl *d, const std::string &text) { symbol_cache_[d] = text; }
    void forget_symbol_text(const Decl *d) { symbol_cache_.erase(d); }

protected:
    using DeclSet = std::map<std::uint32_t, Decl *>;
    using SortSet = std::set<Type *, SortLess>;
    void collect_symbols(Term *term, DeclSet &decls, SortSet &sorts);
    // Header, sort and function declarations of the terms' symbols, and the
    // opening of the formula.
    void begin_job(std::ostream &out, const TermList &terms, const TermList &declared = {});
    // The text of a term, writing the definitions of its applications.
    std::string term_text(std::ostream &out, Term *term, std::unordered_map<Term *, std::string> &defs);
    bool frame_active() const { return !suppress_frame_ || force_frame_; }
    void print_body(std::ostream &out, Term *term, const std::unordered_map<Term *, std::string> &defs);

    TermManager &mgr_;
    const PrinterSettings *settings_;
    bool smtlib1_;
    std::string logic_;
    std::string status_;
    std::int32_t open_lets_ = 0;
    std::unordered_map<const Decl *, std::string> symbol_cache_;
    std::unordered_map<unsigned, std::string> tag_names_;
    std::unordered_map<const Type *, std::string> sort_names_;
    std::int32_t sort_counter_ = 0;
    bool suppress_frame_ = false;
    bool line_breaks_ = true;
    bool force_frame_ = false;
    bool use_defines_ = false;
    std::string annotation_;

private:
    std::string constant_text(Decl *decl, const Number &value);
    std::string number_text(const Number &n) const;
};

class SmtLib1TermPrinter : public SmtLibTermPrinter {
public:
    SmtLib1TermPrinter(TermManager &mgr, const PrinterSettings *settings, const std::string &logic,
                       const std::string &status)
        : SmtLibTermPrinter(true, mgr, settings, logic, status)
    {
    }
    ~SmtLib1TermPrinter() override;
};

class SmtLib2TermPrinter : public SmtLibTermPrinter {
public:
    using Annotations = std::unordered_map<Term *, std::vector<std::pair<std::string, std::string>>>;
    SmtLib2TermPrinter(TermManager &mgr, const PrinterSettings *settings, const std::string &logic,
                       const std::string &status, bool use_defines, const Annotations *annotations);
    ~SmtLib2TermPrinter() override;

    void make_def_name(Term *term, std::string &name) override;
    void print_application(std::ostream &out, Term *term, const std::vector<std::string> &args) override;
    void begin_formula(std::ostream &out) override;
    void open_definition(std::ostream &out, const std::string &name, Term *term) override;
    void close_definition(std::ostream &out, Term *term) override;
    void end_formula(std::ostream &out) override;
    void print_root(std::ostream &out, const std::string &text, Term *term) override;
    void print_formula(std::ostream &out, Term *term, bool share) override;

    // One "(assert ...)" command (with the annotation when not empty); in the
    // define form, subterms defined by earlier assertions are named.
    void print_assertion(std::ostream &out, Term *term, const std::string &annotation);

private:
    bool define_form() const { return use_defines_ && frame_active(); }
    const Annotations *annotations_;
    std::unordered_map<Term *, std::string> definitions_;
};

} // namespace qsol
