// Monitors for task files: history, future and guess variables are added to
// the built model, registered in the loaded task and seen by the engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/TaskMonitors.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

constexpr char kModel[] = R"(MODULE main
IVAR
  go : boolean;
VAR
  x : boolean;
  y : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := x | go;
  init(y) := FALSE;
  next(y) := !y;
DEFINE
  fx := x;
  fy := y & go;
)";

class TaskMonitorTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(sh.build_model(kModel)) << sh.err(); }
  void TearDown() override {
    Tressel_reset_monitors();
    Tressel_free_task();
    Ferlan_reset_monitors();
    Ferlan_free_task();
  }
  string_ptr str(const char *text) {
    return UStringMgr_find_string(PellumEnv_get<UStringMgr>(sh.env(), ENV_USTRING_MANAGER), text);
  }
  void holds(const std::string &invariant, bool expected) {
    ASSERT_EQ(0, sh.run("check_invar -p \"" + invariant + "\"")) << invariant << sh.err();
    EXPECT_NE(std::string::npos, sh.out().find(expected ? "is true" : "is false"))
        << invariant << sh.out();
  }

  FeShell sh;
};

TEST_F(TaskMonitorTest, HistoryVariablesFollowTheirFaults) {
  sh.set_option(
      "sa_tressel_task_file",
      sh.write_temp(
          "<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/>"
          "<fm name=\"fy\" nominal_value=\"FALSE\"/><fm name=\"gone\" nominal_value=\"FALSE\"/>"
          "</fmlist><obslist><obs name=\"o.1\"/></obslist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env())) << sh.err();
  EXPECT_FALSE(Tressel_history_vars_added(0));
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << sh.err();
  EXPECT_NE(std::string::npos, sh.err().find("\nWARNING: Fault variable not found: \"gone\"\n"));
  EXPECT_TRUE(Tressel_history_vars_added(0));
  EXPECT_FALSE(Tressel_history_vars_added(1));

  TresselTask *task = Tressel_get_task();
  string_ptr hx = str("_hist_var_1_fx_TRUE");
  string_ptr hy = str("_hist_var_2_fy_TRUE");
  EXPECT_EQ(str("fx"), TresselTask_get_var_fm_name(task, hx));
  EXPECT_STREQ("FALSE", TresselTask_get_var_nominal(task, hy));
  EXPECT_EQ(1, Tressel_get_number_from_history(task, hx));
  EXPECT_EQ(2, Tressel_get_number_from_history(task, hy));
  EXPECT_STREQ("TRUE", Tressel_get_value_from_history(task, hy));

  // A fault over state variables is followed at once; one over an input is
  // recorded a step later and stays.
  holds("_hist_var_1_fx_TRUE = x", true);
  holds("!_hist_var_2_fy_TRUE", false);
  holds("_hist_var_2_fy_TRUE -> x | y | !y", true);
  holds("!_hist_var_3_gone_TRUE", true);

  // A second call for the same kind adds nothing; another kind only its steps.
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); }));
  EXPECT_EQ(3u, task->var_fm.size());
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 1); })) << sh.err();
  EXPECT_TRUE(Tressel_history_vars_added(1));
  EXPECT_EQ(3u, task->var_fm.size());

  ASSERT_TRUE(sh.guarded([&] { Tressel_add_guess_vars(sh.env(), 0); })) << sh.err();
  EXPECT_EQ("_guess_var_1_o_1", task->observables[0].guess_var);
  holds("_guess_var_1_o_1 | !_guess_var_1_o_1", true);
}

