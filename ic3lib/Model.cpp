// Transition-system model: building, formulas, copy and the translation from
// AIGER (cone-of-influence restricted; outputs as properties only in the old
// single-output form; justice with fairness through monitor latches).
#include "ic3lib/Model.h"

#include <algorithm>
#include <cassert>

#include "aiger/Aiger.h"

namespace zorlic3 {

Model::Model() : aig_(std::make_unique<AigManager>()) {}

namespace {
// The entry of node id `id`, the table grown to hold it.
template <class T>
T& entry_at(std::vector<T>& by_id, uint32_t id) {
  if (id >= by_id.size()) by_id.resize(std::max<size_t>(id + 1, 2 * by_id.size()));
  return by_id[id];
}
}  // namespace

void Model::add_input(AigEdge l) {
  inputs_.push_back(l);
  AigEdge& e = entry_at(input_by_id_, aig_id(l));
  assert(e == 0 || e == l);  // (one edge of a node is an input)
  e = l;
}

void Model::add_latch(AigEdge l, AigEdge init, AigEdge next) {
  latches_.push_back(l);
  AigEdge p = aig_->make_input(next_label++);
  LatchEntry& e = entry_at(latch_by_id_, aig_id(l));
  assert(e.latch == 0 || e.latch == l);  // (one edge of a node is a latch)
  e = {l, init, next, p};
  PrimedEntry& q = entry_at(primed_by_id_, aig_id(p));
  assert(q.primed == 0 || q.primed == p);
  q = {p, l};
}

void Model::add_property(AigEdge l, int kind) { properties_.emplace_back(l, kind); }

void Model::add_constraint(AigEdge l) { constraint_ = aig_->make_and(constraint_, l); }

AigEdge Model::primed(AigEdge latch) const {
  const LatchEntry* e = latch_entry(latch);
  return e ? e->primed : 0;
}
AigEdge Model::latch_of(AigEdge p) const {
  const PrimedEntry* e = primed_entry(p);
  return e ? e->latch : 0;
}
AigEdge Model::init_of(AigEdge latch) const {
  const LatchEntry* e = latch_entry(latch);
  return e ? e->init : 0;
}
AigEdge Model::next_of(AigEdge latch) const {
  const LatchEntry* e = latch_entry(latch);
  return e ? e->next : 0;
}

AigEdge Model::latch_init_formula(AigEdge latch) {
  if (!is_latch(latch)) return 0;
  return aig_->make_equiv(latch, init_of(latch));
}

AigEdge Model::init_formula() {
  AigEdge f = constraint_;
  for (AigEdge l : latches_) f = aig_->make_and(f, latch_init_formula(l));
  return f;
}

// One step: the constraint holds in the current state with the current
// inputs, and every primed latch equals its next-state function. The
// constraint of the next state is left to the next step (or to the bad
// states), which reads that step's own inputs: asking it of the primed
// latches with the current inputs would drop real paths whenever the
// constraint reads inputs.
AigEdge Model::trans_formula() {
  AigEdge t = constraint_;
  for (AigEdge l : latches_) t = aig_->make_and(t, aig_->make_equiv(primed(l), next_of(l)));
  return t;
}

void Model::reset() {
  aig_ = std::make_unique<AigManager>();
  inputs_.clear();
  latches_.clear();
  properties_.clear();
  latch_by_id_.clear();
  primed_by_id_.clear();
  input_by_id_.clear();
  constraint_ = AigManager::true_lit;
  next_label = 0;
  max_label = 0;
}

void Model::copy_to(Model& dest) const {
  dest.aig_ = std::make_unique<AigManager>();
  dest.next_label = next_label;
  dest.max_label = max_label;
  dest.inputs_.clear();
  dest.properties_.clear();
  dest.latches_.clear();
  dest.latch_by_id_.clear();
  dest.primed_by_id_.clear();
  dest.input_by_id_.clear();
  // Leaves keep their labels; AND nodes are rebuilt in id order, which is
  // topological. Nodes over other leaves (primed copies, fresh unrolling
  // inputs) have no image.
  std::vector<AigEdge> map(aig_->num_nodes(), 0);
  map[aig_id(AigManager::true_lit)] = AigManager::true_lit;
  for (AigEdge x : inputs_) map[aig_id(x)] = dest.aig_->make_input(aig_->label(x));
  for (AigEdge x : latches_) map[aig_id(x)] = dest.aig_->make_input(aig_->label(x));
  for (uint32_t id = 2; id < aig_->num_nodes(); id++) {
    AigEdge e = id << 1;
    if (!aig_->is_and(e)) continue;
    AigEdge l = aig_->left(e), r = aig_->right(e);
    if (!map[aig_id(l)] || !map[aig_id(r)]) continue;
    map[id] = dest.aig_->make_and(map[aig_id(l)] ^ (l & 1u), map[aig_id(r)] ^ (r & 1u));
  }
  auto img = [&](AigEdge e) { return map[aig_id(e)] ^ (e & 1u); };
  for (AigEdge x : inputs_) dest.add_input(img(x));
  for (AigEdge x : latches_) dest.add_latch(img(x), img(init_of(x)), img(next_of(x)));
  dest.set_constraint(img(constraint_));
  for (const Property& p : properties_) dest.add_property(img(p.lit), p.kind);
}

void Model::move_into(Model& dest) {
  dest.aig_ = std::move(aig_);
  std::swap(dest.inputs_, inputs_);
  std::swap(dest.properties_, properties_);
  std::swap(dest.latches_, latches_);
  std::swap(dest.latch_by_id_, latch_by_id_);
  std::swap(dest.primed_by_id_, primed_by_id_);
  std::swap(dest.input_by_id_, input_by_id_);
  dest.constraint_ = constraint_;
  dest.next_label = next_label;
}

void Model::dump(bool brief, std::ostream& out) const {
  out << "BEGIN MODEL DUMP\n";
  out << "INPUTS " << inputs_.size() << "\n";
  for (AigEdge x : inputs_) out << aig_->to_sexpr(x) << "\n";
  out << "\nSTATEVARS " << latches_.size() << "\n";
  for (AigEdge x : latches_) out << aig_->to_sexpr(x) << "\n";
  if (!brief) {
    out << "\nLATCHES\n";
    for (size_t i = 0; i < latches_.size(); i++) {
      out << "-- " << i << " --\n" << "INIT\n";
      aig_->dump_aiger(init_of(latches_[i]), out);
      out << "NEXT\n";
      aig_->dump_aiger(next_of(latches_[i]), out);
    }
    out << "\nCONSTRAINT\n";
    aig_->dump_aiger(constraint_, out);
    out << "\nPROPERTIES\n";
    for (size_t i = 0; i < properties_.size(); i++) {
      out << "-- " << i << " --\n";
      aig_->dump_aiger(properties_[i].lit, out);
    }
  }
  out << "END MODEL DUMP" << std::endl;
}

bool Model::from_aiger(aiger* a) {
  next_label = a->maxvar + 1;
  max_label = a->maxvar;
  std::vector<unsigned char> coi = aiger_coi(a);
  // The graph gets a node per signal of the cone at most, and a primed copy
  // per latch: room made at once.
  size_t in_cone = 0;
  for (unsigned char f : coi) in_cone += f;
  aig_->reserve(aig_->num_nodes() + in_cone + a->num_latches);
  std::vector<AigEdge> tr(2 * (a->maxvar + 1), 0);
  for (unsigned i = 0; i < a->num_inputs; i++) {
    unsigned lit = a->inputs[i].lit;
    if (!coi[lit / 2]) continue;
    AigEdge x = aig_->make_input(lit / 2);
    add_input(x);
    tr[lit] = x;
  }
  for (unsigned i = 0; i < a->num_latches; i++) {
    unsigned lit = a->latches[i].lit;
    if (coi[lit / 2]) tr[lit] = aig_->make_input(lit / 2);
  }
  tr[0] = AigManager::false_lit;
  tr[1] = AigManager::true_lit;
  std::vector<unsigned> stack;
  for (unsigned i = 0; i < a->num_ands; i++) {
    // A gate whose inputs are translated (every gate of a file in binary
    // order) is made at once, as the walk below would make it.
    const aiger_and& gate = a->ands[i];
    if (tr[gate.lhs] || !coi[gate.lhs / 2]) continue;
    if (tr[gate.rhs0 & ~1u] && tr[gate.rhs1 & ~1u]) {
      tr[gate.lhs] = aig_->make_and(tr[gate.rhs0 & ~1u] ^ (gate.rhs0 & 1u), tr[gate.rhs1 & ~1u] ^ (gate.rhs1 & 1u));
      continue;
    }
    stack.push_back(gate.lhs);
    while (!stack.empty()) {
      unsigned l = stack.back();
      if (tr[l] || !coi[l / 2]) {
        stack.pop_back();
        continue;
      }
      if (l & 1u) {
        if (!tr[l ^ 1u]) {
          stack.push_back(l ^ 1u);
          continue;
        }
        tr[l] = aig_not(tr[l ^ 1u]);
        stack.pop_back();
        continue;
      }
      const aiger_and* g = aiger_is_and(a, l);
      bool ready = true;
      if (!tr[g->rhs0]) {
        stack.push_back(g->rhs0);
        ready = false;
      }
      if (!tr[g->rhs1]) {
        stack.push_back(g->rhs1);
        ready = false;
      }
      if (!ready) continue;
      stack.pop_back();
      tr[l] = aig_->make_and(tr[g->rhs0], tr[g->rhs1]);
    }
  }
  auto t = [&](unsigned x) { return tr[x & ~1u] ^ (x & 1u); };
  for (unsigned i = 0; i < a->num_latches; i++) {
    const aiger_symbol& s = a->latches[i];
    if (!coi[s.lit / 2]) continue;
    add_latch(aig_->make_input(s.lit / 2), t(s.reset), t(s.next));
  }
  if (a->num_outputs == 1 && a->num_bad == 0 && a->num_justice == 0)
    add_property(aig_not(t(a->outputs[0].lit)), 0);
  for (unsigned i = 0; i < a->num_bad; i++) add_property(aig_not(t(a->bad[i].lit)), 0);
  for (unsigned i = 0; i < a->num_constraints; i++)
    if (coi[a->constraints[i].lit / 2]) add_constraint(t(a->constraints[i].lit));
  std::vector<unsigned> fair;
  for (unsigned i = 0; i < a->num_fairness; i++) fair.push_back(a->fairness[i].lit);
  for (unsigned j = 0; j < a->num_justice; j++) {
    std::vector<unsigned> mon = fair;
    mon.insert(mon.end(), a->justice[j].lits.begin(), a->justice[j].lits.end());
    AigEdge q;
    if (mon.size() == 1) {
      q = t(mon[0]);
    } else {
      std::vector<AigEdge> w, y;
      q = AigManager::true_lit;
      for (unsigned x : mon) {
        w.push_back(aig_->make_input(next_label++));
        y.push_back(aig_not(aig_->make_and(aig_not(t(x)), aig_not(w.back()))));
        q = aig_->make_and(q, y.back());
      }
      AigEdge r = aig_->make_input(next_label++);
      add_input(r);
      AigEdge o = aig_not(aig_->make_and(aig_not(r), aig_not(q)));
      for (size_t k = 0; k < w.size(); k++) add_latch(w[k], AigManager::false_lit, aig_->make_and(aig_not(o), y[k]));
    }
    add_property(aig_not(q), 1);
  }
  return true;
}

bool Model::read_aiger_file(const char* path) {
  aiger* a = aiger_init();
  bool ok = aiger_open_and_read_from_file(a, path) == nullptr && from_aiger(a);
  aiger_reset(a);
  return ok;
}

// Cardinality: a sorting network (odd-even merge sort) gives the
// sorted outputs s0 >= s1 >= ...; "at least k" is output k-1 being true. The
// adder form counts with a ripple-carry binary adder and compares.
namespace {
void sort_network(AigManager& aig, std::vector<AigEdge>& v) {
  size_t n = v.size();
  for (size_t p = 1; p < n; p <<= 1)
    for (size_t k = p; k >= 1; k >>= 1) {
      for (size_t j = k % p; j + k < n; j += 2 * k)
        for (size_t i = 0; i < k && i + j + k < n; i++)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
            AigEdge a = v[i + j], b = v[i + j + k];
            v[i + j] = aig.make_or(a, b);  // descending: larger first
            v[i + j + k] = aig.make_and(a, b);
          }
      if (k == 1) break;
    }
}
}  // namespace

