// Symbol layers and the symbol cache: declarations, removals, slot growth
// and compaction, counts, iteration and triggers.
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/symb_table/SymbEnv.h"

namespace {

// Declares and removes symbols through layers, then asks the layers and the table st what they
// hold, so that slot arrays, counts and name lookups are checked against one another. Names come
// from var, and layer_symbols turns a layer's walk into a vector in slot order. The trigger tests
// share the global trigger_log, which has to point at a live vector before a triggering call and
// is reset once the triggers are taken off. The last test works on two tables of its own, side by
// side, instead of st.
class SymbLayerCacheTest : public SymbEnv {
 protected:
  // Gives the name "v" plus the number, so var(13) is v13. The tests compare nodes by pointer, so
  // they rely on two calls with the same number giving the same node.
  Node* var(int i) { return name(std::string("v").append(std::to_string(i)).c_str()); }
  // Walks the layer with its own iterator and keeps the order of the walk, so a comparison with a
  // vector checks order and duplicates as well as membership.
  std::vector<Node*> layer_symbols(SymbLayer* layer, unsigned mask = STT_ALL) {
    std::vector<Node*> res;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      res.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
    return res;
  }
};

// Records trigger calls as text.
std::vector<std::string>* trigger_log = nullptr;
// Writes the registration's argument followed by the action's number: "a0" is an add seen by the
// registration with argument "a", "r1" a removal seen by "r", "d2" a redeclaration seen by "d". It
// dereferences trigger_log unchecked, so the log must be set while this trigger is registered.
void record_trigger(SymbTable*, Node*, int action, void* arg) {
  trigger_log->push_back(std::string(static_cast<const char*>(arg)) + std::to_string(action));
}

TEST_F(SymbLayerCacheTest, LayerSlotsGrowAndShrink) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  EXPECT_EQ(SymbLayer_get_capacity(layer), 8u);
  // The ninth declaration finds the 8 slots taken and doubles the array to 16.
  for (int i = 0; i < 9; ++i) SymbLayer_declare_define(layer, var(i), nullptr, num(i));
  EXPECT_EQ(SymbLayer_get_capacity(layer), 16u);
  for (int i = 9; i < 16; ++i) SymbLayer_declare_define(layer, var(i), nullptr, num(i));
  // Removes 12 of the 16 symbols, which leaves 4 live: exactly a quarter, and the array must still
  // keep its size.
  for (int i = 0; i < 12; ++i) SymbLayer_remove_define(layer, var(i));
  EXPECT_EQ(SymbLayer_get_capacity(layer), 16u);  // exactly three quarters empty
  // The thirteenth removal leaves 3 live symbols in 16 slots, less than a quarter, and this is
  // what halves the array to 8.
  SymbLayer_remove_define(layer, var(12));
  EXPECT_EQ(SymbLayer_get_capacity(layer), 8u);
  // Compaction moves the survivors to new slots but must keep them in declaration order.
  EXPECT_EQ(layer_symbols(layer), (std::vector<Node*>{var(13), var(14), var(15)}));
  // A capacity-8 layer never shrinks.
  for (int i = 13; i < 16; ++i) SymbLayer_remove_define(layer, var(i));
  EXPECT_EQ(SymbLayer_get_capacity(layer), 8u);
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 0);
}

