// Declaration classification, family tests with their indices, type tests,
// texts, collection, substitution and copying between managers.
#include "smt/terms/TermWalk.h"
#include "term_test_util.h"

#include <gtest/gtest.h>

using namespace qsol;
using qsol::testing::error_of;
using qsol::testing::Symbols;

// Exercises the term manager's queries, printed texts, garbage collection, substitution and
// copying between managers. Most tests start from Symbols, a ready set of types and constants with
// its own manager. Equal terms within one manager are one record, so many checks compare pointers,
// whereas results in another manager are compared by their text. Traversals may borrow the
// manager's shared mark bits, and several tests verify that these are clear again afterwards, even
// when an exception cut the work short.
TEST(TermQueries, TagsAndClassification)
{
    Symbols s;
    TermManager &tm = s.tm;
    EXPECT_EQ(tm.get_decl_tag(s.x->decl), UNKNOWN);
    EXPECT_EQ(tm.get_decl_tag(s.f), UNKNOWN);
    // A numeral has no tag of its own, although it counts as internal below.
    EXPECT_EQ(tm.get_decl_tag(tm.make_int_number(5)->decl), UNKNOWN);
    // The flag picks the integer or the rational addition; both carry the same tag.
    EXPECT_EQ(tm.get_decl_tag(tm.get_plus_decl(true)), PLUS);
    EXPECT_EQ(tm.get_decl_tag(tm.get_plus_decl(false)), PLUS);
    // The width is part of a declaration's identity but not of its tag, so comparing tags
    // recognises bvadd at every width.
    EXPECT_NE(tm.get_bv_add_decl(8), tm.get_bv_add_decl(16));
    EXPECT_EQ(tm.get_decl_tag(tm.get_bv_add_decl(16)), BV_ADD);
    EXPECT_EQ(symbol_tag_name(0), "SymbolTag::UNKNOWN");
    EXPECT_EQ(symbol_tag_name(52), "SymbolTag::FP_FROM_SBV");
    EXPECT_EQ(symbol_tag_name(63), "SymbolTag::INT_TO_BV");
    // An index past the last tag gives an empty text instead of an error.
    EXPECT_EQ(symbol_tag_name(64), "");

    // A numeral takes no arguments, yet it is internal and not a constant, so code that gathers a
    // term's constants does not pick up 5.
    Decl *five = tm.make_int_number(5)->decl;
    EXPECT_TRUE(tm.is_internal_decl(five));
    EXPECT_FALSE(tm.is_constant_decl(five));
    Number v;
    EXPECT_TRUE(tm.term_is_number(five, &v));
    EXPECT_EQ(v.to_str(), "5");
    EXPECT_TRUE(tm.is_constant_decl(s.x->decl));
    EXPECT_FALSE(tm.is_internal_decl(s.x->decl));
    // A leading apostrophe puts a symbol in neither class: it is no constant, but not internal
    // either.
    Decl *apo = tm.make_symbol("'3x", tm.get_int_type());
    EXPECT_FALSE(tm.is_constant_decl(apo));
    EXPECT_FALSE(tm.is_internal_decl(apo));
    EXPECT_TRUE(tm.is_uf_decl(s.f));
    EXPECT_TRUE(tm.is_internal_decl(tm.get_and_decl()));
    EXPECT_FALSE(tm.is_uf_decl(tm.get_and_decl()));
}

