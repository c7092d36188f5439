// The bit-vector solvers on their own: the front's choice, atoms that blast
// to a constant, interface equalities of the eager solver (encoded once,
// queued once with the newest reason), and the lazy solver: model values of
// terms it never blasted, interface equalities, backtracking, the bits it
// shares with the floating-point solver, proofs, statistics, logging and
// the operations of an embedding floating-point solver.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/bv/BVSolverInterface.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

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

// A combination whose shared bits have fixed values and atoms b0, b1, ...
// per told term.
class FixedCombination : public FpBvCombination {
public:
    explicit FixedCombination(TermManager &tm) : tm_(tm) {}
    void tell_interface_term(Term *t) override { told.push_back(t); }
    void retract_interface_term(Term *) override {}
    void get_bit_values(Term *t, std::vector<int> &out) override
    {
        out = values.count(t) ? values[t] : std::vector<int>{};
    }
    void get_bit_atoms(Term *t, std::vector<Term *> &out) override
    {
        out.clear();
        for (unsigned i = 0; i < values[t].size(); ++i) {
            out.push_back(get_bit_atom(t, i));
        }
    }
    Term *get_bit_atom(Term *t, unsigned i) override
    {
        Term *&a = atoms_[{t, i}];
        if (!a) {
            const std::string name = "bit" + std::to_string(t->get_id()) + "_" + std::to_string(i);
            a = tm_.make_constant(tm_.make_symbol(name, tm_.get_bool_type()));
        }
        return a;
    }
    void push() override {}
    void pop() override {}
    bool is_bit_variable(Term *) override { return false; }

    std::unordered_map<Term *, std::vector<int>> values;
    std::vector<Term *> told;

private:
    TermManager &tm_;
    std::map<std::pair<Term *, unsigned>, Term *> atoms_;
};

struct LazyWords : Words {
    Term *u, *v;
    LazyWords()
    {
        config.theory.bv.eager = false;
        u = tm.make_constant(tm.make_symbol("u", tm.get_bv_type(1)));
        v = tm.make_constant(tm.make_symbol("v", tm.get_bv_type(1)));
    }
    Term *ult(Term *a, Term *b) { return raw(tm.get_bv_ult_decl(a == u || a == v ? 1 : 4), {a, b}); }
};

// Interface equalities wait for the first interface term; equal constants
// are accepted as they are, different ones refuted with the equality's
// explanation. theory.bv.delay_propagated_eqs decides whether an equality
// joins the first inner search: u < v, u = v, v < u is refuted by u < v and
// the equality when it does, by the two atoms alone when it waits.
TEST(BvLazy, InterfaceEqualities)
{
    for (bool delay : {true, false}) {
        SCOPED_TRACE(delay ? "delayed" : "at once");
        LazyWords w;
        w.config.theory.bv.delay_propagated_eqs = delay;
        lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
        const TheoryLit why = make_theory_lit(w.p, false);
        s.new_level();
        EXPECT_TRUE(s.assume_equality(FixedEq(w.num(1), w.num(2), {why})));
        EXPECT_TRUE(s.check(false));
        Term *uv = w.ult(w.u, w.v), *vu = w.ult(w.v, w.u);
        s.tell_atom(uv);
        s.tell_atom(vu);
        s.add_interface_term(w.u);
        s.add_interface_term(w.v);
        EXPECT_TRUE(s.assume_equality(FixedEq(w.num(3), w.num(3), {why})));
        s.assume_literal(make_theory_lit(uv, false));
        EXPECT_TRUE(s.check(false));
        ASSERT_TRUE(s.assume_equality(FixedEq(w.u, w.v, {why})));
        s.assume_literal(make_theory_lit(vu, false));
        ASSERT_FALSE(s.check(false));
        std::vector<TheoryLit> conflict;
        s.get_conflict(conflict);
        std::sort(conflict.begin(), conflict.end());
        std::vector<TheoryLit> expected{make_theory_lit(uv, false), delay ? make_theory_lit(vu, false) : why};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(conflict, expected);
        // back to the first literal: the equality is forgotten
        s.cancel_until(0);
        s.new_level();
        s.assume_literal(make_theory_lit(uv, false));
        s.new_level();
        ASSERT_TRUE(s.assume_equality(FixedEq(w.u, w.v, {why})));
        EXPECT_FALSE(s.check(false));
        s.get_conflict(conflict);
        s.cancel_until(1);
        EXPECT_TRUE(s.check(false));
        // two different constants
        const TheoryLit why2 = make_theory_lit(w.q, true);
        EXPECT_FALSE(s.assume_equality(FixedEq(w.num(1), w.num(2), {why2})));
        EXPECT_FALSE(s.check(false));
        s.get_conflict(conflict);
        EXPECT_EQ(conflict, std::vector<TheoryLit>{why2});
        EXPECT_TRUE(s.check(false));
    }
}

