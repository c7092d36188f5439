// Simplification of Horn clauses towards one transition system: problems
// with several relations (recursive, mutually recursive, nonlinear before
// resolution, propositional, over integers and reals) give their known
// verdicts at every optimisation level, each verdict checking itself
// (invariants re-verified, counterexamples replayed); the passes one by one
// (cone, tautologies, merging, resolution, binarisation, combination) on
// small clause sets; and problems that stay nonlinear are refused.
#include "smt/ic3/Horn.h"
#include "smt/ic3/HornSimplifier.h"
#include "smt/ic3/tests/ic3_test_support.h"
#include "smt/terms/StdTermSimplifier.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Expect;
using qsol::ic3::test::Handle;

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores. The pointers refer to string literals, so copies of a case stay valid.
struct HornCase {
    const char *name;
    const char *script;
    Expect expect;
    // Clauses with two premises that only resolution (level 2) removes:
    // lower levels refuse the problem.
    bool nonlinear = false;
};

// The unsafe cases can be followed by hand. In three_premises_unsafe S starts at 1 + 2 + 3 = 6 and
// steps through 7 and 8 to 9; in real_counter_unsafe x runs 0, 0.5, 1.0, 1.5; in ite_unsafe it
// runs 1, 3, 5, 7. A new case needs the nonlinear flag if one of its clauses has two or more
// relation premises that resolution can remove.
const HornCase problems[] = {
    // Two relations in a chain: Q copies P.
    {"chain_safe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (P x))))
(assert (forall ((x Int)) (=> (P x) (Q x))))
(assert (forall ((x Int)) (=> (and (Q x) (> x 0)) false)))
)",
     Expect::Safe},
    // P counts up to 10, then Q counts down from there.
    {"up_then_down_safe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (P x))))
(assert (forall ((x Int) (y Int)) (=> (and (P x) (< x 10) (= y (+ x 1))) (P y))))
(assert (forall ((x Int)) (=> (and (P x) (>= x 10)) (Q x))))
(assert (forall ((x Int) (y Int)) (=> (and (Q x) (> x 0) (= y (- x 1))) (Q y))))
(assert (forall ((x Int)) (=> (and (Q x) (or (< x 0) (> x 10))) false)))
)",
     Expect::Safe},
    {"up_then_down_unsafe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (P x))))
(assert (forall ((x Int) (y Int)) (=> (and (P x) (< x 10) (= y (+ x 1))) (P y))))
(assert (forall ((x Int)) (=> (and (P x) (>= x 10)) (Q x))))
(assert (forall ((x Int) (y Int)) (=> (and (Q x) (> x 0) (= y (- x 1))) (Q y))))
(assert (forall ((x Int)) (=> (and (Q x) (= x 3)) false)))
)",
     Expect::Unsafe},
    // Mutual recursion: E holds the even numbers, O the odd ones.
    {"even_odd_safe", R"((set-logic HORN)
(declare-fun E (Int) Bool) (declare-fun O (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (E x))))
(assert (forall ((x Int) (y Int)) (=> (and (E x) (= y (+ x 1))) (O y))))
(assert (forall ((x Int) (y Int)) (=> (and (O x) (= y (+ x 1))) (E y))))
(assert (forall ((x Int)) (=> (and (O x) (= x 4)) false)))
)",
     Expect::Safe},
    {"even_odd_unsafe", R"((set-logic HORN)
(declare-fun E (Int) Bool) (declare-fun O (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (E x))))
(assert (forall ((x Int) (y Int)) (=> (and (E x) (= y (+ x 1))) (O y))))
(assert (forall ((x Int) (y Int)) (=> (and (O x) (= y (+ x 1))) (E y))))
(assert (forall ((x Int)) (=> (and (O x) (= x 5)) false)))
)",
     Expect::Unsafe},
    // Relations of different arities and sorts share one combined relation.
    {"mixed_sorts_safe", R"((set-logic HORN)
(declare-fun P (Int Bool) Bool) (declare-fun Q (Bool Int Int) Bool)
(assert (forall ((x Int) (b Bool)) (=> (and (= x 0) b) (P x b))))
(assert (forall ((x Int) (b Bool) (y Int) (c Bool)) (=> (and (P x b) (= y (+ x 1)) (= c (not b))) (P y c))))
(assert (forall ((x Int) (b Bool) (u Int) (v Int) (c Bool)) (=> (and (P x b) (= u x) (= v (* 2 x)) (= c b)) (Q c u v))))
(assert (forall ((c Bool) (u Int) (v Int)) (=> (and (Q c u v) (not (= v (+ u u)))) false)))
)",
     Expect::Safe},
    // A reachable counter over the reals.
    {"real_counter_unsafe", R"((set-logic HORN)
(declare-fun R (Real) Bool) (declare-fun S (Real) Bool)
(assert (forall ((x Real)) (=> (= x 0.0) (R x))))
(assert (forall ((x Real) (y Real)) (=> (and (R x) (= y (+ x 0.5))) (R y))))
(assert (forall ((x Real)) (=> (R x) (S x))))
(assert (forall ((x Real)) (=> (and (S x) (= x 1.5)) false)))
)",
     Expect::Unsafe},
    {"real_counter_safe", R"((set-logic HORN)
(declare-fun R (Real) Bool) (declare-fun S (Real) Bool)
(assert (forall ((x Real)) (=> (= x 0.0) (R x))))
(assert (forall ((x Real) (y Real)) (=> (and (R x) (= y (+ x 0.5))) (R y))))
(assert (forall ((x Real)) (=> (R x) (S x))))
(assert (forall ((x Real)) (=> (and (S x) (< x 0.0)) false)))
)",
     Expect::Safe},
    // Propositional clauses (relations without arguments).
    {"propositional_unsafe", R"((set-logic HORN)
(declare-fun A () Bool) (declare-fun B () Bool) (declare-fun C () Bool)
(assert A)
(assert (=> A B))
(assert (=> (and A B) C))
(assert (=> C false))
)",
     Expect::Unsafe, true},
    {"propositional_safe", R"((set-logic HORN)
(declare-fun A () Bool) (declare-fun B () Bool) (declare-fun C () Bool)
(assert A)
(assert (=> B C))
(assert (=> C B))
(assert (=> C false))
)",
     Expect::Safe},
    // If-then-else terms in the constraints: x runs 0, 2, 4, 6, 0 ... or
    // from 1 through 7.
    {"ite_safe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (P x))))
(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (ite (< x 6) (+ x 2) 0))) (P y))))
(assert (forall ((x Int) (r Int)) (=> (and (P x) (= r (ite (>= x 7) 1 0))) (Q x r))))
(assert (forall ((x Int) (r Int)) (=> (and (Q x r) (= r 1)) false)))
)",
     Expect::Safe},
    {"ite_unsafe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int Int) Bool)
(assert (forall ((x Int)) (=> (= x 1) (P x))))
(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (ite (< x 6) (+ x 2) 0))) (P y))))
(assert (forall ((x Int) (r Int)) (=> (and (P x) (= r (ite (>= x 7) 1 0))) (Q x r))))
(assert (forall ((x Int) (r Int)) (=> (and (Q x r) (= r 1)) false)))
)",
     Expect::Unsafe},
    // A quantified fact whose body is the relation itself: the query's
    // premise is the same term, and no nested quantifier.
    {"quantified_fact_unsafe", R"((set-logic HORN)
(declare-fun A () Bool)
(assert (forall ((v Bool)) (=> (= v v) A)))
(assert (=> A false))
)",
     Expect::Unsafe},
    // Three premises of non-recursive relations: binary clauses before
    // resolution, one relation after it.
    {"three_premises_unsafe", R"((set-logic HORN)
(declare-fun P (Int) Bool) (declare-fun Q (Int) Bool) (declare-fun R (Int) Bool) (declare-fun S (Int) Bool)
(assert (forall ((x Int)) (=> (= x 1) (P x))))
(assert (forall ((x Int)) (=> (= x 2) (Q x))))
(assert (forall ((x Int)) (=> (= x 3) (R x))))
(assert (forall ((a Int) (b Int) (c Int) (s Int)) (=> (and (P a) (Q b) (R c) (= s (+ a b c))) (S s))))
(assert (forall ((s Int) (t Int)) (=> (and (S s) (= t (+ s 1)) (< t 100)) (S t))))
(assert (forall ((s Int)) (=> (and (S s) (= s 9)) false)))
)",
     Expect::Unsafe, true},
    // One definition used twice in a clause: its variables must be renamed
    // apart for each use (Q(1, 1) and Q(2, 2) give P(1) and P(2)).
    {"definition_used_twice_unsafe", R"((set-logic HORN)
(declare-fun Q (Int Int) Bool) (declare-fun P (Int) Bool)
(assert (Q 1 1))
(assert (Q 2 2))
(assert (forall ((x Int) (w Int)) (=> (Q x w) (P x))))
(assert (forall ((a Int) (b Int)) (=> (and (P a) (P b) (= a 1) (= b 2)) false)))
)",
     Expect::Unsafe, true},
    // After resolution the initial and transition clauses both use the
    // local variable w of D (w = x div 2); each clause must keep its own w,
    // or the first step from I(2) to I(4) is lost.
    {"shared_local_unsafe", R"((set-logic HORN)
(declare-fun D (Int) Bool) (declare-fun I (Int) Bool)
(assert (forall ((x Int) (w Int)) (=> (and (>= x (* 2 w)) (<= x (+ (* 2 w) 1)) (>= w 0)) (D x))))
(assert (forall ((x Int)) (=> (and (D x) (= x 2)) (I x))))
(assert (forall ((x Int) (y Int)) (=> (and (I x) (D y) (= y (+ x 2))) (I y))))
(assert (forall ((x Int)) (=> (and (I x) (= x 4)) false)))
)",
     Expect::Unsafe, true},
};

