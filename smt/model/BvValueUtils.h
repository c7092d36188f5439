#pragma once
// Small exact helpers for bit-vector values: numerals from machine integers,
// inverses modulo a power of two and wrapping into [0, 2^w).
#include "smt/terms/TermManager.h"
#include "smt/utils/Number.h"

namespace qsol {

// The numeral of value at width (value must lie in [0, 2^width)).
Term *make_bv_number_from_int(TermManager *manager, long value, unsigned width);
// The t in [0, M) with t * m = 1 modulo M, for m >= 0 coprime with M > 0
// (0 when m is 0).
Number mod_inverse(const Number &m, const Number &M);
// x brought back into [0, 2^w) for x in [-2^w, 2^(w+1)).
Number wrap_bv_value(const Number &x, unsigned w);

} // namespace qsol
