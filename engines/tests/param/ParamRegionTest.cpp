// Parameter synthesis with the circuit engine's parametric IC3: each region
// is checked against the model itself. For every valuation of the
// parameters, the model with the parameters fixed in INIT is checked by the
// BDD engine twice: the property, and the region as an invariant (it only
// reads parameters, so it holds exactly when the valuation is inside). For
// the property as given the two verdicts agree; through the negated
// property the region is where the property's expression can be reached,
// so INVARSPEC !expr fails exactly inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/param/Param.h"
#include "engines/core/param/ParamBmc.h"
#include "engines/tests/EnginesShell.h"

namespace {

struct ParamCase {
  const char* name;
  const char* model;  // boolean frozen parameters
  const char* expr;   // the invariant (or the LTL property)
  bool ltl = false;
};

const ParamCase kCases[] = {
    {"two_faults", R"(MODULE main
FROZENVAR f1 : boolean; f2 : boolean;
VAR a : boolean; b : boolean;
ASSIGN init(a) := FALSE; next(a) := f1 | a; init(b) := FALSE; next(b) := f2 | b;
)", "!(a & b)"},
    {"both_faults_reached", R"(MODULE main
FROZENVAR f1 : boolean; f2 : boolean; f3 : boolean;
VAR a : boolean; b : boolean;
ASSIGN init(a) := FALSE; next(a) := f1 | a; init(b) := FALSE; next(b) := (f2 & a) | f3 | b;
)", "a & b"},
    {"counter_and_choice", R"(MODULE main
FROZENVAR up : boolean; fast : boolean; guard : boolean;
VAR x : 0..7;
ASSIGN init(x) := 0;
  next(x) := case up & fast & x < 6 : x + 2; up & x < 7 : x + 1; TRUE : x; esac;
)", "x != 5 | guard"},
    {"always_safe", R"(MODULE main
FROZENVAR p : boolean;
VAR s : boolean;
ASSIGN init(s) := FALSE; next(s) := s & p;
)", "!s"},
    {"never_safe", R"(MODULE main
FROZENVAR p : boolean; q : boolean;
VAR s : 0..2;
ASSIGN init(s) := 0; next(s) := case s < 2 : s + 1; TRUE : s; esac;
)", "s < 2 | (p & q & !p)"},
};

struct Computed {
  std::string region;
  std::vector<std::string> params;
};

std::string spec_line(const ParamCase& c, const std::string& expr) {
  return std::string(c.ltl ? "LTLSPEC " : "INVARSPEC ") + expr + "\n";
}
std::string with_spec(const ParamCase& c) { return std::string(c.model) + spec_line(c, c.expr); }

Computed compute(const ParamCase& pc, std::uint32_t flags, int algorithm = 0) {
  EnginesShell m;
  Computed c;
  if (!m.load(with_spec(pc), {"go", "build_boolean_model", "go_qsol"})) {
    ADD_FAILURE() << m.err();
    return c;
  }
  PellumEnv* env = m.env();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Olist* params = Olist_create();
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_FROZEN_VAR);
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* v = SymbTable_iter_get_symbol(st, &it);
    Olist_append(params, v);
    char* text = MasterPrinter_node_to_string(printer, v);
    c.params.push_back(text);
    std::free(text);
  }
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  Node* region = Param_compute_region(env, prop, params, algorithm, flags, 0, 0);
  Olist_destroy(params);
  if (region == nullptr) {
    ADD_FAILURE() << "no region: " << m.err();
    return c;
  }
  char* text = MasterPrinter_node_to_string(printer, region);
  c.region = text;
  std::free(text);
  return c;
}

// The BDD verdict of the property at index i.
std::string verdict_of(EnginesShell& m, int i, bool ltl = false) {
  EXPECT_EQ(0, m.run((ltl ? "check_ltlspec -n " : "check_invar -n ") + std::to_string(i))) << m.err();
  const auto v = engines_verdicts(m.out());
  return v.size() == 1 ? v.begin()->second : "none";
}

