// The Plenix front end end to end: a valve whose stuck fault a backup line
// recovers, described by a task, a mission and an FDIR specification; from
// synth_parse_xml (model cleaning included) through synth_FD and synth_FR
// to the Drosk model, the change list, the result file (read back, and
// updated in place) and the statistics. Also the monitor-condition texts,
// the commands' usage and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "checker/core/opt/opt.h"
#include "safety/core/plenix/IOUtil.h"
#include "safety/core/plenix/plenix.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// The user's valve under the instance "root", whose module names the Drosk
// implementation Valve.Imp (the change list refers to it). The system emits
// probe: the observations come with it.
constexpr const char* kRootValve = R"(MODULE "drosk_impl_____Valve_.Imp"
VAR
  stuck : boolean;
  backup : boolean;
  flow : boolean;
IVAR
  f : boolean;
  sw : boolean;
  probe : boolean;
ASSIGN
  init(stuck) := FALSE;
  next(stuck) := stuck | f;
  init(backup) := FALSE;
  next(backup) := backup | sw;
  flow := backup | !stuck;

MODULE main
VAR
  root : "drosk_impl_____Valve_.Imp";
)";

// The second observable is an expression: the cleaning gives it a variable.
constexpr const char* kTask = R"(<?xml version="1.0"?>
<plenix>
<fmlist><fm name="root.stuck" nominal_value="FALSE"/></fmlist>
<obslist><obs name="root.flow"/><obs name="root.flow &amp; !root.backup"/></obslist>
<alarmlist/>
<eventlist><event name="root.sw" type="IN"/><event name="root.probe" type="OUT"/></eventlist>
</plenix>
)";

constexpr const char* kMission = R"(<?xml version="1.0"?>
<mission>
<phasesList><phase><name>p1</name></phase></phasesList>
<opModesList><opMode><name>nominal</name></opMode><opMode><name>safe</name></opMode></opModesList>
<configurationsList>
<configuration><configurationId>c1</configurationId><opModesList><opMode><name>nominal</name></opMode></opModesList>
<spacecraft>!root.backup</spacecraft></configuration>
<configuration><configurationId>c2</configurationId><opModesList><opMode><name>safe</name></opMode></opModesList>
<spacecraft>root.backup</spacecraft></configuration>
</configurationsList>
<phaseOpModeCombinationsList>
<phaseOpModeCombination><phase><name>p1</name></phase><opMode><name>nominal</name></opMode>
<definition>!root.backup</definition></phaseOpModeCombination>
<phaseOpModeCombination><phase><name>p1</name></phase><opMode><name>safe</name></opMode>
<definition>root.backup</definition></phaseOpModeCombination>
</phaseOpModeCombinationsList>
</mission>
)";

// Three FD-table alarms: one synthesised from its fault, one whose only
// condition cannot be converted, one predefined; one recovery to plan.
constexpr const char* kFdirSpec = R"(<?xml version="1.0"?>
<fdirSpecification>
<targetsList><target><targetId>t1</targetId><spacecraft>root.flow</spacecraft></target></targetsList>
<fdPatternsList/>
<frPatternsList/>
<fdTable>
<fdTableAlarm name="stuck_alarm"><monitor enabled="True"><component>root</component><fault>root.stuck</fault>
<observable>root.flow</observable><conditionsList/></monitor></fdTableAlarm>
<fdTableAlarm name="sampled"><monitor enabled="True"><component>root</component><fault>root.stuck</fault>
<observable>root.flow</observable><conditionsList><condition type="1"><observable>root.flow</observable>
<parametersList><parameter number="0">2</parameter></parametersList></condition></conditionsList></monitor>
</fdTableAlarm>
<fdTableAlarm name="given"><monitor enabled="True"><component>root</component><fault>root.stuck</fault>
<observable>root.flow</observable><conditionsList/>
<predefinedAlarm notDIAG="False">root.flow &lt; root.backup</predefinedAlarm></monitor></fdTableAlarm>
</fdTable>
<frTable>
<frTableAlarm name="stuck_alarm" enabled="True"><recoveryTarget><phase>p1</phase><opMode>nominal</opMode>
<targetMode>safe</targetMode><targetConfiguration>t1</targetConfiguration>
<recoveryActionsList><recoveryAction>root.sw</recoveryAction></recoveryActionsList></recoveryTarget>
</frTableAlarm>
</frTable>
</fdirSpecification>
)";

