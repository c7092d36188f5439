// Small QF_UF problems decided through the function interface, with their
// expected answers: congruence chains, functions of equal arguments,
// distinct terms, predicates, if-then-else over an uninterpreted sort,
// numerals, case splits and the assertion stack. Every sat answer's model
// is evaluated against every assertion; every problem runs with proofs off
// and on.
#include "smt/api/qsol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Options = std::vector<std::pair<const char *, const char *>>;

class UfEnv {
public:
    explicit UfEnv(const Options &options)
    {
        qsol_config cfg = qsol_create_config();
        for (auto &[k, v] : options) {
            EXPECT_EQ(qsol_set_option(cfg, k, v), 0) << k;
        }
        env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        u = qsol_get_simple_type(env, "U");
        qsol_type bool_t = qsol_get_bool_type(env);
        qsol_type int_t = qsol_get_integer_type(env);
        f = qsol_declare_function(env, "f", qsol_get_function_type(env, &u, 1, u));
        qsol_type uu[2] = {u, u};
        g = qsol_declare_function(env, "g", qsol_get_function_type(env, uu, 2, u));
        p = qsol_declare_function(env, "p", qsol_get_function_type(env, &u, 1, bool_t));
        h = qsol_declare_function(env, "h", qsol_get_function_type(env, &int_t, 1, int_t));
    }
    ~UfEnv() { qsol_destroy_env(env); }
    UfEnv(const UfEnv &) = delete;
    UfEnv &operator=(const UfEnv &) = delete;

    qsol_term c(const std::string &name, qsol_type t)
    {
        return qsol_make_constant(env, qsol_declare_function(env, name.c_str(), t));
    }
    qsol_term c(const std::string &name) { return c(name, u); }
    qsol_term b(const std::string &name) { return c(name, qsol_get_bool_type(env)); }
    qsol_term i(const std::string &name) { return c(name, qsol_get_integer_type(env)); }
    qsol_term app(qsol_decl d, qsol_term x) { return qsol_make_function(env, d, &x); }
    qsol_term app(qsol_decl d, qsol_term x, qsol_term y)
    {
        qsol_term args[2] = {x, y};
        return qsol_make_function(env, d, args);
    }
    qsol_term eq(qsol_term x, qsol_term y) { return qsol_make_equal(env, x, y); }
    qsol_term neq(qsol_term x, qsol_term y) { return qsol_make_not(env, eq(x, y)); }
    qsol_term no(qsol_term x) { return qsol_make_not(env, x); }
    qsol_term both(qsol_term x, qsol_term y) { return qsol_make_and(env, x, y); }
    qsol_term either(qsol_term x, qsol_term y) { return qsol_make_or(env, x, y); }
    qsol_term ite(qsol_term k, qsol_term x, qsol_term y) { return qsol_make_term_ite(env, k, x, y); }
    qsol_term num(const char *n) { return qsol_make_number(env, n); }
    qsol_term distinct(const std::vector<qsol_term> &ts)
    {
        qsol_term r = qsol_make_true(env);
        for (std::size_t x = 0; x < ts.size(); ++x) {
            for (std::size_t y = x + 1; y < ts.size(); ++y) {
                r = both(r, neq(ts[x], ts[y]));
            }
        }
        return r;
    }

    // Asserts, solves and checks a sat answer's model against every assertion.
    qsol_result decide(const std::vector<qsol_term> &assertions)
    {
        for (qsol_term a : assertions) {
            EXPECT_EQ(qsol_assert_formula(env, a), 0) << qsol_last_error_message(env);
        }
        qsol_result r = qsol_solve(env);
        if (r == QSOL_SAT) {
            check_model(assertions);
        }
        return r;
    }
    void check_model(const std::vector<qsol_term> &assertions)
    {
        for (qsol_term a : assertions) {
            qsol_term v = qsol_get_model_value(env, a);
            ASSERT_FALSE(QSOL_ERROR_TERM(v)) << qsol_last_error_message(env);
            char *text = qsol_term_repr(a);
            EXPECT_EQ(qsol_term_id(v), qsol_term_id(qsol_make_true(env))) << "assertion false in the model: " << text;
            qsol_free(text);
        }
    }

