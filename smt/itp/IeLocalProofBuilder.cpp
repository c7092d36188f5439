// The ie-local rewriting: the chains that resolve on non-local atoms are
// unfolded into ladders of binary resolutions (clause sets tracked per
// node), and each resolution on a non-local atom is pushed past the local
// resolution above it: into the premise that holds the atom's negative
// literal when that one is a local resolution, else into the other. A
// resolution pushed into a local one is resolved with whichever of its
// premises brought the literal in; where both did, the local resolution is
// redone over both raised halves. The input proof is then rebuilt over the
// replacements, so resolutions whose pivot a new premise no longer holds
// are dropped. Builder-made chains are kept on a list with one reference
// each, and every link takes its own reference, so the returned proof
// keeps alive exactly what it uses.
#include "smt/itp/IeLocalProofBuilder.h"

#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofSimplifier.h"
#include "smt/dpll/ProofWalk.h"
#include "smt/utils/ScopeExit.h"

namespace qsol::itp {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

// Rewrites a resolution proof so that steps on non-local atoms move towards the leaves. build
// lists the chains with such steps, make_ie_local turns each into binary resolutions and raises
// them, and rebuild puts the results into the whole proof. The decisions rest on clause_sets_, the
// literals each node derives, so a node's set must be recorded before it is resolved or pushed.
// The maps hold plain pointers to nodes that created_ keeps alive, which is why reset clears them
// together.
IeLocalProofBuilder::error::~error() = default;

IeLocalProofBuilder::~IeLocalProofBuilder() { reset(); }

bool IeLocalProofBuilder::is_chain(Proof *p) { return dynamic_cast<BooleanResolutionChain *>(p) != nullptr; }

bool IeLocalProofBuilder::is_binary(Proof *p)
{
    auto *c = dynamic_cast<BooleanResolutionChain *>(p);
    return c && c->get_steps().size() == 1;
}

// The casts here and in right and pivot are unchecked: the node must be a chain, and the other two
// also need at least one step.
proof::Proof *IeLocalProofBuilder::left(Proof *p) { return static_cast<BooleanResolutionChain *>(p)->get_first(); }
proof::Proof *IeLocalProofBuilder::right(Proof *p)
{
    return static_cast<BooleanResolutionChain *>(p)->get_steps().front().second;
}
int IeLocalProofBuilder::pivot(Proof *p) { return static_cast<BooleanResolutionChain *>(p)->get_steps().front().first; }

bool IeLocalProofBuilder::is_nonlocal_pivot(int lit) const
{
    Term *atom = classifier_.dpll()->var_term(lit_var(lit));
    // A variable without a term counts as local; the sign of the literal plays no part.
    return atom && classifier_.is_nonlocal_atom(atom);
}

bool IeLocalProofBuilder::contains(Proof *p, int lit) const
{
    auto it = clause_sets_.find(p);
    // A node with no recorded set answers false, the same as one that lacks the literal.
    return it != clause_sets_.end() && it->second.contains(lit);
}

// The result is borrowed from created_; whoever keeps it beyond reset must take a reference, as
// build does.
proof::Proof *IeLocalProofBuilder::new_chain(Proof *first)
{
    auto *c = new BooleanResolutionChain(first ? first->ref() : nullptr);
    created_.push_back(c);
    return c;
}

void IeLocalProofBuilder::reset()
{
    clause_sets_.clear();
    results_.clear();
    raised_.clear();
    binarized_.clear();
    // Chains link only to nodes made before them, so going backwards releases users ahead of what
    // they use.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        (*it)->release();
    }
    created_.clear();
}

bool IeLocalProofBuilder::is_leaf(Proof *p) { return dynamic_cast<ClauseHyp *>(p) || dynamic_cast<TheoryLemma *>(p); }

void IeLocalProofBuilder::compute_clauses(Proof *root)
{
    proof::walk_post_order(root, [&](Proof *p) { return clause_sets_.count(p) != 0; }, [&](Proof *p) {
        auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
        if (!chain) {
            if (!is_leaf(p)) {
                throw error("unrecognized proof step");
            }
            clause_sets_[p] = proof::leaf_clause(p);
            return;
        }
        proof::LiteralSet set = clause_sets_.at(chain->get_first());
        for (auto &[d, q] : chain->get_steps()) {
            // A step (d, q) resolves d in q against d ^ 1 in the chain so far: {p, ~q1} with d =
            // q1 and premise {q1, r} gives {p, r}.
            set.merge(clause_sets_.at(q));
            set.erase(d);
            set.erase(d ^ 1);
        }
        clause_sets_[p] = set;
    });
}

