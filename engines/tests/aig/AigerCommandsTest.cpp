// write_aiger_model and read_aiger_model: the written circuits decided on
// their own by the IC3 library give the BDD engine's verdicts, the names of
// files, signals and specifications, the literal copy of a circuit read from
// AIGER, and circuits read from AIGER decided by the BDD engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "aiger/Aiger.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmdSignals.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/tests/support/ScratchDir.h"
#include "engines/core/aig/Aig2Smv.h"
#include "engines/tests/EnginesShell.h"
#include "ic3lib/zorlic3.h"

namespace {

// The IC3 library's answer on a circuit file: 0 holds, 1 violated.
int decide_file(const std::string& path) {
  aiger* a = aiger_init();
  const char* err = aiger_open_and_read_from_file(a, path.c_str());
  EXPECT_EQ(nullptr, err) << path << ": " << (err ? err : "");
  zorlic3_handle* h = zorlic3_new();
  int r = -1;
  if (err == nullptr && zorlic3_load_aiger(h, a) == 0) r = zorlic3_prove(h, 0);
  zorlic3_free(h);
  aiger_reset(a);
  return r;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Turns the inlining option the other way for the scope, and back after.
class FlippedInlining {
 public:
  explicit FlippedInlining(PellumEnv* env) : env_(env), inlining_(get_sexp_inlining(env)) { set(!inlining_); }
  FlippedInlining(const FlippedInlining&) = delete;
  FlippedInlining& operator=(const FlippedInlining&) = delete;
  ~FlippedInlining() { set(inlining_); }

 private:
  void set(bool on) {
    if (on)
      set_sexp_inlining(env_);
    else
      unset_sexp_inlining(env_);
  }
  PellumEnv* env_;
  bool inlining_;
};

// An expression as the session's printer writes it.
std::string printed(PellumEnv* env, Node* n) {
  const CString t(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return t != nullptr ? t.get() : "(null)";
}

// Every part of machine `got`, as the session's printer writes it, is that
// of `want`: the whole init, invar, trans, justice and compassion, and each
// variable's own.
void expect_same_machine(PellumEnv* env, const SexpFsm* got, const SexpFsm* want, const std::string& which) {
  auto text = [&](Node* n) { return printed(env, n); };
  EXPECT_EQ(text(SexpFsm_get_init(got)), text(SexpFsm_get_init(want))) << which;
  EXPECT_EQ(text(SexpFsm_get_invar(got)), text(SexpFsm_get_invar(want))) << which;
  EXPECT_EQ(text(SexpFsm_get_trans(got)), text(SexpFsm_get_trans(want))) << which;
  EXPECT_EQ(text(SexpFsm_get_justice(got)), text(SexpFsm_get_justice(want))) << which;
  EXPECT_EQ(text(SexpFsm_get_compassion(got)), text(SexpFsm_get_compassion(want))) << which;
  Set_t vars = SexpFsm_get_vars(want);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(vars, it);
    EXPECT_EQ(text(SexpFsm_get_var_init(got, v)), text(SexpFsm_get_var_init(want, v))) << which;
    EXPECT_EQ(text(SexpFsm_get_var_invar(got, v)), text(SexpFsm_get_var_invar(want, v))) << which;
    EXPECT_EQ(text(SexpFsm_get_var_trans(got, v)), text(SexpFsm_get_var_trans(want, v))) << which;
  }
}

constexpr char kModel[] = R"(MODULE main
IVAR i : boolean;
VAR x : 0..5; b : boolean;
ASSIGN init(x) := 0; next(x) := case x < 4 : x + 1; TRUE : 0; esac;
  init(b) := FALSE; next(b) := i;
INVARSPEC x < 5
INVARSPEC x < 4
INVARSPEC !(b & i)
LTLSPEC G F x = 0
LTLSPEC F G b
)";

TEST(WriteAigerModel, WrittenCircuitsGiveTheBddVerdicts) {
  ScratchDir dir;
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel)) << m.err();
  ASSERT_EQ(0, m.run("write_aiger_model -d " + dir.path() + " -p m")) << m.err();
  // The invariants in database order, then the LTL properties.
  const std::vector<std::pair<std::string, int>> expect = {{"m_invar_0.aag", 0}, {"m_invar_1.aag", 1},
                                                           {"m_invar_2.aag", 1}};
  for (const auto& [file, answer] : expect) {
    ASSERT_TRUE(exists(dir.path() + "/" + file)) << file;
    EXPECT_EQ(answer, decide_file(dir.path() + "/" + file)) << file;
  }
  // One counter numbers every file written.
  EXPECT_TRUE(exists(dir.path() + "/m_ltl_3.aag"));
  EXPECT_TRUE(exists(dir.path() + "/m_ltl_4.aag"));
  EXPECT_FALSE(exists(dir.path() + "/m_ltl_0.aag"));
  // An invariant: latches for the initialisation and model-valid signals,
  // one fresh input per state variable, one bad output.
  aiger* a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/m_invar_0.aag").c_str()));
  EXPECT_EQ(1u, a->num_bad);
  EXPECT_EQ(0u, a->num_justice);
  std::vector<std::string> names;
  for (const aiger_symbol& s : a->latches) names.push_back(s.name);
  for (const aiger_symbol& s : a->inputs) names.push_back(s.name);
  for (const char* n : {"__aig_initialized__", "__aig_model_valid__", "__aig_next_x.0"})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), n)) << n;
  aiger_reset(a);
  // An LTL property: one justice property starting with TRUE and model valid.
  a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/m_ltl_4.aag").c_str()));
  EXPECT_EQ(0u, a->num_bad);
  ASSERT_EQ(1u, a->num_justice);
  ASSERT_GE(a->justice[0].lits.size(), 2u);
  EXPECT_EQ(1u, a->justice[0].lits[0]);
  aiger_reset(a);
  EXPECT_EQ(0, decide_file(dir.path() + "/m_invar_0.aag"));
}

TEST(WriteAigerModel, OptionsSelectFilesAndForms) {
  ScratchDir dir;
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel)) << m.err();
  ASSERT_EQ(0, m.run("write_aiger_model -b -i -d " + dir.path() + " -p bin")) << m.err();
  EXPECT_TRUE(exists(dir.path() + "/bin_invar_2.aig"));
  EXPECT_FALSE(exists(dir.path() + "/bin_ltl_0.aig"));
  EXPECT_EQ(1, decide_file(dir.path() + "/bin_invar_1.aig"));
  ASSERT_EQ(0, m.run("write_aiger_model -l -d " + dir.path() + " -p l")) << m.err();
  EXPECT_TRUE(exists(dir.path() + "/l_ltl_1.aag"));
  EXPECT_FALSE(exists(dir.path() + "/l_ltl_2.aag"));
  EXPECT_FALSE(exists(dir.path() + "/l_invar_0.aag"));
  ASSERT_EQ(0, m.run("write_aiger_model -n 4 -d " + dir.path() + " -p one")) << m.err();
  EXPECT_TRUE(exists(dir.path() + "/one_invar_0.aag"));
  EXPECT_EQ(1, decide_file(dir.path() + "/one_invar_0.aag"));
  // The model alone: one justice property without literals.
  ASSERT_EQ(0, m.run("write_aiger_model -f alone -d " + dir.path())) << m.err();
  aiger* a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/alone.aag").c_str()));
  EXPECT_EQ(0u, a->num_bad);
  ASSERT_EQ(1u, a->num_justice);
  EXPECT_TRUE(a->justice[0].lits.empty());
  aiger_reset(a);
  // An unwritable folder warns and goes on.
  EXPECT_EQ(0, m.run("write_aiger_model -i -d " + dir.path() + "/missing/dir -p x"));
  EXPECT_NE(std::string::npos, m.err().find("cannot be opened for writing")) << m.err();
  EXPECT_EQ(1, m.run("write_aiger_model -i -l"));
  EXPECT_EQ(1, m.run("write_aiger_model -h"));
  EXPECT_NE(std::string::npos, m.err().find("usage: write_aiger_model [-h]"));
}

