// The anonymizing SMV hierarchy dumper: SMV output whose names and
// expressions pass through an anonymizer (not owned) before printing. Module
// names are mapped too, except "main", which must keep its name.
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/dumpers/HrcDumperSmv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/UStringMgr.h"

class NodeAnonymizerBase;
// The anonymizers' mapping of an expression (every identifier replaced by
// its anonymous name).
Node* NodeAnonymizerBase_map_expr(NodeAnonymizerBase* anonymizer, Node* expr);

namespace {

bool is_main_atom(const Node* name) {
  return name != nullptr && node_get_type(name) == ATOM &&
         std::strcmp(UString_get_text(node_to_ptr<UString>(node_get_left(name))), "main") == 0;
}

class HrcDumperSmvAnonymized : public HrcDumperSmv {
 public:
  HrcDumperSmvAnonymized(PellumEnv* env, std::FILE* stream, NodeAnonymizerBase* anonymizer)
      : HrcDumperSmv(env, stream), anonymizer_(anonymizer) {}

  void dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) override {
    if (snippet != HDS_MOD_NAME) {
      HrcDumperSmv::dump_snippet(snippet, info);
      return;
    }
    if ((info.stage & HRC_STAGE_BEGIN) == 0) return;
    if (is_main_atom(info.first)) {
      HrcDumper::dump_node(info.first);
    } else {
      dump_node(info.first);
    }
    if (suffix_applies(info)) print("_hrc");
  }

  void dump_node(Node* node) override { HrcDumper::dump_node(NodeAnonymizerBase_map_expr(anonymizer_, node)); }

 private:
  NodeAnonymizerBase* anonymizer_;  // not owned
};

}  // namespace

HrcDumper* HrcDumperSmvAnonymized_create(PellumEnv* env, std::FILE* out, NodeAnonymizerBase* anonymizer) {
  if (env == nullptr || out == nullptr || anonymizer == nullptr) PELLUM_INVALID_CODE("HrcDumperSmvAnonymized_create");
  return new HrcDumperSmvAnonymized(env, out, anonymizer);
}
