// The Yorl front end: its two own files (TFPG associations, system
// observables) read, refused and written back; a run from the five files
// through synth_FD to yorl_dump_drosk (Drosk model, change list, result
// file read back and updated, statistics); the commands' usage, refusals
// and checks; the timed planner's search and its plans as Drosk
// components.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"
#include "safety/core/yorl/IOUtil.h"
#include "safety/core/yorl/yorl.h"
#include "safety/core/yorl/yorlFR.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// A valve whose stuck failure mode shows as a flow discrepancy until the
// backup line is switched on; tick marks the timed steps.
constexpr const char* kPlant = R"(MODULE FM
VAR
  is_active : boolean;
IVAR
  f : boolean;
ASSIGN
  init(is_active) := FALSE;
  next(is_active) := is_active | f;

MODULE main
VAR
  failuremode_stuck : FM;
  backup : boolean;
  disc_flow : boolean;
IVAR
  sw : boolean;
  tick : boolean;
ASSIGN
  init(backup) := FALSE;
  next(backup) := backup | sw;
  disc_flow := failuremode_stuck.is_active & !backup;
)";

// The alarm list is empty, so the one alarm the run finds comes from kFdirSpec. The failure mode
// "stuck" becomes the plant's failuremode_stuck.is_active, so renaming it here also means renaming
// the instance in kPlant. tick is listed as an observable and is also the timed variable that
// SetUp sets.
constexpr const char* kTask = R"(<?xml version="1.0"?>
<yorl><fmlist><fm name="stuck" nominal_value="FALSE"/></fmlist>
<obslist><obs name="disc_flow"/><obs name="tick"/></obslist><alarmlist/>
<eventlist><event name="sw" type="IN"/></eventlist></yorl>
)";

// One phase with two operational modes gives the combinations p1/nominal and p1/safe. The
// definitions use system names: "sys.mode = enum:degraded &amp; backup" is expected back from the
// FDIR configuration as "sys_mode = degraded & backup".
constexpr const char* kMission = R"(<?xml version="1.0"?>
<mission><phasesList><phase><name>p1</name></phase></phasesList>
<opModesList><opMode><name>nominal</name></opMode><opMode><name>safe</name></opMode></opModesList>
<configurationsList><configuration><configurationId>c1</configurationId>
<opModesList><opMode><name>nominal</name></opMode></opModesList><spacecraft>sys.mode = enum:nominal</spacecraft>
</configuration></configurationsList>
<phaseOpModeCombinationsList>
<phaseOpModeCombination><phase><name>p1</name></phase><opMode><name>nominal</name></opMode>
<definition>sys.mode = enum:nominal</definition></phaseOpModeCombination>
<phaseOpModeCombination><phase><name>p1</name></phase><opMode><name>safe</name></opMode>
<definition>sys.mode = enum:degraded &amp; backup</definition></phaseOpModeCombination>
</phaseOpModeCombinationsList></mission>
)";

// The failure mode must be the one named in kTask, and the target mode one of kMission's. Alarm,
// phase and mode are joined by "___" into the name of the plan specification: stuck_alarm, p1 and
// nominal give stuck_alarm___p1___nominal.
constexpr const char* kFdirSpec = R"(<?xml version="1.0"?>
<fdirSpecification>
<targetsList><target><targetId>t1</targetId><spacecraft>sys.ok</spacecraft></target></targetsList>
<fdirControllablesList><controllable><controllableId>sw</controllableId></controllable></fdirControllablesList>
<systemControllablesList/><frPatternsList/>
<fdTable><fdTableAlarm name="stuck_alarm"><monitor enabled="True"><component>valve</component>
<errorState>blocked</errorState><failureMode>stuck</failureMode></monitor></fdTableAlarm></fdTable>
<frTable><frTableAlarm name="stuck_alarm" enabled="True"><recoveryTarget><phase>p1</phase><opMode>nominal</opMode>
<targetMode>safe</targetMode><targetConfiguration>t1</targetConfiguration>
<recoveryActionsList><recoveryAction>sw</recoveryAction></recoveryActionsList></recoveryTarget></frTableAlarm>
</frTable><relatedTfpg><tfpgName>valve_tfpg</tfpgName></relatedTfpg>
</fdirSpecification>
)";

