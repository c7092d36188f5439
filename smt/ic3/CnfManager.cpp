// Lazy clause encodings of graph formulas; see CnfManager.h.
#include "smt/ic3/CnfManager.h"

#include <cstdlib>

namespace qsol::ic3
{

// The cut-based encoder's view of the manager.
class CnfManager::Sink : public AigCnfSink
{
public:
    explicit Sink(CnfManager &owner) : o_(owner) {}
    bool is_encoded(std::uint32_t node) override { return o_.has_var(node); }
    // A node that already has a variable keeps it: clauses added earlier refer to that number, so
    // a second one would cut the node off from them.
    void define(std::uint32_t node) override
    {
        if (!o_.has_var(node)) {
            if (o_.aig_.node(node).is_leaf()) {
                o_.new_leaf_var(node);
            } else {
                o_.new_inner_var(node);
            }
        }
    }
    void ensure_var(std::uint32_t node) override
    {
        if (!o_.has_var(node)) {
            o_.new_leaf_var(node);
        }
    }
    void begin_clause() override { o_.clause_.clear(); }
    void add_literal(std::uint32_t node, bool negated) override
    {
        // Throws if the node has no variable yet, so define or ensure_var must come before any
        // clause that mentions it. Writing the complement as -v fits single rail only, and
        // encode_single alone creates a Sink.
        const int v = o_.vars_.at(node);
        o_.clause_.push_back(negated ? -v : v);
    }
    void end_clause() override { o_.solver_.add_clause(o_.clause_); }
    void finish(std::uint32_t, bool) override {}

private:
    CnfManager &o_;
};

CnfManager::CnfManager(SmtModelManager &m, IC3SatSolver &solver, bool dual_rail)
    : m_(m), aig_(m.aig()), solver_(solver), dual_rail_(dual_rail)
{
    // The constant is entered before any formula, so has_var holds for it and no encoder hands it
    // an unconstrained leaf variable.
    const int v = solver_.new_var();
    vars_[aig_regular(aig_.true_node())] = v;
    solver_.add_unit(v);
    if (dual_rail_) {
        solver_.new_var(); // the constant's false rail, never set
    }
}

CnfManager::~CnfManager() = default;

// Zero can mean "not encoded" because no solver literal is 0. With variable 7, the complemented
// edge gives -7 in single rail but 8 in dual rail, where -7 would say only "not known to be true"
// and so also hold for an undetermined node.
int CnfManager::lit_of(AigEdge e) const
{
    auto it = vars_.find(aig_regular(e));
    if (it == vars_.end()) {
        return 0;
    }
    const int v = it->second;
    if (!aig_is_negated(e)) {
        return v;
    }
    return dual_rail_ ? v + 1 : -v;
}

int CnfManager::lit(AigEdge e)
{
    if (int l = lit_of(e)) {
        return l;
    }
    if (dual_rail_) {
        encode_dual(e);
    } else {
        encode_single(e);
    }
    return lit_of(e);
}

// Only the true rail is stored; lit_of and emit compute the false rail as t + 1, so the two
// new_var calls must yield consecutive numbers. The binary clause forbids both rails at once, and
// both unset means undetermined.
int CnfManager::new_node_var(std::uint32_t node)
{
    const int t = solver_.new_var();
    if (dual_rail_) {
        const int f = solver_.new_var();
        solver_.add_binary(-t, -f);
    }
    vars_[node] = t;
    return t;
}

// The first pair must be the node being defined, since its sign selects how the other pairs map to
// rails. With n on rails 5/6 and x on 3/4, {n,true},{x,false} gives (-5 3) and (6 -4): n true
// forces x true, and x false forces n false.
void CnfManager::emit(const std::vector<std::pair<std::uint32_t, bool>> &lits)
{
    clause_.clear();
    if (!dual_rail_) {
        for (auto &[n, neg] : lits) {
            const int v = vars_.at(n);
            clause_.push_back(neg ? -v : v);
        }
        solver_.add_clause(clause_);
        return;
    }
    rail_clause_.clear();
    const bool head_neg = lits.front().second;
    const int t0 = vars_.at(lits.front().first);
    clause_.push_back(head_neg ? -t0 : t0);
    rail_clause_.push_back(head_neg ? t0 + 1 : -(t0 + 1));
    for (std::size_t i = 1; i < lits.size(); ++i) {
        const int t = vars_.at(lits[i].first), f = t + 1;
        const bool neg = lits[i].second;
        if (head_neg) {
            clause_.push_back(neg ? f : t);
            rail_clause_.push_back(neg ? -t : -f);
        } else {
            clause_.push_back(neg ? -t : -f);
            rail_clause_.push_back(neg ? f : t);
        }
    }
    solver_.add_clause(clause_);
    solver_.add_clause(rail_clause_);
}

void CnfManager::encode_single(AigEdge root)
{
    // the cone still to encode decides the cut limit
    std::size_t cone = 0;
    std::vector<std::uint32_t> stack{aig_regular(root)};
    std::unordered_map<std::uint32_t, bool> seen;
    // The count stops at nodes that have a variable, so a large formula sharing most of its cone
    // with earlier ones still gets the generous limit.
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        stack.pop_back();
        if (has_var(n) || !seen.emplace(n, true).second) {
            continue;
        }
        ++cone;
        const AigNode &node = aig_.node(n);
        if (!node.is_leaf()) {
            stack.push_back(aig_regular(node.left));
            stack.push_back(aig_regular(node.right));
        }
    }
    const unsigned limit = cone <= 100000 ? 10 : cone <= 500000 ? 8 : cone <= 1000000 ? 5 : 4;
    Sink sink(*this);
    aig_.to_cnf(root, sink, limit, true);
}

