#pragma once
// Random small SMT-LIB 2 scripts over one of the built logics (QF_UF,
// QF_LIA, QF_LRA, QF_UFLIA, QF_UFLRA): Boolean constants, some of which no
// assertion needs, constants of the logic's sort, an uninterpreted function
// where the logic has them, term-level if-then-else, lets that bind in
// parallel and rebind declared names, and the Boolean connectives.
#include <functional>
#include <random>
#include <string>

namespace qsol::testing {

struct RandomScript {
    std::string logic;        // "(set-logic ...)"
    std::string declarations; // the sort and every constant and function
    std::string assertions;
    // the whole script, ending in check-sat, get-model and get-value
    std::string text() const;
};

inline RandomScript random_script(std::mt19937 &rng)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char *const logics[] = {"QF_UF", "QF_LIA", "QF_LRA", "QF_UFLIA", "QF_UFLRA"};
    const std::string logic = logics[pick(5)];
    const bool uf = logic.find("UF") != std::string::npos;
    const bool arith = logic != "QF_UF";
    const bool real = logic.find("LRA") != std::string::npos;
    const std::string sort = !arith ? "U" : real ? "Real" : "Int";
    RandomScript script{"(set-logic " + logic + ")", "", ""};
    std::string &s = script.declarations;
    if (!arith) {
        s += "(declare-sort U 0)";
    }
    const char *bools[] = {"p", "q", "r"};
    const char *values[] = {"x", "y", "z"};
    for (const char *b : bools) {
        s += std::string("(declare-fun ") + b + " () Bool)";
    }
    for (const char *v : values) {
        s += std::string("(declare-fun ") + v + " () " + sort + ")";
    }
    if (uf) {
        s += "(declare-fun f (" + sort + ") " + sort + ")";
    }
    auto numeral = [&]() -> std::string {
        int k = pick(7) - 3;
        std::string digits = std::to_string(k < 0 ? -k : k) + (real && pick(2) ? ".5" : "");
        return k < 0 ? "(- " + digits + ")" : digits;
    };
    std::function<std::string(int)> formula;
    std::function<std::string(int)> term = [&](int depth) -> std::string {
        const int k = pick(100);
        if (depth < 2 && k < 20) {
            return "(ite " + formula(depth + 1) + " " + term(depth + 1) + " " + term(depth + 1) + ")";
        }
        if (depth < 2 && uf && k < 35) {
            return "(f " + term(depth + 1) + ")";
        }
        if (depth < 2 && arith && k < 50) {
            return std::string(pick(2) ? "(+ " : "(- ") + term(depth + 1) + " " + term(depth + 1) + ")";
        }
        if (arith && k < 65) {
            return numeral();
        }
        return values[pick(3)];
    };
    formula = [&](int depth) -> std::string {
        const int k = pick(100);
        if (depth < 2 && k < 30) {
            static const char *const ops[] = {"and", "or", "xor", "=>", "="};
            return std::string("(") + ops[pick(5)] + " " + formula(depth + 1) + " " + formula(depth + 1) + ")";
        }
        if (depth < 2 && k < 38) {
            return "(not " + formula(depth + 1) + ")";
        }
        if (depth < 2 && k < 46) {
            // a let rebinding a declared name, read in parallel
            const char *a = values[pick(3)], *b = values[pick(3)];
            if (a == b) {
                return "(let ((" + std::string(a) + " " + term(depth + 1) + ")) " + formula(depth + 1) + ")";
            }
            return "(let ((" + std::string(a) + " " + b + ") (" + b + " " + a + ")) " + formula(depth + 1) + ")";
        }
        if (k < 60) {
            return bools[pick(2)]; // r is never asserted: its value does not matter
        }
        if (arith && k < 80) {
            static const char *const rels[] = {"<", "<=", ">", ">="};
            return std::string("(") + rels[pick(4)] + " " + term(depth + 1) + " " + term(depth + 1) + ")";
        }
        return std::string(pick(4) ? "(= " : "(distinct ") + term(depth + 1) + " " + term(depth + 1) + ")";
    };
    for (int n = 1 + pick(4); n > 0; --n) {
        script.assertions += "(assert " + formula(0) + ")";
    }
    return script;
}

inline std::string RandomScript::text() const
{
    const bool uf = declarations.find("declare-fun f") != std::string::npos;
    return logic + declarations + assertions + "(check-sat)(get-model)(get-value (p q r x y z" + (uf ? " (f x)" : "") +
           "))";
}

} // namespace qsol::testing
