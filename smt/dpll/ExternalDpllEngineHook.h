#pragma once
// qsol::ExternalDpllEngineHook: the DPLL engine variant that lets a SAT
// engine living outside the library do the search while the theories keep
// working. It keeps the engine's bookkeeping (variables and their terms, the
// trail of assigned literals with its levels, the theory manager's view of
// it) and forwards clauses, variables, freezing and solving to the outside
// engine through qsol::dpll::ExternalDpllInterface. While it searches, the
// outside engine calls the hook back: a new decision level, each assignment,
// backtrack requests, propagation finished, full model found, and explain a
// literal; the hook runs the theories and answers with a status and a clause.
//
// Literals exchanged with the outside engine are signed: variable + 1,
// negative for a negated literal, lists ended by 0.
#include "smt/dpll/DpllSolver.h"

#include <vector>

namespace qsol {
namespace dpll {

// The outside engine as the hook sees it.
class ExternalDpllInterface {
public:
    virtual ~ExternalDpllInterface();
    // A 0-terminated clause; `flag` is passed through from the engine's
    // clause addition; `in_callback` tells a clause added during a callback.
    virtual bool add_clause(const std::vector<int> &lits, bool flag, bool in_callback) = 0;
    // Solves under 0-terminated assumptions; on unsatisfiability `answer`
    // receives the outside engine's conflict literals.
    virtual bool solve(const std::vector<int> &assumptions, std::vector<int> &answer) = 0;
    // 1 true, -1 false, anything else undefined.
    virtual int model_value(int var) = 0;
    virtual void set_decision_var(int var, bool flag) = 0;
    virtual void set_frozen(int var, bool flag) = 0;
    virtual int new_var(bool decision, bool frozen) = 0;
    virtual void enqueue_assignment(int lit) = 0;
    virtual void remove_clauses_containing(int var) = 0;
    virtual void reset() = 0;
    // A backtrack will be needed (the base version does nothing).
    virtual void notify_backtrack();
    // The handle to pass back to every entry point of the hook.
    virtual void set_callback(void *handle) = 0;
};

} // namespace dpll

class ExternalDpllEngineHook : public DpllSolver {
public:
    struct Handle {
        ExternalDpllEngineHook *hook;
    };

    ExternalDpllEngineHook(DpllConfig *config, TermManager *tm);
    ~ExternalDpllEngineHook() override;

    void set_external_interface(dpll::ExternalDpllInterface *iface);

    // --- the engine's operations
    DpllClause *add_clause(std::vector<int> &lits, bool tlemma, bool track) override;
    bool solve_plain() override;
    int push_backtrack_point() override;
    int pop_backtrack_point() override;
    void store_model() override;
    void set_frozen(int var, bool frozen) override;
    int new_var() override;
    int pop_var() override;
    bool theory_propagate() override;
    lbool add_theory_lemmas() override;
    void backtrack(int level) override;
    bool solve(const std::vector<int> &assumptions) override;
    // The outside engine takes no limits: it searches to the end.
    lbool solve_limited(const std::vector<int> &assumptions, std::uint64_t conflict_budget,
                        std::uint64_t decision_budget, std::uint64_t propagation_budget) override;
    void remove_clauses_with_var(int var) override;

    // --- entry points for the outside engine
    void safe_cancel_unit(int level);
    void notify_assignment(int signed_lit);
    // 0 theory conflict (out holds the clause), 1 something changed, 2 OK.
    int bcp_done(std::vector<int> &out);
    int model_found(std::vector<int> &out);
    bool explain_literal_for(int signed_lit, std::vector<int> &out);

    static int to_signed(int lit) { return lit_sign(lit) ? -(lit_var(lit) + 1) : lit_var(lit) + 1; }
    static int from_signed(int a) { return 2 * ((a < 0 ? -a : a) - 1) + (a < 0 ? 1 : 0); }
    Handle *handle() { return engine_handle_; }

private:
    void end_callback();
    // The theory conflict as a clause in out; ends the callback; 0.
    int report_conflict(std::vector<int> &out);
    // Hands lemmas and implied literals over; ends the callback; 2 when
    // there was nothing, else 1.
    int hand_over(bool log_model);
    void assign(int lit);
    void write_clause(const DpllClause *c, std::vector<int> &out) const;
    std::string lit_text(int lit) const;

    std::vector<int> pending_assignments_;
    int pending_cancel_level_ = -1;
    dpll::ExternalDpllInterface *engine_ = nullptr;
    Handle *engine_handle_;
    std::vector<int> answer_;
    std::vector<bool> frozen_;
    bool in_callback_ = false;
    bool var_created_in_callback_ = false;
};

// Entry points as free functions over the handle the outside engine got.
void external_hook_safe_cancel_unit(void *handle, int level);
void external_hook_new_level(void *handle);
void external_hook_assign(void *handle, int signed_lit);
int external_hook_bcp_done(void *handle, std::vector<int> &out);
void external_hook_explain(void *handle, int signed_lit, std::vector<int> &out);
int external_hook_model_found(void *handle, std::vector<int> &out);

} // namespace qsol
