// The trace manager (layers, executors, evaluator, visibility), the package
// life cycle, the default-plug-in option and the trace commands.
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/array.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

// Fixture for tests that reach the trace manager in two ways: by direct calls on mgr, and by
// command lines given to run(), whose result code and text are then checked through out() and
// err(). The executors below stand in for real ones, so these tests need no built model.
class TraceMgrTest : public TraceTestEnv {
 public:
  int destroyed = 0;  // outlives the executors the manager destroys at tear-down
};

// Counts its destructions; succeeds or fails as told.
class FakeExecutor : public CompleteTraceExecutor {
 public:
  // The counter is borrowed and written as late as finalize, so the int must outlive the executor.
  // The flag fixes the answer of every execute call.
  FakeExecutor(PellumEnv* env, int* destroyed, bool ok)
      : CompleteTraceExecutor(env), destroyed_(destroyed), ok_(ok) {}
  // Ends the object. The count goes up first because destroyed_ is itself a member and may not be
  // read after the delete; a caller must not touch the executor once this returns.
  void finalize(void*) override {
    ++*destroyed_;
    delete this;
  }
  // Looks at neither argument and leaves the int behind the pointer unwritten; the call count and
  // the fixed answer are its whole effect.
  bool execute(const Trace*, int*) override {
    ++runs;
    return ok_;
  }
  // Read through a raw pointer the test keeps after registering the executor, which is valid only
  // until the manager replaces or destroys it.
  int runs = 0;

 private:
  // Private, so that neither a local variable nor an outside delete compiles; finalize is the one
  // way to end an executor, and each must come from new.
  ~FakeExecutor() override = default;
  int* destroyed_;
  bool ok_;
};

// Completes a trace by copying it.
class CopyingPartialExecutor : public PartialTraceExecutor {
 public:
  explicit CopyingPartialExecutor(PellumEnv* env) : PartialTraceExecutor(env) {}
  void finalize(void*) override { delete this; }
  // Hands back a new trace, not its input, so the manager can store the result beside the original
  // and the two can be compared.
  Trace* execute(const Trace* trace, NodeSeq*, int*) override { return Trace_copy(trace, nullptr, true); }

 private:
  ~CopyingPartialExecutor() override = default;
};

// Only "sat_r" is registered, yet the command asks for "sat": the deprecated -r is what leads from
// one name to the other. Take away the option or the suffix and no executor matches.
TEST_F(TraceMgrTest, PartialExecutionRegistersTheCompletedTrace) {
  TraceMgr_register_partial_trace_executor(mgr, "sat_r", "SAT partial (restart)",
                                           new CopyingPartialExecutor(env));
  // Registering hands the trace over to the manager, so no Trace_destroy follows; tests that keep
  // a trace to themselves destroy it.
  TraceMgr_register_trace(mgr, sample_trace());
  EXPECT_EQ(run("execute_partial_traces -r -e sat 1"), 0);
  EXPECT_EQ(err(), "Warning: Option -r is deprecated\n");
  // Commands number traces from 1 while the manager's index starts at 0, so the trace announced as
  // 2 is the one at index 1.
  EXPECT_EQ(out(), "-- New complete trace is stored at 2 index.\n");
  EXPECT_EQ(TraceMgr_get_size(mgr), 2);
  EXPECT_TRUE(Trace_equals(TraceMgr_get_trace_at_index(mgr, 0), TraceMgr_get_trace_at_index(mgr, 1)));
}

