// The encoder's circuits against IEEEFloat: every operator of small formats
// is evaluated on every input pattern (and, for the half-precision format,
// on every input of the one-operand operators and random pairs) in every
// rounding mode, and its output word must be IEEEFloat's bit pattern. The
// circuits are evaluated as they are built, by a flat evaluator over the
// target terms (machine words up to 64 bits), not by the term simplifier.
#include "smt/theory/fp/FpBvEncoder.h"
#include "smt/utils/IEEEFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <unordered_map>

namespace qsol::fp {
namespace {

using u64 = std::uint64_t;
using Env = std::unordered_map<const Decl *, u64>;

// A shift by 64 is undefined in C++, so widths of 64 and up take the all-ones word directly.
// mask(3) is 7 and mask(0) is 0.
u64 mask(unsigned w) { return w >= 64 ? ~0ULL : ((1ULL << w) - 1); }

// A circuit flattened into post order: each node's operator, width and
// argument slots; leaves are read from an assignment by declaration.
class FlatCircuit {
public:
    FlatCircuit(TermManager &tm, Term *root) : tm_(tm)
    {
        // Maps each placed term to its index in nodes_. A shared subterm gets one node however
        // many parents it has, so the list grows with the term graph and not with its unfolded
        // tree.
        std::unordered_map<Term *, int> slot;
        // An explicit stack replaces recursion, so deep circuits cannot exhaust the call stack.
        // The flag is false on the first visit, which queues the arguments, and true on the
        // second, when they all have slots.
        std::vector<std::pair<Term *, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [t, done] = stack.back();
            stack.pop_back();
            // A term can be pushed by several parents before it is placed; the later copies are
            // dropped here.
            if (slot.count(t)) {
                continue;
            }
            if (!done) {
                // The term goes back below its arguments, so they are popped and placed before it.
                // The slot.at calls further down depend on that order.
                stack.push_back({t, true});
                for (unsigned i = 0; i < t->get_arity(); ++i) {
                    stack.push_back({t->get_arg(i), false});
                }
                continue;
            }
            Node n;
            n.tag = tm.get_decl_tag(t->get_decl());
            // The width starts at 1 for nodes whose type is not a bit-vector, since a truth value
            // is held as 0 or 1.
            unsigned w = 1;
            tm.is_bv_type(t->get_type(), &w);
            n.w = w;
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                n.args.push_back(slot.at(t->get_arg(i)));
            }
            if (t->get_arity() > 0 && n.tag == EQ) {
                unsigned aw = 1;
                tm.is_bv_type(t->get_arg(0)->get_type(), &aw);
                n.aw = aw;
            }
            // Keeping the low bound is enough, because the node's own width cuts off the high end:
            // bits 7 to 4 of 0xa5 are (0xa5 >> 4) & mask(4), which is 0xa.
            if (n.tag == BV_EXTRACT) {
                unsigned hi = 0, lo = 0;
                tm.is_bv_extract_decl(t->get_decl(), &hi, &lo);
                n.p = lo;
            }
            Number v;
            // Constants are recognised before the arity test below, since they have no arguments
            // either and would otherwise be looked up in the assignment as leaves.
            if (t == tm.make_true() || t == tm.make_false()) {
                n.kind = 1;
                n.value = t == tm.make_true();
            } else if (tm.term_is_number(t->get_decl(), &v)) {
                n.kind = 1;
                // The value is read in two 32-bit halves because a word with bit 63 set does not
                // fit in a signed 64-bit long. For 0x100000005 the halves are 5 and 1, joined
                // again as (1 << 32) | 5.
                long lo = 0;
                Number low = v, high;
                low.truncate_bits(32);
                v.shift_right(32, high);
                long hi = 0;
                low.get_int(lo);
                high.get_int(hi);
                n.value = (static_cast<u64>(hi) << 32) | static_cast<u64>(lo);
            } else if (t->get_arity() == 0) {
                n.kind = 2;
                n.leaf = t->get_decl();
            }
            // The slot is the index the node is about to receive, so it must be taken before the
            // push_back.
            slot[t] = static_cast<int>(nodes_.size());
            nodes_.push_back(n);
        }
        // The value buffer is sized once here and overwritten by each evaluation, so trying
        // another pattern needs no rebuilding.
        vals_.resize(nodes_.size());
    }

