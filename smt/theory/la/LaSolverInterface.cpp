// The LA theory solver: atoms to simplex constraints, assumptions by levels,
// simplex and integer checks, conflicts and models.
#include "smt/theory/la/LaSolverInterface.h"

#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SumProductValue.h"
#include "smt/theory/la/itp/LaItpMapper.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace qsol {


LaSolverInterface::LaSolverInterface(LaConfig *config, TermManager *tm)
    : TheorySolver(tm), config_(config), mapper_(*tm), simplex_(proofs_wanted(config), 0), slacks_(mapper_),
      integer_(simplex_, slacks_, proofs_wanted(config), 0)
{
    proofs_ = proofs_wanted(config_);
    simplex_.pivoting_threshold_ = config_->pivoting_greedy_threshold;
    simplex_.deduction_level_ = config_->deduction_enabled ? 2 : 0;
    integer_.set_equality_elimination(config_->laz_equality_elimination);
    // With proofs the steps without proofs that decide most cases first are
    // not there, and a depth-first dive along rows that the branches leave
    // unbounded goes on for thousands of nodes without a refutation: past a
    // short depth the check gives up, and the search takes the lemma read
    // at the vertex and branches on it with its learning. (Under
    // interpolation, which splits fewer strips, deep dives still find
    // models that the search would walk to one lemma at a time.)
    if (proofs_ && !interpolating(config_)) {
        integer_.set_max_branch_depth(50);
    }
    // With proofs (under interpolation too) a shallow branch and bound can
    // still pivot a hundred thousand times on rows of ever longer rationals
    // where the search's own branching on the vertex lemma answers at once:
    // past a budget of pivots the run gives up to the search.
    if (proofs_) {
        integer_.set_max_branch_pivots(2000);
    }
    integer_.set_cuts_from_proofs_mode(config_->laz_cuts_from_proofs_mode);
    integer_.set_bounded_row_lemmas(true);
    if (interpolating(config_)) {
        integer_.set_projected_row_splits(true,
                                          [this](const la::LinearCombination &t) { return symbols_on_one_side(t); });
    } else {
        integer_.set_projected_row_splits(true);
    }
    integer_.set_literal_of([this](int index) { return static_cast<std::uintptr_t>(mapper_.literal_of_index(index)); });
    integer_.set_internal_branch_and_bound(config_->laz_internal_branch_and_bound,
                                           config_->laz_internal_branch_and_bound_limit);
    dormant_ = config_->detect_euf_fragment;
}

LaSolverInterface::~LaSolverInterface()
{
    for (auto &e : eq_of_index_) {
        if (e.second) {
            e.second->dispose();
        }
    }
    if (pending_eq_conflict_) {
        pending_eq_conflict_->dispose();
    }
    drop_steps(conflict_steps_);
}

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

bool LaSolverInterface::is_arith_atom(TermManager &tm, Term *atom) { return tm.is_arith_atom(atom); }

TellAtomResult LaSolverInterface::tell_atom(Term *atom)
{
    TellAtomResult r;
    if (!accepts_atom(atom)) {
        return r;
    }
    TermManager &tm = *term_manager;
    r.owned = true;
    r.wants_assignments = true;
    if (mapper_.is_mapped_atom(atom)) {
        // another variable of the search stands for a told atom: its
        // constraints serve both
        told_.push_back({atom, mapper_.next_var(), false, true, 0});
        if (++live_tells_[atom] == 1) {
            // retracted early and told again: its unit lemma is due again
            const int state = index_state_.get(mapper_.constraint_of_literal(atom, false));
            if (state != IndexStates::NONE && state != TOLD && unit_atoms_.insert(atom).second) {
                unit_lemmas_.push_back(make_theory_lit(atom, state == ALWAYS_FALSE));
            }
        }
        return r;
    }
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "tell_atom: ";
        logger->write_term(tm, atom);
        logger->endl();
    }
    told_.push_back({atom, mapper_.next_var(), true, true, 0});
    ++live_tells_[atom];
    la::Constraint c;
    IndexState state = TOLD;
    const bool told = map_polarity(atom, false, &c, &state);
    if (!told && unit_atoms_.insert(atom).second) {
        // its numbers decide the atom: the search learns so once
        unit_lemmas_.push_back(make_theory_lit(atom, state == ALWAYS_FALSE));
    }
    const bool equality = tm.is_equal_decl(atom->get_decl());
    if (equality && (mentions_integers(c) || config_->split_rat_eq)) {
        if (told && !split_atoms_.contains(atom)) {
            split_atoms_.emplace(atom, SplitEquality{c.lhs, c.rhs});
            mark_atom(atom, SPLIT_ATOM, true);
        }
    } else {
        map_polarity(atom, true, nullptr);
    }
    if (told && c.lhs.size() == 1) {
        note_bound_atom(atom, c.lhs.entries().front().var, equality);
    }
    if (!has_alien_) {
        for (const auto &e : c.lhs.entries()) {
            Term *t = mapper_.term_of_var(e.var);
            if (t && !tm.is_constant_decl(t->get_decl()) && !tm.is_term_ite_decl(t->get_decl())) {
                has_alien_ = true;
                alien_atom_ = atom;
                break;
            }
        }
    }
    if (dormant_) {
        auto known = [&](Term *side) {
            return tm.term_is_number(side->get_decl()) || mapper_.var_of_term(side, true) > 0;
        };
        if (!equality || !known(atom->get_arg(0)) || !known(atom->get_arg(1))) {
            wake_up(atom);
        }
    }
    if (equality) {
        Term *a = atom->get_arg(0), *b = atom->get_arg(1);
        if (a->get_id() > b->get_id()) {
            std::swap(a, b);
        }
        auto it = eq_table_.find((static_cast<std::uint64_t>(a->get_id()) << 32) | b->get_id());
        if (it != eq_table_.end() && it->second.asserts) {
            // the atom's own assignment asserts the equality from now on
            it->second.asserts = false;
            told_.back().eq_key = it->first;
        }
    }
    return r;
}