// Reads the script at the optimisation level and checks the verdict and
// its witness.
void check_at_level(const HornCase &c, const char *level)
{
    Handle t;
    // The level must be set before the script is read, because the clauses are simplified and
    // converted while reading: that is where a nonlinear problem is refused.
    ASSERT_EQ(qsol_ic3_set_option(t.h, "horn.optimization_level", level), 0) << qsol_ic3_last_error(t.h);
    if (c.nonlinear && std::string(level) != "2") {
        EXPECT_NE(qsol_ic3_read_model_string(t.h, c.script), 0);
        EXPECT_STREQ(qsol_ic3_last_error(t.h), "non-unary clause found");
        // No model was read, so there is nothing to initialise or prove.
        return;
    }
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    // The scripts declare no property themselves. The conversion turns their queries into property
    // 0.
    const int r = qsol_ic3_prove(t.h, 0);
    // 0 means the property holds and 1 that it is violated. A negative result is an error and
    // fails for both expectations, with the handle's message printed.
    ASSERT_EQ(r, c.expect == Expect::Safe ? 0 : 1) << "level " << level << ": " << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
    auto groups = qsol::ic3::test::groups_of(w);
    qsol_free(w);
    // The same call checks both kinds of witness; the flag tells it whether the groups are an
    // invariant or a counterexample.
    EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, 0, c.expect == Expect::Safe, groups)) << "level " << level;
}

