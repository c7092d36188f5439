// The shared cache of a BDD FSM's derived sets.
#include "checker/core/fsm/bdd/BddFsmCache.h"

#include <cassert>

namespace {

void release(DDMgr* dd, bdd_ptr* slot) {
  if (*slot != nullptr) bdd_free(dd, *slot);
  *slot = nullptr;
}

bdd_ptr dup_or_null(bdd_ptr f) { return f == nullptr ? nullptr : bdd_dup(f); }

void release_layers(BddFsmCache* self) {
  for (bdd_ptr f : self->layers) bdd_free(self->dd, f);
  self->layers.clear();
}

}  // namespace

BddFsmCache::~BddFsmCache() {
  BddFsmCache_reset_not_reachable(this);
  release_layers(this);
  release(dd, &reachable_states);
}

BddFsmCache* BddFsmCache_create(DDMgr* dd) { return new BddFsmCache(dd); }

BddFsmCache* BddFsmCache_soft_copy(BddFsmCache* self) {
  ++self->family_counter;
  return self;
}

BddFsmCache* BddFsmCache_hard_copy(const BddFsmCache* self) {
  auto* copy = new BddFsmCache(self->dd);
  copy->fair_states = dup_or_null(self->fair_states);
  copy->fair_states_inputs = dup_or_null(self->fair_states_inputs);
  copy->revfair_states = dup_or_null(self->revfair_states);
  copy->revfair_states_inputs = dup_or_null(self->revfair_states_inputs);
  copy->reachable_completed = self->reachable_completed;
  for (bdd_ptr f : self->layers) copy->layers.push_back(bdd_dup(f));
  copy->num_layers = self->num_layers;
  copy->reachable_states = dup_or_null(self->reachable_states);
  copy->not_successor_states = dup_or_null(self->not_successor_states);
  copy->deadlock_states = dup_or_null(self->deadlock_states);
  copy->legal_state_input = dup_or_null(self->legal_state_input);
  copy->monolithic_trans = dup_or_null(self->monolithic_trans);
  return copy;
}

void BddFsmCache_reset_not_reachable(BddFsmCache* self) {
  release(self->dd, &self->fair_states);
  release(self->dd, &self->fair_states_inputs);
  release(self->dd, &self->revfair_states);
  release(self->dd, &self->revfair_states_inputs);
  release(self->dd, &self->not_successor_states);
  release(self->dd, &self->deadlock_states);
  release(self->dd, &self->legal_state_input);
  release(self->dd, &self->monolithic_trans);
}

void BddFsmCache_set_reachable_states(BddFsmCache* self, bdd_ptr reachable) {
  bdd_ptr kept = bdd_dup(reachable);
  release(self->dd, &self->reachable_states);
  self->reachable_states = kept;
}

void BddFsmCache_copy_reachables(BddFsmCache* self, const BddFsmCache* other) {
  if (self == other) return;
  release_layers(self);
  self->reachable_completed = other->reachable_completed;
  self->num_layers = other->num_layers;
  for (bdd_ptr f : other->layers) self->layers.push_back(bdd_dup(f));
  bdd_ptr set = dup_or_null(other->reachable_states);
  release(self->dd, &self->reachable_states);
  self->reachable_states = set;
}

void BddFsmCache_set_reachables(BddFsmCache* self, std::vector<bdd_ptr> layers, bool completed) {
  release_layers(self);
  self->layers = std::move(layers);
  self->num_layers = static_cast<int>(self->layers.size());
  self->reachable_completed = completed;
}

void BddFsmCache_destroy(BddFsmCache* self) {
  if (self == nullptr) return;
  assert(self->family_counter > 0 && "BddFsmCache_destroy: cache already released");
  if (--self->family_counter == 0) delete self;
}
