// Terms as SMT-LIB text at the function interface (reading formulas, single
// terms and named or annotated lists; writing benchmarks, scripts and lists,
// and reading what was written back), the term visit, and the operator
// queries of the bit-vector, conversion and floating-point families.
#include "smt/api/qsol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives the C function interface from a caller's side: terms are built, written as SMT-LIB text
// and read back, walked by a callback, queried for their operator, and reduced to unsat cores by
// an extractor the caller supplies. Env owns one environment, so a second Env in a test gives a
// separate set of declarations to read text into. Failures arrive as error terms, null pointers or
// nonzero codes, and the message is then fetched from the environment that was called. Strings and
// arrays handed out by the interface are released with qsol_free. Within one environment terms are
// compared by repr; where a formula comes back from text, solving decides whether it means the
// same.
struct Env {
    qsol_env env;
    Env()
    {
        // The configuration is only needed while the environment is created, so it is destroyed at
        // once and the environment is the one handle left to release.
        qsol_config cfg = qsol_create_config();
        env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
    }
    ~Env() { qsol_destroy_env(env); }
    // A copy would hold the same handle, and both destructors would then destroy it.
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;
    qsol_term bool_const(const char *name)
    {
        // The declared name matters as well as the term: texts such as "(and a b)" are later
        // resolved against it.
        return qsol_make_constant(env, qsol_declare_function(env, name, qsol_get_bool_type(env)));
    }
    std::string error() const { return qsol_last_error_message(env); }
    // Solves one formula on its own.
    qsol_result solve(qsol_term f)
    {
        // The push and pop bracket the assertion, so f does not stay behind to constrain a later
        // solve. Formulas asserted earlier outside this pair would still count towards the answer.
        qsol_push_backtrack_point(env);
        qsol_assert_formula(env, f);
        qsol_result r = qsol_solve(env);
        qsol_pop_backtrack_point(env);
        return r;
    }
};

// Copies text the caller owns into a std::string and frees the original. Null becomes "<null>",
// since a std::string must not be built from a null pointer, and tests can then compare against
// that word to detect a failed write.
std::string take(char *text)
{
    std::string s = text ? text : "<null>";
    qsol_free(text);
    return s;
}

TEST(ApiText, ReadingFormulasAndTerms)
{
    Env e;
    qsol_term a = e.bool_const("a"), b = e.bool_const("b");
    // A single term over declared symbols.
    qsol_term ab = qsol_from_string(e.env, "(and a b)");
    ASSERT_FALSE(QSOL_ERROR_TERM(ab)) << e.error();
    // Equal repr means the parser arrived at the very term the constructor returns, not merely an
    // equivalent one.
    EXPECT_EQ(ab.repr, qsol_make_and(e.env, a, b).repr);
    // Only zz is undeclared here, so the message has to name it.
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_from_string(e.env, "(and a zz)")));
    EXPECT_NE(e.error().find("zz"), std::string::npos) << e.error();
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_from_string(e.env, nullptr)));

    // Scripts: no assertion is true, two are conjoined.
    EXPECT_EQ(qsol_from_smtlib2(e.env, "(set-logic QF_UF)").repr, qsol_make_true(e.env).repr);
    // The script brings its own declarations; its two assertions come back as one conjunction of p
    // and (not q), hence the check of the top operator.
    qsol_term two = qsol_from_smtlib2(e.env, "(declare-fun p () Bool)(declare-fun q () Bool)"
                                             "(assert p)(assert (not q))");
    ASSERT_FALSE(QSOL_ERROR_TERM(two)) << e.error();
    EXPECT_TRUE(qsol_term_is_and(e.env, two));
    // The text ends inside the conjunction, so the parser has to report it rather than return what
    // it has read so far.
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_from_smtlib2(e.env, "(assert (and")));
    EXPECT_FALSE(e.error().empty());

    // SMT-LIB 1 benchmark: formula and assumptions.
    qsol_term f1 = qsol_from_smtlib1(e.env, "(benchmark t :extrapreds ((r)) :assumption r :formula (not r))");
    ASSERT_FALSE(QSOL_ERROR_TERM(f1)) << e.error();
    // The answer shows that the assumption was kept: (not r) alone is satisfiable, and only
    // together with the assumption r is it not.
    EXPECT_EQ(e.solve(f1), QSOL_UNSAT);

    // From a FILE the caller keeps open.
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The script declares s but not a, so a must resolve to the constant declared in this
    // environment at the start of the test.
    std::fputs("(declare-fun s () Bool)(assert (or s a))", f);
    // After writing, the position is at the end of the file; without the rewind the reader would
    // find nothing.
    std::rewind(f);
    qsol_term fromfile = qsol_from_smtlib2_file(e.env, f);
    ASSERT_FALSE(QSOL_ERROR_TERM(fromfile)) << e.error();
    EXPECT_TRUE(qsol_term_is_or(e.env, fromfile));
    std::fclose(f);
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_from_smtlib2_file(e.env, nullptr)));
}

