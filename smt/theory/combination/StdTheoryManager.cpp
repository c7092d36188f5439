// The theory manager: the solver set, dispatch of atoms and assignments,
// checks and conflicts, implications with lazy explanations, lemmas, levels
// and models.
#include "smt/theory/combination/StdTheoryManager.h"

#include "smt/dpll/DpllProof.h"
#include "smt/terms/TermPrinter.h"
#include "smt/theory/ProofManager.h"
#include "smt/utils/SafeFile.h"

#include "smt/theory/arr/ArrSolverInterface.h"
#include "smt/theory/bv/BVSolverInterface.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/dl/DlSolverInterface.h"
#include "smt/theory/fp/FPSolverInterface.h"
#include "smt/theory/fp/FpBvDpllCombination.h"
#include "smt/theory/la/LaSolverInterface.h"
#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <sstream>

namespace qsol {

StdTheoryManager::error::~error() = default;

// The push order here fixes each solver's index, and one index is used all through: slot i of
// solvers_, enabled_ and solver_stats_, and bit i of every solver mask. The equality solver is 0,
// arithmetic 1, bit-vectors 2, floating point 3, arrays 4. A disabled solver is still built and
// keeps its slot, so the indices do not depend on the configuration.
StdTheoryManager::StdTheoryManager(Configuration *config, TermManager *tm, DpllSolver *dpll)
    : config_(config), tm_(tm), dpll_(dpll)
{
    auto euf = std::make_unique<EufSolverInterface>(&config_->theory.euf, tm_);
    euf_ = euf.get();
    solvers_.push_back(std::move(euf));
    enabled_.push_back(config_->theory.euf.enabled);
    // the graph solver of difference constraints when asked for, without
    // proofs or with the proofs interpolation reads (its refutations are
    // negative cycles), not for unsat cores
    if (config_->theory.la.difference_solver && (!config_->proof_generation || config_->interpolation) &&
        config_->unsat_core_generation == 0) {
        solvers_.push_back(std::make_unique<DlSolverInterface>(&config_->theory.la, tm_));
    } else {
        solvers_.push_back(std::make_unique<LaSolverInterface>(&config_->theory.la, tm_));
    }
    enabled_.push_back(config_->theory.la.enabled);
    bv_index_ = solvers_.size();
    solvers_.push_back(std::make_unique<BVSolverInterface>(&config_->theory.bv, tm_, dpll_));
    enabled_.push_back(config_->theory.bv.enabled);
    // Must follow the bit-vector push and the setting of bv_index_, because it reads that solver
    // back from its slot to pair the two.
    add_fp_solver();
    auto arr = std::make_unique<ArrSolverInterface>(&config_->theory.arr, tm_, euf_);
    arr_ = arr.get();
    arr_index_ = solvers_.size();
    solvers_.push_back(std::move(arr));
    // the default array engine reads the equality solver's e-graph
    enabled_.push_back(config_->theory.arr.enabled && (config_->theory.euf.enabled || arr_->mode() == 1));
    model_computer_ = make_array_model_computer(*this, *tm_);
    arr_->set_model_computer(model_computer_.get());
    solver_stats_.resize(solvers_.size());
    // Only the equality solver starts active. The others join through activate() once they take an
    // atom, so solvers without atoms cost no checks.
    active_ = enabled_[0] ? 1u : 0u;
    // While quieting_ holds, Boolean constants are kept back from the equality solver and levels
    // are only counted. The first atom of another kind, or a constant some other solver takes,
    // ends this in tell_quiet_constants.
    quieting_ = enabled_[0] && config_->dpll.preprocessor.mode == 0;
    holds_nothing_ = quieting_;
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        naming_solvers_ |= solvers_[i]->names_implied_vars() ? 1u << i : 0u;
    }
    if (config_->theory.eq_propagation) {
        eq_hub_ = std::make_unique<EqPropagationHub>();
        for (std::size_t i = 0; i < solvers_.size(); ++i) {
            // The array solver gets no listener and is not added to the hub; it was given the
            // equality solver directly above.
            if (enabled_[i] && i != arr_index_) {
                eq_hub_->add_solver(solvers_[i].get());
                solvers_[i]->set_eq_listener(eq_hub_.get());
            }
        }
    }
    if ((config_->model_generation || config_->theory.arr.mode == 1) && enabled_[0]) {
        cardinality_ = std::make_unique<CardinalityChecker>(&euf_->egraph());
        // Starts at 1 because the checker already holds the equality solver's e-graph; the others
        // are asked for values.
        for (std::size_t i = 1; i < solvers_.size(); ++i) {
            if (enabled_[i] && i != arr_index_) {
                cardinality_->add_solver(solvers_[i].get());
            }
        }
    }
}

