// Regular-language operations on automata over propositional labels: union,
// the product constructions (length-matching "&&", the non-length-matching
// "&" through padding with TRUE loops, fusion ":"), concatenation, the
// repetitions, reversal, complement through the subset construction, and
// the containment and equivalence tests built on them. Successor labels of
// the products come either from intersecting the operands' labels pairwise
// or from enumerating the letters of the variables involved; the options'
// algorithm type picks one, or lets the size of the alphabet decide.
#include <cmath>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/AutomatonInt.h"

// ---- shared steps ----

ErrorMgr* automata_errors(const AutomataOptions* o) {
  return PellumEnv_get<ErrorMgr>(o->environment(), ENV_ERROR_MANAGER);
}

// With keep_type, one nondeterministic operand makes the result nondeterministic, and is_complete
// keeps the value it got from Automaton_new_from_options. Without it the type is left alone, and
// the result counts as complete only if both operands do.
void automata_set_result_type(const AutomataOptions* options, Automaton* r, const Automaton* a, const Automaton* b) {
  if (options->keep_type) {
    r->type = (a->type == AUTOMATA_NONDETERMINISTIC || b->type == AUTOMATA_NONDETERMINISTIC)
                  ? AUTOMATA_NONDETERMINISTIC
                  : AUTOMATA_DETERMINISTIC;
  } else {
    r->is_complete = a->is_complete && b->is_complete;
  }
}

// Call this once all transitions of loc are in place, because its type and its completion depend
// on them. With keep_type, r can only move from deterministic to nondeterministic here, so a later
// deterministic location does not undo the effect of an earlier one.
void automata_location_bookkeeping(const AutomataOptions* options, Automaton* r, AutomataLoc* loc) {
  if (options->keep_type) {
    if (AutomataLoc_compute_type(loc) == AUTOMATA_NONDETERMINISTIC && r->type == AUTOMATA_DETERMINISTIC) {
      r->type = AUTOMATA_NONDETERMINISTIC;
    }
  } else {
    r->type = AUTOMATA_UNKNOWN_TYPE;
    loc->type = AUTOMATA_UNKNOWN_TYPE;
  }
  Automaton_complete_location(r, options, loc);
}

[[noreturn]] void automata_report_unknown(const AutomataOptions* options, const char* what, int value) {
  ErrorMgr_internal_error(automata_errors(options), "%s: %d ", what, value);
}

AutomataAlgorithmChooser::~AutomataAlgorithmChooser() {
  Set_release(recorded_support);
  Set_release(support);
}

namespace {
Set* copy_union(Set* into, const Set* more) { return Set_union(into, more); }
// Takes over support and releases that of the previous choice, so a caller has to finish with
// c->support before choosing again. The heuristic compares the number of letters, 2 to the size of
// the support, with bound: for a bound of 9, three variables give 8 and the letters are
// enumerated, while four give 16 and the labels are combined pairwise.
int choose(AutomataAlgorithmChooser* c, const AutomataOptions* options, Set* support, double bound) {
  Set_release(c->support);
  c->support = support;
  if (options->algorithm_type != AUTOMATA_ALG_HEURISTIC) return options->algorithm_type;
  return std::pow(2.0, Set_get_size(c->support)) > bound ? AUTOMATA_ALG_TRANSITIONS : AUTOMATA_ALG_ALPHABET;
}
// A recorded location with 2 transitions gives (2+1)*(2+1) = 9.
double recorded_bound(const AutomataAlgorithmChooser* c) {
  return static_cast<double>(c->recorded_count + 1) * (c->recorded_count + 1);
}
// Goes by the support and not by the recorded flag: a recorded location whose labels involve no
// variables falls back to the caller's own bound.
bool has_recorded(const AutomataAlgorithmChooser* c) { return !Set_is_empty(c->recorded_support); }
}  // namespace

// The other algorithm types return before a support is built, so c->support is meaningful only
// after the answer AUTOMATA_ALG_ALPHABET. With nothing recorded the bound is the square of the
// joint transition count, so 2 and 1 transitions give 9.
int AutomataAlgorithmChooser_choose_product(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                            AutomataLoc* x, AutomataLoc* y) {
  const int t = options->algorithm_type;
  if (t != AUTOMATA_ALG_ALPHABET && t != AUTOMATA_ALG_HEURISTIC) return t;
  Set* s = Set_copy(AutomataLoc_get_support(x));
  s = copy_union(s, AutomataLoc_get_support(y));  // y may be x: its support is recomputed
  s = copy_union(s, c->recorded_support);
  const double n = x->num_transitions + y->num_transitions;
  return choose(c, options, s, has_recorded(c) ? recorded_bound(c) : n * n);
}

