// Random chains of writes over bit-vector indices and values (see
// tests/support/RandomStoreChainScript.h): reordered chains, reads through
// them, equalities and disequalities between them. Every problem runs in the
// default setting with models (a sat model must satisfy the assertions in a
// fresh environment), under the lemma-on-demand array engine and with the
// search skipping variables whose clauses are all satisfied; definite answers
// must agree. That skipping once left index bits and the index equalities the
// array solver reads undecided, and an unsatisfiable read through two writes
// answered sat. Permuted chains of word bytes, all words starting at zero,
// are told apart within a step budget. Two queues of words, a ring buffer
// and a shifting buffer, agree (or, read once past empty, may differ) in
// every configuration, and an equality atom of wide words costs one
// variable a bit.
#include <gtest/gtest.h>

#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"
#include "tests/support/RandomStoreChainScript.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qsol;

std::unique_ptr<Environment> environment(std::initializer_list<std::pair<const char *, const char *>> settings)
{
    return qsol::testing::configured_environment(settings);
}

// The answer within a budget of search steps ("unknown" when it is spent).
std::string answer(std::initializer_list<std::pair<const char *, const char *>> settings, const std::string &script)
{
    std::unique_ptr<Environment> env = environment(settings);
    qsol::testing::StepBudget budget(20000);
    env->set_termination_test(&budget);
    return qsol::testing::run_script(*env, script);
}

TEST(ArrayStoreChains, ConfigurationsAgreeAndModelsHold)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string script = test_support::RandomStoreChainScript(seed, 10, 40).problem();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + script);
        const std::string out = answer({{"model_generation", "true"}}, script + "(get-model)");
        const std::string first = out.substr(0, out.find('\n') + 1);
        if (first == "sat\n") {
            ++sat;
            const std::size_t open = out.find('(', first.size()), close = out.rfind(')');
            ASSERT_NE(open, std::string::npos) << out;
            const std::size_t defs = script.find("(define-fun c1"), end = script.rfind("(check-sat)");
            const std::string check = "(set-logic QF_ABV)" + out.substr(open + 1, close - open - 1) +
                                      script.substr(defs, end - defs) + "(check-sat)";
            EXPECT_EQ(qsol::testing::run_script(*environment({}), check), "sat\n") << check;
        } else if (first == "unsat\n") {
            ++unsat;
        }
        for (auto settings :
             {std::initializer_list<std::pair<const char *, const char *>>{{"theory.arr.mode", "1"}},
              std::initializer_list<std::pair<const char *, const char *>>{{"dpll.ghost_filtering", "true"}}}) {
            const std::string other = answer(settings, script);
            if (other != "unknown\n" && first != "unknown\n") {
                EXPECT_EQ(other, first) << settings.begin()->first;
            }
        }
    }
    // the generator makes both kinds of problem
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

// Two chains of writes of 32-bit words byte by byte (at w, w+1, w+2, w+3),
// the second one the words in another order, asserted different: the
// chains differ only where two words' bytes overlap, so the search must make
// some words meet. Every word starts at zero, so the terms of one value are
// many: pairing each two of them for interface equalities and deciding the
// bits before those equalities took 26,000 to 79,000 steps on these seeds,
// deciding the equalities first about 21,000 at most.
std::string byte_chains(unsigned words, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s = "(set-logic QF_ABV)(declare-fun a () (Array (_ BitVec 32) (_ BitVec 8)))";
    std::vector<unsigned> order(words);
    for (unsigned k = 0; k < words; ++k) {
        s += "(declare-fun v" + std::to_string(k) + " () (_ BitVec 32))";
        order[k] = k;
    }
    auto chain = [](const std::vector<unsigned> &ks) {
        std::string t = "a";
        for (unsigned k : ks) {
            const std::string v = "v" + std::to_string(k);
            for (unsigned b = 0; b < 4; ++b) {
                t = "(store " + t + " (bvadd " + v + " (_ bv" + std::to_string(b) + " 32)) ((_ extract " +
                    std::to_string(8 * b + 7) + " " + std::to_string(8 * b) + ") " + v + "))";
            }
        }
        return t;
    };
    std::vector<unsigned> other = order;
    std::shuffle(other.begin(), other.end(), rng);
    return s + "(assert (not (= " + chain(order) + " " + chain(other) + ")))(check-sat)";
}

TEST(ArrayStoreChains, PermutedByteChainsAreToldApartWithinABudget)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string script = byte_chains(64, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + script);
        long asked = 0;
        const std::string out =
            qsol::testing::run_script_with("model_generation", "true", script + "(get-model)", 25000, &asked);
        ASSERT_EQ(out.substr(0, 4), "sat\n") << "asked " << asked;
        const std::size_t open = out.find('(', 4), close = out.rfind(')');
        const std::size_t assertion = script.find("(assert");
        const std::string check =
            "(set-logic QF_ABV)" + out.substr(open + 1, close - open - 1) + script.substr(assertion);
        EXPECT_EQ(qsol::testing::run_script(*environment({}), check), "sat\n") << check;
    }
}

// Two reads through writes at indices that one equality makes equal: the
// skipping search must still decide the index bits and the equality.
TEST(ArrayStoreChains, SkippingSearchDecidesIndexEqualities)
{
    const std::string script = "(set-logic QF_ABV)(declare-fun a () (Array (_ BitVec 8) (_ BitVec 8)))"
                               "(declare-fun x () (_ BitVec 8))(declare-fun s () (_ BitVec 8))"
                               "(declare-fun y () (_ BitVec 8))(assert (bvule y (_ bv1 8)))(assert (bvuge y (_ bv1 8)))"
                               "(assert (= (select a (bvadd (bvmul x s) (_ bv1 8))) (_ bv10 8)))"
                               "(assert (= (select a (bvadd (bvmul x s) y)) (_ bv11 8)))(check-sat)";
    EXPECT_EQ(answer({{"dpll.ghost_filtering", "true"}}, script), "unsat\n");
    EXPECT_EQ(answer({}, script), "unsat\n");
}

} // namespace

