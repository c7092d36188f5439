// The fault-extension road: a fault-extension document is loaded and checked
// against a nominal model, the model is extended (stuck-at, inverted and
// random fault modes, with and without probability, a common cause, a
// connected event and a global transition) and written with its task file;
// both are compared with the expected texts, and the extended model reads
// back, flattens and shows the fault effects the document describes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/tests/support/ScratchDir.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

// A file of the test data: below the folder CTest names, else beside this
// source as the compiler saw it (run from the build folder).
std::string data(const std::string &name) {
  if (const char *root = std::getenv("VANTOR_TEST_DATA"))
    return std::string(root) + "/tests/fault_ext/data/" + name;
  std::string dir = __FILE__;
  dir.resize(dir.rfind('/'));
  return dir + "/data/" + name;
}

class FeExtendTest : public ::testing::Test {
protected:
  void TearDown() override { Tressel_free_task(); }

  // Reads and flattens the nominal model and loads the document.
  void load(FeShell &sh, const std::string &doc) {
    ASSERT_EQ(0, sh.run("read_model -i " + data("sensor.smv"))) << sh.err();
    ASSERT_EQ(0, sh.run("flatten_hierarchy")) << sh.err();
    ASSERT_EQ(0, sh.run("fe_load_doc -i " + doc)) << sh.err();
    EXPECT_EQ("", sh.err());
  }

  ScratchDir dir;
};

TEST_F(FeExtendTest, ExtendedModelAndTaskAreTheExpectedTexts) {
  FeShell sh;
  load(sh, data("sensor_fe.xml"));
  const std::string model = dir.path() + "/ext.smv";
  const std::string task = dir.path() + "/task.xml";
  ASSERT_EQ(0, sh.run("fe_extend_module -o " + model + " -m " + task)) << sh.err();
  EXPECT_EQ(ScratchDir::read(data("sensor_ext.smv")), ScratchDir::read(model));
  EXPECT_EQ(ScratchDir::read(data("sensor_task.xml")), ScratchDir::read(task));
}

TEST_F(FeExtendTest, ExtendedModelReadsBackWithTheFaultEffects) {
  const std::string model = dir.path() + "/ext.smv";
  const std::string task = dir.path() + "/task.xml";
  {
    FeShell sh;
    load(sh, data("sensor_fe.xml"));
    ASSERT_EQ(0, sh.run("fe_extend_module -o " + model + " -m " + task)) << sh.err();
  }
  FeShell sh;
  ASSERT_TRUE(sh.build_model(ScratchDir::read(model))) << sh.err();
  // Only s1 has the level fault model.
  EXPECT_NE(0, sh.run("check_invar -p \"s2.LevelFM.mode = NOMINAL\""));
  struct Claim {
    const char *invariant;
    bool holds;
  };
  const Claim claims[] = {
      {"s1.OutFM.mode = NOMINAL -> s1.out = s1.out_#nominal", true},
      {"s1.OutFM.mode_is_StuckAtFalse -> !s1.out", true},
      {"s1.OutFM.mode_is_Inverted -> s1.out = !s1.out_#nominal", true},
      {"s2.OutFM.mode_is_Inverted -> s2.out = !s2.out_#nominal", true},
      {"!s1.OutFM.mode_is_StuckAtFalse", false},
      {"!s1.OutFM.mode_is_Inverted", false},
      {"!s1.LevelFM.mode_is_Random", false},
      {"s1.out = s1.out_#nominal", false},
      {"s1.LevelFM.mode_is_Random -> s1.level = s1.LevelFM.level__#write", true},
  };
  for (const Claim &c : claims) {
    ASSERT_EQ(0, sh.run(std::string("check_invar -p \"") + c.invariant + "\""))
        << c.invariant << sh.err();
    EXPECT_NE(std::string::npos, sh.out().find(c.holds ? "is true" : "is false"))
        << c.invariant << sh.out();
  }
  // The failure variables the task file names are declared by the extended
  // model.
  sh.set_option("sa_tressel_task_file", task);
  ASSERT_EQ(0, Tressel_load_task(sh.env())) << sh.err();
  TresselTask *t = Tressel_get_task();
  ASSERT_EQ(6u, t->fms.size());
  for (const auto &fm : t->fms) {
    const std::string name = UString_get_text(fm->name);
    EXPECT_EQ(0, sh.run("check_invar -p \"" + name + " -> " + name + "\"")) << name << sh.err();
    EXPECT_EQ("FALSE", fm->nominal_value);
  }
}

