#pragma once
// The small SMT-LIB 2 writer of the API tracers: symbol and sort texts,
// sort and function declarations, and whole terms with their shared
// subterms bound by let.
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"

#include <ostream>
#include <string>

namespace qsol {

class TracePrinter {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit TracePrinter(TermManager &tm) : tm_(tm) {}

    // Names an uninterpreted sort U<n> and declares it; built-in sorts need
    // no declaration.
    void declare_sort(std::ostream &out, Type *type);
    void declare_fun(std::ostream &out, Decl *d);
    std::string decl_symbol(Term *t);
    std::string sort_text(Type *type);
    void print_term(std::ostream &out, Term *t);
    // "(assert " formula ")", annotated as "(assert (! formula annotation))".
    void print_assertion(std::ostream &out, Term *t, const std::string &annotation);
    // A user symbol, quoted with bars when it is not a simple symbol.
    static std::string symbol_text(const std::string &name);

private:
    bool is_builtin_sort(Type *type);

    TermManager &tm_;
    HashMap<Type *, std::string> sort_names_;
    unsigned sort_counter_ = 0;
};

} // namespace qsol
