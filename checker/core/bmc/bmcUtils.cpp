// Loop values, constraint texts, inlining switches, solver assertions,
// state-variable lists and counterexample traces of bounded model checking.
#include "checker/core/bmc/bmcUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/NextDifference.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

// ---------------------------------------------------------------------------
// Loop values

bool Bmc_Utils_IsNoLoopback(int l) { return l == BMC_NO_LOOPBACK; }
bool Bmc_Utils_IsAllLoopbacks(int l) { return l == BMC_ALL_LOOPBACKS; }
// A single loopback is whatever is not a marker, with no range check: negative relative values and
// values beyond the bound count too, until Bmc_Utils_check_k_l sees them.
bool Bmc_Utils_IsSingleLoopback(int l) { return !Bmc_Utils_IsNoLoopback(l) && !Bmc_Utils_IsAllLoopbacks(l); }
int Bmc_Utils_GetNoLoopback() { return BMC_NO_LOOPBACK; }
int Bmc_Utils_GetAllLoopbacks() { return BMC_ALL_LOOPBACKS; }
const char* Bmc_Utils_GetAllLoopbacksString() { return "*"; }

// Counts a negative loop value back from the bound: l = -3 with k = 10 gives 7. The markers are
// negative integers as well, so they are sifted out first; adding k to one would turn it into an
// ordinary number. The result is not range checked: l = -12 with k = 10 gives -2, which
// Bmc_Utils_check_k_l then rejects.
int Bmc_Utils_RelLoopToAbsLoop(int l, int k) {
  if (!Bmc_Utils_IsSingleLoopback(l) || l >= 0) return l;
  return k + l;
}

// Expects an absolute loop value, so a relative one has to go through Bmc_Utils_RelLoopToAbsLoop
// first or it fails here as negative. With k = 0 no single loopback passes, since no l satisfies 0
// <= l < 0, while both markers do.
int Bmc_Utils_check_k_l(int k, int l) {
  if (k < 0) return BMC_OUTCOME_FAILURE;
  if (!Bmc_Utils_IsSingleLoopback(l)) return BMC_OUTCOME_SUCCESS;
  return l >= 0 && l < k ? BMC_OUTCOME_SUCCESS : BMC_OUTCOME_FAILURE;
}

// On a lasso, state k is the same state as l, so the last distinct time is k - 1 and its successor
// is l. With k = 5 and l = 2, time 3 goes to 4 and time 4 goes back to 2. Without a loop, time 4
// goes to 5 and time 5 has no successor.
int Bmc_Utils_GetSuccTime(int t, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return t < k ? t + 1 : BMC_NO_LOOPBACK;
  return t < k - 1 ? t + 1 : l;
}

void Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size) {
  if (buf == nullptr || size <= 0) return;
  buf[size - 1] = '\0';
  // The text must be shorter than size - 2, so a 16-byte buffer takes up to 13 characters, enough
  // for the 11 of the longest int, -2147483648. For tiny buffers room is zero or negative;
  // snprintf is then given size 0 and writes nothing, and the overflow check below stops the run.
  const int room = size - 2;
  int written = 0;
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    written = std::snprintf(buf, static_cast<size_t>(room > 0 ? room : 0), "*");
  } else if (Bmc_Utils_IsNoLoopback(l)) {
    written = std::snprintf(buf, static_cast<size_t>(room > 0 ? room : 0), "X");
  } else {
    written = std::snprintf(buf, static_cast<size_t>(room > 0 ? room : 0), "%d", l);
  }
  if (written < 0) Utils_stop_buffer_writing(__FILE__, __LINE__, __func__);
  if (written >= room) Utils_stop_buffer_overflow(__FILE__, __LINE__, __func__);
}

// The returned number alone does not tell success from failure: null text and out-of-range numbers
// give 0, which is also a valid loop value, and "3x" gives 3 with a failure outcome. Callers that
// take user input need the outcome.
int Bmc_Utils_ConvertLoopFromString(const char* text, int* outcome) {
  int result = 0;
  bool ok = false;
  if (text != nullptr) {
    if (std::strcmp(text, "*") == 0) {
      result = BMC_ALL_LOOPBACKS;
      ok = true;
    } else if (std::strcmp(text, "X") == 0) {
      result = BMC_NO_LOOPBACK;
      ok = true;
    } else {
      char* end = nullptr;
      // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good
      // number look out of range.
      errno = 0;
      const long value = std::strtol(text, &end, 10);
      bool tail_ok = true;
      // Spaces and tabs may follow the number, so "3 " is accepted and "3x" is not.
      for (const char* p = end; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') tail_ok = false;
      }
      // long can be wider than int, so a value that strtol accepts may still not fit; it is
      // checked before the cast.
      const bool in_range = errno == 0 && value >= INT_MIN && value <= INT_MAX;
      result = in_range ? static_cast<int>(value) : 0;
      // A decimal spelling of a marker is refused: -2147483646 is the int value of
      // BMC_NO_LOOPBACK, and accepting it would let a number silently mean "X".
      ok = tail_ok && in_range && Bmc_Utils_IsSingleLoopback(result);
    }
  }
  if (outcome != nullptr) *outcome = ok ? BMC_OUTCOME_SUCCESS : BMC_OUTCOME_FAILURE;
  return result;
}

