// BE encoding: layout maintenance and time shifting.
//
// Committing a layer opens room for its variables in every block of the
// logical layout: existing blocks are moved to higher positions, last frame
// first and each block from its end, so nothing is overwritten before it is
// moved. Removing a layer releases the physical indices of its variables
// (reused first in, first out) and compacts the layout in one pass. Shifts
// to time frames are substitutions through the logical layout, memoised by
// (expression, four times).
#include "checker/core/enc/be/BeEnc.h"

#include <algorithm>
#include <climits>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/error_stops.h"

namespace {
const char kSource[] = "core/enc/be/BeEnc";
// Target for variables that may not occur in an expression being shifted. It lies far beyond any
// real position.
const int kForbidden = INT_MAX;

}  // namespace

// The four times take part in the hash because the same expression is typically shifted to many
// frames. Collisions only cost time, since the map still compares whole keys.
size_t BeEnc::ShiftKeyHash::operator()(const ShiftKey& k) const {
  size_t h = reinterpret_cast<size_t>(k.expr);
  for (int t : {k.curr, k.frozen, k.input, k.next}) h = (h << 2) ^ static_cast<size_t>(t);
  return h << 2;
}

// The manager starts with no room for variables; reserve() enlarges it as layers and frames
// arrive.
BeEnc::BeEnc(SymbTable* symb_table, BoolEnc* bool_enc)
    : BoolEncClient(symb_table, bool_enc), mgr(Be_RbcManager_create(environment(), 0)) {}

// The memo holds expressions that belong to the manager, so it is emptied before the manager is
// deleted.
BeEnc::~BeEnc() {
  if (opt_verbose_level_above(environment(), 4))
    Logger_log(logger_of(environment()), "BeEnc: Cleaning up the shifting memoizing cache.\n");
  shift_memo.clear();
  Be_RbcManager_delete(mgr);
}

// The object deletes itself, so it must come from new, as in BeEnc_create, and must not be touched
// afterwards.
void BeEnc::finalize(void* /*arg*/) { delete this; }

// Shifted expressions depend on where variables sit in the layout, so each change of layers ends
// with this call.
void BeEnc::clean_memo() {
  if (opt_verbose_level_above(environment(), 4))
    Logger_log(logger_of(environment()), "BeEnc: Cleaning up the shifting memoizing cache.\n");
  shift_memo.clear();
}

// Makes room for c more positions before any of them is written. Released physical indices are
// used first: with max_phy 9, c 5 and two free indices, three new ones up to 12 are needed, hence
// a capacity of 9 + 5 - 2 + 1 = 13.
void BeEnc::reserve(int c) {
  int phys = max_phy + c - static_cast<int>(free_phy.size()) + 1;
  if (phy_cap < phys) {
    // A running mean of the request sizes serves as slack, so that a series of small requests does
    // not resize the tables each time. A mean of 4 and a request of 10 give 7 spare entries.
    reserve_avg = (c + reserve_avg) / 2;
    phys += reserve_avg;
    BeMgr_reserve(mgr, phys);
    phy2log.resize(phys, -1);
    phy_cap = phys;
  }
  // The logical layout is kept dense and has no free list, so all c positions count here.
  int logical = total_size() + c;
  if (log_cap < logical) {
    reserve_avg = (c + reserve_avg) / 2;
    logical += reserve_avg;
    log2phy.resize(logical, -1);
    log_cap = logical;
  }
}

