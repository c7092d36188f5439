// Three-valued evaluation over the graph in id order (ids are topological).
#include "ic3lib/TernarySim.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace zorlic3 {

void TernarySim::evaluate(const std::vector<int>& lv, const std::vector<int>& iv) {
  const AigManager& aig = model_->aig();
  vals_.assign(aig.num_nodes(), 2);
  vals_[aig_id(AigManager::true_lit)] = 1;
  const auto& L = model_->latches();
  const auto& I = model_->inputs();
  for (size_t i = 0; i < L.size(); i++) vals_[aig_id(L[i])] = i < lv.size() ? lv[i] : 2;
  for (size_t i = 0; i < I.size(); i++) vals_[aig_id(I[i])] = i < iv.size() ? iv[i] : 2;
  for (uint32_t id = 2; id < aig.num_nodes(); id++) {
    AigEdge e = id << 1;
    if (!aig.is_and(e)) continue;
    int a = value(aig.left(e)), b = value(aig.right(e));
    vals_[id] = (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2;
  }
}

void TernarySim::simulate(const std::vector<int>& lv, const std::vector<int>& iv) {
  evaluate(lv, iv);
  const auto& L = model_->latches();
  state_.assign(L.size(), 2);
  for (size_t i = 0; i < L.size(); i++) state_[i] = value(model_->init_of(L[i]));
}

void TernarySim::step(const std::vector<int>& iv) {
  evaluate(state_, iv);
  const auto& L = model_->latches();
  std::vector<int> next(L.size());
  for (size_t i = 0; i < L.size(); i++) next[i] = value(model_->next_of(L[i]));
  state_ = next;
}

namespace {
// 0/1/2 -> two-bit code; a complemented edge swaps the two bits.
constexpr uint8_t to_code[3] = {1, 2, 3};
constexpr uint8_t edge_code[8] = {0, 1, 2, 3, 0, 2, 1, 3};
// The value 0/1/2 of an edge from its node's code and its complement bit.
constexpr uint8_t edge_value[8] = {2, 0, 1, 2, 2, 1, 0, 2};
}  // namespace

ConeTernarySim::ConeTernarySim(const Model& model) {
  const AigManager& aig = model.aig();
  const uint32_t n = aig.num_nodes();
  std::vector<bool> in_cone(n, false);
  std::vector<uint32_t> work;
  for (AigEdge l : model.latches()) {
    latch_ids_.push_back(aig_id(l));
    next_.push_back(model.next_of(l));
    work.push_back(aig_id(next_.back()));
  }
  while (!work.empty()) {
    uint32_t id = work.back();
    work.pop_back();
    if (in_cone[id]) continue;
    in_cone[id] = true;
    AigEdge e = id << 1;
    if (!aig.is_and(e)) continue;
    work.push_back(aig_id(aig.left(e)));
    work.push_back(aig_id(aig.right(e)));
  }
  std::vector<uint32_t> count(n + 1, 0);
  for (uint32_t id = 2; id < n; id++) {
    if (!in_cone[id] || !aig.is_and(id << 1)) continue;
    Gate g{id, aig.left(id << 1), aig.right(id << 1)};
    count[aig_id(g.a)]++;
    if (aig_id(g.b) != aig_id(g.a)) count[aig_id(g.b)]++;
    gates_.push_back(g);
  }
  fanout_begin_.assign(n + 1, 0);
  for (uint32_t id = 0; id < n; id++) fanout_begin_[id + 1] = fanout_begin_[id] + count[id];
  fanout_.resize(fanout_begin_[n]);
  std::vector<uint32_t> fill(fanout_begin_.begin(), fanout_begin_.end() - 1);
  for (uint32_t k = 0; k < gates_.size(); k++) {
    fanout_[fill[aig_id(gates_[k].a)]++] = k;
    if (aig_id(gates_[k].b) != aig_id(gates_[k].a)) fanout_[fill[aig_id(gates_[k].b)]++] = k;
  }
  marked_.assign((gates_.size() + 63) / 64, 0);
  std::vector<uint32_t> readers(n + 1, 0);
  for (AigEdge e : next_) readers[aig_id(e)]++;
  reader_begin_.assign(n + 1, 0);
  for (uint32_t id = 0; id < n; id++) reader_begin_[id + 1] = reader_begin_[id] + readers[id];
  reader_.resize(next_.size());
  std::copy(reader_begin_.begin(), reader_begin_.end() - 1, readers.begin());
  for (uint32_t i = 0; i < next_.size(); i++) reader_[readers[aig_id(next_[i])]++] = i;
  vals_.assign(n, 3);
  vals_[aig_id(AigManager::true_lit)] = to_code[1];
}

uint8_t ConeTernarySim::value(AigEdge e) const { return edge_code[vals_[aig_id(e)] | ((e & 1u) << 2)]; }

void ConeTernarySim::touch(uint32_t node) {
  uint64_t* marks = marked_.data();
  const uint32_t* end = fanout_.data() + fanout_begin_[node + 1];
  for (const uint32_t* g = fanout_.data() + fanout_begin_[node]; g != end; ++g)
    marks[*g / 64] |= uint64_t{1} << (*g % 64);
}

void ConeTernarySim::set_latch(size_t pos, uint8_t v) {
  state_[pos] = v;
  const uint32_t id = latch_ids_[pos];
  vals_[id] = to_code[v];
  changed_.push_back(id);
  touch(id);
}

void ConeTernarySim::step(const std::vector<uint8_t>& state, std::vector<uint8_t>& next) {
  assert(state.size() == latch_ids_.size());
  auto eval = [&](const Gate& g) {
    uint8_t a = value(g.a), b = value(g.b);
    return static_cast<uint8_t>(((a | b) & 1u) | (a & b & 2u));
  };
  auto next_value = [&](size_t pos) { return edge_value[vals_[aig_id(next_[pos])] | ((next_[pos] & 1u) << 2)]; };
  if (!primed_) {
    state_ = state;
    for (size_t i = 0; i < latch_ids_.size(); i++) vals_[latch_ids_[i]] = to_code[state[i]];
    for (const Gate& g : gates_) vals_[g.id] = eval(g);
    out_.resize(next_.size());
    for (size_t i = 0; i < next_.size(); i++) out_[i] = next_value(i);
    primed_ = true;
  } else {
    for_each_difference(state.data(), state_.data(), state.size(), [&](size_t k) { set_latch(k, state[k]); });
    // A gate reads only lower ids, so the gates it marks lie after it: one
    // pass in ascending position, reading each word again as it fills up.
    uint64_t* marks = marked_.data();
    const Gate* gates = gates_.data();
    uint8_t* vals = vals_.data();
    for (size_t w = 0, words = marked_.size(); w < words; w++) {
      while (const uint64_t bits = marks[w]) {
        marks[w] = bits & (bits - 1);
        const Gate& g = gates[w * 64 + static_cast<size_t>(std::countr_zero(bits))];
        const uint8_t v = eval(g);
        if (v == vals[g.id]) continue;
        vals[g.id] = v;
        changed_.push_back(g.id);
        touch(g.id);
      }
    }
    for (uint32_t id : changed_)
      for (uint32_t k = reader_begin_[id]; k < reader_begin_[id + 1]; k++) out_[reader_[k]] = next_value(reader_[k]);
    changed_.clear();
  }
  next = out_;
}

int TernarySim::eval(AigEdge lit, const std::vector<int>& iv) {
  evaluate(state_, iv);
  return value(lit);
}

}  // namespace zorlic3
