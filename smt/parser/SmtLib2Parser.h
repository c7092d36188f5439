#pragma once
// The SMT-LIB 2 script parser: reads a script into terms of a term manager.
// It declares the script's functions and sorts in the manager, keeps the
// definitions, names and annotations, and collects the asserted formulas;
// a parse returns the single assertion or the conjunction of all of them.
// It reads problems, it does not solve them: commands that would query a
// solver are accepted and ignored; push, pop, unknown commands and the
// quantifiers are rejected. Every hook is virtual and always called through
// the object, so a derived reader changes what a command does.
//
//     qsol::TermManager tm;
//     qsol::SmtLib2Parser parser(tm, false);
//     std::istringstream in("(declare-fun p () Bool) (assert (not p))");
//     qsol::Term *f = parser.parse(in);   // (not p)
#include "smt/parser/ParserInterface.h"
#include "smt/parser/SmtLibTermParser.h"

#include <memory>
#include <sstream>
#include <unordered_map>

namespace qsol {

class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
public:
    // The largest arity of a declared sort.
    static constexpr unsigned kMaxSortArity = 1024;

    SmtLib2Parser(TermManager &mgr, bool keep_named);
    ~SmtLib2Parser() override;

    // ---- hooks ----
    void set_logic(const std::string &name) override;
    void declare_sort(const std::string &name, unsigned arity) override;
    void define_sort(const std::string &name, const TypeList &params, Type *body) override;
    Decl *declare_fun(const std::string &name, Type *type) override;
    void define_fun(const std::string &name, Type *sort, Term *term) override;
    void define_fun_with_params(const std::string &name, const TermList &params, Type *sort, Term *body) override;
    void push(std::int32_t count) override;
    void pop(std::int32_t count) override;
    void assert_formula(Term *term) override;
    void check_sat() override {}
    void get_assertions() override {}
    void get_unsat_core() override {}
    void get_proof() override {}
    void set_option_string(const std::string &, const std::string &) override {}
    void set_option_int(const std::string &, std::int32_t) override {}
    void set_option_real(const std::string &, double) override {}
    void get_info(const std::string &) override {}
    void set_info(const std::string &, const std::string &) override {}
    void get_assignment() override {}
    void get_model() override {}
    void get_value(const TextList &) override {}
    void exit() override;
    void get_interpolant(const TextList &) override {}
    void check_allsat(const TermList &) override {}
    void check_sat_assumptions(const TermList &) override {}
    void get_unsat_assumptions() override {}
    void reset_assertions() override {}
    void generic_command(const std::string &name) override;
    void generic_command_args(const std::string &name, const TextList &args) override;
    void syntax_error(const std::string &message) override;
    void push_scope(int kind) override;
    void pop_scope(int kind) override;
    Term *make_symbol_term(const std::string &name, Type *sort) override;
    Term *make_indexed_symbol_term(const std::string &name, Type *sort, const NumberList &indices) override;
    Term *make_application(const std::string &name, Type *sort, const TermList &args) override;
    Term *make_indexed_application(const std::string &name, Type *sort, const NumberList &indices,
                                   const TermList &args) override;
    Term *make_number(const std::string &text) override;
    Term *make_bv_number(const std::string &digits, unsigned width, unsigned base) override;
    Term *make_bound_var(Type *sort) override;
    Term *make_forall(const TermList &vars, Term *body) override;
    Term *make_exists(const TermList &vars, Term *body) override;
    void annotate_term(Term *term, const AnnotationList &attributes) override;
    void bind_symbol(const std::string &name, Term *term, int kind) override;
    Type *make_sort(const std::string &name) override;
    Type *make_indexed_sort(const std::string &name, const std::vector<std::int32_t> &indices) override;
    Type *make_parametric_sort(const std::string &name, const TypeList &sorts) override;
    Type *make_function_type(const TypeList &sorts) override;
    void internal_parse_terms(const TermList &terms) override;

    // ---- the parser interface ----
    Term *parse(std::istream &in) override;
    std::string get_logic() override { return logic_; }
    std::int32_t get_status() override { return 0; }

    // The script loop: the assertions of this parse, valid until the next.
    // The text's first line has the number first_line in messages.
    const TermList &parse_script(std::istream &in, int first_line = 1);
    const std::vector<std::pair<std::string, Term *>> &parse_named_terms(std::istream &in);
    // The (keyword, value) pairs written on a term, or null.
    const AnnotationList *get_term_annotations(Term *term) const;
    // Every annotated term, by increasing term id.
    void get_annotated_terms(TermList &out) const;
    // Raises the message located at the scanner's current line.
    [[noreturn]] void raise_error(const ParserInterface::error &e);
    // Refuses an assertion that is not a formula.
    void require_formula(Term *term);

    TermManager &manager() { return mgr_; }
    SmtLibTermParser &term_parser() { return *term_parser_; }

protected:
    // Drops the definition of a sort name (define-sort, or declare-sort of
    // a positive arity); the name's simple sort stays in the manager.
    void forget_sort_definition(const std::string &name) { sort_defs_.erase(name); }
    // Makes the logic settable again, as before the first set-logic.
    void reset_logic()
    {
        logic_settable_ = true;
        logic_.clear();
    }

    TermManager &mgr_;

private:
    struct SortDef {
        Type *body = nullptr;
        unsigned arity = 0;
    };
    Type *placeholder(unsigned i, bool create);
    Type *instantiate(const SortDef &def, const std::unordered_map<Type *, Type *> &map);

    std::unique_ptr<SmtLibTermParser> term_parser_;
    std::unordered_map<std::string, Type *> sort_names_;
    bool keep_named_;
    bool done_ = false;
    bool logic_settable_ = true;
    std::string logic_;
    TermList assertions_;
    std::vector<std::pair<std::string, Term *>> named_terms_;
    std::unordered_map<std::string, SortDef> sort_defs_;
    std::unordered_map<Term *, AnnotationList> annotations_;
    void *scanner_ = nullptr;
    int first_line_ = 1; // of the text under parse
};

} // namespace qsol