    // One forward pass suffices because arguments precede their users, and the root, placed last,
    // holds the result. The assignment must cover every leaf in the circuit, or env.at throws;
    // extra entries are ignored.
    u64 eval(const std::unordered_map<const Decl *, u64> &env)
    {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            vals_[i] = step(nodes_[i], env);
        }
        return vals_.back();
    }

private:
    // The kind decides which fields count: value for a constant, leaf for a leaf, args for an
    // operator. The field p is set for extractions and stays 0 elsewhere.
    struct Node {
        SymbolTag tag = UNKNOWN;
        int kind = 0; // 0 operator, 1 constant, 2 leaf
        unsigned w = 1, aw = 1, p = 0;
        u64 value = 0;
        const Decl *leaf = nullptr;
        std::vector<int> args;
    };

    // Reads the low w bits as two's complement by filling the bits above them with the sign. For w
    // = 4, 0xd has bit 3 set and becomes -3. At 64 bits the cast alone does this.
    std::int64_t sgn(u64 v, unsigned w) const
    {
        return w < 64 && ((v >> (w - 1)) & 1) ? static_cast<std::int64_t>(v | ~mask(w)) : static_cast<std::int64_t>(v);
    }

    // Words are kept with zeros above their width. Operators that can carry past it mask their
    // result; the others, such as BV_AND or BV_LSHR, cannot exceed it when their operands obey the
    // rule. Equality and unsigned comparison rely on this.
    u64 step(const Node &n, const std::unordered_map<const Decl *, u64> &env)
    {
        if (n.kind == 1) {
            return n.value;
        }
        if (n.kind == 2) {
            return env.at(n.leaf);
        }
        // Reads the value of the i-th argument, already computed earlier in the same pass.
        auto a = [&](int i) { return vals_[static_cast<std::size_t>(n.args[static_cast<std::size_t>(i)])]; };
        const u64 m = mask(n.w);
        unsigned w0 = 0;
        switch (n.tag) {
        case NOT:
            return !a(0);
        case AND:
        case OR: {
            // Starts from the neutral value, true for AND and false for OR, so any number of
            // arguments works.
            bool r = n.tag == AND;
            for (std::size_t i = 0; i < n.args.size(); ++i) {
                r = n.tag == AND ? (r && a(static_cast<int>(i))) : (r || a(static_cast<int>(i)));
            }
            return r;
        }
        case IFF:
        case EQ:
            return a(0) == a(1);
        case BV_NOT:
            return ~a(0) & m;
        case BV_NEG:
            return (~a(0) + 1) & m;
        case BV_AND:
            return a(0) & a(1);
        case BV_OR:
            return a(0) | a(1);
        case BV_XOR:
            return a(0) ^ a(1);
        case BV_ADD:
            return (a(0) + a(1)) & m;
        case BV_SUB:
            return (a(0) - a(1)) & m;
        case BV_MUL:
            // The machine product wraps modulo 2^64, which leaves the low n.w bits correct for the
            // mask.
            return (a(0) * a(1)) & m;
        case BV_UDIV:
            // Division by zero follows SMT-LIB: the quotient is all ones and the remainder below
            // is the dividend. Testing for it first also avoids the undefined C++ division.
            return a(1) == 0 ? m : a(0) / a(1);
        case BV_UREM:
            return a(1) == 0 ? a(0) : a(0) % a(1);
        case BV_LSHL:
            // A count of the width or more shifts out every bit. It needs its own case because C++
            // leaves shifts by 64 or more undefined.
            return a(1) >= n.w ? 0 : (a(0) << a(1)) & m;
        case BV_LSHR:
            return a(1) >= n.w ? 0 : a(0) >> a(1);
        case BV_ULT:
            return a(0) < a(1);
        case BV_ULE:
            return a(0) <= a(1);
        case BV_COMP:
            return a(0) == a(1);
        case BV_CONCAT: {
            w0 = n.w - wof(n.args[1]);
            // The first argument is the high part: a 3-bit 5 joined to a 2-bit 1 gives (5 << 2) |
            // 1, which is 21.
            return (a(0) << wof(n.args[1])) | a(1);
        }
        case BV_EXTRACT:
            return (a(0) >> n.p) & m;
        case BV_ZEXT:
            return a(0);
        case BV_SEXT:
            // The sign bit sits at the argument's width, not the result's. Extending the 4-bit 0xd
            // to 8 bits goes through -3 and gives 0xfd.
            return static_cast<u64>(sgn(a(0), wof(n.args[0]))) & m;
        case BV_SLT:
            // Both operands have the same width, so the first one's width serves for both.
            return sgn(a(0), wof(n.args[0])) < sgn(a(1), wof(n.args[0]));
        case BV_SLE:
            return sgn(a(0), wof(n.args[0])) <= sgn(a(1), wof(n.args[0]));
        default:
            // ADD_FAILURE marks the test as failed but lets it run on, so a circuit using an
            // operator without a case here is reported even if the 0 happens to match.
            ADD_FAILURE() << "no evaluator for tag " << n.tag;
            return 0;
        }
        (void)w0;
    }

    // Takes a slot in nodes_, not an argument position, so callers pass n.args[i].
    unsigned wof(int i) const { return nodes_[static_cast<std::size_t>(i)].w; }

    TermManager &tm_;
    std::vector<Node> nodes_;
    std::vector<u64> vals_;
};

