// BDD encoder: data, creation and destruction, committing and removing
// layers, and the variable order.
//
// Committing a layer computes the desired order of the bits of every
// committed layer (the order kind of vars_order_type, refined by the
// ordering groups: the first bit met of a group brings in every group from
// the group cursor up to its own), then creates the DD variables of the new
// bits block by block. A block is placed on the shortest run of free levels
// left by removed bits that is long enough (the gap list), else below every
// level used so far; the variables handler keeps it together as a DD group.
// When some new bit must come before an old one the whole order is forced
// once with dd_set_order, unless a dynamic reordering has happened since the
// encoder was created, which the forced order would undo.
#include "checker/core/enc/bdd/BddEnc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/BddEncCache.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ord/OrderFileParser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/error_stops.h"
#include "dd/dd.h"

namespace {
const char kSource[] = "core/enc/bdd/BddEnc";
// Must stay above zero: ensure_index grows the tables by doubling their present size, and zero
// would never grow.
constexpr int kInitialTableSize = 4096;

// Layers travel through NodeSeq disguised as nodes. Such a pointer may be compared or cast back
// with as_layer, but must not be read as a Node.
Node* as_node(SymbLayer* layer) { return reinterpret_cast<Node*>(layer); }
SymbLayer* as_layer(Node* n) { return reinterpret_cast<SymbLayer*>(n); }

// The iterator advances after fn returns, so fn must not remove the element it is given from the
// sequence.
template <class F> void for_each_in(const NodeSeq* seq, F&& fn) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    fn(NodeSeq_get_elem_at(seq, it));
  }
}

template <class F> void for_each_symbol(const SymbLayer* layer, unsigned mask, F&& fn) {
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    fn(SymbLayer_iter_get_symbol(layer, &iter));
  }
}

// Makes index valid in the three tables that run in parallel by DD index. The size doubles until
// the index fits: index 5000 takes tables of 4096 entries to 8192. New slots hold null or 0,
// meaning no variable, and the permutations built from the tables must be made again.
void ensure_index(BddEnc* self, int index) {
  if (index < static_cast<int>(self->index2name.size())) return;
  size_t size = self->index2name.size();
  while (static_cast<int>(size) <= index) size *= 2;
  self->index2name.resize(size, nullptr);
  self->current2next.resize(size, 0);
  self->next2current.resize(size, 0);
  self->perms_stale = true;
}

