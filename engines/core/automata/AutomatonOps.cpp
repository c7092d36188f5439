// Regular-language operations on automata.
#include "engines/core/automata/Automaton.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
ErrorMgr* errors_of(const AutomataOptions* o) {
  return PellumEnv_get<ErrorMgr>(o->environment(), ENV_ERROR_MANAGER);
}
ExprMgr* exprs_of(const AutomataOptions* o) { return PellumEnv_get<ExprMgr>(o->environment(), ENV_EXPR_MANAGER); }
}  // namespace

Automaton* Automaton_create_label_loop(const AutomataOptions* options, Node* expr) {
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(r);
  AutomataLabel* l = automata_create_label_from_expr(r->label_type, options->bdd_enc, expr);
  if (l->is_sat()) {
    AutomataLoc_add_transition(init, init, l, errors_of(options));
  } else {
    AutomataLabel_destroy(l);
  }
  Automaton_set_location_final(r, init, true);
  return r;
}

Automaton* Automaton_create_label_step(const AutomataOptions* options, Node* expr) {
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(r);
  AutomataLabel* l = automata_create_label_from_expr(r->label_type, options->bdd_enc, expr);
  if (!l->is_sat()) {
    AutomataLabel_destroy(l);
    return r;
  }
  AutomataLoc* f = r->new_location_from_options(options);
  f->final = true;
  r->add_location(f);
  ErrorMgr* errmgr = errors_of(options);
  AutomataLoc_add_transition(init, f, l, errmgr);
  if (options->keep_complete) {
    r->sink = Automaton_create_sink(r, options);
    r->add_location(r->sink);
    AutomataLabel* rest = l->complement();
    if (rest->is_sat()) {
      AutomataLoc_add_transition(init, r->sink, rest, errmgr);
    } else {
      AutomataLabel_destroy(rest);
    }
    AutomataLoc_add_transition(
        f, r->sink, automata_create_label_from_expr(r->label_type, options->bdd_enc, ExprMgr_true(exprs_of(options))),
        errmgr);
    for (AutomataLoc* x : {init, r->sink, f}) {
      x->complete = true;
      x->type = AUTOMATA_DETERMINISTIC;
    }
    r->is_complete = true;
  }
  r->type = AUTOMATA_DETERMINISTIC;
  return r;
}
