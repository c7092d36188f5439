// Building the model and evaluating terms in it (iterative post-order walk
// with a memo table, so deep formulas cost no recursion).
#include "smt/model/ModelStore.h"

#include <algorithm>

namespace qsol {

ModelStore::error::~error() = default;

ModelStore::ModelStore(TermManager *tm, RewriteTrail *trail, DpllSolver *dpll, TheoryManager *theory)
    : tm_(tm), trail_(trail), dpll_(dpll), theory_(theory)
{
    register_calculators();
}

void ModelStore::build_model()
{
    if (built_) {
        return;
    }
    if (logger_) {
        logger_->set_section("MODELSTORE").set_level(2) << "MODELSTORE - building model";
        logger_->endl();
    }
    // Eliminated terms take their replacement's value, newest step first.
    if (trail_) {
        const auto &steps = trail_->steps();
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (!*it || !(*it)->is_model_relevant()) {
                continue;
            }
            if ((*it)->is_inverse()) {
                replay_inverse_step(*it);
            } else {
                Term *v = eval((*it)->get_replacement());
                fixed_[(*it)->get_term()] = v;
                values_[(*it)->get_term()] = v;
            }
        }
    }
    // The applications the theories valued fix their functions first.
    if (theory_) {
        std::vector<Term *> applications;
        theory_->model_applications(applications);
        for (Term *a : applications) {
            eval(a);
        }
    }
    // The constants of the assertions, by increasing identifier.
    std::vector<Term *> constants;
    TermSet seen;
    std::vector<Term *> stack(assertions_.begin(), assertions_.end());
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).inserted) {
            continue;
        }
        if (t->get_arity() == 0 && tm_->is_constant_decl(t->decl)) {
            constants.push_back(t);
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
    std::sort(constants.begin(), constants.end(), [](Term *a, Term *b) { return a->id < b->id; });
    for (Term *c : constants) {
        if (termination_test_) {
            termination_test_->test();
        }
        assignments_.emplace_back(c, eval(c));
    }
    built_ = true;
}

Term *ModelStore::get_value(Term *t) { return eval(t); }

bool ModelStore::check_model()
{
    return std::all_of(assertions_.begin(), assertions_.end(), [this](Term *f) { return eval(f) == tm_->make_true(); });
}

Term *ModelStore::default_value(Type *type)
{
    unsigned width = 0;
    if (type == tm_->get_bool_type()) {
        return tm_->make_false();
    }
    if (type == tm_->get_int_type() || type == tm_->get_real_type()) {
        return tm_->make_number(Number(0L));
    }
    if (tm_->is_bv_type(type, &width)) {
        return tm_->make_bv_number(Number(0L), width);
    }
    if (type == tm_->get_fprounding_type()) {
        return tm_->make_round_nearest_even();
    }
    unsigned e = 0, s = 0;
    if (tm_->is_fp_type(type, &e, &s)) {
        return tm_->make_fp_number(Number(0L), e, s);
    }
    Type *index = nullptr, *element = nullptr;
    if (tm_->is_array_type(type, &index, &element)) {
        return tm_->make_array_const(type, default_value(element));
    }
    std::string name(1, '@');
    name.append(std::to_string(fresh_counter_++));
    Decl *d = tm_->make_symbol(name, type);
    return tm_->make_constant(d);
}

Term *ModelStore::value_of_atom(Term *t)
{
    int v = dpll_ ? dpll_->find_var_of_term(t) : -1;
    if (v >= 0) {
        lbool b = dpll_->model_value(v);
        if (!lbool_undef(b)) {
            return bool_term(b == l_True);
        }
    }
    return nullptr;
}

Term *ModelStore::eval(Term *root)
{
    auto hit = values_.find(root);
    if (hit != values_.end()) {
        return hit->second;
    }
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    std::vector<Term *> args;
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        if (values_.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (Term *a : *t) {
                if (!values_.contains(a)) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        stack.pop_back();
        args.clear();
        for (Term *a : *t) {
            args.push_back(values_.find(a)->second);
        }
        values_[t] = eval_node(t, args);
    }
    return values_.find(root)->second;
}

Term *ModelStore::eval_node(Term *t, const std::vector<Term *> &args)
{
    Decl *d = t->decl;
    Term *tt = tm_->make_true();
    if (d == tm_->get_true_decl() || d == tm_->get_false_decl()) {
        return t;
    }
    if (d == tm_->get_not_decl()) {
        return bool_term(args[0] != tt);
    }
    if (d == tm_->get_and_decl()) {
        return bool_term(std::all_of(args.begin(), args.end(), [tt](Term *a) { return a == tt; }));
    }
    if (d == tm_->get_or_decl()) {
        return bool_term(std::any_of(args.begin(), args.end(), [tt](Term *a) { return a == tt; }));
    }
    if (d == tm_->get_iff_decl()) {
        return bool_term(args[0] == args[1]);
    }
    if (tm_->term_is_number(d) || tm_->is_model_value(t, true)) {
        return t;
    }
    Type *type = t->get_type();
    // Booleans the engine decided keep the engine's value.
    if (type == tm_->get_bool_type()) {
        if (Term *v = value_of_atom(t)) {
            return v;
        }
    }
    if (theory_ && t->get_arity() == 0) {
        Term *v = theory_->model_value(t);
        if (v && v != t && tm_->is_model_value(v, true)) {
            return v;
        }
    }
    if (t->get_arity() == 0) {
        return default_value(type);
    }
    Term *ite_cond = nullptr;
    if (tm_->is_term_ite_decl(d)) {
        ite_cond = args[0];
        return ite_cond == tt ? args[1] : args[2];
    }
    if (tm_->is_equal_decl(d) && tm_->is_model_value(args[0], true) && tm_->is_model_value(args[1], true)) {
        return bool_term(args[0] == args[1]);
    }
    if (tm_->is_uf_decl(d)) {
        auto key = std::make_pair(d, args);
        auto it = function_values_.find(key);
        if (it != function_values_.end()) {
            return it->second;
        }
        Term *v = nullptr;
        if (theory_) {
            Term *tv = theory_->model_value(t);
            if (tv && tv != t && tm_->is_model_value(tv, true)) {
                v = tv;
            }
        }
        v = v ? v : default_value(type);
        function_values_[key] = v;
        return v;
    }
    // Interpreted operators over values fold through the simplifier.
    std::vector<Term *> a(args);
    Term *folded = tm_->make_term(d, a);
    if (tm_->is_model_value(folded, true)) {
        return folded;
    }
    if (theory_) {
        Term *tv = theory_->model_value(t);
        if (tv && tm_->is_model_value(tv, true)) {
            return tv;
        }
    }
    return default_value(type);
}

} // namespace qsol
