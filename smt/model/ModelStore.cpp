// Building the model in the model e-graph, checking it against the
// assertions, answering value queries and listing the model.
#include "smt/model/ModelStore.h"

#include "smt/model/ModelRootSelector.h"
#include "smt/model/TermCollector.h"
#include "smt/preprocess/PolarityChecker.h"
#include "smt/terms/HookScope.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol {

ModelStore::error::~error() = default;

ModelStore::ModelStore(TermManager *tm, RewriteTrail *trail, FreeCoder *free_coder, DpllSolver *dpll,
                       TheoryManager *theory, PolarityChecker *polarity)
    : tm_(tm), trail_(trail), free_coder_(free_coder), dpll_(dpll), theory_(theory), polarity_(polarity),
      own_logger_(std::make_unique<LogStream>()), logger_(own_logger_.get()),
      egraph_(std::make_unique<euf::Solver>(*tm)), simplifier_(*tm)
{
    // The selector must be installed before terms are merged, since it decides each merge's
    // representative.
    root_selector_ = std::make_unique<ModelRootSelector>(tm_, egraph_.get());
    egraph_->set_root_selector(root_selector_.get());
    register_calculators();
}

ModelStore::~ModelStore()
{
    calculators_.clear();
    // Members are destroyed in reverse order of declaration, so the selector goes before the
    // e-graph; unhooking it keeps the e-graph from holding a dangling pointer.
    egraph_->set_root_selector(nullptr);
}

// A logger passed in replaces and frees the store's own, and it must outlive its use here because
// only the pointer is kept.
void ModelStore::set_logger(LogStream *l)
{
    if (!l) {
        // no logger given: the store's own, silent one
        own_logger_ = std::make_unique<LogStream>();
        logger_ = own_logger_.get();
        return;
    }
    own_logger_.reset();
    logger_ = l;
}

void ModelStore::log_terms(const char *text, Term *t, const char *between, Term *u)
{
    LogStream &log = logger(4);
    if (!log.admitted()) {
        return;
    }
    log << text;
    log.write_term(*tm_, t);
    if (u) {
        log << between;
        log.write_term(*tm_, u);
    }
    log.endl();
}

// Section and level are set on the shared stream itself, so they hold for whatever is written
// next; callers with costly output test admitted() before producing it.
LogStream &ModelStore::logger(int level)
{
    logger_->set_section("MODELSTORE").set_level(level);
    if (logger_->admitted()) {
        *logger_ << "MODELSTORE - ";
    }
    return *logger_;
}

bool ModelStore::is_bool_constant(Term *t) const
{
    return t->get_arity() == 0 && tm_->is_constant_decl(t->get_decl()) && t->get_type() == tm_->get_bool_type();
}

bool ModelStore::is_egraph_term(Term *t) const
{
    return !tm_->is_bool_connective_decl(t->get_decl()) && !is_bool_constant(t);
}

Term *ModelStore::representative(Term *t)
{
    if (!is_egraph_term(t)) {
        return t;
    }
    if (!egraph_->has_term(t)) {
        egraph_->add_term(t);
    }
    return egraph_->find(t);
}

void ModelStore::sort_by_id(std::vector<Term *> &terms) const
{
    std::sort(terms.begin(), terms.end(), [](Term *a, Term *b) { return a->get_id() < b->get_id(); });
}

void ModelStore::assert_in_egraph(Term *t, bool polarity)
{
    // An equality built under a folding hook may already be true or false; then there is nothing
    // to merge, and only its agreement with the polarity matters.
    if (t == tm_->make_true() || t == tm_->make_false()) {
        if ((t == tm_->make_true()) != polarity) {
            throw error("Invalid model");
        }
        return;
    }
    egraph_->add_atom(t);
    egraph_->assert_literal(euf::make_lit(t, !polarity));
    if (egraph_->in_conflict()) {
        throw error("Invalid model");
    }
}

// Tries the equality on a level of its own and backtracks, so the model keeps no trace of the
// assertion whichever way it turns out. An equality that folds to a constant is answered without
// touching the e-graph.
bool ModelStore::equality_conflicts(Term *a, Term *b)
{
    Term *e = make_equal_with_hook(*tm_, a, b);
    if (e == tm_->make_true() || e == tm_->make_false()) {
        return e == tm_->make_false();
    }
    unsigned level = egraph_->level();
    egraph_->new_level();
    egraph_->add_atom(e);
    egraph_->assert_literal(euf::make_lit(e, false));
    bool conflict = egraph_->in_conflict();
    egraph_->backtrack(level);
    return conflict;
}

// Only model_terms_ is cleared. theory_terms_ and atom_vars_ are appended to, which relies on
// build_model collecting once per store.
void ModelStore::collect_model_terms()
{
    model_terms_.clear();
    {
        TermCollector collect(*tm_, model_terms_,
                              theory_ ? TermCollector::Mode::Uninterpreted : TermCollector::Mode::Boolean, false);
        for (Term *f : assertions_) {
            collect.run(f);
        }
    }
    if (!dpll_) {
        return;
    }
    TermCollector theory_collect(*tm_, theory_terms_, TermCollector::Mode::NonBoolean, false);
    for (int v = 0; v < dpll_->num_vars(); ++v) {
        Term *t = dpll_->test_var_flag(v) ? dpll_->var_term(v) : nullptr;
        if (!t || t->get_type() != tm_->get_bool_type() || tm_->is_bool_connective_decl(t->get_decl())) {
            continue;
        }
        atom_vars_.push_back(v);
        if (theory_) {
            theory_collect.run(t);
        }
    }
}

