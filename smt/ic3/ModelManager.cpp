// The model of the IC3 module: classifies the symbols of the declared system
// (state, next-state, input), computes its feature mask and keeps the
// witness builders. Next-state forms are substitutions whose map doubles as
// a cache, so a formula renamed again costs a look-up.
#include "smt/ic3/ModelManager.h"

#include "smt/terms/TermPrinter.h"

#include <algorithm>
#include <fstream>
#include <iostream>

namespace qsol::ic3
{

// Keeps the transition system the engines work on: its variables, initial and transition formulas,
// properties and the tables that rename between current and next state. A call to initialize
// resets all of that; later calls may extend the system with variables, liveness counters or
// definitions, or reshape it with a reset variable, a property variable or a functional form. Each
// reshaping pushes a witness builder, and build_witness runs these last to first to bring a result
// back to the system as it was before. New state variables invalidate the renaming and
// classification caches, which is why make_var clears them.
Prover::error::~error() = default;
Prover::SearchBoundCallback::~SearchBoundCallback() = default;
Prover::~Prover() = default;
PropertyWitnessBuilder::~PropertyWitnessBuilder() = default;

// An empty list passes, so a caller need not ask first whether there is anything to hand over.
void Prover::add_predicates(const std::vector<Term *> &preds)
{
    if (!preds.empty()) {
        throw Exception("the selected engine does not use abstraction predicates");
    }
}

SmtModelManager::SmtModelManager(TermManager &tm) : tm_(tm), mapper_(tm, &aig_) {}

SmtModelManager::~SmtModelManager() = default;

bool SmtModelManager::is_user_constant(Term *t) const
{
    // Numbers and the truth values also have arity 0; without these tests they would be collected
    // as variables and end up among the inputs.
    Decl *d = t->get_decl();
    return d->arity == 0 && tm_.is_constant_decl(d) && !tm_.term_is_number(d) && t != tm_.make_true() &&
           t != tm_.make_false();
}

// Adds to out without clearing it, so calls can accumulate. The explicit stack keeps deep terms
// from using up the call stack, and the seen set makes a shared subterm cost one visit.
void SmtModelManager::collect_vars(Term *t, TermSet &out)
{
    TermSet seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted) {
            continue;
        }
        if (is_user_constant(x)) {
            out.insert(x);
        }
        for (Term *a : *x) {
            stack.push_back(a);
        }
    }
}

namespace
{

// Whether every subterm is Boolean, whether uninterpreted functions,
// bit-vector terms or arithmetic terms occur.
unsigned scan_features(TermManager &tm, const std::vector<Term *> &roots)
{
    // Starts from purely Boolean; a single subterm of another type clears that flag, whether or
    // not it sets one of the others.
    bool boolean = true, uf = false, bv = false, arith = false;
    TermSet seen;
    std::vector<Term *> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted) {
            continue;
        }
        if (x->get_type() != tm.get_bool_type()) {
            boolean = false;
            if (tm.is_bv_type(x->get_type())) {
                bv = true;
            } else if (x->get_type() == tm.get_int_type() || x->get_type() == tm.get_real_type()) {
                arith = true;
            }
        }
        // arrays need the equality theory as functions do: the default
        // array engine reads its e-graph
        if ((x->get_arity() > 0 && tm.is_uf_decl(x->get_decl())) || tm.is_array_type(x->get_type())) {
            uf = true;
        }
        for (Term *a : *x) {
            stack.push_back(a);
        }
    }
    return (boolean ? FEATURE_BOOLEAN : 0u) | (uf ? FEATURE_UF : 0u) | (bv ? FEATURE_BV : 0u) |
           (arith ? FEATURE_ARITH : 0u);
}

} // namespace