TEST(WriteAigerModel, NewEncodingMakesFunctionalLatches) {
  ScratchDir dir;
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel)) << m.err();
  ASSERT_EQ(0, m.run("set smv2aig_new_encoding 1")) << m.err();
  ASSERT_EQ(0, m.run("write_aiger_model -i -d " + dir.path() + " -p n")) << m.err();
  for (const auto& [file, answer] : std::vector<std::pair<std::string, int>>{
           {"n_invar_0.aag", 0}, {"n_invar_1.aag", 1}, {"n_invar_2.aag", 1}}) {
    EXPECT_EQ(answer, decide_file(dir.path() + "/" + file)) << file;
  }
  aiger* a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/n_invar_0.aag").c_str()));
  // next(b) <-> i defines b; x's next bits are a case expression, not a definition.
  bool x_input = false;
  for (const aiger_symbol& s : a->inputs) {
    EXPECT_NE("__aig_next_b", s.name);
    x_input = x_input || s.name.rfind("__aig_next_x", 0) == 0;
  }
  EXPECT_TRUE(x_input);
  aiger_reset(a);
  // The IC3 check under the new encoding agrees too.
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  EXPECT_EQ(2, [&] {
    const std::string out = m.out();
    int n = 0;
    for (size_t at = out.find(" is false"); at != std::string::npos; at = out.find(" is false", at + 1)) ++n;
    return n;
  }());
}

// Two bad properties, one output (ignored), a named input, an uninitialised
// latch and one justice property.
constexpr char kCircuit[] = R"(aag 5 2 2 1 1 2 0 1 0
2
4
6 10
8 8 8
6
6
8
1
2
10 2 7
i0 go
l1 cnt
b0 reached
)";

TEST(ReadAigerModel, NamesSpecificationsAndVerdicts) {
  EnginesShell m;
  const std::string file = m.write_temp(kCircuit);
  ASSERT_EQ(0, m.run("read_aiger_model -i " + file)) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("AIG input file cotains 2 bads 1 justice constraints, 0 fairness "
                                            "constraints, and 1 outputs.")) << m.out();
  EXPECT_EQ(1, m.run("read_aiger_model -i " + file));
  EXPECT_NE(std::string::npos, m.err().find("A model has already been read"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("show_property")) << m.err();
  const std::string props = m.out();
  // bad 0 is "reached" (named), bad 1 the generated "_aiger_o1__".
  EXPECT_NE(std::string::npos, props.find("AIGER_ALWAYS_1")) << props;
  EXPECT_NE(std::string::npos, props.find("AIGER_ALWAYS_0")) << props;
  EXPECT_NE(std::string::npos, props.find("AIGER_JUSTICE_0")) << props;
  EXPECT_LT(props.find("!reached"), props.find("!_aiger_o1__")) << props;
  ASSERT_EQ(0, m.run("check_invar -P AIGER_ALWAYS_1")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
  ASSERT_EQ(0, m.run("check_invar_ic3 -P AIGER_ALWAYS_1")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
  ASSERT_EQ(0, m.run("execute_traces 2")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out();
  // "cnt" is uninitialised: the second bad (cnt itself) is reachable at once.
  ASSERT_EQ(0, m.run("check_invar -P AIGER_ALWAYS_0")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
  ASSERT_EQ(0, m.run("check_ltlspec")) << m.err();
  const std::string bdd_ltl = m.out();
  ASSERT_EQ(0, m.run("check_ltlspec_klive")) << m.err();
  EXPECT_EQ(bdd_ltl.find("is true") != std::string::npos, m.out().find("is true") != std::string::npos)
      << bdd_ltl << m.out();
}

// A property added later on any gate is typed without a walk through its
// cone: gates are boolean, and operators that want other operands are
// refused as before. A model read after a reset is typed in full again.
TEST(ReadAigerModel, PropertiesOnDeepGatesAreTypedAsBoolean) {
  EnginesShell m;
  // a chain of gates g_k = g_{k-1} & i_{k % 2}, the last one the output
  constexpr unsigned kGates = 3000;
  std::string text = "aag " + std::to_string(2 + kGates) + " 2 0 1 " + std::to_string(kGates) + "\n2\n4\n" +
                     std::to_string(2 * (2 + kGates)) + "\n";
  for (unsigned k = 0; k < kGates; ++k) {
    const unsigned lhs = 2 * (3 + k);
    text +=
        std::to_string(lhs) + " " + std::to_string(k == 0 ? 2 : lhs - 2) + " " + std::to_string(2 + 2 * (k % 2)) + "\n";
  }
  const std::string deepest = "___aiger_a" + std::to_string(kGates - 1) + "__";
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(text))) << m.err();
  struct Case {
    std::string property;
    bool accepted;
  };
  const Case cases[] = {
      {"-i -p \"" + deepest + "\"", true},      {"-i -p \"!" + deepest + " | ___aiger_a7__\"", true},
      {"-l -p \"G F " + deepest + "\"", true},  {"-i -p \"" + deepest + " + 1\"", false},
      {"-i -p \"" + deepest + " = 2\"", false}, {"-i -p \"next(" + deepest + ")\"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted ? 0 : 1, m.run("add_property " + c.property)) << c.property << m.err();
  }
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("check_invar -p \"!" + deepest + " | _aiger_i0__\"")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is true")) << m.out();
  ASSERT_EQ(0, m.run("reset")) << m.err();
  const std::string model = m.write_temp("MODULE main\nVAR x : 0..3;\nDEFINE d := x + 1;\n");
  ASSERT_EQ(0, m.run("read_model -i " + model)) << m.err();
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(1, m.run("add_property -i -p \"d\"")) << m.err();
  EXPECT_EQ(0, m.run("add_property -i -p \"d = 2\"")) << m.err();
}

TEST(ReadAigerModel, ExportCopiesTheSourceCircuit) {
  ScratchDir dir;
  EnginesShell m;
  const std::string file = m.write_temp(kCircuit);
  ASSERT_EQ(0, m.run("read_aiger_model -i " + file)) << m.err();
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("write_aiger_model -i -d " + dir.path() + " -p d")) << m.err();
  aiger* a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/d_invar_0.aag").c_str()));
  EXPECT_EQ(2u, a->num_latches);  // the source's, no initialisation latch
  EXPECT_EQ(2u, a->num_inputs);
  EXPECT_EQ(1u, a->num_bad);
  aiger_reset(a);
}

// A property whose signal is a gate of the circuit reaches the IC3 library as
// the source's own literal: no second copy of its cone, as an output or as a
// bad-state property (a != b over the gates of a comparator, b following a).
TEST(ReadAigerModel, PropertyOverGatesIsTheSourceLiteral) {
  const std::string gates = "8 4 7\n10 5 6\n12 9 11\n";
  const struct {
    const char* form;
    std::string text;
  } cases[] = {
      {"output", "aag 6 1 2 1 3\n2\n4 2\n6 4\n13\n" + gates},
      {"bad", "aag 6 1 2 0 3 1\n2\n4 2\n6 4\n13\n" + gates},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(c.text))) << c.form << m.err();
    ASSERT_EQ(0, m.run("go")) << c.form << m.err();
    ASSERT_EQ(0, m.run("write_aiger_model -i -d " + dir.path() + " -p d")) << c.form << m.err();
    aiger* a = aiger_init();
    ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/d_invar_0.aag").c_str())) << c.form;
    EXPECT_EQ(3u, a->num_ands) << c.form;
    ASSERT_EQ(1u, a->num_bad) << c.form;
    EXPECT_EQ(13u, a->bad[0].lit) << c.form;
    aiger_reset(a);
    ASSERT_EQ(0, m.run("check_invar_ic3")) << c.form << m.err();
    EXPECT_NE(std::string::npos, m.out().find("is false")) << c.form << m.out();
    ASSERT_EQ(0, m.run("execute_traces")) << c.form << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << c.form << m.out();
  }
}

// A bad output that reads an input ("req") beside a latch: the circuit is
// copied as it is (its own input, no fresh input per latch), and the
// counterexample keeps the input of its last step, where the violation is.
constexpr char kInputBad[] = R"(aag 4 1 2 0 1 1
2
4 5
6 4
8
8 6 2
i0 req
l0 a
l1 b
)";

TEST(ReadAigerModel, InvariantOverInputsCopiesTheCircuit) {
  ScratchDir dir;
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(kInputBad))) << m.err();
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("write_aiger_model -i -d " + dir.path() + " -p d")) << m.err();
  aiger* a = aiger_init();
  ASSERT_EQ(nullptr, aiger_open_and_read_from_file(a, (dir.path() + "/d_invar_0.aag").c_str()));
  EXPECT_EQ(1u, a->num_inputs);
  EXPECT_EQ(2u, a->num_latches);
  aiger_reset(a);
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  const std::string out = m.out();
  EXPECT_NE(std::string::npos, out.find("is false")) << out;
  // a toggles, b follows a: b & req first holds in the third state, with
  // req of that state's step shown on the following input.
  const size_t third = out.find("State: 1.3");
  ASSERT_NE(std::string::npos, third) << out;
  EXPECT_NE(std::string::npos, out.find("_aiger_o0__ = TRUE", third)) << out;
  const size_t input = out.find("Input: 1.4", third);
  ASSERT_NE(std::string::npos, input) << out;
  EXPECT_NE(std::string::npos, out.find("req = TRUE", input)) << out;
  ASSERT_EQ(0, m.run("execute_traces")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out();
}