TEST(ApiText, WrittenFormulasReadBackEquivalent)
{
    Env e;
    qsol_term a = e.bool_const("a"), b = e.bool_const("b"), c = e.bool_const("c");
    // This disjunction occurs twice in f, so the writers are given a term with a shared part and
    // not just a tree.
    qsol_term shared = qsol_make_or(e.env, a, b);
    qsol_term f = qsol_make_and(e.env, shared, qsol_make_iff(e.env, shared, qsol_make_not(e.env, c)));
    // The variants are the plain writer, the extended writer without a logic, the extended writer
    // with a logic name, and the file writer. The last one checks its result inside its branch and
    // skips the common part below.
    for (int variant = 0; variant < 4; ++variant) {
        std::string text;
        if (variant == 0) {
            text = take(qsol_to_smtlib2(e.env, f));
        } else if (variant == 1) {
            text = take(qsol_to_smtlib2_ext(e.env, f, nullptr, 0));
        } else if (variant == 2) {
            text = take(qsol_to_smtlib2_ext(e.env, f, "QF_UF", 1));
            EXPECT_NE(text.find("QF_UF"), std::string::npos);
        } else {
            FILE *out = std::tmpfile();
            ASSERT_EQ(qsol_to_smtlib2_file(e.env, f, out), 0);
            std::rewind(out);
            // The text is read into the environment that wrote it, where a, b and c are already
            // declared, so back can be compared with f directly.
            qsol_term back = qsol_from_smtlib2_file(e.env, out);
            std::fclose(out);
            ASSERT_FALSE(QSOL_ERROR_TERM(back)) << e.error();
            // If the negated equivalence has no model, the two formulas agree under every
            // assignment, even if their structure differs.
            EXPECT_EQ(e.solve(qsol_make_not(e.env, qsol_make_iff(e.env, back, f))), QSOL_UNSAT);
            continue;
        }
        // Read into a fresh environment, then compare there by solving.
        Env other;
        qsol_term back = qsol_from_smtlib2(other.env, text.c_str());
        ASSERT_FALSE(QSOL_ERROR_TERM(back)) << variant << ": " << other.error() << "\n" << text;
        // f belongs to e and cannot be used in the other environment, so the partner for the
        // comparison is the plain output read there as well. That text declares a, b and c a
        // second time, which the reader has to accept.
        qsol_term again = qsol_from_smtlib2(other.env, take(qsol_to_smtlib2(e.env, f)).c_str());
        ASSERT_FALSE(QSOL_ERROR_TERM(again)) << other.error();
        EXPECT_EQ(other.solve(qsol_make_not(other.env, qsol_make_iff(other.env, back, again))), QSOL_UNSAT);
    }
    std::string term = take(qsol_to_smtlib2_term(e.env, f));
    // The term writer gives the bare term; a reader has to know the symbols already.
    EXPECT_EQ(term.find("declare-fun"), std::string::npos) << term;
    EXPECT_NE(term.find("or"), std::string::npos) << term;
    // SMT-LIB 1.
    std::string v1 = take(qsol_to_smtlib1(e.env, f));
    EXPECT_NE(v1.find("benchmark"), std::string::npos) << v1;
    Env third;
    qsol_term back1 = qsol_from_smtlib1(third.env, v1.c_str());
    ASSERT_FALSE(QSOL_ERROR_TERM(back1)) << third.error() << "\n" << v1;
    // A term of another environment is refused.
    EXPECT_EQ(qsol_to_smtlib2(third.env, f), nullptr);
    // The message is recorded in the environment that was called, which is third, and not in the
    // one that owns f.
    EXPECT_FALSE(third.error().empty());
    // The file writers return 0 on success and 1 on failure, here for a null file.
    EXPECT_EQ(qsol_to_smtlib1_file(e.env, f, nullptr), 1);
}

