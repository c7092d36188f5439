// The LA theory solver: atoms to simplex constraints, assumptions by levels,
// simplex and integer checks, conflicts and models.
#include "smt/theory/la/LaSolverInterface.h"

#include <algorithm>

namespace qsol {

namespace {
// Branch and bound nodes one complete check may explore.
constexpr long branch_limit = 100000;
} // namespace

LaSolverInterface::LaSolverInterface(LaConfig *config, TermManager *tm)
    : TheorySolver(tm), config_(config), mapper_(*tm), simplex_(proofs_wanted(config), 0), slacks_(mapper_),
      integer_(simplex_, slacks_, proofs_wanted(config), 0)
{
    proofs_ = proofs_wanted(config_);
    simplex_.pivoting_threshold_ = config_->pivoting_greedy_threshold;
    // implied bounds are refuted by proofs that interpolation does not read
    simplex_.deduction_level_ = config_->deduction_enabled && !interpolating(config_) ? 2 : 0;
    integer_.set_equality_elimination(config_->laz_equality_elimination);
}

LaSolverInterface::~LaSolverInterface() = default;

void LaSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    mapper_.set_logger(l);
}

void LaSolverInterface::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    simplex_.set_termination_test(test);
    integer_.set_termination_test(test);
}

bool LaSolverInterface::is_arith_atom(TermManager &tm, Term *atom)
{
    Decl *d = atom->get_decl();
    if (d == tm.get_leq_decl(true) || d == tm.get_leq_decl(false)) {
        return true;
    }
    Type *arg = nullptr;
    return tm.is_equal_decl(d, &arg) && arg && (arg == tm.get_int_type() || arg == tm.get_real_type());
}

TellAtomResult LaSolverInterface::tell_atom(Term *atom)
{
    TellAtomResult r;
    if (!is_arith_atom(*term_manager, atom)) {
        return r;
    }
    if (!mapper_.is_mapped_atom(atom)) {
        log_line(4, "LA") << "tell_atom: ";
        logger->write_term(*term_manager, atom);
        logger->endl();
    }
    map_polarity(atom, false);
    Type *arg = nullptr;
    if (term_manager->is_equal_decl(atom->get_decl(), &arg) &&
        (arg == term_manager->get_int_type() || config_->split_rat_eq)) {
        if (split_atoms_.insert(atom).second) {
            queue_split(atom);
        }
    } else {
        map_polarity(atom, true);
    }
    r.owned = true;
    r.wants_assignments = true;
    return r;
}

void LaSolverInterface::map_polarity(Term *atom, bool negated)
{
    la::Constraint c;
    const int index = mapper_.map_literal(atom, negated, &c, true);
    if (index_state_.count(index) != 0) {
        return;
    }
    bool integer = !c.lhs.empty();
    for (const auto &e : c.lhs.entries()) {
        Term *t = mapper_.term_of_var(e.var);
        const bool is_int = t && t->get_type() == term_manager->get_int_type();
        if (is_int && !integer_.is_integer_var(e.var)) {
            integer_.set_integer_var(e.var);
            has_integers_ = true;
        }
        integer = integer && is_int;
    }
    if (integer && !laz::tighten_integer_constraint(c)) {
        // an equality without integer solutions, or a disequality that
        // always holds over the integers
        index_state_[index] = c.kind == la::EQ ? ALWAYS_FALSE : ALWAYS_TRUE;
        return;
    }
    if (c.lhs.empty()) {
        index_state_[index] = la::LinearTermMapper::is_trivially_false(c) ? ALWAYS_FALSE : ALWAYS_TRUE;
        return;
    }
    slacks_.tell(simplex_, index, c, integer);
    index_state_[index] = TOLD;
}

void LaSolverInterface::retract_atom(Term *atom)
{
    // The constraints of the atom stay registered and inactive: the mapper
    // and the slack table give indices and variables back only in stack
    // order, and an unasserted constraint costs the simplex nothing. A split
    // still to hand out goes with its equality.
    split_atoms_.erase(atom);
    if (pending_set_.erase(atom) != 0) {
        pending_splits_.erase(std::find(pending_splits_.begin(), pending_splits_.end(), atom));
    }
}

void LaSolverInterface::queue_split(Term *eq)
{
    if (pending_set_.insert(eq).second) {
        pending_splits_.push_back(eq);
    }
}

bool LaSolverInterface::has_pending() { return last_check_ && !in_conflict_ && !pending_splits_.empty(); }

LemmaDescriptor LaSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    if (pending_splits_.empty()) {
        throw error("no pending LA lemma");
    }
    Term *e = pending_splits_.back();
    pending_splits_.pop_back();
    pending_set_.erase(e);
    ++num_splits_;
    TermManager &tm = *term_manager;
    // the two inequalities exactly as written, whatever the simplifier
    // would make of them
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *l1 = tm.make_leq(e->get_arg(0), e->get_arg(1));
    Term *l2 = tm.make_leq(e->get_arg(1), e->get_arg(0));
    tm.set_hook_enabled(hook);
    out = {make_theory_lit(e, false), make_theory_lit(l1, true), make_theory_lit(l2, true)};
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "split: ";
        logger->write_term(tm, e);
        logger->endl();
    }
    LemmaDescriptor d;
    d.handle = static_cast<std::int32_t>(lemma_terms_.size());
    d.flags = LEMMA_GHOST | LEMMA_INTERNAL_ATOMS | LEMMA_COPY_DECISION | LEMMA_ITP_GROUPS;
    d.related_term = e;
    lemma_terms_.push_back(e);
    keep_split_proof(e, l1, l2);
    return d;
}

