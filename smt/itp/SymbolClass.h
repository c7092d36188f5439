#pragma once
// The side of a formula by what it speaks of: the classes of its terms by
// their symbols, joined over the Boolean and relational structure. The
// classes an interpolation fixes for atoms say on which side an atom is
// assumed; this asks where its symbols occur.
#include "smt/itp/TermClassifier.h"

namespace qsol::itp {

// A_LOCAL, B_LOCAL or AB_COMMON when every term agrees with that side (or
// is common), AB_MIXED when terms of both sides meet, UNKNOWN when a term
// has a symbol of neither side.
TermClass symbol_class(const TermClassifier &c, Term *t);

} // namespace qsol::itp
