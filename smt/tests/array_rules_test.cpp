// The array rules of preprocessing: the listed rewrites on small terms, the
// registration order, and random terms whose normal form takes the same
// value as the term under random array values (an independent evaluator
// over finite maps).
#include "smt/preprocess/ArrayRules.h"
#include "smt/preprocess/ContradictionRule.h"
#include "smt/terms/StdTermSimplifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>

namespace qsol {
namespace {

// Tests the array rewrites in two ways: single rules applied to small terms with a known result,
// and the whole normalizer applied to random terms whose value must not change. The term manager
// passes new terms through a simplifier hook, so inputs that have to keep their shape are built
// inside plain, which turns the hook off meanwhile. Results are compared as pointers, which relies
// on the manager returning the same term for the same structure. The random test instead evaluates
// both terms with Evaluator, which shares no code with the rules.
struct ArrayRules : ::testing::Test {
    // Members are initialized in the order they are declared: the manager has to come first, then
    // the types, then the constants that use them.
    TermManager tm;
    StdTermSimplifier simp{tm};
    Type *ints = tm.get_int_type();
    Type *arr = tm.get_array_type(ints, ints);
    Term *a = var("a", arr), *b = var("b", arr);
    Term *i = var("i", ints), *j = var("j", ints), *k = var("k", ints);
    Term *x = var("x", ints), *y = var("y", ints), *z = var("z", ints);
    Term *c = var("c", tm.get_bool_type());
    Decl *f = tm.make_symbol("f", tm.get_function_type({arr}, ints));