// Four executors are made for three names. The second registration under "bdd" destroys the first
// holder at once, giving a count of 1, and ending the package destroys the other three, giving 4.
TEST_F(TraceMgrTest, ExecutorsAreReplacedAndListedByName) {
  TraceMgr_register_complete_trace_executor(mgr, "sat", "SAT", new FakeExecutor(env, &destroyed, true));
  TraceMgr_register_complete_trace_executor(mgr, "sat_r", "SAT r", new FakeExecutor(env, &destroyed, true));
  auto* bdd = new FakeExecutor(env, &destroyed, true);
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "old", new FakeExecutor(env, &destroyed, true));
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD", bdd);
  EXPECT_EQ(destroyed, 1);
  // The default is "bdd" although it was registered after both SAT names, so order of registration
  // does not decide it.
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), bdd);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "bdd"), "BDD");
  // Partial and complete executors are kept apart: a name registered as complete is not found as
  // partial.
  EXPECT_EQ(TraceMgr_get_partial_trace_executor(mgr, "bdd"), nullptr);
  EXPECT_EQ(TraceMgr_get_default_partial_trace_executor(mgr), nullptr);
  // The ids come back sorted by name, not in registration order. The caller frees the array but
  // not the strings in it.
  array_t* ids = TraceMgr_get_complete_trace_executor_ids(mgr);
  ASSERT_EQ(array_n(ids), 3);
  EXPECT_STREQ(array_fetch(const char*, ids, 0), "bdd");
  EXPECT_STREQ(array_fetch(const char*, ids, 1), "sat");
  EXPECT_STREQ(array_fetch(const char*, ids, 2), "sat_r");
  array_free(ids);
  Trace_pkg_quit(env);  // the manager destroys what it owns
  EXPECT_EQ(destroyed, 4);
  // After the quit mgr points to a destroyed manager. The package is started again and mgr fetched
  // anew, so that nothing running later uses the old pointer.
  Trace_pkg_init(env);
  mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
}

// Registering "a" twice stores it once, so "a", "a", "b" gives two names.
TEST_F(TraceMgrTest, LayersAreKeptOnce) {
  TraceMgr_register_layer(mgr, "a");
  TraceMgr_register_layer(mgr, "a");
  TraceMgr_register_layer(mgr, "b");
  array_t* names = TraceMgr_get_registered_layers(mgr);
  EXPECT_EQ(array_n(names), 2);
  array_free(names);
  TraceMgr_unregister_layer(mgr, "a");
  EXPECT_FALSE(TraceMgr_has_layer(mgr, "a"));
  TraceMgr_register_layer(mgr, "c");  // reuses the freed slot
  names = TraceMgr_get_registered_layers(mgr);
  EXPECT_EQ(array_n(names), 2);
  // The freed slot was the first, so "c" is found at index 0, ahead of the older "b". The list
  // therefore does not keep registration order once a layer has been removed.
  EXPECT_STREQ(array_fetch(char*, names, 0), "c");
  array_free(names);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // Removing an unknown layer raises an error through the error manager rather than returning a
  // code, hence the catch, which yields false when its body fails.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { TraceMgr_unregister_layer(mgr, "zz"); }));
  EXPECT_NE(err().find("TraceMgr_unregister_layer: given layer had not been registered\n"),
            std::string::npos);
}

// Only the last component counts: m.__x is hidden, while __m.x is shown despite its hidden-looking
// parent. For an array element the index is dropped and the array's name judged, so __a[1] is
// hidden.
TEST_F(TraceMgrTest, VisibilityFollowsPrefixAndRegexpOnTheLastComponent) {
  Node* m_hidden = find(DOT, name("m"), atom("__x"));
  Node* hidden_m = find(DOT, name("__m"), atom("x"));
  Node* elem = find(ARRAY, name("__a"), num(1));
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", "__"));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr, m_hidden));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr, hidden_m));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr, elem));
  // The pattern is a second condition beside the prefix, which stays set: x passes both, while y
  // has no hidden prefix but misses the pattern.
  ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_regexp", "^x$"));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr, hidden_m));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr, name("y")));
  NodeSeq* all = language();
  // The result is a sequence of its own, destroyed separately from the language it was drawn from.
  NodeSeq* visible = Trace_get_visible_symbols(mgr, all);
  EXPECT_EQ(NodeSeq_get_length(visible), 1);
  NodeSeq_destroy(visible);
  NodeSeq_destroy(all);
}

