// Free-input propagation: which applications the operator tests let it
// replace, the passes with their restoring and backtracking, and, through
// the environment, a table of operators each with a satisfiable and an
// unsatisfiable use: the answers are the same with the step on and off, and
// every model satisfies the formulas as asserted (checked with the
// independent evaluator).
#include "bv_eval.h"
#include "smt/env/Environment.h"
#include "smt/preprocess/FreeCoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace qsol {
namespace {

// Walks the term graph with an explicit stack and compares pointers, which is enough because equal
// terms built in one manager are the same object. The result is also true when t is the root
// itself.
bool occurs(Term *t, Term *in)
{
    TermSet seen;
    std::vector<Term *> stack{in};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (u == t) {
            return true;
        }
        // Shared subterms are expanded once; without the set, a term whose children repeat at each
        // level would cost time exponential in its depth.
        if (seen.insert(u).inserted) {
            stack.insert(stack.end(), u->begin(), u->end());
        }
    }
    return false;
}

// A term manager without a simplifier, so that formulas stay as written.
struct CoderSetup {
    // Declaration order matters here: coder takes the addresses of tm and trail, and the member
    // initialisers below build terms through tm and bv8, so these must already exist. Destruction
    // runs in reverse, so coder goes before the manager and the trail it points to.
    TermManager tm;
    RewriteTrail trail;
    FreeCoder coder{&tm, &trail};
    LogStream log;
    std::ostringstream out;
    Type *bv8 = tm.get_bv_type(8);
    Term *x = var("x", bv8), *y = var("y", bv8), *z = var("z", bv8);
    Term *p = var("p", tm.get_bool_type()), *q = var("q", tm.get_bool_type());
    Term *i = var("i", tm.get_int_type()), *j = var("j", tm.get_int_type());

    // One predicate per sort, so that P(x) and P(y) over the same sort share a declaration.
    std::map<Type *, Decl *> preds;

