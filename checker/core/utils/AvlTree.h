// AVL trees: balanced binary search trees mapping pointer-sized keys to
// pointer-sized values under a comparison given at creation (strcmp-like).
// Walks and generators visit keys in ascending (direction 0) or descending
// (direction 1) order. Equal keys may be added with AvlTree_insert; among
// equal keys the in-order sequence is the order of insertion. The tree owns
// its nodes, never keys or values (unless free functions are passed to
// AvlTree_destroy).
#pragma once

typedef int (*AvlTreeCompare)(const char* a, const char* b);
typedef void (*AvlTreeVisit)(char* key, char* value);
typedef void (*AvlTreeFree)(char* item);

class AvlTree;
class AvlTreeGen;

AvlTree* AvlTree_create(AvlTreeCompare compare);
void AvlTree_destroy(AvlTree* tree, AvlTreeFree key_free, AvlTreeFree value_free);
int AvlTree_count(const AvlTree* tree);
// 1 and *value (when not null) for a node with an equal key, else 0.
int AvlTree_lookup(const AvlTree* tree, const char* key, char** value);
// Always adds; 1 when an equal key was already present, else 0.
int AvlTree_insert(AvlTree* tree, char* key, char* value);
// 1 and the address of the existing value field, or 0 and the address of a
// new (null) value field for the caller to fill.
int AvlTree_find_or_add(AvlTree* tree, char* key, char*** slot);
// Removes the entry found as AvlTree_lookup finds it; hands back the stored
// key through *key and the value through *value (when not null). 0 when absent.
int AvlTree_delete(AvlTree* tree, char** key, char** value);
int AvlTree_first(const AvlTree* tree, char** key, char** value);
int AvlTree_last(const AvlTree* tree, char** key, char** value);
void AvlTree_foreach(const AvlTree* tree, AvlTreeVisit fn, int direction);

AvlTreeGen* AvlTree_gen_start(const AvlTree* tree, int direction);
int AvlTree_gen_next(AvlTreeGen* gen, char** key, char** value);
void AvlTree_gen_free(AvlTreeGen* gen);

// Height of the tree (-1 when empty), for checks.
int AvlTree_height(const AvlTree* tree);
