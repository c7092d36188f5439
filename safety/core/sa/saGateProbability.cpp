// Probabilities of monotone gate graphs (see saGateProbability.h).
#include "safety/core/sa/saGateProbability.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "dd/dd.h"

namespace {

using dd::Ref;
using Chance = SaChance;

// The probabilities of the gates of a simplified graph, by a decision
// diagram made of the gates themselves: a gate whose inputs read disjoint
// events is combined from theirs; otherwise the inputs are split into
// groups that share no event (each group a gate of its own), and a group
// that cannot be split is expanded on its most read event (first an input
// of an AND or OR that other inputs read: one side is then constant), each
// side the gate with that event made constant (simplified, so that new
// groups appear); before that, a gate input of an AND or OR that other
// inputs read is made constant inside them (true in an AND, false in an
// OR: the gate's value where it matters). A module reads as one event of its own in the gates
// above it: its probability is computed once, from its own gates.
class ChanceRoad {
 public:
  ChanceRoad(const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p, std::function<void()> poll)
      : g_(g), poll_(std::move(poll)), made_(0, GateHash{this}, GateEq{this}) {
    assert(g_[0].kind == SaGateKind::kFalse && g_[1].kind == SaGateKind::kTrue &&
           "ChanceRoad: the graph's first gates are its constants");
    const std::vector<char> modules = g_.modules(top);
    gates_.reserve(g_.size());
    for (std::size_t i = 0; i < g_.size(); ++i) {
      gates_.push_back(g_[static_cast<int>(i)]);
      module_.push_back(modules[i]);
      const SaGate& gate = gates_.back();
      if (gate.kind == SaGateKind::kEvent || (modules[i] != 0 && static_cast<int>(i) != top)) {
        var_of_.emplace(static_cast<int>(i), static_cast<int>(var_gate_.size()));
        var_gate_.push_back(static_cast<int>(i));
      }
      if (gate.kind == SaGateKind::kAnd || gate.kind == SaGateKind::kOr || gate.kind == SaGateKind::kAtLeast)
        made_.insert(static_cast<int>(i));
    }
    words_ = (var_gate_.size() + 63) / 64;
    readers_.assign(var_gate_.size(), 0);
    first_reader_.assign(var_gate_.size(), 0);
    for (std::size_t i = 0; i < gates_.size(); ++i) add_support(static_cast<int>(i));
    chance_.assign(gates_.size(), Chance{-1, -1});
    for (std::size_t i = 0; i < gates_.size(); ++i) {
      if (gates_[i].kind != SaGateKind::kEvent) continue;
      auto known = p.find(gates_[i].bit);
      chance_[i] = {known == p.end() ? 0.0 : known->second, 0.5};
    }
    given_ = gates_.size();
  }
  // The table of gates made looks its gates up through this road: a copy
  // would look them up in the original.
  ChanceRoad(const ChanceRoad&) = delete;
  ChanceRoad& operator=(const ChanceRoad&) = delete;

  // The chance of g; none when the expansion made more gates than the
  // budget allows (0: some twenty times the graph's gates), counted over
  // every call: a later call goes on from the gates made and the chances
  // computed by the earlier ones. None, now and in every later call, when
  // memory ran out (what the expansion made is then dropped).
  std::optional<Chance> of_top(int g, std::size_t budget) {
    if (out_of_memory_) return std::nullopt;
    budget_ = given_ + (budget != 0 ? budget : 19 * given_ + 10000);
    over_ = gates_.size() >= budget_;
    try {
      const Chance c = of(g);
      if (over_) return std::nullopt;
      return c;
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      drop();
      return std::nullopt;
    }
  }

  bool out_of_memory() const { return out_of_memory_; }

  // The gates made that fit in about `bytes` of memory: a gate holds the
  // bits of its support, its inputs and its entries in the tables.
  std::size_t gates_within(std::size_t bytes) const { return bytes / (8 * words_ + 224); }

 private:
  Chance of(int g) {
    if (over_) return {0, 0};
    if (chance_[static_cast<std::size_t>(g)].p >= 0) return chance_[static_cast<std::size_t>(g)];
    const Chance c = compute(g);
    if (over_) return {0, 0};
    chance_[static_cast<std::size_t>(g)] = c;
    return c;
  }

