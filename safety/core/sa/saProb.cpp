// Fault-tree probabilities on BDDs and their parametric form.
#include "safety/core/sa/saProb.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saCutFamily.h"
#include "safety/core/sa/saModularFt.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPlainNodes.h"
#include "safety/core/sa/utils/NumberText.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/saProb";
using dd::Ref;
using sa_plain::DNode;
using sa_plain::mix;
using sa_plain::NodeTable;

// The probability source of a BDD variable: the fault mode of the model
// variable it encodes.
class VarProbabilities {
 public:
  VarProbabilities(PellumEnv* env, SaTask* task) : env_(env), task_(task), enc_(bdd_enc_of(env)) {}

  // The model variable's printed name of a DD index.
  const std::string& name(unsigned index) {
    auto it = names_.find(index);
    if (it != names_.end()) return it->second;
    Node* var = BddEnc_get_var_name_from_dd_index(enc_, static_cast<int>(index));
    return names_.emplace(index, var == nullptr ? std::string() : sa_sprint(env_, var)).first->second;
  }

  // Whether the variable's nominal value is TRUE (it fails by turning
  // FALSE).
  bool nominal_true(unsigned index) { return task_ != nullptr && task_->var_nominal_true(name(index).c_str()); }

  // Probability that the variable is away from its nominal value: its
  // fault mode's; 0 (logged) without one. The weight of a bit's 1 in a
  // function whose bits of nominal-TRUE variables are negated
  // (SaNominalFlip).
  double failed(unsigned index) {
    if (auto known = found_.find(index); known != found_.end()) return known->second;
    const std::string& n = name(index);
    if (task_ != nullptr && task_->var_fm_name(n.c_str()) != nullptr) {
      return found_.emplace(index, task_->var_probability(n.c_str())).first->second;
    }
    Logger* logger = PellumEnv_get<Logger>(env_, ENV_LOGGER);
    if (opt_verbose_level_at_least(env_, 1)) Logger_log(logger, "No probability found for monitor var: %s", n.c_str());
    return 0.0;
  }

  // The function with the bits of its nominal-TRUE failure variables
  // negated: its 1s then mean "failed" everywhere, and its probability is
  // made of the fault modes' own probabilities. Weighing a nominal-TRUE bit
  // by 1 - p instead loses p to rounding: complemented nodes near 1 leave
  // nothing of a probability below the rounding error of 1.
  BddHandle flipped(bdd_ptr f) const {
    DDMgr* dd = BddEnc_get_dd_manager(enc_);
    if (task_ == nullptr || !task_->any_nominal_true()) return BddHandle::share(dd, f);
    return SaNominalFlip::of_support(enc_, f)(f);
  }

  const char* fm(unsigned index) {
    const std::string& n = name(index);
    return task_ == nullptr ? nullptr : task_->var_fm_name(n.c_str());
  }

 private:
  PellumEnv* env_;
  SaTask* task_;
  BddEnc* enc_;
  std::unordered_map<unsigned, std::string> names_;
  std::unordered_map<unsigned, double> found_;  // probabilities of variables with a fault mode
};

Ref cof1(Ref f) { return dd::complement_if(dd::Manager::then_of(f), dd::is_complement(f)); }
Ref cof0(Ref f) { return dd::complement_if(dd::Manager::else_of(f), dd::is_complement(f)); }

// P(f) with memo on regular nodes; P(!f) = 1 - P(f).
class BddProbability {
 public:
  BddProbability(dd::Manager& m, VarProbabilities& probs) : m_(m), probs_(probs) {}
  ~BddProbability() {
    for (auto& e : memo_) m_.deref(e.first);
  }
  BddProbability(const BddProbability&) = delete;
  BddProbability& operator=(const BddProbability&) = delete;
  // The probability that the variable at a DD index is away from its
  // nominal value, as the walks take it.
  long double failed_of_index(unsigned index) { return probs_.failed(index); }
  // Whether its nominal value is TRUE.
  bool nominal_true_at(unsigned index) { return probs_.nominal_true(index); }
  double operator()(Ref f) {
    // The walks weigh the bits of the function flipped to "failed" by the
    // fault modes' probabilities.
    const BddHandle g = probs_.flipped(f);
    // A small function (the cube of a cut set) is evaluated with a scratch
    // memo of its own: the same arithmetic, without filling the shared memo
    // with nodes no other function has.
    Scratch scratch;
    if (fits(g.get(), scratch)) return eval(g.get(), scratch);
    return eval_shared(g.get());
  }

