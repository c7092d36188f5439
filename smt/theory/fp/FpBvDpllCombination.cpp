// The FP/BV combination over the main engine.
#include "smt/theory/fp/FpBvDpllCombination.h"

#include "smt/utils/LogStream.h"

#include <cctype>

namespace qsol {

// Gives the terms shared by the floating-point and bit-vector solvers one engine variable per bit,
// and keeps the maps between terms, bits and atoms. Telling a term creates its variables and then
// lets the listener of the solver that interprets it tie its own bits to them. The engine's
// assignment is read back through the bit getters, while suggested values only steer its
// polarities and decision order. Activation compares what both listeners report and opens disputed
// bits to decisions. Scopes are kept on a trail, so a pop retracts the terms told since the
// matching push.
FpBvCombination::~FpBvCombination() = default;
Term *FpBvCombination::bit_meaning(Term *) { return nullptr; }
void FpBvCombination::suggest_bit_values(Term *, const std::vector<int> &) {}
FpBvCombListener::~FpBvCombListener() = default;

FpBvDpllCombination::FpBvDpllCombination(TermManager *tm, DpllSolver *dpll, LogStream *logger)
    : tm_(tm), dpll_(dpll), logger_(logger)
{
}

FpBvDpllCombination::~FpBvDpllCombination() = default;

// Callers write only through a non-null result and end their message themselves; one that is not
// admitted is ended here.
LogStream *FpBvDpllCombination::log()
{
    if (!logger_) {
        return nullptr;
    }
    logger_->set_section("FPBV");
    logger_->set_level(4);
    if (!logger_->admitted()) {
        logger_->endl();
        return nullptr;
    }
    return logger_;
}

// A word computed from a float, by FP_TO_BV or FP_AS_IEEEBV, belongs to the float side although
// its type is a bit-vector. The result is null while that listener is unset.
FpBvCombListener *FpBvDpllCombination::owner_of(Term *t)
{
    if (tm_->is_fp_type(t->get_type())) {
        return fp_listener_;
    }
    SymbolTag tag = tm_->get_decl_tag(t->get_decl());
    return tag == FP_TO_BV || tag == FP_AS_IEEEBV ? fp_listener_ : bv_listener_;
}

void FpBvDpllCombination::tell_interface_term(Term *t)
{
    // A repeated term gets no second trail entry, so popping an inner scope cannot retract a term
    // told in an outer one.
    if (bits_.count(t)) {
        return;
    }
    if (LogStream *l = log()) {
        *l << "FPBV comb - telling fp<->bv interface term: " << tm_->term_to_string(t);
        l->endl();
    }
    unsigned n = 0, e = 0, s = 0;
    std::vector<int> &vars = bits_[t];
    told_order_.push_back(t);
    trail_.push_back(t);
    if (tm_->is_bv_type(t->get_type(), &n)) {
    } else if (tm_->is_fp_type(t->get_type(), &e, &s)) {
        // The extra bit is the sign: e = 8 and s = 23 give 32 variables.
        n = e + s + 1;
    } else {
        // A term of another type keeps an empty bit list, which activate() skips, and no listener
        // hears of it.
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        std::string name = "." + std::to_string(t->get_id()) + "[" + std::to_string(i) + "]";
        Term *atom = tm_->make_constant(tm_->make_fresh_symbol(name, tm_->get_bool_type()));
        int v = -1;
        dpll_->var_of_term(atom, v);
        dpll_->set_decision_var(v, false);
        vars.push_back(v);
        bit_of_atom_[atom] = {t, i};
    }
    // This comes last because the listener may ask for the bit atoms at once, as the eager float
    // solver does when it links its encoding.
    if (FpBvCombListener *owner = owner_of(t)) {
        owner->new_interface_term(t);
    }
}

void FpBvDpllCombination::retract_interface_term(Term *t)
{
    auto it = bits_.find(t);
    // A term retracted directly stays on the trail, so pop() can ask for it again and must find
    // nothing to do.
    if (it == bits_.end()) {
        return;
    }
    if (LogStream *l = log()) {
        *l << "FPBV comb - retracting fp<->bv interface term: " << tm_->term_to_string(t);
        l->endl();
    }
    for (int v : it->second) {
        // (the engine forgets a popped variable's preference with it)
        preferred_.erase(v);
        // An index at or past num_vars() no longer names a variable of the engine, so it must not
        // be passed to it.
        if (v < dpll_->num_vars()) {
            dpll_->set_decision_var(v, false);
            if (Term *atom = dpll_->var_term(v)) {
                bit_of_atom_.erase(atom);
            }
        }
    }
    active_.erase(t);
    bits_.erase(it);
    // Searched from the back, where the latest terms are; erasing in place keeps the order of the
    // others.
    for (std::size_t i = told_order_.size(); i-- > 0;) {
        if (told_order_[i] == t) {
            told_order_.erase(told_order_.begin() + static_cast<long>(i));
            break;
        }
    }
}

void FpBvDpllCombination::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    auto it = bits_.find(t);
    if (it == bits_.end()) {
        return;
    }
    for (int v : it->second) {
        lbool b = dpll_->value_of_var(v);
        // An unassigned bit reads as -1, and position i in the result is bit i of the term.
        out.push_back(lbool_undef(b) ? -1 : b == l_True ? 1 : 0);
    }
}

