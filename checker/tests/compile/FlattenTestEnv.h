// A started environment that reads SMV text and runs the flattening road on
// it, with a canonical text of the resulting flat hierarchy: its sections,
// then for every variable of the model its assignments (x, init(x),
// next(x)) in declaration order.
#pragma once

#include <string>

#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class FlattenTestEnv : public HrcTestEnv {
 protected:
  // Reads and flattens; the result of the driver (0 success, 1 failure,
  // 2 an error unwound, -1 the model was not read).
  int flatten(const std::string& model, bool build_constraints = true) {
    if (!read_smv(model)) return -1;
    return flatten_read_model(build_constraints);
  }

  FlatHierarchy* flat() { return PellumEnv_get<FlatHierarchy>(env_, ENV_FLAT_HIERARCHY); }
  SymbTable* symbols() { return PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE); }

  std::string section(const char* label, Node* expr) {
    return expr == nullptr ? std::string() : std::string(label) + " " + wff(expr) + "\n";
  }

  std::string flat_text() {
    FlatHierarchy* fh = flat();
    if (fh == nullptr) return "<no flat hierarchy>";
    std::string text = section("INIT", FlatHierarchy_get_init(fh)) + section("INVAR", FlatHierarchy_get_invar(fh)) +
                       section("TRANS", FlatHierarchy_get_trans(fh));
    Set_t vars = FlatHierarchy_get_vars(fh);
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* v = static_cast<Node*>(Set_get_member(vars, it));
      for (Node* key : {v, op(SMALLINIT, v), op(NEXT, v)}) {
        Node* value = FlatHierarchy_lookup_assign(fh, key);
        if (value != nullptr) text += wff(key) + " := " + wff(value) + "\n";
      }
    }
    return text;
  }
};