// Checks the region against every parameter valuation.
void expect_region_right(const ParamCase& pc, const Computed& c, bool as_given) {
  const size_t n = c.params.size();
  const std::string spec = as_given ? std::string(pc.expr) : "!(" + std::string(pc.expr) + ")";
  for (unsigned v = 0; v < (1u << n); ++v) {
    std::string fixed = "TRUE";
    for (size_t i = 0; i < n; ++i) fixed += std::string(" & ") + ((v >> i) & 1 ? "" : "!") + c.params[i];
    EnginesShell m;
    ASSERT_TRUE(m.load(std::string(pc.model) + "INIT " + fixed + "\n" + spec_line(pc, spec) + "INVARSPEC " +
                           c.region + "\n",
                       {"go"}))
        << m.err();
    const std::string property = verdict_of(m, 0, pc.ltl), inside = verdict_of(m, 1);
    const std::string expected = as_given ? property : property == "true" ? "false" : "true";
    EXPECT_EQ(expected, inside) << pc.name << ": region " << c.region << " at " << fixed;
  }
}

class ParamRegions : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamRegions, RegionsAreRightForEveryValuation) {
  const Computed given = compute(GetParam(), PARAM_AS_GIVEN);
  ASSERT_FALSE(given.region.empty());
  RecordProperty("region", given.region);
  expect_region_right(GetParam(), given, true);
  const Computed negated = compute(GetParam(), 0);
  ASSERT_FALSE(negated.region.empty());
  RecordProperty("negated_region", negated.region);
  expect_region_right(GetParam(), negated, false);
}

INSTANTIATE_TEST_SUITE_P(Models, ParamRegions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The SMT engine's parametric IC3 (algorithm 1) on the same models: its
// regions are right for every valuation too.
TEST_P(ParamRegions, SmtRegionsAreRightForEveryValuation) {
  const Computed given = compute(GetParam(), PARAM_AS_GIVEN, 1);
  ASSERT_FALSE(given.region.empty());
  RecordProperty("region", given.region);
  expect_region_right(GetParam(), given, true);
}

// An integer parameter: x grows by p from 0 and must stay at most 10, which
// holds exactly where p <= 0. Sampled values inside the region make the
// property hold when fixed in INIT, values outside make it fail.
TEST(ParamRegion, IntegerParameterRegionIsRightOnSamples) {
  const ParamCase pc{"step", "MODULE main\nFROZENVAR p : integer;\nVAR x : integer;\n"
                             "ASSIGN init(x) := 0; next(x) := x + p;\n", "x <= 10"};
  EnginesShell m;
  ASSERT_TRUE(m.load(with_spec(pc), {"go_qsol"})) << m.err();
  PellumEnv* env = m.env();
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Olist* params = Olist_create();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_FROZEN_VAR);
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) Olist_append(params, SymbTable_iter_get_symbol(st, &it));
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  Node* region = Param_compute_region(env, prop, params, 1, PARAM_AS_GIVEN, 0, 0);
  Olist_destroy(params);
  ASSERT_NE(nullptr, region) << m.err();
  char* text = MasterPrinter_node_to_string(printer, region);
  const std::string r = text;
  std::free(text);
  for (int v = -3; v <= 3; ++v) {
    EnginesShell s;
    const std::string fixed = "INIT p = " + std::to_string(v) + "\n";
    ASSERT_TRUE(s.load(std::string(pc.model) + fixed + "INVARSPEC " + pc.expr + "\nINVARSPEC " + r + "\n",
                       {"go_qsol"}))
        << s.err();
    ASSERT_EQ(0, s.run("check_invar_ic3")) << s.err();
    const auto verdicts = engines_verdicts(s.out());
    ASSERT_EQ(2u, verdicts.size()) << s.out();
    const std::string expected = v <= 0 ? "true" : "false";
    EXPECT_EQ(expected, verdicts.at(pc.expr)) << "p = " << v;
    EXPECT_EQ(expected, verdicts.at(r)) << "region " << r << " at p = " << v;
  }
}

// A failed set-up of the SMT engine is an error (no region), never the
// region of a run without parameters.
TEST(ParamRegion, UnavailableAlgorithmsGiveNoRegion) {
  EnginesShell m;
  ASSERT_TRUE(m.load(with_spec(kCases[0]), {"go", "go_qsol"})) << m.err();
  PellumEnv* env = m.env();
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Olist* params = Olist_create();
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_FROZEN_VAR);
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) Olist_append(params, SymbTable_iter_get_symbol(st, &it));
  EXPECT_EQ(nullptr, Param_compute_region(env, prop, params, 1, PARAM_AS_GIVEN, 2, 0));
  EXPECT_NE(std::string::npos, m.err().find("Cardinality bound not yet supported")) << m.err();
  Olist_destroy(params);
}

