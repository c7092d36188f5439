// The interval search, its conflict analysis and learning, and the
// occurrence index of its constraints.
#include "smt/theory/fp/AcdclEngine.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

namespace qsol::fp {

namespace {

// Decides whether a set of floating-point constraints has a solution by narrowing intervals,
// splitting them and learning from each dead end. The unprocessed tail of the trail is the work
// queue: search takes a bound from it and calls examine on the constraints indexed under its term,
// and enqueue puts their consequences back on that tail. A failed examine sets
// conflict_constraint, from which analyze_conflict, or analyze_final_conflict when no decision is
// open, walks the trail backwards. The functions share one AcdclEngine, whose trail and reasons
// must grow and shrink in step. search starts from the constraints already in owned_constraints,
// so they must be loaded and indexed before it runs.
LogStream *log_acdcl(AcdclEngine &e, int level)
{
    // (a level above the verbosity is never admitted: no section lookup)
    if (!e.logger || e.logger->verbosity < level || !e.logger->set_section("ACDCL").set_level(level).admitted()) {
        return nullptr;
    }
    *e.logger << "ACDCL - ";
    return e.logger;
}

std::string elements_text(const std::vector<FpBoundElement *> &v)
{
    std::string s("[");
    for (const FpBoundElement *x : v) {
        s.append(" ").append(x->to_string());
    }
    return s.append(" ]");
}

std::string constraint_text(const FpConstraint *c) { return c ? c->to_string() : std::string("NULL"); }

// The node starts with one reference, which belongs to the caller until it is handed to learn or
// stored in final_dependency.
DependencyNode *new_inner()
{
    auto *n = new DependencyNode;
    n->leaf = false;
    return n;
}

// The parent takes a reference of its own, so the child outlives its removal from the dependencies
// table. A child added twice, because one constraint was the reason for two trail elements, is
// counted twice and released twice. A null child is skipped, which lets callers pass the result of
// dependency_of unchecked.
void add_child(DependencyNode *parent, DependencyNode *child)
{
    if (parent && child) {
        assert(child->refs > 0); // a node still held by its constraint or a parent
        ++child->refs;
        parent->children.push_back(child);
    }
}

// Returns a borrowed pointer, null when nothing is recorded for the constraint; a caller that
// keeps it must add a reference, as add_child does.
DependencyNode *dependency_of(AcdclEngine &e, const FpConstraint *c)
{
    auto it = e.dependencies.find(c);
    return it == e.dependencies.end() ? nullptr : it->second;
}

// Level 0 is the state before the first decision, and each open decision adds one. Popping the
// trail does not change the level, so it stays fixed while a conflict is being analysed.
unsigned current_level(const AcdclEngine &e) { return static_cast<unsigned>(e.level_starts.size()); }

// Interval propagation around a cycle of constraints (x = x + y, x < y with
// y = x + c, ...) can move a bound by one value per step, and then meets
// every value of the format before its fixpoint or its conflict. A bound
// tightened this often between two decisions is taken for such a creep: its
// term's deductions are held back until the next decision or backtrack, and
// the next decision splits that term on the side the bound moved to.
constexpr unsigned kCreepSteps = 32;

// The counts, the creeping literal and the deducer's holds must be reset together. A count left at
// the threshold would have the next single tightening taken for a creep, and a hold left in place
// would keep suppressing deductions with no split planned for its term.
void forget_tightenings(AcdclEngine &e)
{
    e.tightenings.clear();
    e.creeping = 0;
    e.deducer->deducer().release_holds();
}

// Adds to out the premises that explain why reason gave element; passing the false sentinel as the
// element asks for the premises of the conflict itself. The analysis loops pop the element before
// calling this, so that the explanation rests on what came before it.
void generalize_deduction(AcdclEngine &e, FpBoundElement *element, const FpConstraint *reason, bool final,
                          std::vector<FpBoundElement *> &out)
{
    if (LogStream *l = log_acdcl(e, 2)) {
        *l << "updating marking from deduction: " << element->to_string() << ", reason: " << constraint_text(reason);
        l->endl();
    }
    e.generalizer->generalize(*e.histories, *e.domain, element, reason, final, out);
    if (LogStream *l = log_acdcl(e, 2)) {
        *l << "generalized to " << elements_text(out);
        l->endl();
    }
}

// Files each premise under the trail position that supports it, so the analysis can meet the
// premises in reverse trail order. count grows by the new positions on the current level, and
// backtrack_level rises to the highest level below that. A premise with no supporting element
// found stays at position 0, level 0.
void mark_premises(AcdclEngine &e, const std::vector<FpBoundElement *> &premises, unsigned &count,
                   unsigned &backtrack_level)
{
    const std::vector<FpBoundElement *> &trail = e.domain->trail;
    // the level of a trail position: the number of levels started at or before it
    auto level_of = [&e](unsigned pos) {
        // With level_starts {3, 7}, position 2 gives level 0, position 3 gives level 1 and
        // position 7 gives level 2: the element at a level's start belongs to that level.
        return static_cast<unsigned>(std::upper_bound(e.level_starts.begin(), e.level_starts.end(), pos) -
                                     e.level_starts.begin());
    };
    for (FpBoundElement *c : premises) {
        unsigned p = 0, level = 0;
        // the earliest trail element that entails the premise: for a bound
        // of a term, only elements of its own literal can
        bool sentinel = c == &e.bounds->true_bound || c == &e.bounds->false_bound || !c->term();
        if (sentinel) {
            for (unsigned pos = 0; pos < trail.size(); ++pos) {
                if (trail[pos] != &e.bounds->false_bound && e.bounds->entails(trail[pos], c)) {
                    p = pos;
                    level = level_of(pos);
                    break;
                }
            }
        } else if (const std::vector<unsigned> *positions = e.domain->positions_of(c->literal)) {
            for (unsigned pos : *positions) {
                if (trail[pos]->literal == c->literal && e.bounds->entails(trail[pos], c)) {
                    p = pos;
                    level = level_of(pos);
                    break;
                }
            }
        }
        // One position carries one mark. When two premises meet there, the new one replaces the
        // old only if it entails it, so the stronger bound is kept. The position was counted when
        // first marked, so count and backtrack_level stay as they are; counting it again would
        // make the analysis miss the point where one mark remains.
        auto it = e.marks.find(p);
        if (it != e.marks.end()) {
            FpBoundElement *old = it->second;
            if (e.bounds->entails(c, old)) {
                if (e.proof_recorder) {
                    e.proof_recorder->record_merge(p, c, old);
                }
                it->second = c;
            } else if (e.proof_recorder) {
                e.proof_recorder->record_merge(p, old, c);
            }
            continue;
        }
        if (level == current_level(e)) {
            ++count;
        } else if (level > backtrack_level) {
            backtrack_level = level;
        }
        e.marks.emplace(p, c);
    }
}

// Takes the trail element at u out (its slot holds the false sentinel) so
// that it outlives the pop and can be named in the proof.
FpBoundElement *take_out(AcdclEngine &e, unsigned u)
{
    // With no recorder the trail slot is left untouched for the ordinary pop, and the sentinel
    // returned here is not used by the callers, which read the result only while recording.
    if (!e.proof_recorder) {
        return &e.bounds->false_bound;
    }
    FpBoundElement *old = e.domain->trail[u];
    e.domain->trail[u] = &e.bounds->false_bound;
    return old;
}

// The marks sit in a hash map with no order of its own. Sorting by falling trail position makes
// the order of a learnt clause follow the trail, with the mark of the conflict level first.
void sort_marks(AcdclEngine &e)
{
    e.sorted_marks.assign(e.marks.begin(), e.marks.end());
    std::sort(e.sorted_marks.begin(), e.sorted_marks.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
}

} // namespace

// Drops one reference and frees the node at zero, passing the release on to its children. A child
// shared by two parents goes from two references to one when the first parent dies, and is freed
// with the second. Null is accepted because constraints may be learnt without a node.
void release_dependency(DependencyNode *n)
{
    if (!n) {
        return;
    }
    assert(n->refs > 0); // released once more than it was held
    if (--n->refs > 0) {
        return;
    }
    for (DependencyNode *c : n->children) {
        release_dependency(c);
    }
    delete n;
}

// The engine owns its constraints, final_learnt and one reference to each node in the table and to
// final_dependency. The other pointers, such as the domain and the deducer, are borrowed and must
// be released by their owner.
AcdclEngine::~AcdclEngine()
{
    release_dependency(final_dependency);
    for (auto &[c, n] : dependencies) {
        release_dependency(n);
    }
    delete final_learnt;
    for (auto it = owned_constraints.rbegin(); it != owned_constraints.rend(); ++it) {
        delete *it;
    }
}

// A clause is listed under the term of each of its elements, and a literal under the leaves of its
// atom. A constraint missing from a term's list would not be woken when that term's interval
// shrinks.
void ConstraintOccurrenceIndex::add(const FpConstraint *c)
{
    if (const FpBoundsConstraint *bc = as_bounds(c)) {
        for (const FpBoundElement &e : *bc) {
            by_term_[e.term()].push_back(c);
        }
        return;
    }
    Term *atom = theory_lit_atom(static_cast<const FpTLitConstraint *>(c)->literal);
    // Terms are shared, so one subterm can be reached along several paths; the set lets it be
    // expanded once and keeps a leaf from listing the same literal twice. It is used only for
    // membership, so pointer order does not affect the lists.
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        // The walk stops at a leaf even if the term has arguments, since the search treats it as a
        // variable.
        if (is_fp_leaf(*terms_, t, false)) {
            by_term_[t].push_back(c);
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
}

void enqueue(AcdclEngine &e, FpBoundElement *element, const FpConstraint *reason)
{
    if (LogStream *l = log_acdcl(e, 4)) {
        *l << "enqueuing: " << element->to_string() << " with reason: " << constraint_text(reason);
        l->endl();
    }
    // A null reason marks a decision. The creep bookkeeping covers the stretch between decisions,
    // so it starts afresh here.
    if (!reason) {
        forget_tightenings(e);
    }
    e.domain->append(element);
    e.reasons.push_back(reason);
    assert(e.reasons.size() == e.domain->trail.size()); // one reason per trail element
    // Elements added while no level is open hold for the whole search, and the histories are told
    // how far that prefix reaches. A decision's level must therefore be opened before the decision
    // is enqueued, or it would be counted as permanent.
    if (e.level_starts.empty()) {
        e.histories->top_level_size = static_cast<unsigned>(e.domain->trail.size());
    }
}

// Runs one constraint against the current intervals. On success its consequences are enqueued with
// the constraint as their reason; on failure none are, and conflict_constraint is set for the
// analysis to start from.
bool examine(AcdclEngine &e, const FpConstraint *c)
{
    if (LogStream *l = log_acdcl(e, 4)) {
        *l << "examining: " << constraint_text(c);
        l->endl();
    }
    e.learnt_bounds.clear();
    if (e.deducer->propagate(*e.domain, c, e.learnt_bounds)) {
        std::vector<FpBoundElement *> out;
        out.swap(e.learnt_bounds);
        for (FpBoundElement *x : out) {
            enqueue(e, x, c);
            ++e.propagations;
            // Only theory literals are counted, not learnt clauses. The 32nd tightening of the
            // same side of a term since the last reset puts the term on hold, and the first such
            // literal is remembered for the next decision.
            if (as_bounds(c) == nullptr && ++e.tightenings[x->literal] >= kCreepSteps) {
                e.deducer->deducer().hold(x->term());
                if (!e.creeping) {
                    e.creeping = x->literal;
                }
            }
        }
        return true;
    }
    if (LogStream *l = log_acdcl(e, 4)) {
        *l << "conflict found";
        l->endl();
    }
    e.conflict_constraint = c;
    // Moving the head to the end leaves nothing to propagate, because bounds queued behind a
    // conflict are about to be analysed or undone.
    e.queue_head = static_cast<unsigned>(e.domain->trail.size());
    return false;
}

// Takes ownership of the constraint and of the caller's reference to dependency. A node already
// recorded for the constraint is released before it is replaced. The constraint is indexed but not
// examined here, so it has no effect until search or analyze_conflict examines it.
void learn(AcdclEngine &e, FpConstraint *c, DependencyNode *dependency)
{
    e.owned_constraints.push_back(c);
    auto it = e.dependencies.find(c);
    if (it != e.dependencies.end()) {
        release_dependency(it->second);
        it->second = dependency;
    } else {
        e.dependencies.emplace(c, dependency);
    }
    e.occurrences->add(c);
    if (e.proof_recorder) {
        e.proof_recorder->add_constraint(c);
    }
    if (LogStream *l = log_acdcl(e, 4)) {
        *l << "added constraint: " << constraint_text(c);
        l->endl();
    }
}

void pop_trail(AcdclEngine &e)
{
    assert(!e.reasons.empty() && e.reasons.size() == e.domain->trail.size());
    e.reasons.pop_back();
    e.domain->pop_last();
}

void backtrack_to_level(AcdclEngine &e, unsigned level)
{
    if (LogStream *l = log_acdcl(e, 2)) {
        *l << "backtracking to level: " << level;
        l->endl();
    }
    if (level >= current_level(e)) {
        return;
    }
    // each level starts where the one below it ends, or later
    assert(std::is_sorted(e.level_starts.begin(), e.level_starts.end()));
    // Placed after the early return, so a call that undoes nothing also keeps the tightening
    // counts.
    forget_tightenings(e);
    // With level_starts {3, 7, 12} and level 1, the trail is cut to 7 elements, which removes the
    // second decision and all that followed, and level_starts becomes {3}.
    unsigned t = e.level_starts[level];
    assert(t <= e.domain->trail.size());
    while (e.domain->trail.size() > t) {
        pop_trail(e);
    }
    // What remains needs no second pass: a level is opened only once the queue is empty, so the
    // elements below its start have been propagated.
    e.queue_head = static_cast<unsigned>(e.domain->trail.size());
    e.level_starts.resize(level);
}

// Explains a top-level conflict down to the start of the trail, gathering the dependency of each
// constraint used on the way. The returned node carries one reference for the caller. It consumes
// the trail, so the search cannot go on afterwards.
DependencyNode *analyze_final_conflict(AcdclEngine &e)
{
    if (e.no_analysis) {
        return nullptr;
    }
    assert(current_level(e) == 0 && e.conflict_constraint); // a conflict of the top level
    e.marks.clear();
    unsigned count = 0, level = 0;
    e.decomposed.clear();
    generalize_deduction(e, &e.bounds->false_bound, e.conflict_constraint, true, e.decomposed);
    mark_premises(e, e.decomposed, count, level);
    DependencyNode *node = new_inner();
    add_child(node, dependency_of(e, e.conflict_constraint));
    IntervalProofRecorder *rec = e.proof_recorder;
    if (rec) {
        rec->begin_conflict();
        rec->record_step(static_cast<unsigned>(e.domain->trail.size()), &e.bounds->false_bound,
                         &e.bounds->false_bound, e.conflict_constraint, e.decomposed);
    }
    for (unsigned u = static_cast<unsigned>(e.domain->trail.size()); u-- > 0;) {
        auto it = e.marks.find(u);
        if (it == e.marks.end()) {
            pop_trail(e);
            continue;
        }
        // The mark, not the trail element, is what gets explained: it may be weaker than the bound
        // on the trail, and a weaker bound can need fewer premises. It is copied out first because
        // mark_premises inserts into the map and may invalidate the iterator.
        FpBoundElement *m = it->second;
        const FpConstraint *r = e.reasons[u];
        FpBoundElement *old = take_out(e, u);
        e.decomposed.clear();
        // Position 0 is the floor of the explanation: when marked it is neither popped nor
        // explained, though its reason still counts as a dependency.
        if (u > 0) {
            pop_trail(e);
            if (e.termination) {
                e.termination->test(); // a long trail takes long to explain
            }
            generalize_deduction(e, m, r, true, e.decomposed);
            mark_premises(e, e.decomposed, count, level);
        }
        add_child(node, dependency_of(e, r));
        if (rec) {
            rec->record_step(u, old, m, r, e.decomposed);
            // Released only when recording, since take_out then handed over the real element
            // rather than the shared sentinel.
            e.bounds->release_bound(old);
        }
    }
    sort_marks(e);
    std::vector<FpBoundElement *> negated;
    // The loop above does not erase the marks it visits, so the final clause is built from all of
    // them.
    for (auto &[p, m] : e.sorted_marks) {
        negate_bound(*m);
        negated.push_back(m);
    }
    e.marks.clear();
    delete e.final_learnt;
    e.final_learnt = FpBoundsConstraint::create(negated);
    if (rec) {
        rec->finish_conflict();
        rec->take_final_proof();
    }
    return node;
}

// Turns a conflict into a learnt clause, jumps back and examines the clause. At least one decision
// must be open. On return either the search can continue, with conflict_constraint set again if
// the clause fails at once, or final_dependency holds the explanation of a final conflict.
void analyze_conflict(AcdclEngine &e)
{
    e.learnt_bounds.clear();
    DependencyNode *node = nullptr;
    unsigned target;
    IntervalProofRecorder *rec = e.proof_recorder;
    if (!e.no_analysis) {
        if (rec) {
            rec->begin_conflict();
        }
        e.marks.clear();
        unsigned count = 0, level = 0;
        e.decomposed.clear();
        generalize_deduction(e, &e.bounds->false_bound, e.conflict_constraint, false, e.decomposed);
        mark_premises(e, e.decomposed, count, level);
        // No premise lies on the current level, so the conflict already existed lower down. With
        // premises on levels 2 and 3 while level 5 is open, the search drops to level 3 and marks
        // again; level 3 is then the current one and 2 the level to jump back to. The marks and
        // level are cleared first because both were computed against the old current level.
        if (count == 0) {
            e.marks.clear();
            backtrack_to_level(e, level);
            level = 0;
            if (current_level(e) == 0) {
                // every premise holds at the top level: the conflict is final
                e.final_dependency = analyze_final_conflict(e);
                return;
            }
            mark_premises(e, e.decomposed, count, level);
        }
        node = new_inner();
        add_child(node, dependency_of(e, e.conflict_constraint));
        if (rec) {
            rec->record_step(static_cast<unsigned>(e.domain->trail.size()), &e.bounds->false_bound,
                             &e.bounds->false_bound, e.conflict_constraint, e.decomposed);
        }
        for (unsigned u = static_cast<unsigned>(e.domain->trail.size()); count > 0 && u-- > 0;) {
            auto it = e.marks.find(u);
            if (it == e.marks.end()) {
                pop_trail(e);
                continue;
            }
            FpBoundElement *m = it->second;
            const FpConstraint *r = e.reasons[u];
            // One mark is left on the conflict level, and all the others are below it. That bound
            // stays on the trail and becomes the part of the clause that flips after the jump. The
            // decision opening the level is its lowest element, so the walk stops there at the
            // latest and a decision, which has no reason, is not explained.
            if (count == 1) {
                break;
            }
            --count;
            FpBoundElement *old = take_out(e, u);
            pop_trail(e);
            e.decomposed.clear();
            generalize_deduction(e, m, r, false, e.decomposed);
            mark_premises(e, e.decomposed, count, level);
            add_child(node, dependency_of(e, r));
            if (rec) {
                rec->record_step(u, old, m, r, e.decomposed);
                e.bounds->release_bound(old);
            }
            // Erased by key, because the insertions made by mark_premises may have invalidated the
            // iterator. The position has been replaced by its premises and must not appear in the
            // clause.
            e.marks.erase(u);
        }
        sort_marks(e);
        for (auto &[p, m] : e.sorted_marks) {
            e.learnt_bounds.push_back(m);
        }
        if (rec) {
            rec->finish_conflict();
        }
        e.marks.clear();
        // A single bound holds without any decision, so it is asserted at level 0. Otherwise the
        // jump goes to the highest level among the other premises: marks on levels 1, 3 and 5,
        // with 5 current, give level 3, where the negations of the first two are already false.
        target = e.learnt_bounds.size() == 1 ? 0 : level;
    } else {
        // Without analysis the clause rules out the current decisions together. Each level's first
        // trail element is its decision; fresh bounds are made from them because the negation
        // below works in place and would otherwise alter the trail. With three decisions the
        // clause has three bounds and the jump undoes only the last.
        for (unsigned l = current_level(e); l >= 1; --l) {
            FpBoundElement *d = e.domain->trail[e.level_starts[l - 1]];
            e.learnt_bounds.push_back(e.bounds->make_bound(d->side(), d->term(), d->value));
        }
        target = e.learnt_bounds.size() == 1 ? 0 : current_level(e) - 1;
    }
    assert(target < current_level(e)); // the search jumps back below the conflict
    for (FpBoundElement *x : e.learnt_bounds) {
        negate_bound(*x);
    }
    e.bounds->merge_disjunction(e.learnt_bounds, rec);
    FpBoundsConstraint *clause = FpBoundsConstraint::create(e.learnt_bounds);
    if (LogStream *l = log_acdcl(e, 2)) {
        *l << "learnt constraint: " << clause->to_string();
        l->endl();
    }
    learn(e, clause, node);
    ++e.learnts;
    backtrack_to_level(e, target);
    // Cleared before the examination, which may set it again; clearing it afterwards would lose
    // that new conflict.
    e.conflict_constraint = nullptr;
    // the clause is unit now: its examination asserts the negated premise
    // of the conflict level (or finds it false, a conflict of its own)
    examine(e, clause);
}

namespace {

void record_statistics(AcdclEngine &e)
{
    if (e.stats) {
        e.stats->decisions = e.decisions;
        e.stats->conflicts = e.conflicts;
        e.stats->propagations = e.propagations;
        e.stats->learnts = e.learnts;
        e.stats->restarts = e.restarts;
    }
}

// Whether the search's work has passed its bound (it then stops with
// out_of_effort set).
std::uint64_t work(const AcdclEngine &e)
{
    // Both counters only serve as a running total; search notes the total at its start so that
    // earlier work is not charged to it.
    return e.deducer->deducer().statistics().attempts + e.generalizer->projection_attempts();
}

bool effort_spent(AcdclEngine &e)
{
    // A total of 500 at the start and a limit of 1000 stop the search once the total reaches 1500.
    // A limit of 0 switches the test off.
    if (!e.effort_limit || work(e) - e.work_at_start < e.effort_limit) {
        return false;
    }
    e.out_of_effort = true;
    record_statistics(e);
    return true;
}

} // namespace

bool search(AcdclEngine &e)
{
    e.work_at_start = work(e);
    // The queue wakes a constraint only when one of its terms changes, so each one gets a first
    // examination here. A conflict at this stage skips propagation below and is handled as final,
    // since no level is open.
    for (FpConstraint *c : e.owned_constraints) {
        if (e.conflict_constraint) {
            break;
        }
        examine(e, c);
    }
    double restart_limit = 10;
    while (true) {
        unsigned round_conflicts = 0;
        while (round_conflicts < static_cast<unsigned>(restart_limit)) {
            record_statistics(e);
            while (!e.conflict_constraint) {
                while (e.queue_head < e.domain->trail.size()) {
                    FpBoundElement *x = e.domain->trail[e.queue_head++];
                    // The mask is zero at every 128th element, which keeps the poll cheap.
                    if (e.termination && (++e.propagated & 127) == 0) {
                        e.termination->test(); // a long propagation polls too
                    }
                    if (LogStream *l = log_acdcl(e, 4)) {
                        *l << "propagating: " << x->to_string();
                        l->endl();
                    }
                    const std::vector<const FpConstraint *> *list = e.occurrences->lookup(x->term());
                    if (!list) {
                        continue;
                    }
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        if (!examine(e, (*list)[i])) {
                            ++e.conflicts;
                            break;
                        }
                    }
                    if (e.conflict_constraint) {
                        break;
                    }
                }
                if (e.conflict_constraint) {
                    break;
                }
                if (e.termination) {
                    e.termination->test();
                }
                // a decision comes when every element of the trail is propagated
                assert(e.queue_head == e.domain->trail.size());
                // Starting from 64, a probe runs at 60 decisions and 64 propagations, as 60 + 64 /
                // 16 = 64, and the next waits for 128. The doubling comes before the call, so a
                // failed probe is not repeated at the next decision.
                if (e.model_probe && e.decisions + e.propagations / 16 >= e.next_probe) {
                    e.next_probe *= 2;
                    record_statistics(e); // current while the probe runs
                    if (e.model_probe()) {
                        e.probed = true;
                        return true;
                    }
                }
                if (effort_spent(e)) {
                    return false;
                }
                // Opened before the decision is enqueued, so that the start is the decision's own
                // position: with 7 elements on the trail the level starts at 7 and the decision
                // lands there. analyze_conflict reads decisions back through these positions.
                e.level_starts.push_back(static_cast<unsigned>(e.domain->trail.size()));
                FpBoundElement *d = nullptr;
                // The literal packs the term's address with the side in its lowest bit, so masking
                // gives the term and the bit gives the side. It must be read before the enqueue
                // below, which clears it. If split has nothing to offer, the ordinary heuristic
                // decides.
                if (e.creeping) {
                    // a bound that moved by steps: jump ahead of it, to the
                    // middle of the values left on its side
                    Term *t = reinterpret_cast<Term *>(e.creeping & ~std::uintptr_t(1));
                    d = e.heuristic->split(t, static_cast<int>(e.creeping & 1));
                }
                if (!d) {
                    d = e.heuristic->decide();
                }
                assert(d);
                // The true sentinel means that no interval is left to split while propagation is
                // complete without conflict, so the constraints are satisfiable. The level just
                // opened holds no decision and is closed again.
                if (d == &e.bounds->true_bound) {
                    if (LogStream *l = log_acdcl(e, 4)) {
                        *l << "no decision possible";
                        l->endl();
                    }
                    e.level_starts.pop_back();
                    return true;
                }
                if (LogStream *l = log_acdcl(e, 2)) {
                    *l << "got decision: " << d->to_string();
                    l->endl();
                }
                enqueue(e, d, nullptr);
                ++e.decisions;
            }
            if (e.level_starts.empty()) {
                e.final_dependency = analyze_final_conflict(e);
                return false;
            }
            analyze_conflict(e);
            // analyze_conflict may discover that the conflict did not depend on any decision;
            // final_dependency is then set and there is nothing left to search.
            if (e.final_dependency || effort_spent(e)) {
                return false;
            }
            ++round_conflicts;
        }
        if (LogStream *l = log_acdcl(e, 2)) {
            *l << "restarting after " << e.conflicts << " conflicts";
            l->endl();
        }
        // The limit is cut to a whole number each round: 10, 15, 22, 33, 49. Learnt clauses and
        // top-level bounds survive a restart, so later rounds start with more knowledge as well as
        // more room.
        restart_limit = static_cast<double>(static_cast<unsigned>(restart_limit * 1.5));
        backtrack_to_level(e, 0);
        ++e.restarts;
    }
}

// Lower ranks come first, and equal ranks fall back to the index in the pair, which makes the
// order independent of term addresses. For a negated equality at index 0, a positive FP_LT at 1
// and a positive equality at 2, the ranks 1000, 10 and 1 give the order 2, 1, 0.
bool literal_rank_less(TermManager &tm, const std::pair<TheoryLit, std::size_t> &a,
                       const std::pair<TheoryLit, std::size_t> &b)
{
    auto rank = [&](TheoryLit l) {
        bool neg = theory_lit_negated(l);
        switch (tm.get_decl_tag(theory_lit_atom(l)->get_decl())) {
        case EQ:
            return neg ? 1000 : 1;
        case FP_EQ:
            return neg ? 1000 : 2;
        case FP_ISNAN:
            return neg ? 3 : 4;
        case FP_ISINF:
        case FP_ISZERO:
        case FP_ISSUBNORMAL:
            return neg ? 6 : 5;
        case FP_LT:
        case FP_LE:
            return neg ? 11 : 10;
        default:
            return 1000;
        }
    };
    int ra = rank(a.first), rb = rank(b.first);
    return ra != rb ? ra < rb : a.second < b.second;
}

} // namespace qsol::fp
