// The property rewriter: turns an invariant or LTL property that mentions
// input variables or next() into an equivalent property over new monitor
// variables (declared in a layer of their own), carrying FSMs extended with
// the monitors' constraints. Without need for rewriting it hands out a plain
// copy, so every caller follows one sequence:
//
//   Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, /*method*/ 0,
//                                            /*kind*/ 0,
//                                            FSM_TYPE_BDD, enc);
//   Prop* p = Prop_Rewriter_rewrite(rw);   // owned by the rewriter
//   ... check p ...
//   Prop_Rewriter_update_original_property(rw);
//   Prop_Rewriter_destroy(rw);             // removes the monitor layer
//
// Destroying a rewriter whose result was never copied back is a fatal
// internal error.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/prop/Prop.h"

class SymbTable;
class SymbLayer;
class BoolEncClient;
class FlatHierarchy;

class Prop_Rewriter : public EnvObject {
 public:
  Prop_Rewriter(PellumEnv* env, Prop* prop, int method, int kind, int fsm_types,
                BoolEncClient* enc, SymbLayer* layer);
  Prop_Rewriter(const Prop_Rewriter&) = delete;
  Prop_Rewriter& operator=(const Prop_Rewriter&) = delete;

  void finalize(void* arg) override;

  // The rewriting; the default is prop_rewriter_rewrite.
  virtual Prop* rewrite();

  Prop* prop;  // not owned
  int method;
  int kind;
  SymbTable* st = nullptr;
  bool updated = false;
  SymbLayer* layer;
  BoolEncClient* enc;  // not owned
  int fsm_types;
  bool model_class = false;
  bool first_flag = true;
  bool second_flag = false;
  Prop* result = nullptr;  // owned

 protected:
  ~Prop_Rewriter() override;
};

Prop_Rewriter* Prop_Rewriter_create(PellumEnv* env, Prop* prop, int method, int kind,
                                    int fsm_types, BoolEncClient* enc);
// The rewritten property (or a copy); owned by the rewriter.
Prop* Prop_Rewriter_rewrite(Prop_Rewriter* self);
// Copies the result's trace number and status to the source property.
void Prop_Rewriter_update_original_property(Prop_Rewriter* self);
void Prop_Rewriter_destroy(Prop_Rewriter* self);
Prop* Prop_Rewriter_get_original_property(const Prop_Rewriter* self);

void Prop_Rewriter_set_model_class(Prop_Rewriter* self);
void Prop_Rewriter_unset_model_class(Prop_Rewriter* self);
void Prop_Rewriter_set_first_flag(Prop_Rewriter* self);
void Prop_Rewriter_unset_first_flag(Prop_Rewriter* self);
void Prop_Rewriter_set_second_flag(Prop_Rewriter* self);
void Prop_Rewriter_unset_second_flag(Prop_Rewriter* self);