    qsol_env env;
    qsol_type u;
    qsol_decl f, g, p, h;
};

struct Problem {
    const char *name;
    std::function<std::vector<qsol_term>(UfEnv &)> build;
    qsol_result expected;
};

// (x_i = y_i and y_i = x_i+1) or (x_i = z_i and z_i = x_i+1) for i < n
std::vector<qsol_term> diamonds(UfEnv &e, int n, bool through_f)
{
    std::vector<qsol_term> out;
    auto x = [&](int k) { return e.c(std::string("x").append(std::to_string(k))); };
    for (int k = 0; k < n; ++k) {
        qsol_term y = e.c(std::string("y").append(std::to_string(k))), z = e.c(std::string("z").append(std::to_string(k)));
        out.push_back(e.either(e.both(e.eq(x(k), y), e.eq(y, x(k + 1))), e.both(e.eq(x(k), z), e.eq(z, x(k + 1)))));
    }
    out.push_back(through_f ? e.neq(e.app(e.f, x(0)), e.app(e.f, x(n))) : e.neq(x(0), x(n)));
    return out;
}

const std::vector<Problem> &problems()
{
    static const std::vector<Problem> list = {
        {"congruence chain",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
             return std::vector<qsol_term>{e.eq(a, b), e.eq(b, c), e.neq(e.app(e.f, a), e.app(e.f, c))};
         },
         QSOL_UNSAT},
        {"f3 and f5 fixpoints",
         [](UfEnv &e) {
             qsol_term a = e.c("a");
             qsol_term f1 = e.app(e.f, a), f2 = e.app(e.f, f1), f3 = e.app(e.f, f2), f4 = e.app(e.f, f3),
                       f5 = e.app(e.f, f4);
             return std::vector<qsol_term>{e.eq(f3, a), e.eq(f5, a), e.neq(f1, a)};
         },
         QSOL_UNSAT},
        {"f3 fixpoint alone",
         [](UfEnv &e) {
             qsol_term a = e.c("a");
             qsol_term f1 = e.app(e.f, a), f3 = e.app(e.f, e.app(e.f, f1));
             return std::vector<qsol_term>{e.eq(f3, a), e.neq(f1, a)};
         },
         QSOL_SAT},
        {"function of equal arguments",
         [](UfEnv &e) {
             qsol_term x = e.c("x"), y = e.c("y"), z = e.c("z"), w = e.c("w");
             return std::vector<qsol_term>{e.eq(x, y), e.eq(z, w), e.neq(e.app(e.g, x, z), e.app(e.g, y, w))};
         },
         QSOL_UNSAT},
        {"equal values of unequal arguments",
         [](UfEnv &e) {
             qsol_term x = e.c("x"), y = e.c("y");
             return std::vector<qsol_term>{e.neq(x, y), e.eq(e.app(e.f, x), e.app(e.f, y)),
                                           e.neq(e.app(e.g, x, x), e.app(e.g, y, y))};
         },
         QSOL_SAT},
        {"distinct images of a chain",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
             return std::vector<qsol_term>{e.distinct({e.app(e.f, a), e.app(e.f, b), e.app(e.f, c)}),
                                           e.either(e.eq(a, b), e.eq(b, c))};
         },
         QSOL_UNSAT},
        {"distinct arguments, shared image",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
             return std::vector<qsol_term>{e.distinct({a, b, c}), e.eq(e.app(e.f, a), e.app(e.f, b)),
                                           e.neq(e.app(e.f, b), e.app(e.f, c))};
         },
         QSOL_SAT},
        {"predicate over equal arguments",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b");
             return std::vector<qsol_term>{e.app(e.p, a), e.no(e.app(e.p, b)), e.eq(a, b)};
         },
         QSOL_UNSAT},
        {"predicate separates",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
             return std::vector<qsol_term>{e.app(e.p, a), e.no(e.app(e.p, b)),
                                           e.either(e.eq(c, a), e.eq(c, b)), e.app(e.p, e.app(e.f, c))};
         },
         QSOL_SAT},
        {"ite equals one of its branches",
         [](UfEnv &e) {
             qsol_term k = e.b("k"), a = e.c("a"), b = e.c("b"), x = e.c("x");
             return std::vector<qsol_term>{e.eq(x, e.ite(k, a, b)), e.neq(x, a), e.neq(x, b)};
         },
         QSOL_UNSAT},
        {"ite follows its condition",
         [](UfEnv &e) {
             qsol_term k = e.b("k"), a = e.c("a"), b = e.c("b");
             return std::vector<qsol_term>{e.eq(e.ite(k, a, b), a), e.no(k), e.neq(a, b)};
         },
         QSOL_UNSAT},
        {"ite under a function",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b");
             qsol_term k = e.eq(e.app(e.f, a), b);
             return std::vector<qsol_term>{e.eq(a, b), e.neq(e.ite(k, e.app(e.f, a), e.app(e.f, b)), e.app(e.f, a))};
         },
         QSOL_UNSAT},
        {"ite with a free condition",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), x = e.c("x");
             qsol_term k = e.eq(e.app(e.f, x), x);
             return std::vector<qsol_term>{e.eq(x, e.ite(k, a, b)), e.neq(a, b), e.neq(e.app(e.f, x), a)};
         },
         QSOL_SAT},
        {"nested ite",
         [](UfEnv &e) {
             qsol_term k1 = e.b("k1"), k2 = e.b("k2"), a = e.c("a"), b = e.c("b"), c = e.c("c");
             qsol_term t = e.ite(k1, a, e.ite(k2, b, c));
             return std::vector<qsol_term>{e.neq(t, a), e.neq(t, b), e.neq(t, c)};
         },
         QSOL_UNSAT},
        {"diamonds", [](UfEnv &e) { return diamonds(e, 8, false); }, QSOL_UNSAT},
        {"diamonds through f", [](UfEnv &e) { return diamonds(e, 6, true); }, QSOL_UNSAT},
        {"open diamonds",
         [](UfEnv &e) {
             std::vector<qsol_term> d = diamonds(e, 6, false);
             d.pop_back();
             d.push_back(e.neq(e.c("x0"), e.c("y0")));
             return d;
         },
         QSOL_SAT},
        {"distinct numerals",
         [](UfEnv &e) {
             qsol_term x = e.i("n");
             return std::vector<qsol_term>{e.eq(e.app(e.h, x), e.num("1")), e.eq(e.app(e.h, x), e.num("2"))};
         },
         QSOL_UNSAT},
        {"integer classes stay apart",
         [](UfEnv &e) {
             qsol_term x = e.i("n"), y = e.i("m");
             return std::vector<qsol_term>{e.neq(e.app(e.h, x), e.app(e.h, y)), e.eq(e.app(e.h, y), e.num("3"))};
         },
         QSOL_SAT},
        {"boolean structure with equalities",
         [](UfEnv &e) {
             qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c"), q = e.b("q");
             return std::vector<qsol_term>{e.either(q, e.eq(a, b)), e.either(e.no(q), e.eq(b, c)),
                                           e.neq(e.app(e.f, a), e.app(e.f, b)), e.neq(a, c)};
         },
         QSOL_SAT},
    };
    return list;
}