// The managers are declared before the encoder because it is constructed from them and must be
// destroyed first. Input terms live in src and circuits in dst. After a call, side holds that
// call's side constraints.
struct EncoderSetup {
    TermManager src, dst;
    FpBvEncoder enc{src, dst};
    std::vector<Term *> side;

    // The circuit of t and the declarations of its leaves' words.
    Term *encode(Term *t)
    {
        Term *r = enc.encode(t, side);
        return r;
    }
    // The term must have been encoded already, since get_encoding gives null otherwise. The result
    // is a declaration of dst, the key by which FlatCircuit looks up a leaf.
    const Decl *leaf(Term *t) { return enc.get_encoding(t)->get_decl(); }
};

// Here e counts exponent bits and s the stored fraction bits, without the implicit leading one. A
// pattern has e + s + 1 bits, so half precision is (5, 10).
IEEEFloat from_u(u64 bits, unsigned e, unsigned s) { return IEEEFloat::from_bits(Number(static_cast<long>(bits)), e, s); }

u64 to_u(const Number &n)
{
    long v = 0;
    Number low = n;
    EXPECT_TRUE(low.get_int(v));
    return static_cast<u64>(v);
}

// The one accepted NaN has the sign set, an all-ones exponent and fraction 1: 0x3d for (3, 2).
// Other NaN patterns are skipped because a side constraint rules them out for float variables, and
// these loops evaluate the circuit without that constraint.
bool is_other_nan(u64 bits, unsigned e, unsigned s)
{
    u64 field = (bits >> s) & mask(e), frac = bits & mask(s);
    u64 canonical = (1ULL << (e + s)) | (mask(e) << s) | 1;
    return field == mask(e) && frac != 0 && bits != canonical;
}

