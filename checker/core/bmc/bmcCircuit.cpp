// Frame-by-frame unrolling of a simplified circuit (see bmcCircuit.h).
#include "checker/core/bmc/bmcCircuit.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/rbc/rbc.h"

namespace {

RbcManager* rbc_manager(BeMgr* mgr) { return BeMgr_get_rbc_manager(mgr); }

Rbc* regular(RbcManager* m, Rbc* f) { return Rbc_is_complemented(f) ? RbcManager_make_not(m, f) : f; }

std::uint64_t mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  return k;
}

constexpr std::uint32_t kNoNode = 0xffffffffu;

}  // namespace

BmcCircuitUnroller::BmcCircuitUnroller(BeEnc* enc, BeFsm* fsm, be_ptr property)
    : enc_(enc), mgr_(BeEnc_get_be_manager(enc)) {
  add_node(Node{0, 0});  // the constant false
  for (int i = BeEnc_get_first_untimed_var_index(enc_, BE_VAR_TYPE_CURR); i >= 0;
       i = BeEnc_get_next_var_index(enc_, i, BE_VAR_TYPE_CURR)) {
    if (!BeEnc_is_index_untimed_curr_state(enc_, i)) continue;
    const int pos = static_cast<int>(state_.size());
    state_.push_back(i);
    position_[i] = pos;
    be_ptr next = BeEnc_var_curr_to_next(enc_, BeEnc_index_to_var(enc_, i));
    position_[BeEnc_var_to_index(enc_, next)] = pos;
  }
  property_ = template_of(BeMgr_be_to_rbc(mgr_, property));
  if (!usable_ || reads_next(property_)) {
    usable_ = false;
    return;
  }
  next_fn_.assign(state_.size(), kNone);
  init_value_.assign(state_.size(), -1);

  // The step: trans & invar & next(invar).
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr step = Be_and(mgr_, Be_and(mgr_, BeFsm_get_trans(fsm), invar), BeEnc_shift_curr_to_next(enc_, invar));
  std::vector<Rbc*> conjuncts;
  split(BeMgr_be_to_rbc(mgr_, step), conjuncts);
  for (Rbc* c : conjuncts) {
    const std::uint32_t e = template_of(c);
    const Template& node = templates_[e >> 1];
    // next(v) <-> f (either side, either sign; !(a <-> b) is a <-> !b) with
    // f over the current frame.
    if (node.kind == Kind::kIff) {
      bool defined = false;
      for (int s = 0; s < 2 && !defined; ++s) {
        const std::uint32_t var = node.op[s];
        const std::uint32_t fn = node.op[1 - s];
        const Template& v = templates_[var >> 1];
        if (v.kind != Kind::kNext || next_fn_[v.index] != kNone || reads_next(fn)) continue;
        next_fn_[v.index] = fn ^ (var & 1) ^ (e & 1);
        defined = true;
      }
      if (defined) continue;
    }
    // next(v) or !next(v) alone: a constant function.
    if (node.kind == Kind::kNext && next_fn_[node.index] == kNone) {
      next_fn_[node.index] = template_of(RbcManager_get_true(rbc_manager(mgr_))) ^ (e & 1);
      continue;
    }
    step_constraints_.push_back(e);
  }

  // The initial states: init & invar; literals of state bits become values.
  conjuncts.clear();
  split(BeMgr_be_to_rbc(mgr_, Be_and(mgr_, BeFsm_get_init(fsm), invar)), conjuncts);
  for (Rbc* c : conjuncts) {
    const std::uint32_t e = template_of(c);
    const Template& node = templates_[e >> 1];
    if (node.kind == Kind::kCurr) {
      const signed char value = (e & 1) != 0 ? 0 : 1;
      if (init_value_[node.index] < 0) {
        init_value_[node.index] = value;
        continue;
      }
      if (init_value_[node.index] == value) continue;
    }
    init_constraints_.push_back(e);
  }
  if (reads_next_init()) usable_ = false;
  // The state bits themselves, for reading counterexamples back.
  for (int index : state_) curr_.push_back(template_of(BeMgr_be_to_rbc(mgr_, BeEnc_index_to_var(enc_, index))));
  // Every circuit is numbered: the vertices' numbers are not asked again.
  std::unordered_map<Rbc*, std::uint32_t>().swap(template_id_);
  number_cone_first();
}