    ArrayRules()
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
    Term *var(const std::string &name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *n(long v) { return tm.make_int_number(v); }
    Term *rd(Term *arr_term, Term *index) { return tm.make_array_read(arr_term, index); }
    Term *wr(Term *arr_term, Term *index, Term *v) { return tm.make_array_write(arr_term, index, v); }
    Term *app(Term *arg)
    {
        TermList args{arg};
        return tm.make_uninterpreted_function(f, args);
    }
    // Built as written, without the simplifier.
    Term *plain(const std::function<Term *()> &make)
    {
        // The hook is always on when this returns, so calls must not be nested: an inner one would
        // switch it back on for the rest of the outer make.
        tm.set_hook_enabled(false);
        Term *t = make();
        tm.set_hook_enabled(true);
        return t;
    }
    // The rule's rewrite of t, or null when it declines.
    Term *rewrite(TermNormalizer::norm_fun &rule, Term *t)
    {
        Term *out = nullptr;
        // The output is used only if the rule reports a rewrite; a declined rule gives null, which
        // the tests compare against.
        return rule.apply(tm, t, out) ? out : nullptr;
    }
};

TEST_F(ArrayRules, ReadsHitSkipOrExpand)
{
    RewriteTrail trail;
    RewriteRule_array_read rule(&trail);
    EXPECT_EQ(rule.name(), "(select (store a i v) ...) >> (select a i)");

    // The outer write is at 2 and the read at 1, so that write is skipped; the inner write at 1 is
    // hit and yields x.
    Term *hit = plain([&] { return rd(wr(wr(a, n(1), x), n(2), y), n(1)); });
    EXPECT_EQ(rewrite(rule, hit), x);
    ASSERT_EQ(trail.steps().size(), 1u);
    EXPECT_EQ(trail.steps()[0]->get_term(), hit);
    EXPECT_EQ(trail.steps()[0]->get_replacement(), x);
    EXPECT_FALSE(trail.steps()[0]->is_inverse());

    // Undecided index, no numeral index: left alone.
    Term *undecided = plain([&] { return rd(wr(a, k, x), j); });
    EXPECT_EQ(rewrite(rule, undecided), nullptr);
    // The count stays at one: a declined rewrite must leave no step in the trail.
    EXPECT_EQ(trail.steps().size(), 1u);

    // The index 3 is a numeral and j is open, so the read becomes a case split on j = 3.
    Term *expand = plain([&] { return rd(wr(a, n(3), x), j); });
    EXPECT_EQ(rewrite(rule, expand), tm.make_term_ite(tm.make_equal(j, n(3)), x, rd(a, j)));

    // The read moves into both branches of the ite. Only the first one has a write to expand; the
    // other becomes a plain read of b.
    Term *through_ite = plain([&] { return rd(tm.make_term_ite(c, wr(a, n(1), x), b), j); });
    EXPECT_EQ(rewrite(rule, through_ite),
              tm.make_term_ite(c, tm.make_term_ite(tm.make_equal(j, n(1)), x, rd(a, j)), rd(b, j)));
    // The second branch writes at k, which is neither decided against j nor a numeral. That blocks
    // the whole rewrite, although the first branch alone could be expanded.
    Term *blocked = plain([&] { return rd(tm.make_term_ite(c, wr(a, n(1), x), wr(b, k, y)), j); });
    EXPECT_EQ(rewrite(rule, blocked), nullptr);

    // Arrays of arrays: the hit is the written array.
    Type *outer = tm.get_array_type(ints, arr);
    Term *m = var("m", outer);
    Term *nested = plain([&] { return rd(wr(m, n(2), a), n(2)); });
    EXPECT_EQ(rewrite(rule, nested), a);

    // Without a trail the rule still rewrites.
    RewriteRule_array_read quiet;
    EXPECT_EQ(rewrite(quiet, hit), x);
}

TEST_F(ArrayRules, OverwrittenWritesAreDropped)
{
    RewriteRule_array_write_uf uf;
    // The first write at 1 is hidden by the last one at the same index, whatever lies between
    // them, and the write at 2 has to survive.
    Term *chain = plain([&] { return wr(wr(wr(a, n(1), x), n(2), y), n(1), z); });
    Term *g = plain([&] { return app(chain); });
    Term *want = plain([&] { return app(wr(wr(a, n(2), y), n(1), z)); });
    EXPECT_EQ(rewrite(uf, g), want);
    EXPECT_EQ(uf.normalize_write_chain(tm, wr(wr(a, n(2), y), n(1), z)), wr(wr(a, n(2), y), n(1), z));
    // No write argument, or no overwritten write: declined.
    EXPECT_EQ(rewrite(uf, app(a)), nullptr);
    // i and j may or may not be equal, so neither write is known to be hidden.
    EXPECT_EQ(rewrite(uf, plain([&] { return app(wr(wr(a, i, x), j, y)); })), nullptr);

    RewriteRule_array_write_eq eq;
    EXPECT_EQ(eq.type_class(), 3u);
    // Over the same array and index the two sides can differ only in the written value, so the
    // equality reduces to x = y.
    EXPECT_EQ(rewrite(eq, plain([&] { return tm.make_equal(wr(a, i, x), wr(a, i, y)); })), tm.make_equal(x, y));
    // With different arrays underneath, equal values at i would not be enough, as a and b may
    // differ elsewhere.
    EXPECT_EQ(rewrite(eq, plain([&] { return tm.make_equal(wr(a, i, x), wr(b, i, y)); })), nullptr);
    Term *eq_chain = plain([&] { return tm.make_equal(chain, b); });
    EXPECT_EQ(rewrite(eq, eq_chain), tm.make_equal(wr(wr(a, n(2), y), n(1), z), b));

    RewriteRule_array_write_ite ite;
    Term *ite_chain = plain([&] { return tm.make_term_ite(c, b, chain); });
    EXPECT_EQ(rewrite(ite, ite_chain), tm.make_term_ite(c, b, wr(wr(a, n(2), y), n(1), z)));
    EXPECT_EQ(rewrite(ite, plain([&] { return tm.make_term_ite(c, a, b); })), nullptr);
}

TEST_F(ArrayRules, RegistrationOrderAndGroups)
{
    // The first two fields choose the rule groups to install, and the other two say which sample
    // terms should then change.
    struct Case {
        bool bv, arrays;
        bool reads_rewritten, bv_lifted;
    };
    Term *read = plain([&] { return rd(wr(a, n(3), x), j); });
    Type *bv3 = tm.get_bv_type(3);
    Term *lift = plain([&] {
        return tm.make_bv_neg(tm.make_term_ite(c, var("u", bv3), var("v", bv3)));
    });
    for (Case cs : {Case{true, false, false, true}, Case{false, true, true, false}, Case{true, true, true, true}}) {
        TermNormalizer norm(tm);
        install_normalizer_rules(norm, cs.bv, cs.arrays);
        // Getting the same pointer back means that no rule changed the term.
        EXPECT_EQ(norm.normalize(read) != read, cs.reads_rewritten);
        EXPECT_EQ(norm.normalize(lift) != lift, cs.bv_lifted);
        // The contradiction rule is there with either group.
        EXPECT_EQ(norm.normalize(tm.make_and(c, tm.make_and(tm.make_equal(x, y), tm.make_not(c)))), tm.make_false());
    }
}

// ---- random terms against an evaluator over finite maps

struct ArrayValue {
    long fallback = 0;
    std::map<long, long> entries; // no entry equal to the fallback
    long get(long index) const
    {
        auto it = entries.find(index);
        return it == entries.end() ? fallback : it->second;
    }
    ArrayValue set(long index, long v) const
    {
        ArrayValue r = *this;
        // Writing the fallback value removes the entry instead of storing it. With fallback 0,
        // set(1, 0) leaves no entry for 1, so two maps that describe the same array also compare
        // equal.
        if (v == fallback) {
            r.entries.erase(index);
        } else {
            r.entries[index] = v;
        }
        return r;
    }
    bool operator==(const ArrayValue &o) const { return fallback == o.fallback && entries == o.entries; }
};

// Holds either kind of value; the part not in use keeps its default, so one comparison serves
// scalars, arrays and Booleans, which are stored as 0 or 1.
struct Value {
    long scalar = 0;
    ArrayValue array;
    bool operator==(const Value &o) const { return scalar == o.scalar && array == o.array; }
};

struct Evaluator {
    TermManager &tm;
    std::map<const Term *, Value> env;

