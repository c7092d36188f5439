// Reading the solver's model back into the modelling language: the value of
// a variable at a time step, the current state as a conjunction of
// equalities, and whole executions as traces.
//
// A variable is read through its bits exactly when it is finite, the boolean
// encoding splits it into bits, and it is not a word under native word
// support; otherwise as one term. A value the solver does not give is
// reported ("Quorin error: ...") and replaced by its type's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/dd/DDMgr.h"
#include "checker/core/trace/Trace.h"
#include "smt/api/quorin.h"

class ExprMgr;
struct Node;
class NodeSeq;
class QsolEnc;
class TracePacker;

// The constant of the variable's type for a value term (the error term:
// the type's default; arrays have none and give null).
Node* qsol_model_extract_var_assign(QsolEnc* enc, Node* var, qsol_term value);
// The value of a variable (or next of one, read one step later) at a step.
Node* qsol_model_var_value_at_time(QsolEnc* enc, Node* var, int time);
// The conjunction of v = value over the list (next(v) reads step 1).
Node* qsol_model_state_expr(QsolEnc* enc, NodeSeq* vars);
// Fills an empty trace with k transitions of the current model.
Trace* Qsol_fill_trace_from_qsol_model(QsolEnc* enc, int k, Trace* trace);
// A new, unregistered trace of the current model over the symbols.
Trace* qsol_model_to_trace(QsolEnc* enc, NodeSeq* symbols, int type, const char* desc, int k);

// The reading of many traces off the encoder's models (the counterexamples
// of one search after another): how each variable of a trace's language is
// read, and its term at each frame, are found once for the language and
// kept while the traces' languages list the same symbols; the traces made
// of reads share one trace language, and each variable's place in it is
// found once.
class QsolTraceReader {
 public:
  explicit QsolTraceReader(QsolEnc* enc);
  ~QsolTraceReader();
  QsolTraceReader(const QsolTraceReader&) = delete;
  QsolTraceReader& operator=(const QsolTraceReader&) = delete;

  // As Qsol_fill_trace_from_qsol_model and qsol_model_to_trace.
  Trace* fill(int k, Trace* trace);
  Trace* to_trace(NodeSeq* symbols, int type, const char* desc, int k);

  // Reads the current model's values of the symbols at frames 0..k and
  // keeps them (each read replaces the one before), so that the trace of a
  // model can be made once the solver has gone on (the values read are the
  // ones fill puts). The symbols stay the caller's until the last trace of
  // the read is made.
  void read(NodeSeq* symbols, int k);
  // The same over the symbols of the last read, which the caller has kept
  // as they were since (the list is not walked again).
  void read_same(int k);
  // With on, a read of the same places as the last one (Boolean variables
  // only) writes again only the values the model changed since (for a
  // caller that reads model after model of a search going on from its
  // last assignment); the values read are the same.
  void read_changes(bool on) { read_changes_ = on; }
  // After read(): the truth value read of a Boolean variable of the
  // language at a frame, 1 or 0, provided its term there is `term` and the
  // model gave it as TRUE or FALSE; -1 otherwise.
  int truth_read(Node* var, qsol_term term, int frame) const;
  // After read(): truth_read of each variable of the list with its term
  // (terms[i] for vars[i]) at the frame, into truths. The variables of a
  // list asked for again as it was are found without a lookup each.
  void truths_read(const std::vector<Node*>& vars, const std::vector<qsol_term>& terms, int frame,
                   std::vector<int>* truths);
  // After read(): a new, unregistered trace of the values read.
  Trace* trace_of_read(int type, const char* desc);
  // The same, packed by the packer (as made and then packed; made packed
  // when every value read is a truth value of a Boolean variable).
  Trace* packed_trace_of_read(int type, const char* desc, TracePacker* packer);

 private:
  struct Read;
  void find_reads(NodeSeq* symbols);
  void read_values(int k);
  // The value of a Boolean variable's term: TRUE and FALSE are told by
  // their terms (made once), anything else as qsol_model_extract_var_assign
  // reads it.
  Node* boolean_value(const Read& read, qsol_term value, ExprMgr* em);
  void put_read(Trace* trace);
  // Packs a trace fresh from its creation over the language of the places
  // with the values read; false (nothing done) when the places are of
  // another language or a value is not a truth value of a Boolean variable.
  bool pack_read(Trace* trace, TracePacker* packer);
  // The rows pack_read put last, of a read of k frames (-1: none kept).
  std::vector<Node*> packed_frozen_;
  std::vector<Node*> packed_vars_;
  int packed_k_ = -1;
  // Where pack_read puts a read's values, per read (empty: not found for
  // the places yet).
  struct PackSlot {
    enum : std::uint8_t { kNone, kOut, kFrozen, kStep } kind;
    std::size_t offset;  // in the frozen row, or in a step's row
    bool input;          // the value of frame i goes to step i + 1
  };
  std::vector<PackSlot> pack_slots_;

