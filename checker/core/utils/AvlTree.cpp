// AVL trees (height-balanced binary search trees).
//
// Insertion and deletion descend iteratively, recording the visited link
// slots on a path stack (50 entries, more than the height of any AVL tree that
// fits in memory), then rebalance bottom-up with single or double rotations,
// stopping early once a subtree's height is unchanged.
#include "checker/core/utils/AvlTree.h"

#include <algorithm>
#include <vector>

#include "checker/core/utils/error_stops.h"

namespace {

// Rotations and removals relink nodes and never copy one node's contents into another, so the
// address of a value field stays valid until its own entry is deleted. AvlTree_find_or_add and the
// generators depend on this. A leaf has height 0 and a missing child counts as -1.
struct AvlNode {
  AvlNode* left;
  AvlNode* right;
  char* key;
  char* value;
  int height;
};

constexpr int kMaxPath = 50;

inline int height_of(const AvlNode* n) { return n == nullptr ? -1 : n->height; }
inline void update_height(AvlNode* n) {
  n->height = std::max(height_of(n->left), height_of(n->right)) + 1;
}

// Needs a left child. The caller must store the returned node in the link that held n.
AvlNode* rotate_right(AvlNode* n) {
  AvlNode* l = n->left;
  n->left = l->right;
  l->right = n;
  // n is now a child of l, so its height must be settled before l's is computed from it.
  update_height(n);
  update_height(l);
  return l;
}

AvlNode* rotate_left(AvlNode* n) {
  AvlNode* r = n->right;
  n->right = r->left;
  r->left = n;
  update_height(n);
  update_height(r);
  return r;
}

// Rebalances the subtree at *slot; answers whether its height changed.
bool rebalance(AvlNode** slot) {
  AvlNode* n = *slot;
  const int old_height = n->height;
  const int balance = height_of(n->right) - height_of(n->left);
  if (balance < -1) {
    AvlNode* l = n->left;
    // When the inner grandchild is the taller one, a single rotation would only move the imbalance
    // to the other side. Adding 3, 1, 2 gives node 3 a balance of -1 - 1 = -2 while 1 leans right,
    // so 2 is lifted over 1 and then over 3. The height is 1 again, as before 2 came in, and the
    // answer is false.
    if (height_of(l->right) - height_of(l->left) > 0) n->left = rotate_left(l);
    *slot = rotate_right(n);
  } else if (balance > 1) {
    AvlNode* r = n->right;
    if (height_of(r->right) - height_of(r->left) < 0) n->right = rotate_right(r);
    *slot = rotate_left(n);
  } else {
    update_height(n);
  }
  return (*slot)->height != old_height;
}

} // namespace

class AvlTree {
public:
  explicit AvlTree(AvlTreeCompare cmp) : compare(cmp) {}

  struct Path {
    AvlNode** slots[kMaxPath];
    int depth = 0;
    void push(AvlNode** slot) {
      if (depth == kMaxPath) Utils_stop_invalid_code("core/utils/AvlTree", __LINE__, "avl_path");
      slots[depth++] = slot;
    }
  };

  void fix_path(Path& path) {
    while (path.depth > 0) {
      AvlNode** slot = path.slots[--path.depth];
      // After an add, a subtree of unchanged height looks the same to its ancestors, so none of
      // them can have lost its balance.
      if (!rebalance(slot)) break;
    }
  }

  // Adds a node; equal keys go right. Answers whether an equal key existed.
  AvlNode* add(char* key, char* value, bool* duplicate) {
    Path path;
    AvlNode** slot = &root;
    *duplicate = false;
    while (*slot != nullptr) {
      // A slot is the address of a link, so rebalance can replace the top of a subtree without
      // knowing its parent; the first slot is the root field itself.
      path.push(slot);
      const int c = compare(key, (*slot)->key);
      if (c == 0) *duplicate = true;
      slot = c < 0 ? &(*slot)->left : &(*slot)->right;
    }
    auto* node = new AvlNode{nullptr, nullptr, key, value, 0};
    *slot = node;
    ++count;
    fix_path(path);
    return node;
  }

  // Among equal keys this finds the one nearest the root, not the oldest: adding three equal keys
  // rotates the second to the top, and that one is found.
  AvlNode* find(const char* key) const {
    AvlNode* n = root;
    while (n != nullptr) {
      const int c = compare(key, n->key);
      if (c == 0) return n;
      n = c < 0 ? n->left : n->right;
    }
    return nullptr;
  }

  bool remove(const char* key, char** out_key, char** out_value) {
    Path path;
    AvlNode** slot = &root;
    while (*slot != nullptr) {
      const int c = compare(key, (*slot)->key);
      if (c == 0) break;
      path.push(slot);
      slot = c < 0 ? &(*slot)->left : &(*slot)->right;
    }
    AvlNode* victim = *slot;
    if (victim == nullptr) return false;
    *out_key = victim->key;
    if (out_value != nullptr) *out_value = victim->value;
    if (victim->left == nullptr) {
      *slot = victim->right;
    } else {
      // The greatest node of the left subtree takes the victim's place.
      path.push(slot);
      const int victim_depth = path.depth - 1;
      AvlNode** pred = &victim->left;
      // Each node passed here loses a descendant, so its slot joins the path. The predecessor's
      // own slot stays out, because the subtree that moves up into it is already balanced.
      while ((*pred)->right != nullptr) {
        path.push(pred);
        pred = &(*pred)->right;
      }
      AvlNode* p = *pred;
      *pred = p->left;
      p->left = victim->left; // already p's own left when p was the direct child
      // p keeps the height of its old place until its new slot is rebalanced. The answer of
      // rebalance there compares against that stale height, so it cannot be used to stop the
      // climb.
      p->right = victim->right;
      *slot = p;
      // Slots recorded inside the moved subtree still point into it, except
      // the one that pointed at victim->left, which now lives in p.
      if (victim_depth + 1 < path.depth) path.slots[victim_depth + 1] = &p->left;
    }
    delete victim;
    --count;
    // Deletion may need rebalancing all the way up.
    while (path.depth > 0) rebalance(path.slots[--path.depth]);
    return true;
  }