// cube := cube AND the variables of indices (which are then cleared). The
// cube of the new variables is built from its lowest level up, each step
// adding one node above the ones made, so the pass is linear in their
// number; one conjunction then joins it to the cube.
// The indices from the deepest level up (each level read once: a
// comparison that asked the manager for both levels was most of the cube
// of a thousand bits).
void sort_deepest_first(DDMgr* dd, std::vector<int>* indices) {
  std::vector<std::pair<int, int>> by_level;
  by_level.reserve(indices->size());
  for (int index : *indices) by_level.emplace_back(dd_get_level_at_index(dd, index), index);
  // A larger level lies deeper in the order. Two indices never share a level, so the sort has no
  // ties to settle.
  std::sort(by_level.begin(), by_level.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  for (std::size_t i = 0; i < by_level.size(); ++i) (*indices)[i] = by_level[i].second;
}

// The indices wait in the pending lists that the bdd_enc_add_* functions fill. Their levels are
// read only now, so a reordering since they were added does no harm. An empty list costs nothing
// and leaves the cube as it is.
void conjoin_pending(BddEnc* self, AddHandle* cube, std::vector<int>* indices) {
  if (indices->empty()) return;
  DDMgr* dd = self->dd;
  sort_deepest_first(dd, indices);
  AddHandle fresh(dd, add_true(dd));
  for (int index : *indices) {
    AddHandle var(dd, add_new_var_with_index(dd, index));
    fresh.reset(add_and(dd, fresh.get(), var.get()));
  }
  indices->clear();
  if (cube->null()) {
    *cube = std::move(fresh);
    return;
  }
  *cube = AddHandle(dd, add_and(dd, cube->get(), fresh.get()));
}

// Drops the null handles left by empty_slots and keeps the rest in order. Removal empties slots
// first and closes the holes once, after both layers have been handled.
void compact(std::vector<BddHandle>& vars) {
  vars.erase(std::remove_if(vars.begin(), vars.end(), [](const BddHandle& b) { return b.null(); }), vars.end());
}

bool is_state_bit(BddEnc* self, Node* bit) {
  return SymbTable_is_symbol_state_var(BaseEnc_get_symb_table(self), bit);
}

// Returns 0 for a name that is not encoded: one never seen, or one that forget_index has reset.
// This relies on DD index 0 never belonging to a model variable; BddEnc_force_order likewise keeps
// that index at level 0.
int dd_index_of(const BddEnc* self, Node* name) {
  const int* index = self->name2index.find(name);
  return index == nullptr ? 0 : *index;
}

// Gives back every token held for the layer. Releasing a token frees it, so the map entry must be
// erased with it; otherwise the destructor would release the same tokens again. A layer without an
// entry is left alone.
void release_layer_groups(BddEnc* self, SymbLayer* layer, bool log) {
  auto entry = self->layer2groups.find(layer);
  if (entry == self->layer2groups.end()) return;
  if (log && bdd_enc_verbose_above(self, 5))
    Logger_log(bdd_enc_logger(self), "BddEnc: removing dd groups associated with layer '%s'\n",
               SymbLayer_get_name(layer));
  BddEncNoReordering off(self);
  const DdBlocksFreedTogether together(BddEnc_get_dd_manager(self));
  for (GroupInfo* g : entry->second) VarsHandler_release_group(self->dd_vars_hndr, g);
  self->layer2groups.erase(entry);
}

// The index of a removed variable (or next variable) becomes a gap; the
// name, its cached encoding and its current/next links are forgotten.
void forget_index(BddEnc* self, Node* name, int index) {
  // The index joins the gap list, where bdd_enc_remove_gap can later find its level for new bits.
  bdd_enc_insert_gap(self, index);
  BddEncCache_remove_var(self->cache, name);
  self->index2name[index] = nullptr;
  self->current2next[index] = 0;
  self->next2current[index] = 0;
  self->perms_stale = true;
  // The entry is set to 0 rather than erased; dd_index_of reads both as not encoded.
  self->name2index[name] = 0;
}

// cube := cube without the variables of indices, by one difference with
// their cube (built as conjoin_pending builds one): a layer of a thousand
// variables removed one difference at a time walked the whole cube each.
void remove_all_from_cube(BddEnc* self, AddHandle* cube, std::vector<int> indices) {
  // The list is taken by value because it is sorted below, while the caller still needs its own
  // copy in the original order for the arrays.
  if (cube->null() || indices.empty()) return;
  DDMgr* dd = self->dd;
  sort_deepest_first(dd, &indices);
  AddHandle vars(dd, add_true(dd));
  for (int index : indices) {
    AddHandle var(dd, add_new_var_with_index(dd, index));
    vars.reset(add_and(dd, vars.get(), var.get()));
  }
  *cube = AddHandle(dd, add_cube_diff(dd, cube->get(), vars.get()));
}

// Empties, for each index of the list, the first slot of the array that
// holds its BDD (as empty_slot does one at a time), in one pass.
void empty_slots(BddEnc* self, std::vector<BddHandle>& vars, const std::vector<int>& indices) {
  if (indices.empty()) return;
  // Each index leaves the set when its slot is found, so the scan can stop early. Slots are set to
  // null, not erased, so the array keeps its length until compact runs.
  std::unordered_set<int> open(indices.begin(), indices.end());
  for (BddHandle& slot : vars) {
    if (open.empty()) return;
    if (slot.null()) continue;
    auto it = open.find(bdd_get_index(self->dd, slot.get()));
    if (it == open.end()) continue;
    open.erase(it);
    slot.reset(nullptr);
  }
}

// Undoes the encoding of the layer's constants and boolean variables. The order matters: indices
// are gathered first, then cubes, caches and arrays are cleared with them, and only at the end are
// the names and indices forgotten, since every earlier step still needs them.
void remove_layer_symbols(BddEnc* self, SymbLayer* layer) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  Logger* logger = bdd_enc_logger(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  const bool log = bdd_enc_verbose_above(self, 4);
  for_each_symbol(layer, STT_CONSTANT, [&](Node* c) {
    if (!BddEncCache_is_constant_encoded(self->cache, c)) return;
    if (log) Logger_nlog(logger, printer, "BddEnc: removing constant %N\n", c);
    BddEncCache_remove_constant(self->cache, c);
  });
  // Collected first: removing cache entries must not disturb the walk.
  std::vector<Node*> vars;
  for_each_symbol(layer, STT_VAR, [&](Node* v) {
    // Only boolean variables, bits among them, own DD variables. A scalar variable has none
    // itself; its bits are removed with the layer that holds them.
    if (SymbTable_is_var_bool(st, v)) vars.push_back(v);
  });
  // The indices of each kind, taken out of the cubes and the arrays all at
  // once; then each name and index is forgotten in the variables' order.
  std::vector<int> state, next, input, frozen;
  std::vector<std::pair<Node*, int>> forgotten;
  NodeMgr* nodes = bdd_enc_nodes(self);
  for (Node* v : vars) {
    if (dd_index_of(self, v) == 0) continue;  // never encoded
    if (log)
      Logger_nlog(logger, printer, "BddEnc: removing variable %N (index = %d)\n", v,
                  dd_index_of(self, v));
    const int i = dd_index_of(self, v);
    forgotten.emplace_back(v, i);
    if (SymbTable_is_symbol_state_var(st, v)) {
      // A state variable owns two DD variables, registered under its own name and under its NEXT
      // node. Both are forgotten, and the counter drops by 2 because bdd_enc_add_state_var counts
      // the two separately.
      Node* n = NodeMgr_find_node(nodes, NEXT, v, nullptr);
      state.push_back(i);
      next.push_back(dd_index_of(self, n));
      forgotten.emplace_back(n, next.back());
      self->state_vars_num -= 2;
    } else if (SymbTable_is_symbol_input_var(st, v)) {
      input.push_back(i);
      self->input_vars_num -= 1;
    } else {
      frozen.push_back(i);
      self->frozen_vars_num -= 1;
    }
  }
  if (forgotten.empty()) return;
  // Indices still pending must enter the cubes before the difference is taken. Otherwise a removed
  // index could remain in a pending list and be added to a cube later, when it no longer stands
  // for this variable.
  bdd_enc_flush_pending_cubes(self);
  remove_all_from_cube(self, &self->state_vars_add, state);
  remove_all_from_cube(self, &self->next_state_vars_add, next);
  remove_all_from_cube(self, &self->input_vars_add, input);
  remove_all_from_cube(self, &self->frozen_vars_add, frozen);
  if (!state.empty()) bdd_enc_drop_state_caches(self);
  if (!input.empty()) bdd_enc_drop_input_caches(self);
  if (!frozen.empty()) bdd_enc_drop_frozen_caches(self);
  // The combined arrays hold current-state variables but not next-state ones, so the next indices
  // are left out of both lists. Frozen bits belong to both, inputs only to the list of all
  // variables.
  std::vector<int> state_frozen = state, all = state;
  state_frozen.insert(state_frozen.end(), frozen.begin(), frozen.end());
  all.insert(all.end(), input.begin(), input.end());
  all.insert(all.end(), frozen.begin(), frozen.end());
  empty_slots(self, self->state_vars, state);
  empty_slots(self, self->next_state_vars, next);
  empty_slots(self, self->input_vars, input);
  empty_slots(self, self->frozen_vars, frozen);
  empty_slots(self, self->state_frozen_vars, state_frozen);
  empty_slots(self, self->all_vars, all);
  for (auto [name, index] : forgotten) forget_index(self, name, index);
}

// The caller destroys the returned sequence; the symbols in it are not copied.
NodeSeq* layer_symbols(SymbLayer* layer) {
  NodeSeq* symbols = NodeSeq_create();
  for_each_symbol(layer, STT_ALL, [&](Node* s) { NodeSeq_append(symbols, s); });
  return symbols;
}

// The ordering groups' order of the bits of ALL: shared by commit and by
// BddEnc_force_order_from_groups. For every bit appended to `order`,
// on_bit(bit, group) is called (group -1 for an ungrouped bit).
template <class F>
void desired_order(const OrdGroups* groups, const NodeSeq* all, std::vector<Node*>& order, F&& on_bit) {
  // Marks the bits already put into the order. A bit can be reached both by the walk over ALL and
  // through its group, and a group can be visited again, yet each bit must be placed and reported
  // once.
  NodeAddressTable<bool> placed;
  placed.reserve(static_cast<size_t>(NodeSeq_get_length(all)));
  auto place = [&](Node* b) {
    bool& in = placed[b];
    if (in) return false;
    in = true;
    order.push_back(b);
    return true;
  };
  int cursor = 0;
  for_each_in(all, [&](Node* b) {
    // Example: if the first grouped bit met belongs to group 2, the bits of groups 0, 1 and 2 are
    // placed in that order and the cursor moves to 3. This lets the ordering groups decide the
    // order even when the walk meets their bits in another one.
    const int g = OrdGroups_get_var_group(groups, b);
    if (g < 0) {
      if (place(b)) on_bit(b, -1);
      return;
    }
    for (int k = cursor; k <= g; ++k) {
      // A group may name variables that are not in ALL, such as those of a layer not committed.
      // They are passed over here.
      for (Node* w : OrdGroups_get_vars_in_group(groups, k))
        if (NodeSeq_belongs_to(all, w) && place(w)) on_bit(w, k);
    }
    cursor = g + 1;
  });
}

// The caller destroys the returned sequence.
NodeSeq* seq_of(const std::vector<Node*>& nodes) {
  NodeSeq* seq = NodeSeq_create();
  for (Node* n : nodes) NodeSeq_append(seq, n);
  return seq;
}

void log_block(BddEnc* self, const char* kind_fmt, Node* bit, int index, int level) {
  Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), kind_fmt, bit, index, level);
}
}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void bdd_enc_flush_pending_cubes(BddEnc* self) {
  // Must run before the cubes are read or reduced: until then they lack the variables added since
  // the last flush. Each list is emptied as it is joined, so a second call does nothing.
  conjoin_pending(self, &self->input_vars_add, &self->pending_input_bits);
  conjoin_pending(self, &self->state_vars_add, &self->pending_state_bits);
  conjoin_pending(self, &self->next_state_vars_add, &self->pending_next_bits);
  conjoin_pending(self, &self->frozen_vars_add, &self->pending_frozen_bits);
}

bool bdd_enc_verbose_above(const BddEnc* self, int level) {
  return opt_verbose_level_above(self->environment(), level);
}

// Calls nest. Only the outermost one saves the manager's setting and turns reordering off; inner
// ones just count. From depth 0, two calls give depth 2, and only the second matching
// bdd_enc_reordering_on restores the setting.
void bdd_enc_reordering_off(BddEnc* self) {
  if (self->reordering_off_depth == 0) {
    int method = 0;
    self->saved_reorder_enabled = dd_reordering_status(self->dd, &method) != 0;
    self->saved_reorder_method = method;
    if (self->saved_reorder_enabled) dd_autodyn_disable(self->dd);
  }
  self->reordering_off_depth += 1;
}

