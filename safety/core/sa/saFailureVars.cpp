// Failure variables and fault configurations.
//
// Which variables are failure variables is the loaded task's business (the
// monitors enter their history variables into it); this file only scans the
// symbols of the model's default layer class and asks the filter.
#include "safety/core/sa/saFailureVars.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "dd/dd.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/saFailureVars";
constexpr char kTaskKey[] = "sa_loaded_task";

bool contains(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

}  // namespace

// The task hangs on the environment under one key shared with the setter below. Callers here take
// a null answer to mean that no task is loaded.
SaTask* Sa_get_task(PellumEnv* env) { return PellumEnv_get<SaTask>(env, kTaskKey); }
void Sa_set_task(PellumEnv* env, SaTask* task) { PellumEnv_set_value(env, kTaskKey, task); }

// Without a loaded task no name is a failure variable, so a scan with this filter finds nothing.
bool is_failure_var(PellumEnv* env, const char* name) {
  SaTask* task = Sa_get_task(env);
  return task != nullptr && task->is_failure_var(name);
}
// Matches the marker anywhere in the name, not just at its end. The unused environment parameter
// keeps the signature that SaNameFilter asks for.
bool is_future_define(PellumEnv* /*env*/, const char* name) { return contains(name, "_def_future"); }
bool is_failure_define(PellumEnv* /*env*/, const char* name) { return contains(name, "_def_failure"); }
bool is_order_var(PellumEnv* env, const char* name) { return ordering_is_order_var(env, name); }
bool is_comparison_var(PellumEnv* env, const char* name) { return ordering_is_comparison_var(env, name); }
bool is_order_or_comparison_var(PellumEnv* env, const char* name) {
  return is_order_var(env, name) || is_comparison_var(env, name);
}
bool is_ordering_aux_var(PellumEnv* env, const char* name) {
  return ordering_is_aux_var(env, name) || is_failure_define(env, name);
}
// The exclusion wins: a name containing "_def_failure" is turned down even when the task counts it
// as a failure variable.
bool is_failure_or_order_var(PellumEnv* env, const char* name) {
  return (is_failure_var(env, name) || is_order_var(env, name)) && !is_ordering_aux_var(env, name);
}

// Two scans fill one list, state and frozen symbols first, then inputs; the cubes are then built
// from that list, and only if the caller asked for at least one.
int get_failure_variables(BddEnc* enc, SaNameFilter filter, NodeSeq** list, bdd_ptr* failure_cube,
                          bdd_ptr* non_failure_cube) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  PellumEnv* env = SymbTable_get_environment(st);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTableClassNames* layers = SymbTable_get_class_layer_names(st, nullptr);
  NodeSeq* found = NodeSeq_create();
  int count = 0;
  // Consumes the sequence it is given: the symbols move on through `found`, and the sequence
  // itself is destroyed at the end.
  auto scan = [&](NodeSeq* symbols) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* sym = NodeSeq_get_elem_at(symbols, it);
      // The printed name is a temporary that lives only for this call, so a filter must not keep
      // the pointer.
      if (!filter(env, sa_sprint(env, sym).c_str())) continue;
      // Prepending reverses the scan order: state variables a, b and then input i come out as i,
      // b, a.
      NodeSeq_prepend(found, sym);
      ++count;
    }
    NodeSeq_destroy(symbols);
  };
  scan(SymbTable_get_class_state_frozen_symbols(st, layers));
  scan(SymbTable_get_class_input_symbols(st, layers));

  if (failure_cube != nullptr || non_failure_cube != nullptr) {
    // The cube made once from every variable's bits (a conjunction per
    // variable grew with the cube: quadratic in the number of failures).
    dd::Manager& m = *DDMgr_get_dd_manager(dd);
    std::vector<unsigned> bits;
    for (NodeSeqIter it = NodeSeq_get_first_iter(found); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* var = NodeSeq_get_elem_at(found, it);
      // A boolean variable is its one bit; the bits of another are those
      // its diagram reads.
      if (SymbTable_is_var_bool(st, var)) {
        bits.push_back(static_cast<unsigned>(BddEnc_get_var_index(enc, var)));
        continue;
      }
      const AddHandle a(dd, BddEnc_expr_to_add(enc, var, nullptr));
      const std::vector<unsigned> support = m.support_indices(a.get());
      bits.insert(bits.end(), support.begin(), support.end());
    }
    // Each index goes to the cube builder once and in ascending order: 7, 3, 7 becomes 3, 7.
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    BddHandle fcube(dd, m.bdd_cube_from_indices(bits));
    // This has to come before the release below, after which the handle no longer holds the cube
    // that is subtracted here.
    if (non_failure_cube != nullptr) {
      const BddHandle all =
          BddHandle(dd, BddEnc_get_state_frozen_vars_cube(enc)) & BddHandle(dd, BddEnc_get_input_vars_cube(enc));
      *non_failure_cube = bdd_cube_diff(dd, all.get(), fcube.get());
    }
    // If the caller did not ask for this cube, the handle keeps it and frees it on return.
    if (failure_cube != nullptr) {
      *failure_cube = fcube.release();
    }
  }
  if (list != nullptr) {
    *list = found;
  } else {
    // The count is still answered when the caller wants no list.
    NodeSeq_destroy(found);
  }
  return count;
}

