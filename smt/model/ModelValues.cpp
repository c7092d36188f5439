// Evaluating terms in the model and completing missing values.
#include "smt/model/ModelStore.h"

#include "smt/model/TermCollector.h"
#include "smt/theory/InterfaceEq.h"

namespace qsol {

namespace {

// Two abstract values are equal exactly when they are the same constant;
// everything else goes to the hook installed before. In place for the
// lifetime of the object.
class ModelTermSimplifier : public TermSimplifier {
public:
    // Hooks nest like a stack: each object remembers the one it displaced and puts that back, so
    // objects must be destroyed in the reverse order of their creation.
    explicit ModelTermSimplifier(TermManager &tm) : tm_(tm), previous_(tm.get_hook()) { tm_.set_hook(this); }
    ~ModelTermSimplifier() override { tm_.set_hook(previous_); }
    // A copy would restore the saved hook a second time, at the end of its own lifetime.
    ModelTermSimplifier(const ModelTermSimplifier &) = delete;
    ModelTermSimplifier &operator=(const ModelTermSimplifier &) = delete;

    Term *simplify(Decl *d, std::vector<Term *> &args) override
    {
        // An equality of "@0" and "@1" folds to false here, one of "@0" with itself to true. Only
        // the first character of each name marks a constant as abstract.
        if (tm_.get_decl_tag(d) == EQ && args.size() == 2 && args[0]->get_decl()->get_name()[0] == '@' &&
            args[1]->get_decl()->get_name()[0] == '@') {
            return args[0]->get_decl() == args[1]->get_decl() ? tm_.make_true() : tm_.make_false();
        }
        if (tm_.is_array_read_decl(d) && args.size() == 2) {
            // a read of an array value at an index value is the element
            // written last there, or the constant array's element
            if (Term *e = element_at(args[0], args[1])) {
                return e;
            }
        }
        return previous_ ? previous_->simplify(d, args) : nullptr;
    }

private:
    Term *element_at(Term *array, Term *index)
    {
        // Both terms must be values: with an open index in one of the writes, a failed pointer
        // comparison below would not prove that the indices differ.
        if (!tm_.is_model_value(index, true) || !tm_.is_model_value(array, true)) {
            return nullptr;
        }
        // The outermost write is the latest, so the walk goes inwards and stops at the first
        // match. In write(write(const 0, 1, 5), 1, 7), index 1 reads 7 and index 2 reads 0.
        while (tm_.is_array_write_decl(array->get_decl())) {
            if (array->get_arg(1) == index) {
                return array->get_arg(2);
            }
            array = array->get_arg(0);
        }
        return tm_.is_array_const_decl(array->get_decl()) ? array->get_arg(0) : nullptr;
    }