void SmtModelManager::initialize(const std::vector<std::pair<Term *, Term *>> &vars, Term *init, Term *trans,
                                 const std::vector<std::pair<Term *, int>> &props)
{
    state_.clear();
    inputs_.clear();
    next_of_.clear();
    // The renaming caches must go with the tables they are seeded from, or the old system's pairs
    // would survive into the new one.
    next_cache_.clear();
    input_set_.clear();
    props_.clear();
    time_var_ = nullptr;
    kzeno_bounds_.clear();
    cur_of_.clear();
    cur_cache_.clear();
    state_formula_cache_[0].clear();
    state_formula_cache_[1].clear();
    reset_ = nullptr;
    functional_ = false;
    def_init_.clear();
    def_next_.clear();
    // These builders refer to variables of the earlier reshaping. The list of builders added from
    // outside is left alone.
    reshape_builders_.clear();
    TermSet nexts;
    for (auto &[s, n] : vars) {
        state_.push_back(s);
        next_of_[s] = n;
        cur_of_[n] = s;
        nexts.insert(n);
    }
    TermSet used;
    collect_vars(trans, used);
    std::vector<Term *> ordered;
    for (auto &n : used) {
        ordered.push_back(n.first);
    }
    // Ordered by term id, so that the order of the inputs does not depend on how the set is
    // iterated.
    std::sort(ordered.begin(), ordered.end(), [](Term *a, Term *b) { return a->id < b->id; });
    for (Term *v : ordered) {
        // What is neither a current nor a next-state variable is an input: with the pair (x, x')
        // and the transition formula x' = x + i, the inputs are just i.
        if (!is_state_var(v) && nexts.find(v) == nexts.end()) {
            inputs_.push_back(v);
            input_set_.insert(v);
        }
    }
    std::vector<Term *> roots{init, trans};
    for (auto &[f, kind] : props) {
        roots.push_back(f);
    }
    // Initial formula and properties may speak of state variables only.
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // Root 1 is the transition formula, the one place where inputs and next-state variables
        // may occur.
        if (i == 1) {
            continue;
        }
        TermSet vs;
        collect_vars(roots[i], vs);
        for (auto &n : vs) {
            if (!is_state_var(n.first)) {
                throw Exception("init and properties can't contain inputs");
            }
        }
    }
    // The user's formulas are kept beside the working ones, which liveness counting and reshaping
    // replace.
    init_ = user_init_ = init;
    trans_ = user_trans_ = trans;
    user_props_.clear();
    klive_.assign(props.size(), KLiveData());
    for (auto &[f, kind] : props) {
        user_props_.push_back(f);
        PropertyRecord r;
        r.formula = f;
        r.kind = kind;
        props_.push_back(r);
    }
    // Assigned afresh, which also drops the functional flag of an earlier make_functional.
    features_ = scan_features(tm_, roots);
}

// Null for anything that is not a current-state variable, next-state variables included.
Term *SmtModelManager::next_var(Term *v) const
{
    auto it = next_of_.find(v);
    return it == next_of_.end() ? nullptr : it->second;
}

Term *SmtModelManager::next(Term *f)
{
    return rename(f, next_of_, next_cache_);
}

Term *SmtModelManager::rename(Term *f, const TermMap &of, TermMap &cache)
{
    // Seeded only when empty, so a change to the variable table must clear the cache or the new
    // pair would never be renamed. Inputs map to themselves because they have no next-state form.
    if (cache.empty()) {
        for (auto &kv : of) {
            cache[kv.first] = kv.second;
        }
        for (Term *i : inputs_) {
            cache[i] = i;
        }
    }
    return tm_.substitute(f, cache, false, false);
}

void SmtModelManager::set_kzeno_time_var(Term *v)
{
    if (!is_state_var(v)) {
        throw Exception("time var should be a state variable");
    }
    time_var_ = v;
}

// Takes liveness properties (kind 1) only. The list grows to one entry per property, with null for
// those that have no bound yet.
void SmtModelManager::set_kzeno_bound(int prop, Term *bound)
{
    if (prop < 0 || static_cast<std::size_t>(prop) >= props_.size() || props_[prop].kind != 1) {
        throw Exception("bad property index");
    }
    kzeno_bounds_.resize(props_.size(), nullptr);
    kzeno_bounds_[prop] = bound;
}

// Null both for an index out of range and for a property without a bound; init_klive_data relies
// on this to report a missing bound.
Term *SmtModelManager::kzeno_bound(int prop) const
{
    return prop >= 0 && static_cast<std::size_t>(prop) < kzeno_bounds_.size() ? kzeno_bounds_[prop] : nullptr;
}

PropertyRecord &SmtModelManager::property(int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= props_.size()) {
        throw Exception("Invalid property index");
    }
    return props_[i];
}