// A reserve gives the layer the capacity it would grow to, keeps the
// declaration order, and later declarations and removals work as without it.
TEST_F(SymbLayerCacheTest, ReserveKeepsCapacityOrderAndLookups) {
  // The reserve is made just before declaration number before, counted from 0, and asks for
  // reserved slots; declared is the total. The field before must be less than declared, or the
  // loop would end without the reserve having run.
  struct Case {
    const char* what;
    int before, reserved, declared;
  };
  // In three cases before plus reserved is the final total (0+40, 5+20, 20+1). The third case
  // reserves 2 after 3 declarations and then goes on to 30, so the array has to grow past what was
  // reserved.
  const Case cases[] = {{"on an empty layer", 0, 40, 40},
                        {"between declarations", 5, 20, 25},
                        {"for fewer than come", 3, 2, 30},
                        {"for fewer than are held", 20, 1, 21}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Layers of earlier cases stay in the table, so each case needs fresh layer and symbol names.
    // The two layers of one case also need different names, g and r, because they sit in the same
    // table and a define's name can't be declared twice.
    const std::string prefix = "case" + std::to_string(serial++) + "_";
    SymbLayer* grown = SymbTable_create_layer(st, (prefix + "grown").c_str(), SYMB_LAYER_POS_DEFAULT);
    SymbLayer* reserved = SymbTable_create_layer(st, (prefix + "reserved").c_str(), SYMB_LAYER_POS_DEFAULT);
    std::vector<Node*> in_grown, in_reserved;
    for (int i = 0; i < c.declared; ++i) {
      in_grown.push_back(name((prefix + "g" + std::to_string(i)).c_str()));
      in_reserved.push_back(name((prefix + "r" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < c.declared; ++i) SymbLayer_declare_define(grown, in_grown[i], nullptr, num(i));
    for (int i = 0; i < c.declared; ++i) {
      if (i == c.before) SymbLayer_reserve(reserved, static_cast<unsigned>(c.reserved));
      SymbLayer_declare_define(reserved, in_reserved[i], nullptr, num(i));
    }
    // The layer that grew by itself is the yardstick, so the test holds for whatever growth rule
    // the layer follows.
    EXPECT_EQ(SymbLayer_get_capacity(reserved), SymbLayer_get_capacity(grown));
    EXPECT_EQ(layer_symbols(reserved), in_reserved);
    for (Node* n : in_reserved) EXPECT_TRUE(SymbTable_is_symbol_define(st, n));
    // Removing the first define checks that its slot can be found after a reserve, and that the
    // rest of the walk keeps its order.
    SymbLayer_remove_define(reserved, in_reserved[0]);
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, in_reserved[0]));
    EXPECT_EQ(layer_symbols(reserved), std::vector<Node*>(in_reserved.begin() + 1, in_reserved.end()));
  }
}

TEST_F(SymbLayerCacheTest, CountsFollowDeclarationsAndRemovals) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", 0);
  EXPECT_EQ(SymbLayer_get_insert_policy(layer), SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(layer, var(0), boolean());
  // An integer input variable counts as an input variable and as a variable, but must not show up
  // in the boolean input count checked below.
  SymbLayer_declare_input_var(layer, var(1), integer());
  SymbLayer_declare_frozen_var(layer, var(2), boolean());
  SymbLayer_declare_constant(layer, atom("c"));
  SymbLayer_declare_define(layer, var(3), nullptr, num(1));
  EXPECT_EQ(SymbLayer_get_state_vars_num(layer), 1);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(layer), 1);
  EXPECT_EQ(SymbLayer_get_bool_input_vars_num(layer), 0);
  // Three variables, one each of state, input and frozen; the constant and the define bring the
  // symbols to 5.
  EXPECT_EQ(SymbLayer_get_vars_num(layer), 3);
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 5);
  EXPECT_EQ(SymbTable_get_symbols_num(st), 5);
  // Removing a boolean state variable has to lower both the state count and the boolean state
  // count, so both go from 1 to 0.
  SymbLayer_remove_var(layer, var(0));
  EXPECT_EQ(SymbLayer_get_state_vars_num(layer), 0);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(layer), 0);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, var(0)));
  SymbLayer_redeclare_state_as_frozen_var(layer, var(2));  // not a state var: frozen stays frozen
  SymbLayer_declare_state_var(layer, var(4), boolean());
  SymbLayer_redeclare_state_as_frozen_var(layer, var(4));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, var(4)));
  // Both v2, declared frozen, and v4, turned from state into frozen, are boolean, hence 2. The
  // table's own frozen count has to agree with the layer's.
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(layer), 2);
  EXPECT_EQ(SymbTable_get_frozen_vars_num(st), 2);
  // A removed define leaves the iteration and comes back at the end.
  SymbLayer_remove_define(layer, var(3));
  EXPECT_FALSE(SymbLayer_is_symbol_in_layer(layer, var(3)));
  SymbLayer_declare_define(layer, var(3), nullptr, num(2));
  // The new declaration takes a new slot after v4 instead of the old one, and the lookup below
  // must give the new body, 2, not the old 1.
  EXPECT_EQ(layer_symbols(layer).back(), var(3));
  EXPECT_EQ(SymbTable_get_define_body(st, var(3)), num(2));
  // Mask 14 over defines and constants only.
  SymbLayer* other = SymbTable_create_layer(st, "o", 0);
  SymbLayer_declare_define(other, var(9), nullptr, num(1));
  // The constant c is already held by the first layer. A constant may be declared in a second
  // layer, where another kind of symbol would be refused.
  SymbLayer_declare_constant(other, atom("c"));
  EXPECT_TRUE(layer_symbols(other, STT_VAR).empty());
}

TEST_F(SymbLayerCacheTest, RefusedDeclarationIsAnInternalError) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", 0);
  SymbLayer_declare_state_var(layer, var(0), boolean());
  // The type is made outside the guarded call because a refused declaration does not take it over:
  // the test still owns it and destroys it below.
  SymbType* t = boolean();
  // The declaration reports its error by unwinding, which completes turns into false.
  EXPECT_FALSE(completes([&] { SymbLayer_declare_input_var(layer, var(0), t); }));
  SymbType_destroy(t);
  EXPECT_NE(err.text().find("Error: Cannot declare input variable 'v0'\n"), std::string::npos);
  EXPECT_NE(err.text().find("Symbol already declared"), std::string::npos);
  // The refused declaration must leave the first one as it was: v0 is still a state variable.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, var(0)));
  // This asks the same question without raising an error, and the answer is no for a different
  // kind of symbol too.
  EXPECT_FALSE(SymbLayer_can_declare_define(layer, var(0)));
}