void BmcCircuitUnroller::number_cone_first() {
  // The searches evaluate the cone of the property and the constraints
  // through the state bits' functions, frame after frame; numbering it
  // first keeps each frame's memo to that cone (the rest is evaluated only
  // to read a counterexample back).
  constexpr std::uint32_t kUnnumbered = 0xffffffffu;
  std::vector<std::uint32_t> id(templates_.size(), kUnnumbered);
  std::uint32_t next = 0;
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t root) {
    work.push_back(root >> 1);
    while (!work.empty()) {
      const std::uint32_t t = work.back();
      work.pop_back();
      if (id[t] != kUnnumbered) continue;
      id[t] = next++;
      const Template& node = templates_[t];
      const int n = node.kind == Kind::kIte ? 3 : (node.kind == Kind::kAnd || node.kind == Kind::kIff) ? 2 : 0;
      for (int i = n - 1; i >= 0; --i) work.push_back(node.op[i] >> 1);
      if ((node.kind == Kind::kCurr || node.kind == Kind::kNext) && next_fn_[node.index] != kNone) {
        work.push_back(next_fn_[node.index] >> 1);
      }
    }
  };
  visit(property_);
  for (std::uint32_t c : step_constraints_) visit(c);
  for (std::uint32_t c : init_constraints_) visit(c);
  for (std::uint32_t c : curr_) visit(c);
  for (std::uint32_t t = 0; t < templates_.size(); ++t) visit(t * 2);
  auto renumbered = [&](std::uint32_t e) { return e == kNone ? kNone : id[e >> 1] * 2 + (e & 1); };
  std::vector<Template> sorted(templates_.size());
  for (std::uint32_t t = 0; t < templates_.size(); ++t) {
    Template node = templates_[t];
    const int n = node.kind == Kind::kIte ? 3 : (node.kind == Kind::kAnd || node.kind == Kind::kIff) ? 2 : 0;
    for (int i = 0; i < n; ++i) node.op[i] = renumbered(node.op[i]);
    sorted[id[t]] = node;
  }
  templates_.swap(sorted);
  property_ = renumbered(property_);
  for (auto* list : {&next_fn_, &init_constraints_, &step_constraints_, &curr_}) {
    for (std::uint32_t& e : *list) e = renumbered(e);
  }
  is_next_fn_.assign(templates_.size(), false);
  for (std::uint32_t fn : next_fn_) {
    if (fn != kNone) is_next_fn_[fn >> 1] = true;
  }
}

void BmcCircuitUnroller::split(Rbc* f, std::vector<Rbc*>& conjuncts) {
  RbcManager* m = rbc_manager(mgr_);
  std::vector<Rbc*> work{f};
  while (!work.empty()) {
    Rbc* g = work.back();
    work.pop_back();
    if (g == RbcManager_get_true(m)) continue;
    if (Rbc_is_and(g) && !Rbc_is_complemented(g)) {
      work.push_back(Rbc_get_right(g));
      work.push_back(Rbc_get_left(g));
      continue;
    }
    conjuncts.push_back(g);
  }
}

