// Copy-on-write ordered sets over node sequences.
//
// A change to a frozen set gives up the caller's reference (the counter drops,
// and the record is freed when that was the last one) and works on a new
// unfrozen record holding a copy of the elements. Membership is one lookup in
// the sequence's occurrence table, so containment and union cost one test per
// element of the second set and difference one per element of the first.
#include "checker/core/set/set.h"

#include <cassert>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/setInt.h"

namespace {

// Builds, compares and combines sets of nodes, with a null pointer, a record without a sequence
// and an empty sequence all counting as empty. Functions that change a set take over the caller's
// reference and return the set to use from then on, which may be the same record, another one or
// null. The second operand of a union, difference or intersection is only read and stays with its
// owner. Set_copy gives a further reference, Set_freeze makes a record shareable, and each
// reference ends in one Set_release. Members are tested before they are appended, so a sequence
// holds no duplicates.
bool has_elements(const Set *s) {
  return s != nullptr && s->elements != nullptr && !NodeSeq_is_empty(s->elements);
}

// The record takes over the sequence, which Set_release later destroys. A null counter marks it as
// unfrozen, with a single owner.
Set *new_record(NodeSeq *elements) { return new Set{elements, nullptr}; }

// The record a change may write: `s` itself when unfrozen, else a new
// unfrozen copy. `*old` receives the frozen record, whose reference the
// caller gives up with Set_release once the change no longer reads it.
Set *writable(Set *s, Set **old) {
  *old = nullptr;
  // Unfrozen means nobody else holds the record, so it can be changed in place. The sequence is
  // created late, so callers can rely on it being there.
  if (s->counter == nullptr) {
    if (s->elements == nullptr)
      s->elements = NodeSeq_create();
    return s;
  }
  *old = s;
  return new_record(s->elements != nullptr ? NodeSeq_copy(s->elements) : NodeSeq_create());
}

// Flattens nested unions, left side first. A null expression adds nothing.
void add_leaves(Set **result, NodeMgr *nodemgr, Node *expr) {
  if (expr == nullptr)
    return;
  if (node_get_type(expr) == UNION) {
    add_leaves(result, nodemgr, node_get_left(expr));
    add_leaves(result, nodemgr, node_get_right(expr));
    return;
  }
  Node *low = node_get_left(expr);
  Node *high = node_get_right(expr);
  if (node_get_type(expr) == TWODOTS && low != nullptr && high != nullptr &&
      node_get_type(low) == NUMBER && node_get_type(high) == NUMBER) {
    // A range with two number bounds is expanded: 2..4 adds 2, 3 and 4, and 5..3 adds nothing. A
    // range with another kind of bound is added below as a single element.
    for (long i = node_get_int(low); i <= node_get_int(high); ++i) {
      *result =
          Set_add_member(*result, NodeMgr_find_node(nodemgr, NUMBER, node_from_int(i), nullptr));
    }
    return;
  }
  *result = Set_add_member(*result, expr);
}

} // namespace

// ---------------------------------------------------------------------------
// Queries

Set_t Set_make_empty() { return nullptr; }

bool Set_is_empty(const Set *self) { return !has_elements(self); }

int Set_get_size(const Set *self) {
  return has_elements(self) ? NodeSeq_get_length(self->elements) : 0;
}

bool Set_is_singleton(const Set *self) { return Set_get_size(self) == 1; }

bool Set_is_member(const Set *self, Set_Element_t element) {
  return has_elements(self) && NodeSeq_belongs_to(self->elements, element);
}

bool Set_contains(const Set *a, const Set *b) {
  if (Set_is_empty(b) || a == b)
    return true;
  // Without duplicates, a smaller set cannot contain a larger one. Passing this test also means
  // that a is not empty, so its sequence can be read below.
  if (Set_get_size(a) < Set_get_size(b))
    return false;
  for (NodeSeqIter it = NodeSeq_get_first_iter(b->elements); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (!NodeSeq_belongs_to(a->elements, NodeSeq_get_elem_at(b->elements, it)))
      return false;
  }
  return true;
}

bool Set_equals(const Set *a, const Set *b) {
  if (a == b)
    return true;
  // Equal sizes plus containment one way are enough, because neither side holds duplicates. The
  // order of the elements does not matter.
  return Set_get_size(a) == Set_get_size(b) && Set_contains(a, b);
}

