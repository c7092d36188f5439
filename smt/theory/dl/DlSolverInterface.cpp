// The difference-logic theory solver (see DlSolverInterface.h).
#include "smt/theory/dl/DlSolverInterface.h"

#include "smt/terms/SymbolTag.h"
#include "smt/theory/dl/DlProof.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SumProductValue.h"

#include <algorithm>

namespace qsol {

DlSolverInterface::DlSolverInterface(LaConfig *config, TermManager *tm)
    : TheorySolver(tm), config_(config), proofs_(proofs_wanted(config))
{
}

// assumed_eq_ owns the clones taken in assume_equality. cancel_until disposes of those it removes,
// so just the ones still assumed are left here; entries for literals are null. After a handover
// the clones stay in the array until this point.
DlSolverInterface::~DlSolverInterface()
{
    for (TheoryEq *eq : assumed_eq_) {
        if (eq) {
            eq->dispose();
        }
    }
}

// The base class keeps the logger and logger_given_ records that one was set, so that fall_back
// can pass it to a general solver created later. The setters below work the same way: store first,
// then forward if la_ exists.
void DlSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    logger_given_ = true;
    if (la_) {
        la_->set_logger(l);
    }
}

void DlSolverInterface::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    if (la_) {
        la_->set_termination_test(test);
    }
}

void DlSolverInterface::set_polarity_checker(PolarityChecker *pc)
{
    TheorySolver::set_polarity_checker(pc);
    if (la_) {
        la_->set_polarity_checker(pc);
    }
}

void DlSolverInterface::set_eq_listener(EqPropagationHub *hub)
{
    TheorySolver::set_eq_listener(hub);
    if (la_) {
        la_->set_eq_listener(hub);
    }
}

void DlSolverInterface::set_interpolation_groups(const itp::AtomClassifier *groups)
{
    groups_ = groups;
    if (la_) {
        la_->set_interpolation_groups(groups);
    }
}

// --- atoms

int DlSolverInterface::zero_node(bool integer)
{
    // One node per sort stands for the constant 0, made on first use, so that a bound on a single
    // variable becomes a difference. Integer and real nodes stay apart because mixed atoms are
    // refused.
    int &z = zero_[integer ? 1 : 0];
    if (z < 0) {
        z = graph_.add_node();
        // The arrays indexed by node must grow together with the graph, here and in node_of; a
        // node added without these four pushes would shift the entries of later nodes.
        term_of_node_.push_back(nullptr);
        node_int_.push_back(integer);
        atoms_of_node_.emplace_back();
        node_open_.push_back(0);
    }
    return z;
}

// node_of_term_ holds the node plus one, so that the 0 which fills new entries means no node yet.
// Doubling keeps growth cheap: with 8 entries and id 10 the table goes to 16.
int DlSolverInterface::node_of(Term *leaf, bool integer)
{
    const std::size_t id = leaf->get_id();
    if (id >= node_of_term_.size()) {
        node_of_term_.resize(std::max(id + 1, 2 * node_of_term_.size()), 0);
    }
    if (node_of_term_[id] == 0) {
        node_of_term_[id] = graph_.add_node() + 1;
        term_of_node_.push_back(leaf);
        node_int_.push_back(integer);
        atoms_of_node_.emplace_back();
        node_open_.push_back(0);
    }
    return node_of_term_[id] - 1;
}

bool DlSolverInterface::normalize(Term *atom, Atom &out)
{
    out.term = atom;
    return normalize_sides(atom->get_arg(0), atom->get_arg(1), term_manager->is_equal_decl(atom->get_decl()), out);
}

// Brings left - right into the form p - q <= c (or = c) by walking both sides with a coefficient.
// For x + 3 <= y + 5 the leaves are x with 1 and y with -1, and rhs becomes 2, so x - y <= 2. A
// false result means the form does not fit, and the caller hands over to the general solver. Nodes
// are created only at the end, so a refused atom adds none to the graph.
bool DlSolverInterface::normalize_sides(Term *left, Term *right, bool eq, Atom &out)
{
    TermManager &tm = *term_manager;
    Type *int_type = tm.get_int_type(), *real_type = tm.get_real_type();
    out.eq = eq;
    // the left side minus the right side, numerals moved to rhs
    std::vector<std::pair<Term *, Number>> leaves;
    Number rhs(0L);
    bool saw_int = false, saw_real = false;
    std::vector<std::pair<Term *, Number>> stack;
    stack.emplace_back(left, Number(1L));
    stack.emplace_back(right, Number(-1L));
    while (!stack.empty()) {
        // plain variables: the leaf search below captures t
        Term *t = stack.back().first;
        const Number c = stack.back().second;
        stack.pop_back();
        Type *type = t->get_type();
        if (type != int_type && type != real_type) {
            return false;
        }
        Number value;
        Decl *d = t->get_decl();
        if (tm.term_is_number(d, &value)) {
            value *= c;
            // A numeral changes sign as it crosses over: the 3 on the left lowers rhs by 3, while
            // the 5 on the right, carried with coefficient -1, raises it by 5.
            rhs -= value;
            continue;
        }
        if (d == tm.get_plus_decl(true) || d == tm.get_plus_decl(false)) {
            for (Term *a : *t) {
                stack.emplace_back(a, c);
            }
            continue;
        }
        if (d == tm.get_times_decl(true) || d == tm.get_times_decl(false)) {
            // Only a product of two factors with a numeral among them is linear here; the numeral
            // is multiplied into the coefficient and the other factor is walked further.
            if (t->get_arity() != 2) {
                return false;
            }
            Number k;
            if (tm.term_is_number(t->get_arg(0)->get_decl(), &k)) {
                k *= c;
                stack.emplace_back(t->get_arg(1), k);
            } else if (tm.term_is_number(t->get_arg(1)->get_decl(), &k)) {
                k *= c;
                stack.emplace_back(t->get_arg(0), k);
            } else {
                return false;
            }
            continue;
        }
        if (!tm.is_constant_decl(d) || t->get_arity() != 0) {
            return false;
        }
        (type == int_type ? saw_int : saw_real) = true;
        // A variable met again adds to its earlier coefficient, so x + x counts as 2x and x - x
        // cancels out below.
        auto it = std::find_if(leaves.begin(), leaves.end(), [t](const auto &e) { return e.first == t; });
        if (it == leaves.end()) {
            leaves.emplace_back(t, c);
        } else {
            it->second += c;
        }
    }
    std::erase_if(leaves, [](const auto &e) { return e.second.is_zero(); });
    if (saw_int && saw_real) {
        return false;
    }
    const bool integer = saw_int;
    out.integer = integer;
    // No variable is left, so the atom is 0 <= rhs or 0 = rhs and its truth is fixed: 1 for true,
    // -1 for false. Such an atom gets no nodes, which is why fixed must be tested before p and q
    // are used.
    if (leaves.empty()) {
        const int s = rhs.sign();
        out.fixed = (out.eq ? s == 0 : s >= 0) ? 1 : -1;
        return true;
    }
    if (leaves.size() > 2) {
        return false;
    }
    // Dividing by a must not turn the inequality round, so a is made positive by swapping the
    // roles of the leaves. For -2x + 2y <= 6 this gives a = 2, plus = y, minus = x and y - x <= 3.
    // With a single leaf the missing side becomes the zero node.
    Number a = leaves[0].second;
    Term *plus = leaves[0].first, *minus = nullptr;
    if (a.sign() < 0) {
        a = la::negate(a);
        if (leaves.size() == 2) {
            plus = leaves[1].first;
            minus = leaves[0].first;
        } else {
            minus = plus;
            plus = nullptr;
        }
    } else if (leaves.size() == 2) {
        minus = leaves[1].first;
    }
    // The two coefficients must be opposite: 2x - 2y is a difference after division by 2, while 2x
    // - 3y is not and is refused.
    if (leaves.size() == 2) {
        Number sum = leaves[0].second;
        sum += leaves[1].second;
        if (!sum.is_zero()) {
            return false;
        }
    }
    Number c = rhs;
    c /= a;
    // Between integers 2x - 2y <= 5 gives x - y <= 5/2, which is tightened to 2. The equality 2x -
    // 2y = 5 can never hold and is fixed as false.
    if (integer) {
        if (out.eq && !c.is_integer()) {
            out.fixed = -1;
            return true;
        }
        c = la::floor(c);
    }
    out.p = plus ? node_of(plus, integer) : zero_node(integer);
    out.q = minus ? node_of(minus, integer) : zero_node(integer);
    out.c = dl::Weight(c, 0);
    return true;
}

