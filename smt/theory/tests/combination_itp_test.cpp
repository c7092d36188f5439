// Interpolants and proofs of problems that mix uninterpreted functions with
// linear arithmetic. Every interpolant is checked by the solver itself (A
// and not I unsatisfiable, I and B unsatisfiable, I over the symbols both
// sides share); every proof is replayed: each resolution chain resolves its
// premises' clauses down to the empty clause, each theory lemma is valid
// (its negation is unsatisfiable) and the hypotheses of its theory proof are
// atoms of the lemma.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

using namespace qsol;
using testing_itp::solve_alone;

namespace {

// Parses the assertions of a script into terms of tm, after declarations.
std::vector<Term *> parse(Environment &env, const std::string &decls, const std::vector<std::string> &assertions)
{
    std::vector<Term *> before, after;
    env.get_asserted_formulas(before);
    std::string script = decls;
    for (const auto &a : assertions) {
        script += "(assert " + a + ")";
    }
    std::istringstream in(script);
    std::ostringstream out;
    SmtLib2Script(env, out).run(in);
    EXPECT_EQ(out.str().find("error"), std::string::npos) << out.str();
    env.get_asserted_formulas(after);
    return std::vector<Term *>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
}

// --- proof replay

using Node = ProofNode;

// The literal terms of a clause node (its leaves).
std::vector<Term *> clause_of(const Node *n)
{
    std::vector<Term *> out;
    for (const Node *c : *n) {
        if (c->term()) {
            out.push_back(c->term());
        }
    }
    return out;
}

Term *atom_of(TermManager &tm, Term *t)
{
    while (t->get_decl() == tm.get_not_decl()) {
        t = t->get_arg(0);
    }
    return t;
}

class ProofReplay {
public:
    explicit ProofReplay(TermManager &tm) : tm_(tm) {}

    // The clause a node proves; every step on the way is checked.
    std::vector<Term *> replay(const Node *n)
    {
        auto it = done_.find(n);
        if (it != done_.end()) {
            return it->second;
        }
        std::vector<Term *> clause;
        const std::string rule = n->name() ? n->name() : "";
        if (rule == "res-chain") {
            // the first premise, then (pivot atom, premise) per step
            EXPECT_EQ(n->arity() % 2, 1u) << "a step without its pivot or premise";
            clause = replay(n->child(0));
            for (std::size_t i = 1; i + 1 < n->arity(); i += 2) {
                EXPECT_TRUE(n->child(i)->is_term());
                clause = resolve(clause, replay(n->child(i + 1)), n->child(i)->term());
            }
        } else if (rule == "clause-hyp") {
            clause = clause_of(n);
        } else if (rule == "theory-lemma") {
            clause = clause_of(n);
            check_lemma(n, clause);
        } else {
            ADD_FAILURE() << "unexpected node " << rule;
        }
        done_[n] = clause;
        return clause;
    }
    int lemmas = 0, theory_proofs = 0, chains = 0;
    std::set<std::string> rules;

private:
    bool complementary(Term *x, Term *y) { return tm_.make_not(x) == y || tm_.make_not(y) == x; }

    std::vector<Term *> resolve(const std::vector<Term *> &c, const std::vector<Term *> &d, Term *pivot)
    {
        std::vector<Term *> out;
        int pivots = 0;
        for (Term *x : c) {
            bool clashes = std::any_of(d.begin(), d.end(), [&](Term *y) { return complementary(x, y); });
            pivots += clashes ? 1 : 0;
            if (clashes) {
                EXPECT_EQ(atom_of(tm_, x), pivot) << "a step resolves on another atom than its pivot";
            }
            if (!clashes && std::find(out.begin(), out.end(), x) == out.end()) {
                out.push_back(x);
            }
        }
        for (Term *y : d) {
            bool clashes = std::any_of(c.begin(), c.end(), [&](Term *x) { return complementary(x, y); });
            if (!clashes && std::find(out.begin(), out.end(), y) == out.end()) {
                out.push_back(y);
            }
        }
        EXPECT_EQ(pivots, 1) << "a resolution step needs exactly one pivot";
        return out;
    }

