// get-proof and the solver's own formula commands in SMT-LIB 2 scripts.
// A printed proof is read back as s-expressions and checked from outside:
// ids number children before parents, every resolution chain resolves its
// clauses on the printed pivots down to the empty clause, and every theory
// lemma is valid (its negation is refuted by a second run of the solver).
// Reduced and simplified formulas are checked equivalent to their input by
// a second run as well.
#include "smt/tests/script_run.h"
#include "tests/support/RandomTieChainScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace qsol {
namespace {

std::string solve(const std::string &script, bool proofs)
{
    Configuration config;
    config.proof_generation = proofs;
    config.preprocessor.toplevel_propagation = !proofs;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    return testing::run_script(env, script);
}

// An s-expression: an atom (text) or a list.
struct Sexp {
    std::string atom;
    std::vector<Sexp> list;
    bool is_atom() const { return !atom.empty(); }
    std::string text() const
    {
        if (is_atom()) {
            return atom;
        }
        std::string s = "(";
        for (std::size_t i = 0; i < list.size(); ++i) {
            s += (i ? " " : "") + list[i].text();
        }
        return s + ")";
    }
};

Sexp read_sexp(const std::string &s, std::size_t &i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    Sexp e;
    if (i < s.size() && s[i] == '(') {
        ++i;
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
                ++i;
            }
            if (i >= s.size() || s[i] == ')') {
                ++i;
                return e;
            }
            e.list.push_back(read_sexp(s, i));
        }
    }
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '(' && s[i] != ')') {
        e.atom += s[i++];
    }
    return e;
}

// The numbered nodes of a printed proof and its root, checked for shape.
struct PrintedProof {
    std::map<long, std::pair<std::string, std::vector<Sexp>>> nodes; // id -> rule, children
    long root = 0;
};

long node_id(const Sexp &e) { return e.is_atom() && e.atom.rfind("@p", 0) == 0 ? std::stol(e.atom.substr(2)) : 0; }

PrintedProof read_proof(const std::string &text)
{
    std::size_t i = 0;
    Sexp all = read_sexp(text, i);
    PrintedProof out;
    EXPECT_GE(all.list.size(), 2u) << text;
    if (all.list.size() < 2) {
        return out;
    }
    EXPECT_EQ(all.list[0].atom, "proof");
    for (std::size_t k = 1; k + 1 < all.list.size(); ++k) {
        const Sexp &def = all.list[k];
        EXPECT_EQ(def.list.size(), 2u) << def.text();
        const long id = node_id(def.list[0]);
        EXPECT_GT(id, 0) << def.text();
        const Sexp &rule = def.list[1];
        EXPECT_FALSE(rule.list.empty() || !rule.list[0].is_atom()) << def.text();
        std::vector<Sexp> children(rule.list.begin() + 1, rule.list.end());
        for (const Sexp &c : children) {
            // children are made, and printed, before their parents
            if (long cid = node_id(c)) {
                EXPECT_LT(cid, id) << def.text();
                EXPECT_TRUE(out.nodes.count(cid)) << def.text();
            }
        }
        out.nodes[id] = {rule.list[0].atom, children};
    }
    out.root = node_id(all.list.back());
    EXPECT_TRUE(out.nodes.count(out.root)) << text;
    return out;
}

std::string negation(const std::string &lit)
{
    if (lit == "true" || lit == "false") {
        return lit == "true" ? "false" : "true";
    }
    return lit.rfind("(not ", 0) == 0 ? lit.substr(5, lit.size() - 6) : "(not " + lit + ")";
}

