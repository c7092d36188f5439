// The DD variables handler: a forest of groups of DD variable levels.
//
// Top-level groups never overlap and are kept sorted by their low level;
// each owns a fixed package block (physical group). A subgroup lies strictly
// inside its parent, has the parent's chunk and no block of its own
// (logical group). A group remembers the variable index at its low level,
// which identifies the range after reorderings change the levels.
#include "checker/core/dd/VarsHandler.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <deque>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {

struct VarsGroup {
  int low = 0;
  int high = 0;
  unsigned index = 0;
  unsigned chunk = 0;
  dd_block* block = nullptr;  // null: a logical group
  std::vector<GroupInfo*> users;  // increasing id order
  VarsGroup* parent = nullptr;
  std::vector<VarsGroup*> subgroups;  // sorted by low level

  int size() const { return high - low + 1; }
};

using GroupList = std::vector<VarsGroup*>;
// The top-level groups: an encoder releases its groups one by one, lowest
// first, and taking each from the front of a vector moved all the others.
using TopList = std::deque<VarsGroup*>;

// Outcome of matching a request against a group.
enum MatchCode { kExact = 0, kInside = 1, kDisjoint = 2, kOverlap = 3, kOtherChunk = 4 };

struct Match {
  VarsGroup* group;
  MatchCode code;
};

bool is_valid(const GroupInfo* t) { return t->low >= 0 && t->high >= 0; }

// Lists are sorted by low level (and their groups disjoint, so by high level
// too): positions are found by bisection, as a scan per new group was
// quadratic in the number of variables.
// Groups are mostly made below every other one: those go to the end at once.
template <class List>
void insert_sorted(List& list, VarsGroup* g) {
  if (list.empty() || list.back()->low <= g->low) {
    list.push_back(g);
    return;
  }
  auto it =
      std::upper_bound(list.begin(), list.end(), g->low, [](int low, const VarsGroup* x) { return low < x->low; });
  list.insert(it, g);
}

// The first group of a disjoint sorted list that ends at or after the level.
template <class List>
typename List::const_iterator first_ending_from(const List& list, int level) {
  if (list.empty() || list.back()->high < level) return list.end();
  return std::partition_point(list.begin(), list.end(), [&](const VarsGroup* g) { return g->high < level; });
}

bool by_low(const VarsGroup* a, const VarsGroup* b) { return a->low < b->low; }

}  // namespace

class VarsHandler {
 public:
  explicit VarsHandler(DDMgr* dd) : dd_(dd) {}
  ~VarsHandler() {
    for (VarsGroup* g : groups_) destroy_group(g);
  }

  DDMgr* dd() const { return dd_; }
  GroupInfo* reserve(int level, int size, int chunk, bool shared, int* obtained);
  bool can_group(int level, int size, int chunk) const;
  bool release(GroupInfo* token);
  void dissolve(GroupInfo* token);
  void dissolve_all(std::span<GroupInfo* const> tokens);
  void update_levels();
  void print(FILE* out) const;

 private:
  Match find_group(VarsGroup* g, int low, int high, unsigned chunk) const;
  Match match_top(int low, int high, unsigned chunk) const;
  int choose_level(int level, int size);
  VarsGroup* make_physical(int first, int size, unsigned chunk);
  dd_block* make_block(unsigned index, int size, const char* verb, int method, bool reorder_on);
  template <class List>
  bool find_path(List& list, const GroupInfo* token, std::vector<VarsGroup*>& path);
  template <class List>
  void remove_keeping_subgroups(List& list, VarsGroup* g);
  void destroy_group(VarsGroup* g);
  void dissolve_at_levels(GroupInfo* token);
  int update_group(VarsGroup* g);
  void print_group(FILE* out, const VarsGroup* g, int depth) const;
  void log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  DDMgr* dd_;
  TopList groups_;
  unsigned next_id_ = 0;
};

void VarsHandler::log(const char* fmt, ...) const {
  OptsHandler* o = ddint::opts(dd_);
  if (o == nullptr || !opt_verbose_level_above(o, 9)) return;
  va_list ap;
  va_start(ap, fmt);
  Logger_vlog(ddint::logger(dd_), fmt, ap);
  va_end(ap);
}

Match VarsHandler::find_group(VarsGroup* g, int low, int high, unsigned chunk) const {
  while (!(g->low == low && g->high == high && g->chunk == chunk)) {
    if (g->high < low || g->low > high) return {nullptr, kDisjoint};
    if (g->low > low || g->high < high) return {nullptr, kOverlap};
    if (g->chunk != chunk) return {nullptr, kOtherChunk};
    VarsGroup* inner = nullptr;
    for (VarsGroup* sub : g->subgroups) {
      if (sub->low > low) break;
      if (sub->high >= high) {
        inner = sub;
        break;
      }
    }
    if (inner == nullptr) return {g, kInside};
    g = inner;
  }
  return {g, kExact};
}

