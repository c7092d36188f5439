// The equality propagation hub between theory solvers: direct hand-over,
// refusals, queueing while the manager backtracks and replay in report order,
// equalities reported during a replay, and the ownership of queued copies;
// the equalities the EUF solver hands over explain themselves, with a proof,
// while its graph holds them.
#include "smt/theory/EqPropagationHub.h"

#include "smt/control/Configuration.h"
#include "smt/dpll/DpllProof.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/euf/EqProof.h"
#include "smt/theory/euf/EufSolverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

TEST(EqHub, AnEqualityIsWrittenWithItsSidesOrderedById)
{
    Fixture f;
    // y was made after x: x comes first whichever way the equality is given
    EXPECT_EQ(TheoryEq::to_string(PlainEq(f.y, f.x)), "Teq(= " + term_repr(f.x) + " " + term_repr(f.y) + ")");
    EXPECT_EQ(TheoryEq::to_string(PlainEq(f.y, f.x)), TheoryEq::to_string(PlainEq(f.x, f.y)));
}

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

// Keeps a copy of every equality it is handed.
class Keeper : public TheorySolver {
public:
    using TheorySolver::TheorySolver;
    bool assume_equality(const TheoryEq &e) override
    {
        kept.emplace_back(e.clone());
        return true;
    }
    struct Dispose {
        void operator()(TheoryEq *e) const { e->dispose(); }
    };
    std::vector<std::unique_ptr<TheoryEq, Dispose>> kept;
};

TEST(EqHub, CongruencesOfTheEqualityTheoryExplainThemselvesWhileTheGraphHoldsThem)
{
    TermManager tm;
    Configuration config;
    EufSolverInterface euf(&config.theory.euf, &tm);
    Keeper keeper(&tm);
    EqPropagationHub hub;
    hub.add_solver(&euf);
    hub.add_solver(&keeper);
    euf.set_eq_listener(&hub);
    Type *real = tm.get_real_type();
    Term *a = tm.make_constant(tm.make_symbol("a", real)), *b = tm.make_constant(tm.make_symbol("b", real)),
         *c = tm.make_constant(tm.make_symbol("c", real));
    Decl *f = tm.make_symbol("f", tm.get_function_type({real}, real));
    TermList args_a{a}, args_c{c};
    Term *fa = tm.make_term(f, args_a), *fc = tm.make_term(f, args_c);
    Term *ab = tm.make_equal(a, b), *bc = tm.make_equal(b, c), *fafc = tm.make_equal(fa, fc);
    for (Term *atom : {ab, bc, fafc}) {
        euf.tell_atom(atom);
    }
    euf.new_level();
    euf.assume_literal(make_theory_lit(ab, false));
    euf.new_level();
    euf.assume_literal(make_theory_lit(bc, false));
    ASSERT_TRUE(euf.check(true));
    auto it = std::find_if(keeper.kept.begin(), keeper.kept.end(), [&](const auto &e) {
        return make_equal_with_hook(tm, e->lhs(), e->rhs()) == make_equal_with_hook(tm, fa, fc);
    });
    ASSERT_NE(it, keeper.kept.end()) << "the congruence was not handed over";
    const TheoryEq &eq = **it;

    std::vector<TheoryLit> why{make_theory_lit(fafc, true)}; // cleared first
    proof::Proof *p = nullptr;
    ASSERT_TRUE(eq.explain(why, &p));
    std::sort(why.begin(), why.end());
    std::vector<TheoryLit> expected{make_theory_lit(ab, false), make_theory_lit(bc, false)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(why, expected);
    // the proof refutes the equality's negation from the same literals
    auto *tp = dynamic_cast<dpll::proof::TheoryProof *>(p);
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(tp->get_solver(), &euf);
    auto *neq = dynamic_cast<euf::EqNeq *>(tp->get_proof());
    ASSERT_NE(neq, nullptr);
    EXPECT_EQ(neq->atom(), make_equal_with_hook(tm, fa, fc));
    {
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = euf.export_proof(pm, neq);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name(), "euf-neq");
        std::vector<Term *> hyps;
        std::vector<ProofNode *> stack{n};
        while (!stack.empty()) {
            ProofNode *x = stack.back();
            stack.pop_back();
            if (std::string(x->name() ? x->name() : "") == "euf-hyp") {
                hyps.push_back(x->child(0)->term());
            }
            stack.insert(stack.end(), x->begin(), x->end());
        }
        std::sort(hyps.begin(), hyps.end());
        hyps.erase(std::unique(hyps.begin(), hyps.end()), hyps.end());
        std::vector<Term *> reasons{ab, bc};
        std::sort(reasons.begin(), reasons.end());
        EXPECT_EQ(hyps, reasons);
    }
    p->release();

    // without b = c the graph no longer holds f(a) = f(c): no explanation,
    // and the outputs stay as they were
    euf.cancel_until(1);
    why.assign(1, make_theory_lit(fafc, true));
    p = nullptr;
    EXPECT_FALSE(eq.explain(why, &p));
    EXPECT_EQ(why, std::vector<TheoryLit>{make_theory_lit(fafc, true)});
    EXPECT_EQ(p, nullptr);
    euf.set_eq_listener(nullptr);
}

} // namespace
