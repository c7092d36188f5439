// The incremental Boolean search object: assumptions are engine literals
// handed straight to the DPLL engine of a private environment that shares
// the caller's term manager.
#include "smt/api/ApiSupport.h"
#include "smt/api/qsol_bool_search.h"
#include "smt/utils/ScopeExit.h"

#include <unordered_set>

using namespace qsol;
using namespace qsol::api;

// Lets a caller stack assumptions on top of asserted formulas, ask whether they fit together, and
// learn which atom is to blame when they do not. Assumed terms lose their negations and go on
// assumed as literals, in call order; both solving calls pass that stack to the engine, and
// retracting pops from its end. consistent_prefix is the length of the stack at the last
// successful solve, cut back when the stack shrinks. Decisions are switched on for all variables
// only while qsol_bool_search_check runs. config is declared before env, so env is destroyed
// first.
struct qsol_bool_search_s {
    Configuration config;
    std::unique_ptr<Environment> env;
    std::vector<int> assumed;
    TermMap atoms; // atom -> the caller's name for it
    std::size_t consistent_prefix = 0;
    std::vector<Term *> asserted;
    // The asserted formulas are unsatisfiable by themselves (a formula that
    // simplifies to false never reaches the engine).
    bool unsat = false;

    DpllSolver &dpll() { return *env->get_dpll(); }
    // Forgets every assumed literal.
    void retract_all()
    {
        assumed.clear();
        consistent_prefix = 0;
    }
    TermManager &tm() { return env->get_term_manager(); }

    // The atom of t, the polarity flipped once per negation removed.
    Term *atom_of(Term *t, bool &polarity)
    {
        // Two nested negations cancel out: for not (not a) the loop flips polarity twice and ends
        // at a with the polarity it started with. The caller sets the starting value.
        while (t->decl == tm().get_not_decl()) {
            t = t->get_arg(0);
            polarity = !polarity;
        }
        return t;
    }
    void set_decision_all(bool on)
    {
        for (int v = 0; v < dpll().num_vars(); ++v) {
            dpll().set_decision_var(v, on);
        }
    }
    Term *name_of_var(int var)
    {
        Term *atom = dpll().var_term(var);
        if (!atom) {
            return nullptr;
        }
        auto it = atoms.find(atom);
        // An atom that was never named through this object gives null, so a blamed term can be
        // null even after a real conflict.
        return it == atoms.end() ? nullptr : it->second;
    }
};

namespace {

template <class F> int guarded_bs(qsol_bool_search bs, F &&f)
{
    if (!bs) {
        return -1;
    }
    // Turns a library error or exhausted memory into -1, so neither crosses the C interface. No
    // error text is kept.
    try {
        return f(*bs);
    } catch (const Exception &) {
        return -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

Term *term_arg(qsol_term t)
{
    if (!t.repr) {
        throw Exception("invalid term");
    }
    return static_cast<Term *>(t.repr);
}

} // namespace

extern "C" {

qsol_bool_search qsol_bool_search_create(qsol_env e)
{
    EnvRecord *rec = record_of(e);
    if (!rec) {
        return nullptr;
    }
    auto bs = std::make_unique<qsol_bool_search_s>();
    rec->env->get_config().copy_to(bs->config);
    // These overrides must follow copy_to, which would otherwise write the caller's settings over
    // them. They touch only the private copy.
    bs->config.preprocessor.toplevel_propagation = false;
    bs->config.proof_generation = false;
    bs->config.interpolation = false;
    bs->config.unsat_core_generation = 0;
    // The term manager is passed as a plain pointer, so the caller's environment has to outlive
    // this object.
    bs->env = std::make_unique<Environment>(bs->config, &rec->env->get_term_manager());
    return bs.release();
}

void qsol_bool_search_destroy(qsol_bool_search bs) { delete bs; }

int qsol_bool_search_assert_and_solve(qsol_bool_search bs, qsol_term formula)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        Term *f = term_arg(formula);
        s.asserted.push_back(f);
        s.env->assert_formula(f);
        s.set_decision_all(false);
        // An unsatisfiable result is remembered in unsat and the call still returns 0. Nothing
        // here clears the flag, so later solving calls answer 0 without asking the engine.
        if (s.env->solve() == 0) {
            s.unsat = true;
        }
        return 0;
    });
}

int qsol_bool_search_add_atom(qsol_bool_search bs, qsol_term t)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        Term *term = term_arg(t);
        bool polarity = true;
        Term *atom = s.atom_of(term, polarity);
        // Keeps the term as the caller wrote it, negation included, because that is what a blamed
        // result hands back. Adding the same atom again replaces the name, whereas
        // qsol_bool_search_assume keeps an existing one.
        s.atoms[atom] = term;
        int var = -1;
        s.dpll().var_of_term(atom, var);
        s.set_decision_all(false);
        return 0;
    });
}

