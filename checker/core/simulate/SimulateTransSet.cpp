// The candidates of one simulation step (see SimulateTransSet.h): every
// minterm of the candidate set over the state and frozen variables and,
// from a start state, every input minterm of the transitions into it.
#include "checker/core/simulate/SimulateTransSet.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Turns a set of candidate states into a numbered menu and hands out the entry a number names.
// SimulateTransSet_create does the picking up front: the states first and then, given a start
// state, the inputs leading to each. Printing and lookup only read these arrays and walk them in
// the same order, which is what makes a printed number select the matching entry. The set owns its
// BDDs through handles, and the getters return duplicated references that the caller must release.
constexpr const char* kSource = "core/simulate/SimulateTransSet";

// Whether some committed layer of the encoding declares state or frozen
// variables.
bool has_state_or_frozen_vars(BddEnc* enc, SymbTable* st) {
  for (const char* name : BaseEnc_get_committed_layer_names(enc)) {
    SymbLayer* layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    if (SymbLayer_get_state_vars_num(layer) > 0 || SymbLayer_get_frozen_vars_num(layer) > 0)
      return true;
  }
  return false;
}

// Whether the layers of the default class declare input variables.
bool has_input_vars(SymbTable* st) {
  const OwnedNodeSeq owned_inputs(SymbTable_get_class_input_vars(st, SymbTable_get_class_layer_names(st, nullptr)));
  NodeSeq* inputs = owned_inputs.get();
  const bool any = NodeSeq_get_length(inputs) > 0;
  return any;
}

// The symbols of the default class selected by the query and visible in
// traces (a new sequence).
NodeSeq* visible_symbols(PellumEnv* env, SymbTable* st,
                         NodeSeq* (*query)(SymbTable*, const SymbTableClassNames*)) {
  const OwnedNodeSeq owned_all(query(st, SymbTable_get_class_layer_names(st, nullptr)));
  NodeSeq* all = owned_all.get();
  NodeSeq* visible = Trace_get_visible_symbols(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), all);
  return visible;
}

// The n minterms a pick fills in, each new reference owned by a handle (also
// when the pick fails part way).
template <class Pick>
std::vector<BddHandle> pick_all(DDMgr* dd, int n, Pick pick) {
  std::vector<bdd_ptr> raw(n, nullptr);
  // With n == 0 the pick is not called, so an empty set gives an empty vector and not a failure.
  const bool failed = n > 0 && pick(raw.data(), n) != 0;
  std::vector<BddHandle> owned;
  owned.reserve(raw.size());
  for (bdd_ptr b : raw) owned.emplace_back(dd, b);
  // Raised only now, when the handles above already own whatever was picked; raising it before the
  // loop would lose those references.
  if (failed) PELLUM_INVALID_CODE(kSource);
  return owned;
}

}  // namespace

class SimulateTransSet {
 public:
  SymbTable* st = nullptr;
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
  BddHandle from_state;  // may be null
  std::vector<BddHandle> states;
  bool with_inputs = false;                    // input arrays exist (start state given)
  std::vector<std::vector<BddHandle>> inputs;  // one array per state

  // Zero covers two cases: no start state was given, or the state has no input to choose. Lookup
  // and printing treat both as a single choice. The flag is tested first because inputs has no
  // entries at all without a start state.
  int inputs_num(int state_index) const {
    return with_inputs ? static_cast<int>(inputs[state_index].size()) : 0;
  }
};

SimulateTransSet* SimulateTransSet_create(BddFsm* fsm, BddEnc* enc, bdd_ptr from_state,
                                          bdd_ptr next_states, double next_states_count) {
  if (fsm == nullptr || enc == nullptr || next_states == nullptr) PELLUM_INVALID_CODE(kSource);
  // The unique_ptr owns the half-built set until release(), so an exception on the way frees it
  // with its handles.
  auto self = std::make_unique<SimulateTransSet>();
  self->enc = enc;
  self->dd = BddEnc_get_dd_manager(enc);
  self->st = BaseEnc_get_symb_table(enc);
  self->from_state = BddHandle::share(self->dd, from_state);

  if (has_state_or_frozen_vars(enc, self->st)) {
    self->states = pick_all(self->dd, static_cast<int>(next_states_count), [&](bdd_ptr* out, int n) {
      return BddEnc_pick_all_terms_states(enc, next_states, out, n);
    });
  } else {
    // With no state or frozen variables there is nothing to enumerate, so the constant true stands
    // as the one candidate.
    self->states.push_back(BddHandle::one(self->dd));
  }

  if (from_state == nullptr) return self.release();
  self->with_inputs = true;
  // Must come before the return below: once with_inputs is set, inputs_num indexes this vector for
  // each state. Without input variables the entries stay empty and count as 0.
  self->inputs.resize(self->states.size());
  if (!has_input_vars(self->st)) return self.release();
  for (std::size_t i = 0; i < self->states.size(); ++i) {
    const BddHandle leading(self->dd, BddFsm_states_to_states_get_inputs(fsm, from_state, self->states[i].get()));
    // The count and the pick both use this masked set, so the number of slots asked for matches
    // the minterms that fill them.
    const BddHandle masked(self->dd, BddEnc_apply_input_vars_mask(enc, leading.get()));
    const int count = static_cast<int>(BddEnc_count_inputs_of_bdd(enc, masked.get()));
    self->inputs[i] = pick_all(
        self->dd, count, [&](bdd_ptr* out, int n) { return BddEnc_pick_all_terms_inputs(enc, masked.get(), out, n); });
  }
  return self.release();
}

// BDDs handed out by the getters have references of their own and outlive the set.
void SimulateTransSet_destroy(SimulateTransSet* self) { delete self; }