TEST_F(TaskMonitorTest, SatEnginesGetTheDeterminizationLayerAndANewBooleanFsm) {
  sh.set_option(
      "sa_tressel_task_file",
      sh.write_temp(
          "<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 1); })) << sh.err();
  EXPECT_TRUE(Tressel_history_vars_added(1));
  EXPECT_FALSE(Tressel_history_vars_added(0));
  auto *st = PellumEnv_get<SymbTable>(sh.env(), ENV_SYMB_TABLE);
  EXPECT_TRUE(SymbTable_has_layer(st, "_HISTORY_LAYER_"));
  EXPECT_TRUE(SymbTable_has_layer(st, "_DET_HISTORY_LAYER_"));
  EXPECT_TRUE(PellumEnv_has_value(sh.env(), ENV_BOOL_FSM));
  // The scalar FSM is composed for every kind: the BDD engines then only add
  // their own machine.
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << sh.err();
  holds("_hist_var_1_fx_TRUE = x", true);
}

TEST_F(TaskMonitorTest, FutureVariablesShareTheHistoryLayer) {
  sh.set_option(
      "sa_tressel_task_file",
      sh.write_temp(
          "<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_future_vars(sh.env(), 0); })) << sh.err();
  EXPECT_TRUE(Tressel_future_vars_added(0));
  TresselTask *task = Tressel_get_task();
  string_ptr y = str("_hist_var_1_fx_TRUE_Future_FM");
  EXPECT_EQ(1, Tressel_get_number_from_history(task, y));
  // The future variable only falls where the failure holds.
  ASSERT_EQ(0, sh.run("check_ctlspec -p \"AG ((_hist_var_1_fx_TRUE_Future_FM & EX "
                      "!_hist_var_1_fx_TRUE_Future_FM) -> "
                      "_def_future_1_fx_TRUE_Future_FM)\""))
      << sh.err();
  EXPECT_NE(std::string::npos, sh.out().find("is true")) << sh.out();
  // After the future monitor the history monitor only sets its flag.
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << sh.err();
  EXPECT_TRUE(Tressel_history_vars_added(0));
  EXPECT_EQ(1u, task->fms[0]->history.size());
}

TEST_F(TaskMonitorTest, HistoryVariableGivenByTheTaskMustBeABooleanStateVariable) {
  sh.set_option("sa_tressel_task_file",
                sh.write_temp("<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\" "
                              "history=\"y\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << sh.err();
  EXPECT_EQ(str("fx"), TresselTask_get_var_fm_name(Tressel_get_task(), str("y")));
  Tressel_reset_monitors();
  Tressel_free_task();

  FeShell other;
  ASSERT_TRUE(other.build_model(kModel));
  other.set_option("sa_tressel_task_file",
                   other.write_temp("<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\" "
                                    "history=\"go\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(other.env()));
  EXPECT_FALSE(other.guarded([&] { Tressel_add_history_vars(other.env(), 0); }));
  EXPECT_NE(std::string::npos, other.err().find("History variable not a state boolean var: go\n"))
      << other.err();
}

// Each history variable sits below the model variable it follows and above
// the next one: its fault variable, or the deepest variable its fault
// define reads.
TEST_F(TaskMonitorTest, HistoryVariablesSitBelowTheVariablesTheyFollow) {
  FeShell other;
  ASSERT_TRUE(other.build_model(R"(MODULE main
VAR
  a : boolean;
  b : boolean;
  c : boolean;
  d : boolean;
ASSIGN
  next(a) := a;
  next(b) := b;
  next(c) := c;
  next(d) := d;
DEFINE
  fac := a & c;
)")) << other.err();
  other.set_option("sa_tressel_task_file",
                   other.write_temp("<tressel><fmlist><fm name=\"fac\" nominal_value=\"FALSE\"/>"
                                    "<fm name=\"b\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(other.env())) << other.err();
  ASSERT_TRUE(other.guarded([&] { Tressel_add_history_vars(other.env(), 0); })) << other.err();
  auto *enc = PellumEnv_get<BddEnc>(other.env(), ENV_BDD_ENCODER);
  DDMgr *dd = BddEnc_get_dd_manager(enc);
  auto level = [&](const char *name) {
    Node *flat = Compile_join_context(other.env(), nullptr, fe_parse_name(other.env(), name));
    return dd_get_level_at_index(dd, BddEnc_get_var_index(enc, flat));
  };
  const int a = level("a"), b = level("b"), c = level("c"), d = level("d");
  const int hfac = level("_hist_var_1_fac_TRUE"), hb = level("_hist_var_2_b_TRUE");
  EXPECT_TRUE(a < b && b < hb && hb < c) << a << " " << b << " " << hb << " " << c;
  EXPECT_TRUE(c < hfac && hfac < d) << c << " " << hfac << " " << d;
}

// A history variable of the file that stops the monitor leaves the task as
// it was: running again reports the same problem, not a variable the first
// run made up.
TEST_F(TaskMonitorTest, StoppedHistoryMonitorLeavesTheTaskAsItWas) {
  sh.set_option("sa_tressel_task_file",
                sh.write_temp("<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/>"
                              "<fm name=\"fy\" nominal_value=\"FALSE\" history=\"nope\"/>"
                              "</fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << run;
    EXPECT_NE(std::string::npos, sh.err().find("History variable not found: nope\n")) << sh.err();
    EXPECT_TRUE(Tressel_get_task()->fms[0]->history.empty()) << run;
  }
}

// A task none of whose fault modes names a symbol of the model (nor gives
// a history variable) stops the monitor, again on a second run; one
// symbol found is enough.
TEST_F(TaskMonitorTest, TaskWithoutAnyFaultOfTheModelIsRefused) {
  sh.set_option("sa_tressel_task_file", sh.write_temp("<tressel><fmlist><fm name=\"gx\" nominal_value=\"FALSE\"/>"
                                                      "<fm name=\"gy\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env()));
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << run;
    EXPECT_NE(std::string::npos, sh.err().find("Error: none of the fault variables of the task exists in the model\n"))
        << sh.err();
  }
  Tressel_reset_monitors();
  Tressel_free_task();
  FeShell other;
  ASSERT_TRUE(other.build_model(kModel));
  other.set_option("sa_tressel_task_file",
                   other.write_temp("<tressel><fmlist><fm name=\"gx\" nominal_value=\"FALSE\"/>"
                                    "<fm name=\"fx\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(other.env()));
  EXPECT_TRUE(other.guarded([&] { Tressel_add_history_vars(other.env(), 0); })) << other.err();
  EXPECT_NE(std::string::npos, other.err().find("WARNING: Fault variable not found: \"gx\"")) << other.err();
}

// A task that lists no fault mode at all is refused like one whose names
// are all misspelt, by every fault-tree engine: its tree would be the
// event's with no failure in it. The reader's warnings on unknown tags stay.
TEST_F(TaskMonitorTest, TaskWithoutFaultModesIsRefusedByTheAnalyses) {
  ASSERT_EQ(0, sh.run("build_boolean_model")) << sh.err();
  ASSERT_EQ(0, sh.run("bmc_setup")) << sh.err();
  const struct {
    const char *what;
    const char *task;
    const char *warning;
  } tasks[] = {
      {"empty list", "<tressel><fmlist></fmlist></tressel>", nullptr},
      {"no list", "<tressel><obslist><obs name=\"x\"/></obslist></tressel>", nullptr},
      {"unknown tags only", "<tressel><fmlist><fault name=\"fx\"/></fmlist></tressel>",
       "Warning: The tag fault is not valid and will be ignored.\n"},
  };
  for (const auto &t : tasks) {
    for (const char *command : {"compute_fault_tree", "compute_fault_tree_bmc", "compute_fault_tree_param"}) {
      sh.set_option("sa_tressel_task_file", sh.write_temp(t.task));
      sh.mark();
      EXPECT_NE(0, sh.run(std::string(command) + " fx")) << t.what << ", " << command;
      const std::string err = sh.err();
      EXPECT_NE(std::string::npos, err.find("Error: the task lists no fault mode\n")) << t.what << ": " << err;
      if (t.warning != nullptr) {
        EXPECT_NE(std::string::npos, err.find(t.warning)) << t.what << ": " << err;
      }
      EXPECT_EQ(std::string::npos, sh.out().find("cut set with no variables")) << t.what << ", " << command;
      Tressel_reset_monitors();
      Tressel_free_task();
    }
  }
}

TEST_F(TaskMonitorTest, MonitorsNeedABuiltModel) {
  FeShell bare;
  ASSERT_TRUE(bare.load(kModel, {}));
  bare.set_option(
      "sa_tressel_task_file",
      bare.write_temp(
          "<tressel><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/></fmlist></tressel>"));
  ASSERT_EQ(0, Tressel_load_task(bare.env()));
  EXPECT_FALSE(bare.guarded([&] { Tressel_add_history_vars(bare.env(), 0); }));
  EXPECT_NE(std::string::npos, bare.err().find("the model must be built")) << bare.err();
  EXPECT_FALSE(Tressel_history_vars_added(0));
}

TEST_F(TaskMonitorTest, FerlanHistoryVariablesAreNumberedInOrder) {
  sh.set_option("sa_ferlan_task_file",
                sh.write_temp("<ferlan><fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/>"
                              "<fm name=\"fy\" nominal_value=\"FALSE\"/></fmlist></ferlan>"));
  ASSERT_EQ(0, Ferlan_load_task(sh.env())) << sh.err();
  ASSERT_TRUE(sh.guarded([&] { Ferlan_add_history_vars(sh.env(), 0); })) << sh.err();
  EXPECT_TRUE(Ferlan_history_vars_added(0));
  EXPECT_EQ(1, Ferlan_get_number_from_history("_hist_var_1_fx_TRUE"));
  EXPECT_EQ(2, Ferlan_get_number_from_history("_hist_var_2_fy_TRUE"));
  EXPECT_STREQ("fy", Ferlan_get_name_from_history("_hist_var_2_fy_TRUE"));
  holds("_hist_var_1_fx_TRUE -> x", true);
  holds("!_hist_var_1_fx_TRUE", false);
}

// A fault mode whose nominal value is TRUE (its symbol holds while the
// component is well): its history variable starts at TRUE, follows the
// symbol, and drops for good once the symbol has dropped; for a Ferlan task
// too, a step after the symbol.
TEST_F(TaskMonitorTest, HistoryVariablesOfNominalTrueFaultsDropForGood) {
  FeShell m;
  ASSERT_TRUE(
      m.build_model("MODULE main\nIVAR go : boolean;\nVAR ok : boolean;\n"
                    "ASSIGN init(ok) := TRUE; next(ok) := {TRUE, FALSE};\n"
                    "DEFINE fok := ok; fin := ok | go;\n"))
      << m.err();
  auto holds_in = [&m](const std::string &invariant, bool expected) {
    ASSERT_EQ(0, m.run("check_invar -p \"" + invariant + "\"")) << invariant << m.err();
    EXPECT_NE(std::string::npos, m.out().find(expected ? "is true" : "is false")) << invariant << m.out();
  };
  const std::string faults =
      "<fmlist><fm name=\"fok\" nominal_value=\"TRUE\"/>"
      "<fm name=\"fin\" nominal_value=\"TRUE\"/></fmlist>";
  m.set_option("sa_tressel_task_file", m.write_temp("<tressel>" + faults + "</tressel>"));
  ASSERT_EQ(0, Tressel_load_task(m.env())) << m.err();
  ASSERT_TRUE(m.guarded([&] { Tressel_add_history_vars(m.env(), 0); })) << m.err();
  holds_in("_hist_var_1_fok_TRUE -> ok", true);
  holds_in("!_hist_var_1_fok_TRUE", false);
  holds_in("!_hist_var_1_fok_TRUE -> !ok", false);  // ok came back, the variable stays FALSE
  holds_in("!_hist_var_2_fin_TRUE", false);
  m.set_option("sa_ferlan_task_file", m.write_temp("<ferlan>" + faults + "</ferlan>"));
  ASSERT_EQ(0, Ferlan_load_task(m.env())) << m.err();
  ASSERT_TRUE(m.guarded([&] { Ferlan_add_history_vars(m.env(), 0); })) << m.err();
  holds_in("!_hist_var_1_fok_TRUE", false);
  holds_in("!_hist_var_1_fok_TRUE -> !ok", false);
}

// The history monitors of both task kinds in one model: the second one's
// layer gets a name of its own, so the boolean encoder commits every layer
// (and its boolean companion) once, each variable follows its own fault, and
// the encoders are taken down without reading a freed layer.
TEST_F(TaskMonitorTest, TresselAndFerlanHistoryMonitorsKeepLayersApart) {
  const std::string faults = "<fmlist><fm name=\"fx\" nominal_value=\"FALSE\"/></fmlist>";
  sh.set_option("sa_tressel_task_file", sh.write_temp("<tressel>" + faults + "</tressel>"));
  sh.set_option("sa_ferlan_task_file", sh.write_temp("<ferlan>" + faults + "</ferlan>"));
  ASSERT_EQ(0, Tressel_load_task(sh.env())) << sh.err();
  ASSERT_EQ(0, Ferlan_load_task(sh.env())) << sh.err();
  ASSERT_TRUE(sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); })) << sh.err();
  ASSERT_TRUE(sh.guarded([&] { Ferlan_add_history_vars(sh.env(), 0); })) << sh.err();
  auto *st = PellumEnv_get<SymbTable>(sh.env(), ENV_SYMB_TABLE);
  SymbLayer *tressel = SymbTable_get_layer(st, "_HISTORY_LAYER_");
  SymbLayer *ferlan = SymbTable_get_layer(st, "_HISTORY_LAYER_1");
  ASSERT_NE(nullptr, tressel);
  ASSERT_NE(nullptr, ferlan);
  EXPECT_NE(tressel, ferlan);
  auto *bdd_enc = PellumEnv_get<BddEnc>(sh.env(), ENV_BDD_ENCODER);
  std::set<std::string> seen;
  for (const char *name : BaseEnc_get_committed_layer_names(BoolEncClient_get_bool_enc(bdd_enc)))
    EXPECT_TRUE(seen.insert(name).second) << "committed twice: " << name;
  holds("_hist_var_1_fx_TRUE -> x", true);
  holds("_hist_var_2_fx_TRUE -> x", true);
}

// The history monitor is made as nodes; the module a parsed text of the
// same declarations gives is the answer it must equal, on drawn tasks over
// faults of every kind: state variables, defines over inputs, a submodule's
// variable and define, an array element, a name the model lacks, and a
// fault mode naming its own history variable (which gets no monitor).
class HistoryMonitorNodes {
 public:
  explicit HistoryMonitorNodes(PellumEnv *env) : env_(env) {}

  // Equal up to line numbers, where names are equal when their flat names
  // are (a name in a text is an atom; the monitor holds the model's flat
  // symbol).
  bool same(Node *a, Node *b) const {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    if (is_name(a) && is_name(b))
      return Compile_join_context(env_, nullptr, a) == Compile_join_context(env_, nullptr, b);
    if (node_get_type(a) != node_get_type(b)) return false;
    auto *errors = PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER);
    switch (node_get_type(a)) {
      case NUMBER: return node_get_int(a) == node_get_int(b);
      case TRUEEXP:
      case FALSEEXP:
      case BOOLEAN: return true;
      case FAILURE:
        return ErrorMgr_failure_get_kind(errors, a) == ErrorMgr_failure_get_kind(errors, b) &&
               std::string(ErrorMgr_failure_get_message(errors, a)) == ErrorMgr_failure_get_message(errors, b);
      default: return same(car(a), car(b)) && same(cdr(a), cdr(b));
    }
  }

 private:
  static bool is_name(Node *n) {
    const int t = node_get_type(n);
    return t == ATOM || t == DOT || t == ARRAY;
  }
  PellumEnv *env_;
};

TEST(HistoryMonitorNodesTest, EqualTheModuleParsedFromTheirTextOnDrawnTasks) {
  constexpr char kHierarchy[] = R"(MODULE pump(go)
VAR
  worn : boolean;
ASSIGN
  init(worn) := FALSE;
  next(worn) := worn | go;
DEFINE
  leak := worn & go;
MODULE main
IVAR
  go : boolean;
VAR
  x : boolean;
  y : boolean;
  a : array 0..1 of boolean;
  p : pump(go);
ASSIGN
  init(x) := FALSE;
  next(x) := x | go;
DEFINE
  fx := x;
  fy := y & go;
)";
  struct Fault {
    const char *name;
    const char *history;  // the task's own history variable, or null
    const char *symbol;   // as printed, or null when the model lacks it
    bool input;           // the symbol reads inputs
  };
  const std::vector<Fault> pool = {
      {"x", nullptr, "x", false},          {"fx", nullptr, "fx", false},
      {"fy", nullptr, "fy", true},         {"p.worn", nullptr, "p.worn", false},
      {"p.leak", nullptr, "p.leak", true}, {"a[1]", nullptr, "a[1]", false},
      {"gone", nullptr, nullptr, false},   {"y", "y", "y", false},
      {"go", nullptr, "go", true},
  };
  std::mt19937 rng(115);
  for (int draw = 0; draw < 16; ++draw) {
    std::vector<Fault> faults = pool;
    std::shuffle(faults.begin(), faults.end(), rng);
    faults.resize(1 + rng() % faults.size());
    if (draw == 0) faults = pool;
    std::string xml = "<tressel><fmlist>";
    for (const Fault &f : faults) {
      xml += std::string("<fm name=\"") + f.name + "\" nominal_value=\"FALSE\"" +
             (f.history != nullptr ? std::string(" history=\"") + f.history + "\"" : "") + "/>";
    }
    xml += "</fmlist></tressel>";
    SCOPED_TRACE(xml);
    const bool any = std::any_of(faults.begin(), faults.end(), [](const Fault &f) { return f.symbol != nullptr; });
    {
      FeShell sh;
      ASSERT_TRUE(sh.build_model(kHierarchy)) << sh.err();
      sh.set_option("sa_tressel_task_file", sh.write_temp(xml));
      ASSERT_EQ(0, Tressel_load_task(sh.env())) << sh.err();
      const bool added = sh.guarded([&] { Tressel_add_history_vars(sh.env(), 0); });
      ASSERT_EQ(any, added) << sh.err();
      if (added) {
        // The text the monitor stands for, from the task's new history
        // variables in the task's order.
        TresselTask *task = Tressel_get_task();
        std::string text;
        for (std::size_t i = 0; i < faults.size(); ++i) {
          const Fault &f = faults[i];
          if (f.history != nullptr) continue;
          const std::string h = UString_get_text(task->fms[i]->history.back().variable);
          const std::string F = f.symbol != nullptr ? f.symbol : "FALSE";
          const std::string init = f.symbol != nullptr && !f.input ? F : "FALSE";
          const std::string rise = f.symbol != nullptr && !f.input ? "next(" + F + ")" : F;
          text += "VAR " + h + " : boolean;\nASSIGN\n  init(" + h + ") := " + init + ";\n  next(" + h + ") := case " +
                  h + " : TRUE; TRUE : " + rise + "; esac;\n";
        }
        TaskMonitors_register_module(sh.env(), "expected monitor", text);
        PellumEnv *env = sh.env();
        Node *made = Compile_lookup_module(env, Compile_make_atom(env, " HISTORY MODULE "));
        Node *parsed = Compile_lookup_module(env, Compile_make_atom(env, "expected monitor"));
        ASSERT_NE(nullptr, made);
        ASSERT_NE(nullptr, parsed);
        EXPECT_TRUE(HistoryMonitorNodes(env).same(made, parsed)) << text;
      }
    }
    Tressel_reset_monitors();
    Tressel_free_task();
  }
}

} // namespace
