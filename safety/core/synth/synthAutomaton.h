// The automata of the synthesis: the belief explorer, the diagnoser and the
// recovery automata are automata of the automata library whose locations
// carry a condition on the state (`expr`) and whose labels carry three
// conditions split by time step: the current step (`current_cond`), the
// step itself (`input_cond`: inputs of the transition) and the next step
// (`next_cond`, read under next()). Locations are numbered from 1 in the
// order they are added; walks over locations and over the transitions of a
// location run newest first.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <utility>
#include <vector>

struct Node;

class SynthAutomaton;
class SynthAutomatonLoc;
class SynthAutomatonLabel;

SynthAutomaton* SynthAutomaton_create();
void SynthAutomaton_destroy(SynthAutomaton* self);
SynthAutomatonLoc* SynthAutomatonLoc_create();
SynthAutomatonLabel* SynthAutomatonLabel_create();

Node* SynthAutomatonLoc_get_expr(const SynthAutomatonLoc* self);
void SynthAutomatonLoc_set_expr(SynthAutomatonLoc* self, Node* expr);
SynthAutomatonLoc* SynthAutomaton_get_sink(const SynthAutomaton* self);
void SynthAutomaton_set_sink(SynthAutomaton* self, SynthAutomatonLoc* sink);
Node* SynthAutomatonLabel_get_current_cond(const SynthAutomatonLabel* self);
Node* SynthAutomatonLabel_get_next_cond(const SynthAutomatonLabel* self);
Node* SynthAutomatonLabel_get_input_cond(const SynthAutomatonLabel* self);
void SynthAutomatonLabel_set_current_cond(SynthAutomatonLabel* self, Node* c);
void SynthAutomatonLabel_set_next_cond(SynthAutomatonLabel* self, Node* c);
void SynthAutomatonLabel_set_input_cond(SynthAutomatonLabel* self, Node* c);

// The library's operations, on the synthesis classes.
void synth_automaton_add_location(SynthAutomaton* a, SynthAutomatonLoc* loc);
void synth_automaton_add_initial(SynthAutomaton* a, SynthAutomatonLoc* loc);
void synth_automaton_add_transition(PellumEnv* env, SynthAutomatonLoc* from, SynthAutomatonLoc* to,
                                    SynthAutomatonLabel* label);
std::vector<SynthAutomatonLoc*> synth_automaton_locations(const SynthAutomaton* a);
std::vector<SynthAutomatonLoc*> synth_automaton_initials(const SynthAutomaton* a);
int synth_automaton_count(const SynthAutomaton* a);
int synth_loc_id(const SynthAutomatonLoc* loc);
std::vector<std::pair<SynthAutomatonLoc*, SynthAutomatonLabel*>> synth_loc_transitions(const SynthAutomatonLoc* loc);
