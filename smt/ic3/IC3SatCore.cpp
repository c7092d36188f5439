// The Boolean IC3 search over the model's graph; see IC3SatCore.h.
#include "smt/ic3/IC3SatCore.h"

#include "smt/ic3/Options.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace qsol::ic3
{

IC3Core::IC3Core(SmtModelManager &m, const OptionsManager &opts, IC3Initializer &init, IC3ModelExtractor &extractor,
                 IC3ModelGeneralizer &lifter, IC3CubeGeneralizer &cubegen, IC3CexHandler &cex,
                 IC3CubeBlocker &blocker, IC3KLiveHandler &klive, IC3Debugger &debugger)
    : data_(m, opts), init_(init), extractor_(extractor), lifter_(lifter), cubegen_(cubegen), cex_(cex),
      blocker_(blocker), klive_(klive), debugger_(debugger)
{
}

void IC3Core::set_property(int prop_idx)
{
    data_.prop = prop_idx;
    data_.frames.clear();
    data_.act.clear();
    data_.cex.clear();
    obligations_.clear();
    invariant_.clear();
    depth_ = 0;
    for (IC3Module *mod : std::initializer_list<IC3Module *>{&init_, &extractor_, &lifter_, &cubegen_, &cex_,
                                                              &blocker_, &klive_, &debugger_}) {
        mod->set_core(&data_);
    }
    // the encoders go before the solvers they write into
    data_.cnf.reset();
    data_.cnf2.reset();
    init_.initialize();
    data_.frames.emplace_back(); // level 0: the initial states
    data_.act.push_back(0);
}

void IC3Core::new_frame()
{
    data_.frames.emplace_back();
    data_.act.push_back(data_.solver->new_var());
}

void IC3Core::frame_assumptions(int level, std::vector<int> &a)
{
    if (level == 0) {
        a.push_back(data_.lit_init);
        for (std::size_t j = 1; j < data_.act.size(); ++j) {
            a.push_back(-data_.act[j]);
        }
        return;
    }
    a.push_back(-data_.lit_init);
    for (std::size_t j = 1; j < data_.act.size(); ++j) {
        a.push_back(static_cast<int>(j) >= level ? data_.act[j] : -data_.act[j]);
    }
}

AigEdge IC3Core::primed(AigEdge x)
{
    SmtModelManager &m = data_.model;
    const AigEdge v = m.to_aig(m.next_var(m.to_term(x & ~AigEdge(1))));
    return (x & 1) ? aig_not(v) : v;
}

bool IC3Core::intersects_init(const AigCube &c)
{
    std::vector<int> a{data_.lit_init, -data_.lit_trans, -data_.lit_bad};
    for (AigEdge x : c) {
        a.push_back(data_.cnf->lit(x));
    }
    return data_.solve(a, false);
}

bool IC3Core::consecution(const AigCube &c, int level, AigCube *out, AigCube *pred, AigCube *inputs)
{
    IC3CoreData &d = data_;
    // relative induction: the cube's own states are no predecessors
    const int rel = d.solver->new_var();
    d.add_blocking_clause(c, -rel);
    ++d.temp_count;
    std::vector<int> a;
    frame_assumptions(level - 1, a);
    a.push_back(d.lit_trans);
    a.push_back(-d.lit_bad);
    a.push_back(rel);
    const std::size_t base = a.size();
    for (AigEdge x : c) {
        a.push_back(d.cnf->lit(primed(x)));
    }
    const bool sat = d.solve(a, false);
    if (sat) {
        if (pred) {
            pred->clear();
            inputs->clear();
            extractor_.extract(level - 1, *pred, *inputs);
        }
    } else if (out) {
        std::unordered_set<int> core;
        d.solver->get_unsat_core(core);
        out->clear();
        for (std::size_t k = 0; k < c.size(); ++k) {
            if (core.count(-a[base + k])) {
                out->push_back(c[k]);
            }
        }
        // the smaller cube must still exclude every initial state
        if (out->empty() || intersects_init(*out)) {
            *out = c;
        }
    }
    d.solver->add_unit(-rel);
    return !sat;
}

void IC3Core::add_cube(const AigCube &c, int level)
{
    data_.frames[static_cast<std::size_t>(level)].push_back(c);
    data_.add_blocking_clause(c, -data_.act[static_cast<std::size_t>(level)]);
    ++num_blocked_;
}

void IC3Core::store_cex(ProofObligation *o, const AigCube *first)
{
    data_.cex.clear();
    if (first) {
        data_.cex.push_back(*first);
    }
    for (; o; o = o->parent) {
        data_.cex.push_back(o->cube);
    }
}

bool IC3Core::block(const AigCube &bad, int level)
{
    auto later = [](const ProofObligation *x, const ProofObligation *y) {
        return x->frame != y->frame ? x->frame > y->frame : x->serial < y->serial;
    };
    std::vector<ProofObligation *> queue;
    auto add = [&](const AigCube &c, int frame, ProofObligation *parent) {
        obligations_.push_back(std::make_unique<ProofObligation>());
        ProofObligation *o = obligations_.back().get();
        o->cube = c;
        o->frame = frame;
        o->serial = ++num_obligations_;
        o->parent = parent;
        queue.push_back(o);
        std::push_heap(queue.begin(), queue.end(), later);
    };
    if (intersects_init(bad)) {
        store_cex(nullptr, &bad);
        return false;
    }
    add(bad, level, nullptr);
    AigCube pred, inputs, lifted, gen, target;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        ProofObligation *o = queue.back();
        queue.pop_back();
        if (blocker_.is_blocked(o->cube, o->frame)) {
            continue;
        }
        // already excluded by the frame (blocked through another cube)
        std::vector<int> a;
        frame_assumptions(o->frame, a);
        a.push_back(-data_.lit_trans);
        a.push_back(-data_.lit_bad);
        for (AigEdge x : o->cube) {
            a.push_back(data_.cnf->lit(x));
        }
        if (!data_.solve(a, false)) {
            continue;
        }
        if (consecution(o->cube, o->frame, &gen, &pred, &inputs)) {
            int lvl = o->frame;
            cubegen_.generalize(gen, lvl);
            std::sort(gen.begin(), gen.end(), [](AigEdge x, AigEdge y) { return (x >> 1) < (y >> 1); });
            add_cube(gen, lvl);
            continue;
        }
        target.clear();
        for (AigEdge x : o->cube) {
            target.push_back(primed(x));
        }
        lifted.clear();
        lifter_.generalize(o->frame - 1, pred, inputs, &target, lifted);
        if (lifted.empty() && !pred.empty()) {
            lifted = pred;
        }
        if (o->frame - 1 == 0 || intersects_init(lifted)) {
            // an initial state of the lifted cube reaches the obligation
            std::vector<ProofObligation *> chain{o};
            if (!cex_.check_cex(chain)) {
                continue;
            }
            store_cex(o, &lifted);
            return false;
        }
        add(lifted, o->frame - 1, o);
        queue.push_back(o);
        std::push_heap(queue.begin(), queue.end(), later);
    }
    return true;
}