// Gives position pos a physical index and records both directions of the mapping. Untimed
// variables pass a name; the copies in time frames pass null and can be found only by position.
void BeEnc::create_var(int pos, Node* name) {
  int phy;
  if (!free_phy.empty()) {
    // The oldest released index goes first; a new one is opened only when the queue is empty.
    phy = free_phy.front();
    free_phy.pop_front();
  } else {
    phy = ++max_phy;
  }
  if (phy >= static_cast<int>(phy2log.size())) {  // defensive: keep the table in step
    phy2log.resize(phy + 1, -1);
    BeMgr_reserve(mgr, phy + 1);
    phy_cap = phy + 1;
  }
  be_ptr var = BeMgr_index_to_var(mgr, phy);
  PellumEnv* env = environment();
  if (opt_verbose_level_above(env, 4)) {
    if (name != nullptr)
      Logger_nlog(logger_of(env), printer_of(env),
                  "BeEnc: creating untimed variable '%N' at log index %d, phy index %d\n", name,
                  pos, phy);
    else
      Logger_log(logger_of(env), "BeEnc: creating timed variable at log index %d, phy index %d\n",
                 pos, phy);
  }
  log2phy[pos] = phy;
  phy2log[phy] = pos;
  if (name != nullptr) {
    name_to_var[name] = var;
    // The name table covers the untimed positions, hence the range check.
    if (pos < static_cast<int>(index_to_name.size())) index_to_name[pos] = name;
  }
}

// Moves entries of the layout together with their reverse mapping and names. The physical indices
// stay the same, so existing expressions remain valid. The old entries are not cleared; the caller
// overwrites them.
void BeEnc::move_block(int count, int from, int to) {
  if (count == 0) return;
  if (opt_verbose_level_above(environment(), 5))
    Logger_log(logger_of(environment()),
               "BeEnc: moving a log block of %d indices from %d to %d\n", count, from, to);
  const int names = static_cast<int>(index_to_name.size());
  auto copy = [&](int a, int b) {
    log2phy[b] = log2phy[a];
    // For a frozen variable several positions share one physical index, and the position copied
    // last wins. A move onto itself is therefore not useless: it renews this entry.
    if (log2phy[a] >= 0) phy2log[log2phy[a]] = b;
    if (a < names && b < names) index_to_name[b] = index_to_name[a];
  };
  if (to > from) {
    // Ranges may overlap, so the direction matters. Moving 3 entries from 2 to 3 copies 4 to 5, 3
    // to 4, then 2 to 3; starting at 2 would overwrite entry 3 before it was read.
    for (int i = count - 1; i >= 0; --i) copy(from + i, to + i);
  } else {
    for (int i = 0; i < count; ++i) copy(from + i, to + i);
  }
}

// Encodes the boolean variables of the layer and then those of its boolean companion layer, if
// there is one. The second call sees the sizes left by the first.
void BeEnc::commit_layer(const char* layer_name) {
  BaseEnc::commit_layer(layer_name);
  SymbTable* st = symb_table();
  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc(), layer_name);
  SymbLayer* bool_layer = SymbTable_get_layer(st, bool_name);
  if (bool_layer != nullptr) BaseEnc::commit_layer(bool_name);
  commit_one(SymbTable_get_layer(st, layer_name));
  if (bool_layer != nullptr) commit_one(bool_layer);
  clean_memo();
}

