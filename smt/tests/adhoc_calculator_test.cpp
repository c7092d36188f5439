// Values of free inputs after free-input replacement: the exact helpers, the
// calculator registry of the model store, and every calculator checked over
// all wanted values of small widths, the chosen values evaluated against the
// replaced application with the independent evaluator.
#include "smt/model/BvValueUtils.h"
#include "smt/model/ModelStore.h"
#include "smt/preprocess/FreeCoder.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/tests/bv_eval.h"
#include "smt/tests/model_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qsol {
namespace {

using namespace adhoccalculator;

// Checks the arithmetic helpers on worked constants, then drives the calculators in two ways. The
// exhaustive test sends each listed operator through a rewrite trail and a model store and
// compares the outcome with a brute-force search. The last test calls calculators directly on a
// store with hand-assigned values and pins the exact choice or error message. Terms are compared
// as pointers, which works because equal terms from one manager are the same record. The set of
// free inputs in the fixture is shared state, so it has to be set before each calculation.
TEST(BvValueUtils, ExactHelpers)
{
    TermManager tm;
    EXPECT_EQ(make_bv_number_from_int(&tm, 1, 1), tm.make_bv_number(Number(1L), 1));
    EXPECT_EQ(make_bv_number_from_int(&tm, 0, 1), make_bv_number_from_int(&tm, 0, 1));
    // The value 2 needs two bits, so a width of 1 must be refused, not wrapped.
    EXPECT_THROW(make_bv_number_from_int(&tm, 2, 1), Exception);

    Number q, r;
    Number::int_divmod(Number(513L), Number(256L), q, r);
    EXPECT_EQ(q, Number(2L));
    EXPECT_EQ(r, Number(1L));
    Number d(513L);
    // The dividend is also the remainder output here, so the division must not overwrite it before
    // it has finished reading it.
    Number::int_divmod(d, Number(256L), q, d);
    EXPECT_EQ(d, Number(1L));
    Number big = Number::power_of_two(41);
    big += 5L;
    Number::int_divmod(big, Number::power_of_two(40), q, r);
    EXPECT_EQ(q, Number(2L));
    EXPECT_EQ(r, Number(5L));
    // The dividend 2^100 + 7 is beyond 64 bits; divided by 2^99 it leaves quotient 2 and remainder
    // 7.
    Number huge = Number::power_of_two(100);
    huge += 7L;
    Number::int_divmod(huge, Number::power_of_two(99), q, r);
    EXPECT_EQ(q, Number(2L));
    EXPECT_EQ(r, Number(7L));

    // Both sums step just past a machine limit, the largest 32-bit and the largest 64-bit signed
    // integer, and must come out exact.
    EXPECT_EQ(Number::add_int(Number(2147483647L), 1), Number::from_str("2147483648"));
    EXPECT_EQ(Number::add_int(Number(9223372036854775807L), 1), Number::power_of_two(63));

    struct Inv {
        long m, M, want;
    };
    // 3 * 171 = 513 = 2 * 256 + 1, and 255 * 255 = 65025 = 254 * 256 + 1. Zero has no inverse, and
    // the helper reports that as 0.
    for (Inv c : {Inv{3, 256, 171}, Inv{1, 2, 1}, Inv{255, 256, 255}, Inv{0, 256, 0}}) {
        EXPECT_EQ(mod_inverse(Number(c.m), Number(c.M)), Number(c.want)) << c.m << " mod " << c.M;
    }
    // The odd numbers are exactly those with an inverse modulo 1024, a power of two. The remainder
    // takes the sign of the product, so a negative inverse would fail as well.
    for (long m = 1; m < 1024; m += 2) {
        Number t = mod_inverse(Number(m), Number(1024L));
        long v = 0;
        ASSERT_TRUE(t.get_int(v));
        EXPECT_EQ((v * m) % 1024, 1) << m;
    }
    struct Wrap {
        long x;
        unsigned w;
        long want;
    };
    // Wrapping reduces modulo 2^w into the unsigned range: 256 in eight bits is 0, and -1 is 255
    // in eight bits but 1 in one bit.
    for (Wrap c : {Wrap{256, 8, 0}, Wrap{-1, 8, 255}, Wrap{-1, 1, 1}, Wrap{7, 8, 7}}) {
        EXPECT_EQ(wrap_bv_value(Number(c.x), c.w), Number(c.want)) << c.x;
    }
}

// Freedom is decided by membership in a set the test fills, so a test can declare any term free
// without a real propagation pass.
struct SetFreeCoder : FreeCoder {
    std::set<Term *> free;
    bool is_free_input(Term *t) override { return free.count(t) != 0; }
};

// A step of the rewrite trail: free-input propagation records the
// replacement of an application by a fresh variable as an inverse step (the
// application must take the variable's value); top-level propagation
// records a term that takes its replacement's value.
struct TrailStep : RewriteStep {
    Term *term, *replacement;
    bool inverse;
    TrailStep(Term *t, Term *r, bool inv) : term(t), replacement(r), inverse(inv) {}
    void undo() override {}
    Term *get_term() override { return term; }
    Term *get_replacement() override { return replacement; }
    bool is_inverse() override { return inverse; }
};

// The manager is declared first because the simplifier is constructed from it and members are
// initialised in declaration order.
struct AdHocTest : ::testing::Test {
    TermManager tm;
    testing::TableTheory theory;
    StdTermSimplifier simp{tm};
    SetFreeCoder coder;
    AdHocTest()
    {
        // The model store folds operators over values through the hook.
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
    Term *var(const std::string &name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *bv(long v, unsigned w) { return make_bv_number_from_int(&tm, v, w); }
    // Yields -1 for a term that is not a numeral, which no unsigned bit-vector value can equal.
    long int_of(Term *numeral)
    {
        Number n;
        long v = -1;
        if (tm.term_is_number(numeral->get_decl(), &n)) {
            n.get_int(v);
        }
        return v;
    }
};

TEST_F(AdHocTest, RegistryHoldsEveryOperatorOnce)
{
    // No trail or coder is given: the registry is expected to be filled by construction alone.
    ModelStore store(&tm, nullptr, nullptr, nullptr);
    for (SymbolTag tag : {AND, OR, NOT, IFF, ITE, EQ, BV_CONCAT, BV_EXTRACT, BV_NOT, BV_AND, BV_OR, BV_XOR, BV_ULT,
                          BV_SLT, BV_ULE, BV_SLE, BV_COMP, BV_NEG, BV_ADD, BV_SUB, BV_MUL, BV_UDIV, BV_SDIV, BV_UREM,
                          BV_SREM, BV_LSHL, BV_LSHR, BV_ASHR, BV_ROL, BV_ROR, BV_ZEXT, BV_SEXT, ARRAY_READ}) {
        try {
            store.register_calculator(tag, new NotAdHocCalculator(&tm, &store, &coder));
            // Reached only if the registration did not throw. The failure is recorded without
            // leaving the loop, so the remaining tags are still tried.
            ADD_FAILURE() << symbol_tag_name(tag) << " was not registered";
        } catch (const ModelStore::error &e) {
            EXPECT_EQ(e.message(), "AdHoc calculations for " + symbol_tag_name(tag) + " already registered");
        }
    }
    // Array write is the counterexample: its slot is still empty, so the same call must succeed.
    EXPECT_NO_THROW(store.register_calculator(ARRAY_WRITE, new NotAdHocCalculator(&tm, &store, &coder)));
}

// One operator applied to variables a, b (and c), some of them free.
struct OpCase {
    const char *name;
    // Takes three arguments whatever the arity; the unused ones are ignored by the lambda and may
    // be null.
    std::function<Term *(TermManager &, Term *, Term *, Term *)> make;
    unsigned arity;
    bool boolean_args;
    // Which argument patterns the calculator accepts (bit i: argument i free).
    std::vector<unsigned> patterns;
};

// For each operator, free pattern, known value and wanted value, a model is built and the values
// chosen for the free arguments are put back into the application. A search over all free choices
// tells beforehand whether a solution exists, so a calculator that gives up too early fails just
// as one that picks a wrong value does.
TEST_F(AdHocTest, EveryOperatorTakesEveryWantedValue)
{
    // Three bits keep the search complete: two free vector arguments give only 64 choices.
    const unsigned w = 3;
    using Tm = TermManager;
    // Pattern 3 alone means that both arguments have to be free; 1, 2, 3 means that either one is
    // enough. The if-then-else uses pattern 6, free branches with a known first argument, which
    // becomes a condition by comparison with 1 since all its arguments are vectors.
    std::vector<OpCase> cases = {
        {"and", [](Tm &m, Term *a, Term *b, Term *) { return m.make_and(a, b); }, 2, true, {3}},
        {"or", [](Tm &m, Term *a, Term *b, Term *) { return m.make_or(a, b); }, 2, true, {3}},
        {"not", [](Tm &m, Term *a, Term *, Term *) { return m.make_not(a); }, 1, true, {1}},
        {"iff", [](Tm &m, Term *a, Term *b, Term *) { return m.make_iff(a, b); }, 2, true, {1, 2, 3}},
        {"eq", [](Tm &m, Term *a, Term *b, Term *) { return m.make_equal(a, b); }, 2, false, {1, 2, 3}},
        {"ite", [](Tm &m, Term *c, Term *a, Term *b) { return m.make_term_ite(m.make_equal(c, m.make_bv_number(Number(1L), 3)), a, b); }, 3, false, {6}},
        {"concat", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_concat(a, b); }, 2, false, {3}},
        {"extract", [](Tm &m, Term *a, Term *, Term *) { return m.make_bv_extract(1, 1, a); }, 1, false, {1}},
        {"bvnot", [](Tm &m, Term *a, Term *, Term *) { return m.make_bv_not(a); }, 1, false, {1}},
        {"bvneg", [](Tm &m, Term *a, Term *, Term *) { return m.make_bv_neg(a); }, 1, false, {1}},
        {"bvand", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_and(a, b); }, 2, false, {3}},
        {"bvor", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_or(a, b); }, 2, false, {3}},
        {"bvxor", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_xor(a, b); }, 2, false, {1, 2, 3}},
        {"bvadd", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_add(a, b); }, 2, false, {1, 2, 3}},
        {"bvsub", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_sub(a, b); }, 2, false, {1, 2, 3}},
        {"bvmul", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_mul(a, b); }, 2, false, {1, 2, 3}},
        {"bvudiv", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_udiv(a, b); }, 2, false, {3}},
        {"bvsdiv", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_sdiv(a, b); }, 2, false, {3}},
        {"bvshl", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_lshl(a, b); }, 2, false, {3}},
        {"bvlshr", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_lshr(a, b); }, 2, false, {3}},
        {"bvashr", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_ashr(a, b); }, 2, false, {3}},
        {"rol", [](Tm &m, Term *a, Term *, Term *) { return m.make_bv_rotate_left(1, a); }, 1, false, {1}},
        {"ror", [](Tm &m, Term *a, Term *, Term *) { return m.make_bv_rotate_right(2, a); }, 1, false, {1}},
        {"comp", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_comp(a, b); }, 2, false, {1, 2, 3}},
        {"ult", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_ult(a, b); }, 2, false, {1, 2, 3}},
        {"slt", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_slt(a, b); }, 2, false, {1, 2, 3}},
        {"ule", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_ule(a, b); }, 2, false, {1, 2, 3}},
        {"sle", [](Tm &m, Term *a, Term *b, Term *) { return m.make_bv_sle(a, b); }, 2, false, {1, 2, 3}},
    };
    // The manager outlives every round, so the serial number in the names keeps the variables of
    // one round apart from those of the others.
    unsigned serial = 0;
    for (const OpCase &c : cases) {
        for (unsigned pattern : c.patterns) {
            // Every value of the known arguments, every wanted value.
            unsigned known_count = 1;
            for (unsigned i = 0; i < c.arity; ++i) {
                // Multiplies the ranges of the arguments that are not free: bvadd with pattern 1
                // has one known vector and thus 8 rounds, with pattern 3 none and thus one.
                if (!(pattern >> i & 1)) {
                    known_count *= c.boolean_args ? 2 : 1u << w;
                }
            }
            for (unsigned known = 0; known < known_count; ++known) {
                std::string tag = std::to_string(serial++);
                Type *arg_type = c.boolean_args ? tm.get_bool_type() : tm.get_bv_type(w);
                std::vector<Term *> args;
                for (unsigned i = 0; i < c.arity; ++i) {
                    args.push_back(var(std::string("x") + char('0' + i) + "_" + tag, arg_type));
                }
                // Padding with null lets make be called with three arguments for each operator.
                args.resize(3, nullptr);
                // The application as written, not as the simplifier would
                // normalise it.
                tm.set_hook_enabled(false);
                Term *app = c.make(tm, args[0], args[1], args[2]);
                tm.set_hook_enabled(true);
                unsigned rw = 0;
                // The call also sets the result width when the type is a bit vector. The
                // concatenation of two 3-bit vectors has width 6 and 64 outcomes, the one-bit
                // extract has 2.
                bool bool_result = !tm.is_bv_type(app->get_type(), &rw);
                unsigned outcomes = bool_result ? 2 : 1u << rw;
                for (unsigned want = 0; want < outcomes; ++want) {
                    Term *wanted = bool_result ? (want ? tm.make_true() : tm.make_false()) : bv(want, rw);
                    SCOPED_TRACE(std::string(c.name) + " pattern " + std::to_string(pattern) + " known " +
                                 std::to_string(known) + " wanted " + std::to_string(want));
                    // The coder belongs to the fixture and would otherwise still hold the free
                    // arguments of the previous round.
                    coder.free.clear();
                    // The known arguments and the fresh variable get their
                    // values from steps replayed before the free step.
                    RewriteTrail trail;
                    ModelStore store(&tm, &trail, &coder, nullptr, &theory);
                    testing::BvEval eval(tm);
                    Term *fresh = var("fresh_" + tag + "_" + std::to_string(want), app->get_type());
                    // Steps are added in the reverse of the order in which they are needed: the
                    // inverse step first, then the value of the fresh variable, and the known
                    // arguments last.
                    trail.add_step(new TrailStep(fresh, app, true));
                    trail.add_step(new TrailStep(fresh, wanted, false));
                    unsigned rest = known;
                    for (unsigned i = 0; i < c.arity; ++i) {
                        if (pattern >> i & 1) {
                            coder.free.insert(args[i]);
                            continue;
                        }
                        unsigned span = c.boolean_args ? 2 : 1u << w;
                        // Reads the known arguments as digits of one number, lowest argument
                        // first. The search below decodes the number in the same way, so both
                        // sides agree on the known values.
                        unsigned v = rest % span;
                        rest /= span;
                        Term *value = c.boolean_args ? (v ? tm.make_true() : tm.make_false()) : bv(v, w);
                        trail.add_step(new TrailStep(args[i], value, false));
                    }
                    // Does any choice of the free arguments give the wanted value?
                    bool exists = false;
                    unsigned free_span = 1;
                    for (unsigned i = 0; i < c.arity; ++i) {
                        if (pattern >> i & 1) {
                            free_span *= c.boolean_args ? 2 : 1u << w;
                        }
                    }
                    // Choices are decoded as digits too: with both vectors free, choice 13 gives
                    // the first 13 % 8 = 5 and the second 1.
                    for (unsigned choice = 0; choice < free_span && !exists; ++choice) {
                        unsigned f = choice, k = known;
                        for (unsigned i = 0; i < c.arity; ++i) {
                            unsigned span = c.boolean_args ? 2 : 1u << w;
                            eval.env[args[i]->get_decl()] = (pattern >> i & 1) ? f % span : k % span;
                            (pattern >> i & 1) ? f /= span : k /= span;
                        }
                        exists = eval.eval(app) == want;
                    }
                    try {
                        // A throw is right when the search found nothing, such as a product with
                        // known factor 2 and wanted value 3. With wanted value 4 a solution exists
                        // (2 * 2), and only the multiplication may still refuse, with exactly that
                        // message.
                        store.build_model();
                    } catch (const AdHocCalculator::error &e) {
                        // Only a multiplication by an even factor may give up
                        // although a value exists.
                        EXPECT_TRUE(!exists || (std::string(c.name) == "bvmul" && e.message() ==
                                                "We cannot find a value for this atom!"))
                            << e.message();
                        // No model was completed, so there are no values to compare.
                        continue;
                    }
                    for (unsigned i = 0; i < c.arity; ++i) {
                        // Boolean values are recognised by comparison with the true and false
                        // terms; anything else is read as a numeral.
                        Term *v = store.get_value(args[i]);
                        eval.env[args[i]->get_decl()] =
                            v == tm.make_true() ? 1 : v == tm.make_false() ? 0 : static_cast<std::uint64_t>(int_of(v));
                    }
                    // This also covers calculators that should have refused: if no choice gives
                    // the wanted value, whatever was picked fails here.
                    EXPECT_EQ(eval.eval(app), want);
                    // The store has to agree as well, by folding the application over the chosen
                    // values to the very term that was wanted.
                    EXPECT_EQ(store.get_value(app), wanted);
                }
            }
        }
    }
}

