// Pivot recycling over a binary unfolding of the engine's resolution
// chains, then a bottom-up rebuild that skips resolutions whose pivot a
// premise no longer holds. Every walk uses explicit stacks, so the depth of
// a proof never bears on the call stack.
#include "smt/dpll/ProofSimplifier.h"

#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofWalk.h"
#include "smt/utils/ScopeExit.h"

#include <iostream>

namespace qsol::proof {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

// Engine literals are 2 * variable + sign with variables from 0; adding 1 keeps variable 0 apart
// from its negation. Literal 6 (variable 3) prints as 4, literal 7 as -4.
int signed_lit(int l) { return (l & 1) ? -((l >> 1) + 1) : (l >> 1) + 1; }

} // namespace

ProofSimplifier::BinRes::BinRes(Proof *l, int p, Proof *r) : pivot(p), left(l), right(r)
{
    // `parents` counts edges rather than distinct parent nodes, so a node used as both premises
    // counts twice. recycle_pivots compares it with the number of sets received, and rebuild reads
    // it to see whether a node is shared.
    for (Proof *c : {l, r}) {
        if (auto *b = dynamic_cast<BinRes *>(c)) {
            ++b->parents;
        }
    }
}

ProofSimplifier::BinRes::~BinRes() = default;

ProofSimplifier::~ProofSimplifier() { clear(); }

LiteralSet leaf_clause(Proof *leaf)
{
    const DpllClause *c = nullptr;
    if (auto *h = dynamic_cast<ClauseHyp *>(leaf)) {
        c = h->get_clause();
    } else if (auto *t = dynamic_cast<TheoryLemma *>(leaf)) {
        c = t->get_clause();
    }
    // Reached for a null leaf and for an unknown node kind, since dynamic_cast yields null for
    // both.
    if (!c) {
        throw Exception("unknown proof node");
    }
    LiteralSet s;
    for (int l : *c) {
        s.insert(l);
    }
    return s;
}

// An edge reference given back: binary nodes belong to the simplifier, so
// only the engine's nodes are released for real.
void ProofSimplifier::drop_edge(Proof *child)
{
    if (child && !dynamic_cast<BinRes *>(child)) {
        child->release();
    }
}

void ProofSimplifier::clear()
{
    // the edges still standing give back their references on engine nodes
    for (auto &b : binres_) {
        drop_edge(b->left);
        drop_edge(b->right);
    }
    binres_.clear();
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        (*it)->release();
    }
    created_.clear();
}

Proof *ProofSimplifier::simplify(Proof *root)
{
    removed_ = 0;
    // Registered before any work so that the edges and chains are also given back when leaf_clause
    // throws during the rebuild. The result survives because it carries its own reference by then.
    ScopeExit clear_at_end([this] { clear(); });
    Proof *result = nullptr;
    Proof *b = to_binary(root);
    if (recycle_pivots(b)) {
        result = rebuild(b);
    } else {
        result = root->ref();
    }
    // Happens when the root unfolds to a single leaf. to_binary took a reference on it that no
    // binary edge owns, so clear() would not give it back.
    if (!dynamic_cast<BinRes *>(b)) {
        release(b);
    }
    return result;
}

Proof *ProofSimplifier::to_binary(Proof *root)
{
    std::unordered_map<Proof *, Proof *> binary; // chain -> its translation; null: itself
    auto tr = [&](Proof *p) -> Proof * {
        Proof *t = binary.at(p);
        return t ? t : p;
    };
    walk_post_order(
        root, [&](Proof *p) { return binary.count(p) != 0; },
        [&](Proof *n) {
            auto *chain = dynamic_cast<BooleanResolutionChain *>(n);
            if (!chain) {
                binary[n] = nullptr;
                return;
            }
            // The chain is folded from the left, one binary node per step. A step's literal is the
            // one its own clause holds, so an odd literal puts that clause on the left. With first
            // premise c0 and steps (6, c1), (9, c2), the nodes are R1 = (c0, 6, c1) and then (c2,
            // 8, R1).
            Proof *cur = tr(chain->get_first());
            for (auto &[l, p] : chain->get_steps()) {
                Proof *q = tr(p);
                Proof *left = (l & 1) ? q : cur;
                Proof *right = (l & 1) ? cur : q;
                for (Proof *c : {left, right}) {
                    // One reference per edge: a leaf used by three binary nodes is referenced
                    // three times, matching one drop_edge for each edge.
                    if (c && !dynamic_cast<BinRes *>(c)) {
                        c->ref();
                    }
                }
                binres_.push_back(std::make_unique<BinRes>(left, l & ~1, right));
                cur = binres_.back().get();
            }
            binary[n] = cur;
        });
    Proof *b = tr(root);
    if (b && !dynamic_cast<BinRes *>(b)) {
        b->ref();
    }
    return b;
}