TEST(TermQueries, FamilyIndices)
{
    Symbols s;
    TermManager &tm = s.tm;
    unsigned a = 0, b = 0, c = 0;
    // Besides the bounds 7 and 0, the operand width comes back: 24 added bits over the 8 of a8
    // make 32.
    EXPECT_TRUE(tm.is_bv_extract_decl(tm.make_bv_extract(7, 0, tm.make_bv_zero_extend(24, s.a8))->decl, &a, &b, &c));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(c, 32u);
    EXPECT_TRUE(tm.is_bv_concat_decl(tm.get_bv_concat_decl(8, 4), &a, &b));
    // Packing the indices into one number checks their values and order together: 8 * 100 + 4 =
    // 804, while swapped widths would give 408.
    EXPECT_EQ(a * 100 + b, 804u);
    EXPECT_TRUE(tm.is_bv_ror_decl(tm.get_bv_ror_decl(3, 8), &a, &b));
    // The rotation comes before the width, so 3 and 8 give 308.
    EXPECT_EQ(a * 100 + b, 308u);
    EXPECT_FALSE(tm.is_bv_rol_decl(tm.get_bv_ror_decl(3, 8)));
    EXPECT_TRUE(tm.is_bv_ult_decl(tm.get_bv_ult_decl(16), &a));
    EXPECT_EQ(a, 16u);
    EXPECT_FALSE(tm.is_bv_ult_decl(tm.get_bv_slt_decl(16)));
    unsigned e, sg, w;
    EXPECT_TRUE(tm.is_fp_to_bv_decl(tm.get_fp_to_bv_decl(8, 23, 32), &e, &sg, &w));
    // Exponent, significand and target width in this order: 8 * 10000 + 23 * 100 + 32 = 82332.
    EXPECT_EQ(e * 10000 + sg * 100 + w, 82332u);
    // same key, different families
    EXPECT_NE(tm.get_fp_as_ieeebv_decl(8, 23), tm.get_fp_to_bv_decl(8, 23, 32));
    EXPECT_FALSE(tm.is_fp_to_bv_decl(tm.get_fp_as_ieeebv_decl(8, 23)));
    // Conversions from a bit-vector report the source width first: 16 * 10000 + 5 * 100 + 10 =
    // 160510.
    EXPECT_TRUE(tm.is_fp_from_sbv_decl(tm.get_fp_from_sbv_decl(16, 5, 10), &w, &e, &sg));
    EXPECT_EQ(w * 10000 + e * 100 + sg, 160510u);
    unsigned e1, s1, e2, s2;
    EXPECT_TRUE(tm.is_fp_cast_decl(tm.get_fp_cast_decl(8, 23, 11, 52), &e1, &s1, &e2, &s2));
    EXPECT_EQ(e1 + s1 + e2 + s2, 94u);
    EXPECT_TRUE(tm.is_fp_add_decl(tm.get_fp_add_decl(5, 10), &e, &sg));
    EXPECT_EQ(e * 100 + sg, 510u);
    EXPECT_TRUE(tm.is_fp_isnan_decl(tm.get_fp_isnan_decl(5, 10)));
    EXPECT_TRUE(tm.is_int_to_bv_decl(tm.get_int_to_bv_decl(9), &w));
    EXPECT_EQ(w, 9u);
    EXPECT_TRUE(tm.is_int_from_ubv_decl(tm.get_int_fromubv_decl(4), &w));

    Type *idx = nullptr, *el = nullptr;
    EXPECT_TRUE(tm.is_array_const_decl(tm.get_array_const_decl(tm.get_int_type(), tm.get_real_type()), &idx, &el));
    EXPECT_EQ(idx, tm.get_int_type());
    EXPECT_EQ(el, tm.get_real_type());
    // Reading and making a constant array share their index and element types, so the types alone
    // cannot tell the families apart.
    EXPECT_FALSE(tm.is_array_const_decl(tm.get_array_read_decl(tm.get_int_type(), tm.get_real_type())));
    EXPECT_TRUE(tm.is_array_write_decl(tm.get_array_write_decl(tm.get_int_type(), tm.get_real_type()), &idx, &el));
    EXPECT_EQ(type_repr(tm.get_array_write_decl(tm.get_int_type(), tm.get_real_type())->type),
              "<->, <Array, Int, Real, >, Int, Real, <Array, Int, Real, >, >");
    Number m;
    // This modulus does not fit in 64 bits, so it has to travel as a Number through both creation
    // and query.
    EXPECT_TRUE(tm.is_int_mod_congr_decl(tm.get_int_mod_congr_decl(Number::from_str("123456789012345678901")), &m));
    EXPECT_EQ(m.to_str(), "123456789012345678901");
    Type *arg = nullptr;
    // Equality is a family indexed by its operand type, which the query hands back.
    EXPECT_TRUE(tm.is_equal_decl(tm.make_equal(s.a8, s.b8)->decl, &arg));
    EXPECT_EQ(arg, s.bv8);
    EXPECT_TRUE(tm.is_term_ite_decl(tm.make_term_ite(s.p, s.x, s.y)->decl, &arg));
    EXPECT_EQ(arg, tm.get_int_type());
    EXPECT_TRUE(tm.is_round_toward_zero(tm.make_round_toward_zero()->decl));
    EXPECT_FALSE(tm.is_round_toward_zero(s.rne->decl));
}