// The same equality assumed at two levels: after the later one is
// cancelled, the earlier one still explains a conflict.
TEST(BvLazy, EqualityAssumedTwiceKeepsItsExplanation)
{
    for (bool delay : {true, false}) {
        LazyWords w;
        w.config.theory.bv.delay_propagated_eqs = delay;
        lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
        Term *uv = w.ult(w.u, w.v);
        s.tell_atom(uv);
        s.add_interface_term(w.u);
        s.add_interface_term(w.v);
        const TheoryLit why1 = make_theory_lit(w.p, false), why2 = make_theory_lit(w.q, false);
        s.new_level();
        s.assume_literal(make_theory_lit(uv, false));
        ASSERT_TRUE(s.assume_equality(FixedEq(w.u, w.v, {why1})));
        s.new_level();
        ASSERT_TRUE(s.assume_equality(FixedEq(w.u, w.v, {why2})));
        s.cancel_until(1);
        ASSERT_FALSE(s.check(false));
        std::vector<TheoryLit> conflict;
        s.get_conflict(conflict);
        std::sort(conflict.begin(), conflict.end());
        std::vector<TheoryLit> expected{make_theory_lit(uv, false), why1};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(conflict, expected) << (delay ? "delayed" : "at once");
    }
}

// An atom told twice survives one retraction; the interface flag leaves
// with the atom that was told last when the first interface term came.
TEST(BvLazy, RetoldAtomsAndTheInterfaceFlag)
{
    LazyWords w;
    lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
    Term *never = w.ult(w.x, w.x), *less = w.ult(w.x, w.y);
    s.tell_atom(never);
    s.tell_atom(never);
    s.retract_atom(never);
    s.new_level();
    s.assume_literal(make_theory_lit(never, false));
    EXPECT_FALSE(s.check(false));
    s.cancel_until(0);
    s.retract_atom(never);
    s.new_level();
    s.assume_literal(make_theory_lit(never, false));
    EXPECT_TRUE(s.check(false));
    s.cancel_until(0);

    s.tell_atom(less);
    s.add_interface_term(w.x);
    s.new_level();
    EXPECT_FALSE(s.assume_equality(FixedEq(w.num(1), w.num(2), {})));
    std::vector<TheoryLit> conflict;
    EXPECT_FALSE(s.check(false));
    s.get_conflict(conflict);
    s.cancel_until(0);
    s.retract_atom(less);
    s.new_level();
    EXPECT_TRUE(s.assume_equality(FixedEq(w.num(1), w.num(2), {})));
    EXPECT_TRUE(s.check(false));
}

// The bits of a term told by the combination are forced to the shared
// bits' values at every complete check, and a conflict names the shared
// bits it used; open shared bits leave the inner model free, and the
// solver reports its own bit values.
TEST(BvLazy, SharedBitsOfInterfaceTerms)
{
    for (int mode : {0, 1, 2}) {
        LazyWords w;
        w.config.theory.bv.bit_blast_mode = mode;
        lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
        FixedCombination comb(w.tm);
        s.set_combination(&comb);
        EXPECT_FALSE(s.has_interface_bits());
        comb.values[w.x] = {-1, -1, -1, -1};
        s.new_interface_term(w.x);
        EXPECT_TRUE(s.has_interface_bits());
        Term *small = w.ult(w.x, w.num(3));
        s.tell_atom(small);
        s.new_level();
        s.assume_literal(make_theory_lit(small, false));
        ASSERT_TRUE(s.check(false));
        std::vector<int> bits;
        s.get_bit_values(w.x, bits);
        ASSERT_EQ(bits.size(), 4u);
        EXPECT_EQ(bits[2] + bits[3], 0) << "x < 3";
        // x = 0b0101 on the shared bits: bit 2 alone contradicts x < 3
        comb.values[w.x] = {1, 0, 1, 0};
        ASSERT_FALSE(s.check(false));
        std::vector<TheoryLit> conflict;
        s.get_conflict(conflict);
        EXPECT_NE(std::find(conflict.begin(), conflict.end(), make_theory_lit(small, false)), conflict.end());
        EXPECT_NE(std::find(conflict.begin(), conflict.end(), make_theory_lit(comb.get_bit_atom(w.x, 2), false)),
                  conflict.end());
        for (TheoryLit l : conflict) {
            EXPECT_TRUE(l == make_theory_lit(small, false) || theory_lit_atom(l)->get_type() == w.tm.get_bool_type());
        }
        EXPECT_EQ(conflict.size(), 2u) << "only the bit that matters";
        // x = 0b1111 and x = 0b0111 against 3 < x: the conflict names no bit
        // that the refutation does not need
        Term *large = w.ult(w.num(3), w.x);
        s.tell_atom(large);
        s.cancel_until(0);
        s.new_level();
        s.assume_literal(make_theory_lit(large, true));
        for (const std::vector<int> &value : {std::vector<int>{1, 1, 1, 1}, std::vector<int>{1, 1, 1, 0}}) {
            comb.values[w.x] = value;
            ASSERT_FALSE(s.check(false));
            s.get_conflict(conflict);
            EXPECT_EQ(conflict.size(), 2u) << "one high bit contradicts x <= 3";
        }
        s.cancel_until(0);
        s.new_level();
        s.assume_literal(make_theory_lit(small, false));
        comb.values[w.x] = {0, 1, 0, 0};
        EXPECT_TRUE(s.check(false));
        s.get_bit_values(w.x, bits);
        EXPECT_EQ(bits, (std::vector<int>{0, 1, 0, 0}));
    }
}

