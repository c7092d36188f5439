// The bit-vector solvers on their own: the front's choice, atoms that blast
// to a constant, interface equalities of the eager solver (encoded once,
// queued once with the newest reason), and model values of the lazy solver
// for terms it never blasted.
#include "smt/dpll/DpllSolver.h"
#include "smt/env/Configuration.h"
#include "smt/theory/bv/BVSolverInterface.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"

#include <gtest/gtest.h>

namespace qsol::bv {
namespace {

struct Words {
    Configuration config;
    TermManager tm;
    Term *x, *y, *p, *q;
    Words()
    {
        x = word("x");
        y = word("y");
        p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    }
    Term *word(const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(4))); }
    Term *num(long v) { return tm.make_bv_number(Number(v), 4); }
    Term *raw(Decl *d, std::vector<Term *> args)
    {
        TermList list(args.begin(), args.end());
        return tm.make_raw_term(d, list);
    }
};

// An interface equality that explains itself by a fixed list.
class FixedEq : public TheoryEq {
public:
    FixedEq(Term *a, Term *b, std::vector<TheoryLit> why) : TheoryEq(a, b), why_(std::move(why)) {}
    bool explain(std::vector<TheoryLit> &out, proof::Proof **) const override
    {
        out = why_;
        return true;
    }
    TheoryEq *clone() const override { return new FixedEq(lhs(), rhs(), why_); }

private:
    std::vector<TheoryLit> why_;
};

TEST(BvFront, BuildsTheSolverTheOptionsChoose)
{
    Words w;
    DpllSolver dpll(&w.config.dpll, &w.tm);
    for (bool eager : {true, false}) {
        w.config.theory.bv.eager = eager;
        BVSolverInterface front(&w.config.theory.bv, &w.tm, &dpll);
        EXPECT_EQ(front.name(), "bv");
        EXPECT_FALSE(front.is_euf());
        TheorySolver *inner = &front.inner();
        EXPECT_EQ(dynamic_cast<eager::EagerBVSolverInterface *>(inner) != nullptr, eager);
        EXPECT_EQ(dynamic_cast<lazy::LazyBVSolverInterface *>(inner) != nullptr, !eager);
    }
}

// An atom that blasts to false is taken; the eager solver hands its
// negation back once as a unit lemma, the lazy one makes no lemmas and
// finds the atom false alone at a complete check. Atoms of other theories
// are not taken.
TEST(BvSolvers, ConstantAtomsAreRefutedAlone)
{
    for (bool eager : {true, false}) {
        for (int mode : {0, 1, 2}) {
            Words w;
            w.config.theory.bv.eager = eager;
            w.config.theory.bv.bit_blast_mode = mode;
            DpllSolver dpll(&w.config.dpll, &w.tm);
            BVSolverInterface s(&w.config.theory.bv, &w.tm, &dpll);
            Term *never = w.raw(w.tm.get_bv_ult_decl(4), {w.x, w.x});
            if (eager) {
                int var = -1;
                dpll.var_of_term(never, var);
            }
            TellAtomResult r = s.tell_atom(never);
            EXPECT_TRUE(r.owned && r.wants_assignments);
            EXPECT_FALSE(s.tell_atom(w.tm.make_and(w.p, w.q)).owned);
            if (eager) {
                ASSERT_TRUE(s.has_pending());
                std::vector<TheoryLit> lemma;
                s.get_lemmas(lemma);
                EXPECT_EQ(lemma, std::vector<TheoryLit>{make_theory_lit(never, true)});
                EXPECT_FALSE(s.has_pending());
                continue;
            }
            EXPECT_FALSE(s.has_pending());
            s.new_level();
            s.assume_literal(make_theory_lit(never, false));
            EXPECT_TRUE(s.check(true));
            ASSERT_FALSE(s.check(false));
            std::vector<TheoryLit> conflict;
            s.get_conflict(conflict);
            EXPECT_EQ(conflict, std::vector<TheoryLit>{make_theory_lit(never, false)});
            s.cancel_until(0);
            s.new_level();
            s.assume_literal(make_theory_lit(never, true));
            EXPECT_TRUE(s.check(false));
        }
    }
}

