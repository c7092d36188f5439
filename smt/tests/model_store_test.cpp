// The model store: Boolean atoms take the engine's values, eliminated terms
// their replacement's value through the rewrite trail (newest step first),
// missing values are completed consistently, the representatives of the
// model e-graph are the terms values are computed from, and the models of
// solved scripts satisfy their assertions when evaluated independently.
#include "smt/model/ModelRootSelector.h"
#include "smt/model/ModelStore.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/model_check.h"
#include "smt/tests/model_support.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace qsol {
namespace {

struct Replace : RewriteStep {
    Term *term, *replacement;
    int *undone;
    Replace(Term *t, Term *r, int *u) : term(t), replacement(r), undone(u) {}
    void undo() override { ++*undone; }
    Term *get_term() override { return term; }
    Term *get_replacement() override { return replacement; }
    bool is_inverse() override { return false; }
};

struct ModelStoreTest : ::testing::Test {
    TermManager tm;
    Configuration config;
    DpllSolver dpll{&config.dpll, &tm};
    Term *constant(const char *n, Type *t) { return tm.make_constant(tm.make_symbol(n, t)); }
    Term *boolean(const char *n) { return constant(n, tm.get_bool_type()); }
    Term *integer(const char *n) { return constant(n, tm.get_int_type()); }
    Term *apply(Decl *f, TermList args) { return tm.make_uninterpreted_function(f, args); }
    Decl *function(const char *n, TypeList args, Type *result)
    {
        return tm.make_symbol(n, tm.get_function_type(args, result));
    }
};

TEST_F(ModelStoreTest, ValuesFromTheEngineTheTrailAndCompletion)
{
    Term *p = boolean("p"), *q = boolean("q"), *r = boolean("r");
    int vp;
    dpll.var_of_term(p, vp);
    dpll.set_var_flag(vp, true);
    std::vector<int> unit{mk_lit(vp, false)};
    dpll.add_clause(unit, false, false);
    ASSERT_TRUE(dpll.solve({}));

    RewriteTrail trail;
    int undone = 0;
    // q was replaced by r, then r by not(p): replayed newest first.
    trail.add_step(new Replace(q, r, &undone));
    trail.add_step(new Replace(r, tm.make_not(p), &undone));
    ModelStore store(&tm, &trail, nullptr, &dpll);
    Term *x = integer("x"), *y = integer("y");
    Decl *f = function("f", {tm.get_int_type()}, tm.get_int_type());
    Term *eq = tm.make_equal(apply(f, {x}), apply(f, {y}));
    store.add_assertion(tm.make_and(p, tm.make_or(q, tm.make_not(r))));
    store.add_assertion(eq);
    store.build_model();
    EXPECT_EQ(store.get_value(p), tm.make_true());
    EXPECT_EQ(store.get_value(r), tm.make_false());
    EXPECT_EQ(store.get_value(q), tm.make_false());
    // x and y are both completed with 0, so f(x) = f(y) holds.
    EXPECT_EQ(store.get_value(x), tm.make_int_number(0));
    EXPECT_EQ(store.get_value(eq), tm.make_true());
    EXPECT_TRUE(store.check_model());
    // A Boolean-only model lists the Boolean constants of the assertions.
    std::vector<Term *> listed;
    for (auto it = store.begin(); it != store.end(); ++it) {
        listed.push_back(it->first);
    }
    std::vector<Term *> expected{p, q, r};
    std::sort(expected.begin(), expected.end(), [](Term *a, Term *b) { return a->id < b->id; });
    EXPECT_EQ(listed, expected);

    trail.push_backtrack_point();
    trail.add_step(new Replace(x, y, &undone));
    trail.pop_backtrack_point();
    EXPECT_EQ(undone, 1);
}

// Merging two classes in an e-graph steered by the model's selector.
struct RootCase {
    const char *name;
    // Builds the two sides (with any merges that make the classes) and
    // returns the term expected to represent the merged class.
    std::function<Term *(ModelStoreTest &, euf::Solver &, Term *&, Term *&)> make;
};

void merge(euf::Solver &g, Term *a, Term *b)
{
    Term *e = g.term_manager().make_equal(a, b);
    g.add_atom(e);
    ASSERT_TRUE(g.assert_literal(euf::make_lit(e, false)));
}

TEST_F(ModelStoreTest, RepresentativesAreTheTermsValuesComeFrom)
{
    Type *Int = tm.get_int_type();
    Decl *f = function("f", {Int}, Int), *g = function("g", {Int}, Int), *h = function("h", {Int, Int}, Int);
    std::vector<RootCase> cases = {
        {"a numeral wins over a larger class",
         [&](ModelStoreTest &, euf::Solver &eg, Term *&a, Term *&b) {
             a = integer("x");
             merge(eg, a, integer("x1"));
             merge(eg, a, integer("x2"));
             b = tm.make_int_number(3);
             return b;
         }},
        {"a term contained in the other",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             a = apply(g, {apply(f, {integer("x")})});
             b = apply(f, {integer("x")});
             return b;
         }},
        {"an interpreted term that contains the other loses to it",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             a = tm.make_plus(apply(f, {integer("y")}), tm.make_int_number(1));
             b = integer("y");
             return b;
         }},
        {"an interpreted term wins over an uninterpreted one",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             a = integer("z");
             b = tm.make_plus(apply(f, {integer("y")}), tm.make_int_number(1));
             return b;
         }},
        {"an application wins over an if-then-else",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             a = tm.make_term_ite(boolean("c"), integer("u"), integer("v"));
             b = apply(h, {integer("u"), integer("v")});
             return b;
         }},
        {"the smaller term",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             a = apply(h, {integer("u"), integer("v")});
             b = apply(f, {integer("w")});
             return b;
         }},
        {"the abstract value declared first",
         [&](ModelStoreTest &, euf::Solver &, Term *&a, Term *&b) {
             Type *U = tm.get_type_by_name("U", false);
             b = constant("@7", U);
             a = constant("@2", U);
             return b;
         }},
    };
    for (RootCase &c : cases) {
        SCOPED_TRACE(c.name);
        euf::Solver eg(tm);
        ModelRootSelector selector(&tm, &eg);
        eg.set_root_selector(&selector);
        Term *a = nullptr, *b = nullptr;
        Term *want = c.make(*this, eg, a, b);
        eg.add_term(a);
        eg.add_term(b);
        merge(eg, a, b);
        EXPECT_EQ(eg.find(a), want) << term_repr(eg.find(a));
        EXPECT_EQ(eg.find(b), want);
    }
    // Two equalities of one type are ordered by their first differing
    // argument.
    euf::Solver eg(tm);
    ModelRootSelector selector(&tm, &eg);
    Term *x = integer("x");
    EXPECT_TRUE(selector.prefer(tm.make_equal(x, tm.make_int_number(3)), tm.make_equal(x, integer("y"))));
    EXPECT_FALSE(selector.prefer(tm.make_equal(x, integer("y")), tm.make_equal(x, tm.make_int_number(3))));
    // Occurrence looks through the classes of the arguments.
    Term *fy = apply(f, {integer("y")});
    eg.set_root_selector(&selector);
    merge(eg, integer("y"), integer("t"));
    std::uint8_t cache = ModelRootSelector::Unknown;
    EXPECT_TRUE(selector.occurs(eg.find(integer("y")), fy, cache));
    EXPECT_EQ(cache, 1);
    EXPECT_EQ(selector.term_size(apply(h, {fy, fy})), 5u);
}

