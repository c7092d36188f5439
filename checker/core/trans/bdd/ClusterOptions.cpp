// Clustering settings read once from the options handler.
#include "checker/core/trans/bdd/ClusterOptions.h"

#include <cstdlib>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Owned.h"

namespace {

// The weight option's value as a base-10 integer, or the default when no
// option of that name is registered.
int weight(OptsHandler* opts, const char* name, int def) {
  if (!OptsHandler_is_option_registered(opts, name)) return def;
  const CString text(OptsHandler_get_option_value(opts, name));
  // A registered option without a value also falls back to the default.
  if (text == nullptr) return def;
  // Parsing stops at the first non-digit after an optional sign: "12abc" gives 12, and text with
  // no leading number gives 0, not def.
  return static_cast<int>(std::strtol(text.get(), nullptr, 10));
}

const char* enabled(bool flag) { return flag ? "enabled" : "disabled"; }

}  // namespace

ClusterOptions* ClusterOptions_create(OptsHandler* options) {
  // The result is a snapshot owned by the caller; options changed later do not reach it.
  auto* self = new ClusterOptions();
  self->threshold = get_conj_part_threshold(options);
  self->affinity = get_affinity(options);
  self->preorder = get_iwls95preorder(options);
  self->append = get_append_clusters(options);
  // Bounds the grouping inside the IWLS95 partition, whereas threshold bounds the plain threshold
  // method.
  self->cluster_size = get_image_cluster_size(options);
  // Weights of the ordering's benefit sum; the W3 term is subtracted, the others added. With W1 at
  // 6, a cluster that alone mentions 2 of its 4 quantifiable variables gains 6 * 2 / 4 = 3 from
  // the first term.
  self->w1 = weight(options, "image_W1", 6);
  self->w2 = weight(options, "image_W2", 1);
  self->w3 = weight(options, "image_W3", 1);
  self->w4 = weight(options, "image_W4", 2);
  return self;
}

void ClusterOptions_destroy(ClusterOptions* self) { delete self; }

void ClusterOptions_print(const ClusterOptions* self, std::FILE* file) {
  std::fprintf(file, "Printing cluster options:\n");
  // Prints cluster_size; the threshold and append fields do not appear in this text.
  std::fprintf(file, "   Threshold Value of Bdd Size For Creating Clusters = %d\n",
               self->cluster_size);
  std::fprintf(file, "   Affinity = %s\n", enabled(self->affinity));
  std::fprintf(file, "   Preorder = %s\n", enabled(self->preorder));
  std::fprintf(file, "   W1 =%3d\n", self->w1);
  std::fprintf(file, "   W2 =%2d\n", self->w2);
  std::fprintf(file, "   W3 =%2d\n", self->w3);
  std::fprintf(file, "   W4 =%2d\n", self->w4);
  std::fprintf(file, "Use \"set image_cluster_size value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_verbosity value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_W? value\" to set these to the desired values.\n");
}
