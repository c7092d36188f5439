#pragma once
// An evaluation of formulas in an environment's model that does not go
// through the model store's own evaluation: user constants and applications
// of user functions to argument values take the values the environment
// answers for them, everything else is folded by the term manager from the
// values of its arguments.
#include "smt/env/Environment.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qsol::testing {

// The element of an array value (writes over a constant array) at an index
// value.
inline Term *array_value_at(TermManager &tm, Term *x, Term *i)
{
    while (tm.is_array_write_decl(x->get_decl()) && x->get_arg(1) != i) {
        x = x->get_arg(0);
    }
    return tm.is_array_write_decl(x->get_decl()) ? x->get_arg(2) : x->get_arg(0);
}

// Whether two array values are the same function: equal at every written
// index and, unless the writes cover a finite index sort, in their bases.
inline bool array_values_equal(TermManager &tm, Term *x, Term *y)
{
    std::vector<Term *> indices;
    for (Term *t : {x, y}) {
        for (; tm.is_array_write_decl(t->get_decl()); t = t->get_arg(0)) {
            if (std::find(indices.begin(), indices.end(), t->get_arg(1)) == indices.end()) {
                indices.push_back(t->get_arg(1));
            }
        }
    }
    auto same = [&](Term *u, Term *v) { return tm.is_array_type(u->get_type()) ? array_values_equal(tm, u, v) : u == v; };
    for (Term *i : indices) {
        if (!same(array_value_at(tm, x, i), array_value_at(tm, y, i))) {
            return false;
        }
    }
    Type *index = nullptr;
    tm.is_array_type(x->get_type(), &index);
    Number size;
    if (tm.get_type_cardinality(index, &size) && Number(static_cast<long>(indices.size())) == size) {
        return true;
    }
    auto base = [&](Term *t) {
        while (tm.is_array_write_decl(t->get_decl())) {
            t = t->get_arg(0);
        }
        return t->get_arg(0);
    };
    return same(base(x), base(y));
}

inline Term *value_in_model(Environment &env, Term *root)
{
    TermManager &tm = env.get_term_manager();
    TermMap values;
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    TermList args;
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        if (values.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (Term *a : *t) {
                stack.emplace_back(a, false);
            }
            continue;
        }
        stack.pop_back();
        Decl *d = t->get_decl();
        args.clear();
        for (Term *a : *t) {
            args.push_back(values.find(a)->second);
        }
        Term *v;
        if (tm.is_constant_decl(d)) {
            v = env.get_model_value(t);
        } else if (tm.is_uf_decl(d)) {
            v = env.get_model_value(tm.make_term(d, args));
        } else if (tm.is_term_ite_decl(d)) {
            v = args[0] == tm.make_true() ? args[1] : args[2];
        } else if (tm.is_array_read_decl(d) && tm.is_model_value(args[0], true) && tm.is_model_value(args[1], true)) {
            v = array_value_at(tm, args[0], args[1]);
        } else if (tm.is_equal_decl(d) && tm.is_array_type(args[0]->get_type()) &&
                   tm.is_model_value(args[0], true) && tm.is_model_value(args[1], true)) {
            v = array_values_equal(tm, args[0], args[1]) ? tm.make_true() : tm.make_false();
        } else if (tm.is_equal_decl(d) && tm.is_model_value(args[0], true) && tm.is_model_value(args[1], true)) {
            v = args[0] == args[1] ? tm.make_true() : tm.make_false();
        } else {
            v = tm.make_term(d, args);
        }
        values[t] = v;
    }
    return values.find(root)->second;
}

// The text of the first asserted formula that is not true in the model, or
// an empty text.
inline std::string first_false_assertion(Environment &env)
{
    for (Term *f : env.assertion_stack()) {
        if (f && value_in_model(env, f) != env.get_term_manager().make_true()) {
            return term_repr(f);
        }
    }
    return {};
}

} // namespace qsol::testing