Match VarsHandler::match_top(int low, int high, unsigned chunk) const {
  // The groups before the first one ending at or after `low` are disjoint
  // from the range, and so is every group after that one when it is.
  auto it = first_ending_from(groups_, low);
  if (it == groups_.end()) return {nullptr, kDisjoint};
  return find_group(*it, low, high, chunk);
}

// The first level of a new physical group of size levels; creates the
// variables at the bottom of the order when no place is free.
int VarsHandler::choose_level(int level, int size) {
  if (level >= 0) {
    int p = level;
    bool found = false;
    // A group that ends before the candidate range is passed over; one
    // that overlaps it (even one starting before the requested level)
    // moves the candidate past its end, so a new block never lands inside
    // an existing group.
    for (auto it = first_ending_from(groups_, p); it != groups_.end(); ++it) {
      const VarsGroup* g = *it;
      if (g->high < p) continue;
      if (g->low - p >= size) {
        found = true;
        break;
      }
      p = g->high + 1;
    }
    if (found || dd_get_size(dd_) >= p + size) return p;
  }
  int p = dd_get_size(dd_);
  if (p == 0) p = 1;  // index and level 0 are never handed out
  if (static_cast<long>(p) + size > static_cast<long>(dd::kMaxVars)) {
    ErrorMgr_error_too_many_variables(ddint::errmgr(dd_));
  }
  for (int k = 0; k < size; ++k) add_free(dd_, add_new_var_with_index(dd_, p + k));
  return p;
}

dd_block* VarsHandler::make_block(unsigned index, int size, const char* verb, int method,
                                  bool reorder_on) {
  log("VarsHandler: %s physical var block at index %d, size %d\n", verb,
      static_cast<int>(index), size);
  ErrorMgr* em = ddint::errmgr(dd_);
  dd_block* block = nullptr;
  const bool made = ErrorMgr_catch(em, [&] { block = dd_new_var_block(dd_, index, size); });
  if (!made) {
    if (reorder_on) dd_autodyn_enable(dd_, method);
    ErrorMgr_internal_error(em, "vars_handler: Failure during variable group construction\n");
  }
  return block;
}

VarsGroup* VarsHandler::make_physical(int first, int size, unsigned chunk) {
  int method = 0;
  const bool on = dd_reordering_status(dd_, &method) != 0;
  dd_autodyn_disable(dd_);
  int p = 0;
  const bool chosen = ErrorMgr_catch(ddint::errmgr(dd_), [&] { p = choose_level(first, size); });
  if (!chosen) {
    if (on) dd_autodyn_enable(dd_, method);
    ErrorMgr_exit(ddint::errmgr(dd_), 1);  // pass the reported error on
  }
  auto g = std::make_unique<VarsGroup>();
  g->low = p;
  g->high = p + size - 1;
  g->index = p < dd_get_size(dd_) ? static_cast<unsigned>(dd_get_index_at_level(dd_, p))
                                  : static_cast<unsigned>(p);
  g->chunk = chunk;
  if (size > 0) g->block = make_block(g->index, size, "creating", method, on);
  if (on) dd_autodyn_enable(dd_, method);
  insert_sorted(groups_, g.get());
  return g.release();
}

GroupInfo* VarsHandler::reserve(int level, int size, int chunk, bool shared, int* obtained) {
  const int high = level + size - 1;
  const auto c = static_cast<unsigned>(chunk);
  VarsGroup* group = nullptr;
  if (shared && level >= 0) {
    Match m = match_top(level, high, c);
    if (m.code == kExact) {
      group = m.group;
    } else if (m.code == kInside) {
      auto* sub = new VarsGroup;
      sub->low = level;
      sub->high = high;
      sub->index = static_cast<unsigned>(dd_get_index_at_level(dd_, level));
      sub->chunk = c;
      sub->parent = m.group;
      insert_sorted(m.group->subgroups, sub);
      group = sub;
    }
  }
  if (group == nullptr) group = make_physical(level, size, c);
  auto* token = new GroupInfo;
  token->id = next_id_++;
  token->low = group->low;
  token->high = group->low + size - 1;
  group->users.push_back(token);
  if (obtained != nullptr) *obtained = group->low;
  return token;
}

bool VarsHandler::can_group(int level, int size, int chunk) const {
  Match m = match_top(level, level + size - 1, static_cast<unsigned>(chunk));
  return m.code != kOverlap && m.code != kOtherChunk;
}