    void check_lemma(const Node *n, const std::vector<Term *> &clause)
    {
        ++lemmas;
        std::vector<Term *> negated;
        std::set<Term *> atoms;
        for (Term *l : clause) {
            negated.push_back(tm_.make_not(l));
            atoms.insert(atom_of(tm_, l));
        }
        EXPECT_EQ(solve_alone(tm_, negated), 0) << "an invalid theory lemma";
        for (const Node *c : *n) {
            if (c->term()) {
                continue;
            }
            ++theory_proofs;
            // the case atoms of integer branches are hypotheses too
            std::vector<const Node *> todo{c};
            while (!todo.empty()) {
                const Node *x = todo.back();
                todo.pop_back();
                for (const Node *k : *x) {
                    if (!k->term()) {
                        todo.push_back(k);
                    } else if (std::string(x->name() ? x->name() : "") == "la-branch-and-bound") {
                        atoms.insert(atom_of(tm_, k->term()));
                    }
                }
            }
            // every Boolean leaf of the theory proof is an atom of the lemma,
            // or, below a chain of theories, one of the chain's equalities
            std::vector<std::pair<const Node *, std::set<Term *>>> stack{{c, {}}};
            while (!stack.empty()) {
                auto [x, chained] = stack.back();
                stack.pop_back();
                if (x->term()) {
                    if (x->term()->get_type() == tm_.get_bool_type() && x->term() != tm_.make_true()) {
                        Term *atom = atom_of(tm_, x->term());
                        EXPECT_TRUE(atoms.count(atom) || chained.count(atom))
                            << "a hypothesis outside the lemma: " << tm_.term_to_string(x->term()) << " in "
                            << x->term()->get_id();
                    }
                    continue;
                }
                rules.insert(x->name());
                if (std::string(x->name() ? x->name() : "") == "nelson-oppen") {
                    ++chains;
                    // the head, then each equality with its proof
                    EXPECT_EQ(x->arity() % 2, 1u) << "a chain without its head";
                    for (std::size_t i = 1; i < x->arity(); i += 2) {
                        Term *eq = x->child(i)->term();
                        EXPECT_TRUE(eq && tm_.is_equal_decl(eq->get_decl())) << "a chain step without its equality";
                        if (eq) {
                            chained.insert(eq);
                        }
                    }
                }
                for (const Node *k : *x) {
                    stack.emplace_back(k, chained);
                }
            }
        }
    }

    TermManager &tm_;
    std::map<const Node *, std::vector<Term *>> done_;
};

enum Outcome { CHECKED, SAT, REFUSED };

// Solves A and B as two interpolation groups and checks the interpolant of
// an unsatisfiable pair; the refutation it came from is replayed, and the
// chains of theories met in it are added to chains. An interpolation the
// solver declines (an error, never a wrong answer) is REFUSED.
Outcome check_interpolant(const std::string &decls, const std::vector<std::string> &a_text,
                          const std::vector<std::string> &b_text, std::string *why = nullptr,
                          int *chains = nullptr)
{
    Configuration plain;
    Environment parser(plain);
    TermManager &tm = parser.get_term_manager();
    std::vector<Term *> a = parse(parser, decls, a_text);
    std::vector<Term *> b = parse(parser, "", b_text);
    Configuration config;
    config.interpolation = true;
    Environment env(config, &tm);
    const int ga = testing_itp::assert_in_groups(env, a, b);
    const int answer = env.solve();
    if (answer != 0) {
        std::vector<Term *> all = a;
        all.insert(all.end(), b.begin(), b.end());
        EXPECT_EQ(solve_alone(tm, all), answer) << "the answer changes with interpolation";
        return SAT;
    }
    Term *itp = nullptr;
    try {
        itp = env.get_interpolant({ga});
    } catch (const Exception &e) {
        if (why) {
            *why = e.what();
        }
        return REFUSED;
    }
    testing_itp::expect_interpolant(tm, a, b, itp);
    ProofManager pm(&tm, env.get_dpll(), env.get_theory_manager(), env.get_dpll()->get_proof());
    if (pm.get_root()) {
        ProofReplay replay(tm);
        EXPECT_TRUE(replay.replay(pm.get_root()).empty()) << "the root is not the empty clause";
        if (chains) {
            *chains += replay.chains;
        }
    }
    return CHECKED;
}

struct RandomTally {
    int checked = 0, refused = 0, chains = 0;
};

// Checks the interpolants of random problems, each side a conjunction of
// `fewest` to fewest + 2 literals.
RandomTally check_random_problems(const char *decls, int rounds, int fewest, const std::function<int(int)> &pick,
                                  const std::function<std::string(bool)> &literal)
{
    RandomTally t;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> a, b;
        for (int n = fewest + pick(3); n > 0; --n) {
            a.push_back(literal(true));
        }
        for (int n = fewest + pick(3); n > 0; --n) {
            b.push_back(literal(false));
        }
        std::string text;
        for (const auto &s : a) {
            text += " A: " + s;
        }
        for (const auto &s : b) {
            text += " B: " + s;
        }
        SCOPED_TRACE(text);
        const Outcome o = check_interpolant(decls, a, b, nullptr, &t.chains);
        t.checked += o == CHECKED ? 1 : 0;
        t.refused += o == REFUSED ? 1 : 0;
    }
    return t;
}

