#pragma once
// Clauses of an IC3 solver for formulas of the model's and-inverter graph,
// made lazily: a node gets its solver variable and defining clauses the
// first time a formula containing it is asked for, and keeps them.
//
// Single rail: one variable per node, each node defined through a cut of at
// most four leaves and covers of the cut's function (the cut limit falls
// with the cone's size). Dual rail: two variables per node, one for "true"
// and one for "false" (never both), so a model may leave a node undetermined
// (three-valued simulation); AND nodes are flattened into multi-input ANDs.
//
// The SMT variant gives every leaf that stands for a theory atom or a
// Boolean variable of the model the SMT solver's own variable of that term,
// so the engine hands its value to the theories.
#include "smt/aig/AigManager.h"
#include "smt/ic3/IC3Solver.h"

#include <unordered_map>
#include <vector>

namespace qsol::ic3
{

class CnfManager
{
public:
    CnfManager(SmtModelManager &m, IC3SatSolver &solver, bool dual_rail);
    virtual ~CnfManager();
    CnfManager(const CnfManager &) = delete;
    CnfManager &operator=(const CnfManager &) = delete;

    // The solver literal of an edge whose node is encoded, else 0; in dual
    // rail a complemented edge gives the node's false rail.
    int lit_of(AigEdge e) const;
    // lit_of, encoding the edge's cone first when needed.
    virtual int lit(AigEdge e);
    // The literal of a Boolean term (through the model's graph).
    int lit(Term *t) { return lit(m_.to_aig(t)); }
    bool dual_rail() const { return dual_rail_; }

protected:
    class Sink;
    // A fresh variable (its two rails) for a node.
    int new_node_var(std::uint32_t node);
    // A leaf's variable: the SMT variant takes the atom's.
    virtual int new_leaf_var(std::uint32_t node) { return new_node_var(node); }
    // The variable of a node the encoding defines.
    virtual int new_inner_var(std::uint32_t node) { return new_node_var(node); }
    void encode_single(AigEdge root);
    void encode_dual(AigEdge root);
    // A clause of (node, complemented) pairs; in dual rail it becomes the
    // two implications of the three-valued reading.
    void emit(const std::vector<std::pair<std::uint32_t, bool>> &lits);
    bool has_var(std::uint32_t node) const { return vars_.find(node) != vars_.end(); }

    SmtModelManager &m_;
    AigManager &aig_;
    IC3SatSolver &solver_;
    bool dual_rail_;
    std::unordered_map<std::uint32_t, int> vars_; // regular edge -> variable (true rail)
    std::vector<int> clause_, rail_clause_;
};

class SmtCnfManager : public CnfManager
{
public:
    SmtCnfManager(SmtModelManager &m, IC3SmtSolver &solver, bool atoms_everywhere = false);

protected:
    int new_leaf_var(std::uint32_t node) override;
    int new_inner_var(std::uint32_t node) override;

private:
    IC3SmtSolver &smt_;
    bool atoms_everywhere_;
};

} // namespace qsol::ic3
