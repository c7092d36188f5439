// HugePageAllocator: a standard allocator for big arrays read at random
// (tables keyed by node address). An array of 2 MiB or more comes from the
// decision-diagram package's huge-page allocation (aligned to 2 MiB, sized to
// whole 2 MiB pages and offered to the system as huge pages before it is
// first touched, so that filling it takes a page fault per 2 MiB instead of
// one per 4 KiB and its look-ups miss the TLB less); smaller arrays come from
// operator new. Exhaustion ends the process through the out-of-memory report,
// as operator new does.
#pragma once

#include <cstddef>
#include <new>

#include "checker/core/utils/utils.h"
#include "dd/HugeAlloc.h"

inline constexpr std::size_t kHugePageBytes = dd::detail::kHugePage;

template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes));
    try {
      return static_cast<T*>(dd::detail::huge_alloc(bytes));
    } catch (const std::bad_alloc&) {
      utils_oom_handler(bytes);
    }
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kHugePageBytes)
      ::operator delete(p);
    else
      dd::detail::huge_free(p);
  }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};
