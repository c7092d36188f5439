#pragma once
// Campaigns over classes of word formulas: a generator draws a formula
// through a term manager; drawn once with the simplifier off and once with
// it on (the same random choices both times), the two terms must have the
// same value under every assignment of the variables, as the independent
// reference evaluation computes it.
#include "bv_eval.h"
#include "smt/terms/StdTermSimplifier.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace qsol::testing {

struct WordClassBench {
    explicit WordClassBench(unsigned width, unsigned count = 2) : w(width)
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
        const char *names[] = {"x", "y", "z"};
        for (unsigned i = 0; i < count && i < 3; ++i) {
            vars.push_back(tm.make_constant(tm.make_symbol(names[i], tm.get_bv_type(w))));
        }
    }
    TermManager tm;
    StdTermSimplifier simp{tm};
    unsigned w;
    std::vector<Term *> vars;
    // whether the term manager simplifies (the draw of the simplified side)
    bool simplifying = true;

    // The numeral k modulo 2^width.
    Term *n(long k, unsigned width = 0)
    {
        width = width ? width : w;
        Number m = Number::power_of_two(width), v(k);
        while (v.sign() < 0) {
            v += m;
        }
        while (!(v < m)) {
            v -= m;
        }
        return tm.make_bv_number(v, width);
    }
};

using WordDraw = std::function<Term *(WordClassBench &, std::mt19937 &)>;

// Draws `rounds` formulas and compares the plain and the simplified one on
// every assignment (w * number of variables must stay small).
inline void check_simplified_against_plain(WordClassBench &s, unsigned seed, int rounds, const WordDraw &draw)
{
    BvEval ev(s.tm);
    std::mt19937 rng(seed);
    const unsigned bits = s.w * static_cast<unsigned>(s.vars.size());
    for (int round = 0; round < rounds; ++round) {
        std::mt19937 again = rng;
        s.tm.set_hook_enabled(false);
        s.simplifying = false;
        Term *plain = draw(s, rng);
        s.tm.set_hook_enabled(true);
        s.simplifying = true;
        Term *simplified = draw(s, again);
        for (std::uint64_t k = 0; k < (1ULL << bits); ++k) {
            for (std::size_t i = 0; i < s.vars.size(); ++i) {
                ev.env[s.vars[i]->decl] = (k >> (s.w * i)) & BvEval::mask(s.w);
            }
            if (ev.eval(plain) != ev.eval(simplified)) {
                FAIL() << "width " << s.w << ", round " << round << ": " << s.tm.term_to_string(plain)
                       << " simplified to " << s.tm.term_to_string(simplified) << " differs at assignment " << k;
            }
        }
    }
}

} // namespace qsol::testing