StdTheoryManager::~StdTheoryManager() = default;

// The floating-point solver, and its combination with the bit-vector one
// when both are on.
void StdTheoryManager::add_fp_solver()
{
    auto fp = std::make_unique<FPSolverInterface>(&config_->theory.fp, tm_, dpll_);
    FPSolverInterface *fp_solver = fp.get();
    solvers_.push_back(std::move(fp));
    enabled_.push_back(config_->theory.fp.enabled);
    fp_solver_ = config_->theory.fp.enabled ? fp_solver : nullptr;
    auto *bv = dynamic_cast<BVSolverInterface *>(solvers_[bv_index_].get());
    // the interval search (mode 2) takes no part in the combination
    if (!bv || !config_->theory.bv.enabled || !config_->theory.fp.enabled ||
        !config_->theory.fp.bv_combination_enabled || config_->theory.fp.mode == 2) {
        return;
    }
    fpbv_ = std::make_unique<FpBvDpllCombination>(tm_, dpll_, logger_);
    // The two bits of the combined solvers. With bit-vectors at 2 and floating point just pushed
    // at 3 this is 4 | 8 = 12, so it must be computed before another solver is pushed.
    fpbv_pair_ = 1u << bv_index_ | 1u << (solvers_.size() - 1);
    bv->set_combination(fpbv_.get());
    fp_solver->set_combination(fpbv_.get());
    fpbv_->set_fp_listener(fp_solver);
    fpbv_->set_bv_listener(bv);
    fpbv_->set_decide_first(dynamic_cast<bv::eager::EagerBVSolverInterface *>(&bv->inner()) != nullptr);
}

LogStream &StdTheoryManager::log(int level)
{
    logger_->set_section("TMANAGER").set_level(level);
    *logger_ << "TMANAGER - ";
    return *logger_;
}

void StdTheoryManager::set_logger(LogStream *logger)
{
    logger_ = logger;
    for (auto &s : solvers_) {
        s->set_logger(logger);
    }
    if (fpbv_) {
        fpbv_->set_logger(logger);
    }
    if (cardinality_) {
        cardinality_->set_logger(logger);
    }
}

void StdTheoryManager::set_termination_test(TerminationTest *test)
{
    termination_test_ = test;
    for (auto &s : solvers_) {
        s->set_termination_test(test);
    }
}

void StdTheoryManager::set_polarity_checker(PolarityChecker *pc)
{
    polarity_checker_ = pc;
    for (auto &s : solvers_) {
        s->set_polarity_checker(pc);
    }
}

void StdTheoryManager::set_interpolation_groups(const itp::AtomClassifier *groups)
{
    for (auto &s : solvers_) {
        s->set_interpolation_groups(groups);
    }
}

std::vector<std::pair<std::string, StatPairList>> StdTheoryManager::statistics()
{
    std::vector<std::pair<std::string, StatPairList>> out;
    out.emplace_back("", StatPairList{{"necessary interface equalities", std::to_string(necessary_eq_count_)},
                                      {"extra interface equalities", std::to_string(extra_eq_count_)}});
    // solver_stats_ counts the calls made by the manager, and the solver's own figures are
    // appended to them. Disabled solvers get no section.
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (!enabled_[i]) {
            continue;
        }
        const SolverStats &c = solver_stats_[i];
        StatPairList section{{"total calls", std::to_string(c.total)},
                             {"complete calls", std::to_string(c.complete)},
                             {"conflicts", std::to_string(c.conflicts)},
                             {"implications", std::to_string(c.implications)},
                             {"explanations", std::to_string(c.explanations)}};
        for (auto &p : solvers_[i]->statistics()) {
            section.push_back(std::move(p));
        }
        out.emplace_back(solvers_[i]->name(), std::move(section));
    }
    return out;
}

// --- atoms

bool StdTheoryManager::is_theory_atom(Term *atom) const
{
    // A Boolean atom counts as a theory atom unless its head is true, false or one of the
    // connectives. A plain Boolean constant therefore counts too, and this is what makes the quiet
    // handling below worthwhile.
    Decl *d = atom->get_decl();
    return atom->get_type() == tm_->get_bool_type() && d != tm_->get_true_decl() && d != tm_->get_false_decl() &&
           d != tm_->get_and_decl() && d != tm_->get_or_decl() && d != tm_->get_not_decl() && d != tm_->get_iff_decl();
}