TellAtomResult DlSolverInterface::tell_atom(Term *atom) { return tell_engine_atom(atom, -1); }

// Registers an atom once and counts each further tell in live, with tells_ keeping every tell in
// order for a later replay. An atom outside the fragment triggers the handover; it is not yet in
// tells_ then, so the call must still pass it to la_ itself.
TellAtomResult DlSolverInterface::tell_engine_atom(Term *atom, int var)
{
    if (la_) {
        return var < 0 ? la_->tell_atom(atom) : la_->tell_engine_atom(atom, var);
    }
    TellAtomResult r;
    if (!LaSolverInterface::is_arith_atom(*term_manager, atom)) {
        return r;
    }
    int index = atom_index(atom);
    if (index < 0) {
        Atom a;
        if (!normalize(atom, a)) {
            fall_back();
            return var < 0 ? la_->tell_atom(atom) : la_->tell_engine_atom(atom, var);
        }
        index = static_cast<int>(atoms_.size());
        const std::size_t id = atom->get_id();
        if (id >= atom_of_term_.size()) {
            atom_of_term_.resize(std::max(id + 1, 2 * atom_of_term_.size()), 0);
        }
        atom_of_term_[id] = index + 1;
        if (a.fixed == 0) {
            atoms_of_node_[static_cast<std::size_t>(a.p)].push_back({a.q, index});
            atoms_of_node_[static_cast<std::size_t>(a.q)].push_back({a.p, index});
        }
        atoms_.push_back(std::move(a));
        pair_next_.push_back(-1);
        // The atom starts closed and is linked before live is raised. refresh_closed then opens it
        // and raises the counters of its nodes and pair cells once; starting it open would leave
        // them short.
        closed_.push_back(1);
        // The table is still current only if this atom brought no new node. Otherwise it is left
        // stale, and index_pairs rebuilds it with this atom included.
        if (pair_dim_ == static_cast<std::size_t>(graph_.num_nodes())) {
            link_pair(index);
        }
    }
    ++atoms_[static_cast<std::size_t>(index)].live;
    refresh_closed(index);
    tells_.emplace_back(atom, var);
    r.owned = true;
    r.wants_assignments = true;
    // The key is the index plus one, which assume_keyed turns back into an index; 0 is left to
    // mean no key.
    r.key = static_cast<std::uint64_t>(index) + 1;
    return r;
}

// Takes back the newest tell of the atom. The entry in atoms_ stays, so indices and keys remain
// valid; when live reaches 0 the atom is closed and no longer implied.
void DlSolverInterface::retract_atom(Term *atom)
{
    if (la_) {
        la_->retract_atom(atom);
        return;
    }
    const int index = atom_index(atom);
    if (index < 0) {
        return;
    }
    for (std::size_t i = tells_.size(); i-- > 0;) {
        if (tells_[i].first == atom) {
            tells_.erase(tells_.begin() + static_cast<std::ptrdiff_t>(i));
            --atoms_[static_cast<std::size_t>(index)].live;
            refresh_closed(index);
            break;
        }
    }
}

// --- levels and assumptions

void DlSolverInterface::new_level()
{
    if (la_) {
        la_->new_level();
        return;
    }
    // A mark is the number of assumptions made before the level opened, so level_marks_[n] is the
    // height that cancel_until(n) goes back to.
    level_marks_.push_back(assumed_.size());
}

// Undoes the assumptions above the level together with what processing them produced, then
// rebuilds the queue of implications. After a handover only the general solver, the kept conflict
// and the frozen explanations need undoing, since this solver's own state is no longer used.
void DlSolverInterface::cancel_until(unsigned level)
{
    kept_conflict_ = false;
    kept_la_proof_.reset();
    if (la_) {
        conflict_.clear();
        la_->cancel_until(level);
        while (!frozen_.empty() && frozen_.back().level > static_cast<int>(level)) {
            frozen_.pop_back();
        }
        return;
    }
    if (level < level_marks_.size()) {
        const std::size_t height = level_marks_[level];
        level_marks_.resize(level);
        // Assumptions are processed only in check(), so fewer may be processed than assumed.
        // processed_[height] was recorded before that assumption took effect, so its counts are
        // the sizes to return to.
        if (processed_.size() > height) {
            const Processed m = processed_[height];
            graph_.pop_edges(m.edges);
            diseqs_.resize(m.diseqs);
            while (implied_trail_.size() > m.implied) {
                Atom &a = atoms_[static_cast<std::size_t>(implied_trail_.back())];
                a.implied = false;
                a.reason[0] = -1;
                a.path_edges = -1;
                // implied must be cleared first, as refresh_closed reads it to decide whether the
                // atom opens again.
                refresh_closed(implied_trail_.back());
                implied_trail_.pop_back();
            }
            // With the matrix off its marks mean nothing, and it is reset before it is used again.
            if (matrix_on_) {
                matrix_.undo(m.matrix);
            }
            processed_.resize(height);
        }
        for (std::size_t i = assumed_.size(); i-- > height;) {
            if (assumed_index_[i] >= 0) {
                atoms_[static_cast<std::size_t>(assumed_index_[i])].value = 0;
                refresh_closed(assumed_index_[i]);
            } else {
                // An index below 0 marks an equality from another theory; its clone is disposed of
                // and its form popped. eq_forms_ has one entry for each such assumption, so the
                // two shrink in step.
                assumed_eq_[i]->dispose();
                eq_forms_.pop_back();
            }
        }
        assumed_.resize(height);
        assumed_index_.resize(height);
        assumed_eq_.resize(height);
    }
    // The implications pending or handed out above the level: those whose
    // edges went were taken back with the trail above; the others still
    // hold and are handed out again.
    std::vector<TheoryLit> again;
    // Run after the undo above, so implied and value already show what survived. Literals that are
    // assigned, withdrawn or no longer implied are dropped.
    const auto keep = [&](TheoryLit l, int index) {
        const Atom &a = atoms_[static_cast<std::size_t>(index)];
        if (a.implied && a.value == 0 && a.live > 0) {
            again.push_back(l);
        }
    };
    std::vector<Handed> above;
    while (!handed_.empty() && handed_.back().level > static_cast<int>(level)) {
        above.push_back(handed_.back());
        handed_.pop_back();
    }
    // above was filled newest first, so walking it backwards restores the order in which the
    // literals were handed out, ahead of those still waiting in the queue.
    for (std::size_t k = above.size(); k-- > 0;) {
        keep(above[k].lit, above[k].index);
    }
    for (std::size_t k = implied_head_; k < implied_queue_.size(); ++k) {
        keep(implied_queue_[k], atom_index(theory_lit_atom(implied_queue_[k])));
    }
    implied_queue_ = std::move(again);
    implied_head_ = 0;
    in_conflict_ = false;
    conflict_.clear();
    pending_splits_.clear();
}

