// The property database of an environment (stored under ENV_PROP_DB): every
// property of the current model, numbered from 0 in the order of addition.
//
// It is filled from the flattened model's specifications (PropDb_fill, after
// PropDb_clean) when the hierarchy is flattened, grown by the property
// commands and by the engines, and owns its properties. Adding a property
// type-checks it and rejects input variables where its kind forbids them;
// verification runs each property's `verify` operation, optionally in the
// order of increasing cone of influence (option use_coi_size_sorting).
//
// Indexes are positions: properties are only appended and the database is
// only emptied as a whole.
#pragma once

#include <cstdio>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/prop/Prop.h"

class OStream;
class SymbTable;
class FlatHierarchy;
class ErrorMgr;
class NodeSeq;
struct GenList;
struct Node;
struct Set;

// Property type codes under the names the batch run uses.
inline constexpr int PROP_TYPE_NONE = Prop_NoType;
inline constexpr int PROP_TYPE_CTL = Prop_Ctl;
inline constexpr int PROP_TYPE_LTL = Prop_Ltl;
inline constexpr int PROP_TYPE_PSL = Prop_Psl;
inline constexpr int PROP_TYPE_INVAR = Prop_Invar;
inline constexpr int PROP_TYPE_COMPUTE = Prop_Compute;

class PropDb : public EnvObject {
 public:
  explicit PropDb(PellumEnv* env);
  PropDb(const PropDb&) = delete;
  PropDb& operator=(const PropDb&) = delete;

  void finalize(void* arg) override;

  // The overridable operations; the defaults are the propdb_ functions.
  virtual int prop_create_and_add(SymbTable* st, Node* expr, PropType type);
  virtual void verify_all();

  // Destroys every property and empties the array.
  void clear();

  std::vector<Prop*> props;  // owned
  int print_fmt = PROP_DB_FMT_TABULAR;

 protected:
  ~PropDb() override;
};

// ---------------------------------------------------------------------------
// Life cycle
PropDb* PropDb_create(PellumEnv* env);
void PropDb_destroy(PropDb* self);
// Destroys all properties and re-initialises the database in place.
void PropDb_clean(PropDb* self);

// ---------------------------------------------------------------------------
// Access
// Number of properties (0 for a null database).
int PropDb_get_size(const PropDb* self);
// The property at index, NULL at or beyond the end.
Prop* PropDb_get_prop_at_index(const PropDb* self, int index);
Prop* PropDb_get_last(const PropDb* self);
int PropDb_get_print_fmt(const PropDb* self);
// Returns the previous format.
int PropDb_set_print_fmt(PropDb* self, int format);
// 0 on success; a property with index -1 first receives the current size.
int PropDb_add(PropDb* self, Prop* prop);
// Index of the new property, or -1.
int PropDb_prop_create_and_add(PropDb* self, SymbTable* st, Node* expr, PropType type);
void PropDb_verify_all(PropDb* self);
bool PropDb_is_prop_registered(const PropDb* self, const Prop* prop);
int PropDb_get_prop_name_index(const PropDb* self, Node* name);
int PropDb_get_prop_index_by_trace(const PropDb* self, int trace);
// New lists of Prop* in index (or cone-size) order; the caller destroys them.
GenList* PropDb_get_props_of_type(const PropDb* self, PropType type);
GenList* PropDb_get_ordered_props_of_type(PropDb* self, PropType type);
GenList* PropDb_get_coi_ordered_props_of_type(PropDb* self, FlatHierarchy* hierarchy,
                                              PropType type);

// ---------------------------------------------------------------------------
// Parsing and adding
int PropDb_prop_parse_and_add(PropDb* self, SymbTable* st, const char* text, PropType type,
                              Node* name);
int PropDb_prop_parse_name(const PropDb* self, const char* text);
int PropDb_get_prop_index_from_string(const PropDb* self, const char* text);
// 0, or 1 when a property could not be added.
int PropDb_fill(PropDb* self, SymbTable* st, Node* ctl_specs, Node* compute_specs,
                Node* ltl_specs, Node* psl_specs, Node* invar_specs);
// A new set of the properties named by an index list ("1,3-4"); user errors
// on bad items.
Set* PropDb_get_props_from_indexes(const PropDb* self, ErrorMgr* errmgr, const char* text);
Set* PropDb_env_get_props_from_indexes(PellumEnv* env, const char* text);
// A new list of the indexes (as intptr_t in the data pointers) of the
// invariants added from the convertible properties of the list.
GenList* PropDb_add_invars_from_props(PropDb* self, GenList* props);

// ---------------------------------------------------------------------------
// Verification
int PropDb_verify_all_type(PropDb* self, PropType type);
void PropDb_verify_all_type_wrapper(PropDb* self, PropType type);
void PropDb_ordered_verify_all_type(PropDb* self, FlatHierarchy* hierarchy, PropType type);
void PropDb_ordered_verify_all(PropDb* self, FlatHierarchy* hierarchy);
void PropDb_verify_prop_at_index(PropDb* self, int index);
// 0, or 1 after an error.
int PropDb_check_property(PropDb* self, PropType type, const char* formula, int index);

// ---------------------------------------------------------------------------
// Cone of influence
// New sequence of pairs (cons cells: property, cone), smallest cone first.
NodeSeq* PropDb_order_by_coi_size(PropDb* self, FlatHierarchy* hierarchy);
// New sequence of pairs (cone, set of the properties sharing it).
NodeSeq* PropDb_get_coi_grouped_properties(PropDb* self, FlatHierarchy* hierarchy);

// ---------------------------------------------------------------------------
// Printing
void PropDb_print_list_header(const PropDb* self, OStream* out);
void PropDb_print_list_footer(const PropDb* self, OStream* out);
void PropDb_print_all(const PropDb* self, OStream* out);
void PropDb_print_props_of_status(const PropDb* self, OStream* out, PropStatus status);
void PropDb_print_props_of_type(const PropDb* self, OStream* out, PropType type);
void PropDb_print_props_of_status_and_type(const PropDb* self, OStream* out, PropStatus status,
                                           PropType type);
int PropDb_print_prop_at_index(const PropDb* self, OStream* out, int index);
// The listing behind show_property; file is not closed.
int PropDb_show_property(PropDb* self, bool print_props_num, int format, PropType type,
                         PropStatus status, int index, std::FILE* file);
