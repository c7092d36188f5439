// Every bit-vector operator, blasted by each bit-blaster (clauses, graph
// with one variable per node, graph with cut-based conversion), is exact for
// all inputs at widths 1 to 4: for every input pair the engine finds the
// value of the reference evaluator, and no other value is consistent with
// the clauses. Division and remainder by zero, the signed forms, shifts by
// amounts at and above the width, and rotations by amounts above the width
// (taken modulo the width) are among the cases. A termination test stops
// the blasting of a huge divider.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/tests/bv_eval.h"
#include "smt/tests/step_budget.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qsol::bv {
namespace {

// Clauses into a plain engine; atoms get fresh variables.
class EngineSink : public ClauseSink {
public:
    explicit EngineSink(DpllSolver &e) : engine(e) {}
    BitLit new_var() override { return engine.new_var() + 2; }
    bool atom_literal(Term *, BitLit &) override { return false; }
    void add_clause() override
    {
        if (take_buffer(lits)) {
            engine.add_clause(lits, false, true);
        }
    }
    DpllSolver &engine;
    std::vector<int> lits;
};

struct Blasting {
    Configuration config;
    TermManager tm;
    DpllSolver engine{&config.dpll, &tm};
    EngineSink sink{engine};
    std::unique_ptr<WordClausifierInterface> blaster;
    explicit Blasting(int mode) : blaster(make_word_clausifier(&tm, mode)) {}
};

using Maker = std::function<Term *(TermManager &, Term *, Term *, unsigned)>;

struct OpCase {
    const char *name;
    Maker make;
};

Term *app(TermManager &tm, Decl *d, std::vector<Term *> args)
{
    TermList list(args.begin(), args.end());
    return tm.make_raw_term(d, list);
}

std::vector<OpCase> operator_cases()
{
    std::vector<OpCase> cases;
    auto binary = [&](const char *name, Decl *(TermManager::*get)(unsigned)) {
        cases.push_back({name, [get](TermManager &tm, Term *x, Term *y, unsigned w) {
                             return app(tm, (tm.*get)(w), {x, y});
                         }});
    };
    binary("bvand", &TermManager::get_bv_and_decl);
    binary("bvor", &TermManager::get_bv_or_decl);
    binary("bvxor", &TermManager::get_bv_xor_decl);
    binary("bvadd", &TermManager::get_bv_add_decl);
    binary("bvsub", &TermManager::get_bv_sub_decl);
    binary("bvmul", &TermManager::get_bv_mul_decl);
    binary("bvudiv", &TermManager::get_bv_udiv_decl);
    binary("bvurem", &TermManager::get_bv_urem_decl);
    binary("bvsdiv", &TermManager::get_bv_sdiv_decl);
    binary("bvsrem", &TermManager::get_bv_srem_decl);
    binary("bvshl", &TermManager::get_bv_lshl_decl);
    binary("bvlshr", &TermManager::get_bv_lshr_decl);
    binary("bvashr", &TermManager::get_bv_ashr_decl);
    binary("bvult", &TermManager::get_bv_ult_decl);
    binary("bvule", &TermManager::get_bv_ule_decl);
    binary("bvslt", &TermManager::get_bv_slt_decl);
    binary("bvsle", &TermManager::get_bv_sle_decl);
    binary("bvcomp", &TermManager::get_bv_comp_decl);
    cases.push_back({"=", [](TermManager &tm, Term *x, Term *y, unsigned) {
                         return app(tm, tm.get_equal_decl(x->get_type()), {x, y});
                     }});
    cases.push_back({"bvnot", [](TermManager &tm, Term *x, Term *, unsigned w) {
                         return app(tm, tm.get_bv_not_decl(w), {x});
                     }});
    cases.push_back({"bvneg", [](TermManager &tm, Term *x, Term *, unsigned w) {
                         return app(tm, tm.get_bv_neg_decl(w), {x});
                     }});
    cases.push_back({"concat", [](TermManager &tm, Term *x, Term *y, unsigned w) {
                         return app(tm, tm.get_bv_concat_decl(w, w), {x, y});
                     }});
    cases.push_back({"extract", [](TermManager &tm, Term *x, Term *, unsigned w) {
                         return app(tm, tm.get_bv_extract_decl(w - 1, w / 2, w), {x});
                     }});
    cases.push_back({"zero_extend", [](TermManager &tm, Term *x, Term *, unsigned w) {
                         return app(tm, tm.get_bv_zext_decl(2, w), {x});
                     }});
    cases.push_back({"sign_extend", [](TermManager &tm, Term *x, Term *, unsigned w) {
                         return app(tm, tm.get_bv_sext_decl(2, w), {x});
                     }});
    for (unsigned k : {0u, 1u, 3u, 4u, 5u, 9u}) {
        cases.push_back({"rotate_left", [k](TermManager &tm, Term *x, Term *, unsigned w) {
                             return app(tm, tm.get_bv_rol_decl(k, w), {x});
                         }});
        cases.push_back({"rotate_right", [k](TermManager &tm, Term *x, Term *, unsigned w) {
                             return app(tm, tm.get_bv_ror_decl(k, w), {x});
                         }});
    }
    return cases;
}

class BvOperators : public ::testing::TestWithParam<int> {};

TEST_P(BvOperators, ExactForAllInputsAtWidthsOneToFour)
{
    for (const OpCase &op : operator_cases()) {
        for (unsigned w = 1; w <= 4; ++w) {
            Blasting b(GetParam());
            TermManager &tm = b.tm;
            Term *x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(w)));
            Term *y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(w)));
            Term *t = op.make(tm, x, y, w);
            SCOPED_TRACE(std::string(op.name) + " width " + std::to_string(w) + ": " + tm.term_to_string(t));
            BitVec out, xb, yb;
            if (t->get_type() == tm.get_bool_type()) {
                out.push_back(b.blaster->clausify(t, b.sink));
            } else {
                b.blaster->ensure_clausified(t, b.sink);
                b.blaster->copy_bits(t, out, b.sink);
            }
            b.blaster->ensure_clausified(y, b.sink); // unary operators leave it out
            ASSERT_TRUE(b.blaster->get_bits(x, xb));
            ASSERT_TRUE(b.blaster->get_bits(y, yb));
            testing::BvEval eval(tm);
            for (std::uint64_t vx = 0; vx < (1u << w); ++vx) {
                for (std::uint64_t vy = 0; vy < (1u << w); ++vy) {
                    eval.env[x->get_decl()] = vx;
                    eval.env[y->get_decl()] = vy;
                    const std::uint64_t expected = eval.eval(t);
                    std::vector<int> assumptions;
                    for (unsigned i = 0; i < w; ++i) {
                        if (xb[i] != LIT_NONE) {
                            assumptions.push_back(engine_lit_of(((vx >> i) & 1) ? xb[i] : -xb[i]));
                        }
                        if (yb[i] != LIT_NONE) {
                            assumptions.push_back(engine_lit_of(((vy >> i) & 1) ? yb[i] : -yb[i]));
                        }
                    }
                    // the clauses allow the expected value ...
                    std::vector<int> with_value = assumptions;
                    bool constant_mismatch = false;
                    for (std::size_t i = 0; i < out.size(); ++i) {
                        BitLit want = ((expected >> i) & 1) ? out[i] : -out[i];
                        if (want == LIT_FALSE) {
                            constant_mismatch = true;
                        } else if (want != LIT_TRUE) {
                            with_value.push_back(engine_lit_of(want));
                        }
                    }
                    ASSERT_FALSE(constant_mismatch) << vx << ", " << vy << " expected " << expected;
                    ASSERT_TRUE(b.engine.solve(with_value)) << vx << ", " << vy << " expected " << expected;
                    // ... and no other
                    int selector = b.engine.new_var();
                    std::vector<int> differs{2 * selector + 1};
                    for (std::size_t i = 0; i < out.size(); ++i) {
                        BitLit other = ((expected >> i) & 1) ? -out[i] : out[i];
                        if (other == LIT_TRUE) {
                            differs.clear();
                            break;
                        }
                        if (other != LIT_FALSE) {
                            differs.push_back(engine_lit_of(other));
                        }
                    }
                    if (differs.empty()) {
                        continue;
                    }
                    b.engine.add_clause(differs, false, true);
                    assumptions.push_back(2 * selector);
                    ASSERT_FALSE(b.engine.solve(assumptions)) << vx << ", " << vy << " not determined";
                }
            }
        }
    }
}

