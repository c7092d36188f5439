// The AG-only search: formulae made of conjunctions of AG p (under
// contexts) are decided on the reachable states alone, without fairness,
// and a false one gets a shortest counterexample.
//
// The counterexample walks the machine's layers of reachable states
// (layer k = the states first reached after exactly k steps): the first
// layer that meets the bad states gives the length d; one bad state of
// that layer is picked, then, going down the layers, a predecessor in each
// and an input leading from it. Every pick is deterministic.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/utils/Logger.h"

namespace {

void warn_not_ag_only(PellumEnv* env, Prop* prop) {
  if (!mc_verbose_above(env, 0)) return;
  Logger* logger = mc_logger(env);
  Logger_log(logger, "*** WARNING - ");
  Mc_print_specification_header(Logger_get_ostream(logger), prop, get_prop_print_method(env));
  Logger_log(logger, "skipped: it is not an AG-only formula\n");
}

}  // namespace

bool mc_is_ag_only_formula(Node* n, int* counter) {
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
    case CONTEXT: return mc_is_ag_only_formula(cdr(n), counter);
    case NOT: return mc_is_ag_only_formula(car(n), counter);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return mc_is_ag_only_formula(car(n), counter) && mc_is_ag_only_formula(cdr(n), counter);
    case AG:
      ++*counter;
      if (*counter > 1) return false;
      return mc_is_ag_only_formula(car(n), counter);
    case EU:
    case AU:
    case EBU:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case EBF:
    case EBG:
    case ABF:
    case ABG: return false;
    default: return true;
  }
}

bool mc_check_ag_only(BddFsm* fsm, BddEnc* enc, Prop* prop, Node* n, Node* context,
                      NodeSeq* symbols, Trace** trace) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  if (n == nullptr) return false;
  switch (node_get_type(n)) {
    case CONTEXT: return mc_check_ag_only(fsm, enc, prop, cdr(n), car(n), symbols, trace);
    case AND:
      if (!mc_check_ag_only(fsm, enc, prop, car(n), context, symbols, trace)) return false;
      return mc_check_ag_only(fsm, enc, prop, cdr(n), context, symbols, trace);
    case AG: {
      BddHandle p(dd, eval_ctl_spec(fsm, enc, car(n), context));
      BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
      BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
      BddHandle not_p(dd, bdd_not(dd, p.get()));
      BddHandle bad(dd, bdd_and(dd, reach.get(), invar.get()));
      bad.reset(bdd_and(dd, bad.get(), not_p.get()));
      if (bad.is_false()) return true;
      if (get_counter_examples(env)) {
        Node* path = Mc_shortest_path_to_states(fsm, bad.get());
        Trace* t = Mc_create_trace_from_bdd_list(enc, symbols, "AG Only counterexample",
                                                 TRACE_TYPE_CNTEXAMPLE, path);
        Mc_free_bdd_path(dd, path);
        if (trace != nullptr) {
          *trace = t;
        } else if (t != nullptr) {
          Trace_destroy(t);
        }
      }
      return false;
    }
    default: warn_not_ag_only(env, prop); return false;
  }
}

Node* Mc_shortest_path_to_states(BddFsm* fsm, bdd_ptr bad) {
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
  BddHandle target(dd, bdd_and(dd, bad, invar.get()));
  const int distance = BddFsm_get_distance_of_states(fsm, target.get());
  if (distance < 0) return nullptr;

  BddHandle layer(dd, BddFsm_get_reachable_states_at_distance(fsm, distance));
  BddHandle last(dd, bdd_and(dd, target.get(), layer.get()));
  BddHandle s(dd, BddEnc_pick_one_state(enc, last.get()));
  Node* path = mc_path_cons(mgr, s.dup(), nullptr);
  for (int k = distance - 1; k >= 0; --k) {
    BddHandle pre(dd, BddFsm_get_backward_image(fsm, s.get()));
    BddHandle layer_k(dd, BddFsm_get_reachable_states_at_distance(fsm, k));
    BddHandle candidates(dd, bdd_and(dd, pre.get(), layer_k.get()));
    BddHandle p(dd, BddEnc_pick_one_state(enc, candidates.get()));
    BddHandle inputs(dd, BddFsm_states_to_states_get_inputs(fsm, p.get(), s.get()));
    path = mc_path_cons(mgr, BddEnc_pick_one_input(enc, inputs.get()), path);
    path = mc_path_cons(mgr, p.dup(), path);
    s.reset(p.release());
  }
  return path;
}
