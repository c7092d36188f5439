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
//
// A group that holds no constant array and one of the arrays the solver
// left to the builder to tell apart (see separable) gets one more write, at
// an integer or real index value that nothing names and no other group
// gets, of an element other than its base's: its arrays then differ from
// those of every other group, whatever the elements at the named values
// (two groups with one base element differ at that index, two with
// different bases at any index nothing names).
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
    // Whether the builder can tell groups of this array sort apart: integer
    // or real indices, Boolean, numeric or bit-vector elements.
    static bool separable(TermManager &tm, Type *index, Type *element);
    // The same for an array sort; false for any other sort.
    static bool separable(TermManager &tm, Type *array);
    // The arrays whose groups are to be told apart by a write of their own.
    void set_separated(const TermSet &arrays)
    {
        separated_.clear();
        for (auto &a : arrays) {
            separated_.insert(a.first);
        }
    }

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
    // An index value of the type past every index value the classes and
    // reads name, and past those handed out before.
    Term *fresh_index(Type *index);
    // An element value other than the given one.
    Term *other_element(Type *element, Term *value);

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
    TermSet separated_;
    std::vector<std::pair<Type *, Number>> next_fresh_; // per index type
};

} // namespace qsol::arr