void IeLocalProofBuilder::collect_nonlocal_chains(Proof *root, std::vector<Proof *> &out)
{
    proof::for_each_node(root, [&](Proof *p) {
        auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
        if (!chain) {
            return;
        }
        for (auto &s : chain->get_steps()) {
            if (is_nonlocal_pivot(s.first)) {
                out.push_back(p);
                // Leaves only this node's visit, so a chain with several non-local pivots is
                // listed once.
                return;
            }
        }
    });
}

// A chain over A with steps (d1, B) and (d2, C) becomes two chains, A with B on d1 and that result
// with C on d2. The copies are remembered for the whole build, so listed chains that share a
// subproof share its copy.
proof::Proof *IeLocalProofBuilder::binarize(Proof *root)
{
    proof::walk_post_order(root, [&](Proof *p) { return binarized_.count(p) != 0; }, [&](Proof *p) {
        auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
        if (!chain) {
            binarized_[p] = p;
            if (is_leaf(p)) {
                clause_sets_[p] = proof::leaf_clause(p);
            }
            return;
        }
        Proof *cur = binarized_.at(chain->get_first());
        proof::LiteralSet set = clause_sets_[cur];
        for (auto &[d, q] : chain->get_steps()) {
            Proof *copy = binarized_.at(q);
            auto *next = static_cast<BooleanResolutionChain *>(new_chain(cur));
            next->add_step(d, copy ? copy->ref() : nullptr);
            set.merge(clause_sets_[copy]);
            set.erase(d);
            set.erase(d ^ 1);
            // Each intermediate node needs its own set, because push_into later asks which
            // literals it holds.
            clause_sets_[next] = set;
            cur = next;
        }
        binarized_[p] = cur;
    });
    return binarized_.at(root);
}

// Expects l ^ 1 in p1 and l in p2. If p1 is {~x, a} and p2 is {x, b}, the result is {a, b}; if p1
// is only {a}, it already derives a subset of that and is returned itself, so the result need not
// be a new chain.
proof::Proof *IeLocalProofBuilder::resolve(Proof *p1, int l, Proof *p2)
{
    if (lacks(p1, l ^ 1)) {
        return p1;
    }
    if (lacks(p2, l)) {
        return p2;
    }
    auto *c = static_cast<BooleanResolutionChain *>(new_chain(p1));
    c->add_step(l, p2->ref());
    proof::LiteralSet set = clause_sets_[p1];
    set.merge(clause_sets_[p2]);
    set.erase(l);
    set.erase(l ^ 1);
    clause_sets_[c] = set;
    return c;
}

void IeLocalProofBuilder::set_raised(Proof *q, Proof *p)
{
    auto it = raised_.find(q);
    // An entry mapping a proof to itself is provisional and may be replaced; any other result is
    // final.
    if (it != raised_.end() && it->second != p && it->second != q) {
        throw error("set_raised on an already-raised proof");
    }
    raised_[q] = p;
}

// Pushes the resolution p on x into its premise q, a local binary
// resolution; r is p's other premise. q_is_negative: q holds the negative
// literal of x.
proof::Proof *IeLocalProofBuilder::push_into(Proof *p, Proof *q, Proof *r, bool q_is_negative, int x)
{
    // Resolves a premise of q with r, keeping the side with the negative literal first as resolve
    // expects.
    auto res = [&](Proof *n) { return q_is_negative ? resolve(n, x, r) : resolve(r, x, n); };
    const int got = q_is_negative ? (x ^ 1) : x;
    Proof *ql = left(q), *qr = right(q);
    const int y = pivot(q); // qr holds y, ql its complement
    const bool hit_l = contains(ql, got), hit_r = contains(qr, got);
    Proof *result;
    if (hit_l && hit_r) {
        // r already puts the complement of y into the conclusion, so ql may keep it and the step
        // on y is not needed. From ql {~x, ~y, a}, qr {~x, y, b} and r {x, ~y} the old result was
        // {~y, a, b}; ql with r alone gives {~y, a}.
        if (contains(r, y ^ 1)) {
            result = raise(res(ql));
        } else if (contains(r, y)) {
            result = raise(res(qr));
        } else {
            // Each half is resolved with r before y is resolved, so the recursion works on a
            // premise of q instead of q, which is what makes it end.
            Proof *a = raise(res(ql));
            Proof *b = raise(res(qr));
            result = resolve(a, y, b);
        }
    } else {
        // k brought in the literal of x and o did not; m is the literal of y that o holds.
        Proof *k = hit_l ? ql : qr;
        Proof *o = hit_l ? qr : ql;
        const int m = o == qr ? y : (y ^ 1);
        if (contains(r, m ^ 1)) {
            result = raise(res(k));
        } else if (contains(r, m)) {
            // o has no literal of x, and r already contributes m to the conclusion, so o alone
            // derives a subset and r is not needed.
            result = raise(o);
        } else {
            // The order of the two steps is swapped. With k {~x, ~y, a}, o {y, b} and r {x, c}, k
            // and r give {~y, a, c}, and resolving that with o gives {a, b, c} as before.
            result = resolve(raise(res(k)), m, o);
        }
    }
    set_raised(p, result);
    return result;
}