std::uint32_t BmcCircuitUnroller::template_of(Rbc* f) {
  RbcManager* m = rbc_manager(mgr_);
  auto edge_of = [&](Rbc* g, std::uint32_t* e) {
    auto it = template_id_.find(regular(m, g));
    if (it == template_id_.end()) return false;
    *e = it->second * 2 + (Rbc_is_complemented(g) ? 1 : 0);
    return true;
  };
  std::vector<Rbc*> work{regular(m, f)};
  while (!work.empty()) {
    Rbc* g = work.back();
    if (template_id_.count(g) != 0) {
      work.pop_back();
      continue;
    }
    Template t{Kind::kTrue, -1, {0, 0, 0}};
    if (Rbc_is_var(g)) {
      const int index = Rbc_get_var_index(g);
      auto pos = position_.find(index);
      if (pos != position_.end()) {
        t.kind = BeEnc_is_index_untimed_next(enc_, index) ? Kind::kNext : Kind::kCurr;
        t.index = pos->second;
      } else {
        // Input and frozen bits; a timed bit has no place in an untimed circuit.
        if (!BeEnc_is_index_untimed(enc_, index)) usable_ = false;
        t.kind = Kind::kLeaf;
        t.index = index;
      }
    } else if (!Rbc_is_top(g)) {
      Rbc* ops[3] = {nullptr, nullptr, nullptr};
      int n = 2;
      if (Rbc_is_ite(g)) {
        ops[0] = Rbc_get_ite_cond(g);
        ops[1] = Rbc_get_ite_then(g);
        ops[2] = Rbc_get_ite_else(g);
        n = 3;
        t.kind = Kind::kIte;
      } else {
        ops[0] = Rbc_get_left(g);
        ops[1] = Rbc_get_right(g);
        t.kind = Rbc_is_and(g) ? Kind::kAnd : Kind::kIff;
      }
      bool ready = true;
      for (int i = 0; i < n; ++i) {
        if (edge_of(ops[i], &t.op[i])) continue;
        ready = false;
        work.push_back(regular(m, ops[i]));
      }
      if (!ready) continue;
    }
    template_id_.emplace(g, static_cast<std::uint32_t>(templates_.size()));
    templates_.push_back(t);
    work.pop_back();
  }
  std::uint32_t e = 0;
  const bool found = edge_of(f, &e);
  assert(found && "BmcCircuitUnroller::template_of: the root was not numbered");
  (void)found;
  return e;
}

template <typename Hit>
bool BmcCircuitUnroller::cone_has(std::uint32_t root, Hit hit) const {
  std::vector<unsigned char> seen(templates_.size(), 0);
  std::vector<std::uint32_t> work{root >> 1};
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    if (seen[id] != 0) continue;
    seen[id] = 1;
    const Template& t = templates_[id];
    if (hit(t)) return true;
    const int n = t.kind == Kind::kIte ? 3 : (t.kind == Kind::kAnd || t.kind == Kind::kIff) ? 2 : 0;
    for (int i = 0; i < n; ++i) work.push_back(t.op[i] >> 1);
  }
  return false;
}

bool BmcCircuitUnroller::reads_next(std::uint32_t root) const {
  return cone_has(root, [](const Template& t) { return t.kind == Kind::kNext; });
}

int BmcCircuitUnroller::repeats_from() const {
  if (!usable_ || !step_constraints_.empty()) return -1;
  const auto input = [&](const Template& t) {
    return t.kind == Kind::kLeaf && BeEnc_is_index_untimed_input(enc_, t.index);
  };
  // Anything but constants, inputs and the operators.
  const auto other = [&](const Template& t) {
    return t.kind == Kind::kCurr || t.kind == Kind::kNext || (t.kind == Kind::kLeaf && !input(t));
  };
  for (std::uint32_t c : init_constraints_) {
    if (cone_has(c, input)) return -1;
  }
  if (!cone_has(property_, other)) return 0;
  // Reading inputs and state bits both, frames would share inputs.
  if (cone_has(property_, [&](const Template& t) { return t.kind == Kind::kLeaf; })) return -1;
  std::vector<int> bits;
  cone_has(property_, [&](const Template& t) {
    if (t.kind == Kind::kCurr) bits.push_back(t.index);
    return false;
  });
  for (int p : bits) {
    if (next_fn_[p] != kNone && cone_has(next_fn_[p], other)) return -1;
  }
  return 1;
}

bool BmcCircuitUnroller::reads_next_init() const {
  for (std::uint32_t c : init_constraints_) {
    if (reads_next(c)) return true;
  }
  return false;
}

void BmcCircuitUnroller::add_node(Node node) {
  nodes_.push_back(node);
  cnf_.push_back(0);
  refs_.push_back(0);
}

