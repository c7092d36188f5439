// The debug hierarchy dumper: one line per walk event, "Begin", "End" or
// both followed by the snippet's name, indented as the walk nests.
#include <cstdio>

#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

class HrcDumperDebug : public HrcDumper {
 public:
  HrcDumperDebug(PellumEnv* env, std::FILE* stream) : HrcDumper(env, stream) {}

  void dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) override {
    const char* name = HrcDumper_snippet_name(snippet);
    if (name == nullptr) internal_error("Unexpected node %d", static_cast<int>(snippet));
    if ((info.stage & HRC_STAGE_BEGIN) != 0) print("Begin ");
    if ((info.stage & HRC_STAGE_END) != 0) print("End ");
    print(name);
    nl();
  }
};

}  // namespace

HrcDumper* HrcDumperDebug_create(PellumEnv* env, std::FILE* out) {
  if (env == nullptr || out == nullptr) PELLUM_INVALID_CODE("HrcDumperDebug_create");
  return new HrcDumperDebug(env, out);
}
