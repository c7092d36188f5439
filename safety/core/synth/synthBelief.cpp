// Belief explorer and diagnoser.
//
// A belief state is the set of plant states consistent with what has been
// observed so far. The explorer starts from the initial states, closes each
// belief under the silent transitions, steps it through the observable
// transitions and splits the successors by observation (one minterm pick per
// distinct observation, projected on the observables): every class is a
// belief of its own, found again by BDD identity. The diagnoser annotates
// every belief location with the verdict of each alarm: K when the closure
// implies the alarm's condition, Kn when it implies its negation, U
// otherwise.
#include <memory>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

// One class of a split by observation.
struct ObsClass {
  // Cube over the observable inputs of the step; it stays true when the split looks at states
  // alone.
  SynthBdd input_part;
  // Cube over the state observables shared by the members.
  SynthBdd state_part;
  // Set of plant states with the inputs quantified out, so that it can serve as the state set of a
  // belief.
  SynthBdd members;
};

// The BDD variables of a cube, top down.
std::vector<bdd_ptr> cube_vars(DDMgr* dd, const SynthBdd& cube) {
  // Walks the single path of the cube that leads to true. Where the then-branch is false the
  // variable occurs negated, so the walk goes on through the else-branch. Each entry is a
  // reference the caller takes over, as `held` does in `synth_explicit_value_expr`.
  std::vector<bdd_ptr> vars;
  bdd_ptr c = cube.get();
  while (!bdd_is_true(dd, c) && !bdd_is_false(dd, c)) {
    vars.push_back(bdd_new_var_with_index(dd, bdd_get_index(dd, c)));
    bdd_ptr t = bdd_then(dd, c);
    c = bdd_is_false(dd, t) ? bdd_else(dd, c) : t;
  }
  return vars;
}

SynthBdd support_of(const SynthBdd& f) { return SynthBdd(f.dd(), bdd_support(f.dd(), f.get())); }

// Classes of a set by observation, in reverse order of discovery.
std::vector<ObsClass> split_by_observation(SynthBeliefExplorer* x, const SynthBdd& set, bool states_only) {
  // Each round picks one assignment, reduces it to what can be observed, and removes everything in
  // `rest` that looks the same. For a set {a & b, a & !b, !a & b} with only a observable, a first
  // pick of a & b gives o = a, whose members are b and !b together; the second round gives o = !a,
  // and the loop ends. An empty set yields no classes.
  BddEnc* enc = x->enc;
  DDMgr* dd = set.dd();
  SynthBdd inputs = synth_cube_or_true(dd, BddEnc_get_input_vars_cube(enc));
  std::vector<ObsClass> out;
  SynthBdd rest = set;
  while (!rest.is_false()) {
    SynthBdd m(dd, states_only ? BddEnc_pick_one_state(enc, rest.get()) : BddEnc_pick_one_state_input(enc, rest.get()));
    // The variables of the pick that are not observable; quantifying them out leaves o as a cube
    // over observables only.
    SynthBdd hidden(dd, bdd_cube_diff(dd, support_of(m).get(), x->all_obs_cube.get()));
    SynthBdd o = m.exists(hidden);
    ObsClass c;
    // All inputs are dropped here, not just the observable ones, because two transitions that
    // reach the same states must give the same BDD for the lookup in `add_belief` to match.
    c.members = (rest & o).exists(inputs);
    c.state_part = o.exists(x->input_obs_cube);
    c.input_part = o.exists(x->state_obs_cube);
    // The two parts together make up o again. The picked assignment satisfies o, so `rest` shrinks
    // in every round and the loop ends.
    rest = rest & !(c.input_part & c.state_part);
    out.push_back(std::move(c));
  }
  return std::vector<ObsClass>(out.rbegin(), out.rend());
}