void DlSolverInterface::prepare_backtrack_point()
{
    if (la_) {
        la_->prepare_backtrack_point();
    }
}

void DlSolverInterface::push_backtrack_point()
{
    if (la_) {
        la_->push_backtrack_point();
    }
}

void DlSolverInterface::pop_backtrack_point()
{
    if (la_) {
        la_->pop_backtrack_point();
    }
}

// Only records the literal; edges are added when check() processes it. The three assumed_ arrays
// must stay equally long, since positions in them serve as edge tags and as reasons.
bool DlSolverInterface::assume_atom(TheoryLit lit, int index)
{
    if (in_conflict_) {
        return false;
    }
    atoms_[static_cast<std::size_t>(index)].value = theory_lit_negated(lit) ? -1 : 1;
    set_closed(index, true);
    assumed_.push_back(lit);
    assumed_index_.push_back(index);
    assumed_eq_.push_back(nullptr);
    model_ready_ = false;
    return true;
}

// A conflict kept from the handover refuses every assumption until the search backtracks. A
// literal whose atom is not registered here is accepted and ignored.
bool DlSolverInterface::assume_literal(TheoryLit lit)
{
    if (kept_conflict_) {
        return false;
    }
    if (la_) {
        return la_->assume_literal(lit);
    }
    const int index = atom_index(theory_lit_atom(lit));
    return index < 0 || assume_atom(lit, index);
}

bool DlSolverInterface::assume_keyed(TheoryLit lit, std::uint64_t key)
{
    if (kept_conflict_) {
        return false;
    }
    if (la_) {
        return la_->assume_literal(lit);
    }
    // The key saves the lookup, but counts only if the atom at that index is the literal's own;
    // otherwise the plain lookup decides.
    if (key != 0 && key <= atoms_.size() && atoms_[key - 1].term == theory_lit_atom(lit)) {
        return assume_atom(lit, static_cast<int>(key - 1));
    }
    return assume_literal(lit);
}

// Takes an equality as a difference constraint where its form allows and no proofs are wanted;
// otherwise the general solver takes over and receives it. An equality over other sorts is
// accepted without being stored.
bool DlSolverInterface::assume_equality(const TheoryEq &eq)
{
    if (kept_conflict_) {
        return false;
    }
    if (!la_) {
        // equalities of other sorts are none of this solver's business
        Type *type = eq.lhs()->get_type();
        if (type != term_manager->get_int_type() && type != term_manager->get_real_type()) {
            return true;
        }
        Atom form;
        // with proofs, the general solver chains the other theory's proof
        if (!proofs_ && normalize_sides(eq.lhs(), eq.rhs(), true, form)) {
            if (in_conflict_) {
                return false;
            }
            // an equality of another theory: an assumption without a literal,
            // explained by that theory
            assumed_.push_back(0);
            // The index encodes the position in eq_forms_: the first form gets -2, the second -3,
            // and -2 - index turns them back into 0 and 1. Real atom indices are never negative,
            // so the sign tells the two kinds apart.
            assumed_index_.push_back(-2 - static_cast<int>(eq_forms_.size()));
            assumed_eq_.push_back(eq.clone());
            eq_forms_.push_back(std::move(form));
            model_ready_ = false;
            return true;
        }
        fall_back();
    }
    return la_->assume_equality(eq);
}

// Turns an assumption's position into literals: a literal stands for itself, while an equality
// from another theory is replaced by that theory's explanation, asked for at the time of the call.
void DlSolverInterface::reasons_of(std::size_t pos, std::vector<TheoryLit> &out) const
{
    if (const TheoryEq *eq = assumed_eq_[pos]) {
        std::vector<TheoryLit> why;
        if (!eq->explain(why)) {
            throw error("difference logic: an interface equality no longer holds");
        }
        out.insert(out.end(), why.begin(), why.end());
        return;
    }
    out.push_back(assumed_[pos]);
}

// The negation of p - q <= c is q - p < -c. With c = 3 that is q - p <= -4 between integers, and
// the weight (-3, -1), just under -3, between reals.
dl::Weight DlSolverInterface::negated_bound(const Atom &a) const
{
    if (a.integer) {
        Number c = la::negate(a.c.c);
        c -= 1L;
        return dl::Weight(c, 0);
    }
    return dl::Weight(la::negate(a.c.c), -1);
}

// Turns assumption i into edges or a pending negated equality. The sizes are recorded first, even
// if the step then fails, so that cancel_until can undo a half-finished one, such as an equality
// whose second edge met the conflict.
bool DlSolverInterface::process(std::size_t i)
{
    processed_.push_back({graph_.num_edges(), diseqs_.size(), implied_trail_.size(), matrix_.mark()});
    const TheoryLit lit = assumed_[i];
    const bool neg = theory_lit_negated(lit);
    const int index = assumed_index_[i];
    const Atom &a = index >= 0 ? atoms_[static_cast<std::size_t>(index)]
                               : eq_forms_[static_cast<std::size_t>(-2 - index)];
    // A fixed atom adds no edge; it either agrees with its assumed sign or is a conflict by
    // itself. For an equality from another theory the conflict is that theory's explanation.
    if (a.fixed != 0) {
        if (index < 0) {
            if (a.fixed < 0) {
                conflict_.clear();
                reasons_of(i, conflict_);
                return false;
            }
            return true;
        }
        if ((a.fixed > 0) == neg) {
            conflict_ = {lit};
            return false;
        }
        return true;
    }
    // The tag on an edge is the position of its assumption, so a cycle or path found later leads
    // straight back to the reasons.
    const auto tag = static_cast<std::uint32_t>(i);
    if (a.eq) {
        if (neg) {
            // A negated equality is no difference constraint, so it is only listed; the final
            // check moves the potentials away from it or asks for a split.
            diseqs_.push_back(index);
            return true;
        }
        const int p = a.p, q = a.q;
        const dl::Weight up = a.c, down(la::negate(a.c.c), 0);
        // p - q = c becomes p - q <= c and q - p <= -c under the same tag. If the first closes a
        // negative cycle the second is not tried.
        return add_edge(p, q, up, tag) && add_edge(q, p, down, tag);
    }
    if (neg) {
        return add_edge(a.q, a.p, negated_bound(a), tag);
    }
    const dl::Weight c = a.c;
    return add_edge(a.p, a.q, c, tag);
}

