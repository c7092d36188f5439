// Incremental cone-of-influence checking: the verdicts of the BDD, SAT and
// SMT pairs (and of mixed engines) against the plain BDD checks on a table
// of models, counterexamples re-executed on the whole model, the refinement
// messages, the refusals, and small circuits of the shared corpus; which
// traces are whole runs of the model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/icoimc/IcoiMc.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/tests/EnginesShell.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

struct ModelCase {
  const char* name;
  const char* model;
};

// Properties that read a small part of the model; lassos through variables
// outside the cone that cycle with their own period; fairness; inputs.
const ModelCase kModels[] = {
    {"chain", R"(MODULE main
VAR a : boolean; b : boolean; c : 0..7; d : 0..7;
ASSIGN init(a) := FALSE; next(a) := !a;
  init(b) := FALSE; next(b) := a;
  init(c) := 0; next(c) := case c < 5 : c + 1; TRUE : 0; esac;
  init(d) := 0; next(d) := case b & d < 7 : d + 1; TRUE : d; esac;
INVARSPEC c < 6
INVARSPEC c < 5
INVARSPEC d < 7
INVARSPEC !(a & b)
LTLSPEC G F a
LTLSPEC G (c = 5 -> X c = 0)
LTLSPEC F G d < 3
LTLSPEC G (b -> F d = 7)
)"},
    {"guarded", R"(MODULE main
VAR req : boolean; ack : boolean; x : 0..3; noise : 0..15;
IVAR go : boolean;
ASSIGN init(req) := FALSE; next(req) := go;
  init(ack) := FALSE; next(ack) := req & x = 3;
  init(x) := 0; next(x) := case req & x < 3 : x + 1; !req : 0; TRUE : x; esac;
  init(noise) := 0; next(noise) := (noise + 1) mod 16;
INVARSPEC !(ack & x < 3)
INVARSPEC !ack
INVARSPEC noise != 9 | x < 3
LTLSPEC G (ack -> req)
LTLSPEC G F ack
)"},
    // Timed mutual exclusion: two processes with clocks 0..3, a frozen
    // delay 0..1 and a scheduler input; waiting as long as the delay lets
    // both enter (the first invariant fails), the others hold.
    {"timed_mutex", R"(MODULE proc(id, turn, move, delay)
VAR pc : {idle, set, waiting, cs}; x : 0..3;
ASSIGN init(pc) := idle; init(x) := 0;
  next(pc) := case
    move != id : pc;
    pc = idle & turn = 0 : set;
    pc = set & x <= delay : waiting;
    pc = waiting & x >= delay & turn = id : cs;
    pc = waiting & x >= delay & turn != id : idle;
    pc = cs : idle;
    TRUE : pc;
  esac;
  next(x) := case move = id & next(pc) != pc : 0; move = 0 & x < 3 : x + 1; TRUE : x; esac;
MODULE main
IVAR move : 0..2;
FROZENVAR delay : 0..1;
VAR turn : 0..2; p1 : proc(1, turn, move, delay); p2 : proc(2, turn, move, delay);
ASSIGN init(turn) := 0;
  next(turn) := case
    move = 1 & p1.pc = set & next(p1.pc) = waiting : 1;
    move = 2 & p2.pc = set & next(p2.pc) = waiting : 2;
    move = 1 & p1.pc = cs : 0;
    move = 2 & p2.pc = cs : 0;
    TRUE : turn;
  esac;
INVARSPEC !(p1.pc = cs & p2.pc = cs)
INVARSPEC p1.x <= 3
INVARSPEC !(p1.pc = waiting & p2.pc = waiting & turn = 0)
)"},
    // The same protocol with the clocks advanced by a TRANS: the cone of
    // depth 0 keeps that TRANS, which carries the clocks (outside the cone's
    // variables) from step to step. Judging simple paths on the cone's
    // variables alone, the SAT and SMT inductions proved the violated
    // invariant.
    {"timed_mutex_trans", R"(MODULE proc(id, turn)
DEFINE delay := 1;
IVAR go : boolean;
VAR pc : {idle, set, waiting, cs}; x : 0..3;
ASSIGN init(pc) := idle;
  next(pc) := case
    pc = idle & turn = 0 : (go ? idle : set);
    pc = set & x <= delay : (go ? set : waiting);
    pc = set : waiting;
    pc = waiting & x > delay & turn = id : cs;
    pc = waiting & x > delay & turn != id : idle;
    pc = cs : (go ? cs : idle);
    TRUE : pc;
  esac;
INIT x = 0
TRANS next(x) = case next(pc) != pc : 0; x = 3 : 3; TRUE : x + 1; esac
MODULE main
VAR turn : 0..2; p1 : proc(1, turn); p2 : proc(2, turn);
ASSIGN init(turn) := 0;
  next(turn) := case
    p1.pc = set & next(p1.pc) = waiting : 1;
    p2.pc = set & next(p2.pc) = waiting : 2;
    p1.pc = cs & next(p1.pc) = idle : 0;
    p2.pc = cs & next(p2.pc) = idle : 0;
    TRUE : turn;
  esac;
INVARSPEC !(p1.pc = cs & p2.pc = cs)
INVARSPEC !(p1.pc = waiting & p2.pc = waiting & turn = 0)
)"},
    {"fair", R"(MODULE main
VAR s : {idle, busy, done}; t : boolean; k : 0..5;
ASSIGN init(s) := idle;
  next(s) := case s = idle : {idle, busy}; s = busy : done; TRUE : idle; esac;
  init(k) := 0; next(k) := case k < 5 : k + 1; TRUE : 0; esac;
  next(t) := !t;
JUSTICE s = busy
LTLSPEC G F s = done
LTLSPEC F G s = idle
INVARSPEC s != done | k >= 0
)"},
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// "-- Property P is V" lines keyed by P, and the trace number printed after
// each false one.
struct IncResult {
  Verdicts verdicts;
  std::map<std::string, int> traces;
};

IncResult inc_results(const std::string& out) {
  IncResult r;
  std::string pending;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("-- Property ", 0) == 0) {
      const Verdicts v = engines_verdicts(line);
      for (const auto& [key, verdict] : v) {
        std::string k = key.substr(std::string("Property ").size());
        while (!k.empty() && k.front() == ' ') k.erase(k.begin());
        r.verdicts[k] = verdict;
        pending = verdict == "false" ? k : "";
      }
    } else if (!pending.empty() && line.find("-> State: ") != std::string::npos) {
      const size_t from = line.find("-> State: ") + 10;
      r.traces[pending] = std::stoi(line.substr(from, line.find('.', from) - from));
      pending.clear();
    }
  }
  return r;
}