bool LaSolverInterface::mentions_integers(const la::Constraint &c) const
{
    TermManager &tm = *term_manager;
    for (const auto &e : c.lhs.entries()) {
        Term *t = mapper_.term_of_var(e.var);
        if (!t || t->get_type() != tm.get_int_type()) {
            continue;
        }
        const bool numeral_ite = tm.is_term_ite_decl(t->get_decl()) && tm.term_is_number(t->get_arg(1)->get_decl()) &&
                                 tm.term_is_number(t->get_arg(2)->get_decl());
        if (!numeral_ite) {
            return true;
        }
    }
    return false;
}

bool LaSolverInterface::map_polarity(Term *atom, bool negated, la::Constraint *out, IndexState *state)
{
    la::Constraint c;
    const int index = mapper_.map_literal(atom, negated, &c, true);
    if (out) {
        *out = c;
    }
    int known = index_state_.get(index);
    if (known == IndexStates::NONE) {
        const IndexState told = tell_index(index, c);
        index_state_.set(index, told);
        known = told;
    }
    if (state) {
        *state = static_cast<IndexState>(known);
    }
    return known == TOLD;
}

LaSolverInterface::IndexState LaSolverInterface::tell_index(int index, la::Constraint &c)
{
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
    // Under interpolation the equalities over the rationals get bound forms
    // of their own (see note_bound_atom), which propagate what the range
    // implications would; with both, the simplex pivots far more on some
    // refutations. A constraint over a rational variable turns theory
    // propagation off; integer problems keep it.
    if (!integer && !c.lhs.empty() && interpolating(config_)) {
        simplex_.deduction_level_ = 0;
    }
    integer_unknowns_ = integer_unknowns_ || mentions_integers(c);
    if (integer && !laz::tighten_integer_constraint(c)) {
        // an equality without integer solutions, or a disequality that
        // always holds over the integers
        return c.kind == la::EQ ? ALWAYS_FALSE : ALWAYS_TRUE;
    }
    if (c.lhs.empty()) {
        return la::LinearTermMapper::is_trivially_false(c) ? ALWAYS_FALSE : ALWAYS_TRUE;
    }
    slacks_.tell(simplex_, index, c, integer);
    remember_vars(index, c.lhs);
    return TOLD;
}

void LaSolverInterface::remember_vars(int index, const la::LinearCombination &lhs) { constraint_lhs_[index] = lhs; }

void LaSolverInterface::retract_atom(Term *atom)
{
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "retract_atom: ";
        logger->write_term(*term_manager, atom);
        logger->endl();
    }
    auto told = std::find_if(told_.rbegin(), told_.rend(), [&](const ToldAtom &t) { return t.live && t.atom == atom; });
    if (told == told_.rend()) {
        return;
    }
    told->live = false;
    auto live = live_tells_.find(atom);
    if (--live->second == 0) {
        // no variable of the search stands for the atom any more: nothing
        // about it is handed out again
        live_tells_.erase(live);
        split_given_.erase(atom);
        if (unit_atoms_.erase(atom) != 0) {
            std::erase_if(unit_lemmas_, [&](TheoryLit l) { return theory_lit_atom(l) == atom; });
        }
        if (pending_set_.erase(atom) != 0) {
            pending_splits_.erase(std::find(pending_splits_.rbegin(), pending_splits_.rend(), atom).base() - 1);
        }
        mark_atom(atom, BOTH_BOUND_DEFS, false);
        if (bound_eqs_.erase(atom) != 0 && queued_defs_.erase(atom) != 0) {
            std::erase_if(pending_defs_, [&](const BoundDef &d) { return d.eq == atom; });
        }
        forget_bound_atom(atom);
    }
    while (!told_.empty() && !told_.back().live) {
        const ToldAtom last = told_.back();
        told_.pop_back();
        if (last.mapped) {
            unmap_told(last);
        }
    }
}

void LaSolverInterface::unmap_told(const ToldAtom &told)
{
    Term *atom = told.atom;
    const int p = mapper_.constraint_of_literal(atom, false);
    const int n = mapper_.constraint_of_literal(atom, true);
    unassume_from(n != 0 ? std::min(p, n) : p, atom);
    retract_constraints_above(std::max(p, n));
    forget_index(n);
    forget_index(p);
    split_atoms_.erase(atom);
    mark_atom(atom, SPLIT_ATOM, false);
    auto source = split_source_.find(atom);
    if (source != split_source_.end()) {
        // an inequality of a handed-out split: the equality wants its split
        // again
        Term *eq = source->second;
        split_source_.erase(source);
        if (split_atoms_.contains(eq) && split_given_.erase(eq) != 0) {
            queue_split(eq);
        }
        auto bound = bound_eqs_.find(eq);
        if (bound != bound_eqs_.end()) {
            // x = k no longer has this bound to stand for it
            bound->second &= ~(atom->get_arg(0) == eq->get_arg(0) ? UPPER_DEF : LOWER_DEF);
            mark_atom(eq, BOTH_BOUND_DEFS, false);
            queue_bound_defs(eq);
        }
    }
    if (told.eq_key != 0) {
        auto it = eq_table_.find(told.eq_key);
        if (it != eq_table_.end()) {
            it->second.asserts = true;
        }
    }
    mapper_.unmap_term(atom);
    if (mapper_.next_var() > told.vars) {
        mapper_.truncate_vars(told.vars);
    }
    integer_.truncate_vars(told.vars);
    slacks_.truncate(told.vars);
    if (has_alien_ && alien_atom_ == atom) {
        has_alien_ = false;
        alien_atom_ = nullptr;
    }
    if (!dormant_ && waker_ == atom) {
        dormant_ = true;
        waker_ = nullptr;
    }
}

void LaSolverInterface::retract_constraints_above(int index)
{
    unassume_from(index + 1, nullptr);
    for (int c = mapper_.constraint_count() - 1; c > index; --c) {
        auto eq = eq_of_index_.find(c);
        if (eq != eq_of_index_.end()) {
            if (eq->second) {
                Term *a = eq->second->lhs(), *b = eq->second->rhs();
                eq_table_.erase((static_cast<std::uint64_t>(a->get_id()) << 32) | b->get_id());
                eq->second->dispose();
            }
            eq_of_index_.erase(eq);
        }
        forget_index(c);
        mapper_.drop_last_constraint();
    }
}