// The fixture holds no state. It exists to carry one table row as the parameter; the handles are
// made in check_at_level, one per level.
class HornSeveralRelations : public ::testing::TestWithParam<HornCase>
{
};

TEST_P(HornSeveralRelations, VerdictAtEveryLevel)
{
    for (const char *level : {"0", "1", "2"}) {
        // A failed ASSERT in the helper returns from the helper alone, so the remaining levels
        // still run and report. That is also why the helper returns void.
        check_at_level(GetParam(), level);
    }
}

// The name generator shows the case name in the test output in place of a running number.
// googletest refuses duplicate names and names with characters such as spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Table, HornSeveralRelations, ::testing::ValuesIn(problems),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HornConversion, NonlinearRecursionIsRefused)
{
    // P occurs twice in the body of a clause that also has P as its head, so resolution cannot
    // remove it. The values are sums of ones and the query x < 0 is out of reach, but the problem
    // is still refused rather than answered.
    Handle t;
    EXPECT_NE(qsol_ic3_read_model_string(t.h, R"((set-logic HORN)
(declare-fun P (Int) Bool)
(assert (forall ((x Int)) (=> (= x 1) (P x))))
(assert (forall ((x Int) (y Int) (z Int)) (=> (and (P x) (P y) (= z (+ x y))) (P z))))
(assert (forall ((x Int)) (=> (and (P x) (< x 0)) false)))
)"),
              0);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "non-unary clause found");
}

// The passes one by one, on clauses parsed from a script.
struct Clauses {
    // The term manager comes first because the simplifier and the parser are built on it; members
    // are destroyed in reverse order, so it also outlives them. In the same way log_text comes
    // before the log that writes to it.
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    Smt2HornParser parser{tm};
    std::ostringstream log_text;
    LogStream log;
    explicit Clauses(const std::string &script)
    {
        // The hook is installed before parsing, so that the parsed terms already go through the
        // simplifier. Tests that compare terms by pointer or by meaning see the simplified form.
        tm.set_hook(&simplifier);
        tm.set_hook_enabled(true);
        // Several scripts declare relations with Bool arguments, such as C (Bool), so these must
        // be allowed before parsing.
        tm.set_no_bool_arguments(false);
        std::istringstream in(script);
        parser.parse_script(in);
        // The passes report their counts through the log, and the tests search this text for them.
        // The verbosity and the sections are opened up so that those messages are written.
        log.set_output(log_text);
        log.verbosity = 3;
        log.set_all_sections(true);
    }
    // The simplifier is destroyed before the term manager, so the hook is taken out first;
    // otherwise the manager would be left with a pointer to a dead object.
    ~Clauses() { tm.set_hook(nullptr); }
    // The result works on this object's log and term manager, so it must not be used after the
    // Clauses object is gone. The tests declare it after c, which gives the right order of
    // destruction.
    HornSimplifier simp(int level = 2) { return HornSimplifier(&log, tm, HornSimplifierOptions{true, true, true, level, true}); }
    // The lookup goes to the live signature, so it also finds relations that a pass has added, as
    // long as it is called after that pass.
    Decl *rel(const char *name) { return tm.get_signature().find_symbol(name); }
};