// Weighs one transition of the first operand against the recorded location. If that location has a
// single transition labelled y, the bound is 4: a label over x gives 2^2 = 4 letters, which is not
// more, so they are enumerated; a label over x and z gives 8 and picks label intersection.
int AutomataAlgorithmChooser_choose_fusion(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                           const AutomataLabel* g) {
  const int t = options->algorithm_type;
  if (t != AUTOMATA_ALG_ALPHABET && t != AUTOMATA_ALG_HEURISTIC) return t;
  Set* s = copy_union(g->get_support(), c->recorded_support);
  return choose(c, options, s, has_recorded(c) ? recorded_bound(c) : 1.0);
}

// Supports and transition counts are gathered over all members. Two locations with 2 and 3
// transitions give n = 5 and a bound of 25, so four variables (16 letters) are enumerated and five
// (32 letters) are not.
int AutomataAlgorithmChooser_choose_set(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                        const AutomataLocSet* set) {
  const int t = options->algorithm_type;
  if (t != AUTOMATA_ALG_ALPHABET && t != AUTOMATA_ALG_HEURISTIC) return t;
  Set* s = Set_copy(c->recorded_support);
  double n = 0;
  for (NodeSeqIter it = AutomataLocSet_first(set); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    AutomataLoc* l = AutomataLocSet_get_loc(set, it);
    s = copy_union(s, AutomataLoc_get_support(l));
    n += l->num_transitions;
  }
  return choose(c, options, s, has_recorded(c) ? recorded_bound(c) : n * n);
}

// Keeps a copy of the support for later choices that all involve the same location. It does
// nothing for the algorithm types whose choice never reads the record.
void AutomataAlgorithmChooser_record(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                     AutomataLoc* loc) {
  const int t = options->algorithm_type;
  if (t != AUTOMATA_ALG_ALPHABET && t != AUTOMATA_ALG_HEURISTIC) return;
  c->recorded = true;
  Set_release(c->recorded_support);
  c->recorded_support = Set_copy(AutomataLoc_get_support(loc));
  c->recorded_count = loc->num_transitions;
}

namespace {

ExprMgr* exprs_of(const AutomataOptions* o) { return PellumEnv_get<ExprMgr>(o->environment(), ENV_EXPR_MANAGER); }

AutomataLabel* letter_label(const Automaton* r, const AutomataOptions* options, Node* letter) {
  return automata_create_label_from_expr(r->label_type, options->bdd_enc, letter);
}

template <class F> void for_each_member(const Set* s, F&& f) {
  for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) f(Set_get_member(s, it));
}

// Skips the call when the flag is already right, so repeated settings do not touch the list of
// final locations.
void set_final(Automaton* r, AutomataLoc* loc, bool final) {
  if (loc->final != final) Automaton_set_location_final(r, loc, final);
}

}  // namespace

// ---- union ----

Automaton* Automaton_union(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  // The result has an initial location of its own, and neither map ties an operand's initial
  // location to it. A run that returns to a's initial location therefore lands on a copy inside
  // a's part and cannot continue into b from there.
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(r);
  if (Automaton_get_initial_location(a)->final || Automaton_get_initial_location(b)->final) {
    Automaton_set_location_final(r, init, true);
  }
  automata_set_result_type(options, r, a, b);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLocMap* map = AutomataLocMap_create();
  Automaton_import_successors(r, a, map, 0, errmgr);
  // A second map keeps the two copies apart when a and b are the same automaton.
  AutomataLocMap* map_b = AutomataLocMap_create();
  Automaton_import_successors(r, b, map_b, 0, errmgr);
  AutomataLocMap_destroy(map);
  AutomataLocMap_destroy(map_b);
  // This has to wait until both imports are done, because init holds transitions from both
  // operands.
  automata_location_bookkeeping(options, r, init);
  return r;
}

// ---- length-matching intersection ----

