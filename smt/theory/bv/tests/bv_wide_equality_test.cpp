// A campaign over equality atoms of words wider than a byte, which the
// bit-blaster encodes straight from the bits: words built from three 3-bit
// variables (extended, shifted into place, complemented, added, xored,
// chosen by an ite over another drawn equality) so that bits come out
// fixed, shared, complemented or free, and atoms are set equal, unequal, or
// both across scopes. Every script asks check-sat in a scope, pops it, and
// asks again with the same atoms met anew, with assumptions, models and
// unsat cores; every answer is held against a search of all 512
// assignments, every model against the words' own evaluation, every core
// against the search. It runs in the default configuration, with the lazy
// bit-vector solver, with interpolation and with proofs.
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kVars = 3;
constexpr unsigned kVarBits = 3;

using Point = std::array<std::uint64_t, kVars>;

struct Expr {
    std::string text;
    std::function<std::uint64_t(const Point &)> value;
};

std::string numeral(std::uint64_t v, unsigned width)
{
    return "(_ bv" + std::to_string(v) + " " + std::to_string(width) + ")";
}

class Drawer {
public:
    Drawer(unsigned seed, unsigned width) : rng_(seed), width_(width), mask_((1ull << width) - 1) {}

    unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    Expr word(int depth)
    {
        const unsigned w = width_;
        const std::uint64_t mask = mask_;
        switch (depth <= 0 ? below(3) : below(8)) {
        case 0: {
            const int k = static_cast<int>(below(kVars));
            return {"((_ zero_extend " + std::to_string(w - kVarBits) + ") v" + std::to_string(k) + ")",
                    [k](const Point &p) { return p[k]; }};
        }
        case 1: {
            // the variable at the top, the low bits fixed
            const int k = static_cast<int>(below(kVars));
            const std::uint64_t low = rng_() & ((1ull << (w - kVarBits)) - 1);
            return {"(concat v" + std::to_string(k) + " " + numeral(low, w - kVarBits) + ")",
                    [k, low, w](const Point &p) { return (p[k] << (w - kVarBits)) | low; }};
        }
        case 2: {
            const std::uint64_t c = below(4) == 0 ? mask : rng_() & mask;
            return {numeral(c, w), [c](const Point &) { return c; }};
        }
        case 3: {
            const Expr a = word(depth - 1);
            return {"(bvnot " + a.text + ")", [a, mask](const Point &p) { return ~a.value(p) & mask; }};
        }
        case 4: {
            const Expr a = word(depth - 1), b = word(depth - 1);
            return {"(bvadd " + a.text + " " + b.text + ")",
                    [a, b, mask](const Point &p) { return (a.value(p) + b.value(p)) & mask; }};
        }
        case 5: {
            const Expr a = word(depth - 1), b = word(depth - 1);
            return {"(bvxor " + a.text + " " + b.text + ")",
                    [a, b](const Point &p) { return a.value(p) ^ b.value(p); }};
        }
        case 6: {
            const Expr c = atom(depth - 1), a = word(depth - 1), b = word(depth - 1);
            return {"(ite " + c.text + " " + a.text + " " + b.text + ")",
                    [c, a, b](const Point &p) { return c.value(p) ? a.value(p) : b.value(p); }};
        }
        default: {
            // two variables side by side, the rest fixed
            const int j = static_cast<int>(below(kVars)), k = static_cast<int>(below(kVars));
            const unsigned rest = w - 2 * kVarBits;
            const std::uint64_t c = rng_() & ((1ull << rest) - 1);
            return {"(concat " + numeral(c, rest) + " (concat v" + std::to_string(j) + " v" + std::to_string(k) + "))",
                    [c, j, k](const Point &p) { return (c << (2 * kVarBits)) | (p[j] << kVarBits) | p[k]; }};
        }
        }
    }

    // An equality of two words (its value 1 or 0), now and then reused.
    Expr atom(int depth)
    {
        if (!atoms_.empty() && below(3) == 0) {
            return atoms_[below(static_cast<unsigned>(atoms_.size()))];
        }
        const Expr a = word(depth), b = below(4) == 0 ? Expr{"(bvnot " + a.text + ")", {}} : word(depth);
        const std::uint64_t mask = mask_;
        Expr e{"(= " + a.text + " " + b.text + ")", {}};
        if (b.value) {
            e.value = [a, b](const Point &p) { return std::uint64_t(a.value(p) == b.value(p)); };
        } else {
            e.value = [a, mask](const Point &p) { return std::uint64_t(a.value(p) == (~a.value(p) & mask)); };
        }
        atoms_.push_back(e);
        return e;
    }

    Expr literal(int depth)
    {
        const Expr a = atom(depth);
        if (below(2) == 0) {
            return a;
        }
        return {"(not " + a.text + ")", [a](const Point &p) { return std::uint64_t(!a.value(p)); }};
    }

    Expr clause(int depth)
    {
        const Expr a = literal(depth);
        if (below(2) == 0) {
            return a;
        }
        const Expr b = literal(depth);
        return {"(or " + a.text + " " + b.text + ")",
                [a, b](const Point &p) { return std::uint64_t(a.value(p) || b.value(p)); }};
    }

private:
    std::mt19937_64 rng_;
    unsigned width_;
    std::uint64_t mask_;
    std::vector<Expr> atoms_;
};

