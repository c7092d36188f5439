// Term manager construction with its built-in types and symbols, the
// application check, make_term, per-type if-then-else and equality
// declarations, and the generic constructors of constants, functions and
// user symbols.
#include "smt/terms/TermManager.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

// Sets up the built-in types and operators and then funnels term construction through make_term,
// which checks the application, offers it to the hook and falls back to the hash-consing store.
// The make_ functions record an operation name in op_name_ just before that call, and the check
// uses it for its message and clears it. Declarations that depend on a type are made on first
// request and remembered per type. Built-in names are wrapped in backquotes, which make_symbol
// refuses at the start of a user's name, so the two cannot clash.
TermSimplifier::~TermSimplifier() = default;
TermManager::error::~error() = default;

TermManager::TermManager()
{
    universe_ = std::make_unique<TypeUniverse>();
    signature_ = std::make_unique<Signature>(universe_.get());
    store_ = std::make_unique<TermStore>();
    op_name_ = "";
    init_builtins();
}

TermManager::~TermManager() = default;

Type *TermManager::make_fn_type(std::initializer_list<Type *> parts)
{
    scratch_types_.clear();
    // The marker goes first and the result last: {Bool, Bool, Bool} becomes [app, Bool, Bool,
    // Bool], a function of two arguments.
    scratch_types_.push_back(universe_->get_app_type());
    scratch_types_.insert(scratch_types_.end(), parts.begin(), parts.end());
    return universe_->get_composite_type(scratch_types_);
}

void TermManager::init_builtins()
{
    bool_ = universe_->create_simple_type("Bool");
    real_ = universe_->create_simple_type("Real");
    int_ = universe_->create_simple_type("Int");
    array_ = universe_->create_simple_type("Array");
    bitvec_ = universe_->create_simple_type("BitVec");
    fprounding_ = universe_->create_simple_type("FPRounding");
    fp_ = universe_->create_simple_type("FP");
    universe_->add_subtype(real_, int_);

    d_true_ = make_internal_symbol("true", bool_, TRUE);
    d_false_ = make_internal_symbol("false", bool_, FALSE);
    // Taken straight from the store, so neither the check nor a hook is involved during
    // construction.
    t_true_ = store_->find_or_create(d_true_, nullptr);
    t_false_ = store_->find_or_create(d_false_, nullptr);
    d_not_ = make_internal_symbol("not", make_fn_type({bool_, bool_}), NOT);
    Type *bbb = make_fn_type({bool_, bool_, bool_});
    d_and_ = make_internal_symbol("and", bbb, AND);
    d_or_ = make_internal_symbol("or", bbb, OR);
    d_iff_ = make_internal_symbol("iff", bbb, IFF);

    Type *rrr = make_fn_type({real_, real_, real_});
    d_plus_rat_ = make_internal_symbol("+_rat", rrr, PLUS);
    d_times_rat_ = make_internal_symbol("*_rat", rrr, TIMES);
    d_leq_rat_ = make_internal_symbol("<=_rat", make_fn_type({real_, real_, bool_}), LEQ);
    // real_ must be set by now, because type_key compares against it to form the name `=_rat`.
    d_eq_rat_ = get_equal_decl(real_);

    Type *iii = make_fn_type({int_, int_, int_});
    d_plus_int_ = make_internal_symbol("+_int", iii, PLUS);
    d_times_int_ = make_internal_symbol("*_int", iii, TIMES);
    d_leq_int_ = make_internal_symbol("<=_int", make_fn_type({int_, int_, bool_}), LEQ);
    d_eq_int_ = get_equal_decl(int_);

    d_floor_ = make_internal_symbol("floor", make_fn_type({real_, int_}), FLOOR);

    // The rounding modes share the tag UNKNOWN, so they are told apart by declaration; the index
    // in rm_ is what the make_round_ functions rely on.
    rm_[0] = make_internal_symbol("fprounding_even", fprounding_, UNKNOWN);
    rm_[1] = make_internal_symbol("fprounding_zero", fprounding_, UNKNOWN);
    rm_[2] = make_internal_symbol("fprounding_plus_inf", fprounding_, UNKNOWN);
    rm_[3] = make_internal_symbol("fprounding_minus_inf", fprounding_, UNKNOWN);
    rm_[4] = make_internal_symbol("fprounding_nearest_away", fprounding_, UNKNOWN);
}

Decl *TermManager::make_internal_symbol(const std::string &base, Type *type, SymbolTag tag)
{
    std::string name = "`" + base + "`";
    Decl *d = signature_->add_symbol(name.c_str(), type);
    tags_[d] = tag;
    return d;
}

// ---- make_term and the application check --------------------------------------

Term *TermManager::make_term(Decl *d, TermList &args)
{
    check_application(d, args);
    if (hook_enabled_ && hook_) {
        // Null means the hook declines and the plain application is stored. The same args are used
        // for that, so a hook that declines must leave them unchanged.
        if (Term *r = hook_->simplify(d, args)) {
            return r;
        }
    }
    return store_->find_or_create(d, args.data());
}

// Skips both the check and the hook, which lets a simplifier build its result without being called
// again for it. The arguments must already match the declaration.
Term *TermManager::make_raw_term(Decl *d, const TermList &args) { return store_->find_or_create(d, args.data()); }

