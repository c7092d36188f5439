// IC3 over an implicit predicate abstraction; see IC3SmtAbs.h. Frames use
// activation literals: a cube blocked at level i is asserted as the clause
// (not act_i or not cube), and frame F_i is queried by assuming act_j for
// every j >= i (a cube blocked at a level is blocked at every lower one).
// Level 0 is the initial states.
#include "smt/ic3/IC3SmtAbs.h"

#include "smt/ic3/BmcProver.h"
#include "smt/ic3/Cone.h"
#include "smt/ic3/Reshape.h"
#include "smt/ic3/Timing.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/env/Environment.h"
#include "smt/utils/LogStream.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <queue>
#include <tuple>

namespace qsol::ic3
{

IC3SmtAbs::IC3SmtAbs(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : m_(m), opts_(opts), exact_(exact), unroller_(m), refiner_(std::make_unique<SmtItpAbsRefiner>(m, unroller_, opts)),
      lifter_(m, opts)
{
}

IC3SmtAbs::~IC3SmtAbs() = default;

void IC3SmtAbs::add_predicates(const std::vector<Term *> &preds)
{
    if (exact_) {
        // The Boolean prover tracks every state variable already: a
        // predicate adds nothing it could use.
        if (!preds.empty()) {
            throw Exception("the Boolean prover does not use abstraction predicates");
        }
        return;
    }
    for (Term *p : preds) {
        TermSet vars;
        m_.collect_vars(p, vars);
        for (auto &n : vars) {
            if (!m_.is_state_var(n.first)) {
                throw Exception("a predicate may speak of state variables only");
            }
        }
    }
    pending_preds_.insert(pending_preds_.end(), preds.begin(), preds.end());
}

Term *IC3SmtAbs::frame_act(int level)
{
    while (acts_.size() <= static_cast<std::size_t>(level)) {
        std::string name = ".ic3.frame" + std::to_string(acts_.size());
        acts_.push_back(fresh_bool(name));
        frames_.emplace_back();
    }
    return acts_[level];
}

std::vector<Term *> IC3SmtAbs::frame_assumptions(int level)
{
    if (level == 0) {
        return {act_init_};
    }
    std::vector<Term *> a;
    for (std::size_t j = level; j < acts_.size(); ++j) {
        a.push_back(acts_[j]);
    }
    return a;
}

int IC3SmtAbs::solve(const std::vector<Term *> &assumptions)
{
    ScopeTimer t(solve_time_);
    ++num_solve_;
    last_undefined_ = false;
    const long limit = approx_allowed_ ? opts_.get_int("ic3core", "solve_approx_limit") : 0;
    if (limit > 0) {
        int r = env_->solve_with_assumptions_limited(assumptions, static_cast<std::uint64_t>(limit));
        if (r == -1) {
            ++num_approx_undefined_;
            last_undefined_ = true;
            return 1;
        }
        return r;
    }
    int r = assumptions.empty() ? env_->solve() : env_->solve_with_assumptions(assumptions);
    if (r != 0 && r != 1) {
        throw Exception("the solver could not decide an IC3 query");
    }
    return r;
}

void IC3SmtAbs::add_solver_predicates(const std::vector<Term *> &preds)
{
    TermManager &tm = m_.tm();
    for (Term *p : preds) {
        while (p->get_decl() == tm.get_not_decl()) {
            p = p->get_arg(0);
        }
        if (next_pred_.find(p) != next_pred_.end() || p == tm.make_true() || p == tm.make_false()) {
            continue;
        }
        Term *np = m_.next(p);
        next_pred_[p] = np;
        // A bit of a word is an atom the solver may not know yet: it gets a
        // label, so that the engine has a value for it in every model.
        bool atom_label = exact_ && p->get_arity() > 0;
        cur_label_[p] = atom_label ? forced_label(p) : label(p);
        next_label_[p] = atom_label ? forced_label(np) : label(np);
        preds_.push_back(p);
        if (exact_ || concrete_trans_) {
            continue;
        }
        Term *link = tm.make_and(tm.make_iff(p, unroller_.abs_current(p)), tm.make_iff(np, unroller_.abs_next(np)));
        env_->assert_formula(tm.make_or(tm.make_not(act_trans_), link));
    }
}

void IC3SmtAbs::reset_solver(int prop_idx)
{
    TermManager &tm = m_.tm();
    PropertyRecord &prop = m_.property(prop_idx);
    property_ = prop.formula;
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    env_ = std::make_unique<Environment>(config, &tm);
    auto fresh = [&](const char *name) { return fresh_bool(name); };
    act_init_ = fresh(".ic3.init");
    act_trans_ = fresh(".ic3.trans");
    act_bad_ = fresh(".ic3.bad");
    pending_disable_ = nullptr;
    acts_.clear();
    frames_.clear();
    preds_.clear();
    next_pred_.clear();
    cur_label_.clear();
    next_label_.clear();
    cex_.clear();
    invariant_.clear();
    invariant_level_ = -1;
    acts_.push_back(act_init_);
    frames_.emplace_back();
    env_->assert_formula(tm.make_or(tm.make_not(act_init_), m_.init()));
    env_->assert_formula(tm.make_or(tm.make_not(act_bad_), tm.make_not(property_)));
    refiner_ = std::make_unique<SmtItpAbsRefiner>(m_, unroller_, opts_);
    refiner_->initialize(property_);
    if (exact_) {
        lifter_.reset(property_);
    }
    l2s_ = uses_l2s(prop_idx);
    monitor_created_ = false;
    bad_changed_ = false;
    seen_ = violated_ = closed_ = eq_cur_ = eq_next_ = nullptr;
    saved_.clear();
    monitor_vars_.clear();
}

void IC3SmtAbs::setup(int prop_idx)
{
    reset_solver(prop_idx);
    encode_system();
}

void IC3SmtAbs::encode_system()
{
    TermManager &tm = m_.tm();
    refiner_->set_exact(exact_ && (m_.features() & FEATURE_BV) != 0);
    if (exact_) {
        env_->assert_formula(tm.make_or(tm.make_not(act_trans_), m_.trans()));
        add_solver_predicates(bit_predicates(true));
        return;
    }
    Term *abs_trans = unroller_.abs_next(unroller_.abs_current(m_.trans()));
    env_->assert_formula(tm.make_or(tm.make_not(act_trans_), abs_trans));
    refiner_->add_extra_predicates(pending_preds_);
    if ((m_.features() & FEATURE_BV) != 0) {
        // Words beside numbers: every bit of every word is a predicate from
        // the start, so the abstraction follows the words exactly and the
        // refinement works for the numbers. The refiner must know them as
        // well: its abstract paths (the minimisation of new predicates and
        // the check that a refinement blocks the trace) tie exactly the
        // predicates it has committed to the concrete steps, and without
        // the bits it saw a coarser abstraction than the search and found
        // every refinement insufficient.
        refiner_->add_extra_predicates(bit_predicates(false));
    }
    const std::vector<Term *> initial = refiner_->initial_predicates();
    add_solver_predicates(initial);
    if (l2s_) {
        encode_l2s(initial);
    }
}

Cube IC3SmtAbs::bad_cube()
{
    return exact_ ? lifted_model_cube(nullptr) : model_cube();
}

bool IC3SmtAbs::predecessor(Obligation &o, Cube &out)
{
    out = exact_ ? lifted_model_cube(&o) : model_cube();
    disable_pending();
    return true;
}

Cube IC3SmtAbs::model_equalities(const TermList &vars, bool next)
{
    TermManager &tm = m_.tm();
    Cube out;
    for (Term *v : vars) {
        Term *x = next ? m_.next_var(v) : v;
        Term *value = env_->get_model_value(x);
        if (value && tm.is_model_value(value, true)) {
            out.push_back(m_.equality(x, value));
        }
    }
    return out;
}

Cube IC3SmtAbs::lifted_model_cube(const Obligation *o)
{
    Cube s = model_cube();
    if (!o) {
        return lifter_.lift(s, {}, {}, nullptr);
    }
    Cube successor;
    if (lifter_.with_successor_fixed()) {
        successor = model_equalities(m_.state_vars(), true);
    }
    return lifter_.lift(s, model_equalities(m_.inputs(), false), successor, &o->cube);
}

IC3SmtAbs::Obligation *IC3SmtAbs::make_obligation(Cube c, int level, Obligation *next)
{
    obligations_.push_back(std::make_unique<Obligation>(Obligation{std::move(c), level, next, {}, 0, preds_.size()}));
    ++num_obligations_;
    Obligation *o = obligations_.back().get();
    new_obligation(*o);
    return o;
}

std::vector<Term *> IC3SmtAbs::bit_predicates(bool all)
{
    TermManager &tm = m_.tm();
    std::vector<Term *> out;
    for (Term *v : m_.state_vars()) {
        unsigned width = 0;
        if (v->get_type() == tm.get_bool_type()) {
            out.push_back(v);
        } else if (tm.is_bv_type(v->get_type(), &width)) {
            for (unsigned i = 0; i < width; ++i) {
                out.push_back(tm.make_equal(tm.make_bv_extract(i, i, v), tm.make_bv_number(Number(1L), 1)));
            }
        } else if (all) {
            throw Exception("the bit-level prover takes Boolean and bit-vector state variables only");
        }
    }
    return out;
}

Cube IC3SmtAbs::model_cube()
{
    TermManager &tm = m_.tm();
    Cube c;
    DpllSolver *dpll = env_->get_dpll();
    for (Term *p : preds_) {
        // The engine's own three-valued value of the predicate's literal; a
        // predicate it left unassigned stays out of the cube: an undefined
        // value is never read as true (the cube is then a larger set of
        // states, which the queries on it handle soundly).
        int var = dpll->find_var_of_term(cur_label_[p]);
        lbool v = dpll->model_value(var);
        if (v == l_True) {
            c.push_back(p);
        } else if (v == l_False) {
            c.push_back(tm.make_not(p));
        } else {
            ++num_undefined_;
        }
    }
    return c;
}

bool IC3SmtAbs::intersects_init(const Cube &c)
{
    std::vector<Term *> a{act_init_};
    for (Term *l : c) {
        a.push_back(assumption(l, false));
    }
    return solve(a) == 1;
}

Term *IC3SmtAbs::fresh_bool(const std::string &base)
{
    // Numbered names, so that finding an unused one costs one look-up.
    TermManager &tm = m_.tm();
    return tm.make_constant(tm.make_fresh_symbol(base + std::to_string(fresh_count_++), tm.get_bool_type()));
}

Term *IC3SmtAbs::forced_label(Term *f)
{
    Term *l = fresh_bool(".ic3.bit");
    env_->assert_formula(m_.tm().make_iff(l, f));
    return l;
}

Term *IC3SmtAbs::label(Term *f)
{
    TermManager &tm = m_.tm();
    if (!tm.is_bool_connective_decl(f->get_decl())) {
        return f;
    }
    Term *l = fresh_bool(".ic3.pred");
    env_->assert_formula(tm.make_iff(l, f));
    return l;
}

Term *IC3SmtAbs::assumption(Term *l, bool next)
{
    TermManager &tm = m_.tm();
    bool neg = l->get_decl() == tm.get_not_decl();
    Term *p = neg ? l->get_arg(0) : l;
    TermMap &labels = next ? next_label_ : cur_label_;
    auto it = labels.find(p);
    if (it == labels.end()) {
        throw Exception("IC3: a cube literal over an unknown predicate");
    }
    Term *a = it->second;
    return neg ? tm.make_not(a) : a;
}

bool IC3SmtAbs::cube_holds_in_model(const Cube &c)
{
    DpllSolver *dpll = env_->get_dpll();
    TermManager &tm = m_.tm();
    for (Term *l : c) {
        Term *a = assumption(l, false);
        const bool neg = a->get_decl() == tm.get_not_decl();
        int var = dpll->find_var_of_term(neg ? a->get_arg(0) : a);
        lbool v = var >= 0 ? dpll->model_value(var) : l_Undef;
        if (v == (neg ? l_True : l_False)) {
            return false;
        }
    }
    return true;
}

bool IC3SmtAbs::relative_inductive(const Cube &c, int level, Cube *core)
{
    disable_pending();
    TermManager &tm = m_.tm();
    const bool relind = opts_.get_bool("ic3core", "use_relind");
    if (!relind || opts_.get_bool("ic3core", "try_norelind")) {
        // Plain induction first: no state of the frame (inside the cube or
        // not) reaches the cube. Without relative induction that is the
        // whole query; with it, a model whose state lies outside the cube is
        // a predecessor as well.
        ++num_plain_queries_;
        std::vector<Term *> a = frame_assumptions(level - 1);
        a.push_back(act_trans_);
        for (Term *l : c) {
            a.push_back(assumption(l, true));
        }
        if (solve(a) == 0) {
            if (core) {
                read_core(c, core);
            }
            return true;
        }
        if (!relind || last_undefined_ || !cube_holds_in_model(c)) {
            return false;
        }
    }
    Term *act = fresh_bool(".ic3.q");
    Term *clause = tm.make_not(act);
    for (Term *l : c) {
        clause = tm.make_or(clause, tm.make_not(l));
    }
    env_->assert_formula(clause);
    std::vector<Term *> a = frame_assumptions(level - 1);
    a.push_back(act_trans_);
    a.push_back(act);
    for (Term *l : c) {
        a.push_back(assumption(l, true));
    }
    if (solve(a) == 1) {
        // The caller reads the predecessor from this model, then disables
        // the query's clause.
        pending_disable_ = act;
        return false;
    }
    env_->assert_formula(tm.make_not(act));
    if (core) {
        read_core(c, core);
    }
    return true;
}

void IC3SmtAbs::read_core(const Cube &c, Cube *core)
{
    core->clear();
    TermSet used;
    for (Term *u : env_->get_unsat_assumptions()) {
        used.insert(u);
    }
    for (Term *l : c) {
        if (used.find(assumption(l, true)) != used.end()) {
            core->push_back(l);
        }
    }
}

Cube IC3SmtAbs::generalize(const Cube &c, const Cube &core, int level)
{
    ++num_generalized_;
    Cube g = core;
    if (intersects_init(g)) {
        // Put literals of c back until the cube leaves the initial states
        // (c itself does).
        for (Term *l : c) {
            if (std::find(g.begin(), g.end(), l) != g.end()) {
                continue;
            }
            g.push_back(l);
            if (!intersects_init(g)) {
                break;
            }
        }
    }
    if (opts_.get_bool("ic3core", "use_ctg")) {
        generalize_ctg(g, level, 1);
        return g;
    }
    long maxfail = opts_.get_int("ic3core", "indgen_down_maxfail");
    // "ic3core.indgen_maxiter" (1 or more) bounds the successful drops.
    const long maxiter = opts_.get_int("ic3core", "indgen_maxiter");
    long fails = 0, drops = 0;
    approx_allowed_ = true;
    ScopeExit approx([this] { approx_allowed_ = false; });
    for (std::size_t i = 0; i < g.size() && g.size() > 1 && (maxiter < 1 || drops < maxiter);) {
        Cube cand = g;
        cand.erase(cand.begin() + static_cast<long>(i));
        Cube smaller;
        if (!intersects_init(cand) && relative_inductive(cand, level, &smaller)) {
            if (smaller.size() < cand.size() && !smaller.empty() && !intersects_init(smaller)) {
                cand = smaller;
            }
            g = cand;
            fails = 0;
            ++drops;
            continue; // position i now holds the next literal
        }
        disable_pending();
        ++i;
        if (maxfail > 0 && ++fails >= maxfail) {
            break;
        }
    }
    return g;
}

void IC3SmtAbs::generalize_ctg(Cube &cube, int level, int depth)
{
    const Cube candidates = cube;
    TermSet required;
    const long maxfail = opts_.get_int("ic3core", "indgen_down_maxfail");
    long failures = 0;
    for (std::size_t pos = 0; pos < candidates.size() && cube.size() > 1; ++pos) {
        Term *l = candidates[pos];
        auto it = std::find(cube.begin(), cube.end(), l);
        if (it == cube.end()) {
            continue;
        }
        Cube cand = cube;
        cand.erase(cand.begin() + (it - cube.begin()));
        if (ctg_down(cand, level, depth, required)) {
            cube = cand;
            failures = 0;
            continue;
        }
        required.insert(l);
        if (maxfail > 0 && ++failures >= maxfail) {
            break;
        }
    }
}

bool IC3SmtAbs::ctg_down(Cube &cube, int level, int depth, const TermSet &required)
{
    int ctgs = 0;
    while (!cube.empty() && !intersects_init(cube)) {
        Cube core;
        if (relative_inductive(cube, level, &core)) {
            if (!core.empty() && core.size() < cube.size() && !intersects_init(core)) {
                cube = core;
            }
            return true;
        }
        // A counterexample to the generalisation: a state of the frame
        // below, outside the cube, with a successor inside it.
        Cube ctg = model_cube();
        disable_pending();
        if (depth > 1) {
            return false;
        }
        Cube ctg_core;
        if (ctgs < 3 && level > 1 && !ctg.empty() && !intersects_init(ctg) &&
            relative_inductive(ctg, level - 1, &ctg_core)) {
            // Block it one frame lower and try the cube again.
            ++num_added_ctgs_;
            if (!ctg_core.empty() && ctg_core.size() < ctg.size() && !intersects_init(ctg_core)) {
                ctg = ctg_core;
            }
            generalize_ctg(ctg, level - 1, depth + 1);
            add_blocked(ctg, level - 1);
            ++ctgs;
            continue;
        }
        disable_pending();
        // Join: keep the cube's literals that the CTG shares.
        Cube joined;
        for (Term *l : cube) {
            if (std::find(ctg.begin(), ctg.end(), l) != ctg.end()) {
                joined.push_back(l);
            } else if (required.find(l) != required.end()) {
                return false;
            }
        }
        if (joined.size() == cube.size() || joined.empty()) {
            return false;
        }
        cube = std::move(joined);
        ctgs = 0;
    }
    return false;
}

void IC3SmtAbs::add_blocked(const Cube &c, int level)
{
    TermManager &tm = m_.tm();
    Term *clause = tm.make_not(frame_act(level));
    for (Term *l : c) {
        clause = tm.make_or(clause, tm.make_not(l));
    }
    env_->assert_formula(clause);
    frames_[level].push_back(c);
}

void IC3SmtAbs::disable_pending()
{
    if (pending_disable_) {
        env_->assert_formula(m_.tm().make_not(pending_disable_));
        pending_disable_ = nullptr;
    }
}

bool IC3SmtAbs::blocked_syntactically(const Cube &c, int level) const
{
    for (std::size_t j = level; j < frames_.size(); ++j) {
        for (const Cube &b : frames_[j]) {
            bool subsumes =
                std::all_of(b.begin(), b.end(), [&](Term *l) { return std::find(c.begin(), c.end(), l) != c.end(); });
            if (subsumes) {
                return true;
            }
        }
    }
    return false;
}

bool IC3SmtAbs::blocked_semantically(const Cube &c, int level)
{
    if (level == 0 || !opts_.get_bool("ic3smt", "cube_semsub")) {
        return false;
    }
    disable_pending();
    std::vector<Term *> a = frame_assumptions(level);
    for (Term *l : c) {
        a.push_back(assumption(l, false));
    }
    // (An undecided approximate answer counts as not blocked.)
    if (solve(a) == 0) {
        ++num_semsub_blocked_;
        return true;
    }
    return false;
}

IC3SmtAbs::BlockResult IC3SmtAbs::handle_abstract_cex(Obligation *start)
{
    ScopeTimer t(refine_time_);
    Witness trace;
    for (Obligation *o = start; o; o = o->next) {
        trace.push_back(o->cube);
    }
    ++num_refinements_;
    if (l2s_) {
        int r = refine_l2s_trace(trace);
        if (r == 0) {
            refiner_->get_counterexample(cex_);
            return BlockResult::Counterexample;
        }
        if (r == 2) {
            return BlockResult::Undecided;
        }
        std::vector<Term *> fresh = refiner_->new_predicates();
        add_solver_predicates(fresh);
        monitor_created_ = false;
        encode_l2s(fresh);
        bad_changed_ = true;
        return BlockResult::Refined;
    }
    if (!refiner_->refine(trace)) {
        refiner_->get_counterexample(cex_);
        return BlockResult::Counterexample;
    }
    // The refinement must block the trace: if the abstraction with the new
    // predicates still admits it, the search would find it again forever.
    if (refiner_->check_abstract_trace(trace)) {
        throw Prover::error("refinement failure: the new predicates do not block the spurious trace", -5);
    }
    add_solver_predicates(refiner_->new_predicates());
    return BlockResult::Refined;
}

IC3SmtAbs::BlockResult IC3SmtAbs::block(Cube bad, int k)
{
    obligations_.clear();
    auto later = [](const Obligation *a, const Obligation *b) { return a->level > b->level; };
    std::priority_queue<Obligation *, std::vector<Obligation *>, decltype(later)> queue(later);
    if (intersects_init(bad)) {
        return handle_abstract_cex(make_obligation(std::move(bad), 0, nullptr));
    }
    queue.push(make_obligation(std::move(bad), k, nullptr));
    while (!queue.empty()) {
        Obligation *o = queue.top();
        queue.pop();
        if (o->level == 0) {
            BlockResult r = handle_abstract_cex(o);
            if (r == BlockResult::Continue) {
                continue;
            }
            return r;
        }
        if (blocked_syntactically(o->cube, o->level) || blocked_semantically(o->cube, o->level)) {
            continue;
        }
        Cube blocking = o->cube;
        Cube core;
        if (!relative_inductive(o->cube, o->level, &core)) {
            Cube pred;
            if (predecessor(*o, pred)) {
                if (intersects_init(pred)) {
                    BlockResult r = handle_abstract_cex(make_obligation(std::move(pred), 0, o));
                    if (r != BlockResult::Continue) {
                        return r;
                    }
                    // The predecessor leaves; o still waits to be blocked.
                    queue.push(o);
                    continue;
                }
                queue.push(o);
                queue.push(make_obligation(std::move(pred), o->level - 1, o));
                continue;
            }
            // The engine strengthened the cube instead: block that one.
            blocking = std::move(pred);
            if (!relative_inductive(blocking, o->level, &core)) {
                throw Prover::error("refinement failure: the strengthened cube is not inductive", -5);
            }
        }
        Cube g = generalize(blocking, core, o->level);
        int level = o->level;
        while (level < k && relative_inductive(g, level + 1, nullptr)) {
            ++level;
        }
        disable_pending();
        add_blocked(g, level);
        // Shortest counterexamples: a blocked cube is not tried again one
        // frame up (a chain found later then has the length of its frame).
        if (level < k && !opts_.get_bool("ic3core", "short_cex")) {
            carry_over(*o);
            queue.push(make_obligation(o->cube, level + 1, o->next));
        }
    }
    return BlockResult::Blocked;
}

bool IC3SmtAbs::propagate(int k)
{
    frame_act(k + 1);
    for (int i = 1; i <= k; ++i) {
        std::vector<Cube> keep;
        std::vector<Cube> cubes = frames_[i];
        for (Cube &c : cubes) {
            if (relative_inductive(c, i + 1, nullptr)) {
                add_blocked(c, i + 1);
            } else {
                disable_pending();
                keep.push_back(c);
            }
        }
        frames_[i] = keep;
        if (keep.empty()) {
            invariant_level_ = i + 1;
            return true;
        }
    }
    return false;
}

Term *IC3SmtAbs::kzeno_extend(int prop_idx, std::vector<std::pair<Term *, Term *>> &vars, Term *&init,
                              Term *&trans)
{
    TermManager &tm = m_.tm();
    Term *tv = m_.kzeno_time_var();
    Term *f = m_.property(prop_idx).formula;
    Term *bound = m_.kzeno_bound(prop_idx);
    if (!bound) {
        throw Exception("no kzeno bound for the property");
    }
    std::string id = std::to_string(f->id);
    auto state_var = [&](const std::string &name, Type *type) {
        Term *now = tm.make_constant(tm.make_fresh_symbol(name + id, type));
        Term *next = tm.make_constant(tm.make_fresh_symbol(name + id + ".next", type));
        vars.emplace_back(now, next);
        return std::pair<Term *, Term *>{now, next};
    };
    // The snapshot: the time (and the bound's variables) in the state entered
    // by the last counted step; it stays frozen on every other step.
    auto [t, t1] = state_var(".{kz-T}", tv->get_type());
    // A growing bound: the bound variable B, which each K-liveness round
    // ties to a multiple of the bound, and the time-set flag, under which
    // the snapshot stays frozen as well.
    growth_ = KzenoGrowth();
    if (opts_.get_int("klive", "kzeno_increment_frequency") >= 0) {
        growth_.time_set = state_var(".{kz-T-set}", tm.get_bool_type()).first;
        std::tie(growth_.bound_var, growth_.bound_var_next) = state_var(".{kz-B}", tv->get_type());
    }
    TermSet free;
    m_.collect_vars(bound, free);
    std::vector<Term *> bound_vars;
    for (auto &n : free) {
        bound_vars.push_back(n.first);
    }
    std::sort(bound_vars.begin(), bound_vars.end(), [](Term *a, Term *b) { return a->id < b->id; });
    for (Term *v : bound_vars) {
        if (!m_.is_state_var(v)) {
            throw Exception("non-state var found in kzeno bound");
        }
        if (v->get_type() == tm.get_bool_type()) {
            throw Exception("Boolean var found in kzeno bound");
        }
    }
    Term *snap_next = tm.make_equal(m_.next_var(tv), t1);
    Term *frozen = tm.make_equal(t, t1);
    TermMap copies, next_copies;
    for (Term *v : bound_vars) {
        auto [y, y1] = state_var(".{kz-Y}", v->get_type());
        snap_next = tm.make_and(snap_next, tm.make_equal(m_.next_var(v), y1));
        frozen = tm.make_and(frozen, tm.make_equal(y, y1));
        copies[v] = y;
        next_copies[v] = y1;
    }
    Term *bound_next = bound;
    if (!copies.empty()) {
        bound = tm.substitute(bound, copies, false, false);
        bound_next = tm.substitute(bound_next, next_copies, false, false);
    }
    Term *step = bound;
    if (growth_.bound_var) {
        growth_.bound = bound;
        growth_.bound_next = bound_next;
        trans = tm.make_and(trans, tm.make_or(tm.make_not(growth_.time_set), frozen));
        step = growth_.bound_var;
    }
    Term *progress = tm.make_and(tm.make_not(f), tm.make_not(tm.make_leq(tv, tm.make_plus(t, step))));
    auto [e, e1] = state_var(".{kz-E}", tm.get_bool_type());
    init = tm.make_and(init, tm.make_not(e));
    trans = tm.make_and(trans, tm.make_and(tm.make_or(e1, frozen),
                                           tm.make_or(tm.make_not(e1), tm.make_and(progress, snap_next))));
    return e;
}

namespace
{

// The value of v in a counterexample step: the numeral beside v in an
// equality literal of the step (0 when the other side is no numeral);
// false when no literal speaks of v.
bool value_in_step(TermManager &tm, const Cube &step, Term *v, Number *out)
{
    for (Term *l : step) {
        if (l->get_arity() != 2 || (l->get_arg(0) != v && l->get_arg(1) != v)) {
            continue;
        }
        Term *other = l->get_arg(0) == v ? l->get_arg(1) : l->get_arg(0);
        if (!tm.term_is_number(other->get_decl(), out)) {
            *out = Number(0L);
        }
        return true;
    }
    return false;
}

// Whether a counterexample step says that the Boolean v is false.
bool false_in_step(TermManager &tm, const Cube &step, Term *v)
{
    for (Term *l : step) {
        if (l == tm.make_not(v) ||
            (l->get_arity() == 2 && ((l->get_arg(0) == v && l->get_arg(1) == tm.make_false()) ||
                                     (l->get_arg(1) == v && l->get_arg(0) == tm.make_false())))) {
            return true;
        }
    }
    return false;
}

// The values a counterexample step gives the variables of m: v for the
// literal v, false for (not v), the other side of an equality (v = value);
// variables the step leaves out get none.
TermMap step_values(TermManager &tm, SmtModelManager &m, const Cube &step)
{
    TermMap values;
    for (Term *l : step) {
        if (l->get_decl() == tm.get_not_decl()) {
            values[l->get_arg(0)] = tm.make_false();
        } else if (l->get_arity() == 2 && (m.is_state_var(l->get_arg(0)) || m.is_input(l->get_arg(0)))) {
            values[l->get_arg(0)] = l->get_arg(1);
        } else if (l->get_arity() == 0) {
            values[l] = tm.make_true();
        }
    }
    return values;
}

// Whether the path (full steps of m) holds a loop on the variables vars on
// which f fails: steps i < j with the same values of every one of vars, and
// f false at a step from i to j - 1. Such a loop repeats for ever in the
// system of vars, so "eventually always f" fails there.
bool has_violating_loop(TermManager &tm, SmtModelManager &m, const Witness &path,
                        const std::vector<std::pair<Term *, Term *>> &vars, Term *f)
{
    std::vector<TermMap> values;
    values.reserve(path.size());
    for (const Cube &step : path) {
        values.push_back(step_values(tm, m, step));
    }
    auto same_state = [&](std::size_t i, std::size_t j) {
        for (const auto &[v, next] : vars) {
            auto a = values[i].find(v), b = values[j].find(v);
            if (a == values[i].end() || b == values[j].end() || a->second != b->second) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        TermMap scratch = values[i]; // substitution caches what it visits
        if (tm.substitute(f, scratch, false, false) != tm.make_false()) {
            continue;
        }
        // f fails at i: a later step in the state of i, or of an earlier
        // step whose loop passes through i.
        for (std::size_t first = 0; first <= i; ++first) {
            for (std::size_t j = i + 1; j < path.size(); ++j) {
                if (same_state(first, j)) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

bool IC3SmtAbs::raise_kzeno_delta(int prop_idx, const Witness &cex, long increment, Number &delta)
{
    TermManager &tm = m_.tm();
    if (increment > 0) {
        delta += Number(increment);
        return true;
    }
    // From the last counterexample: x the time at its end, y the bound
    // there, and the snapshot taken after the last step whose time-set flag
    // is off; the bound must have been passed since.
    if (cex.size() < 2) {
        return false;
    }
    Term *tv = m_.kzeno_time_var();
    Number x, y;
    bool divided = false;
    if (!value_in_step(tm, cex.back(), tv, &x)) {
        return false;
    }
    if (!tm.term_is_number(m_.kzeno_bound(prop_idx)->get_decl(), &y)) {
        if (!value_in_step(tm, cex.back(), growth_.bound_var, &y)) {
            return false;
        }
        divided = true;
    }
    // The snapshot step: the one after the last step (before the end) with
    // the flag off. The flag is free, so the solver may leave it off
    // everywhere; when the bound was not passed since that step, the whole
    // counterexample is measured from its first step instead.
    std::size_t s = cex.size() - 1;
    while (s > 0 && !false_in_step(tm, cex[s - 1], growth_.time_set)) {
        --s;
    }
    auto passed_since = [&](std::size_t step) {
        Number at;
        if (!value_in_step(tm, cex[step], tv, &at)) {
            return false;
        }
        Number passed = x;
        passed -= at;
        return y < passed;
    };
    if (y.sign() <= 0 || !((s > 0 && passed_since(s)) || passed_since(0))) {
        return false;
    }
    if (divided) {
        y /= delta;
    }
    Number least(-increment);
    Number times = least;
    times *= y;
    if (x < times) {
        delta = least;
        return true;
    }
    // floor(x / y) + 1
    Number q = x;
    q /= y;
    mpq_t r;
    mpq_init(r);
    q.to_mpq(r);
    mpz_t f;
    mpz_init(f);
    mpz_fdiv_q(f, mpq_numref(r), mpq_denref(r));
    mpq_set_z(r, f);
    delta = Number(r);
    delta += 1;
    mpz_clear(f);
    mpq_clear(r);
    return true;
}

Tribool IC3SmtAbs::prove_klive(int prop_idx)
{
    TermManager &tm = m_.tm();
    Term *f = m_.property(prop_idx).formula;
    // The counter is an integer unless the model counts with reals: one
    // arithmetic keeps the refinement's interpolation problems pure.
    Type *counter_type = tm.get_int_type();
    for (Term *v : m_.state_vars()) {
        if (v->get_type() == tm.get_real_type()) {
            counter_type = v->get_type();
        }
    }
    std::string id = std::to_string(f->id);
    Term *k = tm.make_constant(tm.make_fresh_symbol(".{kz-K}" + id, counter_type));
    Term *k1 = tm.make_constant(tm.make_fresh_symbol(".{kz-K}" + id + ".next", counter_type));
    // The rounds run on the property's cone of influence.
    ConeOfInfluence cone = property_cone(m_, opts_, prop_idx);
    std::vector<std::pair<Term *, Term *>> vars = cone.vars;
    vars.emplace_back(k, k1);
    // Over words alone the counter is a word too and the inner runs use the
    // bit-level prover; beside arithmetic it is a number, and the inner
    // runs abstract.
    const bool words = (m_.features() & FEATURE_BV) != 0 && (m_.features() & FEATURE_ARITH) == 0;
    if (words) {
        counter_type = tm.get_bv_type(kCounterWidth);
        k = tm.make_constant(tm.make_fresh_symbol(".{kz-K}" + id, counter_type));
        k1 = tm.make_constant(tm.make_fresh_symbol(".{kz-K}" + id + ".next", counter_type));
        vars.back() = {k, k1};
    }
    auto number = [&](long v) {
        return words ? tm.make_bv_number(Number(v), kCounterWidth) : tm.make_number(Number(v));
    };
    Term *init = cone.init, *trans = cone.trans;
    Term *counted = tm.make_not(f);
    growth_ = KzenoGrowth();
    const bool kzeno = m_.kzeno_time_var() && opts_.get_bool("klive", "use_kzeno");
    if (kzeno) {
        counted = kzeno_extend(prop_idx, vars, init, trans);
    }
    // "klive.use_counter" off: no counter; each round counts up to its K
    // with a chain of absorbing bits (bit j: j violations seen at least).
    const bool use_counter = opts_.get_bool("klive", "use_counter");
    if (use_counter) {
        init = tm.make_and(init, tm.make_equal(k, number(0)));
        Term *count = tm.make_term_ite(counted, words ? tm.make_bv_add(k, number(1)) : tm.make_plus(k, number(1)), k);
        trans = tm.make_and(trans, tm.make_equal(k1, count));
    } else {
        vars.pop_back();
    }
    long min_k = opts_.get_int("klive", "min_k"), max_k = opts_.get_int("klive", "max_k");
    cex_.clear();
    invariant_.clear();
    invariant_level_ = -1;
    // With "klive.bmc" a lasso search on the model itself looks at least one
    // step deeper for every value of K (K-liveness alone never refutes), and
    // deeper still while it has taken less time than the rounds of
    // K-liveness so far: its steps are cheap where those rounds are not.
    std::unique_ptr<BmcProver> lasso;
    if (opts_.get_bool("klive", "bmc")) {
        lasso = std::make_unique<BmcProver>(m_, opts_);
        lasso->start(prop_idx, false);
    }
    // A growing k-zeno bound: B is delta times the bound in every state of
    // a round; delta grows every (frequency + 1)-th raise of K, by the
    // increment or, for an increment of 0 or less, past what the last
    // counterexample's time needed.
    const long frequency = opts_.get_int("klive", "kzeno_increment_frequency");
    const long increment = opts_.get_int("klive", "kzeno_increment");
    Number delta(1);
    long since_raise = 0;
    Witness last_cex;
    double lasso_time = 0, rounds_time = 0;
    for (long bound = min_k;; ++bound) {
        for (bool once = true; lasso && !lasso->stopped() && (once || lasso_time < rounds_time); once = false) {
            ScopeTimer timer(lasso_time);
            if (lasso->step() == Tribool::False) {
                lasso->get_counterexample(cex_);
                return Tribool::False;
            }
        }
        if (max_k > 0 && bound > max_k) {
            throw Prover::error("K-liveness: maximum K reached", -4);
        }
        klive_k_ = bound;
        if (bound_cb_) {
            bound_cb_->call(static_cast<int>(bound));
        }
        Term *round_init = init, *round_trans = trans;
        if (growth_.bound_var) {
            if (bound > min_k && (frequency == 0 || since_raise++ == frequency)) {
                since_raise = 0;
                raise_kzeno_delta(prop_idx, last_cex, increment, delta);
            }
            Term *times = tm.make_number(delta);
            round_init = tm.make_and(init, tm.make_equal(growth_.bound_var, tm.make_times(times, growth_.bound)));
            round_trans = tm.make_and(
                trans, tm.make_equal(growth_.bound_var_next, tm.make_times(times, growth_.bound_next)));
        }
        Term *prop = nullptr;
        std::vector<std::pair<Term *, Term *>> round_vars = vars;
        if (use_counter) {
            prop = words ? tm.make_bv_ule(k, number(bound)) : tm.make_leq(k, number(bound));
        } else {
            Term *below = tm.make_true(); // bit j - 1 (bit 0: always set)
            for (long j = 1; j <= bound + 1; ++j) {
                const std::string name = ".{kz-S" + std::to_string(j) + "}" + id;
                Term *bit = tm.make_constant(tm.make_fresh_symbol(name, tm.get_bool_type()));
                Term *bit1 = tm.make_constant(tm.make_fresh_symbol(name + ".next", tm.get_bool_type()));
                round_vars.emplace_back(bit, bit1);
                round_init = tm.make_and(round_init, tm.make_not(bit));
                round_trans = tm.make_and(round_trans, tm.make_iff(bit1, tm.make_or(bit, tm.make_and(below, counted))));
                below = bit;
            }
            prop = tm.make_not(below);
        }
        klive_model_ = std::make_unique<SmtModelManager>(tm);
        klive_model_->initialize(round_vars, round_init, round_trans, {{prop, 0}});
        IC3SmtAbs inner(*klive_model_, opts_, words);
        Tribool r = Tribool::Undef;
        {
            ScopeTimer timer(rounds_time);
            r = inner.prove(0);
        }
        num_solve_ += inner.num_solve_;
        num_obligations_ += inner.num_obligations_;
        num_refinements_ += inner.num_refinements_;
        if (r == Tribool::Undef) {
            return r;
        }
        if (r == Tribool::True) {
            inner.get_witness(invariant_);
            invariant_level_ = 0;
            return r;
        }
        last_cex.clear();
        inner.get_counterexample(last_cex);
        // Without the lasso search K-liveness alone never refutes; but once
        // K passes the number of states of the cone, a path with K + 1
        // violations visits one violating state twice. When this round's
        // path closes such a loop the property fails, and the lasso search
        // on the whole model (which closes its loop on the same variables)
        // finds the counterexample.
        if (!lasso && !kzeno && has_violating_loop(tm, *klive_model_, last_cex, cone.vars, f)) {
            BmcProver search(m_, opts_);
            search.start(prop_idx, false);
            while (!search.stopped()) {
                if (search.step() == Tribool::False) {
                    search.get_counterexample(cex_);
                    return Tribool::False;
                }
            }
            return Tribool::Undef;
        }
    }
}

Tribool IC3SmtAbs::prove(int prop_idx)
{
    if (reshape_model_) {
        reshape_for_abstraction(m_, opts_, prop_idx);
    }
    if (m_.property(prop_idx).kind == 1 && !uses_l2s(prop_idx)) {
        return prove_klive(prop_idx);
    }
    setup(prop_idx);
    TermManager &tm = m_.tm();
    long max_frames = opts_.get_int("ic3core", "max_frames");
    // Counterexamples of length zero.
    while (solve({act_init_, act_bad_}) == 1) {
        Cube c = bad_cube();
        obligations_.clear();
        BlockResult r = handle_abstract_cex(make_obligation(std::move(c), 0, nullptr));
        if (r == BlockResult::Counterexample) {
            return Tribool::False;
        }
        if (r == BlockResult::Undecided) {
            return Tribool::Undef;
        }
    }
    frame_act(1);
    for (int k = 1;; ++k) {
        if (max_frames > 0 && k > max_frames) {
            return Tribool::Undef;
        }
        if (bound_cb_) {
            bound_cb_->call(k);
        }
        for (;;) {
            std::vector<Term *> a = frame_assumptions(k);
            a.push_back(act_bad_);
            if (solve(a) == 0) {
                break;
            }
            Cube c = bad_cube();
            BlockResult r = block(std::move(c), k);
            if (r == BlockResult::Counterexample) {
                return Tribool::False;
            }
            if (r == BlockResult::Undecided) {
                return Tribool::Undef;
            }
            if (bad_changed_) {
                break;
            }
        }
        if (bad_changed_) {
            // The frames stay sound, but those below k were cleared of the
            // old bad states only: clear them again from the first.
            bad_changed_ = false;
            k = 0;
            continue;
        }
        print_progress(k);
        if (propagate(k)) {
            for (std::size_t j = invariant_level_; j < frames_.size(); ++j) {
                for (const Cube &c : frames_[j]) {
                    Cube clause;
                    for (Term *l : c) {
                        clause.push_back(l->get_decl() == tm.get_not_decl() ? l->get_arg(0) : tm.make_not(l));
                    }
                    if (std::find(invariant_.begin(), invariant_.end(), clause) == invariant_.end()) {
                        invariant_.push_back(std::move(clause));
                    }
                }
            }
            return Tribool::True;
        }
    }
}

void IC3SmtAbs::print_progress(int k)
{
    if (!log_) {
        return;
    }
    log_->set_section("IC3").set_level(3);
    if (!log_->admitted()) {
        return;
    }
    *log_ << "frame " << k << ":";
    for (int i = 1; i <= k && static_cast<std::size_t>(i) < frames_.size(); ++i) {
        *log_ << " " << frames_[i].size();
    }
    progress_suffix(*log_);
    log_->endl();
}

bool IC3SmtAbs::get_counterexample(Witness &out)
{
    if (cex_.empty()) {
        return false;
    }
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

bool IC3SmtAbs::get_witness(Witness &out)
{
    if (invariant_level_ < 0) {
        return false;
    }
    out.insert(out.end(), invariant_.begin(), invariant_.end());
    return true;
}

StatList IC3SmtAbs::get_stats()
{
    return {
        {"num_frames", std::to_string(frames_.empty() ? 0 : frames_.size() - 1)},
        {"num_solve_calls", std::to_string(num_solve_ + lifter_.num_solves())},
        {"num_proof_obligations", std::to_string(num_obligations_)},
        {"num_generalizations", std::to_string(num_generalized_)},
        {"num_refinements", std::to_string(num_refinements_)},
        {"num_predicates", std::to_string(preds_.size())},
        {"klive_k", std::to_string(klive_k_)},
        {"num_undefined_predicate_values", std::to_string(num_undefined_)},
        {"num_plain_induction_queries", std::to_string(num_plain_queries_)},
        {"num_semantically_blocked", std::to_string(num_semsub_blocked_)},
        {"num_added_ctgs", std::to_string(num_added_ctgs_)},
        {"num_approx_undefined", std::to_string(num_approx_undefined_)},
        {"num_lifted_cubes", std::to_string(lifter_.num_lifted())},
        {"solve_time", fixed3(solve_time_)},
        {"refinement_time", fixed3(refine_time_)},
        {"generalize_model_time", fixed3(lifter_.time())},
    };
}

} // namespace qsol::ic3
