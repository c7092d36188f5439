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
#include <type_traits>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltlInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/node.h"

namespace {

class WitnessSearch {
 public:
  explicit WitnessSearch(Ltl_StructCheckLtlSpec* check)
      : fsm_(check->fsm), enc_(check->bdd_enc), dd_(check->dd),
        nodes_(PellumEnv_get<NodeMgr>(check->environment(), ENV_NODE_MGR)) {}

  Node* run(bdd_ptr feasible) {
    bdd_ptr component = find_fair_component(feasible);
    if (component == nullptr) return nullptr;
    Node* path = build_lasso(component);
    bdd_free(dd_, component);
    return path;
  }

 private:
  // ---- sets ---------------------------------------------------------------
  bool empty(bdd_ptr f) const { return bdd_is_false(dd_, f) != 0; }
  bool meets(bdd_ptr a, bdd_ptr b) const {
    bdd_ptr both = bdd_and(dd_, a, b);
    const bool result = !empty(both);
    bdd_free(dd_, both);
    return result;
  }

  // The states of `within` reachable from `from` (included) by paths inside
  // `within`, forwards or backwards.
  bdd_ptr closure(bdd_ptr from, bdd_ptr within, bool forward) {
    bdd_ptr reached = bdd_and(dd_, from, within);
    for (;;) {
      bdd_ptr step = forward ? BddFsm_get_forward_image(fsm_, reached)
                             : BddFsm_get_backward_image(fsm_, reached);
      bdd_and_accumulate(dd_, &step, within);
      bdd_ptr next = bdd_or(dd_, reached, step);
      bdd_free(dd_, step);
      const bool stable = next == reached;
      bdd_free(dd_, reached);
      reached = next;
      if (stable) return reached;
    }
  }

  // Whether the component (a strongly connected set) holds a cycle.
  bool has_cycle(bdd_ptr component) {
    bdd_ptr image = BddFsm_get_forward_image(fsm_, component);
    const bool result = meets(image, component);
    bdd_free(dd_, image);
    return result;
  }

  bool meets_every_justice(bdd_ptr component) {
    JusticeList* justice = BddFsm_get_justice(fsm_);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      bdd_ptr j = JusticeList_get_p(justice, it);
      const bool ok = meets(component, j);
      bdd_free(dd_, j);
      if (!ok) return false;
    }
    return true;
  }