// While deferring_ is set the atom is only queued. Otherwise the queue is emptied first, so the
// solvers hear of atoms in the order they were registered.
void StdTheoryManager::register_atom(Term *atom, int var)
{
    if (deferring_) {
        // The current generating_ flag is stored with the atom, as it may have changed by the time
        // the atom is told, and register_atom_now uses it to decide whether interface terms are
        // collected.
        deferred_tells_.push_back({atom, var, generating_});
        model_stale_ = true;
        return;
    }
    tell_deferred_atoms();
    register_atom_now(atom, var);
}

void StdTheoryManager::tell_deferred_now()
{
    std::vector<DeferredTell> tells;
    // The queue is emptied before the walk, so code reached from a registration cannot find the
    // same atoms in it and tell them again.
    tells.swap(deferred_tells_);
    const bool generating = generating_;
    for (const DeferredTell &t : tells) {
        generating_ = t.generating;
        register_atom_now(t.atom, t.var);
    }
    generating_ = generating;
}

std::size_t StdTheoryManager::num_tracked_vars() const
{
    tell_deferred_atoms();
    return vars_.size();
}

void StdTheoryManager::register_atom_now(Term *atom, int var)
{
    std::size_t v = static_cast<std::size_t>(var);
    if (v >= vars_.size()) {
        // Slots go by variable number, the filter bits by words of 64. Variable 130 needs 131
        // slots and 130 / 64 + 1 = 3 words.
        vars_.resize(v + 1);
        wanted_bits_.resize(v / 64 + 1, 0);
    }
    // A variable number can be reused. If its slot still held a waiting constant, that one is
    // taken off the count here, and its old entry in quiet_ is recognised later by the atom that
    // no longer matches.
    if (vars_[v].quiet) {
        --quiet_count_;
    }
    vars_[v].atom = atom;
    vars_[v].wants = 0;
    vars_[v].quiet = false;
    std::fill(std::begin(vars_[v].keys), std::end(vars_[v].keys), std::uint64_t(0));
    // Cleared before the early return below, so a variable whose atom is no theory atom is
    // filtered and its assignments are not handed over.
    set_wanted(v, false);
    model_stale_ = true;
    if (!is_theory_atom(atom)) {
        return;
    }
    if (logger_ && logger_->verbosity >= 4) {
        log(4) << "tell_atom: ";
        logger_->write_term(*tm_, atom) << " var " << var;
        logger_->endl();
    }
    const bool quiet = quieting_ && is_quiet_candidate(atom);
    if (quieting_ && !quiet) {
        // The waiting constants go to the equality solver before this atom does. The call also
        // replays their assignments at the levels where they were made.
        tell_quiet_constants();
    }
    // While constants wait, new_level only counts. The solvers asked below must first be brought
    // to the current level, or they would take the atom at too low a level.
    sync_levels();
    bool others = false; // a solver other than the equality solver takes it
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (!enabled_[i] || (quiet && i == 0)) {
            continue;
        }
        const TellAtomResult r = solvers_[i]->tell_engine_atom(atom, var);
        // Owning an atom is enough to make the solver active, but only wants_assignments sets the
        // routing bit that assert_literal follows.
        if (r.owned || r.wants_assignments) {
            activate(i);
            others = others || i != 0;
        }
        if (r.wants_assignments) {
            vars_[v].wants |= 1u << i;
            // Only the first kKeyed solvers have a key slot. assert_literal draws the same line
            // and calls assume_literal for the rest.
            if (i < kKeyed) {
                vars_[v].keys[i] = r.key;
            }
        }
    }
    if (quiet) {
        vars_[v].quiet = true;
        ++quiet_count_;
        // Entries of forgotten or reused variables pile up in quiet_, so it is compacted once it
        // is well over the number still waiting. With quiet_count_ at 10 that happens at 2 * 10 +
        // 64 = 84 entries, which keeps the cost per registration low.
        if (quiet_.size() >= 2 * quiet_count_ + 64) {
            compact_quiet_constants();
        }
        quiet_.emplace_back(atom, var);
        // Another solver took the constant, so the equality solver must know it as well. The entry
        // has to be in quiet_ and its slot marked before this call, which then tells it along with
        // the others and may add bit 0 to its wants. The two lines that follow read wants after
        // that.
        if (others) {
            tell_quiet_constants();
        }
    }
    solvers_with_atoms_ |= vars_[v].wants;
    set_wanted(v, vars_[v].wants != 0);
    if (!generating_ && !tm_equality_vars_.contains(var) && combination_needed()) {
        // The trail size is noted before the terms are collected, so it is the point forget_atom
        // must roll back to in order to remove this atom's share.
        collected_atoms_.emplace_back(var, collection_trail_.size());
        collect_interface_terms(atom);
    }
}

