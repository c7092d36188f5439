// Containers of the solver built on Vector: maps and sets indexed by variable
// or literal code, a bit per key, a binary min-heap that knows the position of
// each key, occurrence lists with lazy deletion, a ring-buffer queue and an
// in-place sort (selection sort for short arrays, quicksort otherwise).
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "satsolver/Vector.h"

namespace Lumisat {

// A Vector indexed by the integer index of a key (variable index or literal code).
template <class V>
class IndexMap {
 public:
  void reserve(int key) { data_.growTo(key + 1); }
  void reserve(int key, const V& pad) { data_.growTo(key + 1, pad); }
  void insert(int key, const V& value, const V& pad) {
    reserve(key, pad);
    data_[key] = value;
  }
  bool has(int key) const { return key >= 0 && key < data_.size(); }
  V& operator[](int key) { return data_[key]; }
  const V& operator[](int key) const { return data_[key]; }
  int size() const { return data_.size(); }
  void clear(bool release = false) { data_.clear(release); }
  Vector<V>& raw() { return data_; }

 private:
  Vector<V> data_;
};

// Membership plus insertion order.
template <class K>
class IndexSet {
 public:
  void insert(K k) {
    in_.reserve(k, 0);
    if (in_[k]) return;
    in_[k] = 1;
    members_.push(k);
  }
  bool has(K k) const { return in_.has(k) && in_[k] != 0; }
  void clear() {
    for (int i = 0; i < members_.size(); i++) in_[members_[i]] = 0;
    members_.clear();
  }
  int size() const { return members_.size(); }
  K operator[](int i) const { return members_[i]; }
  const Vector<K>& toVector() const { return members_; }

 private:
  IndexMap<char> in_;
  Vector<K> members_;
};

// One bit per key of a growable range: 64 keys a word, so a large range
// stays in a few cache lines.
class BitMap {
 public:
  // Room for the keys up to `key`; new keys start clear.
  void reserve(int key) { words_.growTo((key >> 6) + 1, 0); }
  bool has(int key) const { return ((words_[key >> 6] >> (key & 63)) & 1u) != 0; }
  void set(int key) { words_[key >> 6] |= uint64_t{1} << (key & 63); }
  void reset(int key) { words_[key >> 6] &= ~(uint64_t{1} << (key & 63)); }

 private:
  Vector<uint64_t> words_;
};

// Min-heap of integer keys under a strict order Less; ties never move a key.
template <class Less>
class MinHeap {
 public:
  explicit MinHeap(const Less& less) : less_(less) {}

  int size() const { return heap_.size(); }
  bool empty() const { return heap_.size() == 0; }
  bool inHeap(int k) const { return k < indices_.size() && indices_[k] >= 0; }
  int operator[](int i) const { return heap_[i]; }

  void insert(int k) {
    indices_.reserve(k, -1);
    assert(!inHeap(k) && "MinHeap::insert of a key already present");
    indices_[k] = heap_.size();
    heap_.push(k);
    percolateUp(indices_[k]);
  }
  void decrease(int k) { percolateUp(indices_[k]); }
  void increase(int k) { percolateDown(indices_[k]); }
  void update(int k) {
    if (!inHeap(k)) {
      insert(k);
      return;
    }
    percolateUp(indices_[k]);
    percolateDown(indices_[k]);
  }
  int removeMin() {
    int x = heap_[0];
    heap_[0] = heap_.last();
    indices_[heap_[0]] = 0;
    indices_[x] = -1;
    heap_.pop();
    if (heap_.size() > 1) percolateDown(0);
    return x;
  }
  void clear(bool release = false) {
    for (int i = 0; i < heap_.size(); i++) indices_[heap_[i]] = -1;
    heap_.clear(release);
  }
  void build(const Vector<int>& keys) {
    clear();
    for (int i = 0; i < keys.size(); i++) {
      indices_.reserve(keys[i], -1);
      indices_[keys[i]] = i;
      heap_.push(keys[i]);
    }
    for (int i = heap_.size() / 2 - 1; i >= 0; i--) percolateDown(i);
  }