TEST(ApiText, FloatingPointHasNoSmtLib1Form)
{
    Env e;
    qsol_type fp = qsol_get_fp_type(e.env, 8, 24);
    qsol_term x = qsol_make_constant(e.env, qsol_declare_function(e.env, "x", fp));
    qsol_term f = qsol_make_fp_isnan(e.env, x);
    ASSERT_FALSE(QSOL_ERROR_TERM(f));
    FILE *out = std::tmpfile();
    // The file is usable, so the failure can only come from the floating-point formula.
    EXPECT_EQ(qsol_to_smtlib1_file(e.env, f, out), 1);
    EXPECT_FALSE(e.error().empty());
    std::fclose(out);
}

TEST(ApiText, NamedAndAnnotatedLists)
{
    Env e;
    qsol_term a = e.bool_const("a"), b = e.bool_const("b");
    qsol_term terms[2] = {a, qsol_make_or(e.env, a, b)};
    // The names are writable arrays because the interface takes char **, to which string literals
    // do not convert in C++.
    char n0[] = "first", n1[] = "second";
    char *names[2] = {n0, n1};
    std::string script = take(qsol_named_list_to_smtlib2(e.env, 2, names, terms));
    ASSERT_NE(script, "<null>") << e.error();
    Env other;
    size_t n = 0;
    char **read_names = nullptr;
    qsol_term *read_terms = nullptr;
    ASSERT_EQ(qsol_named_list_from_smtlib2(other.env, script.c_str(), &n, &read_names, &read_terms), 0)
        << other.error() << "\n" << script;
    ASSERT_EQ(n, 2u) << script;
    // Names and terms come back as parallel arrays in the order they were written.
    EXPECT_STREQ(read_names[0], "first");
    EXPECT_STREQ(read_names[1], "second");
    EXPECT_TRUE(qsol_term_is_or(other.env, read_terms[1]));
    // Each name is an allocation of its own and has to be freed before the array that holds the
    // pointers.
    for (size_t i = 0; i < n; ++i) {
        qsol_free(read_names[i]);
    }
    qsol_free(read_names);
    qsol_free(read_terms);

    // No named term: n = 0 and two (one-byte) arrays.
    ASSERT_EQ(qsol_named_list_from_smtlib2(other.env, "(declare-fun p () Bool)(assert p)", &n, &read_names,
                                           &read_terms),
              0);
    // A count of zero does not mean null arrays: both were allocated again and have to be freed
    // like any others.
    EXPECT_EQ(n, 0u);
    qsol_free(read_names);
    qsol_free(read_terms);

    // Annotated: one term with two annotations gives two entries.
    char k0[] = "named", v0[] = "x1", k1[] = "weight", v1[] = "3";
    // Annotations are key and value pairs parallel to the terms: entry i uses ann[2*i] and
    // ann[2*i+1], so two entries need four strings. Both entries name the same term a.
    char *ann[4] = {k0, v0, k1, v1};
    qsol_term same[2] = {a, a};
    std::string annotated = take(qsol_annotated_list_to_smtlib2(e.env, 2, same, ann));
    ASSERT_NE(annotated, "<null>") << e.error();
    char **pairs = nullptr;
    ASSERT_EQ(qsol_annotated_list_from_smtlib2(other.env, annotated.c_str(), &n, &read_terms, &pairs), 0)
        << other.error() << "\n" << annotated;
    ASSERT_EQ(n, 2u) << annotated;
    EXPECT_EQ(read_terms[0].repr, read_terms[1].repr);
    std::vector<std::string> got;
    // n counts entries, not strings, so with n = 2 there are four strings to copy and free.
    for (size_t i = 0; i < 2 * n; ++i) {
        got.push_back(pairs[i]);
        qsol_free(pairs[i]);
    }
    qsol_free(pairs);
    qsol_free(read_terms);
    // Keys come back as the script writes them, with their colon.
    EXPECT_EQ(got, (std::vector<std::string>{":named", "x1", ":weight", "3"}));
    // The list readers report failure as -1, both for text that ends early and for a null count
    // pointer; the script in the second call is itself well formed.
    EXPECT_EQ(qsol_named_list_from_smtlib2(other.env, "(assert", &n, &read_names, &read_terms), -1);
    EXPECT_EQ(qsol_named_list_from_smtlib2(other.env, "(assert true)", nullptr, &read_names, &read_terms), -1);
}

