// EUF interpolation and dynamic Ackermann lemmas. Every interpolant is
// checked by the solver itself: A and not I is unsatisfiable, I and B is
// unsatisfiable, and I uses only symbols that occur on both sides; on a
// table of QF_UF problems and on random ones. Every Ackermann lemma is
// checked valid by a fresh e-graph, and problems answer the same with the
// lemmas on and off.
#include "smt/api/qsol.h"
#include "smt/env/Environment.h"
#include "smt/itp/TermClassifier.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/euf/EufSolverInterface.h"
#include "smt/theory/euf/Interpolator.h"
#include "smt/theory/tests/itp_check.h"
#include "tests/support/SmtlibCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace qsol;
using testing_itp::solve_alone;

// Formulas over a fixed vocabulary, written as s-expressions: constants
// a..e and x, y, z of sort U, f and g (U -> U), h (U U -> U), p (U -> Bool),
// and =, not, and, or, distinct, ite.
class Vocabulary {
public:
    explicit Vocabulary(TermManager &tm) : tm_(tm)
    {
        Type *u = tm.get_type_by_name("U", false);
        for (const char *n : {"a", "b", "c", "d", "e", "x", "y", "z", "w"}) {
            decls_[n] = tm.make_symbol(n, u);
        }
        decls_["f"] = tm.make_symbol("f", tm.get_function_type({u}, u));
        decls_["g"] = tm.make_symbol("g", tm.get_function_type({u}, u));
        decls_["h"] = tm.make_symbol("h", tm.get_function_type({u, u}, u));
        decls_["p"] = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
    }

    Term *parse(const std::string &text)
    {
        std::istringstream in(text);
        return read(in);
    }

private:
    std::string token(std::istringstream &in)
    {
        char c;
        while (in.get(c) && std::isspace(static_cast<unsigned char>(c))) {
        }
        if (c == '(' || c == ')') {
            return std::string(1, c);
        }
        std::string s(1, c);
        while (in.peek() != EOF && !std::isspace(in.peek()) && in.peek() != '(' && in.peek() != ')') {
            s.push_back(static_cast<char>(in.get()));
        }
        return s;
    }

    Term *read(std::istringstream &in)
    {
        std::string t = token(in);
        if (t != "(") {
            return tm_.make_constant(decls_.at(t));
        }
        std::string op = token(in);
        std::vector<Term *> args;
        while (in.peek() != EOF) {
            while (std::isspace(in.peek())) {
                in.get();
            }
            if (in.peek() == ')') {
                in.get();
                break;
            }
            args.push_back(read(in));
        }
        if (op == "=") {
            return tm_.make_equal(args[0], args[1]);
        }
        if (op == "not") {
            return tm_.make_not(args[0]);
        }
        if (op == "ite") {
            return tm_.make_term_ite(args[0], args[1], args[2]);
        }
        if (op == "and" || op == "or") {
            Term *r = op == "and" ? tm_.make_true() : tm_.make_false();
            for (Term *x : args) {
                r = op == "and" ? tm_.make_and(r, x) : tm_.make_or(r, x);
            }
            return r;
        }
        if (op == "distinct") {
            Term *r = tm_.make_true();
            for (std::size_t i = 0; i < args.size(); ++i) {
                for (std::size_t j = i + 1; j < args.size(); ++j) {
                    r = tm_.make_and(r, tm_.make_not(tm_.make_equal(args[i], args[j])));
                }
            }
            return r;
        }
        return tm_.make_uninterpreted_function(decls_.at(op), args);
    }

    TermManager &tm_;
    std::map<std::string, Decl *> decls_;
};

