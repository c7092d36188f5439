// Instantiation of parsed models: declarations in the model layer, the
// sections wrapped in their contexts, and the errors of bad instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Olist.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

// Calls the instantiation step directly, without the driver, so the tests see sections before they
// are flattened. The fixture owns the flat hierarchy and the instance table of the last run.
class InstantiateTest : public CompileTestEnv {
 protected:
  void TearDown() override {
    FlatHierarchy_destroy(fh_);
    if (instances_ != nullptr) assoc_free(instances_);
    CompileTestEnv::TearDown();
  }

  // Reads the model and instantiates main; false when an error unwound.
  bool instantiate(const std::string& model) {
    if (!read_smv(model)) return false;
    // Both objects are made outside the catch, so that after an unwound error they are still held
    // by the fixture and can be freed.
    fh_ = FlatHierarchy_create(st_);
    instances_ = new_assoc();
    return ErrorMgr_catch(errmgr_, [&] {
      // The flattener is set up before main is instantiated, and inside the catch, so an error
      // from either step gives false.
      Compile_flattener_init(env_);
      Compile_instantiate_process(env_, st_, layer_, atom("main"), nullptr, nullptr, fh_, hrc_, instances_);
    });
  }
  // Names a symbol of main, whose context is null. Constants such as on carry no context and are
  // looked up with a bare atom instead.
  Node* name(const char* text) { return dot(nullptr, atom(text)); }

  FlatHierarchy* fh_ = nullptr;
  // Must be set before instantiate() is called, since its value is passed on there; when null, no
  // hierarchy is filled.
  HrcNode* hrc_ = nullptr;  // the hierarchy to fill, if any
  hash_ptr instances_ = nullptr;
};

TEST_F(InstantiateTest, DeclaresVariablesDefinesAndInstances) {
  ASSERT_TRUE(instantiate(
      "MODULE m(p)\nVAR b : boolean;\nDEFINE q := p;\n"
      "MODULE main\nVAR x : {on, off}; y : 0..2; s : {on};\nIVAR i : boolean;\nVAR u : m(x);\n"
      "DEFINE d := e;\ne := x;\nINIT x = on\nSPEC NAME p := AG d\n"))
      << err_text();
  // Symbols of the instance are looked up under this name, as u.b, u.p and u.q.
  Node* u = name("u");
  struct Case {
    Node* symbol;
    bool (*is)(const SymbTable*, const Node*);
  };
  // Each symbol is paired with the predicate that must hold for it. The last two rows come from
  // the types: on is a value of x, and 2 is the upper bound of y.
  const std::vector<Case> cases = {
      {name("x"), SymbTable_is_symbol_state_var},   {name("y"), SymbTable_is_symbol_state_var},
      {name("i"), SymbTable_is_symbol_input_var},   {dot(u, atom("b")), SymbTable_is_symbol_state_var},
      {dot(u, atom("p")), SymbTable_is_symbol_parameter}, {dot(u, atom("q")), SymbTable_is_symbol_define},
      {name("d"), SymbTable_is_symbol_define},      {name("s"), SymbTable_is_symbol_define},
      {atom("on"), SymbTable_is_symbol_constant},   {num(2), SymbTable_is_symbol_constant},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.is(st_, c.symbol)) << wff(c.symbol);
  // The single-value variable became a define, with a warning.
  EXPECT_NE(err_text().find("WARNING: single-value variable 's' has been stored as a constant\n"), std::string::npos);
  Set* vars = FlatHierarchy_get_vars(fh_);
  for (Node* v : {name("x"), name("y"), name("i"), dot(u, atom("b"))}) EXPECT_TRUE(Set_is_member(vars, v)) << wff(v);
  // A define is no variable, so s must be missing from the set although it was written under VAR.
  EXPECT_FALSE(Set_is_member(vars, name("s")));
  // Variables are declared in the order in which they are written.
  std::vector<Node*> order;
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    order.push_back(Set_get_member(vars, it));
  }
  EXPECT_EQ(order, (std::vector<Node*>{name("x"), name("y"), name("i"), dot(u, atom("b"))}));
  // Sections stay unflattened, wrapped in their context.
  Node* init = FlatHierarchy_get_init(fh_);
  ASSERT_NE(init, nullptr);
  // The expected shape is AND(null, CONTEXT(null, x = on)). The left operand is null because no
  // other INIT came before, and the null context stands for main.
  EXPECT_EQ(node_get_type(init), AND);
  EXPECT_EQ(car(init), nullptr);
  ASSERT_EQ(node_get_type(cdr(init)), CONTEXT);
  EXPECT_EQ(car(cdr(init)), nullptr);
  EXPECT_EQ(wff(cdr(cdr(init))), "x = on");
  ASSERT_EQ(node_list_length(FlatHierarchy_get_ctlspec(fh_)), 1);
  // Each entry of the specification list holds the property's name in its right part, here already
  // qualified as a symbol of main.
  EXPECT_EQ(cdr(car(FlatHierarchy_get_ctlspec(fh_))), name("p"));
  // One assignment pair: the top module's.
  ASSERT_EQ(node_list_length(FlatHierarchy_get_assign(fh_)), 1);
  // The left part of a pair is the process name, null for main. The plain instance u adds no pair
  // of its own.
  EXPECT_EQ(car(car(FlatHierarchy_get_assign(fh_))), nullptr);
}

