// Terms made per second by the SMT term manager (fresh and already existing
// terms, with and without the standard simplifier), rational arithmetic on
// both representations, and AIG construction with cut-based CNF encoding.
#include "smt/aig/AigManager.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/Number.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace qsol;

namespace {

// The vectors hold plain pointers to terms made by tm, so they are usable only while this object
// lives. Index i gives one constant of each sort, as x3, p3 and b3 for i = 3.
struct Vars {
    TermManager tm;
    std::vector<Term *> ints, bools, bvs;
    explicit Vars(int n)
    {
        for (int i = 0; i < n; ++i) {
            ints.push_back(tm.make_constant(tm.make_symbol(std::string("x").append(std::to_string(i)), tm.get_int_type())));
            bools.push_back(tm.make_constant(tm.make_symbol(std::string("p").append(std::to_string(i)), tm.get_bool_type())));
            bvs.push_back(tm.make_constant(tm.make_symbol(std::string("b").append(std::to_string(i)), tm.get_bv_type(32))));
        }
    }
};

// Builds a layer of n*n sums, comparisons and conjunctions.
void build(Vars &v)
{
    TermManager &tm = v.tm;
    std::size_t n = v.ints.size();
    // Each pair (i, j) makes four calls, so n = 32 gives 4096; the callers' item counts use this
    // factor 4 and must change with the loop body.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            Term *s = tm.make_plus(v.ints[i], v.ints[j]);
            // The modulus keeps the right-hand index in range: for n = 32, i = 20 and j = 15 it
            // picks variable 3.
            Term *c = tm.make_leq(s, v.ints[(i + j) % n]);
            tm.make_and(c, v.bools[j]);
            tm.make_bv_add(v.bvs[i], v.bvs[j]);
        }
    }
}

void BM_NewTerms(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A new manager per iteration is what makes the terms fresh, since a second build on the
        // same one would only find them again. Its setup is not timed, but its destruction at the
        // end of the loop body is.
        Vars v(n);
        state.ResumeTiming();
        build(v);
        benchmark::DoNotOptimize(v.tm.num_terms());
    }
    state.SetItemsProcessed(state.iterations() * 4 * n * n);
}
BENCHMARK(BM_NewTerms)->Arg(32)->Arg(128);

void BM_ExistingTerms(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Vars v(n);
    // This untimed first build creates the terms, so that the builds in the loop look up existing
    // ones.
    build(v);
    for (auto _ : state) {
        build(v);
    }
    state.SetItemsProcessed(state.iterations() * 4 * n * n);
}
BENCHMARK(BM_ExistingTerms)->Arg(32)->Arg(128);

void BM_SimplifiedTerms(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Vars v(n);
        StdTermSimplifier simp(v.tm);
        v.tm.set_hook(&simp);
        v.tm.set_hook_enabled(true);
        state.ResumeTiming();
        build(v);
        // The hook points to a local that is destroyed before v, so it is cleared while both still
        // exist.
        v.tm.set_hook(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 4 * n * n);
}
BENCHMARK(BM_SimplifiedTerms)->Arg(64);

// Bit-vector terms that the generated rules rewrite (subtraction, products
// by powers of two, comparisons, extraction over concatenation).
void BM_BvRewrites(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Vars v(n);
        StdTermSimplifier simp(v.tm);
        v.tm.set_hook(&simp);
        v.tm.set_hook_enabled(true);
        TermManager &tm = v.tm;
        // Made while timing is paused, so the loop below measures only the terms that use it.
        Term *eight = tm.make_bv_number(Number(8L), 32);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                Term *d = tm.make_bv_sub(v.bvs[i], v.bvs[j]);
                Term *m = tm.make_bv_mul(d, eight);
                tm.make_equal(tm.make_bv_add(m, v.bvs[j]), v.bvs[j]);
                tm.make_bv_ule(m, v.bvs[i]);
                // The concatenation has 64 bits, and bits 40 down to 8 are 33 of them, crossing
                // the border between the operands: 9 bits come from one and 24 from the other.
                tm.make_bv_extract(40, 8, tm.make_bv_concat(v.bvs[i], m));
            }
        }
        v.tm.set_hook(nullptr);
    }
    // The factor 5 counts the statements of the inner loop; the addition and the concatenation
    // nested in two of them are not counted apart.
    state.SetItemsProcessed(state.iterations() * 5 * n * n);
}
BENCHMARK(BM_BvRewrites)->Arg(32);