namespace {

// State of one product construction: pairs gives the result location of each operand pair met so
// far, and work holds those still to be expanded. location_of enters a new pair in both at once,
// so it is expanded once however many transitions lead to it.
struct Product {
  const AutomataOptions* options;
  const Automaton* a;
  const Automaton* b;
  Automaton* r;
  AutomataLocPairMap* pairs;
  LinkedStack* work;

  AutomataLoc* location_of(AutomataLoc* x, AutomataLoc* y) {
    // Once either operand is in its sink the joint run cannot accept, so all such pairs share one
    // sink, which is made on first need and not stacked. An operand without a sink has a null
    // pointer here, which matches no location.
    if (x == a->sink || y == b->sink) {
      if (r->sink == nullptr) {
        r->sink = Automaton_create_sink(r, options);
        r->add_location(r->sink);
      }
      return r->sink;
    }
    auto* p = static_cast<AutomataLoc*>(AutomataLocPairMap_find(pairs, x, y));
    if (p != nullptr) return p;
    p = AutomataLoc_create(r->label_type, r->memoize_support);
    // Both operands have to accept the word. The flag is set before add_location so that the
    // location is also listed as final.
    p->final = x->final && y->final;
    r->add_location(p);
    AutomataLocPairMap_insert(pairs, x, y, p);
    LinkedStack_push(work, AutomataLocTriple_create(x, y, p));
    return p;
  }
};

}  // namespace

Automaton* Automaton_intersection(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  Automaton* r = Automaton_new_from_options(options);
  automata_set_result_type(options, r, a, b);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ib = Automaton_get_initial_location(b);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final && ib->final) Automaton_set_location_final(r, ir, true);
  ErrorMgr* errmgr = automata_errors(options);
  Product prod{options, a, b, r, AutomataLocPairMap_create(options->environment()), LinkedStack_create()};
  // The starting pair is entered by hand, so a run that comes back to it reuses ir.
  AutomataLocPairMap_insert(prod.pairs, ia, ib, ir);
  LinkedStack_push(prod.work, AutomataLocTriple_create(ia, ib, ir));
  while (!LinkedStack_is_empty(prod.work)) {
    auto* triple = static_cast<AutomataLocTriple*>(LinkedStack_pop(prod.work));
    AutomataLoc* c = triple->first;
    AutomataLoc* d = triple->second;
    AutomataLoc* here = triple->product;
    AutomataLocTriple_destroy(triple);
    // If one side cannot move there is no common successor. The location still reaches the
    // bookkeeping below, which completes it when the options ask for that.
    if (c->num_transitions > 0 && d->num_transitions > 0) {
      AutomataAlgorithmChooser chooser;
      const int alg = AutomataAlgorithmChooser_choose_product(&chooser, options, c, d);
      if (alg == AUTOMATA_ALG_TRANSITIONS) {
        // Keyed by result location, so that transitions with the same destination become one. If c
        // goes by x to p and by !x to its sink, and d by y to q and by !y to its sink, then x&y
        // leads to (p, q), and the other three combinations are united into !x | !y toward the
        // shared sink.
        std::unordered_map<AutomataLoc*, AutomataTransition*> out;
        AutomataLoc_for_each_transition(c, [&](AutomataTransition* u) {
          AutomataLoc_for_each_transition(d, [&](AutomataTransition* w) {
            AutomataLabel* v = u->label->intersection(w->label);
            // Tested before location_of, so that a combination no letter satisfies does not create
            // a location.
            if (!v->is_sat()) {
              AutomataLabel_destroy(v);
              return;
            }
            AutomataLoc* p = prod.location_of(u->dest, w->dest);
            auto found = out.find(p);
            if (found != out.end()) {
              AutomataLabel* merged = found->second->label->union_with(v);
              AutomataLabel_destroy(found->second->label);
              AutomataLabel_destroy(v);
              found->second->label = merged;
            } else {
              out[p] = AutomataLoc_add_transition(here, p, v, errmgr);
            }
          });
        });
      } else if (alg == AUTOMATA_ALG_ALPHABET) {
        Set* letters = AutomataOptions_get_alphabet(options, chooser.support);
        // Every pair of transitions that the letter satisfies gives a transition labelled with
        // that letter alone. Since the letter satisfies both labels, no satisfiability test is
        // needed.
        for_each_member(letters, [&](Node* m) {
          AutomataLoc_for_each_transition(c, [&](AutomataTransition* u) {
            if (!u->label->is_model(m)) return;
            AutomataLoc_for_each_transition(d, [&](AutomataTransition* w) {
              if (!w->label->is_model(m)) return;
              AutomataLoc_add_transition(here, prod.location_of(u->dest, w->dest), letter_label(r, options, m),
                                         errmgr);
            });
          });
        });
        Set_release(letters);
      } else {
        automata_report_unknown(options, "Unknown type of algorithm", alg);
      }
    }
    automata_location_bookkeeping(options, r, here);
  }
  LinkedStack_destroy(prod.work);
  AutomataLocPairMap_destroy(prod.pairs);
  // The pairs were built forward from the start, and some may never reach a final one. The trim
  // returns a new automaton without them, so r can go.
  Automaton* result = Automaton_trim(options, r);
  Automaton_destroy(r);
  return result;
}