  // The variables a gate reads as an input of another: its own for an
  // event or a module, else its support. The pointer holds until the next
  // gate is made.
  const std::uint64_t* reads(int g) const {
    auto v = var_of_.find(g);
    return v != var_of_.end() ? own_.data() + static_cast<std::size_t>(v->second) * words_
                              : support_.data() + static_cast<std::size_t>(g) * words_;
  }

  // Appends the support of the gate g, the last one made (and, for an event
  // or a module, the bit of its own variable).
  void add_support(int g) {
    assert(support_.size() == static_cast<std::size_t>(g) * words_ && "add_support: the gates in order");
    const SaGate& gate = gates_[static_cast<std::size_t>(g)];
    if (auto v = var_of_.find(g); v != var_of_.end()) {
      const std::size_t at = static_cast<std::size_t>(v->second) * words_;
      if (own_.size() < at + words_) own_.resize(at + words_, 0);
      own_[at + static_cast<std::size_t>(v->second) / 64] |= std::uint64_t{1} << (v->second % 64);
    }
    support_.resize(support_.size() + words_, 0);
    std::uint64_t* s = support_.data() + static_cast<std::size_t>(g) * words_;
    if (gate.kind == SaGateKind::kEvent) {
      const std::uint64_t* r = reads(g);
      std::copy(r, r + words_, s);
      return;
    }
    for (int in : gate.inputs) {
      const std::uint64_t* r = reads(in);
      for (std::size_t w = 0; w < words_; ++w) s[w] |= r[w];
    }
  }

  // Everything the expansion made, given back to the memory.
  void drop() {
    std::vector<SaGate>().swap(gates_);
    std::vector<std::uint64_t>().swap(support_);
    std::vector<std::uint64_t>().swap(own_);
    std::vector<Chance>().swap(chance_);
    std::vector<char>().swap(module_);
    made_ = GateSet(0, GateHash{this}, GateEq{this});
  }

  static bool has(const std::uint64_t* s, int v) { return ((s[v / 64] >> (v % 64)) & 1u) != 0; }

  // The gate of the kind over the inputs, simplified as the graph's are
  // (inputs of the same kind that are no module are taken in).
  int make(SaGateKind kind, std::vector<int> inputs, int k) {
    if (kind == SaGateKind::kAtLeast) {
      const SaGateKind folded = sa_fold_at_least(&inputs, &k, kTrue, kFalse);
      if (folded == SaGateKind::kTrue) return kTrue;
      if (folded == SaGateKind::kFalse) return kFalse;
      if (folded != SaGateKind::kAtLeast) return make(folded, std::move(inputs), 0);
      return find_or_add(kind, std::move(inputs), k);
    }
    const int absorbing = kind == SaGateKind::kAnd ? kFalse : kTrue;
    const int neutral = kind == SaGateKind::kAnd ? kTrue : kFalse;
    std::vector<int> kept;
    for (int in : inputs) {
      if (in == absorbing) return absorbing;
      if (in == neutral) continue;
      const SaGate& g = gates_[static_cast<std::size_t>(in)];
      if (g.kind == kind && module_[static_cast<std::size_t>(in)] == 0)
        kept.insert(kept.end(), g.inputs.begin(), g.inputs.end());
      else
        kept.push_back(in);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.empty()) return neutral;
    if (kept.size() == 1) return kept.front();
    return find_or_add(kind, std::move(kept), 0);
  }

  // The gate of those inputs made before, else a new one. The candidate
  // is put at the end of the gates to be looked up, and taken back when
  // found.
  int find_or_add(SaGateKind kind, std::vector<int> inputs, int k) {
    SaGate g;
    g.kind = kind;
    g.k = k;
    g.inputs = std::move(inputs);
    const int id = static_cast<int>(gates_.size());
    gates_.push_back(std::move(g));
    if (auto it = made_.find(id); it != made_.end()) {
      gates_.pop_back();
      return *it;
    }
    if (gates_.size() > budget_) over_ = true;
    module_.push_back(0);
    chance_.push_back(Chance{-1, -1});
    add_support(id);
    made_.insert(id);
    return id;
  }

