// The theory-solver interface's defaults and messages, the EUF solver's
// atom classification, its trace lines, and its conflicts and explanations
// as the theory manager sees them (theory literals, implied literals
// explained by asserted ones).
#include "smt/control/Configuration.h"
#include "smt/env/Environment.h"
#include "smt/tests/term_test_util.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/euf/EufSolverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using namespace qsol;
using qsol::testing::error_of;

// A small vocabulary over one term manager: an uninterpreted sort with constants, a function and a
// predicate, plus two integer constants. The initializers run in declaration order, so tm has to
// stay first and u has to come before the symbols whose types use it. Each test builds its own
// instance, so no terms or solver state carry over from one test to the next.
struct Terms {
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
    Decl *p = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
    Term *a = tm.make_constant(tm.make_symbol("a", u));
    Term *b = tm.make_constant(tm.make_symbol("b", u));
    Term *c = tm.make_constant(tm.make_symbol("c", u));
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    // Builds the one-argument application d(t). The result has the range type of d, so app(f, a)
    // is a term of U that can stand inside an equality, while app(p, a) is itself a Boolean atom.
    Term *app(Decl *d, Term *t)
    {
        std::vector<Term *> args{t};
        return tm.make_uninterpreted_function(d, args);
    }
};

// The base class is instantiated directly, so what is seen here is what a derived solver inherits
// when it overrides nothing. Queries a passive solver can answer give neutral values; operations
// that need real theory work raise an error, whose text error_of returns for comparison.
TEST(TheorySolverBase, DefaultsAndMessages)
{
    Terms t;
    TheorySolver s(&t.tm);
    Term *eq = t.tm.make_equal(t.a, t.b);
    TellAtomResult r = s.tell_atom(eq);
    EXPECT_FALSE(r.owned);
    EXPECT_FALSE(r.wants_assignments);
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), 0u);
    EXPECT_FALSE(s.has_pending());
    EXPECT_TRUE(s.statistics().empty());
    EXPECT_EQ(s.value_level(t.a), -1);
    // The expected text is built with the same term printer, so the test fixes the wording around
    // the term and not how terms are written.
    EXPECT_EQ(error_of([&] { s.retract_atom(eq); }), "can't retract atom: " + t.tm.term_to_string(eq));
    EXPECT_EQ(error_of([&] { s.model_equal(t.a, t.b); }),
              "can't check equality of " + t.tm.term_to_string(t.a) + " and " + t.tm.term_to_string(t.b));
    std::vector<TheoryLit> out;
    EXPECT_EQ(error_of([&] { s.get_conflict(out); }), "can't be in conflict");
    EXPECT_EQ(error_of([&] { s.explain(0, true, out); }), "can't explain");
    EXPECT_EQ(error_of([&] { s.get_lemmas(out); }), "can't generate lemmas");
    EXPECT_EQ(error_of([&] { s.retract_lemma(1); }), "can't retract lemmas");
    EXPECT_EQ(error_of([&] { s.conflict_proof(); }), "can't produce proofs");
    EXPECT_EQ(error_of([&] { s.build_abstract_model(); }), "can't build abstract model");
    EXPECT_EQ(error_of([&] { s.detect_alien(t.a); }), "can't detect alien terms");
}

TEST(EufSolver, AtomClassification)
{
    Terms t;
    Configuration config;
    // The solver is handed the addresses of the configuration and the term manager. Both are
    // declared before it and so are destroyed after it.
    EufSolverInterface euf(&config.theory.euf, &t.tm);
    struct Case {
        Term *atom;
        bool owned, wants;
    };
    // The two equalities show where ownership starts: a = b between plain constants is watched but
    // not owned, while f(a) = b contains an application and is owned. The predicate p(a) is owned
    // as well, and the integer comparison x <= y is neither owned nor watched.
    const Case cases[] = {
        {t.tm.make_equal(t.a, t.b), false, true},
        {t.app(t.p, t.a), true, true},
        {t.tm.make_leq(t.x, t.y), false, false},
        {t.tm.make_equal(t.app(t.f, t.a), t.b), true, true},
    };
    for (const Case &c : cases) {
        TellAtomResult r = euf.tell_atom(c.atom);
        EXPECT_EQ(r.owned, c.owned) << t.tm.term_to_string(c.atom);
        EXPECT_EQ(r.wants_assignments, c.wants) << t.tm.term_to_string(c.atom);
    }
}