// Positions run as current state, frozen, input, next state, then one block of state, frozen,
// input per time frame. New variables go at the end of their own kind in each block, so old ones
// keep their relative order.
void BeEnc::commit_one(SymbLayer* layer) {
  PellumEnv* env = environment();
  Logger* logger = logger_of(env);
  const bool log3 = opt_verbose_level_above(env, 2);
  if (log3) {
    Logger_log(logger, "BeEnc: encoding layer %s\n", SymbLayer_get_name(layer));
    Logger_inc_indent_size(logger);
  }
  const int new_i = SymbLayer_get_bool_input_vars_num(layer);
  const int new_s = SymbLayer_get_bool_state_vars_num(layer);
  const int new_f = SymbLayer_get_bool_frozen_vars_num(layer);
  const int S = state_num, F = frozen_num, I = input_num, T = max_time;
  const int S2 = S + new_s, F2 = F + new_f, I2 = I + new_i;
  const int B = S + F + I, B2 = S2 + F2 + I2;
  // The start of frame t under the new sizes, while base() still answers for the old ones.
  auto base2 = [&](int t) { return 2 * S2 + F2 + I2 + t * B2; };
  // An input or frozen variable takes one untimed position and T + 1 timed ones; a state variable
  // has a next copy as well. For T = 1, one new input and one new state variable need 3 + 4 = 7.
  // Frozen variables share one physical index, so for these the physical demand is lower.
  const int c = (new_f + new_i) * (T + 2) + (T + 3) * new_s;
  if (c > 0) {
    // Must precede the moves, which write beyond the old end of the layout.
    reserve(c);
    const int old_names = 2 * S + F + I;
    index_to_name.resize(2 * S2 + F2 + I2, nullptr);
    // After a removal the table can be longer than the old untimed part, so resizing alone does
    // not ensure that the tail is empty.
    std::fill(index_to_name.begin() + old_names, index_to_name.end(), nullptr);
    // Targets lie at or above their sources, so the work goes from the highest position down: last
    // frame first, and within it inputs, frozen, state.
    for (int t = T; t >= 0; --t) {
      move_block(I, base(t) + S + F, base2(t) + S2 + F2);
      move_block(F, base(t) + S, base2(t) + S2);
      move_block(S, base(t), base2(t));
    }
    move_block(S, B, B2);
    move_block(I, S + F, S2 + F2);
    // Comes last so that the reverse mapping of each frozen variable ends at its untimed position
    // and not at one of its timed copies. The current state block starts at 0 and does not move.
    move_block(F, S, S2);
  }
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto instantiate = [&](unsigned kind, const char* what, int count) {
    if (opt_verbose_level_above(env, 3)) {
      Logger_log(logger, "BeEnc: encoding %d %s variables...\n", count, what);
      Logger_inc_indent_size(logger);
    }
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, kind);
    SymbLayer_iter_set_filter(layer, &iter, SymbLayer_is_var_bool, nullptr);
    int i = 0;
    for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter), ++i) {
      Node* var = SymbLayer_iter_get_symbol(layer, &iter);
      if (kind == STT_INPUT_VAR) {
        const int u = S2 + F2 + I + i;
        create_var(u, var);
        for (int t = 0; t <= T; ++t) create_var(base2(t) + u, nullptr);
      } else if (kind == STT_STATE_VAR) {
        const int u = S + i;
        create_var(u, var);
        // The next copy is a variable with its own physical index, found by name under NEXT(var).
        create_var(B2 + u, NodeMgr_find_node(nodes, NEXT, var, nullptr));
        for (int t = 0; t <= T; ++t) create_var(base2(t) + u, nullptr);
      } else if (kind == STT_FROZEN_VAR) {
        const int u = S2 + F + i;
        create_var(u, var);
        // A frozen variable has the same value at all times, so its timed positions point to the
        // untimed index. The reverse mapping is left alone and keeps naming the untimed position.
        for (int t = 0; t <= T; ++t) log2phy[base2(t) + u] = log2phy[u];
      } else {
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                "be_enc_instantiate_var: undefined identifier");
      }
    }
    if (opt_verbose_level_above(env, 3)) Logger_dec_indent_size(logger);
  };
  instantiate(STT_INPUT_VAR, "input", new_i);
  instantiate(STT_STATE_VAR, "state", new_s);
  instantiate(STT_FROZEN_VAR, "frozen", new_f);
  // The counters change only now, since base() had to describe the old layout during the moves.
  state_num = S2;
  frozen_num = F2;
  input_num = I2;
  if (log3) Logger_dec_indent_size(logger);
}

// Forgets the name, if any, queues the physical index for reuse and leaves -1 as a gap. The layout
// has holes until remove_one() compacts it.
void BeEnc::release_pos(int pos) {
  PellumEnv* env = environment();
  const int phy = log2phy[pos];
  Node* name = nullptr;
  if (pos < static_cast<int>(index_to_name.size())) {
    name = index_to_name[pos];
    if (name != nullptr) name_to_var.erase(name);
    index_to_name[pos] = nullptr;
  }
  if (opt_verbose_level_above(env, 4)) {
    if (name != nullptr)
      Logger_nlog(logger_of(env), printer_of(env),
                  "BeEnc: removing untimed variable '%N' at log index %d, phy index %d\n", name,
                  pos, phy);
    else
      Logger_log(logger_of(env), "BeEnc: removing timed variable at log index %d, phy index %d\n",
                 pos, phy);
  }
  if (phy >= 0) {
    phy2log[phy] = -1;
    free_phy.push_back(phy);
  }
  log2phy[pos] = -1;
}

