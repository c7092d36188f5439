// Cluster lists: ownership and editing, the early-quantification schedule
// and the image computations through it.
//
// Schedule: walking the clusters from the last to the first while keeping
// the union of the supports seen so far, each cluster gets as its cubes the
// variables no later cluster mentions, so every variable is quantified at
// the last cluster that mentions it (and variables no relation mentions at
// the first). An image conjoins the set with each relation in turn and
// quantifies that cluster's cube at once (and-abstract), which keeps the
// intermediate products small.
#include "checker/core/trans/bdd/ClusterList.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "dd/dd.h"

namespace {

PellumEnv* env_of(const ClusterList* self) { return DDMgr_get_environment(self->dd()); }

bool is_state_kind(int kind) {
  return kind == TRANS_IMAGE_FORWARD_STATE || kind == TRANS_IMAGE_BACKWARD_STATE;
}

void check_kind(const ClusterList* self, int kind) {
  if (kind >= TRANS_IMAGE_FORWARD_STATE && kind <= TRANS_IMAGE_BACKWARD_STATE_INPUT) return;
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_of(self), ENV_ERROR_MANAGER),
                          "impossible code in bdd_trans_clusterlist_compute_image");
}

bdd_ptr cube_for(const Cluster* c, int kind) {
  return is_state_kind(kind) ? c->quant_state_input() : c->quant_state();
}

}  // namespace

ClusterList::~ClusterList() {
  for (Cluster* c : clusters_) Cluster_destroy(c);
}

// Relations replaced since (their entries are never asked for again) are
// dropped with the rest once the entries outnumber what the current
// relations need (a support and one quantified relation each).
bdd_ptr ClusterList::remember(bdd_ptr trans, bdd_ptr cube, BddHandle result) const {
  Derived d{BddHandle::share(dd_, trans), BddHandle::share(dd_, cube), std::move(result)};
  if (derived_.size() >= 2 * clusters_.size() + 8) derived_.clear();
  derived_.push_back(std::move(d));
  return derived_.back().result.get();
}

// Entries are keyed by the relation and the cube (null for a support); both
// are held referenced, so equal pointers mean equal functions.
bdd_ptr ClusterList::support_of(bdd_ptr trans) const {
  for (const Derived& d : derived_)
    if (d.trans.get() == trans && d.cube.null()) return d.result.get();
  return remember(trans, nullptr, BddHandle(dd_, bdd_support(dd_, trans)));
}

bdd_ptr ClusterList::quantified(bdd_ptr trans, bdd_ptr cube) const {
  for (const Derived& d : derived_)
    if (d.trans.get() == trans && d.cube.get() == cube) return d.result.get();
  BddHandle q(dd_, bdd_forsome(dd_, trans, cube));
  if (bdd_size(dd_, q.get()) >= bdd_size(dd_, trans)) q = BddHandle::share(dd_, trans);
  return remember(trans, cube, std::move(q));
}

ClusterList* ClusterList_create(DDMgr* dd) {
  assert(dd != nullptr && "ClusterList_create: dd is null");
  return new ClusterList(dd);
}

void ClusterList_destroy(ClusterList* self) { delete self; }

ClusterList* ClusterList_copy(const ClusterList* self) {
  ClusterList* copy = ClusterList_create(self->dd());
  copy->clusters().reserve(self->clusters().size());
  for (const Cluster* c : self->clusters()) copy->clusters().push_back(Cluster_copy(c));
  return copy;
}

int ClusterList_length(const ClusterList* self) { return static_cast<int>(self->clusters().size()); }

void ClusterList_append_cluster(ClusterList* self, Cluster* cluster) {
  self->clusters().push_back(cluster);
}

void ClusterList_prepend_cluster(ClusterList* self, Cluster* cluster) {
  self->clusters().insert(self->clusters().begin(), cluster);
}

int ClusterList_remove_cluster(ClusterList* self, Cluster* cluster) {
  std::vector<Cluster*>& cs = self->clusters();
  const bdd_ptr rel = cluster->trans();
  const auto old_size = cs.size();
  cs.erase(std::remove_if(cs.begin(), cs.end(), [rel](Cluster* c) { return c->trans() == rel; }),
           cs.end());
  return static_cast<int>(old_size - cs.size());
}

ClusterListIterator ClusterList_begin(const ClusterList* /*self*/) { return 0; }

bool ClusterListIterator_is_end(const ClusterList* self, ClusterListIterator iter) {
  return iter >= ClusterList_length(self);
}

ClusterListIterator ClusterListIterator_next(ClusterListIterator iter) { return iter + 1; }

Cluster* ClusterList_get_cluster(const ClusterList* self, ClusterListIterator iter) {
  assert(iter >= 0 && iter < ClusterList_length(self) && "ClusterList_get_cluster: bad iterator");
  return self->clusters()[static_cast<std::size_t>(iter)];
}

bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList* self) {
  DDMgr* dd = self->dd();
  bdd_ptr result = bdd_true(dd);
  for (const Cluster* c : self->clusters()) bdd_and_accumulate(dd, &result, c->trans());
  return result;
}