    TermManager &tm_;
    TermSimplifier *previous_;
};

std::string abstract_name(int n)
{
    std::string name(1, '@');
    name.append(std::to_string(n));
    return name;
}

} // namespace

// Callers tell three states apart: a null result means the term was not reached in this epoch, an
// entry with a null value means it is still being evaluated, and any other entry holds the result.
const ModelStore::NormEntry *ModelStore::norm_entry(Term *t) const
{
    auto it = norm_cache_.find(t);
    return it != norm_cache_.end() && it->second.epoch == norm_epoch_ ? &it->second : nullptr;
}

// Evaluates t bottom-up with an explicit stack, so deep terms do not exhaust the call stack. Every
// term is replaced by its class representative before it is looked up. The call is not a pure
// read: it can add equalities to the e-graph, and it shares its memo, stack and argument buffer
// with other calls on this store.
Term *ModelStore::normalize(Term *t)
{
    ModelTermSimplifier hook(*tm_);
    Term *tt = tm_->make_true(), *ff = tm_->make_false();
    // a new epoch empties the memo of the previous call
    ++norm_epoch_;
    norm_cache_[tt] = {norm_epoch_, tt};
    norm_cache_[ff] = {norm_epoch_, ff};
    if (LogStream &log = logger(4); log.admitted()) {
        log << "get normalized: " << t->get_id();
        log.endl();
    }
    Term *s = representative(t);
    norm_stack_.clear();
    norm_stack_.push_back(s);
    while (!norm_stack_.empty()) {
        Term *d = norm_stack_.back();
        // A term can be on the stack more than once, because arguments are pushed before they have
        // an entry; copies left over after the first evaluation are dropped here.
        if (const NormEntry *e = norm_entry(d); e && e->value) {
            norm_stack_.pop_back();
            continue;
        }
        norm_args_.clear();
        bool ready = true;
        for (Term *a : *d) {
            a = representative(a);
            if (const NormEntry *e = norm_entry(a)) {
                // an argument still being evaluated (a class whose value
                // would depend on itself) stands for itself
                norm_args_.push_back(e->value ? e->value : a);
            } else {
                norm_stack_.push_back(a);
                ready = false;
            }
        }
        if (!ready) {
            // The null entry marks d as in progress and ends cycles. If d is f(x) and x's
            // representative is d itself, the second visit finds this entry and uses d as its own
            // argument instead of pushing it forever.
            norm_cache_[d] = {norm_epoch_, nullptr};
            continue;
        }
        if (LogStream &log = logger(4); log.admitted()) {
            log << "normalizing: " << d->get_id();
            log.endl();
        }
        norm_stack_.pop_back();
        // Boolean constants take their value from model_map_, not from an operator; one that is
        // missing there evaluates to itself, which callers recognize as not yet a value.
        if (is_bool_constant(d)) {
            auto it = model_map_.find(d);
            norm_cache_[d] = {norm_epoch_, it != model_map_.end() ? it->second : d};
            continue;
        }
        TermList args(norm_args_);
        // Rebuilding the term under the hook does the folding, and taking the representative then
        // picks up what the e-graph knows about the result.
        Term *f = representative(tm_->make_term(d->get_decl(), args));
        if (f != d && f->get_type() != tm_->get_bool_type()) {
            // d's class takes the value its operator gives
            assert_in_egraph(make_equal_with_hook(*tm_, d, f), true);
        }
        norm_cache_[d] = {norm_epoch_, f};
    }
    return norm_entry(s)->value;
}

// Type must be numeric: whatever is not integer, real or bit-vector is taken for floating-point,
// with e and s left at 0 if is_fp_type does not fill them.
Term *ModelStore::make_value(const Number &n, Type *type)
{
    unsigned width = 0, e = 0, s = 0;
    if (type == tm_->get_int_type() || type == tm_->get_real_type()) {
        return tm_->make_number(n);
    }
    if (tm_->is_bv_type(type, &width)) {
        return tm_->make_bv_number(n, width);
    }
    tm_->is_fp_type(type, &e, &s);
    return tm_->make_fp_number(n, e, s);
}

// Array types recurse on the element: an array of arrays of Booleans becomes a constant array of
// constant arrays of false.
Term *ModelStore::default_value(Type *type)
{
    Type *index = nullptr, *element = nullptr;
    if (type == tm_->get_bool_type()) {
        return tm_->make_false();
    }
    if (type == tm_->get_fprounding_type()) {
        return tm_->make_round_nearest_even();
    }
    if (is_numeric(type)) {
        return make_small_value(0, type);
    }
    if (tm_->is_array_type(type, &index, &element)) {
        return tm_->make_array_const(type, default_value(element));
    }
    return abstract_value(type);
}

bool ModelStore::is_numeric(Type *type) const
{
    return type == tm_->get_int_type() || type == tm_->get_real_type() || tm_->is_bv_type(type) ||
           tm_->is_fp_type(type);
}

// Moves n on to the number used. If "@0" is already a constant of another sort, this sort gets
// "@1"; a second request for the same sort starting from 0 finds "@1" again.
Term *ModelStore::fresh_abstract(int &n, Type *type)
{
    // the first name "@n" from n on that is free or names a constant of type
    Signature &sig = tm_->get_signature();
    for (Decl *d = sig.find_symbol((abstract_name(n)).c_str());
         d && (d->get_arity() != 0 || decl_result_type(d) != type);
         d = sig.find_symbol((abstract_name(n)).c_str())) {
        ++n;
    }
    return tm_->make_constant(tm_->make_symbol(abstract_name(n), type));
}

// Gives an application of an uninterpreted function the value that the printed definition would
// give it, so that evaluation and printed model agree. Null means there is no such value, and the
// caller has to choose one.
Term *ModelStore::unlisted_point_value(Term *app)
{
    if (!complete_ || iterating_ || app->get_arity() == 0 || !tm_->is_uf_decl(app->get_decl())) {
        return nullptr;
    }
    // the value of the printed definition's last point, which is its
    // otherwise branch (the sort's default when it has no point)
    prepare_iteration();
    Term *otherwise = nullptr;
    // The loop has no break on purpose: a later point of the same function overrides an earlier
    // one, leaving the last.
    for (const Assignment &a : iteration_values_) {
        if (a.first->get_decl() == app->get_decl()) {
            otherwise = a.second;
        }
    }
    Type *type = app->get_type();
    if (!otherwise && (type == tm_->get_bool_type() || type == tm_->get_fprounding_type() || is_numeric(type))) {
        otherwise = default_value(type);
    }
    return otherwise && is_model_value(otherwise) ? otherwise : nullptr;
}

// Uninterpreted functions are left out because their value does not follow from the values of
// their arguments. One argument without a value is enough to give up.
Term *ModelStore::value_of_arguments(Term *t)
{
    if (t->get_arity() == 0 || tm_->is_uf_decl(t->get_decl())) {
        return nullptr;
    }
    // an operator over arguments that have values by now (an if-then-else
    // whose condition was just completed, say): its folded value
    std::vector<Term *> values;
    for (Term *a : *t) {
        Term *v = known_value(a);
        if (!v) {
            return nullptr;
        }
        values.push_back(v);
    }
    Term *r = tm_->make_term(t->get_decl(), values);
    return is_model_value(r) ? r : nullptr;
}

// Gives a value to each collected sub-term of t and then to t, and records the final value of t in
// model_map_. With a counter, new values are searched for among the unused ones and the counter
// carries on from term to term; without it, each search starts at 0 and may reuse values.
Term *ModelStore::complete_value(Term *t, int *counter)
{
    std::vector<Term *> terms;
    // Post-order matters: arguments have their values before the terms over them are evaluated.
    TermCollector(*tm_, terms, TermCollector::Mode::All, true).run(t);
    for (Term *s : terms) {
        if (egraph_->has_term(s)) {
            Term *v = normalize(egraph_->find(s));
            Term *point = is_model_value(v) ? nullptr : unlisted_point_value(s);
            if (!point && !is_model_value(v)) {
                point = value_of_arguments(s);
            }
            // A value from the function definition or from folded arguments is preferred, but a
            // non-Boolean one is taken only if the e-graph does not rule out the equality.
            // Otherwise assign_value chooses below.
            if (point && (v->get_type() == tm_->get_bool_type() || !equality_conflicts(v, point))) {
                assign_value(v, point);
                model_map_[s] = point;
                continue;
            }
            if (!is_model_value(v)) {
                int next = assign_value(v, counter ? *counter : 0, counter != nullptr);
                if (counter) {
                    *counter = next;
                }
            }
            continue;
        }
        // A term unknown to the e-graph has no class to merge, so its value goes into the map
        // only, under the term and under its normalized form.
        Term *v = normalize(s);
        if (is_model_value(v)) {
            model_map_[s] = v;
        } else if (!model_map_.contains(v)) {
            Term *point = unlisted_point_value(s);
            Term *d = point ? point : default_value(s->get_type());
            model_map_[s] = d;
            model_map_[v] = d;
        }
    }
    // Evaluated again, since the loop may have settled t; a t that is still open falls back to the
    // default of its type.
    Term *v = normalize(egraph_->has_term(t) ? egraph_->find(t) : t);
    if (!is_model_value(v)) {
        Term *d = default_value(t->get_type());
        model_map_[t] = d;
        model_map_[v] = d;
        return d;
    }
    model_map_[t] = v;
    return v;
}

// Picks a concrete value for the class of t by asserting an equality in the e-graph, or t itself
// when Boolean. Returns the counter from which the next search should start.
int ModelStore::assign_value(Term *t, int counter, bool distinct)
{
    Type *type = t->get_type();
    Type *index = nullptr, *element = nullptr;
    if (type == tm_->get_bool_type()) {
        if (t != tm_->make_true() && t != tm_->make_false()) {
            assert_in_egraph(t, true);
            if (is_bool_constant(t)) {
                // constants take their values from the map, also inside
                // the terms evaluated after this one
                model_map_[t] = tm_->make_true();
            }
        }
        return counter;
    }
    if (type == tm_->get_fprounding_type()) {
        // one of the five modes, nearest-even first; a class that must
        // differ from some modes takes the first one it may equal
        if (tm_->is_round_nearest_even(t->get_decl()) || tm_->is_round_toward_zero(t->get_decl()) ||
            tm_->is_round_toward_positive(t->get_decl()) || tm_->is_round_toward_negative(t->get_decl()) ||
            tm_->is_round_nearest_away(t->get_decl())) {
            return counter;
        }
        for (Term *mode : {tm_->make_round_nearest_even(), tm_->make_round_toward_zero(),
                           tm_->make_round_toward_positive(), tm_->make_round_toward_negative(),
                           tm_->make_round_nearest_away()}) {
            // A mode with no term in the e-graph is taken without a conflict test.
            if (!egraph_->has_term(mode) || !equality_conflicts(mode, t)) {
                assert_in_egraph(make_equal_with_hook(*tm_, t, mode), true);
                return counter;
            }
        }
        throw error("Impossible to assign a concrete model value to " + term_repr(t));
    }
    if (tm_->is_array_type(type, &index, &element)) {
        // one element constant per array type
        Term *k = tm_->make_constant(tm_->make_symbol(".model-arr-const-elem." + type_repr(type), element));
        // The shared element constant gets its value on the first array of this type; later arrays
        // find it already evaluated and reuse it. Nested arrays recurse through assign_value.
        Term *m = normalize(k);
        if (!is_model_value(m)) {
            counter = assign_value(k, counter, false);
            m = normalize(k);
        }
        assert_in_egraph(make_equal_with_hook(*tm_, t, tm_->make_array_const(type, m)), true);
        return counter;
    }
    if (!is_numeric(type)) {
        // an uninterpreted sort: the abstract values "@0", "@1", ...
        int n = counter;
        Term *a = fresh_abstract(n, type);
        while (distinct && egraph_->has_term(a)) {
            ++n;
            a = tm_->make_constant(tm_->make_symbol(abstract_name(n), type));
        }
        assert_in_egraph(make_equal_with_hook(*tm_, t, a), true);
        return n;
    }
    if (tm_->term_is_number(t->get_decl())) {
        return counter;
    }
    Number size;
    bool finite = tm_->get_type_cardinality(type, &size) || tm_->is_fp_type(type);
    // Finite types are searched in up to three steps: from the counter upwards, then value 0 if
    // reuse is allowed, then all values again, accepting any that does not conflict.
    if (finite) {
        Term *r = nullptr;
        long i = counter;
        for (; Number(i) < size; ++i) {
            Term *candidate = make_value(Number(i), type);
            if (!distinct || !egraph_->has_term(candidate)) {
                r = candidate;
                break;
            }
        }
        // Reached when the counter has run past the type: with 2-bit vectors and a counter of 4,
        // the loop above does not run and 0 is taken.
        if (!r && !distinct && Number(0L) < size) {
            r = make_small_value(0, type);
        }
        // Unused values have run out, so distinctness is given up and only real conflicts count.
        // For 2-bit vectors with 0 to 3 in use, i enters at 4; if 0 fits, 5 is returned, and later
        // searches skip the first loop.
        for (long j = 0; !r && Number(j) < size; ++j, ++i) {
            Term *candidate = make_value(Number(j), type);
            if (!egraph_->has_term(candidate) || !equality_conflicts(candidate, t)) {
                r = candidate;
            }
        }
        if (!r) {
            throw error("Impossible to assign a concrete model value to " + term_repr(t));
        }
        assert_in_egraph(make_equal_with_hook(*tm_, t, r), true);
        return static_cast<int>(i);
    }
    // Infinite types have no upper bound to test: with 0 and 1 in use and a counter of 0, a
    // distinct search ends at 2. The number used is returned, not the one after it.
    Term *r = make_small_value(counter, type);
    while (distinct && egraph_->has_term(r)) {
        r = make_small_value(++counter, type);
    }
    assert_in_egraph(make_equal_with_hook(*tm_, t, r), true);
    return counter;
}

// Unlike default_value, this gives true for Booleans. Other non-numeric types get one constant
// each, kept in default_values_ so that repeated calls return the same term.
Term *ModelStore::abstract_value(Type *type)
{
    if (type == tm_->get_bool_type()) {
        return tm_->make_true();
    }
    if (is_numeric(type)) {
        return make_small_value(0, type);
    }
    auto hit = default_values_.find(type);
    if (hit != default_values_.end()) {
        return hit->second;
    }
    int n = 0;
    Term *a = fresh_abstract(n, type);
    default_values_[type] = a;
    return a;
}

} // namespace qsol
