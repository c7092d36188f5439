#pragma once
// The combination of the floating-point and bit-vector solvers over the
// main engine: every interface term gets one Boolean variable per bit
// (named "." + the term's id + "[" + bit + "]"), born a non-decision
// variable; the solvers tie their bits to it with clauses. When the two
// solvers' values of a term's bits disagree, or the bit-vector side leaves
// one open, activate() makes the term's bits decision variables so that
// the engine settles them once for both.
//
// A solver's model values of a term's bits (suggest_bit_values) become the
// bits' polarities. Beside the eager bit-vector solver (set_decide_first)
// they also make the bits decision variables that the engine decides before
// any other: after a float conflict that named a pattern of the bits, the
// next assignment tries the pattern the float circuits found consistent as
// a whole, instead of the engine walking the patterns one bit at a time.
// (Beside the lazy bit-vector solver, whose own conflicts then name the
// patterns, the bits are left to the engine's order.)
#include "smt/dpll/DpllSolver.h"
#include "smt/theory/bv/FpBvCombListener.h"

#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

class FpBvDpllCombination : public FpBvCombination {
public:
    FpBvDpllCombination(TermManager *tm, DpllSolver *dpll, LogStream *logger);
    ~FpBvDpllCombination() override;

    void set_logger(LogStream *logger) { logger_ = logger; }
    void set_fp_listener(FpBvCombListener *l) { fp_listener_ = l; }
    void set_bv_listener(FpBvCombListener *l) { bv_listener_ = l; }
    void set_decide_first(bool on) { decide_first_ = on; }

    void tell_interface_term(Term *t) override;
    void retract_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;
    void get_bit_atoms(Term *t, std::vector<Term *> &out) override;
    Term *get_bit_atom(Term *t, unsigned i) override;
    void push() override;
    void pop() override;
    bool is_bit_variable(Term *t) override;
    Term *bit_meaning(Term *atom) override;
    // The values become the bits' polarities (and decisions taken first).
    void suggest_bit_values(Term *t, const std::vector<int> &values) override;
    // True when some term's bits became decision variables.
    bool activate();

private:
    LogStream *log();
    // The listener of the solver that interprets t.
    FpBvCombListener *owner_of(Term *t);

    TermManager *tm_;
    DpllSolver *dpll_;
    LogStream *logger_;
    FpBvCombListener *fp_listener_ = nullptr, *bv_listener_ = nullptr;
    std::unordered_map<Term *, std::vector<int>> bits_;
    std::unordered_map<Term *, std::pair<Term *, unsigned>> bit_of_atom_; // bit atom -> (term, bit)
    std::unordered_set<Term *> active_;
    std::unordered_set<int> preferred_; // the bits decided first
    bool decide_first_ = false;
    std::vector<Term *> told_order_; // for a deterministic activation order
    std::vector<Term *> trail_;      // null entries mark pushes
};

} // namespace qsol