    // Turns on logging for all sections and collects the text in out, because some tests search
    // the messages as well as the resulting terms.
    CoderSetup()
    {
        log.verbosity = 2;
        log.set_all_sections(true);
        log.set_output(out);
        coder.set_logger(&log);
    }
    Term *var(const std::string &name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *n8(long v) { return tm.make_bv_number(Number(v), 8); }
    // An uninterpreted predicate over t's sort, which no test accepts.
    Term *pred(Term *t)
    {
        // The reference inserts a null entry on first use of a sort, before size() is read below.
        // The first sort therefore gets the name P1 and the second P2.
        Decl *&d = preds[t->get_type()];
        if (!d) {
            std::string name = std::string("P").append(std::to_string(preds.size()));
            d = tm.make_symbol(name, tm.get_function_type({t->get_type()}, tm.get_bool_type()));
        }
        TermList args{t};
        return tm.make_uninterpreted_function(d, args);
    }
    // Runs one complete pass: reset, rewrite, then finish, which hands back in k the definitions
    // that must return to the formula. The result joins both, so it is the whole of what a solver
    // would receive. reset() starts a pass but keeps the replacements of earlier passes; the tests
    // that call pass() twice depend on that.
    Term *pass(Term *f)
    {
        coder.reset();
        Term *r = coder.free_code(f);
        Term *k = nullptr;
        coder.finish(k);
        // With nothing to restore, r is returned bare rather than as a conjunction with true, so a
        // test can look directly at the declaration of a replaced root.
        return k == tm.make_true() ? r : tm.make_and(r, k);
    }
};

// Gives each test its own term manager, trail and coder, so names and replacements do not leak
// from one test to the next.
struct FreeCoderFixture : ::testing::Test, CoderSetup {};

// Builds each application inside a small formula, runs a pass and decides by occurrence: if the
// application can no longer be found in the result, it was replaced. What takes its place is not
// examined here.
TEST_F(FreeCoderFixture, OperatorTestsDecideWhatIsReplaced)
{
    struct Case {
        const char *name;
        // The builders take the setup as an argument because each case runs in a new one, with its
        // own manager and therefore its own x, y and p.
        std::function<Term *(CoderSetup &)> app;
        // Terms that make some inputs occur twice.
        std::function<Term *(CoderSetup &)> context;
        // The expected verdict: true if the application must be gone after the pass.
        bool replaced;
    };
    // A context of true adds no parent to any input, so the inputs occur just as often as the
    // application and its use mention them.
    auto none = [](CoderSetup &f) { return f.tm.make_true(); };
    // An application may go if its free inputs can give it any value. With 8 bits, x * 3 reaches
    // everything, since 3 * 171 = 513 = 1 modulo 256, while x * 2 and x + x reach only even values
    // and x / 3 stops at 85. x & x is just x, but x & y with y bound cannot exceed the bits of y.
    // A false entry need not mean that values are unreachable: i = j over two free integers can
    // come out both ways and is still expected to stay.
    std::vector<Case> cases = {
        {"mul by odd numeral", [](auto &f) { return f.tm.make_bv_mul(f.x, f.n8(3)); }, none, true},
        {"mul by odd numeral first", [](auto &f) { return f.tm.make_bv_mul(f.n8(5), f.x); }, none, true},
        {"mul by even numeral", [](auto &f) { return f.tm.make_bv_mul(f.x, f.n8(2)); }, none, false},
        {"mul by zero", [](auto &f) { return f.tm.make_bv_mul(f.x, f.n8(0)); }, none, false},
        {"mul of two free", [](auto &f) { return f.tm.make_bv_mul(f.x, f.y); }, none, true},
        {"mul of a free by itself", [](auto &f) { return f.tm.make_bv_mul(f.x, f.x); }, none, false},
        {"add twice the same", [](auto &f) { return f.tm.make_bv_add(f.x, f.x); }, none, false},
        {"xor twice the same", [](auto &f) { return f.tm.make_bv_xor(f.x, f.x); }, none, false},
        {"and twice the same", [](auto &f) { return f.tm.make_bv_and(f.x, f.x); }, none, true},
        {"or twice the same", [](auto &f) { return f.tm.make_bv_or(f.x, f.x); }, none, true},
        {"add with one free", [](auto &f) { return f.tm.make_bv_add(f.x, f.y); },
         [](auto &f) { return f.pred(f.y); }, true},
        {"and with one free", [](auto &f) { return f.tm.make_bv_and(f.x, f.y); },
         [](auto &f) { return f.pred(f.y); }, false},
        {"udiv of two free", [](auto &f) { return f.tm.make_bv_udiv(f.x, f.y); }, none, true},
        {"udiv by a numeral", [](auto &f) { return f.tm.make_bv_udiv(f.x, f.n8(3)); }, none, false},
        {"urem of two free", [](auto &f) { return f.tm.make_bv_urem(f.x, f.y); }, none, false},
        {"zero extension", [](auto &f) { return f.tm.make_bv_zero_extend(4, f.x); }, none, false},
        {"extract", [](auto &f) { return f.tm.make_bv_extract(5, 2, f.x); }, none, true},
        {"rotate", [](auto &f) { return f.tm.make_bv_rotate_left(3, f.x); }, none, true},
        {"concat of two free", [](auto &f) { return f.tm.make_bv_concat(f.x, f.y); }, none, true},
        {"ult against a numeral", [](auto &f) { return f.tm.make_bv_ult(f.x, f.n8(5)); }, none, true},
        {"ult numeral first", [](auto &f) { return f.tm.make_bv_ult(f.n8(5), f.x); }, none, true},
        {"ult with a bound first argument", [](auto &f) { return f.tm.make_bv_ult(f.x, f.y); },
         [](auto &f) { return f.pred(f.x); }, false},
        {"bit-vector equality with one free", [](auto &f) { return f.tm.make_equal(f.x, f.y); },
         [](auto &f) { return f.pred(f.y); }, true},
        {"integer equality", [](auto &f) { return f.tm.make_equal(f.i, f.j); }, none, false},
        {"ite with only its condition free", [](auto &f) { return f.tm.make_term_ite(f.p, f.x, f.y); },
         [](auto &f) { return f.tm.make_and(f.pred(f.x), f.pred(f.y)); }, false},
        {"ite with condition and a branch free", [](auto &f) { return f.tm.make_term_ite(f.p, f.x, f.y); },
         [](auto &f) { return f.pred(f.y); }, true},
        {"conjunction of two free", [](auto &f) { return f.tm.make_and(f.p, f.q); }, none, true},
        {"negation", [](auto &f) { return f.tm.make_not(f.p); }, none, true},
        {"uninterpreted function", [](auto &f) { return f.pred(f.x); }, none, false},
        // Comparisons and equalities that cannot come out both ways.
        {"ult against zero", [](auto &f) { return f.tm.make_bv_ult(f.x, f.n8(0)); }, none, false},
        {"ult against one", [](auto &f) { return f.tm.make_bv_ult(f.x, f.n8(1)); }, none, true},
        {"ule against the greatest", [](auto &f) { return f.tm.make_bv_ule(f.x, f.n8(255)); }, none, false},
        {"ule below the greatest", [](auto &f) { return f.tm.make_bv_ule(f.x, f.n8(254)); }, none, true},
        {"ult above the greatest", [](auto &f) { return f.tm.make_bv_ult(f.n8(255), f.x); }, none, false},
        {"slt against the least", [](auto &f) { return f.tm.make_bv_slt(f.x, f.n8(0x80)); }, none, false},
        {"slt against zero", [](auto &f) { return f.tm.make_bv_slt(f.x, f.n8(0)); }, none, true},
        {"slt above the greatest", [](auto &f) { return f.tm.make_bv_slt(f.n8(0x7f), f.x); }, none, false},
        {"sle above the least", [](auto &f) { return f.tm.make_bv_sle(f.n8(0x80), f.x); }, none, false},
        {"sle against the greatest", [](auto &f) { return f.tm.make_bv_sle(f.x, f.n8(0x7f)); }, none, false},
        {"ult of a term with itself", [](auto &f) { return f.tm.make_bv_ult(f.x, f.x); }, none, false},
        {"equality of a term with itself", [](auto &f) { return f.tm.make_equal(f.x, f.x); }, none, false},
        // Arrays: a read of a free array takes any value; a write does not.
        {"read of a free array", [](auto &f) {
             // The index is bound by the context, yet the read stays open, because the array can
             // be chosen to hold the wanted value at that index.
             return f.tm.make_array_read(f.var("arr", f.tm.get_array_type(f.bv8, f.bv8)), f.y);
         }, [](auto &f) { return f.pred(f.y); }, true},
        {"write over a free array at a free index", [](auto &f) {
             // With z bound to 7, say, the written array contains 7 at some index whatever arr and
             // y are, so the array that is zero everywhere cannot be reached.
             return f.tm.make_array_write(f.var("arr", f.tm.get_array_type(f.bv8, f.bv8)), f.y, f.z);
         }, [](auto &f) { return f.pred(f.z); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new setup per case keeps the occurrences recorded by one case from making the inputs
        // of the next one look used.
        CoderSetup f;
        Term *app = c.app(f);
        // The application is put below another operator, so that one that is kept stays visible in
        // the result: a Boolean goes under a disjunction with p, other sorts go under an
        // uninterpreted predicate, which is itself never replaced.
        Term *use = app->get_type() == f.tm.get_bool_type() ? f.tm.make_or(app, f.p) : f.pred(app);
        if (f.tm.is_array_type(app->get_type())) {
            // An array is observed through a read at index 0, which brings the use back to a
            // predicate over 8-bit values.
            use = f.pred(f.tm.make_array_read(app, f.n8(0)));
        }
        // For applications that contain p, such as p and q, the disjunction with p would give p a
        // second parent and spoil the case, so another variable r takes its place.
        if (app->get_type() == f.tm.get_bool_type() && occurs(f.p, app)) {
            use = f.tm.make_or(app, f.tm.make_not(f.var("r", f.tm.get_bool_type())));
        }
        // The context is conjoined next to the use; where it mentions an input, that input now has
        // two parents and no longer counts as free.
        Term *formula = f.tm.make_and(use, c.context(f));
        Term *result = f.pass(formula);
        EXPECT_EQ(!occurs(app, result), c.replaced) << term_repr(result);
    }
}

// Covers the pass that changes nothing: the same term comes back, finish() yields true, and both
// log messages are still written.
TEST_F(FreeCoderFixture, NothingOccursOnceThenTheFormulaStays)
{
    // x < y, y < x: 5 distinct terms, no variable with a single parent.
    Term *f = tm.make_and(tm.make_bv_ult(x, y), tm.make_bv_ult(y, x));
    coder.reset();
    EXPECT_EQ(coder.free_code(f), f);
    // The second number is twice the five distinct terms. The search is for exact text, so a
    // change in either the counting or the wording shows up here.
    EXPECT_NE(out.str().find("FREECODER - We can replace 0 / 10 .."), std::string::npos) << out.str();
    Term *k = nullptr;
    // finish() sets k even when there is nothing to restore, so callers may start from a null
    // pointer and conjoin the result.
    coder.finish(k);
    EXPECT_EQ(k, tm.make_true());
    EXPECT_NE(out.str().find("FREECODER - Restoring the following constraints: " + term_repr_short(k) + " .."),
              std::string::npos);
}

// When the entire formula can be replaced, the pass leaves a single Boolean variable, and the
// trail holds what is needed to get back from it to x.
TEST_F(FreeCoderFixture, AReplaceableRootBecomesAFreshBooleanVariable)
{
    Term *f = tm.make_bv_ult(x, n8(5));
    Term *r = pass(f);
    EXPECT_EQ(r->get_type(), tm.get_bool_type());
    // The name is built from the id of the replaced term; for an id of 12 it is ".free_12_".
    // Replacing the same term again thus leads to the same name.
    EXPECT_EQ(std::string(r->get_decl()->name), std::string(".free_").append(std::to_string(f->get_id())).append("_"));
    EXPECT_TRUE(coder.is_free_input(x));
    ASSERT_EQ(trail.steps().size(), 1u);
    RewriteStep *s = trail.steps()[0];
    // The step runs opposite to the rewriting: its term is the new variable and its replacement is
    // the formula that the variable stands for.
    EXPECT_EQ(s->get_term(), r);
    EXPECT_EQ(s->get_replacement(), f);
    EXPECT_TRUE(s->is_inverse());
    // While the inputs are absent from the formula, their model values have to be worked out from
    // this step, so it must count for the model.
    EXPECT_TRUE(s->is_model_relevant());
}

// Two replacements are stacked in the first pass, then x turns up in a second formula. Both
// definitions must return, since x and y now determine v, and a w left without its definition
// could contradict v = 3.
TEST_F(FreeCoderFixture, ALaterOccurrenceRestoresTheReplacementsThatReliedOnIt)
{
    Term *sum = tm.make_bv_add(x, y);
    Term *eq = tm.make_equal(sum, n8(3));
    Term *w = pass(eq);
    // x + y became v, then (v = 3) became w.
    ASSERT_EQ(trail.steps().size(), 2u);
    Term *v = trail.steps()[0]->get_term();
    EXPECT_EQ(trail.steps()[0]->get_replacement(), sum);
    EXPECT_EQ(trail.steps()[1]->get_term(), w);
    // The second step is written over v, not over x + y: replacement works upwards from the
    // inputs, and later steps refer to the variables of earlier ones.
    EXPECT_EQ(trail.steps()[1]->get_replacement(), tm.make_equal(v, n8(3)));

    Term *second = pass(tm.make_equal(x, n8(5)));
    // The comparison is by pointer, so the shape counts too: the restored definitions are
    // conjoined onto true in trail order, with an equality for the bit-vector v and an equivalence
    // for the Boolean w.
    Term *expected = tm.make_and(tm.make_equal(x, n8(5)),
                                 tm.make_and(tm.make_and(tm.make_true(), tm.make_equal(sum, v)),
                                             tm.make_iff(tm.make_equal(v, n8(3)), w)));
    EXPECT_EQ(second, expected) << term_repr(second);
    // Once a definition is part of the formula again, the solver itself fixes the values involved,
    // and the step must no longer be used to compute them.
    EXPECT_FALSE(trail.steps()[0]->is_model_relevant());
    EXPECT_FALSE(trail.steps()[1]->is_model_relevant());
    EXPECT_FALSE(coder.is_free_input(x));
    // y did not occur again, but the replacement that consumed it has been taken back, so it stops
    // being a free input as well.
    EXPECT_FALSE(coder.is_free_input(y));

    // The same formula again is replaced by the same variable, found by name.
    FreeCoder again(&tm, nullptr);
    // This coder has no trail and shares only the term manager with the first one, so it knows
    // nothing of the earlier replacements.
    again.reset();
    EXPECT_EQ(again.free_code(eq), w);
}

// Makes a replacement inside a scope, has a second formula restore it there, and then checks that
// popping forgets both the replacement and the occurrence of x.
TEST_F(FreeCoderFixture, PoppingUndoesTheReplacementsOfTheScope)
{
    Term *f = tm.make_bv_ult(x, n8(5));
    coder.push_backtrack_point();
    Term *w = pass(f);
    EXPECT_NE(w, f);
    // x is no longer free within the scope.
    EXPECT_EQ(pass(tm.make_bv_ult(x, n8(9))),
              tm.make_and(tm.make_bv_ult(x, n8(9)), tm.make_and(tm.make_true(), tm.make_iff(f, w))));
    coder.pop_backtrack_point();
    // False means here that no current replacement uses x, not that x is barred from use: the next
    // pass replaces x < 9, which the scope had to keep. The rfind with position 0 below is a test
    // for the prefix.
    EXPECT_FALSE(coder.is_free_input(x));
    // Free again: the same formula is replaced afresh.
    EXPECT_EQ(std::string(pass(tm.make_bv_ult(x, n8(9)))->get_decl()->name).rfind(".free_", 0), 0u);
    // An empty scope pops only its marker.
    coder.push_backtrack_point();
    coder.pop_backtrack_point();
    // The search string has to match the logged message letter for letter.
    EXPECT_NE(out.str().find("FREECODER - poping bt point "), std::string::npos);
}

// protect() serves callers that need an input back outside a pass. It returns the definitions to
// add to the formula, and the caller has to conjoin them.
TEST_F(FreeCoderFixture, ProtectingAnInputRestoresItsReplacements)
{
    Term *f = tm.make_or(tm.make_bv_ult(x, n8(5)), p);
    // p occurs twice and is therefore bound, which leaves x < 5 as the part that gets replaced.
    Term *r = pass(tm.make_and(f, tm.make_not(p)));
    // A precondition for the rest: if x had survived the pass, protecting it would have nothing to
    // show.
    ASSERT_FALSE(occurs(x, r));
    Term *k = coder.protect(x);
    EXPECT_TRUE(occurs(tm.make_bv_ult(x, n8(5)), k)) << term_repr(k);
    EXPECT_FALSE(coder.is_free_input(x));
    // The first call already gave back everything that depended on x, so asking again is harmless
    // and yields true.
    EXPECT_EQ(coder.protect(x), tm.make_true());
}

// ---- through the environment

struct Use {
    const char *name;
    // Builds a Boolean term over two 8-bit inputs. It is a function and not a finished term
    // because every solve has its own environment and term manager.
    std::function<Term *(TermManager &, Term *x, Term *y)> atom;
};

Term *bv(TermManager &tm, long v, unsigned w) { return tm.make_bv_number(Number(v), w); }

// Each atom must be able to come out both true and false, because the test below expects an answer
// of 1 when it is forced either way. A new entry has to keep to this.
std::vector<Use> operator_uses()
{
    // Turns an operator into an atom by comparing its result with c at the width of that result:
    // 16 bits for the concatenation, 4 bits for the extract from 6 down to 3, and 1 bit for comp.
    auto eq = [](auto op, long c) {
        // op and c are captured by value, since the returned function outlives this call.
        return [op, c](TermManager &tm, Term *x, Term *y) {
            Term *t = op(tm, x, y);
            unsigned w = 0;
            tm.is_bv_type(t->get_type(), &w);
            return tm.make_equal(t, bv(tm, c, w));
        };
    };
    // The constants are chosen to be reachable. For example 7 * x = 100 holds for x = 124, as 868
    // = 3 * 256 + 100, and rotating 0x30 left by 3 gives 0x81. Some atoms leave a single solution
    // and so test the completed model sharply: x <= 0 needs x = 0, and 127 <= x in signed order
    // needs x = 127.
    return {
        {"concat", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_concat(x, y); }, 0x1234)},
        {"extract", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_extract(6, 3, x); }, 9)},
        {"not", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_not(x); }, 0x5a)},
        {"neg", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_neg(x); }, 7)},
        {"rol", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_rotate_left(3, x); }, 0x81)},
        {"ror", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_rotate_right(2, x); }, 0x13)},
        {"and", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_and(x, y); }, 0x3c)},
        {"or", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_or(x, y); }, 0xc3)},
        {"xor", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_xor(x, y); }, 0x77)},
        {"comp", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_comp(x, y); }, 0)},
        {"add", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_add(x, y); }, 200)},
        {"sub", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_sub(x, y); }, 17)},
        {"mul by odd", eq([](TermManager &tm, Term *x, Term *) { return tm.make_bv_mul(bv(tm, 7, 8), x); }, 100)},
        {"mul", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_mul(x, y); }, 96)},
        {"udiv", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_udiv(x, y); }, 13)},
        {"sdiv", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_sdiv(x, y); }, 0xf0)},
        {"shl", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_lshl(x, y); }, 0x40)},
        {"lshr", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_lshr(x, y); }, 0x21)},
        {"ashr", eq([](TermManager &tm, Term *x, Term *y) { return tm.make_bv_ashr(x, y); }, 0x90)},
        {"ult", [](TermManager &tm, Term *x, Term *) { return tm.make_bv_ult(x, bv(tm, 5, 8)); }},
        {"ult numeral first", [](TermManager &tm, Term *x, Term *) { return tm.make_bv_ult(bv(tm, 250, 8), x); }},
        {"ult of two", [](TermManager &tm, Term *x, Term *y) { return tm.make_bv_ult(x, y); }},
        {"slt", [](TermManager &tm, Term *x, Term *y) { return tm.make_bv_slt(x, y); }},
        {"ule", [](TermManager &tm, Term *x, Term *) { return tm.make_bv_ule(x, bv(tm, 0, 8)); }},
        {"sle", [](TermManager &tm, Term *x, Term *) { return tm.make_bv_sle(bv(tm, 127, 8), x); }},
        {"equality", [](TermManager &tm, Term *x, Term *y) { return tm.make_equal(x, y); }},
        {"ite", [](TermManager &tm, Term *x, Term *y) {
             // The condition is a third input. The names a, b and c used in this table must stay
             // distinct from the x, y and p that solve_use() creates, or an input would gain a
             // second occurrence.
             Term *c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
             return tm.make_equal(tm.make_term_ite(c, x, y), bv(tm, 66, 8));
         }},
        {"nested", [](TermManager &tm, Term *x, Term *y) {
             // Four operators over inputs that occur once each, so completing the model has to go
             // back through the comparison, the sum, the product and the complement in turn.
             return tm.make_bv_ult(tm.make_bv_add(tm.make_bv_mul(bv(tm, 3, 8), x), tm.make_bv_not(y)), bv(tm, 4, 8));
         }},
        {"boolean and", [](TermManager &tm, Term *, Term *) {
             Term *a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
             Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
             return tm.make_and(a, b);
         }},
        {"boolean or of negations", [](TermManager &tm, Term *, Term *) {
             Term *a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
             Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
             return tm.make_or(tm.make_not(a), tm.make_not(b));
         }},
    };
}

