// The diagnosability condition record, shared by the condition and the
// loading units.
#pragma once

#include <vector>

#include "checker/core/node/Node.h"

struct Diag_Condition {
  int id = -1;
  int property_index = -1;
  bool registered = false;
  Node* left = nullptr;
  Node* right = nullptr;
  Node* tle = nullptr;
  std::vector<Node*> left_restrictions;
  std::vector<Node*> right_restrictions;
  std::vector<Node*> contexts;

  bool is_empty() const { return left == nullptr && right == nullptr; }
  bool is_half() const { return left != nullptr && right == nullptr; }
  bool is_complete() const { return left != nullptr && right != nullptr; }
};