// Bounded enumeration (algorithms 2-5) synthesises monotonic regions of
// parameters that the property reads, a parameter set TRUE taking a
// violation away (the fault-tree use: "this fault is disabled"). Each
// region is checked valuation by valuation as above.
#define LATCHED(v) "  init(" v ") := FALSE; next(" v ") := case " v " : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
const ParamCase kMonotonicCases[] = {
    {"two_faults",
     "MODULE main\nFROZENVAR d1 : boolean; d2 : boolean;\nVAR a : boolean; b : boolean;\nASSIGN\n" LATCHED("a")
         LATCHED("b"),
     "((a -> !d1) & (b -> !d2)) -> !(a & b)"},
    {"either_path",
     "MODULE main\nFROZENVAR d1 : boolean; d2 : boolean; d3 : boolean;\n"
     "VAR f1 : boolean; f2 : boolean; f3 : boolean; x : 0..4;\nASSIGN\n" LATCHED("f1") LATCHED("f2") LATCHED(
         "f3") "  init(x) := 0;\n  next(x) := case f1 & x < 4 : x + 1; f2 & f3 & x < 2 : x + 1; TRUE : x; esac;\n",
     "((f1 -> !d1) & (f2 -> !d2) & (f3 -> !d3)) -> x < 2"},
    // Two faults violate at step 1, one of them alone at step 3: the
    // configuration found first contains the later one.
    {"smaller_later",
     "MODULE main\nFROZENVAR d1 : boolean; d2 : boolean;\nVAR f1 : boolean; f2 : boolean; x : 0..3;\n"
     "ASSIGN\n" LATCHED("f1") LATCHED("f2") "  init(x) := 0; next(x) := x < 3 ? x + 1 : 3;\n",
     "((f1 -> !d1) & (f2 -> !d2)) -> !(f1 & f2 & x = 1 | f1 & x = 3)"},
    // Past the BMC length: the IC3 closure makes the bound grow.
    {"deep_violation",
     "MODULE main\nFROZENVAR d1 : boolean;\nVAR f1 : boolean; n : 0..15;\nASSIGN\n" LATCHED(
         "f1") "  init(n) := 0; next(n) := case f1 & n < 15 : n + 1; TRUE : n; esac;\n",
     "(f1 -> !d1) -> n < 14"},
    {"reached_anyway",
     "MODULE main\nFROZENVAR d : boolean;\nVAR s : boolean;\nASSIGN init(s) := FALSE; next(s) := TRUE;\n", "d | !s"},
    {"always_safe", kCases[3].model, kCases[3].expr},
};
#undef LATCHED