// ---- "&": a word of one whose prefix is a word of the other ----

Automaton* Automaton_and(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  // With the loop on TRUE appended, a_any accepts the words that have a prefix in a; intersecting
  // with b keeps those that are words of b, and the right half swaps the roles. For a = "x" and b
  // = "y y", the left half accepts x&y followed by y, and the right half is empty because a's word
  // has length 1 and those of b_any at least 2.
  Automaton* any = Automaton_create_label_loop(options, ExprMgr_true(exprs_of(options)));
  Automaton* a_any = Automaton_concatenation(options, a, any);
  Automaton* b_any = Automaton_concatenation(options, b, any);
  Automaton* left = Automaton_intersection(options, a_any, b);
  Automaton* right = Automaton_intersection(options, a, b_any);
  Automaton* both = Automaton_union(options, left, right);
  Automaton* result = Automaton_trim(options, both);
  for (Automaton* x : {any, a_any, b_any, left, right, both}) Automaton_destroy(x);
  return result;
}

// ---- concatenation ----

// a's part and b's part of the result are copied through separate maps, so
// that a concatenation of an automaton with itself copies it twice.
Automaton* Automaton_concatenation(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  // Walks a from its initial location and attaches b's initial transitions wherever a word of a
  // may end. For "x" followed by "y", the copy of a's end location becomes non-final and receives
  // the transition on y into b's part.
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ib = Automaton_get_initial_location(b);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final) Automaton_set_location_final(r, ir, true);
  automata_set_result_type(options, r, a, b);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLocMap* map_a = AutomataLocMap_create();
  AutomataLocMap* map_b = AutomataLocMap_create();
  AutomataLocMap_insert(map_a, ia, ir);
  // b's part has to exist before the walk, since the lookups in map_b below expect the successors
  // of ib to be there. Mode 1 leaves them unlinked, because they are reached from the ends of a's
  // words.
  Automaton_import_successors(r, b, map_b, 1, errmgr);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, ia);
  while (!LinkedStack_is_empty(work)) {
    auto* x = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* copy = AutomataLocMap_find(map_a, x);
    if (copy == r->sink) continue;
    if (!x->final) {
      set_final(r, copy, false);
      AutomataLoc_for_each_transition(
          x, [&](AutomataTransition* t) { Automaton_copy_transition(r, copy, a, t, map_a, work, errmgr); });
      continue;
    }
    // A word of a alone belongs to the result only if b accepts the empty word.
    set_final(r, copy, ib->final);
    AutomataLoc_for_each_transition(x, [&](AutomataTransition* t) {
      // A letter that leads from the end of a to the sink may start a word of b, so these
      // transitions are dropped and the bookkeeping fills the gaps that remain. For "x" followed
      // by "y", the end of a loses its TRUE transition to the sink, gains y, and is completed with
      // !y.
      if (options->keep_complete && t->dest == a->sink) return;
      Automaton_copy_transition(r, copy, a, t, map_a, work, errmgr);
    });
    AutomataLoc_for_each_transition(ib, [&](AutomataTransition* t) {
      AutomataLoc_add_transition(copy, AutomataLocMap_find(map_b, t->dest), t->label->copy_label(), errmgr);
    });
    automata_location_bookkeeping(options, r, copy);
  }
  LinkedStack_destroy(work);
  AutomataLocMap_destroy(map_a);
  AutomataLocMap_destroy(map_b);
  return r;
}

// ---- fusion ----

