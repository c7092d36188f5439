// Maps, pairs, sets and predecessor lists of locations.
#include "engines/core/automata/utils/AutomataLocContainers.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/set/set.h"
#include "engines/core/automata/AutomataLoc.h"

namespace {
// Collects and maps locations through two kinds of key. The pair map and the identifier list of a
// location set use NUMBER nodes looked up in the node manager, where an equal number gives the
// identical node, so comparing pointers is enough. The plain location map and the Set inside a
// location set use the location pointers themselves. The predecessor map indexes an array by
// identifier. Destroying a container leaves the locations in it untouched, so they must be freed
// elsewhere.
Node* id_node(NodeMgr* nodes, int id) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(id), nullptr); }
}  // namespace

// ---- location map ----

AutomataLocMap* AutomataLocMap_create() { return new AutomataLocMap(); }
AutomataLoc* AutomataLocMap_find(const AutomataLocMap* self, const AutomataLoc* key) {
  auto it = self->table.find(key);
  return it == self->table.end() ? nullptr : it->second;
}
bool AutomataLocMap_contains(const AutomataLocMap* self, const AutomataLoc* key) {
  return self->table.count(key) != 0;
}
// A second insert with the same key replaces the stored location.
void AutomataLocMap_insert(AutomataLocMap* self, const AutomataLoc* key, AutomataLoc* value) {
  self->table[key] = value;
}
void AutomataLocMap_destroy(AutomataLocMap* self) { delete self; }

// ---- pair map ----

AutomataLocPairMap::AutomataLocPairMap(PellumEnv* env)
    : EnvObject(env), nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)), keys(NodeSeq_create()) {}
AutomataLocPairMap::~AutomataLocPairMap() { NodeSeq_destroy(keys); }
void AutomataLocPairMap::finalize(void*) { delete this; }

namespace {
// The key is ordered: identifiers 3 and 5 give another cell than 5 and 3, so a symmetric use must
// order its arguments first.
Node* pair_key(AutomataLocPairMap* self, const AutomataLoc* a, const AutomataLoc* b) {
  return NodeMgr_find_node(self->nodes, CONS, id_node(self->nodes, a->id), id_node(self->nodes, b->id));
}
}  // namespace

AutomataLocPairMap* AutomataLocPairMap_create(PellumEnv* env) { return new AutomataLocPairMap(env); }
// Null means either that the pair is absent or that null was stored for it.
void* AutomataLocPairMap_find(AutomataLocPairMap* self, const AutomataLoc* a, const AutomataLoc* b) {
  auto it = self->table.find(pair_key(self, a, b));
  return it == self->table.end() ? nullptr : it->second;
}
void AutomataLocPairMap_insert(AutomataLocPairMap* self, const AutomataLoc* a, const AutomataLoc* b,
                               void* value) {
  Node* key = pair_key(self, a, b);
  // The key is recorded on the first insert only, so keys stays free of duplicates and a replaced
  // value keeps its original position.
  if (self->table.count(key) == 0) NodeSeq_append(self->keys, key);
  self->table[key] = value;
}
void AutomataLocPairMap_destroy(AutomataLocPairMap* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// ---- triples ----

AutomataLocTriple* AutomataLocTriple_create(AutomataLoc* first, AutomataLoc* second, AutomataLoc* product) {
  return new AutomataLocTriple{first, second, product};
}
void AutomataLocTriple_destroy(AutomataLocTriple* self) { delete self; }

// ---- location sets ----

AutomataLocSet::AutomataLocSet(PellumEnv* env) : EnvObject(env), ids(NodeSeq_create()) {}
AutomataLocSet::~AutomataLocSet() {
  // Releases the two collections, not the locations they point to.
  Set_release(locations);
  NodeSeq_destroy(ids);
}
void AutomataLocSet::finalize(void*) { delete this; }

AutomataLocSet* AutomataLocSet_create(PellumEnv* env) { return new AutomataLocSet(env); }

void AutomataLocSet_add(AutomataLocSet* self, AutomataLoc* loc) {
  Node* n = id_node(PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR), loc->id);
  // The early return keeps locations, ids and max_id in step when a location is added twice.
  if (NodeSeq_belongs_to(self->ids, n)) return;
  NodeSeq_append(self->ids, n);
  // Set holds Node pointers, so the location is stored under a cast. Such a member must be cast
  // back and never read as a node.
  self->locations = Set_add_member(self->locations, reinterpret_cast<Node*>(loc));
  if (loc->id > self->max_id) self->max_id = loc->id;
}

