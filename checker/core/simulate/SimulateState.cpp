// The simulation's current state record.
#include "checker/core/simulate/SimulateState.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"

// Holds one state BDD with its trace label and manages the BDD's references through a BddHandle: a
// BDD passed in is shared, and one handed out is a new reference. Most functions below assert a
// non-null record and forward to the class. SimulateState_set_in_env looks the record up under
// SIMULATE_STATE_KEY and creates it on first use with the environment's DD manager.
class SimulateState : public Object {
 public:
  SimulateState(DDMgr* dd, bdd_ptr state, Node* label) : dd_(dd), state_(BddHandle::share(dd, state)), label_(label) {}

  // The destructor is protected, so the record is deleted from here and not by a plain delete
  // outside the class.
  void finalize(void*) override { delete this; }

  void set_all(bdd_ptr state, Node* label) {
    state_ = BddHandle::share(dd_, state);
    label_ = label;
  }

  bdd_ptr get_bdd() const {
    if (state_.null() || label_ == nullptr) return nullptr;
    return state_.dup();
  }

  Node* label() const { return label_; }

 protected:
  ~SimulateState() override = default;

 private:
  DDMgr* dd_;        // not owned
  BddHandle state_;  // may be null
  Node* label_;      // hash-consed label
};

SimulateState* SimulateState_create(DDMgr* dd, bdd_ptr state, Node* label) {
  assert(dd != nullptr && "SimulateState_create: null DD manager");
  return new SimulateState(dd, state, label);
}

void SimulateState_destroy(SimulateState* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void SimulateState_set_all(SimulateState* self, bdd_ptr state, Node* label) {
  assert(self != nullptr && "SimulateState_set_all: null record");
  self->set_all(state, label);
}

bdd_ptr SimulateState_get_bdd(const SimulateState* self) {
  assert(self != nullptr && "SimulateState_get_bdd: null record");
  return self->get_bdd();
}

Node* SimulateState_get_trace_label(const SimulateState* self) {
  assert(self != nullptr && "SimulateState_get_trace_label: null record");
  return self->label();
}

void SimulateState_set_in_env(PellumEnv* env, bdd_ptr state, Node* label) {
  auto* current = static_cast<SimulateState*>(PellumEnv_get_value(env, SIMULATE_STATE_KEY));
  // Updating in place keeps pointers to the record that callers already hold valid when the state
  // changes.
  if (current != nullptr) {
    current->set_all(state, label);
    return;
  }
  PellumEnv_set_value(env, SIMULATE_STATE_KEY,
                      SimulateState_create(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), state, label));
}
