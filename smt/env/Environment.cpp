// The solver environment: construction and components, the lazy assertion
// stack with its commit into the components, the preprocessing pipeline and
// the search with its status.
#include "smt/env/Environment.h"
#include "smt/preprocess/ContradictionRule.h"
#include "smt/preprocess/DisjunctionEqualities.h"
#include "smt/preprocess/SuccessorOrderings.h"
#include "smt/theory/BoolArguments.h"
#include "smt/theory/TermIteAxioms.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <iostream>
#include <map>
#include <unordered_set>

namespace qsol {

Environment::error::~error() = default;
ModelFoundHook::~ModelFoundHook() = default;
bool ModelFoundHook::model_found(ModelStore::iterator, ModelStore::iterator) { return true; }
CNFGenerator::error::~error() = default;
CNFGenerator::~CNFGenerator() = default;

int DpllClauseSink::term_to_var(Term *t)
{
    int v;
    bool created = dpll_->var_of_term(t, v);
    if (created && polarity_phase_ && polarity_ && t->get_type() == tm_->get_bool_type()) {
        int p = polarity_->get_polarity(t);
        if (p == 2) {
            dpll_->set_phase(v, 0);
        } else if (p == 1) {
            dpll_->set_phase(v, 1);
        }
    }
    // the model store reads the values of the input's atoms
    dpll_->set_var_flag(v, true);
    return v;
}

void DpllClauseSink::add_literal(Term *t, bool negated)
{
    if (!itp_) {
        lits_.push_back(mk_lit(term_to_var(t), negated));
        return;
    }
    const bool created = dpll_->find_var_of_term(t) < 0;
    const int v = term_to_var(t);
    itp_->note_atom(v, created);
    lits_.push_back(mk_lit(v, negated));
}

DpllClause *DpllClauseSink::flush_clause()
{
    DpllClause *c = dpll_->add_clause(lits_, false, true);
    if (core_) {
        if (c) {
            core_->register_clause(c);
        } else if (lift_lemmas_) {
            // a clause the engine did not keep gets a record of its own,
            // numbered 0, so that the store knows every generated clause
            DpllClause *own = make_clause(false, 0, lits_, false, false);
            core_->register_clause(own);
            release_clause(own);
        }
    }
    if (itp_) {
        itp_->note_clause(c);
    }
    return c;
}

Environment::Environment(const Configuration &config)
    : own_tm_(std::make_unique<TermManager>()), tm_(own_tm_.get())
{
    config.copy_to(config_);
    simplifier_ = std::make_unique<StdTermSimplifier>(*tm_);
    tm_->set_hook(simplifier_.get());
    tm_->set_hook_enabled(true);
    simplifier_->set_logger(&logger_);
    tm_->set_no_bool_arguments(!config_.allow_bool_function_args);
    construct();
}

Environment::Environment(const Configuration &config, TermManager *shared) : tm_(shared)
{
    config.copy_to(config_);
    construct();
}

void Environment::construct()
{
    // An unsat core is read off the engine's refutation.
    if (config_.unsat_core_generation != 0 || config_.interpolation) {
        config_.proof_generation = true;
    }
    // open words that name only their own arguments, so that each part of
    // an interpolation query keeps to its own symbols
    if (config_.interpolation) {
        tm_->set_fp_open_functions(true);
    }
    logger_.verbosity = static_cast<int>(config_.verbosity);
    bool all = config_.log_sections.empty();
    for (const std::string &s : config_.log_sections) {
        if (s.empty()) {
            all = true;
        } else {
            logger_.enable_section(s);
        }
    }
    logger_.set_all_sections(all);
    init_components();
    open_tracer();
}

void Environment::open_tracer()
{
    const int mode = config_.api_call_trace;
    if (mode < 1 || mode > 3) {
        return;
    }
    std::ostream *out = &std::cout;
    if (!config_.api_call_trace_filename.empty()) {
        auto file = std::make_unique<std::ofstream>(config_.api_call_trace_filename, std::ios::out | std::ios::trunc);
        if (!*file) {
            logger_.set_section("ENV").set_level(1) << "WARNING: can't open file `" << config_.api_call_trace_filename
                                                    << "' for writing, tracing of API calls disabled";
            logger_.endl();
            return;
        }
        trace_file_ = std::move(file);
        out = trace_file_.get();
    }
    if (mode == 2) {
        tracer_ = std::make_unique<CApiTracer>(this, *tm_, *out, config_.api_call_trace_dump_config);
    } else {
        tracer_ = std::make_unique<SmtLib2ApiTracer>(this, *tm_, *out, mode == 1, config_.api_call_trace_dump_config);
    }
}

Environment::~Environment()
{
    destroy_components();
    if (own_tm_) {
        tm_->set_hook(nullptr);
        own_tm_.reset();
    }
}

void Environment::set_theory_manager(TheoryManager *tm)
{
    outside_theory_ = true;
    drop_model(); // the model store reads the manager it was made with
    theory_ = tm;
    dpll_->set_theory_manager(tm);
    own_theory_.reset();
}

Type *Environment::declare_type(const std::string &name)
{
    if (tm_->get_type_by_name(name, true)) {
        throw error("Already-declared type: " + name);
    }
    return tm_->get_type_by_name(name, false);
}

Type *Environment::get_type(const std::string &name)
{
    Type *t = tm_->get_type_by_name(name, true);
    if (!t) {
        throw error("Undeclared type: " + name);
    }
    return t;
}

void Environment::clear_unsat()
{
    unsat_level_ = -1;
    false_formula_group_ = -1;
    false_refutation_.reset();
}

void Environment::init_components()
{
    clear_unsat();
    status_ = -1;
    rebuild_needed_ = false;
    committed_ = 0;
    point_searches_.clear();
    drop_model();
    trail_values_.reset();
    change_reads_.valid = false;
    trail_ = std::make_unique<RewriteTrail>();
    if (external_) {
        auto hook = std::make_unique<ExternalDpllEngineHook>(&config_.dpll, tm_);
        hook->set_external_interface(external_);
        dpll_ = std::move(hook);
    } else {
        dpll_ = std::make_unique<DpllSolver>(&config_.dpll, tm_);
    }
    if (!outside_theory_) {
        own_theory_ = std::make_unique<StdTheoryManager>(&config_, tm_, dpll_.get());
        own_theory_->set_logger(&logger_);
        own_theory_->set_termination_test(&search_steps_);
        if (external_) {
            // the outside engine's trail is not the manager's to read
            own_theory_->tell_constants_now();
        }
        theory_ = own_theory_.get();
    }
    dpll_->set_theory_manager(theory_);
    dpll_->set_logger(&logger_, config_.verbosity > 2 ? "DPLL" : "", "");
    dpll_->set_termination_test(&search_steps_);
    set_keep_model_trail(keep_model_trail_);
    dpll_->set_chronological_backtracking(chronological_);
    polarity_ = std::make_unique<PolarityChecker>(*tm_);
    if (own_theory_) {
        own_theory_->set_polarity_checker(polarity_.get());
    }
    // Eliminating variables across formulas would hide from cores and
    // interpolants which formula an equation came from; with shallow
    // incrementality, popped formulas stay in the engine behind their labels,
    // so their eliminations could not be undone.
    if (config_.preprocessor.toplevel_propagation && !config_.interpolation && config_.unsat_core_generation == 0 &&
        !config_.shallow_incrementality) {
        toplevel_ = std::make_unique<ToplevelPropagator>(tm_, trail_.get(), config_.model_generation);
        toplevel_->set_logger(&logger_);
        register_default_checkers(*toplevel_);
        toplevel_->set_termination_test(termination_test_);
    }
    // With shallow incrementality the popped formulas stay behind their
    // labels, so the replacements they relied on could not be undone. With
    // interpolation each replacement and its restored constraint stay in
    // the group of the formula that made it, and an interpolant gets back
    // the terms its fresh variables stand for (see add_restored).
    if (config_.preprocessor.free_input_propagation && !config_.shallow_incrementality) {
        free_coder_ = std::make_unique<FreeCoder>(tm_, trail_.get());
        free_coder_->set_logger(&logger_);
    }
    if (config_.preprocessor.simplification & 6) {
        normalizer_ = std::make_unique<TermNormalizer>(*tm_);
        normalizer_->set_logger(&logger_);
        install_normalizer_rules(*normalizer_, (config_.preprocessor.simplification & 2) != 0,
                                 (config_.preprocessor.simplification & 4) != 0, trail_.get());
    }
    sink_ = std::make_unique<DpllClauseSink>(tm_, dpll_.get(), polarity_.get(), config_.unsat_core_generation == 2);
    sink_->set_polarity_phase(config_.dpll.branching_initial_phase == 2);
    if (config_.unsat_core_generation != 0) {
        core_store_ = std::make_unique<UnsatCoreStore>(dpll_.get());
        sink_->set_core_store(core_store_.get());
    }
    if (config_.interpolation) {
        classifier_ = std::make_unique<itp::AtomClassifier>();
        classifier_->set_dpll(dpll_.get());
        classifier_sink_ = std::make_unique<itp::AtomClassifierSink>(*classifier_);
        sink_->set_classifier_sink(classifier_sink_.get());
        if (own_theory_) {
            own_theory_->set_interpolation_groups(classifier_.get());
        }
    }
    cnf_ = std::make_unique<TseitinCNFGenerator<DpllClauseSink>>(tm_, sink_.get());
    cnf_->set_termination_test(termination_test_);
    next_label_ = 1;
}

void Environment::destroy_components()
{
    cnf_.reset();
    sink_.reset();
    drop_model();
    core_store_.reset();
    itp_proof_.reset();
    classifier_sink_.reset();
    if (own_theory_) {
        own_theory_->set_interpolation_groups(nullptr);
    }
    classifier_.reset();
    polarity_.reset();
    dpll_.reset();
    if (!outside_theory_) {
        own_theory_.reset();
        theory_ = nullptr;
    }
    trail_.reset();
    toplevel_.reset();
    tied_.clear();
    assumption_labels_.clear();
    label_atoms_.clear();
    free_coder_.reset();
    encoder_.reset();
    bool_args_.reset();
    normalizer_.reset();
    stack_.clear();
    groups_.clear();
    formula_groups_.clear();
    free_var_groups_.clear();
    labels_.clear();
}

void Environment::reset()
{
    if (tracer_) {
        tracer_->trace_reset();
    }
    destroy_components();
    num_groups_ = 0;
    current_group_ = -1;
    if (external_) {
        external_->reset();
    }
    init_components();
}

void Environment::rebuild()
{
    std::vector<Term *> stack = std::move(stack_);
    std::vector<int> groups = std::move(groups_);
    destroy_components();
    init_components();
    stack_ = std::move(stack);
    groups_ = std::move(groups);
}

void Environment::gc(const TermSet &roots)
{
    logger_.set_section("").set_level(2) << "gc";
    logger_.endl();
    std::vector<Term *> stack = std::move(stack_);
    std::vector<int> groups = std::move(groups_);
    destroy_components();
    if (own_tm_) {
        TermList keep;
        for (auto &n : roots) {
            keep.push_back(n.first);
        }
        for (Term *t : stack) {
            if (t) {
                keep.push_back(t);
            }
        }
        tm_->collect_garbage(keep, {}, {});
        auto fresh = std::make_unique<StdTermSimplifier>(*tm_);
        fresh->set_logger(&logger_);
        tm_->set_hook(fresh.get());
        simplifier_ = std::move(fresh);
    }
    init_components();
    stack_ = std::move(stack);
    groups_ = std::move(groups);
}

// --- assertion stack

void Environment::assert_formula(Term *formula)
{
    if (config_.interpolation && current_group_ < 0) {
        throw error("Interpolation enabled, but no interpolation group set");
    }
    stack_.push_back(formula);
    if (config_.interpolation) {
        groups_.push_back(current_group_);
    }
    if (tracer_) {
        tracer_->trace_assert(formula);
    }
}

void Environment::push_backtrack_point()
{
    if (tracer_) {
        tracer_->trace_push();
    }
    stack_.push_back(nullptr);
    if (config_.interpolation) {
        groups_.push_back(-1);
    }
}

int Environment::count_backtrack_points() const
{
    return static_cast<int>(std::count(stack_.begin(), stack_.end(), nullptr));
}

void Environment::pop_backtrack_point()
{
    if (tracer_) {
        tracer_->trace_pop();
    }
    if (count_backtrack_points() == 0) {
        throw error("no backtrack points to pop");
    }
    while (stack_.size() > committed_) {
        Term *last = stack_.back();
        stack_.pop_back();
        if (config_.interpolation) {
            groups_.pop_back();
        }
        if (!last) {
            return;
        }
    }
    pop_committed();
}

void Environment::pop_committed()
{
    logger_.set_section("").set_level(1) << "pop";
    logger_.endl();
    drop_model();
    if (config_.shallow_incrementality) {
        shallow_pop();
    } else {
        dpll_->pop_backtrack_point();
        if (unsat_level_ >= 0 && dpll_->num_btpoints() < unsat_level_) {
            clear_unsat();
        }
    }
    while (!stack_.empty()) {
        Term *last = stack_.back();
        stack_.pop_back();
        if (config_.interpolation) {
            groups_.pop_back();
        }
        --committed_;
        if (!last) {
            break;
        }
    }
    if (config_.shallow_incrementality) {
        return;
    }
    trail_->pop_backtrack_point();
    if (toplevel_) {
        toplevel_->pop_scope();
    }
    tied_.clear(); // the ties and labels of the popped level went with its clauses
    assumption_labels_.clear();
    label_atoms_.clear();
    if (free_coder_) {
        free_coder_->pop_backtrack_point();
    }
    encoder_.reset(); // its memos may refer to terms of the popped level
    cnf_->pop();
    polarity_->pop_backtrack_point();
    if (core_store_) {
        core_store_->pop_backtrack_point();
    }
    if (classifier_) {
        classifier_->pop_scope();
        // The learnt clauses that a search inside the point left behind
        // carry refutations made under the point's variables and groups;
        // read after the pop they gave interpolants that B does not refute.
        // The components are made again from the assertions left.
        assert(!point_searches_.empty() && "every committed point recorded its searches");
        if (searches_ != point_searches_.back()) {
            rebuild_needed_ = true;
        }
        point_searches_.pop_back();
    }
}

int Environment::new_backtrack_label()
{
    std::string name(".btlabel");
    name.append(std::to_string(next_label_++));
    Term *label = tm_->make_constant(tm_->make_symbol(name, tm_->get_bool_type()));
    labels_.push_back(label);
    return sink_->term_to_var(label);
}

int Environment::shallow_pop()
{
    Term *label = labels_.back();
    labels_.pop_back();
    // The label asserted true satisfies every clause it guards, for good.
    sink_->clear();
    sink_->add_literal(label, false);
    sink_->flush_clause();
    if (unsat_level_ >= 0 && static_cast<int>(labels_.size()) < unsat_level_) {
        clear_unsat();
    }
    return dpll_->find_var_of_term(label);
}

void Environment::commit_push()
{
    logger_.set_section("").set_level(1) << "push";
    logger_.endl();
    if (config_.shallow_incrementality) {
        new_backtrack_label();
        return;
    }
    trail_->push_backtrack_point();
    if (toplevel_) {
        toplevel_->push_scope();
    }
    if (free_coder_) {
        free_coder_->push_backtrack_point();
    }
    polarity_->push_backtrack_point();
    cnf_->push();
    dpll_->push_backtrack_point();
    if (core_store_) {
        core_store_->push_backtrack_point();
    }
    if (classifier_) {
        point_searches_.push_back(searches_);
        classifier_->push_scope();
        std::vector<int> selectors;
        dpll_->btpoint_vars(selectors);
        if (!selectors.empty()) {
            classifier_->add_scope_var(selectors.back());
        }
    }
}

void Environment::get_asserted_formulas(std::vector<Term *> &out) const
{
    out.clear();
    out.reserve(stack_.size() - static_cast<std::size_t>(count_backtrack_points()));
    for (Term *t : stack_) {
        if (t) {
            out.push_back(t);
        }
    }
}

int Environment::create_itp_group()
{
    if (tracer_) {
        tracer_->trace_create_itp_group();
    }
    if (!config_.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    return num_groups_++;
}

void Environment::set_itp_group(int group)
{
    if (tracer_) {
        tracer_->trace_set_itp_group(group);
    }
    if (!config_.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    if (group < 0 || group >= num_groups_) {
        throw error("Invalid interpolation group");
    }
    current_group_ = group;
}

void Environment::leave_interval_search_for_words(const std::vector<Term *> &assumed)
{
    if (config_.theory.fp.mode != 2 || !config_.theory.fp.enabled || !config_.theory.bv.enabled) {
        return;
    }
    std::unordered_set<Term *> seen;
    std::vector<Term *> todo(assumed.begin(), assumed.end());
    for (std::size_t i = committed_; i < stack_.size(); ++i) {
        if (stack_[i]) {
            todo.push_back(stack_[i]);
        }
    }
    bool words = false;
    while (!todo.empty() && !words) {
        Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        switch (tm_->get_decl_tag(t->get_decl())) {
        case FP_TO_BV:
        case FP_AS_IEEEBV:
        case FP_FROM_IEEEBV:
            words = true;
            break;
        case FP_FROM_SBV:
        case FP_FROM_UBV:
            // a word constant converted to a float is a float constant
            words = t->get_arity() < 2 || !tm_->term_is_number(t->get_arg(1)->get_decl());
            break;
        default:
            break;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_arg(i));
        }
    }
    if (!words) {
        return;
    }
    // eager bit-blasting is the quicker; the lazy solver gives proofs
    const bool proofs = config_.proof_generation;
    logger_.set_section("ENV").set_level(2) << "words converted to or from floats: floating point by "
                                            << (proofs ? "lazy" : "eager") << " bit-blasting";
    logger_.endl();
    config_.theory.fp.mode = proofs ? 0 : 1;
    rebuild();
}

void Environment::commit_pending()
{
    // Without per-formula identity (cores, interpolation) the formulas of
    // one backtrack level reach the pipeline as one conjunction.
    const bool one_by_one = config_.interpolation || config_.unsat_core_generation != 0;
    Term *pending = nullptr;
    std::vector<Term *> apart; // the level's plain clauses, when put apart
    CnfShapeAnalyzer::Literals literals;
    auto flush = [&] {
        if (pending) {
            Term *f = pending;
            pending = nullptr;
            preprocess_and_add(f);
        }
        // (each with the whole level's formulas for its premises)
        for (Term *c : apart) {
            preprocess_and_add(c);
        }
        apart.clear();
    };
    while (committed_ < stack_.size()) {
        Term *f = stack_[committed_];
        if (!f) {
            flush();
            commit_push();
            ++committed_;
            continue;
        }
        ++committed_;
        if (config_.interpolation) {
            current_group_ = groups_[committed_ - 1];
            if (classifier_) {
                classifier_->set_current_group(current_group_);
            }
            auto ins = formula_groups_.insert(f);
            if (ins.inserted) {
                ins.node->second = current_group_;
            }
        }
        if (one_by_one) {
            batch_first_ = committed_ - 1;
            preprocess_and_add(f);
        } else if (plain_clauses_apart_ && CnfShapeAnalyzer(*tm_).plain_clause(f, literals)) {
            if (!pending && apart.empty()) {
                batch_first_ = committed_ - 1;
            }
            apart.push_back(f);
        } else {
            if (!pending && apart.empty()) {
                batch_first_ = committed_ - 1;
            }
            pending = pending ? tm_->make_and(pending, f) : f;
        }
    }
    flush();
}

void Environment::preprocess_and_add(Term *f)
{
    if (core_store_) {
        core_store_->add_formula(f);
    }
    if (unsat_level_ >= 0) {
        return;
    }
    if (config_.shallow_incrementality && !labels_.empty()) {
        f = tm_->make_or(labels_.back(), f);
    }
    Term *given = f;
    f = rewrite_successor_orderings(*tm_, f);
    if (add_plain_clause(f)) {
        return;
    }
    // what preprocessing does meets the engine with its trail closed
    dpll_->drop_kept_levels();
    logger_.set_section("").set_level(1) << "preprocessing...";
    logger_.endl();
    // the shapes the formula takes, kept for a proof should it end as false
    std::vector<Term *> forms{given};
    auto note = [&forms](Term *g) {
        if (g != forms.back()) {
            forms.push_back(g);
        }
    };
    note(f);
    Term *given_back = nullptr;
    if (free_coder_) {
        free_coder_->reset();
        if (toplevel_) {
            given_back = free_coder_->restore_reoccurring(f);
            // A variable eliminated earlier reads its replacement: the free
            // children in there occur again as well.
            if (free_coder_->has_free_children()) {
                Term *more = free_coder_->restore_reoccurring(toplevel_->substitute(f));
                given_back = tm_->make_and(given_back, more);
            }
        }
    }
    if (toplevel_) {
        logger_.set_section("").set_level(2) << " propagating top-level information...";
        logger_.endl();
        f = add_disjunction_equalities(*tm_, f);
        f = toplevel_->propagate(f, config_.preprocessor.toplevel_propagation_limit);
        note(f);
    }
    std::vector<std::pair<Term *, Term *>> restored_apart;
    if (free_coder_) {
        logger_.set_section("").set_level(2) << " propagating free inputs...";
        Term *r = free_coder_->free_code(f);
        logger_.set_section("").set_level(2) << "done";
        logger_.endl();
        Term *restored = nullptr;
        free_coder_->finish(restored);
        if (config_.interpolation) {
            for (Term *v : free_coder_->fresh_variables()) {
                free_var_groups_[v] = current_group_;
            }
            restored_apart = free_coder_->take_restored();
            restored = tm_->make_true();
        }
        f = tm_->make_and(r, restored);
        if (given_back) {
            f = tm_->make_and(f, given_back);
        }
        note(f);
    }
    if (normalizer_) {
        logger_.set_section("").set_level(2) << " simplifying...";
        logger_.endl();
        f = normalizer_->normalize(f);
        note(f);
    }
    encode_and_add(f);
    add_restored(restored_apart);
    if (unsat_level_ >= 0 && config_.proof_generation) {
        note(tm_->make_false());
        record_false_refutation(std::move(forms), toplevel_ || (given_back && given_back != tm_->make_true()));
    }
}

Term *Environment::restored_by_free_coder(Term *restored)
{
    if (!config_.interpolation) {
        return restored;
    }
    add_restored(free_coder_->take_restored());
    return tm_->make_true();
}

void Environment::add_restored(const std::vector<std::pair<Term *, Term *>> &restored)
{
    // A restored constraint defines the fresh variable of a replacement: it
    // joins the group of the formula that made the replacement, so that
    // the variable stays that group's own unless another group's formula
    // holds the replaced term too (an interpolant naming it then names that
    // term, which both groups read).
    if (restored.empty() || unsat_level_ >= 0) {
        return;
    }
    const int before = current_group_;
    ScopeExit back([this, before] {
        current_group_ = before;
        if (classifier_) {
            classifier_->set_current_group(before);
        }
    });
    for (auto [v, constraint] : restored) {
        auto g = free_var_groups_.find(v);
        current_group_ = g == free_var_groups_.end() ? before : g->second;
        if (classifier_) {
            classifier_->set_current_group(current_group_);
        }
        encode_and_add(normalizer_ ? normalizer_->normalize(constraint) : constraint);
    }
}

bool Environment::add_plain_clause(Term *f)
{
    // Free-input propagation and the normaliser may rewrite even a clause;
    // the pipeline's log lines of level 2 are written by the pipeline.
    if (free_coder_ || normalizer_ || config_.interpolation || logger_.verbosity >= 2) {
        return false;
    }
    CnfShapeAnalyzer::Literals &literals = plain_clause_literals_;
    if (!CnfShapeAnalyzer(*tm_).plain_clause(f, literals)) {
        return false;
    }
    if (toplevel_) {
        for (const auto &l : literals) {
            if (toplevel_->has_substitution(l.first)) {
                return false;
            }
        }
    }
    logger_.set_section("").set_level(1) << "preprocessing...";
    logger_.endl();
    // Top-level propagation finds no candidate in a disjunction and only
    // notes its constants; the disjunctions' shared equalities need
    // conjunctions of equalities, the constraint encoding terms it would
    // encode, the naming of Boolean arguments applications: none is here.
    if (toplevel_) {
        for (const auto &l : literals) {
            toplevel_->note_known_constant(l.first);
        }
    }
    polarity_->add_formula(f);
    drop_model();
    cnf_->convert_plain_clause(literals);
    return true;
}

void Environment::record_false_refutation(std::vector<Term *> forms, bool whole_stack)
{
    PreprocessingRefutation r;
    r.forms = std::move(forms);
    TermSet seen;
    for (std::size_t i = whole_stack ? 0 : batch_first_; i < committed_ && i < stack_.size(); ++i) {
        if (stack_[i] == tm_->make_false()) {
            // an asserted false needs no other premise
            r.premises.assign(1, stack_[i]);
            break;
        }
        if (stack_[i] && seen.insert(stack_[i]).inserted) {
            r.premises.push_back(stack_[i]);
        }
    }
    false_refutation_ = std::move(r);
}

ConstraintEncoder &Environment::encoder()
{
    if (!encoder_) {
        ConstraintEncoder::Flags flags;
        flags.simplify_term_ites = (config_.preprocessor.simplification & 1) != 0;
        flags.minimize_term_ites = config_.preprocessor.ite_minimization;
        encoder_ = std::make_unique<ConstraintEncoder>(
            *tm_, flags, static_cast<unsigned>(config_.preprocessor.ite_minimization_call_limit));
        encoder_->set_termination_test(termination_test_);
    }
    return *encoder_;
}

void Environment::encode_and_add(Term *f)
{
    encoder();
    logger_.set_section("").set_level(2) << " constraint encoding...";
    f = encoder_->encode_conjoined(f);
    std::vector<Term *> argument_defs;
    if (!bool_args_) {
        bool_args_ = std::make_unique<BoolArgumentNamer>(*tm_);
    }
    f = bool_args_->name_arguments(f, argument_defs);
    logger_.set_section("").set_level(2) << "done";
    logger_.endl();
    logger_.set_section("").set_level(2) << " converting to cnf...";
    polarity_->add_formula(f);
    if (f == tm_->make_false()) {
        drop_model();
        unsat_level_ = config_.shallow_incrementality ? static_cast<int>(labels_.size()) : dpll_->num_btpoints();
        if (core_store_) {
            core_store_->set_false_core();
        }
        if (config_.interpolation) {
            false_formula_group_ = current_group_;
        }
    } else if (f != tm_->make_true()) {
        drop_model();
        cnf_->convert(f);
        std::vector<Term *> ite_axioms;
        collect_term_ite_axioms(*tm_, f, ite_axioms);
        for (Term *a : ite_axioms) {
            cnf_->convert(a);
        }
        // the names of Boolean arguments read their atoms in both
        // polarities: a model leaves out only the values of atoms that
        // every clause reads in one polarity
        for (Term *a : argument_defs) {
            polarity_->add_formula(a);
            cnf_->convert(a);
        }
    }
    logger_.set_section("").set_level(2) << "done";
    logger_.endl();
}

bool Environment::is_bool_connective(const Term *t) const
{
    return tm_->is_bool_connective_decl(t->decl);
}

// --- search

int Environment::search(const std::vector<int> &assumptions, const std::vector<Term *> &assumed)
{
    drop_model();
    model_assumptions_ = assumed;
    itp_proof_.reset();
    symmetric_proof_.reset();
    status_ = -1;
    assumption_conflict_ = false;
    if (core_store_) {
        core_store_->new_search();
    }
    if (unsat_level_ >= 0) {
        status_ = 0;
        return 0;
    }
    logger_.set_section("").set_level(1) << "searching...";
    logger_.endl();
    ++searches_;
    std::vector<int> lits = assumptions;
    for (Term *label : labels_) {
        lits.push_back(mk_lit(dpll_->find_var_of_term(label), true));
    }
    // The engine's preprocessor never eliminates what is assumed.
    for (int l : lits) {
        dpll_->set_frozen(lit_var(l), true);
    }
    bool sat = false;
    search_steps_.calls = 0;
    const ScopeExit count([this] { answer_steps_ = search_steps_.calls; });
    if (decision_budget_ > 0) {
        lbool r = dpll_->solve_limited(lits, 0, decision_budget_, 0);
        if (r == l_Undef) {
            status_ = -1;
            return -1;
        }
        sat = r == l_True;
    } else {
        sat = lits.empty() ? dpll_->solve_plain() : dpll_->solve(lits);
    }
    if (sat) {
        after_sat();
        return 1;
    }
    // The engine's final conflict holds the negated failed assumptions.
    assumption_conflict_ = !lits.empty();
    if (dpll_->inconsistent_level() >= 0) {
        unsat_level_ = dpll_->num_btpoints();
    } else if (assumptions.empty()) {
        // Unsatisfiable under the labels alone: at the current label depth.
        unsat_level_ = config_.shallow_incrementality ? static_cast<int>(labels_.size()) : dpll_->num_btpoints();
    }
    status_ = 0;
    return 0;
}

void Environment::after_sat()
{
    status_ = 1;
    model_store_.reset();
    model_pending_ = config_.model_generation || config_.bool_model_generation;
}

ModelStore *Environment::model_store()
{
    if (model_pending_) {
        model_pending_ = false;
        model_store_ = std::make_unique<ModelStore>(tm_, trail_.get(), free_coder_.get(), dpll_.get(),
                                                    config_.model_generation ? theory_ : nullptr, polarity_.get());
        model_store_->set_termination_test(termination_test_);
        model_store_->set_logger(&logger_);
    }
    return model_store_.get();
}

template <class F> int Environment::run_solving(F &&body)
{
    return run_solving(body, [] {});
}

template <class F, class G>
int Environment::run_solving(F &&body, G &&before_commit, const std::vector<Term *> &assumed)
{
    TypeCheckingOff off(*tm_);
    if (!config_.solver_enabled) {
        return -1;
    }
    try {
        if (rebuild_needed_) {
            rebuild();
        }
        // a hand-over to bit-blasting rebuilds the components: what
        // before_commit tells them (the atoms of assumptions, whose meaning
        // must survive the preprocessing) must reach the new ones
        leave_interval_search_for_words(assumed);
        before_commit();
        commit_pending();
        return body();
    } catch (TerminationTest::terminated &) {
        // Components may be half updated: rebuild them before the next search.
        rebuild_needed_ = true;
        status_ = -1;
        throw;
    } catch (Exception &) {
        // so may they after a solver's error: the next search starts over
        // from the assertions (and meets the error again) instead of
        // answering without the formulas the failed commit lost
        rebuild_needed_ = true;
        status_ = -1;
        throw;
    }
}

int Environment::solve()
{
    if (tracer_) {
        tracer_->trace_solve();
    }
    return run_solving([this] { return search(symmetry_assumption()); });
}

std::vector<int> Environment::symmetry_assumption()
{
    // The constraints keep satisfiability only: no core may rest on them,
    // and a proof that did is made again without them (unsat_proof). An
    // interpolant may: see symmetry_group.
    const bool proofs = config_.proof_generation && !config_.interpolation;
    if (proofs || config_.unsat_core_generation != 0 || external_ || !config_.theory.euf.enabled || unsat_level_ >= 0) {
        return {};
    }
    std::uint64_t key = stack_.size();
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        const std::uint64_t group = i < groups_.size() ? static_cast<std::uint64_t>(groups_[i] + 1) << 32 : 0;
        key = (key ^ (stack_[i] ? stack_[i]->get_id() : 0x9e37u) ^ group) * 0xff51afd7ed558ccdULL;
    }
    if (key != symmetry_key_) {
        symmetry_key_ = key;
        symmetry_label_ = nullptr;
        std::vector<Term *> formulas;
        for (Term *f : stack_) {
            if (f) {
                formulas.push_back(f);
            }
        }
        if (!symmetry_) {
            symmetry_ = std::make_unique<euf::SymmetryBreaker>(*tm_);
        }
        std::vector<Term *> constraints;
        int group = -1;
        if (!config_.interpolation) {
            constraints = symmetry_->constraints(formulas);
        } else {
            // each group's formulas apart, so that the constraints read only
            // the symbols of the group whose own constants they order
            std::map<int, std::vector<Term *>> by_group;
            for (std::size_t i = 0; i < stack_.size() && i < groups_.size(); ++i) {
                if (stack_[i]) {
                    by_group[groups_[i]].push_back(stack_[i]);
                }
            }
            for (const auto &[g, own] : by_group) {
                constraints = symmetry_->constraints(own);
                if (!constraints.empty() && symmetry_group() == g) {
                    group = g;
                    break;
                }
                constraints.clear();
            }
        }
        if (!constraints.empty()) {
            // guarded by a literal of its own, assumed while the formulas
            // stay as they are
            std::string name(".symmetry");
            name.append(std::to_string(next_symmetry_label_++));
            Term *label = tm_->make_constant(tm_->make_symbol(name, tm_->get_bool_type()));
            Term *all = tm_->make_true();
            for (Term *c : constraints) {
                all = tm_->make_and(all, c);
            }
            const int before = current_group_;
            ScopeExit back([this, before] {
                current_group_ = before;
                if (classifier_) {
                    classifier_->set_current_group(before);
                }
            });
            if (group >= 0) {
                current_group_ = group;
                if (classifier_) {
                    classifier_->set_current_group(group);
                }
            }
            encode_and_add(tm_->make_or(tm_->make_not(label), all));
            symmetry_label_ = label;
            logger_.set_section("").set_level(2) << " symmetry breaking: " << constraints.size() << " disequalities";
            logger_.endl();
        }
    }
    int v = symmetry_label_ ? dpll_->find_var_of_term(symmetry_label_) : -1;
    return v < 0 ? std::vector<int>{} : std::vector<int>{mk_lit(v, false)};
}

bool Environment::solve_again_without_free_inputs()
{
    // the answer rested on the assertions alone (assumptions are not kept)
    if (!free_coder_ || !model_assumptions_.empty() || status_ != 0) {
        return false;
    }
    config_.preprocessor.free_input_propagation = false;
    rebuild();
    return run_solving([this] { return search(symmetry_assumption()); }) == 0;
}

void Environment::SearchSteps::test()
{
    ++calls;
    if (grace > 0) {
        --grace;
        return;
    }
    if (caller) {
        caller->test();
    }
}

proof::Proof *Environment::answer_proof() { return symmetric_proof_ ? symmetric_proof_.get() : dpll_->get_proof(); }

proof::Proof *Environment::unsat_proof()
{
    if (symmetric_proof_) {
        // the search without the symmetry constraints was stopped: the
        // components wait for a rebuild, which the interpolants of the
        // kept refutation could not be read through
        return nullptr;
    }
    if (config_.proof_generation && status_ == 0 && free_coder_ && free_coder_->has_replacements()) {
        // Terms over free inputs replaced by fresh variables keep
        // satisfiability only: a refutation of the replaced formulas rests
        // on hypotheses that the assertions do not imply. The proof is made
        // again from the given formulas, with no smaller budget than the
        // answer's search (not after an answer under assumptions, which the
        // search again would not keep: then there is none).
        bool again = false;
        search_steps_.grace = answer_steps_;
        const ScopeExit no_grace([this] { search_steps_.grace = 0; });
        try {
            again = solve_again_without_free_inputs();
        } catch (TerminationTest::terminated &) {
        }
        if (!again) {
            return nullptr;
        }
    }
    const int v = symmetry_label_ ? dpll_->find_var_of_term(symmetry_label_) : -1;
    const std::vector<int> &conflict = final_conflict();
    const bool rested = config_.proof_generation && v >= 0 && status_ == 0 && unsat_level_ < 0 &&
                        std::any_of(conflict.begin(), conflict.end(), [v](int l) { return lit_var(l) == v; });
    if (!rested) {
        return dpll_->get_proof();
    }
    // The search again without the constraints, with no smaller budget
    // than the search of the answer: the caller's test is asked only after
    // as many steps as that one took. The answer stays whatever comes of
    // it: should the caller stop this search too, the environment is still
    // unsat, its interpolants come from the refutation it had, and the
    // proof is not available.
    proof::Proof *first = dpll_->get_proof();
    proof::ProofPtr kept(first ? first->ref() : nullptr);
    proof::ProofPtr kept_itp = std::move(itp_proof_);
    const std::uint64_t steps = answer_steps_;
    const bool assumed = assumption_conflict_;
    int r = -1;
    try {
        TypeCheckingOff off(*tm_);
        search_steps_.grace = steps;
        const ScopeExit no_grace([this] { search_steps_.grace = 0; });
        r = search({});
    } catch (TerminationTest::terminated &) {
        rebuild_needed_ = true;
    }
    if (r == 0) {
        return dpll_->get_proof();
    }
    // the constraints keep satisfiability: the search without them cannot
    // find a model
    assert(r != 1 && "the formulas are unsatisfiable without the symmetry constraints too");
    drop_model();
    status_ = 0;
    assumption_conflict_ = assumed;
    answer_steps_ = steps;
    symmetric_proof_ = std::move(kept);
    itp_proof_ = std::move(kept_itp);
    return nullptr;
}

int Environment::symmetry_group() const
{
    // A permutation of the constants maps a model of their group's formulas
    // to another one and leaves every other symbol's value alone. When the
    // constants are that group's own (and the constraints, drawn from that
    // group's formulas, read only its symbols), an interpolant (which names
    // none of them) holds in a model exactly when it holds in the permuted
    // one, so the interpolant of the problem whose side holds the
    // constraints too is one of the problem without them.
    std::unordered_set<Term *> constants;
    for (const std::vector<Term *> &g : symmetry_->groups()) {
        constants.insert(g.begin(), g.end());
    }
    int group = -1;
    std::unordered_set<Term *> seen;
    for (std::size_t i = 0; i < stack_.size() && i < groups_.size(); ++i) {
        if (!stack_[i] || groups_[i] == group) {
            continue;
        }
        seen.clear();
        std::vector<Term *> todo{stack_[i]};
        bool names = false;
        while (!todo.empty() && !names) {
            Term *t = todo.back();
            todo.pop_back();
            if (!seen.insert(t).second) {
                continue;
            }
            names = constants.count(t) != 0;
            todo.insert(todo.end(), t->begin(), t->end());
        }
        if (!names) {
            continue;
        }
        if (group >= 0) {
            return -1;
        }
        group = groups_[i];
    }
    return group;
}

void Environment::keep_identity(Term *atom)
{
    if (free_coder_) {
        // The replacements that relied on the atom's inputs go back to the
        // solver, so that the atom has its meaning there.
        Term *restored = restored_by_free_coder(free_coder_->protect(atom));
        if (restored != tm_->make_true() && unsat_level_ < 0) {
            encode_and_add(restored);
        }
    }
    if (toplevel_) {
        toplevel_->freeze(atom);
    }
}

void Environment::tie_to_substitution(Term *atom)
{
    if (!toplevel_ || unsat_level_ >= 0) {
        return;
    }
    // The atom itself, or a term it reads, may be eliminated (by an earlier
    // check or by the formulas just committed): the search knows nothing of
    // an eliminated term, so each one the atom reads gets back its
    // definition, an equivalence or an equality with what it stands for.
    // The definitions go through the constraint encoding like any
    // assertion: they may hold term-level if-then-else and other shapes the
    // search only reads encoded.
    auto tie = [this](Term *t) {
        Term *s = toplevel_->get_substitution(t);
        if (!s || s == t) {
            return;
        }
        auto it = tied_.find(t);
        if (it != tied_.end() && it->second == s) {
            return;
        }
        tied_[t] = s;
        if (free_coder_ && free_coder_->has_free_children()) {
            // the inputs of the replacement must keep their meaning as well
            Term *restored = restored_by_free_coder(free_coder_->protect(s));
            if (restored != tm_->make_true()) {
                encode_and_add(restored);
            }
        }
        Term *definition = t->get_type() == tm_->get_bool_type() ? tm_->make_iff(t, s) : tm_->make_equal(t, s);
        if (definition != tm_->make_true()) {
            encode_and_add(definition);
        }
    };
    // a constant (the usual assumption) reads nothing else: no walk
    if (atom->get_arity() == 0) {
        tie(atom);
        return;
    }
    std::vector<Term *> stack{atom};
    TermSet seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).inserted) {
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
        tie(t);
    }
}

