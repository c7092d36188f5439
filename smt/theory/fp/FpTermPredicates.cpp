// Term predicates and evaluation of the floating-point solvers.
#include "smt/theory/fp/FpTermPredicates.h"

#include "smt/terms/HookScope.h"

#include <unordered_set>
#include <vector>

namespace qsol::fp {

// Sorts terms by declaration tag and sort, and computes the constant a float or rounding-mode term
// takes. Model evaluation tries the term's own word through constant_of_word first, then rebuilds
// the term from its operands in evaluate_fp_term, which asks a callback for values and gives up at
// a leaf that has none. Null means "no value" and is passed up to the caller. Terms are compared
// by pointer, and the tables used in a walk are local to one call.
bool is_rounding_mode_constant(TermManager &tm, Term *t) { return tm.rounding_code(t->get_decl()) >= 0; }

bool is_fp_atom(TermManager &tm, Term *t)
{
    switch (tm.get_decl_tag(t->get_decl())) {
    // Equality serves every sort, so the sort of the first argument decides; the other tags need
    // no such test.
    case EQ: {
        Type *a = t->get_arg(0)->get_type();
        return tm.is_fp_type(a) || a == tm.get_fprounding_type();
    }
    case FP_EQ:
    case FP_LT:
    case FP_LE:
    case FP_ISNAN:
    case FP_ISINF:
    case FP_ISZERO:
    case FP_ISSUBNORMAL:
        return true;
    default:
        return false;
    }
}

// An equality is alien as soon as one side is: the left side is checked by recursion, the right by
// going round the loop. Any other term is judged by its own tag and sort, without looking at its
// arguments.
bool is_fp_alien_term(TermManager &tm, Term *t)
{
    while (true) {
        SymbolTag tag = tm.get_decl_tag(t->get_decl());
        if (tag == EQ) {
            if (is_fp_alien_term(tm, t->get_arg(0))) {
                return true;
            }
            t = t->get_arg(1);
            continue;
        }
        switch (tag) {
        case FP_EQ:
        case FP_LT:
        case FP_LE:
        case FP_NEG:
        case FP_ADD:
        case FP_SUB:
        case FP_MUL:
        case FP_DIV:
        case FP_CAST:
        case FP_FROM_SBV:
        case FP_FROM_UBV:
        case FP_ISNAN:
        case FP_ISINF:
        case FP_ISZERO:
        case FP_ISSUBNORMAL:
        case FP_FROM_IEEEBV:
            return false;
        default:
            break;
        }
        Type *type = t->get_type();
        Decl *d = t->get_decl();
        // No float operation is left here. A float-sorted constant, ite or numeral belongs to the
        // theory, while an array read or function application of that sort is alien.
        if (tm.is_fp_type(type) || type == tm.get_fprounding_type()) {
            if (tm.is_constant_decl(d) || tm.is_term_ite_decl(d) || tm.term_is_number(d) ||
                is_rounding_mode_constant(tm, t)) {
                return false;
            }
            // Rounding modes are more lenient: any term without arguments is accepted, whatever
            // its declaration.
            return type == tm.get_fprounding_type() ? t->get_arity() > 0 : true;
        }
        return true;
    }
}

bool sum_or_difference(TermManager &tm, Term *t, bool *subtracted)
{
    // Argument 0 is the rounding mode, hence three arguments for two operands. The arity test must
    // come first, as it guards the reads of arguments 1 and 2.
    if (t->get_arity() != 3 || t->get_arg(1) == t->get_arg(2)) {
        return false;
    }
    SymbolTag tag = tm.get_decl_tag(t->get_decl());
    if (tag != FP_ADD && tag != FP_SUB) {
        return false;
    }
    if (subtracted) {
        *subtracted = tag == FP_SUB;
    }
    return true;
}

Term *offset_operand(TermManager &tm, Term *t, Term *x, bool &subtracted)
{
    if (!sum_or_difference(tm, t, &subtracted)) {
        return nullptr;
    }
    if (t->get_arg(1) == x) {
        return t->get_arg(2);
    }
    // Only a sum may have x on the right: a + x gives a, but a - x negates x and gives null. By
    // then subtracted has been written, so it means something only with a non-null result.
    return !subtracted && t->get_arg(2) == x ? t->get_arg(1) : nullptr;
}

// The evaluator does not look inside these terms, so their value has to come from its callback.
bool is_fp_leaf_term(TermManager &tm, Term *t)
{
    if (t->get_arity() == 0) {
        return true;
    }
    SymbolTag tag = tm.get_decl_tag(t->get_decl());
    if (tag == ITE || tag == ARRAY_READ || tag == FP_FROM_SBV || tag == FP_FROM_UBV) {
        return true;
    }
    return tm.is_uf_decl(t->get_decl());
}

Term *constant_of_word(TermManager &tm, Term *t, const Number &word)
{
    unsigned e = 0, s = 0;
    if (tm.is_fp_type(t->get_type(), &e, &s)) {
        return tm.make_fp_number(word, e, s);
    }
    if (t->get_type() != tm.get_fprounding_type()) {
        return nullptr;
    }
    long code = -1;
    word.get_int(code);
    // The position in the table is the code, so the order must stay 0 nearest-even, 1 toward zero,
    // 2 up, 3 down, 4 nearest-away.
    Term *modes[5] = {tm.make_round_nearest_even(), tm.make_round_toward_zero(), tm.make_round_toward_positive(),
                      tm.make_round_toward_negative(), tm.make_round_nearest_away()};
    return code >= 0 && code < 5 ? modes[code] : nullptr;
}

// Post-order walk on an explicit stack. For x + y the sum is popped, pushed back as done beneath
// its arguments, and rebuilt once they have results.
Term *evaluate_fp_term(TermManager &tm, const std::function<Term *(Term *)> &known, Term *root)
{
    HookScope scope(tm, tm.get_hook()); // folds operations on constants
    std::unordered_map<Term *, Term *> result;
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [t, done] = stack.back();
        stack.pop_back();
        // A shared sub-term can be pushed several times before it is first evaluated; later copies
        // are dropped here.
        if (result.count(t)) {
            continue;
        }
        if (!done) {
            if (tm.term_is_number(t->get_decl()) || is_rounding_mode_constant(tm, t)) {
                result[t] = t;
                continue;
            }
            // Asked before descending, so a value known for a compound term spares its operands,
            // which then need none.
            if (Term *v = known(t)) {
                result[t] = v;
                continue;
            }
            if (t->get_type() == tm.get_fprounding_type() || is_fp_leaf_term(tm, t) || t->get_arity() == 0) {
                return nullptr; // a leaf without a value
            }
            // Must be pushed before the arguments: they are popped first, and the at() lookups
            // below rely on their results.
            stack.push_back({t, true});
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                stack.push_back({t->get_arg(i), false});
            }
            continue;
        }
        TermList args;
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            args.push_back(result.at(t->get_arg(i)));
        }
        result[t] = tm.make_term(t->get_decl(), args);
    }
    return result.at(root);
}