TEST(TermQueries, TypeTests)
{
    Symbols s;
    TermManager &tm = s.tm;
    unsigned w = 0, e = 0, sg = 0;
    EXPECT_FALSE(tm.is_bv_type(tm.get_int_type()));
    EXPECT_FALSE(tm.is_bv_type(s.arr));
    EXPECT_FALSE(tm.is_bv_type(s.f32));
    EXPECT_TRUE(tm.is_bv_type(tm.get_bv_type(1), &w));
    EXPECT_EQ(w, 1u);
    EXPECT_TRUE(tm.is_fp_type(s.f32));
    EXPECT_TRUE(tm.is_fp_type(s.f64, &e, &sg));
    EXPECT_EQ(e * 100 + sg, 1152u);
    EXPECT_EQ(tm.get_fp_type(8, 23), s.f32);
    // The format is kept as text in the second component of the type, exponent before significand.
    EXPECT_EQ(type_repr(s.f32->components[1]), "8:23");
    // The Array constructor applied to a single type is a valid composite but not an array type,
    // which needs both an index and an element type.
    Type *two = tm.get_universe().get_composite_type({tm.get_array_type_constructor(), tm.get_int_type()});
    EXPECT_FALSE(tm.is_array_type(two));
    TypeList args;
    Type *res = nullptr;
    EXPECT_FALSE(tm.is_function_type(s.arr));
    EXPECT_TRUE(tm.is_function_type(s.f->type, &args, &res));
    EXPECT_EQ(args.size(), 2u);
    EXPECT_EQ(res, tm.get_int_type());

    Number c;
    EXPECT_TRUE(tm.get_type_cardinality(tm.get_bool_type(), &c));
    EXPECT_EQ(c.to_str(), "2");
    EXPECT_TRUE(tm.get_type_cardinality(tm.get_bv_type(3), &c));
    EXPECT_EQ(c.to_str(), "8");
    EXPECT_TRUE(tm.get_type_cardinality(tm.get_fprounding_type(), &c));
    EXPECT_EQ(c.to_str(), "5");
    // False does not mean that c is untouched: it still receives 2 to the power 1 + 8 + 23, which
    // is 4294967296.
    EXPECT_FALSE(tm.get_type_cardinality(s.f32, &c));
    EXPECT_EQ(c.to_str(), "4294967296");
    EXPECT_FALSE(tm.get_type_cardinality(tm.get_int_type(), &c));

    // With true the call only looks up and gives null for an unknown name; with false it creates
    // the type, which later lookups then find.
    EXPECT_EQ(tm.get_type_by_name("S", true), nullptr);
    Type *st = tm.get_type_by_name("S", false);
    EXPECT_EQ(tm.get_type_by_name("S", true), st);
    // Built-in types are not found by this lookup, even though Int exists.
    EXPECT_EQ(tm.get_type_by_name("Int", true), nullptr);
    tm.forget_type(st);
    EXPECT_EQ(tm.get_type_by_name("S", true), nullptr);
}