// ---------------------------------------------------------------------------
// Constraints typed as text

namespace {

// Shared body of the two public converters. The parser wraps the expression in a NEXTWFF or
// SIMPWFF node, whose type must match the parser that was called; car takes the expression out.
// Type checking, boolean compilation and conversion to BE run in that order inside one catch, so
// whichever of them fails, the caller meets the same final error.
be_ptr expr_string_to_be(BeEnc* be_enc, BddEnc* bdd_enc, const char* text, Node** out, bool next) {
  PellumEnv* env = be_enc->environment();
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Node* parsed = nullptr;
  const int rc = next ? Parser_read_next_expr_from_string(env, text, &parsed)
                      : Parser_read_simple_expr_from_string(env, text, &parsed);
  be_ptr result = nullptr;
  bool caught = false;
  if (rc == 0 && parsed != nullptr && node_get_type(parsed) == (next ? NEXTWFF : SIMPWFF)) {
    Node* expr = car(parsed);
    // ErrorMgr_catch yields false when the body was left by an error, hence the negation. The
    // error is held here so that out can be reset before the general conversion error is reported.
    caught = !ErrorMgr_catch(errors, [&] {
      SymbTable* st = BaseEnc_get_symb_table(bdd_enc);
      // The type check comes before compilation, so that Compile_expr_to_bexpr is only handed
      // well-formed expressions.
      if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) {
        ErrorMgr_error_type_system_violation(errors);
      }
      Node* bexpr = Compile_expr_to_bexpr(bdd_enc, expr);
      result = Bmc_Conv_BexprToBe(be_enc, bexpr);
      if (out != nullptr) *out = expr;
    });
    if (caught && out != nullptr) *out = nullptr;
  }
  // A null result also covers a parse tree of the wrong wrapper type, which skips the block above
  // without setting caught.
  if (rc != 0 || parsed == nullptr || caught || result == nullptr) {
    ErrorMgr_report_error(errors, "Conversion from expression to BE (aka RBC) failed.");
  }
  return result;
}

}  // namespace

be_ptr Bmc_Utils_next_expr_string_to_be(BeEnc* be_enc, BddEnc* bdd_enc, const char* text, Node** expr) {
  return expr_string_to_be(be_enc, bdd_enc, text, expr, true);
}

be_ptr Bmc_Utils_simple_expr_string_to_be(BeEnc* be_enc, BddEnc* bdd_enc, const char* text, Node** expr) {
  return expr_string_to_be(be_enc, bdd_enc, text, expr, false);
}

// ---------------------------------------------------------------------------
// Inlining and assertions

be_ptr Bmc_Utils_apply_inlining(BeMgr* mgr, be_ptr f) {
  if (!get_rbc_inlining(BeMgr_get_environment(mgr))) return f;
  return Be_apply_inlining(mgr, f, true);
}

// The conjunction set ties inlined variables back to their definitions. Dropping it leaves a
// smaller problem with the same answer, but a model may then lack proper values for those
// variables, so it is kept when a counterexample will be read from this very solve.
be_ptr Bmc_Utils_apply_inlining_for_solving(BeMgr* mgr, be_ptr f) {
  PellumEnv* env = BeMgr_get_environment(mgr);
  if (!get_rbc_inlining(env)) return f;
  const bool keep = !get_rbc_inlining_lazy(env) && get_counter_examples(env);
  return Be_apply_inlining(mgr, f, keep);
}

namespace {

// Inlines, converts, adds the clauses and then forces the formula's literal in the same group.
// Adding the clauses alone would only define the literal and constrain nothing. The CNF is a local
// helper, destroyed once the solver has been given both parts.
void assert_be(SatSolver* solver, SatSolverGroup group, be_ptr be, BeEnc* enc, bool for_solving) {
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr inlined = for_solving ? Bmc_Utils_apply_inlining_for_solving(mgr, be) : Bmc_Utils_apply_inlining(mgr, be);
  // The polarity 1 here goes with the polarity 1 passed to SatSolver_set_polarity below; the two
  // have to change together.
  BeCnf* cnf = Be_convert_to_cnf(mgr, inlined, 1);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  BeCnf_destroy(cnf);
}

}  // namespace

void Bmc_Utils_assert_permanent(SatSolver* solver, be_ptr be, BeEnc* enc) {
  assert_be(solver, SatSolver_get_permanent_group(solver), be, enc, true);
}

