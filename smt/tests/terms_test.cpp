// The term manager: built-ins, hash-consing, the application check and the
// typed constructors of every operator family, checked against the printed
// terms and the exact error texts.
#include "term_test_util.h"

#include <gtest/gtest.h>

using namespace qsol;
using qsol::testing::error_of;
using qsol::testing::Symbols;

// Pins down the symbols and terms that a manager creates on its own. Ids are given out in creation
// order, so adding, removing or reordering a built-in shifts the numbers checked here. The terms
// true and false are the only ones at the start.
TEST(TermManager, BuiltinsOfANewManager)
{
    TermManager tm;
    EXPECT_EQ(tm.get_signature().size(), 20u);
    EXPECT_EQ(tm.num_terms(), 2u);
    EXPECT_EQ(tm.make_true()->id, 1u);
    EXPECT_EQ(tm.make_false()->id, 2u);
    // Built-in names are stored with their backquotes; the bare word finds nothing and remains
    // free for users.
    EXPECT_NE(tm.get_signature().find_symbol("`and`"), nullptr);
    EXPECT_EQ(tm.get_signature().find_symbol("and"), nullptr);
    EXPECT_EQ(tm.get_signature().find_symbol("`=_rat`")->id, 10u);
    EXPECT_EQ(tm.get_signature().find_symbol("`=_int`")->id, 14u);
    EXPECT_EQ(tm.get_floor_decl()->id, 15u);
    EXPECT_EQ(tm.get_round_toward_negative_decl()->id, 19u);
    EXPECT_EQ(tm.get_bool_type()->id, 2);
    EXPECT_EQ(tm.get_fp_type_constructor()->id, 8);
    // Int is a subtype of Real, which is what lets mixed arithmetic pass the type check; Bool is
    // unrelated to the numbers.
    EXPECT_TRUE(tm.is_subtype(tm.get_int_type(), tm.get_real_type()));
    EXPECT_FALSE(tm.is_subtype(tm.get_bool_type(), tm.get_real_type()));
    // Asking again for an internal symbol with the same name and type returns the existing
    // declaration and does not add a second one.
    EXPECT_EQ(tm.make_internal_symbol("floor", tm.get_floor_decl()->type, FLOOR), tm.get_floor_decl());
    // Rounding modes have no operator tag, in contrast to floor, which is registered with FLOOR.
    EXPECT_EQ(tm.get_decl_tag(tm.get_round_toward_zero_decl()), UNKNOWN);
    // Gets id 3 only because nothing above created a term: the calls for true and false return
    // existing ones. A new term built earlier in this test would change the number.
    EXPECT_EQ(tm.make_int_number(7)->id, 3u);
}

// Covers two duties of term creation: returning the existing term for the same symbol and
// arguments, and refusing arguments that do not fit the type of the symbol.
TEST(TermManager, HashConsingAndApplicationCheck)
{
    Symbols s;
    Term *fxy = s.app(s.f, {s.x, s.y});
    // Taken after the first build, so the unchanged count below proves that the second build added
    // nothing, not merely that it returned an equal term.
    std::size_t n = s.tm.num_terms();
    EXPECT_EQ(s.app(s.f, {s.x, s.y}), fxy);
    EXPECT_EQ(s.tm.num_terms(), n);
    // Argument order is part of the identity of a term; nothing is sorted here, as no hook is
    // installed.
    EXPECT_NE(s.app(s.f, {s.y, s.x}), fxy);

    EXPECT_EQ(error_of([&] { s.app(s.f, {s.x, s.y, s.x}); }), "wrong arity for symbol f. expected 2, got 3");
    // A constant is an application to no arguments, so a function symbol fails with the same arity
    // message, with 0 as the count.
    EXPECT_EQ(error_of([&] { s.tm.make_constant(s.f); }), "wrong arity for symbol f. expected 2, got 0");
    // x is accepted where Real is expected, so the complaint is about a8. The text in parentheses
    // names the constructor that was called.
    EXPECT_EQ(error_of([&] { s.tm.make_plus(s.x, s.a8); }),
              "type error. term a8 has type <BitVec, 8, >, but Real was expected. (make_plus)");
    // A failed constructor does not leak its name into a later direct call.
    TermList args{s.p, s.x};
    // A direct make_term has no constructor name to report and falls back to the symbol, here f,
    // even though make_plus failed just before.
    EXPECT_EQ(error_of([&] { s.tm.make_term(s.f, args); }),
              "type error. term p has type Bool, but Int was expected. (f)");
    // With checking off even an ill-typed sum is built. It is switched on again so that the rest
    // of the test runs under the normal rules.
    s.tm.set_type_checking(false);
    EXPECT_NE(s.tm.make_plus(s.x, s.a8), nullptr);
    s.tm.set_type_checking(true);

    Decl *g5 = s.tm.make_symbol("g5", s.tm.get_function_type({s.tm.get_int_type(), s.tm.get_int_type(),
                                                               s.tm.get_int_type(), s.tm.get_int_type(),
                                                               s.tm.get_int_type()},
                                                              s.tm.get_int_type()));
    // Repeated arguments in a longer list: each position counts for the lookup, and the second
    // build must find the same term.
    Term *big = s.app(g5, {s.x, s.y, s.x, s.y, s.x});
    EXPECT_EQ(s.app(g5, {s.x, s.y, s.x, s.y, s.x}), big);
    EXPECT_EQ(term_repr(big), "(g5 x y x y x)");
}

