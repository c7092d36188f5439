// The DPLL engine's lifecycle: construction from the option block,
// variables and their terms, backtrack-point pushes, assignment primitives,
// the decision heap, the random generator, model storage and the proof map.
#include "smt/dpll/DpllSolver.h"
#include "smt/dpll/ProofSimplifier.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <ostream>

namespace qsol {

// Keeps the per-variable arrays, the decision order, the term table and the proof table in step
// while variables and backtrack points come and go. A variable's number is its index in the
// arrays, so new_var appends at the end, pop_var cuts the last one off, and numbers are handed out
// again. The order lives in a heap, a bit set and the queue held_, which settle_order drains
// before the other two are read. Model functions work on model_, a copy of the assignment, so
// store_model comes before minimize_model and check_model. Proof nodes are filed by clause id and
// belong to the engine.
const char *const dpll_statistics_names[10] = {"checks",
                                               "restarts",
                                               "decisions",
                                               "random-decisions",
                                               "propagations",
                                               "theory-propagations",
                                               "watched-clauses-visited",
                                               "binary-watched-clauses-visited",
                                               "conflicts",
                                               "theory-conflicts"};

DpllSolver::interrupted::~interrupted() = default;

DpllSolver::DpllSolver(DpllConfig *config, TermManager *tm)
    : config_(config), owner_config_(config->owner), term_manager_(tm), logger_(new LogStream())
{
    random_seed_ = static_cast<std::uint32_t>(owner_config_ ? owner_config_->random_seed : 91648253);
    remove_satisfied_ = config_->preprocessor.mode == 0 && config_->engine_switch_b;
    if (config_->ghost_filtering || config_->minimize_model || config_->allsat_minimize_model) {
        occurrences_ = new DpllOccurrenceIndex(this);
    }
    // Id -1 keeps the placeholder out of the proof table: clause_proof answers null for it and
    // erase_clause_proof returns at once.
    placeholder_clause_ = make_clause(extended_clauses(), -1, nullptr, 0, false, false);
    restart_strategy_ = config_->restart_strategy;
    if (owner_config_ && owner_config_->proof_generation) {
        if (config_->preprocessor.mode != 0) {
            // The destructor does not run for an object whose constructor throws, so what was
            // allocated up to here is given back by hand.
            release_clause(placeholder_clause_);
            delete occurrences_;
            delete logger_;
            throw Exception("proof generation is not compatible with SAT-level preprocessing");
        }
        set_proofs_on(true);
    }
    if (config_->preprocessor.mode != 0) {
        preprocessor_ = new DpllPreprocessor(&config_->preprocessor, this);
        // extended_clauses() was still false when the first placeholder was made, because
        // preprocessor_ was null; it is made again in the extended form that new_clause uses from
        // now on.
        release_clause(placeholder_clause_);
        placeholder_clause_ = make_clause(true, -1, nullptr, 0, false, false);
    }
}

DpllSolver::~DpllSolver()
{
    delete preprocessor_;
    for (auto *list : {&tlemmas_, &learnts_, &clauses_, &unit_learnts_}) {
        for (DpllClause *c : *list) {
            release_clause(c);
        }
    }
    qsol::proof::release(proof_);
    qsol::proof::release(last_chain_);
    for (qsol::proof::Proof *p : clause_proofs_) {
        qsol::proof::release(p);
    }
    for (qsol::proof::Proof *p : root_unit_proofs_) {
        qsol::proof::release(p);
    }
    release_clause(placeholder_clause_);
    delete occurrences_;
    if (owns_logger_) {
        delete logger_;
    }
}

// The stream stays the caller's: with owns_logger_ false neither a later call nor the destructor
// deletes it. It must not be null and must live as long as the engine logs, since log uses it
// without a test.
void DpllSolver::set_logger(LogStream *logger, const std::string &tag, const std::string &prefix)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
    log_tag_ = tag;
    log_prefix_ = prefix;
}

LogStream &DpllSolver::log(int level, bool with_prefix)
{
    logger_->set_section(log_tag_).set_level(level);
    if (with_prefix) {
        *logger_ << log_prefix_;
    }
    return *logger_;
}

