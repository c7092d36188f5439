// OrderedMap: height-balanced (AVL) tree with parent links.
//
// Balances are height(right) - height(left). Rotations update them with the
// general formulas, so a double rotation is two single ones. Insertion walks
// up from the new leaf until a node's balance becomes 0 or a rotation
// restores the old height; removal replaces a node by its in-order successor
// (or its left child when it has no right one) and walks up while the height
// of the changed subtree keeps decreasing.
#include "checker/core/utils/OrderedMap.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

using Node = OrderedMapNode;

// Without a comparison function, the low 32 bits of the key decide, read as a signed number, so -1
// sorts before 0. Comparing instead of subtracting avoids overflow for keys far apart.
int compare_keys(const OrderedMap *map, const void *a, const void *b) {
  if (map->compare != nullptr)
    return map->compare(a, b);
  const int x = static_cast<int>(reinterpret_cast<intptr_t>(a));
  const int y = static_cast<int>(reinterpret_cast<intptr_t>(b));
  return (x > y) - (x < y);
}

// A null parent means old_child was the root. new_child may be null when a leaf goes away. The
// links inside old_child stay as they were, so callers can still read them.
void replace_child(OrderedMap *map, Node *parent, Node *old_child, Node *new_child) {
  if (new_child != nullptr)
    new_child->parent = parent;
  if (parent == nullptr) {
    map->root = new_child;
  } else if (parent->left == old_child) {
    parent->left = new_child;
  } else {
    parent->right = new_child;
  }
}

// Needs a right child y: y rises into x's place, x becomes its left child, and y's former left
// subtree, whose keys lie between the two, goes under x.
Node *rotate_left(OrderedMap *map, Node *x) {
  Node *y = x->right;
  x->right = y->left;
  if (y->left != nullptr)
    y->left->parent = x;
  // Must come before x->parent is overwritten, because it reads the parent x had until now.
  replace_child(map, x->parent, x, y);
  y->left = x;
  x->parent = y;
  // x goes first, since y's formula uses x's new balance. With x = +2 and y = +1, x becomes 2 - 1
  // - 1 = 0 and y becomes 1 - 1 + 0 = 0. With y = 0 they end at +1 and -1, and the subtree keeps
  // its height.
  x->balance = x->balance - 1 - std::max(y->balance, 0);
  y->balance = y->balance - 1 + std::min(x->balance, 0);
  return y;
}

Node *rotate_right(OrderedMap *map, Node *x) {
  Node *y = x->left;
  x->left = y->right;
  if (y->right != nullptr)
    y->right->parent = x;
  replace_child(map, x->parent, x, y);
  y->right = x;
  x->parent = y;
  // Mirror of rotate_left, again with x first: x = -2 and y = -1 give x = -2 + 1 + 1 = 0, then y =
  // -1 + 1 + 0 = 0.
  x->balance = x->balance + 1 - std::min(y->balance, 0);
  y->balance = y->balance + 1 + std::max(x->balance, 0);
  return y;
}

// Repairs a node whose balance reached +2 or -2; returns the subtree's root.
Node *rebalance(OrderedMap *map, Node *x) {
  if (x->balance > 0) {
    // When the child leans the other way, one rotation would only move the excess across, so the
    // child is turned first. With x = +2, child -1 and grandchild 0, the first rotation leaves the
    // grandchild at +1 above the child at 0, and the second brings x and the grandchild to 0.
    if (x->right->balance < 0)
      rotate_right(map, x->right);
    return rotate_left(map, x);
  }
  if (x->left->balance > 0)
    rotate_left(map, x->left);
  return rotate_right(map, x);
}

Node *leftmost(Node *n) {
  while (n->left != nullptr)
    n = n->left;
  return n;
}

Node *rightmost(Node *n) {
  while (n->right != nullptr)
    n = n->right;
  return n;
}

// Recurses only to the left and loops to the right, so the depth stays within the tree's height.
// The right link is saved before the node is deleted.
void free_tree(Node *n) {
  while (n != nullptr) {
    free_tree(n->left);
    Node *right = n->right;
    delete n;
    n = right;
  }
}

// Calls fn on a node before its left and then its right subtree, so not in key order. Keys are
// copied as pointers, and both trees then refer to the same key objects.
Node *copy_tree(const Node *n, Node *parent, OrderedMap_value_fn fn, void *arg) {
  if (n == nullptr)
    return nullptr;
  Node *c = new Node{n->key, nullptr,    nullptr,
                     parent, n->balance, fn != nullptr ? fn(n->value, arg) : n->value};
  c->left = copy_tree(n->left, c, fn, arg);
  c->right = copy_tree(n->right, c, fn, arg);
  return c;
}

