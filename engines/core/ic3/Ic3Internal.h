// Helpers shared by the IC3 cores of the circuit roads (in-process engine,
// executable, SAT portfolio): completing a circuit witness by simulation and
// turning it into a registered trace of the property.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <functional>
#include <vector>

struct aiger;
class Prop;
class BddEnc;
struct Olist;
class BoolEnc;
class BeFsm;
class Smv2Aig;
class Trace;
class BoolSexpFsm;
struct Ic3Options;

// The boolean machine a property's circuit is made from, its scalar machine
// computed first: the property's own (with the cone of influence on, built
// over its cone), else the model's; null when neither is built.
BoolSexpFsm* ic3_property_bool_fsm(PellumEnv* env, Prop* prop);

// The engine's witness lists only the values that matter; the completed one
// gives every input and latch of each step, by simulating the circuit on the
// witness (inputs it leaves free take 0, latches follow the circuit). Empty
// when the witness does not simulate. With `successor` a last group gives
// the latches after the last step: the state its inputs lead to.
std::vector<int> ic3_complete_witness(aiger* circuit, const int* witness, bool liveness, bool successor = false);

// The witness (a witness array of Ic3.h) of the property's circuit as a new
// registered trace whose number the property keeps; null, with a message on
// the error stream naming `engine`, when it does not simulate.
Trace* ic3_register_circuit_trace(PellumEnv* env, Prop* prop, Smv2Aig* converter, const int* witness,
                                  const Ic3Options* opts, BoolEnc* bool_enc, BeFsm* be_fsm, const char* engine);

// Verifies a list as invariants: invariants as they are, LTL properties once
// rewritten into invariants; other properties are skipped with a message.
// The check is told whether it may build a counterexample: not for an LTL
// property of a model with fairness constraints, where a proof of the
// invariant proves the property but a state violating it may lie on no fair
// run (such a refutation leaves the property unknown, with a message).
int ic3_check_as_invariants(PellumEnv* env, Olist* props, BddEnc* encoder,
                            const std::function<void(Prop*, bool)>& check_invariant);

// The finite-prefix half of K-liveness on the circuit road: for an LTL
// property G f with f a state formula (no inputs, no next), on a model whose
// every state has a successor and which has no fairness constraints, a
// bounded search for a path whose last state violates f (every such path
// extends to a run the property fails on). True when it found one: the
// property is then false and *trace (unless counterexamples are off) the
// path, registered. False when the property has another shape, the model
// does not qualify or no short path violates f.
// Whether the LTL property is read over fair runs only: its machine (or the
// whole model's) has justice or compassion constraints. Its scalar machine
// is computed.
bool ic3_ltl_reads_fairness(PellumEnv* env, Prop* prop);

// Prints 'The property "P"' and the reason on the error stream.
void ic3_print_skipped(PellumEnv* env, Prop* prop, const char* reason);

// After the invariant of an LTL property under fairness was checked: a
// "false" does not carry over to the fair runs, so it becomes unknown (with
// no trace) and a message names the property.
void ic3_unfair_refutation_unknown(PellumEnv* env, Prop* prop, Prop* invariant);

bool ic3_bad_prefix_search(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder, Trace** trace);