// The model values of the formula's constants, evaluated independently.
bool holds_in_model(Environment &env, Term *formula)
{
    // Call this only after an answer of 1 with model generation on. The formula should be the one
    // asserted, not a rewritten one: the point is that inputs which were replaced still receive
    // values that fit.
    TermManager &tm = env.get_term_manager();
    testing::BvEval eval(tm);
    TermSet seen;
    std::vector<Term *> stack{formula};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).inserted) {
            continue;
        }
        // Every reachable constant is collected, since the evaluator needs a value for each of
        // them and not just for those the solver saw.
        stack.insert(stack.end(), t->begin(), t->end());
        if (!tm.is_constant_decl(t->get_decl())) {
            continue;
        }
        Term *v = env.get_model_value(t);
        Number n;
        // Booleans are stored as 1 or 0 and bit-vectors as unsigned integers, all in the one table
        // that the evaluator reads.
        if (v == tm.make_true() || v == tm.make_false()) {
            eval.env[t->get_decl()] = v == tm.make_true();
        } else if (tm.term_is_number(v->get_decl(), &n)) {
            long l = 0;
            n.get_int(l);
            eval.env[t->get_decl()] = static_cast<std::uint64_t>(l);
        } else {
            // A value that is neither a truth value nor a number cannot be evaluated. The failure
            // names the term, and returning false makes the calling check fail too.
            ADD_FAILURE() << "no value for " << term_repr(t) << ": " << term_repr(v);
            return false;
        }
    }
    return eval.eval(formula) == 1;
}

