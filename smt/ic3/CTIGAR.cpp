// CTI-guided abstraction refinement; see CTIGAR.h. Concrete cubes are
// literals "v = value" (a Boolean v as v or not v) over the state variables;
// predicate cubes are literals of predicates, as in the base engine.
#include "smt/ic3/CTIGAR.h"

#include "smt/env/Environment.h"
#include "smt/ic3/Timing.h"

#include <algorithm>

namespace qsol::ic3
{

namespace
{

bool by_id(Term *a, Term *b)
{
    return a->id < b->id;
}

bool is_not(TermManager &tm, Term *l)
{
    return l->get_decl() == tm.get_not_decl();
}

Term *strip(TermManager &tm, Term *l)
{
    while (is_not(tm, l)) {
        l = l->get_arg(0);
    }
    return l;
}

// The negation of a literal, with double negations dropped.
Term *negated(TermManager &tm, Term *l)
{
    bool neg = true;
    while (is_not(tm, l)) {
        l = l->get_arg(0);
        neg = !neg;
    }
    return neg ? tm.make_not(l) : l;
}

// Sorted by the identifier of the literal's predicate, duplicates removed.
void sort_cube(TermManager &tm, Cube &c)
{
    std::sort(c.begin(), c.end(), [&](Term *a, Term *b) {
        Term *x = strip(tm, a), *y = strip(tm, b);
        return x->id != y->id ? x->id < y->id : a->id < b->id;
    });
    c.erase(std::unique(c.begin(), c.end()), c.end());
}

} // namespace

// The solver of the lifting queries: the transition formula and the property
// under labels, and a label for every predicate formula it is asked about.
class CTIGAR::LiftingSolver
{
public:
    LiftingSolver(CTIGAR &owner, Term *property)
        : owner_(owner), tm_(owner.m_.tm())
    {
        Configuration config;
        owner.opts_.solver_config(ROLE_SOLVER, config);
        env = std::make_unique<Environment>(config, &tm_);
        trans = make_label(owner.m_.trans());
        prop = make_label(property);
    }
    // The assumption standing for a literal.
    Term *lit(Term *l)
    {
        bool neg = is_not(tm_, l);
        Term *a = neg ? l->get_arg(0) : l;
        if (tm_.is_bool_connective_decl(a->get_decl())) {
            auto it = labels_.find(a);
            Term *x = it != labels_.end() ? it->second : (labels_[a] = make_label(a));
            a = x;
        }
        return neg ? tm_.make_not(a) : a;
    }
    // The literals of cube whose assumptions are in the last unsat core.
    Cube in_core(const Cube &cube)
    {
        TermSet used;
        for (Term *u : env->get_unsat_assumptions()) {
            used.insert(u);
        }
        Cube out;
        for (Term *l : cube) {
            if (used.find(lit(l)) != used.end()) {
                out.push_back(l);
            }
        }
        return out;
    }