 private:
  struct Scratch {
    static constexpr int kSize = 32;
    struct Entry {
      Ref node;
      double value;
      bool known;
    };
    Entry entries[kSize];
    int used = 0;
    Entry* find(Ref r) {
      for (int i = 0; i < used; ++i)
        if (entries[i].node == r) return &entries[i];
      return nullptr;
    }
  };

  // Enters the nodes of f in the scratch memo; false when they do not fit.
  bool fits(Ref f, Scratch& memo) {
    if (f == m_.one() || f == m_.logic_zero()) return true;
    Ref r = dd::regular(f);
    if (memo.find(r) != nullptr) return true;
    if (memo.used == Scratch::kSize) return false;
    memo.entries[memo.used++] = {r, 0.0, false};
    return fits(cof0(r), memo) && fits(cof1(r), memo);
  }

  double eval(Ref f, Scratch& memo) {
    if (f == m_.one()) return 1.0;
    if (f == m_.logic_zero()) return 0.0;
    Ref r = dd::regular(f);
    Scratch::Entry* e = memo.find(r);
    assert(e != nullptr && "BddProbability::eval: fits() entered every node of the function");
    if (!e->known) {
      const long double p = probs_.failed(dd::node_index(r));
      e->value = static_cast<double>((1.0L - p) * eval(cof0(r), memo) + p * eval(cof1(r), memo));
      e->known = true;
    }
    return dd::is_complement(f) ? 1.0 - e->value : e->value;
  }

  double eval_shared(Ref f) {
    if (f == m_.one()) return 1.0;
    if (f == m_.logic_zero()) return 0.0;
    Ref r = dd::regular(f);
    double pr;
    auto it = memo_.find(r);
    if (it != memo_.end()) {
      pr = it->second;
    } else {
      const long double p = probs_.failed(dd::node_index(r));
      const long double v = (1.0L - p) * eval_shared(cof0(r)) + p * eval_shared(cof1(r));
      pr = static_cast<double>(v);
      memo_.emplace(m_.ref_copy(r), pr);
    }
    return dd::is_complement(f) ? 1.0 - pr : pr;
  }

  dd::Manager& m_;
  VarProbabilities& probs_;
  std::unordered_map<Ref, double> memo_;
};

struct ProbCtx {
  PellumEnv* env;
  BddEnc* enc;
  DDMgr* dd;
  bool top_only;
  bool symbolic;  // the root's BDD is wanted
  BddProbability& prob;
  // BDDs of the basic events met, by variable and value text.
  std::unordered_map<std::string, BddHandle> events;
  std::unique_ptr<SaSymbolsByName> symbols;  // made at the first event
  std::unordered_map<const FaultTree*, BddHandle> basics;  // the BDD of every basic event node met
  // The gate whose probability a note gave (its BDD is then not made).
  const FaultTree* known_gate = nullptr;
  double known_probability = 0;
  SaTask* task = nullptr;
  const FaultTree* root = nullptr;  // the tree whose probability is asked
};

// The disjunction of positive cubes, each the ascending levels of its
// variables, sorted. A range of them shares its first `depth` levels; its
// first cube's next level x is the topmost among the range's next levels,
// and the cubes that have it come first. So the disjunction of the range is
// x ? (A | B) : B, with A that of the cubes with x (past x) and B that of
// the others, neither depending on x. Ranges of different prefixes often
// hold the same suffixes (a product of disjunctions repeats each factor's
// cubes under every prefix of the others): the ranges are first numbered by
// their sets of suffixes, (x, A, B) hash-consed, and the function is made
// once per distinct set. It is made in a small diagram of its own (no
// complement edges: every function here is monotone), whose tables fit the
// job, and only the result is copied into the manager: the disjunctions of
// a tree of 46,000 cut sets probe the tables about a million times, and in
// the manager's tables, shared with everything else, each probe missed the
// processor's caches. The function, hence the manager's BDD, is the same.
class CubeUnion {
 public:
  explicit CubeUnion(const std::vector<std::span<const int>>& cubes) : cubes_(cubes) {}

