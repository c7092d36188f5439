// The SMT-LIB 2 trace of an environment's calls: header, declarations once
// (global mode) or per scope (scoped mode), term definitions, check
// commands, interpolation groups and an unusable trace file.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace qsol {
namespace {

// Runs environments with call tracing switched on and inspects the SMT-LIB 2 text they leave
// behind: by counting lines, by checking that names are defined before use, and by replaying the
// trace as a script. Traced chooses the file and the configuration; the environment lives in an
// inner block, and the file is read only after that block has destroyed it. Two of the tests drive
// the tracer directly on a string stream, without an environment, and the last one gives the
// environment a path it cannot open.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    // If the file could not be opened, nothing is inserted and the result is an empty string, so
    // the searches in the tests then fail.
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each hit, so overlapping matches count separately.
// Callers put the newline into the pattern where the match has to reach the end of a line.
std::size_t count_of(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) {
        ++n;
    }
    return n;
}

// Must outlive the environment that writes the trace, and the reading of it, because the
// destructor deletes the file.
struct Traced {
    std::string path;
    Configuration config;
    explicit Traced(int mode, bool dump = false)
    {
        // The process id keeps test processes running side by side from writing to one file. Two
        // objects with the same mode in one process share a path and must not be alive together.
        path = ::testing::TempDir() + "qsol_trace_" + std::to_string(::getpid()) + "_" + std::to_string(mode) + ".smt2";
        config.api_call_trace = mode;
        config.api_call_trace_filename = path;
        config.api_call_trace_dump_config = dump;
        config.model_generation = true;
    }
    ~Traced() { std::remove(path.c_str()); }
};

TEST(ApiTracer, GlobalDeclarationsDefineEveryTermOnce)
{
    Traced t(1, true);
    {
        Environment env(t.config);
        TermManager &tm = env.get_term_manager();
        Type *u = tm.get_type_by_name("S", false);
        Decl *f = env.declare_function("f", tm.get_function_type({u}, tm.get_int_type()));
        Term *x = tm.make_constant(tm.make_symbol("x", u));
        Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        TermList args{x};
        Term *fx = tm.make_uninterpreted_function(f, args);
        Term *g = tm.make_or(p, tm.make_leq(fx, tm.make_number(Number(3L))));
        env.assert_formula(g);
        // Asserting the same formula twice shows whether the second assertion reuses the
        // definition made for the first.
        env.assert_formula(g);
        env.push_backtrack_point();
        env.assert_formula(tm.make_not(p));
        EXPECT_EQ(env.solve(), 1);
        env.get_model_value(p);
        env.pop_backtrack_point();
        env.solve_with_assumptions({tm.make_not(p)});
    }
    std::string text = read_file(t.path);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind(";; Quorin API call trace\n;; generated on ", 0), 0u) << text;
    EXPECT_NE(text.find("(set-option :global-decls true)\n"), std::string::npos);
    EXPECT_NE(text.find("(set-option :config \""), std::string::npos);
    // The dumped configuration leaves out the trace options themselves; a replayed trace thus does
    // not ask for tracing again.
    EXPECT_EQ(text.find("api_call_trace"), std::string::npos);
    // The sort was created as S but appears as U0, so the trace uses its own sort names.
    EXPECT_EQ(count_of(text, "(declare-sort U0 0)\n"), 1u) << text;
    EXPECT_EQ(count_of(text, "(declare-fun f (U0) Int)\n"), 1u) << text;
    EXPECT_EQ(count_of(text, "(declare-fun x () U0)\n"), 1u);
    EXPECT_EQ(count_of(text, "(declare-fun p () Bool)\n"), 1u);
    // The second assertion of the same formula only refers to it.
    EXPECT_NE(text.find(")\n(assert ."), std::string::npos);
    std::size_t first = text.find("(assert .");
    std::size_t second = text.find("(assert .", first + 1);
    // Both substrings run from "(assert ." to the end of their line; equal text means both
    // assertions refer to one defined name.
    EXPECT_EQ(text.substr(first, text.find('\n', first) - first), text.substr(second, text.find('\n', second) - second));
    EXPECT_EQ(count_of(text, "(push 1)\n"), 1u);
    EXPECT_EQ(count_of(text, "(pop 1)\n"), 1u);
    EXPECT_EQ(count_of(text, "(check-sat)\n"), 1u);
    EXPECT_EQ(count_of(text, "(get-value (."), 1u);
    EXPECT_NE(text.find("(check-sat-assumptions ((not ."), std::string::npos);
    // Every name is defined before it is used.
    std::istringstream lines(text);
    std::string l;
    std::set<std::string> defined;
    while (std::getline(lines, l)) {
        if (l.rfind("(define-fun .", 0) == 0) {
            // The prefix "(define-fun " is 12 characters long, so index 12 is the dot that begins
            // the name. A line starting "(define-fun .3 () Bool" adds ".3".
            defined.insert(l.substr(12, l.find(' ', 12) - 12));
        }
        for (std::size_t p = l.find(" ."); p != std::string::npos; p = l.find(" .", p + 1)) {
            std::string name = l.substr(p + 1, l.find_first_of(" )", p + 1) - p - 1);
            // The name being defined also follows a blank and is found by this search, so it is
            // left out; the other names must come from this or an earlier line.
            if (l.rfind("(define-fun " + name, 0) != 0) {
                EXPECT_TRUE(defined.count(name)) << name << " in " << l;
            }
        }
    }
}

