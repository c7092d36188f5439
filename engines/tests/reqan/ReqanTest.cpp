// Requirements analysis: consistency, assertion and possibility on a small
// requirement set with known answers, through every engine that applies;
// witnesses and counterexamples replay on the model; type mixing and the
// command's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/tests/EnginesShell.h"

namespace {

// No constraint: the variables move freely, so the answers are those of the
// requirements' logic. Database order: CTL, LTL, then invariants.
const char* kModel = R"(MODULE main
VAR req : boolean; ack : boolean; busy : boolean;
SPEC NAME c0 := AG (ack -> busy)
LTLSPEC NAME l0 := G (req -> F ack)
LTLSPEC NAME l1 := F (req & ack)
LTLSPEC NAME l2 := F req
INVARSPEC NAME r0 := ack -> busy
INVARSPEC NAME r1 := busy -> !req
INVARSPEC NAME a0 := ack -> !req
INVARSPEC NAME a1 := req -> ack
INVARSPEC NAME x0 := req & !busy
INVARSPEC NAME x1 := busy
)";
// Indexes: c0 0, l0 1, l1 2, l2 3, r0 4, r1 5, a0 6, a1 7, x0 8, x1 9.

struct Case {
  const char* args;
  const char* answer;  // the ReqAn line up to the trace number
};

// Requirements r0, r1 imply a0 but not a1; with x0 and x1 they clash; the
// possibility F (req & ack) contradicts them, F req does not.
const Case kCases[] = {
    {"reqan_check_consistency -r 4:5", "ReqAn: given requisites are consistent\n"},
    {"reqan_check_consistency -r 4:5:8:9", "ReqAn: given requisites are NOT consistent\n"},
    {"reqan_check_assertion -r 4:5 -p 6", "ReqAn: assertion holds\n"},
    {"reqan_check_assertion -r 4:5 -p 7", "ReqAn: assertion does not hold, and trace "},
    {"reqan_check_assertion -p 6", "ReqAn: assertion does not hold, and trace "},
    {"reqan_check_possibility -r 4:5 -p 8", "ReqAn: possibility exists, and trace "},
    {"reqan_check_possibility -r 4:5:9 -p 8", "ReqAn: possibility does not exist\n"},
};

// LTL requirements and possibilities (invariants wrapped in G).
const Case kLtlCases[] = {
    {"reqan_check_possibility -r 4:5 -p 2", "ReqAn: possibility does not exist\n"},
    {"reqan_check_possibility -r 1:4:5 -p 3", "ReqAn: possibility exists, and trace "},
    {"reqan_check_assertion -r 1:4:5 -p 2", "ReqAn: assertion does not hold, and trace "},
};

struct EngineCase {
  const char* engine;
  const char* setup;
  bool ltl;           // answers the LTL cases
  bool proves_ltl;    // proves LTL properties (answers "does not exist")
};

const EngineCase kEngines[] = {
    {"bdd", "", true, true},
    {"sat", "go_bmc", true, false},
    {"qsol", "go_qsol", true, false},
    {"ic3", "go_qsol", true, true},
};

int trace_number(const std::string& out) {
  const size_t at = out.find(", and trace ");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 12));
}

TEST(Reqan, KnownAnswersThroughEveryEngine) {
  for (const EngineCase& e : kEngines) {
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    if (e.ltl) {
      for (const Case& c : kLtlCases) {
        if (e.proves_ltl || std::string(c.answer).find("does not exist") == std::string::npos) cases.push_back(c);
      }
    }
    for (const Case& c : cases) {
      EnginesShell m;
      ASSERT_TRUE(m.build_model(kModel));
      if (*e.setup != '\0') {
        ASSERT_EQ(0, m.run(e.setup)) << m.err();
      }
      const std::string line = std::string(c.args) + " -e " + e.engine;
      ASSERT_EQ(0, m.run(line)) << line << "\n" << m.err();
      const std::string out = m.out();
      EXPECT_NE(std::string::npos, out.find(c.answer)) << line << "\n" << out << m.err();
      const int trace = trace_number(out);
      if (trace > 0) {
        ASSERT_EQ(0, m.run("execute_traces " + std::to_string(trace))) << line << m.err();
        EXPECT_NE(std::string::npos, m.out().find("completed successfully")) << line << m.out() << m.err();
      }
    }
  }
}

TEST(Reqan, LanguageOnlyIgnoresTheModelsConstraints) {
  const char* constrained = R"(MODULE main
VAR req : boolean; busy : boolean;
INVAR !req
INVARSPEC NAME p := req
)";
  EnginesShell m;
  ASSERT_TRUE(m.build_model(constrained));
  ASSERT_EQ(0, m.run("reqan_check_possibility -p 0 -e bdd")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: possibility does not exist\n")) << m.out();
  ASSERT_EQ(0, m.run("reqan_check_possibility -p 0 -e bdd -i")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: possibility exists, and trace ")) << m.out();
}

// CTL requirements with an invariant assertion: the invariant becomes AG.
TEST(Reqan, CtlWithInvariantsOnTheBddEngine) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel));
  ASSERT_EQ(0, m.run("reqan_check_assertion -r 0:5 -p 6 -e bdd")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("AG")) << m.out();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: assertion holds\n")) << m.out();
}