void SmtModelManager::add_witness_builder(std::unique_ptr<PropertyWitnessBuilder> b)
{
    builders_.push_back(std::move(b));
}

// The verdict is stored first because the builders read it to tell a counterexample from an
// invariant. Reshapings are undone in reverse order, since a later one was applied on top of the
// earlier; the outside builders then see a witness without the added variables.
void SmtModelManager::build_witness(int prop, bool holds, Witness &w)
{
    PropertyRecord &p = property(prop);
    p.holds = holds ? 1 : 0;
    for (auto it = reshape_builders_.rbegin(); it != reshape_builders_.rend(); ++it) {
        (*it)->build(*this, p, w);
    }
    for (auto it = builders_.rbegin(); it != builders_.rend(); ++it) {
        (*it)->build(*this, p, w);
    }
    p.witness = w;
}

Term *SmtModelManager::make_var(Type *type, const std::string &name, bool state)
{
    // Counts calls, not variables: a state variable adds two, one for itself and one for its
    // next-state twin.
    ++name_counter_;
    // The exact name: made again with the same type it is the same variable;
    // another type makes the term manager refuse the name.
    Term *v = tm_.make_constant(tm_.make_symbol(name, type));
    if (!state) {
        // Registered nowhere: a caller that needs an input adds it itself.
        return v;
    }
    Term *n = make_var(type, name + ".next", false);
    // The caches hold terms renamed without the new pair, and answers that took v for something
    // other than a state variable.
    next_cache_.clear();
    cur_cache_.clear();
    state_formula_cache_[0].clear();
    state_formula_cache_[1].clear();
    // In term order; a pair made again goes in once more, in front of its
    // first copy.
    auto by_id = [](Term *a, Term *b) { return a->id < b->id; };
    state_.insert(std::lower_bound(state_.begin(), state_.end(), v, by_id), v);
    next_of_[v] = n;
    cur_of_[n] = v;
    return v;
}

// An index out of range gives an empty record with its initialized flag unset, not an exception.
KLiveData SmtModelManager::get_klive_data(int prop) const
{
    if (prop < 0 || static_cast<std::size_t>(prop) >= klive_.size()) {
        return KLiveData();
    }
    return klive_[prop];
}

