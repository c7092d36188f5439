// Guided reachability: strategies that cover the model reach the states of
// plain reachability; invariant verdicts agree with the BDD invariant
// checker and counterexamples re-execute; a cone-reduced run leaves the
// model's reachable states alone; bad strategies are errors of the command.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/utils/StreamMgr.h"
#include "engines/core/simp/gr/GrDag.h"
#include "engines/tests/EnginesShell.h"

namespace {

// Hand traced, x runs 0..5 and wraps, so i1 holds and i2 fails at x = 5. w grows by one on leaving
// done, so w = 2 with st = busy takes seven steps at least and breaks i5. f latches when x = 4
// meets busy, after four steps at the earliest, and stays set, so f with w = 7 is reachable and i3
// fails, while i4 restates the transition of st. The tests below rely on both true and false
// verdicts being present, and one of them on there being exactly five invariants.
const char* kModel = R"(MODULE main
IVAR i : boolean;
VAR x : 0..7; st : {idle, busy, done}; w : unsigned word[3]; f : boolean;
ASSIGN init(x) := 0; next(x) := case x < 5 : x + 1; TRUE : 0; esac;
  init(st) := idle; next(st) := case st = idle & i : busy; st = busy : done; TRUE : idle; esac;
  init(w) := 0ud3_0; next(w) := case st = done : w + 0ud3_1; TRUE : w; esac;
  init(f) := FALSE; next(f) := f | (x = 4 & st = busy);
INVARSPEC NAME i1 := x < 6
INVARSPEC NAME i2 := x < 5
INVARSPEC NAME i3 := !(f & w = 0ud3_7)
INVARSPEC NAME i4 := st = busy -> next(st) = done
INVARSPEC NAME i5 := w != 0ud3_2 | st != busy
)";

// Cuts from the marker to the end of its line, leaving out whatever the shell prints before it.
// Without a final newline the length overflows to a huge value and substr clamps it to the rest of
// the text. An empty result means the marker is absent, so callers must rule it out before two
// results are compared, or two failures would look equal.
std::string reachable_line(const std::string& out) {
  const size_t at = out.find("reachable states:");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// The && chain stops at the first command that fails. Properties are printed by name because the
// verdict maps are keyed by that name.
bool load(EnginesShell& m) {
  return m.run("set prop_print_method name") == 0 && m.read_model(kModel) && m.run("go") == 0;
}

// Merges the verdicts of the ordinary report lines with those of the guided engine's own lines.
// For a name found in both, the guided line is read last and wins.
std::map<std::string, std::string> guided_verdicts(const std::string& out) {
  std::map<std::string, std::string> v;
  for (auto& [k, x] : engines_verdicts(out)) v[k] = x;
  // "[GR] -- invariant 'n' is ..." lines.
  size_t at = 0;
  while ((at = out.find("[GR] -- invariant '", at)) != std::string::npos) {
    // The searched prefix is 19 characters long and ends in the opening quote, so the name proper
    // starts at + 19 and the search from there finds its closing quote.
    const size_t name_end = out.find('\'', at + 19);
    // Both quotes stay in the key. For 'i1' at offset 0 the closing quote is at 21, so four
    // characters are taken from 18. Lookups such as at("'i1'") depend on it.
    const std::string name = out.substr(at + 18, name_end - at - 17);
    const size_t verdict = out.find("is ", name_end);
    // Any wording other than "is true" counts as false, so an undecided invariant would show up as
    // a violated one.
    v[name] = out.compare(verdict, 7, "is true") == 0 ? "true" : "false";
    // Moving on to the closing quote takes the search past the current match; without this the
    // loop would find the same line forever.
    at = name_end;
  }
  return v;
}

// Most of these do not reach all states by themselves: {x = 1}[*0] takes no step at all, and {x <
// 3}[*] takes no step from x = 3 onwards. They cover the model because, unless -d is given, the
// command completes the search after the strategy ends.
const char* const kCoveringStrategies[] = {
    "{TRUE}", "{ {x < 3}[*] ; {st = idle}[*2] }", "{ {x = 2} | {i} }", "{ {TRUE}[*] }", "{ {x = 1}[*0] }",
    // Leaves under which w and f keep their values: with -c their images
    // quantify only the variables they may change.
    "{ {st = idle}[*] ; {st = idle & x = 5}[*2] ; {TRUE}[*] }",
};

TEST(GuidedReachability, CoveringStrategiesReachThePlainReachableStates) {
  // The reference comes from a shell that runs no guided command, so the expected line cannot be
  // influenced by the engine under test.
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("print_reachable_states")) << plain.err();
  const std::string expected = reachable_line(plain.out());
  ASSERT_FALSE(expected.empty());
  for (const char* strategy : kCoveringStrategies) {
    for (const char* options : {"", "-u", "-t", "-l -c"}) {
      SCOPED_TRACE(std::string(strategy) + " " + options);
      // A new shell for each combination keeps reachable states computed under one strategy from
      // answering for the next.
      EnginesShell m;
      ASSERT_TRUE(load(m));
      // The strategy is quoted since it contains blanks and semicolons, which the shell must take
      // as one argument.
      ASSERT_EQ(0, m.run(std::string("compute_reachable_guided ") + options + " -s \"" + strategy + "\"")) << m.err();
      ASSERT_EQ(0, m.run("print_reachable_states")) << m.err();
      EXPECT_EQ(expected, reachable_line(m.out()));
    }
  }
  // Without completion, a strategy that iterates every transition still
  // covers everything.
  EnginesShell m;
  ASSERT_TRUE(load(m));
  // With -d the command still succeeds. The warning is expected even for this strategy, whose TRUE
  // leaf under [*] admits all transitions.
  ASSERT_EQ(0, m.run("compute_reachable_guided -d -s \"{ {TRUE}[*] }\"")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("WARNING: The set of computed states might be incomplete.")) << m.err();
}

