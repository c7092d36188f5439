// The hierarchy flattener rebuilds a flat model from the module hierarchy
// that the flattening road filled, in a symbol table of its own.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/tests/compile/FlattenTestEnv.h"

namespace {

// Keeps the second table and the hierarchy rebuilt into it, apart from those of the environment,
// and frees both after each test.
class HrcFlattenerTest : public FlattenTestEnv {
 protected:
  void TearDown() override {
    // The hierarchy goes before the table whose symbols it refers to, and both go before the base
    // class ends the environment. Either pointer may still be null, as when a test only populates
    // a table.
    if (fh_ != nullptr) FlatHierarchy_destroy(fh_);
    if (table_ != nullptr) SymbTable_destroy(table_);
    FlattenTestEnv::TearDown();
  }

  // Flattens the model, then flattens its hierarchy again into a new table.
  bool reflatten(const char* model) {
    if (flatten(model) != 0) {
      // A function that returns bool cannot use the ASSERT macros, so the failure is recorded here
      // and the caller stops on false.
      ADD_FAILURE() << err_text();
      return false;
    }
    // With an empty table, every symbol found later must have come from the hierarchy and not from
    // the first flattening.
    table_ = SymbTable_create(env_);
    // The root is there only for models without processes, so the models given to this helper must
    // have none.
    auto* root = PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY);
    // If an error unwinds, the assignment never happens; fh_ stays null and TearDown skips it.
    return ErrorMgr_catch(errmgr_, [&] { fh_ = HrcFlattener_flatten(env_, root, table_, nullptr); });
  }

  SymbTable* table_ = nullptr;
  FlatHierarchy* fh_ = nullptr;
};

TEST_F(HrcFlattenerTest, RebuildsTheFlatModelOfTheHierarchy) {
  ASSERT_TRUE(reflatten(
      "MODULE cell(inp)\nVAR v : boolean;\nDEFINE out := v & inp;\nASSIGN next(v) := inp;\n"
      "MODULE main\nVAR x : boolean; a : cell(x); b : cell(a.out);\nASSIGN init(x) := FALSE;\n"
      "INVAR b.out -> x\nSPEC NAME p := AG x\nINVARSPEC x\n"))
      << err_text();
  SymbTable* st = table_;
  EXPECT_TRUE(SymbTable_has_layer(st, "model"));
  for (const char* v : {"x"}) EXPECT_TRUE(SymbTable_is_symbol_state_var(st, dot(nullptr, atom(v))));
  Node* a = dot(nullptr, atom("a"));
  Node* b = dot(nullptr, atom("b"));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, dot(a, atom("v"))));
  EXPECT_TRUE(SymbTable_is_symbol_parameter(st, dot(b, atom("inp"))));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, dot(b, atom("out"))));
  // The three are x, a.v and b.v; parameters and defines are not variables.
  EXPECT_EQ(Set_get_size(FlatHierarchy_get_vars(fh_)), 3);
  // b.inp is bound to a.out, so next(v) := inp in cell reads a.out for instance b.
  EXPECT_EQ(wff(FlatHierarchy_lookup_assign(fh_, op(NEXT, dot(b, atom("v"))))), "a.out");
  EXPECT_EQ(wff(FlatHierarchy_lookup_assign(fh_, op(SMALLINIT, dot(nullptr, atom("x"))))), "FALSE");
  EXPECT_EQ(wff(FlatHierarchy_get_invar(fh_)), "(b.out -> x)");
  // Invariant specifications are not carried over; the named CTL one is.
  EXPECT_EQ(FlatHierarchy_get_invarspec(fh_), nullptr);
  ASSERT_EQ(node_list_length(FlatHierarchy_get_ctlspec(fh_)), 1);
}

TEST_F(HrcFlattenerTest, PopulatingDeclaresSymbolsOnly) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : 0..2;\nDEFINE d := [x, x];\nINIT x = 0\n"), 0) << err_text();
  table_ = SymbTable_create(env_);
  HrcFlattener* flattener =
      HrcFlattener_create(env_, PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY), table_, nullptr);
  HrcFlattener_populate_symb_table(flattener);
  // Populating stops after the declarations, so INIT x = 0 leads to no flat hierarchy here.
  EXPECT_EQ(HrcFlattener_get_flat_hierarchy(flattener), nullptr);
  Node* d = dot(nullptr, atom("d"));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(table_, dot(nullptr, atom("x"))));
  EXPECT_TRUE(SymbTable_is_symbol_array_define(table_, d));
  EXPECT_TRUE(SymbTable_is_symbol_define(table_, op(ARRAY, d, num(1))));
  HrcFlattener_destroy(flattener);
}

TEST_F(HrcFlattenerTest, VariableDependencySetsFindFormalsThroughCopies) {
  HrcVarDependencies* deps = Hrc_var_deps_create(nm_);
  // This node has the same type and text as atom("p") but its own address, so the lookup below
  // succeeds only if formals are compared by content.
  Node* formal = NodeMgr_new_node(nm_, ATOM, car(atom("p")), nullptr);
  Hrc_var_deps_add_formal_actual(deps, formal, num(1));
  Hrc_var_deps_add_var(deps, dot(nullptr, atom("x")));
  EXPECT_TRUE(Hrc_var_deps_has_formal(deps, atom("p")));
  EXPECT_FALSE(Hrc_var_deps_has_formal(deps, atom("q")));
  EXPECT_EQ(Set_get_size(Hrc_var_deps_get_vars(deps)), 1);
  EXPECT_TRUE(Set_is_member(Hrc_var_deps_get_actuals(deps), num(1)));
  // The test made this node outside the shared ones, so it frees it itself.
  NodeMgr_free_node(nm_, formal);
  Hrc_var_deps_destroy(deps);
}

}  // namespace
