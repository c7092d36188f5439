// Out-of-line destructor of the proof base, so the vtable lives here.
#include "smt/proof/Proof.h"

namespace qsol::proof {

Proof::~Proof() = default;

} // namespace qsol::proof