void BM_RationalMachine(benchmark::State &state)
{
    for (auto _ : state) {
        Number acc;
        for (long k = 1; k <= 1000; ++k) {
            Number t(1L);
            // The sum telescopes to k/(k+1), as in 1/2 + 1/6 = 2/3, so the accumulator ends at
            // 1000/1001 and no denominator here exceeds 1001000 before reduction.
            t /= Number(k * (k + 1));
            acc += t;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RationalMachine);

void BM_RationalBig(benchmark::State &state)
{
    for (auto _ : state) {
        Number acc;
        for (long k = 1; k <= 200; ++k) {
            Number t(1L);
            // Every prime from 101 to 199 divides the final denominator, which therefore lies far
            // beyond 64 bits, while the first sums, such as 1 + 1/2 + 1/3 = 11/6, are still small.
            t /= Number(k);
            acc += t; // harmonic numbers: denominators outgrow machine words
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_RationalBig);

void BM_AigCnf(benchmark::State &state)
{
    // Counts the clauses and stores none of them. The set is the one state that matters to the
    // encoder: what define records, is_encoded reports in later calls.
    struct CountSink : AigCnfSink {
        HashSet<std::uint32_t> encoded;
        std::size_t clauses = 0;
        bool is_encoded(std::uint32_t n) override { return encoded.contains(n); }
        void define(std::uint32_t n) override { encoded.insert_unique(n); }
        void ensure_var(std::uint32_t) override {}
        void begin_clause() override { ++clauses; }
        void add_literal(std::uint32_t, bool) override {}
        void end_clause() override {}
        void finish(std::uint32_t, bool) override {}
    };
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AigManager m;
        // a ripple-carry adder of two width-bit words
        AigEdge carry = m.false_node();
        std::vector<AigEdge> sums;
        for (int i = 0; i < width; ++i) {
            // Odd numbers go to the first word and even ones to the second, so no two inputs share
            // a variable: bit 0 uses 1 and 2, bit 1 uses 3 and 4.
            AigEdge a = m.make_var(static_cast<std::uint32_t>(2 * i + 1));
            AigEdge b = m.make_var(static_cast<std::uint32_t>(2 * i + 2));
            // Exclusive or from conjunctions and negations only, as (a and not b) or (not a and
            // b). For a = 1, b = 0 the inner conjunctions are 1 and 0, negated 0 and 1, their
            // conjunction 0, and the last negation gives 1.
            AigEdge axb = aig_not(m.make_and(aig_not(m.make_and(a, aig_not(b))), aig_not(m.make_and(aig_not(a), b))));
            // The sum bit needs the incoming carry, so it is built before carry is overwritten
            // below.
            AigEdge s = aig_not(m.make_and(aig_not(m.make_and(axb, aig_not(carry))),
                                           aig_not(m.make_and(aig_not(axb), carry))));
            // Carry out is (a and b) or (axb and carry): a = b = 1 with no carry in gives sum 0
            // and carry 1.
            carry = aig_not(m.make_and(aig_not(m.make_and(a, b)), aig_not(m.make_and(axb, carry))));
            sums.push_back(s);
        }
        // One sink serves all the sum bits, so nodes of the carry chain already encoded for a
        // lower bit can be recognised for the higher ones.
        CountSink sink;
        for (AigEdge s : sums) {
            m.to_cnf(s, sink, 0, true);
        }
        benchmark::DoNotOptimize(sink.clauses);
    }
    state.SetItemsProcessed(state.iterations() * width);
}
BENCHMARK(BM_AigCnf)->Arg(64);

} // namespace

BENCHMARK_MAIN();