// Must be paired with a call of bdd_enc_reordering_off. Reordering is enabled again only if it was
// on before the outermost call, and with the method saved there.
void bdd_enc_reordering_on(BddEnc* self) {
  self->reordering_off_depth -= 1;
  if (self->reordering_off_depth == 0 && self->saved_reorder_enabled)
    dd_autodyn_enable(self->dd, self->saved_reorder_method);
}

// Tells whether a symbol can be turned into bits. A variable is judged by its type alone: booleans
// and enumerations can, words only when word_unbooleanizable is false, other types cannot. Any
// other symbol is left to the expression check of the compiler.
bool bdd_enc_is_booleanizable(BddEnc* self, Node* symbol, bool word_unbooleanizable) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  if (!SymbTable_is_symbol_var(st, symbol))
    return Compile_is_expr_booleanizable(st, symbol, word_unbooleanizable, nullptr);
  switch (SymbType_get_tag(SymbTable_get_var_type(st, symbol))) {
    case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_ENUM: return true;
    case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD: return !word_unbooleanizable;
    default: return false;
  }
}

// The companion is the layer in which the boolean encoder keeps the bits for the named layer. The
// result is null when the table has no such layer, and callers test for that.
SymbLayer* bdd_enc_get_companion_layer(BddEnc* self, const char* layer_name) {
  const char* name = BoolEnc_scalar_layer_to_bool_layer(BoolEncClient_get_bool_enc(self), layer_name);
  return SymbTable_get_layer(BaseEnc_get_symb_table(self), name);
}

// Returns the committed layers that are not the companion of another committed one. Bits are
// reached through the scalar variables of the main layer, so listing the companion as well would
// bring them in twice. The caller destroys the sequence.
NodeSeq* bdd_enc_get_main_committed_layers(BddEnc* self) {
  NodeSeq* committed = BaseEnc_get_committed_layers(self);
  NodeSeq* companions = NodeSeq_create();
  // Companions are gathered in a pass of their own because a companion may stand before its main
  // layer in the committed sequence.
  for_each_in(committed, [&](Node* l) {
    SymbLayer* companion = bdd_enc_get_companion_layer(self, SymbLayer_get_name(as_layer(l)));
    if (companion != nullptr) NodeSeq_append(companions, as_node(companion));
  });
  NodeSeq* result = NodeSeq_create();
  for_each_in(committed, [&](Node* l) {
    if (!NodeSeq_belongs_to(companions, l)) NodeSeq_append(result, l);
  });
  NodeSeq_destroy(companions);
  return result;
}

namespace {

// The masks over all variables (every kind of variable is in them).
void drop_all_vars_masks(BddEnc* self) {
  // Adding or removing a variable of any kind changes these masks, so the drop functions for
  // state, input and frozen variables all end up here.
  self->all_vars_mask_add.reset(nullptr);
  self->all_vars_mask_bdd.reset(nullptr);
}

// The cube and the masks over state and frozen variables together.
void drop_state_frozen_caches(BddEnc* self) {
  self->state_frozen_vars_bdd.reset(nullptr);
  self->state_frozen_vars_mask_add.reset(nullptr);
  self->state_frozen_vars_mask_bdd.reset(nullptr);
  drop_all_vars_masks(self);
}

}  // namespace

// The diagrams dropped here are derived ones. The ADD cubes are not among them: those are kept up
// to date through the pending lists and by remove_all_from_cube.
void bdd_enc_drop_state_caches(BddEnc* self) {
  self->state_vars_bdd.reset(nullptr);
  self->next_state_vars_bdd.reset(nullptr);
  drop_state_frozen_caches(self);
}

void bdd_enc_drop_input_caches(BddEnc* self) {
  self->input_vars_bdd.reset(nullptr);
  self->input_vars_mask_add.reset(nullptr);
  self->input_vars_mask_bdd.reset(nullptr);
  drop_all_vars_masks(self);
}

void bdd_enc_drop_frozen_caches(BddEnc* self) {
  self->frozen_vars_bdd.reset(nullptr);
  drop_state_frozen_caches(self);
}

// ---------------------------------------------------------------------------
// Creation and destruction

BddEnc::BddEnc(SymbTable* symb_table, BoolEnc* bool_enc, VarsHandler* vars_handler,
               OrdGroups* groups)
    : BoolEncClient(symb_table, bool_enc) {
  type_checker = SymbTable_get_type_checker(symb_table);
  dd_vars_hndr = vars_handler;
  // The manager is taken from the variables handler, so that the levels the handler reserves and
  // the diagrams built here refer to the same one.
  dd = VarsHandler_get_dd_manager(vars_handler);
  cache = BddEncCache_create(symb_table, dd);
  // The encoder owns the groups from here on and the destructor destroys them. Null stands for no
  // ordering groups, and an empty set is made so that later code need not test for it.
  ord_groups = groups != nullptr ? groups : OrdGroups_create();
  level2index.reserve(kInitialTableSize);
  // Slots are null or 0 while no variable uses the index. The tables are filled to this size, not
  // merely reserved, because they are read and written by index.
  index2name.assign(kInitialTableSize, nullptr);
  current2next.assign(kInitialTableSize, 0);
  next2current.assign(kInitialTableSize, 0);
  for (auto* vars : {&input_vars, &state_vars, &next_state_vars, &frozen_vars,
                     &state_frozen_vars, &all_vars}) {
    vars->reserve(kInitialTableSize);
  }
  // True is the cube of no variables; conjoin_pending multiplies the real ones in later.
  for (AddHandle* cube : {&input_vars_add, &state_vars_add, &next_state_vars_add, &frozen_vars_add})
    *cube = AddHandle(dd, add_true(dd));
  // Reorderings made before this encoder existed must not count, or the first commit could skip a
  // forced order that it needs.
  BddEnc_reset_reordering_count(this);
}

// The base destructor runs after this body and tells each committed layer that it has left the
// encoding. The layers, the manager and the variables handler must therefore still exist when an
// encoder is destroyed.
BddEnc::~BddEnc() {
  BddEncCache_destroy(cache);
  OrdGroups_destroy(ord_groups);
  // The diagrams go before the variable groups are released.
  for (auto* vars : {&input_vars, &state_vars, &next_state_vars, &frozen_vars,
                     &state_frozen_vars, &all_vars}) {
    vars->clear();
  }
  for (AddHandle* a : {&input_vars_add, &state_vars_add, &next_state_vars_add, &frozen_vars_add, &input_vars_mask_add,
                       &state_frozen_vars_mask_add, &all_vars_mask_add}) {
    a->reset(nullptr);
  }
  for (BddHandle* b : {&input_vars_bdd, &state_vars_bdd, &next_state_vars_bdd, &frozen_vars_bdd, &state_frozen_vars_bdd,
                       &input_vars_mask_bdd, &state_frozen_vars_mask_bdd, &all_vars_mask_bdd}) {
    b->reset(nullptr);
  }
  {
    // Reordering stays off while the groups are given back, and the inner scope ends that state as
    // soon as the last token is released.
    BddEncNoReordering off(this);
    const DdBlocksFreedTogether together(BddEnc_get_dd_manager(this));
    for (auto& [layer, groups] : layer2groups) {
      if (bdd_enc_verbose_above(this, 5))
        Logger_log(bdd_enc_logger(this), "BddEnc: releasing dd groups associated with layer '%s'\n",
                   SymbLayer_get_name(layer));
      for (GroupInfo* g : groups) VarsHandler_release_group(dd_vars_hndr, g);
    }
    layer2groups.clear();
  }
  scanned_adds.clear();
}