// An EUF solver whose trace at level 4 goes to a string.
struct TracedEuf {
    // The members that euf points to, t and config, come before it because its initializer takes
    // their addresses.
    Terms t;
    Configuration config;
    EufSolverInterface euf{&config.theory.euf, &t.tm};
    LogStream log;
    std::ostringstream out;
    TracedEuf()
    {
        log.set_output(out);
        // Level 4 is the lowest at which the conflict line appears; the conflict test drops to 3
        // to see it vanish.
        log.verbosity = 4;
        log.set_all_sections(true);
        euf.set_logger(&log);
    }
};

TEST(EufSolver, TraceLinesCarryTheTag)
{
    TracedEuf traced;
    Terms &t = traced.t;
    EufSolverInterface &euf = traced.euf;
    std::ostringstream &out = traced.out;
    Term *eq = t.tm.make_equal(t.a, t.b);
    euf.tell_atom(eq);
    // The second argument of make_theory_lit is the negation flag: true means a != b here, which
    // is why the trace is expected to show "!" before the atom.
    euf.assume_literal(make_theory_lit(eq, true));
    euf.check(true);
    std::string text = out.str();
    // The searches look for a line within the whole trace, so other output may surround it. The
    // newline at the end of each pattern makes sure nothing follows the expected text on its line.
    EXPECT_NE(text.find("EUF - tell_atom: " + t.tm.term_to_string(eq) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EUF - assume lit: !" + t.tm.term_to_string(eq) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EUF - check(1): 1\n"), std::string::npos) << text;
}

// A conflict is written as its literals, each followed by a blank, negated
// ones with "!"; below the line's level nothing is written.
TEST(EufSolver, ConflictLinesListTheLiterals)
{
    TracedEuf traced;
    Terms &t = traced.t;
    EufSolverInterface &euf = traced.euf;
    LogStream &log = traced.log;
    std::ostringstream &out = traced.out;
    Term *ab = t.tm.make_equal(t.a, t.b);
    euf.tell_atom(ab);
    euf.new_level();
    // The same atom is assumed with both signs, the smallest input that makes the check fail.
    euf.assume_literal(make_theory_lit(ab, false));
    euf.assume_literal(make_theory_lit(ab, true));
    ASSERT_FALSE(euf.check(true));
    std::vector<TheoryLit> confl;
    euf.get_conflict(confl);
    std::string expected = "EUF - conflict: ";
    for (TheoryLit l : confl) {
        // The expected line is assembled from the conflict just returned, in its own order, so the
        // test does not depend on how the solver arranges the literals. The blank after the last
        // literal stays, right before the newline.
        expected.append(theory_lit_negated(l) ? "!" : "").append(t.tm.term_to_string(theory_lit_atom(l))).append(" ");
    }
    EXPECT_NE(out.str().find(expected + "\n"), std::string::npos) << out.str();
    // Guards the test itself: without a negated literal in the conflict, the "!" form would go
    // unchecked.
    EXPECT_NE(expected.find("!"), std::string::npos);
    // A fresh stream is needed because the first one already holds the conflict line. Asking for
    // the same conflict again must then leave it empty.
    std::ostringstream quiet;
    log.set_output(quiet);
    log.verbosity = 3;
    euf.get_conflict(confl);
    EXPECT_EQ(quiet.str(), "");
}

