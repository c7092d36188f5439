// Annotated transition-system scripts: what the reader takes from each
// annotation, its refusals, and a written model read back.
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using qsol::ic3::test::Handle;

// Common head of the scripts below. It declares no next-state symbol for y, which lets one test
// name an undeclared one.
const char *const decls = "(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun y () Int)\n";

// The body is appended to the common declarations, and error is the whole expected message, not a
// part of it.
struct Refusal {
    const char *body;
    const char *error;
};

// Each refused script must give -1 and its exact message. The last two fail through a pair of
// annotations, each acceptable alone: a second time variable, and x.next claimed by two state
// variables.
TEST(Ic3Vmt, RefusedAnnotations)
{
    const Refusal cases[] = {
        {"(define-fun i () Bool (! (= x 0) :init false))", "bad value for :init annotation: false"},
        {"(define-fun p () Bool (! (= x 0) :predicate yes))", "bad value for :predicate annotation: yes"},
        {"(define-fun p () Bool (! (= x 0) :invar-property abc))", "bad index value: abc"},
        {"(define-fun a () Int (! x :kzeno-time-var true)) (define-fun b () Int (! y :kzeno-time-var true))",
         "model can contain at most one time var"},
        {"(define-fun a () Int (! x :next x.next)) (define-fun b () Int (! y :next x.next))",
         "State variable already present"},
    };
    for (const Refusal &c : cases) {
        // A new handle per script keeps the declarations and the error of one case out of the
        // next.
        Handle t;
        std::string script = std::string(decls) + c.body;
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), -1) << c.body;
        EXPECT_STREQ(qsol_ic3_last_error(t.h), c.error) << c.body;
    }
}

// Covers the lenient side of the reader. The quoted |x.next| is the same symbol as x.next, the
// index 3abc is read as 3 although plain abc is refused above, and the unknown annotation :other
// does not stop the read.
TEST(Ic3Vmt, WhatTheReaderTakes)
{
    Handle t;
    std::string script = std::string(decls) + R"(
(define-fun a () Int (! x :next |x.next|))
(define-fun b () Int (! y :next y.fresh))
(define-fun p5 () Bool (! (< x 5) :invar-property 5))
(define-fun p2 () Bool (! (< y 2) :live-property 2))
(define-fun p3 () Bool (! (< y 3) :invar-property 3abc))
(define-fun q () Bool (! (< x y) :predicate true :other whatever))
)";
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
    // The script has no :init and no :trans, and both formulas then default to true.
    EXPECT_TRUE(qsol_term_is_true(t.env, qsol_ic3_get_init(t.h)));
    EXPECT_TRUE(qsol_term_is_true(t.env, qsol_ic3_get_trans(t.h)));
    ASSERT_EQ(qsol_ic3_num_properties(t.h), 3);
    // Ordered by index: 2 (liveness), 3, 5.
    EXPECT_EQ(qsol_ic3_get_property_kind(t.h, 0), 2);
    // Kind 1 stands for an invariant property and kind 2 for a liveness one.
    EXPECT_EQ(qsol_ic3_get_property_kind(t.h, 1), 1);
    // The getters take a position and not the annotated index: positions 0, 1 and 2 hold the
    // indices 2, 3 and 5. Of the three formulas only x < 5 contains a 5, so the text search shows
    // which one came back.
    char *p5 = qsol_term_repr(qsol_ic3_get_property(t.h, 2));
    EXPECT_NE(std::strstr(p5, "5"), nullptr) << p5;
    qsol_free(p5);
    EXPECT_EQ(qsol_ic3_num_predicates(t.h), 1);
    // The undeclared next-state symbol was made with the variable's type.
    EXPECT_FALSE(QSOL_ERROR_DECL(qsol_find_decl(t.env, "y.fresh")));
}