// The clause a node derives, as literal texts; the chain steps must resolve.
std::set<std::string> derive(const PrintedProof &p, long id, std::map<long, std::set<std::string>> &memo)
{
    if (auto m = memo.find(id); m != memo.end()) {
        return m->second;
    }
    const auto &[rule, children] = p.nodes.at(id);
    std::set<std::string> clause;
    if (rule == "clause-hyp" || rule == "theory-lemma") {
        for (const Sexp &c : children) {
            if (!node_id(c)) {
                clause.insert(c.text());
            }
        }
    } else {
        EXPECT_EQ(rule, "res-chain");
        EXPECT_EQ(children.size() % 2, 1u);
        clause = derive(p, node_id(children[0]), memo);
        for (std::size_t k = 1; k + 1 < children.size(); k += 2) {
            const std::string pivot = children[k].text();
            std::set<std::string> other = derive(p, node_id(children[k + 1]), memo);
            const bool here = clause.count(pivot) && other.count(negation(pivot));
            const bool there = clause.count(negation(pivot)) && other.count(pivot);
            EXPECT_TRUE(here || there) << "step on " << pivot << " of @p" << id;
            // (a clause may hold both: a lemma over two engine variables
            // of one atom prints as a tautology)
            clause.erase(here ? pivot : negation(pivot));
            other.erase(here ? negation(pivot) : pivot);
            clause.insert(other.begin(), other.end());
        }
    }
    memo[id] = clause;
    return clause;
}

