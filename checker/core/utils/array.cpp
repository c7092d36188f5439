// array_t: out-of-line operations of the growable array (creation, copies,
// joins, sorting, de-duplication, growth) and the misuse stop.
#include "checker/core/utils/array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/utils/error_stops.h"

namespace {
const char* const kSource = "core/utils/array";

// Between insertions index rests at -obj_size; array_insert_typed sets it to the target position
// and puts it back when it finishes, even after a failed growth.
bool is_busy(const array_t* array) { return array->index != -array->obj_size; }

// Both factors are widened before the multiplication, so the byte count is not limited to the
// range of int. The result also serves as an offset into space, which is a char pointer.
std::size_t bytes(const array_t* array, int elements) {
  return static_cast<std::size_t>(elements) * static_cast<std::size_t>(array->obj_size);
}

array_t* make_array(int obj_size, int capacity) {
  auto* array = static_cast<array_t*>(std::malloc(sizeof(array_t)));
  if (array == nullptr) return nullptr;
  // A zero or negative request also ends up as 3, so array_resize always starts from a positive
  // capacity that doubling can enlarge.
  if (capacity < 3) capacity = 3;
  array->space = static_cast<char*>(
      std::calloc(static_cast<std::size_t>(capacity), static_cast<std::size_t>(obj_size)));
  if (array->space == nullptr) {
    std::free(array);
    return nullptr;
  }
  array->num = 0;
  array->n_size = capacity;
  array->obj_size = obj_size;
  // The resting value encodes the element size, so the single test in array_insert_typed catches
  // both a nested insertion and a datum of the wrong size.
  array->index = -obj_size;
  array->e_index = 0;
  array->last_resize_res = 0;
  return array;
}
}  // namespace

array_t* array_create(int obj_size, int initial_capacity) {
  return make_array(obj_size, initial_capacity);
}

// Only the block and the header are released; whatever pointer elements refer to stays with the
// caller.
void array_free(array_t* array) {
  if (array == nullptr) return;
  if (is_busy(array)) array_abort(array, 4);
  std::free(array->space);
  std::free(array);
}

// The copy is bytewise, so pointer elements end up shared by both arrays.
array_t* array_copy(const array_t* array) {
  array_t* copy = make_array(array->obj_size, array->num);
  if (copy == nullptr) return nullptr;
  // The capacity of a copy is the source's count (make_array raised it to 3
  // at least so the block is never empty).
  std::memcpy(copy->space, array->space, bytes(array, array->num));
  copy->num = array->num;
  return copy;
}

array_t* array_dup(const array_t* array) { return array_copy(array); }

array_t* array_join(const array_t* first, const array_t* second) {
  if (first->obj_size != second->obj_size) array_abort(first, 3);
  array_t* joined = make_array(first->obj_size, first->num + second->num);
  if (joined == nullptr) return nullptr;
  std::memcpy(joined->space, first->space, bytes(first, first->num));
  std::memcpy(joined->space + bytes(first, first->num), second->space, bytes(second, second->num));
  joined->num = first->num + second->num;
  return joined;
}

int array_append(array_t* first, const array_t* second) {
  if (is_busy(first)) array_abort(first, 4);
  if (first->obj_size != second->obj_size) array_abort(first, 2);
  const int total = first->num + second->num;
  // Growth comes before any change to the count, so on failure first keeps its elements and count.
  if (total > first->n_size && array_resize(first, total) == ARRAY_OUT_OF_MEM) {
    return ARRAY_OUT_OF_MEM;
  }
  // second->space is read after the growth and num is updated last, so appending an array to
  // itself also works.
  std::memcpy(first->space + bytes(first, first->num), second->space, bytes(second, second->num));
  first->num = total;
  return ARRAY_OK;
}

void* array_copy_elements(const array_t* array) {
  // An empty array still asks for one byte, because malloc(0) may return null and the caller would
  // take that for exhaustion.
  void* copy = std::malloc(bytes(array, array->num) == 0 ? 1 : bytes(array, array->num));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, array->space, bytes(array, array->num));
  return copy;
}