// The formulas over a fresh environment: the answer, and whether the model
// (if any) satisfies them.
struct Outcome {
    // 1 for satisfiable and 0 for unsatisfiable, as the environment returns it.
    int answer;
    // Also true when there was no model or when it was not checked, so it has to be read together
    // with the answer.
    bool model_ok;
};

using Formulas = std::function<std::vector<Term *>(TermManager &, Term *p, Term *atom)>;

// Builds everything anew for one combination of settings, so that two calls differ only in their
// arguments and their answers can be compared.
Outcome solve_use(const Use &use, bool free_inputs, bool toplevel, const Formulas &formulas)
{
    Configuration config;
    config.model_generation = true;
    config.preprocessor.free_input_propagation = free_inputs;
    config.preprocessor.toplevel_propagation = toplevel;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Type *bv8 = tm.get_bv_type(8);
    Term *x = tm.make_constant(tm.make_symbol("x", bv8));
    Term *y = tm.make_constant(tm.make_symbol("y", bv8));
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *atom = use.atom(tm, x, y);
    // Collects the conjunction of what is asserted, for evaluating the model against all of it at
    // once.
    Term *all = tm.make_true();
    for (Term *f : formulas(tm, p, atom)) {
        env.assert_formula(f);
        all = tm.make_and(all, f);
    }
    int answer = env.solve();
    // Without the step, bit-vector atoms are only Boolean atoms of the engine
    // (no bit-vector theory): their models are not checked.
    bool ok = answer != 1 || !free_inputs || holds_in_model(env, all);
    return {answer, ok};
}