// Variable v owns the literals 2v (positive) and 2v + 1 (negative), hence two entries in watches_
// and lit_values_ and one elsewhere: variable 5 has literals 10 and 11. The number is read first
// because num_vars is the length of assigns_, which grows below.
int DpllSolver::new_var()
{
    int v = num_vars();
    watches_.emplace_back();
    watches_.emplace_back();
    reasons_.push_back(nullptr);
    assigns_.push_back(l_Undef);
    lit_values_.push_back(l_Undef);
    // A literal's value is its variable's value xor the sign, so the negative literal of an
    // unassigned variable holds the other undefined encoding; test with lbool_undef, not by
    // comparing with l_Undef.
    lit_values_.push_back(l_Undef ^ 1);
    phase_.push_back(config_->branching_initial_phase == 1 ? 0 : 1);
    levels_.push_back(-1);
    activity_.push_back(0.0);
    seen_.push_back(0);
    user_polarity_.push_back(l_Undef);
    decision_.push_back(1);
    trail_pos_.push_back(-1);
    // pop_var does not shorten atom_flags_, so a number handed out again finds its old entry here.
    // It is cleared in place; a push would land on a later variable's index.
    if (atom_flags_.size() <= static_cast<std::size_t>(v)) {
        atom_flags_.push_back(false);
    } else {
        atom_flags_[v] = false;
    }
    // Comes after the pushes because it reads decision_[v] and activity_[v]; with activity 0.0 the
    // variable lands in the bit set, not in the heap.
    insert_var_order(v);
    if (preprocessor_) {
        preprocessor_->new_var();
    }
    return v;
}

// Removes the highest-numbered variable and returns how many are left. Nothing in this body takes
// the variable off the trail, out of clauses or out of var_terms_, so the caller has to have done
// that.
int DpllSolver::pop_var()
{
    drop_kept_levels();
    if (preprocessor_) {
        preprocessor_->pop_var();
    }
    // The popped variable leaves the order, whose bit set then shrinks to
    // the variables left: nothing of the order names a variable that is
    // gone, and the set's walks cost what the variables left need.
    const int v = num_vars() - 1;
    if (static_cast<std::size_t>(v) < root_unit_proofs_.size()) {
        qsol::proof::release(root_unit_proofs_[static_cast<std::size_t>(v)]);
        root_unit_proofs_.resize(static_cast<std::size_t>(v));
    }
    // A queued move may still name v. Left in held_, it would put the variable back into the order
    // after it is gone.
    settle_order();
    if (static_cast<std::size_t>(v) < heap_pos_.size() && heap_pos_[v] >= 0) {
        heap_remove_at(heap_pos_[v]);
    } else if (in_cold(v)) {
        cold_remove(v);
    }
    cold_fit(static_cast<std::size_t>(v));
    // a preferred variable leaves the preferred list too: a variable made
    // later under its number is not preferred for it
    if (is_preferred_var(v)) {
        preferred_mark_[static_cast<std::size_t>(v)] = 0;
        auto it = std::find(preferred_vars_.rbegin(), preferred_vars_.rend(), v);
        assert(it != preferred_vars_.rend() && "a preferred variable is in the preferred list");
        // A reverse iterator's base() points one element past it, so the iterator is advanced
        // first to get the forward position of the same element.
        preferred_vars_.erase(std::next(it).base());
    }
    trail_pos_.pop_back();
    decision_.pop_back();
    user_polarity_.pop_back();
    seen_.pop_back();
    activity_.pop_back();
    levels_.pop_back();
    phase_.pop_back();
    assigns_.pop_back();
    preferred_head_ = 0;
    lit_values_.pop_back();
    lit_values_.pop_back();
    reasons_.pop_back();
    watches_.pop_back();
    watches_.pop_back();
    return num_vars();
}