class ParamEnumeration : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamEnumeration, RegionsAreRightForEveryValuation) {
  const std::uint32_t all = PARAM_AS_GIVEN | PARAM_MONOTONIC | PARAM_BOUNDED_FLAG;
  for (int algorithm : {3, 5}) {
    const Computed c = compute(GetParam(), all, algorithm);
    ASSERT_FALSE(c.region.empty()) << algorithm;
    expect_region_right(GetParam(), c, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ParamEnumeration, ::testing::ValuesIn(kMonotonicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// LTL properties: counterexamples (finite paths and lassos) enumerated by
// the SMT lasso search, the region closed by K-liveness.
#define LATCHED(v) "  init(" v ") := FALSE; next(" v ") := case " v " : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
const ParamCase kLtlCases[] = {
    {"both_latched", "MODULE main\nFROZENVAR d1 : boolean; d2 : boolean;\nVAR a : boolean; b : boolean;\nASSIGN\n"
                     LATCHED("a") LATCHED("b"),
     "(G (a -> !d1) & G (b -> !d2)) -> G F !(a & b)", true},
    // Only a lasso shows it: the counter reaches 3 and stays while f holds.
    {"infinitely_often", "MODULE main\nFROZENVAR d : boolean;\nVAR f : boolean; n : 0..3;\nASSIGN\n" LATCHED("f")
                         "  init(n) := 0; next(n) := case f & n = 0 : 1; f & n = 1 : 2; f : 3; TRUE : n; esac;\n",
     "G (f -> !d) -> !(G F n = 3)", true},
    {"reached_anyway", "MODULE main\nFROZENVAR d : boolean;\nVAR s : boolean;\nASSIGN init(s) := FALSE; next(s) := TRUE;\n",
     "d | G !s", true},
};
#undef LATCHED

class ParamLtlEnumeration : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamLtlEnumeration, RegionsAreRightForEveryValuation) {
  const std::uint32_t all = PARAM_AS_GIVEN | PARAM_MONOTONIC | PARAM_BOUNDED_FLAG;
  for (int algorithm : {3, 5}) {
    const Computed c = compute(GetParam(), all, algorithm);
    ASSERT_FALSE(c.region.empty()) << algorithm;
    expect_region_right(GetParam(), c, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ParamLtlEnumeration, ::testing::ValuesIn(kLtlCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The circuit engine's region over the runs outside a given region: the
// values inside the given region belong to the result (no run is left to
// violate anything), the others exactly where the property holds; nothing
// is printed at verbose_level 0.
TEST(ParamRegion, SilentRegionOutsideAGivenRegion) {
  const ParamCase& pc = kCases[0];  // two_faults: !(a & b) fails with f1 and f2
  EnginesShell m;
  ASSERT_TRUE(m.load(with_spec(pc), {"go", "build_boolean_model", "go_qsol"})) << m.err();
  PellumEnv* env = m.env();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Olist* params = Olist_create();
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_FROZEN_VAR);
  std::vector<Node*> ps;
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    ps.push_back(SymbTable_iter_get_symbol(st, &it));
    Olist_append(params, ps.back());
  }
  ASSERT_EQ(2u, ps.size());
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* given = ExprMgr_and(em, ps[0], ps[1]);  // the one bad valuation, given
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  m.mark();
  Node* region = param_region_ic3_circuit_silent(env, given, prop, params, 0, PARAM_AS_GIVEN, 0, 0);
  EXPECT_EQ("", m.out());
  Node* negated = param_region_ic3_circuit_silent(env, given, prop, params, 0, 0, 0, 0);
  Olist_destroy(params);
  ASSERT_NE(nullptr, region) << m.err();
  ASSERT_NE(nullptr, negated) << m.err();
  auto text = [&](Node* n) {
    char* t = MasterPrinter_node_to_string(printer, n);
    std::string s = t;
    std::free(t);
    return s;
  };
  // Every valuation is inside the region as given; through the negated
  // property, the values outside the given region where the expression
  // can be reached (none: !(a & b) is reached from the start).
  for (unsigned v = 0; v < 4; ++v) {
    std::string fixed = "TRUE";
    for (size_t i = 0; i < 2; ++i) fixed += std::string(" & ") + ((v >> i) & 1 ? "f" : "!f") + std::to_string(i + 1);
    EnginesShell s;
    ASSERT_TRUE(s.load(std::string(pc.model) + "INIT " + fixed + "\nINVARSPEC " + text(region) + "\nINVARSPEC " +
                           text(negated) + "\n",
                       {"go"}))
        << s.err();
    const bool inside_given = v == 3;
    EXPECT_EQ("true", verdict_of(s, 0)) << text(region) << " at " << fixed;
    EXPECT_EQ(inside_given ? "false" : "true", verdict_of(s, 1)) << text(negated) << " at " << fixed;
  }
}

}  // namespace

namespace {

// The one-bound LTL search: the shape of the counterexamples it admits
// (all loops, one loop start, absolute or counted back from the bound, no
// loop) and the refusal of a loop start the bound does not have. s
// toggles: the violation of G !(s & (p | q)) is a loop of two states (or
// the path to its second state); the state after s never equals s.
TEST(ParamLtlOneBound, ShapesOfTheCounterexamples) {
  EnginesShell m;
  ASSERT_TRUE(m.load("MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR s : boolean;\n"
                     "ASSIGN init(s) := FALSE; next(s) := !s;\nLTLSPEC G !(s & (p | q))\n",
                     {"go", "go_qsol"}))
      << m.err();
  PellumEnv* env = m.env();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  const struct {
    int loopback;
    bool found;
  } cases[] = {{BMC_ALL_LOOPBACKS, true}, {0, true}, {-1, true}, {1, false}, {BMC_NO_LOOPBACK, true}};
  for (const auto& c : cases) {
    Olist* params = Olist_create();
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it))
      Olist_append(params, SymbTable_iter_get_symbol(st, &it));
    Prop_set_status(prop, Prop_Unchecked);
    std::vector<Node*> blocking;
    Node* found = param_find_sol_qsol_bmc(env, prop, &blocking, 1, c.loopback, false, params);
    Olist_destroy(params);
    char* t = MasterPrinter_node_to_string(printer, found);
    const std::string text = t;
    std::free(t);
    SCOPED_TRACE("loopback " + std::to_string(c.loopback) + ": " + text);
    EXPECT_EQ(c.found, Prop_get_status(prop) == Prop_False);
    if (!c.found) {
      EXPECT_EQ("FALSE", text);
      continue;
    }
    // every assignment found sets p or q, and both are found
    EXPECT_NE(std::string::npos, text.find('p'));
    EXPECT_NE(std::string::npos, text.find('q'));
    EXPECT_GE(blocking.size(), 2u);
  }
  m.mark();
  std::vector<Node*> blocking;
  Olist* none = Olist_create();
  Node* skipped = param_find_sol_qsol_bmc(env, prop, &blocking, 1, 5, false, none);
  Olist_destroy(none);
  EXPECT_TRUE(skipped != nullptr && node_get_type(skipped) == FALSEEXP);
  EXPECT_NE(std::string::npos,
            m.out().find("\nWarning: problem with bound 1 and loopback 5 is not allowed: skipped\n"))
      << m.out();
}

// A loop-variable layer left behind is removed from the symbol table and
// its class, and the enumeration runs after it.
TEST(ParamLtlOneBound, LeftLoopLayerIsRemoved) {
  EnginesShell m;
  ASSERT_TRUE(m.load("MODULE main\nFROZENVAR d : boolean;\nVAR s : boolean;\n"
                     "ASSIGN init(s) := FALSE; next(s) := TRUE;\nLTLSPEC d | G !s\n",
                     {"go", "go_qsol"}))
      << m.err();
  PellumEnv* env = m.env();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbTable_create_layer(st, "LTL translation vars", SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(st, "LTL translation vars", "Artifacts Class");
  param_remove_ltl_layer(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM), nullptr);
  EXPECT_FALSE(SymbTable_has_layer(st, "LTL translation vars"));
  param_remove_ltl_layer(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM), nullptr);  // nothing left: no effect
  SymbTable_create_layer(st, "LTL translation vars", SYMB_LAYER_POS_BOTTOM);
  const Computed c = compute(kLtlCases[2], PARAM_AS_GIVEN | PARAM_MONOTONIC | PARAM_BOUNDED_FLAG, 5);
  EXPECT_EQ("d", c.region);
}

}  // namespace

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Logger.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"

namespace {

// The LTL enumeration over the incremental loop-variable encoding, on a
// loaded model whose frozen variables are the parameters.
struct LtlEnum {
  EnginesShell m;
  PellumEnv* env = nullptr;
  Prop* prop = nullptr;
  std::vector<Node*> ps;
  Olist* params = nullptr;
  explicit LtlEnum(const std::string& model) {
    if (!m.load(model, {"go", "go_qsol"})) {
      ADD_FAILURE() << m.err();
      return;
    }
    env = m.env();
    auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    params = Olist_create();
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      ps.push_back(SymbTable_iter_get_symbol(st, &it));
      Olist_append(params, ps.back());
    }
    prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  }
  ~LtlEnum() {
    if (params != nullptr) Olist_destroy(params);
  }
  Node* run(int* bound, std::vector<Node*>* blocking, bool first_only = false, bool early_stop = false,
            bool completeness = false) {
    Prop_set_status(prop, Prop_Unchecked);
    return param_find_sol_ltl_zigzag(env, prop, bound, blocking, nullptr, params, first_only, early_stop,
                                     completeness);
  }
  std::string text(Node* n) {
    char* t = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
    std::string s = t;
    std::free(t);
    return s;
  }
  // The value of a formula over the parameters at the valuation (bit i:
  // parameter i).
  bool eval(Node* e, unsigned v) {
    switch (node_get_type(e)) {
      case TRUEEXP: return true;
      case FALSEEXP: return false;
      case NOT: return !eval(car(e), v);
      case AND: return eval(car(e), v) && eval(cdr(e), v);
      case OR: return eval(car(e), v) || eval(cdr(e), v);
      default: break;
    }
    for (size_t i = 0; i < ps.size(); ++i) {
      if (ps[i] == e) return ((v >> i) & 1) != 0;
    }
    ADD_FAILURE() << "not a parameter: " << text(e);
    return false;
  }
  // Whether the exact lasso search finds a counterexample of at most
  // `bound` steps with the parameters at the valuation.
  bool violated_at(unsigned v, int bound) {
    ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    Node* fixed = ExprMgr_true(em);
    for (size_t i = 0; i < ps.size(); ++i) fixed = ExprMgr_and(em, fixed, (v >> i) & 1 ? ps[i] : ExprMgr_not(em, ps[i]));
    QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
    QsolLtlSearch search(env, owned.enc, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM),
                         QsolBmc_without_set_values(nm, Prop_get_flattened_expr(prop, st)));
    for (int k = 0; k <= bound; ++k) {
      Trace* trace = search.find(k, {ExprMgr_not(em, fixed)}, "reference", false);
      if (trace != nullptr) {
        Trace_destroy(trace);
        return true;
      }
    }
    return false;
  }
};

