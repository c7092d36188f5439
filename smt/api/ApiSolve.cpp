// Assertions, solving, models, enumerations, cores and statistics at the
// function interface, with the adapters that turn the caller's callbacks
// into the environment's hooks.
#include "smt/api/ApiSupport.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <sstream>

using namespace qsol;
using namespace qsol::api;

namespace {

// The caller's core extractor for one core query: the clauses flattened,
// each ended by 0, and the labels handed over in one writable array.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
public:
    // Both pointers are kept as given, so the caller's data must stay valid for as long as the
    // extractor is installed.
    CBooleanUnsatCoreExtractor(qsol_unsat_core_extractor_callback cb, void *data) : cb_(cb), data_(data) {}
    // Gives the callback n as the number of clauses and reads it back as the size of the core. The
    // result is false when the callback returns nonzero or claims more labels than the array
    // holds.
    bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &labels,
                 std::vector<int> &core) override
    {
        // Clauses {1, -2} and {2} become 1 -2 0 2 0 with n = 2. A literal can't be 0, as that is
        // what ends a clause.
        std::vector<int> flat;
        for (const auto &c : clauses) {
            flat.insert(flat.end(), c.begin(), c.end());
            flat.push_back(0);
        }
        // The callback writes the core over the labels, so it works on a copy and the labels
        // passed in stay as they are.
        core = labels;
        size_t n = clauses.size();
        // The size is checked before the resize below, which would otherwise pad the core with
        // zeros the callback did not write.
        if (cb_(flat.data(), core.data(), &n, data_) != 0 || n > core.size()) {
            return false;
        }
        core.resize(n);
        return true;
    }

private:
    qsol_unsat_core_extractor_callback cb_;
    void *data_;
};

// Maps 0 to QSOL_UNSAT and 1 to QSOL_SAT. A negative status becomes a large unsigned number, so -1
// fails the range test and gives QSOL_UNKNOWN without indexing the table.
qsol_result map_status(int status)
{
    static const qsol_result table[2] = {QSOL_UNSAT, QSOL_SAT};
    return static_cast<unsigned>(status) <= 1 ? table[status] : QSOL_UNKNOWN;
}

// Turns a model of tagged atoms into an array of literal handles. The array belongs to the hook
// and is overwritten by the next model, so a callback that keeps the literals must copy them out.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
public:
    CAllSatModelFoundHook(Environment &env, qsol_all_sat_model_callback cb, void *data)
        : env_(env), cb_(cb), data_(data)
    {
    }
    bool model_found(const std::vector<TaggedTerm> &model) override
    {
        scratch_.clear();
        TermManager &tm = env_.get_term_manager();
        for (TaggedTerm t : model) {
            Term *atom = untag_term(t);
            // A set tag means the atom is false in the model: p with its tag set reaches the
            // caller as the term "not p".
            scratch_.push_back(wrap(term_tag(t) ? tm.make_not(atom) : atom));
        }
        // A nonzero answer of the callback becomes true, and a null callback counts as such an
        // answer.
        return cb_ ? cb_(scratch_.data(), static_cast<int>(scratch_.size()), data_) != 0 : true;
    }

private:
    Environment &env_;
    qsol_all_sat_model_callback cb_;
    void *data_;
    std::vector<qsol_term> scratch_;
};

// Shows a model to the caller as an iterator whose record lives on the stack of model_found. The
// handle is dead once the callback returns, and it must not go to qsol_destroy_model_iterator,
// which would delete a record that was not allocated.
class CModelFoundHook : public ModelFoundHook {
public:
    CModelFoundHook(Environment &env, qsol_model_callback cb, void *data) : env_(env), cb_(cb), data_(data) {}
    bool model_found(ModelStore::iterator begin, ModelStore::iterator end) override
    {
        ModelIteratorRecord rec{&env_, begin, end};
        return cb_ ? cb_(qsol_model_iterator{&rec}, data_) != 0 : true;
    }

private:
    Environment &env_;
    qsol_model_callback cb_;
    void *data_;
};

