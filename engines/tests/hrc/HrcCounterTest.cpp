// Counter identification and acceleration: counters found (and non-counters
// refused) on a table of models, the usage check, limit lists read and
// written, accelerated models that read back with the original verdicts,
// verification models whose properties hold, synthesised limits, and the
// command refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/set/set.h"
#include "engines/core/hrc/HrcCounter.h"
#include "engines/core/hrc/HrcNames.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/hrc/HrcTestSupport.h"

namespace {

// A top-level module with the given declarations of the counter c (width 8).
std::string top_model(const std::string& name, const std::string& init, const std::string& next,
                      const std::string& extra = "") {
  // extra sits between the VAR section and ASSIGN, so it may continue the variable list ("x :
  // unsigned word[8];") or open sections of its own, such as DEFINE. The text ends inside ASSIGN,
  // which lets a caller append further init/next lines for other variables, or a constraint such
  // as INVAR.
  return "MODULE main\nIVAR reset : boolean;\nVAR " + name + " : unsigned word[8];\n" + extra + "ASSIGN\n  init(" + name +
         ") := " + init + ";\n  next(" + name + ") := " + next + ";\n";
}

// The shape the identifier accepts: a reset branch, a branch that adds one below the limit, and a
// default that holds the limit. Without reset the value goes 0, 1, ..., 10 and stays at 10. The
// text is tied to the name counter_c; a test with another name has to replace it.
const std::string kSaturating = "case reset : 0ud8_0; counter_c < 0ud8_10 : counter_c + 0ud8_1; TRUE : 0ud8_10; esac";

// One counter as plain values and text, used both for what a table expects and for what identify
// returns, so the two can be compared field by field.
struct Found {
  std::string name;
  int limit;
  int width;
  // The negated reset condition, simplified: a branch "reset : 0" gives "!reset", and "!go : 0"
  // gives "go".
  std::string enabled;
  // An equality with the limit when the counter is recognised by its shape, but a ">=" when the
  // limit comes from a list.
  std::string expired;
};

// With null names and list_mode false, the name prefix selects the candidates. In list mode, names
// holds the variable and limit pairs read from a limit list. The result keeps the order of the
// identifier, which the table test relies on when it compares by index.
std::vector<Found> identify(EnginesShell& m, Set* names, bool list_mode) {
  PellumEnv* env = m.env();
  CounterIdentifier* id = CounterIdentifier_create(PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY), nullptr);
  std::vector<Found> out;
  // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not compile
  // in a function that returns a vector. After a failure the code therefore goes on to collect and
  // to destroy the identifier.
  EXPECT_TRUE(m.guarded([&] { CounterIdentifier_identify(id, names, list_mode); }));
  for (HrcCounter* c : CounterIdentifier_get_all_counters(id)) {
    Node* instance = HrcNode_get_instance_name(HrcCounter_get_instance(c));
    std::string name = hrc_node_text(env, HrcCounter_get_name(c));
    // A counter of the top module has no instance name and keeps its bare name; one inside an
    // instance is qualified, as in "a.counter_t". The enabled and expired texts stay relative to
    // the module, so two instances of timer both give "!r".
    if (instance != nullptr) name = hrc_node_text(env, instance) + "." + name;
    out.push_back({name, HrcCounter_get_limit_value(c), HrcCounter_get_width(c), hrc_node_text(env, HrcCounter_get_enabled(c)),
                   hrc_node_text(env, HrcCounter_get_expired(c))});
  }
  // Everything the caller needs has been turned into text by now, so the returned vector does not
  // depend on the identifier.
  CounterIdentifier_destroy(id);
  return out;
}

