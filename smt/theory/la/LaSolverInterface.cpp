// The LA theory solver: atoms to simplex constraints, assumptions by levels,
// simplex and integer checks, conflicts and models.
#include "smt/theory/la/LaSolverInterface.h"

namespace qsol {

namespace {
// Branch and bound nodes one complete check may explore.
constexpr long branch_limit = 100000;
} // namespace

LaSolverInterface::LaSolverInterface(LaConfig *config, TermManager *tm)
    : TheorySolver(tm), config_(config), mapper_(*tm), simplex_(false, 0), slacks_(mapper_),
      integer_(simplex_, slacks_, false, 0)
{
    simplex_.pivoting_threshold_ = config_->pivoting_greedy_threshold;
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
    map_polarity(atom, true);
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

void LaSolverInterface::retract_atom(Term *)
{
    // The constraints of the atom stay registered and inactive: the mapper
    // and the slack table give indices and variables back only in stack
    // order, and an unasserted constraint costs the simplex nothing.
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
        return false;
    }
    pushed_.push_back(index);
    if (!simplex_.push_constraint(index)) {
        set_conflict(simplex_.conflict_);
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
    if (in_conflict_) {
        return false;
    }
    ++num_checks_;
    if (!simplex_.check(false)) {
        set_conflict(simplex_.conflict_);
        return false;
    }
    if (partial || !has_integers_) {
        return true;
    }
    switch (integer_.check(branch_limit)) {
    case laz::Solver::UNSAT:
        set_conflict(integer_.conflict());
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

proof::Proof *LaSolverInterface::conflict_proof() { return nullptr; }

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

Term *LaSolverInterface::model_value(Term *t)
{
    Type *type = t->get_type();
    if (type != term_manager->get_int_type() && type != term_manager->get_real_type()) {
        return nullptr;
    }
    const int var = mapper_.var_of_term(t, true);
    auto it = var > 0 ? model_.find(var) : model_.end();
    return it == model_.end() ? nullptr : term_manager->make_number(it->second);
}

StatPairList LaSolverInterface::statistics()
{
    StatPairList out{{"checks", std::to_string(num_checks_)}, {"conflicts", std::to_string(num_conflicts_)}};
    simplex_.get_statistics(out);
    if (has_integers_) {
        integer_.get_statistics(out);
    }
    return out;
}

} // namespace qsol