// The walk after an insertion below `child`.
void fix_after_insert(OrderedMap *map, Node *child) {
  // The subtree at child has grown by one level. child trails p by one step because its side
  // decides the sign of the change.
  for (Node *p = child->parent; p != nullptr; child = p, p = p->parent) {
    p->balance += (p->right == child) ? 1 : -1;
    // The shorter side caught up, so p's height did not change and nothing above it needs an
    // update. At +1 or -1 p did grow, and the walk goes on.
    if (p->balance == 0)
      return;
    if (p->balance == 2 || p->balance == -2) {
      rebalance(map, p);
      return;
    }
  }
}

// The walk after the subtree on `right_side` of p lost one level.
void fix_after_remove(OrderedMap *map, Node *p, bool right_side) {
  // The side comes in as a flag because the removed subtree may now be empty, leaving no child to
  // compare with.
  while (p != nullptr) {
    p->balance += right_side ? -1 : 1;
    // p was even before, so its other side still holds the height and the walk ends. A balance of
    // 0 means p became one level shorter.
    if (p->balance == 1 || p->balance == -1)
      return;
    if (p->balance == 2 || p->balance == -2) {
      p = rebalance(map, p);
      // A nonzero balance after the rotation means the heavy child was even, as in the +2 and 0
      // case of rotate_left. The height is then unchanged.
      if (p->balance != 0)
        return;
    }
    Node *parent = p->parent;
    if (parent != nullptr)
      right_side = parent->right == p;
    p = parent;
  }
}

} // namespace

OrderedMap *OrderedMap_create(OrderedMap_compare_fn compare) {
  return new OrderedMap{nullptr, 0, compare};
}

OrderedMap *OrderedMap_create_int() { return OrderedMap_create(nullptr); }

void OrderedMap_destroy(OrderedMap *self) {
  if (self == nullptr)
    return;
  free_tree(self->root);
  delete self;
}

OrderedMap *OrderedMap_copy(const OrderedMap *self) {
  return OrderedMap_copy_with(self, nullptr, nullptr);
}

OrderedMap *OrderedMap_copy_with(const OrderedMap *self, OrderedMap_value_fn fn, void *arg) {
  assert(self != nullptr && "OrderedMap_copy: null map");
  return new OrderedMap{copy_tree(self->root, nullptr, fn, arg), self->size, self->compare};
}

int OrderedMap_get_size(const OrderedMap *self) { return self->size; }
bool OrderedMap_is_empty(const OrderedMap *self) { return self->root == nullptr; }

// On a miss, c still holds the comparison with the last node visited, which tells the side for the
// new leaf. Rebalancing relinks nodes without moving their contents, so the returned iterator
// stays good until its own node is removed.
OrderedMapIter OrderedMap_find_or_insert(OrderedMap *self, void *key, bool *found) {
  assert(self != nullptr && "OrderedMap_find_or_insert: null map");
  Node *parent = nullptr;
  Node *n = self->root;
  int c = 0;
  while (n != nullptr) {
    c = compare_keys(self, key, n->key);
    if (c == 0) {
      if (found != nullptr)
        *found = true;
      return n;
    }
    parent = n;
    n = c < 0 ? n->left : n->right;
  }
  Node *leaf = new Node{key, nullptr, nullptr, parent, 0, nullptr};
  if (parent == nullptr) {
    self->root = leaf;
  } else if (c < 0) {
    parent->left = leaf;
  } else {
    parent->right = leaf;
  }
  ++self->size;
  fix_after_insert(self, leaf);
  if (found != nullptr)
    *found = false;
  return leaf;
}

int OrderedMap_insert(OrderedMap *self, void *key, void *value) {
  bool found = false;
  OrderedMapIter it = OrderedMap_find_or_insert(self, key, &found);
  // The value already stored under the key stays.
  if (found)
    return 0;
  it->value = value;
  return 1;
}