// The converter answers for every name it made, whether generated or made
// of a symbol: input 1's symbol is latch 0's generated name, so latch 0 gets
// it with "_" appended; latch 1 is named by its symbol; the gates are listed
// out of variable order (position 0 is the gate of literal 12).
constexpr char kLookalikes[] = R"(aag 6 2 2 0 2 1
2
4
6 12
8 10
13
12 2 6
10 4 9
i1 _aiger_l0__
l1 cnt
)";

TEST(ReadAigerModel, EveryNameAnswersItsOwnSignal) {
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(kLookalikes))) << m.err();
  PellumEnv* env = m.env();
  auto* conv = PellumEnv_get<Aig2Smv>(env, AIG2SMV_ENV_KEY);
  ASSERT_NE(nullptr, conv);
  auto name = [&](const char* text) {
    return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr, Compile_make_atom(env, text));
  };
  auto printed = [&](Node* n) {
    const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
    return std::string(s != nullptr ? s.get() : "");
  };
  const struct {
    const char* name;
    unsigned literal;  // 0: no known signal
    const char* body;  // "": no define
  } cases[] = {
      {"_aiger_i0__", 2, ""},
      {"_aiger_l0__", 4, ""},  // input 1's symbol, not latch 0
      {"_aiger_l0___", 6, ""},
      {"cnt", 8, ""},
      {"_aiger_l1__", 0, ""},  // latch 1 has its symbol
      {"_aiger_i1__", 0, ""},
      {"___aiger_a0__", 12, "(_aiger_i0__ & _aiger_l0___)"},
      {"___aiger_a1__", 10, "(_aiger_l0__ & !cnt)"},
      {"___aiger_a2__", 0, ""},  // no such gate
      {"_aiger_i00__", 0, ""},
      {"___aiger_a0___", 0, ""},
      {"_aiger_o0__", 0, "!___aiger_a0__"},  // the bad signal: a define only
      {"x", 0, ""},
  };
  for (const auto& c : cases) {
    Node* n = name(c.name);
    EXPECT_EQ(c.literal != 0, Aig2Smv_is_known_signal(conv, n)) << c.name;
    EXPECT_EQ(c.literal, Aig2Smv_literal_of_name(conv, n)) << c.name;
    EXPECT_EQ(c.body, printed(conv->define_body(n))) << c.name;
    EXPECT_EQ(*c.body != '\0', Aig2Smv_is_define(conv, n)) << c.name;
  }
  for (unsigned literal : {2u, 4u, 6u, 8u, 10u, 12u})
    EXPECT_EQ(literal, Aig2Smv_literal_of_name(conv, Aig2Smv_get_var_of_literal(conv, literal))) << literal;
  EXPECT_EQ("!(_aiger_i0__ & _aiger_l0___)", printed(Aig2Smv_expand(conv, name("_aiger_o0__"))));
}

// The gates' generated names count their positions up through every
// change of digit count (gate k is written as the variable 2 + k).
TEST(ReadAigerModel, GateNamesCountTheirPositions) {
  constexpr unsigned kGates = 1001;
  std::string text = "aag " + std::to_string(kGates + 1) + " 1 0 0 " + std::to_string(kGates) + "\n2\n";
  for (unsigned k = 0; k < kGates; ++k)
    text += std::to_string(2 * (k + 2)) + " " + std::to_string(2 * (k + 1)) + " 3\n";
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(text))) << m.err();
  auto* conv = PellumEnv_get<Aig2Smv>(m.env(), AIG2SMV_ENV_KEY);
  ASSERT_NE(nullptr, conv);
  for (unsigned k = 0; k < kGates; ++k) {
    Node* name = Aig2Smv_get_var_of_literal(conv, 2 * (k + 2));
    ASSERT_NE(nullptr, name) << k;
    const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(m.env(), ENV_WFF_PRINTER), name));
    ASSERT_STREQ(("___aiger_a" + std::to_string(k) + "__").c_str(), s.get()) << k;
  }
}

// Whether the output literal is true in some state reachable from the
// latches at 0 under some input vector, by a search of every state: the
// inputs are the variables 1.., the latches (`next` their next-state
// literals) follow, and each gate reads lower variables only.
bool output_reachable(unsigned inputs, const std::vector<std::array<unsigned, 3>>& ands,
                      const std::vector<unsigned>& next, unsigned output) {
  const unsigned latches = static_cast<unsigned>(next.size());
  std::vector<bool> value(inputs + latches + ands.size() + 1, false);
  auto holds = [&](unsigned lit) { return value[lit / 2] != (lit % 2 != 0); };
  std::vector<bool> seen(size_t{1} << latches, false);
  std::vector<unsigned> todo{0};
  seen[0] = true;
  while (!todo.empty()) {
    const unsigned state = todo.back();
    todo.pop_back();
    for (unsigned in = 0; in < (1u << inputs); ++in) {
      for (unsigned i = 0; i < inputs; ++i) value[1 + i] = ((in >> i) & 1u) != 0;
      for (unsigned l = 0; l < latches; ++l) value[inputs + 1 + l] = ((state >> l) & 1u) != 0;
      for (const auto& [lhs, rhs0, rhs1] : ands) value[lhs / 2] = holds(rhs0) && holds(rhs1);
      if (holds(output)) return true;
      unsigned after = 0;
      for (unsigned l = 0; l < latches; ++l) after |= (holds(next[l]) ? 1u : 0u) << l;
      if (!seen[after]) {
        seen[after] = true;
        todo.push_back(after);
      }
    }
  }
  return false;
}

// Gates may be listed in any order in an ASCII file: on drawn circuits
// (inputs, latches, gates over earlier signals with drawn signs, one
// output), listed in order, reversed and shuffled, each gate's define has
// its own conjunction as its body, whatever its place in the list, and the
// three listings decide the output alike, as a search of the reachable
// states does.
TEST(ReadAigerModel, GatesInAnyListingOrderKeepTheirBodies) {
  std::mt19937 rng(117);
  auto draw = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int circuit = 0; circuit < 20; ++circuit) {
    const unsigned inputs = 1 + draw(3), latches = draw(3), gates = 1 + draw(25);
    const unsigned first_gate = inputs + latches + 1;
    std::vector<std::array<unsigned, 3>> ands;  // lhs, rhs0, rhs1
    for (unsigned k = 0; k < gates; ++k) {
      const unsigned below = first_gate + k;  // variables 1 .. below - 1
      ands.push_back({2 * below, 2 * (1 + draw(below - 1)) + draw(2), 2 * (1 + draw(below - 1)) + draw(2)});
    }
    const unsigned maxvar = first_gate + gates - 1;
    const unsigned output = 2 * (1 + draw(maxvar)) + draw(2);
    std::string head = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) +
                       " 1 " + std::to_string(gates) + "\n";
    for (unsigned i = 1; i <= inputs; ++i) head += std::to_string(2 * i) + "\n";
    std::vector<unsigned> next;  // the latches' next-state literals
    for (unsigned l = 0; l < latches; ++l) {
      next.push_back(2 + draw(2 * maxvar));
      head += std::to_string(2 * (inputs + 1 + l)) + " " + std::to_string(next.back()) + "\n";
    }
    head += std::to_string(output) + "\n";
    std::vector<unsigned> shuffled(gates);
    for (unsigned k = 0; k < gates; ++k) shuffled[k] = k;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const std::string expected = output_reachable(inputs, ands, next, output) ? "false" : "true";
    for (int listing = 0; listing < 3; ++listing) {
      std::string text = head;
      for (unsigned k = 0; k < gates; ++k) {
        const unsigned at = listing == 0 ? k : listing == 1 ? gates - 1 - k : shuffled[k];
        text +=
            std::to_string(ands[at][0]) + " " + std::to_string(ands[at][1]) + " " + std::to_string(ands[at][2]) + "\n";
      }
      const std::string what = "circuit " + std::to_string(circuit) + " listing " + std::to_string(listing);
      EnginesShell m;
      ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(text))) << m.err() << what << "\n" << text;
      auto* conv = PellumEnv_get<Aig2Smv>(m.env(), AIG2SMV_ENV_KEY);
      SymbTable* st = PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE);
      auto text_of = [&](Node* n) {
        const CString t(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(m.env(), ENV_WFF_PRINTER), n));
        return std::string(t.get());
      };
      auto literal = [&](unsigned lit) {
        return std::string(lit % 2 != 0 ? "!" : "") + text_of(Aig2Smv_get_var_of_literal(conv, lit));
      };
      // (a conjunction of a signal with itself is the signal)
      auto body_of = [&](const std::array<unsigned, 3>& g) {
        return g[1] == g[2] ? literal(g[1]) : "(" + literal(g[1]) + " & " + literal(g[2]) + ")";
      };
      for (const std::array<unsigned, 3>& g : ands) {
        Node* gate = Aig2Smv_get_var_of_literal(conv, g[0]);
        ASSERT_TRUE(SymbTable_is_symbol_define(st, gate)) << what << " gate " << g[0];
        EXPECT_EQ(body_of(g), text_of(SymbTable_get_define_body(st, gate))) << what << " gate " << g[0];
      }
      // The hierarchy holds the defines as a DEFINE section would, last
      // first: the output, then the gates by their place in the listing.
      std::vector<std::string> expected_defines{"_aiger_o0__ := " + literal(output)};
      for (unsigned k = gates; k-- > 0;) {
        const unsigned at = listing == 0 ? k : listing == 1 ? gates - 1 - k : shuffled[k];
        expected_defines.push_back("___aiger_a" + std::to_string(k) + "__ := " + body_of(ands[at]));
      }
      std::vector<std::string> hierarchy_defines;
      for (OlistIter it = HrcNode_get_defines(PellumEnv_get<HrcNode>(m.env(), ENV_HRC_HIERARCHY));
           !OlistIter_is_end(it); it = OlistIter_next(it)) {
        Node* pair = static_cast<Node*>(OlistIter_element(it));
        hierarchy_defines.push_back(text_of(car(pair)) + " := " + text_of(cdr(pair)));
      }
      EXPECT_EQ(expected_defines, hierarchy_defines) << what;
      ASSERT_EQ(0, m.run("go")) << m.err() << what;
      ASSERT_EQ(0, m.run("check_invar")) << m.err() << what;
      const std::string got = m.out().find("is true") != std::string::npos ? "true" : "false";
      EXPECT_EQ(expected, got) << what;
    }
  }
}

