#pragma once
// euf::Solver: the e-graph of equality reasoning. Terms become nodes; the
// classes of equal nodes are merged by asserted equalities and by
// congruence (two applications of one symbol to equal arguments), and kept
// apart by asserted disequalities, by distinct numerals and by the two
// Boolean constants. Every merge is an edge of a proof forest labelled with
// its reason (an asserted literal or a congruence), so any derived equality
// is explained by the literals on the path between its two sides.
//
// Changes are recorded on an undo stack cut into levels; backtracking
// undoes them in reverse order. Terms and watched atoms added above the
// level backtracked to are added again afterwards, so the graph never loses
// a term its owner told it.
//
// Theory literals are atom addresses with bit 0 set for a negated atom.
#include "smt/terms/TermManager.h"
#include "smt/theory/euf/EqProof.h"
#include "smt/utils/LogStream.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qsol::euf {

using Lit = std::uintptr_t;

inline Term *lit_atom(Lit l) { return reinterpret_cast<Term *>(l & ~Lit(1)); }
inline bool lit_negated(Lit l) { return (l & 1) != 0; }
inline Lit make_lit(Term *atom, bool negated) { return reinterpret_cast<Lit>(atom) | (negated ? 1 : 0); }

// A class representative as a root selector sees it when two classes merge.
struct RootNode {
    std::uint32_t stamp;     // unique, increasing in the order nodes were made
    bool internal;           // a node of the graph's own, without a user term
    std::uint32_t class_size;
    Term *term;
};

// Chooses which of two merging representatives represents the merged class.
class EqRootSelector {
public:
    virtual ~EqRootSelector();
    // On return first is the new representative, second the one merged into it.
    virtual void choose_root(RootNode &first, RootNode &second) = 0;
};

// Receives the equalities between terms that the graph derives by
// congruence (never the asserted ones). The stamp is the height of the undo
// stack once the equality holds.
class EqPropagator {
public:
    virtual ~EqPropagator();
    virtual bool on_equality(Term *a, Term *b, std::uint32_t stamp) = 0;
};

class Solver {
public:
    explicit Solver(TermManager &tm);
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;
    ~Solver();

    void set_logger(LogStream *logger) { logger_ = logger; }
    void set_proofs_enabled(bool on) { proofs_ = on; }
    // Records the congruences that conflict explanations use (see
    // used_congruences).
    void set_record_congruences(bool on) { record_congruences_ = on; }
    // Records the chains of two asserted equalities between constants that
    // conflict explanations and explanations of implied literals walk (see
    // used_chains).
    void set_record_chains(bool on) { record_chains_ = on; }
    TermManager &term_manager() { return tm_; }
    // Steers the choice of representatives at every merge (not owned); null
    // restores the graph's own rule.
    void set_root_selector(EqRootSelector *selector) { root_selector_ = selector; }
    // Where derived equalities go (not owned); null reports none.
    void set_propagator(EqPropagator *p) { propagator_ = p; }
    EqPropagator *propagator() const { return propagator_; }

    // Adds a term and its arguments (once).
    void add_term(Term *t);
    bool has_term(Term *t) const;
    // Watches an equality atom or a Boolean application: it is implied as
    // soon as the graph decides it. Adds its terms.
    void add_atom(Term *atom);
    void remove_atom(Term *atom);
    bool is_atom(Term *atom) const { return atom_index(atom) != NONE; }
    static constexpr std::uint32_t NONE = UINT32_MAX; // no index
    // The index of a watched atom (NONE for a term that is none): it
    // names the atom for the graph's whole life, retracted or not.
    std::uint32_t index_of_atom(Term *atom) const { return atom_index(atom); }
    // A number the caller keeps with watched atom i, handed back with its
    // implications (NONE until set).
    void set_atom_tag(std::uint32_t i, std::uint32_t tag) { atoms_[i].tag = tag; }

    // Asserts a literal over a watched atom; false when the graph became
    // inconsistent (then get_conflict works until the next backtrack).
    bool assert_literal(Lit l);
    // The same for a literal over watched atom i (index_of_atom of its
    // atom), without the look-up.
    bool assert_atom(std::uint32_t i, Lit l);
    bool is_equality_atom_at(std::uint32_t i) const { return !atoms_[i].boolean; }
    // Whether a watched atom is an equality (not a Boolean application);
    // false for a term that is no watched atom.
    bool is_equality_atom(Term *atom) const
    {
        std::uint32_t i = atom_index(atom);
        return i != NONE && !atoms_[i].boolean;
    }
    bool in_conflict() const { return conflict_.active; }
    // Literals that are jointly inconsistent, all asserted.
    void get_conflict(std::vector<Lit> &out);
    EqProof *conflict_proof();