    std::unique_ptr<Environment> env;
    Term *trans = nullptr;
    Term *prop = nullptr;

private:
    Term *make_label(Term *f)
    {
        Term *x = owner_.fresh_bool(".ctigar.lift");
        env->assert_formula(tm_.make_iff(x, f));
        return x;
    }
    CTIGAR &owner_;
    TermManager &tm_;
    TermMap labels_;
};

CTIGAR::CTIGAR(SmtModelManager &m, const OptionsManager &opts) : IC3SmtAbs(m, opts)
{
    concrete_trans_ = true;
}

CTIGAR::~CTIGAR() = default;

Tribool CTIGAR::prove(int prop_idx)
{
    if (m_.property(prop_idx).kind == 1) {
        throw Prover::error("liveness not yet supported by CTIGAR", -1);
    }
    // With "tavrin.add_initial_reset" the search starts from a single
    // reset state (built once per model).
    if (opts_.get_bool("tavrin", "add_initial_reset") && !m_.reset_var()) {
        m_.add_initial_reset();
    }
    lifting_.reset();
    lift_uses_ = 0;
    pending_concrete_.clear();
    pending_count_ = 0;
    carrying_ = false;
    return IC3SmtAbs::prove(prop_idx);
}

std::size_t CTIGAR::add_ctigar_predicates(const std::vector<Term *> &preds)
{
    TermManager &tm = m_.tm();
    std::vector<Term *> fresh;
    for (Term *p : preds) {
        p = strip(tm, p);
        if (p == tm.make_true() || p == tm.make_false() || next_pred_.find(p) != next_pred_.end() ||
            std::find(fresh.begin(), fresh.end(), p) != fresh.end()) {
            continue;
        }
        fresh.push_back(p);
    }
    add_solver_predicates(fresh);
    // The refiner's store follows, so that a concrete check of a chain
    // proposes only predicates this engine does not have yet.
    refiner_->add_extra_predicates(fresh);
    return fresh.size();
}

void CTIGAR::encode_system()
{
    TermManager &tm = m_.tm();
    env_->assert_formula(tm.make_or(tm.make_not(act_trans_), m_.trans()));
    std::vector<Term *> preds{m_.init(), property_};
    const std::vector<Term *> initial = refiner_->initial_predicates();
    if (opts_.get_bool("ctigar", "refine_add_extra_preds")) {
        long cap = opts_.get_int("ctigar", "max_init_preds");
        std::size_t n = cap > 0 ? std::min<std::size_t>(static_cast<std::size_t>(cap), initial.size()) : initial.size();
        preds.insert(preds.end(), initial.begin(), initial.begin() + static_cast<long>(n));
    }
    // Predicates the caller gave are never dropped by the cap.
    preds.insert(preds.end(), m_.predicates().begin(), m_.predicates().end());
    preds.insert(preds.end(), pending_preds_.begin(), pending_preds_.end());
    add_ctigar_predicates(preds);
}

void CTIGAR::extract_cube(Cube &state, Cube &inputs, Cube *successor)
{
    TermManager &tm = m_.tm();
    auto read = [&](const TermList &vars, Cube &out, bool next) {
        out.clear();
        for (Term *var : vars) {
            Term *v = next ? m_.next_var(var) : var;
            Term *value = env_->get_model_value(v);
            // A variable without a value stays out: the cube is then a
            // larger set of states, never a wrong one.
            if (!value || !tm.is_model_value(value, true)) {
                continue;
            }
            if (v->get_type() == tm.get_bool_type()) {
                out.push_back(value == tm.make_true() ? v : tm.make_not(v));
            } else {
                out.push_back(m_.equality(v, value));
            }
        }
        sort_cube(tm, out);
    };
    read(m_.state_vars(), state, false);
    read(m_.inputs(), inputs, false);
    if (successor) {
        read(m_.state_vars(), *successor, true);
    }
}

Cube CTIGAR::abstract_cube(const Cube &concrete)
{
    TermManager &tm = m_.tm();
    TermMap assignment;
    for (Term *l : concrete) {
        bool neg = is_not(tm, l);
        Term *a = neg ? l->get_arg(0) : l;
        if (m_.is_state_var(a)) {
            assignment[a] = neg ? tm.make_false() : tm.make_true();
        } else if (!neg && a->get_arity() == 2) {
            Term *lhs = a->get_arg(0), *rhs = a->get_arg(1);
            if (!m_.is_state_var(lhs)) {
                std::swap(lhs, rhs);
            }
            if (m_.is_state_var(lhs)) {
                assignment[lhs] = rhs;
            }
        }
    }
    Cube out;
    for (Term *p : preds_) {
        Term *r = tm.substitute(p, assignment, false, false);
        if (r == tm.make_true()) {
            out.push_back(p);
        } else if (r == tm.make_false()) {
            out.push_back(tm.make_not(p));
        }
    }
    sort_cube(tm, out);
    return out;
}

Cube CTIGAR::lift(const Cube &state, const Cube &inputs, const Cube *succ)
{
    TermManager &tm = m_.tm();
    if (!lifting_ || lift_uses_ > 10) {
        lifting_ = std::make_unique<LiftingSolver>(*this, property_);
        lift_uses_ = 0;
    } else {
        ++lift_uses_;
    }
    LiftingSolver &ls = *lifting_;
    // With a successor: the states of the lifted cube, with these inputs,
    // have this very successor ("not T" is refuted). That holds also where
    // the transition formula is partial (a state outside its guards has no
    // successor at all) or relational, where "every successor lies in the
    // successor cube" would not say that there is one.
    std::vector<Term *> a{succ ? tm.make_not(ls.trans) : ls.prop};
    if (succ) {
        for (Term *l : *succ) {
            a.push_back(ls.lit(l));
        }
    }
    for (Term *l : inputs) {
        a.push_back(ls.lit(l));
    }
    const std::size_t state_from = a.size();
    Cube lifted = state;
    if (opts_.get_bool("ctigar", "use_lifting")) {
        for (Term *l : state) {
            a.push_back(ls.lit(l));
        }
        if (ls.env->solve_with_assumptions(a) == 0) {
            lifted = ls.in_core(state);
        }
    }
    if (!succ) {
        Cube out = abstract_cube(lifted);
        // The lifted cube violates the property: say so in the abstract one
        // too, also when the property's value does not follow from the
        // lifted values by simplification alone.
        Term *bad = negated(tm, property_);
        if (strip(tm, bad) != tm.make_true() && strip(tm, bad) != tm.make_false()) {
            out.push_back(bad);
            sort_cube(tm, out);
        }
        return out;
    }
    pending_concrete_ = lifted;
    Cube abs = abstract_cube(lifted);
    a.resize(state_from);
    for (Term *l : abs) {
        a.push_back(ls.lit(l));
    }
    Cube result = abs;
    if (ls.env->solve_with_assumptions(a) == 0) {
        result = ls.in_core(abs);
        pending_concrete_.clear();
        ++lifting_successes_;
    } else {
        ++lifting_failures_;
    }
    return result;
}

Cube CTIGAR::bad_cube()
{
    Cube state, inputs;
    extract_cube(state, inputs, nullptr);
    return lift(state, inputs, nullptr);
}

void CTIGAR::set_pending(const Cube *cube, long count)
{
    pending_count_ = count;
    pending_concrete_ = cube ? *cube : Cube{};
}

void CTIGAR::new_obligation(Obligation &o)
{
    if (!o.next) {
        pending_concrete_.clear();
        pending_count_ = 0;
    }
    o.concrete = std::move(pending_concrete_);
    pending_concrete_.clear();
    o.count = pending_count_;
    if (carrying_) {
        o.npreds = carried_npreds_;
        carrying_ = false;
    }
}

void CTIGAR::carry_over(Obligation &o)
{
    set_pending(o.concrete.empty() ? nullptr : &o.concrete, o.count);
    carried_npreds_ = o.npreds;
    carrying_ = true;
}

bool CTIGAR::concrete_consecution(const Cube &c, int k, Cube &state, Cube &inputs, Cube &successor)
{
    disable_pending();
    TermManager &tm = m_.tm();
    Term *x = fresh_bool(".ctigar.c");
    Term *clause = tm.make_not(x);
    std::vector<Term *> a = frame_assumptions(k - 1);
    a.push_back(act_trans_);
    a.push_back(x);
    for (Term *l : c) {
        clause = tm.make_or(clause, tm.make_not(l));
        a.push_back(next_literal(l));
    }
    env_->assert_formula(clause);
    bool inductive = solve(a) == 0;
    if (!inductive) {
        extract_cube(state, inputs, &successor);
    }
    env_->assert_formula(tm.make_not(x));
    return inductive;
}

bool CTIGAR::predecessor(Obligation &o, Cube &out)
{
    Cube state, inputs, succ;
    extract_cube(state, inputs, &succ);
    disable_pending();
    long b = o.count;
    if (!o.concrete.empty()) {
        Cube pstate, pinputs, psucc;
        if (concrete_consecution(o.concrete, o.level, pstate, pinputs, psucc)) {
            ++consecution_failures_;
            long threshold = opts_.get_int("ctigar", "refine_caf_threshold");
            if (threshold != 0 && threshold < b + 1) {
                // Block the obligation by its cube strengthened with the
                // interpolant that separates the concrete cube from the
                // frame below.
                std::vector<Term *> conj, extras;
                refine_step(o.concrete, o.level, conj, &extras);
                Cube d = o.cube;
                d.insert(d.end(), conj.begin(), conj.end());
                add_ctigar_predicates(conj);
                add_ctigar_predicates(extras);
                sort_cube(m_.tm(), d);
                set_pending(&o.concrete, b);
                out = std::move(d);
                return false;
            }
            b = b + 1;
        } else {
            // Lift the concrete predecessor against the concrete cube.
            state = std::move(pstate);
            inputs = std::move(pinputs);
            succ = std::move(psucc);
        }
    }
    set_pending(&state, b);
    out = lift(state, inputs, &succ);
    // The abstraction decides the initial-state predicate only where the
    // lifted values fix it; when they leave it open while the concrete cube
    // has no initial state, say so, or the chain would end in a spurious
    // candidate that no predicate refines.
    if (!pending_concrete_.empty() && intersects_init(out)) {
        std::vector<Term *> a{act_init_};
        a.insert(a.end(), pending_concrete_.begin(), pending_concrete_.end());
        if (solve(a) == 0) {
            out.push_back(negated(m_.tm(), m_.init()));
            sort_cube(m_.tm(), out);
        }
    }
    return true;
}

Term *CTIGAR::previous(Term *f)
{
    if (prev_map_.empty()) {
        for (Term *v : m_.state_vars()) {
            prev_map_[m_.next_var(v)] = v;
        }
    }
    return m_.tm().substitute(f, prev_map_, false, false);
}

bool CTIGAR::refine_step(const Cube &c, int k, std::vector<Term *> &conj, std::vector<Term *> *extras)
{
    ScopeTimer timer(refinement_time_);
    ++num_refinements_ctigar_;
    if (c.empty()) {
        return false;
    }
    TermManager &tm = m_.tm();
    Configuration config;
    opts_.solver_config(ROLE_ITP, config);
    Environment env(config, &tm);
    const int g0 = env.create_itp_group();
    env.set_itp_group(g0);
    env.assert_formula(m_.trans());
    env.push_backtrack_point();
    const int ga = env.create_itp_group();
    env.set_itp_group(ga);
    if (k <= 1) {
        env.assert_formula(m_.init());
    } else {
        for (std::size_t j = static_cast<std::size_t>(k - 1); j < frames_.size(); ++j) {
            for (const Cube &b : frames_[j]) {
                Term *clause = tm.make_false();
                for (Term *l : b) {
                    clause = tm.make_or(clause, tm.make_not(l));
                }
                env.assert_formula(clause);
            }
        }
    }
    Term *cube = tm.make_true();
    for (Term *l : c) {
        cube = tm.make_and(cube, l);
    }
    env.assert_formula(tm.make_not(cube));
    int gb = env.create_itp_group();
    env.set_itp_group(gb);
    for (Term *l : c) {
        env.assert_formula(next_literal(l));
    }
    int r = env.solve();
    if (r != 0) {
        env.pop_backtrack_point();
        return false;
    }
    // An interpolant J of (c', the rest): c' implies J and J excludes every
    // successor of the frame outside c. It is taken as the negation of the
    // interpolant of the other side, which speaks of what the frame reaches
    // rather than of c's own values (those give one predicate per
    // concrete value, a refinement that need not end over the reals).
    Term *itp = nullptr;
    try {
        itp = tm.make_not(env.get_interpolant({g0, ga}));
    } catch (const Exception &e) {
        throw Prover::error("refinement failure: " + e.message(), -5);
    }
    std::vector<Term *> stack{itp};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (x->get_decl() == tm.get_and_decl()) {
            for (Term *arg : *x) {
                stack.push_back(arg);
            }
        } else if (x != tm.make_true()) {
            conj.push_back(previous(x));
        }
    }
    if (extras && opts_.get_bool("ctigar", "refine_add_extra_preds")) {
        std::vector<Term *> atoms;
        TermSet seen;
        collect_atoms(tm, itp, atoms, seen);
        for (Term *atom : atoms) {
            extras->push_back(previous(atom));
        }
        if (extras != &conj) {
            std::sort(extras->begin(), extras->end(), by_id);
        }
    }
    std::sort(conj.begin(), conj.end(), by_id);
    env.pop_backtrack_point();
    return true;
}