TEST_F(SymbLayerCacheTest, TriggersRunInOrder) {
  std::vector<std::string> log;
  trigger_log = &log;
  // One function is registered for three actions, each with its own letter as argument, so the log
  // tells which registration was called as well as which action was passed.
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_ADD, const_cast<char*>("a"), false);
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE, const_cast<char*>("r"), false);
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REDECLARE, const_cast<char*>("d"), false);
  SymbLayer* layer = SymbTable_create_layer(st, "l", 0);
  SymbLayer_declare_state_var(layer, var(0), boolean());
  SymbLayer_remove_var(layer, var(0));
  SymbLayer_declare_state_var(layer, var(0), boolean());
  // The first declaration logs an add alone. The second one comes after a removal of the same
  // name, so it logs the add and then a redeclaration.
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "r1", "a0", "d2"}));
  // A second registration runs twice; removing one leaves the other.
  log.clear();
  // Same function and same action as the "r" registration, with only the argument different.
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE, const_cast<char*>("s"), false);
  SymbLayer_remove_var(layer, var(0));
  // One removal calls both registrations, in the order they were added.
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "s1"}));
  // The argument is not part of the call, so function and action match both registrations; the
  // earlier one, "r", goes and "s" stays.
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE);
  log.clear();
  SymbLayer_declare_define(layer, var(1), nullptr, num(0));
  SymbLayer_remove_define(layer, var(1));
  // v1 is new to the table, so its declaration logs no "d2", and its removal reaches the remaining
  // registration alone.
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "s1"}));
  // The log is a local vector, so the triggers are taken off before the test returns; a removal
  // during teardown would otherwise write through a dangling or null trigger_log. The removal
  // trigger taken off here is the remaining "s".
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_ADD);
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE);
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REDECLARE);
  trigger_log = nullptr;
}

// Thousands of symbols of every kind, some removed and some declared again:
// every lookup answers what was declared last, through the growth of the
// cache's table.
TEST_F(SymbLayerCacheTest, LookupsHoldForThousandsOfSymbolsRemovedAndDeclaredAgain) {
  std::vector<std::string> log;
  trigger_log = &log;
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REDECLARE, const_cast<char*>("d"), false);
  SymbLayer* layer = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  constexpr int kSymbols = 3000;
  for (int i = 0; i < kSymbols; ++i) {
    // The kind follows from i modulo 3: 0 is a state variable, 1 an input variable, 2 a define.
    // The checks below work out the expected kind from the same rule.
    if (i % 3 == 0) SymbLayer_declare_state_var(layer, var(i), boolean());
    if (i % 3 == 1) SymbLayer_declare_input_var(layer, var(i), boolean());
    if (i % 3 == 2) SymbLayer_declare_define(layer, var(i), nullptr, num(i));
  }
  // Removes every fifth name, 600 in all, with the call that fits the kind it was declared as.
  for (int i = 0; i < kSymbols; i += 5) {
    if (i % 3 == 2)
      SymbLayer_remove_define(layer, var(i));
    else
      SymbLayer_remove_var(layer, var(i));
  }
  // Every tenth name was among those removed, so its name is free again. It comes back as a define
  // whatever it was before, with the negated number as body to tell it from the first declaration.
  for (int i = 0; i < kSymbols; i += 10) SymbLayer_declare_define(layer, var(i), nullptr, num(-i));
  // One redeclaration for each of the 300 names that came back; the first 3000 declarations must
  // not have logged any.
  EXPECT_EQ(log.size(), static_cast<size_t>(kSymbols / 10));
  for (int i = 0; i < kSymbols; ++i) {
    // For example, 25 was removed and stays undeclared; 30 began as a state variable and is now a
    // define with body -30; 11 was left alone and is a define with body 11.
    const bool again = i % 10 == 0;
    const bool removed = i % 5 == 0 && !again;
    EXPECT_EQ(SymbTable_is_symbol_declared(st, var(i)), !removed) << i;
    if (removed) continue;
    const bool define = again || i % 3 == 2;
    EXPECT_EQ(SymbTable_is_symbol_define(st, var(i)), define) << i;
    EXPECT_EQ(SymbTable_is_symbol_state_var(st, var(i)), !define && i % 3 == 0) << i;
    EXPECT_EQ(SymbTable_is_symbol_input_var(st, var(i)), !define && i % 3 == 1) << i;
    if (define) {
      EXPECT_EQ(SymbTable_get_define_body(st, var(i)), num(again ? -i : i)) << i;
    }
  }
  // The first number past the range was never declared, so a miss in a full table is checked too.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, var(kSymbols)));
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REDECLARE);
  trigger_log = nullptr;
}

TEST_F(SymbLayerCacheTest, ConstantSharedByTwoLayers) {
  std::vector<std::string> log;
  trigger_log = &log;
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE, const_cast<char*>("r"), false);
  SymbLayer* l1 = SymbTable_create_layer(st, "l1", 0);
  SymbLayer* l2 = SymbTable_create_layer(st, "l2", 0);
  SymbLayer_declare_constant(l1, atom("c"));
  SymbLayer_declare_constant(l2, atom("c"));
  // The constant belongs to the layer that declared it first, and the table counts it once
  // although two layers hold it.
  EXPECT_EQ(SymbTable_get_symbol_layer(st, atom("c")), l1);
  EXPECT_EQ(SymbTable_get_constants_num(st), 1);
  // The second layer still holds the constant, so it stays declared. The removal trigger runs all
  // the same, once for each layer that gives it up.
  SymbTable_remove_layer(st, l1);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom("c")));
  EXPECT_EQ(log.size(), 1u);
  SymbTable_remove_layer(st, l2);
  // With the last holder gone the name is no longer declared.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, atom("c")));
  EXPECT_EQ(log.size(), 2u);
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE);
  trigger_log = nullptr;
}