  // The disjunction of all the cubes, in the manager; referenced. None
  // once its own diagram holds more than `node_limit` nodes.
  std::optional<Ref> all(dd::Manager& m, std::size_t node_limit = std::numeric_limits<std::size_t>::max()) {
    sets_.reserve(cubes_.size() + 2);
    sets_.push_back({-1, 0, 0});  // kFalse
    sets_.push_back({-1, 1, 1});  // kTrue
    const std::uint32_t root = number(0, cubes_.size(), 0);
    nodes_.reserve(4 * sets_.size() + 2);
    std::size_t slots = std::size_t{1} << 12;
    while (slots < 8 * sets_.size()) slots <<= 1;
    or_cache_.assign(slots, {kNone, kNone, kNone});
    of_set_.assign(sets_.size(), kNone);
    node_limit_ = node_limit;
    const std::uint32_t f = function(root);
    if (over_) return std::nullopt;
    std::vector<Ref> copies(nodes_.size(), nullptr);
    Ref r = nodes_.copy(m, f, copies);
    m.ref(r);
    for (Ref c : copies)
      if (c != nullptr) m.deref(c);
    return r;
  }

 private:
  static constexpr std::uint32_t kFalse = NodeTable::kZero, kTrue = NodeTable::kOne, kNone = NodeTable::kNone;
  struct Set {
    int x;  // level; -1 for the constants
    std::uint32_t with, without;
  };
  struct SetHash {
    std::size_t operator()(const Set& s) const {
      std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.x)) * 0x9E3779B97F4A7C15ULL;
      h ^= (static_cast<std::uint64_t>(s.with) << 32 | s.without) * 0xC2B2AE3D27D4EB4FULL;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct SetEq {
    bool operator()(const Set& a, const Set& b) const {
      return a.x == b.x && a.with == b.with && a.without == b.without;
    }
  };
  struct OrEntry {
    std::uint32_t f, g, r;
  };

  // The number of the set of suffixes past `depth` of [lo, hi).
  std::uint32_t number(std::size_t lo, std::size_t hi, std::size_t depth) {
    if (lo == hi) return kFalse;
    if (cubes_[lo].size() == depth) return kTrue;  // a prefix of every other cube
    const int x = cubes_[lo][depth];
    std::size_t mid = lo + 1;
    while (mid < hi && cubes_[mid][depth] == x) ++mid;
    const std::uint32_t a = number(lo, mid, depth + 1);
    const std::uint32_t b = number(mid, hi, depth);
    if (a == b) return a;  // x ? A : A
    const Set s{x, a, b};
    auto [at, fresh] = ids_.emplace(s, static_cast<std::uint32_t>(sets_.size()));
    if (fresh) sets_.push_back(s);
    return at->second;
  }

  // The node of a numbered set: x ? A | B : B.
  std::uint32_t function(std::uint32_t set) {
    if (set == kFalse || set == kTrue) return set;
    if (over_) return kFalse;
    if (of_set_[set] != kNone) return of_set_[set];
    const Set s = sets_[set];
    const std::uint32_t a = function(s.with);
    const std::uint32_t b = function(s.without);
    return of_set_[set] = nodes_.make(s.x, disjoin(a, b), b);
  }

  std::uint32_t disjoin(std::uint32_t f, std::uint32_t g) {
    if (f == kTrue || g == kTrue) return kTrue;
    if (over_) return kFalse;
    if (f == kFalse || f == g) return g;
    if (g == kFalse) return f;
    if (f > g) std::swap(f, g);
    OrEntry& e = or_cache_[mix(f, g, 7) & (or_cache_.size() - 1)];
    if (e.f == f && e.g == g) return e.r;
    const DNode nf = nodes_[f], ng = nodes_[g];
    const int level = std::min(nf.level, ng.level);
    const std::uint32_t hi = disjoin(nf.level == level ? nf.hi : f, ng.level == level ? ng.hi : g);
    const std::uint32_t lo = disjoin(nf.level == level ? nf.lo : f, ng.level == level ? ng.lo : g);
    const std::uint32_t r = nodes_.make(level, hi, lo);
    if (nodes_.size() > node_limit_) over_ = true;  // what is made is no longer the union
    // The cache grows with the nodes made: a cache of a fixed size lost
    // the results of a union of thousands of cubes faster than they were
    // asked for again, and made the same nodes again and again (minutes
    // for a tree of 5,000 cut sets of 1,000 events).
    if (nodes_.size() > or_cache_.size()) grow_cache();
    or_cache_[mix(f, g, 7) & (or_cache_.size() - 1)] = {f, g, r};
    return r;
  }

  void grow_cache() {
    std::vector<OrEntry> old(2 * or_cache_.size(), {kNone, kNone, kNone});
    old.swap(or_cache_);
    for (const OrEntry& e : old)
      if (e.f != kNone) or_cache_[mix(e.f, e.g, 7) & (or_cache_.size() - 1)] = e;
  }