// Unwraps a handle array, throwing at the first null or foreign term, so a caller inside guarded
// does no work on a partly valid list.
std::vector<Term *> terms_of(EnvRecord &r, qsol_term *terms, size_t n)
{
    std::vector<Term *> out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(term_of(r, terms[i]));
    }
    return out;
}

// Adds the Boolean check to term_of. Types are compared by pointer, against the Boolean type of
// this environment's own term manager.
Term *formula_of(EnvRecord &r, qsol_term t)
{
    Term *f = term_of(r, t);
    if (f->get_type() != r.env->get_term_manager().get_bool_type()) {
        throw Exception("formula is not Boolean: " + term_repr_short(f));
    }
    return f;
}

} // namespace

extern "C" {

// A bad handle or a term that is not Boolean gives -1, with the reason left in the record's last
// error.
int qsol_assert_formula(qsol_env env, qsol_term formula)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->assert_formula(formula_of(r, formula));
        return 0;
    });
}

int qsol_push_backtrack_point(qsol_env env)
{
    return guarded(env, -1, [](EnvRecord &r) {
        r.env->push_backtrack_point();
        return 0;
    });
}

int qsol_pop_backtrack_point(qsol_env env)
{
    return guarded(env, -1, [](EnvRecord &r) {
        r.env->pop_backtrack_point();
        return 0;
    });
}

// A count needs no error capture, so the record is read directly; a dead handle gives -1.
int qsol_num_backtrack_points(qsol_env env)
{
    EnvRecord *r = record_of(env);
    return r ? r->env->count_backtrack_points() : -1;
}

// A library error also comes back as QSOL_UNKNOWN, so the last error text is what tells it from a
// search that ended without an answer.
qsol_result qsol_solve(qsol_env env)
{
    return guarded(env, QSOL_UNKNOWN, [](EnvRecord &r) { return map_status(r.env->solve()); });
}

qsol_result qsol_solve_with_assumptions(qsol_env env, qsol_term *assumptions, size_t n)
{
    return guarded(env, QSOL_UNKNOWN, [&](EnvRecord &r) {
        // The assumptions are all checked before the search starts; one invalid handle gives
        // QSOL_UNKNOWN without solving.
        std::vector<Term *> lits = terms_of(r, assumptions, n);
        return map_status(r.env->solve_with_assumptions(lits));
    });
}

qsol_term qsol_get_model_value(qsol_env env, qsol_term t)
{
    return guarded(env, error_term, [&](EnvRecord &r) { return wrap(r.env->get_model_value(term_of(r, t))); });
}

} // extern "C"

namespace {

// The list of terms read, checked as the environment's once (again only
// when it is another list, or terms were collected since).
std::vector<Term *> &checked_read_list(EnvRecord &r, const qsol_term *terms, size_t n)
{
    // This buffer is shared by qsol_get_model_values and qsol_get_model_value_changes, so reading
    // two different lists in turn checks the terms again at each switch.
    std::vector<Term *> &in = r.read_terms;
    // Equal pointers prove nothing after a collection, as an address may then belong to another
    // term. The sweep count must match as well before the ownership checks can be skipped.
    const std::uint64_t sweeps = r.env->get_term_manager().term_sweeps();
    bool same = r.read_terms_checked && r.read_terms_sweeps == sweeps && in.size() == n;
    for (size_t i = 0; same && i < n; ++i) {
        same = in[i] == static_cast<Term *>(terms[i].repr);
    }
    if (!same) {
        // Cleared before the buffer is overwritten: if term_of throws halfway, the half-written
        // list stays marked as unchecked and is not taken for a good one next time.
        r.read_terms_checked = false;
        in.resize(n);
        for (size_t i = 0; i < n; ++i) {
            in[i] = term_of(r, terms[i]);
        }
        r.read_terms_checked = true;
        r.read_terms_sweeps = sweeps;
    }
    return in;
}

} // namespace

