// Interpolation of bit-vector conflicts: the integer encoding (division and
// remainder by zero with their SMT-LIB values, checked exhaustively on
// 3-bit words), the reading of integer atoms back into bit-vector atoms
// (checked on every value of two 4-bit words), the clausification map, the
// interpolator's strategy table and proof split, equality substitution on a
// conflict where it applies, the bit-level engine on its own (conflicts
// decided while one side is blasted, the walk's pieces, dumps that read
// back as scripts), and the corpus's QF_BV problems split in halves
// under every propositional system and the bit-vector techniques' orders,
// each interpolant checked by the solver.
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/theory/bv/lazy/BvLiaMapper.h"
#include "smt/theory/bv/lazy/ClausificationMap.h"
#include "smt/theory/tests/itp_check.h"

#include "smt/dpll/DpllProof.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qsol::bv::lazy {
namespace {

// Terms belong to the manager that made them, so each test builds its words in the manager whose
// solver or mapper will read them.
Term *word(TermManager &tm, const char *name, unsigned w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }

// Whether the encoding of `f` admits the integer values given to words.
struct Encoded {
    // Members are initialised in declaration order: both environments take config, and the mapper
    // takes the managers of both environments, so this order must stay.
    Configuration config;
    Environment bv_env{config}; // its term manager simplifies as the solver's does
    TermManager &bv = bv_env.get_term_manager();
    Environment lia{config};
    // Reads bit-vector terms from one manager and builds integer terms in the other. The two kinds
    // don't mix; lookup and to_bv are the crossings between them.
    BvLiaMapper mapper{bv, lia.get_term_manager()};
    Term *word_part = nullptr, *bit_part = nullptr;