BmcCircuitUnroller::Edge BmcCircuitUnroller::make_and(Edge x, Edge y) {
  if (x > y) std::swap(x, y);
  if (x == 0) return 0;  // false
  if (x == 1) return y;  // true
  if (x == y) return x;
  if ((x ^ 1) == y) return 0;
  if (4 * (strash_used_ + 1) > 3 * strash_.size()) {
    // Twice the slots, every node placed again.
    const size_t size = strash_.empty() ? 1024 : 2 * strash_.size();
    std::vector<std::uint32_t> slots(size, kNoNode);
    for (std::uint32_t id : strash_) {
      if (id == kNoNode) continue;
      size_t h = mix(key_of(nodes_[id])) & (size - 1);
      while (slots[h] != kNoNode) h = (h + 1) & (size - 1);
      slots[h] = id;
    }
    strash_.swap(slots);
  }
  const std::uint64_t key = key_of(Node{x, y});
  const size_t mask = strash_.size() - 1;
  size_t h = mix(key) & mask;
  while (strash_[h] != kNoNode) {
    if (key_of(nodes_[strash_[h]]) == key) return strash_[h] * 2;
    h = (h + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(nodes_.size());
  strash_[h] = id;
  ++strash_used_;
  add_node(Node{x, y});
  for (Edge e : {x, y}) {
    if (refs_[e >> 1] < 2) ++refs_[e >> 1];
  }
  return id * 2;
}

std::uint64_t BmcCircuitUnroller::leaf_key(int untimed_index, int t) const {
  // A frozen bit is one bit in every frame.
  if (BeEnc_is_index_untimed_frozen(enc_, untimed_index)) t = 0;
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(untimed_index)) << 32) | static_cast<std::uint32_t>(t);
}

BmcCircuitUnroller::Edge BmcCircuitUnroller::timed_leaf(int untimed_index, int t) {
  auto [it, fresh] = leaves_.emplace(leaf_key(untimed_index, t), static_cast<std::uint32_t>(nodes_.size()));
  if (fresh) add_node(Node{kLeaf, static_cast<std::uint32_t>(untimed_index)});
  return it->second * 2;
}

BmcCircuitUnroller::Edge* BmcCircuitUnroller::memo(std::uint32_t id, int t) {
  if (static_cast<int>(memo_.size()) <= t) memo_.resize(t + 1);
  std::vector<Edge>& frame = memo_[t];
  // Grown to the numbers asked, so a frame holds the cone evaluated in it.
  if (frame.size() <= id) frame.resize(id + 1, kNone);
  return &frame[id];
}

BmcCircuitUnroller::Edge BmcCircuitUnroller::state_bit(int p, int t, std::uint32_t* need, int* need_t) {
  if (t == 0) return init_value_[p] < 0 ? timed_leaf(state_[p], 0) : static_cast<Edge>(init_value_[p]);
  const std::uint32_t fn = next_fn_[p];
  // A bit without a function is free in each frame (the constraints tie it).
  if (fn == kNone) return timed_leaf(state_[p], t);
  const Edge e = *memo(fn >> 1, t - 1);
  if (e != kNone) return e ^ (fn & 1);
  *need = fn >> 1;
  *need_t = t - 1;
  return kNone;
}