    // The next literal the graph decided and nobody asserted, or 0.
    Lit next_implied();
    // The same with the tag of the literal's atom.
    Lit next_implied(std::uint32_t &tag);
    // The asserted literals that entail an implied literal. A negated
    // equality is explained by its sides' equalities to the sides of an
    // asserted disequality and that disequality.
    void explain_implied(Lit l, std::vector<Lit> &out);
    EqProof *implied_proof(Lit l);

    bool are_equal(Term *a, Term *b);
    // The asserted literals that make a and b equal (they must be).
    void explain_equal(Term *a, Term *b, std::vector<Lit> &out);
    EqProof *prove_equal(Term *a, Term *b);
    // The representative of a term's class (the term itself when absent).
    Term *find(Term *t);
    // Every term of the class of t.
    void class_members(Term *t, std::vector<Term *> &out);
    // The representative of a term's class; null when the graph does not
    // know the term.
    Term *find_root_term(Term *t) const { return has_term(t) ? nodes_[roots_[node_of(t)]].term : nullptr; }
    // Every term of the class of t, the representative first; empty when the
    // graph does not know t.
    void get_class_terms(Term *t, std::vector<Term *> &out) const;
    // Whether the graph keeps the classes of a and b apart: two numerals,
    // true and false, or an asserted disequality between them. False when
    // either term is unknown or both share a class.
    bool are_disequal(Term *a, Term *b) const;
    // Appends the disequality atoms asserted between the classes of a and b;
    // answers whether any was appended (none when only numerals or the
    // Boolean constants keep them apart).
    bool explain_disequality(Term *a, Term *b, std::vector<Term *> &out) const;
    // The key of the function symbol of a term the graph knows (its
    // declaration's id); false, key untouched, for an unknown term.
    bool function_symbol_key(Term *t, std::uint32_t &key) const;
    // Every term in the graph.
    void terms(std::vector<Term *> &out) const;
    // One representative term per class, in node order.
    void class_representatives(std::vector<Term *> &out) const;

    void new_level();
    void backtrack(unsigned level);
    unsigned level() const { return static_cast<unsigned>(level_marks_.size()); }
    // With re-adding off, terms and atoms added above the level backtracked
    // to leave the graph with the level (an atom left so is added again by
    // the next add_atom).
    void set_readd_mode(bool on) { readd_ = on; }
    bool readd_mode() const { return readd_; }

    // The congruences the last conflict explanation used, each pair ordered
    // by term id, those on the conflict's own path first; the flag tells
    // whether there was one on that path.
    const std::vector<std::pair<Term *, Term *>> &used_congruences() const { return used_congruences_; }
    bool top_level_congruence() const { return top_congruence_; }
    // Two asserted equalities that meet in a middle constant on a path of
    // the last explanation: first and second are their literals (ordered by
    // value), a and c the constants at the ends of the chain, a != c.
    struct Chain {
        Lit first, second;
        Term *a, *c;
    };
    const std::vector<Chain> &used_chains() const { return used_chains_; }

    // Debugging aids: the undo stack and the classes, one node's text, and
    // the logger opened for a message of the e-graph's section.
    void dump(std::ostream &out);
    std::ostream &print_node(std::ostream &out, Term *t);
    std::string node_to_string(Term *t);
    LogStream *log(int level);

    // Counters: nodes put into and taken out of the graph (a term told again
    // after backtracking counts once more), unions made and undone, and
    // terms and atoms told again after backtracking.
    std::uint64_t num_nodes_created() const { return nodes_created_; }
    std::uint64_t num_nodes_deleted() const { return nodes_deleted_; }
    std::uint64_t num_merges() const { return merges_; }
    std::uint64_t num_merges_undone() const { return merges_undone_; }
    std::uint64_t num_atoms_retold() const { return atoms_retold_; }
    // No term but Boolean constants (true and false among them) ever had a
    // node: the classes are those of the search's truth values.
    bool holds_boolean_constants_only() const { return structured_nodes_ == 0; }

private:
    static constexpr Lit CONGRUENCE = 1;