    // A second call replaces both parts, so admits then speaks of the latest formula alone, while
    // the mapper keeps the table it built for the earlier one.
    void encode(Term *f) { std::tie(word_part, bit_part) = mapper.encode(f); }
    // Asserts the encoding together with one equality for each listed word and asks for a model.
    // Words left out stay free, so true means that some value of them fits. encode must have run
    // first, on a formula in which every listed word occurs.
    bool admits(const std::vector<std::pair<Term *, long>> &values)
    {
        TermManager &tm = lia.get_term_manager();
        // Each query gets its own level, so one encoding can serve a whole loop. Without the pop,
        // x = 0 from one query would still hold when the next asks for x = 1.
        lia.push_backtrack_point();
        lia.assert_formula(word_part);
        lia.assert_formula(bit_part);
        for (auto &[t, v] : values) {
            lia.assert_formula(tm.make_equal(mapper.lookup(t), tm.make_int_number(v)));
        }
        // The result is kept before the level is popped. Any result other than 1 counts as not
        // admitted.
        const bool sat = lia.solve() == 1;
        lia.pop_backtrack_point();
        return sat;
    }
};

TEST(BvLiaMapper, DivisionAndRemainderByZeroHaveTheirStandardValues)
{
    const unsigned w = 3;
    enum Op { UDIV, UREM, SDIV, SREM };
    for (Op op : {UDIV, UREM, SDIV, SREM}) {
        // A literal zero is known while the term is being built; y becomes zero only through the
        // value pinned in the query. The two ways into the zero case are therefore tried
        // separately.
        for (bool constant_divisor : {true, false}) {
            Encoded e;
            Term *x = word(e.bv, "x", w), *y = word(e.bv, "y", w), *r = word(e.bv, "r", w);
            Term *d = constant_divisor ? e.bv.make_bv_number(Number(0L), w) : y;
            Term *q = op == UDIV ? e.bv.make_bv_udiv(x, d)
                      : op == UREM ? e.bv.make_bv_urem(x, d)
                      : op == SDIV ? e.bv.make_bv_sdiv(x, d)
                                   : e.bv.make_bv_srem(x, d);
            e.encode(e.bv.make_equal(r, q));
            for (long a = 0; a < 8; ++a) {
                // In three bits the values 4 to 7 have the sign bit set and stand for -4 to -1.
                const bool negative = a >= 4;
                // Unsigned division by zero gives all ones, 7. Signed division gives -1, again 7,
                // for a non-negative dividend and 1 for a negative one. Both remainders return the
                // dividend. For x = 5, which is -3 signed, the four results are 7, 5, 1 and 5.
                const long expected = op == UDIV ? 7 : op == SDIV ? (negative ? 1 : 7) : a;
                // Trying all eight results tests both directions: the standard value must be
                // admitted and the other seven refused, so an encoding that leaves the result free
                // fails as well.
                for (long v = 0; v < 8; ++v) {
                    std::vector<std::pair<Term *, long>> values{{x, a}, {r, v}};
                    if (!constant_divisor) {
                        // With a literal divisor y does not occur in the encoded formula, so there
                        // is no integer term for it to pin.
                        values.push_back({y, 0});
                    }
                    EXPECT_EQ(e.admits(values), v == expected)
                        << "op " << op << (constant_divisor ? " by #b000" : " by y = 0") << ", x = " << a << ", r = " << v;
                }
            }
        }
    }
}

TEST(BvLiaMapper, UnsignedQuotientsAndRemaindersOfNonZeroDivisorsAreExact)
{
    Encoded e;
    Term *x = word(e.bv, "x", 3), *y = word(e.bv, "y", 3), *q = word(e.bv, "q", 3), *r = word(e.bv, "r", 3);
    e.encode(e.bv.make_and(e.bv.make_equal(q, e.bv.make_bv_udiv(x, y)), e.bv.make_equal(r, e.bv.make_bv_urem(x, y))));
    for (long a = 0; a < 8; ++a) {
        // Starts at 1 because the test above covers the zero divisor.
        for (long b = 1; b < 8; ++b) {
            // For 7 / 3 this pins q = 2 and r = 1 together, so the two encodings have to agree on
            // the same x and y.
            EXPECT_TRUE(e.admits({{x, a}, {y, b}, {q, a / b}, {r, a % b}})) << a << " / " << b;
            // The next quotient, reduced modulo 8 to stay a 3-bit value, must be refused: for 7 /
            // 1 that is 0 in place of 7. r is left free here, so the refusal comes from the
            // quotient alone.
            EXPECT_FALSE(e.admits({{x, a}, {y, b}, {q, (a / b + 1) % 8}})) << a << " / " << b;
        }
    }
}

TEST(BvLiaMapper, SharedSubtermsAreEncodedOnceAndFullExtractsAddNothing)
{
    Encoded e;
    Term *x = word(e.bv, "x", 4), *y = word(e.bv, "y", 4);
    e.bv.set_hook_enabled(false); // keep the full extraction as it is
    // Bits 3 down to 0 are all of x, so this term has the value of x but is a different term.
    Term *full = e.bv.make_bv_extract(3, 0, x);
    Term *first = e.bv.make_bv_ule(full, y), *second = e.bv.make_bv_ult(y, full);
    e.bv.set_hook_enabled(true);
    // Had the extraction folded to x, the checks below would compare x with itself and prove
    // nothing.
    ASSERT_NE(full, x);
    e.encode(first);
    EXPECT_EQ(e.mapper.lookup(full), e.mapper.lookup(x));
    EXPECT_EQ(e.mapper.reverse().size(), 2u); // the variables of x and y only
    // Taken after the first atom, so that the difference counts what the second one adds. x, y and
    // the extraction are already in the table, which leaves just the new comparison.
    const std::size_t before = e.mapper.translation().size();
    e.encode(second);
    EXPECT_EQ(e.mapper.translation().size(), before + 1); // the new atom
    EXPECT_EQ(e.mapper.reverse().size(), 2u);
}

// Integer atoms read back as bit-vector atoms mean the same on every value.
TEST(BvLiaMapper, IntegerAtomsReadBackWithTheirIntegerMeaning)
{
    Encoded e;
    Term *x = word(e.bv, "x", 4), *y = word(e.bv, "y", 4);
    // Encoded only to enter x and y in the mapper, so that lookup has integer variables to return.
    // The formula itself takes no part in the checks below.
    e.encode(e.bv.make_bv_ule(x, y));
    TermManager &lia = e.lia.get_term_manager();
    Term *xi = e.mapper.lookup(x), *yi = e.mapper.lookup(y);
    auto n = [&](long v) { return lia.make_int_number(v); };
    Term *minus_y = lia.make_times(n(-1), yi);
    struct Case {
        const char *text;
        Term *atom;
        std::function<bool(long, long)> holds;
    };
    // Several cases leave the 4-bit range, so a reading that wraps would be caught. For x = 15 and
    // y = 2 the sum 2x + y is 32, which is 0 in four bits and would then pass as at most 20. For y
    // = 14, y + 3 is 17 and equals no 4-bit x, although it wraps to 1.
    std::vector<Case> cases{
        {"x <= 5", lia.make_leq(xi, n(5)), [](long a, long) { return a <= 5; }},
        {"x - y <= -3", lia.make_leq(lia.make_plus(xi, minus_y), n(-3)), [](long a, long b) { return a - b <= -3; }},
        {"2x + y <= 20", lia.make_leq(lia.make_plus(lia.make_times(n(2), xi), yi), n(20)),
         [](long a, long b) { return 2 * a + b <= 20; }},
        {"x = y + 3", lia.make_equal(xi, lia.make_plus(yi, n(3))), [](long a, long b) { return a == b + 3; }},
        {"floor(x/4) <= y", lia.make_leq(lia.make_floor(lia.make_times(lia.make_number(Number::from_str("1/4")), xi)), yi),
         [](long a, long b) { return a / 4 <= b; }},
        {"x = y (mod 3)", lia.make_int_modular_congruence(Number(3L), xi, yi),
         [](long a, long b) { return (a - b) % 3 == 0; }},
    };
    for (const Case &c : cases) {
        Term *back = e.mapper.to_bv(c.atom);
        ASSERT_NE(back, nullptr) << c.text;
        for (long a = 0; a < 16; ++a) {
            for (long b = 0; b < 16; ++b) {
                // With both words pinned, the atom read back is satisfiable exactly when it is
                // true at that point, so one solver call evaluates it.
                std::vector<Term *> facts{back, e.bv.make_equal(x, e.bv.make_bv_number(Number(a), 4)),
                                          e.bv.make_equal(y, e.bv.make_bv_number(Number(b), 4))};
                EXPECT_EQ(testing_itp::solve_alone(e.bv, facts) == 1, c.holds(a, b))
                    << c.text << " at x = " << a << ", y = " << b << ": " << e.bv.term_to_string(back);
            }
        }
    }
    // a wrap count has no bit-vector meaning
    Term *sigma = lia.make_constant(lia.make_fresh_symbol(".sigma", lia.get_int_type()));
    // sigma is made directly in the integer manager and has no word behind it. One such variable
    // makes to_bv return null for the whole atom, although xi alone could be read back.
    EXPECT_EQ(e.mapper.to_bv(lia.make_leq(sigma, xi)), nullptr);
}

TEST(ClausificationMap, PopRestoresThePushedStateAndConflictsAreReported)
{
    TermManager tm;
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *s = tm.make_constant(tm.make_symbol("s", tm.get_bool_type()));
    ClausificationMap m;
    std::ostringstream err;
    // A code's variable is its absolute value less 2, as the expected results show: 7 gives 5, -10
    // gives 8 and 5 gives 3. Adding a new atom returns the highest variable so far, which is why s
    // below still yields 8.
    EXPECT_EQ(m.add_atom(p, 7, err), 5); // variable 5
    m.push_level();
    EXPECT_EQ(m.add_atom(q, -10, err), 8);
    EXPECT_EQ(m.add_atom(s, 5, err), 8); // variable 3, below the saved top
    // An atom already in the map returns its stored code instead of the top, and the same code
    // again is no conflict.
    EXPECT_EQ(m.add_atom(q, -10, err), -10);
    EXPECT_TRUE(err.str().empty());
    // A different code for a known atom changes nothing: the stored code comes back and the clash
    // is only written to the stream.
    EXPECT_EQ(m.add_atom(q, 12, err), -10);
    EXPECT_EQ(err.str(), "Atom : q: already seen with a different clausification\n");
    m.pop_level();
    // The pop goes by variable number, not by time of insertion. The saved top is 5, so q at
    // variable 8 is dropped while s at variable 3 stays.
    EXPECT_EQ(m.top(), 5);
    EXPECT_EQ(m.code_of(q), 0);
    EXPECT_EQ(m.atom_of(8), nullptr);
    EXPECT_EQ(m.atom_of(3), s); // added after the push, yet below the saved top
    m.remove_atom(p);
    EXPECT_EQ(m.atom_of(5), nullptr);
    m.remove_atom(p); // unknown: nothing changes
    // Only s is left: q went with the pop and p with the first removal.
    EXPECT_EQ(m.size(), 1u);
}

TEST(BvInterpolator, StrategyTableAndProofSplit)
{
    TermManager tm;
    struct Row {
        int option, mode;
        bool lia, eq_subst;
    };
    // Options outside 0 to 4, here 5 and -1, behave like option 0. Option 2 has neither word-level
    // engine and leaves everything to the bits.
    for (Row r : {Row{0, 0, true, true}, Row{1, 3, true, false}, Row{2, 4, false, false}, Row{3, 1, true, true},
                  Row{4, 2, false, true}, Row{5, 0, true, true}, Row{-1, 0, true, true}}) {
        Interpolator itp(tm, nullptr, r.option, false);
        EXPECT_EQ(itp.mode(), r.mode) << r.option;
        EXPECT_EQ(itp.has_lia_engine(), r.lia) << r.option;
        EXPECT_EQ(itp.has_eq_subst_engine(), r.eq_subst) << r.option;
    }
    // a occurs only in A, b only in B and s in both, so a = b belongs to neither side until it is
    // split at s.
    Term *a = word(tm, "a", 4), *b = word(tm, "b", 4), *s = word(tm, "s", 4);
    Term *mixed = tm.make_equal(a, b);
    itp::TermClassifier c(tm);
    c.add_formula_to_a(tm.make_equal(a, s));
    c.add_formula_to_b(tm.make_equal(b, s));
    EqSubstMap map(tm);
    // Records s as the shared word through which a and b were found equal; split_proof takes the
    // middle term from here.
    map.set(mixed, {a, b, s});
    Interpolator itp(tm, nullptr, 0, false);
    BvProof conflict({make_theory_lit(mixed, false), make_theory_lit(tm.make_bv_ult(s, a), false)});
    proof::ProofPtr split(itp.split_proof(c, &conflict, map));
    auto &lits = static_cast<BvProof *>(split.get())->literals();
    // The mixed a = b becomes a = s and b = s in its place, and the pure literal s < a is kept, so
    // two literals turn into three.
    ASSERT_EQ(lits.size(), 3u);
    EXPECT_EQ(theory_lit_atom(lits[0]), tm.make_equal(a, s));
    EXPECT_EQ(theory_lit_atom(lits[1]), tm.make_equal(b, s));
    // From a != b it follows only that a != s or b != s. That is a disjunction, which two separate
    // literals can't express, so an error is expected.
    BvProof negated({make_theory_lit(mixed, true)});
    try {
        proof::ProofPtr p(itp.split_proof(c, &negated, map));
        ADD_FAILURE() << "a negated mixed equality was split";
    } catch (const Interpolator::error &e) {
        EXPECT_STREQ(e.what(), "can't handle negated AB-mixed equality");
    }
    // Only equalities are split through the shared word; a mixed comparison is refused with a
    // different message.
    BvProof other({make_theory_lit(tm.make_bv_ult(a, b), false)});
    try {
        proof::ProofPtr p(itp.split_proof(c, &other, map));
        ADD_FAILURE() << "a mixed atom was split";
    } catch (const Interpolator::error &e) {
        EXPECT_STREQ(e.what(), "splitting of AB-mixed terms not supported");
    }
}

// A conflict whose A-local word x equals the shared word a: equality
// substitution answers with A's literals read over a (bvult a c), under
// every option value that tries it first; bit level answers otherwise.
// Every answer is an interpolant.
TEST(BvInterpolator, EqualitySubstitutionAnswersWhereItApplies)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *x = word(tm, "x", 4), *a = word(tm, "a", 4), *c = word(tm, "c", 4);
    // Chained through x, A says a < c, which contradicts B's c <= a. x occurs only in A and must
    // not appear in the interpolant.
    std::vector<Term *> a_part{tm.make_equal(x, a), tm.make_bv_ult(x, c)}, b_part{tm.make_bv_ule(c, a)};
    itp::TermClassifier classifier(tm);
    for (Term *t : a_part) {
        classifier.add_formula_to_a(t);
    }
    for (Term *t : b_part) {
        classifier.add_formula_to_b(t);
    }
    std::vector<TheoryLit> lits;
    for (Term *t : a_part) {
        lits.push_back(make_theory_lit(t, false));
    }
    lits.push_back(make_theory_lit(b_part[0], false));
    BvProof conflict(lits);
    for (int option : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(option);
        Interpolator itp(tm, nullptr, option, false);
        Term *i = itp.interpolate(classifier, &conflict);
        std::vector<Term *> parts;
        testing_itp::conjuncts(tm, i, parts);
        // The answer may hold further conjuncts, so the expected one is searched for among them.
        // The search compares pointers and relies on the manager returning the same term for the
        // same construction.
        const bool substituted = std::find(parts.begin(), parts.end(), tm.make_bv_ult(a, c)) != parts.end();
        // 0 and 4 try substitution first; 3 after the integer encoding
        if (option == 0 || option == 4) {
            EXPECT_TRUE(substituted) << tm.term_to_string(i);
        }
        testing_itp::expect_interpolant(tm, a_part, b_part, i);
    }
}