// Reads a model, writes it, reads the text into a second handle and compares the two part by part.
// The script has one of each main annotation so that a part lost in writing shows up.
TEST(Ic3Vmt, WrittenModelReadsBack)
{
    Handle t;
    // The symbol in has no :next and so is an input. It appears in the transition formula alone,
    // since the writer refuses inputs in the initial formula and in invariant properties.
    const char *script = R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun in () Int)
(define-fun a () Int (! x :next x.next))
(define-fun i () Bool (! (= x 0) :init true))
(define-fun t () Bool (! (= x.next (+ x in)) :trans true))
(define-fun p () Bool (! (< x 9) :invar-property 0))
(define-fun l () Bool (! (> x 2) :live-property 1))
(define-fun q () Bool (! (< x 4) :predicate true))
)";
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script), 0) << qsol_ic3_last_error(t.h);
    char *text = qsol_ic3_dump_model_string(t.h);
    ASSERT_NE(text, nullptr) << qsol_ic3_last_error(t.h);
    // 38 is the length of the whole expected header, so the comparison leaves the text after it
    // open. Change both together.
    EXPECT_EQ(std::strncmp(text, "(set-info :source |printed by Quorin|)", 38), 0) << text;
    Handle u;
    ASSERT_EQ(qsol_ic3_read_model_string(u.h, text), 0) << qsol_ic3_last_error(u.h) << "\n" << text;
    qsol_free(text);
    // The two handles have separate environments, so their terms cannot be compared as pointers
    // and are compared as printed text. The helper copies that text into a string and frees the
    // original.
    auto repr = [](qsol_term x) {
        char *s = qsol_term_repr(x);
        std::string r = s;
        qsol_free(s);
        return r;
    };
    EXPECT_EQ(repr(qsol_ic3_get_init(u.h)), repr(qsol_ic3_get_init(t.h)));
    EXPECT_EQ(repr(qsol_ic3_get_trans(u.h)), repr(qsol_ic3_get_trans(t.h)));
    ASSERT_EQ(qsol_ic3_num_properties(u.h), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(repr(qsol_ic3_get_property(u.h, i)), repr(qsol_ic3_get_property(t.h, i)));
        // The kind is compared as well, because an invariant written out as a liveness property
        // would print the same formula.
        EXPECT_EQ(qsol_ic3_get_property_kind(u.h, i), qsol_ic3_get_property_kind(t.h, i));
    }
    ASSERT_EQ(qsol_ic3_num_predicates(u.h), 1);
    EXPECT_EQ(repr(qsol_ic3_get_predicate(u.h, 0)), repr(qsol_ic3_get_predicate(t.h, 0)));
    // The model read back must also be usable: it has to pass initialisation and still pair x with
    // x.next.
    ASSERT_EQ(qsol_ic3_init(u.h, 1), 0);
    qsol_term s, n;
    ASSERT_EQ(qsol_ic3_get_state_var(u.h, 0, &s, &n), 0);
    EXPECT_EQ(repr(s), "x");
    EXPECT_EQ(repr(n), "x.next");
}

// Reading accepts both scripts, and the refusal comes only when the model is written: a null
// result with the reason in the last error.
TEST(Ic3Vmt, WriterRefusesInputsInInitAndProperties)
{
    Handle t;
    // The initial formula mentions x.next, which is not a current state variable, so the writer
    // reports it as an input.
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun a () Int (! x :next x.next))
(define-fun i () Bool (! (= x.next 0) :init true))
)"),
              0);
    EXPECT_EQ(qsol_ic3_dump_model_string(t.h), nullptr);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "init formula can't contain inputs");
    Handle u;
    // k has no :next and is therefore an input. Property 0 uses x alone and passes, so the message
    // has to name property 1.
    ASSERT_EQ(qsol_ic3_read_model_string(u.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun k () Int)
(define-fun a () Int (! x :next x.next))
(define-fun p () Bool (! (< x 1) :invar-property 0))
(define-fun q () Bool (! (< x k) :invar-property 1))
)"),
              0);
    EXPECT_EQ(qsol_ic3_dump_model_string(u.h), nullptr);
    EXPECT_STREQ(qsol_ic3_last_error(u.h), "invar property 1 can't contain inputs");
}

} // namespace