// A store over a theory with the given values.
struct TheoryStore : ModelStoreTest {
    testing::TableTheory theory;
    RewriteTrail trail;
    ModelStore store{&tm, &trail, nullptr, &dpll, &theory};
};

TEST_F(TheoryStore, CompletionGivesFreshDistinctValuesAndKeepsThem)
{
    Type *U = tm.get_type_by_name("U", false);
    Term *a = constant("a", U), *b = constant("b", U), *c = constant("c", U);
    store.add_assertion(tm.make_not(tm.make_equal(a, b)));
    store.add_assertion(tm.make_equal(b, c));
    // b = c is an eliminated equality: c takes b's value.
    int undone = 0;
    trail.add_step(new Replace(c, b, &undone));
    store.build_model();
    Term *va = store.get_value(a), *vb = store.get_value(b);
    EXPECT_NE(va, vb);
    EXPECT_EQ(store.get_value(c), vb);
    EXPECT_EQ(va->get_decl()->get_name()[0], '@');
    EXPECT_TRUE(store.check_model());
    // Two abstract values are equal exactly when they are the same.
    EXPECT_EQ(store.get_value(tm.make_equal(a, b)), tm.make_false());
    EXPECT_EQ(store.get_value(tm.make_equal(c, b)), tm.make_true());
    // A second query answers the same value, even after the model grew.
    Term *d = constant("d", U);
    store.get_value(d);
    EXPECT_EQ(store.get_value(a), va);
}

TEST_F(TheoryStore, FreshValuesSkipTakenNamesAndArraysShareOneConstant)
{
    store.build_model();
    Type *U = tm.get_type_by_name("U", false);
    Term *a = constant("a", U), *b = constant("b", U), *c = constant("c", U);
    // "@1" already stands in the model: the fresh values are @0, then @2.
    store.egraph().add_term(constant("@1", U));
    int next = store.assign_value(a, 0, true);
    EXPECT_EQ(store.egraph().find(a), constant("@0", U));
    next = store.assign_value(b, next, true);
    EXPECT_EQ(store.egraph().find(b), constant("@2", U));
    // without distinct a value may be shared
    store.assign_value(c, 0, false);
    EXPECT_EQ(store.egraph().find(c), constant("@0", U));
    // a Boolean constant nobody valued evaluates to itself
    Term *p = boolean("p");
    EXPECT_EQ(store.normalize(p), p);
    // every array of a type is completed with the same constant array
    Type *A = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
    Term *m = constant("m", A), *n = constant("n", A);
    Term *vm = store.get_value(m), *vn = store.get_value(n);
    EXPECT_EQ(vm, vn);
    EXPECT_TRUE(store.is_model_value(vm)) << term_repr(vm);
}

