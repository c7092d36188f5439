// The sugar package's memo tables (see SugarPkg.h).
#include "engines/core/sugar/SugarPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/assoc.h"
#include "engines/core/sugar/LtlRewrite.h"
#include "engines/core/sugar/SugarSuffixSmv.h"

// Keeps one association table per memo name in the environment, so lookups and inserts need only
// the name and find the table anew each time. Package init creates the listed tables, quit
// releases them along with one made on demand, and reinit chains the two so that no cached entry
// survives.
void Sugar_memo_hash_init(PellumEnv* env, const char* name) { PellumEnv_set_value(env, name, new_assoc()); }

// Takes the table out of the environment before freeing it, so no later lookup by name can reach
// freed memory. A name without a table is a no-op.
void Sugar_memo_hash_quit(PellumEnv* env, const char* name) {
  auto* table = static_cast<hash_ptr>(PellumEnv_remove_value(env, name));
  if (table == nullptr) return;
  assoc_clear(table);
  assoc_free(table);
}

void* Sugar_memo_hash_lookup(PellumEnv* env, const void* key, const char* name) {
  auto* table = static_cast<hash_ptr>(PellumEnv_get_value(env, name));
  return table == nullptr ? nullptr : assoc_find(table, key);
}

// Without a table under the name the value is dropped silently, so caching is optional for
// callers.
void Sugar_memo_hash_insert(PellumEnv* env, const void* key, void* value, const char* name) {
  auto* table = static_cast<hash_ptr>(PellumEnv_get_value(env, name));
  if (table != nullptr) assoc_insert(table, key, value);
}

void Sugar_Pkg_init(PellumEnv* env) {
  for (const char* name : kSugarMemoTables) Sugar_memo_hash_init(env, name);
}

void Sugar_Pkg_quit(PellumEnv* env) {
  // The observer records and premise automata belong to their tables.
  sos_automata_memo_quit(env);
  sugar_automata_memo_quit(env);
  automata_addon_memo_quit(env);
  // Must follow the calls above: once a table is removed, its values can no longer be found by
  // name.
  for (const char* name : kSugarMemoTables) Sugar_memo_hash_quit(env, name);
  Sugar_memo_hash_quit(env, kLtlImpliesMemo);  // created on first use
}

void Sugar_Pkg_reinit(PellumEnv* env) {
  Sugar_Pkg_quit(env);
  Sugar_Pkg_init(env);
}
