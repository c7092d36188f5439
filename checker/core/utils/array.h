// array_t: the growable array of fixed-size elements of the three layers.
//
// Access is bound-checked: fetching outside [0, count) or inserting with a
// value of the wrong size is misuse that prints a message on the standard
// output and ends the process with status 4 (array_abort). Insertion past the
// end grows the block to max(index + 1, 2 x capacity), zero-filled, so
// appending n elements costs O(n) copies.
//
//   array_t* a = array_alloc(int, 0);
//   array_insert_last(int, a, 7);
//   int x = array_fetch(int, a, 0);
//   array_free(a);
#pragma once

#include <cstring>

struct array_t {
  char* space;          // the elements, contiguous
  int num;              // elements in use
  int n_size;           // capacity in elements, >= num
  int obj_size;         // bytes per element
  int index;            // insertion in progress; -obj_size when none
  int e_index;          // index of the last fetch (for the error message)
  int last_resize_res;  // result of the last growth done by an insert
};

inline constexpr int ARRAY_OK = 1;
inline constexpr int ARRAY_OUT_OF_MEM = -10000;

// A new empty array with capacity max(initial, 3); null when out of memory.
array_t* array_create(int obj_size, int initial_capacity);
// Ignores null; misuse (code 4) while an insertion is in progress.
void array_free(array_t* array);
// Same elements; capacity = the source's count.
array_t* array_copy(const array_t* array);
// The same (another name for array_copy).
array_t* array_dup(const array_t* array);
// A new array with the elements of first then second.
array_t* array_join(const array_t* first, const array_t* second);
// Appends second's elements to first; ARRAY_OK or ARRAY_OUT_OF_MEM.
int array_append(array_t* first, const array_t* second);
// A malloc'd plain copy of the elements (count x size bytes), owned by the
// caller (free()).
void* array_copy_elements(const array_t* array);
// Sorts with qsort; compare gets the addresses of two elements.
void array_sort(array_t* array, int (*compare)(const void*, const void*));
// Removes adjacent duplicates: of each run of equal neighbours the last one
// remains; free_fn (when given) receives the address of each dropped element.
void array_unique_adjacent(array_t* array, int (*compare)(const void*, const void*),
                           void (*free_fn)(void*));
// Removes every element that compares equal to the one before it (of each
// run of equal neighbours the first remains); free_fn (when given) receives
// the address of each removed element.
void array_uniq(array_t* array, int (*compare)(const void*, const void*), void (*free_fn)(void*));
// Grows the block to max(new_capacity, 2 x capacity); ARRAY_OK or
// ARRAY_OUT_OF_MEM (capacity unchanged).
int array_resize(array_t* array, int new_capacity);
// Prints the misuse message of code and ends the process with status 4.
[[noreturn]] void array_abort(const array_t* array, int code);

inline int array_n(const array_t* array) { return array->num; }

template <class T> inline T& array_fetch_ref(array_t* array, int i) {
  array->e_index = i;
  if (i < 0 || i >= array->num) array_abort(array, 1);
  return *reinterpret_cast<T*>(array->space + static_cast<long>(i) * array->obj_size);
}

template <class T> inline void array_insert_typed(array_t* array, int i, const T& datum) {
  if (array->index != -static_cast<int>(sizeof(T))) array_abort(array, 4);
  array->index = i;
  if (i < 0) array_abort(array, 0);
  if (i >= array->n_size) {
    array->last_resize_res = array_resize(array, i + 1);
    if (array->last_resize_res == ARRAY_OUT_OF_MEM) {
      array->index = -array->obj_size;
      return;
    }
  }
  std::memcpy(array->space + static_cast<long>(i) * array->obj_size, &datum, sizeof(T));
  if (i >= array->num) array->num = i + 1;
  array->index = -array->obj_size;
}

#define array_alloc(type, initial) array_create(static_cast<int>(sizeof(type)), (initial))
#define array_fetch(type, array, i) (array_fetch_ref<type>((array), (i)))
#define array_fetch_p(type, array, i) (&array_fetch_ref<type>((array), (i)))
#define array_insert(type, array, i, datum) array_insert_typed<type>((array), (i), (datum))
#define array_insert_last(type, array, datum)                                                     \
  array_insert_typed<type>((array), (array)->num, (datum))
#define array_fetch_last(type, array) (array_fetch_ref<type>((array), (array)->num - 1))
// for (i ...) over the elements; datum receives each element in turn.
#define arrayForEachItem(type, array, i, datum)                                                   \
  for ((i) = 0; ((i) < array_n(array)) && (((datum) = array_fetch(type, (array), (i))), 1);     \
       (i)++)
