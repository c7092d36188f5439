#pragma once
// The record of how AB-mixed equalities were split for interpolation. A
// theory solver that splits a proof around an equality a = b whose sides
// belong to different partitions replaces it by a = c and c = b around a
// common term c and records (a, b, c) under the equality. While a term
// classifier is attached, every recorded entry also tells it that a = c is
// an A term and b = c a B term, so the theory interpolators see the two new
// equalities on their sides; the ie-local interpolator reads the entries
// back when it combines the partial interpolants of split lemmas.
#include "smt/terms/TermManager.h"

#include <unordered_map>

namespace qsol {

namespace itp {
class TermClassifier;
}

class EqSubstMap {
public:
    struct Entry {
        Term *a; // the A-side term
        Term *b; // the B-side term
        Term *c; // the common term
    };

    explicit EqSubstMap(TermManager &tm) : tm_(&tm) {}
    EqSubstMap(const EqSubstMap &) = default;
    EqSubstMap &operator=(const EqSubstMap &) = default;
    ~EqSubstMap();

    // Inserts the entry or replaces the one of the same key; an attached
    // classifier gets a = c on its A side and b = c on its B side.
    void set(Term *key, const Entry &e);
    // Attaches a classifier (null detaches); a newly attached one is given
    // the equalities of every entry at once.
    void set_classifier(itp::TermClassifier *c);
    itp::TermClassifier *classifier() const { return classifier_; }

    const Entry *lookup(Term *key) const
    {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    // Forgets the entry of a key (a theory-combination split drops the
    // entries of the equalities its chain proves anew).
    void erase(Term *key) { entries_.erase(key); }
    bool empty() const { return entries_.empty(); }
    const std::unordered_map<Term *, Entry> &entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

    // Debugging aid: every entry on standard output.
    void dump() const;

private:
    void feed(const Entry &e);

    TermManager *tm_;
    itp::TermClassifier *classifier_ = nullptr;
    std::unordered_map<Term *, Entry> entries_;
};

} // namespace qsol