Automaton* Automaton_fusion(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  // The last letter of a is also the first letter of b, so b is entered by the transition into a
  // final location of a and not from that location. Fusing "x" with "y" gives the single letter
  // x&y. The final flags of ia and ib are not consulted, since an empty word has no letter to
  // share.
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ib = Automaton_get_initial_location(b);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  automata_set_result_type(options, r, a, b);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLocMap* map_a = AutomataLocMap_create();
  AutomataLocMap* map_b = AutomataLocMap_create();
  AutomataLocMap_insert(map_a, ia, ir);
  Automaton_import_successors(r, b, map_b, 1, errmgr);
  AutomataAlgorithmChooser chooser;
  // Recorded once, because every choice in the walk pairs a transition of a with this same
  // location.
  AutomataAlgorithmChooser_record(&chooser, options, ib);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, ia);
  while (!LinkedStack_is_empty(work)) {
    auto* x = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* copy = AutomataLocMap_find(map_a, x);
    if (copy == r->sink) continue;
    // A word has to end in b's part, so the copies of a's locations do not accept.
    set_final(r, copy, false);
    AutomataLoc_for_each_transition(x, [&](AutomataTransition* g) {
      Automaton_copy_transition(r, copy, a, g, map_a, work, errmgr);
      // The plain copy above serves words of a that continue. If g can also end one, further
      // transitions lead directly to the successors of ib.
      if (!g->dest->final) return;
      const int alg = AutomataAlgorithmChooser_choose_fusion(&chooser, options, g->label);
      if (alg == AUTOMATA_ALG_TRANSITIONS) {
        AutomataLoc_for_each_transition(ib, [&](AutomataTransition* o) {
          AutomataLabel* t = g->label->intersection(o->label);
          if (t->is_sat()) {
            AutomataLoc_add_transition(copy, AutomataLocMap_find(map_b, o->dest), t, errmgr);
          } else {
            AutomataLabel_destroy(t);
          }
        });
      } else if (alg == AUTOMATA_ALG_ALPHABET) {
        Set* letters = AutomataOptions_get_alphabet(options, chooser.support);
        for_each_member(letters, [&](Node* m) {
          if (!g->label->is_model(m)) return;
          AutomataLoc_for_each_transition(ib, [&](AutomataTransition* w) {
            if (!w->label->is_model(m)) return;
            AutomataLoc_add_transition(copy, AutomataLocMap_find(map_b, w->dest), letter_label(r, options, m), errmgr);
          });
        });
        Set_release(letters);
      } else {
        automata_report_unknown(options, "Unknown type of algorithm", alg);
      }
    });
    automata_location_bookkeeping(options, r, copy);
  }
  LinkedStack_destroy(work);
  AutomataLocMap_destroy(map_a);
  AutomataLocMap_destroy(map_b);
  // Copies of a's locations that can no longer enter b, such as the end location of "x" in the
  // example, are dead ends, and the trim removes them.
  Automaton* result = Automaton_trim(options, r);
  Automaton_destroy(r);
  return result;
}

// ---- repetitions ----

Automaton* Automaton_plus(const AutomataOptions* options, const Automaton* a) {
  // Copies a and, beside each transition into a final location, adds one with the same label back
  // to ir, where the next round begins. For "x" this gives x to the end location and x to ir,
  // which accepts x, x x and so on. One letter then has two destinations, hence the
  // nondeterministic types.
  Automaton* r = Automaton_new_from_options(options);
  r->type = a->type;
  r->is_complete = a->is_complete;
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final) Automaton_set_location_final(r, ir, true);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLocMap* map = AutomataLocMap_create();
  AutomataLocMap_insert(map, ia, ir);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, ia);
  while (!LinkedStack_is_empty(work)) {
    auto* x = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* copy = AutomataLocMap_find(map, x);
    AutomataLoc_for_each_transition(x, [&](AutomataTransition* g) {
      Automaton_copy_transition(r, copy, a, g, map, work, errmgr);
      if (!g->dest->final) return;
      AutomataLoc_add_transition(copy, ir, g->label->copy_label(), errmgr);
      r->type = AUTOMATA_NONDETERMINISTIC;
      copy->type = AUTOMATA_NONDETERMINISTIC;
    });
  }
  LinkedStack_destroy(work);
  AutomataLocMap_destroy(map);
  return r;
}