AigEdge Model::at_least(const std::vector<AigEdge>& lits, unsigned k, bool adder) {
  if (k == 0) return AigManager::true_lit;
  if (k > lits.size()) return AigManager::false_lit;
  if (!adder) {
    std::vector<AigEdge> v = lits;
    sort_network(*aig_, v);
    return v[k - 1];
  }
  // Binary sum, then sum >= k by comparison from the most significant bit.
  std::vector<AigEdge> sum;
  for (AigEdge l : lits) {
    AigEdge carry = l;
    for (auto& bit : sum) {
      AigEdge s = aig_->make_xor(bit, carry);
      carry = aig_->make_and(bit, carry);
      bit = s;
    }
    if (carry != AigManager::false_lit) sum.push_back(carry);
  }
  std::vector<AigEdge> kb(std::max<size_t>(sum.size(), 32));
  aig_->const_to_bits(k, kb);
  sum.resize(kb.size(), AigManager::false_lit);
  AigEdge ge = AigManager::true_lit;  // sum >= k on the bits seen so far (from low)
  for (size_t i = 0; i < kb.size(); i++) {
    AigEdge gt = aig_->make_and(sum[i], aig_not(kb[i]));
    AigEdge eq = aig_not(aig_->make_xor(sum[i], kb[i]));
    ge = aig_->make_or(gt, aig_->make_and(eq, ge));
  }
  return ge;
}

AigEdge Model::at_most(const std::vector<AigEdge>& lits, unsigned k, bool adder) {
  return aig_not(at_least(lits, k + 1, adder));
}

}  // namespace zorlic3
