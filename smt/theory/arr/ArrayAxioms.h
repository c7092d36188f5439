#pragma once
// Instances of the array axioms over the finite set of array and index
// terms that the asserted formulas use. For every array sort the
// instantiator keeps the array terms and the index terms seen so far, reads
// every array at every index, and asserts, for each read a[j]:
//   - a = write(b, i, v):  i = j  or  a[j] = b[j],  and  a[i] = v
//   - a = const(v):        a[j] = v
// together with extensionality for every equality between arrays, a = b or
// a[k] != b[k] with a fresh index k of that pair, and one more fresh index
// per sort, different from every other index, that stands for all the
// indices no term names (the arrays' value "elsewhere"). With these
// instances the equality solver's congruence over reads decides the
// arrays: a satisfying assignment of the instances reads as array values
// that are writes over a constant array.
//
// Instances made inside a backtrack point are forgotten when it is popped,
// so that the next formula makes them again.
#include "smt/terms/TermManager.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::arr {

class AxiomInstantiator {
public:
    explicit AxiomInstantiator(TermManager &tm) : tm_(tm) {}

    // Registers the array terms of the formulas and appends to out the
    // axiom instances that the terms seen so far need and that were not
    // made before.
    void instantiate(const std::vector<Term *> &formulas, std::vector<Term *> &out);

    void push();
    void pop();

    // The fresh index that stands for the unnamed indices of the arrays of
    // this sort (null when the sort has no array term).
    Term *elsewhere_index(Type *array_type) const;
    // Whether the sort of the instantiator has array terms.
    bool empty() const { return sorts_.empty(); }

private:
    struct SortData {
        std::vector<Term *> arrays;
        std::vector<Term *> indices;
        std::vector<Term *> arguments; // arrays given to user functions
        std::unordered_set<Term *> array_set, index_set;
        Term *elsewhere = nullptr;
        std::size_t arrays_done = 0, indices_done = 0;
    };
    struct Mark {
        std::size_t log_size;
    };
    // an undo record: a term added to a sort (array or index), or an
    // equality given its extensionality instance
    struct Undo {
        Type *sort;
        Term *term;
        int kind; // 0 array, 1 index, 2 equality, 4 function argument
    };

    SortData &sort_data(Type *array_type);
    Term *read_of(Term *a, Term *j);
    void collect(Term *t);
    void add_array(Term *a);
    void add_index(Type *array_type, Term *i);
    void add_equality(Term *eq);
    void add_function_argument(Term *a);
    void close(std::vector<Term *> &out);
    void axioms_of(SortData &s, Term *a, Term *j, std::vector<Term *> &out);

    TermManager &tm_;
    std::unordered_map<Type *, SortData> sorts_;
    std::vector<Type *> sort_order_;
    std::unordered_set<Term *> seen_;
    std::vector<Term *> seen_log_;
    std::unordered_set<Term *> equalities_;
    std::vector<Term *> pending_equalities_;
    std::vector<Undo> undo_;
    std::vector<std::size_t> marks_, seen_marks_;
    std::unordered_map<Term *, Term *> ext_index_; // persistent: one fresh index per equality
};

} // namespace qsol::arr