bool StdTheoryManager::is_quiet_candidate(Term *atom) const
{
    Decl *d = atom->get_decl();
    return atom->get_arity() == 0 && atom->get_type() == tm_->get_bool_type() && tm_->is_constant_decl(d) &&
           d != tm_->get_true_decl() && d != tm_->get_false_decl();
}

void StdTheoryManager::compact_quiet_constants()
{
    // a slot holds one atom: of the entries of one variable only the last
    // can still wait
    std::vector<bool> kept(vars_.size(), false);
    std::vector<std::pair<Term *, int>> live;
    // Walking backwards keeps the last entry of each variable, and the reversed copy at the end
    // restores registration order. With p and q both waiting, the entries p, q, p become q, p.
    for (auto it = quiet_.rbegin(); it != quiet_.rend(); ++it) {
        const auto v = static_cast<std::size_t>(it->second);
        if (vars_[v].quiet && vars_[v].atom == it->first && !kept[v]) {
            kept[v] = true;
            live.push_back(*it);
        }
    }
    quiet_.assign(live.rbegin(), live.rend());
}

void StdTheoryManager::tell_quiet_constants()
{
    // Switched off before anything else, so that from here on level changes and checks reach the
    // solvers. sync_levels then opens the levels that were only counted so far.
    quieting_ = false;
    holds_nothing_ = false;
    sync_levels();
    if (quiet_.empty()) {
        return;
    }
    // Compaction tells live entries by the quiet marks in the slots, so it must run before the
    // loop below clears them.
    compact_quiet_constants();
    quiet_count_ = 0;
    std::vector<std::pair<Term *, int>> waiting;
    waiting.swap(quiet_);
    bool told = false;
    for (const auto &[atom, var] : waiting) {
        VarSlot &slot = vars_[static_cast<std::size_t>(var)];
        // forgotten since, or the slot of another atom now
        if (!slot.quiet || slot.atom != atom) {
            continue;
        }
        slot.quiet = false;
        // Only solver 0 is told, since the other enabled solvers were offered the constant when it
        // was registered.
        const TellAtomResult r = solvers_[0]->tell_engine_atom(atom, var);
        if (r.owned || r.wants_assignments) {
            activate(0);
        }
        if (r.wants_assignments) {
            slot.wants |= 1u;
            slot.keys[0] = r.key;
            told = true;
        }
        solvers_with_atoms_ |= slot.wants;
        set_wanted(static_cast<std::size_t>(var), slot.wants != 0);
    }
    model_stale_ = true;
    // If the equality solver wants no assignment of these constants, there is nothing to replay
    // and its levels are already right after sync_levels.
    if (!told) {
        return;
    }
    // The assignments handed over so far, each at the level it was handed
    // over at (as the engine backtracks the hand-over: level j's run of
    // the trail starts where the told part stood when j opened).
    TheorySolver &euf = *solvers_[0];
    const std::vector<int> &trail = dpll_->trail();
    const std::vector<std::size_t> &heads = dpll_->theory_level_heads();
    const std::size_t handed = dpll_->theory_head();
    assert(!heads.empty() && heads.size() == static_cast<std::size_t>(level_) + 1 &&
           "StdTheoryManager::tell_quiet_constants: the engine's levels are the manager's");
    const std::size_t top = heads.size() - 1;
    // Back to level 0, since sync_levels opened the levels without the constants' assignments. The
    // loop refills them one by one. With heads 0, 2, 5 and handed at 7, level 0 gets trail entries
    // 0 and 1, level 1 gets 2 to 4, level 2 gets 5 and 6. No level is opened after the last, so
    // the solver ends at level_.
    euf.cancel_until(0);
    for (std::size_t j = 0; j <= top; ++j) {
        const std::size_t end = j < top ? heads[j + 1] : handed;
        for (std::size_t p = heads[j]; p < end; ++p) {
            const int lit = trail[p];
            // An engine literal is twice the variable plus one if negated: 7 is variable 3
            // negated, 6 is variable 3 itself.
            const auto v = static_cast<std::size_t>(lit >> 1);
            if (v >= vars_.size() || (vars_[v].wants & 1u) == 0) {
                continue;
            }
            euf.assume_keyed(make_theory_lit(vars_[v].atom, (lit & 1) != 0), vars_[v].keys[0]);
        }
        // The call stands outside the assert so that it also runs when assertions are compiled
        // out. Each level is checked before the next one is opened.
        [[maybe_unused]] const bool consistent = euf.check(true);
        assert(consistent && "StdTheoryManager::tell_quiet_constants: Boolean constants alone are consistent");
        if (j < top) {
            euf.new_level();
        }
    }
}

