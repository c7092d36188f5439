// The shared cache of a BDD FSM's derived sets. Every set is held in a
// handle, so dropping or replacing one gives its reference back.
#include "checker/core/fsm/bdd/BddFsmCache.h"

#include <cassert>
#include <utility>

// Stores and shares the sets derived from one FSM, with its lifetime governed by a user count. A
// soft copy raises the count on the same object, while a hard copy starts a separate one at count
// 1. Replacing the layers rebuilds the parallel pointer array at once, so an array lent out
// earlier must not be used after that.
void BddFsmCache::set_layers(std::vector<BddHandle> layers) {
  layers_ = std::move(layers);
  layer_ptrs_.clear();
  layer_ptrs_.reserve(layers_.size());
  for (const BddHandle& layer : layers_) layer_ptrs_.push_back(layer.get());
}

BddFsmCache* BddFsmCache_create(DDMgr* dd) { return new BddFsmCache(dd); }

BddFsmCache* BddFsmCache_soft_copy(BddFsmCache* self) {
  ++self->family_counter;
  return self;
}

BddFsmCache* BddFsmCache_hard_copy(const BddFsmCache* self) {
  auto* copy = new BddFsmCache(self->dd);
  copy->fair_states = self->fair_states;
  copy->fair_states_inputs = self->fair_states_inputs;
  copy->revfair_states = self->revfair_states;
  copy->revfair_states_inputs = self->revfair_states_inputs;
  copy->reachable_completed = self->reachable_completed;
  copy->set_layers(self->layers());
  // The layer count is copied by hand because set_layers leaves it alone; that keeps -1 (never
  // computed) distinct from 0.
  copy->num_layers = self->num_layers;
  copy->reachable_states = self->reachable_states;
  copy->not_successor_states = self->not_successor_states;
  copy->deadlock_states = self->deadlock_states;
  copy->legal_state_input = self->legal_state_input;
  copy->monolithic_trans = self->monolithic_trans;
  return copy;
}

void BddFsmCache_reset_not_reachable(BddFsmCache* self) {
  // A null slot makes the next getter compute the set again, for every FSM sharing this cache.
  for (BddHandle* slot :
       {&self->fair_states, &self->fair_states_inputs, &self->revfair_states, &self->revfair_states_inputs,
        &self->not_successor_states, &self->deadlock_states, &self->legal_state_input, &self->monolithic_trans})
    slot->reset(nullptr);
}

void BddFsmCache_set_reachable_states(BddFsmCache* self, bdd_ptr reachable) {
  self->reachable_states = BddHandle::share(self->dd, reachable);
}

void BddFsmCache_copy_reachables(BddFsmCache* self, const BddFsmCache* other) {
  if (self == other) return;
  self->reachable_completed = other->reachable_completed;
  self->num_layers = other->num_layers;
  self->set_layers(other->layers());
  self->reachable_states = other->reachable_states;
}

// An empty vector gives a count of 0, not -1. The separately given reachable_states set is left as
// it was.
void BddFsmCache_set_reachables(BddFsmCache* self, std::vector<BddHandle> layers, bool completed) {
  self->set_layers(std::move(layers));
  self->num_layers = static_cast<int>(self->layers().size());
  self->reachable_completed = completed;
}

void BddFsmCache_destroy(BddFsmCache* self) {
  if (self == nullptr) return;
  assert(self->family_counter > 0 && "BddFsmCache_destroy: cache already released");
  // With two users the first call only lowers the count to 1; the second deletes the cache.
  if (--self->family_counter == 0) delete self;
}