  // The gate over its inputs with the variable v made the constant c (a
  // module, read as one variable above, is rebuilt here all the same).
  int with_constant(int g, int v, bool c, std::unordered_map<int, int>& memo) {
    step();
    const SaGate gate = gates_[static_cast<std::size_t>(g)];  // a copy: the table grows
    std::vector<int> inputs;
    inputs.reserve(gate.inputs.size());
    for (int in : gate.inputs) inputs.push_back(input_with_constant(in, v, c, memo));
    return make(gate.kind, std::move(inputs), gate.k);
  }
  int input_with_constant(int g, int v, bool c, std::unordered_map<int, int>& memo) {
    if (var_gate_[static_cast<std::size_t>(v)] == g) return c ? kTrue : kFalse;
    if (!has(reads(g), v)) return g;
    if (auto it = memo.find(g); it != memo.end()) return it->second;
    const int r = with_constant(g, v, c, memo);
    memo.emplace(g, r);
    return r;
  }

  // The gate h with the gate `target` in it made the constant c (gates
  // whose support does not hold the target's are left as they are).
  int without_gate(int h, int target, int c, std::unordered_map<int, int>& memo) {
    if (h == target) return c;
    if (h < 2 || var_of_.count(h) != 0) return h;
    const std::uint64_t* sh = reads(h);
    const std::uint64_t* st = reads(target);
    for (std::size_t w = 0; w < words_; ++w)
      if ((st[w] & ~sh[w]) != 0) return h;
    if (auto it = memo.find(h); it != memo.end()) return it->second;
    step();
    const SaGate gate = gates_[static_cast<std::size_t>(h)];
    std::vector<int> inputs;
    bool changed = false;
    for (int in : gate.inputs) {
      inputs.push_back(without_gate(in, target, c, memo));
      changed = changed || inputs.back() != in;
    }
    const int r = changed ? make(gate.kind, std::move(inputs), gate.k) : h;
    memo.emplace(h, r);
    return r;
  }

  // The caller's poll every few steps of work.
  void step() {
    if (poll_ && (++steps_ & 255u) == 0) poll_();
  }

  Chance compute(int g) {
    step();
    const SaGate gate = gates_[static_cast<std::size_t>(g)];
    switch (gate.kind) {
      case SaGateKind::kFalse: return {0, 0};
      case SaGateKind::kTrue: return {1, 1};
      case SaGateKind::kEvent: return chance_[static_cast<std::size_t>(g)];
      default: break;
    }
    // The groups of inputs that read common variables.
    const std::size_t n = gate.inputs.size();
    std::vector<std::size_t> group(n);
    for (std::size_t i = 0; i < n; ++i) group[i] = i;
    auto root = [&](std::size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    // Per variable read: its readers among the inputs and the first of
    // them (scratch arrays of the road, cleared before anything recurses).
    assert(touched_.empty() && "compute: the readers' scratch is clear");
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t* r = reads(gate.inputs[i]);
      for (std::size_t w = 0; w < words_; ++w) {
        for (std::uint64_t bits = r[w]; bits != 0; bits &= bits - 1) {
          const std::size_t v = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
          if (readers_[v]++ == 0) {
            first_reader_[v] = i;
            touched_.push_back(static_cast<int>(v));
          } else {
            group[root(i)] = root(first_reader_[v]);
          }
        }
      }
    }
    // The variable to expand on: the most read among the inputs (the least
    // of those); but for an AND or an OR, an input that is itself a
    // variable read by other inputs comes first (the most read of those):
    // one side of its expansion is the gate's constant.
    int best = -1, most = 0;
    for (int v : touched_) {
      const int count = readers_[static_cast<std::size_t>(v)];
      if (count > most || (count == most && v < best)) best = v, most = count;
    }
    if (gate.kind != SaGateKind::kAtLeast) {
      int direct = -1, read = 1;
      for (int in : gate.inputs) {
        const auto it = var_of_.find(in);
        if (it == var_of_.end()) continue;
        const int count = readers_[static_cast<std::size_t>(it->second)];
        if (count > read) direct = it->second, read = count;
      }
      if (direct >= 0) best = direct, most = read;
    }
    for (int v : touched_) readers_[static_cast<std::size_t>(v)] = 0;
    touched_.clear();
    std::size_t groups = 0;
    for (std::size_t i = 0; i < n; ++i) groups += root(i) == i ? 1 : 0;
    if (groups == n) return combine(gate);
    if (groups > 1 && gate.kind != SaGateKind::kAtLeast) {
      // Independent groups, each one gate.
      std::unordered_map<std::size_t, std::vector<int>> members;
      for (std::size_t i = 0; i < n; ++i) members[root(i)].push_back(gate.inputs[i]);
      SaGate split;
      split.kind = gate.kind;
      for (auto& [r, inputs] : members) {
        split.inputs.push_back(inputs.size() == 1 ? inputs.front() : find_or_add(gate.kind, std::move(inputs), 0));
      }
      return combine(split);
    }
    // In an AND (an OR) of inputs that share, a gate that is an input holds
    // (fails) wherever the others read it: made a constant there, it
    // shares no more.
    if (gate.kind != SaGateKind::kAtLeast) {
      const int c = gate.kind == SaGateKind::kAnd ? kTrue : kFalse;
      std::vector<int> inputs = gate.inputs;
      bool changed = false;
      for (std::size_t a = 0; a < inputs.size(); ++a) {
        const int target = inputs[a];
        if (target < 2 || var_of_.count(target) != 0) continue;
        std::unordered_map<int, int> memo;
        for (std::size_t h = 0; h < inputs.size(); ++h) {
          if (h == a) continue;
          const int r = without_gate(inputs[h], target, c, memo);
          if (r != inputs[h]) inputs[h] = r, changed = true;
        }
      }
      if (changed) {
        const int same = make(gate.kind, std::move(inputs), 0);
        if (same != g) return of(same);
      }
    }
    // Expanded on the variable most read among the inputs.
    assert(most > 1 && "compute: inputs that share a variable");

    const Chance x = of(var_gate_[static_cast<std::size_t>(best)]);
    std::unordered_map<int, int> memo1, memo0;
    const int high = with_constant(g, best, true, memo1);
    const int low = with_constant(g, best, false, memo0);
    const Chance h = of(high), l = of(low);
    return {x.p * h.p + (1 - x.p) * l.p, x.share * h.share + (1 - x.share) * l.share};
  }

