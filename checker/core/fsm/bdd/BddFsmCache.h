// The cache of sets derived from a BDD FSM (fair states, reachable layers,
// deadlock states, ...). Copies of an FSM share one cache (soft copy,
// counted); a product gives the FSM a hard copy of its own. Every BDD is
// null until first computed. Internal to the BDD FSM.
#pragma once

#include <vector>

#include "checker/core/dd/DDMgr.h"

class BddFsmCache {
 public:
  explicit BddFsmCache(DDMgr* dd) : dd(dd) {}
  BddFsmCache(const BddFsmCache&) = delete;
  BddFsmCache& operator=(const BddFsmCache&) = delete;
  ~BddFsmCache();

  int family_counter = 1;  // FSMs sharing this cache
  DDMgr* dd;
  bdd_ptr fair_states = nullptr;
  bdd_ptr fair_states_inputs = nullptr;
  bdd_ptr revfair_states = nullptr;
  bdd_ptr revfair_states_inputs = nullptr;
  bool reachable_completed = false;
  std::vector<bdd_ptr> layers;  // owned references, oldest first
  int num_layers = -1;          // -1: never computed
  bdd_ptr reachable_states = nullptr;  // given from outside
  bdd_ptr not_successor_states = nullptr;
  bdd_ptr deadlock_states = nullptr;
  bdd_ptr legal_state_input = nullptr;
  bdd_ptr monolithic_trans = nullptr;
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
// Takes the references of layers (oldest first).
void BddFsmCache_set_reachables(BddFsmCache* self, std::vector<bdd_ptr> layers, bool completed);
// One user less; frees the cache with its last user.
void BddFsmCache_destroy(BddFsmCache* self);