int IC3Core::propagate(int top)
{
    for (int i = 1; i <= top; ++i) {
        std::vector<AigCube> cubes = std::move(data_.frames[static_cast<std::size_t>(i)]);
        data_.frames[static_cast<std::size_t>(i)].clear();
        for (AigCube &c : cubes) {
            std::vector<int> a;
            frame_assumptions(i, a);
            a.push_back(data_.lit_trans);
            a.push_back(-data_.lit_bad);
            for (AigEdge x : c) {
                a.push_back(data_.cnf->lit(primed(x)));
            }
            if (!data_.solve(a, false)) {
                add_cube(c, i + 1);
                ++num_propagated_;
            } else {
                data_.frames[static_cast<std::size_t>(i)].push_back(std::move(c));
            }
        }
        if (data_.frames[static_cast<std::size_t>(i)].empty()) {
            return i;
        }
    }
    return 0;
}

Tribool IC3Core::prove(int prop_idx)
{
    set_property(prop_idx);
    IC3CoreData &d = data_;
    const long max_frames = d.opts.get_int("ic3core", "max_frames");
    // a bad initial state
    {
        std::vector<int> a{d.lit_init, -d.lit_trans, d.lit_bad};
        if (d.solve(a, false)) {
            AigCube cube, inputs;
            extractor_.extract(0, cube, inputs);
            d.cex = {cube};
            return Tribool::False;
        }
    }
    new_frame();
    int k = 1;
    for (;;) {
        depth_ = k;
        if (bound_cb_) {
            bound_cb_->call(k);
        }
        for (;;) {
            std::vector<int> a;
            frame_assumptions(k, a);
            a.push_back(-d.lit_trans);
            a.push_back(d.lit_bad);
            if (!d.solve(a, false)) {
                break;
            }
            AigCube cube, inputs, lifted;
            extractor_.extract(k, cube, inputs);
            lifter_.generalize(k, cube, inputs, nullptr, lifted);
            if (lifted.empty() && !cube.empty()) {
                lifted = cube;
            }
            if (!block(lifted, k)) {
                return Tribool::False;
            }
        }
        new_frame();
        const int fixed = propagate(k);
        if (fixed) {
            for (std::size_t j = static_cast<std::size_t>(fixed) + 1; j < d.frames.size(); ++j) {
                for (const AigCube &c : d.frames[j]) {
                    Cube clause;
                    for (AigEdge x : c) {
                        clause.push_back(d.model.to_term(aig_not(x)));
                    }
                    invariant_.push_back(std::move(clause));
                }
            }
            return Tribool::True;
        }
        ++k;
        if (max_frames > 0 && k > max_frames) {
            throw Prover::error("the frame limit was reached", -4);
        }
    }
}

