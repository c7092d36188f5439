// Reading the solver's model back into the modelling language: the value of
// a variable at a time step, the current state as a conjunction of
// equalities, and whole executions as traces.
//
// A variable is read through its bits exactly when it is finite, the boolean
// encoding splits it into bits, and it is not a word under native word
// support; otherwise as one term. A value the solver does not give is
// reported ("Quorin error: ...") and replaced by its type's default.
#pragma once

struct Node;
class NodeSeq;
class QsolEnc;
class Trace;

// The constant of the variable's type for a value term (null: the default).
Node* qsol_model_extract_var_assign(QsolEnc* enc, Node* var, void* value_term);
// The value of a variable (or next of one, read one step later) at a step.
Node* qsol_model_var_value_at_time(QsolEnc* enc, Node* var, int time);
// The conjunction of v = value over the list (next(v) reads step 1).
Node* qsol_model_state_expr(QsolEnc* enc, NodeSeq* vars);
// Fills an empty trace with k transitions of the current model.
Trace* Qsol_fill_trace_from_qsol_model(QsolEnc* enc, int k, Trace* trace);
// A new, unregistered trace of the current model over the symbols.
Trace* qsol_model_to_trace(QsolEnc* enc, NodeSeq* symbols, int type, const char* desc, int k);
// Registers and prints the counterexample of k steps of the current model.
Trace* qsol_model_print_counterexample(QsolEnc* enc, int k);