struct ItpCase {
    const char *name;
    const char *decls;
    std::vector<std::string> a, b;
};

const char *const real_decls = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)"
                               "(declare-fun a1 () Real)(declare-fun a2 () Real)(declare-fun b1 () Real)"
                               "(declare-fun b2 () Real)(declare-fun f (Real) Real)(declare-fun g (Real) Real)"
                               "(declare-fun h (Real) Real)";
const char *const int_decls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
                              "(declare-fun a1 () Int)(declare-fun a2 () Int)(declare-fun b1 () Int)"
                              "(declare-fun b2 () Int)(declare-fun f (Int) Int)(declare-fun g (Int) Int)"
                              "(declare-fun h (Int) Int)";

// Every case has an interpolant, and it checks.
void expect_checked(const std::vector<ItpCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(check_interpolant(c.decls, c.a, c.b, &why), CHECKED) << why;
    }
}

TEST(CombinationInterpolation, TableOfProblems)
{
    const std::vector<ItpCase> cases = {
        {"bounds on both sides", real_decls, {"(<= x a1)", "(<= a1 y)"}, {"(< y b1)", "(< b1 x)"}},
        {"sum through a local", real_decls, {"(= a1 (+ x 1))", "(<= a1 y)"}, {"(<= y x)"}},
        {"function of equal arguments", real_decls, {"(<= x y)", "(<= y x)"}, {"(not (= (f x) (f y)))"}},
        {"arithmetic on function values", real_decls, {"(= (f x) (+ y 1))"}, {"(= (f x) y)"}},
        {"equal by bounds, apart by function", real_decls, {"(<= x a1)", "(<= a1 y)", "(<= y x)"}, {"(< (f x) (f y))"}},
        {"function values bound a local",
         real_decls,
         {"(<= (f x) a1)", "(<= a1 (f y))", "(= x y)"},
         {"(< (f y) (f x))"}},
        {"chain through two functions",
         real_decls,
         {"(= (g x) (+ (f x) 1))", "(<= (f x) y)"},
         {"(> (g x) (+ y 2))", "(<= y (f x))"}},
        {"equality splits over the integers", int_decls, {"(<= x y)", "(<= y x)"}, {"(not (= (f x) (f y)))"}},
        {"integer sums", int_decls, {"(= a1 (+ x x))"}, {"(= a1 (+ (* 2 y) 1))", "(= x y)"}},
        {"atom without integer solutions",
         int_decls,
         {"(or (= (+ x x) (+ (* 2 y) 1)) (< x z))"},
         {"(<= z y)", "(<= y x)"}},
        {"atom without integer solutions in B", int_decls, {"(<= y x)"}, {"(or (= (+ x x) (+ (* 2 y) 1)) (< x y))"}},
    };
    expect_checked(cases);
}

// The sides of the symbols come from every assertion of a side, also from
// those the refutation never used: h occurs in an unused atom of A and in
// the part of the refutation that B's atoms make, so it is shared, and the
// interpolant may speak of it (as it may of y, which occurs in an unused
// atom of A and in B).
TEST(CombinationInterpolation, SymbolsOfAssertionsTheRefutationNeverUsed)
{
    const std::vector<ItpCase> cases = {
        {"function of an unused atom of A",
         real_decls,
         {"(= a2 a1)", "(= y a2)", "(<= (+ (f a2) 0) (h a1))", "(= x a2)"},
         {"(= y b2)", "(= b2 x)", "(= (h x) (+ (h b2) 2))"}},
        {"function of an unused atom of A over the integers",
         int_decls,
         {"(= a2 a1)", "(<= (+ (f x) 1) (h a1))", "(= y a2)", "(= z a1)"},
         {"(<= (+ (h z) 2) (g b1))", "(= x y)", "(= (g x) (+ (g b1) 2))", "(= (g b1) (+ (h y) 1))"}},
        {"constant of an unused atom of A",
         real_decls,
         {"(<= (+ (f x) 2) (h y))", "(= (h x) (+ (h z) 1))"},
         {"(= x y)", "(= z x)"}},
    };
    expect_checked(cases);
}