void BddEnc::finalize(void* /*arg*/) { delete this; }

// Takes ownership of ord_groups, which may be null. The table, the boolean encoder and the handler
// stay with the caller and must outlive the encoder.
BddEnc* BddEnc_create(SymbTable* symb_table, BoolEnc* bool_enc, VarsHandler* dd_vars_hndr,
                      OrdGroups* ord_groups) {
  return new BddEnc(symb_table, bool_enc, dd_vars_hndr, ord_groups);
}

void BddEnc_destroy(BddEnc* self) { BaseEnc_destroy(self); }

// The functions called here run the BaseEnc version themselves by qualified name: first when
// committing, last when removing. A plain virtual call from them would come back here and recurse.
void BddEnc::commit_layer(const char* layer_name) { bdd_enc_commit_layer(this, layer_name); }
void BddEnc::remove_layer(const char* layer_name) { bdd_enc_remove_layer(this, layer_name); }

// ---------------------------------------------------------------------------
// Bits of layers

NodeSeq* bdd_enc_append_bool_vars_from_layers(BddEnc* self, NodeSeq* layers, bool* interleaved) {
  PellumEnv* env = self->environment();
  SymbTable* st = BaseEnc_get_symb_table(self);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self);
  // The masks fix which kind of variable comes first within each layer. The topological types use
  // a single mask, so variables keep the layer's own order whatever their kind.
  std::vector<unsigned> masks;
  bool bi = false;
  switch (get_vars_order_type(env)) {
    case VARS_ORD_INPUTS_BEFORE: masks = {STT_INPUT_VAR, STT_STATE_FROZEN_VAR}; break;
    case VARS_ORD_INPUTS_AFTER: masks = {STT_STATE_FROZEN_VAR, STT_INPUT_VAR}; break;
    case VARS_ORD_TOPOLOGICAL: masks = {STT_VAR}; break;
    case VARS_ORD_INPUTS_BEFORE_BI: masks = {STT_INPUT_VAR, STT_STATE_FROZEN_VAR}; bi = true; break;
    case VARS_ORD_INPUTS_AFTER_BI: masks = {STT_STATE_FROZEN_VAR, STT_INPUT_VAR}; bi = true; break;
    case VARS_ORD_TOPOLOGICAL_BI: masks = {STT_VAR}; bi = true; break;
    default:
      Utils_stop_invalid_code(kSource, __LINE__, "bdd_enc_append_bool_vars_from_layers");
  }
  if (interleaved != nullptr) *interleaved = false;
  const bool word_unbooleanizable = !get_bdd_encode_word_bits(env);
  NodeSeq* result = NodeSeq_create();
  // One set of markers serves all layers, so in an interleaved order the bits of a later layer are
  // merged among those of the earlier ones by bit number.
  EncBitMarkers markers;
  auto add = [&](Node* bit) {
    if (bi) {
      Enc_append_bit_to_sorted_list(st, result, bit, &markers);
    } else {
      NodeSeq_append(result, bit);
    }
  };
  // One pass over each layer's symbols sorts its variables by kind (a pass
  // per kind read every define of a circuit twice); the kinds are then taken
  // in order, each in the layer's order.
  // (a variable not of any kind before the last is of the last: only the
  // inputs and the state and frozen variables are ever tested)
  auto of_kind = [&](Node* v, unsigned mask) {
    assert((mask == STT_INPUT_VAR || mask == STT_STATE_FROZEN_VAR) && "of_kind: the last kind is not tested");
    return mask == STT_INPUT_VAR ? SymbTable_is_symbol_input_var(st, v) : SymbTable_is_symbol_state_frozen_var(st, v);
  };
  std::vector<std::vector<Node*>> by_kind(masks.size());
  for_each_in(layers, [&](Node* l) {
    SymbLayer* layer = as_layer(l);
    unsigned all = 0;
    for (unsigned mask : masks) all |= mask;
    for (std::vector<Node*>& kind : by_kind) kind.clear();
    for_each_symbol(layer, all, [&](Node* v) {
      // Finds the position of the variable's kind in masks. With inputs first, an input stops at 0
      // and anything else reaches 1 without a test; with a single mask k stays 0 and no test is
      // made.
      size_t k = 0;
      while (k + 1 < masks.size() && !of_kind(v, masks[k])) ++k;
      by_kind[k].push_back(v);
    });
    for (const std::vector<Node*>& kind : by_kind) {
      for (Node* v : kind) {
        if (SymbTable_is_var_bool(st, v)) {
          // A boolean variable is its own bit. A scalar one is replaced by its bits when it can be
          // turned into bits, and otherwise contributes nothing, for example a word when the
          // option to encode word bits is off.
          add(v);
        } else if (bdd_enc_is_booleanizable(self, v, word_unbooleanizable)) {
          NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, v);
          for_each_in(bits, add);
          NodeSeq_destroy(bits);
        }
      }
    }
  });
  // Reported only when several layers are involved: their bits may then be mixed in the order, and
  // the callers must dissolve the existing DD groups before forcing it.
  if (interleaved != nullptr && bi && NodeSeq_get_length(layers) > 1) *interleaved = true;
  return result;
}

// ---------------------------------------------------------------------------
// Committing