TEST_F(InstantiateTest, ProcessesGetTheirOwnAssignmentPairs) {
  ASSERT_TRUE(instantiate(
      "MODULE p\nVAR v : boolean;\nASSIGN next(v) := !v;\n"
      "MODULE main\nVAR a : process p; x : boolean;\nASSIGN init(x) := TRUE;\n"))
      << err_text();
  Node* assign = FlatHierarchy_get_assign(fh_);
  ASSERT_EQ(node_list_length(assign), 2);
  EXPECT_EQ(car(car(assign)), nullptr);  // main completes last, so it is first
  EXPECT_EQ(car(car(cdr(assign))), name("a"));
  // The right part holds the assignments, so the one written in module p must have reached a's
  // pair and not main's.
  EXPECT_NE(cdr(car(cdr(assign))), nullptr);
}

TEST_F(InstantiateTest, BadModelsReportTheirErrors) {
  struct Case {
    const char* model;
    const char* message;
  };
  // The rows cover modules, types and names in turn. In the row with DEFINE x, the formal x of m
  // already exists as a.x when the define asks for the same name. In the row with u, an instance
  // and a variable compete for one name.
  const std::vector<Case> cases = {
      {"MODULE main(x)\nVAR a : boolean;\n", "module 'main' cannot have formal parameters"},
      {"MODULE m(x, y)\nVAR a : boolean;\nMODULE main\nVAR m1 : m(TRUE);\n", "too few actual parameters"},
      {"MODULE m(x)\nVAR a : boolean;\nMODULE main\nVAR m1 : m(TRUE, FALSE);\n", "too many actual parameters"},
      {"MODULE a\nVAR b : a;\nMODULE main\nVAR c : a;\n", "module \"a\" is recursively defined"},
      {"MODULE main\nVAR c : nothere;\n", "\"nothere\" undefined"},
      {"MODULE main\nVAR x : 5..1;\n", "empty range type 5..1 for x"},
      {"MODULE main\nVAR x : 0..y;\n", "Invalid subrange: "},
      {"MODULE main\nVAR x : {a, TRUE};\n", "TRUE"},
      {"MODULE main\nVAR x : boolean; x : boolean;\n", "multiple declaration of identifier: x"},
      {"MODULE m\nVAR b : boolean;\nMODULE main\nVAR u : m; u : boolean;\n", "multiple declaration of identifier: u"},
      {"MODULE m(x)\nDEFINE x := TRUE;\nMODULE main\nVAR a : m(TRUE);\n",
       "multiple declaration of identifier (previously declared as parameter): a.x"},
      {"MODULE main\nVAR x : boolean;\nSPEC NAME p := AG x\nSPEC NAME p := EF x\n",
       "multiple declaration of identifier: p"},
      // Found while the modules are registered, before any instance.
      {"MODULE m\nVAR b : boolean;\nMODULE m\nVAR c : boolean;\nMODULE main\nVAR u : m;\n",
       "multiple declaration of identifier: m"},
  };
  // All rows share one environment, so the end of the loop body has to bring it back to its
  // starting state before the next model is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_FALSE(instantiate(c.model));
    const std::string err = err_text();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Only this row also checks the line that says which instance was being created.
    if (std::string(c.message) == "too few actual parameters") {
      EXPECT_NE(err.find("While creating instance m1"), std::string::npos) << err;
    }
    FlatHierarchy_destroy(fh_);
    // Cleared after freeing, as instances_ is below, so that TearDown does not free the same
    // object again.
    fh_ = nullptr;
    assoc_free(instances_);
    instances_ = nullptr;
    // Several rows define a module m; if it stayed registered, the next of them would fail as a
    // duplicate and hide the error under test.
    Compile_flattener_quit(env_);
    // The quit forgets every module registered so far (their definitions
    // live in the nodes of a model that a reset discards).
    EXPECT_EQ(Compile_lookup_module(env_, atom("m")), nullptr);
    // Symbols declared before the error remain in the layer. A fresh one is needed because many
    // rows reuse names such as x and a, which would otherwise be reported as declared twice.
    SymbTable_remove_layer(st_, layer_);
    layer_ = SymbTable_create_layer(st_, "model", SYMB_LAYER_POS_BOTTOM);
  }
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the tests that fill a hierarchy a suite name of their own.
class InstantiateHierarchyTest : public InstantiateTest {};

