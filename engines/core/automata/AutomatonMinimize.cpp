// Determinization and minimization.
//
// The subset construction keeps a work stack of (location set, result
// location) pairs; successors are computed either by splitting the labels
// of all transitions of the set into disjoint cases (each case leading to
// the set of destinations whose labels hold there) or by enumerating the
// letters of the set's support. The empty set leads to the sink, so the
// result is complete.
//
// The simulation-based minimization grows a relation "p simulates q" from
// the identity (and the groups of locations without transitions) by passes
// that add every pair whose transitions are all matched by transitions to
// locations already known to simulate the destinations; locations that
// simulate each other accept the same words and are merged.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/AutomatonInt.h"
#include "engines/core/automata/utils/AutomataLocSetHash.h"
#include "engines/core/automata/utils/AutomataSimulationRelation.h"

namespace {

// State of one subset construction. The hash tells whether a set already has a result location;
// the stack holds the sets whose outgoing transitions are still to be built. target enters a new
// set in both, so a set found in the hash is not stacked again. Each stacked set belongs to its
// entry until the loop in Automaton_determinize destroys it.
struct Subset {
  const AutomataOptions* options;
  Automaton* r;
  AutomataLocSetHash* hash;
  std::vector<std::pair<AutomataLocSet*, AutomataLoc*>> work;

  // The result location of the set (the set is the caller's).
  AutomataLoc* target(const AutomataLocSet* d) {
    const bool empty = AutomataLocSet_is_empty(d);
    // Later empty sets take this shortcut. The first one falls through, becomes the sink below and
    // is stacked like other sets, so the main loop builds its self-loop.
    if (empty && r->sink != nullptr) return r->sink;
    AutomataLoc* found = AutomataLocSetHash_find(hash, d);
    if (found != nullptr) return found;
    AutomataLoc* loc = AutomataLoc_create(r->label_type, r->memoize_support);
    for (NodeSeqIter it = AutomataLocSet_first(d); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      // The set stands for all runs of the operand on the same word, so one final member is
      // enough. The flag has to be set before add_location, which lists a location as final only
      // if the flag is already there.
      if (AutomataLocSet_get_loc(d, it)->final) loc->final = true;
    }
    r->add_location(loc);
    if (empty) r->sink = loc;
    AutomataLocSetHash_insert(hash, d, loc);
    // The stack needs its own copy because the callers destroy d right after target returns.
    work.emplace_back(AutomataLocSet_copy(d), loc);
    return loc;
  }
};

}  // namespace