// Works in two passes. The first turns all positions of the removed variables into gaps while the
// offsets are still those of the old layout; the second closes the gaps and corrects the counters.
void BeEnc::remove_one(SymbLayer* layer) {
  PellumEnv* env = environment();
  Logger* logger = logger_of(env);
  const bool log4 = opt_verbose_level_above(env, 3);
  if (log4) {
    Logger_log(logger, "BeEnc: removing layer %s\n", SymbLayer_get_name(layer));
    Logger_inc_indent_size(logger);
  }
  const int S = state_num, F = frozen_num, B = frame_size(), T = max_time;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  SymbLayer_iter_set_filter(layer, &iter, SymbLayer_is_var_bool, nullptr);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    Node* var = SymbLayer_iter_get_symbol(layer, &iter);
    if (opt_verbose_level_above(env, 4))
      Logger_nlog(logger, printer_of(env), "Preparing to remove var '%N' ... \n", var);
    auto found = name_to_var.find(var);
    // A variable without an entry has no positions here, so there is nothing to release.
    if (found == name_to_var.end() || found->second == nullptr) continue;
    const int phy = BeMgr_var_to_index(mgr, found->second);
    const int pos = phy2log[phy];
    if (pos < 0) continue;
    release_pos(pos);
    // A state variable also occupies a position among the next copies, B places further on.
    if (pos < S) {
      release_pos(pos + B);
      for (int t = 0; t <= T; ++t) release_pos(base(t) + pos);
    } else if (pos < S + F) {
      // The timed positions hold the index that was just released. Releasing it again would queue
      // it several times, and it would later be given to different variables.
      for (int t = 0; t <= T; ++t) log2phy[base(t) + pos] = -1;
    } else if (pos < B) {
      for (int t = 0; t <= T; ++t) release_pos(base(t) + pos);
    }
  }
  // Compact the layout, closing the gaps in order.
  const int total = total_size();
  const int names = static_cast<int>(index_to_name.size());
  int removed_s = 0, removed_f = 0, removed_i = 0, removed = 0, next_free = 0;
  // Entries slide down to the next free place, which keeps their order and so the block structure.
  // With a gap at 1, entry 2 goes to 1 and entry 3 to 2.
  for (int q = 0; q < total; ++q) {
    const int phy = log2phy[q];
    if (phy == -1) {
      // Only the first B positions are counted by kind, so each variable counts once; gaps among
      // next and timed copies enter the total alone.
      if (q < S) ++removed_s;
      else if (q < S + F) ++removed_f;
      else if (q < B) ++removed_i;
      ++removed;
      continue;
    }
    if (next_free != q) {
      log2phy[next_free] = phy;
      if (q < names) {
        Node* name = index_to_name[q];
        // The old slot is cleared before the name is stored again, so no name appears at two
        // positions.
        index_to_name[q] = nullptr;
        if (next_free < names) index_to_name[next_free] = name;
      }
      // Timed copies of a frozen variable fail this test, because the reverse mapping names the
      // untimed position. They move without disturbing it.
      if (phy2log[phy] == q) phy2log[phy] = next_free;
    }
    ++next_free;
  }
  // What lies behind the compacted part is stale and must read as unused.
  for (int q = next_free; q < total; ++q) log2phy[q] = -1;
  state_num -= removed_s;
  frozen_num -= removed_f;
  input_num -= removed_i;
  if (opt_verbose_level_above(env, 5) && removed > 0)
    Logger_log(logger, "BeEnc: compacted the log block of %d untimed indices, %d total indices\n",
               removed_i + removed_f + 2 * removed_s, removed);
  if (log4) Logger_dec_indent_size(logger);
}

