// Parametric IC3 that keeps its frames across region blockings; see
// IC3SmtParam.h.
#include "smt/ic3/IC3SmtParam.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/env/Environment.h"
#include "smt/ic3/Timing.h"
#include "smt/utils/LogStream.h"

#include <algorithm>
#include <type_traits>

namespace qsol::ic3
{

ParamSearch::~ParamSearch() = default;

ParamCexHandler::ParamCexHandler(SmtModelManager &m, const OptionsManager &opts, ParamSearch &search)
    : m_(m), opts_(opts), search_(search)
{
}

void ParamCexHandler::set_core(Term *property)
{
    manager_.reset();
    manager_ = std::make_unique<ParamRegionManager>(m_, opts_);
    manager_->check_parameters(property, m_.params());
}

ParamCexHandler::Outcome ParamCexHandler::handle_candidate(const Witness &chain, const Cube &cex_params)
{
    if (!manager_) {
        throw Exception("parameter synthesis: no region manager (set_core was not called)");
    }
    if (!block_region(chain, cex_params)) {
        return Outcome::Violated;
    }
    // A trace blocking that leaves no initial state also leaves no
    // parameter value: the property is violated, never proved over an
    // empty set of initial states.
    if (opts_.get_bool("ic3param", "param_blk_ptrace") && num_regions_ > search_.depth() && !block_trace(chain)) {
        return Outcome::Violated;
    }
    return opts_.get_bool("ic3param", "param_blk_preg_qflush") ? Outcome::Flush : Outcome::Continue;
}

bool ParamCexHandler::block_region(const Witness &chain, const Cube &cex_params)
{
    ++num_regions_;
    ScopeTimer timer(region_time_);
    TermManager &tm = m_.tm();
    Term *k = manager_->block(chain, ParamRegionManager::BlockMode::Cube, cex_params);
    if (!k) {
        throw Prover::error("parameter synthesis: no bad region for a counterexample", -1);
    }
    if (k == tm.make_false()) {
        return false;
    }
    // The counterexample's own parameter values must leave, else the
    // search would find it again forever.
    Configuration config;
    opts_.solver_config(ROLE_SOLVER, config);
    Environment env(config, &tm);
    env.assert_formula(k);
    for (Term *l : cex_params) {
        env.assert_formula(l);
    }
    if (env.solve() != 0) {
        throw Prover::error("parameter synthesis: a counterexample outside its bad region", -1);
    }
    search_.add_region_constraint(k);
    return search_.initial_states_left();
}

bool ParamCexHandler::block_trace(const Witness &chain)
{
    ++num_traces_;
    ScopeTimer timer(trace_time_);
    Term *k = manager_->block(chain, ParamRegionManager::BlockMode::Trace);
    if (!k) {
        return true;
    }
    if (k == m_.tm().make_false()) {
        return false;
    }
    search_.add_region_constraint(k);
    return search_.initial_states_left();
}

Term *ParamCexHandler::final_region()
{
    if (!manager_) {
        return nullptr;
    }
    ScopeTimer timer(minimization_time_);
    return manager_->final_region();
}

void ParamCexHandler::append_stats(StatList &out) const
{
    out.emplace_back("num_bad_param_regions", std::to_string(num_regions_));
    out.emplace_back("num_bad_param_traces", std::to_string(num_traces_));
    out.emplace_back("block_param_region_time", fixed3(region_time_));
    out.emplace_back("block_param_trace_time", fixed3(trace_time_));
    out.emplace_back("param_region_minimization_time", fixed3(minimization_time_));
}

// --- what both provers share

template <class Base>
ParamProver<Base>::ParamProver(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : Base(m, opts, exact), handler_(m, opts, *this)
{
}

template <class Base> void ParamProver<Base>::start(int prop_idx)
{
    SmtModelManager &m = this->m_;
    if (m.property(prop_idx).kind != 0) {
        throw Prover::error("parameter synthesis takes invariant properties only", -1);
    }
    for (Term *p : m.params()) {
        if (!m.is_state_var(p)) {
            throw Exception("a parameter must be a state variable of the model");
        }
    }
    handler_.set_core(m.property(prop_idx).formula);
}

template <class Base> void ParamProver<Base>::assert_parameter_invariants()
{
    // A conjunct of the initial formula over parameters only holds in every
    // reachable state (the parameters never change): every frame gets it,
    // as the blocked regions do. Without it a search over x + k p cubes
    // would never learn the bound on p alone.
    SmtModelManager &m = this->m_;
    TermManager &tm = m.tm();
    const std::vector<Term *> &params = m.params();
    std::vector<Term *> stack{m.init()};
    while (!stack.empty()) {
        Term *f = stack.back();
        stack.pop_back();
        if (f->get_decl() == tm.get_and_decl()) {
            for (Term *a : *f) {
                stack.push_back(a);
            }
            continue;
        }
        TermSet vars;
        m.collect_vars(f, vars);
        bool over_params = !vars.empty();
        for (auto &v : vars) {
            over_params = over_params && std::find(params.begin(), params.end(), v.first) != params.end();
        }
        if (over_params) {
            add_region_constraint(f);
        }
    }
}

template <class Base> void ParamProver<Base>::prefer_parameters()
{
    if (!this->opts_.get_bool("ic3param", "param_monotonic")) {
        return;
    }
    // The region manager refused non-Boolean parameters already.
    Environment &env = *this->env_;
    for (Term *p : this->m_.params()) {
        env.add_preferred_for_branching(p);
        DpllSolver *dpll = env.get_dpll();
        dpll->set_user_polarity(dpll->find_var_of_term(p), l_True);
    }
}

template <class Base> void ParamProver<Base>::progress_suffix(LogStream &log)
{
    log << " [" << handler_.num_regions() << "/" << handler_.num_traces() << "]";
}

template <class Base> void ParamProver<Base>::add_region_constraint(Term *k)
{
    // Over the current and the next state: the parameters never change.
    this->env_->assert_formula(k);
    this->env_->assert_formula(this->m_.next(k));
    if constexpr (std::is_base_of_v<IC3Smt, Base>) {
        this->add_itp_constraint(k);
    }
}

template <class Base> bool ParamProver<Base>::initial_states_left()
{
    return this->solve({this->act_init_}) == 1;
}

template <class Base> int ParamProver<Base>::depth() const
{
    return static_cast<int>(this->frames_.size()) - 1;
}

template <class Base> auto ParamProver<Base>::outcome(ParamCexHandler::Outcome o) -> BlockResult
{
    switch (o) {
    case ParamCexHandler::Outcome::Violated:
        return BlockResult::Counterexample;
    case ParamCexHandler::Outcome::Continue:
        return BlockResult::Continue;
    case ParamCexHandler::Outcome::Flush:
        return BlockResult::Refined;
    }
    return BlockResult::Counterexample;
}

template <class Base> Cube ParamProver<Base>::parameter_literals(const Cube &step)
{
    const std::vector<Term *> &params = this->m_.params();
    Cube out;
    for (Term *l : step) {
        TermSet vars;
        this->m_.collect_vars(l, vars);
        bool over_params = !vars.empty();
        for (auto &v : vars) {
            over_params = over_params && std::find(params.begin(), params.end(), v.first) != params.end();
        }
        if (over_params) {
            out.push_back(l);
        }
    }
    return out;
}

template <class Base> bool ParamProver<Base>::get_witness(Witness &out)
{
    Term *region = handler_.final_region();
    if (!region) {
        return false;
    }
    out.clear();
    out.push_back({region});
    return true;
}

template class ParamProver<IC3Smt>;
template class ParamProver<IC3SmtAbs>;

// --- the concrete prover

IC3SmtParam::IC3SmtParam(SmtModelManager &m, const OptionsManager &opts, bool exact)
    : ParamProver<IC3Smt>(m, opts, exact)
{
}

Tribool IC3SmtParam::prove(int prop_idx)
{
    start(prop_idx);
    return IC3Smt::prove(prop_idx);
}

void IC3SmtParam::encode_system()
{
    IC3Smt::encode_system();
    assert_parameter_invariants();
    prefer_parameters();
}

Term *IC3SmtParam::chain_constraint()
{
    ParamRegionManager *mgr = handler_.manager();
    return mgr ? mgr->good_region() : nullptr;
}

IC3SmtAbs::BlockResult IC3SmtParam::handle_path(const Witness &chain)
{
    return outcome(handler_.handle_candidate(chain, parameter_literals(cex_.front())));
}

StatList IC3SmtParam::get_stats()
{
    StatList out = IC3Smt::get_stats();
    handler_.append_stats(out);
    return out;
}

// --- the implicit-abstraction prover

IC3SmtAbsParam::IC3SmtAbsParam(SmtModelManager &m, const OptionsManager &opts)
    : ParamProver<IC3SmtAbs>(m, opts, false)
{
}

Tribool IC3SmtAbsParam::prove(int prop_idx)
{
    TermManager &tm = m_.tm();
    for (Term *p : m_.params()) {
        if (p->get_type() != tm.get_bool_type()) {
            throw Exception("Only Boolean parameters allowed with implicit abstraction");
        }
    }
    start(prop_idx);
    return IC3SmtAbs::prove(prop_idx);
}

void IC3SmtAbsParam::encode_system()
{
    // The parameters are predicates of the refiner from the start.
    refiner_->add_extra_predicates(m_.params());
    IC3SmtAbs::encode_system();
    assert_parameter_invariants();
    prefer_parameters();
}

IC3SmtAbs::BlockResult IC3SmtAbsParam::handle_abstract_cex(Obligation *start)
{
    // An abstract cube may leave a parameter out (its value undefined in
    // the model it was read from): the chain then gets the values of an
    // initial state of its first cube under the constraints so far, so that
    // the concrete path the refiner confirms has parameter values not yet
    // excluded and the region holds only those values.
    TermManager &tm = m_.tm();
    if (intersects_init(start->cube)) {
        for (Term *p : m_.params()) {
            Cube &c = start->cube;
            if (std::find(c.begin(), c.end(), p) != c.end() || std::find(c.begin(), c.end(), tm.make_not(p)) != c.end()) {
                continue;
            }
            c.push_back(env_->get_model_value(p) == tm.make_false() ? tm.make_not(p) : p);
        }
    }
    BlockResult r = IC3SmtAbs::handle_abstract_cex(start);
    if (r != BlockResult::Counterexample) {
        return r;
    }
    Witness chain;
    for (Obligation *o = start; o; o = o->next) {
        chain.push_back(o->cube);
    }
    return outcome(handler_.handle_candidate(chain, parameter_literals(cex_.front())));
}

bool IC3SmtAbsParam::get_counterexample(Witness &out)
{
    out.clear();
    return IC3SmtAbs::get_counterexample(out);
}

StatList IC3SmtAbsParam::get_stats()
{
    StatList out;
    for (auto &s : IC3SmtAbs::get_stats()) {
        const std::string &n = s.first;
        if (n != "num_predicates" && n != "num_refinements" && n != "refinement_time") {
            out.push_back(s);
        }
    }
    out.emplace_back("num_predicates", std::to_string(preds_.size()));
    out.emplace_back("num_refinements", std::to_string(refiner_ ? refiner_->num_refinements() : 0));
    out.emplace_back("refinement_time", fixed3(refine_time_));
    handler_.append_stats(out);
    return out;
}

} // namespace qsol::ic3
