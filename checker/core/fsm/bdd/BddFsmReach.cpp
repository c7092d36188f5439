// Reachable states of a BDD FSM by frontier iteration: only the frontier
// (states first reached in the last step) is imaged, and every cumulative
// layer is kept (layer i holds the states reachable in at most i steps), so
// distances, shortest paths and later resumption need no recomputation. A
// computation may be limited in steps and in CPU time; a later call resumes
// from the last layer and frontier. The cache is written only at the end, so
// an interrupt leaves it as it was.
#include <sys/resource.h>

#include <cassert>
#include <vector>

#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/fsm/bdd/BddFsmInt.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/Logger.h"

using namespace bdd_fsm;

namespace {

long user_time_ms() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long>(usage.ru_utime.tv_sec) * 1000 +
         static_cast<long>(usage.ru_utime.tv_usec) / 1000;
}

void ensure_complete(BddFsm* self) {
  if (!self->cache->reachable_completed) BddFsm_expand_cached_reachable_states(self, -1, -1);
}

// States first reached at exactly distance d (0 <= d < layer count).
bdd_ptr exact_distance(const BddFsm* self, int d) {
  const std::vector<BddHandle>& layers = self->cache->layers();
  if (d == 0) return layers[0].dup();
  return (layers[static_cast<std::size_t>(d)] & !layers[static_cast<std::size_t>(d - 1)]).release();
}

}  // namespace

bool BddFsm_expand_cached_reachable_states(BddFsm* self, int k, int max_seconds) {
  DDMgr* dd = self->dd;
  BddFsmCache* cache = self->cache;
  const long start = user_time_ms();
  const long limit = static_cast<long>(max_seconds) * 1000;
  Logger* log = logger(self);

  if (cache->num_layers > 0 && cache->reachable_completed) return true;
  // Everything held while iterating is released also when an interrupt
  // unwinds through the loop; the cache is written only at the end.
  std::vector<BddHandle> layers;  // oldest first
  BddHandle reached;
  BddHandle frontier;
  if (cache->num_layers <= 0) {
    reached = BddHandle(dd, bdd_and(dd, self->init.get(), self->invar.get()));
    frontier = reached;
    if (!reached.is_false()) layers.push_back(reached);
  } else {
    layers = cache->layers();
    const std::size_t n = layers.size();
    reached = layers[n - 1];
    frontier = n == 1 ? layers[0] : layers[n - 1] & !layers[n - 2];
  }

  if (verbose_above(self, 1)) Logger_log(log, "\ncomputing reachable state space\n");
  const bool v2 = verbose_above(self, 2);
  while (!frontier.is_false() && k != 0) {
    if (max_seconds != -1 && user_time_ms() - start >= limit) break;
    Cmd_check_interrupt(env(self));
    if (v2) {
      Logger_log(log, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n",
                 static_cast<int>(layers.size()), bdd_size(dd, reached.get()), bdd_size(dd, frontier.get()),
                 BddEnc_count_states_of_bdd(self->enc, reached.get()));
    }
    const BddHandle old = std::move(reached);
    reached = old | BddHandle(dd, BddFsm_get_forward_image(self, frontier.get()));
    if (v2) Logger_log(log, "  forward step done, size = %d\n", bdd_size(dd, reached.get()));
    frontier = reached & !old;
    if (v2) Logger_log(log, "  new frontier computed, size = %d\n", bdd_size(dd, frontier.get()));
    layers.push_back(reached);
    if (k > 0) --k;
  }

  const bool completed = frontier.is_false();
  // the newest layer repeats the one before it
  if (completed && !layers.empty()) layers.pop_back();
  BddFsmCache_set_reachables(cache, std::move(layers), completed);
  if (verbose_above(self, 1)) Logger_log(log, "done\n");
  return completed;
}

bool BddFsm_compute_reachable(BddFsm* self, int k, int max_seconds, int* diameter) {
  assert(self != nullptr && "BddFsm_compute_reachable: fsm is null");
  BddFsm_expand_cached_reachable_states(self, k, max_seconds);
  if (diameter != nullptr) *diameter = self->cache->num_layers;
  return self->cache->reachable_completed;
}

