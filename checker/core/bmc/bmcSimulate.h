// SAT-based simulation on the BE FSM: the current simulation trace and the
// state it ends in.
#pragma once

class PellumEnv;

// Forgets the current simulation trace.
void Bmc_Simulate_reset(PellumEnv* env);
