// Node sequences: a doubly linked list with per-element occurrence counts.
//
// Cells come from a process-wide pool: blocks of 1024 cells carved into a
// free list, released all at once when the last live sequence goes away.
#include "checker/core/utils/NodeSeq.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "checker/core/node/Node.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

// Holds each sequence as linked cells with a count per element, and the two must change together.
// Additions take a cell from the pool and pass through link_after, which raises the length and the
// count; removals pass through NodeSeq_remove_elem_at, which undoes both and hands the cell back.
// Copying, filtering, concatenation and sorting are built on these two paths, while reversal only
// swaps links. The pool is shared by all sequences and changed without a lock, so calls must not
// overlap across threads.
struct NodeSeqCell {
  NodeSeqCell* prev;
  NodeSeqCell* next;
  Node* elem;
};

namespace {

// The occurrence count of each element: up to kInline elements in the
// sequence's own record (most sequences are a handful of variables), beyond
// that an open-addressed table of one block.  Elements are never taken out
// (a count may drop to zero), so probing needs no tombstones.  A map with a
// node per element made freeing the dependency sets of a large model a
// fifth of a small check's time.
class Occurrences {
 public:
  Occurrences() = default;
  // The destructor frees table_, so a member-wise copy would free the same block twice.
  Occurrences(const Occurrences&) = delete;
  Occurrences& operator=(const Occurrences&) = delete;
  ~Occurrences() { std::free(table_); }

  // The count of elem, made (at zero) when absent.
  int& at(const Node* elem) {
    if (elem == nullptr) return null_count_;  // null marks a free slot
    if (table_ == nullptr) {
      for (size_t i = 0; i < used_; ++i)
        if (inline_[i].elem == elem) return inline_[i].count;
      // The fifth distinct element finds the inline entries full and moves all of them to a table.
      if (used_ < kInline) {
        inline_[used_] = {elem, 0};
        return inline_[used_++].count;
      }
      spill();
    } else if (2 * (used_ + 1) > slots_) {
      // With 16 slots, 8 elements fit; at the next call 2 * 9 = 18 exceeds 16 and the table
      // doubles to 32. The test runs before the search, so it can grow for an element already
      // there. Growing moves the entries, hence a returned reference holds only until the next
      // call.
      grow(2 * slots_);
    }
    Entry* e = probe(elem);
    if (e->elem == nullptr) {
      e->elem = elem;
      e->count = 0;
      ++used_;
    }
    return e->count;
  }

  // Unlike at, this adds no entry for an absent element, so membership tests leave the table as it
  // is.
  int count(const Node* elem) const {
    if (elem == nullptr) return null_count_;
    if (table_ == nullptr) {
      for (size_t i = 0; i < used_; ++i)
        if (inline_[i].elem == elem) return inline_[i].count;
      return 0;
    }
    const Entry* e = probe(elem);
    return e->elem == nullptr ? 0 : e->count;
  }

 private:
  struct Entry {
    const Node* elem;
    int count;
  };
  static constexpr size_t kInline = 4;

  // Linear probing that ends at elem or at a free slot. It relies on a power-of-two size for the
  // mask and on at least half the slots being free, without which the loop might not end.
  Entry* probe(const Node* elem) const {
    size_t mask = slots_ - 1;
    // Node addresses differ little in their lowest bits because of alignment, so the index is
    // taken from higher bits of the product.
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(elem) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (table_[i].elem != nullptr && table_[i].elem != elem) i = (i + 1) & mask;
    return &table_[i];
  }

  void spill() {
    Entry saved[kInline];
    std::copy(inline_, inline_ + used_, saved);
    const size_t n = used_;
    // The table and its size are set before the loop because probe reads both. From here on a
    // non-null table_ makes at and count ignore the inline entries.
    table_ = allocate(16);
    slots_ = 16;
    used_ = 0;
    for (size_t i = 0; i < n; ++i) {
      Entry* e = probe(saved[i].elem);
      *e = saved[i];
      ++used_;
    }
  }