TEST_F(SymbLayerCacheTest, CacheArrayGrowsAndCompacts) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", 0);
  // Fills 256 slots, numbered so that the number of a name is also its position.
  for (int i = 0; i < 256; ++i) SymbLayer_declare_define(layer, var(i), nullptr, num(i));
  NodeSeq* seq = NodeSeq_create();
  NodeSeq_append(seq, var(0));
  // Leaves 64 symbols live in 256 slots, exactly a quarter. v0 is among the removed ones, which is
  // what the list check below looks for.
  for (int i = 0; i < 192; ++i) SymbLayer_remove_define(layer, var(i));
  EXPECT_TRUE(SymbTable_list_contains_undeclared_symbol(st, seq));
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_ALL);
  // The count takes in the live symbols and not the 192 emptied slots.
  EXPECT_EQ(SymbTable_iter_count(st, it), 64u);
  // The removal that takes the table past three quarters empty. The walk after it has to give the
  // 63 names v193 to v255 in their old order.
  SymbLayer_remove_define(layer, var(192));
  std::vector<Node*> order;
  for (SymbTable_gen_iter(st, &it, STT_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    order.push_back(SymbTable_iter_get_symbol(st, &it));
  }
  ASSERT_EQ(order.size(), 63u);
  EXPECT_EQ(order.front(), var(193));
  EXPECT_EQ(order.back(), var(255));
  NodeSeq_destroy(seq);
}

// The walks of a layer and of the table list each slot's symbol by its
// category now, as the kind tests answer, whatever became of the record the
// symbol had when its slot was made: a record released and taken again by
// another symbol, a state variable made frozen, a name declared again as a
// function over its variable, a constant named like another layer's
// variable, slots moved by compaction.
TEST_F(SymbLayerCacheTest, WalksFollowTheCategoriesThroughReusedAndReplacedRecords) {
  SymbLayer* a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbLayer* b = SymbTable_create_layer(st, "b", SYMB_LAYER_POS_DEFAULT);
  // Even numbers become state variables and odd ones defines, so neighbouring slots differ in kind
  // and a slot read with the wrong record shows up under the wrong mask.
  for (int i = 0; i < 200; ++i) {
    if (i % 2 == 0)
      SymbLayer_declare_state_var(a, var(i), boolean());
    else
      SymbLayer_declare_define(a, var(i), nullptr, num(i));
  }
  SymbLayer_declare_constant(b, var(10));                   // named like a's variable
  SymbLayer_declare_function(b, var(4), nullptr, nullptr);  // over a's variable
  SymbLayer_redeclare_state_as_frozen_var(a, var(6));
  for (int i = 20; i < 180; ++i) {  // a's array compacts; the records go back
    if (i % 2 == 0)
      SymbLayer_remove_var(a, var(i));
    else
      SymbLayer_remove_define(a, var(i));
  }
  // Once a's variable is gone, the name v10 is free, and b can declare it as a define below
  // although b also has a constant slot of that name.
  SymbLayer_remove_var(a, var(10));
  for (int i = 1000; i < 1100; ++i) SymbLayer_declare_input_var(b, var(i), boolean());  // reused records
  SymbLayer_declare_define(b, var(10), nullptr, num(10));  // the constant's name lives again

  // Works out a symbol's category from the table's kind tests, by name alone and without a walk,
  // which gives the walks something separate to be compared with.
  auto category = [&](Node* n) -> unsigned {
    if (!SymbTable_is_symbol_declared(st, n)) return STT_NONE;
    if (SymbTable_is_symbol_state_var(st, n)) return STT_STATE_VAR;
    if (SymbTable_is_symbol_input_var(st, n)) return STT_INPUT_VAR;
    if (SymbTable_is_symbol_frozen_var(st, n)) return STT_FROZEN_VAR;
    if (SymbTable_is_symbol_define(st, n)) return STT_DEFINE;
    if (SymbTable_is_symbol_function(st, n)) return STT_FUNCTION;
    if (SymbTable_is_symbol_constant(st, n)) return STT_CONSTANT;
    return STT_NONE;
  };
  const unsigned masks[] = {STT_ALL,    STT_VAR,      STT_STATE_VAR, STT_FROZEN_VAR,      STT_INPUT_VAR,
                            STT_DEFINE, STT_FUNCTION, STT_CONSTANT,  STT_STATE_FROZEN_VAR};
  for (unsigned mask : masks) {
    for (SymbLayer* layer : {a, b}) {
      std::vector<Node*> expected;
      // The widest mask lists the candidates in slot order and category then picks among them, so
      // the expected list doesn't depend on how the walk under test filters by kind.
      for (Node* n : layer_symbols(layer, STT_ALL | STT_NONE))
        if ((category(n) & mask) != 0) expected.push_back(n);
      EXPECT_EQ(layer_symbols(layer, mask), expected) << "layer " << SymbLayer_get_name(layer) << ", mask " << mask;
    }
    std::vector<Node*> listed, expected;
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, mask); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it))
      listed.push_back(SymbTable_iter_get_symbol(st, &it));
    // The same check for the table's walk: setting every bit of the mask gives the candidates,
    // including slots whose symbol has no category now.
    for (SymbTable_gen_iter(st, &it, ~0u); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      Node* n = SymbTable_iter_get_symbol(st, &it);
      if ((category(n) & mask) != 0) expected.push_back(n);
    }
    EXPECT_EQ(listed, expected) << "table, mask " << mask;
  }
  // Of the even numbers up to 18, v4 is missing because it is now a function and v10 because it
  // was removed. v6 is still listed, since a frozen variable is a variable too. From 180 on
  // nothing was removed.
  EXPECT_EQ(layer_symbols(a, STT_VAR),
            (std::vector<Node*>{var(0), var(2), var(6), var(8), var(12), var(14), var(16), var(18), var(180), var(182),
                                var(184), var(186), var(188), var(190), var(192), var(194), var(196), var(198)}));
  EXPECT_EQ(layer_symbols(a, STT_FROZEN_VAR), std::vector<Node*>{var(6)});
  EXPECT_EQ(layer_symbols(b, STT_FUNCTION), std::vector<Node*>{var(4)});
  // b has two slots named v10, the old constant's and the new define's. A slot is listed by what
  // its name means now, so both come up as defines and the name appears twice.
  EXPECT_EQ(layer_symbols(b, STT_DEFINE), (std::vector<Node*>{var(10), var(10)}));
}