// Covers the naming rules. A leading backquote is reserved for internal symbols, a leading single
// quote marks a variable, and generated names have to avoid those already in use.
TEST(TermManager, SymbolsAndVariables)
{
    Symbols s;
    Type *i = s.tm.get_int_type();
    EXPECT_EQ(error_of([&] { s.tm.make_symbol("", i); }), "Empty name for symbol");
    EXPECT_EQ(error_of([&] { s.tm.make_symbol("`", i); }), "Symbols can't start with the \"`\" character");
    Decl *v = s.tm.make_symbol("'v", i);
    EXPECT_TRUE(s.tm.is_variable_decl(v));
    // With z and z_0 both taken, the first free numbered name is z_1.
    s.tm.make_symbol("z", i);
    s.tm.make_symbol("z_0", i);
    EXPECT_STREQ(s.tm.make_fresh_symbol("z", i)->name, "z_1");

    // Variables are named by a counter that starts at 1 in each manager.
    EXPECT_STREQ(s.tm.make_variable(i)->decl->name, "'1");
    // Occupies the name that the counter reaches after '2, so the call after next has to fail.
    s.tm.make_symbol("'3", i);
    EXPECT_STREQ(s.tm.make_variable(i)->decl->name, "'2");
    EXPECT_EQ(error_of([&] { s.tm.make_variable(i); }),
              "impossible to create variable '3, because there's already a symbol with the same name");
    // The failed call used up its number, so the counter goes on with '4 and does not run into '3
    // again.
    EXPECT_STREQ(s.tm.make_variable(i)->decl->name, "'4");
    // f->type is a function type, and a variable of such a type is refused.
    EXPECT_EQ(error_of([&] { s.tm.make_variable(s.f->type); }), "Higher-order variables are not supported");
}

// ---- the construction table ---------------------------------------------------------------

struct Construction {
    const char *name;
    // Called twice by a row that expects a term, so it must build the same thing each time from
    // the same Symbols.
    std::function<Term *(Symbols &)> make;
    const char *text; // the full text, or the error message when error is set
    // Rows are filled by position, which is why a row that gives a type also has to write false
    // here.
    bool error = false;
    // When null, the type is not checked.
    const char *type = nullptr; // optional: the type's text
};

class Constructions : public ::testing::TestWithParam<Construction> {};

// Runs one row. An error row only compares the message; the others compare the printed term, build
// it a second time and, if the row asks for it, compare the printed type.
TEST_P(Constructions, PrintOrFail)
{
    const Construction &c = GetParam();
    // New for each row, so symbols such as the numerals of one row cannot clash with those of
    // another.
    Symbols s;
    if (c.error) {
        // error_of returns an empty string when nothing is thrown, so a constructor that wrongly
        // succeeds fails this check as well.
        EXPECT_EQ(error_of([&] { c.make(s); }), c.text);
        return;
    }
    Term *t = c.make(s);
    EXPECT_EQ(term_repr(t), c.text);
    // The second build has to give the same pointer and not just a term that prints alike.
    EXPECT_EQ(c.make(s), t) << "not hash-consed";
    if (c.type) {
        EXPECT_EQ(type_repr(t->get_type()), c.type);
    }
}

