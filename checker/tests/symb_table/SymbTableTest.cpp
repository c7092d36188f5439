// The symbol table: layer order and names, classes, fresh names, handled
// hashes, copies, name resolution and symbol categories.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/symb_table/SymbEnv.h"

namespace {

// Drives the symbol table through its plain functions: a test declares symbols in layers of the
// table st, which comes from the SymbEnv base, and then asks the table what it knows. Resolved
// names are compared as node pointers, so a name built twice has to give the same node. Several
// tests walk a list of cases over one st, which means that a row can see what earlier rows left
// behind.
class SymbTableTest : public SymbEnv {
 protected:
  std::vector<std::string> layer_order() {
    std::vector<std::string> res;
    for (SymbLayer* l : SymbTable_get_layers(st)) res.emplace_back(SymbLayer_get_name(l));
    return res;
  }
};

// Policy 1 sorts before 2 and 2 before 3. Within 1 and 2 a newer layer goes ahead of the older
// one, so Q then T gives T, Q. Within 3 the order of creation stays, so P comes before S.
TEST_F(SymbTableTest, LayersAreOrderedByPolicy) {
  const std::vector<std::pair<const char*, int>> layers = {{"P", 3}, {"Q", 1}, {"R", 2},
                                                           {"S", 3}, {"T", 1}, {"U", 2}};
  for (const auto& [n, p] : layers) SymbTable_create_layer(st, n, p);
  EXPECT_EQ(layer_order(), (std::vector<std::string>{"T", "Q", "U", "R", "P", "S"}));
}

TEST_F(SymbTableTest, BottomLayerAndUnnamedLayers) {
  // The forced layer is created first and must still end up last, below one that asks for the
  // ordinary bottom position afterwards.
  SymbTable_create_layer(st, "bottom", SYMB_LAYER_POS_FORCE_BOTTOM);
  SymbTable_create_layer(st, "top", SYMB_LAYER_POS_BOTTOM);
  EXPECT_EQ(layer_order(), (std::vector<std::string>{"top", "bottom"}));
  for (int i = 0; i < 3; ++i) {
    // A null name makes the table invent one from a counter. The two named layers above have used
    // up no numbers, so it starts at 0.
    SymbLayer* l = SymbTable_create_layer(st, nullptr, 0);
    EXPECT_EQ(std::string(SymbLayer_get_name(l)), "__TempLayer_" + std::to_string(i));
    EXPECT_EQ(SymbTable_get_layer(st, SymbLayer_get_name(l)), l);
  }
  SymbTable_rename_layer(st, "top", "renamed");
  EXPECT_FALSE(SymbTable_has_layer(st, "top"));
  EXPECT_TRUE(SymbTable_has_layer(st, "renamed"));
}

TEST_F(SymbTableTest, LayerClasses) {
  // An unknown class gives a null list, whereas a class that has lost its last layer gives an
  // empty one, as checked further down. Callers have to tell the two apart.
  EXPECT_EQ(SymbTable_get_class_layer_names(st, "Model Class"), nullptr);
  EXPECT_FALSE(SymbTable_layer_class_exists(st, "Model Class"));
  // No layer called model exists in this test: a class records names, not layers. Adding the name
  // twice keeps a single entry.
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  ASSERT_EQ(SymbTable_get_class_layer_names(st, "Model Class")->size(), 1u);
  // From here on a null class name stands for Model Class, in the query, the removal and the list
  // below.
  SymbTable_set_default_layers_class_name(st, "Model Class");
  EXPECT_TRUE(SymbTable_class_contains_layer(st, "model", nullptr));
  EXPECT_STREQ(SymbTable_get_class_of_layer(st, "model"), "Model Class");
  SymbTable_remove_layer_from_class(st, "model", nullptr);
  EXPECT_TRUE(SymbTable_layer_class_exists(st, "Model Class"));
  EXPECT_TRUE(SymbTable_get_class_layer_names(st, nullptr)->empty());
  EXPECT_EQ(SymbTable_get_class_of_layer(st, "model"), nullptr);
  // Removing a layer takes its name out of its classes.
  SymbLayer* l = SymbTable_create_layer(st, "tmp", 0);
  SymbTable_add_layer_to_class(st, "tmp", "Artifacts Class");
  SymbTable_remove_layer(st, l);
  EXPECT_FALSE(SymbTable_class_contains_layer(st, "tmp", "Artifacts Class"));
  EXPECT_FALSE(SymbTable_has_layer(st, "tmp"));
}

TEST_F(SymbTableTest, FreshAndDeterminizationNamesSkipDeclaredOnes) {
  SymbLayer* l = SymbTable_create_layer(st, "l", 0);
  // The test does not assume where the numbering starts. It reads the number n after the prefix
  // and builds the clash from it: if the first name is pfx0, pfx1 gets declared and the next fresh
  // name has to be pfx2.
  Node* first = SymbTable_get_fresh_symbol(st, "pfx");
  const std::string text = print(first);
  ASSERT_EQ(text.rfind("pfx", 0), 0u);
  const int n = std::stoi(text.substr(3));
  SymbLayer_declare_define(l, name(("pfx" + std::to_string(n + 1)).c_str()), nullptr, num(0));
  EXPECT_EQ(print(SymbTable_get_fresh_symbol(st, "pfx")), "pfx" + std::to_string(n + 2));
  SymbLayer_declare_state_var(l, name("__det_0"), boolean());
  // The declaration above takes __det_0, so the first answer is __det_1. Nothing declares __det_1,
  // yet the second call moves on: handing out a name is enough to use it up.
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), name("__det_1"));
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), name("__det_2"));
}