  QsolEnc* enc_;
  qsol_term true_{nullptr};
  qsol_term false_{nullptr};
  std::vector<Node*> language_;  // the symbols the reads were found for
  std::vector<Read> reads_;
  std::unordered_map<Node*, std::size_t> read_of_;  // a variable's read
  std::vector<std::vector<qsol_term>> terms_;       // by frame, one per read (null: not found yet)
  // The last read: its symbols, its frames, and by frame then read the
  // value (null: none) and the truth told by the value's term (-1: none).
  // The list truths_read was last asked for, with each variable's read
  // (-1: none).
  std::vector<Node*> asked_;
  std::vector<long> asked_reads_;
  // For the terms and the frame truths_read was last asked for (-1: none
  // kept), the place of each truth in truths_ (-1: none).
  std::vector<qsol_term> asked_slots_terms_;
  int asked_slots_frame_ = -1;
  std::vector<long> asked_slots_;
  NodeSeq* read_symbols_ = nullptr;
  int read_k_ = -1;
  std::vector<Node*> values_;
  std::vector<signed char> truths_;
  // The terms of a read asked for in one call, and their values; the
  // frames they were listed for when every term was found (-1: none).
  std::vector<qsol_term> asked_terms_;
  int asked_k_ = -1;
  std::vector<qsol_term> asked_values_;
  std::vector<std::size_t> asked_at_;  // by term asked for, its place (frame * reads + read)
  // Reads of the changes (read_changes): whether every place is a Boolean's
  // asked for or read as before, whether the places hold the last read of
  // the list, and the terms asked for whose values were written again.
  bool read_changes_ = false;
  bool booleans_only_ = false;
  bool changes_ready_ = false;
  std::vector<std::size_t> changed_;
  // Whether a read since the rows packed last wrote every place, and else
  // the places the reads since wrote.
  bool pack_stale_ = true;
  std::vector<std::size_t> changed_places_;
  // By frame then read, how the value is read while the list stands: through
  // its bits, as at the frame before, from the list (a Boolean's or
  // another's), or alone (its term not found).
  enum : std::uint8_t { kBits, kAsBefore, kAskedTruth, kAsked, kUnfound };
  std::vector<std::uint8_t> kinds_;
  // The language of the last trace made of a read (null: none since the
  // reads were found), and the language the places of the reads' variables
  // were found in, with those places.
  TraceLanguageRef made_language_;
  TraceLanguageRef places_language_;
  std::vector<TracePlace> places_;
};
// Registers and prints the counterexample of k steps of the current model.
Trace* qsol_model_print_counterexample(QsolEnc* enc, int k);

// The models of the asserted formulas projected on Boolean expressions: the
// callback receives each model's literals (decoded timed, or untimed) and
// its result goes back to the enumeration. The result is the solver's
// all-models result (-1 error, -2 enumeration not completed).
using QsolAllSatCallback = int (*)(NodeSeq* literals, void* user_data);
int qsol_all_sat_exprs(QsolEnc* enc, const std::vector<Node*>& exprs, QsolAllSatCallback cb, void* user_data);
int qsol_all_sat_timed_exprs(QsolEnc* enc, const std::vector<Node*>& exprs, QsolAllSatCallback cb, void* user_data);
// The disjunction, over the models projected on the (non-word) encodable
// variables of the list at steps 0..k (k = -1: the greatest declared step),
// of each model's assignment grouped by step (var@t nodes).
Node* qsol_all_sat_vars_to_expr(QsolEnc* enc, NodeSeq* vars, int k);

// The disjunction, as a BDD of the encoder's base encoding, of the models
// projected on the listed variables (each a variable at step 0, next of one
// at step 1, or var@t); the true BDD when the enumeration did not complete.
bdd_ptr qsol_all_sat_vars_to_bdd(QsolEnc* enc, NodeSeq* vars);
// The same over every listed variable at steps 0..k, its minterms printed.
bdd_ptr qsol_all_sat_vars_print_bdd(QsolEnc* enc, NodeSeq* vars, int k);