 private:
  void percolateUp(int i) {
    int x = heap_[i];
    while (i != 0) {
      int parent = (i - 1) >> 1;
      if (!less_(x, heap_[parent])) break;
      heap_[i] = heap_[parent];
      indices_[heap_[i]] = i;
      i = parent;
    }
    heap_[i] = x;
    indices_[x] = i;
  }
  void percolateDown(int i) {
    int x = heap_[i];
    int n = heap_.size();
    while (2 * i + 1 < n) {
      int left = 2 * i + 1;
      int right = left + 1;
      int child = (right < n && less_(heap_[right], heap_[left])) ? right : left;
      if (!less_(heap_[child], x)) break;
      heap_[i] = heap_[child];
      indices_[heap_[i]] = i;
      i = child;
    }
    heap_[i] = x;
    indices_[x] = i;
  }

  Vector<int> heap_;
  IndexMap<int32_t> indices_;
  Less less_;
};

// Heap of integer keys by a double priority, the highest first, that keeps
// each key's priority beside it: a comparison reads the heap array only, not
// a priority array at the keys' places. It moves keys exactly as MinHeap does
// under "higher priority first" (ties never move a key), so the two give the
// same order, ties included. Every priority change goes through it.
// Priorities are never negative (activities start at 0 or above and only grow
// or are scaled by a positive factor).
class PriorityHeap {
 public:
  // A heap of up to this many entries (64 KB) stays near the core; in a
  // larger one a key moving down asks for the next level while it compares
  // this one.
  static constexpr int kPrefetchAbove = 4096;

  int size() const { return heap_.size(); }
  bool empty() const { return heap_.size() == 0; }
  bool inHeap(int k) const { return k < indices_.size() && indices_[k] >= 0; }
  int operator[](int i) const { return heap_[i].key; }