void bdd_enc_commit_layer(BddEnc* self, const char* layer_name) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  Logger* logger = bdd_enc_logger(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  if (bdd_enc_verbose_above(self, 3))
    Logger_log(logger, "BddEnc committing layer '%s'\n", layer_name);

  // The layer and its companion are recorded as committed before any bit is handled, because the
  // desired order further down is computed from the committed layers and must already include this
  // one.
  self->BaseEnc::commit_layer(layer_name);
  SymbLayer* layer = SymbTable_get_layer(st, layer_name);
  SymbLayer* companion = bdd_enc_get_companion_layer(self, layer_name);
  if (companion != nullptr) self->BaseEnc::commit_layer(SymbLayer_get_name(companion));

  // constants
  for (SymbLayer* l : {layer, companion}) {
    if (l == nullptr || SymbLayer_get_constants_num(l) == 0) continue;
    for_each_symbol(l, STT_CONSTANT, [&](Node* c) {
      if (bdd_enc_verbose_above(self, 4))
        Logger_nlog(logger, printer, "BddEnc: encoding constant %N\n", c);
      // The temporary handle keeps the leaf referenced until the cache call has returned.
      BddEncCache_new_constant(self->cache, c, AddHandle(self->dd, add_leaf(self->dd, c)).get());
    });
  }

  NodeSeq* single = NodeSeq_create_from_element(as_node(layer));
  // Holds the bits of this layer alone. Comparing them with the bits of every committed layer
  // later tells new bits from old ones.
  NodeSeq* fresh = bdd_enc_append_bool_vars_from_layers(self, single, nullptr);
  NodeSeq_destroy(single);
  // A layer without variables makes no block and moves no bit: the walk of
  // every committed layer's variables below would find nothing to do.
  if (NodeSeq_is_empty(fresh)) {
    NodeSeq_destroy(fresh);
    return;
  }
  // More bits than the diagrams can hold are refused before they are
  // ordered and laid out (that costs time in the number of bits).
  {
    size_t needed = 0;
    // A state bit needs two DD variables, for its current and its next value; other bits need one.
    // Ten state bits and three inputs count as 23.
    for_each_in(fresh, [&](Node* b) { needed += is_state_bit(self, b) ? 2 : 1; });
    if (static_cast<size_t>(dd_get_size(self->dd)) + needed > dd::kMaxVars) {
      NodeSeq_destroy(fresh);
      ErrorMgr_error_too_many_variables(errors_of(self->environment()));
    }
  }
  NodeSeq* layers = bdd_enc_get_main_committed_layers(self);
  bool interleaved = false;
  // When this layer is the only one committed, the bits of every committed
  // layer are its own: the walk over its symbols is not made twice.
  const bool only_layer =
      NodeSeq_get_length(layers) == 1 && NodeSeq_get_elem_at(layers, NodeSeq_get_first_iter(layers)) == as_node(layer);
  // When the layer stands alone, all is the same sequence as fresh, not a copy, which is why the
  // end of the function destroys it only in the other case.
  NodeSeq* all = only_layer ? fresh : bdd_enc_append_bool_vars_from_layers(self, layers, &interleaved);

  // Desired order and the blocks of new bits: each new bit is filed under
  // its block's number, and the blocks are then laid out by number, each
  // keeping its bits in the order they came.
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self);
  std::vector<Node*> order;
  const auto fresh_bits = static_cast<size_t>(NodeSeq_get_length(fresh));
  std::vector<Node*> bits;
  std::vector<size_t> bit_block;
  bits.reserve(fresh_bits);
  bit_block.reserve(fresh_bits);
  constexpr size_t kNoBlock = ~size_t{0};
  // Block number of each ordering group, unset until the first new bit of that group is met.
  std::vector<size_t> group_block(static_cast<size_t>(OrdGroups_get_size(self->ord_groups)), kNoBlock);
  size_t blocks = 0;
  int state = 0;  // 0 no new bit, 2 new bits after old ones, 1 an old bit after a new one
  size_t current = kNoBlock;
  Node* last_scalar = nullptr;
  desired_order(self->ord_groups, all, order, [&](Node* b, int group) {
    // An old bit met after a new one means the order cannot be had by placing the new bits alone.
    // Old, new, old takes state from 0 to 2 to 1, and 1 is final; old, new, new ends at 2 and
    // needs no reshuffle.
    if (!only_layer && !NodeSeq_belongs_to(fresh, b)) {
      if (state == 2) state = 1;
      return;
    }
    if (state == 0) state = 2;
    size_t block = kNoBlock;
    if (group < 0) {
      // Ungrouped bits share a block while they come from the same scalar variable; a boolean
      // variable always opens its own. Bits x.1, x.0 and then a boolean b get blocks 0, 0, 1,
      // while the interleaved x.1, y.1, x.0 get 0, 1, 2.
      Node* scalar = BoolEnc_is_var_bit(b) ? BoolEnc_get_scalar_var_from_bit(bool_enc, b) : nullptr;
      if (current == kNoBlock || scalar == nullptr || scalar != last_scalar) {
        current = blocks++;
        last_scalar = scalar;
      }
      block = current;
    } else {
      // Bits of one ordering group go to one block wherever they are met, so the group becomes one
      // DD block.
      size_t& of_group = group_block[static_cast<size_t>(group)];
      if (of_group == kNoBlock) of_group = blocks++;
      block = of_group;
    }
    bits.push_back(b);
    bit_block.push_back(block);
  });
  // Counting sort by block number. For the block list 0, 1, 0 the counts become starts 0, 2, 3, so
  // block 0 takes positions 0 and 1, and block 1 position 2. Bits of one block keep their order.
  std::vector<size_t> starts(blocks + 1, 0);
  for (size_t block : bit_block) ++starts[block + 1];
  for (size_t k = 1; k <= blocks; ++k) starts[k] += starts[k - 1];
  std::vector<Node*> laid_out(bits.size());
  // Next free position of each block. The last entry of starts is only an end mark and is left
  // out.
  std::vector<size_t> next(starts.begin(), starts.end() - 1);
  for (size_t i = 0; i < bits.size(); ++i) laid_out[next[bit_block[i]]++] = bits[i];

  // Create the blocks (the tables of the bits take their size at once: a
  // state bit is named twice, as itself and as its next form).
  BddEncCache_reserve_vars(self->cache, static_cast<unsigned>(2 * bits.size()));
  self->name2index.reserve(self->name2index.size() + 2 * bits.size());
  for (size_t k = 0; k < blocks; ++k) {
    const size_t first = starts[k];
    const size_t end = starts[k + 1];
    // The first bit sets the unit for the whole block: four state bits ask for 8 levels in units
    // of 2, four inputs for 4 levels in units of 1.
    const bool front_is_state = is_state_bit(self, laid_out[first]);
    const int unit = front_is_state ? 2 : 1;
    const int size = static_cast<int>(end - first) * unit;
    // Reordering must stay off from the reservation until the last bit is added, because the loop
    // steps through levels and turns each into an index; a move in between would hand the wrong
    // variables to the bits.
    BddEncNoReordering off(self);
    int level = bdd_enc_remove_gap(self, layer, size, unit);
    for (size_t i = first; i < end; ++i) {
      Node* bit = laid_out[i];
      if (i == first ? front_is_state : SymbTable_is_symbol_state_var(st, bit)) {
        // The next-state variable takes the level right below its current one, so the pair is
        // adjacent within the block.
        bdd_enc_add_state_var(self, bit, dd_get_index_at_level(self->dd, level),
                              dd_get_index_at_level(self->dd, level + 1));
        level += 2;
      } else if (SymbTable_is_symbol_input_var(st, bit)) {
        bdd_enc_add_input_var(self, bit, dd_get_index_at_level(self->dd, level));
        level += 1;
      } else {
        bdd_enc_add_frozen_var(self, bit, dd_get_index_at_level(self->dd, level));
        level += 1;
      }
    }
  }

  // Reached only when a new bit belongs before an old one. In every other case the blocks already
  // lie in the desired order relative to the old bits, and nothing is moved.
  if (state == 1) {
    VarsHandler_update_levels(self->dd_vars_hndr);
    // An interleaved order may place bits of other variables inside an existing block. The groups
    // are therefore given up before the order is forced, whether or not the reshuffle then takes
    // place.
    if (interleaved) bdd_enc_dissolve_dd_groups(self);
    // Any reordering since the encoder was created makes the current order worth more than the
    // computed one, so the reshuffle is skipped and the new bits stay where their blocks were
    // made.
    if (BddEnc_get_reordering_count(self) == 0) {
      if (bdd_enc_verbose_above(self, 4))
        Logger_log(logger, "BddEnc: Reshuffling layer '%s'...\n", layer_name);
      NodeSeq* wanted = seq_of(order);
      BddEnc_force_order(self, wanted);
      NodeSeq_destroy(wanted);
    } else if (bdd_enc_verbose_above(self, 0)) {
      Logger_log(logger, "BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n");
    }
    // Read again because the forced order may have moved the groups.
    VarsHandler_update_levels(self->dd_vars_hndr);
    if (interleaved) {
      BddEncNoReordering off(self);
      // The dissolved groups also held each state bit beside its next form. A block of two levels
      // per state bit brings that back, so later reorderings move the pair together. It is filed
      // under the layer that holds the bit and is released with it.
      for (Node* b : order) {
        if (node_get_type(b) == NEXT || !is_state_bit(self, b)) continue;
        const int level = dd_get_level_at_index(self->dd, dd_index_of(self, b));
        bdd_enc_create_block(self, SymbTable_get_symbol_layer(st, b), level, 2, 2, false);
      }
    }
  }
  NodeSeq_destroy(fresh);
  if (!only_layer) NodeSeq_destroy(all);
  NodeSeq_destroy(layers);
}