// Solves A and B as two interpolation groups; on unsat, checks the
// interpolant. Returns the answer.
int check_interpolant(const std::vector<std::string> &a_text, const std::vector<std::string> &b_text)
{
    Configuration config;
    config.interpolation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Vocabulary v(tm);
    int ga = env.create_itp_group(), gb = env.create_itp_group();
    std::vector<Term *> a, b;
    env.set_itp_group(ga);
    for (const auto &s : a_text) {
        a.push_back(v.parse(s));
        env.assert_formula(a.back());
    }
    env.set_itp_group(gb);
    for (const auto &s : b_text) {
        b.push_back(v.parse(s));
        env.assert_formula(b.back());
    }
    int r = env.solve();
    if (r != 0) {
        return r;
    }
    Term *itp = env.get_interpolant({ga});
    testing_itp::expect_interpolant(tm, a, b, itp);
    return r;
}

struct ItpCase {
    std::vector<std::string> a, b;
};

TEST(EufInterpolation, TableOfProblems)
{
    const std::vector<ItpCase> cases = {
        // a chain through common terms
        {{"(= a c)", "(= c d)"}, {"(not (= a d))"}},
        // the disequality on the A side
        {{"(not (= a b))"}, {"(= a c)", "(= c b)"}},
        // congruence with local arguments: f(a) = f(b) from a = c = b
        {{"(= a c)", "(= (f a) d)"}, {"(= c b)", "(not (= (f b) d))"}},
        // a congruence edge with ends on both sides needs a middle term
        {{"(= x a)", "(= (f x) y)"}, {"(= a b)", "(not (= y (f b)))"}},
        // nested functions
        {{"(= a b)", "(= (g (f a)) c)"}, {"(not (= c (g (f b))))"}},
        // a binary function with one argument from each side
        {{"(= x a)", "(= (h x z) y)"}, {"(= z b)", "(not (= y (h a b)))"}},
        // predicates
        {{"(p a)", "(= a c)"}, {"(not (p c))"}},
        {{"(= x a)", "(p x)"}, {"(= a b)", "(not (p b))"}},
        // case splits in the Boolean structure
        {{"(or (= a b) (= a c))", "(= b c)"}, {"(not (= a c))"}},
        {{"(or (= a b) (= a c))"}, {"(not (= a b))", "(not (= a c))"}},
        {{"(or (= x a) (= x b))", "(= (f x) c)"}, {"(not (= (f a) c))", "(not (= (f b) c))"}},
        // distinct
        {{"(= a b)"}, {"(distinct a b c)"}},
        // A alone is unsatisfiable, then B alone
        {{"(= a b)", "(not (= (f a) (f b)))"}, {"(= c d)"}},
        {{"(= c d)"}, {"(= a b)", "(not (= (f a) (f b)))"}},
        // if-then-else terms whose conditions are equal by congruence: the
        // condition of an A term is an end of a congruence edge
        {{"(= y (ite (= a c) d e))", "(= a b)"}, {"(= z (ite (= b c) d e))", "(not (= y z))"}},
        {{"(= y (ite (= a c) d e))", "(= a x)", "(= x b)"}, {"(= (ite (= b c) d e) z)", "(not (= y z))"}},
        {{"(= a b)", "(= y (ite (p a) d e))"}, {"(not (= y (ite (p b) d e)))"}},
        // satisfiable
        {{"(= a b)"}, {"(not (= a c))"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        int r = check_interpolant(cases[i].a, cases[i].b);
        EXPECT_EQ(r, i + 1 == cases.size() ? 1 : 0);
    }
}

// Random A/B splits over shared and local constants; the unsat ones have
// their interpolants checked.
TEST(EufInterpolation, RandomProblems)
{
    std::mt19937 rng(7);
    const std::vector<std::string> a_consts = {"a", "b", "x", "y"}, b_consts = {"a", "b", "z", "w"};
    auto term = [&](const std::vector<std::string> &consts) {
        std::string c = consts[rng() % consts.size()];
        switch (rng() % 4) {
        case 0:
            return "(f " + c + ")";
        case 1:
            return "(g " + c + ")";
        case 2:
            return "(h " + c + " " + consts[rng() % consts.size()] + ")";
        default:
            return c;
        }
    };
    auto literal = [&](const std::vector<std::string> &consts) {
        std::string eq = "(= " + term(consts) + " " + term(consts) + ")";
        return rng() % 3 == 0 ? "(not " + eq + ")" : eq;
    };
    int unsat = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> a, b;
        for (int i = 0; i < 4; ++i) {
            a.push_back(rng() % 4 == 0 ? "(or " + literal(a_consts) + " " + literal(a_consts) + ")" : literal(a_consts));
            b.push_back(rng() % 4 == 0 ? "(or " + literal(b_consts) + " " + literal(b_consts) + ")" : literal(b_consts));
        }
        if (check_interpolant(a, b) == 0) {
            ++unsat;
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_GT(unsat, 10);
}

// The interpolator alone on proofs read off an e-graph, with a classifier
// that gives each hypothesis its side.
TEST(EufInterpolation, ErrorsOfTheInterpolator)
{
    Configuration config;
    Environment host(config);
    TermManager &tm = host.get_term_manager();
    Vocabulary v(tm);
    itp::TermClassifier c(tm);
    euf::Interpolator itp(&tm, nullptr);
    Term *a = v.parse("a"), *b = v.parse("b");
    auto *hyp = new euf::EqHyp(a, b, tm.make_equal(a, b));
    EXPECT_THROW(itp.get_interpolant(&c, hyp), euf::Interpolator::error);
    EXPECT_THROW(itp.get_interpolant(&c, nullptr), euf::Interpolator::error);
    // an unclassified disequality
    hyp->ref();
    auto *neq = new euf::EqNeq(tm.make_equal(a, b), hyp, nullptr);
    EXPECT_THROW(itp.get_interpolant(&c, neq), euf::Interpolator::error);
    neq->release();
    // with the sides known, two A hypotheses refute a B disequality: the
    // interpolant is the equality of the chain's ends
    Term *cc = v.parse("c"), *ac = tm.make_equal(a, cc), *cb = tm.make_equal(cc, b);
    auto *chain = new euf::EqTrans(a, b);
    chain->push_back(new euf::EqHyp(a, cc, ac));
    chain->push_back(new euf::EqHyp(cc, b, cb));
    neq = new euf::EqNeq(tm.make_equal(a, b), chain, nullptr);
    c.add_formula_to_a(tm.make_and(ac, cb));
    c.add_formula_to_b(tm.make_not(tm.make_equal(a, b)));
    Term *i = itp.get_interpolant(&c, neq);
    EXPECT_EQ(solve_alone(tm, {tm.make_not(tm.make_iff(i, tm.make_equal(a, b)))}), 0) << tm.term_to_string(i);
    // the same with the disequality on the A side and the chain on B
    itp::TermClassifier c2(tm);
    c2.add_formula_to_b(tm.make_and(ac, cb));
    c2.add_formula_to_a(tm.make_not(tm.make_equal(a, b)));
    i = itp.get_interpolant(&c2, neq);
    EXPECT_EQ(solve_alone(tm, {tm.make_iff(i, tm.make_equal(a, b))}), 0) << tm.term_to_string(i);
    neq->release();
}

// Dynamic Ackermann lemmas: every lemma handed to the engine is valid (a
// fresh e-graph with the negation of the clause is inconsistent), and the
// answers agree with the lemmas off.
TEST(EufDynAck, LemmasAreValidAndAnswersAgree)
{
    std::mt19937 rng(11);
    const std::vector<std::string> consts = {"a", "b", "c", "d"};
    auto term = [&]() {
        std::string c = consts[rng() % consts.size()];
        int k = static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) {
            c = (rng() % 2 ? "(f " : "(g ") + c + ")";
        }
        return c;
    };
    int lemmas = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> text;
        auto c = [&]() { return consts[rng() % consts.size()]; };
        for (int i = 0; i < 6; ++i) {
            std::string l = "(= " + term() + " " + term() + ")";
            std::string l2 = "(= " + term() + " " + term() + ")";
            text.push_back(rng() % 2 ? "(or " + l + " (not " + l2 + "))" : (rng() % 3 ? l : "(not " + l + ")"));
        }
        // applications kept apart while their arguments may meet
        text.push_back("(or (= " + c() + " " + c() + ") (= " + c() + " " + c() + "))");
        text.push_back("(not (= (f " + c() + ") (f " + c() + ")))");
        text.push_back("(not (= (g (f " + c() + ")) (g (f " + c() + "))))");
        int answers[2];
        for (int mode = 0; mode < 2; ++mode) {
            Configuration config;
            config.theory.euf.dyn_ack = mode == 0 ? 0 : 2;
            Environment env(config);
            TermManager &tm = env.get_term_manager();
            Vocabulary v(tm);
            for (const auto &s : text) {
                env.assert_formula(v.parse(s));
            }
            answers[mode] = env.solve();
            if (mode == 1) {
                for (auto &[theory, stats] : env.search_stats().theories) {
                    for (auto &[name, value] : stats) {
                        if (name == "dynamic ackermann lemmas generated") {
                            lemmas += std::stoi(value);
                        }
                    }
                }
            }
        }
        EXPECT_EQ(answers[0], answers[1]) << round;
    }
    EXPECT_GT(lemmas, 0);
}

TEST(EufDynAck, LemmaClausesHoldInTheTheory)
{
    TermManager tm;
    Vocabulary v(tm);
    Configuration config;
    config.theory.euf.dyn_ack = 2;
    EufSolverInterface euf(&config.theory.euf, &tm);
    // f(a) = f(b) by a = c = b, against f(a) != f(b)
    Term *ac = v.parse("(= a c)"), *cb = v.parse("(= c b)"), *fab = v.parse("(= (f a) (f b))");
    Term *pa = v.parse("(p a)"), *pb = v.parse("(p b)");
    for (Term *t : {ac, cb, fab, pa, pb}) {
        euf.tell_atom(t);
    }
    euf.new_level();
    euf.assume_literal(make_theory_lit(ac, false));
    euf.assume_literal(make_theory_lit(cb, false));
    euf.assume_literal(make_theory_lit(fab, true));
    ASSERT_FALSE(euf.check(true));
    std::vector<TheoryLit> confl;
    euf.get_conflict(confl);
    ASSERT_TRUE(euf.has_pending());
    euf.cancel_until(0);
    euf.new_level();
    euf.assume_literal(make_theory_lit(ac, false));
    euf.assume_literal(make_theory_lit(cb, false));
    euf.assume_literal(make_theory_lit(pa, false));
    euf.assume_literal(make_theory_lit(pb, true));
    ASSERT_FALSE(euf.check(true));
    euf.get_conflict(confl);
    std::vector<std::int32_t> ids;
    int chains = 0;
    while (euf.has_pending()) {
        std::vector<TheoryLit> clause;
        LemmaDescriptor d = euf.get_lemmas(clause);
        EXPECT_EQ(d.flags, LEMMA_INTERNAL_ATOMS);
        // the negation of the clause is inconsistent
        euf::Solver g(tm);
        bool consistent = true;
        for (TheoryLit l : clause) {
            g.add_atom(theory_lit_atom(l));
        }
        for (TheoryLit l : clause) {
            consistent = consistent && g.assert_literal(l ^ 1);
        }
        EXPECT_FALSE(consistent);
        auto *proof = euf.lemma_proof(d.handle);
        if (dynamic_cast<euf::EqDynAck *>(proof) != nullptr) {
            ids.push_back(d.handle);
        } else {
            // the chain a = c, c = b that both conflicts walked: a = b
            auto *chain = dynamic_cast<euf::EqConflict *>(proof);
            ASSERT_NE(chain, nullptr);
            EXPECT_EQ(chain->literals().size(), 3u);
            euf::EqProof *replayed = chain->get_proof();
            ASSERT_NE(replayed, nullptr);
            replayed->release();
            ++chains;
        }
        proof->release();
    }
    EXPECT_EQ(chains, 1);
    // one lemma for f, two for the predicate, with consecutive ids
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[2], ids[1] + 1);
    // a retracted lemma's pair can be counted again
    euf.retract_lemma(ids[0]);
    euf.cancel_until(0);
    euf.new_level();
    euf.assume_literal(make_theory_lit(ac, false));
    euf.assume_literal(make_theory_lit(cb, false));
    euf.assume_literal(make_theory_lit(fab, true));
    ASSERT_FALSE(euf.check(true));
    euf.get_conflict(confl);
    EXPECT_TRUE(euf.has_pending());
}

} // namespace