// Adds p - q <= w to the graph and then looks for implied atoms, through the distance matrix when
// it is on and through short paths otherwise. On a negative cycle it fills conflict_ and returns
// false with the graph unchanged.
bool DlSolverInterface::add_edge(int p, int q, const dl::Weight &w, std::uint32_t tag)
{
    const auto n = static_cast<std::size_t>(graph_.num_nodes());
    // The matrix has to see every edge, so it can be switched on only while the graph is empty.
    // Once a new node or an unsuitable weight turns it off, it stays off until backtracking has
    // removed all the edges.
    if (graph_.num_edges() == 0) {
        matrix_on_ = config_->deduction_enabled && config_->difference_paths && n <= dl::DistanceMatrix::max_nodes &&
                     index_pairs();
        if (matrix_on_) {
            matrix_.reset(n);
        }
    } else if (matrix_on_ && matrix_.size() != n) {
        matrix_on_ = false;
    }
    dl::DistanceMatrix::Dist d;
    if (matrix_on_ && !dl::DistanceMatrix::convert(w, d)) {
        matrix_on_ = false;
    }
    // p - q <= w: value(p) <= value(q) + w, the edge q -> p
    if (!graph_.add_edge(q, p, w, tag)) {
        conflict_.clear();
        for (std::uint32_t t : graph_.cycle()) {
            reasons_of(t, conflict_);
        }
        // The explanations of several equalities may share literals, so duplicates are removed.
        std::sort(conflict_.begin(), conflict_.end());
        conflict_.erase(std::unique(conflict_.begin(), conflict_.end()), conflict_.end());
        return false;
    }
    if (matrix_on_) {
        // most lowered pairs hold no open atom: test that before the call
        const PairCell *cells = pair_cells_.data();
        const std::size_t dim = pair_dim_;
        matrix_.add_edge(q, p, d, [this, cells, dim](int x, int y, const dl::DistanceMatrix::Dist &dist) {
            if (cells[static_cast<std::size_t>(x) * dim + static_cast<std::size_t>(y)].open != 0) {
                imply_by_distance(x, y, dist);
            }
        });
    } else if (config_->deduction_enabled) {
        propagate_pair(p, q, w, static_cast<int>(tag));
    }
    return true;
}

// value(y) - value(x) <= d decides y - x <= c when d <= c, and x - y <= c
// false when d is below -c (strictly below the negation's bound).
void DlSolverInterface::imply_by_distance(int x, int y, const dl::DistanceMatrix::Dist &dist)
{
    const PairCell &cell = pair_cells_[static_cast<std::size_t>(x) * pair_dim_ + static_cast<std::size_t>(y)];
    if (cell.open == 0) {
        return;
    }
    // The atoms of both directions hang on one chain, so the loop must check which end of the atom
    // y is. If a.p is y, the distance bounds p - q, otherwise q - p.
    const dl::Weight d(Number(dist.c), dist.k);
    for (int k = cell.head; k >= 0; k = pair_next_[static_cast<std::size_t>(k)]) {
        if (closed_[static_cast<std::size_t>(k)]) {
            continue;
        }
        Atom &a = atoms_[static_cast<std::size_t>(k)];
        bool neg = false, both = false;
        if (a.p == y) {
            // With p - q <= 2, the atom p - q <= 3 is true and p - q = 3 is false. For p - q = 2
            // the bound alone decides nothing; the equality is true only if a path back shows q -
            // p <= -2.
            if (!(a.eq ? d < a.c : d <= a.c)) {
                // an equality implied by paths both ways: its refutation is
                // no single negative cycle, so proofs leave it to a decision
                if (!a.eq || proofs_ || !(d == a.c) || !equal_back(y, x, dl::Weight(la::negate(a.c.c), 0))) {
                    continue;
                }
                both = true;
            }
            neg = a.eq && !both;
        } else if (a.eq ? d < dl::Weight(la::negate(a.c.c), 0) : d <= negated_bound(a)) {
            neg = true;
        } else if (a.eq && !proofs_ && d == dl::Weight(la::negate(a.c.c), 0) &&
                   equal_back(y, x, dl::Weight(a.c.c, 0))) {
            both = true;
        } else {
            continue;
        }
        a.implied = true;
        set_closed(k, true);
        a.reason = {-1, -1, -1};
        // The new edge is already in the graph, so this limit includes it. Later edges are shut
        // out, which keeps an explanation from resting on anything asserted after the implication.
        a.path_edges = static_cast<int>(graph_.num_edges());
        // Records which way the path runs, as implied_reasons has to search for it again from the
        // right end.
        a.from_q = a.p == y;
        a.both_paths = both;
        implied_trail_.push_back(k);
        implied_queue_.push_back(make_theory_lit(a.term, neg));
    }
}

// The path y ~> x is at most w long: with a path x ~> y of length -w the
// difference between the two nodes is fixed.
bool DlSolverInterface::equal_back(int y, int x, const dl::Weight &w) const
{
    // An unreached pair holds the sentinel, which must not be unpacked and compared as a distance.
    if (!matrix_.reaches(y, x)) {
        return false;
    }
    const dl::DistanceMatrix::Dist back = matrix_.dist(y, x);
    return dl::Weight(Number(back.c), back.k) <= w;
}

// Appends the reasons of an implied atom to out. An atom implied by the matrix stores no path, so
// the path is searched for here, and only if someone asks; one implied by propagate_pair has its
// positions stored in reason, with -1 for an unused place.
void DlSolverInterface::implied_reasons(const Atom &a, std::vector<TheoryLit> &out)
{
    if (a.path_edges >= 0) {
        const int from = a.from_q ? a.q : a.p, to = a.from_q ? a.p : a.q;
        // graph edges run from q to p for p - q <= w
        if (!graph_.shortest_path(from, to, static_cast<std::size_t>(a.path_edges), path_tags_)) {
            throw error("difference logic: no path behind an implied literal");
        }
        if (a.both_paths) {
            // an implied equality rests on the paths both ways
            std::vector<std::uint32_t> back;
            if (!graph_.shortest_path(to, from, static_cast<std::size_t>(a.path_edges), back)) {
                throw error("difference logic: no path behind an implied equality");
            }
            path_tags_.insert(path_tags_.end(), back.begin(), back.end());
        }
        // The paths there and back may use edges of the same assumption, so each tag is turned
        // into reasons only once.
        std::sort(path_tags_.begin(), path_tags_.end());
        path_tags_.erase(std::unique(path_tags_.begin(), path_tags_.end()), path_tags_.end());
        for (std::uint32_t t : path_tags_) {
            reasons_of(t, out);
        }
        return;
    }
    for (int r : a.reason) {
        if (r >= 0) {
            reasons_of(static_cast<std::size_t>(r), out);
        }
    }
}

