// Google Benchmark of the SMT library on QF_UF problems generated through
// the function interface: diamond chains of equalities (case splits),
// cycles of an uninterpreted function (long congruence chains) and random
// clauses over equalities, function applications and a predicate. Every
// answer is checked: the expected status where it is known by
// construction, the model against every assertion for sat answers.
//
// With EUF_BENCH_SMT2_DIR set, every instance is also written there as an
// SMT-LIB 2 file, so that a reference solver can run the same problems.
//
// BM_QfUfCorpus runs the QF_UF problems of the shared SMT-LIB corpus
// (../shared/smtlib beside the repository, run from the repository root or
// its build folder, or VANTOR_TEST_DATA/../../shared)
// with a budget of EUF_BENCH_BUDGET seconds each (default 60) and reports
// the solved and wrong counts, the total time and its ratio to the z3 column
// of expected.tsv. Interpolants of generated two-sided problems are timed by
// BM_Interpolants.
#include <benchmark/benchmark.h>

#include "smt/api/qsol.h"
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A term both as a handle and as SMT-LIB text.
struct T {
    qsol_term term;
    std::string text;
};

class Problem {
public:
    explicit Problem(std::string name) : name_(std::move(name))
    {
        qsol_config cfg = qsol_create_config();
        qsol_set_option(cfg, "model_generation", "true");
        env_ = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        u_ = qsol_get_simple_type(env_, "U");
        f_ = qsol_declare_function(env_, "f", qsol_get_function_type(env_, &u_, 1, u_));
        qsol_type uu[2] = {u_, u_};
        g_ = qsol_declare_function(env_, "g", qsol_get_function_type(env_, uu, 2, u_));
        p_ = qsol_declare_function(env_, "p", qsol_get_function_type(env_, &u_, 1, qsol_get_bool_type(env_)));
        decls_ = "(set-logic QF_UF)\n(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun g (U U) U)\n"
                 "(declare-fun p (U) Bool)\n";
    }
    ~Problem() { qsol_destroy_env(env_); }
    Problem(const Problem &) = delete;
    Problem &operator=(const Problem &) = delete;

    T constant(const std::string &name)
    {
        decls_.append("(declare-fun ").append(name).append(" () U)\n");
        return {qsol_make_constant(env_, qsol_declare_function(env_, name.c_str(), u_)), name};
    }
    T f(const T &x) { return {qsol_make_function(env_, f_, const_cast<qsol_term *>(&x.term)), "(f " + x.text + ")"}; }
    T g(const T &x, const T &y)
    {
        qsol_term a[2] = {x.term, y.term};
        return {qsol_make_function(env_, g_, a), "(g " + x.text + " " + y.text + ")"};
    }
    T p(const T &x) { return {qsol_make_function(env_, p_, const_cast<qsol_term *>(&x.term)), "(p " + x.text + ")"}; }
    T eq(const T &x, const T &y) { return {qsol_make_equal(env_, x.term, y.term), "(= " + x.text + " " + y.text + ")"}; }
    T no(const T &x) { return {qsol_make_not(env_, x.term), "(not " + x.text + ")"}; }
    T both(const T &x, const T &y)
    {
        return {qsol_make_and(env_, x.term, y.term), "(and " + x.text + " " + y.text + ")"};
    }
    T either(const T &x, const T &y)
    {
        return {qsol_make_or(env_, x.term, y.term), "(or " + x.text + " " + y.text + ")"};
    }
    void assert_(const T &x)
    {
        qsol_assert_formula(env_, x.term);
        assertions_.push_back(x);
    }

    // Solves, checks the answer and writes the SMT-LIB file when asked.
    bool solve_and_check(int expected, benchmark::State &state, std::size_t *sat = nullptr)
    {
        dump();
        qsol_result r = qsol_solve(env_);
        if (sat && r == QSOL_SAT) {
            ++*sat;
        }
        if (expected >= 0 && r != expected) {
            state.SkipWithError(("wrong answer on " + name_).c_str());
            return false;
        }
        if (r == QSOL_SAT) {
            qsol_term t = qsol_make_true(env_);
            for (const T &a : assertions_) {
                if (qsol_term_id(qsol_get_model_value(env_, a.term)) != qsol_term_id(t)) {
                    state.SkipWithError(("model violates an assertion of " + name_).c_str());
                    return false;
                }
            }
        }
        return r != QSOL_UNKNOWN;
    }

private:
    void dump() const
    {
        const char *dir = std::getenv("EUF_BENCH_SMT2_DIR");
        if (!dir) {
            return;
        }
        std::ofstream out(std::string(dir) + "/" + name_ + ".smt2");
        out << decls_;
        for (const T &a : assertions_) {
            out << "(assert " << a.text << ")\n";
        }
        out << "(check-sat)\n";
    }