// Delays the expression until the row runs with its own Symbols. Commas inside the call
// parentheses do not split the macro argument.
#define C(expr) [](Symbols &s) -> Term * { return expr; }

// No simplifier is hooked in, so terms print as they were built: x + 0, p and p, and a double
// negation all stay. Two Int arguments select the _int operator and a single Real one moves the
// whole term to _rat. Numbers are reduced before their type is chosen, so 6/2 is the Int 3 and 1/2
// a Real. A modulus has to be a positive integer: 0, -3 and 3/2 are refused. An Int value may be
// written into an array of Real elements, but a Real cannot take part in a congruence.
INSTANTIATE_TEST_SUITE_P(
    Core, Constructions,
    ::testing::Values(
        Construction{"and", C(s.tm.make_and(s.p, s.p)), "(`and` p p)"},
        Construction{"or", C(s.tm.make_or(s.p, s.q)), "(`or` p q)"},
        Construction{"iff", C(s.tm.make_iff(s.p, s.q)), "(`iff` p q)"},
        Construction{"not", C(s.tm.make_not(s.tm.make_not(s.p))), "(`not` (`not` p))"},
        Construction{"plus_int", C(s.tm.make_plus(s.x, s.tm.make_int_number(0))), "(`+_int` x 0)", false, "Int"},
        Construction{"plus_mixed", C(s.tm.make_plus(s.x, s.r)), "(`+_rat` x r)", false, "Real"},
        Construction{"times", C(s.tm.make_times(s.r, s.r)), "(`*_rat` r r)"},
        Construction{"leq", C(s.tm.make_leq(s.x, s.y)), "(`<=_int` x y)", false, "Bool"},
        Construction{"floor", C(s.tm.make_floor(s.r)), "(`floor` r)", false, "Int"},
        Construction{"eq_int", C(s.tm.make_equal(s.x, s.y)), "(`=_int` x y)"},
        Construction{"eq_mixed", C(s.tm.make_equal(s.x, s.r)), "(`=_rat` x r)"},
        Construction{"eq_mixed2", C(s.tm.make_equal(s.r, s.x)), "(`=_rat` r x)"},
        Construction{"eq_bv", C(s.tm.make_equal(s.a8, s.b8)), "(`=_<BitVec, 8, >` a8 b8)"},
        Construction{"eq_bool", C(s.tm.make_equal(s.p, s.q)), "Equality arguments can't be Boolean", true},
        Construction{"ite_int", C(s.tm.make_term_ite(s.p, s.x, s.y)), "(`ite_int` p x y)", false, "Int"},
        Construction{"ite_mixed", C(s.tm.make_term_ite(s.p, s.x, s.r)), "(`ite_rat` p x r)", false, "Real"},
        Construction{"ite_mixed2", C(s.tm.make_term_ite(s.p, s.r, s.x)), "(`ite_rat` p r x)"},
        Construction{"ite_bool", C(s.tm.make_term_ite(s.p, s.p, s.q)), "Term-ITE arguments can't be Boolean", true},
        Construction{"ite_cond", C(s.tm.make_term_ite(s.x, s.x, s.y)),
                     "type error. term x has type Int, but Bool was expected. (make_term_ite)", true},
        Construction{"uf", C(s.app(s.f, {s.x, s.tm.make_int_number(-3)})), "(f x -3)"},
        Construction{"rational", C(s.tm.make_number(Number::from_str("1/2"))), "1/2", false, "Real"},
        Construction{"integral", C(s.tm.make_number(Number::from_str("6/2"))), "3", false, "Int"},
        Construction{"congr", C(s.tm.make_int_modular_congruence(Number(5L), s.x, s.y)),
                     "(`int_mod_congr_5` x y)"},
        Construction{"congr_zero", C(s.tm.make_int_modular_congruence(Number(0L), s.x, s.y)),
                     "invalid modulus in make_int_modular_congruence_symbol: 0", true},
        Construction{"congr_neg", C(s.tm.make_int_modular_congruence(Number(-3L), s.x, s.y)),
                     "invalid modulus in make_int_modular_congruence_symbol: -3", true},
        Construction{"congr_frac", C(s.tm.make_int_modular_congruence(Number::from_str("3/2"), s.x, s.y)),
                     "invalid modulus in make_int_modular_congruence_symbol: 3/2", true},
        Construction{"congr_real", C(s.tm.make_int_modular_congruence(Number(5L), s.x, s.r)),
                     "type error. term r has type Real, but Int was expected. (make_int_modular_congruence)", true},
        Construction{"read", C(s.tm.make_array_read(s.m, s.x)), "(`read_int_rat` m x)", false, "Real"},
        Construction{"write", C(s.tm.make_array_write(s.m, s.x, s.r)), "(`write_int_rat` m x r)"},
        Construction{"write_int_value", C(s.tm.make_array_write(s.m, s.x, s.y)), "(`write_int_rat` m x y)"},
        Construction{"read_not_array", C(s.tm.make_array_read(s.x, s.x)), "type error. term x is not an array", true},
        Construction{"const_array", C(s.tm.make_array_const(s.arr, s.r)), "(`const_int_rat` r)", false,
                     "<Array, Int, Real, >"},
        Construction{"const_not_array", C(s.tm.make_array_const(s.tm.get_int_type(), s.r)),
                     "type error. type Int is not an array", true},
        Construction{"rounding", C(s.tm.make_round_toward_zero()), "`fprounding_zero`"}));

