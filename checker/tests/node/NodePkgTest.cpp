// The node package's start-up and quit.
#include "checker/tests/node/NodeTestEnv.h"

namespace {

using NodePkgTest = NodeTestEnv;

TEST_F(NodePkgTest, InitInstallsManagerAndMastersWithTheirWalkers) {
  EXPECT_NE(mgr, nullptr);
  ASSERT_NE(wff_master, nullptr);
  ASSERT_EQ(wff_master->walkers().size(), 2U);
  EXPECT_STREQ(NodeWalker_get_name(wff_master->walkers()[0]), "Core Wff Printer");
  EXPECT_STREQ(NodeWalker_get_name(wff_master->walkers()[1]), "PSL Printer");
  EXPECT_NE(MasterNodeWalker_get_walker(iwff_master, "Core IWff Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(sexp_master, "Core Sexp Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(normalizer, "Core Normalizer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(normalizer, "Psl Normalizer"), nullptr);
}

TEST_F(NodePkgTest, QuitRemovesEverythingAndInitKeepsExistingMasters) {
  node_pkg_quit(env);
  for (const char* key : {ENV_NODE_MGR, ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER,
                          ENV_NORMALIZER}) {
    EXPECT_FALSE(PellumEnv_has_value(env, key)) << key;
  }
  // A master installed by someone else before init is kept as it is.
  MasterPrinter* own = MasterPrinter_create(env);
  PellumEnv_set_value(env, ENV_SEXP_PRINTER, own);
  node_pkg_init(env);
  EXPECT_EQ(PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER), own);
  EXPECT_TRUE(own->walkers().empty());
  EXPECT_TRUE(PellumEnv_has_value(env, ENV_WFF_PRINTER));
  // The fixture's tear-down quits the package again (destroying "own").
}

} // namespace
