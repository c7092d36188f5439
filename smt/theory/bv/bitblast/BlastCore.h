#pragma once
// The frame both bit-blasters share, over a gate policy (WordCircuits.h):
// the bits of every blasted term in a map keyed by the term, the trail of
// terms in blasting order (null entries are scope marks), the iterative
// bottom-up walk, and the encoders per operator. Terms whose operator has
// no encoder (if-then-else, array and uninterpreted function applications,
// user constants) are leaves: numerals get constant bits, everything else
// fresh bits, and their arguments are not visited.
#include "smt/control/Callbacks.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/bv/bitblast/WordCircuits.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/LogStream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qsol::bv {

template <class G> class BlastCore {
public:
    using Bit = typename G::Bit;
    using Word = std::vector<Bit>;

    BlastCore(TermManager *tm, G &gates, const char *prefix)
        : tm_(tm), g_(gates), circuits_(gates), logger_(new LogStream()), prefix_(prefix)
    {
    }
    virtual ~BlastCore()
    {
        if (owns_logger_) {
            delete logger_;
        }
    }
    BlastCore(const BlastCore &) = delete;
    BlastCore &operator=(const BlastCore &) = delete;

    // The test polled per blasted term and, through the gates, every few
    // thousand gates.
    void set_core_termination_test(TerminationTest *test)
    {
        termination_test_ = test;
        g_.poll.set(test);
    }

    void set_core_logger(LogStream *logger)
    {
        if (owns_logger_) {
            delete logger_;
        }
        logger_ = logger;
        owns_logger_ = false;
    }

    // Whether the operator of a term with this tag has an encoder here.
    bool has_encoder(SymbolTag tag) const
    {
        switch (tag) {
        case TRUE:
        case FALSE:
        case AND:
        case OR:
        case NOT:
        case IFF:
        case EQ:
            return true;
        case FP_AS_IEEEBV:
            return fp_mode_;
        default:
            return tag >= BV_CONCAT && tag <= BV_SEXT;
        }
    }

    bool leaf(Term *t) const
    {
        Decl *d = t->get_decl();
        if (d->get_arity() == 0) {
            return true;
        }
        SymbolTag tag = tm_->get_decl_tag(d);
        if (tag == ITE || tag == ARRAY_READ || tag == ARRAY_WRITE) {
            return true;
        }
        return tag == UNKNOWN ? tm_->is_uf_decl(d) : false;
    }

    const Word *find_bits(Term *t) const
    {
        auto it = bits_.find(t);
        return it == bits_.end() ? nullptr : &it->second;
    }

    // Gives t bits, blasting the sub-terms that need them; answers t's bits.
    const Word &walk(Term *t)
    {
        if (const Word *w = find_bits(t)) {
            return *w;
        }
        trail_.push_back(t);
        const std::size_t k = trail_.size();
        std::vector<Term *> stack{t};
        while (!stack.empty()) {
            Term *p = stack.back();
            if (bits_.contains(p)) {
                stack.pop_back();
                continue;
            }
            SymbolTag tag = tm_->get_decl_tag(p->get_decl());
            bool pushed = false;
            if (has_encoder(tag)) {
                for (Term *a : *p) {
                    if (!bits_.contains(a)) {
                        stack.push_back(a);
                        pushed = true;
                    }
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            dispatch(p, tag);
        }
        if (trail_.size() > k) {
            // t's own encoder appended it a second time, last
            trail_.pop_back();
        }
        return bits_.find(t)->second;
    }

    // Forgets the bits of the trail's terms back to t (a null t: back to
    // the last scope mark, or to the start when there is none).
    void retract(Term *t)
    {
        while (!trail_.empty()) {
            Term *last = trail_.back();
            trail_.pop_back();
            if (last) {
                bits_.erase(last);
            }
            if (last == t) {
                return;
            }
        }
    }

    // Forgets the bits of the terms blasted after the first n of the trail.
    void forget_after(std::size_t n)
    {
        while (trail_.size() > n) {
            if (trail_.back()) {
                bits_.erase(trail_.back());
            }
            trail_.pop_back();
        }
        std::erase_if(new_fp_, [this](Term *t) { return !bits_.contains(t); });
    }
    // How many floating-point variables were reported so far.
    std::size_t fp_reported() const { return fp_reported_; }

    bool fp_mode() const { return fp_mode_; }
    void set_fp(bool on) { fp_mode_ = on; }
    bool take_fp(std::vector<Term *> &out)
    {
        if (new_fp_.empty()) {
            return false;
        }
        out.swap(new_fp_);
        new_fp_.clear();
        return true;
    }

protected:
    LogStream &log(int level)
    {
        logger_->set_section("BV").set_level(level);
        *logger_ << prefix_;
        return *logger_;
    }

    // Called after an encoder stored the bits of a term (the clause
    // bit-blaster ties comparison atoms to their engine literals here).
    virtual void encoded(Term *, Word &) {}
    // A fresh bit of a leaf.
    virtual Bit fresh() = 0;

    void store(Term *t, Word w)
    {
        encoded(t, w);
        bits_[t] = std::move(w);
        trail_.push_back(t);
    }

    const Word &arg(Term *t, unsigned i) const { return bits_.find(t->get_arg(i))->second; }

    void dispatch(Term *p, SymbolTag tag)
    {
        if (termination_test_) {
            termination_test_->test();
        }
        if (logger_->verbosity >= 3) {
            log(3) << "calling a hook for ";
            logger_->write_term(*tm_, p).endl();
        }
        if (has_encoder(tag) && p->get_arity() > 0) {
            store(p, encode(p, tag));
            return;
        }
        if (has_encoder(tag)) {
            // TRUE and FALSE
            store(p, Word{tag == TRUE ? g_.t() : g_.f()});
            return;
        }
        make_leaf(p);
    }

    void make_leaf(Term *p)
    {
        Number value;
        Type *type = p->get_type();
        unsigned w = 0, e = 0, s = 0;
        if (tm_->term_is_number(p->get_decl(), &value)) {
            if (!tm_->is_bv_type(type, &w) && tm_->is_fp_type(type, &e, &s)) {
                w = e + s + 1;
            }
            Word bits(w);
            for (unsigned i = 0; i < w; ++i) {
                bits[i] = value.test_bit(i) ? g_.t() : g_.f();
            }
            store(p, std::move(bits));
            return;
        }
        if (tm_->is_bv_type(type, &w) || type == tm_->get_bool_type()) {
            Word bits(type == tm_->get_bool_type() ? 1 : w);
            for (Bit &b : bits) {
                b = fresh();
            }
            if (fp_mode_ && tm_->get_decl_tag(p->get_decl()) == FP_TO_BV) {
                new_fp_.push_back(p); // its meaning comes from the floating-point side
                ++fp_reported_;
            }
            store(p, std::move(bits));
            return;
        }
        if (fp_mode_ && tm_->is_fp_type(type, &e, &s)) {
            Word bits(e + s + 1);
            for (Bit &b : bits) {
                b = fresh();
            }
            new_fp_.push_back(p);
            ++fp_reported_;
            store(p, std::move(bits));
            return;
        }
        if (fp_mode_ && type == tm_->get_fprounding_type()) {
            Decl *d = p->get_decl();
            int code = tm_->is_round_nearest_even(d)       ? 0
                       : tm_->is_round_toward_zero(d)      ? 1
                       : tm_->is_round_toward_positive(d)  ? 2
                       : tm_->is_round_toward_negative(d)  ? 3
                                                           : -1;
            Word bits(2);
            for (int i = 0; i < 2; ++i) {
                bits[i] = code < 0 ? fresh() : ((code >> i) & 1) ? g_.t() : g_.f();
            }
            store(p, std::move(bits));
            return;
        }
        log(1) << "Trying to bitblast the unsuported term " << tm_->term_to_string(p);
        logger_->endl();
        std::fflush(stdout);
        throw WordClausifierInterface::error("not supported! " + tm_->term_to_string(p));
    }

    Word encode(Term *t, SymbolTag tag)
    {
        WordCircuits<G> &c = circuits_;
        const Word &x = arg(t, 0);
        const Word *y = t->get_arity() > 1 ? &arg(t, 1) : nullptr;
        unsigned a = 0, b = 0;
        switch (tag) {
        case AND:
        case OR: {
            Bit r = x[0];
            for (unsigned i = 1; i < t->get_arity(); ++i) {
                r = tag == AND ? g_.and_(r, arg(t, i)[0]) : g_.or_(r, arg(t, i)[0]);
            }
            return Word{r};
        }
        case NOT:
            return Word{g_.neg(x[0])};
        case IFF:
            return Word{g_.neg(g_.xor_(x[0], (*y)[0]))};
        case EQ:
        case BV_COMP:
            return Word{c.equal(x, *y)};
        case BV_ULT:
            return Word{c.ult(x, *y)};
        case BV_ULE:
            return Word{c.ule(x, *y)};
        case BV_SLT:
            return Word{c.slt(x, *y)};
        case BV_SLE:
            return Word{c.sle(x, *y)};
        case BV_NOT:
            return c.bitwise_not(x);
        case BV_AND:
            return c.bitwise_and(x, *y);
        case BV_OR:
            return c.bitwise_or(x, *y);
        case BV_XOR:
            return c.bitwise_xor(x, *y);
        case BV_NEG:
            return c.negate(x);
        case BV_ADD:
            return c.add(x, *y, g_.f());
        case BV_SUB:
            return c.subtract(x, *y);
        case BV_MUL:
            return c.multiply(x, *y);
        case BV_UDIV:
            return c.udiv(x, *y);
        case BV_UREM:
            return c.urem(x, *y);
        case BV_SDIV:
            return c.sdiv(x, *y);
        case BV_SREM:
            return c.srem(x, *y);
        case BV_LSHL:
            return c.shift_left(x, *y);
        case BV_LSHR:
            return c.shift_right(x, *y, false);
        case BV_ASHR:
            return c.shift_right(x, *y, true);
        case BV_ROL:
        case BV_ROR:
            tm_->is_bv_amount_decl(tag, t->get_decl(), &a, &b);
            return c.rotate(x, a, tag == BV_ROL);
        case BV_CONCAT: {
            Word r = *y; // the second argument is the low part
            r.insert(r.end(), x.begin(), x.end());
            return r;
        }
        case BV_EXTRACT: {
            tm_->is_bv_extract_decl(t->get_decl(), &a, &b);
            return Word(x.begin() + b, x.begin() + a + 1);
        }
        case BV_ZEXT:
        case BV_SEXT: {
            unsigned w = 0;
            tm_->is_bv_type(t->get_type(), &w);
            Word r = x;
            r.resize(w, tag == BV_ZEXT ? g_.f() : x.back());
            return r;
        }
        case FP_AS_IEEEBV:
            return x;
        default:
            throw WordClausifierInterface::error("no encoder for " + tm_->term_to_string(t));
        }
    }

    TermManager *tm_;
    G &g_;
    WordCircuits<G> circuits_;
    HashMap<Term *, Word, TermIdHash> bits_;
    std::vector<Term *> trail_;
    LogStream *logger_;
    bool owns_logger_ = true;
    const char *prefix_;
    TerminationTest *termination_test_ = nullptr;
    bool fp_mode_ = false;
    std::vector<Term *> new_fp_;
    std::size_t fp_reported_ = 0;
};

} // namespace qsol::bv