bdd_ptr ClusterList_get_support(const ClusterList* self) {
  DDMgr* dd = self->dd();
  BddHandle result = BddHandle::one(dd);
  for (const Cluster* c : self->clusters()) result = result & BddHandle(dd, bdd_support(dd, c->trans()));
  return result.release();
}

namespace {

// The indices of a cube of positive literals, top first; false when f is
// no such cube.
bool positive_cube_indices(const dd::Manager& m, bdd_ptr f, std::vector<unsigned>* out) {
  out->clear();
  for (dd::Ref v = f; !dd::is_leaf(v); v = dd::Manager::then_of(v)) {
    if (dd::is_complement(v) || dd::Manager::else_of(v) != m.logic_zero()) return false;
    out->push_back(dd::node_index(v));
  }
  return f == m.one() || !out->empty();
}

}  // namespace

void ClusterList_build_schedule(ClusterList* self, bdd_ptr a, bdd_ptr b) {
  DDMgr* dd = self->dd();
  BddHandle ab(dd, bdd_and(dd, a, b));
  std::vector<Cluster*>& cs = self->clusters();
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  std::vector<unsigned> a_vars, ab_vars;
  if (!positive_cube_indices(m, a, &a_vars) || !positive_cube_indices(m, ab.get(), &ab_vars)) {
    BddHandle later = BddHandle::one(dd);  // union of the supports of the later clusters
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
      Cluster* c = *it;
      c->set_quant_state(BddHandle(dd, bdd_cube_diff(dd, a, later.get())).get());
      c->set_quant_state_input(BddHandle(dd, bdd_cube_diff(dd, ab.get(), later.get())).get());
      later = later & BddHandle(dd, bdd_support(dd, c->trans()));
    }
    return;
  }
  // Of positive cubes: the variables of the later clusters' supports by
  // index, and each cube made of the variables outside them (a union of
  // supports as a conjunction of cubes walks thousands of levels a cluster).
  std::vector<char> later(static_cast<std::size_t>(dd_get_size(dd)), 0);
  std::vector<unsigned> kept, support;
  auto outside = [&](const std::vector<unsigned>& vars) {
    kept.clear();
    for (unsigned v : vars)
      if (later[v] == 0) kept.push_back(v);
    return BddHandle(dd, m.bdd_cube_from_indices(kept));
  };
  const bool no_inputs = ab.get() == a;  // both cubes are the same
  for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
    Cluster* c = *it;
    const BddHandle q = outside(a_vars);
    c->set_quant_state(q.get());
    c->set_quant_state_input(no_inputs ? q.get() : outside(ab_vars).get());
    const BddHandle s(dd, bdd_support(dd, c->trans()));
    const bool cube = positive_cube_indices(m, s.get(), &support);
    assert(cube && "ClusterList_build_schedule: a support is a positive cube");
    (void)cube;
    for (unsigned v : support) later[v] = 1;
  }
}

void ClusterList_apply_synchronous_product(ClusterList* self, const ClusterList* other) {
  DDMgr* dd = self->dd();
  BddHandle states = BddHandle::one(dd);
  BddHandle state_inputs = BddHandle::one(dd);
  for (const ClusterList* l : {static_cast<const ClusterList*>(self), other}) {
    for (const Cluster* c : l->clusters()) {
      states = states & BddHandle::share(dd, c->quant_state());
      state_inputs = state_inputs & BddHandle::share(dd, c->quant_state_input());
    }
  }
  BddHandle inputs(dd, bdd_cube_diff(dd, state_inputs.get(), states.get()));
  for (const Cluster* c : other->clusters()) self->clusters().push_back(Cluster_copy(c));
  ClusterList_build_schedule(self, states.get(), inputs.get());
}