namespace {

// A proof of a = b from a = c, c = b, refuting the atom a = b.
struct SmallRefutation {
    Term *a, *b, *c, *ac, *cb, *ab;
    euf::EqNeq *neq;
    explicit SmallRefutation(Vocabulary &v, TermManager &tm)
    {
        a = v.parse("a"), b = v.parse("b"), c = v.parse("c");
        ac = tm.make_equal(a, c), cb = tm.make_equal(c, b), ab = tm.make_equal(a, b);
        auto *chain = new euf::EqTrans(a, b);
        chain->push_back(new euf::EqHyp(a, c, ac));
        chain->push_back(new euf::EqHyp(c, b, cb));
        neq = new euf::EqNeq(ab, chain, nullptr);
    }
    ~SmallRefutation() { neq->release(); }
};

// A term manager of an environment with the vocabulary and the refutation.
struct SmallProblem {
    Configuration config;
    Environment host{config};
    TermManager &tm = host.get_term_manager();
    Vocabulary v{tm};
    SmallRefutation small{v, tm};
};

// Runs a piece of code in a fresh temporary folder, removed afterwards;
// gives the names of the files it left there, sorted.
template <class F> std::vector<std::string> files_written_by(const std::string &tag, F fn)
{
    auto dir = std::filesystem::temp_directory_path() / (tag + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    try {
        fn();
    } catch (...) {
        std::filesystem::current_path(cwd);
        throw;
    }
    std::filesystem::current_path(cwd);
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// An AB-mixed equality x = z (x local to A, z local to B) is split over a
// common term; a later refutation that uses it is proved again from the
// halves.
TEST(EufInterpolation, SplitOfMixedEqualities)
{
    Configuration config;
    Environment host(config);
    TermManager &tm = host.get_term_manager();
    Vocabulary v(tm);
    Term *x = v.parse("x"), *z = v.parse("z"), *a = v.parse("a");
    Term *xa = tm.make_equal(x, a), *az = tm.make_equal(a, z), *xz = tm.make_equal(x, z);
    itp::TermClassifier c(tm);
    c.add_formula_to_a(xa);
    c.add_formula_to_b(az);
    c.add_formula_to_a(tm.make_equal(a, a));
    EXPECT_EQ(c.classify_deep(xz), itp::AB_MIXED);
    auto *chain = new euf::EqTrans(x, z);
    chain->push_back(new euf::EqHyp(x, a, xa));
    chain->push_back(new euf::EqHyp(a, z, az));
    auto *refutation = new euf::EqNeq(xz, chain, nullptr);
    euf::Interpolator itp(&tm, nullptr);
    EqSubstMap map(tm);
    map.set_classifier(&c);
    auto [first, second] = itp.split_proof(&c, refutation, map);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto *entry = map.lookup(xz);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->a, x);
    EXPECT_EQ(entry->b, z);
    EXPECT_EQ(entry->c, a);
    auto *fa = dynamic_cast<euf::EqNeq *>(first), *fb = dynamic_cast<euf::EqNeq *>(second);
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->atom(), xa);
    EXPECT_EQ(fb->atom(), az);
    EXPECT_TRUE(itp::TermClassifier::is_in_a(c.classify(fa->atom())));
    EXPECT_TRUE(itp::TermClassifier::is_in_b(c.classify(fb->atom())));
    first->release();
    second->release();
    // a refutation of f(x) = f(z) from the split equality is proved again
    // from x = a and a = z
    Term *fx = v.parse("(f x)"), *fz = v.parse("(f z)");
    auto *congr = new euf::EqCongr(fx, fz);
    congr->push_back(new euf::EqHyp(x, z, xz));
    auto *uses = new euf::EqNeq(tm.make_equal(fx, fz), congr, nullptr);
    c.add_formula_to_a(tm.make_equal(fx, fz));
    auto [again, none] = itp.split_proof(&c, uses, map);
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(again, uses);
    std::unordered_set<Term *> hyps;
    itp.extract_constraints(dynamic_cast<euf::EqNeq *>(again)->proof(), hyps);
    EXPECT_EQ(hyps, (std::unordered_set<Term *>{xa, az}));
    again->release();
    // a refutation without split atoms comes back as it is
    SmallRefutation small(v, tm);
    c.add_formula_to_b(small.ab);
    c.add_formula_to_a(small.ac);
    c.add_formula_to_a(small.cb);
    auto [same, nothing] = itp.split_proof(&c, small.neq, map);
    EXPECT_EQ(same, small.neq);
    EXPECT_EQ(nothing, nullptr);
    same->release();
    uses->release();
    refutation->release();
    EXPECT_THROW(itp.split_proof(&c, nullptr, map), euf::Interpolator::error);
}

// Export into the proof graph: one node per distinct proof step, the same
// node again for a second export, none for an Ackermann lemma.
TEST(EufInterpolation, ProofExport)
{
    SmallProblem pb;
    TermManager &tm = pb.tm;
    Vocabulary &v = pb.v;
    SmallRefutation &small = pb.small;
    Configuration &config = pb.config;
    Environment &host = pb.host;
    EufSolverInterface euf(&config.theory.euf, &tm);
    ProofManager pm(&tm, host.get_dpll(), nullptr, nullptr);
    ProofNode *n = euf.export_proof(pm, small.neq);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name(), "euf-neq");
    ASSERT_EQ(n->arity(), 2u);
    EXPECT_EQ(n->child(0)->term(), small.ab);
    EXPECT_STREQ(n->child(1)->name(), "euf-trans");
    ASSERT_EQ(n->child(1)->arity(), 2u);
    EXPECT_STREQ(n->child(1)->child(0)->name(), "euf-hyp");
    EXPECT_EQ(euf.export_proof(pm, small.neq), n);
    // a congruence of identical arguments: the leaf of true per argument
    Term *fa = v.parse("(h a b)"), *fb = v.parse("(h a c)");
    auto *congr = new euf::EqCongr(fa, fb);
    congr->push_back(nullptr);
    congr->push_back(new euf::EqHyp(v.parse("b"), v.parse("c"), tm.make_equal(v.parse("b"), v.parse("c"))));
    ProofNode *cn = euf.export_proof(pm, congr);
    ASSERT_NE(cn, nullptr);
    EXPECT_STREQ(cn->name(), "euf-congr");
    EXPECT_EQ(cn->child(0)->term(), tm.make_true());
    auto *ack = new euf::EqDynAck(fa, fb);
    EXPECT_EQ(euf.export_proof(pm, ack), nullptr);
    ack->release();
    congr->release();
}