// Every shape of name under every prefix and pattern: a name is hidden when
// the printed text of its last component starts with the prefix or misses
// the pattern.
TEST_F(TraceMgrTest, VisibilityOfEveryNameShapeFollowsItsPrintedLastComponent) {
  auto ustr = [&](const char* text) { return node_from_ptr(UStringMgr_find_string(strings, text)); };
  // The last pair is the exception: where a number follows the dot, the whole symbol is its own
  // last component, so x is judged together with its number.
  const std::vector<std::pair<Node*, Node*>> shapes = {
      // (symbol, its last component as the trace judges it)
      {name("__g"), atom("__g")},
      {name("x"), atom("x")},
      {find(DOT, name("m"), atom("__x")), atom("__x")},
      {find(DOT, name("__m"), atom("x")), atom("x")},
      {find(ARRAY, name("__a"), num(1)), atom("__a")},
      {find(DOT, nullptr, find(ATOM, ustr("__i"), node_from_int(3))), find(ATOM, ustr("__i"), node_from_int(3))},
      {find(DOT, name("x"), num(2)), find(DOT, name("x"), num(2))},
  };
  // The expected answer is worked out from the printer's own text, so the test follows the printed
  // form instead of spelling it out.
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  for (const char* prefix : {"__", "x", "__i_", "zz"}) {
    for (const char* pattern : {"", "^x", "_3$"}) {
      // Both options change between checks on the same manager and the same symbols, so an answer
      // remembered under earlier settings would show up as a mismatch.
      ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_hiding_prefix", prefix));
      ASSERT_TRUE(OptsHandler_set_option_value(opt_handler(env), "traces_regexp", pattern));
      for (const auto& [symbol, last] : shapes) {
        // The string belongs to the caller and comes from the C allocator, so it is copied and
        // then released with free, not delete.
        char* text = MasterPrinter_node_to_string(printer, last);
        const std::string printed = text;
        std::free(text);
        // Searching backwards from position 0 can only match at the start, so this reads as "does
        // not begin with the prefix".
        bool expected = printed.rfind(prefix, 0) != 0;
        // An empty pattern filters nothing. Otherwise a match anywhere in the text is enough. For
        // x, prefix "__" with pattern "^x" gives visible, and prefix "x" gives hidden whatever the
        // pattern.
        if (expected && *pattern != '\0') expected = std::regex_search(printed, std::regex(pattern));
        EXPECT_EQ(TraceMgr_is_visible_symbol(mgr, symbol, true), expected)
            << printed << " prefix '" << prefix << "' pattern '" << pattern << "'";
      }
    }
  }
}

// Evaluating the first step fills two steps: the state define d is stored at step 1 itself, while
// sx and ni, which belong to the transition, are stored at its successor, step 2.
TEST_F(TraceMgrTest, EvaluatorFillsDefinesOfAStep) {
  Trace* t = sample_trace();
  Trace_step_evaluate_defines(t, Trace_first_step(t));
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_step(t), d()), F());
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_step(t, 2), sx()), T());
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_step(t, 2), ni()), F());
  Trace_step_evaluate_defines(t, Trace_last_step(t));  // no successor: no transition defines
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_step(t), d()), F());
  // A wrong stored value is found by the check.
  Trace_step_put_value(t, Trace_ith_step(t, 2), d(), F());
  NodeSeq* failures = NodeSeq_create();
  // The check computes d anew, compares it with the stored FALSE and adds one entry to the
  // caller's list for the mismatch.
  EXPECT_FALSE(Trace_step_check_defines(t, Trace_ith_step(t, 2), failures));
  EXPECT_EQ(NodeSeq_get_length(failures), 1);
  NodeSeq_destroy(failures);
  Trace_destroy(t);
}