TEST(HornPasses, ConeKeepsWhatFeedsTheQueries)
{
    // The query needs Q and Q needs P, but nothing on that path needs U, so the second clause is
    // the one that goes.
    Clauses c("(set-logic HORN) (declare-fun P (Int) Bool) (declare-fun Q (Int) Bool) (declare-fun U (Int) Bool)\n"
              "(assert (forall ((x Int)) (=> (= x 0) (P x))))\n"
              "(assert (forall ((x Int)) (=> (= x 0) (U x))))\n"
              "(assert (forall ((x Int)) (=> (P x) (Q x))))\n"
              "(assert (forall ((x Int)) (=> (Q x) false)))\n");
    HornSimplifier s = c.simp();
    HornClauses out;
    EXPECT_TRUE(s.cone_of_influence(c.parser.clauses(), out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].head, nullptr); // the query first, then in the order reached
    // The walk runs backwards from the query, so Q's clause comes before P's although the script
    // states them the other way round.
    EXPECT_EQ(out[1].head->get_decl(), c.rel("Q"));
    EXPECT_EQ(out[2].head->get_decl(), c.rel("P"));
    EXPECT_NE(c.log_text.str().find("removed 1 / 4 clauses not in cone"), std::string::npos) << c.log_text.str();
    // Without a query nothing is kept.
    HornClauses no_query(c.parser.clauses().begin(), c.parser.clauses().end() - 1);
    // The query was asserted last, so cutting the last clause removes it. out still holds three
    // clauses from the first call, so this also shows that a pass replaces its output rather than
    // adding to it.
    s.cone_of_influence(no_query, out);
    EXPECT_TRUE(out.empty());
}

TEST(HornPasses, TautologiesAreDropped)
{
    // Over the integers x > 2 and x < 3 has no solution, while x < 4 admits x = 3. The third
    // constraint contains false, whatever P holds. Two of the three clauses therefore say nothing.
    Clauses c("(set-logic HORN) (declare-fun P (Int) Bool)\n"
              "(assert (forall ((x Int)) (=> (and (> x 2) (< x 3)) false)))\n"
              "(assert (forall ((x Int)) (=> (and (> x 2) (< x 4)) false)))\n"
              "(assert (forall ((x Int)) (=> (and (P x) false) false)))\n");
    HornSimplifier s = c.simp();
    HornClauses out;
    EXPECT_TRUE(s.remove_tautologies(c.parser.clauses(), out));
    ASSERT_EQ(out.size(), 1u);
    // The surviving clause keeps the very same constraint term, not merely an equivalent one.
    EXPECT_EQ(out[0].constraint, c.parser.clauses()[1].constraint);
    EXPECT_NE(c.log_text.str().find("removed 2 / 3 tautologies"), std::string::npos) << c.log_text.str();
}

TEST(HornPasses, CollapseJoinsClausesOfOneShape)
{
    // The two facts have the same head relation and no premises but use different variables, so
    // they must be brought to common variables before they can be joined. The query has another
    // shape and stays apart, which leaves two clauses.
    Clauses c("(set-logic HORN) (declare-fun R (Int Int) Bool)\n"
              "(assert (forall ((x Int) (y Int)) (=> (and (= y 5) (= x 0)) (R x y))))\n"
              "(assert (forall ((u Int) (v Int)) (=> (and (= v 5) (= u 1)) (R u v))))\n"
              "(assert (forall ((x Int) (y Int)) (=> (R x y) false)))\n");
    HornSimplifier s = c.simp(1);
    HornClauses out;
    EXPECT_TRUE(s.collapse(c.parser.clauses(), out));
    ASSERT_EQ(out.size(), 2u);
    TermManager &tm = c.tm;
    // The variables are read from the joined clause's head, so the test does not depend on which
    // names the pass picks.
    Term *x = out[0].head->get_arg(0), *y = out[0].head->get_arg(1);
    auto num = [&](long v) { return tm.make_number(Number(v)); };
    // The common conjunct y = 5 stays outside the disjunction.
    Term *expected = tm.make_and(tm.make_equal(y, num(5)),
                                 tm.make_or(tm.make_equal(x, num(0)), tm.make_equal(x, num(1))));
    // The comparison is by meaning: the negated equivalence must have no solution. A constraint
    // with its conjuncts in another order therefore passes as well.
    EXPECT_TRUE(HornSimplifier::is_unsat(tm, tm.make_not(tm.make_iff(out[0].constraint, expected))))
        << tm.term_to_string(out[0].constraint);
    EXPECT_NE(c.log_text.str().find("collapsed 3 to 2 clauses"), std::string::npos) << c.log_text.str();
}