  // A gate over independent inputs.
  Chance combine(const SaGate& gate) {
    std::vector<Chance> in;
    in.reserve(gate.inputs.size());
    for (int i : gate.inputs) in.push_back(of(i));
    if (gate.kind == SaGateKind::kAnd) {
      Chance c{1, 1};
      for (const Chance& x : in) c = {c.p * x.p, c.share * x.share};
      return c;
    }
    if (gate.kind == SaGateKind::kOr) {
      Chance none{1, 1};
      for (const Chance& x : in) none = {none.p * (1 - x.p), none.share * (1 - x.share)};
      return {1 - none.p, 1 - none.share};
    }
    // at_least[j]: at least j of the inputs seen hold.
    std::vector<Chance> at_least(static_cast<std::size_t>(gate.k) + 1, Chance{0, 0});
    at_least[0] = {1, 1};
    for (const Chance& x : in) {
      for (std::size_t j = at_least.size() - 1; j >= 1; --j) {
        at_least[j] = {x.p * at_least[j - 1].p + (1 - x.p) * at_least[j].p,
                       x.share * at_least[j - 1].share + (1 - x.share) * at_least[j].share};
      }
    }
    return at_least.back();
  }

  static constexpr int kFalse = 0, kTrue = 1;
  std::size_t budget_ = 0;
  bool over_ = false;
  const SaGateGraph& g_;
  std::function<void()> poll_;
  unsigned steps_ = 0;
  std::size_t given_ = 0;  // the graph's gates
  std::vector<SaGate> gates_;
  std::vector<char> module_;
  std::vector<std::uint64_t> support_, own_;  // words_ per gate, per variable
  std::unordered_map<int, int> var_of_;  // event or module gate -> variable
  std::vector<int> var_gate_;
  std::size_t words_ = 0;
  std::vector<int> readers_;               // per variable, zero between uses
  std::vector<std::size_t> first_reader_;  // per variable, valid where readers_ is not zero
  std::vector<int> touched_;               // the variables of readers_ not zero
  std::vector<Chance> chance_;
  // The gates made, by their kind, k and inputs.
  struct GateHash {
    const ChanceRoad* road;
    std::size_t operator()(int id) const {
      const SaGate& g = road->gates_[static_cast<std::size_t>(id)];
      std::uint64_t h = static_cast<std::uint64_t>(g.kind) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(g.k);
      for (int in : g.inputs) h = (h ^ static_cast<std::uint64_t>(in)) * 0x100000001B3ull;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct GateEq {
    const ChanceRoad* road;
    bool operator()(int a, int b) const {
      const SaGate& x = road->gates_[static_cast<std::size_t>(a)];
      const SaGate& y = road->gates_[static_cast<std::size_t>(b)];
      return x.kind == y.kind && x.k == y.k && x.inputs == y.inputs;
    }
  };
  using GateSet = std::unordered_set<int, GateHash, GateEq>;
  bool out_of_memory_ = false;
  GateSet made_;
};

// A reference into a manager of the road's own, given back when dropped.
class LocalBdd {
 public:
  LocalBdd() = default;
  LocalBdd(dd::Manager* m, Ref r) : m_(m), r_(r) {}  // takes over a reference
  LocalBdd(const LocalBdd& o) : m_(o.m_), r_(o.r_) {
    if (r_ != nullptr) m_->ref(r_);
  }
  LocalBdd(LocalBdd&& o) noexcept : m_(o.m_), r_(std::exchange(o.r_, nullptr)) {}
  LocalBdd& operator=(LocalBdd o) noexcept {
    std::swap(m_, o.m_);
    std::swap(r_, o.r_);
    return *this;
  }
  ~LocalBdd() {
    if (r_ != nullptr) m_->deref(r_);
  }
  Ref get() const { return r_; }

