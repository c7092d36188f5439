#pragma once
// Paths between constant arrays through the arrays that equalities and
// writes tie together (a weak-equivalence group). Two constant arrays so
// tied agree at every index that no write on the path names: when the index
// sort has more values than the path names indices, their elements are
// equal outright; otherwise they are equal unless the written indices take
// every value of the sort, which a lemma states value by value. Both array
// engines derive their default-element lemmas from these paths.
#include "smt/terms/TermManager.h"
#include "smt/theory/euf/EGraph.h"

#include <functional>
#include <utility>
#include <vector>

namespace qsol::arr {

struct WeakPath {
    Term *from = nullptr, *to = nullptr; // the two constant arrays
    // pairs of terms of one e-graph class that the path crosses
    std::vector<std::pair<Term *, Term *>> equalities;
    // the distinct index terms of the writes the path passes
    std::vector<Term *> indices;
};

// The writes over each array, the array argument first.
using WritesOn = HashMap<Term *, std::vector<Term *>, TermIdHash>;

// Breadth-first search from one constant array over the e-graph classes,
// down every write to its array argument and up from an array to the
// writes over it: `found` gets the shortest path (in steps) to every other
// constant array reached.
void search_weak_paths(TermManager &tm, const euf::Solver &g, const WritesOn &writes_on, Term *from,
                       const std::function<void(const WeakPath &)> &found);

// What a default-element lemma over a path that names `named` distinct
// indices of sort `index` must add: nothing (answer true, `values` empty)
// when the sort has more values than that; else every value of the sort in
// `values`, one lemma per value. False when the sort's values cannot be
// listed (no lemma is sound then).
bool default_lemma_values(TermManager &tm, Type *index, std::size_t named, std::vector<Term *> &values);

} // namespace qsol::arr