  void grow(size_t slots) {
    Entry* old = table_;
    const size_t old_slots = slots_;
    table_ = allocate(slots);
    slots_ = slots;
    // Entries whose count fell to zero move along too, so used_ stays right without being touched.
    for (size_t i = 0; i < old_slots; ++i)
      if (old[i].elem != nullptr) *probe(old[i].elem) = old[i];
    std::free(old);
  }

  static Entry* allocate(size_t slots) {
    // Exhaustion ends the process with the out-of-memory report.
    return static_cast<Entry*>(Utils_calloc(slots, sizeof(Entry)));
  }

  Entry inline_[kInline] = {};
  Entry* table_ = nullptr;  // null while the elements fit inline_
  size_t slots_ = 0;        // a power of two, at most half of them used
  size_t used_ = 0;         // distinct elements
  int null_count_ = 0;      // of the null element
};

}  // namespace

// first and last are both null exactly when the sequence is empty. length counts cells, repeats
// included, and equals the sum of all occurrence counts.
class NodeSeq {
public:
  NodeSeqCell* first = nullptr;
  NodeSeqCell* last = nullptr;
  int length = 0;
  Occurrences occurrences;
};

namespace {

constexpr int kCellsPerBlock = 1024;

// Free cells are chained through their next field. live_sequences decides when the blocks may be
// freed, since a block can hold cells of several sequences.
struct CellPool {
  std::vector<NodeSeqCell*> blocks;
  NodeSeqCell* free_list = nullptr;
  int live_sequences = 0;
};

CellPool& pool() {
  static CellPool instance;
  return instance;
}

NodeSeqCell* take_cell(Node* elem) {
  CellPool& p = pool();
  if (p.free_list == nullptr) {
    auto* block = static_cast<NodeSeqCell*>(Utils_malloc(sizeof(NodeSeqCell) * kCellsPerBlock));
    p.blocks.push_back(block);
    // Chains cell 0 to 1, 1 to 2 and so on up to 1023, whose next becomes null so that the
    // following request after the last cell allocates a new block.
    for (int i = 0; i + 1 < kCellsPerBlock; ++i) block[i].next = &block[i + 1];
    block[kCellsPerBlock - 1].next = nullptr;
    p.free_list = block;
  }
  NodeSeqCell* cell = p.free_list;
  p.free_list = cell->next;
  cell->prev = nullptr;
  cell->next = nullptr;
  cell->elem = elem;
  return cell;
}

// The cell goes to the front of the free list and is the next one handed out, so an iterator to it
// must not be used afterwards.
void give_cell(NodeSeqCell* cell) {
  CellPool& p = pool();
  cell->next = p.free_list;
  p.free_list = cell;
}

NodeSeq* new_seq() {
  ++pool().live_sequences;
  return new NodeSeq();
}

// A null where means the front. In an empty sequence the new cell's next is then null, and the
// cell becomes both first and last.
void link_after(NodeSeq* seq, NodeSeqCell* where, NodeSeqCell* cell) {
  cell->prev = where;
  // Read before where->next or first is overwritten below, or the rest of the list would be lost.
  cell->next = where != nullptr ? where->next : seq->first;
  if (cell->next != nullptr) cell->next->prev = cell; else seq->last = cell;
  if (where != nullptr) where->next = cell; else seq->first = cell;
  ++seq->length;
  ++seq->occurrences.at(cell->elem);
}

void check_seq(const void* seq, const char* function) {
  if (seq == nullptr) Utils_stop_invalid_code("core/utils/NodeSeq", __LINE__, function);
}

} // namespace

NodeSeq* NodeSeq_create() { return new_seq(); }

NodeSeq* NodeSeq_create_from_list(Node* list) {
  NodeSeq* seq = new_seq();
  // Appending at the tail keeps the order of the list; a null head is stored as an element like
  // any other.
  for (; list != nullptr; list = cdr(list)) NodeSeq_append(seq, car(list));
  return seq;
}

NodeSeq* NodeSeq_create_from_element(Node* elem) {
  NodeSeq* seq = new_seq();
  NodeSeq_append(seq, elem);
  return seq;
}

