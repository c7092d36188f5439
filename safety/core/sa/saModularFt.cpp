// The structure road of the BDD fault-tree engine (see saModularFt.h).
#include "safety/core/sa/saModularFt.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "dd/dd.h"
#include "safety/core/sa/saCutFamily.h"
#include "safety/core/sa/saGateCutSets.h"
#include "safety/core/sa/saGateGraph.h"
#include "safety/core/sa/saGateProbability.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/saTiedBits.h"

namespace {

// The event's expression as a gate graph over DD indices of boolean
// state and frozen variables, its negations pushed down to the events (an
// event of a negated bit carries kNegative); none when some part is not a
// NOT, AND, OR or at-least-k gate, a constant, a define of the main module
// or such a variable.
constexpr unsigned kNegative = 1u << 31;

class EventReader {
 public:
  EventReader(SymbTable* st, BddEnc* enc) : st_(st), enc_(enc) {}

  std::optional<int> read(Node* e) {
    const int id = gate(e, false);
    if (failed_) return std::nullopt;
    return id;
  }
  SaGateGraph& graph() { return graph_; }
  // Some event is read negated.
  bool negations() const { return negations_; }

 private:
  int fail() {
    failed_ = true;
    return 0;
  }

  int gate(Node* e, bool negated) {
    if (failed_ || e == nullptr) return fail();
    std::unordered_map<Node*, int>& made = made_[negated ? 1 : 0];
    if (auto it = made.find(e); it != made.end()) return it->second;
    const int id = make(e, negated);
    made.emplace(e, id);
    return id;
  }

  int make(Node* e, bool negated) {
    const int t = node_get_type(e);
    switch (t) {
      case TRUEEXP: return graph_.add_constant(!negated);
      case FALSEEXP: return graph_.add_constant(negated);
      case NOT: return gate(node_get_left(e), !negated);
      case AND:
      case OR: {
        std::vector<int> inputs;
        std::vector<Node*> stack{e};  // the chain of the same operator
        while (!stack.empty() && !failed_) {
          Node* n = stack.back();
          stack.pop_back();
          if (node_get_type(n) == t) {
            stack.push_back(node_get_right(n));
            stack.push_back(node_get_left(n));
          } else {
            inputs.push_back(gate(n, negated));
          }
        }
        if (failed_) return 0;
        return graph_.add_gate((t == AND) != negated ? SaGateKind::kAnd : SaGateKind::kOr, std::move(inputs));
      }
      case GE:
      case GT:
      case LE:
      case LT: {
        // count(...) >= k, > k, and k <= count(...), k < count(...); not
        // at least k of n is at least n - k + 1 of their negations.
        Node* l = node_get_left(e);
        Node* r = node_get_right(e);
        const bool count_left = (t == GE || t == GT);
        Node* count = count_left ? l : r;
        Node* number = count_left ? r : l;
        if (count == nullptr || number == nullptr || node_get_type(count) != COUNT || node_get_type(number) != NUMBER)
          return fail();
        const int k = node_get_int(number) + (t == GT || t == LT ? 1 : 0);
        std::vector<int> inputs;
        for (Node* it = node_get_left(count); it != nullptr && !failed_; it = node_get_right(it))
          inputs.push_back(gate(node_get_left(it), negated));
        if (failed_) return 0;
        const int n = static_cast<int>(inputs.size());
        return graph_.add_gate(SaGateKind::kAtLeast, std::move(inputs), negated ? n - k + 1 : k);
      }
      case ATOM:
      case DOT: {
        Node* name = e;
        if (t == ATOM || node_get_left(e) != nullptr) {
          SymbLookup* lookup = SymbTable_resolve_symbol(st_, e, nullptr);
          if (SymbLookup_is_error(lookup) || SymbLookup_is_parameter(lookup)) return fail();
          name = SymbLookup_get_resolved_name(lookup);
          if (name == nullptr) return fail();
        }
        const SymbTableEntry entry = SymbTable_get_entry(st_, name);
        if (entry.is_var()) {
          if (!SymbTable_is_symbol_state_frozen_var(st_, name) || !SymbTable_is_var_bool(st_, name)) return fail();
          const int index = BddEnc_get_var_index(enc_, name);
          if (index < 0 || (static_cast<unsigned>(index) & kNegative) != 0) return fail();
          negations_ = negations_ || negated;
          return graph_.add_event(static_cast<unsigned>(index) | (negated ? kNegative : 0));
        }
        if (entry.is_define() && entry.context == nullptr && entry.body != nullptr) return gate(entry.body, negated);
        return fail();
      }
      default: return fail();
    }
  }