void StdTheoryManager::drop_untold_atoms(int first_var)
{
    // These atoms never reached a slot or a solver, so removing them from the queue is all there
    // is to undo.
    std::erase_if(deferred_tells_, [first_var](const DeferredTell &t) { return t.var >= first_var; });
}

void StdTheoryManager::forget_atom(Term *atom, int var)
{
    // The atom to forget may itself still be queued, so the queue is told first and the slot
    // comparison below then sees the real state.
    tell_deferred_atoms();
    sync_levels();
    std::size_t v = static_cast<std::size_t>(var);
    // The slot may be gone or already belong to another atom. Then nothing is retracted.
    if (v >= vars_.size() || vars_[v].atom != atom) {
        return;
    }
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if ((vars_[v].wants >> i) & 1u) {
            solvers_[i]->retract_atom(atom);
        }
    }
    if (vars_[v].quiet) {
        --quiet_count_;
    }
    vars_[v].atom = nullptr;
    vars_[v].wants = 0;
    vars_[v].quiet = false;
    std::fill(std::begin(vars_[v].keys), std::end(vars_[v].keys), std::uint64_t(0));
    set_wanted(v, false);
    tm_equality_vars_.erase(var);
    for (std::size_t i = collected_atoms_.size(); i-- > 0;) {
        if (collected_atoms_[i].first != var) {
            continue;
        }
        // the atoms collected after this one are walked again
        std::vector<int> later;
        for (std::size_t j = i + 1; j < collected_atoms_.size(); ++j) {
            later.push_back(collected_atoms_[j].first);
        }
        // Collection is a trail, so one atom can be removed only by undoing all that came after
        // it. If variables 4, 7 and 9 were collected and 7 is forgotten, the trail goes back to
        // where 7 began, the entries of 7 and 9 are dropped, and 9 is collected again with a new
        // start.
        undo_collection(collected_atoms_[i].second);
        collected_atoms_.resize(i);
        for (int w : later) {
            if (Term *a = vars_[static_cast<std::size_t>(w)].atom) {
                collected_atoms_.emplace_back(w, collection_trail_.size());
                collect_interface_terms(a);
            }
        }
        break;
    }
}

int StdTheoryManager::atom_value_now(int var)
{
    const auto v = static_cast<std::size_t>(var);
    // Once a conflict stands, no value is reported until the engine backtracks.
    if (v >= vars_.size() || conflict_solver_ >= 0) {
        return -1;
    }
    const VarSlot &slot = vars_[v];
    // Each round takes the lowest set bit and mask &= mask - 1 clears it: mask 6 visits solver 1,
    // then solver 2. The first solver that knows a value decides, and -1 means none does.
    for (std::uint32_t mask = slot.wants; mask != 0; mask &= mask - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(mask));
        if (const int value = solvers_[i]->atom_value_now(slot.atom); value >= 0) {
            return value;
        }
    }
    return -1;
}

bool StdTheoryManager::wants_new_assignment()
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (enabled_[i] && solvers_[i]->wants_new_assignment()) {
            return true;
        }
    }
    return false;
}

bool StdTheoryManager::is_filtered_var(int var) const
{
    tell_deferred_atoms();
    // the engine asks only of variables below num_tracked_vars()
    const std::size_t v = static_cast<std::size_t>(var);
    // True when no solver wants the variable. Variable 130 is bit 2 of word 2.
    return ((wanted_bits_[v / 64] >> (v % 64)) & 1u) == 0;
}

TheoryLit StdTheoryManager::theory_lit(int lit) const
{
    return make_theory_lit(vars_[static_cast<std::size_t>(lit >> 1)].atom, (lit & 1) != 0);
}

// Conflicts and reasons should speak only of atoms the engine already has, so this looks the
// variable up and throws if there is none.
int StdTheoryManager::engine_lit(TheoryLit l)
{
    int var = dpll_->find_var_of_term(theory_lit_atom(l));
    if (var < 0) {
        throw error("no engine variable for the theory atom " + tm_->term_to_string(theory_lit_atom(l)));
    }
    return 2 * var + (theory_lit_negated(l) ? 1 : 0);
}

void StdTheoryManager::to_engine(const std::vector<TheoryLit> &in, std::vector<int> &out)
{
    out.clear();
    for (TheoryLit l : in) {
        out.push_back(engine_lit(l));
    }
}