TEST_F(SymbLayerCacheTest, TableIteratorFiltersAndCollects) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", 0);
  SymbLayer_declare_state_var(layer, var(0), boolean());
  SymbLayer_declare_input_var(layer, var(1), integer());
  SymbLayer_declare_define(layer, var(2), nullptr, num(1));
  SymbLayer_declare_state_var(layer, var(3), integer());
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_VAR);
  // The filter applies on top of the mask: v0, v1 and v3 pass as variables, and of these v0 alone
  // is boolean.
  SymbTable_iter_set_filter(st, &it, [](SymbTable* t, Node* s, void*) { return SymbTable_is_var_bool(t, s); },
                            nullptr);
  EXPECT_EQ(SymbTable_iter_count(st, it), 1u);
  // Starting the iterator again drops the filter. Were it still in force, the list would hold v0
  // alone instead of v0 and v3.
  SymbTable_gen_iter(st, &it, STT_STATE_FROZEN_VAR);
  // The list is handed to the caller, who destroys it.
  NodeSeq* vars = SymbTable_iter_to_list(st, it);
  EXPECT_EQ(NodeSeq_get_length(vars), 2);
  NodeSeq_destroy(vars);
  EXPECT_EQ(SymbTable_get_vars_num(st), 3);
}

}  // namespace

namespace {

// A layer answers membership from the same index whether it was first asked
// before, between or after its declarations and removals: constants declared
// twice, symbols removed and declared again, slots moved by compaction.
TEST_F(SymbLayerCacheTest, MembershipIsTheSameWhenFirstAskedAtAnyPoint) {
  SymbLayer* other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(other, var(999), boolean());
  // Asks before anything is declared, after one declaration, among the removals, among the
  // constants and among the second declarations. The loop stops at step 99, so with 100 the first
  // question comes after it.
  const int first_asked[] = {0, 1, 40, 60, 70, 100};  // at this step (100: after all)
  int serial = 0;
  for (int ask : first_asked) {
    SCOPED_TRACE(ask);
    const std::string prefix = "m" + std::to_string(serial++) + "_";
    auto n = [&](int i) { return name((prefix + std::to_string(i)).c_str()); };
    SymbLayer* layer = SymbTable_create_layer(st, prefix.c_str(), SYMB_LAYER_POS_DEFAULT);
    // Mirrors what the layer should hold, by number. 15 to 24 are removed for good, and 32 to 49
    // and 73 to 79 are never declared, so they check the negative answers.
    std::vector<bool> held(80, false);
    for (int step = 0; step < 100; ++step) {
      if (step == ask) {
        // v999 lives in the other layer, so the answer is no at any step. What matters is that the
        // layer is asked at this point and has to keep its answers right through the later
        // changes.
        EXPECT_FALSE(SymbLayer_is_symbol_in_layer(layer, var(999)));
      }
      if (step < 32) {
        SymbLayer_declare_define(layer, n(step), nullptr, num(step));
        held[step] = true;
      } else if (step < 57) {
        // Steps 32 to 56 remove numbers 0 to 24. After the 25th removal 7 of 32 slots are live,
        // less than a quarter, and the array is halved to 16.
        SymbLayer_remove_define(layer, n(step - 32));  // compacts at the 25th removal
        held[step - 32] = false;
      } else if (step < 62) {
        SymbLayer_declare_constant(layer, atom("k"));  // five times, kept in five slots
      } else if (step < 77) {
        SymbLayer_declare_define(layer, n(step - 62), nullptr, num(-step));  // again
        held[step - 62] = true;
      } else {
        // Steps 77 to 99 declare numbers 50 to 72.
        SymbLayer_declare_input_var(layer, n(step - 27), boolean());
        held[step - 27] = true;
      }
    }
    // The 7 survivors, 5 constant slots, 15 defines declared again and 23 input variables make 50,
    // which needs 64 slots. Asking early or late must not change this.
    EXPECT_EQ(SymbLayer_get_capacity(layer), 64u);  // compacted to 16, then grown
    for (int i = 0; i < 80; ++i) EXPECT_EQ(SymbLayer_is_symbol_in_layer(layer, n(i)), held[i]) << i;
    EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, atom("k")));
    EXPECT_FALSE(SymbLayer_is_symbol_in_layer(layer, var(999)));
    EXPECT_EQ(SymbTable_get_symbol_layer(st, n(51)), layer);
    // Removals after the first question find their slots.
    SymbLayer_remove_define(layer, n(3));
    SymbLayer_remove_var(layer, n(55));
    EXPECT_FALSE(SymbLayer_is_symbol_in_layer(layer, n(3)));
    EXPECT_FALSE(SymbLayer_is_symbol_in_layer(layer, n(55)));
    EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, n(56)));
    // The defines that survived compaction, 25 to 31, come first. Those declared again follow in
    // the order of their second declaration, without number 3, which was removed just above.
    std::vector<Node*> defines;
    for (int i = 25; i < 32; ++i) defines.push_back(n(i));
    for (int i = 0; i < 15; ++i)
      if (i != 3) defines.push_back(n(i));
    EXPECT_EQ(layer_symbols(layer, STT_DEFINE), defines);
    SymbTable_remove_layer(st, layer);
  }
}