// With proofs on, a conflict has one proof (handed out once), exported as
// one "bv-conflict" node over its literals' leaves, the same node when
// exported again. Statistics name the inner engine's counters in order;
// the clause count grows only by clauses that reach the inner engine.
TEST(BvLazy, ProofsAndStatistics)
{
    LazyWords w;
    w.config.proof_generation = true;
    lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
    Term *xy = w.ult(w.x, w.y), *yx = w.ult(w.y, w.x);
    s.tell_atom(xy);
    s.tell_atom(yx);
    s.new_level();
    s.assume_literal(make_theory_lit(xy, false));
    s.assume_literal(make_theory_lit(yx, false));
    ASSERT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    proof::Proof *p = s.conflict_proof();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.conflict_proof(), nullptr);
    ASSERT_NE(dynamic_cast<lazy::BvProof *>(p), nullptr);
    EXPECT_EQ(static_cast<lazy::BvProof *>(p)->literals(), conflict);
    DpllSolver dpll(&w.config.dpll, &w.tm);
    {
        ProofManager pm(&w.tm, &dpll, nullptr, nullptr);
        ProofNode *n = s.export_proof(pm, p);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name(), "bv-conflict");
        ASSERT_EQ(n->arity(), conflict.size());
        EXPECT_EQ(n->child(0)->term(), theory_lit_atom(conflict[0]));
        EXPECT_EQ(s.export_proof(pm, p), n);
    }
    proof::release(p);

    StatPairList stats = s.statistics();
    std::vector<std::string> names;
    for (auto &[name, value] : stats) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"num sat vars", "num sat clauses", "dpll restarts", "dpll decisions",
                                               "dpll propagations", "dpll conflicts"}));
    const std::string clauses = stats[1].second;
    s.add_permanent_constraint(w.tm.make_true());
    EXPECT_EQ(s.statistics()[1].second, clauses);
    s.add_permanent_constraint(make_theory_lit(xy, true));
    EXPECT_EQ(s.statistics()[1].second, std::to_string(std::stoi(clauses) + 1));
}

// Embedded in a floating-point solver: Boolean connectives are atoms (and
// not alien), permanent constraints hold in every check, and the log lines
// carry the embedding solver's section and prefix.
TEST(BvLazy, EmbeddedOperationsAndLogLines)
{
    LazyWords w;
    lazy::LazyBVSolverInterface s(&w.config.theory.bv, &w.tm);
    Term *conj = w.tm.make_and(w.p, w.q);
    EXPECT_FALSE(s.tell_atom(conj).owned);
    EXPECT_TRUE(s.detect_alien(conj));
    std::ostringstream out;
    LogStream log;
    log.set_output(out);
    log.verbosity = 4;
    log.enable_section("FP");
    s.set_logger_with_section(&log, "FP");
    s.set_embedded(true);
    EXPECT_FALSE(s.detect_alien(conj));
    EXPECT_TRUE(s.tell_atom(conj).owned);
    s.add_permanent_constraint(make_theory_lit(w.p, true));
    s.new_level();
    s.assume_literal(make_theory_lit(conj, false));
    EXPECT_FALSE(s.check(false));
    const std::string text = out.str();
    for (const char *line : {"FP - tell_atom: ", "FP - creating new level: ", "FP - Assumming: (",
                             "FP - Checking theory, approximation:false", "FP - Found conflict"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(text.find("BV - "), std::string::npos);
}

} // namespace
} // namespace qsol::bv
