// The BDD transition relation: a forward and a backward cluster list built
// by the chosen partition method, each with its own quantification
// schedule, and the image operations over them.
#include "checker/core/trans/bdd/BddTrans.h"

#include <cassert>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/utils/ErrorMgr.h"

// Keeps a transition relation as two cluster lists and answers image questions by handing them to
// the list of the right direction. Each list sits in a Lazy, which can hold the cubes for a
// quantification schedule and build it on the first call of scheduled. BddTrans_create groups the
// clusters and leaves both lists pending; the image and print functions go through forward() or
// backward() and so trigger the build. A product of two pending lists merges only clusters and
// cubes, leaving one schedule to build over the result.
BddTrans::Lazy::Lazy(ClusterList* list, BddHandle a, BddHandle b)
    : list_(list), a_(std::move(a)), b_(std::move(b)), pending_(true) {}

BddTrans::Lazy::Lazy(const Lazy& other)
    : list_(ClusterList_copy(other.list_)), a_(other.a_), b_(other.b_), pending_(other.pending_) {}

// The source is left with a null list and nothing pending, so the two objects do not destroy the
// same list.
BddTrans::Lazy::Lazy(Lazy&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)),
      a_(std::move(other.a_)),
      b_(std::move(other.b_)),
      pending_(std::exchange(other.pending_, false)) {}

BddTrans::Lazy::~Lazy() { ClusterList_destroy(list_); }

ClusterList* BddTrans::Lazy::scheduled() const {
  // The build happens once: the cubes are dropped afterwards and later calls return the list at
  // once. The members are mutable because const readers get here too.
  if (pending_) {
    ClusterList_build_schedule(list_, a_.get(), b_.get());
    a_.reset(nullptr);
    b_.reset(nullptr);
    pending_ = false;
  }
  return list_;
}

// The product's schedule is built over both lists with the variables their
// own schedules quantify: over a list's clusters these are the cube a it
// is built with and a AND b (the last cluster quantifies the whole cubes),
// nothing for a list of no cluster. Those of a list still pending are its
// kept cubes, so neither list's own schedule is needed.
void BddTrans::Lazy::apply_synchronous_product(const Lazy& other) {
  // A list already built has given up its cubes, so the merge below cannot use it. Both schedules
  // are then completed, even that of the const other, before the list-level product runs.
  if (!pending_ || !other.pending_) {
    ClusterList_apply_synchronous_product(scheduled(), other.scheduled());
    return;
  }
  DDMgr* dd = list_->dd();
  BddHandle states = BddHandle::one(dd);
  BddHandle state_inputs = BddHandle::one(dd);
  for (const Lazy* l : {static_cast<const Lazy*>(this), &other}) {
    if (l->list_->clusters().empty()) continue;
    states = states & l->a_;
    state_inputs = state_inputs & l->a_ & l->b_;
  }
  // A variable that is a state variable on either side must not count as an input as well. With
  // cubes x and i here, and i and j in other, states is x i, the union is x i j, and the
  // difference leaves j.
  BddHandle inputs(dd, bdd_cube_diff(dd, state_inputs.get(), states.get()));
  for (const Cluster* c : other.list_->clusters()) list_->clusters().push_back(Cluster_copy(c));
  // pending_ stays true, so the merged cubes serve the first later call of scheduled.
  a_ = std::move(states);
  b_ = std::move(inputs);
}

BddTrans::BddTrans(const BddTrans& other)
    : TransBase(other), dd_(other.dd_), forward_(other.forward_), backward_(other.backward_) {}

BddTrans::~BddTrans() = default;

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
      // This grouping takes no cubes and so has no direction. The backward list is still a
      // separate copy, because each Lazy owns its list and schedules it differently.
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_THRESHOLD:
      forward = ClusterList_apply_threshold(clusters, options);
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_IWLS95:
      forward = ClusterList_apply_iwls95_partition(clusters, state_vars_cube, input_vars_cube,
                                                   next_state_vars_cube, options);
      // The state and next-state cubes trade places for the backward direction, so the grouping is
      // run again and may differ from the forward one.
      backward = ClusterList_apply_iwls95_partition(clusters, next_state_vars_cube,
                                                    input_vars_cube, state_vars_cube, options);
      break;
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "BddTrans_create: unknown partition method %d", method);
  }
  return new BddTrans(
      env, method, dd,
      BddTrans::Lazy(forward, BddHandle::share(dd, state_vars_cube), BddHandle::share(dd, input_vars_cube)),
      BddTrans::Lazy(backward, BddHandle::share(dd, next_state_vars_cube), BddHandle::share(dd, input_vars_cube)));
}

BddTrans* BddTrans_copy(const BddTrans* self) { return static_cast<BddTrans*>(Object_copy(self)); }

void BddTrans_destroy(BddTrans* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// The schedule of the forward list comes from the state and input cubes, so backward images must
// use the other list, scheduled with the next-state cube. The first call may include the cost of
// building the schedule.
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
  // The copy is taken through forward(), so a pending schedule is built first.
  return ClusterList_copy(self->forward());
}

void BddTrans_apply_synchronous_product(BddTrans* self, const BddTrans* other) {
  // Both directions must take in the same clusters, or forward and backward images would describe
  // different relations.
  self->forward_.apply_synchronous_product(other->forward_);
  self->backward_.apply_synchronous_product(other->backward_);
}

// Printing asks for both lists, so it builds any schedule still pending, even a backward one that
// no image has needed.
void BddTrans_print_short_info(const BddTrans* self, std::FILE* file) {
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(self->forward(), file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(self->backward(), file);
}