void LaSolverInterface::forget_index(int index)
{
    if (index <= 0) {
        return;
    }
    integer_.forget_constraint(index);
    slacks_.forget(index, &simplex_);
    index_state_.erase(index);
    constraint_lhs_.erase(index);
    explanations_.erase(index);
    explanation_proofs_.erase(index);
}

void LaSolverInterface::unassume_from(int first, Term *atom)
{
    // Normally the search backtracked over the atoms before they go; a
    // literal it kept at the root goes with its atom. One pass over each
    // queue: the constraints dropped together are the newest indices.
    auto drop = [&]<typename T>(std::vector<T> &queue, auto gone, auto mark_of) {
        auto first_gone = std::find_if(queue.begin(), queue.end(), gone);
        if (first_gone == queue.end()) {
            return;
        }
        const std::size_t pos = static_cast<std::size_t>(first_gone - queue.begin());
        if (static_cast<void *>(&queue) == static_cast<void *>(&assumed_) && pos < asserted_) {
            pop_asserted(pos);
        }
        std::size_t kept = pos;
        for (std::size_t i = pos; i < queue.size(); ++i) {
            if (!gone(queue[i])) {
                queue[kept++] = queue[i];
                continue;
            }
            for (LevelMark &m : level_marks_) {
                std::size_t &mark = mark_of(m);
                if (mark > kept) {
                    --mark;
                }
            }
        }
        queue.resize(kept);
    };
    auto above = [first](int index) { return index >= first; };
    drop(assumed_, above, [](LevelMark &m) -> std::size_t & { return m.assumed; });
    drop(delayed_, above, [](LevelMark &m) -> std::size_t & { return m.delayed; });
    if (atom) {
        drop(disequalities_, [atom](Term *t) { return t == atom; },
             [](LevelMark &m) -> std::size_t & { return m.disequalities; });
    }
}

void LaSolverInterface::wake_up(Term *waker)
{
    dormant_ = false;
    waker_ = waker;
    // what was assumed meanwhile is asserted by the next check
}

void LaSolverInterface::queue_split(Term *eq)
{
    if (pending_set_.insert(eq).second) {
        pending_splits_.push_back(eq);
    }
}

void LaSolverInterface::note_bound_atom(Term *atom, int var, bool equality)
{
    if (!bound_atom_var_.emplace(atom, var).second) {
        return;
    }
    BoundVar &b = bound_vars_[var];
    ++b.atoms;
    // with proofs the bound form has a proof node for interpolation only,
    // where it pays over the rationals (over the integers the branch and
    // bound searches longer with it)
    if (equality && (!proofs_ || (interpolating(config_) && !integer_.is_integer_var(var)))) {
        b.waiting.push_back(atom);
    }
    if (b.atoms < 2) {
        return;
    }
    // A second atom bounds x: from now on the bounds of x = k are worth
    // atoms of their own, and the split (where the negation is left to it)
    // comes with them.
    for (Term *eq : b.waiting) {
        bound_eqs_.emplace(eq, 0);
        queue_bound_defs(eq);
        if (split_atoms_.contains(eq) && !pure_positive(eq)) {
            queue_split(eq);
        }
    }
    b.waiting.clear();
}

void LaSolverInterface::forget_bound_atom(Term *atom)
{
    auto it = bound_atom_var_.find(atom);
    if (it == bound_atom_var_.end()) {
        return;
    }
    auto b = bound_vars_.find(it->second);
    bound_atom_var_.erase(it);
    if (b == bound_vars_.end()) {
        return;
    }
    std::erase(b->second.waiting, atom);
    if (--b->second.atoms == 0) {
        bound_vars_.erase(b);
    }
}

void LaSolverInterface::queue_bound_defs(Term *eq)
{
    auto it = bound_eqs_.find(eq);
    if (it == bound_eqs_.end()) {
        return;
    }
    // the upper bound's clause comes out first
    for (int side : {LOWER_DEF, UPPER_DEF}) {
        if (it->second & side) {
            continue;
        }
        int &queued = queued_defs_[eq];
        if (!(queued & side)) {
            queued |= side;
            pending_defs_.push_back({eq, side});
        }
    }
}

Term *LaSolverInterface::split_inequality(Term *eq, bool upper)
{
    TermManager &tm = *term_manager;
    // the inequalities exactly as written, whatever the simplifier would
    // make of them
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *l = upper ? tm.make_leq(eq->get_arg(0), eq->get_arg(1)) : tm.make_leq(eq->get_arg(1), eq->get_arg(0));
    tm.set_hook_enabled(hook);
    split_source_[l] = eq;
    return l;
}

bool LaSolverInterface::pure_positive(Term *eq) const
{
    return (config_->pure_equality_filtering || (config_->owner && config_->owner->pure_literal_filtering)) && polarity_checker &&
           polarity_checker->get_polarity(eq) == 2;
}

bool LaSolverInterface::has_pending()
{
    return last_check_ && !in_conflict_ &&
           (!branch_lemma_.empty() || !unit_lemmas_.empty() || !pending_defs_.empty() || !pending_splits_.empty());
}