// The entries carry no type attribute; the enclosing list decides their kind. The ids are the
// names on the TFPG side, such as the plant's disc_flow, and the expressions use the system names
// declared in kSysObs.
constexpr const char* kAssoc = R"(<?xml version="1.0"?>
<associations>
<failureModes><assoc id="stuck" expr="valve.fm_stuck"/></failureModes>
<monitoredDiscrepancies><assoc id="disc_flow" expr="sensor.low_flow"/></monitoredDiscrepancies>
<tfpgModes><assoc id="nominal" expr="sys.mode = enum:nominal"/><assoc id="degraded" expr="sys.mode = enum:degraded"/>
</tfpgModes>
</associations>
)";

// The xml delimiter is needed because the text itself contains a closing parenthesis followed by a
// quote, after "degraded", which would end a plain raw string there.
constexpr const char* kSysObs = R"xml(<?xml version="1.0"?>
<obslist><obs name="sensor.low_flow" type="bool"/><obs name="sys.mode" type="enum(nominal, degraded)"/></obslist>
)xml";

// ---- the two files of the front end ----

struct FileCase {
  const char* name;
  bool assoc;  // else system observables
  const char* text;
  int status;
  // Compared with the whole error output, so an extra or missing line fails the case; an empty
  // string demands silence.
  const char* messages;
  // Null for a file that must be refused: the test then skips the list comparison and the writing
  // back.
  const char* summary;  // id:kind or name:type:values, ";"-separated
};
// (Printed by its name: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Flattens the parsed list into one comparable string. Absent fields become empty text, and each
// enumeration value gets its own brackets, so that [x][y] (two values) differs from [x,y] (one
// value containing a comma). Just the member chosen by assoc is dereferenced; the other need not
// be set.
std::string summary_of(const YorlSpecification& h, bool assoc) {
  std::string s;
  if (assoc) {
    for (const SpecTfpgAssoc& a : h.tfpg_assoc->assocs) s += a.id.value_or("") + ":" + a.kind.value_or("") + ";";
  } else {
    for (const SpecSysObservable& o : h.sys_obs->observables) {
      s += o.name.value_or("") + ":" + o.type.value_or("") + ":";
      for (const std::string& v : o.values) s += "[" + v + "]";
      s += ";";
    }
  }
  return s;
}

// Some expectations are easy to misread. Enumeration values are split at a comma followed by a
// space, so "enum(x, y, z)" gives three values but "enum(x,y)" gives one, and "enum()" gives one
// empty value. An unknown element costs two warnings yet keeps status 0 and the obs inside it. Two
// missing attributes of one assoc are both reported in the same pass. Refused observables files
// end with a closing error line that refused association files do not have.
const FileCase kFiles[] = {
    {"kinds from the lists", true, kAssoc, 0, "", "stuck:FailureMode;disc_flow:MonitoredDiscr;nominal:TfpgMode;degraded:TfpgMode;"},
    {"first open list wins", true,
     R"(<associations><tfpgModes><failureModes><assoc id="a" expr="e"/></failureModes></tfpgModes></associations>)", 0, "",
     "a:FailureMode;"},
    {"outside any list", true, R"(<associations><assoc id="a" expr="e"/></associations>)", 1,
     "Missing attribute: type\n", nullptr},
    {"missing attributes", true, R"(<associations><tfpgModes><assoc/></tfpgModes></associations>)", 1,
     "Missing attribute: id\nMissing attribute: expr\n", nullptr},
    {"unknown attribute", true, R"(<associations><tfpgModes><assoc id="a" expr="e" x="1"/></tfpgModes></associations>)",
     1, "Invalid attribute: x\n", nullptr},
    {"enumerations", false,
     R"xml(<obslist><obs name="a" type="enum(x, y, z)"/><obs name="b" type="enum(x,y)"/><obs name="c" type="enum()"/>
<obs name="d" type="bool"/></obslist>)xml",
     0, "", "a:enum:[x][y][z];b:enum:[x,y];c:enum:[];d:bool:;"},
    {"unknown element", false, R"(<obslist><group><obs name="d" type="bool"/></group></obslist>)", 0,
     "Warning: The opening tag group is not valid and will be ignored.\n"
     "Warning: The closing tag group is not valid and will be ignored.\n",
     "d:bool:;"},
    {"unsupported type", false, R"(<obslist><obs name="d" type="int"/></obslist>)", 1, "Error: could not properly parse the system observables file\n", nullptr},
    {"enumeration not closed", false, R"(<obslist><obs name="d" type="enum(a, b"/></obslist>)", 1,
     "Internal error.\n" "Error: could not properly parse the system observables file\n", nullptr},
    {"missing name", false, R"(<obslist><obs type="bool"/></obslist>)", 1,
     "Missing attribute: name\n" "Error: could not properly parse the system observables file\n", nullptr},
};

