// The usage example of the term manager's header, compiled and checked.
#include "smt/terms/TermManager.h"

#include <gtest/gtest.h>

TEST(HeaderExample, TermManagerContract)
{
    qsol::TermManager tm;
    qsol::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    qsol::Term *t = tm.make_leq(tm.make_plus(x, tm.make_int_number(1)), x);
    EXPECT_EQ(qsol::term_repr(t), "(`<=_int` (`+_int` x 1) x)");
    EXPECT_EQ(tm.make_leq(tm.make_plus(x, tm.make_int_number(1)), x), t);
    EXPECT_THROW(tm.make_bv_not(x), qsol::TermManager::error);
    EXPECT_THROW(tm.make_bv_extract(1, 2, x), qsol::Exception);
}
