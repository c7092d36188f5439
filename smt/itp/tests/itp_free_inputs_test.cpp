// Interpolation over problems whose wide word arithmetic hangs off free
// inputs: one group compares a read of its own array, or a word of its own
// named nowhere else, with nested divisions, remainders and products of
// wide words (256 to 1024 bits), which free-input propagation replaces by
// fresh variables instead of bit-blasting the dividers; beside it each
// group holds a relation over shared bytes, mostly the other's denial.
// Now and then a shared byte sits in a free position of the first group's
// arithmetic (at 8 bits) and the other group reads it afterwards, so that
// the replacement's constraint comes back, in the group that made it.
// The groups' assertions are interleaved in either order. Answers are held
// against the default configuration, each interpolant (of either group
// against the other) is checked from outside, within a step budget that
// bit-blasting the wide dividers exceeds.
#include "smt/itp/tests/checked_interpolant.h"

#include <random>
#include <string>
#include <vector>

namespace {

using qsol::itp_testing::Query;

struct FreeInputDraw {
    std::mt19937 rng;
    explicit FreeInputDraw(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    bool chance(unsigned percent) { return pick(100) < percent; }
    template <class T> const T &one_of(const std::vector<T> &v) { return v[pick(static_cast<unsigned>(v.size()))]; }

    // nested arithmetic over the leaves
    std::string arithmetic(unsigned depth, const std::vector<std::string> &leaves)
    {
        if (depth == 0 || chance(20)) {
            return one_of(leaves);
        }
        static const std::vector<std::string> ops = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvmul", "bvadd"};
        return "(" + one_of(ops) + " " + arithmetic(depth - 1, leaves) + " " + arithmetic(depth - 1, leaves) + ")";
    }

    std::string byte_relation()
    {
        const std::string x = one_of<std::string>({"s0", "s1"}),
                          y = one_of<std::string>({"s1", "#x07", "(bvadd s0 #x01)"});
        switch (pick(3)) {
        case 0:
            return "(bvult " + x + " " + y + ")";
        case 1:
            return "(= " + x + " " + y + ")";
        default:
            return "(bvule " + y + " " + x + ")";
        }
    }

    Query draw()
    {
        Query q;
        q.logic = "QF_ABV";
        q.options = {{"preprocessor.free_input_propagation", "true"}};
        const unsigned width = one_of<unsigned>({256, 512, 1024});
        const std::string w = "(_ BitVec " + std::to_string(width) + ")";
        q.shared_decls = "(declare-fun s0 () (_ BitVec 8))(declare-fun s1 () (_ BitVec 8))";
        q.local_decls = "(declare-fun m () (Array (_ BitVec 16) " + w +
                        "))(declare-fun i () (_ BitVec 16))"
                        "(declare-fun y () " +
                        w + ")(declare-fun z () (_ BitVec 8))(declare-fun u () (_ BitVec 8))";
        std::vector<std::string> leaves;
        for (int k = 0; k < 4; ++k) {
            leaves.push_back("x" + std::to_string(k));
            q.local_decls += "(declare-fun " + leaves.back() + " () " + w + ")";
        }
        // the wide comparison, against a read of m or the word y
        const std::string free_side = chance(50) ? "(select m i)" : "y";
        const std::string wide = arithmetic(3, leaves);
        std::vector<std::string> first = {chance(60) ? "(not (= " + free_side + " " + wide + "))"
                                                     : "(= " + wide + " " + free_side + ")"};
        // a shared byte in a free position, read by the other group later
        const bool shared_free = chance(30);
        if (shared_free) {
            first.push_back("(= z (" + one_of<std::string>({"bvudiv", "bvmul", "bvurem"}) + " s0 u))");
        }
        const std::string phi = byte_relation();
        first.push_back(phi);
        std::vector<std::string> second = {chance(70) ? "(not " + phi + ")" : byte_relation()};
        if (shared_free) {
            second.push_back(chance(50) ? "(= s0 #x00)" : "(bvult s1 s0)");
        }
        // the first group's formulas mostly in one assertion; the groups
        // interleaved, either one first
        if (chance(50)) {
            std::string all = "(and";
            for (const std::string &f : first) {
                all += " " + f;
            }
            first = {all + ")"};
        }
        const bool first_is_a = chance(50), first_leads = chance(70);
        std::size_t a = 0, b = 0;
        while (a < first.size() || b < second.size()) {
            const bool take_first = b == second.size() || (a < first.size() && (first_leads ? chance(70) : chance(30)));
            if (take_first) {
                q.assertions.emplace_back(first_is_a, first[a++]);
            } else {
                q.assertions.emplace_back(!first_is_a, second[b++]);
            }
        }
        return q;
    }
};

TEST(ItpFreeInputs, WideArithmeticOfFreeInputsAnswersAsTheDefaultsWithCheckedInterpolants)
{
    constexpr unsigned draws = 40;
    unsigned unsat = 0;
    for (unsigned seed = 1; seed <= draws; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        unsat += qsol::itp_testing::check_query(FreeInputDraw(seed).draw(), 20000) == "unsat";
    }
    // the draws must reach the interpolants
    EXPECT_GE(unsat, draws / 3);
}

// The lazy bit-vector solver under interpolation takes the same road.
TEST(ItpFreeInputs, TheLazyWordSolverAnswersAsTheDefaultsWithCheckedInterpolants)
{
    for (unsigned seed = 101; seed <= 115; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Query q = FreeInputDraw(seed).draw();
        q.itp_options = {{"theory.bv.eager", "false"}};
        qsol::itp_testing::check_query(q, 20000);
    }
}

} // namespace
