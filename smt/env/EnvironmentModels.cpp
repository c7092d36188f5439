// The environment's model queries, all-SAT enumeration, model
// diversification, unsat cores and interpolants, the preferred branching
// atoms, the termination test and the search statistics.
#include "smt/env/Environment.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace qsol {

// Queries for model values take one of two roads: a cheap read, which finds a Boolean constant's
// value in the search and the rewriting trail, or the model store, built on demand from the
// assertions. cheap_reads_apply brings an index of the trail up to date, cheap_read_of resolves a
// term through it to a truth or an engine variable, and cheap_value turns that into a term. The
// readers of whole lists cache the resolved reads and find them again when the index's version
// moves. The enumerations commit pending assertions and drop the old model before they search. The
// settings at the end mostly check their argument and hand it to the engine.
void Environment::build_model()
{
    ModelStore *store = model_store();
    // Repeated calls end here, so the assertions are added to a store once and callers may ask for
    // the model without checking first.
    if (store->is_built()) {
        return;
    }
    for (Term *f : stack_) {
        if (f) {
            store->add_assertion(f);
        }
    }
    // the assumed atoms, which may read terms no assertion does (a function
    // application whose value the model's tables must hold)
    for (Term *a : model_assumptions_) {
        store->add_assertion(a);
    }
    store->build_model();
    // The check runs after the build because it evaluates the assertions in the finished model; it
    // is skipped when a store exists without the model generation option.
    if (config_.model_generation && !store->check_model()) {
        throw error("invalid model");
    }
}

Term *Environment::get_model_value(Term *t)
{
    if (tracer_) {
        tracer_->trace_get_model_value(t);
    }
    // A pending model counts as enabled: the store does not exist yet and build_model obtains it
    // through model_store().
    if (!model_store_ && !model_pending_) {
        throw error("model generation not enabled");
    }
    // Building the model reads every assertion: a caller that reads a few
    // Boolean values per answer (a trace per counterexample) would pay for
    // the whole input, blocking clauses and all, at each answer. Until the
    // model is built such values come from the search and the trail; the
    // model gives them the same (its Boolean constants take the search's
    // values, eliminated ones what the replay of the trail gives them), and
    // its check against the assertions is made when it is built.
    if (!model_store_ || !model_store_->is_built()) {
        // Null means that the cheap road cannot tell, not that the term has no value; the full
        // model then answers.
        if (Term *v = cheap_model_value(t)) {
            return v;
        }
    }
    build_model();
    return model_store_->get_value(t);
}

// Tells whether cheap reads are allowed and, as a side effect, indexes the trail steps added since
// the last call. They need a satisfiable answer (status 1) and no free-input coder. A reader has
// to call this before cheap_read_of, which dereferences the index made here.
bool Environment::cheap_reads_apply()
{
    if (status_ != 1 || free_coder_) {
        return false;
    }
    const std::vector<RewriteStep *> &steps = trail_->steps();
    // The size alone cannot show that steps were replaced: with 10 steps indexed, popping three
    // and pushing three leaves 10 again. The count of pops differs then, and the index starts
    // anew.
    if (!trail_values_ || trail_index_pops_ != trail_->pops() || trail_indexed_ > steps.size()) {
        trail_values_.emplace();
        trail_inverse_ = false;
        trail_indexed_ = 0;
        trail_index_pops_ = trail_->pops();
        ++trail_values_version_;
    }
    if (trail_indexed_ < steps.size()) {
        // no step of the trail changes whether it decides its term's value
        // while free-input propagation is off (see above)
        for (std::size_t i = trail_indexed_; i < steps.size(); ++i) {
            RewriteStep *s = steps[i];
            if (!s || !s->is_model_relevant()) {
                continue;
            }
            // a step computing its term's value may set its arguments'
            // values, Boolean constants among them
            trail_inverse_ = trail_inverse_ || s->is_inverse();
            auto [it, inserted] = trail_values_->insert_unique(s->get_term());
            // The entry keeps the newest step's index. A second step for the same term clears the
            // replacement, which cheap_read_of takes as a refusal: steps 4 and 9 on one term leave
            // index 9 and null.
            it->second = {static_cast<long>(i), inserted ? s->get_replacement() : nullptr};
        }
        trail_indexed_ = steps.size();
        ++trail_values_version_;
    }
    // One inverse step rules out cheap reads for all terms, since it may set constants other than
    // its own. The flag holds until the index is started anew.
    return !trail_inverse_;
}