bool satisfiable(const std::vector<const Expr *> &fs)
{
    Point p{};
    for (std::uint64_t code = 0; code < (1ull << (kVars * kVarBits)); ++code) {
        for (int k = 0; k < kVars; ++k) {
            p[k] = (code >> (k * kVarBits)) & ((1ull << kVarBits) - 1);
        }
        bool all = true;
        for (const Expr *f : fs) {
            all = all && f->value(p) != 0;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

// The next line of the output; empty at its end.
std::string next_line(std::istringstream &in)
{
    std::string line;
    std::getline(in, line);
    return line;
}

// The variables' values in a get-value reply, in the form (_ bvN 3).
bool read_point(const std::string &reply, Point &p)
{
    for (int k = 0; k < kVars; ++k) {
        const std::string key = "(v" + std::to_string(k) + " (_ bv";
        const std::size_t at = reply.find(key);
        if (at == std::string::npos) {
            return false;
        }
        p[k] = std::stoull(reply.substr(at + key.size()));
    }
    return true;
}

// Reads a get-value reply that spans lines: up to its closing parenthesis.
std::string read_reply(std::istringstream &in)
{
    std::string reply;
    int depth = 0;
    do {
        const std::string line = next_line(in);
        if (line.empty() && !in) {
            break;
        }
        for (char c : line) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        }
        reply += line + "\n";
    } while (depth > 0);
    return reply;
}

// What the script printed in a fresh environment with models and unsat
// cores (of the given technique) on and the option set.
std::string run(const char *option, const char *value, const char *cores, const std::string &script)
{
    qsol::Configuration config;
    qsol::testing::configure(config, {{option, value}, {"model_generation", "true"}, {"unsat_core_generation", cores}});
    qsol::Environment env(config);
    return qsol::testing::run_script(env, script);
}

// The word campaigns' configurations, and proofs on.
const std::pair<const char *, const char *> configurations[] = {qsol::testing::word_configurations[0],
                                                                qsol::testing::word_configurations[1],
                                                                qsol::testing::word_configurations[2],
                                                                {"proof_generation", "true"}};

TEST(WideWordEqualities, AnswersModelsAndCoresAgreeWithEveryAssignment)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const unsigned width = 9 + seed % 8;
        Drawer d(seed, width);
        // the scope's clauses, the clauses asserted after its pop, and an
        // assumed literal over a Boolean that a clause defines
        std::vector<Expr> scoped, later;
        for (unsigned i = 0, n = 1 + d.below(3); i < n; ++i) {
            scoped.push_back(d.clause(2));
        }
        for (unsigned i = 0, n = 1 + d.below(3); i < n; ++i) {
            later.push_back(d.clause(2));
        }
        const Expr defined = d.atom(2);
        const bool assume_true = d.below(2) == 0;
        const Expr assumed{defined.text, [defined, assume_true](const Point &p) {
                               return std::uint64_t((defined.value(p) != 0) == assume_true);
                           }};

        std::string script = "(set-logic QF_BV)(declare-fun q () Bool)";
        for (int k = 0; k < kVars; ++k) {
            script += "(declare-fun v" + std::to_string(k) + " () (_ BitVec 3))";
        }
        script += "(assert (! (= q " + defined.text + ") :named def))(push 1)";
        for (std::size_t i = 0; i < scoped.size(); ++i) {
            script += "(assert (! " + scoped[i].text + " :named s" + std::to_string(i) + "))";
        }
        script += "(check-sat)(get-value (v0 v1 v2))(get-unsat-core)(pop 1)";
        for (std::size_t i = 0; i < later.size(); ++i) {
            script += "(assert (! " + later[i].text + " :named l" + std::to_string(i) + "))";
        }
        script += std::string("(check-sat-assuming (") + (assume_true ? "q" : "(not q)") +
                  "))(get-value (v0 v1 v2 q))(get-unsat-core)";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);

        std::vector<const Expr *> first, second;
        for (const Expr &f : scoped) {
            first.push_back(&f);
        }
        for (const Expr &f : later) {
            second.push_back(&f);
        }
        second.push_back(&assumed);
        const std::vector<std::vector<const Expr *>> checks = {first, second};

        for (auto [option, value] : configurations) {
            SCOPED_TRACE(std::string("configuration ") + option + "=" + value);
            std::istringstream out(run(option, value, seed % 2 ? "1" : "2", script));
            for (std::size_t c = 0; c < checks.size(); ++c) {
                const bool sat = satisfiable(checks[c]);
                const std::string answer = next_line(out);
                ASSERT_EQ(answer, sat ? "sat" : "unsat") << "check " << c;
                const std::string reply = read_reply(out);
                const std::string core = read_reply(out);
                if (sat) {
                    Point p{};
                    ASSERT_TRUE(read_point(reply, p)) << reply;
                    for (const Expr *f : checks[c]) {
                        EXPECT_NE(f->value(p), 0u) << "the model falsifies " << f->text << "\n" << reply;
                    }
                    if (c == 1) {
                        const bool q = reply.find("(q true)") != std::string::npos;
                        EXPECT_EQ(q, defined.value(p) != 0) << "the model's q\n" << reply;
                    }
                    continue;
                }
                // the named assertions of the core, with the assumption
                std::vector<const Expr *> in_core;
                const std::vector<Expr> &named = c == 0 ? scoped : later;
                const char *prefix = c == 0 ? "s" : "l";
                for (std::size_t i = 0; i < named.size(); ++i) {
                    const std::string name = prefix + std::to_string(i);
                    if ((" " + core.substr(0, core.find(')')) + " ").find(name) != std::string::npos) {
                        in_core.push_back(&named[i]);
                    }
                }
                if (c == 1) {
                    in_core.push_back(&assumed);
                }
                EXPECT_FALSE(satisfiable(in_core)) << "a satisfiable core " << core;
            }
        }
    }
}

} // namespace