TEST(CounterIdentifier, CountersOfATableOfModels) {
  struct Case {
    const char* what;
    std::string model;
    std::vector<Found> expected;
  };
  // Most refused models change one thing in the saturating counter. "adds two" would still reach
  // 10 from 0 but is refused for its step, and "default resets" for falling back to 0 after 10. In
  // "next through a define" the case expression is found behind nx, with limit 5.
  const std::vector<Case> cases = {
      {"saturating counter", top_model("counter_c", "0ud8_0", kSaturating),
       {{"counter_c", 10, 8, "!reset", "counter_c = 0ud8_10"}}},
      {"init one", top_model("counter_c", "0ud8_1", kSaturating), {}},
      {"adds two", top_model("counter_c", "0ud8_0",
                             "case reset : 0ud8_0; counter_c < 0ud8_10 : counter_c + 0ud8_2; TRUE : 0ud8_10; esac"),
       {}},
      {"default resets", top_model("counter_c", "0ud8_0",
                                   "case reset : 0ud8_0; counter_c < 0ud8_10 : counter_c + 0ud8_1; TRUE : 0ud8_0; esac"),
       {}},
      {"limit not constant", top_model("counter_c", "0ud8_0",
                                       "case reset : 0ud8_0; counter_c < x : counter_c + 0ud8_1; TRUE : x; esac",
                                       "x : unsigned word[8];\n"),
       {}},
      {"not a word", "MODULE main\nVAR counter_c : 0..10;\nASSIGN init(counter_c) := 0;\n"
                     "next(counter_c) := case counter_c < 10 : counter_c + 1; TRUE : 10; esac;\n",
       {}},
      {"name without prefix", top_model("c", "0ud8_0",
                                        "case reset : 0ud8_0; c < 0ud8_10 : c + 0ud8_1; TRUE : 0ud8_10; esac"),
       {}},
      {"next through a define",
       top_model("counter_c", "0ud8_0", "nx", "DEFINE nx := case !go : 0ud8_0; counter_c < 0ud8_5 : counter_c + 0ud8_1; "
                                              "TRUE : 0ud8_5; esac;\nVAR go : boolean;\n"),
       {{"counter_c", 5, 8, "go", "counter_c = 0ud8_5"}}},
      {"counters of two instances",
       "MODULE timer(r)\nVAR counter_t : unsigned word[4];\nASSIGN init(counter_t) := 0ud4_0;\n"
       "next(counter_t) := case r : 0ud4_0; counter_t < 0ud4_9 : counter_t + 0ud4_1; TRUE : 0ud4_9; esac;\n"
       "MODULE main\nIVAR i : boolean;\nVAR a : timer(i); b : timer(!i);\n",
       {{"a.counter_t", 9, 4, "!r", "counter_t = 0ud4_9"}, {"b.counter_t", 9, 4, "!r", "counter_t = 0ud4_9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnginesShell m;
    ASSERT_TRUE(m.load(c.model, {}));
    const std::vector<Found> found = identify(m, nullptr, false);
    // Must be fatal: the loop below indexes expected by the position in found and would read past
    // its end if more counters were found than listed.
    ASSERT_EQ(c.expected.size(), found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(c.expected[i].name, found[i].name);
      EXPECT_EQ(c.expected[i].limit, found[i].limit);
      EXPECT_EQ(c.expected[i].width, found[i].width);
      EXPECT_EQ(c.expected[i].enabled, found[i].enabled);
      EXPECT_EQ(c.expected[i].expired, found[i].expired);
    }
  }
}

TEST(CounterIdentifier, VariableFilesLimitListsAndTheReport) {
  EnginesShell m;
  // Three candidates without the usual prefix, so the names file has to propose them. c is a
  // proper counter, d starts at 1, and k starts at 0 but adds 3 with no case expression.
  const std::string model = top_model("c", "0ud8_0", "case reset : 0ud8_0; c < 0ud8_10 : c + 0ud8_1; TRUE : 0ud8_10; esac",
                                      "d : unsigned word[8];\nk : unsigned word[8];\n") +
                            "  init(d) := 0ud8_1;\n  next(d) := d;\n  init(k) := 0ud8_0;\n  next(k) := k + 0ud8_3;\n";
  ASSERT_TRUE(m.load(model, {}));
  const std::string names = m.write_temp("c\nd\nk\nnothere\n");
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("_test_hrc_identify_counters -i " + names + " -o " + out)) << m.err();
  const std::string report = hrc_read_file(out);
  // Position 0 means the report must begin with this text; what follows is left open. d is listed
  // under the init constraint alone although its next does not count either, while k passes init
  // and is listed under next.
  EXPECT_EQ(0u, report.find("Module: Main \nNot counter because of name:\n\nMisses init constraint:\nd\n"
                            "Misses next constraint:\nk\nFound counters:\nc\n\nFound counters: \ncounters for instance: main\n"
                            "Instance name: \nCounter: c\nLimit value: 10 - Limit width: 8\n"))
      << report;
  // A variable of the file that the module does not declare is named.
  EXPECT_NE(std::string::npos, m.err().find("Variable nothere not found in")) << m.err();

  // In list mode the limit comes from the list and the shape does not matter.
  const std::string list = m.write_temp("SIMPWFF k <= 0ud8_30 & c <= 0ud8_10");
  // Filled by the reader below and used again for printing, so it is released only at the end of
  // the round trip.
  Set_t pairs = Set_make_empty();
  ASSERT_EQ(0, Hrc_read_counter_limit_list(m.env(), list.c_str(), &pairs));
  const std::vector<Found> found = identify(m, pairs, true);
  ASSERT_EQ(2u, found.size());
  // The order of the two counters is not part of the check, so k is picked by name. d is absent
  // from the list and therefore from the result, hence the size of two.
  const Found& k = found[0].name == "k" ? found[0] : found[1];
  EXPECT_EQ("k", k.name);
  EXPECT_EQ(30, k.limit);
  // k moves in threes and could step over a limit: with 10 it would go from 9 to 12. A ">=" holds
  // there too, where an equality would be missed.
  EXPECT_EQ("k >= 0ud8_30", k.expired);
  // Printed and read back, the list gives the same pairs.
  const std::string printed = m.write_temp("");
  std::FILE* f = std::fopen(printed.c_str(), "w");
  Hrc_print_counter_limits(m.env(), pairs, f);
  // Closing flushes the buffered text; the file is read back by name on the next line.
  std::fclose(f);
  EXPECT_EQ("SIMPWFF (c <= 0ud8_10 & k <= 0ud8_30)\n", hrc_read_file(printed));
  Set_t again = Set_make_empty();
  ASSERT_EQ(0, Hrc_read_counter_limit_list(m.env(), printed.c_str(), &again));
  const std::string reprinted = m.write_temp("");
  f = std::fopen(reprinted.c_str(), "w");
  Hrc_print_counter_limits(m.env(), again, f);
  std::fclose(f);
  // Each reading and printing turns the order round: k, c in the first file, c, k in the print,
  // and k, c again here. The pairs are the same, but the text is not equal to the first print.
  EXPECT_EQ("SIMPWFF (k <= 0ud8_30 & c <= 0ud8_10)\n", hrc_read_file(reprinted));
  Set_release(again);
  Set_release(pairs);

  struct Bad {
    const char* text;
    const char* err;
  };
  // Three different stages refuse: a limit that is an integer and not a word constant, a relation
  // other than "<=", and an expression that does not parse. All run in the same shell, so a
  // refused list must leave it usable.
  for (const Bad& b : std::vector<Bad>{{"SIMPWFF c <= 10", "You specified a counter with an invalid limit type"},
                                       {"SIMPWFF c < 0ud8_10", "Error while parsing your list, please check your syntax!"},
                                       {"SIMPWFF c <= ", "Parsing error: expected a well formed expression."}}) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(1, m.run("_test_hrc_identify_counters -l " + m.write_temp(b.text)));
    EXPECT_NE(std::string::npos, m.err().find(b.err)) << m.err();
  }
}

TEST(CounterIdentifier, UsageCheck) {
  struct Case {
    std::string extra;
    bool misuse;
  };
  // A big step may jump over values between 0 and the limit, so a constraint that looks at 3 or
  // does arithmetic on the counter is misuse, while a comparison with the limit 10 is accepted.
  // The last row is a property and not a constraint, and is not reported.
  for (const Case& c : std::vector<Case>{{"", false},
                                         {"INVAR counter_c = 0ud8_10 -> flag\n", false},
                                         {"INVAR counter_c != 0ud8_3\n", true},
                                         {"INVAR counter_c + 0ud8_1 > 0ud8_0\n", true},
                                         {"INVARSPEC counter_c < 0ud8_10\n", false}}) {
    SCOPED_TRACE(c.extra);
    EnginesShell m;
    ASSERT_TRUE(m.load(top_model("counter_c", "0ud8_0", kSaturating, "flag : boolean;\n") + c.extra, {}));
    EXPECT_EQ(c.misuse ? 1 : 0, m.run("_test_hrc_identify_counters -c"));
    // Compares two booleans, so the message must appear for a misuse and must be absent otherwise.
    // The instance is blank because the counter belongs to main.
    EXPECT_EQ(c.misuse, m.err().find("Counter counter_c is improperly used.\nInstance: \nConstraint: \nINVAR\n") !=
                            std::string::npos)
        << m.err();
  }
}

// If i stays false, a.counter_t is 9 after nine steps, alarm is set at the tenth and counter_m is
// back at 0 at the eleventh, so "never" is false. If i resets a often enough, counter_m can reach
// 40. b has no reset and saturates at 9.
const char* kTimers = R"(
MODULE timer(r)
VAR counter_t : unsigned word[4];
DEFINE expired := counter_t = 0ud4_9;
ASSIGN
  init(counter_t) := 0ud4_0;
  next(counter_t) := case r : 0ud4_0; counter_t < 0ud4_9 : counter_t + 0ud4_1; TRUE : 0ud4_9; esac;
MODULE main
IVAR i : boolean;
VAR
  a : timer(i);
  b : timer(FALSE);
  alarm : boolean;
  counter_m : unsigned word[6];
ASSIGN
  init(alarm) := FALSE;
  next(alarm) := alarm | a.expired;
  init(counter_m) := 0ud6_0;
  next(counter_m) := case alarm : 0ud6_0; counter_m < 0ud6_40 : counter_m + 0ud6_1; TRUE : 0ud6_40; esac;
INVARSPEC NAME never := !alarm
)";

