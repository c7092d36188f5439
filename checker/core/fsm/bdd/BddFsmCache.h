// The cache of sets derived from a BDD FSM (fair states, reachable layers,
// deadlock states, ...). Copies of an FSM share one cache (soft copy,
// counted); a product gives the FSM a hard copy of its own. Every BDD is
// null until first computed. Internal to the BDD FSM.
#pragma once

#include <vector>

#include "checker/core/dd/BddHandle.h"

class BddFsmCache {
 public:
  explicit BddFsmCache(DDMgr* dd) : dd(dd) {}
  BddFsmCache(const BddFsmCache&) = delete;
  BddFsmCache& operator=(const BddFsmCache&) = delete;

  // The reachable layers, oldest first (set through BddFsmCache_set_reachables
  // and BddFsmCache_copy_reachables only).
  const std::vector<BddHandle>& layers() const { return layers_; }
  // The same layers as plain pointers, lent for as long as the layers stay.
  bdd_ptr* layer_array() { return layer_ptrs_.empty() ? nullptr : layer_ptrs_.data(); }
  void set_layers(std::vector<BddHandle> layers);

  int family_counter = 1;  // FSMs sharing this cache
  DDMgr* dd;
  BddHandle fair_states;
  BddHandle fair_states_inputs;
  BddHandle revfair_states;
  BddHandle revfair_states_inputs;
  bool reachable_completed = false;
  int num_layers = -1;         // -1: never computed
  BddHandle reachable_states;  // given from outside
  BddHandle not_successor_states;
  BddHandle deadlock_states;
  BddHandle legal_state_input;
  BddHandle monolithic_trans;

 private:
  std::vector<BddHandle> layers_;
  std::vector<bdd_ptr> layer_ptrs_;  // the diagrams of layers_, borrowed
};

BddFsmCache* BddFsmCache_create(DDMgr* dd);
// Shares the cache (one more user).
BddFsmCache* BddFsmCache_soft_copy(BddFsmCache* self);
// A new cache with referenced copies of everything.
BddFsmCache* BddFsmCache_hard_copy(const BddFsmCache* self);
// Drops the fair sets, not-successor and deadlock states, legal pairs and
// the monolithic relation; keeps the reachable information.
void BddFsmCache_reset_not_reachable(BddFsmCache* self);
void BddFsmCache_set_reachable_states(BddFsmCache* self, bdd_ptr reachable);
// Takes copies of other's reachable information (nothing when shared).
void BddFsmCache_copy_reachables(BddFsmCache* self, const BddFsmCache* other);
// Takes the layers (oldest first).
void BddFsmCache_set_reachables(BddFsmCache* self, std::vector<BddHandle> layers, bool completed);
// One user less; frees the cache with its last user.
void BddFsmCache_destroy(BddFsmCache* self);
