// The structure road of the BDD fault-tree engine (see saModularFt.h).
#include "safety/core/sa/saModularFt.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/saCutFamily.h"
#include "safety/core/sa/saFamilyChance.h"
#include "safety/core/sa/saGateCutSets.h"
#include "safety/core/sa/saGateGraph.h"
#include "safety/core/sa/saGateProbability.h"
#include "safety/core/sa/saNominal.h"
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

// A try of the road over the minimal cut sets (see FamilyRoad below) with
// a budget of work; none when it does not settle the probability within it.
using FamilyTry = std::function<std::optional<SaChance>(std::uint64_t)>;

// The probability of the event's gates by expansion, by diagrams and over
// the family of its minimal cut sets in turns, each try allowed four times
// the work of the last: on one tree the expansion is far the cheaper (few
// events shared by many gates), on another the diagrams are (many events
// shared by few), on a third, whose diagrams grow past their bound, the
// few minimal cut sets are; none can tell beforehand. Each goes on from
// where its last try stopped. A gate of the expansion costs about as much
// as fifty look-ups of the diagrams' computed table (a try of the
// diagrams stopped inside an operation does that operation again in the
// next) and as a thousand events visited by the cut sets' road. The first
// try of the expansion makes some eight gates per gate of the graph: most
// trees need no more. The expansion's tries end when its gates fill their
// share of memory (or memory runs out), and what it made is dropped; the
// cut sets' road then has a last try of its own before the diagrams' last
// one, bounded by their live nodes only. None when that bound is passed.
std::optional<SaChance> turns_of_roads(DDMgr* dd, const SaGateGraph& g, int top,
                                       const std::unordered_map<unsigned, double>& p, const SaModularOptions& options,
                                       const std::function<void()>& poll, const FamilyTry& family) {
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
      if (family)
        if (const std::optional<SaChance> c =
                family(std::min<std::uint64_t>(std::uint64_t{1000} * budget, options.most_family_work)))
          return c;
    }
  }
  if (family)
    if (const std::optional<SaChance> c = family(options.most_family_work)) return c;
  return diagrams().run(0, most);
}