// Opens a point by making a fresh selector s and deciding it true on a level of its own, above
// those of the k points already open; returns s. If the engine is already inconsistent, or
// reopening the older selectors fails, the point is recorded all the same but s gets no level and
// stays unassigned.
int DpllSolver::push_backtrack_point()
{
    drop_kept_levels();
    int k = num_btpoints();
    if (search_dirty_) {
        // Closes the innermost open point's level too, not only the search levels: with k = 3 the
        // trail goes back to level 2, and the selector of level 3 is decided again below.
        backtrack(k > 0 ? k - 1 : 0);
        search_dirty_ = false;
    }
    if (theory_manager_) {
        theory_manager_->prepare_backtrack_point();
    }
    int s = new_var();
    if (preprocessor_) {
        preprocessor_->set_frozen(s, true);
    }
    btpoint_lits_.push_back(mk_lit(s, false));
    btpoint_vars_.insert(s);
    // The first id a clause made inside this point can get; ids only grow, so they tell its
    // clauses from older ones.
    btpoint_clause_ids_.push_back(next_clause_id_);
    derived_log_.emplace_back(-1, -1);
    if (inconsistent_level_ == -1) {
        if (preprocessor_) {
            // The preprocessor needs every level's implications on it.
            btpoint_lits_.pop_back();
            // The new selector is off the list during this call, so that only the k older ones are
            // there to reopen. On failure inconsistent_level_ becomes k, which also stops the
            // level for s from being opened at the end.
            if (!preprocessor_->reopen_selectors()) {
                inconsistent_level_ = k;
            }
            btpoint_lits_.push_back(mk_lit(s, false));
        } else {
            // Level i + 1 belongs to selector i. From level 0 with k = 2 this opens levels 1 and
            // 2; when the levels are all open the loop does nothing.
            for (int i = decision_level(); i < k; ++i) {
                new_decision_level();
                enqueue(btpoint_lits_[i], nullptr);
            }
        }
    }
    if (config_->store_tlemmas) {
        tlemmas_lim_.push_back(tlemmas_.size());
    }
    if (occurrences_) {
        occurrences_->push();
    }
    if (preprocessor_) {
        preprocessor_->push();
    }
    if (theory_manager_) {
        theory_manager_->push_backtrack_point();
    }
    // Done last: opening a level notifies the theory manager, which must have had its
    // push_backtrack_point by then.
    if (inconsistent_level_ == -1) {
        new_decision_level();
        enqueue(mk_lit(s, false), nullptr);
    }
    return s;
}

// Returns true when the term got a new variable and false when it had one already; var is set in
// both cases. The term must not be null.
bool DpllSolver::var_of_term(Term *t, int &var)
{
    // (the table by term id answers for a term that has a variable)
    if (const int known = find_var_of_term(t); known >= 0) {
        var = known;
        return false;
    }
    // a new atom meets the theories and the order with the trail closed
    drop_model_trail();
    int v = new_var();
    if (static_cast<std::size_t>(v) >= var_terms_.size()) {
        // Grows at least to double, so the table is often longer than the number of variables: for
        // v = 8 and length 8 it becomes 16. The spare entries are null, which var_term reports as
        // no term.
        var_terms_.resize(std::max<std::size_t>(v + 1, 2 * var_terms_.size()), nullptr);
    }
    var_terms_[v] = t;
    term_vars_[t] = v;
    const std::size_t id = t->get_id();
    if (id >= var_by_term_id_.size()) {
        var_by_term_id_.resize(std::max<std::size_t>(id + 1, 2 * var_by_term_id_.size()), -1);
    }
    int &slot = var_by_term_id_[id];
    // The slot is taken by another term with the same id that still has a variable. From then on
    // find_var_of_term falls back on the map for terms that the slot does not name.
    if (slot >= 0 && var_terms_[static_cast<std::size_t>(slot)] != nullptr) {
        shared_term_ids_ = true; // the slot keeps its first term
    } else {
        slot = v;
    }
    if (logger_->verbosity >= 4) {
        log(4) << "proxied term: ";
        logger_->write_term(*term_manager_, t) << ", with var: " << v;
        logger_->endl();
    }
    bool atom = false;
    if (preprocessor_) {
        // Theory atoms are never eliminated.
        if (theory_manager_ && term_manager_ && t->get_type() == term_manager_->get_bool_type()) {
            SymbolTag tag = term_manager_->get_decl_tag(t->get_decl());
            // Truth constants, the connectives and plain Boolean constants are not theory atoms,
            // so they may be eliminated unless the check after registration says otherwise.
            atom = tag != TRUE && tag != FALSE && tag != AND && tag != OR && tag != NOT && tag != IFF &&
                   !term_manager_->is_constant_decl(t->get_decl());
        }
    }
    if (theory_manager_) {
        // Registration precedes the test below, which asks the theory manager whether it now
        // tracks v.
        theory_manager_->register_atom(t, v);
        // Nor is a Boolean constant whose value a theory reads (the name of
        // a Boolean argument of a function, which the equality solver merges
        // with true or false): without its assignment the theory would miss
        // the equalities it stands for.
        if (preprocessor_ && !atom && static_cast<std::size_t>(v) < theory_manager_->num_tracked_vars() &&
            !theory_manager_->is_filtered_var(v)) {
            atom = true;
        }
    }
    if (preprocessor_) {
        preprocessor_->set_frozen(v, atom);
    }
    var = v;
    return true;
}

