// BDD encoder: cubes of the variable kinds, masks of the valid bit patterns,
// current/next permutations and cubes of chosen variables.
//
// The ADD cubes are brought up to date with the bits created since their
// last use when they are read, and by every removal of a bit (BddEnc.cpp);
// their BDD forms and the masks are computed on first request
// and cached until a bit of their kind changes.
#include <algorithm>
#include <cassert>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
// Returns a new reference to the BDD form of one ADD cube, converting it only when the cache
// handle is empty. The pending bits are flushed before anything is read, because bits created
// since the last read are not yet conjoined to the ADD cube and a conversion made earlier would
// leave them out.
bdd_ptr cached_bdd_of(BddEnc* self, const AddHandle* cube, BddHandle* cache) {
  bdd_enc_flush_pending_cubes(self);
  // A null handle is not the constant one: the caller then gets a null pointer, and nothing is
  // stored in the cache.
  if (cube->null()) return nullptr;
  if (cache->null()) *cache = BddHandle(self->dd, add_to_bdd(self->dd, cube->get()));
  // The cache keeps its own reference, so the caller can release the returned one without emptying
  // the cache.
  return cache->dup();
}

// Conjunction of the masks of the variables of a category in every
// committed layer. A variable whose mask is TRUE (every boolean one, every
// encoding of no unused code) leaves the conjunction as it is: it is not
// evaluated (an evaluation per variable of a model of thousands of
// booleans, for nothing).
add_ptr category_mask(BddEnc* self, unsigned category) {
  // Starting from TRUE makes TRUE the result for a category without variables, or with none whose
  // mask excludes a pattern.
  AddHandle mask(self->dd, add_true(self->dd));
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self);
  Node* truth =
      ExprMgr_true(PellumEnv_get<ExprMgr>(SymbTable_get_environment(BaseEnc_get_symb_table(self)), ENV_EXPR_MANAGER));
  NodeSeq* layers = BaseEnc_get_committed_layers(self);
  for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    auto* layer = reinterpret_cast<SymbLayer*>(NodeSeq_get_elem_at(layers, it));
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, category); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      Node* var = SymbLayer_iter_get_symbol(layer, &iter);
      if (BoolEnc_get_var_mask(bool_enc, var) == truth) continue;
      // The evaluation hands over a new reference, which the handle drops at the end of each turn;
      // only the growing conjunction lives on.
      AddHandle var_mask(self->dd, BddEnc_get_var_mask(self, var));
      mask.reset(add_and(self->dd, mask.get(), var_mask.get()));
    }
  }
  return mask.release();
}

// The category is read only when the cache is empty, so a given cache handle must be passed with
// the same category on every call; otherwise the mask of the first category asked for would be
// returned for the others.
add_ptr cached_mask(BddEnc* self, AddHandle* cache, unsigned category) {
  if (cache->null()) *cache = AddHandle(self->dd, category_mask(self, category));
  return cache->dup();
}

// The getter is called only on an empty cache. The ADD it returns sits in a temporary handle that
// lives until the whole statement ends, so it stays referenced during the conversion and is
// released right after it.
bdd_ptr cached_mask_bdd(BddEnc* self, BddHandle* cache, add_ptr (*mask)(BddEnc*)) {
  if (cache->null()) {
    *cache = BddHandle(self->dd, add_to_bdd(self->dd, AddHandle(self->dd, mask(self)).get()));
  }
  return cache->dup();
}

// Appends the bits of a variable (itself for a boolean one) to bits.
void append_bits(BddEnc* self, Node* var, NodeSeq* bits) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  if (SymbTable_is_var_bool(st, var)) {
    NodeSeq_append(bits, var);
    return;
  }
  // A variable that cannot be turned into bits adds nothing and raises no error here, so a cube
  // built from the list simply lacks it.
  if (!bdd_enc_is_booleanizable(self, var, false)) return;
  const OwnedNodeSeq owned_var_bits(BoolEnc_get_var_bits(BoolEncClient_get_bool_enc(self), var));
  NodeSeq* var_bits = owned_var_bits.get();
  NodeSeq_concat(bits, var_bits);
}

