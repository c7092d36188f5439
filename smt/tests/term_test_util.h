#pragma once
// A term manager with a few symbols of every sort, shared by the term tests.
#include "smt/terms/TermManager.h"

#include <functional>
#include <string>

namespace qsol::testing {

struct Symbols {
    TermManager tm;
    Type *bv8 = tm.get_bv_type(8);
    Type *bv4 = tm.get_bv_type(4);
    Type *f32 = tm.get_fp_type(8, 23);
    Type *f64 = tm.get_fp_type(11, 52);
    Type *arr = tm.get_array_type(tm.get_int_type(), tm.get_real_type());
    Term *x = var("x", tm.get_int_type());
    Term *y = var("y", tm.get_int_type());
    Term *r = var("r", tm.get_real_type());
    Term *p = var("p", tm.get_bool_type());
    Term *q = var("q", tm.get_bool_type());
    Term *a8 = var("a8", bv8);
    Term *b8 = var("b8", bv8);
    Term *c4 = var("c4", bv4);
    Term *h = var("h", f32);
    Term *g = var("g", f32);
    Term *d = var("d", f64);
    Term *m = var("m", arr);
    Decl *f = tm.make_symbol("f", tm.get_function_type({tm.get_int_type(), tm.get_int_type()}, tm.get_int_type()));
    Term *rne = tm.make_round_nearest_even();

    Term *var(const std::string &name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *app(Decl *fd, std::vector<Term *> args) { return tm.make_uninterpreted_function(fd, args); }
};

// The message of the exception f throws, or "" when it throws none.
inline std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return "";
}

} // namespace qsol::testing