// The location of a class's belief (created when new). A transition from
// the source belief carries the input observation of the step, the state
// observation after it (next) and, under current-state observation, the
// observation of the source class it leaves from (current).
SynthAutomatonLoc* add_belief(PellumEnv* env, SynthBeliefExplorer* x, const ObsClass& c, bool initial,
                              NodeSeq* observables, std::vector<SynthBelief*>& work, SynthBelief* source,
                              const SynthBdd* source_obs) {
  // Two sets of states are equal exactly when their BDD nodes are the same, so a pointer lookup is
  // enough to recognise a belief already met. A known belief only gains a transition, while a new
  // one is also queued for exploration; this is what makes the exploration stop on cyclic models.
  SynthBelief* b = nullptr;
  SynthAutomatonLoc* loc = nullptr;
  auto found = x->states_to_belief.find(c.members.get());
  if (found != x->states_to_belief.end()) {
    b = found->second;
    for (auto& [belief, l] : x->belief_to_loc) {
      if (belief == b) loc = l;
    }
    // Initial beliefs have no source, so there is no transition to add.
    if (initial) return loc;
  } else {
    b = new SynthBelief();
    b->states = c.members;
    loc = SynthAutomatonLoc_create();
    synth_automaton_add_location(x->automaton, loc);
    work.push_back(b);
    x->belief_to_loc.emplace_back(b, loc);
    // The key is a raw pointer. The handle in `b->states` keeps the node referenced for as long as
    // the belief lives; without it the node could be recycled and the key could match another set.
    x->states_to_belief[b->states.get()] = b;
    if (initial) {
      // Only initial locations receive a condition here, the observation that selects them. When
      // the initial states are not split, `state_part` is true and so is the condition.
      SynthAutomatonLoc_set_expr(loc, synth_bdd_to_expr(env, c.state_part, observables));
      synth_automaton_add_initial(x->automaton, loc);
      return loc;
    }
  }
  // One label is made per class found, even between two beliefs that are already connected, since
  // the observations on it may differ.
  SynthAutomatonLabel* label = SynthAutomatonLabel_create();
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  SynthAutomatonLabel_set_input_cond(label, BddEnc_bdd_to_expr(enc, c.input_part.get()));
  if (x->observation == SYNTH_OBS_NEXT || x->observation == SYNTH_OBS_BOTH) {
    SynthAutomatonLabel_set_next_cond(label, synth_bdd_to_expr(env, c.state_part, observables));
  }
  if ((x->observation == SYNTH_OBS_CURRENT || x->observation == SYNTH_OBS_BOTH) && source_obs != nullptr) {
    SynthAutomatonLabel_set_current_cond(label, synth_bdd_to_expr(env, *source_obs, observables));
  }
  SynthAutomatonLoc* from = nullptr;
  // The source is always present: it was entered in `belief_to_loc` before it was queued. It may
  // be the target as well, which gives a self-loop.
  for (auto& [belief, l] : x->belief_to_loc) {
    if (belief == source) from = l;
  }
  synth_automaton_add_transition(env, from, loc, label);
  return loc;
}

}  // namespace

// The environment flag selects the form of the expression: a disjunction of variable = value terms
// when set, the encoder's own rendering otherwise. The input condition built in `add_belief` does
// not pass through here and is unaffected by the flag.
Node* synth_bdd_to_expr(PellumEnv* env, const SynthBdd& bdd, NodeSeq* vars) {
  if (PellumEnv_has_flag(env, SYNTH_EXPLICIT_VALUE_EXPR) && PellumEnv_get_flag(env, SYNTH_EXPLICIT_VALUE_EXPR)) {
    return synth_explicit_value_expr(env, bdd, vars);
  }
  return BddEnc_bdd_to_var_expr(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), bdd.get(), vars);
}

