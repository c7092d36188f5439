// The copy-on-write literal set: every change first makes the
// representation unshared; merging walks both sorted sequences once.
#include "smt/proof/LiteralSet.h"

#include <algorithm>

namespace qsol::proof {

void LiteralSet::assign(const LiteralSet &other)
{
    // Self-assignment has to stop here: release would null other.rep_ as well, and the set would
    // be lost.
    if (rep_ == other.rep_) {
        return;
    }
    release();
    rep_ = other.rep_;
    grab();
}

void LiteralSet::release()
{
    // The last holder deletes the representation; otherwise only this handle lets go and the
    // others keep it.
    if (rep_ && --rep_->count == 0) {
        delete rep_;
    }
    rep_ = nullptr;
}

// On a miss pos is the insertion point: looking for 6 in {2, 5, 9} gives false and pos 2. A null
// handle gives pos 0.
bool LiteralSet::find(int l, std::size_t &pos) const
{
    pos = 0;
    if (!rep_) {
        return false;
    }
    auto it = std::lower_bound(rep_->lits.begin(), rep_->lits.end(), l);
    pos = static_cast<std::size_t>(it - rep_->lits.begin());
    return it != rep_->lits.end() && *it == l;
}

bool LiteralSet::make_unique()
{
    if (!rep_) {
        rep_ = new Rep;
        return true;
    }
    if (rep_->count >= 2) {
        // The count is at least 2 here, so the decrement leaves the old representation alive for
        // its other holders, while the copy starts with its own count of 1.
        --rep_->count;
        Rep *copy = new Rep;
        copy->lits = rep_->lits;
        rep_ = copy;
        return true;
    }
    return false;
}

void LiteralSet::clear()
{
    if (empty()) {
        return;
    }
    make_unique();
    rep_->lits.clear();
}

void LiteralSet::insert(int l)
{
    if (!rep_) {
        rep_ = new Rep;
        rep_->lits.push_back(l);
        return;
    }
    std::size_t pos;
    if (find(l, pos)) {
        return;
    }
    make_unique();
    // pos was computed before make_unique and still holds, because a detached copy has the same
    // elements in the same order.
    rep_->lits.insert(rep_->lits.begin() + static_cast<std::ptrdiff_t>(pos), l);
}

void LiteralSet::erase(int l)
{
    std::size_t pos;
    if (!find(l, pos)) {
        return;
    }
    make_unique();
    rep_->lits.erase(rep_->lits.begin() + static_cast<std::ptrdiff_t>(pos));
}

void LiteralSet::merge(const LiteralSet &other)
{
    if (empty()) {
        assign(other);
        return;
    }
    if (other.empty()) {
        return;
    }
    make_unique();
    std::vector<int> out;
    out.reserve(size() + other.size());
    std::set_union(rep_->lits.begin(), rep_->lits.end(), other.rep_->lits.begin(), other.rep_->lits.end(),
                   std::back_inserter(out));
    rep_->lits.swap(out);
}

void LiteralSet::intersect_keeping(const LiteralSet &other, int k)
{
    make_unique();
    std::vector<int> &v = rep_->lits;
    const int *o = other.begin(), *oe = other.end();
    std::size_t kept = 0;
    // One pass is enough because both sequences ascend, and kept never overtakes the element being
    // read, so v can be overwritten in place. {1, 3, 5} with other = {3} and k = 5 leaves {3, 5}.
    for (int x : v) {
        while (o != oe && *o < x) {
            ++o;
        }
        if (x == k || (o != oe && *o == x)) {
            v[kept++] = x;
        }
    }
    v.resize(kept);
}

} // namespace qsol::proof