class UfProblems : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(UfProblems, ExpectedAnswerAndModel)
{
    auto [index, proofs] = GetParam();
    const Problem &pb = problems()[index];
    Options options{{"model_generation", "true"}};
    if (proofs) {
        options.emplace_back("proof_generation", "true");
    }
    UfEnv e(options);
    std::vector<qsol_term> assertions = pb.build(e);
    EXPECT_EQ(e.decide(assertions), pb.expected) << pb.name;
}

INSTANTIATE_TEST_SUITE_P(Table, UfProblems,
                         ::testing::Combine(::testing::Range<std::size_t>(0, problems().size()), ::testing::Bool()));

TEST(UfSolving, AssertionStackUndoesTheoryState)
{
    UfEnv e(Options{{"model_generation", "true"}});
    qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
    ASSERT_EQ(qsol_assert_formula(e.env, e.eq(a, b)), 0);
    ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
    ASSERT_EQ(qsol_assert_formula(e.env, e.neq(e.app(e.f, a), e.app(e.f, b))), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
    EXPECT_EQ(e.decide({e.neq(e.app(e.f, a), e.app(e.f, c))}), QSOL_SAT);
    ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
    EXPECT_EQ(e.decide({e.eq(b, c)}), QSOL_UNSAT);
    ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
}

TEST(UfSolving, AssumptionsOverEqualities)
{
    UfEnv e(Options{{"model_generation", "true"}});
    qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
    qsol_term ab = e.eq(a, b), bc = e.eq(b, c);
    ASSERT_EQ(qsol_assert_formula(e.env, e.neq(e.app(e.f, a), e.app(e.f, c))), 0);
    qsol_term both[2] = {ab, bc};
    EXPECT_EQ(qsol_solve_with_assumptions(e.env, both, 2), QSOL_UNSAT);
    EXPECT_EQ(qsol_solve_with_assumptions(e.env, both, 1), QSOL_SAT);
    e.check_model({e.neq(e.app(e.f, a), e.app(e.f, c)), ab});
}

TEST(UfSolving, UnsatCoreOfEqualities)
{
    UfEnv e(Options{{"unsat_core_generation", "1"}});
    qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c"), d = e.c("d");
    std::vector<qsol_term> core_part = {e.eq(a, b), e.eq(b, c), e.neq(e.app(e.f, a), e.app(e.f, c))};
    for (qsol_term t : core_part) {
        ASSERT_EQ(qsol_assert_formula(e.env, t), 0);
    }
    ASSERT_EQ(qsol_assert_formula(e.env, e.neq(c, d)), 0);
    ASSERT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    size_t n = 0;
    qsol_term *core = qsol_get_unsat_core(e.env, &n);
    ASSERT_NE(core, nullptr) << qsol_last_error_message(e.env);
    // the core is itself unsatisfiable
    UfEnv check(Options{});
    std::vector<qsol_term> copies;
    for (size_t k = 0; k < n; ++k) {
        copies.push_back(qsol_make_copy_from(check.env, core[k], e.env));
    }
    qsol_free(core);
    EXPECT_LE(n, 3u);
    EXPECT_EQ(check.decide(copies), QSOL_UNSAT);
}

} // namespace