// Collects the visits in order and steers the walk through the answers given to it. With the
// default values each visit is answered with 0, which lets the walk run to its end.
struct VisitLog {
    std::vector<std::pair<void *, int>> calls;
    void *stop_at = nullptr;
    int answer_for_pre = 0;
};

// The visit is logged before the answer is chosen, so the visit that stops the walk is itself in
// the log. An answer of 7 stops the walk, and 1 on the way down skips the arguments.
int record_visit(qsol_env, qsol_term t, int pre, void *data)
{
    auto *log = static_cast<VisitLog *>(data);
    log->calls.emplace_back(t.repr, pre);
    if (t.repr == log->stop_at) {
        return 7;
    }
    // answer_for_pre applies on the way down only; a visit after the arguments is answered with 0
    // unless it meets stop_at.
    return pre ? log->answer_for_pre : 0;
}

TEST(ApiText, TermVisit)
{
    Env e;
    qsol_type s = qsol_get_simple_type(e.env, "S");
    qsol_term a = qsol_make_constant(e.env, qsol_declare_function(e.env, "a", s));
    qsol_type ss[2] = {s, s};
    qsol_decl fd = qsol_declare_function(e.env, "f", qsol_get_function_type(e.env, ss, 2, s));
    qsol_term args[2] = {a, a};
    qsol_term faa = qsol_make_term(e.env, fd, args);
    ASSERT_FALSE(QSOL_ERROR_TERM(faa)) << e.error();

    VisitLog log;
    ASSERT_EQ(qsol_visit_term(e.env, faa, record_visit, &log), 0);
    using Calls = std::vector<std::pair<void *, int>>;
    // The term is f(a, a), yet a is visited once, not once for each argument position: four calls
    // in all, with f before and after its argument.
    EXPECT_EQ(log.calls, (Calls{{faa.repr, 1}, {a.repr, 1}, {a.repr, 0}, {faa.repr, 0}}));

    VisitLog skip;
    skip.answer_for_pre = 1;
    ASSERT_EQ(qsol_visit_term(e.env, faa, record_visit, &skip), 0);
    // Skipping the arguments does not skip the closing visit of the term itself.
    EXPECT_EQ(skip.calls, (Calls{{faa.repr, 1}, {faa.repr, 0}}));

    VisitLog stop;
    stop.stop_at = a.repr;
    // A stop asked for by the callback is not an error, so the result is still 0, but no closing
    // visits follow.
    ASSERT_EQ(qsol_visit_term(e.env, faa, record_visit, &stop), 0);
    EXPECT_EQ(stop.calls, (Calls{{faa.repr, 1}, {a.repr, 1}}));

    VisitLog leaf;
    ASSERT_EQ(qsol_visit_term(e.env, a, record_visit, &leaf), 0);
    EXPECT_EQ(leaf.calls, (Calls{{a.repr, 1}, {a.repr, 0}}));

    // A null term and a null callback are refused with -1, unlike a walk that was stopped.
    EXPECT_EQ(qsol_visit_term(e.env, qsol_term{nullptr}, record_visit, &leaf), -1);
    EXPECT_EQ(qsol_visit_term(e.env, a, nullptr, nullptr), -1);
}

