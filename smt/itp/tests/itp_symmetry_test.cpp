// Interpolation over problems with interchangeable constants: drawn finite
// quasigroups (pairwise distinct constants of an uninterpreted sort, an
// operation closed over them with every row and mostly every column a
// permutation, laws over all constants alike: idempotent, commutative,
// unipotent, left inverse, no idempotent element) in one group, beside
// shared constants drawn among them, against literals over the operation
// and the shared constants in the other group; now and then the other
// group names a quasigroup constant itself, so that the constants are no
// longer one group's own. The laws make many draws unsatisfiable by
// parity (no commutative idempotent quasigroup of even order, no
// commutative unipotent one of odd order), which a search that must
// separate permuted copies of every partial table only shows in
// exponential time. Answers are held against the default configuration,
// each interpolant (of either group against the other) is checked from
// outside, all within a step budget that the search without the
// symmetry-breaking constraints exceeds.
#include "smt/itp/tests/checked_interpolant.h"

#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qsol::itp_testing::Query;

struct QuasigroupDraw {
    std::mt19937 rng;
    explicit QuasigroupDraw(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    bool chance(unsigned percent) { return pick(100) < percent; }

    // hard: a commutative idempotent table of order 8, which does not exist
    Query draw(bool hard)
    {
        Query q;
        q.logic = "QF_UF";
        const unsigned k = hard ? 8 : 4 + pick(3);
        std::vector<std::string> e;
        std::string constants;
        for (unsigned i = 0; i < k; ++i) {
            e.push_back("e" + std::to_string(i));
            constants += "(declare-fun " + e.back() + " () U)";
        }
        const auto op = [](const std::string &x, const std::string &y) { return "(op " + x + " " + y + ")"; };
        const auto eq = [](const std::string &x, const std::string &y) { return "(= " + x + " " + y + ")"; };
        const auto ne = [&](const std::string &x, const std::string &y) { return "(not " + eq(x, y) + ")"; };
        const auto among = [&](const std::string &t) {
            std::string s = "(or";
            for (const std::string &x : e) {
                s += " " + eq(t, x);
            }
            return s + ")";
        };
        // the quasigroup, split into a few assertions of group A
        std::vector<std::string> table;
        for (unsigned i = 0; i < k; ++i) {
            for (unsigned j = i + 1; j < k; ++j) {
                table.push_back(ne(e[i], e[j]));
            }
        }
        const bool columns = !hard && chance(80);
        for (const std::string &x : e) {
            for (const std::string &y : e) {
                table.push_back(among(op(x, y)));
                for (const std::string &z : e) {
                    if (y < z) {
                        table.push_back(ne(op(x, y), op(x, z)));
                        if (columns) {
                            table.push_back(ne(op(y, x), op(z, x)));
                        }
                    }
                }
            }
        }
        // laws over every constant alike; the parity pairs mostly
        const unsigned laws = hard         ? 0x3u
                              : chance(30) ? (k % 2 == 0 ? 0x3u : 0x6u) | (chance(30) ? 0x8u : 0u)
                                           : pick(32);
        for (const std::string &x : e) {
            if (laws & 0x1u) {
                table.push_back(eq(op(x, x), x));
            }
            if (laws & 0x10u) {
                table.push_back(ne(op(x, x), x));
            }
            for (const std::string &y : e) {
                if ((laws & 0x2u) && x < y) {
                    table.push_back(eq(op(x, y), op(y, x)));
                }
                if ((laws & 0x4u) && x < y) {
                    table.push_back(eq(op(x, x), op(y, y)));
                }
                if (laws & 0x8u) {
                    table.push_back(eq(op(x, op(x, y)), y));
                }
            }
        }
        table.push_back(among("c"));
        table.push_back(among("d"));
        // the other group: literals over the operation and the shared
        // constants, and its own constant b
        const std::vector<std::string> terms = {"c",          "d",          "b",          op("c", "c"),
                                                op("c", "d"), op("d", "c"), op("c", "b"), op("d", "d")};
        // a law's instance over the shared constants, denied
        const std::vector<std::string> denials = {ne(op("c", "c"), "c"), ne(op("c", "d"), op("d", "c")),
                                                  ne(op("c", "c"), op("d", "d")), ne(op("c", op("c", "d")), "d"),
                                                  eq(op("d", "d"), "d")};
        const bool leak = !hard && chance(25);
        std::vector<std::string> other;
        for (unsigned n = hard ? 0 : 1 + pick(3); n-- > 0;) {
            if (chance(30)) {
                other.push_back(denials[pick(static_cast<unsigned>(denials.size()))]);
                continue;
            }
            const std::string &x = terms[pick(static_cast<unsigned>(terms.size()))];
            const std::string y = leak && n == 0 ? e[pick(k)] : terms[pick(static_cast<unsigned>(terms.size()))];
            other.push_back(chance(50) ? eq(x, y) : ne(x, y));
        }
        if (hard) {
            other.push_back(eq("b", op("c", "d")));
        }
        // a cell of the table named, which the constants' symmetry breaking
        // may have ruled out
        if (leak && chance(70)) {
            other.push_back(eq(op(e[pick(k)], e[pick(k)]), e[pick(k)]));
        }
        // the groups' assertions interleaved
        const unsigned parts = 1 + pick(3);
        std::vector<std::string> pieces(parts, "(and");
        for (std::size_t i = 0; i < table.size(); ++i) {
            pieces[i % parts] += " " + table[i];
        }
        std::size_t next = 0;
        for (std::string &p : pieces) {
            q.assertions.emplace_back(true, p + ")");
            if (next < other.size() && chance(50)) {
                q.assertions.emplace_back(false, other[next++]);
            }
        }
        for (; next < other.size(); ++next) {
            q.assertions.emplace_back(false, other[next]);
        }
        q.shared_decls = "(declare-sort U 0)(declare-fun op (U U) U)(declare-fun c () U)(declare-fun d () U)";
        (leak ? q.shared_decls : q.local_decls) += constants;
        q.local_decls += "(declare-fun b () U)";
        return q;
    }
};

TEST(ItpSymmetry, QuasigroupsOfOneGroupAnswerAsTheDefaultsWithCheckedInterpolants)
{
    constexpr unsigned draws = 40;
    unsigned unsat = 0;
    for (unsigned seed = 1; seed <= draws; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string answer = qsol::itp_testing::check_query(QuasigroupDraw(seed).draw(seed % 10 == 0), 80000);
        unsat += answer == "unsat";
    }
    // the draws must reach the interpolants
    EXPECT_GE(unsat, draws / 3);
}

} // namespace