// The chain of groups from a top-level group down to the token's group.
template <class List>
bool VarsHandler::find_path(List& list, const GroupInfo* token, std::vector<VarsGroup*>& path) {
  auto search = [&](auto from, auto to) {
    for (auto it = from; it != to; ++it) {
      VarsGroup* g = *it;
      if (g->low > token->high) break;
      if (g->low > token->low || g->high < token->high) continue;
      path.push_back(g);
      if (std::find(g->users.begin(), g->users.end(), token) != g->users.end()) return true;
      if (find_path(g->subgroups, token, path)) return true;
      path.pop_back();
    }
    return false;
  };
  // Where the groups of a list are disjoint, those ending before the range
  // cannot hold it, and the search starts at the first found by bisection.
  // Shared reservations may leave overlapping siblings (a wide one made
  // after smaller ones it spans), whose high levels are then out of order:
  // the groups before that start are searched too when it finds nothing.
  const auto start = first_ending_from(list, token->low);
  return search(start, list.end()) || search(list.begin(), start);
}

// Removes g from its list; its subgroups take its place, in order.
template <class List>
void VarsHandler::remove_keeping_subgroups(List& list, VarsGroup* g) {
  auto it = std::find(list.begin(), list.end(), g);
  assert(it != list.end() && "VarsHandler: group not in its list");
  it = list.erase(it);
  for (VarsGroup* sub : g->subgroups) sub->parent = g->parent;
  list.insert(it, g->subgroups.begin(), g->subgroups.end());
  g->subgroups.clear();
}

bool VarsHandler::release(GroupInfo* token) {
  assert(token != nullptr && "VarsHandler_release_group: token is null");
  log("VarsHandler: freeing group: id=%u low=%d, len=%d\n", token->id, token->low,
      token->high - token->low + 1);
  bool removed = false;
  std::vector<VarsGroup*> path;
  if (is_valid(token) && find_path(groups_, token, path)) {
    VarsGroup* g = path.back();
    g->users.erase(std::find(g->users.begin(), g->users.end(), token));
    if (g->users.empty()) {
      if (path.size() > 1)
        remove_keeping_subgroups(path[path.size() - 2]->subgroups, g);
      else
        remove_keeping_subgroups(groups_, g);
      log("VarsHandler: removing %s group at level %d, size %d\n",
          g->block != nullptr ? "physical" : "logical", g->low, g->size());
      if (g->block != nullptr) dd_free_var_block(dd_, g->block);
      delete g;
      removed = true;
    }
  }
  delete token;
  return removed;
}

void VarsHandler::dissolve(GroupInfo* token) {
  assert(token != nullptr && "VarsHandler_dissolve_group: token is null");
  update_levels();
  dissolve_at_levels(token);
}

// Dissolving moves no level: the levels are read once for all the tokens
// (once per token was quadratic in the number of groups). When every
// token's group is a top-level one (the groups of a layer's bits), the
// groups go together: the manager frees their blocks in one pass and the
// top-level list is rebuilt once, instead of a search and an erase in each
// list per token (quadratic in the number of groups too). The groups are
// destroyed in the order of their tokens, as one by one.
void VarsHandler::dissolve_all(std::span<GroupInfo* const> tokens) {
  update_levels();
  std::vector<VarsGroup*> tops;  // per token: its group, or null when the token is void
  std::vector<VarsGroup*> path;
  for (GroupInfo* token : tokens) {
    assert(token != nullptr && "VarsHandler_dissolve_groups: a token is null");
    path.clear();
    if (is_valid(token) && (!find_path(groups_, token, path) || path.size() != 1)) {
      for (GroupInfo* t : tokens) dissolve_at_levels(t);
      return;
    }
    tops.push_back(path.empty() ? nullptr : path.back());
  }
  std::unordered_set<VarsGroup*> gone;
  {
    const DdBlocksFreedTogether together(dd_);
    for (size_t k = 0; k < tokens.size(); ++k) {
      GroupInfo* token = tokens[k];
      log("VarsHandler: dissolving group: id=%u low=%d, len=%d\n", token->id, token->low, token->high - token->low + 1);
      if (tops[k] != nullptr && gone.insert(tops[k]).second) destroy_group(tops[k]);
    }
  }
  std::erase_if(groups_, [&](VarsGroup* g) { return gone.count(g) != 0; });
  for (GroupInfo* token : tokens) delete token;
}