// Conjoins the bits of the list that match the filters. The start value is one, so an empty list,
// or filters that match no bit, give the constant TRUE. A state bit can contribute twice: with
// VFT_CURRENT | VFT_NEXT a state bit b adds both b and its next variable.
bdd_ptr cube_of_bits(BddEnc* self, NodeSeq* bits, int filters) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  DDMgr* dd = self->dd;
  BddHandle cube = BddHandle::one(dd);
  for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* b = NodeSeq_get_elem_at(bits, it);
    const bool is_state = SymbTable_is_symbol_state_var(st, b);
    // The bit is evaluated whatever the filters are, since the next variable is also derived from
    // this BDD further down.
    BddHandle var(dd, BddEnc_expr_to_bdd(self, b, nullptr));
    if (((filters & VFT_INPUT) && SymbTable_is_symbol_input_var(st, b)) ||
        ((filters & VFT_CURRENT) && is_state) ||
        ((filters & VFT_FROZEN) && SymbTable_is_symbol_frozen_var(st, b))) {
      cube = cube & var;
    }
    // Only state bits have a next variable, so VFT_NEXT passes over input and frozen bits. The
    // variable is found by renaming the current one, which needs the bit's entry in current2next
    // to be in place.
    if ((filters & VFT_NEXT) && is_state)
      cube = cube & BddHandle(dd, BddEnc_state_var_to_next_state_var(self, var.get()));
  }
  return cube.release();
}
}  // namespace

bdd_ptr BddEnc_get_input_vars_cube(BddEnc* self) {
  return cached_bdd_of(self, &self->input_vars_add, &self->input_vars_bdd);
}
bdd_ptr BddEnc_get_state_vars_cube(BddEnc* self) {
  return cached_bdd_of(self, &self->state_vars_add, &self->state_vars_bdd);
}
bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc* self) {
  return cached_bdd_of(self, &self->next_state_vars_add, &self->next_state_vars_bdd);
}
bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc* self) {
  return cached_bdd_of(self, &self->frozen_vars_add, &self->frozen_vars_bdd);
}

bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc* self) {
  // A filled cache is returned without flushing the pending bits. It is therefore right only as
  // long as this handle is emptied whenever a state or frozen bit is added or removed.
  if (self->state_frozen_vars_bdd.null()) {
    BddHandle state(self->dd, BddEnc_get_state_vars_cube(self));
    BddHandle frozen(self->dd, BddEnc_get_frozen_vars_cube(self));
    self->state_frozen_vars_bdd = state & frozen;
  }
  return self->state_frozen_vars_bdd.dup();
}

// This conjunction has no cache of its own: each call builds it again from the two cached cubes.
bdd_ptr BddEnc_get_state_next_frozen_vars_cube(BddEnc* self) {
  BddHandle state_frozen(self->dd, BddEnc_get_state_frozen_vars_cube(self));
  BddHandle next(self->dd, BddEnc_get_next_state_vars_cube(self));
  bdd_ptr res = bdd_and(self->dd, state_frozen.get(), next.get());
  return res;
}