// The positions are released while both layers can still be iterated; only then does the base
// class drop them.
void BeEnc::remove_layer(const char* layer_name) {
  SymbTable* st = symb_table();
  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc(), layer_name);
  SymbLayer* layer = SymbTable_get_layer(st, layer_name);
  SymbLayer* bool_layer = SymbTable_get_layer(st, bool_name);
  if (layer != nullptr) {
    remove_one(layer);
    if (bool_layer != nullptr) remove_one(bool_layer);
  }
  BaseEnc::remove_layer(layer_name);
  if (bool_layer != nullptr) BaseEnc::remove_layer(bool_name);
  clean_memo();
}

// Appends frames up to time t. Frames are not taken away, so a time that is already covered
// changes nothing.
void BeEnc::extend_frames(int t) {
  if (t <= max_time) return;
  const int B = frame_size();
  reserve((t - max_time) * B);
  const int S = state_num, F = frozen_num;
  const int first = base(max_time + 1), last = base(t) + B;
  for (int q = first; q < last; ++q) {
    // The offset within the frame equals the untimed position of the same variable. An encoder
    // without variables has an empty range here, so the division by B is not reached.
    const int r = (q - base(0)) % B;
    if (r >= S && r < S + F) {
      log2phy[q] = log2phy[r];
    } else {
      create_var(q, nullptr);
    }
  }
  max_time = t;
}

// Builds a table from each logical position to its target and substitutes through it. A time of 0
// or more names a frame, which must exist already. Of the codes, -1 means next, -2 current, -3
// unchanged and -4 forbidden; frozen and input variables accept only the last two.
be_ptr BeEnc::shift_at_times(be_ptr e, int tc, int tf, int ti, int tn) {
  const ShiftKey key{e, tc, tf, ti, tn};
  auto hit = shift_memo.find(key);
  if (hit != shift_memo.end()) return hit->second;
  if (Be_is_constant(mgr, e)) return shift_memo[key] = e;
  const int S = state_num, F = frozen_num, B = frame_size(), U = untimed_size();
  // The buffer also covers the timed positions, which stay where they are,
  // so an expression that already holds timed variables is never read past
  // the end of the buffer.
  const int total = total_size();
  // The buffer is kept between calls and only grows.
  if (static_cast<int>(shift_buffer.size()) < total) shift_buffer.resize(total);
  for (int q = U; q < total; ++q) shift_buffer[q] = q;
  auto pick = [&](int q, int t, bool allow_untimed_next) {
    if (t >= 0) return q + base(t);
    if (t == -3) return q;
    if (t == -4) return kForbidden;
    // The next copy of a state variable lies exactly B positions after the current one.
    if (allow_untimed_next && t == -1) return q + B;
    if (allow_untimed_next && t == -2) return q;
    Utils_stop_invalid_code(kSource, __LINE__, "be_enc_shift_exp_at_times");
  };
  for (int q = 0; q < U; ++q) {
    if (q < S) {
      shift_buffer[q] = pick(q, tc, true);
    } else if (q < S + F) {
      shift_buffer[q] = pick(q, tf, false);
    } else if (q < B) {
      shift_buffer[q] = pick(q, ti, false);
    } else if (tn >= 0) {
      // Subtracting B gives the state offset. With S = 2, F = 1, I = 1, frames start at 6, 10, 14;
      // for tn = 2, position 5 goes to 5 + 14 - 4 = 15, the second state variable of frame 2.
      shift_buffer[q] = q + base(tn) - B;
    } else if (tn == -2) {
      shift_buffer[q] = q - B;
    } else if (tn == -1 || tn == -3) {
      shift_buffer[q] = q;
    } else if (tn == -4) {
      shift_buffer[q] = kForbidden;
    } else {
      Utils_stop_invalid_code(kSource, __LINE__, "be_enc_shift_exp_at_times");
    }
  }
  // The table speaks of logical positions while expressions hold physical indices, so the call
  // needs both mappings to translate on the way in and out.
  be_ptr res = Be_logical_subst_vars(mgr, e, shift_buffer.data(), log2phy.data(), phy2log.data());
  return shift_memo[key] = res;
}

