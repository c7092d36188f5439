// BiMap: two association tables and two insertion-ordered sequences, with a
// one-entry cache shared by both directions (the last pair looked up or put).
#include "checker/core/utils/BiMap.h"

#include <cassert>

namespace {

// Both cache fields start null, which the lookups treat as no cached pair.
void make_tables(BiMap *self) {
  self->forward = new_assoc();
  self->backward = new_assoc();
  self->keys = NodeSeq_create();
  self->values = NodeSeq_create();
  self->cached_key = nullptr;
  self->cached_value = nullptr;
}

// Leaves the four pointers dangling, so the caller must rebuild the tables or delete the map next.
void free_tables(BiMap *self) {
  assoc_free(self->forward);
  assoc_free(self->backward);
  NodeSeq_destroy(self->keys);
  NodeSeq_destroy(self->values);
}

} // namespace

BiMap *BiMap_create() {
  BiMap *self = new BiMap;
  make_tables(self);
  return self;
}

void BiMap_destroy(BiMap *self) {
  if (self == nullptr)
    return;
  free_tables(self);
  delete self;
}

// The map keeps its address, but sequences and iterators obtained earlier become invalid.
void BiMap_clear(BiMap *self) {
  free_tables(self);
  make_tables(self);
}

void BiMap_put(BiMap *self, Node *key, Node *value) {
  assert(self != nullptr && "BiMap_put: null map");
  assoc_insert(self->forward, key, value);
  assoc_insert(self->backward, value, key);
  NodeSeq_append(self->keys, key);
  NodeSeq_append(self->values, value);
  // The cache must be overwritten here: a preceding BiMap_has_key that failed left the key cached
  // with a null value, and the next BiMap_get would still answer null.
  self->cached_key = key;
  self->cached_value = value;
}

Node *BiMap_get(BiMap *self, Node *key) {
  // A failed inverse lookup leaves a null cached_key beside a real value, so a null key must go to
  // the table instead of matching that pair.
  if (key != self->cached_key || key == nullptr) {
    self->cached_key = key;
    self->cached_value = static_cast<Node *>(assoc_find(self->forward, key));
  }
  return self->cached_value;
}

// A key stored with a null value counts as absent.
bool BiMap_has_key(BiMap *self, Node *key) { return BiMap_get(self, key) != nullptr; }

Node *BiMap_inverse_get(BiMap *self, Node *value) {
  if (value != self->cached_value || value == nullptr) {
    self->cached_value = value;
    self->cached_key = static_cast<Node *>(assoc_find(self->backward, value));
  }
  return self->cached_key;
}

bool BiMap_has_value(BiMap *self, Node *value) { return BiMap_inverse_get(self, value) != nullptr; }

int BiMap_get_size(BiMap *self) { return assoc_get_size(self->backward); }
bool BiMap_is_empty(BiMap *self) { return BiMap_get_size(self) == 0; }
// Hands out the map's own sequence, not a copy; later puts show up in it.
NodeSeq *BiMap_get_keys(BiMap *self) { return self->keys; }
NodeSeq *BiMap_get_values(BiMap *self) { return self->values; }

void BiMap_gen_iter(BiMap *self, BiMapIter *iter) {
  iter->key = NodeSeq_get_first_iter(self->keys);
  iter->value = NodeSeq_get_first_iter(self->values);
}

// Testing the key position is enough, because BiMap_put appends to both sequences and
// BiMap_iter_next advances both positions.
bool BiMap_iter_is_end(BiMap *, const BiMapIter *iter) { return NodeSeqIter_is_end(iter->key); }

void BiMap_iter_next(BiMap *, BiMapIter *iter) {
  iter->key = NodeSeqIter_get_next(iter->key);
  iter->value = NodeSeqIter_get_next(iter->value);
}

Node *BiMap_iter_get_key(BiMap *self, const BiMapIter *iter) {
  return NodeSeq_get_elem_at(self->keys, iter->key);
}

Node *BiMap_iter_get_value(BiMap *self, const BiMapIter *iter) {
  return NodeSeq_get_elem_at(self->values, iter->value);
}
