// The e-graph: nodes and classes, congruence closure with a signature table,
// disequalities, numeral and Boolean clashes, implied atoms, the undo stack
// with levels and re-added terms, and explanations and proofs read off the
// proof forest.
#include "smt/theory/euf/EGraph.h"

#include <algorithm>
#include <sstream>

namespace qsol::euf {

// Leaves a graph holding just the nodes of true and false. Their undo entries lie below every
// level mark, since new_level can only run later, so backtrack never removes these two nodes or
// the disequality between them.
Solver::Solver(TermManager &tm) : tm_(tm)
{
    // The table size has to stay a power of two: the probing code masks a hash with size - 1, and
    // grow_signatures keeps this by doubling.
    sigs_.resize(64);
    true_node_ = add_node(tm_.make_true());
    false_node_ = add_node(tm_.make_false());
    // true and false are different values: a disequality that needs no literal
    nodes_[true_node_].diseqs.push_back({true_node_, false_node_, 0});
    nodes_[false_node_].diseqs.push_back({true_node_, false_node_, 0});
}

Solver::~Solver() = default;

std::uint32_t Solver::node_of(Term *t) const
{
    // The index is found even for a term that has left the graph, since node records outlive their
    // removal. Use has_term to ask whether the term is in the graph now.
    std::uint32_t id = t->get_id();
    return id < node_by_term_id_.size() ? node_by_term_id_[id] : NONE;
}

bool Solver::has_term(Term *t) const
{
    std::uint32_t n = node_of(t);
    return n != NONE && nodes_[n].in_graph;
}

// Adds a term with all its subterms, then closes under congruence. Adding a term already present
// does nothing.
void Solver::add_term(Term *t)
{
    if (has_term(t)) {
        return;
    }
    // arguments first, without recursion
    std::vector<std::pair<Term *, bool>> stack{{t, false}};
    while (!stack.empty()) {
        // The pair is copied, because the emplace_back below may move the stack's storage.
        auto [u, expanded] = stack.back();
        // A shared subterm can be pushed more than once: for f(a, a) both copies of a go on the
        // stack, the first popped adds the node and the second is dropped here.
        if (has_term(u)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (Term *a : *u) {
                if (!has_term(a)) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        // Second visit: everything pushed above u has been popped, so its arguments have nodes, as
        // add_node requires.
        stack.pop_back();
        add_node(u);
    }
    // Inserting an application may have found a congruent one and queued a merge; it is carried
    // out here.
    propagate();
}

// Returns the node of t, creating the record on first sight and reinserting it if it had been
// undone. The arguments must already have nodes, because their indices are copied. A term keeps
// its index for good, so indices held by atoms and by other nodes' argument lists stay valid
// across backtracking.
std::uint32_t Solver::add_node(Term *t)
{
    std::uint32_t n = node_of(t);
    if (n == NONE) {
        n = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        nodes_.back().term = t;
        // Everything is counted except constants of Boolean type.
        if (t->get_arity() != 0 || t->get_type() != tm_.get_bool_type()) {
            ++structured_nodes_;
        }
        nodes_.back().decl = static_cast<std::uint32_t>(t->get_decl()->id);
        // Arguments of all nodes share one flat array; a node's own are the arity entries starting
        // at this offset.
        nodes_.back().args = static_cast<std::uint32_t>(arg_nodes_.size());
        for (Term *a : *t) {
            arg_nodes_.push_back(node_of(a));
        }
        // roots_, marks_ and edge_marks_ are indexed by node and must grow together with nodes_.
        roots_.push_back(n);
        marks_.push_back(0);
        edge_marks_.push_back(0);
        std::uint32_t id = t->get_id();
        if (id >= node_by_term_id_.size()) {
            // Grows at least twofold, so that rising ids do not cause a resize each time: with 100
            // entries, id 150 gives max(151, 200) = 200.
            node_by_term_id_.resize(std::max<std::size_t>(id + 1, 2 * node_by_term_id_.size()), NONE);
        }
        node_by_term_id_[id] = n;
    }
    if (!nodes_[n].in_graph) {
        insert_node(n);
    }
    return n;
}

// Puts a node into the graph as a class of its own, for a new record as well as for one that
// backtrack brings back, hence the reset of ring, size and proof edge. It may queue a congruence
// but does not merge; the caller has to propagate.
void Solver::insert_node(std::uint32_t n)
{
    {
        Node &nd = nodes_[n];
        ++nodes_created_;
        nd.in_graph = true;
        roots_[n] = n;
        nd.next = n;
        nd.size = 1;
        nd.pf_parent = NONE;
        nd.pf_reason = 0;
        nd.numeral = tm_.term_is_number(nd.term->get_decl()) ? n : NONE;
    }
    // Recorded before the signature, so that undoing in reverse removes the signature first and
    // only then takes the node out of its arguments' use lists.
    undo_.push_back({Undo::AddNode, n, 0, 0, 0, 0, 0, 0, 0});
    Term *t = nodes_[n].term;
    if (t->get_arity() == 0) {
        return;
    }
    for (Term *a : *t) {
        // One entry per argument position, so f(a, a) enters a's class twice. Undoing AddNode pops
        // the same number.
        nodes_[root(node_of(a))].uses.push_back(n);
    }
    insert_signature(n);
}

// Hashes the symbol and the roots of the arguments, not the arguments themselves, so congruent
// applications get equal hashes. The value changes when an argument's class gets another root,
// which is why merge inserts the users of the moved class again.
std::uint32_t Solver::signature_hash(std::uint32_t n) const
{
    const Node &nd = nodes_[n];
    std::uint64_t h = (0x9e3779b97f4a7c15ULL ^ nd.decl) * 0xff51afd7ed558ccdULL;
    const std::uint32_t *arg = arg_nodes_.data() + nd.args;
    for (unsigned i = 0, k = nd.term->get_arity(); i < k; ++i) {
        h = (h ^ roots_[arg[i]]) * 0xff51afd7ed558ccdULL;
    }
    // The table uses the low bits of the hash, so the high half is folded into them.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool Solver::congruent(std::uint32_t m, std::uint32_t n) const
{
    const Node &a = nodes_[m], &b = nodes_[n];
    const unsigned k = a.term->get_arity();
    // Equal arity is checked before the loop, which reads k arguments from both nodes.
    if (a.decl != b.decl || k != b.term->get_arity()) {
        return false;
    }
    const std::uint32_t *x = arg_nodes_.data() + a.args, *y = arg_nodes_.data() + b.args;
    for (unsigned i = 0; i < k; ++i) {
        if (roots_[x[i]] != roots_[y[i]]) {
            return false;
        }
    }
    return true;
}

// The table keeps the entry of an application after its arguments' classes
// were merged into others: such an entry no longer matches any current
// signature (a class that stopped being a root appears in none), and it
// matches again once backtracking has split the classes, until the undo
// record of its insertion removes it.
std::size_t Solver::find_signature(std::uint32_t n, std::uint32_t h) const
{
    // Linear probing that returns either the slot of an entry congruent to n or the empty slot
    // where n belongs. It ends because insert_signature keeps at least half of the slots free.
    // With 64 slots, hash 70 starts at slot 6, and slot 63 is followed by slot 0.
    const std::size_t mask = sigs_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const SigSlot &s = sigs_[i];
        if (s.node == NONE || (s.hash == h && congruent(s.node, n))) {
            return i;
        }
    }
}

// Entries move by their stored hash, which is not computed anew: a stale entry has to stay
// findable under the hash it was inserted with, since undo looks for that one once the roots are
// back.
void Solver::grow_signatures()
{
    std::vector<SigSlot> old(sigs_.size() * 2);
    old.swap(sigs_);
    const std::size_t mask = sigs_.size() - 1;
    for (const SigSlot &s : old) {
        if (s.node != NONE) {
            std::size_t i = s.hash & mask;
            while (sigs_[i].node != NONE) {
                i = (i + 1) & mask;
            }
            sigs_[i] = s;
        }
    }
}

void Solver::erase_signature_slot(std::size_t i)
{
    // backward-shift deletion keeps every probe sequence unbroken
    const std::size_t mask = sigs_.size() - 1;
    for (std::size_t j = (i + 1) & mask; sigs_[j].node != NONE; j = (j + 1) & mask) {
        std::size_t home = sigs_[j].hash & mask;
        // The entry at j may fill the hole at i only if its home slot does not lie after the hole.
        // With i = 5 and j = 7, home 4 gives 3 >= 2 and the entry moves; home 6 gives 1 < 2 and it
        // stays, as slot 5 would put it ahead of where its probe starts.
        if (((j - home) & mask) >= ((j - i) & mask)) {
            sigs_[i] = sigs_[j];
            i = j;
        }
    }
    sigs_[i] = SigSlot{};
    --sig_count_;
}

// Looks the application up under its current signature. If a congruent entry exists, that one
// keeps standing for both and n gets none; a merge is queued unless the two are already in one
// class, which includes finding n itself.
void Solver::insert_signature(std::uint32_t n)
{
    std::uint32_t h = signature_hash(n);
    std::size_t i = find_signature(n, h);
    if (sigs_[i].node != NONE) {
        if (root(sigs_[i].node) != root(n)) {
            pending_.push_back({n, sigs_[i].node, CONGRUENCE});
        }
        return;
    }
    sigs_[i] = {n, h};
    undo_.push_back({Undo::Signature, n, 0, 0, 0, 0, 0, 0, 0});
    // Grows once more than half is in use: 32 entries fit in 64 slots, the 33rd doubles them. Undo
    // removes entries but does not shrink the table.
    if (++sig_count_ * 2 > sigs_.size()) {
        grow_signatures();
    }
}

// Registers an atom to be watched and reports it at once if the graph already decides it. An
// equality is watched through its two sides and gets no node of its own; any other atom is a node
// compared with true and false.
void Solver::add_atom(Term *atom)
{
    if (std::uint32_t known = atom_index(atom); known != NONE) {
        Atom &a = atoms_[known];
        // A retracted atom keeps its record and index and is put back under them. One that is
        // still active needs nothing.
        if (a.retracted) {
            a.retracted = false;
            // its terms may have left the graph with a level
            if (a.boolean) {
                add_term(atom);
            } else {
                add_term(atom->get_arg(0));
                add_term(atom->get_arg(1));
            }
            insert_atom(known);
            propagate();
        }
        return;
    }
    Atom a;
    a.atom = atom;
    if (tm_.is_equal_decl(atom->get_decl())) {
        add_term(atom->get_arg(0));
        add_term(atom->get_arg(1));
        a.x = node_of(atom->get_arg(0));
        a.y = node_of(atom->get_arg(1));
    } else {
        add_term(atom);
        a.x = node_of(atom);
        a.y = true_node_;
        a.boolean = true;
        // Lets check_bool_node pass over the members of a class that are not atoms without a
        // look-up.
        nodes_[a.x].bool_atom = true;
    }
    std::uint32_t i = static_cast<std::uint32_t>(atoms_.size());
    atoms_.push_back(a);
    std::uint32_t id = atom->get_id();
    if (id >= atom_by_term_id_.size()) {
        atom_by_term_id_.resize(std::max<std::size_t>(id + 1, 2 * atom_by_term_id_.size()), NONE);
    }
    atom_by_term_id_[id] = i;
    insert_atom(i);
    propagate();
}

// Enters the atom in the graph's lists under its own undo record, for new and returning atoms
// alike.
void Solver::insert_atom(std::uint32_t i)
{
    undo_.push_back({Undo::AddAtom, i, 0, 0, 0, 0, 0, 0, 0});
    Atom &a = atoms_[i];
    if (!a.boolean) {
        // Each side's class lists the atom together with the opposite side, so propagate_diseq can
        // test that side without loading the atom. The order matters: undo pops y's entry before
        // x's, which counts when both sides share a class.
        nodes_[root(a.x)].atoms.push_back({i, a.y});
        nodes_[root(a.y)].atoms.push_back({i, a.x});
        if (!a.known) {
            count_unknown(a, 1);
        }
    }
    // The atom may be decided already, as when its sides were merged before it was added.
    check_atom(i);
}

void Solver::remove_atom(Term *atom)
{
    if (std::uint32_t i = atom_index(atom); i != NONE) {
        // Only a flag is set. The list entries and the undo record stay, and the code that implies
        // or hands out atoms skips retracted ones.
        atoms_[i].retracted = true;
    }
}

std::uint32_t Solver::atom_of(Lit l) const
{
    return atom_index(lit_atom(l));
}

// Takes a literal from outside. A literal whose atom was never added is accepted without effect;
// false means that a conflict is present, either from before or from this literal.
bool Solver::assert_literal(Lit l)
{
    if (conflict_.active) {
        return false;
    }
    std::uint32_t i = atom_of(l);
    if (i == NONE) {
        return true;
    }
    return assert_atom(i, l);
}

bool Solver::assert_atom(std::uint32_t i, Lit l)
{
    if (conflict_.active) {
        return false;
    }
    bool neg = lit_negated(l);
    // An atom that was implied earlier is known already and must not get a second Known record, or
    // undoing would count it as unknown twice. Marking it before any merge also stops the graph
    // from implying the literal it is being told.
    if (!atoms_[i].known) {
        atoms_[i].known = true;
        // In 32-bit unsigned arithmetic adding UINT32_MAX takes one away: 5 + 4294967295 wraps to
        // 4.
        count_unknown(atoms_[i], UINT32_MAX);
        undo_.push_back({Undo::Known, i, 0, 0, 0, 0, 0, 0, 0});
    }
    const Atom &a = atoms_[i];
    if (logger_ && logger_->verbosity >= 4) {
        logger_->set_section("EUF_SOLVER").set_level(4) << "EUF_SOLVER - asserting ";
        logger_->write_term(tm_, a.atom) << (neg ? " (false)" : " (true)");
        logger_->endl();
    }
    if (a.boolean) {
        const std::uint32_t target = neg ? false_node_ : true_node_;
        // A Boolean atom that nothing else refers to (a constant used only
        // for its truth value) joins true's or false's class directly.
        if (pending_.empty() && !root_selector_ && is_lone(a.x)) {
            merge_lone(a.x, target, l);
            return true;
        }
        pending_.push_back({a.x, target, l});
    } else if (!neg) {
        pending_.push_back({a.x, a.y, l});
    } else {
        std::uint32_t rx = root(a.x), ry = root(a.y);
        // The sides are equal already, so the disequality is not stored; the conflict keeps its
        // literal and the two nodes for the explanation.
        if (rx == ry) {
            set_conflict(a.x, a.y, l);
            return false;
        }
        // Stored with both classes, which lets every later test between two classes scan the
        // shorter list alone.
        nodes_[rx].diseqs.push_back({a.x, a.y, l});
        nodes_[ry].diseqs.push_back({a.x, a.y, l});
        undo_.push_back({Undo::Diseq, rx, ry, 0, 0, 0, 0, 0, 0});
        // A disequality merges nothing. All it can do is make watched equalities false, so the
        // merge loop is not needed.
        propagate_diseq({a.x, a.y, l});
        return true;
    }
    return propagate();
}

// Works off the queued merges until none is left or a conflict appears, then reports the
// equalities found by congruence. Returns false exactly when a conflict is active.
bool Solver::propagate()
{
    // The loop goes by index and copies the entry, because merge can append to pending_ through
    // insert_signature and move its storage. Merges queued that way are reached by this same loop.
    for (std::size_t i = 0; i < pending_.size() && !conflict_.active; ++i) {
        Pending p = pending_[i];
        merge(p.a, p.b, p.reason);
    }
    // After a conflict the remaining merges are dropped. The queue is emptied before reporting, so
    // a nested propagation starts with its own.
    pending_.clear();
    if (!derived_.empty()) {
        report_derived();
    }
    return !conflict_.active;
}

EqPropagator::~EqPropagator() = default;

void Solver::report_derived()
{
    // the receiver may add terms, which propagates again: take the list first
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    pairs.swap(derived_);
    if (!conflict_.active && propagator_) {
        // The root of false is taken once, ahead of the calls to the receiver.
        const std::uint32_t rf = root(false_node_);
        for (auto [a, b] : pairs) {
            // a Boolean application equal to false says nothing another theory uses
            if (a == rf || b == rf || root(a) != root(b)) {
                continue;
            }
            // The size of the undo stack tells the receiver at which point of the history the
            // equality held.
            propagator_->on_equality(nodes_[a].term, nodes_[b].term, static_cast<std::uint32_t>(undo_.size()));
        }
    }
    // the list's room serves the next propagation (unless a nested one
    // left a list of its own)
    if (derived_.empty()) {
        pairs.clear();
        derived_.swap(pairs);
    }
}

// Turns around the parent edges from n up to the root of its proof tree, making n the root. A
// reason is stored at the child end of its edge, so it moves to the other end: with n -> p -> q,
// reason r1 at n and r2 at p, the result is q -> p -> n, with r2 at q and r1 at p.
void Solver::reroot(std::uint32_t n)
{
    std::uint32_t prev = NONE;
    Lit prev_reason = 0;
    for (std::uint32_t cur = n; cur != NONE;) {
        std::uint32_t next = nodes_[cur].pf_parent;
        Lit r = nodes_[cur].pf_reason;
        nodes_[cur].pf_parent = prev;
        nodes_[cur].pf_reason = prev_reason;
        prev = cur;
        prev_reason = r;
        cur = next;
    }
}

void Solver::merge_lone(std::uint32_t n, std::uint32_t b, Lit reason)
{
    // As merge(n, b, reason) runs for a lone n: no clash (n has no
    // disequality and no numeral, and it is neither true's nor false's
    // class), n's class of one never outweighs b's, its proof-forest edge
    // goes to b, and the only Boolean atom the walk over the moved class
    // meets is n's own, which is known.
    const std::uint32_t rb = root(b);
    ++merges_;
    log_merge(n, b, reason);
    Node &nn = nodes_[n];
    Node &nb = nodes_[rb];
    nn.pf_parent = b;
    nn.pf_reason = reason;
    // The record has the same form as the one merge writes, so a single undo case serves both.
    undo_.push_back({Undo::Merge, n, rb, n, b, static_cast<std::uint32_t>(nb.uses.size()),
                     static_cast<std::uint32_t>(nb.atoms.size()), static_cast<std::uint32_t>(nb.diseqs.size()),
                     nb.numeral});
    roots_[n] = rb;
    std::swap(nn.next, nb.next);
    nb.size += 1;
}

// Joins the classes of a and b. The class side works on the roots ra and rb, while the proof edge
// links a and b themselves, the nodes the reason speaks of; each exchange of the roots must
// therefore exchange a and b too. From the size test on, ra is the class that moves and rb the one
// that stays.
void Solver::merge(std::uint32_t a, std::uint32_t b, Lit reason)
{
    std::uint32_t ra = root(a), rb = root(b);
    // An equality that already holds gets no edge. An extra one would close a cycle in the proof
    // forest, where paths have to be unique.
    if (ra == rb) {
        return;
    }
    ++merges_;
    if (reason == CONGRUENCE) {
        if (propagator_) {
            derived_.emplace_back(a, b);
        }
    }
    log_merge(a, b, reason);
    // a clash found here is reported once the merge is done, so that its
    // explanation can walk the new edge
    Conflict clash;
    {
        const auto &da = nodes_[ra].diseqs;
        const auto &db = nodes_[rb].diseqs;
        // These roots are those before the merge; afterwards both sides would have one root and
        // the test could not tell the classes apart.
        for (const Diseq &d : da.size() <= db.size() ? da : db) {
            std::uint32_t rx = root(d.x), ry = root(d.y);
            if ((rx == ra && ry == rb) || (rx == rb && ry == ra)) {
                clash = {true, d.x, d.y, d.lit};
                break;
            }
        }
        std::uint32_t na = nodes_[ra].numeral, nb = nodes_[rb].numeral;
        // Each class names at most one numeral, so two classes that both have one stand for
        // different values. No literal takes part, hence 0.
        if (!clash.active && na != NONE && nb != NONE) {
            clash = {true, na, nb, 0};
        }
    }
    std::uint32_t rt = root(true_node_), rf = root(false_node_);
    // Noted before the roots change, to decide below whether a class gains a truth value through
    // this merge.
    bool bool_a = ra == rt || ra == rf, bool_b = rb == rt || rb == rf;
    // The smaller class moves, so without a root selector a node's class at least doubles whenever
    // the node is relabelled, which bounds the relabelling.
    if (nodes_[ra].size > nodes_[rb].size) {
        std::swap(ra, rb);
        std::swap(a, b);
    }
    if (root_selector_) {
        select_root(ra, rb, a, b);
    }
    // Must come before the new edge is set: a has room for one parent only, and the edge it held
    // would be lost.
    reroot(a);
    nodes_[a].pf_parent = b;
    nodes_[a].pf_reason = reason;
    {
        Node &nb = nodes_[rb];
        // The list lengths are taken before anything is appended; undo cuts the lists back to
        // them.
        undo_.push_back({Undo::Merge, ra, rb, a, b, static_cast<std::uint32_t>(nb.uses.size()),
                         static_cast<std::uint32_t>(nb.atoms.size()), static_cast<std::uint32_t>(nb.diseqs.size()),
                         nb.numeral});
    }
    std::uint32_t n = ra;
    // Runs while the ring of ra still holds only the moved class.
    do {
        roots_[n] = rb;
        n = nodes_[n].next;
    } while (n != ra);
    // Exchanging one successor from each ring joins the two: ra -> u -> ra and rb -> v -> rb
    // become ra -> v -> rb -> u -> ra. The same exchange done again separates them, which is how
    // undo splits the class.
    std::swap(nodes_[ra].next, nodes_[rb].next);
    nodes_[rb].size += nodes_[ra].size;
    nodes_[rb].unknown += nodes_[ra].unknown;
    if (nodes_[rb].numeral == NONE) {
        nodes_[rb].numeral = nodes_[ra].numeral;
    }
    // The moved class's lists join the winner's (the lists of two nodes are
    // distinct vectors; nothing below changes a list).
    Node &na = nodes_[ra];
    Node &nw = nodes_[rb];
    // Entries are copied and the moved class keeps its own lists unchanged. Undo thus only has to
    // shorten the winner's lists for both classes to be as before.
    nw.uses.insert(nw.uses.end(), na.uses.begin(), na.uses.end());
    nw.diseqs.insert(nw.diseqs.end(), na.diseqs.begin(), na.diseqs.end());
    nw.atoms.insert(nw.atoms.end(), na.atoms.begin(), na.atoms.end());
    // applications over the moved class get their new signatures
    for (std::uint32_t u : na.uses) {
        insert_signature(u);
    }
    // a moved watched equality is implied true when its sides now share a
    // class, false when a disequality separates them
    for (const AtomRef &at : na.atoms) {
        const Atom &w = atoms_[at.atom];
        if (w.known || w.retracted) {
            continue;
        }
        const std::uint32_t sx = root(w.x), sy = root(w.y);
        if (sx == sy) {
            imply(at.atom, false, w.x, w.y);
            continue;
        }
        const auto &dx = nodes_[sx].diseqs;
        const auto &dy = nodes_[sy].diseqs;
        for (const Diseq &d : dx.size() <= dy.size() ? dx : dy) {
            std::uint32_t rx = root(d.x), ry = root(d.y);
            if ((rx == sx && ry == sy) || (rx == sy && ry == sx)) {
                imply_separated(at.atom, d);
                break;
            }
        }
    }
    // If both classes held a truth value this is true meeting false, a clash, and there is nothing
    // to imply.
    if (bool_a != bool_b) {
        // The class of true or false met one that was neither: only the
        // Boolean atoms of the latter get a value. From rb the merged ring runs
        // over ra's old ring (rb's next up to ra), then over the rest of rb's
        // (ra's next up to rb); the walk keeps that order.
        if (ra != rt && ra != rf) {
            // With the merged ring rb -> u -> ra -> v -> rb, this walk checks u and ra and stops
            // at v. The other branch checks rb and then v.
            check_bool_nodes(nodes_[rb].next, nodes_[ra].next);
        } else {
            check_bool_node(rb);
            check_bool_nodes(nodes_[ra].next, rb);
        }
    }
    if (clash.active) {
        set_conflict(clash.x, clash.y, clash.lit);
    }
}

EqRootSelector::~EqRootSelector() = default;

// Lets the selector overrule the choice by size. The stamp carries the node index, so the selector
// can exchange the two records and the result is still recognised: whichever comes back as first
// stays the root.
void Solver::select_root(std::uint32_t &ra, std::uint32_t &rb, std::uint32_t &a, std::uint32_t &b)
{
    RootNode first{rb, false, nodes_[rb].size, nodes_[rb].term};
    RootNode second{ra, false, nodes_[ra].size, nodes_[ra].term};
    root_selector_->choose_root(first, second);
    if (first.stamp == ra) {
        std::swap(ra, rb);
        std::swap(a, b);
    }
}

void Solver::check_bool_node(std::uint32_t n)
{
    if (nodes_[n].bool_atom) {
        if (std::uint32_t i = atom_index(nodes_[n].term); i != NONE) {
            check_atom(i);
        }
    }
}

void Solver::check_bool_nodes(std::uint32_t first, std::uint32_t stop)
{
    for (std::uint32_t n = first; n != stop; n = nodes_[n].next) {
        check_bool_node(n);
    }
}

// Implies an undecided atom from the classes alone: an equality whose sides share a class is true,
// and a Boolean atom takes the value of the class of true or false it lies in.
void Solver::check_atom(std::uint32_t i)
{
    const Atom &a = atoms_[i];
    if (a.known || a.retracted) {
        return;
    }
    std::uint32_t r = root(a.x);
    if (!a.boolean) {
        if (r == root(a.y)) {
            imply(i, false, a.x, a.y);
        }
    } else if (r == root(true_node_)) {
        imply(i, false, a.x, true_node_);
    } else if (r == root(false_node_)) {
        imply(i, true, a.x, false_node_);
    }
}

// Marks the atom known, queues its literal and stores what an explanation needs. The path between
// x and y in the proof forest may change direction in later merges but not its edges, so
// explaining the literal later still gives reasons that held at this moment.
void Solver::imply(std::uint32_t i, bool negated, std::uint32_t x, std::uint32_t y)
{
    Atom &a = atoms_[i];
    a.known = true;
    count_unknown(a, UINT32_MAX);
    a.ex = x;
    a.ey = y;
    // Only an equality made false by a disequality has a second path and a literal. Those were set
    // by imply_separated just before and must survive; in the other cases values from an earlier
    // implication are cleared.
    if (!negated || a.boolean) {
        a.fx = a.fy = NONE;
        a.flit = 0;
    }
    undo_.push_back({Undo::Known, i, 0, 0, 0, 0, 0, 0, 0});
    implied_.emplace_back(make_lit(a.atom, negated), i);
}

void Solver::propagate_diseq(const Diseq &d)
{
    std::uint32_t rx = root(d.x), ry = root(d.y);
    // every watched equality between the two classes has an entry in both
    // lists: with no unknown atom in either there is nothing to imply
    if (rx == ry || nodes_[rx].unknown == 0 || nodes_[ry].unknown == 0) {
        return;
    }
    const bool walk_x = nodes_[rx].atoms.size() <= nodes_[ry].atoms.size();
    const std::vector<AtomRef> &list = walk_x ? nodes_[rx].atoms : nodes_[ry].atoms;
    // Every atom of the list has one side in the class walked (rx's or ry's):
    // it joins the two classes exactly when its other side lies in the other
    // one, and the atom record is read only then (implying touches neither
    // the lists nor the roots: plain pointers).
    const std::uint32_t target = walk_x ? ry : rx;
    const std::uint32_t *const roots = roots_.data();
    for (const AtomRef *ref = list.data(), *const end = ref + list.size(); ref != end; ++ref) {
        if (roots[ref->other] != target) {
            continue;
        }
        const Atom &a = atoms_[ref->atom];
        if (!a.known && !a.retracted) {
            imply_separated(ref->atom, d);
        }
    }
}

// Finds which side of the atom belongs to which side of the disequality and stores two paths. For
// the atom x = y and the disequality u != v, with x in u's class, they are x to u and y to v; if x
// is in v's class they are x to v and y to u.
void Solver::imply_separated(std::uint32_t i, const Diseq &d)
{
    Atom &a = atoms_[i];
    a.fx = a.y;
    a.flit = d.lit;
    if (root(a.x) == root(d.x)) {
        a.fy = d.y;
        imply(i, true, a.x, d.x);
    } else {
        a.fy = d.x;
        imply(i, true, a.x, d.y);
    }
}

// Records two nodes that now share a class but must differ. The literal is that of the violated
// disequality, or 0 when the values themselves clash, as two numerals or true and false do.
void Solver::set_conflict(std::uint32_t x, std::uint32_t y, Lit lit)
{
    conflict_ = {true, x, y, lit};
    if (logger_ && logger_->verbosity >= 4) {
        logger_->set_section("EUF_SOLVER").set_level(4) << "EUF_SOLVER - conflict between ";
        logger_->write_term(tm_, nodes_[x].term) << " and ";
        logger_->write_term(tm_, nodes_[y].term);
        logger_->endl();
    }
}

void Solver::write_merge(std::uint32_t a, std::uint32_t b, Lit reason)
{
    LogStream &log = logger_->set_section("EUF_SOLVER").set_level(4);
    // Tested first, so that no terms are written for a message the log would not take.
    if (!log.admitted()) {
        return;
    }
    log << "EUF_SOLVER - merging ";
    log.write_term(tm_, nodes_[a].term) << " and ";
    log.write_term(tm_, nodes_[b].term) << (reason == CONGRUENCE ? " by congruence" : "");
    log.endl();
}

Lit Solver::next_implied()
{
    std::uint32_t tag = NONE;
    return next_implied(tag);
}

// Hands out implied literals in the order they were found. Atoms retracted in the meantime are
// passed over; once the queue is used up it is reset, and 0 is returned with the tag NONE.
Lit Solver::next_implied(std::uint32_t &tag)
{
    while (implied_head_ < implied_.size()) {
        const auto [l, i] = implied_[implied_head_++];
        if (!atoms_[i].retracted) {
            tag = atoms_[i].tag;
            return l;
        }
    }
    implied_.clear();
    implied_head_ = 0;
    tag = NONE;
    return 0;
}

// --- levels and undo

void Solver::new_level() { level_marks_.push_back(undo_.size()); }

// Returns to the state with the given number of levels open: with three levels, backtrack(1)
// undoes the second and third. A level that is not open leaves everything as it is.
void Solver::backtrack(unsigned level)
{
    if (level >= level_marks_.size()) {
        return;
    }
    std::size_t target = level_marks_[level];
    readd_nodes_.clear();
    readd_atoms_.clear();
    while (undo_.size() > target) {
        // Copied before the pop, since undo takes a reference.
        UndoEntry e = undo_.back();
        undo_.pop_back();
        undo(e);
    }
    level_marks_.resize(level);
    // Whatever was still queued may rest on facts just undone, so all queues and the conflict are
    // discarded.
    pending_.clear();
    derived_.clear();
    implied_.clear();
    implied_head_ = 0;
    conflict_ = Conflict{};
    // terms and atoms told above this level stay in the graph
    std::vector<std::uint32_t> nodes(readd_nodes_.rbegin(), readd_nodes_.rend());
    std::vector<std::uint32_t> atoms(readd_atoms_.rbegin(), readd_atoms_.rend());
    atoms_retold_ += nodes.size() + atoms.size();
    for (std::uint32_t n : nodes) {
        // Each one gets a new undo record, which now belongs to the level returned to.
        insert_node(n);
    }
    for (std::uint32_t a : atoms) {
        insert_atom(a);
    }
    // Terms put back may be congruent under the classes that remain.
    propagate();
}

// Reverts one entry. Each case relies on roots and lists being just as they were when the entry
// was written, so entries may only be undone strictly from the top of the stack.
void Solver::undo(const UndoEntry &e)
{
    switch (e.kind) {
    case Undo::Merge: {
        ++merges_undone_;
        std::uint32_t ra = e.a, rb = e.b;
        Node &nb = nodes_[rb];
        nb.uses.resize(e.uses);
        nb.atoms.resize(e.atoms);
        nb.diseqs.resize(e.diseqs);
        nb.numeral = e.numeral;
        // The rings must be separated before the loop below, which would otherwise give the
        // winner's members the root ra as well.
        std::swap(nodes_[ra].next, nodes_[rb].next);
        nodes_[rb].size -= nodes_[ra].size;
        nodes_[rb].unknown -= nodes_[ra].unknown;
        std::uint32_t n = ra;
        do {
            roots_[n] = ra;
            n = nodes_[n].next;
        } while (n != ra);
        remove_edge(e.c, e.d);
        break;
    }
    case Undo::Signature: {
        // The roots are back to those of the insertion, so the entry lies on
        // the probe sequence of its signature. The application may have a
        // second entry there (made under a later signature, still stale):
        // the hash tells them apart, and two entries of equal hash serve the
        // same look-ups, so either may go.
        const std::uint32_t h = signature_hash(e.a);
        const std::size_t mask = sigs_.size() - 1;
        for (std::size_t i = h & mask; sigs_[i].node != NONE; i = (i + 1) & mask) {
            if (sigs_[i].node == e.a && sigs_[i].hash == h) {
                erase_signature_slot(i);
                break;
            }
        }
        break;
    }
    case Undo::AddNode: {
        Term *t = nodes_[e.a].term;
        // Arguments are taken in reverse of insert_node. Later additions to these lists are
        // already undone, so the last entry is the one this node made.
        for (unsigned i = t->get_arity(); i-- > 0;) {
            nodes_[root(node_of(t->get_arg(i)))].uses.pop_back();
        }
        // The record itself stays, and add_node reuses it if the term is told again.
        nodes_[e.a].in_graph = false;
        ++nodes_deleted_;
        if (readd_) {
            readd_nodes_.push_back(e.a);
        }
        break;
    }
    case Undo::AddAtom: {
        const Atom &a = atoms_[e.a];
        if (!a.boolean) {
            if (!a.known) {
                count_unknown(a, UINT32_MAX);
            }
            nodes_[root(a.y)].atoms.pop_back();
            nodes_[root(a.x)].atoms.pop_back();
        }
        if (readd_) {
            readd_atoms_.push_back(e.a);
        } else {
            // Without re-adding, the atom counts as retracted, which makes a later add_atom put it
            // back.
            atoms_[e.a].retracted = true;
        }
        break;
    }
    case Undo::Diseq:
        nodes_[e.b].diseqs.pop_back();
        nodes_[e.a].diseqs.pop_back();
        break;
    case Undo::Known:
        atoms_[e.a].known = false;
        count_unknown(atoms_[e.a], 1);
        break;
    }
}

// Cuts the edge that merge drew from a to b. A later reroot may have turned it around, and undoing
// that later merge does not turn it back, so the edge may be stored at either end.
void Solver::remove_edge(std::uint32_t a, std::uint32_t b)
{
    if (nodes_[a].pf_parent == b) {
        nodes_[a].pf_parent = NONE;
        nodes_[a].pf_reason = 0;
    } else {
        nodes_[b].pf_parent = NONE;
        nodes_[b].pf_reason = 0;
    }
}

// --- queries, explanations and proofs

bool Solver::are_equal(Term *a, Term *b)
{
    if (a == b) {
        return true;
    }
    // Terms outside the graph are equal only to themselves.
    return has_term(a) && has_term(b) && root(node_of(a)) == root(node_of(b));
}

Term *Solver::find(Term *t)
{
    return has_term(t) ? nodes_[root(node_of(t))].term : t;
}

// Lists the class beginning with t itself. For a term outside the graph the result is t alone,
// whereas get_class_terms returns nothing then and begins with the root.
void Solver::class_members(Term *t, std::vector<Term *> &out)
{
    out.clear();
    if (!has_term(t)) {
        out.push_back(t);
        return;
    }
    std::uint32_t r = node_of(t);
    std::uint32_t n = r;
    do {
        out.push_back(nodes_[n].term);
        n = nodes_[n].next;
    } while (n != r);
}

void Solver::get_class_terms(Term *t, std::vector<Term *> &out) const
{
    out.clear();
    if (!has_term(t)) {
        return;
    }
    std::uint32_t r = roots_[node_of(t)];
    std::uint32_t n = r;
    do {
        out.push_back(nodes_[n].term);
        n = nodes_[n].next;
    } while (n != r);
}

// True when the classes are known to differ: by their numerals, as true and false, or by a stored
// disequality. False does not mean that the terms are equal.
bool Solver::are_disequal(Term *a, Term *b) const
{
    if (!has_term(a) || !has_term(b)) {
        return false;
    }
    std::uint32_t ra = roots_[node_of(a)], rb = roots_[node_of(b)];
    if (ra == rb) {
        return false;
    }
    if (nodes_[ra].numeral != NONE && nodes_[rb].numeral != NONE) {
        return true;
    }
    std::uint32_t rt = roots_[true_node_], rf = roots_[false_node_];
    if ((ra == rt && rb == rf) || (ra == rf && rb == rt)) {
        return true;
    }
    const auto &da = nodes_[ra].diseqs, &db = nodes_[rb].diseqs;
    for (const Diseq &d : da.size() <= db.size() ? da : db) {
        std::uint32_t rx = roots_[d.x], ry = roots_[d.y];
        if ((rx == ra && ry == rb) || (rx == rb && ry == ra)) {
            return true;
        }
    }
    return false;
}

// Appends the atom of each asserted disequality between the two classes, without the equalities
// that tie a and b to its sides. The result is false if none was found, which also happens when
// the classes differ by value only.
bool Solver::explain_disequality(Term *a, Term *b, std::vector<Term *> &out) const
{
    if (!has_term(a) || !has_term(b)) {
        return false;
    }
    std::uint32_t ra = roots_[node_of(a)], rb = roots_[node_of(b)];
    std::size_t before = out.size();
    for (const Diseq &d : nodes_[ra].diseqs) {
        std::uint32_t rx = roots_[d.x], ry = roots_[d.y];
        if (d.lit != 0 && ((rx == ra && ry == rb) || (rx == rb && ry == ra))) {
            out.push_back(lit_atom(d.lit));
        }
    }
    return out.size() > before;
}

bool Solver::function_symbol_key(Term *t, std::uint32_t &key) const
{
    if (!has_term(t)) {
        return false;
    }
    key = nodes_[node_of(t)].decl;
    return true;
}

void Solver::terms(std::vector<Term *> &out) const
{
    out.clear();
    for (const Node &n : nodes_) {
        if (n.in_graph) {
            out.push_back(n.term);
        }
    }
}

void Solver::class_representatives(std::vector<Term *> &out) const
{
    out.clear();
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].in_graph && roots_[n] == n) {
            out.push_back(nodes_[n].term);
        }
    }
}