    Value eval(const Term *t)
    {
        // Assigned constants are found here first. One without a value would fall through to the
        // exception at the end.
        auto it = env.find(t);
        if (it != env.end()) {
            return it->second;
        }
        Number num;
        if (tm.term_is_number(t->get_decl(), &num)) {
            long v = 0;
            num.get_int(v);
            return Value{v, {}};
        }
        if (t == tm.make_true() || t == tm.make_false()) {
            return Value{t == tm.make_true() ? 1 : 0, {}};
        }
        std::vector<Value> a;
        for (Term *arg : *t) {
            a.push_back(eval(arg));
        }
        Decl *d = t->get_decl();
        if (tm.is_array_read_decl(d)) {
            return Value{a[0].array.get(a[1].scalar), {}};
        }
        if (tm.is_array_write_decl(d)) {
            return Value{0, a[0].array.set(a[1].scalar, a[2].scalar)};
        }
        if (tm.is_term_ite_decl(d)) {
            return a[0].scalar ? a[1] : a[2];
        }
        if (tm.is_equal_decl(d) || d == tm.get_iff_decl()) {
            return Value{a[0] == a[1] ? 1 : 0, {}};
        }
        if (d == tm.get_and_decl()) {
            return Value{a[0].scalar && a[1].scalar ? 1 : 0, {}};
        }
        if (d == tm.get_or_decl()) {
            return Value{a[0].scalar || a[1].scalar ? 1 : 0, {}};
        }
        if (d == tm.get_not_decl()) {
            return Value{a[0].scalar ? 0 : 1, {}};
        }
        if (tm.is_uf_decl(d)) {
            // Any function of the canonical array value.
            long h = a[0].array.fallback * 7;
            // The map is walked in key order, so equal arrays give equal results, as a function
            // requires. With fallback 1 and the entry 2 -> 4 the result is 7 * 31 + 2 * 5 + 4 =
            // 231.
            for (auto &[key, v] : a[0].array.entries) {
                h = h * 31 + key * 5 + v;
            }
            return Value{h % 1000, {}};
        }
        // An operator the evaluator does not know stops the test instead of getting a made-up
        // value.
        throw std::runtime_error("no evaluation for " + term_repr(t));
    }
};

TEST_F(ArrayRules, RandomTermsKeepTheirValues)
{
    TermNormalizer norm(tm);
    RewriteTrail trail;
    install_normalizer_rules(norm, false, true, &trail);
    std::mt19937 rng(20261217);
    auto pick = [&](std::vector<Term *> v) { return v[rng() % v.size()]; };
    std::function<Term *(int)> index = [&](int) { return pick({n(0), n(1), n(2), i, j}); };
    std::function<Term *(int)> element = [&](int) { return pick({n(0), n(1), x, y}); };
    std::function<Term *(int)> array = [&](int depth) -> Term * {
        // Depth 0 forces a leaf and so ends the recursion; above that, one draw in four ends
        // early, which mixes short and long chains.
        if (depth == 0 || rng() % 4 == 0) {
            return pick({a, b});
        }
        if (rng() % 4 == 0) {
            return tm.make_term_ite(pick({c, tm.make_equal(i, j)}), array(depth - 1), array(depth - 1));
        }
        // Two draws in three take a numeral index from 0 to 2, so chains often write the same
        // place twice and give the rules something to do.
        return wr(array(depth - 1), rng() % 3 ? n(static_cast<long>(rng() % 3)) : index(0), element(0));
    };
    std::function<Term *(int)> formula = [&](int depth) -> Term * {
        switch (rng() % 4) {
        case 0:
            return tm.make_equal(array(depth), array(depth));
        case 1:
            return tm.make_equal(rd(array(depth), index(0)), element(0));
        case 2:
            return tm.make_equal(app(array(depth)), element(0));
        default:
            return tm.make_equal(rd(array(depth), index(0)), rd(array(depth), index(0)));
        }
    };
    int changed = 0;
    for (int round = 0; round < 300; ++round) {
        // Built without the simplifier, so that the normalizer receives the term as it was
        // generated.
        Term *t = plain([&] { return formula(4); });
        Term *r = norm.normalize(t);
        changed += r != t;
        Evaluator ev{tm, {}};
        for (int sample = 0; sample < 40; ++sample) {
            for (Term *s : {i, j}) {
                // i and j are drawn from the same small range as the array keys below, so that
                // indices often meet and both outcomes of a hit are sampled.
                ev.env[s] = Value{static_cast<long>(rng() % 4), {}};
            }
            for (Term *s : {x, y}) {
                ev.env[s] = Value{static_cast<long>(rng() % 3), {}};
            }
            ev.env[c] = Value{static_cast<long>(rng() % 2), {}};
            for (Term *s : {a, b}) {
                ArrayValue v;
                v.fallback = static_cast<long>(rng() % 2);
                for (long key = 0; key < 4; ++key) {
                    if (rng() % 2) {
                        // A value equal to the fallback goes through set as well, which keeps the
                        // map in its canonical form.
                        v = v.set(key, static_cast<long>(rng() % 3));
                    }
                }
                ev.env[s] = Value{0, v};
            }
            // The generated formulas are equalities, so their truth value in scalar is all there
            // is to compare.
            ASSERT_EQ(ev.eval(t).scalar, ev.eval(r).scalar) << term_repr(t) << "\n  ==> " << term_repr(r);
        }
    }
    // The rules do fire on these terms, and every read rewrite is recorded.
    EXPECT_GT(changed, 30);
    EXPECT_FALSE(trail.steps().empty());
    for (RewriteStep *s : trail.steps()) {
        Evaluator ev{tm, {}};
        ev.env[i] = Value{1, {}};
        ev.env[j] = Value{2, {}};
        ev.env[x] = Value{5, {}};
        ev.env[y] = Value{6, {}};
        ev.env[c] = Value{1, {}};
        // This array reads 4 at index 2 and 3 elsewhere. Since i is 1 and j is 2, a step that
        // mixes up the two indices changes the value.
        ev.env[a] = Value{0, ArrayValue{3, {{2, 4}}}};
        ev.env[b] = Value{0, ArrayValue{1, {{0, 9}}}};
        // Whole values are compared here, because a recorded step may replace a term of array type
        // as well as an element.
        EXPECT_EQ(ev.eval(s->get_term()), ev.eval(s->get_replacement())) << term_repr(s->get_term());
    }
}

} // namespace
} // namespace qsol
