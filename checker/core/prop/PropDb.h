// The property database of an environment (stored under ENV_PROP_DB) as the
// start-up's batch run uses it: size, indexed access, property types and the
// verification of all properties of one type.
#pragma once

class PropDb;
class Prop;

// Property type codes.
inline constexpr int PROP_TYPE_NONE = 101;
inline constexpr int PROP_TYPE_CTL = 102;
inline constexpr int PROP_TYPE_LTL = 103;
inline constexpr int PROP_TYPE_PSL = 104;
inline constexpr int PROP_TYPE_INVAR = 105;
inline constexpr int PROP_TYPE_COMPUTE = 106;

// Number of properties (0 for a null database).
int PropDb_get_size(const PropDb* db);
// The property at index, null beyond the end.
Prop* PropDb_get_prop_at_index(const PropDb* db, int index);
// Verifies every property of the type, in cone-size order when
// use_coi_size_sorting is set, and prints the results.
void PropDb_ordered_verify_all_type(PropDb* db, int type);

int Prop_get_type(const Prop* prop);
// A PSL property whose formula converts to LTL.
bool Prop_is_psl_ltl(const Prop* prop);