BeEnc* BeEnc_create(SymbTable* symb_table, BoolEnc* bool_enc) {
  return new BeEnc(symb_table, bool_enc);
}

void BeEnc_destroy(BeEnc* self) { Object_destroy(self, nullptr); }

BeMgr* BeEnc_get_be_manager(const BeEnc* self) { return self->mgr; }
int BeEnc_get_state_vars_num(const BeEnc* self) { return self->state_num; }
int BeEnc_get_frozen_vars_num(const BeEnc* self) { return self->frozen_num; }
int BeEnc_get_input_vars_num(const BeEnc* self) { return self->input_num; }
// Counts each variable once; next and timed copies are not included.
int BeEnc_get_vars_num(const BeEnc* self) { return self->frame_size(); }
int BeEnc_get_max_time(const BeEnc* self) { return self->max_time; }

// Uses find, so an unknown name yields null and leaves no entry in the map.
be_ptr BeEnc_name_to_untimed(const BeEnc* self, const Node* name) {
  auto it = self->name_to_var.find(const_cast<Node*>(name));
  return it == self->name_to_var.end() ? nullptr : it->second;
}

int BeEnc_name_to_index(const BeEnc* self, const Node* name) {
  be_ptr var = BeEnc_name_to_untimed(self, name);
  return var == nullptr ? -1 : BeEnc_var_to_index(self, var);
}

// Indices in these functions are the physical ones of the manager. They survive changes of the
// layout, whereas logical positions do not.
be_ptr BeEnc_index_to_var(const BeEnc* self, int index) {
  return BeMgr_index_to_var(self->mgr, index);
}

int BeEnc_var_to_index(const BeEnc* self, be_ptr var) { return BeMgr_var_to_index(self->mgr, var); }

namespace {
// The logical position of a physical index, -1 when it has none.
int position(const BeEnc* self, int index) {
  if (index < 0 || index >= static_cast<int>(self->phy2log.size())) return -1;
  return self->phy2log[index];
}
}  // namespace

// Only untimed variables, next copies included, have a name; a timed index gives null.
Node* BeEnc_index_to_name(const BeEnc* self, int index) {
  const int p = position(self, index);
  if (p < 0 || p >= static_cast<int>(self->index_to_name.size())) return nullptr;
  return self->index_to_name[p];
}

Node* BeEnc_var_to_name(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_name(self, BeEnc_var_to_index(self, var));
}

// Current, frozen and input indices are returned unchanged, and next copies lead to their current
// variable. For timed ones the offset in the frame decides: with B = 4 and frames from 6, position
// 13 gives (13 - 6) % 4 = 3.
int BeEnc_index_to_untimed_index(const BeEnc* self, int index) {
  const int p = position(self, index);
  const int B = self->frame_size();
  if (p < 0) return -1;
  if (p < B) return index;
  if (p < B + self->state_num) return self->log2phy[p - B];
  return self->log2phy[(p - self->base(0)) % B];
}

be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_var(self, BeEnc_index_to_untimed_index(self, BeEnc_var_to_index(self, var)));
}

be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var) {
  const int p = position(self, BeEnc_var_to_index(self, var));
  // Only a current state variable has a next copy; a frozen, input, next or timed variable stops
  // the program.
  if (p < 0 || p >= self->state_num) Utils_stop_invalid_code(kSource, __LINE__, "BeEnc_var_curr_to_next");
  return BeEnc_index_to_var(self, self->log2phy[p + self->frame_size()]);
}

be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var) {
  const int p = position(self, BeEnc_var_to_index(self, var));
  const int B = self->frame_size();
  if (p < B || p >= B + self->state_num)
    Utils_stop_invalid_code(kSource, __LINE__, "BeEnc_var_next_to_curr");
  return BeEnc_index_to_var(self, self->log2phy[p - B]);
}

int BeEnc_index_to_time(const BeEnc* self, int index) {
  const int p = position(self, index);
  // Covers untimed indices as well as unknown ones, whose position is -1. A frozen variable also
  // ends here for every frame, since its single index sits in the untimed part.
  if (p < self->untimed_size()) return -1;
  return (p - self->untimed_size()) / self->frame_size();
}

