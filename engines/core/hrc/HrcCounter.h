// Counter identification: the state variables of a module hierarchy that
// behave as saturating counters (word variables that start at zero, count
// up by one while enabled, stop at a constant limit and are reset to zero
// when disabled), found by name prefix, by a variable file, or from the
// (counter, limit) pairs of a limit list; and the check that a counter is
// used only by comparison with its limit.
//
//   CounterIdentifier* id = CounterIdentifier_create(root, nullptr);
//   CounterIdentifier_identify(id, nullptr, false);   // names "counter_..."
//   if (!CounterIdentifier_has_no_counters(id)) ...
//   CounterIdentifier_destroy(id);   // frees the counter records too
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class HrcNode;
struct Node;
struct Set;

// One identified counter.
class HrcCounter {
 public:
  HrcNode* instance = nullptr;
  Node* var = nullptr;  // the declaration (name, type) of its instance
  int limit_value = -1;
  int width = -1;
  Node* limit_expr = nullptr;
  Node* enabled = nullptr;
  Node* enabled_name = nullptr;
  Node* expired = nullptr;
  Node* init_constraint = nullptr;  // (init assignment, ASSIGN)
  Node* next_constraint = nullptr;  // (next assignment, ASSIGN)
  PellumEnv* env = nullptr;
};

HrcCounter* HrcCounter_create(PellumEnv* env);
void HrcCounter_destroy(HrcCounter* self);
HrcNode* HrcCounter_get_instance(const HrcCounter* self);
Node* HrcCounter_get_var(const HrcCounter* self);
// The declared name of the counter (relative to its instance).
Node* HrcCounter_get_name(const HrcCounter* self);
int HrcCounter_get_limit_value(const HrcCounter* self);
int HrcCounter_get_width(const HrcCounter* self);
Node* HrcCounter_get_limit_expr(const HrcCounter* self);
Node* HrcCounter_get_enabled(const HrcCounter* self);
Node* HrcCounter_get_enabled_name(const HrcCounter* self);
void HrcCounter_set_enabled_name(HrcCounter* self, Node* name);
Node* HrcCounter_get_expired(const HrcCounter* self);
// The init and next assignments (ASSIGN nodes: symbol, value).
Node* HrcCounter_get_init_assign(const HrcCounter* self);
Node* HrcCounter_get_next_assign(const HrcCounter* self);
// Unsigned word constants of the counter's width: 0, 1 and the limit.
Node* HrcCounter_get_zero(const HrcCounter* self);
Node* HrcCounter_get_one(const HrcCounter* self);
Node* HrcCounter_get_limit_word(const HrcCounter* self);
// case !enabled : 0; v < limit : v + 1; TRUE : limit; esac
Node* HrcCounter_get_saturated_next(const HrcCounter* self);
void HrcCounter_print(const HrcCounter* self, std::FILE* out);

class CounterIdentifier;

// A prefix of null means "counter_".
CounterIdentifier* CounterIdentifier_create(HrcNode* root, const char* prefix);
// Frees the identifier and the counter records of its runs (hierarchies
// built from them keep only shared expressions).
void CounterIdentifier_destroy(CounterIdentifier* self);
// names: null (automatic, by prefix), a set of full names, or in list mode
// a set of (name, limit) pairs.
void CounterIdentifier_identify(CounterIdentifier* self, Set* names, bool list_mode);
// The same, with the per-module report on `out` and the not-found messages
// on the error stream.
void CounterIdentifier_identify_verbose(CounterIdentifier* self, Set* names, std::FILE* out, bool list_mode);
void CounterIdentifier_print(CounterIdentifier* self, std::FILE* out);
bool CounterIdentifier_has_no_counters(const CounterIdentifier* self);
bool CounterIdentifier_is_counter(const CounterIdentifier* self, Node* declaration);
// The counters of an instance (empty when none).
const std::vector<HrcCounter*>& CounterIdentifier_get_counters_of(const CounterIdentifier* self, HrcNode* node);
std::vector<HrcCounter*> CounterIdentifier_get_all_counters(const CounterIdentifier* self);
void CounterIdentifier_compute_max_limit(CounterIdentifier* self);
int CounterIdentifier_get_max_limit(const CounterIdentifier* self);
int CounterIdentifier_get_max_limit_width(const CounterIdentifier* self);
// True when some counter is used other than by comparison with its limit
// (each misuse reported on the error stream).
bool CounterIdentifier_check_counters_usage(CounterIdentifier* self);

// Variable files (variable-ordering syntax): 0, or 1 after "Unable to open
// variable file".
int Hrc_read_variable_list(PellumEnv* env, const char* file_name, Set** names);
// Limit lists ("SIMPWFF c1 <= l1 & c2 <= l2"): the (name, limit) pairs
// (hash-consed cons nodes). 0, or 1 after a message.
int Hrc_read_counter_limit_list(PellumEnv* env, const char* file_name, Set** pairs);
// The pairs as a limit list, on `out` or (null) on the output stream.
int Hrc_print_counter_limits(PellumEnv* env, Set* pairs, std::FILE* out);