void ModelStore::build_model()
{
    if (built_) {
        return;
    }
    // Set before the work starts, so a get_value reached during the build does not start another
    // one. If the build throws, the store remains marked as built but not complete.
    built_ = true;
    HookScope folding(*tm_, folding_hook());
    model_map_.clear();
    collect_model_terms();
    // the engine's truth values
    for (int v : atom_vars_) {
        lbool value = dpll_->model_value(v);
        if (lbool_undef(value)) {
            continue;
        }
        Term *t = dpll_->var_term(v);
        bool truth = value == l_True;
        Term *b = truth ? tm_->make_true() : tm_->make_false();
        // Boolean user constants are looked up in model_map_, so their truth value is recorded
        // there even when it is also asserted in the e-graph below.
        if (is_bool_constant(t)) {
            model_map_[t] = b;
        }
        log_terms("DPLL MODEL: ", t, " ", b);
        if (!theory_) {
            continue;
        }
        if (is_bool_constant(t) || !polarity_) {
            assert_in_egraph(t, truth);
            continue;
        }
        // an atom that occurs in one polarity only needs no value against it
        int polarity = polarity_->get_polarity(t);
        // An atom with polarity 2 is asserted only when true and one with polarity 1 only when
        // false; with any other polarity the engine's value is always asserted.
        if ((polarity == 2 && !truth) || (polarity == 1 && truth)) {
            continue;
        }
        assert_in_egraph(t, truth);
    }
    // the theories' values
    if (theory_) {
        for (Term *t : theory_terms_) {
            Term *u = theory_->model_value(t);
            // With no value from the theory, the term only needs to be present in the e-graph; its
            // class is given a value in the last pass.
            if (!u || u == t) {
                if (!egraph_->has_term(t)) {
                    log_terms("Unassigned: ", t);
                    egraph_->add_term(t);
                }
                continue;
            }
            Term *e = make_equal_with_hook(*tm_, t, u);
            log_terms("THEORY MODEL: ", e);
            assert_in_egraph(e, true);
        }
    }
    // every class takes the value of its representative's evaluation
    std::vector<Term *> reps;
    egraph_->class_representatives(reps);
    // Without a fixed order, the order in which the e-graph lists its classes would decide which
    // class gets which fresh value.
    sort_by_id(reps);
    for (Term *r : reps) {
        normalize(r);
    }
    // One counter runs through replay, completion and the final pass, so fresh values continue
    // from those already handed out instead of starting over.
    int counter = 0;
    // Replay needs the engine's and theories' values in place, because each replacement is
    // evaluated in the model built so far.
    replay_trail(counter);
    sort_by_id(model_terms_);
    for (Term *t : model_terms_) {
        Term *v = normalize(t);
        if (is_egraph_term(t) && !egraph_->has_term(t)) {
            egraph_->add_term(t);
        }
        if (is_bool_constant(t) && !model_map_.contains(t) && !is_model_value(v)) {
            model_map_[t] = complete_value(v, &counter);
        }
    }
    // classes without a value get fresh ones, one each
    reps.clear();
    // The classes are listed again because replay and completion may have added terms or merged
    // classes since the first listing.
    egraph_->class_representatives(reps);
    sort_by_id(reps);
    for (Term *r : reps) {
        Term *v = normalize(r);
        if (!is_model_value(v)) {
            // The value goes to v, the term that r evaluates to, so everything else that evaluates
            // to v shares it.
            counter = assign_value(v, counter, true);
        }
    }
    complete_ = true;
}

// A replacement may mention terms eliminated by later steps, hence the reverse order. If x was
// replaced by y + 1 and then y by 2, going backwards fixes y to 2 first, and x then evaluates to
// 3.
void ModelStore::replay_trail(int &counter)
{
    if (!trail_) {
        return;
    }
    struct Step {
        Term *term, *replacement;
        bool inverse;
    };
    std::vector<Step> steps;
    for (RewriteStep *s : trail_->steps()) {
        if (s && s->is_model_relevant()) {
            steps.push_back({s->get_term(), s->get_replacement(), s->is_inverse()});
        }
    }
    Type *boolean = tm_->get_bool_type();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        Term *x = it->term, *r = it->replacement;
        if (!theory_ && x->get_type() != boolean) {
            continue;
        }
        if (it->inverse) {
            replay_inverse_step(x, r);
            continue;
        }
        log_terms("Working reversing top: ", x, " <== ", r);
        Term *p = normalize(r);
        // A Boolean constant is no e-graph term, so its value is completed if necessary and stored
        // in the map alone.
        if (x->get_type() == boolean && is_bool_constant(x)) {
            if (!is_model_value(p)) {
                p = complete_value(p, &counter);
            }
            model_map_[x] = p;
        } else if (x->get_type() == boolean) {
            if (!theory_) {
                continue;
            }
            log_terms("REWRITE: ", x, " --> ", p);
            // The atom is put into the e-graph even when its replacement has no truth value yet,
            // so that the final pass over the classes can still give it one.
            representative(x);
            if (p == tm_->make_true() || p == tm_->make_false()) {
                assert_in_egraph(x, p == tm_->make_true());
            }
        } else {
            if (!is_model_value(p)) {
                p = complete_value(p, &counter);
            }
            Term *e = make_equal_with_hook(*tm_, x, p);
            log_terms("REWRITE: ", e);
            assert_in_egraph(e, true);
        }
    }
}