// An empty probability is valid and means 0: the task file says "0", a
// number the analyses read back.
TEST_F(FeExtendTest, EmptyProbabilitiesAreWrittenAsZero) {
  std::string doc = ScratchDir::read(data("sensor_fe.xml"));
  for (const char *p : {"probability=\"0.01\"", "probability=\"0.001\""})
    doc.replace(doc.find(p), std::strlen(p), "probability=\"\"");
  FeShell sh;
  load(sh, dir.write("empty_fe.xml", doc));
  const std::string task = dir.path() + "/task.xml";
  ASSERT_EQ(0, sh.run("fe_extend_module -o " + dir.path() + "/ext.smv -m " + task)) << sh.err();
  const std::string t = ScratchDir::read(task);
  EXPECT_EQ(std::string::npos, t.find("probability=\"\"")) << t;
  EXPECT_NE(std::string::npos, t.find("<fm name=\"_s1#OutFM#mode_is_StuckAtFalse\" "
                                      "nominal_value=\"FALSE\" probability=\"0\"/>"))
      << t;
  EXPECT_NE(std::string::npos, t.find("<cc name=\"power\" fm=\"_MasterCC._power.cc\" probability=\"0\">")) << t;
}

TEST_F(FeExtendTest, DisabledCommonCausesLeaveNoMasterModule) {
  FeShell sh;
  load(sh, data("sensor_fe.xml"));
  const std::string model = dir.path() + "/ext.smv";
  const std::string task = dir.path() + "/task.xml";
  ASSERT_EQ(0, sh.run("fe_extend_module -c -o " + model + " -m " + task)) << sh.err();
  const std::string text = ScratchDir::read(model);
  EXPECT_EQ(std::string::npos, text.find("MasterCC"));
  const std::string t = ScratchDir::read(task);
  EXPECT_NE(std::string::npos,
            t.find("<fm name=\"s1.OutFM.mode_is_StuckAtFalse\" nominal_value=\"FALSE\" "
                   "probability=\"0.01\"/>"));
  EXPECT_NE(std::string::npos, t.find(" <cclist>\n </cclist>\n"));
}

TEST_F(FeExtendTest, AnonymizedOutputHidesTheNamesAndReadsBack) {
  const std::string model = dir.path() + "/anon.smv";
  const std::string task = dir.path() + "/anon.xml";
  {
    FeShell sh;
    load(sh, data("sensor_fe.xml"));
    ASSERT_EQ(0, sh.run("fe_extend_module -A -o " + model + " -m " + task)) << sh.err();
  }
  const std::string text = ScratchDir::read(model) + ScratchDir::read(task);
  for (const char *name :
       {"sensor", "StuckAtFalse", "OutFM", "power", "level", "mode_is", "MasterCC"})
    EXPECT_EQ(std::string::npos, text.find(name)) << name;
  FeShell sh;
  EXPECT_TRUE(sh.build_model(ScratchDir::read(model))) << sh.err();
}

// A second extension of the same hierarchy finds no instance left to extend;
// its common-cause master must not clash with the first one.
TEST_F(FeExtendTest, ExtendingTwiceWritesAReadableModel) {
  const std::string model = dir.path() + "/twice.smv";
  {
    FeShell sh;
    load(sh, data("sensor_fe.xml"));
    ASSERT_EQ(0, sh.run("fe_extend_module -o " + dir.path() + "/once.smv")) << sh.err();
    ASSERT_EQ(0, sh.run("fe_extend_module -o " + model)) << sh.err();
  }
  FeShell sh;
  EXPECT_TRUE(sh.build_model(ScratchDir::read(model))) << sh.err();
}

TEST_F(FeExtendTest, DocumentIsPrinted) {
  FeShell sh;
  EXPECT_EQ(0, sh.run("_fe_print_doc"));
  EXPECT_EQ("Document not loaded yet.\n", sh.err());
  load(sh, data("sensor_fe.xml"));
  ASSERT_EQ(0, sh.run("_fe_print_doc"));
  const std::string out = sh.out();
  for (const char *line :
       {"NC: sensor\n  FM: OutFM\n    Instances: NULL ('*')\n", "    asf FM's input: out__#read\n",
        "    input in FM: lvlvl_#1\n    value in NC: level\n",
        "      fm (LDM) event: name=flip binds=inp connected=Yes \n",
        "      GDM event: name=reset \n", "  FM: LevelFM\n    Instances: s1 \n",
        "NC: sensor\n  ce: inp\n    FM: OutFM\n    input: inp#event\n",
        "Common Causes\n  CC name: 'power'\n", "       Mode bound: 0 .. 1\n"})
    EXPECT_NE(std::string::npos, out.find(line)) << line << "\n--- in ---\n" << out;
}

} // namespace
