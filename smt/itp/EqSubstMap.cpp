// The split-equality record and what it tells an attached term classifier.
#include "smt/itp/EqSubstMap.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/InterfaceEq.h"

#include <iostream>

namespace qsol {

// Stores each split equality under its key and passes its two halves to the attached classifier,
// either when the entry is set or when a classifier is attached later.
EqSubstMap::~EqSubstMap() = default;

void EqSubstMap::feed(const Entry &e)
{
    classifier_->add_to_a(make_equal_with_hook(*tm_, e.a, e.c));
    classifier_->add_to_b(make_equal_with_hook(*tm_, e.b, e.c));
}

void EqSubstMap::set(Term *key, const Entry &e)
{
    // Replacing an entry feeds the new equalities but takes nothing back from the classifier.
    entries_[key] = e;
    if (classifier_) {
        feed(e);
    }
}

void EqSubstMap::set_classifier(itp::TermClassifier *c)
{
    // Attaching the same classifier again must not feed it every entry twice.
    if (c == classifier_) {
        return;
    }
    classifier_ = c;
    if (classifier_) {
        for (const auto &kv : entries_) {
            feed(kv.second);
        }
    }
}

void EqSubstMap::dump() const
{
    std::cout << "BEGING EQ ITP MAP\n";
    for (const auto &[key, e] : entries_) {
        std::cout << tm_->term_to_string(key) << " ->" << "\n    A: " << tm_->term_to_string(e.a)
                  << "\n    B: " << tm_->term_to_string(e.b) << "\n    C: " << tm_->term_to_string(e.c) << "\n";
    }
    std::cout << "END EQ ITP MAP" << std::endl;
}

} // namespace qsol