// Enumerates the assignments of the BDD and turns each into a conjunction of equalities, so the
// size of the result grows with the number of assignments. The constants are answered first, as
// they have no support to enumerate over.
Node* synth_explicit_value_expr(PellumEnv* env, const SynthBdd& bdd, NodeSeq* vars) {
  ExprMgr* em = exprs_of(env);
  if (bdd.is_true()) return ExprMgr_true(em);
  if (bdd.is_false()) return ExprMgr_false(em);
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = bdd.dd();
  // The support alone may hold just some of the bits of a variable, which would not determine its
  // value. Every listed variable that shares a bit with the BDD therefore contributes all its
  // bits. If x is encoded on two bits and the BDD tests one, v grows to both bits and two terms
  // come out, one for each setting of the untested bit.
  SynthBdd v = support_of(bdd);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    SynthList<Node*> one{NodeSeq_get_elem_at(vars, it)};
    SynthBdd bits = Synth_var_list_to_cube(env, one, enc);
    if (bits.is_true()) continue;
    SynthBdd common(dd, bdd_cube_intersection(dd, bits.get(), v.get()));
    if (!common.is_true()) v = SynthBdd(dd, bdd_cube_union(dd, v.get(), bits.get()));
  }
  std::vector<bdd_ptr> vv = cube_vars(dd, v);
  // The handles own the references in `vv` and `terms`, which are passed on below as bare
  // pointers; `held` must outlive both loops.
  std::vector<SynthBdd> held;  // the variables and the terms
  for (bdd_ptr b : vv) held.emplace_back(dd, b);
  // The count is taken over exactly the variables in `vv`, the same ones the terms are picked
  // over, so `terms` has one slot for each assignment.
  const auto count = static_cast<int>(bdd_count_minterm(dd, bdd.get(), static_cast<int>(vv.size())));
  std::vector<bdd_ptr> terms(static_cast<std::size_t>(count), nullptr);
  bdd_pick_all_terms(dd, bdd.get(), vv.data(), static_cast<int>(vv.size()), terms.data(), count);
  for (bdd_ptr t : terms) held.emplace_back(dd, t);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* result = ExprMgr_false(em);
  for (bdd_ptr t : terms) {
    Node* conj = ExprMgr_true(em);
    Node* assignments = BddEnc_assign_symbols(enc, t, vars, true, nullptr);
    for (Node* l = assignments; l != nullptr; l = cdr(l)) {
      conj = ExprMgr_and(em, conj, ExprMgr_equal(em, car(car(l)), cdr(car(l)), nullptr));
    }
    NodeMgr_free_list(nm, assignments);
    // A conjunction that is still true assigned no listed variable; adding it would turn the whole
    // disjunction into true.
    if (conj != ExprMgr_true(em)) result = ExprMgr_or(em, result, conj);
  }
  return result;
}

// Computes the least fixpoint of the silent steps: the image of the set is added until nothing new
// appears. The set only grows and the state space is finite, so it ends. The result goes to
// `closure` and `states` is left alone, because its node is the key under which the belief is
// found.
void synth_silent_closure(PellumEnv* /*env*/, SynthBelief* belief, BddFsm* silent) {
  SynthBdd closure = belief->states;
  DDMgr* dd = closure.dd();
  for (;;) {
    SynthBdd image(dd, BddFsm_get_forward_image(silent, closure.get()));
    SynthBdd next = closure | image;
    if (next == closure) break;
    closure = next;
  }
  belief->closure = closure;
}