// Marks the way from a to its root, then climbs from b to the first marked node. With a -> p -> q
// and b -> q the answer is q. Both nodes must lie in one proof tree, or the second climb would run
// past its root. Raising the stamp makes all earlier marks void without clearing them.
std::uint32_t Solver::common_ancestor(std::uint32_t a, std::uint32_t b)
{
    ++stamp_;
    for (std::uint32_t n = a; n != NONE; n = nodes_[n].pf_parent) {
        marks_[n] = stamp_;
    }
    std::uint32_t n = b;
    while (marks_[n] != stamp_) {
        n = nodes_[n].pf_parent;
    }
    return n;
}

void Solver::record_chains(std::uint32_t x, std::uint32_t y, std::uint32_t l)
{
    // the nodes of the path in order, with reasons_[i] the reason of the
    // edge from path_[i] to path_[i + 1]
    path_.clear();
    reasons_.clear();
    for (std::uint32_t n = x; n != l; n = nodes_[n].pf_parent) {
        path_.push_back(n);
        reasons_.push_back(nodes_[n].pf_reason);
    }
    path_.push_back(l);
    std::size_t mid = path_.size();
    for (std::uint32_t n = y; n != l; n = nodes_[n].pf_parent) {
        path_.push_back(n);
        reasons_.push_back(nodes_[n].pf_reason);
    }
    // The second part was gathered from y upwards and is turned around to lead away from l. For x
    // -> l with reason r1, y -> z with r2 and z -> l with r3, the path becomes x, l, z, y and the
    // reasons r1, r3, r2. There is one reason fewer than nodes, hence mid - 1.
    std::reverse(path_.begin() + static_cast<std::ptrdiff_t>(mid), path_.end());
    std::reverse(reasons_.begin() + static_cast<std::ptrdiff_t>(mid - 1), reasons_.end());
    auto asserted_equality = [&](Lit r) {
        if (r == CONGRUENCE || r == 0 || lit_negated(r)) {
            return false;
        }
        std::uint32_t i = atom_of(r);
        return i != NONE && !atoms_[i].boolean;
    };
    // chains through applications (a table of a finite domain: t = e and
    // e = s) would bring in equalities between applications by the
    // thousand, which only widen the search
    auto constant = [&](std::uint32_t n) { return nodes_[n].term->get_arity() == 0; };
    // Written as i + 2 < size, because size - 2 would wrap around for a path of one node.
    for (std::size_t i = 0; i + 2 < path_.size(); ++i) {
        Lit r1 = reasons_[i], r2 = reasons_[i + 1];
        if (r1 != r2 && asserted_equality(r1) && asserted_equality(r2) && constant(path_[i]) &&
            constant(path_[i + 1]) && constant(path_[i + 2])) {
            // The two literals are put in order, so that a pair is stored the same way from
            // whichever end the path was read.
            used_chains_.push_back({std::min(r1, r2), std::max(r1, r2), nodes_[path_[i]].term,
                                    nodes_[path_[i + 2]].term});
        }
    }
}

