// A watcher list that keeps its first N entries inside the list object.
// Most literals are watched by a handful of clauses; with the entries inside,
// propagation reads such a list with one cache miss (the object, found by
// literal in the engine's table) instead of two (the object, then its heap
// block), and a fresh literal's list costs no allocation. Beyond N the
// entries move to a block that doubles; the block's address then takes the
// place of the inline entries, so that the object stays small (with 8-byte
// entries and N = 3, 32 bytes: two lists to a cache line, none straddling
// one). T must be trivially copyable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace qsol {

template <class T, int N>
class alignas(sizeof(T) * N + 8 <= 32 ? 32 : 8) DpllWatchList {
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved by byte copies");
    static_assert(N * sizeof(T) >= sizeof(T *), "the inline entries hold the block's address");

public:
    DpllWatchList() = default;
    ~DpllWatchList()
    {
        if (capacity_) {
            std::free(block_);
        }
    }
    DpllWatchList(const DpllWatchList &) = delete;
    DpllWatchList &operator=(const DpllWatchList &) = delete;
    DpllWatchList(DpllWatchList &&other) noexcept { take(other); }
    DpllWatchList &operator=(DpllWatchList &&other) noexcept
    {
        if (this != &other) {
            if (capacity_) {
                std::free(block_);
            }
            take(other);
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_ ? capacity_ : N; }
    T *data() { return capacity_ ? block_ : inline_; }
    const T *data() const { return capacity_ ? block_ : inline_; }
    T *begin() { return data(); }
    T *end() { return data() + size_; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + size_; }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }

    void reserve(std::size_t n)
    {
        if (n <= capacity()) {
            return;
        }
        std::size_t next = capacity() * 2;
        if (next < n) {
            next = n;
        }
        // the inline entries are copied out before the block's address
        // takes their place
        void *p = std::realloc(capacity_ ? block_ : nullptr, next * sizeof(T));
        if (!p) {
            throw std::bad_alloc();
        }
        if (!capacity_) {
            std::memcpy(p, inline_, size_ * sizeof(T));
        }
        block_ = static_cast<T *>(p);
        capacity_ = static_cast<unsigned>(next);
    }
    void push_back(const T &x)
    {
        if (size_ == capacity()) {
            const T copy = x; // x may live inside this list
            reserve(size_ + 1);
            data()[size_++] = copy;
            return;
        }
        data()[size_++] = x;
    }
    // Shrinks only (the engine cuts a list back to the entries it kept).
    void resize(std::size_t n) { size_ = static_cast<unsigned>(n); }
    void clear() { size_ = 0; }
    // Removes [first, last), keeping the order of the rest.
    T *erase(T *first, T *last)
    {
        T *e = end();
        std::memmove(static_cast<void *>(first), last, static_cast<std::size_t>(e - last) * sizeof(T));
        size_ -= static_cast<unsigned>(last - first);
        return first;
    }
    T *erase(T *at) { return erase(at, at + 1); }

private:
    void take(DpllWatchList &other)
    {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (capacity_) {
            block_ = other.block_;
        } else {
            std::memcpy(static_cast<void *>(inline_), other.inline_, size_ * sizeof(T));
        }
        other.size_ = 0;
        other.capacity_ = 0;
    }

    unsigned size_ = 0;
    unsigned capacity_ = 0; // of the block; 0 while the entries are inline
    union {
        T inline_[N];
        T *block_;
    };
};

} // namespace qsol
