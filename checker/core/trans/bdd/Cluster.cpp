// Clusters: one conjunct of the transition relation with its two
// quantification cubes. All three BDDs start as true.
#include "checker/core/trans/bdd/Cluster.h"

#include <cassert>

// True is the neutral element of conjunction and also the empty cube, so a fresh cluster
// constrains nothing and quantifies nothing until its setters run.
Cluster::Cluster(DDMgr* dd)
    : dd_(dd), trans_(BddHandle::one(dd)), quant_state_input_(BddHandle::one(dd)), quant_state_(BddHandle::one(dd)) {}

Cluster::Cluster(const Cluster& other) = default;

// The destructor is protected, so outside code cannot delete a cluster directly. The object must
// come from new and must not be used after this call.
void Cluster::finalize(void* /*arg*/) { delete this; }

Object* Cluster::copy() const { return new Cluster(*this); }

void Cluster::set_trans(bdd_ptr f) { trans_ = BddHandle::share(dd_, f); }
void Cluster::set_quant_state_input(bdd_ptr f) { quant_state_input_ = BddHandle::share(dd_, f); }
void Cluster::set_quant_state(bdd_ptr f) { quant_state_ = BddHandle::share(dd_, f); }

// Without this override, copying through a base pointer would build a plain Cluster and lose the
// benefit.
Object* ClusterIwls95::copy() const { return new ClusterIwls95(*this); }

Cluster* Cluster_create(DDMgr* dd) {
  assert(dd != nullptr && "Cluster_create: dd is null");
  return new Cluster(dd);
}

void Cluster_destroy(Cluster* self) {
  // The manager is read from the cluster itself, hence the null test first.
  if (self != nullptr) Object_destroy(self, self->dd());
}

Cluster* Cluster_copy(const Cluster* self) {
  return static_cast<Cluster*>(Object_copy(self));
}

bdd_ptr Cluster_get_trans(const Cluster* self) { return bdd_dup(self->trans()); }

// The manager argument is ignored in favour of the cluster's own, so the BDD must belong to that
// one.
void Cluster_set_trans(Cluster* self, DDMgr* /*dd*/, bdd_ptr current) { self->set_trans(current); }

bdd_ptr Cluster_get_quantification_state_input(const Cluster* self) {
  return bdd_dup(self->quant_state_input());
}

void Cluster_set_quantification_state_input(Cluster* self, DDMgr* /*dd*/, bdd_ptr new_val) {
  self->set_quant_state_input(new_val);
}

bdd_ptr Cluster_get_quantification_state(const Cluster* self) {
  return bdd_dup(self->quant_state());
}

void Cluster_set_quantification_state(Cluster* self, DDMgr* /*dd*/, bdd_ptr new_val) {
  self->set_quant_state(new_val);
}

bool Cluster_is_equal(const Cluster* self, const Cluster* other) {
  // Cubes and benefit do not count. Within one manager BDDs are canonical, so equal pointers mean
  // equal functions; across managers the comparison says nothing.
  return self->trans() == other->trans();
}

ClusterIwls95* ClusterIwls95_create(DDMgr* dd, bdd_ptr trans, bdd_ptr quant_state,
                                    bdd_ptr quant_state_input, double benefit) {
  auto* self = new ClusterIwls95(dd, benefit);
  self->set_trans(trans);
  self->set_quant_state(quant_state);
  self->set_quant_state_input(quant_state_input);
  return self;
}

double ClusterIwls95_get_benefit(const ClusterIwls95* self) { return self->benefit(); }