TEST(Reqan, RefusalsAndTypeMixing) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel));
  ASSERT_EQ(0, m.run("go_bmc")) << m.err();
  struct Refusal {
    const char* line;
    const char* err;
  };
  for (const Refusal& r : std::vector<Refusal>{
           {"reqan_check_consistency -r 0:1 -e bdd", "LTL/PSL can occur only with other LTL/PSL/INVAR properties"},
           {"reqan_check_consistency -r 1:0 -e bdd", "CTL can occur only with other CTL or INVAR properties"},
           {"reqan_check_consistency -r 0:4 -e sat", "CTL properties can be checked only with BDD engine\n"},
           {"reqan_check_assertion -r 4 -p 0 -e sat", "CTL properties can be checked only with BDD engine\n"},
           {"reqan_check_consistency -r 4 -e foo", "Invalid engine 'foo'\n"},
           {"reqan_check_consistency -r 4 -e kzeno", "Error: t option is mandatory with kzeno algorithm\n"},
           {"reqan_check_consistency -e bdd", "At least one property has to be selected\n"},
           {"reqan_check_assertion -r 4 -e bdd", "usage: reqan_check_assertion"},
           {"reqan_check_assertion -r 4 -p 99 -e bdd", "Invalid property index \"99\""},
           {"reqan_check_consistency -r 4 -e qsol", "go_qsol"},
       }) {
    EXPECT_NE(0, m.run(r.line)) << r.line;
    EXPECT_NE(std::string::npos, m.err().find(r.err)) << r.line << "\n" << m.err();
  }
  ASSERT_EQ(0, m.run("reqan_check_consistency -r 4 -e bdd -t time")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("Warning: t option ignored with algorithm different from kzeno\n"));
}

TEST(Reqan, InfiniteDomainsNeedTheSmtEngines) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
VAR x : integer;
ASSIGN init(x) := 0; next(x) := x + 1;
INVARSPEC NAME pos := x >= 0
INVARSPEC NAME big := x < 5
)"));
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  EXPECT_NE(0, m.run("reqan_check_consistency -r 0 -e bdd"));
  EXPECT_NE(std::string::npos, m.err().find("Infinite domain cannot be dealt by sat or bdd engine.\n")) << m.err();
  ASSERT_EQ(0, m.run("reqan_check_assertion -p 0 -e ic3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: assertion holds\n")) << m.out();
  ASSERT_EQ(0, m.run("reqan_check_assertion -r 0 -p 1 -e qsol")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: assertion does not hold, and trace ")) << m.out();
}

// LTL questions on the ic3 engine go to K-liveness: a proof on an
// infinite-state model, and "cannot say" (K bounded by bmc_length) where
// no lasso can refute.
TEST(Reqan, LtlQuestionsOnTheIc3EngineOfInfiniteModels) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
VAR x : integer;
ASSIGN init(x) := 0; next(x) := x + 1;
LTLSPEC NAME grows := F x > 3
LTLSPEC NAME stays := G x < 3
INVARSPEC NAME pos := x >= 0
)"));
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  ASSERT_EQ(0, m.run("set bmc_length 3"));
  ASSERT_EQ(0, m.run("reqan_check_assertion -r 0 -p 2 -e ic3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: assertion holds\n")) << m.out();
  ASSERT_EQ(0, m.run("reqan_check_assertion -r 0 -p 1 -e ic3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: cannot say if assertion holds")) << m.out();
}

// The kzeno engine answers LTL questions on the time-divergent runs only:
// with every run Zeno ("s" never comes, the clock bounded by 5) the
// assertion F s holds; where time may run on it does not. The time variable
// must be a declared state variable.
TEST(Reqan, KzenoEngineChecksTimeDivergentRuns) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
VAR t : real; s : boolean;
INIT t = 0 & !s
INVAR t <= 5
TRANS next(t) >= t
TRANS next(s) = s
LTLSPEC NAME fs := F s
LTLSPEC NAME gs := G !s
)"));
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  ASSERT_EQ(0, m.run("reqan_check_assertion -p 0 -e kzeno -t t")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: assertion holds\n")) << m.out();
  ASSERT_EQ(0, m.run("reqan_check_consistency -r 1 -e kzeno -t t")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: given requisites are NOT consistent\n")) << m.out();
  EXPECT_NE(0, m.run("reqan_check_consistency -r 1 -e kzeno -t nope"));
  EXPECT_NE(std::string::npos, m.out().find("ReqAn: an error occurred\n")) << m.out();
  EXPECT_NE(std::string::npos, m.err().find("Error: time variable nope is not declared.\n")) << m.err();

  EnginesShell d;
  ASSERT_TRUE(d.read_model(R"(MODULE main
IVAR tick : boolean;
VAR t : real; c : real; s : boolean;
INIT t = 0 & c = 0 & !s
TRANS next(t) >= t
TRANS tick -> next(c) = 0 & next(t) = t + 1
TRANS !tick -> next(c) - c = next(t) - t
TRANS s -> next(s)
INVAR c <= 2
LTLSPEC NAME fs := F s
)"));
  ASSERT_EQ(0, d.run("go_qsol")) << d.err();
  ASSERT_EQ(0, d.run("reqan_check_assertion -p 0 -e kzeno -t t")) << d.err();
  EXPECT_NE(std::string::npos, d.out().find("ReqAn: assertion does not hold, and trace ")) << d.out();
}

}  // namespace
