// Parameter synthesis through the handle (modes 2 and 3): the region of
// good parameter values is checked against the model itself: for sampled
// values, fixing the parameter in the initial states makes the property
// hold exactly inside the region.
#include "smt/env/Environment.h"
#include "smt/ic3/IC3SmtParam.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------------------
// The parametric provers on a table of models. Every region is checked by
// sampling: each sampled parameter valuation, fixed in the initial states,
// is given to the non-parametric prover (mode 1), whose verdict must be
// "holds" exactly for the valuations inside the region.

namespace
{

// A parameter value: a rational num/den, or a Boolean.
struct Value {
    long num = 0, den = 1;
    bool boolean = false, truth = false;
};
Value num(long n, long d = 1) { return Value{n, d, false, false}; }
Value truth(bool b) { return Value{0, 1, true, b}; }

std::string value_text(const Value &v, bool real)
{
    if (v.boolean) {
        return v.truth ? "true" : "false";
    }
    auto plain = [&](long n) {
        std::string t = std::to_string(n < 0 ? -n : n) + (real ? ".0" : "");
        return n < 0 ? "(- " + t + ")" : t;
    };
    return v.den == 1 ? plain(v.num) : "(/ " + plain(v.num) + " " + plain(v.den) + ")";
}

Term *value_term(TermManager &tm, const Value &v)
{
    if (v.boolean) {
        return v.truth ? tm.make_true() : tm.make_false();
    }
    Number n(v.num);
    n /= Number(v.den);
    return tm.make_number(n);
}

struct ParamCase {
    const char *name;
    const char *decls; // everything but the initial formula
    const char *init;
    std::vector<const char *> params; // in the order of the handle's list
    bool real;                        // numeric parameters are reals
    int mode;
    std::vector<std::vector<Value>> samples;
    // 0 holds on a region, 1 violated for every value.
    int verdict = 0;
};

std::string script_of(const ParamCase &c, const std::string &extra_init = "")
{
    std::string init = extra_init.empty() ? c.init : std::string("(and ") + c.init + " " + extra_init + ")";
    return std::string(c.decls) + "(define-fun init () Bool (! " + init + " :init true))\n";
}

// The verdict of the non-parametric prover with the valuation fixed in
// the initial states (0 holds, 1 violated).
int verdict_with(const ParamCase &c, const std::vector<Value> &values)
{
    std::string fix = "(and";
    for (std::size_t i = 0; i < values.size(); ++i) {
        fix += std::string(" (= ") + c.params[i] + " " + value_text(values[i], c.real) + ")";
    }
    fix += ")";
    Handle t;
    std::string s = script_of(c, fix);
    EXPECT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    return qsol_ic3_prove(t.h, 0);
}

// Runs the parametric prover with the options and checks its region
// against every sample; answers the handle for further checks.
void check_case(const ParamCase &c, const std::vector<std::pair<std::string, std::string>> &options,
                std::unique_ptr<Handle> *keep = nullptr)
{
    auto t = std::make_unique<Handle>();
    std::string s = script_of(c);
    ASSERT_EQ(qsol_ic3_read_model_string(t->h, s.c_str()), 0) << qsol_ic3_last_error(t->h);
    for (auto &[k, v] : options) {
        ASSERT_EQ(qsol_ic3_set_option(t->h, k.c_str(), v.c_str()), 0) << k;
    }
    ASSERT_EQ(qsol_ic3_init(t->h, c.mode), 0) << qsol_ic3_last_error(t->h);
    int r = qsol_ic3_prove(t->h, 0);
    ASSERT_EQ(r, c.verdict) << qsol_ic3_last_error(t->h);
    qsol_term *w = qsol_ic3_get_witness(t->h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t->h);
    auto groups = groups_of(w);
    qsol_free(w);
    if (c.verdict == 1) {
        // Violated for every value: the counterexample replays.
        EXPECT_TRUE(qsol::ic3::test::witness_checks(t->h, 0, false, groups));
    } else {
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].size(), 1u);
        Term *region = static_cast<Term *>(groups[0][0].repr);
        TermManager &tm = t->h->tm;
        for (const auto &values : c.samples) {
            std::string shown;
            TermMap fixed;
            for (std::size_t i = 0; i < values.size(); ++i) {
                fixed[t->h->params[i]] = value_term(tm, values[i]);
                shown += std::string(c.params[i]) + "=" + value_text(values[i], c.real) + " ";
            }
            Term *at = tm.substitute(region, fixed, false, false);
            Configuration config;
            Environment env(config, &tm);
            env.assert_formula(at);
            const bool inside = env.solve() == 1;
            EXPECT_EQ(verdict_with(c, values), inside ? 0 : 1) << c.name << ": " << shown << "inside=" << inside;
        }
    }
    if (keep) {
        *keep = std::move(t);
    }
}

