// Destruction of a theory-combination chain: the head first, then every
// step in order.
#include "smt/theory/TheoryCombinationChain.h"

namespace qsol::proof {

TheoryCombinationChain::~TheoryCombinationChain()
{
    proof::release(head_);
    for (auto &[eq, p] : steps_) {
        eq->dispose();
        proof::release(p);
    }
}

} // namespace qsol::proof
