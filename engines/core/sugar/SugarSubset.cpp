// Subset constructions: the nondeterministic automaton of an alternating one
// on finite words (a node is a set of states that must all accept), the
// determinisation of the breakpoint automaton by label splitting, and the
// completion with an accepting sink. The complement is in SugarComplement.cpp.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "engines/core/sugar/SugarAutomaton.h"
#include "engines/core/sugar/SugarCover.h"

namespace {

bool contains(const SugarStates& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }

// The separator goes before each id, so the states 3 and 5 with "VERTEX:" and "-" give
// "VERTEX:-3-5", while state 35 gives "VERTEX:-35". Ids come in vector order, so callers sort by
// id first; otherwise one set could get two names and thus two nodes. An empty set gives the head
// alone.
std::string set_name(const char* head, const char* sep, const SugarStates& states) {
  std::string n = head;
  for (SugarState* s : states) n.append(sep).append(std::to_string(s->id));
  return n;
}

// Nodes of a subset construction, identified by their names.
struct SubsetNodes {
  // Not freed by this struct: both constructions return it to their caller as the result.
  SugarAutomaton* aut = SugarAutomaton_create();
  std::map<std::string, SugarState*> by_name;
  // The input states a node stands for, read back when the node is taken from the worklist and
  // expanded.
  std::unordered_map<SugarState*, SugarStates> sets;

  // The node of the name, or a new one (second: whether it is new).
  std::pair<SugarState*, bool> find_or_make(const std::string& name, const SugarStates& set) {
    // Neither acceptance nor queueing happens here. The flag lets the caller do both once per
    // node, which is enough because acceptance depends on the members alone.
    auto it = by_name.find(name);
    if (it != by_name.end()) return {it->second, false};
    SugarState* node = SugarAutomaton_new_state(aut);
    by_name.emplace(name, node);
    sets[node] = set;
    return {node, true};
  }
};

}  // namespace

// A step of a node picks one outgoing transition for each member state, conjoins the labels and
// unites the targets. The input automaton is not destroyed, but its initial conjunctions are
// sorted in place. The caller owns the result.
SugarAutomaton* SugarAutomaton_to_nondeterministic(SugarAutomaton* a) {
  SubsetNodes nodes;
  SugarAutomaton* n = nodes.aut;
  SugarStates work;
  for (SugarStates& q : a->initial) {
    SugarStates_sort_by_id(q);
    // Starts true, so an empty conjunction gives an accepting node.
    bool accepting = true;
    for (SugarState* s : q) accepting = accepting && SugarAutomaton_is_accepting(a, s);
    auto [node, made] = nodes.find_or_make(set_name("VERTEX:", "-", q), q);
    if (made) {
      work.push_back(node);
      if (accepting) n->accepting.push_back(node);
    }
    // Conjunctions such as {1, 2} and {2, 1} sort to the same node, which must be listed as
    // initial once.
    bool present = false;
    for (const SugarStates& k : n->initial) present = present || (!k.empty() && k.front() == node);
    if (!present) n->initial.push_back({node});
  }
  while (!work.empty()) {
    SugarState* node = work.back();
    work.pop_back();
    const SugarStates s = nodes.sets[node];
    // A member without moves blocks the whole conjunction, so the node stays without transitions.
    // The exit is also needed because the loop below runs its body at least once and would index
    // an empty row of outs.
    bool dead = false;
    for (SugarState* x : s) dead = dead || x->outgoing.empty();
    if (dead) continue;
    std::vector<std::vector<SugarTransition*>> outs;
    std::vector<int> limits;
    for (SugarState* x : s) {
      outs.emplace_back(x->outgoing.begin(), x->outgoing.end());
      limits.push_back(static_cast<int>(x->outgoing.size()));
    }
    // One digit per member, counting through all choices: members with 2 and 3 transitions give 6
    // combinations. For the empty set the body runs without any pick, the label becomes TRUE and
    // the target is the empty set again, so that node gets a TRUE loop.
    std::vector<int> counter(s.size(), 0);
    do {
      SugarLabel label;
      SugarStates targets;
      bool all_accepting = true;
      for (size_t i = 0; i < s.size(); ++i) {
        SugarTransition* t = outs[i][static_cast<size_t>(counter[i])];
        label = SugarLabel_and(t->label, label);
        for (SugarState* x : t->targets) {
          // Two members may move to the same state; it is kept once so that the name of the target
          // set is unique.
          if (contains(targets, x)) continue;
          targets.push_back(x);
          all_accepting = all_accepting && SugarAutomaton_is_accepting(a, x);
        }
      }
      if (label.empty()) label = SugarLabel_true();
      // In a do-while loop, continue jumps to the condition, so the counter still advances past a
      // contradictory choice.
      if (SugarLabel_is_false(label)) continue;
      SugarStates_sort_by_id(targets);
      auto [target, made] = nodes.find_or_make(set_name("VERTEX:", "-", targets), targets);
      if (made) {
        work.push_back(target);
        if (all_accepting) n->accepting.push_back(target);
      }
      SugarAutomaton_add_transition(n, node, {target}, label, 1);
    } while (!Sugar_counter_increment(counter, limits));
  }
  SugarAutomaton_adopt_symbols(n, a);
  return n;
}

