// Variable-ordering groups: a partition of boolean variables (boolean model
// variables and bits of encoded scalar and word variables) into numbered
// groups, handed to the BDD encoder so that the variables of one group get
// their DD variables together and stay together as a block during dynamic
// reordering. Groups come from an ordering (a list of variable names read
// from an ordering file or computed statically).
#pragma once

#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeAddressTable.h"

class NodeSeq;
class BoolEnc;
struct Node;

class OrdGroups {
 public:
  NodeAddressTable<int> var_to_group;      // variable -> 1 + its group's index (0: none)
  std::vector<std::vector<Node*>> groups;  // in order of creation
};

OrdGroups* OrdGroups_create();
OrdGroups* OrdGroups_copy(const OrdGroups* self);
void OrdGroups_destroy(OrdGroups* self);
int OrdGroups_create_group(OrdGroups* self);
void OrdGroups_add_variable(OrdGroups* self, Node* var, int group);
void OrdGroups_add_variables(OrdGroups* self, const NodeSeq* vars, int group);
// -1 when the variable has no group.
int OrdGroups_get_var_group(const OrdGroups* self, const Node* var);
int OrdGroups_get_size(const OrdGroups* self);
// The variables of the group, in the order they were added.
const std::vector<Node*>& OrdGroups_get_vars_in_group(const OrdGroups* self, int group);
// Renumbers the groups by increasing rank (rank[g] for every group g; equal
// ranks keep their order); every variable keeps its group.
void OrdGroups_sort_groups(OrdGroups* self, const std::vector<int>& rank);

// Groups of an ordering (a sequence of variable names): a boolean variable
// gets a group of its own; the bits of a scalar or word variable share one
// group, except bits named in the ordering themselves, which get their own;
// a variable met after one of its bits was grouped gets one group per bit.
OrdGroups* BoolEnc_create_ordering_groups(BoolEnc* bool_enc, const NodeSeq* ordering);
// The groups of the ordering file; no groups for a null or empty name.
OrdGroups* Enc_create_ordering_groups_from_file(PellumEnv* env, const char* file_name,
                                                BoolEnc* bool_enc);