assoc_retval free_entry(void*, void*, void*) { return ASSOC_DELETE; }

TEST_F(SymbTableTest, HandledHashIsFlushedOnAnyRemoval) {
  hash_ptr h = SymbTable_get_handled_hash(st, "memo", nullptr, nullptr, nullptr, nullptr,
                                          SymbTable_clear_handled_hash, nullptr);
  // The key alone finds an existing hash: the callbacks are all null this time and the same
  // pointer comes back.
  EXPECT_EQ(SymbTable_get_handled_hash(st, "memo", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), h);
  hash_ptr h2 = SymbTable_get_handled_hash(st, "memo2", nullptr, nullptr, free_entry, nullptr,
                                           SymbTable_clear_handled_hash, nullptr);
  assoc_insert(h, num(1), num(2));
  assoc_insert(h2, num(1), num(2));
  SymbLayer* l = SymbTable_create_layer(st, "l", 0);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  // A declaration leaves the entries alone. The removal below empties the hash, but the hash
  // object itself stays usable.
  EXPECT_EQ(assoc_get_size(h), 1);
  SymbTable_remove_layer(st, l);
  EXPECT_EQ(assoc_get_size(h), 0);
  EXPECT_EQ(assoc_get_size(h2), 0);
}

TEST_F(SymbTableTest, CopyKeepsLayersClassesAndSymbols) {
  SymbLayer* l = SymbTable_create_layer(st, "model", 0);
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbLayer_declare_constant(l, atom("a"));
  SymbLayer_declare_constant(l, atom("b"));
  SymbLayer_declare_state_var(l, name("x"), enum_type({atom("a"), atom("b")}));
  SymbLayer_declare_input_var(l, name("i"), boolean());
  SymbLayer_declare_define(l, name("d"), nullptr, node(AND, name("i"), name("i")));
  // i is held back although d reads it. The define is copied all the same, so a copy can hold a
  // body that names a symbol it does not declare.
  Set_t leave_out = Set_make_singleton(name("i"));
  SymbTable* copy = SymbTable_copy(st, leave_out);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, name("x")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, name("i")));
  EXPECT_TRUE(SymbTable_is_symbol_constant(copy, atom("a")));
  EXPECT_TRUE(SymbTable_is_symbol_define(copy, name("d")));
  // The copy has a type record of its own: different pointers, equal content.
  EXPECT_NE(SymbTable_get_var_type(copy, name("x")), SymbTable_get_var_type(st, name("x")));
  EXPECT_TRUE(SymbType_equals(SymbTable_get_var_type(copy, name("x")), SymbTable_get_var_type(st, name("x"))));
  EXPECT_TRUE(SymbTable_class_contains_layer(copy, "model", "Model Class"));
  EXPECT_EQ(SymbTable_get_constants_num(copy), 2);
  SymbTable_destroy(copy);
  Set_release(leave_out);
}