// The bit-level engine alone (option 2): each conflict's interpolant is
// checked by a second run of the solver, including the conflicts decided
// while one side is bit-blasted (A alone false, or B alone false).
TEST(BvBitInterpolation, ConflictsAtBitLevel)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *x = word(tm, "x", 4), *a = word(tm, "a", 4), *y = word(tm, "y", 4);
    Term *four = tm.make_bv_number(Number(4L), 4), *zero = tm.make_bv_number(Number(0L), 4);
    Term *m = word(tm, "m", 16), *square = tm.make_bv_mul(m, m);
    // How some of the conflicts arise: in the first, x = 4 and x < a force a > 4 against a < 4. In
    // the sum, a + a is 0 in four bits only for a = 0 or a = 8, and B allows 1 to 7. In the first
    // product case A needs the square's top bit set, while B needs it positive as a signed word.
    // In the last, B's values make A's sum 3 + 3 = 6, not 7.
    struct Case {
        const char *name;
        std::vector<Term *> a, b;
    } cases[] = {
        {"chain through the shared word", {tm.make_bv_ult(x, a), tm.make_equal(x, four)}, {tm.make_bv_ult(a, four)}},
        {"sum over the shared word", {tm.make_equal(x, tm.make_bv_add(a, a))},
         {tm.make_equal(y, a), tm.make_bv_ult(zero, y), tm.make_equal(x, zero), tm.make_bv_ult(y, tm.make_bv_number(Number(8L), 4))}},
        {"A alone is false", {tm.make_bv_ult(x, zero)}, {tm.make_bv_ult(a, four)}},
        {"B alone is false", {tm.make_bv_ult(x, a)}, {tm.make_bv_ult(a, zero)}},
        {"only B literals", {}, {tm.make_bv_ult(a, four), tm.make_bv_ult(four, a)}},
        // a product both sides read: its circuit, blasted once, is where
        // they meet (two copies of a 16-bit multiplier are beyond the
        // search), and the interpolant names the product's bits
        {"product both sides read", {tm.make_not(tm.make_bv_ult(square, tm.make_bv_number(Number(0x9b31L), 16)))},
         {tm.make_bv_slt(tm.make_bv_number(Number(0x3c00L), 16), square)}},
        {"product inside a sum of one side", {tm.make_equal(tm.make_bv_add(square, m), tm.make_bv_number(Number(7L), 16))},
         {tm.make_equal(square, tm.make_bv_number(Number(3L), 16)), tm.make_equal(m, tm.make_bv_number(Number(3L), 16))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        itp::TermClassifier classifier(tm);
        std::vector<TheoryLit> lits;
        for (Term *t : c.a) {
            classifier.add_formula_to_a(t);
            lits.push_back(make_theory_lit(t, false));
        }
        for (Term *t : c.b) {
            classifier.add_formula_to_b(t);
            lits.push_back(make_theory_lit(t, false));
        }
        BvProof conflict(lits);
        // The same conflict object serves both runs, with and without proof simplification, and
        // both answers have to pass.
        for (bool simplify : {false, true}) {
            Interpolator itp(tm, nullptr, 2, simplify);
            Term *i = itp.interpolate(classifier, &conflict);
            testing_itp::expect_interpolant(tm, c.a, c.b, i);
            // With no A literals the interpolant must follow from nothing, so its negation has to
            // be unsatisfiable.
            if (c.a.empty()) {
                EXPECT_EQ(testing_itp::solve_alone(tm, {tm.make_not(i)}), 0) << tm.term_to_string(i);
            }
        }
    }
    // a literal no side holds
    itp::TermClassifier classifier(tm);
    classifier.add_formula_to_a(tm.make_bv_ult(x, a));
    // y < x was given to neither side of the classifier, and y occurs in neither, so the engine
    // can't place the literal.
    BvProof conflict({make_theory_lit(tm.make_bv_ult(x, a), false), make_theory_lit(tm.make_bv_ult(y, x), true)});
    Interpolator itp(tm, nullptr, 2, false);
    try {
        itp.interpolate(classifier, &conflict);
        ADD_FAILURE() << "an unclassified literal was interpolated";
    } catch (const Interpolator::error &) {
        // This handler stands first to tell the types apart: only an exception that is not an
        // Interpolator::error gets through to the message check below.
        ADD_FAILURE() << "the classification error is a plain library error";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Bad classification for lit !" + tm.term_to_string(tm.make_bv_ult(y, x)) + ": UNKNOWN");
    }
}

// The pieces of the bit-level walk: hypotheses as B-side bits, the conjunct
// split (a repeated argument once, a conjunct the AIG makes true kept as
// #b1) and a missing proof.
TEST(BvBitInterpolation, WalkPieces)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *x = word(tm, "x", 4);
    Term *zero = tm.make_bv_number(Number(0L), 1);
    Term *x0 = tm.make_bv_extract(0, 0, x);
    BitItpEngine engine(tm, nullptr, false);
    try {
        engine.set_classifier(nullptr);
        itp::AtomClassifier groups;
        // A classifier is in place before the walk starts, so that the expected error is the one
        // about the null proof.
        engine.set_classifier(&groups);
        engine.proof_to_interpolant(nullptr);
        ADD_FAILURE() << "a missing proof was walked";
    } catch (const Interpolator::error &e) {
        EXPECT_STREQ(e.what(), "Unknown proof step in resolution");
    }

    {
        // a manager that folds nothing keeps the tree as built
        TermManager plain;
        Term *px = word(plain, "x", 4), *py = word(plain, "y", 4);
        Term *p0 = plain.make_bv_extract(0, 0, px), *p1 = plain.make_bv_extract(1, 1, py);
        Term *tautology = plain.make_bv_or(p1, plain.make_bv_not(p1));
        // The conjuncts are p0, a tautology over p1, and p0 again. They should come out as p0 once
        // and #b1.
        Term *tree = plain.make_bv_and(p0, plain.make_bv_and(tautology, p0));
        // If the manager had folded the tree while building it, the split would have nothing to
        // do.
        ASSERT_TRUE(plain.is_bv_and_decl(tree->get_decl()));
        BitItpEngine split(plain, nullptr, false);
        std::vector<Term *> conj;
        split.split_and_simplify(tree, conj);
        ASSERT_EQ(conj.size(), 2u);
        EXPECT_EQ(std::count(conj.begin(), conj.end(), p0), 1);
        EXPECT_EQ(std::count(conj.begin(), conj.end(), plain.make_bv_number(Number(1L), 1)), 1);
        // a one-bit equality is a gate: p0 = p0 is the true edge
        Term *same = plain.make_equal(p0, p0);
        // The equality may be folded when it is built; without its two arguments there is no gate
        // to test and the step is skipped.
        if (same->get_arity() == 2) {
            // Each call replaces the contents of conj: the two conjuncts from before are gone and
            // one is expected.
            split.split_and_simplify(same, conj);
            EXPECT_EQ(conj, std::vector<Term *>{plain.make_bv_number(Number(1L), 1)});
        }
        // a disjunction goes through the AIG as a negated conjunction of
        // negations and comes back as a disjunction; a negated conjunction
        // stays one
        split.split_and_simplify(plain.make_bv_or(p0, p1), conj);
        ASSERT_EQ(conj.size(), 1u);
        EXPECT_TRUE(plain.is_bv_or_decl(conj[0]->get_decl())) << plain.term_to_string(conj[0]);
        split.split_and_simplify(plain.make_bv_not(plain.make_bv_and(p0, p1)), conj);
        ASSERT_EQ(conj.size(), 1u);
        EXPECT_TRUE(plain.is_bv_not_decl(conj[0]->get_decl())) << plain.term_to_string(conj[0]);
    }
    // hypotheses: only B-side variables take part
    DpllConfig dconfig;
    DpllSolver dpll(&dconfig, &tm);
    itp::AtomClassifier groups;
    groups.set_dpll(&dpll);
    const int va = dpll.new_var(), vb = dpll.new_var(), vu = dpll.new_var();
    const int ga = groups.new_group(), gb = groups.new_group();
    groups.add_atom(va, ga);
    groups.add_atom(vb, gb);
    groups.add_atom(vu, gb);
    // Only ga is named as an A group, which puts vb and vu on the B side.
    groups.set_a_groups({ga});
    engine.set_classifier(&groups);
    // Ties vb to bit 0 of x. vu gets no such entry on purpose, to provoke the error below.
    engine.set_bit_var(vb, {x, 0, false});
    // Literals are coded as twice the variable, plus one when negated, so 2 * vb + 1 in the next
    // clause reads as not vb.
    DpllClause *only_a = make_clause(false, 1, {2 * va}, false, false);
    DpllClause *with_b = make_clause(false, 1, {2 * va, 2 * vb + 1}, false, false);
    DpllClause *unknown = make_clause(false, 1, {2 * vu}, false, false);
    // The A literal is dropped, and the empty disjunction that remains is the zero bit.
    EXPECT_EQ(engine.clause_to_bv(only_a), zero);
    // Dropping va leaves not vb, which reads as the negation of bit 0 of x.
    EXPECT_EQ(engine.clause_to_bv(with_b), tm.make_bv_not(x0));
    try {
        engine.clause_to_bv(unknown);
        ADD_FAILURE() << "a variable without a bit was read";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Unknown bit variable in hypothesis: " + std::to_string(vu));
    }
    // groups is declared after the engine and destroyed before it, so the engine is detached from
    // it first.
    engine.set_classifier(nullptr);
    for (DpllClause *k : {only_a, with_b, unknown}) {
        release_clause(k);
    }
}

