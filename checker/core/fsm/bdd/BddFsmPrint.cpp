// The reports of a BDD FSM: the totality and deadlock check, statistics,
// reachable and fair state counts (with the states themselves on request)
// and the DOT dump of its parts.
#include <cmath>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/AddArray.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/fsm/bdd/BddFsmInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

using namespace bdd_fsm;

namespace {

// Turns an FSM's sets into readable reports and a DOT graph. The check function goes from cheap
// questions to expensive ones, reaching for deadlock states only when the relation is not total.
// The count reports share one pattern: fetch a set, intersect it with the encoding's variable
// mask, and print its size against the size of the mask. Most sets come from getters that compute
// on first use, so printing can be costly and can fill the cache. Each set fetched from a getter
// is wrapped in a handle that releases its reference.
constexpr const char* kHashes70 =
    "######################################################################\n";
constexpr const char* kHashes58 = "##########################################################\n";

// The divisor is the natural logarithm of 2. A count of 0 gives minus infinity, which the count
// line prints as the exponent.
double log2_of(double x) { return std::log(x) / 0.6931471805599453; }

// Prints one state over the variables of the default layer class.
void print_state(BddFsm* self, bdd_ptr state, OStream* out) {
  SymbTable* st = self->symb_table;
  const OwnedNodeSeq owned_symbols(SymbTable_get_class_vars(st, SymbTable_get_class_layer_names(st, nullptr)));
  NodeSeq* symbols = owned_symbols.get();
  // The begin call sets up the symbols that the print call works with, and the end call closes
  // that setup, so the three must stay together while owned_symbols is alive.
  BddEnc_print_bdd_begin(self->enc, symbols, false);
  BddEnc_print_bdd(self->enc, state, nullptr, out, nullptr);
  BddEnc_print_bdd_end(self->enc);
}

void print_one_of(BddFsm* self, bdd_ptr states, OStream* out) {
  // The set must not be empty, since one state is picked from it. Both callers in this file first
  // establish that a state exists.
  const BddHandle state(self->dd, BddEnc_pick_one_state(self->enc, states));
  print_state(self, state.get(), out);
}

// The state and frozen variables of the committed layers, bits left out.
NodeSeq* state_frozen_scalar_vars(BddFsm* self) {
  // The sequence is new and belongs to the caller, which wraps it in an OwnedNodeSeq.
  NodeSeq* vars = NodeSeq_create();
  NodeSeq* layers = BaseEnc_get_committed_layers(self->enc);
  for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    auto* layer = reinterpret_cast<SymbLayer*>(NodeSeq_get_elem_at(layers, it));
    SymbLayerIter li;
    SymbLayer_gen_iter(layer, &li, STT_STATE_FROZEN_VAR);
    for (; !SymbLayer_iter_is_end(layer, &li); SymbLayer_iter_next(layer, &li)) {
      Node* v = SymbLayer_iter_get_symbol(layer, &li);
      // Bits that encode another variable are skipped, so that a formula is written over the
      // variables themselves.
      if (!BoolEnc_is_var_bit(v)) NodeSeq_append(vars, v);
    }
  }
  return vars;
}

void print_count_line(OStream* out, const char* what, double n, double total) {
  // With 8 states out of 16 and the label "reachable states", the line reads "reachable states: 8
  // (2^3) out of 16 (2^4)".
  OStream_printf(out, "%s: %g (2^%g) out of %g (2^%g)\n", what, n, log2_of(n), total,
                 log2_of(total));
}

}  // namespace

// ---- totality and deadlocks ---------------------------------------------------