void TermManager::check_application(Decl *d, const TermList &args)
{
    if (!type_checking_) {
        op_name_ = "";
        return;
    }
    // The name describes one application only; clearing it on a throw too keeps it out of the next
    // error message.
    ScopeExit reset([this] { op_name_ = ""; });
    if (args.size() != d->arity) {
        throw error(std::string("wrong arity for symbol ") + d->name + ". expected " + std::to_string(d->arity) +
                    ", got " + std::to_string(args.size()));
    }
    const char *op = (op_name_ && *op_name_) ? op_name_ : d->name;
    for (unsigned i = 0; i < d->arity; ++i) {
        // Component 0 is the application marker, so argument i is compared with component i + 1.
        check_argument_type(args[i], d->type->components[i + 1], op);
    }
}

void TermManager::check_argument_type(Term *t, Type *expected, const char *op)
{
    Type *actual = decl_result_type(t->decl);
    if (universe_->is_subtype(actual, expected)) {
        return;
    }
    throw error("type error. term " + term_repr_short(t) + " has type " + type_repr(actual) + ", but " +
                type_repr(expected) + " was expected. (" + op + ")");
}

std::string term_repr_short(const Term *t)
{
    if (t->decl->arity == 0) {
        return t->decl->name;
    }
    std::string s = "(";
    s += t->decl->name;
    // Arguments are printed as placeholders to keep the message short however deep the term is: a
    // conjunction reads (`and` _ _).
    for (unsigned i = 0; i < t->decl->arity; ++i) {
        s += " _";
    }
    s += ")";
    return s;
}

// ---- per-type declarations -------------------------------------------------------

std::string TermManager::type_key(Type *t) const
{
    if (t == real_) {
        return "rat";
    }
    if (t == int_) {
        return "int";
    }
    return type_repr(t);
}

Decl *TermManager::get_term_ite_decl(Type *t)
{
    if (t == bool_) {
        throw error("Term-ITE arguments can't be Boolean");
    }
    auto it = ite_by_type_.find(t);
    if (it != ite_by_type_.end()) {
        return it->second;
    }
    std::string name = "ite_" + type_key(t);
    // For Real this declares `ite_rat` with a Bool condition and three Real components, two
    // branches and the result, so its arity is 3.
    Decl *d = make_internal_symbol(name, make_fn_type({bool_, t, t, t}), ITE);
    ite_decls_.insert_unique(d);
    ite_by_type_[t] = d;
    return d;
}

Decl *TermManager::get_equal_decl(Type *t)
{
    if (t == bool_) {
        throw error("Equality arguments can't be Boolean");
    }
    auto it = eq_by_type_.find(t);
    if (it != eq_by_type_.end()) {
        return it->second;
    }
    std::string name = "=_" + type_key(t);
    Decl *d = make_internal_symbol(name, make_fn_type({t, t, bool_}), EQ);
    // The set and the map are filled together: the map answers by type, the set holds the equality
    // declarations themselves.
    eq_decls_.insert_unique(d);
    eq_by_type_[t] = d;
    return d;
}

// ---- generic constructors ------------------------------------------------------------

Term *TermManager::apply(Decl *d, const char *op, std::initializer_list<Term *> args)
{
    scratch_args_.clear();
    scratch_args_.insert(scratch_args_.end(), args.begin(), args.end());
    op_name_ = op;
    return make_term(d, scratch_args_);
}

Term *TermManager::make_constant(Decl *d) { return apply(d, "make_constant", {}); }

Term *TermManager::make_uninterpreted_function(Decl *d, TermList &args)
{
    op_name_ = "make_uninterpreted_function";
    return make_term(d, args);
}

Term *TermManager::make_not(Term *t) { return apply(d_not_, "make_not", {t}); }
Term *TermManager::make_floor(Term *t) { return apply(d_floor_, "make_floor", {t}); }
Term *TermManager::make_round_nearest_even() { return make_constant(rm_[0]); }
Term *TermManager::make_round_toward_zero() { return make_constant(rm_[1]); }
Term *TermManager::make_round_toward_positive() { return make_constant(rm_[2]); }
Term *TermManager::make_round_toward_negative() { return make_constant(rm_[3]); }
Term *TermManager::make_round_nearest_away() { return make_constant(rm_[4]); }

Decl *TermManager::make_symbol(const std::string &name, Type *type)
{
    if (name.empty()) {
        throw error("Empty name for symbol");
    }
    if (name[0] == '`') {
        throw error("Symbols can't start with the \"`\" character");
    }
    return signature_->add_symbol(name.c_str(), type);
}

Decl *TermManager::make_fresh_symbol(const std::string &prefix, Type *type)
{
    std::string candidate = prefix;
    // With x and x_0 taken, prefix x gives x_1: the loop tries the bare prefix first and then
    // counts up from 0.
    for (unsigned k = 0; signature_->find_symbol(candidate.c_str()); ++k) {
        candidate = prefix + "_" + std::to_string(k);
    }
    return make_symbol(candidate, type);
}

Term *TermManager::find_term_by_id(std::uint32_t id) const
{
    Term *found = nullptr;
    // The walk cannot stop early, so the cost is the whole store even after a match; null comes
    // back when no live term has the id.
    store_->for_each([&](Term *t) {
        if (!found && t->id == id) {
            found = t;
        }
    });
    return found;
}

// Throws if the name is not present. The declaration itself stays allocated until the next purge,
// so d and terms built on it remain usable until then.
void TermManager::remove_decl(Decl *d) { signature_->remove_symbol(d->name); }

} // namespace qsol