// The latches are the model's assignments: on drawn circuits (latches reset
// to 0, 1 or left free, next-state functions over any signal, either sign,
// or a constant), the flat model files init() and next() of every latch
// with the circuit's own literals, its assignment section lists them in
// latch order (init before next), the hierarchy holds them as an ASSIGN
// section would, and the BDD engine decides the output as a search of the
// states from every initial one does.
TEST(ReadAigerModel, LatchesAreTheAssignmentsOfTheModel) {
  std::mt19937 rng(4117);
  auto draw = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int circuit = 0; circuit < 40; ++circuit) {
    const unsigned inputs = draw(3), latches = 1 + draw(4), gates = draw(6);
    const unsigned first_gate = inputs + latches + 1, maxvar = first_gate + gates - 1;
    auto any_literal = [&](unsigned below) { return draw(5) == 0 ? draw(2) : 2 * (1 + draw(below)) + draw(2); };
    std::vector<std::array<unsigned, 3>> ands;  // lhs, rhs0, rhs1
    for (unsigned k = 0; k < gates; ++k)
      ands.push_back({2 * (first_gate + k), 2 * (1 + draw(first_gate + k - 1)) + draw(2),
                      2 * (1 + draw(first_gate + k - 1)) + draw(2)});
    std::vector<unsigned> next, reset;
    std::string text = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) +
                       " 1 " + std::to_string(gates) + "\n";
    for (unsigned i = 1; i <= inputs; ++i) text += std::to_string(2 * i) + "\n";
    for (unsigned l = 0; l < latches; ++l) {
      const unsigned lit = 2 * (inputs + 1 + l);
      next.push_back(any_literal(maxvar));
      const unsigned r = draw(3);
      reset.push_back(r == 2 ? lit : r);
      text += std::to_string(lit) + " " + std::to_string(next.back()) + " " + std::to_string(reset.back()) + "\n";
    }
    const unsigned output = any_literal(maxvar);
    text += std::to_string(output) + "\n";
    for (const auto& g : ands)
      text += std::to_string(g[0]) + " " + std::to_string(g[1]) + " " + std::to_string(g[2]) + "\n";
    const std::string what = "circuit " + std::to_string(circuit) + "\n" + text;
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(text))) << m.err() << what;
    PellumEnv* env = m.env();
    auto* conv = PellumEnv_get<Aig2Smv>(env, AIG2SMV_ENV_KEY);
    auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    auto text_of = [&](Node* n) {
      if (n == nullptr) return std::string("(none)");
      const CString t(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
      return std::string(t.get());
    };
    auto literal = [&](unsigned lit) { return text_of(Aig2Smv_lit_to_expr(conv, lit)); };
    std::vector<std::string> expected, filed, hierarchy;
    for (unsigned l = 0; l < latches; ++l) {
      Node* v = Aig2Smv_get_var_of_literal(conv, 2 * (inputs + 1 + l));
      const std::string name = text_of(v);
      const bool free = reset[l] == 2 * (inputs + 1 + l);
      if (!free) expected.push_back("init(" + name + ") := " + literal(reset[l]));
      expected.push_back("next(" + name + ") := " + literal(next[l]));
      Node* init_value = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr));
      EXPECT_EQ(free ? "(none)" : literal(reset[l]), text_of(init_value)) << "latch " << l << what;
      Node* next_value = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, v, nullptr));
      EXPECT_EQ(literal(next[l]), text_of(next_value)) << "latch " << l << what;
    }
    // The assignment section: one body in the main module, a conjunction
    // of the assignments, the first one innermost.
    Node* section = FlatHierarchy_get_assign(fh);
    ASSERT_NE(nullptr, section) << what;
    EXPECT_EQ(nullptr, cdr(section)) << what;
    std::vector<Node*> pending{cdr(car(section))};
    while (!pending.empty()) {
      Node* e = pending.back();
      pending.pop_back();
      if (e == nullptr) continue;
      if (node_get_type(e) == AND) {
        pending.push_back(cdr(e));
        pending.push_back(car(e));
        continue;
      }
      ASSERT_EQ(EQDEF, node_get_type(e)) << what;
      filed.push_back(text_of(car(e)) + " := " + text_of(cdr(e)));
    }
    EXPECT_EQ(expected, filed) << what;
    auto* hrc = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
    std::vector<std::string> inits, nexts;
    for (OlistIter it = HrcNode_get_init_assigns(hrc); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      Node* a = static_cast<Node*>(OlistIter_element(it));
      inits.push_back("init(" + text_of(car(a)) + ") := " + text_of(cdr(a)));
    }
    for (OlistIter it = HrcNode_get_next_assigns(hrc); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      Node* a = static_cast<Node*>(OlistIter_element(it));
      nexts.push_back("next(" + text_of(car(a)) + ") := " + text_of(cdr(a)));
    }
    std::vector<std::string> expected_inits, expected_nexts;
    for (const std::string& e : expected) (e.rfind("init", 0) == 0 ? expected_inits : expected_nexts).push_back(e);
    EXPECT_EQ(expected_inits, inits) << what;
    EXPECT_EQ(expected_nexts, nexts) << what;
    // The verdict: the output reached from some initial state.
    std::vector<bool> value(maxvar + 1, false);
    auto holds = [&](unsigned lit) { return lit < 2 ? lit == 1 : value[lit / 2] != (lit % 2 != 0); };
    std::vector<bool> seen(size_t{1} << latches, false);
    std::vector<unsigned> todo;
    for (unsigned state = 0; state < (1u << latches); ++state) {
      bool initial = true;
      for (unsigned l = 0; l < latches; ++l)
        if (reset[l] < 2 && ((state >> l) & 1u) != reset[l]) initial = false;
      if (initial) {
        seen[state] = true;
        todo.push_back(state);
      }
    }
    bool reached = false;
    while (!todo.empty() && !reached) {
      const unsigned state = todo.back();
      todo.pop_back();
      for (unsigned in = 0; in < (1u << inputs) && !reached; ++in) {
        for (unsigned i = 0; i < inputs; ++i) value[1 + i] = ((in >> i) & 1u) != 0;
        for (unsigned l = 0; l < latches; ++l) value[inputs + 1 + l] = ((state >> l) & 1u) != 0;
        for (const auto& [lhs, rhs0, rhs1] : ands) value[lhs / 2] = holds(rhs0) && holds(rhs1);
        reached = holds(output);
        unsigned after = 0;
        for (unsigned l = 0; l < latches; ++l) after |= (holds(next[l]) ? 1u : 0u) << l;
        if (!seen[after]) {
          seen[after] = true;
          todo.push_back(after);
        }
      }
    }
    ASSERT_EQ(0, m.run("go")) << m.err() << what;
    ASSERT_EQ(0, m.run("check_invar")) << m.err() << what;
    EXPECT_EQ(reached, m.out().find("is false") != std::string::npos) << m.out() << what;
  }
}

