// Proofs of the difference-logic solver, their interpolants and their nodes
// in the proof graph (see DlSolverInterface.h).
//
// A refutation is a set of literals over difference atoms: each literal is
// one edge (two for an equality) of a small constraint graph, which holds a
// cycle of negative weight. A literal belongs to A when its atom is A's
// (as the classifier says, or else by its symbols); the partial
// interpolant is the constraint of the runs of A's edges along the cycle
// (see CycleRuns.h), summed into one linear constraint, or, under the
// interpolation mode that keeps sums apart, their conjunction of
// difference constraints; the mode that exchanges the sides takes B's runs
// and negates them. A literal that its numbers alone make false refutes
// the set by itself. Split lemmas are interpolated by the sides of their
// three atoms.
//
// Exported, a refutation is the sum (rule "la-comb", factors 1) of its
// negative cycle's literals as hypotheses ("la-hyp", an equality "la-hyp-eq"
// with the bound its edge stands for), a literal false by its numbers
// "la-unit", a split lemma "la-spliteq".
#include "smt/dpll/DpllProof.h"
#include "smt/itp/SymbolClass.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/dl/DlProof.h"
#include "smt/theory/dl/DlSolverInterface.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/itp/Interpolator.h"

#include <map>
#include <unordered_map>

namespace qsol {

bool DlSolverInterface::proofs_wanted(const LaConfig *config)
{
    const Configuration *root = config && config->owner ? config->owner->owner : nullptr;
    return root && (root->interpolation || (root->proof_generation && root->unsat_core_generation == 0));
}

proof::Proof *DlSolverInterface::refutation_of_implied(TheoryLit lit, const std::vector<TheoryLit> &reasons) const
{
    std::vector<TheoryLit> lits = reasons;
    lits.push_back(lit ^ 1);
    return new dl::DlRefutation(std::move(lits));
}

void DlSolverInterface::refuted_edges(const std::vector<TheoryLit> &lits, const std::function<bool(TheoryLit)> &in_a,
                                      std::vector<dl::SideEdge> &edges, std::vector<Term *> &node_terms,
                                      TheoryLit &alone, std::vector<std::pair<TheoryLit, int>> *origins) const
{
    std::unordered_map<int, int> local;
    auto node = [&](int v) {
        auto [it, fresh] = local.emplace(v, static_cast<int>(node_terms.size()));
        if (fresh) {
            node_terms.push_back(term_of_node_[static_cast<std::size_t>(v)]);
        }
        return it->second;
    };
    alone = 0;
    for (TheoryLit l : lits) {
        const int index = atom_index(theory_lit_atom(l));
        if (index < 0) {
            throw error("difference logic: a refuted literal over an atom not told");
        }
        const Atom &a = atoms_[static_cast<std::size_t>(index)];
        const bool neg = theory_lit_negated(l);
        if (a.fixed != 0) {
            if ((a.fixed > 0) == neg) {
                alone = l;
                return;
            }
            continue;
        }
        const bool side = in_a(l);
        // p - q <= c is the edge q -> p of weight c
        if (a.eq) {
            if (!neg) {
                edges.push_back({node(a.q), node(a.p), a.c, side});
                edges.push_back({node(a.p), node(a.q), dl::Weight(la::negate(a.c.c), 0), side});
                if (origins) {
                    origins->emplace_back(l, -1);
                    origins->emplace_back(l, 1);
                }
            }
            continue;
        }
        if (neg) {
            edges.push_back({node(a.p), node(a.q), negated_bound(a), side});
        } else {
            edges.push_back({node(a.q), node(a.p), a.c, side});
        }
        if (origins) {
            origins->emplace_back(l, 0);
        }
    }
}

Term *DlSolverInterface::runs_term(const std::vector<dl::Run> &runs, const std::vector<Term *> &node_terms,
                                   bool sum) const
{
    TermManager &tm = *term_manager;
    // the runs' left sides as sums of terms, and their bounds
    auto atom = [&](const std::map<std::size_t, std::pair<Term *, Number>> &lhs, const dl::Weight &w) -> Term * {
        Term *s = nullptr;
        for (const auto &[id, tc] : lhs) {
            if (tc.second.is_zero()) {
                continue;
            }
            Term *prod = tc.second == Number(1L) ? tc.first : tm.make_times(tm.make_number(tc.second), tc.first);
            s = s ? tm.make_plus(s, prod) : prod;
        }
        const bool strict = w.k < 0;
        if (!s) {
            const int sign = w.c.sign();
            return (strict ? sign > 0 : sign >= 0) ? tm.make_true() : tm.make_false();
        }
        Term *bound = tm.make_number(w.c);
        return strict ? tm.make_not(tm.make_leq(bound, s)) : tm.make_leq(s, bound);
    };
    auto add = [&](std::map<std::size_t, std::pair<Term *, Number>> &lhs, int v, long c) {
        Term *t = node_terms[static_cast<std::size_t>(v)];
        if (!t) {
            return;
        }
        auto &entry = lhs.try_emplace(t->get_id(), t, Number(0L)).first->second;
        entry.second += Number(c);
    };
    std::map<std::size_t, std::pair<Term *, Number>> total;
    dl::Weight bound;
    Term *conj = tm.make_true();
    for (const dl::Run &r : runs) {
        if (sum) {
            add(total, r.to, 1);
            add(total, r.from, -1);
            bound = bound + r.w;
            continue;
        }
        std::map<std::size_t, std::pair<Term *, Number>> lhs;
        add(lhs, r.to, 1);
        add(lhs, r.from, -1);
        conj = tm.make_and(conj, atom(lhs, r.w));
    }
    return sum ? atom(total, bound) : conj;
}

Term *DlSolverInterface::refutation_interpolant(itp::TermClassifier &classifier,
                                                const std::vector<TheoryLit> &lits) const
{
    TermManager &tm = *term_manager;
    // an atom the classifier does not know is judged by its symbols; the
    // common ones are B's
    auto in_a = [&](TheoryLit l) {
        Term *atom = theory_lit_atom(l);
        const itp::TermClass k = classifier.classify(atom);
        return (k == itp::UNKNOWN ? classifier.classify_deep(atom) : k) == itp::A_LOCAL;
    };
    std::vector<dl::SideEdge> edges;
    std::vector<Term *> node_terms;
    TheoryLit alone = 0;
    refuted_edges(lits, in_a, edges, node_terms, alone);
    if (alone != 0) {
        return in_a(alone) ? tm.make_false() : tm.make_true();
    }
    const int mode = config_->interpolation_mode;
    const bool swap = mode == 2;
    const dl::CycleRuns c = dl::cycle_runs(edges, static_cast<int>(node_terms.size()), swap);
    if (!c.found) {
        throw error("difference logic: a refuted set without a negative cycle");
    }
    Term *itp;
    if (c.all_a) {
        itp = tm.make_false();
    } else {
        itp = runs_term(c.runs, node_terms, mode != 1);
    }
    if (swap) {
        itp = tm.make_not(itp);
    }
    // a partial interpolant speaks of the symbols both sides share only
    if (itp::symbol_class(classifier, itp) != itp::AB_COMMON) {
        throw error("difference logic: AB-mixed term in the interpolant");
    }
    return itp;
}

Term *DlSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    if (auto *r = dynamic_cast<dl::DlRefutation *>(p)) {
        return refutation_interpolant(classifier, r->literals);
    }
    if (la_) {
        return la_->interpolate(classifier, p);
    }
    if (auto *s = dynamic_cast<la::LaEqSplitLemma *>(p)) {
        try {
            return la::Interpolator::itp_eq_split_lemma(*term_manager, classifier, *s);
        } catch (const la::Interpolator::error &e) {
            throw error(std::string("difference logic: ") + e.what());
        }
    }
    throw error("difference logic: interpolation of a proof of another theory");
}

