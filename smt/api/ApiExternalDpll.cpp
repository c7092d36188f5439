// An outside SAT engine at the function interface: the adapter from the
// caller's record of functions to the engine hook's interface, and the
// call-ins through which the outside engine reports its search.
#include "smt/api/ApiSupport.h"

using namespace qsol;
using namespace qsol::api;

namespace qsol::api {

namespace {

// Connects an outside SAT engine in both directions. Outgoing calls pass through
// CExternalDpllInterface, which calls the functions in the caller's record and turns the status
// codes of most of them into exceptions. Incoming calls arrive at the qsol_dpll_hook functions,
// which forward to the solver through the hook stored by set_callback and turn exceptions back
// into -1. The engine therefore has to be installed, and given its callback, before it can report
// anything. Literal lists handed out live in one buffer on the hook and end with 0.
void check(int result, const char *operation)
{
    if (result != 0) {
        throw Exception(std::string("error reported by the external SAT solver on ").append(operation));
    }
}

} // namespace

bool CExternalDpllInterface::add_clause(const std::vector<int> &lits, bool flag, bool in_callback)
{
    // The engine's literal vectors end with 0 already.
    return record->add_clause(record, lits.data(), flag ? 1 : 0, in_callback ? 1 : 0) == 0;
}

bool CExternalDpllInterface::solve(const std::vector<int> &assumptions, std::vector<int> &answer)
{
    // Starts as null so that an engine which reports no conflict list yields an empty answer.
    int *conflict = nullptr;
    const int r = record->solve(record, assumptions.data(), &conflict);
    answer.clear();
    if (r == -1) {
        throw Exception("external SAT solver returned unknown");
    }
    if (r == 0) {
        // Copies up to the terminating 0, which is left out of answer. The array stays the
        // engine's and is not freed here.
        for (const int *p = conflict; p && *p != 0; ++p) {
            answer.push_back(*p);
        }
        return false;
    }
    return r == 1;
}

int CExternalDpllInterface::model_value(int var)
{
    const int v = record->model_value(record, var);
    // Translates between two conventions: 0 from the record becomes -1, 1 stays 1, and other
    // values become 0.
    return v == 0 ? -1 : v == 1 ? 1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool flag)
{
    check(record->set_decision_var(record, var, flag ? 1 : 0), "set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool flag)
{
    check(record->set_frozen(record, var, flag ? 1 : 0), "set_frozen");
}

// Both flags are dropped because the record's function takes none, and the result is returned
// unchecked.
int CExternalDpllInterface::new_var(bool, bool) { return record->new_var(record); }

void CExternalDpllInterface::enqueue_assignment(int lit)
{
    check(record->enqueue_assignment(record, lit), "enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var)
{
    check(record->remove_clauses_containing(record, var), "remove_clauses_containing");
}

void CExternalDpllInterface::reset() { check(record->reset(record), "reset"); }

void CExternalDpllInterface::set_callback(void *handle)
{
    // Stored before the engine is told, so it may call back from inside set_callback. The engine
    // receives the address of a member, so this adapter must stay where it is while the engine
    // holds it.
    callback.hook = handle;
    check(record->set_callback(record, &callback), "set_callback");
}

} // namespace qsol::api

namespace {

// Runs f on a hook record with an engine behind it; a library error or a
// missing record gives -1 (the hook keeps no error text).
template <class F> int call_in(qsol_dpll_hook *h, F &&f)
{
    // The inner hook is filled in by set_callback; a call made before that ends here with -1.
    if (!h || !h->hook) {
        return -1;
    }
    try {
        f(*h);
        return 0;
    } catch (const Exception &) {
    } catch (const std::bad_alloc &) {
    }
    return -1;
}

// Reorders the solver's verdicts for the outside engine: 0 stays 0, 1 becomes -1, 2 becomes 1, and
// an unknown verdict is also -1.
int map_verdict(int verdict) { return verdict == 0 ? 0 : verdict == 1 ? -1 : verdict == 2 ? 1 : -1; }

} // namespace

extern "C" {

int qsol_set_external_dpll(qsol_env env, qsol_external_dpll *engine)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        // Only the pointer is stored, so the caller's record must stay alive while it is
        // installed. A null engine makes the environment receive a null interface instead of an
        // adapter without a record.
        r.external.record = engine;
        r.env->set_external_dpll(engine ? &r.external : nullptr);
        return 0;
    });
}

int qsol_dpll_hook_new_level(qsol_dpll_hook *hook)
{
    return call_in(hook, [](qsol_dpll_hook &h) { external_hook_new_level(h.hook); });
}

int qsol_dpll_hook_cancel_to_level(qsol_dpll_hook *hook, int level)
{
    return call_in(hook, [&](qsol_dpll_hook &h) { external_hook_safe_cancel_unit(h.hook, level); });
}

int qsol_dpll_hook_assign(qsol_dpll_hook *hook, int lit)
{
    return call_in(hook, [&](qsol_dpll_hook &h) { external_hook_assign(h.hook, lit); });
}

int qsol_dpll_hook_propagate(qsol_dpll_hook *hook, int *status, int **lits)
{
    if (!status || !lits) {
        return -1;
    }
    return call_in(hook, [&](qsol_dpll_hook &h) {
        // The buffer is shared with qsol_dpll_hook_final_check and qsol_dpll_hook_explain, so a
        // list returned earlier is lost on the next of these calls.
        h.lits.clear();
        const int verdict = external_hook_bcp_done(h.hook, h.lits);
        // Added even when there are no literals, so the caller can read up to the 0 in each case.
        // The outputs are written after this, and a failed call leaves them as they were.
        h.lits.push_back(0);
        *status = map_verdict(verdict);
        *lits = h.lits.data();
    });
}

int qsol_dpll_hook_final_check(qsol_dpll_hook *hook, int *status, int **lits)
{
    if (!status || !lits) {
        return -1;
    }
    return call_in(hook, [&](qsol_dpll_hook &h) {
        h.lits.clear();
        const int verdict = external_hook_model_found(h.hook, h.lits);
        h.lits.push_back(0);
        *status = map_verdict(verdict);
        *lits = h.lits.data();
    });
}

int qsol_dpll_hook_explain(qsol_dpll_hook *hook, int lit, int **lits)
{
    if (!lits) {
        return -1;
    }
    return call_in(hook, [&](qsol_dpll_hook &h) {
        h.lits.clear();
        external_hook_explain(h.hook, lit, h.lits);
        // An explanation may arrive with its 0 already in place; the test avoids adding a second
        // one.
        if (h.lits.empty() || h.lits.back() != 0) {
            h.lits.push_back(0);
        }
        *lits = h.lits.data();
    });
}
}