NodeSeq* NodeSeq_copy(const NodeSeq* seq) {
  check_seq(seq, "NodeSeq_copy");
  NodeSeq* out = new_seq();
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) NodeSeq_append(out, c->elem);
  return out;
}

NodeSeq* NodeSeq_filter(const NodeSeq* seq, NodeSeqPredicate keep) {
  check_seq(seq, "NodeSeq_filter");
  NodeSeq* out = new_seq();
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) {
    if (keep(c->elem)) NodeSeq_append(out, c->elem);
  }
  return out;
}

NodeSeq* NodeSeq_map(const NodeSeq* seq, NodeSeqMapFun fn) {
  check_seq(seq, "NodeSeq_map");
  NodeSeq* out = new_seq();
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) NodeSeq_append(out, fn(c->elem));
  return out;
}

void NodeSeq_destroy(NodeSeq* seq) {
  check_seq(seq, "NodeSeq_destroy");
  NodeSeqCell* c = seq->first;
  while (c != nullptr) {
    // give_cell overwrites next with the free-list link, so the successor is read first.
    NodeSeqCell* next = c->next;
    give_cell(c);
    c = next;
  }
  delete seq;
  CellPool& p = pool();
  if (--p.live_sequences > 0) return;
  // No sequence is left, so no cell in these blocks is in use. The free list points into them and
  // has to be cleared as well.
  for (NodeSeqCell* block : p.blocks) std::free(block);
  p.blocks.clear();
  p.free_list = nullptr;
  p.live_sequences = 0;
}

int NodeSeq_get_length(const NodeSeq* seq) { return seq->length; }
bool NodeSeq_is_empty(const NodeSeq* seq) { return seq->length == 0; }

int NodeSeq_count_elem(const NodeSeq* seq, const Node* elem) {
  return seq->occurrences.count(elem);
}

bool NodeSeq_belongs_to(const NodeSeq* seq, const Node* elem) {
  return NodeSeq_count_elem(seq, elem) > 0;
}

NodeSeqIter NodeSeq_find(const NodeSeq* seq, NodeSeqFindPredicate pred, Node* elem) {
  // The count answers for an absent element at once; a predicate says nothing about identity, so
  // with one the walk is needed.
  if (pred == nullptr && !NodeSeq_belongs_to(seq, elem)) return nullptr;
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) {
    if (pred == nullptr ? c->elem == elem : pred(c->elem, elem)) return c;
  }
  return nullptr;
}

NodeSeqIter NodeSeq_get_first_iter(const NodeSeq* seq) { return seq->first; }
NodeSeqIter NodeSeqIter_get_next(NodeSeqIter iter) { return iter->next; }
bool NodeSeqIter_is_end(NodeSeqIter iter) { return iter == nullptr; }
Node* NodeSeq_get_elem_at(const NodeSeq*, NodeSeqIter iter) { return iter->elem; }
NodeSeqIter NodeSeq_end_iter() { return nullptr; }

void NodeSeq_append(NodeSeq* seq, Node* elem) { link_after(seq, seq->last, take_cell(elem)); }
void NodeSeq_prepend(NodeSeq* seq, Node* elem) { link_after(seq, nullptr, take_cell(elem)); }

void NodeSeq_insert_before(NodeSeq* seq, NodeSeqIter iter, Node* elem) {
  if (iter == nullptr) {
    NodeSeq_append(seq, elem);
    return;
  }
  // For the first cell prev is null, which link_after takes as the front.
  link_after(seq, iter->prev, take_cell(elem));
}

void NodeSeq_insert_after(NodeSeq* seq, NodeSeqIter iter, Node* elem) {
  if (iter == nullptr) Utils_stop_invalid_code("core/utils/NodeSeq", __LINE__, "NodeSeq_insert_after");
  link_after(seq, iter, take_cell(elem));
}

