// Symmetries among the parameters: swaps found by matching structure,
// confirmed on every function they reach.
#include "ic3lib/ParamSymmetry.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>

#include "ic3lib/Unroller.h"

namespace zorlic3 {

namespace {

// The nodes a structure of one parameter may hold (its readers, its
// latches' next-state functions and initial values): a fault's own
// structure is a handful; past this the parameters are taken as different.
constexpr int kMatchBudget = 256;

// The swaps checked, beyond twice those found symmetric, after which no
// more are checked.
constexpr uint64_t kChecksWithoutSymmetry = 16;

}  // namespace

ParamSymmetry::ParamSymmetry(Model& model, const LitVec& params, AigEdge property)
    : model_(model), params_(params), property_(property) {
  usable_ = model_.get_constraint() == AigManager::true_lit;
  parent_.resize(params_.size());
  members_.resize(params_.size());
  for (size_t i = 0; i < params_.size(); i++) {
    parent_[i] = i;
    members_[i].assign(1, static_cast<uint32_t>(i));
    param_index_[aig_regular(params_[i])] = i;
  }
  readers_.resize(params_.size());
  if (!usable_) return;
  const AigManager& aig = model_.aig();
  graph_nodes_ = static_cast<uint32_t>(aig.num_nodes());
  roots_.push_back(property_);
  for (size_t k = 0; k < model_.latches().size(); k++) latch_index_[model_.latches()[k]] = k;
  for (AigEdge l : model_.latches()) roots_.push_back(model_.next_of(l));
  for (AigEdge l : model_.latches()) roots_.push_back(model_.init_of(l));
  // The readers of each parameter (over every cone, each node once), and
  // per leaf the functions whose cone holds it.
  std::vector<unsigned char> seen(aig.num_nodes(), 0), read_negated(aig.num_nodes(), 0);
  std::vector<uint32_t> stamp(aig.num_nodes(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> leaf_roots, fanout;
  for (uint32_t r = 0; r < roots_.size(); r++) {
    std::vector<AigEdge> stack{aig_regular(roots_[r])};
    while (!stack.empty()) {
      const AigEdge e = stack.back();
      stack.pop_back();
      if (stamp[aig_id(e)] == r + 1) continue;
      stamp[aig_id(e)] = r + 1;
      if (!aig.is_and(e)) {
        if (e != AigManager::true_lit) leaf_roots.emplace_back(aig_id(e), r);
        continue;
      }
      const AigEdge kids[2] = {aig.left(e), aig.right(e)};
      for (AigEdge k : kids) {
        stack.push_back(aig_regular(k));
        if (seen[aig_id(e)]) continue;
        fanout_size_ = std::max<size_t>(fanout_size_, aig_id(k) + 1);
        fanout.emplace_back(aig_id(k), aig_id(e));
        if (aig_is_neg(k)) read_negated[aig_id(k)] = 1;
        auto it = param_index_.find(aig_regular(k));
        if (it != param_index_.end()) readers_[it->second].push_back(e);
      }
      seen[aig_id(e)] = 1;
    }
  }
  roots_of_leaf_ = NodeLists(aig.num_nodes(), leaf_roots);
  fanout_ = NodeLists(fanout_size_, fanout);
  // Inside an AND tree: an AND node read, only positively, by ANDs alone.
  inside_.assign(aig.num_nodes(), 0);
  for (uint32_t n = 0; n < aig.num_nodes() && n < fanout_size_; n++)
    inside_[n] = aig.is_and(n << 1) && !fanout_.of(n).empty() && !read_negated[n];
  for (AigEdge r : roots_) inside_[aig_id(r)] = 0;
}

ParamSymmetry::~ParamSymmetry() = default;

size_t ParamSymmetry::find(size_t i) {
  while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
  return i;
}

bool ParamSymmetry::match(AigEdge x, AigEdge y, Map& m, Map& inverse, std::vector<AigEdge>& fresh, int& budget) {
  const AigManager& aig = model_.aig();
  std::vector<std::pair<AigEdge, AigEdge>> stack{{x, y}};
  while (!stack.empty()) {
    auto [u, v] = stack.back();
    stack.pop_back();
    if (aig_is_neg(u) != aig_is_neg(v)) return false;
    u = aig_regular(u);
    v = aig_regular(v);
    if (--budget < 0) return false;
    const bool and_u = aig.is_and(u), and_v = aig.is_and(v);
    if (and_u != and_v) return false;
    if (and_u) {
      if (u == v) continue;  // shared: the same on both sides
      stack.push_back({aig.left(u), aig.left(v)});
      stack.push_back({aig.right(u), aig.right(v)});
      continue;
    }
    if (u == AigManager::true_lit || v == AigManager::true_lit) {
      if (u != v) return false;
      continue;
    }
    if (model_.is_latch(u) != model_.is_latch(v) || model_.is_input(u) != model_.is_input(v)) return false;
    auto it = m.find(u);
    if (it != m.end()) {
      if (it->second != v) return false;
      continue;
    }
    auto back = inverse.find(v);
    if (back != inverse.end()) return false;
    m.emplace(u, v);
    inverse.emplace(v, u);
    trail_.push_back(u);
    if (u != v) fresh.push_back(u);
  }
  return true;
}

void ParamSymmetry::undo(const Trial& t, Map& m, Map& inverse, std::vector<AigEdge>& fresh, int& budget) {
  while (trail_.size() > t.trail) {
    const AigEdge u = trail_.back();
    trail_.pop_back();
    inverse.erase(m.at(u));
    m.erase(u);
  }
  fresh.resize(t.fresh);
  budget = t.budget;
}

bool ParamSymmetry::swap_images(const Map& swap, Images& image) {
  // The nodes above the moved leaves, in the order of their ids (children
  // first), each the AND of its children's images; where that differs from
  // the node but is the same function (a swap within a gate's inputs), the
  // node stands for itself, so that the graph above it is shared again and
  // each check stays within one gate.
  AigManager& aig = model_.aig();
  image.clear(aig.num_nodes());
  std::vector<uint32_t> nodes;
  for (const auto& [u, v] : swap) {
    image.set(aig_id(u), v);
    nodes.push_back(aig_id(u));
  }
  // (every node met is one of the graph as it was made: fanout_ holds no other)
  if (stamp_.size() < inside_.size()) stamp_.resize(inside_.size(), 0);
  const uint32_t now = ++stamp_now_;
  for (uint32_t n : nodes)
    if (n < stamp_.size()) stamp_[n] = now;
  // (a node inside an AND tree with a single reader is passed over, up
  // to the tree's top, which takes it whole)
  for (size_t k = 0; k < nodes.size(); k++)
    if (nodes[k] < fanout_size_)
      for (uint32_t p : fanout_.of(nodes[k])) {
        const uint32_t t = tree_top(p);
        if (stamp_[t] != now) {
          stamp_[t] = now;
          nodes.push_back(t);
        }
      }
  std::sort(nodes.begin(), nodes.end());
  auto of = [&](AigEdge e) {
    const AigEdge* to = image.find(aig_id(e));
    return to == nullptr ? e : *to ^ (e & 1u);
  };
  // An AND tree (the nodes inside it read only positively by ANDs) is
  // taken whole at its top: the AND of its inputs' images, the node itself
  // where those are its inputs again in another order.
  std::vector<AigEdge> mapped, changed, images;
  for (uint32_t n : nodes) {
    if (image.size() > kImageBudget) return false;
    const AigEdge x = n << 1;
    if (!aig.is_and(x) || inside_[n]) continue;
    const std::span<const AigEdge> inputs = conjuncts_of(x);
    // The inputs that change (few: those among the nodes with an image)
    // and what they become; the same inputs again where every image is an
    // input and every changed input an image.
    changed.clear();
    images.clear();
    if (inputs.size() <= image.size()) {
      for (AigEdge e : inputs) {
        const AigEdge* to = image.find(aig_id(e));
        if (to == nullptr) continue;
        changed.push_back(e);
        images.push_back(*to ^ (e & 1u));
      }
    } else {
      for (uint32_t m : image.ids())
        for (AigEdge e : {m << 1, (m << 1) | 1u})
          if (std::binary_search(inputs.begin(), inputs.end(), e)) {
            changed.push_back(e);
            images.push_back(*image.find(m) ^ (e & 1u));
          }
    }
    if (changed.empty()) continue;
    std::sort(images.begin(), images.end());
    bool same = true;
    for (AigEdge e : images) same = same && std::binary_search(inputs.begin(), inputs.end(), e);
    for (AigEdge e : changed) same = same && std::binary_search(images.begin(), images.end(), e);
    if (same) continue;
    // A node of the graph with just these inputs stands for the image (a
    // gate of the other structure, built alike); else a wide AND whose
    // inputs changed stands for a fresh node that is no other: not built.
    // (a node whose values the swap changes is no other: its image need
    // not be proved different)
    const bool alike = !changed_by_swap(n);
    bool wide = inputs.size() > kBuiltInputs;
    for (AigEdge e : images) wide = wide || aig_id(e) >= kUnbuilt;
    if (!wide || inputs.size() <= kLookedUpInputs) {
      mapped.clear();
      for (AigEdge e : inputs) mapped.push_back(of(e));
      std::sort(mapped.begin(), mapped.end());
      mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
      const uint32_t z = node_with_conjuncts(mapped);
      if (z != 0) {
        if (z != n) image.set(n, z << 1);
        continue;
      }
    }
    if (wide) {
      image.set(n, (kUnbuilt + unbuilt_++) << 1);
      continue;
    }
    mapped.clear();
    for (AigEdge e : inputs) mapped.push_back(of(e));
    std::sort(mapped.begin(), mapped.end());
    mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
    AigEdge y = AigManager::true_lit;
    for (AigEdge e : mapped) y = aig.make_and(y, e);
    if (y == x || (alike && equivalent(x, y))) continue;
    image.set(n, y);
  }
  return true;
}

uint32_t ParamSymmetry::tree_top(uint32_t n) {
  if (!inside_[n] || fanout_.of(n).size() != 1) return n;
  if (top_.size() < inside_.size()) top_.resize(inside_.size(), 0);
  if (top_[n] != 0) return top_[n];
  std::vector<uint32_t> chain;
  uint32_t t = n;
  while (inside_[t] && fanout_.of(t).size() == 1 && top_[t] == 0) {
    chain.push_back(t);
    t = fanout_.of(t)[0];
  }
  if (top_[t] != 0 && inside_[t] && fanout_.of(t).size() == 1) t = top_[t];
  for (uint32_t c : chain) top_[c] = t;
  return t;
}

namespace {

// out = the AND of the words of two children read through edges l and r.
void and_words(const uint64_t* a, AigEdge l, const uint64_t* b, AigEdge r, uint64_t* out, size_t words) {
  const uint64_t na = aig_is_neg(l) ? ~uint64_t{0} : 0, nb = aig_is_neg(r) ? ~uint64_t{0} : 0;
  for (size_t k = 0; k < words; k++) out[k] = (a[k] ^ na) & (b[k] ^ nb);
}

uint64_t hash_edges(std::span<const AigEdge> v) {
  uint64_t h = 1469598103934665603ULL;
  for (AigEdge e : v) h = (h ^ e) * 1099511628211ULL;
  return h;
}

}  // namespace

uint32_t ParamSymmetry::node_with_conjuncts(const std::vector<AigEdge>& inputs) {
  if (!by_conjuncts_made_) {
    // Every AND node of the cones at the top of its tree, by its inputs.
    by_conjuncts_made_ = true;
    const AigManager& aig = model_.aig();
    for (uint32_t n = 0; n < inside_.size(); n++) {
      if (!aig.is_and(n << 1) || inside_[n] || n >= fanout_size_) continue;
      const std::span<const AigEdge> c = conjuncts_of(n << 1);
      if (c.size() <= kLookedUpInputs) by_conjuncts_.emplace_back(hash_edges(c), n);
    }
    std::sort(by_conjuncts_.begin(), by_conjuncts_.end());
  }
  const uint64_t h = hash_edges(inputs);
  for (auto it = std::lower_bound(by_conjuncts_.begin(), by_conjuncts_.end(), std::make_pair(h, uint32_t{0}));
       it != by_conjuncts_.end() && it->first == h; ++it) {
    const std::span<const AigEdge> c = conjuncts_of(it->second << 1);
    if (std::equal(c.begin(), c.end(), inputs.begin(), inputs.end())) return it->second;
  }
  return 0;
}

std::span<const AigEdge> ParamSymmetry::conjuncts_of(AigEdge x) {
  if (conjuncts_.has(aig_id(x))) return conjuncts_.at(aig_id(x));
  std::vector<AigEdge> out;
  conjuncts(x, out);
  return conjuncts_.put(aig_id(x), out);
}

std::optional<std::span<const AigEdge>> ParamSymmetry::support(AigEdge e) {
  // Per node, kept: its cone's leaves while they are few (sorted), or none.
  const AigManager& aig = model_.aig();
  if (big_.size() < aig.num_nodes()) big_.resize(aig.num_nodes(), 0);
  std::vector<AigEdge> stack{e};
  while (!stack.empty()) {
    const AigEdge x = stack.back();
    if (big_[aig_id(x)] || support_.has(aig_id(x))) {
      stack.pop_back();
      continue;
    }
    if (!aig.is_and(x)) {
      support_.put(aig_id(x), x == AigManager::true_lit ? std::vector<AigEdge>{} : std::vector<AigEdge>{x});
      stack.pop_back();
      continue;
    }
    const AigEdge l = aig_regular(aig.left(x)), r = aig_regular(aig.right(x));
    bool ready = true;
    for (AigEdge k : {l, r})
      if (!big_[aig_id(k)] && !support_.has(aig_id(k))) {
        stack.push_back(k);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    if (big_[aig_id(l)] || big_[aig_id(r)]) {
      big_[aig_id(x)] = 1;
      continue;
    }
    const std::span<const AigEdge> a = support_.at(aig_id(l));
    const std::span<const AigEdge> b = support_.at(aig_id(r));
    std::vector<AigEdge> u;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(u));
    if (u.size() > kTableLeaves)
      big_[aig_id(x)] = 1;
    else
      support_.put(aig_id(x), u);
  }
  if (big_[aig_id(e)]) return std::nullopt;
  return support_.at(aig_id(e));
}

void ParamSymmetry::table(AigEdge e, const std::vector<AigEdge>& leaves, std::vector<uint64_t>& out) {
  // Every assignment of the leaves, 64 to a word: leaf k is the k-th bit of
  // the assignment's number. Each node's words lie at an offset of one
  // array, found through a table per node id stamped per call.
  const AigManager& aig = model_.aig();
  const size_t words = leaves.size() <= 6 ? 1 : size_t{1} << (leaves.size() - 6);
  if (table_stamp_.size() < aig.num_nodes()) {
    table_stamp_.resize(aig.num_nodes(), 0);
    table_at_.resize(aig.num_nodes(), 0);
  }
  const uint32_t now = ++table_now_;
  assert(now != 0);
  table_words_.clear();
  auto known = [&](AigEdge x) { return table_stamp_[aig_id(x)] == now; };
  auto place = [&](AigEdge x) {
    const size_t at = table_words_.size();
    table_words_.resize(at + words);
    table_stamp_[aig_id(x)] = now;
    table_at_[aig_id(x)] = at;
    return at;
  };
  for (size_t k = 0; k < leaves.size(); k++) {
    const size_t at = place(leaves[k]);
    for (size_t i = 0; i < words; i++) {
      if (k < 6) {
        static constexpr uint64_t kBits[6] = {0xaaaaaaaaaaaaaaaaULL, 0xccccccccccccccccULL, 0xf0f0f0f0f0f0f0f0ULL,
                                              0xff00ff00ff00ff00ULL, 0xffff0000ffff0000ULL, 0xffffffff00000000ULL};
        table_words_[at + i] = kBits[k];
      } else {
        table_words_[at + i] = ((i >> (k - 6)) & 1) ? ~uint64_t{0} : 0;
      }
    }
  }
  {
    const size_t at = place(AigManager::true_lit);
    for (size_t i = 0; i < words; i++) table_words_[at + i] = ~uint64_t{0};
  }
  std::vector<AigEdge> stack{aig_regular(e)};
  while (!stack.empty()) {
    const AigEdge x = stack.back();
    if (known(x)) {
      stack.pop_back();
      continue;
    }
    const AigEdge l = aig.left(x), r = aig.right(x);
    const bool have_l = known(aig_regular(l)), have_r = known(aig_regular(r));
    if (!have_l || !have_r) {
      if (!have_l) stack.push_back(aig_regular(l));
      if (!have_r) stack.push_back(aig_regular(r));
      continue;
    }
    const size_t at = place(x);
    and_words(&table_words_[table_at_[aig_id(l)]], l, &table_words_[table_at_[aig_id(r)]], r, &table_words_[at], words);
    stack.pop_back();
  }
  const size_t at = table_at_[aig_id(e)];
  out.assign(table_words_.begin() + static_cast<std::ptrdiff_t>(at),
             table_words_.begin() + static_cast<std::ptrdiff_t>(at + words));
  if (aig_is_neg(e))
    for (uint64_t& w : out) w = ~w;
  if (leaves.size() < 6)
    for (uint64_t& w : out) w &= (uint64_t{1} << (uint64_t{1} << leaves.size())) - 1;
}

void ParamSymmetry::conjuncts(AigEdge e, std::vector<AigEdge>& out) {
  const AigManager& aig = model_.aig();
  std::vector<AigEdge> stack{e};
  while (!stack.empty()) {
    const AigEdge x = stack.back();
    stack.pop_back();
    if (!aig_is_neg(x) && aig.is_and(x)) {
      stack.push_back(aig.left(x));
      stack.push_back(aig.right(x));
    } else {
      out.push_back(x);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool ParamSymmetry::common_cut(AigEdge f, AigEdge g, std::vector<AigEdge>& out) {
  // Below f and g, the walk passes the nodes the swap changes (those with
  // an image, those it built, those inside an AND tree) and stops at the
  // others: each is then one variable of the truth tables, whatever it
  // reads. Any cut gives an exact check (two functions alike over free
  // variables stay alike whatever the variables stand for); this one is
  // where the two sides meet again, as in a counting chain whose order of
  // inputs the swap changes.
  const AigManager& aig = model_.aig();
  if (cut_stamp_.size() < aig.num_nodes()) cut_stamp_.resize(aig.num_nodes(), 0);
  if (opened_.size() < aig.num_nodes()) opened_.resize(aig.num_nodes(), 0);
  const uint32_t now = ++cut_now_;
  assert(now != 0);
  out.clear();
  std::vector<AigEdge> stack;
  for (AigEdge r : {aig_regular(f), aig_regular(g)}) {
    if (cut_stamp_[aig_id(r)] == now) continue;
    cut_stamp_[aig_id(r)] = now;
    if (aig.is_and(r)) {
      stack.push_back(aig_regular(aig.left(r)));
      stack.push_back(aig_regular(aig.right(r)));
    } else if (r != AigManager::true_lit) {
      out.push_back(r);
    }
  }
  while (!stack.empty()) {
    const AigEdge x = stack.back();
    stack.pop_back();
    const uint32_t n = aig_id(x);
    if (cut_stamp_[n] == now || x == AigManager::true_lit) continue;
    cut_stamp_[n] = now;
    const bool passed = aig.is_and(x) && (n >= graph_nodes_ || image_.find(n) != nullptr ||
                                          (n < inside_.size() && inside_[n] != 0) || opened_[n] == opened_now_);
    if (!passed) {
      out.push_back(x);
      if (out.size() > kCutLeaves) return false;
      continue;
    }
    stack.push_back(aig_regular(aig.left(x)));
    stack.push_back(aig_regular(aig.right(x)));
  }
  std::sort(out.begin(), out.end());
  return true;
}

bool ParamSymmetry::equivalent(AigEdge f, AigEdge g) {
  // An exact check only: the same truth table over a few nodes below both
  // or over a few leaves (a gate that counts its inputs). Anything else is
  // taken as different.
  if (f == g) return true;
  if (aig_is_neg(f) != aig_is_neg(g) || aig_id(f) >= kUnbuilt || aig_id(g) >= kUnbuilt) return false;
  {
    // (one side may read an unchanged gate where the other reads its
    // inputs, as an AND tree taken whole does: where the tables differ,
    // the gates of the cut are opened, a few times)
    ++opened_now_;
    assert(opened_now_ != 0);
    std::vector<AigEdge> cut;
    std::vector<uint64_t> tf, tg;
    for (int round = 0; round < kCutOpenings && common_cut(f, g, cut); round++) {
      table(f, cut, tf);
      table(g, cut, tg);
      if (tf == tg) return true;
      bool opened = false;
      for (AigEdge e : cut)
        if (model_.aig().is_and(e)) {
          opened_[aig_id(e)] = opened_now_;
          opened = true;
        }
      if (!opened) break;
    }
  }
  // (the image reads the other leaf of a swap where the node reads one:
  // the same leaves only where it reads both, or neither)
  const std::optional<std::span<const AigEdge>> sf = support(aig_regular(f));
  if (!sf) return false;
  const std::optional<std::span<const AigEdge>> sg = support(aig_regular(g));
  if (!sg || !std::equal(sf->begin(), sf->end(), sg->begin(), sg->end())) return false;
  const std::vector<AigEdge> leaves(sf->begin(), sf->end());
  std::vector<uint64_t> tf, tg;
  table(f, leaves, tf);
  table(g, leaves, tg);
  return tf == tg;
}

AigEdge ParamSymmetry::target_of(uint32_t r, const Map& swap) const {
  // The property maps onto itself, a moved latch's next-state function and
  // initial value onto those of its image, any other latch's onto its own.
  if (r == 0) return roots_[0];
  const size_t n = model_.latches().size();
  const size_t k = (r - 1) % n;
  auto it = swap.find(model_.latches()[k]);
  if (it == swap.end()) return roots_[r];
  const AigEdge to = model_.latches()[latch_index_.at(it->second)];
  return r - 1 < n ? model_.next_of(to) : model_.init_of(to);
}

void ParamSymmetry::simulate_graph() {
  // (a node's children have smaller ids: one pass in the order of ids)
  const AigManager& aig = model_.aig();
  sim_.assign(size_t{graph_nodes_} * kSimWords, 0);
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  auto draw = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (uint32_t n = 0; n < graph_nodes_; n++) {
    uint64_t* w = &sim_[size_t{n} * kSimWords];
    const AigEdge x = n << 1;
    if (x == AigManager::true_lit) {
      std::fill(w, w + kSimWords, ~uint64_t{0});
    } else if (!aig.is_and(x)) {
      for (size_t k = 0; k < kSimWords; k++) {
        uint64_t v = draw();
        for (size_t t = 0; t < k; t++) v &= draw();
        w[k] = v;
      }
    } else {
      const AigEdge l = aig.left(x), r = aig.right(x);
      and_words(base_sim(aig_id(l)), l, base_sim(aig_id(r)), r, w, kSimWords);
    }
  }
}

void ParamSymmetry::simulate_swap(const Map& swap) {
  // The graph again with every moved leaf given its image's values: a
  // function the swap maps onto another has then the other's values. Event
  // driven: a node is simulated again when a child's values changed, and
  // kept (and its readers simulated) only when its own did.
  const AigManager& aig = model_.aig();
  if (swap_stamp_.size() < graph_nodes_) {
    swap_stamp_.resize(graph_nodes_, 0);
    swap_at_.resize(graph_nodes_, 0);
    queued_.resize(graph_nodes_, 0);
  }
  const uint32_t now = ++swap_now_;
  assert(now != 0);
  swap_words_.clear();
  std::vector<uint32_t>& heap = sim_heap_;
  heap.clear();
  auto keep = [&](uint32_t n, const uint64_t* words) {
    swap_stamp_[n] = now;
    swap_at_[n] = swap_words_.size();
    swap_words_.insert(swap_words_.end(), words, words + kSimWords);
    if (n >= fanout_size_) return;
    for (uint32_t p : fanout_.of(n))
      if (queued_[p] != now) {
        queued_[p] = now;
        heap.push_back(p);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
      }
  };
  for (const auto& [u, v] : swap)
    if (aig_id(u) < graph_nodes_ && aig_id(v) < graph_nodes_) keep(aig_id(u), base_sim(aig_id(v)));
  uint64_t words[kSimWords];
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    const uint32_t n = heap.back();
    heap.pop_back();
    const AigEdge l = aig.left(n << 1), r = aig.right(n << 1);
    and_words(swapped_sim(aig_id(l)), l, swapped_sim(aig_id(r)), r, words, kSimWords);
    if (!std::equal(words, words + kSimWords, base_sim(n))) keep(n, words);
  }
}

const uint64_t* ParamSymmetry::swapped_sim(uint32_t n) const {
  return n < swap_stamp_.size() && swap_stamp_[n] == swap_now_ ? &swap_words_[swap_at_[n]] : base_sim(n);
}

bool ParamSymmetry::simulated_onto(AigEdge e, AigEdge target) const {
  if (aig_id(e) >= graph_nodes_ || aig_id(target) >= graph_nodes_) return true;  // (not simulated)
  const uint64_t* a = swapped_sim(aig_id(e));
  const uint64_t* b = base_sim(aig_id(target));
  const uint64_t flip = aig_is_neg(e) != aig_is_neg(target) ? ~uint64_t{0} : 0;
  for (size_t k = 0; k < kSimWords; k++)
    if ((a[k] ^ flip) != b[k]) return false;
  return true;
}

bool ParamSymmetry::join(size_t i, size_t j) {
  if (find(i) == find(j)) return true;
  if (!usable_) return false;
  const uint64_t key = (uint64_t{std::min(i, j)} << 32) | std::max(i, j);
  if (!tried_.insert(key).second) return false;
  // Where most swaps suggested are no symmetries, the model's structure
  // hides them (or it has none): the checks stop.
  if (checks_ >= kChecksWithoutSymmetry + 2 * joined_) {
    usable_ = false;
    return false;
  }
  checks_++;
  const AigEdge a = aig_regular(params_[i]), b = aig_regular(params_[j]);
  if (readers_[i].size() != readers_[j].size() || readers_[i].empty()) return false;
  // The structure of i matched onto j's: their readers, then every latch
  // the match reaches, by its next-state function and initial value.
  Map m, inverse;
  std::vector<AigEdge> fresh;
  int budget = kMatchBudget;
  trail_.clear();
  m.emplace(a, b);
  inverse.emplace(b, a);
  fresh.push_back(a);
  for (size_t k = 0; k < readers_[i].size(); k++)
    if (!match(readers_[i][k], readers_[j][k], m, inverse, fresh, budget)) return false;
  const size_t n = model_.latches().size();
  for (size_t k = 1; k < fresh.size(); k++) {
    const AigEdge u = fresh[k], v = m.at(u);
    if (param_index_.count(u)) return false;  // it holds another parameter
    // A latch of few leaves whose next-state function reads u (one that
    // records u, say) goes with one that reads v in the same shape.
    const std::span<const uint32_t> readers_u = roots_of_leaf_.of(aig_id(u)), readers_v = roots_of_leaf_.of(aig_id(v));
    if (!readers_u.empty() && !readers_v.empty()) {
      for (uint32_t r : readers_u) {
        if (r == 0 || r > n) continue;
        const AigEdge w = model_.latches()[r - 1];
        if (m.count(w) || inverse.count(w) || !support(model_.next_of(w))) continue;
        bool paired = false;
        for (uint32_t r2 : readers_v) {
          if (r2 == 0 || r2 > n) continue;
          const AigEdge w2 = model_.latches()[r2 - 1];
          if (w2 == w || m.count(w2) || inverse.count(w2)) continue;
          const Trial trial{trail_.size(), fresh.size(), budget};
          if (!match(w, w2, m, inverse, fresh, budget) ||
              !match(model_.next_of(w), model_.next_of(w2), m, inverse, fresh, budget)) {
            undo(trial, m, inverse, fresh, budget);
            continue;
          }
          paired = true;
          break;
        }
        if (!paired) return false;
      }
    }
    // A small AND that reads u (a failure's latch tied to its record or
    // its input, say) goes with one of the same shape that reads v, where
    // there is one: it brings the rest of the structure.
    if (aig_id(u) < fanout_size_ && aig_id(v) < fanout_size_)
      for (uint32_t f : fanout_.of(aig_id(u))) {
        const std::optional<std::span<const AigEdge>> sf = support(f << 1);
        if (!sf || sf->size() > kTiedLeaves) continue;
        for (uint32_t g : fanout_.of(aig_id(v))) {
          if (g == f) continue;
          const Trial trial{trail_.size(), fresh.size(), budget};
          if (!match(f << 1, g << 1, m, inverse, fresh, budget)) {
            undo(trial, m, inverse, fresh, budget);
            continue;
          }
          break;
        }
      }
    if (!model_.is_latch(u)) continue;
    if (!match(model_.next_of(u), model_.next_of(v), m, inverse, fresh, budget)) return false;
    if (!match(model_.init_of(u), model_.init_of(v), m, inverse, fresh, budget)) return false;
  }
  // A swap of two disjoint structures.
  Map swap;
  for (AigEdge u : fresh) {
    const AigEdge v = m.at(u);
    if (m.count(v) && m.at(v) != v) return false;
    // (the two parameters are the only ones it moves)
    if (u != a && (param_index_.count(u) || param_index_.count(v))) return false;
    swap.emplace(u, v);
    swap.emplace(v, u);
  }
  // Every function a moved leaf reaches maps onto its counterpart: the
  // property onto itself, a moved latch's next-state function and initial
  // value onto those of its image, any other latch's onto its own.
  std::vector<uint32_t> reached;
  for (const auto& [u, v] : swap) {
    const std::span<const uint32_t> roots = roots_of_leaf_.of(aig_id(u));
    reached.insert(reached.end(), roots.begin(), roots.end());
  }
  for (const auto& [u, v] : swap) {
    auto it = latch_index_.find(u);
    if (it == latch_index_.end()) continue;
    reached.push_back(static_cast<uint32_t>(1 + it->second));
    reached.push_back(static_cast<uint32_t>(1 + n + it->second));
  }
  std::sort(reached.begin(), reached.end());
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  // Random values first: a swap that changes those of a function it
  // reaches is no symmetry, found without building its images.
  if (sim_.empty()) simulate_graph();
  simulate_swap(swap);
  for (uint32_t r : reached)
    if (!simulated_onto(roots_[r], target_of(r, swap))) return false;
  Images& image = image_;
  if (!swap_images(swap, image)) return false;
  for (uint32_t r : reached) {
    const AigEdge target = target_of(r, swap);
    const AigEdge* to = image.find(aig_id(roots_[r]));
    const AigEdge swapped = to == nullptr ? roots_[r] : *to ^ (roots_[r] & 1u);
    if (swapped != target && !equivalent(swapped, target)) return false;
  }
  // Joined: every permutation of the classes' union is a product of swaps.
  size_t ri = find(i), rj = find(j);
  if (members_[ri].size() < members_[rj].size()) std::swap(ri, rj);
  parent_[rj] = ri;
  members_[ri].insert(members_[ri].end(), members_[rj].begin(), members_[rj].end());
  members_[rj].clear();
  joined_++;
  return true;
}

void ParamSymmetry::join_neighbours(size_t distance) {
  for (size_t i = 0; i < params_.size() && usable_; i++)
    for (size_t d = 1; d <= distance && i + d < params_.size(); d++) {
      if (find(i) == find(i + d)) continue;
      const uint64_t checks = checks_;
      join(i, i + d);
      checks_ = checks;
    }
}

void ParamSymmetry::images(const std::vector<uint32_t>& region, size_t limit, std::vector<std::vector<uint32_t>>& out) {
  out.clear();
  // The region's parameters per class, and the choices of as many from each.
  std::vector<std::pair<size_t, size_t>> counts;  // (class, how many)
  std::vector<uint32_t> fixed;
  for (uint32_t p : region) {
    const size_t c = find(p);
    if (members_[c].size() < 2) {
      fixed.push_back(p);
      continue;
    }
    auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& x) { return x.first == c; });
    if (it == counts.end())
      counts.emplace_back(c, 1);
    else
      it->second++;
  }
  double total = 1;
  for (const auto& [c, k] : counts) {
    const size_t s = members_[c].size();
    double ways = 1;
    for (size_t t = 0; t < k; t++) ways = ways * static_cast<double>(s - t) / static_cast<double>(t + 1);
    total *= ways;
  }
  if (total > static_cast<double>(limit)) return;
  // Each class's choices as index vectors into its members, advanced like
  // the digits of a counter.
  std::vector<std::vector<uint32_t>> chosen(counts.size());
  for (size_t c = 0; c < counts.size(); c++)
    for (uint32_t t = 0; t < counts[c].second; t++) chosen[c].push_back(t);
  while (true) {
    std::vector<uint32_t> image = fixed;
    for (size_t c = 0; c < counts.size(); c++)
      for (uint32_t t : chosen[c]) image.push_back(members_[counts[c].first][t]);
    std::sort(image.begin(), image.end());
    out.push_back(std::move(image));
    size_t c = 0;
    for (; c < counts.size(); c++) {
      // The next combination of this class, or its first and a carry.
      std::vector<uint32_t>& ch = chosen[c];
      const uint32_t s = static_cast<uint32_t>(members_[counts[c].first].size()), k = static_cast<uint32_t>(ch.size());
      int t = static_cast<int>(k) - 1;
      while (t >= 0 && ch[static_cast<size_t>(t)] == s - k + static_cast<uint32_t>(t)) t--;
      if (t >= 0) {
        ch[static_cast<size_t>(t)]++;
        for (size_t u = static_cast<size_t>(t) + 1; u < k; u++) ch[u] = ch[u - 1] + 1;
        break;
      }
      for (uint32_t u = 0; u < k; u++) ch[u] = u;
    }
    if (c == counts.size()) break;
  }
}

}  // namespace zorlic3