void StdTheoryManager::assert_literal(int lit, bool)
{
    tell_deferred_atoms();
    const VarSlot &slot = vars_[static_cast<std::size_t>(lit >> 1)];
    std::uint32_t mask = slot.wants;
    // Literals no solver wants are dropped, and so is everything after a conflict, since the
    // engine must backtrack before the solvers can go on.
    if (mask == 0 || conflict_solver_ >= 0) {
        return;
    }
    const TheoryLit tl = make_theory_lit(slot.atom, (lit & 1) != 0);
    model_stale_ = true;
    for (; mask != 0; mask &= mask - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(mask));
        if (!(i < kKeyed ? solvers_[i]->assume_keyed(tl, slot.keys[i]) : solvers_[i]->assume_literal(tl))) {
            ++solver_stats_[i].conflicts;
            // Remembered so that the next check() returns false at once and get_conflict knows
            // whom to ask.
            conflict_solver_ = static_cast<int>(i);
            return;
        }
    }
}

// --- levels

void StdTheoryManager::new_level()
{
    tell_deferred_atoms();
    // Counted even while constants wait. synced_level_ then lags behind level_, and sync_levels
    // makes up the difference.
    ++level_;
    if (quieting_) {
        return; // the solvers hear of it when the waiting ends (sync_levels)
    }
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->new_level();
        }
    }
    synced_level_ = level_;
}

bool StdTheoryManager::answers_alone() const { return quiet_now() && !(cardinality_ && cardinality_->has_lemmas()); }

// Takes many quiet steps in one call: levels only raise level_, and partial checks only raise the
// counters. Valid only while answers_alone() holds, because the solvers hear nothing of either.
void StdTheoryManager::take_quiet_steps(std::size_t levels, std::size_t partial_checks)
{
    assert(answers_alone());
    // what new_level and partial_check do while the constants wait
    level_ += static_cast<int>(levels);
    if (partial_checks != 0)
        count_quiet_check(true, static_cast<unsigned>(partial_checks));
}

void StdTheoryManager::cancel_until(int level)
{
    // deferred atoms are told after the backtrack, like any atom made there
    if (logger_ && logger_->verbosity >= 3) {
        log(3) << "cancel_until: " << level;
        logger_->endl();
    }
    level_ = level;
    model_stale_ = true;
    if (eq_hub_) {
        eq_hub_->set_busy();
    }
    // While constants wait, the solvers know only synced_level_ levels. With synced_level_ 2 and
    // level_ 5, going back to 3 touches no solver, while going back to 1 must reach them and
    // lowers synced_level_ to 1.
    if (!quieting_ || level < synced_level_) {
        for (std::size_t i = 0; i < solvers_.size(); ++i) {
            if (enabled_[i]) {
                solvers_[i]->cancel_until(static_cast<unsigned>(level));
            }
        }
    }
    synced_level_ = quieting_ ? std::min(synced_level_, level) : level;
    if (eq_hub_) {
        eq_hub_->flush();
    }
    // Backtracking ends the conflict, so assertions and checks go through again, and the search
    // for implications starts over at the first solver.
    conflict_solver_ = -1;
    implying_solver_ = 0;
}

void StdTheoryManager::sync_levels()
{
    // Opens the missing levels one at a time in all enabled solvers, so each has as many levels as
    // the manager. At synced level 1 and level 4 each solver gets three calls.
    for (; synced_level_ < level_; ++synced_level_) {
        for (std::size_t i = 0; i < solvers_.size(); ++i) {
            if (enabled_[i]) {
                solvers_[i]->new_level();
            }
        }
    }
}

void StdTheoryManager::prepare_backtrack_point()
{
    tell_deferred_atoms();
    // The backtrack point calls go to the solvers directly, so their levels must match the
    // manager's first. The push and pop below do the same.
    sync_levels();
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->prepare_backtrack_point();
        }
    }
}

void StdTheoryManager::push_backtrack_point()
{
    tell_deferred_atoms();
    sync_levels();
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->push_backtrack_point();
        }
    }
}

void StdTheoryManager::pop_backtrack_point()
{
    tell_deferred_atoms();
    sync_levels();
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->pop_backtrack_point();
        }
    }
}

// --- checks, conflicts and implications

bool StdTheoryManager::check(bool partial)
{
    tell_deferred_atoms();
    // A conflict found while asserting a literal is reported here without another round of checks.
    if (conflict_solver_ >= 0) {
        return false;
    }
    // A solver's call may bring in another one, also of a lower index: the
    // walk takes the lowest active solver not yet checked in this round
    // until there is none.
    if (quieting_) {
        // no solver holds anything to check: the calls are counted alone
        count_quiet_check(partial);
        return true;
    }
    std::uint32_t checked = 0;
    for (std::size_t i = next_unchecked(checked); i < solvers_.size(); i = next_unchecked(checked)) {
        // Marked before the call, so each solver is checked at most once a round and the walk ends
        // even when solvers activate one another.
        checked |= 1u << i;
        ++solver_stats_[i].total;
        if (!partial) {
            ++solver_stats_[i].complete;
        }
        if (!solvers_[i]->check(partial)) {
            ++solver_stats_[i].conflicts;
            conflict_solver_ = static_cast<int>(i);
            if (logger_ && logger_->verbosity >= 4) {
                log(4) << "conflict in " << solvers_[i]->name();
                logger_->endl();
            }
            return false;
        }
    }
    implying_solver_ = 0;
    return true;
}