LemmaDescriptor LaSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    lemma_proof_.reset();
    if (!branch_lemma_.empty()) {
        out.clear();
        for (Term *t : branch_lemma_) {
            out.push_back(make_theory_lit(t, false));
        }
        const bool three = out.size() == 3;
        for (const laz::LaZBBLemma::Tie &t : branch_ties_) {
            out.push_back(static_cast<TheoryLit>(t.literal));
            if (t.second != 0) {
                out.push_back(static_cast<TheoryLit>(t.second));
            }
        }
        if (logger->verbosity >= 4) {
            log_line(4, "LA") << "branch: ";
            logger->write_term(*term_manager, branch_lemma_[0]);
            logger->endl();
        }
        LemmaDescriptor d;
        d.handle = static_cast<std::int32_t>(lemma_terms_.size());
        d.flags = LEMMA_GHOST | LEMMA_INTERNAL_ATOMS | LEMMA_ITP_GROUPS;
        d.related_term = three ? branch_lemma_[0] : nullptr;
        lemma_terms_.push_back(branch_lemma_[0]);
        keep_branch_proof(out);
        branch_lemma_.clear();
        branch_ties_.clear();
        return d;
    }
    if (!unit_lemmas_.empty()) {
        const TheoryLit l = unit_lemmas_.back();
        unit_lemmas_.pop_back();
        out = {l};
        LemmaDescriptor d;
        d.handle = static_cast<std::int32_t>(lemma_terms_.size());
        d.flags = 0;
        d.related_term = nullptr;
        lemma_terms_.push_back(theory_lit_atom(l));
        keep_unit_lemma_proof(l);
        return d;
    }
    if (!pending_defs_.empty()) {
        // x = k implies the bound x <= k (or k <= x)
        const BoundDef def = pending_defs_.back();
        pending_defs_.pop_back();
        if (auto q = queued_defs_.find(def.eq); q != queued_defs_.end() && (q->second &= ~def.side) == 0) {
            queued_defs_.erase(q);
        }
        if ((bound_eqs_[def.eq] |= def.side) == (LOWER_DEF | UPPER_DEF)) {
            mark_atom(def.eq, BOTH_BOUND_DEFS, true);
        }
        Term *bound = split_inequality(def.eq, def.side == UPPER_DEF);
        out = {make_theory_lit(def.eq, true), make_theory_lit(bound, false)};
        keep_bound_def_proof(def.eq, bound);
        LemmaDescriptor d;
        d.handle = static_cast<std::int32_t>(lemma_terms_.size());
        d.flags = LEMMA_GHOST | LEMMA_INTERNAL_ATOMS | LEMMA_ITP_GROUPS;
        d.related_term = def.eq;
        lemma_terms_.push_back(def.eq);
        lemma_sides_.resize(lemma_terms_.size(), 0);
        lemma_sides_.back() = static_cast<unsigned char>(def.side);
        return d;
    }
    if (pending_splits_.empty()) {
        throw error("no pending LA lemma");
    }
    Term *e = pending_splits_.back();
    pending_splits_.pop_back();
    pending_set_.erase(e);
    split_given_.insert(e);
    ++num_splits_;
    TermManager &tm = *term_manager;
    Term *l1 = split_inequality(e, true);
    Term *l2 = split_inequality(e, false);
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
    const std::size_t h = static_cast<std::size_t>(handle);
    if (h < lemma_sides_.size() && lemma_sides_[h] != 0) {
        auto it = bound_eqs_.find(e);
        if (it != bound_eqs_.end()) {
            it->second &= ~static_cast<int>(lemma_sides_[h]);
            mark_atom(e, BOTH_BOUND_DEFS, false);
            queue_bound_defs(e);
        }
        return;
    }
    split_given_.erase(e);
    if (split_atoms_.contains(e)) {
        queue_split(e);
    }
}

void LaSolverInterface::new_level() { level_marks_.push_back({assumed_.size(), delayed_.size(), disequalities_.size()}); }

void LaSolverInterface::pop_asserted(std::size_t height)
{
    while (asserted_ > height) {
        simplex_.pop_constraint();
        --asserted_;
    }
}

void LaSolverInterface::cancel_until(unsigned level)
{
    if (level < level_marks_.size()) {
        const LevelMark m = level_marks_[level];
        pop_asserted(m.assumed);
        assumed_.resize(std::min(assumed_.size(), m.assumed));
        delayed_.resize(std::min(delayed_.size(), m.delayed));
        disequalities_.resize(std::min(disequalities_.size(), m.disequalities));
        level_marks_.resize(level);
    }
    in_conflict_ = false;
    conflict_.clear();
    if (pending_eq_conflict_) {
        pending_eq_conflict_->dispose();
        pending_eq_conflict_ = nullptr;
    }
}

void LaSolverInterface::push_backtrack_point() {}

bool LaSolverInterface::is_delayed_alien(Term *eq)
{
    TermManager &tm = *term_manager;
    if (!config_->delay_alien || !tm.is_equal_decl(eq->get_decl())) {
        return false;
    }
    auto plain = [&](Term *t) { return tm.is_constant_decl(t->get_decl()) || tm.is_term_ite_decl(t->get_decl()); };
    Term *a = eq->get_arg(0), *b = eq->get_arg(1);
    const bool alien_a = detect_alien(a), alien_b = detect_alien(b);
    return (alien_a && alien_b) || (alien_a && plain(b)) || (alien_b && plain(a));
}

bool LaSolverInterface::assume_literal(TheoryLit lit)
{
    if (in_conflict_) {
        return false;
    }
    Term *atom = theory_lit_atom(lit);
    if (theory_lit_negated(lit)) {
        if (atom_marked(atom, SPLIT_ATOM)) {
            return put_off_disequality(atom);
        }
    }
    if (!theory_lit_negated(lit)) {
        if (atom_marked(atom, BOTH_BOUND_DEFS)) {
            // the engine holds x = k -> x <= k and x = k -> k <= x: the two
            // bounds reach the simplex and explain what x = k would
            return true;
        }
    }
    const int index = mapper_.index_of_bound_literal(static_cast<la::Literal>(lit));
    return index == 0 || assume_index(lit, index, atom, true);
}

bool LaSolverInterface::put_off_disequality(Term *atom)
{
    // a disequality: split only when a model violates it
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "ignoring: !";
        logger->write_term(*term_manager, atom);
        logger->endl();
    }
    if (!pure_positive(atom)) {
        disequalities_.push_back(atom);
    }
    return true;
}

bool LaSolverInterface::assume_index(TheoryLit lit, int index, Term *atom, bool equality)
{
    const int st = index_state_.get(index);
    if (st == IndexStates::NONE || st == ALWAYS_TRUE) {
        return true;
    }
    if (st == ALWAYS_FALSE) {
        in_conflict_ = true;
        conflict_.assign(1, lit);
        ++num_conflicts_;
        keep_unit_conflict(lit);
        return false;
    }
    if (equality && !dormant_ && is_delayed_alien(atom)) {
        delayed_.push_back(index);
    } else {
        assumed_.push_back(index);
    }
    return true;
}

