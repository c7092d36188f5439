// The structure road of the BDD fault-tree engine (see saModularFt.h).
#include "safety/core/sa/saModularFt.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <unordered_map>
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
// state and frozen variables; none when some part is not an AND, OR or
// at-least-k gate, a constant, a define of the main module or such a
// variable.
class EventReader {
 public:
  EventReader(SymbTable* st, BddEnc* enc) : st_(st), enc_(enc) {}

  std::optional<int> read(Node* e) {
    const int id = gate(e);
    if (failed_) return std::nullopt;
    return id;
  }
  SaGateGraph& graph() { return graph_; }

 private:
  int fail() {
    failed_ = true;
    return 0;
  }

  int gate(Node* e) {
    if (failed_ || e == nullptr) return fail();
    if (auto it = made_.find(e); it != made_.end()) return it->second;
    const int id = make(e);
    made_.emplace(e, id);
    return id;
  }

  int make(Node* e) {
    const int t = node_get_type(e);
    switch (t) {
      case TRUEEXP: return graph_.add_constant(true);
      case FALSEEXP: return graph_.add_constant(false);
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
            inputs.push_back(gate(n));
          }
        }
        if (failed_) return 0;
        return graph_.add_gate(t == AND ? SaGateKind::kAnd : SaGateKind::kOr, std::move(inputs));
      }
      case GE:
      case GT:
      case LE:
      case LT: {
        // count(...) >= k, > k, and k <= count(...), k < count(...).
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
          inputs.push_back(gate(node_get_left(it)));
        if (failed_) return 0;
        return graph_.add_gate(SaGateKind::kAtLeast, std::move(inputs), k);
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
          if (index < 0) return fail();
          return graph_.add_event(static_cast<unsigned>(index));
        }
        if (entry.is_define() && entry.context == nullptr && entry.body != nullptr) return gate(entry.body);
        return fail();
      }
      default: return fail();
    }
  }

  SymbTable* st_;
  BddEnc* enc_;
  SaGateGraph graph_;
  std::unordered_map<Node*, int> made_;
  bool failed_ = false;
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
  SaGateDiagrams diagrams(dd, g, top, p, poll);
  if (!options.expand) return diagrams.run(0, most);
  {
    SaGateExpansion expansion(g, top, p, poll);
    const std::size_t last = std::max(19 * g.size() + 10000, expansion.gates_within(options.most_expansion_bytes));
    for (std::size_t budget = 8 * g.size() + 4000;; budget = std::min(last, 4 * budget)) {
      if (const std::optional<SaChance> c = expansion.run(budget)) return c;
      if (budget >= last || expansion.out_of_memory()) break;
      if (const std::optional<SaChance> c = diagrams.run(50 * budget, most)) return c;
    }
  }
  return diagrams.run(0, most);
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

}  // namespace

std::optional<SaModularAnswer> sa_modular_fault_tree(PellumEnv* env, BddEnc* enc, Node* event, bdd_ptr machine,
                                                     bdd_ptr failure_cube, bdd_ptr non_failure_cube, SaTask* task,
                                                     const SaModularOptions& options) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  EventReader reader(BaseEnc_get_symb_table(enc), enc);
  const std::optional<int> read = reader.read(event);
  if (!read) return std::nullopt;
  SaGateGraph& graph = reader.graph();
  // Every failure configuration must be reachable, and every bit the event
  // reads a failure bit or tied to one.
  if (BddHandle(dd, bdd_forsome(dd, machine, non_failure_cube)).get() != m.one()) return std::nullopt;
  std::vector<unsigned> leaves;
  for (std::size_t i = 0; i < graph.size(); ++i)
    if (graph[static_cast<int>(i)].kind == SaGateKind::kEvent) leaves.push_back(graph[static_cast<int>(i)].bit);
  std::sort(leaves.begin(), leaves.end());
  leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
  const BddHandle read_cube(dd, m.bdd_cube_from_indices(leaves));
  const auto ties = sa_tied_failure_bits(dd, read_cube.get(), machine, failure_cube);
  if (!ties) return std::nullopt;
  std::unordered_map<unsigned, unsigned> to_failure;
  for (const auto& [v, h] : *ties) to_failure.emplace(static_cast<unsigned>(v), static_cast<unsigned>(h));
  SaGateGraph renamed;
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const SaGate& g = graph[static_cast<int>(i)];
    if (g.kind == SaGateKind::kEvent) {
      auto it = to_failure.find(g.bit);
      renamed.add_event(it == to_failure.end() ? g.bit : it->second);
    } else if (g.kind == SaGateKind::kTrue || g.kind == SaGateKind::kFalse) {
      renamed.add_constant(g.kind == SaGateKind::kTrue);
    } else {
      renamed.add_gate(g.kind, g.inputs, g.k);
    }
  }
  int top = -1;
  const SaGateGraph simple = renamed.simplified(*read, &top);
  const SaGateKind top_kind = simple[top].kind;
  if (top_kind == SaGateKind::kTrue || top_kind == SaGateKind::kFalse) return std::nullopt;
  std::vector<unsigned> bits = sa_cube_indices(dd, failure_cube);
  std::sort(bits.begin(), bits.end(), [&](unsigned a, unsigned b) { return m.perm(a) < m.perm(b); });
  std::vector<unsigned> event_bits;
  for (std::size_t i = 0; i < simple.size(); ++i)
    if (simple[static_cast<int>(i)].kind == SaGateKind::kEvent) event_bits.push_back(simple[static_cast<int>(i)].bit);
  const std::vector<double> probabilities = sa_failure_bit_probabilities(env, task, event_bits);
  std::unordered_map<unsigned, double> p;
  for (std::size_t i = 0; i < event_bits.size(); ++i) p.emplace(event_bits[i], probabilities[i]);

  // The gates' own computations answer an interrupt as the manager's do.
  const std::function<void()> poll = [env] { Cmd_check_interrupt(env); };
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