TEST(FreeInputPropagation, OperatorsKeepAnswersAndModels)
{
    // The atom is forced true, forced false, and both ways (unsatisfiable).
    std::vector<std::pair<const char *, Formulas>> shapes = {
        {"atom true", [](TermManager &tm, Term *p, Term *a) {
             // p has two occurrences and is false, which leaves the atom as the only way to
             // satisfy the disjunction without asserting it directly.
             return std::vector<Term *>{tm.make_or(p, a), tm.make_not(p)};
         }},
        {"atom false", [](TermManager &tm, Term *p, Term *a) {
             return std::vector<Term *>{tm.make_or(p, tm.make_not(a)), tm.make_not(p)};
         }},
        {"both", [](TermManager &tm, Term *p, Term *a) {
             // The atom is used twice here while its inputs still have one parent each. Both uses
             // must be replaced by the same variable; with two different ones the formula would
             // become satisfiable.
             return std::vector<Term *>{tm.make_and(tm.make_or(p, a), tm.make_or(p, tm.make_not(a))), tm.make_not(p)};
         }},
    };
    for (const Use &use : operator_uses()) {
        for (auto &[shape, formulas] : shapes) {
            // The two preprocessing steps work on the same formulas, so each use is run with and
            // without top-level propagation.
            for (bool toplevel : {false, true}) {
                SCOPED_TRACE(std::string(use.name) + ", " + shape + (toplevel ? ", top-level propagation" : ""));
                Outcome off = solve_use(use, false, toplevel, formulas);
                Outcome on = solve_use(use, true, toplevel, formulas);
                EXPECT_EQ(on.answer, off.answer);
                // The known answer is checked as well, so that both runs being mistaken in the
                // same way would not pass. Wrapping the shape in a string compares text instead of
                // addresses.
                EXPECT_EQ(on.answer, std::string(shape) == "both" ? 0 : 1);
                EXPECT_TRUE(on.model_ok);
            }
        }
    }
}

// The read is replaced because its array is free; the model must then supply an array that agrees
// with the value chosen for the read. A later assertion on the same read checks that the
// replacement is taken back.
TEST(FreeInputPropagation, ReadOfAFreeArrayTakesItsValueFromTheModel)
{
    for (bool free_inputs : {true, false}) {
        Configuration config;
        config.model_generation = true;
        config.preprocessor.free_input_propagation = free_inputs;
        config.preprocessor.toplevel_propagation = false;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        Type *ints = tm.get_int_type();
        Term *a = tm.make_constant(tm.make_symbol("a", tm.get_array_type(ints, ints)));
        Term *i = tm.make_constant(tm.make_symbol("i", ints));
        Term *x = tm.make_constant(tm.make_symbol("x", ints));
        Term *read = tm.make_array_read(a, i);
        env.assert_formula(tm.make_equal(read, x));
        env.assert_formula(tm.make_equal(x, tm.make_int_number(5)));
        ASSERT_EQ(env.solve(), 1);
        EXPECT_EQ(env.get_model_value(x), tm.make_int_number(5));
        // (Without the step the read's value is not tied to the array's:
        // there is no array theory yet.)
        if (free_inputs) {
            EXPECT_EQ(env.get_model_value(read), tm.make_int_number(5));
            // Any array holding 5 at index i would satisfy the formulas; the test pins the one
            // that is 5 everywhere.
            EXPECT_EQ(env.get_model_value(a), tm.make_array_const(a->get_type(), tm.make_int_number(5)));
        }
        // Contradicts read = x and x = 5. No array reasoning is needed, as the read is the same
        // term in both assertions, but its replacement must be restored or tied to the same
        // variable.
        env.assert_formula(tm.make_not(tm.make_equal(read, tm.make_int_number(5))));
        EXPECT_EQ(env.solve(), 0);
    }
}