// Extends the system with a counter of the steps that leave a state where the property fails or,
// with use_kzeno, where the event variable is true. The new formulas are built in locals and
// stored together at the end. A property can be given its counter once; a second call throws until
// restore_system has dropped the first.
void SmtModelManager::init_klive_data(int prop, bool use_kzeno, bool fixed_bound)
{
    if (prop < 0 || static_cast<std::size_t>(prop) >= klive_.size()) {
        throw Exception("invalid klive property index");
    }
    KLiveData &d = klive_[prop];
    Term *bound = kzeno_bound(prop);
    if (use_kzeno && !bound) {
        throw Exception("no kzeno bound for the property");
    }
    if (d.initialized) {
        throw Exception("klive data already initialized for property");
    }
    Term *f = props_[prop].formula;
    Term *not_p = tm_.make_not(f);
    // The formula's id goes into the names, which keeps the variables of different properties
    // apart and gives the same variables when the same formula is counted again.
    const std::string id = std::to_string(f->id);
    Term *init = init_, *trans = trans_;
    Term *counted = not_p;
    KLiveData out;
    if (use_kzeno) {
        Term *tv = time_var_;
        // Holds the value of the time variable at the last event; progress is measured from there.
        Term *t = make_var(tv->get_type(), ".{kz-T}" + id, true);
        Term *t1 = next_var(t);
        Term *tset = nullptr, *b = nullptr;
        // Without a fixed bound the step is a state variable rather than the bound's own term, and
        // a Boolean variable is added that can force the copies to stand still.
        if (!fixed_bound) {
            tset = make_var(tm_.get_bool_type(), ".{kz-T-set}" + id, true);
            b = make_var(t->get_type(), ".{kz-B}" + id, true);
        }
        TermSet free;
        collect_vars(bound, free);
        std::vector<Term *> bound_vars;
        for (auto &n : free) {
            bound_vars.push_back(n.first);
        }
        std::sort(bound_vars.begin(), bound_vars.end(), [](Term *x, Term *y) { return x->id < y->id; });
        for (Term *v : bound_vars) {
            // The bound is evaluated on saved copies, which exist for non-Boolean state variables
            // only.
            if (!is_state_var(v)) {
                throw Exception("non-state var found in kzeno bound");
            }
            if (v->get_type() == tm_.get_bool_type()) {
                throw Exception("Boolean var found in kzeno bound");
            }
        }
        // Two relations grow side by side: snap says that the copies equal the originals in one
        // state, frozen that the copies keep their values over a step.
        Term *snap = tm_.make_equal(tv, t);
        Term *frozen = tm_.make_equal(t, t1);
        TermMap copies;
        for (Term *v : bound_vars) {
            Term *y = make_var(v->get_type(), ".{kz-" + std::string(v->get_decl()->name) + "}" + id, true);
            snap = tm_.make_and(snap, tm_.make_equal(v, y));
            frozen = tm_.make_and(frozen, tm_.make_equal(y, next_var(y)));
            copies[v] = y;
        }
        if (!copies.empty()) {
            // The bound now reads the saved values, so it stays constant between events even while
            // the original variables move.
            bound = tm_.substitute(bound, copies, false, false);
        }
        Term *step = b ? b : bound;
        if (tset) {
            // Whenever the Boolean variable is true, the copies must keep their values over the
            // step.
            trans = tm_.make_and(trans, tm_.make_or(tm_.make_not(tset), frozen));
            out.time_set = tset;
        } else {
            out.time_set = frozen;
        }
        // Time has to pass the saved value by more than the step: with 10 saved and a step of 3,
        // time 13 is not yet progress and 14 is.
        Term *progress = tm_.make_and(not_p, tm_.make_not(tm_.make_leq(tv, tm_.make_plus(t, step))));
        Term *e = make_var(tm_.get_bool_type(), ".{kz-E}" + id, true);
        Term *e1 = next_var(e);
        // No event has happened in the initial state.
        init = tm_.make_and(init, tm_.make_not(e));
        // Either the next state carries an event or the copies stay as they are. An event needs
        // progress in the current state, and the copies in the next state are then equal to the
        // originals there, which starts the next measurement.
        trans = tm_.make_and(trans, tm_.make_and(tm_.make_or(e1, frozen),
                                                 tm_.make_or(tm_.make_not(e1), tm_.make_and(progress, next(snap)))));
        out.time_copy = t;
        out.bound_var = b;
        out.bound = bound;
        out.event = e;
        // From here on events are counted instead of plain failures of the property, so failures
        // too close in time do not add up.
        counted = e;
    }
    // Over words alone the counter is a 32-bit word; otherwise an integer,
    // or a real when the model counts with reals.
    const bool words = (features_ & FEATURE_BV) != 0 && (features_ & FEATURE_ARITH) == 0;
    // The type has to suit the rest of the system: one real state variable is enough to make the
    // counter real, and the word case below overrides both.
    Type *type = tm_.get_int_type();
    for (Term *v : state_) {
        if (v->get_type() == tm_.get_real_type()) {
            type = v->get_type();
        }
    }
    if (words) {
        type = tm_.get_bv_type(32);
    }
    auto number = [&](long v) { return words ? tm_.make_bv_number(Number(v), 32) : tm_.make_number(Number(v)); };
    Term *k = make_var(type, ".{kz-K}" + id, true);
    Term *k1 = next_var(k);
    init = tm_.make_and(init, tm_.make_equal(k, number(0)));
    Term *plus = words ? tm_.make_bv_add(k, number(1)) : tm_.make_plus(k, number(1));
    // The value of counted in the current state decides the step: if it is true, true, false over
    // three steps from the start, the counter reads 0, 1, 2, 2.
    trans = tm_.make_and(trans, tm_.make_or(tm_.make_and(tm_.make_not(counted), tm_.make_equal(k1, k)),
                                            tm_.make_and(counted, tm_.make_equal(k1, plus))));
    init_ = init;
    trans_ = trans;
    out.counter = k;
    out.initialized = true;
    // The reference is still valid here, because making variables does not touch the vector it
    // points into.
    d = out;
}

// Booleans are linked by an equivalence, other types by an equality, so callers need not look at
// the type.
Term *SmtModelManager::equality(Term *v, Term *value)
{
    if (v->get_type() == tm_.get_bool_type()) {
        return tm_.make_iff(v, value);
    }
    return tm_.make_equal(v, value);
}

