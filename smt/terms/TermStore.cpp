// The term store: find-or-create with the candidate record taken from the
// pool first, so that a hit only costs pushing it back on the free list.
#include "smt/terms/Term.h"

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

bool TermStore::RecEq::operator()(const Term *a, const Term *b) const
{
    if (a->decl != b->decl) {
        return false;
    }
    // Arguments are live terms of this store, whose ids are unique: the
    // same id is the same record, so the pointers tell it without a load.
    for (unsigned i = 0; i < a->decl->arity; ++i) {
        if (a->args[i] != b->args[i]) {
            return false;
        }
    }
    return true;
}

TermStore::TermStore()
{
    for (unsigned a = 0; a < 4; ++a) {
        pools_[a] = new Pool(record_size(a), 1024, 1.0f, 0);
    }
}

TermStore::~TermStore()
{
    for (auto &n : set_) {
        if (n.first->decl->arity >= 4) {
            std::free(n.first);
        }
    }
    set_.clear();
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

Term *TermStore::find_or_create(Decl *d, Term *const *args)
{
    unsigned n = d->arity;
    Term *rec = static_cast<Term *>(n < 4 ? pools_[n]->allocate() : checked_malloc(record_size(n)));
    rec->id = 0;
    rec->decl = d;
    for (unsigned i = 0; i < n; ++i) {
        rec->args[i] = args[i];
    }
    // Look first: a hit must not allocate, not even for a growth of the
    // bucket array that the next real insertion will do anyway.
    auto hit = set_.find(rec);
    if (hit != set_.end()) {
        release_record(rec);
        return hit->first;
    }
    HashSet<Term *, RecHash, RecEq>::InsertResult r;
    try {
        r = set_.insert(rec);
    } catch (...) {
        release_record(rec);
        throw;
    }
    if (!r.inserted) {
        release_record(rec);
        return r.node->first;
    }
    rec->id = next_id_++;
    return rec;
}

void TermStore::sweep(const std::vector<bool> &live)
{
    std::vector<Term *> dead;
    std::uint32_t largest = 0;
    for (auto &n : set_) {
        Term *t = n.first;
        if (t->id < live.size() && live[t->id]) {
            largest = std::max(largest, t->id);
        } else {
            dead.push_back(t);
        }
    }
    std::sort(dead.begin(), dead.end(), [](const Term *a, const Term *b) { return a->id > b->id; });
    for (Term *t : dead) {
        set_.erase(t);
        release_record(t);
    }
    next_id_ = largest + 1;
}

} // namespace qsol