// Follows the chain of replacements from t until it reaches a truth or a constant whose value the
// search holds, counting negations on the way. An empty result sends the caller to the full model.
Environment::CheapRead Environment::cheap_read_of(Term *t)
{
    Term *tt = tm_->make_true();
    auto is_bool_constant = [this](Term *c) {
        return tm_->is_constant_decl(c->decl) && c->get_arity() == 0 && c->get_type() == tm_->get_bool_type();
    };
    if (!is_bool_constant(t)) {
        return {};
    }
    // The replay runs newest step first and gives an eliminated constant
    // the value its replacement has then: a constant's own step counts
    // when it is newer, else it still has the search's value.
    bool negated = false;
    // Starts below any step index, so that t's own step counts whatever its place. The index has
    // to grow at each further step, which also ends the loop.
    long before = -1;
    for (Term *c = t;;) {
        auto it = trail_values_->find(c);
        // Say t was replaced by r at step 3. If r has its own step 7, the replay has already given
        // r that value when it reaches step 3, so the chain goes on. If r's step is 2, it comes
        // after t's in the replay, and t takes the search's value of r.
        if (it == trail_values_->end() || it->second.index <= before) {
            const int v = dpll_->find_var_of_term(c);
            // the model store takes the search's values of the input's atoms only
            if (v < 0 || !dpll_->test_var_flag(v)) {
                return {};
            }
            // For a variable the flag says that the search's value must be negated; for a truth,
            // below, it is the final value itself. The atom is stored too, so that a later read
            // can notice that the variable now belongs to another term.
            return {c, v, CheapRead::kVariable, negated};
        }
        if (it->second.replacement == nullptr) {
            return {};
        }
        before = it->second.index;
        Term *r = it->second.replacement;
        while (r->decl == tm_->get_not_decl()) {
            negated = !negated;
            r = r->args[0];
        }
        if (r == tt || r == tm_->make_false()) {
            // The negations are folded in here: a replacement not(false) has negated set and r
            // false, so the flag becomes true.
            return {nullptr, -1, CheapRead::kTruth, (r == tt) != negated};
        }
        // A replacement such as a conjunction would have to be evaluated, which is left to the
        // model.
        if (!is_bool_constant(r)) {
            return {};
        }
        c = r;
    }
}

Term *Environment::cheap_value(const CheapRead &read)
{
    switch (read.kind) {
    case CheapRead::kTruth:
        return read.flag ? tm_->make_true() : tm_->make_false();
    case CheapRead::kVariable: {
        const lbool value = dpll_->model_value(read.var);
        // A variable the search left undefined has no cheap value; the model has to choose one.
        if (lbool_undef(value)) {
            return nullptr;
        }
        // The comparison with the flag works as an exclusive or: a search value of false with the
        // flag set gives true.
        return (value == l_True) != read.flag ? tm_->make_true() : tm_->make_false();
    }
    default:
        return nullptr;
    }
}

// The order matters: the first call makes the index that cheap_read_of looks into.
Term *Environment::cheap_model_value(Term *t) { return cheap_reads_apply() ? cheap_value(cheap_read_of(t)) : nullptr; }

void Environment::get_model_values(Term *const *terms, std::size_t n, Term **values)
{
    auto built = [this] { return model_store_ && model_store_->is_built(); };
    // Here the terms go one by one through get_model_value, which traces each of them and throws
    // when there is no model to read.
    if (tracer_ || (!model_store_ && !model_pending_) || built() || !cheap_reads_apply()) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = get_model_value(terms[i]);
        }
        return;
    }
    refresh_cheap_reads(terms, n);
    // (once a value built the model, the model gives the rest; only a value
    // read from the model builds it)
    bool model_built = false;
    for (std::size_t i = 0; i < n; ++i) {
        CheapRead &read = cheap_reads_[i];
        // The cached variable may since have been given to another atom or lost its flag, so this
        // one read is resolved again rather than the whole list.
        if (read.kind == CheapRead::kVariable &&
            (dpll_->var_term(read.var) != read.atom || !dpll_->test_var_flag(read.var))) {
            read = cheap_read_of(terms[i]);
        }
        Term *v = model_built ? nullptr : cheap_value(read);
        if (v != nullptr) {
            values[i] = v;
        } else {
            values[i] = get_model_value(terms[i]);
            model_built = built();
        }
    }
}