    std::string name_;
    qsol_env env_;
    qsol_type u_;
    qsol_decl f_, g_, p_;
    std::string decls_;
    std::vector<T> assertions_;
};

std::string numbered(const char *prefix, int k) { return std::string(prefix).append(std::to_string(k)); }

// (x_i = y_i and y_i = x_i+1) or (x_i = z_i and z_i = x_i+1), x_0 != x_n: unsat.
void BM_Diamonds(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    std::size_t solved = 0;
    for (auto _ : state) {
        Problem pb(numbered("diamonds_", n));
        std::vector<T> x;
        for (int k = 0; k <= n; ++k) {
            x.push_back(pb.constant(numbered("x", k)));
        }
        for (int k = 0; k < n; ++k) {
            T y = pb.constant(numbered("y", k)), z = pb.constant(numbered("z", k));
            pb.assert_(pb.either(pb.both(pb.eq(x[k], y), pb.eq(y, x[k + 1])),
                                 pb.both(pb.eq(x[k], z), pb.eq(z, x[k + 1]))));
        }
        pb.assert_(pb.no(pb.eq(pb.f(x[0]), pb.f(x[n]))));
        solved += pb.solve_and_check(QSOL_UNSAT, state);
    }
    state.counters["solved"] = static_cast<double>(solved);
}
BENCHMARK(BM_Diamonds)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

// f^p(a) = a and f^q(a) = a with p, q coprime force f(a) = a.
void BM_FunctionCycles(benchmark::State &state)
{
    int p = static_cast<int>(state.range(0)), q = static_cast<int>(state.range(1));
    std::size_t solved = 0;
    for (auto _ : state) {
        Problem pb("cycles_" + std::to_string(p) + "_" + std::to_string(q));
        T a = pb.constant("a");
        std::vector<T> pow{a};
        for (int k = 1; k <= std::max(p, q); ++k) {
            pow.push_back(pb.f(pow.back()));
        }
        pb.assert_(pb.eq(pow[static_cast<std::size_t>(p)], a));
        pb.assert_(pb.eq(pow[static_cast<std::size_t>(q)], a));
        pb.assert_(pb.no(pb.eq(pow[1], a)));
        solved += pb.solve_and_check(QSOL_UNSAT, state);
    }
    state.counters["solved"] = static_cast<double>(solved);
}
BENCHMARK(BM_FunctionCycles)->Args({97, 89})->Args({499, 491})->Unit(benchmark::kMillisecond);

// Random 3-clauses over equalities of constants, applications of f and g,
// and the predicate p; several seeds, sat and unsat mixed.
void BM_RandomClauses(benchmark::State &state)
{
    int consts = static_cast<int>(state.range(0)), clauses = static_cast<int>(state.range(1));
    std::size_t solved = 0, sat = 0;
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            std::mt19937 rng(seed);
            Problem pb("random_" + std::to_string(consts) + "_" + std::to_string(clauses) + "_" +
                       std::to_string(seed));
            std::vector<T> terms;
            for (int k = 0; k < consts; ++k) {
                terms.push_back(pb.constant(numbered("c", k)));
            }
            for (int k = 0; k < consts; ++k) {
                terms.push_back(pb.f(terms[rng() % consts]));
                terms.push_back(pb.g(terms[rng() % consts], terms[rng() % terms.size()]));
            }
            auto literal = [&]() {
                T a = terms[rng() % terms.size()];
                T atom = rng() % 6 == 0 ? pb.p(a) : pb.eq(a, terms[rng() % terms.size()]);
                return rng() % 2 ? pb.no(atom) : atom;
            };
            for (int k = 0; k < clauses; ++k) {
                pb.assert_(pb.either(literal(), pb.either(literal(), literal())));
            }
            solved += pb.solve_and_check(-1, state, &sat);
        }
    }
    state.counters["solved"] = static_cast<double>(solved);
    state.counters["sat"] = static_cast<double>(sat);
}
BENCHMARK(BM_RandomClauses)->Args({12, 150})->Args({20, 300})->Args({6, 120})->Args({8, 200})->Unit(benchmark::kMillisecond);

