// The small containers the automaton algorithms use to map, pair, group and
// collect locations. None of them owns the locations it holds. Locations must
// have been added to their automaton (have an identifier) before they are
// used with the pair map, the location set or the predecessor map.
#pragma once

#include <unordered_map>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/object.h"

class AutomataLoc;
class NodeMgr;
struct Node;
struct Set;

// Location to location.
class AutomataLocMap {
 public:
  std::unordered_map<const AutomataLoc*, AutomataLoc*> table;
};
AutomataLocMap* AutomataLocMap_create();
// Null when absent.
AutomataLoc* AutomataLocMap_find(const AutomataLocMap* self, const AutomataLoc* key);
bool AutomataLocMap_contains(const AutomataLocMap* self, const AutomataLoc* key);
void AutomataLocMap_insert(AutomataLocMap* self, const AutomataLoc* key, AutomataLoc* value);
void AutomataLocMap_destroy(AutomataLocMap* self);

// A pair of locations to a value; the key is the shared list cell of the two
// identifiers (NUMBER nodes), so equal pairs give the identical key.
class AutomataLocPairMap : public EnvObject {
 public:
  explicit AutomataLocPairMap(PellumEnv* env);
  void finalize(void* arg) override;
  NodeMgr* nodes;
  std::unordered_map<Node*, void*> table;
  NodeSeq* keys;  // owned; insertion order

 protected:
  ~AutomataLocPairMap() override;
};
AutomataLocPairMap* AutomataLocPairMap_create(PellumEnv* env);
void* AutomataLocPairMap_find(AutomataLocPairMap* self, const AutomataLoc* a, const AutomataLoc* b);
void AutomataLocPairMap_insert(AutomataLocPairMap* self, const AutomataLoc* a, const AutomataLoc* b, void* value);
void AutomataLocPairMap_destroy(AutomataLocPairMap* self);

// A work item of the product constructions.
struct AutomataLocTriple {
  AutomataLoc* first;
  AutomataLoc* second;
  AutomataLoc* product;
};
AutomataLocTriple* AutomataLocTriple_create(AutomataLoc* first, AutomataLoc* second, AutomataLoc* product);
void AutomataLocTriple_destroy(AutomataLocTriple* self);

// A set of locations, with the NUMBER nodes of their identifiers in the order
// they were added and the largest identifier (0 when empty).
class AutomataLocSet : public EnvObject {
 public:
  explicit AutomataLocSet(PellumEnv* env);
  void finalize(void* arg) override;
  Set* locations = nullptr;  // owned
  NodeSeq* ids;              // owned
  int max_id = 0;

 protected:
  ~AutomataLocSet() override;
};
AutomataLocSet* AutomataLocSet_create(PellumEnv* env);
void AutomataLocSet_add(AutomataLocSet* self, AutomataLoc* loc);
// Adds every location of other.
void AutomataLocSet_union(AutomataLocSet* self, const AutomataLocSet* other);
AutomataLocSet* AutomataLocSet_copy(const AutomataLocSet* self);
bool AutomataLocSet_contains(const AutomataLocSet* self, const AutomataLoc* loc);
bool AutomataLocSet_contains_id(const AutomataLocSet* self, int id);
bool AutomataLocSet_contains_id_node(const AutomataLocSet* self, Node* id_node);
bool AutomataLocSet_is_empty(const AutomataLocSet* self);
// Iteration over the locations (Set iterators).
NodeSeqIter AutomataLocSet_first(const AutomataLocSet* self);
AutomataLoc* AutomataLocSet_get_loc(const AutomataLocSet* self, NodeSeqIter iter);
int AutomataLocSet_get_max_id(const AutomataLocSet* self);
// The NUMBER nodes of the identifiers, in the order added (owned by the set).
NodeSeq* AutomataLocSet_get_ids(const AutomataLocSet* self);
void AutomataLocSet_destroy(AutomataLocSet* self);

// For each of n locations (by identifier), the list of its predecessors.
class AutomataPredecessorMap {
 public:
  explicit AutomataPredecessorMap(int n);
  ~AutomataPredecessorMap();
  int n;
  LinkedStack** lists;  // n lists, each created on first use
};
AutomataPredecessorMap* AutomataPredecessorMap_create(int n);
// The list of the location's predecessors (created when absent).
LinkedStack* AutomataPredecessorMap_get_list(AutomataPredecessorMap* self, const AutomataLoc* loc);
void AutomataPredecessorMap_add(AutomataPredecessorMap* self, const AutomataLoc* dest, AutomataLoc* pred);
void AutomataPredecessorMap_destroy(AutomataPredecessorMap* self);