TEST(ApiText, OperatorQueriesOfTheWiderFamilies)
{
    Env e;
    qsol_type bv8 = qsol_get_bv_type(e.env, 8);
    qsol_term x = qsol_make_constant(e.env, qsol_declare_function(e.env, "x", bv8));
    qsol_term y = qsol_make_constant(e.env, qsol_declare_function(e.env, "y", bv8));
    size_t amount = 0;
    qsol_term zext = qsol_make_bv_zext(e.env, 4, x);
    EXPECT_EQ(qsol_term_is_bv_zext(e.env, zext, &amount), 1);
    // The amount is the number of added bits, as passed to the constructor: 4, although the term
    // is 12 bits wide.
    EXPECT_EQ(amount, 4u);
    EXPECT_EQ(qsol_term_is_bv_sext(e.env, zext, &amount), 0);
    qsol_term rol = qsol_make_bv_rol(e.env, 3, x);
    // The amount is checked only if the result is still a rotation, so the test does not insist
    // that the constructor keeps that form.
    if (qsol_term_is_bv_rol(e.env, rol, &amount) == 1) {
        EXPECT_EQ(amount, 3u);
    }
    EXPECT_EQ(qsol_term_is_bv_udiv(e.env, qsol_make_bv_udiv(e.env, x, y)), 1);
    EXPECT_EQ(qsol_term_is_bv_ashr(e.env, qsol_make_bv_ashr(e.env, x, y)), 1);
    EXPECT_EQ(qsol_term_is_bv_lshr(e.env, qsol_make_bv_ashr(e.env, x, y)), 0);
    EXPECT_EQ(qsol_term_is_bv_comp(e.env, qsol_make_bv_comp(e.env, x, y)), 1);
    qsol_term i = qsol_make_constant(e.env, qsol_declare_function(e.env, "i", qsol_get_integer_type(e.env)));
    EXPECT_EQ(qsol_term_is_int_to_bv(e.env, qsol_make_int_to_bv(e.env, 8, i)), 1);
    EXPECT_EQ(qsol_term_is_int_from_ubv(e.env, qsol_make_int_from_ubv(e.env, x)), 1);
    mpz_t m;
    // GMP integers must be initialized before use and cleared afterwards. m receives the modulus
    // from the query, while five supplies it to the constructor.
    mpz_init(m);
    mpz_t five;
    mpz_init_set_ui(five, 5);
    qsol_term j = qsol_make_constant(e.env, qsol_declare_function(e.env, "j", qsol_get_integer_type(e.env)));
    qsol_term congr = qsol_make_int_modular_congruence(e.env, five, i, j);
    ASSERT_FALSE(QSOL_ERROR_TERM(congr)) << e.error();
    EXPECT_EQ(qsol_term_is_int_modular_congruence(e.env, congr, m), 1);
    EXPECT_EQ(mpz_get_ui(m), 5u);
    // A plain constant is not a congruence, so the query answers 0 even with a valid place for the
    // modulus.
    EXPECT_EQ(qsol_term_is_int_modular_congruence(e.env, i, m), 0);
    mpz_clear(five);
    mpz_clear(m);
    qsol_term rne = qsol_make_fp_round_nearest_even(e.env);
    EXPECT_EQ(qsol_term_is_fp_round_nearest_even(e.env, rne), 1);
    EXPECT_EQ(qsol_term_is_fp_round_zero(e.env, rne), 0);
    qsol_type fp = qsol_get_fp_type(e.env, 8, 24);
    qsol_term p = qsol_make_constant(e.env, qsol_declare_function(e.env, "p", fp));
    qsol_term q = qsol_make_constant(e.env, qsol_declare_function(e.env, "q", fp));
    EXPECT_EQ(qsol_term_is_fp_plus(e.env, qsol_make_fp_plus(e.env, rne, p, q)), 1);
    EXPECT_EQ(qsol_term_is_fp_leq(e.env, qsol_make_fp_leq(e.env, p, q)), 1);
    EXPECT_EQ(qsol_term_is_fp_isnan(e.env, qsol_make_fp_isnan(e.env, p)), 1);
    EXPECT_EQ(qsol_term_is_fp_as_ieeebv(e.env, qsol_make_fp_as_ieeebv(e.env, p)), 1);
    EXPECT_EQ(qsol_term_is_fp_times(e.env, p), 0);
}

} // namespace