  const std::vector<std::span<const int>>& cubes_;
  std::vector<Set> sets_;
  std::unordered_map<Set, std::uint32_t, SetHash, SetEq> ids_;
  NodeTable nodes_;
  std::vector<OrEntry> or_cache_;
  std::vector<std::uint32_t> of_set_;
  std::size_t node_limit_ = 0;
  bool over_ = false;  // the diagram outgrew node_limit_
};

// The note of sa_note_cut_set_union.
struct CutSetUnion {
  FaultTree* gate = nullptr;
  DDMgr* dd = nullptr;
  bdd_ptr bdd = nullptr;
  std::size_t children = 0;
  double probability = -1;  // >= 0: the gate's probability, noted instead of a BDD
};
CutSetUnion& cut_set_union() {
  static CutSetUnion note;
  return note;
}

// The noted disjunction of the gate's cut sets (the caller owns it), or
// null. Its support must be the variables of the gates' events.
bdd_ptr take_cut_set_union(const FaultTree* gate, DDMgr* dd, std::size_t children, std::vector<int> levels) {
  CutSetUnion& note = cut_set_union();
  if (note.bdd == nullptr || note.gate != gate || note.dd != dd || note.children != children) return nullptr;
  assert(dd_get_ref_count(dd, note.bdd) > 0 && "take_cut_set_union: the note holds a reference to its union");
  BddHandle u(dd, note.bdd);
  note = CutSetUnion{};
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  std::vector<int> support;
  for (unsigned index : m.support_indices(u.get())) support.push_back(m.perm(index));
  std::sort(support.begin(), support.end());
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  if (support != levels) return nullptr;
  return u.release();
}

// The index of the variable of a literal (its BDD is the variable itself,
// or its negation when *negated is set), or -1.
int literal_of(dd::Manager& m, Ref f, bool* negated) {
  if (dd::is_leaf(f) || dd::Manager::then_of(f) != m.one() || dd::Manager::else_of(f) != m.logic_zero()) return -1;
  *negated = dd::is_complement(f);
  return static_cast<int>(dd::node_index(f));
}

// The noted probability of the gate, when the note is one of a
// probability for it with that many children (the note is then taken).
bool take_cut_set_probability(const FaultTree* gate, std::size_t children, double* p) {
  CutSetUnion& note = cut_set_union();
  if (note.probability < 0 || note.gate != gate || note.children != children) return false;
  *p = note.probability;
  note = CutSetUnion{};
  return true;
}

BddHandle compute_ft_probability_aux(ProbCtx* ctx, FaultTree* node);

// The probability of the union of positive cubes over the manager's levels
// (sorted, each its ascending levels) from the family of their sets.
std::optional<double> family_probability(ProbCtx* ctx, const std::vector<std::span<const int>>& cubes) {
  SaCutFamilies families([env = ctx->env] { Cmd_check_interrupt(env); });
  // A range of the cubes sharing their first `depth` levels: those with the
  // range's first next level x, then the others (each below x).
  auto family = [&](auto& self, std::size_t lo, std::size_t hi, std::size_t depth) -> SaCutFamilies::Id {
    if (lo == hi) return SaCutFamilies::kEmpty;
    if (cubes[lo].size() == depth) return SaCutFamilies::kBase;  // a subset of every other
    const int x = cubes[lo][depth];
    std::size_t mid = lo + 1;
    while (mid < hi && cubes[mid][depth] == x) ++mid;
    const SaCutFamilies::Id with = self(self, lo, mid, depth + 1);
    return families.make(x, with, self(self, mid, hi, depth));
  };
  const SaCutFamilies::Id all = families.minimal(family(family, 0, cubes.size(), 0));
  return sa_family_probability(ctx->env, ctx->task, ctx->dd, families, all);
}

