// The BDD transition relation: a forward and a backward clustered list
// (each with its own grouping and quantification schedule) and the image
// operations all BDD model checking goes through.
#pragma once

#include <cstdio>

#include "checker/core/dd/DDMgr.h"
#include "checker/core/trans/TransType.h"

class ClusterList;
class ClusterOptions;

class BddTrans : public TransBase {
 public:
  BddTrans(PellumEnv* env, int method, DDMgr* dd, ClusterList* forward, ClusterList* backward)
      : TransBase(env, method), dd_(dd), forward_(forward), backward_(backward) {}
  BddTrans(const BddTrans& other);

  void finalize(void* arg) override;
  Object* copy() const override;

  DDMgr* dd() const { return dd_; }
  ClusterList* forward() const { return forward_; }
  ClusterList* backward() const { return backward_; }

 protected:
  ~BddTrans() override;

 private:
  DDMgr* dd_;
  ClusterList* forward_;   // owned
  ClusterList* backward_;  // owned
};

// The list and the options stay the caller's.
BddTrans* BddTrans_create(DDMgr* dd, const ClusterList* clusters, bdd_ptr state_vars_cube,
                          bdd_ptr input_vars_cube, bdd_ptr next_state_vars_cube, int method,
                          const ClusterOptions* options);
BddTrans* BddTrans_copy(const BddTrans* self);
void BddTrans_destroy(BddTrans* self);

bdd_ptr BddTrans_get_forward_state_image(const BddTrans* self, bdd_ptr s);
bdd_ptr BddTrans_get_forward_state_input_image(const BddTrans* self, bdd_ptr s);
bdd_ptr BddTrans_get_backward_state_image(const BddTrans* self, bdd_ptr s);
bdd_ptr BddTrans_get_backward_state_input_image(const BddTrans* self, bdd_ptr s);

bdd_ptr BddTrans_get_k_forward_state_image(const BddTrans* self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_forward_state_input_image(const BddTrans* self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_backward_state_image(const BddTrans* self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_backward_state_input_image(const BddTrans* self, bdd_ptr s, int k);

bdd_ptr BddTrans_get_monolithic(const BddTrans* self);
// A new copy of the forward list (the caller destroys it).
ClusterList* BddTrans_get_forward_clusters(const BddTrans* self);
void BddTrans_apply_synchronous_product(BddTrans* self, const BddTrans* other);
void BddTrans_print_short_info(const BddTrans* self, std::FILE* file);
