// The shared vocabulary of bounded model checking: loop values and their
// texts, successor times, constraints typed as text, the inlining switches,
// assertions into SAT solver groups, state-variable lists, and
// counterexample traces read off a SAT model.
//
// A loop value says where a bounded path of bound k (states 0..k) loops
// back: 0..k-1 a lasso back to that state, a negative value relative to the
// bound (k + l), or one of two markers: no loop ("X") and all loops ("*").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"

class BeEnc;
class BddEnc;
class BoolEnc;
class BoolSexpFsm;
class LinkedStack;
class NodeSeq;
class Prop;
class Trace;
class TraceMgr;
class SatIncSolver;
struct Node;

typedef int BmcLoop;

// Outcomes of the option parsers and of the bound/loop checks.
enum BmcOutcome { BMC_OUTCOME_FAILURE = 0, BMC_OUTCOME_HELP = 4, BMC_OUTCOME_SUCCESS = 5 };

inline constexpr int BMC_NO_LOOPBACK = static_cast<int>(0x80000002u);
inline constexpr int BMC_ALL_LOOPBACKS = static_cast<int>(0x80000003u);

bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
int Bmc_Utils_GetNoLoopback();
int Bmc_Utils_GetAllLoopbacks();
const char* Bmc_Utils_GetAllLoopbacksString();
int Bmc_Utils_RelLoopToAbsLoop(int l, int k);
// BMC_OUTCOME_SUCCESS when k >= 0 and l is a marker or 0 <= l < k.
int Bmc_Utils_check_k_l(int k, int l);
// The time after t on a path of bound k with loop l; the no-loop marker
// when t has no successor.
int Bmc_Utils_GetSuccTime(int t, int k, int l);
// "*", "X" or the decimal value, into a buffer of `size` bytes (16 is enough).
void Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size);
// The loop value of a text: "*", "X" or a decimal integer that is neither
// marker. `outcome` (when given) receives the outcome code.
int Bmc_Utils_ConvertLoopFromString(const char* text, int* outcome);

// The untimed BE of a constraint typed as text (next() allowed or not);
// `expr` (when given) receives the parsed expression. Raises "Conversion
// from expression to BE (aka RBC) failed." on any failure.
be_ptr Bmc_Utils_next_expr_string_to_be(BeEnc* be_enc, BddEnc* bdd_enc, const char* text, Node** expr);
be_ptr Bmc_Utils_simple_expr_string_to_be(BeEnc* be_enc, BddEnc* bdd_enc, const char* text, Node** expr);

// With rbc_inlining: the inlined BE with its conjunction set (models kept).
be_ptr Bmc_Utils_apply_inlining(BeMgr* mgr, be_ptr f);
// With rbc_inlining: the inlined BE, conjunction set kept only when models
// matter (counter_examples set and rbc_inlining_lazy unset).
be_ptr Bmc_Utils_apply_inlining_for_solving(BeMgr* mgr, be_ptr f);

// The CNF of the BE forced true in the permanent group / in a group.
void Bmc_Utils_assert_permanent(SatSolver* solver, be_ptr be, BeEnc* enc);
void Bmc_Utils_assert_in_group(SatSolver* solver, SatSolverGroup group, be_ptr be, BeEnc* enc);
// The CNF (with the given polarity) added to the group, not forced; the
// caller forces its literal and destroys it.
BeCnf* Bmc_Utils_add_be_to_group(SatSolver* solver, SatSolverGroup group, be_ptr be, int polarity,
                                 BeEnc* enc);
// Forces the literal of a CNF (made by Bmc_Utils_add_be_to_group) true or
// false in a group.
void Bmc_Utils_force_cnf(SatSolver* solver, BeCnf* cnf, int polarity, SatSolverGroup group);

// The untimed BE variables of the state variables of the FSM (bits of
// scalar variables in encoding order).
std::vector<be_ptr> Bmc_Utils_get_state_be_vars(BeEnc* enc, BoolSexpFsm* fsm);
std::vector<be_ptr> Bmc_Utils_get_prop_state_be_vars(BeEnc* enc, Prop* prop);
// Every untimed current-state BE variable of the encoding.
std::vector<be_ptr> Bmc_Utils_get_all_state_be_vars(BeEnc* enc);

// Fills steps 0..k of a trace that has only its first step from the CNF
// model of a satisfiable solve.
Trace* Bmc_fill_trace_from_cnf_model(BeEnc* enc, LinkedStack* cnf_model, int k, Trace* trace);
// The same for a problem whose step 0 is the time frame `first` (earlier
// frames are ignored).
Trace* Bmc_fill_trace_from_cnf_model_shifted(BeEnc* enc, LinkedStack* cnf_model, int k, Trace* trace, int first);
// The same from the model's CNF literals in a vector.
Trace* Bmc_fill_trace_from_model_literals(BeEnc* enc, const std::vector<int>& cnf_model, int k, Trace* trace,
                                          int first);
// Fills traces from models as Bmc_fill_trace_from_model_literals does,
// each CNF variable's meaning (the variable, its time, its bit) decoded
// once and kept, and the place of each boolean variable in the traces'
// language found once per language: for a run that reads many models of
// one encoding, whose variables and conversions stay as they are
// meanwhile.
class BmcModelReader {
 public:
  explicit BmcModelReader(BeEnc* enc) : enc_(enc) {}
  Trace* fill(const std::vector<int>& cnf_model, int k, Trace* trace, int first);
  // The same for the solver's last model, whose values the plan reads
  // variable by variable (the literals of the whole model are made only
  // where it does not apply).
  Trace* fill(SatSolver* solver, int k, Trace* trace, int first);
  // The same by decoding every literal of the model (what fill does where
  // its plan does not apply).
  Trace* decode(const std::vector<int>& cnf_model, int k, Trace* trace, int first);