void LaSolverInterface::retract_lemma(std::int32_t handle)
{
    Term *e = lemma_terms_.at(static_cast<std::size_t>(handle));
    if (split_atoms_.contains(e)) {
        queue_split(e);
    }
}

void LaSolverInterface::new_level() { level_marks_.push_back(pushed_.size()); }

void LaSolverInterface::pop_to(std::size_t height)
{
    while (pushed_.size() > height) {
        simplex_.pop_constraint();
        pushed_.pop_back();
    }
}

void LaSolverInterface::cancel_until(unsigned level)
{
    if (level < level_marks_.size()) {
        pop_to(level_marks_[level]);
        level_marks_.resize(level);
    }
    in_conflict_ = false;
    conflict_.clear();
}

bool LaSolverInterface::assume_literal(TheoryLit lit)
{
    if (in_conflict_) {
        return false;
    }
    const int index = mapper_.index_of_bound_literal(static_cast<la::Literal>(lit));
    auto st = index_state_.find(index);
    if (index == 0 || st == index_state_.end() || st->second == ALWAYS_TRUE) {
        return true;
    }
    if (st->second == ALWAYS_FALSE) {
        in_conflict_ = true;
        conflict_.assign(1, lit);
        ++num_conflicts_;
        keep_unit_conflict(lit);
        return false;
    }
    pushed_.push_back(index);
    if (!simplex_.push_constraint(index)) {
        set_conflict(simplex_.conflict_);
        keep_conflict_proof(simplex_.conflict_proof_);
        return false;
    }
    return true;
}

void LaSolverInterface::set_conflict(const std::vector<int> &indices)
{
    in_conflict_ = true;
    ++num_conflicts_;
    conflict_.clear();
    for (int i : indices) {
        la::Literal l = mapper_.literal_of_index(i);
        if (l == 0) {
            throw error("LA conflict over the unknown constraint " + std::to_string(i));
        }
        conflict_.push_back(static_cast<TheoryLit>(l));
    }
}

bool LaSolverInterface::check(bool partial)
{
    last_check_ = check_once(partial);
    return last_check_;
}

bool LaSolverInterface::check_once(bool partial)
{
    if (in_conflict_) {
        return false;
    }
    ++num_checks_;
    if (!simplex_.check(false)) {
        set_conflict(simplex_.conflict_);
        keep_conflict_proof(simplex_.conflict_proof_);
        return false;
    }
    if (partial || !has_integers_) {
        return true;
    }
    switch (integer_.check(branch_limit)) {
    case laz::Solver::UNSAT:
        set_conflict(integer_.conflict());
        if (proofs_) {
            la::LaProof *p = integer_.take_conflict_proof();
            keep_conflict_proof(p);
            la::release_proof(p);
        }
        return false;
    case laz::Solver::SAT:
        return true;
    default:
        // no integer answer within the bound: the search stops with an
        // unknown result rather than a guess
        throw TerminationTest::terminated("LA: integer branch and bound gave up");
    }
}

void LaSolverInterface::get_conflict(std::vector<TheoryLit> &out) { out = conflict_; }

TheoryLit LaSolverInterface::next_implied()
{
    while (simplex_.next_implied_ < simplex_.num_implied_) {
        const la::ImpliedConstraint &e = simplex_.implied_[static_cast<std::size_t>(simplex_.next_implied_++)];
        const la::Literal l = mapper_.literal_of_index(e.index);
        // only a literal of a told atom whose reasons are literals too
        if (l == 0 || !std::all_of(e.premises.begin(), e.premises.end(),
                                   [&](int p) { return mapper_.literal_of_index(p) != 0; })) {
            continue;
        }
        last_implied_ = e.index;
        ++num_implied_;
        if (logger->verbosity >= 4) {
            log_line(4, "LA") << "get_next_implied: ";
            if (la::literal_negated(l)) {
                *logger << "!";
            }
            logger->write_term(*term_manager, la::literal_atom(l));
            logger->endl();
        }
        return static_cast<TheoryLit>(l);
    }
    last_implied_ = 0;
    return 0;
}