int qsol_bool_search_assume(qsol_bool_search bs, qsol_term t, int polarity)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        Term *term = term_arg(t);
        bool pol = polarity != 0;
        Term *atom = s.atom_of(term, pol);
        int var = s.dpll().find_var_of_term(atom);
        if (var < 0) {
            // An atom the engine has never seen: register it now rather
            // than hand the engine a literal of no variable.
            s.dpll().var_of_term(atom, var);
            s.dpll().set_decision_var(var, false);
        }
        if (!s.atoms.contains(atom)) {
            s.atoms[atom] = term;
        }
        // mk_lit takes a sign, hence the inversion. Assuming not a with polarity 1 starts with pol
        // true, flips it once to false, and pushes the negative literal of a.
        s.assumed.push_back(mk_lit(var, !pol));
        return 0;
    });
}

int qsol_bool_search_retract_to(qsol_bool_search bs, qsol_term t)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        bool pol = true;
        Term *atom = s.atom_of(term_arg(t), pol);
        int var = s.dpll().find_var_of_term(atom);
        while (!s.assumed.empty()) {
            int lit = s.assumed.back();
            s.assumed.pop_back();
            // Compares variables and not literals, so the entry matches whichever polarity was
            // assumed. The matching entry has already been popped at this point, so it goes too.
            if ((lit >> 1) == var) {
                break;
            }
        }
        // Keeps the prefix within the stack: with a prefix of 4 and 2 assumptions left it becomes
        // 2, and the next new assumption is the first one not yet confirmed.
        s.consistent_prefix = std::min(s.consistent_prefix, s.assumed.size());
        return 0;
    });
}

int qsol_bool_search_value(qsol_bool_search bs, qsol_term t)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        bool pol = true;
        Term *atom = s.atom_of(term_arg(t), pol);
        int var = s.dpll().find_var_of_term(atom);
        if (var < 0 || var >= s.dpll().num_vars()) {
            return -1;
        }
        lbool v = s.dpll().value_of_var(var);
        if (lbool_undef(v)) {
            return -1;
        }
        bool value = v == l_True;
        // The answer is for t as written, not for its atom: if a is true and t is not a, pol is
        // false and the result is 0. An unassigned atom gives -1, the same value as an error.
        return value == pol ? 1 : 0;
    });
}

int qsol_bool_search_check(qsol_bool_search bs, qsol_term *blamed)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        // Set up before decisions are switched on, so that they go off again on each way out,
        // including an exception from the solve.
        ScopeExit restore([&s] { s.set_decision_all(false); });
        s.set_decision_all(true);
        if (s.unsat) {
            if (blamed) {
                *blamed = qsol_term{nullptr};
            }
            return 0;
        }
        if (s.dpll().solve(s.assumed)) {
            s.consistent_prefix = s.assumed.size();
            return 1;
        }
        std::unordered_set<int> conflict(s.dpll().get_conflict().begin(), s.dpll().get_conflict().end());
        Term *name = nullptr;
        // The conflict holds negated assumptions, hence lit_neg. Walking from the end blames the
        // most recent assumption that takes part in it.
        for (auto it = s.assumed.rbegin(); it != s.assumed.rend(); ++it) {
            if (conflict.count(lit_neg(*it))) {
                name = s.name_of_var(*it >> 1);
                break;
            }
        }
        if (blamed) {
            *blamed = qsol_term{name};
        }
        return 0;
    });
}

int qsol_bool_search_next_atom(qsol_bool_search bs, int, qsol_term *blamed)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        // Unlike qsol_bool_search_check, this leaves the decision flags as they are.
        if (!s.unsat && s.dpll().solve(s.assumed)) {
            s.consistent_prefix = s.assumed.size();
            return 1;
        }
        Term *name = nullptr;
        // The blame falls on the first assumption beyond the last accepted prefix. With 3 accepted
        // and 5 assumed that is index 3. If nothing was added since, the name stays null.
        if (s.consistent_prefix < s.assumed.size()) {
            name = s.name_of_var(s.assumed[s.consistent_prefix] >> 1);
        }
        if (blamed) {
            *blamed = qsol_term{name};
        }
        return 0;
    });
}

int qsol_bool_search_reset_assumptions(qsol_bool_search bs)
{
    return guarded_bs(bs, [&](qsol_bool_search_s &s) {
        s.retract_all();
        return 0;
    });
}
}