  // The union of the p-sets the component meets without meeting their q.
  bdd_ptr unmatched_compassion(bdd_ptr component) {
    bdd_ptr bad = bdd_false(dd_);
    CompassionList* compassion = BddFsm_get_compassion(fsm_);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      bdd_ptr p = CompassionList_get_p(compassion, it);
      bdd_ptr q = CompassionList_get_q(compassion, it);
      if (meets(component, p) && !meets(component, q)) bdd_or_accumulate(dd_, &bad, p);
      bdd_free(dd_, p);
      bdd_free(dd_, q);
    }
    return bad;
  }

  bdd_ptr find_fair_component(bdd_ptr feasible) {
    std::vector<bdd_ptr> work{bdd_dup(dd_, feasible)};
    bdd_ptr found = nullptr;
    while (!work.empty() && found == nullptr) {
      bdd_ptr set = work.back();
      work.pop_back();
      if (empty(set)) {
        bdd_free(dd_, set);
        continue;
      }
      bdd_ptr s = BddEnc_pick_one_state(enc_, set);
      bdd_ptr fwd = closure(s, set, true);
      bdd_ptr bwd = closure(s, set, false);
      bdd_ptr component = bdd_and(dd_, fwd, bwd);
      bdd_free(dd_, fwd);
      bdd_free(dd_, bwd);
      bdd_free(dd_, s);

      bdd_ptr not_component = bdd_not(dd_, component);
      work.push_back(bdd_and(dd_, set, not_component));
      bdd_free(dd_, not_component);
      bdd_free(dd_, set);

      if (has_cycle(component) && meets_every_justice(component)) {
        bdd_ptr bad = unmatched_compassion(component);
        if (empty(bad)) {
          found = component;
          bdd_free(dd_, bad);
          break;
        }
        bdd_ptr not_bad = bdd_not(dd_, bad);
        work.push_back(bdd_and(dd_, component, not_bad));
        bdd_free(dd_, not_bad);
        bdd_free(dd_, bad);
      }
      bdd_free(dd_, component);
    }
    for (bdd_ptr set : work) bdd_free(dd_, set);
    return found;
  }

  // ---- paths --------------------------------------------------------------
  // Appends to `path` (newest first) a shortest path from the state `from`
  // (already the head) to a state of `target`, moving inside `within` (null:
  // anywhere); at least one step when `nonempty`. Returns the reached state
  // (borrowed from the path), or null when the target is unreachable.
  bdd_ptr extend(Node** path, bdd_ptr from, bdd_ptr target, bdd_ptr within, bool nonempty) {
    std::vector<bdd_ptr> layers{bdd_dup(dd_, from)};
    bdd_ptr seen = bdd_dup(dd_, from);
    bool reached = !nonempty && meets(from, target);
    while (!reached) {
      bdd_ptr next = BddFsm_get_forward_image(fsm_, layers.back());
      if (within != nullptr) bdd_and_accumulate(dd_, &next, within);
      if (meets(next, target)) {
        layers.push_back(next);
        reached = true;
        break;
      }
      bdd_ptr not_seen = bdd_not(dd_, seen);
      bdd_and_accumulate(dd_, &next, not_seen);
      bdd_free(dd_, not_seen);
      if (empty(next)) {
        bdd_free(dd_, next);
        break;
      }
      bdd_or_accumulate(dd_, &seen, next);
      layers.push_back(next);
    }
    bdd_free(dd_, seen);
    bdd_ptr result = nullptr;
    if (reached && layers.size() > 1) {
      // Walk back from a target state of the last layer.
      std::vector<bdd_ptr> states(layers.size(), nullptr);
      bdd_ptr last = bdd_and(dd_, layers.back(), target);
      states.back() = BddEnc_pick_one_state(enc_, last);
      bdd_free(dd_, last);
      for (std::size_t k = layers.size() - 1; k-- > 1;) {
        bdd_ptr pre = BddFsm_get_backward_image(fsm_, states[k + 1]);
        bdd_and_accumulate(dd_, &pre, layers[k]);
        states[k] = BddEnc_pick_one_state(enc_, pre);
        bdd_free(dd_, pre);
      }
      states[0] = bdd_dup(dd_, from);
      for (std::size_t k = 1; k < states.size(); ++k) {
        bdd_ptr inputs = BddFsm_states_to_states_get_inputs(fsm_, states[k - 1], states[k]);
        bdd_ptr input = BddEnc_pick_one_input(enc_, inputs);
        bdd_free(dd_, inputs);
        *path = NodeMgr_cons(nodes_, node_from_ptr(input), *path);
        *path = NodeMgr_cons(nodes_, node_from_ptr(bdd_dup(dd_, states[k])), *path);
      }
      result = states.back();
      for (bdd_ptr s : states) bdd_free(dd_, s);
    } else if (reached) {
      result = from;
    }
    for (bdd_ptr layer : layers) bdd_free(dd_, layer);
    return result;
  }

  Node* build_lasso(bdd_ptr component) {
    // Prefix: from an initial state to the component.
    bdd_ptr init = BddFsm_get_init(fsm_);
    bdd_ptr invar = BddFsm_get_state_constraints(fsm_);
    bdd_and_accumulate(dd_, &init, invar);
    bdd_free(dd_, invar);
    // Only initial states that reach the component are of use.
    bdd_ptr everywhere = bdd_true(dd_);
    bdd_ptr reaching = closure(component, everywhere, false);
    bdd_free(dd_, everywhere);
    bdd_and_accumulate(dd_, &init, reaching);
    bdd_free(dd_, reaching);
    if (empty(init)) {
      bdd_free(dd_, init);
      return nullptr;
    }
    bdd_ptr first = BddEnc_pick_one_state(enc_, init);
    bdd_free(dd_, init);
    Node* path = NodeMgr_cons(nodes_, node_from_ptr(first), nullptr);
    bdd_ptr start = extend(&path, first, component, nullptr, false);
    if (start == nullptr) return release(path);

    // The cycle: through every justice set and every q-set the component
    // meets, then back to the start.
    bdd_ptr loop_start = start;
    bdd_ptr current = start;
    std::vector<bdd_ptr> targets;
    JusticeList* justice = BddFsm_get_justice(fsm_);
    for (FairnessListIterator it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it))
      targets.push_back(JusticeList_get_p(justice, it));
    CompassionList* compassion = BddFsm_get_compassion(fsm_);
    for (FairnessListIterator it = FairnessList_begin(compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      bdd_ptr q = CompassionList_get_q(compassion, it);
      if (meets(component, q))
        targets.push_back(q);
      else
        bdd_free(dd_, q);
    }
    bool ok = true;
    for (bdd_ptr target : targets) {
      if (ok) {
        bdd_ptr inside = bdd_and(dd_, target, component);
        current = extend(&path, current, inside, component, false);
        bdd_free(dd_, inside);
        ok = current != nullptr;
      }
      bdd_free(dd_, target);
    }
    if (ok) ok = extend(&path, current, loop_start, component, true) != nullptr;
    if (!ok) return release(path);
    return node_list_reverse(path);
  }

  Node* release(Node* path) {
    for (Node* l = path; l != nullptr; l = cdr(l))
      bdd_free(dd_, node_to_ptr<std::remove_pointer_t<bdd_ptr>>(car(l)));
    NodeMgr_free_list(nodes_, path);
    return nullptr;
  }

  BddFsm* fsm_;
  BddEnc* enc_;
  DDMgr* dd_;
  NodeMgr* nodes_;
};

}  // namespace

Node* ltl_compassion_witness(Ltl_StructCheckLtlSpec* self) {
  if (self->s0 == nullptr || bdd_is_false(self->dd, self->s0)) return nullptr;
  return WitnessSearch(self).run(self->s0);
}