void Environment::refresh_cheap_reads(Term *const *terms, std::size_t n)
{
    // What the replay gives each term is found again only when the list or
    // the trail's index changed since the last read (or the engine's
    // variable of an atom is another, which the reader checks).
    if (cheap_reads_version_ != trail_values_version_ || cheap_read_terms_.size() != n ||
        !std::equal(terms, terms + n, cheap_read_terms_.begin())) {
        cheap_read_terms_.assign(terms, terms + n);
        cheap_reads_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            cheap_reads_.push_back(cheap_read_of(terms[i]));
        }
        cheap_reads_version_ = trail_values_version_;
        // Counts the refills of the cache, so that get_model_value_changes can tell that the list
        // or the index moved under its saved state.
        ++cheap_reads_made_;
    }
}

// Writes only the values that differ from the last call, with their positions in `changed`, so the
// caller must pass the same array with the earlier values still in it. When the saved state does
// not fit, the whole list is read and reported as changed. Positions follow the order of the
// variables, not that of the list.
void Environment::get_model_value_changes(Term *const *terms, std::size_t n, Term **values,
                                          std::vector<std::size_t> *changed)
{
    changed->clear();
    ChangeReads &last = change_reads_;
    auto read_all = [&] {
        // Cleared before reading, so that an exception or an early return leaves no stale state
        // for the next call to trust.
        last.valid = false;
        get_model_values(terms, n, values);
        for (std::size_t i = 0; i < n; ++i) {
            changed->push_back(i);
        }
    };
    auto built = [this] { return model_store_ && model_store_->is_built(); };
    if (tracer_ || (!model_store_ && !model_pending_) || built() || !cheap_reads_apply()) {
        read_all();
        return;
    }
    // Taken before the refresh: if that refills the cache, the two counts differ and the whole
    // list is read.
    const std::uint64_t made = cheap_reads_made_;
    refresh_cheap_reads(terms, n);
    const std::vector<lbool> &model = dpll_->model();
    // The saved state is usable when neither the reads nor the number of variables changed. This
    // road does not compare each read's atom with its variable, as get_model_values does, so it
    // also wants forgotten_var_terms() unchanged.
    if (last.valid && made == cheap_reads_made_ && last.reads_made == made &&
        last.forgotten == dpll_->forgotten_var_terms() && last.model.size() == model.size()) {
        // The variables whose value changed, found a block of values at a
        // time over the variables the list reads.
        constexpr std::size_t kBlock = 64;
        for (std::size_t w = last.low; w < last.high; w += kBlock) {
            const std::size_t end = std::min(w + kBlock, last.high);
            // memcmp counts bytes while kBlock counts values, so this rests on lbool taking one
            // byte. A shorter last block is compared value by value: with low 10 and high 100, the
            // block 10 to 73 can be skipped at once, and 74 to 99 are looked at singly.
            if (end - w == kBlock && std::memcmp(model.data() + w, last.model.data() + w, kBlock) == 0) {
                continue;
            }
            for (std::size_t v = w; v < end; ++v) {
                if (model[v] == last.model[v]) {
                    continue;
                }
                last.model[v] = model[v];
                // One variable may serve several positions, when a term is listed twice or two
                // terms resolve to the same constant.
                for (std::size_t p = last.first[v]; p < last.first[v + 1]; ++p) {
                    const std::size_t i = last.positions[p];
                    Term *value = cheap_value(cheap_reads_[i]);
                    if (value == nullptr) {
                        // (only the model tells: it gives every value)
                        read_all();
                        return;
                    }
                    values[i] = value;
                    changed->push_back(i);
                }
            }
        }
        return;
    }
    read_all();
    // A built model means that some value could not be read cheaply; the state stays invalid and
    // the next call reads in full.
    if (built()) {
        return;
    }
    // Every value read cheaply: the next call reads the changes.
    const std::size_t size = model.size();
    // A counting sort groups the positions by variable. Counts go one slot to the right, so that
    // the running sums below become the start of each group. Reads of variables 2, 0, 2 among
    // three give counts 0 1 0 2, then starts 0 1 1 3, and positions 1, 0, 2.
    last.first.assign(size + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const CheapRead &read = cheap_reads_[i];
        if (read.kind == CheapRead::kVariable) {
            if (read.var < 0 || static_cast<std::size_t>(read.var) >= size) {
                return;
            }
            ++last.first[static_cast<std::size_t>(read.var) + 1];
        } else if (read.kind != CheapRead::kTruth) {
            return;
        }
    }
    for (std::size_t v = 0; v < size; ++v) {
        last.first[v + 1] += last.first[v];
    }
    last.positions.resize(last.first[size]);
    // A copy of the starts, moved forward as the groups fill, because `first` must keep the starts
    // for later calls.
    std::vector<std::size_t> fill(last.first.begin(), last.first.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const CheapRead &read = cheap_reads_[i];
        if (read.kind == CheapRead::kVariable) {
            last.positions[fill[static_cast<std::size_t>(read.var)]++] = i;
        }
    }
    last.model = model;
    last.low = 0;
    // Narrows the range to the variables the list reads. When it reads truths alone, low and high
    // both end at size and later calls compare nothing.
    while (last.low < size && last.first[last.low + 1] == last.first[last.low]) {
        ++last.low;
    }
    last.high = size;
    while (last.high > last.low && last.first[last.high] == last.first[last.high - 1]) {
        --last.high;
    }
    last.reads_made = cheap_reads_made_;
    last.forgotten = dpll_->forgotten_var_terms();
    // Set last, once the rest of the state is complete; the returns above leave it false.
    last.valid = true;
}

