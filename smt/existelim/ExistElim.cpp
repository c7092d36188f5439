/*
 * Eliminates existentially quantified variables from a formula by projecting the cubes of its
 * models and joining the projections. existelim_eliminate() refuses products it cannot treat,
 * optionally propagates, names if-then-else terms, adds the equality split axioms and then hands
 * the formula to one of two projectors. For algorithm 0 the engine calls ExistElimCallback, which
 * projects a cube, ORs it into the result and supplies a clause that blocks it. The integer check,
 * available for both algorithms, stops an enumeration by returning false from the hook, so the
 * reason has to be read from the hook after all_sat() ends.
 */
#include "smt/existelim/ExistElim.h"
#include "smt/env/Environment.h"
#include "smt/existelim/IntegerShadow.h"
#include "smt/existelim/ItpReducer.h"
#include "smt/existelim/LinCombProjector.h"
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/terms/TermPrinter.h"
#include "smt/theory/InterfaceEq.h"

#include <fstream>
#include <functional>
#include <unordered_map>

namespace qsol {

namespace existelim {

// The result starts as false, the neutral element of or, so an enumeration without models yields
// false.
ExistElimCallback::ExistElimCallback(TermManager &tm, LogStream &log, Projection &projection,
                                     BoolSimplifier *simplifier, int model_limit)
    : tm_(tm), log_(log), result_(tm.make_false()), projection_(projection), simplifier_(simplifier),
      model_limit_(model_limit)
{
}

ExistElimCallback::~ExistElimCallback() = default;

Term *inexact_in_cube(TermManager &tm, const std::vector<TaggedTerm> &model,
                      const std::unordered_set<Term *> &eliminated)
{
    std::vector<ic3::ShadowLiteral> literals;
    literals.reserve(model.size());
    for (TaggedTerm t : model) {
        literals.emplace_back(untag_term(t), term_tag(t));
    }
    const std::vector<Term *> offending = ic3::inexact_integer_variables(tm, literals, eliminated);
    return offending.empty() ? nullptr : offending.front();
}

bool ExistElimCallback::model_found(const std::vector<TaggedTerm> &model)
{
    // Checked before the model is counted or projected, so the refused cube leaves no trace in the
    // result or the pending clauses.
    if (exact_over_ != nullptr) {
        inexact_ = inexact_in_cube(tm_, model, *exact_over_);
        if (inexact_ != nullptr) {
            return false;
        }
    }
    ++model_count_;
    log_.set_section("EXISTELIM").set_level(4) << "; projecting model: " << model_count_ << "...";
    log_.endl();
    std::vector<LiteralWord> words;
    words.reserve(model.size());
    for (TaggedTerm t : model) {
        words.push_back(reinterpret_cast<LiteralWord>(t));
    }
    pending_.emplace_back();
    std::vector<LiteralWord> &clause = pending_.back();
    projection_.project(words, clause);
    Term *cube = tm_.make_true();
    for (LiteralWord &w : clause) {
        Term *atom = reinterpret_cast<Term *>(w & ~static_cast<LiteralWord>(1));
        cube = tm_.make_and(cube, (w & 1u) ? tm_.make_not(atom) : atom);
        // The literal has joined the cube with its own sign; flipping it turns the stored list
        // into the negated cube. A projection (x <= 3 and not b) blocks with (not x <= 3 or b),
        // which also excludes further models inside the same projection.
        w ^= 1u;
    }
    result_ = tm_.make_or(result_, cube);
    if (simplifier_) {
        result_ = simplifier_->simplify(result_);
    }
    // With a limit of 2 the second model ends the enumeration. The stop counts as incomplete
    // unless the result is already true, which covers every model; no test is made whether more
    // models exist.
    if (model_limit_ > 0 && model_count_ == model_limit_) {
        stopped_at_limit_ = result_ != tm_.make_true();
        return false;
    }
    // Once the result is the constant true, no further model can add to it.
    return result_ != tm_.make_true();
}

void ExistElimCallback::get_new_clause(std::vector<TaggedTerm> &clause)
{
    clause.clear();
    // Clauses leave in the order the models came. The caller must have checked has_new_clause(),
    // as front() on an empty deque is undefined.
    for (LiteralWord w : pending_.front()) {
        clause.push_back(reinterpret_cast<TaggedTerm>(w));
    }
    pending_.pop_front();
}

void ExistElimCallback::dump_model(const std::vector<TaggedTerm> &model, Term *projected)
{
    // model_found() has already counted the model, so the first one goes to proj_model_0.txt; call
    // this after it.
    std::ofstream out("proj_model_" + std::to_string(model_count_ - 1) + ".txt");
    SmtLib2TermPrinter printer(tm_, nullptr, "", "", false, nullptr);
    out << ";; original model\n(and\n";
    for (TaggedTerm t : model) {
        Term *atom = untag_term(t);
        printer.print_term(out, term_tag(t) ? tm_.make_not(atom) : atom, false);
        out << "\n";
    }
    out << ")\n\n;; projection\n";
    printer.print_term(out, projected, true);
    out << "\n";
}

namespace {

// Whether a product of two non-numeral factors mentions a variable to
// eliminate: the projections work on linear terms only, and would keep such
// a product, variable and all, in their result.
bool nonlinear_in(TermManager &tm, Term *formula, const std::vector<Term *> &variables)
{
    TermSet vars;
    for (Term *v : variables) {
        vars.insert(v);
    }
    std::unordered_map<Term *, bool> mentions;
    std::function<bool(Term *)> mentions_var = [&](Term *t) {
        auto found = mentions.find(t);
        if (found != mentions.end()) {
            return found->second;
        }
        bool result = vars.find(t) != vars.end();
        for (Term *a : *t) {
            result = mentions_var(a) || result;
        }
        mentions[t] = result;
        return result;
    };
    // A factor without symbols is a number, however it is written.
    std::unordered_map<Term *, bool> ground;
    std::function<bool(Term *)> is_ground = [&](Term *t) {
        auto found = ground.find(t);
        if (found != ground.end()) {
            return found->second;
        }
        bool result = !is_user_constant(tm, t);
        for (Term *a : *t) {
            result = is_ground(a) && result;
        }
        ground[t] = result;
        return result;
    };
    TermSet seen;
    std::vector<Term *> stack{formula};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).inserted) {
            continue;
        }
        const bool product = t->decl == tm.get_times_decl(false) || t->decl == tm.get_times_decl(true);
        // With x to eliminate, x * (y + 1) is refused, while (2 + 3) * x passes because its first
        // factor is ground, and y * z passes because it does not mention x.
        if (product && t->get_arity() == 2 && !is_ground(t->get_arg(0)) && !is_ground(t->get_arg(1)) &&
            mentions_var(t)) {
            return true;
        }
        stack.insert(stack.end(), t->begin(), t->end());
    }
    return false;
}