TEST(GuidedReachability, InvariantVerdictsAgreeWithTheChecker) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("check_invar")) << plain.err();
  const auto expected = engines_verdicts(plain.out());
  // Guards the comparison below: with no verdicts parsed on either side, the two maps would be
  // equal and prove nothing. The number must follow the INVARSPECs of kModel.
  ASSERT_EQ(5u, expected.size()) << plain.out();
  for (const char* strategy : kCoveringStrategies) {
    for (const char* options : {"", "-t", "-l", "-u -c"}) {
      SCOPED_TRACE(std::string(strategy) + " " + options);
      EnginesShell m;
      ASSERT_TRUE(load(m));
      ASSERT_EQ(0, m.run(std::string("check_invar_guided ") + options + " -s \"" + strategy + "\"")) << m.err();
      // The maps are compared whole, so a missing or additional invariant fails as well as a wrong
      // verdict.
      EXPECT_EQ(expected, guided_verdicts(m.out())) << m.out();
      // Every counterexample re-executes on the model.
      ASSERT_EQ(0, m.run("execute_traces")) << m.err();
      // Both checks are needed: one successful trace would not exclude the failure of another, and
      // the absence of "failed" would also hold if no trace had been run. There are traces to run
      // in each round, as i2, i3 and i5 are violated.
      EXPECT_EQ(std::string::npos, m.out().find("failed")) << m.out();
      EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out();
    }
  }
}

TEST(GuidedReachability, StopOnFirstEndsAtTheFirstViolation) {
  EnginesShell m;
  ASSERT_TRUE(load(m));
  ASSERT_EQ(0, m.run("check_invar_guided -x -s \"{ {TRUE}[*] }\"")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("Guided Reachability found that at least a property does not hold"));
  // Without -x five verdicts would appear. Here i2 is the first to fail, after five steps with x =
  // 5, ahead of i5 which needs seven, and the true invariants i1 and i4 must not be reported
  // either.
  EXPECT_EQ(1u, guided_verdicts(m.out()).size()) << m.out();
}

TEST(GuidedReachability, ConeReducedRunKeepsTheModelsReachableStates) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("print_reachable_states")) << plain.err();
  const std::string expected = reachable_line(plain.out());
  EnginesShell m;
  ASSERT_TRUE(load(m));
  // i1 mentions x alone and next(x) reads only x, so the cone drops st, w and f. If the states of
  // that smaller model were kept as the model's own, the count printed at the end would be wrong.
  ASSERT_EQ(0, m.run("set cone_of_influence"));
  ASSERT_EQ(0, m.run("check_invar_guided -P i1 -s \"{TRUE}\"")) << m.err();
  // at() throws when the verdict is missing, so an absent line fails the test instead of yielding
  // an empty string.
  EXPECT_EQ("true", guided_verdicts(m.out()).at("'i1'"));
  // Reduction is switched off before printing, so that the line compared is about the full model,
  // as in the plain shell.
  ASSERT_EQ(0, m.run("unset cone_of_influence"));
  ASSERT_EQ(0, m.run("print_reachable_states")) << m.err();
  EXPECT_EQ(expected, reachable_line(m.out()));
}

