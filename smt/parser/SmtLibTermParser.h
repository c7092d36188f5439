#pragma once
// The term-building context shared by the SMT-LIB parsers: the table of
// built-in operators, the scopes of names bound by let, quantifiers and
// function parameters, the user definitions, the pool of bound variables,
// and the conversion of identifiers and literals into terms of a term
// manager, which owns everything handed out.
//
// Resolution order of an identifier: scoped bindings shadow definitions,
// definitions shadow declared symbols, declared symbols shadow built-in
// operators; operators are consulted only for applications with arguments
// and for indexed identifiers; "true" and "false" only when nothing else
// matched.
#include "smt/parser/ParserInterface.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

class SmtLibTermParser {
public:
    // One built-in operator: checks its arguments and builds its term.
    class SymbolHandler {
    public:
        virtual ~SymbolHandler();
        // A plain application; null when the operator has no such form.
        virtual Term *apply(TermManager &mgr, const std::string &name, Type *sort, const TermList &args);
        // An indexed application or constant; null when there is no such form.
        virtual Term *apply_indexed(TermManager &mgr, const std::string &name, Type *sort, const NumberList &indices,
                                    const TermList &args);

    protected:
        static void check_arity(const std::string &name, unsigned count, const TermList &args, bool exact);
        static void check_index_arity(const std::string &name, unsigned count, const NumberList &indices);
        static std::int32_t get_index_value(const std::string &name, const NumberList &indices, unsigned i);
    };

    SmtLibTermParser(TermManager &mgr, bool smtlib1);
    ~SmtLibTermParser();
    SmtLibTermParser(const SmtLibTermParser &) = delete;
    SmtLibTermParser &operator=(const SmtLibTermParser &) = delete;

    void push_scope();
    void pop_scope(bool binder);
    void bind_symbol(const std::string &name, Term *term, bool binder);
    // Closes every open scope (those a failed parse left open).
    void close_scopes();
    // The innermost binding of the name, else its definition (and, when
    // asked, the definition's parameter list, or null); null when neither.
    Term *lookup(const std::string &name, const TermList **params = nullptr) const;
    void define(const std::string &name, Term *term);
    void define_with_params(const std::string &name, const TermList &params, Term *body);
    void undefine(const std::string &name);
    // The declaration a name stands for: the signature's of that spelling,
    // unless the name was set to stand for another declaration or for none
    // (a declaration made again after its scope was popped, or popped).
    Decl *find_declared(const std::string &name) const;
    // Makes the name stand for `d` (none when null) in place of the
    // signature's declaration of that spelling.
    void set_declared(const std::string &name, Decl *d) { declared_[name] = d; }
    Term *make_bound_var(Type *sort);
    Term *make_term(const std::string &name, Type *sort, const NumberList &indices, const TermList &args);
    Term *make_number(const std::string &text, unsigned base);
    Term *make_bv_number(const std::string &digits, unsigned width, unsigned base);
    static Term *make_fp_zero(TermManager &mgr, Type *sort, bool negative);
    // The widest word the solver takes: a bit-vector sort, or all the bits
    // of a floating-point format.
    static constexpr long max_word_width = 1L << 24;
    // w as a word width of `what`; an error unless 1 <= w <= max_word_width.
    static unsigned word_width(const std::string &what, long w);
    // An error unless (eb, sb) is a floating-point format the theory defines
    // (both at least 2) that the solver holds (eb at most 60, eb + sb at
    // most max_word_width).
    static void check_fp_format(const std::string &what, long eb, long sb);
    void collect_terms(TermList &out) const;
    [[noreturn]] static void raise_error(const std::string &message);

    TermManager &manager() { return mgr_; }

private:
    void register_handlers(bool smtlib1);
    void add_handler(const std::string &name, SymbolHandler *h);
    void check_not_defined(const std::string &name) const;
    void check_sort(const std::string &name, Term *t, Type *sort) const;

    TermManager &mgr_;
    std::unordered_map<std::string, std::unique_ptr<SymbolHandler>> handlers_;
    std::unordered_map<std::string, TermList> bindings_;
    std::vector<std::string> scope_names_; // "" entries with is_marker set mark scopes
    std::vector<bool> is_marker_;
    struct Definition {
        Term *body = nullptr;
        bool has_params = false;
        TermList params;
    };
    std::unordered_map<std::string, Definition> definitions_;
    std::unordered_map<std::string, Decl *> declared_;
    std::unordered_set<Term *> bound_vars_;
    TermList recycled_;
    TermMap subst_cache_;
};

} // namespace qsol