  SymbTable* st_;
  BddEnc* enc_;
  SaGateGraph graph_;
  std::unordered_map<Node*, int> made_[2];  // by the polarity the node is read in
  bool failed_ = false;
  bool negations_ = false;
};

// Allocations that fail throw, for as long as it lives, instead of ending
// the process: the probability's roads then drop what they made.
class ThrowingAllocation {
 public:
  ThrowingAllocation() : saved_(std::set_new_handler(nullptr)) {}
  ~ThrowingAllocation() { std::set_new_handler(saved_); }
  ThrowingAllocation(const ThrowingAllocation&) = delete;
  ThrowingAllocation& operator=(const ThrowingAllocation&) = delete;

 private:
  std::new_handler saved_;
};

// On its way out, gives the heap's free pages back to the system: the
// roads may have filled and freed a gigabyte or more of small blocks that
// the heap would keep, scattered, after the command.
class HeapGivenBack {
 public:
  HeapGivenBack() = default;
  ~HeapGivenBack() { malloc_trim(0); }
  HeapGivenBack(const HeapGivenBack&) = delete;
  HeapGivenBack& operator=(const HeapGivenBack&) = delete;
};

// The probability of the event's gates by expansion and by diagrams in
// turns, each try allowed four times the work of the last: on one tree the
// expansion is far the cheaper (few events shared by many gates), on
// another the diagrams are (many events shared by few), and neither can
// tell beforehand. Each goes on from where its last try stopped. A gate of
// the expansion costs about as much as fifty look-ups of the diagrams'
// computed table (a try of the diagrams stopped inside an operation does
// that operation again in the next). The first try of the expansion makes
// some eight gates per gate of the graph: most trees need no more. The
// expansion's tries end when its gates fill their share of memory (or
// memory runs out), and what it made is dropped; the diagrams' last try is
// bounded by their live nodes only. None when that bound is passed.
std::optional<SaChance> turns_of_roads(DDMgr* dd, const SaGateGraph& g, int top,
                                       const std::unordered_map<unsigned, double>& p, const SaModularOptions& options,
                                       const std::function<void()>& poll) {
  const std::size_t most = options.most_diagram_nodes;
  // The diagrams' manager is made when they first run: most trees need
  // the expansion alone.
  std::optional<SaGateDiagrams> made;
  auto diagrams = [&]() -> SaGateDiagrams& {
    if (!made) made.emplace(dd, g, top, p, poll);
    return *made;
  };
  if (!options.expand) return diagrams().run(0, most);
  {
    SaGateExpansion expansion(g, top, p, poll);
    const std::size_t last = std::max(19 * g.size() + 10000, expansion.gates_within(options.most_expansion_bytes));
    for (std::size_t budget = 8 * g.size() + 4000;; budget = std::min(last, 4 * budget)) {
      if (const std::optional<SaChance> c = expansion.run(budget)) return c;
      if (budget >= last || expansion.out_of_memory()) break;
      if (const std::optional<SaChance> c = diagrams().run(50 * budget, most)) return c;
    }
  }
  return diagrams().run(0, most);
}

// The same, memory running out anywhere in the roads giving none.
std::optional<SaChance> gate_chance(DDMgr* dd, const SaGateGraph& g, int top,
                                    const std::unordered_map<unsigned, double>& p, const SaModularOptions& options,
                                    const std::function<void()>& poll) {
  const HeapGivenBack given_back;
  const ThrowingAllocation throwing;
  try {
    return turns_of_roads(dd, g, top, p, options, poll);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// A gate graph of the sets of a family over the manager's levels: a node
// is the OR of its lo sets and of its level's bit ANDed with its hi sets.
int family_gates(const SaCutFamilies& families, SaCutFamilies::Id z, const dd::Manager& m, SaGateGraph* g,
                 std::unordered_map<SaCutFamilies::Id, int>* made) {
  if (auto it = made->find(z); it != made->end()) return it->second;
  int id = 0;
  if (z == SaCutFamilies::kEmpty || z == SaCutFamilies::kBase) {
    id = g->add_constant(z == SaCutFamilies::kBase);
  } else {
    const int hi = family_gates(families, families.hi(z), m, g, made);
    const int lo = family_gates(families, families.lo(z), m, g, made);
    const int bit = g->add_event(static_cast<unsigned>(m.invperm(families.level(z))));
    id = g->add_gate(SaGateKind::kOr, {g->add_gate(SaGateKind::kAnd, {bit, hi}), lo});
  }
  made->emplace(z, id);
  return id;
}

// The fewest bits outside `negated` among the sets of a family: a set S of
// the minimal failure sets gives the configurations with S failed and
// every bit read negated outside S working, under which the event holds.
int fewest_outside(const SaCutFamilies& families, SaCutFamilies::Id z, const dd::Manager& m,
                   const std::unordered_set<unsigned>& negated, std::unordered_map<SaCutFamilies::Id, int>* made) {
  if (z == SaCutFamilies::kBase) return 0;
  if (auto it = made->find(z); it != made->end()) return it->second;
  const unsigned bit = static_cast<unsigned>(m.invperm(families.level(z)));
  const int with = fewest_outside(families, families.hi(z), m, negated, made) + (negated.count(bit) != 0 ? 0 : 1);
  const int r = families.lo(z) == SaCutFamilies::kEmpty
                    ? with
                    : std::min(with, fewest_outside(families, families.lo(z), m, negated, made));
  made->emplace(z, r);
  return r;
}

// The answer for an event that reads some failure bits negated (`simple`
// with the bits read only negated taken as 0, `both_ways` when some bits
// are read both ways and keep their negations): the minimal failure sets,
// the probability that one of them happens, and a lower bound of the
// failure configurations under which the event holds, enough to tell
// that the plain road would not list them; none when the bound is below
// that or there is no cut set.
std::optional<SaModularAnswer> negated_event_answer(PellumEnv* env, DDMgr* dd, const SaGateGraph& simple, int top,
                                                    bool both_ways, const std::unordered_set<unsigned>& negated,
                                                    const std::vector<unsigned>& bits, SaTask* task,
                                                    const SaModularOptions& options,
                                                    const std::function<void()>& poll) {
  const dd::Manager& m = *DDMgr_get_dd_manager(dd);
  SaCutFamilies families(poll);
  const SaCutFamilies::Id family = both_ways ? sa_literal_cut_sets(dd, simple, top, kNegative, &families)
                                             : sa_gate_cut_sets(dd, simple, top, &families);
  if (family == SaCutFamilies::kEmpty) return std::nullopt;
  std::unordered_map<SaCutFamilies::Id, int> fewest;
  const int free_bits = static_cast<int>(bits.size()) - static_cast<int>(negated.size()) -
                        fewest_outside(families, family, m, negated, &fewest);
  const double configurations = std::ldexp(1.0, free_bits);
  if (!(configurations >= options.fewest_configurations)) return std::nullopt;
  // The probability of the union of the cut sets: of the event with the
  // bits read only negated at 0 when no bit is read both ways, else of the
  // gates of the family.
  SaGateGraph of_family;
  int family_top = top;
  const SaGateGraph* gates = &simple;
  if (both_ways) {
    SaGateGraph raw;
    std::unordered_map<SaCutFamilies::Id, int> made;
    const int raw_top = family_gates(families, family, m, &raw, &made);
    of_family = raw.simplified(raw_top, &family_top);
    gates = &of_family;
  }
  SaModularAnswer answer;
  if ((*gates)[family_top].kind == SaGateKind::kTrue) {
    answer.probability = 1;
  } else {
    std::vector<unsigned> event_bits;
    for (std::size_t i = 0; i < gates->size(); ++i)
      if ((*gates)[static_cast<int>(i)].kind == SaGateKind::kEvent)
        event_bits.push_back((*gates)[static_cast<int>(i)].bit);
    const std::vector<double> probabilities = sa_failure_bit_probabilities(env, task, event_bits);
    std::unordered_map<unsigned, double> p;
    for (std::size_t i = 0; i < event_bits.size(); ++i) p.emplace(event_bits[i], probabilities[i]);
    const std::optional<SaChance> found = gate_chance(dd, *gates, family_top, p, options, poll);
    if (!found) {
      SaModularAnswer none;
      none.too_large = true;
      return none;
    }
    answer.probability = found->p;
  }
  answer.cut_sets = sa_family_diagram(dd, families, family, bits);
  answer.configurations = configurations;
  return answer;
}

}  // namespace

std::optional<SaModularAnswer> sa_modular_fault_tree(PellumEnv* env, BddEnc* enc, Node* event, bdd_ptr machine,
                                                     bdd_ptr failure_cube, bdd_ptr non_failure_cube, SaTask* task,
                                                     const SaModularOptions& options) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  EventReader reader(BaseEnc_get_symb_table(enc), enc);
  const std::optional<int> read = reader.read(event);
  if (!read || (!options.negations && reader.negations())) return std::nullopt;
  SaGateGraph& graph = reader.graph();
  // Every failure configuration must be reachable, and every bit the event
  // reads a failure bit or tied to one.
  if (BddHandle(dd, bdd_forsome(dd, machine, non_failure_cube)).get() != m.one()) return std::nullopt;
  std::vector<unsigned> leaves;
  for (std::size_t i = 0; i < graph.size(); ++i)
    if (graph[static_cast<int>(i)].kind == SaGateKind::kEvent)
      leaves.push_back(graph[static_cast<int>(i)].bit & ~kNegative);
  std::sort(leaves.begin(), leaves.end());
  leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
  const BddHandle read_cube(dd, m.bdd_cube_from_indices(leaves));
  const auto ties = sa_tied_failure_bits(dd, read_cube.get(), machine, failure_cube);
  if (!ties) return std::nullopt;
  std::unordered_map<unsigned, unsigned> to_failure;
  for (const auto& [v, h] : *ties) to_failure.emplace(static_cast<unsigned>(v), static_cast<unsigned>(h));
  auto failure_bit = [&](unsigned bit) {
    auto it = to_failure.find(bit);
    return it == to_failure.end() ? bit : it->second;
  };
  // The failure bits read negated, and those read both ways. A bit read
  // only negated is 0 in every minimal failure set, and the event with it
  // 0 is the upward closure of the event's failure sets: what the cut sets
  // and their probability are of. Bits read both ways keep their negations.
  std::unordered_set<unsigned> positive, negated;
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const SaGate& g = graph[static_cast<int>(i)];
    if (g.kind == SaGateKind::kEvent)
      ((g.bit & kNegative) != 0 ? negated : positive).insert(failure_bit(g.bit & ~kNegative));
  }
  bool both_ways = false;
  SaGateGraph renamed;
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const SaGate& g = graph[static_cast<int>(i)];
    if (g.kind == SaGateKind::kEvent) {
      const unsigned bit = failure_bit(g.bit & ~kNegative);
      if ((g.bit & kNegative) == 0) {
        renamed.add_event(bit);
      } else if (positive.count(bit) == 0) {
        renamed.add_constant(true);
      } else {
        both_ways = true;
        renamed.add_event(bit | kNegative);
      }
    } else if (g.kind == SaGateKind::kTrue || g.kind == SaGateKind::kFalse) {
      renamed.add_constant(g.kind == SaGateKind::kTrue);
    } else {
      renamed.add_gate(g.kind, g.inputs, g.k);
    }
  }
  int top = -1;
  const SaGateGraph simple = renamed.simplified(*read, &top);
  const SaGateKind top_kind = simple[top].kind;
  if (top_kind == SaGateKind::kFalse || (top_kind == SaGateKind::kTrue && !reader.negations())) return std::nullopt;
  std::vector<unsigned> bits = sa_cube_indices(dd, failure_cube);
  std::sort(bits.begin(), bits.end(), [&](unsigned a, unsigned b) { return m.perm(a) < m.perm(b); });
  const std::function<void()> poll = [env] { Cmd_check_interrupt(env); };
  if (reader.negations())
    return negated_event_answer(env, dd, simple, top, both_ways, negated, bits, task, options, poll);
  std::vector<unsigned> event_bits;
  for (std::size_t i = 0; i < simple.size(); ++i)
    if (simple[static_cast<int>(i)].kind == SaGateKind::kEvent) event_bits.push_back(simple[static_cast<int>(i)].bit);
  const std::vector<double> probabilities = sa_failure_bit_probabilities(env, task, event_bits);
  std::unordered_map<unsigned, double> p;
  for (std::size_t i = 0; i < event_bits.size(); ++i) p.emplace(event_bits[i], probabilities[i]);

  // The gates' own computations answer an interrupt as the manager's do.
  const std::optional<SaChance> found = gate_chance(dd, simple, top, p, options, poll);
  if (!found) {
    SaModularAnswer none;
    none.too_large = true;
    return none;
  }
  const SaChance chance = *found;
  const double configurations = std::ldexp(chance.share, static_cast<int>(bits.size()));
  if (!(configurations >= options.fewest_configurations)) return std::nullopt;
  SaCutFamilies families(poll);
  const SaCutFamilies::Id family = sa_gate_cut_sets(dd, simple, top, &families);
  SaModularAnswer answer;
  answer.cut_sets = sa_family_diagram(dd, families, family, bits);
  answer.probability = chance.p;
  answer.configurations = configurations;
  return answer;
}
