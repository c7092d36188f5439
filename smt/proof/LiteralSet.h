#pragma once
// A small set of DPLL literals held through one pointer and shared
// copy-on-write: copies of a handle share one sorted vector with a count,
// and the first change made through a shared handle detaches it. The proof
// walkers keep one per proof node (the clause a node derives, the literals
// a resolution may drop), where most sets pass unchanged from a node to its
// parent.
#include <cstddef>
#include <vector>

namespace qsol::proof {

class LiteralSet {
public:
    struct Rep {
        std::vector<int> lits; // strictly ascending
        int count = 1;
    };

    LiteralSet() = default;
    LiteralSet(const LiteralSet &o) : rep_(o.rep_) { grab(); }
    LiteralSet(LiteralSet &&o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
    LiteralSet &operator=(const LiteralSet &o)
    {
        assign(o);
        return *this;
    }
    LiteralSet &operator=(LiteralSet &&o) noexcept
    {
        swap(o);
        return *this;
    }
    ~LiteralSet() { release(); }

    // Null handle, leaving the representation to its other holders.
    void reset() { rep_ = nullptr; }
    LiteralSet share() const { return *this; }
    void assign(const LiteralSet &other);
    void release();
    void swap(LiteralSet &other) noexcept
    {
        Rep *t = rep_;
        rep_ = other.rep_;
        other.rep_ = t;
    }
    bool empty() const { return !rep_ || rep_->lits.empty(); }
    std::size_t size() const { return rep_ ? rep_->lits.size() : 0; }
    // Whether l is present, and where it is or would go.
    bool find(int l, std::size_t &pos) const;
    bool contains(int l) const
    {
        std::size_t pos;
        return find(l, pos);
    }
    // Makes the representation this handle's own; true when it allocated.
    bool make_unique();
    void clear();
    void insert(int l);
    void erase(int l);
    // this := this ∪ other
    void merge(const LiteralSet &other);
    // this := this ∩ (other ∪ {k})
    void intersect_keeping(const LiteralSet &other, int k);

    const int *begin() const { return rep_ ? rep_->lits.data() : nullptr; }
    const int *end() const { return rep_ ? rep_->lits.data() + rep_->lits.size() : nullptr; }
    // Whether two handles share one representation (for tests).
    bool shares_with(const LiteralSet &o) const { return rep_ && rep_ == o.rep_; }

private:
    void grab()
    {
        if (rep_) {
            ++rep_->count;
        }
    }
    Rep *rep_ = nullptr;
};

} // namespace qsol::proof