OrderedMapIter OrderedMap_find(const OrderedMap *self, const void *key) {
  Node *n = self->root;
  while (n != nullptr) {
    const int c = compare_keys(self, key, n->key);
    if (c == 0)
      return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

// Each node below the key is the best so far, and only its right subtree can hold a closer one.
// With keys 10, 20, 30 and 20 at the root, searching 25 records 20, goes right to 30, then left to
// null, and returns 20. Searching 5 returns null.
OrderedMapIter OrderedMap_find_floor(const OrderedMap *self, const void *key) {
  Node *best = nullptr;
  for (Node *n = self->root; n != nullptr;) {
    const int c = compare_keys(self, key, n->key);
    if (c == 0)
      return n;
    if (c < 0) {
      n = n->left;
    } else {
      best = n;
      n = n->right;
    }
  }
  return best;
}

// Mirror of the floor search: with the same three keys, 25 passes 20, records 30 and returns it,
// while 35 returns null.
OrderedMapIter OrderedMap_find_ceiling(const OrderedMap *self, const void *key) {
  Node *best = nullptr;
  for (Node *n = self->root; n != nullptr;) {
    const int c = compare_keys(self, key, n->key);
    if (c == 0)
      return n;
    if (c > 0) {
      n = n->right;
    } else {
      best = n;
      n = n->left;
    }
  }
  return best;
}

// The node must belong to this map. Its successor is relinked into its place and not copied over
// it, so iterators to other elements stay usable.
void OrderedMap_remove_iter(OrderedMap *self, OrderedMapIter z) {
  assert(self != nullptr && z != nullptr && "OrderedMap_remove_iter: bad argument");
  Node *parent = z->parent;
  if (z->right == nullptr) {
    const bool right_side = parent != nullptr && parent->right == z;
    replace_child(self, parent, z, z->left);
    fix_after_remove(self, parent, right_side);
  } else {
    Node *y = leftmost(z->right);
    Node *fix_from;
    bool right_side;
    // The successor is z's own right child: it moves up with its right subtree, so the level is
    // lost on its own right side.
    if (y == z->right) {
      fix_from = y;
      right_side = true;
    } else {
      // The successor lies deeper and is a left child, so its parent loses a level on the left.
      // Its right subtree, possibly empty, fills the gap before y takes over z's right subtree.
      fix_from = y->parent;
      right_side = false;
      fix_from->left = y->right;
      if (y->right != nullptr)
        y->right->parent = fix_from;
      y->right = z->right;
      z->right->parent = y;
    }
    y->left = z->left;
    if (z->left != nullptr)
      z->left->parent = y;
    // y stands at z's position and starts from z's balance. The walk below then corrects it if the
    // loss of height reaches that far.
    y->balance = z->balance;
    replace_child(self, parent, z, y);
    fix_after_remove(self, fix_from, right_side);
  }
  delete z;
  --self->size;
}

void *OrderedMap_remove(OrderedMap *self, const void *key, bool *found) {
  OrderedMapIter it = OrderedMap_find(self, key);
  if (found != nullptr)
    *found = it != nullptr;
  if (it == nullptr)
    return nullptr;
  // Read before the node is freed.
  void *value = it->value;
  OrderedMap_remove_iter(self, it);
  return value;
}

OrderedMapIter OrderedMap_first(const OrderedMap *self) {
  return self->root == nullptr ? nullptr : leftmost(self->root);
}

OrderedMapIter OrderedMap_last(const OrderedMap *self) {
  return self->root == nullptr ? nullptr : rightmost(self->root);
}

OrderedMapIter OrderedMapIter_next(OrderedMapIter n) {
  assert(n != nullptr && "OrderedMapIter_next: end iterator");
  if (n->right != nullptr)
    return leftmost(n->right);
  // With no right subtree, the next key is the first ancestor reached from its left side. Climbing
  // from the last key runs past the root and gives null, the end.
  while (n->parent != nullptr && n->parent->right == n)
    n = n->parent;
  return n->parent;
}

OrderedMapIter OrderedMapIter_prev(OrderedMapIter n) {
  assert(n != nullptr && "OrderedMapIter_prev: end iterator");
  if (n->left != nullptr)
    return rightmost(n->left);
  while (n->parent != nullptr && n->parent->left == n)
    n = n->parent;
  return n->parent;
}

bool OrderedMapIter_is_valid(OrderedMapIter iter) { return iter != nullptr; }
void *OrderedMapIter_get_key(OrderedMapIter iter) { return iter->key; }
void *OrderedMapIter_get_value(OrderedMapIter iter) { return iter->value; }
void OrderedMapIter_set_value(OrderedMapIter iter, void *value) { iter->value = value; }
