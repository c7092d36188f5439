// The ordering check of the interval search against brute force: random
// conjunctions of orderings, equalities and classifications over sums,
// differences and negations of two variables and the special constants of
// a six-bit format, under every rounding mode. A conflict it reports must
// admit no assignment, and a fact it implies must hold in every assignment
// that satisfies the literals of its reason (with the identities of sums
// with a zero and without).
#include "smt/env/Environment.h"
#include "smt/theory/fp/FpOrderCheck.h"
#include "smt/utils/IEEEFloat.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <sstream>
#include <unordered_map>

namespace qsol {
namespace {

constexpr unsigned kExp = 3, kSig = 2;
constexpr unsigned kPatterns = 1u << (1 + kExp + kSig); // (kSig without the hidden bit)

// Every value of the format by its bit pattern, with the results of the
// operations as patterns (NaN results canonical).
struct SmallFormat {
    // Holds an entry for each of the 64 patterns, noncanonical NaNs too, so a pattern serves
    // directly as an index.
    std::vector<IEEEFloat> values;
    // Six patterns are NaNs (exponent 7, nonzero significand, either sign) and one of them stands
    // for all, which leaves 59; +0 and -0 stay apart.
    std::vector<unsigned> canonical; // the patterns of distinct values
    // Indexed by mode, left and right operand. Entries are patterns themselves, so the result of
    // one operation can index the next. For 1 (pattern 12) plus the least subnormal (pattern 1),
    // add[0][12][1] is 12 under nearest-even, while add[2][12][1] is 13, rounded up to 1.25.
    std::array<std::array<std::array<unsigned, kPatterns>, kPatterns>, 5> add{}, sub{};
    std::array<unsigned, kPatterns> neg{};

    // Canonicalizing here gives all NaN results one pattern, without which comparing patterns
    // could tell two NaNs apart.
    static unsigned pattern(const IEEEFloat &v)
    {
        return static_cast<unsigned>(IEEEFloat::canonical_bits(v.get_bits(), kExp, kSig).low_word());
    }