// Traces over one shared language take the define values kept from steps
// with the same values; each value is the one a trace of its own computes,
// with and without defines of transitions in the language, when only the
// frozen variable, the inputs or the successor's state differ.
TEST_F(TraceMgrTest, KeptDefineValuesFollowTheValuesTheyRead) {
  struct Step {
    bool x;
    bool i;  // the input into the step (none into the first)
  };
  // Neighbouring paths differ in little. The second repeats the first, so its values can be
  // reused; the third changes only the input into step 2, the fourth only x at step 2, the fifth
  // only the first x compared with the fourth, and the last has no successor at all. A kept value
  // that ignored one of these would come out wrong.
  const std::vector<std::vector<Step>> paths = {{{true, false}, {false, true}},  {{true, false}, {false, true}},
                                                {{true, false}, {false, false}}, {{true, false}, {true, true}},
                                                {{false, false}, {true, true}},  {{true, false}}};
  for (const bool transitions : {true, false}) {
    NodeSeq* lang = NodeSeq_create();
    for (Node* sym : {f(), x(), n(), i(), d()}) NodeSeq_append(lang, sym);
    if (transitions) NodeSeq_append(lang, sx());
    std::vector<Trace*> kept;  // alive to the end: their language stays shared
    for (const bool frozen : {false, true}) {
      for (const auto& path : paths) {
        Trace* shared = Trace_create(st, "shared", TRACE_TYPE_CNTEXAMPLE, lang, false);
        kept.push_back(shared);
        // Same language and same values as the shared trace, but volatile; it supplies the
        // reference values.
        Trace* own = Trace_create(st, "own", TRACE_TYPE_CNTEXAMPLE, lang, true);
        for (Trace* t : {shared, own}) {
          for (std::size_t k = 0; k < path.size(); ++k) {
            TraceStep s = k == 0 ? Trace_first_step(t) : Trace_append_step(t);
            Trace_step_put_value(t, s, x(), path[k].x ? T() : F());
            Trace_step_put_value(t, s, n(), num(0));
            if (k > 0) Trace_step_put_value(t, s, i(), path[k].i ? T() : F());
          }
          // The frozen variable is given once, at the first step, and before the evaluation, which
          // must see every variable's value.
          Trace_step_put_value(t, Trace_first_step(t), f(), frozen ? T() : F());
          Trace_evaluate_defines(t);
        }
        // Both traces have as many steps as the path, so testing a alone also bounds b.
        for (TraceStep a = Trace_first_step(shared), b = Trace_first_step(own); a != nullptr;
             a = Trace_step_next(shared, a), b = Trace_step_next(own, b)) {
          EXPECT_EQ(Trace_step_get_value(shared, a, d()), Trace_step_get_value(own, b, d()));
          if (transitions) {
            EXPECT_EQ(Trace_step_get_value(shared, a, sx()), Trace_step_get_value(own, b, sx()));
          }
        }
        // Confirms that the traces really hold one language object; without that sharing the
        // comparisons above would prove nothing about reuse.
        EXPECT_EQ(shared->lang, kept.front()->lang);
        Trace_destroy(own);
      }
    }
    // The kept traces go before the next round builds another language. The sequence passed in is
    // still the test's own to destroy.
    for (Trace* t : kept) Trace_destroy(t);
    NodeSeq_destroy(lang);
  }
}

// In the report, "calculated" is the evaluator's result and "expected" is the value stored in the
// trace, so the wrong value put in here appears as the expected one.
TEST_F(TraceMgrTest, ExecutorReportsDefineInconsistencies) {
  Trace* t = sample_trace();
  Trace_step_put_value(t, Trace_ith_step(t, 2), d(), F());  // should be TRUE
  auto* exec = new FakeExecutor(env, &destroyed, true);
  std::FILE* report = std::tmpfile();
  TraceExecutorBase_set_error_stream(exec, report);
  EXPECT_FALSE(TraceExecutorBase_check_defines(exec, t));
  EXPECT_EQ(take(report),
            "*** Warning ***\nInconsistencies detected while analyzing the trace (step 2)\n\n"
            "Value mismatch for symbol d (state define) calculated: TRUE, expected: FALSE\n");
  std::fclose(report);
  // This executor was never registered, so no manager will end it and the test must.
  TraceExecutor_destroy(exec);
  Trace_destroy(t);
}

