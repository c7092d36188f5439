// The clustering settings read from the options handler: the bounds of the
// Threshold and Iwls95CP methods, affinity grouping, preordering, appending
// and the four IWLS95 benefit weights.
#pragma once

#include <cstdio>

class OptsHandler;

class ClusterOptions {
 public:
  int threshold = 0;
  bool affinity = false;
  bool preorder = false;
  bool append = false;
  int cluster_size = 0;
  int w1 = 6;
  int w2 = 1;
  int w3 = 1;
  int w4 = 2;
};

ClusterOptions* ClusterOptions_create(OptsHandler* options);
// Accepts null.
void ClusterOptions_destroy(ClusterOptions* self);
// The text of print_iwls95options.
void ClusterOptions_print(const ClusterOptions* self, std::FILE* file);