class YorlFileTest : public ::testing::TestWithParam<FileCase> {};

// Parses the text, compares status, messages and list, then prints the list and parses it again,
// expecting the same summary. The body uses EXPECT throughout, so a failed comparison does not
// return early and the deletes at the end are still reached.
TEST_P(YorlFileTest, ReadsAndWritesBack) {
  const FileCase& c = GetParam();
  ModelShell m(safety_layer());
  YorlSpecification h;
  const std::string file = m.write_temp(c.text);
  int status = 0;
  if (c.assoc) {
    // The caller allocates the record with its environment and an empty list; the parser then
    // fills it in place.
    h.tfpg_assoc = new SpecTfpgAssocFile{m.env(), {}};
    status = YORL_parse_tfpg_assoc_file(h.tfpg_assoc, file.c_str());
  } else {
    h.sys_obs = new SpecSysObsFile{m.env(), {}};
    status = YORL_parse_sys_obs_file(h.sys_obs, file.c_str());
  }
  EXPECT_EQ(c.status, status);
  EXPECT_EQ(c.messages, m.err());
  if (c.summary != nullptr) {
    EXPECT_EQ(c.summary, summary_of(h, c.assoc));
    // The written file is well formed and reads back into the same list.
    const std::string written = m.write_temp("");
    std::FILE* out = std::fopen(written.c_str(), "w");
    (c.assoc ? YORL_print_tfpg_assoc_file : YORL_print_sys_obs_file)(m.env(), &h, out);
    // Closing flushes the stream; the lint and the second parse open the file by name and could
    // otherwise see it incomplete.
    std::fclose(out);
    EXPECT_TRUE(xmllint_accepts(written)) << read_all(written);
    YorlSpecification back;
    back.tfpg_assoc = new SpecTfpgAssocFile{m.env(), {}};
    back.sys_obs = new SpecSysObsFile{m.env(), {}};
    const int again = c.assoc ? YORL_parse_tfpg_assoc_file(back.tfpg_assoc, written.c_str())
                              : YORL_parse_sys_obs_file(back.sys_obs, written.c_str());
    EXPECT_EQ(0, again) << m.err();
    // Comparing summaries instead of file text leaves the printer free in its layout, while a lost
    // kind, type or enumeration value still shows.
    EXPECT_EQ(c.summary, summary_of(back, c.assoc)) << read_all(written);
    delete back.tfpg_assoc;
    delete back.sys_obs;
  }
  delete h.tfpg_assoc;
  delete h.sys_obs;
}

INSTANTIATE_TEST_SUITE_P(Files, YorlFileTest, ::testing::ValuesIn(kFiles), case_name<FileCase>);

// ---- a run ----

class YorlRun : public ::testing::Test {
 protected:
  YorlRun() : m(safety_layer()) {}
  ~YorlRun() override {
    // Runs before the members are destroyed, so the list of names is still there. This also covers
    // a test that an ASSERT ended early.
    for (const std::string& f : outputs) std::remove(f.c_str());
  }

  // Leaves synth_yorl unset on purpose: the first run test needs yorl_parse_xml to be refused
  // before it turns the option on, and the others set it when they are ready to load.
  void SetUp() override {
    set_files(kAssoc);
    ASSERT_EQ(0, m.run("set synth_yorl_sampling_rate 5"));
    ASSERT_EQ(0, m.run("set synth_yorl_timed_var tick"));
    ASSERT_EQ(0, m.run("read_model -i " + m.write_temp(kPlant)));
    ASSERT_EQ(0, m.run("go")) << m.err();
  }

  // Sets the options without loading anything; the files are read by a later yorl_parse_xml. The
  // association text is the one parameter because it is the one file a test replaces through this
  // helper.
  void set_files(const char* assoc) {
    ASSERT_EQ(0, m.run("set synth_yorl_task_file " + m.write_temp(kTask)));
    ASSERT_EQ(0, m.run("set synth_yorl_mission_file " + m.write_temp(kMission)));
    ASSERT_EQ(0, m.run("set synth_yorl_fdirspec_file " + m.write_temp(kFdirSpec)));
    ASSERT_EQ(0, m.run("set synth_yorl_tfpg_assoc_file " + m.write_temp(assoc)));
    ASSERT_EQ(0, m.run("set synth_yorl_sys_obs " + m.write_temp(kSysObs)));
  }

