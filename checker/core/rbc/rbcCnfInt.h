// The two CNF conversions behind Rbc_Convert2Cnf. Both run after a clean
// visit of the formula, push clauses and variables on the caller's lists,
// write the formula literal and return the highest CNF variable handed out.
#pragma once

#include "checker/core/rbc/rbcInt.h"

int rbc_cnf_tseitin(RbcManager* mgr, Rbc* f, LinkedStack* clauses, LinkedStack* vars, int* literal);
int rbc_cnf_sheridan(RbcManager* mgr, Rbc* f, int polarity, LinkedStack* clauses, LinkedStack* vars,
                     int* literal);

// A new malloc'ed clause [lits..., 0]; with null lits the n literals are left to the caller.
int* rbc_cnf_new_clause(const int* lits, int n);
