// Trace labels: the name of one state of a registered trace, written by
// users as "trace.state" (both counted from 1; a negative state counts from
// the end). A label is the shared node DOT(NUMBER(trace index),
// NUMBER(state index)) with both indices 0-based (state - 1).
#pragma once

#include "checker/core/node/Node.h"

class NodeMgr;

Node* TraceLabel_create(NodeMgr* nodes, int trace_index, int state_index);
// Null when the text is not "<trace>.<state>" (blanks allowed around the
// numbers and the dot; the trace number may not be negative).
Node* TraceLabel_create_from_string(NodeMgr* nodes, const char* text);
int TraceLabel_get_trace(Node* label);
int TraceLabel_get_state(Node* label);
