#pragma once
// BiMap: a one-to-one map between two sets of pointers (in practice shared
// expression nodes) that answers in both directions and remembers insertion
// order. A one-entry cache in front of both directions makes the usual test
// followed by a get cost a single table lookup. Callers keep every key and
// every value unique (test BiMap_has_key and BiMap_has_value before
// BiMap_put). Keys and values are never owned.

#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/assoc.h"

struct Node;

struct BiMap {
  hash_ptr forward;  // key -> value
  hash_ptr backward; // value -> key
  NodeSeq *keys;     // insertion order
  NodeSeq *values;   // same order
  Node *cached_key;
  Node *cached_value;
};
typedef BiMap *BiMap_ptr;

// Two positions moved together, one in the keys and one in the values.
struct BiMapIter {
  NodeSeqIter key;
  NodeSeqIter value;
};

BiMap *BiMap_create();
void BiMap_destroy(BiMap *self);
void BiMap_clear(BiMap *self);
void BiMap_put(BiMap *self, Node *key, Node *value);
Node *BiMap_get(BiMap *self, Node *key);
bool BiMap_has_key(BiMap *self, Node *key);
Node *BiMap_inverse_get(BiMap *self, Node *value);
bool BiMap_has_value(BiMap *self, Node *value);
int BiMap_get_size(BiMap *self);
bool BiMap_is_empty(BiMap *self);
NodeSeq *BiMap_get_keys(BiMap *self);
NodeSeq *BiMap_get_values(BiMap *self);
void BiMap_gen_iter(BiMap *self, BiMapIter *iter);
bool BiMap_iter_is_end(BiMap *self, const BiMapIter *iter);
void BiMap_iter_next(BiMap *self, BiMapIter *iter);
Node *BiMap_iter_get_key(BiMap *self, const BiMapIter *iter);
Node *BiMap_iter_get_value(BiMap *self, const BiMapIter *iter);