// Every pair of patterns (or random pairs when `samples` > 0) in every mode.
void check_binary(unsigned e, unsigned s, unsigned samples)
{
    EncoderSetup st;
    Type *ft = st.src.get_fp_type(e, s);
    Term *x = st.src.make_constant(st.src.make_fresh_symbol("x", ft));
    Term *y = st.src.make_constant(st.src.make_fresh_symbol("y", ft));
    Term *r = st.src.make_constant(st.src.make_fresh_symbol("r", st.src.get_fprounding_type()));
    struct Op {
        const char *name;
        Term *term;
        // The left operand arrives by value and carries the rounding mode, so the reference may
        // change it in place.
        std::function<u64(IEEEFloat, const IEEEFloat &)> ref;
    };
    auto bits = [](const IEEEFloat &f) { return to_u(f.get_bits()); };
    // The entries eq and same differ on purpose: by IEEE equality -0 equals +0 and NaN differs
    // from itself, while same compares patterns and gives the opposite answer in both cases. The
    // order matters too, as add must come before the operators that take no rounding mode.
    std::vector<Op> ops = {
        {"add", st.src.make_fp_add(r, x, y), [&](IEEEFloat a, const IEEEFloat &b) { return bits(a.add(b)); }},
        {"sub", st.src.make_fp_sub(r, x, y), [&](IEEEFloat a, const IEEEFloat &b) { return bits(a.sub(b)); }},
        {"mul", st.src.make_fp_mul(r, x, y), [&](IEEEFloat a, const IEEEFloat &b) { return bits(a.mul(b)); }},
        {"div", st.src.make_fp_div(r, x, y), [&](IEEEFloat a, const IEEEFloat &b) { return bits(a.div(b)); }},
        {"eq", st.src.make_fp_equal(x, y), [](IEEEFloat a, const IEEEFloat &b) { return u64(a.equal(b)); }},
        {"lt", st.src.make_fp_lt(x, y), [](IEEEFloat a, const IEEEFloat &b) { return u64(a.less(b)); }},
        {"le", st.src.make_fp_le(x, y), [](IEEEFloat a, const IEEEFloat &b) { return u64(a.less_equal(b)); }},
        {"same", st.src.make_equal(x, y), [&](IEEEFloat a, const IEEEFloat &b) { return u64(bits(a) == bits(b)); }},
    };
    // The fixed seed makes every run draw the same pairs. The generator runs on across operators,
    // so each one sees different pairs.
    std::mt19937_64 rng(3);
    const u64 n = 1ULL << (e + s + 1);
    for (Op &op : ops) {
        FlatCircuit c(st.dst, st.encode(op.term));
        std::unordered_map<const Decl *, u64> env;
        // The encoder is shared by all operators, so r keeps the encoding it got from add. That is
        // why its leaf can be read even for eq, which does not use it.
        const Decl *dx = st.leaf(x), *dy = st.leaf(y), *dr = st.leaf(r);
        env[dr] = 0;
        // The exhaustive count must fit in unsigned: 7-bit floats give 128 * 128 = 16384 pairs,
        // while 16-bit ones would give 2^32 and need a sample count.
        unsigned count = samples ? samples : static_cast<unsigned>(n * n);
        for (unsigned i = 0; i < count; ++i) {
            // In the exhaustive case i is a two-digit number in base n: with n = 64, i = 130 gives
            // a = 2 and b = 2.
            u64 a = samples ? rng() & mask(e + s + 1) : i / n, b = samples ? rng() & mask(e + s + 1) : i % n;
            if (is_other_nan(a, e, s) || is_other_nan(b, e, s)) {
                continue;
            }
            env[dx] = a;
            env[dy] = b;
            for (int mode = 0; mode < 5; ++mode) {
                env[dr] = static_cast<u64>(mode);
                IEEEFloat fa = from_u(a, e, s);
                fa.set_rounding_mode(mode);
                u64 want = op.ref(fa, from_u(b, e, s));
                u64 got = c.eval(env);
                // A mismatch returns from this function, ending the current format, while the
                // calling test goes on to its next one.
                ASSERT_EQ(got, want) << op.name << " (" << e << "," << s << ") mode " << mode << " of "
                                     << from_u(a, e, s).to_string() << " and " << from_u(b, e, s).to_string();
            }
        }
    }
}

TEST(FpEncoder, BinaryOperatorsExhaustiveOnSmallFormats)
{
    check_binary(3, 2, 0); // 6-bit floats: every pair
    check_binary(3, 1, 0); // a one-bit fraction
    check_binary(4, 2, 0); // a fraction narrower than the exponent
}

TEST(FpEncoder, BinaryOperatorsOnRandomHalfPrecisionPairs) { check_binary(5, 10, 4000); }