// One copy serves every caller while the table stays as it is; each kind of
// change makes the next caller get a fresh copy that shows it.
TEST_F(SymbTableTest, SharedCopyFollowsEveryChange) {
  SymbLayer* l = SymbTable_create_layer(st, "model", 0);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  SymbLayer_declare_state_var(l, name("y"), boolean());
  struct Case {
    const char* change;
    std::function<void()> apply;
    std::function<bool(SymbTable*)> shown;
  };
  // The rows build on each other and cannot be reordered: remove takes away the i that declare
  // added, rename needs the layer extra, the class rows and the drop need other, and the last row
  // counts on no default class having been set before.
  const std::vector<Case> cases = {
      {"declare", [&] { SymbLayer_declare_input_var(l, name("i"), boolean()); },
       [&](SymbTable* c) { return SymbTable_is_symbol_input_var(c, name("i")); }},
      {"remove", [&] { SymbLayer_remove_symbol(l, name("i")); },
       [&](SymbTable* c) { return !SymbTable_is_symbol_declared(c, name("i")); }},
      {"freeze", [&] { SymbLayer_redeclare_state_as_frozen_var(l, name("y")); },
       [&](SymbTable* c) { return SymbTable_is_symbol_frozen_var(c, name("y")); }},
      {"new layer", [&] { SymbTable_create_layer(st, "extra", 0); },
       [&](SymbTable* c) { return SymbTable_has_layer(c, "extra"); }},
      {"rename", [&] { SymbTable_rename_layer(st, "extra", "other"); },
       [&](SymbTable* c) { return SymbTable_has_layer(c, "other") && !SymbTable_has_layer(c, "extra"); }},
      {"class", [&] { SymbTable_add_layer_to_class(st, "other", "Artifacts Class"); },
       [&](SymbTable* c) { return SymbTable_class_contains_layer(c, "other", "Artifacts Class"); }},
      {"unclass", [&] { SymbTable_remove_layer_from_class(st, "other", "Artifacts Class"); },
       [&](SymbTable* c) { return !SymbTable_class_contains_layer(c, "other", "Artifacts Class"); }},
      {"drop layer", [&] { SymbTable_remove_layer(st, SymbTable_get_layer(st, "other")); },
       [&](SymbTable* c) { return !SymbTable_has_layer(c, "other"); }},
      {"default class", [&] { SymbTable_set_default_layers_class_name(st, "Model Class"); },
       [&](SymbTable* c) { return SymbTable_get_default_layers_class_name(c) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Holding this pointer keeps the old copy alive across the change. It can then be questioned
    // afterwards, and the new copy cannot land on the same address, which would upset the pointer
    // comparison.
    const std::shared_ptr<SymbTable> before = SymbTable_shared_copy(st);
    EXPECT_EQ(SymbTable_shared_copy(st), before);
    c.apply();
    const std::shared_ptr<SymbTable> after = SymbTable_shared_copy(st);
    EXPECT_NE(after, before);
    // The old copy must not be updated in place, since a caller may still be reading it.
    EXPECT_FALSE(c.shown(before.get()));
    EXPECT_TRUE(c.shown(after.get()));
    EXPECT_EQ(SymbTable_shared_copy(st), after);
  }
}

TEST_F(SymbTableTest, NameResolution) {
  Node* m = name("m");
  SymbLayer* l = SymbTable_create_layer(st, "l", 0);
  SymbLayer_declare_state_var(l, node(DOT, m, atom("x")), boolean());
  SymbLayer_declare_constant(l, atom("a"));
  SymbLayer_declare_constant(l, atom("v"));
  SymbLayer_declare_state_var(l, node(DOT, m, atom("v")), boolean());
  SymbLayer_declare_state_var(l, node(ARRAY, node(DOT, m, atom("arr")), num(-1)), boolean());
  // Formal parameter p of instance m bound to the name y of the top level.
  SymbLayer_declare_parameter(l, node(DOT, m, atom("p")), nullptr, atom("y"));
  SymbLayer_declare_state_var(l, node(DOT, name("y"), atom("q")), boolean());
  SymbLayer_declare_parameter(l, node(DOT, m, atom("e")), nullptr, node(PLUS, num(1), num(2)));
  struct Case {
    Node* written;
    bool var, constant, undefined, ambiguous;
    Node* resolved;
  };
  // x picks up the context and becomes m.x, and an unknown z still gets the name m.z. The constant
  // a and the ambiguous v keep their bare names. An index written as minus 1 is folded to the
  // number -1 that arr was declared with, and p.q follows p to y and gives y.q. e is bound to 1 +
  // 2, which names nothing, so e[0] is undefined with a null result.
  const std::vector<Case> cases = {
      {atom("x"), true, false, false, false, node(DOT, m, atom("x"))},
      {atom("z"), false, false, true, false, node(DOT, m, atom("z"))},
      {atom("a"), false, true, false, false, atom("a")},
      {atom("v"), true, true, false, true, atom("v")},
      {node(ARRAY, atom("arr"), node(UMINUS, num(1))), true, false, false, false,
       node(ARRAY, node(DOT, m, atom("arr")), num(-1))},
      {node(DOT, node(SELF, nullptr), atom("x")), true, false, false, false, node(DOT, m, atom("x"))},
      {node(DOT, atom("p"), atom("q")), true, false, false, false, node(DOT, name("y"), atom("q"))},
      {node(ARRAY, atom("e"), num(0)), false, false, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SymbLookup* lk = SymbTable_resolve_symbol(st, c.written, m);
    EXPECT_EQ(SymbLookup_is_var(lk), c.var) << print(c.written);
    EXPECT_EQ(SymbLookup_is_constant(lk), c.constant) << print(c.written);
    EXPECT_EQ(SymbLookup_is_undefined(lk), c.undefined) << print(c.written);
    EXPECT_EQ(SymbLookup_is_ambiguous(lk), c.ambiguous) << print(c.written);
    EXPECT_EQ(SymbLookup_get_resolved_name(lk), c.resolved) << print(c.written);
  }
  SymbLookup* lk = SymbTable_resolve_symbol(st, atom("z"), m);
  // The text is allocated for the caller, who frees it. An undefined name is reported in its
  // resolved form, m.z, while the ambiguous one below is reported as written, with the context
  // apart.
  char* msg = SymbLookup_get_error_message(lk, wff);
  EXPECT_STREQ(msg, "\"m.z\" undefined");
  std::free(msg);
  lk = SymbTable_resolve_symbol(st, atom("v"), m);
  msg = SymbLookup_get_error_message(lk, wff);
  EXPECT_STREQ(msg, "Symbol \"v\" is ambiguous in \"m\"");
  std::free(msg);
  // A parameter bound to a non-name cannot be the base of a dotted name.
  EXPECT_FALSE(completes([&] { SymbTable_resolve_symbol(st, node(DOT, atom("e"), atom("q")), m); }));
  // Unlike e[0], which comes back as an undefined lookup, e.q does not complete, and the reason
  // must appear in the captured error text.
  EXPECT_NE(err.text().find("error in name resolution, operator = ."), std::string::npos);
}

// Categories are memoised; a removal or a change of kind must not leave a
// stale answer for the name or for the defines over it.
TEST_F(SymbTableTest, CategoriesFollowRemovalsAndChangesOfKind) {
  struct Change {
    const char* what;
    std::function<void(SymbLayer*)> apply;
    const char* var;
    const char* define;
  };
  // Freezing x changes its own category but not that of d, because a define over a frozen variable
  // counts as a state define. In the second row d returns with the same body and must follow the
  // new kind of x.
  const std::vector<Change> changes = {
      {"state redeclared frozen", [&](SymbLayer* l) { SymbLayer_redeclare_state_as_frozen_var(l, name("x")); },
       "frozen variable", "state define"},
      {"layer dropped, input declared",
       [&](SymbLayer* l) {
         SymbTable_remove_layer(st, l);
         SymbLayer* again = SymbTable_create_layer(st, "again", 0);
         SymbLayer_declare_input_var(again, name("x"), boolean());
         SymbLayer_declare_define(again, name("d"), nullptr, node(NOT, name("x")));
       },
       "input variable", "input define"},
  };
  for (const Change& c : changes) {
    // A row may leave x and d in either layer, so both layers go before the names are declared
    // again.
    for (const char* layer : {"l", "again"}) {
      if (SymbTable_has_layer(st, layer)) SymbTable_remove_layer(st, SymbTable_get_layer(st, layer));
    }
    SymbLayer* l = SymbTable_create_layer(st, "l", 0);
    SymbLayer_declare_state_var(l, name("x"), boolean());
    SymbLayer_declare_define(l, name("d"), nullptr, node(NOT, name("x")));
    // These two checks also fill the memo; without them the checks after the change could not meet
    // an old answer.
    EXPECT_STREQ(SymbTable_sprint_category(st, name("x")), "state variable") << c.what;
    EXPECT_STREQ(SymbTable_sprint_category(st, name("d")), "state define") << c.what;
    c.apply(l);
    EXPECT_STREQ(SymbTable_sprint_category(st, name("x")), c.var) << c.what;
    EXPECT_STREQ(SymbTable_sprint_category(st, name("d")), c.define) << c.what;
  }
}

// A category worked out while a name it reads is not declared yet must not
// outlive that name's declaration, whatever kind it has; one over declared
// names only stays as it was.
TEST_F(SymbTableTest, CategoriesFollowDeclarationsOfNamesReadBefore) {
  struct Later {
    std::function<void(SymbLayer*, Node*)> declare;
    const char* define;
  };
  // d is the conjunction of x and y, with x an input. While y is undeclared only x counts, which
  // gives input define. A state or frozen y adds the state part, and an input y leaves the text as
  // it was.
  const std::vector<Later> cases = {
      {[&](SymbLayer* l, Node* y) { SymbLayer_declare_state_var(l, y, boolean()); }, "state input define"},
      {[&](SymbLayer* l, Node* y) { SymbLayer_declare_frozen_var(l, y, boolean()); }, "state input define"},
      {[&](SymbLayer* l, Node* y) { SymbLayer_declare_input_var(l, y, boolean()); }, "input define"},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    if (SymbTable_has_layer(st, "l")) SymbTable_remove_layer(st, SymbTable_get_layer(st, "l"));
    SymbLayer* l = SymbTable_create_layer(st, "l", 0);
    SymbLayer_declare_input_var(l, name("x"), boolean());
    SymbLayer_declare_define(l, name("d"), nullptr, node(AND, name("x"), name("y")));
    // The control case: e reads x alone, so the arrival of y must not alter its answer.
    SymbLayer_declare_define(l, name("e"), nullptr, node(NOT, name("x")));
    // Asking now, before y exists, produces the early answer that the later declaration has to
    // displace.
    EXPECT_STREQ(SymbTable_sprint_category(st, name("d")), "input define") << k;
    EXPECT_STREQ(SymbTable_sprint_category(st, name("e")), "input define") << k;
    cases[k].declare(l, name("y"));
    EXPECT_STREQ(SymbTable_sprint_category(st, name("d")), cases[k].define) << k;
    EXPECT_STREQ(SymbTable_sprint_category(st, name("e")), "input define") << k;
  }
}

TEST_F(SymbTableTest, SymbolCategories) {
  SymbLayer* l = SymbTable_create_layer(st, "l", 0);
  Node *s = name("s"), *i = name("i"), *f = name("f");
  SymbLayer_declare_state_var(l, s, boolean());
  SymbLayer_declare_input_var(l, i, boolean());
  SymbLayer_declare_frozen_var(l, f, boolean());
  struct Case {
    const char* define;
    Node* body;
    const char* category;
  };
  // What stands under next counts as next and not as its own kind: next(i) with s is state next,
  // without input, and next(s) with i is input next, without state. In d_case both the condition s
  // and the value i count. d_nested takes over the state and input parts of d_si and adds next
  // from its own body.
  const std::vector<Case> cases = {
      {"d_true", node(TRUEEXP, nullptr), "constant"},
      {"d_frozen", node(NOT, f), "state define"},
      {"d_input", node(NOT, i), "input define"},
      {"d_si", node(AND, s, i), "state input define"},
      {"d_next", node(AND, node(NEXT, i), s), "state next define"},
      {"d_nexti", node(EQUAL, node(NEXT, s), i), "input next define"},
      {"d_case", node(CASE, node(COLON, s, i), node(TRUEEXP, nullptr)), "state input define"},
      {"d_nested", node(OR, atom("d_si"), node(NEXT, s)), "state input next define"},
  };
  for (const Case& c : cases) SymbLayer_declare_define(l, name(c.define), nullptr, c.body);
  for (const Case& c : cases) {
    EXPECT_STREQ(SymbTable_sprint_category(st, name(c.define)), c.category) << c.define;
  }
  EXPECT_STREQ(SymbTable_sprint_category(st, s), "state variable");
  EXPECT_STREQ(SymbTable_sprint_category(st, f), "frozen variable");
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("nothing")), SYMBOL_INVALID);
  // Array define over a state and an input variable.
  SymbLayer_declare_array_define(l, name("ad"), nullptr, node(ARRAY_DEF, list({s, i})));
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("ad")), SYMBOL_STATE_INPUT_DEFINE);
  // Class query in declaration order.
  SymbTable_add_layer_to_class(st, "l", "C");
  // The caller destroys this sequence. Defines that mix state and input, such as d_si and d_case,
  // are not in it.
  NodeSeq* inputs = SymbTable_get_class_input_symbols(st, SymbTable_get_class_layer_names(st, "C"));
  std::vector<Node*> got;
  for (NodeSeqIter it = NodeSeq_get_first_iter(inputs); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    got.push_back(NodeSeq_get_elem_at(inputs, it));
  }
  // The input-next define comes with the inputs too.
  EXPECT_EQ(got, (std::vector<Node*>{i, name("d_input"), name("d_nexti")}));
  NodeSeq_destroy(inputs);
  EXPECT_FALSE(SymbTable_contains_infinite_precision_vars(st));
  // One boolean record serves as argument and result, and the test still destroys it itself.
  // Declaring a function turns the answer to true even though its signature is all boolean.
  SymbType* args[] = {boolean()};
  SymbLayer_declare_function(l, name("fn"), nullptr,
                             SymbType_create_function(env, FunctionType_create(1, args, args[0])));
  SymbType_destroy(args[0]);
  EXPECT_TRUE(SymbTable_contains_infinite_precision_vars(st));
}

