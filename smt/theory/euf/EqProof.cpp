// Destructors of the equality proof steps: each releases what it holds.
#include "smt/theory/euf/EqProof.h"

namespace qsol::euf {

EqProof::~EqProof() = default;
EqHyp::~EqHyp() = default;

EqTrans::~EqTrans()
{
    for (EqProof *p : steps_) {
        p->release();
    }
}

EqCongr::~EqCongr()
{
    for (EqProof *p : steps_) {
        proof::release(p);
    }
}

EqNeq::~EqNeq() { proof_->release(); }

EqNumericNeq::~EqNumericNeq() { proof::release(proof_); }

EqDynAck::~EqDynAck() = default;

} // namespace qsol::euf
