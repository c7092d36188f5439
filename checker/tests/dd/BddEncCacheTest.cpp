// The BDD encoder's cache: constant counting, evaluation memo with the
// in-progress marker and the caching option, and the references it holds.
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/utils/BddEncCache.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

// Checks the encoder cache by pairing what is put in with what comes out, while the DD manager's
// reference counts act as a second witness. One fixture builds the cache without a symbol table
// for constants and evaluations, and the other adds a table for variables. Diagrams found by
// lookup and copies of evaluations belong to the test, which must free them before TearDown.
// TearDown destroys the cache first and counts afterwards, so an entry left behind by a test is
// fine but an unreleased reference is not.
class BddEncCacheTest : public DdTestEnv {
 protected:
  void SetUp() override {
    DdTestEnv::SetUp();
    cache = BddEncCache_create(nullptr, dd);
  }
  void TearDown() override {
    BddEncCache_destroy(cache);
    EXPECT_EQ(dd_check_zero_ref(dd), 0);  // the cache gave back every reference
    DdTestEnv::TearDown();
  }
  BddEncCache* cache = nullptr;
};

// Two registrations need two removals: the count goes 1, 2, then 1 after the first removal, where
// the constant is still encoded, and 0 after the second, where lookup gives null again.
TEST_F(BddEncCacheTest, ConstantsAreCountedPerDeclaration) {
  Node* seven = number(7);
  add_ptr leaf = add_leaf(dd, seven);
  EXPECT_FALSE(BddEncCache_is_constant_encoded(cache, seven));
  EXPECT_EQ(BddEncCache_lookup_constant(cache, seven), nullptr);
  BddEncCache_new_constant(cache, seven, leaf);
  BddEncCache_new_constant(cache, seven, leaf);
  // The test gives up its own reference here, so the later lookup shows that the cache holds the
  // leaf by itself.
  add_free(dd, leaf);
  BddEncCache_remove_constant(cache, seven);
  ASSERT_TRUE(BddEncCache_is_constant_encoded(cache, seven));
  add_ptr found = BddEncCache_lookup_constant(cache, seven);
  EXPECT_EQ(add_get_leaf(dd, found), seven);
  add_free(dd, found);
  BddEncCache_remove_constant(cache, seven);
  EXPECT_FALSE(BddEncCache_is_constant_encoded(cache, seven));
  EXPECT_EQ(BddEncCache_lookup_constant(cache, seven), nullptr);
}

// The cache takes over the array passed to set_evaluation, which is why value is not destroyed
// here. What comes back is a new array around the same diagram, and the caller has to destroy it.
TEST_F(BddEncCacheTest, EvaluationsAreCopiedOut) {
  Node* expr = number(3);
  AddArray* value = AddArray_create_from_add(add_new_var_with_index(dd, 1));
  BddEncCache_set_evaluation(cache, expr, value);
  AddArray* got = BddEncCache_get_evaluation(cache, expr);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, value);
  // Reading value is still valid at this point because the cache keeps that array until the entry
  // is replaced below.
  EXPECT_EQ(AddArray_get_add(got), AddArray_get_add(value));
  AddArray_destroy(dd, got);
  // Replacing the value frees the old array.
  BddEncCache_set_evaluation(cache, expr, AddArray_create_from_add(add_true(dd)));
  got = BddEncCache_get_evaluation(cache, expr);
  EXPECT_TRUE(add_is_true(dd, AddArray_get_add(got)));
  AddArray_destroy(dd, got);
  BddEncCache_remove_evaluation(cache, expr);
  EXPECT_EQ(BddEncCache_get_evaluation(cache, expr), nullptr);
}

// The marker is a shared sentinel compared by address: it comes back as the same pointer, not as a
// copy, and must not be destroyed by the caller. Overwriting it with a real array brings back the
// copying behaviour.
TEST_F(BddEncCacheTest, MarkerIsReturnedAsStored) {
  Node* expr = number(4);
  BddEncCache_set_evaluation(cache, expr, BddEncCache_evaluating_marker());
  EXPECT_EQ(BddEncCache_get_evaluation(cache, expr), BddEncCache_evaluating_marker());
  BddEncCache_set_evaluation(cache, expr, AddArray_create_from_add(add_false(dd)));
  AddArray* got = BddEncCache_get_evaluation(cache, expr);
  ASSERT_NE(got, BddEncCache_evaluating_marker());
  AddArray_destroy(dd, got);
  BddEncCache_set_evaluation(cache, number(5), AddArray_create_from_add(add_one(dd)));
  // Cleaning drops all evaluations at once, here those of 4 and 5, whereas remove_evaluation takes
  // a single expression.
  BddEncCache_clean_evaluation(cache);
  EXPECT_EQ(BddEncCache_get_evaluation(cache, expr), nullptr);
  EXPECT_EQ(BddEncCache_get_evaluation(cache, number(5)), nullptr);
}

