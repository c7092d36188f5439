// The solver's growable array. Memory comes from realloc, so elements (nested
// vectors included) move bitwise when the block moves; element types must be
// relocatable by a plain byte copy. Capacity grows by about half again:
// 0, 2, 4, 8, 14, 22, 34, ...; it shrinks only through clear(true) and moveTo.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "satsolver/SolverTypes.h"

namespace Lumisat {

template <class T>
class Vector {
 public:
  Vector() = default;
  explicit Vector(int n) { growTo(n); }
  Vector(int n, const T& pad) { growTo(n, pad); }
  ~Vector() { clear(true); }
  Vector(const Vector&) = delete;
  Vector& operator=(const Vector&) = delete;
  Vector(Vector&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Vector& operator=(Vector&& other) noexcept {
    if (this != &other) other.moveTo(*this);
    return *this;
  }

  int size() const { return size_; }
  int capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }
  T& last() { return data_[size_ - 1]; }
  const T& last() const { return data_[size_ - 1]; }

  void reserve(int m) {
    if (capacity_ >= m) return;
    int64_t c = capacity_;
    int64_t byNeed = (static_cast<int64_t>(m) - c + 1) & ~int64_t{1};
    int64_t byHalf = ((c / 2) + 2) & ~int64_t{1};
    int64_t next = c + (byNeed > byHalf ? byNeed : byHalf);
    if (next > INT32_MAX) throw OutOfMemoryException();
    void* p = std::realloc(static_cast<void*>(data_), static_cast<size_t>(next) * sizeof(T));
    if (p == nullptr) throw OutOfMemoryException();
    data_ = static_cast<T*>(p);
    capacity_ = static_cast<int>(next);
  }

  void push(const T& x) {
    if (size_ == capacity_) {
      T copy(x);  // x may live inside this vector
      reserve(size_ + 1);
      new (&data_[size_++]) T(std::move(copy));
      return;
    }
    new (&data_[size_++]) T(x);
  }
  // Appends without a capacity check; the caller reserved room.
  void pushUnchecked(const T& x) { new (&data_[size_++]) T(x); }
  // The size becomes n, within the capacity: the caller wrote the elements
  // up to n through data() (plain values only, nothing is constructed).
  void setSizeWithinCapacity(int n) {
    static_assert(std::is_trivially_copyable_v<T>, "Vector::setSizeWithinCapacity skips construction");
    assert(n >= 0 && n <= capacity_ && "Vector::setSizeWithinCapacity beyond the capacity");
    size_ = n;
  }

  void pop() {
    assert(size_ > 0 && "Vector::pop on an empty vector");
    data_[--size_].~T();
  }
  void shrink(int n) {
    assert(n <= size_ && "Vector::shrink beyond the size");
    for (int i = 0; i < n; i++) data_[--size_].~T();
  }
  void growTo(int n) {
    if (n <= size_) return;
    reserve(n);
    for (int i = size_; i < n; i++) new (&data_[i]) T();
    size_ = n;
  }
  void growTo(int n, const T& pad) {
    if (n <= size_) return;
    T copy(pad);
    reserve(n);
    for (int i = size_; i < n; i++) new (&data_[i]) T(copy);
    size_ = n;
  }
  // Becomes a copy of the n elements at src (a plain byte copy).
  void assign(const T* src, int n) {
    static_assert(std::is_trivially_copyable_v<T>, "Vector::assign copies bytes");
    clear();
    reserve(n);
    if (n > 0) std::memcpy(static_cast<void*>(data_), src, static_cast<size_t>(n) * sizeof(T));
    size_ = n;
  }
  void clear(bool release = false) {
    for (int i = 0; i < size_; i++) data_[i].~T();
    size_ = 0;
    if (release) {
      std::free(static_cast<void*>(data_));
      data_ = nullptr;
      capacity_ = 0;
    }
  }
  // Exchanges the contents and buffers of the two (nothing is copied or freed).
  void swapWith(Vector& other) {
    T* const d = data_;
    const int size = size_;
    const int capacity = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = d;
    other.size_ = size;
    other.capacity_ = capacity;
  }
  void moveTo(Vector& other) {
    other.clear(true);
    other.data_ = data_;
    other.size_ = size_;
    other.capacity_ = capacity_;
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  T* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace Lumisat