// One-operand operators: every pattern of the format in every mode.
void check_unary(unsigned e, unsigned s, bool every_cast)
{
    EncoderSetup st;
    Type *ft = st.src.get_fp_type(e, s);
    Term *x = st.src.make_constant(st.src.make_fresh_symbol("x", ft));
    Term *r = st.src.make_constant(st.src.make_fresh_symbol("r", st.src.get_fprounding_type()));
    struct Op {
        std::string name;
        Term *term;
        std::function<u64(IEEEFloat)> ref;
    };
    auto bits = [](const IEEEFloat &f) { return to_u(f.get_bits()); };
    std::vector<Op> ops = {
        {"neg", st.src.make_fp_neg(x), [&](IEEEFloat a) { a.negate(); return bits(a); }},
        {"isnan", st.src.make_fp_isnan(x), [](IEEEFloat a) { return u64(a.is_nan()); }},
        {"isinf", st.src.make_fp_isinf(x), [](IEEEFloat a) { return u64(a.is_inf()); }},
        {"iszero", st.src.make_fp_iszero(x), [](IEEEFloat a) { return u64(a.is_zero()); }},
        {"issub", st.src.make_fp_issubnormal(x), [](IEEEFloat a) { return u64(a.is_subnormal()); }},
    };
    struct Fmt {
        unsigned e, s;
    };
    // The format's own entry is skipped. From (3, 2) the rest cover more of both fields, fewer
    // fraction bits, a wider exponent alone and a wider fraction alone. Without every_cast just
    // (8, 23) remains for half precision, and it holds each half value exactly.
    for (Fmt f : {Fmt{3, 2}, Fmt{8, 23}, Fmt{4, 1}, Fmt{e + 1, s}, Fmt{e, s + 3}}) {
        if ((f.e == e && f.s == s) || (!every_cast && f.e != 8)) {
            continue;
        }
        // The format is captured by copy because the reference runs in a later loop, when f no
        // longer exists.
        ops.push_back({"cast to (" + std::to_string(f.e) + "," + std::to_string(f.s) + ")",
                       st.src.make_fp_cast(f.e, f.s, r, x), [f, bits](IEEEFloat a) { a.convert(f.e, f.s); return bits(a); }});
    }
    for (unsigned w : {1u, 8u, 20u}) {
        ops.push_back({"to_bv " + std::to_string(w), st.src.make_fp_to_bv(w, r, x), [w](IEEEFloat a) {
                           Number n = a.to_integer(w);
                           // A negative integer is turned into its two's complement word by adding
                           // 2^w: for w = 8, -3 becomes 253.
                           if (n.sign() < 0) {
                               n += Number::power_of_two(w);
                           }
                           return to_u(n);
                       }});
    }
    const u64 n = 1ULL << (e + s + 1);
    for (Op &op : ops) {
        FlatCircuit c(st.dst, st.encode(op.term));
        std::unordered_map<const Decl *, u64> env;
        env[st.leaf(x)] = 0;
        // No operator before the casts reads r, so it has no encoding yet and dr is null; one mode
        // is then enough. Once a cast has been encoded, all five modes run.
        const Decl *dr = st.enc.get_encoding(r) ? st.leaf(r) : nullptr;
        for (u64 a = 0; a < n; ++a) {
            if (is_other_nan(a, e, s)) {
                continue;
            }
            env[st.leaf(x)] = a;
            for (int mode = 0; mode < (dr ? 5 : 1); ++mode) {
                if (dr) {
                    env[dr] = static_cast<u64>(mode);
                }
                IEEEFloat fa = from_u(a, e, s);
                fa.set_rounding_mode(mode);
                // The reference works on a copy of fa, so the message still prints the original
                // input.
                ASSERT_EQ(c.eval(env), op.ref(fa)) << op.name << " mode " << mode << " of " << fa.to_string();
            }
        }
    }
}

TEST(FpEncoder, UnaryOperatorsExhaustive)
{
    check_unary(3, 2, true);
    check_unary(3, 1, true);
    check_unary(5, 10, false);
}

