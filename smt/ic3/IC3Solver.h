#pragma once
// The incremental solver of the IC3 engines over integer literals (variable
// v from 1 up, -v its negation, 0 no literal), its SMT extension (variables
// of theory atoms, theory models), the one implementation over the
// library's DPLL engine and theory manager (no solver environment, no
// preprocessing), and the factories that hand out solvers, their clause
// encoders and unrollers.
//
// Base levels: a variable made inside a backtrack point disappears at its
// pop. The solver remembers up to which engine variable everything was made
// at base level; an atom whose variable is newer is made again, and when
// asked for at base level the open point is closed first (its content is
// lost) and an empty one opened after.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllClause.h"
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace qsol
{
class DpllSolver;
class TheoryManager;
class ModelStore;
} // namespace qsol

namespace qsol::ic3
{

class CnfManager;
class Unroller;

class IC3SatSolver
{
public:
    virtual ~IC3SatSolver();
    virtual int new_var() = 0;
    // A clause handle (0: none) for add_tracked_clause.
    virtual int add_clause(const std::vector<int> &lits) = 0;
    virtual void add_unit(int l);
    virtual int add_binary(int a, int b);
    virtual int add_ternary(int a, int b, int c);
    virtual bool solve(const std::vector<int> &assumptions) = 0;
    virtual lbool model_value(int lit) = 0;
    virtual void get_model(std::vector<int> &out) = 0;
    // After an unsatisfiable solve: the negations of the assumptions of the
    // final conflict (added to out).
    virtual void get_unsat_core(std::unordered_set<int> &out) = 0;
    virtual void set_relevant(int var, bool on) = 0;
    virtual void set_preferred_value(int var, lbool value) = 0;
    virtual void set_decision_var(int var, bool on) = 0;
    // Forgets learnt clauses and the decision scores.
    virtual void reset() = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual void enter_base_level() = 0;
    virtual void leave_base_level() = 0;
    virtual void release_literal(int lit) = 0;
    // Keeps (keep) or drops a clause added earlier; drops happen at the
    // next compact.
    virtual int add_tracked_clause(int handle, const std::vector<int> *lits, bool keep) = 0;
    // Performs the pending drops; a replacement activation literal or 0.
    virtual int compact() = 0;
    virtual bool add_preferred_var(int var);
    // A check that gives up (undefined) after limit decisions (0: none).
    virtual lbool solve_approx(const std::vector<int> &assumptions, unsigned limit);
    virtual int first_var() = 0;
    virtual int next_var(int var) = 0;
};

class IC3SmtSolver : public IC3SatSolver
{
public:
    // The variable of a Boolean term (a theory atom or a Boolean variable),
    // made when needed; 0 in a Boolean solver.
    virtual int var_of_term(Term *t, bool at_base) = 0;
    virtual Term *term_of_var(int var) = 0;
    // A theory model of the last satisfying assignment (false without model
    // generation).
    virtual bool build_model() = 0;
    virtual Term *model_value_term(Term *t) = 0;
};

class IC3QsolSolver : public IC3SmtSolver
{
public:
    // boolean: no theory manager.
    IC3QsolSolver(SmtModelManager &m, const Configuration &config, bool boolean);
    ~IC3QsolSolver() override;
    IC3QsolSolver(const IC3QsolSolver &) = delete;
    IC3QsolSolver &operator=(const IC3QsolSolver &) = delete;

    int new_var() override;
    int add_clause(const std::vector<int> &lits) override;
    bool solve(const std::vector<int> &assumptions) override;
    lbool solve_approx(const std::vector<int> &assumptions, unsigned limit) override;
    lbool model_value(int lit) override;
    void get_model(std::vector<int> &out) override;
    void get_unsat_core(std::unordered_set<int> &out) override;
    void set_relevant(int var, bool on) override;
    void set_preferred_value(int var, lbool value) override;
    void set_decision_var(int var, bool on) override;
    void reset() override;
    void push() override;
    void pop() override;
    void enter_base_level() override;
    void leave_base_level() override;
    void release_literal(int lit) override { (void)lit; }
    int add_tracked_clause(int handle, const std::vector<int> *lits, bool keep) override;
    int compact() override;
    bool add_preferred_var(int var) override;
    int first_var() override;
    int next_var(int var) override;
    int var_of_term(Term *t, bool at_base) override;
    Term *term_of_var(int var) override;
    bool build_model() override;
    Term *model_value_term(Term *t) override;

    bool is_boolean() const { return !theory_; }
    DpllSolver &engine() { return *engine_; }

private:
    std::vector<int> &convert(const std::vector<int> &lits);
    Configuration config_;
    TermManager &tm_;
    std::unique_ptr<DpllSolver> engine_;
    std::unique_ptr<TheoryManager> theory_;
    std::unique_ptr<ModelStore> model_;
    std::vector<int> scratch_;
    std::vector<DpllClause *> handles_; // handle h is entry h - 1 (null: removed)
    std::vector<std::size_t> push_marks_; // handles_ size at each open point
    std::unordered_set<int> dropped_;
    int base_mark_ = -1;
    bool repush_ = false;
};

class IC3SolverFactory
{
public:
    virtual ~IC3SolverFactory();
    virtual std::unique_ptr<IC3SmtSolver> new_solver(SmtModelManager &m, const OptionsManager &opts, bool boolean) = 0;
    virtual std::unique_ptr<CnfManager> new_cnf_manager(SmtModelManager &m, IC3SatSolver &solver, bool dual_rail) = 0;
    virtual std::unique_ptr<Unroller> new_unroller(SmtModelManager &m) = 0;
    // The main role's solver configuration (its reset frequency included).
    virtual void solver_options(const OptionsManager &opts, Configuration &out) = 0;
};

class IC3QsolSolverFactory : public IC3SolverFactory
{
public:
    IC3QsolSolverFactory(bool boolean_only, bool force_model_generation)
        : boolean_only_(boolean_only), force_model_generation_(force_model_generation)
    {
    }
    std::unique_ptr<IC3SmtSolver> new_solver(SmtModelManager &m, const OptionsManager &opts, bool boolean) override;
    std::unique_ptr<CnfManager> new_cnf_manager(SmtModelManager &m, IC3SatSolver &solver, bool dual_rail) override;
    std::unique_ptr<Unroller> new_unroller(SmtModelManager &m) override;
    void solver_options(const OptionsManager &opts, Configuration &out) override;

private:
    bool boolean_only_, force_model_generation_;
};

// "quorin" (Boolean models), "quorin-smt", "quorin-smt-model" (with model
// generation); null for any other name.
IC3SolverFactory *get_solver_factory(const std::string &name);

} // namespace qsol::ic3
