// The model store: Boolean atoms take the engine's values, eliminated terms
// their replacement's value through the rewrite trail (newest step first),
// missing values are completed consistently, and the trail undoes its steps
// when popped.
#include "smt/model/ModelStore.h"

#include <gtest/gtest.h>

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
    Term *boolean(const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
    Term *integer(const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); }
};

TEST_F(ModelStoreTest, ValuesFromTheEngineTheTrailAndCompletion)
{
    Term *p = boolean("p"), *q = boolean("q"), *r = boolean("r");
    int vp;
    dpll.var_of_term(p, vp);
    std::vector<int> unit{mk_lit(vp, false)};
    dpll.add_clause(unit, false, false);
    ASSERT_TRUE(dpll.solve({}));

    RewriteTrail trail;
    int undone = 0;
    // q was replaced by r, then r by not(p): replayed newest first.
    trail.add_step(new Replace(q, r, &undone));
    trail.add_step(new Replace(r, tm.make_not(p), &undone));
    ModelStore store(&tm, &trail, &dpll, nullptr);
    Term *x = integer("x"), *y = integer("y");
    Decl *f = tm.make_symbol("f", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
    TermList fx{x}, fy{y};
    Term *eq = tm.make_equal(tm.make_uninterpreted_function(f, fx), tm.make_uninterpreted_function(f, fy));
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
    // The constants of the assertions, by increasing identifier.
    std::vector<Term *> listed;
    for (auto it = store.begin(); it != store.end(); ++it) {
        listed.push_back(it->first);
    }
    std::vector<Term *> expected{p, q, r, x, y};
    std::sort(expected.begin(), expected.end(), [](Term *a, Term *b) { return a->id < b->id; });
    EXPECT_EQ(listed, expected);

    trail.push_backtrack_point();
    trail.add_step(new Replace(x, y, &undone));
    trail.pop_backtrack_point();
    EXPECT_EQ(undone, 1);
}

} // namespace
} // namespace qsol
