// The symbol-table anonymizer: names by category and type, each category
// with its own counter, unknown identifiers left alone.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/tests/anonymizers/AnonEnv.h"

namespace {

// Gives identifiers names that tell their symbol category and type, both looked up in a symbol
// table. The fixture fills one layer with state, input and frozen variables, a constant and
// defines, and builds the anonymizer over that table. Names are given on first use, so the order
// of the calls in a test decides the numbers. The last test passes the same anonymizer to the
// table copy and then asks it which names the copy must contain.
class STAnonymizer : public AnonEnv {
 protected:
  void SetUp() override {
    AnonEnv::SetUp();
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_state_var(layer, name("b1"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_input_var(layer, name("w"),
                                SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8)));
    SymbLayer_declare_state_var(layer, name("b2"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_constant(layer, name("red"));
    SymbLayer_declare_frozen_var(layer, name("color"),
                                 SymbType_create(env, SYMB_TYPE_ENUM,
                                                 NodeMgr_cons(nodes, name("red"), nullptr)));
    SymbLayer_declare_state_var(layer, name("n"), SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
    // A define has no declared type; its body decides the letters in its name. Here b1 & b2 is
    // boolean and gives db, while the body w below is an 8-bit word and gives dw8.
    SymbLayer_declare_define(layer, name("ok"), nullptr, node(AND, name("b1"), name("b2")));
    SymbLayer_declare_define(layer, name("ww"), nullptr, name("w"));
    SymbLayer_declare_state_var(layer, name("ia1"), int_array());
    SymbLayer_declare_state_var(layer, name("ia2"), int_array());
    anon = NodeAnonymizerST_create(env, nullptr, 1000, st);
  }
  void TearDown() override {
    // The anonymizer was built on the table and environment of the base fixture, so it goes first.
    NodeAnonymizerST_destroy(anon);
    AnonEnv::TearDown();
  }
  SymbType* int_array() {
    return SymbType_create(env, SYMB_TYPE_INTARRAY,
                           NodeMgr_cons(nodes, node_from_ptr(SymbTable_get_integer_type(env)),
                                        nullptr));
  }
  // Changes the map on the first call for a declared identifier; later calls return the same name.
  std::string hide(Node* id) { return print(NodeAnonymizerBase_map_expr(anon, id)); }

  SymbLayer* layer = nullptr;
  NodeAnonymizerST* anon = nullptr;
};

TEST_F(STAnonymizer, NamesTellCategoryAndType) {
  // The order of the rows matters. State variables count separately for each type: b2 is sb_1, yet
  // n starts at si_0 and ia1 at sia_0. The defines share one counter, so ww follows ok with dw8_1.
  // The repeated b1 must get its first name again.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"b1", "sb_0"},  {"w", "iw8_0"},   {"b2", "sb_1"},    {"red", "c_0"},  {"color", "fs_0"},
      {"n", "si_0"},   {"ok", "db_0"},   {"ww", "dw8_1"},   {"ia1", "sia_0"}, {"ia2", "sia_1"},
      {"b1", "sb_0"},
  };
  for (const auto& [plain, expected] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(hide(atom(plain)), expected);
  }
  // The map holds the qualified names.
  EXPECT_EQ(NodeAnonymizerBase_lookup(anon, name("b2")), atom("sb_1"));
  // Eleven rows give ten entries, because b1 occurs twice.
  EXPECT_EQ(NodeAnonymizerBase_map_size(anon), 10);
}

TEST_F(STAnonymizer, ExpressionsAndUnknownIdentifiers) {
  Node* e = node(AND, atom("b1"), node(OR, atom("ghost"), node(EQUAL, atom("color"), atom("red"))));
  EXPECT_EQ(print(NodeAnonymizerBase_map_expr(anon, e)), "(sb_0 & (ghost | fs_0 = c_0))");
  EXPECT_FALSE(NodeAnonymizerBase_is_mapped(anon, name("ghost")));
  // Only b1, color and red were entered; the undeclared ghost passes through without an entry.
  EXPECT_EQ(NodeAnonymizerBase_map_size(anon), 3);
}

TEST_F(STAnonymizer, ExplicitPrefixUsesTheCounterRule) {
  EXPECT_EQ(print(NodeAnonymizerBase_translate(anon, atom("b1"), "v")), "v1");
  // The name v1 came from the plain prefix counter, so the counter for boolean state variables has
  // not moved and b2 still gets number 0.
  EXPECT_EQ(hide(atom("b2")), "sb_0");
}

TEST_F(STAnonymizer, VariableOfAnUnnamedTypeIsAnError) {
  SymbLayer_declare_state_var(layer, name("s"), SymbType_create(env, SYMB_TYPE_STRING, nullptr));
  // A string variable is in a supported category, but its type has no letters for a name, so
  // mapping raises an error instead of inventing one.
  EXPECT_FALSE(completes([&] { NodeAnonymizerBase_map_expr(anon, atom("s")); }));
  EXPECT_NE(err.text().find("Unknown type for obfuscation."), std::string::npos);
}

TEST_F(STAnonymizer, SymbolOfAnotherCategoryStopsTheProcess) {
  SymbLayer_declare_parameter(layer, name("formal"), nullptr, name("b1"));
  // A formal parameter is declared, so it is not passed through like an unknown name; its category
  // ends the process, here a child with exit code 4.
  EXPECT_EXIT(
      {
        StreamMgr_set_output_stream(streams, stderr);
        NodeAnonymizerBase_translate(anon, name("formal"), "");
      },
      ::testing::ExitedWithCode(4),
      "Unsupported symbol category.*:node_anonymizer_st_build_anonymous: reached invalid code");
}

}  // namespace

// The anonymized copy of a table declares the same symbols under their
// anonymous names; define bodies and enumeration values follow the map.
TEST_F(STAnonymizer, AnonymizedTableCopyDeclaresMappedSymbols) {
  SymbTable* copy = SymbTable_anonymize(st, nullptr, anon);
  ASSERT_NE(copy, nullptr);
  // The expected names are asked from the anonymizer that made the copy, not spelled out, so the
  // test does not depend on the order in which the copy numbered the symbols.
  Node* b1 = NodeAnonymizerBase_map_expr(anon, name("b1"));
  Node* w = NodeAnonymizerBase_map_expr(anon, name("w"));
  Node* color = NodeAnonymizerBase_map_expr(anon, name("color"));
  Node* ok = NodeAnonymizerBase_map_expr(anon, name("ok"));
  Node* red = NodeAnonymizerBase_map_expr(anon, name("red"));

  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, b1));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(copy, w));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(copy, color));
  EXPECT_TRUE(SymbTable_is_symbol_constant(copy, red));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, name("b1")));
  EXPECT_EQ(print(SymbTable_get_define_body(copy, ok)), print(NodeAnonymizerBase_map_expr(anon, node(AND, name("b1"), name("b2")))));
  // The enumeration of the copied variable holds the mapped value.
  SymbType* t = SymbTable_get_var_type(copy, color);
  // Reading the value list below needs an enumeration, so a wrong type ends the test here.
  ASSERT_TRUE(SymbType_is_enum(t));
  // The type of color was declared with red as its single value, so the head of the list is all
  // there is to compare.
  EXPECT_EQ(print(node_get_left(SymbType_get_enum_type_values(t))), print(red));
  // The copy belongs to this test; the fixture tears down only the original table.
  SymbTable_destroy(copy);
}