 private:
  dd::Manager* m_ = nullptr;
  Ref r_ = nullptr;
};

// The same probabilities from decision diagrams, one per module, in which
// every module below is the variable of its event of the topmost level
// (its stand-in; the module's events are read nowhere else): the road for
// gates whose inputs share too much for the expansion above. The diagrams
// live in a manager of their own over the graph's events alone, in the
// order of their levels in the caller's manager (so the same diagrams,
// without the caller's other variables, its reordering or its garbage),
// dropped at the end.
class DiagramRoad {
 public:
  DiagramRoad(DDMgr* dd, const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p,
              const std::function<void()>& poll)
      : g_(g), is_module_(g.modules(top)), p_(p), poll_(poll), var_(g.size(), 0) {
    // The events' variables in the order of their bits' levels in the
    // caller's manager; a gate's variable is the least one under it (for
    // a module, its stand-in).
    const dd::Manager& caller = *DDMgr_get_dd_manager(dd);
    std::vector<unsigned> bits;
    for (std::size_t i = 0; i < g_.size(); ++i)
      if (g_[static_cast<int>(i)].kind == SaGateKind::kEvent) bits.push_back(g_[static_cast<int>(i)].bit);
    std::sort(bits.begin(), bits.end(), [&](unsigned a, unsigned b) { return caller.perm(a) < caller.perm(b); });
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    std::unordered_map<unsigned, unsigned> var_of_bit;
    for (std::size_t v = 0; v < bits.size(); ++v) var_of_bit.emplace(bits[v], static_cast<unsigned>(v));
    bit_of_var_ = std::move(bits);
    for (std::size_t i = 0; i < g_.size(); ++i) {
      const SaGate& gate = g_[static_cast<int>(i)];
      if (gate.kind == SaGateKind::kEvent) {
        var_[i] = var_of_bit.at(gate.bit);
        continue;
      }
      bool any = false;
      for (int in : gate.inputs) {
        const unsigned v = var_[static_cast<std::size_t>(in)];
        if (!any || v < var_[i]) var_[i] = v;
        any = true;
      }
    }
    dd::Config config;
    config.initial_vars = static_cast<unsigned>(bit_of_var_.size());
    config.cache_slots = 4096;  // grown with the work: most trees need few nodes
    dd::Callbacks callbacks;
    callbacks.poll = [](dd::Manager& m, void* user) { static_cast<DiagramRoad*>(user)->check(m); };
    callbacks.user = this;
    m_ = std::make_unique<dd::Manager>(config, dd::LeafValues{}, callbacks);
  }
  DiagramRoad(const DiagramRoad&) = delete;
  DiagramRoad& operator=(const DiagramRoad&) = delete;

  // Thrown out of the manager's operations when their work or their live
  // nodes pass the bounds.
  struct TooLarge {};

  // The chance of top, none when making the diagrams takes more than
  // `max_steps` look-ups of the manager's computed table or more than
  // `max_nodes` live nodes, or memory runs out (0: no bound).
  // A later call goes on from where an earlier one stopped (the work is
  // counted from the first); after memory ran out, none at once.
  std::optional<Chance> bounded(int top, std::uint64_t max_steps, std::size_t max_nodes) {
    if (out_of_memory_) return std::nullopt;
    max_steps_ = max_steps;
    max_nodes_ = max_nodes;
    try {
      return run(top);
    } catch (const TooLarge&) {
      return std::nullopt;
    } catch (const std::bad_alloc&) {
      // Everything the diagrams hold is the road's own manager's.
      out_of_memory_ = true;
      made_.clear();
      return std::nullopt;
    }
  }