    struct Diseq {
        std::uint32_t x, y;
        Lit lit;
    };
    // The class root of every node is kept apart from the node records
    // (roots_), so that the root look-ups of signatures, disequalities and
    // atoms read a dense array.
    // A watched equality in the list of a class, with its side that lies
    // outside the list's own (the other side is in the class: the lists move
    // with merges and are cut back by the undo), so that a walk over the
    // list finds the atoms towards another class with one root look-up each,
    // without reading the atom records.
    struct AtomRef {
        std::uint32_t atom, other;
    };
    struct Node {
        Term *term;
        std::uint32_t decl; // the symbol's id
        std::uint32_t args; // where the argument nodes start in arg_nodes_
        std::uint32_t next, size;
        std::uint32_t numeral = NONE; // at a root: the numeral of the class
        std::uint32_t pf_parent = NONE;
        Lit pf_reason = 0;
        bool bool_atom = false; // a watched Boolean application
        bool in_graph = false;
        std::vector<std::uint32_t> uses;  // at a root: applications over the class
        std::vector<AtomRef> atoms;       // at a root: watched equalities over the class
        // at a root: how many entries of atoms are of atoms not known (an
        // upper bound when an atom was told twice): none means that no
        // disequality of the class can imply anything
        std::vector<Diseq> diseqs;        // at a root
        std::uint32_t unknown = 0;
    };
    struct Atom {
        Term *atom;
        std::uint32_t x, y; // the sides (for a Boolean application: itself and true)
        bool boolean = false;
        bool known = false; // asserted or implied
        bool retracted = false;
        std::uint32_t tag = NONE; // see set_atom_tag
        // an implication is explained by ex = ey, and for a negated
        // equality also by fx = fy and the disequality literal flit
        std::uint32_t ex = NONE, ey = NONE, fx = NONE, fy = NONE;
        Lit flit = 0;
    };
    enum class Undo : std::uint8_t { Merge, Signature, AddNode, AddAtom, Diseq, Known };
    struct UndoEntry {
        Undo kind;
        std::uint32_t a, b, c, d;
        std::uint32_t uses, atoms, diseqs, numeral;
    };
    struct Pending {
        std::uint32_t a, b;
        Lit reason;
    };
    struct Conflict {
        bool active = false;
        std::uint32_t x = NONE, y = NONE;
        Lit lit = 0;
    };
    // One slot of the signature table: an application and the hash of the
    // signature it was entered under (NONE in node: empty).
    struct SigSlot {
        std::uint32_t node = NONE;
        std::uint32_t hash = 0;
    };

