// Names for the Boolean arguments of uninterpreted functions.
#include "smt/theory/BoolArguments.h"

#include <string>

namespace qsol {

// Replaces non-constant Boolean arguments of function applications and array operations by named
// constants, and can put the arguments back. name_arguments first asks has_bool_parameters whether
// the signature admits such arguments, then rebuilds the formula bottom up and takes each constant
// from name_of. names_ maps an argument to its constant, while made_ and named_ hold the same
// pairs in creation order, which restore_arguments depends on. The tables outlive a call, so later
// formulas reuse the constants.
Term *BoolArgumentNamer::name_of(Term *argument)
{
    auto known = names_.find(argument);
    if (known != names_.end()) {
        return known->second;
    }
    Type *b = tm_.get_bool_type();
    std::string base = std::string(".boolarg_").append(std::to_string(argument->get_id())).append("_");
    std::string name = base;
    Term *k = nullptr;
    // a name taken by a declaration of the user or of another argument is
    // skipped
    for (unsigned n = 1; !k; ++n) {
        // For an argument with id 7 the names tried are .boolarg_7_, then .boolarg_7_1,
        // .boolarg_7_2 and so on until one is free.
        if (!tm_.get_signature().find_symbol(name.c_str())) {
            k = tm_.make_constant(tm_.make_symbol(name, b));
        } else {
            name = std::string(base).append(std::to_string(n));
        }
    }
    names_[argument] = k;
    made_.push_back(k);
    named_.push_back(argument);
    return k;
}

Term *BoolArgumentNamer::restore_arguments(Term *t)
{
    if (made_.empty()) {
        return t;
    }
    // each argument in terms of the symbols as given: the names it holds
    // were made before it
    TermList from, to;
    for (std::size_t i = 0; i < made_.size(); ++i) {
        // Only names made earlier are in from here, so each entry of to is already free of names.
        // If a or b became k1 and then g(k1) became k2, to holds a or b and g(a or b), and one
        // substitution is enough at the end.
        to.push_back(from.empty() ? named_[i] : tm_.substitute_one(named_[i], from, to));
        from.push_back(made_[i]);
    }
    return tm_.substitute_one(t, from, to);
}

bool BoolArgumentNamer::has_bool_parameters()
{
    if (bool_parameters_) {
        return true;
    }
    const Signature &sig = tm_.get_signature();
    Type *b = tm_.get_bool_type();
    auto bool_array = [&](Type *t) {
        Type *index = nullptr, *element = nullptr;
        return tm_.is_array_type(t, &index, &element) && (index == b || element == b);
    };
    auto look_at = [&](Decl *d) {
        if (bool_parameters_) {
            return;
        }
        // arrays over Booleans take and give Boolean arguments
        for (Type *t : d->type->components) {
            bool_parameters_ = bool_parameters_ || bool_array(t);
        }
        bool_parameters_ = bool_parameters_ || bool_array(d->type);
        if (bool_parameters_ || !tm_.is_uf_decl(d)) {
            return;
        }
        // a function type lists a head, the parameters, then the result
        const std::vector<Type *> &parts = d->type->components;
        // With the components head, Bool, U, Bool only positions 1 and 2 are looked at, so a
        // Boolean result alone does not count.
        for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
            if (parts[i] == b) {
                bool_parameters_ = true;
                return;
            }
        }
    };
    const std::vector<Decl *> &entered = sig.entered();
    if (sig.deletions() != seen_deletions_) {
        // declarations went: all those left are looked at again
        seen_deletions_ = sig.deletions();
        sig.for_each(look_at);
    } else {
        // only those that entered since, and are still there
        for (std::size_t i = seen_entered_; i < entered.size() && !bool_parameters_; ++i) {
            Decl *d = entered[i];
            if (sig.find_symbol(d->name) == d) {
                look_at(d);
            }
        }
    }
    // The loop above stops early only once bool_parameters_ is true, and then this position is not
    // read again.
    seen_entered_ = entered.size();
    return bool_parameters_;
}

Term *BoolArgumentNamer::name_arguments(Term *formula, std::vector<Term *> &defs)
{
    if (!has_bool_parameters()) {
        return formula;
    }
    Type *b = tm_.get_bool_type();
    Term *tt = tm_.make_true(), *ff = tm_.make_false();
    TermMap done;
    TermSet defined;
    std::vector<std::pair<Term *, bool>> stack{{formula, false}};
    TermList args;
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        if (done.contains(t)) {
            stack.pop_back();
            continue;
        }
        // A term is visited twice: first to push its arguments, then, with all of them in done, to
        // be rebuilt. A shared term can be stacked more than once; the check on done drops the
        // extra entries.
        if (!expanded) {
            stack.back().second = true;
            for (Term *a : *t) {
                if (!done.contains(a)) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        stack.pop_back();
        Decl *d = t->get_decl();
        const bool user = t->get_arity() > 0 && (tm_.is_uf_decl(d) || tm_.is_array_read_decl(d) ||
                                                 tm_.is_array_write_decl(d) || tm_.is_array_const_decl(d));
        bool changed = false;
        args.clear();
        for (Term *a : *t) {
            Term *r = done.find(a)->second;
            if (user && r->get_type() == b && r != tt && r != ff) {
                Term *k = name_of(r);
                // defined lives for one call, so a constant known from an earlier call still gets
                // its definition into this defs. As r is already rewritten, it may mention inner
                // names, whose definitions were appended before.
                if (defined.insert_unique(k).second) {
                    defs.push_back(tm_.make_iff(k, r));
                }
                r = k;
            }
            changed = changed || r != a;
            args.push_back(r);
        }
        done[t] = changed ? tm_.make_term(d, args) : t;
    }
    return done.find(formula)->second;
}

} // namespace qsol