const char *const step_decls = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun trans () Bool (! (and (= x.next (+ x p)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (<= x 10) :invar-property 0))
)";

const ParamCase cases[] = {
    {"integer_step", step_decls, "(= x 0)", {"p"}, false, 2,
     {{num(-3)}, {num(-1)}, {num(0)}, {num(1)}, {num(2)}, {num(11)}}},
    // Reals: three steps of p, then x stays; holds where 3p <= 10. (With
    // no end to the steps the bad regions p > 10/n would never cover
    // p > 0: counterexamples of every length are needed.)
    {"real_three_steps", R"(
(declare-fun x () Real) (declare-fun x.next () Real)
(declare-fun c () Real) (declare-fun c.next () Real)
(declare-fun p () Real) (declare-fun p.next () Real)
(define-fun sx () Real (! x :next x.next))
(define-fun sc () Real (! c :next c.next))
(define-fun sp () Real (! p :next p.next))
(define-fun par () Real (! p :param true))
(define-fun trans () Bool (! (and (= x.next (ite (< c 3.0) (+ x p) x)) (= c.next (ite (< c 3.0) (+ c 1.0) c))
  (= p.next p)) :trans true))
(define-fun prop () Bool (! (<= x 10.0) :invar-property 0))
)",
     "(and (= x 0.0) (= c 0.0))", {"p"}, true, 2,
     {{num(-1)}, {num(0)}, {num(3)}, {num(10, 3)}, {num(7, 2)}, {num(4)}, {num(20)}}},
    // Two parameters: x grows by p and falls by q; holds where p <= q.
    {"two_parameters", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(declare-fun q () Int) (declare-fun q.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun sq () Int (! q :next q.next))
(define-fun par () Int (! p :param true))
(define-fun paq () Int (! q :param true))
(define-fun trans () Bool (! (and (= x.next (- (+ x p) q)) (= p.next p) (= q.next q)) :trans true))
(define-fun prop () Bool (! (<= x 10) :invar-property 0))
)",
     "(= x 0)", {"p", "q"}, false, 2,
     {{num(0), num(0)}, {num(1), num(0)}, {num(0), num(1)}, {num(2), num(1)}, {num(-1), num(-2)}, {num(3), num(5)}}},
    // The first cube of a chain must meet the initial states: the
    // predecessor of x < 0 is x + p < 0, whose projection onto p alone is
    // everything; with x = 0 from the initial states it is p < 0.
    {"first_cube_meets_init", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun trans () Bool (! (and (= x.next (+ x p)) (= p.next p)) :trans true))
(define-fun prop () Bool (! (>= x 0) :invar-property 0))
)",
     "(= x 0)", {"p"}, false, 2, {{num(-2)}, {num(-1)}, {num(0)}, {num(1)}, {num(5)}}},
    // A bound in a guard: x counts up to b; the property needs b <= 5.
    {"bound_in_guard", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun b () Int) (declare-fun b.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sb () Int (! b :next b.next))
