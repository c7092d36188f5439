// Conflict analysis: first-UIP learning with recursive minimisation
// (through the explanations of theory-implied literals where
// the theory allows asking for them out of trail order) or minimisation
// against the reasons' own literals, binary-clause minimisation, LBD
// (literal block distance), activity bumping, the
// resolution chains of learnt clauses and of the empty clause when proofs
// are on, the failed-assumption analysis, and non-chronological
// backtracking with phase caching.
#include "smt/dpll/DpllSolver.h"

#include <algorithm>

namespace qsol {

using dpll::proof::BooleanResolutionChain;

void DpllSolver::bump_var(int v)
{
    if (activity_[v] + var_inc_ > 1e100) {
        // (the scaling below reads the order)
        settle_order();
    }
    if ((activity_[v] += var_inc_) > 1e100) {
        for (double &a : activity_) {
            a *= 1e-100;
        }
        // the heap's copies follow; scaling may round two activities to
        // one value (or to zero), which ties them by index, so the heap
        // is ordered again
        for (HeapEntry &e : heap_) {
            e.activity = activity_[e.var];
        }
        for (int i = static_cast<int>(heap_.size()) / 2 - 1; i >= 0; --i) {
            heap_down(i);
        }
        var_inc_ *= 1e-100;
    }
    if (!held_.empty()) {
        held_.push_back({v, true, activity_[v]});
        return;
    }
    move_bumped(v, activity_[v]);
}

void DpllSolver::move_bumped(int v, double activity)
{
    if (static_cast<std::size_t>(v) < heap_pos_.size() && heap_pos_[v] >= 0) {
        const int pos = heap_pos_[v];
        heap_[pos].activity = activity;
        heap_up(pos);
    } else if (in_cold(v)) {
        cold_remove(v);
        put_in_order(v, activity);
    }
}

void DpllSolver::bump_clause(DpllClause *c)
{
    float a = c->activity() + static_cast<float>(cla_inc_);
    c->set_activity(a);
    if (a > 1e20f) {
        for (DpllClause *l : learnts_) {
            l->set_activity(l->activity() * 1e-20f);
        }
        cla_inc_ *= 1e-20;
    }
}

int DpllSolver::count_levels(const std::vector<int> &lits)
{
    ++lbd_stamp_;
    lbd_count_ = 0;
    for (int l : lits) {
        int lv = lbool_undef(assigns_[lit_var(l)]) ? decision_level() : levels_[lit_var(l)];
        if (static_cast<std::size_t>(lv) >= level_stamps_.size()) {
            level_stamps_.resize(std::max(2 * level_stamps_.size(), static_cast<std::size_t>(lv) + 1), 0);
        }
        if (level_stamps_[lv] != lbd_stamp_) {
            level_stamps_[lv] = lbd_stamp_;
            ++lbd_count_;
        }
    }
    return lbd_count_;
}

bool DpllSolver::learn_from_conflict(DpllClause *confl)
{
    DpllClause &cc = *confl;
    const int chronological_floor = chronological_floor_;
    chronological_floor_ = -1;
    if (cc.size() > 0) {
        int lvl = levels_[lit_var(cc[0])];
        if (cc.size() >= 2) {
            lvl = std::max(lvl, levels_[lit_var(cc[1])]);
        }
        if (lvl < decision_level()) {
            backtrack(lvl);
            resort_clause(confl);
        }
    } else if (decision_level() > 0) {
        backtrack(0);
    }
    ++stats_.conflicts;
    ++solve_conflicts_;
    if (decision_level() == 0) {
        analyze_root_conflict(confl);
        release_clause(confl);
        inconsistent_level_ = 0;
        return false;
    }
    int asserted;
    if (cc.size() == 1) {
        if (logger_->verbosity >= 3) {
            log(3) << "unit conflict, backtracking to level zero";
            logger_->endl();
        }
        backtrack(0);
        asserted = cc[0];
        if (proofs_on_) {
            confl->ref();
            unit_learnts_.push_back(confl);
            enqueue(asserted, confl);
        } else {
            enqueue(asserted, nullptr);
        }
    } else {
        learnt_clause_.clear();
        int bt_level = 0;
        analyze(confl, bt_level);
        count_levels(learnt_clause_);
        for (int q : glucose_level_lits_) {
            if (reasons_[lit_var(q)]->lbd() < static_cast<unsigned>(lbd_count_)) {
                bump_var(lit_var(q));
            }
        }
        glucose_level_lits_.clear();
        // The first conflict on a kept trail (that of a clause added since
        // the last model) may go back one level only, when the clause it
        // learns asserts above the assumptions' levels: its literal is
        // implied there too (the clause's other literals are false at
        // bt_level already). Later conflicts backjump as ever, so that a
        // literal implied above its level and undone is found again.
        if (chronological_floor >= 0 && learnt_clause_.size() >= 2 && bt_level > chronological_floor) {
            bt_level = std::max(bt_level, decision_level() - 1);
        }
        backtrack(bt_level);
        if (logger_->verbosity >= 3) {
            log(3) << "backtracking to level " << bt_level;
            logger_->endl();
            log(3) << "learnt clause: " << print_literals(learnt_clause_.data(), learnt_clause_.size());
            logger_->endl();
        }
        if (restart_strategy_ == 3) {
            lbd_queue_.push(static_cast<std::uint32_t>(lbd_count_));
            restart_limit_ += lbd_count_;
        }
        asserted = learnt_clause_[0];
        if (learnt_clause_.size() == 1 && !proofs_on_) {
            enqueue(asserted, nullptr);
        } else {
            DpllClause *c = learnt_clause_.size() >= 2 ? new_arena_clause(learnt_clause_, false)
                                                       : new_clause(learnt_clause_, true, false);
            c->set_lbd(static_cast<unsigned>(lbd_count_));
            if (c->size() == 1) {
                unit_learnts_.push_back(c);
            } else {
                learnts_.push_back(c);
                attach_clause(c);
                bump_clause(c);
            }
            enqueue(asserted, c);
            if (proofs_on_) {
                set_clause_proof(c, last_chain_);
                last_chain_ = nullptr;
            }
        }
    }
    if (restart_strategy_ == 2) {
        int v = lit_var(asserted);
        if (!(phase_[v] & 2)) {
            agility_ *= config_->agility_decay;
            if (assigns_[v] != phase_[v]) {
                agility_ += 1 - config_->agility_decay;
            }
        }
    }
    var_inc_ *= config_->var_activity_factor;
    cla_inc_ *= config_->clause_activity_factor;
    release_clause(confl);
    return true;
}

void DpllSolver::analyze(DpllClause *confl, int &bt_level)
{
    // Facts of level 0 stay out of learnt clauses; with proofs, the chain
    // resolves them away with their unit proofs at the end.
    const bool skip_root = !config_->store_tlemmas;
    learnt_clause_.push_back(lit_Undef);
    bt_level = 0;
    int path = 0;
    int p = lit_Undef;
    int index = static_cast<int>(trail_.size()) - 1;
    DpllClause *c = confl;
    BooleanResolutionChain *chain = nullptr;
    bool first = true;
    const int level = decision_level();
    const bool glucose_bump = config_->glucose_var_activity;
    for (;;) {
        DpllClause &cl = *c;
        if (p != lit_Undef && cl.size() == 2 && lit_var(p) != lit_var(cl[0])) {
            std::swap(cl[0], cl[1]);
        }
        if (proofs_on_ && first) {
            qsol::proof::Proof *cp = clause_proof(c);
            chain = new BooleanResolutionChain(cp ? cp->ref() : nullptr);
        }
        if (cl.learnt()) {
            bump_clause(c);
        }
        for (unsigned k = first ? 0 : 1; k < cl.size(); ++k) {
            int q = cl[k];
            int v = lit_var(q);
            if (seen_[v]) {
                continue;
            }
            if (skip_root && levels_[v] < 1) {
                if (proofs_on_) {
                    note_root_fact(q);
                }
                continue;
            }
            bump_var(v);
            seen_[v] = 1;
            if (levels_[v] >= level) {
                ++path;
                if (glucose_bump && reasons_[v] && reasons_[v]->learnt()) {
                    glucose_level_lits_.push_back(q);
                }
            } else {
                learnt_clause_.push_back(q);
                bt_level = std::max(bt_level, levels_[v]);
            }
        }
        first = false;
        while (!seen_[lit_var(trail_[index])]) {
            --index;
        }
        p = trail_[index--];
        c = reasons_[lit_var(p)];
        if (path > 1 && c == placeholder_clause_) {
            c = explain_literal(p, true);
        }
        seen_[lit_var(p)] = 0;
        if (--path == 0) {
            break;
        }
        if (proofs_on_ && c) {
            qsol::proof::Proof *rp = clause_proof(c);
            chain->add_step(p, rp ? rp->ref() : nullptr);
        }
    }
    learnt_clause_[0] = lit_neg(p);

    // minimisation: recursive, or against the reasons' own literals only
    const bool recursive = config_->engine_switch_a;
    std::size_t before = learnt_clause_.size();
    analyze_toclear_.clear();
    if (!proofs_on_) {
        analyze_toclear_ = learnt_clause_;
    }
    if (learnt_clause_.size() > 1 && !recursive) {
        std::size_t j = 1;
        for (std::size_t i = 1; i < learnt_clause_.size(); ++i) {
            int q = learnt_clause_[i];
            DpllClause *r = reasons_[lit_var(q)];
            if (r == nullptr || r == placeholder_clause_ || !lit_locally_redundant(q, skip_root)) {
                learnt_clause_[j++] = q;
            } else if (proofs_on_) {
                analyze_toclear_.push_back(q);
            }
        }
        learnt_clause_.resize(j);
    } else if (learnt_clause_.size() > 1) {
        std::uint32_t abstract_levels = 0;
        bool has_root = false;
        for (std::size_t i = 1; i < learnt_clause_.size(); ++i) {
            int lv = levels_[lit_var(learnt_clause_[i])];
            abstract_levels |= 1u << (lv & 31);
            has_root = has_root || lv == 0;
        }
        bool root_removable = true;
        if (has_root && config_->store_tlemmas) {
            std::size_t end0 = trail_lim_.empty() ? trail_.size() : trail_lim_[0];
            for (std::size_t i = 0; i < end0; ++i) {
                if (reasons_[lit_var(trail_[i])] == placeholder_clause_) {
                    root_removable = false;
                }
            }
        }
        std::size_t j = 1;
        for (std::size_t i = 1; i < learnt_clause_.size(); ++i) {
            int q = learnt_clause_[i];
            int v = lit_var(q);
            DpllClause *r = reasons_[v];
            if (r == placeholder_clause_) {
                r = explain_for_minimization(q);
            }
            bool keep = r == nullptr || r == placeholder_clause_ || (!root_removable && levels_[v] == 0) ||
                        !lit_redundant_memo(q, abstract_levels, skip_root);
            if (keep) {
                learnt_clause_[j++] = q;
            } else if (proofs_on_) {
                minimized_away_.push_back(q);
            }
        }
        learnt_clause_.resize(j);
        if (proofs_on_) {
            collect_minimization_steps();
        }
    }
    max_literals_ += before;
    tot_literals_ += learnt_clause_.size();

    if (proofs_on_) {
        std::vector<int> dropped = analyze_toclear_;
        std::sort(dropped.begin(), dropped.end(),
                  [this](int a, int b) { return trail_pos_[lit_var(a)] > trail_pos_[lit_var(b)]; });
        for (int q : dropped) {
            DpllClause *r = reasons_[lit_var(q)];
            qsol::proof::Proof *rp = clause_proof(r);
            chain->add_step((*r)[0], rp ? rp->ref() : nullptr);
            if (skip_root) {
                for (unsigned k = 1; k < r->size(); ++k) {
                    if (levels_[lit_var((*r)[k])] < 1) {
                        note_root_fact((*r)[k]);
                    }
                }
            }
        }
        for (int q : root_facts_) {
            chain->add_step(lit_neg(q), root_unit_proof(lit_neg(q))->ref());
            seen_[lit_var(q)] = 0;
        }
        root_facts_.clear();
        for (int q : learnt_clause_) {
            analyze_toclear_.push_back(q);
        }
    }

    if (config_->glucose_learnt_minimization && !proofs_on_ && learnt_clause_.size() <= 30) {
        binary_minimize();
    }

    if (learnt_clause_.size() == 1) {
        bt_level = 0;
    } else {
        std::size_t max_i = 1;
        for (std::size_t i = 2; i < learnt_clause_.size(); ++i) {
            if (levels_[lit_var(learnt_clause_[i])] > levels_[lit_var(learnt_clause_[max_i])]) {
                max_i = i;
            }
        }
        std::swap(learnt_clause_[1], learnt_clause_[max_i]);
        bt_level = levels_[lit_var(learnt_clause_[1])];
    }
    for (int q : analyze_toclear_) {
        seen_[lit_var(q)] = 0;
    }
    analyze_toclear_.clear();
    if (proofs_on_) {
        qsol::proof::release(last_chain_);
        if (chain->get_steps().empty()) {
            qsol::proof::Proof *f = chain->get_first();
            last_chain_ = f ? f->ref() : nullptr;
            chain->release();
        } else {
            last_chain_ = chain;
        }
    }
}

void DpllSolver::note_root_fact(int q)
{
    int v = lit_var(q);
    if (!seen_[v]) {
        seen_[v] = 5;
        root_facts_.push_back(q);
    }
}

qsol::proof::Proof *DpllSolver::root_unit_proof(int lit)
{
    // Depth first over the reasons of level 0 (every antecedent of a fact is
    // a fact assigned before it), each fact's proof made once its
    // antecedents have theirs: the reason resolved with their unit proofs.
    auto cached = [this](int l) {
        const auto v = static_cast<std::size_t>(lit_var(l));
        return v < root_unit_proofs_.size() ? root_unit_proofs_[v] : nullptr;
    };
    std::vector<int> stack{lit};
    while (!stack.empty()) {
        int t = stack.back();
        const int v = lit_var(t);
        if (cached(t)) {
            stack.pop_back();
            continue;
        }
        assert(levels_[v] == 0 && value_of_lit(t) == l_True && "a unit proof is of a fact of level 0");
        if (reasons_[v] == placeholder_clause_) {
            reasons_[v] = explain_literal(t, true);
        }
        DpllClause *r = reasons_[v];
        assert(r && clause_proof(r) && "a fact of level 0 has a reason with a proof");
        DpllClause &cl = *r;
        if (cl.size() == 2 && lit_var(cl[0]) != v) {
            std::swap(cl[0], cl[1]);
        }
        bool ready = true;
        for (unsigned k = 1; k < cl.size(); ++k) {
            if (!cached(lit_neg(cl[k]))) {
                ready = false;
                stack.push_back(lit_neg(cl[k]));
            }
        }
        if (!ready) {
            continue;
        }
        stack.pop_back();
        qsol::proof::Proof *p = clause_proof(r)->ref();
        if (cl.size() > 1) {
            auto *chain = new BooleanResolutionChain(p);
            for (unsigned k = 1; k < cl.size(); ++k) {
                chain->add_step(lit_neg(cl[k]), cached(lit_neg(cl[k]))->ref());
            }
            p = chain;
        }
        if (static_cast<std::size_t>(v) >= root_unit_proofs_.size()) {
            root_unit_proofs_.resize(static_cast<std::size_t>(v) + 1, nullptr);
        }
        root_unit_proofs_[static_cast<std::size_t>(v)] = p;
    }
    return cached(lit);
}

void DpllSolver::collect_minimization_steps()
{
    // The searches may have marked removable literals (seen 1) that no
    // dropped literal's removal went through: those of searches for
    // literals that stayed. The proof resolves only on the reasons of the
    // dropped literals and of the removable literals below them. Every mark
    // of the searches is in analyze_toclear_ already.
    for (int q : learnt_clause_) {
        seen_[lit_var(q)] = 3;
    }
    std::vector<int> &stack = minimized_away_;
    std::size_t n = stack.size();
    for (std::size_t i = 0; i < n; ++i) {
        seen_[lit_var(stack[i])] = 4;
        analyze_toclear_.push_back(stack[i]);
    }
    while (!stack.empty()) {
        int q = stack.back();
        stack.pop_back();
        DpllClause &cl = *reasons_[lit_var(q)];
        if (cl.size() == 2 && lit_var(cl[0]) != lit_var(q)) {
            std::swap(cl[0], cl[1]);
        }
        for (unsigned k = 1; k < cl.size(); ++k) {
            int v = lit_var(cl[k]);
            if (seen_[v] == 1) {
                seen_[v] = 4;
                stack.push_back(cl[k]);
            }
        }
    }
    // only the literals on the way keep their mark for the proof steps
    std::size_t j = 0;
    for (int q : analyze_toclear_) {
        if (seen_[lit_var(q)] == 4) {
            analyze_toclear_[j++] = q;
        } else {
            seen_[lit_var(q)] = 0;
        }
    }
    analyze_toclear_.resize(j);
}

bool DpllSolver::lit_locally_redundant(int q, bool skip_root)
{
    DpllClause &cl = *reasons_[lit_var(q)];
    if (cl.size() < 2) {
        return true;
    }
    // a two-literal reason keeps the implied literal first, as the proof
    // steps of dropped literals expect
    if (cl.size() == 2 && lit_var(cl[0]) != lit_var(q)) {
        std::swap(cl[0], cl[1]);
    }
    for (unsigned k = 1; k < cl.size(); ++k) {
        int v = lit_var(cl[k]);
        if (!seen_[v] && !(skip_root && levels_[v] < 1)) {
            return false;
        }
    }
    return true;
}

void DpllSolver::binary_minimize()
{
    ++lbd_stamp_;
    int levels = 0;
    for (int l : learnt_clause_) {
        int lv = levels_[lit_var(l)];
        if (static_cast<std::size_t>(lv) >= level_stamps_.size()) {
            level_stamps_.resize(std::max(2 * level_stamps_.size(), static_cast<std::size_t>(lv) + 1), 0);
        }
        if (level_stamps_[lv] != lbd_stamp_) {
            level_stamps_[lv] = lbd_stamp_;
            ++levels;
        }
    }
    if (levels > 6) {
        return;
    }
    for (std::size_t i = 1; i < learnt_clause_.size(); ++i) {
        seen_[lit_var(learnt_clause_[i])] = 3;
        analyze_toclear_.push_back(learnt_clause_[i]);
    }
    // A binary clause (a | t) with a the asserting literal and t true
    // resolves with the clause on t: ~t can go.
    int found = 0;
    for (const Watcher &w : watches_[lit_neg(learnt_clause_[0])]) {
        int v = lit_var(w.blocker);
        if (w.binary() && seen_[v] == 3 && value_of_lit(w.blocker) == l_True) {
            seen_[v] = 4;
            ++found;
        }
    }
    if (found == 0) {
        return;
    }
    std::size_t last = learnt_clause_.size() - 1;
    for (std::size_t i = 1; i <= last;) {
        if (seen_[lit_var(learnt_clause_[i])] == 4) {
            std::swap(learnt_clause_[i], learnt_clause_[last]);
            --last;
        } else {
            ++i;
        }
    }
    learnt_clause_.resize(learnt_clause_.size() - static_cast<std::size_t>(found));
}

DpllClause *DpllSolver::explain_for_minimization(int lit)
{
    // Only where the theory allows explaining a literal below the conflict
    // level out of trail order; the clause then stays the literal's reason.
    int v = lit_var(lit);
    // the literal as the theory implied it (the clause being minimised
    // holds its negation)
    lit = trail_[static_cast<std::size_t>(trail_pos_[v])];
    if (theory_manager_ && theory_manager_->explains_any_time(lit)) {
        if (DpllClause *c = explain_literal(lit, true)) {
            // A reason must lie before its literal on the trail: an
            // explanation naming a later literal could close a cycle of
            // reasons and let the minimisation drop literals it needs.
            const DpllClause &cl = *c;
            bool earlier = lit_var(cl[0]) == v;
            for (std::size_t i = 1; earlier && i < cl.size(); ++i) {
                earlier = trail_pos_[lit_var(cl[i])] < trail_pos_[v];
            }
            if (earlier) {
                reasons_[v] = c;
            }
        }
    }
    return reasons_[v];
}

bool DpllSolver::lit_redundant_memo(int p, std::uint32_t abstract_levels, bool skip_root)
{
    // Depth first through the reasons, one frame (literal, next antecedent)
    // per literal on the current path. A literal whose antecedents all pass
    // is removable (seen 1); one with an antecedent that cannot be removed
    // fails (seen 2), and so does every literal on the path above it. Every
    // new mark goes to analyze_toclear_.
    analyze_frames_.clear();
    int q = p;
    unsigned k = 1;
    for (;;) {
        DpllClause &cl = *reasons_[lit_var(q)];
        if (k == 1 && cl.size() == 2 && lit_var(cl[0]) != lit_var(q)) {
            std::swap(cl[0], cl[1]);
        }
        bool failed = false, descend = false;
        int y = lit_Undef;
        for (; k < cl.size(); ++k) {
            y = cl[k];
            int v = lit_var(y);
            if (seen_[v] == 1 || (skip_root && levels_[v] < 1)) {
                continue;
            }
            DpllClause *ry = reasons_[v];
            if (ry == placeholder_clause_ && seen_[v] == 0 && (abstract_levels & (1u << (levels_[v] & 31)))) {
                ry = explain_for_minimization(y);
            }
            if (seen_[v] == 2 || !ry || ry == placeholder_clause_ ||
                !(abstract_levels & (1u << (levels_[v] & 31)))) {
                failed = true;
            } else {
                descend = true;
            }
            break;
        }
        if (descend) {
            analyze_frames_.emplace_back(q, k + 1);
            q = y;
            k = 1;
            continue;
        }
        if (failed) {
            auto fail = [this](int l) {
                if (seen_[lit_var(l)] == 0) {
                    seen_[lit_var(l)] = 2;
                    analyze_toclear_.push_back(l);
                }
            };
            fail(y);
            if (q != p) {
                fail(q);
            }
            for (auto &f : analyze_frames_) {
                if (f.first != p) {
                    fail(f.first);
                }
            }
            return false;
        }
        if (q == p) {
            return true;
        }
        seen_[lit_var(q)] = 1;
        analyze_toclear_.push_back(q);
        q = analyze_frames_.back().first;
        k = analyze_frames_.back().second;
        analyze_frames_.pop_back();
    }
}

void DpllSolver::analyze_root_conflict(DpllClause *confl)
{
    if (!proofs_on_ && !config_->store_tlemmas) {
        return;
    }
    std::vector<int> temporary;
    if (proofs_on_) {
        for (int s : btpoint_lits_) {
            int v = lit_var(s);
            if (!lbool_undef(assigns_[v]) && !reasons_[v]) {
                assume_with_hyp(value_of_lit(s) == l_True ? s : lit_neg(s));
                temporary.push_back(v);
            }
        }
    }
    std::vector<std::uint8_t> mark(num_vars(), 0);
    for (int l : *confl) {
        mark[lit_var(l)] = 1;
    }
    BooleanResolutionChain *chain = nullptr;
    if (proofs_on_) {
        qsol::proof::Proof *cp = clause_proof(confl);
        chain = new BooleanResolutionChain(cp ? cp->ref() : nullptr);
    }
    for (std::size_t i = trail_.size(); i-- > 0;) {
        int l = trail_[i];
        int v = lit_var(l);
        if (!mark[v]) {
            continue;
        }
        mark[v] = 0;
        if (reasons_[v] == placeholder_clause_) {
            reasons_[v] = explain_literal(l, true);
        }
        DpllClause *r = reasons_[v];
        if (!r) {
            continue;
        }
        DpllClause &cl = *r;
        if (cl.size() == 2 && lit_var(cl[0]) != v) {
            std::swap(cl[0], cl[1]);
        }
        for (unsigned k = 1; k < cl.size(); ++k) {
            mark[lit_var(cl[k])] = 1;
        }
        if (proofs_on_) {
            qsol::proof::Proof *rp = clause_proof(r);
            chain->add_step(l, rp ? rp->ref() : nullptr);
        }
    }
    if (proofs_on_) {
        if (proof_) {
            proof_->release();
            proof_simplified_ = false;
        }
        proof_ = chain;
        for (auto it = temporary.rbegin(); it != temporary.rend(); ++it) {
            reasons_[*it] = nullptr;
            DpllClause *c = unit_learnts_.back();
            unit_learnts_.pop_back();
            erase_clause_proof(c);
            release_clause(c);
        }
    }
}

void DpllSolver::refute_literal(int p)
{
    std::vector<int> unit{p};
    DpllClause *c = new_clause(unit, false, false);
    if (proofs_on_) {
        unit_learnts_.push_back(c);
        c->ref();
        clause_proof_slot(c->id()) = new dpll::proof::AssumptionHyp(c);
        analyze_root_conflict(c);
    } else {
        analyze_root_conflict(c);
        release_clause(c);
    }
}

void DpllSolver::analyze_final(int p, std::vector<int> &out)
{
    out.clear();
    out.push_back(p);
    if (decision_level() == 0) {
        return;
    }
    seen_[lit_var(p)] = 1;
    for (int i = static_cast<int>(trail_.size()) - 1; i >= trail_lim_[0]; --i) {
        int l = trail_[i];
        int v = lit_var(l);
        if (!seen_[v]) {
            continue;
        }
        DpllClause *r = reasons_[v];
        if (r == placeholder_clause_) {
            for (int k = static_cast<int>(trail_.size()) - 1; k > i; --k) {
                int u = lit_var(trail_[k]);
                if (reasons_[u] == placeholder_clause_) {
                    reasons_[u] = explain_literal(trail_[k], true);
                }
            }
            reasons_[v] = r = explain_literal(l, true);
        }
        if (r) {
            DpllClause &cl = *r;
            if (cl.size() == 2 && lit_var(cl[0]) != v) {
                std::swap(cl[0], cl[1]);
            }
            for (unsigned k = 1; k < cl.size(); ++k) {
                if (levels_[lit_var(cl[k])] >= 1) {
                    seen_[lit_var(cl[k])] = 1;
                }
            }
        } else if (!btpoint_vars_.contains(v)) {
            out.push_back(lit_neg(l));
            if (proofs_on_) {
                assume_with_hyp(l);
            }
        }
        seen_[v] = 0;
    }
    seen_[lit_var(p)] = 0;
}

void DpllSolver::backtrack(int level)
{
    int dl = decision_level();
    assert(level >= 0 && "backtrack below the root level");
    if (theory_manager_ && level < dl) {
        // the position told when level + 1 opened
        theory_head_ = theory_head_lim_[static_cast<std::size_t>(level) + 1];
        theory_head_lim_.resize(static_cast<std::size_t>(level) + 1);
        theory_manager_->cancel_until(level);
    }
    if (level < dl) {
        const int cache = config_->branching_cache_phase;
        const int top_start = trail_lim_.back();
        const int start = trail_lim_[level];
        const std::uint8_t initial = config_->branching_initial_phase == 1 ? 0 : 1;
        // The arrays through local pointers (see AssignmentArrays).
        const int *const trail = trail_.data();
        std::uint8_t *const phase = phase_.data();
        const AssignmentArrays arrays = assignment_arrays();
        for (int i = static_cast<int>(trail_.size()) - 1; i >= start; --i) {
            int v = lit_var(trail[i]);
            if (cache == 2 || (cache == 1 && i > top_start)) {
                phase[v] = phase[v] == 4 ? initial : arrays.assigns[v];
            }
            arrays.clear(v);
        }
        // The order takes the variables back in the same order, in a pass of
        // its own: the byte-sized stores above would make every step of the
        // insertion load the order's arrays again. They are held back until
        // the order is read (see held_back).
        for (int i = static_cast<int>(trail_.size()) - 1; i >= start; --i) {
            give_back_to_order(lit_var(trail[i]));
        }
        preferred_head_ = 0;
        trail_.resize(start);
        qhead_ = start;
        trail_lim_.resize(level);
        assert(decision_level() == level && "backtrack leaves the level asked for");
    }
    for (int v : ghost_skipped_) {
        if (v < num_vars()) {
            insert_var_order(v);
        }
    }
    ghost_skipped_.clear();
}

} // namespace qsol