bool Set_intersects(const Set *a, const Set *b) {
  if (Set_is_empty(a) || Set_is_empty(b))
    return false;
  if (a == b)
    return true;
  for (NodeSeqIter it = NodeSeq_get_first_iter(a->elements); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (NodeSeq_belongs_to(b->elements, NodeSeq_get_elem_at(a->elements, it)))
      return true;
  }
  return false;
}

bool Set_is_frozen(const Set *self) { return self != nullptr && self->counter != nullptr; }

Set_Iterator_t Set_first_iter(const Set *self) {
  // An empty set, null included, yields the end iterator, so loops over a set need no null test.
  return has_elements(self) ? NodeSeq_get_first_iter(self->elements) : NodeSeq_end_iter();
}

bool Set_is_end_iter(Set_Iterator_t iter) { return NodeSeqIter_is_end(iter); }

Set_Iterator_t Set_next_iter(Set_Iterator_t iter) { return NodeSeqIter_get_next(iter); }

Set_Element_t Set_get_member(const Set *self, Set_Iterator_t iter) {
  assert(self != nullptr && "Set_get_member: empty set");
  return NodeSeq_get_elem_at(self->elements, iter);
}

// The sequence still belongs to the set and must not be destroyed by the caller; it lives no
// longer than the record.
NodeSeq *Set_to_list(Set *self) {
  if (self == nullptr)
    return set_empty_list();
  if (self->elements == nullptr)
    self->elements = NodeSeq_create();
  return self->elements;
}

Node *Set_to_node_list(const Set *self, NodeMgr *nodemgr) {
  Node *list = nullptr;
  for (Set_Iterator_t it = Set_first_iter(self); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    // Each cons puts the element in front, so the list comes out reversed: a, b, c becomes (c b
    // a).
    list = NodeMgr_cons(nodemgr, Set_get_member(self, it), list);
  }
  return list;
}

Node *Set_to_union_node(const Set *self, NodeMgr *nodemgr) {
  Node *result = nullptr;
  for (Set_Iterator_t it = Set_first_iter(self); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *element = Set_get_member(self, it);
    // The union nests to the right with the last element outermost: a, b, c becomes c union (b
    // union a). A single element is returned bare, and an empty set gives null.
    result = result == nullptr ? element : NodeMgr_find_node(nodemgr, UNION, element, result);
  }
  return result;
}

void Set_print(MasterPrinter *printer, FILE *file, const Set *self, Set_print_fn fn, void *arg) {
  fprintf(file, "{");
  bool first = true;
  for (Set_Iterator_t it = Set_first_iter(self); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    if (!first)
      fprintf(file, ", ");
    first = false;
    Set_Element_t element = Set_get_member(self, it);
    if (fn != nullptr) {
      fn(file, element, arg);
    } else {
      MasterPrinter_node_to_file(printer, file, element);
    }
  }
  fprintf(file, "}");
}

// ---------------------------------------------------------------------------
// Construction and change

Set_t Set_make_singleton(Set_Element_t element) {
  return new_record(NodeSeq_create_from_element(element));
}

Set_t Set_make_from_list(Node *list) {
  Set_t result = nullptr;
  for (Node *l = list; l != nullptr; l = cdr(l))
    result = Set_add_member(result, car(l));
  return result;
}

Set_t Set_make_from_union(NodeMgr *nodemgr, Node *expr) {
  Set_t result = nullptr;
  add_leaves(&result, nodemgr, expr);
  return result;
}

// Copies from the iterator to the end into a new unfrozen set and leaves self as it was. An
// iterator already at the end gives null.
Set_t Set_copy_from_iter(const Set *self, Set_Iterator_t iter) {
  Set_t result = nullptr;
  for (Set_Iterator_t it = iter; !Set_is_end_iter(it); it = Set_next_iter(it)) {
    result = Set_add_member(result, Set_get_member(self, it));
  }
  return result;
}

Set_t Set_copy(Set_t self) {
  if (Set_is_empty(self))
    return nullptr;
  // A frozen record can be shared, as changes to it work on a copy, so counting one more reference
  // is enough. An unfrozen one is written in place and needs its own copy of the elements.
  if (self->counter != nullptr) {
    ++*self->counter;
    return self;
  }
  return new_record(NodeSeq_copy(self->elements));
}

Set_t Set_freeze(Set_t self) {
  // The count starts at 1 for the reference the caller already holds. Freezing again changes
  // nothing and adds no reference.
  if (self != nullptr && self->counter == nullptr)
    self->counter = new int(1);
  return self;
}

