// Simplification of the Boolean connectives, the term-level if-then-else and
// equalities over types other than Int and Real, including the comparison of
// two array values given as chains of writes over a constant array.
#include "smt/preprocess/BvPolynomial.h"
#include "smt/preprocess/TermSimplifiers.h"

namespace qsol::termsimpl {

// Simplifies Boolean connectives, if-then-elses and generic equalities one application at a time,
// looking at arguments that are already built. Each simplifier first tries constants, identical
// arguments and complements, and otherwise builds a raw term, with the arguments of symmetric
// operators in a fixed order. Equalities of array values are decided by flattening both write
// chains into ArrayValue and comparing bases and elements, which goes back through the term
// manager for each pair. is_model_value decides which arrays qualify for that comparison.
bool is_numeral(TermManager &tm, const Term *t, Number *value)
{
    return t->decl->arity == 0 && tm.term_is_number(t->decl, value);
}

namespace {

bool is_negation_of(TermManager &tm, Term *a, Term *b) { return a->decl == tm.get_not_decl() && a->args[0] == b; }

// Two terms with the same declaration are rejected at once. That passes over not(not c) against
// not c, but NotSimpl collapses double negations, so such a pair does not come out of it.
bool complementary(TermManager &tm, Term *a, Term *b)
{
    return a->decl != b->decl && (is_negation_of(tm, a, b) || is_negation_of(tm, b, a));
}

// For symmetric declarations only: putting the smaller id first makes both argument orders give
// the same term. Arguments with ids 7 and 3 are built as (3, 7).
Term *plain_ordered(TermManager &tm, Decl *d, Term *a, Term *b)
{
    if (b->id < a->id) {
        std::swap(a, b);
    }
    return tm.make_raw_term(d, {a, b});
}

class AndSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *a = args[0], *b = args[1];
        // The cases where the first argument is the answer: a repeated argument, a neutral true on
        // the right, or a false on the left that decides the conjunction.
        if (a == b || b == tm.make_true() || a == tm.make_false()) {
            return a;
        }
        if (a == tm.make_true() || b == tm.make_false()) {
            return b;
        }
        if (complementary(tm, a, b)) {
            return tm.make_false();
        }
        return plain_ordered(tm, d, a, b);
    }
};

class OrSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *a = args[0], *b = args[1];
        // Mirrors the conjunction with the constants swapped: true decides and false is neutral.
        if (a == b || a == tm.make_true() || b == tm.make_false()) {
            return a;
        }
        if (b == tm.make_true() || a == tm.make_false()) {
            return b;
        }
        if (complementary(tm, a, b)) {
            return tm.make_true();
        }
        return plain_ordered(tm, d, a, b);
    }
};

class NotSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *a = args[0];
        if (a == tm.make_true()) {
            return tm.make_false();
        }
        if (a == tm.make_false()) {
            return tm.make_true();
        }
        // Removing the pair here keeps negations from stacking up, which complementary relies on.
        if (a->decl == tm.get_not_decl()) {
            return a->args[0];
        }
        return tm.make_raw_term(d, {a});
    }
};

class IffSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *a = args[0], *b = args[1];
        if (a == b) {
            return tm.make_true();
        }
        if (a == tm.make_true()) {
            return b;
        }
        if (b == tm.make_true()) {
            return a;
        }
        // Equivalence with false is negation, so the result goes through make_not and can simplify
        // further.
        if (a == tm.make_false()) {
            return tm.make_not(b);
        }
        if (b == tm.make_false()) {
            return tm.make_not(a);
        }
        if (complementary(tm, a, b)) {
            return tm.make_false();
        }
        return plain_ordered(tm, d, a, b);
    }
};

class TermIteSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *c = args[0], *t = args[1], *e = args[2];
        if (c == tm.make_true()) {
            return t;
        }
        // Equal branches make the condition irrelevant, whatever it is.
        if (c == tm.make_false() || t == e) {
            return e;
        }
        return tm.make_raw_term(d, {c, t, e});
    }
};