// The answers of a traced session, and those of its trace read back as a
// script in a fresh environment.
TEST(ApiTracer, TracesReplayToTheSameAnswers)
{
    for (int mode : {1, 3}) {
        Traced t(mode, mode == 1);
        std::string live;
        // Writes the numeric results in the words a script run prints, so that the two sessions
        // can be compared as text.
        auto answer = [&](int r) { live += r == 1 ? "sat\n" : r == 0 ? "unsat\n" : "unknown\n"; };
        {
            Environment env(t.config);
            TermManager &tm = env.get_term_manager();
            Type *u = env.declare_type("S");
            Decl *f = env.declare_function("f", tm.get_function_type({u}, u));
            Term *a = tm.make_constant(env.declare_function("a", u));
            Term *b = tm.make_constant(env.declare_function("b", u));
            Term *x = tm.make_constant(env.declare_function("x", tm.get_real_type()));
            Term *p = tm.make_constant(env.declare_function("p", tm.get_bool_type()));
            TermList args_a{a}, args_b{b};
            Term *fa = tm.make_uninterpreted_function(f, args_a);
            Term *fb = tm.make_uninterpreted_function(f, args_b);
            env.assert_formula(tm.make_or(p, tm.make_leq(x, tm.make_number(Number(3L)))));
            env.assert_formula(tm.make_or(tm.make_not(p), tm.make_equal(a, b)));
            answer(env.solve());
            env.push_backtrack_point();
            // Inside the point, f(a) and f(b) differ, so a and b differ, p must be false and x is
            // at most 3. The next assertion wants x to be at least 5, which gives unsat.
            env.assert_formula(tm.make_not(tm.make_equal(fa, fb)));
            env.assert_formula(tm.make_leq(tm.make_number(Number(5L)), x));
            answer(env.solve());
            env.pop_backtrack_point();
            answer(env.solve_with_assumptions({tm.make_not(p)}));
            // Assuming p forces a = b and with it f(a) = f(b), against the second assumption. The
            // plain solve that follows is sat again, because assumptions hold for one call only.
            answer(env.solve_with_assumptions({p, tm.make_not(tm.make_equal(fa, fb))}));
            answer(env.solve());
        }
        // The live answers are checked against the expected ones first; otherwise a mistake shared
        // by both sessions would go unnoticed.
        EXPECT_EQ(live, "sat\nunsat\nsat\nunsat\nsat\n") << mode;
        Configuration config;
        config.model_generation = true;
        Environment replay(config);
        std::string answers;
        std::istringstream lines(testing::run_script(replay, read_file(t.path)));
        for (std::string l; std::getline(lines, l);) {
            // Only answer lines are collected. Other output is allowed as long as it does not
            // start with an error.
            if (l == "sat" || l == "unsat" || l == "unknown") {
                answers += l + "\n";
            } else {
                EXPECT_EQ(l.rfind("(error", 0), std::string::npos) << "mode " << mode << ": " << l;
            }
        }
        EXPECT_EQ(answers, live) << "mode " << mode << "\n" << read_file(t.path);
    }
}

