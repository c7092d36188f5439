#pragma once
// OrderedMap: a height-balanced (AVL) search tree with parent links, mapping
// pointer-sized keys to pointer-sized values in key order. Iterators are
// nodes (null is the end) and move to the next or previous key in constant
// amortised time; floor and ceiling searches find the nearest keys. Keys are
// compared by the map's function, or as signed 32-bit integers without one.
// The map owns its nodes, never keys or values.

#include <cstddef>

// compare(a, b) < 0, == 0, > 0 as a is before, equal to, after b.
typedef int (*OrderedMap_compare_fn)(const void *a, const void *b);
typedef void *(*OrderedMap_value_fn)(void *value, void *arg);

struct OrderedMapNode {
  void *key;
  OrderedMapNode *left;
  OrderedMapNode *right;
  OrderedMapNode *parent;
  int balance; // height(right) - height(left): -1, 0 or +1
  void *value;
};

struct OrderedMap {
  OrderedMapNode *root;
  int size;
  OrderedMap_compare_fn compare; // null: signed 32-bit integer order
};

typedef OrderedMap *OrderedMap_ptr;
typedef OrderedMapNode *OrderedMapIter;

OrderedMap *OrderedMap_create(OrderedMap_compare_fn compare);
OrderedMap *OrderedMap_create_int();
void OrderedMap_destroy(OrderedMap *self);
// Structural copies: same shape, balances, keys, values and comparison; the
// second replaces each value with fn(value, arg) when fn is given.
OrderedMap *OrderedMap_copy(const OrderedMap *self);
OrderedMap *OrderedMap_copy_with(const OrderedMap *self, OrderedMap_value_fn fn, void *arg);

int OrderedMap_get_size(const OrderedMap *self);
bool OrderedMap_is_empty(const OrderedMap *self);

// Adds key -> value and answers 1, or answers 0 and changes nothing when the
// key is present.
int OrderedMap_insert(OrderedMap *self, void *key, void *value);
// The key's node, added with a null value when absent; *found tells which.
OrderedMapIter OrderedMap_find_or_insert(OrderedMap *self, void *key, bool *found);
OrderedMapIter OrderedMap_find(const OrderedMap *self, const void *key);
// Greatest key <= key / least key >= key, or the end.
OrderedMapIter OrderedMap_find_floor(const OrderedMap *self, const void *key);
OrderedMapIter OrderedMap_find_ceiling(const OrderedMap *self, const void *key);
// Removes the key and returns its value; null and *found false when absent.
void *OrderedMap_remove(OrderedMap *self, const void *key, bool *found);
void OrderedMap_remove_iter(OrderedMap *self, OrderedMapIter iter);

OrderedMapIter OrderedMap_first(const OrderedMap *self);
OrderedMapIter OrderedMap_last(const OrderedMap *self);
OrderedMapIter OrderedMapIter_next(OrderedMapIter iter);
OrderedMapIter OrderedMapIter_prev(OrderedMapIter iter);
bool OrderedMapIter_is_valid(OrderedMapIter iter);
void *OrderedMapIter_get_key(OrderedMapIter iter);
void *OrderedMapIter_get_value(OrderedMapIter iter);
void OrderedMapIter_set_value(OrderedMapIter iter, void *value);
