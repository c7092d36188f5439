// The history monitor's machine made from its latches' relations is the
// machine the FSM builder makes from the latches written as a module: the
// same initial states, the same transition relation and the same clusters
// in the same order (each relation its own cluster under a small
// threshold), on drawn latches (fault symbols over state, frozen and input
// variables or none, nominal values FALSE and TRUE) given in a drawn order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/task/HistoryMachine.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

// The relations of a cluster list, in its order (*held keeps them).
std::vector<bdd_ptr> relations(DDMgr *dd, ClusterList *clusters, std::vector<BddHandle> *held) {
  std::vector<bdd_ptr> out;
  for (ClusterListIterator it = ClusterList_begin(clusters); !ClusterListIterator_is_end(clusters, it);
       it = ClusterListIterator_next(it)) {
    held->emplace_back(dd, Cluster_get_trans(ClusterList_get_cluster(clusters, it)));
    out.push_back(held->back().get());
  }
  return out;
}

struct Symbol {
  const char *name;  // null: no fault symbol
  bool input;
};

TEST(HistoryMachineTest, EqualsTheMachineOfTheLatchesWrittenAsAModuleOnDrawnLatches) {
  const std::vector<Symbol> pool = {{"x", false}, {"y", false}, {"k", false}, {"go", true}, {nullptr, false}};
  std::mt19937 rng(45);
  for (int draw = 0; draw < 24; ++draw) {
    const int n = 1 + static_cast<int>(rng() % 6);
    std::vector<Symbol> faults;
    std::vector<bool> held;
    std::string text = R"(MODULE main
IVAR
  go : boolean;
FROZENVAR
  k : boolean;
VAR
  x : boolean;
  y : boolean;
)";
    std::string assigns = "ASSIGN\n  init(x) := FALSE;\n  next(x) := x | go;\n  next(y) := !y;\n";
    for (int i = 0; i < n; ++i) {
      faults.push_back(pool[rng() % pool.size()]);
      held.push_back(rng() % 2 == 0);
      const Symbol &f = faults.back();
      const std::string h = "h" + std::to_string(i);
      const std::string nominal = held.back() ? "TRUE" : "FALSE";
      const std::string F = f.name != nullptr ? f.name : nominal;
      const std::string init = f.name != nullptr && !f.input ? F : nominal;
      const std::string rise = f.name != nullptr && !f.input ? "next(" + F + ")" : F;
      const std::string kept = held.back() ? "!" + h + " : FALSE" : h + " : TRUE";
      text += "  " + h + " : boolean;\n";
      assigns +=
          "  init(" + h + ") := " + init + ";\n  next(" + h + ") := case " + kept + "; TRUE : " + rise + "; esac;\n";
    }
    text += assigns;
    SCOPED_TRACE(text);
    FeShell sh;
    ASSERT_TRUE(sh.build_model(text)) << sh.err();
    PellumEnv *env = sh.env();
    auto *enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    DDMgr *dd = BddEnc_get_dd_manager(enc);
    auto flat = [&](const std::string &name) { return Compile_join_context(env, nullptr, fe_parse_name(env, name)); };
    std::vector<HistoryLatch> latches;
    Set_t vars = Set_make_empty();
    for (int i = 0; i < n; ++i) {
      Node *h = flat("h" + std::to_string(i));
      latches.push_back({h, faults[i].name != nullptr ? flat(faults[i].name) : nullptr, faults[i].input, held[i]});
      vars = Set_add_member(vars, h);
    }
    std::shuffle(latches.begin(), latches.end(), rng);
    sh.set_option(OPT_CONJ_PART_THRESHOLD, "1");
    auto *builder = PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER);
    FlatHierarchy *hierarchy = FlatHierarchy_copy(SexpFsm_get_hierarchy(sexp_fsm_of(env)));
    SexpFsm *written = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, vars);
    for (int partition : {0, 1, 2}) {
      BddFsm *made = HistoryMachine_create(env, enc, latches, partition);
      ASSERT_NE(nullptr, made);
      BddFsm *built = FsmBuilder_create_bdd_fsm(builder, enc, written, partition);
      const BddHandle made_init(dd, BddFsm_get_init(made)), built_init(dd, BddFsm_get_init(built));
      EXPECT_TRUE(made_init == built_init) << "initial states, partition " << partition;
      const BddHandle made_trans(dd, BddFsm_get_monolithic_trans(made));
      const BddHandle built_trans(dd, BddFsm_get_monolithic_trans(built));
      EXPECT_TRUE(made_trans == built_trans) << "transition relation, partition " << partition;
      const BddTrans *made_clusters = BddFsm_get_trans(made), *built_clusters = BddFsm_get_trans(built);
      std::vector<BddHandle> held;
      EXPECT_EQ(relations(dd, made_clusters->forward(), &held), relations(dd, built_clusters->forward(), &held))
          << "forward clusters, partition " << partition;
      EXPECT_EQ(relations(dd, made_clusters->backward(), &held), relations(dd, built_clusters->backward(), &held))
          << "backward clusters, partition " << partition;
      BddFsm_destroy(made);
      BddFsm_destroy(built);
    }
    SexpFsm_destroy(written);
    FlatHierarchy_destroy(hierarchy);
    Set_release(vars);
  }
}

// A fault symbol that is a define is not a variable's diagram: no machine
// is made (the monitor then builds it from its module).
TEST(HistoryMachineTest, MakesNoMachineForAFaultDefine) {
  FeShell sh;
  ASSERT_TRUE(sh.build_model("MODULE main\nVAR\n  x : boolean;\n  h : boolean;\nDEFINE\n  fx := x;\n")) << sh.err();
  PellumEnv *env = sh.env();
  auto flat = [&](const char *name) { return Compile_join_context(env, nullptr, fe_parse_name(env, name)); };
  auto *enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  EXPECT_EQ(nullptr, HistoryMachine_create(env, enc, {{flat("h"), flat("fx"), false, false}}, 1));
  EXPECT_EQ(nullptr, HistoryMachine_create(env, enc, {}, 1));
}

}  // namespace