#define LATCH(v) "  init(" v ") := FALSE; next(" v ") := case " v " : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
const struct LtlEnumCase {
  const char* name;
  const char* model;
} kLtlEnumCases[] = {
    {"safety_two_faults", "MODULE main\nFROZENVAR f1 : boolean; f2 : boolean;\nVAR a : boolean; b : boolean;\n"
                          "ASSIGN init(a) := FALSE; next(a) := f1 | a; init(b) := FALSE; next(b) := f2 | b;\n"
                          "LTLSPEC G !(a & b)\n"},
    // Only lassos refute it: n stays at 3 only while f keeps holding.
    {"recurrence", "MODULE main\nFROZENVAR d : boolean; e : boolean;\nVAR f : boolean; n : 0..3;\nASSIGN\n" LATCH("f")
                   "  init(n) := 0; next(n) := case f & d & n < 3 : n + 1; f & e & n < 2 : n + 1; TRUE : n; esac;\n"
                   "LTLSPEC !(F G n = 3) & !(F G n = 2)\n"},
    {"until_and_next", "MODULE main\nFROZENVAR p : boolean; q : boolean; r : boolean;\nVAR s : 0..3;\n"
                       "ASSIGN init(s) := 0;\n  next(s) := case s = 0 & p : 1; s = 0 & q : 2; s = 1 & r : 3; "
                       "s = 3 : 0; TRUE : s; esac;\n"
                       "LTLSPEC (s != 3 U s = 2) | G (s = 0 -> X s = 0)\n"},
    {"fair_choice", "MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR x : boolean; y : boolean;\nASSIGN\n"
                    "  init(x) := FALSE; next(x) := {TRUE, FALSE};\n  init(y) := FALSE; next(y) := (x & p) | (y & q);\n"
                    "JUSTICE x\nLTLSPEC F G !y\n"},
    // The formula reads an input.
    {"input_read", "MODULE main\nFROZENVAR p : boolean; q : boolean;\nIVAR i : boolean;\nVAR s : 0..2;\n"
                   "ASSIGN init(s) := 0;\n  next(s) := case s = 0 & i & p : 1; s = 1 & q : 2; s = 2 : 0; TRUE : s; esac;\n"
                   "LTLSPEC G (s = 1 -> X s != 2) & G (i -> X s = 0)\n"},
};
#undef LATCH