// The plain BDD verdicts, keyed by property; LTL ones keyed in *ltl too.
Verdicts plain_verdicts(const std::string& model, Verdicts* ltl) {
  EnginesShell m;
  EXPECT_TRUE(m.build_model(model));
  EXPECT_EQ(0, m.run("check_invar")) << m.err();
  Verdicts v = engines_verdicts(m.out());
  EXPECT_EQ(0, m.run("check_ltlspec")) << m.err();
  *ltl = engines_verdicts(m.out());
  for (const auto& [k, verdict] : *ltl) v[k] = verdict;
  return v;
}

struct EngineRun {
  const char* label;
  const char* setup;
  const char* invar;
  const char* ltl;
  bool proves_ltl;  // the engine proves true LTL properties
};

const EngineRun kRuns[] = {
    {"bdd", "", "check_invar_inc_coi_bdd", "check_ltlspec_inc_coi_bdd", true},
    {"bdd-incremental", "", "check_invar_inc_coi -I", "check_ltlspec_inc_coi -I", true},
    {"sat", "go_bmc", "check_invar_inc_coi_bmc -k 25", "check_ltlspec_inc_coi_bmc -k 25", true},
    {"smt", "go_qsol", "qsol_check_invar_inc_coi -k 25", "qsol_check_ltlspec_inc_coi -k 25", false},
    {"smt-verify-bdd-execute", "go_qsol", "check_invar_inc_coi -v smt -e bdd -k 25",
     "check_ltlspec_inc_coi -v smt -e bdd -k 25", false},
    {"bdd-verify-sat-execute", "go_bmc", "check_invar_inc_coi -v bdd -e sat", "check_ltlspec_inc_coi -v bdd -e sat",
     true},
};