class PlenixRun : public ::testing::Test {
 protected:
  PlenixRun() : m(safety_layer()) {}
  ~PlenixRun() override {
    std::remove((model + ".clean").c_str());
    for (const std::string& f : outputs) std::remove(f.c_str());
  }

  // Options set, model read and built from its file.
  void SetUp() override {
    model = m.write_temp(kRootValve);
    ASSERT_EQ(0, m.run("set synth_plenix_task_file " + m.write_temp(kTask)));
    ASSERT_EQ(0, m.run("set synth_plenix_mission_file " + m.write_temp(kMission)));
    ASSERT_EQ(0, m.run("set synth_plenix_fdirspec_file " + m.write_temp(kFdirSpec)));
    ASSERT_EQ(0, m.run("read_model -i " + model));
    ASSERT_EQ(0, m.run("go")) << m.err();
  }

  std::string output(const char* suffix) {
    outputs.push_back(m.write_temp("") + suffix);
    return outputs.back();
  }

  ModelShell m;
  std::string model;
  std::vector<std::string> outputs;
};

TEST_F(PlenixRun, RefusesWithoutThePackageOption) {
  EXPECT_EQ(1, m.run("synth_parse_xml"));
  EXPECT_EQ("Error: pellum should be executed with -synth_plenix\n", m.err());
  EXPECT_FALSE(PellumEnv_has_value(m.env(), SYNTH_SPECIFICATION));
}

