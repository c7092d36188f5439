// Drosk change lists: how the user's own Drosk model must change to host a
// synthesised FDIR component (subcomponents and connections added to an
// implementation of the user's model), collected over a run under
// "ENV_DROSK_CHANGES" and written as an XML document.
//
// A change is a component implementation whose subcomponents and
// connections are the ones to add; its other parts are never written. The
// list is a stack: the newest change is written first.
#pragma once

#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/drosk/drosk.h"

struct SpecHolder;

struct DroskChange {
  DroskComponentImp* imp = nullptr;
};

struct DroskChangeList {
  SynthList<DroskChange*> changes;
};

inline constexpr const char* ENV_DROSK_CHANGES = "ENV_DROSK_CHANGES";
inline constexpr const char* ENV_DROSK_PENDING_CHANGES = "ENV_DROSK_PENDING_CHANGES";

DroskChangeList* drosk_changes_create();
void drosk_changes_add(DroskChangeList* list, DroskComponentImp* imp);
// Writes the list as an XML document (no declaration); every text is
// escaped, so names holding "<" or "&" (expressions of the user's model)
// keep the document well formed and read back as written.
void drosk_print_changes(const DroskChangeList* list, std::FILE* out);

// The environment's change list, or null when none was made yet.
DroskChangeList* drosk_changes_of(PellumEnv* env);
// The environment's change list, created empty and stored when absent.
DroskChangeList* drosk_changes_get_or_create(PellumEnv* env);
// The pending connections (between expressions of the user's model and
// FDIR ports) the FDIR builder left for the root change; null when none.
SynthList<DroskConnection*>* drosk_pending_connections(PellumEnv* env);

// The root name derived from the printed module name of the hierarchy's
// instance "root": its first 16 characters dropped, the character just
// before the first "." removed, cut at the first double quote. False (and
// out untouched) when there is no such instance or the name has not that
// shape.
bool plenix_root_full_name(PellumEnv* env, std::string* module_text, std::string* out);
// Builds the Plenix driver's root change (the FDIR implementation as
// "myfdir", connections from the task's observables and events to the
// FDIR's ports, the pending connections) and adds it to the list. Returns
// the list, or null after a message on the error stream when the root
// implementation's name cannot be derived (nothing is added then).
DroskChangeList* plenix_build_changes(PellumEnv* env, DroskComponentImp* fdir, const SpecHolder* spec,
                                      DroskChangeList* list);

// The body of the change-list dump commands: "Change XML not available!"
// (1) without a list; else the list written to the file (or the output
// stream when path is null) and "changes dumped."; a file that cannot be
// opened is reported and fails (1).
int drosk_dump_changes_command(PellumEnv* env, const char* path);