TEST(ScriptProofs, PrintedProofsReplayAndTheirLemmasHold)
{
    struct Case {
        const char *name;
        const char *decls;
        const char *body;
    } cases[] = {
        {"propositional", "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)",
         "(assert (or p q))(assert (or (not p) r))(assert (or (not q) r))(assert (not r))(check-sat)"},
        {"congruence", "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun f (U) U)"
                       "(declare-fun p () Bool)",
         "(assert (= a b))(assert (or p (not (= (f a) (f b)))))(assert (not p))(check-sat)"},
        {"arithmetic", "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)",
         "(assert (<= x y))(assert (or (<= y z) (< y 0.0)))(assert (< z x))(assert (>= x 0.0))(check-sat)"},
        {"under backtrack points", "(declare-fun x () Int)(declare-fun y () Int)",
         "(assert (< x 3))(push 1)(assert (> y x))(push 1)(assert (> x 5))(check-sat)(pop 1)"
         "(assert (< y 0))(assert (> x 0))(check-sat)"},
        {"under assumptions", "(declare-fun x () Int)(declare-fun p () Bool)",
         "(assert (=> p (> x 4)))(assert (< x 2))(check-sat-assuming (p))"},
        // the eager bit-vector solver's gates have no terms: their steps stay
        {"word circuits", "(declare-fun a () (_ BitVec 8))(declare-fun b () (_ BitVec 8))",
         "(assert (= b ((_ zero_extend 4) ((_ extract 3 0) a))))(assert (bvult #x0f b))(check-sat)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = c.body;
        // a get-proof after the last answer
        const std::string out = solve(std::string(c.decls) + body + "(get-proof)", true);
        const std::size_t at = out.rfind("unsat\n(proof");
        ASSERT_NE(at, std::string::npos) << out;
        PrintedProof proof = read_proof(out.substr(at + 6));
        ASSERT_TRUE(proof.nodes.count(proof.root));
        EXPECT_EQ(proof.nodes[proof.root].first, "res-chain");
        std::map<long, std::set<std::string>> memo;
        EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
        // the theory lemmas hold: their negations are unsat
        for (const auto &[id, node] : proof.nodes) {
            if (node.first != "theory-lemma") {
                continue;
            }
            std::string check = c.decls;
            for (const Sexp &lit : node.second) {
                if (!node_id(lit)) {
                    check += "(assert " + negation(lit.text()) + ")";
                }
            }
            EXPECT_EQ(solve(check + "(check-sat)", false), "unsat\n") << "lemma @p" << id;
        }
    }
}

// Floating-point refutations in every solver mode: the eager bit-blasting
// mode (1) once printed chains whose steps on term-less bits had gone, so
// that they resolved the same pivot twice and left unit clauses behind.
TEST(ScriptProofs, FloatRefutationsReplayInEveryMode)
{
    const std::string decls = "(declare-fun r () RoundingMode)(declare-fun c () (_ BitVec 8))"
                              "(declare-fun x () (_ FloatingPoint 5 11))(declare-fun y () (_ FloatingPoint 5 11))";
    const char *bodies[] = {
        "(assert (fp.isNaN ((_ to_fp 5 11) r c)))(check-sat)",
        "(assert (fp.lt x y))(assert (fp.lt y (fp.add RNE x (_ +zero 5 11))))(assert (not (fp.isNaN x)))(check-sat)",
    };
    for (int mode : {0, 1, 2}) {
        for (const char *body : bodies) {
            SCOPED_TRACE(std::string(body) + ", mode " + std::to_string(mode));
            Configuration config;
            config.proof_generation = true;
            config.preprocessor.toplevel_propagation = false;
            config.theory.fp.mode = mode;
            Environment env(config);
            const std::string out = testing::run_script(env, decls + body + "(get-proof)");
            ASSERT_EQ(out.rfind("unsat\n(proof", 0), 0u) << out;
            PrintedProof proof = read_proof(out.substr(6));
            ASSERT_TRUE(proof.nodes.count(proof.root));
            std::map<long, std::set<std::string>> memo;
            EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
            for (const auto &[id, node] : proof.nodes) {
                if (node.first != "theory-lemma") {
                    continue;
                }
                std::string check = decls;
                for (const Sexp &lit : node.second) {
                    if (!node_id(lit)) {
                        check += "(assert " + negation(lit.text()) + ")";
                    }
                }
                EXPECT_EQ(solve(check + "(check-sat)", false), "unsat\n") << "lemma @p" << id;
            }
        }
    }
}

// Refutations that no search made: a formula the preprocessing reduced to
// false (folded on reading, or by substitutions of the top-level
// propagation). The proof rests on the asserted formulas as hypotheses (all
// of them when a substitution of an earlier check took part), resolves them
// with a lemma over their negations that a second run proves, and ends in
// the empty clause; an engine proof of an earlier, popped refutation is
// never printed for it. Unsat assumptions of such an answer are none.
TEST(ScriptProofs, RefutationsWithoutASearch)
{
    const std::string decls = "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun x () Int)"
                              "(declare-fun a () (_ BitVec 8))(declare-fun b () (_ BitVec 8))";
    struct Case {
        const char *name;
        bool toplevel;
        const char *body;
        std::size_t hypotheses;
    } cases[] = {
        {"false asserted", false, "(assert (or p q))(assert (and p (not p)))(check-sat)", 1},
        {"after a popped refutation", false,
         "(push 1)(assert (> x 5))(assert (< x 3))(check-sat)(pop 1)(assert (and p (not p)))(check-sat)", 1},
        {"substitution within one check", true, "(assert (= (bvadd a b) #x01))(assert (and (= a #x00) (= b #x00)))(check-sat)",
         2},
        {"substitution of an earlier check", true, "(assert (= x 3))(assert (or p q))(check-sat)(assert (< x 2))(check-sat)",
         3},
        {"under assumptions", false,
         "(assert (=> q (> x 4)))(assert (not (= a a)))(check-sat-assuming (q))(get-unsat-assumptions)", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Configuration config;
        config.proof_generation = true;
        config.preprocessor.toplevel_propagation = c.toplevel;
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        const std::string out = testing::run_script(env, decls + c.body + "(get-proof)");
        const std::size_t at = out.rfind("(proof");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        if (std::string(c.name) == "under assumptions") {
            EXPECT_EQ(out.substr(0, at), "unsat\n()\n");
        }
        PrintedProof proof = read_proof(out.substr(at));
        ASSERT_TRUE(proof.nodes.count(proof.root));
        EXPECT_EQ(proof.nodes[proof.root].first, "res-chain");
        std::map<long, std::set<std::string>> memo;
        EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
        std::size_t hyps = 0, steps = 0;
        for (const auto &[id, node] : proof.nodes) {
            if (node.first == "clause-hyp") {
                ++hyps;
            } else if (node.first == "preprocessing") {
                ++steps;
                ASSERT_FALSE(node.second.empty());
                EXPECT_EQ(node.second.back().text(), "false") << "the last form of @p" << id;
            } else if (node.first == "theory-lemma") {
                std::string check = decls;
                for (const Sexp &lit : node.second) {
                    if (!node_id(lit)) {
                        check += "(assert " + negation(lit.text()) + ")";
                    }
                }
                EXPECT_EQ(solve(check + "(check-sat)", false), "unsat\n") << "lemma @p" << id;
            }
        }
        EXPECT_EQ(hyps, c.hypotheses) << out;
        EXPECT_EQ(steps, 1u) << out;
    }
}

// Under interpolation the search may assume constraints that order
// interchangeable constants (they keep satisfiability, and interpolants
// that rest on them stay interpolants); a printed proof must not: it
// replays from hypotheses that name only the script's symbols. The table
// is a commutative idempotent quasigroup of order 4, which does not exist.
TEST(ScriptProofs, ProofsUnderInterpolationRestOnTheAssertionsAlone)
{
    std::string decls = "(declare-sort U 0)(declare-fun op (U U) U)";
    std::string table = "(and";
    const std::vector<std::string> e = {"e0", "e1", "e2", "e3"};
    for (const std::string &x : e) {
        decls += "(declare-fun " + x + " () U)";
        table += " (= (op " + x + " " + x + ") " + x + ")";
        for (const std::string &y : e) {
            if (x < y) {
                table += " (not (= " + x + " " + y + ")) (= (op " + x + " " + y + ") (op " + y + " " + x + "))";
            }
            table += " (or";
            for (const std::string &z : e) {
                table += " (= (op " + x + " " + y + ") " + z + ")";
            }
            table += ")";
            for (const std::string &z : e) {
                if (y < z) {
                    table += " (not (= (op " + x + " " + y + ") (op " + x + " " + z + ")))";
                }
            }
        }
    }
    auto env = testing::configured_environment({{"interpolation", "true"}});
    const std::string out = testing::run_script(*env, decls + "(assert " + table + "))(check-sat)(get-proof)");
    ASSERT_EQ(out.rfind("unsat\n(proof", 0), 0u) << out;
    PrintedProof proof = read_proof(out.substr(6));
    ASSERT_TRUE(proof.nodes.count(proof.root));
    std::map<long, std::set<std::string>> memo;
    EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
    const std::set<std::string> known = {"=", "not", "and", "or", "op", "e0", "e1", "e2", "e3"};
    for (const auto &[id, node] : proof.nodes) {
        if (node.first != "clause-hyp") {
            continue;
        }
        for (const Sexp &lit : node.second) {
            std::string text = lit.text();
            for (char &ch : text) {
                ch = ch == '(' || ch == ')' ? ' ' : ch;
            }
            std::istringstream words(text);
            for (std::string w; words >> w;) {
                EXPECT_TRUE(known.count(w)) << "hypothesis @p" << id << " names " << w;
            }
        }
    }
}

// Drawn scripts over 4-bit words where some inputs occur once, under a
// term whose value they alone decide (free-input propagation replaces such
// a term by a fresh variable, which keeps satisfiability only), with proofs
// and with interpolation (the assertions split between two groups): the
// answer is the one of every point of the box, enumerated; every printed
// proof replays and names no internal variable but the conversion's gates
// (whose definitions are among its hypotheses); every interpolant asked
// after the proof is implied by its group and refutes the other one.
struct FreeInputDraw {
    std::mt19937 rng;
    std::string decls = "(set-logic QF_BV)";
    std::vector<std::string> texts;
    // each assertion as a test of a point of the box (x0, x1, x2)
    std::vector<std::function<bool(const unsigned *)>> tests;
    explicit FreeInputDraw(unsigned seed) : rng(seed)
    {
        for (int i = 0; i < 3; ++i) {
            decls += "(declare-fun x" + std::to_string(i) + " () (_ BitVec 4))";
        }
        static const char *ops[] = {"bvadd", "bvsub", "bvxor", "bvmul", "bvand"};
        static const char *rels[] = {"bvult", "bvule", "=", "distinct"};
        using Value = std::function<unsigned(const unsigned *)>;
        const auto constant = [this](std::string &text) {
            const unsigned c = pick(16);
            text = "#x" + std::string(1, "0123456789abcdef"[c]);
            return Value([c](const unsigned *) { return c; });
        };
        // x2 (and now and then x1) occurs in one term only
        const auto term = [&](std::string &text, int var) {
            const int op = static_cast<int>(pick(5));
            const int other = static_cast<int>(pick(2));
            text = std::string("(") + ops[op] + " x" + std::to_string(var) + " x" + std::to_string(other) + ")";
            return Value([op, var, other](const unsigned *p) {
                const unsigned a = p[var], b = p[other];
                const unsigned r[] = {a + b, a - b, a ^ b, a * b, a & b};
                return r[op] & 15u;
            });
        };
        std::string ft;
        const Value free_term = term(ft, 2);
        for (unsigned n = 2 + pick(3); n-- > 0;) {
            std::string lt = ft, rt;
            Value l = free_term;
            if (pick(3) == 0) {
                l = term(lt, static_cast<int>(pick(2)));
            }
            const Value r = constant(rt);
            const int rel = static_cast<int>(pick(4));
            texts.push_back(std::string("(") + rels[rel] + " " + lt + " " + rt + ")");
            tests.push_back([l, r, rel](const unsigned *p) {
                const unsigned a = l(p), b = r(p);
                return rel == 0 ? a < b : rel == 1 ? a <= b : rel == 2 ? a == b : a != b;
            });
        }
    }
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    bool satisfiable() const
    {
        for (unsigned n = 0; n < 16 * 16 * 16; ++n) {
            const unsigned p[3] = {n & 15u, (n >> 4) & 15u, n >> 8};
            if (std::all_of(tests.begin(), tests.end(), [&](const auto &t) { return t(p); })) {
                return true;
            }
        }
        return false;
    }
};

TEST(ScriptProofs, ProofsOverFreeInputsRestOnTheAssertionsAlone)
{
    unsigned unsat = 0, interpolants = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const FreeInputDraw d(seed);
        const std::string expected = d.satisfiable() ? "sat" : "unsat";
        for (const bool itp : {false, true}) {
            std::string script = d.decls;
            std::string a = "(and true", b = "(and true";
            for (std::size_t i = 0; i < d.texts.size(); ++i) {
                const bool in_a = i % 2 == 0;
                (in_a ? a : b) += " " + d.texts[i];
                script += itp ? "(assert (! " + d.texts[i] +
                                    (in_a ? " :interpolation-group ga))" : " :interpolation-group gb))")
                              : "(assert " + d.texts[i] + ")";
            }
            a += ")";
            b += ")";
            script += "(check-sat)(get-proof)";
            if (itp) {
                script += "(get-interpolant (ga))";
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + (itp ? ", interpolation\n" : "\n") + script);
            auto env = testing::configured_environment({{"preprocessor.free_input_propagation", "true"},
                                                        {itp ? "interpolation" : "proof_generation", "true"}});
            const std::string out = testing::run_script(*env, script);
            ASSERT_EQ(out.substr(0, out.find('\n')), expected) << out;
            if (expected == "sat") {
                continue;
            }
            unsat += !itp;
            ASSERT_EQ(out.rfind("unsat\n(proof", 0), 0u) << out;
            PrintedProof proof = read_proof(out.substr(6));
            ASSERT_TRUE(proof.nodes.count(proof.root));
            std::map<long, std::set<std::string>> memo;
            EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
            for (const auto &[id, node] : proof.nodes) {
                for (const Sexp &lit : node.second) {
                    std::string text = lit.text();
                    for (char &ch : text) {
                        ch = ch == '(' || ch == ')' ? ' ' : ch;
                    }
                    std::istringstream words(text);
                    for (std::string w; words >> w;) {
                        EXPECT_TRUE(w[0] != '.' || w.rfind(".gate_", 0) == 0) << "@p" << id << " names " << w;
                    }
                }
            }
            if (!itp) {
                continue;
            }
            // the last line
            const std::size_t from = out.rfind('\n', out.size() - 2) + 1;
            const std::string i = out.substr(from, out.size() - 1 - from);
            ASSERT_NE(i.find("(error"), 0u) << out;
            ++interpolants;
            EXPECT_EQ(solve(d.decls + "(assert " + a + ")(assert (not " + i + "))(check-sat)", false), "unsat\n") << i;
            EXPECT_EQ(solve(d.decls + "(assert " + b + ")(assert " + i + ")(check-sat)", false), "unsat\n") << i;
        }
    }
    // the draws reach refutations and interpolants
    EXPECT_GT(unsat, 10u);
    EXPECT_GT(interpolants, 10u);
}

// Drawn scripts of rationals tied to the integers through equalities
// (tests/support/RandomTieChainScript.h), whose refutations with proofs
// rest on integer equalities that the equalities over rationals imply, on
// splits of bounded rows and on the branch and bound: every printed proof
// of an unsat draw replays, and every theory lemma in it holds (its
// negation is refuted by the default configuration, which takes other
// roads to such refutations).
TEST(ScriptProofs, TieChainRefutationsReplayAndTheirLemmasHold)
{
    unsigned proofs = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const test_support::tie_chains::TieChainDraw d(seed);
        const std::string out = solve(d.script + "(get-proof)", true);
        const std::size_t at = out.find("\n(proof");
        if (out.rfind("unsat\n", out.find('\n') + 1) == std::string::npos || at == std::string::npos) {
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.script);
        ++proofs;
        PrintedProof proof = read_proof(out.substr(at + 1));
        ASSERT_TRUE(proof.nodes.count(proof.root));
        std::map<long, std::set<std::string>> memo;
        EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
        for (const auto &[id, node] : proof.nodes) {
            if (node.first != "theory-lemma") {
                continue;
            }
            std::string check = d.decls;
            for (const Sexp &lit : node.second) {
                if (!node_id(lit)) {
                    check += "(assert " + negation(lit.text()) + ")";
                }
            }
            EXPECT_EQ(solve(check + "(check-sat)", false), "unsat\n") << "lemma @p" << id;
        }
    }
    // the draws reach refutations
    EXPECT_GT(proofs, 40u);
}