bool BeEnc_is_index_untimed(const BeEnc* self, int index) {
  const int p = position(self, index);
  return p >= 0 && p < self->untimed_size();
}
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index) {
  const int p = position(self, index);
  return p >= 0 && p < self->frame_size();
}
bool BeEnc_is_index_untimed_curr_state(const BeEnc* self, int index) {
  const int p = position(self, index);
  return p >= 0 && p < self->state_num;
}
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index) {
  const int p = position(self, index);
  // No test for -1 is needed, because the lower bound is at least 0.
  return p >= self->state_num && p < self->state_num + self->frozen_num;
}
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index) {
  const int p = position(self, index);
  return p >= self->state_num + self->frozen_num && p < self->frame_size();
}
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index) {
  const int p = position(self, index);
  return p >= self->frame_size() && p < self->frame_size() + self->state_num;
}

namespace {
// The position of p within a frame (a next copy counts as its state), -1
// when the encoder is empty or p is invalid.
int frame_position(const BeEnc* self, int p) {
  const int B = self->frame_size();
  // An empty encoder has frames of size 0, and the remainder below would divide by zero.
  if (p < 0 || B == 0) return -1;
  if (p < B) return p;
  if (p < B + self->state_num) return p - B;
  return (p - self->base(0)) % B;
}

// The kind of an untimed position, or 0 if it is invalid or timed. The iteration functions below
// use the 0 as a limit.
int kind_of(const BeEnc* self, int p) {
  const int S = self->state_num, F = self->frozen_num, B = self->frame_size();
  if (p < 0) return 0;
  if (p < S) return BE_VAR_TYPE_CURR;
  if (p < S + F) return BE_VAR_TYPE_FROZEN;
  if (p < B) return BE_VAR_TYPE_INPUT;
  if (p < B + S) return BE_VAR_TYPE_NEXT;
  return 0;
}
}  // namespace

// Holds for next and timed copies too, unlike the untimed test for current state variables.
bool BeEnc_is_index_state_var(const BeEnc* self, int index) {
  const int r = frame_position(self, position(self, index));
  return r >= 0 && r < self->state_num;
}

bool BeEnc_is_index_input_var(const BeEnc* self, int index) {
  const int r = frame_position(self, position(self, index));
  return r >= self->state_num + self->frozen_num && r < self->frame_size();
}

// Recognises just the -1 that ends an iteration; it does not check that the index is in use.
bool BeEnc_is_var_index_valid(const BeEnc* /*self*/, int index) { return index != -1; }

// Tries the requested kinds in the order of the layout. Empty kinds are skipped, as their start
// position belongs to the following block. The result is -1 when nothing matches.
int BeEnc_get_first_untimed_var_index(const BeEnc* self, int mask) {
  const int S = self->state_num, F = self->frozen_num, I = self->input_num, B = self->frame_size();
  const struct { int kind, start, size; } kinds[] = {
      {BE_VAR_TYPE_CURR, 0, S}, {BE_VAR_TYPE_FROZEN, S, F}, {BE_VAR_TYPE_INPUT, S + F, I},
      {BE_VAR_TYPE_NEXT, B, S}};
  for (const auto& k : kinds) {
    if ((mask & k.kind) != 0 && k.size > 0) return self->log2phy[k.start];
  }
  return -1;
}

// Together with the function above this forms a loop over the kinds in mask, which ends when -1 is
// returned.
int BeEnc_get_next_var_index(const BeEnc* self, int index, int mask) {
  return BeEnc_get_var_index_with_offset(self, index, 1, mask);
}