std::pair<proof::Proof *, proof::Proof *> DlSolverInterface::split_proof(itp::TermClassifier &classifier,
                                                                         proof::Proof *p, EqSubstMap &map)
{
    // the refutations here speak of no interface equality: nothing to split
    if (la_ && !dynamic_cast<dl::DlRefutation *>(p)) {
        return la_->split_proof(classifier, p, map);
    }
    return {p ? p->ref() : nullptr, nullptr};
}

ProofNode *DlSolverInterface::export_proof(ProofManager &pm, proof::Proof *p)
{
    if (!p) {
        return nullptr;
    }
    if (ProofNode *n = pm.find(p)) {
        return n;
    }
    TermManager &tm = *term_manager;
    auto literal_term = [&](TheoryLit l) {
        Term *atom = theory_lit_atom(l);
        return theory_lit_negated(l) ? tm.make_not(atom) : atom;
    };
    ProofNode *n = nullptr;
    if (auto *r = dynamic_cast<dl::DlRefutation *>(p)) {
        std::vector<dl::SideEdge> edges;
        std::vector<Term *> node_terms;
        std::vector<std::pair<TheoryLit, int>> origins;
        TheoryLit alone = 0;
        refuted_edges(
            r->literals, [](TheoryLit) { return true; }, edges, node_terms, alone, &origins);
        if (alone != 0) {
            n = pm.make_rule("la-unit", {pm.make_term(literal_term(alone ^ 1))});
        } else {
            // the sum of the negative cycle's constraints, an equality taken
            // as the bound its edge stands for
            ProofNode *one = pm.make_term(tm.make_number(Number(1L)));
            for (std::size_t e : dl::negative_cycle(edges, static_cast<int>(node_terms.size()))) {
                const auto [l, dir] = origins[e];
                ProofNode *lit = pm.make_term(literal_term(l));
                ProofNode *hyp =
                    dir == 0 ? pm.make_rule("la-hyp", {lit})
                             : pm.make_rule("la-hyp-eq",
                                            {pm.make_term(tm.make_number(Number(static_cast<long>(dir)))), lit});
                n = n ? pm.make_rule("la-comb", {one, n, one, hyp}) : hyp;
            }
        }
    } else if (auto *s = dynamic_cast<la::LaEqSplitLemma *>(p); s && !la_) {
        n = pm.make_rule("la-spliteq", {pm.make_term(s->equality), pm.make_term(s->first), pm.make_term(s->second)});
    } else if (la_) {
        return la_->export_proof(pm, p);
    }
    if (n) {
        pm.record(p, n);
    }
    return n;
}

} // namespace qsol
