/*
 * Maps or sets of unique keys, built on singly linked nodes that hang off a bucket vector. Lookups
 * hash the key modulo the bucket count and walk one chain; insertions first check the load, then
 * search, and add a node only when the key is missing. Growth relinks the existing nodes instead
 * of copying them, so node addresses and references to values last until the entry is erased,
 * while bucket indexes, and so iterators, do not survive it. Keys that compare equal under E must
 * hash equally under H, and both are default-constructed at each use, so they can carry no state.
 */
#pragma once
// The library's chained hash table. Buckets start at 31 and grow along a
// table of primes (about doubling) when the load passes 0.7; chain nodes come
// from the table's own Pool, so an entry costs no heap allocation of its own.
// New nodes go to the head of their chain; hash values are not stored but
// computed again at each growth.
#include "smt/utils/Memory.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qsol {

extern const std::size_t hash_primes[28];

// Hash of a text: 5 * h + byte (signed), up to the first NUL byte.
inline std::size_t hash_text(const char *s)
{
    std::size_t h = 0;
    for (; *s; ++s) {
        // The arithmetic wraps modulo the word size, so a byte of 0x80 or more subtracts instead
        // of adding. For "ab" the steps give 97, then 5 * 97 + 98 = 583.
        h = 5 * h + static_cast<std::size_t>(static_cast<long>(static_cast<signed char>(*s)));
    }
    return h;
}

// Default hash of a key kind: integers and enumerations by value, pointers by
// address, texts by hash_text; records with a `hash` member by that.
template <class K, class Enable = void> struct DefaultHash {
    std::size_t operator()(const K &k) const { return k.hash(); }
};
template <class K> struct DefaultHash<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    std::size_t operator()(K k) const { return static_cast<std::size_t>(k); }
};
template <class K> struct DefaultHash<K *> {
    std::size_t operator()(const K *k) const { return reinterpret_cast<std::size_t>(k); }
};
template <> struct DefaultHash<std::string> {
    // Strings that differ only after an embedded NUL share a hash and are told apart by the
    // equality test alone.
    std::size_t operator()(const std::string &s) const { return hash_text(s.c_str()); }
};
// A pair of unsigned integers: (first << 16) | second.
template <> struct DefaultHash<std::pair<unsigned, unsigned>> {
    std::size_t operator()(const std::pair<unsigned, unsigned> &p) const
    {
        // The pair (1, 2) gives 65538. A second of 65536 or more overlaps the bits of first, so
        // (0, 65536) and (1, 0) collide and rely on the key comparison.
        return (static_cast<std::size_t>(p.first) << 16) | p.second;
    }
};

struct NoValue {};