// Unlike the permanent variant, this one inlines with the conjunction set kept whatever the lazy
// and counterexample options say.
void Bmc_Utils_assert_in_group(SatSolver* solver, SatSolverGroup group, be_ptr be, BeEnc* enc) {
  assert_be(solver, group, be, enc, false);
}

// Ownership of the CNF passes to the caller, who still needs it for Bmc_Utils_force_cnf; until
// that call the group holds the clauses without claiming that the formula is true or false.
BeCnf* Bmc_Utils_add_be_to_group(SatSolver* solver, SatSolverGroup group, be_ptr be, int polarity,
                                 BeEnc* enc) {
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  BeCnf* cnf = Be_convert_to_cnf(mgr, Bmc_Utils_apply_inlining(mgr, be), polarity);
  SatSolver_add(solver, cnf, group);
  return cnf;
}

void Bmc_Utils_force_cnf(SatSolver* solver, BeCnf* cnf, int polarity, SatSolverGroup group) {
  SatSolver_set_polarity(solver, cnf, polarity, group);
}

// ---------------------------------------------------------------------------
// State variables

// The machine's state variables, and every state variable whose next value
// its transition relation constrains: a machine over part of the model (a
// cone of influence) can keep a TRANS that carries a variable outside its
// list from step to step. Left out, simple paths and loops were judged on
// part of the state only (an induction proved a violated invariant).
std::vector<be_ptr> Bmc_Utils_get_state_be_vars(BeEnc* enc, BoolSexpFsm* fsm) {
  std::vector<be_ptr> result;
  if (fsm == nullptr) return Bmc_Utils_get_all_state_be_vars(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  // A variable usually appears both in the machine's list and among the next-state dependencies of
  // TRANS. The set drops the second occurrence, while the vector keeps the order of first
  // occurrence, so the machine's own variables come first.
  std::unordered_set<be_ptr> seen;
  auto push = [&](Node* name) {
    be_ptr be = BeEnc_name_to_untimed(enc, name);
    if (be != nullptr && seen.insert(be).second) result.push_back(be);
  };
  // Turns one symbol into its BE variables: a boolean is its own, a scalar contributes one per
  // encoding bit. Inputs and frozen variables are dropped here, so both loops below can pass
  // whatever symbols they meet.
  auto take = [&](Node* var) {
    if (!SymbTable_is_symbol_state_var(st, var)) return;
    if (SymbType_is_boolean(SymbTable_get_var_type(st, var))) {
      push(var);
      return;
    }
    NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, var);
    for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b); b = NodeSeqIter_get_next(b)) {
      push(NodeSeq_get_elem_at(bits, b));
    }
    // The bit list is made for this call and destroyed here, whereas the machine's variable list
    // below is only borrowed and must not be freed.
    NodeSeq_destroy(bits);
  };
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    take(NodeSeq_get_elem_at(vars, it));
  }
  if (Node* trans = SexpFsm_get_trans(fsm); trans != nullptr) {
    // VFT_NEXT restricts the dependencies to variables that occur under next; one that TRANS
    // merely reads in the current state is not added by this step.
    Set_t carried = Compile_get_expr_dependencies(st, trans, nullptr, VFT_NEXT, false);
    for (Set_Iterator_t it = Set_first_iter(carried); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      take(Set_get_member(carried, it));
    }
    Set_release(carried);
  }
  return result;
}

std::vector<be_ptr> Bmc_Utils_get_prop_state_be_vars(BeEnc* enc, Prop* prop) {
  return Bmc_Utils_get_state_be_vars(enc, Prop_get_bool_sexp_fsm(prop));
}

