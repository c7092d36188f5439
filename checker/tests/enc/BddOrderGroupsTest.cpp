// Where the BDD encoding's ordering groups come from: an explicit ordering
// file, the input_order_file option, or the static order heuristics.
#include <cstdio>
#include <filesystem>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/tests/enc/EncTestEnv.h"

namespace {

using Groups = std::vector<std::vector<std::string>>;

// Checks which source decides the BDD ordering groups and in what order their variables come out.
// The fixture commits a small mixed layer to the boolean encoder, so two-bit words appear as bits
// such as x.1 and x.0. The tests then set options or write ordering files and read the result back
// as text through groups(). SetUp stores no flat hierarchy, and the static order tests depend on
// that.
class BddOrderGroupsTest : public EncTestEnv {
 protected:
  void SetUp() override {
    EncTestEnv::SetUp();
    SymbLayer* model = layer("model");
    SymbLayer_declare_state_var(model, var("b"), bool_type());
    SymbLayer_declare_input_var(model, var("x"), uword(2));
    // An integer variable gets no bits, so n is absent from the groups expected below.
    SymbLayer_declare_state_var(model, var("n"), integer());
    SymbLayer_declare_frozen_var(model, var("y"), uword(2));
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER), "model");
    // The process id keeps test processes running side by side out of one another's files.
    dir = std::filesystem::temp_directory_path() / ("bddgroups_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Enc_quit_encodings(env);
    EncTestEnv::TearDown();
  }
  std::string write(const char* name, const char* content) {
    const std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(content, f);
    std::fclose(f);
    return path;
  }
  // Copies the names out before the groups object is destroyed; a null file means no explicit
  // ordering file.
  Groups groups(const char* file) {
    OrdGroups* g = Enc_create_bdd_ordering_groups(env, file);
    Groups out;
    for (int i = 0; i < OrdGroups_get_size(g); ++i)
      out.push_back(texts(OrdGroups_get_vars_in_group(g, i)));
    OrdGroups_destroy(g);
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(BddOrderGroupsTest, FileArgumentWinsOverTheOption) {
  const std::string by_option = write("opt.ord", "b\n");
  const std::string by_argument = write("arg.ord", "x\nb\n");
  ASSERT_TRUE(set_input_order_file(env, by_option.c_str()));
  // A line naming a word yields one group with its bits, most significant first, so two lines give
  // two groups.
  EXPECT_EQ(groups(by_argument.c_str()), (Groups{{"x.1", "x.0"}, {"b"}}));
  EXPECT_EQ(groups(nullptr), (Groups{{"b"}}));
  EXPECT_EQ(groups(""), (Groups{{"b"}}));
}

TEST_F(BddOrderGroupsTest, HeuristicsNoneGivesNoGroupsAndNoLog) {
  ASSERT_TRUE(set_bdd_static_order_heuristics(env, BDD_STATIC_ORDER_HEURISTICS_NONE));
  // Raised so that the missing heuristics message is not merely the effect of a quiet log.
  OptsHandler_set_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL, 1);
  EXPECT_TRUE(groups(nullptr).empty());
  EXPECT_EQ(err().find("Heuristics"), std::string::npos);
}

TEST_F(BddOrderGroupsTest, StaticOrderWithoutFlatHierarchyWarns) {
  ASSERT_TRUE(set_bdd_static_order_heuristics(env, BDD_STATIC_ORDER_HEURISTICS_BASIC));
  EXPECT_TRUE(groups(nullptr).empty());
  EXPECT_EQ(err(),
            "Warning for addons writers: static BDD variables order heuristics is \n"
            "   set up but flatten hierarchy has not been constructed. Switch off\n"
            "   static order heuristics or provide the flatten hierarchy.\n"
            "   See docs on bdd_static_order_heuristics variable.\n");
}

// Static order puts bits in groups of their own, unlike a word named in a file. The topological
// type follows the declarations b, x, y; the other two move the input x to the front or behind the
// frozen y.
TEST_F(BddOrderGroupsTest, StaticOrderFollowsTheOrderingType) {
  ASSERT_TRUE(set_bdd_static_order_heuristics(env, BDD_STATIC_ORDER_HEURISTICS_BASIC));
  FlatHierarchy* fh = FlatHierarchy_create(st);
  PellumEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  struct Case {
    int type;
    Groups expected;
  } cases[] = {
      {VARS_ORD_INPUTS_BEFORE, {{"x.1"}, {"x.0"}, {"b"}, {"y.1"}, {"y.0"}}},
      {VARS_ORD_INPUTS_AFTER_BI, {{"b"}, {"y.1"}, {"y.0"}, {"x.1"}, {"x.0"}}},
      {VARS_ORD_TOPOLOGICAL, {{"b"}, {"x.1"}, {"x.0"}, {"y.1"}, {"y.0"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_vars_order_type(env, c.type));
    EXPECT_EQ(groups(nullptr), c.expected) << Enc_vars_ord_to_string(c.type);
  }
  // Taken out first so that env does not keep a pointer to a destroyed hierarchy.
  PellumEnv_remove_value(env, ENV_FLAT_HIERARCHY);
  FlatHierarchy_destroy(fh);
}

}  // namespace
