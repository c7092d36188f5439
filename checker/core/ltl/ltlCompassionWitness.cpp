// A fair lasso of the LTL tableau product when it has compassion
// constraints.
//
// 1. A fair strongly connected set is searched inside the feasible states:
//    a state s of the current candidate set S gives its component C (states
//    of S both reachable from s and reaching s). C is fair when it holds a
//    cycle, meets every justice constraint and, for every compassion pair
//    (p, q) it meets p, it meets q too. A component that meets some p but no
//    matching q may still hold a fair cycle avoiding those p-states, so C
//    minus them is searched again; the rest of S is searched as well.
// 2. The lasso: a shortest path from an initial state into C, then a cycle
//    inside C from its first state t through every justice set and every
//    q-set C meets, and back to t.
// All choices are the deterministic picks of the BDD encoding.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltlInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/prop/McResult.h"

namespace {

class WitnessSearch {
 public:
  explicit WitnessSearch(Ltl_StructCheckLtlSpec* check)
      : fsm_(check->fsm), enc_(check->bdd_enc), dd_(check->dd),
        nodes_(PellumEnv_get<NodeMgr>(check->environment(), ENV_NODE_MGR)) {}

  Node* run(bdd_ptr feasible) {
    BddHandle component = find_fair_component(feasible);
    if (component.null()) return nullptr;
    return build_lasso(component.get());
  }

 private:
  BddHandle own(bdd_ptr b) const { return BddHandle(dd_, b); }

  // ---- sets ---------------------------------------------------------------
  bool empty(bdd_ptr f) const { return bdd_is_false(dd_, f) != 0; }
  bool meets(bdd_ptr a, bdd_ptr b) const { return !own(bdd_and(dd_, a, b)).is_false(); }

  // The states of `within` reachable from `from` (included) by paths inside
  // `within`, forwards or backwards.
  BddHandle closure(bdd_ptr from, bdd_ptr within, bool forward) {
    BddHandle reached = own(bdd_and(dd_, from, within));
    for (;;) {
      BddHandle next;
      {
        BddHandle step = own(forward ? BddFsm_get_forward_image(fsm_, reached.get())
                                     : BddFsm_get_backward_image(fsm_, reached.get()));
        step.reset(bdd_and(dd_, step.get(), within));
        next = own(bdd_or(dd_, reached.get(), step.get()));
      }
      const bool stable = next == reached;
      reached = std::move(next);
      if (stable) return reached;
    }
  }

  // Whether the component (a strongly connected set) holds a cycle.
  bool has_cycle(bdd_ptr component) { return meets(own(BddFsm_get_forward_image(fsm_, component)).get(), component); }

  bool meets_every_justice(bdd_ptr component) {
    JusticeList* justice = BddFsm_get_justice(fsm_);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (!meets(component, own(JusticeList_get_p(justice, it)).get())) return false;
    }
    return true;
  }