// The evaluator runs here without a trace, on a plain table that gives x the value 2 and says
// nothing of n. A missing value yields a FAILURE node, not null, so callers must look at the
// node's type.
TEST_F(TraceMgrTest, EvaluatorReportsUnknownSymbolsAsFailures) {
  BaseEvaluator* eval = BaseEvaluator_create();
  hash_ptr values = new_assoc();
  assoc_insert(values, x(), num(2));
  BaseEvaluator_set_context(eval, st, values);
  EXPECT_EQ(BaseEvaluator_evaluate(eval, find(PLUS, x(), num(1))), num(3));
  Node* fail = BaseEvaluator_evaluate(eval, find(PLUS, n(), num(1)));
  ASSERT_NE(fail, nullptr);
  EXPECT_EQ(node_get_type(fail), FAILURE);
  EXPECT_EQ(BaseEvaluator_evaluate(eval, find(SETIN, x(), find(UNION, num(1), num(2)))), T());
  // Reads of array values walk down the writes to the constant array.
  Node* array = find(WAWRITE, find(CONST_ARRAY, nullptr, num(0)), find(WAWRITE, num(2), num(5)));
  // x is 2, the written index, so the read gives 5; index 1 misses that write and falls through to
  // the constant 0.
  EXPECT_EQ(BaseEvaluator_evaluate(eval, find(WAREAD, array, x())), num(5));
  EXPECT_EQ(BaseEvaluator_evaluate(eval, find(WAREAD, array, num(1))), num(0));
  // The evaluator goes first, since its context still refers to the table.
  BaseEvaluator_destroy(eval);
  assoc_free(values);
}

// Each context starts with no value kept: x + 1 follows x from one context
// to the next, also past the growth of the table of kept values.
TEST_F(TraceMgrTest, EvaluatorKeepsValuesForOneContextOnly) {
  BaseEvaluator* eval = BaseEvaluator_create();
  hash_ptr values = new_assoc();
  for (int round = 0; round < 3; ++round) {
    assoc_insert(values, x(), num(10 * round));
    // Setting the context again is what drops the kept values, though the table passed is the same
    // object; it has to follow the change to x.
    BaseEvaluator_set_context(eval, st, values);
    // The same expressions return in each round: x + 5 is 5, then 15, then 25. A value left over
    // from the round before would be off by 10.
    for (int k = 0; k < 200; ++k) EXPECT_EQ(BaseEvaluator_evaluate(eval, find(PLUS, x(), num(k))), num(10 * round + k));
  }
  BaseEvaluator_destroy(eval);
  assoc_free(values);
}

// The keys are blank nodes with nothing to tell them apart but their addresses, so the cache has
// to work on the pointers.
TEST(EvalCacheTest, FindsWhatWasInsertedUntilCleared) {
  std::vector<Node> keys(500);
  std::vector<Node> values(500);
  EvalCache cache;
  EXPECT_EQ(cache.find(&keys[0]), nullptr);
  for (int round = 0; round < 2; ++round) {
    // The values shift by one per round: key 0 gets value 0, then value 1, and in the second round
    // key 499 wraps to value 0. An entry surviving the clear would thus be noticed.
    for (std::size_t i = 0; i < keys.size(); ++i) cache.insert(&keys[i], &values[(i + round) % values.size()]);
    cache.insert(&keys[7], &values[3]);  // replaced
    for (std::size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(cache.find(&keys[i]), i == 7 ? &values[3] : &values[(i + round) % values.size()]);
    // Clearing must leave the cache usable, as the second round fills it again.
    cache.clear();
    for (const Node& key : keys) EXPECT_EQ(cache.find(const_cast<Node*>(&key)), nullptr);
  }
}

// A second init without a quit replaces the manager, so the registered trace is gone and the old
// mgr pointer must be fetched again before use.
TEST_F(TraceMgrTest, PackageInitTwiceKeepsOneFreshManager) {
  TraceMgr_register_trace(mgr, sample_trace());
  Trace_pkg_init(env);
  mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  EXPECT_EQ(TraceMgr_get_size(mgr), 0);
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), 8);
  EXPECT_TRUE(TraceMgr_is_plugin_internal(mgr, 7));
  // The environment holds this number coded in a node pointer, hence the conversion instead of a
  // dereference.
  EXPECT_EQ(node_to_int(static_cast<Node*>(PellumEnv_get_value(env, "env_trace_xml_dumper"))), 5);
}