bool LaSolverInterface::explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out)
{
    const int k = mapper_.index_of_bound_literal(static_cast<la::Literal>(lit));
    // The simplex lists the implication until it backtracks past it. The
    // oldest entry of the constraint is the one to use: its reasons were
    // asserted before every later derivation of the same literal, so they
    // precede the literal however the search came to assign it.
    const la::ImpliedConstraint *entry = nullptr;
    for (const auto &e : simplex_.implied_) {
        if (e.index == k) {
            entry = &e;
            break;
        }
    }
    if (entry) {
        explanations_[k] = entry->premises;
        keep_explanation_proof(k);
    }
    auto it = explanations_.find(k);
    if (it == explanations_.end()) {
        throw error("LA: no explanation of an implied literal");
    }
    if (!required && it->second.size() > config_->lazy_expl_threshold) {
        return false;
    }
    out.clear();
    for (int p : it->second) {
        out.push_back(static_cast<TheoryLit>(mapper_.literal_of_index(p)));
    }
    return true;
}

void LaSolverInterface::compute_model()
{
    model_.clear();
    simplex_.build_model({});
    for (int v = 1; v < mapper_.next_var(); ++v) {
        if (!mapper_.term_of_var(v)) {
            continue;
        }
        Number value;
        // the integer solver answers only after a successful integer check
        const bool integer = has_integers_ && integer_.status() != 0;
        if ((integer && integer_.get_model_value(v, value)) || simplex_.get_model_value(v, value)) {
            model_[v] = value;
        }
    }
}

bool LaSolverInterface::evaluate(Term *t, Number &out)
{
    TermManager &tm = *term_manager;
    Decl *d = t->get_decl();
    if (tm.term_is_number(d, &out)) {
        return true;
    }
    const int var = mapper_.var_of_term(t, true);
    if (var > 0) {
        // a variable that no asserted constraint mentions is 0
        auto it = model_.find(var);
        out = it == model_.end() ? Number(0L) : it->second;
        return true;
    }
    const bool plus = d == tm.get_plus_decl(true) || d == tm.get_plus_decl(false);
    const bool times = d == tm.get_times_decl(true) || d == tm.get_times_decl(false);
    if (!plus && !times) {
        return false;
    }
    out = Number(plus ? 0L : 1L);
    for (Term *a : *t) {
        Number v;
        if (!evaluate(a, v)) {
            return false;
        }
        if (plus) {
            out += v;
        } else {
            out *= v;
        }
    }
    return true;
}

Term *LaSolverInterface::model_value(Term *t)
{
    Type *type = t->get_type();
    if (type != term_manager->get_int_type() && type != term_manager->get_real_type()) {
        return nullptr;
    }
    Number value;
    return evaluate(t, value) ? term_manager->make_number(value) : nullptr;
}

void LaSolverInterface::build_abstract_model() { compute_model(); }

bool LaSolverInterface::model_equal(Term *a, Term *b)
{
    Number va, vb;
    return evaluate(a, va) && evaluate(b, vb) && va.equals(vb);
}

bool LaSolverInterface::detect_alien(Term *t)
{
    TermManager &tm = *term_manager;
    Decl *d = t->get_decl();
    if (d == tm.get_leq_decl(true) || d == tm.get_leq_decl(false)) {
        return false;
    }
    if (tm.is_equal_decl(d)) {
        return detect_alien(t->get_arg(0)) || detect_alien(t->get_arg(1));
    }
    Type *type = t->get_type();
    if (type != tm.get_int_type() && type != tm.get_real_type()) {
        return true;
    }
    if (tm.is_term_ite_decl(d) || tm.is_constant_decl(d)) {
        return false;
    }
    if (tm.is_internal_decl(d)) {
        return tm.is_array_read_decl(d);
    }
    return true;
}

void LaSolverInterface::add_interface_term(Term *t)
{
    TermManager &tm = *term_manager;
    Type *type = t->get_type();
    if (type != tm.get_int_type() && type != tm.get_real_type()) {
        return;
    }
    Decl *d = t->get_decl();
    const bool linear = tm.term_is_number(d) || d == tm.get_plus_decl(true) || d == tm.get_plus_decl(false) ||
                        d == tm.get_times_decl(true) || d == tm.get_times_decl(false);
    if (!linear) {
        mapper_.var_of_term(t, false);
    }
    interface_terms_.insert(t);
}

void LaSolverInterface::remove_interface_term(Term *t) { interface_terms_.erase(t); }

bool LaSolverInterface::equality_relevant(Term *a, Term *b)
{
    TermManager &tm = *term_manager;
    Type *type = a->get_type();
    if (type != tm.get_int_type() && type != tm.get_real_type()) {
        return false;
    }
    auto unary_app = [&](Term *x) { return x->get_arity() == 1 && tm.is_uf_decl(x->get_decl()); };
    return (tm.term_is_number(a->get_decl()) && unary_app(b)) || (tm.term_is_number(b->get_decl()) && unary_app(a));
}

StatPairList LaSolverInterface::statistics()
{
    StatPairList out{{"checks", std::to_string(num_checks_)},
                     {"conflicts", std::to_string(num_conflicts_)},
                     {"implications", std::to_string(num_implied_)},
                     {"num equalities split", std::to_string(num_splits_)}};
    simplex_.get_statistics(out);
    if (has_integers_) {
        integer_.get_statistics(out);
    }
    return out;
}

} // namespace qsol