// Refutations in which the equality theory hands the arithmetic an equality
// it derived by congruence (and the arithmetic hands the equality theory
// one it derived from bounds): the arithmetic's proof rests on the derived
// equality, which is shared, local to A, local to B or mixed (its sides local
// to different sides), so that the chain's interpolant joins the parts by
// the equality's side or splits it at a term both sides share.
const std::vector<ItpCase> &handed_equality_cases()
{
    static const std::vector<ItpCase> cases = {
        {"shared congruence", real_decls, {"(= x y)", "(<= (h x) 0)"}, {"(<= 1 (h y))", "(<= x z)"}},
        {"congruence local to A",
         real_decls,
         {"(= a1 a2)", "(= (f a1) x)", "(= (f a2) (+ y 1))"},
         {"(= x y)"}},
        {"congruence local to B",
         real_decls,
         {"(= x y)"},
         {"(= b1 b2)", "(= (g b1) x)", "(= (g b2) (+ y 1))"}},
        {"mixed congruence split at a shared term",
         real_decls,
         {"(= a1 x)", "(<= (h a1) 0)"},
         {"(= x b1)", "(<= 1 (h b1))", "(<= (h x) z)"}},
        {"mixed congruence split at a term the arithmetic never saw",
         real_decls,
         {"(= a1 x)", "(<= (h a1) 0)"},
         {"(= x b1)", "(<= 1 (h b1))"}},
        {"integer mixed congruence split at a term the arithmetic never saw",
         int_decls,
         {"(= a1 x)", "(<= (h a1) 0)"},
         {"(= x b1)", "(<= 1 (h b1))"}},
        {"bounds make arguments equal, congruence makes values equal",
         real_decls,
         {"(<= x y)", "(<= y x)"},
         {"(= (h x) (+ (h y) 1))"}},
        {"integer congruence", int_decls, {"(= x y)", "(<= (h x) 0)"}, {"(<= 1 (h y))"}},
        {"integer congruence local to A",
         int_decls,
         {"(= a1 a2)", "(<= (f a1) x)", "(< y (f a2))"},
         {"(<= x y)"}},
    };
    return cases;
}

TEST(CombinationInterpolation, EqualitiesHandedBetweenTheories)
{
    for (const auto &c : handed_equality_cases()) {
        SCOPED_TRACE(c.name);
        std::string why;
        int chains = 0;
        EXPECT_EQ(check_interpolant(c.decls, c.a, c.b, &why, &chains), CHECKED) << why;
        EXPECT_GT(chains, 0) << "no equality was handed between the theories";
    }
}

// Random problems whose arithmetic speaks of function values and whose
// equalities between arguments make the equality theory derive equalities
// of those values, split into A and B.
TEST(CombinationInterpolation, RandomCongruenceProblems)
{
    for (const char *sort : {"Real", "Int"}) {
        SCOPED_TRACE(sort);
        std::mt19937 rng(sort[0] == 'R' ? 5 : 9);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto arg = [&](bool a_side) {
            const char *local[] = {"a1", "a2", "b1", "b2"};
            const char *shared[] = {"x", "y", "z"};
            return std::string(pick(2) ? shared[pick(3)] : local[(a_side ? 0 : 2) + pick(2)]);
        };
        auto app = [&](bool a_side) {
            const char *fun = pick(2) ? "h" : a_side ? "f" : "g";
            return "(" + std::string(fun) + " " + arg(a_side) + ")";
        };
        auto literal = [&](bool a_side) {
            switch (pick(4)) {
            case 0:
            case 1:
                return "(= " + arg(a_side) + " " + arg(a_side) + ")";
            case 2:
                return "(<= (+ " + app(a_side) + " " + std::to_string(pick(3)) + ") " + app(a_side) + ")";
            default:
                return "(= " + app(a_side) + " (+ " + app(a_side) + " " + std::to_string(1 + pick(2)) + "))";
            }
        };
        const RandomTally t = check_random_problems(sort[0] == 'R' ? real_decls : int_decls, 120, 2, pick, literal);
        EXPECT_LE(t.refused, t.checked / 4);
        EXPECT_GT(t.checked, 5);
        EXPECT_GT(t.chains, 0) << "no equality was handed between the theories";
    }
}

