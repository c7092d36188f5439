// The term normaliser: rule lookup by tag (and operand-type class for
// equalities), one cached local step, and full bottom-up normalisation with
// explicit stacks.
#include "smt/terms/TermNormalizer.h"

namespace qsol {

TermNormalizer::norm_fun::~norm_fun() = default;
TermNormalizer::global_norm_fun::~global_norm_fun() = default;

TermNormalizer::TermNormalizer(TermManager &tm) : tm_(tm), log_(new LogStream()) {}

TermNormalizer::~TermNormalizer()
{
    // owns_log_ holds until set_logger puts in a stream that belongs to the caller.
    if (owns_log_) {
        delete log_;
    }
    // local_ holds each local rule, and eq_rules_ repeats the equality rules as the same pointers,
    // so deletion goes through local_ alone. Deleting through both would free them twice.
    for (auto &e : local_) {
        for (norm_fun *r : e.second) {
            delete r;
        }
    }
    for (global_norm_fun *r : global_) {
        delete r;
    }
}

void TermNormalizer::set_logger(LogStream *log)
{
    if (owns_log_) {
        delete log_;
    }
    log_ = log;
    owns_log_ = false;
}

void TermNormalizer::add_norm_fun(norm_fun *rule)
{
    local_[rule->tag()].push_back(rule);
    if (rule->tag() == EQ) {
        eq_rules_[rule->type_class()].push_back(rule);
    }
}

void TermNormalizer::add_global_norm_fun(global_norm_fun *rule) { global_.push_back(rule); }

LogStream &TermNormalizer::log(int level)
{
    log_->set_section("NORM").set_level(level);
    *log_ << "TermNormalizer - ";
    return *log_;
}

unsigned TermNormalizer::type_class_of(const Type *t) const
{
    if (t == tm_.get_real_type() || t == tm_.get_int_type()) {
        return 1;
    }
    if (!t->is_simple() && t->components.size() == 2 &&
        (t->components[0] == tm_.get_bv_type_constructor() || t->components[0] == tm_.get_fp_type_constructor())) {
        return 2;
    }
    if (!t->is_simple() && t->components.size() == 3 && t->components[0] == tm_.get_array_type_constructor()) {
        return 3;
    }
    return 0;
}

Term *TermNormalizer::apply_local(Term *t)
{
    if (t->decl->arity == 0) {
        return t;
    }
    SymbolTag tag = tm_.get_decl_tag(t->decl);
    const std::vector<norm_fun *> *rules = nullptr;
    // Equalities look only under the class of their first operand's type, with no fallback: an EQ
    // rule left at class 0 is not tried on an Int equality, whose class is 1.
    if (tag == EQ) {
        auto it = eq_rules_.find(type_class_of(t->args[0]->get_type()));
        if (it != eq_rules_.end()) {
            rules = &it->second;
        }
    } else {
        auto it = local_.find(tag);
        if (it != local_.end()) {
            rules = &it->second;
        }
    }
    if (!rules) {
        return t;
    }
    // The first rule that yields a different term wins, so registration order matters. A rule that
    // reports success but hands back t itself or null counts as not applied.
    for (norm_fun *rule : *rules) {
        Term *r = nullptr;
        if (rule->apply(tm_, t, r) && r && r != t) {
            LogStream &l = log(3);
            if (l.admitted()) {
                l << "normalizing with " << rule->name() << "\n";
                l.write_term(tm_, t) << " ===> ";
                l.write_term(tm_, r);
            }
            l.endl();
            return r;
        }
    }
    return t;
}

// Follows cached rewrites to the end of their chain: with a -> b, b -> c and c -> c it returns c.
// A longer cycle would never end, so rules must not undo each other.
Term *TermNormalizer::find(Term *t) const
{
    for (;;) {
        auto it = cache_.find(t);
        if (it == cache_.end() || it->second == t) {
            return t;
        }
        t = it->second;
    }
}

Term *TermNormalizer::normalize_step(Term *t)
{
    if (cache_.contains(t)) {
        return find(t);
    }
    Term *r = apply_local(t);
    if (r != t) {
        cache_[t] = r;
    }
    return r;
}

Term *TermNormalizer::normalize(Term *t)
{
    log(4) << "normalizing ...";
    log_->end_message();
    // Each global rule sees the result of the one before.
    for (global_norm_fun *rule : global_) {
        Term *out = nullptr;
        if (rule->apply(tm_, t, out) && out) {
            t = out;
        }
    }
    stack_.clear();
    stack_.push_back(t);
    while (!stack_.empty()) {
        Term *u = stack_.back();
        // A shared subterm can be on the stack more than once; later copies are dropped here.
        if (cache_.contains(u)) {
            stack_.pop_back();
            continue;
        }
        bool pushed = false;
        for (unsigned i = 0; i < u->decl->arity; ++i) {
            if (!cache_.contains(u->args[i])) {
                stack_.push_back(u->args[i]);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack_.pop_back();
        args_.clear();
        bool changed = false;
        for (unsigned i = 0; i < u->decl->arity; ++i) {
            Term *a = find(u->args[i]);
            changed = changed || a != u->args[i];
            args_.push_back(a);
        }
        Term *u2 = changed ? tm_.make_term(u->decl, args_) : u;
        Term *r = apply_local(u2);
        // An entry of u to itself marks a finished term. A different result is pushed and handled
        // before the parent comes up again: if f(a) becomes f(b) and no rule fits, f(b) is visited
        // next and gets its own entry.
        cache_[u] = r;
        if (r != u) {
            stack_.push_back(r);
        }
    }
    log(4) << "done normalizing";
    log_->end_message();
    return find(t);
}

} // namespace qsol
