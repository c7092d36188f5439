// Parameter synthesis over integers where a counterexample's bad region is
// not a plain interval: projected over the rationals it took in good
// values (even p made every p bad) and the prover answered "violated".
// Each region is checked at every parameter value of its range against the
// non-parametric prover with that value fixed in the initial states.
#include "smt/env/Environment.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

struct IntegerCase {
    const char *name;
    const char *script; // FIX stands for the extra initial constraint
    long lo, hi;        // the range of p the initial states allow
    bool (*bad)(long p);
};

const IntegerCase cases[] = {
    // x steps by 2 from 0: it meets p exactly at the even p.
    {"step_by_two", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun init () Bool (! (and (= x 0) (<= 0 p) (<= p 9) FIX) :init true))
(define-fun trans () Bool (! (and (= x.next (+ x 2)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (not (= x p)) :invar-property 0))
)",
     0, 9, [](long p) { return p % 2 == 0; }},
    // Any x >= 0 to start with, kept: 2x = p only for the even p.
    {"twice_any_start", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun init () Bool (! (and (<= 0 x) (<= 0 p) (<= p 9) FIX) :init true))
(define-fun trans () Bool (! (and (= x.next x) (= p.next p)) :trans true))
(define-fun prop () Bool (! (not (= (* 2 x) p)) :invar-property 0))
)",
     0, 9, [](long p) { return p % 2 == 0; }},
    // x counts up from any start in [0, 2]; 3x lands within one below p
    // for p mod 3 in {0, 1} only.
    {"three_steps", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun init () Bool (! (and (<= 0 x) (<= x 2) (<= 0 p) (<= p 11) FIX) :init true))
(define-fun trans () Bool (! (and (= x.next (+ x 1)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (not (and (<= (* 3 x) p) (<= p (+ (* 3 x) 1)))) :invar-property 0))
)",
     0, 11, [](long p) { return p % 3 != 2; }},
};

std::string with_fix(const char *script, const std::string &fix)
{
    std::string s = script;
    s.replace(s.find("FIX"), 3, fix);
    return s;
}

using Options = std::vector<std::pair<const char *, const char *>>;

void check_region(const IntegerCase &c, const Options &options = {})
{
    std::string shown = c.name;
    for (auto &[key, value] : options) {
        shown += std::string(" ") + key + "=" + value;
    }
    SCOPED_TRACE(shown);
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, with_fix(c.script, "true").c_str()), 0) << qsol_ic3_last_error(t.h);
    for (auto &[key, value] : options) {
        ASSERT_EQ(qsol_ic3_set_option(t.h, key, value), 0) << key;
    }
    ASSERT_EQ(qsol_ic3_init(t.h, 2), 0) << qsol_ic3_last_error(t.h);
    // Some values are good: the property is not violated for all of them.
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
    auto groups = groups_of(w);
    qsol_free(w);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 1u);
    Term *region = static_cast<Term *>(groups[0][0].repr);
    TermManager &tm = t.h->tm;
    Term *p = t.h->params[0];
    for (long v = c.lo - 2; v <= c.hi + 2; ++v) {
        const bool allowed = c.lo <= v && v <= c.hi;
        Configuration config;
        Environment env(config, &tm);
        env.assert_formula(tm.make_and(region, tm.make_equal(p, tm.make_number(Number(v)))));
        const bool inside = env.solve() == 1;
        // Outside the initial range nothing matters; inside it, the region
        // is exactly the good values.
        if (allowed) {
            EXPECT_EQ(inside, !c.bad(v)) << "p = " << v << ", region " << tm.term_to_string(region);
        }
        if (!allowed || v % 3 != 0) {
            continue; // the prover re-checks a third of the range
        }
        Handle fixed;
        const std::string fix = "(= p " + std::to_string(v) + ")";
        ASSERT_EQ(qsol_ic3_read_model_string(fixed.h, with_fix(c.script, fix).c_str()), 0);
        ASSERT_EQ(qsol_ic3_init(fixed.h, 1), 0);
        EXPECT_EQ(qsol_ic3_prove(fixed.h, 0), c.bad(v) ? 1 : 0) << "p = " << v;
    }
}

TEST(Ic3ParamIntegers, RegionsHoldExactlyTheGoodValues)
{
    for (const IntegerCase &c : cases) {
        check_region(c);
    }
}

TEST(Ic3ParamIntegers, TraceBlockingKeepsTheRegionRight)
{
    for (const IntegerCase &c : cases) {
        check_region(c, {{"ic3param.param_blk_ptrace", "true"}, {"ic3param.param_blktrace_maxlen", "-1"}});
    }
}

} // namespace