// iter must be a cell of this very sequence, because its ends, length and counts are adjusted
// here. The count is lowered and the element read before the cell returns to the pool.
Node* NodeSeq_remove_elem_at(NodeSeq* seq, NodeSeqIter iter) {
  if (iter == nullptr) Utils_stop_invalid_code("core/utils/NodeSeq", __LINE__, "NodeSeq_remove_elem_at");
  if (iter->prev != nullptr) iter->prev->next = iter->next; else seq->first = iter->next;
  if (iter->next != nullptr) iter->next->prev = iter->prev; else seq->last = iter->prev;
  --seq->length;
  --seq->occurrences.at(iter->elem);
  Node* elem = iter->elem;
  give_cell(iter);
  return elem;
}

void NodeSeq_concat(NodeSeq* seq, const NodeSeq* other) {
  // Appending to itself would keep adding cells ahead of the walk, which would never reach the
  // end.
  assert(seq != other && "NodeSeq_concat: a sequence cannot be appended to itself");
  for (NodeSeqCell* c = other->first; c != nullptr; c = c->next) NodeSeq_append(seq, c->elem);
}

void NodeSeq_concat_unique(NodeSeq* seq, const NodeSeq* other) {
  if (seq == other) return; // every element already occurs
  for (NodeSeqCell* c = other->first; c != nullptr; c = c->next) {
    // The test sees what this loop has just added, so repeats in other enter once: {a} with {b, b}
    // gives {a, b}.
    if (!NodeSeq_belongs_to(seq, c->elem)) NodeSeq_append(seq, c->elem);
  }
}

int NodeSeq_remove_elems_of(NodeSeq* seq, const NodeSeq* other, NodeSeqRemoveFun fn, void* arg) {
  if (other->length == 0) return 0;
  int removed = 0;
  NodeSeqCell* c = seq->first;
  while (c != nullptr) {
    // Saved because the removal recycles c. For the same reason fn must not remove this following
    // cell.
    NodeSeqCell* next = c->next;
    if (NodeSeq_belongs_to(other, c->elem)) {
      Node* elem = NodeSeq_remove_elem_at(seq, c);
      ++removed;
      if (fn != nullptr && !fn(elem, arg)) break;
    }
    c = next;
  }
  return removed;
}

void NodeSeq_reverse(NodeSeq* seq) {
  NodeSeqCell* c = seq->first;
  while (c != nullptr) {
    NodeSeqCell* next = c->next;
    // After the swap the old next sits in prev, hence the copy taken above. Counts and length do
    // not depend on order and stay as they are.
    std::swap(c->prev, c->next);
    c = next;
  }
  std::swap(seq->first, seq->last);
}

void NodeSeq_sort(NodeSeq* seq, NodeSeqCompare cmp) {
  if (seq->length < 2) return;
  std::vector<Node*> elems;
  elems.reserve(static_cast<size_t>(seq->length));
  while (seq->first != nullptr) elems.push_back(NodeSeq_remove_elem_at(seq, seq->first));
  // qsort leaves the order of elements that compare equal unspecified.
  std::qsort(elems.data(), elems.size(), sizeof(Node*), cmp);
  // Prepending from the largest down gives ascending order. The pool hands cells back last in,
  // first out, so each cell returns to its former position, now with a different element perhaps.
  for (auto it = elems.rbegin(); it != elems.rend(); ++it) NodeSeq_prepend(seq, *it);
}

int NodeSeq_foreach(NodeSeq* seq, NodeSeqForeachFun fn, void* arg) {
  int calls = 0;
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) {
    ++calls;
    // The call that answers false is counted. The next link is read only after fn returns, so fn
    // may insert behind the cell but must not remove it.
    if (!fn(seq, c, arg)) break;
  }
  return calls;
}

void NodeSeq_print_nodes(const NodeSeq* seq, MasterPrinter* printer, std::FILE* out) {
  for (NodeSeqCell* c = seq->first; c != nullptr; c = c->next) {
    MasterPrinter_node_to_file(printer, out, c->elem);
    std::fputc(' ', out);
  }
}

int NodeSeq_pool_block_count() { return static_cast<int>(pool().blocks.size()); }
