/*
 * Computes the value of a term by walking it recursively, with symbols looked up in env and
 * Booleans standing as 0 or 1. A caller stores a value for each symbol, already cut to its width
 * with mask, and then calls eval, which throws on a symbol left out. Operand values come back
 * within their width, so only operations that can spill over it mask their result. Nothing is
 * cached, so env may change between two calls.
 */
#pragma once
// A reference evaluator of bit-vector and Boolean terms over machine words
// (widths up to 32), written independently of the simplifiers so that tests
// can compare a term before and after simplification on concrete inputs.
#include "smt/terms/TermManager.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace qsol::testing {

class BvEval {
public:
    explicit BvEval(TermManager &tm) : tm_(tm) {}
    std::unordered_map<const Decl *, std::uint64_t> env;

    // A shift by 64 is undefined in C++, hence the separate case. mask(4) is 15 and mask(0) is 0.
    static std::uint64_t mask(unsigned w) { return w >= 64 ? ~0ULL : ((1ULL << w) - 1); }

    unsigned width(const Term *t) const
    {
        unsigned w = 0;
        tm_.is_bv_type(t->get_type(), &w);
        return w;
    }

    // Reads v as two's complement: at width 4, 9 has bit 3 set and becomes 9 - 16 = -7. The width
    // must be at least 1 and below 64.
    std::int64_t sgn(std::uint64_t v, unsigned w) const
    {
        return (v >> (w - 1)) & 1 ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(1ULL << w)
                                  : static_cast<std::int64_t>(v);
    }

    std::uint64_t eval(const Term *t)
    {
        Number n;
        if (t->decl->arity == 0) {
            if (t == tm_.make_true()) {
                return 1;
            }
            if (t == tm_.make_false()) {
                return 0;
            }
            if (tm_.term_is_number(t->decl, &n)) {
                long v = 0;
                n.get_int(v);
                return static_cast<std::uint64_t>(v);
            }
            auto it = env.find(t->decl);
            if (it == env.end()) {
                throw std::runtime_error("unbound symbol");
            }
            return it->second;
        }
        // The first two operands are evaluated before the operator is looked at, so both need
        // bound symbols even where an if-then-else does not select the second.
        std::uint64_t a = eval(t->args[0]);
        std::uint64_t b = t->decl->arity > 1 ? eval(t->args[1]) : 0;
        unsigned w = width(t->args[0]);
        std::uint64_t m = mask(w);
        unsigned k = 0, msb = 0, lsb = 0, w1 = 0, w2 = 0;
        switch (tm_.get_decl_tag(t->decl)) {
        case NOT:
            return !a;
        case AND:
            return a && b;
        case OR:
            return a || b;
        case IFF:
            return a == b;
        case EQ:
            return a == b;
        case ITE:
            return a ? b : eval(t->args[2]);
        case BV_NOT:
            return ~a & m;
        case BV_NEG:
            return (0 - a) & m;
        case BV_AND:
            return a & b;
        case BV_OR:
            return a | b;
        case BV_XOR:
            return a ^ b;
        case BV_ADD:
            return (a + b) & m;
        case BV_SUB:
            return (a - b) & m;
        case BV_MUL:
            return (a * b) & m;
        case BV_UDIV:
            return b == 0 ? m : a / b;
        case BV_UREM:
            return b == 0 ? a : a % b;
        case BV_SDIV: {
            std::int64_t x = sgn(a, w), y = sgn(b, w);
            // A zero divisor must be caught before the C++ division. Otherwise the quotient
            // truncates toward zero: at width 4, 9 divided by 2 is -7 / 2 = -3, which masks to 13.
            if (y == 0) {
                return x < 0 ? 1 : m;
            }
            return static_cast<std::uint64_t>(x / y) & m;
        }
        case BV_SREM: {
            std::int64_t x = sgn(a, w), y = sgn(b, w);
            if (y == 0) {
                return a;
            }
            return static_cast<std::uint64_t>(x % y) & m;
        }
        case BV_LSHL:
            return b >= w ? 0 : (a << b) & m;
        case BV_LSHR:
            return b >= w ? 0 : a >> b;
        case BV_ASHR: {
            std::int64_t x = sgn(a, w);
            // Larger amounts are capped at w - 1, which already fills the whole result with the
            // sign bit.
            return static_cast<std::uint64_t>(x >> (b >= w ? w - 1 : b)) & m;
        }
        case BV_ULT:
            return a < b;
        case BV_ULE:
            return a <= b;
        case BV_SLT:
            return sgn(a, w) < sgn(b, w);
        case BV_SLE:
            return sgn(a, w) <= sgn(b, w);
        case BV_COMP:
            return a == b;
        case BV_CONCAT:
            return (a << width(t->args[1])) | b;
        case BV_EXTRACT:
            tm_.is_bv_extract_decl(t->decl, &msb, &lsb);
            return (a >> lsb) & mask(msb - lsb + 1);
        case BV_ZEXT:
            return a;
        case BV_SEXT:
            tm_.is_bv_sext_decl(t->decl, &k, &w1);
            return static_cast<std::uint64_t>(sgn(a, w)) & mask(w + k);
        case BV_ROL:
            tm_.is_bv_rol_decl(t->decl, &k, &w2);
            // Reducing first makes a turn by 19 at width 8 a turn by 3.
            k %= w;
            return k ? ((a << k) | (a >> (w - k))) & m : a;
        case BV_ROR:
            tm_.is_bv_ror_decl(t->decl, &k, &w2);
            k %= w;
            return k ? ((a >> k) | (a << (w - k))) & m : a;
        default:
            throw std::runtime_error("no evaluation for " + tm_.term_to_string(t));
        }
    }

private:
    TermManager &tm_;
};

} // namespace qsol::testing