// Drawn scripts of integers (and now and then rationals) under a function
// symbol, whose integer check with proofs looks for a model by the steps
// without proofs before its branch and bound, while the congruence closure
// shares equalities over the function's arguments: the answer with proofs
// is the defaults' answer, its model (values of the variables and of an
// application) is consistent with the assertions by the defaults, and every
// printed proof replays with theory lemmas the defaults refute.
struct UfArithmeticDraw {
    std::mt19937 rng;
    std::string decls;
    std::string body;
    std::vector<std::string> names;
    explicit UfArithmeticDraw(unsigned seed) : rng(seed)
    {
        const unsigned ints = 2 + pick(3), reals = pick(3);
        decls = reals ? "(set-logic QF_UFLIRA)" : "(set-logic QF_UFLIA)";
        for (unsigned i = 0; i < ints; ++i) {
            names.push_back("i" + std::to_string(i));
            decls += "(declare-fun i" + std::to_string(i) + " () Int)";
        }
        for (unsigned i = 0; i < reals; ++i) {
            names.push_back("r" + std::to_string(i));
            decls += "(declare-fun r" + std::to_string(i) + " () Real)";
        }
        decls += "(declare-fun f (Int) Int)";
        names.push_back("(f 0)");
        for (unsigned n = 3 + pick(5); n-- > 0;) {
            // (one draw per statement: the order of the draws is fixed)
            std::string f = atom(ints, reals);
            if (pick(10) < 3) {
                const std::string other = atom(ints, reals);
                f = "(or " + f + " " + other + ")";
            }
            body += "(assert " + f + ")";
        }
    }
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    static std::string numeral(int n, bool real)
    {
        const std::string digits = std::to_string(n < 0 ? -n : n) + (real ? ".0" : "");
        return n < 0 ? "(- " + digits + ")" : digits;
    }
    std::string int_term(unsigned ints, int depth)
    {
        const unsigned c = pick(10);
        if (depth > 1 || c < 4) {
            return "i" + std::to_string(pick(ints));
        }
        if (c < 6) {
            return "(f " + int_term(ints, depth + 1) + ")";
        }
        if (c < 8) {
            static const int factors[] = {2, 3, -2, 5, 7};
            const std::string factor = numeral(factors[pick(5)], false);
            return "(* " + factor + " " + int_term(ints, depth + 1) + ")";
        }
        const std::string left = int_term(ints, depth + 1);
        return "(+ " + left + " " + int_term(ints, depth + 1) + ")";
    }
    // a term and whether it is real
    std::pair<std::string, bool> term(unsigned ints, unsigned reals)
    {
        if (reals && pick(10) < 4) {
            static const char *factors[] = {"2.0", "0.5", "3.0", "(- 1.0)"};
            const std::string factor = factors[pick(4)];
            const std::string real = "r" + std::to_string(pick(reals));
            return {"(+ (* " + factor + " " + real + ") (to_real " + int_term(ints, 0) + "))", true};
        }
        return {int_term(ints, 0), false};
    }
    std::string atom(unsigned ints, unsigned reals)
    {
        auto [t, t_real] = term(ints, reals);
        auto [u, u_real] = term(ints, reals); // (after t: the draws' order is fixed)
        const bool real = t_real || u_real;
        if (real && !t_real) {
            t = "(to_real " + t + ")";
        }
        if (real && !u_real) {
            u = "(to_real " + u + ")";
        }
        static const char *rels[] = {"=", "<=", "<", ">=", "distinct"};
        const std::string rel = rels[pick(5)];
        const std::string rhs = "(+ " + u + " " + numeral(static_cast<int>(pick(13)) - 6, real) + ")";
        return rel == "distinct" ? "(not (= " + t + " " + rhs + "))" : "(" + rel + " " + t + " " + rhs + ")";
    }
};