// Gives 1 for true, 0 for false and -1 for anything else. Unlike get_model_values, the cheap road
// never builds the model: a term it cannot resolve, or an undefined variable, simply gives -1.
void Environment::get_model_truths(Term *const *terms, std::size_t n, signed char *truths)
{
    auto built = [this] { return model_store_ && model_store_->is_built(); };
    Term *const tt = tm_->make_true();
    auto truth_of = [&](Term *v) -> signed char { return v == tt ? 1 : v == tm_->make_false() ? 0 : -1; };
    if (tracer_ || (!model_store_ && !model_pending_) || built() || !cheap_reads_apply()) {
        for (std::size_t i = 0; i < n; ++i) {
            truths[i] = truth_of(get_model_value(terms[i]));
        }
        return;
    }
    refresh_cheap_reads(terms, n);
    for (std::size_t i = 0; i < n; ++i) {
        CheapRead &read = cheap_reads_[i];
        if (read.kind == CheapRead::kVariable &&
            (dpll_->var_term(read.var) != read.atom || !dpll_->test_var_flag(read.var))) {
            read = cheap_read_of(terms[i]);
        }
        switch (read.kind) {
        case CheapRead::kTruth:
            truths[i] = read.flag ? 1 : 0;
            break;
        case CheapRead::kVariable: {
            const lbool value = dpll_->model_value(read.var);
            truths[i] = lbool_undef(value) ? -1 : (value == l_True) != read.flag ? 1 : 0;
            break;
        }
        default:
            truths[i] = -1;
        }
    }
}

ModelStore::iterator Environment::model_begin()
{
    if (tracer_) {
        tracer_->trace_get_model();
    }
    if (!model_store()) {
        throw error("model generation not enabled");
    }
    build_model();
    return model_store_->begin();
}

ModelStore::iterator Environment::model_end()
{
    if (!model_store()) {
        throw error("model generation not enabled");
    }
    // Does nothing after model_begin, as the store is built by then, so both iterators range over
    // the same model.
    build_model();
    return model_store_->end();
}