// Random bit-vector terms over inputs that occur once each, built from the
// operators whose free inputs leave the value open: every formula is
// satisfiable, and the model the calculators complete satisfies it.
TEST(FreeInputPropagation, RandomTermsGetValuesThatSatisfyThem)
{
    // The seed fixes the random numbers, but C++ leaves the order of evaluating function arguments
    // open, so another compiler may build other formulas from them. The trace below prints the
    // formula, which is what to go by when repeating a failure.
    std::mt19937 rng(1217);
    for (int round = 0; round < 400; ++round) {
        Configuration config;
        config.model_generation = true;
        config.preprocessor.free_input_propagation = true;
        config.preprocessor.toplevel_propagation = round % 2 == 0;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        int fresh = 0;
        // Width 0 stands for a Boolean. The counter gives every call a new name, which is what
        // guarantees that no input occurs twice.
        auto input = [&](unsigned w) {
            std::string name = std::string("v").append(std::to_string(fresh++));
            return tm.make_constant(tm.make_symbol(name, w ? tm.get_bv_type(w) : tm.get_bool_type()));
        };
        // The shift needs w below 32. Only the extract case widens a term, by at most 5 bits a
        // level, so from 8 bits at depth 3 the widths are bounded by 8, 13, 18 and 23.
        auto numeral = [&](unsigned w) { return bv(tm, static_cast<long>(rng() % (1u << w)), w); };
        // Returns a term of exactly w bits that can take every value of that width. Each recursive
        // call lowers the depth, and depth 0 yields a new input, so the recursion ends. New
        // operators may be added only if they keep the value open for free operands.
        std::function<Term *(unsigned, int)> term = [&](unsigned w, int depth) -> Term * {
            if (depth == 0) {
                return input(w);
            }
            switch (rng() % 12) {
            case 0:
                return rng() % 2 ? tm.make_bv_not(term(w, depth - 1)) : tm.make_bv_neg(term(w, depth - 1));
            case 1:
                return rng() % 2 ? tm.make_bv_rotate_left(1 + rng() % 7, term(w, depth - 1))
                                 : tm.make_bv_rotate_right(1 + rng() % 7, term(w, depth - 1));
            case 2:
                return tm.make_bv_add(term(w, depth - 1), rng() % 2 ? term(w, depth - 1) : numeral(w));
            case 3:
                return tm.make_bv_sub(term(w, depth - 1), term(w, depth - 1));
            case 4:
                // A numeral is fine as an operand of xor, which can be undone, but not of and: x &
                // 0 would be stuck at 0, so both operands are generated terms there.
                return rng() % 2 ? tm.make_bv_xor(term(w, depth - 1), numeral(w))
                                 : tm.make_bv_and(term(w, depth - 1), term(w, depth - 1));
            case 5:
                // The factor has to be odd for the product to reach every value. 2k + 1 stays odd
                // when reduced by a power of two: k = 99 gives 199, which at 3 bits becomes 7.
                return rng() % 2 ? tm.make_bv_mul(bv(tm, (2 * static_cast<long>(rng() % 100) + 1) % (1L << w), w), term(w, depth - 1))
                                 : tm.make_bv_mul(term(w, depth - 1), term(w, depth - 1));
            case 6:
                // Both operands are generated, since dividing by a numeral would limit the result.
                return rng() % 2 ? tm.make_bv_udiv(term(w, depth - 1), term(w, depth - 1))
                                 : tm.make_bv_sdiv(term(w, depth - 1), term(w, depth - 1));
            case 7:
                return rng() % 2 ? tm.make_bv_lshl(term(w, depth - 1), term(w, depth - 1))
                                 : tm.make_bv_ashr(term(w, depth - 1), term(w, depth - 1));
            case 8: {
                // The operand is made wide enough for the slice: with w = 8, lsb = 2 and one bit
                // to spare, bits 9 to 2 are taken from an 11-bit term.
                unsigned lsb = rng() % 4;
                return tm.make_bv_extract(lsb + w - 1, lsb, term(w + lsb + rng() % 3, depth - 1));
            }
            case 9:
                // Each half needs at least one bit. For w = 8 the upper part gets 1 to 7 bits and
                // the lower part the rest; a single bit cannot be split and falls through to a
                // plain term.
                if (w >= 2) {
                    unsigned high = 1 + rng() % (w - 1);
                    return tm.make_bv_concat(term(high, depth - 1), term(w - high, depth - 1));
                }
                return term(w, depth - 1);
            case 10:
                // The condition is a new Boolean input, so it is as free as the branches.
                return tm.make_term_ite(input(0), term(w, depth - 1), term(w, depth - 1));
            default:
                return tm.make_bv_or(term(w, depth - 1), term(w, depth - 1));
            }
        };
        auto atom = [&]() -> Term * {
            Term *t = term(8, 1 + static_cast<int>(rng() % 3));
            // c lies between 1 and 254. The ends are left out because t < 0 and 255 < t are never
            // true, and such an atom could not be satisfied in both polarities.
            long c = static_cast<long>(rng() % 254) + 1;
            switch (rng() % 4) {
            case 0:
                return tm.make_equal(t, bv(tm, c, 8));
            case 1:
                return tm.make_bv_ult(t, bv(tm, c, 8));
            case 2:
                return tm.make_bv_ult(bv(tm, c, 8), t);
            default:
                // 0x80 is the least signed 8-bit value and nothing lies below it, so 0 is used in
                // its place.
                return tm.make_bv_slt(t, bv(tm, c == 0x80 ? 0 : c, 8));
            }
        };
        Term *f = atom();
        // Since each atom can come out either way, its negation is satisfiable as well.
        if (rng() % 2) {
            f = tm.make_not(f);
        }
        if (rng() % 3 == 0) {
            // The second atom has inputs of its own, so the two can be satisfied independently and
            // even the conjunction keeps a model.
            f = rng() % 2 ? tm.make_and(f, atom()) : tm.make_or(tm.make_not(atom()), f);
        }
        SCOPED_TRACE(term_repr(f));
        env.assert_formula(f);
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(holds_in_model(env, f));
    }
}