// The formula as given to initialize, without the disjuncts and variables a reshaping puts into
// the property record. Null for an index out of range.
Term *SmtModelManager::user_property(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < user_props_.size() ? user_props_[i] : nullptr;
}

// The inverse of next_var: null unless v is a next-state variable.
Term *SmtModelManager::cur_of(Term *v) const
{
    auto it = cur_of_.find(v);
    return it == cur_of_.end() ? nullptr : it->second;
}

// Renames next-state variables back to current ones, with a cache of its own, as the two
// directions map the same terms differently.
Term *SmtModelManager::cur(Term *f)
{
    return rename(f, cur_of_, cur_cache_);
}

bool SmtModelManager::is_state_formula(Term *f, bool inputs_allowed)
{
    // One cache for each setting, since x + i = 0 with an input i is accepted when inputs are
    // allowed and refused when they are not.
    TermMap &cache = state_formula_cache_[inputs_allowed ? 1 : 0];
    auto it = cache.find(f);
    if (it != cache.end()) {
        return it->second == tm_.make_true();
    }
    TermSet vars;
    collect_vars(f, vars);
    bool ok = true;
    for (auto &n : vars) {
        if (!is_state_var(n.first) && !(inputs_allowed && is_input(n.first))) {
            ok = false;
            break;
        }
    }
    cache[f] = ok ? tm_.make_true() : tm_.make_false();
    return ok;
}

// A formula without variables counts as an input formula, since nothing in it is outside the
// inputs.
bool SmtModelManager::is_input_formula(Term *f)
{
    if (is_input(f)) {
        return true;
    }
    TermSet vars;
    collect_vars(f, vars);
    for (auto &n : vars) {
        if (!is_input(n.first)) {
            return false;
        }
    }
    return true;
}

Term *SmtModelManager::make_copy_var(Term *v, bool state, const std::string &suffix)
{
    std::string name = v->get_decl()->name;
    // The bars of a quoted symbol are taken off before the suffix goes on: |a b| with .input gives
    // a b.input, whereas appending after the closing bar would not make one symbol.
    if (name.size() > 1 && name.front() == '|' && name.back() == '|') {
        name = name.substr(1, name.size() - 2);
    }
    return make_var(v->get_type(), name + suffix, state);
}

// Only the name of the fresh symbol is used. It is made with the Boolean type, and make_var needs
// the same type for the same name, which holds for the callers in this file.
std::string SmtModelManager::fresh_name(const std::string &prefix)
{
    return tm_.make_fresh_symbol(prefix, tm_.get_bool_type())->name;
}

// The name takes the counter before make_var advances it by two: at 4 the variable is .{sv}4, and
// the next call in a row makes .{sv}6.
Term *SmtModelManager::new_statevar()
{
    return make_var(tm_.get_bool_type(), ".{sv}" + std::to_string(name_counter_), true);
}

// Takes the system back to a mark by dropping the state variables added since, together with their
// next-state pairs and definitions, and then putting the marked formulas back.
void SmtModelManager::restore_system(const SystemMark &mark)
{
    TermSet kept;
    for (Term *v : mark.state) {
        kept.insert(v);
    }
    for (Term *v : state_) {
        if (kept.contains(v)) {
            continue;
        }
        auto n = next_of_.find(v);
        // A variable can stand in the list twice, and its second copy finds the pair already gone.
        if (n != next_of_.end()) {
            // The inverse entry goes first, as its key is read through the iterator that the next
            // line invalidates.
            cur_of_.erase(n->second);
            next_of_.erase(n);
        }
        def_init_.erase(v);
        def_next_.erase(v);
    }
    // a property's K-liveness entry whose counter went with the extension
    // is made again by the next proof that counts
    for (KLiveData &d : klive_) {
        if (d.initialized && d.counter && !kept.contains(d.counter)) {
            d = KLiveData();
        }
    }
    // Replaced only after the loop, which needs the extended list to find what was added.
    state_ = mark.state;
    init_ = mark.init;
    trans_ = mark.trans;
    next_cache_.clear();
    cur_cache_.clear();
    state_formula_cache_[0].clear();
    state_formula_cache_[1].clear();
}