// Each step resets one of p.l and p.r, since their enables are opposite, so they are never both at
// 5. q.l is enabled throughout and its lamp lights at step 6; q.r is held at 0 and its lamp stays
// off.
const char* kBlinks = R"(
MODULE blink(en)
VAR
  counter_k : unsigned word[3];
  lamp : boolean;
ASSIGN
  init(counter_k) := 0ud3_0;
  next(counter_k) := case !en : 0ud3_0; counter_k < 0ud3_5 : counter_k + 0ud3_1; TRUE : 0ud3_5; esac;
  init(lamp) := FALSE;
  next(lamp) := lamp | counter_k = 0ud3_5;
MODULE pair(go)
VAR
  l : blink(go);
  r : blink(!go);
MODULE main
IVAR go : boolean;
VAR
  p : pair(go);
  q : pair(TRUE);
)";

TEST(CounterAcceleration, AcceleratedModelsReadBackWithTheVerdicts) {
  struct Case {
    const char* model;
    std::string args;  // "@limits@" stands for a limit-list file of `limits`
    const char* limits;
    std::vector<std::string> in_output;
    // Checked on both models and compared with each other; the table does not say which are true.
    std::vector<std::string> invariants;
  };
  // Generated names carry the instance path: blink_q_r_3 is the module, the path q.r and a running
  // number. Main's path is empty, which explains the double underscore in enabled__counter_m.
  // Variables that are not counters, such as alarm, are frozen during a big step.
  const std::vector<Case> cases = {
      {kTimers, "-c -V", "",
       {"do_big_step : boolean;", "big_step_value : unsigned word[6];", "a : timer_a_0(i, do_big_step, big_step_value);",
        "b : timer_b_1(FALSE, do_big_step, big_step_value);", "MODULE timer_a_0(r, do_big_step, big_step_value)",
        "enabled_a_counter_t := !r;", "enabled__counter_m := !alarm;", "INVAR counter_m <= 0ud6_40",
        "TRANS (do_big_step -> next(alarm) = alarm)", "LTLSPEC NAME Counter_acceleration_is_useless"},
       {"!alarm", "a.counter_t <= 0ud4_9", "counter_m <= 0ud6_40", "alarm -> counter_m <= 0ud6_40",
        "!(alarm & counter_m = 0ud6_40)", "counter_m = 0ud6_40 -> !alarm", "b.counter_t = 0ud4_9 -> !alarm"}},
      // Counters two instances deep, in four instances of one module.
      {kBlinks, "-c", "",
       {"MODULE pair_p_0(go, do_big_step, big_step_value)", "l : blink_p_l_0(go, do_big_step, big_step_value);",
        "MODULE blink_q_r_3(en, do_big_step, big_step_value)", "enabled_q_r_counter_k := en;",
        "TRANS (do_big_step -> next(lamp) = lamp)"},
       {"p.l.counter_k <= 0ud3_5", "!p.l.lamp", "q.l.lamp -> q.l.counter_k = 0ud3_5", "!(q.l.lamp & q.r.lamp)",
        "q.r.counter_k = 0ud3_0", "!(p.l.counter_k = 0ud3_5 & p.r.counter_k = 0ud3_5)",
        "p.l.lamp -> p.l.counter_k = 0ud3_5"}},
      // Only the listed counters are accelerated; the others keep their values on big steps.
      {kBlinks, "-l @limits@", "SIMPWFF p.l.counter_k <= 0ud3_5 & q.l.counter_k <= 0ud3_5",
       {"enabled_p_l_counter_k", "enabled_q_l_counter_k", "next(counter_k) = counter_k)"},
       {"p.l.counter_k <= 0ud3_5", "!p.l.lamp", "q.l.lamp -> q.l.counter_k = 0ud3_5", "q.r.counter_k = 0ud3_0",
        "!(p.l.counter_k = 0ud3_5 & p.r.counter_k = 0ud3_5)", "p.l.lamp -> p.l.counter_k = 0ud3_5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EnginesShell m;
    ASSERT_TRUE(m.load(c.model, {"go"}));
    std::string args = c.args;
    // Each marker gets a file of its own; 8 is the length of "@limits@". The loop ends once no
    // marker is left.
    for (size_t at; (at = args.find("@limits@")) != std::string::npos;) args.replace(at, 8, m.write_temp(c.limits));
    const std::string out = m.write_temp("");
    ASSERT_EQ(0, m.run("write_countacc_model " + args + " -o " + out)) << m.err();
    const std::string written = hrc_read_file(out);
    for (const std::string& text : c.in_output) EXPECT_NE(std::string::npos, written.find(text)) << text << "\n" << written;
    EnginesShell back;
    ASSERT_TRUE(back.load(written, {"go"})) << written;
    std::vector<std::string> verdicts;
    for (const std::string& p : c.invariants) {
      verdicts.push_back(hrc_verdict_of(m, "check_invar", p));
      EXPECT_EQ(verdicts.back(), hrc_verdict_of(back, "check_invar", p)) << p;
    }
    // Guards against an empty comparison: if every property had the same verdict, two models that
    // agree by accident would pass. Both verdicts must occur in each row.
    EXPECT_NE(std::find(verdicts.begin(), verdicts.end(), "true"), verdicts.end());
    EXPECT_NE(std::find(verdicts.begin(), verdicts.end(), "false"), verdicts.end());
  }
}

TEST(CounterAcceleration, BigStepsAreTaken) {
  // The usefulness property fails: some transition advances a counter by
  // more than one.
  EnginesShell m;
  ASSERT_TRUE(m.load(kTimers, {"go"}));
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("write_countacc_model -V -o " + out)) << m.err();
  EnginesShell back;
  ASSERT_TRUE(back.load(hrc_read_file(out), {"go"}));
  // The command succeeds even when the property is false, so the verdict has to be read from the
  // output.
  EXPECT_EQ(0, back.run("check_ltlspec -P \"Counter_acceleration_is_useless\""));
  EXPECT_NE(std::string::npos, back.out().find("is false")) << back.out();
}

TEST(CounterAcceleration, VerificationModelPropertiesHold) {
  EnginesShell m;
  ASSERT_TRUE(m.load(kTimers, {"go"}));
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("write_countacc_model -v -o " + out)) << m.err();
  const std::string written = hrc_read_file(out);
  // The model's own property must not be carried over; the count of nine below also depends on
  // that.
  EXPECT_EQ(std::string::npos, written.find("never")) << written;
  EnginesShell back;
  ASSERT_TRUE(back.load(written, {"go"})) << written;
  ASSERT_EQ(0, back.run("check_invar"));
  ASSERT_EQ(0, back.run("check_ctlspec"));
  // Has to follow both check commands, because it lists the statuses they recorded.
  ASSERT_EQ(0, back.run("show_property"));
  const std::string list = back.out();
  for (const char* name : {"Init_zero_check_for_counter_m", "Increment_check_for_counter_m", "Bound_check_for_counter_m",
                           "a.Init_zero_check_for_counter_t", "b.Bound_check_for_counter_t"}) {
    EXPECT_NE(std::string::npos, list.find(name)) << name << "\n" << list;
  }
  EXPECT_EQ(std::string::npos, list.find("False")) << list;
  // Three counters (a.counter_t, b.counter_t, counter_m) with three checks each: zero at init,
  // increment and bound. The count also catches a property left unchecked, which the search for
  // "False" would miss.
  EXPECT_EQ(9u, [&] {
    size_t n = 0;
    for (size_t at = 0; (at = list.find("True", at)) != std::string::npos; ++at) ++n;
    return n;
  }());
}