  template <class F> void in_order(AvlNode* n, int direction, F&& fn) const {
    // Iterative walk with an explicit stack.
    std::vector<AvlNode*> stack;
    while (n != nullptr || !stack.empty()) {
      while (n != nullptr) {
        stack.push_back(n);
        n = direction == 0 ? n->left : n->right;
      }
      n = stack.back();
      stack.pop_back();
      fn(n);
      // The links of n are read after fn returns, so fn must not delete n or restructure the tree.
      n = direction == 0 ? n->right : n->left;
    }
  }

  AvlNode* root = nullptr;
  AvlTreeCompare compare;
  int count = 0;
};

// The sequence of nodes is fixed when the generator starts: entries added later are not visited,
// and an entry must not be deleted while the generator has yet to reach it. Keys and values are
// read on arrival.
class AvlTreeGen {
public:
  std::vector<AvlNode*> nodes;
  size_t next = 0;
};

AvlTree* AvlTree_create(AvlTreeCompare compare) {
  if (compare == nullptr) Utils_stop_invalid_code("core/utils/AvlTree", __LINE__, "AvlTree_create");
  return new AvlTree(compare);
}

void AvlTree_destroy(AvlTree* tree, AvlTreeFree key_free, AvlTreeFree value_free) {
  if (tree == nullptr) return;
  // Children before their parent.
  std::vector<AvlNode*> order;
  std::vector<AvlNode*> stack;
  if (tree->root != nullptr) stack.push_back(tree->root);
  while (!stack.empty()) {
    AvlNode* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    if (n->left != nullptr) stack.push_back(n->left);
    if (n->right != nullptr) stack.push_back(n->right);
  }
  // The stack yields parents first, so the list is read backwards. With 2 above 1 and 3 it holds
  // 2, 3, 1, and the nodes are freed as 1, 3, 2.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (key_free != nullptr) key_free((*it)->key);
    if (value_free != nullptr) value_free((*it)->value);
    delete *it;
  }
  delete tree;
}

int AvlTree_count(const AvlTree* tree) { return tree->count; }

int AvlTree_lookup(const AvlTree* tree, const char* key, char** value) {
  AvlNode* n = tree->find(key);
  if (n == nullptr) return 0;
  if (value != nullptr) *value = n->value;
  return 1;
}

int AvlTree_insert(AvlTree* tree, char* key, char* value) {
  bool duplicate = false;
  tree->add(key, value, &duplicate);
  return duplicate ? 1 : 0;
}

// If the key exists, the stored key stays and the passed one is not kept. Otherwise the passed
// pointer itself is stored and must stay valid as long as the entry.
int AvlTree_find_or_add(AvlTree* tree, char* key, char*** slot) {
  if (AvlNode* n = tree->find(key)) {
    if (slot != nullptr) *slot = &n->value;
    return 1;
  }
  bool duplicate = false;
  AvlNode* added = tree->add(key, nullptr, &duplicate);
  if (slot != nullptr) *slot = &added->value;
  return 0;
}

int AvlTree_delete(AvlTree* tree, char** key, char** value) {
  if (key == nullptr) Utils_stop_invalid_code("core/utils/AvlTree", __LINE__, "AvlTree_delete");
  // The search uses the incoming *key, which is overwritten with the stored key only on success.
  return tree->remove(*key, key, value) ? 1 : 0;
}

int AvlTree_first(const AvlTree* tree, char** key, char** value) {
  AvlNode* n = tree->root;
  if (n == nullptr) return 0;
  while (n->left != nullptr) n = n->left;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

int AvlTree_last(const AvlTree* tree, char** key, char** value) {
  AvlNode* n = tree->root;
  if (n == nullptr) return 0;
  while (n->right != nullptr) n = n->right;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

void AvlTree_foreach(const AvlTree* tree, AvlTreeVisit fn, int direction) {
  tree->in_order(tree->root, direction, [fn](AvlNode* n) { fn(n->key, n->value); });
}

AvlTreeGen* AvlTree_gen_start(const AvlTree* tree, int direction) {
  auto* gen = new AvlTreeGen();
  gen->nodes.reserve(static_cast<size_t>(tree->count));
  tree->in_order(tree->root, direction, [gen](AvlNode* n) { gen->nodes.push_back(n); });
  return gen;
}

int AvlTree_gen_next(AvlTreeGen* gen, char** key, char** value) {
  if (gen->next >= gen->nodes.size()) return 0;
  AvlNode* n = gen->nodes[gen->next++];
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

void AvlTree_gen_free(AvlTreeGen* gen) { delete gen; }

int AvlTree_height(const AvlTree* tree) { return height_of(tree->root); }
