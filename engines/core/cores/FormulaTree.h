// The formula tree of core extraction: a copy of an LTL formula whose nodes
// know their parent, the size of their subtree and the polarity of their
// position (positive, negative, or both below an equivalence), so that
// subformulas can be swapped for TRUE or FALSE and the formula rebuilt as
// an expression for every check. Beside it: the table of literal
// occurrences by polarity (pure-literal optimisation) and the working list
// of subformulas still to try, picked last-in, first-in, smallest or
// biggest first.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct Node;

enum FormulaPolarity : int { kPolarityNegative = 0, kPolarityPositive = 1, kPolarityBoth = 2 };

struct FormulaTree {
  FormulaTree* parent = nullptr;
  FormulaTree* left = nullptr;
  FormulaTree* right = nullptr;
  std::string label;
  int size = 0;
  int depth = 0;  // negations above the node
  Node* expr = nullptr;
  int op = 0;
  int polarity = kPolarityPositive;
};

// Owns every tree node made for one formula (replaced nodes stay alive:
// the substitution tables keep them).
class FormulaArena {
 public:
  FormulaTree* make() {
    nodes_.push_back(std::make_unique<FormulaTree>());
    return nodes_.back().get();
  }
  void clear() { nodes_.clear(); }

 private:
  std::vector<std::unique_ptr<FormulaTree>> nodes_;
};

class LiteralTable;

// The tree of an expression (a CONTEXT node stands for its right child);
// literals are filed in the table when one is given. Past operators and
// operators outside the tree's kinds are errors of the command.
FormulaTree* property_utils_build_tree(PellumEnv* env, FormulaArena* arena, Node* expr, LiteralTable* literals,
                                       bool rewrite_iff, bool rewrite_impl);

FormulaTree* FormulaTree_make_constant(PellumEnv* env, FormulaArena* arena, bool value);
// Puts new_node in old_node's place; the root of the result.
FormulaTree* FormulaTree_replace(FormulaTree* root, FormulaTree* old_node, FormulaTree* new_node);
void FormulaTree_update_sizes(FormulaTree* node);
void FormulaTree_update_polarities(FormulaTree* node);
Node* FormulaTree_to_expr(PellumEnv* env, const FormulaTree* node);
std::string FormulaTree_to_string(const FormulaTree* node);
bool FormulaTree_is_literal(const FormulaTree* node);
bool FormulaTree_is_atomic(const FormulaTree* node);
bool FormulaTree_is_constant(const FormulaTree* node);
bool FormulaTree_is_true(const FormulaTree* node);
// The child side of node under its parent: 1 left, 2 right, 0 at the root.
int FormulaTree_side(const FormulaTree* node);

// Occurrences of each literal (keyed by its expression) in positive and in
// negative position; an occurrence of polarity "both" is in both lists.
class LiteralTable {
 public:
  struct Occurrences {
    std::list<FormulaTree*> positive;
    std::list<FormulaTree*> negative;
  };
  void add(FormulaTree* literal);
  void remove(FormulaTree* literal);
  void remove_literal(Node* key);
  // In first-insertion order.
  std::vector<std::pair<Node*, Occurrences>> entries() const;

 private:
  std::map<Node*, Occurrences> table_;
  std::vector<Node*> order_;
};

enum WorkingListPolicy : int { kPickLast = 1, kPickFirst = 2, kPickSmall = 3, kPickBig = 4 };

class WorkingList {
 public:
  explicit WorkingList(int policy) : policy_(policy) {}
  void insert(FormulaTree* node);
  // The next node to try, removed from the list; null when empty.
  FormulaTree* pick();
  bool remove(FormulaTree* node);
  bool is_empty() const { return get_size() == 0; }
  int get_size() const;
  // LAST/FIRST in list order; SMALL/BIG by ascending size.
  std::vector<FormulaTree*> nodes() const;
  // Each listed key replaced by its value; the count replaced in place.
  int replace_all(const std::vector<std::pair<FormulaTree*, FormulaTree*>>& changes);
  int replace(FormulaTree* old_node, FormulaTree* new_node);
  void print(std::FILE* out) const;

 private:
  bool sized() const { return policy_ == kPickSmall || policy_ == kPickBig; }
  int policy_;
  std::list<FormulaTree*> list_;
  std::map<int, std::list<FormulaTree*>> by_size_;
  std::unordered_map<FormulaTree*, int> filed_size_;
};
