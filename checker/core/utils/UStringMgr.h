// Unique strings: every distinct text is stored once as a UString record and
// asking for a stored text returns the same record, so strings are compared
// (and used as table keys) by record address. Records live as long as their
// manager. One shared manager per environment, stored under
// ENV_USTRING_MANAGER ("+#_ustring_manager").
//
// The table starts with 512 buckets and doubles whenever it holds two texts
// per bucket; records come from blocks of 1022, so interning a new text costs one copy of
// the text and, every 1022 texts, one block.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class UStringMgr;

struct UString {
  UString* next;       // next record of the same bucket
  char* text;          // owned copy of the interned text
  unsigned long hash;  // the text's hash, so that chains and growth need not read texts
};
typedef UString* string_ptr;

UStringMgr* UStringMgr_create();
void UStringMgr_destroy(UStringMgr* self);
// The record of text (never null), interned on first use. text must not be
// null; the caller's buffer is not kept.
UString* UStringMgr_find_string(UStringMgr* self, const char* text);
// The record of text when it is interned already, else null (nothing is
// interned).
UString* UStringMgr_lookup_string(const UStringMgr* self, const char* text);
// Starts loading the table's bucket of the text, for an interning that
// follows soon (see NodeMgr_prefetch_node). Changes nothing.
void UStringMgr_prefetch(const UStringMgr* self, const char* text);
// The stored characters; never modified or freed by the caller.
const char* UString_get_text(const UString* str);

// Makes room for `more` texts beyond those held: the table takes at once the
// bucket count its doubling would reach while they are interned, so that a
// reader that knows how many names it makes rehashes once.
void UStringMgr_reserve(UStringMgr* self, unsigned long more);

// Statistics: texts interned, bytes of record blocks allocated, buckets.
int UStringMgr_get_count(const UStringMgr* self);
long UStringMgr_get_memory_in_use(const UStringMgr* self);
unsigned long UStringMgr_get_bucket_count(const UStringMgr* self);

void UStringMgr_Pkg_init(PellumEnv* env);
void UStringMgr_Pkg_quit(PellumEnv* env);
