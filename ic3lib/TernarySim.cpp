// Three-valued evaluation over the graph in id order (ids are topological).
#include "ic3lib/TernarySim.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "ic3lib/WorkClock.h"

namespace zorlic3 {

void TernarySim::evaluate(const std::vector<int>& lv, const std::vector<int>& iv) {
  const AigManager& aig = model_->aig();
  vals_.assign(aig.num_nodes(), 2);
  zorlic3_work.gates += aig.num_nodes();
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
// A slot holds its code in bits 0-1 and the code of its complement (the two
// bits swapped) in bits 2-3, so that an edge reads its code by a shift.
constexpr uint8_t both[4] = {0, 1 | 2 << 2, 2 | 1 << 2, 3 | 3 << 2};
// 0/1/2 -> the slot of that value.
constexpr uint8_t to_slot[3] = {both[1], both[2], both[3]};
// The code of an edge (in bits 0-1; the bits above are the complement's).
inline unsigned edge_code(const uint8_t* vals, uint32_t e) { return vals[e >> 1] >> ((e & 1u) << 1); }
// The slots of the constant and of every input.
constexpr uint32_t kTrueSlot = 0, kUnknownSlot = 1, kFirstLatchSlot = 2;
}  // namespace

ConeTernarySim::ConeTernarySim(const Model& model) {
  const AigManager& aig = model.aig();
  const uint32_t n = aig.num_nodes();
  const auto& latches = model.latches();
  const size_t L = latches.size();
  // Slots: the constant, the unknown, the latches, then the cone's gates by
  // ascending id.
  std::vector<uint32_t> slot(n, kUnknownSlot);
  slot[aig_id(AigManager::true_lit)] = kTrueSlot;
  for (size_t i = 0; i < L; i++) slot[aig_id(latches[i])] = kFirstLatchSlot + static_cast<uint32_t>(i);
  std::vector<bool> in_cone(n, false);
  std::vector<uint32_t> work;
  for (AigEdge l : latches) work.push_back(aig_id(model.next_of(l)));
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
  gate_base_ = kFirstLatchSlot + L;
  std::vector<uint32_t> ids;
  for (uint32_t id = 2; id < n; id++)
    if (in_cone[id] && aig.is_and(id << 1)) {
      slot[id] = static_cast<uint32_t>(gate_base_ + ids.size());
      ids.push_back(id);
    }
  const uint32_t G = static_cast<uint32_t>(ids.size());
  auto slot_edge = [&](AigEdge e) { return (slot[aig_id(e)] << 1) | (e & 1u); };
  gates_.resize(G + 1);
  for (uint32_t k = 0; k < G; k++)
    gates_[k] = {slot_edge(aig.left(ids[k] << 1)), slot_edge(aig.right(ids[k] << 1)), 0, 0};
  next_.resize(L);
  for (size_t i = 0; i < L; i++) next_[i] = slot_edge(model.next_of(latches[i]));
  // The readers of each slot: the gates that read it (once each), then the
  // latches whose next-state node it is.
  const size_t slots = gate_base_ + G;
  std::vector<uint32_t> begin(slots + 1, 0);
  auto each_reader = [&](auto&& f) {
    for (uint32_t k = 0; k < G; k++) {
      f(gates_[k].a >> 1, k);
      if ((gates_[k].b >> 1) != (gates_[k].a >> 1)) f(gates_[k].b >> 1, k);
    }
    for (size_t i = 0; i < L; i++) f(next_[i] >> 1, G + static_cast<uint32_t>(i));
  };
  std::vector<uint32_t> gate_readers(slots, 0);
  each_reader([&](uint32_t s, uint32_t r) {
    begin[s + 1]++;
    if (r < G) gate_readers[s]++;
  });
  for (size_t s = 0; s < slots; s++) begin[s + 1] += begin[s];
  fanout_.resize(begin[slots]);
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  each_reader([&](uint32_t s, uint32_t r) { fanout_[fill[s]++] = r < G ? r : r - G; });
  // The constant and the unknown never change: their readers are left out.
  latch_fanout_.resize(L + 1);
  latch_readers_.resize(L);
  for (size_t i = 0; i <= L; i++) latch_fanout_[i] = begin[kFirstLatchSlot + i];
  for (size_t i = 0; i < L; i++) latch_readers_[i] = begin[kFirstLatchSlot + i] + gate_readers[kFirstLatchSlot + i];
  for (uint32_t k = 0; k <= G; k++) {
    gates_[k].fanout = begin[gate_base_ + k];
    if (k < G) gates_[k].latches = begin[gate_base_ + k] + gate_readers[gate_base_ + k];
  }
  marked_.assign((G + 63) / 64, 0);
  vals_.assign(slots, to_slot[2]);
  vals_[kTrueSlot] = to_slot[1];
  state_.assign(L, 2);
  out_.assign(L, 2);
}

uint8_t ConeTernarySim::next_value(size_t pos) const {
  return static_cast<uint8_t>((edge_code(vals_.data(), next_[pos]) & 3u) - 1);  // codes 1, 2, 3 are 0, 1, 2
}

void ConeTernarySim::give_next(uint32_t pos) {
  out_[pos] = next_value(pos);
  moved_.push_back(pos);
}

// The loops read the arrays through local pointers: a store of a value
// byte may alias any member, which would be read again after each one.
template <class Give>
inline void ConeTernarySim::touch(const uint32_t* r, const uint32_t* latches, const uint32_t* end, uint64_t* marks,
                                  Give&& give) {
  for (; r != latches; ++r) marks[*r / 64] |= uint64_t{1} << (*r % 64);
  for (; r != end; ++r) give(*r);
}

void ConeTernarySim::set_latch(size_t pos, uint8_t v) {
  assert(pos < state_.size() && v <= 2);
  if (primed_ && state_[pos] == v) return;
  state_[pos] = v;
  vals_[kFirstLatchSlot + pos] = to_slot[v];
  if (!primed_) return;
  open_changes();
  const uint32_t* fanout = fanout_.data();
  touch(fanout + latch_fanout_[pos], fanout + latch_readers_[pos], fanout + latch_fanout_[pos + 1], marked_.data(),
        [this](uint32_t p) { give_next(p); });
}

void ConeTernarySim::open_changes() {
  if (!evaluated_) return;
  moved_.clear();
  evaluated_ = false;
}

void ConeTernarySim::evaluate() {
  const uint8_t* const vals = vals_.data();
  uint8_t* const gate_vals = vals_.data() + gate_base_;
  const Gate* const gates = gates_.data();
  const uint32_t G = static_cast<uint32_t>(gates_.size() - 1);
  auto eval = [vals](const Gate& g) {
    const unsigned a = edge_code(vals, g.a), b = edge_code(vals, g.b);
    return both[((a | b) & 1u) | (a & b & 2u)];
  };
  if (!primed_) {
    for (uint32_t k = 0; k < G; k++) gate_vals[k] = eval(gates[k]);
    zorlic3_work.gates += G;
    moved_.resize(out_.size());
    for (uint32_t i = 0; i < out_.size(); i++) {
      out_[i] = next_value(i);
      moved_[i] = i;
    }
    primed_ = evaluated_ = true;
    return;
  }
  // The latches set since the last evaluation have marked the gates that
  // read them (and given the latches that copy them their next values).
  open_changes();
  // A gate reads only lower positions, so the gates it marks lie after it:
  // one pass in ascending position, taking up the marks a gate adds to the
  // word at hand.
  uint64_t* const marks = marked_.data();
  const uint32_t* const fanout = fanout_.data();
  auto give = [this](uint32_t p) { give_next(p); };
  uint64_t evaluated = 0;
  for (size_t w = 0, words = marked_.size(); w < words; w++) {
    uint64_t bits = marks[w];
    if (bits == 0) continue;
    marks[w] = 0;
    while (bits != 0) {
      const size_t k = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      const uint8_t v = eval(gates[k]);
      evaluated++;
      if (v == gate_vals[k]) continue;
      gate_vals[k] = v;
      touch(fanout + gates[k].fanout, fanout + gates[k].latches, fanout + gates[k + 1].fanout, marks, give);
      bits |= marks[w];  // the gates it marked in this word lie after it
      marks[w] = 0;
    }
  }
  zorlic3_work.gates += evaluated;
  evaluated_ = true;
}

void ConeTernarySim::step(const std::vector<uint8_t>& state, std::vector<uint8_t>& next) {
  assert(state.size() == state_.size());
  for (size_t i = 0; i < state.size(); i++) set_latch(i, state[i]);
  evaluate();
  next = out_;
}

int TernarySim::eval(AigEdge lit, const std::vector<int>& iv) {
  evaluate(state_, iv);
  return value(lit);
}

}  // namespace zorlic3