// An OR gate over AND and NULL gates of events that are failure variables
// away from their nominal values (the tree of the cut sets of boolean
// failure variables: TRUE, or FALSE for a variable whose nominal value is
// TRUE): each gate's probability is that of its cube, and the OR's BDD the
// union of the cubes, without making a BDD per gate. The union is made over
// failure bits (1 means failed) and the bits of nominal-TRUE variables are
// negated back. Null (and nothing set on the gates) when the gate is not of
// that shape; its events are then evaluated already.
bdd_ptr or_of_event_conjunctions(ProbCtx* ctx, FaultTree* node) {
  FtList* kids = ft_get_children(node);
  if (kids == nullptr || kids->items.size() < 3) return nullptr;
  const std::vector<FaultTree*>& gates = kids->items;
  for (std::size_t g = 0; g < gates.size(); ++g) {
    ft_prefetch_ahead(gates, g);
    FaultTree* gate = gates[g];
    const unsigned type = ft_get_type(gate);
    FtList* events = ft_get_children(gate);
    if ((type != FT_AND && type != FT_NULL) || events == nullptr || events->items.empty()) return nullptr;
    for (FaultTree* e : events->items)
      if (ft_get_type(e) != FT_BASIC) return nullptr;
  }
  DDMgr* dd = ctx->dd;
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  // The events' literals (each event evaluated once, as the plain walk
  // does): their levels and probabilities, found through a small table of
  // the event nodes (a tree of many cut sets shares a few events among
  // hundreds of thousands of places).
  struct Literal {
    const FaultTree* event;
    int level;
    long double p;
  };
  std::vector<Literal> literals;
  std::vector<unsigned> flipped;  // the indices of the negated literals' variables
  std::vector<std::int32_t> slots(64, -1);
  auto slot_of = [](const FaultTree* e) {
    std::size_t h = reinterpret_cast<std::uintptr_t>(e) >> 4;
    h ^= h >> 17;
    return (h * 0x9E3779B97F4A7C15ULL) >> 20;
  };
  auto find = [&](const FaultTree* e) -> std::int32_t& {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = slot_of(e) & mask;; at = (at + 1) & mask) {
      std::int32_t& s = slots[at];
      if (s < 0 || literals[static_cast<std::size_t>(s)].event == e) return s;
    }
  };
  for (std::size_t g = 0; g < gates.size(); ++g) {
    ft_prefetch_ahead(gates, g);
    for (FaultTree* e : ft_get_children(gates[g])->items) {
      std::int32_t& s = find(e);
      if (s >= 0) continue;
      bool negated = false;
      const int index = literal_of(m, compute_ft_probability_aux(ctx, e).get(), &negated);
      if (index < 0) return nullptr;
      const auto at = static_cast<unsigned>(index);
      if (negated != ctx->prob.nominal_true_at(at)) return nullptr;
      if (negated) flipped.push_back(at);
      s = static_cast<std::int32_t>(literals.size());
      literals.push_back({e, m.perm(at), ctx->prob.failed_of_index(at)});
      if (4 * literals.size() > slots.size()) {  // grow to a quarter full
        slots.assign(2 * slots.size(), -1);
        for (std::size_t i = 0; i < literals.size(); ++i) find(literals[i].event) = static_cast<std::int32_t>(i);
      }
    }
  }
  dd::Manager::NoReorder hold(m);
  std::vector<int> levels;  // every gate's, one after the other
  std::vector<std::pair<std::size_t, std::size_t>> extent;
  extent.reserve(kids->items.size());
  std::vector<long double> p_at_level(static_cast<std::size_t>(m.size()) + 1, 0.0L);
  for (const Literal& l : literals) p_at_level[static_cast<std::size_t>(l.level)] = l.p;
  for (std::size_t g = 0; g < gates.size(); ++g) {
    ft_prefetch_ahead(gates, g);
    FaultTree* gate = gates[g];
    const std::size_t first = levels.size();
    for (FaultTree* e : ft_get_children(gate)->items) levels.push_back(literals[static_cast<std::size_t>(find(e))].level);
    std::sort(levels.begin() + static_cast<std::ptrdiff_t>(first), levels.end());
    levels.erase(std::unique(levels.begin() + static_cast<std::ptrdiff_t>(first), levels.end()), levels.end());
    extent.emplace_back(first, levels.size() - first);
    if (!ctx->top_only) {
      // What the probability of the cube's BDD gives, bottom level first.
      double v = 1.0;
      for (std::size_t k = levels.size(); k-- > first;) {
        const long double p = p_at_level[static_cast<std::size_t>(levels[k])];
        v = static_cast<double>((1.0L - p) * 0.0 + p * v);
      }
      ft_set_probability(gate, v);
    }
  }
  if (!ctx->symbolic && take_cut_set_probability(node, kids->items.size(), &ctx->known_probability)) {
    ctx->known_gate = node;
    return bdd_true(dd);  // stands for the union: the gate's probability is the noted one
  }
  std::vector<int> event_levels;
  event_levels.reserve(literals.size());
  for (const Literal& l : literals) event_levels.push_back(l.level);
  if (bdd_ptr known = take_cut_set_union(node, dd, kids->items.size(), std::move(event_levels))) return known;
  std::vector<std::span<const int>> cubes;
  cubes.reserve(extent.size());
  for (auto [first, size] : extent) cubes.emplace_back(levels.data() + first, size);
  std::sort(cubes.begin(), cubes.end(), [](std::span<const int> a, std::span<const int> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  });
  // The union's diagram in the manager's order can take millions of nodes
  // where the tree's probability is cheap from its structure (a bounded
  // engine's session orders its variables as declared, its history
  // variables apart from their events): past a budget, the root's
  // probability comes from the gates of the family of its cut sets.
  const bool by_family = !ctx->symbolic && node == ctx->root;
  std::optional<Ref> made =
      CubeUnion(cubes).all(m, by_family ? std::max<std::size_t>(std::size_t{1} << 20, 16 * levels.size())
                                        : std::numeric_limits<std::size_t>::max());
  if (!made) {
    if (const std::optional<double> p = family_probability(ctx, cubes)) {
      ctx->known_gate = node;
      ctx->known_probability = *p;
      return bdd_true(dd);  // stands for the union, as a noted probability does
    }
    made = CubeUnion(cubes).all(m);
  }
  Ref u = *made;
  if (flipped.empty()) return u;
  Ref back = m.bdd_negate_variables(u, flipped);
  m.deref(u);
  return back;
}

