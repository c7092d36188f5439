// The standard simplifier as a term manager's hook, and the normaliser's
// rule lookup, caching and logging.
#include "smt/terms/StdTermSimplifier.h"
#include "term_test_util.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace qsol;
using qsol::testing::error_of;
using qsol::testing::Symbols;

namespace {
// The Symbols base is constructed first, so simp binds to a finished manager and the shared
// symbols exist before the hook is set.
struct Hooked : Symbols {
    StdTermSimplifier simp{tm};
    Hooked()
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
};

// The term is given as a function because a term belongs to a manager, and the parameters are set
// up before any test has made one.
struct Simplification {
    const char *name;
    std::function<Term *(Hooked &)> make;
    const char *text;
};

class Simplifies : public ::testing::TestWithParam<Simplification> {};

// The expression must call its fixture s, the lambda's parameter. Commas are fine only inside
// parentheses, as in s.app(s.f, {s.x, s.y}), since the macro takes one argument.
#define S(expr) [](Hooked &s) -> Term * { return expr; }
} // namespace

TEST_P(Simplifies, ToExpectedTerm)
{
    // A new manager for each row, so no row sees terms built by another.
    Hooked s;
    EXPECT_EQ(term_repr(GetParam().make(s)), GetParam().text);
}

// The plain rows check that a term with nothing to simplify is left as built. The floor row rounds
// downwards, -7/2 to -4, not towards zero. In the nested row each inner call is simplified as it
// is made: (or p false) gives p, the double negation gives p, and the outer conjunction of p with
// p gives p.
INSTANTIATE_TEST_SUITE_P(
    Hook, Simplifies,
    ::testing::Values(Simplification{"and_same", S(s.tm.make_and(s.p, s.p)), "p"},
                      Simplification{"and_false", S(s.tm.make_and(s.p, s.tm.make_false())), "`false`"},
                      Simplification{"and_true", S(s.tm.make_and(s.tm.make_true(), s.q)), "q"},
                      Simplification{"and_contra", S(s.tm.make_and(s.p, s.tm.make_not(s.p))), "`false`"},
                      Simplification{"or_taut", S(s.tm.make_or(s.tm.make_not(s.p), s.p)), "`true`"},
                      Simplification{"or_plain", S(s.tm.make_or(s.p, s.q)), "(`or` p q)"},
                      Simplification{"not_not", S(s.tm.make_not(s.tm.make_not(s.p))), "p"},
                      Simplification{"iff_false", S(s.tm.make_iff(s.p, s.tm.make_false())), "(`not` p)"},
                      Simplification{"ite_true", S(s.tm.make_term_ite(s.tm.make_true(), s.x, s.y)), "x"},
                      Simplification{"ite_same", S(s.tm.make_term_ite(s.p, s.x, s.x)), "x"},
                      Simplification{"eq_same", S(s.tm.make_equal(s.x, s.x)), "`true`"},
                      Simplification{"eq_nums", S(s.tm.make_equal(s.tm.make_int_number(2), s.tm.make_int_number(3))),
                                     "`false`"},
                      Simplification{"eq_bvnums",
                                     S(s.tm.make_equal(s.tm.make_bv_number(Number(2L), 8), s.tm.make_bv_number(Number(2L), 8))),
                                     "`true`"},
                      Simplification{"plus_fold", S(s.tm.make_plus(s.tm.make_int_number(2), s.tm.make_number(Number::from_str("1/2")))),
                                     "5/2"},
                      Simplification{"plus_zero", S(s.tm.make_plus(s.x, s.tm.make_int_number(0))), "x"},
                      Simplification{"times_one", S(s.tm.make_times(s.tm.make_int_number(1), s.r)), "r"},
                      Simplification{"times_fold", S(s.tm.make_times(s.tm.make_int_number(-3), s.tm.make_int_number(4))),
                                     "-12"},
                      Simplification{"leq_fold", S(s.tm.make_leq(s.tm.make_int_number(5), s.tm.make_int_number(4))),
                                     "`false`"},
                      Simplification{"floor_fold", S(s.tm.make_floor(s.tm.make_number(Number::from_str("-7/2")))), "-4"},
                      Simplification{"read_write", S(s.tm.make_array_read(s.tm.make_array_write(s.m, s.x, s.r), s.x)),
                                     "r"},
                      Simplification{"uf_plain", S(s.app(s.f, {s.x, s.y})), "(f x y)"},
                      Simplification{"bv_plain", S(s.tm.make_bv_add(s.a8, s.b8)), "(`bvadd_8` a8 b8)"},
                      Simplification{"const_array", S(s.tm.make_array_const(s.arr, s.r)), "(`const_int_rat` r)"},
                      Simplification{"nested", S(s.tm.make_and(s.tm.make_or(s.p, s.tm.make_false()), s.tm.make_not(s.tm.make_not(s.p)))),
                                     "p"}));