bool IC3Core::get_counterexample(Witness &out)
{
    std::vector<AigCube> steps;
    if (!cex_.get_counterexample(steps)) {
        return false;
    }
    // The steps hold the chain's (lifted) cubes and the inputs; a replay on a
    // fresh solver fills in every state variable.
    SmtModelManager &m = data_.model;
    std::unique_ptr<IC3SmtSolver> solver = debugger_.debug_solver();
    std::unique_ptr<CnfManager> cnf = debugger_.debug_cnf_manager(*solver);
    const int n = static_cast<int>(steps.size());
    solver->add_unit(cnf->lit(debugger_.debug_timed(debugger_.debug_init(), 0)));
    for (int i = 0; i < n; ++i) {
        for (AigEdge x : steps[static_cast<std::size_t>(i)]) {
            solver->add_unit(cnf->lit(debugger_.debug_timed(x, i)));
        }
        if (i + 1 < n) {
            solver->add_unit(cnf->lit(debugger_.debug_timed(debugger_.debug_trans(), i)));
        }
    }
    // every variable at every step gets a value, also outside the cones
    for (int i = 0; i < n; ++i) {
        for (const TermList *vars : {&m.state_vars(), &m.inputs()}) {
            for (Term *v : *vars) {
                cnf->lit(debugger_.debug_timed(m.to_aig(v), i));
            }
        }
    }
    const bool replayed = solver->solve({});
    out.clear();
    for (int i = 0; i < n; ++i) {
        Cube c;
        if (!replayed) {
            for (AigEdge x : steps[static_cast<std::size_t>(i)]) {
                c.push_back(m.to_term(x));
            }
        } else {
            for (const TermList *vars : {&m.state_vars(), &m.inputs()}) {
                for (Term *v : *vars) {
                    const int l = cnf->lit_of(m.to_aig(debugger_.debug_timed(m.to_aig(v), i)));
                    const lbool val = l ? solver->model_value(l) : l_Undef;
                    if (val == l_True) {
                        c.push_back(v);
                    } else if (val == l_False) {
                        c.push_back(m.to_term(aig_not(m.to_aig(v))));
                    }
                }
            }
        }
        out.push_back(std::move(c));
    }
    cnf.reset();
    return true;
}