// r0 to r2 are positions of assumptions: the new edge and, where a path used them, the edge before
// it and the edge after it. path_edges is left untouched, so implied_reasons takes the stored
// positions.
void DlSolverInterface::imply(int index, bool neg, int r0, int r1, int r2)
{
    Atom &a = atoms_[static_cast<std::size_t>(index)];
    a.implied = true;
    set_closed(index, true);
    a.reason = {r0, r1, r2};
    implied_trail_.push_back(index);
    implied_queue_.push_back(make_theory_lit(a.term, neg));
}

// The new edge q -> p (p - q <= w) with the edges out of p and into q: the
// paths v -> q -> p -> u of at most three edges bound u - v, and decide the
// unassigned atoms over such u and v. A side of more than max_path_degree
// edges is left out (its paths stop at p, or at q). The atoms are found by
// looking up each pair (u, v) in the table of atoms by node pair, or, when
// the pairs outnumber the atoms of the nodes on one side, by walking that
// side's atoms.
void DlSolverInterface::propagate_pair(int p, int q, const dl::Weight &w, int reason)
{
    const std::size_t n = static_cast<std::size_t>(graph_.num_nodes());
    if (near_.size() < n) {
        near_.resize(n);
        fwd_stamp_.resize(n, 0);
        bwd_stamp_.resize(n, 0);
    }
    // Raising the stamp empties both marked sets at once. When the counter wraps to 0, old stamps
    // could look current again, so they are cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(fwd_stamp_.begin(), fwd_stamp_.end(), 0);
        std::fill(bwd_stamp_.begin(), bwd_stamp_.end(), 0);
        stamp_ = 1;
    }
    fwd_.clear();
    bwd_.clear();
    // Records the shortest way found to v on one side. Forwards, d bounds v - p; backwards, it
    // bounds q - v. Parallel edges to the same node keep the smaller weight together with its tag.
    auto reach = [&](int v, const dl::Weight &d, int tag, bool forward) {
        const auto i = static_cast<std::size_t>(v);
        if (node_open_[i] == 0) {
            return; // no atom over it to imply
        }
        Near &m = near_[i];
        unsigned &st = forward ? fwd_stamp_[i] : bwd_stamp_[i];
        if (st == stamp_) {
            dl::Weight &old = forward ? m.fwd : m.bwd;
            if (d < old) {
                old = d;
                (forward ? m.fwd_tag : m.bwd_tag) = tag;
            }
            return;
        }
        st = stamp_;
        (forward ? m.fwd : m.bwd) = d;
        (forward ? m.fwd_tag : m.bwd_tag) = tag;
        (forward ? fwd_ : bwd_).push_back(v);
    };
    const dl::Weight zero;
    // p and q are reached by the empty path, distance 0 and no reason, so that paths of just the
    // new edge, or with one more edge at either end, are covered too.
    reach(p, zero, -1, true);
    reach(q, zero, -1, false);
    const auto &edges = graph_.edges();
    if (config_->difference_paths) {
        // a hub (a node with many edges) is not walked through: its pairs
        // would be more than the implications are worth
        if (graph_.out_edges(p).size() <= max_path_degree) {
            for (std::uint32_t e : graph_.out_edges(p)) {
                reach(edges[e].to, edges[e].w, static_cast<int>(edges[e].tag), true);
            }
        }
        if (graph_.in_edges(q).size() <= max_path_degree) {
            for (std::uint32_t e : graph_.in_edges(q)) {
                reach(edges[e].from, edges[e].w, static_cast<int>(edges[e].tag), false);
            }
        }
    }
    std::size_t fwd_atoms = 0, bwd_atoms = 0;
    for (int v : fwd_) {
        fwd_atoms += atoms_of_node_[static_cast<std::size_t>(v)].size();
    }
    for (int v : bwd_) {
        bwd_atoms += atoms_of_node_[static_cast<std::size_t>(v)].size();
    }
    const std::size_t pairs = fwd_.size() * bwd_.size();
    // With 3 nodes forwards and 4 backwards there are 12 pairs, looked up directly if the side
    // with fewer atoms has at least 6. index_pairs comes last because it may have to build the
    // table.
    if (pairs <= 2 * std::min(fwd_atoms, bwd_atoms) && index_pairs()) {
        // every pair (u reached forwards, v backwards) looked up directly
        const std::size_t dim = pair_dim_;
        for (int u : fwd_) {
            const auto ui = static_cast<std::size_t>(u);
            const PairCell *row = pair_cells_.data() + ui * dim;
            const Near &mu = near_[ui];
            for (int v : bwd_) {
                const PairCell &cell = row[v];
                if (cell.open == 0) {
                    continue;
                }
                for (int k = cell.head; k >= 0; k = pair_next_[static_cast<std::size_t>(k)]) {
                    if (closed_[static_cast<std::size_t>(k)]) {
                        continue;
                    }
                    const Atom &a = atoms_[static_cast<std::size_t>(k)];
                    const int index = k;
                    // u - v <= d
                    const Near &mv = near_[static_cast<std::size_t>(v)];
                    // u - v is the sum of q - v, p - q and u - p, so the three bounds add up. With
                    // -1, 2 and 3 the path gives u - v <= 4.
                    const dl::Weight d = mv.bwd + w + mu.fwd;
                    if (a.p == u) {
                        // Equalities are only refuted here, never implied true, as a single path
                        // bounds the difference from one side.
                        if (a.eq ? d < a.c : d <= a.c) {
                            imply(index, a.eq, reason, mv.bwd_tag, mu.fwd_tag);
                        }
                    } else if (a.eq ? d < dl::Weight(la::negate(a.c.c), 0) : d <= negated_bound(a)) {
                        imply(index, true, reason, mv.bwd_tag, mu.fwd_tag);
                    }
                }
            }
        }
        return;
    }
    // Walks the atoms of the side that has fewer. An atom with both ends on that side may come up
    // twice; the closed_ test skips it once it has been implied.
    const bool forward = fwd_atoms <= bwd_atoms;
    const unsigned st = stamp_;
    for (int x : forward ? fwd_ : bwd_) {
        const auto xi = static_cast<std::size_t>(x);
        const bool x_fwd = fwd_stamp_[xi] == st, x_bwd = bwd_stamp_[xi] == st;
        for (const NodeAtom &na : atoms_of_node_[xi]) {
            const auto oi = static_cast<std::size_t>(na.other);
            // one end reached forwards and the other backwards
            if (!((x_fwd && bwd_stamp_[oi] == st) || (x_bwd && fwd_stamp_[oi] == st))) {
                continue;
            }
            if (closed_[static_cast<std::size_t>(na.atom)]) {
                continue;
            }
            const Atom &a = atoms_[static_cast<std::size_t>(na.atom)];
            const auto ap = static_cast<std::size_t>(a.p), aq = static_cast<std::size_t>(a.q);
            if (fwd_stamp_[ap] == st && bwd_stamp_[aq] == st) {
                // a.p - a.q <= d
                const Near &mp = near_[ap], &mq = near_[aq];
                const dl::Weight d = mq.bwd + w + mp.fwd;
                if (a.eq ? d < a.c : d <= a.c) {
                    imply(na.atom, a.eq, reason, mq.bwd_tag, mp.fwd_tag);
                    continue;
                }
            }
            // A cycle through the edge can put the ends of an atom in both sets, so the opposite
            // direction is tried when the first decided nothing.
            if (fwd_stamp_[aq] == st && bwd_stamp_[ap] == st) {
                // a.q - a.p <= d
                const Near &mp = near_[ap], &mq = near_[aq];
                const dl::Weight d = mp.bwd + w + mq.fwd;
                if (a.eq ? d < dl::Weight(la::negate(a.c.c), 0) : d <= negated_bound(a)) {
                    imply(na.atom, true, reason, mp.bwd_tag, mq.fwd_tag);
                }
            }
        }
    }
}