void BddFsm_check_machine(BddFsm* self) {
  if (self == nullptr) return;
  DDMgr* dd = self->dd;
  ErrorMgr* errmgr = errors(self);
  OStream* out = StreamMgr_get_output_ostream(streams(self));

  if (verbose_above(self, 0)) Logger_log(logger(self), "Checking totality and deadlock states.\n");
  // Empty sets only cause warnings; the totality check still runs after them.
  if (bdd_is_false(dd, self->init.get())) ErrorMgr_warning_initial_states_empty(errmgr);
  if (bdd_is_false(dd, self->invar.get())) ErrorMgr_warning_states_empty(errmgr);

  {
    // The inner scope releases the fair set before the totality check. An empty initial set
    // already had its own warning, so the fair-initial warning is given only when initial states
    // exist but none of them is fair.
    const BddHandle fair(dd, BddFsm_get_fair_states_inputs(self));
    if (fair.is_false()) {
      ErrorMgr_warning_fair_states_empty(errmgr);
    } else if (!bdd_is_false(dd, self->init.get()) && !bdd_intersected(dd, self->init.get(), fair.get())) {
      ErrorMgr_warning_fair_initial_empty(errmgr);
    }
  }

  // If every allowed state has a successor, no reachable one can be stuck, so the function ends
  // without needing the reachable states.
  if (BddFsm_is_total(self)) {
    OStream_printf(out, "\n%s", kHashes58);
    OStream_printf(out, "The transition relation is total: No deadlock state exists\n");
    OStream_printf(out, "%s", kHashes58);
    return;
  }

  OStream_printf(out, "\n%s", kHashes58);
  OStream_printf(out, "The transition relation is not total. A state without\n");
  OStream_printf(out, "successors is:\n");
  print_one_of(self, BddHandle(dd, BddFsm_get_not_successor_states(self)).get(), out);

  // Three outcomes follow. If the reachable states are neither complete in the cache nor enabled
  // by option, only a note is printed, which avoids starting a possibly long computation.
  // Otherwise the deadlock set decides between "deadlock-free" and printing an example state.
  if (!self->cache->reachable_completed && !get_use_reachable_states(env(self))) {
    OStream_printf(out, "NOTE: No-successor states could be non-reachable, so\n");
    OStream_printf(out, "      the machine could still be deadlock-free.\n");
    OStream_printf(out, "      Reachable states have to be computed to check this.\n");
  } else if (BddFsm_is_deadlock_free(self)) {
    OStream_printf(out, "However, all the states without successors are\n");
    OStream_printf(out, "non-reachable, so the machine is deadlock-free.\n");
  } else {
    OStream_printf(out, "The transition relation is not deadlock-free.\n");
    OStream_printf(out, "A deadlock state is:\n");
    // This set was just found to be non-empty, as picking a state requires. It comes from the
    // cache here, so nothing is computed twice.
    print_one_of(self, BddHandle(dd, BddFsm_get_deadlock_states(self)).get(), out);
  }
  OStream_printf(out, "%s", kHashes58);
}

// ---- statistics ------------------------------------------------------------

void BddFsm_print_info(const BddFsm* self, OStream* out) {
  DDMgr* dd = self->dd;
  OStream_printf(out, "Statistics on BDD FSM machine.\n");
  OStream_printf(out, "BDD nodes representing init set of states: %d\n", bdd_size(dd, self->init.get()));
  OStream_printf(out, "BDD nodes representing state constraints: %d\n", bdd_size(dd, self->invar.get()));
  OStream_printf(out, "BDD nodes representing input constraints: %d\n", bdd_size(dd, self->input_constr.get()));
  // The next call writes to the underlying stream directly. Flushing first keeps the lines above
  // ahead of its output.
  OStream_flush(out);
  // An FSM made with a recipe builds its transition relation here, so even printing statistics can
  // be expensive.
  BddTrans_print_short_info(BddFsm_get_trans(self), OStream_get_stream(out));
}

void BddFsm_print_reachable_states_info(BddFsm* self, bool print_states, bool print_defines,
                                        bool print_formula, OStream* out) {
  if (self == nullptr) return;
  DDMgr* dd = self->dd;
  // This has to come before the completed flag is tested below, because fetching the states may
  // run the computation that sets it.
  BddHandle reachable(dd, BddFsm_get_reachable_states(self));
  double total = 0;
  {
    const BddHandle mask(dd, BddEnc_get_state_frozen_vars_mask(self->enc));
    // Masking the set with the same mask that gives the total ensures that the count is never
    // larger than the total.
    reachable = reachable & mask;
    total = BddEnc_count_states_of_bdd(self->enc, mask.get());
  }

  // A diameter is printed only for a finished fixpoint; with a partial set of layers their number
  // would say nothing final about the system.
  if (self->cache->reachable_completed) {
    OStream_printf(out, "system diameter: %d\n", BddFsm_get_diameter(self));
  } else {
    OStream_printf(out, "system diameter: N/A\n");
  }
  print_count_line(out, "reachable states", BddEnc_count_states_of_bdd(self->enc, reachable.get()), total);
  // Listing the states takes precedence: when both are requested, the formula is not printed.
  if (print_states) {
    BddEnc_print_set_of_states(self->enc, reachable.get(), false, print_defines, nullptr, out, nullptr);
  } else if (print_formula) {
    const OwnedNodeSeq owned_vars(state_frozen_scalar_vars(self));
    NodeSeq* vars = owned_vars.get();
    OStream_printf(out, "\nFORMULA = \n");
    BddEnc_print_bdd_wff(self->enc, reachable.get(), vars, true, false, 0, out);
  }
}

int BddFsm_print_reachable_states(BddFsm* self, PellumEnv* env, OStream* stream, bool verbose,
                                  bool print_defines, bool formula) {
  // Both options are set in the environment before any states are fetched, and they remain set
  // after the function returns.
  set_forward_search(env);
  set_print_reachable(env);
  OStream_printf(stream, "%s", kHashes70);
  BddFsm_print_reachable_states_info(self, verbose, print_defines, formula, stream);
  OStream_printf(stream, "%s", kHashes70);
  return 0;
}