// Slow path of find_var_of_term, taken once two terms have shared an id, since an id's slot can
// name only one of them.
int DpllSolver::find_var_in_map(Term *t) const
{
    auto it = term_vars_.find(t);
    return it == term_vars_.end() ? -1 : it->second;
}

// Unlinks a variable from its term in both directions. The term must still be alive, as its id is
// read; a number outside the table is ignored.
void DpllSolver::forget_var_term(int var)
{
    if (var < 0 || static_cast<std::size_t>(var) >= var_terms_.size()) {
        return;
    }
    // Raised even when the variable had no term: users of the counter only need it to stand still
    // while no term was forgotten.
    ++forgotten_var_terms_;
    if (Term *t = var_terms_[var]) {
        term_vars_.erase(t);
        const std::size_t id = t->get_id();
        // With shared ids the slot may belong to another term's variable, and then it must stay.
        if (id < var_by_term_id_.size() && var_by_term_id_[id] == var) {
            var_by_term_id_[id] = -1;
        }
    }
    var_terms_[var] = nullptr;
}

void DpllSolver::set_frozen(int var, bool frozen)
{
    if (preprocessor_) {
        preprocessor_->set_frozen(var, frozen);
    }
}

// Filters the heap in place, then restores its order bottom-up in linear time. Positions are
// written again before the sifting because heap_down keeps heap_pos_ current but does not repair
// entries it never moves.
void DpllSolver::rebuild_order_heap()
{
    settle_order();
    std::size_t j = 0;
    for (const HeapEntry &e : heap_) {
        const int v = e.var;
        if (v < num_vars() && lbool_undef(assigns_[v]) && decision_[v] &&
            !(preprocessor_ && preprocessor_->is_eliminated(v))) {
            heap_[j++] = e;
        } else {
            heap_pos_[v] = -1;
        }
    }
    heap_.resize(j);
    for (std::size_t i = 0; i < j; ++i) {
        heap_pos_[heap_[i].var] = static_cast<int>(i);
    }
    // Starts at the last entry that has a child: with 6 entries that is index 2, since 3 to 5 are
    // leaves.
    for (int i = static_cast<int>(j) / 2 - 1; i >= 0; --i) {
        heap_down(i);
    }
    for (std::size_t w = 0; w < cold_bits_.size(); ++w) {
        // bits is a copy of the word, so cold_remove may clear the member in cold_bits_ during the
        // walk. Each step drops the lowest set bit: bit 2 of word 1 is variable 66.
        for (std::uint64_t bits = cold_bits_[w]; bits != 0; bits &= bits - 1) {
            const int v = static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            if (!(v < num_vars() && lbool_undef(assigns_[v]) && decision_[v] &&
                  !(preprocessor_ && preprocessor_->is_eliminated(v)))) {
                cold_remove(v);
            }
        }
    }
}

// Clears the marks first and then filters the list once by mark, so a long list of removals costs
// one pass. The remaining variables keep their order; duplicates and variables that are not
// preferred are ignored.
void DpllSolver::remove_preferred_vars(const std::vector<int> &vars)
{
    bool any = false;
    for (int v : vars) {
        if (is_preferred_var(v)) {
            preferred_mark_[static_cast<std::size_t>(v)] = 0;
            any = true;
        }
    }
    if (any) {
        preferred_head_ = 0;
        preferred_vars_.erase(std::remove_if(preferred_vars_.begin(), preferred_vars_.end(),
                                             [this](int u) { return !is_preferred_var(u); }),
                              preferred_vars_.end());
    }
}

// Switching a variable off leaves it in the order for now; rebuild_order_heap drops it. Switching
// it on puts it back unless it is there already or eliminated.
void DpllSolver::set_decision_var(int var, bool on)
{
    decision_[var] = on ? 1 : 0;
    if (on) {
        insert_var_order(var);
    }
}