// Follows one chain of reasoning up two levels and back. With a = b and p(a) false at level 1,
// adding b = c at level 2 puts a, b and c in one class, so f(a) = f(c) follows by congruence and
// p(c) must be false like p(a).
TEST(EufSolver, ConflictAndImpliedLiteralsThroughLevels)
{
    Terms t;
    Configuration config;
    EufSolverInterface euf(&config.theory.euf, &t.tm);
    Term *ab = t.tm.make_equal(t.a, t.b), *bc = t.tm.make_equal(t.b, t.c);
    Term *fafc = t.tm.make_equal(t.app(t.f, t.a), t.app(t.f, t.c));
    Term *pa = t.app(t.p, t.a), *pc = t.app(t.p, t.c);
    // The solver has to know f(a) = f(c) and p(c) as atoms before it can report them as implied,
    // since neither is assumed beforehand.
    for (Term *atom : {ab, bc, fafc, pa, pc}) {
        euf.tell_atom(atom);
    }
    euf.new_level();
    euf.assume_literal(make_theory_lit(ab, false));
    euf.assume_literal(make_theory_lit(pa, true));
    ASSERT_TRUE(euf.check(true));
    // Nothing follows yet: both possible consequences need c to join the class of a, and b = c is
    // still open.
    EXPECT_EQ(euf.next_implied(), 0u);
    euf.new_level();
    euf.assume_literal(make_theory_lit(bc, false));
    ASSERT_TRUE(euf.check(true));
    std::vector<TheoryLit> implied;
    // Each call hands out one implied literal, and 0 marks the end. The order is not part of what
    // is tested, so both lists are sorted before they are compared.
    for (TheoryLit l = euf.next_implied(); l != 0; l = euf.next_implied()) {
        implied.push_back(l);
    }
    std::sort(implied.begin(), implied.end());
    std::vector<TheoryLit> expected{make_theory_lit(fafc, false), make_theory_lit(pc, true)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(implied, expected);
    // at propagation time no reason is given: the vector stays as it was
    std::vector<TheoryLit> why{make_theory_lit(pa, false)};
    EXPECT_FALSE(euf.explain(make_theory_lit(fafc, false), false, why));
    EXPECT_EQ(why, std::vector<TheoryLit>{make_theory_lit(pa, false)});
    // With the flag set the reasons are computed. The vector still held p(a) from the step above,
    // yet it must equal the chain exactly, so a successful call replaces the old contents and does
    // not append to them.
    ASSERT_TRUE(euf.explain(make_theory_lit(fafc, false), true, why));
    std::sort(why.begin(), why.end());
    std::vector<TheoryLit> chain{make_theory_lit(ab, false), make_theory_lit(bc, false)};
    std::sort(chain.begin(), chain.end());
    EXPECT_EQ(why, chain);
    ASSERT_TRUE(euf.explain(make_theory_lit(pc, true), true, why));
    // Three reasons: p(a) is false, and a = b with b = c carries that over to p(c).
    EXPECT_EQ(why.size(), 3u);
    // p(c) asserted true against the implication: the conflict names all three
    euf.assume_literal(make_theory_lit(pc, false));
    EXPECT_FALSE(euf.check(true));
    std::vector<TheoryLit> confl;
    euf.get_conflict(confl);
    // The three reasons above plus the clashing literal p(c) itself make four.
    EXPECT_EQ(confl.size(), 4u);
    // back to the first level: b = c is gone, the graph is consistent again
    euf.cancel_until(1);
    EXPECT_TRUE(euf.check(true));
    // a = c rested on b = c from level 2 and goes with it, while a = b was assumed at level 1 and
    // survives until the return to level 0.
    EXPECT_FALSE(euf.egraph().are_equal(t.a, t.c));
    EXPECT_TRUE(euf.egraph().are_equal(t.a, t.b));
    euf.cancel_until(0);
    EXPECT_FALSE(euf.egraph().are_equal(t.a, t.b));
}

} // namespace

namespace {

// Checks that equal inputs give one canonical term: trivial equalities fold to true or false, the
// argument order is normalised, and the manager's hook settings are the same afterwards as before.
TEST(InterfaceEq, CanonicalEqualities)
{
    qsol::testing::Symbols s;
    qsol::TermManager &tm = s.tm;
    qsol::TermSimplifier *hook = tm.get_hook();
    bool enabled = tm.get_hook_enabled();
    qsol::Term *five = tm.make_int_number(5);
    EXPECT_EQ(qsol::make_equal_with_hook(tm, s.x, s.x), tm.make_true());
    EXPECT_EQ(qsol::make_equal_with_hook(tm, tm.make_int_number(1), tm.make_int_number(2)), tm.make_false());
    EXPECT_EQ(qsol::make_equal_with_hook(tm, five, tm.make_int_number(5)), tm.make_true());
    // The number is passed first on purpose: the result must still have x on the left and 5 on the
    // right.
    qsol::Term *x5 = qsol::make_equal_with_hook(tm, five, s.x);
    ASSERT_TRUE(tm.is_equal_decl(x5->get_decl()));
    EXPECT_EQ(x5->get_arg(0), s.x);
    EXPECT_EQ(x5->get_arg(1), five);
    // This compares term pointers, so x = y and y = x have to be the very same term and not merely
    // equivalent ones.
    EXPECT_EQ(qsol::make_equal_with_hook(tm, s.x, s.y), qsol::make_equal_with_hook(tm, s.y, s.x));
    EXPECT_EQ(tm.get_hook(), hook);
    EXPECT_EQ(tm.get_hook_enabled(), enabled);
}

} // namespace