TEST(IcoiMcCommands, VerdictsAgreeWithThePlainChecksAndCounterexamplesReplay) {
  for (const ModelCase& mc : kModels) {
    Verdicts ltl_props;
    const Verdicts plain = plain_verdicts(mc.model, &ltl_props);
    ASSERT_FALSE(plain.empty()) << mc.name;
    for (const EngineRun& run : kRuns) {
      EnginesShell m;
      ASSERT_TRUE(m.build_model(mc.model)) << mc.name;
      if (*run.setup != '\0') {
        ASSERT_EQ(0, m.run(run.setup)) << m.err();
      }
      ASSERT_EQ(0, m.run(run.invar)) << mc.name << " " << run.label << m.err();
      std::string out = m.out();
      ASSERT_EQ(0, m.run(run.ltl)) << mc.name << " " << run.label << m.err();
      out += m.out();
      const IncResult got = inc_results(out);
      for (const auto& [prop, verdict] : plain) {
        const std::string where = std::string(mc.name) + " " + run.label + " " + prop;
        auto found = got.verdicts.find(prop);
        const bool ltl = ltl_props.count(prop) != 0;
        if (verdict == "true" && ltl && !run.proves_ltl) {
          EXPECT_TRUE(found == got.verdicts.end()) << where << "\n" << out;
          continue;
        }
        ASSERT_TRUE(found != got.verdicts.end()) << where << "\n" << out;
        EXPECT_EQ(verdict, found->second) << where << "\n" << out;
        if (verdict != "false") continue;
        ASSERT_TRUE(got.traces.count(prop)) << where << "\n" << out;
        ASSERT_EQ(0, m.run("execute_traces " + std::to_string(got.traces.at(prop)))) << where << m.err();
        EXPECT_NE(std::string::npos, m.out().find("completed successfully")) << where << m.out() << m.err();
      }
    }
  }
}

// Unbounded integers and reals: invariants proved by induction, violations
// of invariants and of safety LTL properties found on finite paths; a
// liveness property that holds stays undecided.
TEST(IcoiMcCommands, SmtEngineOnInfiniteDomains) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(R"(MODULE main
VAR x : integer; y : integer; z : real;
ASSIGN init(x) := 0; next(x) := x + 1;
  init(y) := 0; next(y) := case x > 3 : y + 2; TRUE : y; esac;
  init(z) := 0; next(z) := z + 1/2;
INVARSPEC y < 5
INVARSPEC y >= 0
INVARSPEC x >= 0 & z >= 0
LTLSPEC G (y < 3)
LTLSPEC F y > 100
)")) << m.err();
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  ASSERT_EQ(0, m.run("qsol_check_invar_inc_coi -k 10")) << m.err();
  std::string out = m.out();
  ASSERT_EQ(0, m.run("qsol_check_ltlspec_inc_coi -k 10")) << m.err();
  out += m.out();
  const IncResult got = inc_results(out);
  EXPECT_EQ((Verdicts{{"y < 5", "false"}, {"y >= 0", "true"}, {"(x >= 0 & z >= 0)", "true"}, {"G y < 3", "false"}}),
            got.verdicts)
      << out;
  for (const auto& [prop, trace] : got.traces) {
    ASSERT_EQ(0, m.run("execute_traces -e smt " + std::to_string(trace))) << prop << m.err();
    EXPECT_NE(std::string::npos, m.out().find("completed succesfully")) << prop << m.out() << m.err();
  }
}