void DpllSolver::reset_var_order()
{
    // Pending moves are made first, which also clears their marks in held_mark_; a mark left set
    // would make heap_contains report a variable that is in neither tier.
    settle_order();
    for (const HeapEntry &e : heap_) {
        heap_pos_[e.var] = -1;
    }
    heap_.clear();
    cold_bits_.clear();
    cold_sum_.clear();
    cold_block_count_.clear();
    cold_count_ = 0;
    cold_hint_ = 0;
    std::fill(activity_.begin(), activity_.end(), 0.0);
    // All activities are zero by now, so each variable goes into the bit set and the order becomes
    // that of the indices. Assigned variables go in as well.
    for (int v = 0; v < num_vars(); ++v) {
        if (!(preprocessor_ && preprocessor_->is_eliminated(v))) {
            put_in_order(v, activity_[v]);
        }
    }
}

int DpllSolver::btpoint_vars(std::vector<int> &out) const
{
    out.clear();
    for (int l : btpoint_lits_) {
        out.push_back(lit_var(l));
    }
    return static_cast<int>(out.size());
}

// --- decision heap (larger activity first, ties by smaller index)

void DpllSolver::heap_push(int v, double activity)
{
    if (static_cast<std::size_t>(v) >= heap_pos_.size()) {
        heap_pos_.resize(v + 1, -1);
    }
    heap_pos_[v] = static_cast<int>(heap_.size());
    heap_.push_back({activity, v});
    heap_up(heap_pos_[v]);
}

namespace {
// Larger activity first, ties by smaller index.
inline bool heap_before(double aa, int a, double ab, int b) { return aa > ab || (aa == ab && a < b); }
} // namespace

// The heap loops read through local pointers: the compiler cannot keep the
// vectors' data in registers across the stores otherwise.
void DpllSolver::heap_up(int pos)
{
    HeapEntry *heap = heap_.data();
    int *where = heap_pos_.data();
    const HeapEntry e = heap[pos];
    // Parents slide down into the hole and e is stored once at the end, so heap_pos_ must be
    // updated at each move. An entry at index 4 is compared with its parent at 1, then with 0.
    while (pos > 0) {
        int parent = (pos - 1) / 2;
        const HeapEntry &p = heap[parent];
        if (!heap_before(e.activity, e.var, p.activity, p.var)) {
            break;
        }
        heap[pos] = p;
        where[p.var] = pos;
        pos = parent;
    }
    heap[pos] = e;
    where[e.var] = pos;
}

void DpllSolver::heap_down(int pos)
{
    HeapEntry *heap = heap_.data();
    int *where = heap_pos_.data();
    const HeapEntry e = heap[pos];
    const int n = static_cast<int>(heap_.size());
    const int start = pos;
    // The hole goes down along the better children to a leaf (one test a
    // level), then e climbs back while it comes before the parent. The path
    // is ordered, so e ends where sifting it down would have put it: the
    // same heap with about half the comparisons (e, the former last entry,
    // seldom climbs far).
    for (;;) {
        int child = 2 * pos + 1;
        if (child >= n) {
            break;
        }
        if (child + 1 < n &&
            heap_before(heap[child + 1].activity, heap[child + 1].var, heap[child].activity, heap[child].var)) {
            ++child;
        }
        heap[pos] = heap[child];
        where[heap[pos].var] = pos;
        pos = child;
    }
    // The climb stops at start, so entries above it are never compared. A caller whose entry may
    // belong higher has to run heap_up first, as heap_remove_at does.
    while (pos > start) {
        const int parent = (pos - 1) / 2;
        if (!heap_before(e.activity, e.var, heap[parent].activity, heap[parent].var)) {
            break;
        }
        heap[pos] = heap[parent];
        where[heap[pos].var] = pos;
        pos = parent;
    }
    heap[pos] = e;
    where[e.var] = pos;
}

// Needs a non-empty heap. The last entry is copied before the pop and then fills the root; when
// the top was the only entry, nothing is left to fill.
int DpllSolver::heap_remove_top()
{
    const int v = heap_[0].var;
    const HeapEntry last = heap_.back();
    heap_.pop_back();
    heap_pos_[v] = -1;
    if (!heap_.empty()) {
        heap_[0] = last;
        heap_pos_[last.var] = 0;
        if (heap_.size() > 1) {
            heap_down(0);
        }
    }
    return v;
}

