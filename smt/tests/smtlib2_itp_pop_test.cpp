// Interpolants of SMT-LIB 2 scripts that search inside a backtrack point
// and then pop it: the answers after the pop must be interpolants of the
// assertions left (A and not I unsat, I and B unsat, I over the symbols
// both sides name), checked by new scripts run on the printed texts. The
// scripts are drawn: difference-logic and Boolean clauses in two groups
// outside any scope (often already unsatisfiable there), then scopes with
// more clauses, each searched, popped, followed by more clauses outside.
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qsol {
namespace {

constexpr int num_bools = 14;
constexpr int num_ints = 5;

std::string solve_plain(const std::string &script)
{
    Configuration config;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    return testing::run_script(env, script);
}

struct Assertion {
    std::string body;
    int group; // 1 or 2
    std::set<std::string> symbols;
};

class ScriptDraw {
public:
    explicit ScriptDraw(unsigned seed) : rng_(seed) {}

    std::string declarations() const
    {
        std::string s;
        for (int i = 0; i < num_bools; ++i) {
            s += "(declare-fun b" + std::to_string(i) + " () Bool)\n";
        }
        for (int i = 0; i < num_ints; ++i) {
            s += "(declare-fun x" + std::to_string(i) + " () Int)\n";
        }
        return s;
    }

    Assertion clause()
    {
        Assertion a;
        a.group = pick(2) + 1;
        a.body = "(or";
        for (int k = 0; k < 3; ++k) {
            std::string atom;
            if (pick(2) == 0) {
                atom = "b" + std::to_string(pick(num_bools));
                a.symbols.insert(atom);
            } else {
                const int i = pick(num_ints);
                const int j = (i + 1 + pick(num_ints - 1)) % num_ints;
                const std::string xi = "x" + std::to_string(i), xj = "x" + std::to_string(j);
                a.symbols.insert(xi);
                a.symbols.insert(xj);
                const int k0 = pick(9) - 4;
                atom = "(<= (- " + xi + " " + xj + ") " +
                       (k0 < 0 ? "(- " + std::to_string(-k0) + ")" : std::to_string(k0)) + ")";
            }
            a.body += pick(2) ? " (not " + atom + ")" : " " + atom;
        }
        a.body += ")";
        return a;
    }

    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

private:
    std::mt19937 rng_;
};

std::string text_of(const Assertion &a)
{
    return "(assert (! " + a.body + " :interpolation-group g" + std::to_string(a.group) + "))\n";
}

// The symbols of the script's declarations that occur in `itp` (a printed
// term: whole-word occurrences).
std::set<std::string> symbols_in(const std::string &itp)
{
    std::set<std::string> out;
    std::string word;
    auto flush = [&] {
        if (word.size() > 1 && (word[0] == 'b' || word[0] == 'x') &&
            word.find_first_not_of("0123456789", 1) == std::string::npos) {
            out.insert(word);
        }
        word.clear();
    };
    for (char c : itp) {
        if (c == '(' || c == ')' || c == ' ' || c == '\n') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

struct Query {
    std::vector<Assertion> live; // when the interpolant was asked for
    std::size_t answer_line;
};

// Runs the drawn script under the system and checks every interpolant it
// prints; returns the number of interpolants checked.
int check_script(const std::string &decls, const std::string &script, const std::vector<Query> &queries, int system)
{
    Configuration config;
    config.interpolation = true;
    config.dpll.interpolation_mode = system;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    std::vector<std::string> out;
    {
        std::istringstream in(testing::run_script(env, script));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
    }
    int checked = 0;
    for (const Query &q : queries) {
        EXPECT_LT(q.answer_line + 1, out.size()) << script;
        if (q.answer_line + 1 >= out.size() || out[q.answer_line] != "unsat") {
            continue;
        }
        const std::string &itp = out[q.answer_line + 1];
        std::string a, b;
        std::set<std::string> a_symbols, b_symbols;
        for (const Assertion &f : q.live) {
            (f.group == 1 ? a : b) += "(assert " + f.body + ")\n";
            (f.group == 1 ? a_symbols : b_symbols).insert(f.symbols.begin(), f.symbols.end());
        }
        EXPECT_EQ(solve_plain(decls + a + "(assert (not " + itp + "))\n(check-sat)\n"), "unsat\n")
            << "A does not imply " << itp << "\nin\n"
            << script;
        EXPECT_EQ(solve_plain(decls + b + "(assert " + itp + ")\n(check-sat)\n"), "unsat\n")
            << itp << " is consistent with B\nin\n"
            << script;
        for (const std::string &s : symbols_in(itp)) {
            EXPECT_TRUE(a_symbols.count(s) && b_symbols.count(s)) << s << " is not shared, in " << itp;
        }
        ++checked;
    }
    return checked;
}

class ScriptInterpolantsAfterPop : public ::testing::TestWithParam<int> {};

TEST_P(ScriptInterpolantsAfterPop, DrawnScopesCheckedFromOutside)
{
    int checked = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScriptDraw draw(seed * 7919u);
        const std::string decls = draw.declarations();
        std::string script = "(set-option :produce-interpolants true)\n(set-logic QF_IDL)\n" + decls;
        std::vector<Assertion> base;
        std::vector<Query> queries;
        std::size_t lines = 0; // answer lines printed so far
        auto ask = [&](const std::vector<Assertion> &live) {
            script += "(check-sat)\n(get-interpolant (g1))\n";
            queries.push_back({live, lines});
            lines += 2; // unsat and an interpolant, or sat and an error line
        };
        for (int i = 0; i < 110; ++i) {
            base.push_back(draw.clause());
            script += text_of(base.back());
        }
        for (int round = 0; round < 3; ++round) {
            script += "(push 1)\n";
            std::vector<Assertion> live = base;
            for (int i = 0; i < 8; ++i) {
                live.push_back(draw.clause());
                script += text_of(live.back());
            }
            ask(live);
            script += "(pop 1)\n";
            for (int i = 0; i < 6; ++i) {
                base.push_back(draw.clause());
                script += text_of(base.back());
            }
            ask(base);
        }
        checked += check_script(decls, script, queries, GetParam());
    }
    // the draw must reach unsatisfiable answers, or the campaign checks nothing
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, ScriptInterpolantsAfterPop, ::testing::Values(0, 1, 2));

} // namespace
} // namespace qsol