    std::uint32_t node_of(Term *t) const;
    std::uint32_t add_node(Term *t);
    void insert_node(std::uint32_t n);
    void insert_atom(std::uint32_t a);
    std::uint32_t root(std::uint32_t n) const { return roots_[n]; }
    std::uint32_t atom_index(Term *atom) const
    {
        std::uint32_t id = atom->get_id();
        return id < atom_by_term_id_.size() ? atom_by_term_id_[id] : NONE;
    }
    // The hash of a node's signature (its symbol and its arguments' roots).
    std::uint32_t signature_hash(std::uint32_t n) const;
    // Whether two nodes have the same signature under the current roots.
    bool congruent(std::uint32_t m, std::uint32_t n) const;
    // The slot of an application with the signature of n (hash h), or the
    // empty slot that ends its probe sequence.
    std::size_t find_signature(std::uint32_t n, std::uint32_t h) const;
    void erase_signature_slot(std::size_t i);
    void grow_signatures();
    // Enters an application under its signature, or queues its congruence
    // with the application already there.
    void insert_signature(std::uint32_t n);
    bool propagate();
    void merge(std::uint32_t a, std::uint32_t b, Lit reason);
    // Whether node n is a class of its own that nothing refers to: no
    // applications over it, no watched equalities, no disequalities, no
    // proof-forest edge. Merging such a node into another class moves
    // nothing but the node itself.
    bool is_lone(std::uint32_t n) const
    {
        const Node &nd = nodes_[n];
        return roots_[n] == n && nd.size == 1 && nd.uses.empty() && nd.atoms.empty() && nd.diseqs.empty() &&
               nd.numeral == NONE && nd.pf_parent == NONE;
    }
    // The merge of a lone node into the class of node b for an asserted
    // literal: the same union, records and counts as merge makes for it.
    void merge_lone(std::uint32_t n, std::uint32_t b, Lit reason);
    // Hands the congruences of the last propagation to the propagator.
    void report_derived();
    void reroot(std::uint32_t n);
    void check_atom(std::uint32_t a);
    // The Boolean atom of node n, and those of the nodes of a class ring from
    // first up to (not including) stop, implied when their class is true's
    // or false's.
    void check_bool_node(std::uint32_t n);
    void check_bool_nodes(std::uint32_t first, std::uint32_t stop);
    void imply(std::uint32_t a, bool negated, std::uint32_t x, std::uint32_t y);
    // Adds delta to the counts of entries of unknown atoms at the roots of a
    // watched equality's sides (the roots whose lists hold its entries).
    void count_unknown(const Atom &a, std::uint32_t delta)
    {
        if (!a.boolean) {
            nodes_[roots_[a.x]].unknown += delta;
            nodes_[roots_[a.y]].unknown += delta;
        }
    }
    // Implies the negation of every watched equality between the classes of
    // the disequality's sides.
    void propagate_diseq(const Diseq &d);
    // Implies watched equality i false by disequality d between its sides'
    // classes.
    void imply_separated(std::uint32_t i, const Diseq &d);
    void set_conflict(std::uint32_t x, std::uint32_t y, Lit lit);
    void undo(const UndoEntry &e);
    void remove_edge(std::uint32_t a, std::uint32_t b);
    std::uint32_t common_ancestor(std::uint32_t a, std::uint32_t b);
    void explain_nodes(std::uint32_t a, std::uint32_t b, std::vector<Lit> &out, bool record = false,
                       bool chains = false);
    // Appends the chains of two asserted equalities along the path x - l - y
    // (l the common ancestor of x and y in the proof forest).
    void record_chains(std::uint32_t x, std::uint32_t y, std::uint32_t l);
    EqProof *prove_nodes(std::uint32_t a, std::uint32_t b, std::unordered_map<std::uint32_t, EqProof *> &memo);
    EqProof *edge_proof(std::uint32_t n, std::unordered_map<std::uint32_t, EqProof *> &memo);
    std::uint32_t atom_of(Lit l) const;
    void log_merge(std::uint32_t a, std::uint32_t b, Lit reason)
    {
        if (logger_ && logger_->verbosity >= 4) {
            write_merge(a, b, reason);
        }
    }
    void write_merge(std::uint32_t a, std::uint32_t b, Lit reason);
    // Lets the root selector reorder a merge of class ra into class rb (a in
    // ra, b in rb).
    void select_root(std::uint32_t &ra, std::uint32_t &rb, std::uint32_t &a, std::uint32_t &b);

    TermManager &tm_;
    LogStream *logger_ = nullptr;
    bool proofs_ = false;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> roots_;
    std::vector<std::uint32_t> arg_nodes_;
    std::vector<std::uint32_t> node_by_term_id_;
    std::vector<Atom> atoms_;
    std::vector<std::uint32_t> atom_by_term_id_;
    // open addressing, linear probing, capacity a power of two
    std::vector<SigSlot> sigs_;
    std::size_t sig_count_ = 0;
    std::vector<UndoEntry> undo_;
    std::vector<std::size_t> level_marks_;
    std::vector<Pending> pending_;
    // implied literals with their atoms' indices
    std::vector<std::pair<Lit, std::uint32_t>> implied_;
    std::size_t implied_head_ = 0;
    Conflict conflict_;
    std::uint32_t true_node_, false_node_;
    std::vector<std::uint32_t> marks_;
    std::uint32_t stamp_ = 0;
    std::vector<std::uint32_t> edge_marks_;
    std::uint32_t edge_stamp_ = 0;
    std::vector<std::uint32_t> readd_nodes_, readd_atoms_;
    std::uint64_t nodes_created_ = 0, nodes_deleted_ = 0, merges_ = 0, merges_undone_ = 0, atoms_retold_ = 0;
    // The nodes made for terms with arguments or of other types than Bool.
    std::uint64_t structured_nodes_ = 0;
    bool record_congruences_ = false;
    bool record_chains_ = false;
    std::vector<Chain> used_chains_;
    std::vector<std::uint32_t> path_;
    std::vector<Lit> reasons_;
    bool readd_ = true;
    bool top_congruence_ = false;
    std::vector<std::pair<Term *, Term *>> used_congruences_;
    EqRootSelector *root_selector_ = nullptr;
    EqPropagator *propagator_ = nullptr;
    // congruences merged by the propagation in progress, reported once it ends
    std::vector<std::pair<std::uint32_t, std::uint32_t>> derived_;
};

} // namespace qsol::euf