std::vector<be_ptr> Bmc_Utils_get_all_state_be_vars(BeEnc* enc) {
  std::vector<be_ptr> result;
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR)) {
    result.push_back(BeEnc_index_to_var(enc, i));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Traces

namespace {

bool is_boolean_var(SymbTable* st, Node* var) {
  SymbType* type = SymbTable_get_var_type(st, var);
  return type != nullptr && SymbType_is_boolean(type);
}

// Nothing is stored for a symbol outside the trace's language.
void put_value(Trace* trace, TraceStep step, Node* symbol, Node* value) {
  if (step != nullptr) Trace_step_put_value(trace, step, symbol, value);
}

}  // namespace

Trace* Bmc_fill_trace_from_cnf_model(BeEnc* enc, LinkedStack* cnf_model, int k, Trace* trace) {
  return Bmc_fill_trace_from_cnf_model_shifted(enc, cnf_model, k, trace, 0);
}

Trace* Bmc_fill_trace_from_cnf_model_shifted(BeEnc* enc, LinkedStack* cnf_model, int k, Trace* trace, int first) {
  std::vector<int> literals;
  for (LinkedStackIter it = LinkedStack_first(cnf_model); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    // The stack stores each literal as an integer packed into a pointer; the sign is the
    // variable's truth value.
    literals.push_back(static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
  }
  return Bmc_fill_trace_from_model_literals(enc, literals, k, trace, first);
}

Trace* Bmc_fill_trace_from_model_literals(BeEnc* enc, const std::vector<int>& cnf_model, int k, Trace* trace,
                                          int first) {
  // The reader lives for this call only, so nothing it decodes is kept. Code that reads many
  // models of one encoding gains from holding its own BmcModelReader.
  return BmcModelReader(enc).fill(cnf_model, k, trace, first);
}

// Decodes a CNF variable on first use and caches the answer. The reference points into meanings_,
// and a later call can enlarge that vector, so it must not be held across calls.
BmcModelReader::Meaning& BmcModelReader::meaning(int cnf_var) {
  const auto at = static_cast<std::size_t>(cnf_var);
  // Growth at least doubles the table, so rising variable numbers do not cause a resize each: with
  // 8 entries, variable 10 makes it max(11, 16) = 16.
  if (at >= meanings_.size()) meanings_.resize(std::max(at + 1, 2 * meanings_.size()));
  Meaning& m = meanings_[at];
  if (m.decoded) return m;
  // Marked before the early returns, so a variable that means nothing to a trace, such as one the
  // CNF conversion introduced, is also remembered, with a null name, and not looked up again.
  m.decoded = true;
  const int be_var = Be_cnf_literal_to_be_literal(BeEnc_get_be_manager(enc_), cnf_var);
  if (be_var == 0) return m;
  // BE literals count from 1 so that they can carry a sign, while BE indices count from 0: literal
  // 5 is index 4.
  const int index = be_var - 1;
  const int untimed = BeEnc_index_to_untimed_index(enc_, index);
  if (untimed < 0) return m;
  Node* name = BeEnc_index_to_name(enc_, untimed);
  if (name == nullptr) return m;
  // Time comes from the timed index, but name and kind come from the untimed one, which all copies
  // of a variable share.
  m.time = BeEnc_index_to_time(enc_, index);
  m.input = BeEnc_is_index_untimed_input(enc_, untimed);
  if (BoolEnc_is_var_bit(name)) {
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc_);
    m.scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
    m.bit = BoolEnc_get_index_from_bit(bool_enc, name);
  }
  m.name = name;
  return m;
}

const TracePlace& BmcModelReader::place_of(Meaning& m, const Trace* trace) {
  // Comparing stamps makes a change of language cheap: decode raises placed_stamp_ once and every
  // cached place becomes stale without being visited. decode has to set the stamp for the trace's
  // language before calling here.
  if (m.place_stamp != placed_stamp_) {
    m.place_stamp = placed_stamp_;
    m.place = Trace_symbol_place(trace, m.name);
  }
  return m.place;
}

BmcModelReader::Plan& BmcModelReader::plan_for(const Trace* trace, int k, int first) {
  TraceLanguageRef lang = Trace_language(trace);
  // An unusable plan is returned as well, so a language that cannot be planned is examined once
  // and not again for each model of the same bound and first frame.
  if (plan_.lang == lang && plan_.k == k && plan_.first == first) return plan_;
  // Starting from an empty plan also empties last and rows, whose contents belong to the old
  // layout. usable stays false until the very end, so each early return below leaves a plan that
  // fill_by_plan refuses.
  plan_ = Plan{};
  plan_.lang = std::move(lang);
  plan_.k = k;
  plan_.first = first;
  const int max_time = BeEnc_get_max_time(enc_);
  // The BE index of the copy at a time, -1 for a frame not made yet (whose
  // making would change the encoding).
  auto timed = [&](int index, int time, bool ahead) {
    // The result -2 abandons the whole plan, while -1 is a usable entry that is simply FALSE. For
    // an input the following frame must exist too, since the value is shown in the step that it
    // leads to.
    if (time > max_time || (ahead && time + 1 > max_time)) return -2;
    return BeEnc_var_to_index(enc_, BeEnc_index_to_timed(enc_, index, time));
  };
  const struct {
    unsigned mask;
    bool (*kind)(const BeEnc*, int);
  } sections[] = {{TRACE_MASK_FROZEN_VARS, BeEnc_is_index_untimed_frozen},
                  {TRACE_MASK_STATE_VARS, BeEnc_is_index_untimed_curr_state},
                  {TRACE_MASK_INPUT_VARS, BeEnc_is_index_untimed_input}};
  for (const auto& section : sections) {
    TraceSectionIter it = Trace_section_iter(trace, section.mask);
    for (Node* var = nullptr; TraceSectionIter_next(&it, &var);) {
      const TracePlace place = Trace_symbol_place(trace, var);
      // One scalar variable rules the plan out, because its value has to be assembled from several
      // bits; decode does that.
      if (!place.boolean_var) return plan_;
      const int index = BeEnc_name_to_index(enc_, var);
      if (index >= 0 && !section.kind(enc_, index)) return plan_;
      if (section.mask == TRACE_MASK_FROZEN_VARS) {
        // A frozen variable has one copy for all times, so it gets a single entry at step 0 with
        // its untimed index.
        plan_.entries.push_back({place, 0, index});
        continue;
      }
      const bool input = section.mask == TRACE_MASK_INPUT_VARS;
      if (!input && index >= 0) {
        // Both untimed copies, current and next, are recorded so that fill_by_plan can check that
        // neither has a CNF variable.
        plan_.untimed.push_back(index);
        plan_.untimed.push_back(
            BeEnc_var_to_index(enc_, BeEnc_var_curr_to_next(enc_, BeEnc_index_to_var(enc_, index))));
      }
      // Inputs of step s are those of time s - 1 (the first step has none).
      for (int step = input ? 1 : 0; step <= k; ++step) {
        // With first = 2 and k = 3, a state variable takes steps 0 to 3 from times 2 to 5, and an
        // input takes steps 1 to 3 from times 2 to 4.
        const int be_index = index < 0 ? -1 : timed(index, step + first - (input ? 1 : 0), input);
        if (be_index == -2) return plan_;
        plan_.entries.push_back({place, step, be_index});
      }
    }
  }
  // The value array of each entry, and the size of each array (every place
  // of a section is an entry of each of its steps).
  plan_.array_size.assign(3 * static_cast<std::size_t>(k + 1), 0);
  for (const Plan::Entry& e : plan_.entries) {
    // Arrays are numbered three per step in the order frozen, state, input: the input array of
    // step 2 is 3 * 2 + 2 = 8. The copying loop in fill_by_plan uses the same formula and has to
    // stay in line with it.
    const auto array = static_cast<std::uint32_t>(3 * e.step + e.place.section - TRACE_SECTION_FROZEN_VAR);
    plan_.slot_array.push_back(array);
    plan_.slot_index.push_back(static_cast<std::uint32_t>(e.place.index));
    plan_.array_size[array] = std::max(plan_.array_size[array], static_cast<std::size_t>(e.place.index) + 1);
  }
  plan_.usable = true;
  return plan_;
}

// Works in three stages: refresh the CNF numbers of the entries if need be, fetch one truth value
// per entry, then update the cached rows and copy them out. Every refusal comes before the first
// step is appended, so the caller can fall back to decode on an untouched trace.
bool BmcModelReader::fill_by_plan(const std::vector<int>* cnf_model, SatSolver* solver, int k, Trace* trace,
                                  int first) {
  if (k < 0 || first < 0) return false;
  Plan& plan = plan_for(trace, k, first);
  if (!plan.usable) return false;
  BeMgr* mgr = BeEnc_get_be_manager(enc_);
  // While no variable has been numbered since the last fill, the entries
  // without a CNF variable and the untimed copies have none still.
  const unsigned long long numbered = Be_numbered_var_count(mgr);
  const bool renumbered = plan.numbered_by != mgr || plan.numbered != numbered;
  if (renumbered) {
    for (const int index : plan.untimed) {
      // A model could hold a value for such a copy, and decode would write it to step 0; the plan
      // has no entry for that, so it gives way.
      if (Be_index_to_cnf_var(mgr, index) != 0) return false;
    }
    plan.cnf_vars.clear();
    for (Plan::Entry& e : plan.entries) {
      // Only entries still without a number are looked up, since a number once given stays. New
      // conversions between two fills may have numbered some of them.
      if (e.cnf == 0 && e.be_index >= 0) e.cnf = Be_index_to_cnf_var(mgr, e.be_index);
      plan.cnf_vars.push_back(e.cnf > 0 ? e.cnf : 0);
    }
  }
  // The value of each entry's CNF variable: asked of the solver for the
  // entries alone, or read off the model's literals.
  std::vector<signed char>& on = entry_values_;
  if (solver != nullptr) {
    SatSolver_get_model_values_of(solver, plan.cnf_vars, &on);
  } else {
    // Raising the stamp invalidates the values of the previous model without clearing the arrays.
    // When the counter wraps to 0, the mark of slots never written, all marks are cleared and
    // counting restarts at 1; otherwise very old values could pass for current ones.
    if (++model_stamp_ == 0) {
      std::fill(model_stamp_of_.begin(), model_stamp_of_.end(), 0u);
      model_stamp_ = 1;
    }
    for (const int literal : *cnf_model) {
      const auto var = static_cast<std::size_t>(literal > 0 ? literal : -literal);
      if (var >= model_stamp_of_.size()) {
        model_stamp_of_.resize(std::max(var + 1, 2 * model_stamp_of_.size()), 0u);
        model_value_.resize(model_stamp_of_.size(), 0);
      }
      model_stamp_of_[var] = model_stamp_;
      model_value_[var] = literal > 0 ? 1 : 0;
    }
    on.resize(plan.cnf_vars.size());
    for (std::size_t i = 0; i < plan.cnf_vars.size(); ++i) {
      const auto var = static_cast<std::size_t>(plan.cnf_vars[i]);
      // An entry without a CNF variable, or whose variable the model does not mention, reads as
      // FALSE, the same default that Bmc_Utils_complete_trace gives a boolean.
      on[i] = var > 0 && var < model_stamp_of_.size() && model_stamp_of_[var] == model_stamp_ && model_value_[var] != 0
                  ? 1
                  : 0;
    }
  }
  assert(on.size() == plan.entries.size() && "BmcModelReader::fill_by_plan: a value per entry");
  auto* exprs = PellumEnv_get<ExprMgr>(enc_->environment(), ENV_EXPR_MANAGER);
  Node* truth[2] = {ExprMgr_false(exprs), ExprMgr_true(exprs)};
  // The rows of the last fill mended where an entry's value changed (from
  // one path to the next, few do), then copied into the step's arrays
  // (frozen, state, input) whole: every place of a section has its entry.
  if (plan.last.size() != on.size()) {
    // The value -1 differs from both 0 and 1, so on the first fill every entry counts as changed
    // and every row slot gets its node.
    plan.last.assign(on.size(), -1);
    plan.rows.assign(plan.array_size.size(), {});
    for (std::size_t a = 0; a < plan.rows.size(); ++a) plan.rows[a].assign(plan.array_size[a], nullptr);
  }
  // Values are brought to exactly 0 or 1 because they are compared bytewise with the last fill and
  // also index truth; any other nonzero value would look like a change and read past the array.
  for (signed char& value : on) value = value != 0 ? 1 : 0;
  const std::size_t n = on.size();
  for (std::size_t i = next_difference(on.data(), plan.last.data(), 0, n); i < n;
       i = next_difference(on.data(), plan.last.data(), i + 1, n)) {
    plan.last[i] = on[i];
    plan.rows[plan.slot_array[i]][plan.slot_index[i]] = truth[on[i]];
  }
  // The first change to the trace happens here, and no failure is possible afterwards.
  for (int t = 0; t <= k; ++t) {
    TraceStep step = t == 0 ? Trace_first_step(trace) : Trace_append_step(trace);
    for (int section = TRACE_SECTION_FROZEN_VAR; section <= TRACE_SECTION_INPUT_VAR; ++section) {
      const std::vector<Node*>& row = plan.rows[static_cast<std::size_t>(3 * t + section - TRACE_SECTION_FROZEN_VAR)];
      if (row.empty()) continue;
      Node** values = Trace_step_var_values(trace, step, section);
      if (values != nullptr) std::copy(row.begin(), row.end(), values);
    }
  }
  // Recorded only after a complete fill. A refused attempt leaves the old count, so the untimed
  // copies are checked again next time.
  plan.numbered_by = mgr;
  plan.numbered = numbered;
  return true;
}

Trace* BmcModelReader::fill(const std::vector<int>& cnf_model, int k, Trace* trace, int first) {
  // A trace with only its first step, as every trace made for a model is.
  if (Trace_get_length(trace) == 0 && fill_by_plan(&cnf_model, nullptr, k, trace, first)) return trace;
  return decode(cnf_model, k, trace, first);
}

Trace* BmcModelReader::fill(SatSolver* solver, int k, Trace* trace, int first) {
  if (Trace_get_length(trace) == 0 && fill_by_plan(nullptr, solver, k, trace, first)) return trace;
  return decode(SatSolver_get_model_literals(solver), k, trace, first);
}

// Goes through the literals once: booleans are stored at once, while bits of scalars are gathered
// per variable and step and turned into values after the loop, when all of them are known.
// Whatever the model left open is then given a default.
Trace* BmcModelReader::decode(const std::vector<int>& cnf_model, int k, Trace* trace, int first) {
  PellumEnv* env = enc_->environment();
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc_);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  std::vector<TraceStep> steps;
  steps.push_back(Trace_first_step(trace));
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));
  // Untimed values, which have a negative time, belong to step 0.
  auto step_of = [&](int time) { return steps[time < 0 ? 0 : time]; };

  // The places found for another language are found again.
  if (TraceLanguageRef lang = Trace_language(trace); lang != placed_in_) {
    placed_in_ = std::move(lang);
    // If the stamp wraps to 0, places cached long ago could match again, so all are reset to 0 and
    // the stamp restarts at 1.
    if (++placed_stamp_ == 0) {
      for (Meaning& m : meanings_) m.place_stamp = 0;
      placed_stamp_ = 1;
    }
  }
  Node* truth[2] = {ExprMgr_false(exprs), ExprMgr_true(exprs)};
  std::map<std::pair<Node*, int>, BitValues*> bits;
  // The map is ordered by node address, which can differ between runs; this list keeps the order
  // in which the records were made, so values are stored in the order of the model.
  std::vector<std::pair<std::pair<Node*, int>, BitValues*>> order;
  for (const int cnf_lit : cnf_model) {
    if (cnf_lit == 0) continue;
    Meaning& m = meaning(cnf_lit > 0 ? cnf_lit : -cnf_lit);
    if (m.name == nullptr) continue;
    int time = m.time;
    if (time >= 0) {
      time -= first;
      // Dropped before step_of can see it: a frame earlier than first would have become negative
      // and passed for an untimed value of step 0.
      if (time < 0) continue;
    }
    if (m.input) {
      if (time < 0) continue;
      // The input at time t leads into the state at t + 1 and is shown there. With first = 2, an
      // input at time 4 becomes 2 and lands in step 3. The bound is checked only after this shift,
      // so the input leaving the last state is dropped.
      time += 1;
    }
    if (time > k) continue;
    if (m.scalar != nullptr) {
      auto key = std::make_pair(m.scalar, time);
      BitValues*& rec = bits[key];
      if (rec == nullptr) {
        rec = BitValues_create(bool_enc, m.scalar);
        order.emplace_back(key, rec);
      }
      BitValues_set(rec, m.bit, cnf_lit > 0 ? 1 : 0);
    } else if (const TracePlace& place = place_of(m, trace); place.boolean_var) {
      Trace_step_put_truth_at(trace, step_of(time), place, truth[cnf_lit > 0 ? 1 : 0]);
    } else {
      put_value(trace, step_of(time), m.name, truth[cnf_lit > 0 ? 1 : 0]);
    }
  }
  for (auto& [key, rec] : order) {
    put_value(trace, step_of(key.second), key.first, BoolEnc_get_value_from_var_bits(bool_enc, rec));
    BitValues_destroy(rec);
  }
  Bmc_Utils_complete_trace(trace, bool_enc);
  return trace;
}