// Map (V != NoValue) or set (V == NoValue) of keys K.
template <class K, class V = NoValue, class H = DefaultHash<K>, class E = std::equal_to<K>> class HashMap {
public:
    struct Node {
        Node *next;
        // Nodes are handed out non-const even from a const table, but the key must not be changed
        // in a way that alters its hash or equality: the node would stay in its old chain and no
        // longer be found.
        K first;
        // The attribute lets the empty NoValue of a set share storage with other members instead
        // of enlarging the node.
        [[no_unique_address]] V second;
    };

    class iterator {
    public:
        iterator() = default;
        iterator(const std::vector<Node *> *b, std::size_t n, std::size_t i, Node *node)
            : buckets_(b), nbuckets_(n), index_(i), node_(node)
        {
        }
        Node &operator*() const { return *node_; }
        Node *operator->() const { return node_; }
        // Finishes the current chain, then scans for the next non-empty bucket; when none is left
        // the node is null, which equals end(). Stepping end() itself would dereference null.
        iterator &operator++()
        {
            node_ = node_->next;
            if (!node_) {
                for (++index_; index_ < nbuckets_; ++index_) {
                    if ((*buckets_)[index_]) {
                        node_ = (*buckets_)[index_];
                        return *this;
                    }
                }
            }
            return *this;
        }
        // Only the node counts, so a default-constructed iterator equals the end() of any table.
        bool operator==(const iterator &o) const { return node_ == o.node_; }
        bool operator!=(const iterator &o) const { return node_ != o.node_; }
        std::size_t bucket_index() const { return index_; }
        Node *node() const { return node_; }

    private:
        const std::vector<Node *> *buckets_ = nullptr;
        // Bucket count and index are snapshots taken when the iterator was made. After an
        // insertion that grows the table they no longer match the node's place, so neither
        // stepping nor erasing through the iterator is valid.
        std::size_t nbuckets_ = 0;
        std::size_t index_ = 0;
        Node *node_ = nullptr;
    };
    using const_iterator = iterator;

    HashMap() : pool_(sizeof(Node), 16, 2.0f, 8192), buckets_(31, nullptr) {}

    // Keeps the bucket count and appends at each chain's tail, so the copy iterates in the same
    // order as the source without hashing any key. No move constructor exists, so moving a table
    // also makes this deep copy.
    HashMap(const HashMap &o) : pool_(sizeof(Node), 16, 2.0f, 8192), buckets_(o.buckets_.size(), nullptr), count_(o.count_)
    {
        for (std::size_t i = 0; i < o.buckets_.size(); ++i) {
            Node **tail = &buckets_[i];
            for (Node *n = o.buckets_[i]; n; n = n->next) {
                Node *c = new (pool_.allocate()) Node{nullptr, n->first, n->second};
                *tail = c;
                tail = &c->next;
            }
        }
    }
    HashMap &operator=(const HashMap &) = delete;

    // Node destructors must run before the pool gives up the memory they live in.
    ~HashMap()
    {
        destroy_all();
        pool_.release_all();
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t bucket_count() const { return buckets_.size(); }
    const Pool &pool() const { return pool_; }

    // Visits buckets in index order, not insertion order, and may scan the whole vector when few
    // entries remain in a large table.
    iterator begin() const
    {
        for (std::size_t i = 0; i < buckets_.size(); ++i) {
            if (buckets_[i]) {
                return iterator(&buckets_, buckets_.size(), i, buckets_[i]);
            }
        }
        return end();
    }
    iterator end() const { return iterator(&buckets_, buckets_.size(), buckets_.size(), nullptr); }

    iterator find(const K &k) const
    {
        if (count_ == 0) {
            return end();
        }
        std::size_t i = H()(k) % buckets_.size();
        for (Node *n = buckets_[i]; n; n = n->next) {
            if (E()(n->first, k)) {
                return iterator(&buckets_, buckets_.size(), i, n);
            }
        }
        return end();
    }
    bool contains(const K &k) const { return find(k) != end(); }

    // Sets: the entry of k, made when missing.
    std::pair<iterator, bool> insert_unique(const K &k)
    {
        std::size_t i;
        bool inserted;
        Node *n = insert_node(k, i, inserted);
        return {iterator(&buckets_, buckets_.size(), i, n), inserted};
    }
    struct InsertResult {
        Node *node;
        bool inserted;
        std::size_t bucket;
    };
    // The reported bucket is computed after any growth, so it is valid until the next insertion
    // that grows the table.
    InsertResult insert(const K &k)
    {
        InsertResult r;
        r.node = insert_node(k, r.bucket, r.inserted);
        return r;
    }

    // A missing key is added with a value-initialized V, so even a plain read can insert and grow;
    // use find to look without changing the table.
    V &operator[](const K &k)
    {
        std::size_t i;
        bool inserted;
        return insert_node(k, i, inserted)->second;
    }

    bool erase(const K &k)
    {
        if (count_ == 0) {
            return false;
        }
        std::size_t i = H()(k) % buckets_.size();
        // link addresses the pointer that leads to n, whether bucket head or a next field, so
        // unlinking needs no special case for the first node.
        Node **link = &buckets_[i];
        for (Node *n = *link; n; link = &n->next, n = n->next) {
            if (E()(n->first, k)) {
                *link = n->next;
                --count_;
                // From here k is not read again, so it may refer to the key inside the node being
                // destroyed.
                n->~Node();
                pool_.release(n);
                return true;
            }
        }
        return false;
    }
    // Passing end() does nothing, as its node is null.
    void erase(const iterator &it)
    {
        if (it.node()) {
            erase_node(it.bucket_index(), it.node());
        }
    }

    // Returns the nodes to the pool but keeps the bucket vector at its grown size.
    void clear()
    {
        if (count_ == 0) {
            return;
        }
        for (auto &head : buckets_) {
            Node *n = head;
            while (n) {
                Node *next = n->next;
                n->~Node();
                pool_.release(n);
                n = next;
            }
            head = nullptr;
        }
        count_ = 0;
    }

    // Removes every entry for which pred(node) holds.
    template <class P> void erase_if(P pred)
    {
        for (std::size_t i = 0; i < buckets_.size(); ++i) {
            Node **link = &buckets_[i];
            while (*link) {
                Node *n = *link;
                if (pred(*n)) {
                    *link = n->next;
                    --count_;
                    n->~Node();
                    pool_.release(n);
                } else {
                    link = &n->next;
                }
            }
        }
    }

private:
    // Runs before the new entry is counted: with 31 buckets, 21 entries give 0.68 and 22 give
    // 0.71, so the insertion that finds 22 present grows to 73. It runs even if the key turns out
    // to exist.
    void grow_check()
    {
        std::size_t n = buckets_.size();
        if (static_cast<double>(count_) / static_cast<double>(n) <= 0.7) {
            return;
        }
        const std::size_t *end = hash_primes + 28;
        const std::size_t *p = std::lower_bound(hash_primes, end, n + 1);
        std::size_t m = p == end ? hash_primes[27] : *p;
        // At the largest prime the table stops growing and chains simply lengthen.
        if (m == n) {
            return;
        }
        // The new vector is allocated before anything is relinked, so a failed allocation leaves
        // the table as it was.
        std::vector<Node *> old(m, nullptr);
        old.swap(buckets_);
        for (Node *head : old) {
            Node *x = head;
            while (x) {
                Node *next = x->next;
                std::size_t j = H()(x->first) % m;
                x->next = buckets_[j];
                // Pushing at the head can change the relative order of nodes that share a chain,
                // so iteration order may differ after growth.
                buckets_[j] = x;
                x = next;
            }
        }
    }

    Node *insert_node(const K &k, std::size_t &i, bool &inserted)
    {
        grow_check();
        // The index must be taken after grow_check, which may have changed the bucket count.
        i = H()(k) % buckets_.size();
        for (Node *n = buckets_[i]; n; n = n->next) {
            if (E()(n->first, k)) {
                inserted = false;
                return n;
            }
        }
        void *mem = pool_.allocate();
        // If copying the key or building the value throws, the raw block goes back to the pool;
        // linking and counting come later, so the table is unchanged.
        ScopeExit release_on_error([&] { pool_.release(mem); });
        Node *n = new (mem) Node{buckets_[i], k, V()};
        release_on_error.dismiss();
        buckets_[i] = n;
        ++count_;
        inserted = true;
        return n;
    }

    // Matches by address, so no key is hashed or compared; i must be the node's current bucket, or
    // the walk ends without removing anything.
    void erase_node(std::size_t i, Node *target)
    {
        Node **link = &buckets_[i];
        for (Node *n = *link; n; link = &n->next, n = n->next) {
            if (n == target) {
                *link = n->next;
                --count_;
                n->~Node();
                pool_.release(n);
                return;
            }
        }
    }

    // Runs destructors only and leaves the blocks allocated; the caller must release the pool
    // afterwards.
    void destroy_all()
    {
        for (auto &head : buckets_) {
            Node *n = head;
            while (n) {
                Node *next = n->next;
                n->~Node();
                n = next;
            }
            head = nullptr;
        }
        count_ = 0;
    }

    Pool pool_;
    std::vector<Node *> buckets_;
    // Must equal the number of linked nodes: find, erase by key and clear return early when it is
    // 0, and the load check divides it by the bucket count.
    std::size_t count_ = 0;
};

template <class K, class H = DefaultHash<K>, class E = std::equal_to<K>> using HashSet = HashMap<K, NoValue, H, E>;

} // namespace qsol
