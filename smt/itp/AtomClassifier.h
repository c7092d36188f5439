#pragma once
// The interpolation groups of one solver environment: which group every
// Boolean atom and every input clause of the DPLL engine belongs to, and
// the vocabulary (declarations with occurrence counts) of each group. The
// records made inside a backtrack point are undone when it is popped. For
// one interpolation query the groups are split into an A side and a B
// side, from which the side of each variable, clause and term follows.
//
//     itp::AtomClassifier c;
//     c.set_dpll(engine);
//     int g = c.new_group();
//     c.add_atom(v, g);          // the atom of engine variable v is in g
//     c.set_a_groups({g});       // g is A, every other group B
//     c.is_var_in_a(v);          // true
//
// Side labels of the propositional interpolation systems: 0 none, 1 A,
// 2 B, 3 both (label_leq, label_meet, label_join order them).
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/Exception.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::itp {

inline bool label_leq(int a, int b) { return a == b || b == 3 || a == 0; }
inline int label_meet(int a, int b) { return label_leq(a, b) ? a : label_leq(b, a) ? b : 0; }
inline int label_join(int a, int b) { return label_leq(a, b) ? b : label_leq(b, a) ? a : 3; }

class AtomClassifier {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    struct Group {
        std::unordered_set<int> vars;
        std::unordered_set<DpllClause *> clauses; // one reference each
        std::unordered_map<Decl *, int> symbols;  // occurrence counts
    };

    AtomClassifier() = default;
    AtomClassifier(const AtomClassifier &) = delete;
    AtomClassifier &operator=(const AtomClassifier &) = delete;
    ~AtomClassifier();

    void set_dpll(DpllSolver *dpll) { dpll_ = dpll; }
    DpllSolver *dpll() const { return dpll_; }
    int num_groups() const { return static_cast<int>(groups_.size()); }
    const Group &group(int g) const { return groups_.at(static_cast<std::size_t>(g)); }
    int current_group() const { return current_group_; }
    void set_current_group(int g) { current_group_ = g; }

    // --- groups, atoms and clauses (a negative group means the current one)
    int new_group();
    void clear_group(int g);
    void add_atom(int var, int g, bool untracked = false);
    void add_atom_untracked(int var, int g) { add_atom(var, g, true); }
    // Adds x to every group that holds v.
    void add_atom_to_groups_of(int x, int v);
    void add_clause(DpllClause *c, int g);
    void update_symbol_counts(int g, int var, bool add);
    // Every declaration of the term (valid until the next call).
    const std::unordered_set<Decl *> &collect_symbols(Term *t);

    // --- scopes
    void push_scope();
    void add_scope_var(int x);
    void pop_scope();

    // --- the partition of one query
    void set_a_groups(const std::vector<int> &groups);
    void set_a_prefix(int last);
    void compute_partition();
    void clear_added_vars()
    {
        a_added_vars_.clear();
        b_added_vars_.clear();
    }
    void mark_a_added(int v) { a_added_vars_.insert(v); }
    void mark_b_added(int v) { b_added_vars_.insert(v); }
    bool partition_valid() const { return partition_valid_; }
    const std::set<int> &a_groups() const { return a_groups_; }

    // --- queries
    bool is_var_in_a(int v) const;
    bool is_var_in_b(int v) const;
    bool is_var_in_group(int v, int g) const;
    bool is_scope_var(int v) const { return scope_vars_.count(v) != 0; }
    bool is_var_in_any_group(int v) const;
    bool is_term_in_any_group(Term *t) const;
    bool is_clause_in_a(DpllClause *c) const;
    bool is_clause_in_b(DpllClause *c) const;
    bool covered_by(Term *t, const std::unordered_set<Decl *> &decls, bool strict) const;
    bool covered_by_group(Term *t, int g, bool strict) const;
    bool is_a_expressible(Term *t) const { return covered_by(t, a_vocabulary_, false); }
    bool is_b_expressible(Term *t) const { return covered_by(t, b_vocabulary_, false); }
    // Whether some symbol of t (numerals and other internal heads aside) is
    // in the vocabulary of one side only.
    bool names_local_symbol(Term *t) const;
    // 1 B-expressible; else 0 A-expressible; else 2.
    int side_of_term(Term *t) const;
    bool is_mixed_term(Term *t) const { return !is_a_expressible(t) && !is_b_expressible(t); }
    bool is_common_symbol(Decl *d, bool strict) const;
    // Puts a symbol into the vocabulary of one side for the current
    // partition (a fresh witness that side's lemmas name).
    void add_to_vocabulary(Decl *d, bool a_side) { (a_side ? a_vocabulary_ : b_vocabulary_).insert(d); }
    std::vector<int> groups_covering(Term *t, bool strict) const;
    // An atom no group holds and that at least two groups cannot express.
    bool is_nonlocal_atom(Term *t) const;
    // An atom that stands for another term (a shared bit atom for the bit
    // of a word it names): the vocabulary questions judge it by that term.
    void set_stand_in(Term *atom, Term *meaning) { stand_ins_[atom] = meaning; }

    // Partition not valid, vocabularies and sides emptied; with drop, the
    // clauses only a group holds are released.
    void reset(bool drop);
    void dump(std::ostream &out) const;

private:
    struct TrailEntry {
        std::intptr_t value; // variable, clause pointer, or -1
        int group;
        bool is_var;
    };
    Group &grow_to(int g);
    void trail(std::intptr_t value, int group, bool is_var)
    {
        if (!trail_.empty()) {
            trail_.push_back({value, group, is_var});
        }
    }

    DpllSolver *dpll_ = nullptr;
    std::vector<Group> groups_;
    std::unordered_set<int> scope_vars_;
    std::unordered_set<int> a_added_vars_, b_added_vars_;
    std::set<int> a_groups_;
    int current_group_ = -1;
    bool partition_valid_ = false;
    std::unordered_set<Decl *> a_vocabulary_, b_vocabulary_;
    std::vector<std::uint8_t> var_sides_;
    std::unordered_set<Decl *> scratch_;
    std::vector<TrailEntry> trail_;
    std::unordered_map<Term *, Term *> stand_ins_;
};

// The classifier's own clause sink for the conversion of asserted formulas:
// every atom met and every clause made goes into the current group.
class AtomClassifierSink {
public:
    explicit AtomClassifierSink(AtomClassifier &classifier) : classifier_(classifier) {}
    // An atom's literal is about to be added to a clause (its variable v).
    void note_atom(int v, bool created);
    // A clause object that resulted from a clause of the current group.
    void note_clause(DpllClause *c);

private:
    AtomClassifier &classifier_;
};

} // namespace qsol::itp
