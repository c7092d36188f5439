// Helpers shared by the counter engines.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/hrc/HrcCounter.h"

struct Node;

class CounterIdentifier {
 public:
  HrcNode* root = nullptr;
  PellumEnv* env = nullptr;
  // Counters by instance, in visit order.
  std::vector<std::pair<HrcNode*, std::vector<HrcCounter*>>> by_instance;
  std::string prefix;
  std::unordered_set<Node*> counter_vars;
  int max_limit = -1;
  int max_limit_width = -1;
  std::vector<HrcCounter*> owned;  // every record of every run
};

// The hash-consed unsigned word constant of the value and width.
Node* hrc_word(PellumEnv* env, uint64_t value, int width);