// The same, memory running out anywhere in the roads giving none.
std::optional<SaChance> gate_chance(DDMgr* dd, const SaGateGraph& g, int top,
                                    const std::unordered_map<unsigned, double>& p, const SaModularOptions& options,
                                    const std::function<void()>& poll, const FamilyTry& family = {}) {
  const HeapGivenBack given_back;
  const ThrowingAllocation throwing;
  try {
    return turns_of_roads(dd, g, top, p, options, poll, family);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// The road over the minimal cut sets: the family made once (and kept for
// the answer) or the caller's, its sets listed when there are not too
// many, and their probability narrowed until it is settled to the digits
// printed (saFamilyChance.h); the share of the configurations under which
// the event holds is at least that of its smallest cut set (or, where that
// is below `fewest` configurations, the bound that sends small events to
// the plain road, narrowed until it is clear on which side of it the share
// is).
class FamilyRoad {
 public:
  FamilyRoad(DDMgr* dd, const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p, std::size_t bits,
             double fewest, const SaModularOptions& options, const std::function<void()>& poll)
      : dd_(dd), g_(g), top_(top), p_(p), bits_(bits), fewest_configurations_(fewest), options_(options), poll_(poll) {}
  // Over the caller's family (which must outlive the road).
  FamilyRoad(DDMgr* dd, const SaCutFamilies& families, SaCutFamilies::Id family, const SaGateGraph& g,
             const std::unordered_map<unsigned, double>& p, const SaModularOptions& options,
             const std::function<void()>& poll)
      : FamilyRoad(dd, g, -1, p, 0, 0, options, poll) {
    given_ = &families;
    family_ = family;
  }

  // Memory running out in the road ends it (what it made is dropped) and
  // leaves the others theirs.
  std::optional<SaChance> run(std::uint64_t budget) {
    if (failed_) return std::nullopt;
    try {
      return settled(budget);
    } catch (const std::bad_alloc&) {
      failed_ = true;
      chance_.reset();
      sets_ = {};
      families_.reset();
      return std::nullopt;
    }
  }

  // The family made by the road, if it was made (else none).
  std::optional<std::pair<SaCutFamilies, SaCutFamilies::Id>> take_family() {
    if (!families_) return std::nullopt;
    std::optional<std::pair<SaCutFamilies, SaCutFamilies::Id>> out;
    out.emplace(std::move(*families_), family_);
    families_.reset();
    return out;
  }

 private:
  // Past this bound the family is not made here (the answer's own family
  // is made after a probability found otherwise).
  struct TooManyNodes {};

  std::optional<SaChance> settled(std::uint64_t budget) {
    if (!ready()) return std::nullopt;
    const std::optional<SaFamilyChance::Interval> found = chance_->narrow(budget, sa_same_printed_probability);
    if (!found) return std::nullopt;
    SaChance c;
    c.p = (found->lo + found->hi) / 2;
    c.share = sets_.empty() ? 0 : std::ldexp(1.0, -fewest_);
    if (!sets_.empty() && !(std::ldexp(c.share, static_cast<int>(bits_)) >= fewest_configurations_)) {
      const std::vector<double> half(levels_, 0.5);
      SaFamilyChance share(sets_, half, poll_);
      const double fewest = fewest_configurations_;
      const int n = static_cast<int>(bits_);
      const std::optional<SaFamilyChance::Interval> s = share.narrow(budget, [&](const SaFamilyChance::Interval& i) {
        return std::ldexp(i.lo, n) >= fewest || std::ldexp(i.hi, n) < fewest;
      });
      if (!s) return std::nullopt;
      c.share = std::ldexp(s->lo, n) >= fewest ? s->lo : s->hi;
    }
    return c;
  }

  bool ready() {
    if (chance_) return true;
    const dd::Manager& m = *DDMgr_get_dd_manager(dd_);
    if (given_ == nullptr) {
      try {
        families_.emplace([this] {
          if (poll_) poll_();
          if (families_ && families_->size() > options_.most_family_nodes) throw TooManyNodes{};
        });
        family_ = sa_gate_cut_sets(dd_, g_, top_, &*families_);
      } catch (const TooManyNodes&) {
        families_.reset();
        failed_ = true;
        return false;
      }
    }
    const SaCutFamilies& families = given_ != nullptr ? *given_ : *families_;
    // The number of sets and of their events, before they are listed.
    std::unordered_map<SaCutFamilies::Id, std::pair<double, double>> counted;
    auto count = [&](auto& self, SaCutFamilies::Id z) -> std::pair<double, double> {
      if (z == SaCutFamilies::kEmpty) return {0, 0};
      if (z == SaCutFamilies::kBase) return {1, 0};
      if (auto it = counted.find(z); it != counted.end()) return it->second;
      const auto [hs, he] = self(self, families.hi(z));
      const auto [ls, le] = self(self, families.lo(z));
      const std::pair<double, double> r{hs + ls, he + hs + le};
      counted.emplace(z, r);
      return r;
    };
    const auto [sets, events] = count(count, family_);
    if (sets + events > static_cast<double>(options_.most_family_events)) {
      failed_ = true;
      return false;
    }
    sets_ = families.sets(family_);
    levels_ = 0;
    fewest_ = sets_.empty() ? 0 : static_cast<int>(bits_);
    for (const std::vector<int>& s : sets_) {
      for (int l : s) levels_ = std::max(levels_, static_cast<std::size_t>(l) + 1);
      fewest_ = std::min(fewest_, static_cast<int>(s.size()));
    }
    std::vector<double> by_level(levels_, 0.0);
    for (std::size_t l = 0; l < levels_; ++l) {
      auto it = p_.find(static_cast<unsigned>(m.invperm(static_cast<int>(l))));
      if (it != p_.end()) by_level[l] = it->second;
    }
    chance_.emplace(sets_, std::move(by_level), poll_);
    return true;
  }

  DDMgr* dd_;
  const SaGateGraph& g_;
  const int top_;
  const std::unordered_map<unsigned, double>& p_;
  const std::size_t bits_;
  const double fewest_configurations_;
  const SaModularOptions& options_;
  const std::function<void()>& poll_;
  const SaCutFamilies* given_ = nullptr;
  std::optional<SaCutFamilies> families_;  // made here when none is given
  SaCutFamilies::Id family_ = SaCutFamilies::kEmpty;
  std::vector<std::vector<int>> sets_;
  std::size_t levels_ = 0;
  int fewest_ = 0;
  std::optional<SaFamilyChance> chance_;
  bool failed_ = false;
};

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

// The failed probability of the bit of every event of a gate graph, by bit.
std::unordered_map<unsigned, double> event_probabilities(PellumEnv* env, SaTask* task, const SaGateGraph& gates) {
  std::vector<unsigned> event_bits;
  for (std::size_t i = 0; i < gates.size(); ++i)
    if (gates[static_cast<int>(i)].kind == SaGateKind::kEvent) event_bits.push_back(gates[static_cast<int>(i)].bit);
  const std::vector<double> probabilities = sa_failure_bit_probabilities(env, task, event_bits);
  std::unordered_map<unsigned, double> p;
  for (std::size_t i = 0; i < event_bits.size(); ++i) p.emplace(event_bits[i], probabilities[i]);
  return p;
}

// The gates of a family's sets (family_gates), simplified, with their top.
SaGateGraph family_gate_graph(const SaCutFamilies& families, SaCutFamilies::Id family, const dd::Manager& m, int* top) {
  SaGateGraph raw;
  std::unordered_map<SaCutFamilies::Id, int> made;
  const int raw_top = family_gates(families, family, m, &raw, &made);
  return raw.simplified(raw_top, top);
}

// The probability of gate `top` of `gates`, each event with the failed
// probability of its bit, where `family` is the family of the gate's
// minimal cut sets: by the roads of the gates, the family's own road over
// its sets among them; none when they pass their bounds.
std::optional<double> chance_with_family(PellumEnv* env, SaTask* task, DDMgr* dd, const SaGateGraph& gates, int top,
                                         const SaCutFamilies& families, SaCutFamilies::Id family,
                                         const SaModularOptions& options, const std::function<void()>& poll) {
  if (gates[top].kind == SaGateKind::kTrue) return 1.0;
  const std::unordered_map<unsigned, double> p = event_probabilities(env, task, gates);
  // The cut sets' union is the probability's event: its family is made.
  FamilyRoad family_road(dd, families, family, gates, p, options, poll);
  const std::optional<SaChance> found =
      gate_chance(dd, gates, top, p, options, poll, [&](std::uint64_t budget) { return family_road.run(budget); });
  if (!found) return std::nullopt;
  return found->p;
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
    of_family = family_gate_graph(families, family, m, &family_top);
    gates = &of_family;
  }
  SaModularAnswer answer;
  const std::optional<double> chance =
      chance_with_family(env, task, dd, *gates, family_top, families, family, options, poll);
  if (!chance) {
    SaModularAnswer none;
    none.too_large = true;
    return none;
  }
  answer.probability = *chance;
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
  // A failure bit of a variable whose nominal value is TRUE fails at 0:
  // the road reads it negated (and its answer is brought back to the bits).
  const bool flags = task != nullptr && task->any_nominal_true();
  if (!read || (!options.negations && reader.negations() && !flags)) return std::nullopt;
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
  std::unordered_map<unsigned, bool> fails_at_zero;
  auto read_negated = [&](const SaGate& g) {
    const unsigned bit = failure_bit(g.bit & ~kNegative);
    auto [it, fresh] = fails_at_zero.emplace(bit, false);
    if (fresh && flags) {
      Node* var = BddEnc_get_var_name_from_dd_index(enc, static_cast<int>(bit));
      it->second = var != nullptr && sa_nominal_true(env, var);
    }
    return ((g.bit & kNegative) != 0) != it->second;
  };
  std::unordered_set<unsigned> positive, negated;
  bool negations = false;
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const SaGate& g = graph[static_cast<int>(i)];
    if (g.kind != SaGateKind::kEvent) continue;
    const bool n = read_negated(g);
    negations = negations || n;
    (n ? negated : positive).insert(failure_bit(g.bit & ~kNegative));
  }
  if (!options.negations && negations) return std::nullopt;
  bool both_ways = false;
  SaGateGraph renamed;
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const SaGate& g = graph[static_cast<int>(i)];
    if (g.kind == SaGateKind::kEvent) {
      const unsigned bit = failure_bit(g.bit & ~kNegative);
      if (!read_negated(g)) {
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
  if (top_kind == SaGateKind::kFalse || (top_kind == SaGateKind::kTrue && !negations)) return std::nullopt;
  std::vector<unsigned> bits = sa_cube_indices(dd, failure_cube);
  std::sort(bits.begin(), bits.end(), [&](unsigned a, unsigned b) { return m.perm(a) < m.perm(b); });
  const std::function<void()> poll = [env] { Cmd_check_interrupt(env); };
  // The cut sets over the bits, 1 at the value of each variable.
  auto at_values = [&](std::optional<SaModularAnswer> answer) {
    if (flags && answer && !answer->cut_sets.null()) {
      const SaNominalFlip flip = SaNominalFlip::of_support(enc, answer->cut_sets.get());
      if (!flip.empty()) answer->cut_sets = flip(answer->cut_sets.get());
    }
    return answer;
  };
  if (negations)
    return at_values(negated_event_answer(env, dd, simple, top, both_ways, negated, bits, task, options, poll));
  const std::unordered_map<unsigned, double> p = event_probabilities(env, task, simple);

  // The gates' own computations answer an interrupt as the manager's do.
  FamilyRoad family_road(dd, simple, top, p, bits.size(), options.fewest_configurations, options, poll);
  const std::optional<SaChance> found =
      gate_chance(dd, simple, top, p, options, poll, [&](std::uint64_t budget) { return family_road.run(budget); });
  if (!found) {
    SaModularAnswer none;
    none.too_large = true;
    return none;
  }
  const SaChance chance = *found;
  const double configurations = std::ldexp(chance.share, static_cast<int>(bits.size()));
  if (!(configurations >= options.fewest_configurations)) return std::nullopt;
  std::optional<std::pair<SaCutFamilies, SaCutFamilies::Id>> made = family_road.take_family();
  if (!made) {
    made.emplace(SaCutFamilies(poll), SaCutFamilies::kEmpty);
    made->second = sa_gate_cut_sets(dd, simple, top, &made->first);
  }
  SaModularAnswer answer;
  answer.cut_sets = sa_family_diagram(dd, made->first, made->second, bits);
  // A set of failure bits is one minterm over them (the bits outside it 0).
  answer.cut_set_count = made->first.count(made->second);
  answer.probability = chance.p;
  answer.configurations = configurations;
  return at_values(std::move(answer));
}

std::optional<double> sa_family_probability(PellumEnv* env, SaTask* task, DDMgr* dd, const SaCutFamilies& families,
                                            SaCutFamilies::Id family) {
  if (family == SaCutFamilies::kEmpty) return 0.0;
  const dd::Manager& m = *DDMgr_get_dd_manager(dd);
  int top = -1;
  const SaGateGraph gates = family_gate_graph(families, family, m, &top);
  const std::function<void()> poll = [env] { Cmd_check_interrupt(env); };
  return chance_with_family(env, task, dd, gates, top, families, family, SaModularOptions{}, poll);
}