// The fault mended: an interface equality assumed again before its
// constant was propagated keeps one queue entry, whose reason is the
// newest equality; after a backtrack the constant is propagated again
// without a second encoding.
TEST(BvEager, ReassumedEqualityKeepsItsReason)
{
    for (int mode : {0, 1}) {
        Words w;
        w.config.theory.bv.bit_blast_mode = mode;
        DpllSolver dpll(&w.config.dpll, &w.tm);
        eager::EagerBVSolverInterface s(&w.config.theory.bv, &w.tm, &dpll);
        s.add_interface_term(w.x);
        s.add_interface_term(w.y);
        const TheoryLit why1 = make_theory_lit(w.p, false), why2 = make_theory_lit(w.q, true);
        s.new_level();
        ASSERT_TRUE(s.assume_equality(FixedEq(w.x, w.y, {why1})));
        const int vars = dpll.num_vars();
        ASSERT_TRUE(s.assume_equality(FixedEq(w.x, w.y, {why2})));
        EXPECT_EQ(dpll.num_vars(), vars);
        TheoryLit g = s.next_implied();
        ASSERT_NE(g, 0u);
        EXPECT_EQ(s.next_implied(), 0u);
        std::vector<TheoryLit> out;
        ASSERT_TRUE(s.explain(g, true, out));
        EXPECT_EQ(out, std::vector<TheoryLit>{why2});
        s.cancel_until(0);
        s.new_level();
        ASSERT_TRUE(s.assume_equality(FixedEq(w.x, w.y, {why1})));
        EXPECT_EQ(dpll.num_vars(), vars);
        EXPECT_EQ(s.next_implied(), g);
        ASSERT_TRUE(s.explain(g, true, out));
        EXPECT_EQ(out, std::vector<TheoryLit>{why1});
        // delayed explanations are refused when the engine does not need them
        EXPECT_FALSE(s.explain(g, false, out));
    }
}

// The fault mended: the lazy solver's value of an if-then-else it never
// blasted is the value of the branch its condition takes, and an
// application of another theory stands for itself, never for 0.
TEST(BvLazy, ValuesOfUnblastedTerms)
{
    for (int mode : {0, 1, 2}) {
        Words w;
        w.config.theory.bv.eager = false;
        w.config.theory.bv.bit_blast_mode = mode;
        lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
        Term *x3 = w.tm.make_equal(w.x, w.num(3));
        Term *y5 = w.tm.make_equal(w.y, w.num(5));
        Term *less = w.raw(w.tm.get_bv_ult_decl(4), {w.x, w.y});
        for (Term *a : {x3, y5, less}) {
            s.tell_atom(a);
        }
        s.new_level();
        for (Term *a : {x3, y5, less}) {
            s.assume_literal(make_theory_lit(a, false));
        }
        ASSERT_TRUE(s.check(false));
        Term *ite = w.tm.make_term_ite(less, w.x, w.y);
        EXPECT_EQ(s.model_value(ite), w.num(3));
        EXPECT_EQ(s.model_value(w.tm.make_bv_add(ite, w.num(1))), w.num(4));
        Decl *f = w.tm.make_symbol("f", w.tm.get_function_type({w.tm.get_bv_type(4)}, w.tm.get_bv_type(4)));
        TermList args{w.x};
        Term *fx = w.tm.make_uninterpreted_function(f, args);
        EXPECT_EQ(s.value_of(fx), nullptr);
        Term *sum = w.tm.make_bv_add(fx, w.num(1));
        EXPECT_EQ(s.model_value(sum), nullptr);
        Term *rebuilt = s.value_of(sum);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_FALSE(w.tm.term_is_number(rebuilt->get_decl()));
    }
}

} // namespace
} // namespace qsol::bv