// The operator name carries the widths and parameters. Result widths follow from them: zero
// extension by 4 of 8 bits gives 12, concatenation of 8 and 4 gives 12, and extraction [3:3] gives
// 3 - 3 + 1 = 1 bit. The first operand sets the width, so c4 is the one reported in add_width.
// Extraction tests for an empty range before it looks at the argument, hence extract_empty fails
// on the range although x is an Int. Rotation by 9 on 8 bits is kept as given. Error texts must
// match exactly, spaces included.
INSTANTIATE_TEST_SUITE_P(
    BitVectors, Constructions,
    ::testing::Values(
        Construction{"add", C(s.tm.make_bv_add(s.a8, s.b8)), "(`bvadd_8` a8 b8)", false, "<BitVec, 8, >"},
        Construction{"add_const", C(s.tm.make_bv_add(s.tm.make_bv_number(Number(1L), 8), s.tm.make_bv_number(Number(2L), 8))),
                     "(`bvadd_8` 1_8 2_8)"},
        Construction{"sub", C(s.tm.make_bv_sub(s.a8, s.b8)), "(`bvsub_8` a8 b8)"},
        Construction{"mul", C(s.tm.make_bv_mul(s.a8, s.b8)), "(`bvmul_8` a8 b8)"},
        Construction{"udiv", C(s.tm.make_bv_udiv(s.a8, s.b8)), "(`bvudiv_8` a8 b8)"},
        Construction{"sdiv", C(s.tm.make_bv_sdiv(s.a8, s.b8)), "(`bvsdiv_8` a8 b8)"},
        Construction{"urem", C(s.tm.make_bv_urem(s.a8, s.b8)), "(`bvurem_8` a8 b8)"},
        Construction{"srem", C(s.tm.make_bv_srem(s.a8, s.b8)), "(`bvsrem_8` a8 b8)"},
        Construction{"and", C(s.tm.make_bv_and(s.a8, s.b8)), "(`bvand_8` a8 b8)"},
        Construction{"or", C(s.tm.make_bv_or(s.a8, s.b8)), "(`bvor_8` a8 b8)"},
        Construction{"xor", C(s.tm.make_bv_xor(s.a8, s.b8)), "(`bvxor_8` a8 b8)"},
        Construction{"shl", C(s.tm.make_bv_lshl(s.a8, s.b8)), "(`bvlshl_8` a8 b8)"},
        Construction{"lshr", C(s.tm.make_bv_lshr(s.a8, s.b8)), "(`bvlshr_8` a8 b8)"},
        Construction{"ashr", C(s.tm.make_bv_ashr(s.a8, s.b8)), "(`bvashr_8` a8 b8)"},
        Construction{"not", C(s.tm.make_bv_not(s.a8)), "(`bvnot_8` a8)"},
        Construction{"neg", C(s.tm.make_bv_neg(s.c4)), "(`bvneg_4` c4)", false, "<BitVec, 4, >"},
        Construction{"comp", C(s.tm.make_bv_comp(s.a8, s.b8)), "(`bvcomp_8` a8 b8)", false, "<BitVec, 1, >"},
        Construction{"ult", C(s.tm.make_bv_ult(s.a8, s.b8)), "(`bvult_8` a8 b8)", false, "Bool"},
        Construction{"slt", C(s.tm.make_bv_slt(s.a8, s.b8)), "(`bvslt_8` a8 b8)"},
        Construction{"ule", C(s.tm.make_bv_ule(s.a8, s.b8)), "(`bvule_8` a8 b8)"},
        Construction{"sle", C(s.tm.make_bv_sle(s.a8, s.b8)), "(`bvsle_8` a8 b8)"},
        Construction{"ubv2int", C(s.tm.make_int_fromubv(s.a8)), "(`ubv2int_8` a8)", false, "Int"},
        Construction{"sbv2int", C(s.tm.make_int_fromsbv(s.a8)), "(`sbv2int_8` a8)", false, "Int"},
        Construction{"zext", C(s.tm.make_bv_zero_extend(4, s.a8)), "(`bvzext_4_8` a8)", false, "<BitVec, 12, >"},
        Construction{"zext0", C(s.tm.make_bv_zero_extend(0, s.a8)), "(`bvzext_0_8` a8)", false, "<BitVec, 8, >"},
        Construction{"sext", C(s.tm.make_bv_sign_extend(2, s.c4)), "(`bvsext_2_4` c4)", false, "<BitVec, 6, >"},
        Construction{"rol", C(s.tm.make_bv_rotate_left(3, s.a8)), "(`bvrol_3_8` a8)", false, "<BitVec, 8, >"},
        Construction{"ror_wide", C(s.tm.make_bv_rotate_right(9, s.a8)), "(`bvror_9_8` a8)"},
        Construction{"extract", C(s.tm.make_bv_extract(7, 0, s.a8)), "(`bvextract_7_0_8` a8)", false,
                     "<BitVec, 8, >"},
        Construction{"extract_bit", C(s.tm.make_bv_extract(3, 3, s.a8)), "(`bvextract_3_3_8` a8)", false,
                     "<BitVec, 1, >"},
        Construction{"extract_empty", C(s.tm.make_bv_extract(2, 3, s.x)), "bv extraction of an empty range: [2:3]", true},
        Construction{"extract_wide", C(s.tm.make_bv_extract(8, 0, s.a8)),
                     "range too large in bv extraction. arg has width 8, but range is [8:0]", true},
        Construction{"extract_int", C(s.tm.make_bv_extract(1, 0, s.x)), "type error. term xis not a bit-vector", true},
        Construction{"concat", C(s.tm.make_bv_concat(s.a8, s.c4)), "(`bvconcat_8_4` a8 c4)", false,
                     "<BitVec, 12, >"},
        Construction{"concat_int", C(s.tm.make_bv_concat(s.a8, s.x)), "type error. term x is not  a bit vector", true},
        Construction{"not_int", C(s.tm.make_bv_not(s.x)), "type error. term xis not a bit-vector", true},
        Construction{"add_int", C(s.tm.make_bv_add(s.x, s.a8)), "type error. term x is not a bit vector", true},
        Construction{"add_width", C(s.tm.make_bv_add(s.a8, s.c4)),
                     "type error. term c4 has type <BitVec, 4, >, but <BitVec, 8, > was expected. (make_bv_add)", true},
        Construction{"add_int2", C(s.tm.make_bv_add(s.a8, s.x)),
                     "type error. term x has type Int, but <BitVec, 8, > was expected. (make_bv_add)", true},
        Construction{"bvnum", C(s.tm.make_bv_number(Number(255L), 8)), "255_8"},
        Construction{"bvnum_wide", C(s.tm.make_bv_number(Number(256L), 8)), "the number 256 doesn't fit in 8 bits", true},
        Construction{"bvnum_neg", C(s.tm.make_bv_number(Number(-1L), 8)),
                     "can't make a bv number from a negative number: -1", true},
        Construction{"bvnum_frac", C(s.tm.make_bv_number(Number::from_str("1/2"), 8)),
                     "can't make a bv number from a fractional number: 1/2", true},
        Construction{"int2bv", C(s.tm.make_int_to_bv(16, s.x)), "(`int2bv_16` x)", false, "<BitVec, 16, >"},
        Construction{"int2bv_real", C(s.tm.make_int_to_bv(16, s.r)),
                     "type error. term r has type Real, but Int was expected. (make_int_to_bv)", true}));