TEST(CounterAcceleration, LongCounterNamesNameTheirProperties) {
  // A property name built from a long counter name has no length limit.
  const std::string name = "counter_" + std::string(300, 'x');
  std::string next = kSaturating;
  // Ends because the new name continues with x after "counter_" and so does not contain
  // "counter_c" again.
  for (size_t at; (at = next.find("counter_c")) != std::string::npos;) next.replace(at, 9, name);
  EnginesShell m;
  ASSERT_TRUE(m.load(top_model(name, "0ud8_0", next), {"go"}));
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("write_countacc_model -v -o " + out)) << m.err();
  EXPECT_NE(std::string::npos, hrc_read_file(out).find("Bound_check_for_" + name)) << hrc_read_file(out);
}

TEST(CounterAcceleration, SynthesisedLimits) {
  // The default branch keeps c and does not state a constant, so the limit has to be worked out: c
  // grows while below 13, reaches 13 from 12 and then holds.
  const std::string model = top_model("c", "0ud8_0", "case reset : 0ud8_0; c < 0ud8_13 : c + 0ud8_1; TRUE : c; esac");
  EnginesShell m;
  ASSERT_TRUE(m.load(model, {"go"}));
  const std::string names = m.write_temp("c\n");
  ASSERT_EQ(0, m.run("write_countacc_model -s -p -i " + names)) << m.err();
  // An exact match: with -p the list is the whole output, with no model text around it.
  EXPECT_EQ("SIMPWFF c <= 0ud8_13\n", m.out());
  // The synthesised limit makes c a counter of the accelerated model.
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("write_countacc_model -s -i " + names + " -o " + out)) << m.err();
  const std::string written = hrc_read_file(out);
  EXPECT_NE(std::string::npos, written.find("INVAR c <= 0ud8_13")) << written;
  EnginesShell back;
  EXPECT_TRUE(back.load(written, {"go"})) << written;
}