extern "C" {

// Rewrites just the values that differ from the last call and lists their positions, so the caller
// must pass the same values array again, untouched. Both values and changed need room for n
// entries. With n = 4 and changes at 1 and 3, values[1] and values[3] are written, changed starts
// 1, 3 and num_changed is 2.
int qsol_get_model_value_changes(qsol_env env, const qsol_term *terms, size_t n, qsol_term *values, int all,
                                 size_t *changed, size_t *num_changed)
{
    // The answer for a failed call: each value is the error term and each position counts as
    // changed, so the caller keeps no stale value.
    auto every = [&] {
        std::fill(values, values + n, error_term);
        for (size_t i = 0; i < n; ++i) {
            changed[i] = i;
        }
        *num_changed = n;
    };
    const int rc = guarded(env, -1, [&](EnvRecord &r) {
        std::vector<Term *> &in = checked_read_list(r, terms, n);
        std::vector<Term *> &out = r.change_values;
        // Another length, or a caller asking for all values, makes the earlier values useless as a
        // base. The kept values and the environment's own changes are dropped together, so that
        // the two stay in step.
        if (out.size() != n || all != 0) {
            out.assign(n, nullptr);
            r.env->drop_model_value_changes();
        }
        r.env->get_model_value_changes(in.data(), n, out.data(), &r.changed);
        for (const std::size_t i : r.changed) {
            values[i] = wrap(out[i]);
        }
        std::copy(r.changed.begin(), r.changed.end(), changed);
        *num_changed = r.changed.size();
        return 0;
    });
    if (rc != 0) {
        every();
        // The handle is looked up again because the failure may have been a dead environment.
        // Emptying change_values makes its size differ from any nonzero n, so the next call starts
        // afresh.
        if (EnvRecord *r = record_of(env); r != nullptr && r->env) {
            r->change_values.clear();
            r->env->drop_model_value_changes();
        }
    }
    return rc;
}

int qsol_get_model_values(qsol_env env, const qsol_term *terms, size_t n, qsol_term *values)
{
    // Filled before anything can fail. The results are copied in after the last step that may
    // throw, so a failed call leaves error terms throughout and not a mixture.
    std::fill(values, values + n, error_term);
    return guarded(env, -1, [&](EnvRecord &r) {
        // A list read again as it was, with no term collected since, was
        // checked then (the terms of a trace's variables, model after
        // model).
        std::vector<Term *> &in = checked_read_list(r, terms, n);
        std::vector<Term *> &out = r.read_values;
        out.resize(n);
        r.env->get_model_values(in.data(), n, out.data());
        for (size_t i = 0; i < n; ++i) {
            values[i] = wrap(out[i]);
        }
        return 0;
    });
}

// Unlike the two readers above, this one checks each term on each call, and its buffer belongs to
// the thread and not to the environment.
int qsol_get_model_truths(qsol_env env, const qsol_term *terms, size_t n, signed char *truths)
{
    std::fill(truths, truths + n, static_cast<signed char>(-1));
    const int rc = guarded(env, -1, [&](EnvRecord &r) {
        // (the list's buffer is kept: a caller reads one list per answer)
        thread_local std::vector<Term *> in;
        in.resize(n);
        for (size_t i = 0; i < n; ++i) {
            in[i] = term_of(r, terms[i]);
        }
        r.env->get_model_truths(in.data(), n, truths);
        return 0;
    });
    if (rc != 0) {
        // The environment writes straight into the caller's array, so an error partway could leave
        // some truths set; they are all put back to -1.
        std::fill(truths, truths + n, static_cast<signed char>(-1));
    }
    return rc;
}

// The record is allocated here and must be released with qsol_destroy_model_iterator. It points at
// the environment without owning it, so it must not be used after the environment is gone.
qsol_model_iterator qsol_create_model_iterator(qsol_env env)
{
    return guarded(env, qsol_model_iterator{nullptr}, [](EnvRecord &r) {
        auto begin = r.env->model_begin();
        auto end = r.env->model_end();
        return qsol_model_iterator{new ModelIteratorRecord{r.env.get(), begin, end}};
    });
}

// A null handle reads as an empty model and gives 0.
int qsol_model_iterator_has_next(qsol_model_iterator it)
{
    auto *rec = static_cast<ModelIteratorRecord *>(it.repr);
    return rec && rec->current != rec->end ? 1 : 0;
}

// Gives the current pair and then advances. Either output may be null, and the step is taken all
// the same; at the end, or for a null handle, -1 is returned and nothing is written.
int qsol_model_iterator_next(qsol_model_iterator it, qsol_term *t, qsol_term *value)
{
    auto *rec = static_cast<ModelIteratorRecord *>(it.repr);
    if (!rec || rec->current == rec->end) {
        return -1;
    }
    if (t) {
        *t = wrap(rec->current->first);
    }
    if (value) {
        *value = wrap(rec->current->second);
    }
    ++rec->current;
    return 0;
}

// Takes iterators from qsol_create_model_iterator; a null handle is harmless, as deleting null
// does nothing.
void qsol_destroy_model_iterator(qsol_model_iterator it) { delete static_cast<ModelIteratorRecord *>(it.repr); }

// The hook lives on this call's stack, so the callback and its data are needed just until the call
// returns. The important terms are checked before the enumeration begins.
int qsol_all_sat(qsol_env env, qsol_term *important, size_t n, qsol_all_sat_model_callback cb, void *user_data)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        CAllSatModelFoundHook hook(*r.env, cb, user_data);
        return r.env->all_sat(&hook, terms_of(r, important, n));
    });
}

