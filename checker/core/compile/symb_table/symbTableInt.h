// Helpers shared by the files of the symbol-table package.
#pragma once

#include <memory>

#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/node/Node.h"

class SymbTable;

// The definition of a define's own name with every define expanded (the
// flattened body in the define's context); computed once per cache record.
Node* symb_table_expand_define(SymbTable* table, Node* name);
// An expression flattened in a context: names qualified, defines expanded
// when expand is true, parameters followed to their actuals.
Node* symb_table_flatten_expr(SymbTable* table, Node* expr, Node* context, bool expand);

class SymbCache;
// The cache's record of the symbol declared last (for a constant named like
// a live symbol, that symbol's), kept by a layer beside the symbol's slot,
// and a symbol's category read through such a record: from the record while
// it is still the symbol's, else by looking the name up (the same answer as
// SymbCache_get_symbol_category).
const void* symb_cache_last_declared(const SymbCache* cache);
unsigned symb_cache_category_through(const SymbCache* cache, const Node* name, const void* record);
// The first index i in [from, to) whose symbols[i] is not null and has,
// read through records[i], a category in mask; to when there is none (a
// layer's walks over its slots).
unsigned symb_cache_first_in_mask(const SymbCache* cache, Node* const* symbols, const void* const* records,
                                  unsigned from, unsigned to, unsigned mask);
// Declares name, of a category other than constant, unless it is live: false,
// with nothing declared, when it is (one look-up answers and declares).
bool symb_cache_declare_fresh(SymbCache* cache, Node* name, unsigned category, void* first, void* second);
// Takes the run `defines` of defines in `context` into the next slots of
// the cache and of `layer` (from `layer_first` on), in the run's order or,
// with last_first, the last first. At most one run waits at a time: the one
// before, if any, is made whole first.
class SymbLayer;
void symb_cache_defer_defines(SymbCache* cache, SymbLayer* layer, unsigned layer_first, Node* context,
                              std::unique_ptr<SymbDeferredDefines> defines, bool last_first);
// Forgets the run waiting in `layer` (when the layer goes): its records not
// made yet are no symbols any more.
void symb_cache_drop_deferred(SymbCache* cache, const SymbLayer* layer);
// Whether a run waits in `layer`.
bool symb_cache_defers_in(const SymbCache* cache, const SymbLayer* layer);
// The layer's side of a record made late: its symbol into its slot.
void symb_layer_place_deferred(SymbLayer* layer, unsigned slot, Node* name, const void* record);
// The layer loses `count` defines of a run dropped before they were made.
void symb_layer_forget_deferred(SymbLayer* layer, unsigned count);

// Asks the memory for the part of the cache's table where name would be,
// ahead of a declaration or look-up of it.
void symb_cache_prefetch(const SymbCache* cache, const Node* name);

// Records that the table's layers, classes or symbols changed: the shared
// copy made before no longer stands for it.
void symb_table_note_change(SymbTable* table);

#include "checker/core/utils/assoc.h"

// The table's category memo (symbol or expression to category code), emptied
// first when a symbol was removed or changed kind since the last call.
hash_ptr symb_table_get_category_memo(SymbTable* table);
// Records that a symbol was removed or changed kind: the memoised categories
// of names and expressions may no longer hold.
void symb_table_forget_categories(SymbTable* table);
// Records that a category being worked out read a name that is not
// declared, and that a symbol was declared: after both, the memoised
// categories may no longer hold.
void symb_table_note_undeclared_in_category(SymbTable* table);
void symb_table_note_declaration(SymbTable* table);