namespace {

// A disequality between two classes decides equalities across them. Level 1 gives a != b and c =
// a; once d = b joins at level 2, c sits with a and d with b, so c = d must be false.
TEST(EufSolver, DisequalitiesImplyNegatedEqualities)
{
    Terms t;
    qsol::Configuration config;
    qsol::EufSolverInterface euf(&config.theory.euf, &t.tm);
    qsol::Term *d = t.tm.make_constant(t.tm.make_symbol("d", t.u));
    qsol::Term *ab = t.tm.make_equal(t.a, t.b), *ca = t.tm.make_equal(t.c, t.a), *db = t.tm.make_equal(d, t.b);
    qsol::Term *cd = t.tm.make_equal(t.c, d);
    for (qsol::Term *atom : {ab, ca, db, cd}) {
        euf.tell_atom(atom);
    }
    euf.new_level();
    euf.assume_literal(qsol::make_theory_lit(ab, true));
    euf.assume_literal(qsol::make_theory_lit(ca, false));
    ASSERT_TRUE(euf.check(true));
    // Empties the queue of whatever level 1 implied, so that the literal read after the next check
    // comes from d = b.
    while (euf.next_implied() != 0) {
    }
    euf.new_level();
    euf.assume_literal(qsol::make_theory_lit(db, false));
    ASSERT_TRUE(euf.check(true));
    EXPECT_EQ(euf.next_implied(), qsol::make_theory_lit(cd, true));
    EXPECT_EQ(euf.next_implied(), 0u);
    std::vector<qsol::TheoryLit> why;
    ASSERT_TRUE(euf.explain(qsol::make_theory_lit(cd, true), true, why));
    std::sort(why.begin(), why.end());
    std::vector<qsol::TheoryLit> expected{qsol::make_theory_lit(ab, true), qsol::make_theory_lit(ca, false),
                                          qsol::make_theory_lit(db, false)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(why, expected);
    // once d = b is undone the disequality no longer decides c = d
    euf.cancel_until(1);
    euf.new_level();
    euf.assume_literal(qsol::make_theory_lit(cd, false));
    // Now c = d puts d in the class of a and c, while b stays apart, so a != b still holds and
    // there is no conflict.
    EXPECT_TRUE(euf.check(true));
}

} // namespace

namespace {

// The environment decides with its own theory manager unless one is
// installed from outside; installing none leaves the Boolean abstraction
// (top-level propagation, which would decide this one on its own, is off).
TEST(EnvironmentTheories, OwnManagerUnlessReplaced)
{
    for (bool replaced : {false, true}) {
        qsol::Configuration config;
        config.model_generation = true;
        config.preprocessor.toplevel_propagation = false;
        qsol::Environment env(config);
        if (replaced) {
            // The replacement is made before any formula is asserted, so the whole run goes
            // without a theory manager.
            env.set_theory_manager(nullptr);
        }
        qsol::TermManager &tm = env.get_term_manager();
        qsol::Type *u = tm.get_type_by_name("U", false);
        qsol::Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
        qsol::Term *a = tm.make_constant(tm.make_symbol("a", u));
        qsol::Term *b = tm.make_constant(tm.make_symbol("b", u));
        std::vector<qsol::Term *> fa{a}, fb{b};
        env.assert_formula(tm.make_equal(a, b));
        env.assert_formula(tm.make_not(
            tm.make_equal(tm.make_uninterpreted_function(f, fa), tm.make_uninterpreted_function(f, fb))));
        // a = b with f(a) != f(b) is unsatisfiable by congruence, hence 0. As a Boolean
        // abstraction the two equalities are unrelated atoms, one true and one false, hence 1.
        EXPECT_EQ(env.solve(), replaced ? 1 : 0);
        // After the reset the disequality must be gone: a = b alone is satisfiable either way. The
        // terms built before the reset are used again here.
        env.reset();
        env.assert_formula(tm.make_equal(a, b));
        EXPECT_EQ(env.solve(), 1);
    }
}

} // namespace

namespace {

// Atoms told for engine variables come back by their keys and name their
// variables in implications; a key of 0 (none) still asserts by the term,
// and a variable told again for an atom replaces the one before.
TEST(EufSolver, KeyedAssignmentsAndImpliedVariables)
{
    Terms t;
    Configuration config;
    EufSolverInterface euf(&config.theory.euf, &t.tm);
    Term *ab = t.tm.make_equal(t.a, t.b), *bc = t.tm.make_equal(t.b, t.c), *ac = t.tm.make_equal(t.a, t.c);
    Term *leq = t.tm.make_leq(t.x, t.y);
    const TellAtomResult rab = euf.tell_engine_atom(ab, 10), rbc = euf.tell_engine_atom(bc, 11);
    const TellAtomResult rac = euf.tell_engine_atom(ac, 12);
    EXPECT_FALSE(euf.tell_engine_atom(leq, 13).wants_assignments);
    // Watched atoms get a nonzero key, because 0 is reserved for "no key".
    for (const TellAtomResult &r : {rab, rbc, rac}) {
        EXPECT_TRUE(r.wants_assignments);
        EXPECT_NE(r.key, 0u);
    }
    EXPECT_NE(rab.key, rbc.key);
    EXPECT_NE(rbc.key, rac.key);

    struct Case {
        const char *what;
        int told_again; // the variable a = c is told with again first (-1: none)
        bool plain_bc;  // b = c through assume_literal instead of its key
        int expected_var;
    };
    // The rows share one solver, so their order matters: telling a = c again with 20 replaces
    // variable 12 for good, and a row expecting 12 would fail after it.
    const Case cases[] = {
        {"both keyed", -1, false, 12},
        {"one plain", -1, true, 12},
        {"told again", 20, false, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.told_again >= 0) {
            // Telling the atom again changes its variable but not its key, so keys handed out
            // earlier stay valid.
            EXPECT_EQ(euf.tell_engine_atom(ac, c.told_again).key, rac.key);
        }
        euf.new_level();
        ASSERT_TRUE(euf.assume_keyed(make_theory_lit(ab, false), rab.key));
        ASSERT_TRUE(c.plain_bc ? euf.assume_literal(make_theory_lit(bc, false))
                               : euf.assume_keyed(make_theory_lit(bc, false), rbc.key));
        ASSERT_TRUE(euf.check(true));
        int var = -1;
        // a = b and b = c imply a = c. The literal is returned and its engine variable is written
        // to var, whichever way b = c was asserted.
        EXPECT_EQ(euf.next_implied_var(var), make_theory_lit(ac, false));
        EXPECT_EQ(var, c.expected_var);
        EXPECT_EQ(euf.next_implied_var(var), 0u);
        // Undoes the row's assumptions so that the next row derives a = c afresh. The atoms and
        // their keys remain usable after the return to level 0.
        euf.cancel_until(0);
    }
    // without a key the literal is found by its atom: a != c clashes
    euf.new_level();
    euf.assume_keyed(make_theory_lit(ab, false), rab.key);
    euf.assume_keyed(make_theory_lit(bc, false), rbc.key);
    euf.assume_keyed(make_theory_lit(ac, true), 0);
    EXPECT_FALSE(euf.check(true));
    std::vector<TheoryLit> confl;
    euf.get_conflict(confl);
    // The conflict holds a = b, b = c and a != c, so the literal asserted without a key takes part
    // like the keyed ones.
    EXPECT_EQ(confl.size(), 3u);
    euf.cancel_until(0);
    // the plain call names no variable
    euf.new_level();
    euf.assume_literal(make_theory_lit(ab, false));
    euf.assume_literal(make_theory_lit(bc, false));
    ASSERT_TRUE(euf.check(true));
    EXPECT_EQ(euf.next_implied(), make_theory_lit(ac, false));
}

} // namespace
