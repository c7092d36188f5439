// Simple conversion: reference counting on the unencoded cone, then a
// work-stack walk that defines each gate once its inputs are encoded.
#include "ic3lib/CnfEncoder.h"

#include "ic3lib/WorkClock.h"

namespace zorlic3 {

CnfEncoder::CnfEncoder(AigManager& aig, CnfSink& sink, bool simple, bool freeze, bool leaves_decided)
    : aig_(&aig), sink_(&sink), simple_(simple), freeze_(freeze), leaves_decided_(leaves_decided) {
  // The constant-true node gets a variable fixed by a unit clause, so encode() returns at once for
  // either constant: t for true, -t for false.
  int t = sink_->new_var();
  slot(aig_id(AigManager::true_lit)) = t;
  sink_->buf.assign(1, t);
  sink_->add_clause(sink_->buf);
}

// One workspace per thread, shared by its encoders, so its contents hold only until the next
// conversion on that thread.
CnfWorkspace& CnfEncoder::workspace() {
  thread_local CnfWorkspace w;
  return w;
}

// The sign of `lit` is dropped; `cnf` is stored as the literal of the uncomplemented node.
void CnfEncoder::set_lit(AigEdge lit, int cnf) { slot(aig_id(lit)) = cnf; }

int CnfEncoder::new_var_for(uint32_t id) {
  int v = sink_->new_var();
  if (freeze_) sink_->set_frozen(v, true);
  slot(id) = v;
  return v;
}

int CnfEncoder::encode(AigEdge lit) {
  if (int l = lit_of(lit)) return l;
  if (simple_)
    simple_convert(aig_regular(lit));
  else
    advanced_convert(aig_regular(lit));
  // The conversions work on the uncomplemented node; this second lookup puts the sign of `lit`
  // back.
  return lit_of(lit);
}

void CnfEncoder::count_refs(AigEdge root) {
  CnfWorkspace& w = workspace();
  auto grow = [&](uint32_t id) {
    if (id >= w.marks.size()) {
      w.marks.resize(aig_->num_nodes() + 1, 0);
      w.refs.resize(aig_->num_nodes() + 1, 0);
    }
  };
  w.work.assign(1, aig_regular(root));
  while (!w.work.empty()) {
    AigEdge e = w.work.back();
    w.work.pop_back();
    uint32_t id = aig_id(e);
    grow(id);
    if (w.marks[id] == 1) continue;
    w.marks[id] = 1;
    w.touched.push_back(id);
    w.refs[id] = 0;
    // Leaves and nodes that already have a literal are marked but not opened, so the walk stays
    // within the new part of the graph.
    if (aig_->is_and(e) && lit_of(e) == 0) {
      AigEdge l = aig_regular(aig_->left(e)), r = aig_regular(aig_->right(e));
      w.work.push_back(l);
      w.work.push_back(r);
      grow(aig_id(l));
      grow(aig_id(r));
      w.refs[aig_id(l)]++;
      w.refs[aig_id(r)]++;
    }
  }
}

void CnfEncoder::simple_convert(AigEdge root) {
  CnfWorkspace& w = workspace();
  w.work.clear();
  w.aux.clear();
  w.leaves.clear();
  // Marks left by the previous conversion must go first, since count_refs skips a node whose mark
  // is 1.
  for (uint32_t id : w.touched) w.marks[id] = 0;
  w.touched.clear();
  count_refs(root);
  auto ref = [&](AigEdge e) { return aig_id(e) < w.refs.size() ? w.refs[aig_id(e)] : 0; };
  w.work.push_back(root);
  while (!w.work.empty()) {
    AigEdge top = w.work.back();
    uint32_t n = aig_id(top);
    if (lit_of(top)) {
      w.work.pop_back();
      continue;
    }
    AigEdge ne = n << 1;
    if (aig_->is_leaf(ne)) {
      // The leaf stays on the stack; the next round finds its literal and pops it. Finished gates
      // leave the same way.
      new_var_for(n);
      continue;
    }
    // Ready check: are all inputs of the wide gate encoded?
    bool ok = true;
    w.aux.clear();
    w.aux.push_back(aig_->left(ne));
    w.aux.push_back(aig_->right(ne));
    while (!w.aux.empty()) {
      AigEdge b = w.aux.back();
      w.aux.pop_back();
      if (lit_of(b)) continue;
      // A negated edge ends the expansion because the complement of an AND is not a conjunction of
      // its inputs.
      if (aig_is_neg(b) || aig_->is_leaf(b) || ref(b) > 1) {
        w.work.push_back(aig_regular(b));
        ok = false;
      } else {
        w.aux.push_back(aig_->left(b));
        w.aux.push_back(aig_->right(b));
      }
    }
    if (!ok) continue;
    // Collect the inputs and define the gate.
    w.aux.assign(1, ne);
    w.leaves.clear();
    while (!w.aux.empty()) {
      AigEdge b = w.aux.back();
      w.aux.pop_back();
      // This mirrors the ready check, so whatever is not opened here already has a literal. The
      // gate itself is opened whatever its ref.
      if (!lit_of(b) && !aig_is_neg(b) && aig_->is_and(b) && (b == ne || ref(b) <= 1)) {
        w.aux.push_back(aig_->left(b));
        w.aux.push_back(aig_->right(b));
      } else {
        w.leaves.push_back(b);
      }
    }
    // Assigned only after the collection: with a literal already set, the gate would be collected
    // as its own input.
    int v = new_var_for(n);
    for (AigEdge b : w.leaves) {
      clause_.assign({-v, lit_of(b)});
      sink_->add_clause(clause_);
    }
    // With inputs a, b, c the gate takes four clauses: (-v a), (-v b), (-v c) and (v -a -b -c).
    clause_.assign(1, v);
    for (AigEdge b : w.leaves) clause_.push_back(-lit_of(b));
    sink_->add_clause(clause_);
    if (leaves_decided_) sink_->set_defined(v);
  }
  zorlic3_work.encoded += w.touched.size();
}

}  // namespace zorlic3