// The two refusals differ: 9 is a possible number with no plug-in behind it, while -2 is not a
// proper plug-in number at all. Only an accepted value reaches the manager.
TEST_F(TraceMgrTest, DefaultPluginOptionIsCheckedByTheManager) {
  EXPECT_EQ(run("set default_trace_plugin 9"), 1);
  EXPECT_NE(err().find("Error: Plugin 9 is not currently available\n"), std::string::npos);
  EXPECT_EQ(run("set default_trace_plugin -2"), 1);
  EXPECT_NE(err().find("Error: Not a proper plugin to show a trace \n"), std::string::npos);
  EXPECT_EQ(run("set default_trace_plugin 5"), 0);
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 5);
}

// The mark [D] stands on the default plug-in, here 0. Valid numbers run from 0 to 7, so 8 is the
// first one refused.
TEST_F(TraceMgrTest, ShowPlugins) {
  EXPECT_EQ(run("show_plugins"), 0);
  EXPECT_EQ(out(),
            "[D]  0\t BASIC TRACE EXPLAINER - shows changes only\n"
            "     1\t BASIC TRACE EXPLAINER - shows all variables\n"
            "     2\t TRACE TABLE PLUGIN - symbols on column\n"
            "     3\t TRACE TABLE PLUGIN - symbols on row\n"
            "     4\t TRACE XML DUMP PLUGIN - an xml document\n"
            "     5\t TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion\n"
            "     6\t TRACE XML EMBEDDED DUMP PLUGIN - an xml element\n"
            "     7\t Empty Trace Plugin\n");
  EXPECT_EQ(run("show_plugins -n 7"), 0);
  EXPECT_EQ(out(), "     7\t Empty Trace Plugin\n");
  EXPECT_EQ(run("show_plugins -n 8"), 1);
  EXPECT_EQ(err(), "Error: Plugin 8 is not yet registered\n");
  // The number is read as far as it goes and only the leftover text is reported: "3x" complains
  // about "x". The usage text follows, so just the start of the message is compared.
  EXPECT_EQ(run("show_plugins -n 3x"), 1);
  EXPECT_EQ(err().rfind("Error: \"x\" is not a valid value for\"-show_plugins\" command line option.\n"
                        "usage: show_plugins",
                        0),
            0u);
}

TEST_F(TraceMgrTest, ShowTracesChecksAndSlices) {
  // Having nothing to show is not a failure: the command returns 0 and only leaves a note on the
  // error stream.
  EXPECT_EQ(run("show_traces"), 0);
  EXPECT_EQ(err(), "There are no traces currently available.\n");
  TraceMgr_register_trace(mgr, sample_trace());
  TraceMgr_register_trace(mgr, sample_trace());
  EXPECT_EQ(run("show_traces -t"), 0);
  EXPECT_EQ(out(), "There are 2 traces currently available.\n");
  const std::pair<const char*, const char*> refusals[] = {
      {"show_traces 3", "Invalid trace number (valid values are 1-2).\n"},
      {"show_traces 0", "Invalid trace number (valid values are 1-2).\n"},
      {"show_traces x", "Error: \"x\" is not a valid trace number (must be a positive  integer).\n"},
      {"show_traces 1.y", "Error: \"y\" is not a valid state number (must be an integer).\n"},
      // The streams are indented by two levels while traces are shown.
      {"show_traces 1.5", "    Invalid starting state specified: 5\n"},
      {"show_traces 1.1:4", "    Invalid end state specified: 4\n"},
      {"show_traces 1.3:2", "    Invalid state range specified: 3:2\n"},
  };
  for (const auto& [line, message] : refusals) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 1);
    EXPECT_EQ(err(), message);
    // Drops what was printed before the refusal, so it cannot mix with the text of a later check.
    out();
  }
  EXPECT_EQ(run("show_traces -p 8 1"), 1);
  EXPECT_EQ(err().rfind("Error: \"8\" is not a valid trace plugin value for \"show_traces -p\" "
                        "command line option.\n",
                        0),
            0u);
  // Trace 2 from its last state only, in the compact form, without defines.
  EXPECT_EQ(run("show_traces -d -p 5 2.-1"), 0);
  EXPECT_EQ(out(),
            "    <!-- ################### Trace number: 2 ################### -->\n"
            "Steps\\Vars\ti\tf\tx\tn\t\nStep3\tFALSE\tFALSE\tTRUE\t0\t\n");
  // From state 2 to the end, with the trace header of internal plug-ins.
  EXPECT_EQ(run("show_traces -d -p 5 2.2:"), 0);
  const std::string text = out();
  EXPECT_NE(text.find("<!-- ################### Trace number: 2 ################### -->\n"),
            std::string::npos);
  EXPECT_NE(text.find("Step2\t"), std::string::npos);
  EXPECT_NE(text.find("Step3\t"), std::string::npos);
  // No header before an XML document.
  EXPECT_EQ(run("show_traces -d -p 4 1"), 0);
  EXPECT_EQ(out().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  // -v turns the changes-only explainer into the full one.
  EXPECT_EQ(run("show_traces -v -d 1"), 0);
  // f is frozen and so cannot change between states; its line at state 1.2 can come only from the
  // explainer that shows all variables.
  EXPECT_NE(out().find("-> State: 1.2 <-\n    f = FALSE\n"), std::string::npos);
}

