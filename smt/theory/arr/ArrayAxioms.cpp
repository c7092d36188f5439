// Array axiom instances over the array and index terms in use (see
// ArrayAxioms.h).
#include "smt/theory/arr/ArrayAxioms.h"

#include <algorithm>

namespace qsol::arr {

namespace {

// Domains with at most this many values have all their values as indices.
constexpr unsigned small_domain_bits = 4;

} // namespace

// The index and element types are filled in by is_array_type, so a has to be of array type; for
// another term both would stay null.
Term *AxiomInstantiator::read_of(Term *a, Term *j)
{
    // built as it stands: the term manager's own read-over-write rewrites
    // would turn the instance into a tautology the solvers never see
    Type *index = nullptr, *element = nullptr;
    tm_.is_array_type(a->get_type(), &index, &element);
    return tm_.make_raw_term(tm_.get_array_read_decl(index, element), {a, j});
}

void AxiomInstantiator::push()
{
    marks_.push_back(undo_.size());
    seen_marks_.push_back(seen_log_.size());
}

// Undoes everything logged since the matching push, newest first. Because terms were appended to
// the sort vectors in the order of the log, taking the last element off always removes the logged
// term. Without an open mark nothing happens.
void AxiomInstantiator::pop()
{
    if (marks_.empty()) {
        return;
    }
    std::size_t m = marks_.back();
    marks_.pop_back();
    while (undo_.size() > m) {
        Undo u = undo_.back();
        undo_.pop_back();
        SortData &s = sorts_[u.sort];
        switch (u.kind) {
        case 0:
            s.arrays.pop_back();
            s.array_set.erase(u.term);
            // Clamping the counter makes the next array count as new. With 5 arrays all done and a
            // pop back to 3, the counter drops to 3; left at 5, it would hide the arrays later
            // added at positions 3 and 4 from close.
            s.arrays_done = std::min(s.arrays_done, s.arrays.size());
            break;
        case 1:
            s.indices.pop_back();
            s.index_set.erase(u.term);
            s.indices_done = std::min(s.indices_done, s.indices.size());
            break;
        case 2:
            // Once erased, the equality can be queued again and gets its instance again, with the
            // same index, since ext_index_ is not rolled back.
            equalities_.erase(u.term);
            break;
        case 4:
            s.arguments.pop_back();
            break;
        default:
            break;
        }
    }
    // Terms leave seen_ as well, so that collect walks into them again when a later formula uses
    // them.
    std::size_t sm = seen_marks_.back();
    seen_marks_.pop_back();
    while (seen_log_.size() > sm) {
        seen_.erase(seen_log_.back());
        seen_log_.pop_back();
    }
}

Term *AxiomInstantiator::elsewhere_index(Type *array_type) const
{
    auto it = sorts_.find(array_type);
    return it == sorts_.end() ? nullptr : it->second.elsewhere;
}

// Finds or creates the entry of a sort. References to entries of an unordered_map survive later
// insertions, which close relies on: it holds one while nested arrays add further sorts. The order
// vector gives close a fixed sequence to go through by position.
AxiomInstantiator::SortData &AxiomInstantiator::sort_data(Type *array_type)
{
    auto ins = sorts_.try_emplace(array_type);
    if (ins.second) {
        sort_order_.push_back(array_type);
    }
    return ins.first->second;
}

// Only the first insertion is logged, so popping an inner level does not remove an index that an
// outer level already had.
void AxiomInstantiator::add_index(Type *array_type, Term *i)
{
    SortData &s = sort_data(array_type);
    if (s.index_set.insert(i).second) {
        s.indices.push_back(i);
        undo_.push_back({array_type, i, 1});
    }
}

void AxiomInstantiator::add_array(Term *a)
{
    Type *ty = a->get_type();
    Type *index = nullptr;
    tm_.is_array_type(ty, &index);
    SortData &s = sort_data(ty);
    // The fresh index is made once per sort and outlives pops, whereas its place among the indices
    // is undone by them. That is why it is offered to add_index below on every call.
    if (!s.elsewhere) {
        s.elsewhere = tm_.make_constant(tm_.make_fresh_symbol("arr.elsewhere", index));
    }
    if (s.array_set.insert(a).second) {
        s.arrays.push_back(a);
        undo_.push_back({ty, a, 0});
    }
    add_index(ty, s.elsewhere);
    unsigned width = 0;
    if (index == tm_.get_bool_type()) {
        add_index(ty, tm_.make_true());
        add_index(ty, tm_.make_false());
    } else if (tm_.is_bv_type(index, &width) && width <= small_domain_bits) {
        // A 2-bit index type gets the numbers 0 to 3, and the widest small one, with 4 bits, gets
        // 16 indices.
        for (long v = 0; v < (1L << width); ++v) {
            add_index(ty, tm_.make_bv_number(Number(v), width));
        }
    }
}

void AxiomInstantiator::add_equality(Term *eq)
{
    if (equalities_.insert(eq).second) {
        undo_.push_back({eq->args[0]->get_type(), eq, 2});
        pending_equalities_.push_back(eq);
    }
}

void AxiomInstantiator::add_function_argument(Term *a)
{
    // Congruence of a function over arrays needs the equality of every two
    // such arguments decided, with extensionality behind it.
    Type *ty = a->get_type();
    SortData &s = sort_data(ty);
    if (std::find(s.arguments.begin(), s.arguments.end(), a) != s.arguments.end()) {
        return;
    }
    // Each new argument is paired with all earlier ones, so n arguments of a sort ask for n(n-1)/2
    // equalities. Only results that are still equality terms are kept, as make_equal need not
    // return one.
    for (Term *b : s.arguments) {
        Term *eq = tm_.make_equal(a, b);
        if (tm_.is_equal_decl(eq->get_decl())) {
            add_equality(eq);
        }
    }
    s.arguments.push_back(a);
    undo_.push_back({ty, a, 4});
}

// Walks the term with an explicit stack, so deep terms cost no recursion, and enters shared
// subterms once. The index of a read or write is filed under the sort of the array it is applied
// to.
void AxiomInstantiator::collect(Term *root)
{
    std::vector<Term *> stack{root};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen_.insert(t).second) {
            continue;
        }
        seen_log_.push_back(t);
        Decl *d = t->get_decl();
        if (tm_.is_array_type(t->get_type())) {
            add_array(t);
        }
        if (tm_.is_array_read_decl(d) || tm_.is_array_write_decl(d)) {
            add_index(t->args[0]->get_type(), t->args[1]);
        }
        if (tm_.is_equal_decl(d) && tm_.is_array_type(t->args[0]->get_type())) {
            add_equality(t);
        }
        if (t->get_arity() > 0 && tm_.is_uf_decl(d)) {
            for (Term *a : *t) {
                if (tm_.is_array_type(a->get_type())) {
                    add_function_argument(a);
                }
            }
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
}

// Adds what the array a says about index j; a term that is neither a write nor a constant array
// gives no axiom. For a = write(b, i, v) and indices i and k this yields a[i] = v and (i = k or
// a[k] = b[k]). The test j == i compares terms, not values: if k merely equals i in a model,
// congruence carries v over from a[i], which exists because collect registers the index of every
// write.
void AxiomInstantiator::axioms_of(SortData &, Term *a, Term *j, std::vector<Term *> &out)
{
    Decl *d = a->get_decl();
    Term *read = read_of(a, j);
    if (tm_.is_array_write_decl(d)) {
        Term *b = a->args[0], *i = a->args[1], *v = a->args[2];
        if (j == i) {
            out.push_back(tm_.make_equal(read, v));
        } else {
            out.push_back(tm_.make_or(tm_.make_equal(i, j), tm_.make_equal(read, read_of(b, j))));
        }
    } else if (tm_.is_array_const_decl(d)) {
        out.push_back(tm_.make_equal(read, a->args[0]));
    }
    // A read of array elements is an array term in its turn.
    if (tm_.is_array_type(read->get_type()) && !seen_.count(read)) {
        collect(read);
    }
}

// Runs to a fixpoint: instances can bring in nested arrays, and these can add equalities, sorts,
// arrays or indices that need instances of their own.
void AxiomInstantiator::close(std::vector<Term *> &out)
{
    bool changed = true;
    while (changed) {
        changed = false;
        // extensionality: a fresh index per equality between arrays
        while (!pending_equalities_.empty()) {
            Term *eq = pending_equalities_.back();
            pending_equalities_.pop_back();
            Term *a = eq->args[0], *b = eq->args[1];
            Type *index = nullptr;
            tm_.is_array_type(a->get_type(), &index);
            Term *&k = ext_index_[eq];
            if (!k) {
                k = tm_.make_constant(tm_.make_fresh_symbol("arr.ext", index));
            }
            add_array(a);
            add_array(b);
            add_index(a->get_type(), k);
            // Either the arrays are equal or they differ at k, so a disequality always has an
            // index that shows it.
            out.push_back(tm_.make_or(eq, tm_.make_not(tm_.make_equal(read_of(a, k), read_of(b, k)))));
            changed = true;
        }
        // Goes by position because the vector may grow inside the loop.
        for (std::size_t n = 0; n < sort_order_.size(); ++n) {
            Type *ty = sort_order_[n];
            SortData &s = sorts_[ty];
            Type *index = nullptr;
            tm_.is_array_type(ty, &index);
            unsigned width = 0;
            bool bv = tm_.is_bv_type(index, &width);
            bool small = index == tm_.get_bool_type() || (bv && width <= small_domain_bits);
            // new indices against every array, old arrays against the new
            // indices; the elsewhere index differs from every named index
            // of a domain large enough
            while (s.indices_done < s.indices.size() || s.arrays_done < s.arrays.size()) {
                changed = true;
                // The counters advance before any instance is made, so terms added meanwhile form
                // the next batch. Going from 2 arrays and 3 indices to 3 and 4, the two old arrays
                // are read at the new index only and the new array at all four: 6 pairs instead of
                // 12.
                std::size_t ai = s.arrays_done, ii = s.indices_done;
                std::size_t an = s.arrays.size(), in = s.indices.size();
                s.arrays_done = an;
                s.indices_done = in;
                for (std::size_t x = 0; x < an; ++x) {
                    for (std::size_t y = (x < ai ? ii : 0); y < in; ++y) {
                        axioms_of(s, s.arrays[x], s.indices[y], out);
                    }
                }
                // In a small domain every value is already an index, so these disequalities would
                // contradict each other: nothing of type Bool differs from both true and false.
                if (!small) {
                    for (std::size_t y = ii; y < in; ++y) {
                        Term *j = s.indices[y];
                        if (j != s.elsewhere) {
                            out.push_back(tm_.make_not(tm_.make_equal(s.elsewhere, j)));
                        }
                    }
                }
            }
        }
    }
}

void AxiomInstantiator::instantiate(const std::vector<Term *> &formulas, std::vector<Term *> &out)
{
    for (Term *f : formulas) {
        collect(f);
    }
    close(out);
}

} // namespace qsol::arr