SynthBeliefExplorer* Synth_build_belief_explorer(PellumEnv* env, SynthAccessibles* acc, SynthObsFilter* filter,
                                                 int observation, bool split_initial) {
  BddFsm* model = filter->model_fsm;
  BddEnc* enc = BddFsm_get_bdd_encoding(model);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const OwnedNodeSeq owned_observables(synth_get_observables_nlist(env));
  NodeSeq* observables = owned_observables.get();
  auto* x = new SynthBeliefExplorer();
  x->automaton = SynthAutomaton_create();
  x->state_obs_cube = Synth_var_list_to_cube(env, acc->state_observables, enc);
  x->input_obs_cube = Synth_var_list_to_cube(env, acc->input_observables, enc);
  // The conjunction of two positive cubes is the cube of the union of their variables.
  x->all_obs_cube = x->state_obs_cube & x->input_obs_cube;
  x->model_fsm = model;
  x->observation = observation;
  x->filter = filter;
  x->enc = enc;
  std::vector<SynthBelief*> work;

  SynthBdd init(dd, BddFsm_get_init(model));
  // States that violate the model's invariants are removed before the first belief is formed.
  init = init & SynthBdd(dd, BddFsm_get_state_constraints(model));
  if (split_initial) {
    for (const ObsClass& c : split_by_observation(x, init, true)) add_belief(env, x, c, true, observables, work, nullptr, nullptr);
  } else {
    // Without the split all initial states form one belief, with true standing for "nothing
    // observed".
    ObsClass c{SynthBdd::one(dd), SynthBdd::one(dd), init};
    add_belief(env, x, c, true, observables, work, nullptr, nullptr);
  }
  BddTrans* trans = BddFsm_get_trans(filter->observable_fsm);
  SynthBdd constraints = SynthBdd(dd, BddFsm_get_state_constraints(filter->observable_fsm)) &
                         SynthBdd(dd, BddFsm_get_input_constraints(filter->observable_fsm));
  // Each belief enters the worklist once, on creation, and is taken from the back. The closure
  // must be computed before the image, since an observable step may follow any number of silent
  // ones.
  while (!work.empty()) {
    SynthBelief* b = work.back();
    work.pop_back();
    synth_silent_closure(env, b, filter->silent_fsm);
    std::vector<ObsClass> sources;
    // When the label has to state the observation before the step, the closure is split first and
    // each part is stepped on its own. Under next-state observation the closure is stepped as a
    // whole.
    switch (observation) {
      case SYNTH_OBS_CURRENT:
      case SYNTH_OBS_BOTH: sources = split_by_observation(x, b->closure, true); break;
      case SYNTH_OBS_NEXT: sources.push_back(ObsClass{SynthBdd::one(dd), SynthBdd::one(dd), b->closure}); break;
      default: SYNTH_INVALID();
    }
    for (const ObsClass& src : sources) {
      SynthBdd image(dd, BddTrans_get_forward_state_input_image(trans, src.members.get()));
      // The image is over next-state variables; it is renamed to current ones so that the
      // constraints and the observable cubes apply to it.
      SynthBdd s = SynthBdd(dd, BddEnc_next_state_var_to_state_var(enc, image.get())) & constraints;
      for (const ObsClass& c : split_by_observation(x, s, false)) {
        add_belief(env, x, c, false, observables, work, b, &src.state_part);
      }
    }
  }
  return x;
}

// Frees the beliefs through `belief_to_loc`; `states_to_belief` points to the same objects and
// must not be used to free them again. The filter is left for its owner.
void SynthBeliefExplorer_destroy(SynthBeliefExplorer* explorer) {
  if (explorer == nullptr) return;
  for (auto& entry : explorer->belief_to_loc) delete entry.first;
  SynthAutomaton_destroy(explorer->automaton);
  delete explorer;
}

// Overwrites the alarm's slot for the kind without looking at it, so it is meant for a slot still
// empty, as `synth_annotate_explorer` ensures. An alarm named "a" gets the names "Ka", "Kna" and
// "Ua".
SynthAnnotation* synth_build_annotation(SynthAlarmSpec* alarm, int kind) {
  auto* a = new SynthAnnotation();
  a->alarm = alarm;
  a->kind = kind;
  switch (kind) {
    case SYNTH_ANNOT_K: a->name = "K" + alarm->name; alarm->annot_k = a; break;
    case SYNTH_ANNOT_KN: a->name = "Kn" + alarm->name; alarm->annot_kn = a; break;
    case SYNTH_ANNOT_U: a->name = "U" + alarm->name; alarm->annot_u = a; break;
    default: SYNTH_INVALID();
  }
  return a;
}