proof::Proof *IeLocalProofBuilder::raise(Proof *p)
{
    if (!is_binary(p)) {
        set_raised(p, p);
        return p;
    }
    auto it = raised_.find(p);
    // An entry equal to p itself does not settle the matter, so the work is done again.
    if (it != raised_.end() && it->second != p) {
        return it->second;
    }
    const int d = pivot(p);
    // Clearing the low bit gives the positive literal: pivot 7 gives x = 6, with the negative
    // literal in the right antecedent.
    const int x = d & ~1;
    // the step antecedent holds d, the first antecedent its complement
    Proof *pp = (d & 1) ? left(p) : right(p);
    Proof *pn = (d & 1) ? right(p) : left(p);
    if (is_binary(pn) && !is_nonlocal_pivot(pivot(pn))) {
        return push_into(p, pn, pp, true, x);
    }
    if (is_binary(pp)) {
        return push_into(p, pp, pn, false, x);
    }
    Proof *result = p;
    // Two non-chain premises end the pushing. If the negative one came second, the step is remade
    // with it first and x as pivot, so such resolutions share one form.
    if (!is_chain(pn) && !is_chain(pp) && left(p) != pn) {
        auto *c = static_cast<BooleanResolutionChain *>(new_chain(pn));
        c->add_step(x, pp->ref());
        clause_sets_[c] = clause_sets_[p];
        result = c;
    }
    set_raised(p, result);
    return result;
}

proof::Proof *IeLocalProofBuilder::make_ie_local(Proof *n)
{
    Proof *b = binarize(n);
    // the binary copy's chains all have one step: first antecedent left,
    // step antecedent right
    proof::for_each_node(b, [&](Proof *r) {
        if (!is_binary(r)) {
            if (!raised_.count(r)) {
                raised_[r] = r;
            }
            return;
        }
        if (raised_.count(r)) {
            return; // met through another listed chain
        }
        Proof *rl = raised_of(left(r)), *rr = raised_of(right(r));
        const int d = pivot(r);
        Proof *x;
        if (is_nonlocal_pivot(d)) {
            x = resolve(rl, d, rr);
            // When resolve hands back an antecedent, that proof has already been raised; only a
            // new chain needs it.
            if (x != rl && x != rr) {
                x = raise(x);
            }
        } else if (rl == left(r) && rr == right(r)) {
            // Neither antecedent changed, so the node is kept instead of copied.
            x = r;
        } else {
            // A local step is redone over its new antecedents, and drops out if one of them lost
            // the pivot literal.
            x = resolve(rl, d, rr);
        }
        set_raised(r, x);
    });
    return raised_of(b);
}