BmcCircuitUnroller::Edge BmcCircuitUnroller::eval(std::uint32_t root, int t) {
  // Post-order over (template node, frame) pairs not yet in the memo: a
  // pair is visited again once its operands are known. A state bit of
  // frame t > 0 is its function at frame t - 1.
  struct Item {
    std::uint32_t id;
    int t;
  };
  std::vector<Item> work{{root >> 1, t}};
  while (!work.empty()) {
    const Item item = work.back();
    if (*memo(item.id, item.t) != kNone) {
      work.pop_back();
      continue;
    }
    const Template node = templates_[item.id];
    Edge value = 0;
    bool ready = true;
    auto operand = [&](std::uint32_t e, Edge* out) {
      const Edge v = *memo(e >> 1, item.t);
      if (v == kNone) {
        ready = false;
        work.push_back({e >> 1, item.t});
        return;
      }
      *out = v ^ (e & 1);
    };
    switch (node.kind) {
      case Kind::kTrue: value = 1; break;
      case Kind::kLeaf: value = timed_leaf(node.index, item.t); break;
      case Kind::kCurr:
      case Kind::kNext: {
        std::uint32_t need = 0;
        int need_t = 0;
        value = state_bit(node.index, node.kind == Kind::kNext ? item.t + 1 : item.t, &need, &need_t);
        if (value == kNone) {
          ready = false;
          work.push_back({need, need_t});
        }
        break;
      }
      case Kind::kAnd:
      case Kind::kIff: {
        Edge a = 0, b = 0;
        operand(node.op[0], &a);
        operand(node.op[1], &b);
        if (!ready) break;
        value = node.kind == Kind::kAnd ? make_and(a, b) : make_and(make_and(a, b ^ 1) ^ 1, make_and(a ^ 1, b) ^ 1);
        break;
      }
      case Kind::kIte: {
        Edge c = 0, a = 0, b = 0;
        operand(node.op[0], &c);
        operand(node.op[1], &a);
        operand(node.op[2], &b);
        if (!ready) break;
        value = make_and(make_and(c, a) ^ 1, make_and(c ^ 1, b) ^ 1) ^ 1;
        break;
      }
    }
    if (!ready) continue;
    // A state bit's function is read by the frame after it too, which may
    // not be built yet when this frame is converted: its node is marked as
    // read twice as soon as it is made, so that it is converted on its own
    // and never taken into the cut of a node of its own frame (taken in, it
    // would be converted a second time for the next frame, and the two
    // copies would share nothing the search learns).
    if (is_next_fn_[item.id]) refs_[value >> 1] = 2;
    *memo(item.id, item.t) = value;
    work.pop_back();
  }
  return *memo(root >> 1, t) ^ (root & 1);
}

bool BmcCircuitUnroller::is_and(Edge e) const { return (e >> 1) != 0 && nodes_[e >> 1].a != kLeaf; }

void BmcCircuitUnroller::gate_of(std::uint32_t n, Gate* g) {
  std::vector<std::uint32_t>& in = g->inputs;
  in.assign({nodes_[n].a >> 1, nodes_[n].b >> 1});
  g->truth = truth_of(n * 2, *g);
  int literals = literal_count(cubes_of(g->truth, 2));
  auto has = [&](std::uint32_t x) { return std::find(in.begin(), in.end(), x) != in.end(); };
  // An exclusive or is converted over its two signals and nothing more.
  const std::uint32_t xor_operand = xor_of(n);
  if (xor_operand != kNotXor) {
    in.assign({nodes_[xor_operand].a >> 1, nodes_[xor_operand].b >> 1});
    g->truth = truth_of(n * 2, *g);
    return;
  }
  // An input that only this cone reads and that has no variable yet is
  // replaced by its operands while the cut stays within kCutInputs and its
  // clauses hold no more literals than those of the input's own conversion
  // beside it would (a bounded number of times: chains over the same inputs
  // stop). Two shapes keep their variables: an exclusive or stays a node of
  // its own (on parity logic the searches learn over those variables: taken
  // into wider cuts, the conflicts grew several times), and a conjunction
  // or disjunction of literals stops at kConjunctionInputs (wider ones lost
  // the variables of their parts, and the searches on deep control logic
  // took many times the decisions and propagations); multiplexers and
  // other mixed functions grow to kCutInputs.
  int taken = 0;
  Gate wider;
  for (bool grew = true; grew && taken < kMaxTakenIn;) {
    grew = false;
    for (size_t i = 0; i < in.size() && !grew; ++i) {
      const std::uint32_t x = in[i];
      if (!is_and(x * 2) || refs_[x] != 1 || cnf_[x] != 0 || xor_of(x) != kNotXor) continue;
      const std::uint32_t ops[2] = {nodes_[x].a >> 1, nodes_[x].b >> 1};
      const size_t size = in.size() - 1 + (has(ops[0]) ? 0 : 1) + (has(ops[1]) ? 0 : 1);
      if (size > static_cast<size_t>(kCutInputs)) continue;
      wider.inputs = in;
      wider.inputs.erase(wider.inputs.begin() + static_cast<std::ptrdiff_t>(i));
      for (std::uint32_t op : ops) {
        if (!has(op)) wider.inputs.push_back(op);
      }
      wider.truth = truth_of(n * 2, wider);
      const std::vector<std::uint16_t>& cubes = cubes_of(wider.truth, static_cast<int>(wider.inputs.size()));
      const int wider_literals = literal_count(cubes);
      if (wider_literals > literals + kAndLiterals) continue;
      if (wider.inputs.size() > static_cast<size_t>(kConjunctionInputs) && is_conjunction(cubes)) continue;
      std::swap(*g, wider);
      literals = wider_literals;
      grew = true;
      ++taken;
    }
  }
}