// Needs `condition_bdd` to be set, which `synth_extend_fsm_for_alarm` does, and the closures to be
// computed. The diagnoser shares the explorer's automaton instead of copying it, so the explorer
// has to live as long as the diagnoser uses it.
SynthDiagnoser* synth_annotate_explorer(PellumEnv* /*env*/, SynthBeliefExplorer* explorer, SynthAccessibles* acc,
                                        SynthList<SynthAlarmSpec*>* alarms) {
  auto* d = new SynthDiagnoser();
  d->automaton = explorer->automaton;
  // Entry i here belongs to entry i of `belief_to_loc`; the annotation loop relies on the matching
  // positions.
  for (auto& [belief, loc] : explorer->belief_to_loc) d->loc_annotations.emplace_back(loc, SynthList<SynthAnnotation*>());
  if (alarms != nullptr) {
    for (SynthAlarmSpec* a : *alarms) {
      if (a->annot_k == nullptr) {
        synth_build_annotation(a, SYNTH_ANNOT_K);
        synth_build_annotation(a, SYNTH_ANNOT_KN);
        synth_build_annotation(a, SYNTH_ANNOT_U);
      }
      // The counts describe the diagnoser being built: an earlier one's
      // locations are not this one's.
      a->annot_k->count = a->annot_kn->count = a->annot_u->count = 0;
      for (std::size_t i = 0; i < explorer->belief_to_loc.size(); ++i) {
        SynthBelief* b = explorer->belief_to_loc[i].first;
        SynthAnnotation* verdict = a->annot_u;
        if (!a->condition_bdd.null()) {
          // For the closure {s1, s2}, the condition {s1, s2, s3} gives K, {s3} gives Kn and {s1}
          // gives U. An empty closure would satisfy both tests, and K wins by being first. A null
          // condition stays U.
          if (b->closure.leq(a->condition_bdd)) {
            verdict = a->annot_k;
          } else if (b->closure.leq(!a->condition_bdd)) {
            verdict = a->annot_kn;
          }
        }
        ++verdict->count;
        synth_push(d->loc_annotations[i].second, verdict);
      }
    }
  }
  d->accessibles = acc;
  d->alarms = alarms;
  d->explorer = explorer;
  return d;
}

void synth_diagnoser_free(SynthDiagnoser* diagnoser) { delete diagnoser; }

SynthFdBuild::~SynthFdBuild() {
  // Both pointers are reached through the explorer, so they are read before it is destroyed. The
  // extended machine goes last because the filter refers to it.
  SynthObsFilter* filter = explorer->filter;
  BddFsm* extended = filter->model_fsm;
  SynthBeliefExplorer_destroy(explorer);
  synth_obs_filter_destroy(filter);
  BddFsm_destroy(extended);
}

void synth_fd_release(SynthDiagnoser* d) {
  // A diagnoser without `fd_build` does not own its explorer, filter and machine, and is left
  // untouched.
  if (d == nullptr || d->fd_build == nullptr) return;
  delete d;
}

// Counts belief locations; the sink has no entry in `loc_annotations` and is not included.
int synth_diagnoser_num_states(const SynthDiagnoser* d) { return static_cast<int>(d->loc_annotations.size()); }

// The sink takes the initial observations that no initial belief covers: with initial conditions p
// and q its condition is !p & !q. With a single unsplit initial belief, whose condition is true,
// it becomes false.
void synth_add_sink_location(PellumEnv* env, SynthAutomaton* automaton) {
  ExprMgr* em = exprs_of(env);
  Node* r = ExprMgr_true(em);
  // The initial locations are read before the sink joins them, so a newly made sink does not
  // negate itself.
  for (SynthAutomatonLoc* l : synth_automaton_initials(automaton)) {
    Node* c = SynthAutomatonLoc_get_expr(l);
    if (c != nullptr) r = ExprMgr_and(em, r, ExprMgr_not(em, c));
  }
  SynthAutomatonLoc* sink = SynthAutomaton_get_sink(automaton);
  if (sink == nullptr) {
    sink = SynthAutomatonLoc_create();
    SynthAutomaton_set_sink(automaton, sink);
    synth_automaton_add_location(automaton, sink);
  }
  if (SynthAutomatonLoc_get_expr(sink) != nullptr) r = ExprMgr_and(em, r, SynthAutomatonLoc_get_expr(sink));
  SynthAutomatonLoc_set_expr(sink, r);
  synth_automaton_add_initial(automaton, sink);
}

