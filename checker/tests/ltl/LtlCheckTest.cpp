// LTL checking by tableau on whole models: a table of small models and
// formulas (future and past operators, with and without fairness) with the
// verdict each must get, the check object's steps and flags, and the
// counterexample: its loopback, its re-execution on the model, and the
// property record it updates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/ltl/ModelShellEnv.h"
#include "dd/dd.h"

namespace {

constexpr const char* kCounter = R"(MODULE main
VAR
  x : 0..3;
  b : boolean;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 4;
  init(b) := FALSE;
  next(b) := !b;
)";

// s may change freely; fairness decides whether it must become true.
constexpr const char* kFreeJustice = R"(MODULE main
VAR
  s : boolean;
ASSIGN
  init(s) := FALSE;
JUSTICE s
)";

constexpr const char* kFree = R"(MODULE main
VAR
  s : boolean;
ASSIGN
  init(s) := FALSE;
)";

// Compassion: whenever p holds infinitely often so does q. p toggles, q is
// free.
constexpr const char* kCompassion = R"(MODULE main
VAR
  p : boolean;
  q : boolean;
ASSIGN
  init(p) := FALSE;
  next(p) := !p;
COMPASSION (p, q)
)";

// An input drives the state.
constexpr const char* kInput = R"(MODULE main
IVAR
  i : boolean;
VAR
  x : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := i;
)";

struct VerdictCase {
  const char* name;
  const char* model;
  const char* formula;
  bool holds;
};

const VerdictCase kVerdicts[] = {
    {"GlobalTrue", kCounter, "G x < 4", true},
    {"GlobalFalse", kCounter, "G x < 3", false},
    {"FutureTrue", kCounter, "F x = 3", true},
    {"InfinitelyOften", kCounter, "G F x = 0", true},
    {"EventuallyAlwaysFalse", kCounter, "F G b", false},
    {"NextTrue", kCounter, "X x = 1", true},
    {"NextNextTrue", kCounter, "X X x = 2", true},
    {"NextFalse", kCounter, "X x = 2", false},
    {"UntilTrue", kCounter, "(x < 3) U (x = 3)", true},
    {"UntilFalse", kCounter, "(x < 2) U (x = 3)", false},
    {"ReleasesTrue", kCounter, "(x = 3) V (x <= 3)", true},
    {"ReleasesFalse", kCounter, "(x = 3) V (x < 3)", false},
    {"AlternationTrue", kCounter, "G (b -> X !b)", true},
    {"YesterdayTrue", kCounter, "G (x = 1 -> Y x = 0)", true},
    {"YesterdayFalseAtStart", kCounter, "G (x = 0 -> Y x = 3)", false},
    {"WeakYesterdayTrue", kCounter, "G (x = 0 -> Z x = 3)", true},
    {"OnceTrue", kCounter, "G (x = 2 -> O x = 0)", true},
    {"HistoricallyTrue", kCounter, "G H x < 4", true},
    {"HistoricallyOverCycles", kCounter, "G (x = 2 -> H x < 3)", false},
    {"HistoricallyFalse", kCounter, "G (x = 3 -> H x < 2)", false},
    {"SinceTrue", kCounter, "G (x = 2 -> (x > 0 S x = 0))", true},
    {"TriggeredTrue", kCounter, "G (x = 2 -> (x = 0 T x < 3))", true},
    {"JusticeMakesFutureTrue", kFreeJustice, "F s", true},
    {"JusticeInfinitelyOften", kFreeJustice, "G F s", true},
    {"WithoutJusticeFutureFalse", kFree, "F s", false},
    {"TautologyTrue", kFree, "G TRUE", true},
    {"CompassionForcesQ", kCompassion, "G F q", true},
    {"CompassionLeavesQOpen", kCompassion, "F G q", false},
    {"InputNextTrue", kInput, "G (i -> X x)", true},
    {"InputFalse", kInput, "F x", false},
    {"NextExpressionTrue", kCounter, "G (x = 1 -> next(x) = 2)", true},
    {"NextExpressionFalse", kCounter, "G (x = 1 -> next(x) = 3)", false},
};

class LtlVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(LtlVerdict, CheckLtlSpecPrintsTheVerdict) {
  const VerdictCase& c = GetParam();
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(c.model)) << m.err();
  ASSERT_EQ(0, m.run(std::string("check_ltlspec -p \"") + c.formula + "\"")) << m.err();
  const std::string out = m.out();
  const std::string verdict = c.holds ? "is true\n" : "is false\n";
  EXPECT_EQ(0u, out.rfind("-- specification ", 0)) << out;
  const std::size_t line_end = out.find('\n');
  ASSERT_NE(std::string::npos, line_end) << out;
  EXPECT_EQ(verdict, out.substr(line_end + 1 - verdict.size(), verdict.size())) << out;
  // A false property is explained by a trace; a true one is not.
  EXPECT_EQ(!c.holds, out.find("-- as demonstrated by the following execution sequence\n") !=
                          std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Models, LtlVerdict, ::testing::ValuesIn(kVerdicts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

constexpr const char* kPlainCounter = R"(MODULE main
VAR
  x : 0..3;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 4;
SPEC AG x < 4
LTLSPEC G x < 3
LTLSPEC NAME always_small := G x < 4
)";

Prop* prop_at(ModelShellEnv& m, int index) {
  return PropDb_get_prop_at_index(PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB), index);
}

TEST(LtlCheck, LassoCounterexampleText) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter)) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec -n 1"));
  EXPECT_EQ(
      "-- specification  G x < 3  is false\n"
      "-- as demonstrated by the following execution sequence\n"
      "Trace Description: LTL Counterexample \n"
      "Trace Type: Counterexample \n"
      "  -- Loop starts here\n"
      "  -> State: 1.1 <-\n"
      "    x = 0\n"
      "  -> State: 1.2 <-\n"
      "    x = 1\n"
      "  -> State: 1.3 <-\n"
      "    x = 2\n"
      "  -> State: 1.4 <-\n"
      "    x = 3\n"
      "  -> State: 1.5 <-\n"
      "    x = 0\n",
      m.out());
  // The property records its verdict and trace; the trace is an execution
  // whose loopback holds.
  EXPECT_EQ(Prop_False, Prop_get_status(prop_at(m, 1)));
  EXPECT_EQ(1, Prop_get_trace(prop_at(m, 1)));
  ASSERT_EQ(0, m.run("execute_traces 1"));
  EXPECT_EQ("Trace 1 execution completed successfully.\n4 steps performed.\n", m.out());
}

// A ring of cells moved one at a time by an input, passing a token to the
// next; each cell's justice constraints are met only by moving it, so a
// fair lasso goes round every cell.
constexpr const char* kRing = R"(MODULE cell(left, turn, me, first)
VAR st : {idle, trying, critical}; tok : boolean; c : 0..6;
ASSIGN
  init(st) := idle; init(c) := 0; init(tok) := first;
  next(st) := case turn != me : st; st = idle : {idle, trying}; st = trying & tok : critical;
                   st = critical : idle; TRUE : st; esac;
  next(c) := case turn != me : c; c < 6 : c + 1; TRUE : 0; esac;
  next(tok) := turn = me ? (tok & !pass) | left.pass : tok;
DEFINE pass := tok & st = idle;
JUSTICE st = critical | st = idle
JUSTICE c = 6
MODULE main
IVAR turn : 0..2;
VAR c0 : cell(c2, turn, 0, TRUE); c1 : cell(c0, turn, 1, FALSE); c2 : cell(c1, turn, 2, FALSE);
LTLSPEC NAME never_again := F G !(c0.st = critical)
)";