bdd_ptr BddFsm_get_reachable_states(BddFsm* self) {
  BddFsmCache* cache = self->cache;
  if (!cache->reachable_states.null()) return cache->reachable_states.dup();
  ensure_complete(self);
  if (cache->layers().empty()) return bdd_false(self->dd);
  return cache->layers().back().dup();
}

bool BddFsm_reachable_states_computed(const BddFsm* self) { return self->cache->reachable_completed; }

bool BddFsm_has_reachable_states_set(const BddFsm* self) { return !self->cache->reachable_states.null(); }

bool BddFsm_get_cached_reachable_states(const BddFsm* self, bdd_ptr** layers, int* size) {
  if (layers != nullptr) *layers = self->cache->layer_array();
  if (size != nullptr) *size = self->cache->num_layers;
  return self->cache->reachable_completed;
}

void BddFsm_set_reachable_states(BddFsm* self, bdd_ptr reachable) {
  BddFsmCache_set_reachable_states(self->cache, reachable);
}

void BddFsm_update_cached_reachable_states(BddFsm* self, Node* layers, int size, bool completed) {
  std::vector<BddHandle> oldest_first(static_cast<std::size_t>(size > 0 ? size : 0));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env(self), ENV_NODE_MGR);
  int i = size;
  for (Node* cell = layers; cell != nullptr; cell = cell->right) {
    --i;
    assert(i >= 0 && "BddFsm_update_cached_reachable_states: more layers than size");
    oldest_first[static_cast<std::size_t>(i)] = BddHandle(self->dd, reinterpret_cast<bdd_ptr>(cell->left));
  }
  assert(i == 0 && "BddFsm_update_cached_reachable_states: fewer layers than size");
  NodeMgr_free_list(nodes, layers);
  BddFsmCache_set_reachables(self->cache, std::move(oldest_first), completed);
}

int BddFsm_get_diameter(BddFsm* self) {
  ensure_complete(self);
  return self->cache->num_layers;
}

bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm* self, int distance) {
  if (distance < 0) return bdd_false(self->dd);
  ensure_complete(self);
  // beyond the diameter no state is first reached
  if (distance >= self->cache->num_layers) return bdd_false(self->dd);
  return exact_distance(self, distance);
}

namespace {

// The first distance d at which hits(states & invar, layer d) holds; -1 when
// none does.
int first_distance_where(BddFsm* self, bdd_ptr states, bool (*hits)(DDMgr*, bdd_ptr, bdd_ptr)) {
  ensure_complete(self);
  DDMgr* dd = self->dd;
  const BddHandle constrained(dd, bdd_and(dd, states, self->invar.get()));
  int result = -1;
  for (int d = 0; d < self->cache->num_layers && result == -1; ++d) {
    const BddHandle at(dd, exact_distance(self, d));
    if (hits(dd, constrained.get(), at.get())) result = d;
  }
  return result;
}

bool some_state_at(DDMgr* dd, bdd_ptr states, bdd_ptr layer) {
  return bdd_intersected(dd, layer, states);
}
bool all_states_at(DDMgr* dd, bdd_ptr states, bdd_ptr layer) {
  return bdd_entailed(dd, states, layer);
}

}  // namespace

int BddFsm_get_distance_of_states(BddFsm* self, bdd_ptr states) {
  return first_distance_where(self, states, some_state_at);
}

int BddFsm_get_distance_of_all_states(BddFsm* self, bdd_ptr states) {
  return first_distance_where(self, states, all_states_at);
}

void BddFsm_copy_cache(BddFsm* self, const BddFsm* other, bool keep_family, bool compute) {
  if (!other->cache->reachable_completed && compute) {
    ensure_complete(const_cast<BddFsm*>(other));
  }
  if (!keep_family && self->cache->family_counter > 1) {
    BddFsmCache* own = BddFsmCache_hard_copy(self->cache);
    BddFsmCache_destroy(self->cache);
    self->cache = own;
  }
  BddFsmCache_copy_reachables(self->cache, other->cache);
}

void BddFsm_set_cache_from(BddFsm* self, const BddFsm* other, bool share) {
  BddFsmCache* taken =
      share ? BddFsmCache_soft_copy(other->cache) : BddFsmCache_hard_copy(other->cache);
  BddFsmCache_destroy(self->cache);
  self->cache = taken;
}
