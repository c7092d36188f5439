// The AIG manager's rewriting and views, the term mapper, and the cut-based
// CNF encoding checked against truth tables.
#include "smt/aig/AigManager.h"
#include "smt/aig/TermAigMapper.h"
#include "term_test_util.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>

using namespace qsol;
using qsol::testing::Symbols;

namespace {
// Builds small and-inverter graphs and checks three layers over them: the rewriting done as gates
// are made, the mapping between terms and edges, and the clauses that to_cnf hands to a sink.
// Rewriting tests compare edges directly, since equal structure must give the same edge, and an
// edge carries its negation in the low bit. The encoding tests go from the cut and truth-table
// helpers, through the clause table, up to whole cones. There CollectSink records what to_cnf
// emits, and eval computes the reference values from the graph itself.
struct Aig : ::testing::Test {
    AigManager m;
    // The edges are initialised through m, so m has to stay declared before them. Each test gets a
    // fresh fixture and therefore starts with just these variables.
    AigEdge x = m.make_var(1), y = m.make_var(2), z = m.make_var(3);
    AigEdge And(AigEdge a, AigEdge b) { return m.make_and(a, b); }
    AigEdge Not(AigEdge a) { return aig_not(a); }
};
} // namespace

TEST_F(Aig, OneLevelRules)
{
    EXPECT_EQ(And(x, x), x);
    EXPECT_EQ(And(x, m.true_node()), x);
    EXPECT_EQ(And(m.false_node(), x), m.false_node());
    EXPECT_EQ(And(x, Not(x)), m.false_node());
    AigEdge xy = And(x, y);
    EXPECT_EQ(And(xy, Not(xy)), m.false_node());
    EXPECT_EQ(And(y, x), xy);
    EXPECT_EQ(m.node(xy).left, x);
    std::size_t n = m.num_nodes();
    EXPECT_EQ(And(x, y), xy);
    EXPECT_EQ(m.num_nodes(), n);
    AigEdge yz = And(y, z);
    // Ids run up to the node count, so the newest gate has the highest one. This also shows that
    // the repeated requests above added no node.
    EXPECT_EQ(m.node(yz).id, m.num_nodes());
}

TEST_F(Aig, TwoLevelRules)
{
    EXPECT_EQ(And(x, Not(And(Not(x), y))), x);                  // absorption by a negated gate
    EXPECT_EQ(And(And(x, y), Not(And(Not(x), z))), And(x, y));  // part against part
    EXPECT_EQ(And(Not(And(x, y)), Not(And(x, Not(y)))), Not(x)); // resolution
    EXPECT_EQ(And(And(x, y), x), And(x, y));
    EXPECT_EQ(And(And(x, y), And(Not(x), z)), m.false_node());
    // Given y, the negated gate not(x and y) can only hold through not x, so the result is a plain
    // conjunction and its edge is not negated. The check below accepts the operands in either
    // order.
    AigEdge sub = And(Not(And(x, y)), y); // substitution: becomes not-x and y
    const AigNode &nd = m.node(sub);
    EXPECT_FALSE(aig_is_negated(sub));
    EXPECT_TRUE((nd.left == Not(x) && nd.right == y) || (nd.left == y && nd.right == Not(x)));
}

