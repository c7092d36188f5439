// The hierarchy dump commands: option handling, refusals, output files and
// the deprecated writer.
#include "checker/core/cmd/cmd.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/shell/hrc/HrcCmd.h"
#include "checker/tests/hrc/HrcTestEnv.h"

namespace {

// Registers the dump commands on top of the shared environment and takes them away again before
// that environment goes.
class HrcCmdTest : public HrcTestEnv {
 protected:
  // The base set-up runs first because the commands are registered on env_; TearDown undoes the
  // two steps in reverse order.
  void SetUp() override {
    HrcTestEnv::SetUp();
    Hrc_init_cmd(env_);
  }
  void TearDown() override {
    Hrc_quit_cmd(env_);
    HrcTestEnv::TearDown();
  }
  // Gives back the command's status: the tests here expect 0 from a finished dump and 1 from a
  // refusal or from the usage text.
  int run(const std::string& line) { return Cmd_execute_line(env_, line.c_str()); }

  void build_small() {
    HrcNode* root = main_root();
    HrcNode_add_state_variable(root, pair(atom("x"), boolean()));
  }
};

const char kDumpUsage[] =
    "usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -f format\tDumps in the given format (debug, smv or xml)\n"
    "  -o filename\tDumps output to \"filename\"\n"
    "  -d \t\tRenames every module name appending the suffix \"_hrc\"\n"
    "  -i Disable indentation.\n";

// One refused command line. With built false the hierarchy stays the empty root; out and err are
// the full text expected on each stream.
struct RefusalCase {
  const char* name;
  const char* line;
  bool built;
  const char* out;
  const char* err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class HrcCmdRefusals : public HrcCmdTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HrcCmdRefusals, PrintTheirReasonAndFail) {
  if (GetParam().built) build_small();
  EXPECT_EQ(run(GetParam().line), 1);
  // Both streams are compared whole, so a message that lands on the wrong one fails the case.
  EXPECT_EQ(out_text(), GetParam().out);
  EXPECT_EQ(err_text(), GetParam().err);
}

const RefusalCase kRefusals[] = {
    {"Help", "hrc_dump_model -h", true, "", kDumpUsage},
    {"Operand", "hrc_dump_model -f smv extra", true, "", kDumpUsage},
    {"NoFormat", "hrc_dump_model", true, "Dump format not specified!\n", kDumpUsage},
    {"NotBuilt", "hrc_dump_model -f smv", false,
     "The HRC structure was not built, use command flatten_hierarchy\n", ""},
    {"InvalidFormat", "hrc_dump_model -f json", true, "", "Invalid format 'json'\nValid formats are: debug, smv, xml\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HrcCmdRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HrcCmdTest, DumpsToTheOutputStreamOrToAFile) {
  build_small();
  EXPECT_EQ(run("hrc_dump_model -f smv -f debug -i"), 0);  // the last -f wins
  const std::string debug = out_text();
  // rfind with position 0 tests for a prefix. Because of -i, the HDS_MOD_NAME line starts in the
  // first column instead of after four spaces.
  EXPECT_EQ(debug.rfind("Begin HDS_HRC_TOP\nBegin HDS_LIST_MODS\nBegin HDS_MOD\nBegin End HDS_MOD_NAME\n", 0), 0u)
      << debug;

  const std::string file = temp_name();
  EXPECT_EQ(run("hrc_dump_model -d -f smv -o " + file), 0);
  // Reading the captured output also empties it: the debug text fetched above is gone, so this
  // shows that -o sent nothing to the output stream.
  EXPECT_EQ(out_text(), "");
  // The -d option leaves the name of main without a suffix.
  EXPECT_NE(read_file(file).find("MODULE main\n    VAR\n        x : boolean;\n"), std::string::npos)
      << read_file(file);
}

TEST_F(HrcCmdTest, InvalidFormatStillCreatesTheOutputFile) {
  build_small();
  const std::string file = temp_name();
  std::remove(file.c_str());
  EXPECT_EQ(run("hrc_dump_model -f bad -o " + file), 1);
  EXPECT_EQ(read_file(file), "");
}

TEST_F(HrcCmdTest, MissingHierarchyIsReported) {
  // The root is taken out of the environment but not destroyed; it is kept here and put back at
  // the end.
  auto* root = static_cast<HrcNode*>(PellumEnv_remove_value(env_, ENV_HRC_HIERARCHY));
  EXPECT_EQ(run("hrc_dump_model -f xml"), 1);
  EXPECT_EQ(out_text(), "The HRC structure is not available, cannot dump the model\n");
  PellumEnv_set_value(env_, ENV_HRC_HIERARCHY, root);
}

TEST_F(HrcCmdTest, UnwritableFileIsRefused) {
  build_small();
  EXPECT_EQ(run("hrc_dump_model -f smv -o /nonexistent-dir/x.smv"), 1);
  EXPECT_EQ(err_text(), "Unable to open file \"/nonexistent-dir/x.smv\".\n");
}

TEST_F(HrcCmdTest, DeprecatedWriterWarnsAndDumpsSmv) {
  const char warning[] = "Warning: hrc_write_model has been deprecated in favor of hrc_dump_model -f smv\n";
  // The warning comes even when the options are wrong.
  EXPECT_EQ(run("hrc_write_model -h"), 1);
  // A prefix test, since the text for the wrong option may follow the warning; the successful run
  // below compares the whole stream.
  EXPECT_EQ(err_text().rfind(warning, 0), 0u);
  EXPECT_EQ(run("hrc_write_model"), 1);  // nothing built yet
  EXPECT_EQ(out_text(), "The HRC structure was not built, use command flatten_hierarchy\n");
  // Throws away the second run's warning, which would otherwise still be in the text compared at
  // the end.
  err_text();

  build_small();
  HrcNode* sub = instance(PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY), "sub", "s");
  (void)sub;
  // The suffix must reach both the instance's type and the MODULE line, or s would name a module
  // that the dump does not define.
  EXPECT_EQ(run("hrc_write_model -d"), 0);
  const std::string text = out_text();
  EXPECT_NE(text.find("        s : sub_hrc;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MODULE sub_hrc\n"), std::string::npos) << text;
  EXPECT_EQ(err_text(), warning);
}

TEST_F(HrcCmdTest, CommandsAreRegisteredNotReentrantAndRemovedByQuit) {
  for (const char* name : {"hrc_dump_model", "hrc_write_model"}) {
    CommandDescr* descr = Cmd_command_lookup(env_, name);
    ASSERT_NE(descr, nullptr) << name;
    EXPECT_FALSE(descr->reentrant);
  }
  Hrc_quit_cmd(env_);
  EXPECT_FALSE(Cmd_command_defined(env_, "hrc_dump_model"));
  // TearDown quits the commands once more, so they are registered again first.
  Hrc_init_cmd(env_);
}

}  // namespace