// A counterexample to an LTL property is a lasso of the model: a path into
// a state without successors (here x = 1 leads to the state the INVAR
// forbids; the second model has no infinite path at all) refutes nothing.
// The verdicts are the BDD checker's; an LTL property the bounded engine
// cannot prove stays undecided.
TEST(IcoiMcCommands, SmtLtlCounterexamplesAreLassosOfTheModel) {
  const ModelCase models[] = {
      {"deadlock-after-two-steps", R"(MODULE main
VAR x : 0..4;
ASSIGN init(x) := 0;
  next(x) := case x = 0 : {1, 2}; x = 1 : 3; x = 3 : 4; TRUE : x; esac;
INVAR x != 4
LTLSPEC G x != 1
LTLSPEC F x = 1
LTLSPEC G x = 0
)"},
      {"no-infinite-path", R"(MODULE main
VAR a : boolean; b : boolean;
ASSIGN next(a) := TRUE;
INVAR !a | b
INVAR !b
LTLSPEC a
)"},
  };
  for (const ModelCase& mc : models) {
    Verdicts ltl;
    const Verdicts plain = plain_verdicts(mc.model, &ltl);
    EnginesShell m;
    ASSERT_TRUE(m.build_model(mc.model)) << mc.name;
    ASSERT_EQ(0, m.run("go_qsol")) << m.err();
    ASSERT_EQ(0, m.run("qsol_check_ltlspec_inc_coi -k 6")) << m.err();
    const std::string out = m.out();
    const IncResult got = inc_results(out);
    for (const auto& [prop, verdict] : ltl) {
      auto found = got.verdicts.find(prop);
      if (verdict == "true") {
        EXPECT_TRUE(found == got.verdicts.end()) << mc.name << " " << prop << "\n" << out;
        continue;
      }
      ASSERT_TRUE(found != got.verdicts.end()) << mc.name << " " << prop << "\n" << out;
      EXPECT_EQ("false", found->second) << mc.name << " " << prop;
      ASSERT_EQ(0, m.run("execute_traces -e smt " + std::to_string(got.traces.at(prop)))) << m.err();
      EXPECT_NE(std::string::npos, m.out().find("completed succesfully")) << prop << m.out() << m.err();
    }
    EXPECT_EQ(std::string::npos, m.err().find("trace has no transitions")) << mc.name << m.err();
  }
}

// A counterexample over the cone of depth 0 that the whole model cannot
// follow is spurious; the depth grows until it replays.
TEST(IcoiMcCommands, SpuriousCounterexamplesGrowTheCone) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -p \"d < 7\"")) << m.err();
  const std::string out = m.out();
  EXPECT_NE(std::string::npos, out.find("-- Using COI(0) variables\n")) << out;
  EXPECT_NE(std::string::npos, out.find("-- Counterexample is SPURIOUS at bound 0\n")) << out;
  EXPECT_NE(std::string::npos, out.find("-- Using COI(2) variables\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Incremental COI counter-example")) << out;
  EXPECT_NE(std::string::npos, out.find(" is false\n-- as demonstrated by the following execution sequence\n")) << out;
}

// A chain v0 <- v1 <- ... <- v(n-1): each counter steps while its
// neighbour is past a threshold, the last one is constant, stepping or
// free. The cone of v0 at depth 0 leaves v1 free, so its counterexamples
// are often spurious while the property holds on the whole model.
std::string chain_model(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n = pick(2, 4);
  std::string m = "MODULE main\nVAR";
  for (int i = 0; i < n; ++i) m += " v" + std::to_string(i) + " : 0..3;";
  m += "\nASSIGN\n";
  for (int i = 0; i + 1 < n; ++i) {
    const std::string v = "v" + std::to_string(i);
    m += "  init(" + v + ") := 0; next(" + v + ") := case v" + std::to_string(i + 1) +
         " >= " + std::to_string(pick(1, 3)) + " & " + v + " < 3 : " + v + " + 1; TRUE : " + v + "; esac;\n";
  }
  const std::string last = "v" + std::to_string(n - 1);
  const int init = pick(0, 3);
  switch (pick(0, 2)) {
    case 0: m += "  init(" + last + ") := " + std::to_string(init) + "; next(" + last + ") := " + last + ";\n"; break;
    case 1:
      m += "  init(" + last + ") := " + std::to_string(init) + "; next(" + last + ") := (" + last + " + 1) mod 4;\n";
      break;
    default: m += "  init(" + last + ") := " + std::to_string(init) + ";\n"; break;
  }
  const std::string bound = std::to_string(pick(1, 3));
  m += "INVARSPEC v0 < " + bound + "\nLTLSPEC G v0 < " + bound + "\n";
  return m;
}