TEST(TermText, ShortFullAndDebugTexts)
{
    Symbols s;
    TermManager &tm = s.tm;
    Term *fxy = s.app(s.f, {s.x, s.y});
    // The short form replaces each argument by an underscore, even a plain constant.
    EXPECT_EQ(term_repr_short(fxy), "(f _ _)");
    EXPECT_EQ(term_repr(fxy), "(f x y)");
    EXPECT_EQ(term_repr_short(s.x), "x");
    EXPECT_EQ(tm.term_to_string(tm.make_and(s.p, tm.make_not(s.q))), "(`and` _ _)");
    // Debug text follows a single argument but writes underscores as soon as there are several, as
    // in the conjunction above.
    EXPECT_EQ(tm.term_to_string(tm.make_not(s.p)), "(`not` p)");
    Term *ite = tm.make_term_ite(s.p, s.x, s.y);
    // An if-then-else also shows its id, which tells apart terms whose arguments are hidden.
    EXPECT_EQ(tm.term_to_string(ite), "(`ite_int`<" + std::to_string(ite->id) + "> _ _ _)");

    Decl *u = tm.make_symbol("u", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
    Term *t = s.x;
    for (int k = 0; k < 12; ++k) {
        t = s.app(u, {t});
    }
    // Of the 12 nested applications 11 are printed, ten in the loop and one in "(u _)". The
    // underscore stands for the innermost one, u applied to x.
    std::string expected;
    for (int k = 0; k < 10; ++k) {
        expected += "(u ";
    }
    expected += "(u _)" + std::string(10, ')');
    EXPECT_EQ(tm.term_to_string(t), expected);

    // A printer that recursed once per level could run out of stack at this depth. Each level adds
    // "(u " and ")", four characters, and x adds the last one.
    Term *deep = s.x;
    for (int k = 0; k < 100000; ++k) {
        deep = s.app(u, {deep});
    }
    EXPECT_EQ(term_repr(deep).size(), 100000u * 4 + 1);
}

TEST(TermGc, CollectionKeepsRootsAndBuiltins)
{
    TermManager tm;
    Type *i = tm.get_int_type();
    Decl *g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
    Term *a = tm.make_constant(tm.make_symbol("a", i));
    Term *b = tm.make_constant(tm.make_symbol("b", i));
    TermList aa{a, a};
    Term *gaa = tm.make_uninterpreted_function(g, aa);
    // The results of these calls are dropped on purpose: terms, numerals and a width-specific
    // declaration now exist that no root reaches.
    tm.make_bv_add(tm.make_bv_number(Number(1L), 8), tm.make_bv_number(Number(2L), 8));
    tm.make_plus(b, tm.make_int_number(4));
    Term *five = tm.make_int_number(5);
    (void)five;
    std::uint32_t gaa_id = gaa->id;

    // The first list holds the roots; whatever gaa reaches survives, and its pointer and id stay
    // valid.
    tm.collect_garbage({gaa}, {}, {});
    EXPECT_EQ(tm.num_terms(), 4u); // true, false, a, g(a, a)
    EXPECT_EQ(tm.find_term_by_id(gaa_id), gaa);
    // Symbols are collected along with their terms, including the bvadd instance made for width 8.
    EXPECT_EQ(tm.get_signature().find_symbol("b"), nullptr);
    EXPECT_EQ(tm.get_signature().find_symbol("`bvadd_8`"), nullptr);
    EXPECT_FALSE(tm.is_bv_type(tm.get_bool_type()));
    Term *later = tm.make_constant(tm.make_symbol("c", i));
    // Numbering continues after the largest surviving id, so ids of collected terms can be given
    // out again. An id kept across a collection identifies a term only if that term was reachable.
    EXPECT_EQ(later->id, std::max(gaa_id, a->id) + 1);
    // Asking for a collected family member builds it anew, and the family test must recognise the
    // new declaration.
    Decl *add8 = tm.get_bv_add_decl(8);
    EXPECT_TRUE(tm.is_bv_add_decl(add8));
    TermList aa2{a, a};
    // The same content leads back to the surviving record, so lookup by content still works after
    // the collection.
    EXPECT_EQ(tm.make_uninterpreted_function(g, aa2), gaa);

    // Without roots only true and false remain, so the next term gets id 3.
    tm.collect_garbage({}, {}, {});
    EXPECT_EQ(tm.num_terms(), 2u);
    EXPECT_EQ(tm.make_int_number(9)->id, 3u);
    EXPECT_EQ(tm.get_signature().size(), 21u); // the builtins and the numeral 9
}

// Enough applications to grow the store's table several times, then a
// collection that keeps one half: the kept records are found again by
// content, the dropped ones come back as new records, and a term of another
// manager or one collected is no term of this store.
TEST(TermGc, LargeStoreKeepsFindingTheLiveHalf)
{
    TermManager tm;
    Type *i = tm.get_int_type();
    Decl *g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
    Term *a = tm.make_constant(tm.make_symbol("a", i));
    Term *b = tm.make_constant(tm.make_symbol("b", i));
    // g(prev, a) and g(prev, b) at every step: two chains sharing nothing
    // but their first argument's history
    auto step = [&](Term *prev, Term *leaf) {
        TermList args{prev, leaf};
        return tm.make_uninterpreted_function(g, args);
    };
    const int n = 3000;
    std::vector<Term *> left{a}, right{b};
    for (int k = 0; k < n; ++k) {
        left.push_back(step(left.back(), a));
        right.push_back(step(right.back(), b));
    }
    // Repeating each step must return the stored record and not a second copy, although the table
    // has grown in between.
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(step(left[k], a), left[k + 1]) << k;
        ASSERT_EQ(step(right[k], b), right[k + 1]) << k;
    }
    // Read before the collection, because the right chain is dropped there and its pointers may
    // not be followed afterwards.
    std::uint32_t right_id = right[n / 2]->id;
    Term *tip = left[n];
    std::uint32_t tip_id = tip->id;
    tm.collect_garbage({tip}, {}, {});
    // true, false, a and the left chain (b and its chain are gone)
    EXPECT_EQ(tm.num_terms(), 2u + 1u + static_cast<unsigned>(n));
    EXPECT_TRUE(tm.owns_term(tip));
    EXPECT_EQ(tm.find_term_by_id(tip_id), tip);
    EXPECT_EQ(tm.find_term_by_id(right_id), nullptr);
    // Every left term lies below tip, so these pointers are still valid as arguments and as
    // expected results.
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(step(left[k], a), left[k + 1]) << k;
    }
    // The constant b was collected, so the same name now gives a new term, numbered after the
    // newest survivor.
    Term *b2 = tm.make_constant(tm.make_symbol("b", i));
    EXPECT_GT(b2->id, tip_id);
    EXPECT_EQ(step(b2, b2), step(b2, b2));

    TermManager other;
    Term *oa = other.make_constant(other.make_symbol("a", other.get_int_type()));
    // Ownership goes by record and not by content: an equally named constant of another manager
    // does not belong here.
    EXPECT_FALSE(tm.owns_term(oa));
    EXPECT_TRUE(other.owns_term(oa));
}