// A batch of defines is declared as one declaration after the other, in
// either direction; a clash stops it at the clashing name with the error of
// a single declaration, the defines before it declared.
TEST_F(SymbLayerCacheTest, DefinesDeclaredInABatch) {
  struct Case {
    const char* what;
    bool last_first;
    int clash;  // the index of a name declared before the batch, or -1
  };
  const Case cases[] = {{"first to last", false, -1},
                        {"last to first", true, -1},
                        {"clash in the middle, first to last", false, 6},
                        {"clash in the middle, last to first", true, 6}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prefix = "b" + std::to_string(serial++) + "_";
    std::vector<Node*> names, bodies;
    for (int i = 0; i < 20; ++i) {  // more names than the batch looks ahead
      names.push_back(name((prefix + std::to_string(i)).c_str()));
      bodies.push_back(num(100 + i));
    }
    SymbLayer* before = SymbTable_create_layer(st, (prefix + "before").c_str(), SYMB_LAYER_POS_DEFAULT);
    // The clashing name is declared in a different layer: names are checked across the whole
    // table, not just in the layer that takes the batch.
    if (c.clash >= 0) SymbLayer_declare_state_var(before, names[c.clash], boolean());
    SymbLayer* layer = SymbTable_create_layer(st, prefix.c_str(), SYMB_LAYER_POS_DEFAULT);
    std::vector<Node*> order;
    // The slots are expected in the order of declaration, so a batch taken last to first is listed
    // from name 19 down to name 0.
    for (int k = 0; k < 20; ++k) order.push_back(names[c.last_first ? 19 - k : k]);
    if (c.clash >= 0) {
      EXPECT_FALSE(completes([&] { SymbLayer_declare_defines(layer, nullptr, names, bodies, c.last_first); }));
      // The message has to name the define at which the batch stopped, number 6 in both
      // directions.
      EXPECT_NE(err.text().find("Error: Cannot declare DEFINE '" + prefix + "6'\n"), std::string::npos);
      EXPECT_NE(err.text().find("name already declared"), std::string::npos);
      // First to last, names 0 to 5 are declared before the clash at 6, which makes 6. Last to
      // first, names 19 down to 7 are, which makes 13.
      order.resize(c.last_first ? 13 : 6);
    } else {
      SymbLayer_declare_defines(layer, nullptr, names, bodies, c.last_first);
    }
    EXPECT_EQ(layer_symbols(layer), order);
    EXPECT_EQ(SymbLayer_get_defines_num(layer), static_cast<int>(order.size()));
    for (Node* d : order) {
      // The order may be reversed or cut short, so the name's position in names is looked up to
      // find the body that belongs to it.
      const auto i = std::find(names.begin(), names.end(), d) - names.begin();
      EXPECT_EQ(SymbTable_get_define_body(st, d), bodies[i]) << i;
    }
    if (c.clash >= 0) {
      // The batch that failed must not have touched the declaration it ran into.
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st, names[c.clash]));
    }
  }
}

// A name declared again over its define keeps the first slot in the table's
// array; once the second declaration is removed, compacting the array steps
// over that slot (it names no live symbol).
TEST_F(SymbLayerCacheTest, CompactionStepsOverASlotWhoseSymbolWasRedeclaredAndRemoved) {
  SymbLayer* layer = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_define(layer, var(0), nullptr, num(0));
  // Takes over the name v0 while the define's slot stays in the array, so from here two slots
  // carry the same name.
  SymbLayer_declare_function(layer, var(0), nullptr, nullptr);
  for (int i = 1; i < 500; ++i) SymbLayer_declare_define(layer, var(i), nullptr, num(i));
  // Removes the live declaration of v0. The define underneath does not come back, and its old slot
  // now names nothing.
  SymbLayer_remove_function(layer, var(0));
  // Leaves the ten defines v490 to v499, few enough that the array is compacted on the way with
  // the dead v0 slot still near its start.
  for (int i = 1; i < 490; ++i) SymbLayer_remove_define(layer, var(i));  // compacts 512 to 256 to 128
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, var(0)));
  std::vector<Node*> defines;
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it))
    defines.push_back(SymbTable_iter_get_symbol(st, &it));
  std::vector<Node*> expected;
  for (int i = 490; i < 500; ++i) expected.push_back(var(i));
  EXPECT_EQ(defines, expected);
  // A removal after compaction has to look the symbol up in its new slot; the neighbour v496
  // checks that no other slot was hit.
  SymbLayer_remove_define(layer, var(495));  // the moved slots are found
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, var(495)));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, var(496)));
}

