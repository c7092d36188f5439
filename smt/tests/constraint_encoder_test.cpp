// The constraint encoder: for a table of formulas with if-then-else terms,
// products, floor, congruences and integer/bit-vector conversions, the
// encoded formula is equisatisfiable with the original (exhaustively over
// small domains, fresh symbols included) and every model of it is a model
// of the original; plus the if-then-else simplifications and the naming of
// if-then-else terms.
#include "smt/preprocess/ConstraintEncoder.h"
#include "smt/terms/StdTermSimplifier.h"
#include "term_brute_force.h"
#include "term_test_util.h"

#include <gtest/gtest.h>

#include <map>

namespace qsol {
namespace {

using testing::Assignment;
using testing::constants_of;
using testing::Symbols;
using testing::value_under;

// Member order matters: tm refers into s, and simp and the terms below are built from tm. Once the
// constructor has installed the hook, terms made through the fixture go through the simplifier, so
// an expected term built with the same calls can be compared with a result by pointer.
struct Fixture {
    Symbols s;
    TermManager &tm = s.tm;
    StdTermSimplifier simp{tm};
    Term *c = s.p;
    Term *d = s.q;
    // Three bits wide in spite of the name: its values run from 0 to 7, which the conversion cases
    // below match with width 3.
    Term *b4 = s.var("b4", tm.get_bv_type(3));
    Fixture()
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
    // Members are destroyed in reverse order, so simp goes before s and the term manager reached
    // through it. Detaching the hook first keeps the manager from holding a pointer to a dead
    // simplifier.
    ~Fixture() { tm.set_hook(nullptr); }
    Term *num(long v) { return tm.make_number(Number(v)); }
    Term *ite(Term *cond, Term *a, Term *b) { return tm.make_term_ite(cond, a, b); }
};

// Every model of the encoded formula restricted to the original constants
// is a model of the original, and every model of the original extends to
// one of the encoded formula.
void check_encoding(Fixture &f, Term *original, Term *encoded, const std::string &name)
{
    TermManager &tm = f.tm;
    // Constants of the original come first and the ones the encoder introduced are appended after
    // them. The restriction below relies on this order, since it cuts an assignment by position,
    // not by name. A constant that the encoding dropped is still enumerated, because it comes from
    // the original.
    std::vector<Term *> in_vars = constants_of(tm, original);
    std::vector<Term *> all = in_vars;
    for (Term *v : constants_of(tm, encoded)) {
        if (std::find(all.begin(), all.end(), v) == all.end()) {
            all.push_back(v);
        }
    }
    // Used as a set of the original assignments that have an extension. A key lists the ids of the
    // value terms in in_vars order, so both enumerations must visit the constants in the same
    // order for their keys to match.
    std::map<std::vector<std::uint32_t>, bool> covered;
    testing::for_each_assignment(tm, all, [&](const Assignment &a) {
        if (value_under(tm, encoded, a) != tm.make_true()) {
            return;
        }
        // The prefix holds the original constants; the values of fresh symbols are cut off.
        // Several models of the encoding may share one prefix, which then just sets the same key
        // again.
        Assignment restricted(a.begin(), a.begin() + static_cast<long>(in_vars.size()));
        // A failed ASSERT in this lambda leaves the lambda, not check_encoding, so the enumeration
        // goes on and the caller has to look for the failure itself.
        ASSERT_EQ(value_under(tm, original, restricted), tm.make_true()) << name;
        std::vector<std::uint32_t> key;
        for (auto &kv : restricted) {
            key.push_back(kv.second->id);
        }
        covered[key] = true;
    });
    // The opposite direction: without this pass an encoding that is too strong, such as plain
    // false, would go through, as the first loop would find no model to check.
    testing::for_each_assignment(tm, in_vars, [&](const Assignment &a) {
        if (value_under(tm, original, a) != tm.make_true()) {
            return;
        }
        std::vector<std::uint32_t> key;
        for (auto &kv : a) {
            key.push_back(kv.second->id);
        }
        ASSERT_TRUE(covered.count(key)) << name << ": a model of the original has no extension";
    });
}

TEST(ConstraintEncoder, EncodedFormulasAreEquisatisfiable)
{
    for (bool simplify : {false, true}) {
        for (bool minimize : {false, true}) {
            // A new fixture for each of the four flag combinations, so symbols declared while
            // encoding under one combination cannot meet those of the next.
            Fixture f;
            TermManager &tm = f.tm;
            Symbols &s = f.s;
            Term *z = s.var("z", tm.get_int_type());
            // The conversion cases cover wrap-around and sign. For b4 = 7 the unsigned one needs 7
            // = x + 3, so x = 4, while the signed one reads the same bits as -1. In the int to bv
            // case x = -1 and x = 7 both give b4 = 7, as the value is taken modulo 8.
            std::vector<std::pair<const char *, Term *>> cases = {
                {"ite over ints", tm.make_equal(f.ite(f.c, s.x, f.num(2)), s.y)},
                {"nested ite", tm.make_leq(f.ite(f.c, f.ite(f.d, s.x, s.y), f.ite(f.c, f.num(1), s.y)), f.num(0))},
                {"ite atom of constants", tm.make_leq(f.ite(f.c, f.num(1), f.num(2)), f.ite(f.d, f.num(0), f.num(5)))},
                {"product with ite of numerals", tm.make_equal(tm.make_times(f.ite(f.c, f.num(3), f.num(-1)), s.x), s.y)},
                {"product of two ites",
                 tm.make_equal(tm.make_times(f.ite(f.c, f.num(1), f.num(2)), f.ite(f.d, s.x, f.num(-1))), f.num(2))},
                {"floor", tm.make_equal(tm.make_floor(s.r), s.x)},
                {"congruence", tm.make_and(tm.make_int_modular_congruence(Number(3L), s.x, s.y),
                                           tm.make_not(tm.make_equal(s.x, s.y)))},
                {"negated congruence", tm.make_not(tm.make_int_modular_congruence(Number(2L), s.x, z))},
                {"unsigned conversion", tm.make_equal(tm.make_int_fromubv(f.b4), tm.make_plus(s.x, f.num(3)))},
                {"signed conversion", tm.make_equal(tm.make_int_fromsbv(f.b4), s.x)},
                {"int to bv", tm.make_equal(tm.make_int_to_bv(3, s.x), f.b4)},
            };
            for (auto &[name, g] : cases) {
                ConstraintEncoder::Flags flags;
                flags.simplify_term_ites = simplify;
                flags.minimize_term_ites = minimize;
                ConstraintEncoder enc(tm, flags, 0);
                Term *e = enc.encode_conjoined(g);
                check_encoding(f, g, e, name);
                // Stops at the first broken case; the fatal assertions inside check_encoding
                // return from their own function and would otherwise let the loops continue.
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(ConstraintEncoder, TermIteSimplifications)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    Term *c = f.c, *d = f.d, *nc = tm.make_not(c);
    Term *a = s.x, *b = s.y, *e = f.s.var("e", tm.get_int_type());
    // A null out means that preprocessing must hand back in itself.
    struct Case {
        Term *in;
        Term *out;
    };
    // The first four rows resolve an inner test of c from the outer branch: where c holds, ite(not
    // c, a, b) is b. The atoms over numerals are decided leaf by leaf: for ite(c, 1, 2) <= ite(d,
    // 0, 5), both 1 and 2 exceed 0 and both are below 5, so c drops out and not d remains.
    std::vector<Case> cases = {
        {f.ite(c, f.ite(c, a, b), e), f.ite(c, a, e)},
        {f.ite(c, f.ite(nc, a, b), e), f.ite(c, b, e)},
        {f.ite(c, e, f.ite(nc, a, b)), f.ite(c, e, a)},
        {f.ite(c, e, f.ite(c, a, b)), f.ite(c, e, b)},
        {tm.make_equal(f.ite(c, f.num(1), f.num(2)), f.num(3)), tm.make_false()},
        {tm.make_equal(f.ite(c, f.num(1), f.num(2)), f.num(1)), c},
        {tm.make_equal(f.ite(c, f.num(1), f.num(2)), f.num(2)), nc},
        {tm.make_leq(f.ite(c, f.num(1), f.num(2)), f.ite(d, f.num(0), f.num(5))), tm.make_not(d)},
        {tm.make_equal(f.ite(c, f.num(1), a), f.num(1)), nullptr}, // a leaf is not a constant
    };
    ConstraintEncoder::Flags flags;
    flags.simplify_term_ites = true;
    ConstraintEncoder enc(tm, flags, 0);
    for (const Case &k : cases) {
        Term *want = k.out ? k.out : k.in;
        EXPECT_EQ(enc.ite_encoder().preprocess(k.in), want) << term_repr(k.in) << " gave "
                                                            << term_repr(enc.ite_encoder().preprocess(k.in));
    }
    // A user predicate over an if-then-else is not distributed.
    Decl *pd = tm.make_symbol("pr", tm.get_function_type({tm.get_int_type(), tm.get_int_type()}, tm.get_bool_type()));
    Term *user = s.app(pd, {f.ite(c, f.num(1), f.num(2)), f.num(3)});
    EXPECT_EQ(enc.ite_encoder().preprocess(user), user);

    // Simplification asked for while the term manager does not simplify.
    tm.set_hook_enabled(false);
    // The formula is just true, so the error depends on the flag and the disabled hook, not on an
    // if-then-else being present.
    EXPECT_EQ(testing::error_of([&] { enc.encode_conjoined(tm.make_true()); }),
              "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    tm.set_hook_enabled(true);
}

TEST(ConstraintEncoder, MinimizationDropsAssumedConditions)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    Term *e = s.var("e", tm.get_int_type());
    // The inner if-then-else sits below a function application, so the assumption c from the outer
    // then-branch has to be carried through f to reduce ite(c, x, y) to x.
    Term *inner = s.app(s.f, {f.ite(f.c, s.x, s.y), f.num(0)});
    Term *in = f.ite(f.c, inner, e);
    ConstraintEncoder::Flags flags;
    flags.minimize_term_ites = true;
    ConstraintEncoder enc(tm, flags, 0);
    EXPECT_EQ(enc.ite_encoder().preprocess(in), f.ite(f.c, s.app(s.f, {s.x, f.num(0)}), e));
    // With 1 instead of 0 as the last argument the inner condition stays, and the expected term is
    // the input built again.
    ConstraintEncoder limited(tm, flags, 1);
    EXPECT_EQ(limited.ite_encoder().preprocess(in), f.ite(f.c, inner, e));
}

TEST(ConstraintEncoder, ConstraintsAndNamingOfIfThenElse)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    ConstraintEncoder plain(tm, {}, 0);
    // Filled with three entries beforehand to show that encode clears the list instead of
    // appending to it.
    TermList list{tm.make_true(), tm.make_true(), tm.make_true()};
    Term *g = tm.make_leq(s.x, s.y);
    EXPECT_EQ(plain.encode(g, list), g);
    EXPECT_TRUE(list.empty()); // old contents are gone
    EXPECT_EQ(plain.encode_conjoined(g), g);

    Term *u = f.ite(f.c, f.num(1), f.num(2));
    Term *sum = tm.make_plus(s.x, u);
    ConstraintEncoder::Flags flags;
    flags.name_term_ites = true;
    ConstraintEncoder named(tm, flags, 0);
    Term *r = named.encode(tm.make_leq(sum, f.num(4)), list);
    // The name is made from the id of the if-then-else term, so the test can look up the symbol
    // that encode declared. If the lookup built another name, k would not be the constant inside
    // r.
    Term *k = tm.make_constant(tm.get_signature().find_symbol((".ite" + std::to_string(u->id)).c_str()));
    EXPECT_EQ(r, tm.make_leq(tm.make_plus(s.x, k), f.num(4)));
    ASSERT_EQ(list.size(), 2u);
    // The two clauses together define k: when c is true the first forces k = 1 and the second
    // holds already; when c is false the second forces k = 2.
    EXPECT_EQ(list[0], tm.make_or(tm.make_not(f.c), tm.make_equal(k, f.num(1))));
    EXPECT_EQ(list[1], tm.make_or(f.c, tm.make_equal(k, f.num(2))));
    // The same if-then-else gets the same constant in a later call.
    TermList again;
    EXPECT_EQ(named.encode(tm.make_equal(u, s.y), again), tm.make_equal(k, s.y));
    // Though the constant is reused, its two defining clauses are emitted again, so each call's
    // list is complete without the earlier ones.
    EXPECT_EQ(again.size(), 2u);
}

TEST(ConstraintEncoder, ArithmeticEncodersEdgeCases)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    TermList out;
    // ite(c, 3, y) * x: a leaf is not a numeral, no constraints.
    TimesIteEncoder times;
    EXPECT_FALSE(times.encode(tm, tm.make_times(f.ite(f.c, f.num(3), s.y), s.x), out));
    // A product without an if-then-else is turned down too, and the check after it shows that
    // neither refusal left constraints in out.
    EXPECT_FALSE(times.encode(tm, tm.make_times(s.x, s.y), out));
    EXPECT_TRUE(out.empty());
    // Encoding int_to_bv twice declares a second fresh symbol.
    Term *t = tm.make_int_to_bv(4, s.x);
    IntToBvEncoder to_bv;
    to_bv.encode(tm, t, out);
    to_bv.encode(tm, t, out);
    // The name is built from the term's id, so encoding the same term again meets a taken name and
    // the second symbol gets the suffix _0.
    std::string base = ".int2bv_y_" + std::to_string(t->id);
    EXPECT_NE(tm.get_signature().find_symbol(base.c_str()), nullptr);
    EXPECT_NE(tm.get_signature().find_symbol((base + "_0").c_str()), nullptr);
}

} // namespace
} // namespace qsol