void StdTheoryManager::get_conflict(std::vector<int> &lits)
{
    std::vector<TheoryLit> confl;
    // Needs a conflict recorded by assert_literal or check. conflict_solver_ is used as an index
    // without a test, and it is -1 after a backtrack.
    solvers_[static_cast<std::size_t>(conflict_solver_)]->get_conflict(confl);
    to_engine(confl, lits);
    dump_theory_lemma(0, confl, false);
}

proof::Proof *StdTheoryManager::wrap_proof(std::size_t solver, proof::Proof *p)
{
    return new dpll::proof::TheoryProof(solvers_[solver].get(), p);
}

proof::Proof *StdTheoryManager::conflict_proof()
{
    std::size_t s = static_cast<std::size_t>(conflict_solver_);
    return wrap_proof(s, solvers_[s]->conflict_proof());
}

int StdTheoryManager::next_implied()
{
    tell_deferred_atoms();
    if (quieting_) {
        implying_solver_ = 0;
        return -2;
    }
    // implying_solver_ survives between calls, so each call goes on with the solver that gave the
    // last literal and moves on when that one has no more. -2 marks the end, as literals are never
    // negative.
    for (implying_solver_ = next_active(implying_solver_); implying_solver_ < solvers_.size();
         implying_solver_ = next_active(implying_solver_ + 1)) {
        TheorySolver &solver = *solvers_[implying_solver_];
        const bool naming = ((naming_solvers_ >> implying_solver_) & 1u) != 0;
        int var = -1;
        for (TheoryLit l = naming ? solver.next_implied_var(var) : solver.next_implied(); l != 0;
             l = naming ? solver.next_implied_var(var) : solver.next_implied()) {
            // the variable the solver names must still stand for the atom
            if (var < 0 || static_cast<std::size_t>(var) >= vars_.size() ||
                vars_[static_cast<std::size_t>(var)].atom != theory_lit_atom(l)) {
                var = dpll_->find_var_of_term(theory_lit_atom(l));
            }
            // an assigned literal keeps the reason it was assigned with
            if (var < 0 || !lbool_undef(dpll_->value_of_var(var))) {
                continue;
            }
            // The reason is not fetched now. explain() and explanation_proof() use this index to
            // find the solver when the engine asks.
            vars_[static_cast<std::size_t>(var)].implied_by = static_cast<std::int8_t>(implying_solver_);
            ++solver_stats_[implying_solver_].implications;
            return 2 * var + (theory_lit_negated(l) ? 1 : 0);
        }
    }
    implying_solver_ = 0;
    return -2;
}

bool StdTheoryManager::explain(int lit, bool required, std::vector<int> &lits)
{
    std::int8_t s = vars_[static_cast<std::size_t>(lit >> 1)].implied_by;
    // No solver is recorded as having implied this variable, so there is nobody to ask.
    if (s < 0) {
        return false;
    }
    std::vector<TheoryLit> reasons;
    if (!solvers_[static_cast<std::size_t>(s)]->explain(theory_lit(lit), required, reasons)) {
        return false;
    }
    ++solver_stats_[static_cast<std::size_t>(s)].explanations;
    to_engine(reasons, lits);
    dump_theory_lemma(theory_lit(lit), reasons, false);
    return true;
}

bool StdTheoryManager::explains_any_time(int lit) const
{
    std::size_t v = static_cast<std::size_t>(lit >> 1);
    if (v >= vars_.size() || vars_[v].implied_by < 0) {
        return false;
    }
    // only while no other solver was ever told atoms: its equalities could
    // stand behind the implying solver's reasons
    std::uint32_t own = 1u << static_cast<unsigned>(vars_[v].implied_by);
    return (solvers_with_atoms_ & ~own) == 0 &&
           solvers_[static_cast<std::size_t>(vars_[v].implied_by)]->explains_any_time();
}

proof::Proof *StdTheoryManager::explanation_proof(int lit)
{
    std::size_t s = static_cast<std::size_t>(vars_[static_cast<std::size_t>(lit >> 1)].implied_by);
    return wrap_proof(s, solvers_[s]->explanation_proof(theory_lit(lit)));
}

// --- lemmas

