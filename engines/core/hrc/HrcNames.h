// Small helpers of the hierarchy engines: an insertion-ordered set of
// hash-consed names, and the text of an expression as the wff printer
// writes it (of any length).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

struct Node;

// Names in insertion order, each once (compared by identity).
class NameSet {
 public:
  bool insert(Node* n) {
    if (!seen_.insert(n).second) return false;
    order_.push_back(n);
    return true;
  }
  bool contains(Node* n) const { return seen_.count(n) != 0; }
  void erase(Node* n) {
    if (seen_.erase(n) != 0) order_.erase(std::find(order_.begin(), order_.end(), n));
  }
  void insert_all(const NameSet& other) {
    for (Node* n : other.order_) insert(n);
  }
  void erase_all(const NameSet& other) {
    std::vector<Node*> kept;
    for (Node* n : order_) {
      if (other.contains(n)) {
        seen_.erase(n);
      } else {
        kept.push_back(n);
      }
    }
    order_.swap(kept);
  }
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }
  const std::vector<Node*>& items() const { return order_; }

 private:
  std::vector<Node*> order_;
  std::unordered_set<Node*> seen_;
};

// The expression printed by the wff printer ("" for null).
std::string hrc_node_text(PellumEnv* env, Node* n);
