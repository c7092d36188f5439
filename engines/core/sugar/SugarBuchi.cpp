// Breakpoint conversion of an alternating automaton into a nondeterministic
// Buchi automaton. A node is a set of states with the part that still owes a
// visit to an accepting state; a node that owes nothing is accepting and its
// successors start owing afresh. Transient states (non-accepting, on no
// cycle) never owe. The simulation pairs drop states that others subsume,
// and transitions that an existing one subsumes are not kept.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

// Builds the Buchi automaton by exploring sets of states from the initial ones. Each node taken
// from a work stack is expanded by picking one outgoing transition per member state, and each
// combination becomes a labelled edge to a found or newly made node unless an existing edge covers
// it. A new edge can in turn displace weaker ones, and nodes that lose their last incoming edge
// are deleted. The name map, the node data, the work stack and the accepting list therefore have
// to change together.
bool contains(const SugarStates& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }

// An accepting node has an empty second, but the reverse does not hold: a node whose states all
// owe has an empty second too. Acceptance is recorded in the result automaton's accepting list.
struct Node {
  SugarStates first;   // owing set, or every state of an accepting node
  SugarStates second;  // the other states; empty for an accepting node
  std::string name;
};

// The name is the identity of a node, so both sets must be sorted by id first. Owing {1, 3} with
// rest {2} gives NODE_1_3_|_2; the bar keeps owing {2} apart from resting {2}.
std::string node_name(const SugarStates& owing, const SugarStates& rest) {
  std::string n = "NODE";
  for (SugarState* s : owing) n.append("_").append(std::to_string(s->id));
  n += "_|";
  for (SugarState* s : rest) n.append("_").append(std::to_string(s->id));
  return n;
}

class Converter {
 public:
  explicit Converter(SugarAutomaton* a) : a_(a), n_(SugarAutomaton_create()) {}

  SugarAutomaton* run() {
    pairs_ = SugarAutomaton_simulation_pairs(a_);
    const SugarSccClasses classes = SugarAutomaton_classify_sccs(a_);
    for (SugarState* s : classes.weak_accepting)
      if (!SugarAutomaton_is_accepting(a_, s)) transient_.push_back(s);
    // Each initial set is a conjunction of states and becomes one node; the alternatives between
    // sets become alternative initial nodes.
    for (const SugarStates& q : a_->initial) {
      SugarStates o, r;
      for (SugarState* s : q) (owes_nothing(s) ? r : o).push_back(s);
      SugarStates_sort_by_id(o);
      SugarStates_sort_by_id(r);
      SugarState* node = make_node(o, r);
      n_->initial.push_back({node});
    }
    while (!work_.empty()) {
      SugarState* node = work_.back();
      work_.pop_back();
      expand(node);
    }
    SugarAutomaton_adopt_symbols(n_, a_);
    return n_;
  }

 private:
  bool owes_nothing(SugarState* s) const { return SugarAutomaton_is_accepting(a_, s) || contains(transient_, s); }
  // The order matters: a pair (x, y) means that x can be dropped where y is kept, not the other
  // way round.
  bool in_pairs(const SugarState* x, const SugarState* y) const {
    for (const SugarStatePair& p : pairs_)
      if (p.first == x && p.second == y) return true;
    return false;
  }
  // Every state y of ys has a state z of zs with (y, z) a pair.
  bool all_simulated(const SugarStates& ys, const SugarStates& zs) const {
    // An empty ys passes at once, which is why choice checks that the owing set is not empty
    // before relying on this.
    for (SugarState* y : ys) {
      bool found = false;
      for (SugarState* z : zs) found = found || in_pairs(y, z);
      if (!found) return false;
    }
    return true;
  }
  static bool subset(const SugarStates& x, const SugarStates& y) {
    for (SugarState* s : x)
      if (!contains(y, s)) return false;
    return true;
  }