TEST_F(AdHocTest, ChosenValuesAndFailures)
{
    // With the hook off the applications keep the shape in which they are written, which the
    // calculators called below take as input.
    tm.set_hook_enabled(false);
    Type *bv8 = tm.get_bv_type(8);
    Term *x = var("x", bv8), *y = var("y", bv8), *k = var("k", bv8);
    coder.free = {x, y};

    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        fresh.assign_value(k, bv(3, 8));
        BVMulAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_bv_mul(x, k), bv(1, 8));
        // The factor 3 is odd and has the inverse 171 modulo 256, so 171 * 3 = 513 wraps to the
        // wanted 1.
        EXPECT_EQ(fresh.known_value(x), bv(171, 8));
        // The factor is now 2, which has no inverse modulo 256. The value 2 for z would give 4,
        // yet the calculator is expected to give up.
        fresh.assign_value(y, bv(2, 8));
        Term *z = var("z", bv8);
        coder.free = {z};
        try {
            BVMulAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_bv_mul(y, z), bv(4, 8));
            ADD_FAILURE();
        } catch (const AdHocCalculator::error &e) {
            EXPECT_EQ(e.message(), "We cannot find a value for this atom!");
        }
        coder.free = {x, y};
    }
    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        BVSelectAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_bv_extract(5, 2, x), bv(3, 4));
        // Bits 5 to 2 must read 3, so the value is shifted up by the low index: 3 * 4 = 12, with
        // the bits outside the range left at zero.
        EXPECT_EQ(fresh.known_value(x), bv(12, 8));
    }
    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        EqAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_equal(x, y), tm.make_false());
        // When both sides are free, a disequality is met by the fixed pair 1 and 0.
        EXPECT_EQ(fresh.known_value(x), bv(1, 8));
        EXPECT_EQ(fresh.known_value(y), bv(0, 8));
    }
    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        // The known side sits at the top of the range, so its successor does not fit in eight
        // bits; the expected different value is 0.
        fresh.assign_value(y, bv(255, 8));
        coder.free = {x};
        EqAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_equal(x, y), tm.make_false());
        EXPECT_EQ(fresh.known_value(x), bv(0, 8));
        Term *z = var("z", bv8);
        coder.free = {z};
        try {
            // No 8-bit value is above 255 in unsigned order, so the calculator must report failure
            // instead of wrapping round to 0.
            BVUltAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_bv_ult(y, z), tm.make_true());
            ADD_FAILURE();
        } catch (const AdHocCalculator::error &e) {
            EXPECT_EQ(e.message(), "We cannot find a value for this atom!");
        }
        coder.free = {x, y};
    }
    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        // Integers are not among the types for which the equality calculator can make up a value,
        // even with both sides free.
        Term *i = var("i", tm.get_int_type()), *j = var("j", tm.get_int_type());
        coder.free = {i, j};
        try {
            EqAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_equal(i, j), tm.make_true());
            ADD_FAILURE();
        } catch (const AdHocCalculator::error &e) {
            EXPECT_EQ(e.message(), "asked to create non supported type..\n");
        }
        coder.free = {x, y};
    }
    {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        Term *u = var("u", tm.get_bv_type(1)), *v = var("v", tm.get_bv_type(1));
        coder.free = {u, v};
        BVSltAdHocCalculator(&tm, &fresh, &coder).calculate(tm.make_bv_slt(u, v), tm.make_true());
        // In one signed bit the pattern 1 means -1 and the pattern 0 means 0, so 1 and 0 are the
        // only pair in strict order.
        EXPECT_EQ(fresh.known_value(u), bv(1, 1));
        EXPECT_EQ(fresh.known_value(v), bv(0, 1));
        coder.free = {x, y};
    }
    // Remainders and zero extension are refused even though x and y are both free at this point.
    for (Term *never : {tm.make_bv_urem(x, y), tm.make_bv_srem(x, y), tm.make_bv_zero_extend(2, x)}) {
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        std::unique_ptr<AdHocCalculator> calc;
        // The tag of the application selects the calculator, so each one receives an application
        // of its own operator.
        if (tm.get_decl_tag(never->get_decl()) == BV_UREM) {
            calc = std::make_unique<BVUremAdHocCalculator>(&tm, &fresh, &coder);
        } else if (tm.get_decl_tag(never->get_decl()) == BV_SREM) {
            calc = std::make_unique<BVSremAdHocCalculator>(&tm, &fresh, &coder);
        } else {
            calc = std::make_unique<BVZextAdHocCalculator>(&tm, &fresh, &coder);
        }
        try {
            calc->calculate(never, bv(0, 8));
            ADD_FAILURE();
        } catch (const AdHocCalculator::error &e) {
            EXPECT_EQ(e.message(), "Should not be called is never free!");
        }
    }
    {
        // A value that contradicts one already fixed makes the model invalid.
        ModelStore fresh(&tm, nullptr, nullptr, nullptr);
        fresh.assign_value(x, bv(5, 8));
        EXPECT_THROW(fresh.assign_value(x, bv(6, 8)), ModelStore::error);
    }
}

} // namespace
} // namespace qsol