bool IC3Core::get_witness(Witness &out)
{
    out = invariant_;
    return true;
}

StatList IC3Core::get_stats()
{
    return {{"frames", std::to_string(depth_)},
            {"solve_calls", std::to_string(data_.num_solve_calls)},
            {"solve_sat_calls", std::to_string(data_.num_solve_sat_calls)},
            {"obligations", std::to_string(num_obligations_)},
            {"blocked_cubes", std::to_string(num_blocked_)},
            {"propagated_cubes", std::to_string(num_propagated_)},
            {"num_added_ctgs", "0"},
            {"generalize_model_time", std::to_string(data_.generalize_model_time)}};
}

IC3Sat::IC3Sat(SmtModelManager &m, const OptionsManager &opts)
    : m_(m), opts_(opts), factory_(get_solver_factory(opts.get_text("ic3core", "sat_solver"))),
      initializer_(factory_), cex_(factory_), debugger_(factory_)
{
}

IC3Sat::~IC3Sat()
{
    core_.reset();
}

// The graph search implements the core loop with the default generalisation
// and blocking settings only; any other setting of the core's options is the
// abstraction prover's, so that every option keeps its effect.
// The defaults are read off a fresh options manager, so they stay those of
// the options table.
static bool core_options_at_defaults(const OptionsManager &opts)
{
    static const OptionsManager defaults;
    for (const char *name : {"use_relind", "try_norelind", "short_cex", "use_ctg"}) {
        if (opts.get_bool("ic3core", name) != defaults.get_bool("ic3core", name)) {
            return false;
        }
    }
    for (const char *name : {"solve_approx_limit", "indgen_maxiter", "indgen_down_maxfail"}) {
        if (opts.get_int("ic3core", name) != defaults.get_int("ic3core", name)) {
            return false;
        }
    }
    return true;
}

bool IC3Sat::graph_search(int prop_idx)
{
    if (!factory_ || m_.property(prop_idx).kind != 0 || !core_options_at_defaults(opts_)) {
        return false;
    }
    Type *boolean = m_.tm().get_bool_type();
    for (const TermList *vars : {&m_.state_vars(), &m_.inputs()}) {
        for (Term *v : *vars) {
            if (v->get_type() != boolean) {
                return false;
            }
        }
    }
    return true;
}

Tribool IC3Sat::prove(int prop_idx)
{
    used_fallback_ = !graph_search(prop_idx);
    if (used_fallback_) {
        if (!fallback_) {
            fallback_ = std::make_unique<IC3SatAbs>(m_, opts_);
            fallback_->set_log(log_);
            fallback_->set_search_bound_callback(bound_cb_);
        }
        return fallback_->prove(prop_idx);
    }
    core_ = std::make_unique<IC3Core>(m_, opts_, initializer_, extractor_, lifter_, cubegen_, cex_, blocker_, klive_,
                                      debugger_);
    core_->set_search_bound_callback(bound_cb_);
    return core_->prove(prop_idx);
}

bool IC3Sat::get_counterexample(Witness &out)
{
    if (used_fallback_) {
        return fallback_ && fallback_->get_counterexample(out);
    }
    return core_ && core_->get_counterexample(out);
}

bool IC3Sat::get_witness(Witness &out)
{
    if (used_fallback_) {
        return fallback_ && fallback_->get_witness(out);
    }
    return core_ && core_->get_witness(out);
}

StatList IC3Sat::get_stats()
{
    if (used_fallback_) {
        return fallback_ ? fallback_->get_stats() : StatList{};
    }
    return core_ ? core_->get_stats() : StatList{};
}

void IC3Sat::set_search_bound_callback(SearchBoundCallback *cb)
{
    bound_cb_ = cb;
    if (fallback_) {
        fallback_->set_search_bound_callback(cb);
    }
    if (core_) {
        core_->set_search_bound_callback(cb);
    }
}

} // namespace qsol::ic3
