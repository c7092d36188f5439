#pragma once
// An evaluation of formulas in an environment's model that does not go
// through the model store's own evaluation: user constants and applications
// of user functions to argument values take the values the environment
// answers for them, everything else is folded by the term manager from the
// values of its arguments.
#include "smt/env/Environment.h"

#include <string>
#include <vector>

namespace qsol::testing {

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
            // a read of an array value: the write at the index, else the
            // constant array's element
            Term *x = args[0];
            while (tm.is_array_write_decl(x->get_decl()) && x->get_arg(1) != args[1]) {
                x = x->get_arg(0);
            }
            v = tm.is_array_write_decl(x->get_decl()) ? x->get_arg(2) : x->get_arg(0);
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