#undef S

TEST(StdTermSimplifier, DuplicateRegistrationIsRefused)
{
    TermManager tm;
    StdTermSimplifier simp(tm);
    StdTermSimplifier::simpl_fun *extra = new StdTermSimplifier::simpl_fun;
    // The simplifier's constructor has already taken AND, so a second function for that tag is an
    // error and does not replace the first.
    EXPECT_EQ(error_of([&] { simp.register_simpl_fun(AND, extra); }),
              "simplification for SymbolTag::AND already registered");
    // The refused function stays with the caller, so the test frees it.
    delete extra;
    std::vector<Term *> none;
    // Null means that no simplification applies; callers have to keep their own term then.
    EXPECT_EQ(simp.simplify(tm.get_true_decl(), none), nullptr);
}

namespace {
// x + 0 ==> x for the tests of the normaliser.
struct DropZero : TermNormalizer::norm_fun {
    // Points at a counter in the test, which can then read it after the rule has been handed to
    // the normaliser.
    int *calls;
    explicit DropZero(int *c) : calls(c) {}
    SymbolTag tag() const override { return PLUS; }
    bool apply(TermManager &tm, Term *t, Term *&out) override
    {
        // Counts attempts, not successes. An unchanged count therefore shows that the rule was not
        // even tried.
        ++*calls;
        Number v;
        // Looks at the right argument only, so a zero on the left is left alone.
        if (tm.term_is_number(t->args[1]->decl, &v) && v.is_zero()) {
            out = t->args[0];
            return true;
        }
        return false;
    }
    std::string name() const override { return "drop-zero"; }
};
// Answers with the term it was given, so it changes nothing and serves only to count which
// equalities reach a rule of the given type class.
struct EqClass : TermNormalizer::norm_fun {
    unsigned cls;
    int *calls;
    EqClass(unsigned c, int *n) : cls(c), calls(n) {}
    SymbolTag tag() const override { return EQ; }
    bool apply(TermManager &, Term *t, Term *&out) override
    {
        ++*calls;
        out = t;
        return true; // true with the same term does not stop the search
    }
    std::string name() const override { return "noop"; }
    unsigned type_class() const override { return cls; }
};
} // namespace

TEST(TermNormalizer, RulesCacheAndLog)
{
    Symbols s;
    TermManager &tm = s.tm;
    TermNormalizer norm(tm);
    int plus_calls = 0, bv_calls = 0;
    norm.add_norm_fun(new DropZero(&plus_calls));
    norm.add_norm_fun(new EqClass(2, &bv_calls));
    std::ostringstream out;
    LogStream log;
    log.set_output(out);
    log.verbosity = 3;
    log.enable_section("NORM");
    norm.set_logger(&log);

    EXPECT_EQ(norm.normalize_step(s.x), s.x);
    // No hook is set on this manager, so the additions of zero survive construction and are left
    // for the normaliser.
    Term *inner = tm.make_plus(s.x, tm.make_int_number(0));
    Term *outer = tm.make_plus(inner, tm.make_int_number(0));
    Term *f = tm.make_equal(outer, s.y);
    Term *n = norm.normalize(f);
    EXPECT_EQ(n, tm.make_equal(s.x, s.y));
    // The same line comes twice: once for the inner sum, and once for the outer sum after its
    // argument has become x, which makes it x + 0 as well.
    EXPECT_EQ(out.str(), "TermNormalizer - normalizing with drop-zero\n(`+_int` x 0) ===> x\n"
                         "TermNormalizer - normalizing with drop-zero\n(`+_int` x 0) ===> x\n");
    // Empties the log and notes the count, so the second run on f must show its result came from
    // the cache: no rule tried, nothing logged.
    out.str("");
    int before = plus_calls;
    EXPECT_EQ(norm.normalize(f), n);
    EXPECT_EQ(plus_calls, before);
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(bv_calls, 0); // an Int equality never meets a class-2 rule
    // The bit-vector equality raises the count to 1, and the floating-point comparison after it
    // adds nothing because its tag differs.
    norm.normalize_step(tm.make_equal(s.a8, s.b8));
    norm.normalize_step(tm.make_fp_equal(s.h, s.g)); // FP_EQ is not EQ
    EXPECT_EQ(bv_calls, 1);
    // Plain equality between floats does carry the EQ tag and meets the class-2 rule, so that
    // class takes in floats as well as bit-vectors.
    norm.normalize_step(tm.make_equal(s.h, s.g));
    EXPECT_EQ(bv_calls, 2);
}