TEST(CounterAcceleration, Refusals) {
  struct Case {
    std::string args;
    const char* err;
  };
  // The rows cover options that exclude or require each other, a repeated prefix, a prefix that no
  // variable has, an unreadable file and an unknown option.
  const std::vector<Case> cases = {
      {"-v -V", "Unable to use both -v and -V options.\n"},
      {"-p", "Unable to use -p without -s option.\n"},
      {"-i @names@ -l @names@", "Unable to use both variable list file and variable-limit list file\n"},
      {"-n a -n b", "A prefix name for the counter has been already set (a)"},
      {"-n nothing_", "The model does not contain any counter!\n"},
      {"-i /nonexistent/names", "Unable to open variable file \"/nonexistent/names\".\n"},
      {"-x", "usage: write_countacc_model [-c] [-h]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EnginesShell m;
    ASSERT_TRUE(m.load(kTimers, {"go"}));
    std::string args = c.args;
    // The row with two markers gets two readable files, so what is refused is the combination of
    // options and not a missing file.
    for (size_t at; (at = args.find("@names@")) != std::string::npos;) args.replace(at, 7, m.write_temp("a\n"));
    EXPECT_EQ(1, m.run("write_countacc_model " + args));
    EXPECT_NE(std::string::npos, m.err().find(c.err)) << m.err();
  }
  // A misuse found with -c leaves nothing to write.
  EnginesShell m;
  ASSERT_TRUE(m.load(top_model("counter_c", "0ud8_0", kSaturating) + "INVAR counter_c != 0ud8_3\n", {"go"}));
  EXPECT_EQ(1, m.run("write_countacc_model -c"));
  EXPECT_NE(std::string::npos, m.err().find("is improperly used")) << m.err();
  // The same model in the same shell is written once -c is dropped: the usage check runs on
  // request, and its refusal does not spoil the shell.
  EXPECT_EQ(0, m.run("write_countacc_model"));
}

}  // namespace