namespace {
// The permutation of a table over every variable of the manager: indices
// that hold no bit of this encoder stay in place. Every entry is the index
// of a variable of the manager (a table holds the indices of the encoder's
// bits, made before they are entered), so a renaming by it reads only the
// entries of the renamed function's variables.
void fill_permutation(const BddEnc* self, const std::vector<int>& table, std::vector<int>& perm) {
  const int size = dd_get_size(self->dd);
  // At least one entry is kept even when the manager has no variables, so the array handed to the
  // DD functions is not empty.
  perm.assign(static_cast<size_t>(std::max<int>(size, 1)), 0);
  for (int i = 0; i < size; ++i) {
    // Entry 0 means no partner, which works because DD index 0 is never a bit's; indices past the
    // end of the table count the same. With 5 variables and the table {0, 2, 0} the result is {0,
    // 2, 2, 3, 4}. Indices 1 and 2 both go to 2, so the array need not be one-to-one.
    const int to = i < static_cast<int>(table.size()) ? table[i] : 0;
    perm[static_cast<size_t>(i)] = to != 0 ? to : i;
    assert(perm[static_cast<size_t>(i)] < size && "fill_permutation: an entry that is no variable of the manager");
  }
}

// The permutation of current2next (forward) or next2current, made again
// only when a table or the manager's number of variables changed.
int* permutation(BddEnc* self, bool forward) {
  // The lower bound of 1 must match the one in fill_permutation; without it an empty manager would
  // compare 0 with 1 and rebuild on every call.
  const auto size = static_cast<size_t>(std::max<int>(dd_get_size(self->dd), 1));
  // The flag covers a changed table while the manager keeps its size, as when a freed index is
  // reused; the size test covers a manager that has grown. Checking one array is enough because
  // both are always filled together.
  if (self->perms_stale || self->current2next_perm.size() != size) {
    fill_permutation(self, self->current2next, self->current2next_perm);
    fill_permutation(self, self->next2current, self->next2current_perm);
    self->perms_stale = false;
  }
  // The pointer goes into a vector of the encoder: it must not be freed, and it may dangle after
  // the next rebuild.
  return forward ? self->current2next_perm.data() : self->next2current_perm.data();
}
}  // namespace

// Renames current variables to their next ones and returns a new reference; variables without an
// entry in the table stay as they are.
bdd_ptr BddEnc_state_var_to_next_state_var(BddEnc* self, bdd_ptr bdd) {
  return bdd_rename_within(self->dd, bdd, permutation(self, true));
}
bdd_ptr BddEnc_next_state_var_to_state_var(BddEnc* self, bdd_ptr bdd) {
  return bdd_rename_within(self->dd, bdd, permutation(self, false));
}
add_ptr BddEnc_state_var_to_next_state_var_add(BddEnc* self, add_ptr add) {
  return add_permute(self->dd, add, permutation(self, true));
}
add_ptr BddEnc_next_state_var_to_state_var_add(BddEnc* self, add_ptr add) {
  return add_permute(self->dd, add, permutation(self, false));
}

// Only -1 selects the complement. Any other value, 0 included, gives a second reference to the
// same diagram, so the caller releases the result in both cases.
bdd_ptr BddEnc_bdd_with_polarity(BddEnc* self, bdd_ptr bdd, int polarity) {
  return polarity == -1 ? bdd_not(self->dd, bdd) : bdd_dup(self->dd, bdd);
}
add_ptr BddEnc_add_with_polarity(BddEnc* self, add_ptr add, int polarity) {
  return polarity == -1 ? add_not(self->dd, add) : add_dup(self->dd, add);
}

// The bit encoder supplies the mask as an expression, which is evaluated here without a context.
add_ptr BddEnc_get_var_mask(BddEnc* self, Node* var) {
  Node* mask = BoolEnc_get_var_mask(BoolEncClient_get_bool_enc(self), var);
  return BddEnc_expr_to_add(self, mask, nullptr);
}

add_ptr BddEnc_get_input_vars_mask_add(BddEnc* self) {
  return cached_mask(self, &self->input_vars_mask_add, STT_INPUT_VAR);
}
add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc* self) {
  return cached_mask(self, &self->state_frozen_vars_mask_add, STT_STATE_FROZEN_VAR);
}
add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc* self) {
  // This mask is built from the two others, so emptying either of their caches calls for emptying
  // this one too.
  if (self->all_vars_mask_add.null()) {
    AddHandle input(self->dd, BddEnc_get_input_vars_mask_add(self));
    AddHandle state(self->dd, BddEnc_get_state_frozen_vars_mask_add(self));
    self->all_vars_mask_add = AddHandle(self->dd, add_and(self->dd, input.get(), state.get()));
  }
  return self->all_vars_mask_add.dup();
}