// Conjoins an initial value and a next-state definition for an existing state variable. The two
// terms are used as given; only v itself is checked.
void SmtModelManager::define_statevar(Term *v, Term *init_value, Term *next_fn)
{
    Term *n = next_var(v);
    if (!n) {
        throw Exception("only a state variable can be defined");
    }
    // The definitions are also kept as terms while the system is in functional form, where
    // functional_definition can look them up.
    if (functional_) {
        def_init_[v] = init_value;
        def_next_[v] = next_fn;
    }
    init_ = tm_.make_and(init_, equality(v, init_value));
    trans_ = tm_.make_and(trans_, equality(n, next_fn));
}

// Either half is null when nothing was recorded, as for a variable defined before make_functional.
std::pair<Term *, Term *> SmtModelManager::functional_definition(Term *v) const
{
    auto i = def_init_.find(v);
    auto n = def_next_.find(v);
    return {i == def_init_.end() ? nullptr : i->second, n == def_next_.end() ? nullptr : n->second};
}

void SmtModelManager::sort_inputs()
{
    std::sort(inputs_.begin(), inputs_.end(), [](Term *a, Term *b) { return a->id < b->id; });
}

namespace
{

// Whether the witness literal l speaks of the Boolean variable x (as x, its
// negation, or x compared with a truth value); positive tells its polarity.
bool literal_on(TermManager &tm, Term *l, Term *x, bool &positive)
{
    bool neg = false;
    // Any number of negations is peeled off, each flipping the polarity. For not (x = false) the
    // negation and the comparison with false cancel out, and x counts as positive.
    while (l->get_decl() == tm.get_not_decl()) {
        neg = !neg;
        l = l->get_arg(0);
    }
    if (l == x) {
        positive = !neg;
        return true;
    }
    if (l->get_arity() == 2 && (l->get_decl() == tm.get_iff_decl() || tm.is_equal_decl(l->get_decl()))) {
        Term *a = l->get_arg(0), *b = l->get_arg(1);
        // Puts x on the left, so that the test below covers both ways of writing the comparison.
        if (b == x) {
            std::swap(a, b);
        }
        if (a == x) {
            // a comparison with anything but a truth value has no polarity:
            // it counts as negative, which drops it wherever it stands
            positive = (b == tm.make_true()) != neg;
            return true;
        }
    }
    return false;
}

// Maps a witness of the reshaped system without the variable x at polarity
// pos (the reset variable, true in the added state; or the validity
// variable, false there): a counterexample loses its first state (the added
// one) and every literal on x; an invariant loses every clause holding x
// at the other polarity (such a clause holds in every state of the original
// system) and, in the others, the literals on x. Empty entries go.
void drop_added_state(TermManager &tm, PropertyRecord &prop, Witness &w, Term *x, bool pos)
{
    bool emptied = false;
    if (prop.holds == 0 && !w.empty()) {
        // The first state of a counterexample is the added one, whatever literals it holds;
        // emptying it here lets the sweep at the end remove it.
        w[0].clear();
        emptied = true;
    }
    for (Cube &e : w) {
        Cube kept;
        bool drop = false;
        for (Term *l : e) {
            bool p = false;
            if (!literal_on(tm, l, x, p)) {
                kept.push_back(l);
            } else if (prop.holds == 1 && p != pos) {
                // With the reset variable and pos true, a clause holding not r is dropped whole,
                // while r or c shrinks to c, because r is false in the original states.
                drop = true;
                break;
            }
        }
        if (drop) {
            e.clear();
            emptied = true;
        } else {
            e = std::move(kept);
        }
    }
    if (emptied) {
        w.erase(std::remove_if(w.begin(), w.end(), [](const Cube &c) { return c.empty(); }), w.end());
    }
}

// Undoes add_initial_reset on a witness. The reset variable is true in the added first state and
// false afterwards, hence the polarity it passes.
class InitialResetWitnessBuilder : public PropertyWitnessBuilder
{
public:
    explicit InitialResetWitnessBuilder(Term *reset) : reset_(reset) {}
    int build(SmtModelManager &mgr, PropertyRecord &prop, Witness &w) override
    {
        drop_added_state(mgr.tm(), prop, w, reset_, true);
        return 1;
    }

private:
    Term *reset_;
};

// Undoes make_functional, which adds two variables but a single extra state.
class FunctionalWitnessBuilder : public PropertyWitnessBuilder
{
public:
    FunctionalWitnessBuilder(Term *valid, Term *reset) : valid_(valid), reset_(reset) {}
    int build(SmtModelManager &mgr, PropertyRecord &prop, Witness &w) override
    {
        TermManager &tm = mgr.tm();
        // The validity variable is false in the added state and true along every legal run after
        // it, the opposite of the reset variable.
        drop_added_state(tm, prop, w, valid_, false);
        if (prop.holds == 1) {
            // The reset variable is false in every state of the original
            // system: the invariant is read there.
            drop_added_state(tm, prop, w, reset_, true);
            return 1;
        }
        // The added first state has just been removed. A second drop_added_state would take a real
        // state with it, so only the literals on the reset variable are erased here.
        for (Cube &e : w) {
            e.erase(std::remove_if(e.begin(), e.end(),
                                   [&](Term *l) {
                                       bool p = false;
                                       return literal_on(tm, l, reset_, p);
                                   }),
                    e.end());
        }
        return 1;
    }

private:
    Term *valid_, *reset_;
};

// The property's state variable S stands for the property P in every
// reachable state: a counterexample loses the literals on S, an invariant
// reads S as P.
class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder
{
public:
    SimplePropertyWitnessBuilder(Term *var, Term *formula) : var_(var), formula_(formula) {}
    int build(SmtModelManager &mgr, PropertyRecord &prop, Witness &w) override
    {
        TermManager &tm = mgr.tm();
        bool kept_any = false;
        for (Cube &e : w) {
            Cube kept;
            for (Term *l : e) {
                bool p = false;
                if (!literal_on(tm, l, var_, p)) {
                    kept.push_back(l);
                } else if (prop.holds == 1) {
                    // The literal is replaced, not dropped, because the clause may depend on it: S
                    // or c reads as P or c, and not S or c as not P or c.
                    kept.push_back(p ? formula_ : tm.make_not(formula_));
                }
            }
            kept_any = kept_any || !kept.empty();
            e = std::move(kept);
        }
        // Zero tells the caller that no literal is left in any entry.
        return kept_any ? 1 : 0;
    }

private:
    Term *var_, *formula_;
};

} // namespace

