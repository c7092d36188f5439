// The BDD transition relation: a forward and a backward clustered list
// (each with its own grouping and quantification schedule) and the image
// operations all BDD model checking goes through.
#pragma once

#include <cstdio>
#include <utility>

#include "checker/core/dd/BddHandle.h"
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
  // The lists with their quantification schedules (built at the first ask).
  ClusterList* forward() const { return forward_.scheduled(); }
  ClusterList* backward() const { return backward_.scheduled(); }

  // A list whose schedule waits until the list is first asked for: the
  // cubes it is to be built with are kept. A machine made to be composed
  // with another at once (the products rebuild the schedule over both
  // lists) and a backward list that no image reads never build theirs.
  class Lazy {
   public:
    explicit Lazy(ClusterList* list) : list_(list) {}
    // The list's schedule is to be built with cubes a and b.
    Lazy(ClusterList* list, BddHandle a, BddHandle b);
    Lazy(const Lazy& other);  // a copy of the list, pending as the other is
    Lazy(Lazy&& other) noexcept;
    Lazy& operator=(const Lazy&) = delete;
    ~Lazy();
    ClusterList* scheduled() const;
    // The product of the two lists' (see ClusterList_apply_synchronous_product).
    void apply_synchronous_product(const Lazy& other);

   private:
    ClusterList* list_;  // owned
    mutable BddHandle a_, b_;
    mutable bool pending_ = false;
  };

 protected:
  ~BddTrans() override;

 private:
  DDMgr* dd_;
  Lazy forward_;
  Lazy backward_;

  friend BddTrans* BddTrans_create(DDMgr*, const ClusterList*, bdd_ptr, bdd_ptr, bdd_ptr, int, const ClusterOptions*);
  friend void BddTrans_apply_synchronous_product(BddTrans* self, const BddTrans* other);
  BddTrans(PellumEnv* env, int method, DDMgr* dd, Lazy&& forward, Lazy&& backward)
      : TransBase(env, method), dd_(dd), forward_(std::move(forward)), backward_(std::move(backward)) {}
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