Trace* Bmc_Utils_trace_from_model(BeEnc* enc, NodeSeq* symbols, const char* desc, int type,
                                  LinkedStack* cnf_model, int k) {
  Trace* trace = Trace_create(BaseEnc_get_symb_table(enc), desc, type, symbols, false);
  return Bmc_fill_trace_from_cnf_model(enc, cnf_model, k, trace);
}

Trace* Bmc_create_trace_from_cnf_model(BeEnc* enc, SatSolver* solver, be_ptr /*problem*/, int k,
                                       const char* desc, NodeSeq* symbols) {
  Trace* trace = Trace_create(BaseEnc_get_symb_table(enc), desc, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  return Bmc_fill_trace_from_model_literals(enc, SatSolver_get_model_literals(solver), k, trace, 0);
}

Trace* Bmc_Utils_fill_trace_from_solver(BeEnc* enc, SatSolver* solver, int k, Trace* trace) {
  return Bmc_fill_trace_from_model_literals(enc, SatSolver_get_model_literals(solver), k, trace, 0);
}

Trace* Bmc_Utils_print_counterexample(BeEnc* enc, TraceMgr* mgr, SatSolver* solver, be_ptr /*problem*/, int k,
                                      const char* desc, NodeSeq* symbols) {
  return Bmc_Utils_print_counterexample_literals(enc, mgr, SatSolver_get_model_literals(solver), k, desc, symbols);
}

Trace* Bmc_Utils_print_counterexample_literals(BeEnc* enc, TraceMgr* mgr, const std::vector<int>& literals, int k,
                                               const char* desc, NodeSeq* symbols) {
  PellumEnv* env = enc->environment();
  Trace* trace = Trace_create(BaseEnc_get_symb_table(enc), desc, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  Bmc_fill_trace_from_model_literals(enc, literals, k, trace, 0);
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), -1);
  return trace;
}

