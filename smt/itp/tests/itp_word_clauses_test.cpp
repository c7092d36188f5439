// Interpolation over clauses of word atoms: each group holds disjunctions
// of comparisons and equalities between terms over the shared words and
// words of its own (operators times widths 1 to 64 times operand shapes:
// symbols, constants, slices, nested operations), so that the main search
// decides among many atoms and the lazy word solver answers at partial
// checks under assumption lists that grow and shrink with the trail.
// Answers are held against the default configuration and every interpolant
// is checked from outside.
#include "smt/itp/tests/checked_interpolant.h"

#include <random>
#include <string>
#include <vector>

namespace {

using qsol::itp_testing::Query;

struct WordClauseDraw {
    std::mt19937 rng;
    unsigned width;
    explicit WordClauseDraw(unsigned seed) : rng(seed), width(0) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    bool chance(unsigned percent) { return pick(100) < percent; }
    template <class T> const T &one_of(const std::vector<T> &v) { return v[pick(static_cast<unsigned>(v.size()))]; }

    std::string constant()
    {
        std::string bits;
        for (unsigned i = 0; i < width; ++i) {
            bits += chance(50) ? '1' : '0';
        }
        return "#b" + bits;
    }

    std::string term(unsigned depth, const std::vector<std::string> &leaves)
    {
        if (depth == 0 || chance(25)) {
            return chance(15) ? constant() : one_of(leaves);
        }
        if (width > 1 && chance(15)) {
            // a word cut in two and put back in the other order
            const unsigned cut = 1 + pick(width - 1);
            const std::string x = term(depth - 1, leaves);
            return "(concat ((_ extract " + std::to_string(cut - 1) + " 0) " + x + ") ((_ extract " +
                   std::to_string(width - 1) + " " + std::to_string(cut) + ") " + x + "))";
        }
        static const std::vector<std::string> unary = {"bvneg", "bvnot"};
        if (chance(15)) {
            return "(" + one_of(unary) + " " + term(depth - 1, leaves) + ")";
        }
        std::vector<std::string> ops = {"bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvshl", "bvlshr", "bvashr"};
        if (width <= 16) {
            ops.insert(ops.end(), {"bvmul", "bvudiv", "bvurem", "bvsrem"});
        }
        return "(" + one_of(ops) + " " + term(depth - 1, leaves) + " " + term(depth - 1, leaves) + ")";
    }

    std::string atom(const std::vector<std::string> &leaves)
    {
        static const std::vector<std::string> relations = {"=", "bvult", "bvule", "bvslt", "bvsle"};
        return "(" + one_of(relations) + " " + term(2, leaves) + " " + term(2, leaves) + ")";
    }

    std::string clause(const std::vector<std::string> &leaves)
    {
        const unsigned n = 1 + pick(3);
        std::string c = n > 1 ? "(or" : "";
        for (unsigned k = 0; k < n; ++k) {
            const std::string a = atom(leaves);
            c += (n > 1 ? " " : "") + (chance(40) ? "(not " + a + ")" : a);
        }
        return n > 1 ? c + ")" : c;
    }

    Query draw()
    {
        Query q;
        q.logic = "QF_BV";
        width = one_of<unsigned>({1, 3, 8, 16, 32, 64});
        const std::string w = "(_ BitVec " + std::to_string(width) + ")";
        for (const char *s : {"s0", "s1"}) {
            q.shared_decls += "(declare-fun " + std::string(s) + " () " + w + ")";
        }
        for (const char *s : {"a0", "a1", "b0", "b1"}) {
            q.local_decls += "(declare-fun " + std::string(s) + " () " + w + ")";
        }
        const std::vector<std::string> in_a = {"s0", "s1", "a0", "a1"}, in_b = {"s0", "s1", "b0", "b1"};
        // a relation over the shared words that one group holds and the
        // other mostly denies, so that many draws are unsatisfiable
        const std::string phi = atom({"s0", "s1"});
        q.assertions.emplace_back(true, phi);
        q.assertions.emplace_back(false, chance(75) ? "(not " + phi + ")" : clause(in_b));
        const unsigned n = 3 + pick(5);
        for (unsigned k = 0; k < n; ++k) {
            const bool group_a = chance(50);
            q.assertions.emplace_back(group_a, clause(group_a ? in_a : in_b));
        }
        return q;
    }
};

// The configurations of the lazy word solver's checks: the defaults under
// interpolation, and each interpolation technique.
TEST(ItpWordClauses, ClausesOfWordAtomsAnswerAsTheDefaultsWithCheckedInterpolants)
{
    const std::vector<qsol::itp_testing::Options> settings = {
        {}, {{"theory.bv.interpolation_mode", "2"}}, {{"theory.bv.interpolation_mode", "1"}}};
    unsigned unsat = 0;
    for (unsigned seed = 1; seed <= 90; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Query q = WordClauseDraw(seed).draw();
        q.itp_options = settings[seed % settings.size()];
        unsat += qsol::itp_testing::check_query(q, 200000) == "unsat";
    }
    // the draws must reach the interpolants
    EXPECT_GE(unsat, 30u);
}

} // namespace