// Evaluates against the store as it stands and does not build it, so build_model has to come
// first. Conjunctions are split on a stack, so a failure is reported for a single conjunct. A
// conjunct that evaluates to anything but the constant true, even an undetermined term, fails the
// check.
bool ModelStore::check_model()
{
    HookScope folding(*tm_, folding_hook());
    Term *tt = tm_->make_true();
    for (Term *f : assertions_) {
        std::vector<Term *> stack{f};
        while (!stack.empty()) {
            Term *s = stack.back();
            stack.pop_back();
            if (tm_->get_decl_tag(s->get_decl()) == AND) {
                stack.insert(stack.end(), s->begin(), s->end());
                continue;
            }
            Term *v = normalize(s);
            if (v != tt) {
                if (LogStream &log = logger(2); log.admitted()) {
                    log << "Not satsfied: " << term_repr(v);
                    log.endl();
                }
                return false;
            }
        }
    }
    return true;
}

Term *ModelStore::get_value(Term *t)
{
    HookScope folding(*tm_, &simplifier_);
    // a store queried before it was built builds first, as its owner would
    build_model();
    // The recorded value is consulted before any evaluation, which is what keeps repeated answers
    // for a term the same.
    auto hit = model_map_.find(t);
    if (hit != model_map_.end()) {
        return hit->second;
    }
    Term *v = normalize(t);
    if (!is_model_value(v)) {
        Term *completed = complete_value(v);
        if (is_model_value(completed)) {
            v = completed;
        } else {
            Term *a = abstract_value(completed);
            // Asserting the equality makes later evaluations of terms in the same class agree with
            // the value returned here. If it already folds to true there is nothing to add.
            Term *e = make_equal_with_hook(*tm_, a, completed);
            if (e != tm_->make_true()) {
                assert_in_egraph(e, true);
            }
            v = a;
        }
    }
    model_map_[t] = v;
    return v;
}

// Does no completion, so asking does not fix a value for a term the model leaves open.
Term *ModelStore::known_value(Term *t)
{
    Term *v = normalize(t);
    return is_model_value(v) ? v : nullptr;
}

// For a Boolean t, value must be the constant true or false, since anything other than true is
// asserted as false. Other types are fixed by an equality, which throws when it contradicts the
// model.
void ModelStore::assign_value(Term *t, Term *value)
{
    if (t->get_type() == tm_->get_bool_type()) {
        model_map_[t] = value;
        if (is_bool_constant(t)) {
            return;
        }
        assert_in_egraph(t, value == tm_->make_true());
        return;
    }
    assert_in_egraph(make_equal_with_hook(*tm_, t, value), true);
}

void ModelStore::prepare_iteration()
{
    // begin and end both come through here; the second call finds the list filled and leaves it
    // alone, so both iterators refer to the same vector.
    if (!iteration_terms_.empty()) {
        return;
    }
    build_model();
    iterating_ = true;
    ScopeExit iterating([this] { iterating_ = false; });
    std::vector<Term *> args;
    for (Term *t : model_terms_) {
        if (t->get_arity() == 0) {
            iteration_terms_.push_back(t);
            continue;
        }
        args.clear();
        for (Term *a : *t) {
            // Rebuilding an application over its arguments' values makes equal points coincide: if
            // a and b are both 1, f(a) and f(b) both become f(1).
            args.push_back(get_value(a));
        }
        HookScope folding(*tm_, &simplifier_);
        iteration_terms_.push_back(tm_->make_term(t->get_decl(), args));
    }
    std::sort(iteration_terms_.begin(), iteration_terms_.end(), [](Term *a, Term *b) {
        return a->get_decl()->get_id() != b->get_decl()->get_id() ? a->get_decl()->get_id() < b->get_decl()->get_id()
                                                                  : a->get_id() < b->get_id();
    });
    // std::unique drops only neighbouring duplicates, so it depends on the sort above having
    // brought equal terms together.
    iteration_terms_.erase(std::unique(iteration_terms_.begin(), iteration_terms_.end()), iteration_terms_.end());
    iteration_values_.clear();
    for (Term *t : iteration_terms_) {
        iteration_values_.emplace_back(t, get_value(t));
    }
}

ModelStore::iterator ModelStore::begin()
{
    prepare_iteration();
    return iteration_values_.begin();
}

ModelStore::iterator ModelStore::end()
{
    prepare_iteration();
    return iteration_values_.end();
}

} // namespace qsol
