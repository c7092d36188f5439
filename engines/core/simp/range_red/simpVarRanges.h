// Reachable value extraction: the exact values every variable takes in a
// BDD of states, one domain per variable, read by enumerating the encodings
// of the variable's bits that vary among the states (the bits fixed in all
// states are read once). Integer, real and array variables have no entry.
#pragma once

#include "checker/core/dd/DDMgr.h"
#include "engines/core/simp/simp.h"

class BddEnc;

// The caller owns the table and its domains (range_free_ranges).
SimpDomainMap* simp_extract_var_ranges(BddEnc* enc, bdd_ptr states);