// The ADD and BDD forms are cached separately; when a mask goes out of date both handles have to
// be emptied, or the two forms would disagree.
bdd_ptr BddEnc_get_input_vars_mask(BddEnc* self) {
  return cached_mask_bdd(self, &self->input_vars_mask_bdd, BddEnc_get_input_vars_mask_add);
}
bdd_ptr BddEnc_get_state_frozen_vars_mask(BddEnc* self) {
  return cached_mask_bdd(self, &self->state_frozen_vars_mask_bdd,
                         BddEnc_get_state_frozen_vars_mask_add);
}
bdd_ptr BddEnc_get_state_frozen_input_vars_mask(BddEnc* self) {
  return cached_mask_bdd(self, &self->all_vars_mask_bdd,
                         BddEnc_get_state_frozen_input_vars_mask_add);
}

namespace {
// The argument is only borrowed. The mask reference lives in a temporary until the conjunction is
// done, then goes away with it.
add_ptr apply_mask_add(BddEnc* self, add_ptr f, add_ptr (*mask)(BddEnc*)) {
  return add_and(self->dd, f, AddHandle(self->dd, mask(self)).get());
}
bdd_ptr apply_mask(BddEnc* self, bdd_ptr f, bdd_ptr (*mask)(BddEnc*)) {
  bdd_ptr res = bdd_and(self->dd, f, BddHandle(self->dd, mask(self)).get());
  return res;
}
}  // namespace

add_ptr BddEnc_apply_input_vars_mask_add(BddEnc* self, add_ptr states) {
  return apply_mask_add(self, states, BddEnc_get_input_vars_mask_add);
}
add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc* self, add_ptr states) {
  return apply_mask_add(self, states, BddEnc_get_state_frozen_vars_mask_add);
}
add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc* self, add_ptr states_inputs) {
  return apply_mask_add(self, states_inputs, BddEnc_get_state_frozen_input_vars_mask_add);
}
bdd_ptr BddEnc_apply_input_vars_mask(BddEnc* self, bdd_ptr inputs) {
  return apply_mask(self, inputs, BddEnc_get_input_vars_mask);
}
bdd_ptr BddEnc_apply_state_frozen_vars_mask(BddEnc* self, bdd_ptr states) {
  return apply_mask(self, states, BddEnc_get_state_frozen_vars_mask);
}
bdd_ptr BddEnc_apply_state_frozen_input_vars_mask(BddEnc* self, bdd_ptr states_inputs) {
  return apply_mask(self, states_inputs, BddEnc_get_state_frozen_input_vars_mask);
}

// The set holds plain variables; next variables are chosen through the filters, not by NEXT
// members. The iteration order of the set does not matter, because conjunction gives the same
// diagram in any order.
bdd_ptr BddEnc_get_vars_cube(BddEnc* self, Set* vars, int filters) {
  const OwnedNodeSeq owned_bits(NodeSeq_create());
  NodeSeq* bits = owned_bits.get();
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    append_bits(self, static_cast<Node*>(Set_get_member(vars, it)), bits);
  }
  bdd_ptr cube = cube_of_bits(self, bits, filters);
  return cube;
}

// Here the set itself says which form is wanted. For {x, NEXT(y)}, with x and y state variables,
// the cube has the current bits of x and the next bits of y, but neither the next bits of x nor
// the current bits of y. An empty set gives TRUE.
bdd_ptr BddEnc_get_vars_cube_with_next(BddEnc* self, Set* vars) {
  Set_t plain = Set_make_empty();
  Set_t nexts = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* v = static_cast<Node*>(Set_get_member(vars, it));
    if (node_get_type(v) == NEXT) {
      // The NEXT is stripped because the bits are looked up by the plain variable; the VFT_NEXT
      // filter below brings the next form back. The returned set must be assigned, since adding a
      // member may yield a different set.
      nexts = Set_add_member(nexts, car(v));
    } else {
      plain = Set_add_member(plain, v);
    }
  }
  BddHandle current(self->dd, BddEnc_get_vars_cube(self, plain, VFT_CURRENT | VFT_INPUT | VFT_FROZEN));
  BddHandle next(self->dd, BddEnc_get_vars_cube(self, nexts, VFT_NEXT));
  bdd_ptr res = bdd_and(self->dd, current.get(), next.get());
  Set_release(plain);
  Set_release(nexts);
  return res;
}