TEST_F(SymbTableTest, VariableArrays) {
  SymbLayer* l = SymbTable_create_layer(st, "l", 0);
  Node* a = name("a");
  SymbType* inner = SymbType_create_array(boolean(), 0, 4);
  // Each declaration gets its own copy of the inner type, because an array type owns its element
  // type and one record cannot be given away twice. The original is destroyed after the loop.
  SymbLayer_declare_variable_array(l, a, SymbType_create_array(SymbType_copy(inner), 1, 3));
  for (int i = 1; i <= 3; ++i) {
    SymbLayer_declare_variable_array(l, node(ARRAY, a, num(i)), SymbType_copy(inner));
    for (int j = 0; j <= 4; ++j) SymbLayer_declare_state_var(l, node(ARRAY, node(ARRAY, a, num(i)), num(j)), boolean());
  }
  SymbType_destroy(inner);
  // First and last go down through both levels: lower bounds 1 and 0 give a[1][0], upper bounds 3
  // and 4 give a[3][4].
  EXPECT_EQ(SymbTable_get_variable_array_first_element(st, a), node(ARRAY, node(ARRAY, a, num(1)), num(0)));
  EXPECT_EQ(SymbTable_get_variable_array_last_element(st, a), node(ARRAY, node(ARRAY, a, num(3)), num(4)));
  EXPECT_TRUE(SymbTable_is_state_variable_array(st, a));
  // a[2] is itself an array and still counts as an element; a[7] lies outside 1..3 and was not
  // declared.
  EXPECT_TRUE(SymbTable_is_variable_array_element(st, node(ARRAY, a, num(2))));
  EXPECT_FALSE(SymbTable_is_variable_array_element(st, node(ARRAY, a, num(7))));
  EXPECT_EQ(SymbTable_get_variable_array_root(st, node(ARRAY, node(ARRAY, a, num(1)), num(0))), a);
}

}  // namespace
