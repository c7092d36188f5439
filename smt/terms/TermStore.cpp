// The term store: find-or-create by probing the table with the hash of the
// wanted contents; a record is taken from the pools only on a miss.
#include "smt/terms/Term.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cstdlib>

namespace qsol {

namespace {
std::size_t record_size(unsigned arity)
{
    return sizeof(Term) + (arity == 0 ? 1 : arity) * sizeof(Term *);
}
} // namespace

std::size_t term_record_hash(const Decl *d, Term *const *args)
{
    std::uint32_t h = d->id;
    for (unsigned i = 0; i < d->arity; ++i) {
        h ^= (h << 6) + (h >> 2) + args[i]->id;
    }
    return h;
}

namespace {
// Whether record t is the application of d to args.
bool same_record(const Term *t, const Decl *d, Term *const *args)
{
    if (t->decl != d) {
        return false;
    }
    // Arguments are live terms of this store, whose ids are unique: the
    // same id is the same record, so the pointers tell it without a load.
    for (unsigned i = 0; i < d->arity; ++i) {
        if (t->args[i] != args[i]) {
            return false;
        }
    }
    return true;
}

constexpr unsigned kInitialBits = 10;
} // namespace

TermStore::TermStore() : slots_(std::size_t(1) << kInitialBits), shift_(64 - kInitialBits)
{
    for (unsigned a = 0; a < 4; ++a) {
        pools_[a] = new Pool(record_size(a), 1024, 1.0f, 0);
    }
}

TermStore::~TermStore()
{
    for (const Slot &s : slots_) {
        if (s.term && s.term->decl->arity >= 4) {
            std::free(s.term);
        }
    }
    for (Pool *p : pools_) {
        delete p;
    }
}

void TermStore::release_record(Term *t)
{
    unsigned a = t->decl->arity;
    if (a < 4) {
        pools_[a]->release(t);
    } else {
        std::free(t);
    }
}

std::size_t TermStore::free_slot(std::uint32_t h) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(h);
    while (slots_[i].term) {
        i = (i + 1) & mask;
    }
    return i;
}

void TermStore::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    --shift_;
    for (const Slot &s : old) {
        if (s.term) {
            slots_[free_slot(s.hash)] = s;
        }
    }
}

Term *TermStore::find_or_create(Decl *d, Term *const *args)
{
    const auto h = static_cast<std::uint32_t>(term_record_hash(d, args));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(h);
    for (;; i = (i + 1) & mask) {
        const Slot &s = slots_[i];
        if (!s.term) {
            break;
        }
        if (s.hash == h && same_record(s.term, d, args)) {
            return s.term;
        }
    }
    if (by_id_.size() <= next_id_) {
        by_id_.resize(std::max<std::size_t>(2 * by_id_.size(), std::size_t(next_id_) + 1), nullptr);
    }
    const unsigned n = d->arity;
    Term *rec = static_cast<Term *>(n < 4 ? pools_[n]->allocate() : checked_malloc(record_size(n)));
    rec->decl = d;
    for (unsigned k = 0; k < n; ++k) {
        rec->args[k] = args[k];
    }
    if (2 * (count_ + 1) > slots_.size()) {
        ScopeExit release_on_error([&] { release_record(rec); });
        grow();
        release_on_error.dismiss();
        i = free_slot(h);
    }
    slots_[i] = Slot{rec, h};
    ++count_;
    rec->id = next_id_++;
    by_id_[rec->id] = rec;
    return rec;
}

void TermStore::sweep(const std::vector<bool> &live)
{
    // the dead records leave, and the live ones are entered again (a probe
    // sequence must not cross a freed slot)
    std::vector<Slot> kept;
    kept.reserve(count_);
    std::uint32_t largest = 0;
    for (const Slot &s : slots_) {
        if (!s.term) {
            continue;
        }
        if (s.term->id < live.size() && live[s.term->id]) {
            largest = std::max(largest, s.term->id);
            kept.push_back(s);
        } else {
            release_record(s.term);
        }
    }
    std::fill(slots_.begin(), slots_.end(), Slot{});
    by_id_.assign(std::size_t(largest) + 1, nullptr);
    for (const Slot &s : kept) {
        slots_[free_slot(s.hash)] = s;
        by_id_[s.term->id] = s.term;
    }
    count_ = kept.size();
    next_id_ = largest + 1;
    ++sweeps_;
}

} // namespace qsol