// A float numeral prints as its bit pattern followed by the two widths, so 1065353216_8_23 is 1.0.
// Rational numbers are rounded when the numeral is made: 0.1 ends in 949 to nearest and in 948
// toward zero, 2^200 becomes infinity to nearest but the largest finite value toward zero, and
// 2^-149 is the smallest subnormal, pattern 1. Rounding -1/3 downward enlarges its magnitude. The
// bit-vector form needs exactly 1 + 8 + 23 = 32 bits, so the extension to 23 + 8 = 31 bits is
// refused.
INSTANTIATE_TEST_SUITE_P(
    FloatingPoint, Constructions,
    ::testing::Values(
        Construction{"add", C(s.tm.make_fp_add(s.rne, s.h, s.g)), "(`fpadd_8_23` `fprounding_even` h g)", false,
                     "<FP, 8:23, >"},
        Construction{"sub", C(s.tm.make_fp_sub(s.rne, s.h, s.g)), "(`fpsub_8_23` `fprounding_even` h g)"},
        Construction{"mul", C(s.tm.make_fp_mul(s.rne, s.h, s.g)), "(`fpmul_8_23` `fprounding_even` h g)"},
        Construction{"div", C(s.tm.make_fp_div(s.rne, s.h, s.g)), "(`fpdiv_8_23` `fprounding_even` h g)"},
        Construction{"add_mixed", C(s.tm.make_fp_add(s.rne, s.h, s.d)),
                     "type error. term d has type <FP, 11:52, >, but <FP, 8:23, > was expected. (make_fp_add)", true},
        Construction{"add_rm", C(s.tm.make_fp_add(s.h, s.h, s.g)),
                     "type error. term h has type <FP, 8:23, >, but FPRounding was expected. (make_fp_add)", true},
        Construction{"neg", C(s.tm.make_fp_neg(s.h)), "(`fpneg_8_23` h)"},
        Construction{"neg_int", C(s.tm.make_fp_neg(s.x)), "type error. term x is not a FP", true},
        Construction{"isnan", C(s.tm.make_fp_isnan(s.h)), "(`fpisnan_8_23` h)", false, "Bool"},
        Construction{"isinf", C(s.tm.make_fp_isinf(s.h)), "(`fpisinf_8_23` h)"},
        Construction{"iszero", C(s.tm.make_fp_iszero(s.h)), "(`fpiszero_8_23` h)"},
        Construction{"issub", C(s.tm.make_fp_issubnormal(s.h)), "(`fpissubnormal_8_23` h)"},
        Construction{"le", C(s.tm.make_fp_le(s.h, s.g)), "(`fple_8_23` h g)"},
        Construction{"lt", C(s.tm.make_fp_lt(s.h, s.g)), "(`fplt_8_23` h g)"},
        Construction{"eq", C(s.tm.make_fp_equal(s.h, s.g)), "(`fpeq_8_23` h g)"},
        Construction{"cast", C(s.tm.make_fp_cast(11, 52, s.rne, s.h)), "(`fpcast__8_23_11_52` `fprounding_even` h)",
                     false, "<FP, 11:52, >"},
        Construction{"cast_same", C(s.tm.make_fp_cast(8, 23, s.rne, s.h)), "(`fpcast__8_23_8_23` `fprounding_even` h)"},
        Construction{"to_bv", C(s.tm.make_fp_to_bv(32, s.rne, s.h)), "(`fptobv__8_23_32` `fprounding_even` h)", false,
                     "<BitVec, 32, >"},
        Construction{"from_ubv", C(s.tm.make_fp_from_ubv(11, 52, s.rne, s.a8)),
                     "(`fpfromubv__8_11_52` `fprounding_even` a8)", false, "<FP, 11:52, >"},
        Construction{"from_sbv", C(s.tm.make_fp_from_sbv(8, 23, s.rne, s.a8)),
                     "(`fpfromsbv__8_8_23` `fprounding_even` a8)"},
        Construction{"from_ubv_fp", C(s.tm.make_fp_from_ubv(8, 23, s.rne, s.h)), "type error. term h is not a BV", true},
        Construction{"as_bv", C(s.tm.make_fp_as_ieeebv(s.h)), "(`fpasbv__8_23_32` h)", false, "<BitVec, 32, >"},
        Construction{"from_ieee", C(s.tm.make_fp_from_ieeebv(8, 23, s.tm.make_fp_as_ieeebv(s.h))),
                     "(`fpfromieeebv__32_8_23` (`fpasbv__8_23_32` h))", false, "<FP, 8:23, >"},
        Construction{"from_ieee_31", C(s.tm.make_fp_from_ieeebv(8, 23, s.tm.make_bv_zero_extend(23, s.a8))),
                     "type error. term (`bvzext_23_8` _) is not of the correct BV type", true},
        Construction{"from_ieee_real", C(s.tm.make_fp_from_ieeebv(8, 23, s.r)),
                     "type error. term r is not of the correct BV type", true},
        Construction{"zero", C(s.tm.make_fp_number(Number(0L), 8, 23)), "0_8_23", false, "<FP, 8:23, >"},
        Construction{"nan", C(s.tm.make_fp_nan(8, 23)), "4286578689_8_23"},
        Construction{"plus_inf", C(s.tm.make_fp_plus_inf(8, 23)), "2139095040_8_23"},
        Construction{"minus_inf", C(s.tm.make_fp_minus_inf(8, 23)), "4286578688_8_23"},
        Construction{"one", C(s.tm.make_fp_rat_number(Number(1L), 8, 23, s.rne)), "1065353216_8_23"},
        Construction{"tenth_even", C(s.tm.make_fp_rat_number(Number::from_str("0.1"), 8, 23, s.rne)),
                     "1036831949_8_23"},
        Construction{"tenth_zero", C(s.tm.make_fp_rat_number(Number::from_str("0.1"), 8, 23, s.tm.make_round_toward_zero())),
                     "1036831948_8_23"},
        Construction{"minus_third_neg",
                     C(s.tm.make_fp_rat_number(Number::from_str("-1/3"), 11, 52, s.tm.make_round_toward_negative())),
                     "13823048456275842390_11_52"},
        Construction{"huge_to_inf", C(s.tm.make_fp_rat_number(Number::power_of_two(200), 8, 23, s.rne)),
                     "2139095040_8_23"},
        Construction{"huge_to_max", C(s.tm.make_fp_rat_number(Number::power_of_two(200), 8, 23, s.tm.make_round_toward_zero())),
                     "2139095039_8_23"},
        Construction{"tiny_subnormal", C(s.tm.make_fp_rat_number(Number::from_str("1/713623846352979940529142984724747568191373312"), 8, 23, s.rne)),
                     "1_8_23"},
        Construction{"bad_rounding", C(s.tm.make_fp_rat_number(Number(1L), 8, 23, s.x)),
                     "unsupported rounding mode: x", true},
        Construction{"pattern_too_wide", C(s.tm.make_fp_number(Number::power_of_two(32), 8, 23)),
                     "the number 4294967296 doesn't fit in 32 bits", true},
        Construction{"fp_neg_pattern", C(s.tm.make_fp_number(Number(-1L), 8, 23)),
                     "can't make a FP number from a negative number: -1", true}));