    SmallFormat()
    {
        for (unsigned i = 0; i < kPatterns; ++i) {
            const Number bits = IEEEFloat::canonical_bits(Number(static_cast<long>(i)), kExp, kSig);
            values.push_back(IEEEFloat::from_bits(bits, kExp, kSig));
            if (bits.low_word() == i) {
                canonical.push_back(i);
            }
        }
        for (unsigned i = 0; i < kPatterns; ++i) {
            IEEEFloat n = values[i];
            n.negate();
            neg[i] = pattern(n);
            for (unsigned j = 0; j < kPatterns; ++j) {
                for (int m = 0; m < 5; ++m) {
                    // add and sub change their object in place, so each mode starts from fresh
                    // copies; the mode is set on the left operand before the operation rounds.
                    IEEEFloat s = values[i], d = values[i];
                    s.set_rounding_mode(m);
                    d.set_rounding_mode(m);
                    s.add(values[j]);
                    d.sub(values[j]);
                    add[static_cast<std::size_t>(m)][i][j] = pattern(s);
                    sub[static_cast<std::size_t>(m)][i][j] = pattern(d);
                }
            }
        }
    }
};

// A drawn conjunction: its terms (each with how to evaluate it from the
// variables' patterns) and literals.
class Draw {
public:
    // Terms go in by a fixed order that the index arithmetic below relies on: the two variables at
    // 0 and 1, then the constants, then the compounds. The evaluators of compounds capture this,
    // so a copied Draw would still evaluate through the object it was copied from.
    Draw(TermManager &tm, const SmallFormat &f, std::mt19937 &rng) : tm_(tm), f_(f), rng_(rng)
    {
        Type *ft = tm.get_fp_type(kExp, kSig);
        for (const char *name : {"a", "b"}) {
            Term *v = tm.make_constant(tm.make_symbol(name, ft));
            // Taken before the push, k is both the variable's place in vars_ and its index in an
            // assignment.
            const std::size_t k = vars_.size();
            vars_.push_back(v);
            add(v, [k](const std::array<unsigned, 2> &x) { return x[k]; });
        }
        // +0, -0, +inf, -inf, the least subnormal, 1
        const unsigned sign = 1u << (kExp + kSig), inf = ((1u << kExp) - 1) << kSig;
        // The exponent field of 1 is the bias, here 3, so one is 3 << 2 = 12; likewise sign is 32
        // and inf is 7 << 2 = 28.
        const unsigned one = ((1u << (kExp - 1)) - 1) << kSig;
        for (unsigned bits : {0u, sign, inf, sign | inf, 1u, one}) {
            add(tm.make_fp_number(Number(static_cast<long>(bits)), kExp, kSig),
                [bits](const std::array<unsigned, 2> &) { return bits; });
        }
        // The position of a mode must be the number set_rounding_mode takes for it, since m picks
        // both the term's mode and the table's row.
        Term *modes[] = {tm.make_round_nearest_even(), tm.make_round_toward_zero(), tm.make_round_toward_positive(),
                         tm.make_round_toward_negative(), tm.make_round_nearest_away()};
        const unsigned leaves = static_cast<unsigned>(terms_.size());
        const unsigned compounds = 1 + pick(4);
        for (unsigned k = 0; k < compounds; ++k) {
            // operands: mostly variables, else constants or earlier compounds
            auto operand = [&]() {
                // Five draws in eight give a variable and two give some leaf. The last gives an
                // earlier compound, or a leaf while there is none, which also keeps pick from
                // being called with 0.
                const unsigned r = pick(8);
                if (r < 5) {
                    return pick(2);
                }
                if (r < 7 || terms_.size() == leaves) {
                    return pick(leaves);
                }
                return leaves + pick(static_cast<unsigned>(terms_.size()) - leaves);
            };
            // One time in three y repeats x, giving terms such as x - x, which is a zero for
            // finite x and NaN for an infinity. Values 0 to 2 of op mean subtraction.
            const unsigned x = operand(), y = pick(3) == 0 ? x : operand(), op = pick(5);
            const int m = static_cast<int>(pick(5));
            const std::size_t ms = static_cast<std::size_t>(m);
            // These refer into evals_, which add may reallocate; the lambdas below capture them by
            // value and so keep their own copies of the operands' evaluators.
            const auto &ex = evals_[x], &ey = evals_[y];
            if (op == 4) {
                add(tm.make_fp_neg(terms_[x]), [this, ex](const std::array<unsigned, 2> &v) { return f_.neg[ex(v)]; });
            } else if (op == 3) {
                add(tm.make_fp_add(modes[m], terms_[x], terms_[y]),
                    [this, ex, ey, ms](const std::array<unsigned, 2> &v) { return f_.add[ms][ex(v)][ey(v)]; });
            } else {
                add(tm.make_fp_sub(modes[m], terms_[x], terms_[y]),
                    [this, ex, ey, ms](const std::array<unsigned, 2> &v) { return f_.sub[ms][ex(v)][ey(v)]; });
            }
        }
        const unsigned n = 2 + pick(4);
        for (unsigned k = 0; k < n; ++k) {
            // u and w may be the same term, so the term manager can fold the atom to true or
            // false.
            Term *u = any_term(), *w = any_term();
            Term *atom = nullptr;
            switch (pick(8)) {
            case 0:
            case 1:
                atom = tm.make_fp_lt(u, w);
                break;
            case 2:
            case 3:
                atom = tm.make_fp_le(u, w);
                break;
            case 4:
                atom = tm.make_fp_equal(u, w);
                break;
            case 5:
                // Unlike the floating-point equality above, this one takes NaN as equal to itself
                // and +0 as different from -0.
                atom = tm.make_equal(u, w);
                break;
            case 6:
                atom = tm.make_fp_isnan(u);
                break;
            default:
                atom = pick(2) ? tm.make_fp_iszero(u) : tm.make_fp_isinf(u);
                break;
            }
            literals.push_back(make_theory_lit(atom, pick(4) == 0));
        }
    }

    std::vector<TheoryLit> literals;

    // Whether the literals hold when the variables take these patterns.
    bool holds(const std::vector<TheoryLit> &lits, const std::array<unsigned, 2> &x) const
    {
        // A literal fails when its atom's value equals its negation flag. An empty list holds
        // everywhere, so an empty conflict would fail the test, and a fact without reasons is
        // checked under every assignment.
        for (TheoryLit l : lits) {
            if (holds(theory_lit_atom(l), x) == theory_lit_negated(l)) {
                return false;
            }
        }
        return true;
    }