// Called once per parent edge. The first call sets the child's removable literals, later ones
// narrow them, and `count` records how many have arrived. The set is final only when `count`
// reaches `parents`.
void ProofSimplifier::propagate_removable(BinRes *child, const LiteralSet &s, int l)
{
    if (child->count != 0) {
        LiteralSet with = s;
        with.insert(l);
        child->removable.intersect_keeping(with, l);
    } else {
        child->removable = s;
        child->removable.insert(l);
    }
    ++child->count;
}

bool ProofSimplifier::recycle_pivots(Proof *b)
{
    bool changed = false;
    // The states are 0 to test the left premise, 1 to test the right one, 2 to pass sets down, and
    // 3 for a node whose incoming edge was cut. The root starts with an empty set, as nothing is
    // resolved away below it.
    std::vector<std::pair<Proof *, int>> stack{{b, 0}};
    while (!stack.empty()) {
        // These are references into the vector, and a push may reallocate it. So `state` is
        // updated before each push, and `n` is copied before the pop.
        auto &[n, state] = stack.back();
        auto *r = dynamic_cast<BinRes *>(n);
        if (state == 3) {
            changed = true;
            Proof *c = n;
            stack.pop_back();
            if (!r) {
                drop_edge(c);
                continue;
            }
            if (r->parents > 0) {
                // The cut edge may have been the last one this node was waiting for. With two
                // parents, one of which has reported, the cut leaves parents 1 and count 1, so the
                // node must be queued here or it would never be processed.
                if (r->count == r->parents) {
                    stack.emplace_back(r, 0);
                }
                continue;
            }
            Proof *l = r->left, *rt = r->right;
            r->left = r->right = nullptr;
            stack.emplace_back(l, 3);
            stack.emplace_back(rt, 3);
            continue;
        }
        if (!r) {
            stack.pop_back();
            continue;
        }
        const LiteralSet &s = r->removable;
        if (state == 0) {
            state = 1;
            // The left premise brings in the negated pivot. If the pivot itself may stay in the
            // clause, because every path to the root resolves it away, the right premise suffices
            // alone.
            if (r->left && s.contains(r->pivot)) {
                Proof *cut = r->left;
                r->left = nullptr;
                if (auto *cb = dynamic_cast<BinRes *>(cut)) {
                    --cb->parents;
                }
                ++removed_;
                stack.emplace_back(cut, 3);
            }
            continue;
        }
        if (state == 1) {
            state = 2;
            if (r->right && s.contains(r->pivot ^ 1)) {
                Proof *cut = r->right;
                r->right = nullptr;
                if (auto *cb = dynamic_cast<BinRes *>(cut)) {
                    --cb->parents;
                }
                ++removed_;
                stack.emplace_back(cut, 3);
            }
            continue;
        }
        // state 2
        auto *lb = dynamic_cast<BinRes *>(r->left);
        auto *rb = dynamic_cast<BinRes *>(r->right);
        // Each premise may also keep the literal this resolution removes. With s = {3} and pivot
        // 6, the left child receives {3, 7} and the right child {3, 6}.
        if (lb && !s.contains(r->pivot)) {
            propagate_removable(lb, s, r->pivot ^ 1);
        }
        if (rb && !s.contains(r->pivot ^ 1)) {
            propagate_removable(rb, s, r->pivot);
        }
        stack.pop_back();
        // A child waits until all its parents have reported. Started earlier, it could cut a
        // premise that a remaining path to the root still needs.
        if (lb && lb->count == lb->parents) {
            stack.emplace_back(lb, 0);
        }
        if (rb && rb->count == rb->parents) {
            stack.emplace_back(rb, 0);
        }
    }
    return changed;
}