Term *unread_operand_value(TermManager &tm, Term *t)
{
    unsigned e = 0, s = 0;
    if (t->get_arity() == 0 && tm.is_constant_decl(t->get_decl()) && tm.is_fp_type(t->get_type(), &e, &s)) {
        return tm.make_fp_number(Number(0L), e, s);
    }
    return nullptr;
}

Term *model_value_of_words(TermManager &tm, TermManager &words, const std::function<Term *(Term *)> &word_value,
                           Term *t)
{
    // The word constant belongs to the manager `words`, so its declaration is read there, while
    // the resulting float or mode is built in tm.
    auto encoded = [&](Term *s) -> Term * {
        Term *v = word_value(s);
        Number word;
        return v && words.term_is_number(v->get_decl(), &word) ? constant_of_word(tm, s, word) : nullptr;
    };
    // inside a compound term, a float variable that no atom encodes has the
    // value the model gives such a variable: t + x must be compared with
    // t + y when x and y are equal, whatever t is
    auto operand = [&](Term *s) -> Term * {
        if (Term *v = encoded(s)) {
            return v;
        }
        return unread_operand_value(tm, s);
    };
    if (Term *v = encoded(t)) {
        return v;
    }
    // a constant is its own value (an argument of a function that no atom
    // encodes, such as the NaN of f(NaN), must still meet the other
    // arguments of that function)
    if (tm.term_is_number(t->get_decl()) && tm.is_fp_type(t->get_type())) {
        return t;
    }
    if (is_rounding_mode_constant(tm, t)) {
        return t;
    }
    const bool fp_sort = tm.is_fp_type(t->get_type()) || t->get_type() == tm.get_fprounding_type();
    // An unencoded variable asked for directly ends here with null; the +0 default applies only to
    // operands.
    if (!fp_sort || t->get_arity() == 0 || is_fp_leaf_term(tm, t)) {
        return nullptr;
    }
    Term *v = evaluate_fp_term(tm, operand, t);
    // The rebuilt term counts only if it folded to a constant.
    return v && (tm.term_is_number(v->get_decl()) || is_rounding_mode_constant(tm, v)) ? v : nullptr;
}

Term *evaluate_fp_term(TermManager &tm, const std::unordered_map<Term *, IEEEFloat> &values, Term *root)
{
    return evaluate_fp_term(
        tm,
        [&](Term *t) -> Term * {
            auto v = values.find(t);
            return v == values.end()
                       ? nullptr
                       : tm.make_fp_number(v->second.get_bits(), v->second.exp_width(), v->second.sig_width());
        },
        root);
}

bool occurs(Term *v, Term *t)
{
    std::vector<Term *> stack{t};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (u == v) {
            return true;
        }
        // Arguments are pushed on the first visit only, so heavy sharing does not multiply the
        // work.
        if (seen.insert(u).second) {
            for (unsigned i = 0; i < u->get_arity(); ++i) {
                stack.push_back(u->get_arg(i));
            }
        }
    }
    return false;
}

} // namespace qsol::fp