// Reads the literals directly, without BmcModelReader, and takes just two frames: the state at
// time 1 and the input at time 0 that led to it. Both go into the one appended step.
void Bmc_Utils_fill_step_from_model(Trace* trace, BeEnc* enc, LinkedStack* cnf_model) {
  PellumEnv* env = enc->environment();
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  TraceStep step = Trace_append_step(trace);
  std::unordered_map<Node*, Node*> booleans;
  std::unordered_map<Node*, BitValues*> scalars;
  std::vector<Node*> order;
  TraceSectionIter sit = Trace_section_iter(trace, TRACE_MASK_STATE_VARS | TRACE_MASK_INPUT_VARS);
  // Every state and input variable gets a starting value before the model is read: FALSE for a
  // boolean, a record with no bits set for a scalar. Variables that the model leaves out are thus
  // still assigned, and the maps double as a test of what belongs to the trace.
  for (Node* var = nullptr; TraceSectionIter_next(&sit, &var);) {
    order.push_back(var);
    if (is_boolean_var(st, var)) {
      booleans[var] = ExprMgr_false(exprs);
    } else {
      scalars[var] = BitValues_create(bool_enc, var);
    }
  }
  for (LinkedStackIter it = LinkedStack_first(cnf_model); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const int be_lit = Be_cnf_literal_to_be_literal(mgr, static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
    if (be_lit == 0) continue;
    // The sign is removed before the shift to a 0-based index: literal -5 is index 4 with the
    // value false.
    const int index = (be_lit > 0 ? be_lit : -be_lit) - 1;
    const int untimed = BeEnc_index_to_untimed_index(enc, index);
    if (untimed < 0) continue;
    const int time = BeEnc_index_to_time(enc, index);
    const bool input = BeEnc_is_index_untimed_input(enc, untimed);
    const bool state = BeEnc_is_index_untimed_curr_state(enc, untimed);
    if (!((state && time == 1) || (input && time == 0))) continue;
    Node* name = BeEnc_index_to_name(enc, untimed);
    if (name == nullptr) continue;
    if (BoolEnc_is_var_bit(name)) {
      auto found = scalars.find(BoolEnc_get_scalar_var_from_bit(bool_enc, name));
      // A bit whose scalar variable is not among the trace's symbols finds no record and is
      // ignored.
      if (found != scalars.end()) BitValues_set(found->second, BoolEnc_get_index_from_bit(bool_enc, name), be_lit > 0 ? 1 : 0);
    } else if (booleans.count(name) != 0) {
      booleans[name] = be_lit > 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
  }
  for (Node* var : order) {
    if (auto b = booleans.find(var); b != booleans.end()) {
      put_value(trace, step, var, b->second);
    } else {
      BitValues* rec = scalars[var];
      put_value(trace, step, var, BoolEnc_get_value_from_var_bits(bool_enc, rec));
      BitValues_destroy(rec);
    }
  }
}

void Bmc_Utils_complete_trace(Trace* trace, BoolEnc* bool_enc) {
  PellumEnv* env = Trace_get_environment(trace);
  SymbTable* st = Trace_get_symb_table(trace);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // A variable's default, made the first time a step lacks its value (a
  // model usually gives every variable one).
  std::unordered_map<Node*, Node*> defaults;
  auto default_of = [&](Node* var) {
    // One lookup serves both cases: a variable met before returns its stored default, so it gets
    // the same value in each step that lacks one.
    auto [it, added] = defaults.try_emplace(var, nullptr);
    if (!added) return it->second;
    if (is_boolean_var(st, var)) {
      it->second = ExprMgr_false(exprs);
    } else {
      // For a scalar the default is whatever the encoding yields for a record with no bits set,
      // which keeps it a value of the variable's own type.
      BitValues* rec = BitValues_create(bool_enc, var);
      it->second = BoolEnc_get_value_from_var_bits(bool_enc, rec);
      BitValues_destroy(rec);
    }
    return it->second;
  };
  for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step)) {
    // The first step has no inputs.
    const unsigned mask =
        step == Trace_first_step(trace) ? TRACE_MASK_ALL_VARS & ~TRACE_MASK_INPUT_VARS : TRACE_MASK_ALL_VARS;
    Trace_step_for_each_unassigned(trace, step, mask,
                                   [&](Node* var) { Trace_step_put_value(trace, step, var, default_of(var)); });
  }
}