bdd_ptr ClusterList_get_image(const ClusterList* self, bdd_ptr s, int kind) {
  check_kind(self, kind);
  DDMgr* dd = self->dd();
  PellumEnv* env = env_of(self);
  const bool verbose = opt_verbose_level_gt(env, 5);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  long max_trans = 0, max_cube = 0, max_product = 0;

  // Inputs that only one relation mentions, and the set does not, can be
  // quantified out of that relation ahead of the product: the product
  // reaching it does not depend on them. The quantified relation is made
  // once and kept; every image after it is spared the walk through the
  // inputs' levels (large when the inputs come first in the order). Under
  // dynamic reordering the first image of the list quantifies them in the
  // products, as every other variable: there the last relation built is
  // often one whose diagram is far larger than its products with the set,
  // in an order chosen before it was made, and quantifying it whole grows
  // the store enough to have it sifted, while a check that ends after one
  // step (a violation among the initial states' successors) needs neither.
  int method = 0;
  const bool first_lazily = !self->imaged() && dd_reordering_status(dd, &method) != 0;
  const bool inputs_go = is_state_kind(kind) && !first_lazily;
  if (is_state_kind(kind)) self->set_imaged();
  // The variables mentioned by the set and earlier relations, by index (a
  // conjunction of their supports would walk thousands of levels for each
  // relation).
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  std::vector<char> mentioned;
  auto mention = [&](bdd_ptr support) {
    for (dd::Ref v = support; !dd::is_leaf(v); v = dd::Manager::then_of(v)) mentioned[dd::node_index(v)] = 1;
  };
  if (inputs_go) {
    mentioned.assign(static_cast<std::size_t>(dd_get_size(dd)), 0);
    mention(BddHandle(dd, bdd_support(dd, s)).get());
  }
  BddHandle result = BddHandle::share(dd, s);
  std::vector<unsigned> own_inputs;
  for (const Cluster* c : self->clusters()) {
    bdd_ptr cube = cube_for(c, kind);
    BddHandle rel = BddHandle::share(dd, c->trans());
    if (inputs_go) {
      // (equal cubes: the cluster quantifies no input)
      own_inputs.clear();
      if (c->quant_state_input() != c->quant_state()) {
        BddHandle inputs(dd, bdd_cube_diff(dd, c->quant_state_input(), c->quant_state()));
        for (dd::Ref v = inputs.get(); !dd::is_leaf(v); v = dd::Manager::then_of(v))
          if (mentioned[dd::node_index(v)] == 0) own_inputs.push_back(dd::node_index(v));
      }
      if (!own_inputs.empty()) {
        const BddHandle own(dd, m.bdd_cube_from_indices(own_inputs));
        rel = BddHandle::share(dd, self->quantified(rel.get(), own.get()));
      }
      mention(self->support_of(c->trans()));
    }
    result = BddHandle(dd, bdd_and_abstract(dd, result.get(), rel.get(), cube));
    if (verbose) {
      const long t = bdd_size(dd, c->trans()), q = bdd_size(dd, cube), p = bdd_size(dd, result.get());
      Logger_log(logger, "          Size of intermediate trans   = %10ld (BDD nodes).\n", t);
      Logger_log(logger, "          Size of intermediate EX vars = %10ld (BDD nodes).\n", q);
      Logger_log(logger, "          Size of intermediate product = %10ld (BDD nodes).\n", p);
      max_trans = std::max(max_trans, t);
      max_cube = std::max(max_cube, q);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) {
    Logger_log(logger, "Max. BDD size for intermediate trans   = %10ld (BDD nodes)\n", max_trans);
    Logger_log(logger, "Max. BDD size for intermediate EX vars = %10ld (BDD nodes)\n", max_cube);
    Logger_log(logger, "Max. BDD size for intermediate product = %10ld (BDD nodes)\n", max_product);
  }
  return result.release();
}

// Counting image: a 0-1 ADD of the set, multiplied with each relation and
// summed over the cluster's cube (NUMBER leaves, integer arithmetic), then
// compared against k - 1.
bdd_ptr ClusterList_get_k_image(const ClusterList* self, bdd_ptr s, int k, int kind) {
  check_kind(self, kind);
  DDMgr* dd = self->dd();
  PellumEnv* env = env_of(self);
  const bool verbose = opt_verbose_level_gt(env, 5);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  long max_product = 0;

  // The schedule's cubes grow along the list (a variable stays in the cubes
  // of every cluster after its last mention). Existential quantification
  // does not mind, but a sum over a variable twice would double the count:
  // each variable is summed once, at the first cube that holds it.
  BddHandle summed = BddHandle::one(dd);
  AddHandle acc(dd, bdd_to_01_add(dd, s));
  for (const Cluster* c : self->clusters()) {
    AddHandle rel(dd, bdd_to_01_add(dd, c->trans()));
    AddHandle product(dd, add_apply(dd, node_times, acc.get(), rel.get()));
    BddHandle fresh(dd, bdd_cube_diff(dd, cube_for(c, kind), summed.get()));
    summed = summed & fresh;
    AddHandle cube(dd, bdd_to_add(dd, fresh.get()));
    acc = AddHandle(dd, add_abstract_with(dd, node_plus, product.get(), cube.get()));
    if (acc.null()) {
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "add_abstract: result = NULL");
    }
    if (verbose) {
      const long p = add_size(dd, acc.get());
      Logger_log(logger, "          Size of intermediate product = %10ld (ADD nodes).\n", p);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) {
    Logger_log(logger, "Max. ADD size for intermediate product = %10ld (ADD nodes)\n", max_product);
  }
  summed.reset(nullptr);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  AddHandle bound(dd, add_leaf(dd, NodeMgr_find_node(nodes, NUMBER, node_from_int(k - 1), nullptr)));
  AddHandle at_least(dd, add_apply(dd, node_gt, acc.get(), bound.get()));
  return add_to_bdd(dd, at_least.get());
}

void ClusterList_print_info(const ClusterList* self, std::FILE* file) {
  int i = 1;
  for (const Cluster* c : self->clusters()) {
    std::fprintf(file, "cluster %d\t:\tsize %d\n", i++, bdd_size(self->dd(), c->trans()));
  }
}