// An atom is open while it is told, unassigned and not implied. Code that changes value, implied
// or live must call this, or set_closed, afterwards, or the open counters go wrong.
void DlSolverInterface::refresh_closed(int index)
{
    const Atom &a = atoms_[static_cast<std::size_t>(index)];
    set_closed(index, a.value != 0 || a.implied || a.live == 0);
}

void DlSolverInterface::set_closed(int index, bool closed)
{
    unsigned char &c = closed_[static_cast<std::size_t>(index)];
    // An unchanged state returns here so that the counters move once per change. They let whole
    // nodes and pairs be skipped when nothing over them is open.
    if (c == static_cast<unsigned char>(closed)) {
        return;
    }
    c = closed ? 1 : 0;
    const Atom &a = atoms_[static_cast<std::size_t>(index)];
    if (a.fixed != 0) {
        return;
    }
    const int d = closed ? -1 : 1;
    node_open_[static_cast<std::size_t>(a.p)] += d;
    node_open_[static_cast<std::size_t>(a.q)] += d;
    // while the table is current every atom of the fragment is in it
    if (pair_dim_ == static_cast<std::size_t>(graph_.num_nodes())) {
        const auto p = static_cast<std::size_t>(a.p), q = static_cast<std::size_t>(a.q);
        pair_cells_[p * pair_dim_ + q].open += d;
        pair_cells_[q * pair_dim_ + p].open += d;
    }
}

// Builds the table of atoms by node pair if nodes were added since the last time, and returns
// false when n * n cells would be too many. Callers must test the result before they read a cell.
bool DlSolverInterface::index_pairs()
{
    const auto n = static_cast<std::size_t>(graph_.num_nodes());
    if (pair_dim_ == n) {
        return true;
    }
    if (n > max_pair_nodes) {
        return false;
    }
    pair_dim_ = n;
    pair_cells_.assign(n * n, PairCell{});
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        link_pair(static_cast<int>(i));
    }
    return true;
}

// Both cells of a pair share one chain, since an atom has a single pair_next_ entry. This works
// because the two heads are always set together.
void DlSolverInterface::link_pair(int index)
{
    Atom &a = atoms_[static_cast<std::size_t>(index)];
    if (a.fixed != 0) {
        return;
    }
    const auto p = static_cast<std::size_t>(a.p), q = static_cast<std::size_t>(a.q);
    PairCell &pq = pair_cells_[p * pair_dim_ + q], &qp = pair_cells_[q * pair_dim_ + p];
    pair_next_[static_cast<std::size_t>(index)] = pq.head;
    pq.head = qp.head = index;
    if (!closed_[static_cast<std::size_t>(index)]) {
        ++pq.open;
        ++qp.open;
    }
}

// --- checks, conflicts and implications

bool DlSolverInterface::check(bool partial)
{
    if (kept_conflict_) {
        return false;
    }
    if (la_) {
        return la_->check(partial);
    }
    if (in_conflict_) {
        return false;
    }
    ++num_checks_;
    // Takes up the assumptions made since the last check, in order. The first that fails leaves
    // in_conflict_ set, which blocks further assumptions and checks until cancel_until.
    while (processed_.size() < assumed_.size()) {
        if (!process(processed_.size())) {
            in_conflict_ = true;
            ++num_conflicts_;
            return false;
        }
    }
    // Only a final check looks at negated equalities, since later edges may still move the
    // potentials apart. Those that are met after the repair and have no split yet are queued; true
    // is still returned and has_pending reports the rest.
    if (!partial) {
        repair_diseqs();
        for (int d : diseqs_) {
            Atom &a = atoms_[static_cast<std::size_t>(d)];
            if (a.split_given || !(graph_.potential(a.p) - graph_.potential(a.q) == a.c) || pure_positive(a.term)) {
                continue;
            }
            // Repeated final checks may come across the same equality before its lemma is fetched,
            // so it is queued only once.
            if (std::find(pending_splits_.begin(), pending_splits_.end(), d) == pending_splits_.end()) {
                pending_splits_.push_back(d);
            }
        }
    }
    return true;
}

// Tries to move the potentials off the negated equalities before any split. Equalities left out by
// pure_positive are neither repaired nor split.
void DlSolverInterface::repair_diseqs()
{
    repair_input_.clear();
    bool any = false;
    for (int d : diseqs_) {
        const Atom &a = atoms_[static_cast<std::size_t>(d)];
        if (pure_positive(a.term)) {
            continue;
        }
        repair_input_.push_back({a.p, a.q, a.c});
        any = any || graph_.potential(a.p) - graph_.potential(a.q) == a.c;
    }
    if (!any) {
        return;
    }
    ++num_repairs_;
    model_ready_ = false;
    // The budget follows past success: with scale 4 and 10 equalities it is 104 steps, then 144
    // after a success (scale 8, if the cap allows) or 84 after a failure (scale 2). At scale 0 the
    // base of 64 remains, and one success brings the scale back to 1.
    const std::size_t steps = 64 + repair_scale_ * repair_input_.size();
    if (repair_.run(graph_, repair_input_, node_int_, steps) == 0) {
        ++num_repaired_;
        repair_scale_ = std::min(max_repair_scale, std::max<std::size_t>(1, 2 * repair_scale_));
    } else {
        repair_scale_ /= 2;
    }
}

// The kept conflict goes before the general solver's answer because it may have been found here,
// before the handover, where la_ knows nothing of it.
void DlSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    if (kept_conflict_) {
        out = conflict_;
        return;
    }
    if (la_) {
        la_->get_conflict(out);
        return;
    }
    out = conflict_;
}

// A kept conflict met during the replay has its proof stored with it; one found by this solver
// gets a refutation over its own literals. Both cases must come before la_ is asked for the proof
// of its current conflict.
proof::Proof *DlSolverInterface::conflict_proof()
{
    if (kept_conflict_ && kept_la_proof_) {
        return kept_la_proof_->ref();
    }
    if (la_ && !kept_conflict_) {
        return la_->conflict_proof();
    }
    return proofs_ ? new dl::DlRefutation(conflict_) : nullptr;
}

// Hands out the queue in order and returns 0 at its end. Each literal is noted with the current
// level, so that cancel_until can offer it again if it outlives the backtrack and fall_back can
// freeze its reasons.
TheoryLit DlSolverInterface::next_implied()
{
    if (la_) {
        return la_->next_implied();
    }
    if (implied_head_ < implied_queue_.size()) {
        const TheoryLit l = implied_queue_[implied_head_++];
        const int index = atom_index(theory_lit_atom(l));
        handed_.push_back({l, index, static_cast<int>(level_marks_.size())});
        ++num_implied_;
        return l;
    }
    implied_queue_.clear();
    implied_head_ = 0;
    return 0;
}