Term *Environment::assumed_term(Term *atom)
{
    const bool truth = atom == tm_->make_true() || atom == tm_->make_false();
    if (unsat_level_ >= 0 || (external_ && truth)) {
        // no search follows, or none that could take a label
        return atom;
    }
    // A Boolean constant is a literal of the search as it is.
    if ((tm_->is_constant_decl(atom->decl) && atom->get_arity() == 0 && !truth) || external_) {
        tie_to_substitution(atom);
        return atom;
    }
    // Any other atom may read terms that only the constraint encoding gives
    // a meaning (term-level if-then-else, integer division, integer parts)
    // and variables that top-level propagation eliminated: the search
    // assumes a label of its own, defined as the atom with the eliminated
    // variables replaced, through the encoding like an assertion.
    Term *s = toplevel_ ? toplevel_->substitute(atom) : atom;
    if (s == atom && !truth) {
        // an atom the encoding leaves as it is, and that reads no term-level
        // if-then-else (whose axioms come with the clauses), needs no label
        TermList defining;
        std::vector<Term *> ite_axioms;
        collect_term_ite_axioms(*tm_, atom, ite_axioms);
        if (ite_axioms.empty() && encoder().encode(atom, defining) == atom && defining.empty()) {
            return atom;
        }
    }
    auto it = assumption_labels_.find(atom);
    if (it != assumption_labels_.end() && it->second.second == s) {
        return it->second.first;
    }
    if (free_coder_ && free_coder_->has_free_children()) {
        Term *restored = restored_by_free_coder(free_coder_->protect(s));
        if (restored != tm_->make_true()) {
            encode_and_add(restored);
        }
    }
    Term *label = tm_->make_constant(tm_->make_fresh_symbol(".assumption", tm_->get_bool_type()));
    // the definition holds by itself: an unsat core relies on it without
    // naming any formula for it
    ScopeExit ownerless([store = core_store_.get()] {
        if (store) {
            store->set_ownerless(false);
        }
    });
    if (core_store_) {
        core_store_->set_ownerless(true);
    }
    if (config_.interpolation) {
        // With interpolation the atom is the assumed literal, and the label
        // only implies it: the label occurs in no clause positively, so no
        // refutation without the assumption rests on its definition, which
        // the group of the last assertion holds (or one of its own when
        // there is none) and whose fresh symbols are that group's alone.
        if (current_group_ < 0) {
            current_group_ = num_groups_++;
        }
        if (classifier_) {
            classifier_->set_current_group(current_group_);
        }
        encode_and_add(tm_->make_or(tm_->make_not(label), s));
    } else {
        encode_and_add(tm_->make_iff(label, s));
    }
    assumption_labels_[atom] = {label, s};
    label_atoms_[label] = atom;
    return label;
}