#undef C

// Checks which types may appear inside others, first with the default settings and then with
// Boolean arguments allowed. An empty text from error_of means that the type was built.
TEST(TermManager, TypeConstructorsRefuseHigherOrder)
{
    Symbols s;
    TermManager &tm = s.tm;
    Type *b = tm.get_bool_type(), *i = tm.get_int_type();
    EXPECT_EQ(error_of([&] { tm.get_function_type({b}, i); }), "Functions with Bool arguments not supported");
    EXPECT_EQ(error_of([&] { tm.get_function_type({s.f->type}, i); }), "Higher-order functions not supported");
    EXPECT_EQ(error_of([&] { tm.get_function_type({i}, s.f->type); }), "Higher-order functions not supported");
    // Bool is refused only as an argument; as the result type it is needed for predicates.
    EXPECT_EQ(error_of([&] { tm.get_function_type({i}, b); }), "");
    EXPECT_EQ(error_of([&] { tm.get_array_type(i, b); }), "Arrays with Bool as argument are not supported");
    // Lifts the ban on Bool arguments for functions and arrays from here on. Function types inside
    // arrays and Bool inside a compound type are still refused, as the checks below show, so the
    // calls before this line must not move after it.
    tm.set_no_bool_arguments(false);
    EXPECT_EQ(error_of([&] { tm.get_function_type({b}, i); }), "");
    EXPECT_EQ(error_of([&] { tm.get_compound_type({tm.get_type_by_name("List", false), b}); }),
              "Higher-order compound types not supported");
    // with Boolean arguments allowed, arrays over Booleans are too
    EXPECT_EQ(error_of([&] { tm.get_array_type(i, b); }), "");
    EXPECT_EQ(error_of([&] { tm.get_array_type(b, s.f->type); }), "Arrays with functions as arguments are not supported");
    EXPECT_EQ(error_of([&] { tm.get_array_type(i, s.f->type); }), "Arrays with functions as arguments are not supported");
    // The result is the wider of two related types, whichever comes first; types without a subtype
    // relation raise an error.
    EXPECT_EQ(tm.unify_types(i, tm.get_real_type()), tm.get_real_type());
    EXPECT_EQ(tm.unify_types(tm.get_real_type(), i), tm.get_real_type());
    EXPECT_EQ(error_of([&] { tm.unify_types(i, b); }), "unrelated types: Int and Bool");
}