// Random Boolean formulas with backtrack points, assumptions and all-SAT,
// against brute force over the inputs.
TEST(FreeInputPropagation, RandomBooleanSequencesAgreeWithBruteForce)
{
    std::mt19937 rng(4242);
    // Five variables mean 32 assignments, few enough to try them all at every step.
    constexpr int nvars = 5;
    // Counts the models reported by all-SAT and ignores their contents. Returning true asks for
    // the enumeration to go on, which the comparison of totals requires.
    struct Counter : AllSatModelFoundHook {
        int models = 0;
        bool model_found(const std::vector<TaggedTerm> &) override
        {
            ++models;
            return true;
        }
    };
    for (int round = 0; round < 60; ++round) {
        Configuration config;
        config.model_generation = true;
        config.preprocessor.free_input_propagation = true;
        config.preprocessor.toplevel_propagation = round % 2 == 0;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        // Formulas draw repeatedly from these few variables, so replacements made for one
        // assertion are often undone by a later one, unlike in the test with fresh inputs.
        std::vector<Term *> vars;
        for (int v = 0; v < nvars; ++v) {
            vars.push_back(tm.make_constant(tm.make_symbol(std::string("b").append(std::to_string(v)), tm.get_bool_type())));
        }
        std::function<Term *(int)> gen = [&](int depth) -> Term * {
            // Besides depth 0, one call in four stops early, which gives formulas of uneven depth.
            if (depth == 0 || rng() % 4 == 0) {
                Term *v = vars[rng() % nvars];
                return rng() % 3 == 0 ? tm.make_not(v) : v;
            }
            switch (rng() % 3) {
            case 0:
                return tm.make_and(gen(depth - 1), gen(depth - 1));
            case 1:
                return tm.make_or(gen(depth - 1), gen(depth - 1));
            default:
                return tm.make_not(gen(depth - 1));
            }
        };
        // Bit v of bits is the value of variable v; bits = 5 makes b0 and b2 true and the others
        // false.
        auto holds = [&](Term *f, unsigned bits) {
            testing::BvEval eval(tm);
            for (int v = 0; v < nvars; ++v) {
                eval.env[vars[v]->get_decl()] = bits >> v & 1;
            }
            return eval.eval(f) == 1;
        };
        // A mirror of the assertion stack: one list for the base level and one for each open
        // scope. It must change in step with the environment, or the brute-force counts describe
        // another problem.
        std::vector<std::vector<Term *>> frames(1);
        // Counts the assignments that satisfy every formula in all frames and, if given, the extra
        // literal. With nothing asserted the count is 32.
        auto models_of = [&](Term *extra) {
            int n = 0;
            for (unsigned bits = 0; bits < (1u << nvars); ++bits) {
                bool ok = !extra || holds(extra, bits);
                for (auto &frame : frames) {
                    for (Term *f : frame) {
                        ok = ok && holds(f, bits);
                    }
                }
                n += ok;
            }
            return n;
        };
        for (int step = 0; step < 14; ++step) {
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(step));
            switch (rng() % 6) {
            case 0:
                env.push_backtrack_point();
                frames.emplace_back();
                break;
            case 1:
                // The base frame stays; at that level the step does nothing.
                if (frames.size() > 1) {
                    env.pop_backtrack_point();
                    frames.pop_back();
                }
                break;
            case 2: {
                int r = env.solve();
                ASSERT_EQ(r, models_of(nullptr) > 0 ? 1 : 0);
                if (r == 1) {
                    // Packs the model into the encoding that holds() uses, so the solver's model
                    // can be checked by the same evaluator as the brute force.
                    unsigned bits = 0;
                    for (int v = 0; v < nvars; ++v) {
                        bits |= (env.get_model_value(vars[v]) == tm.make_true() ? 1u : 0u) << v;
                    }
                    EXPECT_EQ(models_of(nullptr) > 0 && [&] {
                        for (auto &frame : frames) {
                            for (Term *f : frame) {
                                if (!holds(f, bits)) {
                                    return false;
                                }
                            }
                        }
                        return true;
                    }(), true);
                }
                break;
            }
            case 3: {
                // The literal may name a variable that has vanished into a replacement. It applies
                // to this call alone, so the frames are left as they are.
                Term *lit = rng() % 2 ? vars[rng() % nvars] : tm.make_not(vars[rng() % nvars]);
                ASSERT_EQ(env.solve_with_assumptions({lit}), models_of(lit) > 0 ? 1 : 0);
                break;
            }
            case 4: {
                Counter counter;
                // The scope keeps whatever the enumeration adds out of the later steps, and so the
                // mirror needs no change.
                env.push_backtrack_point();
                env.all_sat(&counter, vars);
                env.pop_backtrack_point();
                // The count is over all five variables, including those no formula mentions: each
                // unconstrained variable doubles the number of models.
                EXPECT_EQ(counter.models, models_of(nullptr));
                break;
            }
            default: {
                Term *f = gen(3);
                env.assert_formula(f);
                // Recorded in the innermost frame, so that it disappears together with the scope
                // it was asserted in.
                frames.back().push_back(f);
                break;
            }
            }
        }
    }
}

// Replaced and restored terms must not show in the core: it has to consist of the terms passed to
// assert_formula() and be unsatisfiable by itself.
TEST(FreeInputPropagation, UnsatCoresNameTheAssertedFormulas)
{
    for (int mode : {1, 2}) {
        Configuration config;
        config.unsat_core_generation = mode;
        config.preprocessor.free_input_propagation = true;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        auto boolean = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); };
        Term *a = boolean("a"), *b = boolean("b"), *p = boolean("p"), *q = boolean("q"), *r = boolean("r");
        // (a and b) is replaced in the first formula; the third restores it.
        Term *f1 = tm.make_or(p, tm.make_and(a, b));
        // p is false, so the first formula gives a and b, and the third then gives q and r. That
        // clashes with the fourth formula, and by way of r also with the fifth, so a core may
        // contain either of them; the checks below accept both.
        Term *f2 = tm.make_not(p);
        Term *f3 = tm.make_or(tm.make_not(a), tm.make_and(q, r));
        Term *f4 = tm.make_not(q);
        Term *f5 = tm.make_or(tm.make_not(r), p);
        for (Term *f : {f1, f2, f3, f4, f5}) {
            env.assert_formula(f);
        }
        ASSERT_EQ(env.solve(), 0);
        std::vector<Term *> core = env.get_unsat_core();
        // The core is unsatisfiable on its own.
        Configuration plain;
        // The second environment uses the same term manager, because the terms of the core belong
        // to it.
        Environment check(plain, &tm);
        for (Term *f : core) {
            // Admits only the original terms; a rewritten formula or an introduced variable would
            // fail here.
            EXPECT_TRUE(f == f1 || f == f2 || f == f3 || f == f4 || f == f5) << term_repr(f);
            check.assert_formula(f);
        }
        EXPECT_EQ(check.solve(), 0);
    }
}