// The corpus answers, one run over every QF_UF problem per iteration.
void BM_QfUfCorpus(benchmark::State &state)
{
    // the corpus beside the repository, found from the data folder the
    // tests use, or from the repository root or the build folder
    const char *data = std::getenv("VANTOR_TEST_DATA");
    std::filesystem::path root;
    for (std::filesystem::path p : {data ? std::filesystem::path(data) / ".." / ".." : std::filesystem::path("..") / "..",
                                    std::filesystem::path(".."), std::filesystem::path("..") / ".."}) {
        if (std::filesystem::exists(p / "shared" / "smtlib" / "expected.tsv")) {
            root = p / "shared" / "smtlib";
            break;
        }
    }
    std::ifstream tsv(root / "expected.tsv");
    if (!tsv) {
        state.SkipWithError("no SMT-LIB corpus beside the repository");
        return;
    }
    struct Row {
        std::string file, status;
        double z3;
    };
    std::vector<Row> rows;
    std::string line;
    std::getline(tsv, line);
    while (std::getline(tsv, line)) {
        std::istringstream in(line);
        Row r;
        std::string logic, z3, cvc5;
        std::getline(in, r.file, '\t');
        std::getline(in, logic, '\t');
        std::getline(in, r.status, '\t');
        std::getline(in, z3, '\t');
        r.z3 = std::atof(z3.c_str());
        if (logic == "QF_UF") {
            rows.push_back(r);
        }
    }
    const char *budget_text = std::getenv("EUF_BENCH_BUDGET");
    double budget = budget_text ? std::atof(budget_text) : 60.0;
    struct Deadline : qsol::TerminationTest {
        std::chrono::steady_clock::time_point end;
        void test() override
        {
            if (std::chrono::steady_clock::now() > end) {
                throw terminated("time budget spent");
            }
        }
    };
    double solved = 0, wrong = 0, seconds = 0, z3 = 0;
    for (auto _ : state) {
        solved = wrong = seconds = z3 = 0;
        for (const Row &r : rows) {
            std::ifstream in(root / r.file);
            auto start = std::chrono::steady_clock::now();
            std::ostringstream out;
            {
                qsol::Configuration config;
                config.model_generation = true;
                qsol::Environment env(config);
                env.get_term_manager().set_no_bool_arguments(false);
                Deadline deadline;
                deadline.end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(budget));
                env.set_termination_test(&deadline);
                qsol::SmtLib2Script script(env, out);
                script.run(in);
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            z3 += r.z3;
            std::string answer = out.str();
            if (answer == r.status + "\n") {
                ++solved;
            } else if (answer == "sat\n" || answer == "unsat\n") {
                ++wrong;
                state.SkipWithError(("wrong answer on " + r.file).c_str());
            }
        }
    }
    state.counters["problems"] = static_cast<double>(rows.size());
    state.counters["solved"] = solved;
    state.counters["wrong"] = wrong;
    state.counters["seconds"] = seconds;
    state.counters["z3_seconds"] = z3;
    state.counters["ratio_to_z3"] = z3 > 0 ? seconds / z3 : 0;
}
BENCHMARK(BM_QfUfCorpus)->Iterations(1)->Unit(benchmark::kSecond);

// Interpolants between two groups: A chains x0 = f(x1) = ... through shared
// terms s_i, B the same chain's other half with a disequality of its ends.
void BM_Interpolants(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        qsol_config cfg = qsol_create_config();
        qsol_set_option(cfg, "interpolation", "true");
        qsol_env env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        qsol_type u = qsol_get_simple_type(env, "U");
        qsol_decl f = qsol_declare_function(env, "f", qsol_get_function_type(env, &u, 1, u));
        auto constant = [&](char prefix, int i) {
            std::string name(1, prefix);
            name.append(std::to_string(i));
            return qsol_make_constant(env, qsol_declare_function(env, name.c_str(), u));
        };
        int ga = qsol_create_itp_group(env), gb = qsol_create_itp_group(env);
        std::vector<qsol_term> s;
        for (int i = 0; i <= n; ++i) {
            s.push_back(constant('s', i));
        }
        qsol_set_itp_group(env, ga);
        for (int i = 0; i < n; ++i) {
            // s_i = a_i or s_i = a'_i, both equal to f(s_{i+1}) through A-local terms
            qsol_term a = constant('a', i), a2 = constant('b', i);
            qsol_term fs = qsol_make_function(env, f, &s[static_cast<std::size_t>(i + 1)]);
            qsol_assert_formula(env, qsol_make_or(env, qsol_make_equal(env, s[static_cast<std::size_t>(i)], a),
                                                 qsol_make_equal(env, s[static_cast<std::size_t>(i)], a2)));
            qsol_assert_formula(env, qsol_make_equal(env, a, fs));
            qsol_assert_formula(env, qsol_make_equal(env, a2, fs));
        }
        qsol_set_itp_group(env, gb);
        qsol_term t = constant('t', 0);
        qsol_assert_formula(env, qsol_make_equal(env, s[static_cast<std::size_t>(n)], t));
        qsol_term x = t;
        for (int i = 0; i < n; ++i) {
            x = qsol_make_function(env, f, &x);
        }
        qsol_assert_formula(env, qsol_make_not(env, qsol_make_equal(env, s[0], x)));
        if (qsol_solve(env) != QSOL_UNSAT) {
            state.SkipWithError("expected unsat");
            break;
        }
        qsol_term itp = qsol_get_interpolant(env, &ga, 1);
        if (QSOL_ERROR_TERM(itp)) {
            state.SkipWithError(qsol_last_error_message(env));
            break;
        }
        qsol_destroy_env(env);
    }
}
BENCHMARK(BM_Interpolants)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
