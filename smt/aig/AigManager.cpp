// AIG construction with structural hashing and two-level rewriting, and the
// two debugging views (s-expression, AIGER ASCII).
#include "smt/aig/AigManager.h"

#include <sstream>

namespace qsol {

// Builds and prints a hash-consed graph. lookup_or_add is the one place that creates nodes, and
// make_var and make_and both go through it, so structurally equal nodes share one id and edges can
// be compared as plain integers. make_and first tries to answer with an edge that already exists,
// and starts over when it can only shrink an operand. An operand exists before the node that
// refers to it, so children have smaller ids than their parents. The two printers only read the
// graph and walk it with explicit stacks, so depth does not consume the call stack.
AigCnfSink::~AigCnfSink() = default;

AigManager::AigManager()
{
    // Slot 0 is a placeholder so that an id indexes nodes_ directly. Real edges therefore start at
    // 2, which leaves 0 free to mark a leaf in the right field.
    nodes_.push_back(nullptr);
    // The table is still empty, so this node gets id 1: true is edge 2 and false is edge 3.
    true_ = lookup_or_add(0, 0);
}

AigManager::~AigManager() = default;

AigEdge AigManager::lookup_or_add(AigEdge a, AigEdge b)
{
    AigEdge left = a, right = b;
    // Ordering by id makes (a, b) and (b, a) hit the same entry. Leaves must not be swapped: for
    // variable 5 the call is (5, 0), and moving 5 to the right would make the leaf look like an
    // AND.
    if (b != 0 && a != 0 && id_of(b) < id_of(a)) {
        left = b;
        right = a;
    }
    AigNode probe{0, left, right};
    auto r = table_.insert(probe);
    if (r.inserted) {
        // The id takes no part in hash or equality, so it can be set after insertion. nodes_ keeps
        // the address of the entry, so entries of table_ must not move when it grows.
        r.node->first.id = next_id_++;
        nodes_.push_back(&r.node->first);
    }
    return r.node->first.id << 1;
}

AigEdge AigManager::make_var(std::uint32_t n)
{
    if (n == 0) {
        return true_;
    }
    return lookup_or_add(n, 0);
}

namespace {
// An edge split into sign and parts: an AND node's two child edges, or the
// edge itself for a leaf.
struct Split {
    bool neg;
    bool is_and;
    // For a leaf, p0 is the whole edge with its sign; for an AND, the parts are those of the gate
    // before neg is applied.
    AigEdge p0, p1;
    bool has1;
};
} // namespace

AigEdge AigManager::make_and(AigEdge a, AigEdge b)
{
    auto split = [this](AigEdge x) {
        const AigNode &n = node(x);
        if (n.is_leaf()) {
            return Split{aig_is_negated(x), false, x, 0, false};
        }
        return Split{aig_is_negated(x), true, n.left, n.right, true};
    };
    auto is_part = [](const Split &s, AigEdge e) { return s.p0 == e || (s.has1 && s.p1 == e); };
    auto parts_negate = [](const Split &x, const Split &y) {
        // some part of x is the negation of some part of y
        AigEdge xs[2] = {x.p0, x.p1};
        AigEdge ys[2] = {y.p0, y.p1};
        for (int i = 0; i < (x.has1 ? 2 : 1); ++i) {
            for (int j = 0; j < (y.has1 ? 2 : 1); ++j) {
                if (xs[i] == aig_not(ys[j])) {
                    return true;
                }
            }
        }
        return false;
    };
    const AigEdge F = false_node(), T = true_node();
    // Each continue replaces a or b by an edge to one of its children, which has a smaller id, so
    // the loop ends.
    for (;;) {
        if (a == b) {
            return b;
        }
        if (a == F || b == F) {
            return F;
        }
        if (a == T) {
            return b;
        }
        if (b == T) {
            return a;
        }
        Split sa = split(a), sb = split(b);
        bool apos = !sa.neg, bpos = !sb.neg;
        // With a = x AND y and b = NOT x the result is false. A leaf is its own part, so this also
        // catches x AND NOT x.
        if (apos && is_part(sa, aig_not(b))) {
            return F;
        }
        if (bpos && is_part(sb, aig_not(a))) {
            return F;
        }
        if (apos && !bpos && !sa.is_and && is_part(sb, aig_not(a))) {
            return a;
        }
        // For a = x AND y and b = NOT(NOT x AND z), a already implies b, so b adds nothing.
        if (apos && sa.is_and && !bpos && sb.is_and && parts_negate(sb, sa)) {
            return a;
        }
        if (apos && sa.is_and && bpos && sb.is_and && parts_negate(sa, sb)) {
            return F;
        }
        if (!apos && bpos && !sb.is_and && is_part(sa, aig_not(b))) {
            return b;
        }
        if (!apos && sa.is_and && bpos && sb.is_and && parts_negate(sa, sb)) {
            return b;
        }
        if (apos && is_part(sa, b)) {
            return a;
        }
        if (bpos && is_part(sb, a)) {
            return b;
        }
        // Resolution: NOT(x AND y) AND NOT(x AND NOT y) is NOT x. The four tests cover the operand
        // orders, since children are sorted by id and not by role.
        if (!apos && sa.is_and && !bpos && sb.is_and) {
            if (sa.p0 == sb.p0 && sa.p1 == aig_not(sb.p1)) {
                return aig_not(sa.p0);
            }
            if (sa.p0 == sb.p1 && sa.p1 == aig_not(sb.p0)) {
                return aig_not(sa.p0);
            }
            if (sa.p1 == sb.p0 && sa.p0 == aig_not(sb.p1)) {
                return aig_not(sa.p1);
            }
            if (sa.p1 == sb.p1 && sa.p0 == aig_not(sb.p0)) {
                return aig_not(sa.p1);
            }
        }
        // substitution rules
        if (!apos && sa.is_and && b == sa.p1) {
            a = aig_not(sa.p0);
            continue;
        }
        if (!apos && sa.is_and && b == sa.p0) {
            a = aig_not(sa.p1);
            continue;
        }
        if (!bpos && sb.is_and && a == sb.p1) {
            b = aig_not(sb.p0);
            continue;
        }
        if (!bpos && sb.is_and && a == sb.p0) {
            b = aig_not(sb.p1);
            continue;
        }
        if (!apos && sa.is_and && bpos && sb.is_and) {
            if (sa.p1 == sb.p0 || sa.p1 == sb.p1) {
                a = aig_not(sa.p0);
                continue;
            }
            if (sa.p0 == sb.p0 || sa.p0 == sb.p1) {
                a = aig_not(sa.p1);
                continue;
            }
        }
        // The positive gate already fixes the shared part, so only the other part of the negated
        // gate matters. For a = x AND y and b = NOT a, b becomes NOT x, and the next round returns
        // false.
        if (apos && sa.is_and && !bpos && sb.is_and) {
            if (sb.p1 == sa.p0 || sb.p1 == sa.p1) {
                b = aig_not(sb.p0);
                continue;
            }
            if (sb.p0 == sa.p0 || sb.p0 == sa.p1) {
                b = aig_not(sb.p1);
                continue;
            }
        }
        return lookup_or_add(a, b);
    }
}

std::string AigManager::to_sexpr(AigEdge e) const
{
    std::string out;
    // Iterative: items are either an edge to print or a literal text.
    struct Item {
        AigEdge e;
        const char *text;
    };
    std::vector<Item> stack{{e, nullptr}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        if (it.text) {
            out += it.text;
            continue;
        }
        if (aig_is_negated(it.e)) {
            out += "(not ";
            stack.push_back({0, ")"});
            stack.push_back({aig_regular(it.e), nullptr});
            continue;
        }
        const AigNode &n = node(it.e);
        if (n.is_leaf()) {
            out.append("v").append(std::to_string(n.left));
            continue;
        }
        out += "(and ";
        // The stack is last in, first out, so the pieces are pushed in reverse of their printed
        // order. Shared nodes are printed again at each use.
        stack.push_back({0, ")"});
        stack.push_back({n.right, nullptr});
        stack.push_back({0, " "});
        stack.push_back({n.left, nullptr});
    }
    return out;
}

void AigManager::dump_aiger(AigEdge e, std::ostream &os) const
{
    HashMap<std::uint32_t, std::uint32_t> index;
    std::vector<std::uint32_t> inputs, gates;
    std::uint32_t next = 1;
    std::vector<std::uint32_t> stack{id_of(e)};
    while (!stack.empty()) {
        std::uint32_t id = stack.back();
        // A shared node can be pushed by several parents before it is numbered; later copies are
        // dropped here.
        if (index.contains(id)) {
            stack.pop_back();
            continue;
        }
        const AigNode &n = *nodes_[id];
        if (n.is_leaf()) {
            index[id] = next++;
            inputs.push_back(id);
            stack.pop_back();
            continue;
        }
        std::uint32_t l = id_of(n.left), r = id_of(n.right);
        bool lk = index.contains(l), rk = index.contains(r);
        // A gate is numbered only after both children, so its literal is larger than those of its
        // operands and lit finds an index for each one.
        if (lk && rk) {
            index[id] = next++;
            gates.push_back(id);
            stack.pop_back();
            continue;
        }
        if (!lk) {
            stack.push_back(l);
        }
        if (!rk) {
            stack.push_back(r);
        }
    }
    auto lit = [&](AigEdge x) { return 2 * index.find(id_of(x))->second + (x & 1u); };
    // In a new manager, v1 AND v2 gives "aag 3 2 0 1 1", inputs 2 and 4, output 6 and gate "6 4
    // 2"; v2 gets index 1 because the right child is popped first.
    os << "aag " << (next - 1) << " " << inputs.size() << " 0 1 " << gates.size() << "\n";
    for (std::uint32_t id : inputs) {
        os << 2 * index.find(id)->second << "\n";
    }
    os << lit(e) << "\n";
    for (std::uint32_t id : gates) {
        const AigNode &n = *nodes_[id];
        os << 2 * index.find(id)->second << " " << lit(n.left) << " " << lit(n.right) << "\n";
    }
}

} // namespace qsol