  void insert(int k, double priority) {
    indices_.reserve(k, -1);
    assert(!inHeap(k) && "PriorityHeap::insert of a key already present");
    assert(priority >= 0 && "PriorityHeap: a negative priority");
    indices_[k] = heap_.size();
    heap_.push(Entry{priority, k});
    percolateUp(indices_[k]);
  }
  // Inserts k unless it is in the heap; k must have been a key before (the
  // heap then knows its place), as every variable of a solver is.
  void insertIfAbsent(int k, double priority) {
    assert(k < indices_.size() && "PriorityHeap::insertIfAbsent of a key never seen");
    if (indices_[k] >= 0) return;
    assert(priority >= 0 && "PriorityHeap: a negative priority");
    indices_[k] = heap_.size();
    heap_.push(Entry{priority, k});
    if (priority != 0) percolateUp(indices_[k]);  // a key at 0 rises above no other
  }
  // insertIfAbsent(k, priority[k]) for k = keyAt(0), keyAt(1), ... up to
  // keyAt(count - 1), in that order, skipping the negative ones: the same
  // moves, with the heap's arrays held in locals over the whole run.
  template <class KeyAt>
  void insertEachIfAbsent(int count, KeyAt keyAt, const double* priority) {
    heap_.reserve(indices_.size());  // each key at most once
    Entry* h = heap_.data();
    int32_t* index = indices_.raw().data();
    int n = heap_.size();
    for (int c = 0; c < count; c++) {
      const int k = keyAt(c);
      if (k < 0) continue;
      assert(k < indices_.size() && "PriorityHeap::insertEachIfAbsent of a key never seen");
      if (index[k] >= 0) continue;
      const double p = priority[k];
      assert(p >= 0 && "PriorityHeap: a negative priority");
      int i = n++;
      // percolateUp's moves; a key at 0 rises above no other.
      if (p != 0) {
        while (i != 0) {
          const int parent = (i - 1) >> 1;
          if (!(p > h[parent].priority)) break;
          h[i] = h[parent];
          index[h[i].key] = i;
          i = parent;
        }
      }
      h[i] = Entry{p, k};
      index[k] = i;
    }
    heap_.setSizeWithinCapacity(n);
  }
  // The priority of k (in the heap) rose to `priority`.
  void raise(int k, double priority) {
    assert(priority >= heap_[indices_[k]].priority && "PriorityHeap::raise lowers a priority");
    heap_[indices_[k]].priority = priority;
    percolateUp(indices_[k]);
  }
  // Sets k's priority where it stands, moving nothing.
  void setInPlace(int k, double priority) {
    assert(priority >= 0 && "PriorityHeap: a negative priority");
    heap_[indices_[k]].priority = priority;
  }
  // Multiplies every priority by f > 0 (the order stays).
  void scale(double f) {
    assert(f > 0 && "PriorityHeap::scale by a factor that is not positive");
    for (int i = 0; i < heap_.size(); i++) heap_[i].priority *= f;
  }
  int removeTop() {
    int x = heap_[0].key;
    // Priorities are never negative: with the top at 0 every key is at 0,
    // and the key moved to the top stays there (ties never move a key).
    const bool allLeast = heap_[0].priority == 0;
    heap_[0] = heap_.last();
    indices_[heap_[0].key] = 0;
    indices_[x] = -1;
    heap_.pop();
    if (heap_.size() > 1 && !allLeast) percolateDown(0);
    return x;
  }
  void clear() {
    for (int i = 0; i < heap_.size(); i++) indices_[heap_[i].key] = -1;
    heap_.clear();
  }
  void build(const Vector<int>& keys, const IndexMap<double>& priority) {
    clear();
    int top = -1;
    for (int i = 0; i < keys.size(); i++)
      if (keys[i] > top) top = keys[i];
    if (top >= 0) indices_.reserve(top, -1);
    heap_.reserve(keys.size());
    for (int i = 0; i < keys.size(); i++) {
      indices_[keys[i]] = i;
      heap_.pushUnchecked(Entry{priority[keys[i]], keys[i]});
    }
    heapify();
  }
  // build(keys, priority) with keys the k < n, in ascending order, that
  // `wanted` accepts.
  template <class Wanted>
  void buildFromRange(int n, Wanted wanted, const double* priority) {
    clear();
    if (n > 0) indices_.reserve(n - 1, -1);
    heap_.reserve(n);
    Entry* h = heap_.data();
    int32_t* index = indices_.raw().data();
    int m = 0;
    for (int k = 0; k < n; k++) {
      if (!wanted(k)) continue;
      index[k] = m;
      h[m++] = Entry{priority[k], k};
    }
    heap_.setSizeWithinCapacity(m);
    heapify();
  }

 private:
  // Orders the heap's array bottom-up.
  void heapify() {
    const Entry* h = heap_.data();
    const int n = heap_.size();
    for (int i = n / 2 - 1; i >= 0; i--) {
      // A key with no child above it stays (most keys of a solver are at
      // 0): the sift would only compare and stop.
      const int left = 2 * i + 1;
      if (h[left].priority <= h[i].priority && (left + 1 == n || h[left + 1].priority <= h[i].priority)) continue;
      percolateDown(i);
    }
  }
  struct Entry {
    double priority;
    int key;
  };
  void percolateUp(int i) {
    Entry x = heap_[i];
    while (i != 0) {
      int parent = (i - 1) >> 1;
      if (!(x.priority > heap_[parent].priority)) break;
      heap_[i] = heap_[parent];
      indices_[heap_[i].key] = i;
      i = parent;
    }
    heap_[i] = x;
    indices_[x.key] = i;
  }
  void percolateDown(int i) {
    if (heap_.size() > kPrefetchAbove)
      siftDownLarge(i);
    else
      siftDown<false>(i);
  }
  // Out of line, so that the callers' inline code stays that of the small heap.
  [[gnu::noinline]] void siftDownLarge(int i) { siftDown<true>(i); }
  template <bool kPrefetch>
  void siftDown(int i) {
    Entry* h = heap_.data();
    int32_t* index = indices_.raw().data();
    const Entry x = h[i];
    const int n = heap_.size();
    // The larger child (the left one on a tie) is chosen by arithmetic, not
    // by a branch: which child wins is as good as random, and a branch
    // mispredicted at every level was most of a decision's cost.
    int left;
    while ((left = 2 * i + 1) < n - 1) {
      if constexpr (kPrefetch) {
        // The next level's candidates (the four grandchildren, consecutive)
        // load while this level is compared. A prefetch never faults, so its
        // address (an integer: it may lie past the end) is not checked.
        const uintptr_t next = reinterpret_cast<uintptr_t>(h) + (2 * static_cast<uintptr_t>(left) + 1) * sizeof(Entry);
        __builtin_prefetch(reinterpret_cast<const void*>(next));
        __builtin_prefetch(reinterpret_cast<const void*>(next + 3 * sizeof(Entry)));
      }
      int child = left + static_cast<int>(h[left + 1].priority > h[left].priority);
      if (!(h[child].priority > x.priority)) break;
      h[i] = h[child];
      index[h[i].key] = i;
      i = child;
    }
    // A last left child without a right one.
    if (left == n - 1 && h[left].priority > x.priority) {
      h[i] = h[left];
      index[h[i].key] = i;
      i = left;
    }
    h[i] = x;
    index[x.key] = i;
  }

