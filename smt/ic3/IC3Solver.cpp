// The IC3 solver over the DPLL engine, and the solver factories.
#include "smt/ic3/IC3Solver.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/ic3/CnfManager.h"
#include "smt/ic3/Unroller.h"
#include "smt/model/ModelStore.h"
#include "smt/theory/combination/StdTheoryManager.h"

#include <cstdlib>

namespace qsol::ic3
{

// Translates the signed integer literals of the IC3 engines into the DPLL engine's literals and
// back, and keeps the clause handles of the callers in step with the engine's clauses. A handle
// indexes a table of clause pointers: add_clause extends it, pop cuts it back to the size noted by
// push, and compact empties entries whose drop was recorded earlier. Variables made outside a
// backtrack point raise a mark by which var_of_term decides whether an atom's variable can be
// reused. The factories at the end pair a solver with its configuration, theory support and clause
// encoder.
IC3SatSolver::~IC3SatSolver() = default;
IC3SolverFactory::~IC3SolverFactory() = default;

void IC3SatSolver::add_unit(int l)
{
    add_clause({l});
}

int IC3SatSolver::add_binary(int a, int b)
{
    return add_clause({a, b});
}

int IC3SatSolver::add_ternary(int a, int b, int c)
{
    return add_clause({a, b, c});
}

bool IC3SatSolver::add_preferred_var(int var)
{
    (void)var;
    return false;
}

// The fallback ignores the limit and runs the full check, so it never answers undefined.
lbool IC3SatSolver::solve_approx(const std::vector<int> &assumptions, unsigned limit)
{
    (void)limit;
    return solve(assumptions) ? l_True : l_False;
}

namespace
{

// Engine variables start at 0: literal 3 becomes variable 2, and -3 the same variable negated.
// Literal 0 must not come in, as it would name variable -1.
int engine_lit(int l)
{
    return mk_lit(std::abs(l) - 1, l < 0);
}

// Inverse of engine_lit: the lowest bit is the sign, so 4 gives 3 and 5 gives -3.
int solver_lit(int e)
{
    return (e & 1) ? -(e / 2 + 1) : e / 2 + 1;
}

lbool flip(lbool v)
{
    return v == l_True ? l_False : v == l_False ? l_True : l_Undef;
}

} // namespace

IC3QsolSolver::IC3QsolSolver(SmtModelManager &m, const Configuration &config, bool boolean) : tm_(m.tm())
{
    // The engine and the theory manager receive pointers into config_, so the copy has to be
    // filled before either is built.
    config.copy_to(config_);
    engine_ = std::make_unique<DpllSolver>(&config_.dpll, &tm_);
    if (!boolean) {
        theory_ = std::make_unique<StdTheoryManager>(&config_, &tm_, engine_.get());
        engine_->set_theory_manager(theory_.get());
    }
}

IC3QsolSolver::~IC3QsolSolver()
{
    // Taken down against the order of construction: the model was built over the other two, and
    // the engine must let go of the theory manager before that is freed.
    model_.reset();
    if (engine_) {
        engine_->set_theory_manager(nullptr);
    }
    theory_.reset();
    engine_.reset();
}

// The result is the shared scratch_ buffer, which the next call overwrites, so it has to be used
// up before another conversion.
std::vector<int> &IC3QsolSolver::convert(const std::vector<int> &lits)
{
    scratch_.clear();
    scratch_.reserve(lits.size());
    for (int l : lits) {
        scratch_.push_back(engine_lit(l));
    }
    return scratch_;
}

int IC3QsolSolver::new_var()
{
    int v = engine_->new_var();
    // A variable made inside a backtrack point goes at its pop, so only one made outside may raise
    // the mark.
    if (engine_->num_btpoints() == 0) {
        base_mark_ = v;
    }
    return v + 1;
}

int IC3QsolSolver::add_clause(const std::vector<int> &lits)
{
    DpllClause *c = engine_->add_clause(convert(lits), false, false);
    if (!c) {
        return 0;
    }
    // The handle is the size after the insertion: the first clause gets 1, and 0 stays free for
    // "no clause".
    handles_.push_back(c);
    return static_cast<int>(handles_.size());
}

bool IC3QsolSolver::solve(const std::vector<int> &assumptions)
{
    return engine_->solve(convert(assumptions));
}

lbool IC3QsolSolver::solve_approx(const std::vector<int> &assumptions, unsigned limit)
{
    // Limit 0 means no limit here, so it takes the full solve.
    if (limit == 0) {
        return solve(assumptions) ? l_True : l_False;
    }
    return engine_->solve_limited(convert(assumptions), 0, limit, 0);
}

lbool IC3QsolSolver::model_value(int lit)
{
    lbool v = engine_->model_value(std::abs(lit) - 1);
    return lit < 0 ? flip(v) : v;
}

void IC3QsolSolver::get_model(std::vector<int> &out)
{
    // Unassigned variables are left out, so the result can be shorter than the number of
    // variables.
    out.clear();
    for (int i = 0; i < engine_->num_vars(); ++i) {
        lbool v = engine_->model_value(i);
        if (v == l_True) {
            out.push_back(i + 1);
        } else if (v == l_False) {
            out.push_back(-(i + 1));
        }
    }
}

void IC3QsolSolver::get_unsat_core(std::unordered_set<int> &out)
{
    for (int e : engine_->get_conflict()) {
        out.insert(solver_lit(e));
    }
}

void IC3QsolSolver::set_relevant(int var, bool on)
{
    // The engine decides every decision variable: relevance marks are only
    // a hint, and this engine takes none.
    (void)var;
    (void)on;
}

void IC3QsolSolver::set_preferred_value(int var, lbool value)
{
    engine_->set_user_polarity(var - 1, value);
}

void IC3QsolSolver::set_decision_var(int var, bool on)
{
    engine_->set_decision_var(var - 1, on);
}

void IC3QsolSolver::reset()
{
    // The empty set names no tracked clause, so existing handles keep their entries.
    engine_->remove_clauses({}, true);
    engine_->reset_var_order();
}

void IC3QsolSolver::push()
{
    engine_->push_backtrack_point();
    // With 10 handles at the push and 13 at the pop, handles 13, 12 and 11 are cut off.
    push_marks_.push_back(handles_.size());
}

void IC3QsolSolver::pop()
{
    if (engine_->num_btpoints() == 0) {
        return;
    }
    engine_->pop_backtrack_point();
    // the clauses added inside the point went with it
    std::size_t mark = push_marks_.empty() ? handles_.size() : push_marks_.back();
    if (!push_marks_.empty()) {
        push_marks_.pop_back();
    }
    while (handles_.size() > mark) {
        // The number is handed out again by a later add_clause; a pending drop left under it would
        // remove an unrelated clause.
        dropped_.erase(static_cast<int>(handles_.size()));
        handles_.pop_back();
    }
}

// Closes one open point, losing its content, and notes in repush_ that leave_base_level has to
// open an empty one.
void IC3QsolSolver::enter_base_level()
{
    if (engine_->num_btpoints() > 0) {
        repush_ = true;
        pop();
    }
}

void IC3QsolSolver::leave_base_level()
{
    if (repush_) {
        push();
    }
    repush_ = false;
}

int IC3QsolSolver::add_tracked_clause(int handle, const std::vector<int> *lits, bool keep)
{
    (void)lits;
    if (handle != 0 && !keep) {
        dropped_.insert(handle);
    }
    return handle;
}

int IC3QsolSolver::compact()
{
    if (dropped_.empty()) {
        return 0;
    }
    // Handles out of range or already emptied are skipped.
    std::unordered_set<const DpllClause *> drop;
    for (int h : dropped_) {
        if (h > 0 && static_cast<std::size_t>(h) <= handles_.size() && handles_[h - 1]) {
            drop.insert(handles_[h - 1]);
        }
    }
    std::unordered_set<const DpllClause *> kept = engine_->remove_clauses(drop, false);
    for (int h : dropped_) {
        // Clauses the engine reports as kept retain their pointers. The other entries become null
        // instead of being erased, since erasing would renumber the later handles.
        if (h > 0 && static_cast<std::size_t>(h) <= handles_.size() && !kept.count(handles_[h - 1])) {
            handles_[h - 1] = nullptr;
        }
    }
    dropped_.clear();
    return 0;
}

bool IC3QsolSolver::add_preferred_var(int var)
{
    engine_->add_preferred_var(var - 1);
    return true;
}

int IC3QsolSolver::first_var()
{
    return engine_->num_vars() > 0 ? 1 : 0;
}

// Together with first_var this walks from 1 to the number of variables; 0 ends the walk.
int IC3QsolSolver::next_var(int var)
{
    return var < engine_->num_vars() ? var + 1 : 0;
}

int IC3QsolSolver::var_of_term(Term *t, bool at_base)
{
    if (!theory_) {
        return 0;
    }
    int v = engine_->find_var_of_term(t);
    if (v >= 0 && v <= base_mark_) {
        return v + 1;
    }
    // Example: the mark is 7 and the atom has engine variable 9 from the open point. With at_base
    // the point is popped, the atom gets a new variable, say 8, the mark becomes 8, an empty point
    // is opened and 9 is returned.
    bool reopen = false;
    if (at_base && engine_->num_btpoints() > 0) {
        pop();
        reopen = true;
    }
    const bool fresh = engine_->var_of_term(t, v);
    engine_->set_var_flag(v, true);
    if (fresh && engine_->num_btpoints() == 0) {
        base_mark_ = v;
    }
    if (reopen) {
        push();
    }
    return v + 1;
}

Term *IC3QsolSolver::term_of_var(int var)
{
    return theory_ ? engine_->var_term(var - 1) : nullptr;
}

bool IC3QsolSolver::build_model()
{
    if (!config_.model_generation) {
        return false;
    }
    model_.reset();
    model_ = std::make_unique<ModelStore>(&tm_, nullptr, nullptr, engine_.get(), theory_.get());
    model_->build_model();
    return true;
}

// Null until build_model has succeeded.
Term *IC3QsolSolver::model_value_term(Term *t)
{
    return model_ ? model_->get_value(t) : nullptr;
}

std::unique_ptr<IC3SmtSolver> IC3QsolSolverFactory::new_solver(SmtModelManager &m, const OptionsManager &opts,
                                                               bool boolean)
{
    Configuration config;
    opts.solver_config(boolean ? ROLE_DUALRAIL : ROLE_SOLVER, config);
    // A Boolean-only factory gives no theory manager even when the caller asks for the main role;
    // the role's configuration still follows the caller's flag.
    const bool plain = boolean || boolean_only_;
    if (!plain && force_model_generation_) {
        config.model_generation = true;
    }
    return std::make_unique<IC3QsolSolver>(m, config, plain);
}

std::unique_ptr<CnfManager> IC3QsolSolverFactory::new_cnf_manager(SmtModelManager &m, IC3SatSolver &solver,
                                                                 bool dual_rail)
{
    // The SMT encoder needs the term-to-variable calls of IC3SmtSolver, so a solver without them
    // gets the plain encoder.
    auto *smt = dynamic_cast<IC3SmtSolver *>(&solver);
    if (dual_rail || boolean_only_ || !smt) {
        return std::make_unique<CnfManager>(m, solver, dual_rail);
    }
    return std::make_unique<SmtCnfManager>(m, *smt);
}

std::unique_ptr<Unroller> IC3QsolSolverFactory::new_unroller(SmtModelManager &m)
{
    return std::make_unique<Unroller>(m);
}

void IC3QsolSolverFactory::solver_options(const OptionsManager &opts, Configuration &out)
{
    opts.solver_config(ROLE_SOLVER, out);
}

IC3SolverFactory *get_solver_factory(const std::string &name)
{
    // The factories are function-local statics shared by all callers, who must not delete them.
    static IC3QsolSolverFactory boolean(true, false), smt(false, false), smt_model(false, true);
    if (name == "quorin") {
        return &boolean;
    }
    if (name == "quorin-smt") {
        return &smt;
    }
    if (name == "quorin-smt-model") {
        return &smt_model;
    }
    return nullptr;
}

} // namespace qsol::ic3