void DpllSolver::heap_remove_at(int pos)
{
    const int v = heap_[static_cast<std::size_t>(pos)].var;
    const HeapEntry last = heap_.back();
    heap_.pop_back();
    heap_pos_[v] = -1;
    if (static_cast<std::size_t>(pos) < heap_.size()) {
        heap_[static_cast<std::size_t>(pos)] = last;
        heap_pos_[last.var] = pos;
        // The last entry comes from another branch and may belong above or below pos, so both
        // directions are tried and at most one moves it. Its position is read again because
        // heap_up may have changed it.
        heap_up(pos);
        heap_down(heap_pos_[last.var]);
    }
}

// Variable v is bit v mod 64 of word v / 64, and each summary word covers 64 words, or 4096
// variables. Variable 5000 is bit 8 of word 78, whose summary bit is bit 14 of summary word 1.
void DpllSolver::cold_grow(std::size_t w)
{
    cold_bits_.resize(w + 1, 0);
    cold_sum_.resize((w >> 6) + 1, 0);
    cold_block_count_.resize((w >> 6) + 1, 0);
}

void DpllSolver::cold_fit(std::size_t n)
{
    // Rounds up to whole words: 130 variables need 3 words and one summary word. The set is only
    // ever cut here, never grown.
    const std::size_t words = (n + 63) / 64;
    if (words < cold_bits_.size()) {
        cold_bits_.resize(words);
        cold_sum_.resize((words + 63) / 64);
        cold_block_count_.resize(cold_sum_.size());
        // The hint may end up equal to the number of summary words; the next cold_insert below it
        // brings it down again.
        cold_hint_ = std::min(cold_hint_, cold_sum_.size());
    }
}