bool DlSolverInterface::explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out)
{
    // Literals implied before the handover are explained from the frozen reasons, as the general
    // solver did not imply them.
    for (std::size_t i = frozen_.size(); i-- > 0;) {
        if (frozen_[i].lit == lit) {
            out = frozen_[i].reasons;
            return true;
        }
    }
    if (la_) {
        return la_->explain(lit, required, out);
    }
    const int index = atom_index(theory_lit_atom(lit));
    if (index < 0 || !atoms_[static_cast<std::size_t>(index)].implied) {
        throw error("difference logic: no explanation of an implied literal");
    }
    out.clear();
    implied_reasons(atoms_[static_cast<std::size_t>(index)], out);
    // The reasons are kept so that a proof asked for next rests on the same literals as the
    // explanation.
    if (proofs_) {
        explained_lit_ = lit;
        explained_ = out;
    }
    return true;
}

proof::Proof *DlSolverInterface::explanation_proof(TheoryLit lit)
{
    for (std::size_t i = frozen_.size(); i-- > 0;) {
        if (frozen_[i].lit == lit) {
            return refutation_of_implied(lit, frozen_[i].reasons);
        }
    }
    if (la_) {
        return la_->explanation_proof(lit);
    }
    if (!proofs_) {
        return nullptr;
    }
    if (explained_lit_ != lit) {
        explain(lit, true, explained_);
    }
    return refutation_of_implied(lit, explained_);
}

bool DlSolverInterface::pure_positive(Term *eq) const
{
    return (config_->pure_equality_filtering || (config_->owner && config_->owner->pure_literal_filtering)) &&
           polarity_checker && polarity_checker->get_polarity(eq) == 2;
}

// --- lemmas

bool DlSolverInterface::has_pending()
{
    if (la_) {
        return la_->has_pending();
    }
    return !in_conflict_ && !pending_splits_.empty();
}

// Builds left <= right for upper and right <= left otherwise. The hook goes back to its earlier
// setting, which may have been off already.
Term *DlSolverInterface::split_inequality(Term *eq, bool upper)
{
    TermManager &tm = *term_manager;
    // the inequalities exactly as written
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *l = upper ? tm.make_leq(eq->get_arg(0), eq->get_arg(1)) : tm.make_leq(eq->get_arg(1), eq->get_arg(0));
    tm.set_hook_enabled(hook);
    return l;
}

// The lemma says that the equality holds or one of the two inequalities fails, as both together
// would force it. With the equality false, the search must pick a side, which adds an edge that
// keeps the two values apart.
LemmaDescriptor DlSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    if (la_) {
        LemmaDescriptor d = la_->get_lemmas(out);
        // The general solver's handles are shifted past those given out here: after 3 own lemmas
        // its handle 0 becomes 3. lemma_proof and retract_lemma undo the shift.
        d.handle += la_lemma_base_;
        return d;
    }
    if (pending_splits_.empty()) {
        throw error("no pending difference-logic lemma");
    }
    const int index = pending_splits_.back();
    pending_splits_.pop_back();
    Atom &a = atoms_[static_cast<std::size_t>(index)];
    // Stops the final check from queueing this equality again until retract_lemma clears the mark.
    a.split_given = true;
    ++num_splits_;
    Term *e = a.term;
    Term *l1 = split_inequality(e, true);
    Term *l2 = split_inequality(e, false);
    out = {make_theory_lit(e, false), make_theory_lit(l1, true), make_theory_lit(l2, true)};
    LemmaDescriptor d;
    d.handle = static_cast<std::int32_t>(lemma_atoms_.size());
    d.flags = LEMMA_GHOST | LEMMA_INTERNAL_ATOMS | LEMMA_COPY_DECISION | LEMMA_ITP_GROUPS;
    d.related_term = e;
    lemma_atoms_.push_back(index);
    return d;
}

proof::Proof *DlSolverInterface::lemma_proof(std::int32_t handle)
{
    if (la_ && handle >= la_lemma_base_) {
        return la_->lemma_proof(handle - la_lemma_base_);
    }
    if (!proofs_ || handle < 0 || static_cast<std::size_t>(handle) >= lemma_atoms_.size()) {
        return nullptr;
    }
    // The inequalities are built again in the same way as in get_lemmas, so the proof speaks of
    // the same clause.
    Term *e = atoms_[static_cast<std::size_t>(lemma_atoms_[static_cast<std::size_t>(handle)])].term;
    return new la::LaEqSplitLemma(e, split_inequality(e, true), split_inequality(e, false));
}

void DlSolverInterface::retract_lemma(std::int32_t handle)
{
    // A withdrawn lemma lets the equality be split again. After the handover the mark is no longer
    // used, so own handles are ignored.
    if (handle >= 0 && static_cast<std::size_t>(handle) < lemma_atoms_.size() && !la_) {
        atoms_[static_cast<std::size_t>(lemma_atoms_[static_cast<std::size_t>(handle)])].split_given = false;
        return;
    }
    if (la_ && handle >= la_lemma_base_) {
        la_->retract_lemma(handle - la_lemma_base_);
    }
}

// --- models

void DlSolverInterface::compute_model()
{
    if (la_) {
        la_->compute_model();
        return;
    }
    // the infinitesimal's value: every asserted edge and every negated
    // equality holds with it
    Number delta(1L);
    for (const auto &e : graph_.edges()) {
        const dl::Weight &from = graph_.potential(e.from), &to = graph_.potential(e.to);
        Number d = to.c;
        d -= from.c;
        d -= e.w.c;
        // The edge holds if d + k * delta <= 0. Since the potential is feasible, only d < 0 with k
        // > 0 limits delta: d = -1 and k = 2 allow at most 1/2.
        const long k = to.k - from.k - e.w.k;
        if (d.sign() < 0 && k > 0) {
            Number bound = la::negate(d);
            bound /= Number(k);
            if (bound < delta) {
                delta = bound;
            }
        }
    }
    for (int index : diseqs_) {
        const Atom &a = atoms_[static_cast<std::size_t>(index)];
        const dl::Weight diff = graph_.potential(a.p) - graph_.potential(a.q);
        // With no infinitesimal part the difference does not depend on delta, so choosing delta
        // cannot change whether it equals c.
        if (diff.k == 0) {
            continue;
        }
        // the two sides meet at delta = (c - diff.c) / diff.k
        Number meet = a.c.c;
        meet -= diff.c;
        meet /= Number(diff.k);
        // Halving puts delta strictly below the meeting point. A smaller delta keeps every edge
        // bound and stays under the meeting points already dealt with, so one pass is enough.
        if (meet.sign() > 0 && !(delta < meet)) {
            delta = meet;
            delta /= Number(2L);
        }
    }
    const auto n = static_cast<std::size_t>(graph_.num_nodes());
    model_.assign(n, Number(0L));
    for (std::size_t v = 0; v < n; ++v) {
        const dl::Weight &p = graph_.potential(static_cast<int>(v));
        Number value = p.c;
        if (p.k != 0) {
            Number k(p.k);
            k *= delta;
            value += k;
        }
        model_[v] = value;
    }
    // Shifting all nodes of a sort by the same amount keeps their differences, and integer and
    // real nodes share no edge. The zero nodes are skipped here and cleared afterwards; clearing
    // one early would leave later nodes unshifted.
    for (std::size_t v = 0; v < n; ++v) {
        const int z = zero_[node_int_[v] ? 1 : 0];
        if (z >= 0 && static_cast<std::size_t>(z) != v) {
            model_[v] -= model_[static_cast<std::size_t>(z)];
        }
    }
    for (int z : zero_) {
        if (z >= 0) {
            model_[static_cast<std::size_t>(z)] = Number(0L);
        }
    }
    model_ready_ = true;
}