class ParamLtlZigzag : public ::testing::TestWithParam<LtlEnumCase> {};

// Every assignment found has a counterexample (the valuation the solver's
// model had: its parameters true, the others false), and every valuation
// with a counterexample of the bound is covered by the assignments found,
// both judged by the exact lasso search.
TEST_P(ParamLtlZigzag, AgreesWithTheExactLassoSearch) {
  LtlEnum e(GetParam().model);
  ASSERT_NE(nullptr, e.prop);
  const int kBound = 8;
  int bound = kBound;
  std::vector<Node*> blocking;
  Node* found = e.run(&bound, &blocking);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(kBound, bound);
  for (Node* b : blocking) {
    ASSERT_EQ(NOT, node_get_type(b));
    // the parameters the assignment needs
    const unsigned all = (1u << e.ps.size()) - 1;
    unsigned v = 0;
    for (size_t i = 0; i < e.ps.size(); ++i) {
      if (!e.eval(car(b), all & ~(1u << i))) v |= 1u << i;
    }
    // the assignment is the conjunction of the parameters true in v
    EXPECT_TRUE(e.eval(car(b), v));
    EXPECT_TRUE(e.violated_at(v, kBound)) << e.text(car(b));
  }
  int violated = 0;
  for (unsigned v = 0; v < (1u << e.ps.size()); ++v) {
    const bool expected = e.violated_at(v, kBound);
    violated += expected ? 1 : 0;
    EXPECT_EQ(expected, e.eval(found, v)) << "valuation " << v << ", found " << e.text(found);
  }
  // the parameters decide: some valuations violate the property, some not
  EXPECT_GT(violated, 0);
  EXPECT_LT(violated, 1 << e.ps.size());
}

