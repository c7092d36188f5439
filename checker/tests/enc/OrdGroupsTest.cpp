// Variable-ordering groups: the record itself and the groups built from an
// ordering (a boolean b, a 3-bit word x and a 2-value enumeration e).
#include <cstdio>
#include <filesystem>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/tests/enc/EncTestEnv.h"

namespace {

// Builds variable groups from orderings, given as node lists or as a file, and compares them as
// lists of names. SetUp declares three variables in a layer and commits it to an encoder of its
// own, which has to come before any grouping because the encoder supplies the bits behind each
// name. The groups are turned into strings by describe, so the records can be destroyed before the
// comparison. The encoder is destroyed before the base fixture takes down the symbol table it was
// created on.
class OrdGroupsTest : public EncTestEnv {
 protected:
  void SetUp() override {
    EncTestEnv::SetUp();
    SymbLayer* model = layer("model");
    SymbLayer_declare_state_var(model, var("b"), bool_type());
    SymbLayer_declare_state_var(model, var("x"), uword(3));
    SymbLayer_declare_input_var(model, var("e"), enum_type({atom("p"), atom("q")}));
    // The layer is committed only after it has been filled, so the encoder meets all three
    // variables in it.
    enc = BoolEnc_create(st);
    BaseEnc_commit_layer(enc, "model");
  }
  void TearDown() override {
    BoolEnc_destroy(enc);
    EncTestEnv::TearDown();
  }

  // The groups as lists of names.
  std::vector<std::vector<std::string>> groups_of(std::initializer_list<Node*> names) {
    NodeSeq* ordering = NodeSeq_create();
    for (Node* n : names) NodeSeq_append(ordering, n);
    OrdGroups* groups = BoolEnc_create_ordering_groups(enc, ordering);
    // The ordering is released before the groups are read: the finished record does not depend on
    // it.
    NodeSeq_destroy(ordering);
    std::vector<std::vector<std::string>> out = describe(groups);
    OrdGroups_destroy(groups);
    return out;
  }
  std::vector<std::vector<std::string>> describe(const OrdGroups* groups) {
    std::vector<std::vector<std::string>> out;
    for (int g = 0; g < OrdGroups_get_size(groups); ++g)
      out.push_back(texts(OrdGroups_get_vars_in_group(groups, g)));
    return out;
  }