    // Folded atoms are settled first, as they have no arguments to read.
    bool holds(Term *atom, const std::array<unsigned, 2> &x) const
    {
        if (atom == tm_.make_true() || atom == tm_.make_false()) {
            return atom == tm_.make_true(); // made so by the term manager
        }
        const IEEEFloat &u = f_.values[value(atom->get_arg(0), x)];
        Decl *d = atom->get_decl();
        if (tm_.is_fp_isnan_decl(d)) {
            return u.is_nan();
        }
        if (tm_.is_fp_iszero_decl(d)) {
            return u.is_zero();
        }
        if (tm_.is_fp_isinf_decl(d)) {
            return u.is_inf();
        }
        // Read only after the classifications have returned, because those atoms have a single
        // argument.
        const unsigned wp = value(atom->get_arg(1), x);
        const IEEEFloat &w = f_.values[wp];
        // An atom that is none of the three comparisons is taken as plain equality and decided on
        // patterns: 0 and 32, the two zeros, differ, while canonical NaNs agree.
        return tm_.is_fp_lt_decl(d)      ? u.less(w)
               : tm_.is_fp_le_decl(d)    ? u.less_equal(w)
               : tm_.is_fp_equal_decl(d) ? u.equal(w)
                                         : value(atom->get_arg(0), x) == wp;
    }

    std::string text(const std::vector<TheoryLit> &lits) const
    {
        std::ostringstream s;
        for (TheoryLit l : lits) {
            s << (theory_lit_negated(l) ? " (not " : " ") << term_repr(theory_lit_atom(l))
              << (theory_lit_negated(l) ? ")" : "");
        }
        return s.str();
    }

private:
    using Eval = std::function<unsigned(const std::array<unsigned, 2> &)>;

    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    Term *any_term() { return terms_[pick(static_cast<unsigned>(terms_.size()))]; }
    // Keeps terms_, evals_ and index_ in step. If the term manager returns a term already present,
    // the first evaluator stays and the new one is dropped, so fewer compounds may be added than
    // were drawn.
    void add(Term *t, Eval e)
    {
        if (index_.emplace(t, terms_.size()).second) {
            terms_.push_back(t);
            evals_.push_back(std::move(e));
        }
    }
    unsigned value(Term *t, const std::array<unsigned, 2> &x) const
    {
        // Compounds evaluate recursively through their operands' closures; a term not drawn here
        // must be a numeral, whose bits are its pattern.
        auto it = index_.find(t);
        if (it != index_.end()) {
            return evals_[it->second](x);
        }
        // a zero the check made up for a fact
        Number bits;
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
        // result.
        EXPECT_TRUE(tm_.term_is_number(t->get_decl(), &bits)) << term_repr(t);
        return static_cast<unsigned>(bits.low_word());
    }

    TermManager &tm_;
    const SmallFormat &f_;
    std::mt19937 &rng_;
    std::vector<Term *> vars_, terms_;
    std::vector<Eval> evals_;
    std::unordered_map<Term *, std::size_t> index_;
};

TEST(FpOrderFacts, ConflictsAndFactsAgreeWithEveryAssignmentOfASmallFormat)
{
    // Built once for all rounds, as it takes 5 * 64 * 64 = 20480 additions and as many
    // subtractions; each Draw only refers to it.
    const SmallFormat f;
    // One generator with a fixed seed runs through all rounds, so a round's draw depends on the
    // draws before it.
    std::mt19937 rng(20270101);
    for (int round = 0; round < 1500; ++round) {
        Configuration config;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        const Draw draw(tm, f, rng);
        std::vector<TheoryLit> conflict;
        std::vector<fp::FpOrderFact> facts;
        // Even rounds pass true for the last argument and odd rounds false, so both settings are
        // covered.
        const bool consistent = fp::check_fp_order(tm, draw.literals, conflict, &facts, round % 2 == 0);
        SCOPED_TRACE("round " + std::to_string(round) + ":" + draw.text(draw.literals));
        // one pass over the assignments: a satisfied conflict, or a fact
        // false where its reason holds, is reported with the assignment
        for (unsigned a : f.canonical) {
            for (unsigned b : f.canonical) {
                const std::array<unsigned, 2> x{a, b};
                // Called only in the streamed message of a failing assertion, so passing
                // assignments cost no formatting.
                auto at = [&]() { return " at a " + f.values[a].to_string() + ", b " + f.values[b].to_string(); };
                if (!consistent) {
                    // It is the reported conflict that is evaluated, not the whole draw: one that
                    // leaves out a needed literal is caught by an assignment satisfying the rest.
                    ASSERT_FALSE(draw.holds(conflict, x)) << "conflict" << draw.text(conflict) << at();
                    continue;
                }
                for (const fp::FpOrderFact &fact : facts) {
                    if (draw.holds(fact.why, x)) {
                        // The atom's value must differ from the negation flag: a plain fact needs
                        // true, a negated one false.
                        ASSERT_NE(draw.holds(fact.atom, x), fact.negated)
                            << "fact " << (fact.negated ? "not " : "") << term_repr(fact.atom) << " from"
                            << draw.text(fact.why) << at();
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qsol
