// Export of refutations as numbered proof graphs: hand-made DPLL proofs
// (chains without steps, shared hypotheses, literals and their negations,
// empty clauses, lemmas without a theory export, steps on activation
// variables, ids and accessors, references given back), and refutations
// of the solver read back through the function interface: every chain's
// steps resolve on the pivot they name and the root proves the empty
// clause.
#include "smt/api/qsol.h"
#include "smt/dpll/DpllProof.h"
#include "smt/env/Environment.h"
#include "smt/tests/dpll_support.h"
#include "smt/theory/ProofManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace qsol {
namespace {

struct Fixture {
    Configuration config;
    TermManager tm;
    DpllSolver dpll{&config.dpll, &tm};
    std::vector<Term *> atoms = testing::make_atoms(tm, dpll, 3, 'p');
    int activation = dpll.push_backtrack_point(); // a selector: a variable without a term
    int gate = dpll.new_var(); // no term and no selector: a gate of a clausified circuit

    // A clause hypothesis over engine literals (one reference, the caller's).
    proof::Proof *hyp(const std::vector<int> &lits)
    {
        return new dpll::proof::ClauseHyp(make_clause(false, 1, lits, false, false));
    }
};

std::string rule(const ProofNode *n) { return n && n->name() ? n->name() : ""; }

TEST(ProofExport, ChainsHypothesesAndLeaves)
{
    Fixture f;
    const int p0 = mk_lit(0, false), p1 = mk_lit(1, false), act = mk_lit(f.activation, false);
    // (p0 | p1), (!p0 | p1 | !act), (!p1): resolve on p0, then on p1, then
    // on act with the unit (act)
    proof::Proof *h1 = f.hyp({p0, p1});
    proof::Proof *h2 = f.hyp({lit_neg(p0), p1, lit_neg(act)});
    proof::Proof *h3 = f.hyp({lit_neg(p1)});
    proof::Proof *h4 = f.hyp({act});
    auto *chain = new dpll::proof::BooleanResolutionChain(h1);
    chain->add_step(p0, h2);
    chain->add_step(p1, h3);
    chain->add_step(act, h4);
    const std::uint32_t before = chain->refcount();
    {
        ProofManager pm(&f.tm, &f.dpll, nullptr, chain);
        ProofNode *root = pm.get_root();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(pm.get_root(), root) << "translated once";
        EXPECT_EQ(rule(root), "res-chain");
        // first antecedent, then (pivot leaf, antecedent) per step; the
        // step on the activation variable is gone with its antecedent
        ASSERT_EQ(root->arity(), 5u);
        EXPECT_EQ(root->child(5), nullptr);
        EXPECT_EQ(root->child(1)->term(), f.atoms[0]);
        EXPECT_EQ(root->child(3)->term(), f.atoms[1]);
        ProofNode *first = root->child(0), *second = root->child(2);
        EXPECT_EQ(rule(first), "clause-hyp");
        ASSERT_EQ(first->arity(), 2u);
        ASSERT_EQ(second->arity(), 2u) << "the activation literal has no leaf";
        EXPECT_EQ(second->child(0)->term(), f.tm.make_not(f.atoms[0]));
        // one leaf per term: p1 in two clauses and as a pivot
        EXPECT_EQ(first->child(1), second->child(1));
        EXPECT_EQ(first->child(1), root->child(3));
        // a literal and its negation have two leaves
        EXPECT_NE(first->child(0), second->child(0));
        // ids: from 1, children before parents
        std::set<std::intptr_t> ids;
        std::vector<ProofNode *> stack{root};
        while (!stack.empty()) {
            ProofNode *n = stack.back();
            stack.pop_back();
            ids.insert(n->id());
            for (std::size_t i = 0; i < n->arity(); ++i) {
                EXPECT_LT(n->child(i)->id(), n->id());
                stack.push_back(n->child(i));
            }
            if (n->is_term()) {
                EXPECT_EQ(n->name(), nullptr);
                EXPECT_EQ(n->arity(), 0u);
                EXPECT_EQ(n->child(0), nullptr);
            } else {
                EXPECT_EQ(n->term(), nullptr);
            }
        }
        // the root is made last; the unit (act) was translated (id 1) but
        // no chain step leads to it any more
        EXPECT_EQ(*ids.begin(), 2);
        EXPECT_EQ(static_cast<std::size_t>(root->id()), pm.num_nodes());
        EXPECT_GT(chain->refcount(), before);
    }
    EXPECT_EQ(chain->refcount(), before) << "the manager gave its references back";
    chain->release();
}

// A variable without a term that is no selector (a gate a solver clausified
// into the engine) keeps its literals and steps, on a constant named after
// it: before, the steps vanished and the printed chain no longer resolved.
TEST(ProofExport, GatesKeepTheirSteps)
{
    Fixture f;
    const int p0 = mk_lit(0, false), g = mk_lit(f.gate, false);
    auto *chain = new dpll::proof::BooleanResolutionChain(f.hyp({g, p0}));
    chain->add_step(g, f.hyp({lit_neg(g)}));
    chain->add_step(p0, f.hyp({lit_neg(p0)}));
    proof::ProofPtr hold(chain);
    ProofManager pm(&f.tm, &f.dpll, nullptr, chain);
    ProofNode *root = pm.get_root();
    ASSERT_EQ(root->arity(), 5u);
    ProofNode *gate = root->child(1);
    ASSERT_TRUE(gate->is_term());
    EXPECT_EQ(gate->term()->get_decl()->get_name(), ".gate_" + std::to_string(f.gate));
    EXPECT_EQ(root->child(0)->child(0), gate);
    EXPECT_EQ(root->child(2)->child(0)->term(), f.tm.make_not(gate->term()));
    EXPECT_EQ(root->child(3)->term(), f.atoms[0]);
}

TEST(ProofExport, SharedHypothesesEmptyClausesAndLemmas)
{
    Fixture f;
    const int p0 = mk_lit(0, false);
    // a chain without steps over the empty clause
    {
        proof::ProofPtr lone(new dpll::proof::BooleanResolutionChain(f.hyp({})));
        ProofManager pm(&f.tm, &f.dpll, nullptr, lone.get());
        ProofNode *root = pm.get_root();
        ASSERT_EQ(root->arity(), 1u);
        EXPECT_EQ(rule(root->child(0)), "clause-hyp");
        EXPECT_EQ(root->child(0)->arity(), 0u);
        EXPECT_EQ(root->child(0)->id(), 1);
    }
    // one hypothesis under two chains is one node; a lemma whose theory
    // proof exports to nothing has only its literals
    proof::Proof *shared = f.hyp({p0});
    auto *left = new dpll::proof::BooleanResolutionChain(shared);
    shared->ref();
    auto *lemma = new dpll::proof::TheoryLemma(make_clause(false, 2, {lit_neg(p0)}, false, true), nullptr);
    left->add_step(p0, lemma);
    auto *top = new dpll::proof::BooleanResolutionChain(left);
    top->add_step(p0, shared);
    proof::ProofPtr hold(top);
    ProofManager pm(&f.tm, &f.dpll, nullptr, top);
    ProofNode *root = pm.get_root();
    ASSERT_EQ(root->arity(), 3u);
    ProofNode *inner = root->child(0);
    EXPECT_EQ(inner->child(0), root->child(2)) << "the shared hypothesis exported twice";
    ProofNode *l = inner->child(2);
    EXPECT_EQ(rule(l), "theory-lemma");
    ASSERT_EQ(l->arity(), 1u);
    EXPECT_EQ(l->child(0)->term(), f.tm.make_not(f.atoms[0]));
}

// --- refutations of the solver, read back through the function interface

using Clause = std::set<void *>; // literal terms

class Replay {
public:
    explicit Replay(qsol_env env) : env_(env) {}

