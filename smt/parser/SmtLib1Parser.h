#pragma once
// The SMT-LIB 1.2 benchmark parser: reads one benchmark into one Boolean
// term of a term manager, its formula conjoined with all its assumptions,
// and reports the benchmark's logic and status.
//
//     qsol::TermManager tm;
//     qsol::SmtLib1Parser parser(tm);
//     std::istringstream in("(benchmark b :extrapreds ((p)) :formula (not p))");
//     qsol::Term *f = parser.parse(in);   // (and (not p)) with no assumption: (not p)
#include "smt/parser/ParserInterface.h"
#include "smt/parser/SmtLibTermParser.h"

#include <memory>
#include <unordered_map>

namespace qsol {

class SmtLib1Parser : public ParserInterface {
public:
    explicit SmtLib1Parser(TermManager &mgr);
    ~SmtLib1Parser() override;

    Term *parse(std::istream &in) override;
    std::string get_logic() override { return logic_; }
    std::int32_t get_status() override { return status_; }

    // ---- used by the grammar's actions ----
    [[noreturn]] void error(const std::string &message);
    void set_logic(const std::string &name);
    void set_status(const std::string &name);
    void add_assumption(Term *term);
    void set_formula(Term *term);
    void declare_sort(const std::string &name);
    Type *get_sort(const std::string &name);
    Type *make_bv_sort(const std::string &name, unsigned width);
    Type *make_array_sort(const std::string &name, unsigned width1, unsigned width2);
    Type *make_function_sort(const TypeList &types);
    void declare_symbol(const std::string &name, Type *type);
    void set_annotation(const std::string &, const std::string &) {}
    // Term building through the term builder; its errors get the line.
    Term *make_term(const std::string &name, const NumberList &indices, const TermList &args);
    Term *make_number(const std::string &text);
    Term *make_bv_number(const std::string &digits, unsigned width, unsigned base);
    void push_scope() { term_parser_->push_scope(); }
    void pop_scope();
    void bind_symbol(const std::string &name, Term *term);

    TermManager &manager() { return mgr_; }

private:
    void reset();
    template <class F> auto located(F &&f) -> decltype(f());

    TermManager &mgr_;
    std::unordered_map<std::string, Type *> sorts_;
    std::unique_ptr<SmtLibTermParser> term_parser_;
    TermList assumptions_;
    Term *formula_ = nullptr;
    std::string logic_;
    std::int32_t status_ = 0;
    void *scanner_ = nullptr;
};

} // namespace qsol

typedef void *yyscan_t;
int qsol_smtlib1_parser_lex_init(yyscan_t *scanner);
void qsol_smtlib1_parser_set_extra(std::istream *input, yyscan_t scanner);
int qsol_smtlib1_parser_get_lineno(yyscan_t scanner);
int qsol_smtlib1_parser_lex_destroy(yyscan_t scanner);