// Returns -1 when the solver is disabled, 0 when the assertions are already known to be
// unsatisfiable, and otherwise the engine's result. There, -2 leaves the status satisfiable, while
// any other result is recorded as unsatisfiable.
int Environment::all_sat(AllSatModelFoundHook *hook, const std::vector<Term *> &important)
{
    if (tracer_) {
        tracer_->trace_all_sat(important);
    }
    TypeCheckingOff off(*tm_);
    if (!config_.solver_enabled) {
        return -1;
    }
    if (config_.proof_generation) {
        throw error("allsat is not compatible with proof generation");
    }
    if (rebuild_needed_) {
        rebuild();
    }
    leave_interval_search_for_words();
    for (Term *g : important) {
        keep_identity(g);
    }
    commit_pending();
    for (Term *g : important) {
        tie_to_substitution(g);
    }
    drop_model();
    std::vector<int> vars;
    for (Term *g : important) {
        if (!tm_->is_constant_decl(g->decl) || g->get_type() != tm_->get_bool_type()) {
            throw error("allsat important symbols might only be Boolean constants");
        }
        // A symbol the engine does not know gets a variable of its own here, so that both its
        // values can be enumerated.
        int v = dpll_->find_var_of_term(g);
        if (v < 0) {
            logger_.set_section("ENV").set_level(1)
                << "WARNING: unknown allsat important symbol: " << term_repr_short(g) << ", assuming it is unconstrained";
            logger_.endl();
            dpll_->var_of_term(g, v);
            dpll_->set_var_flag(v, true);
        }
        vars.push_back(v);
    }
    // With no symbols given, the enumeration ranges over the engine's Boolean atoms; connectives
    // are left out because their values follow from their arguments.
    if (important.empty()) {
        for (int v = 0; v < dpll_->num_vars(); ++v) {
            Term *t = dpll_->var_term(v);
            if (t && t->get_type() == tm_->get_bool_type() && !is_bool_connective(t)) {
                vars.push_back(v);
            }
        }
    }
    status_ = -1;
    if (unsat_level_ >= 0) {
        status_ = 0;
        return 0;
    }
    if (config_.shallow_incrementality && !labels_.empty()) {
        // The labels must be false while enumerating: they hold as unit
        // clauses of an engine backtrack point that goes with the blocking
        // clauses afterwards.
        dpll_->push_backtrack_point();
        for (Term *label : labels_) {
            std::vector<int> unit{mk_lit(dpll_->find_var_of_term(label), true)};
            dpll_->add_clause(unit, false, false);
        }
        int r;
        {
            // The guard removes the labels' unit clauses even when the hook or the engine throws.
            ScopeExit pop([this] { dpll_->pop_backtrack_point(); });
            r = dpll_->all_sat(hook, vars);
        }
        if (r != -2) {
            // In this mode the levels are counted by labels; without labels the engine's backtrack
            // points give the level, as below.
            unsat_level_ = static_cast<int>(labels_.size());
        }
        status_ = r == -2 ? 1 : 0;
        return r;
    }
    int r = dpll_->all_sat(hook, vars);
    if (r == -2) {
        status_ = 1;
    } else {
        unsat_level_ = dpll_->num_btpoints();
        status_ = 0;
    }
    return r;
}

// Searches, shows the model to the hook and asserts a formula that forbids its values of the
// diversifiers, until the search fails or the hook declines. Returns the number of models shown.
// The blocking formulas stay asserted afterwards.
int Environment::diversify_models(ModelFoundHook *hook, const std::vector<Term *> &diversifiers)
{
    TypeCheckingOff off(*tm_);
    if (config_.proof_generation) {
        throw error("diversification is not compatible with proof generation");
    }
    if (!config_.model_generation) {
        throw error("model generation must be enabled for diversification");
    }
    if (rebuild_needed_) {
        rebuild();
    }
    int count = 0;
    for (;;) {
        leave_interval_search_for_words();
        commit_pending();
        drop_model();
        if (search({}) != 1) {
            status_ = 0;
            break;
        }
        build_model();
        ++count;
        if (!hook->model_found(model_store()->begin(), model_store()->end())) {
            break;
        }
        // Grows into a disjunction asking that at least one diversifier change: for p true and x
        // equal to 3 it is not p, or not 3 = x. With no diversifiers it stays false, so the loop
        // ends after one model.
        Term *block = tm_->make_false();
        for (Term *t : diversifiers) {
            Term *v = model_store()->get_value(t);
            if (t->get_type() == tm_->get_bool_type()) {
                block = tm_->make_or(block, v == tm_->make_true() ? tm_->make_not(t) : t);
                continue;
            }
            // Only numbers can be blocked by an equality here; another kind of value throws, after
            // the hook has already seen the model.
            if (!tm_->term_is_number(v->decl)) {
                throw Exception("bad model value for diversifier: " + term_repr_short(v));
            }
            block = tm_->make_or(block, tm_->make_not(tm_->make_equal(v, t)));
        }
        assert_formula(block);
    }
    return count;
}

std::vector<Term *> Environment::get_unsat_core()
{
    if (tracer_) {
        tracer_->trace_get_unsat_core();
    }
    if (!core_store_) {
        throw error("unsat core generation not enabled");
    }
    return std::vector<Term *>(core_store_->begin(), core_store_->end());
}

void Environment::set_unsat_core_extractor(BooleanUnsatCoreExtractor *extractor)
{
    if (!core_store_) {
        throw error("unsat core generation not enabled");
    }
    core_store_->set_extractor(extractor);
}

void Environment::set_external_dpll(dpll::ExternalDpllInterface *iface)
{
    // The engine can be exchanged only before anything is asserted. The rebuild comes after the
    // assignment so that it sees the new interface.
    if (!stack_.empty()) {
        throw error("can't set external solver, assertion stack is not empty");
    }
    external_ = iface;
    rebuild();
}

void Environment::set_termination_test(TerminationTest *t)
{
    termination_test_ = t;
    search_steps_.caller = t;
    cnf_->set_termination_test(t);
    if (model_store_) {
        model_store_->set_termination_test(t);
    }
}

