// Variable-ordering groups and their construction from an ordering.
#include "checker/core/enc/utils/OrdGroups.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/parser/ord/OrderFileParser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {
// Keeps numbered groups of variables in two linked forms: a list of variables per group, and a
// table from variable to group number that answers lookups without a scan. Adding a variable
// writes both forms, and sorting rebuilds the table after the lists have changed places. An
// ordering becomes groups in one pass over its names, which uses the table to see what earlier
// names have already placed. The entry point for files parses the names first and then hands them
// to that pass.
const char kSource[] = "core/enc/utils/OrdGroups";

bool has_group(const OrdGroups* self, const Node* var) {
  return OrdGroups_get_var_group(self, var) != -1;
}
}  // namespace

OrdGroups* OrdGroups_create() {
  auto* self = new OrdGroups();
  self->groups.reserve(2);
  return self;
}

// The copy has its own group lists, but they point to the same nodes. The caller releases it with
// OrdGroups_destroy.
OrdGroups* OrdGroups_copy(const OrdGroups* self) { return new OrdGroups(*self); }

void OrdGroups_destroy(OrdGroups* self) { delete self; }

int OrdGroups_create_group(OrdGroups* self) {
  self->groups.emplace_back();
  return static_cast<int>(self->groups.size()) - 1;
}

void OrdGroups_add_variable(OrdGroups* self, Node* var, int group) {
  // A group has to be created before variables are put in it. The check comes first so that a bad
  // number leaves the table untouched.
  if (group < 0 || group >= OrdGroups_get_size(self))
    Utils_stop_invalid_code(kSource, __LINE__, "OrdGroups_add_variable");
  // The table stores index + 1, so a fresh entry of 0 reads as "no group". A new variable put in
  // group 0 has before = -1 and leaves the entry at 1.
  int& entry = self->var_to_group[var];
  const int before = entry - 1;
  entry = group + 1;
  // A variable never grouped is in no group yet, and one last added to this
  // group is in it; only one moved here from another group may already be.
  if (before == group) return;
  std::vector<Node*>& vars = self->groups[group];
  if (before >= 0 && std::find(vars.begin(), vars.end(), var) != vars.end()) return;
  vars.push_back(var);
}

// Ranks {2, 0, 1} give the sequence {1, 2, 0}: old group 1 becomes 0, old 2 becomes 1 and old 0
// becomes 2. Group numbers a caller saved earlier no longer apply.
void OrdGroups_sort_groups(OrdGroups* self, const std::vector<int>& rank) {
  assert(rank.size() == self->groups.size() && "OrdGroups_sort_groups: one rank per group");
  std::vector<int> sequence(self->groups.size());
  for (std::size_t g = 0; g < sequence.size(); ++g) sequence[g] = static_cast<int>(g);
  std::stable_sort(sequence.begin(), sequence.end(),
                   [&](int a, int b) { return rank[static_cast<std::size_t>(a)] < rank[static_cast<std::size_t>(b)]; });
  std::vector<std::vector<Node*>> sorted;
  sorted.reserve(sequence.size());
  for (int g : sequence) sorted.push_back(std::move(self->groups[static_cast<std::size_t>(g)]));
  self->groups = std::move(sorted);
  // The table still holds the old numbers here, so it is rewritten from the lists in the same
  // index + 1 form.
  for (std::size_t g = 0; g < self->groups.size(); ++g)
    for (Node* v : self->groups[g]) self->var_to_group[v] = static_cast<int>(g) + 1;
}

void OrdGroups_add_variables(OrdGroups* self, const NodeSeq* vars, int group) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    OrdGroups_add_variable(self, NodeSeq_get_elem_at(vars, it), group);
  }
}

int OrdGroups_get_var_group(const OrdGroups* self, const Node* var) {
  const int* entry = self->var_to_group.find(var);
  return entry == nullptr ? -1 : *entry - 1;
}

int OrdGroups_get_size(const OrdGroups* self) { return static_cast<int>(self->groups.size()); }

// The group number is not checked. The reference points into the vector of groups, so creating
// another group may invalidate it.
const std::vector<Node*>& OrdGroups_get_vars_in_group(const OrdGroups* self, int group) { return self->groups[group]; }

OrdGroups* BoolEnc_create_ordering_groups(BoolEnc* bool_enc, const NodeSeq* ordering) {
  SymbTable* st = BaseEnc_get_symb_table(bool_enc);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(bool_enc->environment(), ENV_ERROR_MANAGER);
  OrdGroups* self = OrdGroups_create();
  for (NodeSeqIter it = NodeSeq_get_first_iter(ordering); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* name = NodeSeq_get_elem_at(ordering, it);
    if (!SymbTable_is_symbol_var(st, name)) {
      ErrorMgr_warning_order_var_not_declared(errmgr, name);
      continue;
    }
    if (SymbTable_is_var_bool(st, name)) {
      if (has_group(self, name)) {
        ErrorMgr_warning_var_twice_in_order_file(errmgr, name);
      } else {
        OrdGroups_add_variable(self, name, OrdGroups_create_group(self));
      }
      continue;
    }
    // This sequence is released at the end of the iteration, once both passes over the bits are
    // done.
    NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, name);
    bool some_grouped = false;
    for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b);
         b = NodeSeqIter_get_next(b)) {
      some_grouped = some_grouped || has_group(self, NodeSeq_get_elem_at(bits, b));
    }
    // For a variable s with bits s0, s1, s2, the ordering (s, s1) puts s0 and s2 in group 0 and s1
    // in group 1. The ordering (s1, s) puts s1 in group 0, then s0 in group 1 and s2 in group 3;
    // group 2, made for s1, stays empty.
    int shared = -1;
    for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b);
         b = NodeSeqIter_get_next(b)) {
      Node* bit = NodeSeq_get_elem_at(bits, b);
      int group;
      if (some_grouped) {
        group = OrdGroups_create_group(self);
      } else {
        if (shared == -1) shared = OrdGroups_create_group(self);
        group = shared;
      }
      // A bit that the ordering names itself is left for its own turn in the outer loop.
      const bool placed_alone = NodeSeq_belongs_to(ordering, bit);
      if (!placed_alone && !has_group(self, bit)) OrdGroups_add_variable(self, bit, group);
    }
    NodeSeq_destroy(bits);
  }
  return self;
}

OrdGroups* Enc_create_ordering_groups_from_file(PellumEnv* env, const char* file_name,
                                                BoolEnc* bool_enc) {
  if (file_name == nullptr || file_name[0] == '\0') return OrdGroups_create();
  std::FILE* stream = Utils_open_input_file(file_name, "r");
  if (stream == nullptr)
    ErrorMgr_error_file_not_found(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), file_name);
  OrderFileParser* parser = OrderFileParser_create(env);
  // The file is closed and the parser destroyed even when parsing reports an
  // error and unwinds.
  ScopeExit cleanup([&] {
    std::fclose(stream);
    OrderFileParser_destroy(parser);
  });
  OrderFileParser_parse(parser, stream);
  // The groups are built before the cleanup runs, so the parser's list is still alive while it is
  // read.
  return BoolEnc_create_ordering_groups(bool_enc, OrderFileParser_get_vars_list(parser));
}