TEST(GuidedReachability, BadStrategiesAreErrors) {
  // In turn: an incomplete expression, an integer where a condition is needed, an operator and two
  // repetitions outside the language, and a condition without the enclosing braces. The bare x
  // must fail on its type and not for lack of inner braces, since the usage test accepts x < 4[*2]
  // as a leaf.
  const char* const bad[] = {"{ x + }", "{ x }", "{ {x = 1} && {x = 2} }", "{ {x = 1}[+] }", "{ {x = 1}[=2] }", "x = 1"};
  for (const char* strategy : bad) {
    SCOPED_TRACE(strategy);
    EnginesShell m;
    ASSERT_TRUE(load(m));
    EXPECT_NE(0, m.run(std::string("compute_reachable_guided -s \"") + strategy + "\""));
    EXPECT_NE(0, m.run(std::string("check_invar_guided -s \"") + strategy + "\""));
  }
  EnginesShell m;
  ASSERT_TRUE(load(m));
  // A strategy is mandatory: with neither -s nor -i there is no default to fall back on.
  EXPECT_NE(0, m.run("compute_reachable_guided"));
  EXPECT_NE(0, m.run("compute_reachable_guided -s \"{TRUE}\" -i /nonexistent"));
  EXPECT_NE(0, m.run("check_invar_guided -i /nonexistent/strategy"));
  // In a file the strategy is wrapped in the grsequence keyword and closed by a semicolon, whereas
  // -s takes the braces alone.
  const std::string file = m.write_temp("grsequence { {x < 3}[*] ; {TRUE} };\n");
  EXPECT_EQ(0, m.run("compute_reachable_guided -i " + file)) << m.err();
  // Read as it comes: endless zeros and a directory are refused at once,
  // and a megabyte of blanks around the strategy is not held.
  EXPECT_NE(0, m.run("compute_reachable_guided -i /dev/zero"));
  // Checking the message as well as the status shows that the input was refused for its content.
  EXPECT_NE(m.err().find("is not a text"), std::string::npos);
  EXPECT_NE(0, m.run("compute_reachable_guided -i ."));
  // 1 << 20 is 1048576, so about a megabyte of blanks comes before the strategy and as many
  // newlines after it; both sides have to be skipped.
  const std::string padded =
      m.write_temp(std::string(1 << 20, ' ') + "grsequence { {x < 3}[*] ; {TRUE} };" + std::string(1 << 20, '\n'));
  EXPECT_EQ(0, m.run("compute_reachable_guided -i " + padded)) << m.err();
}

// The usage describes the strategy language the parser reads: the example it
// gives is accepted by both commands, and so is each form it names.
TEST(GuidedReachability, TheUsageExampleIsAStrategy) {
  for (const char* command : {"compute_reachable_guided", "check_invar_guided"}) {
    SCOPED_TRACE(command);
    EnginesShell m;
    ASSERT_TRUE(load(m));
    // Asking for help returns 1 and writes to the error stream, which is why the usage is read
    // from err().
    EXPECT_EQ(1, m.run(std::string(command) + " -h"));
    const std::string usage = m.err();
    const size_t at = usage.find("e.g. \"");
    ASSERT_NE(std::string::npos, at) << usage;
    // The opening quote is at + 5 and the closing one is searched from at + 6. The length includes
    // both, so the example keeps its quotes and the command line below adds none.
    const std::string example = usage.substr(at + 5, usage.find('"', at + 6) - at - 4);
    EXPECT_EQ(0, m.run(std::string(command) + " -s " + example)) << example << "\n" << m.err();
    // One strategy that combines alternatives, sequences, a leaf without inner braces, a counted
    // and an unbounded repetition, and a nested sequence under [*].
    for (const char* form : {"{ {x = 1} | {x = 2} ; x < 4[*2] ; {TRUE ; TRUE}[*] }"}) {
      EXPECT_EQ(0, m.run(std::string(command) + " -s \"" + form + "\"")) << form << "\n" << m.err();
    }
  }
}