// Lines that read as a verdict: "... is true" or "... is false" at the end.
std::vector<std::string> verdict_lines(const std::string& out) {
  std::vector<std::string> found;
  for (std::string line : split_lines(out)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const auto ends = [&](const std::string& tail) {
      return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(" is true") || ends(" is false")) found.push_back(line);
  }
  return found;
}

// A verdict is printed once, when it is final: the engines' own reports on a
// cone (the SAT engines printed "-- invariant ... is false" with a trace for
// a counterexample then found spurious, before "-- Property ... is true")
// are not shown. Random chains on every engine pair, against the plain BDD
// checks.
TEST(IcoiMcCommands, AVerdictIsPrintedOnceWhenFinal) {
  std::mt19937 rng(20261231);
  int spurious = 0;
  for (int draw = 0; draw < 12; ++draw) {
    const std::string model = chain_model(rng);
    Verdicts ltl_props;
    const Verdicts plain = plain_verdicts(model, &ltl_props);
    ASSERT_EQ(2u, plain.size()) << model;
    for (const EngineRun& run : kRuns) {
      for (const char* command : {run.invar, run.ltl}) {
        EnginesShell m;
        ASSERT_TRUE(m.build_model(model));
        if (*run.setup != '\0') {
          ASSERT_EQ(0, m.run(run.setup)) << m.err();
        }
        ASSERT_EQ(0, m.run(command)) << command << m.err();
        const std::string out = m.out();
        if (out.find("SPURIOUS") != std::string::npos) ++spurious;
        const IncResult got = inc_results(out);
        const std::vector<std::string> lines = verdict_lines(out);
        const std::string where = std::string(run.label) + " " + command + "\n" + model + "\n" + out;
        if (got.verdicts.empty()) {
          EXPECT_TRUE(lines.empty()) << where;
          continue;
        }
        ASSERT_EQ(1u, got.verdicts.size()) << where;
        ASSERT_EQ(1u, lines.size()) << where;
        EXPECT_EQ(plain.at(got.verdicts.begin()->first), got.verdicts.begin()->second) << where;
      }
    }
  }
  EXPECT_GT(spurious, 0);  // the draws reach the road the fault was on
}

// The SAT engine refuses compassion with an error that ends the command;
// the cone's temporary layer and FSMs must go with it, or the next check
// meets them (it crashed).
TEST(IcoiMcCommands, AnEngineErrorLeavesTheNextCheckWorking) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(R"(MODULE main
VAR b : boolean; c : boolean;
ASSIGN init(c) := FALSE; next(c) := !c;
COMPASSION (b, c)
LTLSPEC G F c
LTLSPEC F b
)"));
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(0, m.run("check_ltlspec_inc_coi -v sat -n " + std::to_string(round)));
    EXPECT_NE(std::string::npos, m.err().find("Compassion not handled")) << m.err();
  }
  ASSERT_EQ(0, m.run("check_ltlspec_inc_coi -n 0")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find(" is true\n")) << m.out();
}

TEST(IcoiMcCommands, IncrementalExecutionReportsEachDepth) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  ASSERT_EQ(0, m.run("check_invar_inc_coi -I -p \"c < 5\"")) << m.err();
  const std::string out = m.out();
  EXPECT_NE(std::string::npos, out.find("-- Trace executes @ bound 1\n")) << out;
  EXPECT_NE(std::string::npos, out.find("-- Reached fixpoint ")) << out;
  EXPECT_NE(std::string::npos, out.find(" is false\n")) << out;
}