// ---------------------------------------------------------------------------
// DD variables of one bit

void bdd_enc_add_state_var(BddEnc* self, Node* var, int c, int n) {
  const bool log = bdd_enc_verbose_above(self, 4);
  if (log)
    log_block(self, "BddEnc: creating state variable %N\n  BDD variable index %d, level %d\n", var,
              c, dd_get_level_at_index(self->dd, c));
  // Both indices must fit before the tables below are written.
  ensure_index(self, std::max(c, n));
  AddHandle curr_add(self->dd, add_new_var_with_index(self->dd, c));
  BddEncCache_new_var(self->cache, var, curr_add.get());
  BddHandle curr_bdd(self->dd, bdd_new_var_with_index(self->dd, c));
  // The same BDD is entered in three arrays. Removal has to clear all three, which is why
  // remove_layer_symbols builds its combined index lists.
  self->state_vars.push_back(curr_bdd);
  self->state_frozen_vars.push_back(curr_bdd);
  self->all_vars.push_back(std::move(curr_bdd));
  self->index2name[c] = var;
  self->name2index[var] = c;
  self->state_vars_num += 1;

  if (log)
    Logger_log(bdd_enc_logger(self), "  BDD next state variable index %d, level %d\n", n,
               dd_get_level_at_index(self->dd, n));
  Node* next = NodeMgr_find_node(bdd_enc_nodes(self), NEXT, var, nullptr);
  AddHandle next_add(self->dd, add_new_var_with_index(self->dd, n));
  BddEncCache_new_var(self->cache, next, next_add.get());
  // The next-state variable goes only into its own array, not into the one of all variables.
  self->next_state_vars.emplace_back(self->dd, bdd_new_var_with_index(self->dd, n));
  self->index2name[n] = next;
  self->name2index[next] = n;
  self->state_vars_num += 1;

  bdd_enc_drop_state_caches(self);
  // The indices are only noted here. Multiplying them into the cubes one at a time would walk the
  // growing cube for every bit; bdd_enc_flush_pending_cubes joins them together.
  self->pending_state_bits.push_back(c);
  self->pending_next_bits.push_back(n);
  curr_add.reset(nullptr);
  next_add.reset(nullptr);
  // Each map leaves a variable already on its target side unchanged. With c = 5 and n = 6,
  // current2next sends both 5 and 6 to 6, and next2current sends both to 5.
  self->current2next[c] = n;
  self->current2next[n] = n;
  self->next2current[n] = c;
  self->next2current[c] = c;
  self->perms_stale = true;
}

// A frozen variable has a single DD variable that serves as its own next form, so both maps send
// the index to itself. It enters the frozen, the state-and-frozen and the all-variables arrays.
void bdd_enc_add_frozen_var(BddEnc* self, Node* var, int i) {
  if (bdd_enc_verbose_above(self, 4))
    log_block(self, "BddEnc: creating frozen variable %N\n  BDD variable index %d, level %d\n",
              var, i, dd_get_level_at_index(self->dd, i));
  ensure_index(self, i);
  BddEncCache_new_var(self->cache, var, AddHandle(self->dd, add_new_var_with_index(self->dd, i)).get());
  bdd_enc_drop_frozen_caches(self);
  self->pending_frozen_bits.push_back(i);
  BddHandle b(self->dd, bdd_new_var_with_index(self->dd, i));
  self->frozen_vars.push_back(b);
  self->state_frozen_vars.push_back(b);
  self->all_vars.push_back(std::move(b));
  self->index2name[i] = var;
  self->name2index[var] = i;
  self->current2next[i] = i;
  self->next2current[i] = i;
  self->perms_stale = true;
  self->frozen_vars_num += 1;
}

// Like a frozen variable, an input has one DD variable mapped to itself, but it enters only the
// input and the all-variables arrays and drops only the caches that depend on inputs.
void bdd_enc_add_input_var(BddEnc* self, Node* var, int i) {
  if (bdd_enc_verbose_above(self, 4))
    log_block(self, "BddEnc: creating input variable %N\n  BDD input variable index %d, level %d\n",
              var, i, dd_get_level_at_index(self->dd, i));
  ensure_index(self, i);
  BddEncCache_new_var(self->cache, var, AddHandle(self->dd, add_new_var_with_index(self->dd, i)).get());
  bdd_enc_drop_input_caches(self);
  self->pending_input_bits.push_back(i);
  self->input_vars_num += 1;
  BddHandle b(self->dd, bdd_new_var_with_index(self->dd, i));
  self->input_vars.push_back(b);
  self->all_vars.push_back(std::move(b));
  self->current2next[i] = i;
  self->next2current[i] = i;
  self->perms_stale = true;
  self->index2name[i] = var;
  self->name2index[var] = i;
}

// ---------------------------------------------------------------------------
// Gaps and blocks

int bdd_enc_remove_gap(BddEnc* self, SymbLayer* layer, int size, int unit) {
  DDMgr* dd = self->dd;
  // Collects free levels, not indices. Gaps are ranges of indices, and after a reordering
  // neighbouring indices may sit far apart.
  std::vector<int> candidates;
  bool done = false;
  for (const BddEncGap& gap : self->gaps) {
    if (done) break;
    int j = 0;
    while (j < gap.size && !done) {
      // Cuts the gap into runs whose levels are consecutive too. Indices 10 to 13 at levels 20,
      // 21, 30, 31 give the runs 20 to 21 and 30 to 31.
      const int start = dd_get_level_at_index(dd, gap.first + j);
      int length = 1;
      while (j + length < gap.size &&
             dd_get_level_at_index(dd, gap.first + j + length) == start + length) {
        ++length;
      }
      // A run shorter than one unit cannot hold even one bit, and the handler must be able to make
      // a group there. A request for a single unit is satisfied by the first such run, so the
      // search stops.
      if (length >= unit && VarsHandler_can_group(self->dd_vars_hndr, start, length, unit)) {
        for (int k = 0; k < length; ++k) candidates.push_back(start + k);
        if (size == unit) done = true;
      }
      j += length;
    }
  }
  // Sorting joins runs from different gaps that happen to be neighbours in the order.
  std::sort(candidates.begin(), candidates.end());
  int best_start = -1;
  int best_length = 0;
  for (size_t i = 0; i < candidates.size();) {
    size_t j = i + 1;
    while (j < candidates.size() && candidates[j] == candidates[j - 1] + 1) ++j;
    const int length = static_cast<int>(j - i);
    // Best fit: the shortest run that is long enough, and among equals the one at the lowest
    // level. With runs of 6 and 4 levels, a request for 4 takes the second and leaves the longer
    // one whole.
    if (length >= size && (best_start < 0 || length < best_length)) {
      best_start = candidates[i];
      best_length = length;
    }
    i = j;
  }

  // Without a suitable run the block is asked for just below the deepest level used so far.
  int level = self->max_used_level + 1;
  if (best_start >= 0) {
    level = best_start;
    if (bdd_enc_verbose_above(self, 4))
      Logger_log(bdd_enc_logger(self),
                 "BddEnc: removing gaps for reusing of %u variables from level %d, index %d\n",
                 static_cast<unsigned>(size), level, dd_get_index_at_level(dd, level));
    // Takes the chosen levels out of the gap list one unit at a time, since they may come from
    // several gaps.
    for (int d = 0; d < size; d += unit) {
      const int i = dd_get_index_at_level(dd, level + d);
      auto gap = std::find_if(self->gaps.begin(), self->gaps.end(), [&](const BddEncGap& g) {
        return g.first <= i && i < g.first + g.size;
      });
      if (gap == self->gaps.end())
        ErrorMgr_internal_error(bdd_enc_errors(self), "bdd_enc_remove_gap: gap index=%d size=%d not found",
                                i, unit);
      const int end = gap->first + gap->size;  // one past the gap
      // Four cases: the unit is the whole gap, its start, its end or its middle. From the gap 10
      // to 15 with unit 2, index 10 leaves 12 to 15, index 14 leaves 10 to 13, and index 12 leaves
      // 10 to 11 and 14 to 15.
      if (gap->first == i && gap->size == unit) {
        self->gaps.erase(gap);
      } else if (gap->first == i) {
        gap->first += unit;
        gap->size -= unit;
      } else if (i + unit == end) {
        gap->size -= unit;
      } else {
        const BddEncGap after{i + unit, end - (i + unit)};
        gap->size = i - gap->first;
        // The right part goes directly behind the left one, which keeps the list sorted by first
        // index as bdd_enc_insert_gap requires. Inserting invalidates gap, so its size is changed
        // before.
        self->gaps.insert(gap + 1, after);
      }
    }
  }
  // The handler may grant another level than the one asked for. The granted one is returned and
  // used for the maximum, so callers must continue from the result.
  level = bdd_enc_create_block(self, layer, level, size, unit, true);
  self->max_used_level = std::max(self->max_used_level, level + size - 1);
  return level;
}