// Conversions from bit-vectors: every word of a few widths.
TEST(FpEncoder, FromBitVectorsExhaustive)
{
    struct Case {
        unsigned n, e, s;
    };
    // The one-bit word tests the smallest signed range, 0 and -1. The pairs with small formats
    // force rounding and overflow: (3, 2) ends at 14 and (4, 3) at 240, below many of the words.
    // The other formats hold their words exactly.
    for (Case k : {Case{1, 5, 10}, Case{8, 3, 2}, Case{8, 5, 10}, Case{12, 4, 3}, Case{12, 8, 23}}) {
        EncoderSetup st;
        Term *b = st.src.make_constant(st.src.make_fresh_symbol("b", st.src.get_bv_type(k.n)));
        Term *r = st.src.make_constant(st.src.make_fresh_symbol("r", st.src.get_fprounding_type()));
        for (bool sgn : {false, true}) {
            Term *t = sgn ? st.src.make_fp_from_sbv(k.e, k.s, r, b) : st.src.make_fp_from_ubv(k.e, k.s, r, b);
            FlatCircuit c(st.dst, st.encode(t));
            std::unordered_map<const Decl *, u64> env;
            for (u64 v = 0; v < (1ULL << k.n); ++v) {
                env[st.leaf(b)] = v;
                // Gives the word its signed value by subtracting 2^n when the top bit is set: for
                // n = 8, 0xff is 255 - 256 = -1.
                long iv = sgn && (v >> (k.n - 1)) ? static_cast<long>(v) - (1L << k.n) : static_cast<long>(v);
                for (int mode = 0; mode < 5; ++mode) {
                    env[st.leaf(r)] = static_cast<u64>(mode);
                    u64 want = to_u(IEEEFloat::from_number(Number(iv), k.e, k.s, mode).get_bits());
                    ASSERT_EQ(c.eval(env), want) << (sgn ? "sbv " : "ubv ") << iv << " mode " << mode;
                }
            }
        }
    }
}

// Leaves, caching and backtracking; NaN patterns of a bit-vector read as a
// float become the one NaN instead of being excluded.
TEST(FpEncoder, LeavesCacheAndBacktracking)
{
    EncoderSetup st;
    Type *ft = st.src.get_fp_type(8, 23);
    Term *x = st.src.make_constant(st.src.make_fresh_symbol("x", ft));
    Term *b = st.src.make_constant(st.src.make_fresh_symbol("b", st.src.get_bv_type(32)));
    Term *atom = st.src.make_fp_isnan(st.src.make_fp_from_ieeebv(8, 23, b));
    Term *enc = st.encode(atom);
    EXPECT_TRUE(st.side.empty()); // the bit-vector leaf is not constrained
    std::vector<Term *> fresh;
    ASSERT_TRUE(st.enc.take_new_bv_terms(fresh));
    EXPECT_EQ(fresh, std::vector<Term *>{b});
    FlatCircuit c(st.dst, enc);
    // 0x7fc00000 is a NaN other than the canonical one, and it must still count as NaN since b may
    // hold any word. The next pattern is 1.0.
    EXPECT_EQ(c.eval(Env{{st.leaf(b), 0x7fc00000u}}), 1u);
    EXPECT_EQ(c.eval(Env{{st.leaf(b), 0x3f800000u}}), 0u);
    // a float variable is constrained to the canonical NaN
    Term *a2 = st.src.make_fp_isnan(x);
    st.encode(a2);
    ASSERT_EQ(st.side.size(), 1u);
    // The constraint is itself a circuit over x's word: it must reject the NaN 0x7fc00000 and
    // accept 0xff800001, which has the sign set and fraction 1.
    FlatCircuit side(st.dst, st.side[0]);
    EXPECT_EQ(side.eval(Env{{st.leaf(x), 0x7fc00000u}}), 0u);
    EXPECT_EQ(side.eval(Env{{st.leaf(x), 0xff800001u}}), 1u);
    // encoding again gives the same term and no side constraints
    EXPECT_EQ(st.encode(a2), st.enc.get_encoding(a2));
    EXPECT_TRUE(st.side.empty());
    // Backtracking drops a2 and what was first encoded for it, here x, but keeps the earlier atom.
    st.enc.backtrack_to(a2);
    EXPECT_EQ(st.enc.get_encoding(a2), nullptr);
    EXPECT_EQ(st.enc.get_encoding(x), nullptr);
    EXPECT_NE(st.enc.get_encoding(atom), nullptr);
}


