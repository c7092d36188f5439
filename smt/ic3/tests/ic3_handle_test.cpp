// The handle interface: declarations and their refusals, options by key,
// initialisation and checking results, witness and statistics arrays.
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using qsol::ic3::test::Handle;

// In the declaration test x/x1 is the accepted current/next pair, y ends up as its own next-state
// variable, and z stays undeclared, so the refused rows can use it as a variable with no role yet.
struct Vars {
    qsol_term x, x1, y, y1, z;
};

// The constants belong to the environment passed in, so the tests call this with the environment
// of the handle they then declare the variables in.
Vars int_vars(qsol_env env)
{
    qsol_type i = qsol_get_integer_type(env);
    auto c = [&](const char *n) { return qsol_make_constant(env, qsol_declare_function(env, n, i)); };
    return Vars{c("x"), c("x1"), c("y"), c("y1"), c("z")};
}

TEST(Ic3Handle, StateVariableDeclarationsAreChecked)
{
    Handle t;
    Vars v = int_vars(t.env);
    ASSERT_EQ(qsol_ic3_add_state_var(t.h, v.x, v.x1), 0);
    struct {
        qsol_term s, n;
        const char *error;
    } refused[] = {
        {v.y, v.x1, "State variable already present"},
        {v.x, v.z, "State variable already present"},
        {v.x1, v.z, "State variable conflicting with existing next-state variable"},
        {v.z, v.x, "Next-state variable conflicting with existing state variable"},
        {v.z, qsol_term{nullptr}, "Invalid state var arguments"},
    };
    // The rows run against the one accepted pair (x, x1). A refusal must leave no trace: the first
    // row offers y with a taken next-state variable, and y is still free to be declared after the
    // loop.
    for (auto &r : refused) {
        EXPECT_EQ(qsol_ic3_add_state_var(t.h, r.s, r.n), -1);
        EXPECT_STREQ(qsol_ic3_last_error(t.h), r.error);
    }
    // A variable may be its own next-state variable.
    EXPECT_EQ(qsol_ic3_add_state_var(t.h, v.y, v.y), 0);
    // Two pairs are accepted by now, yet the count is -1 rather than 2, because it can be asked
    // for after initialisation only.
    EXPECT_EQ(qsol_ic3_num_state_vars(t.h), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "IC3 solver not initialized");
}