std::string Bmc_Utils_expand_macros(const char* templ, const std::vector<BmcMacro>& macros, int length) {
  std::string text(templ != nullptr ? templ : "");
  if (static_cast<int>(text.size()) > length) text.resize(static_cast<size_t>(length));
  for (const BmcMacro& m : macros) {
    const std::string pattern(m.pattern);
    // An empty pattern is found at every position, so the replacement loop would never end.
    if (pattern.empty()) continue;
    // The search resumes behind the inserted text, so a value containing its own pattern is not
    // expanded again: replacing "%a" by "x%a" turns "%a" into "x%a" and stops. Later macros do see
    // text inserted by earlier ones, so their order matters.
    for (size_t pos = text.find(pattern); pos != std::string::npos; pos = text.find(pattern, pos + m.value.size())) {
      text.replace(pos, pattern.size(), m.value);
    }
  }
  return text;
}

NodeSeq* Bmc_Utils_trace_symbols(PellumEnv* env, Prop* prop) {
  BoolSexpFsm* fsm = prop != nullptr ? Prop_get_bool_sexp_fsm(prop) : nullptr;
  // The environment's machine serves both for a missing property and for a property without a
  // machine of its own.
  if (fsm == nullptr) fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  return SexpFsm_get_symbols_list(fsm);
}

// ErrorMgr_internal_error does not return, so the tests need no else and the last call is reached
// only for a result that neither test matched.
void Bmc_Utils_solver_failure(PellumEnv* env, int result, const char* where) {
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (result == SAT_RESULT_OUT_OF_TIME || result == SAT_RESULT_OUT_OF_MEMORY) {
    ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
  }
  if (result == SAT_RESULT_INTERNAL_ERROR) {
    ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  }
  ErrorMgr_internal_error(errors, "%s:%d:%s: Unexpected value in satResult (%d)", __FILE__, __LINE__, where, result);
}