// Takes one environment through nested scopes and assumptions that touch already replaced inputs.
// The answers must be the same with and without the step; models are evaluated only with it.
TEST(FreeInputPropagation, IncrementalScopesAndAssumptions)
{
    for (bool free_inputs : {true, false}) {
        SCOPED_TRACE(free_inputs ? "free-input propagation" : "plain");
        Configuration config;
        config.model_generation = true;
        config.preprocessor.free_input_propagation = free_inputs;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        Type *bv8 = tm.get_bv_type(8);
        auto boolean = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); };
        Term *x = tm.make_constant(tm.make_symbol("x", bv8));
        Term *y = tm.make_constant(tm.make_symbol("y", bv8));
        Term *a = boolean("a"), *b = boolean("b"), *p = boolean("p"), *q = boolean("q");
        Term *sum = tm.make_equal(tm.make_bv_add(x, y), bv(tm, 3, 8));
        env.assert_formula(sum);
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(!free_inputs || holds_in_model(env, sum));

        // p must be false (hidden from top-level propagation), so a and b hold.
        Term *both = tm.make_and(tm.make_or(p, tm.make_and(a, b)),
                                 tm.make_and(tm.make_or(tm.make_not(p), q), tm.make_or(tm.make_not(p), tm.make_not(q))));
        env.push_backtrack_point();
        // The conjunction of a and b can be replaced within this scope, while sum was already
        // handled at the base level.
        env.assert_formula(both);
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(!free_inputs || holds_in_model(env, tm.make_and(sum, both)));
        // a again: the replacement of (a and b) goes back to the solver.
        env.push_backtrack_point();
        env.assert_formula(tm.make_not(a));
        EXPECT_EQ(env.solve(), 0);
        env.pop_backtrack_point();
        // Popping the inner scope must leave a usable state in which a and b hold again, and a
        // model can be completed as before.
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(!free_inputs || holds_in_model(env, tm.make_and(sum, both)));
        // Here b returns as an assumption instead of an assertion, which must bring back its
        // definition just the same.
        EXPECT_EQ(env.solve_with_assumptions({tm.make_not(b)}), 0);
        env.pop_backtrack_point();
        ASSERT_EQ(env.solve(), 1);

        // An assumption on an atom whose inputs were free.
        Term *lt = tm.make_bv_ult(tm.make_constant(tm.make_symbol("z", bv8)), bv(tm, 5, 8));
        env.assert_formula(lt);
        // The negated literal contradicts the asserted atom. If the assumption were taken for a
        // term unrelated to the replacement, the answer would be 1.
        EXPECT_EQ(env.solve_with_assumptions({tm.make_not(lt)}), 0);
        EXPECT_EQ(env.solve_with_assumptions({lt}), 1);
        EXPECT_TRUE(!free_inputs || holds_in_model(env, tm.make_and(sum, lt)));
    }
}

// Slices of x are replaced at the base level, after top-level propagation
// has cut x into pieces; a scope then reads x whole (through a Boolean that
// top-level propagation eliminates) or names such a Boolean as an
// assumption. The model must still satisfy everything.
TEST(FreeInputPropagation, AScopeReadingAVariableWhoseSlicesWereReplaced)
{
    // Both ways of making b matter are tried: only asserting its definition, and also assuming it
    // false.
    for (bool assume : {false, true}) {
        SCOPED_TRACE(assume ? "assumption" : "assertion");
        Configuration config;
        config.model_generation = true;
        config.preprocessor.free_input_propagation = true;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        Type *bv8 = tm.get_bv_type(8);
        Term *x = tm.make_constant(tm.make_symbol("x", bv8));
        Term *y = tm.make_constant(tm.make_symbol("y", bv8));
        Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
        Term *bit4 = tm.make_equal(tm.make_bv_extract(4, 4, x), bv(tm, 0, 1));
        Term *low = tm.make_or(tm.make_not(tm.make_equal(tm.make_bv_extract(6, 6, x), tm.make_bv_extract(6, 6, y))),
                               tm.make_equal(tm.make_bv_extract(2, 0, x), bv(tm, 7, 3)));
        // Kept separately, because it must hold both before the scope and after it has been
        // popped.
        Term *base = tm.make_and(bit4, low);
        env.assert_formula(bit4);
        env.assert_formula(low);
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(holds_in_model(env, base));
        env.push_backtrack_point();
        // 0x36 is 54. With bit 4 of x at 0, the values 55 to 63 are ruled out, so making b false
        // needs x of at least 64, which sets bit 6. That bit is also read by the slice in low: x =
        // 0x40 with y = 0 satisfies everything, but pieces of x chosen independently might not.
        Term *reads = tm.make_iff(b, tm.make_bv_sle(x, bv(tm, 0x36, 8)));
        env.assert_formula(reads);
        Term *all = tm.make_and(base, reads);
        if (assume) {
            ASSERT_EQ(env.solve_with_assumptions({tm.make_not(b)}), 1);
            // An assumption is not among the assertions, so it is added for the evaluation.
            all = tm.make_and(all, tm.make_not(b));
        } else {
            ASSERT_EQ(env.solve(), 1);
        }
        EXPECT_TRUE(holds_in_model(env, all));
        env.pop_backtrack_point();
        // Once the scope is gone the base formulas are solved again, and their replaced slices
        // need values that fit without the comparison.
        ASSERT_EQ(env.solve(), 1);
        EXPECT_TRUE(holds_in_model(env, base));
    }
}

// A Boolean eliminated first reads x whole; x's slices are replaced later.
// Named as an assumption, its definition comes back to the solver, and with
// it the pieces of x it reads.
TEST(FreeInputPropagation, AnAssumedEliminatedAtomReadsReplacedSlices)
{
    Configuration config;
    config.model_generation = true;
    config.preprocessor.free_input_propagation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Type *bv8 = tm.get_bv_type(8);
    Term *x = tm.make_constant(tm.make_symbol("x", bv8));
    Term *y = tm.make_constant(tm.make_symbol("y", bv8));
    Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
    Term *reads = tm.make_iff(b, tm.make_bv_sle(x, bv(tm, 0x36, 8)));
    env.assert_formula(reads);
    // Solving at this point processes the definition of b before any slice of x is known, which is
    // the order this test is about.
    ASSERT_EQ(env.solve(), 1);
    Term *bit4 = tm.make_equal(tm.make_bv_extract(4, 4, x), bv(tm, 0, 1));
    Term *low = tm.make_or(tm.make_not(tm.make_equal(tm.make_bv_extract(6, 6, x), tm.make_bv_extract(6, 6, y))),
                           tm.make_equal(tm.make_bv_extract(2, 0, x), bv(tm, 7, 3)));
    env.assert_formula(bit4);
    env.assert_formula(low);
    Term *all = tm.make_and(reads, tm.make_and(bit4, low));
    ASSERT_EQ(env.solve(), 1);
    EXPECT_TRUE(holds_in_model(env, all));
    // Both values are tried on the same environment, so the second round also shows that the first
    // assumption did not linger. x = 0x40 with y = 0 fits the false case, and x = 0 with y = 0x40
    // the true one.
    for (bool value : {false, true}) {
        Term *lit = value ? b : tm.make_not(b);
        ASSERT_EQ(env.solve_with_assumptions({lit}), 1);
        EXPECT_TRUE(holds_in_model(env, tm.make_and(all, lit)));
    }
}

} // namespace
} // namespace qsol