// The printers and the check files of an interpolant.
TEST(EufInterpolation, PrintersAndProblemDumps)
{
    SmallProblem pb;
    TermManager &tm = pb.tm;
    SmallRefutation &small = pb.small;
    euf::Interpolator itp(&tm, nullptr);
    std::ostringstream text;
    itp.print_proof_line(text, small.neq);
    EXPECT_EQ(text.str().rfind("(EQNEQ: <", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("\n  (EQHYP: (= "), std::string::npos) << text.str();
    euf::Path p{{small.a, small.c}, {small.c, small.b}};
    EXPECT_EQ(itp.path_to_string(&p), "[ " + itp.edge_to_string(p[0]) + " " + itp.edge_to_string(p[1]) + " ]");
    EXPECT_EQ(itp.path_to_string(nullptr), "[ ]");
    itp::TermClassifier c(tm);
    c.add_formula_to_a(small.ac);
    c.add_formula_to_a(small.cb);
    c.add_formula_to_b(tm.make_not(small.ab));
    Term *i = itp.get_interpolant(&c, small.neq);
    std::vector<std::string> names = files_written_by("euf_itp_dump_", [&] { itp.dump_problem(small.neq, i); });
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("/euf_a_imp_itp."), std::string::npos);
    EXPECT_NE(names[1].find("/euf_b_and_itp."), std::string::npos);
    std::ifstream b_file(names[1]);
    std::string b_text((std::istreambuf_iterator<char>(b_file)), std::istreambuf_iterator<char>());
    EXPECT_NE(b_text.find(":formula"), std::string::npos) << b_text;
    std::filesystem::remove_all(std::filesystem::path(names[1]).parent_path());
}