(define-fun par () Int (! b :param true))
(define-fun trans () Bool (! (and (= x.next (ite (< x b) (+ x 1) x)) (= b.next b)) :trans true))
(define-fun prop () Bool (! (<= x 5) :invar-property 0))
)",
     "(= x 0)", {"b"}, false, 2, {{num(-2)}, {num(0)}, {num(3)}, {num(5)}, {num(6)}, {num(9)}}},
    // Boolean parameters of a Boolean model (the bit-level road), each
    // true when its part works: the error needs both of the first two
    // broken, or the third alone.
    {"boolean_model", R"(
(declare-fun e () Bool) (declare-fun e.next () Bool)
(declare-fun s () Bool) (declare-fun s.next () Bool)
(declare-fun f () Bool) (declare-fun f.next () Bool)
(declare-fun g () Bool) (declare-fun g.next () Bool)
(declare-fun h () Bool) (declare-fun h.next () Bool)
(define-fun se () Bool (! e :next e.next))
(define-fun ss () Bool (! s :next s.next))
(define-fun sf () Bool (! f :next f.next))
(define-fun sg () Bool (! g :next g.next))
(define-fun sh () Bool (! h :next h.next))
(define-fun pf () Bool (! f :param true))
(define-fun pg () Bool (! g :param true))
(define-fun ph () Bool (! h :param true))
(define-fun trans () Bool (! (and (= s.next (not s)) (= e.next (or e (and s (not f) (not g)) (not h)))
  (= f.next f) (= g.next g) (= h.next h)) :trans true))
(define-fun prop () Bool (! (not e) :invar-property 0))
)",
     "(and (not e) (not s))", {"f", "g", "h"}, false, 3,
     {{truth(false), truth(false), truth(false)}, {truth(true), truth(false), truth(false)},
      {truth(false), truth(true), truth(false)}, {truth(true), truth(true), truth(false)},
      {truth(false), truth(false), truth(true)}, {truth(true), truth(true), truth(true)}}},
    // Boolean parameters of a model with integers (implicit abstraction):
    // each broken part (false) adds to x per step; x must stay at most 3.
    {"boolean_on_theory", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun f () Bool) (declare-fun f.next () Bool)
(declare-fun g () Bool) (declare-fun g.next () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sf () Bool (! f :next f.next))
(define-fun sg () Bool (! g :next g.next))
(define-fun pf () Bool (! f :param true))
(define-fun pg () Bool (! g :param true))
(define-fun trans () Bool (! (and (= x.next (+ x (ite f 0 1) (ite g 0 2))) (= f.next f) (= g.next g)) :trans true))
(define-fun prop () Bool (! (<= x 3) :invar-property 0))
)",
     "(= x 0)", {"f", "g"}, false, 3,
     {{truth(false), truth(false)}, {truth(true), truth(false)}, {truth(false), truth(true)}, {truth(true), truth(true)}}},
    // No parameter at all, violated: the first candidate is the answer.
    {"no_parameters", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun prop () Bool (! (<= x 4) :invar-property 0))
)",
     "(= x 0)", {}, false, 2, {}, 1},
    // Every value bad: x grows whatever p is.
    {"all_bad", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
(define-fun trans () Bool (! (and (= x.next (+ x 1 (ite (> p 0) p (- p)))) (= p.next p)) :trans true))
(define-fun prop () Bool (! (<= x 4) :invar-property 0))
)",
     "(= x 0)", {"p"}, false, 2, {}, 1},
};

const ParamCase &case_named(const std::string &name)
{
    for (const ParamCase &c : cases) {
        if (name == c.name) {
            return c;
        }
    }
    throw std::logic_error("no case " + name);
}

// The Ombrel layer's settings, and the defaults.
const std::vector<std::pair<std::string, std::string>> shell_settings = {
    {"ic3param.param_blk_ptrace", "false"}, {"ic3param.param_minreg", "false"}};

TEST(Ic3ParamTable, RegionsAreRightInsideAndOutside)
{
    for (const ParamCase &c : cases) {
        SCOPED_TRACE(c.name);
        check_case(c, {});
        check_case(c, shell_settings);
    }
}