bool StdTheoryManager::has_pending_lemma()
{
    tell_deferred_atoms();
    if (quieting_) {
        // While constants wait, no theory solver has work of its own, so only the queue of
        // cardinality lemmas can hold something.
        return cardinality_ && cardinality_->has_lemmas();
    }
    for (std::size_t i = next_active(0); i < solvers_.size(); i = next_active(i + 1)) {
        if (solvers_[i]->has_pending()) {
            return true;
        }
    }
    return cardinality_ && cardinality_->has_lemmas();
}

LemmaHandle StdTheoryManager::get_lemma(std::vector<int> &lits, bool &track, bool &permanent)
{
    tell_deferred_atoms();
    sync_levels();
    std::vector<TheoryLit> clause;
    LemmaDescriptor d;
    // CARDINALITY stands for "no solver found yet" and keeps the loop going. Lemmas of the theory
    // solvers therefore go first, and the cardinality queue is read only when they have none.
    std::size_t origin = CARDINALITY;
    for (std::size_t i = next_active(0); i < solvers_.size() && origin == CARDINALITY; i = next_active(i + 1)) {
        if (solvers_[i]->has_pending()) {
            d = solvers_[i]->get_lemmas(clause);
            origin = i;
        }
    }
    if (origin == CARDINALITY) {
        if (!cardinality_ || !cardinality_->has_lemmas()) {
            throw error("no pending theory lemma");
        }
        d = cardinality_->next_lemma(clause);
    }
    dump_theory_lemma(0, clause, true);
    lits.clear();
    for (TheoryLit l : clause) {
        int var;
        dpll_->var_of_term(theory_lit_atom(l), var);
        lits.push_back(2 * var + (theory_lit_negated(l) ? 1 : 0));
    }
    track = true;
    // A lemma is permanent only if it carries LEMMA_GHOST and not LEMMA_NOT_PERMANENT. Without
    // either flag it is not.
    permanent = (d.flags & LEMMA_GHOST) != 0 && (d.flags & LEMMA_NOT_PERMANENT) == 0;
    // The engine gets the manager's own number, because handles of different solvers may coincide.
    // lemmas_ maps it back to the solver and that solver's handle, for proofs and retraction.
    LemmaHandle h = next_lemma_++;
    lemmas_[h] = {origin, d.handle};
    return h;
}

proof::Proof *StdTheoryManager::lemma_proof(LemmaHandle h)
{
    auto it = lemmas_.find(h);
    // Unknown or already retracted handles give no proof.
    if (it == lemmas_.end()) {
        return nullptr;
    }
    if (it->second.first == CARDINALITY) {
        // Cardinality lemmas belong to no single solver, so the proof node carries a null one.
        return new dpll::proof::TheoryProof(nullptr, cardinality_->lemma_proof());
    }
    return wrap_proof(it->second.first, solvers_[it->second.first]->lemma_proof(it->second.second));
}

void StdTheoryManager::retract_lemma(LemmaHandle h)
{
    tell_deferred_atoms();
    sync_levels();
    auto it = lemmas_.find(h);
    if (it != lemmas_.end()) {
        if (it->second.first == CARDINALITY) {
            cardinality_->retract_lemma();
        } else {
            solvers_[it->second.first]->retract_lemma(it->second.second);
        }
        lemmas_.erase(it);
    }
}

// --- models: see TheoryCombination.cpp

void StdTheoryManager::dump_theory_lemma(TheoryLit lit, const std::vector<TheoryLit> &lits, bool lemma_form)
{
    if (!config_->dump_theory_lemmas) {
        return;
    }
    auto term_of = [&](TheoryLit l) {
        return theory_lit_negated(l) ? tm_->make_not(theory_lit_atom(l)) : theory_lit_atom(l);
    };
    // The formula written is the negation of what the theory claims, so a correct lemma gives an
    // unsatisfiable file. A conflict a, b is written as a and b; a literal l implied by a, b as
    // not l and a and b; a clause a or b as not a and not b.
    Term *f = lit == 0 ? tm_->make_true() : tm_->make_not(term_of(lit));
    for (TheoryLit l : lits) {
        f = tm_->make_and(f, lemma_form ? tm_->make_not(term_of(l)) : term_of(l));
    }
    std::string name = "tlemma_" + std::to_string(dump_counter_++) + ".smt2";
    std::ostringstream text;
    SmtLib2TermPrinter printer(*tm_, nullptr, "", "", false, nullptr);
    printer.print(text, f);
    text << "(check-sat)\n";
    write_dump_file(name, text.str());
}

// --- proofs and interpolation of theory lemmas: see TheoryCombination.cpp

} // namespace qsol
