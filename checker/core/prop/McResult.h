// Result lines of the BDD checkers and traces made from lists of BDDs.
//
// Every BDD check prints its verdict as one line beginning with "-- " and a
// header naming the property (printed in the method of the option
// prop_print_method). Counterexamples, witnesses and simulation runs made of
// BDDs become traces through Mc_create_trace_from_bdd_list.
//
// A BDD path is a list of unshared CONS cells (left = a bdd_ptr stored as a
// payload, see node_from_ptr) in forward order: a state, then alternately the
// input leading to the next state and that state. The list and its BDDs
// belong to the caller.
#pragma once

#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/trace/Trace.h"

class OStream;
class Prop;
class BddEnc;
class NodeMgr;
struct Node;

// The headers naming the property; the checker prints "-- " before and the
// verdict after them. (The CTL/PSL header, "specification " + property + " ",
// is Mc_print_specification_header of the mc package.)
// "invariant " + property (no blank after it).
void Mc_print_invariant_header(OStream* out, Prop* prop, int print_method);
// "the result of " + property (no blank after it).
void Mc_print_compute_header(OStream* out, Prop* prop, int print_method);

// A new unregistered trace over the symbols, or NULL when path is NULL.
Trace* Mc_create_trace_from_bdd_list(BddEnc* enc, NodeSeq* symbols, const char* desc,
                                     int trace_type, Node* path);
// The same from a path the caller holds in handles (forward order), or NULL
// when it is empty.
Trace* Mc_create_trace_from_bdds(BddEnc* enc, NodeSeq* symbols, const char* desc, int trace_type,
                                 const std::vector<BddHandle>& path);
// A path held in handles as a BDD path (NULL when empty): the cells take
// over the references, the handles are left empty.
Node* Mc_bdd_list_of_handles(NodeMgr* nodes, std::vector<BddHandle>& path);
// Store into one step the values of the trace's state and frozen variables,
// or of its input variables, read from one satisfying path of the BDD.
void Mc_trace_step_put_state_values(Trace* trace, TraceStep step, BddEnc* enc, bdd_ptr state);
void Mc_trace_step_put_input_values(Trace* trace, TraceStep step, BddEnc* enc, bdd_ptr input);