TEST(ScriptProofs, ArithmeticUnderFunctionsAnswersAsTheDefaultsAndReplays)
{
    unsigned proofs = 0, models = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const UfArithmeticDraw d(seed);
        const std::string script = d.decls + d.body + "(check-sat)";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
        const std::string expected = solve(script, false);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        std::string asked = script + (expected == "sat\n" ? "(get-value (" : "(get-proof)");
        if (expected == "sat\n") {
            for (const std::string &n : d.names) {
                asked += n + " ";
            }
            asked += "))";
        }
        auto env = testing::configured_environment({{"proof_generation", "true"}, {"model_generation", "true"}});
        const std::string out = testing::run_script(*env, asked);
        ASSERT_EQ(out.substr(0, expected.size()), expected) << out;
        if (expected == "sat\n") {
            // the values, fixed beside the assertions, leave them satisfiable
            std::size_t i = expected.size();
            const Sexp values = read_sexp(out, i);
            std::string fixed = d.decls + d.body;
            for (const Sexp &pair : values.list) {
                ASSERT_EQ(pair.list.size(), 2u) << out;
                fixed += "(assert (= " + pair.list[0].text() + " " + pair.list[1].text() + "))";
            }
            ++models;
            EXPECT_EQ(solve(fixed + "(check-sat)", false), "sat\n") << out;
            continue;
        }
        ASSERT_EQ(out.rfind("unsat\n(proof", 0), 0u) << out;
        ++proofs;
        PrintedProof proof = read_proof(out.substr(expected.size()));
        ASSERT_TRUE(proof.nodes.count(proof.root));
        std::map<long, std::set<std::string>> memo;
        EXPECT_TRUE(derive(proof, proof.root, memo).empty()) << out;
        for (const auto &[id, node] : proof.nodes) {
            if (node.first != "theory-lemma") {
                continue;
            }
            std::string check = d.decls;
            for (const Sexp &lit : node.second) {
                if (!node_id(lit)) {
                    check += "(assert " + negation(lit.text()) + ")";
                }
            }
            EXPECT_EQ(solve(check + "(check-sat)", false), "unsat\n") << "lemma @p" << id << "\n" << out;
        }
    }
    // the draws reach both answers
    EXPECT_GT(proofs, 20u);
    EXPECT_GT(models, 20u);
}
TEST(ScriptProofs, ErrorsOfGetProof)
{
    const std::string decls = "(declare-fun p () Bool)";
    EXPECT_EQ(solve(decls + "(assert p)(assert (not p))(check-sat)(get-proof)", false),
              "unsat\n(error \"proof generation is not enabled (line: 1)\")\n");
    EXPECT_EQ(solve(decls + "(assert p)(check-sat)(get-proof)", true),
              "sat\n(error \"no proof available: the last answer was not unsat (line: 1)\")\n");
    EXPECT_EQ(solve(decls + "(get-proof)", true),
              "(error \"no proof available: the last answer was not unsat (line: 1)\")\n");
}

