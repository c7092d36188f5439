// The model of the IC3 module: classifies the symbols of the declared system
// (state, next-state, input), computes its feature mask and keeps the
// witness builders. Next-state forms are substitutions whose map doubles as
// a cache, so a formula renamed again costs a look-up.
#include "smt/ic3/ModelManager.h"

#include <algorithm>

namespace qsol::ic3
{

Prover::error::~error() = default;
Prover::SearchBoundCallback::~SearchBoundCallback() = default;
Prover::~Prover() = default;
PropertyWitnessBuilder::~PropertyWitnessBuilder() = default;

void Prover::add_predicates(const std::vector<Term *> &preds)
{
    if (!preds.empty()) {
        throw Exception("the selected engine does not use abstraction predicates");
    }
}

bool SmtModelManager::is_user_constant(Term *t) const
{
    Decl *d = t->get_decl();
    return d->arity == 0 && tm_.is_constant_decl(d) && !tm_.term_is_number(d) && t != tm_.make_true() &&
           t != tm_.make_false();
}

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
    next_cache_.clear();
    input_set_.clear();
    props_.clear();
    time_var_ = nullptr;
    kzeno_bounds_.clear();
    TermSet nexts;
    for (auto &[s, n] : vars) {
        state_.push_back(s);
        next_of_[s] = n;
        nexts.insert(n);
    }
    TermSet used;
    collect_vars(trans, used);
    std::vector<Term *> ordered;
    for (auto &n : used) {
        ordered.push_back(n.first);
    }
    std::sort(ordered.begin(), ordered.end(), [](Term *a, Term *b) { return a->id < b->id; });
    for (Term *v : ordered) {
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
    init_ = init;
    trans_ = trans;
    klive_.assign(props.size(), KLiveData());
    for (auto &[f, kind] : props) {
        PropertyRecord r;
        r.formula = f;
        r.kind = kind;
        props_.push_back(r);
    }
    features_ = scan_features(tm_, roots);
}

Term *SmtModelManager::next_var(Term *v) const
{
    auto it = next_of_.find(v);
    return it == next_of_.end() ? nullptr : it->second;
}

Term *SmtModelManager::next(Term *f)
{
    if (next_cache_.empty()) {
        for (auto &kv : next_of_) {
            next_cache_[kv.first] = kv.second;
        }
        for (Term *i : inputs_) {
            next_cache_[i] = i;
        }
    }
    return tm_.substitute(f, next_cache_, false, false);
}

void SmtModelManager::set_kzeno_time_var(Term *v)
{
    if (!is_state_var(v)) {
        throw Exception("time var should be a state variable");
    }
    time_var_ = v;
}

void SmtModelManager::set_kzeno_bound(int prop, Term *bound)
{
    if (prop < 0 || static_cast<std::size_t>(prop) >= props_.size() || props_[prop].kind != 1) {
        throw Exception("bad property index");
    }
    kzeno_bounds_.resize(props_.size(), nullptr);
    kzeno_bounds_[prop] = bound;
}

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

void SmtModelManager::build_witness(int prop, bool holds, Witness &w)
{
    PropertyRecord &p = property(prop);
    p.holds = holds ? 1 : 0;
    for (auto it = builders_.rbegin(); it != builders_.rend(); ++it) {
        (*it)->build(*this, p, w);
    }
    p.witness = w;
}

Term *SmtModelManager::make_var(Type *type, const std::string &name, bool state)
{
    Term *v = tm_.make_constant(tm_.make_fresh_symbol(name, type));
    next_cache_.clear();
    if (state) {
        Term *n = tm_.make_constant(tm_.make_fresh_symbol(name + ".next", type));
        state_.push_back(v);
        next_of_[v] = n;
    } else {
        inputs_.push_back(v);
        input_set_.insert(v);
    }
    return v;
}

KLiveData SmtModelManager::get_klive_data(int prop) const
{
    if (prop < 0 || static_cast<std::size_t>(prop) >= klive_.size()) {
        return KLiveData();
    }
    return klive_[prop];
}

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
    const std::string id = std::to_string(f->id);
    Term *init = init_, *trans = trans_;
    Term *counted = not_p;
    KLiveData out;
    if (use_kzeno) {
        Term *tv = time_var_;
        Term *t = make_var(tv->get_type(), ".{kz-T}" + id, true);
        Term *t1 = next_var(t);
        Term *tset = nullptr, *b = nullptr;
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
            if (!is_state_var(v)) {
                throw Exception("non-state var found in kzeno bound");
            }
            if (v->get_type() == tm_.get_bool_type()) {
                throw Exception("Boolean var found in kzeno bound");
            }
        }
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
            bound = tm_.substitute(bound, copies, false, false);
        }
        Term *step = b ? b : bound;
        if (tset) {
            trans = tm_.make_and(trans, tm_.make_or(tm_.make_not(tset), frozen));
            out.time_set = tset;
        } else {
            out.time_set = frozen;
        }
        Term *progress = tm_.make_and(not_p, tm_.make_not(tm_.make_leq(tv, tm_.make_plus(t, step))));
        Term *e = make_var(tm_.get_bool_type(), ".{kz-E}" + id, true);
        Term *e1 = next_var(e);
        init = tm_.make_and(init, tm_.make_not(e));
        trans = tm_.make_and(trans, tm_.make_and(tm_.make_or(e1, frozen),
                                                 tm_.make_or(tm_.make_not(e1), tm_.make_and(progress, next(snap)))));
        out.time_copy = t;
        out.bound_var = b;
        out.bound = bound;
        out.event = e;
        counted = e;
    }
    // Over words the counter is a 32-bit word; otherwise an integer, or a
    // real when the model counts with reals.
    const bool words = (features_ & FEATURE_BV) != 0;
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
    trans = tm_.make_and(trans, tm_.make_or(tm_.make_and(tm_.make_not(counted), tm_.make_equal(k1, k)),
                                            tm_.make_and(counted, tm_.make_equal(k1, plus))));
    init_ = init;
    trans_ = trans;
    out.counter = k;
    out.initialized = true;
    d = out;
}

Term *SmtModelManager::equality(Term *v, Term *value)
{
    if (v->get_type() == tm_.get_bool_type()) {
        return tm_.make_iff(v, value);
    }
    return tm_.make_equal(v, value);
}

} // namespace qsol::ic3