  SugarState* make_node(const SugarStates& o, const SugarStates& r) {
    SugarState* node = SugarAutomaton_new_state(n_);
    Node info;
    info.name = node_name(o, r);
    if (!o.empty()) {
      info.first = o;
      info.second = r;
    } else {
      // With nothing owing, the states go into first, so choice treats each source as owed and a
      // new round of owing begins.
      info.first = r;
      n_->accepting.push_back(node);
    }
    by_name_.emplace(info.name, node);
    nodes_[node] = std::move(info);
    work_.push_back(node);
    return node;
  }

  void expand(SugarState* n) {
    const Node& info = nodes_[n];
    // Copied because choice can add and remove nodes while these sets are still in use.
    const SugarStates first = info.first;
    SugarStates s = info.first;
    for (SugarState* x : info.second)
      if (!contains(s, x)) s.push_back(x);
    // The member states have to move together, so a single one without a transition leaves the
    // node without successors.
    for (SugarState* x : s)
      if (x->outgoing.empty()) return;
    std::vector<std::vector<SugarTransition*>> outs;
    std::vector<int> limits;
    for (SugarState* x : s) {
      outs.emplace_back(x->outgoing.begin(), x->outgoing.end());
      limits.push_back(static_cast<int>(x->outgoing.size()));
    }
    // The counter picks one transition per state: states with 2 and 3 transitions lead to 6 calls
    // of choice.
    std::vector<int> counter(s.size(), 0);
    do {
      choice(n, first, s, outs, counter);
    } while (!Sugar_counter_increment(counter, limits));
  }

  void choice(SugarState* n, const SugarStates& first, const SugarStates& s,
              const std::vector<std::vector<SugarTransition*>>& outs, const std::vector<int>& counter) {
    SugarLabel l;
    for (size_t i = 0; i < s.size(); ++i) {
      const SugarLabel& li = outs[i][static_cast<size_t>(counter[i])]->label;
      l.insert(l.end(), li.begin(), li.end());
    }
    if (!SugarLabel_normalise(l)) return;
    SugarStates o, r;
    for (size_t i = 0; i < s.size(); ++i) {
      SugarTransition* t = outs[i][static_cast<size_t>(counter[i])];
      // Only targets of owing sources can go on owing. Take first {1} and second {2}, with 1 going
      // to 3 and 4, 2 going to 3, and 4 accepting: o becomes {3} and r {4, 3}. The later pass
      // drops 3 from r, leaving owing {3} and rest {4}.
      const bool owed = contains(first, t->source);
      for (SugarState* x : t->targets) {
        if (owed && !owes_nothing(x)) {
          if (!contains(o, x)) o.push_back(x);
        } else if (!contains(r, x)) {
          r.push_back(x);
        }
      }
    }
    // A state is dropped just for one that is still kept. If two states form pairs in both
    // directions, the first goes and the second stays, so they cannot remove each other.
    std::vector<bool> o_kept(o.size(), true);
    for (size_t j = 0; j < o.size(); ++j)
      for (size_t k = 0; k < o.size(); ++k)
        if (k != j && o_kept[k] && in_pairs(o[j], o[k])) {
          o_kept[j] = false;
          break;
        }
    SugarStates o2;
    for (size_t j = 0; j < o.size(); ++j)
      if (o_kept[j]) o2.push_back(o[j]);
    std::vector<bool> r_kept(r.size(), true);
    for (size_t i = 0; i < r.size(); ++i) {
      if (contains(o2, r[i])) {
        r_kept[i] = false;
        continue;
      }
      // Owing states take precedence: they can push out resting ones, but a resting state never
      // removes an owing one, as that would cancel a debt.
      for (SugarState* z : o2)
        if (in_pairs(r[i], z)) r_kept[i] = false;
      if (!r_kept[i]) continue;
      for (size_t k = 0; k < r.size(); ++k)
        if (k != i && r_kept[k] && in_pairs(r[i], r[k])) {
          r_kept[i] = false;
          break;
        }
    }
    SugarStates r2;
    for (size_t i = 0; i < r.size(); ++i)
      if (r_kept[i]) r2.push_back(r[i]);
    SugarStates_sort_by_id(o2);
    SugarStates_sort_by_id(r2);
    SugarStates all = o2;
    all.insert(all.end(), r2.begin(), r2.end());
    // Runs before the target is looked up or created, so a covered combination leaves no
    // unreachable node behind.
    for (SugarTransition* e : n->outgoing) {
      if (!weaker_label(e->label, l)) continue;
      const Node& m = nodes_[e->targets.front()];
      if (subset(m.first, o2) && !m.second.empty() && subset(m.second, all)) return;
      if (!m.first.empty() && all_simulated(m.first, o2) && all_simulated(m.second, all)) return;
    }
    const std::string name = node_name(o2, r2);
    auto found = by_name_.find(name);
    SugarState* k = found != by_name_.end() ? found->second : make_node(o2, r2);
    if (SugarAutomaton_add_transition(n_, n, {k}, l, 1) == nullptr) return;
    const Node& kn = nodes_[k];
    SugarStates kall = kn.first;
    kall.insert(kall.end(), kn.second.begin(), kn.second.end());
    // Gathered first and removed afterwards, because removing a transition changes the list being
    // walked. Edges to k itself are passed over, which protects the one just added.
    std::vector<SugarTransition*> collected;
    for (SugarTransition* e : n->outgoing) {
      if (e->targets.front() == k || !weaker_label(l, e->label)) continue;
      const Node& m = nodes_[e->targets.front()];
      SugarStates mall = m.first;
      mall.insert(mall.end(), m.second.begin(), m.second.end());
      if ((subset(kn.first, m.first) && !kn.second.empty() && subset(kn.second, mall)) ||
          (!kn.first.empty() && all_simulated(kn.first, m.first) && all_simulated(kn.second, mall)))
        collected.push_back(e);
    }
    for (SugarTransition* e : collected) {
      SugarState* m = e->targets.front();
      SugarAutomaton_remove_transition(e);
      // A node that lost its last incoming edge is unreachable unless it is initial. All
      // references to it go before the state itself, and the name entry goes before the node data
      // that supplies its key.
      if (!m->incoming.empty() || is_initial(m)) continue;
      auto w = std::find(work_.begin(), work_.end(), m);
      if (w != work_.end()) work_.erase(w);
      by_name_.erase(nodes_[m].name);
      nodes_.erase(m);
      n_->accepting.erase(std::remove(n_->accepting.begin(), n_->accepting.end(), m), n_->accepting.end());
      SugarAutomaton_remove_state(m);
    }
  }