// Random conjunctions over a vocabulary with symbols of A alone (a1, a2,
// f), of B alone (b1, b2, g) and shared (x, y, z, h), split into A and B.
TEST(CombinationInterpolation, RandomProblems)
{
    for (const char *sort : {"Real", "Int"}) {
        SCOPED_TRACE(sort);
        std::mt19937 rng(sort[0] == 'R' ? 11 : 17);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto term = [&](bool a_side) {
            const char *local = a_side ? (pick(2) ? "a1" : "a2") : (pick(2) ? "b1" : "b2");
            const char *shared = pick(3) == 0 ? "x" : pick(2) ? "y" : "z";
            const char *fun = a_side ? "f" : "g";
            switch (pick(6)) {
            case 0:
                return std::string(local);
            case 1:
                return std::string(shared);
            case 2:
                return "(" + std::string(fun) + " " + shared + ")";
            case 3:
                return "(h " + std::string(pick(2) ? local : shared) + ")";
            case 4:
                return "(+ " + std::string(shared) + " " + std::to_string(pick(3)) + ")";
            default:
                return "(+ " + std::string(local) + " " + shared + ")";
            }
        };
        auto literal = [&](bool a_side) {
            const char *rel[] = {"=", "<=", "<"};
            std::string l = std::string("(") + rel[pick(3)] + " " + term(a_side) + " " + term(a_side) + ")";
            return pick(4) == 0 ? "(not " + l + ")" : l;
        };
        const RandomTally t = check_random_problems(sort[0] == 'R' ? real_decls : int_decls, 150, 3, pick, literal);
        // declining is allowed, never a wrong interpolant; today none declines
        EXPECT_LE(t.refused, t.checked / 4);
        EXPECT_GT(t.checked, 5);
    }
}

// Solves the unsatisfiable formulas with proofs and replays the refutation;
// false when the engine made none (the preprocessing decided). The rules of
// the theory proofs met go to rules.
bool replay_refutation(TermManager &tm, const std::vector<Term *> &formulas, std::set<std::string> &rules,
                       int *chains = nullptr)
{
    Configuration config;
    config.proof_generation = true;
    // keep the problems whole for the engine and the theories
    config.preprocessor.toplevel_propagation = false;
    config.preprocessor.free_input_propagation = false;
    Environment env(config, &tm);
    for (Term *f : formulas) {
        env.assert_formula(f);
    }
    EXPECT_EQ(env.solve(), 0);
    ProofManager pm(&tm, env.get_dpll(), env.get_theory_manager(), env.get_dpll()->get_proof());
    if (!pm.get_root()) {
        return false;
    }
    ProofReplay replay(tm);
    EXPECT_TRUE(replay.replay(pm.get_root()).empty()) << "the root is not the empty clause";
    rules.insert(replay.rules.begin(), replay.rules.end());
    if (chains) {
        *chains += replay.chains;
    }
    return true;
}