  // The union of the p-sets the component meets without meeting their q.
  BddHandle unmatched_compassion(bdd_ptr component) {
    BddHandle bad = BddHandle::zero(dd_);
    CompassionList* compassion = BddFsm_get_compassion(fsm_);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHandle p = own(CompassionList_get_p(compassion, it));
      BddHandle q = own(CompassionList_get_q(compassion, it));
      if (meets(component, p.get()) && !meets(component, q.get())) bad.reset(bdd_or(dd_, bad.get(), p.get()));
    }
    return bad;
  }

  BddHandle find_fair_component(bdd_ptr feasible) {
    std::vector<BddHandle> work;
    work.push_back(BddHandle::share(dd_, feasible));
    while (!work.empty()) {
      BddHandle set = std::move(work.back());
      work.pop_back();
      if (set.is_false()) continue;
      BddHandle component;
      {
        BddHandle s = own(BddEnc_pick_one_state(enc_, set.get()));
        BddHandle fwd = closure(s.get(), set.get(), true);
        BddHandle bwd = closure(s.get(), set.get(), false);
        component = fwd & bwd;
      }
      work.push_back(set & !component);
      set.reset(nullptr);

      if (has_cycle(component.get()) && meets_every_justice(component.get())) {
        BddHandle bad = unmatched_compassion(component.get());
        if (bad.is_false()) return component;
        work.push_back(component & !bad);
      }
    }
    return BddHandle();
  }

  // ---- paths --------------------------------------------------------------
  // A path is held in handles in forward order: a state, then alternately
  // the input leading to the next state and that state.
  using Path = std::vector<BddHandle>;

  // Appends to `path` a shortest path from the state `from` (already its
  // last) to a state of `target`, moving inside `within` (null: anywhere); at
  // least one step when `nonempty`. Returns the reached state (borrowed from
  // the path), or null when the target is unreachable.
  bdd_ptr extend(Path* path, bdd_ptr from, bdd_ptr target, bdd_ptr within, bool nonempty) {
    std::vector<BddHandle> layers;
    layers.push_back(BddHandle::share(dd_, from));
    bool reached = !nonempty && meets(from, target);
    for (BddHandle seen = BddHandle::share(dd_, from); !reached;) {
      BddHandle next = own(BddFsm_get_forward_image(fsm_, layers.back().get()));
      if (within != nullptr) next.reset(bdd_and(dd_, next.get(), within));
      if (meets(next.get(), target)) {
        layers.push_back(std::move(next));
        reached = true;
        break;
      }
      next = next & !seen;
      if (next.is_false()) break;
      seen.reset(bdd_or(dd_, seen.get(), next.get()));
      layers.push_back(std::move(next));
    }
    if (!reached) return nullptr;
    if (layers.size() == 1) return from;
    // Walk back from a target state of the last layer.
    std::vector<BddHandle> states(layers.size());
    states.back() = own(BddEnc_pick_one_state(enc_, own(bdd_and(dd_, layers.back().get(), target)).get()));
    for (std::size_t k = layers.size() - 1; k-- > 1;) {
      BddHandle pre = own(BddFsm_get_backward_image(fsm_, states[k + 1].get()));
      pre.reset(bdd_and(dd_, pre.get(), layers[k].get()));
      states[k] = own(BddEnc_pick_one_state(enc_, pre.get()));
    }
    states[0] = BddHandle::share(dd_, from);
    for (std::size_t k = 1; k < states.size(); ++k) {
      BddHandle inputs = own(BddFsm_states_to_states_get_inputs(fsm_, states[k - 1].get(), states[k].get()));
      path->push_back(own(BddEnc_pick_one_input(enc_, inputs.get())));
      path->push_back(states[k]);
    }
    // The path holds a reference of its own to the last state.
    return states.back().get();
  }

  Node* build_lasso(bdd_ptr component) {
    // Prefix: from an initial state to the component.
    BddHandle init = own(BddFsm_get_init(fsm_));
    init.reset(bdd_and(dd_, init.get(), own(BddFsm_get_state_constraints(fsm_)).get()));
    // Only initial states that reach the component are of use.
    init.reset(bdd_and(dd_, init.get(), closure(component, BddHandle::one(dd_).get(), false).get()));
    if (init.is_false()) return nullptr;
    Path path;
    path.push_back(own(BddEnc_pick_one_state(enc_, init.get())));
    init.reset(nullptr);
    bdd_ptr start = extend(&path, path.back().get(), component, nullptr, false);
    if (start == nullptr) return nullptr;

    // The cycle: through every justice set and every q-set the component
    // meets, then back to the start.
    bdd_ptr loop_start = start;
    bdd_ptr current = start;
    std::vector<BddHandle> targets;
    JusticeList* justice = BddFsm_get_justice(fsm_);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it))
      targets.push_back(own(JusticeList_get_p(justice, it)));
    CompassionList* compassion = BddFsm_get_compassion(fsm_);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHandle q = own(CompassionList_get_q(compassion, it));
      if (meets(component, q.get())) targets.push_back(std::move(q));
    }
    for (const BddHandle& target : targets) {
      current = extend(&path, current, own(bdd_and(dd_, target.get(), component)).get(), component, false);
      if (current == nullptr) return nullptr;
    }
    if (extend(&path, current, loop_start, component, true) == nullptr) return nullptr;
    return Mc_bdd_list_of_handles(nodes_, path);
  }

  BddFsm* fsm_;
  BddEnc* enc_;
  DDMgr* dd_;
  NodeMgr* nodes_;
};

}  // namespace

Node* ltl_compassion_witness(Ltl_StructCheckLtlSpec* self) {
  if (self->s0.null() || self->s0.is_false()) return nullptr;
  return WitnessSearch(self).run(self->s0.get());
}