// Collects the literals that make a and b equal, which must be in one class. A work list replaces
// recursion: a congruence edge contributes the pairs of its arguments, any other edge its literal.
// Literals are appended and can repeat, as different edges may carry the same one.
void Solver::explain_nodes(std::uint32_t a, std::uint32_t b, std::vector<Lit> &out, bool record, bool chains)
{
    ++edge_stamp_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> work{{a, b}};
    bool top = true;
    auto visit = [&](std::uint32_t n) {
        // An edge is identified by its child node and expanded once per call, which keeps
        // equalities shared by many arguments from being explained over and over.
        if (edge_marks_[n] == edge_stamp_) {
            return;
        }
        edge_marks_[n] = edge_stamp_;
        Lit r = nodes_[n].pf_reason;
        if (r == CONGRUENCE) {
            Term *p = nodes_[n].term, *q = nodes_[nodes_[n].pf_parent].term;
            if (record) {
                used_congruences_.emplace_back(p->get_id() <= q->get_id() ? p : q, p->get_id() <= q->get_id() ? q : p);
                // Set only if a congruence lies on the path between a and b themselves, not merely
                // beneath one of their arguments.
                top_congruence_ = top_congruence_ || top;
            }
            for (unsigned i = 0; i < p->get_arity(); ++i) {
                work.emplace_back(node_of(p->get_arg(i)), node_of(q->get_arg(i)));
            }
        } else if (r != 0) {
            out.push_back(r);
        }
    };
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        if (x == y) {
            continue;
        }
        std::uint32_t l = common_ancestor(x, y);
        if (chains) {
            record_chains(x, y, l);
        }
        for (std::uint32_t n = x; n != l; n = nodes_[n].pf_parent) {
            visit(n);
        }
        for (std::uint32_t n = y; n != l; n = nodes_[n].pf_parent) {
            visit(n);
        }
        top = false;
    }
}

