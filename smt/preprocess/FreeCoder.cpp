#include "smt/preprocess/FreeCoder.h"

namespace qsol {

FreeCoder::~FreeCoder() = default;

bool FreeCoder::is_free_input(Term *) { return false; }

} // namespace qsol