std::uint32_t BmcCircuitUnroller::xor_of(std::uint32_t n) const {
  // n = !(p & q) & !(r & s) with {r, s} = {!p, !q}: the complement of p ^ q
  // (or of its complement), both conjunctions read only here, unconverted.
  const Node node = nodes_[n];
  if (node.a == kLeaf || (node.a & 1) == 0 || (node.b & 1) == 0) return kNotXor;
  for (Edge e : {node.a, node.b}) {
    if (!is_and(e) || refs_[e >> 1] != 1 || cnf_[e >> 1] != 0) return kNotXor;
  }
  const Node x = nodes_[node.a >> 1];
  const Node y = nodes_[node.b >> 1];
  const bool crossed = (x.a == (y.a ^ 1) && x.b == (y.b ^ 1)) || (x.a == (y.b ^ 1) && x.b == (y.a ^ 1));
  return crossed ? node.a >> 1 : kNotXor;
}

bool BmcCircuitUnroller::is_conjunction(const std::vector<std::uint16_t>& cubes) {
  // f is a conjunction of literals when it has a single prime implicant;
  // a disjunction when !f has.
  int of_f = 0;
  for (std::uint16_t c : cubes) of_f += (c >> 12) & 1;
  const int of_complement = static_cast<int>(cubes.size()) - of_f;
  return of_f == 1 || of_complement == 1;
}

int BmcCircuitUnroller::literal_count(const std::vector<std::uint16_t>& cubes) {
  int n = 0;
  for (std::uint16_t c : cubes) n += 1 + std::popcount(static_cast<unsigned>(c & 0x3f));
  return n;
}

const std::vector<std::uint16_t>& BmcCircuitUnroller::cubes_of(std::uint64_t truth, int count) {
  auto& known = cubes_[count];
  auto it = known.find(truth);
  if (it == known.end()) it = known.emplace(truth, prime_cubes(truth, count)).first;
  return it->second;
}

std::uint64_t BmcCircuitUnroller::truth_of(Edge e, const Gate& g) const {
  const std::uint32_t n = e >> 1;
  std::uint64_t t = 0;
  const auto at = std::find(g.inputs.begin(), g.inputs.end(), n);
  if (at != g.inputs.end()) {
    t = kInputTruth[at - g.inputs.begin()];
  } else {
    // A node taken in: a tree of a few nodes over the inputs.
    t = truth_of(nodes_[n].a, g) & truth_of(nodes_[n].b, g);
  }
  return (e & 1) != 0 ? t ^ kAllTruth : t;
}

