#pragma once
// An and-inverter graph: hash-consed two-input AND nodes over numbered
// Boolean variables, with negation on the edges. make_and applies one- and
// two-level rewriting rules before it creates a node, so many redundant gates
// never come into existence. The graph only grows.
//
// An edge is one 32-bit word: the node reference (twice the node's id) with
// the complement flag in bit 0. The constant node has id 1.
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qsol {

using AigEdge = std::uint32_t;

struct AigNode {
    std::uint32_t id;
    std::uint32_t left;  // AND: first operand edge; leaf: variable number
    std::uint32_t right; // AND: second operand edge; leaf: 0
    bool is_leaf() const { return right == 0; }
};

inline AigEdge aig_not(AigEdge e) { return e ^ 1u; }
inline bool aig_is_negated(AigEdge e) { return (e & 1u) != 0; }
inline AigEdge aig_regular(AigEdge e) { return e & ~1u; }

struct AigCut {
    std::uint16_t truth = 0;
    std::int16_t nleaves = 0;
    std::uint32_t signature = 0;
    std::uint32_t leaves[4] = {0, 0, 0, 0};
};

// What the cut-based CNF encoder needs of its clause sink.
class AigCnfSink {
public:
    virtual ~AigCnfSink();
    virtual bool is_encoded(std::uint32_t node) = 0;
    virtual void define(std::uint32_t node) = 0;
    virtual void ensure_var(std::uint32_t node) = 0;
    virtual void begin_clause() = 0;
    virtual void add_literal(std::uint32_t node, bool negated) = 0;
    virtual void end_clause() = 0;
    virtual void finish(std::uint32_t root, bool negated) = 0;
};

using AigCutMap = HashMap<std::uint32_t, std::vector<AigCut>>;
using AigCountMap = HashMap<std::uint32_t, unsigned>;

class AigManager {
public:
    AigManager();
    ~AigManager();
    AigManager(const AigManager &) = delete;
    AigManager &operator=(const AigManager &) = delete;

    AigEdge true_node() const { return true_; }
    AigEdge false_node() const { return aig_not(true_); }
    AigEdge make_var(std::uint32_t n);
    AigEdge make_and(AigEdge a, AigEdge b);

    const AigNode &node(AigEdge e) const { return *nodes_[e >> 1]; }
    std::size_t num_nodes() const { return nodes_.size() - 1; }

    std::string to_sexpr(AigEdge e) const;
    void dump_aiger(AigEdge e, std::ostream &os) const;

    // ---- cut-based CNF encoding ----
    void to_cnf(AigEdge root, AigCnfSink &sink, unsigned cut_limit, bool reduce);
    void count_fanouts(AigEdge root, std::vector<std::uint32_t> &stack, AigCountMap &counts) const;
    void enumerate_cuts(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts, const AigCountMap &counts,
                        unsigned cut_limit, bool reduce, AigCnfSink &sink) const;
    void select_cuts(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts, const AigCountMap &counts);
    void collect_cover(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts,
                       std::vector<std::uint32_t> &cover) const;
    // Clause codes of the clause-table entry of a 16-bit truth table.
    const std::vector<std::uint8_t> &clauses_of(std::uint16_t truth);

private:
    struct NodeHash {
        std::size_t operator()(const AigNode &n) const
        {
            return static_cast<std::uint32_t>(n.right * 65536u + n.left);
        }
    };
    struct NodeEq {
        bool operator()(const AigNode &a, const AigNode &b) const { return a.left == b.left && a.right == b.right; }
    };
    AigEdge lookup_or_add(AigEdge a, AigEdge b);
    std::uint32_t id_of(AigEdge e) const { return e >> 1; }

    HashSet<AigNode, NodeHash, NodeEq> table_;
    std::vector<const AigNode *> nodes_; // by id; entry 0 unused
    std::uint32_t next_id_ = 1;
    AigEdge true_ = 0;
    // By truth table, filled on first use (empty: not made yet, but for 0).
    std::vector<std::vector<std::uint8_t>> clause_table_;
};

bool aig_cut_merge(const AigCut &c1, const AigCut &c2, AigCut &out);
std::uint16_t aig_cut_truth(const AigCut &merged, const AigCut &c1, bool sign1, const AigCut &c2, bool sign2);
bool aig_cut_reduce(AigCut &cut, bool allow_empty);
bool aig_cut_is_dominated(const AigCut &c, std::vector<AigCut> &list);

} // namespace qsol