  Vector<Entry> heap_;
  IndexMap<int32_t> indices_;
};

// A vector whose first N elements live inside the object itself, for lists
// that are short and read often: reading such a list costs one cache miss
// (the object) instead of two (the object, then its block). Beyond N the
// elements move to a block from realloc that grows by the rule of Vector.
// The object holds no pointer to itself, so it stays movable by a plain byte
// copy (as elements of a Vector are moved). T must be trivially copyable.
template <class T, int N>
class InlineVector {
 public:
  InlineVector() = default;
  ~InlineVector() { std::free(static_cast<void*>(block_)); }
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;

  int size() const { return size_; }
  int capacity() const { return block_ != nullptr ? capacity_ : N; }
  bool empty() const { return size_ == 0; }
  T* data() { return block_ != nullptr ? block_ : inline_; }
  const T* data() const { return block_ != nullptr ? block_ : inline_; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](int i) { return data()[i]; }
  const T& operator[](int i) const { return data()[i]; }
  T& last() { return data()[size_ - 1]; }

  void reserve(int m) {
    const int c = capacity();
    if (c >= m) return;
    int64_t byNeed = (static_cast<int64_t>(m) - c + 1) & ~int64_t{1};
    int64_t byHalf = ((c / 2) + 2) & ~int64_t{1};
    int64_t next = c + (byNeed > byHalf ? byNeed : byHalf);
    if (next > INT32_MAX) throw OutOfMemoryException();
    void* p = std::realloc(static_cast<void*>(block_), static_cast<size_t>(next) * sizeof(T));
    if (p == nullptr) throw OutOfMemoryException();
    if (block_ == nullptr) std::memcpy(p, static_cast<const void*>(inline_), static_cast<size_t>(size_) * sizeof(T));
    block_ = static_cast<T*>(p);
    capacity_ = static_cast<int32_t>(next);
  }
  void push(const T& x) {
    if (size_ == capacity()) {
      T copy(x);  // x may live inside this list
      reserve(size_ + 1);
      data()[size_++] = copy;
      return;
    }
    data()[size_++] = x;
  }
  void pop() {
    assert(size_ > 0 && "InlineVector::pop on an empty list");
    size_--;
  }
  void shrink(int n) {
    assert(n <= size_ && "InlineVector::shrink beyond the size");
    size_ -= n;
  }
  // Size 0; with release the block goes back and the elements live inside again.
  void clear(bool release = false) {
    size_ = 0;
    if (release) {
      std::free(static_cast<void*>(block_));
      block_ = nullptr;
      capacity_ = 0;
    }
  }

 private:
  T* block_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;  // of the block; N while there is none
  T inline_[N];
};

// One list per key; entries for which Deleted answers true are dropped lazily.
template <class V, class Deleted, class List = Vector<V>>
class OccurrenceLists {
 public:
  explicit OccurrenceLists(const Deleted& deleted) : deleted_(deleted) {}