// A run of deferred defines: names and bodies given, each name and body
// asked for once (counted).
class ListedRun final : public SymbDeferredDefines {
 public:
  // The names must differ from one another, since the map keeps one position for each. The counter
  // belongs to the caller and has to outlive the run.
  ListedRun(std::vector<Node*> names, std::vector<Node*> bodies, int* asked)
      : names_(std::move(names)), bodies_(std::move(bodies)), asked_(asked) {
    for (unsigned i = 0; i < names_.size(); ++i) position_[names_[i]] = i;
  }
  unsigned size() const override { return static_cast<unsigned>(names_.size()); }
  // A name outside the run is answered with size(), one past the last valid position.
  unsigned position_of(const Node* name) const override {
    auto it = position_.find(name);
    return it != position_.end() ? it->second : size();
  }
  // Counts the request before answering it. Asking for a body doesn't count, so the counter can be
  // compared with the number of defines the table says it has made.
  Node* name_at(unsigned position) override {
    ++*asked_;
    return names_.at(position);
  }
  Node* body_at(unsigned position) override { return bodies_.at(position); }

 private:
  std::vector<Node*> names_, bodies_;
  std::map<const Node*, unsigned> position_;
  int* asked_;
};

// Drawn sessions on two tables holding the same symbols, one with a run of
// defines declared at once, the other with the run deferred: symbols before
// and after the run and in a second layer, then look-ups, membership tests,
// walks of the layer and of the table under each mask, declarations,
// removals of the run's defines and of a variable, and the layer's removal,
// drawn in any order. Every answer is the table's that declared at once; a
// walk over other kinds than defines makes no record of the run, and no
// record is made twice.
TEST_F(SymbLayerCacheTest, DeferredDefinesAnswerAsDefinesDeclaredAtOnce) {
  // A fixed seed, with the remainder taken by hand instead of through a library distribution,
  // draws the same sessions on every run, so a failing session number can be reproduced.
  std::mt19937 rng(46);
  auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const unsigned masks[] = {STT_ALL, STT_DEFINE, STT_VAR, STT_STATE_VAR, STT_INPUT_VAR | STT_DEFINE};
  for (int session = 0; session < 60; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    // Every third session may have up to 300 defines, enough for arrays to grow and compact; the
    // others stay at 12 or fewer. There is always at least one, because draw(n) below can't divide
    // by zero.
    const int n = 1 + draw(session % 3 == 0 ? 300 : 12);
    const bool last_first = draw(2) == 0;
    std::vector<Node*> names, bodies;
    for (int i = 0; i < n; ++i) {
      names.push_back(name(("d" + std::to_string(i)).c_str()));
      bodies.push_back(num(i));
    }
    // Both tables share env, so a name is the same node in either one and the answers can be
    // compared by pointer.
    SymbTable* at_once = SymbTable_create(env);
    SymbTable* deferred = SymbTable_create(env);
    SymbTable* tables[] = {at_once, deferred};
    // The run keeps the address of this counter, so the deferred table has to be destroyed before
    // the counter goes out of scope, as happens at the end of the session.
    int asked = 0;
    SymbLayer* layers[2] = {};
    SymbLayer* others[2] = {};
    // Up to three input variables before the run and up to three state variables after it, so the
    // run may start or end the layer or lie in the middle.
    const int before = draw(4), after = draw(4);
    for (int t = 0; t < 2; ++t) {
      others[t] = SymbTable_create_layer(tables[t], "other", SYMB_LAYER_POS_DEFAULT);
      SymbLayer_declare_state_var(others[t], name("o0"), boolean());
      layers[t] = SymbTable_create_layer(tables[t], "l", SYMB_LAYER_POS_DEFAULT);
      for (int i = 0; i < before; ++i) SymbLayer_declare_input_var(layers[t], var(i), boolean());
      if (t == 0)
        SymbLayer_declare_defines(layers[t], nullptr, names, bodies, last_first);
      else
        SymbLayer_declare_deferred_defines(layers[t], nullptr, std::make_unique<ListedRun>(names, bodies, &asked),
                                           last_first);
      // Numbering goes on from before, so the names don't clash with the input variables declared
      // ahead of the run.
      for (int i = before; i < before + after; ++i) SymbLayer_declare_state_var(layers[t], var(i), boolean());
    }
    auto table_symbols = [&](SymbTable* table, unsigned mask) {
      std::vector<Node*> res;
      SymbTableIter it;
      for (SymbTable_gen_iter(table, &it, mask); !SymbTable_iter_is_end(table, &it); SymbTable_iter_next(table, &it))
        res.push_back(SymbTable_iter_get_symbol(table, &it));
      return res;
    };
    int declared_late = 0;
    bool layer_gone = false;
    for (int step = 0; step < 40 && !layer_gone; ++step) {
      // Draws 0 to 8: 0 and 1 are both look-ups, which makes them twice as likely, and 8 falls to
      // the default branch.
      const int op = draw(9);
      const int made_before = asked;
      // One time in five the name is x0, x1 or x2, which no table ever declares; otherwise it is
      // one of the run, which an earlier step may have removed.
      Node* some = draw(5) == 0 ? name(("x" + std::to_string(draw(3))).c_str()) : names[draw(n)];
      bool same = true;
      switch (op) {
        case 0:
        case 1:
          // Bodies are compared only when both tables call the name a define, because a body is
          // not to be asked of anything else.
          same = SymbTable_is_symbol_define(at_once, some) == SymbTable_is_symbol_define(deferred, some) &&
                 (!SymbTable_is_symbol_define(at_once, some) ||
                  SymbTable_get_define_body(at_once, some) == SymbTable_get_define_body(deferred, some));
          break;
        case 2:
          // The layers belong to different tables and their pointers always differ, so the test
          // compares whether a layer was found, not which one.
          same = SymbLayer_is_symbol_in_layer(layers[0], some) == SymbLayer_is_symbol_in_layer(layers[1], some) &&
                 (SymbTable_get_symbol_layer(at_once, some) == nullptr) ==
                     (SymbTable_get_symbol_layer(deferred, some) == nullptr);
          break;
        case 3: {
          const unsigned mask = masks[draw(5)];
          same = layer_symbols(layers[0], mask) == layer_symbols(layers[1], mask);
          // Walking other kinds has to pass over the run without asking for its names, so the
          // counter must stand still.
          if ((mask & STT_DEFINE) == 0) {
            EXPECT_EQ(made_before, asked) << "a walk over other kinds made records";
          }
          break;
        }
        case 4: {
          const unsigned mask = masks[draw(5)];
          same = table_symbols(at_once, mask) == table_symbols(deferred, mask);
          if ((mask & STT_DEFINE) == 0) {
            EXPECT_EQ(made_before, asked) << "a walk over other kinds made records";
          }
          break;
        }
        case 5:
          // The question is put for the drawn name, but what gets declared is a fresh late name.
          // The run's own names are thus never declared a second time, and the new define lands
          // after everything the layer already has.
          if (SymbLayer_can_declare_define(layers[0], some) != SymbLayer_can_declare_define(layers[1], some)) {
            same = false;
          } else if (SymbLayer_can_declare_define(layers[0], some)) {
            Node* late = name(("late" + std::to_string(declared_late++)).c_str());
            for (SymbLayer* l : layers) SymbLayer_declare_define(l, late, nullptr, num(1000));
          }
          break;
        case 6:
          // The at-once table decides whether there is something to remove, then both layers do
          // the same, so the two stay in step.
          if (SymbTable_is_symbol_define(at_once, some))
            for (SymbLayer* l : layers) SymbLayer_remove_define(l, some);
          break;
        case 7:
          // v0 is an input variable if any were declared before the run, otherwise the first state
          // variable. It exists only if before + after is positive, and once removed it fails the
          // test here.
          if (before + after > 0 && SymbTable_is_symbol_var(at_once, var(0)))
            for (SymbLayer* l : layers) SymbLayer_remove_var(l, var(0));
          break;
        default:
          // The layer goes in about one step of 36, one operation in nine times one chance in
          // four, and that ends the session's loop. The run may be removed while part of it was
          // never asked for.
          if (draw(4) == 0) {
            for (int t = 0; t < 2; ++t) SymbTable_remove_layer(tables[t], layers[t]);
            layer_gone = true;
          }
          break;
      }
      EXPECT_TRUE(same) << "step " << step << " operation " << op;
      // Counts are compared after every step and must include deferred defines that have no record
      // yet.
      EXPECT_EQ(SymbTable_get_defines_num(at_once), SymbTable_get_defines_num(deferred)) << "step " << step;
      EXPECT_EQ(SymbTable_get_symbols_num(at_once), SymbTable_get_symbols_num(deferred)) << "step " << step;
      if (!layer_gone) {
        EXPECT_EQ(SymbLayer_get_defines_num(layers[0]), SymbLayer_get_defines_num(layers[1])) << "step " << step;
      }
      // There are n names, so a total above n would mean that some define was made twice.
      EXPECT_LE(asked, n);
      EXPECT_EQ(static_cast<unsigned>(asked), SymbTable_get_deferred_defines_made(deferred));
    }
    // Walks under every mask once more, also after the layer was removed, when what remains is the
    // second layer's variable.
    for (unsigned mask : masks) EXPECT_EQ(table_symbols(at_once, mask), table_symbols(deferred, mask));
    EXPECT_EQ(layer_symbols(others[0]), layer_symbols(others[1]));
    // The tables were created by this test and not by the fixture, so each session destroys its
    // own pair.
    SymbTable_destroy(deferred);
    SymbTable_destroy(at_once);
  }
}

}  // namespace