bdd_ptr BddEnc_get_layer_vars_cube(BddEnc* self, SymbLayer* layer, int filters) {
  const OwnedNodeSeq owned_layers(NodeSeq_create_from_element(reinterpret_cast<Node*>(layer)));
  NodeSeq* layers = owned_layers.get();
  // The interleaving answer is of no use for a single layer, hence the null pointer.
  const OwnedNodeSeq owned_bits(bdd_enc_append_bool_vars_from_layers(self, layers, nullptr));
  NodeSeq* bits = owned_bits.get();
  bdd_ptr cube = cube_of_bits(self, bits, filters);
  return cube;
}

// True as soon as one bit of the expression occurs in the cube, not only when all do. The cube
// must be an ADD cube of positive variables and is only borrowed. A constant expression has an
// empty support and gives false.
bool BddEnc_is_var_in_cube(BddEnc* self, Node* expr, add_ptr cube) {
  DDMgr* dd = self->dd;
  AddArray* arr = BddEnc_expr_to_add_array(self, expr, nullptr);
  bool found = false;
  for (int i = AddArray_get_size(arr) - 1; i >= 0 && !found; --i) {
    AddHandle support(dd, add_support(dd, AddArray_get_n(arr, i)));
    // Removing the support from the cube returns the very same node when they share no variable,
    // so comparing pointers is enough. With a support of b1, the cube b1 & c becomes c and counts
    // as found, while the cube c stays itself. The temporary handle keeps the difference
    // referenced during the comparison.
    found = AddHandle(dd, add_cube_diff(dd, cube, support.get())).get() != cube;
  }
  AddArray_destroy(dd, arr);
  return found;
}

namespace {
// The variables of a cube as a positive 0-1 ADD cube.
add_ptr support_cube(BddEnc* self, bdd_ptr cube) {
  // Taking the support first drops the signs of the literals: a & !b becomes a & b, the positive
  // form that BddEnc_is_var_in_cube needs.
  return bdd_to_add(self->dd, BddHandle(self->dd, bdd_support(self->dd, cube)).get());
}
}  // namespace

NodeSeq* BddEnc_get_vars_in_cube(BddEnc* self, bdd_ptr cube, NodeSeq* vars, bool with_next) {
  DDMgr* dd = self->dd;
  NodeMgr* nodes = bdd_enc_nodes(self);
  // The support is computed once and held for the whole loop, as every membership test borrows it.
  AddHandle held_cube(dd, support_cube(self, cube));
  add_ptr add_cube = held_cube.get();
  NodeSeq* res = NodeSeq_create();
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (BddEnc_is_var_in_cube(self, v, add_cube)) NodeSeq_append(res, v);
    if (!with_next) continue;
    Node* next = NodeMgr_find_node(nodes, NEXT, v, nullptr);
    // The next form is tested on its own, so a variable whose current bits are absent can still
    // appear through its NEXT form alone. The result follows the order of vars.
    if (BddEnc_is_var_in_cube(self, next, add_cube)) NodeSeq_append(res, next);
  }
  return res;
}

void BddEnc_print_vars_in_cube(BddEnc* self, bdd_ptr cube, NodeSeq* vars, OStream* out) {
  DDMgr* dd = self->dd;
  NodeMgr* nodes = bdd_enc_nodes(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  AddHandle held_cube(dd, support_cube(self, cube));
  add_ptr add_cube = held_cube.get();
  OStream_printf(out, "Current VARS:\n");
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (BddEnc_is_var_in_cube(self, v, add_cube)) OStream_nprintf(out, printer, "%N ", v);
  }
  OStream_printf(out, "\nNext VARS:\n");
  // A second pass over vars, so that the next variables are listed after all the current ones
  // instead of mixed with them.
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* next = NodeMgr_find_node(nodes, NEXT, NodeSeq_get_elem_at(vars, it), nullptr);
    if (BddEnc_is_var_in_cube(self, next, add_cube)) OStream_nprintf(out, printer, "%N ", next);
  }
  OStream_printf(out, "\n");
}