TEST_F(PlenixRun, FromTheFilesToTheDroskModelChangesResultsAndStatistics) {
  ASSERT_EQ(0, m.run("set synth_plenix 1"));
  ASSERT_EQ(0, m.run("synth_parse_xml -q")) << m.err();
  const std::string out = m.out();
  EXPECT_TRUE(contains(out, "PLENIX specification files loaded.\nCleaning the model...")) << out;
  EXPECT_TRUE(contains(out, "Not cleaning: ev->name = root.sw\n")) << out;
  EXPECT_TRUE(contains(out, "done.\nSynthesis specification created.\n")) << out;
  // The unconvertible alarm is reported and left out; the run goes on.
  const std::string err = m.err();
  EXPECT_TRUE(contains(err, "PLENIX_KEEP_SPEC: Resetting but keeping the PLENIX Specification.\n")) << err;
  EXPECT_TRUE(contains(err, "Conditions of type 1 (sampled period) not supported. Skipping...\n")) << err;
  EXPECT_TRUE(contains(err, "Error converting conditions for alarm sampled. Skipping.\n")) << err;
  // The cleaned model holds the observable's variable and its definition.
  const std::string cleaned = read_all(model + ".clean");
  EXPECT_TRUE(contains(cleaned, "\"root.flow & !root.backup_synth\" : boolean;")) << cleaned;
  EXPECT_TRUE(contains(cleaned, "((root.flow & !root.backup) <-> \"root.flow & !root.backup_synth\")")) << cleaned;
  SpecHolder* holder = spec_holder(m.env(), SpecPackage::kPlenix);
  EXPECT_EQ("\"root.flow & !root.backup_synth\"", holder->task->observables[1].value_or(""));

  EXPECT_EQ(1, m.run("synth_dump_change"));
  EXPECT_EQ("Change XML not available!\n", m.err());
  ASSERT_EQ(0, m.run("synth_FD")) << m.err();
  ASSERT_EQ(0, m.run("synth_FR")) << m.err();
  EXPECT_TRUE(contains(m.out(), "Plan found.")) << m.out();

  const std::string drosk = output(".drosk");
  ASSERT_EQ(0, m.run("synth_drosk_fdir -o " + drosk)) << m.err();
  EXPECT_EQ("synth_drosk_fdir completed.\n", m.out());
  const std::string text = read_all(drosk);
  for (const char* part : {"fdir system implementation FDIR_PLENIX.Imp\n", "  fd : system FD accesses mybus;\n",
                           "  data port fd.Kstuck_alarm -> fdirconf.stuck_alarm;\n",
                           "  event port fdirconf.stuck_alarm___p1___nominal_trigger_ev -> "
                           "fr.stuck_alarm___p1___nominal_TRIGGER;\n",
                           "  given: in data port bool default false;\n", "  m0 -[  trigger  ]-> m1;\n",
                           "  m1 -[  sw  ]-> m2;\n", "  Kstuck_alarm := true in modes(m2, m4);\n",
                           "  m1 -[  probe  ]-> m2;\n", "  X_stuck_alarm___p1___nominal : system stuck_alarm___p1___nominal;\n"}) {
    EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
  }

  const std::string changes = output(".xml");
  ASSERT_EQ(0, m.run("synth_dump_change -o " + changes));
  const std::string xml = read_all(changes);
  EXPECT_TRUE(xmllint_accepts(changes)) << xml;
  EXPECT_TRUE(contains(xml, "  <implementation> Valve.Imp </implementation>\n")) << xml;
  EXPECT_TRUE(contains(xml, "    <type> FDIR_PLENIX </type>\n")) << xml;
  // The predefined alarm's expression, escaped.
  EXPECT_TRUE(contains(xml, "   <src> flow &lt; backup </src>\n   <dst> myfdir.given </dst>\n")) << xml;
  EXPECT_TRUE(contains(xml, "   <src> myfdir.sw </src>\n   <dst> sw </dst>\n")) << xml;

  const std::string results = output(".xml");
  ASSERT_EQ(0, m.run("synth_dump_result_xml -o " + results)) << m.err();
  EXPECT_EQ("Result XML dumped.\n", m.out());
  EXPECT_TRUE(contains(m.err(), "Warning: the alarm sampled was not synthesised")) << m.err();
  EXPECT_TRUE(xmllint_accepts(results)) << read_all(results);
  PlenixFdirSpec back;
  back.env = m.env();
  ASSERT_EQ(0, PLENIX_parse_fdirspec_file(&back, results.c_str())) << m.err();
  ASSERT_EQ(3u, back.fd_table.size());
  // Raised in some diagnoser locations, uncertain in others.
  EXPECT_EQ(1, back.fd_table[0].not_diag);
  EXPECT_EQ("myfdir.fdirconf.stuck_alarm", back.fd_table[0].predefined_alarm.value_or(""));
  EXPECT_EQ(1, back.fd_table[1].not_diag);  // the alarm that was not synthesised
  EXPECT_FALSE(back.fd_table[1].predefined_alarm.has_value() && !back.fd_table[1].predefined_alarm->empty());
  EXPECT_EQ("root.flow < root.backup", back.fd_table[2].predefined_alarm.value_or(""));  // predefined: kept
  EXPECT_EQ("stuck", back.fd_table[0].fault.value_or(""));
  ASSERT_EQ(1u, back.fr_table.size());
  EXPECT_EQ(0, back.fr_table[0].targets[0].no_plan);
  EXPECT_EQ("myfdir.fr.stuck_alarm___p1___nominal_TRIGGER", back.fr_table[0].targets[0].predefined_recovery.value_or(""));
  EXPECT_EQ(std::vector<std::string>{"sw"}, back.fr_table[0].targets[0].actions);

  // The statistics describe the result file: a second dump does not double them.
  ASSERT_EQ(0, m.run("synth_print_drosk_stats"));
  const std::string stats = m.out();
  EXPECT_TRUE(contains(stats, "Alarms Generated: 1 out of 2 \nSize of the FD (number of states): 4 \n")) << stats;
  EXPECT_TRUE(contains(stats, "Plans Generated: 1 out of 1 \nSize of the FR (number of states): 3 \n")) << stats;
  ASSERT_EQ(0, m.run("synth_dump_result_xml -o " + results));
  ASSERT_EQ(0, m.run("synth_print_drosk_stats"));
  EXPECT_EQ(stats, m.out());

  // Update mode rewrites the file from its own content: the planned target
  // keeps its text, so the file reads back the same.
  const std::string before = read_all(results);
  ASSERT_EQ(0, m.run("synth_dump_result_xml -u -o " + results)) << m.err();
  EXPECT_EQ(before, read_all(results));
  // An unreadable file is not replaced.
  const std::string broken = output(".xml");
  { std::ofstream(broken) << "<fdirSpecification><fdTable>"; }
  EXPECT_EQ(1, m.run("synth_dump_result_xml -u -o " + broken));
  EXPECT_EQ("<fdirSpecification><fdTable>", read_all(broken));

  // A second Drosk model adds a second change, written first.
  ASSERT_EQ(0, m.run("synth_drosk_fdir -p 1 -o " + drosk));
  EXPECT_TRUE(contains(read_all(drosk), "fdir system FR\n")) << read_all(drosk);
  EXPECT_FALSE(contains(read_all(drosk), "fdir system implementation FR.Imp")) << read_all(drosk);
  ASSERT_EQ(0, m.run("synth_dump_change -o " + changes));
  const std::string two = read_all(changes);
  EXPECT_NE(two.find(" <DroskChange>"), two.rfind(" <DroskChange>"));
  ASSERT_EQ(0, m.run("synth_drosk_fdir -p 2 -o " + drosk));
  EXPECT_EQ(0u, read_all(drosk).find("fdir system implementation FR.Imp\n")) << read_all(drosk);
}

