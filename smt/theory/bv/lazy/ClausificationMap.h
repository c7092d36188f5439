#pragma once
// qsol::bv::lazy::ClausificationMap: which bit-vector atom stands behind
// which variable of the lazy solver's inner engine, kept in step with the
// solver's backtrack points. Literal codes are the bit-blasters' (1 true,
// -1 false, +-(v + 2) variable v), so a code's variable is |c| - 2.
#include "smt/terms/Term.h"

#include <ostream>
#include <unordered_map>
#include <vector>

namespace qsol::bv::lazy {

class ClausificationMap {
public:
    // Remembers the highest variable recorded so far.
    void push_level() { levels_.push_back(top_); }
    // Forgets every variable above the value saved by the matching push
    // (and its atom); atoms of lower variables stay, also when they were
    // added after the push.
    void pop_level();
    // Forgets an atom and its variable; an unknown atom changes nothing.
    void remove_atom(Term *atom);
    // Records atom -> code. The same pair again answers the code; another
    // code for a known atom writes a warning to `err` and keeps the first
    // one (answering its code). Otherwise answers the highest variable.
    int add_atom(Term *atom, int code, std::ostream &err);

    int code_of(Term *atom) const
    {
        auto it = atom_codes_.find(atom);
        return it == atom_codes_.end() ? 0 : it->second;
    }
    Term *atom_of(int var) const
    {
        auto it = var_atoms_.find(var);
        return it == var_atoms_.end() ? nullptr : it->second;
    }
    std::size_t size() const { return atom_codes_.size(); }
    int top() const { return top_; }

private:
    static int var_of(int code) { return (code < 0 ? -code : code) - 2; }

    std::unordered_map<Term *, int> atom_codes_;
    std::unordered_map<int, Term *> var_atoms_;
    std::vector<int> levels_;
    int top_ = 0;
};

} // namespace qsol::bv::lazy