int CTIGAR::refine_trace(Obligation *first)
{
    long n = first->count;
    long max_steps = opts_.get_int("ctigar", "refine_max_steps");
    int made = 0;
    if (n <= 0 || max_steps < 0) {
        return 0;
    }
    for (Obligation *o = first; o && n > 0 && (max_steps == 0 || made < max_steps); o = o->next) {
        if (n > o->count) {
            std::vector<Term *> preds;
            if (refine_step(o->concrete, o->level, preds, &preds) && add_ctigar_predicates(preds) > 0) {
                ++made;
            }
        }
        n = o->count;
    }
    return made;
}

IC3SmtAbs::BlockResult CTIGAR::handle_abstract_cex(Obligation *start)
{
    if (refine_trace(start) > 0) {
        return BlockResult::Refined;
    }
    // A chain with cubes made over fewer predicates than there are now is
    // searched for again over all of them (its cubes may admit what the
    // newer predicates exclude, and no new predicate would rule it out).
    for (Obligation *o = start; o; o = o->next) {
        if (o->npreds < preds_.size()) {
            return BlockResult::Refined;
        }
    }
    // No refinement along the chain: check it concretely. A concrete path
    // is the counterexample; an infeasible one gives predicates that rule
    // it out.
    Witness trace;
    for (Obligation *o = start; o; o = o->next) {
        trace.push_back(o->cube);
    }
    ScopeTimer timer(refinement_time_);
    ++num_refinements_ctigar_;
    if (!refiner_->refine(trace)) {
        refiner_->get_counterexample(cex_);
        return BlockResult::Counterexample;
    }
    if (add_ctigar_predicates(refiner_->new_predicates()) == 0 && add_ctigar_predicates(refiner_->predicates()) == 0) {
        throw Prover::error("refinement failure: no new predicate rules out the spurious counterexample", -5);
    }
    return BlockResult::Refined;
}

StatList CTIGAR::get_stats()
{
    StatList out;
    for (auto &s : IC3SmtAbs::get_stats()) {
        const std::string &n = s.first;
        if (n != "num_predicates" && n != "num_refinements" && n != "refinement_time" && n != "klive_k" &&
            n != "num_undefined_predicate_values") {
            out.push_back(s);
        }
    }
    out.emplace_back("num_predicates", std::to_string(preds_.size()));
    out.emplace_back("num_refinements", std::to_string(num_refinements_ctigar_));
    out.emplace_back("refinement_time", fixed3(refinement_time_));
    out.emplace_back("num_lifting_abstraction_successes", std::to_string(lifting_successes_));
    out.emplace_back("num_lifting_abstraction_failures", std::to_string(lifting_failures_));
    out.emplace_back("num_consecution_abstraction_failures", std::to_string(consecution_failures_));
    return out;
}

} // namespace qsol::ic3