BddHandle compute_ft_probability_aux(ProbCtx* ctx, FaultTree* node) {
  DDMgr* dd = ctx->dd;
  const unsigned type = ft_get_type(node);
  if (type < FT_BASIC || type > FT_NULL) PELLUM_INVALID_CODE(kSource);
  BddHandle b;
  if (type == FT_BASIC) {
    // An event shared by many cut sets is evaluated (and given its
    // probability) once.
    if (auto seen = ctx->basics.find(node); seen != ctx->basics.end()) return seen->second;
    if (ft_is_true_event(node)) {
      b = BddHandle::one(dd);
    } else if (ft_is_false_event(node)) {
      b = BddHandle::zero(dd);
    } else {
      const bool is_false = std::strcmp(ft_get_value(node), "FALSE") == 0;
      std::string key(ft_get_variable(node));
      key.append(is_false ? "\n0" : "\n1");
      auto it = ctx->events.find(key);
      if (it == ctx->events.end()) {
        NodeMgr* nm = PellumEnv_get<NodeMgr>(ctx->env, ENV_NODE_MGR);
        if (ctx->symbols == nullptr) ctx->symbols = std::make_unique<SaSymbolsByName>(ctx->enc);
        Node* var = ctx->symbols->find(ft_get_variable(node));
        if (var == nullptr) var = string2node(ctx->enc, ft_get_variable(node));
        Node* value = is_false ? sa_make_false(nm) : sa_make_true(nm);
        it = ctx->events.emplace(key, BddHandle(dd, sa_var_equal_bdd(ctx->enc, var, value))).first;
      }
      b = it->second;
    }
  } else if (bdd_ptr u = type == FT_OR ? or_of_event_conjunctions(ctx, node) : nullptr; u != nullptr) {
    b = BddHandle(dd, u);
  } else {
    // The children's BDDs are combined pairwise, level by level: a gate over
    // thousands of cut sets then costs about log2(n) passes over the
    // growing result instead of n.
    const bool is_or = type == FT_OR;
    FtList* kids = ft_get_children(node);
    const int n = kids == nullptr ? 0 : ft_list_length(kids);
    std::vector<BddHandle> parts;
    parts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) parts.push_back(compute_ft_probability_aux(ctx, ft_list_get(kids, i)));
    if (parts.empty()) parts.push_back(is_or ? BddHandle::zero(dd) : BddHandle::one(dd));
    // A conjunction of single positive variables (a cut set of boolean
    // failure variables) is their cube, made in one step.
    dd::Manager& m = *DDMgr_get_dd_manager(dd);
    std::vector<unsigned> literals;
    for (const BddHandle& held : parts) {
      bdd_ptr part = held.get();
      if (is_or || dd::is_leaf(part) || dd::is_complement(part) || dd::Manager::then_of(part) != m.one() ||
          dd::Manager::else_of(part) != m.logic_zero())
        break;
      literals.push_back(dd::node_index(part));
    }
    if (parts.size() > 1 && literals.size() == parts.size()) {
      parts.clear();
      parts.emplace_back(dd, m.bdd_cube_from_indices(literals));
    }
    while (parts.size() > 1) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (i + 1 < parts.size()) {
          parts[i] = is_or ? parts[i] | parts[i + 1] : parts[i] & parts[i + 1];
          parts[i + 1] = BddHandle();
        }
        if (kept != i) parts[kept] = std::move(parts[i]);
        ++kept;
      }
      parts.resize(kept);
    }
    b = std::move(parts.front());
  }
  if (!ctx->top_only) {
    dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
    ft_set_probability(node, node == ctx->known_gate ? ctx->known_probability : ctx->prob(b.get()));
  }
  if (type == FT_BASIC) ctx->basics.emplace(node, b);
  return b;
}

}  // namespace