  BoolEnc* enc = nullptr;
};

using Groups = std::vector<std::vector<std::string>>;

TEST_F(OrdGroupsTest, GroupsFromOrderings) {
  Node* x = var("x");
  // A bit listed by itself leaves its word's group, even when the word comes first: {x, x.1} gives
  // {x.2, x.0} and {x.1}. If bits were placed earlier, the word opens one group per bit, and a bit
  // already placed leaves its group empty: {x.1, x} gives {x.1}, {x.2}, {}, {x.0}. The two-value
  // enumeration needs a single bit, e.0.
  struct Case {
    const char* what;
    std::vector<Node*> ordering;
    Groups expected;
  } cases[] = {
      {"boolean then word", {var("b"), x}, {{"b"}, {"x.2", "x.1", "x.0"}}},
      {"word then one of its bits", {x, bit(x, 1)}, {{"x.2", "x.0"}, {"x.1"}}},
      {"bit before its word", {bit(x, 1), x}, {{"x.1"}, {"x.2"}, {}, {"x.0"}}},
      {"word twice", {x, x}, {{"x.2", "x.1", "x.0"}, {}, {}, {}}},
      {"enumeration", {var("e")}, {{"e.0"}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    NodeSeq* ordering = NodeSeq_create();
    for (Node* n : c.ordering) NodeSeq_append(ordering, n);
    OrdGroups* groups = BoolEnc_create_ordering_groups(enc, ordering);
    EXPECT_EQ(describe(groups), c.expected) << c.what;
    // Grouping must leave the caller's list as it was; the caller still owns and destroys it.
    EXPECT_EQ(NodeSeq_get_length(ordering), static_cast<int>(c.ordering.size())) << c.what;
    NodeSeq_destroy(ordering);
    OrdGroups_destroy(groups);
  }
  // Repeating a word gives empty groups but no warning, unlike the repeated boolean in the next
  // test.
  EXPECT_EQ(err(), "");
}

TEST_F(OrdGroupsTest, UndeclaredNamesAndRepeatedBooleansAreWarnedAndSkipped) {
  // The skipped names do not leave empty groups behind, so x follows b directly as the second
  // group.
  EXPECT_EQ(groups_of({var("b"), var("nowhere"), var("b"), var("x")}),
            (Groups{{"b"}, {"x.2", "x.1", "x.0"}}));
  // Read once into a variable, because a second err() would no longer return this text.
  const std::string warnings = err();
  EXPECT_NE(warnings.find("nowhere"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("has not been declared"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("appears twice"), std::string::npos) << warnings;
}

TEST_F(OrdGroupsTest, RecordOperations) {
  OrdGroups* groups = OrdGroups_create();
  EXPECT_EQ(OrdGroups_get_size(groups), 0);
  const int g0 = OrdGroups_create_group(groups);
  const int g1 = OrdGroups_create_group(groups);
  const int g2 = OrdGroups_create_group(groups);  // grows past the initial room
  EXPECT_EQ(std::vector<int>({g0, g1, g2}), std::vector<int>({0, 1, 2}));
  OrdGroups_add_variable(groups, var("b"), g0);
  // Adding a variable again to the group it is already in changes nothing.
  OrdGroups_add_variable(groups, var("b"), g0);
  EXPECT_EQ(describe(groups), (Groups{{"b"}, {}, {}}));
  // Moving a variable changes its recorded group; the old group keeps it.
  OrdGroups_add_variable(groups, var("b"), g2);
  EXPECT_EQ(OrdGroups_get_var_group(groups, var("b")), g2);
  EXPECT_EQ(describe(groups), (Groups{{"b"}, {}, {"b"}}));
  // Moving it back finds it still in its first group.
  OrdGroups_add_variable(groups, var("b"), g0);
  EXPECT_EQ(OrdGroups_get_var_group(groups, var("b")), g0);
  EXPECT_EQ(describe(groups), (Groups{{"b"}, {}, {"b"}}));
  // At this point b is listed in groups 0 and 2 but recorded in 2. The copy below must therefore
  // carry over the recorded group, which the lists alone do not settle.
  OrdGroups_add_variable(groups, var("b"), g2);
  EXPECT_EQ(OrdGroups_get_var_group(groups, var("x")), -1);
  OrdGroups* copy = OrdGroups_copy(groups);
  // The original is changed after the copy was taken, so any shared storage would show up as x in
  // the copy.
  OrdGroups_add_variable(groups, var("x"), g1);
  EXPECT_EQ(describe(copy), (Groups{{"b"}, {}, {"b"}}));
  EXPECT_EQ(OrdGroups_get_var_group(copy, var("x")), -1);
  EXPECT_EQ(OrdGroups_get_var_group(copy, var("b")), g2);
  OrdGroups_destroy(copy);
  OrdGroups_destroy(groups);
}

TEST_F(OrdGroupsTest, GroupsFromAnOrderingFile) {
  // The process id in the name keeps test processes that run at the same time from using the same
  // file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ordgroups_" + std::to_string(getpid()) + ".ord"))
          .string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("x.0\nb\nx\n", f);
  std::fclose(f);
  OrdGroups* groups = Enc_create_ordering_groups_from_file(env, path.c_str(), enc);
  // x.0 is placed first, so x later opens a group for each of bits 2, 1 and 0, and the last one
  // stays empty.
  EXPECT_EQ(describe(groups), (Groups{{"x.0"}, {"b"}, {"x.2"}, {"x.1"}, {}}));
  OrdGroups_destroy(groups);
  std::remove(path.c_str());

  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    // With a null path the result is a record without groups, not null, and the caller still has
    // to destroy it.
    OrdGroups* empty = Enc_create_ordering_groups_from_file(env, none, enc);
    EXPECT_EQ(OrdGroups_get_size(empty), 0);
    OrdGroups_destroy(empty);
  }
}

TEST_F(OrdGroupsTest, MissingOrderingFileIsAnError) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  OrdGroups* groups = nullptr;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    groups = Enc_create_ordering_groups_from_file(env, "/nonexistent/dir/none.ord", enc);
  });
  EXPECT_FALSE(completed);
  // The error leaves the lambda before the assignment takes place, so groups keeps its initial
  // null.
  EXPECT_EQ(groups, nullptr);
  EXPECT_NE(err().find("Error: file '/nonexistent/dir/none.ord' not found.\n"), std::string::npos);
}

}  // namespace
