// Parameter synthesis through the handle (modes 2 and 3): the region of
// good parameter values is checked against the model itself: for sampled
// values, fixing the parameter in the initial states makes the property
// hold exactly inside the region.
#include "smt/env/Environment.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

// x grows by p from 0 and must stay at most 10: it holds where p <= 0.
const char *const step = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (and (= x.next (+ x p)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (<= x 10) :invar-property 0))
)";

// The region of a parametric run, or null.
struct Region {
    Handle t;
    Term *region = nullptr;
    int result = -1;
    Region(const char *script, int mode)
    {
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, script), 0) << qsol_ic3_last_error(t.h);
        EXPECT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        result = qsol_ic3_prove(t.h, 0);
        if (result == 0) {
            qsol_term *w = qsol_ic3_get_witness(t.h);
            EXPECT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
            if (w) {
                auto groups = groups_of(w);
                qsol_free(w);
                EXPECT_EQ(groups.size(), 1u);
                if (groups.size() == 1 && groups[0].size() == 1) {
                    region = static_cast<Term *>(groups[0][0].repr);
                }
            }
        }
    }
    // Whether the region holds at the given values of the parameters.
    bool inside(const TermMap &values)
    {
        TermManager &tm = t.h->tm;
        Configuration config;
        Environment env(config, &tm);
        env.assert_formula(region);
        for (auto &kv : values) {
            env.assert_formula(kv.first->get_type() == tm.get_bool_type() ? tm.make_iff(kv.first, kv.second)
                                                                           : tm.make_equal(kv.first, kv.second));
        }
        int r = env.solve();
        EXPECT_TRUE(r == 0 || r == 1);
        return r == 1;
    }
};

// The verdict (0 holds, 1 violated) of the script's property with the
// parameter fixed in the initial states.
int fixed_verdict(const std::string &script, const std::string &fix)
{
    Handle t;
    std::string s = script;
    std::size_t at = s.find(":init true");
    s.replace(s.rfind("(= x 0)", at), 7, "(and (= x 0) " + fix + ")");
    EXPECT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_init(t.h, 1), 0);
    return qsol_ic3_prove(t.h, 0);
}

TEST(Ic3Param, IntegerParameterRegion)
{
    Region r(step, 2);
    ASSERT_EQ(r.result, 0) << qsol_ic3_last_error(r.t.h);
    ASSERT_NE(r.region, nullptr);
    TermManager &tm = r.t.h->tm;
    Term *p = r.t.h->params[0];
    for (long v = -3; v <= 3; ++v) {
        TermMap values;
        values[p] = tm.make_number(Number(v));
        const bool in = r.inside(values);
        EXPECT_EQ(in, v <= 0) << "p = " << v;
        std::string fix = v < 0 ? "(= p (- " + std::to_string(-v) + "))" : "(= p " + std::to_string(v) + ")";
        EXPECT_EQ(fixed_verdict(step, fix), in ? 0 : 1) << "p = " << v;
    }
}

// A Boolean parameter that enables a fault: the region is its negation.
TEST(Ic3Param, BooleanParameterRegion)
{
    const char *fault = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun f () Bool) (declare-fun f.next () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sf () Bool (! f :next f.next))
(define-fun par () Bool (! f :param true))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (and (= x.next (ite f (+ x 1) x)) (= f.next f)) :trans true))
(define-fun prop () Bool (! (<= x 3) :invar-property 0))
)";
    for (int mode : {2, 3}) {
        Region r(fault, mode);
        ASSERT_EQ(r.result, 0) << qsol_ic3_last_error(r.t.h);
        ASSERT_NE(r.region, nullptr);
        TermManager &tm = r.t.h->tm;
        Term *f = r.t.h->params[0];
        TermMap on, off;
        on[f] = tm.make_true();
        off[f] = tm.make_false();
        EXPECT_FALSE(r.inside(on)) << "mode " << mode;
        EXPECT_TRUE(r.inside(off)) << "mode " << mode;
    }
}

// Every value bad: the property is violated; every value good: the region
// is everything.
TEST(Ic3Param, AllBadAndAllGood)
{
    const char *all_bad = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (and (= x.next (+ x 1)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (<= x 2) :invar-property 0))
)";
    Region bad(all_bad, 2);
    EXPECT_EQ(bad.result, 1);
    qsol_term *w = qsol_ic3_get_witness(bad.t.h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(bad.t.h);
    EXPECT_EQ(groups_of(w).size(), 4u);
    qsol_free(w);
    std::string good = all_bad;
    good.replace(good.find("(<= x 2)"), 8, "(>= x 0)");
    Region all(good.c_str(), 2);
    ASSERT_EQ(all.result, 0);
    ASSERT_NE(all.region, nullptr);
    TermMap values;
    values[all.t.h->params[0]] = all.t.h->tm.make_number(Number(7L));
    EXPECT_TRUE(all.inside(values));
}

} // namespace