// A property decided before, by these commands or by another engine, is not
// checked again; its verdict is printed (it used to print nothing).
TEST(IcoiMcCommands, CheckedPropertiesAreLeftAloneButTheirVerdictIsSaid) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -p \"c < 6\"")) << m.err();
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -n 4")) << m.err();  // the same property, now true
  EXPECT_NE(std::string::npos, m.out().find("is true")) << m.out();
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -n 4")) << m.err();
  EXPECT_EQ("-- Property c < 6  is true\n", m.out());
  ASSERT_EQ(0, m.run("check_invar -n 5")) << m.err();  // c < 5: false
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  m.mark();
  for (const char* command : {"qsol_check_invar_inc_coi -n 5", "check_invar_inc_coi -n 5"}) {
    ASSERT_EQ(0, m.run(command)) << m.err();
    EXPECT_EQ("-- Property c < 5  is false\n", m.out()) << command;
  }
}

TEST(IcoiMcCommands, CounterexamplesOffLeaveThePropertyUnchecked) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  ASSERT_EQ(0, m.run("unset counter_examples"));
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -p \"c < 5\"")) << m.err();
  EXPECT_NE(std::string::npos,
            m.out().find("WARNING: Property has been found false at COI(0), but counter-example generation is "
                         "disabled.\n-- Cannot verify the property at COI(0)\n"))
      << m.out();
}

TEST(IcoiMcCommands, RefusalsAndWarnings) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  struct Case {
    const char* line;
    const char* err;
  };
  for (const Case& c : std::vector<Case>{
           {"check_invar_inc_coi_bdd -u", "** Options -u and -i are not currently supported.\n"
                                          "** They will be supported in next version.\n"},
           {"check_ltlspec_inc_coi -i", "** Options -u and -i are not currently supported.\n"},
           {"check_invar_inc_coi -v foo", "Invalid engine 'foo'\nusage: check_invar_inc_coi"},
           {"check_invar_inc_coi_bmc -h", "usage: check_invar_inc_coi_bmc [-h]"},
           {"check_invar_inc_coi_bmc", "build_boolean_model"},
           {"qsol_check_invar_inc_coi", "go_qsol"},
           {"check_invar_inc_coi_bdd extra", "usage: check_invar_inc_coi_bdd"},
       }) {
    EXPECT_NE(0, m.run(c.line)) << c.line;
    EXPECT_NE(std::string::npos, m.err().find(c.err)) << c.line << "\n" << m.err();
  }
  ASSERT_EQ(0, m.run("check_invar_inc_coi_bdd -k 3 -p \"c < 6\"")) << m.err();
  EXPECT_NE(std::string::npos,
            m.err().find("*** WARNING: given -k option will be ignored, since using BDD engine for verification ***"))
      << m.err();
}

// An engine code no engine has is an error of the call, not a process exit.
TEST(IcoiMcCore, UnknownEnginesAndModesAreErrors) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0].model));
  PellumEnv* env = m.env();
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 4);
  ASSERT_NE(nullptr, prop);
  EXPECT_EQ(1, inc_coi_verify_property(env, prop, 5, 3, ICOI_ENGINE_BDD, ICOI_EXEC_WHOLE_MODEL));
  EXPECT_NE(std::string::npos, m.err().find("Verification engine not supported"));
  EXPECT_EQ(1, inc_coi_verify_property(env, prop, 5, ICOI_ENGINE_BDD, 8, ICOI_EXEC_WHOLE_MODEL));
  EXPECT_NE(std::string::npos, m.err().find("Unknown execution engine"));
  EXPECT_EQ(1, inc_coi_verify_property(env, prop, 5, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, ICOI_EXEC_UNSAT_CORE));
  EXPECT_EQ(1, inc_coi_verify_property(env, prop, 5, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, 7));
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(prop));
  EXPECT_EQ(0, inc_coi_verify_property(env, prop, 5, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, ICOI_EXEC_WHOLE_MODEL));
  EXPECT_EQ(Prop_True, Prop_get_status(prop));
}