TEST_F(Aig, Views)
{
    // The view writes a negated edge as a "not" around its node. Variable index 0 belongs to the
    // constant true node, which is why true prints as v0 and false as its negation.
    EXPECT_EQ(m.to_sexpr(Not(And(x, Not(y)))), "(not (and v1 (not v2)))");
    EXPECT_EQ(m.to_sexpr(m.true_node()), "v0");
    EXPECT_EQ(m.to_sexpr(m.false_node()), "(not v0)");
    std::ostringstream os;
    m.dump_aiger(And(x, y), os);
    // The header counts 3 variables, 2 inputs, no latches, 1 output and 1 gate. Literals are twice
    // the variable number, so the inputs are 2 and 4, and the gate 6 has the operands 4 and 2.
    EXPECT_EQ(os.str(), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
    std::ostringstream t, f;
    m.dump_aiger(m.true_node(), t);
    m.dump_aiger(m.false_node(), f);
    // The constant node is written as an input with literal 2, so true and false differ only in
    // the low bit of the output line, 2 against 3.
    EXPECT_EQ(t.str(), "aag 1 1 0 1 0\n2\n2\n");
    EXPECT_EQ(f.str(), "aag 1 1 0 1 0\n2\n3\n");
}

TEST(TermAigMapper, RoundTrips)
{
    Symbols s;
    TermManager &tm = s.tm;
    TermAigMapper map(tm);
    EXPECT_EQ(map.to_aig(tm.make_true()), map.aig().true_node());
    EXPECT_EQ(map.to_term(map.aig().false_node()), tm.make_false());
    EXPECT_EQ(map.to_aig(tm.make_and(s.p, tm.make_not(s.p))), map.aig().false_node());
    EXPECT_EQ(map.simplify(tm.make_and(s.p, tm.make_not(s.p))), tm.make_false());
    Term *por = tm.make_or(s.p, s.q);
    EXPECT_EQ(map.simplify(por), por);
    Term *eq = tm.make_equal(s.x, s.y);
    Term *ite = tm.make_term_ite(s.p, s.x, s.y);
    Term *leq = tm.make_leq(ite, s.x);
    AigEdge e = map.to_aig(tm.make_iff(eq, leq));
    // Variable numbers are given out when an atom is first translated, so these expectations
    // depend on the calls above and their order.
    EXPECT_EQ(map.term_of_var(1), s.p);
    EXPECT_EQ(map.term_of_var(2), s.q);
    // the last argument is translated first
    EXPECT_EQ(map.var_of(leq), map.aig().make_var(3));
    EXPECT_EQ(map.var_of(eq), map.aig().make_var(4));
    // Atoms keep their variables once mapped, so translating an equal term again must reach the
    // same edge.
    EXPECT_EQ(map.to_aig(tm.make_iff(eq, leq)), e);

    // Numbering belongs to the mapper and not to the term manager: a second mapper over the same
    // terms starts again at 1.
    TermAigMapper fresh(tm);
    EXPECT_EQ(fresh.dump(fresh.to_aig(s.p)), "v1\n1 --> p\n");
}

// ---- CNF encoding ---------------------------------------------------------------------

namespace {
// Nodes are keyed by their regular edge, an even number, and the sign is passed apart from it. The
// maps outlive a to_cnf call, so a sink used twice remembers which gates it already has.
struct CollectSink : AigCnfSink {
    std::map<std::uint32_t, int> vars;
    std::vector<std::vector<std::pair<std::uint32_t, bool>>> clauses;
    std::vector<std::string> calls;
    std::uint32_t root = 0;
    bool root_neg = false;
    // A node that only went through ensure_var has a variable but no defining clauses, so it must
    // not count as encoded.
    bool is_encoded(std::uint32_t n) override { return vars.count(n) && defined.count(n); }
    void define(std::uint32_t n) override
    {
        defined[n] = true;
        vars[n];
        calls.push_back("define");
    }
    void ensure_var(std::uint32_t n) override
    {
        vars[n];
        calls.push_back("ensure");
    }
    void begin_clause() override { clauses.emplace_back(); }
    // Appends to the clause opened last, so begin_clause has to come first.
    void add_literal(std::uint32_t n, bool neg) override { clauses.back().push_back({n, neg}); }
    void end_clause() override {}
    void finish(std::uint32_t r, bool neg) override
    {
        root = r;
        root_neg = neg;
        calls.push_back("finish");
    }
    std::map<std::uint32_t, bool> defined;
};

// Value of every node of the cone under an assignment of the variables.
bool eval(AigManager &m, AigEdge e, const std::vector<bool> &vars, std::map<std::uint32_t, bool> &values)
{
    // The memo holds the value of the unnegated node and the sign is applied on return, so both
    // polarities of an edge share one entry.
    std::uint32_t n = aig_regular(e);
    auto it = values.find(n);
    bool v;
    if (it != values.end()) {
        v = it->second;
    } else {
        const AigNode &nd = m.node(n);
        if (nd.is_leaf()) {
            v = nd.left == 0 ? true : vars[nd.left];
        } else {
            // When the left side is false the right one is not visited, so nodes below it may have
            // no entry in values afterwards.
            v = eval(m, nd.left, vars, values) && eval(m, nd.right, vars, values);
        }
        values[n] = v;
    }
    return aig_is_negated(e) ? !v : v;
}
} // namespace

TEST_F(Aig, CutMergeTruthAndReduce)
{
    AigCut a, b, out;
    a.nleaves = 3;
    b.nleaves = 3;
    std::uint32_t la[3] = {20, 12, 6}, lb[3] = {18, 12, 4};
    for (int i = 0; i < 3; ++i) {
        a.leaves[i] = la[i];
        a.signature |= 1u << (la[i] % 32);
        b.leaves[i] = lb[i];
        b.signature |= 1u << (lb[i] % 32);
    }
    EXPECT_FALSE(aig_cut_merge(a, b, out)); // five leaves
    b.leaves[0] = 20;
    b.signature |= 1u << 20;
    // With 20 and 12 shared, the union is 20, 12, 6, 4: four leaves, kept in descending order.
    EXPECT_TRUE(aig_cut_merge(a, b, out));
    EXPECT_EQ(out.nleaves, 4);
    EXPECT_EQ(out.leaves[0], 20u);
    EXPECT_EQ(out.leaves[3], 4u);

    AigCut r;
    r.nleaves = 2;
    r.leaves[0] = 10;
    r.leaves[1] = 8;
    // Bit k of a truth table is the value when leaf i equals bit i of k, so leaf 0 alone reads
    // 0xAAAA and leaf 1 alone 0xCCCC. Dropping leaf 10 moves leaf 8 to position 0, which turns the
    // table into 0xAAAA.
    r.truth = 0xCCCC; // only leaf 1 matters
    r.signature = (1u << 10) | (1u << 8);
    EXPECT_TRUE(aig_cut_reduce(r, false));
    EXPECT_EQ(r.nleaves, 1);
    EXPECT_EQ(r.leaves[0], 8u);
    EXPECT_EQ(r.truth, 0xAAAA);
    EXPECT_EQ(r.signature, 1u << 8);

    AigCut one;
    one.nleaves = 1;
    one.leaves[0] = 2 * m.node(y).id;
    one.truth = 0xAAAA;
    AigCut two;
    two.nleaves = 1;
    two.leaves[0] = 2 * m.node(x).id;
    two.truth = 0xAAAA;
    AigCut merged;
    ASSERT_TRUE(aig_cut_merge(one, two, merged));
    // y, made after x, has the larger number and becomes leaf 0 of the merged cut: 0xAAAA & 0xCCCC
    // is 0x8888. Negating y's side gives 0x5555 & 0xCCCC, or 0x4444; a swapped leaf order would
    // give 0x2222.
    EXPECT_EQ(aig_cut_truth(merged, one, false, two, false), 0x8888);
    EXPECT_EQ(aig_cut_truth(merged, one, true, two, false), 0x4444);
}

TEST_F(Aig, SingleAndGateClauses)
{
    CollectSink sink;
    AigEdge g = And(x, y);
    m.to_cnf(g, sink, 0, true);
    // The table and its complement each supply the clauses for one value of the gate's output: one
    // clause for 0x8888 and two for 0x7777.
    EXPECT_EQ(m.clauses_of(0x8888).size() + m.clauses_of(0x7777).size(), sink.clauses.size());
    EXPECT_EQ(sink.clauses.size(), 3u);
    EXPECT_EQ(sink.root, aig_regular(g));
    EXPECT_EQ(sink.calls.back(), "finish");

    CollectSink leaf;
    m.to_cnf(x, leaf, 0, true);
    EXPECT_TRUE(leaf.clauses.empty());
    EXPECT_EQ(leaf.calls, (std::vector<std::string>{"ensure", "finish"}));
}

TEST_F(Aig, ClauseTableEntriesMatchTheirFunctions)
{
    // every function, each entry made on first use
    for (std::uint32_t t = 0; t < 65536; ++t) {
        // The counter is wider than the index, since a 16-bit one would wrap after 65535 and the
        // loop would not end.
        const std::vector<std::uint8_t> &entry = m.clauses_of(static_cast<std::uint16_t>(t));
        ASSERT_LE(entry.size(), 16u);
        for (int k = 0; k < 16; ++k) {
            bool all = true;
            for (std::uint8_t code : entry) {
                // A clause is four base-3 digits, leaf 0 first: 0 is the plain literal, 1 the
                // negated one, 2 an absent leaf. For example 44 = 27 + 9 + 2*3 + 2 reads "not leaf
                // 0 or not leaf 1", false exactly at the minterms set in 0x8888.
                int digits[4] = {(code / 27) % 3, (code / 9) % 3, (code / 3) % 3, code % 3};
                bool sat = false;
                for (int i = 0; i < 4; ++i) {
                    bool bit = (k >> i) & 1;
                    sat = sat || (digits[i] == 0 && bit) || (digits[i] == 1 && !bit);
                }
                all = all && sat;
            }
            // The clauses hold just where the function is 0, so an entry describes the complement
            // of t. An empty entry holds everywhere and fits only t = 0.
            ASSERT_EQ(all, ((t >> k) & 1) == 0) << std::hex << t << " minterm " << k;
        }
    }
}

// Random cones: every assignment satisfying the clauses gives each covering
// node and the root the value the AIG computes from the leaves.
TEST(AigCnf, RandomConesAreEncodedExactly)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        AigManager m;
        std::vector<AigEdge> pool;
        for (std::uint32_t v = 1; v <= 4; ++v) {
            pool.push_back(m.make_var(v));
        }
        for (int g = 0; g < 8; ++g) {
            AigEdge a = pool[rng() % pool.size()] ^ (rng() & 1);
            AigEdge b = pool[rng() % pool.size()] ^ (rng() & 1);
            pool.push_back(m.make_and(a, b));
        }
        AigEdge root = pool.back() ^ (rng() & 1);
        CollectSink sink;
        // The last two arguments change with periods 2 and 3, so six rounds in a row meet all four
        // combinations.
        m.to_cnf(root, sink, round % 2 ? 0 : 3, round % 3 != 0);
        std::vector<std::uint32_t> nodes;
        for (auto &v : sink.vars) {
            nodes.push_back(v.first);
        }
        // Every assignment of these nodes is tried, so the bound keeps a round to at most 16384 of
        // them.
        ASSERT_LE(nodes.size(), 14u);
        for (std::uint32_t bits = 0; bits < (1u << nodes.size()); ++bits) {
            std::map<std::uint32_t, bool> val;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                val[nodes[i]] = (bits >> i) & 1;
            }
            bool sat = true;
            for (auto &c : sink.clauses) {
                bool cs = false;
                for (auto &[n, neg] : c) {
                    cs = cs || (val[n] != neg);
                }
                sat = sat && cs;
            }
            if (!sat) {
                continue;
            }
            // leaves of the encoding are the AIG variables here; derive the rest
            std::vector<bool> vars(5, false);
            for (std::uint32_t n : nodes) {
                const AigNode &nd = m.node(n);
                if (nd.is_leaf() && nd.left != 0) {
                    vars[nd.left] = val[n];
                }
            }
            // The memo is valid for one assignment of the inputs only, so it is made anew for
            // each.
            std::map<std::uint32_t, bool> truth;
            for (std::uint32_t n : nodes) {
                if (m.node(n).is_leaf()) {
                    continue; // inputs, the constant node included, are free
                }
                // Called for each node in turn, because an evaluation of a node above may have
                // skipped this one, and reading truth[n] would then insert false.
                eval(m, n, vars, truth);
                if (truth[n] != val[n]) {
                    std::ostringstream os;
                    m.dump_aiger(root, os);
                    std::string cl;
                    for (auto &c : sink.clauses) {
                        cl += "(";
                        for (auto &[nn, neg] : c) {
                            cl.append(neg ? "-" : "").append(std::to_string(nn)).append(" ");
                        }
                        cl += ") ";
                    }
                    FAIL() << "round " << round << " node " << n << "\n" << os.str() << cl << " root " << root;
                }
            }
        }
    }
}

TEST_F(Aig, EncodedNodesAreLeaves)
{
    CollectSink sink;
    AigEdge g = And(x, y);
    m.to_cnf(g, sink, 0, true);
    std::size_t before = sink.clauses.size();
    AigEdge top = And(g, z);
    // The same sink is passed again, so is_encoded reports g and the cut stops there. Going
    // through to x, y and z would take four clauses for a three-input gate instead of three.
    m.to_cnf(top, sink, 0, true);
    std::size_t added = sink.clauses.size() - before;
    EXPECT_EQ(added, 3u); // only the new gate over (g, z)
}