// The gates' bodies are kept by the converter in runs until their defines
// are declared, and then read from the symbol table: on a circuit of a few
// runs, each gate, at both ends of every run, answers its own conjunction,
// from the converter and from the table, and the hierarchy lists every gate.
TEST(ReadAigerModel, GateBodiesAcrossRunsAreTheirOwnConjunctions) {
  const unsigned gates = 2 * static_cast<unsigned>(Aig2Smv::kGateBodyRun) + 3;
  // gate k = (gate k-1 or input 1) & (input 2, negated for odd k).
  std::string text = "aag " + std::to_string(2 + gates) + " 2 0 1 " + std::to_string(gates) + "\n2\n4\n" +
                     std::to_string(2 * (2 + gates)) + "\n";
  for (unsigned k = 0; k < gates; ++k)
    text += std::to_string(2 * (3 + k)) + " " + std::to_string(k == 0 ? 2 : 2 * (2 + k)) + " " +
            std::to_string(4 + k % 2) + "\n";
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(text))) << m.err();
  PellumEnv* env = m.env();
  auto* conv = PellumEnv_get<Aig2Smv>(env, AIG2SMV_ENV_KEY);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto text_of = [&](Node* n) {
    if (n == nullptr) return std::string("(none)");
    const CString t(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
    return std::string(t.get());
  };
  const unsigned run = static_cast<unsigned>(Aig2Smv::kGateBodyRun);
  for (unsigned k : {0u, 1u, run - 1, run, run + 1, 2 * run - 1, 2 * run, gates - 1}) {
    const std::string left = k == 0 ? "_aiger_i0__" : "___aiger_a" + std::to_string(k - 1) + "__";
    const std::string expected = "(" + left + " & " + (k % 2 != 0 ? "!" : "") + "_aiger_i1__)";
    Node* gate = Aig2Smv_get_var_of_literal(conv, 2 * (3 + k));
    EXPECT_EQ("___aiger_a" + std::to_string(k) + "__", text_of(gate));
    EXPECT_EQ(expected, text_of(conv->define_body(gate))) << "gate " << k;
    EXPECT_EQ(expected, text_of(SymbTable_get_define_body(st, gate))) << "gate " << k;
  }
  EXPECT_EQ(static_cast<int>(gates) + 1, HrcNode_get_defines_num(PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY)));
}

// A drawn circuit's hierarchy, whatever command reads it first (its lists
// and init()/next() assignments are made when first read), is the one the
// hierarchy dumps (SMV and XML, with line numbers) give right after reading; that dump, read back as a model,
// lists the same sections and answers the circuit's invariant alike; and a
// second circuit read after a reset gives the hierarchy a fresh session
// gives it. Functional and relational forms, latches reset to 0, 1 or left
// free, outputs over any signal.
TEST(ReadAigerModel, HierarchyReadFirstByAnyCommandIsTheModelWrittenOutAndReadBack) {
  std::mt19937 rng(9117);
  auto draw = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto draw_circuit = [&]() {
    const unsigned inputs = draw(3), latches = 1 + draw(3), gates = 1 + draw(5);
    const unsigned first_gate = inputs + latches + 1, maxvar = first_gate + gates - 1;
    auto any_literal = [&](unsigned below) { return draw(6) == 0 ? draw(2) : 2 * (1 + draw(below)) + draw(2); };
    std::string text = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) +
                       " 1 " + std::to_string(gates) + "\n";
    for (unsigned i = 1; i <= inputs; ++i) text += std::to_string(2 * i) + "\n";
    for (unsigned l = 0; l < latches; ++l) {
      const unsigned lit = 2 * (inputs + 1 + l), r = draw(3);
      text += std::to_string(lit) + " " + std::to_string(any_literal(maxvar)) + " " + std::to_string(r == 2 ? lit : r) +
              "\n";
    }
    text += std::to_string(any_literal(maxvar)) + "\n";
    for (unsigned k = 0; k < gates; ++k)
      text += std::to_string(2 * (first_gate + k)) + " " +
              std::to_string(2 * (1 + draw(first_gate + k - 1)) + draw(2)) + " " +
              std::to_string(2 * (1 + draw(first_gate + k - 1)) + draw(2)) + "\n";
    return std::make_pair(text, gates);
  };
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  ScratchDir dir;
  const std::string dump = dir.path() + "/dump.smv", scratch = dir.path() + "/scratch.txt";
  for (int circuit = 0; circuit < 24; ++circuit) {
    const auto [text, gates] = draw_circuit();
    const std::string file = dir.write("c" + std::to_string(circuit) + ".aag", text);
    for (const char* form : {"", " -r"}) {
      const std::string what = std::string("circuit ") + std::to_string(circuit) + form + "\n" + text;
      const std::string read = std::string("read_aiger_model") + form + " -i " + file;
      // The first command to read the hierarchy: none, or one of those that
      // read it, the flat model or the symbol table before it.
      const std::string deep_gate = "___aiger_a" + std::to_string(gates - 1) + "__";
      const std::vector<std::string> firsts = {"",
                                               "show_vars",
                                               "write_flat_model -o " + scratch,
                                               "hrc_dump_model -f debug -o " + scratch,
                                               "hrc_dump_model -f xml -o " + scratch,
                                               "add_property -i -p " + deep_gate,
                                               "go",
                                               "flatten_hierarchy"};
      std::string expected, expected_xml, verdict;
      for (const std::string& first : firsts) {
        SCOPED_TRACE(first);
        EnginesShell m;
        ASSERT_EQ(0, m.run(read)) << m.err() << what;
        // (flatten_hierarchy refuses: the circuit's hierarchy is flat already)
        if (!first.empty()) {
          EXPECT_EQ(first == "flatten_hierarchy" ? 1 : 0, m.run(first)) << m.err() << what;
        }
        ASSERT_EQ(0, m.run("hrc_dump_model -f smv -o " + dump)) << m.err() << what;
        const std::string got = slurp(dump);
        ASSERT_EQ(0, m.run("hrc_dump_model -f xml -o " + scratch)) << m.err() << what;
        const std::string got_xml = slurp(scratch);
        if (first.empty()) {
          expected = got;
          expected_xml = got_xml;
          ASSERT_EQ(0, m.run("go")) << m.err() << what;
          ASSERT_EQ(0, m.run("check_invar")) << m.err() << what;
          verdict = m.out().find("is false") != std::string::npos ? "false" : "true";
          // A second circuit after a reset: its own hierarchy alone.
          const std::string other = draw_circuit().first;
          const std::string other_file = dir.write("other.aag", other);
          ASSERT_EQ(0, m.run("reset")) << m.err();
          ASSERT_EQ(0, m.run("read_aiger_model" + std::string(form) + " -i " + other_file)) << m.err() << other;
          ASSERT_EQ(0, m.run("hrc_dump_model -f smv -o " + dump)) << m.err() << other;
          const std::string second = slurp(dump);
          EnginesShell fresh;
          ASSERT_EQ(0, fresh.run("read_aiger_model" + std::string(form) + " -i " + other_file)) << fresh.err();
          ASSERT_EQ(0, fresh.run("hrc_dump_model -f smv -o " + dump)) << fresh.err();
          EXPECT_EQ(slurp(dump), second) << "second circuit\n" << other << what;
        } else {
          EXPECT_EQ(expected, got) << what;
          EXPECT_EQ(expected_xml, got_xml) << what;
        }
      }
      // The dump read back as a model: the same sections, the same answer.
      EnginesShell back;
      const std::string written = dir.write("written.smv", expected);
      ASSERT_EQ(0, back.run("read_model -i " + written)) << back.err() << expected << what;
      ASSERT_EQ(0, back.run("flatten_hierarchy")) << back.err() << expected << what;
      ASSERT_EQ(0, back.run("hrc_dump_model -f smv -o " + dump)) << back.err() << what;
      EXPECT_EQ(sorted_lines(expected), sorted_lines(slurp(dump))) << what;
      ASSERT_EQ(0, back.run("go")) << back.err() << what;
      ASSERT_EQ(0, back.run("check_invar")) << back.err() << what;
      EXPECT_EQ(verdict, back.out().find("is false") != std::string::npos ? "false" : "true") << back.out() << what;
    }
  }
}

