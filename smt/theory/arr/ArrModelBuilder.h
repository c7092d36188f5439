#pragma once
// arr::ArrModelBuilder: model values of array terms. After a build, the
// value of an array is its class's constant base (a constant array in the
// class, or at the bottom of a write chain in the class; else the default
// array of its type) with one write per distinct index value at which a
// member of the class is read, holding the value read there. Reads whose
// value is the base's element add no write, and an element that is an array
// is written as its own value, so arrays of arrays nest.
//
// A class without a constant array of its own takes, away from the indices
// it is read at, the value of a write over one of its members (it agrees
// with the write everywhere but at the write's index).
//
// Classes come from the owner's e-graph, plus one class of its own for each
// array with registered reads that the e-graph does not know.
#include "smt/terms/TermManager.h"
#include "smt/theory/arr/ModelComputer.h"
#include "smt/theory/euf/EGraph.h"

#include <vector>

namespace qsol::arr {

class ArrModelBuilder {
public:
    ArrModelBuilder(TermManager &tm, ModelComputer *mc, euf::Solver *egraph) : tm_(tm), mc_(mc), egraph_(egraph) {}

    // Registers a read of the array (no check, duplicates kept).
    void add_read(Term *read, Term *array);
    // Recomputes the classes and their constant bases.
    void build();
    // The model value of an array term, or null (no model computer, not an
    // array, or in no class of the last build).
    Term *value(Term *t);
    // The constant array of a class: a member constant array or the bottom
    // of a member write chain; null when there is none.
    Term *find_const_base(const std::vector<Term *> &cls) const;

private:
    bool is_array(Term *t) const { return tm_.is_array_type(t->get_type()); }
    void add_class(std::vector<Term *> members);

    TermManager &tm_;
    ModelComputer *mc_;
    euf::Solver *egraph_;
    HashMap<Term *, unsigned, TermIdHash> class_of_;
    std::vector<std::vector<Term *>> classes_;
    std::vector<Term *> const_bases_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> reads_of_;
    std::vector<Term *> read_order_; // arrays of reads_of_, in registration order
    // per class without a constant base: a write over one of its members in
    // another class; the class agrees with that write away from its index
    std::vector<Term *> over_;
    std::vector<bool> visiting_;
};

} // namespace qsol::arr
