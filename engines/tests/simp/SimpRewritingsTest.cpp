// Predicate abstraction over input-only clusters: the abstracted model keeps
// its fairness and COMPUTE sections and its LTL verdicts, and the cleanup
// removes what became unused (a state variable with its warning).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "engines/core/simp/simpHierarchy.h"
#include "engines/tests/EnginesShell.h"

namespace {

const char* kModel = R"(MODULE main
IVAR a : 0..3; b : 0..3;
VAR s : boolean; c : 0..3; u : boolean;
ASSIGN init(s) := FALSE; next(s) := a = b;
  init(c) := 0; next(c) := (c + 1) mod 4;
JUSTICE s
COMPUTE NAME k := MIN [ c = 0, c = 2 ]
LTLSPEC NAME l1 := G F s
LTLSPEC NAME l2 := G (c = 3 -> X c = 0)
LTLSPEC NAME l3 := G s
)";

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> ltl_verdicts(EnginesShell& m) {
  EXPECT_EQ(0, m.run("check_ltlspec")) << m.err();
  return engines_verdicts(m.out());
}

TEST(PredicateAbstraction, KeepsFairnessComputeAndVerdicts) {
  EnginesShell m;
  ASSERT_EQ(0, m.run("set prop_print_method name"));
  ASSERT_TRUE(m.read_model(kModel));
  ASSERT_EQ(0, m.run("go")) << m.err();
  const auto original = ltl_verdicts(m);
  ASSERT_EQ(3u, original.size());
  EXPECT_EQ("true", original.at("'l1'"));
  const std::string file = m.write_temp("");
  ASSERT_TRUE(m.guarded([&] {
    PellumEnv* env = m.env();
    auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
    std::vector<SimpCluster> clusters = simp_compute_pred_clusters(env, fh);
    SimpPredMap map;
    FlatHierarchy* abs = simp_predicate_abstraction(env, PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), fh, clusters,
                                                   Enc_get_bdd_encoding(env), &map);
    simp_free_pred_clusters(clusters);
    EXPECT_EQ(1u, map.order.size());
    SymbTable* st = FlatHierarchy_get_symb_table(abs);
    std::FILE* out = std::fopen(file.c_str(), "w");
    Compile_write_flat_model(env, out, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", abs, false);
    std::fclose(out);
    FlatHierarchy_destroy(abs);
    SymbTable_destroy(st);
  })) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("WARNING! I'm going to remove 'u' variable")) << m.err();
  const std::string text = read_file(file);
  for (const char* section : {"COMPUTE", "PA_"}) EXPECT_NE(std::string::npos, text.find(section)) << text;
  EXPECT_TRUE(text.find("FAIRNESS\n s") != std::string::npos || text.find("JUSTICE\n s") != std::string::npos) << text;
  EXPECT_EQ(std::string::npos, text.find("u : boolean")) << text;
  EnginesShell back;
  ASSERT_EQ(0, back.run("set prop_print_method name"));
  ASSERT_EQ(0, back.run("read_model -i " + file)) << back.err() << text;
  ASSERT_EQ(0, back.run("go")) << back.err() << text;
  // The normalised copy names no properties: compare in file order.
  std::vector<std::string> a, b;
  for (auto& [k, v] : original) a.push_back(v);
  ASSERT_EQ(0, back.run("check_ltlspec")) << back.err();
  const std::string out = back.out();
  for (size_t at = 0; (at = out.find("-- specification", at)) != std::string::npos; ++at)
    b.push_back(out.compare(out.find(" is ", at) + 4, 4, "true") == 0 ? "true" : "false");
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b) << out << text;
}

}  // namespace