void Environment::add_preferred_for_branching(Term *t)
{
    if (!tm_->is_constant_decl(t->decl) || t->get_type() != tm_->get_bool_type()) {
        throw error("only Boolean constants can be set as preferred for branching");
    }
    // a kept assignment was decided under the preferences before
    dpll_->drop_kept_levels();
    int v = dpll_->find_var_of_term(t);
    if (v < 0) {
        dpll_->var_of_term(t, v);
        dpll_->set_var_flag(v, true);
    }
    dpll_->add_preferred_var(v);
}

void Environment::reorder_preferred_for_branching(Term *const *terms, std::size_t n)
{
    std::vector<int> vars(n);
    for (std::size_t i = 0; i < n; ++i) {
        vars[i] = dpll_->find_var_of_term(terms[i]);
    }
    // A term without a variable enters the list as a negative number; reorder_preferred_vars
    // judges the list, and its refusal becomes the error.
    if (!dpll_->reorder_preferred_vars(vars)) {
        throw error("a new order of the preferred variables lists the preferred variables, each once");
    }
}

void Environment::set_keep_model_trail(bool on)
{
    // The wish is stored as given, while the engine gets it only without an external solver,
    // interpolation, proofs or unsat cores; the two may therefore differ.
    keep_model_trail_ = on;
    dpll_->set_keep_model_trail(on && !external_ && !config_.interpolation && !config_.proof_generation &&
                                config_.unsat_core_generation == 0);
}

void Environment::set_branching_polarity(Term *t, lbool value)
{
    if (!tm_->is_constant_decl(t->decl) || t->get_type() != tm_->get_bool_type()) {
        throw error("only Boolean constants can be given a branching polarity");
    }
    // As with the preferred atoms, levels kept from an earlier search were decided under the old
    // polarity and have to go before it changes.
    dpll_->drop_kept_levels();
    int v = dpll_->find_var_of_term(t);
    if (v < 0) {
        dpll_->var_of_term(t, v);
        dpll_->set_var_flag(v, true);
    }
    dpll_->set_user_polarity(v, value);
}

SearchStats Environment::search_stats() const
{
    SearchStats s;
    s.dpll = dpll_->statistics();
    if (own_theory_) {
        s.theories = own_theory_->statistics();
    }
    return s;
}

StatPairs format_search_stats(const SearchStats &stats)
{
    StatPairs out;
    // The order must match dpll_statistics_names, since the loop below pairs names and values by
    // position; a new counter needs its place in both and a larger bound.
    const std::uint64_t values[10] = {stats.dpll.checks,
                                      stats.dpll.restarts,
                                      stats.dpll.decisions,
                                      stats.dpll.random_decisions,
                                      stats.dpll.propagations,
                                      stats.dpll.theory_propagations,
                                      stats.dpll.watched_clauses_visited,
                                      stats.dpll.binary_watched_clauses_visited,
                                      stats.dpll.conflicts,
                                      stats.dpll.theory_conflicts};
    for (int i = 0; i < 10; ++i) {
        out.emplace_back(std::string(":sat-") + dpll_statistics_names[i], std::to_string(values[i]));
    }
    for (const auto &[name, pairs] : stats.theories) {
        // A theory without a name is shown as "theory": its key "Num Cuts" becomes
        // ":theory-num-cuts".
        std::string prefix = ":" + (name.empty() ? std::string("theory") : name) + "-";
        for (const auto &[key, value] : pairs) {
            std::string k = key;
            for (char &c : k) {
                // tolower is undefined for negative values, which a plain char may hold, hence the
                // cast to unsigned char.
                c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            out.emplace_back(prefix + k, value);
        }
    }
    return out;
}

void print_stat_pairs(const StatPairs &pairs, std::ostream &out, const std::string &prefix)
{
    for (const auto &[k, v] : pairs) {
        out << prefix << k << ' ' << v << "\n";
    }
    out.flush();
}

Term *Environment::dpll_clause_to_term(const DpllClause *c)
{
    // False is the neutral start of a disjunction and so the result for an empty clause. Literals
    // whose variable has no term are left out, so the term may have fewer disjuncts than the
    // clause.
    Term *result = tm_->make_false();
    for (int l : *c) {
        Term *t = dpll_->var_term(lit_var(l));
        if (!t) {
            continue;
        }
        result = tm_->make_or(result, lit_sign(l) ? tm_->make_not(t) : t);
    }
    return result;
}

} // namespace qsol