// The option is switched off after SetUp has created the cache, so it has to take effect on an
// existing cache. The array handed over is still consumed, since the test keeps no pointer to it
// and TearDown expects no reference left.
TEST_F(BddEncCacheTest, WithCachingOffNothingIsStored) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_ENABLE_SEXP2BDD_CACHING, "0"));
  Node* expr = number(6);
  BddEncCache_set_evaluation(cache, expr, AddArray_create_from_add(add_new_var_with_index(dd, 2)));
  EXPECT_EQ(BddEncCache_get_evaluation(cache, expr), nullptr);
  BddEncCache_set_evaluation(cache, expr, BddEncCache_evaluating_marker());
  EXPECT_EQ(BddEncCache_get_evaluation(cache, expr), nullptr);
}

// Variables need a symbol table that declares them.
class BddEncCacheVarTest : public DdTestEnv {
 protected:
  void SetUp() override {
    DdTestEnv::SetUp();
    SymbTable_Pkg_init(env);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    cache = BddEncCache_create(st, dd);
  }
  // The cache goes before the symbol table it was created with, and the references are counted
  // while the manager is still alive.
  void TearDown() override {
    BddEncCache_destroy(cache);
    EXPECT_EQ(dd_check_zero_ref(dd), 0);
    SymbTable_Pkg_quit(env);
    DdTestEnv::TearDown();
  }
  // Builds the name as a DOT node with an empty left side over an ATOM, the form in which the
  // tests declare and look up variables.
  Node* name(const char* text) {
    auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    Node* atom = NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, text)),
                                   nullptr);
    return NodeMgr_find_node(nodes, DOT, nullptr, atom);
  }
  SymbTable* st = nullptr;
  BddEncCache* cache = nullptr;
};

// Only x is declared, yet both x and NEXT(x) may be encoded, and each has its own entry. At the
// end x still maps to v1, so the cache gives that reference back when it is destroyed.
TEST_F(BddEncCacheVarTest, DeclaredVariablesAndTheirNextForms) {
  SymbLayer* layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  Node* x = name("x");
  SymbLayer_declare_state_var(layer, x, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  Node* next_x = NodeMgr_find_node(nodes, NEXT, x, nullptr);
  add_ptr v0 = add_new_var_with_index(dd, 1);
  add_ptr v1 = add_new_var_with_index(dd, 2);
  BddEncCache_new_var(cache, x, v0);
  BddEncCache_new_var(cache, next_x, v1);
  BddEncCache_new_var(cache, x, v1);  // replaces the earlier entry
  add_ptr found = BddEncCache_lookup_var(cache, x);
  EXPECT_EQ(found, v1);
  add_free(dd, found);
  EXPECT_TRUE(BddEncCache_is_var_encoded(cache, next_x));
  BddEncCache_remove_var(cache, next_x);
  EXPECT_FALSE(BddEncCache_is_var_encoded(cache, next_x));
  EXPECT_EQ(BddEncCache_lookup_var(cache, next_x), nullptr);
  BddEncCache_new_var(cache, next_x, v0);  // encoded again after its removal
  found = BddEncCache_lookup_var(cache, next_x);
  EXPECT_EQ(found, v0);
  add_free(dd, found);
  BddEncCache_remove_var(cache, next_x);
  // An undeclared name is refused with an error, and v0 must come out of the failed call without
  // an extra reference.
  EXPECT_TRUE(reports_error([&] { BddEncCache_new_var(cache, name("undeclared"), v0); }));
  EXPECT_NE(err().find("BddEncCache: trying to encode a new var not previously declared"),
            std::string::npos);
  add_free(dd, v0);
  add_free(dd, v1);
}

}  // namespace