  void init(int k) {
    occs_.reserve(k);
    occs_[k].clear();
    dirty_.reserve(k, 0);
  }
  bool has(int k) const { return k < occs_.size(); }
  // Room for keys below n without growing (nothing is constructed).
  void reserveKeys(int n) {
    occs_.raw().reserve(n);
    dirty_.raw().reserve(n);
  }
  List& operator[](int k) { return occs_[k]; }
  List& lookup(int k) {
    if (dirty_[k]) clean(k);
    return occs_[k];
  }
  void smudge(int k) {
    if (dirty_[k]) return;
    dirty_[k] = 1;
    dirties_.push(k);
  }
  bool isDirty(int k) const { return dirty_[k] != 0; }
  void clean(int k) {
    List& list = occs_[k];
    int j = 0;
    for (int i = 0; i < list.size(); i++)
      if (!deleted_(list[i])) list[j++] = list[i];
    list.shrink(list.size() - j);
    dirty_[k] = 0;
  }
  void cleanAll() {
    for (int i = 0; i < dirties_.size(); i++)
      if (dirty_[dirties_[i]]) clean(dirties_[i]);
    dirties_.clear();
  }
  void clear(bool release = false) {
    occs_.clear(release);
    dirty_.clear(release);
    dirties_.clear(release);
  }
  int size() const { return occs_.size(); }

 private:
  IndexMap<List> occs_;
  IndexMap<char> dirty_;
  Vector<int> dirties_;
  Deleted deleted_;
};

// First-in first-out queue in a ring buffer; the slot at end_ is always free.
template <class T>
class RingQueue {
 public:
  RingQueue() { buf_.growTo(1); }

  int size() const {
    int n = end_ - first_;
    return n < 0 ? n + buf_.size() : n;
  }
  bool empty() const { return first_ == end_; }
  int bufferSize() const { return buf_.size(); }
  const T& peek() const { return buf_[first_]; }
  void pop() {
    first_++;
    if (first_ == buf_.size()) first_ = 0;
  }
  const T& operator[](int i) const {
    int pos = first_ + i;
    return buf_[pos >= buf_.size() ? pos - buf_.size() : pos];
  }
  void insert(const T& x) {
    buf_[end_] = x;
    if (++end_ == buf_.size()) end_ = 0;
    if (end_ != first_) return;
    // Full: copy into a buffer about half again as large, oldest first.
    Vector<T> bigger;
    bigger.growTo((buf_.size() * 3 + 1) >> 1);
    int n = 0;
    for (int i = first_; i < buf_.size(); i++) bigger[n++] = buf_[i];
    for (int i = 0; i < end_; i++) bigger[n++] = buf_[i];
    first_ = 0;
    end_ = buf_.size();
    bigger.moveTo(buf_);
  }
  void clear(bool release = false) {
    buf_.clear(release);
    buf_.growTo(1);
    first_ = end_ = 0;
  }

 private:
  Vector<T> buf_;
  int32_t first_ = 0;
  int32_t end_ = 0;
};

// In-place, not stable: selection sort up to 15 elements, quicksort above.
template <class T, class Less>
void sortArray(T* array, int n, Less less) {
  if (n <= 15) {
    for (int i = 0; i < n - 1; i++) {
      int best = i;
      for (int j = i + 1; j < n; j++)
        if (less(array[j], array[best])) best = j;
      T tmp = array[i];
      array[i] = array[best];
      array[best] = tmp;
    }
    return;
  }
  T pivot = array[n / 2];
  int i = -1;
  int j = n;
  for (;;) {
    do i++;
    while (less(array[i], pivot));
    do j--;
    while (less(pivot, array[j]));
    if (i >= j) break;
    T tmp = array[i];
    array[i] = array[j];
    array[j] = tmp;
  }
  sortArray(array, i, less);
  sortArray(array + i, n - i, less);
}

template <class T>
void sortArray(Vector<T>& v) {
  sortArray(v.data(), v.size(), [](const T& a, const T& b) { return a < b; });
}

template <class T, class Less>
void sortArray(Vector<T>& v, Less less) {
  sortArray(v.data(), v.size(), less);
}

}  // namespace Lumisat