// The models of a formula, each checked for an integer-exact projection
// and blocked; stops at the first inexact one.
class ExactnessHook : public AllSatModelFoundHook {
public:
    ExactnessHook(TermManager &tm, const std::unordered_set<Term *> &eliminated) : tm_(tm), eliminated_(eliminated)
    {
    }
    bool model_found(const std::vector<TaggedTerm> &model) override
    {
        inexact_ = inexact_in_cube(tm_, model, eliminated_);
        if (inexact_ != nullptr) {
            return false;
        }
        blocking_.clear();
        for (TaggedTerm t : model) {
            // The model (a, not b) gives the clause (not a or b). It blocks the cube itself rather
            // than its projection, since each cube needs its own check.
            blocking_.push_back(tag_term(untag_term(t), !term_tag(t)));
        }
        pending_ = true;
        return true;
    }
    bool has_new_clause() override { return pending_; }
    void get_new_clause(std::vector<TaggedTerm> &clause) override
    {
        clause = blocking_;
        pending_ = false;
    }
    Term *inexact() const { return inexact_; }

private:
    TermManager &tm_;
    const std::unordered_set<Term *> &eliminated_;
    std::vector<TaggedTerm> blocking_;
    bool pending_ = false;
    Term *inexact_ = nullptr;
};

// The integer variables among those to eliminate.
std::unordered_set<Term *> integer_variables(TermManager &tm, const std::vector<Term *> &variables)
{
    std::unordered_set<Term *> result;
    for (Term *v : variables) {
        if (v->get_type() == tm.get_int_type()) {
            result.insert(v);
        }
    }
    return result;
}

[[noreturn]] void refuse_inexact(Term *var)
{
    throw Exception(std::string("over the integers the elimination of ").append(var->get_decl()->name).append(" is not exact"));
}

} // namespace

Term *define_term_ites(TermManager &tm, Term *formula, std::vector<Term *> &variables)
{
    TermSet vars;
    for (Term *v : variables) {
        vars.insert(v);
    }
    std::unordered_map<Term *, std::pair<Term *, bool>> done; // rebuilt term, mentions a variable
    std::vector<Term *> definitions;
    std::vector<std::pair<Term *, bool>> stack{{formula, false}};
    while (!stack.empty()) {
        auto [t, children_done] = stack.back();
        stack.pop_back();
        // A shared term can wait on the stack several times; finishing it twice would give one
        // if-then-else two fresh constants.
        if (done.count(t)) {
            continue;
        }
        if (!children_done) {
            // The term goes back under its arguments, so they are finished first and done.at()
            // below finds each of them.
            stack.emplace_back(t, true);
            for (Term *a : *t) {
                stack.emplace_back(a, false);
            }
            continue;
        }
        bool mentions = vars.find(t) != vars.end();
        bool changed = false;
        TermList args;
        for (Term *a : *t) {
            const auto &[rebuilt, m] = done.at(a);
            mentions = mentions || m;
            changed = changed || rebuilt != a;
            args.push_back(rebuilt);
        }
        Term *r = changed ? tm.make_term(t->get_decl(), args) : t;
        // The arguments are already rebuilt, so an inner if-then-else that was replaced appears in
        // these definitions as its own constant. Eliminating x, ite(c, x, 3) <= y becomes k <= y
        // with (not c or k = x) and (c or k = 3).
        if (mentions && tm.is_term_ite_decl(t->get_decl())) {
            Term *k = tm.make_constant(tm.make_fresh_symbol("existelim_ite", t->get_type()));
            definitions.push_back(tm.make_or(tm.make_not(args[0]), make_equal_with_hook(tm, k, args[1])));
            definitions.push_back(tm.make_or(args[0], make_equal_with_hook(tm, k, args[2])));
            variables.push_back(k);
            r = k;
        }
        // The flag stays true for a replaced term though k is not in vars, so an enclosing
        // if-then-else is named as well.
        done[t] = {r, mentions};
    }
    Term *result = done.at(formula).first;
    for (Term *d : definitions) {
        result = tm.make_and(result, d);
    }
    return result;
}

} // namespace existelim