TEST(HornPasses, ResolutionRemovesNonRecursiveRelations)
{
    // P -> Q -> R with one defining clause each, queried through R: one
    // query clause without relations is left, unsatisfiable exactly when
    // the problem is safe. The recursive relation T stays.
    const char *const prefix = "(set-logic HORN) (declare-fun P (Int) Bool) (declare-fun Q (Int) Bool)\n"
                               "(declare-fun R (Int) Bool) (declare-fun T (Int) Bool)\n"
                               "(assert (forall ((x Int)) (=> (and (>= x 0) (<= x 3)) (P x))))\n"
                               "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (* 2 x))) (Q y))))\n"
                               "(assert (forall ((x Int) (y Int)) (=> (and (Q x) (= y (+ x 1))) (R y))))\n"
                               "(assert (forall ((x Int)) (=> (= x 0) (T x))))\n"
                               "(assert (forall ((x Int) (y Int)) (=> (and (T x) (= y (+ x 1))) (T y))))\n"
                               "(assert (forall ((x Int)) (=> (and (T x) (< x 0)) false)))\n";
    // P holds for 0 to 3, which gives Q the values 0, 2, 4, 6 and R the values 1, 3, 5, 7. So 4 is
    // out of reach and the first query is safe, while 7 is reached from x = 3.
    for (auto [query, safe] : {std::pair{"(assert (forall ((x Int)) (=> (and (R x) (= x 4)) false)))", true},
                               std::pair{"(assert (forall ((x Int)) (=> (and (R x) (= x 7)) false)))", false}}) {
        // Both scripts declare the same relation names, so each gets its own term manager.
        Clauses c(std::string(prefix) + query);
        HornSimplifier s = c.simp();
        HornClauses out;
        EXPECT_TRUE(s.resolve_nonrecursive(c.parser.clauses(), out));
        // The seven clauses lose the three definitions of P, Q and R. Left are the two clauses and
        // the query of T, and the query on R with the definitions worked into it.
        ASSERT_EQ(out.size(), 4u);
        // The query on R was asserted last and the pass keeps that order, so it is found at the
        // back.
        const HornClause &q = out.back();
        EXPECT_EQ(q.head, nullptr);
        EXPECT_TRUE(q.body.empty());
        // Without relations in the body the constraint alone decides: a solution is a derivation
        // of false.
        EXPECT_EQ(HornSimplifier::is_unsat(c.tm, q.constraint), safe) << c.tm.term_to_string(q.constraint);
        for (std::size_t i = 0; i + 1 < out.size(); ++i) {
            for (Term *a : out[i].body) {
                EXPECT_EQ(a->get_decl(), c.rel("T"));
            }
            // A query has a null head, so that must be tested before the head's relation is read.
            EXPECT_EQ(out[i].head == nullptr || out[i].head->get_decl() == c.rel("T"), true);
        }
        EXPECT_NE(c.log_text.str().find("removed 3 / 7 clauses via resolution"), std::string::npos)
            << c.log_text.str();
    }
}

TEST(HornPasses, BinarizeCutsLongBodies)
{
    // The bodies have three and four atoms. They share the tail B, C, so the second clause can
    // reuse the auxiliary relation made for the first.
    Clauses c("(set-logic HORN) (declare-fun A (Int) Bool) (declare-fun B (Int) Bool) (declare-fun C (Bool) Bool)\n"
              "(declare-fun H (Int) Bool)\n"
              "(assert (forall ((a Int) (b Int) (c Bool)) (=> (and (A a) (B b) (C c)) (H a))))\n"
              "(assert (forall ((a Int) (b Int) (c Bool) (d Int)) (=> (and (A d) (A a) (B b) (C c)) false)))\n");
    HornSimplifier s = c.simp();
    HornClauses out;
    // The count goes up: two shortened clauses and two definitions make four, with the original
    // clauses first and the definitions after them.
    EXPECT_TRUE(s.binarize(c.parser.clauses(), out));
    // Both clauses end in B, C: one auxiliary relation ..bin{B,C}, one
    // definition; the four-atom body needs ..bin{A,..bin{B,C}} as well.
    ASSERT_EQ(out.size(), 4u);
    // The auxiliary relation does not exist before the pass, so the lookup has to come after it.
    Decl *bc = c.rel("..bin{B,C}");
    ASSERT_NE(bc, nullptr);
    ASSERT_EQ(out[0].body.size(), 2u);
    EXPECT_EQ(out[0].body[0]->get_decl(), c.rel("A"));
    EXPECT_EQ(out[0].body[1]->get_decl(), bc);
    // The arguments are those of the atoms it replaces: b from B and c from C.
    EXPECT_EQ(out[0].body[1]->get_arity(), 2u);
    // Cutting works from the tail. B and C are folded first, then A(a) with that result, and the
    // leading A(d) stays as the first atom.
    ASSERT_EQ(out[1].body.size(), 2u);
    EXPECT_EQ(out[1].body[1]->get_decl(), c.rel("..bin{A,..bin{B,C}}"));
    // The inner definition precedes the outer one that uses it.
    EXPECT_EQ(out[2].head->get_decl(), bc);
    ASSERT_EQ(out[2].body.size(), 2u);
    EXPECT_EQ(out[2].body[0]->get_decl(), c.rel("B"));
    EXPECT_EQ(out[3].head->get_decl(), c.rel("..bin{A,..bin{B,C}}"));
    EXPECT_NE(c.log_text.str().find("reduced 2 general clauses to 4 binary clauses"), std::string::npos)
        << c.log_text.str();
}

