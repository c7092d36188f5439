// Everyday constructors: if-then-else, equality, arithmetic, Boolean
// connectives, fresh variables, the restricted type constructors, modular
// congruences, constant arrays and type unification. None simplifies: with
// the hook off, make_and(t, t) is and(t, t).
#include "smt/terms/TermManager.h"

namespace qsol {

namespace {
// Picks the declaration that fits the argument types and hands it to apply, which builds the term.
// Arithmetic, equality and if-then-else choose between an int and a real version, while the type
// constructors refuse higher-order shapes before they assemble a component list in scratch_types_.
// Congruence and constant-array declarations are made on first use and then found again in tables
// keyed by modulus or by type pair.
bool is_fn_type(TypeUniverse &u, const Type *t)
{
    // The smallest function type has three components: the app type, one argument and the result.
    return !t->is_simple() && t->components.size() >= 3 && t->components[0] == u.get_app_type();
}
} // namespace

// Numeric branches may differ: int with int stays int, and int with real selects the real version.
// For other types the then-branch alone decides, and the type of e is not compared here.
Term *TermManager::make_term_ite(Term *c, Term *t, Term *e)
{
    Type *t1 = t->get_type();
    Type *t2 = e->get_type();
    Type *branch = t1;
    if (universe_->is_subtype(t1, real_)) {
        branch = (t1 == int_ && t2 == int_) ? int_ : real_;
    }
    Decl *d = get_term_ite_decl(branch);
    return apply(d, "make_term_ite", {c, t, e});
}

Term *TermManager::make_equal(Term *a, Term *b)
{
    Type *ta = a->get_type();
    Decl *d;
    if (universe_->is_subtype(ta, real_)) {
        // The int version needs both sides to be int; one real side, as in 2 = 1/2, selects the
        // rational one. For non-numeric types the left side alone picks the declaration.
        d = (ta == int_ && b->get_type() == int_) ? d_eq_int_ : d_eq_rat_;
    } else {
        d = get_equal_decl(ta);
    }
    return apply(d, "make_equal", {a, b});
}

Term *TermManager::make_times(Term *a, Term *b)
{
    // Two int arguments select the int declaration and everything else the rational one, so mixed
    // arguments such as 2 and 1/2 use the latter. make_plus and make_leq follow the same rule.
    bool i = a->get_type() == int_ && b->get_type() == int_;
    return apply(i ? d_times_int_ : d_times_rat_, "make_times", {a, b});
}

Term *TermManager::make_plus(Term *a, Term *b)
{
    bool i = a->get_type() == int_ && b->get_type() == int_;
    return apply(i ? d_plus_int_ : d_plus_rat_, "make_plus", {a, b});
}

Term *TermManager::make_leq(Term *a, Term *b)
{
    bool i = a->get_type() == int_ && b->get_type() == int_;
    return apply(i ? d_leq_int_ : d_leq_rat_, "make_leq", {a, b});
}

Term *TermManager::make_iff(Term *a, Term *b) { return apply(d_iff_, "make_iff", {a, b}); }
Term *TermManager::make_or(Term *a, Term *b) { return apply(d_or_, "make_or", {a, b}); }
Term *TermManager::make_and(Term *a, Term *b) { return apply(d_and_, "make_and", {a, b}); }

Term *TermManager::make_variable(Type *t)
{
    // Names run '0, '1, '2 and so on. The counter advances before the checks below, so a call that
    // throws still uses up its number and the next call tries a new name.
    std::string name = std::string("'").append(std::to_string(var_counter_++));
    if (signature_->find_symbol(name.c_str())) {
        throw error("impossible to create variable " + name + ", because there's already a symbol with the same name");
    }
    if (is_fn_type(*universe_, t)) {
        throw error("Higher-order variables are not supported");
    }
    Decl *d = signature_->add_symbol(name.c_str(), t);
    return store_->find_or_create(d, nullptr);
}

Type *TermManager::get_compound_type(const TypeList &components)
{
    for (Type *c : components) {
        // Bool is refused here whatever no_bool_args_ says, unlike in get_function_type and
        // get_array_type.
        if (is_fn_type(*universe_, c) || c == bool_) {
            throw error("Higher-order compound types not supported");
        }
    }
    return universe_->get_composite_type(components);
}

// Bool arguments are refused just under no_bool_args_, but a Bool result is accepted in either
// case, so predicates can still be declared.
Type *TermManager::get_function_type(const TypeList &args, Type *result)
{
    for (Type *a : args) {
        if (is_fn_type(*universe_, a)) {
            throw error("Higher-order functions not supported");
        }
        if (no_bool_args_ && a == bool_) {
            throw error("Functions with Bool arguments not supported");
        }
    }
    if (is_fn_type(*universe_, result)) {
        throw error("Higher-order functions not supported");
    }
    // args must not be scratch_types_ itself, because this clear would empty it before the copy.
    // Arguments int, int with result bool give the list app, int, int, bool, the layout is_fn_type
    // looks for.
    scratch_types_.clear();
    scratch_types_.push_back(universe_->get_app_type());
    scratch_types_.insert(scratch_types_.end(), args.begin(), args.end());
    scratch_types_.push_back(result);
    return universe_->get_composite_type(scratch_types_);
}

Type *TermManager::get_array_type(Type *index, Type *element)
{
    // The Bool ban depends on no_bool_args_, while the ban on function types holds in both modes.
    if (no_bool_args_ && (index == bool_ || element == bool_)) {
        throw error("Arrays with Bool as argument are not supported");
    }
    if (is_fn_type(*universe_, index) || is_fn_type(*universe_, element)) {
        throw error("Arrays with functions as arguments are not supported");
    }
    scratch_types_.clear();
    scratch_types_.push_back(array_);
    scratch_types_.push_back(index);
    scratch_types_.push_back(element);
    return universe_->get_composite_type(scratch_types_);
}

// ---- modular congruence, constant arrays, unification ------------------------------

Decl *TermManager::get_int_mod_congr_decl(const Number &m)
{
    // Looking up before validating is sound because a modulus enters the map after passing the
    // check below.
    auto it = congr_fwd_.find(m);
    if (it != congr_fwd_.end()) {
        return it->second;
    }
    // Zero, negative and fractional moduli are refused; 7 gives int_mod_congr_7, a predicate on
    // two ints.
    if (!(m.sign() > 0 && m.is_integer())) {
        throw Exception("invalid modulus in make_int_modular_congruence_symbol: " + m.to_str());
    }
    Decl *d = make_internal_symbol("int_mod_congr_" + m.to_str(), make_fn_type({int_, int_, bool_}), INT_MOD_CONGR);
    // The reverse map recovers the modulus from the declaration, which takes just the two compared
    // terms as arguments.
    congr_rev_[d] = m;
    congr_fwd_[m] = d;
    return d;
}

Term *TermManager::make_int_modular_congruence(const Number &m, Term *a, Term *b)
{
    Decl *d = get_int_mod_congr_decl(m);
    return apply(d, "make_int_modular_congruence", {a, b});
}

Decl *TermManager::get_array_const_decl(Type *index, Type *element)
{
    // The index type must be in the key although the function takes just the element: it shows up
    // in the result type, so arrays over different indices need different declarations.
    TypePair key{index, element};
    auto &table = array_decls_[2];
    auto it = table.find(key);
    if (it != table.end()) {
        return it->second;
    }
    Type *a = get_array_type(index, element);
    std::string name = "const_" + type_key(index) + "_" + type_key(element);
    Decl *d = make_internal_symbol(name, make_fn_type({element, a}), ARRAY_CONST);
    table[key] = d;
    return d;
}

// The caller passes the whole array type because v can reveal the element type but not the index
// type.
Term *TermManager::make_array_const(Type *array_type, Term *v)
{
    Type *index, *element;
    if (!is_array_type(array_type, &index, &element)) {
        throw error("type error. type " + type_repr(array_type) + " is not an array");
    }
    Decl *d = get_array_const_decl(index, element);
    return apply(d, "make_array_const", {v});
}

// Returns the wider of two related types, so int and real give real in either order. It does not
// search for a common supertype: two types neither of which is a subtype of the other are an
// error.
Type *TermManager::unify_types(Type *a, Type *b)
{
    if (universe_->is_subtype(a, b)) {
        return b;
    }
    if (universe_->is_subtype(b, a)) {
        return a;
    }
    throw error("unrelated types: " + type_repr(a) + " and " + type_repr(b));
}

} // namespace qsol