// The lines of `out` that start with `head`.
std::vector<std::string> lines_starting(const std::string& out, const std::string& head) {
  std::vector<std::string> r;
  std::istringstream in(out);
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  // getline strips the newline, so the patterns below need not allow for one.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(head, 0) == 0) r.push_back(line);
  return r;
}

// The profiling lines: every field, in order, at levels 2 and 3; the counts
// they show are those of the sets the run holds: the last step of a fixpoint
// of the full relation adds nothing and holds all reachable states.
TEST(GuidedReachability, ProfilingLinesShowTheStepsSets) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("print_reachable_states")) << plain.err();
  std::smatch m;
  // The match results hold iterators into the searched string, so the line must live in a variable
  // that lasts until the count has been copied out.
  const std::string plain_line = reachable_line(plain.out());
  ASSERT_TRUE(std::regex_search(plain_line, m, std::regex("reachable states: ([0-9]+)"))) << plain_line;
  const std::string reachable = m[1];
  const std::string sizes = "states: [0-9]+; states_size: [0-9]+; frontier: [0-9]+; frontier_size: [0-9]+; ";
  const std::string t = "[0-9]+; ";
  // The head is plain text that selects lines and the shape is a regex that must fit them
  // completely, hence brackets are escaped only in the second.
  struct Case {
    const char* command;
    std::vector<std::pair<const char*, std::string>> shapes;  // head, regex of the whole line
  };
  // The two commands differ in which image is timed: with -c the img_efc field is a literal 0 and
  // img_ifc varies, without it the reverse. The second strategy takes a single restricted step,
  // which leaves work for the completion and so produces its lines.
  const Case cases[] = {
      {"check_invar_guided -c -s \"{ {TRUE}[*] }\"",
       {{"[GR] leaf_img_in: ", "\\[GR\\] leaf_img_in: " + sizes + "sere: TRUE"},
        {"[GR] leaf_img_out: ", "\\[GR\\] leaf_img_out: image: [0-9]+; image_size: [0-9]+; " + sizes + "sere: TRUE"},
        {"[GR] leaf_img_time: ", "\\[GR\\] leaf_img_time: all: " + t + "img_efc: 0; img_ifc: " + t + "frontier: " + t +
                                     "dag: " + t + "checking: " + t + "sere: TRUE"},
        {"[GR] GRLeaf_Stuttering_Getting_Time: ",
         "\\[GR\\] GRLeaf_Stuttering_Getting_Time: Get_mono: " + t + "Entailments: [0-9]+"},
        {"GRLeaf_GRNode_Building_Ifc_Time: ",
         "GRLeaf_GRNode_Building_Ifc_Time: All: " + t + "Split_Stuttering: " + t + "Bdd_Fsm_Ifc: " + t},
        {"[GR] GRLeaf_GRNode_Building_Time: ",
         "\\[GR\\] GRLeaf_GRNode_Building_Time: All: " + t + "Sexp_Fsm_Efc: " + t + "Bdd_Fsm_Efc: " + t},
        {"[GR] leaf_building_time: ", "\\[GR\\] leaf_building_time: all: " + t},
        {"[GR] computing leaf for sere ", "\\[GR\\] computing leaf for sere TRUE( \\.\\.\\.|: done)"}}},
      {"check_invar_guided -s \"{ {x < 3} }\"",
       {{"[GR] leaf_img_time: ", "\\[GR\\] leaf_img_time: all: " + t + "img_efc: " + t + "img_ifc: 0; frontier: " + t +
                                     "dag: " + t + "checking: " + t + "sere: x < 3"},
        {"[GR] completion_img_in: ", "\\[GR\\] completion_img_in: " + sizes + "step: [0-9]+"},
        {"[GR] completion_img_out: ",
         "\\[GR\\] completion_img_out: img: [0-9]+; img_size: [0-9]+; " + sizes + "step: [0-9]+"},
        {"[GR] completion_img_time: ", "\\[GR\\] completion_img_time: all: " + t + "img: " + t + "frontier: " + t +
                                           "dag: " + t + "checking: " + t + "step: [0-9]+"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EnginesShell s;
    ASSERT_TRUE(load(s));
    ASSERT_EQ(0, s.run("set verbose_level 3"));
    ASSERT_EQ(0, s.run(c.command)) << s.err();
    for (const auto& [head, shape] : c.shapes) {
      const auto lines = lines_starting(s.out(), head);
      // Without this check the loop over the lines would pass for a head that was not printed at
      // all.
      EXPECT_FALSE(lines.empty()) << head << "\n" << s.out();
      for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, std::regex(shape))) << line;
    }
  }
  // The fixpoint's last step: nothing new, every reachable state reached.
  EnginesShell s;
  ASSERT_TRUE(load(s));
  ASSERT_EQ(0, s.run("set verbose_level 3"));
  ASSERT_EQ(0, s.run("compute_reachable_guided -s \"{ {TRUE}[*] }\"")) << s.err();
  const auto outs = lines_starting(s.out(), "[GR] leaf_img_out: ");
  ASSERT_FALSE(outs.empty());
  // The separators on both sides matter: the trailing one keeps a count such as 48 from matching
  // 480, and the leading one ties the match to the states field.
  EXPECT_NE(std::string::npos, outs.back().find("; states: " + reachable + "; ")) << outs.back();
  EXPECT_NE(std::string::npos, outs.back().find("; frontier: 0; ")) << outs.back();
  // The completion then runs one round from everything: its image adds none
  // and the steps count from 0.
  const auto rounds = lines_starting(s.out(), "[GR] completion_img_out: ");
  ASSERT_EQ(1u, rounds.size()) << s.out();
  // A frontier of 0 states still has size 1, because the empty set is a BDD made of a single
  // constant node.
  EXPECT_NE(std::string::npos, rounds[0].find("; frontier: 0; frontier_size: 1; step: 0")) << rounds[0];
  // Level 2 keeps the timing lines only.
  EnginesShell quiet;
  ASSERT_TRUE(load(quiet));
  ASSERT_EQ(0, quiet.run("set verbose_level 2"));
  ASSERT_EQ(0, quiet.run("compute_reachable_guided -s \"{ {TRUE}[*] }\"")) << quiet.err();
  EXPECT_FALSE(lines_starting(quiet.out(), "[GR] leaf_img_time: ").empty());
  EXPECT_FALSE(lines_starting(quiet.out(), "[GR] completion_img_time: ").empty());
  EXPECT_TRUE(lines_starting(quiet.out(), "[GR] leaf_img_in: ").empty());
  EXPECT_TRUE(lines_starting(quiet.out(), "[GR] completion_img_out: ").empty());
}

