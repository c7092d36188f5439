// The shared part of the clause sinks: the clause buffer and its fixed
// length helpers, and the printing of bit literals in log lines.
#include "smt/theory/bv/bitblast/ClauseSink.h"

#include <atomic>

namespace qsol::bv {

ClauseSink::~ClauseSink() = default;

void ClauseSink::add_clause2(BitLit a, BitLit b)
{
    buffer_.assign({a, b});
    add_clause();
}

void ClauseSink::add_clause3(BitLit a, BitLit b, BitLit c)
{
    buffer_.assign({a, b, c});
    add_clause();
}

void ClauseSink::add_clause4(BitLit a, BitLit b, BitLit c, BitLit d)
{
    buffer_.assign({a, b, c, d});
    add_clause();
}

namespace {
// Shared by every sink in the process; relaxed order is enough because the total guards no other
// data.
std::atomic<unsigned long long> clauses_taken{0};
} // namespace

unsigned long long clauses_of_process() { return clauses_taken.load(std::memory_order_relaxed); }

bool ClauseSink::take_buffer(std::vector<int> &out)
{
    // Counted before the scan, so a clause that is then dropped for holding LIT_TRUE still counts.
    clauses_taken.fetch_add(1, std::memory_order_relaxed);
    out.clear();
    for (BitLit b : buffer_) {
        if (b == LIT_TRUE) {
            // Literals converted before the true one was met are thrown away, so out is empty
            // whenever the result is false.
            out.clear();
            buffer_.clear();
            return false;
        }
        if (b != LIT_FALSE) {
            // For example -5 is variable 3 negated and becomes 2 * 3 + 1 = 7. A clause of false
            // literals alone ends as an empty out with the result true, which is the empty clause.
            out.push_back(engine_lit_of(b));
        }
    }
    buffer_.clear();
    return true;
}

LogStream &operator<<(LogStream &log, PrintBitLit l)
{
    if (!log.admitted()) {
        return log;
    }
    if (l.lit == LIT_NONE) {
        return log << "?";
    }
    if (l.lit == LIT_TRUE) {
        return log << "T";
    }
    if (l.lit == LIT_FALSE) {
        return log << "F";
    }
    if (l.lit < 0) {
        log << "~";
    }
    // Undoes the offset of 2 that keeps variables clear of the constants: -7 prints as "~5".
    return log << ((l.lit < 0 ? -l.lit : l.lit) - 2);
}

LogStream &operator<<(LogStream &log, PrintBitVec v)
{
    if (!log.admitted()) {
        return log;
    }
    log << "[";
    for (std::size_t i = v.bits.size(); i-- > 0;) {
        log << " " << PrintBitLit{v.bits[i]} << (i > 0 ? "," : "");
    }
    return log << " ]";
}

} // namespace qsol::bv
