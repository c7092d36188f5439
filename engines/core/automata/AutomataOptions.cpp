// The settings record of automata constructions and the alphabet over a
// support (every conjunction of literals over its variables).
#include "engines/core/automata/AutomataOptions.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"

// The encoders are looked up once, here. An encoder registered in the environment later is not
// picked up by an existing record, whose pointer stays null.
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

namespace {
// The letters over the support's elements from `it` on.
Set* alphabet_from(ExprMgr* exprs, const Set* support, Set_Iterator_t it) {
  // Reached only for an empty support, which has the single letter true (2^0 = 1). The recursion
  // itself stops one step earlier, at the last element.
  if (Set_is_end_iter(it)) return Set_make_singleton(ExprMgr_true(exprs));
  Node* v = Set_get_member(support, it);
  Set_Iterator_t next = Set_next_iter(it);
  // The last variable yields just v and !v, so no letter carries a needless conjunct true.
  if (Set_is_end_iter(next)) {
    Set* s = Set_make_singleton(v);
    return Set_add_member(s, ExprMgr_not(exprs, v));
  }
  Set* rest = alphabet_from(exprs, support, next);
  Set* out = Set_make_empty();
  // Each letter over the later variables is split in two by v. For a support of a then b, rest is
  // {b, !b} and the result is {b & a, b & !a, !b & a, !b & !a}.
  for (Set_Iterator_t r = Set_first_iter(rest); !Set_is_end_iter(r); r = Set_next_iter(r)) {
    Node* m = Set_get_member(rest, r);
    out = Set_add_member(out, ExprMgr_and(exprs, m, v));
    out = Set_add_member(out, ExprMgr_and(exprs, m, ExprMgr_not(exprs, v)));
  }
  Set_release(rest);
  return out;
}
}  // namespace

// The size doubles with each variable, so ten variables already give 1024 letters.
Set* AutomataOptions_get_alphabet(const AutomataOptions* self, const Set* support) {
  return alphabet_from(PellumEnv_get<ExprMgr>(self->environment(), ENV_EXPR_MANAGER), support,
                       Set_first_iter(support));
}