TEST(ApiTracer, ScopedDeclarationsFollowPushAndPop)
{
    Traced t(3);
    {
        Environment env(t.config);
        TermManager &tm = env.get_term_manager();
        Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        Term *h = tm.make_constant(tm.make_symbol("h", tm.get_int_type()));
        env.assert_formula(p);
        env.push_backtrack_point();
        // The sum is used twice in the product below, which is what makes the writer bind it with
        // a let.
        Term *shared = tm.make_plus(h, tm.make_number(Number(1L)));
        env.assert_formula(tm.make_leq(tm.make_times(shared, shared), tm.make_number(Number(-1L))));
        env.pop_backtrack_point();
        // h was first used, and so declared, inside the popped scope. Using it here needs a second
        // declaration, while p, declared at the base level, keeps its single one.
        env.assert_formula(tm.make_leq(h, tm.make_number(Number(2L))));
        env.solve();
    }
    std::string text = read_file(t.path);
    EXPECT_EQ(text.find("(set-option :global-decls true)"), std::string::npos);
    EXPECT_EQ(text.find("(set-option :config"), std::string::npos);
    EXPECT_EQ(count_of(text, "(declare-fun p () Bool)\n"), 1u) << text;
    EXPECT_EQ(count_of(text, "(declare-fun h () Int)\n"), 2u) << text;
    EXPECT_NE(text.find("(assert p)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(let (("), std::string::npos) << text;
}

TEST(ApiTracer, InterpolationGroupsAnnotateAssertions)
{
    std::ostringstream out;
    TermManager tm;
    SmtLib2ApiTracer tracer(nullptr, tm, out, true, false);
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    tracer.trace_set_itp_group(1);
    // Setting the current group a second time must not write anything: the line that introduces
    // .g1 is expected exactly once.
    tracer.trace_set_itp_group(1);
    tracer.trace_assert(p);
    tracer.trace_set_itp_group(2);
    tracer.trace_assert(tm.make_not(p));
    tracer.trace_solve();
    tracer.trace_get_interpolant({1});
    // An empty list still has to be written as "()", both here and for the assumptions below.
    tracer.trace_get_interpolant({});
    tracer.trace_solve_with_assumptions({});
    std::string text = out.str();
    EXPECT_EQ(count_of(text, "(assert (! true :interpolation-group .g1))\n"), 1u) << text;
    EXPECT_NE(text.find(" :interpolation-group .g1))\n"), std::string::npos);
    EXPECT_NE(text.find(" :interpolation-group .g2))\n"), std::string::npos);
    EXPECT_NE(text.find("(get-interpolant (.g1))\n"), std::string::npos);
    EXPECT_NE(text.find("(get-interpolant ())\n"), std::string::npos);
    EXPECT_NE(text.find("(check-sat-assumptions ())\n"), std::string::npos);
}

TEST(ApiTracer, UnprintableOperatorsAreErrors)
{
    std::ostringstream out;
    TermManager tm;
    SmtLib2ApiTracer tracer(nullptr, tm, out, false, false);
    // Symbols whose names begin with a backquote are the library's own and
    // have no SMT-LIB text.
    Term *x = tm.make_constant(tm.make_internal_symbol("x", tm.get_bool_type(), UNKNOWN));
    // The printer's exception passes through the tracer to the caller; it is not swallowed.
    EXPECT_THROW(tracer.trace_assert(x), TermPrinter::error);
}

TEST(ApiTracer, UnwritableTraceFileDisablesTracing)
{
    Configuration config;
    config.api_call_trace = 1;
    config.api_call_trace_filename = "/nonexistent-dir/trace.smt2";
    // Construction must get past a trace file that cannot be opened, and the environment has to
    // solve as usual afterwards.
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    env.assert_formula(tm.make_constant(tm.make_symbol("p", tm.get_bool_type())));
    EXPECT_EQ(env.solve(), 1);
}

} // namespace
} // namespace qsol
