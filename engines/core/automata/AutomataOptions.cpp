// The settings record of automata constructions and the alphabet over a
// support (every conjunction of literals over its variables).
#include "engines/core/automata/AutomataOptions.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"

AutomataOptions::AutomataOptions(PellumEnv* env) : EnvObject(env) {
  if (PellumEnv_has_value(env, ENV_BOOL_ENCODER)) {
    bool_enc = static_cast<BoolEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BOOL_ENCODER)));
  }
  if (PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    bdd_enc = static_cast<BddEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BDD_ENCODER)));
  }
}
void AutomataOptions::finalize(void*) { delete this; }

AutomataOptions* AutomataOptions_create(PellumEnv* env) { return new AutomataOptions(env); }
void AutomataOptions_destroy(AutomataOptions* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
BoolEnc* AutomataOptions_get_bool_enc(const AutomataOptions* self) { return self->bool_enc; }
BddEnc* AutomataOptions_get_bdd_enc(const AutomataOptions* self) { return self->bdd_enc; }
int AutomataOptions_get_algorithm_type(const AutomataOptions* self) { return self->algorithm_type; }
void AutomataOptions_set_algorithm_type(AutomataOptions* self, int value) { self->algorithm_type = value; }
int AutomataOptions_get_label_type(const AutomataOptions* self) { return self->label_type; }
void AutomataOptions_set_label_type(AutomataOptions* self, int value) { self->label_type = value; }
int AutomataOptions_get_minimization_algorithm(const AutomataOptions* self) {
  return self->minimization_algorithm;
}
void AutomataOptions_set_minimization_algorithm(AutomataOptions* self, int value) {
  self->minimization_algorithm = value;
}
bool AutomataOptions_get_keep_type(const AutomataOptions* self) { return self->keep_type; }
void AutomataOptions_set_keep_type(AutomataOptions* self, unsigned char value) { self->keep_type = value != 0; }
bool AutomataOptions_get_keep_complete(const AutomataOptions* self) { return self->keep_complete; }
void AutomataOptions_set_keep_complete(AutomataOptions* self, unsigned char value) {
  self->keep_complete = value != 0;
}
bool AutomataOptions_get_memoize_support(const AutomataOptions* self) { return self->memoize_support; }
void AutomataOptions_set_memoize_support(AutomataOptions* self, unsigned char value) {
  self->memoize_support = value != 0;
}
bool AutomataOptions_get_use_length_abstraction(const AutomataOptions* self) {
  return self->use_length_abstraction;
}
void AutomataOptions_set_use_length_abstraction(AutomataOptions* self, unsigned char value) {
  self->use_length_abstraction = value != 0;
}
bool AutomataOptions_get_minimize_during_construction(const AutomataOptions* self) {
  return self->minimize_during_construction;
}
void AutomataOptions_set_minimize_during_construction(AutomataOptions* self, unsigned char value) {
  self->minimize_during_construction = value != 0;
}
bool AutomataOptions_get_spare_flag(const AutomataOptions* self) { return self->spare_flag; }
void AutomataOptions_set_spare_flag(AutomataOptions* self, unsigned char value) { self->spare_flag = value != 0; }

namespace {
// The letters over the support's elements from `it` on.
Set* alphabet_from(ExprMgr* exprs, const Set* support, Set_Iterator_t it) {
  if (Set_is_end_iter(it)) return Set_make_singleton(ExprMgr_true(exprs));
  Node* v = Set_get_member(support, it);
  Set_Iterator_t next = Set_next_iter(it);
  if (Set_is_end_iter(next)) {
    Set* s = Set_make_singleton(v);
    return Set_add_member(s, ExprMgr_not(exprs, v));
  }
  Set* rest = alphabet_from(exprs, support, next);
  Set* out = Set_make_empty();
  for (Set_Iterator_t r = Set_first_iter(rest); !Set_is_end_iter(r); r = Set_next_iter(r)) {
    Node* m = Set_get_member(rest, r);
    out = Set_add_member(out, ExprMgr_and(exprs, m, v));
    out = Set_add_member(out, ExprMgr_and(exprs, m, ExprMgr_not(exprs, v)));
  }
  Set_release(rest);
  return out;
}
}  // namespace

Set* AutomataOptions_get_alphabet(const AutomataOptions* self, const Set* support) {
  return alphabet_from(PellumEnv_get<ExprMgr>(self->environment(), ENV_EXPR_MANAGER), support,
                       Set_first_iter(support));
}
