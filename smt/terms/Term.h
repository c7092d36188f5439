#pragma once
// The hash-consed term record and the term store. Applying the same
// declaration to the same arguments always yields the same record, so terms
// are compared by address and identified by their id. Records of arity 0-3
// come from per-arity pools of 1024-record blocks; larger ones are allocated
// singly.
#include "smt/terms/Signature.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/Memory.h"

#include <cstdint>
#include <vector>

namespace qsol {

struct Term {
    std::uint32_t id;
    Decl *decl;
    Term *args[]; // arity(decl) arguments, stored inline

    std::uint32_t get_id() const { return id; }
    Decl *get_decl() const { return decl; }
    unsigned get_arity() const { return decl->arity; }
    Term *get_arg(unsigned i) const { return args[i]; }
    Type *get_type() const { return decl_result_type(decl); }
    Term *const *begin() const { return args; }
    Term *const *end() const { return args + decl->arity; }
};

// Terms keyed by address, hashed by id.
struct TermIdHash {
    std::size_t operator()(const Term *t) const { return t->id; }
};
using TermSet = HashSet<Term *, TermIdHash>;
using TermMap = HashMap<Term *, Term *, TermIdHash>;

std::size_t term_record_hash(const Decl *d, Term *const *args);

// The records by their contents, in an open-addressing table of linear
// probes (capacity a power of two, at most half full): each slot keeps the
// record and its hash, so a probe reads the record only when the hashes
// agree, and a hit costs no allocation. The live records are also listed by
// id, so that whether a record is one of them is told by two reads.
class TermStore {
public:
    TermStore();
    ~TermStore();
    TermStore(const TermStore &) = delete;
    TermStore &operator=(const TermStore &) = delete;

    Term *find_or_create(Decl *d, Term *const *args);
    std::size_t size() const { return count_; }
    std::uint32_t next_id() const { return next_id_; }
    // The number of sweeps so far: a term live once stays live while it
    // does not change.
    std::uint64_t sweeps() const { return sweeps_; }
    // Whether t is a live record of this store (a term of another manager,
    // or one collected since, is not).
    bool contains(const Term *t) const
    {
        const std::uint32_t id = t->id;
        return id < by_id_.size() && by_id_[id] == t;
    }
    template <class F> void for_each(F f) const
    {
        for (const Slot &s : slots_) {
            if (s.term) {
                f(s.term);
            }
        }
    }
    // Removes every term whose id is not set in live.
    void sweep(const std::vector<bool> &live);

private:
    struct Slot {
        Term *term = nullptr;
        std::uint32_t hash = 0;
    };
    // The first slot of the probe sequence of a hash.
    std::size_t home(std::uint32_t h) const
    {
        return static_cast<std::size_t>((h * 0x9e3779b97f4a7c15ULL) >> shift_);
    }
    // The first empty slot of the probe sequence of a hash.
    std::size_t free_slot(std::uint32_t h) const;
    void grow();
    void release_record(Term *t);
    Pool *pools_[4];
    std::vector<Slot> slots_;
    std::vector<const Term *> by_id_; // the live records by id (null: none)
    unsigned shift_ = 0; // 64 - log2 of the capacity
    std::size_t count_ = 0;
    std::uint32_t next_id_ = 1;
    std::uint64_t sweeps_ = 0;
};

} // namespace qsol
