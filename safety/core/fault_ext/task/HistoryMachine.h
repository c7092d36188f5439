// The BDD machine of the history monitor, made from its latches' relations.
//
// A history latch h follows a fault symbol F of the model:
//   init(h) := i;  next(h) := case h : TRUE; TRUE : r; esac;
// (case !h : FALSE for a latch held at FALSE once it drops), where i is F
// and r is next(F) for a fault over state variables, i the nominal value
// and r F itself for a fault that reads inputs, both the nominal value for
// a latch of no fault. Where every fault symbol is a boolean variable of
// the BDD encoding, the machine's relations are made from the variables'
// diagrams at once, without the module's expressions evaluated:
//   h' <-> (h | r)   (h' <-> (h & r) when held),   h <-> i,
// the conjuncts taken in the order of the latches' levels, as the FSM
// builder takes a module's variables. They are the relations the
// expressions stand for, so the machine is the one the builder makes from
// the module.
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"

class BddEnc;
class BddFsm;
struct Node;

struct HistoryLatch {
  Node *var = nullptr;      // the latch's flat name
  Node *fault = nullptr;    // its fault symbol's flat name, null when none
  bool input = false;       // the fault symbol reads inputs
  bool held_false = false;  // nominal TRUE: the latch drops for good
};

// The machine of the latches, or null when one of their fault symbols is
// not a boolean variable of the encoding, a latch is not encoded, or a
// transition order file is set (the caller then builds the machine from
// the module).
BddFsm *HistoryMachine_create(PellumEnv *env, BddEnc *enc, const std::vector<HistoryLatch> &latches,
                              int partition_method);
