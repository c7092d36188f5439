// The lazy bit-vector solver's atom-to-variable record with its undo levels.
#include "smt/theory/bv/lazy/ClausificationMap.h"

#include "smt/terms/TermManager.h"

namespace qsol::bv::lazy {

// Keeps two maps in step, atom to literal code and variable to atom; undo compares variable
// numbers with a saved maximum, not the order of insertion.
void ClausificationMap::pop_level()
{
    if (levels_.empty()) {
        return;
    }
    top_ = levels_.back();
    levels_.pop_back();
    // With 4 saved, code 7 (variable 5) goes while code -5 (variable 3) stays.
    for (auto it = var_atoms_.begin(); it != var_atoms_.end();) {
        if (it->first > top_) {
            atom_codes_.erase(it->second);
            it = var_atoms_.erase(it);
        } else {
            ++it;
        }
    }
}

void ClausificationMap::remove_atom(Term *atom)
{
    auto it = atom_codes_.find(atom);
    if (it == atom_codes_.end()) {
        return;
    }
    auto v = var_atoms_.find(var_of(it->second));
    // A later atom may have taken over this variable; its entry must survive.
    if (v != var_atoms_.end() && v->second == atom) {
        var_atoms_.erase(v);
    }
    atom_codes_.erase(it);
}

int ClausificationMap::add_atom(Term *atom, int code, std::ostream &err)
{
    auto it = atom_codes_.find(atom);
    if (it != atom_codes_.end()) {
        if (it->second != code) {
            err << "Atom : " << term_repr_short(atom) << ": already seen with a different clausification\n";
        }
        return it->second;
    }
    atom_codes_[atom] = code;
    const int v = var_of(code);
    // Codes 1 and -1 both give -1; such atoms never enter var_atoms_, so pop_level does not reach
    // their codes.
    if (v < 0) {
        return top_; // an atom that blasts to a constant has no variable
    }
    var_atoms_[v] = atom;
    if (v > top_) {
        top_ = v;
    }
    return top_;
}

} // namespace qsol::bv::lazy