TEST(HornPasses, CombineLaysOutOneSignature)
{
    // P(Int, Bool) and Q(Bool, Int), P first: Int, Bool, Int and one bit.
    Clauses c("(set-logic HORN) (declare-fun P (Int Bool) Bool) (declare-fun Q (Bool Int) Bool)\n"
              "(assert (forall ((x Int) (b Bool)) (=> (= x 0) (P x b))))\n"
              "(assert (forall ((x Int) (b Bool)) (=> (P x b) (Q b x))))\n"
              "(assert (forall ((x Int) (b Bool)) (=> (Q b x) false)))\n");
    HornSimplifier s = c.simp();
    HornClauses out;
    EXPECT_TRUE(s.combine_relations(c.parser.clauses(), out));
    // The pass rewrites the clauses but does not change their number; three go in and three come
    // out.
    ASSERT_EQ(out.size(), 3u);
    // The middle clause is the one that leads from P to Q, so its head shows Q's layout and its
    // body P's.
    Term *head = out[1].head, *body = out[1].body[0];
    // Laying the arguments end to end would take 2 + 2 + 1 = 5 positions. Q's Bool shares position
    // 1 with P's Bool, which saves one. Q's Int cannot share position 0, since it has to come
    // after its own Bool, and takes position 2.
    ASSERT_EQ(head->get_arity(), 4u);
    TermManager &tm = c.tm;
    const Type *sorts[] = {tm.get_int_type(), tm.get_bool_type(), tm.get_int_type(), tm.get_bool_type()};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(head->get_arg(i)->get_type(), sorts[i]) << i;
    }
    // Q's Bool at position 1, its Int after it at 2; P's at 0 and 1 (the
    // clause's constraint equates the head's arguments with the body's).
    auto forced_equal = [&](Term *a, Term *b) {
        // Two arguments are forced equal if the clause's constraint has no solution in which they
        // differ. Booleans are compared with an equivalence, other sorts with an equality.
        Term *differ = a->get_type() == tm.get_bool_type() ? tm.make_not(tm.make_iff(a, b)) : tm.make_not(tm.make_equal(a, b));
        return HornSimplifier::is_unsat(tm, tm.make_and(out[1].constraint, differ));
    };
    // This is b, which both relations keep at position 1.
    EXPECT_TRUE(forced_equal(head->get_arg(1), body->get_arg(1)));
    // This is x, which moves from position 0 in P to position 2 in Q.
    EXPECT_TRUE(forced_equal(head->get_arg(2), body->get_arg(0)));
    // Q does not use position 0, so the clause must leave it free there rather than copy P's
    // value.
    EXPECT_FALSE(forced_equal(head->get_arg(0), body->get_arg(0)));
    EXPECT_NE(c.log_text.str().find("combined 2 relations into a single one (with 4 arguments)"), std::string::npos)
        << c.log_text.str();
    // One relation: nothing to do.
    HornClauses one(c.parser.clauses().begin(), c.parser.clauses().begin() + 1);
    // The result tells whether the pass changed anything. Even when it is false, out is filled
    // with the input, as the size check below shows.
    EXPECT_FALSE(s.combine_relations(one, out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(HornPasses, LocationBitsGrowWithTheRelations)
{
    // The number of bits is the smallest b with 2^b at least the number of relations: two bits
    // give four codes, enough for 3 or 4 relations, and a fifth needs a third bit.
    const std::pair<int, unsigned> table[] = {{2, 1}, {3, 2}, {4, 2}, {5, 3}};
    for (auto [relations, bits] : table) {
        std::string script = "(set-logic HORN)";
        for (int i = 0; i < relations; ++i) {
            // The relations have no arguments, so the combined relation consists of location bits
            // alone and its arity is the number of bits. Each relation gets one fact, in order of
            // declaration, so out[i] belongs to Ri.
            script += " (declare-fun R" + std::to_string(i) + " () Bool) (assert R" + std::to_string(i) + ")";
        }
        Clauses c(script);
        HornSimplifier s = c.simp();
        HornClauses out;
        EXPECT_TRUE(s.combine_relations(c.parser.clauses(), out));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(relations));
        EXPECT_EQ(out[0].head->get_arity(), bits) << relations;
        // Each relation has its own code.
        for (int i = 0; i < relations; ++i) {
            for (int j = i + 1; j < relations; ++j) {
                Term *both = c.tm.make_and(out[i].constraint, out[j].constraint);
                TermMap same;
                for (unsigned k = 0; k < bits; ++k) {
                    // The two clauses may use different variables for their bits. Mapping the
                    // second head onto the first makes both constraints speak about the same bits.
                    same[out[j].head->get_arg(k)] = out[i].head->get_arg(k);
                }
                // Each constraint fixes the bits to its relation's code, so their conjunction has
                // no solution exactly when the codes differ. Two relations with one code would be
                // merged and could change the verdict.
                EXPECT_TRUE(HornSimplifier::is_unsat(c.tm, c.tm.substitute(both, same, false, false)));
            }
        }
    }
}

TEST(HornPasses, FreshNamesSkipTakenOnes)
{
    TermManager tm;
    // The name the pool would try first is taken by hand, so the pool has to move on to index 1.
    tm.make_symbol(".z{0}", tm.get_int_type());
    FreshVarPool pool(tm, "z", 0);
    Term *v = pool.get(tm.get_int_type());
    EXPECT_STREQ(v->get_decl()->name, ".z{1}");
    // A second pool with the same prefix starts from 0 again, where two names are taken by now.
    // Returning v again would tie together variables that are meant to be independent.
    FreshVarPool again(tm, "z", 0);
    EXPECT_NE(again.get(tm.get_int_type()), v);
}

} // namespace