std::vector<std::uint16_t> BmcCircuitUnroller::prime_cubes(std::uint64_t truth, int count) {
  assert(count <= kCutInputs && "BmcCircuitUnroller::prime_cubes: too many inputs");
  // The table of the first 2^count rows, repeated over the inputs past count.
  for (int width = 1 << count; width < 64; width *= 2) {
    truth = (truth & ((std::uint64_t{1} << width) - 1)) * (1 + (std::uint64_t{1} << width));
  }
  std::vector<std::uint16_t> cubes;
  for (int side = 1; side >= 0; --side) {
    const std::uint64_t on = side != 0 ? truth : ~truth;
    auto implies = [&](unsigned care, unsigned pos) {
      std::uint64_t cube = kAllTruth;
      for (int j = 0; j < count; ++j) {
        if ((care >> j & 1) != 0) cube &= (pos >> j & 1) != 0 ? kInputTruth[j] : kInputTruth[j] ^ kAllTruth;
      }
      return (cube & ~on) == 0;
    };
    for (unsigned care = 0; care < (1u << count); ++care) {
      // Every sign of the inputs in `care`, from all true down to all false.
      for (unsigned pos = care;; pos = (pos - 1) & care) {
        bool prime = implies(care, pos);
        for (int j = 0; j < count && prime; ++j) {
          if ((care >> j & 1) != 0 && implies(care & ~(1u << j), pos & ~(1u << j))) prime = false;
        }
        if (prime) cubes.push_back(static_cast<std::uint16_t>(side << 12 | pos << 6 | care));
        if (pos == 0) break;
      }
    }
  }
  return cubes;
}

void BmcCircuitUnroller::clauses_of(const std::vector<std::uint16_t>& cubes, const int* inputs, int out,
                                    std::vector<int>* clauses) {
  // A prime cube c of f gives out | !c; one of !f gives !out | !c.
  for (std::uint16_t c : cubes) {
    clauses->push_back((c >> 12) != 0 ? out : -out);
    for (int j = 0; j < kCutInputs; ++j) {
      if ((c >> j & 1) != 0) clauses->push_back((c >> (6 + j) & 1) != 0 ? -inputs[j] : inputs[j]);
    }
    clauses->push_back(0);
  }
}

void BmcCircuitUnroller::cut_clauses(const int* inputs, int count, std::uint64_t truth, int out,
                                     std::vector<int>* clauses) {
  clauses_of(prime_cubes(truth, count), inputs, out, clauses);
}

int BmcCircuitUnroller::encode(SatSolver* solver, Edge e) {
  const SatSolverGroup permanent = SatSolver_get_permanent_group(solver);
  auto lit = [&](Edge x) { return (x & 1) != 0 ? -cnf_[x >> 1] : cnf_[x >> 1]; };
  std::vector<std::uint32_t> work{e >> 1};
  clauses_.clear();
  Gate g;
  while (!work.empty()) {
    const std::uint32_t n = work.back();
    if (cnf_[n] != 0) {
      work.pop_back();
      continue;
    }
    const Node node = nodes_[n];
    if (n == 0) {
      cnf_[0] = Be_new_cnf_vars(mgr_, 1);
      ++cnf_vars_;
      clauses_.insert(clauses_.end(), {-cnf_[0], 0});
    } else if (node.a == kLeaf) {
      cnf_[n] = Be_new_cnf_vars(mgr_, 1);
      ++cnf_vars_;
    } else {
      gate_of(n, &g);
      bool ready = true;
      for (std::uint32_t x : g.inputs) {
        if (cnf_[x] != 0) continue;
        ready = false;
        work.push_back(x);
      }
      if (!ready) continue;
      const int v = Be_new_cnf_vars(mgr_, 1);
      cnf_[n] = v;
      ++cnf_vars_;
      int inputs[kCutInputs] = {};
      for (size_t j = 0; j < g.inputs.size(); ++j) inputs[j] = cnf_[g.inputs[j]];
      const std::vector<std::uint16_t>& cubes = cubes_of(g.truth, static_cast<int>(g.inputs.size()));
      clauses_of(cubes, inputs, v, &clauses_);
      cnf_clauses_ += cubes.size();
    }
    work.pop_back();
  }
  if (!clauses_.empty()) SatSolver_add_clauses(solver, clauses_.data(), clauses_.size(), permanent);
  return lit(e);
}

void BmcCircuitUnroller::force(SatSolver* solver, SatSolverGroup group, Edge e) {
  if (e == 1) return;  // true
  const int clause[] = {encode(solver, e), 0};
  SatSolver_add_clauses(solver, clause, 2, group);
}

void BmcCircuitUnroller::assert_init(SatSolver* solver, SatSolverGroup group) {
  assert(usable_ && "BmcCircuitUnroller::assert_init: not usable");
  for (std::uint32_t c : init_constraints_) force(solver, group, eval(c, 0));
}

