// The event-structured variable order (see saEventOrder.h). The order is
// made of blocks: each top-level variable group of the DD manager (a
// variable with its next-state copy and the monitor variables placed after
// it) is one block, every variable outside a group one block of its own. A
// block's rank is the first position, in the event's depth-first list of
// variables, of a variable it holds; blocks the event does not read come
// after, in their order. Moving whole blocks keeps every group contiguous.
#include "safety/core/sa/saEventOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "dd/dd.h"

namespace {

// The DD indices of the current-state bits of the variables the event reads,
// in the depth-first order of its expression (the dependency walk lists a
// symbol's variables in the order it meets them, definitions expanded).
std::vector<unsigned> event_indices(BddEnc* enc, Node* tle) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  std::vector<unsigned> out;
  Set_t vars = Compile_get_expr_vars(st, tle, nullptr);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = static_cast<Node*>(Set_get_member(vars, it));
    if (!SymbTable_is_symbol_state_frozen_var(st, v)) continue;
    auto add = [&](Node* bit) {
      const int index = BddEnc_get_var_index(enc, bit);
      if (index >= 0) out.push_back(static_cast<unsigned>(index));
    };
    if (SymbTable_is_var_bool(st, v)) {
      add(v);
    } else if (SymbTable_is_var_finite(st, v)) {
      NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, v);
      for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b); b = NodeSeqIter_get_next(b))
        add(NodeSeq_get_elem_at(bits, b));
      NodeSeq_destroy(bits);
    }
  }
  Set_release(vars);
  return out;
}

}  // namespace

void sa_order_variables_by_event(BddEnc* enc, Node* tle) {
  if (enc == nullptr || tle == nullptr || BddEnc_get_reordering_count(enc) != 0) return;
  PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc));
  const char* order_file = OptsHandler_get_string_option_value(opt_handler(env), OPT_INPUT_ORDER_FILE);
  if (order_file != nullptr && *order_file != '\0') return;
  dd::Manager& m = *DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  const int levels = static_cast<int>(m.size());
  if (levels < 2) return;
  // The block of every level: its top-level group, or the level alone.
  std::vector<int> block_of(static_cast<std::size_t>(levels), -1);
  std::vector<std::pair<int, int>> blocks;  // [first level, end level)
  for (const dd::VarGroup* g : m.group_tree()->children) {
    const int low = m.group_low_level(g);
    for (int l = low; l < low + static_cast<int>(g->size) && l < levels; ++l)
      block_of[static_cast<std::size_t>(l)] = static_cast<int>(blocks.size());
    blocks.push_back({low, low + static_cast<int>(g->size)});
  }
  for (int l = 0; l < levels; ++l) {
    if (block_of[static_cast<std::size_t>(l)] >= 0) continue;
    block_of[static_cast<std::size_t>(l)] = static_cast<int>(blocks.size());
    blocks.push_back({l, l + 1});
  }
  std::vector<int> rank(blocks.size(), INT_MAX);
  const std::vector<unsigned> read = event_indices(enc, tle);
  if (read.empty()) return;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const int level = m.perm(read[i]);
    if (level < 0 || level >= levels) continue;
    int& r = rank[static_cast<std::size_t>(block_of[static_cast<std::size_t>(level)])];
    r = std::min(r, static_cast<int>(i));
  }
  // A block the event does not read stays after the read block above it
  // (a monitor variable placed after the variable it follows goes with
  // it); blocks above every read one stay on top.
  std::vector<int> sorted(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) sorted[b] = static_cast<int>(b);
  std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    return blocks[static_cast<std::size_t>(a)].first < blocks[static_cast<std::size_t>(b)].first;
  });
  int above = -1;
  for (int b : sorted) {
    int& r = rank[static_cast<std::size_t>(b)];
    if (r == INT_MAX)
      r = above;
    else
      above = r;
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    const int ra = rank[static_cast<std::size_t>(a)], rb = rank[static_cast<std::size_t>(b)];
    if (ra != rb) return ra < rb;  // ties: read blocks' followers, in their order
    return blocks[static_cast<std::size_t>(a)].first < blocks[static_cast<std::size_t>(b)].first;
  });
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(levels));
  for (int b : sorted) {
    for (int l = blocks[static_cast<std::size_t>(b)].first; l < blocks[static_cast<std::size_t>(b)].second; ++l)
      order.push_back(m.invperm(l));
  }
  bool same = true;
  for (int l = 0; l < levels && same; ++l) same = order[static_cast<std::size_t>(l)] == m.invperm(l);
  if (same) return;
  m.shuffle(order);
}