TEST_F(TheoryStore, TheoryValuesFoldThroughOperatorsAndFunctions)
{
    Type *Int = tm.get_int_type();
    Term *x = integer("x"), *y = integer("y");
    Decl *f = function("f", {Int}, Int);
    Term *fx = apply(f, {x}), *fy = apply(f, {y});
    // x and y take 1 from the theory; f(x) takes 5: f(y) follows by
    // congruence, f(x) + 1 by folding.
    theory.values = {{x, tm.make_int_number(1)}, {y, tm.make_int_number(1)}, {fx, tm.make_int_number(5)}};
    Term *atom = tm.make_equal(tm.make_plus(fy, tm.make_int_number(1)), tm.make_int_number(6));
    int v;
    dpll.var_of_term(atom, v);
    dpll.set_var_flag(v, true);
    std::vector<int> unit{mk_lit(v, false)};
    dpll.add_clause(unit, false, false);
    Term *fx_atom = tm.make_equal(fx, x);
    int w;
    dpll.var_of_term(fx_atom, w);
    dpll.set_var_flag(w, true);
    ASSERT_TRUE(dpll.solve({}));
    store.add_assertion(atom);
    store.build_model();
    EXPECT_EQ(store.get_value(fy), tm.make_int_number(5));
    EXPECT_TRUE(store.check_model());
    // f(1) is listed once although f(x) and f(y) both occur.
    std::vector<std::pair<Term *, Term *>> listed(store.begin(), store.end());
    int f_entries = 0;
    for (auto &[t, value] : listed) {
        if (t->get_decl() == f) {
            ++f_entries;
            EXPECT_EQ(t, apply(f, {tm.make_int_number(1)}));
            EXPECT_EQ(value, tm.make_int_number(5));
        }
    }
    EXPECT_EQ(f_entries, 1);
}

TEST_F(TheoryStore, ValuesThatContradictTheModelAreRefused)
{
    Type *bv1 = tm.get_bv_type(1);
    Term *u = constant("u", bv1), *k = constant("k", bv1);
    store.build_model();
    // k must differ from both values of its type.
    store.assign_value(u, tm.make_bv_number(Number(0L), 1));
    store.assert_in_egraph(tm.make_equal(k, tm.make_bv_number(Number(1L), 1)), false);
    store.assert_in_egraph(tm.make_equal(k, u), false);
    try {
        store.assign_value(k, 0, true);
        ADD_FAILURE() << "a value was found";
    } catch (const ModelStore::error &e) {
        EXPECT_EQ(e.message().rfind("Impossible to assign a concrete model value to ", 0), 0u) << e.message();
    }
    EXPECT_THROW(store.assign_value(u, tm.make_bv_number(Number(1L), 1)), ModelStore::error);
    // An empty store: every assertion holds, the iteration is empty.
    ModelStore empty(&tm, nullptr, nullptr, &dpll, &theory);
    EXPECT_TRUE(empty.check_model());
    EXPECT_EQ(empty.begin(), empty.end());
}

// Scripts solved with models on: the model store's check passes and an
// independent evaluation of every assertion agrees.
TEST(ModelsOfScripts, SatisfyTheirAssertions)
{
    const char *scripts[] = {
        // congruence over an uninterpreted sort
        "(declare-sort U 0)(declare-fun f (U) U)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
        "(assert (= (f a) b))(assert (not (= a b)))(assert (= (f b) c))(assert (distinct a c))",
        // functions over integers meet arithmetic
        "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)"
        "(assert (= (f x) (+ y 3)))(assert (> y 2))(assert (= x (f y)))(assert (not (= x y)))",
        // predicates under if-then-else
        "(declare-fun p (Int Int) Bool)(declare-fun v () Int)(declare-fun w () Int)"
        "(assert (= (ite (p v w) 1 0) (ite (p (+ w 0) v) 1 0)))(assert (= v w))(assert (p v v))",
        // an equality eliminated by preprocessing and a function over it
        "(declare-sort S 0)(declare-fun g (S S) S)(declare-fun s () S)(declare-fun t () S)(declare-fun r () S)"
        "(assert (= s t))(assert (= (g s t) r))(assert (not (= r s)))(assert (= (g t s) (g r r)))",
        // Booleans, reals and a function
        "(declare-fun h (Real) Real)(declare-fun q () Bool)(declare-fun z () Real)"
        "(assert (or q (> (h z) 1.5)))(assert (not q))(assert (< z (h z)))",
    };
    for (const char *text : scripts) {
        SCOPED_TRACE(text);
        Configuration config;
        config.model_generation = true;
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        ASSERT_EQ(testing::run_script(env, std::string(text) + "(check-sat)"), "sat\n");
        ASSERT_NO_THROW(env.model_begin());
        EXPECT_EQ(testing::first_false_assertion(env), "");
    }
}

} // namespace
} // namespace qsol