int BmcCircuitUnroller::property_at(SatSolver* solver, int t) {
  assert(usable_ && "BmcCircuitUnroller::property_at: not usable");
  return encode(solver, eval(property_, t));
}

void BmcCircuitUnroller::assert_step(SatSolver* solver, SatSolverGroup group, int t) {
  assert(usable_ && "BmcCircuitUnroller::assert_step: not usable");
  for (std::uint32_t c : step_constraints_) force(solver, group, eval(c, t));
}

std::vector<int> BmcCircuitUnroller::model_literals(const std::vector<int>& model, int k) {
  // The graph of every state bit of frames 0..k first (the bits outside
  // the property's cone are built now).
  std::vector<Edge> bits;
  for (int t = 0; t <= k; ++t) {
    for (std::uint32_t c : curr_) bits.push_back(eval(c, t));
  }
  std::vector<signed char> assigned;  // [CNF variable] 1 true, -1 false, 0 none
  for (int l : model) {
    const int v = l > 0 ? l : -l;
    if (static_cast<int>(assigned.size()) <= v) assigned.resize(v + 1, 0);
    assigned[v] = l > 0 ? 1 : -1;
  }
  // Node values: 1 true, 0 false, -1 not yet computed. A node the solver
  // did not see takes its operands' value (a leaf false).
  std::vector<signed char> value(nodes_.size(), -1);
  auto cnf_value = [&](std::uint32_t n) -> int {
    const int v = cnf_[n];
    if (v == 0 || v >= static_cast<int>(assigned.size()) || assigned[v] == 0) return -1;
    return assigned[v] > 0 ? 1 : 0;
  };
  auto eval_edge = [&](Edge e) {
    std::vector<std::uint32_t> work{e >> 1};
    while (!work.empty()) {
      const std::uint32_t n = work.back();
      if (value[n] >= 0) {
        work.pop_back();
        continue;
      }
      const int from_model = n == 0 ? 0 : cnf_value(n);
      if (from_model >= 0) {
        value[n] = static_cast<signed char>(from_model);
      } else if (nodes_[n].a == kLeaf) {
        value[n] = 0;
      } else {
        const std::uint32_t a = nodes_[n].a >> 1;
        const std::uint32_t b = nodes_[n].b >> 1;
        if (value[a] < 0 || value[b] < 0) {
          if (value[a] < 0) work.push_back(a);
          if (value[b] < 0) work.push_back(b);
          continue;
        }
        const int va = value[a] ^ static_cast<int>(nodes_[n].a & 1);
        const int vb = value[b] ^ static_cast<int>(nodes_[n].b & 1);
        value[n] = static_cast<signed char>(va & vb);
      }
      work.pop_back();
    }
    return (value[e >> 1] ^ static_cast<int>(e & 1)) != 0;
  };
  auto literal = [&](be_ptr timed, bool holds) {
    const int var = Be_number_var_for_cnf(mgr_, BeEnc_var_to_index(enc_, timed));
    return holds ? var : -var;
  };
  std::vector<int> result;
  for (int t = 0; t <= k; ++t) {
    for (size_t p = 0; p < state_.size(); ++p) {
      result.push_back(literal(BeEnc_index_to_timed(enc_, state_[p], t), eval_edge(bits[t * state_.size() + p])));
    }
  }
  // Inputs (times 0..k-1) and frozen bits (0..k): the leaves the graph holds,
  // false where it holds none.
  for (int i = BeEnc_get_first_untimed_var_index(enc_, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_FROZEN); i >= 0;
       i = BeEnc_get_next_var_index(enc_, i, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_FROZEN)) {
    const int last = BeEnc_is_index_untimed_input(enc_, i) ? k - 1 : k;
    for (int t = 0; t <= last; ++t) {
      auto it = leaves_.find(leaf_key(i, t));
      const bool holds = it != leaves_.end() && eval_edge(it->second * 2);
      result.push_back(literal(BeEnc_index_to_timed(enc_, i, t), holds));
    }
  }
  return result;
}