int list_size(HrcNode* node, HrcListId id) { return Olist_get_size(HrcNode_get_list(node, id)); }

TEST_F(InstantiateHierarchyTest, FillsOneNodePerInstanceWithTheWrittenDeclarations) {
  // Set before instantiate(), which hands this root over to be filled.
  hrc_ = main_root();
  ASSERT_TRUE(instantiate(
      "MODULE m(p)\nVAR b : boolean;\nASSIGN init(b) := p; next(b) := !b;\n"
      "MODULE main\nVAR x : boolean; s : {on};\nIVAR i : boolean;\nVAR u : m(x);\n"
      "DEFINE d := x;\nINIT x\nJUSTICE x\nSPEC AG x\n"))
      << err_text();
  struct Case {
    HrcListId list;
    int size;
  };
  // x is the only state variable, since s moves to the defines and its value on is the one
  // constant.
  const std::vector<Case> root_lists = {
      {HRC_LIST_STATE_VARS, 1}, {HRC_LIST_INPUT_VARS, 1}, {HRC_LIST_DEFINES, 2},  // d, and s stored as a define
      {HRC_LIST_CONSTANTS, 1},  {HRC_LIST_INIT_EXPRS, 1}, {HRC_LIST_JUSTICE, 1}, {HRC_LIST_CTL_SPECS, 1},
  };
  for (const Case& c : root_lists) EXPECT_EQ(list_size(hrc_, c.list), c.size) << c.list;
  // With u as the only instance, the top of the children is the node for u.
  auto* child = static_cast<HrcNode*>(LinkedStack_top(HrcNode_get_children(hrc_)));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(HrcNode_get_parent(child), hrc_);
  EXPECT_EQ(HrcNode_get_instance_name(child), atom("u"));
  // The node keeps two names: u for the instance and m for the module it was made from.
  EXPECT_EQ(HrcNode_get_name(child), atom("m"));
  // Module m assigns init(b) and next(b) but never b itself, hence one entry in each of the first
  // two assignment lists and none in the third.
  const std::vector<Case> child_lists = {
      {HRC_LIST_FORMAL_PARAMS, 1}, {HRC_LIST_ACTUAL_PARAMS, 1}, {HRC_LIST_STATE_VARS, 1},
      {HRC_LIST_INIT_ASSIGNS, 1},  {HRC_LIST_NEXT_ASSIGNS, 1},  {HRC_LIST_INVAR_ASSIGNS, 0},
  };
  for (const Case& c : child_lists) EXPECT_EQ(list_size(child, c.list), c.size) << c.list;
  EXPECT_EQ(HrcNode_get_undef(hrc_), nullptr) << "no process: the hierarchy stays usable";
}

TEST_F(InstantiateHierarchyTest, AProcessMarksTheHierarchyUnusable) {
  hrc_ = main_root();
  ASSERT_TRUE(instantiate("MODULE p\nVAR v : boolean;\nMODULE main\nVAR a : process p;\n")) << err_text();
  // The value -1 is a mark and not an address, so it must be compared and never followed.
  EXPECT_EQ(HrcNode_get_undef(hrc_), reinterpret_cast<void*>(-1L));
  EXPECT_TRUE(HrcNode_is_leaf(hrc_)) << "processes get no child node";
}

}  // namespace