Proof *ProofSimplifier::rebuild(Proof *b)
{
    std::unordered_map<Proof *, Proof *> rebuilt;
    std::unordered_map<Proof *, LiteralSet> sets;
    std::unordered_map<Proof *, unsigned> sizes;
    std::vector<Proof *> stack{b};
    while (!stack.empty()) {
        Proof *n = stack.back();
        // A shared node can be pushed by several parents before it is rebuilt; the later entries
        // are simply discarded.
        if (rebuilt.count(n)) {
            stack.pop_back();
            continue;
        }
        auto *r = dynamic_cast<BinRes *>(n);
        if (!r) {
            sets[n] = leaf_clause(n);
            rebuilt[n] = n;
            sizes[n] = 1;
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (Proof *c : {r->left, r->right}) {
            if (c && !rebuilt.count(c)) {
                stack.push_back(c);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        // Sizes count a shared subtree once per use. They only steer the choice between two
        // equally valid premises below.
        unsigned size = 1;
        for (Proof *c : {r->left, r->right}) {
            if (c) {
                size += sizes[c];
            }
        }
        sizes[n] = size;
        int mode;
        // Mode 1 keeps only the right premise, -1 only the left, and 0 resolves both. A premise
        // lacking its pivot literal can replace the resolution by itself. If both lack it, the
        // smaller subtree wins and a tie goes right: sizes 3 and 5 keep the left.
        if (!r->left) {
            mode = 1;
        } else if (!r->right) {
            mode = -1;
        } else {
            const bool cl = sets[r->left].contains(r->pivot ^ 1);
            const bool cr = sets[r->right].contains(r->pivot);
            if (!cl && !cr) {
                mode = sizes[r->right] <= sizes[r->left] ? 1 : -1;
            } else if (cr && !cl) {
                mode = -1;
            } else if (cl && !cr) {
                mode = 1;
            } else {
                mode = 0;
            }
        }
        auto take = [&](Proof *child, LiteralSet &into) {
            auto *cb = dynamic_cast<BinRes *>(child);
            // The child's set is taken over without merging only if no other parent will read it,
            // since the swap leaves the child's entry empty. Shared children and leaves are merged
            // instead.
            if (cb && cb->parents == 1 && into.empty()) {
                into.swap(sets[child]);
            } else {
                into.merge(sets[child]);
            }
        };
        LiteralSet mine;
        if (mode == 0) {
            Proof *l = rebuilt[r->left], *rt = rebuilt[r->right];
            // The left premise goes first because a step's literal must occur in the step's own
            // clause, and the right premise holds the pivot. The chain's initial reference stays
            // in created_ until clear().
            auto *chain = new BooleanResolutionChain(l->ref());
            chain->add_step(r->pivot, rt->ref());
            created_.push_back(chain);
            rebuilt[n] = chain;
            take(r->left, mine);
            take(r->right, mine);
            // Leaves the resolvent: {3, 7} and {6, 8} on pivot 6 give {3, 8}.
            mine.erase(r->pivot);
            mine.erase(r->pivot ^ 1);
        } else {
            Proof *child = mode == 1 ? r->right : r->left;
            // No node is made for a skipped resolution; its parents link straight to the kept
            // premise's rebuilt form.
            rebuilt[n] = rebuilt[child];
            take(child, mine);
        }
        sets[n].swap(mine);
    }
    // This extra reference is the caller's, and keeps a new chain alive when clear() releases
    // created_.
    return rebuilt.at(b)->ref();
}

namespace {

// Nodes are not remembered, so a shared subproof is printed in full at each use.
void dump_node(Proof *root, std::ostream &out)
{
    // (node, indent, next action): 0 open, 1 after the first premise of a chain, ...
    struct Frame {
        Proof *n;
        int indent;
        std::size_t step;
    };
    std::vector<Frame> stack{{root, 0, 0}};
    while (!stack.empty()) {
        // `f` refers into the stack, so its step is advanced before a push that could move the
        // frames.
        Frame &f = stack.back();
        if (f.step == 0) {
            out << std::string(static_cast<std::size_t>(f.indent), ' ');
            if (!f.n) {
                out << "<NULL>";
                stack.pop_back();
                continue;
            }
        }
        const int in = f.indent + 2;
        if (auto *b = dynamic_cast<ProofSimplifier::BinRes *>(f.n)) {
            if (f.step == 0) {
                out << "(res\n";
                f.step = 1;
                stack.push_back({b->left, in, 0});
            } else if (f.step == 1) {
                out << " " << signed_lit(b->pivot) << "\n";
                f.step = 2;
                stack.push_back({b->right, in, 0});
            } else {
                out << ")";
                stack.pop_back();
            }
            continue;
        }
        if (auto *c = dynamic_cast<BooleanResolutionChain *>(f.n)) {
            const auto &steps = c->get_steps();
            if (f.step == 0) {
                out << "(res\n";
                f.step = 1;
                stack.push_back({c->get_first(), in, 0});
            } else if (f.step <= steps.size()) {
                const auto &s = steps[f.step - 1];
                out << " " << signed_lit(s.first) << "\n";
                ++f.step;
                stack.push_back({s.second, in, 0});
            } else {
                out << ")";
                stack.pop_back();
            }
            continue;
        }
        out << "(leaf";
        const DpllClause *cl = nullptr;
        if (auto *h = dynamic_cast<ClauseHyp *>(f.n)) {
            cl = h->get_clause();
        } else if (auto *t = dynamic_cast<TheoryLemma *>(f.n)) {
            cl = t->get_clause();
        }
        // Unlike leaf_clause, an unknown node kind does not throw here; it prints as a bare
        // "(leaf)".
        if (cl) {
            for (int l : *cl) {
                out << " " << signed_lit(l);
            }
        }
        out << ")";
        stack.pop_back();
    }
}

} // namespace

void dump_resolution_proof(Proof *root, std::ostream &out)
{
    dump_node(root, out);
    out << "\n";
    out.flush();
}

void dump_resolution_proof(Proof *root) { dump_resolution_proof(root, std::cout); }

} // namespace qsol::proof