// The query dump and the interpolant-check dumps are scripts that read
// back: the query is refuted and interpolated, both checks are refuted.
TEST(BvBitInterpolation, DumpsReadBack)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("bv_itp_dumps_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Restores the directory in its destructor, so this also happens when an ASSERT leaves the
    // test early. The working directory is changed back before the temporary one is deleted.
    struct Back {
        std::filesystem::path cwd, dir;
        ~Back()
        {
            std::filesystem::current_path(cwd);
            std::filesystem::remove_all(dir);
        }
    } back{cwd, dir};

    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *x = word(tm, "x", 4), *a = word(tm, "a", 4);
    Term *four = tm.make_bv_number(Number(4L), 4);
    std::vector<Term *> a_part{tm.make_bv_ult(x, a), tm.make_equal(x, four)}, b_part{tm.make_bv_ult(a, four)};
    itp::TermClassifier classifier(tm);
    std::vector<TheoryLit> lits;
    for (Term *t : a_part) {
        classifier.add_formula_to_a(t);
        lits.push_back(make_theory_lit(t, false));
    }
    classifier.add_formula_to_b(b_part[0]);
    lits.push_back(make_theory_lit(b_part[0], false));
    BvProof conflict(lits);
    Interpolator itp(tm, nullptr, 2, false);
    Term *i = itp.interpolate(classifier, &conflict);

    auto read = [](const std::string &name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Every script runs in a new environment and shares no terms with tm, so it has to declare
    // whatever it uses. Interpolation is switched on for the query only, since the checks need
    // just an answer.
    auto run = [&](const std::string &script, bool interpolation) {
        Configuration c;
        c.interpolation = interpolation;
        Environment e(c);
        e.get_term_manager().set_no_bool_arguments(false);
        return qsol::testing::run_script(e, script);
    };
    const std::string first = Interpolator::dump_query(tm, classifier, &conflict);
    const std::string second = Interpolator::dump_query(tm, classifier, &conflict);
    // Queries and checks are numbered separately: the second query is number 2, while the first
    // pair of checks further down starts at 1 again.
    EXPECT_EQ(first, "itp_query.1.smt");
    EXPECT_EQ(second, "itp_query.2.smt");
    const std::string query = read(first);
    EXPECT_NE(query.find("; A\n(assert (! "), std::string::npos) << query;
    EXPECT_NE(query.find(":interpolation-group gB))\n"), std::string::npos) << query;
    const std::string answer = run(query, true);
    // Only the start is compared, because the interpolant is printed after the verdict.
    ASSERT_EQ(answer.rfind("unsat\n", 0), 0u) << query << answer;
    EXPECT_EQ(answer.find("error"), std::string::npos) << answer;

    // The first script refutes A with the negated interpolant, the second refutes B with the
    // interpolant. Both must be unsatisfiable for i to be right.
    auto [a_check, b_check] = Interpolator::dump_interpolant_checks(tm, classifier, &conflict, i);
    EXPECT_EQ(a_check, "a_implies_itp.1.smt");
    EXPECT_EQ(b_check, "b_and_itp.1.smt");
    EXPECT_EQ(run(read(a_check), false), "unsat\n") << read(a_check);
    EXPECT_EQ(run(read(b_check), false), "unsat\n") << read(b_check);
    // a wrong interpolant fails its check
    auto names = Interpolator::dump_interpolant_checks(tm, classifier, &conflict, tm.make_true());
    EXPECT_EQ(names.first, "a_implies_itp.2.smt");
    EXPECT_EQ(run(read(names.first), false), "unsat\n");
    EXPECT_EQ(run(read(names.second), false), "sat\n");
}

// system selects the propositional interpolation system. bv_mode is the option value of the
// bit-vector strategy table and also the index into the names in case_name, so it must lie between
// 0 and 4.
struct ItpCase {
    int system;
    bool simplify;
    int bv_mode;
};

// Test names must be unique within the suite and use only letters, digits and underscores. {1,
// true, 3} becomes system1_simplified_integer_then_substitution.
std::string case_name(const ItpCase &c)
{
    static const char *const techniques[] = {"_substitution_first", "_integer_first", "_bit_level",
                                             "_integer_then_substitution", "_substitution_then_bits"};
    return "system" + std::to_string(c.system) + (c.simplify ? "_simplified" : "") + techniques[c.bv_mode];
}

class BvCorpusInterpolants : public ::testing::TestWithParam<ItpCase> {};

TEST_P(BvCorpusInterpolants, SplitInHalvesAndChecked)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    const ItpCase c = GetParam();
    int checked = 0;
    auto check = [&](const std::string &, TermManager &tm, const std::vector<Term *> &parts) {
        // With an odd count B gets the extra formula: five parts split into two and three. A
        // single part leaves A empty.
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
        Configuration config;
        // The configuration is complete before the environment is built from it. The simplify flag
        // drives both the propositional and the bit-vector proof simplification.
        config.interpolation = true;
        config.dpll.interpolation_mode = c.system;
        config.dpll.proof_simplification = c.simplify;
        config.theory.bv.proof_simplification = c.simplify;
        config.theory.bv.interpolation_mode = c.bv_mode;
        // Works on the problem's own term manager, so the parts can be asserted, and later checked
        // against the interpolant, without translation.
        Environment env(config, &tm);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        // A failed ASSERT returns from the lambda only: the test is marked as failed and this
        // problem is not counted.
        ASSERT_EQ(env.solve(), 0);
        Term *itp = env.get_interpolant({ga});
        testing_itp::expect_interpolant(tm, a, b, itp);
        ++checked;
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_BV"}, 1200, check);
    // Keeps the test from passing on an empty or nearly empty run: at least 21 problems must have
    // reached the end of the lambda.
    EXPECT_GT(checked, 20);
}

// Nine chosen combinations instead of the full product of thirty. Each of the three systems
// appears both with and without simplification.
INSTANTIATE_TEST_SUITE_P(SystemsAndTechniques, BvCorpusInterpolants,
                         ::testing::Values(ItpCase{0, false, 0}, ItpCase{0, true, 2}, ItpCase{1, false, 2},
                                           ItpCase{1, true, 0}, ItpCase{2, false, 0}, ItpCase{2, true, 2},
                                           ItpCase{0, false, 4}, ItpCase{1, true, 3}, ItpCase{2, false, 4}),
                         [](const ::testing::TestParamInfo<ItpCase> &i) { return case_name(i.param); });

} // namespace
} // namespace qsol::bv::lazy