// One side of an array-value comparison: the base element and, per index
// term, the element of the outermost write.
struct ArrayValue {
    Term *base = nullptr;
    std::vector<std::pair<Term *, Term *>> writes; // index -> element, first occurrence wins

    // Matches by term identity, not by provable equality, and gives null when the index was not
    // written.
    Term *find(Term *index) const
    {
        for (const auto &w : writes) {
            if (w.first == index) {
                return w.second;
            }
        }
        return nullptr;
    }
};

// Walks from the outermost write inwards, so the first element seen for an index is the visible
// one and later ones are ignored. Returns false when the chain does not end in a constant array; v
// then has no base and must not be used.
bool read_array_value(TermManager &tm, Term *t, ArrayValue &v)
{
    while (tm.is_array_write_decl(t->decl)) {
        if (!v.find(t->args[1])) {
            v.writes.emplace_back(t->args[1], t->args[2]);
        }
        t = t->args[0];
    }
    if (!tm.is_array_const_decl(t->decl)) {
        return false;
    }
    v.base = t->args[0];
    return true;
}

enum class Answer { TRUE, FALSE, UNKNOWN };

// The equality of two elements: an equivalence for Booleans (an equality of
// Booleans is no term).
Term *element_equality(TermManager &tm, Term *a, Term *b)
{
    return a->get_type() == tm.get_bool_type() ? tm.make_iff(a, b) : tm.make_equal(a, b);
}

// Lets the simplifier of the element type decide, so elements that are arrays themselves are
// compared in the same way. Any result other than the two constants counts as undecided.
Answer compare(TermManager &tm, Term *a, Term *b)
{
    Term *r = element_equality(tm, a, b);
    if (r == tm.make_true()) {
        return Answer::TRUE;
    }
    return r == tm.make_false() ? Answer::FALSE : Answer::UNKNOWN;
}

// Decides a = b for two array values; UNKNOWN when undecided.
Answer array_values_equal(TermManager &tm, Term *a, Term *b)
{
    ArrayValue va, vb;
    if (!read_array_value(tm, a, va) || !read_array_value(tm, b, vb)) {
        return Answer::UNKNOWN;
    }
    Answer bases = compare(tm, va.base, vb.base);
    if (bases == Answer::UNKNOWN) {
        return Answer::UNKNOWN;
    }
    if (bases == Answer::FALSE) {
        // Differing bases show at any index written on neither side. Over a
        // finite index type (Booleans, bit-vectors) the writes may cover
        // every index value; then the elements at the written indices
        // decide, as below. (Indices are numerals here, so distinct index
        // terms are distinct values.)
        Type *index = nullptr;
        Number size;
        tm.is_array_type(a->get_type(), &index);
        // Counts the distinct indices written on either side. With a 2-bit index type, writes at 0
        // and 1 in a and at 1 and 2 in b give 3, which is less than 4, so index 3 still shows the
        // differing bases and the arrays differ.
        std::size_t written = va.writes.size();
        for (const auto &w : vb.writes) {
            written += va.find(w.first) ? 0 : 1;
        }
        if (!tm.get_type_cardinality(index, &size) || Number(static_cast<long>(written)) < size) {
            return Answer::FALSE;
        }
    }
    std::vector<bool> matched(vb.writes.size(), false);
    for (const auto &w : va.writes) {
        // An index that b never writes holds b's base element there.
        Term *other = vb.base;
        for (std::size_t k = 0; k < vb.writes.size(); ++k) {
            if (vb.writes[k].first == w.first) {
                other = vb.writes[k].second;
                matched[k] = true;
                break;
            }
        }
        Answer r = compare(tm, w.second, other);
        // The first pair not known to be equal ends the comparison. An undecided pair gives
        // UNKNOWN even if a later pair differs, which leaves the equality open rather than wrongly
        // decided.
        if (r != Answer::TRUE) {
            return r;
        }
    }
    // Indices written only in b are compared with a's base; the matched ones were settled in the
    // loop above.
    for (std::size_t k = 0; k < vb.writes.size(); ++k) {
        if (matched[k]) {
            continue;
        }
        Answer r = compare(tm, vb.writes[k].second, va.base);
        if (r != Answer::TRUE) {
            return r;
        }
    }
    return Answer::TRUE;
}

} // namespace