// Small circuits of the shared corpus through the three engine pairs.
TEST(IcoiMcCorpus, SmallCircuitsGiveTheReferenceVerdict) {
  const std::string dir = engines_corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no circuit corpus (../shared/bench/circuits beside the repository)";
  for (const auto& [file, verdict] : std::vector<std::pair<std::string, std::string>>{
           {"c627", "true"}, {"c600", "false"}, {"c688", "true"}, {"c731", "false"}, {"c741", "true"}}) {
    for (const char* cmd : {"check_invar_inc_coi_bdd", "check_invar_inc_coi_bmc -k 40", "qsol_check_invar_inc_coi -k 40"}) {
      EnginesShell m;
      ASSERT_EQ(0, m.run("read_model -i " + dir + "/" + file + ".smv")) << m.err();
      ASSERT_EQ(0, m.run("go")) << m.err();
      ASSERT_EQ(0, m.run("go_bmc")) << m.err();
      ASSERT_EQ(0, m.run("go_qsol")) << m.err();
      ASSERT_EQ(0, m.run(cmd)) << m.err();
      const IncResult got = inc_results(m.out());
      ASSERT_EQ(1u, got.verdicts.size()) << file << " " << cmd << m.out();
      EXPECT_EQ(verdict, got.verdicts.begin()->second) << file << " " << cmd;
      if (verdict == "false") {
        ASSERT_EQ(0, m.run("execute_traces " + std::to_string(got.traces.begin()->second))) << m.err();
        EXPECT_NE(std::string::npos, m.out().find("completed successfully")) << file << cmd << m.err();
      }
    }
  }
}

// A trace is a whole run when it speaks of the model's variables and
// defines only and assigns every variable at every step (inputs from the
// second step on): a define of a layer outside the model's class (an
// engine's own) or a variable missing from the language or from a step
// makes it a partial one.
TEST(TraceCompletion, WholeRunsSpeakOfTheModelAloneAndAssignEveryVariable) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(R"(MODULE main
VAR x : boolean; y : boolean;
IVAR i : boolean;
DEFINE d := x & y;
ASSIGN next(x) := i; next(y) := x;
)")) << m.err();
  PellumEnv* env = m.env();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto name = [&](const char* text) { return NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, text)); };
  Node* x = name("x");
  Node* y = name("y");
  Node* i = name("i");
  Node* d = name("d");
  Node* e = name("e");
  SymbLayer* own = SymbTable_create_layer(st, "engine_own", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_define(own, e, nullptr, NodeMgr_find_node(nodes, NOT, x, nullptr));
  struct Case {
    const char* what;
    std::vector<Node*> language;
    bool y_at_second_step;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"variables", {x, y, i}, true, true},
      {"with a define of the model", {x, y, i, d}, true, true},
      {"with an engine's define", {x, y, i, e}, true, false},
      {"without a variable", {x, i}, true, false},
      {"a step without a variable's value", {x, y, i}, false, false},
  };
  for (const Case& c : cases) {
    NodeSeq* language = NodeSeq_create();
    for (Node* s : c.language) NodeSeq_append(language, s);
    Trace* t = Trace_create(st, c.what, TRACE_TYPE_CNTEXAMPLE, language, true);
    NodeSeq_destroy(language);
    auto put = [&](TraceStep step, Node* var, bool value) {
      if (!Trace_symbol_in_language(t, var)) return;
      ASSERT_TRUE(Trace_step_put_value(t, step, var, value ? ExprMgr_true(exprs) : ExprMgr_false(exprs)));
    };
    TraceStep first = Trace_first_step(t);
    put(first, x, true);
    put(first, y, false);
    TraceStep second = Trace_append_step(t);
    put(second, i, true);
    put(second, x, true);
    if (c.y_at_second_step) put(second, y, true);
    EXPECT_EQ(QsolBmc_trace_is_whole_run(env, t), c.whole) << c.what;
    Trace_destroy(t);
  }
  SymbTable_remove_layer(st, own);
}

}  // namespace
