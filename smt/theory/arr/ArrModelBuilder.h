#pragma once
// arr::ArrModelBuilder: model values of array terms, as writes over a
// constant array.
//
// The classes of equal arrays come from the owner's e-graph, plus one class
// of its own for each array with registered reads that the e-graph does not
// know. A write w = write(a, i, e) ties the class of w to the class of a:
// the two agree everywhere but at the value of i. Classes tied so form a
// group, whose arrays agree away from the finitely many index values that
// its reads and writes name; the group's base is a constant array of the
// group (its element's value), else the default array of the type.
//
// At each named index value v the classes of a group fall into parts linked
// by the writes whose index value is not v: every class of one part holds
// the same element at v. The element comes from the part's sources: a read
// registered on a member at an index of value v, a write of the part at an
// index of value v, or a constant array of the part; with none, the base's
// element. The array solvers make all sources of one part agree before they
// answer sat, so the values satisfy every read, write and constant array,
// and arrays asserted different differ where their witness reads do.
//
// A value lists one write per named index value whose element differs from
// the base's, sorted by the index values' declarations; an element that is
// an array is written as its own value, so arrays of arrays nest.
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
    // Recomputes the classes, their groups and their constant bases.
    void build();
    // The model value of an array term, or null (no model computer, not an
    // array, or in no class of the last build).
    Term *value(Term *t);
    // The constant array of a class: a member constant array or the bottom
    // of a member write chain; null when there is none.
    Term *find_const_base(const std::vector<Term *> &cls) const;

private:
    struct Group {
        std::vector<unsigned> classes;
        bool solved = false;
        bool solving = false;
    };
    bool is_array(Term *t) const { return tm_.is_array_type(t->get_type()); }
    void add_class(std::vector<Term *> members);
    // The value of an element term: its array value or its model value.
    Term *element_value(Term *t);
    // Fills the base and the written elements of every class of the group.
    void solve(Group &g);

    TermManager &tm_;
    ModelComputer *mc_;
    euf::Solver *egraph_;
    HashMap<Term *, unsigned, TermIdHash> class_of_;
    std::vector<std::vector<Term *>> classes_;
    std::vector<Term *> const_bases_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> reads_of_;
    std::vector<Term *> read_order_; // arrays of reads_of_, in registration order
    std::vector<unsigned> group_of_; // per class
    std::vector<Group> groups_;
    // per class, once its group is solved: the base, and the (index value,
    // element) pairs written over it
    std::vector<Term *> base_of_;
    std::vector<std::vector<std::pair<Term *, Term *>>> points_;
};

} // namespace qsol::arr
