// The DD variables handler: hands out ranges of consecutive DD variable
// levels to the encoders and keeps each range as a fixed block of the
// package's variable-group tree, so that reordering moves it as one unit.
//
// A request may share an existing group of exactly the same range and chunk,
// or nest inside one as a logical subgroup (no package block of its own);
// otherwise a physical group is made at the first free place, creating
// variables at the bottom of the order when needed. Every request is
// answered with a token (GroupInfo) that its owner gives back with
// VarsHandler_release_group (the group goes when its last user leaves) or
// VarsHandler_dissolve_group (the group goes at once). While its group
// exists a token's low/high follow the group through reorderings
// (VarsHandler_update_levels); a token whose group was destroyed has
// low = high = -1 and giving it back only frees it.
//
// Callers switch dynamic reordering off around reservations and releases.
#pragma once

#include <cstdio>
#include <span>

class DDMgr;
class VarsHandler;

// A reservation token; owned by the caller until given back.
struct GroupInfo {
  unsigned id = 0;
  int low = -1;   // first level of the range
  int high = -1;  // last level, low + size - 1
};

VarsHandler* VarsHandler_create(DDMgr* dd);
// Destroys every group (dissolving the package blocks) and invalidates the
// tokens still held.
void VarsHandler_destroy(VarsHandler* self);
DDMgr* VarsHandler_get_dd_manager(const VarsHandler* self);

// Reserves size consecutive levels from level (negative: the handler
// chooses), sharing a matching group when shared; stores the first level
// obtained in *level_obtained and returns the token.
GroupInfo* VarsHandler_reserve_group(VarsHandler* self, int level, int size, int chunk,
                                     bool shared, int* level_obtained);
// True when the range could be reserved as a shared group without conflict.
bool VarsHandler_can_group(const VarsHandler* self, int level, int size, int chunk);
// Gives a token back (and frees it); true when its group was removed.
bool VarsHandler_release_group(VarsHandler* self, GroupInfo* token);
// Gives a token back (and frees it) and removes its group whatever its
// other users.
void VarsHandler_dissolve_group(VarsHandler* self, GroupInfo* token);
// The same for every token, in their order.
void VarsHandler_dissolve_groups(VarsHandler* self, std::span<GroupInfo* const> tokens);
// Re-reads every group's levels after reorderings.
void VarsHandler_update_levels(VarsHandler* self);
void VarsHandler_print(const VarsHandler* self, FILE* out);
