// The operator tests of free-input propagation: which free arguments leave
// an application's value open.
#include "smt/preprocess/FreeCoder.h"

namespace qsol {

namespace {

// Whether a comparison of a free argument with the numeral n can still come
// out both ways: not when n is the least or greatest value of the order on
// the side that makes the comparison constant.
bool comparison_is_open(TermManager &tm, SymbolTag tag, Term *n, bool numeral_first)
{
    Number v;
    unsigned w = 0;
    if (!tm.term_is_number(n->get_decl(), &v) || !tm.is_bv_type(n->get_type(), &w) || w == 0) {
        return false;
    }
    Number umax = Number::power_of_two(w) - 1L;
    Number smin = Number::power_of_two(w - 1);
    Number smax = smin - 1L;
    bool strict = tag == BV_ULT || tag == BV_SLT;
    bool is_signed = tag == BV_SLT || tag == BV_SLE;
    Number low = is_signed ? smin : Number(0L);
    Number high = is_signed ? smax : umax;
    // x < low and high < x never hold, x <= high and low <= x always do.
    if (strict) {
        return numeral_first ? v != high : v != low;
    }
    return numeral_first ? v != low : v != high;
}

} // namespace

bool BVFreeCoderTest::accepts(Term *t)
{
    if (t->get_arity() == 0) {
        return false;
    }
    Term *a = t->get_arg(0);
    Term *b = t->get_arity() > 1 ? t->get_arg(1) : nullptr;
    auto odd = [this](Term *n) {
        Number v;
        return manager_->term_is_number(n->get_decl(), &v) && v.test_bit(0);
    };
    switch (manager_->get_decl_tag(t->get_decl())) {
    case BV_CONCAT:
    case BV_UDIV:
    case BV_SDIV:
    case BV_LSHL:
    case BV_LSHR:
    case BV_ASHR:
        return a != b && free_child(a) && free_child(b);
    case BV_EXTRACT:
    case BV_NOT:
    case BV_NEG:
    case BV_ROL:
    case BV_ROR:
        return free_child(a);
    case BV_AND:
    case BV_OR:
        return free_child(a) && free_child(b);
    case BV_XOR:
    case BV_COMP:
    case BV_ADD:
    case BV_SUB:
        return a != b && (free_child(a) || free_child(b));
    case BV_ULT:
    case BV_SLT:
    case BV_ULE:
    case BV_SLE: {
        // A comparison that is constant over the free argument's values
        // (against an extreme numeral, or of a term with itself) keeps it.
        SymbolTag tag = manager_->get_decl_tag(t->get_decl());
        if (free_child(a)) {
            return (a != b && free_child(b)) || (is_numeral(b) && comparison_is_open(*manager_, tag, b, false));
        }
        return free_child(b) && is_numeral(a) && comparison_is_open(*manager_, tag, a, true);
    }
    case BV_MUL:
        if (free_child(a) && odd(b)) {
            return true;
        }
        if (free_child(b) && odd(a)) {
            return true;
        }
        return a != b && free_child(a) && free_child(b);
    default:
        return false;
    }
}

bool BoolFreeCoderTest::accepts(Term *t)
{
    if (t->get_arity() == 0) {
        return false;
    }
    switch (manager_->get_decl_tag(t->get_decl())) {
    case AND:
    case OR:
        return t->get_arity() == 2 && free_child(t->get_arg(0)) && free_child(t->get_arg(1));
    case NOT:
        return free_child(t->get_arg(0));
    case EQ:
        return manager_->is_bv_type(t->get_arg(0)->get_type()) && t->get_arg(0) != t->get_arg(1) &&
               (free_child(t->get_arg(0)) || free_child(t->get_arg(1)));
    case ITE: {
        int n = 0;
        for (Term *a : *t) {
            n += free_child(a) ? 1 : 0;
        }
        return n >= 2;
    }
    default:
        return false;
    }
}

bool ArrayFreeCoderTest::accepts(Term *t)
{
    switch (manager_->get_decl_tag(t->get_decl())) {
    case ARRAY_READ:
        return free_child(t->get_arg(0));
    default:
        // A write over a free array at a free index still holds its value
        // somewhere: not every array is a write of it.
        return false;
    }
}

} // namespace qsol