// A numeral is a constant whose name is its printed text, so it shares the name space with user
// symbols. These checks cover equal numbers, names already taken and the limits on bit-vector
// values.
TEST(TermManager, NumbersAndConstantClashes)
{
    Symbols s;
    TermManager &tm = s.tm;
    // 6/2 is reduced to 3 before the lookup, so both calls reach the same constant.
    EXPECT_EQ(tm.make_number(Number(3L)), tm.make_number(Number::from_str("6/2")));
    EXPECT_STREQ(tm.make_int_number(-3)->decl->name, "-3");
    // The bit-vector numeral 5 of width 8 is also named 5_8. The symbol found under that name has
    // type Int, so the numeral is refused and not given the wrong type.
    tm.make_symbol("5_8", tm.get_int_type());
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(5L), 8); }),
              "a symbol for 5_8 already exists, but it has the wrong type: Int");
    // The same clash for a plain integer: the name 77 now belongs to a Bool symbol.
    tm.make_symbol("77", tm.get_bool_type());
    EXPECT_EQ(error_of([&] { tm.make_int_number(77); }), "a symbol for 77 already exists, but it has the wrong type: Bool");
    EXPECT_EQ(tm.make_fp_nan(8, 23), tm.make_fp_nan(8, 23));
    // Above the signed 32-bit limit but below 2^32 = 4294967296, so the value fits, as widths are
    // counted unsigned.
    EXPECT_NE(tm.make_bv_number(Number(4000000000L), 32), nullptr);
    // The range checks on numerals are part of type checking. With it off, -1 is accepted and
    // printed as given, without wrapping to 255. The setting stays off for this manager, so it
    // comes last.
    tm.set_type_checking(false);
    EXPECT_EQ(term_repr(tm.make_bv_number(Number(-1L), 8)), "-1_8");
}
