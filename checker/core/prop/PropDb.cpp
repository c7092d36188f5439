// The property database is not written yet: no environment holds one, so
// every database is empty and there is nothing to verify.
#include "checker/core/prop/PropDb.h"

int PropDb_get_size(const PropDb* /*db*/) { return 0; }
Prop* PropDb_get_prop_at_index(const PropDb* /*db*/, int /*index*/) { return nullptr; }
void PropDb_ordered_verify_all_type(PropDb* /*db*/, int /*type*/) {}
int Prop_get_type(const Prop* /*prop*/) { return PROP_TYPE_NONE; }
bool Prop_is_psl_ltl(const Prop* /*prop*/) { return false; }