// Expands one set per round, starting from the set that holds a's initial location. If the members
// go by x to p and by y to q, label splitting sends x&y to {p, q}, x&!y to {p}, !x&y to {q} and
// !x&!y to the empty set.
Automaton* Automaton_determinize(const AutomataOptions* options, const Automaton* a) {
  PellumEnv* env = options->environment();
  ErrorMgr* errmgr = automata_errors(options);
  if (options->bool_enc == nullptr) {
    ErrorMgr_report_error(errmgr, "The automaton cannot be determinized: the model's variables are not encoded.");
  }
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final) Automaton_set_location_final(r, ir, true);
  Subset sub{options, r, AutomataLocSetHash_create(options->bool_enc, a->num_locations), {}};
  AutomataLocSet* first = AutomataLocSet_create(env);
  AutomataLocSet_add(first, ia);
  // The starting set is paired with the existing ir and is not entered in the hash, so a path that
  // leads back to exactly this set gets a second location from target.
  sub.work.emplace_back(first, ir);
  while (!sub.work.empty()) {
    auto [s, here] = sub.work.back();
    // The entry is copied out and popped first, because target pushes onto the same vector and may
    // reallocate it.
    sub.work.pop_back();
    AutomataAlgorithmChooser chooser;
    const int alg = AutomataAlgorithmChooser_choose_set(&chooser, options, s);
    if (alg == AUTOMATA_ALG_TRANSITIONS) {
      Set* pairs = Set_make_empty();
      for (NodeSeqIter it = AutomataLocSet_first(s); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
        AutomataLoc_for_each_transition(AutomataLocSet_get_loc(s, it), [&](AutomataTransition* t) {
          pairs = Set_add_member(pairs, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(t->label),
                                                         reinterpret_cast<Node*>(t->dest)));
        });
      }
      AutomataLabelCombinator* comb = automata_create_combinator(r->label_type, env);
      Set* cells = AutomataLabelCombinator_combine(comb, pairs);
      AutomataLabelCombinator_destroy(comb);
      // This covers sets whose members have no transitions. For the empty set the heuristic
      // compares 2^0 = 1 with 0 transitions squared and so picks this branch; the TRUE transition
      // to the sink is then the sink's own loop.
      if (Set_is_empty(cells)) {
        AutomataLocSet* none = AutomataLocSet_create(env);
        AutomataLoc_add_transition(
            here, sub.target(none),
            automata_create_label_from_expr(r->label_type, options->bdd_enc,
                                            ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER))),
            errmgr);
        AutomataLocSet_destroy(none);
      }
      for (Set_Iterator_t it = Set_first_iter(cells); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        Node* cell = Set_get_member(cells, it);
        auto* g = reinterpret_cast<AutomataLabel*>(car(cell));
        auto* d = reinterpret_cast<AutomataLocSet*>(cdr(cell));
        AutomataLoc_add_transition(here, sub.target(d), g, errmgr);
        AutomataLocSet_destroy(d);
        NodeMgr_free_node(nodes, cell);
      }
      Set_release(cells);
      for (Set_Iterator_t it = Set_first_iter(pairs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        // Only the pair nodes are freed; the labels and destinations in them are still those of
        // a's transitions.
        NodeMgr_free_node(nodes, Set_get_member(pairs, it));
      }
      Set_release(pairs);
    } else if (alg == AUTOMATA_ALG_ALPHABET) {
      Set* letters = AutomataOptions_get_alphabet(options, chooser.support);
      for (Set_Iterator_t it = Set_first_iter(letters); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        Node* m = Set_get_member(letters, it);
        AutomataLocSet* d = AutomataLocSet_create(env);
        for (NodeSeqIter i = AutomataLocSet_first(s); !NodeSeqIter_is_end(i); i = NodeSeqIter_get_next(i)) {
          AutomataLoc_for_each_transition(AutomataLocSet_get_loc(s, i), [&](AutomataTransition* t) {
            if (t->label->is_model(m)) AutomataLocSet_add(d, t->dest);
          });
        }
        AutomataLoc_add_transition(here, sub.target(d),
                                   automata_create_label_from_expr(r->label_type, options->bdd_enc, m), errmgr);
        AutomataLocSet_destroy(d);
      }
      Set_release(letters);
      // Each letter produced exactly one transition, so both flags hold without looking at the
      // labels.
      here->type = AUTOMATA_DETERMINISTIC;
      here->complete = true;
    } else {
      automata_report_unknown(options, "Unknown type of algorithm", alg);
    }
    AutomataLocSet_destroy(s);
  }
  AutomataLocSetHash_destroy(sub.hash);
  return r;
}

// The two reversals cancel, so the language stays that of a. The first determinization is needed
// for the size: the second subset construction can merge equivalent locations because its input is
// the reverse of a deterministic automaton. Both determinizations need the Boolean encoding.
Automaton* Automaton_minimize_brzozowski(const AutomataOptions* options, const Automaton* a) {
  Automaton* r1 = Automaton_reverse(options, a);
  Automaton* d1 = Automaton_determinize(options, r1);
  Automaton* r2 = Automaton_reverse(options, d1);
  Automaton* d2 = Automaton_determinize(options, r2);
  for (Automaton* x : {r1, d1, r2}) Automaton_destroy(x);
  return d2;
}