TEST(TermGc, NumeralsSurviveWhenReachable)
{
    TermManager tm;
    Term *three = tm.make_int_number(3);
    Term *sum = tm.make_plus(three, tm.make_int_number(4));
    // Only sum is a root; the numeral 3 survives as its argument and must keep the value attached
    // to its declaration.
    tm.collect_garbage({sum}, {}, {});
    EXPECT_EQ(tm.make_int_number(3), three);
    Number v;
    EXPECT_TRUE(tm.term_is_number(three->decl, &v));
}

TEST(Substitution, ReplacesAndMemoises)
{
    Symbols s;
    TermManager &tm = s.tm;
    Term *fxx = s.app(s.f, {s.x, s.x});
    TermMap map;
    map[s.x] = s.y;
    Term *r = tm.substitute(fxx, map, true, false);
    EXPECT_EQ(r, s.app(s.f, {s.y, s.y}));
    // The caller's map doubles as the memo. It began with x to y and now also holds fxx to f(y,
    // y).
    EXPECT_EQ(map.size(), 2u);
    for (bool bit : tm.term_marks()) {
        EXPECT_FALSE(bit);
    }

    TermMap empty;
    EXPECT_EQ(tm.substitute(fxx, empty, false, false), fxx);
    // Terms that do not change are memoised too, mapped to themselves.
    EXPECT_EQ(empty.find(s.x)->second, s.x);

    Decl *u = tm.make_symbol("u", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
    Term *ux = s.app(u, {s.x});
    Term *gx = tm.make_plus(s.x, s.y);
    // Replacements are not substituted into again: x becomes (u x), and the x inside it stays.
    EXPECT_EQ(term_repr(tm.substitute_one(gx, {s.x}, {ux})), "(`+_int` (u x) y)");
    // A key may be any term, even the whole one, in which case its arguments play no part.
    EXPECT_EQ(tm.substitute_one(fxx, {fxx}, {s.y}), s.y);

    TermMap untouched;
    // Two keys against three values is refused before anything is entered in the caller's map.
    EXPECT_EQ(error_of([&] { tm.substitute_pairs(fxx, {s.x, s.y}, {s.y, s.x, s.x}, untouched, false); }),
              "Incompatible arguments to substitute");
    EXPECT_TRUE(untouched.empty());
    // An Int constant may not become a Real one, while the reverse below is accepted, and the sum
    // keeps its rational operator.
    EXPECT_EQ(error_of([&] { tm.substitute_one(fxx, {s.x}, {s.r}); }),
              "substitution between terms of incompatible types");
    EXPECT_EQ(term_repr(tm.substitute_one(tm.make_plus(s.r, s.r), {s.r}, {s.x})), "(`+_rat` x x)");

    // a failing rebuild restores the switch and clears the shared marks
    struct Refuse : TermSimplifier {
        Term *simplify(Decl *, std::vector<Term *> &) override { throw Exception("refused"); }
    } refuse;
    tm.set_hook(&refuse);
    tm.set_hook_enabled(true);
    TermMap bad;
    // The types differ, but the last argument false leaves them unchecked, so the error comes from
    // the hook during the rebuild.
    bad[s.x] = s.r;
    EXPECT_EQ(error_of([&] { tm.substitute(fxx, bad, true, false); }), "refused");
    tm.set_hook_enabled(false);
    TermMap checked;
    checked[s.x] = s.a8;
    // With the last argument true the types are checked, and a bit-vector in place of an Int is
    // refused. The hook is off by now, so it cannot be what throws.
    EXPECT_EQ(error_of([&] { tm.substitute(fxx, checked, true, true); }),
              "substitution between terms of incompatible types");
    EXPECT_TRUE(tm.get_type_checking());
    for (bool bit : tm.term_marks()) {
        EXPECT_FALSE(bit);
    }
}

TEST(Import, CopiesBetweenManagers)
{
    Symbols src;
    TermManager dst;
    Term *t = src.tm.make_and(src.tm.make_equal(src.app(src.f, {src.x, src.tm.make_int_number(3)}), src.y),
                              src.tm.make_bv_ult(src.tm.make_bv_add(src.a8, src.tm.make_bv_number(Number(5L), 8)),
                                                 src.b8));
    Term *c = dst.import_term(src.tm, t);
    EXPECT_EQ(term_repr(c), term_repr(t));
    // Importing the same term again finds the earlier copy.
    EXPECT_EQ(dst.import_term(src.tm, t), c);
    // Built-in operators must arrive as members of their family; a symbol with merely the same
    // name would fail this test.
    EXPECT_TRUE(dst.is_bv_add_decl(dst.get_signature().find_symbol("`bvadd_8`")));
    Number v;
    // The numeral's value has to be registered in the new manager, since its name 5_8 alone is
    // only text.
    EXPECT_TRUE(dst.term_is_number(dst.get_signature().find_symbol("5_8"), &v));

    Term *fp = src.tm.make_fp_add(src.rne, src.h, src.tm.make_fp_number(Number(0L), 8, 23));
    Term *arr = src.tm.make_array_read(src.tm.make_array_const(src.arr, src.tm.make_number(Number::from_str("3/4"))), src.x);
    TermList out;
    dst.import_terms(src.tm, {fp, arr}, out, true);
    EXPECT_EQ(term_repr(out[0]), term_repr(fp));
    EXPECT_EQ(term_repr(out[1]), "(`read_int_rat` (`const_int_rat` 3/4) x)");
    for (bool bit : dst.term_marks()) {
        EXPECT_FALSE(bit);
    }

    TermMap cache;
    Term *y2 = dst.make_constant(dst.make_symbol("y2", dst.get_int_type()));
    // An entry made beforehand steers the import: x is replaced by y2, while y, which has no
    // entry, is copied by name.
    cache[src.x] = y2;
    EXPECT_EQ(term_repr(dst.import_term_cached(src.tm, src.tm.make_plus(src.x, src.y), cache)), "(`+_int` y2 y)");

    Type *su = src.tm.get_type_by_name("S", false);
    TypeList types;
    dst.import_types(src.tm, {src.tm.get_array_type(src.tm.get_int_type(), su)}, types);
    EXPECT_EQ(type_repr(types[0]), "<Array, Int, S, >");
    // The uninterpreted type S did not exist here; importing the array type created it and
    // registered its name.
    EXPECT_EQ(dst.get_type_by_name("S", true), types[0]->components[2]);

    // This manager already has an x of type Real. The imported f expects Int there, so the
    // application is refused with a message naming the argument.
    TermManager clash;
    clash.make_symbol("x", clash.get_real_type());
    Term *fx = src.app(src.f, {src.x, src.y});
    EXPECT_EQ(error_of([&] { clash.import_term(src.tm, fx); }),
              "type error. term x has type Real, but Int was expected. (f)");
}

TEST(Import, EveryOperatorFamilyKeepsItsText)
{
    Symbols s;
    TermManager &tm = s.tm;
    Term *rtz = tm.make_round_toward_zero();
    // The checks at the end pick results by position, so a new term belongs at the end of the
    // list; inserting one earlier would shift entries 7 and 10.
    std::vector<Term *> terms = {
        tm.make_bv_concat(tm.make_bv_extract(3, 0, s.a8), s.c4),
        tm.make_bv_rotate_left(2, tm.make_bv_sign_extend(4, s.c4)),
        tm.make_bv_rotate_right(1, tm.make_bv_ashr(s.a8, tm.make_bv_lshr(s.a8, s.b8))),
    };
    for (Term *t : {tm.make_bv_not(s.a8), tm.make_bv_neg(s.a8)}) {
        terms.push_back(t);
    }
    terms.push_back(tm.make_bv_comp(tm.make_bv_udiv(s.a8, s.b8), tm.make_bv_srem(s.a8, s.b8)));
    terms.push_back(tm.make_int_fromsbv(tm.make_bv_zero_extend(1, s.a8)));
    terms.push_back(tm.make_int_fromubv(tm.make_int_to_bv(8, s.x)));
    terms.push_back(tm.make_int_modular_congruence(Number(7L), s.x, s.y));
    terms.push_back(tm.make_array_write(s.m, s.x, tm.make_array_read(tm.make_array_const(s.arr, s.r), s.y)));
    // The cast takes its target format first and reads the source format from its operand, here 8
    // and 23.
    terms.push_back(tm.make_fp_cast(11, 52, rtz, tm.make_fp_div(rtz, s.h, tm.make_fp_neg(s.g))));
    terms.push_back(tm.make_fp_to_bv(16, rtz, tm.make_fp_from_sbv(8, 23, rtz, s.a8)));
    terms.push_back(tm.make_fp_from_ubv(11, 52, s.rne, s.c4));
    terms.push_back(tm.make_fp_from_ieeebv(8, 23, tm.make_fp_as_ieeebv(tm.make_fp_sub(s.rne, s.h, s.g))));
    terms.push_back(tm.make_and(tm.make_fp_isnan(s.h), tm.make_fp_issubnormal(tm.make_fp_mul(s.rne, s.h, s.g))));
    terms.push_back(tm.make_or(tm.make_fp_isinf(s.h), tm.make_fp_iszero(tm.make_fp_nan(8, 23))));
    terms.push_back(tm.make_fp_le(tm.make_fp_add(s.rne, s.h, s.g), tm.make_fp_rat_number(Number::from_str("2.5"), 8, 23, s.rne)));
    terms.push_back(tm.make_iff(tm.make_fp_lt(s.h, s.g), tm.make_fp_equal(s.h, s.g)));
    terms.push_back(tm.make_equal(tm.make_term_ite(s.p, s.a8, s.b8), tm.make_bv_lshl(s.a8, s.b8)));
    terms.push_back(tm.make_leq(tm.make_floor(tm.make_times(s.r, tm.make_number(Number::from_str("-3/4")))), s.x));
    TermManager dst;
    TermList out;
    dst.import_terms(tm, terms, out, false);
    ASSERT_EQ(out.size(), terms.size());
    // Pointers of two managers cannot be compared, so text and type text stand in for equality.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        EXPECT_EQ(term_repr(out[i]), term_repr(terms[i]));
        EXPECT_EQ(type_repr(out[i]->get_type()), type_repr(terms[i]->get_type()));
    }
    Number v;
    EXPECT_TRUE(dst.term_is_number(dst.get_signature().find_symbol("-3/4"), &v));
    unsigned e1, s1, e2, s2;
    EXPECT_FALSE(dst.is_fp_cast_decl(out[7]->decl)) << term_repr(out[7]);
    EXPECT_TRUE(dst.is_fp_cast_decl(out[10]->decl, &e1, &s1, &e2, &s2));
    // The indices come back with the source before the target: 8, 23, 11 and 52 give 8000000 +
    // 230000 + 1100 + 52 = 8231152.
    EXPECT_EQ(e1 * 1000000 + s1 * 10000 + e2 * 100 + s2, 8231152u);
    DeclList decls;
    // Declarations can be copied without a term around them, both an uninterpreted one and a
    // built-in.
    dst.import_decls(tm, {s.f, tm.get_bv_udiv_decl(8)}, decls);
    EXPECT_STREQ(decls[0]->name, "f");
    EXPECT_TRUE(dst.is_bv_udiv_decl(decls[1]));
}

