// Association tables: the hash tables of the three layers.
//
// A table maps pointer-sized keys to pointer-sized values. Keys are compared
// by identity (new_assoc: the common case, since nodes are hash-consed and
// strings interned), by text (new_assoc_string_key) or by the caller's
// functions. The table follows the classic chained design of the BDD package's
// "st" tables: 127 initial bins, new entries at the head of their bin's chain,
// growth by a factor of 2 (plus one, keeping the count odd so that aligned
// pointer keys use every bin) when the average chain length reaches 5.
//
// The table never owns keys or values: freeing, clearing or removing never
// touches what they point to. A null value is legal but assoc_find cannot tell
// it from an absent key. Lookups of present keys never allocate.
//
// Iteration visits the bins in increasing order and each chain from its head.
// A visitor answers ASSOC_CONTINUE, ASSOC_DELETE (unlink this entry) or
// ASSOC_STOP; it must not insert into the table it visits.
#pragma once

class NodeMgr;
struct Node;

struct AssocTable;
typedef AssocTable* hash_ptr;

enum assoc_retval { ASSOC_CONTINUE = 0, ASSOC_STOP = 1, ASSOC_DELETE = 2 };

// Result of an insert that could not grow the table (never seen in practice:
// the allocator ends the process on exhaustion).
inline constexpr int ASSOC_OUT_OF_MEM = -10000;

// compare (stored key, searched key) -> 0 when equal.
typedef int (*ASSOC_COMPARE_FN)(const void* k1, const void* k2);
// hash (key, number of bins) -> a bin in [0, bins).
typedef int (*ASSOC_HASH_FN)(const void* key, int bins);
// visitor (key, value, argument) -> an assoc_retval.
typedef assoc_retval (*ASSOC_FOREACH_FN)(void* key, void* value, void* arg);

hash_ptr new_assoc();
hash_ptr new_assoc_with_size(int initial_bins);
hash_ptr new_assoc_string_key();
hash_ptr new_assoc_with_params(ASSOC_COMPARE_FN compare, ASSOC_HASH_FN hash);

// A new table with the same parameters, functions, keys and values.
hash_ptr assoc_copy(hash_ptr table);
// A new empty table with the same parameters and functions, filled by the
// visitor, which receives the new table as its argument and inserts what it
// wants.
hash_ptr assoc_copy_with_visitor(hash_ptr table, ASSOC_FOREACH_FN visitor);
void assoc_free(hash_ptr table);

// The value under key, null when absent.
void* assoc_find(hash_ptr table, const void* key);
// Stores value under key; 1 when the key was present (value replaced), 0 when
// added.
int assoc_insert(hash_ptr table, const void* key, const void* value);
// Removes the entry and returns its value, null when absent.
void* assoc_remove(hash_ptr table, const void* key);
// Removes every entry, keeping the table.
void assoc_clear(hash_ptr table);
// Number of entries.
int assoc_get_size(hash_ptr table);

// Calls the visitor on every entry; 1 when every entry was visited, 0 when the
// visitor stopped.
int assoc_foreach(hash_ptr table, ASSOC_FOREACH_FN visitor, void* arg);
int assoc_foreach_noarg(hash_ptr table, ASSOC_FOREACH_FN visitor);

// A new list (cells made with NodeMgr_cons) of the keys, in the reverse of the
// visiting order; keys with a null value are left out when ignore_nulls.
Node* assoc_get_keys(hash_ptr table, NodeMgr* nodemgr, bool ignore_nulls);

// The string hash of string-key tables (value before reduction to a bin).
unsigned assoc_string_hash_value(const char* key);