  // `weak` has no more literals than `strong` and is TRUE or has all its
  // literals in `strong` (both sorted).
  static bool weaker_label(const SugarLabel& weak, const SugarLabel& strong) {
    if (weak.size() > strong.size()) return false;
    if (SugarLabel_is_true(weak)) return true;
    // One pass over both sorted labels. For weak {b} and strong {a, b}, j skips a and matches b; a
    // nameless literal in strong ends the search without a match.
    size_t j = 0;
    for (const SugarLiteral& l : weak) {
      while (j < strong.size() && strong[j].name != nullptr && SugarLiteral_compare(strong[j], l) < 0) ++j;
      if (j == strong.size() || strong[j].name == nullptr || !SugarLiteral_same(strong[j], l)) return false;
      ++j;
    }
    return true;
  }

  bool is_initial(const SugarState* m) const {
    for (const SugarStates& k : n_->initial)
      if (contains(k, m)) return true;
    return false;
  }

  SugarAutomaton* a_;
  // Created in the constructor and handed to the caller by run; the converter does not destroy it.
  SugarAutomaton* n_;
  std::list<SugarStatePair> pairs_;
  SugarStates transient_;
  // Nodes made but not yet expanded, taken from the back. A deleted node has to leave this list as
  // well.
  SugarStates work_;
  std::map<std::string, SugarState*> by_name_;
  std::unordered_map<SugarState*, Node> nodes_;
};

}  // namespace

// The input automaton is not destroyed here; the caller ends up owning both.
SugarAutomaton* SugarAutomaton_to_buchi(SugarAutomaton* a) { return Converter(a).run(); }