int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int mask) {
  if (index == -1) return -1;
  const int p = position(self, index);
  const int kind = kind_of(self, p);
  // Iteration is defined on untimed variables only; timed or unknown indices stop here.
  if (kind == 0) Utils_stop_invalid_code(kSource, __LINE__, "BeEnc_get_var_index_with_offset");
  if (kind_of(self, p + offset) == kind && (mask & kind) != 0) return self->log2phy[p + offset];
  // Clears the current kind and the lower ones from the mask. With kind 2 and mask 7, 7 & ~3
  // leaves 4. It relies on each kind being one bit and on the bits rising in the order of the
  // layout.
  const int later = mask & ~((kind << 1) - 1) & BE_VAR_TYPE_ALL;
  if (later == 0) return -1;
  // The search goes on at the first variable of a later kind, whatever part of the offset was
  // left.
  return BeEnc_get_first_untimed_var_index(self, later);
}

be_ptr BeEnc_index_to_timed(BeEnc* self, int index, int time) {
  // A next variable at a given time is the state variable one frame later, so that frame must
  // exist too. Inputs are extended by the same extra frame.
  const bool ahead = BeEnc_is_index_untimed_input(self, index) ||
                     BeEnc_is_index_untimed_next(self, index);
  self->extend_frames(ahead ? time + 1 : time);
  const int p = position(self, index);
  if (p < 0 || p >= self->untimed_size())
    Utils_stop_invalid_code(kSource, __LINE__, "BeEnc_index_to_timed");
  // One sum serves for all kinds. With B = 4 and frames from 6, the next copy at position 4 gives
  // 6 + 4 = 10 at time 0, the first state variable of frame 1.
  return BeEnc_index_to_var(self, self->log2phy[self->base(time) + p]);
}

be_ptr BeEnc_var_to_timed(BeEnc* self, be_ptr var, int time) {
  return BeEnc_index_to_timed(self, BeEnc_var_to_index(self, var), time);
}

// An unknown name becomes index -1, which has no position and stops in BeEnc_index_to_timed.
be_ptr BeEnc_name_to_timed(BeEnc* self, const Node* name, int time) {
  return BeEnc_index_to_timed(self, BeEnc_name_to_index(self, name), time);
}

be_ptr BeEnc_untimed_expr_to_timed(BeEnc* self, be_ptr expr, int time) {
  self->extend_frames(time + 1);
  // A uniform shift by base(time) sends next copies to frame time + 1. It equals shift_at_times
  // with these four times, so both can share entries in the memo.
  const BeEnc::ShiftKey key{expr, time, time, time, time + 1};
  auto hit = self->shift_memo.find(key);
  if (hit != self->shift_memo.end()) return hit->second;
  be_ptr res = Be_is_constant(self->mgr, expr)
                   ? expr
                   : Be_logical_shift_vars(self->mgr, expr, self->base(time), self->log2phy.data(),
                                           self->phy2log.data());
  return self->shift_memo[key] = res;
}

be_ptr BeEnc_untimed_expr_to_times(BeEnc* self, be_ptr expr, int curr_time, int frozen_time,
                                   int input_time, int next_time) {
  // Frames are added before the shift because shift_at_times does not create any.
  self->extend_frames(std::max({curr_time, frozen_time, input_time, next_time}));
  return self->shift_at_times(expr, curr_time, frozen_time, input_time, next_time);
}

be_ptr BeEnc_shift_curr_to_next(BeEnc* self, be_ptr expr) {
  // Current state variables become next ones and frozen variables stay. Inputs and next variables
  // are forbidden, so the expression may contain only state and frozen variables.
  return self->shift_at_times(expr, -1, -3, -4, -4);
}

// Disjunction over the frames from..to. Going down from the last frame nests the result as e0 |
// (e1 | (e2 | false)) for 0..2. If from is greater than to, the result is false.
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc* self, be_ptr expr, int from, int to) {
  be_ptr res = Be_false(self->mgr);
  for (int t = to; t >= from; --t) res = Be_or(self->mgr, BeEnc_untimed_expr_to_timed(self, expr, t), res);
  return res;
}

// Conjunction over the same kind of interval, built upwards as ((true & e0) & e1) & e2. An empty
// interval gives true.
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc* self, be_ptr expr, int from, int to) {
  be_ptr res = Be_true(self->mgr);
  for (int t = from; t <= to; ++t) res = Be_and(self->mgr, res, BeEnc_untimed_expr_to_timed(self, expr, t));
  return res;
}
