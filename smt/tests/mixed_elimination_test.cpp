// Top-level elimination of a real variable that a linear equality pins to a
// sum of integers: the equality may list the integers first, with either
// sign, on either side, so the eliminated variable is the real one whatever
// the order. Random systems x + q = sum(a_i n_i) with m x integral (by
// is_int or by an integer k) are sat exactly when m q is an integer; each
// must be answered by a search of a few steps.
#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qsol;

namespace {

std::string answer(const std::string &script)
{
    Configuration config;
    Environment env(config);
    qsol::testing::StepBudget budget(20000);
    env.set_termination_test(&budget);
    return qsol::testing::run_script(env, script);
}

std::string real_literal(long p, long r)
{
    std::ostringstream os;
    os << "(/ " << p << ".0 " << r << ".0)";
    return os.str();
}

TEST(MixedElimination, RealDefinedByIntegerSumsDecidesIntegrality)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 60; ++round) {
        const int ints = 1 + static_cast<int>(rng() % 3);
        const long r = 2 + static_cast<long>(rng() % 9), p = 1 + static_cast<long>(rng() % 20);
        const long m = 1 + static_cast<long>(rng() % 6);
        const bool sat = (m * p) % r == 0;
        std::ostringstream s;
        s << "(set-logic QF_LIRA)(declare-fun x () Real)(declare-fun k () Int)";
        std::vector<std::string> terms;
        for (int i = 0; i < ints; ++i) {
            s << "(declare-fun n" << i << " () Int)";
            const long a = static_cast<long>(rng() % 7) - 3;
            const std::string coeff = a < 0 ? "(- " + std::to_string(-a) + ".0)" : std::to_string(a) + ".0";
            terms.push_back("(* " + coeff + " (to_real n" + std::to_string(i) + "))");
        }
        std::string sum = "(+";
        for (const std::string &t : terms) {
            sum += " " + t;
        }
        sum += " 0.0)";
        // x + q = sum, written with the real variable in a random place and
        // sign.
        const std::string q = real_literal(p, r);
        switch (rng() % 4) {
        case 0:
            s << "(assert (= (+ x " << q << ") " << sum << "))";
            break;
        case 1:
            s << "(assert (= " << sum << " (+ " << q << " x)))";
            break;
        case 2:
            s << "(assert (= (- x " << sum << ") (- " << q << ")))";
            break;
        default:
            s << "(assert (= (- " << sum << " x) " << q << "))";
            break;
        }
        if (rng() % 2) {
            s << "(assert (is_int (* " << m << ".0 x)))";
        } else {
            s << "(assert (= (to_real k) (* " << m << ".0 x)))";
        }
        s << "(check-sat)";
        EXPECT_EQ(sat ? "sat\n" : "unsat\n", answer(s.str())) << s.str();
    }
}

} // namespace