bdd_ptr SimulateTransSet_get_from_state(const SimulateTransSet* self) {
  return self->from_state.null() ? nullptr : self->from_state.dup();
}

int SimulateTransSet_get_next_states_num(const SimulateTransSet* self) {
  return static_cast<int>(self->states.size());
}

bdd_ptr SimulateTransSet_get_state(const SimulateTransSet* self, int state_index) {
  if (state_index < 0 || state_index >= SimulateTransSet_get_next_states_num(self))
    PELLUM_INVALID_CODE(kSource);
  return self->states[state_index].dup();
}

int SimulateTransSet_get_inputs_num_at_state(const SimulateTransSet* self, int state_index) {
  if (state_index < 0 || state_index >= SimulateTransSet_get_next_states_num(self))
    PELLUM_INVALID_CODE(kSource);
  return self->inputs_num(state_index);
}

bdd_ptr SimulateTransSet_get_input_at_state(const SimulateTransSet* self, int state_index,
                                            int input_index) {
  // The nested call also checks state_index, so both indexes are checked before the arrays are
  // read.
  if (input_index < 0 || input_index >= SimulateTransSet_get_inputs_num_at_state(self, state_index))
    PELLUM_INVALID_CODE(kSource);
  return self->inputs[state_index][input_index].dup();
}

// The counter runs across all states. If three states have 0, 2 and 1 inputs, the first prints as
// 0, the inputs of the second as 1 and 2, that of the third as 3, and the result is 3.
int SimulateTransSet_print(const SimulateTransSet* self, bool changes_only, OStream* out) {
  PellumEnv* env = self->enc->environment();
  const int n = SimulateTransSet_get_next_states_num(self);
  OStream_inc_indent_size(out);
  if (n == 0) {
    OStream_printf(out, "\n*******  THERE ARE NO AVAILABLE STATES  *******\n");
    // The indent was raised before the test for an empty set, so this early return has to lower it
    // too.
    OStream_dec_indent_size(out);
    return -1;
  }
  OStream_printf(out, "\n***************  AVAILABLE STATES  *************\n");

  const OwnedNodeSeq owned_state_symbols(visible_symbols(env, self->st, SymbTable_get_class_state_frozen_symbols));
  NodeSeq* state_symbols = owned_state_symbols.get();
  const OwnedNodeSeq owned_input_symbols(visible_symbols(env, self->st, SymbTable_get_class_input_symbols));
  NodeSeq* input_symbols = owned_input_symbols.get();
  int choice = 0;
  BddEnc_print_bdd_begin(self->enc, state_symbols, changes_only);
  for (int i = 0; i < n; ++i) {
    OStream_printf(out, "\n================= State =================\n");
    const int k = self->inputs_num(i);
    // Without inputs the state itself carries the number. Otherwise the state is printed
    // unnumbered and each of its inputs takes a number.
    if (k == 0) {
      OStream_printf(out, "%d) -------------------------\n", choice++);
      BddEnc_print_bdd(self->enc, self->states[i].get(), nullptr, out, nullptr);
    } else {
      BddEnc_print_bdd(self->enc, self->states[i].get(), nullptr, out, nullptr);
      OStream_inc_indent_size(out);
      OStream_printf(out, "\nThis state is reachable through:");
      BddEnc_print_bdd_begin(self->enc, input_symbols, changes_only);
      for (int j = 0; j < k; ++j) {
        OStream_printf(out, "\n%d) -------------------------\n", choice++);
        BddEnc_print_bdd(self->enc, self->inputs[i][j].get(), nullptr, out, nullptr);
      }
      BddEnc_print_bdd_end(self->enc);
      OStream_dec_indent_size(out);
    }
    OStream_printf(out, "\n");
  }
  BddEnc_print_bdd_end(self->enc);
  OStream_dec_indent_size(out);
  return choice - 1;
}

// Walks the states and takes from rest the choices each one uses up. With 0, 2 and 1 inputs,
// choice 2 passes the first state (rest becomes 1) and stops at the second, since 1 < 2, giving
// that state and its input at index 1.
void SimulateTransSet_get_state_and_input(const SimulateTransSet* self, int choice, bdd_ptr* state,
                                          bdd_ptr* input) {
  const int n = SimulateTransSet_get_next_states_num(self);
  int rest = choice;
  for (int i = 0; i < n; ++i) {
    const int k = self->inputs_num(i);
    if (k == 0) {
      if (rest == 0) {
        *state = self->states[i].dup();
        *input = nullptr;
        return;
      }
      --rest;
      continue;
    }
    if (rest < k) {
      *state = self->states[i].dup();
      *input = self->inputs[i][rest].dup();
      return;
    }
    rest -= k;
  }
  // Reached when choice lies beyond the last number, as any choice from 0 up does in a set without
  // states; the outputs are not written then.
  PELLUM_INVALID_CODE(kSource);
}

void SimulateTransSet_get_first_state_and_input(const SimulateTransSet* self, bdd_ptr* state,
                                                bdd_ptr* input) {
  SimulateTransSet_get_state_and_input(self, 0, state, input);
}

// Draws a state first and then one of its inputs, so a state's chance does not grow with its
// number of inputs. Of two states with 1 and 3 inputs, each comes up about half the time, and each
// of the three inputs about one time in six.
void SimulateTransSet_get_random_state_and_input(const SimulateTransSet* self, bdd_ptr* state,
                                                 bdd_ptr* input) {
  const int n = SimulateTransSet_get_next_states_num(self);
  // Also keeps the modulo below from dividing by zero.
  if (n == 0) PELLUM_INVALID_CODE(kSource);
  const int i = std::rand() % n;
  *state = self->states[i].dup();
  const int k = self->inputs_num(i);
  *input = k > 0 ? self->inputs[i][std::rand() % k].dup() : nullptr;
}