Term *GenericEqSimpl::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    Term *a = args[0], *b = args[1];
    if (a == b) {
        return tm.make_true();
    }
    bool na = is_numeral(tm, a), nb = is_numeral(tm, b);
    // Identical terms have left already, so two numerals here are taken to be different values.
    if (na && nb) {
        return tm.make_false();
    }
    if (tm.rounding_code(a->decl) >= 0 && tm.rounding_code(b->decl) >= 0) {
        return tm.make_false(); // two different rounding modes
    }
    if (tm.is_array_type(a->get_type())) {
        // Constant arrays are equal exactly when their elements are, so this works for symbolic
        // elements too and needs no model values.
        if (tm.is_array_const_decl(a->decl) && tm.is_array_const_decl(b->decl)) {
            return element_equality(tm, a->args[0], b->args[0]);
        }
        if (tm.is_model_value(a, true) && tm.is_model_value(b, true)) {
            Answer r = array_values_equal(tm, a, b);
            if (r != Answer::UNKNOWN) {
                return r == Answer::TRUE ? tm.make_true() : tm.make_false();
            }
        }
    }
    if ((is_word_case_term(tm, a) || is_word_case_term(tm, b)) && tm.is_bv_type(a->get_type())) {
        Term *solved = nullptr;
        WordRelation r = compare_word_polynomials(tm, a, b, &solved);
        if (r != WordRelation::OPEN) {
            return r == WordRelation::EQUAL ? tm.make_true() : tm.make_false();
        }
        // Even an open comparison may yield a simpler equivalent term, which replaces the
        // equality.
        if (solved) {
            return solved;
        }
    }
    // A lone numeral goes to the right whatever the ids are, so 5 = x and x = 5 both become x = 5.
    if (na != nb) {
        return na ? tm.make_raw_term(d, {b, a}) : tm.make_raw_term(d, {a, b});
    }
    return plain_ordered(tm, d, a, b);
}

void register_bool_simplifiers(TermManager &, StdTermSimplifier &simp)
{
    simp.register_simpl_fun(AND, new AndSimpl);
    simp.register_simpl_fun(OR, new OrSimpl);
    simp.register_simpl_fun(NOT, new NotSimpl);
    simp.register_simpl_fun(IFF, new IffSimpl);
    simp.register_simpl_fun(ITE, new TermIteSimpl);
}

} // namespace qsol::termsimpl

namespace qsol {

// Tells whether t is a literal value of its type. named_values also admits constants of the
// remaining types whose name starts with '@', and it is passed down to the indices and elements of
// arrays.
bool TermManager::is_model_value(Term *t, bool named_values)
{
    Type *type = t->get_type();
    if (type == get_bool_type()) {
        return t == make_true() || t == make_false();
    }
    if (type == get_int_type() || type == get_real_type() || is_bv_type(type) || is_fp_type(type)) {
        return termsimpl::is_numeral(*this, t);
    }
    if (type == get_fprounding_type()) {
        return rounding_code(t->decl) >= 0;
    }
    if (is_array_type(type)) {
        // Each index and element along the chain must be a value, and the chain must end in a
        // constant array over a value. A single symbolic index or element rejects the whole array.
        while (is_array_write_decl(t->decl)) {
            if (!is_model_value(t->args[1], named_values) || !is_model_value(t->args[2], named_values)) {
                return false;
            }
            t = t->args[0];
        }
        return is_array_const_decl(t->decl) && is_model_value(t->args[0], named_values);
    }
    return named_values && t->decl->name[0] == '@';
}

} // namespace qsol