namespace
{

// The k-zeno data (time variable, bounds per property) and the parameters
// survive writing and reading back.
TEST(Ic3Vmt, KZenoAnnotationsSurviveWriting)
{
    // f starts at 1.0 and each step keeps it, so one symbol can serve both as the bound for
    // property 0 and as a parameter. t is a state variable and the time variable at once, so the
    // writer has to keep several annotations on one symbol.
    const char *script = R"(
(declare-fun t () Real) (declare-fun t.next () Real) (declare-fun d () Real)
(declare-fun f () Real) (declare-fun f.next () Real)
(define-fun a () Real (! t :next t.next))
(define-fun b () Real (! f :next f.next))
(define-fun i () Bool (! (and (= t 0.0) (= f 1.0)) :init true))
(define-fun tr () Bool (! (and (= t.next (+ t d)) (>= d 0.0) (= f.next f)) :trans true))
(define-fun l () Bool (! (< t 5.0) :live-property 0))
(define-fun tv () Real (! t :kzeno-time-var true))
(define-fun kb () Real (! f :kzeno-bound 0))
(define-fun pf () Real (! f :param true))
)";
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script), 0) << qsol_ic3_last_error(t.h);
    // The handle's own fields are looked at before writing, so a loss in the first read is told
    // apart from a loss in the writer.
    ASSERT_NE(t.h->time_var, nullptr);
    ASSERT_EQ(t.h->kzeno_bounds.size(), 1u);
    char *text = qsol_ic3_dump_model_string(t.h);
    ASSERT_NE(text, nullptr) << qsol_ic3_last_error(t.h);
    Handle u;
    ASSERT_EQ(qsol_ic3_read_model_string(u.h, text), 0) << qsol_ic3_last_error(u.h) << "\n" << text;
    ASSERT_NE(u.h->time_var, nullptr) << text;
    EXPECT_STREQ(u.h->time_var->get_decl()->name, "t");
    ASSERT_EQ(u.h->kzeno_bounds.size(), 1u) << text;
    // An entry pairs the bound's term with the index of its property. The names are compared
    // because the terms belong to another environment.
    EXPECT_STREQ(u.h->kzeno_bounds[0].first->get_decl()->name, "f");
    EXPECT_EQ(u.h->kzeno_bounds[0].second, 0);
    EXPECT_EQ(qsol_ic3_num_params(u.h), 1);
    // Freed last, since the failure messages above print it.
    qsol_free(text);
}

} // namespace

namespace
{

// A state variable whose next-state copy no formula mentions (a variable
// free to change at every step) still gets its copy declared: the :next
// annotation names it, and a script that names an undeclared symbol is not
// well formed.
TEST(Ic3Vmt, WrittenModelDeclaresEveryNextStateCopy)
{
    // y occurs in the property alone, and y.next in no formula at all, so a writer that collected
    // symbols from the formulas would miss it.
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun y () Bool) (declare-fun y.next () Bool)
(define-fun a () Int (! x :next x.next))
(define-fun b () Bool (! y :next y.next))
(define-fun i () Bool (! (= x 0) :init true))
(define-fun t () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (or y (< x 9)) :invar-property 0))
)"),
              0)
        << qsol_ic3_last_error(t.h);
    char *text = qsol_ic3_dump_model_string(t.h);
    ASSERT_NE(text, nullptr) << qsol_ic3_last_error(t.h);
    // The copy lets the C string be freed before the checks, which still print the text on
    // failure.
    const std::string s = text;
    qsol_free(text);
    EXPECT_NE(s.find("(declare-fun y.next () Bool)"), std::string::npos) << s;
    // x.next does occur in the transition formula, so this is the ordinary case beside the one
    // above.
    EXPECT_NE(s.find("(declare-fun x.next () Int)"), std::string::npos) << s;
}

} // namespace