int DpllSolver::cold_nth(std::size_t k)
{
    // the block of 4096 variables holding it, by the blocks' counts; then
    // its word, by the words' counts; then its bit
    std::size_t s = cold_hint_;
    // Starting at the hint skips no member, as summary words below it are empty. With the hint at
    // 0, block counts 3 and 5 and k = 4, the first block is passed and k becomes 1, the second
    // member of the next block. A k not below cold_count_ would run past the end.
    while (k >= cold_block_count_[s]) {
        k -= cold_block_count_[s];
        ++s;
    }
    std::size_t w = s * 64;
    for (;;) {
        const std::size_t c = static_cast<std::size_t>(std::popcount(cold_bits_[w]));
        if (k < c) {
            break;
        }
        k -= c;
        ++w;
    }
    std::uint64_t bits = cold_bits_[w];
    for (; k > 0; --k) {
        bits &= bits - 1;
    }
    return static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

void DpllSolver::take_held_back()
{
    // (the queue is emptied first: putting a variable in reads the order)
    std::vector<HeldMove> held;
    held.swap(held_);
    for (const HeldMove &m : held) {
        if (m.bump) {
            move_bumped(m.var, m.activity);
        } else {
            // The mark goes before the insertion, and the activity used is the one noted when the
            // variable was queued; later bumps follow as moves of their own.
            held_mark_[static_cast<std::size_t>(m.var)] = 0;
            put_in_order(m.var, m.activity);
        }
    }
    held.clear();
    // Hands the emptied buffer back so that its capacity serves the next round, but only if
    // nothing was queued meanwhile.
    if (held_.empty()) {
        held_.swap(held);
    }
}

// The order must not be empty. Members of the bit set count as activity 0.0, so a heap top with
// activity 0.5 wins against the set's first member c, whatever their indices.
int DpllSolver::order_remove_top()
{
    settle_order();
    if (cold_count_ == 0) {
        return heap_remove_top();
    }
    const int c = cold_first();
    if (!heap_.empty() && heap_before(heap_[0].activity, heap_[0].var, 0.0, c)) {
        return heap_remove_top();
    }
    cold_remove(c);
    return c;
}

void DpllSolver::order_clear()
{
    for (const HeldMove &m : held_) {
        // Only insertions set a mark; a bump entry has none to clear. The queued moves are dropped
        // without being made.
        if (!m.bump) {
            held_mark_[static_cast<std::size_t>(m.var)] = 0;
        }
    }
    held_.clear();
    for (const HeapEntry &e : heap_) {
        heap_pos_[e.var] = -1;
    }
    heap_.clear();
    // A count of zero means that no bit is set, so the fills over the whole set can be skipped.
    if (cold_count_ == 0) {
        return;
    }
    std::fill(cold_bits_.begin(), cold_bits_.end(), 0);
    std::fill(cold_sum_.begin(), cold_sum_.end(), 0);
    std::fill(cold_block_count_.begin(), cold_block_count_.end(), 0);
    cold_count_ = 0;
}

// The order must not be empty, since its size is the divisor. With 3 heap entries, 5 set members
// and r = 14, k is 6 and the set's member number 3, counted from 0, is chosen. The variable stays
// in the order.
int DpllSolver::order_sample(std::uint32_t r)
{
    settle_order();
    const std::size_t k = r % order_size();
    if (k < heap_.size()) {
        return heap_[k].var;
    }
    return cold_nth(k - heap_.size());
}

// --- models

void DpllSolver::store_model()
{
    // A copy, so backtracking after the search leaves the model as it was.
    model_ = assigns_;
    if (preprocessor_) {
        preprocessor_->complete_model();
    }
}

bool DpllSolver::needed_in_model(int lit) const
{
    const auto *list = occurrences_->occurrences(lit);
    if (!list) {
        return false;
    }
    auto true_in_model = [this](int l) {
        lbool v = model_value(lit_var(l));
        // The undefined test comes first because an undefined value xor the sign is not a truth
        // value.
        return !lbool_undef(v) && (v ^ (l & 1)) == l_True;
    };
    return std::any_of(list->begin(), list->end(), [&](const DpllClause *c) {
        return c->size() == 0 || std::none_of(c->begin(), c->end(), true_in_model);
    });
}

// Greedily unassigns, by rising index, the model variables that no recorded clause needs, and
// returns how many. The result depends on that order: if variables 0 and 1 are both true and share
// only the clause (0 or 1), 0 is dropped and 1 is then needed.
int DpllSolver::minimize_model()
{
    if (!occurrences_) {
        return 0;
    }
    int count = 0;
    const int base = num_btpoints();
    for (int i = 0; i < static_cast<int>(model_.size()); ++i) {
        lbool d = model_[i];
        // Facts of level 0 and whatever the open selectors imply keep their values.
        if (lbool_undef(d) || levels_[i] <= base) {
            continue;
        }
        model_[i] = l_Undef;
        // The value is taken away before asking, so that a clause resting on this variable alone
        // shows up. Only clauses containing the literal that was true can lose their support.
        if (needed_in_model(mk_lit(i, d == l_False))) {
            model_[i] = d;
        } else {
            ++count;
        }
    }
    return count;
}

// Checks the problem clauses only, not the learnt ones. With tolerate_non_decision, an undefined
// variable that the search never decides counts as satisfying its clause.
bool DpllSolver::check_model(bool tolerate_non_decision) const
{
    for (const DpllClause *c : clauses_) {
        if (c->size() == 0) {
            return false;
        }
        bool sat = false;
        for (int l : *c) {
            int v = lit_var(l);
            lbool val = model_value(v);
            if (!lbool_undef(val) && (val ^ (l & 1)) == l_True) {
                sat = true;
                break;
            }
            if (tolerate_non_decision && lbool_undef(val) && !decision_[v]) {
                sat = true;
                break;
            }
        }
        if (!sat) {
            return false;
        }
    }
    return true;
}

void DpllSolver::print_trail(std::ostream &out, bool terms_only) const
{
    for (int d = 0; d <= decision_level(); ++d) {
        out << "----- " << d << " -----\n";
        // Level d covers the trail from trail_lim_[d - 1] up to trail_lim_[d], and the top level
        // runs to the end: with limits 3 and 5 and 8 literals, level 1 holds positions 3 and 4,
        // level 2 holds 5 to 7.
        std::size_t from = d == 0 ? 0 : trail_lim_[d - 1];
        std::size_t to = d < decision_level() ? trail_lim_[d] : trail_.size();
        for (std::size_t i = from; i < to; ++i) {
            int l = trail_[i];
            Term *t = var_term(lit_var(l));
            if (terms_only && !t) {
                continue;
            }
            out << (lit_sign(l) ? "~" : " ") << lit_var(l) << ": "
                << (t ? term_manager_->term_to_string(t) : std::string("<NULL>"));
            if (DpllClause *r = reasons_[lit_var(l)]) {
                out << " <- " << print_clause(r);
            }
            out << '\n';
        }
    }
    out.flush();
}

void DpllSolver::log_boolean_model()
{
    // Tested up front so that the walk and the term texts cost nothing when the output would not
    // be shown.
    if (logger_->verbosity <= 3 || !logger_->section_enabled("DPLL")) {
        return;
    }
    log(4) << "BOOLEAN MODEL:";
    logger_->endl();
    for (int v = 0; v < num_vars(); ++v) {
        if (!decision_[v]) {
            continue;
        }
        bool is_true = assigns_[v] == l_True;
        log(4) << (is_true ? "  " : " ~") << v << " : ";
        if (Term *t = var_term(v); t && term_manager_) {
            std::string text = term_manager_->term_to_string(t);
            *logger_ << (is_true ? text : "(not " + text + ")");
        }
        logger_->endl();
    }
}

// --- proof map

void DpllSolver::add_clause_hyp(DpllClause *c)
{
    // The hypothesis node keeps a pointer to the clause, so a reference is taken for it.
    c->ref();
    clause_proof_slot(c->id()) = new dpll::proof::ClauseHyp(c);
}

// Grows the table on demand and returns a reference into it, which is valid only until the next
// growth; use it at once.
qsol::proof::Proof *&DpllSolver::clause_proof_slot(int id)
{
    assert(id >= 0 && "a clause with a proof has an id");
    const auto i = static_cast<std::size_t>(id);
    if (i >= clause_proofs_.size()) {
        clause_proofs_.resize(std::max(i + 1, 2 * clause_proofs_.size()), nullptr);
    }
    return clause_proofs_[i];
}

qsol::proof::Proof *DpllSolver::clause_proof(DpllClause *c)
{
    // (the placeholder of theory reasons has no id and no proof)
    const int id = c->id();
    return id >= 0 && static_cast<std::size_t>(id) < clause_proofs_.size()
               ? clause_proofs_[static_cast<std::size_t>(id)]
               : nullptr;
}

// The table takes over the caller's reference, and erase_clause_proof or the destructor releases
// it later. The slot must be free, as an old node would be overwritten without a release.
void DpllSolver::set_clause_proof(DpllClause *c, qsol::proof::Proof *p) { clause_proof_slot(c->id()) = p; }

void DpllSolver::erase_clause_proof(DpllClause *c)
{
    const int id = c->id();
    if (id < 0 || static_cast<std::size_t>(id) >= clause_proofs_.size()) {
        return;
    }
    qsol::proof::Proof *p = clause_proofs_[static_cast<std::size_t>(id)];
    // The slot is emptied before the release, so the table never shows a node that is going away.
    clause_proofs_[static_cast<std::size_t>(id)] = nullptr;
    qsol::proof::release(p);
}

// Gives an assumed literal a unit clause as its reason, with an assumption node as that clause's
// proof, so that a proof can trace the literal to the assumption. The clause goes on
// unit_learnts_, which the destructor releases, and is not attached to any watch list here.
void DpllSolver::assume_with_hyp(int lit)
{
    std::vector<int> unit{lit};
    DpllClause *c = new_clause(unit, false, false);
    unit_learnts_.push_back(c);
    c->ref();
    clause_proof_slot(c->id()) = new dpll::proof::AssumptionHyp(c);
    reasons_[lit_var(lit)] = c;
}

qsol::proof::Proof *DpllSolver::get_proof()
{
    // The first request compresses the proof once when the option asks; a
    // proof the simplifier cannot read stays as it was recorded.
    if (proof_ && !proof_simplified_ && config_->proof_simplification) {
        try {
            qsol::proof::ProofSimplifier simplifier;
            // The old proof is released only once the new one exists; if simplify throws, proof_
            // is untouched.
            qsol::proof::Proof *s = simplifier.simplify(proof_);
            proof_->release();
            proof_ = s;
        } catch (const Exception &) {
        }
    }
    // Set after a failed attempt as well, so it is not repeated. Without a proof it stays false,
    // and a proof recorded later is still simplified on its first request.
    proof_simplified_ = proof_ != nullptr;
    return proof_;
}

void DpllSolver::print_proof(std::ostream &out) const
{
    out << (proof_ ? "TODO" : "ERROR, NO UNSAT PROOF!") << '\n';
    out.flush();
}

} // namespace qsol