// With no task loaded it reports zero fault variables rather than an error; the result is 0 in
// either case.
int Sa_show_fault_variables(PellumEnv* env, bool verbose, std::FILE* out) {
  SaListing listing(env, out);
  OStream* stream = listing.get();
  SaTask* task = Sa_get_task(env);
  const std::vector<std::string> modes = task != nullptr ? task->fault_modes() : std::vector<std::string>{};
  OStream_printf(stream, "Number of Fault Variables: %d\n", static_cast<int>(modes.size()));
  if (verbose) {
    for (const std::string& m : modes) OStream_printf(stream, "  %s\n\n", m.c_str());
  }
  return 0;
}

// Recurses through conjunctions and keeps their shape, so a = x & b = y becomes a conjunction of
// two rewritten equalities. TRUE, the empty configuration, is returned as it is; any other node
// type is an invalid-code stop.
Node* fault_config_map_history(PellumEnv* env, Node* config) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  switch (node_get_type(config)) {
    case TRUEEXP: return config;
    case AND:
      return sa_make_and(nm, fault_config_map_history(env, car(config)),
                         fault_config_map_history(env, cdr(config)));
    // Only the left side is read. The new value is the task's history value for that variable, so
    // the value on the right of the old equality does not affect the result.
    case EQUAL: {
      SaTask* task = Sa_get_task(env);
      if (task == nullptr) PELLUM_INVALID_CODE(kSource);
      const std::string var = sa_sprint(env, car(config));
      const char* fm = task->var_fm_name(var.c_str());
      const char* hist = task->var_history_value(var.c_str());
      // A variable must have both a fault mode and a history value in the task, as half a mapping
      // gives no equality to build.
      if (fm == nullptr || hist == nullptr) PELLUM_INVALID_CODE(kSource);
      return sa_make_equal(nm, string2dot_node(env, fm), string2dot_node(env, hist));
    }
    default: PELLUM_INVALID_CODE(kSource);
  }
}

// Walks the cube from its top bit down, turning bits back into variables, and conjoins one
// equality per variable. A cube that is constant true gives true. The result is a new reference
// for the caller to free.
bdd_ptr failure_cube_to_all_false(BddEnc* enc, bdd_ptr cube) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc));
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  bdd_ptr result = bdd_true(dd);
  Node* last = nullptr;
  // Following the then branches reaches constant true only if every literal in the cube is
  // positive, which callers must ensure.
  for (bdd_ptr c = cube; bdd_is_true(dd, c) == 0; c = bdd_then(dd, c)) {
    Node* var = BddEnc_get_var_name_from_dd_index(enc, bdd_get_index(dd, c));
    // Neighbouring bits of one variable give the same name node, so its equality is built once.
    // Should a variable's bits be apart in the order, the equality is conjoined again, which
    // leaves the result unchanged.
    if (var == last) continue;
    last = var;
    bdd_and_accumulate(dd, &result, BddHandle(dd, sa_var_equal_bdd(enc, var, sa_make_false(nm))).get());
  }
  return result;
}

// The parentheses keep the bound applied to the whole expression: "a | b" with bound 2 gives "(a |
// b) & NR_FAILURES <= 2", whereas without them & would bind to b alone.
std::string add_nr_failures_bound(const char* expr, int bound) {
  if (bound <= 0) return expr;
  std::string text("(");
  text.append(expr).append(") & NR_FAILURES <= ").append(std::to_string(bound));
  return text;
}
