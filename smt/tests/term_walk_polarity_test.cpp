// The term DAG visitor (visit order, sharing, early stops, mark clearing)
// and the polarity checker (propagation through the connectives, backtrack
// points, errors).
#include "smt/preprocess/PolarityChecker.h"
#include "smt/preprocess/TermDagVisitor.h"
#include "term_test_util.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace qsol;
using qsol::testing::error_of;
using qsol::testing::Symbols;

namespace {

// Records what a TermDagVisitor does as a list of "pre" and "post" entries, and lets a test choose
// the answers. As the tests show, a pre answer of 2 goes on to the arguments, 1 leaves them out
// and 0 ends the walk; for post, 1 continues and 0 ends the walk. The callbacks hold a pointer to
// this object and read the answer functions at each call, so answers may be replaced after make,
// and the Walk has to outlive its visitors.
struct Walk : Symbols {
    std::vector<std::string> log;
    std::function<int(Term *)> pre_answer = [](Term *) { return 2; };
    std::function<int(Term *)> post_answer = [](Term *) { return 1; };

    // When shared is given, the visitor keeps its marks in that vector, which lets a test inspect
    // them after the walk.
    TermDagVisitor make(bool skip, std::vector<bool> *shared = nullptr)
    {
        return TermDagVisitor(
            [this](Term *t) {
                log.push_back("pre " + term_repr_short(t));
                return pre_answer(t);
            },
            [this](Term *t) {
                log.push_back("post " + term_repr_short(t));
                return post_answer(t);
            },
            skip, shared);
    }
    std::string joined() const
    {
        std::string s;
        for (const auto &l : log) {
            s += (s.empty() ? "" : ", ") + l;
        }
        return s;
    }
};

// Holds for an empty vector too, so it does not tell whether marks were ever set.
bool all_clear(const std::vector<bool> &bits) { return std::find(bits.begin(), bits.end(), true) == bits.end(); }

} // namespace

TEST(TermDagVisitor, OrderAndSharing)
{
    Walk w;
    Term *fxy = w.app(w.f, {w.x, w.y});
    TermDagVisitor plain = w.make(true);
    plain.walk(fxy, true);
    // Arguments are visited from the last to the first, y before x, and a term gets its post entry
    // after all of its arguments. The short form prints arguments as underscores.
    EXPECT_EQ(w.joined(), "pre (f _ _), pre y, post y, pre x, post x, post (f _ _)");

    // f(x, x) + x: shared x visited once with skip-finished, else per parent.
    Term *shared = w.tm.make_plus(w.app(w.f, {w.x, w.x}), w.x);
    for (bool skip : {true, false}) {
        w.log.clear();
        TermDagVisitor v = w.make(skip);
        v.walk(shared, true);
        // x is reached over three edges, two from f(x, x) and one from the sum, which gives one
        // visit or three.
        EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "pre x"), skip ? 1 : 3) << skip;
        EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "post x"), skip ? 1 : 3) << skip;
        EXPECT_TRUE(v.touched().empty());
    }

    // Marks kept between walks: a finished root gives no action at all.
    w.log.clear();
    TermDagVisitor keep = w.make(true);
    // Passing false keeps the marks after the walk, so fxy still counts as finished until
    // clear_marks is called.
    keep.walk(fxy, false);
    EXPECT_TRUE(keep.is_finished(fxy));
    w.log.clear();
    keep.walk(fxy, false);
    EXPECT_TRUE(w.log.empty());
    keep.clear_marks();
    EXPECT_FALSE(keep.is_finished(fxy));
}

TEST(TermDagVisitor, AnswersStopAndSkip)
{
    Walk w;
    Term *fxy = w.app(w.f, {w.x, w.y});
    // Answering 1 for the root leaves out x and y, yet the root still gets its post call.
    w.pre_answer = [&](Term *t) { return t == fxy ? 1 : 2; };
    TermDagVisitor skip_args = w.make(true);
    skip_args.walk(fxy, true);
    EXPECT_EQ(w.joined(), "pre (f _ _), post (f _ _)");

    w.log.clear();
    // Answering 0 in the pre call of y ends the whole walk: y gets no post call, x is never
    // reached and the root stays open.
    w.pre_answer = [&](Term *t) { return t == w.y ? 0 : 2; };
    // This vector belongs to the term manager and is used by several visitors in turn. A mark left
    // behind by a walk that ended early would make the next one skip terms, hence the checks after
    // each kind of exit.
    std::vector<bool> &marks = w.tm.term_marks();
    TermDagVisitor stop_pre = w.make(true, &marks);
    stop_pre.walk(fxy, true);
    EXPECT_EQ(w.joined(), "pre (f _ _), pre y");
    EXPECT_TRUE(all_clear(marks));

    w.log.clear();
    w.pre_answer = [](Term *) { return 2; };
    // Here y is completed, post call included, before the walk ends, so x and the root are missing
    // from the log.
    w.post_answer = [&](Term *t) { return t == w.y ? 0 : 1; };
    TermDagVisitor stop_post = w.make(true, &marks);
    stop_post.walk(fxy, true);
    EXPECT_EQ(w.joined(), "pre (f _ _), pre y, post y");
    EXPECT_TRUE(all_clear(marks));

    // y is finished before x throws, so there are marks to clean up when the exception leaves
    // walk.
    w.post_answer = [&](Term *t) -> int {
        if (t == w.x) {
            throw std::runtime_error("boom");
        }
        return 1;
    };
    TermDagVisitor throwing = w.make(true, &marks);
    EXPECT_THROW(throwing.walk(fxy, true), std::runtime_error);
    EXPECT_TRUE(all_clear(marks));
}