TEST(ReadAigerModel, ErrorsAndRelationalForm) {
  EnginesShell m;
  EXPECT_EQ(1, m.run("read_aiger_model -i " + m.write_temp("aag 1 1 0 1\n")));
  EXPECT_NE(std::string::npos, m.err().find("ERROR: ")) << m.err();
  EXPECT_EQ(1, m.run("read_aiger_model -i /nonexistent/file.aag"));
  EXPECT_EQ(1, m.run("read_aiger_model -x"));
  ASSERT_EQ(0, m.run("read_aiger_model -r -i " + m.write_temp("aag 2 1 1 1 0\n2\n4 2\n4\n"))) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("AIG input file cotains 1 output")) << m.out();
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("check_invar -P AIGER_ALWAYS")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
}

TEST(ReadAigerModel, MonitorRecognitionGivesBackTheEncodedModel) {
  ScratchDir dir;
  {
    EnginesShell w;
    ASSERT_TRUE(w.build_model(R"(MODULE main
VAR x : 0..5;
ASSIGN init(x) := 0; next(x) := case x < 4 : x + 1; TRUE : 0; esac;
INVARSPEC x < 4
INVARSPEC x < 5
)")) << w.err();
    ASSERT_EQ(0, w.run("write_aiger_model -d " + dir.path() + " -p c")) << w.err();
  }
  for (const auto& [file, verdict] :
       std::vector<std::pair<std::string, std::string>>{{"c_invar_0.aag", "false"}, {"c_invar_1.aag", "true"}}) {
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -m -i " + dir.path() + "/" + file)) << m.err();
    const std::string out = m.out();
    EXPECT_NE(std::string::npos, out.find("[MVR] Using \"__aig_initialized__\" as initialization variable")) << out;
    EXPECT_NE(std::string::npos, out.find("[MVR] Using \"__aig_model_valid__\" as model valid variable")) << out;
    EXPECT_NE(std::string::npos, out.find("Non determinism pattern recognized")) << out;
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("show_vars")) << m.err();
    EXPECT_EQ(std::string::npos, m.out().find("__aig_")) << m.out();  // monitors and choice inputs removed
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("is " + verdict)) << file << m.out();
    ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("is " + verdict)) << file << m.out();
  }
  // A circuit with a constraint section never applies recognition.
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -m -i " + m.write_temp("aag 2 1 1 0 0 1 1\n2\n4 1\n4\n2\n"))) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("[MVR] Cannot apply Monitor Variables Recognition")) << m.out();
  // Its constraint mentions the input: it constrains the transitions.
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
}

// Random circuits: inputs, latches starting at 0, 1 or free, gates over
// both, one bad-state output and at times an invariant constraint.
std::string random_circuit(std::mt19937& rng) {
  const unsigned inputs = 1 + rng() % 3, latches = 1 + rng() % 4, gates = 2 + rng() % 6;
  const bool constraint = rng() % 3 == 0;
  std::string text = "aag " + std::to_string(inputs + latches + gates) + " " + std::to_string(inputs) + " " +
                     std::to_string(latches) + " 0 " + std::to_string(gates) + " 1 " + (constraint ? "1" : "0") + "\n";
  auto literal = [&](unsigned below) { return std::to_string(2 * (1 + rng() % below) + rng() % 2); };
  for (unsigned i = 0; i < inputs; ++i) text += std::to_string(2 * (1 + i)) + "\n";
  for (unsigned l = 0; l < latches; ++l) {
    const unsigned lit = 2 * (1 + inputs + l);
    const int reset = static_cast<int>(rng() % 3);
    text += std::to_string(lit) + " " + literal(inputs + latches + gates) + " " +
            (reset == 2 ? std::to_string(lit) : std::to_string(reset)) + "\n";
  }
  text += literal(inputs + latches + gates) + "\n";
  if (constraint) text += literal(inputs + latches + gates) + "\n";
  for (unsigned g = 0; g < gates; ++g) {
    const unsigned lhs = 2 * (1 + inputs + latches + g);
    text += std::to_string(lhs) + " " + literal(lhs / 2 - 1) + " " + literal(lhs / 2 - 1) + "\n";
  }
  return text;
}

// The number of AND gates in the cones, through gates only, of the bad
// signal and the constraint of a circuit drawn by random_circuit.
unsigned cone_gates(const std::string& circuit) {
  std::istringstream in(circuit);
  std::string word;
  unsigned max_var = 0, inputs = 0, latches = 0, outputs = 0, gates = 0, bad = 0, constraints = 0;
  in >> word >> max_var >> inputs >> latches >> outputs >> gates >> bad >> constraints;
  std::string line;
  std::getline(in, line);
  for (unsigned i = 0; i < inputs + latches; ++i) std::getline(in, line);
  std::vector<unsigned> todo;
  for (unsigned i = 0; i < bad + constraints; ++i) {
    unsigned lit = 0;
    in >> lit;
    todo.push_back(lit / 2);
  }
  std::map<unsigned, std::pair<unsigned, unsigned>> operands;
  for (unsigned g = 0; g < gates; ++g) {
    unsigned lhs = 0, a = 0, b = 0;
    in >> lhs >> a >> b;
    operands[lhs / 2] = {a / 2, b / 2};
  }
  std::set<unsigned> seen;
  while (!todo.empty()) {
    const unsigned v = todo.back();
    todo.pop_back();
    auto it = operands.find(v);
    if (it == operands.end() || !seen.insert(v).second) continue;
    todo.push_back(it->second.first);
    todo.push_back(it->second.second);
  }
  return static_cast<unsigned>(seen.size());
}

// A circuit's gates get their defines on first use: on the IC3 road to a
// proof only the defines its property reads are made (counted by the
// symbol table),
// and every answer of the table is then the one of the same circuit whose
// symbol naming an input by its own generated name has every gate declared
// at reading: the verdicts, the bodies of gates looked up in a drawn order,
// the variables listed with and without defines, and the flat model
// written, after which every define is made.
TEST(ReadAigerModel, ACircuitsGateDefinesWaitForTheirFirstUseAndAreTheDefinesMadeAtOnce) {
  std::mt19937 rng(46);
  // The written model without its first line (the file's name) and with
  // the writer's own names numbered from 0 (the numbers go on across
  // sessions of a process).
  auto written_model = [](const std::string& text) {
    std::string res;
    std::map<std::string, int> renamed;
    const std::regex own("__expr[0-9]+");
    const std::string body = text.substr(text.find('\n') + 1);
    auto at = body.cbegin();
    for (std::sregex_iterator it(body.begin(), body.end(), own), end; it != end; ++it) {
      res.append(at, (*it)[0].first);
      res += "__expr" + std::to_string(renamed.emplace(it->str(), static_cast<int>(renamed.size())).first->second);
      at = (*it)[0].second;
    }
    return res.append(at, body.cend());
  };
  for (int draw = 0; draw < 40; ++draw) {
    const std::string circuit = random_circuit(rng);
    std::istringstream header(circuit.substr(0, circuit.find('\n')));
    std::string word;
    unsigned max_var = 0, inputs = 0, latches = 0, outputs = 0, gates = 0;
    header >> word >> max_var >> inputs >> latches >> outputs >> gates;
    EnginesShell deferred, at_once;
    EnginesShell* shells[] = {&deferred, &at_once};
    const std::string texts[] = {circuit, circuit + "i0 _aiger_i0__\n"};
    std::string answers[2];
    for (int k = 0; k < 2; ++k) {
      EnginesShell& m = *shells[k];
      ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(texts[k]))) << m.err() << circuit;
      for (const char* command : {"encode_variables", "build_boolean_model", "check_invar_ic3"})
        ASSERT_EQ(0, m.run(command)) << m.err() << circuit;
      answers[k] = m.take_out();
    }
    EXPECT_EQ(answers[1], answers[0]) << circuit;
    SymbTable* table = PellumEnv_get<SymbTable>(deferred.env(), ENV_SYMB_TABLE);
    // (at most the gates of the bad signal's and the constraint's cones,
    // unless the road built the model's machine or a counterexample, which
    // read every define)
    const unsigned on_the_road = SymbTable_get_deferred_defines_made(table);
    if (PellumEnv_get<SexpFsm>(deferred.env(), ENV_SEXP_FSM)->pending_build &&
        answers[0].find(" is true") != std::string::npos) {
      EXPECT_LE(on_the_road, cone_gates(circuit)) << circuit;
    }
    EXPECT_EQ(0u, SymbTable_get_deferred_defines_made(PellumEnv_get<SymbTable>(at_once.env(), ENV_SYMB_TABLE)));
    std::vector<unsigned> order(gates + 1);
    for (unsigned g = 0; g <= gates; ++g) order[g] = g;  // (one past the last gate: no define)
    std::shuffle(order.begin(), order.end(), rng);
    const unsigned looked_up = 1 + static_cast<unsigned>(rng() % order.size());
    for (unsigned i = 0; i < looked_up; ++i) {
      const std::string gate = "___aiger_a" + std::to_string(order[i]) + "__";
      std::string bodies[2];
      for (int k = 0; k < 2; ++k) {
        PellumEnv* env = shells[k]->env();
        SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
        Node* n = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                                    Compile_make_atom(env, gate.c_str()));
        const bool is_define = SymbTable_is_symbol_define(st, n);
        EXPECT_EQ(order[i] < gates, is_define) << gate << circuit;
        if (!is_define) continue;
        const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                                                        SymbTable_get_define_body(st, n)));
        bodies[k] = text.get();
      }
      EXPECT_EQ(bodies[1], bodies[0]) << gate << circuit;
    }
    EXPECT_LE(SymbTable_get_deferred_defines_made(table), on_the_road + looked_up) << circuit;
    for (const char* command : {"show_vars", "show_vars -D"}) {
      for (int k = 0; k < 2; ++k) ASSERT_EQ(0, shells[k]->run(command)) << shells[k]->err();
      EXPECT_EQ(at_once.take_out(), deferred.take_out()) << command << circuit;
    }
    std::string written[2];
    for (int k = 0; k < 2; ++k) {
      const std::string file = shells[k]->write_temp("");
      ASSERT_EQ(0, shells[k]->run("write_flat_model -o " + file)) << shells[k]->err();
      std::ifstream in(file);
      written[k] = written_model(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    EXPECT_EQ(written[1], written[0]) << circuit;
    EXPECT_EQ(gates, SymbTable_get_deferred_defines_made(table)) << circuit;
  }
}