Term *Environment::assumption_of_label(Term *t) const
{
    auto it = label_atoms_.find(t);
    return it == label_atoms_.end() ? t : it->second;
}

int Environment::literal_of_assumption(Term *a)
{
    bool negated = false;
    Term *t = a;
    if (t->decl == tm_->get_not_decl()) {
        negated = true;
        t = t->args[0];
    }
    if (t->get_type() != tm_->get_bool_type() || is_bool_connective(t)) {
        throw error("assumptions can only be literals");
    }
    int v = dpll_->find_var_of_term(t);
    if (v < 0) {
        dpll_->var_of_term(t, v);
        dpll_->set_var_flag(v, true);
    }
    dpll_->set_frozen(v, true);
    return mk_lit(v, negated);
}

int Environment::solve_with_assumptions(const std::vector<Term *> &assumptions)
{
    if (tracer_) {
        std::vector<std::pair<Term *, bool>> lits;
        for (Term *a : assumptions) {
            bool negated = a->decl == tm_->get_not_decl();
            lits.emplace_back(negated ? a->args[0] : a, negated);
        }
        tracer_->trace_solve_with_assumptions(lits);
    }
    auto keep = [&] {
        for (Term *a : assumptions) {
            keep_identity(a->decl == tm_->get_not_decl() ? a->args[0] : a);
        }
    };
    return run_solving(
        [&] {
            std::vector<int> lits;
            bool unrepresented = false;
            for (Term *a : assumptions) {
                const bool negated = a->decl == tm_->get_not_decl();
                Term *t = negated ? a->args[0] : a;
                // an atom that its simplification made a truth value: a true
                // one constrains nothing, a false one is a label fixed to
                // false
                const bool truth = t == tm_->make_true() || t == tm_->make_false();
                if (truth && (t == tm_->make_true()) != negated) {
                    continue;
                }
                if (t->get_type() != tm_->get_bool_type() || (is_bool_connective(t) && !truth)) {
                    throw error("assumptions can only be literals");
                }
                // with interpolation a label implies the assumed literal
                // (see assumed_term), so it stands for the literal as given
                Term *l = assumed_term(config_.interpolation ? a : t);
                if (!l || (truth && l == t)) {
                    unrepresented = true;
                    continue;
                }
                if (config_.interpolation) {
                    lits.push_back(literal_of_assumption(l));
                } else {
                    lits.push_back(literal_of_assumption(l == t ? a : (negated ? tm_->make_not(l) : l)));
                }
            }
            assumption_conflict_ = false;
            drop_model();
            status_ = -1;
            if (unsat_level_ >= 0) {
                status_ = 0;
                return 0;
            }
            // Without the atoms the search cannot assume soundly, unsat
            // still holds; sat says nothing.
            const int r = search(lits, assumptions);
            if (r == 1 && unrepresented) {
                drop_model();
                status_ = -1;
                return -1;
            }
            return r;
        },
        keep, assumptions);
}

int Environment::solve_with_assumptions_limited(const std::vector<Term *> &assumptions, std::uint64_t decision_limit)
{
    decision_budget_ = decision_limit;
    ScopeExit budget([this] { decision_budget_ = 0; });
    return solve_with_assumptions(assumptions);
}

const std::vector<int> &Environment::final_conflict() const
{
    static const std::vector<int> none;
    return assumption_conflict_ ? dpll_->get_conflict() : none;
}

bool Environment::is_internal_assumption_var(int var) const
{
    Term *t = dpll_->var_term(var);
    return t && (t == symmetry_label_ || std::find(labels_.begin(), labels_.end(), t) != labels_.end());
}

std::vector<Term *> Environment::get_unsat_assumptions()
{
    std::vector<Term *> out;
    for (auto it = UnsatAssumptionIterator::begin(*this), end = UnsatAssumptionIterator::end(*this); it != end; ++it) {
        const std::uintptr_t v = *it;
        Term *atom = reinterpret_cast<Term *>(v & ~std::uintptr_t(1));
        if (atom) {
            out.push_back((v & 1) ? tm_->make_not(atom) : atom);
        }
    }
    return out;
}

} // namespace qsol