// Puts one state in front of every run so that the initial formula becomes the single literal r: a
// run s0, s1 turns into the reset state, s0, s1. A second call does nothing until initialize
// clears the reset variable.
void SmtModelManager::add_initial_reset()
{
    if (reset_) {
        return;
    }
    Term *r = make_var(tm_.get_bool_type(), fresh_name(".reset"), true);
    Term *r1 = next_var(r);
    Term *init = init_, *trans = trans_;
    for (PropertyRecord &p : props_) {
        // The values of the other variables are arbitrary in the reset state, so the property must
        // hold there trivially.
        p.formula = tm_.make_or(r, p.formula);
    }
    Term *init1 = next(init);
    init_ = r;
    // While r is true the step lands in a state satisfying the old initial formula; afterwards the
    // old transition formula applies. The next value of r is false on every step, so the reset
    // state cannot come back.
    trans_ = tm_.make_and(tm_.make_not(r1), tm_.make_and(tm_.make_or(tm_.make_not(r), init1), tm_.make_or(r, trans)));
    // The new transition formula no longer has the shape make_functional gives it.
    functional_ = false;
    reset_ = r;
    reshape_builders_.push_back(std::make_unique<InitialResetWitnessBuilder>(r));
}

// Gives the property a Boolean state variable that equals it in every reachable original state,
// and makes that variable the property.
void SmtModelManager::make_property_statevar(int prop)
{
    PropertyRecord &rec = property(prop);
    Term *p = rec.formula;
    if (reset_) {
        // undo the reset's disjunct
        if (p->get_decl() == tm_.get_or_decl() && p->get_arity() == 2 &&
            (p->get_arg(0) == reset_ || p->get_arg(1) == reset_)) {
            p = p->get_arg(0) == reset_ ? p->get_arg(1) : p->get_arg(0);
        } else {
            // The reset variable may sit deeper in the formula; outside the reset state it is
            // false, so that value is put in its place.
            TermMap m;
            m[reset_] = tm_.make_false();
            p = tm_.substitute(p, m, false, false);
        }
    }
    // The property already is a state variable, so the system and the record stay untouched.
    if (is_state_var(p)) {
        return;
    }
    Term *s = make_var(tm_.get_bool_type(), fresh_name(".prop" + std::to_string(prop)), true);
    Term *s1 = next_var(s);
    Term *p1 = next(p);
    // Tied on both sides of a step: the next-state half carries the equivalence on to each
    // successor.
    Term *link = tm_.make_and(tm_.make_iff(s, p), tm_.make_iff(s1, p1));
    if (reset_) {
        rec.formula = tm_.make_or(reset_, s);
    } else {
        rec.formula = s;
        // Only without a reset does the initial formula have to fix s. With one it stays the
        // single literal r, and the step out of the reset state fixes s through the next-state
        // half.
        init_ = tm_.make_and(init_, tm_.make_iff(s, p));
    }
    trans_ = tm_.make_and(trans_, link);
    functional_ = false;
    reshape_builders_.push_back(std::make_unique<SimplePropertyWitnessBuilder>(s, p));
}