namespace
{

// Random Horn problems over Boolean arguments, against a least fixpoint
// computed by enumeration: the simplification passes, the combination of
// relations and the conversion must keep the verdict. Problems whose
// recursion stays nonlinear are refused and skipped.
struct RandomHorn {
    // The variables are indices into those of the clause. The constructor gives every argument
    // position a new one, so arguments are equal only where the constraint makes them so.
    struct Atom {
        int rel;
        std::vector<int> vars;
    };
    // The operator 't' stands for true and is used for clauses without variables. The field var
    // has a meaning for 'v' alone, and args is empty for 'v' and 't'.
    struct Expr {
        char op; // 'v' variable, '!' not, '&' and, '|' or, '=' equal
        int var = 0;
        std::vector<Expr> args;
    };
    // Variables are numbered from 0 to nvars - 1, so a valuation of the clause fits in one
    // unsigned, with bit i as the value of variable i.
    struct Clause {
        int nvars = 0;
        std::vector<Atom> body;
        // A negative relation marks a query, and head_vars is then empty.
        int head_rel = -1;
        std::vector<int> head_vars;
        Expr constraint;
    };
    std::vector<int> arity;
    std::vector<Clause> clauses;
    unsigned state;

    // The seed fixes the whole problem, so a failure can be repeated from the seed in its message.
    // Adding, removing or reordering calls to pick changes the problem for every seed. The
    // multiplication wraps, which is well defined for unsigned numbers.
    explicit RandomHorn(unsigned seed) : state(seed * 2654435761U + 1)
    {
        // There are 1 to 4 relations with 0 to 2 arguments, and 2 to 8 clauses, small enough to be
        // solved by enumeration.
        const int relations = 1 + pick(4);
        for (int r = 0; r < relations; ++r) {
            arity.push_back(pick(3));
        }
        const int n = 2 + pick(7);
        for (int i = 0; i < n; ++i) {
            Clause c;
            // The lambda takes c by reference and advances nvars, so premises, head and local
            // variable get consecutive numbers without overlap.
            auto atom = [&](int rel) {
                Atom a{rel, {}};
                for (int k = 0; k < arity[rel]; ++k) {
                    a.vars.push_back(c.nvars++);
                }
                return a;
            };
            // The first clause has no premises, so that something can be derived from the start.
            // For later ones three premises come up about 1 time in 6, and two, one and none about
            // 5 times in 18 each.
            const int premises = i == 0 ? 0 : pick(6) == 0 ? 3 : pick(3) == 0 ? 2 : pick(2);
            for (int b = 0; b < premises; ++b) {
                c.body.push_back(atom(pick(relations)));
            }
            // The last clause is a query in any case, so a problem cannot lack one; earlier
            // clauses become queries about 1 time in 4.
            if (i == n - 1 || pick(4) == 0) {
                c.head_rel = -1; // a query
            } else {
                Atom h = atom(pick(relations));
                c.head_rel = h.rel;
                c.head_vars = h.vars;
            }
            c.nvars += pick(2); // a local variable
            // A clause without variables must not reach expr, which would call pick(0) and divide
            // by zero. The largest clause has 3 * 2 + 2 + 1 = 9 variables, which means 512
            // valuations.
            c.constraint = c.nvars == 0 ? Expr{'t', 0, {}} : expr(c.nvars, 2);
            clauses.push_back(c);
        }
    }
    // n must be positive. The upper half of the state is used because the low bits of such a
    // generator repeat after short periods. After the shift the value is below 65536, so the cast
    // to int cannot turn it negative.
    int pick(int n)
    {
        state = state * 1103515245U + 12345U;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    }
    // nvars must be at least 1. Each level of recursion lowers depth, and at 0 the result is a
    // variable, so the starting depth of 2 gives at most four leaves.
    Expr expr(int nvars, int depth)
    {
        const int k = depth == 0 ? 0 : pick(5);
        if (k <= 1) {
            return Expr{'v', pick(nvars), {}};
        }
        if (k == 2) {
            return Expr{'!', 0, {expr(nvars, depth - 1)}};
        }
        return Expr{"&|="[k - 2 > 2 ? 2 : k - 2], 0, {expr(nvars, depth - 1), expr(nvars, depth - 1)}};
    }
    // values is read as a bit mask: with values = 5, binary 101, v0 and v2 are true and v1 is
    // false.
    static bool eval(const Expr &e, unsigned values)
    {
        switch (e.op) {
        case 't':
            return true;
        case 'v':
            return (values >> e.var) & 1U;
        case '!':
            return !eval(e.args[0], values);
        case '&':
            return eval(e.args[0], values) && eval(e.args[1], values);
        case '|':
            return eval(e.args[0], values) || eval(e.args[1], values);
        default:
            return eval(e.args[0], values) == eval(e.args[1], values);
        }
    }
    // Packs an atom's argument values into an index into its relation's row of facts. With vars
    // {2, 3} and values = 4, variable 2 is set and variable 3 is not, so the index is 1.
    static unsigned tuple(const std::vector<int> &vars, unsigned values)
    {
        unsigned t = 0;
        for (std::size_t k = 0; k < vars.size(); ++k) {
            t |= ((values >> vars[k]) & 1U) << k;
        }
        return t;
    }
    // Whether a query is reachable: the least fixpoint of the clauses.
    bool unsafe() const
    {
        // A relation with k arguments gets 2^k entries, one for each tuple. A relation without
        // arguments gets a single entry, its truth value.
        std::vector<std::vector<bool>> facts;
        for (int a : arity) {
            facts.emplace_back(1U << a, false);
        }
        // Facts only go from false to true, and there are at most 4 * 4 = 16 of them, so the loop
        // ends. A round without change has reached the fixpoint.
        for (bool changed = true; changed;) {
            changed = false;
            for (const Clause &c : clauses) {
                // For a clause without variables the bound is 1, so it is still tried once.
                for (unsigned v = 0; v < (1U << c.nvars); ++v) {
                    bool holds = eval(c.constraint, v);
                    for (const Atom &a : c.body) {
                        holds = holds && facts[a.rel][tuple(a.vars, v)];
                    }
                    if (!holds) {
                        continue;
                    }
                    if (c.head_rel < 0) {
                        // Whatever has been derived so far stays derivable, so a query that fires
                        // can end the search at once.
                        return true;
                    }
                    auto slot = facts[c.head_rel][tuple(c.head_vars, v)];
                    if (!slot) {
                        // The new fact is visible to the following clauses of the same round. That
                        // saves rounds but does not alter the fixpoint.
                        facts[c.head_rel][tuple(c.head_vars, v)] = true;
                        changed = true;
                    }
                }
            }
        }
        return false;
    }
    // Writes the prefix form that SMT-LIB expects. The two leaves return early because they have
    // no closing parenthesis.
    static void text(std::ostream &o, const Expr &e)
    {
        switch (e.op) {
        case 't':
            o << "true";
            return;
        case 'v':
            o << "v" << e.var;
            return;
        case '!':
            o << "(not ";
            break;
        case '&':
            o << "(and ";
            break;
        case '|':
            o << "(or ";
            break;
        default:
            o << "(= ";
            break;
        }
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            o << (i ? " " : "");
            text(o, e.args[i]);
        }
        o << ")";
    }
    // SMT-LIB writes a relation without arguments as a bare name, so this gives R0 in that case
    // and, for instance, (R1 v0 v1) otherwise.
    static void atom(std::ostream &o, int rel, const std::vector<int> &vars)
    {
        o << (vars.empty() ? "R" : "(R") << rel;
        for (int v : vars) {
            o << " v" << v;
        }
        o << (vars.empty() ? "" : ")");
    }
    std::string script() const
    {
        std::ostringstream o;
        o << "(set-logic HORN)\n";
        for (std::size_t r = 0; r < arity.size(); ++r) {
            o << "(declare-fun R" << r << " (";
            for (int k = 0; k < arity[r]; ++k) {
                o << (k ? " Bool" : "Bool");
            }
            o << ") Bool)\n";
        }
        for (const Clause &c : clauses) {
            o << "(assert ";
            // SMT-LIB does not allow an empty list of bound variables, so the quantifier is left
            // out when there are none.
            if (c.nvars > 0) {
                o << "(forall (";
                for (int v = 0; v < c.nvars; ++v) {
                    o << "(v" << v << " Bool)";
                }
                o << ") ";
            }
            o << "(=> (and ";
            // The constraint is written first even if it is just true, so the conjunction has at
            // least one member when there are no premises.
            text(o, c.constraint);
            for (const Atom &a : c.body) {
                o << " ";
                atom(o, a.rel, a.vars);
            }
            o << ") ";
            if (c.head_rel < 0) {
                o << "false";
            } else {
                atom(o, c.head_rel, c.head_vars);
            }
            // The closing parentheses must match the opening above: implication, quantifier and
            // assertion with variables, implication and assertion without.
            o << (c.nvars > 0 ? ")))\n" : "))\n");
        }
        return o.str();
    }
};

TEST(HornRandom, VerdictsMatchTheLeastFixpoint)
{
    int checked = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomHorn p(seed);
        const std::string script = p.script();
        const bool unsafe = p.unsafe();
        // The two levels compare a run without resolution to one with it, both against the
        // enumerated verdict.
        for (const char *level : {"0", "2"}) {
            Handle t;
            ASSERT_EQ(qsol_ic3_set_option(t.h, "horn.optimization_level", level), 0);
            if (qsol_ic3_read_model_string(t.h, script.c_str()) != 0) {
                // A refusal is accepted for nonlinear clauses only; any other reading error fails
                // the test with the script printed. Refused runs do not count as checked.
                ASSERT_STREQ(qsol_ic3_last_error(t.h), "non-unary clause found") << script;
                continue;
            }
            ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h) << "\n" << script;
            EXPECT_EQ(qsol_ic3_prove(t.h, 0), unsafe ? 1 : 0)
                << "seed " << seed << " level " << level << "\n" << script;
            ++checked;
        }
    }
    // Most problems are linear after resolution: the table is not vacuous.
    EXPECT_GT(checked, 200);
}

} // namespace