    // The clause a node proves; every step is checked.
    Clause clause(qsol_proof n)
    {
        auto it = done_.find(n.repr);
        if (it != done_.end()) {
            return it->second;
        }
        const std::string name = qsol_proof_get_name(n) ? qsol_proof_get_name(n) : "";
        const int arity = qsol_proof_get_arity(n);
        Clause c;
        if (name == "res-chain") {
            ++chains;
            c = clause(qsol_proof_get_child(n, 0));
            EXPECT_EQ(arity % 2, 1) << "a step without its pivot or premise";
            for (int i = 1; i + 1 < arity; i += 2) {
                qsol_proof pivot = qsol_proof_get_child(n, static_cast<size_t>(i));
                EXPECT_EQ(qsol_proof_is_term(pivot), 1);
                c = resolve(c, clause(qsol_proof_get_child(n, static_cast<size_t>(i + 1))),
                            qsol_proof_get_term(pivot).repr);
            }
        } else if (name == "clause-hyp" || name == "theory-lemma") {
            for (int i = 0; i < arity; ++i) {
                qsol_proof k = qsol_proof_get_child(n, static_cast<size_t>(i));
                if (qsol_proof_is_term(k)) {
                    c.insert(qsol_proof_get_term(k).repr);
                }
            }
            lemmas += name == "theory-lemma" ? 1 : 0;
        } else {
            ADD_FAILURE() << "unexpected node " << name;
        }
        EXPECT_EQ(qsol_proof_get_child(n, static_cast<size_t>(arity)).repr, nullptr);
        done_[n.repr] = c;
        return c;
    }
    int chains = 0, lemmas = 0;

private:
    void *negation(void *t) { return qsol_make_not(env_, qsol_term{t}).repr; }
    Clause resolve(const Clause &c, const Clause &d, void *pivot)
    {
        void *neg = negation(pivot);
        const bool forward = c.count(neg) && d.count(pivot), backward = c.count(pivot) && d.count(neg);
        EXPECT_TRUE(forward || backward) << "the premises hold no complementary pivot";
        Clause out;
        for (void *x : c) {
            if (x != pivot && x != neg) {
                out.insert(x);
            }
        }
        for (void *x : d) {
            if (x != pivot && x != neg) {
                out.insert(x);
            }
        }
        return out;
    }
    qsol_env env_;
    std::map<void *, Clause> done_;
};

TEST(ProofExport, RefutationsReadBackThroughTheInterface)
{
    struct Case {
        const char *name;
        const char *script;
        bool theory;
    };
    const std::vector<Case> cases{
        {"boolean",
         "(declare-fun a () Bool)(declare-fun b () Bool)(declare-fun c () Bool)"
         "(assert (or a b))(assert (or (not a) c))(assert (or (not b) c))(assert (not c))",
         false},
        {"arithmetic",
         "(declare-fun x () Real)(declare-fun y () Real)(declare-fun p () Bool)"
         "(assert (or p (< x y)))(assert (or (not p) (< x y)))(assert (< y (- x 1)))",
         true},
        {"functions",
         "(declare-sort U 0)(declare-fun f (U) U)(declare-fun a () U)(declare-fun b () U)"
         "(assert (= a b))(assert (or (not (= (f a) (f b))) (= a (f a))))(assert (not (= (f a) (f b))))",
         true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        qsol_config cfg = qsol_create_config();
        ASSERT_EQ(qsol_set_option(cfg, "proof_generation", "true"), 0);
        // top-level propagation would refute the problems before the engine
        ASSERT_EQ(qsol_set_option(cfg, "preprocessor.toplevel_propagation", "false"), 0);
        qsol_env env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        qsol_term problem = qsol_from_smtlib2(env, k.script);
        ASSERT_NE(problem.repr, nullptr) << qsol_last_error_message(env);
        ASSERT_EQ(qsol_assert_formula(env, problem), 0);
        ASSERT_EQ(qsol_solve(env), QSOL_UNSAT);
        qsol_proof_manager pm = qsol_get_proof_manager(env);
        ASSERT_NE(pm.repr, nullptr);
        qsol_proof root = qsol_get_proof(pm);
        ASSERT_NE(root.repr, nullptr);
        Replay replay(env);
        EXPECT_TRUE(replay.clause(root).empty()) << "the root is not the empty clause";
        EXPECT_GT(replay.chains, 0);
        if (k.theory) {
            EXPECT_GT(replay.lemmas, 0);
        }
        qsol_destroy_proof_manager(pm);
        qsol_destroy_env(env);
    }
}

} // namespace
} // namespace qsol