// Appends to out without clearing or sorting it. Unless a and b are the same term, both must be in
// one class.
void Solver::explain_equal(Term *a, Term *b, std::vector<Lit> &out)
{
    if (a != b) {
        explain_nodes(node_of(a), node_of(b), out);
    }
}

// Gives the literals that cannot all hold, sorted and without repeats, or none if there is no
// conflict. The two nodes are in one class by now, even when the clash was seen during a merge,
// because merge reports it after adding its edge.
void Solver::get_conflict(std::vector<Lit> &out)
{
    out.clear();
    used_congruences_.clear();
    top_congruence_ = false;
    if (!conflict_.active) {
        return;
    }
    used_chains_.clear();
    explain_nodes(conflict_.x, conflict_.y, out, record_congruences_, record_chains_);
    if (conflict_.lit != 0) {
        out.push_back(conflict_.lit);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Gives the literals from which l follows. For x = y made false by u != v these are the reasons
// for x = u, those for y = v, and the disequality. The two searches mark edges separately, so a
// literal can come from both and is reduced to one below.
void Solver::explain_implied(Lit l, std::vector<Lit> &out)
{
    out.clear();
    used_chains_.clear();
    std::uint32_t i = atom_of(l);
    if (i != NONE) {
        const Atom &a = atoms_[i];
        explain_nodes(a.ex, a.ey, out, false, record_chains_);
        if (a.fx != NONE) {
            std::vector<Lit> more;
            explain_nodes(a.fx, a.fy, more, false, record_chains_);
            out.insert(out.end(), more.begin(), more.end());
            if (a.flit != 0) {
                out.push_back(a.flit);
            }
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Proves the edge from n to its parent, once per memo. The memo holds a reference of its own,
// which ProofMemo releases; when a stored proof is used again, another reference is taken for the
// new user.
EqProof *Solver::edge_proof(std::uint32_t n, std::unordered_map<std::uint32_t, EqProof *> &memo)
{
    auto hit = memo.find(n);
    if (hit != memo.end()) {
        hit->second->ref();
        return hit->second;
    }
    Lit r = nodes_[n].pf_reason;
    Term *p = nodes_[n].term, *q = nodes_[nodes_[n].pf_parent].term;
    EqProof *proof;
    if (r == CONGRUENCE) {
        auto *c = new EqCongr(p, q);
        for (unsigned i = 0; i < p->get_arity(); ++i) {
            std::uint32_t x = node_of(p->get_arg(i)), y = node_of(q->get_arg(i));
            // A null entry stands for an argument that is the same node on both sides and needs no
            // proof.
            c->push_back(x == y ? nullptr : prove_nodes(x, y, memo));
        }
        proof = c;
    } else {
        Term *atom = lit_atom(r);
        if (tm_.is_equal_decl(atom->get_decl())) {
            proof = new EqHyp(atom->get_arg(0), atom->get_arg(1), atom);
        } else {
            // An asserted Boolean atom is an edge to true or false, so the hypothesis equates the
            // atom with the value its sign gives.
            proof = new EqHyp(atom, lit_negated(r) ? tm_.make_false() : tm_.make_true(), atom);
        }
    }
    proof->ref();
    memo[n] = proof;
    return proof;
}

// Builds the chain of edge proofs from a to b, empty if they are the same node. It recurses
// through edge_proof into the arguments of congruences. Proofs from b's side run from child to
// parent, against the direction of the chain, so the sides of a step need not be in chain order.
EqProof *Solver::prove_nodes(std::uint32_t a, std::uint32_t b, std::unordered_map<std::uint32_t, EqProof *> &memo)
{
    auto *tr = new EqTrans(nodes_[a].term, nodes_[b].term);
    if (a == b) {
        return tr;
    }
    std::uint32_t l = common_ancestor(a, b);
    std::vector<std::uint32_t> left, right;
    for (std::uint32_t n = a; n != l; n = nodes_[n].pf_parent) {
        left.push_back(n);
    }
    for (std::uint32_t n = b; n != l; n = nodes_[n].pf_parent) {
        right.push_back(n);
    }
    for (std::uint32_t n : left) {
        tr->push_back(edge_proof(n, memo));
    }
    // These nodes were collected from b upwards; going backwards continues the chain from the
    // common ancestor down to b.
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        tr->push_back(edge_proof(*it, memo));
    }
    return tr;
}

namespace {
// Releases the memo's references when the proof is finished, on whichever path the function
// returns.
struct ProofMemo {
    std::unordered_map<std::uint32_t, EqProof *> map;
    ~ProofMemo()
    {
        for (auto &[n, p] : map) {
            p->release();
        }
    }
};
} // namespace

// The chain is empty for identical terms and also for a term outside the graph, so an empty result
// alone does not show that a and b are equal. Two terms of the graph must be in one class.
EqProof *Solver::prove_equal(Term *a, Term *b)
{
    ProofMemo memo;
    if (a == b || !has_term(a) || !has_term(b)) {
        return new EqTrans(a, b);
    }
    return prove_nodes(node_of(a), node_of(b), memo.map);
}

EqProof *Solver::conflict_proof()
{
    if (!conflict_.active) {
        return nullptr;
    }
    ProofMemo memo;
    EqProof *p = prove_nodes(conflict_.x, conflict_.y, memo.map);
    if (conflict_.lit != 0) {
        return new EqNeq(lit_atom(conflict_.lit), p, nullptr);
    }
    // Without a literal the clash is one of values. The entry set up in the constructor names the
    // node of true first, which tells this case from two numerals.
    if (conflict_.x == true_node_ || conflict_.x == false_node_) {
        return new EqNeq(tm_.make_false(), p, tm_.make_true());
    }
    return new EqNumericNeq(nodes_[conflict_.x].term, nodes_[conflict_.y].term, p);
}

// Proves an implied literal, or returns null for an atom that was never added. One that follows
// from a shared class is proved by the path itself; an equality made false is proved by
// contradiction with the disequality.
EqProof *Solver::implied_proof(Lit l)
{
    std::uint32_t i = atom_of(l);
    if (i == NONE) {
        return nullptr;
    }
    ProofMemo memo;
    const Atom &a = atoms_[i];
    EqProof *p = prove_nodes(a.ex, a.ey, memo.map);
    if (a.fx == NONE) {
        return p;
    }
    // the implied atom, taken as a hypothesis, contradicts the disequality:
    // its sides chain from one side of the disequality to the other
    Term *dx = nodes_[a.ey].term, *dy = nodes_[a.fy].term;
    auto *chain = new EqTrans(dx, dy);
    // p was built from the atom's first side to the disequality, so it stands in the chain against
    // the chain's direction.
    chain->push_back(p);
    chain->push_back(new EqHyp(a.atom->get_arg(0), a.atom->get_arg(1), a.atom));
    chain->push_back(prove_nodes(a.fx, a.fy, memo.map));
    // oriented from the disequality's first side: the steps go dx .. x, x = y, y .. dy
    return new EqNeq(lit_atom(a.flit), chain, nullptr);
}

// --- debugging aids

std::ostream &Solver::print_node(std::ostream &out, Term *t)
{
    if (!t || !has_term(t)) {
        return out;
    }
    std::uint32_t n = node_of(t);
    out << "(" << n << ")[" << root(n) << "](TERM: " << tm_.term_to_string(t) << ")";
    return out;
}

std::string Solver::node_to_string(Term *t)
{
    std::ostringstream s;
    print_node(s, t);
    return s.str();
}

// Returns null without a logger. If the level is not admitted the stream is still returned, only
// without the prefix.
LogStream *Solver::log(int level)
{
    if (!logger_) {
        return nullptr;
    }
    LogStream &l = logger_->set_section("EUF_SOLVER").set_level(level);
    if (l.admitted()) {
        l << "EUF_SOLVER - ";
    }
    return &l;
}

void Solver::dump(std::ostream &out)
{
    out << "BEGIN EUF DUMP\n"
        << "UNDO STACK\n";
    std::size_t next_mark = 0;
    unsigned level = 0;
    auto id = [&](std::uint32_t n) { return nodes_[n].term->get_id(); };
    for (std::size_t i = 0; i < undo_.size(); ++i) {
        // A loop, because levels opened with nothing recorded between them share one mark. Levels
        // opened after the last entry are written further below.
        while (next_mark < level_marks_.size() && level_marks_[next_mark] == i) {
            out << "--- " << level++ << " ---\n";
            ++next_mark;
        }
        const UndoEntry &e = undo_[i];
        switch (e.kind) {
        case Undo::AddNode:
            out << "TELL[" << id(e.a) << ":" << e.a << "]: " << term_repr_short(nodes_[e.a].term) << "\n";
            break;
        case Undo::Signature:
            out << "SIGNATURE: " << id(e.a) << "\n";
            break;
        case Undo::AddAtom:
            out << "ATOM: " << atoms_[e.a].atom->get_id() << "\n";
            break;
        case Undo::Known:
            out << "KNOWN: " << atoms_[e.a].atom->get_id() << "\n";
            break;
        case Undo::Merge:
            out << "MERGE: " << id(e.a) << "[" << e.a << "] " << id(e.b) << "[" << e.b << "]\n";
            break;
        case Undo::Diseq:
            out << "NEQ: " << id(e.a) << "[" << e.a << "] " << id(e.b) << "[" << e.b << "]\n";
            break;
        }
    }
    while (next_mark < level_marks_.size()) {
        out << "--- " << level++ << " ---\n";
        ++next_mark;
    }
    out << "\nCONGRUENCE CLASSES:\n";
    std::vector<Term *> reps;
    class_representatives(reps);
    // Classes and members are sorted by term id, so the listing does not depend on the order of
    // the rings.
    auto by_id = [](Term *x, Term *y) { return x->get_id() < y->get_id(); };
    std::sort(reps.begin(), reps.end(), by_id);
    for (Term *r : reps) {
        out << "--- " << r->get_id() << " ---\n";
        std::vector<Term *> members;
        class_members(r, members);
        std::sort(members.begin(), members.end(), by_id);
        for (Term *t : members) {
            out << t->get_id() << " ";
        }
        out << "\n------------\n";
    }
    out << "END EUF DUMP" << std::endl;
}

} // namespace qsol::euf