proof::Proof *IeLocalProofBuilder::rebuild(Proof *root)
{
    // build has already entered the replacements of the listed chains, so the walk treats those
    // nodes as done and does not go below them.
    std::unordered_map<Proof *, Proof *> &map = results_;
    proof::walk_post_order(root, [&](Proof *p) { return map.count(p) != 0; }, [&](Proof *p) {
        auto *chain = dynamic_cast<BooleanResolutionChain *>(p);
        if (!chain) {
            if (!is_leaf(p)) {
                throw error("unrecognized proof rule");
            }
            map[p] = p;
            return;
        }
        bool same = map.at(chain->get_first()) == chain->get_first();
        for (auto &s : chain->get_steps()) {
            same = same && map.at(s.second) == s.second;
        }
        // An unchanged chain is shared with the input proof.
        if (same) {
            map[p] = p;
            return;
        }
        Proof *t0 = map.at(chain->get_first());
        // Clause sets are computed only for premises of changed chains, and must be there before
        // the tests below.
        compute_clauses(t0);
        auto *v = static_cast<BooleanResolutionChain *>(new_chain(t0));
        proof::LiteralSet set = clause_sets_.at(t0);
        for (auto &[d, q] : chain->get_steps()) {
            Proof *f = map.at(q);
            compute_clauses(f);
            if (!contains(f, d)) {
                // the premise no longer holds the literal: it alone
                // derives a subset of the resolvent
                v = static_cast<BooleanResolutionChain *>(new_chain(f));
                // The steps gathered so far are given up with the old chain, which stays on
                // created_ until reset.
                set = clause_sets_.at(f);
                continue;
            }
            if (!set.contains(d ^ 1)) {
                continue; // the chain so far already lacks the literal
            }
            v->add_step(d, f->ref());
            set.merge(clause_sets_.at(f));
            set.erase(d);
            set.erase(d ^ 1);
        }
        // If every step was skipped, the chain proves just its first antecedent and is replaced by
        // it.
        Proof *out = v->get_steps().empty() ? v->get_first() : v;
        clause_sets_[out] = set;
        map[p] = out;
    });
    return map.at(root);
}

proof::Proof *IeLocalProofBuilder::build(Proof *root)
{
    reset();
    // Cleans up on an exception too. On success the returned proof's extra reference is taken
    // before this runs, so it survives.
    ScopeExit reset_at_end([this] { reset(); });
    std::vector<Proof *> listed;
    collect_nonlocal_chains(root, listed);
    if (listed.empty()) {
        reset_at_end.dismiss();
        // The caller owns one reference here as well, though the proof is the input itself.
        return root->ref();
    }
    for (Proof *n : listed) {
        // Later chains reuse the raised and binary copies of earlier ones, so the maps are not
        // reset between rounds.
        results_[n] = make_ie_local(n);
    }
    return rebuild(root)->ref();
}

void IeLocalProofBuilder::print_literal(int lit, std::ostream &out)
{
    Term *atom = classifier_.dpll()->var_term(lit_var(lit));
    if (!atom) {
        // Without a term the variable number is printed, as in <~12> for the negative literal of
        // variable 12.
        out << "<" << (lit_sign(lit) ? "~" : "") << lit_var(lit) << ">";
        return;
    }
    out << (lit_sign(lit) ? "!" : "") << classifier_.dpll()->get_term_manager()->term_to_string(atom);
}

void IeLocalProofBuilder::print(Proof *root, std::ostream &out)
{
    std::unordered_map<Proof *, int> numbers;
    print_node(root, 0, numbers, out);
    out << "\n";
    out.flush();
}

void IeLocalProofBuilder::print_node(Proof *p, int depth, std::unordered_map<Proof *, int> &numbers,
                                     std::ostream &out)
{
    out << std::string(static_cast<std::size_t>(depth), ' ');
    auto seen = numbers.find(p);
    if (seen != numbers.end()) {
        // A shared node is printed in full once; later uses show only its number.
        out << "#" << seen->second;
        return;
    }
    // Taken before the node is entered in the map, so the root gets 2 and the next new node 3.
    const int number = static_cast<int>(numbers.size()) + 2;
    numbers[p] = number;
    out << "@" << number;
    if (auto *chain = dynamic_cast<BooleanResolutionChain *>(p)) {
        out << "(RES:\n";
        print_node(chain->get_first(), depth + 1, numbers, out);
        for (auto &[d, q] : chain->get_steps()) {
            Term *atom = classifier_.dpll()->var_term(lit_var(d));
            if (atom) {
                out << " [" << classifier_.dpll()->get_term_manager()->term_to_string(atom) << "]\n";
            } else {
                out << " [<" << (lit_sign(d) ? "~" : "") << lit_var(d) << ">]\n";
            }
            print_node(q, depth + 1, numbers, out);
        }
        out << ")";
    } else if (auto *hyp = dynamic_cast<ClauseHyp *>(p)) {
        out << "(HYP: ";
        for (int l : *hyp->get_clause()) {
            print_literal(l, out);
            out << " ";
        }
        out << ")";
    } else if (auto *lemma = dynamic_cast<TheoryLemma *>(p)) {
        out << "(TLEMMA: ";
        for (int l : *lemma->get_clause()) {
            print_literal(l, out);
            out << " ";
        }
        out << ")";
    } else {
        out << "(PROOF: " << static_cast<const void *>(p) << ")";
    }
    out.flush();
}

} // namespace qsol::itp