TellAtomResult LaSolverInterface::tell_engine_atom(Term *atom, int)
{
    TellAtomResult r = tell_atom(atom);
    if (!r.wants_assignments) {
        return r;
    }
    const auto index = [&](bool negated) {
        return static_cast<std::uint32_t>(mapper_.index_of_bound_literal(la::make_literal(atom, negated)));
    };
    if (term_manager->is_equal_decl(atom->get_decl())) {
        r.key = atom->get_id() | (std::uint64_t(index(false)) << 32) | kEqualityKey;
    } else {
        r.key = index(false) | (std::uint64_t(index(true)) << 32);
    }
    return r;
}

bool LaSolverInterface::assume_keyed(TheoryLit lit, std::uint64_t key)
{
    const bool negated = theory_lit_negated(lit);
    const bool equality = (key & kEqualityKey) != 0;
    int index = 0;
    if (equality) {
        // the split and bound marks first, as assume_literal reads them
        const std::size_t id = key & 0xffffffffu;
        const unsigned char marks = id < atom_marks_.size() ? atom_marks_[id] : 0;
        if (negated && (marks & SPLIT_ATOM)) {
            return !in_conflict_ && put_off_disequality(theory_lit_atom(lit));
        }
        if (!negated && (marks & BOTH_BOUND_DEFS)) {
            return !in_conflict_;
        }
        index = negated ? 0 : static_cast<int>((key >> 32) & 0x7fffffffu);
    } else {
        index = static_cast<int>(negated ? key >> 32 : key & 0xffffffffu);
    }
    // a literal mapped anew since its atom was told, or never: by its atom
    if (index == 0 || mapper_.literal_of_index(index) != static_cast<la::Literal>(lit)) {
        return assume_literal(lit);
    }
    if (in_conflict_) {
        return false;
    }
    // the rest of assume_literal, by the index
    return assume_index(lit, index, theory_lit_atom(lit), equality);
}

bool LaSolverInterface::assume_equality(const TheoryEq &eq)
{
    if (!has_alien_) {
        return true;
    }
    if (in_conflict_ || simplex_.inconsistent_) {
        return false;
    }
    std::vector<int> &queue = !dormant_ && config_->delay_alien ? delayed_ : assumed_;
    Term *a = eq.lhs(), *b = eq.rhs();
    const std::uint64_t key = (static_cast<std::uint64_t>(a->get_id()) << 32) | b->get_id();
    auto it = eq_table_.find(key);
    if (it != eq_table_.end()) {
        if (it->second.asserts) {
            queue.push_back(it->second.index);
        }
        return true;
    }
    TermManager &tm = *term_manager;
    if (a->get_type() != tm.get_int_type() && a->get_type() != tm.get_real_type()) {
        return true;
    }
    Term *e = tm.make_equal(a, b);
    if (e == tm.make_true()) {
        return true;
    }
    if (e != tm.make_false() && mapper_.index_of_bound_literal(la::make_literal(e, false)) != 0) {
        // an atom of the equality exists: its assignment speaks for it
        return true;
    }
    IndexState state = ALWAYS_FALSE;
    int index = 0;
    if (e != tm.make_false()) {
        la::Constraint c;
        index = mapper_.index_of_theory_eq(a, b, &c);
        const int known = index_state_.get(index);
        if (known != IndexStates::NONE) {
            state = static_cast<IndexState>(known);
        } else {
            bool integer = !c.lhs.empty();
            for (const auto &entry : c.lhs.entries()) {
                integer = integer && integer_.is_integer_var(entry.var);
            }
            if ((integer && !laz::tighten_integer_constraint(c)) || c.lhs.empty()) {
                state = c.lhs.empty() && la::LinearTermMapper::is_trivially_true(c) ? ALWAYS_TRUE : ALWAYS_FALSE;
            } else {
                slacks_.tell(simplex_, index, c, integer);
                simplex_.set_interface_eq(index, true);
                remember_vars(index, c.lhs);
                state = TOLD;
            }
            index_state_.set(index, state);
        }
    }
    if (state == ALWAYS_TRUE) {
        return true;
    }
    if (state == ALWAYS_FALSE) {
        pending_eq_conflict_ = eq.clone();
        return false;
    }
    eq_table_[key] = {index, true};
    auto [slot, fresh] = eq_of_index_.try_emplace(index, nullptr);
    if (!fresh && slot->second) {
        slot->second->dispose();
    }
    slot->second = eq.clone();
    queue.push_back(index);
    return true;
}

void LaSolverInterface::expand(const std::vector<int> &indices, std::vector<TheoryLit> &out, ChainSteps *steps) const
{
    const std::size_t start = out.size();
    bool any_eq = false;
    for (int i : indices) {
        auto eq = eq_of_index_.find(i);
        if (eq != eq_of_index_.end() && mapper_.literal_of_index(i) == 0) {
            std::vector<TheoryLit> why;
            proof::Proof *p = nullptr;
            if (!eq->second->explain(why, steps ? &p : nullptr)) {
                // a reason missing from a clause would make it wrong
                throw error("LA: an interface equality its theory no longer derives");
            }
            out.insert(out.end(), why.begin(), why.end());
            if (steps) {
                steps->emplace_back(eq->second->clone(), p);
            }
            any_eq = true;
            continue;
        }
        la::Literal l = mapper_.literal_of_index(i);
        if (l == 0) {
            throw error("LA conflict over the unknown constraint " + std::to_string(i));
        }
        out.push_back(static_cast<TheoryLit>(l));
    }
    if (any_eq) {
        // equalities explained by shared literals give each literal once
        std::unordered_set<TheoryLit> seen;
        auto end = std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                  [&](TheoryLit l) { return !seen.insert(l).second; });
        out.erase(end, out.end());
    }
}