// With word copying on, an if-then-else of words whose condition the
// circuits compute is a multiplexer of its branches, and only the branches'
// leaves become words shared with the bit-vector solver; before, the
// if-then-else itself was such a word, whose bits the main search had to
// decide against the circuits. A condition that reads a Boolean variable
// keeps the if-then-else a leaf.
TEST(FpEncoder, IfThenElseOfWordsUnderComputedConditions)
{
    EncoderSetup st;
    st.enc.set_copy_words(true);
    Type *ft = st.src.get_fp_type(5, 10);
    Type *w8 = st.src.get_bv_type(8);
    Term *x = st.src.make_constant(st.src.make_fresh_symbol("x", ft));
    Term *y = st.src.make_constant(st.src.make_fresh_symbol("y", ft));
    Term *a = st.src.make_constant(st.src.make_fresh_symbol("a", w8));
    Term *b = st.src.make_constant(st.src.make_fresh_symbol("b", w8));
    Term *c = st.src.make_constant(st.src.make_fresh_symbol("c", w8));
    Term *p = st.src.make_constant(st.src.make_fresh_symbol("p", st.src.get_bool_type()));
    Term *inf = st.src.make_fp_plus_inf(5, 10);
    // NaN: a; x = y (both numbers or both NaN) and x not +inf: b; else c
    Term *same = st.src.make_and(st.src.make_equal(x, y), st.src.make_not(st.src.make_equal(x, inf)));
    Term *ite = st.src.make_term_ite(st.src.make_fp_isnan(x), a, st.src.make_term_ite(same, b, c));
    Term *atom = st.src.make_bv_ult(ite, c);
    Term *enc = st.encode(atom);
    ASSERT_NE(enc, nullptr);
    std::vector<Term *> shared;
    ASSERT_TRUE(st.enc.take_new_bv_terms(shared));
    // Sorting by id removes any dependence on the order of reporting. The expected list then
    // relies on a, b and c having ascending ids, as they were created in that order.
    std::sort(shared.begin(), shared.end(), [](Term *l, Term *r) { return l->get_id() < r->get_id(); });
    EXPECT_EQ(shared, (std::vector<Term *>{a, b, c}));
    // The root is the if-then-else and not the comparison, so the evaluation yields the chosen
    // word. FlatCircuit has no case for an if-then-else term, so one left in the circuit would
    // fail the test.
    FlatCircuit word(st.dst, st.enc.get_encoding(ite));
    struct Case {
        u64 x, y, want;
    };
    // In half precision 0x3c00 is 1.0, 0xbc00 is -1.0 and 0x7c00 is +inf.
    const Case cases[] = {
        {0x7e00, 0x3c00, 0xa1}, // x NaN
        {0x3c00, 0x3c00, 0xb2}, // equal numbers
        {0x3c00, 0xbc00, 0xc3}, // different numbers
        {0x7c00, 0x7c00, 0xc3}, // equal, but +inf
        {0x8000, 0x0000, 0xc3}, // -0 and +0 are different values
    };
    for (const Case &k : cases) {
        // The three branch words differ, so the result shows which branch was taken.
        Env env{{st.leaf(x), k.x}, {st.leaf(y), k.y}, {st.leaf(a), 0xa1}, {st.leaf(b), 0xb2}, {st.leaf(c), 0xc3}};
        EXPECT_EQ(word.eval(env), k.want) << std::hex << k.x << " " << k.y;
    }
    // a Boolean variable in the condition: the if-then-else is a fresh word
    Term *open = st.src.make_term_ite(st.src.make_and(p, st.src.make_fp_isnan(y)), a, b);
    st.encode(st.src.make_equal(open, c));
    ASSERT_TRUE(st.enc.take_new_bv_terms(shared));
    // The terms a, b and c were handed over by the previous call and are not reported again. The
    // list still held them, so this also checks that the call replaces its contents.
    EXPECT_EQ(shared, std::vector<Term *>{open});
}

} // namespace
} // namespace qsol::fp