// Works like qsol_all_sat, except that the callback receives a model iterator in place of an array
// of literals.
int qsol_diversify(qsol_env env, qsol_term *terms, size_t n, qsol_model_callback cb, void *user_data)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        CModelFoundHook hook(*r.env, cb, user_data);
        return r.env->diversify_models(&hook, terms_of(r, terms, n));
    });
}

int qsol_add_preferred_for_branching(qsol_env env, qsol_term t)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->add_preferred_for_branching(term_of(r, t));
        return 0;
    });
}

int qsol_set_branching_polarity(qsol_env env, qsol_term t, int value)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        // 1 prefers true and 0 prefers false; another value, such as -1, gives l_Undef.
        r.env->set_branching_polarity(term_of(r, t), value == 1 ? l_True : value == 0 ? l_False : l_Undef);
        return 0;
    });
}

int qsol_set_keep_search_trail(qsol_env env, int on)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->set_keep_model_trail(on != 0);
        return 0;
    });
}

int qsol_set_chronological_backtracking(qsol_env env, int on)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->set_chronological_backtracking(on != 0);
        return 0;
    });
}

int qsol_set_plain_clauses_apart(qsol_env env, int on)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->set_plain_clauses_apart(on != 0);
        return 0;
    });
}

// No term is read here, so guarded is not used and the last error text stays as it was.
int qsol_clear_preferred_for_branching(qsol_env env)
{
    EnvRecord *r = record_of(env);
    if (!r) {
        return -1;
    }
    r->env->clear_preferred_for_branching();
    return 0;
}

int qsol_reorder_preferred_for_branching(qsol_env env, const qsol_term *terms, size_t n)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        // The whole list is unwrapped first, so an invalid handle leaves the present order alone.
        std::vector<Term *> in(n);
        for (size_t i = 0; i < n; ++i) {
            in[i] = term_of(r, terms[i]);
        }
        r.env->reorder_preferred_for_branching(in.data(), n);
        return 0;
    });
}

// Takes no environment: the test is set for the process as a whole.
void qsol_set_process_stop_test(int (*test)(void)) { set_process_stop_test(test); }

int qsol_set_termination_test(qsol_env env, qsol_termination_callback cb, void *user_data)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.termination.callback = cb;
        r.termination.user_data = user_data;
        // The environment is given a pointer into the record, so a later call changes the callback
        // in place. A null callback leaves the test installed, where it does nothing. The caller's
        // data must outlive its use by the environment.
        r.env->set_termination_test(&r.termination);
        return 0;
    });
}