 private:
  struct Meaning {
    bool decoded = false;
    Node* name = nullptr;    // null: no variable of the trace (skipped)
    Node* scalar = nullptr;  // for a bit: its scalar variable
    int bit = 0;
    int time = 0;  // negative: untimed
    bool input = false;
    // The place of a boolean variable in the language placed_in_ (valid
    // when place_stamp is placed_stamp_).
    unsigned place_stamp = 0;
    TracePlace place;
  };
  Meaning& meaning(int cnf_var);
  const TracePlace& place_of(Meaning& m, const Trace* trace);
  // Where each variable of a language whose variables are all boolean
  // takes its values from, for models of one bound and first frame: per
  // place and step the BE index of its copy at the step's time (-1: none,
  // the variable is FALSE as an unassigned one is made). The untimed state
  // copies, whose values the decoding would put at step 0 as well, have no
  // CNF variable while the plan is followed. A variable's CNF number, once
  // given, stays (conversions never renumber variables): it is kept.
  struct Plan {
    TraceLanguageRef lang;  // null: none made
    int k = -1, first = 0;
    bool usable = false;
    struct Entry {
      TracePlace place;
      int step;
      int be_index;
      int cnf = 0;  // its CNF variable, 0 while it has none
    };
    std::vector<Entry> entries;
    std::vector<int> cnf_vars;  // per entry its CNF variable (0: none)
    // Per entry the value array it is stored in (3 per step: frozen, state,
    // input) and its index there; per array the count of its entries.
    std::vector<std::uint32_t> slot_array, slot_index;
    std::vector<std::size_t> array_size;
    // The truth value (0 or 1) of each entry at the last fill (empty before
    // the first), and per array the values it stored: a fill mends the rows
    // where the values changed and copies them into the trace.
    std::vector<signed char> last;
    std::vector<std::vector<Node*>> rows;
    std::vector<int> untimed;
    // The manager's count of numbered variables when the entries' CNF
    // variables were last looked up (and the untimed copies had none).
    BeMgr* numbered_by = nullptr;
    unsigned long long numbered = 0;
  };
  Plan& plan_for(const Trace* trace, int k, int first);
  // Fills the trace by the plan; false (nothing done) when it does not apply.
  // The model is the literals given, or the solver's (cnf_model null).
  bool fill_by_plan(const std::vector<int>* cnf_model, SatSolver* solver, int k, Trace* trace, int first);
  std::vector<signed char> entry_values_;  // scratch: the value of each entry's variable
  BeEnc* enc_;
  std::vector<Meaning> meanings_;  // by CNF variable
  TraceLanguageRef placed_in_;     // held: its address is not reused meanwhile
  unsigned placed_stamp_ = 0;
  Plan plan_;
  // The model's values by CNF variable, valid where model_stamp_ is current.
  std::vector<unsigned> model_stamp_of_;
  std::vector<char> model_value_;
  unsigned model_stamp_ = 0;
};
Trace* Bmc_Utils_trace_from_model(BeEnc* enc, NodeSeq* symbols, const char* desc, int type,
                                  LinkedStack* cnf_model, int k);
Trace* Bmc_create_trace_from_cnf_model(BeEnc* enc, SatSolver* solver, be_ptr problem, int k,
                                       const char* desc, NodeSeq* symbols);
Trace* Bmc_Utils_fill_trace_from_solver(BeEnc* enc, SatSolver* solver, int k, Trace* trace);
// Builds the counterexample, prints the "as demonstrated" line, registers
// and prints it; returns it.
Trace* Bmc_Utils_print_counterexample(BeEnc* enc, TraceMgr* mgr, SatSolver* solver, be_ptr problem,
                                      int k, const char* desc, NodeSeq* symbols);
// The same for a model given as CNF literals (the trace's bits only).
Trace* Bmc_Utils_print_counterexample_literals(BeEnc* enc, TraceMgr* mgr, const std::vector<int>& literals, int k,
                                               const char* desc, NodeSeq* symbols);
// Appends one step from the model of a one-step problem (state at time 1,
// input at time 0).
void Bmc_Utils_fill_step_from_model(Trace* trace, BeEnc* enc, LinkedStack* cnf_model);
// Gives every unassigned variable of every step a default value.
void Bmc_Utils_complete_trace(Trace* trace, BoolEnc* bool_enc);

// A file-name macro: a pattern and its replacement text.
struct BmcMacro {
  const char* pattern;
  std::string value;
};
// The template with the macros applied in order, at most `length` chars.
std::string Bmc_Utils_expand_macros(const char* templ, const std::vector<BmcMacro>& macros, int length);

// The symbols of a trace of the property: the boolean FSM's, or the
// environment's boolean FSM's when the property has none.
NodeSeq* Bmc_Utils_trace_symbols(PellumEnv* env, Prop* prop);
// Solver result to error: out of resources / internal failure / unexpected.
[[noreturn]] void Bmc_Utils_solver_failure(PellumEnv* env, int result, const char* where);