// The plus united with the empty word: a fresh final initial location, so
// that transitions back into the initial location of the plus do not make
// the words that end there accepted.
Automaton* Automaton_star(const AutomataOptions* options, const Automaton* a) {
  Automaton* plus = Automaton_plus(options, a);
  Automaton* empty_word = Automaton_new_from_options(options);
  // A single final location without transitions accepts the empty word and nothing else.
  Automaton_set_location_final(empty_word, Automaton_get_initial_location(empty_word), true);
  Automaton* r = Automaton_union(options, plus, empty_word);
  Automaton_destroy(plus);
  Automaton_destroy(empty_word);
  return r;
}

// count is the number of further copies: 2 gives a three times in a row. With 0 or less the result
// is the same object as a, so a caller must not destroy both.
Automaton* Automaton_repeat(const AutomataOptions* options, Automaton* a, int count) {
  Automaton* result = a;
  for (int i = 0; i < count; ++i) {
    Automaton* next = Automaton_concatenation(options, result, a);
    // Intermediate results are released, but the first one is a itself, which belongs to the
    // caller.
    if (result != a) Automaton_destroy(result);
    result = next;
  }
  return result;
}

// ---- reverse ----

// Every copied location but the copy of a's initial location is non-final
// (also when a's initial location is final and has incoming transitions);
// a's sink reaches no final location and is left out.
Automaton* Automaton_reverse(const AutomataOptions* options, const Automaton* a) {
  // Each transition from x to e becomes one from e's copy to x's copy. The operand may have
  // several final locations, so ir stands in for all of them: a transition into a final e is also
  // added from ir. If a reads x from ia to m and y from m to f, then ir goes by y to m's copy,
  // which goes by x to s.
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ia = Automaton_get_initial_location(a);
  AutomataLoc* ir = Automaton_get_initial_location(r);
  if (ia->final) Automaton_set_location_final(r, ir, true);
  AutomataLoc* s = r->new_location_from_options(options);
  s->final = true;
  r->add_location(s);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLocMap* map = AutomataLocMap_create();
  // The reversed word is complete when it arrives where a began, so ia is copied as the final
  // location s.
  AutomataLocMap_insert(map, ia, s);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, ia);
  while (!LinkedStack_is_empty(work)) {
    auto* x = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* c = AutomataLocMap_find(map, x);
    AutomataLoc_for_each_transition(x, [&](AutomataTransition* d) {
      AutomataLoc* e = d->dest;
      if (e == a->sink) return;
      AutomataLoc* ce = AutomataLocMap_find(map, e);
      // A location is stacked when its copy is made, so cycles in a do not expand it twice.
      if (ce == nullptr) {
        ce = AutomataLoc_create(r->label_type, r->memoize_support);
        r->add_location(ce);
        AutomataLocMap_insert(map, e, ce);
        LinkedStack_push(work, e);
      }
      AutomataLoc_add_transition(ce, c, d->label->copy_label(), errmgr);
      if (e->final) AutomataLoc_add_transition(ir, c, d->label->copy_label(), errmgr);
    });
  }
  LinkedStack_destroy(work);
  AutomataLocMap_destroy(map);
  // The copy of a final location may have no incoming transitions in r, as for f in the example;
  // Automaton_copy keeps only what ir reaches.
  Automaton* result = Automaton_copy(options, r);
  Automaton_destroy(r);
  return result;
}

// ---- complement and the tests ----

namespace {
// Every location reads every letter along exactly one transition. The type
// and completeness flags of an automaton are what its construction claimed
// (an automaton made complete by the options may still hold a location
// without transitions), so the complement checks them before relying on them.
bool is_deterministic_and_complete(const Automaton* a) {
  // Coverage alone is not enough, so each location's type is computed too: x to p together with
  // TRUE to q covers every letter but offers two runs for x. A location without transitions leaves
  // covered null and fails the test.
  bool ok = a->type == AUTOMATA_DETERMINISTIC && a->is_complete;
  AutomataLoc_for_each_in(a->locations, [&](AutomataLoc* l) {
    if (!ok) return;
    AutomataLabel* covered = nullptr;
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      AutomataLabel* u = covered == nullptr ? t->label->copy_label() : covered->union_with(t->label);
      AutomataLabel_destroy(covered);
      covered = u;
    });
    ok = covered != nullptr && covered->is_true() && AutomataLoc_compute_type(l) == AUTOMATA_DETERMINISTIC;
    AutomataLabel_destroy(covered);
  });
  return ok;
}
}  // namespace