TEST(TermWalk, VisitsEachTermOnceAndResets)
{
    Symbols s;
    TermManager &tm = s.tm;
    Term *fxx = s.app(s.f, {s.x, s.x});
    // Both arguments of the sum are the same term and so are both of f, which makes three distinct
    // terms but seven occurrences.
    Term *t = tm.make_plus(fxx, fxx);
    std::vector<std::string> seen;
    TermWalkState keep([&](Term *u) { seen.push_back(term_repr_short(u)); }, true);
    term_walk(keep, t, false);
    // A term is visited before its arguments, and each one once because the state keeps its marks.
    EXPECT_EQ(seen, (std::vector<std::string>{"(`+_int` _ _)", "(f _ _)", "x"}));
    term_walk(keep, fxx, false); // finished terms stay finished
    EXPECT_EQ(seen.size(), 3u);
    term_walk_reset(keep);
    EXPECT_TRUE(keep.visited.empty());

    int visits = 0;
    // This state uses the manager's mark bits instead of its own, so they must be clear when the
    // walk is over.
    TermWalkState shared([&](Term *) { ++visits; }, false, &tm.term_marks());
    term_walk(shared, t, true);
    // One sum, two occurrences of f and four of x make 7.
    EXPECT_EQ(visits, 7); // without keep-marks every occurrence is walked again
    for (bool bit : tm.term_marks()) {
        EXPECT_FALSE(bit);
    }
}