namespace {

// A term of sort U or a formula, with its value under an assignment of the
// constants to values (a partition of the constants, as block numbers).
struct Expr {
    qsol_term term;
    std::function<int(const std::vector<int> &)> eval;
};

Expr random_term(UfEnv &e, const std::vector<qsol_term> &cs, std::mt19937 &rng, int depth);

Expr random_formula(UfEnv &e, const std::vector<qsol_term> &cs, std::mt19937 &rng, int depth)
{
    int op = depth == 0 ? 0 : static_cast<int>(rng() % 4);
    if (op == 0) {
        Expr a = random_term(e, cs, rng, depth > 0 ? 1 : 0), b = random_term(e, cs, rng, depth > 0 ? 1 : 0);
        return {e.eq(a.term, b.term), [a, b](const std::vector<int> &v) { return a.eval(v) == b.eval(v) ? 1 : 0; }};
    }
    Expr a = random_formula(e, cs, rng, depth - 1);
    if (op == 1) {
        return {e.no(a.term), [a](const std::vector<int> &v) { return 1 - a.eval(v); }};
    }
    Expr b = random_formula(e, cs, rng, depth - 1);
    if (op == 2) {
        return {e.both(a.term, b.term), [a, b](const std::vector<int> &v) { return a.eval(v) & b.eval(v); }};
    }
    return {e.either(a.term, b.term), [a, b](const std::vector<int> &v) { return a.eval(v) | b.eval(v); }};
}

Expr random_term(UfEnv &e, const std::vector<qsol_term> &cs, std::mt19937 &rng, int depth)
{
    if (depth == 0 || rng() % 3 != 0) {
        std::size_t k = rng() % cs.size();
        return {cs[k], [k](const std::vector<int> &v) { return v[k]; }};
    }
    Expr c = random_formula(e, cs, rng, 0), t = random_term(e, cs, rng, depth - 1),
         f = random_term(e, cs, rng, depth - 1);
    return {e.ite(c.term, t.term, f.term),
            [c, t, f](const std::vector<int> &v) { return c.eval(v) ? t.eval(v) : f.eval(v); }};
}

// Every partition of n constants, as restricted growth strings.
void partitions(std::size_t n, std::vector<int> &cur, int blocks, const std::function<void(const std::vector<int> &)> &f)
{
    if (cur.size() == n) {
        f(cur);
        return;
    }
    for (int b = 0; b <= blocks; ++b) {
        cur.push_back(b);
        partitions(n, cur, std::max(blocks, b + 1), f);
        cur.pop_back();
    }
}

// Random formulas over equalities of five constants and if-then-else terms,
// decided against every partition of the constants.
TEST(UfSolving, RandomEqualityFormulasAgainstPartitions)
{
    std::mt19937 rng(2024);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 60; ++round) {
        UfEnv e(Options{{"model_generation", "true"}});
        std::vector<qsol_term> cs;
        for (int k = 0; k < 5; ++k) {
            cs.push_back(e.c(std::string("k").append(std::to_string(k))));
        }
        std::vector<Expr> parts;
        std::vector<qsol_term> terms;
        for (int k = 0; k < 4; ++k) {
            parts.push_back(random_formula(e, cs, rng, 3));
            terms.push_back(parts.back().term);
        }
        bool expected = false;
        std::vector<int> cur;
        partitions(cs.size(), cur, 0, [&](const std::vector<int> &v) {
            expected = expected || std::all_of(parts.begin(), parts.end(), [&](const Expr &x) { return x.eval(v) != 0; });
        });
        qsol_result r = e.decide(terms);
        ASSERT_EQ(r, expected ? QSOL_SAT : QSOL_UNSAT) << "round " << round;
        ++(expected ? sat : unsat);
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

} // namespace

namespace {

// The search statistics carry the equality solver's counters under their
// names, in order: seven of them, and the two of the dynamic Ackermann
// lemmas when those are on.
TEST(UfSolving, StatisticsNameTheEGraphCounters)
{
    const std::vector<std::string> seven = {"egraph nodes created", "egraph nodes deleted",
                                            "num asserted equalities", "num asserted inequalities",
                                            "num merges", "num merges undone", "num atoms retold"};
    for (const char *dyn_ack : {"0", "1"}) {
        UfEnv e(Options{{"theory.euf.dyn_ack", dyn_ack}});
        qsol_term a = e.c("a"), b = e.c("b"), c = e.c("c");
        ASSERT_EQ(qsol_assert_formula(e.env, e.eq(a, b)), 0);
        ASSERT_EQ(qsol_assert_formula(e.env, e.neq(e.app(e.f, b), e.app(e.f, c))), 0);
        EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
        char *text = qsol_get_search_stats(e.env);
        ASSERT_NE(text, nullptr);
        std::string stats(text);
        qsol_free(text);
        // printed as ":euf-" and the name with dashes for blanks
        auto printed = [](std::string name) {
            std::replace(name.begin(), name.end(), ' ', '-');
            return ":euf-" + name + " ";
        };
        size_t at = 0;
        for (const std::string &name : seven) {
            size_t next = stats.find(printed(name), at);
            ASSERT_NE(next, std::string::npos) << name << " after offset " << at << " in\n" << stats;
            at = next + name.size();
        }
        EXPECT_EQ(stats.find(printed("num congruences")), std::string::npos) << stats;
        EXPECT_EQ(stats.find(printed("dynamic ackermann lemmas generated")) != std::string::npos, dyn_ack[0] == '1')
            << stats;
    }
}

// The number after a statistic's name in the search statistics.
long search_stat(UfEnv &e, const std::string &name)
{
    char *text = qsol_get_search_stats(e.env);
    std::string stats(text ? text : "");
    qsol_free(text);
    std::size_t at = stats.find(name + " ");
    return at == std::string::npos ? -1 : std::stol(stats.substr(at + name.size() + 1));
}

// Long diamonds of equalities between constants: the search learns over the
// equalities of the chain's ends that its transitivity lemmas bring in, so
// the conflicts grow with the length, not with 2^length (about 2^16 here
// without them); with proofs on there are no such lemmas, and a short
// diamond still has its answer. Closed diamonds are unsat whatever the order of their levels and
// the orientation of their equalities; a diamond with a level left open is
// sat, its model checked. Through a function (f(x0) != f(xn), or g with a
// shared second argument) the congruence's Ackermann lemma brings in the
// atom x0 = xn that the chain lemmas then reach.
TEST(UfSolving, LongDiamondsNeedFewConflicts)
{
    struct Case {
        const char *name;
        int levels;
        bool shuffled, open, proofs;
        char ends; // '=': x0 != xn, 'f': f(x0) != f(xn), 'g': g(x0, w) != g(xn, w)
        qsol_result expected;
    };
    const Case cases[] = {{"plain", 16, false, false, false, '=', QSOL_UNSAT},
                          {"shuffled", 16, true, false, false, '=', QSOL_UNSAT},
                          {"open level", 40, true, true, false, '=', QSOL_SAT},
                          {"proofs", 10, true, false, true, '=', QSOL_UNSAT},
                          {"through f", 24, false, false, false, 'f', QSOL_UNSAT},
                          {"shuffled through g", 24, true, false, false, 'g', QSOL_UNSAT},
                          {"open level through f", 40, true, true, false, 'f', QSOL_SAT},
                          {"proofs through f", 8, true, false, true, 'f', QSOL_UNSAT}};
    for (const Case &c : cases) {
        Options options{{"model_generation", "true"}};
        if (c.proofs) {
            options.emplace_back("proof_generation", "true");
        }
        UfEnv e(options);
        std::mt19937 rng(7);
        std::vector<qsol_term> x;
        for (int k = 0; k <= c.levels; ++k) {
            x.push_back(e.c("x" + std::to_string(k)));
        }
        std::vector<qsol_term> levels;
        for (int k = 0; k < c.levels; ++k) {
            qsol_term y = e.c("y" + std::to_string(k)), z = e.c("z" + std::to_string(k));
            auto link = [&](qsol_term a, qsol_term b) { return c.shuffled && rng() % 2 ? e.eq(b, a) : e.eq(a, b); };
            if (c.open && k == c.levels / 2) {
                // no constraint between x_k and x_k+1
                levels.push_back(e.either(e.eq(x[k], y), e.eq(z, x[k + 1])));
                continue;
            }
            levels.push_back(e.either(e.both(link(x[k], y), link(y, x[k + 1])), e.both(link(x[k], z), link(z, x[k + 1]))));
        }
        if (c.shuffled) {
            std::shuffle(levels.begin(), levels.end(), rng);
        }
        qsol_term first = x[0], last = x[static_cast<std::size_t>(c.levels)], w = e.c("w");
        if (c.ends == 'f') {
            levels.push_back(e.neq(e.app(e.f, first), e.app(e.f, last)));
        } else if (c.ends == 'g') {
            levels.push_back(e.neq(e.app(e.g, first, w), e.app(e.g, last, w)));
        } else {
            levels.push_back(e.neq(first, last));
        }
        EXPECT_EQ(e.decide(levels), c.expected) << c.name;
        long conflicts = search_stat(e, "conflicts");
        EXPECT_GE(conflicts, 0) << c.name;
        if (!c.proofs) {
            EXPECT_LT(conflicts, 20 * c.levels) << c.name;
        }
    }
}

} // namespace

namespace {

// order n: op(i, j) is one of the n constants, rows and columns distinct;
// idempotent adds op(i, i) = e_i, swap adds op(e0, e1) = e1 (which leaves
// the constants interchangeable no more)
std::vector<qsol_term> latin_square(UfEnv &e, int n, bool idempotent, bool pinned)
{
    std::vector<qsol_term> el, out;
    for (int i = 0; i < n; ++i) {
        el.push_back(e.c("e" + std::to_string(i)));
    }
    out.push_back(e.distinct(el));
    auto op = [&](int i, int j) { return e.app(e.g, el[static_cast<std::size_t>(i)], el[static_cast<std::size_t>(j)]); };
    for (int i = 0; i < n; ++i) {
        std::vector<qsol_term> row, col;
        for (int j = 0; j < n; ++j) {
            qsol_term cell = e.eq(op(i, j), el[0]);
            for (int k = 1; k < n; ++k) {
                cell = e.either(cell, e.eq(el[static_cast<std::size_t>(k)], op(i, j)));
            }
            out.push_back(cell);
            row.push_back(op(i, j));
            col.push_back(op(j, i));
        }
        out.push_back(e.distinct(row));
        out.push_back(e.distinct(col));
        if (idempotent) {
            out.push_back(e.eq(op(i, i), el[static_cast<std::size_t>(i)]));
        }
    }
    if (pinned) {
        out.push_back(e.eq(op(0, 1), el[1]));
    }
    return out;
}

// Constants that the assertions keep pairwise distinct and that every swap
// leaves the assertions as they were are interchangeable: the search then
// adds disequalities that pick one model of each orbit. The answers must be
// those of the search without them (unsat cores on switch them off), and
// every sat answer's model satisfies the assertions.
TEST(UfSolving, InterchangeableConstantsKeepTheAnswer)
{
    struct Case {
        const char *name;
        std::function<std::vector<qsol_term>(UfEnv &)> build;
        qsol_result expected;
    };
    const Case cases[] = {
        {"latin square 4", [](UfEnv &e) { return latin_square(e, 4, false, false); }, QSOL_SAT},
        // an idempotent quasigroup of order 4 (x*y = 2x - y over GF(4) style)
        // exists, of order 2 none
        {"idempotent latin square 4", [](UfEnv &e) { return latin_square(e, 4, true, false); }, QSOL_SAT},
        {"idempotent latin square 2", [](UfEnv &e) { return latin_square(e, 2, true, false); }, QSOL_UNSAT},
        // op(e0, e1) = e1 breaks the symmetry; with idempotence e1 * e1 = e1
        // clashes in column 1
        {"pinned idempotent square", [](UfEnv &e) { return latin_square(e, 3, true, true); }, QSOL_UNSAT},
        {"pinned square", [](UfEnv &e) { return latin_square(e, 4, false, true); }, QSOL_SAT},
        {"four pigeons, three holes",
         [](UfEnv &e) {
             std::vector<qsol_term> holes{e.c("h0"), e.c("h1"), e.c("h2")}, pigeons, out{e.distinct(holes)};
             for (int i = 0; i < 4; ++i) {
                 qsol_term p = e.app(e.f, e.c("p" + std::to_string(i)));
                 pigeons.push_back(p);
                 out.push_back(e.either(e.eq(p, holes[0]), e.either(e.eq(p, holes[1]), e.eq(holes[2], p))));
             }
             out.push_back(e.distinct(pigeons));
             return out;
         },
         QSOL_UNSAT},
    };
    for (const Case &c : cases) {
        for (bool reference : {false, true}) {
            Options options{{"model_generation", "true"}};
            if (reference) {
                options.emplace_back("unsat_core_generation", "1");
            }
            UfEnv e(options);
            EXPECT_EQ(e.decide(c.build(e)), c.expected) << c.name << (reference ? " (reference)" : "");
        }
    }
}

// The disequalities hold for the assertions they were made for: an
// assertion added later (or popped) that breaks the symmetry must see the
// answer of the search without them.
TEST(UfSolving, SymmetryBreakingFollowsTheAssertions)
{
    for (bool with_push : {false, true}) {
        UfEnv e(Options{{"model_generation", "true"}});
        std::vector<qsol_term> holes{e.c("h0"), e.c("h1"), e.c("h2")};
        qsol_term t = e.app(e.f, e.c("d"));
        std::vector<qsol_term> base{e.distinct(holes),
                                    e.either(e.eq(t, holes[0]), e.either(e.eq(t, holes[1]), e.eq(t, holes[2])))};
        ASSERT_EQ(e.decide(base), QSOL_SAT);
        if (with_push) {
            ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
        }
        // one hole for t, the last first (the first answer's constraints
        // chose the first hole for t)
        for (int k = 2; k >= 0; --k) {
            qsol_term h = holes[static_cast<std::size_t>(k)];
            if (with_push) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
            }
            std::vector<qsol_term> more = base;
            more.push_back(e.eq(t, h));
            ASSERT_EQ(qsol_assert_formula(e.env, e.eq(t, h)), 0);
            ASSERT_EQ(qsol_solve(e.env), with_push || k == 2 ? QSOL_SAT : QSOL_UNSAT) << "hole " << k;
            if (with_push) {
                e.check_model(more);
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                ASSERT_EQ(qsol_solve(e.env), QSOL_SAT);
            }
        }
    }
}

} // namespace

