// The BDD transition relation: a forward and a backward cluster list built
// by the chosen partition method, each with its own quantification
// schedule, and the image operations over them.
#include "checker/core/trans/bdd/BddTrans.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/utils/ErrorMgr.h"

BddTrans::BddTrans(const BddTrans& other)
    : TransBase(other),
      dd_(other.dd_),
      forward_(ClusterList_copy(other.forward_)),
      backward_(ClusterList_copy(other.backward_)) {}

BddTrans::~BddTrans() {
  ClusterList_destroy(forward_);
  ClusterList_destroy(backward_);
}

void BddTrans::finalize(void* /*arg*/) { delete this; }

Object* BddTrans::copy() const { return new BddTrans(*this); }

BddTrans* BddTrans_create(DDMgr* dd, const ClusterList* clusters, bdd_ptr state_vars_cube,
                          bdd_ptr input_vars_cube, bdd_ptr next_state_vars_cube, int method,
                          const ClusterOptions* options) {
  assert(dd != nullptr && clusters != nullptr && "BddTrans_create: null argument");
  PellumEnv* env = DDMgr_get_environment(dd);
  ClusterList* forward = nullptr;
  ClusterList* backward = nullptr;
  switch (method) {
    case TRANS_TYPE_MONOLITHIC:
      forward = ClusterList_apply_monolithic(clusters);
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_THRESHOLD:
      forward = ClusterList_apply_threshold(clusters, options);
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_IWLS95:
      forward = ClusterList_apply_iwls95_partition(clusters, state_vars_cube, input_vars_cube,
                                                   next_state_vars_cube, options);
      backward = ClusterList_apply_iwls95_partition(clusters, next_state_vars_cube,
                                                    input_vars_cube, state_vars_cube, options);
      break;
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "BddTrans_create: unknown partition method %d", method);
  }
  ClusterList_build_schedule(forward, state_vars_cube, input_vars_cube);
  ClusterList_build_schedule(backward, next_state_vars_cube, input_vars_cube);
  return new BddTrans(env, method, dd, forward, backward);
}

BddTrans* BddTrans_copy(const BddTrans* self) { return static_cast<BddTrans*>(Object_copy(self)); }

void BddTrans_destroy(BddTrans* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

bdd_ptr BddTrans_get_forward_state_image(const BddTrans* self, bdd_ptr s) {
  return ClusterList_get_image(self->forward(), s, TRANS_IMAGE_FORWARD_STATE);
}
bdd_ptr BddTrans_get_forward_state_input_image(const BddTrans* self, bdd_ptr s) {
  return ClusterList_get_image(self->forward(), s, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_ptr BddTrans_get_backward_state_image(const BddTrans* self, bdd_ptr s) {
  return ClusterList_get_image(self->backward(), s, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_ptr BddTrans_get_backward_state_input_image(const BddTrans* self, bdd_ptr s) {
  return ClusterList_get_image(self->backward(), s, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_k_forward_state_image(const BddTrans* self, bdd_ptr s, int k) {
  return ClusterList_get_k_image(self->forward(), s, k, TRANS_IMAGE_FORWARD_STATE);
}
bdd_ptr BddTrans_get_k_forward_state_input_image(const BddTrans* self, bdd_ptr s, int k) {
  return ClusterList_get_k_image(self->forward(), s, k, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_ptr BddTrans_get_k_backward_state_image(const BddTrans* self, bdd_ptr s, int k) {
  return ClusterList_get_k_image(self->backward(), s, k, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_ptr BddTrans_get_k_backward_state_input_image(const BddTrans* self, bdd_ptr s, int k) {
  return ClusterList_get_k_image(self->backward(), s, k, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_monolithic(const BddTrans* self) {
  return ClusterList_get_monolithic_bdd(self->forward());
}

ClusterList* BddTrans_get_forward_clusters(const BddTrans* self) {
  return ClusterList_copy(self->forward());
}

void BddTrans_apply_synchronous_product(BddTrans* self, const BddTrans* other) {
  ClusterList_apply_synchronous_product(self->forward(), other->forward());
  ClusterList_apply_synchronous_product(self->backward(), other->backward());
}

void BddTrans_print_short_info(const BddTrans* self, std::FILE* file) {
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(self->forward(), file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(self->backward(), file);
}
