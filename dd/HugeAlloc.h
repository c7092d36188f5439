// Allocation of the package's big arrays (node chunks, unique-table buckets,
// the computed table).  Their accesses are random, so each one would cost a
// TLB miss on small pages; blocks of 2 MB and more are aligned to 2 MB and
// offered to the kernel as huge pages where it supports that.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace dd::detail {

inline constexpr size_t kHugePage = size_t(2) << 20;

inline void* huge_alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  size_t align = bytes >= kHugePage ? kHugePage : 64;
  size_t size = (bytes + align - 1) / align * align;
  void* p = std::aligned_alloc(align, size);
  if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (align == kHugePage) madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

inline void huge_free(void* p) { std::free(p); }

// A standard allocator over huge_alloc, for vectors of trivial types.
template <class T>
struct HugeAllocator {
  using value_type = T;
  HugeAllocator() = default;
  template <class U>
  HugeAllocator(const HugeAllocator<U>&) {}
  // Small arrays of plainly aligned elements (a fresh variable's 256
  // buckets) come from malloc: an aligned allocation costs twice as much,
  // once per DD variable.
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (alignof(T) <= alignof(std::max_align_t) && bytes < kHugePage) {
      void* p = std::malloc(bytes == 0 ? 1 : bytes);
      if (!p) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(huge_alloc(bytes));
  }
  void deallocate(T* p, size_t) { huge_free(p); }
  template <class U>
  bool operator==(const HugeAllocator<U>&) const { return true; }
};

}  // namespace dd::detail
