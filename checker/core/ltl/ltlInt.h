// Private parts of the LTL checker: the check object and the fixpoints
// shared by its steps.
#pragma once

#include "checker/core/dd/BddHandle.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/utils/object.h"

class BddFsm;
class BddEnc;
class SymbTable;
class SymbLayer;
class Prop_Rewriter;

class Ltl_StructCheckLtlSpec : public EnvObject {
 public:
  explicit Ltl_StructCheckLtlSpec(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;

  Prop* prop = nullptr;           // property under verification (see ltl.h)
  BddFsm* fsm = nullptr;          // product FSM, owned
  BddEnc* bdd_enc = nullptr;      // encoding of the property's BDD FSM
  DDMgr* dd = nullptr;
  SymbTable* symb_table = nullptr;
  SymbLayer* tableau_layer = nullptr;  // owned until removed
  BddHandle s0;                        // result of the check
  Node* spec_formula = nullptr;   // CTL formula of the backward test
  Ltl2smv_translator translator = nullptr;
  Ltl2smv_translator spec_translator = nullptr;
  bool negate_formula = true;
  bool removed_layer = false;
  bool do_rewriting = true;
  Prop_Rewriter* rewriter = nullptr;  // owned

 protected:
  ~Ltl_StructCheckLtlSpec() override = default;
};

// Removes the tableau layer from the encodings, its class and the symbol
// table (once).
void ltl_structcheckltlspec_remove_layer(Ltl_StructCheckLtlSpec* self);

// The feasible states of the product under its justice and compassion
// constraints (a new BDD).
bdd_ptr ltl_check_feasibility(Ltl_StructCheckLtlSpec* self);

// The least set containing `from` and closed under the successors in
// `trans` (a relation over current and next state variables). New BDD.
bdd_ptr ltl_forward_closure(BddEnc* enc, bdd_ptr from, bdd_ptr trans);
// The successors (current-state variables) of `states` in `trans`.
bdd_ptr ltl_image(BddEnc* enc, bdd_ptr states, bdd_ptr trans);

// A fair lasso (forward order, state first, last state equal to an earlier
// one) of the product from one of its initial states, through the feasible
// set, meeting every justice constraint and the compassion obligations on
// its cycle. Null when none was found.
Node* ltl_compassion_witness(Ltl_StructCheckLtlSpec* self);