// The cleaning parses each observable and event, and every parse sets the
// input file aside and back: the cleaned model's name is the model file's
// as it was before the parses (the held text of the option would not be).
TEST_F(PlenixRun, TheCleanedModelIsNamedAfterTheModelFile) {
  ASSERT_EQ(0, m.run("set synth_plenix 1"));
  ASSERT_EQ(0, m.run("synth_parse_xml -q")) << m.err();
  const char* input = get_input_file(m.env());
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(model + ".clean", input);
  EXPECT_TRUE(contains(read_all(model + ".clean"), "MODULE main")) << m.err();
}

TEST_F(PlenixRun, CommandUsageAndRefusals) {
  struct Case {
    const char* line;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"synth_drosk_fdir -p 3", 1, "usage: synth_drosk_fdir [-o <file>] -p {1,2}\n\t -o <file>: output files\n"},
      {"synth_drosk_fdir", 1, "FDIR module not available!\n"},
      {"synth_dump_result_xml -u", 1, "usage: synth_dump_result_xml [-u] [-o <file>] \n"},
      {"synth_dump_result_xml", 1, "FDIR module not available!\n"},
      {"synth_dump_change -x", 1, "usage: synth_dump_change [-o <file>] \n"},
      {"synth_print_drosk_stats extra", 1, "usage: synth_print_drosk_stats [-o <file>] \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, m.run(c.line)) << c.line;
    EXPECT_TRUE(contains(m.err(), c.err)) << c.line << ": " << m.err();
  }
  // No result examined yet: the statistics print nothing.
  EXPECT_EQ(0, m.run("synth_print_drosk_stats"));
  EXPECT_EQ("", m.out());
}

TEST(PlenixConditions, MonitorTexts) {
  struct Case {
    const char* name;
    int type;
    std::vector<std::pair<int, const char*>> params;
    int conditions;
    bool converts;
    const char* text;
  };
  const Case cases[] = {
      {"range", 4, {{0, "10"}, {1, "20"}}, 1, true, "(t < 10) | (t > 20)"},
      {"range missing bound", 4, {{0, "10"}}, 1, false, ""},
      {"range extra parameter", 4, {{0, "1"}, {1, "2"}, {2, "3"}}, 1, false, ""},
      {"set of two", 5, {{0, "a"}, {1, "b"}}, 1, true, "!(t in {a, b  })"},
      {"empty set", 5, {}, 1, true, "!(t in {})"},
      {"equality", 2, {{0, "x"}, {1, "y"}}, 2, true, "(x = y)"},
      {"equality alone", 2, {{0, "x"}, {1, "y"}}, 1, false, ""},
      {"sampled period", 1, {}, 1, true, ""},
      {"filtering error", 3, {}, 1, true, ""},
      {"unknown type", 7, {}, 1, false, ""},
  };
  ModelShell m(safety_layer());
  for (const Case& c : cases) {
    SpecCondition cond;
    cond.type = c.type;
    cond.observable = "t";
    for (const auto& [n, v] : c.params) cond.parameters.push_back({n, std::string(v)});
    std::map<int, std::map<int, std::string>> known;
    std::string text;
    EXPECT_EQ(c.converts, plenix_alarm_expr_from_condition(m.env(), cond, c.conditions, known, &text)) << c.name;
    EXPECT_EQ(c.text, text) << c.name;
  }
  // Parameters met in an earlier condition of the same type stay known.
  std::map<int, std::map<int, std::string>> known;
  std::string text;
  SpecCondition first{4, std::string("t"), {{0, std::string("1")}}};
  SpecCondition second{4, std::string("u"), {{1, std::string("9")}}};
  EXPECT_FALSE(plenix_alarm_expr_from_condition(m.env(), first, 2, known, &text));
  EXPECT_TRUE(plenix_alarm_expr_from_condition(m.env(), second, 2, known, &text));
  EXPECT_EQ("(u < 1) | (u > 9)", text);
}

}  // namespace