// Numerals and variables with a node are answered directly, and sums and products are worked out
// from their arguments through the callback. The model is computed on first need and reused until
// an assumption or repair clears model_ready_.
bool DlSolverInterface::evaluate(Term *t, Number &out)
{
    TermManager &tm = *term_manager;
    Decl *d = t->get_decl();
    if (tm.term_is_number(d, &out)) {
        return true;
    }
    const std::size_t id = t->get_id();
    if (id < node_of_term_.size() && node_of_term_[id] != 0) {
        if (!model_ready_) {
            compute_model();
        }
        out = model_[static_cast<std::size_t>(node_of_term_[id] - 1)];
        return true;
    }
    return la::sum_or_product_value(tm, t, [this](Term *a, Number &v) { return evaluate(a, v); }, out);
}

Term *DlSolverInterface::model_value(Term *t)
{
    if (la_) {
        return la_->model_value(t);
    }
    Type *type = t->get_type();
    if (type != term_manager->get_int_type() && type != term_manager->get_real_type()) {
        return nullptr;
    }
    Number value;
    return evaluate(t, value) ? term_manager->make_number(value) : nullptr;
}

int DlSolverInterface::value_level(Term *t) { return la_ ? la_->value_level(t) : -1; }

void DlSolverInterface::build_abstract_model()
{
    if (la_) {
        la_->build_abstract_model();
        return;
    }
    compute_model();
}

bool DlSolverInterface::model_equal(Term *a, Term *b)
{
    if (la_) {
        return la_->model_equal(a, b);
    }
    Number va, vb;
    return evaluate(a, va) && evaluate(b, vb) && va.equals(vb);
}

// --- theory combination: the general solver answers

bool DlSolverInterface::detect_alien(Term *t)
{
    return la_ ? la_->detect_alien(t) : LaSolverInterface::is_alien(*term_manager, t);
}

// A shared arithmetic term needs the general solver, so the first one forces the handover.
// Numerals and terms of other sorts do not.
void DlSolverInterface::add_interface_term(Term *t)
{
    if (la_) {
        la_->add_interface_term(t);
        return;
    }
    TermManager &tm = *term_manager;
    Type *type = t->get_type();
    if ((type != tm.get_int_type() && type != tm.get_real_type()) || tm.term_is_number(t->get_decl())) {
        return;
    }
    fall_back();
    la_->add_interface_term(t);
}

void DlSolverInterface::remove_interface_term(Term *t)
{
    if (la_) {
        la_->remove_interface_term(t);
    }
}

// Without the general solver no interface term has been accepted, so no equality between such
// terms is of interest.
bool DlSolverInterface::equality_relevant(Term *a, Term *b) { return la_ && la_->equality_relevant(a, b); }

bool DlSolverInterface::equality_relevant_side(Term *t) { return la_ && la_->equality_relevant_side(t); }

StatPairList DlSolverInterface::statistics()
{
    StatPairList out{{"difference solver", la_ ? "handed over" : "on"},
                     {"checks", std::to_string(num_checks_)},
                     {"conflicts", std::to_string(num_conflicts_)},
                     {"implications", std::to_string(num_implied_)},
                     {"num equalities split", std::to_string(num_splits_)},
                     {"disequality repairs", std::to_string(num_repairs_)},
                     {"disequality repairs that held", std::to_string(num_repaired_)},
                     {"potential repairs", std::to_string(graph_.num_repairs())},
                     {"nodes relaxed", std::to_string(graph_.num_relaxed())}};
    // The own counters stay in the list after a handover, followed by those of the general solver.
    if (la_) {
        for (auto &s : la_->statistics()) {
            out.push_back(std::move(s));
        }
    }
    return out;
}

// --- handing over

void DlSolverInterface::fall_back()
{
    la_ = std::make_unique<LaSolverInterface>(config_, term_manager);
    la_->set_interpolation_groups(groups_);
    if (logger_given_) {
        la_->set_logger(logger);
    }
    if (termination_test) {
        la_->set_termination_test(termination_test);
    }
    if (polarity_checker) {
        la_->set_polarity_checker(polarity_checker);
    }
    if (eq_listener) {
        la_->set_eq_listener(eq_listener);
    }
    // the literals implied so far keep their explanations here
    for (const Handed &h : handed_) {
        const Atom &a = atoms_[static_cast<std::size_t>(h.index)];
        if (a.implied && (a.reason[0] >= 0 || a.path_edges >= 0)) {
            Frozen f{h.lit, {}, h.level};
            implied_reasons(a, f.reasons);
            frozen_.push_back(std::move(f));
        }
    }
    // the split lemmas handed out so far keep their handles
    la_lemma_base_ = static_cast<std::int32_t>(lemma_atoms_.size());
    for (const auto &[atom, var] : tells_) {
        if (var < 0) {
            la_->tell_atom(atom);
        } else {
            la_->tell_engine_atom(atom, var);
        }
    }
    bool replayed = true;
    std::size_t j = 0;
    // Levels are opened between the same assumptions as before: with marks 2 and 5 and 7
    // assumptions, 0 to 1 are replayed, then a level, 2 to 4, a level, and 5 to 6.
    for (std::size_t mark : level_marks_) {
        for (; j < mark; ++j) {
            // replay stands first in the condition so that it runs even after a failure; the other
            // order would skip the remaining assumptions.
            replayed = replay(j) && replayed;
        }
        la_->new_level();
    }
    for (; j < assumed_.size(); ++j) {
        replayed = replay(j) && replayed;
    }
    // a conflict stands until the search backtracks: the one found here, or
    // else the one the general solver met in the replay
    if (in_conflict_) {
        kept_conflict_ = true;
    } else if (!replayed) {
        la_->get_conflict(conflict_);
        if (proofs_) {
            kept_la_proof_.reset(la_->conflict_proof());
        }
        kept_conflict_ = true;
    }
    // Implications not yet handed out are dropped, as next_implied now asks the general solver,
    // which finds its own.
    implied_queue_.clear();
    implied_head_ = 0;
}

// Passes assumption j on in the form it came in: the cloned equality if there is one, otherwise
// the literal. False means that the general solver refused it.
bool DlSolverInterface::replay(std::size_t j)
{
    if (assumed_eq_[j]) {
        return la_->assume_equality(*assumed_eq_[j]);
    }
    return la_->assume_literal(assumed_[j]);
}

} // namespace qsol