// Monotonic parameters (a part that works never adds a violation): the
// region is the same, read off the false parameters of each counterexample.
TEST(Ic3ParamTable, MonotonicBooleanParameters)
{
    for (const char *name : {"boolean_model", "boolean_on_theory"}) {
        SCOPED_TRACE(name);
        check_case(case_named(name), {{"ic3param.param_monotonic", "true"}});
    }
}

// The options change the road, never the region.
using Setting = std::vector<std::pair<std::string, std::string>>;
const Setting blocking_settings[] = {
    {{"ic3param.param_blk_ptrace", "true"}, {"ic3param.param_blktrace_maxlen", "-1"}},
    {{"ic3param.param_blk_ptrace", "true"}, {"ic3param.param_blktrace_maxlen", "1"}},
    {{"ic3param.param_blk_ptrace", "true"}, {"ic3param.param_blktrace_maxpiv", "3"}},
    {{"ic3param.param_blk_preg_qflush", "true"}},
    {{"ic3param.param_blk_ptrace", "false"}, {"ic3param.param_blk_preg_qflush", "true"}},
};

class BlockingOptions : public ::testing::TestWithParam<int>
{
};

TEST_P(BlockingOptions, KeepTheRegionRight)
{
    const Setting &s = blocking_settings[GetParam()];
    for (const char *name : {"integer_step", "two_parameters", "bound_in_guard"}) {
        SCOPED_TRACE(std::string(name) + " with " + s.front().first + "=" + s.front().second);
        check_case(case_named(name), s);
    }
}

INSTANTIATE_TEST_SUITE_P(Ic3ParamTable, BlockingOptions, ::testing::Range(0, 5));

std::map<std::string, std::string> stats_of(qsol_ic3 h, std::vector<std::string> *order = nullptr)
{
    std::map<std::string, std::string> out;
    char **s = qsol_ic3_get_stats(h);
    EXPECT_NE(s, nullptr);
    for (std::size_t i = 0; s && s[i]; i += 2) {
        out[s[i]] = s[i + 1];
        if (order) {
            order->push_back(s[i]);
        }
        qsol_free(s[i]);
        qsol_free(s[i + 1]);
    }
    qsol_free(s);
    return out;
}

// One search for the whole synthesis: the frames stay when a region is
// blocked. The progress lines of one prove count their frames up without
// starting again, while the regions blocked grow, and end in " [r/t]".
TEST(Ic3ParamTable, FramesAreKeptAcrossRegionBlockings)
{
    Handle t;
    std::string s = script_of(case_named("integer_step"));
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3param.param_blk_ptrace", "false"), 0);
    ASSERT_EQ(qsol_ic3_set_verbosity(t.h, 1), 0);
    std::ostringstream log;
    t.h->log.set_output(log);
    ASSERT_EQ(qsol_ic3_init(t.h, 2), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    auto stats = stats_of(t.h);
    const long regions = std::stol(stats["num_bad_param_regions"]);
    EXPECT_GT(regions, 3);
    EXPECT_EQ(stats["num_bad_param_traces"], "0");
    std::istringstream lines(log.str());
    std::string line;
    int last_frame = 0;
    long last_regions = -1;
    int count = 0;
    while (std::getline(lines, line)) {
        int frame = 0;
        long r = 0, tr = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d:", &frame), 1) << line;
        const std::size_t open = line.rfind(" [");
        ASSERT_NE(open, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + open, " [%ld/%ld]", &r, &tr), 2) << line;
        EXPECT_EQ(line.back(), ']');
        EXPECT_EQ(frame, last_frame + 1) << line;
        EXPECT_GE(r, last_regions);
        last_frame = frame;
        last_regions = r;
        ++count;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(last_regions, regions);
}

TEST(Ic3ParamTable, StatisticsInTheirOrder)
{
    const std::vector<std::string> param = {"num_bad_param_regions", "num_bad_param_traces",
                                            "block_param_region_time", "block_param_trace_time",
                                            "param_region_minimization_time"};
    struct Expected {
        const ParamCase &c;
        std::vector<std::string> before;
    };
    const Expected expected[] = {
        {case_named("integer_step"), {"num_smt_generalizations", "smt_generalization_time", "num_smt_preimages", "smt_preimage_time"}},
        {case_named("boolean_on_theory"), {"num_predicates", "num_refinements", "refinement_time"}},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.c.name);
        std::unique_ptr<Handle> t;
        check_case(e.c, {}, &t);
        ASSERT_TRUE(t);
        std::vector<std::string> order;
        stats_of(t->h, &order);
        std::vector<std::string> want = e.before;
        want.insert(want.end(), param.begin(), param.end());
        want.push_back("total_time");
        want.push_back("mem_used_mb");
        ASSERT_GE(order.size(), want.size());
        std::vector<std::string> tail(order.end() - static_cast<long>(want.size()), order.end());
        EXPECT_EQ(tail, want);
    }
}

