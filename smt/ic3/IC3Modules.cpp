// The Boolean parts of an IC3 search over the and-inverter graph; see
// IC3Modules.h.
#include "smt/ic3/IC3Modules.h"

#include "smt/ic3/BmcProver.h"
#include "smt/ic3/Cone.h"
#include "smt/ic3/Timing.h"
#include "smt/ic3/Unroller.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol::ic3
{

// Sets up two solvers for one model and answers the search's queries on cubes of graph literals:
// reading a state from a model, shrinking it, unrolling a counterexample and counting violations.
// The parts share one IC3CoreData, so set_core must come first, and initialize must have built the
// solvers before a query is made. Formulas sit behind activation literals: a query assumes the
// ones it wants and negates the others. K-liveness later extends these encodings in place, adding
// state variables and replacing the bad literal.
IC3Module::~IC3Module() = default;

namespace
{

// The lowest bit of an edge is its sign, so shifting it off orders by node and makes a literal and
// its negation compare as equal.
bool by_node(AigEdge a, AigEdge b)
{
    return (a >> 1) < (b >> 1);
}

bool boolean_var(SmtModelManager &m, Term *v)
{
    return v->get_type() == m.tm().get_bool_type();
}

} // namespace

// The sign is dropped and nodes 32 apart share a bit: edges 6 and 7 are both node 3 and set bit 3,
// as does node 35. The signature can therefore only rule a subset out, never prove it.
IC3FrameCube::IC3FrameCube(const AigCube &c) : lits(c)
{
    for (AigEdge x : c) {
        signature |= 1u << ((x >> 1) & 31);
    }
}

bool subsumes(const IC3FrameCube &a, const IC3FrameCube &b)
{
    // A bit set in a but not in b means that some node of a is missing from b, so the scan can be
    // skipped. Passing this test proves nothing, because signs and shared bits are only settled by
    // the scan below.
    if (b.lits.size() < a.lits.size() || (a.signature & ~b.signature) != 0) {
        return false;
    }
    for (AigEdge x : a.lits) {
        if (std::find(b.lits.begin(), b.lits.end(), x) == b.lits.end()) {
            return false;
        }
    }
    return true;
}

ProofObligation::~ProofObligation() = default;

// A limit of zero or less makes even an approximate query run to a full answer. With a positive
// limit, true may mean undecided, so a caller must not rely on a model after an approximate call;
// false is always a proof.
bool IC3CoreData::solve(const std::vector<int> &a, bool approx)
{
    ++num_solve_calls;
    const double start = cpu_seconds();
    const long limit = approx ? opts.get_int("ic3core", "solve_approx_limit") : 0;
    bool sat = true;
    {
        // Books the time if the solver throws. On the normal path it is dismissed, since the same
        // interval is added below and would otherwise count twice.
        ScopeExit count_on_error([&] { solve_time += cpu_seconds() - start; });
        sat = limit > 0 ? solver->solve_approx(a, static_cast<unsigned>(limit)) != l_False : solver->solve(a);
        count_on_error.dismiss();
    }
    const double spent = cpu_seconds() - start;
    solve_time += spent;
    if (sat) {
        ++num_solve_sat_calls;
        solve_sat_time += spent;
    } else {
        ++num_solve_unsat_calls;
        solve_unsat_time += spent;
    }
    return sat;
}

// The clause excludes the cube whenever lit is false. Frame clauses are thus switched on by
// assuming the negated act literal, while by_cores passes a negated literal and switches its
// clause on by assuming the positive one. An empty cube leaves the unit clause lit.
int IC3CoreData::add_blocking_clause(const AigCube &c, int lit)
{
    std::vector<int> clause{lit};
    for (AigEdge x : c) {
        clause.push_back(cnf->lit(aig_not(x)));
    }
    return solver->add_clause(clause);
}

// Asks for a state satisfying init and every literal of the cube. The transition and bad formulas
// are switched off so that they cannot constrain the answer, while the clauses of all frames are
// switched on.
bool IC3CoreData::intersects_init(const AigCube &c, bool approx)
{
    std::vector<int> a{-lit_trans, -lit_bad};
    for (int x : act) {
        a.push_back(-x);
    }
    a.push_back(lit_init);
    for (AigEdge x : c) {
        a.push_back(cnf->lit(x));
    }
    return solve(a, approx);
}

AigEdge IC3CoreData::property() const
{
    return model.to_aig(model.property(prop).formula);
}

bool IC3SatInitializer::initialize()
{
    IC3CoreData &c = *core_;
    // The old encoder refers to the old solver, so it has to go before the assignment below
    // destroys that solver. The same order is kept for the second pair.
    c.cnf.reset();
    c.solver = factory_->new_solver(c.model, c.opts, false);
    c.cnf = factory_->new_cnf_manager(c.model, *c.solver, false);
    c.lit_init = c.solver->new_var();
    c.lit_trans = c.solver->new_var();
    c.lit_bad = c.solver->new_var();
    c.reset_threshold = static_cast<unsigned long>(c.opts.reset_frequency());
    c.cex.clear();
    // The zero leaves out the negated initial formula, which only the second solver needs to keep
    // lifted cubes away from the initial states.
    encode(*c.solver, *c.cnf, c.lit_init, c.lit_trans, c.lit_bad, 0);
    c.cnf2.reset();
    c.solver2 = factory_->new_solver(c.model, c.opts, true);
    c.cnf2 = factory_->new_cnf_manager(c.model, *c.solver2, true);
    c.notinit2 = c.solver2->new_var();
    c.trans2 = c.solver2->new_var();
    c.bad2 = c.solver2->new_var();
    c.init2 = c.solver2->new_var();
    return encode(*c.solver2, *c.cnf2, c.init2, c.trans2, c.bad2, c.notinit2);
}

// Each formula is only implied by its activation literal, so assuming the literal's negation
// leaves the formula unconstrained. define_bit relies on this too: it strengthens init and trans
// later by adding more clauses behind the same literals.
bool IC3SatInitializer::encode(IC3SatSolver &solver, CnfManager &cnf, int a_init, int a_trans, int a_bad,
                               int a_notinit)
{
    SmtModelManager &m = core_->model;
    for (Term *s : m.state_vars()) {
        if (boolean_var(m, s)) {
            // Gives current and next copies a literal even if no formula mentions them, so that
            // extract can find a model value and cubes can be moved to the next state.
            cnf.lit(s);
            cnf.lit(m.next_var(s));
        }
    }
    const AigEdge init = m.to_aig(m.init());
    solver.add_binary(-a_init, cnf.lit(init));
    if (a_notinit) {
        solver.add_binary(-a_notinit, cnf.lit(aig_not(init)));
    }
    for (Term *i : m.inputs()) {
        if (boolean_var(m, i)) {
            cnf.lit(i);
        }
    }
    solver.add_binary(-a_trans, cnf.lit(m.to_aig(m.trans())));
    solver.add_binary(-a_bad, cnf.lit(aig_not(core_->property())));
    return true;
}

// Reads the main solver's last model, so no other query may come between. Variables without a
// literal or a value are left out, which makes the cube partial. Results are appended; the vectors
// are not cleared here.
void IC3SatModelExtractor::extract(int frame, AigCube &cube, AigCube &inputs)
{
    (void)frame;
    SmtModelManager &m = core_->model;
    auto read = [&](const TermList &vars, AigCube &out) {
        for (Term *v : vars) {
            if (!boolean_var(m, v)) {
                continue;
            }
            const AigEdge e = m.to_aig(v);
            const int l = core_->cnf->lit_of(e);
            const lbool val = l ? core_->solver->model_value(l) : l_Undef;
            if (val == l_True) {
                out.push_back(e);
            } else if (val == l_False) {
                out.push_back(aig_not(e));
            }
        }
    };
    read(m.state_vars(), cube);
    read(m.inputs(), inputs);
}

void IC3SatModelGeneralizer::set_core(IC3CoreData *core)
{
    IC3ModelGeneralizer::set_core(core);
    maxfail_ = static_cast<unsigned>(core->opts.get_int("ic3core", "genmodel_maxfail"));
    maxiter_ = static_cast<unsigned>(core->opts.get_int("ic3core", "genmodel_maxiter"));
}

bool IC3SatModelGeneralizer::use_dual_rail() const
{
    return !core_->model.is_functional();
}

// Core-based lifting needs state and inputs to force the successor. When the transition is a
// relation, another successor may exist and the query would be satisfiable, so such models go to
// the dual-rail method whatever the option says.
void IC3SatModelGeneralizer::generalize(int frame, const AigCube &cube, const AigCube &inputs,
                                        const AigCube *target, AigCube &out)
{
    ScopeTimer timer(core_->generalize_model_time);
    if (use_dual_rail() || core_->opts.get_bool("ic3core", "genmodel_dr")) {
        dual_rail(frame, cube, inputs, target, out);
    } else {
        by_cores(frame, cube, inputs, target, out);
    }
}

// Three-valued lifting: the literals of the state that the second solver's
// model, which decides rails false first, keeps determined.
void IC3SatModelGeneralizer::dual_rail(int frame, const AigCube &cube, const AigCube &inputs,
                                       const AigCube *target, AigCube &out)
{
    IC3CoreData &c = *core_;
    CnfManager &cnf = *c.cnf2;
    IC3SatSolver &solver = *c.solver2;
    std::vector<int> &a = c.assumptions;
    a.clear();
    if (frame < 1) {
        // From frame 1 on, the lifted cube must definitely lie outside the initial states; at
        // frame 0 the initial formula itself must stay determined.
        a.insert(a.end(), {-c.notinit2, c.init2});
    } else {
        a.insert(a.end(), {c.notinit2, -c.init2});
    }
    if (!target) {
        a.insert(a.end(), {c.bad2, -c.trans2});
    } else {
        a.insert(a.end(), {-c.bad2, c.trans2});
        for (AigEdge l : *target) {
            a.push_back(cnf.lit(l));
        }
        for (AigEdge l : inputs) {
            a.push_back(cnf.lit(l));
        }
    }
    for (AigEdge x : cube) {
        // Only the opposite rail is forbidden: x may stay true or become undetermined, but it
        // cannot flip. Undetermined literals are the ones lifting drops.
        a.push_back(-cnf.lit(aig_not(x)));
    }
    add_lift_assumptions(frame, cube, inputs, target);
    int g = 0;
    if (target && frame >= 1) {
        for (std::size_t j = static_cast<std::size_t>(frame); j < c.frames.size(); ++j) {
            for (const IC3FrameCube &blocked : c.frames[j]) {
                if (blocked.active) {
                    for (AigEdge l : blocked.lits) {
                        // Creates the literals before the push, so that they and their encoding
                        // are not lost with the pop; inside the scope lit_of merely looks them up.
                        cnf.lit(aig_not(l));
                    }
                }
            }
        }
        solver.push();
        g = solver.new_var();
        for (std::size_t j = static_cast<std::size_t>(frame); j < c.frames.size(); ++j) {
            for (const IC3FrameCube &blocked : c.frames[j]) {
                if (!blocked.active) {
                    continue;
                }
                // For each active cube blocked at this level or above, some literal must be
                // definitely false. The lifted cube then stays inside the frame as a whole,
                // instead of growing into states already excluded.
                std::vector<int> clause{-g};
                for (AigEdge l : blocked.lits) {
                    clause.push_back(cnf.lit_of(aig_not(l)));
                }
                solver.add_clause(clause);
            }
        }
        a.push_back(g);
    }
    ++c.num_solve_calls;
    if (solver.solve(a)) {
        ++c.num_solve_sat_calls;
        out.clear();
        for (AigEdge x : cube) {
            // A literal is kept only if its own rail is true. For a cube x, y, z where y has both
            // rails false, the result is x, z.
            if (solver.model_value(cnf.lit(x)) == l_True) {
                out.push_back(x);
            } else if (solver.model_value(cnf.lit(aig_not(x))) == l_True) {
                out.push_back(aig_not(x));
            }
        }
    } else {
        // Without a model nothing is known to be droppable, so the full cube is returned.
        out = cube;
    }
    if (g) {
        solver.add_unit(-g);
        solver.pop();
    }
}

// Lifting by repeated unsat cores of a query the state must refute (the
// property, or the step into the target).
void IC3SatModelGeneralizer::by_cores(int frame, const AigCube &cube, const AigCube &inputs,
                                      const AigCube *target, AigCube &out)
{
    IC3CoreData &c = *core_;
    CnfManager &cnf = *c.cnf;
    int p = 0, a_lit = 0;
    if (!target) {
        p = cnf.lit_of(c.property());
    } else {
        a_lit = c.solver->new_var();
        // While a_lit is assumed, the successor must miss the target, which contradicts a step
        // that leads into it.
        c.add_blocking_clause(*target, -a_lit);
        ++c.temp_count;
    }
    out = cube;
    std::sort(out.begin(), out.end(), by_node);
    std::vector<int> &a = c.assumptions;
    a.clear();
    for (int act : c.act) {
        a.push_back(-act);
    }
    a.push_back(frame == 0 ? c.lit_init : -c.lit_init);
    a.push_back(-c.lit_bad);
    a.push_back(target ? c.lit_trans : -c.lit_trans);
    if (a_lit) {
        a.push_back(a_lit);
    }
    if (p) {
        a.push_back(p);
    }
    const std::size_t base = a.size();
    if (maxfail_ && maxiter_) {
        unsigned n = 0, fails = 0;
        std::unordered_set<int> core;
        for (;;) {
            // Keeps the fixed activation literals and rebuilds only the inputs and the shrunken
            // state for the next round.
            a.resize(base);
            for (AigEdge i : inputs) {
                a.push_back(cnf.lit(i));
            }
            for (AigEdge x : out) {
                a.push_back(cnf.lit(x));
            }
            // a satisfiable query has no core to read: the state stays
            if (c.solve(a, false)) {
                break;
            }
            core.clear();
            c.solver->get_unsat_core(core);
            AigCube kept;
            for (AigEdge x : out) {
                // The core lists failed assumptions negated, hence the lookup of the opposite
                // literal.
                if (core.count(-cnf.lit_of(x))) {
                    kept.push_back(x);
                }
            }
            if (kept.size() == out.size()) {
                // Rounds without progress are added up and never reset. With a limit of 2, sizes
                // 10, 6, 6, 6 stop after the third query.
                ++fails;
            }
            out = std::move(kept);
            if (fails >= maxfail_ || ++n >= maxiter_) {
                break;
            }
        }
    }
    if (a_lit) {
        // Satisfies the temporary clause for good, so it cannot affect later queries.
        c.solver->add_unit(-a_lit);
    }
    std::sort(out.begin(), out.end(), by_node);
}

// Only looks up timed copies and literals that exist already, since one created after the solve
// would have no model value. Variables the unrolling never touched are omitted from the step.
void IC3SatCexHandler::values_at(const AigCube &vars, Unroller &u, CnfManager &cnf, IC3SatSolver &solver, int step,
                                 AigCube &out)
{
    SmtModelManager &m = core_->model;
    for (AigEdge e : vars) {
        Term *timed = u.find_var_at(m.to_term(e), step);
        const int l = timed ? cnf.lit_of(m.to_aig(timed)) : 0;
        const lbool v = l ? solver.model_value(l) : l_Undef;
        if (v == l_True) {
            out.push_back(e);
        } else if (v == l_False) {
            out.push_back(aig_not(e));
        }
    }
}

// Replays the chain of cubes in a fresh solver, tying neighbouring steps by the transition, to
// find concrete values. Three cubes give constraints at steps 0, 1 and 2 and transitions at 0 and
// 1. An empty chain returns false.
bool IC3SatCexHandler::get_counterexample(std::vector<AigCube> &out)
{
    IC3CoreData &c = *core_;
    if (c.cex.empty()) {
        return false;
    }
    SmtModelManager &m = c.model;
    std::unique_ptr<IC3SmtSolver> solver = factory_->new_solver(m, c.opts, false);
    std::unique_ptr<CnfManager> cnf = factory_->new_cnf_manager(m, *solver, false);
    std::unique_ptr<Unroller> u = factory_->new_unroller(m);
    solver->add_unit(cnf->lit(u->at(m.init(), 0)));
    const int n = static_cast<int>(c.cex.size());
    for (int i = 0; i < n; ++i) {
        for (AigEdge l : c.cex[i]) {
            solver->add_unit(cnf->lit(u->at(m.to_term(l), i)));
        }
        if (i + 1 < n) {
            solver->add_unit(cnf->lit(u->at(m.trans(), i)));
        }
    }
    solver->solve({});
    AigCube states, inputs;
    for (Term *s : m.state_vars()) {
        if (boolean_var(m, s)) {
            states.push_back(m.to_aig(s));
        }
    }
    for (Term *i : m.inputs()) {
        if (boolean_var(m, i)) {
            inputs.push_back(m.to_aig(i));
        }
    }
    // A single-state counterexample reports all known state values instead of the possibly
    // shortened cube, and no inputs.
    if (n == 1) {
        out.emplace_back();
        values_at(states, *u, *cnf, *solver, 0, out.back());
    } else {
        for (int i = 0; i < n; ++i) {
            out.push_back(c.cex[i]);
            values_at(inputs, *u, *cnf, *solver, i, out.back());
        }
    }
    cnf.reset();
    return true;
}

IC3SatKLiveHandler::IC3SatKLiveHandler() = default;
IC3SatKLiveHandler::~IC3SatKLiveHandler() = default;

// Resets the count to K = 0, with the property itself as the signal. Properties of another kind
// get no lasso prover, and has_lasso then always answers false.
void IC3SatKLiveHandler::set_core(IC3CoreData *core)
{
    IC3KLiveHandler::set_core(core);
    k_ = 0;
    signal_ = core->property();
    bits_.clear();
    carry_ = aig_not(signal_); // a violation counts
    overflow_ = 0;
    counter_vars_ = 0;
    // The lasso search closes its loops on the property's cone as it is
    // before any counting variable exists.
    bmc_.reset();
    lasso_search_ = core->opts.get_bool("klive", "bmc");
    if (core->model.property(core->prop).kind == 1) {
        bmc_ = std::make_unique<BmcProver>(core->model, core->opts);
        bmc_->start(core->prop, false);
    }
}

AigEdge IC3SatKLiveHandler::next_of(AigEdge e)
{
    SmtModelManager &m = core_->model;
    return m.to_aig(m.next(m.to_term(e)));
}

// One more bit b (next: b xor carry) and a fresh overflow bit (next: set
// once the carry leaves the top bit). The bits added earlier keep counting
// from the initial state, so the frames stay sound.
void IC3SatKLiveHandler::widen_counter()
{
    AigManager &aig = core_->model.aig();
    auto make_xor = [&aig](AigEdge a, AigEdge b) {
        return aig_not(aig.make_and(aig_not(aig.make_and(a, aig_not(b))), aig_not(aig.make_and(aig_not(a), b))));
    };
    auto make_or = [&aig](AigEdge a, AigEdge b) { return aig_not(aig.make_and(aig_not(a), aig_not(b))); };
    SmtModelManager &m = core_->model;
    Term *z = m.new_statevar();
    ++counter_vars_;
    const AigEdge b = m.to_aig(z);
    const AigEdge carry_out = aig.make_and(carry_, b);
    define_bit(z, false, make_xor(b, carry_));
    bits_.push_back(b);
    Term *o = m.new_statevar();
    ++counter_vars_;
    const AigEdge eo = m.to_aig(o);
    define_bit(o, false, make_or(eo, carry_out));
    overflow_ = eo;
    carry_ = carry_out;
}

// Both solvers already hold their encodings, so the variable is added to them incrementally,
// behind the existing init and trans literals, rather than by encoding again.
void IC3SatKLiveHandler::define_bit(Term *z, bool init_value, AigEdge next_fn)
{
    IC3CoreData &c = *core_;
    SmtModelManager &m = c.model;
    AigManager &aig = m.aig();
    const AigEdge ez = m.to_aig(z), ezn = m.to_aig(m.next_var(z));
    m.define_statevar(z, init_value ? m.tm().make_true() : m.tm().make_false(), m.to_term(next_fn));
    c.cnf->lit(ez);
    c.cnf->lit(ezn);
    c.cnf2->lit(ez);
    c.cnf2->lit(ezn);
    const AigEdge e_init = init_value ? ez : aig_not(ez);
    c.solver->add_binary(-c.lit_init, c.cnf->lit(e_init));
    c.solver2->add_binary(-c.init2, c.cnf2->lit(e_init));
    const int g = c.solver2->new_var();
    // The initial formula gained a conjunct, so its negation gains a disjunct: the new literal
    // implies the old negation or a wrong value of z. As clauses cannot be weakened in place,
    // notinit2 moves to this new literal.
    c.solver2->add_ternary(-g, c.notinit2, c.cnf2->lit(aig_not(e_init)));
    c.notinit2 = g;
    const AigEdge both = aig.make_and(ezn, next_fn), neither = aig.make_and(aig_not(ezn), aig_not(next_fn));
    // True when the next copy equals next_fn: both true or both false.
    const AigEdge e_trans = aig_not(aig.make_and(aig_not(both), aig_not(neither)));
    c.solver->add_binary(-c.lit_trans, c.cnf->lit(e_trans));
    c.solver2->add_binary(-c.trans2, c.cnf2->lit(e_trans));
}

int IC3SatKLiveHandler::extend()
{
    IC3CoreData &c = *core_;
    SmtModelManager &m = c.model;
    AigManager &aig = m.aig();
    ++k_;
    if (!c.opts.get_bool("klive", "use_counter")) {
        // an absorbing latch: true until the signal has been false once more
        Term *z = m.new_statevar();
        ++counter_vars_;
        const AigEdge ez = m.to_aig(z);
        const AigEdge f = aig.make_and(signal_, ez);
        // Example for the first extension with violations at steps 2 and 5: z is true up to step 2
        // and false from step 3 on, so signal or z first fails at step 5, the second violation.
        define_bit(z, true, f);
        signal_ = aig_not(aig.make_and(aig_not(signal_), aig_not(ez)));
        set_bad(aig_not(signal_));
        return k_;
    }
    // binary counting: bad once more than K violations were counted
    while (bits_.size() < 31 && (static_cast<unsigned long>(k_) >> bits_.size()) != 0) {
        widen_counter();
    }
    // count > K, from the least significant bit up
    AigEdge greater = aig.false_node();
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        const bool one = ((static_cast<unsigned long>(k_) >> i) & 1u) != 0;
        // Higher bits override lower ones. For K = 2 (binary 10), count 3 gives true at bit 0 and
        // stays true at bit 1, while count 2 gives false at both. The bits hold violations of
        // earlier steps, so bad shows one step after the violation that exceeds K.
        greater = one ? aig.make_and(bits_[i], greater) : aig_not(aig.make_and(aig_not(bits_[i]), aig_not(greater)));
    }
    set_bad(aig_not(aig.make_and(aig_not(overflow_), aig_not(greater))));
    return k_;
}