// With debug.dump_theory_lemmas on, every conflict and explanation of a
// solve becomes an unsatisfiable script.
TEST(EufDynAck, TheoryLemmaDumpsAreUnsatisfiable)
{
    std::vector<std::string> names = files_written_by("tlemma_dump_", [] {
        Configuration config;
        config.dump_theory_lemmas = true;
        config.theory.euf.dyn_ack = 2;
        config.preprocessor.toplevel_propagation = false;
        Environment env(config);
        Vocabulary v(env.get_term_manager());
        for (const char *f : {"(or (= a b) (= a c))", "(= b c)", "(not (= (f a) (f c)))", "(or (= d a) (= d b))",
                              "(not (= (g d) (g b)))"}) {
            env.assert_formula(v.parse(f));
        }
        EXPECT_EQ(env.solve(), 0);
    });
    for (const auto &name : names) {
        EXPECT_NE(name.find("/tlemma_"), std::string::npos);
        Configuration config;
        Environment check(config);
        check.get_term_manager().set_no_bool_arguments(false);
        std::ifstream in(name);
        std::ostringstream out;
        SmtLib2Script script(check, out);
        script.run(in);
        EXPECT_EQ(out.str(), "unsat\n") << name;
    }
    EXPECT_GT(names.size(), 0u);
    if (!names.empty()) {
        std::filesystem::remove_all(std::filesystem::path(names[0]).parent_path());
    }
}