void LaSolverInterface::set_conflict(const std::vector<int> &indices)
{
    in_conflict_ = true;
    ++num_conflicts_;
    conflict_.clear();
    drop_steps(conflict_steps_);
    expand(indices, conflict_, proofs_ ? &conflict_steps_ : nullptr);
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "get_conflict(Q): ";
        for (TheoryLit l : conflict_) {
            if (theory_lit_negated(l)) {
                *logger << "!";
            }
            logger->write_term(*term_manager, theory_lit_atom(l)) << " ";
        }
        logger->endl();
    }
}

bool LaSolverInterface::check(bool partial)
{
    last_check_ = check_once(partial);
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "check(" << (partial ? 1 : 0) << "): " << (last_check_ ? 1 : 0);
        logger->endl();
    }
    return last_check_;
}

bool LaSolverInterface::assert_index(int index)
{
    if (logger->verbosity >= 4) {
        log_line(4, "LA") << "assume: ";
        const la::Literal l = mapper_.literal_of_index(index);
        if (l == 0) {
            *logger << "constraint " << index;
        } else {
            if (la::literal_negated(l)) {
                *logger << "!";
            }
            logger->write_term(*term_manager, la::literal_atom(l));
        }
        logger->endl();
    }
    return simplex_.push_constraint(index);
}

bool LaSolverInterface::check_once(bool partial)
{
    if (in_conflict_ || pending_eq_conflict_) {
        return false;
    }
    if (dormant_) {
        return true;
    }
    ++num_checks_;
    while (asserted_ < assumed_.size()) {
        // the failed assertion stays on the simplex's trail and is popped
        // with its level
        if (!assert_index(assumed_[asserted_++])) {
            set_conflict(simplex_.conflict_);
            keep_conflict_proof(simplex_.conflict_proof_);
            return false;
        }
    }
    if (!simplex_.check(false)) {
        set_conflict(simplex_.conflict_);
        keep_conflict_proof(simplex_.conflict_proof_);
        return false;
    }
    if (partial) {
        return true;
    }
    // the equalities between alien terms hold for this check only
    std::size_t temporary = 0;
    bool ok = true;
    for (int index : delayed_) {
        ++temporary;
        if (!assert_index(index)) {
            ok = false;
            break;
        }
    }
    if (ok && temporary != 0) {
        ok = simplex_.check(false);
    }
    if (!ok) {
        set_conflict(simplex_.conflict_);
        keep_conflict_proof(simplex_.conflict_proof_);
    } else if (has_integers_) {
        ok = integer_check();
    }
    // a model that an assumed disequality still waits to be split for is
    // no answer yet
    bool waiting = false;
    if (ok) {
        waiting = split_violated_disequalities();
    }
    for (; temporary != 0; --temporary) {
        simplex_.pop_constraint();
    }
    // products of variables are variables of their own to the simplex: a
    // model that does not multiply out is no answer
    if (ok && !waiting && branch_lemma_.empty() && !mapper_.nonlinear_vars().empty() &&
        !eval_nonlinear()) {
        throw error("sat, but with non-linear terms");
    }
    return ok;
}

bool LaSolverInterface::eval_nonlinear()
{
    compute_model();
    for (int v : mapper_.nonlinear_vars()) {
        Term *t = mapper_.term_of_var(v);
        if (!t) {
            continue;
        }
        auto it = model_.find(v);
        const Number expected = it == model_.end() ? Number(0L) : it->second;
        Number actual(1L);
        bool known = true;
        for (Term *a : *t) {
            Number value;
            known = known && evaluate(a, value);
            actual *= value;
        }
        if (known && !actual.equals(expected)) {
            if (logger->verbosity >= 2) {
                log_line(2, "LA") << "eval_nonlinear: evaluation of ";
                logger->write_term(*term_manager, t) << " gives " << actual.to_str() << ", but expected is "
                                                     << expected.to_str();
                logger->endl();
            }
            return false;
        }
    }
    return true;
}

bool LaSolverInterface::integer_check()
{
    // Without the internal branch and bound the search does all the
    // branching, on the lemmas below.
    switch (integer_.check(branch_limit_, config_->laz_internal_branch_and_bound)) {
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
        // no integer answer within the bound: the search branches instead;
        // where it can't, it stops with an unknown result rather than a guess
        if (make_branch_lemma()) {
            return true;
        }
        // The point is integral: taking its branches back, the branch and
        // bound moved the variables they alone bounded (to 0), and the
        // rows with them, maybe past their bounds. A simplex check from
        // there refutes, leaves an integral point (a model), or moves off
        // the integers again (the search branches).
        if (!simplex_.check(false)) {
            set_conflict(simplex_.conflict_);
            keep_conflict_proof(simplex_.conflict_proof_);
            return false;
        }
        if (make_branch_lemma() || integer_.is_integral()) {
            return true;
        }
        throw TerminationTest::terminated("LA: integer branch and bound gave up");
    }
}

void LaSolverInterface::log_candidate_equations()
{
    // slacks over integer variables with integer coefficients whose value
    // is not integral: rows a cut could be read from
    for (int sl : slacks_.slacks()) {
        la::BoundValue v;
        if (!simplex_.get_value(sl, v) || (v.k().is_zero() && v.c().is_integer())) {
            continue;
        }
        bool integer_row = true;
        for (const auto &e : slacks_.slack_definition(sl).entries()) {
            integer_row = integer_row && integer_.is_integer_var(e.var) && e.coeff.is_integer();
        }
        if (integer_row) {
            log_line(3, "LAZ") << "CANDIDATE EQUATION: " << sl;
            logger->endl();
        }
    }
}