int BddFsm_print_fair_states(BddFsm* self, PellumEnv* env, bool verbose) {
  DDMgr* dd = self->dd;
  OStream* out = StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  const BddHandle mask(dd, BddEnc_get_state_frozen_vars_mask(self->enc));
  // The getter's new reference goes into a temporary handle that is released once the conjunction
  // is made; the cached set itself is not changed by the masking.
  const BddHandle fair = BddHandle(dd, BddFsm_get_fair_states(self)) & mask;
  OStream_printf(out, "%s", kHashes70);
  print_count_line(out, "fair states", BddEnc_count_states_of_bdd(self->enc, fair.get()),
                   BddEnc_count_states_of_bdd(self->enc, mask.get()));
  if (verbose) BddEnc_print_set_of_states(self->enc, fair.get(), false, false, nullptr, out, nullptr);
  OStream_printf(out, "%s", kHashes70);
  return 0;
}

int BddFsm_print_fair_transitions(BddFsm* self, PellumEnv* env, bool verbose) {
  DDMgr* dd = self->dd;
  OStream* out = StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  // Pairs range over inputs as well, so this mask and the counting function both include the input
  // variables. Using the state mask would give a total that does not match the pairs.
  const BddHandle mask(dd, BddEnc_get_state_frozen_input_vars_mask(self->enc));
  const BddHandle fair = BddHandle(dd, BddFsm_get_fair_states_inputs(self)) & mask;
  OStream_printf(out, "%s", kHashes70);
  print_count_line(out, "Fair state-input pairs", BddEnc_count_states_inputs_of_bdd(self->enc, fair.get()),
                   BddEnc_count_states_inputs_of_bdd(self->enc, mask.get()));
  if (verbose) {
    BddEnc_print_set_of_state_input_pairs(self->enc, fair.get(), false, nullptr, out, nullptr);
  }
  OStream_printf(out, "%s", kHashes70);
  return 0;
}

// ---- dump ------------------------------------------------------------------

int BddFsm_dump_fsm(PellumEnv* env, Node* node_expr, const char* str_constr, bool init,
                    bool invar, bool trans, bool fair, bool reachable, std::FILE* outfile) {
  auto* self = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  // A missing FSM or output file is reported as 1 before anything has been allocated.
  if (self == nullptr || outfile == nullptr) return 1;
  DDMgr* dd = self->dd;

  std::vector<std::string> labels;
  std::vector<add_ptr> adds;
  // The lambda takes over the reference to part even when it is not wanted, so each diagram passed
  // in is released. A wanted part is kept as a separate ADD.
  auto add_part = [&](bool wanted, const char* label, bdd_ptr part) {
    const BddHandle f(dd, part);
    if (wanted) {
      labels.emplace_back(label);
      adds.push_back(bdd_to_add(dd, f.get()));
    }
  };
  add_part(init, "Init", BddFsm_get_init(self));
  add_part(invar, "Invar", BddFsm_get_state_constraints(self));
  // The remaining parts are fetched only on request, because their getters may have to compute
  // them. The initial states and constraints are stored in the FSM and can be fetched either way.
  if (trans) add_part(true, "Trans", BddFsm_get_monolithic_trans(self));
  if (fair) add_part(true, "Fair", BddFsm_get_fair_states(self));
  if (reachable) add_part(true, "Reachables", BddFsm_get_reachable_states(self));

  if (node_expr != nullptr) {
    // One expression can yield several diagrams, and each gets its own indexed label, such as
    // "x[0]" and "x[1]" for the text "x" and two elements.
    AddArray* value = BddEnc_expr_to_add_array(self->enc, node_expr, nullptr);
    const int n = AddArray_get_size(value);
    const int width = n > 0 ? static_cast<int>(std::log10(static_cast<double>(n))) : 0;
    const char* text = str_constr != nullptr ? str_constr : "";
    for (int i = 0; i < n; ++i) {
      // The first call only measures the text. The second writes it, and the extra byte in its
      // size covers the terminator that a std::string keeps after its last character.
      const int len = std::snprintf(nullptr, 0, "%s[%0*d]", text, width, i);
      std::string label(static_cast<std::size_t>(len), '\0');
      std::snprintf(label.data(), label.size() + 1, "%s[%0*d]", text, width, i);
      labels.push_back(std::move(label));
      // The element needs a reference of its own, since the array it comes from is destroyed right
      // after the loop.
      adds.push_back(add_dup(AddArray_get_n(value, i)));
    }
    AddArray_destroy(dd, value);
  }

  AddArray* all = AddArray_create(static_cast<int>(adds.size()));
  std::vector<const char*> names;
  for (std::size_t i = 0; i < adds.size(); ++i) {
    // The array now holds the references collected in adds, and destroying it at the end is what
    // releases them.
    AddArray_set_n(all, static_cast<int>(i), adds[i]);
    // These pointers are taken only now that labels is complete; a later push_back could move the
    // strings and leave them dangling.
    names.push_back(labels[i].c_str());
  }
  const int result = BddEnc_dump_add_array_dot(self->enc, all, names.data(), outfile);
  AddArray_destroy(dd, all);
  return result;
}
