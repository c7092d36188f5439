// The compilation status flags and the module table of the instantiation
// context.
#include <gtest/gtest.h>

#include <vector>

#include "checker/core/compile/CompilePkg.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

using CompileStatusTest = HrcTestEnv;

// Walks a table of flag accessors through one loop, then works on the table of parsed modules that
// the same environment keeps. A flag must start at 0, turn to 1 and stay there while the other
// flags are reset, and the package is then quit and started again on the live environment. The
// module test builds MODULE nodes by hand, registers them and reads them back by name, so it
// depends on node layout and not on a parser.
struct Flag {
  const char* name;
  int (*get)(PellumEnv*);
  void (*set)(PellumEnv*);
  void (*reset)(PellumEnv*);  // null: the flag only grows
};

// Ten flags, three of which (read_model, bmc_init, bmc_setup) have a reset. A new flag needs a row
// here to be covered.
const std::vector<Flag> kFlags = {
    {"read_model", CompileStatus_get_read_model, CompileStatus_set_read_model, CompileStatus_reset_read_model},
    {"hrc_built", CompileStatus_get_hrc_built, CompileStatus_set_hrc_built, nullptr},
    {"flatten_hierarchy", CompileStatus_get_flatten_hierarchy, CompileStatus_set_flatten_hierarchy, nullptr},
    {"encode_variables", CompileStatus_get_encode_variables, CompileStatus_set_encode_variables, nullptr},
    {"build_model", CompileStatus_get_build_model, CompileStatus_set_build_model, nullptr},
    {"build_flat_model", CompileStatus_get_build_flat_model, CompileStatus_set_build_flat_model, nullptr},
    {"build_bool_model", CompileStatus_get_build_bool_model, CompileStatus_set_build_bool_model, nullptr},
    {"bmc_init", CompileStatus_get_bmc_init, CompileStatus_set_bmc_init, CompileStatus_reset_bmc_init},
    {"bmc_setup", CompileStatus_get_bmc_setup, CompileStatus_set_bmc_setup, CompileStatus_reset_bmc_setup},
    {"coi_init", CompileStatus_get_coi_init, CompileStatus_set_coi_init, nullptr},
};

TEST_F(CompileStatusTest, FlagsAreIndependentAndRestartAtZero) {
  for (const Flag& f : kFlags) {
    SCOPED_TRACE(f.name);
    // Earlier rows leave flags at 1, so a setter that also wrote a later row's flag would show up
    // here.
    EXPECT_EQ(f.get(env_), 0);
    f.set(env_);
    EXPECT_EQ(f.get(env_), 1);
    for (const Flag& other : kFlags) {
      // Comparing addresses skips the flag under test; this works because both loops take
      // references into the same vector.
      if (&other != &f && other.reset != nullptr) other.reset(env_);
    }
    EXPECT_EQ(f.get(env_), 1) << "another flag's reset touched it";
    if (f.reset != nullptr) {
      f.reset(env_);
      EXPECT_EQ(f.get(env_), 0);
      f.set(env_);
    }
  }
  // A restart of the compile package recreates the record with every flag 0.
  Compile_pkg_quit(env_);
  EXPECT_EQ(CompileStatus_get_read_model(env_), 0) << "no record: getters answer 0";
  Compile_pkg_init(env_);
  // After the last row the seven flags without a reset still stand at 1, so they are the ones that
  // show the record is new.
  for (const Flag& f : kFlags) EXPECT_EQ(f.get(env_), 0) << f.name;
}

TEST_F(CompileStatusTest, RegisteredModulesKeepTheirSectionsInWrittenOrder) {
  Node* trans = op(TRANS, atom("t"));
  Node* init = op(INIT, atom("i"));
  // The parser prepends sections: the written order is init, trans.
  Node* module = NodeMgr_new_node(nm_, MODULE, op(MODTYPE, atom("m"), list({atom("a")})), list({trans, init}));
  Compile_register_parsed_module(env_, module);
  Node* def = Compile_lookup_module(env_, atom("m"));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(node_get_type(def), LAMBDA);
  // The car of the definition holds the parameters and the cdr the sections, here (a) and two
  // nodes.
  EXPECT_EQ(car(car(def)), atom("a"));
  ASSERT_EQ(node_list_length(cdr(def)), 2);
  EXPECT_EQ(car(cdr(def)), init);
  EXPECT_EQ(Compile_lookup_module(env_, atom("other")), nullptr);

  Node* again = NodeMgr_new_node(nm_, MODULE, op(MODTYPE, atom("m"), nullptr), nullptr);
  // The second m has no parameters and no sections, yet it is refused: the name alone makes it a
  // duplicate.
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Compile_register_parsed_module(env_, again); }));
  EXPECT_NE(err_text().find("m"), std::string::npos);
  // The table is freed by the compiler's quit (run by the fixture's teardown).
  Compile_flattener_init(env_);
  Compile_flattener_quit(env_);
  EXPECT_EQ(Compile_lookup_module(env_, atom("m")), nullptr);
  NodeMgr_free_node(nm_, again);
  // The section list is reached through module, so it goes before the module node.
  NodeMgr_free_list(nm_, cdr(module));
  NodeMgr_free_node(nm_, module);
}

}  // namespace
