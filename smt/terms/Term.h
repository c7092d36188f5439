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

class TermStore {
public:
    TermStore();
    ~TermStore();
    TermStore(const TermStore &) = delete;
    TermStore &operator=(const TermStore &) = delete;

    Term *find_or_create(Decl *d, Term *const *args);
    std::size_t size() const { return set_.size(); }
    std::uint32_t next_id() const { return next_id_; }
    // Whether t is a live record of this store (a term of another manager,
    // or one collected since, is not).
    bool contains(const Term *t) const
    {
        auto hit = set_.find(const_cast<Term *>(t));
        return hit != set_.end() && hit->first == t;
    }
    template <class F> void for_each(F f) const
    {
        for (auto &n : set_) {
            f(n.first);
        }
    }
    // Removes every term whose id is not set in live.
    void sweep(const std::vector<bool> &live);

private:
    struct RecHash {
        std::size_t operator()(const Term *t) const { return term_record_hash(t->decl, t->args); }
    };
    struct RecEq {
        bool operator()(const Term *a, const Term *b) const;
    };
    void release_record(Term *t);
    Pool *pools_[4];
    HashSet<Term *, RecHash, RecEq> set_;
    std::uint32_t next_id_ = 1;
};

} // namespace qsol