// With the final region minimised, a property that holds everywhere gives
// the parameter values the initial states allow.
TEST(Ic3ParamTable, AllGoodRegionIsTheInitialProjection)
{
    ParamCase c = case_named("integer_step");
    for (const char *init : {"(and (= x 0) (<= p 0))", "(and (= x 0) (<= p 0) (>= p (- 3)))"}) {
        c.init = init;
        Handle t;
        std::string s = script_of(c);
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 2), 0);
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr);
        auto groups = groups_of(w);
        qsol_free(w);
        ASSERT_EQ(groups.size(), 1u);
        Term *region = static_cast<Term *>(groups[0][0].repr);
        // The region is the initial formula projected onto p.
        TermManager &tm = t.h->tm;
        Term *p = t.h->params[0];
        Configuration config;
        Environment env(config, &tm);
        std::string lower = std::string(init).find("(- 3)") != std::string::npos ? "-3" : "";
        Term *proj = tm.make_leq(p, tm.make_number(Number(0L)));
        if (!lower.empty()) {
            proj = tm.make_and(proj, tm.make_leq(tm.make_number(Number(-3L)), p));
        }
        env.assert_formula(tm.make_not(tm.make_iff(proj, region)));
        EXPECT_EQ(env.solve(), 0) << init << ": " << tm.term_to_string(region);
    }
}

// The implicit-abstraction prover hands every parameter to its refiner as
// a predicate.
TEST(Ic3ParamTable, ParametersArePredicatesOfTheRefiner)
{
    std::unique_ptr<Handle> t;
    check_case(case_named("boolean_on_theory"), {}, &t);
    ASSERT_TRUE(t);
    auto *prover = dynamic_cast<IC3SmtAbsParam *>(t->h->prover.get());
    ASSERT_NE(prover, nullptr);
    const std::vector<Term *> &preds = prover->refiner().predicates();
    for (Term *p : t->h->params) {
        EXPECT_NE(std::find(preds.begin(), preds.end(), p), preds.end()) << p->get_decl()->name;
    }
    EXPECT_GT(prover->handler().num_regions(), 0);
}

// Mode 3 builds its prover with interpolation-based cube generalisation
// off and puts the option back afterwards.
TEST(Ic3ParamTable, ModeThreeRestoresTheInterpolationOption)
{
    for (const char *name : {"boolean_model", "boolean_on_theory"}) {
        Handle t;
        std::string s = script_of(case_named(name));
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 3), 0) << qsol_ic3_last_error(t.h);
        EXPECT_TRUE(t.h->options.get_bool("ic3smt", "cubegen_use_itp")) << name;
        EXPECT_NE(dynamic_cast<IC3SmtAbsParam *>(t.h->prover.get()) != nullptr,
                  std::string(name) == "boolean_model")
            << name;
    }
}