// Reserves a range and files its token under the layer, so that removing the layer or destroying
// the encoder gives it back. Returns the level actually obtained, which can differ from the one
// requested.
int bdd_enc_create_block(BddEnc* self, SymbLayer* layer, int level, int size, int unit,
                         bool shared) {
  int obtained = level;
  GroupInfo* group =
      VarsHandler_reserve_group(self->dd_vars_hndr, level, size, unit, shared, &obtained);
  std::vector<GroupInfo*>& groups = self->layer2groups[layer];
  if (groups.capacity() == 0) groups.reserve(1);
  groups.push_back(group);
  if (bdd_enc_verbose_above(self, 4))
    Logger_log(bdd_enc_logger(self),
               "BddEnc: created a (%s) block of %u variables: Asked from level %d, obtained from "
               "level %d to level %u\n",
               shared ? "shared" : "not shared", static_cast<unsigned>(size), level, obtained,
               static_cast<unsigned>(obtained + size - 1));
  return obtained;
}

// Returns one index to the list, which is sorted by first index. With the gap 10 to 11, index 12
// extends it to 10 to 12, index 9 extends it to 9 to 11, and index 20 makes a new gap behind it.
// The index must not be in a gap already.
void bdd_enc_insert_gap(BddEnc* self, int index) {
  auto pos = std::find_if(self->gaps.begin(), self->gaps.end(),
                          [&](const BddEncGap& g) { return g.first > index; });
  if (pos != self->gaps.begin()) {
    auto prev = pos - 1;
    if (index == prev->first + prev->size) {
      prev->size += 1;
      return;
    }
  }
  if (pos != self->gaps.end() && index + 1 == pos->first) {
    pos->first = index;
    pos->size += 1;
    return;
  }
  self->gaps.insert(pos, BddEncGap{index, 1});
}

// Unlike release_layer_groups, this removes the groups even when they have other users, because an
// interleaved order cannot respect them. Dissolving frees the tokens, so the layer's entry is
// erased at once.
void bdd_enc_dissolve_dd_groups(BddEnc* self) {
  BddEncNoReordering off(self);
  for_each_in(BaseEnc_get_committed_layers(self), [&](Node* l) {
    SymbLayer* layer = as_layer(l);
    auto entry = self->layer2groups.find(layer);
    if (entry == self->layer2groups.end()) return;
    if (bdd_enc_verbose_above(self, 5))
      Logger_log(bdd_enc_logger(self), "BddEnc: dissolving dd groups associated with layer '%s'\n",
                 SymbLayer_get_name(layer));
    VarsHandler_dissolve_groups(self->dd_vars_hndr, entry->second);
    self->layer2groups.erase(entry);
  });
}

// ---------------------------------------------------------------------------
// Removing

void bdd_enc_remove_layer(BddEnc* self, const char* layer_name) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  Logger* logger = bdd_enc_logger(self);
  SymbLayer* layer = SymbTable_get_layer(st, layer_name);
  SymbLayer* companion = bdd_enc_get_companion_layer(self, layer_name);
  // An unknown layer name is a caller's error and stops the program, unlike BaseEnc::remove_layer,
  // which ignores it.
  if (layer == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "bdd_enc_remove_layer");
  const bool log = bdd_enc_verbose_above(self, 4);
  if (log) Logger_inc_indent_size(logger);
  // The companion's groups go too: they hold the levels of the bits removed
  // here, which later commits must be able to reuse.
  release_layer_groups(self, layer, true);
  if (companion != nullptr) release_layer_groups(self, companion, true);
  remove_layer_symbols(self, layer);
  if (companion != nullptr) remove_layer_symbols(self, companion);
  // Remembered evaluations that mention a symbol of either layer are dropped too. The symbol lists
  // are read from the layers, so this has to come before the base class lets go of them.
  for (SymbLayer* l : {layer, companion}) {
    if (l == nullptr) continue;
    NodeSeq* symbols = layer_symbols(l);
    BddEncCache_clean_evaluation_about(self->cache, symbols);
    NodeSeq_destroy(symbols);
  }
  if (log) Logger_dec_indent_size(logger);
  // The slots of both layers have been emptied by now, so one pass per array closes all the holes.
  for (auto* vars : {&self->input_vars, &self->state_vars, &self->next_state_vars,
                     &self->frozen_vars, &self->state_frozen_vars, &self->all_vars}) {
    compact(*vars);
  }
  // The companion name is copied: removing the layer may free it.
  const std::string companion_name =
      companion != nullptr ? SymbLayer_get_name(companion) : std::string();
  // The base removal comes last because every step above still reads the layer, its symbols or its
  // companion.
  self->BaseEnc::remove_layer(layer_name);
  if (companion != nullptr) self->BaseEnc::remove_layer(companion_name.c_str());
}

// ---------------------------------------------------------------------------
// Order

