#pragma once
// The interfaces that tie the SMT-LIB front end together: what every parser
// offers its users (parse a stream into one formula, the declared logic and
// status), the one error of all SMT-LIB parsing, and the hooks that the
// SMT-LIB 2 grammar drives, one per command and per syntactic construct.
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace qsol {

class ParserInterface {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
        ~error() override;
    };

    virtual ~ParserInterface();
    // Parses the whole stream into one formula.
    virtual Term *parse(std::istream &in) = 0;
    // The logic the input names; empty when it names none.
    virtual std::string get_logic();
    // The status the input declares: 0 unknown, 1 unsatisfiable, 2 satisfiable.
    virtual std::int32_t get_status();
};

// The scanner's reusable place for short token texts: a flag (0 free, 1 in
// use) and room for a text of at most 255 characters and its NUL.
struct TokenBuffer {
    unsigned char in_use = 0;
    char text[256];
};

// A (keyword, value) pair written on a term with the "!" form.
using TermAnnotation = std::pair<std::string, std::string>;
using AnnotationList = std::vector<TermAnnotation>;
using NumberList = std::vector<Number>;
using TextList = std::vector<std::string>;

// The hooks of the SMT-LIB 2 grammar. Binder kinds: 0 let, 1 binder.
class SmtLib2AbstractParser {
public:
    SmtLib2AbstractParser() { token_buffer.in_use = 0; }
    virtual ~SmtLib2AbstractParser();

    virtual void set_logic(const std::string &name) = 0;
    virtual void declare_sort(const std::string &name, unsigned arity) = 0;
    virtual void define_sort(const std::string &name, const TypeList &params, Type *body) = 0;
    virtual Decl *declare_fun(const std::string &name, Type *type) = 0;
    virtual void define_fun(const std::string &name, Type *sort, Term *term) = 0;
    virtual void define_fun_with_params(const std::string &name, const TermList &params, Type *sort,
                                        Term *body) = 0;
    virtual void push(std::int32_t count) = 0;
    virtual void pop(std::int32_t count) = 0;
    virtual void assert_formula(Term *term) = 0;
    virtual void check_sat() = 0;
    virtual void get_assertions() = 0;
    virtual void get_unsat_core() = 0;
    virtual void get_proof() = 0;
    virtual void set_option_string(const std::string &keyword, const std::string &text) = 0;
    virtual void set_option_int(const std::string &keyword, std::int32_t value) = 0;
    virtual void set_option_real(const std::string &keyword, double value) = 0;
    virtual void get_info(const std::string &keyword) = 0;
    virtual void set_info(const std::string &keyword, const std::string &value) = 0;
    virtual void get_assignment() = 0;
    virtual void get_model() = 0;
    virtual void get_value(const TextList &terms) = 0;
    virtual void exit() = 0;
    virtual void get_interpolant(const TextList &groups) = 0;
    virtual void check_allsat(const TermList &terms) = 0;
    virtual void check_sat_assumptions(const TermList &terms) = 0;
    virtual void get_unsat_assumptions() = 0;
    virtual void reset_assertions() = 0;
    virtual void generic_command(const std::string &name) = 0;
    virtual void generic_command_args(const std::string &name, const TextList &args) = 0;
    virtual void syntax_error(const std::string &message) = 0;
    virtual void push_scope(int kind) = 0;
    virtual void pop_scope(int kind) = 0;
    virtual Term *make_symbol_term(const std::string &name, Type *sort) = 0;
    virtual Term *make_indexed_symbol_term(const std::string &name, Type *sort, const NumberList &indices) = 0;
    virtual Term *make_application(const std::string &name, Type *sort, const TermList &args) = 0;
    virtual Term *make_indexed_application(const std::string &name, Type *sort, const NumberList &indices,
                                           const TermList &args) = 0;
    virtual Term *make_number(const std::string &text) = 0;
    virtual Term *make_bv_number(const std::string &digits, unsigned width, unsigned base) = 0;
    virtual Term *make_bound_var(Type *sort) = 0;
    virtual Term *make_forall(const TermList &vars, Term *body) = 0;
    virtual Term *make_exists(const TermList &vars, Term *body) = 0;
    virtual void annotate_term(Term *term, const AnnotationList &attributes) = 0;
    virtual void bind_symbol(const std::string &name, Term *term, int kind) = 0;
    virtual Type *make_sort(const std::string &name) = 0;
    virtual Type *make_indexed_sort(const std::string &name, const std::vector<std::int32_t> &indices) = 0;
    virtual Type *make_parametric_sort(const std::string &name, const TypeList &sorts) = 0;
    virtual Type *make_function_type(const TypeList &sorts) = 0;
    virtual void internal_parse_terms(const TermList &terms) = 0;

    // Releases a token text: one in the token buffer frees the buffer, any
    // other was allocated with malloc and is freed.
    void release_text(char *text);

    TokenBuffer token_buffer;
};

} // namespace qsol