using qsol::testing::StepBudget;

// The gates poll the termination test every few thousand gates, and the
// graph's conversion to clauses every few thousand nodes: a 2048-bit divider
// (tens of millions of gates, minutes of work) stops within a budget of 40
// polls, and so does the conversion of a divider's graph built beforehand.
TEST_P(BvOperators, TerminationTestStopsAHugeDivider)
{
    Blasting b(GetParam());
    TermManager &tm = b.tm;
    auto division_atom = [&tm](unsigned w) {
        const std::string width = std::to_string(w);
        Term *x = tm.make_constant(tm.make_symbol("x_" + width, tm.get_bv_type(w)));
        Term *y = tm.make_constant(tm.make_symbol("y_" + width, tm.get_bv_type(w)));
        Term *q = app(tm, tm.get_bv_udiv_decl(w), {x, y});
        return std::make_pair(q, app(tm, tm.get_bv_ult_decl(w), {q, y}));
    };
    StepBudget budget(40);
    b.blaster->set_termination_test(&budget);
    EXPECT_THROW(b.blaster->clausify(division_atom(2048).second, b.sink), TerminationTest::terminated);
    EXPECT_EQ(budget.asked, 41);
    if (GetParam() == 0) {
        return; // clauses come with the gates: there is no later conversion
    }
    // a 96-bit divider's graph (tens of thousands of nodes), then its
    // conversion under a budget of a few polls
    auto [q, atom] = division_atom(96);
    b.blaster->set_termination_test(nullptr);
    b.blaster->ensure_clausified(q, b.sink);
    StepBudget conversion(3);
    b.blaster->set_termination_test(&conversion);
    EXPECT_THROW(b.blaster->clausify(atom, b.sink), TerminationTest::terminated);
}

INSTANTIATE_TEST_SUITE_P(Modes, BvOperators, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) { return "mode" + std::to_string(i.param); });

} // namespace
} // namespace qsol::bv
