// An ordered list of clusters (the conjuncts of a partitioned transition
// relation) with the three partition methods (monolithic, threshold with
// plain or affinity grouping, IWLS95 clustering and ordering), the
// early-quantification schedule and the images computed through it.
//
// The list owns its clusters. Partition methods, copies and products leave
// their input untouched and return new lists owned by the caller. Every BDD
// returned is referenced and belongs to the caller.
#pragma once

#include <cstdio>
#include <vector>

#include "checker/core/dd/BddHandle.h"

class Cluster;
class ClusterOptions;

// Image kinds: which cube of each cluster is quantified.
enum ClusterImageKind {
  TRANS_IMAGE_FORWARD_STATE = 0,
  TRANS_IMAGE_FORWARD_STATE_INPUT = 1,
  TRANS_IMAGE_BACKWARD_STATE = 2,
  TRANS_IMAGE_BACKWARD_STATE_INPUT = 3,
};

class ClusterList {
 public:
  explicit ClusterList(DDMgr* dd) : dd_(dd) {}
  ClusterList(const ClusterList&) = delete;
  ClusterList& operator=(const ClusterList&) = delete;
  ~ClusterList();

  DDMgr* dd() const { return dd_; }
  std::vector<Cluster*>& clusters() { return clusters_; }
  const std::vector<Cluster*>& clusters() const { return clusters_; }

  // A relation's support, remembered per relation.
  bdd_ptr support_of(bdd_ptr trans) const;
  // The relation with the variables of the cube quantified, remembered per
  // relation and cube; the relation itself when that is not smaller.
  bdd_ptr quantified(bdd_ptr trans, bdd_ptr cube) const;
  // Whether a state image has been computed over this list (the relations
  // with their own inputs quantified are made from the second one on).
  bool imaged() const { return imaged_; }
  void set_imaged() const { imaged_ = true; }

 private:
  // The cache owns every BDD in it and lends its results; the cube is null
  // for a support.
  struct Derived {
    BddHandle trans, cube, result;
  };
  // Keeps result for (trans, cube) and lends it back.
  bdd_ptr remember(bdd_ptr trans, bdd_ptr cube, BddHandle result) const;
  DDMgr* dd_;
  std::vector<Cluster*> clusters_;  // owned, in list order
  mutable std::vector<Derived> derived_;
  mutable bool imaged_ = false;
};

// Iteration: an index into the list; end when it reaches the length.
using ClusterListIterator = int;

ClusterList* ClusterList_create(DDMgr* dd);
void ClusterList_destroy(ClusterList* self);
ClusterList* ClusterList_copy(const ClusterList* self);
int ClusterList_length(const ClusterList* self);
// The list takes the cluster.
void ClusterList_append_cluster(ClusterList* self, Cluster* cluster);
void ClusterList_prepend_cluster(ClusterList* self, Cluster* cluster);
// Removes (without destroying) every cluster whose relation is the given
// cluster's relation BDD; returns how many were removed.
int ClusterList_remove_cluster(ClusterList* self, Cluster* cluster);

ClusterListIterator ClusterList_begin(const ClusterList* self);
bool ClusterListIterator_is_end(const ClusterList* self, ClusterListIterator iter);
ClusterListIterator ClusterListIterator_next(ClusterListIterator iter);
// Borrowed.
Cluster* ClusterList_get_cluster(const ClusterList* self, ClusterListIterator iter);

// Conjunction of all relations (true for an empty list).
bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList* self);
// Conjunction of the supports of all relations (a cube).
bdd_ptr ClusterList_get_support(const ClusterList* self);

ClusterList* ClusterList_apply_monolithic(const ClusterList* self);
ClusterList* ClusterList_apply_threshold(const ClusterList* self, const ClusterOptions* options);
// q1: the state cube to quantify (current-state for forward lists), i: the
// input cube, n: the other state cube.
ClusterList* ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_ptr q1, bdd_ptr i,
                                                bdd_ptr n, const ClusterOptions* options);
// The IWLS95 ordering alone (used by the partition).
ClusterList* ClusterList_apply_iwls95_ordering(const ClusterList* self, bdd_ptr q1, bdd_ptr i,
                                               bdd_ptr n, const ClusterOptions* options);
// Sets each cluster's cubes so that every variable of a (state cube) and of
// a AND b (state-input cube) is quantified at the last cluster mentioning it.
void ClusterList_build_schedule(ClusterList* self, bdd_ptr a, bdd_ptr b);
// Appends copies of other's clusters and rebuilds the schedule.
void ClusterList_apply_synchronous_product(ClusterList* self, const ClusterList* other);

// R := S; for each cluster R := exists cube . (R AND relation).
bdd_ptr ClusterList_get_image(const ClusterList* self, bdd_ptr s, int kind);
// The assignments with at least k (cur, input) pairs in s mapped to them.
bdd_ptr ClusterList_get_k_image(const ClusterList* self, bdd_ptr s, int k, int kind);

// One line per cluster: "cluster %d\t:\tsize %d\n".
void ClusterList_print_info(const ClusterList* self, std::FILE* file);