INSTANTIATE_TEST_SUITE_P(Models, ParamLtlZigzag, ::testing::ValuesIn(kLtlEnumCases),
                         [](const auto& info) { return std::string(info.param.name); });

// d makes s reachable at step 1: one assignment at bound 1, none after.
const char kLateNothing[] = "MODULE main\nFROZENVAR d : boolean;\nVAR s : boolean;\n"
                            "ASSIGN init(s) := FALSE; next(s) := s | d;\nLTLSPEC G !s\n";

TEST(ParamLtlZigzagStops, TenBoundsWithoutProgressEndTheSearch) {
  LtlEnum e(kLateNothing);
  ASSERT_NE(nullptr, e.prop);
  std::vector<Node*> blocking;
  int bound = 30;
  Node* found = e.run(&bound, &blocking, false, true);
  EXPECT_EQ("d", e.text(found));
  EXPECT_EQ(11, bound);  // found at 1, nothing at 2..11
  bound = 30;
  blocking.clear();
  e.run(&bound, &blocking);
  EXPECT_EQ(30, bound);  // no early stop asked
  // Nothing ever found: no early stop either.
  LtlEnum safe("MODULE main\nFROZENVAR d : boolean;\nVAR s : boolean;\n"
               "ASSIGN init(s) := FALSE; next(s) := s & d;\nLTLSPEC G !s\n");
  bound = 14;
  blocking.clear();
  EXPECT_EQ("FALSE", safe.text(safe.run(&bound, &blocking, false, true)));
  EXPECT_EQ(14, bound);
}

// n counts up to 3: p is refuted at bound 1, q only at bound 2.
const char kTwoDepths[] = "MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR n : 0..3;\n"
                          "ASSIGN init(n) := 0; next(n) := case n < 3 : n + 1; TRUE : n; esac;\n"
                          "LTLSPEC G !((p & n = 1) | (q & n = 2))\n";

TEST(ParamLtlZigzagStops, FirstOnlyEndsAtTheFirstAssignment) {
  LtlEnum e(kTwoDepths);
  ASSERT_NE(nullptr, e.prop);
  std::vector<Node*> blocking;
  int bound = 6;
  e.m.mark();
  Node* first = e.run(&bound, &blocking, true);
  EXPECT_EQ(".+", e.m.out());  // nothing at 0, found at 1, then stop
  EXPECT_TRUE(blocking.empty());
  EXPECT_TRUE(e.eval(first, 1u | 2u));
  EXPECT_NE(std::string::npos, e.text(first).find('p')) << e.text(first);
  e.m.mark();
  Node* all = e.run(&bound, &blocking);
  EXPECT_EQ(2u, blocking.size()) << e.text(all);
  EXPECT_TRUE(e.eval(all, 1u) && e.eval(all, 2u) && !e.eval(all, 0u)) << e.text(all);
}

TEST(ParamLtlZigzagStops, CheckedPropertyGivesNothing) {
  LtlEnum e(kTwoDepths);
  ASSERT_NE(nullptr, e.prop);
  Prop_set_status(e.prop, Prop_False);
  std::vector<Node*> blocking;
  int bound = 4;
  e.m.mark();
  Node* r = param_find_sol_ltl_zigzag(e.env, e.prop, &bound, &blocking, nullptr, e.params, false, false);
  EXPECT_EQ("FALSE", e.text(r));
  EXPECT_EQ("", e.m.out());
  EXPECT_TRUE(blocking.empty());
}