// True means the prover holds a refutation that get_counterexample can then read. The depth bounds
// only the direct search; after a repeated violation was found, the prover runs until it refutes
// or stops.
bool IC3SatKLiveHandler::has_lasso(int depth)
{
    if (!bmc_) {
        return false;
    }
    if (lasso_search_) {
        while (bmc_->depth() < depth && !bmc_->stopped()) {
            if (bmc_->step() == Tribool::False) {
                return true;
            }
        }
        return false;
    }
    // Without the lasso search: the core's path has more than K violations;
    // when it passes a violating state of the property's cone twice, that
    // loop repeats for ever and the property fails. The lasso search on
    // the whole model then gives the counterexample.
    if (!repeats_violation()) {
        return false;
    }
    while (!bmc_->stopped()) {
        if (bmc_->step() == Tribool::False) {
            return true;
        }
    }
    return false;
}

bool IC3SatKLiveHandler::repeats_violation()
{
    IC3CoreData &c = *core_;
    if (c.cex.size() < 2) {
        return false;
    }
    SmtModelManager &m = c.model;
    IC3SolverFactory *factory = get_solver_factory(c.opts.get_text("ic3core", "sat_solver"));
    if (!factory) {
        return false;
    }
    // the path through the cubes of the core's chain, state by state
    std::unique_ptr<IC3SmtSolver> solver = factory->new_solver(m, c.opts, false);
    std::unique_ptr<CnfManager> cnf = factory->new_cnf_manager(m, *solver, false);
    std::unique_ptr<Unroller> u = factory->new_unroller(m);
    const std::size_t n = c.cex.size();
    solver->add_unit(cnf->lit(u->at(m.init(), 0)));
    std::vector<int> good;
    for (std::size_t i = 0; i < n; ++i) {
        for (AigEdge l : c.cex[i]) {
            solver->add_unit(cnf->lit(u->at(m.to_term(l), static_cast<int>(i))));
        }
        if (i + 1 < n) {
            solver->add_unit(cnf->lit(u->at(m.trans(), static_cast<int>(i))));
        }
        good.push_back(cnf->lit(u->at(m.property(c.prop).formula, static_cast<int>(i))));
    }
    // The counting variables (".{sv}" names, made by this handler only) are
    // left out: they never feed the model's own variables back.
    ConeOfInfluence cone = property_cone(m, c.opts, c.prop);
    cone.vars.erase(std::remove_if(cone.vars.begin(), cone.vars.end(),
                                   [](const std::pair<Term *, Term *> &v) {
                                       return std::string(v.first->get_decl()->name).rfind(".{sv}", 0) == 0;
                                   }),
                    cone.vars.end());
    std::vector<std::vector<lbool>> states(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto &[v, next] : cone.vars) {
            (void)next;
            states[i].push_back(l_Undef);
            // Makes the literals before solving, so that the model covers each cone variable at
            // every step.
            cnf->lit(u->at(v, static_cast<int>(i)));
        }
    }
    if (!solver->solve({})) {
        cnf.reset();
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < cone.vars.size(); ++j) {
            const int l = cnf->lit_of(m.to_aig(u->at(cone.vars[j].first, static_cast<int>(i))));
            states[i][j] = l ? solver->model_value(l) : l_Undef;
        }
    }
    bool found = false;
    for (std::size_t i = 0; i < n && !found; ++i) {
        if (solver->model_value(good[i]) != l_False) {
            continue;
        }
        // a violation at i inside a loop first .. j
        for (std::size_t first = 0; first <= i && !found; ++first) {
            for (std::size_t j = i + 1; j < n && !found; ++j) {
                // Equal states at first and j close a loop over steps first to j - 1. With a
                // violation at step 2 and equal states at 1 and 4, steps 1, 2, 3 repeat. States
                // with an undefined value are refused, as they might differ; checking one side is
                // enough once both are equal.
                found = states[first] == states[j] &&
                        std::find(states[j].begin(), states[j].end(), l_Undef) == states[j].end();
            }
        }
    }
    cnf.reset();
    return found;
}