// The stages depend on each other in this order: the extension sets the alarm conditions that the
// annotation compares with, and the filter supplies the silent and observable machines the
// explorer runs on. Returns -1, leaving `fdir` unchanged, when no model can be found.
int Synth_build_FD(PellumEnv* env, SynthSpec* spec, SynthFdir* fdir) {
  StreamMgr* s = streams_of(env);
  if (!synth_take_model(env, spec, "Synth_build_FD")) return -1;
  StreamMgr_print_output(s, "Synth_build_FD: Extending model...\n");
  BddFsm* extended = synth_extend_fsm_for_alarm(env, spec->fsm, spec->alarms);
  StreamMgr_print_output(s, "Synth_build_FD: Computing Observability Filter...\n");
  SynthObsFilter* filter = synth_build_obs_filter(env, extended, fdir->accessibles, false, spec->asynchronous != 0);
  StreamMgr_print_output(s, "Synth_build_FD: Building Belief Explorer...\n");
  SynthBeliefExplorer* explorer =
      Synth_build_belief_explorer(env, fdir->accessibles, filter, spec->observation, spec->split_initial);
  StreamMgr_print_output(s, "Synth_build_FD: Annotating Belief Explorer...\n");
  SynthDiagnoser* d = synth_annotate_explorer(env, explorer, spec->accessibles, spec->alarms);
  // Added after the annotation, so the sink carries no verdict.
  if (spec->asynchronous == 0) synth_add_sink_location(env, d->automaton);
  if (spec->origin == SYNTH_ORIGIN_PLENIX) synth_move_next_conds_to_locations(env, d->automaton);
  // From here on the diagnoser owns the explorer and, through it, the filter and the extended
  // machine.
  d->fd_build = std::make_unique<SynthFdBuild>(explorer);
  fdir->diagnoser = d;
  StreamMgr_print_output(s, "Synth_build_FD: Completed.\n");
  return 0;
}

bool synth_take_model(PellumEnv* env, SynthSpec* spec, const char* who) {
  // Both parts are needed. If either is absent, both are taken from the environment together, so
  // that machine and hierarchy come from the same place.
  if (spec->fsm != nullptr && spec->hierarchy != nullptr) return true;
  StreamMgr* s = streams_of(env);
  if (PellumEnv_has_value(env, ENV_BDD_FSM) && PellumEnv_has_value(env, ENV_HRC_HIERARCHY) &&
      PellumEnv_get_value(env, ENV_BDD_FSM) != nullptr) {
    spec->fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
    spec->hierarchy = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
    StreamMgr_print_output(s, "%s: WARNING: No model defined, using global one...\n", who);
    return true;
  }
  StreamMgr_print_error(s, "%s: ERROR: No model defined. Aborting.\n", who);
  return false;
}

std::vector<std::pair<SynthAnnotation*, std::vector<SynthAutomatonLoc*>>> synth_annotation_locations(
    PellumEnv* /*env*/, SynthDiagnoser* d) {
  std::vector<std::pair<SynthAnnotation*, std::vector<SynthAutomatonLoc*>>> table;
  if (d->alarms == nullptr) return table;
  // Each annotation gets its row up front, so a verdict that no location carries still appears,
  // with an empty list.
  for (SynthAlarmSpec* a : *d->alarms) {
    for (SynthAnnotation* n : {a->annot_k, a->annot_kn, a->annot_u}) {
      if (n != nullptr) table.emplace_back(n, std::vector<SynthAutomatonLoc*>());
    }
  }
  for (auto& [loc, annotations] : d->loc_annotations) {
    for (SynthAnnotation* n : annotations) {
      for (auto& entry : table) {
        if (entry.first == n) entry.second.push_back(loc);
      }
    }
  }
  return table;
}

void synth_print_annotation_stats(PellumEnv* env, SynthFdir* fdir) {
  StreamMgr* s = streams_of(env);
  if (fdir->diagnoser == nullptr) {
    StreamMgr_print_output(s, "No diagnoser: no annotation statistics.\n");
    return;
  }
  for (auto& [annotation, locs] : synth_annotation_locations(env, fdir->diagnoser)) {
    StreamMgr_print_output(s, "%s : %d\n", annotation->name.c_str(), static_cast<int>(locs.size()));
  }
}