void FpBvDpllCombination::get_bit_atoms(Term *t, std::vector<Term *> &out)
{
    out.clear();
    auto it = bits_.find(t);
    if (it == bits_.end()) {
        return;
    }
    for (int v : it->second) {
        out.push_back(dpll_->var_term(v));
    }
}

Term *FpBvDpllCombination::get_bit_atom(Term *t, unsigned i)
{
    auto it = bits_.find(t);
    return it == bits_.end() || i >= it->second.size() ? nullptr : dpll_->var_term(it->second[i]);
}

Term *FpBvDpllCombination::bit_meaning(Term *atom)
{
    auto it = bit_of_atom_.find(atom);
    if (it == bit_of_atom_.end()) {
        return nullptr;
    }
    // Bit 3 of a word w becomes the equation extract(3, 3, w) = 1; a float is first viewed as its
    // IEEE word.
    auto [t, i] = it->second;
    Term *word = tm_->is_fp_type(t->get_type()) ? tm_->make_fp_as_ieeebv(t) : t;
    return tm_->make_equal(tm_->make_bv_extract(i, i, word), tm_->make_bv_number(Number(1L), 1));
}

void FpBvDpllCombination::suggest_bit_values(Term *t, const std::vector<int> &values)
{
    auto it = bits_.find(t);
    if (it == bits_.end()) {
        return;
    }
    for (std::size_t i = 0; i < it->second.size() && i < values.size(); ++i) {
        // A negative value means the bit is open, and its polarity stays as it was.
        if (values[i] < 0) {
            continue;
        }
        const int v = it->second[i];
        dpll_->set_user_polarity(v, values[i] ? l_True : l_False);
        // Without decide_first_ only the polarity changes. The set keeps a bit from being queued
        // twice, however often values are suggested for it.
        if (decide_first_ && preferred_.insert(v).second) {
            dpll_->set_decision_var(v, true);
            dpll_->add_preferred_var(v);
        }
    }
}

void FpBvDpllCombination::push() { trail_.push_back(nullptr); }

void FpBvDpllCombination::pop()
{
    // Undoes the newest terms first, down to and including the nearest null mark; with no mark
    // left, every term on the trail goes.
    while (!trail_.empty()) {
        Term *t = trail_.back();
        trail_.pop_back();
        if (!t) {
            return;
        }
        retract_interface_term(t);
    }
}

// Judges by the shape of the name, not by bits_, so it does not depend on the term still being
// told. In ".12[3]" the digits checked are "12" and "3".
bool FpBvDpllCombination::is_bit_variable(Term *t)
{
    if (dpll_->find_var_of_term(t) < 0 || !tm_->is_constant_decl(t->get_decl())) {
        return false;
    }
    const std::string name = t->get_decl()->name;
    std::size_t open = name.find('['), close = name.rfind(']');
    if (name.empty() || name[0] != '.' || open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    auto digits = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
                return false;
            }
        }
        return true;
    };
    return digits(1, open) && digits(open + 1, close);
}

bool FpBvDpllCombination::activate()
{
    if (!fp_listener_ || !bv_listener_) {
        return false;
    }
    if (LogStream *l = log()) {
        *l << "FPBV comb - activating fp<->bv interface terms";
        l->endl();
    }
    bool any = false;
    std::vector<int> bv, fp;
    for (Term *t : told_order_) {
        const std::vector<int> &vars = bits_[t];
        // An active term is passed over until it is retracted, so repeated calls without new
        // disagreements return false.
        if (vars.empty() || active_.count(t)) {
            continue;
        }
        bv_listener_->get_bit_values(t, bv);
        fp_listener_->get_bit_values(t, fp);
        // No values from the bit-vector side means there is nothing to compare, and the term stays
        // inactive.
        if (bv.empty()) {
            continue;
        }
        bool agree = fp.size() == bv.size();
        for (std::size_t i = 0; agree && i < bv.size(); ++i) {
            // An open bit on the bit-vector side counts as disagreement even if the float side has
            // it open too: -1 against -1 activates the term, 1 against 1 does not.
            agree = bv[i] >= 0 && fp[i] == bv[i];
        }
        if (agree) {
            continue;
        }
        if (LogStream *l = log()) {
            *l << "FPBV comb - activated: " << tm_->term_to_string(t);
            l->endl();
        }
        for (int v : vars) {
            dpll_->set_decision_var(v, true);
        }
        active_.insert(t);
        any = true;
    }
    return any;
}

} // namespace qsol