// The three fields are merged separately and must stay consistent. Identifiers new to self go
// behind its own, and the larger maximum wins: 4 joined with 7 gives 7.
void AutomataLocSet_union(AutomataLocSet* self, const AutomataLocSet* other) {
  self->locations = Set_union(self->locations, other->locations);
  NodeSeq_concat_unique(self->ids, other->ids);
  if (other->max_id > self->max_id) self->max_id = other->max_id;
}

AutomataLocSet* AutomataLocSet_copy(const AutomataLocSet* self) {
  AutomataLocSet* c = AutomataLocSet_create(self->environment());
  c->locations = Set_copy(self->locations);
  // The new set has no identifiers yet, so plain concatenation cannot produce duplicates and keeps
  // the order of the source.
  NodeSeq_concat(c->ids, self->ids);
  c->max_id = self->max_id;
  return c;
}

// Tests the location pointer, whereas the two functions below test the identifier.
bool AutomataLocSet_contains(const AutomataLocSet* self, const AutomataLoc* loc) {
  return Set_is_member(self->locations, reinterpret_cast<Node*>(const_cast<AutomataLoc*>(loc)));
}
bool AutomataLocSet_contains_id(const AutomataLocSet* self, int id) {
  return AutomataLocSet_contains_id_node(self,
                                         id_node(PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR), id));
}
bool AutomataLocSet_contains_id_node(const AutomataLocSet* self, Node* n) { return NodeSeq_belongs_to(self->ids, n); }
bool AutomataLocSet_is_empty(const AutomataLocSet* self) { return Set_is_empty(self->locations); }
NodeSeqIter AutomataLocSet_first(const AutomataLocSet* self) { return Set_first_iter(self->locations); }
AutomataLoc* AutomataLocSet_get_loc(const AutomataLocSet* self, NodeSeqIter iter) {
  // Undoes the cast made when the location was added.
  return reinterpret_cast<AutomataLoc*>(Set_get_member(self->locations, iter));
}
int AutomataLocSet_get_max_id(const AutomataLocSet* self) { return self->max_id; }
NodeSeq* AutomataLocSet_get_ids(const AutomataLocSet* self) { return self->ids; }
void AutomataLocSet_destroy(AutomataLocSet* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// ---- predecessor map ----

AutomataPredecessorMap::AutomataPredecessorMap(int n) : n(n), lists(new LinkedStack*[n > 0 ? n : 1]()) {}
AutomataPredecessorMap::~AutomataPredecessorMap() {
  for (int i = 0; i < n; ++i) {
    // Slots of locations whose list was never requested are still null.
    if (lists[i] != nullptr) LinkedStack_destroy(lists[i]);
  }
  delete[] lists;
}
AutomataPredecessorMap* AutomataPredecessorMap_create(int n) { return new AutomataPredecessorMap(n); }
LinkedStack* AutomataPredecessorMap_get_list(AutomataPredecessorMap* self, const AutomataLoc* loc) {
  // Identifiers start at 1, so location 1 uses slot 0 and the identifier must lie in 1..n. The
  // reference lets the assignment below store the new list in the array.
  LinkedStack*& l = self->lists[loc->id - 1];
  if (l == nullptr) l = LinkedStack_create();
  return l;
}
void AutomataPredecessorMap_add(AutomataPredecessorMap* self, const AutomataLoc* dest, AutomataLoc* pred) {
  // Nothing here filters repeats, so adding the same predecessor twice pushes it twice.
  LinkedStack_push(AutomataPredecessorMap_get_list(self, dest), pred);
}
void AutomataPredecessorMap_destroy(AutomataPredecessorMap* self) { delete self; }