// Moves every constraint into a validity variable: the next state is read from new inputs, one per
// state variable, and v records whether the run so far was legal in the old system. Does nothing
// if the system already has this form.
void SmtModelManager::make_functional()
{
    if (functional_) {
        return;
    }
    Term *init = init_, *trans = trans_;
    Term *eqs = tm_.make_true();
    // The reset and validity variables are made after the loop and get no input copy; the
    // transition formula below defines their next values.
    const TermList states = state_;
    for (Term *p : states) {
        Term *in = make_copy_var(p, false, ".input");
        // An input already listed under that name is not added twice.
        if (input_set_.insert(in).inserted) {
            inputs_.push_back(in);
        }
        eqs = tm_.make_and(eqs, equality(next_var(p), in));
    }
    sort_inputs();
    Term *init1 = next(init);
    Term *r = make_var(tm_.get_bool_type(), fresh_name(".reset"), true);
    Term *v = make_var(tm_.get_bool_type(), fresh_name(".valid"), true);
    Term *r1 = next_var(r), *v1 = next_var(v);
    init_ = tm_.make_and(r, tm_.make_not(v));
    // Leaving the reset state needs the old initial formula in the next state; any other step
    // needs v and the old transition formula. After one illegal step v is false and, with r false
    // too, can never become true again.
    Term *legal = tm_.make_and(tm_.make_or(tm_.make_not(r), init1), tm_.make_or(r, tm_.make_and(v, trans)));
    trans_ = tm_.make_and(tm_.make_and(tm_.make_not(r1), tm_.make_iff(v1, legal)), eqs);
    functional_ = true;
    features_ |= FEATURE_FUNCTIONAL;
    for (PropertyRecord &p : props_) {
        // Runs that broke the old rules cannot violate the property, as v is false in them; the
        // same goes for the reset state.
        p.formula = tm_.make_or(tm_.make_not(v), p.formula);
    }
    reshape_builders_.push_back(std::make_unique<FunctionalWitnessBuilder>(v, r));
}

// Writes the system as annotated terms to a file, or to standard output for the path "-". Returns
// false if the file cannot be opened or the stream has failed by the end.
bool SmtModelManager::write_model(const std::string &path)
{
    std::ofstream file;
    if (path != "-") {
        file.open(path);
        if (!file) {
            return false;
        }
    }
    std::ostream &out = path == "-" ? std::cout : file;
    SmtLib2TermPrinter::Annotations notes;
    TermList list, next_copies;
    auto note = [&](Term *t, const char *key, const std::string &value) {
        // Annotations collect per term, so a state variable that is also the property keeps both
        // its notes.
        notes[t].emplace_back(key, value);
        list.push_back(t);
    };
    note(init_, "init", "true");
    note(trans_, "trans", "true");
    if (!props_.empty()) {
        // Only the first property is written, under index 0.
        note(props_[0].formula, "invar-property", "0");
    }
    for (Term *s : state_) {
        Term *n = next_var(s);
        note(s, "next", n->get_decl()->name);
        next_copies.push_back(n);
    }
    PrinterSettings settings;
    SmtLib2TermPrinter printer(tm_, &settings, "", "", true, &notes);
    printer.print_list(out, list, next_copies);
    // Flushing first brings a late write error into the stream state that the return value
    // reports.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace qsol::ic3