  // Creates an empty file and records it for removal. The name is returned by value, so it stays
  // valid when a later call makes the vector reallocate.
  std::string output() {
    outputs.push_back(m.write_temp(""));
    return outputs.back();
  }

  ModelShell m;
  std::vector<std::string> outputs;
};

// The stages build on one another through the shell's environment: the loaded specification feeds
// synth_FD, its result feeds the dumps, and the stored change list and FDIR record are used again
// further down. Reordering the commands changes what later expectations see.
TEST_F(YorlRun, FromTheFiveFilesToTheDroskModel) {
  EXPECT_EQ(1, m.run("yorl_parse_xml"));
  EXPECT_EQ("Error: pellum should be executed with -synth_yorl\n", m.err());
  // The refused command must not leave a half-made specification behind in the environment.
  EXPECT_FALSE(PellumEnv_has_value(m.env(), ENV_YORL_SPECIFICATION));
  ASSERT_EQ(0, m.run("set synth_yorl 1"));
  ASSERT_EQ(0, m.run("yorl_parse_xml -q")) << m.err();
  EXPECT_EQ("YORL specification files loaded.\nSynthesis specification created.\n", m.out());
  SynthSpec* spec = synth_get_spec(m.env(), false);
  ASSERT_NE(nullptr, spec);
  ASSERT_EQ(1u, spec->alarms->size());
  // The condition joins two files: the monitor in kFdirSpec names failure mode "stuck", which
  // kTask declares and the plant holds as an FM instance.
  EXPECT_EQ("failuremode_stuck.is_active", synth_sprint(m.env(), spec->alarms->front()->condition));
  ASSERT_EQ(1u, spec->plan_specs->size());
  EXPECT_EQ("stuck_alarm___p1___nominal", spec->plan_specs->front()->name);

  EXPECT_EQ(0, m.run("yorl_test_sys2tfpg"));
  // This confirmation is expected on the error stream although the command succeeds.
  EXPECT_EQ("The Sys2TFPG is valid and is properly formed.\n", m.err());
  EXPECT_EQ(0, m.run("yorl_test_fdirconf -v"));
  EXPECT_TRUE(contains(m.out(), "\tname: p1___safe, expr: sys_mode = degraded & backup\n")) << m.out();
  // A recovery is enabled when its alarm is raised, both monitor switches are on and the mission
  // definition of its phase and mode holds; here that definition is kMission's p1/nominal one.
  EXPECT_TRUE(contains(m.out(), "\tname: stuck_alarm___p1___nominal, expr: stuck_alarm and "
                                "stuck_alarm_monitor.enabled and global_monitor.enabled and sys_mode = nominal\n"))
      << m.out();

  // Has to come before the dump, which refuses to run while no synthesis result is stored.
  ASSERT_EQ(0, m.run("synth_FD")) << m.err();
  const std::string drosk = output(), changes = output(), results = output(), stats = output();
  ASSERT_EQ(0, m.run("yorl_dump_drosk -r Plant.Imp -d -o " + drosk + " -c " + changes + " -e " + results + " -s " +
                     stats))
      << m.err();
  EXPECT_EQ("Stats dumped.\nyorl_dump_drosk completed.\n", m.out());
  const std::string text = read_all(drosk);
  // The system_mode case is built from the TFPG modes of kAssoc: degraded is tested before
  // nominal, the reverse of the file's order, and is also the value when neither matches. The
  // disc_flow line shows the dot of sensor.low_flow turned into an underscore.
  for (const char* part :
       {"fdir system implementation YORL_FDIR.Imp\n", "  data port fd.stuck_alarm -> fdirconf.stuck_alarm;\n",
        "  data port tfpg_fd.Kstuck_alarm -> stuck_alarm;\n", "  data port sys2tfpg.disc_flow -> tfpg_fd.disc_flow;\n",
        "  system_mode := case sys_mode = degraded: degraded; sys_mode = nominal: nominal otherwise degraded end;\n",
        "  disc_flow := sensor_low_flow;\n", "  delay : data clock;\n", "then delay := 0", "fdir system FR\n"}) {
    EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
  }
  // The timed steps of the diagnoser wait on the clock instead of an event.
  EXPECT_FALSE(contains(text, " tick ")) << text;

  EXPECT_TRUE(xmllint_accepts(changes)) << read_all(changes);
  const std::string xml = read_all(changes);
  EXPECT_TRUE(contains(xml, "  <implementation> Plant.Imp </implementation>\n")) << xml;
  // Observables flow from the plant into myfdir and controllables the other way, so source and
  // destination swap sides between these two checks.
  EXPECT_TRUE(contains(xml, "   <src> sys.mode </src>\n   <dst> myfdir.sys_mode </dst>\n")) << xml;
  EXPECT_TRUE(contains(xml, "   <src> myfdir.sw </src>\n   <dst> sw </dst>\n")) << xml;

  EXPECT_TRUE(xmllint_accepts(results)) << read_all(results);
  YorlFdirSpec back;
  back.env = m.env();
  // The result file goes through the same parser as the input specification, so what the dump adds
  // must stay within that format.
  ASSERT_EQ(0, YORL_parse_fdirspec_file(&back, results.c_str(), false)) << m.err();
  ASSERT_EQ(1u, back.fd_table.size());
  EXPECT_EQ("myfdir.fdirconf.stuck_alarm", back.fd_table[0].predefined_alarm.value_or(""));
  EXPECT_EQ(1, back.fd_table[0].not_diag);
  EXPECT_EQ("valve_tfpg", back.tfpg_name.value_or(""));
  const std::string stats_text = read_all(stats);
  EXPECT_EQ("Alarms Generated: 1 out of 1 \nSize of the FD (number of states): 4 \n", stats_text);

  // A second result dump does not double the statistics; update mode keeps
  // the file's FD table and reads back the same.
  ASSERT_EQ(0, m.run("yorl_dump_result_xml -o " + results));
  ASSERT_EQ(0, m.run("yorl_dump_stats"));
  EXPECT_EQ(stats_text, m.out());
  // Update mode takes the existing file as its input and writes to the same path, so the text has
  // to be saved before the command runs.
  const std::string before = read_all(results);
  ASSERT_EQ(0, m.run("yorl_dump_result_xml -u -o " + results)) << m.err();
  EXPECT_EQ(before, read_all(results));
  ASSERT_EQ(0, m.run("yorl_dump_stats"));
  EXPECT_EQ(stats_text, m.out());

  // Without -d: no change list, and FR.Imp without its type.
  const std::string kept = output();
  { std::ofstream(kept) << "kept"; }
  ASSERT_EQ(0, m.run("yorl_dump_drosk -r Plant.Imp -o " + drosk + " -c " + kept + " -e " + results + " -s " + stats));
  EXPECT_EQ("kept", read_all(kept));
  EXPECT_TRUE(contains(read_all(drosk), "fdir system implementation FR.Imp\n"));
  EXPECT_FALSE(contains(read_all(drosk), "fdir system FR\n"));
  // Writes the change list stored by the earlier dump with -d. The -r value has no effect: the
  // text still equals the first list, which names Plant.Imp.
  ASSERT_EQ(0, m.run("yorl_dump_change -r ignored -o " + kept));
  EXPECT_EQ(xml, read_all(kept));

  // A timed plan for the recovery target: FR gets its component, the
  // result file its trigger port.
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(m.env(), SYNTH_FDIR));
  YorlTimedPlan* plan = YorlTimedPlan_create(m.env(), spec->plan_specs->front());
  plan->steps.push_back({YORL_STEP_START, Compile_make_atom(m.env(), "sw")});
  fdir->timed_plans = new SynthList<YorlTimedPlan*>{plan, nullptr};
  ASSERT_EQ(0, m.run("yorl_dump_drosk -r Plant.Imp -d -o " + drosk + " -c " + changes + " -e " + results + " -s " +
                     stats))
      << m.err();
  const std::string with_plan = read_all(drosk);
  // The plan's name links the parts: the trigger port starts the component instance, its completed
  // event reports the end of the recovery, and its sw event drives the controllable.
  for (const char* part : {"  X_stuck_alarm___p1___nominal : system stuck_alarm___p1___nominal;\n",
                           "  event port stuck_alarm___p1___nominal_TRIGGER -> X_stuck_alarm___p1___nominal.start;\n",
                           "  event port X_stuck_alarm___p1___nominal.completed -> X_Recovery_completed;\n",
                           "  event port X_stuck_alarm___p1___nominal.sw -> sw;\n"}) {
    EXPECT_TRUE(contains(with_plan, part)) << part << "\n" << with_plan;
  }
  YorlFdirSpec planned;
  planned.env = m.env();
  ASSERT_EQ(0, YORL_parse_fdirspec_file(&planned, results.c_str(), false)) << m.err();
  // With a plan present, no_plan is 0 and the recovery names the trigger port, seen from the plant
  // through myfdir.fr.
  EXPECT_EQ(0, planned.fr_table[0].targets[0].no_plan);
  EXPECT_EQ("myfdir.fr.stuck_alarm___p1___nominal_TRIGGER",
            planned.fr_table[0].targets[0].predefined_recovery.value_or(""));
  // The fault detection part is unchanged and the recovery part is appended. Three states fit a
  // plan of one step: idle, pc0 before the step and pc1 after it.
  EXPECT_EQ(stats_text + "Plans Generated: 1 out of 1 \nSize of the FR (number of states): 3 \n", read_all(stats));
}