// The work of the BDD package (its computed-table lookups, which every
// recursive step makes) for one check_ltlspec command in a fresh shell.
uint64_t bdd_work_of_check(bool counterexample, std::string* out) {
  ModelShellEnv m;
  EXPECT_TRUE(m.build_model(kRing)) << m.err();
  if (!counterexample) {
    EXPECT_EQ(0, m.run("set counter_examples 0"));
  }
  const dd::Statistics& stats = DDMgr_get_dd_manager(PellumEnv_get<DDMgr>(m.env(), ENV_DD_MGR))->statistics();
  const uint64_t before = stats.cache_lookups;
  EXPECT_EQ(0, m.run("check_ltlspec -P never_again")) << m.err();
  const uint64_t work = stats.cache_lookups - before;
  *out = m.out();
  if (counterexample) {
    EXPECT_EQ(0, m.run("execute_traces 1")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out();
  }
  return work;
}

// The fair lasso comes from the fixpoints the check computed: its search
// costs a few times the verdict (it once cost some twenty times, computing
// the inputs between whole frontier sets at every step of each search).
TEST(LtlCheck, FairLassoCostsAFewTimesTheVerdict) {
  std::string verdict_only, with_lasso;
  const uint64_t verdict = bdd_work_of_check(false, &verdict_only);
  const uint64_t total = bdd_work_of_check(true, &with_lasso);
  EXPECT_EQ("-- specification  F ( G !(c0.st = critical))  is false\n", verdict_only);
  EXPECT_NE(std::string::npos, with_lasso.find("-- Loop starts here")) << with_lasso;
  EXPECT_LT(total, 3 * verdict) << "verdict " << verdict << ", with the lasso " << total;
}

TEST(LtlCheck, AllPropertiesByNameAndIndex) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  ASSERT_EQ(0, m.run("check_ltlspec -P always_small"));
  EXPECT_EQ(Prop_True, Prop_get_status(prop_at(m, 2)));
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(prop_at(m, 1)));
  ASSERT_EQ(0, m.run("check_ltlspec"));
  EXPECT_EQ(Prop_False, Prop_get_status(prop_at(m, 1)));
  // The CTL property is left alone.
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(prop_at(m, 0)));
}

TEST(LtlCheck, TableauLayersAreRemovedAndNumbered) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  ASSERT_EQ(0, m.run("check_ltlspec -p \"F x = 2\""));
  ASSERT_EQ(0, m.run("check_ltlspec -p \"G F x = 1\""));
  EXPECT_EQ(reinterpret_cast<void*>(2), PellumEnv_get_value(m.env(), "ltl_spec_counter"));
  SymbTable* st = PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE);
  for (SymbLayer* layer : SymbTable_get_layers(st))
    EXPECT_EQ(std::string::npos, std::string(SymbLayer_get_name(layer)).find("TempLayer"))
        << SymbLayer_get_name(layer);
  // The tableau names of the next check do not clash with the old ones.
  ASSERT_EQ(0, m.run("check_ltlspec -p \"X x = 1\""));
  EXPECT_NE(std::string::npos, m.out().find("is true\n"));
}

TEST(LtlCheck, ForwardEmersonLeiGivesNoTrace) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  ASSERT_EQ(0, m.run("set oreg_justice_emptiness_bdd_algorithm EL_fwd"));
  ASSERT_EQ(0, m.run("check_ltlspec -n 1"));
  EXPECT_EQ("-- specification  G x < 3  is false\n", m.out());
  EXPECT_EQ(Prop_False, Prop_get_status(prop_at(m, 1)));
  EXPECT_TRUE(get_counter_examples(m.env()));
  ASSERT_EQ(0, m.run("check_ltlspec -n 2"));
  EXPECT_EQ(Prop_True, Prop_get_status(prop_at(m, 2)));
}

TEST(LtlCheck, CompassionCounterexampleIsAFairLasso) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCompassion));
  // Compassion disables the forward algorithm.
  ASSERT_EQ(0, m.run("set oreg_justice_emptiness_bdd_algorithm EL_fwd"));
  ASSERT_EQ(0, m.run("check_ltlspec -p \"G !q\""));
  const std::string out = m.out();
  EXPECT_NE(std::string::npos, out.find("is false\n-- as demonstrated")) << out;
  EXPECT_NE(std::string::npos, out.find("-- Loop starts here")) << out;
  // p holds infinitely often on the loop, so q must hold somewhere on it.
  EXPECT_NE(std::string::npos, out.find("q = TRUE")) << out;
  ASSERT_EQ(0, m.run("execute_traces 1"));
}

struct CmdRefusal {
  const char* name;
  int stage;  // 0 nothing, 1 read, 2 flattened and encoded, 3 built
  const char* command;
  const char* err;
};