TEST(TermDagVisitor, DeepTermsNeedNoRecursion)
{
    Symbols s;
    Term *t = s.x;
    // No hook is installed in Symbols, so the sum is kept as a chain 100000 levels deep; one stack
    // frame per level could exhaust the stack.
    for (int i = 0; i < 100000; ++i) {
        t = s.tm.make_plus(t, s.y);
    }
    std::size_t count = 0;
    TermDagVisitor v([&](Term *) { return 2; }, [&](Term *) { return ++count, 1; }, true);
    v.walk(t, true);
    // 100000 sums plus x and y; y is an argument of every sum but is finished only once.
    EXPECT_EQ(count, 100002u);
}

// The codes seen here are 0 for not recorded, 1 for negative, 2 for positive and 3 for both, so 3
// is the union of 1 and 2. Negation swaps the sign for its argument: q below not q gets 1, while
// not q itself, a conjunct, gets 2.
TEST(PolarityChecker, PropagatesThroughConnectives)
{
    Symbols s;
    TermManager &tm = s.tm;
    PolarityChecker pc(tm);
    Term *np = tm.make_not(s.q);
    Term *conj = tm.make_and(s.p, np);
    pc.add_formula(conj);
    EXPECT_EQ(pc.get_polarity(conj), 2);
    EXPECT_EQ(pc.get_polarity(s.p), 2);
    EXPECT_EQ(pc.get_polarity(np), 2);
    EXPECT_EQ(pc.get_polarity(s.q), 1);

    // A second manager, so that nothing recorded above plays a part. Both sides of an equivalence
    // occur with both signs and get 3.
    Symbols t;
    PolarityChecker pc2(t.tm);
    Term *iff = t.tm.make_iff(t.p, t.q);
    pc2.add_formula(iff);
    EXPECT_EQ(pc2.get_polarity(iff), 2);
    EXPECT_EQ(pc2.get_polarity(t.p), 3);
    EXPECT_EQ(pc2.get_polarity(t.q), 3);

    // A user predicate is an atom: its argument is not looked at; a Boolean
    // met only below a non-Boolean operator is not recorded.
    Decl *pred = t.tm.make_symbol("P", t.tm.get_function_type({t.tm.get_int_type()}, t.tm.get_bool_type()));
    Term *px = t.app(pred, {t.x});
    Term *ite = t.tm.make_term_ite(t.tm.make_not(t.q), t.x, t.y);
    pc2.add_formula(t.tm.make_or(px, t.tm.make_leq(ite, t.x)));
    EXPECT_EQ(pc2.get_polarity(px), 2);
    // q already has 3 from the equivalence, but not q is a term with its own entry, and it occurs
    // only in the condition of the if-then-else.
    EXPECT_EQ(pc2.get_polarity(t.tm.make_not(t.q)), 0);

    EXPECT_EQ(error_of([&] { pc2.get_polarity(ite); }), "polarity information is meaningful only for terms of type Bool");
    pc2.add_formula(t.x); // accepted, not queryable
    EXPECT_EQ(error_of([&] { pc2.get_polarity(t.x); }), "polarity information is meaningful only for terms of type Bool");
}

TEST(PolarityChecker, BacktrackPoints)
{
    Symbols s;
    TermManager &tm = s.tm;
    PolarityChecker pc(tm);
    pc.add_formula(s.p);
    pc.push_backtrack_point();
    Term *np = tm.make_not(s.p);
    // p was positive and now also occurs below a negation, which raises its code from 2 to 3. The
    // pop has to bring back 2 and not erase p, while np and q, first met after the push, return to
    // 0.
    pc.add_formula(np);
    pc.add_formula(s.q);
    EXPECT_EQ(pc.get_polarity(s.p), 3);
    pc.pop_backtrack_point();
    EXPECT_EQ(pc.get_polarity(s.p), 2);
    EXPECT_EQ(pc.get_polarity(np), 0);
    EXPECT_EQ(pc.get_polarity(s.q), 0);

    // Both polarities by two calls; popping restores the earlier code.
    pc.set_polarity(s.q, true);
    pc.push_backtrack_point();
    // The flag means negated: true recorded code 1, and false now adds 2 to make 3.
    pc.set_polarity(s.q, false);
    EXPECT_EQ(pc.get_polarity(s.q), 3);
    pc.pop_backtrack_point();
    EXPECT_EQ(pc.get_polarity(s.q), 1);
    // Entries before the first backtrack point survive a pop.
    pc.push_backtrack_point();
    pc.pop_backtrack_point();
    EXPECT_EQ(pc.get_polarity(s.p), 2);
}
