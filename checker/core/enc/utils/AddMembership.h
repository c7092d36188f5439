// Equality and set membership of two ADDs whose leaves are integers, in
// time linear in their sizes and the number of binary digits of their
// values, instead of the pairs of their sub-diagrams.
#pragma once

#include "checker/core/dd/DDMgr.h"

// Whether op is one of the two operators computed here (node_equal,
// node_setin).
bool AddMembership_applies_to(AddLeafOp op);
// The same diagram as add_apply(dd, op, f, g) for op node_equal or
// node_setin; a new reference. Operands with leaves other than integers go
// to add_apply.
add_ptr AddMembership_apply(DDMgr* dd, AddLeafOp op, add_ptr f, add_ptr g);