// The model terms of the classes and the alien test.
TEST(EufSolverModel, ModelTermsAndAliens)
{
    Configuration config;
    Environment host(config);
    TermManager &tm = host.get_term_manager();
    Vocabulary v(tm);
    EufSolverInterface euf(&config.theory.euf, &tm);
    Term *fa = v.parse("(f a)"), *c = v.parse("c"), *fb = v.parse("(f b)"), *gb = v.parse("(g b)");
    Term *e1 = tm.make_equal(fa, c), *e2 = tm.make_equal(fb, gb);
    euf.tell_atom(e1);
    euf.tell_atom(e2);
    euf.new_level();
    euf.assume_literal(make_theory_lit(e1, false));
    euf.assume_literal(make_theory_lit(e2, false));
    ASSERT_TRUE(euf.check(false));
    euf.build_model(std::unordered_set<Term *>{});
    EXPECT_EQ(euf.model_value(fa), c);
    EXPECT_EQ(euf.model_value(c), c);
    Term *rep = euf.model_value(fb);
    EXPECT_TRUE(rep == fb || rep == gb);
    EXPECT_EQ(euf.model_value(v.parse("d")), nullptr);
    EXPECT_NE(euf.class_members(c), nullptr);
    // an interface term wins over a constant
    euf.build_model(std::unordered_set<Term *>{fa});
    EXPECT_EQ(euf.model_value(c), fa);
    EXPECT_EQ(euf.class_members(fa), nullptr);
    EXPECT_EQ(euf.class_members(c), nullptr);
    EXPECT_TRUE(euf.model_equal(fa, c));
    EXPECT_FALSE(euf.model_equal(fa, v.parse("d")));
    EXPECT_FALSE(euf.detect_alien(e1));
    EXPECT_FALSE(euf.detect_alien(fa));
    EXPECT_TRUE(euf.detect_alien(tm.make_int_number(3)));
}