// The loop-variable layer goes after each run (and one left behind goes
// before the next), so runs repeat in one process with the same answers.
TEST(ParamLtlZigzagStops, SecondRunInTheSameProcess) {
  LtlEnum e(kTwoDepths);
  ASSERT_NE(nullptr, e.prop);
  auto* st = PellumEnv_get<SymbTable>(e.env, ENV_SYMB_TABLE);
  std::vector<std::string> answers;
  for (int run = 0; run < 3; ++run) {
    if (run == 2) SymbTable_create_layer(st, "LTL translation vars", SYMB_LAYER_POS_BOTTOM);
    std::vector<Node*> blocking;
    int bound = 4;
    Node* r = e.run(&bound, &blocking);
    EXPECT_FALSE(SymbTable_has_layer(st, "LTL translation vars"));
    std::string truth;
    for (unsigned v = 0; v < 4; ++v) truth += e.eval(r, v) ? '1' : '0';
    answers.push_back(truth);
  }
  EXPECT_EQ("0111", answers[0]);
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(answers[0], answers[2]);
}

// With the completeness test a true property of a finite model is proved
// once no simple path can be extended to a counterexample; a false one is
// not, and its assignments are found as without the test.
TEST(ParamLtlZigzagStops, CompletenessProvesTrueProperty) {
  LtlEnum e("MODULE main\nFROZENVAR p : boolean;\nVAR s : boolean; n : 0..2;\n"
            "ASSIGN init(s) := FALSE; next(s) := !s;\n"
            "  init(n) := 0; next(n) := case p & n < 2 : n + 1; TRUE : n; esac;\n"
            "LTLSPEC G (s -> X !s)\n");
  ASSERT_NE(nullptr, e.prop);
  std::vector<Node*> blocking;
  int bound = 20;
  e.m.mark();
  Node* r = e.run(&bound, &blocking, false, false, true);
  EXPECT_EQ("FALSE", e.text(r));
  EXPECT_EQ(Prop_True, Prop_get_status(e.prop));
  EXPECT_NE(std::string::npos, e.m.out().find("-- terminating with bound ")) << e.m.out();
  EXPECT_NE(std::string::npos, e.m.out().find("  is true\n")) << e.m.out();
  EXPECT_NE(std::string::npos, e.m.out().find("-- could not terminate yet with bound 0\n")) << e.m.out();

  LtlEnum f(kTwoDepths);
  ASSERT_NE(nullptr, f.prop);
  blocking.clear();
  bound = 5;
  f.m.mark();
  Node* all = f.run(&bound, &blocking, false, false, true);
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(f.prop));
  EXPECT_TRUE(f.eval(all, 1u) && f.eval(all, 2u) && !f.eval(all, 0u)) << f.text(all);
  // complete once p and q are blocked, but not true
  EXPECT_NE(std::string::npos, f.m.out().find("-- terminating with bound ")) << f.m.out();
  EXPECT_EQ(std::string::npos, f.m.out().find("is true")) << f.m.out();
}

// The per-bound steps are logged at the verbosity levels they belong to.
TEST(ParamLtlZigzagStops, StepsAreLoggedByVerbosity) {
  LtlEnum e(kLateNothing);
  ASSERT_NE(nullptr, e.prop);
  ASSERT_EQ(0, e.m.run("set verbose_level 6")) << e.m.err();
  std::FILE* log_file = std::tmpfile();
  ASSERT_NE(nullptr, log_file);
  void* saved = PellumEnv_replace_value(e.env, ENV_LOGGER, Logger_create(log_file));
  std::vector<Node*> blocking;
  int bound = 1;
  e.m.mark();
  e.run(&bound, &blocking);
  std::string log;
  std::fflush(log_file);
  std::rewind(log_file);
  for (int c; (c = std::fgetc(log_file)) != EOF;) log += static_cast<char>(c);
  // the logger closes its file
  Logger_destroy(static_cast<Logger*>(PellumEnv_replace_value(e.env, ENV_LOGGER, saved)));
  log += e.m.out();
  for (const char* line : {"\nGenerating problem with bound 1, all possible loopbacks...\n", "Forced initial condition: ",
                           "Created (l_0 <=> false): ", "Created (l_1 => (s_0 = s_E)): ",
                           "Created (LastState_0 <=> false): ", "Created (l_1 => LoopExists): ",
                           "Forced [[f]]_0^0 to true: ", "Adding k-dependent stuff\n",
                           "Created (LastState_1 <=> true): ", "Deleting k-dependent stuff\n", "Forced T(0,1)"}) {
    EXPECT_NE(std::string::npos, log.find(line)) << line;
  }
  EXPECT_EQ(std::string::npos, log.find('+'));  // progress marks only at verbosity 0
}

}  // namespace