TEST_F(YorlRun, DumpDroskChecksEverythingBeforeWriting) {
  // Text already in the file shows whether a refused dump touched it; it is compared after the
  // last refusal.
  const std::string changes = output();
  { std::ofstream(changes) << "earlier"; }
  const std::string files = " -c " + changes + " -e " + output() + " -s " + output();
  struct Case {
    const char* args;
    const char* err;
  };
  // In turn: no root name, an unknown option, a left-over argument, and correct usage with nothing
  // loaded. The last one gets past the argument checks and stops at the missing specification.
  const Case cases[] = {
      {" -d", "usage: yorl_dump_drosk [-o <filename>] -r root_name\n"},
      {" -r R -x", "usage: yorl_dump_drosk [-o <filename>] -r root_name\n"},
      {" -r R left", "usage: yorl_dump_drosk [-o <filename>] -r root_name\n"},
      {" -r R -d", "Error: No Specification defined.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, m.run(std::string("yorl_dump_drosk") + c.args + files)) << c.args;
    EXPECT_TRUE(contains(m.err(), c.err)) << c.args << ": " << m.err();
  }
  ASSERT_EQ(0, m.run("set synth_yorl 1"));
  ASSERT_EQ(0, m.run("yorl_parse_xml -q"));
  // The specification is now loaded but synth_FD has not run, so the refusal moves on to the next
  // check.
  EXPECT_EQ(1, m.run("yorl_dump_drosk -r R -d" + files));
  EXPECT_EQ("Error: Synthesis results not available.\n", m.err());
  // A record without a diagnoser: the complete FDIR cannot be built.
  PellumEnv_set_value(m.env(), SYNTH_FDIR, SynthFdir_create(synth_get_spec(m.env(), false)));
  EXPECT_EQ(1, m.run("yorl_dump_drosk -r R -d" + files));
  EXPECT_TRUE(contains(m.err(), "Error: the fault detection needs the diagnoser")) << m.err();
  EXPECT_EQ("earlier", read_all(changes));
  // The other commands' usage and refusals.
  EXPECT_EQ(1, m.run("yorl_dump_result_xml -u"));
  EXPECT_EQ("usage: yorl_dump_result_xml [-u] [-o <file>] \n", m.err());
  EXPECT_EQ(1, m.run("yorl_dump_stats -x"));
  EXPECT_EQ(1, m.run("yorl_test_fdirconf -x"));
  EXPECT_EQ(1, m.run("yorl_dump_change -x"));
  // No dump with -d has succeeded in this shell, so there is no stored change list to write.
  EXPECT_EQ(1, m.run("yorl_dump_change"));
  EXPECT_EQ("Change XML not available!\n", m.err());
}

// Moves from one failing check to the next in a single shell, which also shows that a failed load
// does not prevent a later one from succeeding.
TEST_F(YorlRun, ChecksFailWithStatusOne) {
  EXPECT_EQ(1, m.run("yorl_test_sys2tfpg"));
  EXPECT_EQ("Error: No Specification defined.\n", m.err());
  // An association whose expression names an enumeration value does not
  // match the port built from it.
  set_files(R"(<associations><monitoredDiscrepancies><assoc id="disc_flow" expr="enum:low"/></monitoredDiscrepancies>
</associations>)");
  ASSERT_EQ(0, m.run("set synth_yorl 1"));
  ASSERT_EQ(0, m.run("yorl_parse_xml -q")) << m.err();
  EXPECT_EQ(1, m.run("yorl_test_sys2tfpg"));
  EXPECT_EQ("Error: the output port disc_flow is not contained in the tfpg-drosk associations.\n"
            "Error: There are some errors in the Sys2TFPG.\n",
            m.err());
  // A configuration without the name pair of a mission combination.
  SpecHolder* h = spec_holder(m.env(), SpecPackage::kYorl);
  // The smart pointer keeps the configuration alive for the rest of the test; conf is a plain view
  // of it, used to damage it step by step.
  FDIRConfPtr owner = yorl_fdirconf_create(m.env(), h);
  FDIRConf* conf = owner.get();
  // The inner expectation is on the check's answer, the outer one on the guarded call itself. The
  // untouched configuration must pass first, or the failures below would prove nothing.
  EXPECT_TRUE(m.guarded([&] { EXPECT_TRUE(yorl_fdirconf_check(m.env(), h, conf)); }));
  // The front entry is the pair for p1 and safe, as the message shows; this relies on the order in
  // which the configuration was built.
  conf->name_pairs.pop_front();
  // Direct calls do not go through run, so the mark sets the point from which err() is to report.
  m.mark();
  EXPECT_FALSE(yorl_fdirconf_check(m.env(), h, conf));
  EXPECT_EQ("Error: there is no expression for pair <p1, safe>\n", m.err());
  // The name pair is still missing, yet just the message about expressions is expected: this
  // condition is tested first and ends the check.
  conf->string_keys = 0;
  m.mark();
  EXPECT_FALSE(yorl_fdirconf_check(m.env(), h, conf));
  EXPECT_EQ("Error: There are some SMV expressions contained in the FDIR.\n", m.err());
  // A load that fails stops at its step: a failure (1), never a result that
  // would end the shell.
  ASSERT_EQ(0, m.run("set synth_yorl_sys_obs " + m.write_temp("<obslist><obs name=\"a\"/></obslist>")));
  EXPECT_EQ(1, m.run("yorl_parse_xml -q"));
  // The messages run from the inside out: the attribute, then the file's parser, then the load
  // step that called it.
  EXPECT_TRUE(contains(m.err(), "Missing attribute: type\n"
                                 "Error: could not properly parse the system observables file\n"
                                 "Error: the YORL system observables file could not be read\n"))
      << m.err();
  // Recovery only: no task and association files, no alarms; the plans
  // act on the FDIR controllables.
  ASSERT_EQ(0, m.run("set synth_yorl_sys_obs " + m.write_temp(kSysObs)));
  // A path that cannot be opened shows that -r leaves the task file alone; setting the option does
  // not look at the path.
  ASSERT_EQ(0, m.run("set synth_yorl_task_file /nonexistent"));
  ASSERT_EQ(0, m.run("yorl_parse_xml -q -r")) << m.err();
  SynthSpec* spec = synth_get_spec(m.env(), false);
  // A recovery-only load leaves the alarm list null, not empty, so code that walks it has to test
  // the pointer first.
  EXPECT_EQ(nullptr, spec->alarms);
  // The single controllable is sw, taken from fdirControllablesList in kFdirSpec.
  EXPECT_EQ(1u, spec->accessibles->controllables.size());
}

// ---- the timed planner's search and its plans ----

// A device that must be armed, then left to settle (a wait), then fired;
// w is the wait input, go the one action.
constexpr const char* kDevice = R"(MODULE main
VAR
  phase : {off, armed, ready, done};
IVAR
  go : boolean;
  w : boolean;
ASSIGN
  init(phase) := off;
  next(phase) := case
    go & !w & phase = off : armed;
    w & !go & phase = armed : ready;
    go & !w & phase = ready : done;
    TRUE : phase;
  esac;
)";