  // Every module under top not done yet, inputs first; the top's chance.
  // An interrupted run leaves the modules done and the gates made of the
  // module under way, for the next run to go on from.
  Chance run(int top) {
    for (; next_ <= static_cast<std::size_t>(top); ++next_) {
      if (is_module_[next_] == 0) continue;
      chance_[static_cast<int>(next_)] = module(static_cast<int>(next_));
    }
    return chance_.at(top);
  }

 private:
  Chance module(int id) {
    const LocalBdd f = diagram(id, id, made_);
    made_.clear();
    // The chances of the diagram's variables: a module below by its own,
    // an event by its fault's.
    std::unordered_map<unsigned, Chance> of_var;
    for (unsigned v : m_->support_indices(f.get())) {
      auto below = stand_ins_.find(v);
      if (below != stand_ins_.end()) {
        of_var.emplace(v, chance_.at(below->second));
      } else {
        auto known = p_.find(bit_of_var_[v]);
        of_var.emplace(v, Chance{known == p_.end() ? 0.0 : known->second, 0.5});
      }
    }
    std::unordered_map<dd::Node*, Chance> memo;
    const Chance c = chance(f.get(), of_var, memo);
    stand_ins_[var_[static_cast<std::size_t>(id)]] = id;  // the module's stand-in from now on
    return c;
  }

  // The caller's poll and the bound, from inside the manager's operations
  // and between them.
  void check(const dd::Manager& m) const {
    if (poll_) poll_();
    if (max_steps_ != 0 && m.statistics().cache_lookups > max_steps_) throw TooLarge{};
    if (max_nodes_ != 0 && m.live_count() > max_nodes_) throw TooLarge{};
  }

  LocalBdd own(Ref r) {
    LocalBdd made(m_.get(), r);
    if (max_nodes_ != 0 && m_->live_count() > max_nodes_) throw TooLarge{};
    if (++ops_ % 64 == 0) check(*m_);
    return made;
  }
  LocalBdd constant(bool c) { return own(m_->ref_copy(c ? m_->one() : m_->logic_zero())); }
  LocalBdd var(unsigned v) { return own(m_->ref_copy(m_->ithvar(v))); }

  // The diagram of gate g inside module `module`.
  LocalBdd diagram(int module, int g, std::unordered_map<int, LocalBdd>& made) {
    if (g != module && is_module_[static_cast<std::size_t>(g)] != 0) return var(var_[static_cast<std::size_t>(g)]);
    if (auto it = made.find(g); it != made.end()) return it->second;
    const SaGate& gate = g_[g];
    LocalBdd r;
    switch (gate.kind) {
      case SaGateKind::kFalse: r = constant(false); break;
      case SaGateKind::kTrue: r = constant(true); break;
      case SaGateKind::kEvent: r = var(var_[static_cast<std::size_t>(g)]); break;
      case SaGateKind::kAnd:
      case SaGateKind::kOr:
      case SaGateKind::kAtLeast: {
        // The inputs from the lowest stand-in up, so that each step adds
        // nodes above those made.
        std::vector<int> inputs = gate.inputs;
        std::stable_sort(inputs.begin(), inputs.end(), [&](int a, int b) {
          return var_[static_cast<std::size_t>(a)] > var_[static_cast<std::size_t>(b)];
        });
        if (gate.kind == SaGateKind::kAtLeast) {
          std::vector<LocalBdd> at_least(static_cast<std::size_t>(gate.k) + 1, constant(false));
          at_least[0] = constant(true);
          for (int in : inputs) {
            const LocalBdd x = diagram(module, in, made);
            for (std::size_t j = at_least.size() - 1; j >= 1; --j)
              at_least[j] = own(m_->bdd_ite(x.get(), at_least[j - 1].get(), at_least[j].get()));
          }
          r = at_least.back();
        } else {
          const bool conjunction = gate.kind == SaGateKind::kAnd;
          r = constant(conjunction);
          for (int in : inputs) {
            const LocalBdd x = diagram(module, in, made);
            r = own(conjunction ? m_->bdd_and(r.get(), x.get()) : m_->bdd_or(r.get(), x.get()));
          }
        }
        break;
      }
    }
    made.emplace(g, r);
    return r;
  }