// qsort promises no order among equal elements. Sorting first brings equal elements together,
// which the two duplicate removers need, as they look only at neighbours.
void array_sort(array_t* array, int (*compare)(const void*, const void*)) {
  std::qsort(array->space, static_cast<std::size_t>(array->num),
             static_cast<std::size_t>(array->obj_size), compare);
}

void array_unique_adjacent(array_t* array, int (*compare)(const void*, const void*),
                           void (*free_fn)(void*)) {
  if (array->num < 2) return;
  int kept = 0;
  for (int i = 0; i < array->num; ++i) {
    char* current = array->space + bytes(array, i);
    // Comparing with the successor makes the last of a run survive: 1,1,2 drops index 0, then
    // moves index 1 to slot 0 and index 2 to slot 1. Since kept never passes i, elements not yet
    // examined are still intact.
    const bool has_equal_successor =
        i + 1 < array->num && compare(current, current + array->obj_size) == 0;
    if (has_equal_successor) {
      if (free_fn != nullptr) free_fn(current);
      continue;
    }
    if (kept != i) std::memmove(array->space + bytes(array, kept), current, bytes(array, 1));
    ++kept;
  }
  // Keep the invariant: bytes past the count are zero.
  std::memset(array->space + bytes(array, kept), 0, bytes(array, array->num - kept));
  array->num = kept;
}

void array_uniq(array_t* array, int (*compare)(const void*, const void*), void (*free_fn)(void*)) {
  if (array->num < 2) return;
  int kept = 1;  // the survivor of the current run is at kept - 1
  for (int i = 1; i < array->num; ++i) {
    char* current = array->space + bytes(array, i);
    // The comparison is with the survivor, not the previous slot, whose element may already have
    // been handed to free_fn.
    if (compare(array->space + bytes(array, kept - 1), current) == 0) {
      if (free_fn != nullptr) free_fn(current);
      continue;
    }
    if (kept != i) std::memmove(array->space + bytes(array, kept), current, bytes(array, 1));
    ++kept;
  }
  // Clearing the tail matters because a later insertion past the end raises the count over the
  // gap, and the skipped elements must read as zero.
  std::memset(array->space + bytes(array, kept), 0, bytes(array, array->num - kept));
  array->num = kept;
}

int array_resize(array_t* array, int new_capacity) {
  const int old_capacity = array->n_size;
  // The block never shrinks: from capacity 3, a request for 4 gives 6 and a request for 10 gives
  // 10.
  const int capacity = new_capacity > 2 * old_capacity ? new_capacity : 2 * old_capacity;
  auto* space = static_cast<char*>(std::realloc(array->space, bytes(array, capacity)));
  // A failed realloc leaves the old block valid, and space and n_size still describe it. After a
  // success, element addresses taken earlier may dangle.
  if (space == nullptr) return ARRAY_OUT_OF_MEM;
  std::memset(space + bytes(array, old_capacity), 0, bytes(array, capacity - old_capacity));
  array->space = space;
  array->n_size = capacity;
  return ARRAY_OK;
}

void array_abort(const array_t* array, int code) {
  switch (code) {
  case 0: std::printf("array_t: insert of %d\n", array->index); break;
  case 1: std::printf("array_t: fetch index %d not in [0,%d]\n", array->e_index, array->num - 1); break;
  case 2: std::printf("array_t: append undefined for arrays of different sizes\n"); break;
  case 3: std::printf("array_t: join not defined for arrays of different sizes\n"); break;
  case 4:
    // A non-negative index means an insertion had begun. Otherwise index is still at rest and the
    // datum's size differed: an array of 4-byte elements rests at -4, while an 8-byte datum
    // expects -8.
    if (array->index >= 0) {
      std::printf("array_t: nested insert, append, or free operations\n");
    } else {
      std::printf("array_t: object size mismatch\n");
    }
    break;
  default: std::printf("array_t: unknown error"); break;
  }
  // Control must not come back from here: array_fetch_ref, for one, would go on to use the
  // rejected index.
  Utils_stop_invalid_code(kSource, __LINE__, "array_abort");
}