namespace {

// Satisfiability of flattened clauses (0-terminated) restricted to the
// clauses whose index is in `keep`, by plain backtracking.
bool satisfiable(const std::vector<std::vector<int>> &cls, std::vector<int> &assign, std::size_t var)
{
    for (const auto &c : cls) {
        bool sat = false, open = false;
        for (int l : c) {
            // Variables count from 1 and index assign directly, so assign[0] is never used. An
            // entry of 0 means unassigned, a positive one true and a negative one false.
            int v = std::abs(l);
            if (assign[v] == 0) {
                open = true;
            } else if ((assign[v] > 0) == (l > 0)) {
                sat = true;
            }
        }
        // A clause with no true literal and none still open is false whatever the later variables
        // become, so this branch is cut. With variable 1 false and 2 true, the clause 1 -2 is such
        // a case.
        if (!sat && !open) {
            return false;
        }
    }
    // No clause was found false and no variable is left, so each clause has a true literal.
    if (var >= assign.size()) {
        return true;
    }
    for (int value : {1, -1}) {
        assign[var] = value;
        if (satisfiable(cls, assign, var + 1)) {
            assign[var] = 0;
            return true;
        }
    }
    // The entry has to be open again before the caller tries its other value; a leftover value
    // would make clauses look false too early.
    assign[var] = 0;
    return false;
}

// The call count shows whether a core was computed afresh or reused, and fail forces the error
// path.
struct ExtractorData {
    int calls = 0;
    bool fail = false;
};

// Deletion-based minimal core over the labels, which number the clauses'
// groups (one formula each; group 0, valid clauses, is always kept).
int greedy_core(int *flat, int *labels, size_t *n, void *data)
{
    auto *d = static_cast<ExtractorData *>(data);
    // Failing calls are counted too, which the totals in the test rely on.
    ++d->calls;
    if (d->fail) {
        return 1;
    }
    std::vector<std::vector<int>> clauses(1);
    int max_var = 0;
    // *n counts clauses, not integers, so the loop runs until that many zeros have passed. For 1
    // -2 0 2 0 with *n = 2 it yields {1, -2} and {2}.
    for (size_t seen = 0; seen < *n; ++flat) {
        if (*flat == 0) {
            ++seen;
            clauses.emplace_back();
        } else {
            clauses.back().push_back(*flat);
            max_var = std::max(max_var, std::abs(*flat));
        }
    }
    // Each zero opens a new empty clause, so one is left over at the end. It has to go, because an
    // empty clause would make everything unsatisfiable.
    clauses.pop_back();
    const std::vector<int> group_of(labels, labels + *n);
    std::set<int> kept(group_of.begin(), group_of.end());
    kept.erase(0);
    // The loop runs over a copy because kept loses elements on the way, and erasing the current
    // one would invalidate the iterator.
    for (int g : std::set<int>(kept)) {
        std::vector<std::vector<int>> trial;
        for (size_t k = 0; k < clauses.size(); ++k) {
            // The trial set holds group 0 and the groups still kept, without g. Groups dropped in
            // earlier rounds stay out.
            if (group_of[k] != g && (group_of[k] == 0 || kept.count(group_of[k]))) {
                trial.push_back(clauses[k]);
            }
        }
        std::vector<int> assign(max_var + 1, 0);
        // Still unsatisfiable without g means that g is not needed. A group that survives its
        // trial stays necessary, since the set only shrinks afterwards.
        if (!satisfiable(trial, assign, 1)) {
            kept.erase(g);
        }
    }
    // The result goes back through the input array, which is large enough because there are no
    // more distinct groups than clauses. *n then changes its meaning from clauses to groups.
    std::copy(kept.begin(), kept.end(), labels);
    *n = kept.size();
    return 0;
}

TEST(ApiCores, CoresThroughTheCallersExtractor)
{
    qsol_config cfg = qsol_create_config();
    // Core generation is chosen in the configuration, before the environment exists; the plain
    // environment at the end of this test shows the refusal without it.
    ASSERT_EQ(qsol_set_option(cfg, "unsat_core_generation", "2"), 0);
    qsol_env env = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    auto constant = [&](const char *n) {
        return qsol_make_constant(env, qsol_declare_function(env, n, qsol_get_bool_type(env)));
    };
    qsol_term a = constant("a"), b = constant("b"), c = constant("c");
    qsol_assert_formula(env, qsol_make_or(env, b, c));
    qsol_assert_formula(env, qsol_make_or(env, a, b));
    qsol_push_backtrack_point(env);
    qsol_assert_formula(env, qsol_make_not(env, b));
    qsol_assert_formula(env, qsol_make_iff(env, c, b));
    // With b false, (b or c) needs c, while (c iff b) forbids it. (a or b) plays no part, as a is
    // free to be true.
    ASSERT_EQ(qsol_solve(env), QSOL_UNSAT);
    ExtractorData data;
    size_t n = 0;
    // a failing extractor leaves no core behind: the next request asks again
    data.fail = true;
    EXPECT_EQ(qsol_get_unsat_core_ext(env, &n, greedy_core, &data), nullptr);
    EXPECT_STREQ(qsol_last_error_message(env), "failure in computing unsat core with external extractor");
    data.fail = false;
    qsol_term *core = qsol_get_unsat_core_ext(env, &n, greedy_core, &data);
    ASSERT_NE(core, nullptr) << qsol_last_error_message(env);
    EXPECT_EQ(data.calls, 2);
    // The minimal core: (b or c), not b, c iff b.
    std::vector<void *> got;
    for (size_t i = 0; i < n; ++i) {
        got.push_back(core[i].repr);
    }
    qsol_free(core);
    EXPECT_EQ(got.size(), 3u);
    // Building (a or b) again gives the same repr as the asserted term, so this count really tests
    // for its absence.
    EXPECT_EQ(std::count(got.begin(), got.end(), qsol_make_or(env, a, b).repr), 0);
    // the core is kept until a pop: a later request does not ask again
    core = qsol_get_unsat_core_ext(env, &n, greedy_core, &data);
    ASSERT_NE(core, nullptr);
    qsol_free(core);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(data.calls, 2);
    // After a pop the point's formulas are gone: satisfiable again.
    qsol_pop_backtrack_point(env);
    // Only (b or c) and (a or b) remain, and b true satisfies both.
    EXPECT_EQ(qsol_solve(env), QSOL_SAT);
    qsol_destroy_env(env);

    Env plain;
    EXPECT_EQ(qsol_get_unsat_core_ext(plain.env, &n, greedy_core, &data), nullptr);
    EXPECT_EQ(plain.error(), "unsat core generation not enabled");
}

} // namespace