double compute_ft_probability(PellumEnv* env, SaTask* task, FaultTree* tree, bool top_only, bool parametric,
                              bdd_ptr* out) {
  BddEnc* enc = bdd_enc_of(env);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  VarProbabilities probs(env, task);
  BddProbability prob(*DDMgr_get_dd_manager(dd), probs);
  ProbCtx ctx{env, enc, dd, top_only, parametric, prob, {}, nullptr, {}};
  ctx.task = task;
  ctx.root = tree;
  BddHandle b = compute_ft_probability_aux(&ctx, tree);
  if (top_only) {
    dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
    ft_set_probability(tree, tree == ctx.known_gate ? ctx.known_probability : ctx.prob(b.get()));
  }
  // A noted probability leaves the root without its BDD.
  if (out != nullptr) *out = ctx.known_gate == nullptr ? b.release() : nullptr;
  return ft_get_probability(tree);
}

void sa_note_cut_set_union(FaultTree* gate, DDMgr* dd, bdd_ptr cut_union) {
  sa_drop_cut_set_union();
  const FtList* kids = ft_get_children(gate);
  cut_set_union() = CutSetUnion{gate, dd, cut_union, kids == nullptr ? 0 : kids->items.size()};
}

void sa_note_cut_set_probability(FaultTree* gate, double p) {
  assert(p >= 0 && "sa_note_cut_set_probability: a probability");
  sa_drop_cut_set_union();
  const FtList* kids = ft_get_children(gate);
  cut_set_union() = CutSetUnion{gate, nullptr, nullptr, kids == nullptr ? 0 : kids->items.size(), p};
}

std::vector<double> sa_failure_bit_probabilities(PellumEnv* env, SaTask* task, const std::vector<unsigned>& indices) {
  VarProbabilities probs(env, task);
  std::vector<double> out;
  out.reserve(indices.size());
  for (unsigned index : indices) out.push_back(probs.failed(index));
  return out;
}

void sa_drop_cut_set_union() {
  CutSetUnion& note = cut_set_union();
  if (note.bdd != nullptr) bdd_free(note.dd, note.bdd);
  note = CutSetUnion{};
}

double bdd_probability_fresh(PellumEnv* env, bdd_ptr f, SaTask* task) {
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc_of(env));
  VarProbabilities probs(env, task);
  dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
  BddProbability prob(*DDMgr_get_dd_manager(dd), probs);
  return prob(f);
}

double get_event_probability(SymbTable* st, SaTask* task, const char* variable, const char* value) {
  if (std::strcmp(variable, "true") == 0 && std::strcmp(value, "true") == 0) return 1.0;
  if (std::strcmp(variable, "false") == 0 && std::strcmp(value, "false") == 0) return 0.0;
  char key[1174];
  PELLUM_CHECK_SNPRINTF(std::snprintf(key, sizeof key, "%s_%s_%s", variable, value, "PROBABILITY"),
                        sizeof key, kSource);
  const std::string body = get_define_body_string(st, key);
  if (!body.empty()) return std::strtod(body.c_str(), nullptr);
  if (task != nullptr && task->var_fm_name(variable) != nullptr) return task->var_probability(variable);
  const bool is_false = std::strcmp(value, "FALSE") == 0;
  PellumEnv* env = SymbTable_get_environment(st);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\nWarning: probability of basic event \"%s = %s\" undefined\n", variable, value);
  StreamMgr_print_error(streams, "Assuming \"%.1f\" as default probability.\n", is_false ? 1.0 : 0.0);
  return is_false ? 1.0 : 0.0;
}

int print_probability(PellumEnv* env, double p) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "\nProbability = %.2e\n", p);
  return 0;
}

namespace {

// A fresh file beside file_name (same folder, so that the rename that puts it
// in place replaces file_name itself and never crosses file systems), made
// and opened in one step: nothing planted under a guessable name, a symbolic
// link included, is ever followed. It gets the mode a plain new file would.
std::FILE* open_sibling_temp(const std::string& file_name, std::string* tmp) {
  const std::size_t slash = file_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : file_name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  std::string name = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // on failure the file only stays private to its owner
  std::FILE* out = fdopen(fd, "w");
  if (out == nullptr) {
    close(fd);
    std::remove(name.c_str());
    return nullptr;
  }
  *tmp = name;
  return out;
}

}  // namespace