// The boolean model of a circuit is built when first read, and then is
// the machine built at once, whatever options changed in between; so are
// its copies, taken before or after; a model that is no circuit is built at
// once.
TEST(ReadAigerModel, ACircuitsBooleanModelIsBuiltOnFirstUseAsAtOnce) {
  std::mt19937 rng(5);
  for (int draw = 0; draw < 24; ++draw) {
    const bool relational = draw % 4 == 3;
    EnginesShell m;
    const std::string circuit = random_circuit(rng);
    ASSERT_EQ(0, m.run(std::string("read_aiger_model ") + (relational ? "-r " : "") + "-i " + m.write_temp(circuit)))
        << m.err() << circuit;
    ASSERT_EQ(0, m.run("encode_variables")) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    PellumEnv* env = m.env();
    auto* lazy = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
    ASSERT_TRUE(static_cast<bool>(lazy->pending_build)) << "built at once " << draw << circuit;
    {
      const BoolSexpFsmOwner early_copy(BoolSexpFsm_copy(lazy));
      EXPECT_TRUE(static_cast<bool>(early_copy->pending_build));
      const BoolSexpFsmOwner to_normalise(BoolSexpFsm_copy(lazy));
      // The machine built at once, under the options of the build command.
      auto* scalar = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
      auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
      SymbLayer* det = SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), "determ");
      const BoolSexpFsmOwner at_once(
          BoolSexpFsm_create(SexpFsm_get_hierarchy(scalar), SexpFsm_get_vars(scalar), enc, det));
      // Options the build reads, changed before the first use.
      const FlippedInlining flipped(env);
      expect_same_machine(env, lazy, at_once.get(), "the model's " + circuit);
      EXPECT_FALSE(static_cast<bool>(lazy->pending_build));
      const BoolSexpFsmOwner late_copy(BoolSexpFsm_copy(lazy));
      expect_same_machine(env, early_copy.get(), at_once.get(), "an early copy " + circuit);
      expect_same_machine(env, late_copy.get(), at_once.get(), "a late copy " + circuit);
      // A normalised copy of a copy not built yet is built from the machine.
      PredicateNormaliser* normaliser = PredicateNormaliser_create(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
      const SexpFsmOwner normalised(SexpFsm_create_predicate_normalised_copy(to_normalise.get(), normaliser));
      EXPECT_EQ(printed(env, SexpFsm_get_trans(normalised.get())),
                printed(env, PredicateNormaliser_normalise_expr(normaliser, SexpFsm_get_trans(at_once.get()))));
      PredicateNormaliser_destroy(normaliser);
    }
    // The checks read the built machine.
    ASSERT_EQ(0, m.run("build_model")) << m.err();
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    const std::string bdd = m.out();
    ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
    EXPECT_EQ(engines_verdicts(bdd), engines_verdicts(m.out())) << circuit;
  }
  EnginesShell smv;
  ASSERT_TRUE(smv.build_model("MODULE main\nVAR x : boolean;\nASSIGN next(x) := !x;\nINVARSPEC x | !x\n")) << smv.err();
  ASSERT_EQ(0, smv.run("build_boolean_model")) << smv.err();
  ASSERT_NE(PellumEnv_get<BoolSexpFsm>(smv.env(), ENV_BOOL_FSM), nullptr);
  EXPECT_FALSE(static_cast<bool>(PellumEnv_get<BoolSexpFsm>(smv.env(), ENV_BOOL_FSM)->pending_build));
}

// The scalar machine of a circuit waits for its first use too: the IC3 road
// of a circuit without constraints (the circuit copied as read) builds
// neither machine, and the scalar one, its copies taken before and after
// and the boolean one built over it are then the machines built at once,
// whatever the options became in between.
TEST(ReadAigerModel, ACircuitsScalarMachineWaitsForItsFirstUseAndIsTheMachineBuiltAtOnce) {
  std::mt19937 rng(17);
  for (int draw = 0; draw < 24; ++draw) {
    const bool relational = draw % 4 == 1;
    EnginesShell m;
    const std::string circuit = random_circuit(rng);
    const bool constrained = circuit.substr(0, circuit.find('\n')).back() == '1';
    ASSERT_EQ(0, m.run(std::string("read_aiger_model ") + (relational ? "-r " : "") + "-i " + m.write_temp(circuit)))
        << m.err() << circuit;
    ASSERT_EQ(0, m.run("encode_variables")) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    PellumEnv* env = m.env();
    auto* scalar = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    auto* boolean = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
    ASSERT_TRUE(static_cast<bool>(scalar->pending_build)) << "built at once " << draw << circuit;
    EXPECT_TRUE(SexpFsm_is_circuit(scalar));
    const SexpFsmOwner early_copy(SexpFsm_copy(scalar));
    EXPECT_TRUE(static_cast<bool>(early_copy->pending_build));
    ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
    if (!constrained) {
      EXPECT_TRUE(static_cast<bool>(scalar->pending_build)) << "the IC3 road built the scalar machine" << circuit;
      EXPECT_TRUE(static_cast<bool>(boolean->pending_build)) << "the IC3 road built the boolean machine" << circuit;
    }
    // The machines built at once, under the options of the build command.
    auto* hierarchy = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    const SexpFsmOwner at_once(FsmBuilder_create_scalar_sexp_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
                                                                 hierarchy, SexpFsm_get_vars(scalar)));
    auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    SymbLayer* det = SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), "determ");
    const BoolSexpFsmOwner bool_at_once(
        BoolSexpFsm_create(SexpFsm_get_hierarchy(at_once.get()), SexpFsm_get_vars(at_once.get()), enc, det));
    const FlippedInlining flipped(env);
    // The boolean machine first: it builds the scalar one it is made over.
    expect_same_machine(env, boolean, bool_at_once.get(), "the boolean machine " + circuit);
    expect_same_machine(env, scalar, at_once.get(), "the model's " + circuit);
    EXPECT_FALSE(static_cast<bool>(scalar->pending_build));
    const SexpFsmOwner late_copy(SexpFsm_copy(scalar));
    expect_same_machine(env, early_copy.get(), at_once.get(), "an early copy " + circuit);
    expect_same_machine(env, late_copy.get(), at_once.get(), "a late copy " + circuit);
  }
  // A model that is no circuit has its scalar machine built at once.
  EnginesShell smv;
  ASSERT_TRUE(smv.build_model("MODULE main\nVAR x : boolean;\nASSIGN next(x) := !x;\nINVARSPEC x | !x\n")) << smv.err();
  EXPECT_FALSE(static_cast<bool>(PellumEnv_get<SexpFsm>(smv.env(), ENV_SEXP_FSM)->pending_build));
}