TEST(Ic3ParamTable, Refusals)
{
    struct Refusal {
        const ParamCase &c;
        int mode;
        std::vector<std::pair<std::string, std::string>> options;
        const char *message;
    };
    const Refusal refusals[] = {
        {case_named("integer_step"), 3, {}, "Only Boolean parameters allowed with implicit abstraction"},
        {case_named("integer_step"), 2, {{"ic3param.param_monotonic", "true"}}, "non-Boolean parameters incompatible with monotonic option"},
    };
    for (const Refusal &r : refusals) {
        Handle t;
        std::string s = script_of(r.c);
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, s.c_str()), 0);
        for (auto &[k, v] : r.options) {
            ASSERT_EQ(qsol_ic3_set_option(t.h, k.c_str(), v.c_str()), 0);
        }
        ASSERT_EQ(qsol_ic3_init(t.h, r.mode), 0) << qsol_ic3_last_error(t.h);
        EXPECT_LT(qsol_ic3_prove(t.h, 0), 0);
        EXPECT_EQ(std::string(qsol_ic3_last_error(t.h)), r.message);
        EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
    }
}

} // namespace

namespace
{

// Random guarded counters with one integer parameter p in -2..2 (x moves
// by at most one per step, so that what is reachable is an interval that
// linear invariants describe): the region of each one is checked at every
// value of p against the non-parametric prover with p fixed. A search cut
// by the frame bound is skipped (counted); a wrong region never is.
TEST(Ic3ParamRandom, RegionsAgreeWithFixedParameterChecks)
{
    std::mt19937 rng(20261218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto lit = [](int v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); };
    int decided = 0, skipped = 0;
    for (int round = 0; round < 16; ++round) {
        const int b = pick(-1, 3), up = pick(0, 1), down = pick(-1, 0), k = pick(1, 4);
        const bool upper = pick(0, 1) == 1;
        // The parameter moves the guard, or the step below it.
        const bool in_guard = pick(0, 1) == 1;
        const std::string guard = in_guard ? "(< x (+ p " + lit(b) + "))" : "(< x " + lit(b) + ")";
        const std::string rise = in_guard ? "(+ x " + lit(up) + ")" : "(+ x (ite (> p 0) 1 " + lit(up) + "))";
        std::string decls = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun par () Int (! p :param true))
)";
        decls += "(define-fun trans () Bool (! (and (= p.next p) (= x.next (ite " + guard + " " + rise + " (+ x " +
                 lit(down) + ")))) :trans true))\n";
        decls += std::string("(define-fun prop () Bool (! ") + (upper ? "(<= x " : "(>= x ") +
                 lit(upper ? k : -k) + ") :invar-property 0))\n";
        const std::string init = "(and (= x " + lit(pick(-1, 1)) + ") (<= (- 2) p) (<= p 2))";
        ParamCase pc{"random", decls.c_str(), init.c_str(), {"p"}, false, 2, {}};
        for (int v = -2; v <= 2; ++v) {
            pc.samples.push_back({num(v)});
        }
        // The verdict when no value is good.
        bool any_good = false;
        for (const auto &s : pc.samples) {
            any_good = any_good || verdict_with(pc, s) == 0;
        }
        pc.verdict = any_good ? 0 : 1;
        Handle probe;
        std::string script = script_of(pc);
        ASSERT_EQ(qsol_ic3_read_model_string(probe.h, script.c_str()), 0);
        ASSERT_EQ(qsol_ic3_set_option(probe.h, "ic3core.max_frames", "25"), 0);
        ASSERT_EQ(qsol_ic3_init(probe.h, 2), 0);
        if (qsol_ic3_prove(probe.h, 0) == -4) {
            ++skipped;
            continue;
        }
        SCOPED_TRACE(decls + init);
        check_case(pc, {{"ic3core.max_frames", "25"}});
        check_case(pc, {{"ic3core.max_frames", "25"}, {"ic3param.param_blk_ptrace", "false"},
                        {"ic3param.param_minreg", "false"}});
        ++decided;
    }
    EXPECT_GT(decided, 3 * skipped) << decided << " decided, " << skipped << " cut by the frame bound";
}

} // namespace