const CmdRefusal kCmdRefusals[] = {
    {"NoModel", 0, "check_ltlspec",
     "A model must be read before. Use the \"read_model\" command.\n"},
    {"NotEncoded", 1, "check_ltlspec",
     "The variables must be built before. Use the \"encode_variables\" command.\n"},
    {"NotBuilt", 2, "check_ltlspec",
     "The current partition method Threshold has not yet be computed.\n"
     "Use \t \"build_model -f -m Threshold\"\nto build the transition relation.\n"},
    {"UnknownName", 3, "check_ltlspec -P nope", "No property named \"nope\"\n"},
    {"WrongType", 3, "check_ltlspec -n 0",
     "Error: specified property type is CTL, but type LTL was expected.\n"},
};

class LtlCommandRefusal : public ::testing::TestWithParam<CmdRefusal> {};

TEST_P(LtlCommandRefusal, FailsWithItsMessage) {
  const CmdRefusal& c = GetParam();
  ModelShellEnv m;
  if (c.stage >= 1) {
    ASSERT_TRUE(m.read_model(kPlainCounter));
  }
  if (c.stage >= 2) {
    ASSERT_EQ(0, m.run("flatten_hierarchy"));
    ASSERT_EQ(0, m.run("encode_variables"));
  }
  if (c.stage >= 3) {
    ASSERT_EQ(0, m.run("build_model"));
  }
  EXPECT_EQ(1, m.run(c.command));
  EXPECT_EQ(c.err, m.err());
}

INSTANTIATE_TEST_SUITE_P(Commands, LtlCommandRefusal, ::testing::ValuesIn(kCmdRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LtlCheck, UsageErrors) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  for (const char* line : {"check_ltlspec -n 1 -p \"G x < 4\"", "check_ltlspec -m -o f",
                           "check_ltlspec x", "check_ltlspec -h"}) {
    EXPECT_EQ(1, m.run(line)) << line;
    EXPECT_EQ(0u, m.err().rfind("usage: check_ltlspec", 0)) << line;
  }
}

// The steps of the check object, as other engines drive them: without
// negation the tableau describes the formula itself, and s0 holds the
// initial states that start a path satisfying it.
TEST(LtlCheck, CheckObjectWithoutNegation) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  PellumEnv* env = m.env();
  Prop* prop = prop_at(m, 1);  // G x < 3: no path satisfies it
  Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(env, prop);
  Ltl_StructCheckLtlSpec_set_negate_formula(check, false);
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  EXPECT_TRUE(bdd_is_false(dd, Ltl_StructCheckLtlSpec_get_s0(check)));
  // "True" here means the formula has no satisfying path.
  EXPECT_EQ(Prop_True, Prop_get_status(prop));
  Ltl_StructCheckLtlSpec_destroy(check);

  Prop* always = prop_at(m, 2);  // G x < 4: the initial state starts one
  check = Ltl_StructCheckLtlSpec_create(env, always);
  Ltl_StructCheckLtlSpec_set_negate_formula(check, false);
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  bdd_ptr s0 = Ltl_StructCheckLtlSpec_get_s0_for_prop(check);
  bdd_ptr init = BddFsm_get_init(PellumEnv_get<BddFsm>(env, ENV_BDD_FSM));
  EXPECT_EQ(init, s0);
  bdd_free(dd, init);
  bdd_free(dd, s0);
  Ltl_StructCheckLtlSpec_destroy(check);
}

}  // namespace

namespace {

// The flattening of a tableau into a layer and a hierarchy of the model.
TEST(LtlSpecToHierarchy, FlattensTheTableauIntoTheLayer) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  PellumEnv* env = m.env();
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbLayer* layer = SymbTable_create_layer(st, "tableau_under_test", SYMB_LAYER_POS_BOTTOM);
  FlatHierarchy* hierarchy = FlatHierarchy_create(st);

  // The TRUE formula makes nothing and takes no specification number.
  Ltl_spec_to_hierarchy(env, ExprMgr_true(exprs), nullptr, Ltl2smv_translate, layer, hierarchy);
  EXPECT_EQ(nullptr, PellumEnv_get_value(env, "ltl_spec_counter"));
  EXPECT_EQ(0, SymbLayer_get_state_vars_num(layer));