// Through the function interface: f(a) = c in A, a = b and f(b) != c in B;
// the interpolant, checked in a second environment, says f(a) = c over the
// shared symbols f, a and c.
TEST(EufInterpolation, ThroughTheFunctionInterface)
{
    qsol_config cfg = qsol_create_config();
    ASSERT_EQ(qsol_set_option(cfg, "interpolation", "true"), 0);
    qsol_env env = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    qsol_type u = qsol_get_simple_type(env, "U");
    qsol_decl f = qsol_declare_function(env, "f", qsol_get_function_type(env, &u, 1, u));
    auto constant = [&](const char *name) { return qsol_make_constant(env, qsol_declare_function(env, name, u)); };
    qsol_term a = constant("a"), b = constant("b"), c = constant("c"), d = constant("d");
    int ga = qsol_create_itp_group(env), gb = qsol_create_itp_group(env);
    qsol_set_itp_group(env, ga);
    qsol_assert_formula(env, qsol_make_equal(env, qsol_make_function(env, f, &a), d));
    qsol_assert_formula(env, qsol_make_equal(env, d, c));
    qsol_set_itp_group(env, gb);
    qsol_assert_formula(env, qsol_make_equal(env, a, b));
    qsol_assert_formula(env, qsol_make_not(env, qsol_make_equal(env, qsol_make_function(env, f, &b), c)));
    ASSERT_EQ(qsol_solve(env), QSOL_UNSAT);
    qsol_term itp = qsol_get_interpolant(env, &ga, 1);
    ASSERT_FALSE(QSOL_ERROR_TERM(itp)) << qsol_last_error_message(env);
    // I is equivalent to f(a) = c
    qsol_config cfg2 = qsol_create_config();
    qsol_env check = qsol_create_env(cfg2);
    qsol_destroy_config(cfg2);
    qsol_term i2 = qsol_make_copy_from(check, itp, env);
    qsol_term fa = qsol_make_copy_from(check, qsol_make_function(env, f, &a), env);
    qsol_term c2 = qsol_make_copy_from(check, c, env);
    qsol_assert_formula(check, qsol_make_not(check, qsol_make_iff(check, i2, qsol_make_equal(check, fa, c2))));
    EXPECT_EQ(qsol_solve(check), QSOL_UNSAT);
    qsol_destroy_env(check);
    qsol_destroy_env(env);
}

namespace {

using testing_itp::conjuncts;
using testing_itp::StepBudget;

} // namespace

// The unsatisfiable QF_UF problems of the shared corpus, their conjuncts
// split into an A half and a B half: every interpolant is checked by the
// solver itself. (The larger problems make interpolants whose checks take
// long.)
TEST(EufInterpolation, CorpusProblemsSplitInTwo)
{
    std::filesystem::path root = smtlib_corpus_root();
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << root;
    }
    int checked = 0;
    testing_itp::for_each_unsat_corpus_problem({"QF_UF"}, 4000, [&](const std::string &, TermManager &tm,
                                                                    const std::vector<Term *> &parts) {
        std::vector<Term *> a(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(parts.size() / 2));
        std::vector<Term *> b(parts.begin() + static_cast<std::ptrdiff_t>(parts.size() / 2), parts.end());
        Configuration with_itp;
        with_itp.interpolation = true;
        Environment env(with_itp, &tm);
        StepBudget budget2(200000);
        env.set_termination_test(&budget2);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        ASSERT_EQ(env.solve(), 0);
        Term *itp = env.get_interpolant({ga});
        testing_itp::expect_interpolant(tm, a, b, itp);
        ++checked;
    });
    EXPECT_GT(checked, 5);
}
