// The two accessors of BeCnf that the SAT interface uses, kept in a file of
// their own so the SAT package's tests can link stand-ins for them.
#include "checker/core/be/BeCnfRecord.h"

int BeCnf_get_formula_literal(BeCnf* self) { return self->formulaLiteral; }

LinkedStack* BeCnf_get_clauses(BeCnf* self) { return self->clauses; }
