// Making a term that exists already must not allocate: counts the heap
// allocations made through operator new while existing terms are requested
// again (the pools and hash tables use the library's own allocator, whose
// blocks show up in the term store's size and the table's pool instead).
#include "smt/terms/TermManager.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void *operator new(std::size_t n)
{
    if (counting) {
        ++allocations;
    }
    void *p = std::malloc(n == 0 ? 1 : n);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}
// The replacement new takes its blocks from malloc, so free is the right
// release; GCC, seeing it inlined where a new-expression's memory goes
// back, takes it for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using namespace qsol;

TEST(TermAllocation, ExistingTermsAllocateNothing)
{
    TermManager tm;
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *a = tm.make_constant(tm.make_symbol("a", tm.get_bv_type(8)));
    Term *h = tm.make_constant(tm.make_symbol("h", tm.get_fp_type(8, 23)));
    Term *three = tm.make_int_number(3);
    auto build = [&] {
        Term *s = tm.make_plus(x, y);
        Term *c = tm.make_leq(s, three);
        Term *e = tm.make_equal(tm.make_term_ite(p, x, y), s);
        Term *b = tm.make_bv_ult(tm.make_bv_add(a, a), tm.make_bv_extract(7, 0, a));
        Term *f = tm.make_fp_lt(tm.make_fp_add(tm.make_round_nearest_even(), h, h), h);
        return tm.make_and(tm.make_and(c, tm.make_not(e)), tm.make_or(b, f));
    };
    Term *first = build();
    std::size_t terms = tm.num_terms();
    counting = true;
    allocations = 0;
    Term *again = build();
    Term *n3 = tm.make_int_number(3);
    counting = false;
    EXPECT_EQ(again, first);
    EXPECT_EQ(n3, three);
    EXPECT_EQ(tm.num_terms(), terms);
    EXPECT_EQ(allocations.load(), 0);
}