int qsol_create_itp_group(qsol_env env)
{
    return guarded(env, -1, [](EnvRecord &r) { return r.env->create_itp_group(); });
}

int qsol_set_itp_group(qsol_env env, int group)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        r.env->set_itp_group(group);
        return 0;
    });
}

qsol_term qsol_get_interpolant(qsol_env env, int *groups, size_t n)
{
    return guarded(env, error_term, [&](EnvRecord &r) {
        std::vector<int> a(groups, groups + n);
        return wrap(r.env->get_interpolant(a));
    });
}

// The array is the caller's to release with qsol_free. When the core itself can't be had, size is
// not written, so the returned pointer must be tested first.
qsol_term *qsol_get_unsat_core(qsol_env env, size_t *size)
{
    return guarded(env, static_cast<qsol_term *>(nullptr),
                   [&](EnvRecord &r) { return copy_terms(r.env->get_unsat_core(), size); });
}

qsol_term *qsol_get_unsat_core_ext(qsol_env env, size_t *size, qsol_unsat_core_extractor_callback cb,
                                   void *user_data)
{
    return guarded(env, static_cast<qsol_term *>(nullptr), [&](EnvRecord &r) {
        // Checked here because the extractor calls its callback without a null test.
        if (!cb) {
            throw Exception("invalid callback: null");
        }
        CBooleanUnsatCoreExtractor extractor(cb, user_data);
        r.env->set_unsat_core_extractor(&extractor);
        // The extractor is a local object, so it must be uninstalled on an exception too, or the
        // environment would keep a dangling pointer. Declared after the extractor, this guard runs
        // before the extractor is destroyed.
        ScopeExit uninstall([&r] { r.env->set_unsat_core_extractor(nullptr); });
        return copy_terms(r.env->get_unsat_core(), size);
    });
}

qsol_term *qsol_get_unsat_assumptions(qsol_env env, size_t *size)
{
    return guarded(env, static_cast<qsol_term *>(nullptr),
                   [&](EnvRecord &r) { return copy_terms(r.env->get_unsat_assumptions(), size); });
}

qsol_term *qsol_get_asserted_formulas(qsol_env env, size_t *size)
{
    return guarded(env, static_cast<qsol_term *>(nullptr), [&](EnvRecord &r) {
        std::vector<Term *> out;
        r.env->get_asserted_formulas(out);
        return copy_terms(out, size);
    });
}

// Gives the clauses of the engine as terms, one term for each clause the iterator visits, in its
// order.
qsol_term *qsol_get_dpll_clauses(qsol_env env, size_t *size)
{
    return guarded(env, static_cast<qsol_term *>(nullptr), [&](EnvRecord &r) {
        std::vector<Term *> out;
        for (auto it = DpllClauseIterator::begin(*r.env), end = DpllClauseIterator::end(*r.env); it != end; ++it) {
            out.push_back(r.env->dpll_clause_to_term(*it));
        }
        return copy_terms(out, size);
    });
}

// Needs no environment, as the count covers the whole process.
long long qsol_decisions_of_process(void) { return static_cast<long long>(DpllSolver::decisions_of_process()); }

char *qsol_get_search_stats(qsol_env env)
{
    return guarded(env, static_cast<char *>(nullptr), [](EnvRecord &r) {
        std::ostringstream out;
        r.env->print_search_stats(out, "");
        return copy_text(out.str());
    });
}

// The roots are checked before anything is collected, and a root listed twice is kept once.
// Handles the caller still means to use belong among the roots, since other terms may be freed.
int qsol_collect_garbage(qsol_env env, qsol_term *roots, size_t n)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        TermSet keep;
        for (Term *t : terms_of(r, roots, n)) {
            keep.insert(t);
        }
        r.env->gc(keep);
        return 0;
    });
}

} // extern "C"
