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

int ClusterOptions_get_threshold(const ClusterOptions* self);
bool ClusterOptions_is_affinity(const ClusterOptions* self);
bool ClusterOptions_clusters_appended(const ClusterOptions* self);
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions* self);
int ClusterOptions_get_cluster_size(const ClusterOptions* self);
int ClusterOptions_get_w1(const ClusterOptions* self);
int ClusterOptions_get_w2(const ClusterOptions* self);
int ClusterOptions_get_w3(const ClusterOptions* self);
int ClusterOptions_get_w4(const ClusterOptions* self);