Term *existelim_eliminate(TermManager &tm, LogStream &log, Term *formula, const std::vector<Term *> &given,
                          int algorithm, const existelim::ExistElimOptions &options, bool *complete)
{
    using namespace existelim;
    if (complete) {
        *complete = true;
    }
    if (algorithm != 0 && algorithm != 1) {
        throw Exception("unknown algorithm!");
    }
    // A copy, because define_term_ites() appends its fresh constants to the list.
    std::vector<Term *> variables = given;
    if (nonlinear_in(tm, formula, variables)) {
        throw Exception("existential elimination: a non-linear term depends on a variable to eliminate");
    }
    Configuration config;
    config.theory.la.split_rat_eq = true;
    config.preprocessor.toplevel_propagation = false;
    config.theory.euf.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.bv.enabled = false;
    config.theory.fp.enabled = false;
    config.dpll.engine_switch_a = false;
    if (options.allsat_minimize_model) {
        config.dpll.allsat_minimize_model = true;
    }
    Environment env(config, &tm);
    AigBoolSimplifier aig(tm);
    BoolSimplifier *simplifier = options.bool_simplification ? &aig : nullptr;

    if (options.toplevel_propagation) {
        TermSet constants;
        ConstantCollector collect(tm, constants);
        TermWalker<ConstantCollector>(collect).walk(formula, false);
        // Leaves only the variables to eliminate unfrozen. A kept constant that propagation solved
        // away would be lost from the result together with its constraint.
        for (Term *v : variables) {
            constants.erase(v);
        }
        ToplevelPropagator propagator(&tm, nullptr, false);
        register_default_checkers(propagator);
        for (const auto &entry : constants) {
            propagator.freeze(entry.first);
        }
        formula = propagator.propagate(formula, -1);
    }
    // Propagation may settle the formula: an enumeration of a formula
    // without atoms reports no model, which would read as false.
    if (formula == tm.make_true() || formula == tm.make_false()) {
        if (complete) {
            *complete = true;
        }
        return formula;
    }
    // Runs after propagation and before the steps below: the walk for split axioms then also
    // covers equalities in the definitions, and fresh constants of integer type enter the
    // exactness check.
    formula = define_term_ites(tm, formula, variables);
    EqualitySplitCollector splits(tm);
    TermWalker<EqualitySplitCollector>(splits).walk(formula, false);
    for (Term *axiom : splits.axioms()) {
        formula = tm.make_and(formula, axiom);
    }

    // Declared at this level because the hook and the callback keep a reference or pointer to it.
    // It is empty when the check is off.
    const std::unordered_set<Term *> integers =
        options.integer_exact ? integer_variables(tm, variables) : std::unordered_set<Term *>{};
    Term *result;
    if (algorithm == 1) {
        if (!integers.empty()) {
            // A separate environment: the clauses that block the checked cubes stay out of env,
            // which the projector uses next.
            Environment check(config, &tm);
            check.assert_formula(formula);
            ExactnessHook hook(tm, integers);
            try {
                check.all_sat(&hook, {});
            } catch (const DpllSolver::interrupted &) {
            }
            if (hook.inexact() != nullptr) {
                refuse_inexact(hook.inexact());
            }
        }
        LinCombProjector projector(env, log, formula, variables, simplifier);
        result = projector.run();
    } else {
        // The false argument makes the projection drop disequalities from each cube instead of
        // keeping them as literals.
        FMElim projection(tm, log, formula, variables, false, options.split_equalities);
        env.assert_formula(formula);
        ExistElimCallback callback(tm, log, projection, simplifier, options.model_limit);
        if (!integers.empty()) {
            callback.set_integer_exactness(&integers);
        }
        try {
            env.all_sat(&callback, {});
        } catch (const DpllSolver::interrupted &) {
        }
        // Tested before the result is read, since after this stop the result covers only the
        // models seen earlier.
        if (callback.inexact_variable() != nullptr) {
            refuse_inexact(callback.inexact_variable());
        }
        result = callback.get_result();
        if (complete) {
            *complete = !callback.stopped_at_limit();
        }
    }
    if (options.interpolation_reduction) {
        // Applies to the result of either algorithm, also to a partial one after the model limit.
        ItpReducer reducer(tm, log, simplifier);
        result = reducer.reduce(result);
    }
    return result;
}

} // namespace qsol