TEST_F(TraceMgrTest, ShowTracesWritesToAFile) {
  TraceMgr_register_trace(mgr, sample_trace());
  const std::string path = scratch_dir() + "/out.txt";
  EXPECT_EQ(run("show_traces -d -p 5 -o " + path + " 1"), 0);
  EXPECT_EQ(out(), "");
  // The first step has no input, so its column holds a dash instead of a value.
  EXPECT_NE(read_file(path).find("Step1\t-\tFALSE\tTRUE\t0\t\n"), std::string::npos);
}

// Without -e the command finds no default executor to fall back on. With -e the name is looked up
// first, and the usage text then lists the registered executors, of which there are none.
TEST_F(TraceMgrTest, ExecuteTracesNeedsAnExecutor) {
  EXPECT_EQ(run("execute_traces"), 1);
  EXPECT_EQ(err(),
            "No valid executor found. Model must be built in order to perform trace re-execution.\n");
  EXPECT_EQ(run("execute_partial_traces -e bdd"), 1);
  const std::string text = err();
  EXPECT_EQ(text.rfind("Error: \"bdd\" is not a valid executor\nusage: execute_partial_traces", 0), 0u);
  EXPECT_NE(text.find("\t\t(no partial trace executors registered yet.)\n"), std::string::npos);
}

TEST_F(TraceMgrTest, ExecuteTracesRunsTheChosenTrace) {
  auto* exec = new FakeExecutor(env, &destroyed, true);
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD", exec);
  TraceMgr_register_trace(mgr, sample_trace());
  TraceMgr_register_trace(mgr, sample_trace());
  // Trace numbers start at 1, so with two traces both 0 and 3 are out of range. For "1ab" only the
  // unread rest, "ab", is named.
  const std::pair<const char*, const char*> refusals[] = {
      {"execute_traces 3", "Error: \"3\" is not a valid trace number. Acceptable range is 1..2.\n"},
      {"execute_traces 0", "Error: \"0\" is not a valid trace number. Acceptable range is 1..2.\n"},
      {"execute_traces 1ab", "Error: \"ab\" is not a valid value (must be a positive integer).\n"},
  };
  for (const auto& [line, message] : refusals) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 1);
    EXPECT_EQ(err(), message);
  }
  EXPECT_EQ(run("execute_traces -e bdd 1"), 0);
  // A count of 1 also shows that none of the refused commands above reached the executor.
  EXPECT_EQ(exec->runs, 1);
  EXPECT_EQ(run("execute_traces -v"), 0);  // the last trace
  EXPECT_EQ(exec->runs, 2);
  EXPECT_EQ(TraceExecutorBase_get_verbosity(exec), 0);  // restored
}

}  // namespace