namespace {

// The last n lines of a text.
std::vector<std::string> last_lines(const std::string &text, std::size_t n)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    if (lines.size() > n) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(n));
    }
    return lines;
}

} // namespace

// A proof asked after an answer that rested on the symmetry-breaking
// constraints comes from a search without them, under the same step budget
// (small ones here, which that search often exceeds): it gets no smaller
// budget than the answer's search had; where it is stopped all the same,
// the proof is not available, and either way the environment stays unsat
// and the interpolants asked after it check from outside.
TEST(ItpSymmetry, AProofAfterAnAnswerOnTheConstraintsKeepsTheAnswer)
{
    unsigned proofs = 0;
    for (const long steps : {500L, 2000L}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", budget " + std::to_string(steps));
            const Query q = QuasigroupDraw(seed).draw(seed % 10 == 0);
            const std::string decls = "(set-logic " + q.logic + ")" + q.shared_decls + q.local_decls;
            std::string script = decls;
            for (const auto &[in_a, f] : q.assertions) {
                script += "(assert (! " + f + (in_a ? " :interpolation-group ga))" : " :interpolation-group gb))");
            }
            const std::string asked = script + "(check-sat)(get-proof)(get-interpolant (ga))(get-interpolant (gb))";
            const std::string out = qsol::itp_testing::run_with(asked, true, steps, {});
            if (out.rfind("unsat\n", 0) != 0) {
                continue;
            }
            const bool proof = out.rfind("unsat\n(proof", 0) == 0;
            proofs += proof;
            EXPECT_TRUE(proof || out.rfind("unsat\n(error \"no proof available for the last answer", 0) == 0) << out;
            const std::vector<std::string> itps = last_lines(out, 2);
            ASSERT_EQ(itps.size(), 2u);
            const std::string a = qsol::itp_testing::conjunction(q.assertions, true);
            const std::string b = qsol::itp_testing::conjunction(q.assertions, false);
            const std::pair<std::string, std::string> sides[] = {{a, b}, {b, a}};
            for (std::size_t i = 0; i < 2; ++i) {
                const std::string &itp = itps[i];
                ASSERT_NE(itp.find("(error"), 0u) << "no interpolant after the proof\n" << out;
                EXPECT_EQ(qsol::itp_testing::run_with(decls + "(assert " + sides[i].first + ")(assert (not " + itp +
                                                          "))(check-sat)",
                                                      false, 10 * steps, {}),
                          "unsat\n")
                    << itp;
                EXPECT_EQ(qsol::itp_testing::run_with(decls + "(assert " + sides[i].second + ")(assert " + itp +
                                                          ")(check-sat)",
                                                      false, 10 * steps, {}),
                          "unsat\n")
                    << itp;
            }
        }
    }
    // the draws reach proofs
    EXPECT_GT(proofs, 5u);
}