// Stands in for the computation of a wait's length: it ignores the state sets it is given and
// returns a constant, which makes Wait(7) and the bounds on delay below predictable.
Node* seven(PellumEnv* env, const SynthBdd&, const SynthBdd&, const SynthBdd&, void*) {
  return Compile_make_atom(env, "7");
}

TEST(YorlTimedPlanner, ArmWaitFire) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.build_model(kDevice)) << m.err();
  PellumEnv* env = m.env();
  auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  SynthAccessibles* acc = SynthAccessibles_create();
  ASSERT_EQ(0, synth_add_controllable(env, acc, "go"));
  // The wait input must be controllable too, because the search has to choose it as a step: armed
  // leads to ready only with w on and go off.
  ASSERT_EQ(0, synth_add_controllable(env, acc, "w"));
  Node* init = nullptr;
  Node* goal = nullptr;
  ASSERT_EQ(0, synth_parse_expr_state(env, "phase = off", &init));
  ASSERT_EQ(0, synth_parse_expr_state(env, "phase = done", &goal));
  SynthPlanSpec* spec = SynthPlanSpec_create(env, "fire", nullptr, init, goal, nullptr, nullptr, acc);
  SynthObsFilter* filter = synth_build_obs_filter(env, fsm, acc, true, true);
  Node* wait = nullptr;
  ASSERT_EQ(0, synth_parse_expr_state_input(env, "w", &wait));
  YorlTimedPlan* plan = nullptr;
  ASSERT_TRUE(m.guarded([&] { plan = yorl_fr_build_plan(env, spec, filter, wait, seven, nullptr); }));
  ASSERT_NE(nullptr, plan) << m.out();
  EXPECT_EQ("Plan found for fire\n", m.out());
  // Traced through the model: go takes off to armed, the wait takes armed to ready, and the second
  // go takes ready to done. No shorter sequence reaches the goal.
  EXPECT_EQ("0 --> Start(go)\n1 --> Wait(7)\n2 --> Start(go)\n", m.err());
  ASSERT_EQ(3u, plan->steps.size());

  // The plan as a Drosk component: one port for the action started twice.
  DroskComponentImp* imp = yorl_fr_plan_to_drosk(env, plan);
  // An unnamed temporary file that disappears when closed. The rewind below is also required
  // between writing and reading on the same stream.
  std::FILE* f = std::tmpfile();
  drosk_print_component_type(imp->type, f);
  drosk_print_component_imp(imp, f);
  std::rewind(f);
  std::string text;
  // ch is an int so that EOF stays distinct from every byte value.
  for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  // Counts the declarations of the port. Steps 0 and 2 both start go, and a port per step would
  // declare the same name twice.
  EXPECT_EQ(1u, [&] {
    std::size_t n = 0;
    for (std::size_t at = text.find("go: out event port"); at != std::string::npos; at = text.find("go: out event port", at + 1)) ++n;
    return n;
  }());
  // Mode pcN stands before step N, and the last one, pc3, reports completion. In pc1 the bound
  // delay <= 7 and the guard delay >= 7 together make the wait end at exactly 7. The transitions
  // reset delay, so each mode measures its own time.
  for (const char* part : {"idle: initial mode while (delay <= 1);", "pc1: mode while (delay <= 7);",
                           "pc3: mode while (delay <= 0);", "idle -[  start then delay := 0  ]-> pc0;",
                           "pc1 -[ when delay >= 7 then delay := 0  ]-> pc2;", "pc0 -[  go then delay := 0  ]-> pc1;",
                           "pc3 -[  completed then delay := 0  ]-> idle;", "delay : data clock;"}) {
    EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
  }

  // Unreachable goal: no plan; an init inside the goal: a plan of no step.
  Node* never = nullptr;
  // phase cannot hold two values at once, so this goal is an empty set of states and the search
  // has to end without reaching it.
  ASSERT_EQ(0, synth_parse_expr_state(env, "phase = done & phase = off", &never));
  spec->goal = never;
  m.mark();
  EXPECT_EQ(nullptr, yorl_fr_build_plan(env, spec, filter, wait, seven, nullptr));
  EXPECT_EQ("No plan exists for fire\n", m.out());
  spec->goal = init;
  YorlTimedPlan* empty = yorl_fr_build_plan(env, spec, filter, wait, seven, nullptr);
  // Null means that no plan exists, while a plan without steps means that nothing needs doing;
  // callers have to tell the two apart.
  ASSERT_NE(nullptr, empty);
  EXPECT_TRUE(empty->steps.empty());
  // The conversion also accepts a null plan and then yields a component with this fixed name.
  EXPECT_EQ("Empty_Plan", yorl_fr_plan_to_drosk(env, nullptr)->type->name);
  // Destroyed last because all three searches share this filter.
  synth_obs_filter_destroy(filter);
}

}  // namespace
