// The flat handle interface of the IC3 library: one handle holds one model
// loaded from an AIGER circuit, the options, the prover of the last check and
// its result. No exception leaves these functions: failures give -1 or null
// and the handle's last error. Literals are AIGER literals; arrays handed
// out are malloc'ed and returned through zorlic3_free_memory.
//
//   zorlic3_handle* h = zorlic3_new();
//   zorlic3_load_aiger(h, circuit);
//   zorlic3_set_option(h, "-a", "ic3");
//   int r = zorlic3_prove(h, 0);          // 0 holds, 1 violated, 2 unknown, -1 error
//   int* w = zorlic3_get_witness(h);       // steps (r == 1) or invariant clauses
//   zorlic3_free_memory(w);
//   zorlic3_free(h);
#pragma once

#include <cstdio>

struct aiger;
struct zorlic3_handle;

extern "C" {
zorlic3_handle* zorlic3_new();
void zorlic3_free(zorlic3_handle* h);
const char* zorlic3_last_error(zorlic3_handle* h);
int zorlic3_set_option(zorlic3_handle* h, const char* name, const char* value);
const char* zorlic3_get_option(zorlic3_handle* h, const char* name);
int zorlic3_set_search_bound_callback(zorlic3_handle* h, void (*fn)(int, void*), void* user);
// Verbose output (the options -v and -V) goes to out, not owned, instead of
// the standard output; null sets the standard output back.
int zorlic3_set_output(zorlic3_handle* h, FILE* out);
int zorlic3_load_aiger(zorlic3_handle* h, aiger* circuit);
int zorlic3_set_init_clauses(zorlic3_handle* h, const int* lits);
int zorlic3_prove(zorlic3_handle* h, int property_index);
int* zorlic3_get_witness(zorlic3_handle* h);
char** zorlic3_get_stats(zorlic3_handle* h);
char* zorlic3_get_options_help(zorlic3_handle* h);
void zorlic3_free_memory(void* p);
}