void CnfManager::encode_dual(AigEdge root)
{
    std::vector<std::uint32_t> scratch;
    AigCountMap fanouts;
    aig_.count_fanouts(root, scratch, fanouts);
    // Only a plain edge to an unencoded AND can be merged into its parent: a complemented AND is
    // not a conjunction, and a node with several fanouts gets its own variable so its clauses are
    // shared.
    auto expandable = [&](AigEdge e) {
        const std::uint32_t n = aig_regular(e);
        if (has_var(n) || aig_is_negated(e) || aig_.node(n).is_leaf()) {
            return false;
        }
        auto it = fanouts.find(n);
        return it == fanouts.end() || it->second <= 1;
    };
    std::vector<std::uint32_t> work{aig_regular(root)};
    std::vector<AigEdge> walk;
    std::vector<std::pair<std::uint32_t, bool>> inputs, lits;
    while (!work.empty()) {
        const std::uint32_t n = work.back();
        if (has_var(n)) {
            work.pop_back();
            continue;
        }
        const AigNode &node = aig_.node(n);
        if (node.is_leaf()) {
            // The leaf stays on the stack; the next round finds its variable and pops it.
            new_leaf_var(n);
            continue;
        }
        // inputs of the flattened AND that still lack a variable
        bool missing = false;
        walk.assign({node.left, node.right});
        while (!walk.empty()) {
            const AigEdge e = walk.back();
            walk.pop_back();
            const std::uint32_t c = aig_regular(e);
            if (has_var(c)) {
                continue;
            }
            if (expandable(e)) {
                walk.push_back(aig_.node(c).left);
                walk.push_back(aig_.node(c).right);
            } else {
                work.push_back(c);
                missing = true;
            }
        }
        // The node remains below its missing inputs and is examined again once they are encoded,
        // because emit needs a variable for each input.
        if (missing) {
            continue;
        }
        inputs.clear();
        walk.assign({node.left, node.right});
        while (!walk.empty()) {
            const AigEdge e = walk.back();
            walk.pop_back();
            if (expandable(e)) {
                const AigNode &c = aig_.node(aig_regular(e));
                walk.push_back(c.left);
                walk.push_back(c.right);
            } else {
                inputs.emplace_back(aig_regular(e), aig_is_negated(e));
            }
        }
        work.pop_back();
        new_inner_var(n);
        // For n = a & (b & !c) with the inner AND merged, the inputs are a, b and !c: three calls
        // here and one for the closing clause, eight clauses over both rails. The merged AND gets
        // no variable, so lit_of answers 0 for it until it is encoded in its own right.
        for (auto &x : inputs) {
            emit({{n, true}, x});
        }
        lits.assign(1, {n, false});
        for (auto &[c, neg] : inputs) {
            lits.emplace_back(c, !neg);
        }
        emit(lits);
    }
}

// Single rail is required here: a variable taken from the SMT solver has no false rail reserved at
// the next number.
SmtCnfManager::SmtCnfManager(SmtModelManager &m, IC3SmtSolver &solver, bool atoms_everywhere)
    : CnfManager(m, solver, false), smt_(solver), atoms_everywhere_(atoms_everywhere)
{
}

int SmtCnfManager::new_leaf_var(std::uint32_t node)
{
    TermManager &tm = m_.tm();
    Term *t = m_.to_term(node);
    // Connectives and constants are not atoms, so they fall through to an ordinary variable, as
    // does a term for which var_of_term answers 0.
    if (t && t->get_type() == tm.get_bool_type() && !tm.is_bool_connective_decl(t->get_decl()) &&
        t != tm.make_true() && t != tm.make_false()) {
        if (int v = smt_.var_of_term(t, true)) {
            vars_[node] = v;
            return v;
        }
    }
    return new_node_var(node);
}

int SmtCnfManager::new_inner_var(std::uint32_t node)
{
    // With atoms_everywhere_ set, an inner node whose term is an atom also takes the SMT solver's
    // variable.
    return atoms_everywhere_ ? new_leaf_var(node) : new_node_var(node);
}

} // namespace qsol::ic3
