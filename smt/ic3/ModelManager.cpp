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

Term *SmtModelManager::equality(Term *v, Term *value)
{
    if (v->get_type() == tm_.get_bool_type()) {
        return tm_.make_iff(v, value);
    }
    return tm_.make_equal(v, value);
}

} // namespace qsol::ic3