// While the e-graph holds Boolean constants alone, no theory model is made
// at an answer; the first function application brings it back. Models of
// every answer, before, across and after that point, satisfy what was
// asserted and assumed (also after a pop back to the Boolean part).
TEST(UfSolving, ModelsAcrossTheFirstFunctionApplication)
{
    UfEnv e(Options{{"model_generation", "true"}});
    qsol_term s = e.b("s"), t = e.b("t");
    std::vector<qsol_term> held{e.either(s, t)};
    EXPECT_EQ(e.decide(held), QSOL_SAT);
    qsol_term not_s = e.no(s);
    ASSERT_EQ(qsol_solve_with_assumptions(e.env, &not_s, 1), QSOL_SAT);
    e.check_model({held[0], not_s, t});
    ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
    qsol_term a = e.c("a"), b = e.c("b");
    qsol_term fa = e.app(e.f, a), fb = e.app(e.f, b);
    std::vector<qsol_term> functions{e.either(e.no(t), e.neq(fa, fb)), e.eq(e.app(e.f, fa), b)};
    ASSERT_EQ(qsol_solve_with_assumptions(e.env, &not_s, 1), QSOL_SAT);
    EXPECT_EQ(e.decide(functions), QSOL_SAT);
    ASSERT_EQ(qsol_solve_with_assumptions(e.env, &not_s, 1), QSOL_SAT);
    e.check_model({held[0], not_s, functions[0], functions[1], e.neq(a, b)});
    ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
    qsol_term not_t = e.no(t);
    ASSERT_EQ(qsol_solve_with_assumptions(e.env, &not_t, 1), QSOL_SAT);
    e.check_model({held[0], not_t, s});
}