  // The chance of f from its variables'; that of !f is one minus it.
  Chance chance(Ref f, const std::unordered_map<unsigned, Chance>& of_var,
                std::unordered_map<dd::Node*, Chance>& memo) {
    dd::Node* n = dd::regular(f);
    Chance v;
    if (dd::is_leaf(n)) {
      v = {1.0, 1.0};
    } else if (auto it = memo.find(n); it != memo.end()) {
      v = it->second;
    } else {
      const Chance t = chance(dd::Manager::then_of(n), of_var, memo);
      const Chance e = chance(dd::Manager::else_of(n), of_var, memo);
      const Chance x = of_var.at(dd::node_index(n));
      v = {x.p * t.p + (1.0 - x.p) * e.p, x.share * t.share + (1.0 - x.share) * e.share};
      memo.emplace(n, v);
    }
    if (dd::is_complement(f)) v = {1.0 - v.p, 1.0 - v.share};
    return v;
  }

  const SaGateGraph& g_;
  std::vector<char> is_module_;
  const std::unordered_map<unsigned, double>& p_;
  std::function<void()> poll_;
  std::vector<unsigned> bit_of_var_;  // the caller's failure bit of each variable
  std::vector<unsigned> var_;         // per gate: the least variable under it
  std::unordered_map<int, Chance> chance_;
  std::unordered_map<unsigned, int> stand_ins_;  // stand-in variable -> module done
  std::uint64_t max_steps_ = 0;
  std::size_t max_nodes_ = 0;
  unsigned ops_ = 0;
  bool out_of_memory_ = false;
  std::size_t next_ = 0;                    // the first gate whose module may not be done
  std::unique_ptr<dd::Manager> m_;          // before the diagrams it holds: dropped after them
  std::unordered_map<int, LocalBdd> made_;  // the gates made of the module under way
};

}  // namespace

struct SaGateDiagrams::Road : DiagramRoad {
  using DiagramRoad::DiagramRoad;
};

SaGateDiagrams::SaGateDiagrams(DDMgr* dd, const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p,
                               const std::function<void()>& poll)
    : road_(std::make_unique<Road>(dd, g, top, p, poll)), top_(top) {}

SaGateDiagrams::~SaGateDiagrams() = default;

std::optional<SaChance> SaGateDiagrams::run(std::uint64_t max_steps, std::size_t max_nodes) {
  return road_->bounded(top_, max_steps, max_nodes);
}

struct SaGateExpansion::Road : ChanceRoad {
  using ChanceRoad::ChanceRoad;
};

SaGateExpansion::SaGateExpansion(const SaGateGraph& g, int top, const std::unordered_map<unsigned, double>& p,
                                 std::function<void()> poll)
    : road_(std::make_unique<Road>(g, top, p, std::move(poll))), top_(top) {}

SaGateExpansion::~SaGateExpansion() = default;

std::optional<SaChance> SaGateExpansion::run(std::size_t budget) { return road_->of_top(top_, budget); }

bool SaGateExpansion::out_of_memory() const { return road_->out_of_memory(); }

std::size_t SaGateExpansion::gates_within(std::size_t bytes) const { return road_->gates_within(bytes); }

std::optional<SaChance> sa_gate_chance_expanded(const SaGateGraph& g, int top,
                                                const std::unordered_map<unsigned, double>& p,
                                                const std::function<void()>& poll, std::size_t budget) {
  return ChanceRoad(g, top, p, poll).of_top(top, budget);
}

SaChance sa_gate_chance_diagrams(DDMgr* dd, const SaGateGraph& g, int top,
                                 const std::unordered_map<unsigned, double>& p, const std::function<void()>& poll) {
  const std::optional<SaChance> c = DiagramRoad(dd, g, top, p, poll).bounded(top, 0, 0);
  if (!c) throw std::bad_alloc();
  return *c;
}

std::optional<SaChance> sa_gate_chance_bounded_diagrams(DDMgr* dd, const SaGateGraph& g, int top,
                                                        const std::unordered_map<unsigned, double>& p,
                                                        std::uint64_t max_steps, std::size_t max_nodes,
                                                        const std::function<void()>& poll) {
  return DiagramRoad(dd, g, top, p, poll).bounded(top, max_steps, max_nodes);
}