// Swapping the final flags is right only if every word has exactly one run. With an accepting and
// a rejecting run the word would be accepted before and after the swap; with no run it would be
// rejected both times. Hence the determinization when the check fails; otherwise a plain copy is
// enough, and a keeps its flags either way.
Automaton* Automaton_complement(const AutomataOptions* options, const Automaton* a) {
  Automaton* d;
  if (!is_deterministic_and_complete(a)) {
    d = Automaton_determinize(options, a);
  } else {
    d = Automaton_new_from_options(options);
    AutomataLoc* ia = Automaton_get_initial_location(a);
    AutomataLoc* id = Automaton_get_initial_location(d);
    if (ia->final) Automaton_set_location_final(d, id, true);
    AutomataLocMap* map = AutomataLocMap_create();
    AutomataLocMap_insert(map, ia, id);
    Automaton_copy_reachable(d, map, a, ia, automata_errors(options));
    AutomataLocMap_destroy(map);
  }
  // The flags are flipped directly below, so the list of final locations is rebuilt from nothing.
  LinkedStack_clear(d->final_locations);
  AutomataLoc_for_each_in(d->locations, [&](AutomataLoc* l) {
    l->final = !l->final;
    if (l->final) LinkedStack_push(d->final_locations, l);
  });
  // The former sink now accepts every continuation. Product::location_of treats any pair with a
  // sink as dead, so a pointer left here would make Automaton_difference lose words.
  d->sink = nullptr;
  return d;
}

Automaton* Automaton_difference(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  Automaton* not_b = Automaton_complement(options, b);
  Automaton* r = Automaton_intersection(options, a, not_b);
  Automaton_destroy(not_b);
  return r;
}

// a is contained in b when no word of a lies outside b. Only b is complemented, so it is b that
// may need determinizing and, with that, the Boolean encoding.
bool Automaton_is_contained(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  Automaton* diff = Automaton_difference(options, a, b);
  const bool empty = Automaton_is_empty(options, diff);
  Automaton_destroy(diff);
  return empty;
}

// The second direction is tested only if the first holds; each operand is complemented in its
// turn.
bool Automaton_is_equivalent(const AutomataOptions* options, const Automaton* a, const Automaton* b) {
  return Automaton_is_contained(options, a, b) && Automaton_is_contained(options, b, a);
}

// ---- label automata ----

Automaton* Automaton_create_label_loop(const AutomataOptions* options, Node* expr) {
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(r);
  AutomataLabel* l = automata_create_label_from_expr(r->label_type, options->bdd_enc, expr);
  // An unsatisfiable expr leaves the location without a loop, and the automaton accepts just the
  // empty word.
  if (l->is_sat()) {
    AutomataLoc_add_transition(init, init, l, automata_errors(options));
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
  // No letter satisfies expr, so the initial location stays alone and non-final, and no word is
  // accepted.
  if (!l->is_sat()) {
    AutomataLabel_destroy(l);
    return r;
  }
  AutomataLoc* f = r->new_location_from_options(options);
  f->final = true;
  r->add_location(f);
  ErrorMgr* errmgr = automata_errors(options);
  AutomataLoc_add_transition(init, f, l, errmgr);
  // Completes the three locations directly. For x, init goes to the sink on !x, and f goes there
  // on TRUE because no second letter is accepted. If every letter satisfies expr, rest is
  // unsatisfiable and init needs no transition to the sink.
  if (options->keep_complete) {
    r->sink = Automaton_create_sink(r, options);
    r->add_location(r->sink);
    AutomataLabel* rest = l->complement();
    if (rest->is_sat()) {
      AutomataLoc_add_transition(init, r->sink, rest, errmgr);
    } else {
      AutomataLabel_destroy(rest);
    }
    AutomataLoc_add_transition(f, r->sink, letter_label(r, options, ExprMgr_true(exprs_of(options))), errmgr);
    for (AutomataLoc* x : {init, r->sink, f}) {
      x->complete = true;
      x->type = AUTOMATA_DETERMINISTIC;
    }
    r->is_complete = true;
  }
  // This holds with or without the sink: init splits the letters between l and its complement, and
  // f has at most one transition.
  r->type = AUTOMATA_DETERMINISTIC;
  return r;
}