namespace {

// The states of a nondeterministic Buchi automaton from which an accepting
// state on a cycle can be reached: the others accept no infinite word, and
// a subset holding one of them must not count as accepting for it.
std::vector<SugarState*> live_states(SugarAutomaton* b) {
  // The search starts from the successors of `from`, not from `from` itself, so reaches(f, f)
  // holds only if f lies on a cycle of at least one step.
  auto reaches = [](SugarState* from, SugarState* to) {
    std::vector<SugarState*> stack;
    std::vector<SugarState*> seen;
    for (SugarTransition* t : from->outgoing) stack.insert(stack.end(), t->targets.begin(), t->targets.end());
    while (!stack.empty()) {
      SugarState* x = stack.back();
      stack.pop_back();
      if (x == to) return true;
      if (contains(seen, x)) continue;
      seen.push_back(x);
      for (SugarTransition* t : x->outgoing) stack.insert(stack.end(), t->targets.begin(), t->targets.end());
    }
    return false;
  };
  // Serves as result and worklist at once: the second loop goes by index because it appends
  // predecessors while it scans.
  std::vector<SugarState*> live;
  for (SugarState* f : b->accepting)
    if (!contains(live, f) && reaches(f, f)) live.push_back(f);
  // Backwards from the accepting cycles.
  for (size_t i = 0; i < live.size(); ++i)
    for (SugarTransition* t : live[i]->incoming)
      if (!contains(live, t->source)) live.push_back(t->source);
  return live;
}

}  // namespace

// Splits the letters by which transitions they enable. For labels p and q the classes are p & q
// with both, p & !q with the first, !p & q with the second and !p & !q with none. Classes may
// overlap, but a letter has the same enabled set in each class that holds it. Without transitions
// the result is one TRUE class with nothing enabled.
std::vector<SugarLetterClass> SugarLetter_cover(const std::vector<SugarTransition*>& transitions) {
  std::vector<SugarLetterClass> cover{{SugarLabel_true(), {}}};
  for (SugarTransition* t : transitions) {
    std::vector<SugarLetterClass> next;
    for (const SugarLetterClass& c : cover) {
      std::vector<SugarTransition*> with_t = c.enabled;
      with_t.push_back(t);
      next.push_back({SugarLabel_and(c.label, t->label), std::move(with_t)});
      // The complement of a conjunction is split by literal: for p & q it gives one class with !p
      // and one with !q, both without t.
      for (const SugarLiteral& lit : t->label)
        next.push_back({SugarLabel_and(c.label, {SugarLiteral{lit.name, 1 - lit.negated}}), c.enabled});
    }
    // Contradictory classes are dropped in every round, since each survivor is multiplied again by
    // the next transition.
    next.erase(std::remove_if(next.begin(), next.end(), [](const SugarLetterClass& c) { return SugarLabel_is_false(c.label); }),
               next.end());
    cover = std::move(next);
  }
  return cover;
}