bool LaSolverInterface::make_branch_lemma()
{
    laz::BranchLemma b;
    const bool logging = logger->verbosity >= 4;
    if (integer_.check_integrality(b)) {
        if (logging) {
            log_line(4, "LAZ") << "found integral model";
            logger->endl();
        }
        return false;
    }
    if (logger->verbosity >= 3) {
        log_candidate_equations();
    }
    if (logging) {
        log_line(4, "LAZ") << "non-integral solution found," << " determining constraints for B&B";
        logger->endl();
        log_line(4, "LAZ") << (b.term.empty() ? "building B&B clause from violated int var"
                               : b.from_row   ? "building B&B clause from bounded row: "
                                              : "building B&B clause from unsat proof: ");
        if (!b.term.empty()) {
            *logger << b.term;
        }
        logger->endl();
    }
    la::LinearCombination lc;
    auto add = [&](const Number &coeff, int var) {
        Number c = coeff;
        if (slacks_.has_slack(var)) {
            for (const auto &e : slacks_.slack_definition(var).entries()) {
                Number d = e.coeff;
                d *= c;
                lc.add(d, e.var);
            }
        } else {
            lc.add(c, var);
        }
    };
    if (b.term.empty()) {
        add(Number(1L), b.var);
    } else {
        for (const auto &e : b.term.entries()) {
            add(e.coeff, e.var);
        }
    }
    if (lc.empty()) {
        return false;
    }
    for (const auto &e : lc.entries()) {
        if (!mapper_.term_of_var(e.var)) {
            return false;
        }
    }
    TermManager &tm = *term_manager;
    // the two bounds exactly as written: a simplifier may turn k + 1 <= t
    // into the negation of t <= k over the integers
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *t = la::LaItpMapper(tm, mapper_).sum_term(lc);
    if (logging && b.term.empty()) {
        log_line(4, "LAZ") << "found violated var: " << b.var << ", term: ";
        logger->write_term(tm, t);
        logger->endl();
    }
    Number above = b.floor;
    above += Number(1L);
    Term *low = tm.make_leq(t, tm.make_number(b.floor));
    Term *high = tm.make_leq(tm.make_number(above), t);
    tm.set_hook_enabled(hook);
    if (logging) {
        log_line(4, "LAZ") << "B&B clause is: ";
        logger->write_term(tm, low);
        *logger << " | ";
        logger->write_term(tm, high);
        logger->endl();
    }
    branch_lemma_ = {low, high};
    branch_ties_.clear();
    for (const laz::TiePremise &p : b.premises) {
        // The tying equalities' negations join the lemma: without them,
        // the row need not be integral.
        const la::Literal premise = mapper_.literal_of_index(p.index);
        const la::Literal second = p.second != 0 ? mapper_.literal_of_index(p.second) : 0;
        assert(premise != 0 && (p.second == 0 || second != 0));
        branch_ties_.push_back({static_cast<TheoryLit>(premise) ^ 1, la::LaItpMapper(tm, mapper_).sum_term(p.part),
                                p.value, second != 0 ? static_cast<TheoryLit>(second) ^ 1 : 0});
    }
    ++num_branch_lemmas_;
    return true;
}

bool LaSolverInterface::model_differs(const la::LinearCombination &lhs, const Number &rhs) const
{
    // the values compute_model gives
    const bool integer = has_integers_ && integer_.status() != 0;
    la::BoundValue sum;
    for (const auto &e : lhs.entries()) {
        la::BoundValue v;
        Number n;
        if (integer && integer_.get_model_value(e.var, n)) {
            v = la::BoundValue::make(n, 0L);
        } else if (!simplex_.get_value(e.var, v)) {
            continue;
        }
        sum.add_scaled(v, e.coeff);
    }
    return la::BoundValue::compare(sum, la::BoundValue::make(rhs, 0L)) != 0;
}

bool LaSolverInterface::split_violated_disequalities()
{
    bool any = false;
    for (Term *eq : disequalities_) {
        // a lemma handed out stays with the engine until it gives it back
        if (split_given_.contains(eq)) {
            continue;
        }
        auto s = split_atoms_.find(eq);
        if (s == split_atoms_.end() || model_differs(s->second.lhs, s->second.rhs)) {
            continue;
        }
        if (!pending_set_.contains(eq)) {
            queue_split(eq);
            ++num_lazy_splits_;
        }
        any = true;
    }
    return any;
}

void LaSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    if (pending_eq_conflict_) {
        // an interface equality false by its numbers: the literals that
        // made the other theory derive it
        TheoryEq *eq = pending_eq_conflict_;
        pending_eq_conflict_ = nullptr;
        proof::Proof *p = nullptr;
        const bool explained = eq->explain(out, proofs_ ? &p : nullptr);
        if (explained && proofs_) {
            keep_false_eq_conflict(*eq, p);
        }
        eq->dispose();
        if (!explained) {
            throw error("LA: an interface equality its theory no longer derives");
        }
        return;
    }
    out = conflict_;
}

