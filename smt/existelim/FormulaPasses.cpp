/*
 * Rewrites and scans formula terms: one simplifier hands the formula to an AIG mapper, two walk
 * callbacks gather constants and equality axioms, and a converter yields negation normal form. The
 * converter must expand each iff first, because push_negations treats everything but and, or and
 * not as a leaf and would leave a negation sitting on top of an iff. Its second step keeps its
 * images in polar_, keyed by term and polarity.
 */
#include "smt/existelim/FormulaPasses.h"

namespace qsol::existelim {

BoolSimplifier::~BoolSimplifier() = default;

AigBoolSimplifier::AigBoolSimplifier(TermManager &tm) : mapper_(std::make_unique<TermAigMapper>(tm)) {}

AigBoolSimplifier::~AigBoolSimplifier() = default;

Term *AigBoolSimplifier::simplify(Term *formula) { return mapper_->simplify(formula); }

bool is_arith_atom(TermManager &tm, const Term *t)
{
    const Decl *d = t->decl;
    return tm.is_equal_decl(d) || d == tm.get_leq_decl(false) || d == tm.get_leq_decl(true);
}

bool is_user_constant(TermManager &tm, const Term *t) { return tm.is_constant_decl(t->decl); }

int ConstantCollector::operator()(Term *t, bool pre)
{
    if (!pre && is_user_constant(tm_, t)) {
        out_.insert(t);
    }
    return WALK_DESCEND;
}

// Works on the pre-visit only, so an equality is not handled again on the way back up. A term that
// is not Boolean ends the descent there.
int EqualitySplitCollector::operator()(Term *t, bool pre)
{
    if (!pre) {
        return WALK_DESCEND;
    }
    if (t->get_type() != tm_.get_bool_type()) {
        return WALK_SKIP;
    }
    Type *arg = nullptr;
    if (!tm_.is_equal_decl(t->decl, &arg) || !arg ||
        (arg != tm_.get_real_type() && !tm_.is_subtype(arg, tm_.get_real_type()))) {
        return WALK_DESCEND;
    }
    Term *a = t->get_arg(0);
    Term *b = t->get_arg(1);
    // The clause forces t once both bounds hold: with a = b = 3 both negated bounds are false, so
    // t must be true; with a = 2, b = 3 the bound b <= a fails and t stays free.
    axioms_.push_back(
        tm_.make_or(t, tm_.make_or(tm_.make_not(tm_.make_leq(b, a)), tm_.make_not(tm_.make_leq(a, b)))));
    return WALK_DESCEND;
}

Term *NnfConverter::convert(Term *formula) { return push_negations(remove_iff(formula)); }

Term *NnfConverter::remove_iff(Term *formula)
{
    auto connective = [&](const Term *t) {
        const Decl *d = t->decl;
        return d == tm_.get_and_decl() || d == tm_.get_or_decl() || d == tm_.get_not_decl() ||
               d == tm_.get_iff_decl();
    };
    // A non-connective is returned as its own image, so an iff inside an atom stays as it is.
    return rebuild_term(
        formula, [&](Term *t) { return connective(t) ? nullptr : t; },
        [&](Term *t, TermList &args) {
            if (t->decl != tm_.get_iff_decl()) {
                return tm_.make_term(t->decl, args);
            }
            Term *x = args[0];
            Term *y = args[1];
            return tm_.make_and(tm_.make_or(tm_.make_not(x), y), tm_.make_or(tm_.make_not(y), x));
        });
}

Term *NnfConverter::push_negations(Term *formula)
{
    // Bit 0 of an aligned term pointer is free to carry the polarity, giving a term two separate
    // entries.
    auto key = [](Term *t, bool negative) { return reinterpret_cast<std::uintptr_t>(t) | (negative ? 1u : 0u); };
    auto image_of = [&](Term *t, bool negative) -> Term ** {
        auto it = polar_.find(key(t, negative));
        return it == polar_.end() ? nullptr : &it->second;
    };
    struct Entry {
        Term *term;
        bool negative;
    };
    std::vector<Entry> stack{{formula, false}};
    while (!stack.empty()) {
        auto [t, negative] = stack.back();
        // A shared subterm can be pushed again before its first entry is done; the later one is
        // dropped here.
        if (image_of(t, negative)) {
            stack.pop_back();
            continue;
        }
        const Decl *d = t->decl;
        const bool is_and = d == tm_.get_and_decl();
        const bool is_or = d == tm_.get_or_decl();
        const bool is_not = d == tm_.get_not_decl();
        if (!is_and && !is_or && !is_not) {
            polar_[key(t, negative)] = negative ? tm_.make_not(t) : t;
            stack.pop_back();
            continue;
        }
        const bool child_negative = is_not ? !negative : negative;
        bool missing = false;
        for (Term *a : *t) {
            if (!image_of(a, child_negative)) {
                stack.push_back({a, child_negative});
                missing = true;
            }
        }
        // The entry stays on the stack and is looked at again once its children have images.
        if (missing) {
            continue;
        }
        stack.pop_back();
        Term *image;
        if (is_not) {
            image = *image_of(t->get_arg(0), child_negative);
        } else {
            Term *x = *image_of(t->get_arg(0), negative);
            Term *y = *image_of(t->get_arg(1), negative);
            // De Morgan: a negative and gives true != true, hence an or of the negated children; a
            // negative or gives an and.
            const bool make_and = is_and != negative;
            image = make_and ? tm_.make_and(x, y) : tm_.make_or(x, y);
        }
        polar_[key(t, negative)] = image;
    }
    return *image_of(formula, false);
}

} // namespace qsol::existelim