int dump_ft_probability_function(PellumEnv* env, bdd_ptr f, SaTask* task, const char* path) {
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc_of(env));
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  dd::Manager::NoReorder hold(m);
  VarProbabilities probs(env, task);

  // Parents per regular node: nodes reached twice become definitions.
  std::unordered_map<Ref, int> uses;
  std::function<void(Ref)> count = [&](Ref g) {
    if (dd::is_leaf(g)) return;
    Ref r = dd::regular(g);
    if (uses[r]++ > 0) return;
    count(cof0(r));
    count(cof1(r));
  };
  count(f);

  std::vector<std::string> params;
  std::map<std::string, double> defaults;
  std::vector<std::pair<std::string, std::string>> defs;  // name, body (deeper first)
  std::unordered_map<Ref, std::string> named;
  std::function<std::string(Ref)> expr = [&](Ref g) -> std::string {
    if (g == m.one()) return "1";
    if (g == m.logic_zero()) return "0";
    Ref r = dd::regular(g);
    std::string text;
    if (auto it = named.find(r); it != named.end()) {
      text = it->second;
    } else {
      const unsigned index = dd::node_index(r);
      std::string p;
      // The fault mode's probability weighs the branch of the failure: the
      // else branch of a variable whose nominal value is TRUE.
      bool failed_when_false = false;
      if (const char* fm = probs.fm(index); fm != nullptr) {
        p = "PROB_" + str_dots_to_underscores(fm);
        if (defaults.emplace(p, task->var_probability(probs.name(index).c_str())).second) params.push_back(p);
        failed_when_false = task->var_nominal_true(probs.name(index).c_str());
      } else {
        p = "0";
      }
      std::string e0 = expr(cof0(r)), e1 = expr(cof1(r));
      if (failed_when_false) std::swap(e0, e1);
      // (1 - p) * E(else) + p * E(then), constants folded.
      std::string m, t;
      if (e0 == "1") m.append("(1 - ").append(p).append(")");
      else if (e0 != "0") m.append("(1 - ").append(p).append(") * ").append(e0);
      if (e1 == "1") t = p;
      else if (e1 != "0") t.append(p).append(" * ").append(e1);
      text = m.empty() ? (t.empty() ? std::string("0") : t) : (t.empty() ? m : m.append(" + ").append(t));
      if (uses[r] > 1) {
        char name[32];
        std::snprintf(name, sizeof name, "EXPR_%04d", static_cast<int>(defs.size()));
        defs.emplace_back(name, text);
        named.emplace(r, name);
        text = name;
      } else {
        text = "(" + text + ")";
      }
    }
    return dd::is_complement(g) ? "(1 - " + text + ")" : text;
  };
  const std::string top = expr(f);

  for (int lang = 0; lang < 2; ++lang) {
    const std::string file_name = std::string(path) + (lang == 0 ? ".m" : ".py");
    std::string tmp;
    std::FILE* out = open_sibling_temp(file_name, &tmp);
    if (out == nullptr) continue;
    const char* end = lang == 0 ? ";" : "";
    std::fprintf(out, lang == 0 ? "function prob = %s(" : "def %s(", "fault_probability");
    for (std::size_t i = 0; i < params.size(); ++i) {
      std::fprintf(out, "%s%s", i == 0 ? "" : ", ", params[i].c_str());
      // (as "%e" prints it, with a decimal point in any locale)
      if (lang == 1) std::fprintf(out, "=%s", sa_scientific_text(defaults[params[i]], 6).c_str());
    }
    std::fprintf(out, lang == 0 ? ")\n" : "):\n");
    for (const auto& d : defs) std::fprintf(out, "    %s = %s%s\n", d.first.c_str(), d.second.c_str(), end);
    std::fprintf(out, "    prob = %s%s\n", top.c_str(), end);
    if (lang == 1) {
      std::fprintf(out, "    return prob\n");
      std::fprintf(out, "\nif \"__main__\" == __name__:\n    p = %s()\n    print(\"Default probability of TLE is: %%e\\n\" %% p)\n",
                   "fault_probability");
    }
    const bool ok = std::fclose(out) == 0;
    if (!ok || std::rename(tmp.c_str(), file_name.c_str()) != 0) std::remove(tmp.c_str());
  }
  return 0;
}