// Captures what a printer writes by giving it a stream manager of its own over a temporary file,
// then reads the file back.
std::string printed(void (*print)(gr::GRDagNode*, bool, StreamMgr*), gr::GRDagNode* start) {
  StreamMgr* streams = StreamMgr_create();
  std::FILE* file = std::tmpfile();
  StreamMgr_set_output_stream(streams, file);
  print(start, true, streams);
  // C requires a flush or a repositioning when a stream changes from writing to reading; the
  // rewind also brings the read back to the first byte.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  StreamMgr_release_output_stream(streams);
  // The manager gets stdout back before it is destroyed, so it no longer refers to the temporary
  // file, which this function opened and closes itself.
  StreamMgr_set_output_stream(streams, stdout);
  StreamMgr_destroy(streams);
  std::fclose(file);
  return text;
}

// A chain a -> b -> c walked from its middle: numbered in visiting order
// (b 1, then a 2 over b's inbound, then c 3 over its outbound), each node
// printed once after its neighbours.
TEST(GuidedReachability, TraceGraphPrintersNumberInVisitingOrder) {
  gr::GRDagNode a, b, c;
  b.leaf = c.leaf = true;
  // Only inbound links are added, front to back, and the depths expected below grow by one per
  // link.
  gr::GRDagNode_add_inbound(&b, &a);
  gr::GRDagNode_add_inbound(&c, &b);
  EXPECT_EQ(1, b.depth);
  EXPECT_EQ(2, c.depth);
  EXPECT_EQ(
      "[GR] printing inbounds for node 2\n\t\n"
      "[GR] printing inbounds for node 3\n\t1 \n"
      "[GR] printing inbounds for node 1\n\t2 \n",
      printed(gr::GRDagNode_print_inbounds, &b));
  // The outbound lists are filled although only add_inbound was called, so that call must record
  // both directions. The numbers start from 1 again, so the first walk must leave no marks that
  // the second would see.
  EXPECT_EQ(
      "[GR] printing outbounds for node 2\n\t1 \n"
      "[GR] printing outbounds for node 3\n\t\n"
      "[GR] printing outbounds for node 1\n\t3 \n",
      printed(gr::GRDagNode_print_outbounds, &b));
}

}  // namespace
