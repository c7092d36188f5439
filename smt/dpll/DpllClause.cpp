// Allocation, release and text of the engine's clause records.
#include "smt/dpll/DpllClause.h"

#include "smt/utils/Exception.h"

#include <cstdlib>
#include <new>
#include <sstream>

namespace qsol {

DpllClause *init_clause(std::uint32_t *mem, std::uint32_t tag, bool extended, int id, const int *lits, std::size_t n,
                        bool learnt, bool tlemma)
{
    mem[0] = tag;
    auto *c = reinterpret_cast<DpllClause *>(mem + 1);
    c->header = static_cast<std::uint32_t>(n);
    std::uint32_t abstraction = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c->w[i] = lits[i];
        abstraction |= 1u << ((lits[i] >> 1) & 31);
    }
    c->w[n] = id * 2 + (extended ? 1 : 0);
    c->refword() = 1u | (learnt ? DpllClause::LEARNT_BIT : 0u) | (tlemma ? DpllClause::TLEMMA_BIT : 0u);
    if (learnt) {
        c->set_activity(0.0f);
    } else {
        c->w[n + 2] = static_cast<std::int32_t>(abstraction);
    }
    if (extended) {
        c->pp_state() = 0;
        c->scope_var() = -1;
    }
    return c;
}

DpllClause *make_clause(bool extended, int id, const int *lits, std::size_t n, bool learnt, bool tlemma)
{
    if (n > DpllClause::MAX_SIZE) {
        std::ostringstream msg;
        msg << "max clause size exceeded (size: " << n << ", max: " << DpllClause::MAX_SIZE << ")";
        throw Exception(msg.str());
    }
    void *mem = std::malloc(DpllClause::words(n, extended) * sizeof(std::uint32_t));
    if (!mem) {
        throw std::bad_alloc();
    }
    return init_clause(static_cast<std::uint32_t *>(mem), DpllClause::NO_TAG, extended, id, lits, n, learnt, tlemma);
}

DpllClause *make_clause(bool extended, int id, const std::vector<int> &lits, bool learnt, bool tlemma)
{
    return make_clause(extended, id, lits.data(), lits.size(), learnt, tlemma);
}

void release_clause(DpllClause *c)
{
    if (!c) {
        return;
    }
    std::uint32_t &r = c->refword();
    r = (r & ~DpllClause::REF_MASK) | ((r & DpllClause::REF_MASK) - 1);
    if ((r & DpllClause::REF_MASK) == 0 && (r & DpllClause::ARENA_BIT) == 0) {
        std::free(&c->tag());
    }
}

std::string print_literals(const int *lits, std::size_t n)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) {
            out << ' ';
        }
        out << (lit_sign(lits[i]) ? "~" : "") << lit_var(lits[i]);
    }
    return out.str();
}

std::string print_clause(const DpllClause *c)
{
    std::ostringstream out;
    out << 'C' << c->id() << (c->learnt() ? "L" : "") << (c->tlemma() ? "T" : "") << '('
        << print_literals(c->begin(), c->size()) << " S:";
    if (c->extended()) {
        static const char states[] = "ANILD";
        int s = c->w[c->size() + 3];
        if (s >= 0 && s <= 4) {
            out << states[s];
        }
    } else {
        out << 'A';
    }
    out << " L:" << c->scope_var_or_none() << " lrnt:" << (c->learnt() ? 1 : 0) << ')';
    return out.str();
}

} // namespace qsol
