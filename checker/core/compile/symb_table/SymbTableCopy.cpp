// Copies of a symbol table: the same layers (names, policies, first class),
// and the same symbols in each layer's declaration order, optionally leaving
// some out; the anonymized copy maps every declared name through an
// anonymizer. Triggers, handled hashes, counters and memos are not copied.
#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"

namespace {


// A null blacklist leaves nothing out.
bool is_left_out(Set* blacklist, Node* symbol) {
  return blacklist != nullptr && Set_is_member(blacklist, symbol);
}

// Declares the values of an enumeration in the layer that receives its variable. The blacklist is
// not consulted here, so a value that is listed there is still declared when a copied variable
// needs it.
void declare_enum_constants(SymbTable* src, SymbLayer* layer, Node* values, NodeMgr* nodes) {
  for (Node* it = values; it != nullptr; it = node_get_right(it)) {
    Node* v = node_get_left(it);
    // A qualified value is resolved in the source table, since the copy is still being filled;
    // other values are taken as the node manager's shared node, so that the lookup below compares
    // the same node.
    Node* c = node_get_type(v) == DOT
                  ? SymbLookup_get_resolved_name(SymbTable_resolve_symbol(src, v, nullptr))
                  : NodeMgr_share_node(nodes, v);
    // Two enumerations may share a value, and the constant may already have been copied as a
    // symbol of its own.
    if (SymbLayer_lacks_symbol(layer, c)) SymbLayer_declare_constant(layer, c);
  }
}

// The name or expression as the copy declares it: mapped through the
// anonymizer when there is one, unchanged otherwise.
Node* mapped(NodeAnonymizerBase* anonymizer, Node* expr) {
  // Null stays null, so a define without a context has none in the copy either.
  return anonymizer != nullptr && expr != nullptr ? NodeAnonymizerBase_map_expr(anonymizer, expr) : expr;
}

// The anonymized copy of an enumeration: its values mapped, each declared as a
// constant, and a new enumeration type over them.
SymbType* anonymized_enum(PellumEnv* env, SymbType* type, SymbLayer* layer, NodeAnonymizerBase* anonymizer) {
  // The list is mapped as a whole, and the constants and the new type both use the mapped list, so
  // they agree on the names.
  Node* values = mapped(anonymizer, SymbType_get_enum_type_values(type));
  for (Node* it = values; it != nullptr; it = node_get_right(it)) {
    Node* v = node_get_left(it);
    if (SymbLayer_lacks_symbol(layer, v)) SymbLayer_declare_constant(layer, v);
  }
  return SymbType_create(env, SYMB_TYPE_ENUM, values);
}

// Rebuilds the table layer by layer in the same environment. Kinds and data are always asked of
// the source under the original name s, while declarations in the copy use the mapped name; mixing
// the two would look up names that the source does not know.
SymbTable* copy_table(SymbTable* self, Set* blacklist, NodeAnonymizerBase* anonymizer, const char* who) {
  PellumEnv* env = SymbTable_get_environment(self);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* copy = SymbTable_create(env);
  SymbTable_set_default_layers_class_name(copy, SymbTable_get_default_layers_class_name(self));
  for (SymbLayer* src_layer : SymbTable_get_layers(self)) {
    const char* layer_name = SymbLayer_get_name(src_layer);
    SymbLayer* layer = SymbTable_create_layer(copy, layer_name, SymbLayer_get_insert_policy(src_layer));
    // A layer without a name cannot be looked up in the classes, so it is copied without one.
    const char* class_name = layer_name != nullptr ? SymbTable_get_class_of_layer(self, layer_name) : nullptr;
    if (class_name != nullptr) SymbTable_add_layer_to_class(copy, layer_name, class_name);
    SymbLayerIter it;
    for (SymbLayer_gen_iter(src_layer, &it, STT_ALL); !SymbLayer_iter_is_end(src_layer, &it);
         SymbLayer_iter_next(src_layer, &it)) {
      Node* s = SymbLayer_iter_get_symbol(src_layer, &it);
      // The blacklist is tested before mapping, so it holds names of the source table.
      if (is_left_out(blacklist, s)) continue;
      Node* name = mapped(anonymizer, s);
      if (SymbTable_is_symbol_var(self, s)) {
        SymbType* type = SymbTable_get_var_type(self, s);
        SymbType* t = nullptr;
        if (SymbType_is_enum(type) && anonymizer != nullptr) {
          t = anonymized_enum(env, type, layer, anonymizer);
        } else {
          // The values go in before the variable. When the constants themselves come up later in
          // this iteration, the test in the constant branch skips them.
          if (SymbType_is_enum(type)) declare_enum_constants(self, layer, SymbType_get_enum_type_values(type), nodes);
          t = SymbType_copy(type);
        }
        if (SymbTable_is_symbol_state_var(self, s)) {
          SymbLayer_declare_state_var(layer, name, t);
        } else if (SymbTable_is_symbol_frozen_var(self, s)) {
          SymbLayer_declare_frozen_var(layer, name, t);
        } else {
          // Neither state nor frozen, so the variable is an input.
          SymbLayer_declare_input_var(layer, name, t);
        }
      } else if (SymbTable_is_symbol_constant(self, s)) {
        if (SymbLayer_lacks_symbol(layer, name)) SymbLayer_declare_constant(layer, name);
      } else if (SymbTable_is_symbol_variable_array(self, s)) {
        SymbLayer_declare_variable_array(layer, name, SymbType_copy(SymbTable_get_variable_array_type(self, s)));
      } else if (SymbTable_is_symbol_array_define(self, s)) {
        // The expanded body goes in with a null context, because the expansion has already
        // resolved its names.
        SymbLayer_declare_array_define(layer, name, nullptr, SymbTable_get_array_define_expanded_body(self, s));
      } else if (SymbTable_is_symbol_define(self, s)) {
        // A plain define, by contrast, keeps its unexpanded body together with its context, so the
        // copy can expand it on its own when asked.
        SymbLayer_declare_define(layer, name, mapped(anonymizer, SymbTable_get_define_context(self, s)),
                                 mapped(anonymizer, SymbTable_get_define_body(self, s)));
      } else if (SymbTable_is_symbol_parameter(self, s)) {
        SymbLayer_declare_parameter(layer, name, SymbTable_get_actual_parameter_context(self, s),
                                    SymbTable_get_actual_parameter(self, s));
      } else if (SymbTable_is_symbol_function(self, s)) {
        SymbLayer_declare_function(layer, name, SymbTable_get_function_context(self, s),
                                   SymbType_copy(SymbTable_get_function_type(self, s)));
      } else {
        const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), s));
        // The printer may give no text; the message then shows an empty name instead of passing
        // null to the string.
        const std::string printed = text != nullptr ? text.get() : "";
        ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "%s: Symbol %s not handled.\n", who, printed.c_str());
      }
    }
  }
  return copy;
}

}  // namespace

SymbTable* SymbTable_copy(SymbTable* self, Set* blacklist) {
  // Without an anonymizer, mapped returns each name and expression as it is.
  return copy_table(self, blacklist, nullptr, "SymbTable_copy");
}

SymbTable* SymbTable_anonymize(SymbTable* self, Set* blacklist, NodeAnonymizerBase* anonymizer) {
  return copy_table(self, blacklist, anonymizer, "SymbTable_anonymize");
}
