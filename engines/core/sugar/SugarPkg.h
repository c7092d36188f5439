// Life cycle of the sugar package: the memo tables of the PSL translator,
// one pointer-keyed association table per kind of cached result, stored in
// the environment under a fixed name. Init creates the eight tables, quit
// frees them (not the cached values, which their producers own, except the
// observer records and premise automata of SugarSuffixSmv.h); a reset
// runs both, so every translation cache starts empty.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Sugar_Pkg_init(PellumEnv* env);
void Sugar_Pkg_quit(PellumEnv* env);
void Sugar_Pkg_reinit(PellumEnv* env);

void Sugar_memo_hash_init(PellumEnv* env, const char* name);
void Sugar_memo_hash_quit(PellumEnv* env, const char* name);
void* Sugar_memo_hash_lookup(PellumEnv* env, const void* key, const char* name);
void Sugar_memo_hash_insert(PellumEnv* env, const void* key, void* value, const char* name);

// Names of the eight tables, in creation order.
inline constexpr const char* kSugarMemoTables[] = {
    "sb00_eh00_memoizing_hash",
    "suffix_operator_memoizing_hash",
    "sere_memoizing_hash",
    "sos_automata_memoizing_hash",
    "sugar_automata_memoizing_hash",
    "automata_addon_memoizing_hash",
    "replace_var_normalize_memoizing_hash",
    "sonf_replace_var_normalize_memoizing_hash",
};