SugarAutomaton* SugarAutomaton_determinize(SugarAutomaton* a) {
  SugarAutomaton* b = SugarAutomaton_to_buchi(a);
  // States without an accepting future go first (with the transitions into them).
  const std::vector<SugarState*> live = live_states(b);
  // A copy, because states are removed from b->states during the loop.
  const std::list<SugarState*> all = b->states;
  for (SugarState* s : all) {
    if (contains(live, s)) continue;
    bool initial = false;
    for (const SugarStates& k : b->initial) initial = initial || contains(k, s);
    // Initial states stay even when they are not live, since b->initial still points at them and
    // x0 is built from it.
    if (initial) continue;
    while (!s->incoming.empty()) SugarAutomaton_remove_transition(s->incoming.front());
    // The accepting list holds plain pointers, so the entry must go before the state does.
    b->accepting.erase(std::remove(b->accepting.begin(), b->accepting.end(), s), b->accepting.end());
    SugarAutomaton_remove_state(s);
  }
  SubsetNodes nodes;
  SugarAutomaton* d = nodes.aut;
  SugarStates x0;
  // Reads each initial entry as a single state, so the entries must not be empty.
  for (const SugarStates& k : b->initial) x0.push_back(k.front());
  SugarStates_sort_by_id(x0);
  // One accepting member is enough here, whereas the finite-word construction above needs all
  // members to accept.
  auto any_accepting = [b](const SugarStates& set) {
    for (SugarState* s : set)
      if (SugarAutomaton_is_accepting(b, s)) return true;
    return false;
  };
  SugarState* d0 = nodes.find_or_make(set_name("NODE", "_", x0), x0).first;
  d->initial.push_back({d0});
  if (any_accepting(x0)) d->accepting.push_back(d0);
  std::list<SugarState*> queue{d0};
  while (!queue.empty()) {
    SugarState* node = queue.front();
    queue.pop_front();
    const SugarStates x = nodes.sets[node];
    std::vector<SugarTransition*> transitions;
    for (SugarState* s : x) transitions.insert(transitions.end(), s->outgoing.begin(), s->outgoing.end());
    std::vector<std::pair<SugarLabel, SugarStates>> partition;
    for (SugarLetterClass& c : SugarLetter_cover(transitions)) {
      SugarStates ys;
      for (SugarTransition* t : c.enabled)
        if (!contains(ys, t->targets.front())) ys.push_back(t->targets.front());
      partition.emplace_back(std::move(c.label), std::move(ys));
    }
    for (auto& [l, ys] : partition) {
      // Letters without a successor get no transition, so the result can be partial;
      // SugarAutomaton_complete takes care of such states.
      if (ys.empty()) continue;
      SugarStates_sort_by_id(ys);
      auto [target, made] = nodes.find_or_make(set_name("NODE", "_", ys), ys);
      if (made) {
        queue.push_back(target);
        if (any_accepting(ys)) d->accepting.push_back(target);
      }
      SugarAutomaton_add_transition(d, node, {target}, l, 1);
    }
  }
  // Must come before b is destroyed, as the symbols are taken from it.
  SugarAutomaton_adopt_symbols(d, b);
  SugarAutomaton_destroy(b);
  return d;
}

// Changes d in place and returns the same pointer. Each call adds a new sink.
SugarAutomaton* SugarAutomaton_complete(SugarAutomaton* d) {
  // Copied before the sink exists, so the sink, which already has its TRUE loop, is not completed
  // itself.
  const std::list<SugarState*> states = d->states;
  SugarState* sink = SugarAutomaton_new_state(d);
  SugarAutomaton_add_true_loop(d, sink);
  for (SugarState* s : states) SugarAutomaton_complete_state(d, s, sink);
  d->accepting.push_back(sink);
  return d;
}