void Set_release(Set_t self) {
  if (self == nullptr)
    return;
  // With a count of 3 this leaves 2 and keeps the record. At 1, or for an unfrozen record, the
  // sequence, the counter and the record are freed.
  if (self->counter != nullptr && *self->counter > 1) {
    --*self->counter;
    return;
  }
  if (self->elements != nullptr)
    NodeSeq_destroy(self->elements);
  delete self->counter;
  delete self;
}

void Set_release_nested(Set_t self) {
  if (self == nullptr)
    return;
  // The elements are released with the last reference to the set: a shared
  // frozen set still needs them.
  const bool last_reference = self->counter == nullptr || *self->counter <= 1;
  if (last_reference) {
    // The members are themselves sets stored as node pointers. They must be released before the
    // set, whose release destroys the sequence being walked.
    for (Set_Iterator_t it = Set_first_iter(self); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Set_release(reinterpret_cast<Set *>(Set_get_member(self, it)));
    }
  }
  Set_release(self);
}

// The caller must go on with the returned pointer, since a frozen set is replaced by a new record.
// An element already present returns self, still frozen if it was.
Set_t Set_add_member(Set_t self, Set_Element_t element) {
  if (self == nullptr)
    return Set_make_singleton(element);
  if (Set_is_member(self, element))
    return self;
  Set *old = nullptr;
  Set *result = writable(self, &old);
  NodeSeq_append(result->elements, element);
  // Does nothing when the set was changed in place, because old is then null.
  Set_release(old);
  return result;
}

Set_t Set_add_from_seq(Set_t self, const NodeSeq *sequence) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(sequence); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    self = Set_add_member(self, NodeSeq_get_elem_at(sequence, it));
  }
  return self;
}

Set_t Set_union(Set_t a, const Set *b) {
  if (Set_is_empty(a)) {
    // The result may share b's record when b is frozen, which raises its count; that is why the
    // const is cast away.
    Set_t result = Set_copy(const_cast<Set *>(b));
    Set_release(a);
    return result;
  }
  // Checking containment first avoids copying a frozen set when nothing would be added. It also
  // deals with a and b being the same record.
  if (Set_is_empty(b) || Set_contains(a, b))
    return a;
  Set *old = nullptr;
  Set *result = writable(a, &old);
  for (NodeSeqIter it = NodeSeq_get_first_iter(b->elements); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node *element = NodeSeq_get_elem_at(b->elements, it);
    // Elements of b go after those of a, in their own order: 1, 2 with 2, 3 gives 1, 2, 3.
    if (!NodeSeq_belongs_to(result->elements, element))
      NodeSeq_append(result->elements, element);
  }
  Set_release(old);
  return result;
}

Set_t Set_difference(Set_t a, const Set *b) {
  if (Set_is_empty(a) || Set_is_empty(b))
    return a;
  // Handled apart so that a sequence is never asked to remove its own elements while it is being
  // read.
  if (a == b) {
    Set_release(a);
    return nullptr;
  }
  Set *old = nullptr;
  Set *result = writable(a, &old);
  NodeSeq_remove_elems_of(result->elements, b->elements, nullptr, nullptr);
  Set_release(old);
  // A result left without elements is turned into null, and its record is freed.
  if (NodeSeq_is_empty(result->elements)) {
    Set_release(result);
    return nullptr;
  }
  return result;
}

Set_t Set_intersection(Set_t a, const Set *b) {
  if (Set_is_empty(a) || Set_is_empty(b)) {
    Set_release(a);
    return nullptr;
  }
  // Computes a minus (a minus b): for a = 1, 2, 3 and b = 2, 4 the inner difference is 1, 3 and
  // the result is 2. The copy is needed because Set_difference uses up the reference it gets, and
  // a is needed once more.
  Set_t only_in_a = Set_difference(Set_copy(a), b);
  Set_t result = Set_difference(a, only_in_a);
  Set_release(only_in_a);
  return result;
}

Set_t Set_remove_member(Set_t self, Set_Element_t element) {
  if (!Set_is_member(self, element))
    return self;
  // The temporary set is only read by the difference, so it is released here. Removing the last
  // member gives null.
  Set_t single = Set_make_singleton(element);
  Set_t result = Set_difference(self, single);
  Set_release(single);
  return result;
}
