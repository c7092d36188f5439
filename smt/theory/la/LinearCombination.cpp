// Sparse linear combinations (see LinearCombination.h). Lookups are binary
// searches; eliminate is one merge pass into a reusable scratch vector.
#include "smt/theory/la/LinearCombination.h"

#include <algorithm>
#include <cassert>
#include <ostream>

namespace qsol::la {

namespace {
const Number &zero_number()
{
    static const Number z(0L);
    return z;
}
} // namespace

LinearCombination::LinearCombination(const LinearCombination &o)
    : entries_(o.entries_), constant_(o.constant_ ? std::make_unique<Number>(*o.constant_) : nullptr),
      head_(o.head_)
{
}

LinearCombination &LinearCombination::operator=(const LinearCombination &o)
{
    if (this == &o) {
        return *this;
    }
    entries_ = o.entries_;
    if (o.constant_) {
        if (constant_) {
            *constant_ = *o.constant_;
        } else {
            constant_ = std::make_unique<Number>(*o.constant_);
        }
    } else {
        constant_.reset();
    }
    head_ = o.head_;
    return *this;
}

const Number &LinearCombination::constant() const { return constant_ ? *constant_ : zero_number(); }

LinearCombination::Entries::const_iterator LinearCombination::find(int var) const
{
    return std::lower_bound(entries_.begin(), entries_.end(), var,
                            [](const Entry &e, int v) { return e.var < v; });
}

LinearCombination::Entries::iterator LinearCombination::find(int var)
{
    return std::lower_bound(entries_.begin(), entries_.end(), var,
                            [](const Entry &e, int v) { return e.var < v; });
}

const Number &LinearCombination::coeff(int var) const
{
    auto it = find(var);
    return (it != entries_.end() && it->var == var) ? it->coeff : zero_number();
}

bool LinearCombination::contains(int var) const
{
    auto it = find(var);
    return it != entries_.end() && it->var == var;
}

bool LinearCombination::is_unit_variable() const
{
    if (entries_.size() != 1) {
        return false;
    }
    const Number &c = entries_[0].coeff;
    return c == Number(1L) || c == Number(-1L);
}

bool LinearCombination::equals(const LinearCombination &o) const
{
    if (entries_.size() != o.entries_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].var != o.entries_[i].var || !entries_[i].coeff.equals(o.entries_[i].coeff)) {
            return false;
        }
    }
    return true;
}

uint32_t LinearCombination::hash() const
{
    uint32_t h = 0;
    for (const Entry &e : entries_) {
        auto k = static_cast<uint32_t>(e.coeff.hash());
        h ^= (h << 6) + (h >> 2) + static_cast<uint32_t>(e.var) + k;
    }
    return h;
}

void LinearCombination::add(const Number &coeff, int var)
{
    if (coeff.is_zero()) {
        return;
    }
    auto it = find(var);
    if (it == entries_.end() || it->var != var) {
        entries_.insert(it, Entry{var, coeff});
        return;
    }
    it->coeff += coeff;
    if (it->coeff.is_zero()) {
        entries_.erase(it);
    }
}

void LinearCombination::add_constant(const Number &k)
{
    assert(head_ < 0 && "add_constant on a solved row");
    if (!constant_) {
        constant_ = std::make_unique<Number>(k);
        return;
    }
    *constant_ += k;
    if (constant_->is_zero()) {
        constant_.reset();
    }
}

void LinearCombination::scale(const Number &k)
{
    for (Entry &e : entries_) {
        e.coeff *= k;
    }
    if (constant_) {
        *constant_ *= k;
    }
}

void LinearCombination::add_multiple(const LinearCombination &other, const Number &k)
{
    LinearCombination copy(other);
    copy.scale(k);
    for (const Entry &e : entries_) {
        copy.add(e.coeff, e.var);
    }
    if (constant_) {
        copy.add_constant(*constant_);
    }
    *this = std::move(copy);
}

void LinearCombination::combine(const Number &k1, const LinearCombination &other, const Number &k2)
{
    scale(k1);
    add_multiple(other, k2);
}

void LinearCombination::solve_for(int v)
{
    if (head_ == v) {
        return;
    }
    assert(!constant_ && "solve_for on a combination with a constant");
    Number c = coeff(v);
    assert(!c.is_zero() && "solve_for of an absent variable");
    Number f(-1L);
    f /= c;
    for (Entry &e : entries_) {
        if (e.var == v) {
            e.coeff = -1L;
        } else {
            e.coeff *= f;
        }
    }
    head_ = v;
}

void LinearCombination::eliminate(int v, const LinearCombination &row, std::vector<int> *cancelled)
{
    Entries scratch;
    eliminate(v, row, cancelled, scratch);
}

void LinearCombination::eliminate(int v, const LinearCombination &row, std::vector<int> *cancelled,
                                  Entries &scratch)
{
    eliminate_with(v, row, scratch, [](const Number &) {}, [](Entry &) {},
                   [&](const Entry &e) {
                       if (cancelled) {
                           cancelled->push_back(e.var);
                       }
                   });
}

void LinearCombination::substitute(int v, const LinearCombination &def)
{
    Number c = coeff(v);
    eliminate(v, def, nullptr);
    if (!c.is_zero() && def.has_constant()) {
        Number k = def.constant();
        k *= c;
        if (constant_) {
            *constant_ += k;
        } else {
            constant_ = std::make_unique<Number>(k);
        }
    }
}

std::string LinearCombination::to_string(bool show_head) const
{
    if (entries_.empty() && !constant_) {
        return "EMPTY";
    }
    std::string s;
    for (const Entry &e : entries_) {
        if (!show_head && e.var == head_) {
            continue;
        }
        s += e.coeff.to_str() + "*x" + std::to_string(e.var) + " + ";
    }
    if (constant_) {
        s += constant_->to_str() + " + ";
    }
    if (s.size() >= 3) {
        s.resize(s.size() - 3);
    }
    return s + " = 0";
}

std::ostream &operator<<(std::ostream &os, const LinearCombination &lc) { return os << lc.to_string(true); }

} // namespace qsol::la