TheoryLit LaSolverInterface::next_implied()
{
    while (simplex_.next_implied_ < simplex_.num_implied_) {
        const la::ImpliedConstraint &e = simplex_.implied_[static_cast<std::size_t>(simplex_.next_implied_++)];
        const la::Literal l = mapper_.literal_of_index(e.index);
        // only a literal of a told atom whose reasons are literals too
        if (l == 0 || !std::all_of(e.premises.begin(), e.premises.end(), [&](int p) {
                return mapper_.literal_of_index(p) != 0 || eq_of_index_.contains(p);
            })) {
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

int LaSolverInterface::atom_value_now(Term *atom)
{
    // (with integer unknowns the relaxation's values, often not integral,
    // lead the branch and bound astray: one branch after another in the
    // direction they move, when the relaxation is unbounded)
    if (dormant_ || in_conflict_ || integer_unknowns_) {
        return -1;
    }
    const int index = mapper_.constraint_of_literal(atom, false);
    if (index == 0) {
        return -1;
    }
    switch (index_state_.get(index)) {
    case TOLD:
        return simplex_.constraint_value(index);
    case ALWAYS_TRUE:
        return 1;
    case ALWAYS_FALSE:
        return 0;
    default:
        return -1;
    }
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
    ChainSteps steps;
    ScopeExit drop([&steps] { drop_steps(steps); }); // what an explanation that fails half-way made
    expand(it->second, out, proofs_ ? &steps : nullptr);
    if (!steps.empty()) {
        chain_explanation(k, steps);
    }
    return true;
}

void LaSolverInterface::compute_model()
{
    model_.clear();
    if (dormant_) {
        return;
    }
    // the disequalities keep their sides apart in the model (integer
    // models have no infinitesimal to choose)
    std::vector<la::LinearCombination> apart;
    const bool integer = has_integers_ && integer_.status() != 0;
    for (Term *eq : integer ? std::vector<Term *>{} : disequalities_) {
        auto s = split_atoms_.find(eq);
        if (s != split_atoms_.end()) {
            apart.push_back(s->second.lhs);
            apart.back().add_constant(s->second.rhs);
        }
    }
    simplex_.build_model(apart);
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
    spread_free_values();
}

void LaSolverInterface::spread_free_values()
{
    // a product's value follows from its factors'
    if (interface_terms_.empty() || !mapper_.nonlinear_vars().empty()) {
        return;
    }
    // Variables that share an asserted constraint or an assumed disequality
    // form one group. Every constraint of a group whose coefficients sum to
    // zero keeps its value when all variables of the group move by the same
    // amount, so such a group can move as a whole.
    std::unordered_map<int, int> parent;
    auto find = [&](int v) {
        auto it = parent.try_emplace(v, v).first;
        while (it->second != it->first) {
            auto up = parent.find(it->second);
            it->second = up->second;
            it = up;
        }
        return it->first;
    };
    std::unordered_set<int> pinned;
    std::vector<std::pair<int, bool>> joins; // first variable, movable
    auto mention = [&](const la::LinearCombination &lhs) {
        if (lhs.empty()) {
            return;
        }
        Number sum(0L);
        const int first = find(lhs.entries().front().var);
        for (const auto &e : lhs.entries()) {
            sum += e.coeff;
            const int r = find(e.var);
            if (r != first) {
                parent[r] = first;
            }
        }
        joins.emplace_back(first, sum.is_zero());
    };
    auto mention_index = [&](int index) {
        auto it = constraint_lhs_.find(index);
        if (it != constraint_lhs_.end()) {
            mention(it->second);
        }
    };
    for (std::size_t i = 0; i < asserted_; ++i) {
        mention_index(assumed_[i]);
    }
    for (int index : delayed_) {
        mention_index(index);
    }
    for (Term *eq : disequalities_) {
        auto s = split_atoms_.find(eq);
        if (s != split_atoms_.end()) {
            mention(s->second.lhs);
        }
    }
    for (const auto &[v, movable] : joins) {
        if (!movable) {
            pinned.insert(find(v));
        }
    }
    auto value_of = [&](int v) {
        auto it = model_.find(v);
        return it == model_.end() ? Number(0L) : it->second;
    };
    std::map<Number, int> shared; // value -> interface variables having it
    std::vector<int> candidates;
    for (Term *t : interface_terms_) {
        const int v = mapper_.var_of_term(t, true);
        if (v > 0) {
            ++shared[value_of(v)];
            candidates.push_back(v);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    std::unordered_map<int, std::vector<int>> members;
    for (const auto &entry : parent) {
        members[find(entry.first)].push_back(entry.first);
    }
    Number top(0L);
    for (const auto &[v, value] : model_) {
        if (top < value) {
            top = value;
        }
    }
    top = la::floor(top);
    std::unordered_set<int> moved;
    for (int v : candidates) {
        const int root = find(v);
        if (pinned.contains(root) || moved.contains(root) || shared[value_of(v)] < 2) {
            continue;
        }
        moved.insert(root);
        std::vector<int> group = members[root];
        if (group.empty()) {
            group.push_back(v);
        }
        // the group moves by a whole number to above every value so far
        Number low = value_of(group.front());
        for (int w : group) {
            if (value_of(w) < low) {
                low = value_of(w);
            }
        }
        Number shift = top;
        shift += 1L;
        shift -= la::floor(low);
        for (int w : group) {
            Number value = value_of(w);
            --shared[value];
            value += shift;
            ++shared[value];
            model_[w] = value;
            if (top < value) {
                top = la::floor(value);
                if (top < value) {
                    top += 1L;
                }
            }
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
    return la::sum_or_product_value(tm, t, [this](Term *a, Number &v) { return evaluate(a, v); }, out);
}

Term *LaSolverInterface::model_value(Term *t)
{
    if (dormant_) {
        return nullptr;
    }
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
    if (dormant_) {
        return false;
    }
    Number va, vb;
    return evaluate(a, va) && evaluate(b, vb) && va.equals(vb);
}

bool LaSolverInterface::is_alien(TermManager &tm, Term *t)
{
    Decl *d = t->get_decl();
    if (d == tm.get_leq_decl(true) || d == tm.get_leq_decl(false)) {
        return false;
    }
    if (tm.is_equal_decl(d)) {
        return is_alien(tm, t->get_arg(0)) || is_alien(tm, t->get_arg(1));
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
    // Every leaf of the term gets a variable, so that the term has a model
    // value even when no asserted constraint mentions a leaf (x in f(x - 1)
    // with x free): a term without a value would be left out of the
    // comparison of the theories' models.
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        Decl *e = u->get_decl();
        if (tm.term_is_number(e)) {
            continue;
        }
        if (e == tm.get_plus_decl(true) || e == tm.get_plus_decl(false) || e == tm.get_times_decl(true) ||
            e == tm.get_times_decl(false)) {
            stack.insert(stack.end(), u->begin(), u->end());
            continue;
        }
        mapper_.var_of_term(u, false);
    }
    interface_terms_.insert(t);
    if (dormant_ && !tm.term_is_number(d)) {
        wake_up(nullptr);
    }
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

bool LaSolverInterface::equality_relevant_side(Term *t)
{
    TermManager &tm = *term_manager;
    Type *type = t->get_type();
    if (type != tm.get_int_type() && type != tm.get_real_type()) {
        return false;
    }
    return tm.term_is_number(t->get_decl()) || (t->get_arity() == 1 && tm.is_uf_decl(t->get_decl()));
}

StatPairList LaSolverInterface::statistics()
{
    StatPairList out{{"num equalities split", std::to_string(num_splits_)},
                     {"checks", std::to_string(num_checks_)},
                     {"disequalities split on demand", std::to_string(num_lazy_splits_)},
                     {"conflicts", std::to_string(num_conflicts_)},
                     {"implications", std::to_string(num_implied_)}};
    simplex_.get_statistics(out);
    if (has_integers_) {
        integer_.get_statistics(out);
    }
    return out;
}

} // namespace qsol