namespace {

// Every transition of q is matched by p's transitions to locations that
// simulate its destination.
bool simulates(const AutomataSimulationRelation* rel, AutomataLoc* p, AutomataLoc* q) {
  bool all = true;
  AutomataLoc_for_each_transition(q, [&](AutomataTransition* t) {
    if (!all) return;
    // Several transitions of p may match one of q's together, so their labels are united first. If
    // q goes by x to d, while p goes by x&y to d and by x&!y to a location that simulates d, the
    // union is x and the transition is matched, though neither label suffices alone.
    AutomataLabel* covered = nullptr;
    bool has_true = false;
    AutomataLoc_for_each_transition(p, [&](AutomataTransition* u) {
      if (has_true || !AutomataSimulationRelation_related(rel, u->dest, t->dest)) return;
      if (u->label->is_true()) {
        has_true = true;
        return;
      }
      if (covered == nullptr) {
        covered = u->label->copy_label();
        return;
      }
      AutomataLabel* more = covered->union_with(u->label);
      AutomataLabel_destroy(covered);
      covered = more;
    });
    // With no related destination, covered is still null and the transition counts as unmatched. A
    // q without transitions never gets here and is matched by every p.
    if (!has_true) all = covered != nullptr && t->label->is_contained(covered);
    AutomataLabel_destroy(covered);
  });
  return all;
}

// Grows the relation to a fixpoint, then builds one location per representative and redirects each
// transition to the representative of its destination. Locations are merged but never combined
// into sets, so the result can still be nondeterministic.
Automaton* minimize_by_simulation(const AutomataOptions* options, const Automaton* a) {
  const int n = a->num_locations;
  AutomataSimulationRelation* rel = AutomataSimulationRelation_create(n);
  std::vector<AutomataLoc*> locs;
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* l) { locs.push_back(l); });
  std::vector<AutomataLoc*> dead_final, dead_other;
  for (AutomataLoc* l : locs) {
    if (!LinkedStack_is_empty(l->transitions)) {
      // Related to itself up front, since the passes below skip p == q; otherwise transitions to a
      // shared destination might never match.
      AutomataSimulationRelation_relate(rel, l, l);
    } else {
      (l->final ? dead_final : dead_other).push_back(l);
    }
  }
  // Without transitions, only the final flag decides what a location accepts: the empty word or
  // nothing. Each group is therefore equivalent from the start, with its smallest identifier as
  // representative.
  for (auto* group : {&dead_final, &dead_other}) {
    if (group->empty()) continue;
    AutomataLoc* rep = group->front();
    for (AutomataLoc* l : *group) {
      if (l->id < rep->id) rep = l;
    }
    AutomataSimulationRelation_relate_group(rel, *group, rep);
  }
  // A pair added late can make an earlier test succeed, so passes repeat until one adds nothing.
  // Pairs are never removed and there are at most n*n of them, so the loop ends. Pairs with
  // different final flags are left out because the empty word tells them apart.
  for (bool changed = true; changed;) {
    changed = false;
    for (AutomataLoc* q : locs) {
      for (AutomataLoc* p : locs) {
        if (p == q || p->final != q->final || AutomataSimulationRelation_related(rel, p, q)) continue;
        if (!simulates(rel, p, q)) continue;
        AutomataSimulationRelation_relate(rel, p, q);
        changed = true;
      }
    }
  }
  ErrorMgr* errmgr = automata_errors(options);
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final) Automaton_set_location_final(r, ir, true);
  AutomataLocMap* map = AutomataLocMap_create();
  // Without this entry the initial class would get a location of its own and ir would stay without
  // transitions.
  AutomataLocMap_insert(map, AutomataSimulationRelation_representative(rel, ia), ir);
  for (AutomataLoc* b : AutomataSimulationRelation_representatives(rel)) {
    AutomataLoc* copy = Automaton_get_or_copy_location(r, map, a, b);
    if (b == a->sink) AutomataLocMap_insert(map, b, copy);
    AutomataLoc_for_each_transition(b, [&](AutomataTransition* t) {
      AutomataLoc* e = AutomataSimulationRelation_representative(rel, t->dest);
      AutomataLoc* ce = AutomataLocMap_find(map, e);
      // A destination can come up before the outer loop reaches it; the map then hands the outer
      // loop this same copy.
      if (ce == nullptr) {
        ce = Automaton_get_or_copy_location(r, map, a, e);
        if (e == a->sink) AutomataLocMap_insert(map, e, ce);
        ce->type = e->type;
        ce->complete = e->complete;
      }
      AutomataLoc_add_transition(copy, ce, t->label->copy_label(), errmgr);
    });
    // Distinct destinations may now share a representative: x to d1 and !x to d2 become two
    // transitions to one location once d1 and d2 are merged.
    AutomataLoc_merge_transitions(copy);
  }
  AutomataLocMap_destroy(map);
  AutomataSimulationRelation_destroy(rel);
  return r;
}

}  // namespace

Automaton* Automaton_minimize(const AutomataOptions* options, const Automaton* a) {
  switch (options->minimization_algorithm) {
    case AUTOMATA_MIN_BRZOZOWSKI: return Automaton_minimize_brzozowski(options, a);
    case AUTOMATA_MIN_SIMULATION: return minimize_by_simulation(options, a);
    default: break;
  }
  // The report does not return, so no return statement has to follow the switch.
  automata_report_unknown(options, "Unknown type of reduction algorithm", options->minimization_algorithm);
}
