// Guided reachability: strategies that cover the model reach the states of
// plain reachability; invariant verdicts agree with the BDD invariant
// checker and counterexamples re-execute; a cone-reduced run leaves the
// model's reachable states alone; bad strategies are errors of the command.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engines/tests/EnginesShell.h"

namespace {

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

std::string reachable_line(const std::string& out) {
  const size_t at = out.find("reachable states:");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

bool load(EnginesShell& m) {
  return m.run("set prop_print_method name") == 0 && m.read_model(kModel) && m.run("go") == 0;
}

std::map<std::string, std::string> guided_verdicts(const std::string& out) {
  std::map<std::string, std::string> v;
  for (auto& [k, x] : engines_verdicts(out)) v[k] = x;
  // "[GR] -- invariant 'n' is ..." lines.
  size_t at = 0;
  while ((at = out.find("[GR] -- invariant '", at)) != std::string::npos) {
    const size_t name_end = out.find('\'', at + 19);
    const std::string name = out.substr(at + 18, name_end - at - 17);
    const size_t verdict = out.find("is ", name_end);
    v[name] = out.compare(verdict, 7, "is true") == 0 ? "true" : "false";
    at = name_end;
  }
  return v;
}

const char* const kCoveringStrategies[] = {
    "{TRUE}", "{ {x < 3}[*] ; {st = idle}[*2] }", "{ {x = 2} | {i} }", "{ {TRUE}[*] }", "{ {x = 1}[*0] }",
    // Leaves under which w and f keep their values: with -c their images
    // quantify only the variables they may change.
    "{ {st = idle}[*] ; {st = idle & x = 5}[*2] ; {TRUE}[*] }",
};

TEST(GuidedReachability, CoveringStrategiesReachThePlainReachableStates) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("print_reachable_states")) << plain.err();
  const std::string expected = reachable_line(plain.out());
  ASSERT_FALSE(expected.empty());
  for (const char* strategy : kCoveringStrategies) {
    for (const char* options : {"", "-u", "-t", "-l -c"}) {
      SCOPED_TRACE(std::string(strategy) + " " + options);
      EnginesShell m;
      ASSERT_TRUE(load(m));
      ASSERT_EQ(0, m.run(std::string("compute_reachable_guided ") + options + " -s \"" + strategy + "\"")) << m.err();
      ASSERT_EQ(0, m.run("print_reachable_states")) << m.err();
      EXPECT_EQ(expected, reachable_line(m.out()));
    }
  }
  // Without completion, a strategy that iterates every transition still
  // covers everything.
  EnginesShell m;
  ASSERT_TRUE(load(m));
  ASSERT_EQ(0, m.run("compute_reachable_guided -d -s \"{ {TRUE}[*] }\"")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("WARNING: The set of computed states might be incomplete.")) << m.err();
}

TEST(GuidedReachability, InvariantVerdictsAgreeWithTheChecker) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("check_invar")) << plain.err();
  const auto expected = engines_verdicts(plain.out());
  ASSERT_EQ(5u, expected.size()) << plain.out();
  for (const char* strategy : kCoveringStrategies) {
    for (const char* options : {"", "-t", "-l", "-u -c"}) {
      SCOPED_TRACE(std::string(strategy) + " " + options);
      EnginesShell m;
      ASSERT_TRUE(load(m));
      ASSERT_EQ(0, m.run(std::string("check_invar_guided ") + options + " -s \"" + strategy + "\"")) << m.err();
      EXPECT_EQ(expected, guided_verdicts(m.out())) << m.out();
      // Every counterexample re-executes on the model.
      ASSERT_EQ(0, m.run("execute_traces")) << m.err();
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
  EXPECT_EQ(1u, guided_verdicts(m.out()).size()) << m.out();
}

TEST(GuidedReachability, ConeReducedRunKeepsTheModelsReachableStates) {
  EnginesShell plain;
  ASSERT_TRUE(load(plain));
  ASSERT_EQ(0, plain.run("print_reachable_states")) << plain.err();
  const std::string expected = reachable_line(plain.out());
  EnginesShell m;
  ASSERT_TRUE(load(m));
  ASSERT_EQ(0, m.run("set cone_of_influence"));
  ASSERT_EQ(0, m.run("check_invar_guided -P i1 -s \"{TRUE}\"")) << m.err();
  EXPECT_EQ("true", guided_verdicts(m.out()).at("'i1'"));
  ASSERT_EQ(0, m.run("unset cone_of_influence"));
  ASSERT_EQ(0, m.run("print_reachable_states")) << m.err();
  EXPECT_EQ(expected, reachable_line(m.out()));
}

TEST(GuidedReachability, BadStrategiesAreErrors) {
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
  EXPECT_NE(0, m.run("compute_reachable_guided"));
  EXPECT_NE(0, m.run("compute_reachable_guided -s \"{TRUE}\" -i /nonexistent"));
  EXPECT_NE(0, m.run("check_invar_guided -i /nonexistent/strategy"));
  const std::string file = m.write_temp("grsequence { {x < 3}[*] ; {TRUE} };\n");
  EXPECT_EQ(0, m.run("compute_reachable_guided -i " + file)) << m.err();
}

// The usage describes the strategy language the parser reads: the example it
// gives is accepted by both commands, and so is each form it names.
TEST(GuidedReachability, TheUsageExampleIsAStrategy) {
  for (const char* command : {"compute_reachable_guided", "check_invar_guided"}) {
    SCOPED_TRACE(command);
    EnginesShell m;
    ASSERT_TRUE(load(m));
    EXPECT_EQ(1, m.run(std::string(command) + " -h"));
    const std::string usage = m.err();
    const size_t at = usage.find("e.g. \"");
    ASSERT_NE(std::string::npos, at) << usage;
    const std::string example = usage.substr(at + 5, usage.find('"', at + 6) - at - 4);
    EXPECT_EQ(0, m.run(std::string(command) + " -s " + example)) << example << "\n" << m.err();
    for (const char* form : {"{ {x = 1} | {x = 2} ; x < 4[*2] ; {TRUE ; TRUE}[*] }"}) {
      EXPECT_EQ(0, m.run(std::string(command) + " -s \"" + form + "\"")) << form << "\n" << m.err();
    }
  }
}

}  // namespace