// Leaves the result empty if there is no prover or it has no witness, so call it after has_lasso
// returned true.
void IC3SatKLiveHandler::get_counterexample(std::vector<AigCube> &out)
{
    out.clear();
    Witness w;
    if (!bmc_ || !bmc_->get_counterexample(w)) {
        return;
    }
    SmtModelManager &m = core_->model;
    for (const Cube &step : w) {
        out.emplace_back();
        for (Term *l : step) {
            out.back().push_back(m.to_aig(l));
        }
    }
}

// The old bad literal keeps implying the old formula, so it is fixed to false and a fresh one
// takes over in both solvers. Read lit_bad and bad2 anew after each extension: assuming an old one
// makes a query unsatisfiable.
void IC3SatKLiveHandler::set_bad(AigEdge s)
{
    IC3CoreData &c = *core_;
    c.solver->add_unit(-c.lit_bad);
    c.lit_bad = c.solver->new_var();
    c.solver->add_binary(-c.lit_bad, c.cnf->lit(s));
    c.solver2->add_unit(-c.bad2);
    c.bad2 = c.solver2->new_var();
    c.solver2->add_binary(-c.bad2, c.cnf2->lit(s));
}

// Creates the unroller that debug_timed uses, so this must run first. All timed terms come from
// this one unroller and thus share their step copies until the core is set again.
void IC3SatDebugger::set_core(IC3CoreData *core)
{
    IC3Debugger::set_core(core);
    unroller_ = factory_->new_unroller(core->model);
}

std::unique_ptr<IC3SmtSolver> IC3SatDebugger::debug_solver()
{
    return factory_->new_solver(core_->model, core_->opts, false);
}

// The encoder writes into the solver passed in and must be destroyed before it.
std::unique_ptr<CnfManager> IC3SatDebugger::debug_cnf_manager(IC3SatSolver &solver)
{
    return factory_->new_cnf_manager(core_->model, solver, false);
}

Term *IC3SatDebugger::debug_timed(AigEdge e, int step)
{
    return unroller_->at(core_->model.to_term(e), step);
}

AigEdge IC3SatDebugger::debug_init()
{
    return core_->model.to_aig(core_->model.init());
}

AigEdge IC3SatDebugger::debug_trans()
{
    return core_->model.to_aig(core_->model.trans());
}

} // namespace qsol::ic3