void BddEnc_force_order(BddEnc* self, NodeSeq* order) {
  DDMgr* dd = self->dd;
  Logger* logger = bdd_enc_logger(self);
  const int count = dd_get_size(dd);
  // Column width for the log, the number of digits of count: 250 gives 3.
  const int width = count > 0 ? static_cast<int>(std::log10(count)) + 1 : 1;
  const bool log = bdd_enc_verbose_above(self, 5);
  if (log) {
    Logger_log(logger, "BddEnc:        Index: \t");
    for (int i = 0; i < count; ++i) Logger_log(logger, "%*d ", width, i);
    Logger_log(logger, "\nBddEnc: Before Level: \t");
    for (int i = 0; i < count; ++i) Logger_log(logger, "%*d ", width, dd_get_level_at_index(dd, i));
    Logger_log(logger, "\n");
  }
  if (count == 0) return;
  NodeMgr* nodes = bdd_enc_nodes(self);
  // Filled as a list of indices by level, and it must end up naming every index exactly once,
  // which is what the manager needs to set an order.
  std::vector<int>& perm = self->level2index;
  perm.assign(count, 0);
  std::vector<bool> placed(count, false);
  int pos = 0;
  auto place = [&](int index) {
    // An index outside the manager or already placed would break the
    // permutation.
    if (index <= 0 || index >= count || placed[index]) return;
    placed[index] = true;
    perm[pos++] = index;
  };
  // Index 0 is pinned to level 0. It stands for no model variable, and dd_index_of returns it for
  // names that are not encoded, which place then ignores.
  perm[pos++] = 0;
  placed[0] = true;
  for_each_in(order, [&](Node* e) {
    const int index = dd_index_of(self, e);
    place(index);
    if (node_get_type(e) == NEXT || !is_state_bit(self, e)) return;
    // The next-state variable follows its current one directly, unless the requested order names
    // the next form itself and so decides its place.
    if (NodeSeq_belongs_to(order, NodeMgr_find_node(nodes, NEXT, e, nullptr))) return;
    place(self->current2next[index]);
  });
  // Indices the order does not mention, including freed ones, come last by index. With 6 variables
  // and an order naming only a state bit at index 3 with next index 4, the result is 0, 3, 4, 1,
  // 2, 5.
  for (int i = 1; i < count; ++i) {
    if (!placed[i]) perm[pos++] = i;
  }
  // The manager is asked to change the order only if some index is not yet at its wanted level.
  bool moved = false;
  for (int level = 0; level < count && !moved; ++level) {
    moved = dd_get_level_at_index(dd, perm[level]) != level;
  }
  if (moved) dd_set_order(dd, perm.data());
  if (!log) return;
  if (!moved) {
    Logger_log(logger, "(No reordering was needed)\n");
    return;
  }
  Logger_log(logger, "BddEnc:   Lev2Index:  \t");
  for (int i = 0; i < count; ++i) Logger_log(logger, "%*d ", width, perm[i]);
  Logger_log(logger, "\n");
  // The inverse of perm, giving the wanted level of each index so that the log lines can be read
  // column by column.
  std::vector<int> requested(count, 0);
  for (int level = 0; level < count; ++level) requested[perm[level]] = level;
  Logger_log(logger, "BddEnc:    Req Level: \t");
  for (int i = 0; i < count; ++i) Logger_log(logger, "%*d ", width, requested[i]);
  Logger_log(logger, "\n");
  Logger_log(logger, "BddEnc:  After Level: \t");
  for (int i = 0; i < count; ++i) Logger_log(logger, "%*d ", width, dd_get_level_at_index(dd, i));
  Logger_log(logger, "\n");
}

// Reorders the bits of every committed layer by the given groups and then makes each group a DD
// block. The groups are only read: the caller keeps them, and the encoder's own ordering groups
// stay as they are.
void BddEnc_force_order_from_groups(BddEnc* self, OrdGroups* groups) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  NodeSeq* layers = bdd_enc_get_main_committed_layers(self);
  bool interleaved = false;
  NodeSeq* all = bdd_enc_append_bool_vars_from_layers(self, layers, &interleaved);
  std::vector<Node*> wanted;
  std::vector<std::vector<Node*>> new_groups;
  std::unordered_map<int, size_t> made_for;
  // Collects the bits of each ordering group in the order they are placed; made_for gives the
  // position of a group in new_groups. Ungrouped bits take part in the order but get no block
  // here.
  desired_order(groups, all, wanted, [&](Node* b, int group) {
    if (group < 0) return;
    auto found = made_for.find(group);
    if (found == made_for.end()) {
      new_groups.emplace_back();
      found = made_for.emplace(group, new_groups.size() - 1).first;
    }
    new_groups[found->second].push_back(b);
  });
  if (interleaved) bdd_enc_dissolve_dd_groups(self);
  struct Record {
    SymbLayer* layer;
    int index;
    int size;
    int unit;
  };
  // Records keep the DD index of each group's first bit, not its level, because the levels change
  // when the order is forced. The level is looked up only afterwards.
  std::vector<Record> records;
  for (const std::vector<Node*>& g : new_groups) {
    Node* first = g.front();
    const int unit = is_state_bit(self, first) ? 2 : 1;
    records.push_back({SymbTable_get_symbol_layer(st, first), dd_index_of(self, first),
                       static_cast<int>(g.size()) * unit, unit});
  }
  if (bdd_enc_verbose_above(self, 4))
    Logger_log(bdd_enc_logger(self), "BddEnc: Reshuffling all layers....");
  NodeSeq* order = seq_of(wanted);
  BddEnc_force_order(self, order);
  if (bdd_enc_verbose_above(self, 1)) Logger_log(bdd_enc_logger(self), "done\n");
  // The handler must know where the existing groups lie after the forced order before new ranges
  // are reserved among them.
  VarsHandler_update_levels(self->dd_vars_hndr);
  {
    BddEncNoReordering off(self);
    for (const Record& r : records) {
      // Asked for as shared, so a group of the same range and unit that already exists is used
      // again instead of being in the way. The token is filed under the layer of the group's first
      // bit.
      bdd_enc_create_block(self, r.layer, dd_get_level_at_index(self->dd, r.index), r.size, r.unit,
                           true);
    }
  }
  NodeSeq_destroy(layers);
  NodeSeq_destroy(all);
  NodeSeq_destroy(order);
}

// Parser and groups live only for this call and are destroyed on leaving the scope, groups first.
// The stream is not closed here.
void BddEnc_force_order_from_file(BddEnc* self, FILE* orderfile) {
  OrderFileParser* parser = OrderFileParser_create(self->environment());
  ScopeExit destroy_parser([&] { OrderFileParser_destroy(parser); });
  OrderFileParser_parse(parser, orderfile);
  OrdGroups* groups =
      BoolEnc_create_ordering_groups(BoolEncClient_get_bool_enc(self), OrderFileParser_get_vars_list(parser));
  ScopeExit destroy_groups([&] { OrdGroups_destroy(groups); });
  BddEnc_force_order_from_groups(self, groups);
}

void BddEnc_reset_reordering_count(BddEnc* self) {
  self->reord_count_snapshot = dd_get_reorderings(self->dd);
}

// Counts reorderings since the snapshot: if the manager stood at 3 then and says 5 now, the result
// is 2. A commit forces an order only while this is 0.
int BddEnc_get_reordering_count(const BddEnc* self) {
  return dd_get_reorderings(self->dd) - self->reord_count_snapshot;
}

DDMgr* BddEnc_get_dd_manager(const BddEnc* self) { return self->dd; }
VarsHandler* BddEnc_get_dd_vars_handler(const BddEnc* self) { return self->dd_vars_hndr; }
OrdGroups* BddEnc_get_ordering_groups(const BddEnc* self) { return self->ord_groups; }

// The bound is the size of the table, not the number of variables, so an index inside it that has
// no variable gives null. An index outside is an internal error.
Node* BddEnc_get_var_name_from_dd_index(const BddEnc* self, int index) {
  if (index < 0 || index >= static_cast<int>(self->index2name.size()))
    ErrorMgr_internal_error(bdd_enc_errors(self),
                            "BddEnc_get_var_name_from_dd_index: index %d out of bounds", index);
  return self->index2name[index];
}

// Tests only that the index lies within the table, the range BddEnc_get_var_name_from_dd_index
// accepts. The slot may still hold null.
bool BddEnc_has_var_at_index(const BddEnc* self, int index) {
  return index >= 0 && index < static_cast<int>(self->index2name.size());
}

// Reads the index from the top node of the variable's ADD. A name that yields no diagram is an
// internal error, whereas dd_index_of quietly returns 0.
int BddEnc_get_var_index(BddEnc* self, Node* var) {
  AddHandle a(self->dd, bdd_enc_get_symbol_add(self, var, BDD_ENC_VARIABLE));
  if (a.null()) ErrorMgr_internal_error(bdd_enc_errors(self), "BddEnc_get_var_index: variable not encoded");
  const int index = add_get_index(self->dd, a.get());
  return index;
}