  // F x = 3: one state variable, one define, one justice constraint.
  Node* x = NodeMgr_find_node(
      nodes, ATOM,
      node_from_ptr(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), "x")),
      nullptr);
  Node* future = NodeMgr_find_node(
      nodes, OP_FUTURE, NodeMgr_find_node(nodes, EQUAL, x, ExprMgr_number(exprs, 3)), nullptr);
  Ltl_spec_to_hierarchy(env, future, nullptr, Ltl2smv_translate, layer, hierarchy);
  EXPECT_EQ(reinterpret_cast<void*>(1), PellumEnv_get_value(env, "ltl_spec_counter"));
  EXPECT_EQ(1, SymbLayer_get_state_vars_num(layer));
  EXPECT_EQ(1, Set_get_size(FlatHierarchy_get_vars(hierarchy)));
  EXPECT_NE(nullptr, FlatHierarchy_get_justice(hierarchy));
  EXPECT_NE(nullptr, FlatHierarchy_get_init(hierarchy));
  EXPECT_NE(nullptr, FlatHierarchy_get_trans(hierarchy));

  FlatHierarchy_destroy(hierarchy);
  SymbTable_remove_layer(st, layer);
}

}  // namespace

namespace {

// The merged-justice translator decides the same way as the default one.
TEST(LtlCheck, SingleJusticeTranslatorAgrees) {
  const VerdictCase cases[] = {
      {"", kCounter, "G F x = 0 & G F x = 1", true},
      {"", kCounter, "F G b", false},
      {"", kFreeJustice, "G F s", true},
      {"", kFree, "G F s | F G !s", true},
      {"", kFree, "G F s", false},
  };
  for (const VerdictCase& c : cases) {
    ModelShellEnv m;
    ASSERT_TRUE(m.build_model(c.model));
    ASSERT_EQ(0, m.run("set ltl2smv_single_justice"));
    ASSERT_EQ(0, m.run(std::string("check_ltlspec -p \"") + c.formula + "\"")) << m.err();
    const std::string out = m.out();
    EXPECT_NE(std::string::npos, out.find(c.holds ? "is true\n" : "is false\n")) << c.formula;
    if (!c.holds) {
      // The counterexample is a lasso of the model.
      EXPECT_NE(std::string::npos, out.find("-- Loop starts here")) << out;
      EXPECT_EQ(0, m.run("execute_traces")) << m.out();
    }
  }
}

}  // namespace

namespace {

// With the cone of influence, properties are checked on their own FSMs and
// the model's BDD FSM need not exist.
TEST(LtlCheck, ConeOfInfluenceWithoutBddModel) {
  ModelShellEnv m;
  ASSERT_EQ(0, m.run("set cone_of_influence"));
  ASSERT_TRUE(m.read_model(kPlainCounter));
  ASSERT_EQ(0, m.run("flatten_hierarchy"));
  ASSERT_EQ(0, m.run("encode_variables"));
  ASSERT_EQ(0, m.run("check_ltlspec"));
  EXPECT_EQ(Prop_False, Prop_get_status(prop_at(m, 1)));
  EXPECT_EQ(Prop_True, Prop_get_status(prop_at(m, 2)));
  EXPECT_EQ(1, Prop_get_trace(prop_at(m, 1)));
}

}  // namespace

namespace {

TEST(LtlCheck, OutputToFile) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kPlainCounter));
  char name[] = "/tmp/vantor-ltl-out-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(0, m.run(std::string("check_ltlspec -o ") + name + " -n 1"));
  EXPECT_EQ(std::string("Output to file: ") + name + "\n", m.out());
  std::FILE* f = std::fopen(name, "r");
  ASSERT_NE(nullptr, f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  std::remove(name);
  EXPECT_EQ(0u, text.rfind("-- specification  G x < 3  is false\n-- as demonstrated", 0)) << text;
  // The output stream is back afterwards.
  ASSERT_EQ(0, m.run("check_ltlspec -n 2"));
  EXPECT_EQ("-- specification  G x < 4  is true\n", m.out());
}

}  // namespace