TEST(Ic3Handle, PropertiesKindsAndIndices)
{
    Handle t;
    qsol_term p = qsol_make_true(t.env);
    // Both arguments are bad here and the message names the kind, so the kind is checked before
    // the formula. The next call has a valid kind and gets as far as the formula.
    EXPECT_EQ(qsol_ic3_add_property(t.h, qsol_term{nullptr}, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Invalid property kind");
    EXPECT_EQ(qsol_ic3_add_property(t.h, qsol_term{nullptr}, 1), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Invalid property formula");
    // The result is the new property's index. The two refused calls above used up no index, so
    // counting starts at 0.
    EXPECT_EQ(qsol_ic3_add_property(t.h, p, 2), 0);
    EXPECT_EQ(qsol_ic3_add_property(t.h, p, 3), 1);
    EXPECT_EQ(qsol_ic3_get_property_kind(t.h, 0), 2);
    // Kind 3 reads back as 1, while kind 2 reads back unchanged. The 0 given for a bad index
    // cannot be mistaken for a kind, since adding with kind 0 is refused.
    EXPECT_EQ(qsol_ic3_get_property_kind(t.h, 1), 1);
    EXPECT_EQ(qsol_ic3_get_property_kind(t.h, 2), 0);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Invalid index for invar property");
    // The handle is uninitialised in both calls, so -2 for index 2 shows that the index is checked
    // first; the valid index 0 then gives -3.
    EXPECT_EQ(qsol_ic3_prove(t.h, 2), -2);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -3);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "IC3 solver not initialized");
}

TEST(Ic3Handle, OptionKeysVerbosityAndConfig)
{
    Handle t;
    // A key splits at the dot into section and option, and the messages about values name the
    // option part alone. A key without a dot, such as max_frames, is taken as an option of a
    // section with no name.
    struct {
        const char *key, *value;
        int result;
        const char *error;
    } cases[] = {
        {"ic3core.max_frames", "3", 0, ""},
        {"ic3core.max_frames", "-3", -1, "bad value for option: max_frames, value: -3"},
        {"ic3core.use_ctg", "1", -1, "bad value for option: use_ctg, value: 1"},
        {"klive.kzeno_increment", "-5", 0, ""},
        {"klive.max_k", "-5", -1, "bad value for option: max_k, value: -5"},
        {"nosuch.opt", "1", -1, "unknown options section nosuch"},
        {"lumisat.x", "1", -1, "unknown option: x, value: 1"},
        {"max_frames", "1", -1, "unknown options section "},
        {"quorin.anything", "1", 0, ""},
    };
    for (auto &c : cases) {
        EXPECT_EQ(qsol_ic3_set_option(t.h, c.key, c.value), c.result) << c.key;
        // The message is compared after a refusal only; the error column of accepted rows is not
        // read.
        if (c.result != 0) {
            EXPECT_STREQ(qsol_ic3_last_error(t.h), c.error) << c.key;
        }
    }
    EXPECT_EQ(qsol_ic3_set_verbosity(t.h, 7), 0);
    EXPECT_EQ(qsol_ic3_set_verbosity(t.h, -1), -1);
    // The unknown library option set above is refused when applied.
    EXPECT_EQ(qsol_ic3_read_config(t.h, "[tavrin]\nrefinement_mode = 1\n"), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Error reading configuration");
    // A fresh handle is needed because t still carries the quorin option, which makes reading any
    // configuration on it fail here.
    Handle u;
    EXPECT_EQ(qsol_ic3_read_config(u.h, "# comment\n[tavrin]\nrefinement_mode = 1\n"), 0);
    EXPECT_EQ(qsol_ic3_read_config(u.h, "[tavrin]\nrefinement_mode = 7\n"), -1);
    char *help = qsol_ic3_options_help(u.h);
    ASSERT_NE(help, nullptr);
    EXPECT_NE(std::strstr(help, "Tavrin options (section [tavrin]):"), nullptr);
    EXPECT_NE(std::strstr(help, "refine_consider_trace"), nullptr);
    // The help text is the caller's to release.
    qsol_free(help);
}

TEST(Ic3Handle, InitialisationCheckingWitnessAndStats)
{
    Handle t;
    Vars v = int_vars(t.env);
    qsol_env e = t.env;
    qsol_term zero = qsol_make_number(e, "0"), one = qsol_make_number(e, "1");
    // A failed initialisation leaves the handle usable, so the test adds one part at a time and
    // tries again. The checks run in the order init formula, trans formula, operating mode.
    EXPECT_EQ(qsol_ic3_init(t.h, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Missing init formula");
    ASSERT_EQ(qsol_ic3_add_state_var(t.h, v.x, v.x1), 0);
    ASSERT_EQ(qsol_ic3_set_init(t.h, qsol_make_equal(e, v.x, zero)), 0);
    EXPECT_EQ(qsol_ic3_init(t.h, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Missing trans formula");
    ASSERT_EQ(qsol_ic3_set_trans(t.h, qsol_make_equal(e, v.x1, qsol_make_plus(e, v.x, one))), 0);
    // x starts at 0 and grows by 1, so 0 <= x holds in every reachable state and proving it below
    // gives 0.
    int p = qsol_ic3_add_invar_property(t.h, qsol_make_leq(e, zero, v.x));
    for (int bad : {6, -1}) {
        EXPECT_EQ(qsol_ic3_init(t.h, bad), -1);
        EXPECT_STREQ(qsol_ic3_last_error(t.h), "Unknown operating mode");
    }
    EXPECT_EQ(qsol_ic3_get_stats(t.h), nullptr);
    ASSERT_EQ(qsol_ic3_init(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_init(t.h, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Already initialized");
    EXPECT_EQ(qsol_ic3_num_state_vars(t.h), 1);
    EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "status of IC3 solver is undef");
    char **stats = qsol_ic3_get_stats(t.h);
    ASSERT_NE(stats, nullptr);
    std::size_t n = 0;
    // The array ends with a null pointer and carries no length.
    while (stats[n]) {
        ++n;
    }
    // n is unsigned, so with fewer than four entries n - 4 would wrap round to a huge index.
    ASSERT_GE(n, 4u);
    EXPECT_STREQ(stats[n - 4], "total_time");
    EXPECT_STREQ(stats[n - 3], "0.000");
    EXPECT_STREQ(stats[n - 2], "mem_used_mb");
    EXPECT_STREQ(stats[n - 1], "0");
    // The strings are released one by one before the array, because their pointers are read from
    // it.
    for (std::size_t i = 0; i < n; ++i) {
        qsol_free(stats[i]);
    }
    qsol_free(stats);
    ASSERT_EQ(qsol_ic3_prove(t.h, p), 0) << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr);
    auto groups = qsol::ic3::test::groups_of(w);
    // The array is released before the check, so the groups must not refer back into it.
    qsol_free(w);
    EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, p, true, groups));
}

// Search bounds reach the caller's callback, also one set after initialisation.
TEST(Ic3Handle, SearchBoundCallback)
{
    Handle t;
    // x runs 0, 1, 2, 3, so x < 3 first fails after three steps.
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (< x 3) :invar-property 0))
)"),
              0);
    ASSERT_EQ(qsol_ic3_init(t.h, 4), 0);
    int highest = -1;
    // The lambda captures nothing, so it converts to a plain function pointer and reaches highest
    // through data. It stores the latest bound rather than a maximum, and highest must outlive the
    // call to prove.
    auto fn = [](int bound, void *data) { *static_cast<int *>(data) = bound; };
    ASSERT_EQ(qsol_ic3_set_search_bound_callback(t.h, fn, &highest), 0);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), 1);
    EXPECT_EQ(highest, 3);
}

} // namespace
