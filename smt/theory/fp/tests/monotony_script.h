#pragma once
// Drawn scripts of a class that the engine's first choices lead into: an
// ordering a < b with a product, quotient or sum of a and of b by a common
// c (positive where it multiplies or divides) that the rounding makes
// smaller for b, which only the monotony of the rounded operation refutes,
// hard for the interval search and the bit level alike; beside it, behind
// a disjunction or a Boolean choice, an easy classification of another
// leaf. Every one is satisfiable, and the bit-blasting solver answers each
// at once.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qsol::testing {

inline std::string monotony_script(unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const char *const modes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA", "r0"};
    const char *const ops[] = {"fp.mul", "fp.div", "fp.add"};
    const std::string op = ops[pick(3)], mode = modes[pick(6)];
    const bool left = op != "fp.div" && pick(2) == 0; // c the left operand
    auto operation = [&](const char *x) {
        return "(" + op + " " + mode + " " + (left ? std::string("c ") + x : std::string(x) + " c") + ")";
    };
    std::vector<std::string> core{"(fp.lt a b)", "(fp.lt " + operation("b") + " " + operation("a") + ")"};
    if (op != "fp.add") {
        core.push_back(pick(2) ? "(fp.gt c (_ +zero 5 11))" : "(fp.isPositive c)");
    }
    std::shuffle(core.begin(), core.end(), rng);
    const char *const easy[] = {"(fp.isNormal d)", "(fp.isSubnormal d)", "(fp.isInfinite d)"};
    const std::string other = easy[pick(3)];
    std::string all;
    for (const std::string &c : core) {
        all += " " + c;
    }
    std::string body;
    switch (pick(3)) {
    case 0:
        body = "(assert (or (and" + all + ") " + other + "))";
        break;
    case 1: { // the operation's ordering asserted, the rest behind the disjunction
        std::string rest;
        for (const std::string &c : core) {
            if (c.find(op) == std::string::npos) {
                rest += " " + c;
            }
        }
        body = "(assert (fp.lt " + operation("b") + " " + operation("a") + "))(assert (or (and" + rest + ") " + other +
               "))";
        break;
    }
    default:
        body = "(assert (ite b0 (and" + all + ") " + other + "))";
    }
    return "(set-logic QF_FP)(declare-fun a () (_ FloatingPoint 5 11))(declare-fun b () (_ FloatingPoint 5 11))"
           "(declare-fun c () (_ FloatingPoint 5 11))(declare-fun d () (_ FloatingPoint 5 11))"
           "(declare-fun r0 () RoundingMode)(declare-fun b0 () Bool)" +
           body + "(check-sat)";
}

} // namespace qsol::testing
