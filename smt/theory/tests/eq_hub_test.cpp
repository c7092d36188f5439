// The equality propagation hub between theory solvers: direct hand-over,
// refusals, queueing while the manager backtracks and replay in report order,
// equalities reported during a replay, and the ownership of queued copies.
#include "smt/theory/EqPropagationHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace qsol;

int live_copies = 0;

class PlainEq : public TheoryEq {
public:
    PlainEq(Term *a, Term *b) : TheoryEq(a, b) { ++live_copies; }
    ~PlainEq() override { --live_copies; }
    TheoryEq *clone() const override { return new PlainEq(lhs(), rhs()); }
};

// Records what it is told as "<name>:<lhs>=<rhs>" into a shared log.
class Recorder : public TheorySolver {
public:
    Recorder(TermManager *tm, std::string n, std::vector<std::string> &log) : TheorySolver(tm), n_(std::move(n)), log_(log)
    {
    }
    bool assume_equality(const TheoryEq &e) override
    {
        log_.push_back(n_ + ":" + term_repr_short(e.lhs()) + "=" + term_repr_short(e.rhs()));
        if (on_assume) {
            on_assume(e);
        }
        return !refuse;
    }
    bool refuse = false;
    std::function<void(const TheoryEq &)> on_assume;

private:
    std::string n_;
    std::vector<std::string> &log_;
};

struct Fixture {
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Term *x = c("x"), *y = c("y"), *z = c("z");
    std::vector<std::string> log;
    Recorder s1{&tm, "A", log}, s2{&tm, "B", log}, s3{&tm, "C", log};
    EqPropagationHub hub;
    Fixture()
    {
        for (TheorySolver *s : {&s1, &s2, &s3}) {
            hub.add_solver(s);
        }
    }
    Term *c(const char *n) { return tm.make_constant(tm.make_symbol(n, u)); }
};

TEST(EqHub, OtherSolversTakeTheEqualityAtOnceUntilOneRefuses)
{
    Fixture f;
    EXPECT_TRUE(f.hub.propagate(&f.s1, PlainEq(f.x, f.y)));
    EXPECT_EQ(f.log, (std::vector<std::string>{"B:x=y", "C:x=y"}));
    f.log.clear();
    f.s2.refuse = true;
    EXPECT_FALSE(f.hub.propagate(&f.s3, PlainEq(f.y, f.z)));
    EXPECT_EQ(f.log, (std::vector<std::string>{"A:y=z", "B:y=z"}));
    EXPECT_EQ(live_copies, 0);
}

TEST(EqHub, BusyHubReplaysInReportOrderIncludingEqualitiesFoundMeanwhile)
{
    Fixture f;
    f.hub.set_busy();
    EXPECT_TRUE(f.hub.propagate(&f.s1, PlainEq(f.x, f.y)));
    EXPECT_TRUE(f.hub.propagate(&f.s2, PlainEq(f.y, f.z)));
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.hub.num_pending(), 2u);
    EXPECT_EQ(live_copies, 2);
    // C derives x = z when it takes x = y: queued behind and replayed now
    bool once = false;
    f.s3.on_assume = [&](const TheoryEq &) {
        if (!once) {
            once = true;
            EXPECT_TRUE(f.hub.propagate(&f.s3, PlainEq(f.x, f.z)));
        }
    };
    f.s1.refuse = true; // refusals during a replay only show in the result
    EXPECT_FALSE(f.hub.flush());
    EXPECT_EQ(f.log, (std::vector<std::string>{"B:x=y", "C:x=y", "A:y=z", "C:y=z", "A:x=z", "B:x=z"}));
    EXPECT_EQ(f.hub.num_pending(), 0u);
    EXPECT_FALSE(f.hub.busy());
    EXPECT_EQ(live_copies, 0);
}

TEST(EqHub, QueuedCopiesDieWithTheHub)
{
    {
        Fixture f;
        f.hub.set_busy();
        f.hub.propagate(&f.s1, PlainEq(f.x, f.y));
        EXPECT_EQ(live_copies, 1);
    }
    EXPECT_EQ(live_copies, 0);
}

} // namespace