// The dissolution of the token's group, the levels read.
void VarsHandler::dissolve_at_levels(GroupInfo* token) {
  log("VarsHandler: dissolving group: id=%u low=%d, len=%d\n", token->id, token->low, token->high - token->low + 1);
  std::vector<VarsGroup*> path;
  if (is_valid(token) && find_path(groups_, token, path)) {
    // Each group of the path, once its parent is gone, is a top-level one.
    TopList* list = &groups_;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      VarsGroup* a = path[k];
      if (a->block != nullptr) {
        dd_free_var_block(dd_, a->block);
        a->block = nullptr;
        for (VarsGroup* sub : a->subgroups) {
          sub->block = make_block(sub->index, sub->size(), "promoting", 0, false);
        }
      }
      for (GroupInfo* t : a->users) t->low = t->high = -1;
      remove_keeping_subgroups(*list, a);
      delete a;
    }
    VarsGroup* g = path.back();
    list->erase(std::find(list->begin(), list->end(), g));
    destroy_group(g);
  }
  delete token;
}

void VarsHandler::destroy_group(VarsGroup* g) {
  if (g->block != nullptr) dd_free_var_block(dd_, g->block);
  for (GroupInfo* t : g->users) t->low = t->high = -1;
  for (VarsGroup* sub : g->subgroups) destroy_group(sub);
  delete g;
}

int VarsHandler::update_group(VarsGroup* g) {
  const int now = dd_get_level_at_index(dd_, static_cast<int>(g->index));
  const int delta = now - g->low;
  if (delta != 0) {
    g->low = now;
    g->high += delta;
    for (GroupInfo* t : g->users) {
      if (!is_valid(t)) continue;
      t->low += delta;
      t->high += delta;
    }
  }
  bool differ = false;
  int first = 0;
  for (size_t i = 0; i < g->subgroups.size(); ++i) {
    const int d = update_group(g->subgroups[i]);
    if (i == 0) first = d;
    else if (d != first) differ = true;
  }
  if (differ) std::stable_sort(g->subgroups.begin(), g->subgroups.end(), by_low);
  return delta;
}

void VarsHandler::update_levels() {
  bool differ = false;
  int first = 0;
  for (size_t i = 0; i < groups_.size(); ++i) {
    const int d = update_group(groups_[i]);
    if (i == 0) first = d;
    else if (d != first) differ = true;
  }
  if (differ) std::stable_sort(groups_.begin(), groups_.end(), by_low);
}

void VarsHandler::print_group(FILE* out, const VarsGroup* g, int depth) const {
  for (int i = 0; i < depth; ++i) std::fprintf(out, "  ");
  std::fprintf(out, "%s %d-%d idx:%d chunk:%d (%d users:", g->block != nullptr ? "P" : "L",
               g->low, g->high, static_cast<int>(g->index), static_cast<int>(g->chunk),
               static_cast<int>(g->users.size()));
  for (const GroupInfo* t : g->users) std::fprintf(out, " %u", t->id);
  std::fprintf(out, ")\n");
  for (const VarsGroup* sub : g->subgroups) print_group(out, sub, depth + 1);
}

void VarsHandler::print(FILE* out) const {
  for (const VarsGroup* g : groups_) print_group(out, g, 0);
}

// ---------------------------------------------------------------------------
// The flat interface

VarsHandler* VarsHandler_create(DDMgr* dd) {
  assert(dd != nullptr && "VarsHandler_create: dd is null");
  return new VarsHandler(dd);
}

void VarsHandler_destroy(VarsHandler* self) { delete self; }

DDMgr* VarsHandler_get_dd_manager(const VarsHandler* self) {
  assert(self != nullptr && "VarsHandler_get_dd_manager: self is null");
  return self->dd();
}

GroupInfo* VarsHandler_reserve_group(VarsHandler* self, int level, int size, int chunk,
                                     bool shared, int* level_obtained) {
  assert(self != nullptr && size >= 0 && chunk > 0 &&
         "VarsHandler_reserve_group: bad handler, size or chunk");
  return self->reserve(level, size, chunk, shared, level_obtained);
}

bool VarsHandler_can_group(const VarsHandler* self, int level, int size, int chunk) {
  assert(self != nullptr && "VarsHandler_can_group: self is null");
  return self->can_group(level, size, chunk);
}

bool VarsHandler_release_group(VarsHandler* self, GroupInfo* token) {
  assert(self != nullptr && "VarsHandler_release_group: self is null");
  return self->release(token);
}

void VarsHandler_dissolve_group(VarsHandler* self, GroupInfo* token) {
  assert(self != nullptr && "VarsHandler_dissolve_group: self is null");
  self->dissolve(token);
}

void VarsHandler_dissolve_groups(VarsHandler* self, std::span<GroupInfo* const> tokens) {
  assert(self != nullptr && "VarsHandler_dissolve_groups: self is null");
  self->dissolve_all(tokens);
}

void VarsHandler_update_levels(VarsHandler* self) {
  assert(self != nullptr && "VarsHandler_update_levels: self is null");
  self->update_levels();
}

void VarsHandler_print(const VarsHandler* self, FILE* out) {
  assert(self != nullptr && out != nullptr && "VarsHandler_print: null argument");
  self->print(out);
}