TEST(CombinationProofs, RefutationsReplayDownToTheEmptyClause)
{
    const std::vector<ItpCase> cases = {
        {"bounds", real_decls, {"(<= x a1)", "(<= a1 y)"}, {"(< y b1)", "(< b1 x)"}},
        {"split equality", int_decls, {"(<= x y)", "(<= y x)"}, {"(not (= (f x) (f y)))"}},
        {"function values",
         real_decls,
         {"(<= (f x) a1)", "(<= a1 (f y))", "(<= x y)", "(<= y x)"},
         {"(< (f y) (f x))"}},
        {"integer parity",
         int_decls,
         {"(<= (+ x x) a1)", "(<= a1 (+ x x))", "(<= 0 x)", "(<= x 5)"},
         {"(= a1 (+ (* 2 y) 1))", "(<= 0 y)", "(<= y 5)"}},
        {"atom without integer solutions",
         int_decls,
         {"(or (= (+ x x) (+ (* 2 y) 1)) (< x z))"},
         {"(<= z y)", "(<= y x)"}},
        {"propagation",
         real_decls,
         {"(<= x 1)", "(<= y x)", "(or (<= 2 y) (= a1 (f x)))"},
         {"(or (< y 3) (= a1 2))", "(not (= a1 (f x)))"}},
    };
    std::set<std::string> rules;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Configuration plain;
        Environment parser(plain);
        TermManager &tm = parser.get_term_manager();
        std::vector<Term *> all = parse(parser, c.decls, c.a);
        std::vector<Term *> more = parse(parser, "", c.b);
        all.insert(all.end(), more.begin(), more.end());
        EXPECT_TRUE(replay_refutation(tm, all, rules)) << "no refutation";
    }
    // the arithmetic's own proofs took part
    EXPECT_TRUE(rules.count("la-comb")) << "no linear combination exported";
    EXPECT_TRUE(rules.count("la-spliteq")) << "no equality split exported";
}

// The same refutations with proofs alone: each chain of theories exports as
// one node over the arithmetic's proof and the equality theory's proofs of
// the equalities it used, and every lemma built on one is valid.
TEST(CombinationProofs, EqualitiesHandedBetweenTheoriesReplay)
{
    std::set<std::string> rules;
    for (const auto &c : handed_equality_cases()) {
        SCOPED_TRACE(c.name);
        Configuration plain;
        Environment parser(plain);
        TermManager &tm = parser.get_term_manager();
        std::vector<Term *> all = parse(parser, c.decls, c.a);
        std::vector<Term *> more = parse(parser, "", c.b);
        all.insert(all.end(), more.begin(), more.end());
        int chains = 0;
        EXPECT_TRUE(replay_refutation(tm, all, rules, &chains)) << "no refutation";
        EXPECT_GT(chains, 0) << "no equality was handed between the theories";
    }
    EXPECT_TRUE(rules.count("euf-neq")) << "no proof of a handed equality exported";
    EXPECT_TRUE(rules.count("la-hyp-eq")) << "no arithmetic hypothesis on a handed equality exported";
}

// The unsatisfiable arithmetic problems of the shared corpus (with and
// without functions): their conjuncts split into an A half and a B half
// give interpolants the solver checks, and their refutations replay, chains
// of theories included.
TEST(CombinationInterpolation, CorpusProblemsSplitInTwo)
{
    const std::filesystem::path root = smtlib_corpus_root();
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << root;
    }
    int checked = 0, declined = 0, replayed = 0, chains = 0, itp_chains = 0;
    auto check = [&](const std::string &, TermManager &tm, const std::vector<Term *> &parts) {
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
        Configuration with_itp;
        with_itp.interpolation = true;
        Environment env(with_itp, &tm);
        testing_itp::StepBudget budget2(200000);
        env.set_termination_test(&budget2);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        Term *itp = nullptr;
        try {
            ASSERT_EQ(env.solve(), 0);
            itp = env.get_interpolant({ga});
        } catch (const Exception &) {
            ++declined; // an integer search that gives up without cuts
            return;
        }
        testing_itp::expect_interpolant(tm, a, b, itp);
        ++checked;
        // the chains the interpolant was read through
        ProofManager pm(&tm, env.get_dpll(), env.get_theory_manager(), env.get_dpll()->get_proof());
        std::vector<const Node *> stack{pm.get_root()};
        std::set<const Node *> seen;
        while (!stack.empty()) {
            const Node *n = stack.back();
            stack.pop_back();
            if (n && seen.insert(n).second) {
                itp_chains += std::string(n->name() ? n->name() : "") == "nelson-oppen" ? 1 : 0;
                stack.insert(stack.end(), n->begin(), n->end());
            }
        }

        std::set<std::string> rules;
        replayed += replay_refutation(tm, parts, rules, &chains) ? 1 : 0;
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_LRA", "QF_LIA", "QF_UFLRA", "QF_UFLIA", "QF_RDL", "QF_IDL"}, 12000,
                                               check);
    EXPECT_GT(checked, 5);
    EXPECT_LE(declined, checked / 2);
    EXPECT_GT(replayed, 5);
    // the problems with functions hand equalities between the theories
    EXPECT_GT(chains, 0);
    EXPECT_GT(itp_chains, 0);
}

} // namespace
