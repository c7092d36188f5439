#pragma once
// The base of every proof node of the library: a reference-counted node that
// is deleted through its virtual destructor when its last holder releases
// it. A node starts with one reference, owned by its maker; a holder that
// keeps a node in a chain or a map raises the count with `ref`.
#include <cstdint>
#include <memory>

namespace qsol::proof {

class Proof {
public:
    Proof() = default;
    Proof(const Proof &) = delete;
    Proof &operator=(const Proof &) = delete;
    virtual ~Proof();

    Proof *ref()
    {
        ++refcount_;
        return this;
    }
    // Lowers the count; deletes the node at 0.
    void release()
    {
        if (--refcount_ == 0) {
            delete this;
        }
    }
    std::uint32_t refcount() const { return refcount_; }

private:
    std::uint32_t refcount_ = 1;
};

// Releases a node that may be null.
inline void release(Proof *p)
{
    if (p) {
        p->release();
    }
}

// Holds one reference of a node and releases it when it goes.
struct ProofReleaser {
    void operator()(Proof *p) const { p->release(); }
};
using ProofPtr = std::unique_ptr<Proof, ProofReleaser>;

} // namespace qsol::proof