// Several properties of a circuit on the IC3 road, each checked alone by
// its index in a shuffled order: the circuit's bad output, its negation,
// and clauses over latches, the input and the output (the road copies the
// circuit as read for some of them and encodes the model for the others).
// Each verdict is the BDD engine's on a fresh model, and every counterexample
// re-executes on the model, circuits with an invariant constraint included.
TEST(ReadAigerModel, EveryPropertyOfACircuitGetsItsBddVerdictOnTheIc3Road) {
  std::mt19937 rng(40);
  for (int draw = 0; draw < 30; ++draw) {
    const std::string circuit = random_circuit(rng);
    std::istringstream header(circuit.substr(0, circuit.find('\n')));
    std::string tag;
    unsigned maxvar = 0, inputs = 0, latches = 0;
    header >> tag >> maxvar >> inputs >> latches;
    auto signal = [&] {
      const unsigned k = rng() % 4;
      const std::string name = k == 0   ? "_aiger_i0__"
                               : k == 1 ? "_aiger_o0__"
                                        : "_aiger_l" + std::to_string(rng() % latches) + "__";
      return (rng() % 2 ? "!" : "") + name;
    };
    std::vector<std::string> props = {"_aiger_o0__"};
    for (int c = 0; c < 3; ++c) {
      std::string clause = signal();
      for (unsigned n = rng() % 3; n > 0; --n) clause += " | " + signal();
      props.push_back(clause);
    }
    std::vector<int> order = {0, 1, 2, 3, 4};
    std::shuffle(order.begin(), order.end(), rng);
    std::map<std::string, std::string> want, got;
    {
      EnginesShell m;
      ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
      ASSERT_EQ(0, m.run("go")) << m.err();
      for (const std::string& p : props) ASSERT_EQ(0, m.run("add_property -i -p \"" + p + "\"")) << m.err();
      ASSERT_EQ(0, m.run("check_invar")) << m.err();
      want = engines_verdicts(m.out());
    }
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
    ASSERT_EQ(0, m.run("go")) << m.err();
    for (const std::string& p : props) ASSERT_EQ(0, m.run("add_property -i -p \"" + p + "\"")) << m.err();
    int violated = 0;
    for (int k : order) {
      ASSERT_EQ(0, m.run("check_invar_ic3 -n " + std::to_string(k))) << m.err() << circuit;
      for (const auto& [prop, verdict] : engines_verdicts(m.out())) {
        got[prop] = verdict;
        violated += verdict == "false" ? 1 : 0;
      }
    }
    ASSERT_FALSE(want.empty()) << circuit;
    ASSERT_EQ(want, got) << circuit;
    for (int t = 1; t <= violated; ++t) {
      ASSERT_EQ(0, m.run("execute_traces " + std::to_string(t))) << m.err() << circuit;
      EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << circuit;
    }
  }
}

// An interrupt that unwinds the first build of a circuit's boolean model
// (the booleanization has a check point per conjunct) leaves the model to
// be built by its next use, the same machine, and the checks go on.
TEST(ReadAigerModel, AnInterruptedFirstBuildIsBuiltAgainByTheNextUse) {
  const std::string circuit = "aag 5 1 2 0 2 1\n2\n4 8 0\n6 10 1\n10\n8 2 7\n10 4 3\n";
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err();
  ASSERT_EQ(0, m.run("encode_variables")) << m.err();
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  PellumEnv* env = m.env();
  auto* lazy = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  ASSERT_TRUE(static_cast<bool>(lazy->pending_build));
  auto* scalar = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  SymbLayer* det = SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), "determ");
  BoolSexpFsm* at_once = BoolSexpFsm_create(SexpFsm_get_hierarchy(scalar), SexpFsm_get_vars(scalar),
                                            PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), det);
  struct sigaction saved {};
  sigaction(SIGINT, nullptr, &saved);
  cmd_sigint_catch(env);
  std::raise(SIGINT);
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool finished = ErrorMgr_catch(errors, [&] { SexpFsm_get_trans(lazy); });
  cmd_take_interrupt();
  sigaction(SIGINT, &saved, nullptr);
  ASSERT_FALSE(finished) << "the build met no check point";
  EXPECT_TRUE(static_cast<bool>(lazy->pending_build));
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  auto text = [&](Node* n) {
    const CString t(MasterPrinter_node_to_string(printer, n));
    return std::string(t != nullptr ? t.get() : "(null)");
  };
  ASSERT_NE(nullptr, SexpFsm_get_hierarchy(lazy));
  EXPECT_EQ(text(SexpFsm_get_init(lazy)), text(SexpFsm_get_init(at_once)));
  EXPECT_EQ(text(SexpFsm_get_trans(lazy)), text(SexpFsm_get_trans(at_once)));
  BoolSexpFsm_destroy(at_once);
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  ASSERT_EQ(0, m.run("check_invar_bmc -a een-sorensson -k 4")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
}

// A scalar machine that is no longer the circuit's alone (a product with
// another machine, as the monitors of a task give) is booleanized at once,
// although the model's hierarchy is still the circuit read.
TEST(ReadAigerModel, AProductOfACircuitsMachineIsBuiltAtOnce) {
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp("aag 3 1 1 1 1\n2\n4 6\n4\n6 2 5\n"))) << m.err();
  ASSERT_EQ(0, m.run("encode_variables")) << m.err();
  auto* scalar = PellumEnv_get<SexpFsm>(m.env(), ENV_SEXP_FSM);
  if (scalar == nullptr) {
    ASSERT_EQ(0, m.run("build_flat_model")) << m.err();
    scalar = PellumEnv_get<SexpFsm>(m.env(), ENV_SEXP_FSM);
  }
  ASSERT_NE(nullptr, scalar);
  SexpFsm* other = SexpFsm_copy(scalar);
  SexpFsm_apply_synchronous_product(scalar, other);
  SexpFsm_destroy(other);
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  EXPECT_FALSE(static_cast<bool>(PellumEnv_get<BoolSexpFsm>(m.env(), ENV_BOOL_FSM)->pending_build));
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  ASSERT_EQ(0, m.run("check_invar_bmc -a een-sorensson -k 3")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
}

bool reordering(EnginesShell& m) {
  return dd_reordering_status(PellumEnv_get<DDMgr>(m.env(), ENV_DD_MGR), nullptr) != 0;
}

// The file's order of a circuit's variables (inputs, then latches) says
// nothing of which signals go together: the diagram manager reorders them
// for a circuit read from AIGER, unless an order file gives the order; a
// model read afterwards gets the option's setting back.
TEST(ReadAigerModel, CircuitVariablesAreReorderedUnlessAnOrderIsGiven) {
  struct Case {
    const char* setup;
    bool reorders;
  };
  for (const Case& c : {Case{"", true}, Case{"set dynamic_reorder 1", true}}) {
    EnginesShell m;
    if (*c.setup != '\0') {
      ASSERT_EQ(0, m.run(c.setup)) << m.err();
    }
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(kCircuit))) << m.err();
    EXPECT_EQ(c.reorders, reordering(m)) << c.setup;
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("check_invar -P AIGER_ALWAYS_1")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
    ASSERT_EQ(0, m.run("reset")) << m.err();
    ASSERT_TRUE(m.build_model(kModel)) << m.err();
    EXPECT_EQ(*c.setup != '\0', reordering(m)) << c.setup;
  }
  EnginesShell m;
  const std::string circuit = m.write_temp(kCircuit);
  const std::string order = m.write_temp("go\n_aiger_i1__\n_aiger_l0__\ncnt\n");
  ASSERT_EQ(0, m.run("set input_order_file " + order)) << m.err();
  ASSERT_EQ(0, m.run("read_aiger_model -i " + circuit)) << m.err();
  EXPECT_FALSE(reordering(m));
}

// A design circuit of the shared corpus (30 inputs, 47 latches, 304 gates):
// in the file's order its diagrams took more than 1 GB and 60 s, where the
// reordering decides it in a fraction of a second.
TEST(ReadAigerModel, ADesignCircuitBuildsAndIsDecided) {
  const std::string dir = engines_corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no circuit corpus (../shared/bench beside the repository)";
  const std::string file = dir + "/../hwmcc/srg5ptimo.aig";
  if (!exists(file)) GTEST_SKIP() << "no " << file;
  EnginesShell m;
  ASSERT_EQ(0, m.run("read_aiger_model -i " + file)) << m.err();
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false")) << m.out();
}

TEST(ReadAigerModel, CorpusCircuitsGiveTheReferenceBddVerdict) {
  const std::string dir = engines_corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no circuit corpus (../shared/bench/circuits beside the repository)";
  for (const auto& [file, verdict] :
       std::vector<std::pair<std::string, std::string>>{{"c627", "true"}, {"c600", "false"}, {"c688", "true"}}) {
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + dir + "/" + file + ".aig")) << m.err();
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("is " + verdict)) << file << m.out();
  }
}

}  // namespace