namespace {

// Two first-in first-out queues of w-bit words over k steps of one drawn
// sequence of enqueues and dequeues: a ring buffer (writes at the tail,
// reads at the head) and a shifting buffer (writes at the count, reads at
// index 0 and every entry moved down by a chain of writes). Both start with
// arbitrary arrays; no step enqueues into a full queue or dequeues from an
// empty one, so every dequeued word is the same in both: asserting that
// some output differs is unsatisfiable. Its twin empties the queues and reads
// once more, where the two read stale entries that may differ: satisfiable.
// The search runs over read-over-write lemmas whose atoms are equalities of
// whole words.
std::string two_queues(unsigned width, unsigned steps, unsigned seed, bool stale_read)
{
    constexpr unsigned index_width = 3, size = 1u << index_width;
    std::mt19937 rng(seed);
    const std::string word = "(_ BitVec " + std::to_string(width) + ")", index = "(_ BitVec 3)";
    auto number = [](unsigned v, unsigned w) { return "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")"; };
    std::string s = "(set-logic QF_ABV)(declare-fun q0 () (Array " + index + " " + word +
                    "))(declare-fun r0 () (Array " + index + " " + word + "))";
    std::string q = "q0", r = "r0", head = number(0, index_width), tail = head, outs;
    unsigned count = 0;
    for (unsigned k = 0; k < steps; ++k) {
        // (the twin drains the queues from the middle on, and reads once more)
        const bool drain = stale_read && k >= steps / 2;
        const bool dequeue = count == size || drain || (count > 0 && rng() % 2);
        if (drain && count == 0) {
            outs += " (distinct (select " + q + " " + head + ") (select " + r + " " + number(0, index_width) + "))";
            break;
        }
        const std::string n = std::to_string(k);
        if (!dequeue) {
            s += "(declare-fun d" + n + " () " + word + ")";
            q = "(store " + q + " " + tail + " d" + n + ")";
            r = "(store " + r + " " + number(count, index_width) + " d" + n + ")";
            tail = "(bvadd " + tail + " " + number(1, index_width) + ")";
            ++count;
            continue;
        }
        // name the arrays so that the terms stay small
        s += "(define-fun q" + n + "x () (Array " + index + " " + word + ") " + q + ")";
        s += "(define-fun r" + n + "x () (Array " + index + " " + word + ") " + r + ")";
        q = "q" + n + "x";
        r = "r" + n + "x";
        outs += " (distinct (select " + q + " " + head + ") (select " + r + " " + number(0, index_width) + "))";
        head = "(bvadd " + head + " " + number(1, index_width) + ")";
        std::string shifted = r;
        for (unsigned i = 0; i + 1 < size; ++i) {
            shifted = "(store " + shifted + " " + number(i, index_width) + " (select " + r + " " +
                      number(i + 1, index_width) + "))";
        }
        r = shifted;
        count = count ? count - 1 : 0;
    }
    return s + "(assert (or false" + outs + "))(check-sat)";
}

// Every configuration that reads words answers as the construction says.
TEST(ArrayStoreChains, QueuesOfWordsAgreeInEveryConfiguration)
{
    const std::pair<const char *, const char *> configurations[] = {{"", ""},
                                                                    {"theory.bv.eager", "false"},
                                                                    {"interpolation", "true"},
                                                                    {"theory.arr.mode", "1"},
                                                                    {"theory.bv.bit_blast_mode", "0"},
                                                                    {"theory.bv.bit_blast_mode", "2"}};
    for (unsigned width : {1u, 8u, 9u, 32u}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            for (bool stale : {false, true}) {
                const std::string script = two_queues(width, 12, seed, stale);
                SCOPED_TRACE("width " + std::to_string(width) + " seed " + std::to_string(seed) + ": " + script);
                for (const auto &[option, value] : configurations) {
                    EXPECT_EQ(qsol::testing::run_script_with(option, value, script, 400000),
                              stale ? "sat\n" : "unsat\n")
                        << option << "=" << value;
                }
            }
        }
    }
}

// An equality atom of two words wider than a byte costs the engine one
// variable a bit beside the words' own bits (the graph's tree of
// exclusive-nor and and gates took four).
TEST(ArrayStoreChains, EqualitiesOfWideWordsCostOneVariableABit)
{
    constexpr unsigned width = 32, atoms = 12;
    std::string s = "(set-logic QF_ABV)";
    std::string disjuncts;
    for (unsigned k = 0; k < 2 * atoms; ++k) {
        s += "(declare-fun x" + std::to_string(k) + " () (_ BitVec 32))";
    }
    for (unsigned k = 0; k < atoms; ++k) {
        disjuncts += " (= x" + std::to_string(2 * k) + " x" + std::to_string(2 * k + 1) + ")";
    }
    Configuration config;
    Environment env(config);
    EXPECT_EQ(qsol::testing::run_script(env, s + "(assert (or" + disjuncts + "))(check-sat)"), "sat\n");
    // the variables' bits, the atoms, and what the equalities add
    const long added = static_cast<long>(env.get_dpll()->num_vars()) - 2L * atoms * width - atoms;
    EXPECT_LE(added, static_cast<long>(atoms * (width + 2))) << env.get_dpll()->num_vars() << " variables";
}

} // namespace