TEST(ScriptFormulaCommands, ResultsAreEquivalentToTheirInput)
{
    const std::string decls = "(declare-fun x () Int)(declare-fun y () Real)(declare-fun p () Bool)"
                              "(declare-fun q () Bool)(declare-fun z () Real)";
    struct Case {
        const char *command;
        const char *formula;
        std::vector<const char *> absent; // texts the result must not contain: the redundant atoms
    } cases[] = {
        {"qsol-itp-reduce", "(or (< x 3) (and (< x 2) (< x 5)))", {"2", "5"}},
        {"qsol-itp-reduce", "(or (< y 3.0) (and (< y 2.0) (< y 5.0)))", {"2", "5"}},
        {"qsol-itp-reduce", "(and (< y 3.0) (or p (< y 4.0)))", {"4"}},
        {"qsol-itp-reduce", "(or (and (<= y 3.0) (<= z 5.0)) (and (<= y 3.0) (not (<= z 5.0))))", {"z", "5"}},
        {"qsol-itp-reduce", "(or (< y z) (and (< y 0.0) (< z 1.0) (> z 0.0)))", {"0", "1"}},
        {"qsol-itp-reduce", "(and (< y 3.0) (< z 1.0))", {}},
        {"qsol-itp-reduce", "(or (and (< x 3) p) (and (< x 2) (not p)))", {}},
        {"qsol-itp-reduce", "(and p q)", {}},
        {"qsol-bool-simplify", "(or (and p q) (and p (not q)))", {"q"}},
        {"qsol-bool-simplify", "(and (< x 3) (or (< x 3) (< y 1.0)))", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.formula);
        std::string out = solve(decls + "(" + c.command + " " + c.formula + ")", false);
        ASSERT_FALSE(out.empty());
        ASSERT_EQ(out.back(), '\n');
        out.pop_back();
        ASSERT_EQ(out.find("error"), std::string::npos) << out;
        for (const char *text : c.absent) {
            EXPECT_EQ(out.find(text), std::string::npos) << text << " in " << out;
        }
        EXPECT_EQ(solve(decls + "(assert (not (= " + c.formula + " " + out + ")))(check-sat)", false), "unsat\n")
            << out;
    }
}

TEST(ScriptFormulaCommands, Errors)
{
    const std::string decls = "(declare-fun x () Int)(declare-fun p () Bool)";
    struct Case {
        const char *script;
        const char *output;
    } cases[] = {
        {"(qsol-bool-simplify)", "(error \"qsol-bool-simplify takes exactly one formula (0 given) (line: 1)\")\n"},
        {"(qsol-itp-reduce p p)", "(error \"qsol-itp-reduce takes exactly one formula (2 given) (line: 1)\")\n"},
        {"(qsol-itp-reduce x)", "(error \"qsol-itp-reduce needs a Boolean formula (line: 1)\")\n"},
        {"(qsol-itp-reduce (and p zz))", "(error \"unknown symbol: zz (line: 1)\")\n"},
        // a refused command of this kind leaves the assertions as they were
        {"(assert p)(qsol-bool-simplify 1 2)(check-sat)",
         "(error \"qsol-bool-simplify takes exactly one formula (2 given) (line: 1)\")\nsat\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(solve(decls + c.script, false), c.output);
    }
}

} // namespace
} // namespace qsol
