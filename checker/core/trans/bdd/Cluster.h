// One conjunct of a partitioned transition relation: its relation BDD and
// the two cubes of variables quantified right after it (in state images and
// in state-input images). ClusterIwls95 adds the benefit the IWLS95 ordering
// heuristic gives the cluster.
//
// Every setter releases the old BDD and keeps a referenced copy of the new
// one; every getter returns a referenced copy the caller releases.
#pragma once

#include "checker/core/dd/BddHandle.h"
#include "checker/core/utils/object.h"

class Cluster : public Object {
 public:
  explicit Cluster(DDMgr* dd);
  Cluster(const Cluster& other);

  // arg: the DD manager (may be null: the cluster's own is used).
  void finalize(void* arg) override;
  Object* copy() const override;

  DDMgr* dd() const { return dd_; }
  // Borrowed views (no reference taken).
  bdd_ptr trans() const { return trans_.get(); }
  bdd_ptr quant_state_input() const { return quant_state_input_.get(); }
  bdd_ptr quant_state() const { return quant_state_.get(); }

  void set_trans(bdd_ptr f);
  void set_quant_state_input(bdd_ptr f);
  void set_quant_state(bdd_ptr f);

 protected:
  ~Cluster() override = default;

 private:
  DDMgr* dd_;
  BddHandle trans_;
  BddHandle quant_state_input_;
  BddHandle quant_state_;
};

class ClusterIwls95 : public Cluster {
 public:
  ClusterIwls95(DDMgr* dd, double benefit) : Cluster(dd), benefit_(benefit) {}
  ClusterIwls95(const ClusterIwls95&) = default;
  Object* copy() const override;
  double benefit() const { return benefit_; }

 protected:
  ~ClusterIwls95() override = default;

 private:
  double benefit_;
};

Cluster* Cluster_create(DDMgr* dd);
void Cluster_destroy(Cluster* self);
Cluster* Cluster_copy(const Cluster* self);
bdd_ptr Cluster_get_trans(const Cluster* self);
void Cluster_set_trans(Cluster* self, DDMgr* dd, bdd_ptr current);
bdd_ptr Cluster_get_quantification_state_input(const Cluster* self);
void Cluster_set_quantification_state_input(Cluster* self, DDMgr* dd, bdd_ptr new_val);
bdd_ptr Cluster_get_quantification_state(const Cluster* self);
void Cluster_set_quantification_state(Cluster* self, DDMgr* dd, bdd_ptr new_val);
// Same relation BDD (pointer equality).
bool Cluster_is_equal(const Cluster* self, const Cluster* other);

// IWLS95 cluster: relation, state cube and state-input cube as given
// (referenced copies), and the benefit.
ClusterIwls95* ClusterIwls95_create(DDMgr* dd, bdd_ptr trans, bdd_ptr quant_state,
                                    bdd_ptr quant_state_input, double benefit);
double ClusterIwls95_get_benefit(const ClusterIwls95* self);
